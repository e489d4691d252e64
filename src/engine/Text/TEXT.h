#pragma once
// Text banks and text references: every string the game shows, by bank key
// and index, in the player's language.

#include <cstdint>

/// A string named by (bank key, index); bank key 0xFFFFFFFF: no text.
struct TEXT_tdst_Ref
{
    uint32_t ul_Key;
    uint32_t ul_Index;
};

/// The strings of one subject in one language (default allocator, zeroed).
/// The offset table is count-prefixed: {u32 n, u32 offsets[n]}; the string
/// buffer is size-prefixed: {u32 size, size bytes, the last one 0}. After a
/// load, ul_NbStrings is at most n and every offset lies in the buffer.
struct TEXT_tdst_Bank
{
    uint32_t ul_Key;          ///< content key the bank was read from
    uint32_t ul_NbStrings;
    uint32_t* pul_Offsets;    ///< owned; null when the bank has no strings
    uint8_t* puc_Strings;     ///< owned; null when the bank has no buffer
    uint32_t ul_RefCount;     ///< one per list holding the bank
};

/// A list of banks (array and count); entries may be null.
struct TEXT_tdst_BankList
{
    TEXT_tdst_Bank** dpst_Banks;
    uint32_t ul_Count;
};

enum : int32_t
{
    TEXT_C_English = 0,
    TEXT_C_French = 1,
    TEXT_C_Spanish = 2,
    TEXT_C_Italian = 3,
    TEXT_C_German = 4,
};
/// Content key of the global text list.
constexpr uint32_t TEXT_C_GlobalListKey = 1;
/// Size of one string's entry in an offset-table file of the container
/// (u32 offset, 64-byte label); streams keep the offset alone.
constexpr uint32_t TEXT_C_OffsetEntrySize = 68;
constexpr uint32_t TEXT_C_OffsetLabelSize = 64;

/// Current language, 0 to 4.
extern int32_t TEXT_gi_Language;
/// Banks kept from the first load to shutdown or a language change.
extern TEXT_tdst_BankList TEXT_gst_GlobalBanks;
/// Banks of the current main world, replaced at every list load.
extern TEXT_tdst_BankList TEXT_gst_WorldBanks;

inline int32_t TEXT_GetLanguageCount() { return 5; }
int32_t TEXT_GetLanguage();
/// Engine language of a local-settings language (0 English, 1 French,
/// 2 German, 3 Spanish, 4 Italian there); anything else is English.
int32_t TEXT_MapSettingsLanguage(int32_t settingsLanguage);

/// Clears the language and both lists, then takes the local settings' language.
void TEXT_Init();
/// TEXT_FreeBanks (1).
void TEXT_Close();
/// Out of range becomes 0. The current language: nothing. Otherwise every
/// bank is freed and the global and world banks are read again.
void TEXT_SetLanguage(int32_t language);

/// Frees the world banks and reads the banks of the text list key (nothing
/// for 0xFFFFFFFF), from the key's text stream while dynamic loading is on.
void TEXT_LoadWorldBank(uint32_t listKey);
/// Reads the text list into the world list, and the global list while it is
/// empty; each list takes one reference on each of its banks.
void TEXT_LoadBanks(uint32_t listKey);
/// Releases the world banks, and first the global ones with all set.
void TEXT_FreeBanks(int all);
/// One reference less; the bank and its tables are freed at 0.
void TEXT_ReleaseBank(TEXT_tdst_Bank* bank);

/// A loaded bank of that key in either list, or null.
TEXT_tdst_Bank* TEXT_FindBank(uint32_t key);
/// (key, index) when the container holds the key and that bank is loaded;
/// otherwise (0xFFFFFFFF, 0).
void TEXT_MakeRef(uint32_t key, uint32_t index, TEXT_tdst_Ref* out);
/// "" for key 0xFFFFFFFF; null when the bank is not loaded, has no buffer or
/// index is not below its count; else the string (valid until the bank goes).
const char* TEXT_GetString(const TEXT_tdst_Ref* ref);
/// Strings from the index to the end of the bank; 0 where TEXT_GetString
/// gives "" or null.
uint32_t TEXT_GetCountFrom(const TEXT_tdst_Ref* ref);
uint32_t TEXT_StrLen(const char* text);

/// The stream key of a text list's banks in one language.
uint32_t TEXT_StreamKey(uint32_t listKey, int32_t language);
