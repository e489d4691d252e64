// The soldier on the navigation grid: its own mark of 32 that follows it
// cell by cell (taken off its cell for the time of each of its readings),
// its samples of the cells around it, its push out of a wall cell, and the
// search of a free point for its teleport. A position that no grid covers
// reads as a free cell (0) and is never written.

#include "scripts/enemies/soldier/VeshManProcs.h"

#include <algorithm>
#include <cmath>

#include "ai/functions/AIFgrid.h"
#include "ai/functions/AIFmath.h"
#include "ai/functions/AIFobjposition.h"
#include "scripts/enemies/soldier/VeshManCells.h"
#include "scripts/enemies/soldier/VeshManCommon.h"
#include "scripts/enemies/soldier/VeshManVector.h"

using namespace enemy;
using namespace enemy::soldier;

namespace
{
/// The soldier keeps a mark in its cell and grids exist.
bool Marking(const Vars& v)
{
    return v.Get(b_GridMarked) && v.Get(b_GridRestore) && AI_EvalFunc_GRIDGetAllGridsCount_C() > 0;
}
}  // namespace

void VeshMan_fnv_RestoreGridCell(OBJ_tdst_GameObject* soldier)
{
    Target t(soldier, "VeshMan_fnv_RestoreGridCell");
    if (t && Marking(t.V())) SetCellValue(soldier, t.V().Get(v_GridCellPos), t.V().Get(i_GridRestoreValue));
}

void VeshMan_fnv_RemarkGridCell(OBJ_tdst_GameObject* soldier)
{
    Target t(soldier, "VeshMan_fnv_RemarkGridCell");
    if (t && Marking(t.V())) SetCellValue(soldier, t.V().Get(v_GridCellPos), cell::kWall);
}

void VeshMan_fnv_SampleCells(OBJ_tdst_GameObject* soldier)
{
    Target t(soldier, "VeshMan_fnv_SampleCells");
    if (!t) return;
    Vars& v = t.V();
    const MATH_tdst_Vector p = PosOf(soldier), s = SightOf(soldier);
    v.Set(v_Pos, p);
    v.Set(v_Sight, s);
    if (AI_EvalFunc_GRIDGetAllGridsCount_C() == 0) return;
    VeshMan_fnv_RestoreGridCell(soldier);
    // s x (0, 0, 1): the soldier's right.
    const MATH_tdst_Vector side{s.y, -s.x, 0.0f};
    v.Set(i_CellHere, CellValue(soldier, p));
    v.Set(i_CellRight, CellValue(soldier, {p.x + side.x, p.y + side.y, p.z}));
    v.Set(i_CellLeft, CellValue(soldier, {p.x - side.x, p.y - side.y, p.z}));
    v.Set(i_CellFront, CellValue(soldier, {p.x + s.x, p.y + s.y, p.z + s.z}));
    v.Set(i_CellBack, CellValue(soldier, {p.x - s.x, p.y - s.y, p.z - s.z}));
    VeshMan_fnv_RemarkGridCell(soldier);
}

void VeshMan_fnv_UpdateGridMark(OBJ_tdst_GameObject* soldier)
{
    Target t(soldier, "VeshMan_fnv_UpdateGridMark");
    if (!t || !t.V().Get(b_GridRestore) || AI_EvalFunc_GRIDGetAllGridsCount_C() == 0) return;
    Vars& v = t.V();
    const Vector pos = v.Get(v_Pos), old = v.Get(v_GridCellPos);
    Vector centre = kZero;
    if (!SnapToCell(soldier, pos, &centre))
    {
        // Off the grids no mark stands: the last cell gets its value back.
        VeshMan_fnv_RestoreGridCell(soldier);
        v.Set(b_GridMarked, 0);
        return;
    }
    if (AI2C_VectorsEqual(&centre, &old)) return;
    if (v.Get(b_GridMarked)) SetCellValue(soldier, old, v.Get(i_GridRestoreValue));
    const int32_t value = CellValue(soldier, pos);
    const bool free = !(value & cell::kWall);
    if (free)
    {
        SetCellValue(soldier, pos, cell::kWall);
        v.Set(i_GridRestoreValue, value);
    }
    v.Set(b_GridMarked, free ? 1 : 0);
    v.Set(v_GridCellPos, centre);
}

namespace
{
constexpr float kEdge = 0.50005f, kSearchEnd = 0.7073f, kSearchStep = 0.01f;

/// The point of the line from the cell's centre c along -dir whose larger
/// component is just past the cell's edge.
Vector PastEdge(const Vector& c, const Vector& dir, float z)
{
    const float k = kEdge / std::max(std::fabs(dir.x), std::fabs(dir.y));
    return {c.x - k * dir.x, c.y - k * dir.y, z};
}

void Place(OBJ_tdst_GameObject* self, const Vector& at)
{
    AI_EvalFunc_OBJSetPos_C(self, &at);
}

bool Walled(OBJ_tdst_GameObject* self, const Vector& at)
{
    return (CellValue(self, at) & cell::kWall) != 0;
}

/// Steps 1 to 3 of the push-out from a wall cell of centre c.
void PushOut(OBJ_tdst_GameObject* self, Vars& v, const Vector& p, const Vector& c)
{
    // From the cell's very centre the soldier steps back along its sight
    // (along -y for an object without one).
    Vector dir{c.x - p.x, c.y - p.y, 0.0f};
    if (dir.x == 0.0f && dir.y == 0.0f) dir = IsZero(SightOf(self)) ? Vector{0.0f, 1.0f, 0.0f} : SightOf(self);
    Vector at = PastEdge(c, dir, p.z);
    Place(self, at);
    if (!Walled(self, at)) return v.Set(v_LastFreeCellPos, at);
    Vector under = at;
    SnapToCell(self, at, &under);
    const Vector middle = Scale(Add(c, under), 0.5f), dir2{middle.x - at.x, middle.y - at.y, 0.0f};
    if (dir2.x != 0.0f || dir2.y != 0.0f)
    {
        at = PastEdge(c, dir2, p.z);
        Place(self, at);
        if (!Walled(self, at)) return v.Set(v_LastFreeCellPos, at);
    }
    Vector away{at.x - c.x, at.y - c.y, 0.0f};
    for (int32_t n = 1; float(n) * kSearchStep < kSearchEnd; ++n)
    {
        AI_EvalFunc_MATHSetVectorNorm_C(&away, float(n) * kSearchStep);
        const Vector probe = Add(at, away);
        if (CellValue(self, probe) != cell::kWall) return Place(self, probe);
    }
    Place(self, v.Get(v_LastFreeCellPos));
}
}  // namespace

void VeshMan_fnv_LeaveBlockedCell(OBJ_tdst_GameObject* soldier)
{
    Target t(soldier, "VeshMan_fnv_LeaveBlockedCell");
    if (!t) return;
    Vars& v = t.V();
    const int32_t id = v.Get(i_BehaviorId);
    const bool allowed = id != 13 && id != 14 && !v.Get(b_OnNetLink);
    VeshMan_fnv_RestoreGridCell(soldier);
    const Vector p = PosOf(soldier);
    Vector c = p;
    if (allowed && SnapToCell(soldier, p, &c) && Walled(soldier, p))
    {
        PushOut(soldier, v, p, c);
        VeshMan_fnv_SampleCells(soldier);
    }
    VeshMan_fnv_RemarkGridCell(soldier);
}

namespace
{
constexpr float kSampleSpan = 0.9f;
constexpr int32_t kMaxSamples = 4096;

bool Usable(OBJ_tdst_GameObject* self, const Vector& p)
{
    if (!OnGrid(self, p)) return false;
    const int32_t value = CellValue(self, p);
    return !(value & cell::kWall) && (value & cell::kNoStandPair) != cell::kNoStandPair && value != cell::kNoStand;
}

/// The farthest usable point from b in the first row round b that holds one.
Vector RowSearch(OBJ_tdst_GameObject* self, const Vector& a, const Vector& b, float rows)
{
    const Vector u = Flat(Sub(b, a)), w = Cross(u, kUp);
    for (int32_t k = 0; float(k) < rows && k < kMaxSamples; ++k)
    {
        Vector best = kZero;
        float farthest = 0.0f;
        for (int32_t j = -k; j <= k; ++j)
        {
            const Vector p = Sub(b, Add(Scale(u, float(k)), Scale(w, float(j))));
            const float d = Distance(p, b);
            if (d > farthest && Usable(self, p)) best = p, farthest = d;
        }
        if (farthest > 0.0f) return best;
    }
    return kZero;
}
}  // namespace

void VeshMan_fnv_FindFreePoint(OBJ_tdst_GameObject* soldier, Vector* out, float rows, float, const Vector* a,
                               const Vector* b)
{
    const char* const name = "VeshMan_fnv_FindFreePoint";
    *out = kZero;
    Target t(soldier, name);
    if (!t || !a || !b) return;
    if (!Finite(*a) || !Finite(*b))
    {
        Report(name, "the segment's ends are not numbers");
        return;
    }
    // Without a grid nothing is tested: the point asked for stays.
    if (AI_EvalFunc_GRIDGetAllGridsCount_C() == 0)
    {
        *out = *b;
        return;
    }
    VeshMan_fnv_RestoreGridCell(soldier);
    const float step = kSampleSpan / Distance(*a, *b);
    Vector last = *a;
    bool clear = true;
    for (int32_t s = 0; clear && float(s) * step < 1.0f; ++s)
    {
        const Vector p = AI_EvalFunc_MATHBlendVector_C(a, b, float(s) * step);
        clear = s < kMaxSamples && Usable(soldier, p);
        if (clear) last = p;
    }
    *out = clear ? last : RowSearch(soldier, *a, *b, rows);
    VeshMan_fnv_RemarkGridCell(soldier);
}
