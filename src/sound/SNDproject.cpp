// Loading and unloading the sound project, and the event and resource
// lookups that depend on its load mode.

#include "sound/SNDproject.h"

#include "sound/SNDbank.h"
#include "sound/SNDdirectory.h"
#include "sound/SNDerror.h"
#include "sound/SNDevent.h"
#include "sound/SNDfile.h"
#include "sound/SNDframe.h"
#include "sound/SNDmaps.h"
#include "sound/SNDmaths.h"
#include "sound/SNDmemory.h"
#include "sound/SNDresource.h"
#include "sound/SNDthread.h"
#include "sound/SNDtool.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
const char kEngineVersion[] = "10.4.2";

// The words of the last header read, all 0 before the first one. They outlive the block, because
// RefreshLocalisedProject and SND_GetProjectWord still read them after the load.
uint32_t s_Header[SND_C_ProjectHeaderBytes / 4] = {};
int32_t s_Initialised = 0;
// Set by StartModule and left as it is by an unload, so a valid mode alone doesn't mean that a
// project is loaded: QueryAllowed tests s_Initialised first.
int32_t s_LoadMode = -1;

// Indexes into s_Header, each the byte offset in the file divided by 4. The mode text also takes
// word 2, words 20 to 23 are read by number, and kFades and kCurves each start a run of six words,
// kRollOff a run of four.
enum : uint32_t
{
    kVersion = 0,
    kModeText = 1,
    kLocalised = 3,
    kValue1 = 4,
    kValue2 = 5,
    kValue3 = 6,
    kValue4 = 7,
    kBlockOffset = 8,
    kBlockSize = 9,
    kValue5 = 10,
    kPresetOffset = 11,
    kPresetCount = 12,
    kMttOffset = 13,
    kMttCount = 14,
    kSetOffset = 15,
    kSetCount = 16,
    kTocPresent = 17,
    kTocOffset = 18,
    kRendererKind = 19,
    kFades = 24,
    kCurves = 30,
    kRollOff = 36,
};

// What one load holds while it runs. LoadSteps may return at any step and leaves the open file and
// the block here for LoadSoundProject to release; what it releases itself it also clears, so
// nothing is released twice.
struct ProjectLoad
{
    const char* sz_File;
    SND_tdhSndFile h_File = SND_C_NoFile;
    uint8_t* p_Block = nullptr;
    uint64_t ul_FileSize = 0;
};

// A table of count records of recordBytes at offset in the block; false with
// the message when it leaves the block.
bool TableFits(const ProjectLoad& load, uint32_t offset, uint32_t count, uint32_t recordBytes, const char* field)
{
    const uint64_t size = s_Header[kBlockSize];
    // An empty table passes whatever its offset says, even without a block. Callers must then not
    // use the offset.
    if (count == 0) return true;
    // Offsets count from the start of the block, not of the file. The sum is made in 64 bits so
    // that a large offset or count cannot wrap: 3 presets at offset 100 end at 100 + 3 x 236 =
    // 808, which must not exceed the block size.
    if (!load.p_Block || uint64_t(offset) + uint64_t(count) * recordBytes > size)
    {
        SND_fn_vDisplayErrorFormat(13, "ERROR: %s: %s table (offset %u, %u records) lies outside the SndToc block.",
                                   load.sz_File, field, offset, count);
        return false;
    }
    return true;
}

bool ReadHeader(ProjectLoad* load)
{
    uint8_t bytes[SND_C_ProjectHeaderBytes];
    if (SND_fn_ulReadFileSnd(load->h_File, sizeof(bytes), bytes) != sizeof(bytes))
    {
        SND_fn_vDisplayError(13, "ERROR: Error reading, project file is corrupted.");
        return false;
    }
    for (uint32_t i = 0; i < SND_C_ProjectHeaderBytes / 4; ++i) s_Header[i] = SND_RecordWord(bytes, 4 * i);
    // Only major and minor take part: "10.4.2" gives 10 x 65536 + 4 = 655364, so a change of the
    // last number alone keeps project files valid.
    if (s_Header[kVersion] != SND_EngineVersionWord())
    {
        SND_fn_vDisplayError(13, "ERROR: Obsolet project file; ZARO's version and project's version doesn't match.");
        return false;
    }
    return true;
}

bool ReadBlock(ProjectLoad* load)
{
    const uint32_t offset = s_Header[kBlockOffset], size = s_Header[kBlockSize];
    // The range is checked in 64 bits against the real file size before the seek, whose result
    // must be the very position asked for.
    if (uint64_t(offset) + size > load->ul_FileSize ||
        SND_fn_ulSeekFileSnd(load->h_File, int32_t(offset), 0) != int32_t(offset))
    {
        SND_fn_vDisplayErrorFormat(13, "ERROR: Error seeking, project file is corrupted (%s: SndToc block at %u, %u bytes).",
                                   load->sz_File, offset, size);
        return false;
    }
    // Tested before the block is allocated, and for an empty block too: a localised project is
    // refused as long as the language directory is an empty string.
    if (s_Header[kLocalised] && SND_fn_szGetCurrentLangDirectory()[0] == 0)
    {
        SND_fn_vDisplayError(13, "ERROR: This project is localised and you have not set any language.");
        return false;
    }
    // No error here, but p_Block stays null and HandOverTables then refuses the project, since the
    // SndToc must lie in the block.
    if (size == 0) return true;
    load->p_Block = static_cast<uint8_t*>(SND_fn_pvMallocSnd_Real(size, 0));
    if (!load->p_Block)
    {
        SND_fn_vDisplayError(10, "ERROR: Cannot allocate sufficient memory to load project file.");
        return false;
    }
    if (SND_fn_ulReadFileSnd(load->h_File, size, load->p_Block) != size)
    {
        SND_fn_vDisplayError(13, "ERROR: Error reading, project file is corrupted.");
        return false;
    }
    return true;
}

// Checks every table of the block and hands them to their owners.
bool HandOverTables(const ProjectLoad& load)
{
    // All range checks, down to the renderer data, come before the first setter, so a table that
    // leaves the block is refused before any owner has received a pointer into it.
    if (!TableFits(load, s_Header[kPresetOffset], s_Header[kPresetCount], SND_C_PresetBytes, "reverb preset") ||
        !TableFits(load, s_Header[kMttOffset], s_Header[kMttCount], SND_C_MttChannelBytes, "MultiTrack channel") ||
        !TableFits(load, s_Header[kSetOffset], s_Header[kSetCount], SND_C_BankSetBytes, "bank set"))
        return false;
    if (s_Header[kTocPresent] == 0)
    {
        SND_fn_vDisplayError(13, "ERROR: Error reading, Size of SndToc is 0.");
        return false;
    }
    const uint64_t size = s_Header[kBlockSize];
    if (!load.p_Block || s_Header[kTocOffset] >= size)
    {
        SND_fn_vDisplayErrorFormat(13, "ERROR: %s: SndToc offset %u lies outside the SndToc block.", load.sz_File,
                                   s_Header[kTocOffset]);
        return false;
    }
    // Words 20 to 23 are two pairs of offset and size. A record size of 1 makes TableFits take the
    // count as bytes.
    if (s_Header[kRendererKind] == 2)
        for (uint32_t pair = 20; pair < 24; pair += 2)
            if (!TableFits(load, s_Header[pair], s_Header[pair + 1], 1, "renderer data")) return false;
    const uint8_t* block = load.p_Block;
    SetProjectValue(5, s_Header[kValue5]);
    // With a count of 0 the offset was never checked, so a null pointer goes out instead of an
    // address made from it.
    SetReverbPresets(s_Header[kPresetCount] ? block + s_Header[kPresetOffset] : nullptr, s_Header[kPresetCount]);
    SetMttChannels(s_Header[kMttCount] ? block + s_Header[kMttOffset] : nullptr, s_Header[kMttCount]);
    if (!SetBankSets(block, size, s_Header[kSetOffset], s_Header[kSetCount], load.sz_File)) return false;
    // The SndToc has no size word that is used here: it gets all that follows its offset. In a
    // block of 1000 bytes with offset 600, that is 400 bytes.
    if (!SND_fn_vLoadSndToc(block + s_Header[kTocOffset], size - s_Header[kTocOffset], load.sz_File)) return false;
    SetProjectValue(3, s_Header[kValue3]);
    SetProjectValue(4, s_Header[kValue4]);
    SetProjectValue(2, s_Header[kValue2]);
    SetProjectValue(1, s_Header[kValue1]);
    return true;
}

// A 16.16 distance; a plain -1 word also stands for "none".
SndReal Distance(uint32_t word)
{
    // Read as 16.16, the word 0xFFFFFFFF would be -1/65536, and a later comparison with
    // SND_C_MinusOne would miss it.
    return word == 0xFFFFFFFFu ? SND_C_MinusOne : SndReal(word);
}

void HandOverDefaults()
{
    // Fades are numbered from 1 while the words count from 0: fade 3 takes its value from word 26
    // and its curve from word 32.
    for (int32_t i = 0; i < 6; ++i) SetDefaultFade(i + 1, SndReal(s_Header[kFades + i]), int32_t(s_Header[kCurves + i]));
    const SND_tdst_RollOff rollOff = {Distance(s_Header[kRollOff]), Distance(s_Header[kRollOff + 1]),
                                      Distance(s_Header[kRollOff + 2]), Distance(s_Header[kRollOff + 3])};
    SND_fn_vSetDefaultRollOff(&rollOff);
}

// The load mode text, compared up to its terminator; -1 for another text.
int32_t ModeOfText()
{
    char text[9] = {};
    // Each word gives four characters, lowest byte first: 0x2050414D reads "MAP ". The ninth byte
    // of text stays 0 and ends the string even when all eight are used.
    for (int i = 0; i < 8; ++i) text[i] = char((s_Header[kModeText + i / 4] >> (8 * (i % 4))) & 0xFF);
    // The space belongs to the text: "MAP" without it matches neither mode.
    if (SND_fn_lStriCmp(text, "MAP ") == 0) return SND_C_LoadModeMap;
    if (SND_fn_lStriCmp(text, "BANK") == 0) return SND_C_LoadModeBank;
    return -1;
}

bool StartModule()
{
    const int32_t mode = ModeOfText();
    // An unknown text leaves s_LoadMode at its previous value; only a recognised mode is stored,
    // and that before the maps or banks are started.
    if (mode < 0) return false;
    s_LoadMode = mode;
    return mode == SND_C_LoadModeMap ? InitMaps() : InitBanks();
}

// Runs the load in the order the data demands: the header locates the block, the block holds the
// tables, and the maps or banks start only once the tables are with their owners. The caller holds
// the sound lock and cleans up after a false.
bool LoadSteps(ProjectLoad* load)
{
    char path[256];
    SND_fn_vResolveInMasterDirectory(load->sz_File, path, sizeof(path));
    load->h_File = SND_fn_hOpenFileReadSnd(path);
    if (load->h_File == SND_C_NoFile)
    {
        SND_fn_vDisplayError(12, "ERROR: Cannot open project file.");
        return false;
    }
    const int32_t end = SND_fn_ulSeekFileSnd(load->h_File, 0, 2);
    // A failed seek counts as an empty file, so ReadBlock then refuses any block that isn't empty.
    load->ul_FileSize = end > 0 ? uint64_t(end) : 0;
    SND_fn_ulSeekFileSnd(load->h_File, 0, 0);
    if (!ReadHeader(load) || !ReadBlock(load) || !HandOverTables(*load)) return false;
    const uint32_t renderer[5] = {s_Header[kRendererKind], s_Header[20], s_Header[21], s_Header[22], s_Header[23]};
    if (!SetProjectDataTool(renderer)) return false;
    HandOverDefaults();
    // The block ends here, so nothing that was handed over may still be used as a pointer into it.
    // The header words stay.
    SND_fn_vFreeSnd(load->p_Block);
    load->p_Block = nullptr;
    if (!StartModule()) return false;
    SND_fn_vCloseFileSnd(load->h_File);
    load->h_File = SND_C_NoFile;
    return IsProjectReadyTool() == 1;
}

// The gate of the lookups: each passes its own two messages, so the error names the question that
// was refused.
bool QueryAllowed(const char* uninitialised, const char* badMode)
{
    if (!s_Initialised)
    {
        SND_fn_vDisplayError(0, uninitialised);
        return false;
    }
    if (s_LoadMode != SND_C_LoadModeBank && s_LoadMode != SND_C_LoadModeMap)
    {
        SND_fn_vDisplayError(0, badMode);
        return false;
    }
    return true;
}

const char kBadModeEvent[] = "ERROR: Cannot resolve event pointer with editor Id, load mode is not valid.";
const char kBadModeBinEvent[] = "ERROR: Cannot get binary event, load mode is not valid.";
}  // namespace

// Any of the three pointers may be null; SND_EngineVersionWord leaves out the patch number this
// way.
void GetEngineVersion(int32_t* major, int32_t* minor, int32_t* patch)
{
    char text[16];
    const char* from = kEngineVersion[0] == 'M' ? kEngineVersion + 1 : kEngineVersion;
    std::snprintf(text, sizeof(text), "%s", from);
    int32_t parts[3] = {0, 0, 0};
    char* cursor = text;
    for (int i = 0; i < 3 && cursor && *cursor; ++i)
    {
        // strtol moves cursor to the first character it can't use. "10.4.2" gives 10 and stops at
        // the point, which is skipped, then 4, then 2; numbers missing from a shorter text stay 0.
        parts[i] = int32_t(std::strtol(cursor, &cursor, 10));
        if (*cursor == '.') ++cursor;
    }
    if (major) *major = parts[0];
    if (minor) *minor = parts[1];
    if (patch) *patch = parts[2];
}

uint32_t SND_EngineVersionWord()
{
    int32_t major = 0, minor = 0;
    GetEngineVersion(&major, &minor, nullptr);
    return uint32_t(major) * 65536u + uint32_t(minor);
}

int32_t LoadSoundProject(const char* name)
{
    SND_fn_vEnterCriticalSectionThreadSnd();
    char file[40] = "";
    ProjectLoad load{file};
    bool ok = false;
    const size_t length = name ? std::strlen(name) : 0;
    // A null name shares the message of a name of 37 characters or more; 33 to 36 get the other
    // one. The 32 allowed, ".SP", the digit and the terminator make 37 bytes, which fit in file.
    if (!name || length >= 37)
        SND_fn_vDisplayError(12, "ERROR: Project name length is too long.");
    else if (length > 32)
        SND_fn_vDisplayError(8, "ERROR: Filename is too long.");
    else
    {
        // '0' stands unless GetDataFileDigit writes another digit, so "Game" becomes "Game.SP0".
        char digit = '0';
        GetDataFileDigit(&digit);
        std::snprintf(file, sizeof(file), "%s.SP%c", name, digit);
        ok = LoadSteps(&load);
    }
    if (ok)
    {
        s_Initialised = 1;
        SND_fn_vQuitCriticalSectionThreadSnd();
        return 1;
    }
    s_Initialised = 0;
    SND_fn_vDisplayError(8, "ERROR: Cannot initialize project.");
    SND_fn_vFreeSnd(load.p_Block);
    if (load.h_File != SND_C_NoFile) SND_fn_vCloseFileSnd(load.h_File);
    SND_fn_vQuitCriticalSectionThreadSnd();
    return 0;
}

// Returns 1 only when the maps or banks closed. The project counts as unloaded either way: the
// flag is cleared and the tool's project closed even if they did not, and a call without a project
// returns 0.
int32_t UnloadSoundProject()
{
    SND_fn_vEnterCriticalSectionThreadSnd();
    int32_t result = 0;
    if (s_Initialised)
    {
        bool closed = false;
        if (s_LoadMode == SND_C_LoadModeMap)
            closed = CloseMaps();
        else if (s_LoadMode == SND_C_LoadModeBank)
            closed = CloseBanks();
        else
            SND_fn_vDisplayError(0, kBadModeBinEvent);
        if (closed && s_Initialised)
        {
            // The tables go after the maps or banks, and only if those have closed.
            SetReverbPresets(nullptr, 0);
            SetMttChannels(nullptr, 0);
            FreeBankSets();
            result = 1;
        }
        s_Initialised = 0;
        CloseProjectTool();
    }
    SND_fn_vQuitCriticalSectionThreadSnd();
    return result;
}

uint32_t SND_fn_hGetSoundEventHandleFromEditorId(uint32_t editorId)
{
    if (!QueryAllowed("ERROR: Cannot resolve event pointer with editor Id, project has not been initialized yet.",
                      kBadModeEvent))
        return 0;
    return SND_GetEventHandle(s_LoadMode == SND_C_LoadModeMap ? FindMapEvent(editorId) : FindLoadedEvent(editorId));
}

uint8_t* SND_fn_pGetBinEvent(int32_t index)
{
    if (!QueryAllowed("ERROR: Cannot get binary event, project has not been initialized yet.", kBadModeBinEvent))
        return nullptr;
    return s_LoadMode == SND_C_LoadModeMap ? GetMapEventByRef(index) : GetLoadingBankEvent(index);
}

SND_tdst_BinRes* SND_fn_pGetBinRes(int32_t index)
{
    if (!QueryAllowed("ERROR: Cannot get binary resource, project has not been initialized yet.",
                      "ERROR: Cannot get binary resource, load mode is not valid."))
        return nullptr;
    if (s_LoadMode == SND_C_LoadModeBank) return GetLoadingBankResource(index);
    // In map mode, index -2 means no resource and is answered without a lookup; bank mode passes
    // it on like any other index.
    return index == -2 ? nullptr : GetMapResourceByRef(index);
}

SND_tdst_BinRes* SND_fn_pstGetResFromEdIdSnd(uint32_t editorId)
{
    // Only bank mode can find a resource by editor id. Map mode returns null without a message, as
    // this is no error there.
    if (s_LoadMode == SND_C_LoadModeBank) return FindLoadedResource(editorId);
    if (s_LoadMode != SND_C_LoadModeMap) SND_fn_vDisplayError(0, kBadModeEvent);
    return nullptr;
}

void RefreshLocalisedProject()
{
    SND_fn_vEnterCriticalSectionThreadSnd();
    // Does nothing for a project that is not localised. In map mode the maps are loaded again; in
    // bank mode nothing is done here.
    if (s_Initialised && s_Header[kLocalised])
    {
        if (s_LoadMode == SND_C_LoadModeMap)
            ReloadMaps();
        else if (s_LoadMode != SND_C_LoadModeBank)
            SND_fn_vDisplayError(0, kBadModeEvent);
    }
    SND_fn_vQuitCriticalSectionThreadSnd();
}

bool SND_IsProjectInitialised()
{
    return s_Initialised != 0;
}

int32_t SND_GetLoadMode()
{
    return s_LoadMode;
}

uint32_t SND_GetProjectWord(uint32_t index)
{
    // Valid indexes are 0 to 39 (160 / 4 words); others give 0, which can't be told from a word
    // that is 0.
    return index < SND_C_ProjectHeaderBytes / 4 ? s_Header[index] : 0;
}
