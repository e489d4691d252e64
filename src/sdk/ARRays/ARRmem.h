#pragma once
// The one place where tables and lists take and give back memory, so that the
// engine's default allocator can be put behind it without touching callers.

#include <cstddef>

/// size bytes, zero-filled; throws ixo::MemoryException when memory runs out.
void* ARR_p_AllocZero(size_t size);
/// Frees what ARR_p_AllocZero returned (null is allowed).
void ARR_FreeMem(void* p);
