// One step of the companion's path following: arrival near the destination
// end, replanning (a bump, or one frame in 55 when asked), passing a reached
// point and the ladder segments on the way.

#include <cmath>

#include "ai/functions/AIFcolreport.h"
#include "ai/functions/AIFcontrol.h"
#include "scripts/companion/TalweCommon.h"
#include "scripts/companion/TalwePending.h"
#include "scripts/companion/TalweProcs.h"

using namespace talwe;

namespace
{
void Arrive(Vars& v)
{
    v.SetBits(move::kArrived);
    v.Set(i_PathIndex, -1);
    v.Set(b_NoPath, 0);
}

/// Passes the reached point i: the ladder segments ahead, then a new plan
/// while she follows the hero, else the next point.
void PassPoint(OBJ_tdst_GameObject* c, Vars& v, int32_t i, OBJ_tdst_GameObject* target)
{
    bool ladderNext = false;
    if (i > 1)
    {
        const int32_t a = CellValue(c, v.Get(av_Path, i)), b = CellValue(c, v.Get(av_Path, i - 1)),
                      d = CellValue(c, v.Get(av_Path, i - 2));
        v.Set(b_LadderOnPath, LadderPair(a, b) ? 1 : 0);
        if (LadderPair(a, b))
        {
            int32_t started = 0;
            Talwe_fnb_TryUseLadder(c, &started);
        }
        ladderNext = LadderPair(b, d);
    }
    if (v.Has(move::kFollowHero) && !ladderNext)
    {
        const MATH_tdst_Vector at = PosOf(target);
        Talwe_fnv_StartPath(c, &at);
        return;
    }
    if (i - 1 < 0)
    {
        v.Set(i_PathIndex, -1);
        v.Set(b_NoPath, 0);
        return;
    }
    v.Set(i_PathIndex, i - 1);
    v.Set(v_PathPoint, v.Get(av_Path, i - 1));
}
}  // namespace

void Talwe_fnv_FollowPath(OBJ_tdst_GameObject* companion, int32_t replan)
{
    Target t(companion, "Talwe_fnv_FollowPath");
    if (!t) return;
    OBJ_tdst_GameObject* c = t.Obj();
    Vars& v = t.V();
    if (v.Get(b_NoPath)) return;
    const int32_t i = v.Get(i_PathIndex);
    if (i < 0 || i >= int32_t(av_Path.count))
    {
        v.SetBits(move::kArrived);
        v.Set(i_PathIndex, -1);
        return;
    }
    OBJ_tdst_GameObject* target = v.Object(o_MoveTarget);
    const MATH_tdst_Vector point = v.Get(av_Path, i), pos = v.Get(v_Pos);
    const MATH_tdst_Vector at{pos.x, pos.y, point.z};
    if (!target || Length(Sub(at, v.Get(av_Path, 0))) <= v.Get(f_ArrivalDistance))
    {
        Arrive(v);
        return;
    }
    if ((replan && AI_EvalFunc_AIOneFrameIn11_C(c) && AI_EvalFunc_AIOneFrameIn5_C(c)) ||
        AI_EvalFunc_COLReportExists_C(c, 0x80))
    {
        const MATH_tdst_Vector to = PosOf(target);
        Talwe_fnv_StartPath(c, &to);
        return;
    }
    const float reach = i == 0 ? 0.5f : 1.0f;
    if (Length(Sub(at, point)) <= reach) PassPoint(c, v, i, target);
}
