#pragma once
// The collision readers the object reader queues references with. They
// belong to the collision code; until it is linked in they are absent (null
// here) and the object keeps the keys in st_Keys for it to take over.

#include <cstdint>

/// Reads a collision-set file (flags 0x11 when queued).
extern void* COL_ul_CallbackLoadCobSet(uint32_t pos) __attribute__((weak));
/// Reads a zone-set file.
extern void* COL_ul_CallbackLoadZoneSet(uint32_t pos) __attribute__((weak));
