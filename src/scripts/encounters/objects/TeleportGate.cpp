// A teleport gate: once started, it acts in the frame in which all its
// listed passengers stand in its zone 2 (after a 1.5 s effect when
// delayed): it carries each passenger to its destination when set to,
// raises the rewind time and starts its two targets; then it re-arms or
// stays done. It keeps nothing across reloads.

#include "ai/AIcompiled.h"
#include "ai/AIhandles.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFcoloverlap.h"
#include "ai/functions/AIFcolzones.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjcreate.h"
#include "ai/functions/AIFobjorient.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIFobjvisual.h"
#include "ai/functions/AIFsfx.h"
#include "scripts/encounters/objects/MechanismCommon.h"
#include "scripts/encounters/objects/MechanismProcs.h"
#include "scripts/encounters/objects/TeleportGateVars.h"
#include "scripts/encounters/rewind/VCRManagerProcs.h"
#include "scripts/enemies/EnemyCommon.h"
#include "scripts/hero/HeroProcs.h"
#include "scripts/objects/IOOwnerKey.h"

using namespace encounters::mechanisms;
using namespace encounters::gate;

namespace
{
constexpr const char* kModel = "IO_TeleportGate";
constexpr uint32_t kMessagesKey = 0x320028d9u, kMainKey = 0x320028deu;
constexpr int32_t kMainSlot = 2;
// The order here gives the indices used below: 0 the message track, 1 the main track, 2 the rewind
// manager, 3 the hero. A key put in the middle shifts the ones after it.
auto g_Keys = enemy::Keys(enemy::KeyRef{'\'', kMessagesKey}, enemy::KeyRef{'\'', kMainKey},
                          enemy::KeyRef{'(', kVcrManagerKey}, enemy::KeyRef{'(', kHeroObjectKey});

void SetState(OBJ_tdst_GameObject* o, Vars& v, int32_t state)
{
    TraceWord(o, kModel, "mi_State", v.Get(mi_State), state);
    v.Set(mi_State, state);
}

// A reference word of 0 is an empty slot and gives null, which the callers take as nothing listed.
OBJ_tdst_GameObject* Named(uint32_t ref)
{
    return ref ? AI2C_RefToObject(ref) : nullptr;
}

// Called for every passenger slot in each run of the main track that gets that far; the state word
// makes the move happen once, since only state 2 goes through and it leaves as 3. The hero, main
// actor 1 and other objects each take their own way to the destination.
void Carry(OBJ_tdst_GameObject* o, Vars& v, int32_t i)
{
    OBJ_tdst_GameObject* p = Named(v.Get(mao_Passengers, i));
    OBJ_tdst_GameObject* d = Named(v.Get(mao_Destinations, i));
    if (!p || v.Get(mai_PassengerState, i) != 2) return;
    if (v.Get(mb_Carry) && d)
    {
        if (p == AI_EvalFunc_AIGetMainActor_C(0))
        {
            const V at = enemy::PosOf(d), sight = enemy::SightOf(d);
            Kaelor_fnv_TeleportTo(p, &at, &sight);
            Kaelor_fnv_EndSlowMotion(g_Keys.Object(3), 1);
            AI_EvalFunc_OBJCopyWorld_C(p, d);
            for (int32_t j = 0; j < 2; ++j)
                encounters::mechanisms::PlayOrSetState(o, v.Get(mai_ArrivalSoundKind, j), v.Get(mak_ArrivalSound, j));
        }
        else if (p == AI_EvalFunc_AIGetMainActor_C(1))
        {
            AI_EvalFunc_OBJRefreshTarget_C(p);
            AI_EvalFunc_OBJCopyWorld_C(p, d);
        }
        else
        {
            AI_EvalFunc_OBJRefreshTarget_C(p);
            AI_EvalFunc_OBJCopyMatrix_C(p, d);
            const V at = enemy::PosOf(d);
            AI_EvalFunc_OBJSetPos_C(p, &at);
            AI_EvalFunc_COLSetZonesOffset_C(p, &at);
            if (v.Get(mb_AlignSight))
            {
                V up{0, 0, 1};
                AI_EvalFunc_OBJGetUp_C(d, &up);
                const V sight = enemy::SightOf(d);
                AI_EvalFunc_OBJSetUpSight_C(p, &up, &sight);
            }
            if (v.Get(mb_Notify106)) SendTo(kModel, p, Message(o, 106, 0));
        }
    }
    // Also reached without a move, when carrying is off or the destination is empty, so the slot
    // still counts as dealt with.
    v.Set(mai_PassengerState, i, 3);
}
}  // namespace

int IO_TeleportGate_Init()
{
    OBJ_tdst_GameObject* self = Self();
    Vars v(AI_gpst_CurrentInstance);
    AI_EvalFunc_MSGEnable_C(self);
    if (!v.Valid()) return AI_Cl_CompiledDone;
    for (int32_t i = 0; i < kPassengers; ++i) v.Set(mai_PassengerState, i, 0);
    v.Set(mb_Done, 0);
    SetState(self, v, 0);
    if (v.Get(mk_owner) == -1) enemy::Report(kModel, "The owner key is not set for this object", self);
    return AI_Cl_CompiledDone;
}

int IO_TeleportGate_Start()
{
    OBJ_tdst_GameObject* self = Self();
    Vars v(AI_gpst_CurrentInstance);
    if (!v.Valid()) return AI_Cl_CompiledDone;
    int32_t done = 0;
    IO_TeleportGate_fnv_CheckOwnerKey(self, &done);
    // Taken from the owner key; a non-zero value makes the message track ignore activations.
    v.Set(mb_Done, done);
    AI_EvalFunc_AITrackCurChange_C(g_Keys.Function(0));
    if (v.Get(mb_StartActive)) ToSlot(kMainSlot, g_Keys.Function(1));
    return AI_Cl_CompiledDone;
}

int IO_TeleportGate_Trk_Messages()
{
    OBJ_tdst_GameObject* self = Self();
    Vars v(AI_gpst_CurrentInstance);
    while (AI_EvalFunc_MSGCount_C(self) > 0)
    {
        const AI_tdst_Message m = *AI_EvalFunc_MSGTakeLast_C(self);
        // The message has been taken before this test, so the queue empties and the loop ends even
        // with an invalid block.
        if (!v.Valid()) continue;
        if ((m.l_Id == 110 || (m.l_Id == kEventId && m.l_Int1 == kActivate)) && !v.Get(mb_Done))
        {
            AI_tdst_Function* main = g_Keys.Function(1);
            // The track is put in the slot only when it is not there yet, so a repeated activation
            // does not restart it.
            if (main && !AI_EvalFunc_AITrackIs_C(kMainSlot, main)) AI_EvalFunc_AITrackChange_C(kMainSlot, main);
        }
        else if (m.l_Id == 7 && m.l_Int1 == 1)
            IO_TeleportGate_fnv_SaveState(self);
    }
    return AI_Cl_CompiledDone;
}

int IO_TeleportGate_Trk_Main()
{
    OBJ_tdst_GameObject* self = Self();
    Vars v(AI_gpst_CurrentInstance);
    if (!v.Valid()) return AI_Cl_CompiledDone;
    bool act = false;
    // The zone is looked at in state 0 alone: once the delay has begun, a passenger who walks out
    // does not cancel it.
    if (v.Get(mi_State) == 0)
    {
        uint32_t words[10] = {};
        const AI_tdst_ObjectArray list{reinterpret_cast<uint8_t*>(words), 10};
        const int32_t n = AI_EvalFunc_COLGetCollidingObjectsZone_C(self, &list, 2, -1, 0, 0);
        bool all = n > 0;
        // Empty slots are skipped, so a gate with one listed passenger waits for that one alone.
        // With none listed, all can stay true but act stays false, and the gate does nothing.
        for (int32_t i = 0; all && i < kPassengers; ++i)
        {
            OBJ_tdst_GameObject* p = Named(v.Get(mao_Passengers, i));
            if (!p) continue;
            bool in = false;
            // The second bound keeps the read inside the ten-word list whatever count comes back.
            for (int32_t k = 0; k < n && k < 10; ++k) in = in || AI_ValueToObject(words[k]) == p;
            if (!in)
                all = false;
            else if (!v.Get(mb_Carry) || v.Get(mai_PassengerState, i) == 0)
                act = true;
        }
        if (!all) act = false;
        if (act)
        {
            // State 2 lets Carry move them further down in this same run; state 1 holds them until
            // the delay is over.
            for (int32_t i = 0; i < kPassengers; ++i) v.Set(mai_PassengerState, i, v.Get(mb_Delayed) ? 1 : 2);
            if (v.Get(mk_NoticeKey) != -1) Notice(kModel, self, v.Get(mk_NoticeKey));
            if (v.Get(mb_Delayed))
            {
                SetState(self, v, 1);
                v.Set(mf_StateTime, Now());
                act = false;
            }
        }
    }
    // The branches form a chain, so a run takes one of them at most, and time counts from the
    // moment the passengers were complete. Complete at 10.0, the effect starts in that run, the
    // passengers go in the first run from 11.5, and the targets are started in a later run, from
    // 12.0.
    if (v.Get(mb_Delayed))
    {
        const float d = Now() - v.Get(mf_StateTime);
        if (v.Get(mi_State) == 1)
        {
            VCR_Manager_fnv_RaiseAvailableTime(g_Keys.Object(2), 4.5f);
            AI_EvalFunc_SFXCreateType25_C(v.Get(mi_EffectParam), 0.5f, 1.0f, 0.5f);
            SetState(self, v, 2);
        }
        else if (v.Get(mi_State) == 2 && d >= 1.5f)
        {
            for (int32_t i = 0; i < kPassengers; ++i)
                if (Named(v.Get(mao_Passengers, i)) && v.Get(mai_PassengerState, i) == 1)
                    v.Set(mai_PassengerState, i, 2);
            SetState(self, v, 3);
        }
        else if (v.Get(mi_State) == 3 && d >= 2.0f)
            act = true;
    }
    // Carrying comes before the test of act: in a delayed gate the passengers move in a run where
    // act is still false.
    for (int32_t i = 0; i < kPassengers; ++i) Carry(self, v, i);
    if (!act) return AI_Cl_CompiledDone;
    VCR_Manager_fnv_RaiseAvailableTime(g_Keys.Object(2), 2.0f);
    for (int32_t i = 0; i < 2; ++i)
        if (OBJ_tdst_GameObject* t = Named(v.Get(mao_Targets, i)))
        {
            AI_tdst_Message m = Message(v.Get(mb_Send104) ? t : self, v.Get(mb_Send104) ? 104 : 110, 0, 0.0f,
                                        enemy::RefOf(self));
            SendTo(kModel, t, m);
        }
    if (v.Get(mb_Rearm))
    {
        // Back at 0, the listed passengers can set the gate off again as soon as all of them stand
        // in the zone.
        for (int32_t i = 0; i < kPassengers; ++i)
            if (Named(v.Get(mao_Passengers, i))) v.Set(mai_PassengerState, i, 0);
        SetState(self, v, 0);
    }
    else
    {
        // The flag makes the message track refuse later activations, and emptying the slot stops
        // this track.
        v.Set(mb_Done, 1);
        AI_EvalFunc_AITrackClear_C(kMainSlot);
    }
    return AI_Cl_CompiledDone;
}
