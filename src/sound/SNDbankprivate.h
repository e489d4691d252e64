#pragma once
// The bank record and the bank loader and unloader, shared by the bank set
// module and the loader.

#include "sound/SNDbank.h"

#include <cstdint>

struct SND_tdst_BinRes;

/// A sub-block of a loaded bank: its descriptor words as read and, beside
/// them, the address of its data.
struct SND_tdst_SubBlock
{
    uint32_t ul_Kind;
    uint32_t ul_Size;
    uint8_t* p_Data;
};

struct SND_tdst_Bank
{
    uint32_t ul_Loaded;
    int32_t l_Delta;
    uint32_t ul_RefCount;
    char sz_Name[12];
    uint32_t* p_Header;        // 7 words as read; null when not loaded
    uint8_t* p_Events;         // E x 100, kept across unloads
    uint32_t ul_EventCount;    // records of p_Events
    SND_tdst_BinRes* p_Res;    // R records
    uint32_t ul_ResCount;
    uint8_t* p_Extra;          // X bytes
    uint32_t ul_ExtraBytes;
    SND_tdst_SubBlock* p_SubBlocks;
    uint32_t ul_SubBlockCount;
    int32_t l_State;
};

// The loader: 0 idle, 1 working, 2 failed, 3 loaded.
bool SND_CreateBankLoaders();
void SND_DestroyBankLoaders();
void SND_BankLoaderStart(SND_tdst_Bank* bank);
int32_t SND_BankLoaderStatus();
void SND_BankLoaderAbort();
void SND_BankLoaderStep();
/// The bank being loaded, or null.
SND_tdst_Bank* SND_BankLoaderBank();
/// The unloader: 0 idle, 1 working, 2 done.
void SND_BankUnloaderStart(SND_tdst_Bank* bank);
int32_t SND_BankUnloaderStatus();
void SND_BankUnloaderStep();
/// Frees the event table of a bank whose content is gone.
void SND_FreeBankEvents(SND_tdst_Bank* bank);
