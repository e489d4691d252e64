#pragma once
// Reserved address space with pages committed on demand.

#include <cstddef>

/// Reserves size bytes of address space (no access); null on failure.
void* OS_VirtualReserve(size_t size);
/// Makes [address, address + size) readable and writable; false on failure.
bool OS_VirtualCommit(void* address, size_t size);
/// Returns the pages' memory to the system and removes access.
bool OS_VirtualDecommit(void* address, size_t size);
/// Releases a whole reservation.
void OS_VirtualRelease(void* address, size_t size);
/// The host page size.
size_t OS_GetPageSize();
