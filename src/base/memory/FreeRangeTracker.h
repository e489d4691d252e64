#pragma once
// Free space of one region kept as free ranges, each recording itself in its
// own first bytes: a node of a tree ordered by address (to merge neighbours
// when space comes back) and a node of a tree ordered by length (to find the
// best fit). Lengths and links are counted in units (1 byte inside a packed
// run, 4096 bytes inside a metapage) from the region's base, so the records
// hold 32-bit offsets, never pointers. Two free ranges never touch.

#include "base/memory/AvlTree.h"

namespace ixo::mem
{

/// The record a free range keeps in its first bytes is never longer than this,
/// and a leftover shorter than this is not kept as a range.
constexpr uint32_t kFreeRangeRecordSize = 40;

struct FreeRangeTracker
{
    uint8_t* m_pBase;
    uint32_t m_ulUnit;
    uint32_t m_ulAddressRoot;
    uint32_t m_ulLengthRoot;
    uint32_t m_ulCount;  // number of free ranges

    void Init(uint8_t* base, uint32_t unit);
    /// Adds [address, address + length units), merged with the ranges that touch it.
    void AddRange(uint8_t* address, uint32_t length);
    /// Best fit: the smallest range of at least length units; a leftover below
    /// kFreeRangeRecordSize bytes is handed out too, raising length to the
    /// range's length. Null when no range is long enough.
    uint8_t* TakeRange(uint32_t& length);
    /// Length of the largest free range in units (0 when none).
    uint32_t GetLargest() const;
    bool IsEmpty() const { return m_ulCount == 0; }

    /// Visits the ranges in address order; visit(address, length) answers false to stop.
    template <class Visit>
    void ForEachRange(Visit&& visit) const;

    uint8_t* AddressOf(uint32_t handle) const { return m_pBase + uint64_t(handle) * m_ulUnit; }
    uint32_t HandleOf(const uint8_t* address) const { return uint32_t(uint64_t(address - m_pBase) / m_ulUnit); }
    uint32_t LengthOf(uint32_t handle) const { return Load32(AddressOf(handle) + 16); }
    uint32_t AddressRoot() const { return m_ulAddressRoot; }
};

/// Field access of the address-ordered tree.
struct RangeAddressTraits
{
    const FreeRangeTracker& r;
    uint32_t Left(uint32_t n) const { return Load32(r.AddressOf(n) + 0); }
    uint32_t Right(uint32_t n) const { return Load32(r.AddressOf(n) + 4); }
    void SetLeft(uint32_t n, uint32_t v) { Store32(r.AddressOf(n) + 0, v); }
    void SetRight(uint32_t n, uint32_t v) { Store32(r.AddressOf(n) + 4, v); }
    uint8_t Height(uint32_t n) const { return Load8(r.AddressOf(n) + 20); }
    void SetHeight(uint32_t n, uint8_t h) { Store8(r.AddressOf(n) + 20, h); }
    bool Less(uint32_t a, uint32_t b) const { return a < b; }
};

template <class Visit>
void FreeRangeTracker::ForEachRange(Visit&& visit) const
{
    RangeAddressTraits traits{*this};
    AvlTree<RangeAddressTraits> tree(traits);
    tree.ForEach(m_ulAddressRoot, [&](uint32_t n) { return visit(AddressOf(n), LengthOf(n)); });
}

}  // namespace ixo::mem
