// The catch of an edge in the air: the edge in front of the hands decides
// whether the hero lands on a beam, hangs from a thin edge or a ledge, steps
// up onto a low top, catches a wall, or slams against the wall after a long
// fall; each catch starts with one orient step into the behaviour that
// follows.

#include <algorithm>
#include <cmath>

#include "ai/AIhandles.h"
#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFanim.h"
#include "ai/functions/AIFcoloverlap.h"
#include "ai/functions/AIFcolzones.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFdynforces.h"
#include "ai/functions/AIFdynrecord.h"
#include "ai/functions/AIFlineevent.h"
#include "ai/functions/AIFmath.h"
#include "ai/functions/AIFobjectarray.h"
#include "ai/functions/AIFobjflags.h"
#include "ai/functions/AIFobjorient.h"
#include "ai/functions/AIFsound.h"
#include "ai/functions/AIFtime.h"
#include "ai/functions/AIFsound.h"
#include "scripts/hero/HeroAliases.h"
#include "scripts/hero/HeroCommon.h"
#include "scripts/hero/HeroEdge.h"
#include "scripts/hero/HeroGround.h"
#include "scripts/hero/HeroProcs.h"
#include "scripts/levels/LVLpulse.h"
#include "scripts/encounters/objects/ObjectAliases.h"
#include "scripts/objects/IOManagerProcs.h"

using namespace hero;

namespace
{
namespace aircatch
{
using V = MATH_tdst_Vector;
constexpr uint32_t kHangKey = 0xbb000019u, kBeamKey = 0x057cca46u, kClimbOverKey = 0x057ccadbu;
constexpr uint32_t kMarker = 0xbb0000ddu, kPulseObject = 0x320031fau, kSwingPoleModel = 0x33000f88u;
constexpr uint32_t kTallRoomModel = 0xb6002471u, kSlamSound = 0xf00f0043u;
// kEdgeFlags is the mask of the edge search, and the other three are subsets of it. They overlap:
// 0x440400 is in both kTurnable and kLedge, so an edge can be turnable and a ledge at once.
constexpr int32_t kEdgeFlags = 0x4ff40f, kTurnable = 0x4c1400, kLedge = 0x442403, kWallBits = 0x1000a;
constexpr V kZ{0, 0, 1}, kNull{0, 0, 0};

// Adds b scaled by k; with k = -1 it subtracts, which is how differences are formed below.
V Add(const V& a, const V& b, float k = 1.0f)
{
    return {a.x + k * b.x, a.y + k * b.y, a.z + k * b.z};
}

float Dot(const V& a, const V& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

V Neg(const V& a)
{
    return {-a.x, -a.y, -a.z};
}

bool Item(OBJ_tdst_GameObject* hero, int32_t flags)
{
    return AI_EvalFunc_ACTTestItemFlags_C(hero, flags) != 0;
}

void AirCatchPulse(float seconds, float level)
{
    fnv_AddTimedPulse(ObjectOfKey(kPulseObject), 1, seconds, level, level);
}

void Mark(const V& at)
{
    // The marker may be absent. It only shows the point; the catch never reads it back.
    if (OBJ_tdst_GameObject* m = ObjectOfKey(kMarker)) AI_EvalFunc_OBJSetPos_C(m, &at);
}

/// The edge met in front of the hands and what the catch steps read of it.
struct Edge
{
    // An index of -1 means no edge. The index belongs to line event list 0 and holds only until
    // that list is searched again.
    int32_t i = -1, flags = 0;
    OBJ_tdst_GameObject* object = nullptr;
    V g{}, n{};
    // h is the height fallen so far, 0 while not descending; e is the height of the catch point
    // above the hero's position.
    float h = 0.0f, e = 0.0f;
    // facing turns false only when the normal runs along the sight on an edge that is not
    // turnable. ahead comes from the catch point's y in the hero's own axes, against a limit that
    // depends on the flags.
    bool turnable = false, facing = true, ahead = false, alongSight = false;
};

bool NothingInSphere(OBJ_tdst_GameObject* hero, const V& c, float radius)
{
    uint32_t words[3] = {};
    const AI_tdst_ObjectArray found{reinterpret_cast<uint8_t*>(words), 3};
    return AI_EvalFunc_COLGetObjectsInSphere_C(hero, &found, &c, radius, -1, 0, 0, 2, 3) == 0;
}

/// Steps 1 to 5: the edge, its catch point and how it lies; false when
/// nothing can be caught.
bool FindEdge(OBJ_tdst_GameObject* hero, Vars& v, Edge& x)
{
    // No edge is caught during the first 0.35 s after mf_LockTime.
    if (AI_EvalFunc_TIMEGet_C() - v.Get(mf_LockTime) < 0.35f) return false;
    const V lo{-0.3f, -0.7f, -0.1f}, hi{0.3f, 0.5f, 2.5f}, p = PosOf(hero), s = SightOf(hero);
    if (!AI_EvalFunc_COLFindLineEventsBox_C(hero, 0, &lo, &hi)) return false;
    x.i = AI_EvalFunc_COLFindNearestLineEvent_C(0, &p, 1, kEdgeFlags);
    if (x.i < 0) return false;
    const V a = AI_EvalFunc_COLGetLineEventEnd_C(0, x.i, 0), b = AI_EvalFunc_COLGetLineEventEnd_C(0, x.i, 1);
    // A single NaN or infinite component makes the squared length non-finite. Such an edge is
    // dropped before it can spoil the catch point and the hero's target position.
    if (!std::isfinite(Dot(a, a)) || !std::isfinite(Dot(b, b))) return false;
    // A descent that began at z = 10 with the hero now at z = 6 gives h = 4.
    x.h = v.Get(mb_FallDescending) ? v.Get(mf_FallStartZ) - p.z : 0.0f;
    x.n = AI_EvalFunc_COLGetLineEventPoint_C(0, x.i);
    x.flags = AI_EvalFunc_COLGetLineEventFlags_C(0, x.i);
    x.object = AI_EvalFunc_COLGetLineEventObject_C(0, x.i);
    x.turnable = (x.flags & kTurnable) != 0;
    x.facing = !(Dot(x.n, s) > 0.0f && !x.turnable);
    // The closest point is measured from 1 m above the hero's position, so on a steep edge it lies
    // higher than one measured from the position itself.
    const V above = Add(p, kZ);
    x.g = AI_EvalFunc_COLGetLineEventClosestPoint_C(0, x.i, &above);
    Mark(x.g);
    const V rel = Add(x.g, p, -1.0f), local = AI_EvalFunc_MATHWorldToLocalVector_C(hero, &rel);
    // This is an equality, not a mask test: an edge with 0x1000 and any other flag takes the other
    // limit.
    if (x.flags == 0x1000)
    {
        const int32_t action = AI_EvalFunc_ACTGetAction_C(hero);
        // Actions 356 and 357 refuse such an edge in the first three frames of their item 0.
        if ((action == 356 || action == 357) && AI_EvalFunc_ACTGetActionItem_C(hero) == 0 &&
            AI_EvalFunc_ANIGetFrame_C(hero, 0) < 3.0f)
            return false;
        x.ahead = !(local.y <= 0.1f);
    }
    else
        x.ahead = !(local.y <= -0.2f);
    if (x.ahead && local.z > 0.2f) return false;
    // Either side of a turnable edge will do, so the normal is flipped to point from the edge back
    // to the hero. With the edge toward (1, 0) and a normal of (1, 0), the normal becomes (-1, 0).
    // When the edge is straight above or below, the sight stands in for the direction.
    if (x.turnable)
    {
        V toward{rel.x, rel.y, 0};
        if (!(std::fabs(toward.x) > 0.0f || std::fabs(toward.y) > 0.0f)) toward = s;
        if (Dot(x.n, toward) > 0.0f) x.n = Neg(x.n);
    }
    const V d = Add(b, a, -1.0f);
    const float angle = AI_EvalFunc_MATHAngle_C(&d, &s);
    // The limits are 20 and 160 degrees. Both are needed because the edge may run from a to b
    // either with the sight or against it.
    x.alongSight = angle < 0.349066f || angle > 2.792527f;
    // The catch point can move here, so it is marked again and e is measured afterwards. The tests
    // on local above used the point before the move.
    x.g = NearestKept(a, b, x.g, 0.5f);
    Mark(x.g);
    // This stores the normal as it stands now. ThinEdge and StartCatch may still flip x.n, but
    // they do not write it back.
    v.Set(mv_HangNormal, x.n);
    x.e = x.g.z - p.z;
    return true;
}

/// Step 6: a long fall ends against the wall.
void WallSlam(OBJ_tdst_GameObject* hero, Vars& v, const Edge& x)
{
    AI_EvalFunc_SNDPlay_C(hero, 2, int32_t(kSlamSound));
    v.Set(mb_MuteTrapDeath, 0);
    v.Set(mf_ImpactTime, AI_EvalFunc_TIMEGet_C());
    AirCatchPulse(0.15f, 180.0f);
    AI_EvalFunc_ACTSetActionEx_C(hero, 399, 73, 16, 4);
    // The speed is cleared so that the hero does not carry his fall on into the slam.
    AI_EvalFunc_DYNSetSpeed_C(hero, &kNull);
    const V up = Neg(x.n);
    AI_EvalFunc_OBJSetUpSight_C(hero, &up, &kZ);
}

/// Step 7: edges out of reach.
bool Refused(OBJ_tdst_GameObject* hero, Vars& v, const Edge& x)
{
    // The limits depend on what the hero was doing. An edge at 1.5 m is refused 0.2 s after
    // mf_DropTime and accepted at 0.4 s; one above 2 m needs action 150; one below 0.2 m is
    // refused while he still rises.
    const int32_t action = AI_EvalFunc_ACTGetAction_C(hero);
    if (x.e > 2.0f && action != 150) return true;
    if (x.e < 0.1f && action == v.Get(mi_HangAction)) return true;
    if (x.e < 0.2f && AI_EvalFunc_DYNGetSpeed_C(hero).z > 0.0f) return true;
    if (x.e > 1.2f && AI_EvalFunc_TIMEGet_C() - v.Get(mf_DropTime) < 0.3f) return true;
    return x.object && AI_EvalFunc_OBJTestDesignFlags_C(x.object, 8);
}

/// Step 8: onto a beam met along the sight, just below the feet.
bool OntoBeam(OBJ_tdst_GameObject* hero, Vars& v, const Edge& x)
{
    if (Item(hero, 8) || !x.alongSight || !(x.e < 0.02f)) return false;
    const V ground = Add(x.g, {0, 0, 0.5f});
    Kaelor_fnv_ScanGroundMaterial(hero, &ground, 1);
    Kaelor_fn_LandingDust(hero, &x.g, x.h);
    Kaelor_fnv_StopSecondaryAction222(hero);
    Kaelor_fnv_AttachToCarrier(hero, x.object);
    const V a = AI_EvalFunc_COLGetLineEventEnd_C(0, x.i, 0), b = AI_EvalFunc_COLGetLineEventEnd_C(0, x.i, 1);
    V dir{b.x - a.x, b.y - a.y, 0};
    // The beam's direction is reversed if needed, so that he walks on the way he was facing.
    if (Dot(dir, SightOf(hero)) < 0.0f) dir = Neg(dir);
    dir = AI_EvalFunc_MATHNormalizeVector_C(&dir);
    int32_t action = 335;
    // Action 333 leads to 323 whatever the height. Otherwise a fall under 3 m gives 334, and a
    // longer one keeps 335 and tells the companion.
    if (v.Get(mi_Action) == 333) action = 323;
    else if (x.h < 3.0f) action = 334;
    else Kaelor_fn_TellCompanion(hero, 354, nullptr);
    AirCatchPulse(0.1f, 140.0f);
    Kaelor_fn_SetNbBhv_OrientToObjectTransitions(hero, 1);
    Kaelor_fn_TransitionToBhv_OrientToObject(hero, 0, &x.g, &dir, &kZ, 0.1f, action, 0, AI_ResolveKey('\'', kBeamKey), -2);
    Kaelor_fn_StartBhv_OrientToObject(hero, 1, 1);
    Kaelor_fnv_SetFootIK(hero, 1, 10.0, 0);
    Kaelor_fn_PlayPartAnimation(hero, 3, 0, 1.0f);
    Kaelor_fn_PlayPartPose(hero, 0, 1.0f);
    // Bits 0x20 and 0x40000000 are passed in the opposite argument position to the one the
    // transition into the air uses, which reverses that change now that the hero stands again.
    AI_EvalFunc_COLChangeFilterMask_C(hero, 0x20, 0x200);
    AI_EvalFunc_DYNChangeFlags_C(hero, 0x40000000, 0);
    const V down{0, 0, -1};
    AI_EvalFunc_DYNSetVector_C(hero, &down);
    // The beam sets its own state here, and Catches returns straight after it, so state 7 does not
    // overwrite 15.
    v.Set(mi_BhvState, 15);
    v.Set(mi_BhvSubState, 1501);
    v.Set(mo_HeldObject, 0u);
    v.Set(mf_Balance, 0.0f);
    return true;
}

/// Step 9: a thin edge caught from above, into the hang or the climb-over.
bool ThinEdge(OBJ_tdst_GameObject* hero, Vars& v, Edge& x)
{
    if (Item(hero, 8)) return false;
    Kaelor_fnv_AttachToCarrier(hero, x.object);
    Kaelor_fn_SetupHangType(hero, 16);
    const int32_t was = v.Get(mi_Action), idle = v.Get(mi_HangIdleAction);
    int32_t action = idle;
    // Coming from 150 or 48 the hero goes straight to the hang's idle action. Otherwise his speed
    // along the edge chooses: with a normal of (1, 0) and a speed of (3, 0.7, -4) only 0.7 counts,
    // which gives 181.
    if (was == 150 || was == 48)
    {
        v.Set(mi_HangSideDir, 0);
        v.Set(mb_Hanging, 0);
    }
    else
    {
        const V across{-x.n.y, x.n.x, 0}, speed = AI_EvalFunc_DYNGetSpeed_C(hero);
        const float c = std::fabs(Dot(speed, AI_EvalFunc_MATHNormalizeVector_C(&across)));
        action = c > 1.0f ? 359 : c > 0.5f ? 181 : 180;
    }
    // The normal is made to run along the sight, and the hero is then given its opposite, so he
    // ends up facing back toward the edge he passed.
    if (Dot(x.n, SightOf(hero)) < 0.0f) x.n = Neg(x.n);
    v.Set(mv_HangOffset, V{0, -0.05f, 2.4f});
    v.Set(mi_BhvSubState, 1073);
    AI_EvalFunc_COLChangeActiveZones_C(hero, 0, 19);
    AI_EvalFunc_COLChangeFilterMask_C(hero, 0x20, 0x200);
    // The offset is the hands' place in the hero's own axes. Subtracting it from the catch point
    // gives his position: upright, with the edge at z = 10, he is placed at z = 7.6.
    const V offset = v.Get(mv_HangOffset), world = AI_EvalFunc_MATHLocalToWorldVector_C(hero, &offset);
    const V target = Add(x.g, world, -1.0f);
    v.Set(mb_HoldAction5, 1);
    v.Set(mi_HangPrevItem, 0);
    v.Set(mb_JumpOffRequest, 0);
    v.Set(mi_ClimbStep, 0);
    v.Set(mf_WalkBlend, 0.0f);
    AI_EvalFunc_ANIResetChannels_C(hero);
    Kaelor_fnv_StopSecondaryAction222(hero);
    // Only action 359 leads on to the climb-over, with 348 as the action that follows; the others
    // lead to the hang and pass -2.
    const bool overTop = action == 359;
    const V sight = Neg(x.n);
    Kaelor_fn_SetNbBhv_OrientToObjectTransitions(hero, 1);
    Kaelor_fn_TransitionToBhv_OrientToObject(hero, 0, &target, &sight, &kZ, 0.1f, action, 0,
                                             AI_ResolveKey('\'', overTop ? kClimbOverKey : kHangKey), overTop ? 348 : -2);
    Kaelor_fn_StartBhv_OrientToObject(hero, 1, 1);
    if (action == idle) AI_EvalFunc_ACTSetActionEx_C(hero, action, 151, 16, 4);
    AI_tdst_Model* pole = ModelOfKey(kSwingPoleModel);
    const bool onPole = x.object && pole && AI_EvalFunc_AIHasModel_C(x.object, pole);
    // Without a swing pole the held object is set to 0, so that none stays from an earlier hang.
    v.Set(mo_HeldObject, onPole ? AI_ObjectToValue(x.object) : 0u);
    if (onPole) SwingPole(x.object, overTop ? 1 : 2);
    AirCatchPulse(0.1f, 140.0f);
    if (x.h > 3.0f) Kaelor_fn_TellCompanion(hero, 354, nullptr);
    return true;
}

/// The catch step 10 chose.
struct Catch
{
    int32_t action = 0;
    bool shortCatch = false;
};

bool HasRoom(OBJ_tdst_GameObject* hero, const V& g, const V& n, float height)
{
    int32_t room = 0;
    Kaelor_fnb_HasRoomForBody(hero, &room, &g, &n, height);
    return room != 0;
}

/// Step 10: the wall catch, the step-up, the hang catch or the high catch;
/// false when none applies.
bool ChooseLedgeCatch(OBJ_tdst_GameObject* hero, Vars& v, const Edge& x, Catch& c)
{
    // Type 1 decides the hang type, the room needed, the offset and the action numbers in all that
    // follows.
    const bool type1 = (x.flags & kLedge) != 0;
    Kaelor_fn_SetupHangType(hero, type1 ? 1 : 2);
    const int32_t w = x.flags & kWallBits;
    AI_tdst_Model* tall = ModelOfKey(kTallRoomModel);
    const float room = !type1 ? 2.5f : (x.object && tall && AI_EvalFunc_AIHasModel_C(x.object, tall)) ? 2.0f : 1.5f;
    const V blend{0, 0.3f, 0};
    const float now = AI_EvalFunc_TIMEGet_C();
    // This branch takes wall edges whose normal runs along the sight, and other edges marked ahead
    // once 0.4 s have passed since take-off. Everything else goes to the hang or the step-up.
    if ((w != 0 && !x.facing) || (w == 0 && x.ahead && now - v.Get(mf_JumpTakeOffTime) >= 0.4f))
    {
        const V n2 = Dot(SightOf(hero), x.n) < 0.0f ? Neg(x.n) : x.n;
        if ((x.turnable ? !x.ahead : x.facing) || !HasRoom(hero, x.g, n2, room)) return false;
        // StartCatch tells this branch's catches from the hangs by the number alone: 186 and above
        // are placed on the other side of the edge. A new action must respect that limit.
        c.action = type1 ? 186 : (x.flags & 0x4f9400) ? 188 : 187;
        v.Set(mv_HangOffset, type1 ? V{0, -0.5f, 1.4f} : V{0, 0, 2.4f});
        v.Set(mi_BhvSubState, 1073);
        Kaelor_fnv_StartZoneBlend(hero, &blend, 0.5f);
    }
    else
    {
        // An edge at least 0.2 m up is hung from at once. A lower one needs a free sphere beyond
        // it and a facing normal first, unless it is a type 1 edge with one of these flags.
        bool hang = x.e >= 0.2f || (type1 && (x.flags & 0x442000));
        if (!hang)
        {
            const V beyond = Add(x.g, x.n, 0.6f);
            if (!NothingInSphere(hero, beyond, 0.3f) || !x.facing) return false;
            int32_t head = 0;
            Kaelor_fnb_IsSpaceFree(hero, &head, &x.g);
            // A low edge becomes a step-up only after a fall of at most 3.1 m, outside action 396
            // and with free space at the catch point. With h = 1 and free space the result is 184
            // or 185; with h = 4 it is a hang, marked short when not type 1.
            if (x.h > 3.1f || AI_EvalFunc_ACTGetAction_C(hero) == 396 || !head)
                hang = true, c.shortCatch = !type1;
            else
            {
                if (x.ahead && w == 0 && !(x.flags & 0x80400)) return false;
                c.action = w == 0 ? 184 : 185;
                v.Set(mv_HangOffset, kNull);
                v.Set(mi_BhvSubState, 1071);
            }
        }
        if (hang)
        {
            if (!x.facing || !HasRoom(hero, x.g, x.n, room)) return false;
            // With e = 1 a type 1 edge gives 182, and with e = 1.5 it gives 179.
            if (x.e < 1.4f) c.action = type1 ? 182 : 183;
            else c.action = type1 ? 179 : (x.flags & 0x4f9400) ? 181 : 180;
            v.Set(mv_HangOffset, type1 ? V{0, -0.5f, 1.4f} : V{0, 0, 2.4f});
            v.Set(mi_BhvSubState, 1073);
            Kaelor_fnv_StartZoneBlend(hero, &blend, 0.5f);
        }
    }
    V offset = v.Get(mv_HangOffset);
    // The extra 0.15 moves the hero further from the edge: a type 1 hang with flag 0x400000 goes
    // from -0.5 to -0.65.
    if ((!type1 && x.flags == 0x80000) || (type1 && (x.flags & 0x400400))) offset.y -= 0.15f;
    v.Set(mv_HangOffset, offset);
    if (!type1 && x.flags == 0x80000) AI_EvalFunc_COLChangeActiveZones_C(hero, 0, 18);
    return true;
}

/// Step 11: a pole within 0.7 m of the catch point is grabbed instead.
bool PoleInstead(OBJ_tdst_GameObject* hero, const Edge& x)
{
    // This search goes into the same list 0 as the one in FindEdge, so x.i may no longer name the
    // same edge afterwards. StartCatch must therefore work from the values already copied into x.
    AI_EvalFunc_COLFindLineEventsSphere_C(hero, 0, &x.g, 0.7f);
    const V p = PosOf(hero);
    if (AI_EvalFunc_COLFindNearestLineEvent_C(0, &p, 1, 0x10) < 0) return false;
    int32_t grabbed = 0;
    Kaelor_fn_CheckPoleGrab(hero, &grabbed, 0);
    if (!grabbed) return false;
    Kaelor_fn_SnapSword(hero, 0, 3);
    Kaelor_fn_SetWeaponActivation(hero, 0, 0);
    // ChooseLedgeCatch may have started a zone blend for the hang; this one, with a null offset,
    // takes its place for the pole.
    Kaelor_fnv_StartZoneBlend(hero, &kNull, 0.5f);
    return true;
}

/// Step 12: the chosen catch starts.
void StartCatch(OBJ_tdst_GameObject* hero, Vars& v, Edge& x, const Catch& c)
{
    // An object with design flag 0x20 is caught without becoming the hero's carrier.
    if (!x.object || !AI_EvalFunc_OBJTestDesignFlags_C(x.object, 0x20)) Kaelor_fnv_AttachToCarrier(hero, x.object);
    AI_EvalFunc_COLChangeFilterMask_C(hero, 0x20, 0x200);
    const V offset = v.Get(mv_HangOffset), reach = Add(Add(PosOf(hero), offset), x.g, -1.0f);
    float time = 0.2f;
    // A short catch and action 268 both keep the 0.2 s. Otherwise the time is asked for at twice
    // the hero's speed, taken as at least 2: moving at 3 he covers the distance at 6, and never at
    // less than 4.
    if (c.shortCatch) AI_EvalFunc_COLChangeActiveZones_C(hero, 0, 19);
    else if (v.Get(mi_Action) != 268)
        Kaelor_fn_fGetTimeToTravelAtSpeed(hero, &time, std::sqrt(Dot(reach, reach)),
                                          2.0f * std::max(2.0f, AI_EvalFunc_DYNGetSpeedNorm_C(hero)));
    // The lower limit keeps a very near catch from being done in almost no time.
    time = std::max(time, 0.05f);
    // The ground point lies over the top, 0.5 above the edge and 0.1 in behind it; the wall point
    // lies 1 below the edge and 0.5 out along the normal.
    const V ground = Add(Add(x.g, {0, 0, 0.5f}), x.n, -0.1f), wall = Add(Add(x.g, {0, 0, -1.0f}), x.n, 0.5f);
    Kaelor_fnv_ScanGroundMaterial(hero, &ground, 1);
    Kaelor_fn_LandingDust(hero, &x.g, x.h);
    const V away{-x.n.x, -x.n.y, -x.n.z};
    Kaelor_fnv_UpdateWallMaterial(hero, &wall, &away, 1);
    V target;
    int32_t startFlag = 1;
    // For 186 and above the normal is set against the sight and the target lies past the edge at
    // its own height, 0.5 beyond it with an offset y of -0.5. The other catches put the hero on
    // the normal's side, lowered by offset.z: with offset (0, -0.5, 1.4) he is 0.5 out and 1.4
    // below.
    if (c.action >= 186)
    {
        if (Dot(SightOf(hero), x.n) >= 0.0f) x.n = Neg(x.n);
        const float s = c.action == 186 ? -offset.y : 0.5f - offset.y;
        target = Add(x.g, x.n, -s);
        time = 0.1f;
        startFlag = 0;
    }
    else
        target = Add(Add(x.g, x.n, -offset.y), {0, 0, -offset.z});
    Kaelor_fnv_StopSecondaryAction222(hero);
    Kaelor_fn_SnapSword(hero, 0, 3);
    const V sight = Neg(x.n);
    Kaelor_fn_SetNbBhv_OrientToObjectTransitions(hero, 1);
    Kaelor_fn_TransitionToBhv_OrientToObject(hero, 0, &target, &sight, &kZ, time, c.action, startFlag,
                                             AI_ResolveKey('\'', kHangKey), -2);
    Kaelor_fn_StartBhv_OrientToObject(hero, 1, 1);
    AirCatchPulse(0.1f, 140.0f);
    Kaelor_fn_TellCompanion(hero, 354, nullptr);
    v.Set(mo_HeldObject, 0u);
    v.Set(mi_HangSideDir, 0);
    v.Set(mb_Hanging, 0);
}

bool Catches(OBJ_tdst_GameObject* hero, Vars& v)
{
    Edge x;
    if (!FindEdge(hero, v, x)) return false;
    // The slam is tested before Refused, so after a fall of more than 7 m even an edge out of
    // reach ends in it.
    if (x.h > 7.0f) return WallSlam(hero, v, x), true;
    if (Refused(hero, v, x)) return false;
    // An edge with a beam flag is tried as a beam only; if OntoBeam declines it, there is no catch
    // in this pass.
    if (x.flags & 0x80400) return OntoBeam(hero, v, x);
    // Ledge flags win over 0x1000: an edge with both goes to the ledge catches.
    if (!(x.flags & kLedge) && (x.flags & 0x1000))
    {
        if (!ThinEdge(hero, v, x)) return false;
    }
    else
    {
        Catch c;
        if (!ChooseLedgeCatch(hero, v, x, c)) return false;
        if (PoleInstead(hero, x)) return true;
        StartCatch(hero, v, x, c);
    }
    // Only the thin edge and the ledge catches get here. The slam, the beam and the pole have
    // returned true before, so this state is not set for them.
    v.Set(mi_BhvState, 7);
    return true;
}
}  // namespace aircatch
}  // namespace

// out must point to valid storage. It is cleared before the Target check, so a failed check reads
// as no catch.
void Kaelor_fn_CheckLedgeGrab(OBJ_tdst_GameObject* obj, int32_t* out)
{
    *out = 0;
    Target t(obj, "Kaelor_fn_CheckLedgeGrab");
    if (!t) return;
    *out = aircatch::Catches(t.Obj(), t.V()) ? 1 : 0;
}
