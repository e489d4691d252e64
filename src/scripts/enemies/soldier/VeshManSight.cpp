// How the soldier faces: a wanted sight it turns to by an arc fraction each
// frame (a turn speed that rises while turning is allowed and falls by 90
// a second when it is not, faster in attacks and near obstacles), the
// instant turn, and the per-frame surroundings step that keeps the contact
// and probe bits of its state-flag word.

#include "scripts/enemies/soldier/VeshManProcs.h"

#include <algorithm>
#include <cmath>

#include "ai/functions/AIFcolreport.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFdynrecord.h"
#include "ai/functions/AIFmath.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjorient.h"
#include "scripts/enemies/soldier/VeshManCommon.h"
#include "scripts/enemies/soldier/VeshManVector.h"

using namespace enemy;
using namespace enemy::soldier;

namespace
{
// Turns the soldier toward a wanted direction and refreshes its state flags. Some calls only store
// the wanted sight, which the per-frame update then approaches by a fraction of the remaining arc;
// VeshMan_fnv_SetSight turns at once and stops any turn in progress. Both ways go through Orient,
// which carries the speed round with the body and refreshes v_Sight. The surroundings step gathers
// ground, wall, probe and weapon results in a local copy of the flags and stores it once at the
// end.
constexpr int32_t kWallContact = 0x1, kOnGround = 0x2, kWeaponHit = 0x4, kCanHit = 0x1000, kAhead = 0x400000,
                  kBehind = 0x800000;
constexpr int32_t kGroundReport = 64, kMaterial53 = 53, kRunOnLinks = 0x1000000;
constexpr float kSameSight = 0.01f, kTurnDecay = 90.0f, kNearlyZero = 0.0001f;

float Gap(const Vector& from, const Vector& to)
{
    // The sign is dropped, so the gap tells how far to turn but not to which side.
    return std::fabs(AI_EvalFunc_MATHSignedAngle_C(&to, &from, &kUp));
}

/// The body turned to the sight, its speed turning with it; v_Sight read back.
void Orient(OBJ_tdst_GameObject* self, Vars& v, const Vector& sight)
{
    // A direction that is no number leaves the body as it is.
    if (!Finite(sight)) return;
    const Vector world = AI_EvalFunc_DYNGetSpeed_C(self);
    // Must be taken before the body turns. A soldier moving forward at 3 then still moves forward
    // at 3 along its new sight, instead of sliding along the old one.
    const Vector local = AI_EvalFunc_MATHWorldToLocalVector_C(self, &world);
    AI_EvalFunc_OBJSetSightUp_C(self, &sight, &kUp);
    const Vector turned = AI_EvalFunc_MATHLocalToWorldVector_C(self, &local);
    AI_EvalFunc_DYNSetSpeed_C(self, &turned);
    v.Set(v_Sight, SightOf(self));
}

/// The factor of the turn speed and acceleration this frame.
float Boost(OBJ_tdst_GameObject* self, Vars& v)
{
    // An attack gives 2.0 whatever the surroundings. Otherwise an obstacle with a close target
    // gives 1.5, an obstacle alone 1.3 or 1.2, a close target alone 1.1. b_NearObstacle is stored
    // in each case.
    int32_t near = 0, attack = 0, close = 0;
    VeshMan_fnb_IsNearObstacle(self, &near);
    v.Set(b_NearObstacle, near);
    VeshMan_fnb_IsAttackAction(self, &attack, v.Get(i_Behavior) & 0xffff);
    if (attack) return 2.0f;
    VeshMan_fnb_IsCloseIn(self, &close, v.Object(o_Target), v.Get(i_LayoutIndex));
    if (!near) return close ? 1.1f : 1.0f;
    if (close) return 1.5f;
    return v.Get(b_OnNetLink) && (v.Get(i_CombatOptions2) & kRunOnLinks) ? 1.2f : 1.3f;
}

/// Step 4 of the sight update: the turn speed; false when the body stays.
bool TurnSpeed(Vars& v, float frame, float boost)
{
    // With acceleration 10, boost 1 and a frame of 0.02, speed 2 rises to 2.2 if the limit allows.
    // Without permission to turn it loses 1.8 a frame: 2.2, 0.4, 0. At zero the body stays, unless
    // the look-at mode is on.
    float speed = v.Get(f_TurnSpeed);
    if (v.Get(b_ItemTurnFlag) || v.Get(f_TurnTime) > 0.0f)
        speed = std::min(speed + frame * v.Get(f_TurnAccel) * boost, v.Get(f_MaxTurnSpeed) * boost);
    else if (speed > 0.0f)
        speed = std::max(speed - kTurnDecay * frame, 0.0f);
    else if (!v.Get(i_LookAtMode))
        return false;
    v.Set(f_TurnSpeed, speed);
    return true;
}
}  // namespace

void VeshMan_fnv_SetWantedSight(OBJ_tdst_GameObject* soldier, const Vector* direction, int32_t onlyIfChanged)
{
    Target t(soldier, "VeshMan_fnv_SetWantedSight");
    if (!t || !direction) return;
    Vars& v = t.V();
    if (onlyIfChanged && Near(v.Get(v_WantedSight), *direction, kSameSight)) return;
    v.Set(v_WantedSight, *direction);
    // A zero direction is stored, but it has no angle, so the old gap is kept.
    if (!IsZero(*direction)) v.Set(f_SightGap, Gap(v.Get(v_Sight), *direction));
}

void VeshMan_fnv_LookAtPosition(OBJ_tdst_GameObject* soldier, const Vector* position)
{
    Target t(soldier, "VeshMan_fnv_LookAtPosition");
    if (!t || !position) return;
    Vars& v = t.V();
    v.Set(v_LookAtPos, *position);
    const Vector to = Sub(*position, v.Get(v_Pos)), d{to.x, to.y, 0.0f};
    // The position is straight above, below or at the soldier, so it gives no heading. The
    // fallback leaves f_SightGap unchanged.
    if (IsZero(d))
    {
        v.Set(v_WantedSight, v.Object(o_Target) ? v.Get(v_FromTarget) : v.Get(v_Sight));
        return;
    }
    v.Set(v_WantedSight, Unit(d));
    v.Set(f_SightGap, Gap(v.Get(v_Sight), d));
}

void VeshMan_fnv_SetSight(OBJ_tdst_GameObject* soldier, OBJ_tdst_GameObject* actor, float blend, int32_t allowReverse)
{
    Target t(soldier, "VeshMan_fnv_SetSight");
    if (!t) return;
    Vars& v = t.V();
    const Vector sight = v.Get(v_Sight);
    Vector d = sight;
    if (actor)
    {
        const Vector to = Sub(PosOf(actor), v.Get(v_Pos));
        // An actor right above or below keeps the sight.
        if (std::fabs(to.x) >= kNearlyZero || std::fabs(to.y) >= kNearlyZero) d = Flat(to);
        // Lets the soldier turn its back instead of swinging round: with sight (1, 0) and the
        // actor toward (-1, 0), the result is (1, 0) again.
        if (allowReverse && Dot(d, sight) < 0.0f) d = Scale(d, -1.0f);
        if (blend != 1.0f) d = AI_EvalFunc_MATHBlendDirections_C(&sight, &d, blend);
    }
    // Comes before the wanted sight is stored, because the gap is measured from the v_Sight that
    // Orient refreshes.
    Orient(soldier, v, d);
    VeshMan_fnv_SetWantedSight(soldier, &d, 0);
    v.Set(f_TurnTime, 0.0f);
    // With the turn time also cleared, the next update does not carry on an earlier turn.
    v.Set(f_TurnSpeed, 0.0f);
}

void VeshMan_fnv_UpdateSight(OBJ_tdst_GameObject* soldier)
{
    const char* const name = "VeshMan_fnv_UpdateSight";
    Target t(soldier, name);
    if (!t) return;
    Vars& v = t.V();
    // In these cases the whole update is skipped, so the turn time does not run down either.
    if (AI_EvalFunc_MSGFind_C(soldier, msg::kState, msg::kCinematicGo) >= 0 ||
        AI_EvalFunc_MSGFind_C(soldier, msg::kState, msg::kCinematicStart) >= 0 || CinematicOn(name) ||
        v.Get(i_TimePulseCount) > 0)
        return;
    const float boost = Boost(soldier, v), frame = FrameTime();
    v.Set(f_SpeedBoost, boost);
    if (v.Get(i_CombatMode) == 110 && v.Get(i_BehaviorClass) == 16) v.Set(f_TurnTime, 0.0f);
    // Counted down before TurnSpeed reads it, so the frame that reaches 0 no longer accelerates by
    // it.
    if (v.Get(f_TurnTime) > 0.0f) v.Set(f_TurnTime, std::max(v.Get(f_TurnTime) - frame, 0.0f));
    Vector reached = v.Get(v_Sight);
    if (TurnSpeed(v, frame, boost))
    {
        // The cap prevents overshoot. Speed 5 and a frame of 0.02 give 0.1: a gap of 90 degrees
        // closes by 9, then by 8.1, so the turn slows as it nears the goal.
        const float blend = std::min(frame * v.Get(f_TurnSpeed), 1.0f);
        v.Set(f_TurnBlend, blend);
        const Vector goal = v.Get(i_LookAtMode) ? Flat(Sub(v.Get(v_LookAtPoint), v.Get(v_Pos))) : v.Get(v_WantedSight);
        const Vector sight = v.Get(v_Sight);
        reached = AI_EvalFunc_MATHBlendDirections_C(&sight, &goal, blend);
        // A blend without a direction leaves the body alone, and the gap below then becomes 0.
        if (!IsZero(reached)) Orient(soldier, v, reached);
    }
    const Vector wanted = v.Get(v_WantedSight);
    v.Set(f_SightGap, !IsZero(reached) && !IsZero(wanted) ? Gap(reached, wanted) : 0.0f);
}

void VeshMan_fnb_IsNearObstacle(OBJ_tdst_GameObject* soldier, int32_t* out)
{
    *out = 0;
    Target t(soldier, "VeshMan_fnb_IsNearObstacle");
    if (!t) return;
    const Vars& v = t.V();
    // A neighbour cell counts with any value but 0. The soldier's own cell counts only with the
    // wall bit or the whole of kNoStandPair; part of the pair is not enough.
    const int32_t here = v.Get(i_CellHere);
    *out = v.Get(i_CellFront) != 0 || v.Get(i_CellBack) != 0 || v.Get(i_CellLeft) != 0 || v.Get(i_CellRight) != 0 ||
           (here & cell::kWall) || (here & cell::kNoStandPair) == cell::kNoStandPair;
}

namespace
{
int32_t WithBit(int32_t flags, int32_t bit, bool on)
{
    return on ? flags | bit : flags & ~bit;
}

/// Step 4 of the surroundings: the free-line probes ahead and behind.
int32_t Probes(OBJ_tdst_GameObject* self, const Vars& v, int32_t flags)
{
    Vector m = AI_EvalFunc_DYNGetSpeed_C(self);
    const Vector sight = v.Get(v_Sight);
    // A standing soldier is treated as moving along its sight, so the probe ahead still runs.
    if (IsZero(m)) m = sight;
    if (IsZero(m)) return flags;
    const float forward = Dot(Unit(m), sight);
    // The two probes take turns by frame, and an ally scan runs both. The bit whose turn it is not
    // keeps its last value.
    const bool scan = v.Get(b_AllyScanNow) != 0, odd = scan || AI_EvalFunc_AIOneFrameIn2_C(self);
    int32_t blocked = 0;
    if (odd)
    {
        const Vector ahead = Scale(sight, 0.35f);
        if (forward > 0.0f) VeshMan_fnb_RayBlocked(self, &blocked, &ahead, 1.5f, -1.5f);
        flags = WithBit(flags, kAhead, forward > 0.0f && blocked);
    }
    if (!odd || scan)
    {
        // When both probes run, the result from ahead must not leak into the bit for behind.
        blocked = 0;
        const Vector behind = Scale(sight, -0.5f);
        const bool probe = v.Object(o_Target) && v.Get(i_BehaviorId) == 150;
        if (probe) VeshMan_fnb_RayBlocked(self, &blocked, &behind, 1.5f, -2.0f);
        flags = WithBit(flags, kBehind, probe && blocked);
    }
    return flags;
}

/// Step 5: a hit of the sweep of an active weapon, in channel order.
bool WeaponHit(OBJ_tdst_GameObject* self, const Vars& v)
{
    for (int32_t i = 0; i < 3; ++i)
    {
        OBJ_tdst_GameObject* weapon = AI2C_RefToObject(v.Get(a_WeaponObjects, i));
        if (!weapon || !v.Get(a_WeaponActive, i)) continue;
        int32_t hit = 0;
        VeshMan_fnb_CheckWeaponCollision(self, &hit, weapon, &kZero);
        // Stops at the first hit, so later weapons are not swept in this step.
        if (hit) return true;
    }
    return false;
}
}  // namespace

void VeshMan_fnv_UpdateSurroundings(OBJ_tdst_GameObject* soldier)
{
    Target t(soldier, "VeshMan_fnv_UpdateSurroundings");
    if (!t) return;
    Vars& v = t.V();
    int32_t flags = v.Get(i_StateFlags);
    // Saved before any change, so the two words can be compared to see what changed in this step.
    v.Set(i_PrevStateFlags, flags);
    const float now = Now();
    const bool ground = AI_EvalFunc_COLReportExists_C(soldier, kGroundReport) != 0;
    v.Set(b_GroundMaterial53, ground && AI_EvalFunc_COLGetReportMaterialId_C(soldier, kGroundReport) == kMaterial53);
    if (ground)
    {
        // The gap must be read before the ground time is renewed. Last ground at 10.0 and a
        // landing at 10.8 give 0.8; while standing it is just the time since the previous report.
        v.Set(f_AirTime, now - v.Get(f_LastGroundTime));
        v.Set(f_LastGroundTime, now);
    }
    // A contact found just now gives 0 and sets the bit; a lost one lingers for less than 0.02,
    // the wall bit for less than 0.25.
    flags = WithBit(flags, kOnGround, now - v.Get(f_LastGroundTime) < 0.02f);
    flags = WithBit(flags, kWallContact, now - v.Get(f_WallContactTime) < 0.25f);
    flags = Probes(soldier, v, flags);
    flags = WithBit(flags, kWeaponHit, WeaponHit(soldier, v));
    int32_t tag = 0;
    VeshMan_fni_GetGroundTag(soldier, &tag);
    flags |= tag;
    if (!v.Object(o_Target))
        flags &= ~kCanHit;
    else
    {
        int32_t free = 0;
        VeshMan_fnb_CanHitTarget(soldier, &free);
        flags = WithBit(flags, kCanHit, free != 0);
    }
    // Until this line i_StateFlags still holds the previous step's word for anything that reads
    // it.
    v.Set(i_StateFlags, flags);
}
