#pragma once
// Sound data directories and file names: the master directory, the partial
// directories, the soft directory, the language sub-directory and the
// SndToc, the table (delivered inside the project file) that says for every
// data file name whether it lives in the language sub-directory. Every data
// file name is turned into a path here before it is opened.

#include <cstdint>

void SND_fn_vSetMasterDirectory(const char* path);
bool SND_fn_bGetMasterDirectory(char* buffer, uint32_t size);
void SND_fn_vAddPartialDirectory(const char* path);
void SND_fn_vRemovePartialDirectory(const char* path);
void SND_fn_vPurgeAllDirectories();
/// Partial directories plus one (the master counts).
uint32_t SND_fn_ulGetNumberOfPartialDirectory();
bool SND_fn_bGetOnePartialDirectory(uint32_t index, char* buffer, uint32_t size);
void SND_fn_vSetSoftDirectory(const char* path);
const char* SND_fn_szGetSoftDirectory();
/// Sets the language only (at most 8 characters).
void SND_fn_vSetCurrentLangDirectory(const char* name);
/// Sets the language and refreshes the localised data when it changed from
/// a previous, non-empty one.
void SND_fn_vSetCurrentLanguage(const char* name);
const char* SND_fn_szGetCurrentLangDirectory();

/// 0..255, or -1 (null name, or a character above 127).
int32_t SND_fn_lGenerateSndTocKey(const char* name);
/// Full path of a data file; the name itself when none is found.
void SND_fn_vResolveFileName(const char* name, char* out, uint32_t size);
void SND_fn_vResolveInMasterDirectory(const char* name, char* out, uint32_t size);
bool SND_fn_bFileNameExist(const char* name);
bool SND_fn_bIsDataDirectory(const char* path);
bool SND_fn_bLoadDataInMem(void* buffer, uint32_t size, const char* path, uint32_t offset);

// The SndToc.
void SND_fn_vInitSndToc();
void SND_fn_vFreeSndToc();
/// Reads the table from its block (256 buckets of {u32 count; count x 44
/// bytes}); false with the table unloaded when the block is short or a name
/// is not terminated in its 40 bytes. file: named in the message.
bool SND_fn_vLoadSndToc(const uint8_t* block, uint64_t size, const char* file);
/// 0 no table, 1 localised, 2 not localised, 3 absent.
int32_t SND_fn_eLookUpSndToc(const char* name);
bool SND_fn_bBuildDataPath(const char* directory, const char* name, char* out, uint32_t size, bool withLanguage);

/// Called after a language change (the project's localised data).
typedef void (*SND_tdpfn_RefreshLocalised)();
void SND_SetRefreshLocalised(SND_tdpfn_RefreshLocalised refresh);
