// Saved games of the current profile: Save<n>.SAV files in the profile's
// folder, a 36-byte header ("SAV4", save value, play time, local time,
// checksum, size) and the AI save buffer. A save is written to Save<n>.SA1
// and renamed into place, so an interrupted save leaves the previous file
// whole. The save list lives from a listing to the next save, load or free.

#include "pc/PCProfile.h"

#include "pc/PCChunk.h"
#include "pc/PCProfileLocal.h"
#include "pc/PCShellHooks.h"
#include "platform/os/OStime.h"
#include "sdk/ERRors/ERRlog.h"

#include <cstdio>
#include <cstring>
#include <memory>

// A save or load resets this to PCHD_OK on entry, so it describes the latest of the two; deleting
// or listing saves leaves it alone.
uint32_t PCHD_gul_LastError = 0;

namespace
{
// Keeps the raw header bytes, so PCHD_GetSaveInfo can decode the value, play time and date without
// opening the file again.
struct SaveEntry
{
    uint8_t header[PCHD_SAVE_HEADER_SIZE];
    std::string path;
};

// True once a listing has been tried, even one that found nothing; PCHD_LoadSaveList then does no
// work until PCHD_FreeSaveList clears it.
bool s_bSaveListExists = false;
std::vector<std::unique_ptr<SaveEntry>> s_Saves;  // dropped entries stay as nulls
// PCHD_SetSaveStatus stores 1 for success and 2 for failure; PCHD_ClearSaveStatus puts all six
// slots to 0, not back to these starting values.
uint32_t s_aul_SaveStatus[6] = {0, 1, 1, 0, 1, 1};
uint32_t s_ul_CurrentSavePoint = 0;
PCHD_tdpfn_LocalTime s_pfnLocalTime = nullptr;

// Folder "P", number 3 and extension ".SAV" give "P\Save3.SAV".
std::string SavePath(const std::string& folder, uint32_t number, const char* extension)
{
    char name[64];
    std::snprintf(name, sizeof(name), "%s%u%s", "Save", number, extension);
    return folder + "\\" + name;
}

// The live entry at a live index (nulls are not counted).
SaveEntry* LiveEntry(uint32_t index, size_t* slot = nullptr)
{
    for (size_t i = 0; i < s_Saves.size(); ++i)
    {
        if (!s_Saves[i]) continue;
        // The index counts down on live entries only. With slots {A, null, C}, index 1 drops to 0
        // at A, skips the null and returns C with slot 2.
        if (index-- == 0)
        {
            if (slot) *slot = i;
            return s_Saves[i].get();
        }
    }
    return nullptr;
}

void LocalTime(PCHD_tdst_SaveTime* out)
{
    if (s_pfnLocalTime)
    {
        s_pfnLocalTime(out);
        return;
    }
    struct tm t;
    OS_GetLocalTime(&t);
    // struct tm counts years from 1900 and months from 0, and has no milliseconds, so the last
    // field is 0.
    const int fields[8] = {t.tm_year + 1900, t.tm_mon + 1, t.tm_wday, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, 0};
    for (int i = 0; i < 8; ++i) out->auw_Fields[i] = uint16_t(fields[i]);
}

bool ReadHeader(const std::string& path, uint8_t header[PCHD_SAVE_HEADER_SIZE])
{
    OS_tdst_File file;
    if (OS_FileOpen(path.c_str(), OS_ACCESS_READ, OS_OPEN_EXISTING, &file) != 0) return false;
    uint32_t done = 0;
    // A file shorter than the header can still read without an error, so the byte count is checked
    // too.
    bool ok = OS_FileRead(file, header, PCHD_SAVE_HEADER_SIZE, &done) == 0 && done == PCHD_SAVE_HEADER_SIZE;
    OS_FileClose(&file);
    return ok;
}

// Returns false so that callers can fail in one statement. It destroys every SaveEntry, so no
// entry pointer or reference into one may be used afterwards.
bool SaveFail(uint32_t error)
{
    PCHD_FreeSaveList();
    PCHD_gul_LastError = error;
    return false;
}

bool IsReadOnly(const std::string& path)
{
    uint32_t attributes = OS_GetFileAttributes(path.c_str());
    // The invalid value is ruled out first, because its bits could otherwise pass for the
    // read-only flag.
    return attributes != OS_INVALID_ATTRIBUTES && (attributes & OS_ATTRIBUTE_READONLY);
}

// Layout by byte offset: tag 0, value 4, play time 8, eight 16-bit time fields 12 to 27, checksum
// 28, data size 32. The checksum covers the data alone, not the header.
void BuildSaveHeader(uint32_t value, const void* data, uint32_t size, uint8_t header[PCHD_SAVE_HEADER_SIZE])
{
    std::memcpy(header, "SAV4", 4);
    PC_PutU32(header + 4, value);
    PC_PutU32(header + 8, PC_gst_ShellHooks.pfn_GetPlayTimeSeconds ? PC_gst_ShellHooks.pfn_GetPlayTimeSeconds() : 0);
    PCHD_tdst_SaveTime time;
    LocalTime(&time);
    for (int i = 0; i < 8; ++i) PC_PutU16(header + 12 + 2 * i, time.auw_Fields[i]);
    PC_PutU32(header + 28, PC_Checksum(data, size));
    PC_PutU32(header + 32, size);
}

// Writes the header and data to the temporary file and renames it over path.
bool WriteSaveFile(const std::string& path, const std::string& temp, const uint8_t* header, const void* data,
                   uint32_t size)
{
    OS_tdst_File file;
    if (OS_FileOpen(temp.c_str(), OS_ACCESS_WRITE, OS_CREATE_ALWAYS, &file) != 0)
    {
        ERR_LogPrintf("[Error] PCHD_SaveGame() - Unable to create the file ('%s')\n", path.c_str());
        return SaveFail(PCHD_SAVE_FAILED);
    }
    const char* failure = nullptr;
    // The chain stops at the first failure, so data is never written after a failed header, and
    // the flush must succeed before the rename is tried.
    if (!PCHD_WriteAll(file, header, PCHD_SAVE_HEADER_SIZE))
        failure = "[Error] PCHD_SaveGame() - Unable to write the file header ('%s')\n";
    else if (!PCHD_WriteAll(file, data, size) || OS_FileFlush(file) != 0)
        failure = "[Error] PCHD_SaveGame() - Unable to write the file data ('%s')\n";
    // Closed on success and failure alike, and before the rename or delete below, which Windows
    // can refuse while the file is open.
    OS_FileClose(&file);
    if (!failure && OS_RenameFile(temp.c_str(), path.c_str()) != 0)
        failure = "[Error] PCHD_SaveGame() - Unable to write the file data ('%s')\n";
    if (!failure) return true;
    ERR_LogPrintf(failure, path.c_str());
    OS_DeleteFile(temp.c_str());
    return SaveFail(PCHD_SAVE_FAILED);
}
}  // namespace

void PCHD_SetLocalTimeSource(PCHD_tdpfn_LocalTime source) { s_pfnLocalTime = source; }

void PCHD_FreeSaveList()
{
    s_Saves.clear();
    s_bSaveListExists = false;
}

void PCHD_LoadSaveList()
{
    if (s_bSaveListExists) return;
    // Set before the profile check, so a call without a current profile also counts as a listing.
    // After a change of profile the list must be freed before it can be read anew.
    s_bSaveListExists = true;
    PCHD_tdst_ProfileEntry* profile = PCHD_GetCurrentProfile();
    if (!profile) return;
    std::vector<OS_tdst_FindData> found;
    OS_FindFiles((profile->sz_Folder + "\\Save*.SAV").c_str(), &found);
    for (const OS_tdst_FindData& f : found)
    {
        if (f.attributes & OS_ATTRIBUTE_DIRECTORY) continue;
        auto entry = std::make_unique<SaveEntry>();
        entry->path = profile->sz_Folder + "\\" + f.name;
        if (!ReadHeader(entry->path, entry->header)) continue;
        // Only the tag and the size stored in the header are checked here; the data and its
        // checksum are first examined by PCHD_LoadGame.
        if (std::memcmp(entry->header, "SAV4", 4) != 0 || PC_GetU32(entry->header + 32) != PCHD_SAVE_DATA_SIZE) continue;
        s_Saves.push_back(std::move(entry));
    }
}

uint32_t PCHD_GetSaveCount()
{
    uint32_t count = 0;
    for (const auto& e : s_Saves) count += e != nullptr;
    return count;
}

// Each output pointer may be null when that value isn't wanted; nothing is written when the index
// has no live entry.
bool PCHD_GetSaveInfo(uint32_t index, uint32_t* value, uint32_t* playTime, PCHD_tdst_SaveTime* time)
{
    SaveEntry* e = LiveEntry(index);
    if (!e) return false;
    if (value) *value = PC_GetU32(e->header + 4);
    if (playTime) *playTime = PC_GetU32(e->header + 8);
    if (time)
        for (int i = 0; i < 8; ++i) time->auw_Fields[i] = PC_GetU16(e->header + 12 + 2 * i);
    return true;
}

bool PCHD_SaveGame(int32_t index, uint32_t value, const void* data, uint32_t size)
{
    PCHD_gul_LastError = PCHD_OK;
    if (PC_gst_ShellHooks.pfn_ClearSavePending) PC_gst_ShellHooks.pfn_ClearSavePending();
    PCHD_tdst_ProfileEntry* profile = PCHD_GetCurrentProfile();
    if (!profile || !PCHD_ResolveProfile(profile->wc_Name)) return SaveFail(PCHD_SAVE_FAILED);
    std::string path;
    if (index < 0)
    {
        // With Save0, Save1 and Save3 present, the new file becomes Save2.
        uint32_t n = 0;
        while (OS_FileExists(SavePath(profile->sz_Folder, n, ".SAV").c_str())) ++n;
        path = SavePath(profile->sz_Folder, n, ".SAV");
    }
    else
    {
        SaveEntry* e = LiveEntry(uint32_t(index));
        if (!e) return SaveFail(PCHD_SAVE_FAILED);
        // Copied, because the entry is destroyed when the list is freed.
        path = e->path;
    }
    if (IsReadOnly(path))
    {
        ERR_LogPrintf("[Error] PCHD_SaveGame() - Unable to create the file ('%s')\n", path.c_str());
        return SaveFail(PCHD_SAVE_READONLY);
    }
    uint8_t header[PCHD_SAVE_HEADER_SIZE];
    BuildSaveHeader(value, data, size, header);
    // The "Save*.SAV" listing pattern doesn't match this name, so a leftover temporary file never
    // shows up as a save.
    std::string temp = path.substr(0, path.size() - 1) + "1";  // SaveN.SAV -> SaveN.SA1
    if (!WriteSaveFile(path, temp, header, data, size)) return false;
    // The cached headers are now out of date; PCHD_LoadSaveList must run again before any index is
    // used.
    PCHD_FreeSaveList();
    PCHD_gul_LastError = PCHD_OK;
    return true;
}

namespace
{
// The buffer is filled before the checksum is compared, so its contents count only when the result
// is PCHD_OK.
uint32_t LoadGameFile(const std::string& path, void* buffer, uint32_t size)
{
    OS_tdst_File file;
    if (OS_FileOpen(path.c_str(), OS_ACCESS_READ, OS_OPEN_EXISTING, &file) != 0)
    {
        ERR_LogPrintf("[Error] PCHD_LoadGame() - Unable to open '%s'\n", path.c_str());
        return PCHD_LOAD_READ_FAILED;
    }
    uint8_t header[PCHD_SAVE_HEADER_SIZE];
    uint32_t done = 0;
    uint32_t result = PCHD_OK;
    if (OS_FileRead(file, header, sizeof(header), &done) != 0 || done != sizeof(header))
    {
        ERR_LogPrintf("[Error] PCHD_LoadGame() - Error while reading the file header ('%s')\n", path.c_str());
        result = PCHD_LOAD_READ_FAILED;
    }
    else if (std::memcmp(header, "SAV4", 4) != 0)
    {
        ERR_LogPrintf("[Error] PCHD_LoadGame() - Invalid save game file ('%s')\n", path.c_str());
        result = PCHD_LOAD_INVALID;
    }
    else if (PC_GetU32(header + 32) != size)
    {
        ERR_LogPrintf("[Error] PCHD_LoadGame() - Invalid game data size ('%s')\n", path.c_str());
        result = PCHD_LOAD_INVALID;
    }
    else if (OS_FileRead(file, buffer, size, &done) != 0 || done != size)
    {
        ERR_LogPrintf("[Error] PCHD_LoadGame() - Error while reading the saved buffer ('%s')\n", path.c_str());
        result = PCHD_LOAD_READ_FAILED;
    }
    else if (PC_Checksum(buffer, size) != PC_GetU32(header + 28))
    {
        ERR_LogPrintf("[Error] PCHD_LoadGame() - Invalid game data ('%s')\n", path.c_str());
        result = PCHD_LOAD_INVALID;
    }
    OS_FileClose(&file);
    return result;
}
}  // namespace

bool PCHD_LoadGame(uint32_t index, void* buffer, uint32_t size)
{
    PCHD_gul_LastError = PCHD_OK;
    if (PC_gst_ShellHooks.pfn_ClearLoadPending) PC_gst_ShellHooks.pfn_ClearLoadPending();
    SaveEntry* e = LiveEntry(index);
    PCHD_gul_LastError = e ? LoadGameFile(e->path, buffer, size) : PCHD_LOAD_READ_FAILED;
    // Must follow the load, which reads the path by reference from the entry. The list goes on
    // failure too.
    PCHD_FreeSaveList();
    return PCHD_gul_LastError == PCHD_OK;
}

bool PCHD_DeleteSave(uint32_t index)
{
    size_t slot = 0;
    SaveEntry* e = LiveEntry(index, &slot);
    if (!e) return false;
    OS_DeleteFile(e->path.c_str());
    // Later saves move down one live index: after deleting index 1 of three, the former index 2
    // answers to 1.
    s_Saves[slot].reset();
    return true;
}

uint32_t PCHD_GetLastError() { return PCHD_gul_LastError; }

void PCHD_ClearSaveStatus()
{
    std::memset(s_aul_SaveStatus, 0, sizeof(s_aul_SaveStatus));
}

void PCHD_SetSaveStatus(uint32_t slot, bool success)
{
    // Slots beyond 5 are ignored here and read back as 0.
    if (slot < 6) s_aul_SaveStatus[slot] = success ? 1 : 2;
}

uint32_t PCHD_GetSaveStatus(uint32_t slot) { return slot < 6 ? s_aul_SaveStatus[slot] : 0; }

void PCHD_SetCurrentSavePoint(uint32_t point) { s_ul_CurrentSavePoint = point; }

uint32_t PCHD_GetCurrentSavePoint() { return s_ul_CurrentSavePoint; }
