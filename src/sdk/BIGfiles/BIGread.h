#pragma once
// Plain reads of the container's data records, redirects and the
// stream-length table. A data record is a u32 length word (bit 31: redirect
// record; bits 0-30: n) followed by n bytes.

#include <cstdint>

#define BIG_C_RedirectBit 0x80000000u
#define BIG_C_StreamLengthsKey 0x0D00C9B6u

/// Length n of the record at pos (bit 31 masked). In speed mode the next 4
/// bytes of the stream instead.
uint32_t BIG_GetFileLength(uint32_t pos);
/// The record at pos in a new buffer of n + 1 bytes (zero after the data;
/// null for n = 0), to be freed with BIGio_Free. With follow, a redirect is
/// replaced by the record of its chosen key (null, length 0, when that key is
/// absent).
uint8_t* BIG_ReadFileAlloc(uint32_t pos, uint32_t* length, int follow);
/// The shared temporary buffer, grown to at least size bytes.
uint8_t* BIG_GetTempBuffer(uint32_t size);
/// The main read of every loader: the record at pos in the shared temporary
/// buffer (valid until the next read), zero after the data; *length (may be
/// null) gets n. With follow, a redirect is replaced by its chosen key's
/// record; when that key is absent *length is 0 and the redirect's own bytes
/// come back. In speed mode pos is not used: the next stream record
/// (LOA_FetchFile) comes back, null when there is none.
uint8_t* BIG_ReadFileToTemp(uint32_t pos, uint32_t* length, int follow);
void BIG_SetRedirectSelector(int32_t index);
/// The key a redirect record of n bytes names: entry at the selector when it
/// exists and is not 0, else entry 0; BIG_C_InvalidKey for key 0 or no entry.
uint32_t BIG_PickRedirectKey(const uint8_t* buffer, uint32_t n);
/// Creates the stream-length table empty.
void BIG_InitStreamLengths();
/// Loads the stream-length table from its key (empty when absent).
void BIG_LoadStreamLengths();
/// Frees the shared temporary buffer while the game is quitting.
void BIG_FreeReadBuffers();
/// Frees the shared temporary buffer now (container close).
void BIG_ReleaseReadBuffers();
