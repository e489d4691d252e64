#pragma once
// Sound memory: blocks of the engine's default allocator. Aligned blocks keep
// two pointer-sized words just before the returned address: the requested
// size and the address of the underlying block.

#include <cstddef>
#include <cstdint>

void* SND_fn_pvMallocSnd_Real(uint32_t size, uint32_t ignored);
void* SND_fn_pvReAllocSnd(void* block, uint32_t size);
/// Null is ignored.
void SND_fn_vFreeSnd(void* block);
/// size 0 or an alignment that is not a power of two gives null.
void* SND_fn_pvMallocSndAligned(uint32_t size, uint32_t alignment);
void SND_fn_vFreeSndAligned(void* block, uint32_t ignored);
/// size 0 frees; otherwise a new aligned block with the old contents (as much
/// as fits); null when the new block cannot be had (the old one then stays).
void* SND_fn_pvReAllocSndAligned(void* block, uint32_t size, uint32_t alignment);
uint32_t SND_fn_vMemCopySnd(void* destination, const void* source, uint32_t count);
void SND_fn_vMemMoveSnd(void* destination, const void* source, uint32_t count);
void SND_fn_vMemsetSnd(void* buffer, uint8_t value, uint32_t count);

bool SND_fn_bInitMallocSnd();
void SND_fn_vDesInitMallocSnd();
