// The companion's step along the grid path her planning wrote (point 0 the
// destination, the index the point she walks to): she arrives near the
// destination, plans again when allowed or after a bump, passes a reached
// point, and notes the ladder segments (cells of bits 0x02 and 0x04 on
// either side) she crosses.

#include "scripts/enemies/soldier/TalwePathStep.h"

#include <algorithm>
#include <cmath>

#include "ai/AIcompiled.h"
#include "ai/functions/AIFcolreport.h"
#include "ai/functions/AIFcontrol.h"
#include "scripts/companion/TalweProcs.h"
#include "scripts/companion/TalweVars.h"
#include "scripts/enemies/EnemyCommon.h"
#include "scripts/enemies/EnemyGrid.h"

using namespace enemy;
using namespace talwe;

namespace
{
constexpr int32_t kEndsAtFollowed = 0x01, kArrived = 0x02, kBumpReport = 128, kPoints = 100;

/// A ladder segment between two cells: 0x02 on one side, 0x04 on the other.
bool Crossing(int32_t a, int32_t b)
{
    return ((a & 0x02) && (b & 0x04)) || ((a & 0x04) && (b & 0x02));
}

float Distance(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b)
{
    const float x = a.x - b.x, y = a.y - b.y, z = a.z - b.z;
    return std::sqrt(x * x + y * y + z * z);
}

void Arrive(Vars& v)
{
    v.Set(ul_MoveFlags, v.Get(ul_MoveFlags) | kArrived);
    v.Set(i_PathIndex, -1);
    v.Set(b_NoPath, 0);
}

void Replan(OBJ_tdst_GameObject* companion, OBJ_tdst_GameObject* followed)
{
    const MATH_tdst_Vector at = PosOf(followed);
    Talwe_fnv_StartPath(companion, &at);
}
}  // namespace

void Talwe_fnv_FollowPathStep(OBJ_tdst_GameObject* companion, int32_t replan)
{
    const char* const name = "Talwe_fnv_FollowPathStep";
    Vars v(AI_InstanceOfObject(companion));
    if (!v.Valid())
    {
        Report(name, "the object's variables hold no companion path");
        return;
    }
    AI2C_ScopedTarget scope(companion);
    const int32_t i = v.Get(i_PathIndex);
    if (v.Get(b_NoPath)) return;
    // A negative index (or one past the path's points) has no point to walk to.
    const int64_t points = std::min<int64_t>(v.DimensionAt(av_Path.offset, 0), kPoints);
    if (i < 0 || i >= points)
    {
        v.Set(ul_MoveFlags, v.Get(ul_MoveFlags) | kArrived);
        v.Set(i_PathIndex, -1);
        return;
    }
    OBJ_tdst_GameObject* followed = v.Object(o_MoveTarget);
    const MATH_tdst_Vector point = v.Get(av_Path, i), pos = v.Get(v_Pos);
    const MATH_tdst_Vector p{pos.x, pos.y, point.z};
    if (Distance(p, v.Get(av_Path, 0)) < v.Get(f_ArrivalDistance) || !followed)
    {
        Arrive(v);
        return;
    }
    if ((replan && AI_EvalFunc_AIOneFrameIn11_C(companion) && AI_EvalFunc_AIOneFrameIn5_C(companion)) ||
        AI_EvalFunc_COLReportExists_C(companion, kBumpReport))
    {
        Replan(companion, followed);
        return;
    }
    const float w = Distance(p, point);
    if (!((w < 1.0f && i > 0) || (w < 0.5f && i == 0))) return;
    bool nextCrossing = false;
    if (i > 1)
    {
        const int32_t c0 = CellValue(companion, point), c1 = CellValue(companion, v.Get(av_Path, i - 1)),
                      c2 = CellValue(companion, v.Get(av_Path, i - 2));
        v.Set(b_LadderOnPath, Crossing(c0, c1));
        if (Crossing(c0, c1))
        {
            int32_t started = 0;
            Talwe_fnb_TryUseLadder(companion, &started);
        }
        nextCrossing = Crossing(c1, c2);
    }
    if ((v.Get(ul_MoveFlags) & kEndsAtFollowed) && !nextCrossing)
    {
        Replan(companion, followed);
        return;
    }
    v.Set(i_PathIndex, i - 1);
    if (i - 1 >= 0)
        v.Set(v_PathPoint, v.Get(av_Path, i - 1));
    else
        v.Set(b_NoPath, 0);
}

void Talwe_fnv_FollowPath(OBJ_tdst_GameObject* companion, int32_t replan)
{
    Talwe_fnv_FollowPathStep(companion, replan);
}
