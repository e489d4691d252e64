#pragma once
// Compressed blocks of the speed-mode stream. A block is
//   u32 unpacked size u (0: end marker, 4 bytes long), u32 packed word
//   (bits 0-30: packed size p; bit 31: packed twice), p bytes of data.
// p < u: LZO1X data (unpacked twice when bit 31 is set, the first time into a
// 128 KB temporary buffer); p >= u: stored bytes. Block headers are always
// little-endian. A block unpacks to at most 128 KB.

#include <cstdint>

#define BIGcomp_C_BlockSize 0x20000u
#define BIGcomp_C_TwiceBit 0x80000000u

/// Decoding state: the raw data and the destination with its room.
struct BIGcomp_tdst_State
{
    const uint8_t* puc_Src;     // next block header
    const uint8_t* puc_SrcEnd;  // end of the raw data held
    uint8_t* puc_Dst;           // where the next block's bytes go
    uint32_t ul_Room;           // bytes left at puc_Dst
    uint32_t ul_Produced;       // bytes written by the last call
    int i_Compressed;           // 1: compressed blocks; 0: plain 128 KB units
    uint32_t ul_Key;            // stream key, named in reports
};

/// Unpacks one block of p bytes (packed word) at src into exactly u bytes at
/// dst. A block that does not unpack to exactly u bytes, or a stored block
/// with p != u, is reported corrupt.
void BIGcomp_DecodeBlock(uint32_t packedWord, uint32_t u, const uint8_t* src, uint8_t* dst, uint32_t key);
/// Decodes count blocks (stops after an end marker); answers the source
/// after them. Blocks must lie in the raw data held.
const uint8_t* BIGcomp_DecodeBlocks(BIGcomp_tdst_State* state, uint32_t count);
/// Decodes every whole block held whose unpacked size fits in the room; stops
/// after an end marker. Fatal "Code not done yet!!!!" for plain streams.
const uint8_t* BIGcomp_DecodeAllAvailableBlocks(BIGcomp_tdst_State* state);
/// Size of the whole block at src (header and data, 4 for an end marker), or
/// 0 when the bytes up to end do not hold it yet.
uint32_t BIGcomp_WholeBlockSize(const uint8_t* src, const uint8_t* end);
/// Unpacked size of the block at src (4 bytes must be there).
uint32_t BIGcomp_UnpackedSize(const uint8_t* src);
