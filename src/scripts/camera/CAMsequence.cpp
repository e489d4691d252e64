// Camera sequences: an object that, on a trigger message, takes the game
// camera to a target (a camera zone forced through the manager, or a
// scripted camera), holds it there until an end message or a delay, and
// gives it back to the hero. One track slot carries it: the arm function
// starts the main track while runs are left, the main track waits for the
// trigger and the end, and the timed behaviour runs the delays and
// transitions in between. The count of runs left goes into the factory
// record of the sequence's key.

#include <cstddef>

#include "scripts/camera/CAMcommon.h"
#include "scripts/camera/CAMinternal.h"
#include "scripts/camera/CAMprocs.h"

#include "ai/AIhandles.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFfactory.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjflags.h"
#include "ai/functions/AIFsfx.h"
#include "ai/functions/AIFsound.h"
#include "ai/functions/AIFtime.h"
#include "ai/functions/AIFworld.h"
#include "engine/OBJects/OBJextraflags.h"
#include "scripts/hero/HeroProcs.h"
#include "scripts/encounters/EncounterAliases.h"
#include "scripts/encounters/rewind/VCRManagerProcs.h"
#include "sdk/ERRors/ERRlog.h"

using namespace cam;

namespace
{
constexpr uint32_t kVcrManagerKey = 0x0a000411u;
constexpr uint32_t kRefusingModelKey = 0x057ccbb2u, kSpecialViewModelKey = 0x32000854u;
// Bind looks these functions up by key. The three hand the one slot to each other, so a bound
// function runs the sequence until it binds the next one or clears the track.
constexpr uint32_t kArmKey = 0x030040c2u, kMainKey = 0x030040c9u, kTimedKey = 0x55000113u;
constexpr int32_t kFlashSound = int32_t(0xf006009cu);
constexpr float kLetterbox = 0.13964f;
constexpr uint32_t kExtraFlagSequence = 4096;

// The state decides which function may hold the slot: the main track handles Waiting and Showing
// and clears the track in any other state, and the timed behaviour handles the rest. A change of
// state across that line therefore needs a Bind with it. A full run goes Waiting, PreDelay,
// TargetTransition, Showing, Returning, ReturnDelay and back to Waiting, with steps left out
// according to the delays, the target kind and the return mode. WaitSpecialView and
// AfterSpecialView come in ahead of PreDelay when the trigger asked for them.
enum State : int32_t
{
    Waiting = 0,
    Showing = 1,
    PreDelay = 2,
    ReturnDelay = 3,
    TargetTransition = 4,
    AfterSpecialView = 5,
    Returning = 6,
    WaitSpecialView = 7,
};

// Built afresh in each call from self and the variables, so object pointers are not kept from one
// frame to the next. The initializers run in declaration order, and target reads s, so s has to
// stay declared above it.
struct Run
{
    OBJ_tdst_GameObject* self;
    SequenceVars& s;
    OBJ_tdst_GameObject* camera = KeyObject(kCameraObjectKey);
    OBJ_tdst_GameObject* hero = KeyObject(kHeroKey);
    OBJ_tdst_GameObject* target = AI2C_RefToObject(s.mo_Target);
};

SequenceVars* Current(const char* name)
{
    return SequenceOf(AI_gpst_CurrentGameObject, name);
}

// False when the object, its instance or the model is missing. The test on model matters: without
// it a model that is not found would match an instance whose model pointer is null.
bool RunsModel(OBJ_tdst_GameObject* object, uint32_t modelKey)
{
    AI_tdst_Instance* instance = object ? AI_InstanceOfObject(object) : nullptr;
    AI_tdst_Model* model = KeyModel(modelKey);
    return instance && model && instance->pst_Model == model;
}

// Also false for a null target, so a caller that takes "not a zone" to mean a scripted camera has
// to test r.target as well.
bool TargetIsZone(const Run& r)
{
    return RunsModel(r.target, kFocusZoneModelKey);
}

float Now()
{
    return AI_EvalFunc_TIMEGet_C();
}

// The comparison is strict: with since at 10.0 and seconds at 0.5, a clock of exactly 10.5 is
// still too early. Even a time of 0 needs the clock to move on first.
bool Elapsed(float since, float seconds)
{
    return Now() - since > seconds;
}

// If the key finds no function, the slot keeps the one it has, while the state set by the caller
// stays changed.
void Bind(uint32_t key)
{
    if (AI_tdst_Function* f = KeyFunction(key)) AI_EvalFunc_AITrackCurChange_C(f);
}

// The argument is the value handed to the hero: 0 takes the controls away and 1 gives them back.
// Sequences without mb_TakeControls leave them alone in both directions.
void TakeControls(const Run& r, int32_t enabled)
{
    if (r.s.mb_TakeControls) Kaelor_fnv_EnableControls(r.hero, enabled);
}

void ShowTarget(const Run& r, int32_t flag)
{
    if (!r.target) return;
    if (TargetIsZone(r))
        CAM_Zone_fnv_Enter(r.target, r.self, flag);
    else
        ScriptedPath_fnv_Start(r.target, r.self);
}

// keep reaches zones only; a scripted camera is just stopped, whatever flag and keep say.
void ReleaseTarget(const Run& r, int32_t flag, int32_t keep)
{
    if (!r.target) return;
    if (TargetIsZone(r))
        CAM_Zone_fnv_Leave(r.target, r.self, flag, keep);
    else
        ScriptedPath_fnv_Stop(r.target);
}

int32_t CameraBusy(const Run& r)
{
    int32_t busy = 0;
    Camera_fnb_IsBusy(r.camera, &busy);
    return busy;
}

// mb_WorldIsolated is set along with the isolation because EndNow reactivates the world only when
// it finds that mark.
void IsolateIfBusy(const Run& r)
{
    if (CameraBusy(r) != 1) return;
    r.s.mb_WorldIsolated = 1;
    CAM_Sequence_fnv_IsolateActors(r.self);
}

// Only a positive count goes down, so a negative one never runs out: 2 becomes 1, then 0, and the
// arm function then stops the sequence, while -1 stays -1 and is armed each time.
void SpendRun(SequenceVars& s)
{
    s.mi_State = Waiting;
    if (s.mi_UseCount > 0) --s.mi_UseCount;
}

// The end without a return phase. It undoes only what the sequence's settings and mb_WorldIsolated
// say was done. The run is spent before the arm function is bound, since that function reads the
// count to decide whether to go on.
void EndNow(const Run& r)
{
    SpendRun(r.s);
    if (r.s.mb_WorldIsolated) CAM_Sequence_fnv_ReactivateWorld(r.self);
    TakeControls(r, 1);
    if (r.s.mb_Letterbox) Camera_fnv_SetLetterbox(r.camera, 0.0f);
    if (CameraVars* c = CameraOf(r.camera, "CAM_Sequence_trk_Main")) c->mb_InstantPlacement = 1;
    Bind(kArmKey);
    VCR_Manager_fnv_RaiseAvailableTime(KeyObject(kVcrManagerKey), 0.25f);
}

// The end after Returning or ReturnDelay. Unlike EndNow it clears the letterbox and reactivates
// the world without asking, because Returning puts the letterbox on whatever mb_Letterbox says.
void EndAfterReturn(const Run& r)
{
    Camera_fnv_SetLetterbox(r.camera, 0.0f);
    SpendRun(r.s);
    CAM_Sequence_fnv_ReactivateWorld(r.self);
    TakeControls(r, 1);
    Bind(kArmKey);
    VCR_Manager_fnv_RaiseAvailableTime(KeyObject(kVcrManagerKey), 0.25f);
}

// Does the arm function's work directly and goes straight to the main track. Old messages are
// cleared so that one sent during the transition cannot end the view at once. mf_Time is left to
// the caller, which sets it first as the start of a possible end delay.
void BackToShowing(const Run& r)
{
    AI_EvalFunc_MSGEnable_C(r.self);
    AI_EvalFunc_MSGClearAll_C(r.self);
    r.s.mi_State = Showing;
    Bind(kMainKey);
}

void StartTargetView(const Run& r)
{
    Camera_fnv_StartTargetView(r.camera, r.target, r.s.mf_BlendTime, r.s.mb_TargetViewEffect, TargetIsZone(r) ? 1 : 0);
}

/// The pre-delay from its start: the letterbox of the pre-delay, state 2.
void EnterPreDelay(const Run& r)
{
    Camera_fnv_SetLetterbox(r.camera, r.s.mb_LetterboxInPreDelay ? kLetterbox : 0.0f);
    r.s.mi_State = PreDelay;
    r.s.mf_StateStart = Now();
    Bind(kTimedKey);
}

/// A delay step: 0 looks for the message (a delay starts its count), 1 waits
/// for the delay; true once the step is through.
bool DelayedTrigger(const Run& r, int32_t& step, int32_t trigger, float delay)
{
    // With a delay of 2.0, a trigger at time 10.0 sets step to 1, and the first call after 12.0
    // returns true. Messages are not read in between. With a delay of 0 the call that finds the
    // trigger returns true and step stays 0.
    int32_t triggered = 0;
    if (step == 0)
    {
        CAM_Sequence_fnb_CheckTrigger(r.self, &triggered, trigger);
        if (!triggered) return false;
        if (delay == 0.0f) return true;
        r.s.mf_Time = Now();
        r.s.mb_DelayRunning = 1;
        step = 1;
        return false;
    }
    CAM_Sequence_fnb_DelayElapsed(r.self, &triggered, delay);
    if (!triggered) return false;
    // Step goes back to 0 only if a message started the count. A step that stood at 1 without one
    // stays at 1, so that sequence runs on the delay alone, counted from mf_Time, in later runs
    // too.
    if (r.s.mb_DelayRunning)
    {
        r.s.mb_DelayRunning = 0;
        step = 0;
    }
    return true;
}

void RunWaiting(const Run& r)
{
    SequenceVars& s = r.s;
    const bool triggered = DelayedTrigger(r, s.mi_StartStep, s.mi_StartTrigger, s.mf_StartDelay);
    // Only an end message's flag counts.
    s.mb_EndNow = 0;
    if (!triggered) return;
    // When the camera itself sent the trigger, normal time comes back before the sequence takes
    // over.
    if (r.camera && AI2C_RefToObject(s.mo_TriggerSender) == r.camera) Camera_fnv_SetTimeScale(r.camera, 1.0f, 1);
    if (s.mb_CheckCameraBusy && CameraBusy(r) == 1) s.mb_WorldIsolated = 1;
    if (s.mb_WorldIsolated) CAM_Sequence_fnv_IsolateActors(r.self);
    TakeControls(r, 0);
    // The controls are already taken and the world isolated here; the choice of pre-delay or
    // target is put off until AfterSpecialView.
    if (s.mb_WaitSpecialView)
    {
        s.mi_State = WaitSpecialView;
        Bind(kTimedKey);
        return;
    }
    CameraVars* c = CameraOf(r.camera, "CAM_Sequence_trk_Main");
    if (c && c->mi_CameraState == 1)
    {
        AI_EvalFunc_SFXCreateType25_C(0xffffff, 0.0f, 0.2f, 0.3f);
        AI_EvalFunc_SNDPlay_C(r.self, 2, kFlashSound);
        // The zero goes into the sequence's own variable, so the test below passes over the
        // pre-delay and the cut follows the flash directly.
        s.mf_PreDelay = 0.0f;
    }
    Camera_fnv_ReturnToFollow(r.camera);
    // Read after the return to follow, so it sees the zone as that call leaves it. With no
    // previous zone both the pre-delay and the transition are skipped, and the target is shown at
    // once even for target kind 1.
    const bool previousZone = c && AI2C_RefToObject(c->mo_PreviousZone);
    if (previousZone && s.mf_PreDelay > 0.0f)
        EnterPreDelay(r);
    else if (s.mi_TargetKind == 0 || !previousZone)
    {
        ShowTarget(r, 0);
        s.mi_State = Showing;
        // Going through the arm function clears the messages and restarts mf_Time before the main
        // track looks for the end. The run is not spent yet, so the count still lets it through.
        Bind(kArmKey);
    }
    else if (s.mi_TargetKind == 1)
    {
        StartTargetView(r);
        s.mf_Time = Now();
        s.mi_State = TargetTransition;
        Bind(kTimedKey);
    }
}

// The end trigger and its delay come first, even for a message that carries the end-now flag. That
// flag then overrides the return mode and the return delay.
void RunShowing(const Run& r)
{
    SequenceVars& s = r.s;
    if (!DelayedTrigger(r, s.mi_EndStep, s.mi_EndTrigger, s.mf_EndDelay)) return;
    if (s.mi_ReturnMode == 1 && s.mb_EndNow == 0)
    {
        TakeControls(r, 0);
        Camera_fnv_StartReturnView(r.camera, s.mf_ReturnBlendTime, s.mb_ReturnViewEffect, 11, TargetIsZone(r) ? 1 : 2);
        if (s.mb_Letterbox) Camera_fnv_SetLetterbox(r.camera, kLetterbox);
        s.mf_Time = Now();
        IsolateIfBusy(r);
        s.mi_State = Returning;
        Bind(kTimedKey);
        return;
    }
    // Return mode 1 has already left above, so this holds back the modes other than 0 and 1: their
    // trigger is used up and the target stays in view until a message with the end-now flag comes.
    if (s.mi_ReturnMode != 0 && s.mb_EndNow == 0) return;
    if (s.mf_ReturnDelay <= 0.001f || s.mb_EndNow)
    {
        ReleaseTarget(r, 0, 0);
        // Only a scripted camera needs the snap; a null target also fails the zone test, hence the
        // check on r.target.
        if (r.target && !TargetIsZone(r)) Camera_fnv_SnapToZonePlacement(r.camera);
        EndNow(r);
        return;
    }
    ReleaseTarget(r, 1, 0);
    IsolateIfBusy(r);
    s.mi_State = ReturnDelay;
    s.mf_StateStart = Now();
    if (CameraVars* c = CameraOf(r.camera, "CAM_Sequence_trk_Main")) c->mb_InstantPlacement = 1;
    Bind(kTimedKey);
}
}  // namespace

// ---------------------------------------------------------------- procedures

void CAM_Sequence_fnb_CheckTrigger(OBJ_tdst_GameObject* sequence, int32_t* out, int32_t trigger)
{
    *out = 0;
    LayoutTarget<SequenceVars> t(sequence, SequenceOf(sequence, "CAM_Sequence_fnb_CheckTrigger"));
    if (!t) return;
    SequenceVars& s = t.V();
    // Each pass takes one message off the queue, so the loop ends, and messages that do not match
    // are dropped. The first match returns at once and leaves the others for a later call.
    while (AI_EvalFunc_MSGCount_C(sequence) > 0)
    {
        const AI_tdst_Message m = *AI_EvalFunc_MSGTakeLast_C(sequence);
        // Message 2 names the trigger in its first integer and is the one form that sets
        // mb_EndNow, from its second integer.
        if (m.l_Id == 2 && m.l_Int1 == trigger)
        {
            s.mo_TriggerSender = m.ul_Sender;
            s.mb_EndNow = m.l_Int2;
            s.mb_WaitSpecialView = 0;
            *out = 1;
            return;
        }
        if (m.l_Id == 213)
        {
            // Message 213 must name the trigger and also reach mf_TriggerMin: with a minimum of 5,
            // a value of 5 passes and 4.9 is dropped.
            if (m.l_Int1 != trigger || !(m.f_Float1 >= s.mf_TriggerMin)) continue;
            s.mo_TriggerSender = m.ul_Sender;
            s.mb_WaitSpecialView = 0;
            *out = 1;
            return;
        }
        // The plain form, where the message id is itself the trigger. It alone can ask for the
        // special-view wait, through the model of its second object.
        if (m.l_Id != trigger) continue;
        s.mo_TriggerSender = m.ul_Sender;
        // A trigger from that model is taken and refused.
        if (RunsModel(AI2C_RefToObject(m.ul_Sender), kRefusingModelKey)) return;
        s.mb_WaitSpecialView = RunsModel(AI2C_RefToObject(m.ul_Object2), kSpecialViewModelKey) ? 1 : 0;
        *out = 1;
        return;
    }
}

void CAM_Sequence_fnb_DelayElapsed(OBJ_tdst_GameObject* sequence, int32_t* out, float delay)
{
    *out = 0;
    LayoutTarget<SequenceVars> t(sequence, SequenceOf(sequence, "CAM_Sequence_fnb_DelayElapsed"));
    // Counts from mf_Time, which the transitions use as well, so whoever starts a delay has to set
    // it first.
    if (t) *out = Elapsed(t.V().mf_Time, delay) ? 1 : 0;
}

void CAM_Sequence_fnv_IsolateActors(OBJ_tdst_GameObject* sequence)
{
    LayoutTarget<SequenceVars> t(sequence, SequenceOf(sequence, "CAM_Sequence_fnv_IsolateActors"));
    if (!t) return;
    // The order matters: whole groups are switched off first, then the objects the sequence needs
    // are switched on again one by one. The other way round, those in the groups would end up
    // inactive.
    AI_EvalFunc_WORDeactivateObjects_C(0, 32);
    AI_EvalFunc_WORDeactivateObjects_C(0, 2);
    AI_EvalFunc_OBJActivate_C(sequence);
    if (OBJ_tdst_GameObject* target = AI2C_RefToObject(t.V().mo_Target)) AI_EvalFunc_OBJActivate_C(target);
    for (uint32_t key : {kManagerKey, kCameraObjectKey})
        if (OBJ_tdst_GameObject* o = KeyObject(key)) AI_EvalFunc_OBJActivate_C(o);
    for (uint32_t ref : t.V().mao_KeepActive)
        if (OBJ_tdst_GameObject* o = ref ? AI2C_RefToObject(ref) : nullptr) AI_EvalFunc_OBJActivate_C(o);
    if (OBJ_tdst_GameObject* companion = AI_EvalFunc_AIGetMainActor_C(1)) AI_EvalFunc_OBJActivate_C(companion);
}

void CAM_Sequence_fnv_ReactivateWorld(OBJ_tdst_GameObject* sequence)
{
    LayoutTarget<SequenceVars> t(sequence, SequenceOf(sequence, "CAM_Sequence_fnv_ReactivateWorld"));
    if (t) AI_EvalFunc_WORActivateObjects_C(0, -1);
}

void CAM_Sequence_fnv_SaveCount(OBJ_tdst_GameObject* sequence)
{
    LayoutTarget<SequenceVars> t(sequence, SequenceOf(sequence, "CAM_Sequence_fnv_SaveCount"));
    if (!t || t.V().mk_FactoryKey == 0xFFFFFFFFu) return;
    const int32_t key = int32_t(t.V().mk_FactoryKey);
    // The record has to be loaded, or created when there is none, before the count is written,
    // because the write names no key.
    if (!AI_EvalFunc_FACTLoadKey_C(key)) AI_EvalFunc_FACTInitKey_C(key);
    AI_EvalFunc_FACTSetInteger_C(t.V().mi_UseCount);
}

void CAM_Sequence_fnv_LoadCount(OBJ_tdst_GameObject* sequence)
{
    LayoutTarget<SequenceVars> t(sequence, SequenceOf(sequence, "CAM_Sequence_fnv_LoadCount"));
    if (!t) return;
    if (t.V().mk_FactoryKey == 0xFFFFFFFFu)
    {
        ERR_LogPrintf("CAM_Sequence: the owner key is not set; the count of runs is not kept\n");
        return;
    }
    // Without a record, or without flag 0x20 on it, mi_UseCount keeps the value it already has.
    if (AI_EvalFunc_FACTLoadKey_C(int32_t(t.V().mk_FactoryKey)) && AI_EvalFunc_FACTHasFlags_C(0x20))
        t.V().mi_UseCount = AI_EvalFunc_FACTGetInteger_C();
}

// ---------------------------------------------------------------- registered functions

int CAM_Sequence_trk_Arm()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    SequenceVars* s = Current("CAM_Sequence_trk_Arm");
    if (!s) return AI_Cl_CompiledDone;
    if (!OBJ_MaskExtraFlags(self, kExtraFlagSequence))
        ERR_LogPrintf("CAM_Sequence_trk_Arm: object 0x%08x lacks extra flag 4096\n", AI_ObjectToValue(self));
    // A negative count passes as well. With no runs left or no target the track is cleared, and
    // nothing here binds it again.
    if (s->mi_UseCount != 0 && AI2C_RefToObject(s->mo_Target))
    {
        AI_EvalFunc_MSGEnable_C(self);
        AI_EvalFunc_MSGClearAll_C(self);
        s->mf_Time = Now();
        Bind(kMainKey);
    }
    else
        AI_EvalFunc_AITrackCurClear_C();
    return AI_Cl_CompiledDone;
}

int CAM_Sequence_trk_Main()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    SequenceVars* s = Current("CAM_Sequence_trk_Main");
    if (!s) return AI_Cl_CompiledDone;
    // Looked for before the state step, because CheckTrigger would drop this message as one that
    // does not match. It is only found here, not taken.
    if (AI_EvalFunc_MSGFind_C(self, 7, 1) >= 0) CAM_Sequence_fnv_SaveCount(self);
    const Run r{self, *s};
    if (s->mi_State == Waiting)
        RunWaiting(r);
    else if (s->mi_State == Showing)
        RunShowing(r);
    else
        AI_EvalFunc_AITrackCurClear_C();
    return AI_Cl_CompiledDone;
}

int CAM_Sequence_bhv_Timed()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    SequenceVars* s = Current("CAM_Sequence_bhv_Timed");
    if (!s) return AI_Cl_CompiledDone;
    const Run r{self, *s};
    switch (s->mi_State)
    {
    case PreDelay:
        if (!Elapsed(s->mf_StateStart, s->mf_PreDelay)) break;
        if (s->mi_TargetKind == 0)
        {
            ShowTarget(r, 0);
            s->mf_Time = Now();
            BackToShowing(r);
        }
        else if (s->mi_TargetKind == 1)
        {
            StartTargetView(r);
            // The zone belongs to another object, so its letterbox variable is written by offset.
            // It is set before the transition ends and the zone is entered.
            if ((s->mi_LetterboxMode == 1 || s->mi_LetterboxMode == 3) && TargetIsZone(r))
                SetWordOf(r.target, offsetof(ZoneVars, mb_Letterbox), 1);
            s->mf_Time = Now();
            s->mi_State = TargetTransition;
        }
        break;
    case ReturnDelay:
        if (Elapsed(s->mf_StateStart, s->mf_ReturnDelay))
        {
            EndAfterReturn(r);
            break;
        }
        // Repeated on each pass until the delay is over, so the letterbox and the lost controls
        // hold even if something else changes them meanwhile.
        if (s->mb_Letterbox) Camera_fnv_SetLetterbox(r.camera, kLetterbox);
        TakeControls(r, 0);
        break;
    case TargetTransition:
        if (!Elapsed(s->mf_Time, s->mf_BlendTime)) break;
        if (TargetIsZone(r))
            ShowTarget(r, 1);
        else if (r.target)
        {
            Camera_fnv_SetLetterbox(r.camera, kLetterbox);
            ScriptedPath_fnv_Start(r.target, self);
        }
        s->mf_Time = Now();
        BackToShowing(r);
        break;
    case AfterSpecialView:
        if (!Elapsed(s->mf_StateStart, 2.0f)) break;
        if (r.camera)
        {
            AI_tdst_Message m{};
            // The clear has to come before the fields are filled in, or it would wipe them.
            AI_EvalFunc_MSGClear_C(&m);
            m.ul_Sender = AI_ObjectToValue(self);
            m.l_Id = 118;
            AI_EvalFunc_MSGSend_C(r.camera, &m);
        }
        if (s->mf_PreDelay > 0.0f)
            EnterPreDelay(r);
        else if (s->mi_TargetKind == 0)
        {
            ShowTarget(r, 0);
            s->mi_State = Showing;
            Bind(kArmKey);
        }
        else if (s->mi_TargetKind == 1)
        {
            StartTargetView(r);
            if (TargetIsZone(r)) ShowTarget(r, 1);
            // The view starts without a wait in TargetTransition, so the blend time is added here:
            // with a blend of 1.5 and an end delay of 4, a delay-only end comes 5.5 seconds from
            // now.
            s->mf_Time = Now() + s->mf_BlendTime;
            BackToShowing(r);
        }
        break;
    case Returning:
        if (!Elapsed(s->mf_Time, s->mf_ReturnBlendTime))
        {
            TakeControls(r, 0);
            Camera_fnv_SetLetterbox(r.camera, kLetterbox);
            break;
        }
        // The return delay starts only after the blend, so the two add up: a blend of 1.0 and a
        // delay of 0.5 end the run after about 1.5 seconds. The slot stays with this behaviour, so
        // no Bind is needed.
        if (s->mf_ReturnDelay > 0.0f)
        {
            ReleaseTarget(r, 1, 1);
            s->mi_State = ReturnDelay;
            s->mf_StateStart = Now();
            break;
        }
        ReleaseTarget(r, 0, 1);
        EndAfterReturn(r);
        break;
    case WaitSpecialView:
    {
        int32_t free = 0;
        Camera_fnb_NoSpecialView8(r.camera, &free);
        if (free != 1) break;
        TakeControls(r, 0);
        s->mi_State = AfterSpecialView;
        // Set 3 seconds back, so the 2-second test of AfterSpecialView passes on its next run: at
        // time 20.0 the start is 17.0, and 3.0 is more than 2.0.
        s->mf_StateStart = Now() - 3.0f;
        break;
    }
    default:
        break;
    }
    return AI_Cl_CompiledDone;
}

int CAM_Sequence_trk_SaveOnRequest()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    if (!Current("CAM_Sequence_trk_SaveOnRequest")) return AI_Cl_CompiledDone;
    const int32_t at = AI_EvalFunc_MSGFind_C(self, 7, 1);
    if (at < 0) return AI_Cl_CompiledDone;
    // Taken off the queue, unlike in the main track, so one request saves once.
    AI_EvalFunc_MSGTake_C(self, at);
    CAM_Sequence_fnv_SaveCount(self);
    return AI_Cl_CompiledDone;
}

int CAM_Sequence_trk_Save()
{
    if (Current("CAM_Sequence_trk_Save")) CAM_Sequence_fnv_SaveCount(AI_gpst_CurrentGameObject);
    return AI_Cl_CompiledDone;
}

int CAM_Sequence_trk_Load()
{
    if (Current("CAM_Sequence_trk_Load")) CAM_Sequence_fnv_LoadCount(AI_gpst_CurrentGameObject);
    return AI_Cl_CompiledDone;
}
