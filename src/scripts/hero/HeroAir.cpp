// Into the air: the transition every jump and fall starts with, the
// take-off behaviour that turns the hero toward the jump while the take-off
// action plays and then launches it, and the small procedures of the air
// phase (the random hop, the slide off a beam, the notice to collided
// objects and the stop of the wall-kick secondary action).

#include <algorithm>
#include <cmath>

#include "ai/AIhandles.h"
#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFcolreport.h"
#include "ai/functions/AIFcolzones.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFdynforces.h"
#include "ai/functions/AIFdynrecord.h"
#include "ai/functions/AIFmath.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjectarray.h"
#include "ai/functions/AIFobjhierarchy.h"
#include "ai/functions/AIFobjorient.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIFtime.h"
#include "scripts/hero/HeroAir.h"
#include "scripts/hero/HeroAliases.h"
#include "scripts/hero/HeroCommon.h"
#include "scripts/hero/HeroGround.h"
#include "scripts/hero/HeroProcs.h"
#include "scripts/levels/LVLpulse.h"

using namespace hero;

namespace
{
constexpr MATH_tdst_Vector kZ{0, 0, 1}, kNull{0, 0, 0};
constexpr uint32_t kBeamAcrossModel = 0x08001415u, kBeamAlongModel = 0x0a000691u, kNotifiedModel = 0x0800146eu;
constexpr int32_t kCompanionJumps = 333;

// References resolved from keys and shared by the procedures of this file. Refresh must run before
// a field is read: the fields start at 0 and are resolved again only when the cache's own Refresh
// returns true.
struct AirRefs
{
    AI2C_KeyCache cache;
    uint32_t pulse = 0, self = 0, acrossModel = 0, alongModel = 0, notifiedModel = 0;
    void Refresh()
    {
        if (!cache.Refresh()) return;
        pulse = AI_ResolveKey('(', kPulseObjectKey);
        self = AI_ResolveKey('(', kHeroObjectKey);
        acrossModel = AI_ResolveKey('*', kBeamAcrossModel);
        alongModel = AI_ResolveKey('*', kBeamAlongModel);
        notifiedModel = AI_ResolveKey('*', kNotifiedModel);
    }
};
AirRefs g_Refs;

// An exact test against zero. A null v_WantedSight means that no turn is wanted, so even a tiny
// component counts as a direction.
bool IsNull(const MATH_tdst_Vector& v)
{
    return v.x == 0 && v.y == 0 && v.z == 0;
}

float AirNow()
{
    return AI_EvalFunc_TIMEGet_C();
}

/// Step 4 of the transition: the jump turns toward the stick (or an
/// auto-orient object) only when it starts from the movement behaviour.
void AimJump(OBJ_tdst_GameObject* hero, Vars& v)
{
    if (!AI_EvalFunc_AITrackIs_C(2, FunctionOfKey(kBhvGroundMovementKey)))
    {
        v.Set(v_WantedSight, kNull);
        return;
    }
    // A wanted sight that is already set is kept, and so are the stored start sight and start
    // time, which TurnToward reads together with it.
    if (!IsNull(v.Get(v_WantedSight))) return;
    const MATH_tdst_Vector sight = SightOf(hero);
    v.Set(v_OrientStartSight, sight);
    MATH_tdst_Vector wanted = AI_EvalFunc_MATHRotateVectorAroundAxis_C(&sight, &kZ, -v.Get(f_StickTurn));
    v.Set(f_OrientStartTime, AirNow());
    MATH_tdst_Vector scan;
    Kaelor_fn_vScanForNearbyAutoOrientObject(hero, &scan, &wanted, 3.0f, 8.0f, 0.52358997f, 624);
    // A null scan result leaves the direction of the stick in place. With f_StickTurn at 0 that is
    // the present sight.
    if (!IsNull(scan)) wanted = scan;
    v.Set(v_WantedSight, wanted);
}

/// Turns the sight from the start toward the wanted sight over the time;
/// a time of 0 or less turns at once.
void TurnToward(OBJ_tdst_GameObject* hero, Vars& v, float time)
{
    const float elapsed = AirNow() - v.Get(f_OrientStartTime);
    // With a time of 0.1 s and 0.05 s elapsed t is 0.5, halfway. The cap at 1 keeps a late pass
    // from turning past the wanted sight, and the test on time keeps a 0 out of the division.
    const float t = time > 0.0f ? std::min(elapsed / time, 1.0f) : 1.0f;
    const MATH_tdst_Vector from = v.Get(v_OrientStartSight), to = v.Get(v_WantedSight);
    const MATH_tdst_Vector sight = AI_EvalFunc_MATHBlendVector_C(&from, &to, t);
    AI_EvalFunc_OBJSetSightUp_C(hero, &sight, &kZ);
}

// The first jump after a pause sets the count to 0, so the companion is told on the sixth quick
// jump, when the count reaches 5. The count then restarts at 0, and five more quick jumps are
// enough for the next notice.
void CountJump(OBJ_tdst_GameObject* hero, Vars& v)
{
    if (AI_EvalFunc_TIMEElapsed_C(v.Get(f_LastJumpTime), 2.0f)) v.Set(i_JumpCount, 0);
    else
    {
        v.Set(i_JumpCount, v.Get(i_JumpCount) + 1);
        if (v.Get(i_JumpCount) > 4)
        {
            Kaelor_fn_TellCompanion(hero, kCompanionJumps, nullptr);
            v.Set(i_JumpCount, 0);
        }
    }
    v.Set(f_LastJumpTime, AirNow());
}

void Launch(OBJ_tdst_GameObject* hero, Vars& v)
{
    // AimJump leaves a non-null wanted sight alone, so one left over from this jump would steer
    // the next.
    v.Set(v_WantedSight, kNull);
    AI_EvalFunc_DYNChangeFlags_C(hero, 0, 0x40000000);
    Kaelor_fnv_SetFootIK(hero, 0, 10.0, 0);
    DetachUnlessKept(hero, v);
    // The fall start position stored by the transition is replaced here, because the hero leaves
    // the ground only now. f_FallStartZ keeps the value from the transition.
    v.Set(v_FallStartPos, PosOf(hero));
    v.Set(f_AirStartTime, AirNow());
    const MATH_tdst_Vector target = v.Get(v_JumpTarget);
    // A jump whose target search found nothing has no point to aim at.
    if (v.Get(b_JumpToTarget) &&
        !(target.x == kNoPoint.x && target.y == kNoPoint.y && target.z == kNoPoint.z))
        AI_EvalFunc_DYNJumpTo_C(hero, &target, v.Get(f_JumpApexHeight));
    v.Set(i_State, 4);
    v.Set(i_SubState, 1042);
    Kaelor_fnv_RequestReaction(hero, 0, 0.5f);
}

/// The closest point of the beam's axis to the hero gives the push.
bool PushOffBeam(OBJ_tdst_GameObject* hero, OBJ_tdst_GameObject* beam, bool across)
{
    const MATH_tdst_Vector p = PosOf(beam), axis = across ? SideOf(beam) : SightOf(beam);
    const MATH_tdst_Vector q{p.x + axis.x, p.y + axis.y, p.z + axis.z}, h = PosOf(hero);
    const MATH_tdst_Vector c = AI_EvalFunc_MATHClosestPointOnLine_C(&h, &p, &q);
    MATH_tdst_Vector push{h.x - c.x, h.y - c.y, 0};
    // Straight above the axis the difference is null and gives no direction, so the sight is used
    // instead.
    if (IsNull(push)) push = SightOf(hero);
    AI_EvalFunc_MATHSetVectorNorm_C(&push, 2.0f);
    MATH_tdst_Vector s = AI_EvalFunc_DYNGetSpeed_C(hero);
    s.x += push.x, s.y += push.y, s.z += push.z;
    AI_EvalFunc_DYNSetSpeed_C(hero, &s);
    const MATH_tdst_Vector friction{0.3f, 0.3f, 0};
    AI_EvalFunc_DYNSetFriction_C(hero, &friction);
    return true;
}
}  // namespace

namespace hero
{
void Pulse(float d, int32_t a, int32_t b)
{
    // Pulse can be the first user of g_Refs, so it refreshes the references itself.
    g_Refs.Refresh();
    fnv_AddTimedPulse(AI2C_RefToObject(g_Refs.pulse), 1, d, float(a), float(b));
}

void DetachUnlessKept(OBJ_tdst_GameObject* hero, Vars& v)
{
    if (!v.Get(b_KeepFather)) AI_EvalFunc_OBJDetachFromFather_C(hero);
}
}  // namespace hero

// With jump set, the hero only enters sub-state 1041 and the take-off track; Kaelor_Bhv_TakeOff
// launches him later. Without it he is airborne at once, in sub-state 1042 with the air behaviour.
void Kaelor_fn_TransitionToAir(OBJ_tdst_GameObject* obj, int32_t action, int32_t jump, int32_t jumpToTarget,
                               int32_t blendAction, int32_t blendA, int32_t blendB, int32_t flags)
{
    Target t(obj, "Kaelor_fn_TransitionToAir");
    if (!t) return;
    Vars& v = t.V();
    Kaelor_SetupZde(obj, 0);
    AI_EvalFunc_COLChangeActiveZones_C(obj, 19, 0);
    AI_EvalFunc_COLChangeFilterMask_C(obj, 0, 0x20);
    v.Set(b_WallKickArmed, 0);
    // Bit 0 of flags keeps the fall start already stored, and bit 1 is then ignored. Flags 0
    // stores the present position with b_FallStartKnown at 0, and flags 2 stores it with 1.
    if (!(flags & 1))
    {
        v.Set(v_FallStartPos, PosOf(obj));
        v.Set(f_FallStartZ, PosOf(obj).z);
        v.Set(b_FallStartKnown, (flags >> 1) & 1);
    }
    v.Set(b_FallScreamPlayed, 0);
    v.Set(b_JumpToTarget, jumpToTarget);
    v.Set(i_StuckFrames, 0);
    v.Set(i_State, 4);
    if (jump)
    {
        // AimJump asks which behaviour runs on track 2, so it must come before the track change
        // below.
        AimJump(obj, v);
        v.Set(i_SubState, 1041);
        AI_EvalFunc_AITrackChange_C(2, FunctionOfKey(kTakeOffTrackKey));
    }
    else
    {
        // A fall has no take-off pass, so the start time, the detaching and the flag change that
        // Launch makes for a jump are made here.
        v.Set(f_AirStartTime, AirNow());
        DetachUnlessKept(obj, v);
        AI_EvalFunc_DYNChangeFlags_C(obj, 0, 0x40000000);
        v.Set(i_SubState, 1042);
        AI_EvalFunc_AITrackChange_C(2, FunctionOfKey(kBhvAirKey));
    }
    // An action of -2 leaves the current action alone, and action 42 is not replaced by any other.
    // A blendAction of -2 selects the plain change without blend values.
    if (action != -2 && AI_EvalFunc_ACTGetAction_C(obj) != 42)
    {
        if (blendAction == -2) AI_EvalFunc_ACTSetAction_C(obj, action);
        else AI_EvalFunc_ACTSetActionEx_C(obj, action, blendAction, blendA, blendB);
    }
    // Kaelor_Bhv_TakeOff uses this value as its turn time, so with a next action waiting the turn
    // takes 0.1 s.
    if (AI_EvalFunc_ACTHasNextAction_C(obj)) v.Set(af_TransTime[0], 0.1f);
}

// Each pass turns the hero while a next action is still pending. The first pass without one
// launches him and hands over to the next behaviour.
int Kaelor_Bhv_TakeOff()
{
    OBJ_tdst_GameObject* hero = AI_gpst_CurrentGameObject;
    if (!IsHero(hero)) return AI_Cl_CompiledDone;
    Vars v = CurrentVars();
    // The turn comes before the launch because Launch clears the wanted sight.
    if (!IsNull(v.Get(v_WantedSight))) TurnToward(hero, v, v.Get(af_TransTime[0]));
    if (AI_EvalFunc_ACTHasNextAction_C(hero)) return AI_Cl_CompiledDone;
    Launch(hero, v);
    // A jump to a hang goes through the orient behaviour, facing against the hang normal, and from
    // there to the air behaviour. It returns before CountJump, so it does not count as a jump in a
    // row.
    if (v.Get(b_JumpToHang))
    {
        const MATH_tdst_Vector n = v.Get(v_HangNormal), facing{-n.x, -n.y, -n.z};
        Kaelor_fn_SetNbBhv_OrientToObjectTransitions(hero, 1);
        Kaelor_fn_TransitionToBhv_OrientToObject(hero, 0, &kNoPoint, &facing, &kZ, 0.1f, -2, 0,
                                                 AI_ResolveKey('\'', kBhvAirKey), -2);
        Kaelor_fnv_StartBhv_OrientToObject(hero, 0, 0);
        return AI_Cl_CompiledDone;
    }
    CountJump(hero, v);
    AI_EvalFunc_AITrackCurChange_C(FunctionOfKey(kBhvAirKey));
    return AI_Cl_CompiledDone;
}

// The speed is replaced, not added to. The horizontal part has length r whatever the angle: at a
// quarter turn with r = 2 the speed is about (0, 2, vz).
void Kaelor_fnv_RandomHop(OBJ_tdst_GameObject* obj, float vz, float r)
{
    Target t(obj, "Kaelor_fnv_RandomHop");
    if (!t) return;
    const float a = AI_EvalFunc_MATHRandFloat_C(0.0f, 6.283185f);
    const MATH_tdst_Vector s{r * std::cos(a), r * std::sin(a), vz};
    AI_EvalFunc_DYNSetSpeed_C(obj, &s);
}

void Kaelor_fnb_SlideOffBeam(OBJ_tdst_GameObject* obj, int32_t* out, int32_t mask)
{
    *out = 0;
    Target t(obj, "Kaelor_fnb_SlideOffBeam");
    if (!t) return;
    g_Refs.Refresh();
    uint32_t words[5] = {};
    const AI_tdst_ObjectArray others{reinterpret_cast<uint8_t*>(words), 5};
    // The count is capped at the array's size so that the loop stays inside words.
    const int32_t n = std::min(AI_EvalFunc_COLGetReportOthers_C(obj, &others, 5, mask), 5);
    for (int32_t i = 0; i < n; ++i)
    {
        OBJ_tdst_GameObject* o = AI_ValueToObject(words[i]);
        if (!o) continue;
        // An object with both models is treated as lying across, so its side axis is used. The
        // first beam found ends the search.
        const bool across = AI_EvalFunc_AIHasModel_C(o, AI_ValueToModel(g_Refs.acrossModel)) != 0;
        if (!across && !AI_EvalFunc_AIHasModel_C(o, AI_ValueToModel(g_Refs.alongModel))) continue;
        *out = PushOffBeam(obj, o, across) ? 1 : 0;
        return;
    }
}

void Kaelor_fnb_NotifyCollided(OBJ_tdst_GameObject* obj, int32_t* out, int32_t mask, int32_t single)
{
    *out = 0;
    Target t(obj, "Kaelor_fnb_NotifyCollided");
    if (!t) return;
    g_Refs.Refresh();
    uint32_t words[10] = {};
    const AI_tdst_ObjectArray others{reinterpret_cast<uint8_t*>(words), 10};
    const int32_t n = std::min(AI_EvalFunc_COLGetReportOthers_C(obj, &others, 10, mask), 10);
    // The count covers all reported objects, whatever their model. With single at 0 one object is
    // enough; otherwise at least two are needed, so a lone object leaves out at 0.
    if (!((single == 0 && n >= 1) || n > 1)) return;
    for (int32_t i = 0; i < n; ++i)
    {
        // Every reported object with the model gets the message, and out becomes 1 with the first
        // one sent.
        OBJ_tdst_GameObject* o = AI_ValueToObject(words[i]);
        if (!o || !AI_EvalFunc_AIHasModel_C(o, AI_ValueToModel(g_Refs.notifiedModel))) continue;
        AI_tdst_Message m{};
        m.ul_Sender = g_Refs.self;
        m.l_Id = 1;
        m.l_Int1 = 788;
        m.f_Float1 = 1000.0f;
        AI_EvalFunc_MSGSend_C(o, &m);
        *out = 1;
    }
}

void Kaelor_fnv_StopSecondary222(OBJ_tdst_GameObject* obj)
{
    Target t(obj, "Kaelor_fnv_StopSecondary222");
    if (!t) return;
    // The test leaves any other secondary action running.
    if (AI_EvalFunc_ANIGetSecondaryAction_C(obj) == 222) AI_EvalFunc_ANIStopSecondaryAction_C(obj);
}
