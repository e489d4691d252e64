#pragma once
// The field readers every loader takes its values with. Each walks a load
// cursor (the address of a byte pointer into file data) and advances it past
// what it consumed. Under the big-endian switch every u32, i32, float and u16
// is byte-swapped after reading. Flag LOA_C_StreamAbsent marks a field that a
// speed-mode stream leaves out: while the speed mode is active such a read
// neither reads nor advances and yields 0 (or leaves its destination alone).
// The readers trust their caller to hold enough bytes behind the cursor: the
// loaders check the record size before reading fields out of it.

#include "sdk/MATHs/MATHmatrix.h"

#include <cstdint>

/// Non-zero: content is big-endian. 0 at start; nothing in this system sets it.
extern int BIG_gb_BigEndian;

enum : uint32_t
{
    LOA_C_StreamAbsent = 2,
};

/// Stored sizes of the shared records.
enum : uint32_t
{
    LOA_C_VectorSize = 12,
    LOA_C_QuaternionSize = 16,
    LOA_C_MatrixSize = 68,
    LOA_C_Short3Size = 6,
    LOA_C_Short4Size = 8,
    LOA_C_ShortRecordSize = 4,
    LOA_C_AINodeSize = 8,
    LOA_C_StreamHeaderSize = 12,
    LOA_C_NamedRecordSize = 40,
    LOA_C_NamedRecordStreamSize = 38,
    LOA_C_TableRecordSize = 228,
    LOA_C_TableRecordStreamSize = 88,
};

uint32_t LOA_SwapU32(uint32_t ul);
uint16_t LOA_SwapU16(uint16_t uw);

uint32_t LOA_ReadU32(const uint8_t** ppc, uint32_t flags);
uint16_t LOA_ReadU16(const uint8_t** ppc, uint32_t flags);
float LOA_ReadFloat(const uint8_t** ppc, uint32_t flags);
uint8_t LOA_ReadU8(const uint8_t** ppc, uint32_t flags);
inline int32_t LOA_ReadI32(const uint8_t** ppc, uint32_t flags) { return int32_t(LOA_ReadU32(ppc, flags)); }

/// Copies n bytes to dst (when given) and advances by n.
void LOA_ReadBytes(const uint8_t** ppc, void* dst, uint32_t n, uint32_t flags);
/// A fixed text field of n bytes; dst receives it with byte n - 1 forced to 0.
void LOA_ReadString(const uint8_t** ppc, char* dst, uint32_t n, uint32_t flags);

/// In-memory forms of the stored records (floats and words in host order);
/// vectors, quaternions and matrices are the math library's own types.
struct LOA_tdst_ShortRecord
{
    uint16_t uw_Value;
    uint8_t uc_A, uc_B;
};
struct LOA_tdst_AINode
{
    int32_t l_Value;
    int16_t w_Param;
    uint8_t uc_A, uc_B;
};
struct LOA_tdst_StreamHeader
{
    uint32_t ul_Size, ul_Reserved, ul_Key;
};
struct LOA_tdst_NamedRecord
{
    uint32_t ul_A, ul_B;
    char asz_Name[30];
};
struct LOA_tdst_TableRecord
{
    uint32_t aul_Head[4];
    uint32_t ul_Free;        // the slot where the first skipped word stands; left alone
    uint32_t aul_Mid[2];
    uint32_t aul_Tail[16];
};

static_assert(sizeof(MATH_tdst_Vector) == LOA_C_VectorSize);
static_assert(sizeof(MATH_tdst_Quaternion) == LOA_C_QuaternionSize);
static_assert(sizeof(MATH_tdst_Matrix) == LOA_C_MatrixSize);
static_assert(sizeof(LOA_tdst_AINode) == LOA_C_AINodeSize);

void LOA_ReadVector(const uint8_t** ppc, MATH_tdst_Vector* dst, uint32_t flags);
void LOA_ReadQuaternion(const uint8_t** ppc, MATH_tdst_Quaternion* dst, uint32_t flags);
void LOA_ReadMatrix(const uint8_t** ppc, MATH_tdst_Matrix* dst, uint32_t flags);
void LOA_ReadShort3(const uint8_t** ppc, uint16_t* dst3, uint32_t flags);
void LOA_ReadShort4(const uint8_t** ppc, uint16_t* dst4, uint32_t flags);
void LOA_ReadShortRecord(const uint8_t** ppc, LOA_tdst_ShortRecord* dst, uint32_t flags);
void LOA_ReadAINode(const uint8_t** ppc, LOA_tdst_AINode* dst, uint32_t flags);
void LOA_ReadStreamHeader(const uint8_t** ppc, LOA_tdst_StreamHeader* dst, uint32_t flags);
/// 40 bytes in a container (30-byte text, 2 bytes of padding), 38 in a stream.
void LOA_ReadNamedRecord(const uint8_t** ppc, LOA_tdst_NamedRecord* dst, uint32_t flags);
/// 228 bytes in a container, 88 in a stream (skipped stretches left out).
void LOA_ReadTableRecord(const uint8_t** ppc, LOA_tdst_TableRecord* dst, uint32_t flags);
