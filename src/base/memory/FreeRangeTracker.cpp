/*
 * Keeps the free ranges of one memory area in two AVL trees, one ordered by address and one by
 * length. The nodes are records written into the free ranges themselves, so tracking needs no
 * extra memory. AddRange uses the address tree to merge neighbours, and TakeRange uses the length
 * tree to find the best fit; both update the two trees together. Handles and lengths count units
 * from the base, not bytes.
 */
#include "base/memory/FreeRangeTracker.h"

namespace ixo::mem
{
namespace
{
// Record layout: 0 address-left, 4 address-right, 8 length-left,
// 12 length-right, 16 length, 20 address height, 21 length height.
struct RangeLengthTraits
{
    const FreeRangeTracker& r;
    uint32_t Left(uint32_t n) const { return Load32(r.AddressOf(n) + 8); }
    uint32_t Right(uint32_t n) const { return Load32(r.AddressOf(n) + 12); }
    void SetLeft(uint32_t n, uint32_t v) { Store32(r.AddressOf(n) + 8, v); }
    void SetRight(uint32_t n, uint32_t v) { Store32(r.AddressOf(n) + 12, v); }
    uint8_t Height(uint32_t n) const { return Load8(r.AddressOf(n) + 21); }
    void SetHeight(uint32_t n, uint8_t h) { Store8(r.AddressOf(n) + 21, h); }
    bool Less(uint32_t a, uint32_t b) const
    {
        uint32_t la = r.LengthOf(a), lb = r.LengthOf(b);
        // Equal lengths are ordered by handle, so Erase can find the exact node and TakeRange gets
        // the lowest address among equal fits.
        return la != lb ? la < lb : a < b;
    }
};
}  // namespace

void FreeRangeTracker::Init(uint8_t* base, uint32_t unit)
{
    m_pBase = base;
    m_ulUnit = unit;
    m_ulAddressRoot = kNil;
    m_ulLengthRoot = kNil;
    m_ulCount = 0;
}

// With [10, 14) and [20, 25) free, adding 6 units at 14 joins both neighbours into [10, 25). The
// range must not overlap a free one and must have room for a record.
void FreeRangeTracker::AddRange(uint8_t* address, uint32_t length)
{
    RangeAddressTraits at{*this};
    RangeLengthTraits lt{*this};
    AvlTree<RangeAddressTraits> byAddress(at);
    AvlTree<RangeLengthTraits> byLength(lt);
    uint32_t handle = HandleOf(address);
    const uint32_t added = handle;
    uint32_t before = byAddress.LastBelow(m_ulAddressRoot, [&](uint32_t n) { return n < added; });
    if (before != kNil && before + LengthOf(before) == handle)
    {
        // Erased before any length changes, because the length tree finds a node by its stored
        // length.
        m_ulAddressRoot = byAddress.Erase(m_ulAddressRoot, before);
        m_ulLengthRoot = byLength.Erase(m_ulLengthRoot, before);
        --m_ulCount;
        length += LengthOf(before);
        handle = before;
    }
    uint32_t after = byAddress.LowerBound(m_ulAddressRoot, [&](uint32_t n) { return n > added; });
    if (after != kNil && handle + length == after)
    {
        m_ulAddressRoot = byAddress.Erase(m_ulAddressRoot, after);
        m_ulLengthRoot = byLength.Erase(m_ulLengthRoot, after);
        --m_ulCount;
        length += LengthOf(after);
    }
    // Must precede the insert into the length tree, which sorts by this field.
    Store32(AddressOf(handle) + 16, length);
    m_ulAddressRoot = byAddress.Insert(m_ulAddressRoot, handle);
    m_ulLengthRoot = byLength.Insert(m_ulLengthRoot, handle);
    ++m_ulCount;
}

uint8_t* FreeRangeTracker::TakeRange(uint32_t& length)
{
    RangeAddressTraits at{*this};
    RangeLengthTraits lt{*this};
    AvlTree<RangeAddressTraits> byAddress(at);
    AvlTree<RangeLengthTraits> byLength(lt);
    const uint32_t wanted = length;
    uint32_t best = byLength.LowerBound(m_ulLengthRoot, [&](uint32_t n) { return LengthOf(n) >= wanted; });
    if (best == kNil) return nullptr;
    uint32_t have = LengthOf(best);
    m_ulAddressRoot = byAddress.Erase(m_ulAddressRoot, best);
    m_ulLengthRoot = byLength.Erase(m_ulLengthRoot, best);
    --m_ulCount;
    uint32_t rest = have - wanted;
    // A rest too small for a record cannot be tracked, so it goes to the caller, who learns the
    // real size through length. An exact fit also ends here.
    if (uint64_t(rest) * m_ulUnit < kFreeRangeRecordSize)
        length = have;
    else
    {
        // The front is handed out and the tail stays free: taking 30 of 100 units at 40 leaves 70
        // units at 70.
        uint32_t tail = best + wanted;
        Store32(AddressOf(tail) + 16, rest);
        m_ulAddressRoot = byAddress.Insert(m_ulAddressRoot, tail);
        m_ulLengthRoot = byLength.Insert(m_ulLengthRoot, tail);
        ++m_ulCount;
    }
    return AddressOf(best);
}

uint32_t FreeRangeTracker::GetLargest() const
{
    RangeLengthTraits lt{*this};
    AvlTree<RangeLengthTraits> byLength(lt);
    // The rightmost node of the length tree is the longest range; the answer is in units.
    uint32_t last = byLength.Last(m_ulLengthRoot);
    return last == kNil ? 0 : LengthOf(last);
}

}  // namespace ixo::mem
