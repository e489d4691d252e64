// The event sequence's model: set-up, the reset and end states, the trigger,
// the wait for the entries, the messages, and the done state stored through
// the owner key.

#include "scripts/encounters/objects/EventSequenceProcs.h"

#include "ai/AIcompiled.h"
#include "ai/AIfactory.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFanim.h"
#include "ai/functions/AIFcolzones.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFevents.h"
#include "ai/functions/AIFfactory.h"
#include "ai/functions/AIFobjhierarchy.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjcreate.h"
#include "ai/functions/AIFobjflags.h"
#include "ai/functions/AIFobjvisual.h"
#include "ai/functions/AIFparticles.h"
#include "ai/functions/AIFrecorder.h"
#include "anim/TIMErecorder.h"
#include "scripts/encounters/objects/EventSequenceVars.h"
#include "scripts/encounters/objects/MechanismCommon.h"
#include "scripts/encounters/objects/ObjectTarget.h"
#include "scripts/enemies/EnemyCommon.h"

using namespace objects::sequence;
namespace mech = encounters::mechanisms;

namespace
{
constexpr const char* kModel = "IO_EventSequence";
constexpr uint32_t kMessageTrackKey = 0x320028aau, kWaitTrackKey = 0x320028a8u;
// The order matters: Function(0) is the message track, which Init puts in slot 0, and Function(1)
// the wait track, which Start puts in slot 2.
auto g_Keys = enemy::Keys(enemy::KeyRef{'\'', kMessageTrackKey}, enemy::KeyRef{'\'', kWaitTrackKey});
enemy::LayoutCheck g_Check{kModel, kVarTable, kBufferSize};
constexpr int32_t kIdentityAI = 0x20, kIdentityEvents = 0x2000000, kParticleStop = 0x40000;
// Second part of an event message that switches collisions off for the message's sender, or for
// the sequence itself when there is no sender.
constexpr int32_t kCollisionOffCode = 711;

// Binds an object to the sequence's variables. The functions below build one on entry and return
// when it tests false, before any use of V().
struct Sequence : objects::ObjectTarget<Vars>
{
    explicit Sequence(OBJ_tdst_GameObject* object)
        : ObjectTarget(object, g_Keys.Function(0), g_Check, kModel, "not an event sequence")
    {
    }
};

// A reference of 0 means unset and gives null without a lookup, so optional variables can be
// passed in directly.
OBJ_tdst_GameObject* Ref(uint32_t ref)
{
    return ref ? AI2C_RefToObject(ref) : nullptr;
}

OBJ_tdst_GameObject* Entry(const Vars& v, int32_t i)
{
    return Ref(v.Get(mao_Entry, i));
}

// True while slot 2 holds the wait track, which is how SaveState and Stop tell a sequence in
// progress from one not yet triggered. A function that cannot be found counts as not running.
bool WaitRuns()
{
    AI_tdst_Function* wait = g_Keys.Function(1);
    return wait && AI_EvalFunc_AITrackIs_C(2, wait);
}

// The two masks swap with the switch: on passes 0xff and 0, off passes 0 and 0xff. Null is
// ignored, so unset list slots need no test by the caller.
void Collisions(OBJ_tdst_GameObject* o, bool on)
{
    if (o) AI_EvalFunc_COLChangeActiveCobs_C(o, on ? 0xff : 0, on ? 0 : 0xff);
}

/// The object whose generator particle slot k drives: the particle object
/// itself, or its bone of the slot's index. Null (traced) for a missing bone.
OBJ_tdst_GameObject* ParticleOf(const Vars& v, int32_t k)
{
    OBJ_tdst_GameObject* o = Ref(v.Get(mao_Particle, k));
    // With bone index 0 or less the object itself is the answer; with 3, its bone object 3 is
    // looked up.
    if (!o || v.Get(mai_ParticleBone, k) <= 0) return o;
    OBJ_tdst_GameObject* bone = AI_EvalFunc_ANIGetBoneObject_C(o, v.Get(mai_ParticleBone, k));
    if (!bone) enemy::Report(kModel, "AI Error: Bad Setup", o);
    return bone;
}

// The flag means stop, so the sense is inverted: switching on clears it and switching off sets it.
void Emit(OBJ_tdst_GameObject* o, bool on)
{
    if (on) AI_EvalFunc_SFXParticleSetFlags_C(o, 0, kParticleStop);
    else AI_EvalFunc_SFXParticleSetFlags_C(o, kParticleStop, 0);
}

/// Both notified objects: 104 from the notified object with the sequence as
/// second object, or 110 from the sequence.
void Notify(OBJ_tdst_GameObject* self, const Vars& v)
{
    for (const auto var : {mo_Notified1, mo_Notified2})
    {
        OBJ_tdst_GameObject* o = Ref(v.Get(var));
        if (!o) continue;
        // Any kind but 1 sends 110, the id that MessageTrack takes as a trigger, so one sequence
        // can start another.
        if (v.Get(mi_NotifyKind) == 1)
            mech::SendTo(kModel, o, mech::Message(o, 104, 0, 0.0f, enemy::RefOf(self)));
        else
            mech::SendTo(kModel, o, mech::Message(self, 110, 0, 0.0f, enemy::RefOf(self)));
    }
}

void SpawnFx(OBJ_tdst_GameObject* self, Vars& v)
{
    OBJ_tdst_GameObject* fx = Ref(v.Get(mo_FxTemplate));
    if (!fx) return;
    OBJ_tdst_GameObject* waypoint = Ref(v.Get(mo_FxWaypoint));
    if (!waypoint)
    {
        // Without a place to put it, no copy is made.
        enemy::Report(kModel, "The FX has not reference WP to be applied to", self);
        return;
    }
    const MATH_tdst_Vector at = enemy::PosOf(waypoint);
    OBJ_tdst_GameObject* copy = AI_EvalFunc_OBJDuplicate_C(fx, &at, self);
    if (!copy) return;
    // This reference is how Finish later finds the copy to detach and destroy it.
    v.Set(mo_FxObject, enemy::RefOf(copy));
    AI_EvalFunc_OBJAttachToFather_C(copy, waypoint);
}

/// The end step's entry part.
void FinishEntries(OBJ_tdst_GameObject* self, const Vars& v, int32_t restoreMode)
{
    // Everything at index i, including the two collision lists, is applied only when entry i is
    // set. Off comes before on, so an object named in both lists at one index ends with its
    // collisions on.
    for (int32_t i = 0; i < kEntries; ++i)
    {
        OBJ_tdst_GameObject* o = Entry(v, i);
        if (!o) continue;
        const int32_t kind = v.Get(mai_EntryKind, i);
        // The action numbers are fixed per phase: Reset sets 0, Activate sets 1 and the end step
        // sets 2.
        if (kind == kAction && v.Get(mai_EndActionFlag, i)) AI_EvalFunc_ACTSetAction_C(o, 2);
        if (kind == kMessage && restoreMode == 0)
            IO_EventSequence_fnv_SendEntryMessage(self, o, v.Get(mai_EndMessage, 0, i), v.Get(mai_EndMessage, 1, i),
                                                  v.Get(maf_EndMessageDelay, i));
        Collisions(Ref(v.Get(mao_ColOffAtEnd, i)), false);
        Collisions(Ref(v.Get(mao_ColOnAtEnd, i)), true);
        // Applied in both restore modes, after the entry's action and messages.
        AI_EvalFunc_OBJSetInactive_C(o, v.Get(mai_InactiveAtEnd, i));
    }
}
}  // namespace

void IO_EventSequence_fnv_SendEntryMessage(OBJ_tdst_GameObject* sequence, OBJ_tdst_GameObject* target, int32_t id,
                                           int32_t value, float delay)
{
    // An id of 0 marks an unused message, so callers can pass the table fields on without looking
    // at them.
    if (id == 0) return;
    mech::SendTo(kModel, target, mech::Message(sequence, id, value), delay);
}

void IO_EventSequence_fnv_RestoreState(OBJ_tdst_GameObject* sequence)
{
    Sequence s(sequence);
    if (!s) return;
    const int32_t key = s.V().Get(mk_owner);
    // The order of these tests matters: the flag and integer calls take no key and work on the one
    // just loaded. If any test fails, mb_Done keeps its present value.
    if (key == -1 || !AI_EvalFunc_FACTLoadKey_C(key) || !AI_EvalFunc_FACTHasFlags_C(AI_Cuc_FactoryInteger)) return;
    s.V().Set(mb_Done, AI_EvalFunc_FACTGetInteger_C());
}

void IO_EventSequence_fnv_SaveState(OBJ_tdst_GameObject* sequence)
{
    Sequence s(sequence);
    if (!s) return;
    const Vars& v = s.V();
    const int32_t key = v.Get(mk_owner);
    if (key == -1) return;
    int32_t done = v.Get(mb_Done);
    // Only the stored value changes, not mb_Done. With mb_Done 0, the option at 1 and the wait
    // running, 1 is saved; after a restore, Init then shows the end state instead of the reset
    // state.
    if (!done && v.Get(mb_SaveDoneWhileWaiting) == 1 && WaitRuns()) done = 1;
    // A key not stored before is created first, because the integer is written to the current key.
    if (!AI_EvalFunc_FACTLoadKey_C(key)) AI_EvalFunc_FACTInitKey_C(key);
    AI_EvalFunc_FACTSetInteger_C(done);
}

void IO_EventSequence_fnv_Activate(OBJ_tdst_GameObject* sequence)
{
    Sequence s(sequence);
    if (!s) return;
    Vars& v = s.V();
    // Entries with the wait flag are set going here. Without the flag only message entries do
    // anything: their start message is sent and they count as finished at once, while other kinds
    // are left alone.
    for (int32_t i = 0; i < kEntries; ++i)
    {
        OBJ_tdst_GameObject* o = Entry(v, i);
        if (!o) continue;
        const int32_t kind = v.Get(mai_EntryKind, i);
        if (v.Get(mai_WaitFlag, i))
        {
            if (kind == kAction)
            {
                if (!AI_EvalFunc_ACTHasActionKit_C(o))
                    enemy::Report(kModel, "AI Error: Bad Setup - Object has no ActionKit to play an action", o);
                AI_EvalFunc_ACTSetAction_C(o, 1);
            }
            else if (kind == kEventTracks)
            {
                if (!AI_EvalFunc_OBJTestIdentityFlags_C(o, kIdentityEvents))
                    enemy::Report(kModel, "AI Error: Bad Setup - Object has no Event associated", o);
                AI_EvalFunc_EVEObjectStartAll_C(o);
            }
            // Puts the entry into the state that WaitTrack holds on to until the entry has ended
            // or is marked finished from elsewhere.
            v.Set(mai_EntryState, i, kSetGoing);
        }
        else if (kind == kMessage)
        {
            if (!AI_EvalFunc_OBJTestIdentityFlags_C(o, kIdentityAI))
                enemy::Report(kModel, "AI Error: Bad Setup - Object has no AI assocaited", o);
            IO_EventSequence_fnv_SendEntryMessage(sequence, o, v.Get(mai_StartMessage, 0, i),
                                                  v.Get(mai_StartMessage, 1, i), v.Get(maf_StartMessageDelay, i));
            v.Set(mai_EntryState, i, kFinished);
        }
    }
    for (int32_t j = 0; j < kSounds; ++j)
        if (OBJ_tdst_GameObject* o = Ref(v.Get(mao_SoundObject, j)))
            mech::Play(o, v.Get(mai_SoundCategory, j), v.Get(mak_StartSound, j));
    SpawnFx(sequence, v);
    // The first test skips empty slots; the second skips a slot whose bone was not found, which
    // ParticleOf has already reported.
    for (int32_t k = 0; k < kParticles; ++k)
        if (Ref(v.Get(mao_Particle, k)))
            if (OBJ_tdst_GameObject* p = ParticleOf(v, k)) Emit(p, v.Get(mai_ParticleOnAtStart, k) != 0);
}

void IO_EventSequence_fnv_Start(OBJ_tdst_GameObject* sequence)
{
    Sequence s(sequence);
    // A sequence that is running or done ignores the trigger, so a repeated 110 does not replay
    // the start sounds or spawn a second effect.
    if (!s || s.V().Get(mb_Running) || s.V().Get(mb_Done)) return;
    s.V().Set(mb_Running, 1);
    IO_EventSequence_fnv_Activate(sequence);
    // The wait goes in only after Activate has set the entries going; polling them earlier could
    // find them not yet started and end the sequence too soon.
    mech::ToSlot(2, g_Keys.Function(1));
}

// Runs the end step for three callers: WaitTrack and Stop with mode 0, Init with mode 1 for a
// sequence restored as done. Entries, collisions, inactive flags and particle switches are applied
// in both modes, since they make up the visible end state.
void IO_EventSequence_fnv_Finish(OBJ_tdst_GameObject* sequence, int32_t restoreMode)
{
    Sequence s(sequence);
    if (!s) return;
    Vars& v = s.V();
    FinishEntries(sequence, v, restoreMode);
    if (restoreMode == 0)
        for (int32_t j = 0; j < kSounds; ++j)
            if (OBJ_tdst_GameObject* o = Ref(v.Get(mao_SoundObject, j)))
                mech::Play(o, v.Get(mai_SoundCategory, j), v.Get(mak_EndSound, j));
    if (OBJ_tdst_GameObject* fx = Ref(v.Get(mo_FxObject)))
    {
        AI_EvalFunc_OBJDetachFromFather_C(fx);
        // Cleared before the destroy so that no later call resolves a removed object. If the
        // destroy returns anything but done, the step ends here, before the end target's message,
        // the particle switches and the notices.
        v.Set(mo_FxObject, 0);
        if (AI_EvalFunc_OBJ_Destroy_C(fx) != AI_Cl_CompiledDone) return;
    }
    if (restoreMode == 0)
        if (OBJ_tdst_GameObject* o = Ref(v.Get(mo_EndTarget))) mech::SendTo(kModel, o, mech::Message(sequence, 110, 0));
    for (int32_t k = 0; k < kParticles; ++k)
        if (Ref(v.Get(mao_Particle, k)))
            if (OBJ_tdst_GameObject* p = ParticleOf(v, k)) Emit(p, v.Get(mai_ParticleOnAtEnd, k) != 0);
    if (restoreMode == 0) Notify(sequence, v);
}

void IO_EventSequence_fnv_Reset(OBJ_tdst_GameObject* sequence, int32_t flag)
{
    Sequence s(sequence);
    if (!s) return;
    const Vars& v = s.V();
    for (int32_t i = 0; i < kEntries; ++i)
    {
        OBJ_tdst_GameObject* o = Entry(v, i);
        if (!o) continue;
        const int32_t kind = v.Get(mai_EntryKind, i);
        // With the value 1 an action entry returns to action 0 and event tracks start again. With
        // any other value event tracks are stopped and an action is left as it is.
        if (v.Get(mai_RestartAtReset, i) == 1)
        {
            if (kind == kAction) AI_EvalFunc_ACTSetAction_C(o, 0);
            if (kind == kEventTracks) AI_EvalFunc_EVEObjectStartAll_C(o);
        }
        else if (kind == kEventTracks)
            AI_EvalFunc_EVEObjectStopAll_C(o);
        AI_EvalFunc_OBJSetInactive_C(o, v.Get(mai_InactiveAtReset, i));
    }
    // A loop of its own, so these lists work even where the entry at that index is empty. Off
    // comes last here: an object in both lists at one index ends with its collisions off.
    for (int32_t i = 0; i < kEntries; ++i)
    {
        Collisions(Ref(v.Get(mao_ColOnAtReset, i)), true);
        Collisions(Ref(v.Get(mao_ColOffAtReset, i)), false);
    }
    for (int32_t k = 0; k < kParticles; ++k)
    {
        if (!Ref(v.Get(mao_Particle, k))) continue;
        OBJ_tdst_GameObject* p = ParticleOf(v, k);
        if (!p) continue;
        // Done before Emit so that the switch below acts on the object's own generator. The test
        // is for exactly 1: a value of 2 still turns the particles on at the start but gives no
        // generator of their own.
        if (v.Get(mai_ParticleOnAtStart, k) == 1 && flag == 0) AI_EvalFunc_SFXParticleMakeUnique_C(p);
        Emit(p, v.Get(mai_ParticleOnAtReset, k) != 0);
    }
}

void IO_EventSequence_fnv_Stop(OBJ_tdst_GameObject* sequence)
{
    Sequence s(sequence);
    if (!s || s.V().Get(mb_Done)) return;
    Vars& v = s.V();
    // Marks the entries finished whatever they are doing, then plays the end step with its
    // messages, sounds and notices.
    for (int32_t i = 0; i < kEntries; ++i)
        if (Entry(v, i)) v.Set(mai_EntryState, i, kFinished);
    IO_EventSequence_fnv_Finish(sequence, 0);
    // A stop during the wait ends it here: the wait would find every entry
    // finished and play the end step a second time.
    if (WaitRuns())
    {
        v.Set(mb_Done, 1);
        AI_EvalFunc_AITrackClear_C(2);
    }
}

// Prepares the variables that Init relies on, mb_Done above all, so it has to run first. Its
// checks only report; a faulty set-up does not stop it.
int IO_EventSequence_Setup()
{
    OBJ_tdst_GameObject* self = mech::Self();
    AI_EvalFunc_MSGEnable_C(self);
    Sequence s(self);
    if (!s) return AI_Cl_CompiledDone;
    Vars& v = s.V();
    // SaveState and RestoreState both return at once for -1, so such a sequence would not keep its
    // done state.
    if (v.Get(mk_owner) == -1) enemy::Report(kModel, "Setup fault: the owner key is not set", self);
    if (!AI_EvalFunc_OBJTestExtraFlags_C(self, 0x1000)) enemy::Report(kModel, "Setup fault: extra flag 0x1000", self);
    for (int32_t i = 0; i < kEntries; ++i)
    {
        OBJ_tdst_GameObject* o = Entry(v, i);
        const int32_t kind = v.Get(mai_EntryKind, i);
        if (o && kind == kAction && !AI_EvalFunc_OBJTestExtraFlags_C(o, 0x400))
            enemy::Report(kModel, "Setup fault: an action entry lacks extra flag 0x400", o);
        if (o && kind == kEventTracks && !AI_EvalFunc_OBJTestExtraFlags_C(o, 0x8000))
            enemy::Report(kModel, "Setup fault: an event-track entry lacks extra flag 0x8000", o);
    }
    IO_EventSequence_fnv_RestoreState(self);
    OBJ_tdst_GameObject* source = Ref(v.Get(mo_TargetSource));
    // The source's target is handed to each entry that is set. Without a source or a target the
    // entries keep the ones they have.
    OBJ_tdst_GameObject* target = source ? AI_EvalFunc_OBJGetTargetObject_C(source) : nullptr;
    for (int32_t i = 0; i < kEntries; ++i)
    {
        v.Set(mai_EntryState, i, kIdle);
        if (OBJ_tdst_GameObject* o = Entry(v, i); o && target) AI_EvalFunc_OBJSetTargetObject_C(o, target);
    }
    // A sequence restored as done goes straight to Finish, which must not find a stale effect
    // reference to destroy.
    v.Set(mo_FxObject, 0);
    return AI_Cl_CompiledDone;
}

int IO_EventSequence_Init()
{
    OBJ_tdst_GameObject* self = mech::Self();
    Sequence s(self);
    if (!s) return AI_Cl_CompiledDone;
    if (s.V().Get(mb_Done))
        IO_EventSequence_fnv_Finish(self, 1);
    else
    {
        // Reset goes before the trigger; the other way round it would put the started actions back
        // to 0 and undo the particle switches.
        IO_EventSequence_fnv_Reset(self, 0);
        if (s.V().Get(mb_StartAtInit)) IO_EventSequence_fnv_Start(self);
    }
    mech::ToSlot(0, g_Keys.Function(0));
    return AI_Cl_CompiledDone;
}

// Polls the entries in index order and returns at the first one still busy, so later entries are
// not looked at in that run. With entries 0 and 1 waited for, entry 1 is checked only once entry 0
// has finished.
int IO_EventSequence_WaitTrack()
{
    OBJ_tdst_GameObject* self = mech::Self();
    Sequence s(self);
    if (!s) return AI_Cl_CompiledDone;
    Vars& v = s.V();
    for (int32_t i = 0; i < kEntries; ++i)
    {
        OBJ_tdst_GameObject* o = Entry(v, i);
        if (!o) continue;
        if (!v.Get(mai_WaitFlag, i))
        {
            v.Set(mai_EntryState, i, kFinished);
            continue;
        }
        const int32_t kind = v.Get(mai_EntryKind, i);
        // Actions report their end through the state bit and event tracks by having all stopped;
        // any other kind does not hold the sequence up.
        const bool finished = kind == kAction         ? AI_EvalFunc_ACTGetStateBit_C(o) != 0
                              : kind == kEventTracks ? AI_EvalFunc_EVEObjectAllStopped_C(o) != 0
                                                     : true;
        // kFinished sticks: an entry marked by a 104 message no longer blocks, even if its action
        // or tracks still run.
        if (finished) v.Set(mai_EntryState, i, kFinished);
        else if (v.Get(mai_EntryState, i) != kFinished) return AI_Cl_CompiledDone;
    }
    // Set before the end step, so that Start and Stop turn away from here on, even when Finish
    // returns early.
    v.Set(mb_Done, 1);
    IO_EventSequence_fnv_Finish(self, 0);
    // Without this the next run would find all entries finished and play the end step again.
    AI_EvalFunc_AITrackClear_C(2);
    return AI_Cl_CompiledDone;
}

int IO_EventSequence_MessageTrack()
{
    OBJ_tdst_GameObject* self = mech::Self();
    Sequence s(self);
    if (!s) return AI_Cl_CompiledDone;
    Vars& v = s.V();
    while (AI_EvalFunc_MSGCount_C(self) > 0)
    {
        // Copied out of the queue, so the handlers below do not depend on the queue's own storage
        // while they send messages.
        const AI_tdst_Message m = *AI_EvalFunc_MSGTakeLast_C(self);
        OBJ_tdst_GameObject* sender = Ref(m.ul_Sender);
        if (m.l_Id == 110 || (m.l_Id == mech::kEventId && m.l_Int1 == mech::kActivate))
            IO_EventSequence_fnv_Start(self);
        else if (m.l_Id == 111)
            IO_EventSequence_fnv_Stop(self);
        else if (m.l_Id == 104 && sender && !v.Get(mb_Done))
        {
            // No break on a match: an object used in several entries has all of them marked
            // finished.
            for (int32_t i = 0; i < kEntries; ++i)
                if (Entry(v, i) == sender)
                {
                    if (v.Get(mai_EntryKind, i) != kMessage)
                        enemy::Report(kModel, "A completion from an entry that is not a message entry", sender);
                    v.Set(mai_EntryState, i, kFinished);
                }
        }
        else if (m.l_Id == mech::kEventId && m.l_Int1 == kCollisionOffCode)
            Collisions(sender ? sender : self, false);
        else if (m.l_Id == 7 && m.l_Int1 == 1)
            IO_EventSequence_fnv_SaveState(self);
    }
    return AI_Cl_CompiledDone;
}

int IO_EventSequence_SaveTrack()
{
    IO_EventSequence_fnv_SaveState(mech::Self());
    return AI_Cl_CompiledDone;
}

int IO_EventSequence_RewindEndTrack()
{
    OBJ_tdst_GameObject* self = mech::Self();
    const CTimeRecorder* r = ENG_gpst_TimeRecorder;
    if (!r || r->GetState() != CTimeRecorder::LastStep) return AI_Cl_CompiledDone;
    Sequence s(self);
    // Reset is only for a sequence that is not done; a done one keeps its end state through the
    // rewind.
    if (s && !s.V().Get(mb_Done)) IO_EventSequence_fnv_Reset(self, 0);
    return AI_Cl_CompiledDone;
}
