#pragma once
// Text tables shared by the allocators' statistics dumps: the usage table's
// column titles and rows. Addresses are written in full (64-bit).

#include "base/memory/MEMinternal.h"
#include "base/streams/BlockStream.h"

namespace ixo::mem
{

enum : uint32_t
{
    STAT_USAGE = 1,
    STAT_LIVE_BLOCKS = 2,
    STAT_TAGS = 4,
    STAT_FREE_LISTS = 8,
};

/// The counters of a usage-table row.
struct UsageCounters
{
    PeakCounter fullPages;
    PeakCounter pages;
    PeakCounter allocations;
    PeakCounter requested;
    PeakCounter used;
    void ClearCurrent() { fullPages.current = pages.current = allocations.current = requested.current = used.current = 0; }
};

/// An address as the dumps print it.
inline unsigned long long DumpAddress(const void* address)
{
    return (unsigned long long)uintptr_t(address);
}

/// The column-title line, after a label column padded to 15 characters.
void WriteUsageTitles(BlockWriterStream* stream, const char* label);
/// One row: label padded to 15 characters, then the current and peak counters.
void WriteUsageRow(BlockWriterStream* stream, const char* label, const UsageCounters& counters);

}  // namespace ixo::mem
