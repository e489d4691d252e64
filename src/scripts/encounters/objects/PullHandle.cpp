// A pull handle: while an actor holds it (it is the actor's child) it
// measures how far it has been pulled as a fraction of its full distance;
// at a full pull it starts its targets (110) and slots (206) and streams
// the fraction to the slots (213) and the level controllers. Let go, it
// waits 0.5 s, and once allowed (252) slides back to its rest point;
// there it stops its targets (111) and slots (253), optionally waits, and
// stops.

#include <algorithm>
#include <cmath>

#include "ai/AIcompiled.h"
#include "ai/AIhandles.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFfactory.h"
#include "ai/functions/AIFmath.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjflags.h"
#include "ai/functions/AIFobjhierarchy.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIFtime.h"
#include "scripts/encounters/objects/MechanismCommon.h"
#include "scripts/encounters/objects/MechanismProcs.h"
#include "scripts/encounters/objects/PullHandleVars.h"
#include "scripts/enemies/EnemyCommon.h"
#include "scripts/objects/IOManagerProcs.h"
#include "scripts/objects/IOOwnerKey.h"

using namespace encounters::mechanisms;
using namespace encounters::handle;

namespace
{
constexpr const char* kModel = "IO_PullHandle";
constexpr uint32_t kMessagesKey = 0x08001410u, kMainKey = 0x08001412u, kRemoveKey = 0x32001169u;
// kNone marks a loop handle with no sound playing; the main track starts a loop only while the
// stored handle equals it.
constexpr int32_t kMainSlot = 2, kOrder = 64, kHandleType = 9, kNone = -2;
// kLongestStep caps the frame time used for the slide back, so a long frame can't make the handle
// jump. kSame is the change in fraction below which the handle counts as standing still.
constexpr float kLetGoWait = 0.5f, kLongestStep = 0.05f, kSame = 0.000005f;
// Later code picks these by position: Function(0) is the message track, Function(1) the main track
// and Function(2) the removal function. Reordering them would start the wrong one.
auto g_Keys = enemy::Keys(enemy::KeyRef{'\'', kMessagesKey}, enemy::KeyRef{'\'', kMainKey},
                          enemy::KeyRef{'\'', kRemoveKey});

// An empty reference (0) gives null without a lookup, so unused target and slot entries need no
// special case in the loops.
OBJ_tdst_GameObject* Named(uint32_t ref)
{
    return ref ? AI2C_RefToObject(ref) : nullptr;
}

// The trace comes first because it needs the old state, which Set overwrites.
void SetState(OBJ_tdst_GameObject* o, Vars& v, int32_t state)
{
    TraceWord(o, kModel, "mi_State", v.Get(mi_State), state);
    v.Set(mi_State, state);
}

// Each result of StopHandle is stored back in its field, since the main track compares these
// fields with kNone to decide whether a loop may start.
void StopLoops(Vars& v)
{
    v.Set(mi_LoopHandle, StopHandle(v.Get(mi_LoopHandle), kNone));
    for (int32_t i = 0; i < kSlots; ++i) v.Set(mai_SlotLoopHandle, i, StopHandle(v.Get(mai_SlotLoopHandle, i), kNone));
}

void ToTargets(OBJ_tdst_GameObject* o, const Vars& v, int32_t id)
{
    for (int32_t i = 0; i < kTargets; ++i) SendTo(kModel, Named(v.Get(mao_Targets, i)), Message(o, id, 0));
}

void ToSlots(OBJ_tdst_GameObject* o, const Vars& v, int32_t code)
{
    for (int32_t i = 0; i < kSlots; ++i) SendTo(kModel, Named(v.Get(mao_Slots, i)), Message(o, kEventId, code));
}

// Clears the main track, so it no longer runs each frame. Message 213, or 110 on a disabled
// handle, puts it back in its slot.
void Stopped(OBJ_tdst_GameObject* o)
{
    AI_EvalFunc_AITrackClear_C(kMainSlot);
    AI_EvalFunc_OBJSetDesignFlags_C(o, kDesignAtRest, 0);
}

/// The pull fraction of the distance (a handle without a full distance
/// reads 1 once pulled at all).
float Fraction(const Vars& v, float d)
{
    // With a full distance of 2, a pull of 1.5 gives 0.75 and one of 2.5 gives 1.25: the result is
    // not capped at 1, so callers test for >= 1.
    const float most = v.Get(mf_MaxDistance);
    return most > 0.0f ? d / most : d > 0.0f ? 1.0f : 0.0f;
}
}  // namespace

int IO_PullHandle_Init()
{
    OBJ_tdst_GameObject* self = Self();
    Vars v(AI_gpst_CurrentInstance);
    AI_EvalFunc_AISetOrder_C(self, kOrder);
    AI_EvalFunc_MSGEnable_C(self);
    if (!v.Valid()) return AI_Cl_CompiledDone;
    if (v.Get(mk_owner) == -1) enemy::Report(kModel, "The owner key is not set for this object", self);
    AI_EvalFunc_OBJSetDesignFlags_C(self, kDesignAtRest, 0);
    v.Set(mb_DisableRequested, 0);
    v.Set(mi_Init52, 6);
    // The position at Init becomes the rest point. Every later distance is measured from it, and
    // the slide back ends on it.
    v.Set(mv_RestPos, enemy::PosOf(self));
    v.Set(mf_HoldTime, Now());
    v.Set(mv_Clear12, V{0, 0, 0});
    v.Set(mv_Clear36, V{0, 0, 0});
    const float time = v.Get(mf_ReturnTime), most = v.Get(mf_MaxDistance);
    // A distance of 2 with a return time of 4 s gives 0.5 units per second. A return time of 0
    // would divide by zero, so the distance itself serves as the speed and the full way takes one
    // second.
    v.Set(mf_ReturnSpeed, time != 0.0f ? most / time : most);
    for (int32_t i = 0; i < kSlots; ++i) v.Set(mai_SlotLoopHandle, i, kNone);
    return AI_Cl_CompiledDone;
}

int IO_PullHandle_Start()
{
    OBJ_tdst_GameObject* self = Self();
    Vars v(AI_gpst_CurrentInstance);
    if (!v.Valid()) return AI_Cl_CompiledDone;
    if (RegistryOpen())
    {
        IO_Manager_fnv_AddObject(Registry(), kHandleType, self);
        IO_Manager_fnv_SetObjectKey(Registry(), self, v.Get(mk_NoticeKey));
    }
    IO_PullHandle_fnv_RestoreState(self);
    // Only the message track is set here; the main track waits for message 110 or 213.
    AI_EvalFunc_AITrackCurChange_C(g_Keys.Function(0));
    if (AI_tdst_Function* removal = g_Keys.Function(2))
        AI_EvalFunc_AIRegisterEvent_C(self, self, kRemovalEvent, removal);
    return AI_Cl_CompiledDone;
}

// Empties the queue on each run. Messages only set flags and start the main track; the movement,
// sounds and triggers are left to that track.
int IO_PullHandle_Trk_Messages()
{
    OBJ_tdst_GameObject* self = Self();
    Vars v(AI_gpst_CurrentInstance);
    while (AI_EvalFunc_MSGCount_C(self) > 0)
    {
        const AI_tdst_Message m = *AI_EvalFunc_MSGTakeLast_C(self);
        // The message is already taken at this point, so skipping it still shortens the queue.
        // Testing before the take would loop forever on an invalid block.
        if (!v.Valid()) continue;
        if (m.l_Id == 7 && m.l_Int1 == 1)
            IO_PullHandle_fnv_SaveState(self);
        else if (m.l_Id == 110 && !v.Get(mb_Enabled))
        {
            v.Set(mb_Enabled, 1);
            ToSlot(kMainSlot, g_Keys.Function(1));
        }
        else if (m.l_Id == 111 && v.Get(mb_Enabled))
        {
            // Disabling does not stop the main track here, so a handle that is under way carries
            // on.
            v.Set(mb_Enabled, 0);
            v.Set(mb_DisableRequested, 1);
        }
        else if (m.l_Id == 213 && v.Get(mi_State) != kAtLimit)
        {
            // A grab records the puller and restarts the let-go wait from now, so the main track
            // does not begin to slide back before the actor has attached. At the limit the message
            // is ignored.
            v.Set(mo_Puller, m.ul_Object2);
            v.Set(mf_HoldTime, Now());
            ToSlot(kMainSlot, g_Keys.Function(1));
        }
        else if (m.l_Id == 252)
            v.Set(mb_ReturnEnabled, 1);
    }
    return AI_Cl_CompiledDone;
}

// Runs one frame. It first works out the distance d, from the position while held or from the
// slide back when let go, then turns it into the fraction r and compares it with last frame's p to
// drive sounds, slots and triggers. The early returns leave mf_Ratio as it was.
int IO_PullHandle_Trk_Main()
{
    OBJ_tdst_GameObject* self = Self();
    Vars v(AI_gpst_CurrentInstance);
    if (!v.Valid()) return AI_Cl_CompiledDone;
    const float now = Now();
    const V rest = v.Get(mv_RestPos);
    float d = 0.0f;
    bool stop = false;
    if (AI_EvalFunc_OBJGetFatherOrNull_C(self))
    {
        // Refreshed in each held frame, so the 0.5 s wait counts from the last frame in which an
        // actor held the handle.
        v.Set(mf_HoldTime, now);
        d = Length(Sub(enemy::PosOf(self), rest));
        if (d >= v.Get(mf_MaxDistance))
        {
            v.Set(mf_StopRatio, Fraction(v, d));
            if (!v.Get(mb_NoStopAtMax))
            {
                SetState(self, v, kAtLimit);
                // The track is not stopped at once: the rest of this frame still has to play the
                // sounds, start the targets and store the fraction.
                stop = true;
            }
        }
    }
    else
    {
        if (now - v.Get(mf_HoldTime) < kLetGoWait) return AI_Cl_CompiledDone;
        v.Set(mo_Puller, 0u);
        const V at = enemy::PosOf(self);
        // An exact comparison works because the slide below finishes by setting the position to
        // the rest point itself.
        if (at.x == rest.x && at.y == rest.y && at.z == rest.z)
        {
            StopLoops(v);
            if (v.Get(mb_Triggered))
            {
                // Read before SetState, because the state is what records that the arrival was
                // already handled.
                const bool first = v.Get(mi_State) != kBackAtRest;
                SetState(self, v, kBackAtRest);
                if (v.Get(mb_WaitAtRest))
                {
                    // Clearing the flag makes the arrival time a single stamp. Were it renewed
                    // each frame, the delay below would never run out.
                    v.Set(mb_WaitAtRest, 0);
                    v.Set(mf_ArrivalTime, now);
                }
                // The targets and slots are told once on arrival, not every frame of the wait.
                if (first)
                {
                    ToTargets(self, v, 111);
                    ToSlots(self, v, 253);
                }
                // With arrival at 20 s and a delay of 3 s, the track returns here until 23 s, and
                // the state stays kBackAtRest meanwhile.
                if (now - v.Get(mf_ArrivalTime) < v.Get(mf_RestDelay)) return AI_Cl_CompiledDone;
            }
            // Makes the handle ready for another pull: it can trigger again, and needs a new
            // message 252 before it may slide back.
            v.Set(mb_ReturnEnabled, 0);
            v.Set(mb_Triggered, 0);
            SetState(self, v, kIdle);
            Stopped(self);
            return AI_Cl_CompiledDone;
        }
        if (!v.Get(mb_ReturnEnabled))
        {
            v.Set(mi_LoopHandle, StopHandle(v.Get(mi_LoopHandle), kNone));
            return AI_Cl_CompiledDone;
        }
        // A frame of 0.2 s counts as 0.05 s; at a return speed of 0.5 the step is then 0.025
        // instead of 0.1.
        const float step = std::min(AI_EvalFunc_TIMEGetFrameTime_C(), kLongestStep) * v.Get(mf_ReturnSpeed);
        const V toRest = Sub(rest, at);
        const float gap = Length(toRest);
        // The step is scaled to the gap: a step of 0.1 with 0.4 to go covers a quarter of the way.
        // A zero gap would divide by zero, so the rest point is taken directly.
        V next = gap > 0.0f ? Add(at, toRest, step / gap) : rest;
        // Overshot (or arrived): the rest point lies behind the new position.
        const V back = Sub(at, next), ahead = Sub(rest, next);
        // The product is positive when the old position and the rest point lie on the same side of
        // the new one. Going from 3 past rest at 0 to -1 gives 4 * 1 > 0; stopping at 2 gives 1 *
        // -2 < 0.
        if (!Finite(next) || step >= gap || back.x * ahead.x + back.y * ahead.y + back.z * ahead.z > 0.0f)
        {
            next = rest;
            d = 0.0f;
        }
        else
        {
            d = Length(ahead);
            // A tiny remainder is snapped to the rest point so that the exact comparison in the
            // next frame succeeds.
            if (d <= 0.00001f) d = 0.0f, next = rest;
        }
        AI_EvalFunc_OBJSetPos_C(self, &next);
    }
    // The sounds of the handle.
    const float r = Fraction(v, d), p = v.Get(mf_Ratio);
    if (r != 0.0f || p != 0.0f)
    {
        if (std::fabs(r - p) >= kSame)
        {
            // The start sound belongs to the frame that leaves zero; the loop follows in a later
            // moving frame, or at once if there is no start sound. A fraction equal to the stop
            // ratio starts no loop.
            if (r > 0.0f && p == 0.0f && v.Get(mk_StartSound))
                Play(self, 2, v.Get(mk_StartSound));
            else if (r != 0.0f && r != v.Get(mf_StopRatio) && v.Get(mi_LoopHandle) == kNone && v.Get(mk_LoopSound))
                v.Set(mi_LoopHandle, PlayTracked(self, 2, v.Get(mk_LoopSound)));
        }
        else if (v.Get(mi_LoopHandle) != kNone)
        {
            // The handle stands still with its loop running. The stop sound is played only at the
            // recorded limit, not when the actor merely pauses halfway.
            if (r == v.Get(mf_StopRatio)) Play(self, 2, v.Get(mk_StopSound));
            v.Set(mi_LoopHandle, StopHandle(v.Get(mi_LoopHandle), kNone));
        }
    }
    // The slots.
    for (int32_t i = 0; i < kSlots; ++i)
    {
        OBJ_tdst_GameObject* slot = Named(v.Get(mao_Slots, i));
        if (!slot) continue;
        if (r == 0.0f && p == 0.0f && v.Get(mak_SlotRestSound, i))
            Play(slot, v.Get(mai_SlotRestKind, i), v.Get(mak_SlotRestSound, i));
        // The trigger is set further down, so a slot gets its first fraction in the frame after
        // the full pull, once it has been activated.
        if (v.Get(mf_MaxDistance) > 0.0f && v.Get(mb_Triggered))
        {
            IO_PullHandle_fnv_SendFraction(self, slot, r);
            if (v.Get(mk_NoticeKey) != -1) Notice(kModel, self, v.Get(mk_NoticeKey), r, p);
        }
        // No change in the fraction means no movement, so the slot's loop ends; it can start again
        // when the handle moves.
        if (std::fabs(r - p) < kSame)
            v.Set(mai_SlotLoopHandle, i, StopHandle(v.Get(mai_SlotLoopHandle, i), kNone));
        else if (v.Get(mak_SlotLoopSound, i) && v.Get(mai_SlotLoopHandle, i) == kNone)
            v.Set(mai_SlotLoopHandle, i, PlayTracked(slot, v.Get(mai_SlotLoopKind, i), v.Get(mak_SlotLoopSound, i)));
        // Asking for r > p as well limits this to frames in which the pull still grows, so holding
        // at full does not repeat the sound.
        if (r >= 1.0f && r > p)
        {
            if (v.Get(mak_SlotFullSound, i)) Play(slot, v.Get(mai_SlotFullKind, i), v.Get(mak_SlotFullSound, i));
            v.Set(mai_SlotLoopHandle, i, StopHandle(v.Get(mai_SlotLoopHandle, i), kNone));
            if (!v.Get(mb_Triggered))
            {
                ToTargets(self, v, 110);
                ToSlots(self, v, kActivate);
                // Keeps targets and slots from being started twice in one pull; it is cleared only
                // once the handle is back at rest.
                v.Set(mb_Triggered, 1);
                break;
            }
        }
    }
    // Targets without slots are started by a full pull all the same.
    if (r >= 1.0f && r > p && !v.Get(mb_Triggered))
    {
        // Skipped when the slot loop has already sent 110, because that also set mb_Triggered.
        ToTargets(self, v, 110);
        v.Set(mb_Triggered, 1);
    }
    TraceWord(self, kModel, "mf_Ratio", p, r);
    // Stored last, since the sound and slot steps above compare against the previous value.
    v.Set(mf_Ratio, r);
    if (stop) Stopped(self);
    return AI_Cl_CompiledDone;
}

int IO_PullHandle_OnRemove()
{
    OBJ_tdst_GameObject* self = Self();
    LeaveRegistry(self, kHandleType);
    IO_PullHandle_fnv_SaveState(self);
    return AI_Cl_CompiledDone;
}

// Writes the state to the factory record of the owner key, creating the record if it can't be
// loaded. A handle whose key is -1 has no record and is skipped.
void IO_PullHandle_fnv_SaveState(OBJ_tdst_GameObject* handle)
{
    Vars v(AI_InstanceOfObject(handle));
    if (!handle || !v.Valid() || v.Get(mk_owner) == -1) return;
    AI2C_ScopedTarget scope(handle);
    if (!AI_EvalFunc_FACTLoadKey_C(v.Get(mk_owner))) AI_EvalFunc_FACTInitKey_C(v.Get(mk_owner));
    // The flags start at 0x100, which leaves the low byte free for the state. An enabled,
    // triggered handle in state 8 is stored as 0x100 + 0x200 + 8 = 0x308.
    const int32_t word = (v.Get(mb_Enabled) ? 0x100 : 0) | (v.Get(mb_Triggered) ? 0x200 : 0) |
                         (v.Get(mb_ReturnEnabled) ? 0x400 : 0) | (v.Get(mb_DisableRequested) ? 0x800 : 0) |
                         (v.Get(mb_WaitAtRest) ? 0x1000 : 0);
    AI_EvalFunc_FACTSetInteger_C(word + v.Get(mi_State));
    // The position field of the record carries three plain numbers rather than a point: hold time,
    // arrival time and pull fraction.
    const V stored{v.Get(mf_HoldTime), v.Get(mf_ArrivalTime),
                   Fraction(v, Length(Sub(enemy::PosOf(handle), v.Get(mv_RestPos))))};
    AI_EvalFunc_FACTSetPosition_C(&stored);
}

// Answers with the wanted action or the fallback. The fallback is written first, so every early
// return leaves a valid answer; it also applies at a full pull and while the handle waits back at
// rest.
void IO_PullHandle_fni_FilterAction(OBJ_tdst_GameObject* handle, int32_t* out, int32_t wanted, int32_t fallback)
{
    *out = fallback;
    Vars v(AI_InstanceOfObject(handle));
    if (!handle || !v.Valid()) return;
    if (v.Get(mf_Ratio) >= 1.0f || v.Get(mi_State) == kBackAtRest) return;
    // Without a restriction anything is allowed and the list is not searched; otherwise the action
    // must match one of the six entries.
    bool allowed = !v.Get(mb_RestrictActions);
    for (int32_t i = 0; i < 6 && !allowed; ++i) allowed = v.Get(mai_AllowedActions, i) == wanted;
    if (allowed) *out = wanted;
}

void IO_PullHandle_fni_GetGrabParam(OBJ_tdst_GameObject* handle, int32_t* out)
{
    const Vars v(AI_InstanceOfObject(handle));
    *out = handle && v.Valid() ? v.Get(mi_GrabParam) : 0;
}

// Sends 213 with mode 1, which a rotating follower reads as a fraction of its range rather than as
// a change of angle.
void IO_PullHandle_fnv_SendFraction(OBJ_tdst_GameObject* handle, OBJ_tdst_GameObject* receiver, float fraction)
{
    if (!handle || !receiver) return;
    AI2C_ScopedTarget scope(handle);
    SendTo(kModel, receiver, Message(handle, 213, 1, fraction));
}
