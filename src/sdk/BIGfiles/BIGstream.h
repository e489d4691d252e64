#pragma once
// The speed mode: a whole world list, world or text bank read as one
// recorded stream of compressed blocks whose decoded content is a sequence of
// records {u32 size, u32 reserved, u32 content key} + size bytes, in the order
// the loader asks for them. Decoded bytes are handed out in place, valid until
// the next stream read.

#include <cstdint>

#define BIG_C_ReadSize 0x100000         // decoded window
#define BIG_C_RawWindow 0x40000         // raw bytes pulled at most at once
#define BIG_C_RawBufferSize 268288      // 256 KB + 6 KB

extern int32_t BIG_gi_ReadSize;
/// 1 once a stream has started; never cleared.
extern int32_t BIG_gb_SpeedModeUsed;

/// ((K >> 8) & 0xF0000) | (K & 0xFFFF).
uint32_t BIG_KeyIndex(uint32_t key);
/// Enters the speed mode for a world, world list (variant 1: second variant)
/// or text bank; nothing while dynamic loading is off or the stream is absent.
void BIG_SpeedMode_Start(uint32_t key, int32_t variant);
/// Leaves the speed mode: closes the read-ahead stream and forgets what the
/// decoded and raw buffers hold (the next stream starts them afresh); answers
/// 0. The two buffers are the stream's fixed areas: made at the first stream
/// and kept until the container closes, so that the load of every world and
/// list does not allocate and free 1 MB again.
int32_t BIG_SpeedMode_Stop();
bool BIG_IsSpeedModeActive();
/// Current stream key (0 none).
uint32_t BIG_SpeedMode_GetStreamKey();
/// Makes size decoded bytes available; *out receives their address. Fatal when
/// size exceeds the decoded window or the stream ends first.
int32_t BIG_SpeedMode_freadStream(const uint8_t** out, uint32_t size);
/// The next size stream bytes, null outside the speed mode.
const uint8_t* BIG_SpeedMode_GetBytes(uint32_t size);
/// The next record of the expected key (or any key with accept-any on);
/// *size (may be null) gets its size. Null outside the speed mode.
uint8_t* LOA_FetchFile(uint32_t* size);
/// Expected key of the next record; BIG_C_InvalidKey: the key being resolved.
void LOA_SetFetchKey(uint32_t key);
/// The key a read is for: the one set above, else the key being resolved.
uint32_t LOA_GetFetchKey();
void LOA_SetFetchAnyFile(int32_t on);
/// Frees the stream buffers (container close).
void BIG_SpeedMode_Release();
