/*
 * Unpacks runs of LZO or stored blocks from a raw buffer into a destination with limited room. For
 * compressed streams both run decoders measure the next block, check the room and pass the data to
 * the single-block decoder, while the state carries source, destination and room on to the next
 * call. Broken data goes to BIG_ReportCorrupt, and the code after each such call relies on it not
 * returning.
 */
#include "sdk/BIGfiles/BIGcomp.h"

#include "sdk/BIGfiles/BIGopen.h"
#include "sdk/BIGfiles/LOAding/LOAyield.h"
#include "sdk/ERRors/ERRlog.h"

#include <lzo/lzo1x.h>

#include <cstring>

namespace
{
uint32_t LittleU32(const uint8_t* pc)
{
    // Built from single bytes, so src needs no alignment and the host's byte order does not
    // matter.
    return uint32_t(pc[0]) | uint32_t(pc[1]) << 8 | uint32_t(pc[2]) << 16 | uint32_t(pc[3]) << 24;
}

// LZO1X with the output bound: answers the bytes produced, or -1 on any error.
int64_t Unpack(const uint8_t* src, uint32_t p, uint8_t* dst, uint32_t bound)
{
    // Holds the capacity going in and the bytes produced coming out.
    lzo_uint out = bound;
    int result = lzo1x_decompress_safe(src, p, dst, &out, nullptr);
    return result == LZO_E_OK ? int64_t(out) : -1;
}
}  // namespace

uint32_t BIGcomp_UnpackedSize(const uint8_t* src)
{
    return LittleU32(src);
}

uint32_t BIGcomp_WholeBlockSize(const uint8_t* src, const uint8_t* end)
{
    if (end - src < 4) return 0;
    // Tested before 8 bytes are required, because an end marker may be the last thing held.
    if (LittleU32(src) == 0) return 4;
    if (end - src < 8) return 0;
    // A p of 100 needs 108 bytes. The largest p gives 0x80000007, which still fits the 32-bit
    // answer.
    uint64_t whole = 8 + uint64_t(LittleU32(src + 4) & ~BIGcomp_C_TwiceBit);
    return uint64_t(end - src) >= whole ? uint32_t(whole) : 0;
}

void BIGcomp_DecodeBlock(uint32_t packedWord, uint32_t u, const uint8_t* src, uint8_t* dst, uint32_t key)
{
    uint32_t p = packedWord & ~BIGcomp_C_TwiceBit;
    if (u > BIGcomp_C_BlockSize) BIG_ReportCorrupt(key);
    if (p >= u)
    {
        if (p != u) BIG_ReportCorrupt(key);
        std::memcpy(dst, src, u);
        return;
    }
    if (!(packedWord & BIGcomp_C_TwiceBit))
    {
        if (Unpack(src, p, dst, u) != int64_t(u)) BIG_ReportCorrupt(key);
        return;
    }
    static thread_local uint8_t s_auc_Twice[BIGcomp_C_BlockSize];
    int64_t once = Unpack(src, p, s_auc_Twice, BIGcomp_C_BlockSize);
    // A failed first pass answers -1 and has to be caught before the cast to unsigned.
    if (once < 0 || Unpack(s_auc_Twice, uint32_t(once), dst, u) != int64_t(u)) BIG_ReportCorrupt(key);
}

const uint8_t* BIGcomp_DecodeBlocks(BIGcomp_tdst_State* state, uint32_t count)
{
    state->ul_Produced = 0;
    if (!state->i_Compressed)
    {
        // In 32 bits this product would wrap from 32768 units on.
        uint64_t bytes = uint64_t(count) * BIGcomp_C_BlockSize;
        if (bytes > uint64_t(state->puc_SrcEnd - state->puc_Src) || bytes > state->ul_Room)
            BIG_ReportCorrupt(state->ul_Key);
        std::memcpy(state->puc_Dst, state->puc_Src, bytes);
        state->ul_Produced = uint32_t(bytes);
        return state->puc_Src += bytes;
    }
    for (uint32_t i = 0; i < count; i++)
    {
        uint32_t whole = BIGcomp_WholeBlockSize(state->puc_Src, state->puc_SrcEnd);
        // The caller promised whole blocks, so a partial one is corrupt here, while
        // BIGcomp_DecodeAllAvailableBlocks just stops at it.
        if (whole == 0) BIG_ReportCorrupt(state->ul_Key);
        uint32_t u = BIGcomp_UnpackedSize(state->puc_Src);
        if (u == 0) return state->puc_Src += 4;
        if (u > state->ul_Room) BIG_ReportCorrupt(state->ul_Key);
        BIGcomp_DecodeBlock(LittleU32(state->puc_Src + 4), u, state->puc_Src + 8, state->puc_Dst, state->ul_Key);
        state->puc_Dst += u;
        state->ul_Room -= u;
        state->ul_Produced += u;
        state->puc_Src += whole;
    }
    return state->puc_Src;
}

const uint8_t* BIGcomp_DecodeAllAvailableBlocks(BIGcomp_tdst_State* state)
{
    if (!state->i_Compressed) ERR_ReportFatal(0, __FILE__, __LINE__, "0", "Code not done yet!!!!", nullptr, 1);
    state->ul_Produced = 0;
    while (state->puc_Src < state->puc_SrcEnd)
    {
        uint32_t whole = BIGcomp_WholeBlockSize(state->puc_Src, state->puc_SrcEnd);
        if (whole == 0) break;
        uint32_t u = BIGcomp_UnpackedSize(state->puc_Src);
        // Stopping before the source moves leaves the block for a later call with more room.
        if (u > state->ul_Room) break;
        if (u == 0)
        {
            state->puc_Src += 4;
            break;
        }
        BIGcomp_DecodeBlock(LittleU32(state->puc_Src + 4), u, state->puc_Src + 8, state->puc_Dst, state->ul_Key);
        state->ul_Produced += u;
        cLoader::Yield("BIGcomp_DecodeAllAvailableBlocks", 0, 0);
        state->puc_Dst += u;
        state->ul_Room -= u;
        state->puc_Src += whole;
    }
    return state->puc_Src;
}
