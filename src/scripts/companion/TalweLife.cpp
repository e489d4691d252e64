// The companion's life cycle: initialisation, registration with the
// managers and restore from her factory record, deactivation (suspension,
// leaving the managers, saving), her order slots and mode word, and the
// shows of her group objects.

#include <cstdint>

#include "ai/AIstack.h"
#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFcolzones.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFdynforces.h"
#include "ai/functions/AIFdynrecord.h"
#include "ai/functions/AIFfactory.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjflags.h"
#include "ai/functions/AIFobjhierarchy.h"
#include "scripts/companion/TalweCommon.h"
#include "scripts/companion/TalweProcs.h"
#include "scripts/enemies/actors/ActorManagerProcs.h"
#include "scripts/encounters/EncounterAliases.h"
#include "scripts/encounters/sectors/SectorProcs.h"
#include "scripts/objects/IOManagerProcs.h"

using namespace talwe;

namespace
{
/// The arrow in her hand (group object 2) and the arrow template are put away.
void HideArrows(OBJ_tdst_GameObject* companion)
{
    HideGroupObject(companion, 2, true);
    if (OBJ_tdst_GameObject* arrow = ArrowTemplate()) AI_EvalFunc_OBJSetInactive_C(arrow, 1);
}

// Gives her a known physical state at each Init: messages emptied, dynamics on, gravity of 25 down
// the z axis, and action 1. Talwe_fnv_Suspend sets the gravity to zero, so running Init again is
// one way it comes back.
void SetupBody(OBJ_tdst_GameObject* companion)
{
    AI_EvalFunc_AISetOrder_C(companion, 200);
    AI_EvalFunc_MSGEnable_C(companion);
    AI_EvalFunc_MSGClearAll_C(companion);
    AI_EvalFunc_DYNSetActiveFlag_C(companion);
    AI_EvalFunc_DYNChangeFlags_C(companion, 0x40021004, 0);
    const MATH_tdst_Vector gravity{0, 0, -25}, zero{0, 0, 0}, down{0, 0, -1};
    AI_EvalFunc_DYNSetGravity_C(companion, &gravity);
    AI_EvalFunc_DYNSetFriction_C(companion, &zero);
    AI_EvalFunc_DYNSetSubRecordValue_C(companion, 1.0f);
    AI_EvalFunc_DYNSetFactor_C(companion, 0.3f);
    AI_EvalFunc_DYNSetVector_C(companion, &down);
    AI_EvalFunc_COLSetZoneTag_C(companion, 2, 1);
    AI_EvalFunc_OBJSetCustomBits_C(companion, 1, 0);
    AI_EvalFunc_ACTSetAction_C(companion, 1);
}

/// The position her record keeps: her own unless she walks to an object
/// other than the hero and has not arrived.
MATH_tdst_Vector RecordPosition(OBJ_tdst_GameObject* companion, const Vars& v)
{
    OBJ_tdst_GameObject* target = v.Object(o_MoveTarget);
    // A restore puts her at a point and can only resume a walk to the hero, not one to another
    // object. Saved halfway to such an object, she is therefore recorded at the object itself, as
    // if the walk were finished. With no target her own position is kept.
    if (!target || target == AI_EvalFunc_AIGetMainActor_C(0) || v.Has(move::kArrived)) return PosOf(companion);
    return PosOf(target);
}

// True means the checkpoint restart has dealt with her and the factory record must not be applied
// on top. That holds even when the restart spot or the goal object is not found.
bool RestoreAtCheckpoint(OBJ_tdst_GameObject* companion)
{
    if (GameStateWord("Talwe_fnv_RestoreFromFactory", gamestate::kCheckpoint) != gamestate::kRestartCheckpoint)
        return false;
    if (OBJ_tdst_GameObject* spot = ObjectOfKey(gamestate::kRestartSpotKey))
        Talwe_fnv_TeleportToObject(companion, spot);
    Talwe_fnv_ReleaseObjects(companion);
    if (OBJ_tdst_GameObject* goal = ObjectOfKey(gamestate::kRestartGoalKey)) Talwe_fnv_GoToObject(companion, goal);
    // Mode 4 is binary 100: evasion on, combat off. Bit 0 is clear, so Talwe_fnv_SetModeBits does
    // not send her to the hero and the walk to the goal started above is kept.
    Talwe_fnv_SetModeBits(companion, 4);
    return true;
}
}  // namespace

// Runs on the object that is to be forgotten, not on the companion: she is looked up as main actor
// 1, the place Init gives her and Deactivate clears. If nobody holds that place, nothing happens.
int Talwe_evt_ForgetCurrentObject()
{
    OBJ_tdst_GameObject* object = AI_gpst_CurrentGameObject;
    if (OBJ_tdst_GameObject* companion = AI_EvalFunc_AIGetMainActor_C(1))
        Talwe_fnv_ForgetOrderObject(companion, object);
    return AI_Cl_CompiledDone;
}

int Talwe_evt_Init()
{
    Vars v = CurrentVars();
    if (!v.Valid()) return AI_Cl_CompiledDone;
    OBJ_tdst_GameObject* companion = AI_gpst_CurrentGameObject;
    HideArrows(companion);
    SetupBody(companion);
    AI_EvalFunc_AISetMainActor_C(companion, 1);
    v.SetBits(move::kDebugDisplay);
    AI_EvalFunc_COLChangeFilterMask_C(companion, 0x1c40, 0);
    v.Set(o_Head, RefOf(GroupObject(companion, 3)));
    v.Set(o_Foot1, RefOf(GroupObject(companion, 4)));
    v.Set(o_Foot2, RefOf(GroupObject(companion, 5)));
    // Starts the five seconds in which Talwe_fnb_JustActivated answers 1 and her call to the hero
    // is held back. Register starts them afresh.
    v.Set(f_ActivationTime, Now());
    Talwe_fnv_InitOrders(companion);
    return AI_Cl_CompiledDone;
}

int Talwe_evt_Register()
{
    Vars v = CurrentVars();
    if (!v.Valid()) return AI_Cl_CompiledDone;
    OBJ_tdst_GameObject* companion = AI_gpst_CurrentGameObject;
    // The restore comes before the managers are joined, so she already stands at her restored
    // place when they take her in.
    Talwe_fnv_RestoreFromFactory(companion);
    JoinActorManager(companion, "Talwe_evt_Register");
    JoinSectorManager(companion, "Talwe_evt_Register");
    Talwe_fnv_ShowGroupObject10(companion, 0);
    v.Set(f_ActivationTime, Now());
    return AI_Cl_CompiledDone;
}

// The counterpart of Init and Register: she gives up her place as main actor 1, leaves the
// managers through Talwe_fnv_Suspend, and writes the record that Talwe_fnv_RestoreFromFactory
// reads at a later Register.
int Talwe_evt_Deactivate()
{
    Vars v = CurrentVars();
    if (!v.Valid()) return AI_Cl_CompiledDone;
    OBJ_tdst_GameObject* companion = AI_gpst_CurrentGameObject;
    AI_EvalFunc_AIClearMainActor_C(1);
    Talwe_fnv_Suspend(companion);
    if (GameStateWord("Talwe_evt_Deactivate", gamestate::kFirstMap) != gamestate::kNoSaveMap)
        Talwe_fnv_SaveToFactory(companion);
    if (OBJ_tdst_GameObject* face = v.Object(o_Face)) AI_EvalFunc_OBJDetachFromFather_C(face);
    return AI_Cl_CompiledDone;
}

// Copies the initial order list over the working slots after a reset, so slots emptied by
// Talwe_fnv_ForgetOrderObject are filled again.
void Talwe_fnv_InitOrders(OBJ_tdst_GameObject* companion)
{
    Target t(companion, "Talwe_fnv_InitOrders");
    if (!t) return;
    Talwe_fnv_Reset(t.Obj());
    for (uint32_t k = 0; k < ao_Orders.count; ++k) t.V().Set(At(ao_Orders, k), t.V().Get(At(ao_InitialOrders, k)));
}

void Talwe_fnv_ForgetOrderObject(OBJ_tdst_GameObject* companion, OBJ_tdst_GameObject* object)
{
    Target t(companion, "Talwe_fnv_ForgetOrderObject");
    if (!t || !object) return;
    Vars& v = t.V();
    const uint32_t ref = RefOf(object);
    // The loop does not stop at the first match, because the same object may fill several slots.
    // Slots are emptied in place and not closed up, so the indices of the other orders, and with
    // them i_CurrentOrder, stay valid.
    for (uint32_t k = 0; k < ao_Orders.count; ++k)
    {
        if (!v.Get(At(ao_Orders, k)) || !SameObject(v.Get(At(ao_Orders, k)), ref)) continue;
        v.Set(At(ao_Orders, k), 0u);
        // Only the loss of the order she is carrying out resets her. The index then becomes -1,
        // which matches no slot, so a second match later in the loop cannot reset her again.
        if (int32_t(k) == v.Get(i_CurrentOrder))
        {
            Talwe_fnv_Reset(t.Obj());
            v.Set(i_CurrentOrder, -1);
        }
    }
}

void Talwe_fnv_Suspend(OBJ_tdst_GameObject* companion)
{
    Target t(companion, "Talwe_fnv_Suspend");
    if (!t) return;
    OBJ_tdst_GameObject* c = t.Obj();
    Vars& v = t.V();
    // Stands ahead of the test below, so she leaves the managers even when the rest of the
    // suspension is skipped.
    Talwe_fnv_LeaveManagers(c);
    // The flag is cleared at the end, which makes the rest run once. A second pass would overwrite
    // the saved action with 1 and the saved track with null.
    if (!v.Get(b_ReleaseAllowed)) return;
    v.Set(o_Enemy, 0u);
    AI_EvalFunc_COLChangeActiveCobs_C(c, 0, 0xff);
    SetZone0(c, false);
    const MATH_tdst_Vector zero{0, 0, 0};
    AI_EvalFunc_DYNSetGravity_C(c, &zero);
    AI_EvalFunc_DYNChangeFlags_C(c, 0, 0x40000000);
    // The action and the track in slot 2 must be read before the lines below replace them with
    // action 1 and no track.
    v.Set(i_SavedAction, AI_EvalFunc_ACTGetAction_C(c));
    AI_EvalFunc_ACTSetAction_C(c, 1);
    AI_tdst_Instance* instance = AI_InstanceOfObject(c);
    v.Set(t_SavedTrack, instance->aul_TrackFunctions[2]);
    AI_EvalFunc_AITrackChange_C(2, nullptr);
    AI_EvalFunc_AITrackChange_C(3, nullptr);
    v.Set(b_ReleaseAllowed, 0);
}

void Talwe_fnv_LeaveManagers(OBJ_tdst_GameObject* companion)
{
    const char* const name = "Talwe_fnv_LeaveManagers";
    Target t(companion, name);
    if (!t) return;
    OBJ_tdst_GameObject* c = t.Obj();
    // A manager is left only when its game state word is nonzero. With the word at zero its
    // absence is not reported. The three blocks are independent, so one missing manager does not
    // keep her in the others.
    if (GameStateWord(name, gamestate::kFightManager))
    {
        if (OBJ_tdst_GameObject* fights = FightManager())
            Fight_Manager_fnv_RemoveActor(fights, 2, c);
        else
            ReportMissing(name, kFightManagerKey);
    }
    if (GameStateWord(name, gamestate::kActorManager))
    {
        if (OBJ_tdst_GameObject* actors = ActorManager())
            Actor_Manager_fnv_RemoveActor(actors, 0, c);
        else
            ReportMissing(name, kActorManagerKey);
    }
    if (GameStateWord(name, gamestate::kSectorManager))
    {
        if (OBJ_tdst_GameObject* sectors = SectorManager())
            Sector_Manager_fnv_RemoveIO(sectors, c);
        else
            ReportMissing(name, kSectorManagerKey);
    }
}

void Talwe_fnv_SaveToFactory(OBJ_tdst_GameObject* companion)
{
    Target t(companion, "Talwe_fnv_SaveToFactory");
    if (!t) return;
    Vars& v = t.V();
    const int32_t key = v.Get(k_FactoryKey);
    if (key == -1) return;
    int32_t mode = 0;
    Talwe_fni_GetModeBits(t.Obj(), &mode);
    const MATH_tdst_Vector at = RecordPosition(t.Obj(), v);
    // The set calls take no key, so each one is preceded by a call that selects the record. Keep
    // the pairs together when adding a field.
    AI_EvalFunc_FACTInitKey_C(key);
    AI_EvalFunc_FACTSetInteger_C(mode);
    AI_EvalFunc_FACTInitKey_C(key);
    AI_EvalFunc_FACTSetPosition_C(&at);
    AI_EvalFunc_FACTInitKey_C(key);
    AI_EvalFunc_FACTSetSight_C(&at);
}

void Talwe_fnb_HasSavedState(OBJ_tdst_GameObject* companion, int32_t* out)
{
    *out = 0;
    Target t(companion, "Talwe_fnb_HasSavedState");
    if (!t) return;
    const int32_t key = t.V().Get(k_FactoryKey);
    // The same test as in Talwe_fnv_RestoreFromFactory: a key other than -1, a record that loads,
    // and flag 0x20 on it. If it fails, the answer comes from the IO manager's listeners.
    if (key != -1 && AI_EvalFunc_FACTLoadKey_C(key) && AI_EvalFunc_FACTHasFlags_C(0x20))
    {
        *out = 1;
        return;
    }
    if (OBJ_tdst_GameObject* io = IoManager())
        IO_Manager_fnb_AskListeners(io, out);
    else
        ReportMissing("Talwe_fnb_HasSavedState", kIoManagerKey);
}

// Packs three switches into the word the factory record stores: following is 1, combat 2, evasion
// 4. Following with evasion but no combat gives 1 | 4 = 5. Talwe_fnv_SetModeBits unpacks the same
// layout, so change both together.
void Talwe_fni_GetModeBits(OBJ_tdst_GameObject* companion, int32_t* out)
{
    *out = 0;
    Target t(companion, "Talwe_fni_GetModeBits");
    if (!t) return;
    const Vars& v = t.V();
    *out = (v.Has(move::kFollowHero) ? 1 : 0) | (v.Get(b_CombatAllowed) ? 2 : 0) | (v.Get(b_EvasiveAllowed) ? 4 : 0);
}

// Bit 0 can only start the walk to the hero; when it is clear, a walk in progress is not stopped
// here. Bits 1 and 2 are written either way: mode 5 sets combat to 0 and evasion to 1.
void Talwe_fnv_SetModeBits(OBJ_tdst_GameObject* companion, int32_t mode)
{
    Target t(companion, "Talwe_fnv_SetModeBits");
    if (!t) return;
    OBJ_tdst_GameObject* c = t.Obj();
    if (mode & 1)
    {
        Talwe_fnv_ReleaseObjects(c);
        Talwe_fnv_GoToHero(c);
    }
    Talwe_fnv_SetCombatAllowed(c, (mode >> 1) & 1);
    Talwe_fnv_SetEvasive(c, (mode >> 2) & 1);
}

void Talwe_fnv_RestoreFromFactory(OBJ_tdst_GameObject* companion)
{
    const char* const name = "Talwe_fnv_RestoreFromFactory";
    Target t(companion, name);
    if (!t) return;
    OBJ_tdst_GameObject* c = t.Obj();
    int32_t claimed = 0;
    if (OBJ_tdst_GameObject* io = IoManager())
        IO_Manager_fnb_AskListeners(io, &claimed);
    else
        ReportMissing(name, kIoManagerKey);
    // The order of the two tests matters: RestoreAtCheckpoint moves her, so it must not run once a
    // listener has claimed her. The record is used only when neither applies.
    if (claimed || RestoreAtCheckpoint(c)) return;
    const int32_t key = t.V().Get(k_FactoryKey);
    if (key == -1 || !AI_EvalFunc_FACTLoadKey_C(key) || !AI_EvalFunc_FACTHasFlags_C(0x20)) return;
    AI_EvalFunc_FACTLoadKey_C(key);
    const MATH_tdst_Vector at = AI_EvalFunc_FACTGetPosition_C();
    AI_EvalFunc_FACTLoadKey_C(key);
    const int32_t mode = AI_EvalFunc_FACTGetInteger_C();
    // She is placed before the mode is applied, because bit 0 sends her to the hero and that walk
    // has to begin at the restored position.
    PutAt(c, at);
    Talwe_fnv_SetModeBits(c, mode);
}

void Talwe_fnv_ShowGroupObject10(OBJ_tdst_GameObject* companion, int32_t flag)
{
    Target t(companion, "Talwe_fnv_ShowGroupObject10");
    // HideGroupObject takes the opposite sense, hence the negation: flag 0, as Register passes it,
    // hides the object.
    if (t) HideGroupObject(t.Obj(), 10, !flag);
}

void Talwe_fnv_ShowGroupObjects(OBJ_tdst_GameObject* companion, int32_t flag)
{
    Target t(companion, "Talwe_fnv_ShowGroupObjects");
    if (!t) return;
    for (int32_t n : {7, 2, 9}) HideGroupObject(t.Obj(), n, !flag);
}

void Talwe_fni_SetBit(OBJ_tdst_GameObject* companion, int32_t* out, int32_t value, int32_t bit, int32_t flag)
{
    *out = 0;
    Target t(companion, "Talwe_fni_SetBit");
    if (!t) return;
    // The bit number is taken modulo 32, since a shift by 32 or more is undefined; bit 33 acts as
    // bit 1. Value 5 with bit 1 gives 7 when flag is set, and 7 gives 5 when it is not.
    const uint32_t mask = 1u << (uint32_t(bit) & 31u);
    *out = int32_t(flag ? uint32_t(value) | mask : uint32_t(value) & ~mask);
}

void Talwe_fni_TestBit(OBJ_tdst_GameObject* companion, int32_t* out, int32_t value, int32_t bit)
{
    *out = 0;
    Target t(companion, "Talwe_fni_TestBit");
    // The result is the masked bit, not 1: value 6 with bit 2 gives 4, and bit 31 gives a negative
    // number. Callers should compare it with zero.
    if (t) *out = int32_t(uint32_t(value) & (1u << (uint32_t(bit) & 31u)));
}
