// Camera modes and state queries. The Camera runs one behaviour at a time on
// a track slot; Camera_fnv_ApplyMode binds the behaviour of a newly requested
// mode (0 none, 1 zones, 2 manual orbit, 3 debug fly, 4 hold while a scripted
// camera drives the object), looking first at what slot 2 is leaving.

#include "scripts/camera/CAMcommon.h"
#include "scripts/camera/CAMinternal.h"
#include "scripts/camera/CAMprocs.h"

#include "ai/AIhandles.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFinput.h"
#include "ai/functions/AIFmath.h"
#include "ai/functions/AIFview.h"

using namespace cam;

namespace
{
/// The manager's scripted camera (ScriptedPath) variables; null without one.
PathVars* ScriptedPath(const char* caller)
{
    ManagerVars* m = ManagerOf(KeyObject(kManagerKey), caller);
    return m ? PathOf(AI2C_RefToObject(m->mo_ScriptedCamera), caller) : nullptr;
}

void ApplyZoneMode(CameraVars& c, int32_t slot)
{
    OBJ_tdst_GameObject* zone = AI2C_RefToObject(c.mo_CurrentZone);
    // With no current zone the type stays -1 and the camera takes the follow-zone branch, like any
    // zone whose type is not 4.
    int32_t type = -1;
    if (zone) CAM_Zone_fni_GetZoneType(zone, &type);
    // Must be read before BindSlot below: when the new behaviour goes to slot 2, it replaces the
    // one this test looks for.
    const bool fromHold = SlotRuns(2, kHoldKey);
    int32_t style = 0;
    if (fromHold) CAM_Manager_fni_GetScriptedCameraReturnStyle(KeyObject(kManagerKey), &style);
    if (type != 4)
    {
        // Coming back from the hold with return style 0 places the camera at once; with another
        // style the flag is left as it was.
        if (fromHold && style == 0) c.mb_InstantPlacement = 1;
        BindSlot(slot, kFollowZoneKey);
        return;
    }
    if (fromHold)
    {
        PathVars* path = ScriptedPath("Camera_fnv_ApplyMode");
        // A skipped scripted camera places at once whatever its style. Otherwise style 1 forces
        // the placement, and any style but 0 and 1 sets neither flag.
        if (style == 0 || (path && path->mb_Skipped != 0))
            c.mb_InstantPlacement = 1;
        else if (style == 1)
            c.mb_ForcePlace = 1;
    }
    else if (SlotRuns(2, kCombatKey))
    {
        // Leaving combat cancels a pending instant placement and asks for a forced one instead,
        // marked as coming from combat.
        c.mb_InstantPlacement = 0;
        c.mb_ForcePlace = 1;
        c.mb_FromCombat = 1;
    }
    BindSlot(slot, kFreeCamKey);
}

}  // namespace

void Camera_fnv_ApplyMode(OBJ_tdst_GameObject* camera, int32_t slot)
{
    CameraTarget t{camera, "Camera_fnv_ApplyMode"};
    if (!t) return;
    CameraVars& c = t.C();
    const int32_t mode = c.mi_RequestedMode;
    // A request for the mode already running does nothing, so its behaviour is not restarted.
    // Values outside 0 to 4 stop here too, which leaves the default branch below to mode 4 alone.
    if (mode == c.mi_CurrentMode || mode < 0 || mode > 4) return;
    c.mi_CurrentMode = mode;
    switch (mode)
    {
    case 0:
        AI_EvalFunc_AITrackClear_C(3);
        AI_EvalFunc_AITrackClear_C(slot);
        break;
    // Unlike the other modes, this one does not clear track 3, so a zone change running there goes
    // on.
    case 1: ApplyZoneMode(c, slot); break;
    case 2:
        AI_EvalFunc_AITrackClear_C(3);
        c.mb_OrbitEntry = 1;
        BindSlot(slot, kManualOrbitKey);
        break;
    case 3:
        AI_EvalFunc_AITrackClear_C(3);
        BindSlot(slot, kDebugFlyKey);
        break;
    default:
        // An active special view is dropped when the hold takes over. With the hold in slot 2,
        // Camera_fnb_CanStartSpecialView still answers 0 until that slot gets another behaviour.
        if (c.mb_SpecialViewActive != 0)
        {
            c.mi_SpecialViewStep = 0;
            c.mb_SpecialViewActive = 0;
        }
        AI_EvalFunc_AITrackClear_C(3);
        BindSlot(slot, kHoldKey);
        break;
    }
}

void CAM_Manager_fni_GetScriptedCameraReturnStyle(OBJ_tdst_GameObject* manager, int32_t* out)
{
    *out = 0;
    // The answer stays 0 without a manager or a scripted camera, and ApplyZoneMode treats 0 as the
    // style that places at once.
    LayoutTarget<ManagerVars> t(manager, ManagerOf(manager, "CAM_Manager_fni_GetScriptedCameraReturnStyle"));
    if (!t) return;
    if (PathVars* path = PathOf(AI2C_RefToObject(t.V().mo_ScriptedCamera), "CAM_Manager_fni_GetScriptedCameraReturnStyle"))
        *out = path->mi_ReturnStyle;
}

void Camera_fnb_HasZoneRequest(OBJ_tdst_GameObject* camera, int32_t* out)
{
    *out = 0;
    CameraTarget t{camera, "Camera_fnb_HasZoneRequest"};
    if (!t) return;
    for (uint32_t ref : t.C().mao_ZoneRequests)
        if (ref != 0) *out = 1;
}

void Camera_fnb_IsPlayerActive(OBJ_tdst_GameObject* camera, int32_t* out)
{
    *out = 0;
    CameraTarget t{camera, "Camera_fnb_IsPlayerActive"};
    if (!t) return;
    // Of the actions 0 to 15, number 7 alone does not count as activity.
    for (int32_t action = 0; action <= 15; ++action)
        if (action != 7 && AI_EvalFunc_INOIsActionJustPressed_C(0, action)) *out = 1;
    OBJ_tdst_GameObject* global = KeyObject(kGlobalObjectKey);
    if (!global) ReportMissing("Camera_fnb_IsPlayerActive", kGlobalObjectKey);
    // The same pad index selects the element in both stick arrays, so only this pad's sticks
    // count.
    const int32_t pad = t.C().mi_PadIndex;
    if (StickDeflected(VectorElementOf(global, nb::kGlobalCameraStick, pad)) ||
        StickDeflected(VectorElementOf(global, nb::kGlobalMoveStick, pad)))
        *out = 1;
}

void Camera_fnv_GetCompanionScreenEdge(OBJ_tdst_GameObject* camera, MATH_tdst_Vector* out)
{
    *out = {0.0f, 0.0f, 0.0f};
    CameraTarget t{camera, "Camera_fnv_GetCompanionScreenEdge"};
    OBJ_tdst_GameObject* companion = AI_EvalFunc_AIGetMainActor_C(1);
    if (!t || !companion) return;
    MATH_tdst_Vector p = PosOf(companion), screen{0.0f, 0.0f, 0.0f};
    p.z += 1.5f;
    AI_EvalFunc_VIEWPointToScreen_C(0, &p, &screen);
    // The result stays the zero vector while the companion is comfortably in view: x = 0.5 gives
    // zero, while x = 0.1 or an off-screen point returns the screen position itself.
    if (screen.x >= 2147399936.0f || screen.x < 0.15f || screen.x > 0.85f) *out = screen;
}

void Camera_fnb_IsSlowMotionRunning(OBJ_tdst_GameObject* camera, int32_t* out)
{
    *out = 0;
    CameraTarget t{camera, "Camera_fnb_IsSlowMotionRunning"};
    // The stored flag says stopped, so the answer is its inverse.
    if (t) *out = t.C().mb_SlowMotionStopped == 0 ? 1 : 0;
}

void Camera_fnv_ToggleIdleTurn(OBJ_tdst_GameObject* camera)
{
    CameraTarget t{camera, "Camera_fnv_ToggleIdleTurn"};
    // Any value other than 0 becomes 0, so the flag is 0 or 1 after each call.
    if (t) t.C().mb_IdleTurnPositive = t.C().mb_IdleTurnPositive == 0 ? 1 : 0;
}
