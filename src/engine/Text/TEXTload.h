#pragma once
// Readers of the text files, run by the loader's resolution: the text list
// (".txg"/".bra" bank keys), the bank (one entry per language), the offset
// table and the string buffer. Each reads its file from the container, or
// from the open speed-mode stream, where editor-only parts are left out.

#include <cstdint>

struct TEXT_tdst_Bank;
struct TEXT_tdst_BankList;

/// Size of one language entry of a bank file: {offset-table key, reserved,
/// string-buffer key}.
constexpr uint32_t TEXT_C_BankEntrySize = 12;
/// Size of one entry of a text-list file: {bank key, 4-character tag}.
constexpr uint32_t TEXT_C_ListEntrySize = 8;

/// The list whose count the text-list reader sets; set before its key is
/// queued.
void TEXT_SetListTarget(TEXT_tdst_BankList* list);

/// Resolvers (LOA_tdpfn_Resolve). The text list answers its bank array
/// (count entries, at least one) and queues each bank; the bank reader
/// answers the bank and queues its two tables; the table readers answer the
/// count- or size-prefixed blocks (TEXT.h). An offset table that cannot be
/// read or is shorter than 4 bytes ends in the fatal report.
void* TEXT_ReadList(uint32_t pos);
void* TEXT_ReadBank(uint32_t pos);
void* TEXT_ReadOffsets(uint32_t pos);
void* TEXT_ReadStrings(uint32_t pos);

/// The array the text-list reader answered last, then null. A list slot that
/// received anything else was filled by the loader with an object of another
/// file kind registered at the same position, and is not a text list.
void* TEXT_TakeReadList();
/// Kinds of the blocks the readers make.
enum class TEXT_BlockKind
{
    List,
    Bank,
    Offsets,
    Strings,
};
/// True for a block of that kind that a reader made and that is not freed
/// yet. The loader fills a slot with whatever object is registered at the
/// file's position, which need not be what the slot expects.
bool TEXT_IsLiveBlock(const void* block, TEXT_BlockKind kind);
/// Forgets a block that is being freed (null ignored).
void TEXT_ForgetBlock(const void* block);

/// Frees every block the readers made that is still live and empties both
/// lists. For a process that goes on after a load was abandoned half-way by
/// a fatal report turned into an exception (tools, fuzzing); the engine
/// itself ends there.
void TEXT_FreeAllReaderBlocks();

/// Brings a loaded bank's count and offsets inside its tables: a count above
/// the offsets read is lowered, an offset outside the buffer names its final
/// zero (the empty string); a table slot holding anything but a table of its
/// kind is cleared. Each mend is logged with the bank's key.
void TEXT_ValidateBank(TEXT_tdst_Bank* bank);
