// Array and bit-array functions: selecting objects of an array, filtering it
// in place, searching, copying, and bit sets (one of which a script may
// select as the global bit array).
//
// The interpreter handlers take whole array variables (AIFarrayarg.h) and
// bound every count by the array's dimension word; a bit number outside the
// bit array is a fatal report naming the function id and key.

#include "ai/functions/AIFarray.h"

#include <algorithm>
#include <cstring>

#include "ai/AIhandler.h"
#include "ai/functions/AIFarrayarg.h"
#include "ai/functions/AIFobjflags.h"
#include "ai/functions/AIfunctions.h"
#include "engine/OBJects/OBJBoundingvolume.h"
#include "engine/OBJects/OBJgameobject.h"

namespace
{
// Searches, filters and copies script arrays and works on bit sets packed 32 to an integer. The
// upper half holds plain functions that trust the counts and bit numbers they are given. The
// handlers in the lower half take the arguments off the interpreter's stack through Args, bound
// counts and check bit numbers, and then call the upper half or do the work in place. One bit
// array can also be remembered between calls in s_GlobalBits, which the select handler fills and
// the global bit handlers look up again each time.
constexpr float kHuge = 3.402822e38f;

// Both 0 and all ones mark an empty entry, and neither reaches the object lookup. Callers skip
// null entries.
OBJ_tdst_GameObject* Entry(uint32_t word)
{
    return word == 0 || word == 0xffffffffu ? nullptr : AI_WordToObject(word);
}

// Bit 37 is bit 5 of word 1. Nothing is bounded here: the number must already be known to lie in
// the array, which the handlers ensure with CheckedBit.
bool Bit(const int32_t* bits, int32_t n)
{
    return (uint32_t(bits[uint32_t(n) / 32]) >> (uint32_t(n) % 32)) & 1u;
}

// Both ends are included, and first must be non-negative and not above last. Bits 30 to 33 touch
// two words: word 0 with mask 0xC0000000 and word 1 with mask 0x3. Words between the end words get
// a full mask.
void SetBits(int32_t* bits, int32_t first, int32_t last, bool on)
{
    for (int32_t w = first / 32; w <= last / 32; ++w)
    {
        const uint32_t lo = w == first / 32 ? uint32_t(first) % 32 : 0u;
        const uint32_t hi = w == last / 32 ? uint32_t(last) % 32 : 31u;
        // The upper end 31 is a case of its own because shifting a 32-bit value by 32 is
        // undefined.
        const uint32_t mask = (hi == 31 ? ~0u : ((1u << (hi + 1)) - 1u)) & ~((1u << lo) - 1u);
        bits[w] = int32_t(on ? uint32_t(bits[w]) | mask : uint32_t(bits[w]) & ~mask);
    }
}

// Scores each object by the cosine of the angle between direction and the way to it, less distance
// over weight, and answers the index of the highest score. With weight 10, an object straight
// ahead at 5 scores 1 - 0.5 = 0.5 and beats one 60 degrees off at 1, which scores 0.5 - 0.1 = 0.4.
// Weight 0 leaves the angle alone to decide. The place argument supplies the point that stands for
// an object.
template <typename Place>
int32_t BestFacing(const uint32_t* objects, int32_t count, const MATH_tdst_Vector* position,
                   const MATH_tdst_Vector* direction, float weight, bool skipZero, Place place)
{
    if (count <= 0) return -1;
    MATH_tdst_Vector dir;
    MATH_NormalizeVectorOrZero(&dir, direction);
    // The last index is also the answer when no entry could be scored; -1 is given only for an
    // empty array.
    int32_t result = count - 1;
    float best = -kHuge;
    // Runs from the end and replaces only on a strictly higher score, so among equal scores the
    // highest index wins.
    for (int32_t i = count - 1; i >= 0; --i)
    {
        OBJ_tdst_GameObject* o = Entry(objects[i]);
        if (!o) continue;
        MATH_tdst_Vector at, offset;
        place(o, &at);
        MATH_SubVector(&offset, &at, position);
        // An object exactly at the position has no direction. The caller decides whether it is
        // passed over or scored all the same.
        if (skipZero && offset.x == 0.0f && offset.y == 0.0f && offset.z == 0.0f) continue;
        // Must be measured before the next line, which normalizes the offset in place and loses
        // its length.
        const float distance = weight != 0.0f ? MATH_f_NormVector(&offset) : 0.0f;
        MATH_NormalizeVectorOrZero(&offset, &offset);
        float score = MATH_f_DotProduct(&offset, &dir);
        if (weight != 0.0f) score -= distance / weight;
        if (score > best)
        {
            best = score;
            result = i;
        }
    }
    return result;
}

// The all form stops at the first mismatch, the any form at the first match. If every number is
// skipped or count is 0, both answer 0, so "all" is not true of nothing. Any non-zero expected
// value stands for a set bit.
int32_t BitsMatch(const int32_t* bits, const int32_t* numbers, const int32_t* expected, int32_t count,
                  int32_t skipped, bool all)
{
    bool compared = false;
    for (int32_t i = 0; i < count; ++i)
    {
        if (numbers[i] == skipped) continue;
        const bool match = Bit(bits, numbers[i]) == (expected[i] != 0);
        if (!all && match) return 1;
        if (all && !match) return 0;
        compared = true;
    }
    return all && compared ? 1 : 0;
}
}  // namespace

// Compares distances between position and each object's matrix translation. The test is strict, so
// the first of equally near objects wins, and -1 means there was no usable entry.
int32_t AI_EvalFunc_ARRGetNearestObject_C(const uint32_t* objects, int32_t count, const MATH_tdst_Vector* position)
{
    int32_t result = -1;
    float best = kHuge;
    for (int32_t i = 0; i < count; ++i)
    {
        OBJ_tdst_GameObject* o = Entry(objects[i]);
        if (!o) continue;
        MATH_tdst_Vector d;
        MATH_SubVector(&d, position, &o->pst_Matrices->T);
        const float distance = MATH_f_NormVector(&d);
        if (distance < best)
        {
            best = distance;
            result = i;
        }
    }
    return result;
}

// Counts 4-byte words. memmove allows the two ranges to overlap, as when entries are shifted
// within one array.
void AI_EvalFunc_ARRCopy_C(uint32_t* destination, const uint32_t* source, int32_t count)
{
    if (count > 0) std::memmove(destination, source, size_t(count) * 4);
}

// Measures to the matrix translation and passes over objects lying exactly on position, such as
// the asking object itself.
int32_t AI_EvalFunc_ARRGetBestFacingObject_C(const uint32_t* objects, int32_t count, const MATH_tdst_Vector* position,
                                             const MATH_tdst_Vector* direction, float weight)
{
    return BestFacing(objects, count, position, direction, weight, true,
                      [](OBJ_tdst_GameObject* o, MATH_tdst_Vector* at) { *at = o->pst_Matrices->T; });
}

// Measures to the centre of the bounding volume instead, and an object whose centre coincides with
// position still takes part.
int32_t AI_EvalFunc_ARRGetBestFacingObjectByBV_C(const uint32_t* objects, int32_t count,
                                                 const MATH_tdst_Vector* position, const MATH_tdst_Vector* direction,
                                                 float weight)
{
    return BestFacing(objects, count, position, direction, weight, false, OBJ_BV_GetGlobalCenter);
}

int32_t AI_EvalFunc_ARRTestBit_C(const int32_t* bits, int32_t bit)
{
    return Bit(bits, bit) ? 1 : 0;
}

int32_t AI_EvalFunc_ARRBitsAllMatch_C(const int32_t* bits, const int32_t* numbers, const int32_t* expected,
                                      int32_t count, int32_t skipped)
{
    return BitsMatch(bits, numbers, expected, count, skipped, true);
}

int32_t AI_EvalFunc_ARRBitsAnyMatch_C(const int32_t* bits, const int32_t* numbers, const int32_t* expected,
                                      int32_t count, int32_t skipped)
{
    return BitsMatch(bits, numbers, expected, count, skipped, false);
}

// Each code is a condition and all must hold: 1 to 9999 wants that bit set, above 10000 wants bit
// code - 10000 clear. Codes 5 and 10007 ask for bit 5 set and bit 7 clear. Zero, negative codes
// and exactly 10000 impose nothing, so unused places can be 0 and bit 0 cannot be asked for.
int32_t AI_EvalFunc_ARRBitConditions_C(const int32_t* bits, int32_t c1, int32_t c2, int32_t c3, int32_t c4)
{
    for (int32_t c : {c1, c2, c3, c4})
    {
        if (c > 0 && c < 10000 && !Bit(bits, c)) return 0;
        if (c > 10000 && Bit(bits, c - 10000)) return 0;
    }
    return 1;
}

// Partitions the array in place and answers how many entries passed; those come first. Rejected
// and empty entries end up behind them, so nothing is lost, but the order changes.
int32_t AI_EvalFunc_ARRFilterByMask_C(uint32_t* objects, int32_t count, int32_t required, int32_t forbidden,
                                      int32_t selector)
{
    int32_t i = 0;
    while (i < count)
    {
        OBJ_tdst_GameObject* o = Entry(objects[i]);
        if (o && AI_ObjectMaskTest(o, uint32_t(selector), uint32_t(required), uint32_t(forbidden)))
            ++i;
        else
            std::swap(objects[i], objects[--count]);
    }
    return count;
}

// Cuts off everything above the field, then shifts the field down: 0xABCD with first 4 and count 8
// keeps 0xBCD and gives 0xBC.
int32_t AI_EvalFunc_MATHGetBitField_C(int32_t value, int32_t first, int32_t count)
{
    const uint32_t s = uint32_t(first + count);
    uint32_t v = uint32_t(value);
    // A field reaching bit 31 or beyond needs no mask, and a shift by 32 or more would be
    // undefined. The same limit guards the shift by first below, where a value outside 0 to 31
    // gives 0.
    if (s < 32) v &= (1u << s) - 1u;
    return uint32_t(first) < 32 ? int32_t(v >> uint32_t(first)) : 0;
}

int32_t AI_EvalFunc_MATHFindInArray_C(const int32_t* array, int32_t count, int32_t value)
{
    for (int32_t i = 0; i < count; ++i)
        if (array[i] == value) return i;
    return -1;
}

// The value is compared after masking, so it must have no bits outside mask or nothing can match.
// Mask 0xF0 with value 0x20 finds 0x25.
int32_t AI_EvalFunc_ARRFindMasked_C(const int32_t* array, int32_t count, int32_t mask, int32_t value)
{
    for (int32_t i = 0; i < count; ++i)
        if ((array[i] & mask) == value) return i;
    return -1;
}

// ---------------------------------------------------------------- handlers

namespace
{
/// The global bit array: the instance that holds it (by handle, so that it
/// reads as none once the instance is gone), its place and its word count.
struct GlobalBits
{
    uint32_t ul_Instance = 0;
    uint32_t ul_Offset = 0;
    uint32_t ul_Words = 0;
} s_GlobalBits;

/// The argument arrays of one handler call, taken in reverse order.
class Args
{
public:
    // The function instance is stored by the initializers, before the body resets the registers;
    // Array needs it later.
    explicit Args(uint16_t id) : m_Id(id), m_Instance(AI_gpst_FuncInstance) { AI_ResetFuncRegisters(); }
    int32_t Int() { return AI_TakeInt(); }
    float Float() { return AI_TakeFloat(); }
    MATH_tdst_Vector Vector()
    {
        MATH_tdst_Vector v;
        AI_TakeVector(&v.x);
        return v;
    }
    // The row gives the element type the array is taken as, and the id goes along with it.
    AI_tdst_ArrayArg Array(int16_t row, bool* local = nullptr)
    {
        return AI_TakeArrayArg(row, m_Id, m_Instance, local);
    }
    /// count bounded by the array's elements (negative: 0).
    int32_t Bounded(int32_t count, const AI_tdst_ArrayArg& a) const
    {
        // The element count is capped at INT32_MAX first, since a larger one would turn negative
        // in the cast and leave clamp with its limits reversed.
        return std::clamp(count, 0, int32_t(std::min<uint32_t>(a.ul_Count, INT32_MAX)));
    }
    /// Fatal unless bit lies in the bit array.
    int32_t CheckedBit(int32_t bit, uint32_t words) const
    {
        // An array of 2 words holds bits 0 to 63: bit 64 gives word 2 and is refused. The sign is
        // tested first, as a negative number would become a huge unsigned one.
        if (bit < 0 || uint32_t(bit) / 32 >= words) AI_FatalArgument(m_Id, "bit number outside the bit array");
        return bit;
    }

private:
    uint16_t m_Id;
    const AI_tdst_Instance* m_Instance;
};

uint32_t* Words(const AI_tdst_ArrayArg& a)
{
    return reinterpret_cast<uint32_t*>(a.puc_Elements);
}
int32_t* Ints(const AI_tdst_ArrayArg& a)
{
    return reinterpret_cast<int32_t*>(a.puc_Elements);
}

// The common ending of handlers with a result: pushes it and steps to the node after the call.
AI_tdst_Node* Done(AI_tdst_Node* node, int32_t result)
{
    AI_PushInt(result);
    return node + 1;
}

AI_tdst_Node* AI_EvalFunc_ARRGetNearestObject(AI_tdst_Node* node)
{
    Args a(0x2904);
    const MATH_tdst_Vector p = a.Vector();
    const int32_t count = a.Int();
    const AI_tdst_ArrayArg objects = a.Array(AI_Cw_RowObject);
    return Done(node, AI_EvalFunc_ARRGetNearestObject_C(Words(objects), a.Bounded(count, objects), &p));
}

AI_tdst_Node* AI_EvalFunc_ARRCopy(AI_tdst_Node* node)
{
    Args a(0x2905);
    const int32_t count = a.Int();
    // Copied before any array is taken, because taking the source removes this descriptor from the
    // stack. Its type then serves for both arrays.
    const AI_tdst_StackDesc top = *AI_TopDesc();
    const AI_tdst_ArrayArg source = a.Array(top.w_Type);
    const AI_tdst_ArrayArg destination = a.Array(top.w_Type);
    // Bounded by source and destination in turn, so the shorter of the two sets the limit.
    AI_EvalFunc_ARRCopy_C(Words(destination), Words(source), a.Bounded(a.Bounded(count, source), destination));
    return node + 1;
}

// Keeps the objects that have at least one required flag and no forbidden one. A required mask of
// 0 therefore keeps nothing. Unlike ARRFilterByMask it preserves the order, and the entries from
// the returned count on keep their old words.
template <uint16_t Id>
AI_tdst_Node* FilterByFlags(AI_tdst_Node* node)
{
    Args a(Id);
    uint32_t required = uint32_t(a.Int()), forbidden = uint32_t(a.Int());
    const int32_t count = a.Int();
    const AI_tdst_ArrayArg objects = a.Array(AI_Cw_RowObject);
    AI_DropValues(1);  // the first array is not used
    // This id reads the control flags and looks only at bits 8 to 15; the other id tests the
    // identity flags with the masks as given.
    if (Id == 0x2908)
    {
        required &= 0xff00u;
        forbidden &= 0xff00u;
    }
    uint32_t* w = Words(objects);
    int32_t kept = 0;
    for (int32_t i = 0; i < a.Bounded(count, objects); ++i)
    {
        OBJ_tdst_GameObject* o = Entry(w[i]);
        if (!o) continue;
        const uint32_t flags = Id == 0x2908 ? o->ul_ControlFlags : o->ul_IdentityFlags;
        // kept never runs ahead of i, so writing in place cannot overwrite an entry that is still
        // to be read.
        if ((flags & required) && !(flags & forbidden)) w[kept++] = w[i];
    }
    return Done(node, kept);
}

template <uint16_t Id, int32_t (*Fn)(const uint32_t*, int32_t, const MATH_tdst_Vector*, const MATH_tdst_Vector*, float)>
AI_tdst_Node* BestFacingHandler(AI_tdst_Node* node)
{
    Args a(Id);
    const float weight = a.Float();
    // Separate declarators are evaluated left to right, so direction comes off the stack before
    // position. Merging these takes into one argument list would leave the order open.
    const MATH_tdst_Vector direction = a.Vector(), position = a.Vector();
    const int32_t count = a.Int();
    const AI_tdst_ArrayArg objects = a.Array(AI_Cw_RowObject);
    return Done(node, Fn(Words(objects), a.Bounded(count, objects), &position, &direction, weight));
}

AI_tdst_Node* AI_EvalFunc_ARRFindValue(AI_tdst_Node* node)
{
    Args a(0x290a);
    alignas(8) uint8_t value[AI_Cul_TakeBufferSize];
    // The value lies on top and may be of any type, so it is taken raw, and the array's own type
    // is read from the descriptor beneath the count.
    AI_TakeValue(value);
    const int32_t count = a.Int();
    const AI_tdst_StackDesc top = *AI_TopDesc();
    const AI_tdst_ArrayArg array = a.Array(top.w_Type);
    const int32_t n = a.Bounded(count, array);
    const size_t size = AI_TypeSize(top.w_Type);
    // Steps by the element size of the type but compares the first 4 bytes only. It is a
    // comparison of bits, so the floats 0.0 and -0.0 count as different.
    for (int32_t i = 0; i < n; ++i)
        if (std::memcmp(array.puc_Elements + size_t(i) * size, value, 4) == 0) return Done(node, i);
    return Done(node, -1);
}

/// Bit handlers: 0 set, 1 clear, 2 test, 3 toggle.
template <uint16_t Id, int Op>
AI_tdst_Node* BitHandler(AI_tdst_Node* node)
{
    Args a(Id);
    const int32_t n = a.Int();
    const AI_tdst_ArrayArg bits = a.Array(AI_Cw_RowInt);
    // Checked before the array is touched; the operations below rely on it.
    const int32_t bit = a.CheckedBit(n, bits.ul_Count);
    int32_t* w = Ints(bits);
    if (Op == 2) return Done(node, AI_EvalFunc_ARRTestBit_C(w, bit));
    if (Op == 3)
        w[bit / 32] ^= int32_t(1u << (bit % 32));
    else
        SetBits(w, bit, bit, Op == 0);
    return node + 1;
}

template <uint16_t Id, bool On>
AI_tdst_Node* BitRange(AI_tdst_Node* node)
{
    Args a(Id);
    const int32_t last = a.Int(), first = a.Int();
    const AI_tdst_ArrayArg bits = a.Array(AI_Cw_RowInt);
    // Checking both ends covers everything between them. A range with first above last does
    // nothing, and its numbers are not checked either.
    if (first <= last) SetBits(Ints(bits), a.CheckedBit(first, bits.ul_Count), a.CheckedBit(last, bits.ul_Count), On);
    return node + 1;
}

template <uint16_t Id, bool All>
AI_tdst_Node* BitsMatchHandler(AI_tdst_Node* node)
{
    Args a(Id);
    const int32_t skipped = a.Int(), count = a.Int();
    const AI_tdst_ArrayArg expected = a.Array(AI_Cw_RowInt), numbers = a.Array(AI_Cw_RowInt);
    const AI_tdst_ArrayArg bits = a.Array(AI_Cw_RowInt);
    const int32_t n = a.Bounded(a.Bounded(count, numbers), expected);
    // Every number that could be read is checked beforehand, since BitsMatch itself has no bounds.
    // The skipped value is left out, so it may be a number that is no bit at all, such as -1. The
    // check also covers numbers behind the point where the comparison would stop.
    for (int32_t i = 0; i < n; ++i)
        if (Ints(numbers)[i] != skipped) a.CheckedBit(Ints(numbers)[i], bits.ul_Count);
    return Done(node, BitsMatch(Ints(bits), Ints(numbers), Ints(expected), n, skipped, All));
}

AI_tdst_Node* AI_EvalFunc_ARRBitConditions(AI_tdst_Node* node)
{
    Args a(0x2913);
    int32_t c[4];
    // Filled from the back because the last argument comes off the stack first; c[0] ends up as
    // the first condition.
    for (int i = 3; i >= 0; --i) c[i] = a.Int();
    const AI_tdst_ArrayArg bits = a.Array(AI_Cw_RowInt);
    // Picks out the same codes that ARRBitConditions_C will look up, and translates those above
    // 10000 to their bit number in the same way.
    for (int32_t code : c)
        if (code > 0 && code != 10000) a.CheckedBit(code > 10000 ? code - 10000 : code, bits.ul_Count);
    return Done(node, AI_EvalFunc_ARRBitConditions_C(Ints(bits), c[0], c[1], c[2], c[3]));
}

AI_tdst_Node* AI_EvalFunc_ARRSelectGlobalBits(AI_tdst_Node* node)
{
    Args a(0x2915);
    bool local = false;
    const AI_tdst_ArrayArg bits = a.Array(AI_Cw_RowInt, &local);
    // The selection outlasts this call, so only an array held in an instance's variables can be
    // accepted.
    if (local) AI_FatalArgument(0x2915, "the global bit array is a local variable");
    // The array lies in the running or the function instance (AI_TakeArrayArg checked it).
    for (AI_tdst_Instance* i : {AI_gpst_FuncInstance, AI_gpst_CurrentInstance})
        if (i && bits.puc_Elements >= i->puc_Variables && bits.puc_Elements < i->puc_Variables + i->ul_VariableSize)
        {
            // Stores a handle and an offset instead of a pointer. GlobalBit rebuilds the address
            // from them at each use.
            s_GlobalBits = {AI_InstanceToValue(i), uint32_t(bits.puc_Elements - i->puc_Variables), bits.ul_Count};
            break;
        }
    return node + 1;
}

/// Global bit handlers: 0 set, 1 clear, 2 test. Without a live global bit
/// array a test answers 0 and the others do nothing.
template <uint16_t Id, int Op>
AI_tdst_Node* GlobalBit(AI_tdst_Node* node)
{
    Args a(Id);
    // Taken before the liveness test so that the argument leaves the stack even when there is no
    // array to work on.
    const int32_t n = a.Int();
    const AI_tdst_Instance* i = AI_ValueToInstance(s_GlobalBits.ul_Instance);
    // Besides the instance being there, the remembered range must still fit its variable block.
    // The word count is widened before the multiplication by 4.
    const bool live = i && i->puc_Variables && s_GlobalBits.ul_Offset + size_t(s_GlobalBits.ul_Words) * 4 <= i->ul_VariableSize;
    if (!live) return Op == 2 ? Done(node, 0) : node + 1;
    auto* w = reinterpret_cast<int32_t*>(i->puc_Variables + s_GlobalBits.ul_Offset);
    const int32_t bit = a.CheckedBit(n, s_GlobalBits.ul_Words);
    if (Op == 2) return Done(node, AI_EvalFunc_ARRTestBit_C(w, bit));
    SetBits(w, bit, bit, Op == 0);
    return node + 1;
}

AI_tdst_Node* AI_EvalFunc_ARRFilterByMask(AI_tdst_Node* node)
{
    Args a(0x2919);
    // Taken in the reverse of the script's order: count, required, forbidden, selector.
    const int32_t selector = a.Int(), forbidden = a.Int(), required = a.Int(), count = a.Int();
    const AI_tdst_ArrayArg objects = a.Array(AI_Cw_RowObject);
    return Done(node, AI_EvalFunc_ARRFilterByMask_C(Words(objects), a.Bounded(count, objects), required, forbidden,
                                                    selector));
}

AI_tdst_Node* AI_EvalFunc_ARRFindInteger(AI_tdst_Node* node)
{
    Args a(0x291b);
    const int32_t value = a.Int(), count = a.Int();
    const AI_tdst_ArrayArg array = a.Array(AI_Cw_RowInt);
    return Done(node, AI_EvalFunc_MATHFindInArray_C(Ints(array), a.Bounded(count, array), value));
}

AI_tdst_Node* AI_EvalFunc_ARRFindMasked(AI_tdst_Node* node)
{
    Args a(0x291c);
    const int32_t value = a.Int(), mask = a.Int(), count = a.Int();
    const AI_tdst_ArrayArg array = a.Array(AI_Cw_RowInt);
    return Done(node, AI_EvalFunc_ARRFindMasked_C(Ints(array), a.Bounded(count, array), mask, value));
}

// Binds ids to handlers. A templated handler carries its id as a template argument for error
// reports, and some also choose their behaviour by it, so it must equal the id of its row. The two
// integer search rows, 0x291b and 0x291d, share one handler.
const AI_tdst_FunctionRow kArrayRows[] = {
    AI_ROW(0x2904, ARRGetNearestObject, AI_EvalFunc_ARRGetNearestObject),
    AI_ROW(0x2905, ARRCopy, AI_EvalFunc_ARRCopy),
    AI_ROW(0x2906, ARRFilterByIdentityFlags, FilterByFlags<0x2906>),
    AI_ROW(0x2908, ARRFilterByStatusFlags, FilterByFlags<0x2908>),
    AI_ROW(0x2909, ARRGetBestFacingObject, (BestFacingHandler<0x2909, AI_EvalFunc_ARRGetBestFacingObject_C>)),
    AI_ROW(0x290a, ARRFindValue, AI_EvalFunc_ARRFindValue),
    AI_ROW(0x290b, ARRSetBit, (BitHandler<0x290b, 0>)),
    AI_ROW(0x290c, ARRClearBit, (BitHandler<0x290c, 1>)),
    AI_ROW(0x290d, ARRSetBitRange, (BitRange<0x290d, true>)),
    AI_ROW(0x290e, ARRClearBitRange, (BitRange<0x290e, false>)),
    AI_ROW(0x290f, ARRTestBit, (BitHandler<0x290f, 2>)),
    AI_ROW(0x2910, ARRToggleBit, (BitHandler<0x2910, 3>)),
    AI_ROW(0x2911, ARRBitsAllMatch, (BitsMatchHandler<0x2911, true>)),
    AI_ROW(0x2912, ARRBitsAnyMatch, (BitsMatchHandler<0x2912, false>)),
    AI_ROW(0x2913, ARRBitConditions, AI_EvalFunc_ARRBitConditions),
    AI_ROW(0x2914, ARRGetBestFacingObjectByBV,
           (BestFacingHandler<0x2914, AI_EvalFunc_ARRGetBestFacingObjectByBV_C>)),
    AI_ROW(0x2915, ARRSelectGlobalBits, AI_EvalFunc_ARRSelectGlobalBits),
    AI_ROW(0x2916, ARRSetGlobalBit, (GlobalBit<0x2916, 0>)),
    AI_ROW(0x2917, ARRClearGlobalBit, (GlobalBit<0x2917, 1>)),
    AI_ROW(0x2918, ARRTestGlobalBit, (GlobalBit<0x2918, 2>)),
    AI_ROW(0x2919, ARRFilterByMask, AI_EvalFunc_ARRFilterByMask),
    AI_ROW(0x291a, ARRGetBitField, AI_Handler<AI_EvalFunc_MATHGetBitField_C>),
    AI_ROW(0x291b, ARRFindInteger, AI_EvalFunc_ARRFindInteger),
    AI_ROW(0x291c, ARRFindMasked, AI_EvalFunc_ARRFindMasked),
    AI_ROW(0x291d, ARRFindInteger, AI_EvalFunc_ARRFindInteger),
};
}  // namespace

// Needs extern to be visible to other sources, as a namespace-scope const is otherwise local to
// this one. The row count follows from the array, so adding a row needs no change here.
extern const AI_tdst_FunctionTable AI_gst_ArrayFunctions{"AIFarray.cpp", kArrayRows, sizeof kArrayRows / sizeof kArrayRows[0]};
