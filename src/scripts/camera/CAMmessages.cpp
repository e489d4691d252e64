// The Camera's start function and its message handler on track slot 0, and
// the procedures through which the handler and other models start a camera
// shake, a camera slow motion and a special view, and choose how often the
// combat shots play. Other scripts steer the camera mostly by messages; the
// handler takes every waiting message in the frame, the most recent first.

#include "scripts/camera/CAMcommon.h"
#include "scripts/camera/CAMinternal.h"
#include "scripts/camera/CAMprocs.h"

#include <cmath>

#include "ai/AIhandles.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFcolzones.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjhierarchy.h"
#include "sdk/MATHs/MATHfast.h"
#include "engine/OBJects/OBJgameobject.h"
#include "scripts/hero/HeroProcs.h"
#include "scripts/hero/HeroVars.h"
#include "scripts/encounters/EncounterAliases.h"
#include "sdk/ERRors/ERRlog.h"

using namespace cam;

namespace
{
constexpr uint32_t kProcessMessagesKey = 0xb60024e0u;
// Word of the game state object that holds the special view setting: Camera_trk_Init reads it and
// Camera_fnv_SetSpecialViewSetting writes it.
constexpr uint32_t kGameStateSpecialViewSetting = 284;
constexpr int32_t kCameraOrder = 35;

MATH_tdst_Vector Vec(const float v[3])
{
    return {v[0], v[1], v[2]};
}

/// The message's second object when it is a camera zone; null (and a log
/// line) otherwise.
OBJ_tdst_GameObject* ZoneOfMessage(const AI_tdst_Message& m)
{
    OBJ_tdst_GameObject* zone = AI2C_RefToObject(m.ul_Object2);
    AI_tdst_Instance* instance = AI_InstanceOfObject(zone);
    // A variable block shorter than ZoneVars is refused, so that the zone's fields can be read
    // within its bounds.
    if (zone && instance && instance->puc_Variables && instance->ul_VariableSize >= sizeof(ZoneVars)) return zone;
    ERR_LogPrintf("Camera_trk_ProcessMessages: message %d names no camera zone; dropped\n", m.l_Id);
    return nullptr;
}

/// Asks for the special view of the point and direction; a point or
/// direction that is not finite is dropped with a log line (the view would
/// place the camera nowhere). True when asked.
bool SpecialView(CameraVars& c, int32_t kind, const MATH_tdst_Vector& dir, const MATH_tdst_Vector& point)
{
    // One test covers all six components: a NaN or an infinity in any of them makes the sum not
    // finite. Finite values so large that their sum overflows are dropped too.
    if (!std::isfinite(dir.x + dir.y + dir.z + point.x + point.y + point.z))
    {
        ERR_LogPrintf("Camera_trk_ProcessMessages: special view %d with a point or direction not finite; dropped\n",
                      kind);
        return false;
    }
    // While this flag is set, Camera_fnb_CanStartSpecialView answers 0, so a further request is
    // turned down until the flag is cleared.
    c.mb_SpecialViewActive = 1;
    c.mi_SpecialViewRequest = kind;
    c.mv_SpecialViewDir = dir;
    c.mv_SpecialViewPoint = point;
    return true;
}

bool CanStart(OBJ_tdst_GameObject* camera)
{
    int32_t can = 0;
    Camera_fnb_CanStartSpecialView(camera, &can);
    return can != 0;
}

/// Message 7 with value 5: the camera forgets its zones and goes to mode 0.
void Reset(OBJ_tdst_GameObject* camera, CameraVars& c)
{
    c.mo_CurrentZone = 0;
    c.mb_ZoneRequested = 0;
    c.mo_PreviousZone = 0;
    for (uint32_t& ref : c.mao_ZoneRequests) ref = 0;
    if (camera->ul_IdentityFlags & OBJ_C_IdentityFlag_Hierarchy) AI_EvalFunc_OBJDetachFromFather_C(camera);
    // Camera_fnv_ApplyMode compares this with the current mode. From another mode it clears track
    // 3 and slot 2; if the camera is already in mode 0 it returns and leaves the tracks alone.
    c.mi_RequestedMode = 0;
    Camera_fnv_ApplyMode(camera, 2);
}

void HandleMessage(OBJ_tdst_GameObject* camera, CameraVars& c, const AI_tdst_Message& m)
{
    const MATH_tdst_Vector v1 = Vec(m.af_Vector1), v2 = Vec(m.af_Vector2);
    switch (m.l_Id)
    {
    // Message 2 is told apart by its first integer. 206 asks for an automatic turn and clears the
    // hero-moved flag, which 207 sets. 217 asks for a special view, with the direction in the
    // first vector and the point in the second; its second integer picks kind 1 when 0, otherwise
    // kind 2.
    case 2:
        if (m.l_Int1 == 206)
        {
            c.mb_AutoTurnRequest = 1;
            c.mb_HeroMovedInTurn = 0;
            c.mv_AutoTurnDir = v1;
            c.mv_AutoTurnCentre = v2;
        }
        else if (m.l_Int1 == 207)
            c.mb_HeroMovedInTurn = 1;
        else if (m.l_Int1 == 217 && CanStart(camera))
            SpecialView(c, m.l_Int2 == 0 ? 1 : 2, v1, v2);
        return;
    case 7:
        if (m.l_Int1 == 2)
            Camera_fnv_ReturnToFollow(camera);
        else if (m.l_Int1 == 5)
            Reset(camera, c);
        return;
    case 112:
        if (OBJ_tdst_GameObject* zone = ZoneOfMessage(m))
        {
            Camera_fnv_SetCurrentZone(camera, zone);
            CAM_Manager_fn_SetSelectedZone(KeyObject(kManagerKey), zone);
            // The cut takes slot 2 directly. Track 3 is where message 113 puts the zone-change
            // behaviour, so it is cleared to keep a change begun there from running beside the
            // cut.
            BindSlot(2, kCutToZoneKey);
            AI_EvalFunc_AITrackClear_C(3);
        }
        return;
    case 113:
        if (OBJ_tdst_GameObject* zone = ZoneOfMessage(m))
        {
            // The answer is not used: track 3 gets the zone-change behaviour whether or not the
            // request was added.
            int32_t added = 0;
            Camera_fnb_AddZoneRequest(camera, &added, AI_ObjectToValue(zone));
            BindSlot(3, kZoneChangeKey);
        }
        return;
    case 114:
        // The value is stored unchecked, because Camera_fnv_ApplyMode does the range test: a mode
        // outside 0 to 4 changes no behaviour.
        c.mi_RequestedMode = m.l_Int1;
        Camera_fnv_ApplyMode(camera, 2);
        return;
    // The first vector holds the duration, roll and sight amplitudes, the second the force,
    // fade-in and fade-out. A force of 0.9 truncates to 0 and so does not replace a running shake.
    case 115:
        // The force travels as a float and is truncated toward 0 as the
        // processor does (outside the integers' range: the indefinite value).
        Camera_fnv_StartShake(camera, v1.x, v1.y, v1.z, MATH_l_TruncToInt(v2.x), v2.y, v2.z);
        return;
    case 116:
    {
        // The type stays -1 without a current zone, so the flag is set only inside a zone of type
        // 4.
        int32_t type = -1;
        if (OBJ_tdst_GameObject* zone = AI2C_RefToObject(c.mo_CurrentZone)) CAM_Zone_fni_GetZoneType(zone, &type);
        if (type == 4) c.mb_WatchCompanion = 1;
        return;
    }
    case 117:
    {
        OBJ_tdst_GameObject* fight = KeyObject(kFightManagerKey);
        if (Fight_Manager_fnb_IsSlowMotion(fight) || Fight_Manager_fnb_IsFightSuspended(fight)) return;
        // The duration is stored even when a slow motion is already running, whereas
        // Camera_fnv_StartSlowMotion then returns without applying the new scale. A scale that is
        // not above 0 is replaced by 0.25.
        c.mf_SlowMotionDuration = m.f_Float1;
        Camera_fnv_StartSlowMotion(camera, m.f_Float2 > 0.0f ? m.f_Float2 : 0.25f, 0);
        return;
    }
    case 118:
    {
        int32_t running = 0;
        Camera_fnb_IsSlowMotionRunning(camera, &running);
        if (running) Camera_fnv_StopSlowMotion(camera);
        return;
    }
    case 120:
        if (!CanStart(camera)) return;
        // Here the first vector is the point and the second the direction, the reverse of message
        // 2 with 217. The zoom flag is written only when the view was accepted.
        if (SpecialView(c, 7, v2, v1)) c.mb_SpecialViewZoom = m.l_Int1;
        return;
    case 121: Camera_fnv_TryStartSpecialView8(camera); return;
    default: return;
    }
}
}  // namespace

int Camera_trk_Init()
{
    OBJ_tdst_GameObject* camera = AI_gpst_CurrentGameObject;
    CameraTarget t{camera, "Camera_trk_Init"};
    if (!t) return AI_Cl_CompiledDone;
    CameraVars& c = t.C();
    AI_EvalFunc_MSGEnable_C(camera);
    AI_EvalFunc_AISetOrder_C(camera, kCameraOrder);
    for (uint32_t& ref : c.mao_ZoneRequests) ref = 0;
    for (uint32_t& ref : c.mao_ZoneHistory) ref = 0;
    Camera_fnv_ResetRayCache(camera);
    c.mb_InstantPlacement = 1;
    c.mo_CurrentZone = 0;
    c.mv_InitialSight = SightOf(camera);
    c.mi_CurrentMode = 0;
    c.mf_OffsetChangeTime = 0.0f;
    c.mf_ZoneChangeTime = 0.0f;
    AI_EvalFunc_COLSetZoneTag_C(camera, 0, 32);
    for (int32_t bits : {64, 8, 4, 0x3000}) AI_EvalFunc_COLChangeFilterMask_C(camera, bits, 0);
    c.mv_InitialSight2 = c.mv_InitialSight;
    c.mv_Sight = c.mv_InitialSight;
    // The stored setting is passed back through the setter so that the two chances are derived
    // from it at the start.
    Camera_fnv_SetSpecialViewSetting(camera, WordOf(KeyObject(kGameStateObjectKey), kGameStateSpecialViewSetting));
    // Bound last, when the fields that the message handler works on have their starting values.
    BindSlot(0, kProcessMessagesKey);
    return AI_Cl_CompiledDone;
}

int Camera_trk_ProcessMessages()
{
    OBJ_tdst_GameObject* camera = AI_gpst_CurrentGameObject;
    CameraTarget t{camera, "Camera_trk_ProcessMessages"};
    if (!t) return AI_Cl_CompiledDone;
    for (;;)
    {
        // Since the newest message is taken first, the oldest is applied last and its values stay.
        // If mode 1 and then mode 2 were sent in one frame, the handler applies 2 first and ends
        // in 1.
        AI_tdst_Message* m = AI_EvalFunc_MSGTakeLast_C(camera);
        if (!m || m->l_Id == 0) break;
        // Handling a message can call into other models, so it works on a copy and does not rely
        // on the taken pointer staying unchanged.
        const AI_tdst_Message copy = *m;
        HandleMessage(camera, t.C(), copy);
    }
    return AI_Cl_CompiledDone;
}

void Camera_fnv_StartShake(OBJ_tdst_GameObject* camera, float duration, float roll, float sight, int32_t force,
                           float fadeIn, float fadeOut)
{
    CameraTarget t{camera, "Camera_fnv_StartShake"};
    ManagerVars* m = ManagerOf(KeyObject(kManagerKey), "Camera_fnv_StartShake");
    // A shake starts only while the manager is in state 1; otherwise the request is dropped, not
    // kept for later.
    if (!t || !m || m->mi_State != 1) return;
    CameraVars& c = t.C();
    // A running shake is kept unless the caller forces the new one, which then overwrites all its
    // values and restarts its time from 0.
    if (force == 0 && c.mb_ShakeOn != 0) return;
    c.mb_ShakeOn = 1;
    c.mf_ShakeDuration = duration;
    c.mf_ShakeRollAmp = roll;
    c.mf_ShakeSightAmp = sight;
    c.mf_ShakeFadeIn = fadeIn;
    c.mf_ShakeFadeOut = fadeOut;
    c.mf_ShakeTime = 0.0f;
    c.mf_ShakeRollNow = 0.0f;
    c.mf_ShakeSightNow = 0.0f;
}

void Camera_fnv_StartSlowMotion(OBJ_tdst_GameObject* camera, float scale, int32_t flag)
{
    CameraTarget t{camera, "Camera_fnv_StartSlowMotion"};
    // The flag is inverted: 0 means a slow motion is running. A second start therefore returns
    // here and resets neither the time nor the scale.
    if (!t || t.C().mb_SlowMotionStopped == 0) return;
    t.C().mb_SlowMotionStopped = 0;
    t.C().mf_SlowMotionTime = 0.0f;
    Camera_fnv_SetTimeScale(camera, scale, flag);
}

void Camera_fnb_CanStartSpecialView(OBJ_tdst_GameObject* camera, int32_t* out)
{
    *out = 0;
    CameraTarget t{camera, "Camera_fnb_CanStartSpecialView"};
    // Both conditions must hold: no special view is active, and slot 2 is not in the hold
    // behaviour that mode 4 binds.
    if (t) *out = t.C().mb_SpecialViewActive == 0 && !SlotRuns(2, kHoldKey) ? 1 : 0;
}

void Camera_fnv_TryStartSpecialView8(OBJ_tdst_GameObject* camera)
{
    CameraTarget t{camera, "Camera_fnv_TryStartSpecialView8"};
    OBJ_tdst_GameObject* hero = KeyObject(kHeroKey);
    if (!t || !hero) return;
    int32_t ready = 0;
    Kaelor_fnb_IsReadyForSpecialView(hero, &ready);
    if (!ready || !CanStart(camera)) return;
    t.C().mb_SpecialViewActive = 1;
    // Request 8 sets no direction or point, so those fields keep what an earlier view left in
    // them.
    t.C().mi_SpecialViewRequest = 8;
    // The controls are switched off only after every test has passed, so a refused request leaves
    // the hero playable.
    Kaelor_fnv_EnableControls(hero, 0);
}

void Camera_fnv_SetSpecialViewSetting(OBJ_tdst_GameObject* camera, int32_t setting)
{
    CameraTarget t{camera, "Camera_fnv_SetSpecialViewSetting"};
    if (!t) return;
    // The setting is saved before the range test, so a value outside 0 to 3 is stored but leaves
    // both chances as they were. Setting 1 gives 0.25 and 0.175.
    SetWordOf(KeyObject(kGameStateObjectKey), kGameStateSpecialViewSetting, setting);
    static constexpr float kChances[4][2] = {{0.0f, 0.0f}, {0.25f, 0.175f}, {0.5f, 0.5f}, {0.85f, 0.85f}};
    if (setting < 0 || setting > 3) return;
    t.C().mf_SpecialViewChanceA = kChances[setting][0];
    t.C().mf_SpecialViewChanceB = kChances[setting][1];
}
