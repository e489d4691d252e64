// AI line-event functions: shape queries into the world's two lists, entry
// readers, orientation and chaining, and sphere crossings.

#include "ai/functions/AIFlineevent.h"

#include <vector>

#include "ai/AIhandler.h"
#include "ai/functions/AIfunctions.h"
#include "collision/COLlineevent.h"

namespace
{
// Adapts AI script calls to the collision module's line-event lists: a function turns signed
// script integers into the unsigned numbers the COL_ calls take, forwards them and converts the
// answer back. The shape queries near the top select elements into list n, and the readers,
// searches, orient and chain calls further down address the entries of that list by index, so a
// script runs a query first. The two sphere-crossing functions share one template, which collects
// results in temporary buffers before filling the script's arrays. The row table at the end ties
// script function codes to these functions.
constexpr MATH_tdst_Vector kZero{0.0f, 0.0f, 0.0f};

/// List numbers and indices as the collision lists take them: a negative
/// one becomes a number no list or entry has.
uint32_t U(int32_t v)
{
    // The conversion is modulo 2^32, so -1 becomes 4294967295 and fails a plain upper-bound test;
    // the callers need no separate sign check.
    return uint32_t(v);
}

// Folds a nonzero answer to exactly 1, so a script may compare the result with 1.
int32_t Listed(int found)
{
    return found ? 1 : 0;
}

// Shared body of both crossing functions; Local only selects which collision call is made, while
// the limits and the copying stay identical.
template <bool Local>
int32_t Cross(int32_t n, const MATH_tdst_Vector* centre, float radius, int32_t kind, int32_t flags,
              const AI_tdst_IntArray* entries, const AI_tdst_VectorArray* points, int32_t capacity)
{
    // A negative capacity has to become 0 before the unsigned conversion, or -1 would turn into a
    // huge limit. The smallest of the three limits wins: capacity 10 with room for 6 entries and 8
    // points gives 6.
    uint32_t room = capacity > 0 ? uint32_t(capacity) : 0;
    if (entries->ul_Capacity < room) room = entries->ul_Capacity;
    if (points->ul_Capacity < room) room = points->ul_Capacity;
    // The collision call writes into plain arrays, so its results land here first. With room 0
    // both buffers are empty and the call is told it may write nothing.
    std::vector<MATH_tdst_Vector> p(room);
    std::vector<int32_t> e(room);
    const auto cross = Local ? COL_LineEventList_CrossLocalSphere : COL_LineEventList_CrossSphere;
    const uint32_t written = cross(U(n), centre, radius, U(kind), U(flags), p.data(), e.data(), room);
    // The copies below read k elements from the buffers, so a reported count above room must be
    // cut down to what the buffers hold.
    const uint32_t k = written < room ? written : room;
    // Both arrays receive the same k, which keeps point i and entry index i describing the same
    // crossing.
    AI_VectorArray_Fill(points, p.data(), k);
    AI_IntArray_Fill(entries, e.data(), k);
    return int32_t(k);
}
}  // namespace

int32_t AI_EvalFunc_COLFindLineEventsSphere_C(OBJ_tdst_GameObject* object, int32_t n, const MATH_tdst_Vector* centre,
                                              float radius)
{
    // The query takes the sphere as four consecutive floats, the centre first and the radius last.
    const float sphere[4] = {centre->x, centre->y, centre->z, radius};
    return Listed(COL_LineEvent_QuerySphere(U(n), object, sphere));
}

int32_t AI_EvalFunc_COLFindLineEventsSphereLocal_C(OBJ_tdst_GameObject* object, int32_t n,
                                                   const MATH_tdst_Vector* centre, float radius)
{
    const float sphere[4] = {centre->x, centre->y, centre->z, radius};
    return Listed(COL_LineEvent_QueryLocalSphere(U(n), object, sphere));
}

int32_t AI_EvalFunc_COLFindLineEventsBox_C(OBJ_tdst_GameObject* object, int32_t n, const MATH_tdst_Vector* a,
                                           const MATH_tdst_Vector* b)
{
    // The two corners are passed on as given; nothing here sorts a and b into a minimum and a
    // maximum.
    return Listed(COL_LineEvent_QueryBox(U(n), object, a, b));
}

int32_t AI_EvalFunc_COLFindLineEventsWorldBox_C(OBJ_tdst_GameObject* object, int32_t n, const MATH_tdst_Vector* a,
                                                const MATH_tdst_Vector* b)
{
    return Listed(COL_LineEvent_QueryWorldBox(U(n), object, a, b));
}

int32_t AI_EvalFunc_COLFindLineEventsRect_C(OBJ_tdst_GameObject* object, int32_t n, const MATH_tdst_Vector* point,
                                            float a, float b)
{
    return Listed(COL_LineEvent_QueryRect(U(n), object, point, a, b));
}

int32_t AI_EvalFunc_COLFindLineEventsQuad_C(OBJ_tdst_GameObject* object, int32_t n, const MATH_tdst_Vector* centre,
                                            const MATH_tdst_Vector* axisA, const MATH_tdst_Vector* axisB)
{
    return Listed(COL_LineEvent_QueryQuad(U(n), object, centre, axisA, axisB));
}

int32_t AI_EvalFunc_COLGetLineEventCount_C(int32_t n)
{
    return int32_t(COL_LineEventList_GetCount(U(n)));
}

int32_t AI_EvalFunc_COLGetLineEventKind_C(int32_t n, int32_t i)
{
    return int32_t(COL_LineEventList_GetKind(U(n), U(i)));
}

int32_t AI_EvalFunc_COLGetLineEventFlags_C(int32_t n, int32_t i)
{
    return int32_t(COL_LineEventList_GetFlags(U(n), U(i)));
}

OBJ_tdst_GameObject* AI_EvalFunc_COLGetLineEventObject_C(int32_t n, int32_t i)
{
    return COL_LineEventList_GetObject(U(n), U(i));
}

MATH_tdst_Vector AI_EvalFunc_COLGetLineEventEnd_C(int32_t n, int32_t i, int32_t end)
{
    // Preset to zero because the getter's success is not looked at: when it writes nothing for a
    // bad list or index, the script receives the zero vector. The other vector readers below rely
    // on the same preset.
    MATH_tdst_Vector v = kZero;
    // Only 0 and 1 name an end. Other values, negative ones included, skip the call and leave the
    // zero vector.
    if (end == 0 || end == 1) COL_LineEventList_GetEnd(U(n), U(i), U(end), &v);
    return v;
}

MATH_tdst_Vector AI_EvalFunc_COLGetLineEventPoint_C(int32_t n, int32_t i)
{
    MATH_tdst_Vector v = kZero;
    // Although the script name says Point, the value comes from the direction getter, so treat it
    // as an orientation and not as a position in the world.
    COL_LineEventList_GetDirection(U(n), U(i), &v);
    return v;
}

float AI_EvalFunc_COLGetLineEventSize_C(int32_t n, int32_t i)
{
    return COL_LineEventList_GetSize(U(n), U(i));
}

int32_t AI_EvalFunc_COLGetLineEventValue_C(int32_t n, int32_t i)
{
    // The cast keeps the low 32 bits, so a stored value of 0xFFFFFFFF reaches the script as -1.
    return int32_t(COL_LineEventList_GetValue(U(n), U(i)));
}

MATH_tdst_Vector AI_EvalFunc_COLGetLineEventQueryPoint_C(int32_t n, int32_t i)
{
    MATH_tdst_Vector v = kZero;
    // No position is passed, so the reference point has to come from the list itself;
    // COLGetLineEventClosestPoint takes one from the caller instead.
    COL_LineEventList_GetClosestToQuery(U(n), U(i), &v);
    return v;
}

MATH_tdst_Vector AI_EvalFunc_COLGetLineEventClosestPoint_C(int32_t n, int32_t i, const MATH_tdst_Vector* position)
{
    MATH_tdst_Vector v = kZero;
    COL_LineEventList_GetClosestPoint(U(n), U(i), position, &v);
    return v;
}

int32_t AI_EvalFunc_COLFindNearestLineEvent_C(int32_t n, const MATH_tdst_Vector* position, int32_t kind,
                                              int32_t flags)
{
    // The flags go through the same conversion as the indices, which keeps their bits: -1 arrives
    // as a mask with all 32 bits set. The result is already signed, so -1 for no match passes
    // through unchanged.
    return COL_LineEventList_FindNearest(U(n), position, U(kind), U(flags));
}

void AI_EvalFunc_COLOrientLineEvent_C(int32_t n, int32_t i, const MATH_tdst_Vector* direction)
{
    // This changes the entry held in the list, so a later read of its ends can return them
    // exchanged.
    COL_LineEventList_Orient(U(n), U(i), direction);
}

void AI_EvalFunc_COLChainLineEvents_C(int32_t n, int32_t i, int32_t j)
{
    COL_LineEventList_Chain(U(n), U(i), U(j));
}

int32_t AI_EvalFunc_COLFindNextLineEvent_C(int32_t n, int32_t i, int32_t kind, int32_t flags, int32_t side)
{
    // The answer is an index into the same list n, so a script can pass it back as i to follow the
    // chain further, after checking it for -1.
    return COL_LineEventList_FindConnected(U(n), U(i), U(kind), U(flags), U(side));
}

int32_t AI_EvalFunc_COLFindBestNextLineEvent_C(int32_t n, int32_t i, int32_t kind, int32_t flags,
                                               const MATH_tdst_Vector* direction, int32_t side)
{
    return COL_LineEventList_FindConnectedAlong(U(n), U(i), U(kind), U(flags), direction, U(side));
}

int32_t AI_EvalFunc_COLIntersectLineEvents_C(int32_t n, const MATH_tdst_Vector* centre, float radius, int32_t kind,
                                             int32_t flags, const AI_tdst_IntArray* entries,
                                             const AI_tdst_VectorArray* points, int32_t capacity)
{
    return Cross<false>(n, centre, radius, kind, flags, entries, points, capacity);
}

int32_t AI_EvalFunc_COLIntersectLineEventsLocal_C(int32_t n, const MATH_tdst_Vector* centre, float radius,
                                                  int32_t kind, int32_t flags, const AI_tdst_IntArray* entries,
                                                  const AI_tdst_VectorArray* points, int32_t capacity)
{
    return Cross<true>(n, centre, radius, kind, flags, entries, points, capacity);
}

namespace
{
// The shape queries use AI_ObjHandler because their C functions take the game object as first
// parameter, ahead of the script's own arguments; the rest start with the list number and use
// AI_Handler. A new row must pick its handler by that rule. The codes ascend, and 0x2baf has no
// row here.
const AI_tdst_FunctionRow kLineeventRows[] = {
    AI_ROW(0x2b99, COLFindLineEventsSphereLocal, AI_ObjHandler<AI_EvalFunc_COLFindLineEventsSphereLocal_C>),
    AI_ROW(0x2b9a, COLGetLineEventCount, AI_Handler<AI_EvalFunc_COLGetLineEventCount_C>),
    AI_ROW(0x2b9b, COLGetLineEventKind, AI_Handler<AI_EvalFunc_COLGetLineEventKind_C>),
    AI_ROW(0x2b9c, COLGetLineEventQueryPoint, AI_Handler<AI_EvalFunc_COLGetLineEventQueryPoint_C>),
    AI_ROW(0x2b9d, COLGetLineEventEnd, AI_Handler<AI_EvalFunc_COLGetLineEventEnd_C>),
    AI_ROW(0x2b9e, COLGetLineEventPoint, AI_Handler<AI_EvalFunc_COLGetLineEventPoint_C>),
    AI_ROW(0x2b9f, COLGetLineEventSize, AI_Handler<AI_EvalFunc_COLGetLineEventSize_C>),
    AI_ROW(0x2ba0, COLGetLineEventObject, AI_Handler<AI_EvalFunc_COLGetLineEventObject_C>),
    AI_ROW(0x2ba1, COLFindLineEventsSphere, AI_ObjHandler<AI_EvalFunc_COLFindLineEventsSphere_C>),
    AI_ROW(0x2ba2, COLGetLineEventFlags, AI_Handler<AI_EvalFunc_COLGetLineEventFlags_C>),
    AI_ROW(0x2ba3, COLFindNearestLineEvent, AI_Handler<AI_EvalFunc_COLFindNearestLineEvent_C>),
    AI_ROW(0x2ba4, COLFindNextLineEvent, AI_Handler<AI_EvalFunc_COLFindNextLineEvent_C>),
    AI_ROW(0x2ba5, COLChainLineEvents, AI_Handler<AI_EvalFunc_COLChainLineEvents_C>),
    AI_ROW(0x2ba6, COLOrientLineEvent, AI_Handler<AI_EvalFunc_COLOrientLineEvent_C>),
    AI_ROW(0x2ba7, COLGetLineEventClosestPoint, AI_Handler<AI_EvalFunc_COLGetLineEventClosestPoint_C>),
    AI_ROW(0x2ba8, COLFindLineEventsBox, AI_ObjHandler<AI_EvalFunc_COLFindLineEventsBox_C>),
    AI_ROW(0x2ba9, COLFindLineEventsWorldBox, AI_ObjHandler<AI_EvalFunc_COLFindLineEventsWorldBox_C>),
    AI_ROW(0x2baa, COLFindLineEventsRect, AI_ObjHandler<AI_EvalFunc_COLFindLineEventsRect_C>),
    AI_ROW(0x2bab, COLFindLineEventsQuad, AI_ObjHandler<AI_EvalFunc_COLFindLineEventsQuad_C>),
    AI_ROW(0x2bac, COLIntersectLineEvents, AI_Handler<AI_EvalFunc_COLIntersectLineEvents_C>),
    AI_ROW(0x2bad, COLIntersectLineEventsLocal, AI_Handler<AI_EvalFunc_COLIntersectLineEventsLocal_C>),
    AI_ROW(0x2bae, COLFindBestNextLineEvent, AI_Handler<AI_EvalFunc_COLFindBestNextLineEvent_C>),
    AI_ROW(0x2bb0, COLGetLineEventValue, AI_Handler<AI_EvalFunc_COLGetLineEventValue_C>),
};
}  // namespace

// A const at namespace scope is local to its source file by default; extern is what makes the
// table visible to others. The row count is computed from the array, so adding a row needs no
// second edit.
extern const AI_tdst_FunctionTable AI_gst_LineEventFunctions{"AIFlineevent.cpp", kLineeventRows, sizeof kLineeventRows / sizeof kLineeventRows[0]};
