// The start of an edge walk: the hero steps onto the narrow edge it stands
// or lands on, facing away from the wall, through one orient step into the
// edge-walk behaviour.

#include "ai/AIhandles.h"
#include "ai/AIload.h"
#include "ai/functions/AIFcolzones.h"
#include "ai/functions/AIFlineevent.h"
#include "ai/functions/AIFtime.h"
#include "scripts/hero/HeroCommon.h"
#include "scripts/hero/HeroGround.h"
#include "scripts/hero/HeroProcs.h"

using namespace hero;

namespace
{
namespace edgewalk
{
constexpr uint32_t kEdgeWalkTrack = 0x4e000910u;
constexpr int32_t kEdgeFlags = 0x1000a;
constexpr MATH_tdst_Vector kOrigin{0, 0, 0}, kZ{0, 0, 1};

/// A landing onto the edge leaves its dust and samples the ground there.
void Landed(OBJ_tdst_GameObject* hero, Vars& v, const MATH_tdst_Vector& s, const MATH_tdst_Vector& n)
{
    const float drop = v.Get(b_FallStartKnown) ? v.Get(f_FallStartZ) - PosOf(hero).z : 0.0f;
    const MATH_tdst_Vector probe{s.x - 0.2f * n.x, s.y - 0.2f * n.y, s.z + 0.5f - 0.2f * n.z};
    Kaelor_fnv_ScanGroundMaterial(hero, &probe, 1);
    Kaelor_fnv_LandingDust(hero, &s, drop);
}
}  // namespace edgewalk
}  // namespace

void Kaelor_fnb_StartEdgeWalk(OBJ_tdst_GameObject* obj, int32_t* out)
{
    *out = 0;
    Target t(obj, "Kaelor_fnb_StartEdgeWalk");
    if (!t) return;
    OBJ_tdst_GameObject* hero = t.Obj();
    Vars& v = t.V();
    const MATH_tdst_Vector pos = PosOf(hero);
    AI_EvalFunc_COLFindLineEventsSphereLocal_C(hero, 0, &edgewalk::kOrigin, 0.3f);
    const int32_t e = AI_EvalFunc_COLFindNearestLineEvent_C(0, &pos, 1, edgewalk::kEdgeFlags);
    if (e < 0) return;
    const MATH_tdst_Vector s = AI_EvalFunc_COLGetLineEventClosestPoint_C(0, e, &pos);
    const MATH_tdst_Vector n = AI_EvalFunc_COLGetLineEventPoint_C(0, e), away{-n.x, -n.y, -n.z};
    v.Set(f_MoveStateTime, AI_EvalFunc_TIMEGet_C());
    v.Set(f_MoveStopBlendLevel, 0.0f);
    if (v.Get(i_State) == 4) edgewalk::Landed(hero, v, s, n);
    v.Set(i_State, 8);
    v.Set(i_SubState, 1081);
    AI_EvalFunc_COLChangeActiveZones_C(hero, 19, 0);
    const int32_t action = v.Get(f_StickTurn) > 0.0f ? 198 : 197;
    v.Set(i_MoveAction, action);
    Kaelor_fn_SetNbBhv_OrientToObjectTransitions(hero, 1);
    Kaelor_fn_TransitionToBhv_OrientToObject(hero, 0, &s, &away, &edgewalk::kZ, 0.2f, action, 0,
                                             AI_ResolveKey('\'', edgewalk::kEdgeWalkTrack), action);
    Kaelor_fnv_StartBhv_OrientToObject(hero, 0, 0);
    Kaelor_fnv_RequestReactionEx(hero, 4, 1, 1.0f);
    *out = 1;
}
