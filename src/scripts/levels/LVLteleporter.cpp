// The teleporter, the sound trigger, the map-change trigger and the message
// drain. The teleporter's transfer hides the hero at the departure and hands
// his return to the pulse manager's command 110 (flash, arrival, reactivation)
// 0.9 s later; without a pulse manager or an arrival it does not start,
// since nothing would bring the hero back.

#include "ai/AIcompiled.h"
#include "ai/AIhandles.h"
#include "ai/AIload.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFcolzones.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFdynrecord.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjflags.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIFsound.h"
#include "ai/functions/AIFtime.h"
#include "scripts/camera/CAMprocs.h"
#include "scripts/encounters/rewind/VCRManagerProcs.h"
#include "scripts/enemies/EnemyCommon.h"
#include "scripts/levels/LVLmodels.h"
#include "scripts/levels/LVLpulse.h"
#include "scripts/levels/LVLuniverseWords.h"
#include "scripts/levels/LevelVars.h"
#include "scripts/objects/IOManagerProcs.h"
#include "scripts/objects/IOobjectSets.h"

namespace
{
// Turns messages and triggers into level actions, through small functions that run for the current
// object. Start message 110 stamps the time in the teleporter's variables and puts the transfer on
// track 2; the transfer then runs pass after pass until its wait is over, acts once and clears the
// track. References to other objects are shared through g_Refs, so a function that reads them
// calls Refresh first. The sound trigger and the drain work through their whole message queue in
// one run.
constexpr const char* kTeleporter = "Level_Teleporter";
constexpr uint32_t kHeroKey = 0xcc000431u, kVcrKey = 0x0a000411u, kIoManagerKey = 0xb60024a9u,
                   kObjectPairKey = 0x3c0014a9u;
constexpr int32_t kTransferSlot = 2, kStart = 110, kRequest = 2, kActivate = 206, kHeroRequest = 254,
                  kCompletion = 352, kPulseCommand = 8;
constexpr int32_t kHiddenDynFlag = 0x40000;
constexpr float kTransferWait = 0.1f, kReturnDelay = 0.9f, kRewindSeconds = 20.0f;

template <typename T>
T* VarsOf(OBJ_tdst_GameObject* object)
{
    return AI_VariablesAs<T>(object);
}

// A reference of 0 means no object here and gives null without a lookup, so callers need only test
// the pointer.
OBJ_tdst_GameObject* Named(uint32_t ref)
{
    return ref ? AI2C_RefToObject(ref) : nullptr;
}

struct TeleporterRefs
{
    AI2C_KeyCache cache;
    uint32_t hero = 0, vcr = 0, pulse = 0, io = 0, pair = 0, transfer = 0, gameState = 0;
    // Resolves the keys again only when the cache asks for it, so each run can call this first. A
    // reference added to the struct has to be resolved here too, or it stays 0.
    void Refresh()
    {
        if (!cache.Refresh()) return;
        hero = AI_ResolveKey('(', kHeroKey);
        vcr = AI_ResolveKey('(', kVcrKey);
        pulse = AI_ResolveKey('(', lvl::kPulseManagerKey);
        io = AI_ResolveKey('(', kIoManagerKey);
        pair = AI_ResolveKey('(', kObjectPairKey);
        transfer = AI_ResolveKey('\'', lvl::kTeleporterTransferKey);
        gameState = AI_ResolveKey('(', lvl::universe::kObjectKey);
    }
};
TeleporterRefs g_Refs;

// Entry i of both arrays describes one sound, and 0 in sounds marks an empty slot. Kinds 1 and 2
// play on the object; any other kind goes out as a state event, which takes no object.
void PlaySounds(OBJ_tdst_GameObject* self, const int32_t* sounds, const int32_t* kinds, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
    {
        if (sounds[i] == 0) continue;
        if (kinds[i] == 1 || kinds[i] == 2)
            AI_EvalFunc_SNDPlay_C(self, kinds[i], sounds[i]);
        else
            AI_EvalFunc_SNDSetStateEvent_C(kinds[i], sounds[i]);
    }
}
}  // namespace

int Level_Teleporter_OnMessage()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    lvl::TeleporterVars* v = VarsOf<lvl::TeleporterVars>(self);
    g_Refs.Refresh();
    // Empties the queue in one run: messages with another id, or for an object without variables,
    // are taken and dropped.
    while (AI_EvalFunc_MSGCount_C(self) > 0)
    {
        const AI_tdst_Message m = *AI_EvalFunc_MSGTakeLast_C(self);
        if (m.l_Id != kStart || !v) continue;
        // The transfer measures its wait from this stamp, so a further 110 during the wait starts
        // the wait over.
        v->f_MessageTime = AI_EvalFunc_TIMEGet_C();
        if (AI_tdst_Function* transfer = AI_ValueToFunction(g_Refs.transfer))
            AI_EvalFunc_AITrackChange_C(kTransferSlot, transfer);
    }
    return AI_Cl_CompiledDone;
}

int Level_Teleporter_Register()
{
    g_Refs.Refresh();
    int32_t added = 0;
    fnb_AddToObjectPair(AI_ValueToObject(g_Refs.pair), &added, AI_gpst_CurrentGameObject);
    return AI_Cl_CompiledDone;
}

int Level_Teleporter_Transfer()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    lvl::TeleporterVars* v = VarsOf<lvl::TeleporterVars>(self);
    g_Refs.Refresh();
    if (!v) return AI_Cl_CompiledDone;
    OBJ_tdst_GameObject* departure = Named(v->o_Departure);
    // Returning with the track still set repeats the test on the next pass. For a start message at
    // 50.0 s nothing moves before 50.1 s.
    if (!departure || AI_EvalFunc_TIMEGet_C() - v->f_MessageTime < kTransferWait) return AI_Cl_CompiledDone;
    OBJ_tdst_GameObject* hero = AI_ValueToObject(g_Refs.hero);
    OBJ_tdst_GameObject* pulse = AI_ValueToObject(g_Refs.pulse);
    // All three are checked before the hero is touched, so a refusal leaves him as he was. The
    // report names the first one lacking, in the order hero, pulse manager, arrival.
    if (!hero || !pulse || !Named(v->o_Arrival))
    {
        enemy::Report(kTeleporter, !hero    ? "no hero to transfer"
                                   : !pulse ? "no pulse manager to bring the hero back: no transfer"
                                            : "no arrival to bring the hero back to: no transfer",
                      self);
        // Without this the same report would come again on each pass. The departure is kept, so a
        // new 110 can try again.
        AI_EvalFunc_AITrackCurClear_C();
        return AI_Cl_CompiledDone;
    }
    // 1. The hero vanishes at the departure.
    AI_EvalFunc_DYNChangeFlags_C(hero, kHiddenDynFlag, 0);
    MATH_tdst_Vector at{0, 0, 0};
    AI_EvalFunc_OBJGetPos_C(departure, &at);
    AI_EvalFunc_OBJSetPos_C(hero, &at);
    AI_EvalFunc_COLSetZonesOffset_C(hero, &at);
    // The departure is used up: until o_Departure is filled again, a later 110 gets no further
    // than the wait above.
    v->o_Departure = 0;
    AI_EvalFunc_OBJDeactivate_C(hero);
    // 2. What the teleporter tells and grants.
    AI_EvalFunc_MSGSendId2_C(hero, kRequest, kHeroRequest, v->i_HeroValue);
    VCR_Manager_fnv_SetAvailableTime(AI_ValueToObject(g_Refs.vcr), kRewindSeconds);
    if (OBJ_tdst_GameObject* sw = Named(v->o_Switch)) fnv_ActivateFirstObjectSet(sw);
    // The order to bring the hero back carries the arrival's world and reference. It is due 0.9 s
    // from here, so at the earliest 1.0 s after the start message.
    AI_tdst_Message back{};
    back.l_Id = kPulseCommand;
    back.l_Int1 = kStart;
    back.l_Int2 = v->i_ArrivalWorld;
    back.ul_Object2 = v->o_Arrival;
    AI_EvalFunc_MSGSendDelayed_C(pulse, &back, kReturnDelay);
    if (OBJ_tdst_GameObject* notify = Named(v->o_Notify)) AI_EvalFunc_MSGSendId_C(notify, kStart, 0);
    // An event id of -1 means that no listener is told of the completion.
    if (v->i_EventId != -1)
    {
        AI_tdst_Message done{};
        done.l_Id = kRequest;
        done.l_Int1 = kCompletion;
        done.l_Int2 = v->i_EventId;
        done.ul_Sender = enemy::RefOf(self);
        IO_Manager_fnv_NotifyListeners(AI_ValueToObject(g_Refs.io), &done);
    }
    PlaySounds(self, v->ak_Sounds, v->ai_SoundKinds, lvl::kTeleporterSounds);
    AI_EvalFunc_AITrackCurClear_C();
    return AI_Cl_CompiledDone;
}

int Level_SoundTrigger_OnMessage()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    const lvl::SoundTriggerVars* v = VarsOf<lvl::SoundTriggerVars>(self);
    while (AI_EvalFunc_MSGCount_C(self) > 0)
    {
        const AI_tdst_Message m = *AI_EvalFunc_MSGTakeLast_C(self);
        // Without variables the queue is still drained. Unlike in the teleporter, each kind goes
        // to the play call as it is.
        if (!v || m.l_Id != kRequest || m.l_Int1 != kActivate) continue;
        for (int32_t i = 0; i < lvl::kSoundTriggerSounds; ++i)
            if (v->ak_Sounds[i] != 0) AI_EvalFunc_SNDPlay_C(self, v->ai_SoundKinds[i], v->ak_Sounds[i]);
    }
    return AI_Cl_CompiledDone;
}

int Level_MapChangeTrigger_Main()
{
    g_Refs.Refresh();
    // The requested list is fixed, so any object running this asks for the main menu list.
    enemy::SetWordOf(AI_ValueToObject(g_Refs.gameState), lvl::universe::kRequestedList,
                     int32_t(flow::kMainMenuListKey));
    return AI_Cl_CompiledDone;
}

// Takes messages unread until the count is 0, so nothing sent to the object stays queued after a
// run.
int Common_DrainMessages()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    while (AI_EvalFunc_MSGCount_C(self) > 0) AI_EvalFunc_MSGTakeLast_C(self);
    return AI_Cl_CompiledDone;
}
