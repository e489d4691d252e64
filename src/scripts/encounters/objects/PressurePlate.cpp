// A pressure plate: the hero or the companion standing on it presses it.
// Pressed, it sinks and sends event 206 to its targets (each after its
// delay) and a notice; left, it sends 250; a deactivation request (207)
// raises it again, sends 207 to the targets that are not doors and a
// second notice. The doors' let-go requests (252) are counted: the last one
// makes it send 251 to all targets. Its counters live in the factory
// record of its owner key.

#include <cmath>

#include "ai/AIcompiled.h"
#include "ai/AIfactory.h"
#include "ai/AIhandles.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFcoloverlap.h"
#include "ai/functions/AIFcolzones.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFfactory.h"
#include "ai/functions/AIFmath.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjflags.h"
#include "ai/functions/AIFobjposition.h"
#include "scripts/encounters/objects/MechanismCommon.h"
#include "scripts/encounters/objects/MechanismProcs.h"
#include "scripts/encounters/objects/PressurePlateVars.h"
#include "scripts/enemies/EnemyCommon.h"
#include "scripts/hero/HeroProcs.h"
#include "scripts/objects/IOManagerProcs.h"

using namespace encounters::mechanisms;
using namespace encounters::plate;

namespace
{
// Turns objects standing on a plate into timed events for its targets, through a state machine in
// slot 2: idle, pressed, sinking, down, released, rising, back. The message track in slot 0 does
// not move the plate; it sets flags and counters that the main track reads on its next pass. Setup
// must run first, because it stores the rest, down and zone positions used for the movement and
// unpacks the saved word. SaveState packs that same word, so the two must agree on the bit layout.
constexpr const char* kModel = "IO_PressurePlate";
constexpr uint32_t kMessagesKey = 0x08001388u, kMainKey = 0x080013cdu, kDoorModelKey = 0x080013dcu;
constexpr int32_t kMainSlot = 2, kOrder = 64, kPlateSound = int32_t(0xf0040007u);
constexpr float kSink = 0.14695f;
constexpr const char* kNoKey = "The Owner's Key is not set. The object will not be where it is currently, but will be "
                               "replace to it's original position";
// Used by position: 0 the message track, 1 the main track, 2 the door model, 3 the hero object.
auto g_Keys = enemy::Keys(enemy::KeyRef{'\'', kMessagesKey}, enemy::KeyRef{'\'', kMainKey},
                          enemy::KeyRef{'*', kDoorModelKey}, enemy::KeyRef{'(', kHeroObjectKey});

void SetState(OBJ_tdst_GameObject* o, Vars& v, int32_t state)
{
    TraceWord(o, kModel, "mi_State", v.Get(mi_State), state);
    v.Set(mi_State, state);
}

OBJ_tdst_GameObject* Target(const Vars& v, int32_t i)
{
    const uint32_t ref = v.Get(mao_Targets, i);
    return ref ? AI2C_RefToObject(ref) : nullptr;
}

void SendAll(OBJ_tdst_GameObject* o, const Vars& v, int32_t code, bool delayed)
{
    for (int32_t i = 0; i < kTargets; ++i)
        SendTo(kModel, Target(v, i), Message(o, kEventId, code, 0.0f, v.Get(mo_Presser)),
               delayed ? v.Get(maf_Delays, i) : 0.0f);
}

/// Zone 2 kept at its world centre.
void KeepZone(OBJ_tdst_GameObject* o, const Vars& v)
{
    // The collision zone is placed relative to the plate and would sink with it. On an upright
    // plate 0.15 lower, the local offset grows from 0.14695 to 0.29695, which leaves the zone
    // where it was in the world.
    const V rel = Sub(v.Get(mv_ZoneCentre), enemy::PosOf(o));
    const V local = AI_EvalFunc_MATHWorldToLocalVector_C(o, &rel);
    if (Finite(local)) AI_EvalFunc_COLSetZoneCenter_C(o, 2, &local);
}

void PlaceAt(OBJ_tdst_GameObject* o, const V& from, const V& to, float t)
{
    const V at = AI_EvalFunc_MATHBlendVector_C(&from, &to, t);
    // A blend that is not finite is dropped, and the plate keeps its last position.
    if (Finite(at)) AI_EvalFunc_OBJSetPos_C(o, &at);
}

float Progress(const Vars& v)
{
    const float travel = v.Get(mf_TravelTime), gone = Now() - v.Get(mf_TimeMark);
    // With a travel time of 2 s, half a second after the mark gives 0.25. A travel time of zero or
    // less counts as finished, which also avoids the division.
    return travel > 0.0f ? std::fmin(std::fmax(gone / travel, 0.0f), 1.0f) : 1.0f;
}

/// The count of objects on the plate (the proximity gate and the test of every second frame).
void Count(OBJ_tdst_GameObject* o, Vars& v)
{
    OBJ_tdst_GameObject* hero = AI_EvalFunc_AIGetMainActor_C(0);
    OBJ_tdst_GameObject* companion = AI_EvalFunc_AIGetMainActor_C(1);
    const V at = enemy::PosOf(o);
    auto squared = [&](OBJ_tdst_GameObject* a) {
        const V d = Sub(enemy::PosOf(a), at);
        return d.x * d.x + d.y * d.y + d.z * d.z;
    };
    // These are squared distances: 5 units for the hero, about 2.24 for the companion. The
    // companion matters just when there is no hero, and a count above zero then keeps the gate
    // open at any distance.
    const bool gate = hero ? squared(hero) < 25.0f
                           : companion && (squared(companion) < 5.0f || v.Get(mi_OnCount) > 0);
    if (!gate)
    {
        // This exit and the skipped frames below leave mi_OnCount at its last value.
        AI_EvalFunc_COLChangeActiveZones_C(o, 1, 0xffff);
        return;
    }
    if (!AI_EvalFunc_AIOneFrameIn2_C(o)) return;
    AI_EvalFunc_COLChangeActiveZones_C(o, 0xffff, 0);
    uint32_t words[8] = {};
    const AI_tdst_ObjectArray list{reinterpret_cast<uint8_t*>(words), 8};
    int32_t n = AI_EvalFunc_COLGetCollidingObjects_C(o, &list, 2, 2, 129, 0, 1);
    // The extra conditions apply when the hero is the first entry; a refusal sets the whole count
    // to 0, whatever else is in the list.
    if (n > 0 && AI_ValueToObject(words[0]) == g_Keys.Object(3))
    {
        OBJ_tdst_GameObject* h = AI_ValueToObject(words[0]);
        int32_t may = 0;
        Kaelor_fnb_MayPressPlate(h, &may);
        // With the plate at height 10, a hero at 8.9 passes (10.1) and one at 8.7 does not (9.9).
        if (!(enemy::PosOf(h).z + 1.2f > at.z) || !may) n = 0;
    }
    TraceWord(o, kModel, "mi_OnCount", v.Get(mi_OnCount), n);
    v.Set(mi_OnCount, n);
    // The first presser is kept until the plate is back at rest, even if another object takes its
    // place.
    if (n > 0 && !v.Get(mo_Presser)) v.Set(mo_Presser, enemy::RefOf(AI_ValueToObject(words[0])));
}
}  // namespace

int IO_PressurePlate_Setup()
{
    OBJ_tdst_GameObject* self = Self();
    Vars v(AI_gpst_CurrentInstance);
    AI_EvalFunc_AISetOrder_C(self, kOrder);
    AI_EvalFunc_MSGEnable_C(self);
    if (!v.Valid()) return AI_Cl_CompiledDone;
    v.Set(mb_Disabled, 0);
    v.Set(mb_DeactRequest, 0);
    const V at = enemy::PosOf(self), down{0, 0, -0.15f}, up{0, 0, kSink};
    v.Set(mv_Rest, at);
    // The offset is turned from local to world space, so a tilted plate sinks along its own axis.
    v.Set(mv_Down, Add(at, AI_EvalFunc_MATHLocalToWorldVector_C(self, &down)));
    v.Set(mv_ZoneCentre, Add(at, AI_EvalFunc_MATHLocalToWorldVector_C(self, &up)));
    KeepZone(self, v);
    const V size{1.5f, 1.5f, 2.0f * kSink};
    AI_EvalFunc_COLSetZoneSize_C(self, 2, &size);
    if (v.Get(mk_owner) == -1)
        enemy::Report("IO_PressurePlate", kNoKey, self);
    else
    {
        AI2C_ScopedTarget scope(self);
        if (AI_EvalFunc_FACTLoadKey_C(v.Get(mk_owner)) && AI_EvalFunc_FACTHasFlags_C(AI_Cuc_FactoryInteger))
        {
            // The word 274 (0x112) unpacks to 2 targets waiting, 1 object on the plate, a pending
            // deactivation and not disabled.
            const int32_t word = AI_EvalFunc_FACTGetInteger_C();
            v.Set(mi_Waiting, word & 0xf);
            v.Set(mi_OnCount, (word >> 4) & 0xf);
            v.Set(mb_DeactRequest, (word >> 8) & 1);
            v.Set(mb_Disabled, (word >> 9) & 1);
            // The state itself is not saved. A plate saved with something on it starts down,
            // without sending its activation events again; otherwise it starts from rest.
            if (v.Get(mi_OnCount) > 0)
            {
                v.Set(mb_Active, 1);
                const V d = v.Get(mv_Down);
                AI_EvalFunc_OBJSetPos_C(self, &d);
                v.Set(mf_TimeMark, Now());
                SetState(self, v, kDown);
            }
        }
    }
    ToSlot(0, g_Keys.Function(0));
    // An inactive plate gives up its slot and waits for message 104 or 110 to start the main
    // track.
    if (v.Get(mb_Active))
    {
        if (RegistryOpen()) IO_Manager_fnv_SetObjectKey(Registry(), self, v.Get(mi_Key));
        AI_EvalFunc_AITrackCurChange_C(g_Keys.Function(1));
    }
    else
        AI_EvalFunc_AITrackCurClear_C();
    return AI_Cl_CompiledDone;
}

int IO_PressurePlate_Trk_Messages()
{
    OBJ_tdst_GameObject* self = Self();
    Vars v(AI_gpst_CurrentInstance);
    while (AI_EvalFunc_MSGCount_C(self) > 0)
    {
        const AI_tdst_Message m = *AI_EvalFunc_MSGTakeLast_C(self);
        // The message has already been taken, so the queue still empties and the loop ends even
        // without valid variables.
        if (!v.Valid()) continue;
        if (m.l_Id == 104 || m.l_Id == 110)
        {
            v.Set(mb_Disabled, 0);
            ToSlot(kMainSlot, g_Keys.Function(1));
        }
        else if (m.l_Id == 111)
            v.Set(mb_Disabled, 1);
        else if ((m.l_Id == kDeactivate) || (m.l_Id == kEventId && m.l_Int1 == kDeactivate))
            v.Set(mb_DeactRequest, 1);
        else if (m.l_Id == 252 || (m.l_Id == kEventId && m.l_Int1 == 252))
        {
            // With three targets set, the third 252 finds 1 here, lowers it to 0 and sends 251.
            // Further ones find 0 and send nothing, so the counter cannot go below zero.
            const int32_t waiting = v.Get(mi_Waiting);
            v.Set(mi_Waiting, waiting > 0 ? waiting - 1 : 0);
            if (waiting == 1) SendAll(self, v, 251, false);
        }
        else if (m.l_Id == 7 && m.l_Int1 == 1)
            IO_PressurePlate_fnv_SaveState(self);
    }
    return AI_Cl_CompiledDone;
}

int IO_PressurePlate_Trk_Main()
{
    OBJ_tdst_GameObject* self = Self();
    Vars v(AI_gpst_CurrentInstance);
    if (!v.Valid()) return AI_Cl_CompiledDone;
    // Message 111 sets just the flag; the track takes itself out of its slot here, and 104 or 110
    // puts it back with the state unchanged.
    if (v.Get(mb_Disabled))
    {
        AI_EvalFunc_AITrackClear_C(kMainSlot);
        return AI_Cl_CompiledDone;
    }
    // Done before the count, since the collision test relies on where the zone lies.
    if (v.Get(mi_State) != kIdle) KeepZone(self, v);
    Count(self, v);
    switch (v.Get(mi_State))
    {
    case kIdle:
        if (v.Get(mi_OnCount) <= 0) break;
        // For a plate that may have been moved since Setup: both ends of the travel are taken from
        // where it stands now.
        if (v.Get(mb_SinkFromHere))
        {
            const V at = enemy::PosOf(self), down{0, 0, -kSink};
            v.Set(mv_Rest, at);
            v.Set(mv_Down, Add(at, AI_EvalFunc_MATHLocalToWorldVector_C(self, &down)));
        }
        SetState(self, v, kPressed);
        // Falling through sends the activation in the same pass that detects the press.
        [[fallthrough]];
    case kPressed:
    {
        v.Set(mf_TimeMark, Now());
        Play(self, 2, kPlateSound);
        int32_t set = 0;
        for (int32_t i = 0; i < kTargets; ++i) set += Target(v, i) ? 1 : 0;
        // Set before the events go out, so that the replies are counted against this press and not
        // an older one.
        v.Set(mi_Waiting, set);
        SendAll(self, v, kActivate, true);
        if (v.Get(mi_Key) != -1) Notice(kModel, self, v.Get(mi_Key));
        SetState(self, v, kSinking);
        break;
    }
    case kSinking:
        PlaceAt(self, v.Get(mv_Rest), v.Get(mv_Down), Progress(v));
        // The end position has already been written when progress reaches 1, so the plate rests
        // exactly at mv_Down.
        if (Progress(v) < 1.0f) break;
        v.Set(mf_TimeMark, Now());
        SetState(self, v, kDown);
        break;
    case kDown:
        // A zero count leads to release; stepping back on afterwards has no effect until the plate
        // is idle again.
        if (v.Get(mi_OnCount) > 0) break;
        SendAll(self, v, 250, false);
        SetState(self, v, kReleased);
        break;
    case kReleased:
    {
        // A request that arrived earlier, even while the plate was down, is still set here and
        // raises it on the first pass in this state.
        if (!v.Get(mb_DeactRequest)) break;
        if (v.Get(mi_RaiseKey) != -1) Notice(kModel, self, v.Get(mi_RaiseKey));
        v.Set(mf_TimeMark, Now());
        for (int32_t i = 0; i < kTargets; ++i)
        {
            OBJ_tdst_GameObject* t = Target(v, i);
            // Doors are left out here, although they did receive the activation and the release
            // event.
            if (!t || enemy::HasModel(t, g_Keys.Model(2))) continue;
            SendTo(kModel, t, Message(self, kEventId, kDeactivate, 0.0f, v.Get(mo_Presser)),
                   v.Get(maf_DeactTest, i) == 0.0f ? 0.0f : v.Get(maf_Delays, i));
        }
        SetState(self, v, kRising);
        Play(self, 2, kPlateSound);
        break;
    }
    case kRising:
        PlaceAt(self, v.Get(mv_Down), v.Get(mv_Rest), Progress(v));
        if (Progress(v) < 1.0f) break;
        v.Set(mf_TimeMark, Now());
        SetState(self, v, kBack);
        break;
    case kBack:
        // Both are cleared before idle, so the next press records its own presser and waits for a
        // new request.
        v.Set(mb_DeactRequest, 0);
        v.Set(mo_Presser, 0u);
        SetState(self, v, kIdle);
        break;
    default: SetState(self, v, kIdle); break;
    }
    return AI_Cl_CompiledDone;
}

int IO_PressurePlate_OnRemove()
{
    OBJ_tdst_GameObject* self = Self();
    // Saved before the registry entry is cleared, so the record holds the counters as they were at
    // removal.
    IO_PressurePlate_fnv_SaveState(self);
    if (RegistryOpen()) IO_Manager_fnv_ClearObjectKey(Registry(), self);
    return AI_Cl_CompiledDone;
}

int IO_PressurePlate_Save()
{
    IO_PressurePlate_fnv_SaveState(Self());
    return AI_Cl_CompiledDone;
}

void IO_PressurePlate_fnv_SaveState(OBJ_tdst_GameObject* plate)
{
    Vars v(AI_InstanceOfObject(plate));
    if (!plate || !v.Valid()) return;
    AI2C_ScopedTarget scope(plate);
    if (v.Get(mk_owner) == -1)
    {
        enemy::Report("IO_PressurePlate_fnv_SaveState", kNoKey, plate);
        return;
    }
    // A key without a record gets a new one, so the integer below has somewhere to go.
    if (!AI_EvalFunc_FACTLoadKey_C(v.Get(mk_owner))) AI_EvalFunc_FACTInitKey_C(v.Get(mk_owner));
    // Bit for bit: the counters in their nibbles, the flags in bits 8 and 9.
    AI_EvalFunc_FACTSetInteger_C((v.Get(mi_Waiting) & 0xf) + 16 * (v.Get(mi_OnCount) & 0xf) +
                                 256 * (v.Get(mb_DeactRequest) & 1) + 512 * (v.Get(mb_Disabled) & 1));
}
