// The transition behaviour of the Camera's track slot 2. Whoever hands the
// camera over writes a kind into mi_HandOffReason, sets mb_HandOff and binds
// this behaviour. On its first frame it records the start pose and computes
// the target pose of the kind; every frame it steps the move at the kind's
// speed; on arrival it binds the behaviour that follows the kind and the
// kind becomes -1.
//
// Kinds: 0 into the look from follow, 1 target camera from the look, 2 back
// to follow, 3 look left, 4 into the look from the target camera, 5 target
// camera from follow, 6 combat shot return, 7 view blocked, 8 trajectory
// hand-off, 9 auto turn about the hero, 10 to a scripted target, 11 back
// from it, 12 return to the saved sight, 13 back to follow in a type-2 zone,
// 14 return with the present focale, 15 placement in a free camera zone,
// 16 reset behind the hero.

#include "scripts/camera/CAMtransition.h"

#include "scripts/camera/CAMinternal.h"
#include "scripts/camera/CAMprocs.h"

#include "ai/AIhandles.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFinput.h"
#include "ai/functions/AIFmath.h"
#include "ai/functions/AIFobjorient.h"
#include "ai/functions/AIFsfx.h"
#include "ai/functions/AIFsound.h"
#include "ai/functions/AIFtime.h"
#include "ai/functions/AIFview.h"
#include "ai/functions/AIFworld.h"
#include "scripts/hero/HeroVars.h"
#include "scripts/encounters/EncounterAliases.h"

using namespace cam;

namespace
{
constexpr const char* kBehaviour = "Camera_bhv_Transition";
constexpr float kLetterbox = 0.13964f;

// Lives for one run of the behaviour. The behaviour builds it only after z is known to exist, so
// the helpers use the current zone's variables without a test.
struct TransitionFrame
{
    OBJ_tdst_GameObject* camera;
    CameraVars& c;
    OBJ_tdst_GameObject* zone;
    ZoneVars& z;
};

float PresentFocale()
{
    return AI_EvalFunc_VIEWGetFocale_C(0);
}

float ZoneFocale(OBJ_tdst_GameObject* zone)
{
    float f = 0.0f;
    CAM_Zone_fnf_GetFocale(zone, &f);
    return f;
}

/// Speed factor of the kind.
float SpeedOf(const CameraVars& c)
{
    switch (c.mi_HandOffReason)
    {
    case 0:
    case 4:
    case 7:
    case 16: return 2.0f;
    // The shot return runs at a quarter speed as long as the time scale differs from 1; Complete
    // sets the scale back to 1 on arrival.
    case 6: return AI_EvalFunc_TIMEGetScale_C() != 1.0f ? 0.25f : 1.0f;
    case 8:
    case 14: return 0.75f;
    case 9: return 1.5f;
    case 10:
    case 11:
    case 15:
        // A scale of 0 or below gives the fastest blend.
        return c.mf_SpeedScale > 0.0f ? 1.0f / (2.0f * c.mf_SpeedScale) : 2.0f;
    default: return 1.0f;
    }
}

/// Placement in a free camera zone (kinds 3, 7 and 16 there, and 15).
void PlacementTarget(TransitionFrame& f)
{
    CameraVars& c = f.c;
    const int32_t kind = c.mi_HandOffReason;
    int32_t ok = 0;
    // The value -1 means that no direction was asked for. Then kinds 3 and 16 search the table in
    // order, and the others take the nearest direction.
    if (c.mi_PlaceDirection == -1)
    {
        if (kind == 16 || kind == 3)
        {
            // The value 8 lies past the last direction and keeps the loop running until one is
            // free. If all are blocked it stays 8 and mv_DesiredPosition keeps its earlier value,
            // which the target below is then built from.
            c.mi_PlaceDirection = 8;
            for (int32_t d = 0; d < 8 && c.mi_PlaceDirection == 8; ++d)
            {
                Camera_fnb_TryPlacementDirection(f.camera, &ok, d, 0, 1);
                if (ok) c.mi_PlaceDirection = d;
            }
        }
        else
            Camera_fnv_ChooseNearestDirection(f.camera, &c.mi_PlaceDirection);
    }
    else
        Camera_fnb_TryPlacementDirection(f.camera, &ok, c.mi_PlaceDirection, 0, 1);
    c.mv_TurnTarget = c.mv_DesiredPosition;
    c.mf_TargetFocal = ZoneFocale(f.zone);
    float shift = 0.0f;
    // Computed after the placement, because a successful try may have changed mf_TrajPos, from
    // which the shift is derived.
    Camera_fnf_ComputeZShift(f.camera, &shift, 0.0f, 0);
    c.mv_TurnTarget.z += shift;
    const float d = MATH_f_Distance(&c.mv_StartPosition, &c.mv_TurnTarget);
    // A move shorter than 1 drops the sound unless action 10 was just pressed and the move exceeds
    // 0.1. A move of 0.5 with the press keeps it, one of 0.05 never does. StartSound reads the
    // flag later in the same frame.
    if (c.mb_TransitionSound != 0 && d < 1.0f && !(AI_EvalFunc_INOIsActionJustPressed_C(0, 10) && d > 0.1f))
        c.mb_TransitionSound = 0;
    c.mv_TargetSight = AimSight(c, f.zone, c.mv_TurnTarget, c.mf_TrajPos);
    TurnOppositeStart(c);
    c.mv_Sight = c.mv_TargetSight;
}

/// Orbit placement (kind 2, kind 11 outside type-2 zones).
void OrbitTarget(TransitionFrame& f)
{
    CameraVars& c = f.c;
    OrbitPlacement(f.camera, c, f.z, true);
    MATH_tdst_Vector d;
    MATH_SubVector(&d, &c.mv_TurnTarget, &c.mv_HeroPosition);
    int32_t blocked = 0;
    Camera_fnb_TestObstacleRay(f.camera, &blocked, -1, &c.mv_HeroPosition, &d, -1, 0, 0, kRayFilter);
    // If something stands between the hero and the orbit point, another direction is chosen before
    // the sight is computed, so the sight fits the final position.
    if (blocked) FirstFreeDirection(f.camera, c);
    c.mv_TargetSight = AimSight(c, f.zone, c.mv_TurnTarget, c.mf_TrajPos);
    TurnOppositeStart(c);
    c.mv_Sight = c.mv_TargetSight;
    // Hero action 59 starts the move with its progress already at 1. This survives because
    // FirstFrame sets the progress to 0 before it asks for the target.
    if (c.mi_HeroAction == 59) c.mf_TransitionProgress = 1.0f;
}

/// An object target: the focus object for kinds 1 and 5, else the zone.
void ObjectTarget(TransitionFrame& f, OBJ_tdst_GameObject* l)
{
    CameraVars& c = f.c;
    c.mv_Null944 = {0.0f, 0.0f, 0.0f};
    ZoneVars* lz = ZoneOf(l, kBehaviour);
    // A zone with reference axes places the camera from the tracked actor's point, constrained to
    // the axes and then clamped to the box. Any other object gives its own position.
    if (lz && lz->mi_RefAxes != 0)
    {
        MATH_tdst_Vector p, o;
        Camera_fnv_GetActorPosition(f.camera, &p, c.mo_TrackedActor);
        Camera_fnv_GetAimOffset(f.camera, &o);
        MATH_AddVector(&p, &p, &o);
        CAM_Zone_fnv_ConstrainToReference(l, &p, &p);
        CAM_Zone_fnv_ClampToBox(l, &c.mv_TurnTarget, &p);
    }
    else
        c.mv_TurnTarget = PosOf(l);
    c.mf_TargetFocal = ZoneFocale(l);
    OBJ_tdst_GameObject* lookAt = lz ? AI2C_RefToObject(lz->mo_LookAtObject) : nullptr;
    MATH_tdst_Vector aim;
    if (lookAt)
    {
        MATH_tdst_Vector offset, o;
        aim = PosOf(lookAt);
        CAM_Zone_fnv_GetTargetOffset(l, &offset);
        CAM_Zone_fnv_GetAimOffset(l, &o);
        o = LookOffset(c, l, o);
        MATH_AddVector(&aim, &aim, &offset);
        MATH_AddVector(&aim, &aim, &o);
    }
    else
        aim = HeroRaised(c, HeroState(KeyObject(kHeroKey)) == 7 ? 1.0f : 1.45f);
    MATH_tdst_Vector d;
    MATH_SubVector(&d, &aim, &c.mv_TurnTarget);
    c.mv_TargetSight = AI_EvalFunc_MATHNormalizeVector_C(&d);
    // Kind 13 alone gets the opposite-sight handling and the shortcut for action 59; the other
    // kinds that come through here skip both.
    if (c.mi_HandOffReason == 13)
    {
        TurnOppositeStart(c);
        if (c.mi_HeroAction == 59) c.mf_TransitionProgress = 1.0f;
    }
    c.mv_Sight = c.mv_TargetSight;
}

/// The target pose of the first frame; false when the frame ends there.
bool FirstTarget(TransitionFrame& f)
{
    CameraVars& c = f.c;
    const int32_t kind = c.mi_HandOffReason, type = f.z.mi_ZoneType;
    switch (kind)
    {
    case 0:
    case 4:
    {
        int32_t placed = 0;
        Camera_fnb_SetupLookTarget(f.camera, &placed);
        // Only the two look kinds can refuse the first frame.
        return placed != 0;
    }
    case 1:
    case 5: ObjectTarget(f, AI2C_RefToObject(f.z.mo_FocusObject)); return true;
    case 2: OrbitTarget(f); return true;
    case 6:
        c.mv_TurnTarget = c.mv_ReturnPosition;
        c.mv_TargetSight = c.mv_ReturnSight;
        c.mf_TargetFocal = c.mf_ShotFocale;
        if (InRange(HeroState(KeyObject(kHeroKey)), 20, 21)) c.mf_TransitionProgress = 1.0f;
        return true;
    case 9:
        c.mb_NoTransitionRayTest = 1;
        // The pose is kept for the way back: Complete uses the position when the turn ends, and
        // kind 12 takes the sight as its target.
        c.mv_SavedPosition = PosOf(f.camera);
        c.mv_SavedSight = SightOf(f.camera);
        c.mf_TargetFocal = PresentFocale();
        return true;
    case 8:
    case 14: c.mf_TargetFocal = PresentFocale(); return true;
    case 10: AI_EvalFunc_OBJGetUp_C(f.camera, &c.mv_StartUp); return true;
    case 12:
        c.mv_TargetSight = c.mv_SavedSight;
        c.mf_TargetFocal = PresentFocale();
        return true;
    case 13: ObjectTarget(f, f.zone); return true;
    case 15: PlacementTarget(f); return true;
    default: break;
    }
    // These kinds depend on the zone's type. Kind 3 places the camera in type 4 and uses the zone
    // object in type 2. A pair with no branch, such as kind 7 in type 2, leaves the target fields
    // as they were.
    if ((kind == 3 || kind == 7 || kind == 16) && type == 4)
        PlacementTarget(f);
    else if ((kind == 3 || kind == 11) && type == 2)
        ObjectTarget(f, f.zone);
    else if (kind == 11)
        OrbitTarget(f);
    return true;
}

void StartSound(TransitionFrame& f)
{
    CameraVars& c = f.c;
    int32_t event = 0;
    switch (c.mi_HandOffReason)
    {
    case 0: event = kSoundToLook; break;
    case 1:
    case 5: event = kSoundToTarget; break;
    case 3: event = kSoundFromLook; break;
    case 2:
    case 4:
    case 6:
    case 8:
    case 9:
    case 13:
    case 14: event = kSoundReturn; break;
    default:
        // Kinds without a sound of their own play one only when asked, and the request is used up.
        // The kinds listed above leave the flag untouched.
        if (c.mb_TransitionSound == 0) return;
        c.mb_TransitionSound = 0;
        event = kSoundReturn;
        break;
    }
    AI_EvalFunc_SNDPlay_C(f.camera, 2, event);
}

/// Step 3: the first frame.
bool FirstFrame(TransitionFrame& f)
{
    CameraVars& c = f.c;
    c.mf_TransitionProgress = 0.0f;
    // The start pose is recorded before FirstTarget, since PlacementTarget measures its move from
    // mv_StartPosition.
    c.mv_StartPosition = PosOf(f.camera);
    c.mv_StartSight = SightOf(f.camera);
    c.mf_StartFocal = PresentFocale();
    const int32_t kind = c.mi_HandOffReason;
    // For these three kinds the post effect needs mb_BlockedTransition, and mb_UpInCameraFrame is
    // left alone.
    if (kind == 10 || kind == 11 || kind == 15)
    {
        if (c.mb_BlockedTransition != 0) AI_EvalFunc_SFXSetPostEffect_C(4, 1, 0, 0.0f);
    }
    else
    {
        AI_EvalFunc_SFXSetPostEffect_C(4, 1, 0, 0.0f);
        c.mb_UpInCameraFrame = 1;
    }
    // On a refusal mb_HandOff stays set, so the next run starts the first frame over again.
    if (!FirstTarget(f)) return false;
    StartSound(f);
    c.mb_HandOff = 0;
    return true;
}

void BackToFollow(TransitionFrame& f, int32_t kind)
{
    CameraVars& c = f.c;
    if (kind == 3) Camera_fnv_ShowHero(f.camera, 1);
    c.mb_NoTransitionRayTest = 0;
    AI_EvalFunc_VIEWSetFocale_C(0, ZoneFocale(f.zone));
    c.mv_PrevFollowPoint = {0.0f, 0.0f, 0.0f};
    c.mi_CurrentMode = 0;
    c.mi_HandOffReason = -1;
    c.mi_PlaceDirection = -1;
    // Kind 15 binds the free camera directly; the other kinds leave the choice of behaviour to
    // Camera_fnv_ApplyMode.
    if (kind == 15)
    {
        c.mb_FromCombat = 1;
        BindSlot(2, kFreeCamKey);
    }
    else
        Camera_fnv_ApplyMode(f.camera, 2);
}

void EnterTargetCamera(TransitionFrame& f)
{
    CameraVars& c = f.c;
    c.mf_TargetCamTime = 0.0f;
    // The present focale must be saved before the zone's focale replaces it in the view.
    // ZoomOutTurn later starts turning once the focale comes down to this value.
    c.mf_SavedFocal = PresentFocale();
    c.mv_LookAnchorSight = SightOf(f.camera);
    c.mf_HeadFocal = -1.0f;
    AI_EvalFunc_VIEWSetFocale_C(0, ZoneFocale(AI2C_RefToObject(f.z.mo_FocusObject)));
    Camera_fnv_ComputeHeadFocal(f.camera);
    c.mi_HandOffReason = -1;
    BindSlot(2, kTargetCameraKey);
}

// Unlike BackToFollow, this leaves the view's focale and mb_NoTransitionRayTest as they are.
void ReturnToMode(TransitionFrame& f)
{
    f.c.mi_HandOffReason = -1;
    f.c.mi_CurrentMode = 0;
    Camera_fnv_ApplyMode(f.camera, 2);
    f.c.mi_PlaceDirection = -1;
}

/// The completion of the kind.
void Complete(TransitionFrame& f)
{
    CameraVars& c = f.c;
    // The kind is copied first because most branches overwrite mi_HandOffReason.
    const int32_t kind = c.mi_HandOffReason, type = f.z.mi_ZoneType;
    switch (kind)
    {
    case 0:
    case 4:
        c.mf_SavedFocal = PresentFocale();
        c.mf_HeadFocal = -1.0f;
        c.mi_LookLife = WordOf(KeyObject(kHeroKey), hero::mi_Life.offset);
        c.mv_LookAnchorSight = c.mv_LookRefSight;
        c.mi_HandOffReason = -1;
        BindSlot(2, kLookKey);
        c.mi_PlaceDirection = -1;
        return;
    case 1:
        Camera_fnv_ShowHero(f.camera, 1);
        EnterTargetCamera(f);
        return;
    case 5: EnterTargetCamera(f); return;
    case 2:
    case 3:
    case 7:
    case 15:
    case 16: BackToFollow(f, kind); return;
    case 6:
        Camera_fnv_SetTimeScale(f.camera, 1.0f, 0);
        c.mi_HandOffReason = -1;
        c.mb_ManualControl = 0;
        c.mb_CombatRunning = 0;
        BindSlot(2, kCombatKey);
        return;
    case 8:
    case 12:
    case 13:
    case 14: ReturnToMode(f); return;
    case 9:
        c.mi_PlaceDirection = -1;
        // While the hero has not moved, the kind stays 9 and the behaviour stays bound, so the
        // camera holds its turned pose. Once the hero has moved, a new hand-off begins under the
        // same behaviour: kind 12 in a type-2 zone, kind 14 elsewhere.
        if (c.mb_HeroMovedInTurn == 0) return;
        c.mv_TurnTarget = c.mv_SavedPosition;
        c.mv_AutoTurn = {0.0f, 0.0f, 0.0f};
        c.mv_EndUp = kUp;
        c.mb_HandOff = 1;
        c.mb_NoTransitionRayTest = 0;
        c.mi_HandOffReason = type == 2 ? 12 : 14;
        return;
    case 10:
    {
        // No behaviour is bound here, so the transition keeps running in the slot with kind -1,
        // for which Complete does nothing.
        c.mi_HandOffReason = -1;
        ZoneVars* source = ZoneOf(AI2C_RefToObject(c.mo_LetterboxSource), kBehaviour);
        AI_EvalFunc_WORSetLetterbox_C(source && source->mb_Letterbox != 0 ? kLetterbox : 0.0f);
        return;
    }
    case 11:
        if (type == 2)
        {
            BackToFollow(f, kind);
            return;
        }
        c.mi_HandOffReason = -1;
        AI_EvalFunc_VIEWSetFocale_C(0, ZoneFocale(f.zone));
        c.mv_PrevFollowPoint = {0.0f, 0.0f, 0.0f};
        // The pose reached is stored before the free camera is bound in slot 2.
        c.mv_TransitionEnd = PosOf(f.camera);
        c.mv_Sight = SightOf(f.camera);
        BindSlot(2, kFreeCamKey);
        return;
    default: return;
    }
}
}  // namespace

int Camera_bhv_Transition()
{
    OBJ_tdst_GameObject* camera = AI_gpst_CurrentGameObject;
    CameraTarget t{camera, kBehaviour};
    if (!t) return AI_Cl_CompiledDone;
    CameraVars& c = t.C();
    ManagerVars* m = ManagerOf(KeyObject(kManagerKey), kBehaviour);
    OBJ_tdst_GameObject* zone = AI2C_RefToObject(c.mo_CurrentZone);
    ZoneVars* z = ZoneOf(zone, kBehaviour);
    // Without a zone, or while manager state 4 has not yet restored the zone's focale, the frame
    // ends early. A pending hand-off is not consumed and starts on a later run.
    if ((m && m->mi_State == 4 && m->mb_ZoneFocaleRestored == 0) || !z)
    {
        c.mi_CameraState = 0;
        return AI_Cl_CompiledDone;
    }
    Camera_fnv_StopTransition(camera);
    Camera_fnv_ResetRayCache(camera);
    OBJ_tdst_GameObject* fight = KeyObject(kFightManagerKey);
    // Only a slow motion that this camera caused is stopped; one started by another object goes
    // on.
    if (Fight_Manager_fnb_IsSlowMotion(fight) && Fight_Manager_fno_GetSlowMotionCause(fight) == camera)
        Camera_fnv_StopSlowMotion(camera);
    TransitionFrame f{camera, c, zone, *z};
    if (c.mb_HandOff != 0 && !FirstFrame(f)) return AI_Cl_CompiledDone;
    int32_t arrived = 0;
    // The step also runs on the first frame, right after the target is set, so a move that starts
    // complete need not wait for another run.
    Camera_fnb_StepTransition(camera, &arrived, SpeedOf(c));
    if (!arrived) return AI_Cl_CompiledDone;
    // Ends the post effect that FirstFrame may have set, before Complete can bind another
    // behaviour.
    AI_EvalFunc_SFXSetPostEffect_C(4, 0, 0, 0.0f);
    Complete(f);
    return AI_Cl_CompiledDone;
}
