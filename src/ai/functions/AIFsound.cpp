// AI sound functions (see AIFsound.h).

#include "ai/functions/AIFsound.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "ai/AIhandler.h"
#include "ai/functions/AIFarrayarg.h"
#include "ai/functions/AIfunctions.h"
#include "engine/Sound/SNDinterface.h"
#include "engine/Sound/SNDmusic.h"
#include "engine/Sound/SNDvoice.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/WORld/WORworld.h"
#include "modifier/MDFmodifier.h"
#include "modifier/MDFsoundzone.h"
#include "pc/frontend/PCMenuBridge.h"
#include "sdk/ARRays/ARRtable.h"
#include "sound/SNDinstance.h"

namespace
{
// Connects script calls to the sound interface, the music manager and the voice manager. Plays go
// through one helper that settles which event word is sent, and calls to either manager are made
// only after SND_IsSoundOn has answered yes, with a neutral result otherwise. The one state kept
// here is a stored music time. Functions that only pass their arguments on leave the checks to the
// sound interface. The table at the end binds the script numbers, often straight to engine
// functions, and adding a voice bank has its own handler because it takes an array.
constexpr uint16_t kAddVoiceBank = 0x3de3;

/// The event word is read only while the sound is on (else 0 goes on).
int32_t Play(OBJ_tdst_GameObject* object, int32_t category, int32_t event, int forced)
{
    // With the sound off the call below is still made, with word 0, so SND_PlayEvent decides the
    // answer. SNDPlayTracked and SNDPlayForced depend on this, as they make no test of their own.
    const uint32_t word = SND_IsSoundOn() ? uint32_t(event) : 0;
    return SND_PlayEvent(object, category, word, forced);
}
}  // namespace

int32_t AI_EvalFunc_SNDPlay_C(OBJ_tdst_GameObject* object, int32_t category, int32_t event)
{
    // Ends with -1 before reaching Play, so unlike the tracked and forced variants this one does
    // not call SND_PlayEvent at all while the sound is off.
    return SND_IsSoundOn() ? Play(object, category, event, 0) : -1;
}

int32_t AI_EvalFunc_SNDPlayTracked_C(OBJ_tdst_GameObject* object, int32_t category, int32_t event)
{
    const int32_t instance = Play(object, category, event, 0);
    // Only voice plays touch the tracked sound; a play in another category leaves the earlier one
    // tracked. There is no early return above, so this also runs while the sound is off.
    if (category == 1) PC_SetTrackedSound(instance);
    return instance;
}

int32_t AI_EvalFunc_SNDPlayForced_C(OBJ_tdst_GameObject* object, int32_t category, int32_t event)
{
    // Differs from a normal play only in the last argument, which SND_PlayEvent receives as its
    // forced flag.
    return Play(object, category, event, 1);
}

void AI_EvalFunc_SNDStopAll_C(float fade, int32_t curve)
{
    if (SND_IsSoundOn()) SND_StopAllFade(fade, curve);
}

float AI_EvalFunc_SNDGetCategoryVolume_C(int32_t category)
{
    // No sound test is needed here, because the interface function guards itself; the same holds
    // for the plain forwards that follow.
    return SND_GetCategoryVolume(category);
}

void AI_EvalFunc_SNDSetCategoryVolume_C(int32_t category, float decibels)
{
    SND_SetCategoryVolume(category, decibels);
}

void AI_EvalFunc_SNDStartParamFade_C(float target, float seconds)
{
    SND_StartParamFade(target, seconds);
}

void AI_EvalFunc_SNDSetMicrophoneObject_C(OBJ_tdst_GameObject* object)
{
    SND_SetMicrophoneObject(object);
}

void AI_EvalFunc_SNDSetMicrophoneOrientation_C(OBJ_tdst_GameObject* object)
{
    SND_SetMicrophoneOrientation(object);
}

void AI_EvalFunc_SNDAddVoiceBank_C(OBJ_tdst_GameObject* owner, int32_t key, int32_t count, const int32_t* ids,
                                   uint32_t idsGiven)
{
    if (!SND_IsSoundOn()) return;
    // The clamp works in 64 bits because idsGiven is unsigned and may exceed what an int32_t
    // holds. A count of 5 with 3 ids given yields 3, and -2 yields 0.
    const uint32_t n = uint32_t(std::clamp<int64_t>(count, 0, idsGiven));
    // The manager takes unsigned ids, so they are copied into an array of that type, which is
    // released when this function returns.
    std::vector<uint32_t> copy(n);
    // The copy is skipped for zero ids, since ids may then be null and memcpy requires valid
    // pointers even for a size of 0.
    if (n) std::memcpy(copy.data(), ids, n * sizeof(uint32_t));
    CVoiceManager::GetInstance()->AddBank(owner, uint32_t(key), n, copy.data(), 1);
}

void AI_EvalFunc_SNDRemoveVoiceBank_C(int32_t key)
{
    if (SND_IsSoundOn()) CVoiceManager::GetInstance()->RemoveBank(uint32_t(key));
}

void AI_EvalFunc_SNDRetriggerWorldSounds_C(int32_t world)
{
    constexpr uint32_t kSoundZoneType = 15;
    const ARR_tdst_PtrValueTable& worlds = WOR_gst_AllWorlds.st_Worlds;
    // The index is checked against the number of entries before it is used. With 4 worlds, 0 to 3
    // pass, while 4 and -1 return without doing anything.
    if (!worlds.p_Base || world < 0 || world >= worlds.p_End - worlds.p_Base) return;
    const void* w = worlds.p_Base[world].p;
    // A table entry can be a free slot instead of a world, so this test has to come before the
    // cast.
    if (ARR_IsFreeEntry(w)) return;
    const ARR_tdst_PtrValueTable& objects = static_cast<const WOR_tdst_World*>(w)->st_AllWorldObjects;
    // The test of e covers a table without storage, whose base is null; the loop then does not
    // run.
    for (const ARR_tdst_PtrValueEntry* e = objects.p_Base; e && e < objects.p_End; ++e)
    {
        if (ARR_IsFreeEntry(e->p)) continue;
        auto* o = static_cast<OBJ_tdst_GameObject*>(e->p);
        // Both the flag and the pointer are required before modifiers are looked up, so objects
        // without extended data are passed over.
        if (!(o->ul_IdentityFlags & OBJ_C_IdentityFlag_ExtendedObject) || !o->pst_Extended) continue;
        // Here n counts sound zones, not modifiers of every type. With two zones, n = 0 and n = 1
        // find them and n = 2 finds none, which ends the loop. A retrigger that removed its own
        // modifier would shift the numbering and make the loop skip a zone.
        for (int32_t n = 0;; ++n)
        {
            MDF_tdst_Modifier* m = MDF_FindModifier(o, kSoundZoneType, true, n);
            if (!m) break;
            MDF_SoundZone_Retrigger(m);
        }
    }
}

int32_t AI_EvalFunc_SNDIsOutputModeDefault_C()
{
    return SND_IsOutputModeDefault() ? 1 : 0;
}

void AI_EvalFunc_SNDSetOutputModeDefault_C(int32_t unused)
{
    SND_SetOutputModeDefault(unused);
}

// ------------------------------------------------------------ music manager

namespace
{
// Callers test SND_IsSoundOn before using this, and new ones should do the same so that the
// manager is left alone while the sound is off.
CMusicManager* Music()
{
    return CMusicManager::GetInstance();
}

// Follows the same rule as Music: the sound test comes first, then the manager.
CVoiceManager* Voices()
{
    return CVoiceManager::GetInstance();
}

/// The override's play time kept by SNDKeepMusicTime (nothing reads it).
float s_f_KeptMusicTime = -1.0f;
}  // namespace

int32_t AI_EvalFunc_SNDSetStateEvent_C(int32_t slot, int32_t event)
{
    // The event id is an int in scripts and unsigned in the manager; the cast keeps its bits
    // unchanged.
    return SND_IsSoundOn() ? Music()->SetSlotEvent(slot, uint32_t(event)) : -1;
}

int32_t AI_EvalFunc_SNDSetState_C(int32_t slot)
{
    return SND_IsSoundOn() ? Music()->PlaySlot(slot) : -1;
}

void AI_EvalFunc_SNDStopState_C(int32_t slot)
{
    if (SND_IsSoundOn()) Music()->StopSlot(slot);
}

int32_t AI_EvalFunc_SNDPlayMusicEvent_C(int32_t event)
{
    return SND_IsSoundOn() ? Music()->PlayOneShot(uint32_t(event)) : -1;
}

int32_t AI_EvalFunc_SNDGetState_C()
{
    // The neutral answer is the manager's own no-slot number and not -1, so scripts can compare it
    // with slot numbers directly.
    return SND_IsSoundOn() ? Music()->GetPlayingSlot() : CMusicManager::kNoSlot;
}

float AI_EvalFunc_SNDGetOverrideTime_C()
{
    // This test comes first, so a silent game answers 0.0 and not the -1.0 that stands for no
    // override.
    if (!SND_IsSoundOn()) return 0.0f;
    const int32_t instance = Music()->GetOverrideInstance();
    // The instance is checked before its position is asked for, because -1 names no instance.
    return instance == -1 ? -1.0f : Sound3D_GetInstancePosition(instance);
}

bool SND_MusicSlot_IsPlaying(int32_t* instance)
{
    const int32_t current = SND_IsSoundOn() ? Music()->GetCurrentInstance() : -1;
    // The pointer may be null when the caller wants only the answer. The instance is written
    // before the play test, so a caller can receive a valid id together with false when the
    // current music is not playing.
    if (instance) *instance = current;
    return current != -1 && SND_IsPlaying(current);
}

// ------------------------------------------------------------ voice manager

void AI_EvalFunc_SNDPlayVoice_C(OBJ_tdst_GameObject* object, int32_t key, int32_t index, int32_t mode, float delay)
{
    // The voice is named by bank key and index here, whereas SNDQueueVoice takes an event id
    // directly.
    if (SND_IsSoundOn()) Voices()->PlayVoice(object, uint32_t(key), index, mode, delay);
}

void AI_EvalFunc_SNDQueueVoice_C(OBJ_tdst_GameObject* object, int32_t event, int32_t mode, float delay)
{
    if (SND_IsSoundOn()) Voices()->QueueVoice(object, uint32_t(event), mode, delay);
}

int32_t AI_EvalFunc_SNDIsVoiceQueueEmpty_C()
{
    // Answers 1 while the sound is off, so a script waiting for the queue to run empty goes on
    // instead of waiting for voices that will not play.
    return !SND_IsSoundOn() || Voices()->IsQueueEmpty();
}

int32_t AI_EvalFunc_SNDIsVoiceBankReady_C(int32_t key)
{
    // The && keeps the manager from being asked while the sound is off, and the answer is then 0.
    return SND_IsSoundOn() && Voices()->IsBankReady(uint32_t(key));
}

void AI_EvalFunc_SNDSkipVoice_C()
{
    if (SND_IsSoundOn()) Voices()->SkipCurrent(1);
}

void AI_EvalFunc_SNDMusicStoreTime_C()
{
    // Stores the answer as it comes, markers included. As -1.0 is also the cleared value, having
    // had no override and having been cleared look the same afterwards.
    s_f_KeptMusicTime = AI_EvalFunc_SNDGetOverrideTime_C();
}

void AI_EvalFunc_SNDMusicClearTime_C()
{
    s_f_KeptMusicTime = -1.0f;
}

namespace
{

// Gives the bank operations that take only a key a common sound test and key conversion. The
// manager method is a template argument, so each table row gets its own plain function to bind.
template <void (CVoiceManager::*Fn)(uint32_t)>
void OnVoiceBank(int32_t key)
{
    if (SND_IsSoundOn()) (Voices()->*Fn)(uint32_t(key));
}

// The counterpart of OnVoiceBank for methods that act on the current voice: there is no key, and
// the method is called with 1.
template <void (CVoiceManager::*Fn)(int)>
void OnCurrentVoice()
{
    if (SND_IsSoundOn()) (Voices()->*Fn)(1);
}
}  // namespace

namespace
{
/// The handler drops the instance id.
void PlayDropped(OBJ_tdst_GameObject* object, int32_t category, int32_t event)
{
    // Returning void is what keeps the id from the script. SNDPlayTracked is bound without such a
    // wrapper and does hand its id back.
    AI_EvalFunc_SNDPlay_C(object, category, event);
}

void PlayForcedDropped(OBJ_tdst_GameObject* object, int32_t category, int32_t event)
{
    AI_EvalFunc_SNDPlayForced_C(object, category, event);
}

/// Only the category counts.
void ResetCategory(int32_t category, float, int32_t)
{
    // The other two parameters stay in the signature because the script call supplies them,
    // although they have no effect.
    SND_ResetCategory(category);
}

/// (bank key, count, integer array by reference) on the function object.
AI_tdst_Node* AddVoiceBank(AI_tdst_Node* node)
{
    // Owner and instance are copied before AI_ResetFuncRegisters, so nothing below depends on what
    // the reset leaves in these globals.
    OBJ_tdst_GameObject* owner = AI_gpst_FuncGameObject;
    const AI_tdst_Instance* instance = AI_gpst_FuncInstance;
    AI_ResetFuncRegisters();
    // Arguments come off in the reverse of the order scripts give them: array, then count, then
    // key. Reordering these calls would mix the values up. The constant passed along equals this
    // function's number in the table.
    const AI_tdst_ArrayArg ids = AI_TakeArrayArg(AI_Cw_RowInt, kAddVoiceBank, instance);
    const int32_t count = AI_TakeInt();
    const int32_t key = AI_TakeInt();
    // The length is capped at AI_Cul_MaxArrayArg before anything is allocated or copied, and an
    // empty array skips the copy.
    std::vector<int32_t> words(std::min(ids.ul_Count, AI_Cul_MaxArrayArg));
    if (!words.empty()) std::memcpy(words.data(), ids.puc_Elements, words.size() * sizeof(int32_t));
    // The number of words really copied goes along as the limit, so a script giving count 10 with
    // an array of 4 registers 4 ids.
    AI_EvalFunc_SNDAddVoiceBank_C(owner, key, count, words.data(), uint32_t(words.size()));
    return node + 1;
}

// Two numbers, 0x3ddb and 0x3ddc, lead to the same SNDSetState. The microphone rows use AI_Handler
// although they take objects, because there the object is an ordinary script argument and not the
// function object.
const AI_tdst_FunctionRow kSoundRows[] = {
    AI_ROW(0x3db8, SNDPlay, AI_ObjHandler<PlayDropped>),
    AI_ROW(0x3dbb, SNDIsOutputModeDefault, AI_Handler<AI_EvalFunc_SNDIsOutputModeDefault_C>),
    AI_ROW(0x3dbc, SNDSetOutputModeDefault, AI_Handler<AI_EvalFunc_SNDSetOutputModeDefault_C>),
    AI_ROW(0x3dbd, SNDPauseAll, AI_Handler<SND_PauseAll>),
    AI_ROW(0x3dbe, SNDResumeAll, AI_Handler<SND_ResumeAll>),
    AI_ROW(0x3dbf, SNDGetCategoryVolume, AI_Handler<AI_EvalFunc_SNDGetCategoryVolume_C>),
    AI_ROW(0x3dc0, SNDSetCategoryVolume, AI_Handler<AI_EvalFunc_SNDSetCategoryVolume_C>),
    AI_ROW(0x3dc1, SNDGetObjectVolume, AI_ObjHandler<SND_GetObjectVolume>),
    AI_ROW(0x3dc2, SNDSetObjectVolume, AI_ObjHandler<SND_SetObjectVolume>),
    AI_ROW(0x3dc3, SNDGetCategoryLevel, AI_Handler<SND_GetCategoryLevel>),
    AI_ROW(0x3dc4, SNDSetCategoryLevel, AI_Handler<SND_SetCategoryLevel>),
    AI_ROW(0x3dc7, SNDSetDopplerFactor, AI_Handler<SND_SetDopplerFactor>),
    AI_ROW(0x3dc8, SNDSetLayerParam, AI_Handler<SND_SetLayerParam>),
    AI_ROW(0x3dc9, SNDChangeSubmap, AI_Handler<SND_ChangeSubmap>),
    AI_ROW(0x3dca, SNDStopCategory, AI_Handler<SND_StopCategory>),
    AI_ROW(0x3dcb, SNDGetCategoryEventId, AI_Handler<SND_GetCategoryEventId>),
    AI_ROW(0x3dcc, SNDClearObjectVolume, AI_ObjHandler<SND_ClearObjectVolume>),
    AI_ROW(0x3dcd, SNDPlayForced, AI_ObjHandler<PlayForcedDropped>),
    AI_ROW(0x3dce, SNDPauseCategory, AI_Handler<SND_PauseCategory>),
    AI_ROW(0x3dcf, SNDResumeCategory, AI_Handler<SND_ResumeCategory>),
    AI_ROW(0x3dd0, SNDPauseAllButCategory, AI_Handler<SND_PauseAllButCategory>),
    AI_ROW(0x3dd1, SNDResumeAllButCategory, AI_Handler<SND_ResumeAllButCategory>),
    AI_ROW(0x3dd2, SNDPauseObjectCategory, AI_ObjHandler<SND_PauseObjectCategory>),
    AI_ROW(0x3dd3, SNDResumeObjectCategory, AI_ObjHandler<SND_ResumeObjectCategory>),
    AI_ROW(0x3dd4, SNDPlayTracked, AI_ObjHandler<AI_EvalFunc_SNDPlayTracked_C>),
    AI_ROW(0x3dd5, SNDIsPlaying, AI_Handler<SND_IsPlaying>),
    AI_ROW(0x3dd6, SNDStop, AI_Handler<SND_Stop>),
    AI_ROW(0x3dd7, SNDSetMicrophoneObject, AI_Handler<AI_EvalFunc_SNDSetMicrophoneObject_C>),
    AI_ROW(0x3dd8, SNDSetMicrophoneBetween, AI_Handler<SND_SetMicrophoneBetween>),
    AI_ROW(0x3dd9, SNDSetMicrophoneOrientation, AI_Handler<AI_EvalFunc_SNDSetMicrophoneOrientation_C>),
    AI_ROW(0x3dda, SNDSetObjectSoundParam, AI_Handler<SND_SetObjectSoundParam>),
    AI_ROW(0x3ddb, SNDSetState, AI_Handler<AI_EvalFunc_SNDSetState_C>),
    AI_ROW(0x3ddc, SNDSetState, AI_Handler<AI_EvalFunc_SNDSetState_C>),
    AI_ROW(0x3ddd, SNDSetStateEvent, AI_Handler<AI_EvalFunc_SNDSetStateEvent_C>),
    AI_ROW(0x3dde, SNDStartParamFade, AI_Handler<AI_EvalFunc_SNDStartParamFade_C>),
    AI_ROW(0x3ddf, SNDPlayMusicEvent, AI_Handler<AI_EvalFunc_SNDPlayMusicEvent_C>),
    AI_ROW(0x3de0, SNDStopAll, AI_Handler<AI_EvalFunc_SNDStopAll_C>),
    AI_ROW(0x3de1, SNDResetCategory, AI_Handler<ResetCategory>),
    AI_ROW(0x3de2, SNDRetriggerWorldSounds, AI_Handler<AI_EvalFunc_SNDRetriggerWorldSounds_C>),
    AI_ROW(0x3de3, SNDAddVoiceBank, AddVoiceBank),
    AI_ROW(0x3de4, SNDRemoveVoiceBank, AI_Handler<AI_EvalFunc_SNDRemoveVoiceBank_C>),
    AI_ROW(0x3de5, SNDPlayVoice, AI_ObjHandler<AI_EvalFunc_SNDPlayVoice_C>),
    AI_ROW(0x3de6, SNDIsVoiceQueueEmpty, AI_Handler<AI_EvalFunc_SNDIsVoiceQueueEmpty_C>),
    AI_ROW(0x3de7, SNDLoadVoiceBank, AI_Handler<OnVoiceBank<&CVoiceManager::LoadBank>>),
    AI_ROW(0x3de8, SNDUnloadVoiceBank, AI_Handler<OnVoiceBank<&CVoiceManager::UnloadBank>>),
    AI_ROW(0x3de9, SNDSelectVoiceBank, AI_Handler<OnVoiceBank<&CVoiceManager::SetActiveBank>>),
    AI_ROW(0x3dea, SNDIsVoiceBankReady, AI_Handler<AI_EvalFunc_SNDIsVoiceBankReady_C>),
    AI_ROW(0x3deb, SNDSkipVoice, AI_Handler<AI_EvalFunc_SNDSkipVoice_C>),
    AI_ROW(0x3dec, SNDStopState, AI_Handler<AI_EvalFunc_SNDStopState_C>),
    AI_ROW(0x3ded, SNDQueueVoice, AI_ObjHandler<AI_EvalFunc_SNDQueueVoice_C>),
    AI_ROW(0x3dee, SNDStopVoice, AI_Handler<OnCurrentVoice<&CVoiceManager::StopCurrent>>),
    AI_ROW(0x3def, SNDGetState, AI_Handler<AI_EvalFunc_SNDGetState_C>),
    AI_ROW(0x3df0, SNDKeepMusicTime, AI_Handler<AI_EvalFunc_SNDMusicStoreTime_C>),
    AI_ROW(0x3df1, SNDClearMusicTime, AI_Handler<AI_EvalFunc_SNDMusicClearTime_C>),
    AI_ROW(0x3df2, SNDGetOverrideTime, AI_Handler<AI_EvalFunc_SNDGetOverrideTime_C>),
};
}  // namespace

// Declared extern so that this const table can be seen from other source files; the handlers
// themselves stay private and are reached through its rows.
extern const AI_tdst_FunctionTable AI_gst_SoundFunctions{"AIFsound.cpp", kSoundRows, sizeof kSoundRows / sizeof kSoundRows[0]};
