// Holding a column (state 9; track slot 2, key 0x057cc848): climbing in
// steps of 0.5 along its axis, sliding, turning round, hopping to a hang
// line, jumping off, climbing onto its top and leaving it (sub-states 1093
// and 1095); attacks from it run on their own track (key 0x33000b82,
// sub-state 1094). The column is gao_InteractObject: its origin is its foot,
// its up vector its axis. Most actions come in pairs by the item flags 0x40
// and 0x80, the side of the column the hero holds.

#include <algorithm>
#include <cmath>

#include "ai/AIhandles.h"
#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFanim.h"
#include "ai/functions/AIFcoloverlap.h"
#include "ai/functions/AIFcolreport.h"
#include "ai/functions/AIFcolzones.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFdynrecord.h"
#include "ai/functions/AIFlineevent.h"
#include "ai/functions/AIFmath.h"
#include "ai/functions/AIFobjhierarchy.h"
#include "ai/functions/AIFobjorient.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIFparticles.h"
#include "ai/functions/AIFraycast.h"
#include "ai/functions/AIFsound.h"
#include "ai/functions/AIFtime.h"
#include "scripts/hero/HeroAliases.h"
#include "scripts/hero/HeroCommon.h"
#include "scripts/hero/HeroGround.h"
#include "scripts/hero/HeroProcs.h"
#include "sdk/ERRors/ERRlog.h"

using namespace hero;

namespace
{
namespace column
{
constexpr uint32_t kColumnTrack = 0x057cc848u, kAttackTrack = 0x33000b82u, kLeapTrack = 0x330005a0u;
constexpr uint32_t kHangTrack = 0xbb000019u, kGripSound = 0xf00300d7u, kSlideSound = 0xf00300d6u;
constexpr uint32_t kSparks = 0x2e004f22u;
constexpr float kStickRest = 0.25f;
constexpr MATH_tdst_Vector kZ{0, 0, 1}, kNull{0, 0, 0};

// The factor k scales b, so a negative k steps back along it: JumpOff passes -0.01 to move against
// the sight.
MATH_tdst_Vector Add(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b, float k = 1.0f)
{
    return {a.x + b.x * k, a.y + b.y * k, a.z + b.z * k};
}

MATH_tdst_Vector Sub(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

float Norm(const MATH_tdst_Vector& a)
{
    return std::sqrt(MATH_f_DotProduct(&a, &a));
}

bool Item(OBJ_tdst_GameObject* hero, int32_t flag)
{
    return AI_EvalFunc_ACTTestItemFlags_C(hero, flag) != 0;
}

// A set state bit lets the frame functions go on although item flag 1 is still on; without it they
// wait for the item to pass.
bool Ended(OBJ_tdst_GameObject* hero)
{
    return AI_EvalFunc_ACTGetStateBit_C(hero) != 0;
}

bool Dir(OBJ_tdst_GameObject* hero, int32_t dir)
{
    int32_t out = 0;
    Kaelor_fnb_IsInputDir(hero, &out, dir);
    return out != 0;
}

void Sound(OBJ_tdst_GameObject* hero, uint32_t key)
{
    AI_EvalFunc_SNDPlay_C(hero, 2, int32_t(key));
}

/// Action a on the side of flag 0x40, b on the side of 0x80; neither is
/// reported and sets nothing.
void SideAction(OBJ_tdst_GameObject* hero, int32_t a, int32_t b)
{
    if (Item(hero, 0x40)) AI_EvalFunc_ACTSetAction_C(hero, a);
    else if (Item(hero, 0x80)) AI_EvalFunc_ACTSetAction_C(hero, b);
    else ERR_LogPrintf("Kaelor : column action without a side (%d, %d)\n", a, b);
}

/// A point of the hero's frame (x its side, -y its sight, z its up) in the world.
MATH_tdst_Vector Local(OBJ_tdst_GameObject* hero, const MATH_tdst_Vector& p)
{
    // The sight is scaled by -p.y, so a negative y lies ahead of the hero. The point {0.5, -0.4,
    // 0.9} is 0.5 along his side vector, 0.4 in front of him and 0.9 up his own axis, which leans
    // with the column.
    MATH_tdst_Vector at = Add(PosOf(hero), SideOf(hero), p.x);
    at = Add(at, SightOf(hero), -p.y);
    return Add(at, UpOf(hero), p.z);
}

OBJ_tdst_GameObject* Ray(OBJ_tdst_GameObject* hero, const MATH_tdst_Vector& from, const MATH_tdst_Vector& ray)
{
    // The length of the ray vector is the reach. Grip reads the material and ClimbUp the hit point
    // from the hero's report straight after this call, so no other cast may come between.
    return AI_EvalFunc_COLRayCastEx_C(ObjectOfKey(kCasterKey), &from, &ray, -1, 0, 0, 1,
                                      AI_EvalFunc_COLGetFilterMask_C(hero), ObjectOfKey(kHeroObjectKey));
}

void Spark(Vars& v, const MATH_tdst_Vector& at)
{
    // Limits sparks to one burst per 0.1 s. The time is stored before the source is looked up, so
    // an unresolved key waits out the interval too.
    if (!AI_EvalFunc_TIMEElapsed_C(v.Get(f_PoleSparkTime), 0.1f)) return;
    v.Set(f_PoleSparkTime, AI_EvalFunc_TIMEGet_C());
    if (OBJ_tdst_GameObject* sparks = ObjectOfKey(kSparks))
        AI_EvalFunc_SFXParticleAddSource_C(sparks, &at, nullptr, nullptr, nullptr, nullptr);
}

/// The hero on the column of this frame.
struct Hold
{
    // Rebuilt each frame and not kept. ColumnFrame has Grip fill all of it, while AttackFrame sets
    // just column and origin, so up, pt and h stay zero there.
    OBJ_tdst_GameObject* column = nullptr;
    MATH_tdst_Vector origin{}, up{}, pt{};
    float h = 0.0f;
};

/// The hero drawn toward its place on the column at the height k.
void DrawToward(OBJ_tdst_GameObject* hero, const Hold& c, float k)
{
    // The target lies 0.55 behind the column's foot along the hero's sight and k up his axis, the
    // reverse of the 0.55 Grip adds to find the grip point. The blend weight grows with frame
    // time: a 0.02 s frame gives 0.2.
    const MATH_tdst_Vector sight = SightOf(hero);
    const MATH_tdst_Vector to = Add(Add(c.origin, sight, -0.55f), UpOf(hero), k), from = PosOf(hero);
    const MATH_tdst_Vector at = AI_EvalFunc_MATHBlendVector_C(&from, &to, AI_EvalFunc_TIMEGetFrameTime_C() * 10.0f);
    AI_EvalFunc_OBJSetPos_C(hero, &at);
}

/// The column let go of while held: its handle reads null.
bool ColumnGone(OBJ_tdst_GameObject* hero, Vars& v, Hold& c)
{
    // Must run before anything reads the column's position or axes, since on true c.column is null
    // and the hero has already been released with action 59.
    c.column = v.Object(gao_InteractObject);
    if (c.column) return false;
    ERR_LogPrintf("Kaelor : the held column is gone, the hero falls\n");
    Kaelor_fn_ReleaseFromColumn(hero, 59);
    return true;
}

/// Step 1: the hero upright on the column's axis, the grip point and height.
void Grip(OBJ_tdst_GameObject* hero, Vars& v, Hold& c)
{
    // The up vector is set before the sight is read, so the grip point follows the corrected
    // orientation. The height h is the plain distance from foot to grip point; it has no sign and
    // matches the height along the axis only while the point lies on that axis.
    c.origin = PosOf(c.column);
    c.up = UpOf(c.column);
    AI_EvalFunc_OBJSetUp_C(hero, &c.up);
    AI_EvalFunc_COLChangeActiveZones_C(hero, 0x11, 2);
    const MATH_tdst_Vector sight = SightOf(hero);
    c.pt = Add(PosOf(hero), sight, 0.55f);
    c.h = Norm(Sub(c.pt, c.origin));
    // The material is looked up only while the kind is still 0. The ray starts one sight vector
    // before the grip point and ends on it. Ids 30 to 32 give kind 2, which makes Holding throw
    // sparks during a slide; other ids give 1. A ray that hits nothing leaves 0, and the next
    // frame tries again.
    if (v.Get(i_PoleMaterialKind) == 0 && Ray(hero, Sub(c.pt, sight), sight))
    {
        const int32_t id = AI_EvalFunc_COLGetReportMaterialId_C(hero, 0xffff);
        v.Set(i_PoleMaterialKind, id >= 30 && id <= 32 ? 2 : 1);
    }
    Kaelor_fnv_SetFocusPoint(hero, &c.pt);
}

bool Attack(OBJ_tdst_GameObject* hero, Vars& v, const Hold& c)
{
    // Refused during action 310 and at a height of 0.4 or less.
    if (v.Get(i_Action) == 310 || !(c.h > 0.4f) || !Held(hero, v, 2)) return false;
    v.Set(b_SwordDrawn, 1);
    // The queued flag makes AttackFrame strike at its first chance without a second press.
    // Sub-state and track change together, because ColumnFrame does nothing in 1094.
    v.Set(b_HoldAttackQueued, 1);
    v.Set(b_ColumnTap, 0);
    Sound(hero, kGripSound);
    AI_EvalFunc_ACTSetAction_C(hero, Item(hero, 0x40) ? 313 : 314);
    v.Set(i_SubState, 1094);
    AI_EvalFunc_AITrackCurChange_C(FunctionOfKey(kAttackTrack));
    return true;
}

bool JumpOff(OBJ_tdst_GameObject* hero, Vars& v)
{
    // A press up to 0.15 s old still counts, so one made while another action was finishing is not
    // lost.
    if (!PressedWithin(hero, v, 0, 0.15f)) return false;
    Sound(hero, kGripSound);
    MATH_tdst_Vector sight = SightOf(hero);
    const MATH_tdst_Vector back = Add(PosOf(hero), sight, -0.01f);
    AI_EvalFunc_OBJSetPos_C(hero, &back);
    // Only flag 0x40 is tested, so a hero with neither side flag leaves as left, with action 217.
    const bool left = !Item(hero, 0x40);
    v.Set(b_WallKickSide, left ? 1 : 0);
    Kaelor_fnv_SetFocusPoint(hero, &kNull);
    Kaelor_fn_SetActionAndState(hero, FunctionOfKey(kBhvAirKey), left ? 217 : 218, 4, 1043);
    // The fall is measured from the position after the small step back, so it has to be read here
    // and not at the top.
    const MATH_tdst_Vector pos = PosOf(hero);
    v.Set(v_FallStartPos, pos);
    v.Set(f_FallStartZ, pos.z);
    v.Set(b_FallStartKnown, 0);
    AI_EvalFunc_OBJDetachFromFather_C(hero);
    v.Set(gao_HangObject, 0);
    v.Set(gao_InteractObject, 0);
    AI_EvalFunc_COLChangeActiveZones_C(hero, 0, 0x13);
    AI_EvalFunc_COLChangeFilterMask_C(hero, 0, 8);
    // The column may lean, so the sight is flattened and the hero set upright. A sight straight
    // along z flattens to null and has no direction to normalise; the orientation is then left
    // alone.
    sight.z = 0;
    if (!AI_EvalFunc_MATHIsNullVector_C(&sight))
    {
        sight = AI_EvalFunc_MATHNormalizeVector_C(&sight);
        AI_EvalFunc_OBJSetSightUp_C(hero, &sight, &kZ);
    }
    return true;
}

/// The sideways leap to the side the stick points away from, when the
/// spheres beside the hero are free of objects.
bool Leap(OBJ_tdst_GameObject* hero, Vars& v, const Hold& c)
{
    // Needs more than 2.9 of column above the grip and more than 0.4 below it. On a column 6 high
    // that means a grip height between 0.4 and 3.1. The stick must be pushed past 0.9 in direction
    // 3 or 4.
    if (!(v.Get(f_ColumnHeight) - c.h > 2.9f) || v.Get(i_Action) == 310 || !(c.h > 0.4f) ||
        !(v.Get(f_StickNorm) > 0.9f) || !(Dir(hero, 3) || Dir(hero, 4)))
        return false;
    const float s = v.Get(mv_Stick).x > 0.0f ? -1.0f : 1.0f;
    const int32_t action = s < 0.0f ? 308 : 309;
    uint32_t words[10] = {};
    const AI_tdst_ObjectArray found{reinterpret_cast<uint8_t*>(words), 10};
    // The hero's own collision objects are switched around both sphere queries and switched back
    // below. The refusal comes after the second call, so no path leaves them changed.
    AI_EvalFunc_COLChangeActiveCobs_C(hero, 0, -1);
    // The x offset takes the sign of the stick: x above 0 gives s = -1, action 308 and a sphere at
    // +0.5. The first sphere is 0.4 ahead, the second 0.7, and the second is tried only if the
    // first found nothing.
    MATH_tdst_Vector at = Local(hero, {-0.5f * s, -0.4f, 0.9f});
    bool empty = AI_EvalFunc_COLGetObjectsInSphere_C(hero, &found, &at, 0.9f, -1, 0, 0, 2, 10) == 0;
    if (empty)
    {
        at = Local(hero, {-0.5f * s, -0.7f, 0.9f});
        empty = AI_EvalFunc_COLGetObjectsInSphere_C(hero, &found, &at, 0.9f, -1, 0, 0, 2, 10) == 0;
    }
    AI_EvalFunc_COLChangeActiveCobs_C(hero, -1, 0);
    if (!empty) return false;
    Sound(hero, kGripSound);
    AI_EvalFunc_ACTSetAction_C(hero, action);
    AI_EvalFunc_AITrackCurChange_C(FunctionOfKey(kLeapTrack));
    return true;
}

/// Step 13: the stick just turned to a side hops to a hang line there.
bool HopToHang(OBJ_tdst_GameObject* hero, Vars& v)
{
    // With 0 seconds the direction counts only in the frame it was recorded, so holding the stick
    // to the side does not search for a line again and again.
    int32_t side = 0, other = 0;
    Kaelor_fnb_InputDirHeld(hero, &side, 0.0f, 3);
    Kaelor_fnb_InputDirHeld(hero, &other, 0.0f, 4);
    if (!side && !other) return false;
    // The search box is mirrored by the sign of the stick, so only lines on the side it points to
    // are candidates.
    const float sx = v.Get(mv_Stick).x < 0.0f ? -1.0f : 1.0f;
    const MATH_tdst_Vector a{sx, -1, 0.7f}, b{0.7f * sx, 0, 2.1f};
    AI_EvalFunc_COLFindLineEventsBox_C(hero, 0, &a, &b);
    const MATH_tdst_Vector pos = PosOf(hero), sight = SightOf(hero);
    const int32_t i = AI_EvalFunc_COLFindNearestLineEvent_C(0, &pos, 1, 0x4ff40f);
    if (i < 0) return false;
    const MATH_tdst_Vector n = AI_EvalFunc_COLGetLineEventPoint_C(0, i);
    // The line's vector must oppose the hero's sight. This and the flag test below return before
    // any state is changed, so a failed hop leaves the hold as it was and Holding can go on to
    // ClimbUp.
    if (!(MATH_f_DotProduct(&n, &sight) < 0.0f)) return false;
    const uint32_t flags = uint32_t(AI_EvalFunc_COLGetLineEventFlags_C(0, i));
    int32_t type = 0, action = 0;
    // The first flag group wins when a line carries both: type 1 with action 320, else type 2 with
    // 321.
    if (flags & 0x2003u) type = 1, action = 320;
    else if (flags & 0x3c00cu) type = 2, action = 321;
    else return false;
    Kaelor_fnv_SetHangType(hero, type);
    v.Set(gao_InteractObject, 0);
    Sound(hero, kGripSound);
    AI_EvalFunc_COLChangeFilterMask_C(hero, 0x20, 8);
    AI_EvalFunc_COLChangeActiveZones_C(hero, 0, 0x13);
    const MATH_tdst_Vector offset = v.Get(v_HangOffset);
    // The hang offset is turned into a world vector and taken off the line's point, so that the
    // offset point and not the hero's origin meets the line. For an upright hero with an offset 2
    // up, a line at z 10 gives a target at z 8.
    const MATH_tdst_Vector local = Sub(Local(hero, offset), pos);
    const MATH_tdst_Vector target = Sub(AI_EvalFunc_COLGetLineEventQueryPoint_C(0, i), local);
    Kaelor_fnv_SetFocusPoint(hero, &kNull);
    Kaelor_fn_SetNbBhv_OrientToObjectTransitions(hero, 1);
    Kaelor_fn_TransitionToBhv_OrientToObject(hero, 0, &target, &sight, &kZ, 0.4f, action, 1,
                                             AI_ResolveKey('\'', kHangTrack), -2);
    Kaelor_fnv_StartBhv_OrientToObject(hero, 1, 1);
    const MATH_tdst_Vector blend{0, 0.3f, 0};
    Kaelor_fnv_StartZoneBlend(hero, &blend, 0.5f);
    v.Set(Var<VarType::I32>{0x470}, 0);
    v.Set(Var<VarType::I32>{0x548}, 0);
    v.Set(i_State, 7);
    v.Set(i_SubState, 1073);
    return true;
}

/// Steps 14 to 16 with the stick up: climb, unless blocked above; near the
/// top, onto the top.
void ClimbUp(OBJ_tdst_GameObject* hero, Vars& v, const Hold& c)
{
    // Two obstacles stop the climb with the resting pair 284/285: a hit within 2.5 above the hero,
    // or the second main actor less than 3.5 above the grip and within 0.8 of it sideways. A hit
    // between 2.5 and 3.5 only sets blocked, which rules out the faster step.
    const MATH_tdst_Vector up = UpOf(hero), pos = PosOf(hero);
    bool blocked = false;
    const MATH_tdst_Vector ray{up.x * 3.5f, up.y * 3.5f, up.z * 3.5f};
    if (Ray(hero, pos, ray))
    {
        MATH_tdst_Vector hit;
        AI_EvalFunc_COLGetRayHitPoint_C(hero, &hit);
        if (Norm(Sub(hit, pos)) <= 2.5f) return SideAction(hero, 284, 285);
        blocked = true;
    }
    if (OBJ_tdst_GameObject* other = AI_EvalFunc_AIGetMainActor_C(1))
    {
        const MATH_tdst_Vector o = PosOf(other);
        const float above = o.z - c.pt.z;
        if (above > 0.0f && above < 3.5f && std::hypot(o.x - c.pt.x, o.y - c.pt.y) <= 0.8f) return SideAction(hero, 284, 285);
    }
    const float height = v.Get(f_ColumnHeight);
    // For a column 6 high, a grip up to 3.9 still climbs. Below 2.9, with nothing overhead and the
    // stick past 0.9, it uses 289/288; otherwise 287/286. Above 3.9 the code goes on to the top.
    if (c.h <= height - 2.1f)
    {
        v.Set(i_ColumnTopCount, Item(hero, 8) ? v.Get(i_ColumnTopCount) + 1 : 0);
        if (blocked || v.Get(f_StickNorm) <= 0.9f || c.h >= height - 3.1f) SideAction(hero, 287, 286);
        else SideAction(hero, 289, 288);
        return;
    }
    MATH_tdst_Vector sight = SightOf(hero);
    sight.z = 0;
    sight = AI_EvalFunc_MATHNormalizeVector_C(&sight);
    // Two tests guard the top: a sphere of 0.5 ahead of the hero and 2.5 up must be empty, and a
    // ray from 2.5 down to 0.5 above the grip, half a unit past it, must hit something to stand
    // on. If either fails, no action is set this frame.
    const MATH_tdst_Vector room = Add(Add(pos, sight), kZ, 2.5f);
    uint32_t words[3] = {};
    const AI_tdst_ObjectArray found{reinterpret_cast<uint8_t*>(words), 3};
    if (AI_EvalFunc_COLGetObjectsInSphere_C(hero, &found, &room, 0.5f, -1, 0, 0, 2, 3) != 0) return;
    const MATH_tdst_Vector from = Add(Add(c.pt, SightOf(hero), 0.5f), up, 2.5f);
    if (!Ray(hero, from, {-up.x * 2.0f, -up.y * 2.0f, -up.z * 2.0f})) return;
    AI_EvalFunc_ACTSetActionEx_C(hero, 294, Item(hero, 0x40) ? 292 : 293, 16, 0);
    Kaelor_fnv_SetFocusPoint(hero, &kNull);
    // From the next frame ColumnFrame runs Leaving, which drops the column and waits for action
    // 294.
    v.Set(i_SubState, 1095);
}

// The order is the priority: attack, jump, release and leap can interrupt a running item, while
// what follows the flag 1 test waits for it. Leaving the column with the ground report comes
// before sliding, sliding before stopping, and climbing up comes last.
void Holding(OBJ_tdst_GameObject* hero, Vars& v, const Hold& c)
{
    const int32_t action = v.Get(i_Action);
    // During actions 295 to 297 the hero can neither attack nor leave the column by button or
    // leap.
    if (action != 295 && action != 296 && action != 297)
    {
        if (Attack(hero, v, c) || JumpOff(hero, v)) return;
        if (JustPressed(hero, v, 1)) return Kaelor_fn_ReleaseFromColumn(hero, -2);
        if (Leap(hero, v, c)) return;
    }
    const float stick = v.Get(f_StickNorm);
    // Above 0.4 the stick sets the rate: 0.7 gives 9 and 1.0 gives 15. At 0.4 and below the floor
    // of 3 applies, so the animation does not stop or run backwards.
    if (Item(hero, 0x10)) AI_EvalFunc_ANISetFrequency_C(hero, 0, std::max(3.0f, (stick - 0.25f) / 0.75f * 15.0f));
    if ((action == 301 || action == 302) && AI_EvalFunc_ACTGetActionItem_C(hero) == 0)
    {
        // The hero settles on a half step below him, not above. A height of 2.3 that rounds to 2.5
        // becomes 2.0. Coming from 298 or 299 a step is taken off even when the rounding went
        // down.
        float k = AI_EvalFunc_MATHRoundToStep_C(c.h, 0.5f);
        const int32_t prev = v.Get(i_PrevAction);
        if (prev == 298 || prev == 299 || c.h < k) k -= 0.5f;
        DrawToward(hero, c, k);
    }
    if (Item(hero, 1) && !Ended(hero)) return;
    // The snap moves the hero but not c, so the height and grip point used below are still those
    // Grip measured at the start of the frame.
    if (Item(hero, 8)) Kaelor_fnv_SnapToColumn(hero);
    if (action == 295)
    {
        AI_EvalFunc_COLChangeActiveZones_C(hero, 0, 0x13);
        // Both branches set a new action, because remaining in 295 would reverse the sight again
        // on the next pass.
        const MATH_tdst_Vector s = SightOf(hero), back{-s.x, -s.y, -s.z};
        AI_EvalFunc_OBJSetSight_C(hero, &back);
        if (Dir(hero, 2) && stick > 0.9f) AI_EvalFunc_ACTSetAction_C(hero, 300), Sound(hero, kSlideSound);
        else AI_EvalFunc_ACTSetAction_C(hero, 296);
        return;
    }
    const MATH_tdst_Vector up = UpOf(hero);
    // The ray starts 1 above the hero and runs 2.5 down the axis, so it reaches about 1.5 below
    // him. A hit allows the slide even at a height of 0.9 or less.
    const MATH_tdst_Vector from = Add(PosOf(hero), kZ), down{-up.x * 2.5f, -up.y * 2.5f, -up.z * 2.5f};
    const bool below = AI_EvalFunc_COLRayCastEx_C(ObjectOfKey(kCasterKey), &from, &down, -1, 0, 0, 1,
                                                  AI_EvalFunc_COLGetFilterMask_C(hero), ObjectOfKey(kHeroObjectKey));
    if (AI_EvalFunc_COLReportExists_C(hero, 64))
    {
        Kaelor_fnv_SetFocusPoint(hero, &kNull);
        Sound(hero, kGripSound);
        AI_EvalFunc_ACTSetAction_C(hero, 307);
        v.Set(i_SubState, 1095);
        return;
    }
    if ((below || c.h > 0.9f) && stick > 0.0f && Dir(hero, 2))
    {
        // With neither side flag the slide 300 is simply kept up. From a side pose it is entered
        // through 298, or 299 for flag 0x80, and the sound plays only then.
        if (!Item(hero, 0x40) && !Item(hero, 0x80))
        {
            AI_EvalFunc_ACTSetAction_C(hero, 300);
            if (v.Get(i_PoleMaterialKind) == 2) Spark(v, Add(c.pt, kZ));
        }
        else
        {
            AI_EvalFunc_ACTSetActionEx_C(hero, 300, Item(hero, 0x80) ? 299 : 298, 16, 4);
            Sound(hero, kSlideSound);
        }
        return;
    }
    // Reached only when the stick no longer asks for a slide: a speed under 3 ends it with 302, a
    // higher one with 301. On item 0 of these the code above draws the hero to a half step.
    if (Item(hero, 0x10))
    {
        const MATH_tdst_Vector speed = AI_EvalFunc_DYNGetSpeed_C(hero);
        AI_EvalFunc_ACTSetActionEx_C(hero, 285, Norm(speed) < 3.0f ? 302 : 301, 16, 4);
        Sound(hero, kGripSound);
        return;
    }
    // Does not return: a hop or climb found below replaces the resting action in the same frame.
    if (stick <= kStickRest) SideAction(hero, 284, 285);
    if (HopToHang(hero, v)) return;
    if (Dir(hero, 1)) ClimbUp(hero, v, c);
}

/// Sub-state 1095: off the top or down onto the ground.
void Leaving(OBJ_tdst_GameObject* hero, Vars& v)
{
    // The handle is cleared here, so ColumnFrame has to branch to this function before ColumnGone,
    // which would take the null for a lost column and make the hero fall.
    v.Set(gao_InteractObject, 0);
    const MATH_tdst_Vector sight = SightOf(hero), up = UpOf(hero);
    // The up vector moves a tenth of the way to upright per call and is normalised, as a blend of
    // two unit vectors is shorter than one.
    MATH_tdst_Vector blended = AI_EvalFunc_MATHBlendVector_C(&up, &kZ, 0.1f);
    blended = AI_EvalFunc_MATHNormalizeVector_C(&blended);
    AI_EvalFunc_OBJSetSightUp_C(hero, &sight, &blended);
    // Walking off is allowed only from 294 with the stick pushed and report 64 present. It ends
    // the action early and keeps the speed; the ordinary way waits for the end and zeroes it.
    const bool walkOff = v.Get(i_Action) == 294 && v.Get(f_StickNorm) > kStickRest && AI_EvalFunc_COLReportExists_C(hero, 64);
    if (!walkOff && !Ended(hero)) return;
    if (!walkOff) AI_EvalFunc_DYNSetSpeed_C(hero, &kNull);
    AI_EvalFunc_COLChangeFilterMask_C(hero, 0, 8);
    AI_EvalFunc_COLChangeActiveZones_C(hero, 0, 0x13);
    Kaelor_fn_TransitionToMovement(hero, -1, -2, 0, 0);
    Kaelor_fnv_SetFootIK(hero, 1, -1.0, 0);
}

int ColumnFrame()
{
    OBJ_tdst_GameObject* hero = AI_gpst_CurrentGameObject;
    if (!IsHero(hero)) return AI_Cl_CompiledDone;
    Vars v = CurrentVars();
    const int32_t sub = v.Get(i_SubState);
    if (sub == 1095) return Leaving(hero, v), AI_Cl_CompiledDone;
    // The attack's sub-state 1094 also stops here, so holding logic cannot act on a hero
    // AttackFrame is moving.
    if (sub != 1093) return AI_Cl_CompiledDone;
    Hold c;
    if (ColumnGone(hero, v, c)) return AI_Cl_CompiledDone;
    Grip(hero, v, c);
    Holding(hero, v, c);
    return AI_Cl_CompiledDone;
}

int AttackFrame()
{
    OBJ_tdst_GameObject* hero = AI_gpst_CurrentGameObject;
    if (!IsHero(hero)) return AI_Cl_CompiledDone;
    Vars v = CurrentVars();
    Hold c;
    if (ColumnGone(hero, v, c)) return AI_Cl_CompiledDone;
    // DrawToward needs only the foot and the height, so Grip is not run here. The height is
    // measured afresh and rounded to a half step, which holds the hero in place while he strikes.
    c.origin = PosOf(c.column);
    DrawToward(hero, c, AI_EvalFunc_MATHRoundToStep_C(Norm(Sub(Add(PosOf(hero), SightOf(hero), 0.55f), c.origin)), 0.5f));
    int32_t tap = 0;
    Kaelor_fnb_InputDirPressedWithin(hero, &tap, 0.01f, 5);
    // Latched: it stays 1 after the stick returns, until Attack clears it at the start of a new
    // attack.
    if (tap) v.Set(b_ColumnTap, 1);
    if (Item(hero, 1) && !Ended(hero)) return AI_Cl_CompiledDone;
    // The queued flag gives the first strike; later ones need a press within 0.2 s. This is tested
    // before the way back, so a strike wins when both were pressed.
    if (v.Get(b_HoldAttackQueued) || PressedWithin(hero, v, 2, 0.2f))
    {
        v.Set(b_HoldAttackQueued, 0);
        Kaelor_fnv_ClearComboInput(hero);
        v.Set(Var<VarType::I32>{0x51c}, 0);
        // Direction 1 gives 316, direction 2 gives 318, and anything else, a resting stick
        // included, gives 317.
        const int32_t action = Dir(hero, 1) ? 316 : Dir(hero, 2) ? 318 : 317;
        AI_EvalFunc_ACTSetActionEx_C(hero, action, action, 0, 0);
        Kaelor_fnv_RequestReaction(hero, 1, 0.5f);
        return AI_Cl_CompiledDone;
    }
    if (PressedWithin(hero, v, 1, 0.2f) || PressedWithin(hero, v, 0, 0.1f))
    {
        // Back to holding. The sub-state and the track must both be restored, as ColumnFrame
        // ignores the hero in 1094.
        Kaelor_fn_SetWeaponActivation(hero, 0, 0);
        v.Set(b_HoldAttackQueued, 0);
        v.Set(b_SwordDrawn, 0);
        AI_EvalFunc_ACTSetAction_C(hero, 285);
        AI_EvalFunc_ANISetSecondaryAction_C(hero, 319);
        v.Set(i_SubState, 1093);
        AI_EvalFunc_AITrackCurChange_C(FunctionOfKey(kColumnTrack));
        return AI_Cl_CompiledDone;
    }
    if (Ended(hero)) AI_EvalFunc_ACTSetAction_C(hero, 315);
    return AI_Cl_CompiledDone;
}
}  // namespace column
}  // namespace

int Kaelor_Bhv_Column()
{
    return column::ColumnFrame();
}

int Kaelor_Bhv_ColumnAttack()
{
    return column::AttackFrame();
}

void Kaelor_fnv_SnapToColumn(OBJ_tdst_GameObject* obj)
{
    Target t(obj, "Kaelor_fnv_SnapToColumn");
    if (!t) return;
    OBJ_tdst_GameObject* hero = t.Obj();
    OBJ_tdst_GameObject* pillar = t.V().Object(gao_InteractObject);
    if (!pillar) return;
    const MATH_tdst_Vector origin = PosOf(pillar), side = SideOf(pillar), sight = SightOf(pillar), up = UpOf(pillar);
    // The offset is split along the column's own axes and only the part along its up vector is
    // rounded, to steps of 0.5. Distance and angle round the column stay as they were, also on a
    // leaning one.
    const MATH_tdst_Vector d = column::Sub(PosOf(hero), origin);
    const float x = MATH_f_DotProduct(&d, &side), y = MATH_f_DotProduct(&d, &sight);
    const float z = AI_EvalFunc_MATHRoundToStep_C(MATH_f_DotProduct(&d, &up), 0.5f);
    MATH_tdst_Vector at = column::Add(origin, side, x);
    at = column::Add(at, sight, y);
    at = column::Add(at, up, z);
    AI_EvalFunc_OBJSetPos_C(hero, &at);
}

// Direction 5 matches any current direction but 0. With seconds above 0 the answer is 1 while the
// direction is younger than that; with 0 or less, only when its recorded time equals the current
// time exactly. The output is 0 on every early return.
void Kaelor_fnb_InputDirHeld(OBJ_tdst_GameObject* obj, int32_t* out, float seconds, int32_t dir)
{
    *out = 0;
    Target t(obj, "Kaelor_fnb_InputDirHeld");
    if (!t || !t.V().Get(b_ControlsEnabled)) return;
    Vars& v = t.V();
    const int32_t current = v.Get(i_InputDir);
    if (!(dir == current || (dir == 5 && current != 0))) return;
    const float since = v.Get(f_InputDirTime);
    *out = seconds <= 0.0f ? since == AI_EvalFunc_TIMEGet_C() : !AI_EvalFunc_TIMEElapsed_C(since, seconds);
}
