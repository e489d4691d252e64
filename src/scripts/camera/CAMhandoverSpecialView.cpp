// Special views: short staged shots other scripts ask for (a look at a
// point, slow-motion shots, a shot above the companion, a finishing shot,
// a high shot over the hero, a held shot). The control track binds the
// special-view track to slot 2 while one is requested; it begins, runs and
// ends the view in three steps (all three may run in one frame) and gives
// the camera back in its former mode.

#include "scripts/camera/CAMcommon.h"
#include "scripts/camera/CAMinternal.h"
#include "scripts/camera/CAMprocs.h"

#include <algorithm>

#include "ai/AIhandles.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFmath.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjorient.h"
#include "ai/functions/AIFsfx.h"
#include "ai/functions/AIFsound.h"
#include "ai/functions/AIFtime.h"
#include "ai/functions/AIFview.h"
#include "scripts/hero/HeroAliases.h"
#include "scripts/hero/HeroProcs.h"

using namespace cam;

namespace
{
// Runs a requested special view as a small state machine: begin saves the pose and places the
// first shot, run is called each frame until it reports an end, and end undoes the effects. The
// begin and run results steer the track: from begin, 1 goes on to the run step and anything else
// skips to the end; from run, 0 continues and 1 or 2 finishes. The shots share mf_SpecialViewStart
// as their clock and mi_SpecialViewSubStep as their stage. The camera's former mode is applied
// again at the close.
constexpr int32_t kFlashSound = int32_t(0xf006009cu);
constexpr MATH_tdst_Vector kDown{0.0f, 0.0f, -1.0f};

MATH_tdst_Vector Raised(MATH_tdst_Vector p, float h)
{
    p.z += h;
    return p;
}

MATH_tdst_Vector Towards(const MATH_tdst_Vector& from, const MATH_tdst_Vector& to)
{
    MATH_tdst_Vector d;
    MATH_SubVector(&d, &to, &from);
    return AI_EvalFunc_MATHNormalizeVector_C(&d);
}

/// Places the camera at C looking along the sight (up the vertical).
void Place(OBJ_tdst_GameObject* camera, const MATH_tdst_Vector& c, const MATH_tdst_Vector& sight)
{
    Camera_fnv_SetPosition(camera, &c);
    if (!MATH_b_NulVectorWithEpsilon(&sight, 0.0f)) AI_EvalFunc_OBJSetSightUp_C(camera, &sight, &kUp);
}

float Elapsed(const CameraVars& c)
{
    return AI_EvalFunc_TIMEGet_C() - c.mf_SpecialViewStart;
}

void Flash(OBJ_tdst_GameObject* camera)
{
    AI_EvalFunc_SFXCreateType25_C(0xffffff, 0.0f, 0.2f, 0.3f);
    AI_EvalFunc_SNDPlay_C(camera, 2, kFlashSound);
}

/// The saved pose of the view's start.
void SavePose(OBJ_tdst_GameObject* camera, CameraVars& c)
{
    OBJ_tdst_GameObject* zone = AI2C_RefToObject(c.mo_CurrentZone);
    if (c.mi_CameraState != 2)
    {
        c.mv_SpecialSavedPos = PosOf(camera);
        c.mv_SpecialSavedSight = SightOf(camera);
        c.mf_SpecialSavedFocale = AI_EvalFunc_VIEWGetFocale_C(0);
        return;
    }
    // In state 2 the present pose is not saved. A pose is built instead from the first of the
    // eight directions that succeeds, raised by the height shift and aimed at the view's point
    // with the zone's lift.
    for (int32_t d = 0, ok = 0; d < 8 && !ok; ++d) Camera_fnb_TryPlacementDirection(camera, &ok, d, 0, 1);
    float shift = 0.0f, lift = 0.0f;
    Camera_fnf_ComputeZShift(camera, &shift, 0.0f, 0);
    c.mv_TurnTarget = Raised(c.mv_DesiredPosition, shift);
    CAM_Zone_fnf_GetAimLift(zone, &lift, -1.0f, 1);
    MATH_tdst_Vector d;
    MATH_SubVector(&d, &c.mv_SpecialViewPoint, &c.mv_TurnTarget);
    d.z += lift;
    c.mv_TargetSight = AI_EvalFunc_MATHNormalizeVector_C(&d);
    c.mv_SpecialSavedPos = c.mv_TurnTarget;
    c.mv_SpecialSavedSight = c.mv_TargetSight;
    CAM_Zone_fnf_GetActiveFocale(zone, &c.mf_SpecialSavedFocale);
}

void RestorePose(OBJ_tdst_GameObject* camera, CameraVars& c)
{
    Place(camera, c.mv_SpecialSavedPos, c.mv_SpecialSavedSight);
    AI_EvalFunc_VIEWSetFocale_C(0, c.mf_SpecialSavedFocale);
}

/// Kinds 1 and 2: 1.75 m from the point, 50 degrees off its direction.
int32_t BeginLookAtPoint(OBJ_tdst_GameObject* camera, CameraVars& c)
{
    // The angle is 50 degrees in radians. For a level unit direction, 1.75 is the horizontal
    // distance, and the 1.2 added to z below makes the full distance about 2.12.
    MATH_tdst_Vector d = AI_EvalFunc_MATHRotateVectorAroundAxis_C(&c.mv_SpecialViewDir, &kDown, 0.87265f);
    MATH_ScaleEqualVector(&d, 1.75f);
    MATH_tdst_Vector at, ray;
    MATH_AddVector(&at, &c.mv_SpecialViewPoint, &d);
    at.z += 1.2f;
    MATH_SubVector(&ray, &at, &c.mv_SpecialViewPoint);
    OBJ_tdst_GameObject* hit = nullptr;
    Camera_fnb_CastObstacleRay(camera, &hit, &c.mv_SpecialViewPoint, &ray, -1, 0, 0, 97);
    RecordLastHit(c, hit);
    // An obstacle between the point and the camera's place returns 2 before anything is moved, and
    // the track then goes straight to the end step.
    if (hit) return 2;
    MATH_tdst_Vector sight = Towards(at, Raised(c.mv_SpecialViewPoint, 0.5f));
    sight = AI_EvalFunc_MATHRotateVectorAroundAxis_C(&sight, &kDown, 0.17453f);
    Place(camera, at, sight);
    // The up vector leans by 0.4 to 1, about 22 degrees of roll. It is converted after Place
    // because it must be relative to the new orientation.
    MATH_tdst_Vector up{-0.4f, 0.0f, 1.0f};
    up = AI_EvalFunc_MATHNormalizeVector_C(&up);
    up = AI_EvalFunc_MATHLocalToWorldVector_C(camera, &up);
    AI_EvalFunc_OBJSetUp_C(camera, &up);
    AI_EvalFunc_VIEWSetFocale_C(0, 1.4f);
    return 1;
}

int32_t PlaceAbove(OBJ_tdst_GameObject* camera)
{
    int32_t placed = 0;
    Camera_fnb_PlaceAbovePoint(camera, &placed);
    return placed ? 1 : 2;
}

/// Kind 2's second shot, 1.5 s in.
void SecondShot(OBJ_tdst_GameObject* camera, CameraVars& c)
{
    // Leaving sub-step 1 keeps Camera_fnv_RunSpecialView from placing this shot again on later
    // frames.
    c.mi_SpecialViewSubStep = 2;
    // The angle is 160 degrees, on the other side of the direction from the first shot's 50. The
    // camera ends up 3 above the point and looks steeply down at it.
    MATH_tdst_Vector d = AI_EvalFunc_MATHRotateVectorAroundAxis_C(&c.mv_SpecialViewDir, &kDown, -2.79248f);
    MATH_ScaleEqualVector(&d, 0.5f);
    MATH_tdst_Vector at;
    MATH_AddVector(&at, &c.mv_SpecialViewPoint, &d);
    at.z += 3.0f;
    Place(camera, at, Towards(at, c.mv_SpecialViewPoint));
    AI_EvalFunc_VIEWSetFocale_C(0, 1.7f);
}

int32_t RunCompanionShot(OBJ_tdst_GameObject* camera, CameraVars& c, float t)
{
    if (HeroState(KeyObject(kHeroKey)) == 21 || t >= 5.0f) return 1;
    if (OBJ_tdst_GameObject* companion = AI_EvalFunc_AIGetMainActor_C(1)) c.mv_SpecialViewPoint = PosOf(companion);
    int32_t placed = 0;
    Camera_fnb_PlaceAbovePoint(camera, &placed);
    AI_EvalFunc_SFXSetPostEffect_C(4, 0, 0, 0.0f);
    if (c.mb_SpecialViewZoom == 1)
        AI_EvalFunc_VIEWSetFocale_C(0, std::clamp(AI_EvalFunc_VIEWGetFocale_C(0) + t / 5.0f * 0.1f, 0.0f, 2.25f));
    return 0;
}

// Each stage restarts the clock, so t counts from the latest change: at least 1.5 s, then 0.5 s,
// then 1.8 s, about 3.8 s in all. If no free place facing the hero is found, 2 ends the view
// early.
int32_t RunFinishingShot(OBJ_tdst_GameObject* camera, CameraVars& c, float t)
{
    OBJ_tdst_GameObject* hero = KeyObject(kHeroKey);
    switch (c.mi_SpecialViewSubStep)
    {
    case 1:
    {
        if (t < 1.5f) return 0;
        int32_t placed = 0;
        Camera_fnb_PlaceFacingHero(camera, &placed);
        if (!placed) return 2;
        Flash(camera);
        c.mi_SpecialViewSubStep = 2;
        c.mf_SpecialViewStart = AI_EvalFunc_TIMEGet_C();
        return 0;
    }
    case 2:
    {
        if (t < 0.5f) return 0;
        const MATH_tdst_Vector null{0.0f, 0.0f, 0.0f};
        if (hero) AI_EvalFunc_MSGSendFull_C(hero, 2, camera, nullptr, &null, &null, 0.0f, 0.0f, 263, 0);
        c.mi_SpecialViewSubStep = 3;
        c.mf_SpecialViewStart = AI_EvalFunc_TIMEGet_C();
        Camera_fnv_StartSlowMotion(camera, 0.75f, 1);
        return 0;
    }
    default: return t >= 1.8f ? 1 : 0;
    }
}
}  // namespace

void Camera_fnv_BeginSpecialView(OBJ_tdst_GameObject* camera, int32_t* out)
{
    *out = 1;
    CameraTarget t{camera, "Camera_fnv_BeginSpecialView"};
    if (!t) return;
    CameraVars& c = t.C();
    // The pose must be saved before Camera_fnv_ReturnToFollow, which sets to 0 the camera state
    // that SavePose tests, and before a shot moves the camera.
    SavePose(camera, c);
    c.mi_SavedHeroAction = HeroAction(KeyObject(kHeroKey));
    c.mf_SpecialViewStart = AI_EvalFunc_TIMEGet_C();
    c.mi_SpecialViewSubStep = 1;
    Camera_fnv_ReturnToFollow(camera);
    switch (c.mi_SpecialViewRequest)
    {
    case 1:
    case 2: *out = BeginLookAtPoint(camera, c); break;
    case 3:
    case 4:
    case 5:
    case 6: Camera_fnv_StartSlowMotion(camera, 0.25f, 0); break;
    case 7: *out = PlaceAbove(camera); break;
    case 9:
    {
        const MATH_tdst_Vector at{c.mv_HeroPosition.x + 0.1f, c.mv_HeroPosition.y + 0.1f, c.mv_HeroPosition.z + 3.0f};
        Place(camera, at, Towards(at, Raised(c.mv_HeroPosition, 0.9f)));
        AI_EvalFunc_VIEWSetFocale_C(0, 1.4f);
        break;
    }
    default: break;
    }
}

void Camera_fnv_RunSpecialView(OBJ_tdst_GameObject* camera, int32_t* out)
{
    *out = 1;
    CameraTarget t{camera, "Camera_fnv_RunSpecialView"};
    if (!t) return;
    CameraVars& c = t.C();
    const float elapsed = Elapsed(c);
    const bool sameAction = HeroAction(KeyObject(kHeroKey)) == c.mi_SavedHeroAction;
    int32_t up = 0;
    switch (c.mi_SpecialViewRequest)
    {
    case 2:
        // Request 2 adds a second shot after 1.5 s and then shares the ending of request 1: both
        // last until the hero's action differs from the one saved at the start.
        if (c.mi_SpecialViewSubStep == 1 && elapsed >= 1.5f) SecondShot(camera, c);
        [[fallthrough]];
    case 1: *out = sameAction ? 0 : 1; return;
    case 3:
    case 4:
    case 5:
    case 6:
        Camera_fnb_SlowMotionTimeUp(camera, &up);
        *out = up ? 1 : 0;
        return;
    case 7: *out = RunCompanionShot(camera, c, elapsed); return;
    case 8: *out = RunFinishingShot(camera, c, elapsed); return;
    case 9: *out = elapsed >= 20.0f ? 1 : 0; return;
    // This request reports 0 on each call, so no time limit or hero action ends it here.
    case 10: *out = 0; return;
    default: return;
    }
}

void Camera_fnv_EndSpecialView(OBJ_tdst_GameObject* camera, int32_t* out)
{
    *out = 1;
    CameraTarget t{camera, "Camera_fnv_EndSpecialView"};
    if (!t) return;
    CameraVars& c = t.C();
    OBJ_tdst_GameObject* hero = KeyObject(kHeroKey);
    c.mi_SavedHeroAction = 0;
    switch (c.mi_SpecialViewRequest)
    {
    case 1:
    case 2:
    case 7:
    case 9:
        AI_EvalFunc_SFXSetPostEffect_C(4, 0, 0, 0.0f);
        RestorePose(camera, c);
        Kaelor_fn_ResetMovementState(hero);
        break;
    case 3:
    case 4:
    case 5:
    // These requests only slowed time and placed no shot, so there is no pose to restore.
    case 6: Camera_fnv_StopSlowMotion(camera); break;
    case 8:
        Camera_fnv_StopSlowMotion(camera);
        Kaelor_fnv_EnableControls(hero, 1);
        Flash(camera);
        RestorePose(camera, c);
        // On its next placement the free camera does not start a transition while this is set,
        // then clears it.
        c.mb_InstantPlacement = 1;
        break;
    default: break;
    }
}

int Camera_trk_SpecialView()
{
    OBJ_tdst_GameObject* camera = AI_gpst_CurrentGameObject;
    CameraTarget t{camera, "Camera_trk_SpecialView"};
    if (!t || t.C().mb_SpecialViewActive == 0) return AI_Cl_CompiledDone;
    CameraVars& c = t.C();
    int32_t r = 0;
    if (c.mi_SpecialViewStep == 0)
    {
        c.mi_SpecialViewStep = 1;
        // The mode is saved before the begin step, since Camera_fnv_ReturnToFollow can overwrite
        // mi_CurrentMode with -1.
        c.mi_SavedMode = c.mi_CurrentMode;
    }
    // The steps are tested with separate ifs, not else branches, so a view whose begin fails is
    // closed in the same frame.
    if (c.mi_SpecialViewStep == 1)
    {
        Camera_fnv_BeginSpecialView(camera, &r);
        c.mi_SpecialViewStep = r == 1 ? 2 : 3;
    }
    if (c.mi_SpecialViewStep == 2)
    {
        Camera_fnv_RunSpecialView(camera, &r);
        if (r == 1 || r == 2) c.mi_SpecialViewStep = 3;
    }
    if (c.mi_SpecialViewStep != 3) return AI_Cl_CompiledDone;
    Camera_fnv_EndSpecialView(camera, &r);
    c.mi_SpecialViewStep = 0;
    c.mb_SpecialViewActive = 0;
    // The saved mode is requested and the current one set to 0 before Camera_fnv_ApplyMode is
    // called. The step is already back at 0, ready for the next request.
    c.mi_RequestedMode = c.mi_SavedMode;
    c.mi_CurrentMode = 0;
    Camera_fnv_ApplyMode(camera, 2);
    return AI_Cl_CompiledDone;
}

// The zooming shot stands 1.5 along the view direction and 1.5 up, looking back against that
// direction, with no ray test. Otherwise four corners and then the spot straight above are tried,
// and the first with a free ray is taken: for a point at (10, 5, 0) the first try is (8, 3, 3). If
// all five are blocked, the camera is untouched and out stays 0.
void Camera_fnb_PlaceAbovePoint(OBJ_tdst_GameObject* camera, int32_t* out)
{
    *out = 0;
    CameraTarget t{camera, "Camera_fnb_PlaceAbovePoint"};
    if (!t) return;
    CameraVars& c = t.C();
    const MATH_tdst_Vector p = c.mv_SpecialViewPoint;
    MATH_tdst_Vector at, sight;
    float focale = 1.4f;
    if (c.mb_SpecialViewZoom != 0)
    {
        MATH_AddScaleVector(&at, &p, &c.mv_SpecialViewDir, 1.5f);
        at.z += 1.5f;
        MATH_tdst_Vector back = c.mv_SpecialViewDir;
        MATH_ScaleEqualVector(&back, -1.5f);
        sight = AI_EvalFunc_MATHNormalizeVector_C(&back);
        focale = 1.1f;
    }
    else
    {
        const MATH_tdst_Vector offsets[5] = {{-2, -2, 3}, {2, -2, 3}, {-2, 2, 3}, {2, 2, 3}, {0, 0, 3}};
        int32_t i = 0;
        for (; i < 5; ++i)
        {
            MATH_AddVector(&at, &p, &offsets[i]);
            int32_t blocked = 0;
            Camera_fnb_IsRayBlocked(camera, &blocked, -1, &p, &at);
            if (!blocked) break;
        }
        if (i == 5) return;
        sight = Towards(at, p);
    }
    AI_EvalFunc_VIEWSetFocale_C(0, focale);
    Place(camera, at, sight);
    *out = 1;
}

// The ray starts 1.0 above the hero and ends at the camera's place, also raised by 1.0, so the
// ground at the hero's feet is not on its path. If it is blocked, out stays 0 and neither pose nor
// focale changes.
void Camera_fnb_PlaceFacingHero(OBJ_tdst_GameObject* camera, int32_t* out)
{
    *out = 0;
    CameraTarget t{camera, "Camera_fnb_PlaceFacingHero"};
    if (!t) return;
    CameraVars& c = t.C();
    const MATH_tdst_Vector from = Raised(c.mv_HeroPosition, 1.0f);
    MATH_tdst_Vector at;
    MATH_AddScaleVector(&at, &c.mv_HeroPosition, &c.mv_LookRefSight, 1.75f);
    at.z += 1.0f;
    int32_t blocked = 0;
    Camera_fnb_IsRayBlocked(camera, &blocked, -1, &from, &at);
    if (blocked) return;
    Place(camera, at, Towards(at, Raised(c.mv_HeroPosition, 0.9f)));
    AI_EvalFunc_VIEWSetFocale_C(0, 1.4f);
    *out = 1;
}

// Takes two end points and converts them to the start and vector that Camera_fnb_TestObstacleRay
// expects, so callers must pass a position as the last argument, not a direction.
void Camera_fnb_IsRayBlocked(OBJ_tdst_GameObject* camera, int32_t* out, int32_t slot, const MATH_tdst_Vector* from,
                             const MATH_tdst_Vector* to)
{
    *out = 0;
    MATH_tdst_Vector d;
    MATH_SubVector(&d, to, from);
    Camera_fnb_TestObstacleRay(camera, out, slot, from, &d, -1, 0, 0, 111);
}
