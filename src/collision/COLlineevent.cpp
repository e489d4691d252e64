/*
 * Loads line segments attached to collision objects and finds those meeting a sphere, box or
 * rectangle. Each query function turns its arguments into a world shape for Fill, which scans the
 * active objects and stores matching entries in a numbered list of the current world. The list
 * functions then read, orient, chain and search these entries by list number and index, so a query
 * must run first. Entries hold bare pointers to objects and elements, so freeing a set or
 * forgetting an object also removes its entries. Bit 0 of an entry's flags reverses its walking
 * order and is shared by the orienting and connecting functions.
 */
#include "collision/COLlineevent.h"

#include <cmath>
#include <new>

#include "collision/COLcursor.h"
#include "engine/OBJects/OBJBoundingvolume.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/OBJects/OBJmemory.h"
#include "engine/WORld/WORworld.h"
#include "sdk/MATHs/MATHquaternion.h"

namespace
{
typedef MATH_tdst_Vector V;

// Both are per-axis limits handed to Near: the loose one for Touches, the tight one for equality
// and for joining the ends of listed segments.
constexpr float kTouchTolerance = 2.0f;
constexpr float kEqualTolerance = 0.1f;

// Compares axis by axis, so the accepted region is a cube and its faces count. With tol 2, points
// offset by (2, 2, 2) still match although they are about 3.46 apart.
bool Near(const V& a, const V& b, float tol)
{
    return std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol && std::fabs(a.z - b.z) <= tol;
}

/// Nearest point of segment a-b to p.
V ClosestOnSegment(const V& a, const V& b, const V& p)
{
    V ab, ap, out;
    MATH_SubVector(&ab, &b, &a);
    MATH_SubVector(&ap, &p, &a);
    const float len2 = MATH_f_SqrNormVector(&ab);
    // A segment whose ends coincide has no direction to project on; t = 0 then yields a and avoids
    // dividing by zero.
    float t = len2 > 0 ? MATH_f_DotProduct(&ap, &ab) / len2 : 0.0f;
    // Clamping keeps the result on the segment: a projection at t = 1.5 lies past b and becomes 1,
    // which gives b itself.
    t = t < 0 ? 0 : t > 1 ? 1 : t;
    MATH_AddScaleVector(&out, &a, &ab, t);
    return out;
}

float Distance(const V& a, const V& b)
{
    V d;
    MATH_SubVector(&d, &a, &b);
    return MATH_f_NormVector(&d);
}

// Walks object, collision data and cob set down to the line events of cob 0, returning null at the
// first missing link. Reset, placing and orienting act through this set, and Fill uses it as its
// first test of an object. The active mask is not consulted here.
COL_tdst_LineEventSet* FirstCobSet(OBJ_tdst_GameObject* object)
{
    if (!object || !(object->ul_IdentityFlags & OBJ_C_IdentityFlag_ColMap) || !object->pst_Extended) return nullptr;
    COL_tdst_ObjectCollision* col = object->pst_Extended->pst_Collision;
    COL_tdst_CobSet* set = col ? col->pst_CollisionSet : nullptr;
    if (!set || !set->uc_Count || !set->ppst_Cobs || !set->ppst_Cobs[0]) return nullptr;
    return set->ppst_Cobs[0]->pst_LineEvents;
}
}  // namespace

// ------------------------------------------------------------ elements

COL_CLineEvent::COL_CLineEvent() : ul_Flags(0), ast_Points{}, st_Direction{0, 0, 1}, f_Size(0.0f), ul_Value(0) {}

// Compares the four pairings of end points. Segments that cross or meet away from their ends do
// not count as touching.
int COL_CLineEvent::Touches(const COL_CLineEvent* other) const
{
    for (const V& a : ast_Points)
        for (const V& b : other->ast_Points)
            if (Near(a, b, kTouchTolerance)) return 1;
    return 0;
}

// Both ends are transformed before measuring, so the distance comes out in the units of the target
// frame even when the matrix scales. The point must already be in that frame.
float COL_CLineEvent::DistanceToPointPlaced(const V* point, const MATH_tdst_Matrix* matrix) const
{
    V a, b;
    MATH_TransformPoint(&a, matrix, &ast_Points[0]);
    MATH_TransformPoint(&b, matrix, &ast_Points[1]);
    return Distance(ClosestOnSegment(a, b, *point), *point);
}

float COL_CLineEvent::DistanceToPoint(const V* point) const
{
    return Distance(ClosestOnSegment(ast_Points[0], ast_Points[1], *point), *point);
}

int COL_CLineEvent::CrossesRectangle(const COL_tdst_Rect* rect) const
{
    V d;
    // The rectangle and box tests take a start and a displacement, not two end points, hence the
    // subtraction.
    MATH_SubVector(&d, &ast_Points[1], &ast_Points[0]);
    return COL_SegmentHitsRect(&ast_Points[0], &d, rect);
}

int COL_CLineEvent::CrossesBox(const COL_tdst_OBB* box) const
{
    V d;
    MATH_SubVector(&d, &ast_Points[1], &ast_Points[0]);
    return COL_SegmentHitsOBB(&ast_Points[0], &d, box);
}

void COL_CLineEvent::GetMiddle(V* out) const
{
    MATH_AddVector(out, &ast_Points[0], &ast_Points[1]);
    MATH_ScaleEqualVector(out, 0.5f);
}

// Passes and COL_LineEventList_GetValue compare against this 1, so a class returning another kind
// would be filtered out of searches and would report value 0.
uint32_t COL_CLineEvent::GetShapeKind() const { return 1; }
uint32_t COL_CLineEvent::GetClassKind() const { return COL_C_LineEventClass_Base; }
uint32_t COL_CLineEvent::GetFlags() const { return ul_Flags; }

// Order matters: the same segment stored from the other end is not equal. Flags, direction, size
// and value are left out of the comparison.
int COL_CLineEvent::Equals(const COL_CLineEvent* other) const
{
    return other->GetShapeKind() == GetShapeKind() && Near(ast_Points[0], other->ast_Points[0], kEqualTolerance) &&
           Near(ast_Points[1], other->ast_Points[1], kEqualTolerance);
}

// Nothing to restore for a fixed element; having the method here lets COL_LineEventSet_ResetAll
// call it without checking the class.
void COL_CLineEvent::Reset() {}

// Returns the bytes consumed, or 0 when the data runs out. The fixed part is 4 (flags) + 3 x 12
// (two points and the direction) + 4 (size) = 44 bytes; an optional value adds 4 for 48.
uint32_t COL_CLineEvent::Load(COL_tdst_Cursor* c)
{
    if (!COL_Cursor_Need(c, 44, 0)) return 0;
    const uint32_t word = COL_Cursor_U32(c, 0);
    // The value bit describes only the stored layout, so it is stripped and does not show up in
    // GetFlags or in flag filters.
    ul_Flags = word & ~COL_C_LineEventFlag_HasValue;
    COL_Cursor_Vector(c, &ast_Points[0], 0);
    COL_Cursor_Vector(c, &ast_Points[1], 0);
    COL_Cursor_Vector(c, &st_Direction, 0);
    f_Size = COL_Cursor_Float(c, 0);
    ul_Value = 0;
    if (!(word & COL_C_LineEventFlag_HasValue)) return 44;
    // The first check covered just the 44 fixed bytes, so the optional word needs its own.
    if (!COL_Cursor_Need(c, 4, 0)) return 0;
    ul_Value = COL_Cursor_U32(c, 0);
    return 48;
}

// Each end has its own delta, so unequal deltas stretch or turn the segment. st_Direction is not
// updated to follow.
void COL_CLineEvent::Translate(const V* delta0, const V* delta1)
{
    MATH_AddVector(&ast_Points[0], &ast_Points[0], delta0);
    MATH_AddVector(&ast_Points[1], &ast_Points[1], delta1);
}

void COL_CLineEvent::ClosestPoint(const V* point, V* out) const
{
    *out = ClosestOnSegment(ast_Points[0], ast_Points[1], *point);
}

void COL_CLineEvent::ClosestPointPlaced(const V* point, const MATH_tdst_Matrix* matrix, V* out) const
{
    V a, b;
    MATH_TransformPoint(&a, matrix, &ast_Points[0]);
    MATH_TransformPoint(&b, matrix, &ast_Points[1]);
    *out = ClosestOnSegment(a, b, *point);
}

COL_CLineEventMovable::COL_CLineEventMovable() : ast_InitialPoints{}, st_InitialDirection{0, 0, 1} {}

uint32_t COL_CLineEventMovable::GetClassKind() const { return COL_C_LineEventClass_Movable; }

// Copies back the pose recorded by Load, undoing whatever was done to the current points and
// direction since.
void COL_CLineEventMovable::Reset()
{
    ast_Points[0] = ast_InitialPoints[0];
    ast_Points[1] = ast_InitialPoints[1];
    st_Direction = st_InitialDirection;
}

// Records the loaded pose as the reference for Reset and COL_LineEventSet_Place. The copy also
// happens when the base load fails, but the set loader then discards the element.
uint32_t COL_CLineEventMovable::Load(COL_tdst_Cursor* c)
{
    const uint32_t read = COL_CLineEvent::Load(c);
    ast_InitialPoints[0] = ast_Points[0];
    ast_InitialPoints[1] = ast_Points[1];
    st_InitialDirection = st_Direction;
    return read;
}

// ------------------------------------------------------------ sets

namespace
{
// Leaves the set with a null array and a count of 0, so it reads as empty afterwards. The set
// structure itself is not released here.
void FreeElements(COL_tdst_LineEventSet* set)
{
    for (uint32_t i = 0; set->ppst_Elements && i < set->ul_Count; ++i) OBJ_Free(set->ppst_Elements[i]);
    OBJ_Free(set->ppst_Elements);
    set->ppst_Elements = nullptr;
    set->ul_Count = 0;
}

// Allocates by the size of the concrete class, so a movable element gets room for its initial
// pose, and then constructs it in place in engine memory.
template <class T>
COL_CLineEvent* NewElement()
{
    return new (OBJ_p_Alloc(uint32_t(sizeof(T)))) T();
}
}  // namespace

// Returns the bytes consumed, or 0 with *error set. Two elements, one of them with a value, take 4
// + (4 + 44) + (4 + 48) = 104 bytes. On failure *out stays null and the partly built set is
// released.
uint32_t COL_LineEventSet_Load(COL_tdst_LineEventSet** out, COL_tdst_Cursor* c, const char** error)
{
    *out = nullptr;
    *error = nullptr;
    const uint8_t* start = c->pc_Cur;
    const uint32_t count = COL_Cursor_U32(c, 0);
    if (c->b_Bad)
    {
        *error = "line-event count past the end";
        return 0;
    }
    // An empty set is valid: the 4 bytes of the count are consumed, *out stays null and no error
    // is set.
    if (!count) return 4;
    // Each element takes its class word and at least 44 bytes.
    if (!COL_Cursor_NeedItems(c, count, 48))
    {
        *error = "line-event count larger than the data";
        return 0;
    }
    COL_tdst_LineEventSet* set = OBJ_New<COL_tdst_LineEventSet>();
    set->ppst_Elements = static_cast<COL_CLineEvent**>(OBJ_p_Alloc(count * uint32_t(sizeof(COL_CLineEvent*))));
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint32_t kind = COL_Cursor_U32(c, 0);
        COL_CLineEvent* e = kind == COL_C_LineEventClass_Base      ? NewElement<COL_CLineEvent>()
                            : kind == COL_C_LineEventClass_Movable ? NewElement<COL_CLineEventMovable>()
                                                                   : nullptr;
        if (!e) *error = "unknown line-event class";
        else
        {
            // The element joins the set before it is loaded, so the failure path frees it with the
            // others. The count grows one at a time, which keeps FreeElements away from slots not
            // yet filled.
            set->ppst_Elements[set->ul_Count++] = e;
            // The check above reckons 48 bytes per element, but one with a value uses 52 including
            // its class word, so the data can still run out here.
            if (!e->Load(c)) *error = "line event past the end";
        }
        if (*error)
        {
            FreeElements(set);
            OBJ_Free(set);
            return 0;
        }
    }
    *out = set;
    return uint32_t(c->pc_Cur - start);
}

// Purges the current world's lists first, because entries are recognised by comparing pointers
// with the set's array, which FreeElements then destroys. Reversing the two steps would leave
// nothing to compare with.
void COL_LineEventSet_Free(COL_tdst_LineEventSet* set)
{
    if (!set) return;
    // The lists must not keep elements that are gone.
    for (uint32_t n = 0; n < COL_Cul_LineEventLists; ++n)
    {
        COL_tdst_LineEventList* list = COL_LineEventList_Get(n);
        if (!list) continue;
        // Survivors slide down in their old order. With five entries of which 1 and 3 belong to
        // the set, 0, 2 and 4 move to slots 0 to 2, slots 3 and 4 are cleared and the count
        // becomes 3. Indices held from before may therefore name other entries.
        uint32_t kept = 0;
        for (uint32_t i = 0; i < list->ul_Count; ++i)
        {
            bool mine = false;
            for (uint32_t k = 0; k < set->ul_Count && !mine; ++k) mine = list->ast_Entries[i].pst_Element == set->ppst_Elements[k];
            if (!mine) list->ast_Entries[kept++] = list->ast_Entries[i];
        }
        for (uint32_t i = kept; i < list->ul_Count; ++i) list->ast_Entries[i] = {};
        list->ul_Count = kept;
    }
    FreeElements(set);
}

void COL_LineEventSet_ResetAll(COL_tdst_LineEventSet* set)
{
    for (uint32_t i = 0; set && i < set->ul_Count; ++i) set->ppst_Elements[i]->Reset();
}

COL_tdst_LineEventSet* COL_Cob_GetLineEvents(OBJ_tdst_GameObject* object)
{
    return FirstCobSet(object);
}

// Computes the pose from the initial points each time, not from the current ones, so repeated
// calls do not accumulate. The matrix replaces any earlier placement.
void COL_LineEventSet_Place(OBJ_tdst_GameObject* object, const MATH_tdst_Matrix* matrix)
{
    COL_tdst_LineEventSet* set = FirstCobSet(object);
    for (uint32_t i = 0; set && i < set->ul_Count; ++i)
    {
        COL_CLineEvent* e = set->ppst_Elements[i];
        // This test is what makes the cast below valid: base elements have no initial pose and
        // stay where they are.
        if (e->GetClassKind() != COL_C_LineEventClass_Movable) continue;
        COL_CLineEventMovable* m = static_cast<COL_CLineEventMovable*>(e);
        MATH_TransformPoint(&m->ast_Points[0], matrix, &m->ast_InitialPoints[0]);
        MATH_TransformPoint(&m->ast_Points[1], matrix, &m->ast_InitialPoints[1]);
        // A direction takes the rotation alone; translation or scale would change its meaning or
        // length.
        MATH_RotateVectorNoScale(&m->st_Direction, matrix, &m->st_InitialDirection);
    }
}

// Finds which of the three axes lies closest to the vertical by comparing their z components, and
// builds the quarter or half turn for that case about centre. Returns false, leaving turn
// unwritten, when the K axis dominates and points up.
bool COL_UprightTurn(const MATH_tdst_Matrix* axes, const V* centre, MATH_tdst_Matrix* turn)
{
    // With z components 0.9, 0.1, 0.4 the first axis dominates and the turn is +90 degrees about
    // Y; with 0.1, -0.8, 0.3 the second does and it is +90 degrees about X. A tie between x and y
    // goes to y, and a tie with z for the largest goes to z.
    const float x = axes->I.z, y = axes->J.z, z = axes->K.z;
    const float kQuarter = 1.5707964f, kHalf = 3.1415927f;
    V axis;
    float angle;
    if (std::fabs(y) < std::fabs(x) && std::fabs(z) < std::fabs(x))
        MATH_InitVector(&axis, 0, 1, 0), angle = x >= 0 ? kQuarter : -kQuarter;
    else if (std::fabs(y) >= std::fabs(x) && std::fabs(z) < std::fabs(y))
        MATH_InitVector(&axis, 1, 0, 0), angle = y >= 0 ? -kQuarter : kQuarter;
    else if (z >= 0)
        return false;
    else
        MATH_InitVector(&axis, 1, 0, 0), angle = kHalf;
    MATH_tdst_Quaternion q;
    MATH_SetIdentityMatrix(turn);
    MATH_MakeRotationAroundPoint(turn, centre, &axis, angle, &q, true);
    return true;
}

// When no turn is needed m is never filled in, so the elements go back to their initial pose
// instead of being placed.
void COL_LineEventSet_Orient(OBJ_tdst_GameObject* object, const MATH_tdst_Matrix* axes, const V* centre)
{
    MATH_tdst_Matrix m;
    if (COL_UprightTurn(axes, centre, &m))
        COL_LineEventSet_Place(object, &m);
    else
        COL_LineEventSet_ResetAll(FirstCobSet(object));
}

// ------------------------------------------------------------ lists

namespace
{
// Null covers a bad list number, no current world and an index past the count; the list functions
// build their failure results on it. The pointer refers to a slot, so refilling or compacting the
// list changes what it shows.
COL_tdst_LineEventEntry* Entry(uint32_t n, uint32_t i)
{
    COL_tdst_LineEventList* list = COL_LineEventList_Get(n);
    return list && i < list->ul_Count ? &list->ast_Entries[i] : nullptr;
}

// Fetched anew on each call, so reading an entry uses the object's present matrix and not the one
// it had when the query ran.
const MATH_tdst_Matrix* MatrixOf(const COL_tdst_LineEventEntry* e)
{
    return OBJ_pst_GetAbsoluteMatrix(e->pst_Object);
}

/// The element's points in the world, in stored order.
void WorldPoints(const COL_tdst_LineEventEntry* e, V* p0, V* p1)
{
    MATH_TransformPoint(p0, MatrixOf(e), &e->pst_Element->ast_Points[0]);
    MATH_TransformPoint(p1, MatrixOf(e), &e->pst_Element->ast_Points[1]);
}

/// The element's points in the world, in walking order.
void WalkPoints(const COL_tdst_LineEventEntry* e, V* start, V* end)
{
    // The outputs are swapped and the element itself stays untouched, because the walking order
    // belongs to the entry: two lists may walk the same element in opposite ways.
    if (e->ul_Flags & 1) WorldPoints(e, end, start);
    else WorldPoints(e, start, end);
}

// Zero for kind or flags means no restriction. Otherwise the class must match exactly, while one
// shared flag bit is enough: a filter of 6 accepts an element with flags 2.
bool Passes(const COL_tdst_LineEventEntry* e, uint32_t kind, uint32_t flags)
{
    if (e->pst_Element->GetShapeKind() != 1) return false;
    if (kind && e->pst_Element->GetClassKind() != kind) return false;
    return !flags || (e->pst_Element->GetFlags() & flags);
}

void SetReversed(COL_tdst_LineEventEntry* e, bool reversed)
{
    e->ul_Flags = reversed ? (e->ul_Flags | 1u) : (e->ul_Flags & ~1u);
}

/// World box of a bounding volume (box: at the translation; else the sphere
/// placed by the matrix); sets sphere and radius for sphere volumes.
void ObjectVolume(OBJ_tdst_GameObject* o, V* min, V* max, bool* sphere, float* radius)
{
    const MATH_tdst_Matrix* m = OBJ_pst_GetAbsoluteMatrix(o);
    const OBJ_tdst_BV* bv = o->pst_BV;
    *sphere = OBJ_BV_GetType(bv) != 0;
    if (!*sphere)
    {
        // Only the translation is applied to a box volume; rotation and scale do not affect it.
        MATH_AddVector(min, &bv->st_GMin, &m->T);
        MATH_AddVector(max, &bv->st_GMax, &m->T);
        return;
    }
    // For a sphere volume st_GMin holds the centre and st_GMax.x the radius. Both outputs receive
    // the centre, and the radius grows with the largest scale factor.
    MATH_TransformPoint(min, m, &bv->st_GMin);
    *max = *min;
    *radius = bv->st_GMax.x * MATH_f_GetMaxScale(m);
}

/// Query box of list's shape (maximum first).
void QueryBounds(const COL_tdst_LineEventList* list, V out[2])
{
    // af_Shape holds the raw floats of the structure the query function passed to Fill, so
    // ul_ShapeKind must be checked before choosing the type to read it as. Spheres do not come
    // here.
    if (list->ul_ShapeKind == COL_C_LineQuery_Box)
        COL_OBB_GetBounds(out, reinterpret_cast<const COL_tdst_OBB*>(list->af_Shape));
    else
        COL_Rect_GetBounds(out, reinterpret_cast<const COL_tdst_Rect*>(list->af_Shape));
}

// Coarse test on the whole object before its elements are examined one by one. An object without a
// bounding volume is rejected, so its elements are not found by queries.
bool VolumePasses(const COL_tdst_LineEventList* list, OBJ_tdst_GameObject* o)
{
    if (!o->pst_BV) return false;
    V min, max;
    bool sphere;
    float radius = 0;
    ObjectVolume(o, &min, &max, &sphere, &radius);
    if (list->ul_ShapeKind == COL_C_LineQuery_Sphere)
    {
        V c;
        MATH_InitVector(&c, list->af_Shape[0], list->af_Shape[1], list->af_Shape[2]);
        // Against a box the sphere is treated as a per-axis margin, which accepts a little too
        // much near corners: radius 1 and an offset of (1, 1, 1) pass although the corner is 1.73
        // away. ElementPasses makes the final decision.
        return sphere ? COL_SpheresOverlap(&c, list->af_Shape[3], &min, radius)
                      : COL_PointNearBox(&c, list->af_Shape[3], &min, &max);
    }
    V q[2];
    QueryBounds(list, q);
    // QueryBounds puts the maximum first, so q[1] is the minimum and goes first here. For a sphere
    // volume, min is its centre.
    return sphere ? COL_PointNearBox(&min, radius, &q[1], &q[0]) : COL_BoxesOverlap(&q[1], &q[0], &min, &max);
}

/// A world direction scaled into the frame of m (inverse rotation and scale).
V LocalVector(const MATH_tdst_Matrix* m, const V& v)
{
    V out;
    MATH_InverseTransformVector(&out, m, &v);
    if (MATH_b_TestScaleType(m)) MATH_InitVector(&out, out.x / m->Sx, out.y / m->Sy, out.z / m->Sz);
    return out;
}

// Brings the query shape into the element's own frame, where its points are stored, instead of
// placing every element in the world.
bool ElementPasses(const COL_tdst_LineEventList* list, const MATH_tdst_Matrix* m, const COL_CLineEvent* e)
{
    const float* s = list->af_Shape;
    V c;
    // The first three floats are the sphere's centre, the box's centre or the rectangle's origin,
    // so a single conversion serves all three shapes.
    MATH_InitVector(&c, s[0], s[1], s[2]);
    V local;
    MATH_InverseTransformPoint(&local, m, &c);
    if (list->ul_ShapeKind == COL_C_LineQuery_Sphere)
    {
        MATH_tdst_Matrix inv;
        MATH_InvertMatrix(&inv, m);
        // The radius must shrink as the object grows: at uniform scale 2 the inverse has scale 0.5
        // and a world radius of 3 becomes 1.5. With uneven scale the largest inverse factor is
        // used, which favours acceptance. Touching exactly does not count.
        return e->DistanceToPoint(&local) < s[3] * MATH_f_GetMaxScale(&inv);
    }
    if (list->ul_ShapeKind == COL_C_LineQuery_Box)
    {
        const COL_tdst_OBB* world = reinterpret_cast<const COL_tdst_OBB*>(s);
        COL_tdst_OBB box;
        box.st_Center = local;
        for (int i = 0; i < 3; ++i)
        {
            V half;
            MATH_ScaleVector(&half, &world->ast_Axis[i], world->af_Half[i]);
            // Converting axis and extent as one vector lets its length give the local half extent
            // and its direction the local axis. A half extent of 6 along an axis scaled by 3
            // becomes 2.
            half = LocalVector(m, half);
            box.af_Half[i] = MATH_f_NormVector(&half);
            box.ast_Axis[i] = half;
            MATH_NormalizeEqualVectorSafe(&box.ast_Axis[i]);
        }
        return e->CrossesBox(&box);
    }
    const COL_tdst_Rect* world = reinterpret_cast<const COL_tdst_Rect*>(s);
    COL_tdst_Rect rect;
    rect.st_Origin = local;
    rect.st_Normal = LocalVector(m, world->st_Normal);
    rect.st_U = LocalVector(m, world->st_U);
    rect.st_V = LocalVector(m, world->st_V);
    return e->CrossesRectangle(&rect);
}

// Replaces list n with the elements that meet the shape, given in world space as the first floats
// of af_Shape. Returns 1 when at least one entry was added, and 0 for none or for an unavailable
// list. The query object is only recorded; its own elements are not excluded.
int Fill(uint32_t n, OBJ_tdst_GameObject* object, uint32_t kind, const float* shape, uint32_t floats)
{
    COL_tdst_LineEventList* list = COL_LineEventList_Get(n);
    if (!list) return 0;
    for (uint32_t i = 0; i < list->ul_Count; ++i) list->ast_Entries[i] = {};
    list->ul_Count = 0;
    list->pst_Object = object;
    list->ul_ShapeKind = kind;
    // Padding with zeros removes what a longer shape left behind, for example a box's 15 floats
    // before a sphere's 4. The shape must be stored before the walk, since both tests read it from
    // the list.
    for (uint32_t i = 0; i < 15; ++i) list->af_Shape[i] = i < floats ? shape[i] : 0.0f;
    int added = 0;
    WOR_ForEachObject(&WOR_gpst_CurrentWorld->st_ActiveObjects, [&](OBJ_tdst_GameObject* o, ARR_tdst_PtrValueEntry*) {
        if (!FirstCobSet(o) || !FirstCobSet(o)->ul_Count || !VolumePasses(list, o)) return;
        const COL_tdst_CobSet* cobs = o->pst_Extended->pst_Collision->pst_CollisionSet;
        const MATH_tdst_Matrix* m = OBJ_pst_GetAbsoluteMatrix(o);
        for (uint32_t c = 0; c < cobs->uc_Count; ++c)
        {
            const COL_tdst_Cob* cob = cobs->ppst_Cobs[c];
            // Bit c of the mask switches cob c; elements of inactive cobs are left out.
            if (!(cobs->uc_ActiveMask & (1u << c)) || !cob || !cob->pst_LineEvents) continue;
            for (uint32_t k = 0; k < cob->pst_LineEvents->ul_Count; ++k)
            {
                COL_CLineEvent* e = cob->pst_LineEvents->ppst_Elements[k];
                if (!ElementPasses(list, m, e)) continue;
                // A full list silently drops further matches. This return leaves only the
                // callback, so the walk continues with the next object and the entries already
                // stored are kept.
                if (list->ul_Count >= COL_Cul_LineEventListSize) return;
                // Flags start at 0, so a new entry is walked in stored order until something
                // orients it.
                list->ast_Entries[list->ul_Count++] = {0, o, e};
                added = 1;
            }
        }
    });
    return added;
}

/// Matrix of the query object, identity without one.
MATH_tdst_Matrix QueryMatrix(OBJ_tdst_GameObject* object)
{
    MATH_tdst_Matrix m;
    if (object) MATH_CopyMatrix(&m, OBJ_pst_GetAbsoluteMatrix(object));
    else MATH_SetIdentityMatrix(&m);
    return m;
}
}  // namespace

// The lists belong to the world, so the same number means a different list after the current world
// changes.
COL_tdst_LineEventList* COL_LineEventList_Get(uint32_t n)
{
    if (n >= COL_Cul_LineEventLists || !WOR_gpst_CurrentWorld) return nullptr;
    return &WOR_gpst_CurrentWorld->ast_LineEventLists[n];
}

void COL_LineEventLists_ForgetObject(OBJ_tdst_GameObject* object)
{
    // The object's world may not be the current one, so both are cleaned. When they are the same,
    // the second pass finds nothing left to remove.
    WOR_tdst_World* worlds[2] = {WOR_gpst_CurrentWorld, object ? object->pst_World : nullptr};
    for (WOR_tdst_World* w : worlds)
    {
        if (!w) continue;
        for (COL_tdst_LineEventList& list : w->ast_LineEventLists)
        {
            if (list.pst_Object == object) list.pst_Object = nullptr;
            uint32_t kept = 0;
            // The array size bounds the loop as well as the count, so a count that is too large
            // cannot lead past the entries.
            for (uint32_t i = 0; i < list.ul_Count && i < COL_Cul_LineEventListSize; ++i)
                if (list.ast_Entries[i].pst_Object != object) list.ast_Entries[kept++] = list.ast_Entries[i];
            for (uint32_t i = kept; i < list.ul_Count && i < COL_Cul_LineEventListSize; ++i) list.ast_Entries[i] = {};
            list.ul_Count = kept;
        }
    }
}

// The sphere is already in world space as centre and radius; object is stored with the list, where
// COL_LineEventList_CrossLocalSphere later uses its frame.
int COL_LineEvent_QuerySphere(uint32_t n, OBJ_tdst_GameObject* object, const float* sphere)
{
    return Fill(n, object, COL_C_LineQuery_Sphere, sphere, 4);
}

int COL_LineEvent_QueryLocalSphere(uint32_t n, OBJ_tdst_GameObject* object, const float* sphere)
{
    const MATH_tdst_Matrix m = QueryMatrix(object);
    V c, placed;
    MATH_InitVector(&c, sphere[0], sphere[1], sphere[2]);
    MATH_TransformPoint(&placed, &m, &c);
    // The shape stays a sphere under uneven scale, so it takes the largest factor: radius 3 with
    // scales 1, 2, 1 becomes 6.
    const float world[4] = {placed.x, placed.y, placed.z, sphere[3] * MATH_f_GetMaxScale(&m)};
    return Fill(n, object, COL_C_LineQuery_Sphere, world, 4);
}

// Takes the minimum corner a and maximum corner b in the object's frame; swapped corners would
// give negative half extents.
int COL_LineEvent_QueryBox(uint32_t n, OBJ_tdst_GameObject* object, const V* a, const V* b)
{
    const MATH_tdst_Matrix m = QueryMatrix(object);
    COL_tdst_OBB box;
    V mid;
    MATH_AddVector(&mid, a, b);
    MATH_ScaleEqualVector(&mid, 0.5f);
    MATH_TransformPoint(&box.st_Center, &m, &mid);
    box.ast_Axis[0] = m.I, box.ast_Axis[1] = m.J, box.ast_Axis[2] = m.K;
    V half;
    MATH_SubVector(&half, b, a);
    MATH_ScaleEqualVector(&half, 0.5f);
    // The axes carry the rotation, so scale has to go into the half extents. Corners (0, 0, 0) and
    // (2, 4, 6) give (1, 2, 3), and (2, 2, 3) when Sx is 2 and the other factors are 1.
    if (MATH_b_TestScaleType(&m)) MATH_InitVector(&half, half.x * m.Sx, half.y * m.Sy, half.z * m.Sz);
    box.af_Half[0] = half.x, box.af_Half[1] = half.y, box.af_Half[2] = half.z;
    return Fill(n, object, COL_C_LineQuery_Box, reinterpret_cast<const float*>(&box), 15);
}

int COL_LineEvent_QueryRect(uint32_t n, OBJ_tdst_GameObject* object, const V* point, float sizeA, float sizeB)
{
    const MATH_tdst_Matrix m = QueryMatrix(object);
    COL_tdst_Rect rect;
    MATH_TransformPoint(&rect.st_Origin, &m, point);
    // The rectangle starts at the placed point and runs sizeA against J and sizeB along K, facing
    // against I. The matrix's scale factors are not applied to the two sizes.
    MATH_NegVector(&rect.st_Normal, &m.I);
    MATH_ScaleVector(&rect.st_U, &m.J, -sizeA);
    MATH_ScaleVector(&rect.st_V, &m.K, sizeB);
    return Fill(n, object, COL_C_LineQuery_Rect, reinterpret_cast<const float*>(&rect), 12);
}

// Same as COL_LineEvent_QueryBox but with a and b in world space, so the box stays aligned with
// the world axes whatever the object's rotation.
int COL_LineEvent_QueryWorldBox(uint32_t n, OBJ_tdst_GameObject* object, const V* a, const V* b)
{
    COL_tdst_OBB box;
    MATH_AddVector(&box.st_Center, a, b);
    MATH_ScaleEqualVector(&box.st_Center, 0.5f);
    MATH_InitVector(&box.ast_Axis[0], 1.0f, 0.0f, 0.0f);
    MATH_InitVector(&box.ast_Axis[1], 0.0f, 1.0f, 0.0f);
    MATH_InitVector(&box.ast_Axis[2], 0.0f, 0.0f, 1.0f);
    box.af_Half[0] = (b->x - a->x) * 0.5f, box.af_Half[1] = (b->y - a->y) * 0.5f, box.af_Half[2] = (b->z - a->z) * 0.5f;
    return Fill(n, object, COL_C_LineQuery_Box, reinterpret_cast<const float*>(&box), 15);
}

int COL_LineEvent_QueryQuad(uint32_t n, OBJ_tdst_GameObject* object, const V* centre, const V* axisA, const V* axisB)
{
    COL_tdst_Rect rect;
    // The first point serves as the rectangle's origin, the corner from which both axes run, not
    // as its middle.
    rect.st_Origin = *centre;
    rect.st_U = *axisA;
    rect.st_V = *axisB;
    MATH_CrossProduct(&rect.st_Normal, axisA, axisB);
    MATH_NormalizeVectorOrZero(&rect.st_Normal, &rect.st_Normal);
    if (std::fabs(MATH_f_DotProduct(axisA, axisB)) > 0.0001f)
    {
        // Skewed axes: the second is made perpendicular, keeping its length.
        const float length = MATH_f_NormVector(axisB);
        // Crossing the normal with axisA gives the direction in the plane that is square to axisA,
        // on the side of axisB. For (2, 0, 0) and (3, 4, 0) the normal is (0, 0, 1), the new
        // direction (0, 1, 0) and the result (0, 5, 0).
        MATH_CrossProduct(&rect.st_V, &rect.st_Normal, axisA);
        MATH_NormalizeVectorOrZero(&rect.st_V, &rect.st_V);
        MATH_ScaleEqualVector(&rect.st_V, length);
    }
    return Fill(n, object, COL_C_LineQuery_Rect, reinterpret_cast<const float*>(&rect), 12);
}

uint32_t COL_LineEventList_GetCount(uint32_t n)
{
    COL_tdst_LineEventList* list = COL_LineEventList_Get(n);
    return list ? list->ul_Count : 0;
}

uint32_t COL_LineEventList_GetKind(uint32_t n, uint32_t i)
{
    const COL_tdst_LineEventEntry* e = Entry(n, i);
    return e ? e->pst_Element->GetShapeKind() : 0;
}

uint32_t COL_LineEventList_GetFlags(uint32_t n, uint32_t i)
{
    const COL_tdst_LineEventEntry* e = Entry(n, i);
    return e ? e->pst_Element->GetFlags() : 0;
}

OBJ_tdst_GameObject* COL_LineEventList_GetObject(uint32_t n, uint32_t i)
{
    const COL_tdst_LineEventEntry* e = Entry(n, i);
    return e ? e->pst_Object : nullptr;
}

// Zero selects the walking start and any other value the walking end, so the answer changes with
// the entry's reversed bit. On failure out is left untouched.
bool COL_LineEventList_GetEnd(uint32_t n, uint32_t i, uint32_t end, V* out)
{
    const COL_tdst_LineEventEntry* e = Entry(n, i);
    if (!e) return false;
    V s, t;
    WalkPoints(e, &s, &t);
    *out = end ? t : s;
    return true;
}

bool COL_LineEventList_GetEnds(uint32_t n, uint32_t i, V* start, V* end)
{
    const COL_tdst_LineEventEntry* e = Entry(n, i);
    if (!e) return false;
    WalkPoints(e, start, end);
    return true;
}

// Runs from walking start to walking end at full world length, so reversing the entry flips its
// sign.
bool COL_LineEventList_GetVector(uint32_t n, uint32_t i, V* out)
{
    const COL_tdst_LineEventEntry* e = Entry(n, i);
    if (!e) return false;
    V s, t;
    WalkPoints(e, &s, &t);
    MATH_SubVector(out, &t, &s);
    return true;
}

// Uses the element's stored direction, not the line between its ends, and ignores the reversed
// bit.
bool COL_LineEventList_GetDirection(uint32_t n, uint32_t i, V* out)
{
    const COL_tdst_LineEventEntry* e = Entry(n, i);
    if (!e) return false;
    MATH_RotateVectorNoScale(out, MatrixOf(e), e->pst_Element->GetDirection());
    return true;
}

// A missing entry also gives 0, so the result alone cannot tell it from an element of size 0.
float COL_LineEventList_GetSize(uint32_t n, uint32_t i)
{
    const COL_tdst_LineEventEntry* e = Entry(n, i);
    return e ? e->pst_Element->f_Size * MATH_f_GetMaxScale(MatrixOf(e)) : 0.0f;
}

uint32_t COL_LineEventList_GetValue(uint32_t n, uint32_t i)
{
    const COL_tdst_LineEventEntry* e = Entry(n, i);
    return e && e->pst_Element->GetShapeKind() == 1 ? e->pst_Element->ul_Value : 0;
}

bool COL_LineEventList_GetClosestToQuery(uint32_t n, uint32_t i, V* out)
{
    const COL_tdst_LineEventEntry* e = Entry(n, i);
    const COL_tdst_LineEventList* list = COL_LineEventList_Get(n);
    // A rectangle is refused because its first floats are a corner and not a centre. The list
    // needs no null check, since a valid entry implies a valid list.
    if (!e || list->ul_ShapeKind == COL_C_LineQuery_Rect) return false;
    V c, a, b;
    MATH_InitVector(&c, list->af_Shape[0], list->af_Shape[1], list->af_Shape[2]);
    WorldPoints(e, &a, &b);
    *out = ClosestOnSegment(a, b, c);
    return true;
}

bool COL_LineEventList_GetClosestPoint(uint32_t n, uint32_t i, const V* point, V* out)
{
    const COL_tdst_LineEventEntry* e = Entry(n, i);
    if (!e) return false;
    V a, b;
    // The stored order is enough here, because reversing a segment does not move its nearest
    // point.
    WorldPoints(e, &a, &b);
    *out = ClosestOnSegment(a, b, *point);
    return true;
}

// Returns the index of the nearest matching entry by world distance, or -1 when none matches. On
// equal distances the lower index stays.
int32_t COL_LineEventList_FindNearest(uint32_t n, const V* point, uint32_t kind, uint32_t flags)
{
    int32_t best = -1;
    float bestDistance = 0;
    for (uint32_t i = 0; i < COL_LineEventList_GetCount(n); ++i)
    {
        const COL_tdst_LineEventEntry* e = Entry(n, i);
        if (!Passes(e, kind, flags)) continue;
        V a, b;
        WorldPoints(e, &a, &b);
        const float d = Distance(ClosestOnSegment(a, b, *point), *point);
        if (best < 0 || d < bestDistance) best = int32_t(i), bestDistance = d;
    }
    return best;
}

void COL_LineEventList_Orient(uint32_t n, uint32_t i, const V* direction)
{
    COL_tdst_LineEventEntry* e = Entry(n, i);
    if (!e) return;
    V a, b, d;
    WorldPoints(e, &a, &b);
    MATH_SubVector(&d, &b, &a);
    // A stored vector of (0, 5, 0) against direction (0, -1, 0) gives -5, so the entry is
    // reversed. A result of 0, as for a perpendicular direction, selects the stored order.
    SetReversed(e, MATH_f_DotProduct(&d, direction) < 0);
}

// Sets the walking order of i so that it continues that of j; j is not changed. When the two share
// no end, i keeps the order it had.
void COL_LineEventList_Chain(uint32_t n, uint32_t i, uint32_t j)
{
    COL_tdst_LineEventEntry* ei = Entry(n, i);
    const COL_tdst_LineEventEntry* ej = Entry(n, j);
    if (!ei || !ej) return;
    V pi[2], pj[2];
    // Elements of one object share a frame, so their stored points can be compared without
    // transforming them; the tolerance then applies in the object's own units.
    if (ei->pst_Object == ej->pst_Object)
    {
        pi[0] = ei->pst_Element->ast_Points[0], pi[1] = ei->pst_Element->ast_Points[1];
        pj[0] = ej->pst_Element->ast_Points[0], pj[1] = ej->pst_Element->ast_Points[1];
    }
    else
    {
        WorldPoints(ei, &pi[0], &pi[1]);
        WorldPoints(ej, &pj[0], &pj[1]);
    }
    const bool jReversed = ej->ul_Flags & 1;
    // Sharing the same end, start with start or end with end, means the two are stored in opposite
    // senses, so i needs the opposite bit. With i from 0 to 5 and j from 0 to -5 unreversed, i is
    // reversed: 5 to 0, then on to -5. Sharing opposite ends calls for equal bits.
    if (Near(pi[0], pj[0], kEqualTolerance) || Near(pi[1], pj[1], kEqualTolerance)) SetReversed(ei, !jReversed);
    else if (Near(pi[0], pj[1], kEqualTolerance) || Near(pi[1], pj[0], kEqualTolerance)) SetReversed(ei, jReversed);
}

namespace
{
/// Whether entry k connects to the walking ends s, e of another entry by
/// mode; writes k's reversed bit when it does.
bool Connects(COL_tdst_LineEventEntry* k, const V& s, const V& e, uint32_t mode)
{
    V p0, p1;
    WorldPoints(k, &p0, &p1);
    // Mode 0 looks for a segment that starts where the other ends, mode 1 for one that ends where
    // the other starts. If in mode 0 the end meets p1 of k, then k is reversed so that it walks
    // from p1 to p0.
    const V& end = mode == 0 ? e : s;
    if (mode > 1) return false;
    const V& forward = mode == 0 ? p0 : p1;
    const V& backward = mode == 0 ? p1 : p0;
    if (Near(end, forward, kEqualTolerance))
    {
        SetReversed(k, false);
        return true;
    }
    if (Near(end, backward, kEqualTolerance))
    {
        SetReversed(k, true);
        return true;
    }
    return false;
}
}  // namespace

// Returns the first match in list order, or -1, and leaves that entry oriented to continue the
// walk. Entry i is skipped before Connects runs, so its own order is preserved.
int32_t COL_LineEventList_FindConnected(uint32_t n, uint32_t i, uint32_t kind, uint32_t flags, uint32_t mode)
{
    const uint32_t count = COL_LineEventList_GetCount(n);
    const COL_tdst_LineEventEntry* ei = Entry(n, i);
    if (!ei || count < 2) return -1;
    V s, e;
    WalkPoints(ei, &s, &e);
    for (uint32_t k = 0; k < count; ++k)
    {
        COL_tdst_LineEventEntry* ek = Entry(n, k);
        if (k != i && Passes(ek, kind, flags) && Connects(ek, s, e, mode)) return int32_t(k);
    }
    return -1;
}

// Among all connected entries, picks the one whose walking direction agrees best with direction.
// There is no lower limit, so a lone candidate pointing the other way is still returned.
int32_t COL_LineEventList_FindConnectedAlong(uint32_t n, uint32_t i, uint32_t kind, uint32_t flags,
                                             const V* direction, uint32_t mode)
{
    const uint32_t count = COL_LineEventList_GetCount(n);
    const COL_tdst_LineEventEntry* ei = Entry(n, i);
    if (!ei || count < 2) return -1;
    V s, e;
    WalkPoints(ei, &s, &e);
    int32_t best = -1;
    float bestDot = 0;
    for (uint32_t k = 0; k < count; ++k)
    {
        COL_tdst_LineEventEntry* ek = Entry(n, k);
        // Connects writes the reversed bit of each connected candidate, not just of the one
        // finally chosen. It must run before WalkPoints below, which reads that bit.
        if (k == i || !Passes(ek, kind, flags) || !Connects(ek, s, e, mode)) continue;
        V a, b, u;
        WalkPoints(ek, &a, &b);
        MATH_SubVector(&u, &b, &a);
        // Unit length keeps long segments from winning by size: only the angle to direction
        // counts.
        MATH_NormalizeEqualVectorSafe(&u);
        const float d = MATH_f_DotProduct(&u, direction);
        if (best < 0 || d > bestDot) best = int32_t(k), bestDot = d;
    }
    return best;
}

// Writes up to capacity crossing points and returns how many were written. One entry can supply
// two, and entries, when given, receives the list index for each point.
uint32_t COL_LineEventList_CrossSphere(uint32_t n, const V* centre, float radius, uint32_t kind, uint32_t flags,
                                       V* points, int32_t* entries, uint32_t capacity)
{
    uint32_t found = 0;
    for (uint32_t i = 0; i < COL_LineEventList_GetCount(n) && found < capacity; ++i)
    {
        const COL_tdst_LineEventEntry* e = Entry(n, i);
        if (!Passes(e, kind, flags)) continue;
        V a, b, p[2];
        WalkPoints(e, &a, &b);
        // The larger root comes first, so of two crossings the one nearer the walking end is
        // stored first. The roots themselves are not needed.
        const int hits = COL_SegmentHitsSphereRoots(&a, &b, centre, radius, nullptr, nullptr, &p[0], &p[1]);
        for (int h = 0; h < hits && found < capacity; ++h)
        {
            points[found] = p[h];
            if (entries) entries[found] = int32_t(i);
            ++found;
        }
    }
    return found;
}

uint32_t COL_LineEventList_CrossLocalSphere(uint32_t n, const V* centre, float radius, uint32_t kind, uint32_t flags,
                                            V* points, int32_t* entries, uint32_t capacity)
{
    COL_tdst_LineEventList* list = COL_LineEventList_Get(n);
    if (!list) return 0;
    // Uses the query object's matrix as it is now. If the list has no object, or it has been
    // forgotten, the identity applies and centre is taken as a world point.
    const MATH_tdst_Matrix m = QueryMatrix(list->pst_Object);
    V placed;
    MATH_TransformPoint(&placed, &m, centre);
    return COL_LineEventList_CrossSphere(n, &placed, radius * MATH_f_GetMaxScale(&m), kind, flags, points, entries,
                                         capacity);
}
