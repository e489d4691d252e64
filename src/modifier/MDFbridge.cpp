// Sagging bridge (modifier type 29).

#include "modifier/MDFbridge.h"

#include <cstdint>
#include <cstring>

#include "anim/ANIplayer.h"
#include "collision/COLcob.h"
#include "collision/COLlineevent.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/OBJects/OBJhierarchy.h"
#include "engine/OBJects/OBJmemory.h"
#include "engine/WORld/WORworld.h"
#include "modifier/MDFgeometry.h"
#include "modifier/MDFwind.h"
#include "sdk/MATHs/MATHvalue.h"

namespace
{
using namespace MATH_Val;

// Simulates a sagging polyline and bends a mesh, its collision points and its movable line events
// after it. BridgeLoad fills the point arrays and the two vertex tables, and BridgeReinit puts the
// points back at rest. BridgeApply then works in a fixed order: step the inner points, let Relax
// restore segment lengths, let Standing carry objects and store their weight in pst_Forces, turn
// positions into pst_Offsets, and blend those into the meshes. The weight stored in one call
// therefore bends the polyline in the next. Points are kept in the owner's space, so Standing
// converts objects into it and motion out of it.
float RunAxis(const MDF_tdst_Bridge* d, const V& v) { return (d->ul_Flags & 0x2u) ? v.y : v.x; }
// Drops the component along the bridge, so the mesh and the carried objects sag and sway but do
// not slide along it.
void ClearRunAxis(const MDF_tdst_Bridge* d, V* v)
{
    if (d->ul_Flags & 0x2u)
        v->y = 0.0f;
    else
        v->x = 0.0f;
}

// Nulls every pointer and zeroes the counts because BridgeLoad calls this on a live block before
// refilling it, and BridgeDestroy calls it again later.
void BridgeFreeArrays(MDF_tdst_Bridge* d)
{
    for (V** a : {&d->pst_Rest, &d->pst_Pos, &d->pst_Prev, &d->pst_Offsets, &d->pst_Forces})
    {
        OBJ_Free(*a);
        *a = nullptr;
    }
    OBJ_Free(d->pst_VertexTable);
    OBJ_Free(d->pst_CollisionTable);
    d->pst_VertexTable = d->pst_CollisionTable = nullptr;
    d->ul_PointCount = d->ul_VertexCount = d->ul_CollisionCount = 0;
}

void BridgeCreate(OBJ_tdst_GameObject*, MDF_tdst_Modifier* m, const void* source)
{
    auto* d = static_cast<MDF_tdst_Bridge*>(MDF_AllocData(m, sizeof(MDF_tdst_Bridge), source));
    if (source)
    {
        // A copy gets arrays and tables of its own.
        const auto* s = static_cast<const MDF_tdst_Bridge*>(source);
        uint32_t n = s->ul_PointCount;
        d->pst_Rest = MDF_CopyArray(s->pst_Rest, n);
        d->pst_Pos = MDF_CopyArray(s->pst_Pos, n);
        d->pst_Prev = MDF_CopyArray(s->pst_Prev, n);
        d->pst_Offsets = MDF_CopyArray(s->pst_Offsets, n);
        d->pst_Forces = MDF_CopyArray(s->pst_Forces, n);
        d->pst_VertexTable = MDF_CopyArray(s->pst_VertexTable, s->ul_VertexCount);
        d->pst_CollisionTable = MDF_CopyArray(s->pst_CollisionTable, s->ul_CollisionCount);
        // The standing lists belong to the source's own situation; the copy starts with none, so
        // the first objects found on it count as arrivals.
        d->ul_StandingCount = d->ul_PrevStandingCount = 0;
    }
    d->ul_Flags = 2;
    d->f_SegmentLength = 0.0f;
    d->st_Gravity = V{0.0f, 0.0f, -25.0f};
    d->f_Weight = 60.0f;
    d->f_WindScale = 20.0f;
    m->ul_Flags = 0;
}

// The arrays are reached through the data block, so they have to go before it.
void BridgeDestroy(MDF_tdst_Modifier* m)
{
    if (auto* d = static_cast<MDF_tdst_Bridge*>(m->p_Data)) BridgeFreeArrays(d);
    MDF_FreeData(m);
}

void BridgeReinit(MDF_tdst_Modifier* m)
{
    auto* d = static_cast<MDF_tdst_Bridge*>(m->p_Data);
    if (!d) return;
    // Velocity is the difference between pst_Pos and pst_Prev, so setting both to the rest
    // position also stops all motion.
    for (uint32_t i = 0; i < d->ul_PointCount; ++i) d->pst_Pos[i] = d->pst_Prev[i] = d->pst_Rest[i];
    d->ul_StandingCount = 0;
    // Neither BridgeCreate nor BridgeLoad assigns these two values, and BridgeApply derives its
    // time step from them.
    d->f_StepSmoothing = 0.05f;
    d->f_SmoothedStep = 1.0f / 30.0f;
    // Forgets an earlier rewind, which would otherwise make the next BridgeApply exchange
    // positions and previous positions.
    d->ul_Flags &= ~0x4u;
    // Bit 0x4 of the owner's extra flag word, held by the recorder's word and
    // by the event-track record: its tracks play only while it is shown.
    if (OBJ_tdst_Extended* e = m->pst_Owner ? m->pst_Owner->pst_Extended : nullptr)
    {
        e->uw_RecordFlags |= 0x4u;
        if (e->pst_Events) e->pst_Events->uw_ExtraFlags |= 0x4u;
    }
}

// Pulls each segment back toward f_SegmentLength. Correcting one segment disturbs its neighbour,
// so three passes only approach the target. The correction e is as long as the error: with L = 1
// and points 1.2 apart it is 0.2 long, and two inner points move 0.1 each toward one another. A
// segment that is too short gives a negative factor and is pushed apart. Next to an end, the inner
// point takes the whole correction. Needs at least three points, or the first branch would move
// the last one.
void Relax(MDF_tdst_Bridge* d)
{
    uint32_t n = d->ul_PointCount;
    float L = d->f_SegmentLength;
    for (int pass = 0; pass < 3; ++pass)
        for (uint32_t s = 0; s + 1 < n; ++s)
        {
            V& a = d->pst_Pos[s];
            V& b = d->pst_Pos[s + 1];
            V D = Sub(b, a);
            float len = MATH_f_NormVector(&D);
            // Coincident points give no direction and would divide by zero, so the segment is left
            // as it is.
            if (len == 0.0f) continue;
            V e = Scale(D, (len - L) / len);
            if (s == 0)
                b = Sub(b, e);  // the first point is fixed
            else if (s + 2 == n)
                a = Add(a, e);  // so is the last
            else
            {
                a = Add(a, Scale(e, 0.5f));
                b = Sub(b, Scale(e, 0.5f));
            }
        }
}

/// Moves a standing object with the polyline: its position, its collision
/// record's stored matrix and, for an animated object that keeps an extra
/// matrix, that matrix and the bones of its skeleton.
void Carry(OBJ_tdst_GameObject* o, const V& by)
{
    o->pst_Matrices->T = Add(o->pst_Matrices->T, by);
    COL_tdst_ObjectCollision* col = o->pst_Extended ? o->pst_Extended->pst_Collision : nullptr;
    // The zone set may point at the object's own matrix, which has already moved; adding the
    // motion again would carry it twice.
    if (col && col->pst_ZoneSet && col->pst_ZoneSet->pst_Matrix && col->pst_ZoneSet->pst_Matrix != o->pst_Matrices)
        col->pst_ZoneSet->pst_Matrix->T = Add(col->pst_ZoneSet->pst_Matrix->T, by);
    if (!(o->ul_IdentityFlags & OBJ_C_IdentityFlag_Anims) || !(o->ul_IdentityFlags & OBJ_C_IdentityFlag_ExtraMatrix)) return;
    if (MATH_tdst_Matrix* extra = OBJ_GetExtraMatrix(o)) extra->T = Add(extra->T, by);
    const ANI_tdst_Anim* anim = ANI_GetAnim(o);
    const GRP_tdst_Group* skeleton = anim ? anim->pst_Skeleton : nullptr;
    for (int32_t b = 0; skeleton && skeleton->ppst_Objects && b < skeleton->l_Count; ++b)
    {
        OBJ_tdst_GameObject* bone = skeleton->ppst_Objects[b];
        // The skeleton group can contain the object itself, which must not move a second time.
        if (bone && bone != o && bone->pst_Matrices) bone->pst_Matrices->T = Add(bone->pst_Matrices->T, by);
    }
}

// Collects the objects touching the owner, loads the polyline with their weight and moves them by
// what the polyline did in this step. Runs after Relax, so the motion it reads is the final one.
// Objects entered earlier through MDF_Bridge_AddStanding are handled together with those from the
// reports.
void Standing(MDF_tdst_Modifier* m, MDF_tdst_Bridge* d)
{
    OBJ_tdst_GameObject* owner = m->pst_Owner;
    WOR_tdst_World* w = WOR_gpst_CurrentWorld;
    if (w && w->pst_CollisionReports)
    {
        uint32_t count = w->ul_NbReports < COL_Cul_MaxReports ? w->ul_NbReports : COL_Cul_MaxReports;
        for (uint32_t i = 0; i < count; ++i)
        {
            const COL_tdst_Report& r = w->pst_CollisionReports[i];
            if (!(r.ul_Flags & 0x40u) || (r.ul_Flags & 0x80043000u)) continue;
            // The owner can be on either side of a report. Repeated reports of one object are
            // harmless, because MDF_Bridge_AddStanding enters it once.
            if (r.pst_A == owner && r.pst_B)
                MDF_Bridge_AddStanding(d, r.pst_B);
            else if (r.pst_B == owner && r.pst_A)
                MDF_Bridge_AddStanding(d, r.pst_A);
        }
    }
    MATH_tdst_Matrix inv;
    MATH_InvertMatrix(&inv, owner->pst_Matrices);
    for (uint32_t k = 0; k < d->ul_StandingCount; ++k)
    {
        OBJ_tdst_GameObject* o = d->apst_Standing[k];
        if (!o || !o->pst_Matrices) continue;
        V local;
        MATH_TransformPoint(&local, &inv, &o->pst_Matrices->T);
        float f = 0.0f;
        uint32_t i = MDF_Bridge_FindSegment(d, &f, &local);
        // Outside the polyline the search returns the point count. An accepted i is at most the
        // count minus two, so i + 1 below stays in range.
        if (i >= d->ul_PointCount) continue;
        // Splits the weight between the segment's two points by nearness: with f = 0.25 and a
        // weight of 60, point i gets 45 and point i + 1 gets 15. BridgeApply adds this to gravity
        // in its next step.
        d->pst_Forces[i].z -= (1.0f - f) * d->f_Weight;
        d->pst_Forces[i + 1].z -= f * d->f_Weight;
        // The motion of both points since the previous step, blended with the same fraction, is
        // the motion of the spot under the object.
        V mi = Sub(d->pst_Pos[i], d->pst_Prev[i]), mj = Sub(d->pst_Pos[i + 1], d->pst_Prev[i + 1]);
        V D = Add(mi, Scale(Sub(mj, mi), f));
        ClearRunAxis(d, &D);
        V world;
        MATH_RotateVector(&world, owner->pst_Matrices, &D);
        Carry(o, world);
        // The sound plays only for an object missing from the previous call's list, so one that
        // leaves for a step and comes back is heard again.
        bool arrived = true;
        for (uint32_t p = 0; p < d->ul_PrevStandingCount; ++p)
            if (d->apst_PrevStanding[p] == o) arrived = false;
        if (arrived) MDF_gst_Services.pfn_PlaySound(owner, 2, 0x60068u, 0);
    }
    d->ul_PrevStandingCount = d->ul_StandingCount;
    for (uint32_t k = 0; k < MDF_Cul_BridgeStanding; ++k) d->apst_PrevStanding[k] = d->apst_Standing[k];
    // Emptying the list means an object has to be reported again to keep loading the bridge and
    // being carried by it.
    d->ul_StandingCount = 0;
}

// The point count check keeps an unloaded or badly loaded bridge idle. The simulation also runs
// without drawable geometry; only the vertex blending is then skipped.
void BridgeApply(MDF_tdst_Modifier* m, GFX_tdst_Object* go)
{
    auto* d = static_cast<MDF_tdst_Bridge*>(m->p_Data);
    OBJ_tdst_GameObject* owner = m->pst_Owner;
    if (!d || (m->ul_Flags & MDF_Cul_Frozen) || !owner || !owner->pst_Matrices || d->ul_PointCount < 3) return;
    uint32_t n = d->ul_PointCount;
    float s = d->f_StepSmoothing;
    // Eases the step toward a constant 1/30 rather than toward the measured frame time. Once at
    // 1/30 it stays there, whatever the smoothing value.
    d->f_SmoothedStep = (1.0f - s) * d->f_SmoothedStep + s * (1.0f / 30.0f);
    float h = d->f_SmoothedStep;
    bool rewinding = MDF_gst_Services.pfn_IsRewinding();
    // Remembered for the first call after the rewind, which exchanges the two position arrays at
    // the end.
    if (rewinding) d->ul_Flags |= 0x4u;
    COL_tdst_Cob* C = nullptr;
    if ((owner->ul_IdentityFlags & OBJ_C_IdentityFlag_ColMap) && owner->pst_Extended &&
        owner->pst_Extended->pst_Collision && owner->pst_Extended->pst_Collision->pst_CollisionSet)
    {
        COL_tdst_CobSet* set = owner->pst_Extended->pst_Collision->pst_CollisionSet;
        if (set->uc_Count && set->ppst_Cobs) C = set->ppst_Cobs[0];
    }
    MDF_tdst_GeometryView view{};
    MATH_tdst_Vector* points = nullptr;
    if (go && MDF_gpfn_GetGeometry(go, &view)) points = MDF_DrawPoints(&view, true);
    if (!rewinding)
    {
        V b = d->st_Gravity, wind;
        if (MDF_Wind_GetObjectWind(owner, &wind)) b = Add(Scale(wind, d->f_WindScale), d->st_Gravity);
        // The loop leaves out the first and last points, which hold the bridge up.
        for (uint32_t i = 1; i + 1 < n; ++i)
        {
            V force = Scale(Add(d->pst_Forces[i], b), h * h);
            // Verlet step: the new position is twice the current minus the previous, plus
            // acceleration times h squared. From rest with gravity -25 and h = 1/30, a point drops
            // 25/900, about 0.028.
            V next = Add(Sub(Scale(d->pst_Pos[i], 2.0f), d->pst_Prev[i]), force);
            d->pst_Prev[i] = d->pst_Pos[i];
            d->pst_Pos[i] = next;
            // Forces are used up here because Standing subtracts from them afterwards; without the
            // reset, the weight would grow with each step.
            d->pst_Forces[i] = V{};
        }
        Relax(d);
        Standing(m, d);
    }
    // Also done while rewinding, when no step is made, so the meshes follow whatever positions the
    // points hold.
    for (uint32_t i = 0; i < n; ++i)
    {
        d->pst_Offsets[i] = Sub(d->pst_Pos[i], d->pst_Rest[i]);
        ClearRunAxis(d, &d->pst_Offsets[i]);
    }
    if (points && d->pst_VertexTable)
    {
        // The table comes from the loaded record and the points from the geometry, so their
        // lengths may differ; the shorter one limits the loop.
        uint32_t count = d->ul_VertexCount < uint32_t(view.l_PointCount) ? d->ul_VertexCount : uint32_t(view.l_PointCount);
        for (uint32_t v = 0; v < count; ++v)
        {
            const MDF_tdst_BridgeEntry& e = d->pst_VertexTable[v];
            if (e.uc_Segment < n) points[v] = Add(points[v], MDF_Bridge_BlendOffset(d, e.uc_Segment, e.f_Weight));
        }
    }
    if (C && d->pst_CollisionTable && C->uc_Kind == COL_C_Kind_Triangles && C->p_KindData)
    {
        // Has to precede the loop: each collision point is rebuilt from its saved rest point, so
        // offsets do not pile up from call to call.
        COL_Triangles_KeepRestPoints(C);
        auto* t = static_cast<COL_tdst_Triangles*>(C->p_KindData);
        uint32_t count = d->ul_CollisionCount < t->ul_PointCount ? d->ul_CollisionCount : t->ul_PointCount;
        for (uint32_t v = 0; v < count && t->pst_SavedPoints; ++v)
        {
            const MDF_tdst_BridgeEntry& e = d->pst_CollisionTable[v];
            if (e.uc_Segment < n)
                t->pst_Points[v] = Add(t->pst_SavedPoints[v], MDF_Bridge_BlendOffset(d, e.uc_Segment, e.f_Weight));
        }
        // The movable line events of C follow too: each end from its rest point.
        if (COL_tdst_LineEventSet* events = C->pst_LineEvents)
            for (uint32_t k = 0; k < events->ul_Count && events->ppst_Elements; ++k)
            {
                COL_CLineEvent* le = events->ppst_Elements[k];
                if (!le || le->GetClassKind() != COL_C_LineEventClass_Movable) continue;
                auto* movable = static_cast<COL_CLineEventMovable*>(le);
                for (int end = 0; end < 2; ++end)
                {
                    const V& rest = *movable->GetInitialPoint(end);
                    float f = 0.0f;
                    // Line events have no table, so the segment is searched from the rest point
                    // each time. An end beyond the polyline goes back to its rest point.
                    uint32_t segment = MDF_Bridge_FindSegment(d, &f, &rest);
                    movable->ast_Points[end] =
                        segment < n ? Add(rest, MDF_Bridge_BlendOffset(d, segment, f)) : rest;
                }
            }
    }
    if (rewinding)
    {
        // Leaves the points without velocity, so the first step after the rewind does not inherit
        // any.
        for (uint32_t i = 0; i < n; ++i) d->pst_Prev[i] = d->pst_Pos[i];
        return;
    }
    // Happens once, at the end of the first step after a rewind. After the exchange the next step
    // starts from the older positions with the velocity reversed.
    if (d->ul_Flags & 0x4u)
    {
        d->ul_Flags &= ~0x4u;
        for (uint32_t i = 0; i < n; ++i)
        {
            V t = d->pst_Pos[i];
            d->pst_Pos[i] = d->pst_Prev[i];
            d->pst_Prev[i] = t;
        }
    }
}

// On failure the count and table stay as BridgeFreeArrays left them, so a count never stands
// without its block. An empty table is a success and leaves the pointer null.
bool ReadTable(OBJ_tdst_LoadCursor* c, uint32_t* count, MDF_tdst_BridgeEntry** table)
{
    uint32_t k = OBJ_Cursor_U32(c);
    // 5 bytes in the file, 8 in memory: past a 2.7 GB record the block would
    // outgrow the allocator's 32-bit size.
    if (!OBJ_Cursor_Fits(c, k, 5)) return false;
    if (uint64_t(k) * sizeof(MDF_tdst_BridgeEntry) > UINT32_MAX)
    {
        c->b_Bad = true;
        return false;
    }
    *count = k;
    if (!k) return true;
    *table = static_cast<MDF_tdst_BridgeEntry*>(OBJ_p_Alloc(uint32_t(k * sizeof(MDF_tdst_BridgeEntry))));
    for (uint32_t i = 0; i < k; ++i)
    {
        (*table)[i].uc_Segment = OBJ_Cursor_U8(c);
        (*table)[i].f_Weight = OBJ_Cursor_Float(c);
    }
    return true;
}

// Returns the number of bytes read. A first word other than zero ends the load after 4 bytes and
// leaves the data untouched.
uint32_t BridgeLoad(MDF_tdst_Modifier* m, MDF_tdst_LoadContext* ctx)
{
    auto* d = static_cast<MDF_tdst_Bridge*>(m->p_Data);
    OBJ_tdst_LoadCursor* c = &ctx->c;
    const uint8_t* start = c->pc;
    if (OBJ_Cursor_U32(c) != 0) return 4;
    d->ul_Flags = OBJ_Cursor_U32(c);
    uint32_t n = OBJ_Cursor_U32(c);
    d->f_SegmentLength = OBJ_Cursor_Float(c);
    d->f_Weight = OBJ_Cursor_Float(c);
    d->f_WindScale = OBJ_Cursor_Float(c);
    OBJ_Cursor_Vector(c, &d->st_Gravity);
    // Done before the checks, so a refused record leaves a point count of zero and BridgeApply
    // does nothing.
    BridgeFreeArrays(d);
    // The relaxation needs a first and a last segment apart: three points at least.
    if (c->b_Bad || n < 3 || !OBJ_Cursor_Fits(c, n, 12))
    {
        c->b_Bad = true;
        return uint32_t(c->pc - start);
    }
    for (V** a : {&d->pst_Rest, &d->pst_Pos, &d->pst_Prev, &d->pst_Offsets, &d->pst_Forces})
        *a = static_cast<V*>(OBJ_p_Alloc(uint32_t(n * sizeof(V))));
    d->ul_PointCount = n;
    for (uint32_t i = 0; i < n; ++i)
    {
        OBJ_Cursor_Vector(c, &d->pst_Rest[i]);
        d->pst_Pos[i] = d->pst_Prev[i] = d->pst_Rest[i];
    }
    // Read only to step over the word, so that the cursor stands at the first table.
    OBJ_Cursor_U32(c, LOA_C_StreamAbsent);
    // The second table follows the first directly, so it can be located only when the first was
    // read whole.
    if (ReadTable(c, &d->ul_VertexCount, &d->pst_VertexTable))
        ReadTable(c, &d->ul_CollisionCount, &d->pst_CollisionTable);
    return uint32_t(c->pc - start);
}
}  // namespace

MDF_tdst_Bridge* MDF_FindType29(OBJ_tdst_GameObject* object)
{
    MDF_tdst_Modifier* m = MDF_FindModifier(object, 29, true, 0);
    return m ? static_cast<MDF_tdst_Bridge*>(m->p_Data) : nullptr;
}

// Keeps each object once and holds at most five; further objects are ignored, so they neither
// weigh on the bridge nor are carried.
void MDF_Bridge_AddStanding(MDF_tdst_Bridge* d, OBJ_tdst_GameObject* object)
{
    if (!object || d->ul_StandingCount >= MDF_Cul_BridgeStanding) return;
    for (uint32_t i = 0; i < d->ul_StandingCount; ++i)
        if (d->apst_Standing[i] == object) return;
    d->apst_Standing[d->ul_StandingCount++] = object;
}

// Binary search along the run axis, which needs rest points in ascending order. With rest points
// at 0, 10, 20 and 30, a point at 12 narrows the range to 1 and 2 and gives segment 1 with
// fraction 0.2.
uint32_t MDF_Bridge_FindSegment(const MDF_tdst_Bridge* d, float* fraction, const MATH_tdst_Vector* point)
{
    uint32_t n = d->ul_PointCount;
    if (n < 2 || !d->pst_Rest) return n;
    float c = RunAxis(d, *point);
    float first = RunAxis(d, d->pst_Rest[0]), last = RunAxis(d, d->pst_Rest[n - 1]);
    // A point exactly on either end counts as outside. The negated form also turns away a NaN
    // coordinate.
    if (!(c > first && c < last)) return n;
    uint32_t lo = 0, hi = n - 1;
    // Throughout the loop the rest point at lo is at or before c and the one at hi is past it.
    while (hi - lo > 1)
    {
        uint32_t mid = (lo + hi) / 2;
        if (RunAxis(d, d->pst_Rest[mid]) <= c)
            lo = mid;
        else
            hi = mid;
    }
    float a = RunAxis(d, d->pst_Rest[lo]), b = RunAxis(d, d->pst_Rest[lo + 1]);
    if (fraction) *fraction = b != a ? (c - a) / (b - a) : 0.0f;
    return lo;
}

// Uses the offsets of the latest BridgeApply, and the segment must be below the point count, which
// the callers check. Offsets of -1 and -3 with a weight of 0.25 blend to -1.5.
MATH_tdst_Vector MDF_Bridge_BlendOffset(const MDF_tdst_Bridge* d, uint32_t s, float w)
{
    const V& a = d->pst_Offsets[s];
    // The last point has no following offset: it takes its own.
    if (s + 1 >= d->ul_PointCount) return a;
    return Add(a, Scale(Sub(d->pst_Offsets[s + 1], a), w));
}

const MDF_tdst_Desc MDF_gst_Desc_Bridge = {29, BridgeCreate, BridgeDestroy, BridgeApply, MDF_EmptyOperation,
                                           BridgeLoad, BridgeReinit, nullptr};
