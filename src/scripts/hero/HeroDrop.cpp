// Leaving a hold: letting go of a hang, being knocked off one, releasing a
// column, and the drop action chosen by the body's tilt. Every way ends in
// the air, with the fall measured from the hands.

#include <cmath>

#include "ai/AIhandles.h"
#include "ai/AIload.h"
#include "ai/functions/AIFcolzones.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFdynrecord.h"
#include "ai/functions/AIFmath.h"
#include "ai/functions/AIFobjhierarchy.h"
#include "ai/functions/AIFsound.h"
#include "ai/functions/AIFtime.h"
#include "engine/Sound/SNDinterface.h"
#include "scripts/hero/HeroAliases.h"
#include "scripts/hero/HeroCommon.h"
#include "scripts/hero/HeroGround.h"
#include "scripts/hero/HeroProcs.h"
#include "sdk/ERRors/ERRlog.h"
#include "scripts/levels/LVLpulse.h"

using namespace hero;

namespace
{
namespace drop
{
constexpr uint32_t kSwingPoleModel = 0x33000f88u, kPulseObject = 0x320031fau;
constexpr uint32_t kReleaseSound = 0xf00300d7u;
// Compared with the whole flag word, not tested as a bit: a line with further flags set does not
// count as tilted.
constexpr int32_t kTiltedEdge = 4096;
constexpr MATH_tdst_Vector kNull{0, 0, 0}, kZ{0, 0, 1};
// Pi / 6, or 30 degrees, to either side.
constexpr float kTilt = 0.523599f;

float Now()
{
    return AI_EvalFunc_TIMEGet_C();
}

/// A swing pole held is released; the interaction object is let go.
void LetGoOfPole(Vars& v)
{
    OBJ_tdst_GameObject* held = v.Object(gao_InteractObject);
    AI_tdst_Model* pole = ModelOfKey(kSwingPoleModel);
    if (held && pole && AI_EvalFunc_AIHasModel_C(held, pole)) SwingPole_fnv_Release(held);
    // Done for whatever was held, pole or not, and only after the release above has read it.
    v.Set(gao_InteractObject, 0);
}

// Returns 0 when the search reports nothing. Kaelor_fnv_KnockOffHold drops the flags and reads
// v_HangPoint right after the call.
int32_t ProbeBelow(OBJ_tdst_GameObject* hero)
{
    int32_t flags = 0;
    Kaelor_fn_FindLedgeBelow(hero, &flags);
    return flags;
}

/// The position of the hands in world axes: the hang offset turned into the
/// world as the hang itself turns it (its -y lies along the sight).
MATH_tdst_Vector Hands(OBJ_tdst_GameObject* hero, const Vars& v)
{
    const MATH_tdst_Vector o = v.Get(v_HangOffset), p = PosOf(hero),
                           w = AI_EvalFunc_MATHLocalToWorldVector_C(hero, &o);
    return {p.x + w.x, p.y + w.y, p.z + w.z};
}

// Starts the fall at the height of the hands: with the hero's origin at 10 and the hands 2 above
// it, the fall counts from 12.
void FallFromHands(OBJ_tdst_GameObject* hero, Vars& v)
{
    const MATH_tdst_Vector hands = Hands(hero, v);
    v.Set(b_FallStartKnown, 1);
    v.Set(v_FallStartPos, hands);
    v.Set(f_FallStartZ, hands.z);
}

int32_t DropAction(OBJ_tdst_GameObject* hero, Vars& v)
{
    int32_t action = 0;
    // A tilted edge is decided by the body's angle alone, without a probe. The comma expression
    // fills the action first and then returns it.
    if (v.Get(i_HangLineFlags) == kTiltedEdge) return Kaelor_fni_GetDropActionByAngle(hero, &action), action;
    const int32_t f = ProbeBelow(hero);
    // With grab action 123 any flag at all is enough, so this must precede the two mask tests.
    // Among those the first wins: flags of 3 match both masks and give 160.
    if (v.Get(i_HangGrabAction) == 123 && f) return v.Get(i_HangAction7);
    if (f & 0x8005) return 160;
    if (f & 0x1000a) return v.Get(i_HangAction7);
    return v.Get(i_HangAction6);
}

// Moves the hero 0.01 against the sight, on all three axes, just before the change to the air.
void StepBack(OBJ_tdst_GameObject* hero)
{
    const MATH_tdst_Vector p = PosOf(hero), s = SightOf(hero);
    const MATH_tdst_Vector back{p.x - 0.01f * s.x, p.y - 0.01f * s.y, p.z - 0.01f * s.z};
    AI_EvalFunc_OBJSetPos_C(hero, &back);
}
}  // namespace drop
}  // namespace

void Kaelor_fni_GetDropActionByAngle(OBJ_tdst_GameObject* obj, int32_t* out)
{
    *out = 362;
    Target t(obj, "Kaelor_fni_GetDropActionByAngle");
    if (!t) return;
    OBJ_tdst_GameObject* body = t.V().Object(gao_Body);
    // Without a body the preset 362 stands, the same answer as for an angle within the limit.
    if (!body) return;
    const MATH_tdst_Vector side = SideOf(body), back{-side.x, -side.y, -side.z}, down{0, 0, -1};
    const MATH_tdst_Vector axis = SideOf(t.Obj());
    // Signed angle from the body's reversed side axis to straight down, about the hero's own side
    // axis. An angle of 0.6 gives 363, -0.6 gives 364, and 0.5 stays at 362.
    const float angle = AI_EvalFunc_MATHSignedAngle_C(&back, &down, &axis);
    *out = angle > drop::kTilt ? 363 : angle < -drop::kTilt ? 364 : 362;
}

// Passing -2 lets DropAction choose. Any other action is used as given.
void Kaelor_fnv_DropFromHang(OBJ_tdst_GameObject* obj, int32_t action)
{
    Target t(obj, "Kaelor_fnv_DropFromHang");
    if (!t) return;
    OBJ_tdst_GameObject* hero = t.Obj();
    Vars& v = t.V();
    drop::LetGoOfPole(v);
    Kaelor_fnv_StartZoneBlend(hero, &drop::kNull, 0.2f);
    // Chosen before StepBack moves the hero and before the change to the air, so the probe starts
    // from the hanging position.
    if (action == -2) action = drop::DropAction(hero, v);
    v.Set(f_HangDropTime, drop::Now());
    v.Set(v_WantedSight, drop::kNull);
    AI_EvalFunc_COLChangeActiveZones_C(hero, 19, 0);
    drop::StepBack(hero);
    Kaelor_fn_TransitionToAir(hero, action, 0, 0, -2, 0, 0, 0);
    drop::FallFromHands(hero, v);
    Kaelor_fnv_SetFocusPoint(hero, &drop::kNull);
    Kaelor_fnv_StartHandTargets(hero, 0, 5.0);
}

void Kaelor_fnv_KnockOffHold(OBJ_tdst_GameObject* obj, float damage)
{
    Target t(obj, "Kaelor_fnv_KnockOffHold");
    if (!t) return;
    OBJ_tdst_GameObject* hero = t.Obj();
    Vars& v = t.V();
    v.Set(b_KnockedOff, 1);
    Kaelor_fn_SnapSword(hero, 0, 3);
    Kaelor_fnv_StartZoneBlend(hero, &drop::kNull, 0.2f);
    // On a tilted edge the hero falls from where he is, with neither probe nor shift.
    if (v.Get(i_HangLineFlags) != drop::kTiltedEdge)
    {
        drop::ProbeBelow(hero);
        const MATH_tdst_Vector h = v.Get(v_HangPoint), p = PosOf(hero), s = SightOf(hero);
        // kNoPoint marks a missing hang point, and one differing coordinate is enough to make the
        // point valid.
        if (h.x != kNoPoint.x || h.y != kNoPoint.y || h.z != kNoPoint.z)
        {
            // Half a unit back from the hang point, but at the hero's own height. With the sight
            // along x, a point (10, 4, 7) and the hero at height 5, he is put at (9.5, 4, 5).
            const MATH_tdst_Vector at{h.x - 0.5f * s.x, h.y - 0.5f * s.y, p.z - 0.5f * s.z};
            AI_EvalFunc_OBJSetPos_C(hero, &at);
        }
    }
    drop::LetGoOfPole(v);
    v.Set(f_HangDropTime, drop::Now());
    v.Set(f_HurtTime, drop::Now());
    v.Set(v_WantedSight, drop::kNull);
    // A damage that is not a number or negative takes nothing.
    const float taken = std::isfinite(damage) && damage > 0.0f ? damage : 0.0f;
    // Rounds to the nearest whole life and stops at 0: 10 less 2.4 leaves 8, and 3 less 10 leaves
    // 0. An infinite damage is filtered above and takes nothing either.
    if (!v.Get(b_LifeProtected)) v.Set(i_Life, int32_t(std::nearbyint(std::fmax(float(v.Get(i_Life)) - taken, 0.0f))));
    fnv_AddTimedPulse(ObjectOfKey(drop::kPulseObject), 2, 0.2f, 60.0f, 40.0f);
    AI_EvalFunc_OBJDetachFromFather_C(hero);
    AI_EvalFunc_COLChangeActiveZones_C(hero, 19, 0);
    Kaelor_fnv_StartHandTargets(hero, 0, 5.0);
    Kaelor_fnv_SetFootIK(hero, 0, 5.0, 0);
    Kaelor_fn_SetWeaponActivation(hero, -1, 0);
    Kaelor_fnv_SetWeaponTrail(hero, -1, 0);
    // Read back from the variable, so a protected hero with life left always takes the surviving
    // branch.
    if (v.Get(i_Life) > 0)
    {
        drop::FallFromHands(hero, v);
        Kaelor_fn_TransitionToAir(hero, 396, 0, 0, -2, 0, 0, 1);
        // Follows the transition so that the fall begins without any speed left from it.
        AI_EvalFunc_DYNSetSpeed_C(hero, &drop::kNull);
        v.Set(b_JumpToHang, 0);
        return;
    }
    // Set before Kaelor_fnv_Die, which does not fill them: the death behaviour plays 64 after the
    // landing and 65 once the hero lies dead.
    v.Set(mi_FollowAction, 64);
    v.Set(mi_FollowEndAction, 65);
    Kaelor_fnv_Die(hero, 59, 396, 16, 2, 4.0f, 0);
    // Has to follow the call, which writes 2102. Action 59 counts as a fall action there, so the
    // first ground contact becomes the landing.
    v.Set(i_SubState, 2101);
}

void Kaelor_fn_ReleaseFromColumn(OBJ_tdst_GameObject* obj, int32_t action)
{
    Target t(obj, "Kaelor_fn_ReleaseFromColumn");
    if (!t) return;
    OBJ_tdst_GameObject* hero = t.Obj();
    Vars& v = t.V();
    SND_Stop(v.Get(i_TrackedSound), 0.0f);
    // Forgets the stopped sound, so that its handle is not used again.
    v.Set(i_TrackedSound, -2);
    AI_EvalFunc_SNDPlay_C(hero, 2, int32_t(drop::kReleaseSound));
    AI_EvalFunc_OBJDetachFromFather_C(hero);
    AI_EvalFunc_COLChangeFilterMask_C(hero, 0x80, 0x2 | 0x8);
    AI_EvalFunc_COLChangeActiveZones_C(hero, 19, 0);
    v.Set(gao_HangObject, 0);
    MATH_tdst_Vector flat = SightOf(hero);
    flat.z = 0;
    // A sight pointing straight up or down has no flat part to normalise, and the hero then keeps
    // his orientation. Otherwise he is set upright, facing the same way.
    if (flat.x != 0.0f || flat.y != 0.0f)
    {
        flat = AI_EvalFunc_MATHNormalizeVector_C(&flat);
        AI_EvalFunc_OBJSetSightUp_C(hero, &flat, &drop::kZ);
    }
    Kaelor_fnv_SetFocusPoint(hero, &drop::kNull);
    Kaelor_fn_SetWeaponActivation(hero, -1, 0);
    Kaelor_fnv_SetWeaponTrail(hero, -1, 0);
    Kaelor_fnv_StartZoneBlend(hero, &drop::kNull, 0.2f);
    v.Set(v_WantedSight, drop::kNull);
    if (action != -2)
    {
        Kaelor_fn_SnapSword(hero, 0, 3);
        return Kaelor_fn_TransitionToAir(hero, action, 0, 0, -2, 0, 0, 0);
    }
    // With -2 the release follows from the sub-state, and only 1091 and 1093 have one. From
    // elsewhere the caller must name the action, or no change to the air takes place.
    const int32_t sub = v.Get(i_SubState);
    if (sub == 1091) Kaelor_fn_TransitionToAir(hero, 59, 0, 0, 237, 16, 4, 0);
    else if (sub == 1093) Kaelor_fn_TransitionToAir(hero, 59, 0, 0, 312, 16, 8, 0);
    else ERR_LogPrintf("Kaelor : Can't call fn_ReleaseFromColumn() in this context\n");
}
