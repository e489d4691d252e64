#pragma once
// CRC-32 of the reflected polynomial 0x04C11DB7, started at 0xFFFFFFFF and
// not inverted at the end (the complement of the common CRC-32). Variable
// ids of AI files, profile chunks and saved games use it.

#include <cstddef>
#include <cstdint>

/// The 256-entry table of the reflected polynomial, built before main runs.
extern const uint32_t* const CRC_gpul_Table;

uint32_t CRC_Compute(const uint32_t* table, const void* bytes, size_t length);
