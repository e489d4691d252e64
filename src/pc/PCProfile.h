#pragma once
// Player profiles and saved games (the PCHD_ functions). A profile is a folder
// under "Profiles" beside the executable holding Profile.DAT and the saved
// games Save<n>.SAV; DefaultProfile.DAT and SafeProfile.DAT in the Profiles
// folder carry machine-wide video and audio settings. Names are UTF-16, at
// most 10 characters. Main thread only.

#include <cstddef>
#include <cstdint>
#include <string>

enum : uint32_t
{
    PCHD_CHUNK_INPUT = 1,
    PCHD_CHUNK_VIDEO = 2,
    PCHD_CHUNK_AUDIO = 4,
    PCHD_CHUNK_GAME = 8,
    PCHD_CHUNK_ALL = 15,
    PCHD_PROFILE_HEADER_SIZE = 26,
    PCHD_CHUNK_HEADER_SIZE = 12,
    PCHD_SAVE_HEADER_SIZE = 36,
    PCHD_SAVE_DATA_SIZE = 36220,
    PCHD_NAME_LENGTH = 10,
    // PCHD_gul_LastError values.
    PCHD_OK = 0,
    PCHD_SAVE_FAILED = 1,
    PCHD_SAVE_READONLY = 2,
    PCHD_LOAD_READ_FAILED = 3,
    PCHD_LOAD_INVALID = 4,
};

struct PCHD_tdst_ProfileEntry
{
    char16_t wc_Name[PCHD_NAME_LENGTH + 1];
    std::string sz_Folder;  // the folder found or created for this profile
};

/// The 16-byte local date and time of a save: year, month, day of week, day,
/// hour, minute, second, milliseconds.
struct PCHD_tdst_SaveTime
{
    uint16_t auw_Fields[8];
};

extern uint32_t PCHD_gul_LastError;

// Profile list.
void PCHD_LoadProfileList();
uint32_t PCHD_GetProfileCount();
/// Case-insensitive; null when not listed.
PCHD_tdst_ProfileEntry* PCHD_FindProfile(const char16_t* name);
bool PCHD_ProfileExists(const char16_t* name);
PCHD_tdst_ProfileEntry* PCHD_GetCurrentProfile();
/// The entry at index in list order; null beyond the count.
PCHD_tdst_ProfileEntry* PCHD_GetProfile(uint32_t index);
bool PCHD_SetCurrentProfile(const char16_t* name);
void PCHD_FreeProfileList();

/// True when name can name a profile folder: 1 to 10 characters, none of
/// them a path separator, drive colon, wildcard or control character, and not
/// made of dots alone. Every typed name is checked before it reaches a path.
bool PCHD_IsValidProfileName(const char16_t* name);

// Profile files.
bool PCHD_LoadProfile(const char16_t* name);
bool PCHD_SaveProfile(const char16_t* name, bool deleteOnFailure);
bool PCHD_SaveNamedProfile(const char16_t* name);
/// 0 created, 4 the folder could not be made (or the name is refused),
/// 5 the profile file could not be written.
uint32_t PCHD_CreateNewProfile(const char16_t* name);
bool PCHD_DeleteProfile(const char16_t* name);
bool PCHD_RemoveProfile(const char16_t* name);
uint32_t PCHD_RecreateProfile(const char16_t* name);
uint32_t PCHD_EnsureProfile(const char16_t* name);
bool PCHD_ResolveProfile(const char16_t* name);
void PCHD_LoadDefaultProfile();
bool PCHD_SaveDefaultProfile();
void PCHD_LoadSafeProfile();
bool PCHD_SaveProfileFile(const char* path, const char16_t* name, uint32_t mask);
bool PCHD_LoadProfileFile(const char* path, uint32_t mask);
/// Checks and applies the chunks of a whole profile file image (header
/// included). With apply false nothing is handed to the owners: the answer
/// only says whether the image is whole and valid.
bool PCHD_ParseChunks(const uint8_t* image, size_t size, uint32_t mask, bool apply = true);
bool PCHD_CreateProfileDirectory(const char16_t* name);
/// The folder a typed name maps to ("" when the name is refused).
std::string PCHD_GetProfileFolder(const char16_t* name);
const char* PCHD_GetProfilesRoot();

// Saved games of the current profile.
void PCHD_LoadSaveList();
uint32_t PCHD_GetSaveCount();
bool PCHD_GetSaveInfo(uint32_t index, uint32_t* value, uint32_t* playTime, PCHD_tdst_SaveTime* time);
/// index -1 writes a new file with the lowest free number.
bool PCHD_SaveGame(int32_t index, uint32_t value, const void* data, uint32_t size);
bool PCHD_LoadGame(uint32_t index, void* buffer, uint32_t size);
bool PCHD_DeleteSave(uint32_t index);
void PCHD_FreeSaveList();
uint32_t PCHD_GetLastError();
void PCHD_ClearSaveStatus();
void PCHD_SetSaveStatus(uint32_t slot, bool success);
uint32_t PCHD_GetSaveStatus(uint32_t slot);
void PCHD_SetCurrentSavePoint(uint32_t point);
uint32_t PCHD_GetCurrentSavePoint();

/// Local time of a save; tests install a fixed clock (null: the system's).
typedef void (*PCHD_tdpfn_LocalTime)(PCHD_tdst_SaveTime* out);
void PCHD_SetLocalTimeSource(PCHD_tdpfn_LocalTime source);
