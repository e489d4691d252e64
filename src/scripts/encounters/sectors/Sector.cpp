// A sector: a volume of the level that acts when the sector manager reports
// the hero or the companion entering it (message 110) or leaving it (111).
// The enter action runs in track slot 4 (once, or every frame for the
// repeat time); other objects arm and disarm the sector with the same
// messages. Its status (armed, registered, finished, fired) lives in the
// factory record of its owner key, so a finished sector stays finished
// after a reload until something activates it again.

#include <algorithm>

#include "ai/AIcompiled.h"
#include "ai/AIhandles.h"
#include "ai/AIstack.h"
#include "ai/AIstruct.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFcoloverlap.h"
#include "ai/functions/AIFcolzones.h"
#include "ai/functions/AIFfactory.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjcreate.h"
#include "ai/functions/AIFobjflags.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIFsfx.h"
#include "ai/functions/AIFtime.h"
#include "scripts/companion/TalweProcs.h"
#include "scripts/encounters/objects/MechanismCommon.h"
#include "scripts/encounters/rewind/VCRManagerProcs.h"
#include "scripts/encounters/sectors/SectorModelVars.h"
#include "scripts/encounters/sectors/SectorProcs.h"
#include "scripts/enemies/EnemyCommon.h"
#include "scripts/enemies/small/CompanionLinksProcs.h"
#include "scripts/hero/HeroCheckpointValue.h"
#include "scripts/hero/HeroProcs.h"
#include "scripts/flow/FLWaliases.h"

namespace encounters::sectors
{
namespace
{
// Turns messages into track changes, and track changes into messages to the sector's targets. The
// pump that Sector_trk_Init puts in slot 0 drains the queue: a request sent by the sector manager
// puts the enter or leave action in slot 4, while the same request from another sender adds the
// sector to the manager's list or takes it off. The tracks and procedures share the instance's
// variable block, where b_Registered says whether the sector is listed and b_RegisteredSeen what
// was last passed on to the manager. Sector_trk_Setup clears the status flags, so it has to run
// before Sector_trk_Init, which restores them from the factory record. For action kind 5, the
// enter action stores a checkpoint in the game state and Sector_fnv_StartAtCheckpoint reads it
// back at the next start.
constexpr uint32_t kManagerKey = 0x080003e2u, kMessagesKey = 0x080003ebu, kEnterKey = 0x080003f6u,
                   kLeaveKey = 0x080003f7u, kRemoveKey = 0x32000f9cu;
constexpr int32_t kActionSlot = 4, kDesignFlag = 0x4000, kOrder = 50, kRemovalEvent = 6;
constexpr float kLongestFrame = 0.05f;
/// Game-state words (byte offsets): the stored checkpoint, the start flags,
/// the extra value, the map keys, the manager-alive flag.
constexpr uint32_t kStoredCheckpoint = 0, kStartDone = 164, kSecondStart = 168, kExtra = 172, kFirstMapCopy = 240,
                   kManagerAlive = 260, kStoredMap = 272, kFirstMap = 296;
constexpr uint32_t kHeroState = 1208;
/// A checkpoint's start: the rewind time it grants at least, the control
/// lock and the map of the main menu (which starts without them).
constexpr float kStartRewindTime = 3.0f, kStartControlLock = 0.9f;
constexpr uint32_t kMainMenuMap = 0x0e00016cu, kVcrKey = 0x0a000411u;

auto g_Keys = enemy::Keys(enemy::KeyRef{'(', kManagerKey}, enemy::KeyRef{'(', enemy::kGameStateKey},
                          enemy::KeyRef{'(', enemy::kGlobalKey}, enemy::KeyRef{'(', enemy::kHeroObjectKey},
                          enemy::KeyRef{'\'', kMessagesKey}, enemy::KeyRef{'\'', kEnterKey},
                          enemy::KeyRef{'\'', kLeaveKey}, enemy::KeyRef{'\'', kRemoveKey},
                          enemy::KeyRef{'(', kVcrKey});
// These enumerators index g_Keys, so their order must match the key list above: kManager is 0 for
// kManagerKey and kVcr is 8 for kVcrKey. A key inserted in one list alone shifts every later
// lookup.
enum KeyIndex : size_t
{
    kManager,
    kGameState,
    kGlobal,
    kHero,
    kMessages,
    kEnter,
    kLeave,
    kRemove,
    kVcr,
};

OBJ_tdst_GameObject* Self()
{
    return AI_gpst_CurrentGameObject;
}

bool Finished(const Vars& v)
{
    return (v.Get(i_StatusFlags) & kFinished) != 0;
}

void SetFlag(Vars& v, int32_t bits, bool on)
{
    const int32_t f = v.Get(i_StatusFlags);
    v.Set(i_StatusFlags, on ? f | bits : f & ~bits);
}

// The track call names no object, so procedures that are handed a sector open an AI2C_ScopedTarget
// on it before they come here. When the function can't be found, slot 4 keeps what it had.
void ToSlot(uint32_t which)
{
    if (AI_tdst_Function* f = g_Keys.Function(which)) AI_EvalFunc_AITrackChange_C(kActionSlot, f);
}

/// The action is over: design flag 0x4000 and slot 4 cleared.
void EndAction()
{
    AI_EvalFunc_OBJSetDesignFlags_C(Self(), kDesignFlag, 0);
    AI_EvalFunc_AITrackClear_C(kActionSlot);
}

/// Leaves the manager's list (when registered).
void Unregister(Vars& v)
{
    if (!v.Get(b_Registered)) return;
    // Both flags drop together; if b_RegisteredSeen stayed at 1, Sector_trk_SyncRegistration would
    // see a difference and remove the sector a second time.
    v.Set(b_Registered, 0);
    v.Set(b_RegisteredSeen, 0);
    Sector_Manager_fnv_RemoveSector(g_Keys.Object(kManager), Self());
}

// The sender is this sector, not the manager. A target that is itself a sector therefore takes a
// 110 from here as a request to arm and register, not as an actor entering it. A null receiver is
// skipped, and a delay of 0 or less sends at once.
void Send(OBJ_tdst_GameObject* to, int32_t id, int32_t value3, uint32_t second, float delay)
{
    if (!to) return;
    AI_tdst_Message m{};
    m.l_Id = id;
    m.l_Int1 = value3;
    m.ul_Sender = enemy::RefOf(Self());
    m.ul_Object2 = second;
    if (delay > 0.0f)
        AI_EvalFunc_MSGSendDelayed_C(to, &m, delay);
    else
        AI_EvalFunc_MSGSend_C(to, &m);
}

OBJ_tdst_GameObject* Target(const Vars& v, int32_t i)
{
    const uint32_t ref = v.Get(ao_Targets, i);
    return ref ? AI2C_RefToObject(ref) : nullptr;
}

/// The message of a target code: 0..3 are 110, 111, 107, 108; any other
/// code c is message 2 with value 3 = c.
void SendCode(const Vars& v, int32_t i, int32_t code)
{
    // Code 2 sends message 107 with value 0. Code 206 sends message 2 with value 206, which
    // Sector_trk_Messages treats like 110.
    static constexpr int32_t kIds[] = {110, 111, 107, 108};
    const bool plain = code >= 0 && code < 4;
    Send(Target(v, i), plain ? kIds[code] : 2, plain ? 0 : code, v.Get(o_Activator), v.Get(af_Delays, i));
}

/// Message id to every target, delayed by its entry when delayed is set.
void SendAll(const Vars& v, int32_t id, int32_t value3, uint32_t second, bool delayed)
{
    for (int32_t i = 0; i < kTargets; ++i)
        Send(Target(v, i), id, value3, second, delayed ? v.Get(af_Delays, i) : 0.0f);
}

bool BroadcastAllowed(const Vars& v, int32_t side)
{
    // Side is 1 for entering and 0 for leaving, so a sector broadcasts on one of the two. Mode 0
    // sends freely, mode 1 sends while b_BroadcastHold is 0, and any other mode sends nothing.
    const int32_t mode = v.Get(i_BroadcastMode);
    return v.Get(i_BroadcastSide) == side && (mode == 0 || (mode == 1 && v.Get(b_BroadcastHold) == 0));
}

/// Kind 5: the checkpoint save; true once done (the track retries while
/// the hero is busy).
bool CheckpointSave(Vars& v)
{
    OBJ_tdst_GameObject* manager = g_Keys.Object(kManager);
    int32_t state = 0;
    Sector_Manager_fni_GetSaveState(manager, &state);
    // The manager's save state goes from 0 to 1 on the first try, to 2 while the hero is busy, and
    // back to 0 when the save is done. A retry finds 2 and leaves it alone.
    if (state == 0) Sector_Manager_fnv_SetSaveState(manager, 1);
    OBJ_tdst_GameObject* hero = g_Keys.Object(kHero);
    // The answer starts at 0, so a missing hero counts as busy and the save waits.
    int32_t available = 0;
    if (hero) Kaelor_fnb_IsAvailable(hero, &available);
    if (enemy::WordOf(hero, kHeroState) == 21 || !available)
    {
        Sector_Manager_fnv_SetSaveState(manager, 2);
        return false;
    }
    Kaelor_fnv_SetCheckpointValue(hero, v.Get(i_HeroCheckpointValue));
    // Message 7 with value 1 is the store request; a sector's message pump answers it by calling
    // Sector_fnv_SaveStatus.
    AI_tdst_Message store{};
    store.l_Id = 7;
    store.l_Int1 = 1;
    store.ul_Sender = enemy::RefOf(Self());
    AI_EvalFunc_MSGSendAll_C(&store);
    OBJ_tdst_GameObject* g = g_Keys.Object(kGameState);
    // Sector_fnv_StartAtCheckpoint compares this word with each checkpoint's own id to find the
    // one to start from.
    enemy::SetWordOf(g, kStoredCheckpoint, v.Get(i_CheckpointId));
    enemy::SetWordOf(g, kStoredMap, v.Get(k_MapKey));
    if (v.Get(b_FreeStoredStates)) AI_EvalFunc_FACTFreeAll_C();
    Global_fnv_PostRequest(g_Keys.Object(kGlobal), 3);
    Sector_Manager_fnv_SetSaveState(manager, 0);
    // Sector_trk_EnterAction returns straight after this call without reaching EndAction, so the
    // slot has to be cleared here or the save would run again.
    AI_EvalFunc_AITrackClear_C(kActionSlot);
    return true;
}

/// A checkpoint's start puts the hero on its start object: its matrix, his
/// detection zones about its place, and the hero world (the sector's own
/// when -1).
void PlaceHero(const Vars& v, OBJ_tdst_GameObject* sector, OBJ_tdst_GameObject* hero)
{
    OBJ_tdst_GameObject* start = AI2C_RefToObject(v.Get(o_HeroStart));
    // Sector_fnv_StartAtCheckpoint has already replaced an empty o_HeroStart by the sector itself,
    // so this exit is for a reference that no longer yields an object.
    if (!start) return;
    AI_EvalFunc_OBJCopyMatrix_C(hero, start);
    const MATH_tdst_Vector at = enemy::PosOf(start);
    AI_EvalFunc_OBJSetPos_C(hero, &at);
    AI_EvalFunc_COLSetZonesOffset_C(hero, &at);
    if (v.Get(k_HeroWorld) == -1)
        AI_EvalFunc_OBJCopyWorld_C(hero, sector);
    else
        AI_EvalFunc_OBJSetWorld_C(hero, v.Get(k_HeroWorld));
}

/// A checkpoint's start sounds: kinds 1 and 2 play on the sector, any other
/// kind becomes the event of that sound state.
void StartSounds(const Vars& v, OBJ_tdst_GameObject* sector)
{
    for (int32_t i = 0; i < kSounds; ++i)
        encounters::mechanisms::PlayOrSetState(sector, v.Get(ai_SoundKinds, i), v.Get(ak_Sounds, i));
}

/// The companion at a checkpoint's start: her restore flag and combat
/// permission, her start object's matrix unless she restores a saved
/// state, her AI on.
void PlaceCompanion(const Vars& v, OBJ_tdst_GameObject* companion)
{
    // Without b_CompanionNoCombat her combat permission is left as it was; the flag can withdraw
    // it here but nothing in this function grants it.
    if (!v.Get(b_CompanionNoCombat))
        Talwe_fnv_SetRestoreFlag(companion, 1);
    else
    {
        Talwe_fnv_SetRestoreFlag(companion, 0);
        Talwe_fnv_SetCombatAllowed(companion, 0);
    }
    int32_t saved = 0;
    Talwe_fnb_HasSavedState(companion, &saved);
    OBJ_tdst_GameObject* start = AI2C_RefToObject(v.Get(o_CompanionStart));
    if (!saved && start) AI_EvalFunc_OBJCopyMatrix_C(companion, start);
    AI_EvalFunc_OBJSetAIDisabled_C(companion, 0);
}

// A finished sector ignores both kinds of request. From the manager the request means an actor is
// inside and starts the enter action; from anyone else it arms and lists the sector, which then
// waits for the manager's test.
void EnterRequest(Vars& v, const AI_tdst_Message& m, bool fromManager)
{
    if (Finished(v)) return;
    if (fromManager)
    {
        OBJ_tdst_GameObject* found = nullptr;
        if (v.Get(b_OwnDetection)) Sector_fno_FindActivator(Self(), &found);
        // The activator is kept in the variables because the actions run later from slot 4, after
        // the message is gone. With b_OwnDetection the sector looks for it among its own
        // collisions instead of taking the actor the manager names.
        v.Set(o_Activator, v.Get(b_OwnDetection) ? enemy::RefOf(found) : m.ul_Object2);
        ToSlot(kEnter);
        return;
    }
    // A sector already listed ignores the request, b_Armed included.
    if (v.Get(b_Registered)) return;
    v.Set(b_Armed, 1);
    v.Set(b_Registered, 1);
    v.Set(b_RegisteredSeen, 1);
    Sector_Manager_fnv_AddSector(g_Keys.Object(kManager), Self());
}

// The manager's 111 carries no actor, so o_Activator is left untouched and the leave action still
// knows who came in.
void LeaveRequest(Vars& v, bool fromManager)
{
    if (Finished(v)) return;
    if (fromManager)
    {
        // Enter and leave share slot 4, so leaving during the repeat time takes the slot away from
        // an enter action that is still running.
        ToSlot(kLeave);
        return;
    }
    if (!v.Get(b_Registered)) return;
    v.Set(b_Armed, 0);
    Unregister(v);
}
}  // namespace
}  // namespace encounters::sectors

using namespace encounters::sectors;

// ---------------------------------------------------------------- registered functions

int Sector_trk_Messages()
{
    OBJ_tdst_GameObject* self = Self();
    Vars v(AI_gpst_CurrentInstance);
    OBJ_tdst_GameObject* manager = g_Keys.Object(kManager);
    while (AI_EvalFunc_MSGCount_C(self) > 0)
    {
        // The message is copied out of the queue before it is handled, so sends made by the
        // handlers can't change m.
        const AI_tdst_Message m = *AI_EvalFunc_MSGTakeLast_C(self);
        // Skipping here, after the take, still empties the queue; testing before the take would
        // loop forever on an invalid block.
        if (!v.Valid()) continue;
        // If the manager can't be found, every sender counts as another object, and requests
        // change the registration instead of starting actions.
        const bool fromManager = manager && AI2C_RefToObject(m.ul_Sender) == manager;
        if (m.l_Id == 110 || (m.l_Id == 2 && m.l_Int1 == 206))
            EnterRequest(v, m, fromManager);
        else if (m.l_Id == 111 || (m.l_Id == 2 && m.l_Int1 == 207))
            LeaveRequest(v, fromManager);
        else if (m.l_Id == 7 && m.l_Int1 == 1)
        {
            Sector_fnv_SaveStatus(self);
            AI_EvalFunc_OBJSetDesignFlags_C(self, kDesignFlag, 0);
        }
    }
    return AI_Cl_CompiledDone;
}

int Sector_trk_EnterAction()
{
    Vars v(AI_gpst_CurrentInstance);
    if (!v.Valid()) return AI_Cl_CompiledDone;
    // On a later run of a finished sector, such as a checkpoint save waiting for the hero, this
    // bookkeeping is skipped but the action below still runs.
    if (!Finished(v))
    {
        if (v.Get(b_OneShot))
        {
            // A one-shot sector leaves the manager's list on its first run, so the manager sends
            // it neither another 110 nor the 111 for this visit. With a repeat time, the finished
            // mark waits until that time is used up.
            Unregister(v);
            if (v.Get(f_RepeatTime) == 0.0f) v.Set(b_Armed, 0), SetFlag(v, kFinished, true);
        }
        SetFlag(v, kFired, true);
    }
    if (v.Get(f_RepeatTime) > 0.0f)
    {
        // One frame takes at most 0.05 s off the repeat time, so a long frame can't swallow it
        // whole: with 0.12 left, a 0.2 s frame leaves 0.07.
        const float left = v.Get(f_RepeatTime) - std::min(AI_EvalFunc_TIMEGetFrameTime_C(), kLongestFrame);
        v.Set(f_RepeatTime, left > 0.0f ? left : 0.0f);
        if (left <= 0.0f)
        {
            // The frame that uses up the time still goes on to the switch below, so the action
            // runs one last time after the slot is cleared.
            if (v.Get(b_OneShot)) v.Set(b_Armed, 0), SetFlag(v, kFinished, true);
            EndAction();
        }
    }
    const uint32_t activator = v.Get(o_Activator);
    switch (v.Get(i_ActionKind))
    {
    case 1:
        // Entry i of the targets, the codes and the delays belong together; entries without a
        // target are skipped.
        for (int32_t i = 0; i < kTargets; ++i)
            if (Target(v, i)) SendCode(v, i, v.Get(ai_EnterCodes, i));
        break;
    case 4:
        if (BroadcastAllowed(v, 1)) SendAll(v, 110, 0, activator, false);
        break;
    // Kind 5 returns before the EndAction below. Slot 4 thus keeps this track while CheckpointSave
    // reports a busy hero, which is what makes the retry work.
    case 5: CheckpointSave(v); return AI_Cl_CompiledDone;
    case 6:
        // The activator hears value 200 at once, before the targets do; the leave action sends 201
        // in the same way.
        Send(activator ? AI2C_RefToObject(activator) : nullptr, 2, 200, activator, 0.0f);
        SendAll(v, 2, 200, activator, false);
        break;
    case 10: SendAll(v, 110, 0, activator, true); break;
    case 11: SendAll(v, 111, 0, activator, true); break;
    default: break;
    }
    // While repeat time remains the slot is kept, and the action runs again on the next pass.
    if (v.Get(f_RepeatTime) <= 0.0f) EndAction();
    return AI_Cl_CompiledDone;
}

int Sector_trk_LeaveAction()
{
    Vars v(AI_gpst_CurrentInstance);
    if (v.Valid() && v.Get(b_LeaveAction))
    {
        const uint32_t activator = v.Get(o_Activator);
        switch (v.Get(i_ActionKind))
        {
        case 1:
            for (int32_t i = 0; i < kTargets; ++i)
                if (Target(v, i)) SendCode(v, i, v.Get(ai_LeaveCodes, i));
            break;
        case 4:
            // The target's ul_Object2 is 0 here, unlike the enter broadcast, which passes the
            // activator.
            if (BroadcastAllowed(v, 0)) SendAll(v, 111, 0, 0, false);
            break;
        case 6:
            Send(activator ? AI2C_RefToObject(activator) : nullptr, 2, 201, activator, 0.0f);
            SendAll(v, 2, 201, activator, false);
            break;
        // Kinds 10 and 11 send the same message on leaving as on entering; kinds 1, 4 and 6 tell
        // the two apart.
        case 10: SendAll(v, 110, 0, activator, true); break;
        case 11: SendAll(v, 111, 0, activator, true); break;
        default: break;
        }
    }
    // This stands outside the test so that slot 4 is freed even when the sector has no leave
    // action.
    EndAction();
    return AI_Cl_CompiledDone;
}

// The code here writes b_Registered and b_RegisteredSeen together, so a difference means
// b_Registered was changed from elsewhere. This track then passes that change on to the manager.
int Sector_trk_SyncRegistration()
{
    Vars v(AI_gpst_CurrentInstance);
    if (!v.Valid() || v.Get(b_Registered) == v.Get(b_RegisteredSeen)) return AI_Cl_CompiledDone;
    OBJ_tdst_GameObject* manager = g_Keys.Object(kManager);
    if (v.Get(b_Registered))
        Sector_Manager_fnv_AddSector(manager, Self());
    else
        Sector_Manager_fnv_RemoveSector(manager, Self());
    v.Set(b_RegisteredSeen, v.Get(b_Registered));
    return AI_Cl_CompiledDone;
}

int Sector_trk_Setup()
{
    OBJ_tdst_GameObject* self = Self();
    Vars v(AI_gpst_CurrentInstance);
    AI_EvalFunc_MSGEnable_C(self);
    AI_EvalFunc_AISetOrder_C(self, kOrder);
    if (v.Valid()) v.Set(i_StatusFlags, 0);
    // Tag 4 is one of the two tags Sector_fno_FindActivator skips, so a sector overlapping this
    // one isn't taken for its activator.
    AI_EvalFunc_COLSetZoneTag_C(self, 2, 4);
    return AI_Cl_CompiledDone;
}

int Sector_trk_Init()
{
    OBJ_tdst_GameObject* self = Self();
    Vars v(AI_gpst_CurrentInstance);
    if (!v.Valid()) return AI_Cl_CompiledDone;
    // The stored status has to be in place before the tests below, which decide from b_Armed and
    // the finished flag whether the sector belongs in the list.
    Sector_fnv_RestoreStatus(self);
    if (!Finished(v))
    {
        OBJ_tdst_GameObject* manager = g_Keys.Object(kManager);
        // A sector that is armed but not listed is added, and one that is listed but not armed is
        // removed, so both flags agree after the start. Finished sectors are left as restored.
        if (v.Get(b_Armed) && !v.Get(b_Registered))
        {
            Sector_Manager_fnv_AddSector(manager, self);
            v.Set(b_Registered, 1);
        }
        else if (!v.Get(b_Armed) && v.Get(b_Registered))
        {
            Sector_Manager_fnv_RemoveSector(manager, self);
            v.Set(b_Registered, 0);
        }
        v.Set(b_RegisteredSeen, v.Get(b_Registered));
    }
    if (v.Get(i_ActionKind) == 5)
    {
        // Cleared before the b_ActOnStart test further down; otherwise a checkpoint would run its
        // save as soon as the level starts.
        v.Set(b_ActOnStart, 0);
        Sector_fnv_StartAtCheckpoint(self);
    }
    if (AI_tdst_Function* removal = g_Keys.Function(kRemove))
        AI_EvalFunc_AIRegisterEvent_C(self, self, kRemovalEvent, removal);
    if (AI_tdst_Function* pump = g_Keys.Function(kMessages)) AI_EvalFunc_AITrackChange_C(0, pump);
    if (v.Get(b_Armed) && v.Get(b_ActOnStart)) ToSlot(kEnter);
    AI_EvalFunc_OBJSetDesignFlags_C(self, kDesignFlag, 0);
    return AI_Cl_CompiledDone;
}

int Sector_trk_OnRemove()
{
    OBJ_tdst_GameObject* self = Self();
    Vars v(AI_gpst_CurrentInstance);
    // The status is saved while b_Registered is still set, so the record keeps the sector as
    // listed and the next restore lists it again.
    Sector_fnv_SaveStatus(self);
    // The manager clears its alive word when it is removed itself; if it went first, its list is
    // no longer touched.
    if (v.Valid() && v.Get(b_Registered) && enemy::WordOf(g_Keys.Object(kGameState), kManagerAlive))
        Sector_Manager_fnv_RemoveSector(g_Keys.Object(kManager), self);
    return AI_Cl_CompiledDone;
}

int Sector_trk_Save()
{
    Sector_fnv_SaveStatus(Self());
    return AI_Cl_CompiledDone;
}

// ---------------------------------------------------------------- procedures

void Sector_fnv_SaveStatus(OBJ_tdst_GameObject* sector)
{
    Vars v(AI_InstanceOfObject(sector));
    if (!v.Valid() || v.Get(k_OwnerKey) == -1) return;
    AI2C_ScopedTarget scope(sector);
    const int32_t f = v.Get(i_StatusFlags);
    AI_EvalFunc_FACTInitKey_C(v.Get(k_OwnerKey));
    // The integer goes to the record opened by the call before, so the order matters. Armed and
    // registered are packed from their variables, while finished and fired keep their own bit
    // positions, so restoring can copy them with a mask.
    AI_EvalFunc_FACTSetInteger_C((v.Get(b_Armed) ? kStoredArmed : 0) | (v.Get(b_Registered) ? kStoredRegistered : 0) |
                                 (f & kFinished) | (f & kFired));
}

void Sector_fnv_RestoreStatus(OBJ_tdst_GameObject* sector)
{
    Vars v(AI_InstanceOfObject(sector));
    if (!v.Valid()) return;
    AI2C_ScopedTarget scope(sector);
    if (v.Get(k_OwnerKey) == -1)
    {
        enemy::Report("Sector_fnv_RestoreStatus",
                      "Sector: The Owner's Key is not set. The sector status will act as if it was the first time",
                      sector);
        return;
    }
    // Without a record, or without flag 0x20 on it, the variables keep their starting values. The
    // flag is asked for after a successful load, since that call names no key.
    if (!AI_EvalFunc_FACTLoadKey_C(v.Get(k_OwnerKey)) || !AI_EvalFunc_FACTHasFlags_C(0x20)) return;
    const int32_t stored = AI_EvalFunc_FACTGetInteger_C();
    v.Set(b_Armed, (stored & kStoredArmed) ? 1 : 0);
    v.Set(b_Registered, (stored & kStoredRegistered) ? 1 : 0);
    if (v.Get(b_Registered)) Sector_Manager_fnv_AddSector(g_Keys.Object(kManager), sector);
    v.Set(b_RegisteredSeen, v.Get(b_Registered));
    v.Set(i_StatusFlags, (v.Get(i_StatusFlags) & ~(kFinished | kFired)) | (stored & (kFinished | kFired)));
}

// Runs the enter action without going through the manager, whether or not the sector is listed. A
// one-shot sector with no repeat time is marked finished again by the very run this starts.
void Sector_fnv_Activate(OBJ_tdst_GameObject* sector)
{
    Vars v(AI_InstanceOfObject(sector));
    if (!v.Valid()) return;
    AI2C_ScopedTarget scope(sector);
    SetFlag(v, kFinished | kFired, false);
    ToSlot(kEnter);
    AI_EvalFunc_OBJSetDesignFlags_C(sector, 0, kDesignFlag);
}

// Takes the same route as Sector_fnv_Activate, with the status bits given as a number; for kind 5
// the enter action in slot 4 is then the checkpoint save.
void Checkpoint_fnv_Activate(OBJ_tdst_GameObject* sector)
{
    Vars v(AI_InstanceOfObject(sector));
    if (!v.Valid()) return;
    AI2C_ScopedTarget scope(sector);
    SetFlag(v, 0x2001, false);
    ToSlot(kEnter);
    AI_EvalFunc_OBJSetDesignFlags_C(sector, 0, kDesignFlag);
}

void Sector_fnb_IsArmed(OBJ_tdst_GameObject* sector, int32_t* out)
{
    const Vars v(AI_InstanceOfObject(sector));
    *out = v.Valid() ? v.Get(b_Armed) : 0;
}

void Sector_fni_GetId(OBJ_tdst_GameObject* sector, int32_t* out)
{
    // An invalid block gives -1, which Sector_Manager_fnv_NotifyListeners takes as a sector with
    // no id to report.
    const Vars v(AI_InstanceOfObject(sector));
    *out = v.Valid() ? v.Get(i_SectorId) : -1;
}

void Sector_fni_GetIgnoredActors(OBJ_tdst_GameObject* sector, int32_t* out)
{
    const Vars v(AI_InstanceOfObject(sector));
    // A mask outside 1 to 3 counts as 0 instead of being cut down to its low bits: 3 ignores both
    // hero and companion, but 7 ignores neither.
    const int32_t mask = v.Valid() ? v.Get(i_IgnoredActors) : 0;
    *out = mask >= 1 && mask <= 3 ? mask : 0;
}

void Sector_fnv_StartAtCheckpoint(OBJ_tdst_GameObject* sector)
{
    Vars v(AI_InstanceOfObject(sector));
    if (!v.Valid()) return;
    AI2C_ScopedTarget scope(sector);
    v.Set(b_ActOnStart, 0);
    OBJ_tdst_GameObject* g = g_Keys.Object(kGameState);
    const int32_t stored = enemy::WordOf(g, kStoredCheckpoint);
    // Once a start has set this word, the other checkpoints stop here and can't move the hero
    // again.
    if (enemy::WordOf(g, kStartDone)) return;
    if (v.Get(i_CheckpointId) == stored)
        enemy::SetWordOf(g, kSecondStart, 1), enemy::SetWordOf(g, kStartDone, 1);
    else
    {
        // A checkpoint whose id doesn't match starts only when nothing is stored (-1) and it is
        // marked as the default. With 7 stored, checkpoint 3 returns here even if it is the
        // default.
        if (stored != -1 || !v.Get(b_DefaultStart)) return;
        if (v.Get(k_MapKey) == enemy::WordOf(g, kFirstMap))
            enemy::SetWordOf(g, kStartDone, 1);
        else
            enemy::SetWordOf(g, kSecondStart, 1);
    }
    // This follows the map comparison above, which on the very first default start therefore still
    // sees 0. The main menu test further down needs the word filled in.
    if (enemy::WordOf(g, kFirstMap) == 0)
    {
        enemy::SetWordOf(g, kFirstMap, v.Get(k_MapKey));
        enemy::SetWordOf(g, kFirstMapCopy, v.Get(k_MapKey));
    }
    enemy::SetWordOf(g, kStoredCheckpoint, v.Get(i_CheckpointId));
    enemy::SetWordOf(g, kStoredMap, v.Get(k_MapKey));
    enemy::SetWordOf(g, kExtra, v.Get(i_CheckpointExtra));
    // With no start object set, the sector itself serves as one, so the hero is placed at the
    // checkpoint.
    if (!v.Get(o_HeroStart)) v.Set(o_HeroStart, enemy::RefOf(sector));
    OBJ_tdst_GameObject* hero = AI_EvalFunc_AIGetMainActor_C(0);
    // A missing hero is reported but doesn't end the start: the sounds, the rewind time and the
    // companion are still handled.
    if (hero)
        PlaceHero(v, sector, hero);
    else
        enemy::Report("Sector_fnv_StartAtCheckpoint", "AI Error: No Main Actor Available");
    StartSounds(v, sector);
    VCR_Manager_fnv_RaiseAvailableTime(g_Keys.Object(kVcr), kStartRewindTime);
    if (uint32_t(enemy::WordOf(g, kFirstMap)) != kMainMenuMap)
    {
        AI_EvalFunc_SFXCreateType25_C(0, 0.0f, 0.5f, 0.5f);
        Global_fnv_RaiseControlLock(g_Keys.Object(kGlobal), kStartControlLock);
    }
    if (hero) Kaelor_fnv_EquipWeapon(hero, AI2C_RefToObject(v.Get(o_HeroWeapon)), v.Get(i_HeroWeaponKind));
    if (OBJ_tdst_GameObject* companion = AI_EvalFunc_AIGetMainActor_C(1)) PlaceCompanion(v, companion);
}

void Sector_fno_FindActivator(OBJ_tdst_GameObject* sector, OBJ_tdst_GameObject** out)
{
    *out = nullptr;
    if (!sector) return;
    AI2C_ScopedTarget scope(sector);
    constexpr int32_t kConsidered = 5, kRoom = 16;
    uint32_t words[kRoom] = {};
    const AI_tdst_ObjectArray list{reinterpret_cast<uint8_t*>(words), uint32_t(kRoom)};
    int32_t n = AI_EvalFunc_COLGetCollidingObjects_C(sector, &list, 2, 2, -1, 0, 0);
    // The buffer has room for 16 objects but only the first 5 are looked at; a larger count is
    // reported and cut to 5.
    if (n > kConsidered)
    {
        enemy::Report("Sector_fno_FindActivator", "Array out of bound", sector);
        n = kConsidered;
    }
    for (int32_t i = 0; i < n; ++i)
    {
        OBJ_tdst_GameObject* o = AI_ValueToObject(words[i]);
        // An entry without an object is given tag 4 so that the test below skips it. The first
        // object with any tag but 4 or 8 wins, and out stays null if there is none.
        const int32_t tag = o ? AI_EvalFunc_COLGetZoneTag_C(o, 2) : 4;
        if (tag != 4 && tag != 8)
        {
            *out = o;
            return;
        }
    }
}
