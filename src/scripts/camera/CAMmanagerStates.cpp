// The camera manager's states: a script requests one in mi_State (0 wait,
// 1 follow the zones, 2 and 3 passed on to the camera, 4 a scripted camera);
// CAM_Manager_fn_ApplyState makes it current, binds the state's behaviour
// to the manager's slot 2 and tells the camera. A request takes effect when
// the bound behaviour next applies it; the scripted-camera state applies
// one only after its cinematic has finished.

#include "scripts/camera/CAMcommon.h"
#include "scripts/camera/CAMinternal.h"
#include "scripts/camera/CAMprocs.h"

#include "ai/AIhandles.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjhierarchy.h"
#include "ai/functions/AIFtime.h"
#include "ai/functions/AIFview.h"
#include "scripts/hero/HeroProcs.h"
#include "scripts/encounters/EncounterAliases.h"
#include "scripts/encounters/rewind/VCRManagerProcs.h"

using namespace cam;

namespace
{
constexpr uint32_t kVcrManagerKey = 0x0a000411u;
// Offsets into the variables of the object that started the cinematic, read with WordOf and
// FloatOf.
constexpr uint32_t kStarterState = 0, kStarterReturnBlend = 52;
constexpr int32_t kSequenceReturning = 6;
// The same id serves the manager's requests to itself and its message to the camera.
constexpr int32_t kStateMessage = 114;

/// Message (id, value 3) from the camera itself with the manager as second
/// object, as the camera's mode handler expects it.
void TellCamera(OBJ_tdst_GameObject* manager, const ManagerVars& m, int32_t state)
{
    OBJ_tdst_GameObject* camera = AI2C_RefToObject(m.mo_Camera);
    // With no camera the message is skipped, but the manager's own state change still goes
    // through.
    if (!camera) return;
    AI_tdst_Message msg{};
    msg.ul_Sender = AI_ObjectToValue(camera);
    msg.ul_Object2 = AI_ObjectToValue(manager);
    msg.l_Int1 = state;
    msg.l_Id = kStateMessage;
    AI_EvalFunc_MSGSend_C(camera, &msg);
}

// States 0, 2 and 3 share the wait behaviour: for 2 and 3 the manager's part is done once the
// camera has been told.
uint32_t StateBehaviour(int32_t state)
{
    if (state == 1) return kManagerFollowZonesKey;
    if (state == 4) return kManagerScriptedCameraKey;
    return kManagerWaitKey;
}

// Gives 1 only when the state was applied and slot 2 rebound. Callers use this to stop, since
// another behaviour may then own the slot.
int32_t Apply(OBJ_tdst_GameObject* manager)
{
    int32_t changed = 0;
    CAM_Manager_fn_ApplyState(manager, &changed, 2);
    return changed;
}

/// The end of the scripted-camera state (the cinematic finished, was never
/// armed or could not start).
void EndScripted(OBJ_tdst_GameObject* manager, ManagerVars& m)
{
    OBJ_tdst_GameObject* path = AI2C_RefToObject(m.mo_ScriptedCamera);
    PathVars* p = path ? PathOf(path, "CAM_Manager_fn_EndScriptedCamera") : nullptr;
    OBJ_tdst_GameObject* camera = AI2C_RefToObject(m.mo_Camera);
    CameraVars* c = CameraOf(camera, "CAM_Manager_fn_EndScriptedCamera");
    // A path that does not keep the manager's state, or that was skipped, sends the manager back
    // to following zones. Otherwise mi_State stays as it is and the current zone's focale is put
    // back, once, guarded by mb_ZoneFocaleRestored.
    if (p && (p->mb_KeepManagerState == 0 || p->mb_Skipped != 0))
        m.mi_State = 1;
    else if (m.mb_ZoneFocaleRestored == 0)
    {
        m.mb_ZoneFocaleRestored = 1;
        if (OBJ_tdst_GameObject* zone = c ? AI2C_RefToObject(c->mo_CurrentZone) : nullptr)
        {
            float focale = 0.0f;
            CAM_Zone_fnf_GetFocale(zone, &focale);
            AI_EvalFunc_VIEWSetFocale_C(0, focale);
        }
    }
    OBJ_tdst_GameObject* starter = p ? AI2C_RefToObject(p->mo_Starter) : nullptr;
    // The starter is still playing its return, so the new state is not applied yet;
    // CAM_Manager_bhv_ReturnDelay waits for the starter's blend time first.
    if (starter && WordOf(starter, kStarterState) == kSequenceReturning)
    {
        m.mf_ReturnStart = AI_EvalFunc_TIMEGet_C();
        m.mf_ReturnDelay = FloatOf(starter, kStarterReturnBlend);
        // Both mode fields are written directly, so requested and current mode already agree on 1
        // when zone following resumes.
        if (c) c->mi_CurrentMode = c->mi_RequestedMode = 1;
        BindSlot(2, kManagerReturnDelayKey);
    }
    else if (Apply(manager) == 1 && starter)
        Kaelor_fnv_EnableControls(KeyObject(kHeroKey), 1);
    VCR_Manager_fnv_RaiseAvailableTime(KeyObject(kVcrManagerKey), 1.0f);
    if (camera) AI_EvalFunc_OBJDetachFromFather_C(camera);
    // Cleared at the end because CAM_Manager_bhv_Wait requests state 4 again for as long as a path
    // is set here.
    m.mo_ScriptedCamera = 0;
}

/// The manager's layout while its registered function runs.
ManagerVars* Current(const char* name)
{
    return ManagerOf(AI_gpst_CurrentGameObject, name);
}
}  // namespace

// The single place where a requested state becomes the current one. It sets out to 1 only after
// the behaviour is bound, and leaves it 0 when there is nothing to do or the request lies outside
// 0 .. 4.
void CAM_Manager_fn_ApplyState(OBJ_tdst_GameObject* manager, int32_t* out, int32_t slot)
{
    *out = 0;
    LayoutTarget<ManagerVars> t(manager, ManagerOf(manager, "CAM_Manager_fn_ApplyState"));
    if (!t) return;
    ManagerVars& m = t.V();
    const CameraVars* c = CameraOf(AI2C_RefToObject(m.mo_Camera), "CAM_Manager_fn_ApplyState");
    // A missing camera counts as agreeing. With one, a state already current is applied again if
    // the camera's requested mode differs: state 1 against mode 2 sends the camera back to 1.
    const bool cameraAgrees = !c || c->mi_RequestedMode == m.mi_CurrentState;
    if ((m.mi_CurrentState == m.mi_State && cameraAgrees) || !InRange(m.mi_State, 0, 4)) return;
    m.mi_CurrentState = m.mi_State;
    // State 1 is set on the camera directly, 2 to 4 go out as a message, and 0 leaves the camera
    // alone.
    if (m.mi_State == 1)
    {
        if (OBJ_tdst_GameObject* camera = AI2C_RefToObject(m.mo_Camera)) Camera_fnv_RequestMode(camera, 1);
    }
    else if (m.mi_State != 0)
        TellCamera(manager, m, m.mi_State);
    BindSlot(slot, StateBehaviour(m.mi_State));
    *out = 1;
}

// Only records the request; the bound behaviour picks it up later. A null path still requests
// state 4, and the scripted-camera behaviour then ends at once for lack of a path.
void CAM_Manager_fn_RequestScriptedCamera(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* path)
{
    LayoutTarget<ManagerVars> t(manager, ManagerOf(manager, "CAM_Manager_fn_RequestScriptedCamera"));
    if (!t) return;
    t.V().mo_ScriptedCamera = path ? AI_ObjectToValue(path) : 0;
    t.V().mi_State = 4;
}

// Ends the state without asking whether the cinematic is still playing.
void CAM_Manager_fn_EndScriptedCamera(OBJ_tdst_GameObject* manager)
{
    LayoutTarget<ManagerVars> t(manager, ManagerOf(manager, "CAM_Manager_fn_EndScriptedCamera"));
    if (t) EndScripted(manager, t.V());
}

void Camera_fnv_RequestMode(OBJ_tdst_GameObject* camera, int32_t mode)
{
    CameraTarget t{camera, "Camera_fnv_RequestMode"};
    if (!t) return;
    // Stored before the mode is applied; CAM_Manager_fn_ApplyState also compares this field with
    // its own state to see whether the camera agrees.
    t.C().mi_RequestedMode = mode;
    Camera_fnv_ApplyMode(camera, 2);
}

// ---------------------------------------------------------------- registered functions
int CAM_Manager_trk_StateRequests()
{
    OBJ_tdst_GameObject* manager = AI_gpst_CurrentGameObject;
    ManagerVars* m = Current("CAM_Manager_trk_StateRequests");
    // Empties the whole queue in one run. Messages with another id or another sender are taken out
    // and dropped.
    while (m && AI_EvalFunc_MSGCount_C(manager) > 0)
    {
        const AI_tdst_Message msg = *AI_EvalFunc_MSGTakeLast_C(manager);
        if (msg.l_Id != kStateMessage || AI2C_RefToObject(msg.ul_Sender) != manager) continue;
        m->mi_State = msg.l_Int1;
        Apply(manager);
    }
    return AI_Cl_CompiledDone;
}

int CAM_Manager_bhv_Idle()
{
    ManagerVars* m = Current("CAM_Manager_bhv_Idle");
    if (!m) return AI_Cl_CompiledDone;
    const bool ready = AI2C_RefToObject(m->mo_Camera) && AI2C_RefToObject(m->mo_TrackedActor);
    // Slot 2 is kept only when the camera and the tracked actor both exist and mi_IdleSlotFlag is
    // set.
    if (!ready || m->mi_IdleSlotFlag == 0) AI_EvalFunc_AITrackClear_C(2);
    return AI_Cl_CompiledDone;
}

int CAM_Manager_bhv_FollowZones()
{
    OBJ_tdst_GameObject* manager = AI_gpst_CurrentGameObject;
    ManagerVars* m = Current("CAM_Manager_bhv_FollowZones");
    // Requests come first: once a state has been applied, slot 2 has been rebound and this run
    // must not search zones any more.
    if (!m || Apply(manager) == 1) return AI_Cl_CompiledDone;
    OBJ_tdst_GameObject* camera = AI2C_RefToObject(m->mo_Camera);
    uint32_t followRef = 0;
    if (camera) Camera_fno_GetFollowZone(camera, &followRef);
    if (m->mb_LookLocked == 0)
    {
        CAM_Manager_fnv_FindZonesAfterRewind(manager, 0);
        if (m->mb_DebugZones == 1 && AI2C_RefToObject(followRef))
            CAM_Zone_fnv_DebugDisplay(AI2C_RefToObject(followRef));
        m->mi_ZoneSearchFlag = 0;
        return AI_Cl_CompiledDone;
    }
    OBJ_tdst_GameObject* selected = ListedZone(*m, m->mi_SelectedZone);
    // In a forced zone the camera is sent the selected zone again on each run until its follow
    // zone matches, so a single lost or overridden request does not matter.
    if (camera && selected && selected != AI2C_RefToObject(followRef))
        AI_EvalFunc_MSGSendFull_C(camera, 112, selected, selected, nullptr, nullptr, 0.0f, 0.0f, 0, 0);
    return AI_Cl_CompiledDone;
}

int CAM_Manager_bhv_Wait()
{
    OBJ_tdst_GameObject* manager = AI_gpst_CurrentGameObject;
    ManagerVars* m = Current("CAM_Manager_bhv_Wait");
    if (!m) return AI_Cl_CompiledDone;
    // A waiting path overrides whatever state was requested, because mi_State is overwritten with
    // 4.
    if (AI2C_RefToObject(m->mo_ScriptedCamera))
    {
        m->mi_State = 4;
        if (Apply(manager) == 1) BindSlot(2, kManagerScriptedCameraKey);
    }
    Apply(manager);
    return AI_Cl_CompiledDone;
}

int CAM_Manager_bhv_ScriptedCamera()
{
    OBJ_tdst_GameObject* manager = AI_gpst_CurrentGameObject;
    ManagerVars* m = Current("CAM_Manager_bhv_ScriptedCamera");
    if (!m) return AI_Cl_CompiledDone;
    OBJ_tdst_GameObject* path = AI2C_RefToObject(m->mo_ScriptedCamera);
    int32_t finished = 0, playing = 0, canStart = 0;
    if (path)
    {
        ScriptedPath_fnb_IsFinished(path, &finished);
        ScriptedPath_fnb_IsPlaying(path, &playing);
        ScriptedPath_fnb_CanStart(path, &canStart);
    }
    // Starts the path and takes the controls from the hero. Until the path reports that it is
    // playing, later runs come back here and ask again.
    if (path && !finished && playing == 0 && canStart == 1)
    {
        AI_tdst_Message msg{};
        AI_EvalFunc_MSGClear_C(&msg);
        msg.ul_Sender = AI_ObjectToValue(manager);
        msg.l_Id = 110;
        AI_EvalFunc_MSGSend_C(path, &msg);
        Kaelor_fnv_EnableControls(KeyObject(kHeroKey), 0);
        return AI_Cl_CompiledDone;
    }
    if (path && !finished && playing != 0) return AI_Cl_CompiledDone;
    // Reached with no path, a finished one, or one that is neither playing nor able to start, so
    // the manager cannot get stuck in this state.
    EndScripted(manager, *m);
    return AI_Cl_CompiledDone;
}

int CAM_Manager_bhv_ReturnDelay()
{
    ManagerVars* m = Current("CAM_Manager_bhv_ReturnDelay");
    if (!m || AI_EvalFunc_TIMEElapsed_C(m->mf_ReturnStart, m->mf_ReturnDelay) == 0) return AI_Cl_CompiledDone;
    // Set directly instead of through CAM_Manager_fn_ApplyState: EndScripted has already put the
    // camera in mode 1, so with mi_State at 1 the first run of zone following finds nothing left
    // to apply.
    m->mi_CurrentState = 1;
    BindSlot(2, kManagerFollowZonesKey);
    return AI_Cl_CompiledDone;
}
