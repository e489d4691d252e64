/*
 * Keeps the world's table of collision reports and answers questions about it: which objects met,
 * at what point, with what normal and material. COL_Report_Add appends at the context's count and
 * copies that count to the world, while the queries read the world's count, clamped to the table's
 * size. Most queries go through FirstMatch, which takes either a handle to a single report or a
 * mask scanned in table order, so the order of adding decides which report answers.
 * COL_Report_RemoveObject reorders the table, so indices, handles and pointers into it hold only
 * until then.
 */
#include "collision/COLreport.h"

#include <cmath>

#include "collision/COLcob.h"
#include "collision/COLcontext.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/WORld/WORworld.h"

namespace
{
// Together with kExcludableBits this covers every bit but 0x40000000, and the two sets do not
// overlap. A mask bit from this set must be present in the report.
constexpr uint32_t kRequiredBits = 0x3FF9C7FFu;
// Works the other way round: a report carrying one of these bits is refused unless the mask names
// that bit too. With 0x800 in the mask, reports with and without 0x800 both pass.
constexpr uint32_t kExcludableBits = 0x80063800u;
// Compared with the whole mask rather than tested as a bit, so a mask holding further bits is an
// ordinary report query.
constexpr uint32_t kMaterialOfLastRay = 0xFFFFu;
constexpr uint32_t kZoneStateQuery = 0x10000u;

COL_tdst_Report* Table(WOR_tdst_World* w) { return w ? w->pst_CollisionReports : nullptr; }
uint32_t Count(WOR_tdst_World* w)
{
    // A missing world or table counts as zero reports. The loops below rely on it: they fetch the
    // table pointer unchecked and never index it when it is null.
    return Table(w) ? (w->ul_NbReports < COL_Cul_MaxReports ? w->ul_NbReports : COL_Cul_MaxReports) : 0;
}

bool Names(const COL_tdst_Report& r, const OBJ_tdst_GameObject* o) { return r.pst_A == o || r.pst_B == o; }
OBJ_tdst_GameObject* Other(const COL_tdst_Report& r, const OBJ_tdst_GameObject* o)
{
    // Assumes the report names o; for an object on neither side it would answer A.
    return r.pst_A == o ? r.pst_B : r.pst_A;
}

/// Calls fn(report) for the handle's report, or for each report of the
/// object matching the mask in table order, until fn answers true; answers
/// the report that stopped it.
template <typename Fn>
COL_tdst_Report* FirstMatch(OBJ_tdst_GameObject* o, WOR_tdst_World* w, uint32_t mask, Fn fn)
{
    // A handle picks its report directly, without checking that the report names the object or
    // that its flags match. A callback that always answers false turns the scan into a visit of
    // every match.
    if (mask & COL_Cul_ReportHandle)
    {
        COL_tdst_Report* r = COL_Report_FromHandle(w, mask);
        return r && fn(*r) ? r : nullptr;
    }
    COL_tdst_Report* t = Table(w);
    for (uint32_t i = 0, n = Count(w); i < n; ++i)
        if (Names(t[i], o) && COL_Report_MatchMask(t[i].ul_Flags, mask) && fn(t[i])) return &t[i];
    return nullptr;
}

bool Always(const COL_tdst_Report&) { return true; }

COL_tdst_GameMaterial* MaterialOf(OBJ_tdst_GameObject* o, WOR_tdst_World* w, uint32_t mask)
{
    if (!w) return nullptr;
    if (mask == kMaterialOfLastRay) return w->st_LastRayHit.pst_Material;
    // Matching reports without a material are passed over, so a later one can still answer.
    COL_tdst_Report* r = FirstMatch(o, w, mask, [](const COL_tdst_Report& x) { return x.pst_Material != nullptr; });
    return r ? r->pst_Material : nullptr;
}

float FloatBits(uint32_t bits)
{
    float f;
    static_assert(sizeof f == sizeof bits);
    // Copying the bytes reinterprets the stored word without breaking the aliasing rules;
    // 0x3F800000 becomes 1.0.
    __builtin_memcpy(&f, &bits, sizeof f);
    return f;
}

bool SameMaterial(const COL_tdst_GameMaterial* a, const COL_tdst_GameMaterial* b)
{
    // Two null materials count as the same, a null and a non-null one do not. Distinct materials
    // are equal when their whole flag words agree.
    return a == b || (a && b && a->ul_Flags == b->ul_Flags);
}

/// Step 4 of adding: one earlier static wall of the same object, material
/// and nearly the same normal loses to the one with the larger push.
void SupersedeWalls(COL_tdst_Report* t, uint32_t index, const COL_tdst_Context* c)
{
    const uint32_t wall = COL_Cul_ReportStatic | COL_Cul_ReportWall;
    COL_tdst_Report& added = t[index];
    if ((added.ul_Flags & wall) != wall) return;
    // With a start index set, only reports from that index on can be superseded or supersede the
    // new one.
    const uint32_t from = c->b_UseStart ? c->ul_StartIndex : 0;
    for (uint32_t i = from; i < index; ++i)
    {
        COL_tdst_Report& old = t[i];
        if (old.pst_A != added.pst_A || (old.ul_Flags & wall) != wall) continue;
        if (!SameMaterial(old.pst_Material, added.pst_Material)) continue;
        // For unit normals 0.98 allows about 11 degrees between the two walls.
        if (MATH_f_DotProduct(&old.st_Normal, &added.st_Normal) <= 0.98f) continue;
        // Squared lengths are enough for the comparison. Pushes of 0.3 and 0.5 compare as 0.09 and
        // 0.25, so the 0.3 wall is marked; on a tie the older report is marked.
        if (MATH_f_SqrNormVector(&added.st_Push) < MATH_f_SqrNormVector(&old.st_Push))
            added.ul_Flags |= COL_Cul_ReportSuperseded;
        else
            old.ul_Flags |= COL_Cul_ReportSuperseded;
        // Only the first similar wall is settled, later ones keep their flags.
        return;
    }
}

OBJ_tdst_GameObject* MostOpposedWall(OBJ_tdst_GameObject* o, WOR_tdst_World* w, const MATH_tdst_Vector* dir,
                                     float tolerance, int32_t* index, uint32_t excluded)
{
    if (index) *index = -1;
    // The dot product must fall below this limit, so a larger tolerance demands a more opposed
    // wall: 0.5 gives -0.499, and zero accepts any normal facing against dir.
    const float limit = tolerance == 0.0f ? 0.0f : 0.001f - tolerance;
    COL_tdst_Report* t = Table(w);
    OBJ_tdst_GameObject* best = nullptr;
    float bestDot = limit;
    for (uint32_t i = 0, n = Count(w); i < n; ++i)
    {
        const COL_tdst_Report& r = t[i];
        // Only reports where the object is side A count, since the normal is used without
        // flipping.
        if (r.pst_A != o || !(r.ul_Flags & COL_Cul_ReportWall) || (r.ul_Flags & excluded) || !r.pst_B) continue;
        const float d = MATH_f_DotProduct(&r.st_Normal, dir);
        // The strict comparison keeps the earliest report on a tie.
        if (d < bestDot)
        {
            bestDot = d;
            best = r.pst_B;
            if (index) *index = int32_t(i);
        }
    }
    return best;
}

bool Near(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b)
{
    return std::fabs(a.x - b.x) <= 0.001f && std::fabs(a.y - b.y) <= 0.001f && std::fabs(a.z - b.z) <= 0.001f;
}
}  // namespace

bool COL_Report_MatchMask(uint32_t flags, uint32_t mask)
{
    // Strict match: every required bit of the mask must be set. Mask 0x3 refuses a report flagged
    // 0x1, which the loose match accepts.
    const uint32_t required = mask & kRequiredBits;
    const uint32_t excluded = kExcludableBits & ~mask;
    return (flags & required) == required && !(flags & excluded);
}

bool COL_Report_MatchMaskLoose(uint32_t flags, uint32_t mask)
{
    const uint32_t required = mask & kRequiredBits;
    const uint32_t excluded = kExcludableBits & ~mask;
    // One of the required bits is enough, and a mask without any accepts every report that is not
    // excluded.
    return !(flags & excluded) && (!required || (flags & required));
}

COL_tdst_Report* COL_Report_FromHandle(WOR_tdst_World* w, uint32_t handle)
{
    if (!(handle & COL_Cul_ReportHandle)) return nullptr;
    // The low 16 bits are the table index. It is checked against the current count, so a handle
    // past the end answers null, but one kept across a removal may name a different report.
    const uint32_t index = handle & 0xFFFFu;
    return index < Count(w) ? &Table(w)[index] : nullptr;
}

void COL_Report_Add(const MATH_tdst_Vector* point, const MATH_tdst_Vector* normal, const MATH_tdst_Vector* push,
                    uint32_t value, uint32_t flags, int32_t triangle, int32_t element, COL_tdst_Context* c)
{
    WOR_tdst_World* w = c->pst_World;
    const uint32_t index = c->ul_NbReports;
    // A full table drops the report silently and leaves both counts as they are.
    if (index >= COL_Cul_MaxReports || !Table(w)) return;
    COL_tdst_Report& r = w->pst_CollisionReports[index];
    r.st_Point = *point;
    r.st_Push = *push;
    r.st_Normal = *normal;
    r.pst_A = c->pst_A;
    r.pst_B = c->pst_B;
    r.ul_Flags = flags;
    r.l_Triangle = triangle;
    r.l_Element = element;
    r.ul_Value = value;
    // The element is passed on only for triangle reports; otherwise the material is looked up from
    // the collision object alone.
    r.pst_Material = COL_GetGameMaterial(c->pst_Cob, (flags & COL_Cul_ReportTriangle) ? c->pst_Element : nullptr);
    // Only the low 16 bits of the material's flags are compared with the zone set's filter mask.
    // The report is still stored, but marked, and the queries decide whether to accept it.
    if (r.pst_Material && c->pst_ZoneSet && (r.pst_Material->ul_Flags & 0xFFFFu & c->pst_ZoneSet->uw_FilterMask))
        r.ul_Flags |= COL_Cul_ReportFiltered;
    // Runs once the material is filled in, because the comparison needs it, and looks only at
    // entries before index.
    SupersedeWalls(w->pst_CollisionReports, index, c);
    c->ul_NbReports = index + 1;
    w->ul_NbReports = index + 1;
}

bool COL_Report_ObjectHas(OBJ_tdst_GameObject* o, WOR_tdst_World* w, uint32_t mask)
{
    // This bit asks about the object's zone set instead of the reports, so it is answered first
    // and the rest of the mask is ignored.
    if (mask & kZoneStateQuery)
    {
        COL_tdst_ObjectCollision* col = o && o->pst_Extended ? o->pst_Extended->pst_Collision : nullptr;
        return col && col->pst_ZoneSet && (col->pst_ZoneSet->uw_State & 0x2u);
    }
    return FirstMatch(o, w, mask, Always) != nullptr;
}

bool COL_Report_GetNormal(OBJ_tdst_GameObject* o, WOR_tdst_World* w, MATH_tdst_Vector* out, uint32_t mask)
{
    // Cleared first, so a miss leaves a zero vector.
    MATH_InitVector(out, 0.0f, 0.0f, 0.0f);
    COL_tdst_Report* r = FirstMatch(o, w, mask, Always);
    if (!r) return false;
    // Normals are stored for side A, so an object on side B gets the opposite vector. A report
    // named by handle gives its normal as stored.
    const bool negate = !(mask & COL_Cul_ReportHandle) && r->pst_A != o;
    MATH_ScaleVector(out, &r->st_Normal, negate ? -1.0f : 1.0f);
    return true;
}

bool COL_Report_GetAverageNormal(OBJ_tdst_GameObject* o, WOR_tdst_World* w, uint32_t mask, MATH_tdst_Vector* out)
{
    MATH_tdst_Vector sum = {0.0f, 0.0f, 0.0f};
    bool any = false;
    FirstMatch(o, w, mask, [&](const COL_tdst_Report& r) {
        // Sums the normals as stored, with no flip for side B.
        MATH_AddVector(&sum, &sum, &r.st_Normal);
        any = true;
        return false;
    });
    // Opposite normals such as (1,0,0) and (-1,0,0) cancel out, and dividing by the zero length
    // must be avoided, so the first match's normal stands in. The reduced mask loses the handle
    // bit and the permitting bits, so this second search refuses every report carrying an
    // excludable bit.
    if (sum.x == 0.0f && sum.y == 0.0f && sum.z == 0.0f)
        COL_Report_GetNormal(o, w, out, mask & kRequiredBits);
    else
        MATH_ScaleVector(out, &sum, 1.0f / MATH_f_NormVector(&sum));
    return any;
}

bool COL_Report_GetAveragePoint(OBJ_tdst_GameObject* o, WOR_tdst_World* w, uint32_t mask, MATH_tdst_Vector* out)
{
    MATH_tdst_Vector sum = {0.0f, 0.0f, 0.0f};
    uint32_t n = 0;
    FirstMatch(o, w, mask, [&](const COL_tdst_Report& r) {
        MATH_AddVector(&sum, &sum, &r.st_Point);
        ++n;
        return false;
    });
    if (n)
        MATH_ScaleVector(out, &sum, 1.0f / float(n));
    else
        MATH_InitVector(out, 0.0f, 0.0f, 0.0f);
    return n != 0;
}

bool COL_Report_FindNormal(OBJ_tdst_GameObject* o, WOR_tdst_World* w, uint32_t mask, const MATH_tdst_Vector* dir,
                           float tolerance, MATH_tdst_Vector* out)
{
    COL_tdst_Report* r = FirstMatch(o, w, mask, [&](const COL_tdst_Report& x) {
        // The absolute value accepts normals along dir or against it. The first such report in
        // table order wins, not the best aligned, and on a miss out is left untouched.
        return std::fabs(MATH_f_DotProduct(&x.st_Normal, dir)) > tolerance;
    });
    if (!r) return false;
    const bool negate = !(mask & COL_Cul_ReportHandle) && r->pst_A != o;
    MATH_ScaleVector(out, &r->st_Normal, negate ? -1.0f : 1.0f);
    return true;
}

MATH_tdst_Vector* COL_Report_GetPoint(OBJ_tdst_GameObject* o, WOR_tdst_World* w, uint32_t mask)
{
    // Handled apart from the scan because a handle answers its point even when that is zero, while
    // the scan takes a zero point as none. The result points into the table itself.
    if (mask & COL_Cul_ReportHandle)
    {
        COL_tdst_Report* r = COL_Report_FromHandle(w, mask);
        return r ? &r->st_Point : nullptr;
    }
    COL_tdst_Report* r = FirstMatch(o, w, mask, [](const COL_tdst_Report& x) {
        return x.st_Point.x != 0.0f || x.st_Point.y != 0.0f || x.st_Point.z != 0.0f;
    });
    return r ? &r->st_Point : nullptr;
}

OBJ_tdst_GameObject* COL_Report_GetOtherObject(OBJ_tdst_GameObject* o, WOR_tdst_World* w, uint32_t mask)
{
    if (mask & COL_Cul_ReportHandle)
    {
        COL_tdst_Report* r = COL_Report_FromHandle(w, mask);
        // Answers B unless the object is B, so an object on neither side gets B here.
        return r ? (r->pst_B == o ? r->pst_A : r->pst_B) : nullptr;
    }
    COL_tdst_Report* r = FirstMatch(o, w, mask, [o](const COL_tdst_Report& x) { return Other(x, o) != nullptr; });
    return r ? Other(*r, o) : nullptr;
}

OBJ_tdst_GameObject* COL_Report_FindOther(OBJ_tdst_GameObject* o, WOR_tdst_World* w, uint32_t mask, uint32_t second)
{
    // Reports with these bits never count; without the filtered bit in mask the skipped set is
    // 0x80043000.
    const uint32_t skip = 0x80040000u | ((mask & COL_Cul_ReportFiltered) ? 0u : 0x3000u);
    COL_tdst_Report* t = Table(w);
    OBJ_tdst_GameObject* fallback = nullptr;
    for (uint32_t i = 0, n = Count(w); i < n; ++i)
    {
        const COL_tdst_Report& r = t[i];
        if ((r.ul_Flags & skip) || !Names(r, o)) continue;
        if ((r.ul_Flags & mask) == mask) return Other(r, o);
        // The first report matching mask ends the search, but each match of second overwrites the
        // one before, so the last of them is the fallback.
        if ((r.ul_Flags & second) == second) fallback = Other(r, o);
    }
    return fallback;
}

uint32_t COL_Report_GetMaterialFlags(OBJ_tdst_GameObject* o, WOR_tdst_World* w, uint32_t mask)
{
    const COL_tdst_GameMaterial* m = MaterialOf(o, w, mask);
    return m ? m->ul_Flags : 0u;
}

float COL_Report_GetMaterialValue1(OBJ_tdst_GameObject* o, WOR_tdst_World* w, uint32_t mask)
{
    const COL_tdst_GameMaterial* m = MaterialOf(o, w, mask);
    return m ? FloatBits(m->ul_Value1) : 0.0f;
}

float COL_Report_GetMaterialValue2(OBJ_tdst_GameObject* o, WOR_tdst_World* w, uint32_t mask)
{
    const COL_tdst_GameMaterial* m = MaterialOf(o, w, mask);
    return m ? FloatBits(m->ul_Value2) : 0.0f;
}

uint8_t COL_Report_GetMaterialValue(OBJ_tdst_GameObject* o, WOR_tdst_World* w, uint32_t mask)
{
    const COL_tdst_GameMaterial* m = MaterialOf(o, w, mask);
    return m ? m->uc_Value : 0;
}

uint8_t COL_Report_GetMaterialType(OBJ_tdst_GameObject* o, WOR_tdst_World* w, uint32_t mask)
{
    const COL_tdst_GameMaterial* m = MaterialOf(o, w, mask);
    return m ? m->uc_Type : 0;
}

int32_t COL_Report_GetMaterialId(OBJ_tdst_GameObject* o, WOR_tdst_World* w, uint32_t mask)
{
    const COL_tdst_GameMaterial* m = MaterialOf(o, w, mask);
    // An id of 0xFFFF counts as no id and answers -1, like a missing material.
    return m && m->uw_Id != 0xFFFFu ? int32_t(m->uw_Id) : -1;
}

int32_t COL_Report_FindByMaterialFlags(OBJ_tdst_GameObject* o, WOR_tdst_World* w, uint32_t mask, uint32_t bits)
{
    COL_tdst_Report* r = FirstMatch(o, w, mask, [bits](const COL_tdst_Report& x) {
        return x.pst_Material && (x.pst_Material->ul_Flags & bits);
    });
    // The table index with the handle bit added, ready to be used as the mask of the other
    // queries.
    return r ? int32_t(uint32_t(r - Table(w)) | COL_Cul_ReportHandle) : -1;
}

int32_t COL_Report_FindByMaterialId(OBJ_tdst_GameObject* o, WOR_tdst_World* w, uint32_t mask, uint32_t id)
{
    COL_tdst_Report* r = FirstMatch(o, w, mask, [id](const COL_tdst_Report& x) {
        return x.pst_Material && x.pst_Material->uw_Id == id;
    });
    return r ? int32_t(uint32_t(r - Table(w)) | COL_Cul_ReportHandle) : -1;
}

MATH_tdst_Vector COL_Report_FindMaterialPoint(OBJ_tdst_GameObject* o, WOR_tdst_World* w, uint32_t bits,
                                              int32_t* index)
{
    if (index) *index = -1;
    COL_tdst_Report* t = Table(w);
    for (uint32_t i = 0, n = Count(w); i < n; ++i)
    {
        const COL_tdst_Report& r = t[i];
        if (!Names(r, o) || (r.ul_Flags & 0xF0000u) || !r.pst_Material || !(r.pst_Material->ul_Flags & bits)) continue;
        // A plain table index without the handle bit. It also tells a report whose point is the
        // origin from no report at all.
        if (index) *index = int32_t(i);
        return r.st_Point;
    }
    return MATH_tdst_Vector{0.0f, 0.0f, 0.0f};
}

OBJ_tdst_GameObject* COL_Report_FindNearestWall(OBJ_tdst_GameObject* o, WOR_tdst_World* w,
                                                const MATH_tdst_Vector* dir, float tolerance, int32_t* index)
{
    // Ranks walls by direction, not distance. Compared with COL_Report_FindMostOpposed it also
    // refuses 0x1000 and 0x800, but accepts 0x20000.
    return MostOpposedWall(o, w, dir, tolerance, index, 0x80053800u);
}

OBJ_tdst_GameObject* COL_Report_FindMostOpposed(OBJ_tdst_GameObject* o, WOR_tdst_World* w,
                                                const MATH_tdst_Vector* dir, float tolerance, int32_t* index)
{
    return MostOpposedWall(o, w, dir, tolerance, index, 0x80072000u);
}

uint32_t COL_Report_CollectOthers(WOR_tdst_World* w, OBJ_tdst_GameObject* o, uint32_t mask, OBJ_tdst_GameObject** out,
                                  uint32_t capacity)
{
    uint32_t count = 0;
    COL_tdst_Report* t = Table(w);
    for (uint32_t i = 0, n = Count(w); i < n && count < capacity; ++i)
    {
        const COL_tdst_Report& r = t[i];
        if (!Names(r, o) || !COL_Report_MatchMaskLoose(r.ul_Flags, mask)) continue;
        OBJ_tdst_GameObject* other = Other(r, o);
        // A null other side is treated as already known, which keeps it out of the list.
        bool known = !other;
        for (uint32_t k = 0; k < count && !known; ++k) known = out[k] == other;
        if (!known) out[count++] = other;
    }
    return count;
}

uint32_t COL_Report_CollectPoints(WOR_tdst_World* w, OBJ_tdst_GameObject* o, MATH_tdst_Vector* out,
                                  uint32_t capacity, uint32_t mask)
{
    uint32_t count = 0;
    COL_tdst_Report* t = Table(w);
    for (uint32_t i = 0, n = Count(w); i < n && count < capacity; ++i)
        if (Names(t[i], o) && COL_Report_MatchMaskLoose(t[i].ul_Flags, mask)) out[count++] = t[i].st_Point;
    return count;
}

uint32_t COL_Report_CollectDistinctNormals(OBJ_tdst_GameObject* o, WOR_tdst_World* w, MATH_tdst_Vector* out,
                                           uint32_t capacity, uint32_t mask)
{
    // The distinct normals are kept aside so that counting does not depend on
    // the caller's room.
    MATH_tdst_Vector seen[COL_Cul_MaxReports];
    uint32_t count = 0;
    FirstMatch(o, w, mask, [&](const COL_tdst_Report& r) {
        for (uint32_t k = 0; k < count; ++k)
            if (Near(seen[k], r.st_Normal)) return false;
        // Counting goes on past capacity, so the result may exceed the number written to out.
        if (out && count < capacity) out[count] = r.st_Normal;
        seen[count++] = r.st_Normal;
        return false;
    });
    return count;
}

uint32_t COL_Report_CountDistinctNormals(OBJ_tdst_GameObject* o, WOR_tdst_World* w, uint32_t mask)
{
    return COL_Report_CollectDistinctNormals(o, w, nullptr, 0, mask);
}

uint32_t COL_Report_CollectTouching(OBJ_tdst_GameObject* o, WOR_tdst_World* w, OBJ_tdst_GameObject** out,
                                    uint32_t capacity, const MATH_tdst_Vector* dir, uint32_t required)
{
    if (!o || !(o->ul_IdentityFlags & OBJ_C_IdentityFlag_ColMap)) return 0;
    const bool useDir = dir && (dir->x != 0.0f || dir->y != 0.0f || dir->z != 0.0f);
    uint32_t count = 0;
    COL_tdst_Report* t = Table(w);
    for (uint32_t i = 0, n = Count(w); i < n && count < capacity; ++i)
    {
        const COL_tdst_Report& r = t[i];
        // Looks from side B only and lists each A per report, so an object with several reports
        // appears several times.
        if (r.pst_B != o || (r.ul_Flags & required) != required) continue;
        if (useDir && MATH_f_DotProduct(&r.st_Normal, dir) <= 0.0f) continue;
        out[count++] = r.pst_A;
    }
    return count;
}

void COL_Report_RemoveObject(OBJ_tdst_GameObject* o, WOR_tdst_World* w)
{
    if (!o || !(o->ul_IdentityFlags & (OBJ_C_IdentityFlag_ColMap | OBJ_C_IdentityFlag_ZDM))) return;
    COL_tdst_Report* t = Table(w);
    uint32_t n = Count(w);
    for (uint32_t i = 0; i < n;)
    {
        // The last report fills the gap and the index stays put, because the moved report may name
        // the object as well. With five reports and a match at 1, report 4 moves to 1 and is
        // tested next.
        if (Names(t[i], o))
            t[i] = t[--n];
        else
            ++i;
    }
    // Leaves before the world is written to, since a null world also gives a null table.
    if (!t) return;
    w->ul_NbReports = n;
    // The context's count decides where the next report goes. Left higher, it would append beyond
    // the shortened table and bring the removed slots back into the world's count.
    if (COL_gst_Context.pst_World == w && COL_gst_Context.ul_NbReports > n) COL_gst_Context.ul_NbReports = n;
}

OBJ_tdst_GameObject* COL_FindZoneObject(OBJ_tdst_GameObject* o, WOR_tdst_World* w, uint32_t preferred,
                                        uint32_t fallback)
{
    return COL_Report_FindOther(o, w, preferred, fallback);
}
