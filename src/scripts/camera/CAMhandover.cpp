// The hand-over procedures through which camera sequences, scripted cameras
// and the camera's own message handler take the camera from the hero and
// give it back. The moves themselves run in the transition behaviour, which
// these procedures set up (kind 10 to a target, 11 or another kind back)
// and bind to track slot 2.

#include "scripts/camera/CAMcommon.h"
#include "scripts/camera/CAMinternal.h"
#include "scripts/camera/CAMprocs.h"
#include "scripts/camera/CAMtransition.h"

#include "ai/AIhandles.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFmath.h"
#include "ai/functions/AIFobjorient.h"
#include "ai/functions/AIFworld.h"
#include "sdk/ERRors/ERRlog.h"

using namespace cam;

namespace
{
// Prepares camera moves by writing their target sight, up vector, focale and speed into the
// camera's variables, then flags a hand-off and binds the transition behaviour that reads them.
// Starting a view and returning from one both end in this helper, after their fields are filled
// in. Going back to following binds a behaviour directly or reapplies the mode, and the snap to a
// zone placement runs a single transition step itself. Without the camera's variables the
// procedures do nothing beyond giving their queries a default answer.
void BindTransition(CameraVars& c, int32_t kind)
{
    c.mi_HandOffReason = kind;
    c.mb_HandOff = 1;
    BindSlot(2, kTransitionKey);
}

// Both pointers are checked first, so an object without an instance, or a model key that finds
// nothing, gives false.
bool IsFocusZone(OBJ_tdst_GameObject* object)
{
    AI_tdst_Instance* instance = AI_InstanceOfObject(object);
    AI_tdst_Model* model = KeyModel(kFocusZoneModelKey);
    return instance && model && instance->pst_Model == model;
}
}  // namespace

void Camera_fnv_StartTargetView(OBJ_tdst_GameObject* camera, OBJ_tdst_GameObject* target, float blend, int32_t effect,
                                int32_t isZone)
{
    CameraTarget t{camera, "Camera_fnv_StartTargetView"};
    if (!t) return;
    if (!target)
    {
        ERR_LogPrintf("Camera_fnv_StartTargetView: no target object; the view is not started\n");
        return;
    }
    CameraVars& c = t.C();
    c.mv_TurnTarget = PosOf(target);
    c.mb_UpInCameraFrame = isZone;
    float focale = 0.0f;
    // A focus zone is looked through toward its look-at point, shifted by the current zone's far
    // aim offset if there is one. With the target at the origin and the shifted point at (0, 4,
    // 3), the sight is (0, 0.8, 0.6). Any other target supplies its own sight, up vector and
    // focale.
    if (IsFocusZone(target))
    {
        MATH_tdst_Vector p, d;
        CAM_Zone_fnv_GetLookAtPoint(target, &p);
        if (ZoneVars* current = ZoneOf(AI2C_RefToObject(c.mo_CurrentZone), "Camera_fnv_StartTargetView"))
            MATH_AddVector(&p, &p, &current->mv_AimOffsetFar);
        MATH_SubVector(&d, &p, &c.mv_TurnTarget);
        c.mv_TargetSight = AI_EvalFunc_MATHNormalizeVector_C(&d);
        CAM_Zone_fnf_GetFocale(target, &focale);
        c.mo_LetterboxSource = AI_ObjectToValue(target);
    }
    else
    {
        c.mv_TargetSight = SightOf(target);
        AI_EvalFunc_OBJGetUp_C(target, &c.mv_EndUp);
        ScriptedPath_fnf_GetFocale(target, &focale);
        c.mo_LetterboxSource = 0;
    }
    c.mf_TargetFocal = focale;
    c.mf_SpeedScale = blend;
    c.mb_BlockedTransition = effect;
    BindTransition(c, 10);
}

// The caller chooses the kind, which becomes the hand-off reason. The camera's present up vector
// is stored in its own frame as the start, and the vertical is the end.
void Camera_fnv_StartReturnView(OBJ_tdst_GameObject* camera, float blend, int32_t effect, int32_t kind, int32_t up)
{
    CameraTarget t{camera, "Camera_fnv_StartReturnView"};
    if (!t) return;
    CameraVars& c = t.C();
    c.mf_SpeedScale = blend;
    c.mb_BlockedTransition = effect;
    MATH_tdst_Vector worldUp;
    AI_EvalFunc_OBJGetUp_C(camera, &worldUp);
    c.mv_StartUp = AI_EvalFunc_MATHWorldToLocalVector_C(camera, &worldUp);
    c.mv_EndUp = kUp;
    c.mb_UpInCameraFrame = up;
    BindTransition(c, kind);
}

// Resets mi_CameraState to 0, so a caller that needs the old state must read it first. If the
// tested key has a function, that is bound and the mode is left alone.
void Camera_fnv_ReturnToFollow(OBJ_tdst_GameObject* camera)
{
    CameraTarget t{camera, "Camera_fnv_ReturnToFollow"};
    if (!t) return;
    Camera_fnv_ShowHero(camera, 1);
    t.C().mi_CameraState = 0;
    if (KeyFunction(kTestedOnlyKey))
    {
        BindSlot(2, kTestedOnlyKey);
        return;
    }
    // The follow behaviour of that key has no body: the current mode's
    // behaviour is bound again instead.
    t.C().mi_CurrentMode = -1;
    Camera_fnv_ApplyMode(camera, 2);
}

void Camera_fnv_SnapToZonePlacement(OBJ_tdst_GameObject* camera)
{
    CameraTarget t{camera, "Camera_fnv_SnapToZonePlacement"};
    if (!t) return;
    CameraVars& c = t.C();
    OBJ_tdst_GameObject* zone = AI2C_RefToObject(c.mo_CurrentZone);
    if (!zone || !AI2C_RefToObject(c.mo_TrackedActor)) return;
    c.mi_PlaceDirection = FirstFreeDirection(camera, c);
    // A result of 8 means that none of the directions 0 to 7 was free. The stored direction then
    // becomes -1 and the camera is not moved.
    if (c.mi_PlaceDirection == 8)
    {
        c.mi_PlaceDirection = -1;
        return;
    }
    CAM_Zone_fnf_GetFocale(zone, &c.mf_TargetFocal);
    c.mv_TargetSight = AimSight(c, zone, c.mv_TurnTarget, c.mf_TrajPos);
    TurnOppositeStart(c);
    // With the sight already equal to its target and the progress at 1, the single step below
    // works from the end of the move instead of blending toward it.
    c.mv_Sight = c.mv_TargetSight;
    c.mf_TransitionProgress = 1.0f;
    c.mi_HandOffReason = -1;
    int32_t arrived = 0;
    Camera_fnb_StepTransition(camera, &arrived, 2.0f);
}

void Camera_fnv_SetLetterbox(OBJ_tdst_GameObject* camera, float value)
{
    CameraTarget t{camera, "Camera_fnv_SetLetterbox"};
    if (t && AI_EvalFunc_WORGetLetterbox_C() != value) AI_EvalFunc_WORSetLetterbox_C(value);
}

// Answers 1 unless a special view is active and its request is 8; a camera without variables also
// gives 1.
void Camera_fnb_NoSpecialView8(OBJ_tdst_GameObject* camera, int32_t* out)
{
    *out = 1;
    CameraTarget t{camera, "Camera_fnb_NoSpecialView8"};
    if (t && t.C().mb_SpecialViewActive != 0 && t.C().mi_SpecialViewRequest == 8) *out = 0;
}

void Camera_fnb_IsBusy(OBJ_tdst_GameObject* camera, int32_t* out)
{
    *out = 0;
    CameraTarget t{camera, "Camera_fnb_IsBusy"};
    // The conditional applies to the whole "or": either a nonzero target count or the combat key
    // running in slot 2 gives 1.
    if (t) *out = t.C().mi_TargetCount != 0 || SlotRuns(2, kCombatKey) ? 1 : 0;
}
