/*
 * Takes typed values out of file bytes through a cursor that moves past whatever was consumed. The
 * compound readers rest on the scalar ones: a null destination only skips the stored size, a
 * little-endian stream lets fixed-layout records be copied whole, and otherwise the fields are
 * read one by one in stored order. The speed mode and the endian switch are looked up again at
 * each read, so neither may change in the middle of a record.
 */
#include "sdk/BIGfiles/LOAding/LOAread.h"

#include "sdk/BIGfiles/BIGstream.h"

#include <cstring>

int BIG_gb_BigEndian = 0;

namespace
{
// True when a field with these flags is absent from the data being read.
bool Absent(uint32_t flags)
{
    // Container data does hold the field, so outside the speed mode the flag has no effect.
    return (flags & LOA_C_StreamAbsent) && BIG_IsSpeedModeActive();
}

// Compound records are copied in one piece from a little-endian stream.
bool CopyWhole()
{
    return BIG_IsSpeedModeActive() && !BIG_gb_BigEndian;
}

void Skip(const uint8_t** ppc, uint32_t n, uint32_t flags)
{
    if (!Absent(flags)) *ppc += n;
}

// dst is the first of n floats lying side by side: callers pass the address of x and count on the
// next members following without a gap.
void ReadFloats(const uint8_t** ppc, float* dst, int n, uint32_t flags)
{
    for (int i = 0; i < n; i++) dst[i] = LOA_ReadFloat(ppc, flags);
}
}  // namespace

uint32_t LOA_SwapU32(uint32_t ul)
{
    // Each byte moves to its mirrored place: 0x11223344 gives 0x11, 0x2200, 0x330000 and
    // 0x44000000, together 0x44332211.
    return (ul >> 24) | ((ul >> 8) & 0xFF00u) | ((ul << 8) & 0xFF0000u) | (ul << 24);
}

uint16_t LOA_SwapU16(uint16_t uw)
{
    // The operand is widened to int before the shift, so the cast has to cut the upper bits:
    // 0x1234 gives 0x123412, then 0x3412.
    return uint16_t((uw >> 8) | (uw << 8));
}

uint32_t LOA_ReadU32(const uint8_t** ppc, uint32_t flags)
{
    if (Absent(flags)) return 0;
    uint32_t ul;
    // memcpy because the cursor may stand at any address, for instance after a single byte, where
    // a direct 4-byte load could be misaligned.
    std::memcpy(&ul, *ppc, 4);
    *ppc += 4;
    return BIG_gb_BigEndian ? LOA_SwapU32(ul) : ul;
}

uint16_t LOA_ReadU16(const uint8_t** ppc, uint32_t flags)
{
    if (Absent(flags)) return 0;
    uint16_t uw;
    std::memcpy(&uw, *ppc, 2);
    *ppc += 2;
    return BIG_gb_BigEndian ? LOA_SwapU16(uw) : uw;
}

float LOA_ReadFloat(const uint8_t** ppc, uint32_t flags)
{
    uint32_t ul = LOA_ReadU32(ppc, flags);
    float f;
    // Any swap is already done on the integer; the bits are then taken over without conversion, so
    // 0x3F800000 becomes 1.0f. An absent field gives 0.0f.
    std::memcpy(&f, &ul, 4);
    return f;
}

uint8_t LOA_ReadU8(const uint8_t** ppc, uint32_t flags)
{
    if (Absent(flags)) return 0;
    return *(*ppc)++;
}

void LOA_ReadBytes(const uint8_t** ppc, void* dst, uint32_t n, uint32_t flags)
{
    if (Absent(flags)) return;
    // Without a destination the cursor still advances, so the fields behind it stay in step.
    if (dst && n) std::memcpy(dst, *ppc, n);
    *ppc += n;
}

void LOA_ReadString(const uint8_t** ppc, char* dst, uint32_t n, uint32_t flags)
{
    if (!dst)
    {
        Skip(ppc, n, flags);
        return;
    }
    // Emptied first, so that an absent field leaves an empty text and not the old one. dst needs
    // room for one byte even when n is 0.
    dst[0] = 0;
    LOA_ReadBytes(ppc, dst, n, flags);
    // The last byte is given up for the terminator: a 30-byte field keeps at most 29 characters.
    if (n) dst[n - 1] = 0;
}

void LOA_ReadVector(const uint8_t** ppc, MATH_tdst_Vector* dst, uint32_t flags)
{
    if (!dst) return Skip(ppc, LOA_C_VectorSize, flags);
    if (CopyWhole()) return LOA_ReadBytes(ppc, dst, LOA_C_VectorSize, 0);
    ReadFloats(ppc, &dst->x, 3, flags);
}

void LOA_ReadQuaternion(const uint8_t** ppc, MATH_tdst_Quaternion* dst, uint32_t flags)
{
    if (!dst) return Skip(ppc, LOA_C_QuaternionSize, flags);
    if (CopyWhole()) return LOA_ReadBytes(ppc, dst, LOA_C_QuaternionSize, 0);
    ReadFloats(ppc, &dst->x, 4, flags);
}

void LOA_ReadMatrix(const uint8_t** ppc, MATH_tdst_Matrix* dst, uint32_t flags)
{
    if (!dst) return Skip(ppc, LOA_C_MatrixSize, flags);
    if (CopyWhole()) return LOA_ReadBytes(ppc, dst, LOA_C_MatrixSize, 0);
    // Four groups of three floats and one float, then a word: 4 * 16 + 4 = 68 bytes. The whole
    // copy above relies on the struct having this same order, which the size assertion alone does
    // not check.
    ReadFloats(ppc, &dst->I.x, 3, flags);
    dst->Sx = LOA_ReadFloat(ppc, flags);
    ReadFloats(ppc, &dst->J.x, 3, flags);
    dst->Sy = LOA_ReadFloat(ppc, flags);
    ReadFloats(ppc, &dst->K.x, 3, flags);
    dst->Sz = LOA_ReadFloat(ppc, flags);
    ReadFloats(ppc, &dst->T.x, 3, flags);
    dst->w = LOA_ReadFloat(ppc, flags);
    dst->lType = LOA_ReadU32(ppc, flags);
}

void LOA_ReadShort3(const uint8_t** ppc, uint16_t* dst3, uint32_t flags)
{
    if (!dst3) return Skip(ppc, LOA_C_Short3Size, flags);
    if (CopyWhole()) return LOA_ReadBytes(ppc, dst3, LOA_C_Short3Size, 0);
    for (int i = 0; i < 3; i++) dst3[i] = LOA_ReadU16(ppc, flags);
}

void LOA_ReadShort4(const uint8_t** ppc, uint16_t* dst4, uint32_t flags)
{
    if (!dst4) return Skip(ppc, LOA_C_Short4Size, flags);
    if (CopyWhole()) return LOA_ReadBytes(ppc, dst4, LOA_C_Short4Size, 0);
    for (int i = 0; i < 4; i++) dst4[i] = LOA_ReadU16(ppc, flags);
}

void LOA_ReadShortRecord(const uint8_t** ppc, LOA_tdst_ShortRecord* dst, uint32_t flags)
{
    if (!dst) return Skip(ppc, LOA_C_ShortRecordSize, flags);
    if (CopyWhole()) return LOA_ReadBytes(ppc, dst, LOA_C_ShortRecordSize, 0);
    dst->uw_Value = LOA_ReadU16(ppc, flags);
    dst->uc_A = LOA_ReadU8(ppc, flags);
    dst->uc_B = LOA_ReadU8(ppc, flags);
}

void LOA_ReadAINode(const uint8_t** ppc, LOA_tdst_AINode* dst, uint32_t flags)
{
    if (!dst) return Skip(ppc, LOA_C_AINodeSize, flags);
    if (CopyWhole()) return LOA_ReadBytes(ppc, dst, LOA_C_AINodeSize, 0);
    dst->l_Value = LOA_ReadI32(ppc, flags);
    dst->w_Param = int16_t(LOA_ReadU16(ppc, flags));
    dst->uc_A = LOA_ReadU8(ppc, flags);
    dst->uc_B = LOA_ReadU8(ppc, flags);
}

void LOA_ReadStreamHeader(const uint8_t** ppc, LOA_tdst_StreamHeader* dst, uint32_t flags)
{
    if (!dst) return Skip(ppc, LOA_C_StreamHeaderSize, flags);
    if (CopyWhole()) return LOA_ReadBytes(ppc, dst, LOA_C_StreamHeaderSize, 0);
    dst->ul_Size = LOA_ReadU32(ppc, flags);
    dst->ul_Reserved = LOA_ReadU32(ppc, flags);
    dst->ul_Key = LOA_ReadU32(ppc, flags);
}

void LOA_ReadNamedRecord(const uint8_t** ppc, LOA_tdst_NamedRecord* dst, uint32_t flags)
{
    if (!dst) return Skip(ppc, LOA_C_NamedRecordSize, flags);
    // No whole copy here: alignment pads the struct to 40 bytes while a stream stores 38, so
    // copying its full size would run into the next record.
    dst->ul_A = LOA_ReadU32(ppc, flags);
    dst->ul_B = LOA_ReadU32(ppc, flags);
    LOA_ReadString(ppc, dst->asz_Name, sizeof(dst->asz_Name), flags);
    if (!BIG_IsSpeedModeActive()) *ppc += 2;
}

void LOA_ReadTableRecord(const uint8_t** ppc, LOA_tdst_TableRecord* dst, uint32_t flags)
{
    bool stream = BIG_IsSpeedModeActive();
    if (!dst) return Skip(ppc, stream ? LOA_C_TableRecordStreamSize : LOA_C_TableRecordSize, flags);
    for (uint32_t& ul : dst->aul_Head) ul = LOA_ReadU32(ppc, flags);
    // The stream's 16 + 8 + 64 = 88 bytes are the words read here; a container adds this 4-byte
    // gap and 136 bytes at the end, making 228. ul_Free is not written, so it keeps the caller's
    // value.
    if (!stream) *ppc += 4;
    for (uint32_t& ul : dst->aul_Mid) ul = LOA_ReadU32(ppc, flags);
    for (uint32_t& ul : dst->aul_Tail) ul = LOA_ReadU32(ppc, flags);
    if (!stream) *ppc += 128 + 4 + 4;
}
