// Swinging on a rope (track slot 2, key 0x33000641): the stick pushes the
// rope, the swing drives the blend of the two swing animations, an obstacle
// in the swing's way makes the hero kick off it, letting go of input 5 slides
// back to the hold on the line (0xbb000024) and input 0 at the right moment
// throws the hero off toward a ledge or straight ahead. Also the jump-off
// turn away from a held pole (key 0x33000bb9).

#include <algorithm>
#include <cmath>

#include "ai/AIhandles.h"
#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFanim.h"
#include "ai/functions/AIFcoloverlap.h"
#include "ai/functions/AIFcolzones.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFdynforces.h"
#include "ai/functions/AIFlineevent.h"
#include "ai/functions/AIFmath.h"
#include "ai/functions/AIFobjcreate.h"
#include "ai/functions/AIFobjhierarchy.h"
#include "ai/functions/AIFobjorient.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIFraycast.h"
#include "ai/functions/AIFrope.h"
#include "ai/functions/AIFtime.h"
#include "engine/Sound/SNDinterface.h"
#include "sdk/ERRors/ERRlog.h"
#include "scripts/camera/CAMprocs.h"
#include "scripts/hero/HeroAliases.h"
#include "scripts/hero/HeroCommon.h"
#include "scripts/hero/HeroGround.h"
#include "scripts/hero/HeroPole.h"
#include "scripts/hero/HeroProcs.h"

using namespace hero;

namespace
{
namespace ropeswing
{
constexpr uint32_t kHoldTrack = 0xbb000024u;
constexpr float kQuarter = 0.785398f, kThreeQuarters = 2.356194f;
constexpr MATH_tdst_Vector kZ{0, 0, 1}, kDown{0, 0, -1}, kNull{0, 0, 0};

MATH_tdst_Vector Sub(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

MATH_tdst_Vector Add(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b, float k = 1.0f)
{
    return {a.x + b.x * k, a.y + b.y * k, a.z + b.z * k};
}

MATH_tdst_Vector Horizontal(const MATH_tdst_Vector& v)
{
    const MATH_tdst_Vector h{v.x, v.y, 0};
    return AI_EvalFunc_MATHNormalizeVector_C(&h);
}

bool Ended(OBJ_tdst_GameObject* hero)
{
    return AI_EvalFunc_ACTGetStateBit_C(hero) != 0;
}

bool Item1(OBJ_tdst_GameObject* hero)
{
    return AI_EvalFunc_ACTTestItemFlags_C(hero, 1) != 0;
}

void SetAction(OBJ_tdst_GameObject* hero, int32_t action, int32_t transition, int32_t a, int32_t b)
{
    AI_EvalFunc_ACTSetActionEx_C(hero, action, transition, a, b);
}

/// The direction from the held object to the hero (the hero's own position
/// when nothing is held), normalised.
MATH_tdst_Vector FromHeld(OBJ_tdst_GameObject* hero, OBJ_tdst_GameObject* held)
{
    const MATH_tdst_Vector d = held ? Sub(PosOf(hero), PosOf(held)) : kNull;
    return AI_EvalFunc_MATHNormalizeVector_C(&d);
}

/// The signed angle, about the hero's side, from the held object's
/// direction to the hero to straight down: positive while the hero swings
/// forward.
float SwingAngle(OBJ_tdst_GameObject* hero, OBJ_tdst_GameObject* held)
{
    const MATH_tdst_Vector d = FromHeld(hero, held), side = SideOf(hero);
    return AI_EvalFunc_MATHSignedAngle_C(&d, &kDown, &side);
}

/// Step 3: the push phases and their ends.
bool PushPhase(OBJ_tdst_GameObject* hero, Vars& v, OBJ_tdst_GameObject* rope, OBJ_tdst_GameObject* held)
{
    const int32_t action = AI_EvalFunc_ACTGetAction_C(hero);
    if (!Item1(hero) || action < 264 || action > 266) return false;
    if (!Ended(hero)) return true;
    if (action == 266)
    {
        SetAction(hero, 267, 267, 0, 0);
        const float a = AI_EvalFunc_ROPEGetMaxAngle_C(rope) / kQuarter;
        float f = 0.0f;
        Kaelor_fn_fGetDistanceRatio(hero, &f, held);
        AI_EvalFunc_ROPEPush_C(rope, -1, std::clamp(5.0f * f, 2.0f, 5.0f) * a, 0.0f,
                               std::clamp(0.75f * f, 0.4f, 0.75f) * a);
        v.Set(mi_RopeSwingDir, -1);
        v.Set(mf_MoveStartTime, AI_EvalFunc_TIMEGet_C());
        return true;
    }
    const int32_t n = v.Get(mi_RopeSwingDir) == 1 ? 262 : 261;
    SetAction(hero, n, n, 16, 20);
    return true;
}

/// Step 6: input 5 let go returns to the hold on the line.
bool LetGo(OBJ_tdst_GameObject* hero, Vars& v, OBJ_tdst_GameObject* rope)
{
    if (Held(hero, v, 5) || AI_EvalFunc_ROPEGetFlag10_C(rope) ||
        !AI_EvalFunc_TIMEElapsed_C(v.Get(mf_RopeGrabTime), v.Get(mf_RopeGrabDelay)))
        return false;
    AI_EvalFunc_ROPEStop_C(rope);
    SetAction(hero, 253, 253, 16, 15);
    AI_EvalFunc_AITrackCurChange_C(FunctionOfKey(kHoldTrack));
    v.Set(mb_RopeActive, 0);
    return true;
}

/// Step 7.1: while the rope turns, a wall on the turn's side weakens it.
void PushFactor(OBJ_tdst_GameObject* hero, OBJ_tdst_GameObject* rope, OBJ_tdst_GameObject* held)
{
    AI_EvalFunc_ROPESetPushFactor_C(rope, 1.0f);
    if (!AI_EvalFunc_ROPEGetFlag10_C(rope)) return;
    const float side = AI_EvalFunc_ROPEGetSide_C(rope) < 0.0f ? -1.0f : 1.0f;
    MATH_tdst_Vector d = held ? Horizontal(Sub(PosOf(hero), PosOf(held))) : kNull;
    if (AI_EvalFunc_MATHIsNullVector_C(&d)) d = Horizontal(SightOf(hero));
    MATH_tdst_Vector w;
    MATH_CrossProduct(&w, &kZ, &d);
    w = {w.x * side * 3.0f, w.y * side * 3.0f, w.z * side * 3.0f};
    const MATH_tdst_Vector from = PosOf(hero);
    if (!AI_EvalFunc_COLRayCast_C(hero, &from, &w, -1, 0, 0, 1)) return;
    MATH_tdst_Vector hit;
    AI_EvalFunc_COLGetRayHitPoint_C(hero, &hit);
    const MATH_tdst_Vector to = Sub(hit, from);
    const float h = std::sqrt(MATH_f_DotProduct(&to, &to));
    const float k = std::clamp((std::clamp(h, 1.0f, 3.0f) - 1.0f) / 2.0f, 0.0f, 1.0f);
    if (k < 1.0f) AI_EvalFunc_ROPESetPushFactor_C(rope, k);
}

/// Step 7.2: an obstacle in the swing's way: the hero kicks off it.
bool Kick(OBJ_tdst_GameObject* hero, Vars& v, OBJ_tdst_GameObject* rope, OBJ_tdst_GameObject* held)
{
    const float g = SwingAngle(hero, held);
    const int32_t dir = v.Get(mi_RopeSwingDir);
    if (!((g > 0.0f && dir == 1) || (g < 0.0f && dir == -1))) return false;
    const MATH_tdst_Vector ahead = Horizontal(SightOf(hero));
    const MATH_tdst_Vector at = Add(Add(PosOf(hero), ahead, 0.2f * float(dir)), kZ, 0.2f);
    uint32_t words[10] = {};
    const AI_tdst_ObjectArray found{reinterpret_cast<uint8_t*>(words), 10};
    AI_EvalFunc_COLChangeActiveCobs_C(hero, 0, -1);
    const int32_t n = std::min(AI_EvalFunc_COLGetObjectsInSphere_C(hero, &found, &at, 0.5f, -1, 0, 0, 2, 10), 10);
    AI_EvalFunc_COLChangeActiveCobs_C(hero, -1, 0);
    // The rope the hero holds runs through the sphere: it is no obstacle.
    bool blocked = false;
    for (int32_t i = 0; i < n && !blocked; ++i)
        blocked = words[i] && words[i] != AI_ObjectToValue(rope) && words[i] != AI_ObjectToValue(held);
    if (!blocked) return false;
    AI_EvalFunc_ROPESetKick_C(rope, 1);
    const int32_t swing = int32_t(uint32_t(g > 0.0f ? 262 : 261) | 0x80000000u);
    SetAction(hero, swing, g > 0.0f ? 269 : 270, 80, 15);
    v.Set(mf_MoveStartTime, AI_EvalFunc_TIMEGet_C());
    v.Set(mb_RopeKicked, 1);
    return true;
}

/// Step 7.3: the stick pushes the rope along the nearest of four axes.
bool Push(OBJ_tdst_GameObject* hero, Vars& v, OBJ_tdst_GameObject* rope)
{
    if (!(v.Get(mf_StickMagnitudeRaw) > 0.25f) || AI_EvalFunc_ROPEGetFlag10_C(rope) ||
        !(std::fabs(v.Get(mf_StickRelAngle)) > kQuarter))
        return false;
    const MATH_tdst_Vector raw = v.Get(mv_StickRaw);
    const MATH_tdst_Vector stick = Horizontal(AI_EvalFunc_MATHLocalToWorldVector_C(ObjectOfKey(kCameraKey), &raw));
    const MATH_tdst_Vector back{0, -1, 0};
    const float c = AI_EvalFunc_MATHSignedAngle_C(&back, &stick, &kZ);
    MATH_tdst_Vector axis{0, 1, 0};
    if (std::fabs(c) < kQuarter) axis = back;
    else if (c > kQuarter && c < kThreeQuarters) axis = {-1, 0, 0};
    else if (c < -kQuarter && c > -kThreeQuarters) axis = {1, 0, 0};
    const MATH_tdst_Vector sight = Horizontal(SightOf(hero));
    if (MATH_f_DotProduct(&axis, &sight) < -0.707107f) AI_EvalFunc_ACTSetAction_C(hero, 265);
    v.Set(mv_GrabDir, axis);
    AI_EvalFunc_ROPEPushDir_C(rope, &axis, 2.0f, 0.4f);
    return true;
}

/// Step 7.4: the swing's direction and position feed the two swing animations.
void Animate(OBJ_tdst_GameObject* hero, Vars& v, OBJ_tdst_GameObject* rope)
{
    const float speed = AI_EvalFunc_ROPEGetSwingSpeed_C(rope);
    bool changed = false;
    if (std::fabs(speed) > 0.2f)
    {
        const int32_t dir = speed > 0.0f ? 1 : -1;
        if (dir != v.Get(mi_RopeSwingDir))
        {
            v.Set(mi_RopeSwingDir, dir);
            AI_EvalFunc_ACTSetAction_C(hero, dir == 1 ? 261 : 262);
            changed = true;
        }
    }
    if (!AI_EvalFunc_ANIChannelIsValid_C(hero, 1)) return;
    const float p = AI_EvalFunc_ROPEGetSwingPos_C(rope);
    AI_EvalFunc_ANIResetChannels_C(hero);
    if (p >= 0.0f) AI_EvalFunc_ANISetChannelWeight_C(hero, 1, p);
    else AI_EvalFunc_ANISetChannelWeight_C(hero, 2, -p);
    AI_EvalFunc_ANISetMainChannelFlag_C(hero, 1);
    if (changed) AI_EvalFunc_ANIUpdateNow_C(hero);
}

/// Step 8: thrown off the rope, toward a ledge or straight ahead; only while
/// the hero swings forward.
void Throw(OBJ_tdst_GameObject* hero, Vars& v, OBJ_tdst_GameObject* rope, OBJ_tdst_GameObject* held)
{
    if (SwingAngle(hero, held) < 0.0f) return;
    SND_Stop(v.Get(mi_RopeSound), 0.0f);
    v.Set(mi_RopeSound, -2);
    AI_EvalFunc_OBJDetachFromFather_C(hero);
    AI_EvalFunc_COLChangeFilterMask_C(hero, 0, 2);
    AI_EvalFunc_ROPEStop_C(rope);
    AI_EvalFunc_ROPEReleaseHold_C(rope);
    Kaelor_fn_TransitionToAir(hero, 268, 0, 0, -2, 0, 0, 0);
    const MATH_tdst_Vector gap = held ? Sub(PosOf(hero), PosOf(held)) : kNull;
    const float d = std::sqrt(MATH_f_DotProduct(&gap, &gap));
    const float L = RopeThrowDistance(d, AI_EvalFunc_ROPEGetLength_C(rope), AI_EvalFunc_ROPEGetAmplitude_C(rope));
    MATH_tdst_Vector target;
    Kaelor_fn_FindRopeLandingPoint(hero, &target, L);
    if (AI_EvalFunc_MATHIsNullVector_C(&target)) target = Add(PosOf(hero), Horizontal(SightOf(hero)), L);
    AI_EvalFunc_DYNJumpTo_C(hero, &target, 1.5f);
}

int Frame()
{
    OBJ_tdst_GameObject* hero = AI_gpst_CurrentGameObject;
    if (!IsHero(hero)) return AI_Cl_CompiledDone;
    Vars v = CurrentVars();
    OBJ_tdst_GameObject* rope = v.Object(mo_Rope);
    OBJ_tdst_GameObject* held = v.Object(mo_HeldObject);
    const bool destroyed =
        AI_EvalFunc_OBJIsDestroyedRef_C(v.Get(mo_Rope)) || AI_EvalFunc_OBJIsDestroyedRef_C(v.Get(mo_HeldObject));
    if (!rope || destroyed || AI_EvalFunc_MDF20GetHoldKind_C(rope) == 0)
    {
        // The rope is gone or no rope any more: the hero falls.
        ERR_LogPrintf("Kaelor : the held rope is gone, the hero falls\n");
        AI_EvalFunc_OBJDetachFromFather_C(hero);
        v.Set(mo_Rope, 0);
        v.Set(mo_HeldObject, 0);
        v.Set(mb_RopeActive, 0);
        AI_EvalFunc_COLChangeFilterMask_C(hero, 0, 2);
        Kaelor_fn_TransitionToAir(hero, 59, 0, 0, -2, 0, 0, 0);
        return AI_Cl_CompiledDone;
    }
    // Step 1: the swing's sense and the start of the back swing.
    const float s = AI_EvalFunc_ROPEGetSwingSpeed_C(rope) < 0.0f ? -1.0f : 1.0f;
    AI_EvalFunc_COLChangeActiveZones_C(hero, 0, 0x13);
    if (s != -1.0f) v.Set(mf_RopeBackTime, -1.0f);
    else if (v.Get(mf_RopeBackTime) < 0.0f) v.Set(mf_RopeBackTime, AI_EvalFunc_TIMEGet_C());
    // Step 2: a kick lasts 0.4 s, then the swing turns back.
    if (v.Get(mb_RopeKicked))
    {
        if (AI_EvalFunc_TIMEElapsed_C(v.Get(mf_MoveStartTime), 0.4f))
        {
            AI_EvalFunc_ROPESetKick_C(rope, 0);
            v.Set(mi_RopeSwingDir, -v.Get(mi_RopeSwingDir));
            v.Set(mf_MoveStartTime, -1.0f);
            v.Set(mb_RopeKicked, 0);
        }
        return AI_Cl_CompiledDone;
    }
    if (PushPhase(hero, v, rope, held)) return AI_Cl_CompiledDone;
    // Step 4: the throw, only on the forward swing or early in the back swing.
    const bool early = s == 1.0f || (s == -1.0f && !AI_EvalFunc_TIMEElapsed_C(v.Get(mf_RopeBackTime), 0.5f));
    if (!AI_EvalFunc_ROPEGetFlag10_C(rope) && JustPressed(hero, v, 0) && early)
        return Throw(hero, v, rope, held), AI_Cl_CompiledDone;
    // Step 5.
    if (!v.Get(mb_RopeActive)) return AI_Cl_CompiledDone;
    if (!Ended(hero) && Item1(hero)) return AI_Cl_CompiledDone;
    if (LetGo(hero, v, rope)) return AI_Cl_CompiledDone;
    PushFactor(hero, rope, held);
    if (Kick(hero, v, rope, held) || Push(hero, v, rope)) return AI_Cl_CompiledDone;
    Animate(hero, v, rope);
    return AI_Cl_CompiledDone;
}

/// The jump-off turn: the hero turns about the pole's axis from the start
/// sight to the jump's, 0.7 from it, then lets go into a fall.
int ColumnRelease()
{
    OBJ_tdst_GameObject* hero = AI_gpst_CurrentGameObject;
    if (!IsHero(hero)) return AI_Cl_CompiledDone;
    Vars v = CurrentVars();
    const float span = v.Get(maf_TransTime[0]);
    const float since = AI_EvalFunc_TIMEGet_C() - v.Get(mf_TransStartTime);
    const float t = span > 0.0f ? std::clamp(since / span, 0.0f, 1.0f) : 1.0f;
    const MATH_tdst_Vector from = v.Get(mv_TransStartSight), to = v.Get(mav_TransSight[0]);
    MATH_tdst_Vector sight = AI_EvalFunc_MATHBlendDirections_C(&from, &to, t);
    sight = Horizontal(sight);
    if (!AI_EvalFunc_MATHIsNullVector_C(&sight)) AI_EvalFunc_OBJSetUpSight_C(hero, &kZ, &sight);
    const MATH_tdst_Vector at = Add(v.Get(mv_TransStartPos), sight, -0.7f);
    AI_EvalFunc_OBJSetPos_C(hero, &at);
    if (!AI_EvalFunc_TIMEElapsed_C(v.Get(mf_TransStartTime), span)) return AI_Cl_CompiledDone;
    AI_EvalFunc_OBJDetachFromFather_C(hero);
    Kaelor_fnv_SetFocusPoint(hero, &kNull);
    Camera_fnv_SetSlowMoTrigger(ObjectOfKey(kCameraKey), 0);
    AI_EvalFunc_AITrackCurChange_C(FunctionOfKey(kBhvFallKey));
    return AI_Cl_CompiledDone;
}
}  // namespace ropeswing
}  // namespace

float hero::RopeThrowDistance(float d, float length, float amplitude)
{
    const float reach = length * 0.66f;
    // A rope of no length throws as short as any, not a division by zero.
    const float L = reach > 0.0f ? std::clamp(6.0f * d / reach, 2.5f, 6.0f) : 2.5f;
    return L * std::min(amplitude, 1.0f);
}

void Kaelor_fn_FindRopeLandingPoint(OBJ_tdst_GameObject* obj, MATH_tdst_Vector* out, float distance)
{
    *out = ropeswing::kNull;
    Target t(obj, "Kaelor_fn_FindRopeLandingPoint");
    if (!t) return;
    OBJ_tdst_GameObject* hero = t.Obj();
    const MATH_tdst_Vector pos = PosOf(hero), sight = ropeswing::Horizontal(SightOf(hero));
    const MATH_tdst_Vector corner = ropeswing::Sub(pos, {0, 0, 5});
    const MATH_tdst_Vector along{sight.x * distance, sight.y * distance, 0}, up{0, 0, 9};
    AI_EvalFunc_COLFindLineEventsQuad_C(hero, 0, &corner, &along, &up);
    const int32_t nearest = AI_EvalFunc_COLFindNearestLineEvent_C(0, &pos, 1, 0x9040f);
    if (nearest < 0) return;
    const uint32_t flags = uint32_t(AI_EvalFunc_COLGetLineEventFlags_C(0, nearest));
    if (flags & 0x5u) return;
    MATH_tdst_Vector n = AI_EvalFunc_COLGetLineEventPoint_C(0, nearest);
    if ((flags & 0x4c1400u) && MATH_f_DotProduct(&n, &sight) > 0.0f) n = {-n.x, -n.y, -n.z};
    if (!(MATH_f_DotProduct(&n, &sight) < 0.0f)) return;
    const MATH_tdst_Vector c = AI_EvalFunc_COLGetLineEventClosestPoint_C(0, nearest, &pos);
    *out = {c.x + 0.3f * n.x, c.y + 0.3f * n.y, c.z + 0.3f * n.z - 2.0f};
}

int Kaelor_Bhv_RopeSwing()
{
    return ropeswing::Frame();
}

int Kaelor_Bhv_ColumnRelease()
{
    return ropeswing::ColumnRelease();
}
