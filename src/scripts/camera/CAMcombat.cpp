// The combat camera: while the hero fights with the sword drawn, the camera
// circles a focus point above the hero at a distance the zone's combat
// trajectory bounds (8 + t). The camera stick turns it and moves it along
// the trajectory; otherwise it frames the enemies and keeps off walls by
// itself (CAMcombatFrame.cpp) and may cut to cinematic shots
// (CAMcombatShots.cpp). It ends itself when the fight is over.

#include "scripts/camera/CAMcombat.h"

#include <cmath>

#include "scripts/camera/CAMinternal.h"
#include "scripts/camera/CAMprocs.h"

#include "ai/AIhandles.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFcolreport.h"
#include "ai/functions/AIFmath.h"
#include "ai/functions/AIFobjorient.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIFraycast.h"
#include "ai/functions/AIFtime.h"
#include "ai/functions/AIFview.h"

using namespace cam;

namespace
{
constexpr uint32_t kGameStateXInverted = 16;
constexpr float kBase = 8.0f, kBackOff = 0.15f, kBlockedDelay = 0.75f, kManualTime = 7.0f;

bool Idle(float v)
{
    return AI_EvalFunc_MATHNearlyEqual_C(v, 0.0f, 0.3f) != 0;
}

float Drive(float v)
{
    return (v < 0.0f ? -1.0f : 1.0f) * (std::fabs(v) - 0.3f) / 0.7f;
}

// Working values of a single call. What must last until the next frame is written through c, which
// refers to the camera's own variables; the rest is lost on return.
struct CombatFrame
{
    OBJ_tdst_GameObject* camera;
    CameraVars& c;
    OBJ_tdst_GameObject* hero;
    OBJ_tdst_GameObject* zone;
    MATH_tdst_Vector f{};   ///< the focus point
    MATH_tdst_Vector p0{};  ///< the camera's position before this frame's placement
    float cx = 0.0f, cy = 0.0f, mx = 0.0f, my = 0.0f;
    float top() const { return c.mf_CombatTrajMax - 0.2f; }
};

/// The sight toward the tracked actor, raised by the aim lift and blended
/// in at the transition's sight rate.
void Aim(CombatFrame& k, const MATH_tdst_Vector& followed)
{
    CameraVars& c = k.c;
    const MATH_tdst_Vector at = PosOf(k.camera);
    MATH_tdst_Vector d{followed.x - at.x - c.mv_CombatTargetOffset.x, followed.y - at.y - c.mv_CombatTargetOffset.y,
                       followed.z - at.z - c.mv_CombatTargetOffset.z};
    float lift = 0.0f;
    Camera_fnf_GetCombatAimLift(k.camera, &lift, nullptr);
    d.z += lift;
    c.mv_DesiredSight = ScaledTo(d, 1.0f);
    // The weight is three times the transition's blend, capped at 1: 0.2 gives 0.6, and from one
    // third on the weight stays full.
    const float w = std::fmin(3.0f * c.mf_SightBlend, 1.0f);
    c.mv_Sight = AI_EvalFunc_MATHBlendVector_C(&c.mv_Sight, &c.mv_DesiredSight, w);
    // A null sight has no direction to orient by, so the camera keeps its present orientation.
    if (!MATH_b_NulVectorWithEpsilon(&c.mv_Sight, 0.0f)) AI_EvalFunc_OBJSetSightUp_C(k.camera, &c.mv_Sight, &kUp);
}

void SnapPlacement(CombatFrame& k)
{
    CameraVars& c = k.c;
    Camera_fnv_StopTransition(k.camera);
    // Stops at the first of eight directions reported as found. If none is, the placement still
    // goes on from whatever mv_DesiredPosition holds.
    for (int32_t i = 0; i < 8; ++i)
    {
        int32_t found = 0;
        Camera_fnb_TryPlacementDirection(k.camera, &found, i, 1, 1);
        if (found == 1) break;
    }
    MATH_tdst_Vector p = c.mv_DesiredPosition;
    float shift = 0.0f;
    Camera_fnf_ComputeZShift(k.camera, &shift, 0.0f, 1);
    p.z += shift;
    MATH_tdst_Vector d;
    MATH_SubVector(&d, &p, &k.f);
    int32_t blocked = 0;
    Camera_fnb_TestObstacleRay(k.camera, &blocked, -1, &k.f, &d, -1, 0, 0, 0x61);
    // Pulls the camera in along the same ray until its collision radius clears the obstacle: a hit
    // 6 from the focus with radius 0.5 places it at 5.5.
    if (blocked)
    {
        MATH_tdst_Vector hit;
        AI_EvalFunc_COLGetRayHitPoint_C(k.camera, &hit);
        const MATH_tdst_Vector r = ScaledTo(d, MATH_f_Distance(&k.f, &hit) - c.mf_CurrentCollisionRadius);
        MATH_AddVector(&p, &k.f, &r);
    }
    Camera_fnv_SetPosition(k.camera, &p);
    c.mf_Distance = std::hypot(p.x - k.f.x, p.y - k.f.y);
    c.mv_PrevFollowPoint = {0.0f, 0.0f, 0.0f};
    // Aims at the focus itself because mv_PrevFollowPoint has just been zeroed. Clearing both
    // flags afterwards lets the next call run a normal frame without EntryPlacement.
    Aim(k, k.f);
    c.mb_CombatEntry = 0;
    c.mb_InstantPlacement = 0;
}

// The order matters: hero states 20 and 21 end the combat even during a shot, while a running shot
// holds off the remaining tests. Without a zone, type stays -1 and cannot match 2.
bool CombatOver(CombatFrame& k)
{
    CameraVars& c = k.c;
    const int32_t state = HeroState(k.hero);
    if (state == 20 || state == 21) return true;
    if (c.mi_ShotType != 0) return false;
    int32_t targets = 0;
    Camera_fnb_HasTargets(k.camera, &targets);
    // Without a current zone the zone's word reads as clear.
    const ZoneVars* z = ZoneOf(k.zone, "Camera_bhv_Combat");
    int32_t type = -1;
    if (k.zone) CAM_Zone_fni_GetZoneType(k.zone, &type);
    return !HeroSwordDrawn(k.hero) || targets == 0 || (c.mb_ZoneJustChanged != 0 && z && z->mb_NoCombatCamera != 0) ||
           type == 2;
}

void EndCombat(CombatFrame& k)
{
    CameraVars& c = k.c;
    c.mb_CombatExitFlag = 0;
    c.mb_ManualControl = 0;
    c.mi_CurrentMode = 0;
    Camera_fnv_SetTimeScale(k.camera, 1.0f, 0);
    c.mb_ShotRefused = 0;
    c.mb_CombatEntry = 0;
    int32_t type = -1;
    if (k.zone) CAM_Zone_fni_GetZoneType(k.zone, &type);
    if (type == 2)
        BindSlot(2, kCutToZoneKey);
    else
        Camera_fnv_ApplyMode(k.camera, 2);
}

void HoldShot(CombatFrame& k)
{
    CameraVars& c = k.c;
    Camera_fnv_SetPosition(k.camera, &c.mv_ShotPosition);
    AI_EvalFunc_OBJSetSightUp_C(k.camera, &c.mv_ShotSight, &kUp);
    // Aim blends from mv_Sight, so framing resumes from the shot's view instead of the sight held
    // before it.
    c.mv_Sight = c.mv_ShotSight;
}

/// Step 11: a view blocked for 0.75 s with the camera stick idle hands the
/// camera to the transition (kind 6); the frame goes on.
void BlockedView(CombatFrame& k)
{
    CameraVars& c = k.c;
    const MATH_tdst_Vector from{k.f.x, k.f.y, k.f.z + 1.0f};
    MATH_tdst_Vector d;
    MATH_SubVector(&d, &k.p0, &k.f);
    int32_t blocked = 0;
    Camera_fnb_TestObstacleRay(k.camera, &blocked, 12, &from, &d, -1, 0, 0, 0x29);
    if (!blocked)
    {
        c.mf_BlockedSince = 0.0f;
        return;
    }
    // Zero means the view is clear, so the time is stored at the first blocked frame and kept.
    // Moving the stick delays the hand-off without restarting the clock: once 0.75 s have passed,
    // releasing it hands over at once.
    if (c.mf_BlockedSince == 0.0f) c.mf_BlockedSince = AI_EvalFunc_TIMEGet_C();
    if (!AI_EvalFunc_TIMEElapsed_C(c.mf_BlockedSince, kBlockedDelay) || !Idle(k.cy) || !Idle(k.cx)) return;
    c.mf_ShotFocale = AI_EvalFunc_VIEWGetFocale_C(0);
    Camera_fnv_ComputeCombatReturn(k.camera, 0);
    c.mi_HandOffReason = 6;
    c.mb_HandOff = 1;
    BindSlot(2, kTransitionKey);
}

void EntryPlacement(CombatFrame& k)
{
    CameraVars& c = k.c;
    if (c.mb_CombatSettingsCopied == 0)
    {
        // A first entry starts halfway: bounds 0 and 4 give position 2 and distance 10. With the
        // settings already copied, the earlier position is kept and clamped to the current bounds.
        c.mf_TrajPos = (c.mf_CombatTrajMax - c.mf_CombatTrajMin) / 2.0f + c.mf_CombatTrajMin;
        Camera_fnv_StartTransition(k.camera, 0.0f);
    }
    else
        c.mf_TrajPos = AI_EvalFunc_MATHClamp_C(c.mf_TrajPos, c.mf_CombatTrajMin, k.top());
    c.mf_Distance = kBase + c.mf_TrajPos;
    const MATH_tdst_Vector h = ScaledTo({k.p0.x - k.f.x, k.p0.y - k.f.y, 0.0f}, c.mf_Distance);
    c.mv_DesiredPosition = {k.f.x + h.x, k.f.y + h.y, k.f.z};
    c.mv_PrevFollowPoint = k.f;
    float shift = 0.0f;
    Camera_fnf_ComputeZShift(k.camera, &shift, 0.0f, 1);
    // The height shift goes into the transition's end alone; mv_DesiredPosition stays at the focus
    // height.
    c.mv_TransitionEnd = c.mv_DesiredPosition;
    c.mv_TransitionEnd.z += shift;
    c.mv_DesiredSight = c.mv_Sight;
    c.mb_CombatEntry = 0;
}

/// Below the near end (pushed in by an obstacle): a moving hero keeps the
/// camera's present distance; a still one lets it back off 0.15 m per frame
/// while the room behind it is free.
void Recover(CombatFrame& k)
{
    CameraVars& c = k.c;
    if (!(c.mf_TrajPos < c.mf_CombatTrajMin)) return;
    if (!Idle(k.mx) || !Idle(k.my))
    {
        // Position and distance change together to keep distance = 8 + position. A camera pushed
        // in to 5 therefore has position -3, below the near end.
        c.mf_Distance = MATH_f_Distance(&k.f, &k.p0);
        c.mf_TrajPos = c.mf_Distance - kBase;
        return;
    }
    if (AI_EvalFunc_COLReportExists_C(k.camera, 0x80)) return;
    const MATH_tdst_Vector sight = SightOf(k.camera);
    // The ray covers the whole way still to recover plus the collision radius: 0.5 short with
    // radius 0.4 tests 0.9, more than this frame's step.
    const MATH_tdst_Vector back =
        ScaledTo({-sight.x, -sight.y, 0.0f}, c.mf_CombatTrajMin - c.mf_TrajPos + c.mf_CurrentCollisionRadius);
    int32_t blocked = 0;
    Camera_fnb_TestObstacleRay(k.camera, &blocked, 0, &k.p0, &back, -1, 0, 0, 0x40);
    if (blocked) return;
    c.mf_Distance += kBackOff;
    c.mf_TrajPos = c.mf_Distance - kBase;
}

/// F plus the desired position's horizontal offset at mf_Distance, at the
/// followed point's height.
void DesiredAtDistance(CombatFrame& k)
{
    CameraVars& c = k.c;
    const MATH_tdst_Vector h =
        ScaledTo({c.mv_DesiredPosition.x - k.f.x, c.mv_DesiredPosition.y - k.f.y, 0.0f}, c.mf_Distance);
    c.mv_DesiredPosition = {k.f.x + h.x, k.f.y + h.y, c.mv_PrevFollowPoint.z};
}

void Manual(CombatFrame& k)
{
    CameraVars& c = k.c;
    const float dt = UnscaledFrameTime();
    // Stick input claims manual control, and the claim outlasts the last input by 7 s. Until then
    // Frame keeps coming here instead of to the automatic orbit.
    if (!Idle(k.cy) || !Idle(k.cx))
    {
        c.mb_ManualControl = 1;
        c.mf_ManualSince = AI_EvalFunc_TIMEGet_C();
    }
    else if (AI_EvalFunc_TIMEElapsed_C(c.mf_ManualSince, kManualTime))
        c.mb_ManualControl = 0;
    c.mf_Distance = kBase + c.mf_TrajPos;
    if (!Idle(k.cy))
    {
        // Full stick moves 5 units per second along the trajectory: with dt 0.02 the step is 0.1,
        // or 0.05 at a stick value of 0.65.
        const float step = 5.0f * dt * Drive(k.cy);
        c.mf_TrajPos += step;
        // Strictly inside the bounds the distance takes the same step; at either end it is
        // recomputed from the clamped position, so the two stay 8 apart. The clamp also lifts the
        // position to the near end, which leaves Recover nothing to do on such a frame.
        if (c.mf_TrajPos > c.mf_CombatTrajMin && c.mf_TrajPos < k.top()) c.mf_Distance += step;
        c.mf_TrajPos = AI_EvalFunc_MATHClamp_C(c.mf_TrajPos, c.mf_CombatTrajMin, k.top());
        if (c.mf_TrajPos == c.mf_CombatTrajMin || c.mf_TrajPos == k.top()) c.mf_Distance = kBase + c.mf_TrajPos;
    }
    Recover(k);
    DesiredAtDistance(k);
    if (!Idle(k.cx))
    {
        const bool inverted = WordOf(KeyObject(kGameStateObjectKey), kGameStateXInverted) != 0;
        const float cx = inverted ? -k.cx : k.cx;
        c.mf_OrbitAngle = 2.0f * dt * c.mf_TurnSpeed * Drive(cx);
        MATH_tdst_Vector d;
        // Turning the offset from the focus about the up axis changes the side the camera views
        // from but not its distance.
        MATH_SubVector(&d, &c.mv_DesiredPosition, &k.f);
        d = AI_EvalFunc_MATHRotateVectorAroundAxis_C(&d, &kUp, -c.mf_OrbitAngle);
        MATH_AddVector(&c.mv_DesiredPosition, &k.f, &d);
    }
    float shift = 0.0f;
    Camera_fnf_ComputeZShift(k.camera, &shift, 0.0f, 1);
    c.mv_TransitionEnd = c.mv_DesiredPosition;
    c.mv_TransitionEnd.z += shift;
}

void Frame(CombatFrame& k)
{
    CameraVars& c = k.c;
    Camera_fnv_UpdateFocale(k.camera);
    OBJ_tdst_GameObject* global = KeyObject(kGlobalObjectKey);
    const MATH_tdst_Vector s = VectorElementOf(global, nb::kGlobalCameraStick, c.mi_PadIndex),
                           m = VectorElementOf(global, nb::kGlobalMoveStick, c.mi_PadIndex);
    k.cx = s.x, k.cy = s.y, k.mx = m.x, k.my = m.y;
    k.f = FollowedPoint(k.camera, c, true);
    // In these sub-states the followed height is frozen at its last value while x and y go on
    // tracking the focus.
    const int32_t sub = HeroSubState(k.hero);
    if (InRange(sub, 1601, 1603) || sub == 1042 || InRange(sub, 2201, 2203))
        c.mv_PrevFollowPoint.x = k.f.x, c.mv_PrevFollowPoint.y = k.f.y;
    else
        c.mv_PrevFollowPoint = k.f;
    k.p0 = PosOf(k.camera);
    // Entry placement runs once, since it clears its own flag, and it is passed over while the
    // player has manual control.
    if (c.mb_CombatEntry == 0 || c.mb_ManualControl == 1)
        BlockedView(k);
    else
        EntryPlacement(k);
    if (Idle(k.cy) && Idle(k.cx) && c.mb_ManualControl == 0)
    {
        Recover(k);
        c.mb_ManualControl = 0;
        DesiredAtDistance(k);
        Camera_fnv_AdjustCombatOrbit(k.camera);
    }
    else
        Manual(k);
    // Puts the camera back where the frame found it, so the transition advances from p0 whatever
    // the steps above did to the position.
    AI_EvalFunc_OBJSetPos_C(k.camera, &k.p0);
    int32_t arrived = 0;
    Camera_fnv_UpdateTransition(k.camera, &arrived);
    c.mv_LastCameraPosition = PosOf(k.camera);
    // Aim comes last because it reads the camera's new position. It takes mv_PrevFollowPoint
    // rather than the focus to respect a frozen height.
    Aim(k, c.mv_PrevFollowPoint);
}
}  // namespace

// Runs one step per call, and the first case that applies ends it: instant placement, the end of
// the combat, a shot that takes over, a shot being held, then normal framing. Instant placement
// precedes the end test, so a fight that is already over ends on the following call. Zone and wall
// updates come before the shot and framing steps.
int Camera_bhv_Combat()
{
    OBJ_tdst_GameObject* camera = AI_gpst_CurrentGameObject;
    CameraTarget t{camera, "Camera_bhv_Combat"};
    if (!t) return AI_Cl_CompiledDone;
    CameraVars& c = t.C();
    CombatFrame k{camera, c, KeyObject(kHeroKey), AI2C_RefToObject(c.mo_CurrentZone)};
    c.mb_CombatRunning = 1;
    if (c.mb_InstantPlacement == 1)
    {
        k.f = FollowedPoint(camera, c, true);
        SnapPlacement(k);
        return AI_Cl_CompiledDone;
    }
    if (CombatOver(k))
    {
        EndCombat(k);
        return AI_Cl_CompiledDone;
    }
    int32_t requested = 0;
    Camera_fnb_HasZoneRequest(camera, &requested);
    if (requested) Camera_fnv_UpdateZone(camera);
    Camera_fnv_ProbeWalls(camera);
    int32_t handedOff = 0;
    Camera_fnb_TryCombatShot(camera, &handedOff);
    if (handedOff) return AI_Cl_CompiledDone;
    if (c.mi_ShotType != 0 && c.mb_ShotRefused == 0)
    {
        HoldShot(k);
        return AI_Cl_CompiledDone;
    }
    Frame(k);
    return AI_Cl_CompiledDone;
}
