/*
 * Turns text files into bank objects through the loader's queue of pending references. The list
 * reader queues one bank per usable entry, the bank reader picks the entry for the current
 * language and queues its two tables, and the table readers copy their files into prefixed blocks.
 * Each block is entered in a shared registry when made, which lets validation recognise a table of
 * the wrong kind and lets an abandoned load be freed. The list target has to be set before the
 * list is resolved, and a bank can be validated only once its tables have been.
 */
#include "engine/Text/TEXTload.h"

#include <cstdio>
#include <cstring>
#include <map>

#include "engine/OBJects/OBJmemory.h"
#include "engine/Text/TEXT.h"
#include "sdk/BIGfiles/BIGopen.h"
#include "sdk/BIGfiles/BIGread.h"
#include "sdk/BIGfiles/BIGstream.h"
#include "sdk/BIGfiles/LOAding/LOAkeytable.h"
#include "sdk/BIGfiles/LOAding/LOAread.h"
#include "sdk/BIGfiles/LOAding/LOAresolve.h"
#include "sdk/ERRors/ERRlog.h"

namespace
{
TEXT_tdst_BankList* s_pst_ListTarget = nullptr;
void* s_pv_ListRead = nullptr;
// Keyed by address. An entry must go when its block is freed, or a later allocation at that
// address would pass for the old kind and the bulk free would release it again.
std::map<const void*, TEXT_BlockKind> s_LiveBlocks;

// Tables are read once per reference and never shared, so freeing one bank's
// tables can never free another's.
constexpr uint32_t kTableFlags = LOA_C_MustExist | LOA_C_DontRegister;

bool ContainerHolds(uint32_t key)
{
    return LOA_KeyTable_Search(&BIG_gst.st_KeyTable, key) != LOA_C_NotFound;
}

// The file being resolved, from the stream or the container. Null with
// *length 0 when neither holds it: outside a stream a key the container lacks
// would otherwise be read at a position that is not a record.
const uint8_t* ReadResolvingFile(uint32_t pos, uint32_t* length)
{
    *length = 0;
    if (!BIG_IsSpeedModeActive() && !ContainerHolds(LOA_GetResolvingKey())) return nullptr;
    return BIG_ReadFileToTemp(pos, length, 1);
}

// The offset reader goes on to use its data without another check, so this must not return.
[[noreturn]] void ReportBadOffsets(int line)
{
    char detail[BIG_C_PathSize + 32];
    std::snprintf(detail, sizeof(detail), "%s, key %08x", BIG_gst.asz_Path, LOA_GetResolvingKey());
    ERR_ReportFatal(0, "TEXTload", line, "0", "DOH", detail, 1);
}

bool IsBankTag(const uint8_t* tag)
{
    // The tag has no terminating zero in the file, hence a four-byte compare.
    return std::memcmp(tag, ".txg", 4) == 0 || std::memcmp(tag, ".bra", 4) == 0;
}

// What a bank file says for the current language.
struct BankChoice
{
    uint32_t ul_OffsetsKey = BIG_C_InvalidKey;
    uint32_t ul_StringsKey = BIG_C_InvalidKey;
    uint32_t ul_StreamTableSize = 0;  // offset-table size given by a stream, else 0
};

// The language is matched against the position among filled entries, not the raw index: with
// offset keys {A, 0, B}, language 1 picks B. The first filled entry is the fallback when the
// language has none.
BankChoice ParseBank(const uint8_t* data, uint32_t length, bool stream)
{
    BankChoice choice;
    // In a stream the last 4 bytes are the table size: 64 bytes give (64 - 4) / 12 = 5 entries, as
    // do 60 bytes from the container.
    uint32_t entries = (stream ? (length >= 4 ? length - 4 : 0) : length) / TEXT_C_BankEntrySize;
    const uint8_t* pc = data;
    int32_t counted = 0;
    for (uint32_t i = 0; i < entries; i++)
    {
        uint32_t offsets = LOA_ReadU32(&pc, 0);
        LOA_ReadU32(&pc, 0);
        uint32_t strings = LOA_ReadU32(&pc, 0);
        if (offsets == 0 || offsets == BIG_C_InvalidKey) continue;
        if (counted == 0 || counted == TEXT_gi_Language)
        {
            choice.ul_OffsetsKey = offsets;
            choice.ul_StringsKey = strings;
        }
        counted++;
    }
    if (stream && length >= 4) choice.ul_StreamTableSize = LOA_ReadU32(&pc, 0);
    return choice;
}

// The table itself is only queued at this point, so the string count has to come from a size. Both
// sources are in units of 68 bytes per string, because the caller divides by that in either mode.
uint32_t OffsetTableSize(const BankChoice& choice, bool stream)
{
    if (stream) return choice.ul_StreamTableSize;
    if (choice.ul_OffsetsKey == BIG_C_InvalidKey || !ContainerHolds(choice.ul_OffsetsKey)) return 0;
    return BIG_GetFileLength(BIG_FindPositionOfKey(choice.ul_OffsetsKey));
}
}  // namespace

void TEXT_SetListTarget(TEXT_tdst_BankList* list)
{
    s_pst_ListTarget = list;
}

void* TEXT_TakeReadList()
{
    void* list = s_pv_ListRead;
    s_pv_ListRead = nullptr;
    return list;
}

bool TEXT_IsLiveBlock(const void* block, TEXT_BlockKind kind)
{
    auto it = s_LiveBlocks.find(block);
    return it != s_LiveBlocks.end() && it->second == kind;
}

void TEXT_ForgetBlock(const void* block)
{
    s_LiveBlocks.erase(block);
}

void TEXT_FreeAllReaderBlocks()
{
    // Tables have entries of their own, so bank pointers are not followed and each block is freed
    // once. Unregistering comes first, so the loader keeps no address of freed memory.
    for (const auto& live : s_LiveBlocks)
    {
        LOA_UnregisterAddress(const_cast<void*>(live.first));
        OBJ_Free(const_cast<void*>(live.first));
    }
    s_LiveBlocks.clear();
    s_pv_ListRead = nullptr;
    s_pst_ListTarget = nullptr;
    TEXT_gst_GlobalBanks = TEXT_tdst_BankList{};
    TEXT_gst_WorldBanks = TEXT_tdst_BankList{};
}

void* TEXT_ReadList(uint32_t pos)
{
    uint32_t length = 0;
    const uint8_t* data = ReadResolvingFile(pos, &length);
    uint32_t count = length / TEXT_C_ListEntrySize;
    // One slot at least, so an empty list still answers a non-null array.
    auto** banks = static_cast<TEXT_tdst_Bank**>(OBJ_p_Alloc(uint32_t((count ? count : 1) * sizeof(TEXT_tdst_Bank*))));
    s_pv_ListRead = banks;
    s_LiveBlocks[banks] = TEXT_BlockKind::List;
    if (count == 0) return banks;
    // Counts skipped entries too, so array index and file index agree. An empty file returns
    // before this and leaves the target's count as it was.
    if (s_pst_ListTarget) s_pst_ListTarget->ul_Count = count;
    const uint8_t* pc = data;
    for (uint32_t i = 0; i < count; i++)
    {
        uint32_t key = LOA_ReadU32(&pc, 0);
        const uint8_t* tag = pc;
        pc += 4;
        if (key == 0 || key == BIG_C_InvalidKey || !IsBankTag(tag)) continue;
        // The slot is filled later through its address, so the array must stay where it is until
        // then.
        LOA_AddPendingRef(key, reinterpret_cast<void**>(&banks[i]), TEXT_ReadBank, 0);
    }
    return banks;
}

void* TEXT_ReadBank(uint32_t pos)
{
    bool stream = BIG_IsSpeedModeActive();
    uint32_t length = 0;
    const uint8_t* data = ReadResolvingFile(pos, &length);
    if (!data) return nullptr;
    BankChoice choice = ParseBank(data, length, stream);
    auto* bank = OBJ_New<TEXT_tdst_Bank>();
    s_LiveBlocks[bank] = TEXT_BlockKind::Bank;
    bank->ul_Key = LOA_GetResolvingKey();
    // Provisional: TEXT_ValidateBank lowers it if fewer offsets were read.
    bank->ul_NbStrings = OffsetTableSize(choice, stream) / TEXT_C_OffsetEntrySize;
    LOA_AddPendingRef(choice.ul_OffsetsKey, reinterpret_cast<void**>(&bank->pul_Offsets), TEXT_ReadOffsets,
                      kTableFlags);
    LOA_AddPendingRef(choice.ul_StringsKey, reinterpret_cast<void**>(&bank->puc_Strings), TEXT_ReadStrings,
                      kTableFlags);
    return bank;
}

void* TEXT_ReadOffsets(uint32_t pos)
{
    bool stream = BIG_IsSpeedModeActive();
    uint32_t length = 0;
    const uint8_t* data = ReadResolvingFile(pos, &length);
    if (!data) ReportBadOffsets(67);
    if (length < 4) ReportBadOffsets(64);
    // A container entry is the offset and its label; the last label may be cut.
    uint32_t count = stream ? length / 4 : (length - 4) / TEXT_C_OffsetEntrySize + 1;
    // One extra word holds the count. In the container a cut entry counts if its offset is whole:
    // 140 bytes give 136 / 68 + 1 = 3 entries, 139 bytes give 2.
    auto* table = static_cast<uint32_t*>(OBJ_p_Alloc((count + 1) * 4));
    s_LiveBlocks[table] = TEXT_BlockKind::Offsets;
    table[0] = count;
    const uint8_t* pc = data;
    for (uint32_t i = 0; i < count; i++)
    {
        table[1 + i] = LOA_ReadU32(&pc, 0);
        if (!stream && i + 1 < count) pc += TEXT_C_OffsetLabelSize;
    }
    return table;
}

void* TEXT_ReadStrings(uint32_t pos)
{
    uint32_t length = 0;
    const uint8_t* data = ReadResolvingFile(pos, &length);
    // Refusing an empty file guarantees a size of at least 1, which the size - 1 in
    // TEXT_ValidateBank relies on.
    if (!data || length == 0) return nullptr;
    auto* block = static_cast<uint8_t*>(OBJ_p_Alloc(length + 4));
    s_LiveBlocks[block] = TEXT_BlockKind::Strings;
    std::memcpy(block, &length, 4);
    std::memcpy(block + 4, data, length);
    // Overwrites the file's last byte, so a string starting anywhere in the buffer ends inside it.
    block[4 + length - 1] = 0;
    return block;
}

void TEXT_ValidateBank(TEXT_tdst_Bank* bank)
{
    bool foreign = false;
    // The slot is cleared, not freed: the object belongs to whoever registered it.
    if (bank->pul_Offsets && !TEXT_IsLiveBlock(bank->pul_Offsets, TEXT_BlockKind::Offsets))
        bank->pul_Offsets = nullptr, foreign = true;
    if (bank->puc_Strings && !TEXT_IsLiveBlock(bank->puc_Strings, TEXT_BlockKind::Strings))
        bank->puc_Strings = nullptr, foreign = true;
    if (foreign)
        ERR_LogPrintf("Text bank %08x in %s: a table key names a file of another kind\n", bank->ul_Key,
                      BIG_gst.asz_Path);
    uint32_t offsets = bank->pul_Offsets ? bank->pul_Offsets[0] : 0;
    if (bank->ul_NbStrings > offsets)
    {
        ERR_LogPrintf("Text bank %08x in %s: %u strings but %u offsets\n", bank->ul_Key, BIG_gst.asz_Path,
                      bank->ul_NbStrings, offsets);
        bank->ul_NbStrings = offsets;
    }
    if (!bank->puc_Strings) return;
    uint32_t size;
    std::memcpy(&size, bank->puc_Strings, 4);
    uint32_t mended = 0;
    for (uint32_t i = 0; i < bank->ul_NbStrings; i++)
    {
        if (bank->pul_Offsets[1 + i] < size) continue;
        // With a 10-byte buffer, offset 10 becomes 9, the forced zero.
        bank->pul_Offsets[1 + i] = size - 1;
        mended++;
    }
    if (mended)
        ERR_LogPrintf("Text bank %08x in %s: %u string offsets outside the %u-byte buffer\n", bank->ul_Key,
                      BIG_gst.asz_Path, mended, size);
}
