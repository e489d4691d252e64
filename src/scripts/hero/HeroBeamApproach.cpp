// Three short behaviours of track slot 2: the approach that turns the hero
// onto a beam or an edge line beside it when the stick is pushed, the
// push-off along the wanted sight, and the end of a drop from a hold.

#include <cmath>

#include "ai/AIhandles.h"
#include "ai/AIload.h"
#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFcolreport.h"
#include "ai/functions/AIFcolzones.h"
#include "ai/functions/AIFdynforces.h"
#include "ai/functions/AIFdynrecord.h"
#include "ai/functions/AIFlineevent.h"
#include "ai/functions/AIFmath.h"
#include "ai/functions/AIFobjectarray.h"
#include "ai/functions/AIFtime.h"
#include "scripts/hero/HeroAliases.h"
#include "scripts/hero/HeroCommon.h"
#include "scripts/hero/HeroEdge.h"
#include "scripts/hero/HeroGround.h"
#include "scripts/hero/HeroProcs.h"

using namespace hero;

namespace
{
namespace beamapproach
{
// Each behaviour runs one step a frame on the current hero, and a step may leave everything as it
// stands. The approach gathers line events into list 0, takes the nearest and lets its flags
// choose beam or edge; either choice writes the state variables, registers one orient transition
// naming the walk track that follows, then starts it. The push-off rewrites the speed until time
// or a wall ends it. The drop waits for its action's state bit before choosing between ground
// movement and air.
constexpr uint32_t kEdgeWalkTrack = 0x4e000910u, kBeamWalkTrack = 0x057cca46u;
constexpr MATH_tdst_Vector kUp{0, 0, 1}, kNone{0, 0, 0};
constexpr float kMaxOffSight = 1.39624f;

struct Line
{
    uint32_t flags;
    MATH_tdst_Vector a, b, d, r;
};

/// The nearest beam or edge line within 0.8, oriented away from the hero
/// at its first end; false when none.
bool NearestLine(OBJ_tdst_GameObject* hero, Line& l)
{
    const MATH_tdst_Vector pos = PosOf(hero);
    // The search must come first: it fills list 0, which the nearest-line query and the reads
    // after it index. Its centre is local, so the null vector means the hero's own origin.
    AI_EvalFunc_COLFindLineEventsSphereLocal_C(hero, 0, &kNone, 0.8f);
    const int32_t n = AI_EvalFunc_COLFindNearestLineEvent_C(0, &pos, 1, 0x8040a);
    if (n < 0) return false;
    l.flags = uint32_t(AI_EvalFunc_COLGetLineEventFlags_C(0, n));
    const MATH_tdst_Vector a = AI_EvalFunc_COLGetLineEventEnd_C(0, n, 0);
    const MATH_tdst_Vector away{a.x - pos.x, a.y - pos.y, a.z - pos.z};
    AI_EvalFunc_COLOrientLineEvent_C(0, n, &away);
    // The ends are read again because orienting can swap them; the end fetched earlier served only
    // to build the outward direction.
    l.a = AI_EvalFunc_COLGetLineEventEnd_C(0, n, 0);
    l.b = AI_EvalFunc_COLGetLineEventEnd_C(0, n, 1);
    const MATH_tdst_Vector ab{l.b.x - l.a.x, l.b.y - l.a.y, l.b.z - l.a.z};
    l.d = AI_EvalFunc_MATHNormalizeVector_C(&ab);
    l.r = AI_EvalFunc_COLGetLineEventPoint_C(0, n);
    return true;
}

void OntoBeam(OBJ_tdst_GameObject* hero, Vars& v, const Line& l)
{
    const MATH_tdst_Vector pos = PosOf(hero);
    // The target stays 0.75 inside the beam's ends, so the hero is not set down at the very tip.
    const MATH_tdst_Vector target = AI_EvalFunc_MATHClosestPointOnSegmentInset_C(&pos, &l.a, &l.b, 0.75f);
    v.Set(f_MoveStateTime, AI_EvalFunc_TIMEGet_C());
    v.Set(i_MoveAction, 323);
    AI_EvalFunc_COLChangeActiveZones_C(hero, 0, 19);
    AI_EvalFunc_COLChangeFilterMask_C(hero, 32, 0);
    Kaelor_fn_SetNbBhv_OrientToObjectTransitions(hero, 1);
    Kaelor_fn_TransitionToBhv_OrientToObject(hero, 0, &target, &l.d, &kUp, 0.7f, 328, 0,
                                             AI_ResolveKey('\'', kBeamWalkTrack), 323);
    Kaelor_fnv_StartBhv_OrientToObject(hero, 1, 1);
    Kaelor_fnv_RequestReactionEx(hero, 3, 1, 3.0f);
    v.Set(i_State, 15);
    v.Set(i_SubState, 1501);
}

void OntoEdge(OBJ_tdst_GameObject* hero, Vars& v, const Line& l)
{
    // A quarter turn about the vertical gives the direction the sight is tested against. A
    // positive dot product picks 202 and 198; zero or negative picks 203 and 197.
    const MATH_tdst_Vector r = AI_EvalFunc_MATHRotateVectorAroundAxis_C(&l.r, &kUp, 1.570796f);
    const MATH_tdst_Vector sight = SightOf(hero);
    const bool facing = MATH_f_DotProduct(&sight, &r) > 0.0f;
    const int32_t action = facing ? 202 : 203;
    v.Set(i_MoveAction, facing ? 198 : 197);
    v.Set(f_MoveStateTime, AI_EvalFunc_TIMEGet_C());
    v.Set(i_State, 8);
    v.Set(i_SubState, 1081);
    AI_EvalFunc_COLChangeActiveZones_C(hero, 0, 19);
    Kaelor_fn_SetNbBhv_OrientToObjectTransitions(hero, 1);
    // Unlike the beam, the edge is entered at its first end, not at the closest point, with the
    // hero turned along the line.
    Kaelor_fn_TransitionToBhv_OrientToObject(hero, 0, &l.a, &l.d, &kUp, 0.6f, action, 0,
                                             AI_ResolveKey('\'', kEdgeWalkTrack), -2);
    Kaelor_fnv_StartBhv_OrientToObject(hero, 0, 0);
    Kaelor_fnv_RequestReactionEx(hero, 4, 1, 3.0f);
}

void Approach(OBJ_tdst_GameObject* hero, Vars& v)
{
    if (v.Get(f_StickNorm) < 0.25f) return;
    Line l{};
    if (!NearestLine(hero, l)) return;
    const MATH_tdst_Vector sight = SightOf(hero);
    // The limit is 80 degrees in radians. A line running straight across the sight, at 90 degrees,
    // is ignored even when it is the nearest.
    if (AI_EvalFunc_MATHAngle_C(&sight, &l.d) >= kMaxOffSight) return;
    // Beam flags win when a line carries both kinds: 0x402 has 0x400 set, so it goes to the beam
    // and the edge test is not reached.
    if (l.flags & 0x80400u) OntoBeam(hero, v, l);
    else if (l.flags & 0xau) OntoEdge(hero, v, l);
}

/// The wall ahead met face on (and no wall entry taken), or the 0.25 s over.
bool PushOffEnds(OBJ_tdst_GameObject* hero, Vars& v)
{
    if (AI_EvalFunc_TIMEElapsed_C(v.Get(f_PushOffStart), 0.25f)) return true;
    if (!AI_EvalFunc_COLReportExists_C(hero, 128)) return false;
    const MATH_tdst_Vector wanted = v.Get(v_WantedSight);
    MATH_tdst_Vector normal{};
    const AI_tdst_VectorRef out{&normal};
    // 0.766044 is the cosine of 40 degrees. The ledge test comes last, so it runs only once a
    // matching normal is found.
    if (!AI_EvalFunc_COLFindReportNormal_C(hero, 128, &wanted, 0.766044f, &out)) return false;
    return !ClimbsLedge(hero, 0x40101);
}

void PushOff(OBJ_tdst_GameObject* hero, Vars& v)
{
    // The end is tested before the speed is written, so the closing frame adds no push. With a
    // unit sight, speed 5 over 0.25 s covers about 1.25 units.
    if (PushOffEnds(hero, v)) return Kaelor_fn_TransitionToMovement(hero, 0, -2, 0, 0);
    const MATH_tdst_Vector w = v.Get(v_WantedSight), speed{5 * w.x, 5 * w.y, 5 * w.z};
    AI_EvalFunc_DYNSetSpeed_C(hero, &speed);
}

void Drop(OBJ_tdst_GameObject* hero, Vars& v)
{
    const int32_t action = AI_EvalFunc_ACTGetAction_C(hero);
    if (action == 385) Kaelor_fnv_DriftToTransPos(hero, 2.0f);
    if (action == 388) AI_EvalFunc_DYNSetSpeed_C(hero, &kNone);
    // Until the state bit is set, only the drift of 385 or the halt of 388 acts; the upright pose
    // and the exit wait for it.
    if (!AI_EvalFunc_ACTGetStateBit_C(hero)) return;
    AI_EvalFunc_OBJSetUp_C(hero, &kUp);
    if (AI_EvalFunc_COLReportExists_C(hero, 64))
    {
        int32_t slipped = 0;
        Kaelor_fnb_EdgeSlip(hero, &slipped);
        // A slip reported by the edge test keeps the hero out of ground movement this frame.
        if (!slipped) Kaelor_fn_TransitionToMovement(hero, 0, -2, 0, 0);
        return;
    }
    Kaelor_fn_TransitionToAir(hero, 399, 0, 0, -2, 0, 0, 1);
    v.Set(v_WantedSight, kNone);
}

template <void (*Step)(OBJ_tdst_GameObject*, Vars&)>
int Run()
{
    OBJ_tdst_GameObject* hero = AI_gpst_CurrentGameObject;
    if (!IsHero(hero)) return AI_Cl_CompiledDone;
    Vars v = CurrentVars();
    Step(hero, v);
    return AI_Cl_CompiledDone;
}
}  // namespace beamapproach
}  // namespace

int Kaelor_Bhv_ApproachLineEvent()
{
    return beamapproach::Run<beamapproach::Approach>();
}

int Kaelor_Bhv_PushOffWall()
{
    return beamapproach::Run<beamapproach::PushOff>();
}

int Kaelor_Bhv_Drop()
{
    return beamapproach::Run<beamapproach::Drop>();
}
