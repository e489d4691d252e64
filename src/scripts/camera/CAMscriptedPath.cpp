// Scripted cameras: a path object whose event tracks play an in-game
// cinematic. A start arms it and asks the camera manager for its
// scripted-camera state; the manager's message 110 lets the play behaviour
// (track slot 2) begin: the game camera hangs on the path, the actors are
// set up, the letterbox goes up and the player may skip after a second.
// When the tracks end (or are skipped) everything is given back, the
// starter, the listeners and the interactive-object manager are told, and
// the saved word records that the cinematic was seen.

#include "scripts/camera/CAMcommon.h"
#include "scripts/camera/CAMinternal.h"
#include "scripts/camera/CAMprocs.h"

#include "ai/AIfactory.h"
#include "ai/AIhandles.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFanim.h"
#include "ai/functions/AIFcolzones.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFevents.h"
#include "ai/functions/AIFfactory.h"
#include "ai/functions/AIFinput.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjflags.h"
#include "ai/functions/AIFobjhierarchy.h"
#include "ai/functions/AIFobjorient.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIFsfx.h"
#include "ai/functions/AIFsound.h"
#include "ai/functions/AIFtime.h"
#include "ai/functions/AIFworld.h"
#include "scripts/encounters/EncounterAliases.h"
#include "scripts/encounters/rewind/VCRManagerProcs.h"
#include "scripts/objects/IOManagerProcs.h"
#include "scripts/flow/FLWaliases.h"
#include "sdk/ERRors/ERRlog.h"

using namespace cam;

namespace
{
constexpr uint32_t kVcrManagerKey = 0x0a000411u, kIoManagerKey = 0xb60024a9u;
// These must equal the keys in the compiled table of CAMregistry.cpp, since slots are bound and
// the removal function is found by key.
constexpr uint32_t kProcessMessagesKey = 0x3200026bu, kPlayKey = 0x32000274u, kOnRemoveKey = 0x03011bdbu;
constexpr int32_t kFlashSound = int32_t(0xf006009cu);
constexpr float kLetterbox = 0.13964f;
constexpr int32_t kDesignWaiting = 0x4000;
constexpr uint32_t kGameStateCamManagerAlive = 224, kStarterEndTrigger = 56;
constexpr int32_t kCineStart = 2, kCineEnd = 3;

// The registered functions take no parameters and work on the current AI object. They give up when
// this returns null.
PathVars* Current(const char* name)
{
    return PathOf(AI_gpst_CurrentGameObject, name);
}

/// Message 7 to every AI object: the cinematic starts (2) or ends (3).
void TellAll(OBJ_tdst_GameObject* path, int32_t what, int32_t value4)
{
    AI_tdst_Message m{};
    AI_EvalFunc_MSGClear_C(&m);
    m.ul_Sender = AI_ObjectToValue(path);
    m.l_Id = 7;
    m.l_Int1 = what;
    m.l_Int2 = value4;
    AI_EvalFunc_MSGSendAll_C(&m);
}

// Sends to one receiver, where TellAll reaches every object. The two values go into l_Int1 and
// l_Int2.
void SendCleared(OBJ_tdst_GameObject* path, OBJ_tdst_GameObject* to, int32_t id, int32_t value3, int32_t value4)
{
    AI_tdst_Message m{};
    AI_EvalFunc_MSGClear_C(&m);
    m.ul_Sender = AI_ObjectToValue(path);
    m.l_Id = id;
    m.l_Int1 = value3;
    m.l_Int2 = value4;
    AI_EvalFunc_MSGSend_C(to, &m);
}

/// The music time kept for a later resume.
void StoreMusicTime()
{
    AI_EvalFunc_SNDMusicStoreTime_C();
}
void ClearMusicTime()
{
    AI_EvalFunc_SNDMusicClearTime_C();
}

void SetLetterbox(float value)
{
    Camera_fnv_SetLetterbox(KeyObject(kCameraObjectKey), value);
}

/// The path tracks the music: a slower clock while the tracks run ahead of
/// it, given up for good once they fall behind.
void SyncToMusic(OBJ_tdst_GameObject* path, PathVars& p)
{
    // While the music time is negative, the offset follows the track time. If it was 5.0 when the
    // music started and the music is now at 2.0, the tracks are compared with 7.0: at 7.1 they are
    // ahead and the clock goes to 0.9, at 6.9 they are behind and the clock returns to 1.0. The
    // offset then becomes -1, which keeps later runs out of the slowing branch unless the music
    // time turns negative again and rewrites it.
    const float music = AI_GetMusicTime(), tracks = AI_EvalFunc_EVEObjectGetTime_C(path);
    if (music < 0.0f)
    {
        p.mf_MusicOffset = tracks;
        // A value of 1.0 means one of the two branches below has already run and may have changed
        // the clock, so it is put back here.
        if (p.mf_MusicSync == 1.0f)
        {
            AI_EvalFunc_TIMESetScale_C(1.0f);
            ClearMusicTime();
        }
    }
    else if (p.mf_MusicOffset >= 0.0f && (music == 0.0f || music + p.mf_MusicOffset <= tracks))
    {
        p.mf_MusicSync = 1.0f;
        AI_EvalFunc_TIMESetScale_C(0.9f);
    }
    else
    {
        AI_EvalFunc_TIMESetScale_C(1.0f);
        StoreMusicTime();
        p.mf_MusicOffset = -1.0f;
        p.mf_MusicSync = 1.0f;
    }
}

// Runs once per cinematic, from the play behaviour when ScriptedPath_fnb_CanStart agrees. What it
// changes is undone by End, or in part by ScriptedPath_fnv_Abort.
void Begin(OBJ_tdst_GameObject* path, PathVars& p)
{
    OBJ_tdst_GameObject* camera = KeyObject(kCameraObjectKey);
    if (p.mb_StartFade) AI_EvalFunc_SFXCreateType25_C(p.mi_StartFadeColour, 0.0f, 1.0f, 0.0f);
    Camera_fnv_SetTimeScale(camera, 1.0f, 1);
    if (camera)
    {
        // The camera takes the path's position and axes before it is attached, so it starts
        // exactly on the path and then moves with it.
        const MATH_tdst_Vector at = PosOf(path), sight = SightOf(path);
        MATH_tdst_Vector up;
        AI_EvalFunc_OBJGetUp_C(path, &up);
        AI_EvalFunc_OBJSetPos_C(camera, &at);
        AI_EvalFunc_OBJSetSightUp_C(camera, &sight, &up);
        AI_EvalFunc_OBJAttachToFather_C(camera, path);
    }
    AI_EvalFunc_SFXDeleteAllDynamic_C();
    AI_EvalFunc_EVEObjectStartAll_C(path);
    ScriptedPath_fnv_SetupActors(path);
    // From now on the play behaviour no longer asks whether it can start, which keeps Begin from
    // running again on the next pass.
    p.mb_Playing = 1;
    Global_fnv_RaiseCinematicCount(KeyObject(kGlobalObjectKey));
    TellAll(path, kCineStart, p.mb_EndNotify);
    // Remembers whether this cinematic put the letterbox up. One that was already showing is left
    // alone, both here and when the cinematic ends.
    p.mb_LetterboxSet = 0;
    if (AI_EvalFunc_WORGetLetterbox_C() == 0.0f)
    {
        p.mb_LetterboxSet = 1;
        SetLetterbox(kLetterbox);
    }
    // Seconds during which a skip is ignored. The play behaviour counts them down by frame time.
    p.mf_SkipBlock = 1.0f;
    VCR_Manager_fnv_RaiseAvailableTime(KeyObject(kVcrManagerKey), 1.0f);
}

/// The player's skip: action 0 just pressed where skipping is allowed, or
/// actions 0 and 2 held together under the alternative keys.
bool SkipAsked(const PathVars& p)
{
    // Only this first way depends on mb_SkipAllowed. The held pair below works without it, as long
    // as the game state's word is not zero.
    if (p.mb_SkipAllowed && AI_EvalFunc_INOIsActionJustPressed_C(0, 0)) return true;
    return WordOf(KeyObject(kGameStateObjectKey), nb::kGameStateAltCameraKeys) != 0 &&
           AI_EvalFunc_INOIsActionDown_C(0, 0) && AI_EvalFunc_INOIsActionDown_C(0, 2);
}

/// The controlled objects' state after the cinematic.
void ControlledAfter(const PathVars& p)
{
    // Up to four objects, with empty entries passed over. mab_InactiveAfter has the same index as
    // mao_Controlled.
    for (int i = 0; i < 4; ++i)
    {
        OBJ_tdst_GameObject* o = p.mao_Controlled[i] ? AI2C_RefToObject(p.mao_Controlled[i]) : nullptr;
        if (!o) continue;
        const int32_t inactive = p.mab_InactiveAfter[i];
        AI_EvalFunc_OBJSetInactive_C(o, inactive);
        // For objects with identity flag 0x100 the collision objects follow the activity: an
        // active one passes all bits as the first argument, an inactive one passes them as the
        // second.
        if (AI_EvalFunc_OBJTestIdentityFlags_C(o, 0x100))
            AI_EvalFunc_COLChangeActiveCobs_C(o, inactive == 0 ? -1 : 0, inactive == 0 ? 0 : -1);
    }
}

// Runs in the same pass that sets mb_Finished. The slot is cleared last, so everything before it
// is done while the play behaviour is still bound.
void End(OBJ_tdst_GameObject* path, PathVars& p)
{
    Camera_fnv_SetTimeScale(KeyObject(kCameraObjectKey), 1.0f, 1);
    ScriptedPath_fnv_RestoreActors(path);
    AI_EvalFunc_SFXDeleteAllDynamic_C();
    // Must come after ScriptedPath_fnv_RestoreActors, which sets the saved action again. In the
    // reverse order that would replace action 2.
    for (int i = 0; i < 10; ++i)
        if (OBJ_tdst_GameObject* a = p.mab_Action2AtEnd[i] ? AI2C_RefToObject(p.mao_Actors[i]) : nullptr)
            AI_EvalFunc_ACTSetAction_C(a, 2);
    ControlledAfter(p);
    OBJ_tdst_GameObject* global = KeyObject(kGlobalObjectKey);
    Global_fnv_LowerCinematicCount(global);
    // Two flags share one number: mb_EndNotify is worth 1 and mb_HeroKeepsState is worth 2, so
    // with both set the receivers get 3.
    TellAll(path, kCineEnd, p.mb_EndNotify + 2 * p.mb_HeroKeepsState);
    if (p.mb_LetterboxSet) SetLetterbox(0.0f);
    // The starter gets message 2 with its own trigger word as the first value. The second value
    // tells it whether the player skipped.
    if (OBJ_tdst_GameObject* starter = p.mo_Starter ? AI2C_RefToObject(p.mo_Starter) : nullptr)
        SendCleared(path, starter, 2, WordOf(starter, kStarterEndTrigger), p.mb_Skipped);
    for (int i = 0; i < 3; ++i)
        if (OBJ_tdst_GameObject* l = p.mao_EndListeners[i] ? AI2C_RefToObject(p.mao_EndListeners[i]) : nullptr)
            AI_EvalFunc_MSGSendId2_C(l, p.mai_EndListenerMessage[i], 0, 0);
    Global_fnv_ResetActorStates(global);
    // A value of -1 means there is nothing to announce to the interactive-object manager.
    if (p.mi_NotifyValue != -1)
    {
        AI_tdst_Message notice{};
        notice.ul_Sender = AI_ObjectToValue(path);
        notice.l_Id = 2;
        notice.l_Int1 = 352;
        notice.l_Int2 = p.mi_NotifyValue;
        IO_Manager_fnv_NotifyListeners(KeyObject(kIoManagerKey), &notice);
    }
    Global_fnv_ResetActorStates(global);
    VCR_Manager_fnv_RaiseAvailableTime(KeyObject(kVcrManagerKey), 1.0f);
    // Needs mb_Finished, which is already set. Slot 2 is still bound at this point, and
    // ScriptedPath_fnv_SaveState looks at that when it decides on the 0x200 bit.
    ScriptedPath_fnv_SaveState(path, 0);
    // In mode 3 the first viewing can't be skipped this way and later ones can.
    // ScriptedPath_fnv_LoadState derives the same permission from the saved word.
    if (p.mi_ReplayMode == 3) p.mb_SkipAllowed = 1;
    // Without a key no record was bound, and there is nothing to back up.
    if (p.mk_FactoryKey != 0xFFFFFFFFu) AI_Factory_BackupCurrent();
    AI_EvalFunc_AITrackClear_C(2);
}
}  // namespace

// ---------------------------------------------------------------- procedures

void ScriptedPath_fnv_Start(OBJ_tdst_GameObject* path, OBJ_tdst_GameObject* starter)
{
    // Arms the path, asks the manager for its state and binds the play behaviour to slot 2. A
    // stopped path ignores the request.
    LayoutTarget<PathVars> t(path, PathOf(path, "ScriptedPath_fnv_Start"));
    if (!t || t.V().mb_Stopped) return;
    PathVars& p = t.V();
    // A null starter keeps the one already stored. The message handler relies on this when it
    // calls Start again without knowing who asked first.
    if (starter) p.mo_Starter = AI_ObjectToValue(starter);
    p.mb_Armed = 1;
    CAM_Manager_fn_RequestScriptedCamera(KeyObject(kManagerKey), path);
    // Clears what an earlier run left in the music sync, since an offset of -1 would keep the
    // clock from being slowed.
    p.mf_MusicOffset = 0.0f;
    p.mf_MusicSync = 0.0f;
    AI_EvalFunc_OBJSetDesignFlags_C(path, 0, kDesignWaiting);
    BindSlot(2, kPlayKey);
}

// Only raises a flag. A cinematic that is already playing goes on, because the play behaviour
// reads the flag through ScriptedPath_fnb_CanStart and asks that only while mb_Playing is 0.
void ScriptedPath_fnv_Stop(OBJ_tdst_GameObject* path)
{
    LayoutTarget<PathVars> t(path, PathOf(path, "ScriptedPath_fnv_Stop"));
    if (t) t.V().mb_Stopped = 1;
}

// Three conditions must hold: not stopped, not finished and armed. Playing is not among them, so
// the play behaviour checks mb_Playing itself before asking.
void ScriptedPath_fnb_CanStart(OBJ_tdst_GameObject* path, int32_t* out)
{
    *out = 0;
    LayoutTarget<PathVars> t(path, PathOf(path, "ScriptedPath_fnb_CanStart"));
    if (t) *out = t.V().mb_Stopped == 0 && t.V().mb_Finished != 1 && t.V().mb_Armed ? 1 : 0;
}

void ScriptedPath_fnb_IsPlaying(OBJ_tdst_GameObject* path, int32_t* out)
{
    *out = 0;
    LayoutTarget<PathVars> t(path, PathOf(path, "ScriptedPath_fnb_IsPlaying"));
    if (t) *out = t.V().mb_Playing;
}

void ScriptedPath_fnb_IsFinished(OBJ_tdst_GameObject* path, int32_t* out)
{
    *out = 0;
    LayoutTarget<PathVars> t(path, PathOf(path, "ScriptedPath_fnb_IsFinished"));
    if (t) *out = t.V().mb_Finished;
}

// Breaks off a cinematic without waiting for its tracks. It resets the clock and the tracks, sends
// the same end message as End, and lowers the letterbox only if this cinematic raised it.
void ScriptedPath_fnv_Abort(OBJ_tdst_GameObject* path)
{
    LayoutTarget<PathVars> t(path, PathOf(path, "ScriptedPath_fnv_Abort"));
    if (!t) return;
    PathVars& p = t.V();
    AI_EvalFunc_TIMESetScale_C(1.0f);
    ClearMusicTime();
    // The manager is asked to end its scripted camera only while the game state's word for it is
    // not zero. mb_Skipped is set before that call.
    if (WordOf(KeyObject(kGameStateObjectKey), kGameStateCamManagerAlive))
    {
        p.mb_Skipped = 1;
        CAM_Manager_fn_EndScriptedCamera(KeyObject(kManagerKey));
    }
    AI_EvalFunc_EVEObjectResetAll_C(path);
    TellAll(path, kCineEnd, p.mb_EndNotify + 2 * p.mb_HeroKeepsState);
    if (p.mb_LetterboxSet) SetLetterbox(0.0f);
    AI_EvalFunc_AITrackClear_C(2);
    AI_EvalFunc_OBJSetDesignFlags_C(path, kDesignWaiting, 0);
}

// Stops first, so that a start request arriving later is refused, then aborts if the cinematic is
// under way.
void ScriptedPath_fnv_End(OBJ_tdst_GameObject* path)
{
    LayoutTarget<PathVars> t(path, PathOf(path, "ScriptedPath_fnv_End"));
    if (!t) return;
    ScriptedPath_fnv_Stop(path);
    if (t.V().mb_Playing) ScriptedPath_fnv_Abort(path);
}

// Builds the word that ScriptedPath_fnv_LoadState reads back: bit 1 for seen, bit 2 for armed and
// bit 9 (0x200) for the modes that replay. With no key set it logs and leaves the old word as it
// was.
void ScriptedPath_fnv_SaveState(OBJ_tdst_GameObject* path, int32_t forced)
{
    LayoutTarget<PathVars> t(path, PathOf(path, "ScriptedPath_fnv_SaveState"));
    if (!t) return;
    PathVars& p = t.V();
    if (p.mk_FactoryKey == 0xFFFFFFFFu)
    {
        ERR_LogPrintf("Scripted Path: The Owner's Key is not set. The cinematic will act as if it was the first time\n");
        return;
    }
    const int32_t key = int32_t(p.mk_FactoryKey);
    // A key that can't be loaded gets a new record, so the first save works as well.
    if (!AI_EvalFunc_FACTLoadKey_C(key)) AI_EvalFunc_FACTInitKey_C(key);
    int32_t w = 0;
    // An unfinished cinematic counts as seen only on a forced save while it plays, and only if
    // mb_SaveIfInterrupted allows it.
    if (p.mb_Finished || (p.mb_SaveIfInterrupted && p.mb_Playing && forced))
    {
        // Bit 1 is set either way, while bit 0 flips between saves. From a word of 0, a finished
        // and armed path saves 3 | 4 = 7, and its next save gives 2 | 4 = 6.
        w = (p.mi_SavedWord & 1) == 0 ? 3 : 2;
        // A forced save adds the bit at once. Otherwise mb_SaveIfInterrupted must be set and slot
        // 2 must no longer run the play behaviour, so the save inside End does not add it but a
        // later one can.
        if (forced || (p.mb_Finished && p.mb_SaveIfInterrupted && !SlotRuns(2, kPlayKey))) w |= 0x200;
    }
    if (p.mb_Armed) w |= 4;
    // Once saved, 0x200 is carried into each new word. This reads the previous word, so it must
    // come before the assignment below.
    if (p.mi_SavedWord & 0x200) w |= 0x200;
    p.mi_SavedWord = w;
    AI_EvalFunc_FACTSetInteger_C(w);
}

// Turns the saved word into the finished, armed and skip flags, according to the replay mode.
void ScriptedPath_fnv_LoadState(OBJ_tdst_GameObject* path)
{
    LayoutTarget<PathVars> t(path, PathOf(path, "ScriptedPath_fnv_LoadState"));
    if (!t) return;
    PathVars& p = t.V();
    if (p.mk_FactoryKey == 0xFFFFFFFFu)
    {
        ERR_LogPrintf("Scripted Path: The owner key is not set for this object\n");
        return;
    }
    // If the record can't be loaded or lacks flag 0x20, the function returns here and the path
    // keeps the values it already has.
    if (!AI_EvalFunc_FACTLoadKey_C(int32_t(p.mk_FactoryKey)) || !AI_EvalFunc_FACTHasFlags_C(0x20)) return;
    const int32_t w = AI_EvalFunc_FACTGetInteger_C();
    p.mi_SavedWord = 0;
    p.mb_Finished = 0;
    const int32_t seen1 = (w >> 1) & 1, seen9 = (w >> 9) & 1;
    // Modes 0 and 1 are finished once bit 1 is set, so they play once. Modes 2 to 4 wait for bit 9
    // and can play again until then. A word of 7 in mode 3 gives seen1 = 1 and seen9 = 0: the
    // cinematic may replay and may be skipped.
    switch (p.mi_ReplayMode)
    {
    case 0: p.mb_SkipAllowed = 0, p.mb_Finished = seen1; break;
    case 1: p.mb_SkipAllowed = 1, p.mb_Finished = seen1; break;
    case 2: p.mb_SkipAllowed = 0, p.mb_Finished = seen9; break;
    case 3: p.mb_SkipAllowed = seen1, p.mb_Finished = seen9; break;
    case 4: p.mb_SkipAllowed = 1, p.mb_Finished = seen9; break;
    default: break;
    }
    p.mb_Armed = (w >> 2) & 1;
    // A finished cinematic won't play again, so its actors and controlled objects are put directly
    // into their end state.
    if (p.mb_Finished) ScriptedPath_fnv_ApplyFinalState(path);
    p.mi_SavedWord = w;
}

// ---------------------------------------------------------------- registered functions

int ScriptedPath_trk_Init()
{
    // Prepares a path before any saved state is applied: it enables messages, clears the flags and
    // binds the message handler to slot 0.
    OBJ_tdst_GameObject* path = AI_gpst_CurrentGameObject;
    PathVars* p = Current("ScriptedPath_trk_Init");
    if (!p) return AI_Cl_CompiledDone;
    AI_EvalFunc_MSGEnable_C(path);
    AI_EvalFunc_OBJSetDesignFlags_C(path, kDesignWaiting, 0);
    p->mb_Playing = p->mb_Finished = p->mb_SkipAllowed = 0;
    // The state meant for the cinematic is applied here, at initialisation, and not in Begin.
    // ControlledAfter or ScriptedPath_fnv_ApplyFinalState later replaces it.
    for (int i = 0; i < 4; ++i)
    {
        OBJ_tdst_GameObject* o = p->mao_Controlled[i] ? AI2C_RefToObject(p->mao_Controlled[i]) : nullptr;
        if (!o) continue;
        const int32_t inactive = p->mab_InactiveDuring[i];
        AI_EvalFunc_OBJSetInactive_C(o, inactive);
        if (AI_EvalFunc_OBJTestIdentityFlags_C(o, 0x100))
            AI_EvalFunc_COLChangeActiveCobs_C(o, inactive == 0 ? -1 : 0, inactive == 0 ? 0 : -1);
    }
    // Matches the skip permission that ScriptedPath_fnv_LoadState gives these two modes, so it
    // also holds when there is no record to load.
    if (p->mi_ReplayMode == 1 || p->mi_ReplayMode == 4) p->mb_SkipAllowed = 1;
    if (p->mk_FactoryKey == 0xFFFFFFFFu)
        ERR_LogPrintf("Scripted Path: object 0x%08x has no owner key\n", AI_ObjectToValue(path));
    BindSlot(0, kProcessMessagesKey);
    return AI_Cl_CompiledDone;
}

int ScriptedPath_trk_Restore()
{
    OBJ_tdst_GameObject* path = AI_gpst_CurrentGameObject;
    PathVars* p = Current("ScriptedPath_trk_Restore");
    if (!p) return AI_Cl_CompiledDone;
    // Must come first: it refreshes mi_SavedWord, which the actor and auto-start choices below
    // depend on.
    ScriptedPath_fnv_LoadState(path);
    const int32_t w = p->mi_SavedWord;
    for (int i = 0; i < 10; ++i)
    {
        OBJ_tdst_GameObject* a = p->mao_Actors[i] ? AI2C_RefToObject(p->mao_Actors[i]) : nullptr;
        if (!a) continue;
        // Modes 2 to 4 go by bit 0x200: set, it selects action 2 as at the end, and clear, action
        // 1 for a reload. Modes 0 and 1 go by bit 1 and have no reload action.
        if (p->mi_ReplayMode >= 2 && p->mi_ReplayMode <= 4)
        {
            if ((w & 0x200) && p->mab_Action2AtEnd[i])
                AI_EvalFunc_ACTSetAction_C(a, int32_t(0x80000002u));
            else if (!(w & 0x200) && p->mab_ActionOnReload[i])
                AI_EvalFunc_ACTSetAction_C(a, int32_t(0x80000001u));
        }
        else if ((p->mi_ReplayMode == 0 || p->mi_ReplayMode == 1) && (w & 2) && p->mab_Action2AtEnd[i])
            AI_EvalFunc_ACTSetAction_C(a, 2);
    }
    // Mode 0 arms the path and asks for the camera, unless the saved word says the cinematic was
    // seen. Mode 2 only arms it, and any other mode disarms it.
    if (p->mb_AutoStart)
    {
        if (p->mi_AutoStartMode != 0)
            p->mb_Armed = p->mi_AutoStartMode == 2 ? 1 : 0;
        else if (!(w & 2))
        {
            p->mb_Armed = 1;
            // Slot 2 is not bound here. That happens in ScriptedPath_fnv_Start, once a start
            // message reaches the handler.
            CAM_Manager_fn_RequestScriptedCamera(KeyObject(kManagerKey), path);
        }
    }
    // Event 6 runs ScriptedPath_fnv_OnRemove. If the key finds no function, nothing is registered.
    if (AI_tdst_Function* onRemove = KeyFunction(kOnRemoveKey)) AI_EvalFunc_AIRegisterEvent_C(path, path, 6, onRemove);
    return AI_Cl_CompiledDone;
}

int ScriptedPath_trk_ProcessMessages()
{
    OBJ_tdst_GameObject* path = AI_gpst_CurrentGameObject;
    if (!Current("ScriptedPath_trk_ProcessMessages")) return AI_Cl_CompiledDone;
    // Empties the queue in one pass, taking the last message first. Messages that match no case
    // are dropped.
    while (AI_EvalFunc_MSGCount_C(path) > 0)
    {
        // A copy, so whatever the handlers do to the queue can't change the message being tested.
        const AI_tdst_Message m = *AI_EvalFunc_MSGTakeLast_C(path);
        if (m.l_Id == 2 && m.l_Int1 == 207)
            ScriptedPath_fnv_Stop(path);
        else if ((m.l_Id == 2 && m.l_Int1 == 206) || m.l_Id == 104 || m.l_Id == 110 || m.l_Id == 111)
            ScriptedPath_fnv_Start(path, nullptr);
        else if (m.l_Id == 7 && m.l_Int1 == 1)
            ScriptedPath_fnv_SaveState(path, 1);
    }
    return AI_Cl_CompiledDone;
}

// One pass of the cinematic. It either begins, or it syncs to the music, updates the camera's
// axes, and looks for the end of the tracks or a skip.
int ScriptedPath_bhv_Play()
{
    OBJ_tdst_GameObject* path = AI_gpst_CurrentGameObject;
    PathVars* p = Current("ScriptedPath_bhv_Play");
    if (!p) return AI_Cl_CompiledDone;
    int32_t canStart = 0;
    if (p->mb_Playing == 0) ScriptedPath_fnb_CanStart(path, &canStart);
    if (canStart == 1)
    {
        // Returns at once, so the test for stopped tracks is first made on a later pass than the
        // one that started them.
        Begin(path, *p);
        return AI_Cl_CompiledDone;
    }
    SyncToMusic(path, *p);
    if (p->mb_DriveCameraSight)
        if (CameraVars* c = CameraOf(KeyObject(kCameraObjectKey), "ScriptedPath_bhv_Play"))
        {
            c->mv_Sight = SightOf(path);
            AI_EvalFunc_OBJGetUp_C(path, &c->mv_ShakeUp);
        }
    // Tested before the skip, so a cinematic whose tracks have run out counts as finished and not
    // as skipped.
    if (AI_EvalFunc_EVEObjectAllStopped_C(path))
    {
        p->mb_Playing = 0;
        p->mb_Finished = 1;
    }
    else if (p->mf_SkipBlock > 0.0f)
    {
        // Starting from 1.0 with frames of 0.02 seconds, this takes about 50 passes. The skip is
        // first tested on the pass after the value reaches zero.
        p->mf_SkipBlock -= AI_EvalFunc_TIMEGetFrameTime_C();
        if (p->mf_SkipBlock <= 0.0f) p->mf_SkipBlock = 0.0f;
    }
    else if (SkipAsked(*p))
    {
        AI_EvalFunc_SFXCreateType25_C(0xffffff, 0.0f, 0.2f, 0.3f);
        AI_EvalFunc_SNDStopState_C(6);
        AI_EvalFunc_SNDPlay_C(path, 2, kFlashSound);
        AI_EvalFunc_EVEObjectStopAll_C(path);
        // End passes this on to the starter. The other two flags are the same ones a normal finish
        // sets, so both ways share one ending.
        p->mb_Skipped = 1;
        p->mb_Playing = 0;
        p->mb_Finished = 1;
    }
    if (p->mb_Finished) End(path, *p);
    return AI_Cl_CompiledDone;
}

// Bound to the removal event by ScriptedPath_trk_Restore. The state is saved first, then a
// cinematic still playing is aborted so that the clock, letterbox and manager are released.
int ScriptedPath_fnv_OnRemove()
{
    OBJ_tdst_GameObject* path = AI_gpst_CurrentGameObject;
    PathVars* p = Current("ScriptedPath_fnv_OnRemove");
    if (!p) return AI_Cl_CompiledDone;
    ScriptedPath_fnv_SaveState(path, 0);
    if (p->mb_Playing) ScriptedPath_fnv_Abort(path);
    return AI_Cl_CompiledDone;
}

// Not forced, so a cinematic that is still playing is not recorded as seen.
int ScriptedPath_trk_Save()
{
    if (Current("ScriptedPath_trk_Save")) ScriptedPath_fnv_SaveState(AI_gpst_CurrentGameObject, 0);
    return AI_Cl_CompiledDone;
}

int ScriptedPath_trk_StopSlot2()
{
    if (Current("ScriptedPath_trk_StopSlot2")) AI_EvalFunc_AITrackClear_C(2);
    return AI_Cl_CompiledDone;
}
