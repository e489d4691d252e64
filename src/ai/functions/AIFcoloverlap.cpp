// AI overlap, collection and bounding-volume functions: the broad-phase
// neighbours, pair tests in the caller's role, collections by test code, and
// the caller's bounding volume.

#include "ai/functions/AIFcoloverlap.h"

#include <vector>

#include "ai/AIhandler.h"
#include "ai/functions/AIFobjflags.h"
#include "ai/functions/AIfunctions.h"
#include "collision/COLpass.h"
#include "collision/COLpasscore.h"
#include "collision/COLquery.h"
#include "collision/COLray.h"
#include "collision/COLvolume.h"
#include "engine/OBJects/OBJBoundingvolume.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/WORld/WORworld.h"
#include "platform/crt/CRTrand.h"
#include "sdk/ARRays/ARRlist.h"
#include "sdk/MATHs/MATHvector.h"

namespace
{
/// The caller's overlap list, after putting the caller into the broad phase.
const COL_tdst_OverlapList* Neighbours(OBJ_tdst_GameObject* caller)
{
    // The join has to come before the list is read, because the caller may not have been in the
    // current world's broad phase until now.
    COL_JoinBroadPhase(WOR_gpst_CurrentWorld, caller);
    return COL_pst_Overlaps(caller);
}

/// The listed objects passing the filter, in list order.
std::vector<OBJ_tdst_GameObject*> PassingNeighbours(OBJ_tdst_GameObject* caller, int32_t required, int32_t forbidden,
                                                    int32_t selector, uint32_t most)
{
    std::vector<OBJ_tdst_GameObject*> found;
    const COL_tdst_OverlapList* list = Neighbours(caller);
    // The size is tested before each entry, so a limit of 1 ends the walk at the first match and a
    // limit of 0 returns nothing. A null list gives an empty result.
    for (uint32_t i = 0; list && i < list->ul_Count && found.size() < most; ++i)
    {
        OBJ_tdst_GameObject* o = list->ppst_Objects[i];
        // The mask test takes the selector first, while the script functions take it last; keep
        // this order when adding a caller.
        if (o && AI_ObjectMaskTest(o, uint32_t(selector), uint32_t(required), uint32_t(forbidden))) found.push_back(o);
    }
    return found;
}

/// Runs a collection into a buffer as large as the array, then copies it.
template <typename Collect>
int32_t IntoArray(const AI_tdst_ObjectArray* array, uint32_t capacity, Collect collect)
{
    // The smaller of the requested capacity and the array's own, or 0 when the array has no first
    // element. For an array of 20, a capacity of 50 gives 20 and a capacity of 8 gives 8.
    const uint32_t room = array->puc_First && capacity > array->ul_Capacity ? array->ul_Capacity
                          : array->puc_First                                ? capacity
                                                                            : 0;
    std::vector<OBJ_tdst_GameObject*> out(room);
    // Only the copy is limited to room; the collector's own count is what the script gets. Should
    // a collector answer 25 for a room of 20, 20 objects are copied and 25 is returned.
    const uint32_t n = collect(out.data(), room);
    AI_ObjectArray_Fill(array, out.data(), n < room ? n : room);
    return int32_t(n);
}

// Shared path of the collections that are told apart by a test code. UINT32_MAX as the capacity
// leaves the array's own size as the only limit. The filter values are reordered here to selector,
// required, forbidden.
int32_t Collect(OBJ_tdst_GameObject* caller, const AI_tdst_ObjectArray* array, int32_t zone, uint32_t code,
                int32_t required, int32_t forbidden, int32_t selector)
{
    return IntoArray(array, UINT32_MAX, [&](OBJ_tdst_GameObject** out, uint32_t room) {
        return COL_CollectObjects(caller, uint32_t(selector), uint32_t(required), uint32_t(forbidden), uint32_t(zone),
                                  WOR_gpst_CurrentWorld, out, room, code);
    });
}

// Counts the list as it stands, without a mask filter or an array limit, so the result can be
// higher than what AI_EvalFunc_COLGetNeighbours_C returns for the same caller. No list counts as
// 0.
int32_t AI_EvalFunc_COLGetNeighbourCount(OBJ_tdst_GameObject* caller)
{
    const COL_tdst_OverlapList* list = Neighbours(caller);
    return list ? int32_t(list->ul_Count) : 0;
}

int32_t AI_EvalFunc_COLZoneMeetsBV(OBJ_tdst_GameObject* caller, OBJ_tdst_GameObject* object, int32_t zone)
{
    return COL_ZoneIntersectsBV(caller, uint32_t(zone), object, 0);
}

int32_t AI_EvalFunc_COLZoneHoldsPosition(OBJ_tdst_GameObject* caller, OBJ_tdst_GameObject* object, int32_t zone)
{
    return COL_IsPositionInZone(caller, uint32_t(zone), object, 0);
}

int32_t AI_EvalFunc_COLZoneHoldsBVCenter(OBJ_tdst_GameObject* caller, OBJ_tdst_GameObject* object, int32_t zone)
{
    return COL_IsCentreInZone(caller, uint32_t(zone), object, 0);
}

// The test code is a template argument so that it is not a parameter the script would have to
// pass. Each instantiation is a function of its own that a table row can name, such as
// CollectZoneCode<255>.
template <uint32_t Code>
int32_t CollectZoneCode(OBJ_tdst_GameObject* caller, const AI_tdst_ObjectArray* array, int32_t zone, int32_t required,
                        int32_t forbidden, int32_t selector)
{
    return Collect(caller, array, zone, Code, required, forbidden, selector);
}

// As CollectZoneCode, but for the codes whose script functions take no zone; the zone handed on is
// a fixed 0.
template <uint32_t Code>
int32_t CollectVolumeCode(OBJ_tdst_GameObject* caller, const AI_tdst_ObjectArray* array, int32_t required,
                          int32_t forbidden, int32_t selector)
{
    return Collect(caller, array, 0, Code, required, forbidden, selector);
}

int32_t AI_EvalFunc_COLZoneSwept(OBJ_tdst_GameObject* caller, const MATH_tdst_Vector* from, const MATH_tdst_Vector* to,
                                 OBJ_tdst_GameObject* object, int32_t zone)
{
    return COL_ZoneSwept(caller, from, to, object, uint32_t(zone));
}

// Needs no caller, which is why its table row uses AI_Handler and not AI_ObjHandler. It searches
// the current world around the given centre.
OBJ_tdst_GameObject* AI_EvalFunc_COLFindObjectNear(const MATH_tdst_Vector* centre, float radius, int32_t required,
                                                   int32_t forbidden, int32_t selector)
{
    return COL_FindObjectNear(WOR_gpst_CurrentWorld, centre, radius, uint32_t(selector), uint32_t(required),
                              uint32_t(forbidden));
}

// Reads the type through the object's volume pointer, so the functions here check both the object
// and pst_BV before they call it.
bool IsBox(const OBJ_tdst_GameObject* o)
{
    return OBJ_BV_GetType(o->pst_BV) == OBJ_C_BV_AABBox;
}

// For a box, half of its longest or shortest side: sides of 2, 4 and 6 give 3 for the largest and
// 1 for the smallest. Other volumes have one radius, so both answers are the same. A missing
// caller or volume gives 0.
float ExtentRadius(OBJ_tdst_GameObject* caller, bool largest)
{
    if (!caller || !caller->pst_BV) return 0.0f;
    const OBJ_tdst_BV* bv = caller->pst_BV;
    if (!IsBox(caller)) return OBJ_f_BV_GetRadius(bv);
    const float x = bv->st_GMax.x - bv->st_GMin.x, y = bv->st_GMax.y - bv->st_GMin.y, z = bv->st_GMax.z - bv->st_GMin.z;
    return (largest ? MATH_f_Max3(x, y, z) : MATH_f_Min3(x, y, z)) * 0.5f;
}

float AI_EvalFunc_COLGetBVMinRadius(OBJ_tdst_GameObject* caller)
{
    return ExtentRadius(caller, false);
}

// Writes the corner into both the Ref and the G pair, because they are read in different places:
// Corner answers from the Ref pair, while ExtentRadius and the random point use the G pair.
// Setting only one would make these functions disagree. Volumes that are not boxes are left
// unchanged.
void SetCorner(OBJ_tdst_GameObject* caller, const MATH_tdst_Vector* v, bool maximum)
{
    if (!caller || !caller->pst_BV || !IsBox(caller)) return;
    OBJ_tdst_BV* bv = caller->pst_BV;
    (maximum ? bv->st_RefMax : bv->st_RefMin) = *v;
    (maximum ? bv->st_GMax : bv->st_GMin) = *v;
}

void AI_EvalFunc_COLSetBVMin(OBJ_tdst_GameObject* caller, const MATH_tdst_Vector* v)
{
    SetCorner(caller, v, false);
}

void AI_EvalFunc_COLSetBVMax(OBJ_tdst_GameObject* caller, const MATH_tdst_Vector* v)
{
    SetCorner(caller, v, true);
}

// For a box, the stored Ref corner. Other volumes have no corners, so the cube around them stands
// in: a radius of 2 gives (-2, -2, -2) and (2, 2, 2). No position is added, so the result is not a
// world position for these volumes. Without a volume the result is the zero vector.
MATH_tdst_Vector Corner(OBJ_tdst_GameObject* caller, bool maximum)
{
    if (!caller || !caller->pst_BV) return MATH_tdst_Vector{0.0f, 0.0f, 0.0f};
    const OBJ_tdst_BV* bv = caller->pst_BV;
    if (IsBox(caller)) return maximum ? bv->st_RefMax : bv->st_RefMin;
    const float r = maximum ? OBJ_f_BV_GetRadius(bv) : -OBJ_f_BV_GetRadius(bv);
    return MATH_tdst_Vector{r, r, r};
}

// Both ends are included: a draw of 0 gives 0 and a draw of CRT_RAND_MAX gives 1, so a random
// point may lie exactly on the upper face. Each call advances the CRT_rand sequence by one.
float Draw()
{
    return float(CRT_rand()) / float(CRT_RAND_MAX);
}
}  // namespace

// Walks the current world's display list and not the broad phase, so it needs no caller. The room
// is tested before each node, so the walk ends once the array is full and the count never exceeds
// it. Without a current world the result is 0.
int32_t AI_EvalFunc_COLGetListedObjects(const AI_tdst_ObjectArray* array, int32_t required, int32_t forbidden,
                                        int32_t selector)
{
    return IntoArray(array, UINT32_MAX, [&](OBJ_tdst_GameObject** out, uint32_t room) {
        uint32_t n = 0;
        const WOR_tdst_World* w = WOR_gpst_CurrentWorld;
        for (const ARR_tdst_ListNode* node = w ? w->st_DisplayList.p_Head : nullptr; node && n < room;
             node = node->p_Next)
        {
            auto* o = static_cast<OBJ_tdst_GameObject*>(node->p_Value);
            // An object whose uc_LOD is 0 is skipped before the mask test runs.
            if (o && o->uc_LOD && AI_ObjectMaskTest(o, uint32_t(selector), uint32_t(required), uint32_t(forbidden)))
                out[n++] = o;
        }
        return n;
    });
}

// The limit of 1 stops the search at the first match, so the answer is the first passing object in
// list order, not the nearest one. Null when nothing passes.
OBJ_tdst_GameObject* AI_EvalFunc_COLFindNeighbour_C(OBJ_tdst_GameObject* caller, int32_t required, int32_t forbidden,
                                                    int32_t selector)
{
    const std::vector<OBJ_tdst_GameObject*> found = PassingNeighbours(caller, required, forbidden, selector, 1);
    return found.empty() ? nullptr : found[0];
}

// The array's capacity limits the search itself, so the returned count is the number of objects
// handed to the fill. With 30 matches and a capacity of 20, the first 20 in list order are kept
// and 20 is returned.
int32_t AI_EvalFunc_COLGetNeighbours_C(OBJ_tdst_GameObject* caller, const AI_tdst_ObjectArray* array, int32_t required,
                                       int32_t forbidden, int32_t selector)
{
    const std::vector<OBJ_tdst_GameObject*> found =
        PassingNeighbours(caller, required, forbidden, selector, array->ul_Capacity);
    AI_ObjectArray_Fill(array, found.data(), uint32_t(found.size()), true);
    return int32_t(found.size());
}

// A null on either side answers 0 before the collision code is reached.
int32_t AI_EvalFunc_COLObjectsCollide_C(OBJ_tdst_GameObject* caller, OBJ_tdst_GameObject* object)
{
    return caller && object ? COL_ObjectsCollide(caller, object, 1, 1, 1) : 0;
}

int32_t AI_EvalFunc_COLZonesIntersect_C(OBJ_tdst_GameObject* caller, OBJ_tdst_GameObject* object, int32_t a, int32_t b)
{
    return COL_ZonesIntersect(caller, uint32_t(a), uint32_t(b), object);
}

int32_t AI_EvalFunc_COLBVIntersect_C(OBJ_tdst_GameObject* caller, OBJ_tdst_GameObject* object)
{
    return COL_IntersectBVs(caller, object, 0);
}

// Differs from AI_EvalFunc_COLBVIntersect_C only in the last argument, 1 in place of 0.
int32_t AI_EvalFunc_COLBVIntersectOther_C(OBJ_tdst_GameObject* caller, OBJ_tdst_GameObject* object)
{
    return COL_IntersectBVs(caller, object, 1);
}

// A caller without a volume holds no point, so the answer is 0.
int32_t AI_EvalFunc_COLBVHoldsPoint_C(OBJ_tdst_GameObject* caller, const MATH_tdst_Vector* point)
{
    return caller && caller->pst_BV ? COL_IsPointInBV(caller, point) : 0;
}

// Here the script picks the test code itself; the other users of Collect fix it in the code.
int32_t AI_EvalFunc_COLGetCollidingObjects_C(OBJ_tdst_GameObject* caller, const AI_tdst_ObjectArray* array, int32_t zone,
                                             int32_t code, int32_t required, int32_t forbidden, int32_t selector)
{
    return Collect(caller, array, zone, uint32_t(code), required, forbidden, selector);
}

int32_t AI_EvalFunc_COLGetCollidingObjectsZone_C(OBJ_tdst_GameObject* caller, const AI_tdst_ObjectArray* array,
                                                 int32_t zone, int32_t required, int32_t forbidden, int32_t selector)
{
    return Collect(caller, array, zone, 254, required, forbidden, selector);
}

int32_t AI_EvalFunc_COLGetObjectsInSphere_C(OBJ_tdst_GameObject* caller, const AI_tdst_ObjectArray* array,
                                            const MATH_tdst_Vector* centre, float radius, int32_t required,
                                            int32_t forbidden, int32_t selector, int32_t options, int32_t capacity)
{
    const COL_tdst_RayFilter filter{uint32_t(selector), uint32_t(required), uint32_t(forbidden)};
    // A negative capacity must become 0 before the cast: -1 would turn into 4294967295 and
    // IntoArray would then use the whole array. The lambda may capture the local filter by
    // reference because IntoArray runs it before returning.
    return IntoArray(array, capacity > 0 ? uint32_t(capacity) : 0, [&](OBJ_tdst_GameObject** out, uint32_t room) {
        return COL_GetObjectsInSphere(WOR_gpst_CurrentWorld, caller, centre, radius, &filter, uint32_t(options), out,
                                      room);
    });
}

int32_t AI_EvalFunc_COLGetObjectsSweptZone_C(OBJ_tdst_GameObject* caller, const AI_tdst_ObjectArray* array,
                                             int32_t capacity, const MATH_tdst_Vector* from,
                                             const MATH_tdst_Vector* to, int32_t zone, int32_t required,
                                             int32_t forbidden, int32_t selector)
{
    // The capacity is treated as in AI_EvalFunc_COLGetObjectsInSphere_C: zero or less collects
    // nothing, and a value above the array's size is cut to that size.
    return IntoArray(array, capacity > 0 ? uint32_t(capacity) : 0, [&](OBJ_tdst_GameObject** out, uint32_t room) {
        return COL_CollectSwept(WOR_gpst_CurrentWorld, caller, from, to, uint32_t(zone), uint32_t(selector),
                                uint32_t(required), uint32_t(forbidden), out, room);
    });
}

float AI_EvalFunc_COLGetBVRadius_C(OBJ_tdst_GameObject* caller)
{
    return ExtentRadius(caller, true);
}

MATH_tdst_Vector AI_EvalFunc_COLGetBVMin_C(OBJ_tdst_GameObject* caller)
{
    return Corner(caller, false);
}

MATH_tdst_Vector AI_EvalFunc_COLGetBVMax_C(OBJ_tdst_GameObject* caller)
{
    return Corner(caller, true);
}

// Builds a world-space box from lo to hi and picks a point in it, each axis on its own. A caller
// without a volume gets the zero vector, not its own position, and no random number is drawn.
MATH_tdst_Vector AI_EvalFunc_COLGetRandomPointInBV_C(OBJ_tdst_GameObject* caller, int32_t middle)
{
    MATH_tdst_Vector lo{0.0f, 0.0f, 0.0f}, hi{0.0f, 0.0f, 0.0f};
    if (!caller || !caller->pst_BV) return lo;
    const OBJ_tdst_BV* bv = caller->pst_BV;
    if (IsBox(caller))
    {
        // Only the translation of the matrix is added to the corners, so the box stays aligned
        // with the world axes however the object is turned.
        const MATH_tdst_Vector& at = OBJ_pst_GetAbsoluteMatrix(caller)->T;
        MATH_AddVector(&lo, &at, &bv->st_GMin);
        MATH_AddVector(&hi, &at, &bv->st_GMax);
    }
    else
    {
        // Round volumes: the cube about the centre (the height between its
        // faces too).
        MATH_tdst_Vector c;
        OBJ_BV_GetGlobalCenter(caller, &c);
        // The cube reaches beyond a round volume at its corners: with a radius of 2 a corner lies
        // about 3.46 from the centre. Points are therefore not certain to be inside the volume.
        const float r = OBJ_f_BV_GetRadius(bv);
        lo = {c.x - r, c.y - r, c.z - r};
        hi = {c.x + r, c.y + r, c.z + r};
    }
    MATH_tdst_Vector p;
    // A draw of 0.25 between 10 and 14 gives 11. Separate statements fix the order of the draws as
    // x, y, z.
    p.x = lo.x + (hi.x - lo.x) * Draw();
    p.y = lo.y + (hi.y - lo.y) * Draw();
    // A nonzero middle puts the point at half height and skips the third draw, so the call uses
    // two random numbers, not three, and later draws shift accordingly.
    p.z = lo.z + (hi.z - lo.z) * (middle ? 0.5f : Draw());
    return p;
}

namespace
{
// Each row ties a function id to a name and a handler. Functions that take the caller as their
// first parameter go through AI_ObjHandler; the two without one, COLFindObjectNear and
// COLGetListedObjects, go through AI_Handler.
const AI_tdst_FunctionRow kColoverlapRows[] = {
    AI_ROW(0x2af8, COLGetNeighbourCount, AI_ObjHandler<AI_EvalFunc_COLGetNeighbourCount>),
    AI_ROW(0x2af9, COLFindNeighbour, AI_ObjHandler<AI_EvalFunc_COLFindNeighbour_C>),
    AI_ROW(0x2afa, COLGetNeighbours, AI_ObjHandler<AI_EvalFunc_COLGetNeighbours_C>),
    AI_ROW(0x2afc, COLObjectsCollide, AI_ObjHandler<AI_EvalFunc_COLObjectsCollide_C>),
    AI_ROW(0x2b1f, COLGetObjectsInSphere, AI_ObjHandler<AI_EvalFunc_COLGetObjectsInSphere_C>),
    AI_ROW(0x2b23, COLZoneSwept, AI_ObjHandler<AI_EvalFunc_COLZoneSwept>),
    AI_ROW(0x2b24, COLGetObjectsSweptZone, AI_ObjHandler<AI_EvalFunc_COLGetObjectsSweptZone_C>),
    AI_ROW(0x2b5c, COLGetCollidingObjects, AI_ObjHandler<AI_EvalFunc_COLGetCollidingObjects_C>),
    AI_ROW(0x2b5d, COLGetObjectsInZone, AI_ObjHandler<CollectZoneCode<255>>),
    AI_ROW(0x2b5e, COLZonesIntersect, AI_ObjHandler<AI_EvalFunc_COLZonesIntersect_C>),
    AI_ROW(0x2b5f, COLZoneMeetsBV, AI_ObjHandler<AI_EvalFunc_COLZoneMeetsBV>),
    AI_ROW(0x2b60, COLZoneHoldsPosition, AI_ObjHandler<AI_EvalFunc_COLZoneHoldsPosition>),
    AI_ROW(0x2b61, COLGetPositionsInZone, AI_ObjHandler<CollectZoneCode<251>>),
    AI_ROW(0x2b62, COLGetPositionsInBV, AI_ObjHandler<CollectVolumeCode<253>>),
    AI_ROW(0x2b63, COLGetCollidingObjectsZone, AI_ObjHandler<AI_EvalFunc_COLGetCollidingObjectsZone_C>),
    AI_ROW(0x2b64, COLGetZonesHoldingPosition, AI_ObjHandler<CollectZoneCode<250>>),
    AI_ROW(0x2b65, COLGetBVsHoldingPosition, AI_ObjHandler<CollectVolumeCode<252>>),
    AI_ROW(0x2b66, COLBVIntersect, AI_ObjHandler<AI_EvalFunc_COLBVIntersect_C>),
    AI_ROW(0x2b67, COLBVIntersectOther, AI_ObjHandler<AI_EvalFunc_COLBVIntersectOther_C>),
    AI_ROW(0x2b68, COLZoneHoldsBVCenter, AI_ObjHandler<AI_EvalFunc_COLZoneHoldsBVCenter>),
    AI_ROW(0x2b69, COLGetBVCentersInZone, AI_ObjHandler<CollectZoneCode<239>>),
    AI_ROW(0x2b6a, COLGetZonesHoldingBVCenter, AI_ObjHandler<CollectZoneCode<238>>),
    AI_ROW(0x2b6c, COLFindObjectNear, AI_Handler<AI_EvalFunc_COLFindObjectNear>),
    AI_ROW(0x2b7c, COLGetListedObjects, AI_Handler<AI_EvalFunc_COLGetListedObjects>),
    AI_ROW(0x2b6d, COLBVHoldsPoint, AI_ObjHandler<AI_EvalFunc_COLBVHoldsPoint_C>),
    AI_ROW(0x2bc1, COLGetBVRadius, AI_ObjHandler<AI_EvalFunc_COLGetBVRadius_C>),
    AI_ROW(0x2bc2, COLGetRandomPointInBV, AI_ObjHandler<AI_EvalFunc_COLGetRandomPointInBV_C>),
    AI_ROW(0x2bc3, COLGetBVMin, AI_ObjHandler<AI_EvalFunc_COLGetBVMin_C>),
    AI_ROW(0x2bc4, COLSetBVMin, AI_ObjHandler<AI_EvalFunc_COLSetBVMin>),
    AI_ROW(0x2bc5, COLGetBVMax, AI_ObjHandler<AI_EvalFunc_COLGetBVMax_C>),
    AI_ROW(0x2bc6, COLSetBVMax, AI_ObjHandler<AI_EvalFunc_COLSetBVMax>),
    AI_ROW(0x2bc7, COLGetBVMinRadius, AI_ObjHandler<AI_EvalFunc_COLGetBVMinRadius>),
};
}  // namespace

// The rows stay private to this source and are reached through this table. A const object at
// namespace scope has internal linkage by default, hence the extern. The row count comes from the
// array's size, so a new row needs no change here.
extern const AI_tdst_FunctionTable AI_gst_ColOverlapFunctions{"AIFcoloverlap.cpp", kColoverlapRows, sizeof kColoverlapRows / sizeof kColoverlapRows[0]};
