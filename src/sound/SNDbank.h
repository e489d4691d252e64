#pragma once
// Sound banks and bank sets (project load mode BANK). A bank is one bank
// file's events and resources; the game asks for bank sets, named groups of
// banks that the project defines. Banks are counted by the sets holding
// them, and queued set requests are netted before any file is touched, so
// replacing one set by another keeps the banks both share. One bank loader
// and one bank unloader do the work in steps, one per UpdateBankLoading.

#include <cstdint>

struct SND_tdst_BinRes;
struct SND_tdst_Bank;
struct SND_tdst_BankSet;

enum : int32_t
{
    SND_C_BankLoadQueued = 1,
    SND_C_BankLoading = 2,
    SND_C_BankLoaded = 3,
    SND_C_BankFailed = 4,
    SND_C_BankUnloadQueued = 5,
    SND_C_BankUnloading = 6,
    SND_C_BankReloadQueued = 7,
    SND_C_BankNotLoaded = 8,
};

enum : int32_t
{
    SND_C_SetInvalid = 0,
    SND_C_SetLoading = 1,
    SND_C_SetLoaded = 2,
    SND_C_SetFailed = 3,
    SND_C_SetUnloading = 4,
    SND_C_SetUnloaded = 5,
};

/// Bank file header and record sizes.
enum : uint32_t
{
    SND_C_BankHeaderBytes = 28,
    SND_C_EventBytes = 100,
    SND_C_ResourceBytes = 128,
    SND_C_SubBlockBytes = 8,
    SND_C_StagingBytes = 32768,
};

/// records: count bank set records of 48 bytes, entries at the block offset
/// each record names; block/blockSize: the project block (bounds).
/// file: named in messages. False when an entry lies outside the block.
bool SetBankSets(const uint8_t* block, uint64_t blockSize, uint32_t offset, uint32_t count, const char* file);
void FreeBankSets();
bool InitBanks();
bool CloseBanks();

SND_tdst_BankSet* RequestBankSetLoad(const char* name, int32_t mode);
SND_tdst_BankSet* RequestBankSetUnload(const char* name, int32_t mode);
void ProcessBankSetRequests();
void UpdateBankLoading();
bool IsBankLoadingBusy();
int32_t GetBankSetLoadStatus(SND_tdst_BankSet* set);
int32_t GetBankSetUnloadStatus(SND_tdst_BankSet* set);
bool LoadBankSetAndWait(const char* name);
/// The engine's names of ProcessBankSetRequests and IsBankLoadingBusy.
inline void SND_StartBankLoader()
{
    ProcessBankSetRequests();
}
inline bool SND_IsBankLoaderBusy()
{
    return IsBankLoadingBusy();
}
bool UnloadBankSetAndWait(const char* name);

uint8_t* FindLoadedEvent(uint32_t editorId);
SND_tdst_BinRes* FindLoadedResource(uint32_t editorId);
uint8_t* GetLoadingBankEvent(int32_t index);
SND_tdst_BinRes* GetLoadingBankResource(int32_t index);

// Inspection (diagnostics and tests).
SND_tdst_BankSet* SND_FindBankSet(const char* name);
int32_t SND_GetBankSetState(const SND_tdst_BankSet* set);
/// The bank of that name, or null when never mentioned.
SND_tdst_Bank* SND_FindBank(const char* name);
int32_t SND_GetBankState(const SND_tdst_Bank* bank);
uint32_t SND_GetBankRefCount(const SND_tdst_Bank* bank);
/// 1 single banks (no sets in the project), 2 bank sets.
uint32_t SND_GetBankMode();
/// The data of a loaded sub-block (null when absent or freed); its size in
/// *size.
const uint8_t* SND_GetBankSubBlock(const SND_tdst_Bank* bank, uint32_t index, uint32_t* size);
/// Bank file opens since start (diagnostics).
uint32_t SND_GetBankFileOpens();
/// Called with (0, bytes) for every staging read of sub-block data and
/// (1, bytes) for every copy into a sub-block (diagnostics).
typedef void (*SND_tdpfn_BankLoaderTrace)(int32_t kind, uint32_t bytes);
void SND_SetBankLoaderTrace(SND_tdpfn_BankLoaderTrace trace);
