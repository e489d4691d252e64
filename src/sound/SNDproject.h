#pragma once
// The sound project: the ".SP0" file at the root of all sound data. Its
// 160-byte header names the load mode (MAP: events and resources come from
// maps files; BANK: from bank files loaded on request) and locates one block
// holding the reverb presets, the MultiTrack channels, the bank sets and the
// SndToc. Also the three questions every other part asks of a loaded
// project: the event of an editor id, the event or resource at a binary
// index, the resource of an editor id.

#include <cstdint>

struct SND_tdst_BinRes;

enum : int32_t
{
    SND_C_LoadModeBank = 0,
    SND_C_LoadModeMap = 1,
};

/// Header layout (byte offsets of the file words).
enum : uint32_t
{
    SND_C_ProjectHeaderBytes = 160,
    SND_C_PresetBytes = 236,
    SND_C_MttChannelBytes = 260,
    SND_C_BankSetBytes = 48,
    SND_C_BankSetEntryBytes = 20,  // {12-byte bank name, two words not read}
};

/// 1 loaded, 0 refused (the game then runs without sound data).
int32_t LoadSoundProject(const char* name);
int32_t UnloadSoundProject();
/// The handle of the event's 100-byte record in the loaded maps or banks
/// (SND_GetEventRecord gives the record); 0 when none.
uint32_t SND_fn_hGetSoundEventHandleFromEditorId(uint32_t editorId);
uint8_t* SND_fn_pGetBinEvent(int32_t index);
SND_tdst_BinRes* SND_fn_pGetBinRes(int32_t index);
SND_tdst_BinRes* SND_fn_pstGetResFromEdIdSnd(uint32_t editorId);
void RefreshLocalisedProject();
void GetEngineVersion(int32_t* major, int32_t* minor, int32_t* patch);
/// major x 65536 + minor of the engine version.
uint32_t SND_EngineVersionWord();

bool SND_IsProjectInitialised();
/// SND_C_LoadModeBank, SND_C_LoadModeMap, or -1 before any project.
int32_t SND_GetLoadMode();
/// The header words as read (index = byte offset / 4).
uint32_t SND_GetProjectWord(uint32_t index);
