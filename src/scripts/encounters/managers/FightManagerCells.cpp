// The fight manager's grid marks: the cell under each layout target carries
// the value 8 while the target stands on it, so that the soldiers place
// themselves around it and not on it; a cell whose value has the wall bit
// keeps its value. And the placement of an actor on free cells along the
// line from a point towards it.

#include "scripts/encounters/managers/FightManagerProcs.h"

#include <cmath>

#include "ai/AIhandles.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFgrid.h"
#include "ai/functions/AIFobjflags.h"
#include "ai/functions/AIFobjposition.h"
#include "scripts/encounters/managers/FightManagerVars.h"
#include "scripts/enemies/EnemyCommon.h"
#include "scripts/enemies/EnemyGrid.h"
#include "scripts/enemies/layouts/LayoutCommon.h"

using namespace encounters::fight;
using enemy::layouts::Manager;

namespace
{
constexpr int32_t kRunsAi = 0x40000, kMarked = enemy::cell::kLayoutTarget, kKeep = enemy::cell::kWall;
constexpr MATH_tdst_Vector kNone{0, 0, 0};

bool IsNone(const MATH_tdst_Vector& v)
{
    return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f;
}

bool Same(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

/// The target stands on a grid: its cell takes the mark, the old one loses it.
void MarkOnGrid(Manager& m, int32_t t, const MATH_tdst_Vector& at)
{
    Vars& v = m.V();
    const int32_t previous = v.Get(ai_TargetCellValue, t);
    const int32_t value = enemy::CellValue(m.Obj(), at);
    v.Set(ai_TargetCellValue, t, value);
    MATH_tdst_Vector centre = at;
    enemy::SnapToCell(m.Obj(), at, &centre);
    const MATH_tdst_Vector old = v.Get(av_TargetCells, t);
    if (Same(centre, old)) return;
    if (!IsNone(old) && !(previous & kKeep)) enemy::SetCellValue(m.Obj(), old, 0);
    if (!(value & kKeep)) enemy::SetCellValue(m.Obj(), centre, kMarked);
    v.Set(av_TargetCells, t, centre);
}

/// The target left the grids (or there are none): no cell is marked.
void Unmark(Manager& m, int32_t t, bool gridsLoaded)
{
    Vars& v = m.V();
    const MATH_tdst_Vector old = v.Get(av_TargetCells, t);
    if (gridsLoaded)
    {
        if (!IsNone(old) && !(v.Get(ai_TargetCellValue, t) & kKeep)) enemy::SetCellValue(m.Obj(), old, 0);
    }
    else if (IsNone(old))
        return;
    v.Set(ai_TargetCellValue, t, enemy::cell::kWall);
    v.Set(av_TargetCells, t, kNone);
}

/// A cell an actor may be placed on.
bool FreeCell(int32_t value)
{
    return value == 0 || value == kMarked || value == 14;
}
}  // namespace

void Fight_Manager_fnb_PlaceOnFreeLine(OBJ_tdst_GameObject* manager, int32_t* out, const MATH_tdst_Vector& point,
                                       OBJ_tdst_GameObject* actor)
{
    constexpr float kFirst = 1.415f, kStep = 0.5f, kLast = 4.0f, kLeave = 2.25f, kShortest = 1.25f, kBack = 0.5f;
    *out = 0;
    Manager m(manager, "Fight_Manager_fnb_PlaceOnFreeLine");
    if (!m || !actor || AI_EvalFunc_GRIDGetAllGridsCount_C() == 0) return;
    OBJ_tdst_GameObject* o = m.Obj();
    const MATH_tdst_Vector at = enemy::PosOf(actor);
    if (!enemy::OnGrid(o, at) || Same(at, point)) return;
    if ((enemy::CellValue(o, point) & enemy::cell::kNoStandPair) == enemy::cell::kNoStandPair) return;
    const float hx = at.x - point.x, hy = at.y - point.y, h = std::sqrt(hx * hx + hy * hy);
    if (!(h > 0.0f)) return;
    const MATH_tdst_Vector dir{hx / h, hy / h, 0.0f};
    // The walk and the distance are horizontal, at the point's height; the
    // actor keeps its own height where it is put.
    const float d = h;
    auto along = [&](float length) {
        return MATH_tdst_Vector{point.x + dir.x * length, point.y + dir.y * length, point.z};
    };
    float length = d - kBack;
    if (!(d < kFirst))
    {
        float step = kFirst;
        int32_t free = 0;
        for (; step < kLast && step <= d; step += kStep)
        {
            const MATH_tdst_Vector c = along(step);
            if (!enemy::OnGrid(o, c))
            {
                if (free >= 1 && step >= kLeave) break;
                return;
            }
            if (!FreeCell(enemy::CellValue(o, c)))
            {
                if (free == 0) return;
                break;
            }
            ++free;
        }
        length = step < d ? std::fmax(step - kBack, kShortest) : d - kBack;
    }
    const MATH_tdst_Vector to{point.x + dir.x * length, point.y + dir.y * length, at.z};
    AI_EvalFunc_OBJSetPos_C(actor, &to);
    *out = !(enemy::OnGrid(o, to) && enemy::CellValue(o, to) == enemy::cell::kWall);
}

void Fight_Manager_fnv_MarkTargetCell(OBJ_tdst_GameObject* manager, int32_t t, int32_t)
{
    Manager m(manager, "Fight_Manager_fnv_MarkTargetCell");
    if (!m) return;
    if (t < 0 || t >= kLayouts)
    {
        enemy::Report("Fight_Manager_fnv_MarkTargetCell", "Invalid Actor index");
        return;
    }
    OBJ_tdst_GameObject* target = m.TargetOf(t);
    if (!target || !(AI_EvalFunc_OBJGetControlFlags_C(target) & kRunsAi)) return;
    const bool grids = AI_EvalFunc_GRIDGetAllGridsCount_C() != 0;
    const MATH_tdst_Vector at = enemy::PosOf(target);
    if (grids && enemy::OnGrid(m.Obj(), at))
        MarkOnGrid(m, t, at);
    else
        Unmark(m, t, grids);
}
