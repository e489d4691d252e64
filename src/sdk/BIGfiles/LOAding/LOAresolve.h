#pragma once
// The loader's pending references. A loader that meets a content key queues
// a reference saying where the loaded object's address goes and which
// resolver reads that kind of file; LOA_Resolve works through the queue
// (first in, first out, including what resolvers queue meanwhile) and reads
// each file that is not loaded yet. Loaded objects are remembered by file
// position, so a second reference gets the same object until it is
// unregistered. Addresses are full pointers: the tables never narrow them.

#include "sdk/BIGfiles/LOAding/LOAdefs.h"

/// "Not found" answer of LOA_FindAddressOfPos.
#define LOA_pv_NotFound (reinterpret_cast<void*>(~uintptr_t(0)))

/// Creates the position buckets and the address table, empties the ring.
void LOA_InitAddressTables();
/// Frees the tables and empties the ring.
void LOA_ClearAddressTables();
/// Queues a reference. Key 0 or 0xFFFFFFFF: stores null in *out (when given)
/// at once and queues nothing. The ring holds 4999 waiting references; one
/// more is a fatal report.
void LOA_AddPendingRef(uint32_t key, void** out, LOA_tdpfn_Resolve resolver, uint32_t flags);
/// Resolves every queued reference, then the handles, then frees the read
/// buffers (when quitting).
void LOA_Resolve();
/// Key of the reference being resolved (the entry at the read index).
uint32_t LOA_GetResolvingKey();
/// Number of references waiting.
int32_t LOA_GetPendingCount();

void LOA_RegisterAddress(uint32_t pos, void* address);
void LOA_UnregisterAddress(void* address);
void* LOA_FindAddressOfPos(uint32_t pos);
uint32_t LOA_FindPosOfAddress(void* address);

LOA_tdst_Handle* LOA_Handle_AcquireKey(uint32_t key);
LOA_tdst_Handle* LOA_Handle_AcquireObject(void* object);
/// One reference less; answers the slot index (-1 for a null handle). A slot
/// that is free already stays as it is.
int32_t LOA_Handle_Release(LOA_tdst_Handle* handle);
/// Handle slots in use.
int32_t LOA_Handle_InUseCount();
/// Empties the handle table: every slot free, none in use.
void LOA_InitKeyTable();
void LOA_Handle_ForgetObject(void* object);
void LOA_Handle_GetObject(LOA_tdst_Handle* handle, void** object);
uint32_t LOA_Handle_GetKey(LOA_tdst_Handle* handle);
void LOA_Handle_ResolveAll();
