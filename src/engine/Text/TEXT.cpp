// Text banks and text references.
//
// A text bank holds the strings of one subject in one language: an offset
// table and a buffer of NUL-terminated strings. A bank file names one pair of
// tables per language present; the bank reader picks the pair of the current
// language (the first one when the language has none). A text list names the
// banks of a world. Two lists are loaded at a time: the global list (key 1),
// read with the first world's banks and kept, and the list of the current
// main world, replaced at every world-list load. A bank both lists name is
// read once and counted once per list. Scripts and menus keep references
// (bank key, index) and turn them into strings when they show them; a bank
// that is not loaded gives null, which callers treat as missing text.
//
// Changing the language frees every bank and reads both lists again, because
// each bank keeps only the strings of the language it was read in. While
// dynamic loading is on, the banks of a list in one language are read from a
// stream of their own under 0xFDxxxxxx.

#include "engine/Text/TEXT.h"

#include <cstring>

#include "ai/AIhandles.h"
#include "engine/OBJects/OBJmemory.h"
#include "engine/Sound/SNDlanguage.h"
#include "engine/Text/TEXTload.h"
#include "engine/WORld/WORworld.h"
#include "pc/PCLocalSettings.h"
#include "pc/PCmain.h"
#include "sdk/BIGfiles/BIGopen.h"
#include "sdk/BIGfiles/BIGstream.h"
#include "sdk/BIGfiles/LOAding/LOAkeytable.h"
#include "sdk/BIGfiles/LOAding/LOAresolve.h"
#include "sdk/BIGfiles/LOAding/LOAyield.h"

int32_t TEXT_gi_Language = TEXT_C_English;
TEXT_tdst_BankList TEXT_gst_GlobalBanks = {};
TEXT_tdst_BankList TEXT_gst_WorldBanks = {};

namespace
{
// The local settings' language; -1 (English) before they exist.
int32_t SettingsLanguage()
{
    return PC_gpst_LocalSettings ? int32_t(PC_gpst_LocalSettings->GetLanguage()) : -1;
}

// Reads the text list of key into list and takes one reference on each bank.
void LoadList(uint32_t key, TEXT_tdst_BankList* list)
{
    TEXT_SetListTarget(list);
    LOA_AddPendingRef(key, reinterpret_cast<void**>(&list->dpst_Banks), TEXT_ReadList, LOA_C_DontRegister);
    LOA_Resolve();
    TEXT_SetListTarget(nullptr);
    if (list->dpst_Banks != TEXT_TakeReadList()) *list = TEXT_tdst_BankList{};
    if (!list->dpst_Banks) return;
    for (uint32_t i = 0; i < list->ul_Count; i++)
    {
        TEXT_tdst_Bank* bank = list->dpst_Banks[i];
        if (bank && !TEXT_IsLiveBlock(bank, TEXT_BlockKind::Bank)) bank = list->dpst_Banks[i] = nullptr;
        if (!bank) continue;
        TEXT_ValidateBank(bank);
        bank->ul_RefCount++;
    }
}

void FreeList(TEXT_tdst_BankList* list)
{
    if (list->dpst_Banks)
        for (uint32_t i = 0; i < list->ul_Count; i++)
            if (list->dpst_Banks[i]) TEXT_ReleaseBank(list->dpst_Banks[i]);
    TEXT_ForgetBlock(list->dpst_Banks);
    OBJ_Free(list->dpst_Banks);
    *list = TEXT_tdst_BankList{};
}

TEXT_tdst_Bank* FindIn(const TEXT_tdst_BankList* list, uint32_t key)
{
    if (!list->dpst_Banks) return nullptr;
    for (uint32_t i = 0; i < list->ul_Count; i++)
        if (list->dpst_Banks[i] && list->dpst_Banks[i]->ul_Key == key) return list->dpst_Banks[i];
    return nullptr;
}
}  // namespace

int32_t TEXT_GetLanguage()
{
    return TEXT_gi_Language;
}

int32_t TEXT_MapSettingsLanguage(int32_t settingsLanguage)
{
    switch (settingsLanguage)
    {
    case 1: return TEXT_C_French;
    case 2: return TEXT_C_German;
    case 3: return TEXT_C_Spanish;
    case 4: return TEXT_C_Italian;
    default: return TEXT_C_English;
    }
}

void TEXT_Init()
{
    TEXT_gi_Language = TEXT_C_English;
    TEXT_gst_GlobalBanks = TEXT_tdst_BankList{};
    TEXT_gst_WorldBanks = TEXT_tdst_BankList{};
    TEXT_gi_Language = TEXT_MapSettingsLanguage(SettingsLanguage());
}

void TEXT_Close()
{
    TEXT_FreeBanks(1);
}

uint32_t TEXT_StreamKey(uint32_t listKey, int32_t language)
{
    return 0xFD000000u | (uint32_t(language + 1) << 20) | BIG_KeyIndex(listKey);
}

void TEXT_SetLanguage(int32_t language)
{
    if (language < 0 || language >= TEXT_GetLanguageCount()) language = TEXT_C_English;
    if (language == TEXT_gi_Language) return;
    TEXT_FreeBanks(1);
    TEXT_gi_Language = language;
    BIG_SpeedMode_Start(TEXT_StreamKey(WOR_gul_TextBankKey, language), 0);
    TEXT_LoadBanks(WOR_gul_TextBankKey);
    BIG_SpeedMode_Stop();
    SND_SetLanguage(language);
}

void TEXT_LoadWorldBank(uint32_t listKey)
{
    if (listKey == BIG_C_InvalidKey) return;
    TEXT_FreeBanks(0);
    BIG_SpeedMode_Start(TEXT_StreamKey(listKey, TEXT_gi_Language), 0);
    TEXT_LoadBanks(listKey);
    BIG_SpeedMode_Stop();
}

void TEXT_LoadBanks(uint32_t listKey)
{
    LoadList(listKey, &TEXT_gst_WorldBanks);
    if (TEXT_gst_GlobalBanks.dpst_Banks) return;
    if (ENG_gb_DynamicLoading || BIG_FindPositionOfKey(TEXT_C_GlobalListKey) != TEXT_C_GlobalListKey)
        LoadList(TEXT_C_GlobalListKey, &TEXT_gst_GlobalBanks);
}

void TEXT_FreeBanks(int all)
{
    if (all) FreeList(&TEXT_gst_GlobalBanks);
    FreeList(&TEXT_gst_WorldBanks);
}

void TEXT_ReleaseBank(TEXT_tdst_Bank* bank)
{
    if (bank->ul_RefCount > 1)
    {
        bank->ul_RefCount--;
        return;
    }
    LOA_UnregisterAddress(bank->pul_Offsets);
    LOA_UnregisterAddress(bank->puc_Strings);
    // Strings the scripts took from the bank (TEXTGetString) read null from now on.
    if (bank->puc_Strings)
    {
        uint32_t size;
        std::memcpy(&size, bank->puc_Strings, 4);
        AI_Handle_ForgetRange(bank->puc_Strings, bank->puc_Strings + 4 + uint64_t(size), AI_tden_HandleKind::String);
    }
    TEXT_ForgetBlock(bank->pul_Offsets);
    TEXT_ForgetBlock(bank->puc_Strings);
    OBJ_Free(bank->pul_Offsets);
    OBJ_Free(bank->puc_Strings);
    // The loader remembers the bank by position: forget it, or the next load
    // of the key would take the freed bank.
    LOA_UnregisterAddress(bank);
    TEXT_ForgetBlock(bank);
    OBJ_Free(bank);
}

TEXT_tdst_Bank* TEXT_FindBank(uint32_t key)
{
    if (TEXT_tdst_Bank* bank = FindIn(&TEXT_gst_WorldBanks, key)) return bank;
    return FindIn(&TEXT_gst_GlobalBanks, key);
}

void TEXT_MakeRef(uint32_t key, uint32_t index, TEXT_tdst_Ref* out)
{
    bool held = LOA_KeyTable_Search(&BIG_gst.st_KeyTable, key) != LOA_C_NotFound;
    if (held && TEXT_FindBank(key))
        *out = TEXT_tdst_Ref{key, index};
    else
        *out = TEXT_tdst_Ref{BIG_C_InvalidKey, 0};
}

const char* TEXT_GetString(const TEXT_tdst_Ref* ref)
{
    if (ref->ul_Key == BIG_C_InvalidKey) return "";
    TEXT_tdst_Bank* bank = TEXT_FindBank(ref->ul_Key);
    if (!bank || !bank->puc_Strings || ref->ul_Index >= bank->ul_NbStrings) return nullptr;
    return reinterpret_cast<const char*>(bank->puc_Strings + 4 + bank->pul_Offsets[1 + ref->ul_Index]);
}

uint32_t TEXT_GetCountFrom(const TEXT_tdst_Ref* ref)
{
    if (ref->ul_Key == BIG_C_InvalidKey) return 0;
    TEXT_tdst_Bank* bank = TEXT_FindBank(ref->ul_Key);
    if (!bank || ref->ul_Index >= bank->ul_NbStrings) return 0;
    return bank->ul_NbStrings - ref->ul_Index;
}

uint32_t TEXT_StrLen(const char* text)
{
    return uint32_t(std::strlen(text));
}
