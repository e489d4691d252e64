// Feet and hands put where the world is rather than where the animation
// holds them. Each foot and hand is the end object of a two-bone chain (a
// type-25 modifier); moving the end solves the chain. The placement blends
// in and out at a rate given when it is switched. A hero without the end
// objects or without their chains keeps the animation's feet and hands.

#include <algorithm>
#include <cmath>

#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFcolzones.h"
#include "ai/functions/AIFmath.h"
#include "ai/functions/AIFmodifier.h"
#include "ai/functions/AIFobjorient.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIFparticles.h"
#include "ai/functions/AIFraycast.h"
#include "ai/functions/AIFtime.h"
#include "engine/OBJects/OBJgameobject.h"
#include "modifier/MDFmodifier.h"
#include "scripts/hero/HeroCommon.h"
#include "scripts/hero/HeroProcs.h"

using namespace hero;

namespace
{
namespace limbs
{
constexpr uint32_t kLooksLimbsCasterKey = 0x330057fdu, kIgnoredKey = 0xcc000431u, kFootprintKey = 0x3300014au;
// UpdateHands compares the grip height with this for exact equality, so whoever clears the grips
// has to store this very value and not one near it.
constexpr float kNoGrips = -100000.0f;
using V = MATH_tdst_Vector;

V Pos(OBJ_tdst_GameObject* o)
{
    V p{0, 0, 0};
    AI_EvalFunc_OBJGetPos_C(o, &p);
    return p;
}
V Add(const V& a, const V& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V Sub(const V& a, const V& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V Blend(const V& a, const V& b, float t) { return AI_EvalFunc_MATHBlendVector_C(&a, &b, t); }

// A null object or one without extended data counts as having no chain, so callers can hand in
// object variables unchecked; both tests come before the modifier search.
bool HasChain(OBJ_tdst_GameObject* o)
{
    return o && o->pst_Extended && MDF_FindModifier(o, 25, true, 0);
}

/// The blend grown by the frame time at its rate, at most 1.
void GrowBlend(Vars& v, Var<VarType::F32> blend, Var<VarType::F32> rate)
{
    // The rate is the share of the blend gained per unit of time: at rate 5 and a frame time of
    // 0.02 each call adds 0.1, so the blend is full after about ten frames. The cap matters
    // because callers take 1 as finished.
    if (v.Get(blend) < 1.0f)
        v.Set(blend, std::min(v.Get(blend) + AI_EvalFunc_TIMEGetFrameTime_C() * v.Get(rate), 1.0f));
}

void MoveTo(OBJ_tdst_GameObject* end, const V& at) { AI_EvalFunc_MDF25MoveAndSolve_C(end, &at); }

struct Foot
{
    OBJ_tdst_GameObject* object;
    V target;       ///< where the foot goes this frame
    V normal{0, 0, 1};
    // The ray's hit point or, failing that, the result of GroundWithoutHit; FeetOnGround compares
    // the two feet by it and Footprint takes its height from it.
    V ground{0, 0, 0};
    bool grounded = false;
};

/// Mode 1 for one foot: the animation's foot put on the ground under it.
void PlaceOnGround(OBJ_tdst_GameObject* hero, Vars& v, Foot& f, const V& H, OBJ_tdst_GameObject* axes)
{
    // The saved end position is used, not the object's present one, because MoveTo displaces the
    // object and the target must start from the animation's foot.
    const V P = AI_EvalFunc_MDF25GetSavedEndPos_C(f.object);
    const V ahead{0, 0.1f, 0};
    const V turned = AI_EvalFunc_MATHLocalToWorldVector_C(axes, &ahead);
    // The start lies 0.5 above the foot and 0.1 ahead; with the ray vector of -1.5 the far end
    // lies 1.0 below the foot.
    V start = Add(Add(P, V{0, 0, 0.5f}), turned);
    // On a beam the start is shifted along the hero's side vector onto the plane through H, so
    // both feet are probed in line with the hero and not beside the beam.
    if (v.Get(i_State) == 15)
    {
        V side;
        AI_EvalFunc_OBJGetSide_C(hero, &side);
        start = AI_EvalFunc_MATHProjectPointOnPlane_C(&start, &H, &side, &side);
    }
    const V ray{0, 0, -1.5f};
    // Set before the cast so that a miss still leaves a valid target, the animation's own
    // position, for FeetOnGround to use.
    f.target = P;
    OBJ_tdst_GameObject* caster = ObjectOfKey(kLooksLimbsCasterKey);
    if (caster && AI_EvalFunc_COLRayCastEx_C(caster, &start, &ray, -1, 0, 0, 1, AI_EvalFunc_COLGetFilterMask_C(hero),
                                            ObjectOfKey(kIgnoredKey)))
    {
        AI_EvalFunc_COLGetRayHitNormal_C(caster, &f.normal);
        AI_EvalFunc_COLGetRayHitPoint_C(caster, &f.ground);
        f.grounded = true;
        // The foot keeps the height over the hero's origin that the animation gives it, now
        // measured from the ground: with P.z 10.1, H.z 10 and ground 9.8 the target is 9.9.
        f.target.z = P.z - H.z + f.ground.z;
        MoveTo(f.object, f.target);
    }
    else
        f.normal = V{0, 0, 1};
}

/// The point under the foot where its print goes without a ground hit.
V GroundWithoutHit(OBJ_tdst_GameObject* foot)
{
    const V ahead{0, 0.1f, 0};
    const V turned = AI_EvalFunc_MATHLocalToWorldVector_C(foot, &ahead);
    return Add(Sub(Pos(foot), V{0, 0, 0.1f}), turned);
}

void Footprint(const Foot& f, int32_t flags)
{
    OBJ_tdst_GameObject* prints = ObjectOfKey(kFootprintKey);
    if (!prints) return;
    const V ahead{0, 0.1f, 0};
    V at = AI_EvalFunc_MATHLocalToWorldPoint_C(f.object, &ahead);
    // Only the height comes from the ground point; x and y stay with the foot. The extra 0.005
    // holds the print just above the surface.
    at.z = f.ground.z + 0.005f;
    V sight;
    AI_EvalFunc_OBJGetSight_C(f.object, &sight);
    // The foot's sight is flattened into the plane of the ground normal, and the cross product
    // then gives a side in that same plane, so the print lies along a slope.
    const V forward = AI_EvalFunc_MATHProjectPointOnOriginPlane_C(&sight, &f.normal, &f.normal);
    const V side = AI_EvalFunc_MATHCrossProduct_C(&forward, &f.normal);
    AI_EvalFunc_SFXParticleEmit_C(prints, &at, &forward, &side, &f.normal, flags);
}

void FeetOnGround(OBJ_tdst_GameObject* hero, Vars& v, Foot (&feet)[2], const V& H)
{
    // The second foot's axes give the forward offset of the ray for both feet.
    OBJ_tdst_GameObject* axes = v.Object(gao_FootB);
    for (Foot& f : feet)
    {
        PlaceOnGround(hero, v, f, H, axes);
        // From here on both feet have a ground point, so the difference below holds with two hits,
        // one or none.
        if (!f.grounded) f.ground = GroundWithoutHit(f.object);
    }
    V d = Sub(feet[0].ground, feet[1].ground);
    d = AI_EvalFunc_MATHNormalizeVector_C(&d);
    // The z of the unit vector between the ground points measures the slope, whichever foot is
    // higher. Points 0.3 apart level and 0.4 in height give 0.8, hence a hip offset of 0.4; level
    // ground gives 0.
    const V target{0, 0, AI_EvalFunc_MATHLerp_C(0.0f, 0.5f, std::fabs(d.z))};
    const V hips = v.Get(v_HipOffset);
    // The hips ease towards their target apart from the foot blend: at a frame time of 0.02 a
    // fifth of the remaining gap closes each frame, which keeps a step in the ground from jerking
    // the body.
    v.Set(v_HipOffset, Blend(hips, target, AI_EvalFunc_TIMEGetFrameTime_C() * 10.0f));
    if (OBJ_tdst_GameObject* body = v.Object(gao_Body))
    {
        // A positive offset lowers the body. This comes before the feet are moved for the last
        // time, so the chains are solved against the lowered body.
        const V lowered = Sub(Pos(body), v.Get(v_HipOffset));
        AI_EvalFunc_OBJSetPos_C(body, &lowered);
    }
    const float blend = v.Get(f_FootIKBlend);
    for (Foot& f : feet)
    {
        if (blend < 1.0f) f.target = Blend(AI_EvalFunc_MDF25GetSavedEndPos_C(f.object), f.target, blend);
        MoveTo(f.object, f.target);
    }
    // The positions are kept relative to the hero, so they still fit after it has moved. SetFootIK
    // copies them as the start of the blend back to the animation.
    if (OBJ_tdst_GameObject* body = v.Object(gao_Body)) v.Set(v_BodyRel, Sub(Pos(body), H));
    v.Set(v_FootARel, Sub(feet[0].target, H));
    v.Set(v_FootBRel, Sub(feet[1].target, H));
    // The bits stay: a print under each marked foot every frame.
    const int32_t prints = v.Get(i_FootprintFlags);
    if (prints & 1) Footprint(feet[0], 0);
    if (prints & 2) Footprint(feet[1], 0x10);
}

void FeetToAnimation(Vars& v, Foot (&feet)[2], const V& H)
{
    const float blend = v.Get(f_FootIKBlend);
    // Once the blend is full nothing is written, and feet and body are left to the animation.
    if (blend >= 1.0f) return;
    const V a = Blend(v.Get(v_FootARelStart), Sub(Pos(feet[0].object), H), blend);
    const V b = Blend(v.Get(v_FootBRelStart), Sub(Pos(feet[1].object), H), blend);
    OBJ_tdst_GameObject* body = v.Object(gao_Body);
    const V bodyRel = body ? Sub(Pos(body), H) : V{0, 0, 0};
    const V c = Blend(v.Get(v_BodyRelStart), bodyRel, blend);
    // What is left of the lowering is stored back, so a switch to mode 1 halfway goes on from the
    // present hip height: an animated height of 1.0 blended to 0.9 leaves 0.1.
    v.Set(v_HipOffset, Sub(bodyRel, c));
    if (body)
    {
        const V at = Add(c, H);
        AI_EvalFunc_OBJSetPos_C(body, &at);
    }
    MoveTo(feet[0].object, Add(a, H));
    MoveTo(feet[1].object, Add(b, H));
}

struct Hand
{
    OBJ_tdst_GameObject* object;
    // These are handles to the hero's variables, not values. The start is relative to the hero,
    // the grip a point in the world.
    Var<VarType::Vec> grip, normal, start;
};

/// A hand turned about z to face the surface of its grip.
void FaceGrip(OBJ_tdst_GameObject* hand, const V& sight, const V& normal)
{
    const V away{-normal.x, -normal.y, -normal.z}, up{0, 0, 1};
    AI_EvalFunc_OBJRotateZ_C(hand, AI_EvalFunc_MATHSignedAngle_C(&sight, &away, &up));
}

/// Hands on their grips; the track puts them on the grip points themselves.
void HandsOnGrips(OBJ_tdst_GameObject* hero, Vars& v, const Hand (&hands)[2], const V& H, bool track)
{
    V sight;
    AI_EvalFunc_OBJGetSight_C(hero, &sight);
    // The track turns the hands whatever the action; the ordinary update leaves them alone while
    // the action's item flag 8 is set.
    if (track || !AI_EvalFunc_ACTTestItemFlags_C(hero, 8))
        for (const Hand& h : hands) FaceGrip(h.object, sight, v.Get(h.normal));
    V local{0, 0.06f, -0.0716f};
    if (v.Get(i_HangLineFlags) & 0x80400) local.y += 0.15f;
    const V offset = track ? V{0, 0, 0} : AI_EvalFunc_MATHLocalToWorldVector_C(hero, &local);
    const float height = track ? v.Get(f_GripHeight) : v.Get(f_HangHandHeight);
    const float blend = v.Get(f_HandBlend);
    for (const Hand& h : hands)
    {
        V target = Add(offset, v.Get(h.grip));
        // For an upright hero the 0.0716 cancels the offset's z, leaving the grip's height plus
        // the hand's animated height over the hero less the reference height. With a grip at 5.0,
        // a hand 1.9 above the hero and a height of 1.8 the target is 5.1.
        target.z = target.z - (-0.0716f + height + H.z) + Pos(h.object).z;
        if (blend < 1.0f) target = Blend(Add(H, v.Get(h.start)), target, blend);
        MoveTo(h.object, target);
    }
}

void UpdateHands(OBJ_tdst_GameObject* hero, Vars& v, bool track)
{
    // This returns before the blend grows, so without grips the blend waits for them; the track
    // does not make this test.
    if (!track && v.Get(f_GripHeight) == kNoGrips) return;
    const Hand hands[2] = {{v.Object(gao_SwordHand), v_GripA, v_GripNormalA, v_HandAPosStart},
                           {v.Object(gao_OtherHand), v_GripB, v_GripNormalB, v_HandBPosStart}};
    GrowBlend(v, f_HandBlend, f_HandBlendRate);
    if (!HasChain(hands[0].object) || !HasChain(hands[1].object)) return;
    const V H = Pos(hero);
    const float blend = v.Get(f_HandBlend);
    // In mode 0 the hands go from their stored start back to the animation, and at full blend they
    // are no longer moved.
    if (v.Get(i_HandIKMode) != 0)
        HandsOnGrips(hero, v, hands, H, track);
    else if (blend < 1.0f)
        for (const Hand& h : hands) MoveTo(h.object, Add(H, Blend(v.Get(h.start), Sub(Pos(h.object), H), blend)));
    // Stored in either mode, so StartHandTargets has a fresh start whichever way it switches.
    v.Set(v_HandAPos, Sub(Pos(hands[0].object), H));
    v.Set(v_HandBPos, Sub(Pos(hands[1].object), H));
}
}  // namespace limbs
}  // namespace

void Kaelor_fnv_SetFootIK(OBJ_tdst_GameObject* obj, int32_t mode, float rate, float delay)
{
    Target t(obj, "Kaelor_fnv_SetFootIK");
    if (!t) return;
    Vars& v = t.V();
    // Asking again for the current mode changes nothing, so repeated calls do not restart a
    // running blend.
    if (!v.Get(b_FootIK) || v.Get(i_FootIKMode) == mode) return;
    v.Set(i_FootIKMode, mode);
    v.Set(f_FootIKStartTime, AI_EvalFunc_TIMEGet_C());
    v.Set(f_FootIKDelay, delay);
    v.Set(v_BodyRelStart, v.Get(v_BodyRel));
    v.Set(v_FootARelStart, v.Get(v_FootARel));
    v.Set(v_FootBRelStart, v.Get(v_FootBRel));
    // A rate of zero or less means an immediate switch: the blend starts full and the stored rate
    // no longer matters.
    v.Set(f_FootIKBlend, rate <= 0.0f ? 1.0f : 0.0f);
    v.Set(f_FootIKBlendRate, rate <= 0.0f ? 1.0f : rate);
}

void Kaelor_fnv_UpdateFeetIK(OBJ_tdst_GameObject* obj)
{
    Target t(obj, "Kaelor_fnv_UpdateFeetIK");
    if (!t) return;
    Vars& v = t.V();
    const int32_t mode = v.Get(i_FootIKMode);
    // The delay holds back mode 1 only, with blend and feet both untouched until it has passed;
    // the return to the animation starts at once.
    if (mode == 1 && AI_EvalFunc_TIMEGet_C() - v.Get(f_FootIKStartTime) < v.Get(f_FootIKDelay)) return;
    limbs::GrowBlend(v, f_FootIKBlend, f_FootIKBlendRate);
    limbs::Foot feet[2] = {{v.Object(gao_FootA), {}}, {v.Object(gao_FootB), {}}};
    if (!limbs::HasChain(feet[0].object) || !limbs::HasChain(feet[1].object)) return;
    const limbs::V H = limbs::Pos(t.Obj());
    if (mode == 1) limbs::FeetOnGround(t.Obj(), v, feet, H);
    else if (mode == 0) limbs::FeetToAnimation(v, feet, H);
}

void Kaelor_fnv_StartHandTargets(OBJ_tdst_GameObject* obj, int32_t mode, float rate)
{
    Target t(obj, "Kaelor_fnv_StartHandTargets");
    if (!t) return;
    Vars& v = t.V();
    if (!v.Get(b_HandIK) || v.Get(i_HandIKMode) == mode) return;
    v.Set(i_HandIKMode, mode);
    v.Set(v_HandAPosStart, v.Get(v_HandAPos));
    v.Set(v_HandBPosStart, v.Get(v_HandBPos));
    v.Set(f_HandBlend, rate <= 0.0f ? 1.0f : 0.0f);
    v.Set(f_HandBlendRate, rate <= 0.0f ? 1.0f : rate);
}

void Kaelor_fnv_UpdateHandTargets(OBJ_tdst_GameObject* obj)
{
    Target t(obj, "Kaelor_fnv_UpdateHandTargets");
    if (t) limbs::UpdateHands(t.Obj(), t.V(), false);
}

// Works on the current game object and reports done even without a target. It grows the same blend
// as Kaelor_fnv_UpdateHandTargets, so running both in one frame advances it twice.
int Kaelor_HandTargetsTrack()
{
    Target t(AI_gpst_CurrentGameObject, "Kaelor_HandTargetsTrack");
    if (t) limbs::UpdateHands(t.Obj(), t.V(), true);
    return AI_Cl_CompiledDone;
}
