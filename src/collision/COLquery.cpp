/*
 * Answers questions about which objects meet a zone, a volume, a point or a swept segment by
 * walking a world table and running one test per object. Walk applies the shared filter and hands
 * the survivors to a lambda, which stores the hits and returns false to end the walk.
 * COL_CollectObjects takes its table from TestOf and its test from Test, so a new code has to be
 * added to both. COL_CollectSwept pairs the same walk with COL_ZoneSwept. COL_CollectLinked
 * follows a linked list instead and does not use the filter's live check. The output arrays belong
 * to the caller.
 */
#include "collision/COLquery.h"

#include "collision/COLintersect.h"
#include "collision/COLvolume.h"
#include "collision/COLzone.h"
#include "ai/functions/AIFobjflags.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/WORld/WORworld.h"

namespace
{
// Bounds zone numbers to 0..15 and also splits the codes: a code below this limit is itself a zone
// number, the others select a named test.
constexpr uint32_t kZoneNumbers = 16;

struct Filter
{
    uint32_t selector, required, forbidden;
};

// A null asker excludes nobody, which COL_FindObjectNear relies on.
bool Takes(OBJ_tdst_GameObject* o, const OBJ_tdst_GameObject* asker, const Filter& f)
{
    return o != asker && (o->ul_ControlFlags & OBJ_C_ControlFlag_Live) &&
           AI_ObjectMaskTest(o, f.selector, f.required, f.forbidden);
}

/// Calls fn on each object of the table that the filter takes, until fn
/// answers false.
template <typename Fn>
void Walk(ARR_tdst_PtrValueTable* table, const OBJ_tdst_GameObject* asker, const Filter& f, Fn fn)
{
    if (!table || !table->p_Base) return;
    for (ARR_tdst_PtrValueEntry* e = table->p_Base; e < table->p_End; ++e)
    {
        // This has to come before the cast, because the value in a free slot is not an object that
        // may be read.
        if (ARR_IsFreeEntry(e->p)) continue;
        OBJ_tdst_GameObject* o = static_cast<OBJ_tdst_GameObject*>(e->p);
        if (Takes(o, asker, f) && !fn(o)) return;
    }
}

/// The test of a code with its table: zoneTable says which table; answers
/// false for a code that names no test.
bool TestOf(uint32_t code, bool* zoneTable)
{
    // The assignment doubles as the answer: it sets the table choice and returns true for "known
    // code".
    if (code < kZoneNumbers) return *zoneTable = true;
    switch (code)
    {
    case 238:
    case 250:
    case 254: return *zoneTable = true;
    // These codes need a separate return, since returning the assignment of false would report the
    // code as unknown.
    case 239:
    case 251:
    case 252:
    case 253:
    case 255: *zoneTable = false; return true;
    default: return false;
    }
}

// Expects a code that TestOf has accepted, because whatever is not listed falls to the default and
// is used as the object's zone number. With code 3 and n 5, the asker's zone 5 is tested against
// q's zone 3.
int Test(uint32_t code, OBJ_tdst_GameObject* asker, uint32_t n, OBJ_tdst_GameObject* q)
{
    switch (code)
    {
    case 238: return COL_IsCentreInZone(asker, n, q, 1);
    case 239: return COL_IsCentreInZone(asker, n, q, 0);
    case 250: return COL_IsPositionInZone(asker, n, q, 1);
    case 251: return COL_IsPositionInZone(asker, n, q, 0);
    case 252: return COL_IntersectBVs(asker, q, 1);
    case 253: return COL_IntersectBVs(asker, q, 0);
    case 254: return COL_ZoneIntersectsBV(asker, n, q, 1);
    case 255: return COL_ZoneIntersectsBV(asker, n, q, 0);
    default: return COL_ZonesIntersect(asker, n, code, q);
    }
}

COL_tdst_ZoneSet* ZoneSet(OBJ_tdst_GameObject* o)
{
    // Either identity flag is enough. The extended and collision records may each be absent, and
    // the answer is then null.
    if (!(o->ul_IdentityFlags & (OBJ_C_IdentityFlag_ZDM | OBJ_C_IdentityFlag_ZDE))) return nullptr;
    COL_tdst_ObjectCollision* col = o->pst_Extended ? o->pst_Extended->pst_Collision : nullptr;
    return col ? col->pst_ZoneSet : nullptr;
}
}  // namespace

uint32_t COL_CollectObjects(OBJ_tdst_GameObject* asker, uint32_t selector, uint32_t required, uint32_t forbidden,
                            uint32_t n, WOR_tdst_World* world, OBJ_tdst_GameObject** out, uint32_t capacity,
                            uint32_t code)
{
    // Only the low byte counts, so 0x1FE selects the same test as 254.
    code &= 0xFFu;
    bool zoneTable = false;
    if (!asker || !world || !out || !TestOf(code, &zoneTable)) return 0;
    // 252 and 253 test bounding volumes only: their zone number is unused.
    const bool usesZone = code != 252 && code != 253;
    if (usesZone && n >= kZoneNumbers) return 0;
    if (code < kZoneNumbers && !(asker->ul_IdentityFlags & OBJ_C_IdentityFlag_ZDE)) return 0;
    ARR_tdst_PtrValueTable* table = zoneTable ? &world->st_EngineTables.st_ZDE : &world->st_ActiveObjects;
    uint32_t count = 0;
    Walk(table, asker, {selector, required, forbidden}, [&](OBJ_tdst_GameObject* q) {
        // Checked before storing so that a capacity of 0 writes nothing; the return below ends the
        // walk as soon as the array is full.
        if (count >= capacity) return false;
        if (Test(code, asker, n, q)) out[count++] = q;
        return count < capacity;
    });
    return count;
}

OBJ_tdst_GameObject* COL_FindObjectNear(WOR_tdst_World* world, const MATH_tdst_Vector* point, float distance,
                                        uint32_t selector, uint32_t required, uint32_t forbidden)
{
    if (!world) return nullptr;
    OBJ_tdst_GameObject* found = nullptr;
    // Squared lengths are compared, which avoids a square root. A distance of 0 finds nothing,
    // since the comparison is strict.
    const float limit = distance * distance;
    Walk(&world->st_ActiveObjects, nullptr, {selector, required, forbidden}, [&](OBJ_tdst_GameObject* o) {
        MATH_tdst_Vector d;
        MATH_SubVector(&d, &OBJ_pst_GetAbsoluteMatrix(o)->T, point);
        if (MATH_f_SqrNormVector(&d) < limit) found = o;
        // Ends at the first match in table order, which need not be the nearest object.
        return found == nullptr;
    });
    return found;
}

uint32_t COL_CollectLinked(const COL_tdst_ObjectLink* holder, uint32_t selector, uint32_t required,
                           uint32_t forbidden, OBJ_tdst_GameObject** out, uint32_t capacity)
{
    uint32_t count = 0;
    for (const COL_tdst_ObjectLink* l = holder; l && count < capacity; l = l->pst_Next)
    {
        OBJ_tdst_GameObject* o = l->pst_Object;
        // Belonging to a world is the only state asked for here. An object linked twice is stored
        // twice.
        if (o && o->pst_World && AI_ObjectMaskTest(o, selector, required, forbidden)) out[count++] = o;
    }
    return count;
}

int COL_ZoneSwept(OBJ_tdst_GameObject* asker, const MATH_tdst_Vector* p, const MATH_tdst_Vector* q,
                  OBJ_tdst_GameObject* other, uint32_t n)
{
    if (!asker || !other || !OBJ_b_IsActive(asker) || !OBJ_b_IsActive(other)) return 0;
    COL_tdst_ZoneSet* mine = ZoneSet(asker);
    COL_tdst_ZoneSet* theirs = ZoneSet(other);
    // Only the asker's set needs a stored matrix, because the other object is taken at its current
    // place for both moments.
    if (!mine || !theirs || !mine->pst_Matrix || n >= kZoneNumbers) return 0;
    uint32_t index = 0;
    const COL_tdst_Zone* zone = COL_Zone_Find(other, n, &index);
    if (!zone || !zone->p_Shape || !COL_ZoneActive(theirs, index) || !(zone->uc_Flags & COL_C_ZoneFlag_Queries))
        return 0;
    MATH_tdst_Matrix w;
    // The zone's shape is kept in the other object's frame, so the segment is brought there
    // instead of moving the shape.
    MATH_InvertMatrix(&w, OBJ_pst_GetAbsoluteMatrix(other));
    // P and Q by the previous and the current matrix, into the other's frame.
    MATH_tdst_Vector pts[4];
    // Previous placement first, then current: pts 0 and 1 become the old P and Q, pts 2 and 3 the
    // new ones.
    const MATH_tdst_Matrix* placed[2] = {mine->pst_Matrix, OBJ_pst_GetAbsoluteMatrix(asker)};
    for (int k = 0; k < 2; ++k)
    {
        MATH_tdst_Vector a, b;
        MATH_TransformPoint(&a, placed[k], p);
        MATH_TransformPoint(&b, placed[k], q);
        MATH_TransformPoint(&pts[2 * k], &w, &a);
        MATH_TransformPoint(&pts[2 * k + 1], &w, &b);
    }
    const MATH_tdst_Vector &p0 = pts[0], &q0 = pts[1], &p1 = pts[2], &q1 = pts[3];
    if (zone->uc_Kind == COL_C_Kind_Box)
    {
        const COL_tdst_ZoneBox* box = static_cast<const COL_tdst_ZoneBox*>(zone->p_Shape);
        // The swept quadrilateral is split along the diagonal p0-q1. If P goes from (0,0,0) to
        // (0,1,0) and Q from (1,0,0) to (1,1,0), the two triangles together cover the unit square.
        return COL_TriangleHitsBox(&box->st_Min, &box->st_Max, &p0, &q0, &q1) ||
               COL_TriangleHitsBox(&box->st_Min, &box->st_Max, &p1, &p0, &q1);
    }
    if (zone->uc_Kind == COL_C_Kind_Sphere)
    {
        const COL_tdst_Sphere* s = static_cast<const COL_tdst_Sphere*>(zone->p_Shape);
        return COL_SphereHitsTriangle(&s->st_Center, s->f_Radius, &p0, &q0, &q1) ||
               COL_SphereHitsTriangle(&s->st_Center, s->f_Radius, &p1, &p0, &q1);
    }
    // Zones of other kinds are not swept and count as missed.
    return 0;
}

uint32_t COL_CollectSwept(WOR_tdst_World* world, OBJ_tdst_GameObject* asker, const MATH_tdst_Vector* p,
                          const MATH_tdst_Vector* q, uint32_t n, uint32_t selector, uint32_t required,
                          uint32_t forbidden, OBJ_tdst_GameObject** out, uint32_t capacity)
{
    // A capacity of 0 has to be refused here, because the lambda below stores before it compares
    // the count.
    if (!world || !asker || !capacity || !(asker->ul_IdentityFlags & OBJ_C_IdentityFlag_ZDE)) return 0;
    uint32_t count = 0;
    Walk(&world->st_EngineTables.st_ZDE, asker, {selector, required, forbidden}, [&](OBJ_tdst_GameObject* o) {
        if (COL_ZoneSwept(asker, p, q, o, n)) out[count++] = o;
        return count < capacity;
    });
    return count;
}
