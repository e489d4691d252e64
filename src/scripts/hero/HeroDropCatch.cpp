// The end of a drop or a ledge climb (track key 0x0a0001fa): once the action
// ends, a drop that checks its edge probes below and catches the edge when
// the ground is far or steep, else falls; a drop onto a narrow ledge starts
// the edge walk; a climb goes back to walking by the stick.

#include "ai/AIhandles.h"
#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFcolzones.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFdynrecord.h"
#include "ai/functions/AIFmath.h"
#include "ai/functions/AIFobjorient.h"
#include "ai/functions/AIFraycast.h"
#include "ai/functions/AIFtime.h"
#include "scripts/hero/HeroAliases.h"
#include "scripts/hero/HeroCommon.h"
#include "scripts/hero/HeroEdge.h"
#include "scripts/hero/HeroGround.h"
#include "scripts/hero/HeroProcs.h"

using namespace hero;

namespace
{
namespace dropcatch
{
using V = MATH_tdst_Vector;
constexpr uint32_t kHangKey = 0xbb000019u;
constexpr V kZ{0, 0, 1};

/// Steps 1 and 2: turned toward the edge and drawn over the drop's target.
void Follow(OBJ_tdst_GameObject* hero, Vars& v, float now)
{
    const float k = 10.0f * AI_EvalFunc_TIMEGetFrameTime_C();
    if (v.Get(b_DropCheckEdge) || v.Get(b_DropToEdgeWalk))
    {
        const V s = SightOf(hero), start = v.Get(v_OrientStartSight), back{-start.x, -start.y, -start.z};
        V to = AI_EvalFunc_MATHBlendVector_C(&s, &back, k);
        if (AI_EvalFunc_MATHIsNullVector_C(&to)) to = s;
        AI_EvalFunc_OBJSetSightUp_C(hero, &to, &kZ);
    }
    if (v.Get(b_DropCheckEdge) && now - v.Get(f_DropStartTime) < 0.2f)
    {
        const V p = PosOf(hero), t = v.Get(v_DropTarget), flat{t.x, t.y, p.z};
        const V at = AI_EvalFunc_MATHBlendVector_C(&p, &flat, k);
        AI_EvalFunc_OBJSetPos_C(hero, &at);
    }
}

/// Step 4: the probe below the edge; far or steep ground: the hang.
void CheckEdge(OBJ_tdst_GameObject* hero, Vars& v)
{
    v.Set(b_DropCheckEdge, 0);
    const V p = PosOf(hero), s = SightOf(hero), from{p.x + s.x, p.y + s.y, p.z + s.z}, ray{0, 0, -3.5f};
    bool hang = !AI_EvalFunc_COLRayCast_C(hero, &from, &ray, -1, 0, 0, 1);
    if (!hang)
    {
        V hit, normal;
        AI_EvalFunc_COLGetRayHitPoint_C(hero, &hit);
        AI_EvalFunc_COLGetRayHitNormal_C(hero, &normal);
        hang = from.z - hit.z > 1.5f && AI_EvalFunc_MATHAngle_C(&normal, &kZ) > 0.785398f;
    }
    if (!hang) return Kaelor_fn_TransitionToAir(hero, 59, 0, 0, -2, 0, 0, 0);
    Kaelor_fnv_SetHangType(hero, 32);
    AI_EvalFunc_COLChangeFilterMask_C(hero, 0x20, 0);
    AI_EvalFunc_ACTSetAction_C(hero, 372);
    AI_EvalFunc_AITrackCurChange_C(FunctionOfKey(kHangKey));
    v.Set(mi_HangSideDir, 0);
    v.Set(mb_Hanging, 0);
    v.Set(i_State, 7);
    v.Set(i_SubState, 1073);
}

/// Step 5: back to walking by the stick.
void WalkOn(OBJ_tdst_GameObject* hero, Vars& v)
{
    int32_t turn = 0, move = 0;
    Kaelor_fnb_TestStickTurn(hero, &turn, 2.2f, 0.25f, 0);
    v.Set(i_PrevMoveAction, -2);
    Kaelor_fn_iGetMovementActionBasedOnJoy(hero, &move, turn ? v.Get(f_StickNorm) : 0.0f);
    v.Set(i_MoveAction, move);
    v.Set(f_MoveStopBlendLevel, 0.0f);
    v.Set(v_OrientStartSight, SightOf(hero));
    v.Set(f_MoveRunLevel, 0.0f);
    AI_EvalFunc_COLChangeActiveZones_C(hero, 19, 0);
    AI_EvalFunc_DYNChangeFlags_C(hero, 0x40000000, 0);
    Kaelor_fn_SetActionAndState(hero, FunctionOfKey(kBhvGroundMovementKey),
                                v.GetI(ai_MoveActions, v.Get(i_Posture), move), 3, 1031);
    Kaelor_fnv_SetFootIK(hero, 1, 10.0, 0.5);
}

int Frame()
{
    OBJ_tdst_GameObject* hero = AI_gpst_CurrentGameObject;
    if (!IsHero(hero)) return AI_Cl_CompiledDone;
    Vars v = CurrentVars();
    Follow(hero, v, AI_EvalFunc_TIMEGet_C());
    if (!AI_EvalFunc_ACTGetStateBit_C(hero)) return AI_Cl_CompiledDone;
    if (v.Get(b_DropCheckEdge)) return CheckEdge(hero, v), AI_Cl_CompiledDone;
    const bool edgeWalk = v.Get(b_DropToEdgeWalk) != 0;
    if (!edgeWalk) return WalkOn(hero, v), AI_Cl_CompiledDone;
    Kaelor_fnv_SheatheWithAction(hero, 437);
    AI_EvalFunc_DYNChangeFlags_C(hero, 0x40000000, 0);
    StartsEdgeWalk(hero);
    v.Set(b_DropToEdgeWalk, 0);
    return AI_Cl_CompiledDone;
}
}  // namespace dropcatch
}  // namespace

int Kaelor_Bhv_DropCatch()
{
    return dropcatch::Frame();
}
