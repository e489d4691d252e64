// The Camera's effects track, run every frame beside the behaviour of slot
// 2: it holds the camera still while the event-track player runs, publishes
// view 0's focale, keeps the free and combat cameras aimed at the followed
// point in free camera zones (and out of walls), plays the camera shake,
// and turns a pad button into a view request to the camera manager.

#include "scripts/camera/CAMcombat.h"
#include "scripts/camera/CAMcommon.h"
#include "scripts/camera/CAMinternal.h"
#include "scripts/camera/CAMprocs.h"

#include <algorithm>

#include "ai/AIhandles.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFcolreport.h"
#include "ai/functions/AIFinput.h"
#include "ai/functions/AIFmath.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjorient.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIFrecorder.h"
#include "ai/functions/AIFview.h"

using namespace cam;

namespace
{
// Works through a fixed sequence each frame on CameraVars: position hold, focale, aim guard,
// shake, view request. The order matters, because Aim may store a fresh direction in mv_Sight and
// Shake then jitters that same vector before applying it. AimGuard decides whether Aim may run,
// and Aim leans on the two helpers at the end, which keep the camera clear of the hero's head and
// turn it there at close range. ViewRequest just sends messages.
constexpr const char* kEffectsTrack = "Camera_trk_Effects";
constexpr uint32_t kViewLockObjectKey = 0x0e0001f6u, kViewLockOffset = 28;
constexpr int32_t kViewRequestMessage = 114;

float Rand()
{
    return AI_EvalFunc_MATHRandFloat_C(-0.01f, 0.01f);
}

ZoneVars* ZoneVarsOf(uint32_t ref)
{
    return ZoneOf(AI2C_RefToObject(ref), kEffectsTrack);
}

/// The zone the aim guard works in; null when it does not run.
OBJ_tdst_GameObject* GuardZone(CameraVars& c)
{
    OBJ_tdst_GameObject* zone = AI2C_RefToObject(c.mo_CurrentZone);
    ZoneVars* previous = ZoneVarsOf(c.mo_PreviousZone);
    // While mb_ZoneJustChanged is set, a previous zone of type 4 still supplies the aim. Going
    // from type 4 to type 1 thus keeps the guard running until the flag clears, after which type 1
    // yields null.
    if (c.mb_ZoneJustChanged != 0 && previous && previous->mi_ZoneType == 4)
        zone = AI2C_RefToObject(c.mo_PreviousZone);
    ZoneVars* z = ZoneOf(zone, kEffectsTrack);
    return c.mo_TrackedActor != 0 && z && z->mi_ZoneType == 4 ? zone : nullptr;
}

/// Step 3.5: a deflected camera stick pulls the trajectory in to the aim point.
void StickPullIn(OBJ_tdst_GameObject* camera, CameraVars& c, const MATH_tdst_Vector& aim)
{
    MATH_tdst_Vector stick = CameraStick(c);
    if (stick.y > 0.0f && AI_EvalFunc_COLReportExists_C(camera, 128)) stick.y = 0.0f;
    if (!StickDeflected(stick)) return;
    const MATH_tdst_Vector at = PosOf(camera), flat{at.x - aim.x, at.y - aim.y, 0.0f};
    const float d = MATH_f_NormVector(&flat);
    // The cap is the flat distance less 8 and can only lower mf_TrajPos: at distance 12 a value of
    // 6 becomes 4, while 3 stays.
    if (d - 8.0f < c.mf_TrajPos) c.mf_TrajPos = d - 8.0f;
}

/// Steps 3.3 and 3.4: the aim at the followed point.
void Aim(OBJ_tdst_GameObject* camera, CameraVars& c, OBJ_tdst_GameObject* zone)
{
    int32_t done = 0;
    Camera_fnb_KeepAboveHead(camera, &done);
    const MATH_tdst_Vector at = PosOf(camera);
    // An exact match means the camera still stands where that position was stored, so the zone aim
    // and the stick pull are both skipped.
    if (at.x == c.mv_LastCameraPosition.x && at.y == c.mv_LastCameraPosition.y && at.z == c.mv_LastCameraPosition.z)
    {
        Camera_fnb_LookAtHeadWhenClose(camera, &done);
        return;
    }
    MATH_tdst_Vector offset, o, aim;
    Camera_fnv_GetTargetOffset(camera, &offset, &c.mv_DefaultTargetOffset);
    CAM_Zone_fnv_GetAimOffset(zone, &o);
    o = LookOffset(c, zone, o);
    MATH_SubVector(&aim, &c.mv_PrevFollowPoint, &offset);
    MATH_AddVector(&aim, &aim, &o);
    const int32_t heroState = HeroState(KeyObject(kHeroKey));
    if (heroState == 4 || heroState == 5) aim.z += c.mf_HeadroomLift;
    if (aim.x != 0.0f)
    {
        MATH_tdst_Vector d;
        if (InCombat())
        {
            float lift = 0.0f;
            // Combat aims from the follow point with its own offset. The zone offset and headroom
            // lift in aim do not reach this direction, though StickPullIn still measures from aim.
            MATH_SubVector(&d, &c.mv_PrevFollowPoint, &at);
            MATH_SubVector(&d, &d, &c.mv_CombatTargetOffset);
            Camera_fnf_GetCombatAimLift(camera, &lift, nullptr);
            d.z += lift;
        }
        else
        {
            float lift = 0.0f;
            MATH_SubVector(&d, &aim, &at);
            CAM_Zone_fnf_GetAimLift(AI2C_RefToObject(c.mo_CurrentZone), &lift, -1.0f, 1);
            d.z += lift;
        }
        d = AI_EvalFunc_MATHNormalizeVector_C(&d);
        // mv_Sight is updated together with the object so that Shake starts from this direction.
        // The head look comes last because it overrides the object's sight at close range; it
        // leaves mv_Sight as it is.
        if (c.mb_CombatRunning != 0 && !MATH_b_NulVectorWithEpsilon(&d, 0.0f))
        {
            c.mv_Sight = d;
            AI_EvalFunc_OBJSetSightUp_C(camera, &d, &kUp);
            Camera_fnb_LookAtHeadWhenClose(camera, &done);
        }
    }
    StickPullIn(camera, c, aim);
}

/// Step 3: the aim guard of free camera zones.
void AimGuard(OBJ_tdst_GameObject* camera, CameraVars& c)
{
    ManagerVars* m = ManagerOf(KeyObject(kManagerKey), kEffectsTrack);
    if (c.mi_CameraState == 1 || c.mo_CurrentZone == 0 || !m || m->mi_State != 1 || SlotRuns(2, kTransitionKey) ||
        c.mb_SpecialViewActive != 0)
        return;
    OBJ_tdst_GameObject* zone = GuardZone(c);
    if (!zone) return;
    int32_t through = 0;
    if (c.mi_ShotType == 0) Camera_fnb_PassedThroughWall(camera, &through);
    // Restoring mv_Position comes before Aim, which reads the camera's position afresh.
    if (through) Camera_fnv_SetPosition(camera, &c.mv_Position);
    const bool behaviour = (SlotRuns(2, kFreeCamKey) && c.mb_ForcePlace == 0) ||
                           (SlotRuns(2, kCombatKey) && c.mb_CombatEntry == 0);
    if (behaviour && c.mi_ShotType == 0 && (c.mb_ZoneJustChanged == 0 || c.mo_PreviousZone != 0) &&
        !MATH_b_NulVectorWithEpsilon(&c.mv_PrevFollowPoint, 0.0f))
        Aim(camera, c, zone);
}

/// The shake's amplitude factor at time t: rising over the fade-in, falling
/// over the last fade-out seconds (a fade of 0 gives full amplitude).
float ShakeFactor(const CameraVars& c)
{
    // With duration 2, fade-in 0.5 and fade-out 1, t = 0.25 gives 0.5, t = 1 gives 1 and t = 1.5
    // gives 0.5. Where the fades overlap, the fade-in wins.
    const float t = c.mf_ShakeTime;
    if (c.mf_ShakeFadeIn > 0.0f && t < c.mf_ShakeFadeIn) return t / c.mf_ShakeFadeIn;
    if (c.mf_ShakeFadeOut > 0.0f && t > c.mf_ShakeDuration - c.mf_ShakeFadeOut)
        return (c.mf_ShakeDuration - t) / c.mf_ShakeFadeOut;
    return 1.0f;
}

/// Step 4: the shake.
void Shake(OBJ_tdst_GameObject* camera, CameraVars& c)
{
    if (c.mb_ShakeOn == 0 || c.mi_CameraState == 2 || c.mb_SpecialViewActive != 0 || c.mb_ShakeBlocked != 0) return;
    // The clock stands still while the checks above block the shake, but runs on when the manager
    // state below suppresses it, so such a shake can expire unseen.
    c.mf_ShakeTime += UnscaledFrameTime();
    if (c.mf_ShakeTime >= c.mf_ShakeDuration)
    {
        c.mb_ShakeOn = 0;
        c.mv_ShakeUp = {0.0f, 0.0f, 0.0f};
        return;
    }
    ManagerVars* m = ManagerOf(KeyObject(kManagerKey), kEffectsTrack);
    const int32_t state = m ? m->mi_State : 0;
    PathVars* path = m ? PathOf(AI2C_RefToObject(m->mo_ScriptedCamera), kEffectsTrack) : nullptr;
    const bool driven = state == 4 && path && path->mb_DriveCameraSight != 0;
    if (state != 1 && !driven) return;
    const float k = ShakeFactor(c);
    c.mf_ShakeRollNow = c.mf_ShakeRollAmp * k;
    c.mf_ShakeSightNow = c.mf_ShakeSightAmp * k;
    // The noise goes into mv_Sight itself, so it carries into later frames unless something
    // rewrites the sight. Rand stays within 0.01 of zero, so an amplitude of 2 shifts a component
    // by at most 0.02.
    c.mv_Sight.x += Rand() * c.mf_ShakeSightNow;
    c.mv_Sight.y += Rand() * c.mf_ShakeSightNow;
    c.mv_Sight.z += Rand() * c.mf_ShakeSightNow;
    const MATH_tdst_Vector up = driven && !MATH_b_NulVectorWithEpsilon(&c.mv_ShakeUp, 0.0f) ? c.mv_ShakeUp : kUp;
    if (!MATH_b_NulVectorWithEpsilon(&c.mv_Sight, 0.0f)) AI_EvalFunc_OBJSetSightUp_C(camera, &c.mv_Sight, &up);
    // The roll must follow the sight call, which sets the orientation and would wipe it out.
    AI_EvalFunc_OBJRotateY_C(camera, Rand() * c.mf_ShakeRollNow);
}

/// Step 5: the view request of pad 0's action 12.
void ViewRequest(OBJ_tdst_GameObject* camera)
{
    if (WordOf(KeyObject(kGameStateObjectKey), nb::kGameStateAltCameraKeys) == 0 ||
        !AI_EvalFunc_INOIsActionJustPressed_C(0, 12) || AI_EvalFunc_INOIsActionDown_C(0, 7) ||
        WordOf(KeyObject(kViewLockObjectKey), kViewLockOffset) != 0)
        return;
    OBJ_tdst_GameObject* managerObject = KeyObject(kManagerKey);
    ManagerVars* m = ManagerOf(managerObject, kEffectsTrack);
    if (!m || m->mi_State < 1 || m->mi_State > 3) return;
    // State 1 sends value 2 with flag 1, state 2 sends 3 with 0, and state 3 sends 1 with 1. The
    // check above keeps the state within the tables, so entry 0 is never read.
    static constexpr int32_t kValue[4] = {0, 2, 3, 1}, kFlag[4] = {0, 1, 0, 1};
    AI_tdst_Message msg{};
    msg.ul_Sender = AI_ObjectToValue(managerObject);
    msg.ul_Object2 = AI_ObjectToValue(camera);
    msg.l_Int1 = kValue[m->mi_State];
    msg.l_Id = kViewRequestMessage;
    const int32_t flag = kFlag[m->mi_State];
    AI_EvalFunc_MSGSend_C(managerObject, &msg);
    if (OBJ_tdst_GameObject* hero = KeyObject(kHeroKey)) AI_EvalFunc_MSGSendId2_C(hero, 2, 234, flag);
}
}  // namespace

int Camera_trk_Effects()
{
    OBJ_tdst_GameObject* camera = AI_gpst_CurrentGameObject;
    CameraTarget t{camera, kEffectsTrack};
    if (!t) return AI_Cl_CompiledDone;
    CameraVars& c = t.C();
    if (AI_EvalFunc_EVEPlayerIsActive_C()) Camera_fnv_SetPosition(camera, &c.mv_Position);
    c.mf_Focal = AI_EvalFunc_VIEWGetFocale_C(0);
    c.mf_FocalCopy = c.mf_Focal;
    c.mf_FocalBlend = 1.0f;
    // The reset has to come before AimGuard, or Aim could add a lift left over from the free
    // camera.
    if (!SlotRuns(2, kFreeCamKey)) c.mf_HeadroomLift = 0.0f;
    AimGuard(camera, c);
    Shake(camera, c);
    ViewRequest(camera);
    return AI_Cl_CompiledDone;
}

// Changes just the height, by the distance d to the head point once the camera is taken as at
// least head-high. From 2 on nothing happens; at d = 1.5 a camera 1 below the head rises 0.5; at d
// = 0.25 it ends 0.75 above that level.
void Camera_fnb_KeepAboveHead(OBJ_tdst_GameObject* camera, int32_t* out)
{
    *out = 0;
    CameraTarget t{camera, "Camera_fnb_KeepAboveHead"};
    if (!t) return;
    const int32_t action = t.C().mi_HeroAction;
    MATH_tdst_Vector head = t.C().mv_HeroPosition;
    head.z += InRange(action, 149, 177) ? 2.5f : InRange(action, 120, 147) ? 2.0f : 1.5f;
    const MATH_tdst_Vector at = PosOf(camera);
    MATH_tdst_Vector p{at.x, at.y, std::max(at.z, head.z)};
    const float d = MATH_f_Distance(&p, &head);
    if (!(d < 2.0f)) return;
    p.z = d >= 1.0f ? AI_EvalFunc_MATHLerp_C(at.z, head.z, 2.0f - d) : p.z + 1.0f - d;
    AI_EvalFunc_OBJSetPos_C(camera, &p);
    *out = 1;
}

// Aims at a point 1.5 above the hero's position when nearer than 2. Between 1 and 2 it blends from
// the present sight with weight 2 - dist, so 1.25 gives 0.75; below 1 it looks straight at the
// point. In range, out is 1 even if a zero direction left the sight alone.
void Camera_fnb_LookAtHeadWhenClose(OBJ_tdst_GameObject* camera, int32_t* out)
{
    *out = 0;
    CameraTarget t{camera, "Camera_fnb_LookAtHeadWhenClose"};
    if (!t) return;
    MATH_tdst_Vector eye = t.C().mv_HeroPosition, d;
    eye.z += 1.5f;
    const MATH_tdst_Vector at = PosOf(camera);
    const float dist = MATH_f_Distance(&at, &eye);
    if (!(dist < 2.0f)) return;
    MATH_SubVector(&d, &eye, &at);
    if (dist >= 1.0f)
    {
        const MATH_tdst_Vector sight = SightOf(camera);
        d = AI_EvalFunc_MATHBlendVector_C(&sight, &d, 2.0f - dist);
    }
    if (!MATH_b_NulVectorWithEpsilon(&d, 0.0f)) AI_EvalFunc_OBJSetSightUp_C(camera, &d, &kUp);
    *out = 1;
}
