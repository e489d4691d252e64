// A door: moves between its closed and its open placement (a translation or
// a turn) when asked to open (event 206 from a requester, message 110),
// waits open for its wait time (or while it is held in hold mode), then
// closes over its own time; or follows a lever or a pull handle placement
// by placement (message 213). On the way it switches its collision objects,
// marks the navigation grid, plays its sounds and tells the registry's
// listeners when it is fully open. Its state lives in the factory record
// of its owner key.

#include <cmath>

#include "ai/AIcompiled.h"
#include "ai/AIfactory.h"
#include "ai/AIhandles.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFcoloverlap.h"
#include "ai/functions/AIFcolzones.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFfactory.h"
#include "ai/functions/AIFgrid.h"
#include "ai/functions/AIFmath.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjflags.h"
#include "ai/functions/AIFobjorient.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIFparticles.h"
#include "ai/functions/AIFtime.h"
#include "engine/OBJects/OBJgameobject.h"
#include "scripts/encounters/objects/DoorVars.h"
#include "scripts/SCRmodelTarget.h"
#include "scripts/encounters/objects/MechanismCommon.h"
#include "scripts/encounters/objects/MechanismProcs.h"
#include "scripts/enemies/EnemyCommon.h"
#include "scripts/objects/IOManagerProcs.h"
#include "scripts/objects/IOtrace.h"

using namespace encounters::mechanisms;

namespace encounters::door
{
namespace
{
// A state machine in mi_State runs the door: kClosed, kOpenStart, kOpening, kOpen, kCloseStart,
// kClosing, kShut and back to kClosed. The message track in slot 0 mostly edits the state, the
// flags and the time mark and starts the movement track in slot 2, whose Step does the timed work
// and clears the slot once the door rests. mf_TimeMark is the start of the current movement or
// wait, so a reversal shifts it to fit how far the door stands open. IO_Door_GeometrySetup has to
// run before IO_Door_Setup, which may place the door from the stored ends.
constexpr const char* kModel = "IO_Door";
constexpr uint32_t kMessagesKey = 0x080013d8u, kMoveKey = 0x080013dau, kResyncKey = 0x7b000a07u,
                   kHandleModelKey = 0x08001415u, kEmitterKey = 0x870053e8u;
constexpr int32_t kMoveSlot = 2, kOrder = 64;
constexpr const char* kNoKey = "The owner key is not set for this object";

auto g_Keys = enemy::Keys(enemy::KeyRef{'\'', kMessagesKey}, enemy::KeyRef{'\'', kMoveKey},
                          enemy::KeyRef{'\'', kResyncKey}, enemy::KeyRef{'*', kHandleModelKey},
                          enemy::KeyRef{'(', kEmitterKey});
// The positions match the order of the entries in g_Keys; the two have to change together.
enum KeyIndex : size_t
{
    kMessages,
    kMove,
    kResync,
    kHandleModel,
    kEmitter,
};

bool IsNull(const V& v)
{
    return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f;
}

// An axis that isn't null makes this a turning door: mv_Closed and mv_Open are then read as sight
// directions, otherwise as positions.
bool Rotation(const Vars& v)
{
    return !IsNull(v.Get(mv_Axis));
}

void SetState(OBJ_tdst_GameObject* o, Vars& v, int32_t state)
{
    TraceWord(o, kModel, "mi_State", v.Get(mi_State), state);
    v.Set(mi_State, state);
}

/// The placement at the fraction (0 closed, 1 open).
void Place(OBJ_tdst_GameObject* o, const Vars& v, float t)
{
    const V closed = v.Get(mv_Closed), open = v.Get(mv_Open);
    if (Rotation(v))
    {
        const V sight = AI_EvalFunc_MATHBlendDirections_C(&closed, &open, t), up{0, 0, 1};
        // A blend that isn't finite or has no length gives no direction to face, so the door keeps
        // the one it has.
        if (Finite(sight) && Length(sight) > 0.0f) AI_EvalFunc_OBJSetUpSight_C(o, &up, &sight);
    }
    else
    {
        const V at = AI_EvalFunc_MATHBlendVector_C(&closed, &open, t);
        if (!Finite(at)) return;
        TraceWord(o, kModel, "z", enemy::PosOf(o).z, at.z);
        AI_EvalFunc_OBJSetPos_C(o, &at);
    }
}

/// How far open the door stands (0 closed, 1 open).
float Covered(OBJ_tdst_GameObject* o, const Vars& v)
{
    // Measured from where the door stands and not from the clock, so it also holds after a leader
    // has placed it. A turn of 0.5 out of a total of -2 gives 0.25; a door with no travel gives 0,
    // and a place beyond the end counts as 1.
    if (Rotation(v))
    {
        const V sight = enemy::SightOf(o), closed = v.Get(mv_Closed);
        const float total = v.Get(mf_TotalTurn);
        return total != 0.0f ? std::fmin(std::fabs(AI_EvalFunc_MATHAngle_C(&closed, &sight) / total), 1.0f) : 0.0f;
    }
    const float whole = Length(Sub(v.Get(mv_Open), v.Get(mv_Closed)));
    return whole > 0.0f ? std::fmin(Length(Sub(enemy::PosOf(o), v.Get(mv_Closed))) / whole, 1.0f) : 0.0f;
}

void Collide(OBJ_tdst_GameObject* o, const Vars& v, Var<VarType::I32> which)
{
    IO_Door_fnv_SetCollision(o, v.Get(which));
}

void StartTrack(Vars& v)
{
    AI_tdst_Function* move = g_Keys.Function(kMove);
    if (!move) return;
    // A running track isn't started again: the flag leaves it to IO_Door_Trk_Move to work out what
    // the new request means in the current state.
    if (AI_EvalFunc_AITrackIs_C(kMoveSlot, move))
        v.Set(mb_Restart, 1);
    else
        AI_EvalFunc_AITrackChange_C(kMoveSlot, move);
}

int32_t Stop(Vars& v, Var<VarType::I32> handle)
{
    // The variable takes what StopHandle returns, and the caller gets the old handle; Follow reads
    // a negative handle as no sound playing.
    const int32_t h = v.Get(handle);
    v.Set(handle, StopHandle(h));
    return h;
}

OBJ_tdst_GameObject* Requester(const Vars& v, int32_t i)
{
    // A slot counts as free when its reference is 0 or leads to no object.
    const uint32_t ref = v.Get(mao_Requesters, i);
    return ref ? AI2C_RefToObject(ref) : nullptr;
}

/// A request to open from the sender: recorded in a free slot (a third
/// requester is traced and not recorded).
void Request(OBJ_tdst_GameObject* o, Vars& v, const AI_tdst_Message& m)
{
    OBJ_tdst_GameObject* sender = AI2C_RefToObject(m.ul_Sender);
    if (sender)
    {
        int32_t slot = -1;
        bool known = false;
        for (int32_t i = 0; i < 2; ++i)
        {
            // Both slots are looked at before one is filled, so a requester that asks twice isn't
            // recorded twice. With A in slot 0 and slot 1 free, B goes to slot 1 and a second
            // request from A records nothing.
            if (Requester(v, i) == sender) known = true;
            if (slot < 0 && !Requester(v, i)) slot = i;
        }
        if (!known && slot >= 0)
            v.Set(mao_Requesters, slot, m.ul_Sender);
        else if (!known)
            enemy::Report(kModel, "IO_Door : no room for another requester", o);
        if (enemy::HasModel(sender, g_Keys.Model(kHandleModel))) v.Set(mb_HandleHeld, 1);
    }
    // With no movement track running, a door left at kShut would first run its shut step, which
    // ends the track again, and the request would be lost.
    if (v.Get(mi_State) == kShut) SetState(o, v, kClosed);
    StartTrack(v);
}

void Open(OBJ_tdst_GameObject* o, Vars& v)
{
    const int32_t state = v.Get(mi_State);
    // The door hasn't begun to close yet, so it goes back to kOpen with a full wait.
    if (state == kCloseStart)
    {
        SetState(o, v, kOpen);
        v.Set(mf_TimeMark, Now());
        if (v.Get(mb_HoldMode)) v.Set(mb_Held, 0);
        Stop(v, mh_Open);
        Stop(v, mh_Closing);
    }
    else if (state == kClosing)
    {
        const float f = Covered(o, v);
        SetState(o, v, kOpening);
        // The mark is set back so that the opening resumes where the door stands: a quarter open
        // with an open time of 4 puts the mark 1 second ago, and Step places the door at 1 / 4.
        v.Set(mf_TimeMark, Now() - f * v.Get(mf_OpenTime));
        if (v.Get(mb_HoldMode)) v.Set(mb_Held, 0);
    }
    AI_tdst_Function* move = g_Keys.Function(kMove);
    if (move && !AI_EvalFunc_AITrackIs_C(kMoveSlot, move)) AI_EvalFunc_AITrackChange_C(kMoveSlot, move);
}

void Close(OBJ_tdst_GameObject* o, Vars& v)
{
    switch (v.Get(mi_State))
    {
    case kClosed: v.Set(mb_Disabled, 1); break;
    case kOpenStart:
        // The door hasn't moved yet, so there is no way to travel back; the shut step sets the
        // closed collision and ends the track.
        SetState(o, v, kShut);
        Stop(v, mh_MovingOpen);
        Stop(v, mh_Open);
        if (v.Get(mb_HoldMode)) v.Set(mb_Held, 1);
        break;
    case kOpening:
    {
        const float f = Covered(o, v);
        SetState(o, v, kClosing);
        // The mirror of the reversal in Open: three quarters open with a close time of 2 sets the
        // mark back by 0.5, and Step then gives 1 - 0.5 / 2 = 0.75.
        v.Set(mf_TimeMark, Now() - (1.0f - f) * v.Get(mf_CloseTime));
        if (v.Get(mb_HoldMode)) v.Set(mb_Held, 1);
        break;
    }
    default: v.Set(mb_Held, 1); break;
    }
}

/// Message 213 mode 1: the placement at the leader's fraction.
void Follow(OBJ_tdst_GameObject* o, Vars& v, float f)
{
    if (!std::isfinite(f)) return;
    const float now = Covered(o, v);
    Place(o, v, f);
    // The door already stood at this fraction and placing it changed nothing, so the leader is at
    // a stop and the moving sounds end.
    if (Covered(o, v) == now && std::fabs(f - now) < 1e-6f)
    {
        Stop(v, mh_MovingOpen);
        Stop(v, mh_MovingClose);
        return;
    }
    if (v.Get(mi_State) != kOpen) return;
    const bool opening = f > now;
    if (opening)
    {
        if (f > 0.0f && f < 1.0f && v.Get(mk_SoundOpen) && v.Get(mh_MovingOpen) < 0)
            v.Set(mh_MovingOpen, PlayTracked(o, v.Get(mi_MovingKind), v.Get(mk_SoundMoving)));
    }
    else if (f == 1.0f)
        v.Set(mh_Closing, PlayTracked(o, v.Get(mi_ClosingKind), v.Get(mk_SoundClosing)));
    else if (f == 0.0f)
        v.Set(mh_Shut, PlayTracked(o, v.Get(mi_ShutKind), v.Get(mk_SoundShut)));
    else if (v.Get(mh_MovingClose) < 0)
        v.Set(mh_MovingClose, PlayTracked(o, v.Get(mi_MovingKind), v.Get(mk_SoundMoving)));
}

/// One pass of the movement track; false when it has to wait for the next frame.
bool Step(OBJ_tdst_GameObject* o, Vars& v)
{
    const float now = Now();
    switch (v.Get(mi_State))
    {
    case kClosed:
        v.Set(mh_Start, PlayTracked(o, v.Get(mi_StartKind), v.Get(mk_SoundStart)));
        Collide(o, v, mb_ColOpening);
        SetState(o, v, kOpenStart);
        return true;
    case kOpenStart:
        // The movement is timed from this step and not from the request, so it begins at fraction
        // 0.
        v.Set(mf_TimeMark, now);
        IO_Door_fnv_MarkGridOpen(o);
        v.Set(mh_MovingOpen, PlayTracked(o, v.Get(mi_MovingKind), v.Get(mk_SoundMoving)));
        SetState(o, v, kOpening);
        return true;
    case kOpening:
    {
        const float time = v.Get(mf_OpenTime), gone = now - v.Get(mf_TimeMark);
        // The limits keep the door on its path when the clock is behind the mark or past the end,
        // and a time of 0 or less opens it fully at once. With an open time of 2, half a second
        // gives 0.25. Placing comes before the time test, so the last pass puts the door exactly
        // at its open end.
        Place(o, v, time > 0.0f ? std::fmin(std::fmax(gone / time, 0.0f), 1.0f) : 1.0f);
        if (gone < time) return false;
        v.Set(mf_TimeMark, now);
        v.Set(mh_Open, PlayTracked(o, v.Get(mi_OpenKind), v.Get(mk_SoundOpen)));
        // Sent once for each full opening, on the pass that reaches the end; a key of -1 sends
        // nothing.
        if (v.Get(mi_Key) != -1) Notice(kModel, o, v.Get(mi_Key));
        Collide(o, v, mb_ColOpen);
        SetState(o, v, kOpen);
        return true;
    }
    case kOpen:
        // In hold mode a held door keeps waiting: its wait starts again every frame.
        if (v.Get(mb_HoldMode) && (v.Get(mb_Held) || v.Get(mb_HandleHeld)))
        {
            v.Set(mf_TimeMark, now);
            return false;
        }
        if (now - v.Get(mf_TimeMark) < v.Get(mf_WaitTime)) return false;
        // Such a door doesn't close on its own. It sends 252 to the first requester it finds,
        // once, and stays open until a message such as kDeactivate or 251 moves it on. If no
        // requester is found nothing is marked as sent, so it looks again on the next pass.
        if (v.Get(mb_AskLeave) || v.Get(mb_HandleHeld))
        {
            if (!v.Get(mb_LetGoSent))
                for (int32_t i = 0; i < 2; ++i)
                    if (OBJ_tdst_GameObject* r = Requester(v, i))
                    {
                        objects::IO_TraceSend(o, kModel, Message(o, 252, 0), r);
                        AI_EvalFunc_MSGSendId_C(r, 252, 0);
                        v.Set(mb_LetGoSent, 1);
                        break;
                    }
            return false;
        }
        SetState(o, v, kCloseStart);
        return true;
    case kCloseStart:
        // Cleared so that the next opening can ask its requester again.
        v.Set(mb_LetGoSent, 0);
        v.Set(mf_TimeMark, now);
        IO_Door_fnv_MarkGridClosed(o);
        Collide(o, v, mb_ColClosing);
        v.Set(mh_MovingClose, PlayTracked(o, v.Get(mi_MovingKind), v.Get(mk_SoundMoving)));
        v.Set(mh_Closing, PlayTracked(o, v.Get(mi_ClosingKind), v.Get(mk_SoundClosing)));
        SetState(o, v, kClosing);
        return true;
    case kClosing:
    {
        const float time = v.Get(mf_CloseTime), gone = now - v.Get(mf_TimeMark);
        Place(o, v, 1.0f - (time > 0.0f ? std::fmin(std::fmax(gone / time, 0.0f), 1.0f) : 1.0f));
        if (gone < time) return false;
        v.Set(mh_Shut, PlayTracked(o, v.Get(mi_ShutKind), v.Get(mk_SoundShut)));
        if (v.Get(mb_Particles))
            if (OBJ_tdst_GameObject* emitter = g_Keys.Object(kEmitter))
            {
                const V at = Add(enemy::PosOf(o), enemy::SightOf(o), 0.1f), a{1, 0, 0}, b{0, 0, -1}, c{0, 1, 0};
                AI_EvalFunc_SFXParticleAddSource_C(emitter, &at, &a, &b, &c, nullptr);
            }
        SetState(o, v, kShut);
        return true;
    }
    case kShut:
        for (int32_t i = 0; i < 2; ++i)
            if (OBJ_tdst_GameObject* r = Requester(v, i))
                SendTo(kModel, r, Message(o, kEventId, kDeactivate));
        Collide(o, v, mb_ColClosed);
        v.Set(mb_Held, 0);
        v.Set(mb_Restart, 0);
        v.Set(mb_LetGoSent, 0);
        SetState(o, v, kClosed);
        AI_EvalFunc_OBJSetDesignFlags_C(o, kDesignAtRest, 0);
        // With the slot empty, the next StartTrack starts the track afresh instead of setting
        // mb_Restart.
        AI_EvalFunc_AITrackClear_C(kMoveSlot);
        return false;
    default:
        // A state outside the door's: idle.
        SetState(o, v, kClosed);
        AI_EvalFunc_AITrackClear_C(kMoveSlot);
        return false;
    }
}
}  // namespace
}  // namespace encounters::door

using namespace encounters::door;

// ---------------------------------------------------------------- registered functions

int IO_Door_GeometrySetup()
{
    // Takes the door's present place as the closed one, so it has to run while the door still
    // stands there. The first offset that isn't null decides the open end: world, then frame, else
    // a turn. At (10, 0, 0) a world offset of (0, 0, 3) gives an open place of (10, 0, 3).
    OBJ_tdst_GameObject* self = Self();
    Vars v(AI_gpst_CurrentInstance);
    AI_EvalFunc_AISetOrder_C(self, kOrder);
    AI_EvalFunc_MSGEnable_C(self);
    AI_EvalFunc_OBJSetDesignFlags_C(self, 1, 0);
    if (!v.Valid()) return AI_Cl_CompiledDone;
    if (v.Get(mk_owner) == -1) enemy::Report(kModel, kNoKey, self);
    // IO_Door_fnv_RestoreState sets these flags but doesn't clear them, so they have to be down
    // before it runs.
    v.Set(mb_Disabled, 0);
    v.Set(mb_Held, 0);
    v.Set(mb_Restart, 0);
    const V at = enemy::PosOf(self);
    v.Set(mv_Closed, at);
    const V world = v.Get(mv_WorldOffset);
    // A component of -0 counts as 0.
    if (!IsNull(world))
        v.Set(mv_Open, Add(at, world));
    else if (IsNull(v.Get(mv_FrameOffset)))
    {
        const V sight = enemy::SightOf(self), axisLocal = v.Get(mv_Axis);
        const V axis = AI_EvalFunc_MATHLocalToWorldVector_C(self, &axisLocal);
        // Replaces the position stored above, because a turning door keeps a direction for each
        // end.
        v.Set(mv_Closed, sight);
        v.Set(mv_Open, AI_EvalFunc_MATHRotateVectorAroundAxis_C(&sight, &axis, v.Get(mf_TotalTurn)));
    }
    else
    {
        const V local = v.Get(mv_FrameOffset);
        const V offset = AI_EvalFunc_MATHLocalToWorldVector_C(self, &local);
        v.Set(mv_Open, Add(at, offset));
    }
    if (v.Get(mi_GridMode))
    {
        // The corners are fixed here from the closed place, so the marked rectangle doesn't travel
        // with the door.
        v.Set(mv_RectA, Add(at, AI_EvalFunc_COLGetBVMin_C(self)));
        v.Set(mv_RectB, Add(at, AI_EvalFunc_COLGetBVMax_C(self)));
    }
    return AI_Cl_CompiledDone;
}

int IO_Door_Setup()
{
    OBJ_tdst_GameObject* self = Self();
    Vars v(AI_gpst_CurrentInstance);
    if (!v.Valid()) return AI_Cl_CompiledDone;
    IO_Door_fnv_RestoreState(self);
    ToSlot(0, g_Keys.Function(kMessages));
    // Only a starting value: the resync below sets the collision again from the restored state, so
    // it has to come after both this and the restore.
    Collide(self, v, mb_ColClosed);
    const int status = AI_EvalFunc_AIExecute_C(g_Keys.Function(kResync));
    // Another status goes back to the caller and the rest of the setup is skipped.
    if (status != 1000) return status;
    IO_Door_fnv_MarkGridClosed(self);
    if (!v.Get(mb_Register))
    {
        AI_EvalFunc_OBJSetDesignFlags_C(self, kDesignAtRest, 0);
        return AI_Cl_CompiledDone;
    }
    if (RegistryOpen()) IO_Manager_fnv_SetObjectKey(Registry(), self, v.Get(mi_Key));
    if (v.Get(mb_AutoStart))
    {
        // Starting at kOpenStart passes over the kClosed step, and with it the start sound and the
        // opening collision.
        SetState(self, v, kOpenStart);
        ToSlot(kMoveSlot, g_Keys.Function(kMove));
    }
    else
        AI_EvalFunc_OBJSetDesignFlags_C(self, kDesignAtRest, 0);
    return AI_Cl_CompiledDone;
}

int IO_Door_Trk_Messages()
{
    OBJ_tdst_GameObject* self = Self();
    Vars v(AI_gpst_CurrentInstance);
    while (AI_EvalFunc_MSGCount_C(self) > 0)
    {
        const AI_tdst_Message m = *AI_EvalFunc_MSGTakeLast_C(self);
        // The message is already taken, so the queue empties and the loop ends even without valid
        // variables.
        if (!v.Valid()) continue;
        if (m.l_Id == kEventId)
        {
            // A request is taken in every state, but kDeactivate and 251 count only while the door
            // is at kOpen and are dropped otherwise. 253 sets kShut without placing the door.
            if (m.l_Int1 == kActivate)
                Request(self, v, m);
            else if ((m.l_Int1 == kDeactivate || m.l_Int1 == 251) && v.Get(mi_State) == kOpen)
                SetState(self, v, kCloseStart);
            else if (m.l_Int1 == 250)
                v.Set(mb_Held, 1);
            else if (m.l_Int1 == 253)
                SetState(self, v, kShut);
        }
        else if (m.l_Id == 7 && m.l_Int1 == 1)
            IO_Door_fnv_SaveState(self);
        else if (m.l_Id == 110)
            Open(self, v);
        else if (m.l_Id == 111)
            Close(self, v);
        else if (m.l_Id == 213 && m.l_Int1 == 1)
            Follow(self, v, m.f_Float1);
    }
    return AI_Cl_CompiledDone;
}

int IO_Door_Trk_Move()
{
    OBJ_tdst_GameObject* self = Self();
    Vars v(AI_gpst_CurrentInstance);
    if (!v.Valid()) return AI_Cl_CompiledDone;
    // Set by message 111 on a closed door or by a restore; while it is up, a started track clears
    // its own slot and the door doesn't move.
    if (v.Get(mb_Disabled))
    {
        AI_EvalFunc_AITrackClear_C(kMoveSlot);
        return AI_Cl_CompiledDone;
    }
    if (v.Get(mb_Restart))
    {
        const int32_t state = v.Get(mi_State);
        if (state != kOpenStart && state != kOpening)
        {
            if (state == kOpen)
                v.Set(mf_TimeMark, Now());  // a fresh wait
            else
            {
                // Opening again from where the door stands.
                const float f = Covered(self, v);
                SetState(self, v, kOpening);
                v.Set(mf_TimeMark, Now() - f * v.Get(mf_OpenTime));
            }
        }
        v.Set(mb_Restart, 0);
    }
    // The states run on within the frame until one has to wait; a cycle
    // has at most seven steps.
    for (int i = 0; i < 8 && Step(self, v); ++i)
    {
    }
    return AI_Cl_CompiledDone;
}

int IO_Door_Resync()
{
    OBJ_tdst_GameObject* self = Self();
    Vars v(AI_gpst_CurrentInstance);
    if (!v.Valid()) return AI_Cl_CompiledDone;
    const Var<VarType::I32> all[] = {mh_Start, mh_MovingOpen, mh_Open, mh_MovingClose, mh_Closing, mh_Shut};
    auto stopAllBut = [&](std::initializer_list<int32_t> keep) {
        // The sounds are told apart by the offsets of their handles in the variable block. Each
        // state keeps those that may still belong to it: kOpening spares the start and moving
        // sounds, kShut only the shut sound.
        for (const auto& h : all)
        {
            bool kept = false;
            for (int32_t k : keep) kept = kept || int32_t(h.offset) == k;
            if (!kept) Stop(v, h);
        }
    };
    switch (v.Get(mi_State))
    {
    case kOpen: stopAllBut({}); Collide(self, v, mb_ColOpen); break;
    case kOpenStart: stopAllBut({int32_t(mh_Start.offset)}); Collide(self, v, mb_ColOpening); break;
    case kOpening:
        stopAllBut({int32_t(mh_Start.offset), int32_t(mh_MovingOpen.offset)});
        Collide(self, v, mb_ColOpening);
        break;
    case kCloseStart:
        Stop(v, mh_MovingOpen), Stop(v, mh_Open), Stop(v, mh_Shut);
        Collide(self, v, mb_ColClosing);
        break;
    case kClosing: Stop(v, mh_Open), Stop(v, mh_Shut), Collide(self, v, mb_ColClosing); break;
    case kShut: stopAllBut({int32_t(mh_Shut.offset)}); Collide(self, v, mb_ColClosed); break;
    default: stopAllBut({}); Collide(self, v, mb_ColClosed); break;
    }
    return AI_Cl_CompiledDone;
}

int IO_Door_OnRemove()
{
    OBJ_tdst_GameObject* self = Self();
    IO_Door_fnv_SaveState(self);
    if (RegistryOpen()) IO_Manager_fnv_ClearObjectKey(Registry(), self);
    return AI_Cl_CompiledDone;
}

int IO_Door_Save()
{
    IO_Door_fnv_SaveState(Self());
    return AI_Cl_CompiledDone;
}

// ---------------------------------------------------------------- procedures

namespace
{
/// The door with its variables, made current.
using DoorScope = scripts::LayoutTarget<Vars>;
}  // namespace

void IO_Door_fnv_SaveState(OBJ_tdst_GameObject* door)
{
    DoorScope d(door);
    if (!d.Obj()) return;
    Vars& v = d.V();
    if (v.Get(mk_owner) == -1)
    {
        enemy::Report("IO_Door_fnv_SaveState", kNoKey, door);
        return;
    }
    int32_t state = v.Get(mi_State);
    // A movement isn't stored half way: a closing door is saved as kShut and an opening one as
    // kOpen, so a restore needs no place in between. A held handle gives kShut whatever the state.
    if (v.Get(mb_HandleHeld) || state == kCloseStart || state == kClosing)
        state = kShut;
    else if (state == kOpenStart || state == kOpening)
        state = kOpen;
    const int32_t word = (state & 0xf) | (v.Get(mb_Held) ? kSavedHeld : 0) | (v.Get(mb_Restart) ? kSavedRestart : 0) |
                         (v.Get(mb_Disabled) ? kSavedDisabled : 0) | (v.Get(mb_LetGoSent) ? kSavedLetGo : 0) |
                         (v.Get(mb_HandleHeld) ? kSavedHandle : 0) | (v.Get(mb_HoldMode) ? kSavedHoldMode : 0);
    if (!AI_EvalFunc_FACTLoadKey_C(v.Get(mk_owner))) AI_EvalFunc_FACTInitKey_C(v.Get(mk_owner));
    AI_EvalFunc_FACTSetInteger_C(word);
}

void IO_Door_fnv_RestoreState(OBJ_tdst_GameObject* door)
{
    DoorScope d(door);
    if (!d.Obj()) return;
    Vars& v = d.V();
    if (v.Get(mk_owner) == -1)
    {
        enemy::Report("IO_Door_fnv_RestoreState", kNoKey, door);
        return;
    }
    if (!AI_EvalFunc_FACTLoadKey_C(v.Get(mk_owner)) || !AI_EvalFunc_FACTHasFlags_C(AI_Cuc_FactoryInteger)) return;
    const int32_t word = AI_EvalFunc_FACTGetInteger_C();
    if (word & kSavedHeld) v.Set(mb_Held, 1);
    if (word & kSavedRestart) v.Set(mb_Restart, 1);
    if (word & kSavedDisabled) v.Set(mb_Disabled, 1);
    if (word & kSavedLetGo) v.Set(mb_LetGoSent, 1);
    if (word & kSavedHandle) v.Set(mb_HandleHeld, 1);
    if (word & kSavedHoldMode) v.Set(mb_HoldMode, 1);
    int32_t state = word & 0xf;
    if (state > kOpen) state = kClosed;  // not a state of the door: idle
    SetState(door, v, state);
    // kShut needs the track as well: its shut step tells the requesters and brings the door to
    // kClosed.
    if (state != kClosed) ToSlot(kMoveSlot, g_Keys.Function(kMove));
    if (state == kOpen)
    {
        Place(door, v, 1.0f);
        // The stored word holds no time, so a restored open door begins its whole wait again.
        v.Set(mf_TimeMark, Now());
    }
}

void IO_Door_fnv_SetCollision(OBJ_tdst_GameObject* door, int32_t on)
{
    // The collision stays as it is unless mb_SwitchCollision is set and the object carries the
    // ColMap identity flag.
    DoorScope d(door);
    if (!d.Obj() || !d.V().Get(mb_SwitchCollision) || !AI_EvalFunc_OBJTestIdentityFlags_C(door, OBJ_C_IdentityFlag_ColMap))
        return;
    AI_EvalFunc_COLChangeActiveCobs_C(door, on ? 0xff : 0, on ? 0 : 0xff);
}

void IO_Door_fnv_MarkGridOpen(OBJ_tdst_GameObject* door)
{
    DoorScope d(door);
    if (!d.Obj() || AI_EvalFunc_GRIDGetAllGridsCount_C() <= 0) return;
    // Mode 1 marks a line through the door's position and mode 2 the stored rectangle; other modes
    // mark nothing.
    if (d.V().Get(mi_GridMode) == 1)
        IO_Door_fnv_MarkGridLine(door, enemy::PosOf(door), d.V().Get(mv_GridDir), d.V().Get(mi_GridOpen));
    else if (d.V().Get(mi_GridMode) == 2)
    {
        const V a = d.V().Get(mv_RectA), b = d.V().Get(mv_RectB);
        AI_EvalFunc_GRIDAddRectValue_C(door, &a, &b, d.V().Get(mi_GridOpen));
    }
}

void IO_Door_fnv_MarkGridClosed(OBJ_tdst_GameObject* door)
{
    DoorScope d(door);
    if (!d.Obj() || AI_EvalFunc_GRIDGetAllGridsCount_C() <= 0) return;
    if (d.V().Get(mi_GridMode) == 1)
        IO_Door_fnv_MarkGridLine(door, enemy::PosOf(door), d.V().Get(mv_GridDir), d.V().Get(mi_GridClosed));
    else if (d.V().Get(mi_GridMode) == 2)
    {
        const V a = d.V().Get(mv_RectA), b = d.V().Get(mv_RectB);
        AI_EvalFunc_GRIDAddRectValue_C(door, &a, &b, d.V().Get(mi_GridClosed));
    }
}

void IO_Door_fnv_MarkGridLine(OBJ_tdst_GameObject* door, const MATH_tdst_Vector& start,
                              const MATH_tdst_Vector& direction, int32_t value)
{
    DoorScope d(door);
    if (!d.Obj()) return;
    V dir = AI_EvalFunc_MATHLocalToWorldVector_C(door, &direction);
    const float n = Length(dir), half = d.V().Get(mf_GridHalf);
    // The half length is limited because the loop below goes in steps of 0.2: 1000 already means
    // about 10,000 points, and an infinite one would never end. The negated test also turns away a
    // NaN length.
    if (!(n > 0.0f) || !std::isfinite(half) || half < 0.0f || half > 1000.0f) return;
    dir = {dir.x / n, dir.y / n, dir.z / n};
    // The points run both ways from the start: a half length of 1 gives 11 of them, from -1 to 1.
    // The small margin keeps the last one when the added steps round to slightly more than the
    // half length.
    for (float s = -half; s <= half + 1e-4f; s += 0.2f)
    {
        const V at = Add(start, dir, s);
        if (AI_EvalFunc_GRIDIsInside_C(door, &at)) AI_EvalFunc_GRIDSetCellValue_C(door, &at, value);
    }
}
