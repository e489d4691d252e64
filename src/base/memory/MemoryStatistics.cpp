/*
 * Formats the usage table of the allocators' statistics dumps: a title line, then rows whose
 * column widths match it, so the tab-separated columns line up.
 */
#include "base/memory/MemoryStatistics.h"

#include <cstdio>

namespace ixo::mem
{

void WriteUsageTitles(BlockWriterStream* stream, const char* label)
{
    char padded[64];
    // A label longer than 63 characters is cut to fit the buffer.
    std::snprintf(padded, sizeof(padded), "%-15s", label);
    StreamPrintf(stream, "%s\t%15s\t%15s\t%15s\t%15s\t%15s\t%20s\t%15s\t%15s\t%15s\t%15s\t%15s\t%20s\r\n", padded,
                 "Curr. nbr alloc", "Curr. req size", "Curr. used size", "Curr. nbr pages", "Curr page size",
                 "Curr. nbr pages full", "Peak nbr alloc", "Peak req size", "Peak used size", "Peak nbr pages",
                 "Peak page size", "Peak nbr pages full");
}

void WriteUsageRow(BlockWriterStream* stream, const char* label, const UsageCounters& c)
{
    char padded[64];
    std::snprintf(padded, sizeof(padded), "%-15s", label);
    // The arguments follow the order of the titles, six current values and then six peaks. Page
    // sizes are derived from page counts: 3 pages print as 12288.
    StreamPrintf(stream, "%s\t%15u\t%15u\t%15u\t%15u\t%15u\t%20u\t%15u\t%15u\t%15u\t%15u\t%15u\t%20u\r\n", padded,
                 c.allocations.current, c.requested.current, c.used.current, c.pages.current,
                 c.pages.current * kPageSize, c.fullPages.current, c.allocations.peak, c.requested.peak, c.used.peak,
                 c.pages.peak, c.pages.peak * kPageSize, c.fullPages.peak);
}

}  // namespace ixo::mem
