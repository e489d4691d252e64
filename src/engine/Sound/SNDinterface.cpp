// The engine's sound interface: guarded wrappers, categories, the rewind
// ring, the parameter fade and the located sounds.

#include "engine/Sound/SNDinterface.h"

#include "engine/OBJects/OBJgameobject.h"
#include "engine/OBJects/OBJmemory.h"
#include "engine/Sound/SNDlanguage.h"
#include "engine/Sound/SNDmusic.h"
#include "engine/Sound/SNDvoice.h"
#include "pc/TIMframe.h"
#include "sdk/ERRors/ERRlog.h"
#include "sdk/MATHs/MATHmatrix.h"
#include "sound/SNDevent.h"
#include "sound/SNDinstance.h"
#include "sound/SNDmaps.h"
#include "sound/SNDobject.h"
#include "sound/SNDproject.h"
#include "sound/SNDthread.h"
#include "sound/SNDtool.h"

#include <algorithm>

int SND_gi_EngineRunning = 0;
int SND_gb_SoundOff = 0;
int SND_gi_EditorIdFlag = 0;
int SND_gi_SoundAllowed = 1;

namespace
{
constexpr uint32_t kRingSize = 500;
// Entries older than this are dropped by SND_TrimRewindSounds, so a rewind longer than 9 s finds
// no older sounds to stop.
constexpr int64_t kRewindKeep = 9000000;  // µs

struct RewindEntry
{
    int32_t l_Instance;
    int64_t ll_Time;
};

struct LocatedSound
{
    // Null marks the slot as free.
    OBJ_tdst_GameObject* p_Object;
    int32_t l_Instance;
    // The point in the object's own space, so it stays valid when the object moves or turns.
    MATH_tdst_Vector st_Local;
};

struct InterfaceState
{
    RewindEntry ast_Ring[kRingSize] = {};
    // The ring is empty when both indices are equal, so one entry always stays unused and at most
    // 499 are held.
    uint32_t ul_Write = 0, ul_Read = 0;
    float f_Progress = 1.0f, f_Start = 1.0f, f_Target = 1.0f, f_Duration = 0.0f;
    LocatedSound ast_Located[4] = {};
};

// The state is built on the first call, so it does not depend on the order in which globals are
// initialised.
InterfaceState& I()
{
    static InterfaceState s_State;
    return s_State;
}

// The engine knows an object by its address, so the same object must stay at the same address
// while its sounds are addressed through it.
SND_tdObject Obj(const OBJ_tdst_GameObject* object)
{
    return object ? SND_tdObject(reinterpret_cast<intptr_t>(object)) : SND_C_NoObject;
}

// Signed, so that subtracting the 9 s window early in the game gives a negative time instead of
// wrapping to a huge one.
int64_t GameTime()
{
    return int64_t(TIM_gull_TimeUs);
}

// Once SND_gi_EditorIdFlag is set, plain events are looked up as editor ids too; before that they
// pass through as handles. A result of 0 makes the play functions refuse.
uint32_t Resolve(uint32_t event, bool byEditorId)
{
    return byEditorId || SND_gi_EditorIdFlag ? SND_fn_hGetSoundEventHandleFromEditorId(event) : event;
}

void RecordIfEffect(int category, int forced, uint32_t handle, int32_t instance)
{
    // Forced plays stay out of the ring, so SND_StopRewoundSounds does not cut them.
    if (!forced && category == 2) SND_RecordRewindSound(handle, instance);
}

/// The managers' side of a resume sparing category spared (-1: none):
/// the voice queue goes on, the music restarts its current slot.
void ResumeManagers(int spared)
{
    if (spared != 1) CVoiceManager::GetInstance()->SetPaused(false);
    // RestartCurrent returns early when the slot still holds the event of the current music, so a
    // plain resume does not start the piece over.
    if (spared != 0) CMusicManager::GetInstance()->RestartCurrent();
}

int32_t Play(OBJ_tdst_GameObject* object, int category, uint32_t event, int forced, bool byEditorId)
{
    // forced only gets past the rewind block; it cannot play anything while the sound is off.
    if (!SND_IsSoundOn() || (!SND_gi_SoundAllowed && !forced)) return -1;
    const uint32_t handle = Resolve(event, byEditorId);
    if (!handle) return -1;
    // Music is played without an object even when the caller passes one.
    const int32_t instance = category == 0
                                 ? Sound3D_PlayEventOnObject(SND_C_NoObject, SND_CategoryType(0), handle, 0.0f)
                                 : Sound3D_PlayEventOnObject(Obj(object), SND_CategoryType(category), handle, 0.0f);
    RecordIfEffect(category, forced, handle, instance);
    return instance;
}

int32_t PlayKeyed(int subKey, OBJ_tdst_GameObject* object, int category, uint32_t event, int forced, bool byEditorId)
{
    if (!SND_IsSoundOn() || (!SND_gi_SoundAllowed && !forced)) return -1;
    const uint32_t handle = Resolve(event, byEditorId);
    if (!handle) return -1;
    // Key and object go together: sub key 2 in category 2 passes both, while category 0 or sub key
    // -1 passes -1 and no object.
    const bool placed = category != 0 && subKey != -1;
    const int32_t instance = Sound3D_PlayEventOnKey(placed ? subKey : -1, placed ? Obj(object) : SND_C_NoObject,
                                                    SND_CategoryType(category), handle, 0.0f);
    RecordIfEffect(category, forced, handle, instance);
    return instance;
}
}  // namespace

bool SND_IsSoundOn()
{
    return SND_gi_EngineRunning && !SND_gb_SoundOff;
}

int32_t SND_PlayEvent(OBJ_tdst_GameObject* object, int category, uint32_t event, int forced)
{
    return Play(object, category, event, forced, false);
}

int32_t SND_PlayEventByEditorId(OBJ_tdst_GameObject* object, int category, uint32_t id, int forced)
{
    return Play(object, category, id, forced, true);
}

int SND_PlayEventKeyed(int subKey, OBJ_tdst_GameObject* object, int category, uint32_t event, int forced)
{
    return PlayKeyed(subKey, object, category, event, forced, false);
}

int SND_PlayEventKeyedByEditorId(int subKey, OBJ_tdst_GameObject* object, int category, uint32_t id, int forced)
{
    return PlayKeyed(subKey, object, category, id, forced, true);
}

bool SND_IsPlaying(int32_t instance)
{
    // With the sound off every instance reads as finished, which the music manager and the located
    // slots also see.
    return SND_IsSoundOn() && instance != -1 && Sound3D_IsInstanceAlive(instance);
}

void SND_Stop(int32_t instance, float fade)
{
    if (SND_IsSoundOn()) Sound3D_StopInstanceWithFade(instance, fade);
}

void SND_StopObjectSounds(OBJ_tdst_GameObject* object, int category)
{
    if (SND_IsSoundOn()) Sound3D_StopObjectInType(Obj(object), SND_CategoryType(category));
}

void SND_StopAll()
{
    if (SND_IsSoundOn()) Sound3D_StopAllInstances(0.0f);
}

void SND_StopAllFade(float fade, int)
{
    if (SND_IsSoundOn()) Sound3D_StopAllInstances(fade);
}

void SND_StopCategory(int category)
{
    if (SND_IsSoundOn()) Sound3D_StopType(SND_CategoryType(category), 0.0f, 0);
}

void SND_PauseAll()
{
    if (!SND_IsSoundOn()) return;
    Sound3D_PauseAllInstances();
    // The voice queue has its own pause state, so it must be paused along with the instances or it
    // would go on by itself.
    CVoiceManager::GetInstance()->SetPaused(true);
}

void SND_ResumeAll()
{
    if (!SND_IsSoundOn()) return;
    Sound3D_ResumeAllInstances();
    ResumeManagers(-1);
}

void SND_ResumeAllFade(float fade, int curve)
{
    if (!SND_IsSoundOn()) return;
    Sound3D_ResumeAllInstancesFade(fade, curve);
    ResumeManagers(-1);
}

void SND_UnpauseAll()
{
    SND_ResumeAll();
}

void SND_PauseCategory(int category)
{
    if (!SND_IsSoundOn()) return;
    Sound3D_PauseType(SND_CategoryType(category));
    // Only the voice category has a queue to hold; the others need just the engine's pause.
    if (category == 1) CVoiceManager::GetInstance()->SetPaused(true);
}

void SND_ResumeCategory(int category)
{
    if (!SND_IsSoundOn()) return;
    Sound3D_ResumeType(SND_CategoryType(category));
    if (category == 0) CMusicManager::GetInstance()->RestartCurrent();
    if (category == 1) CVoiceManager::GetInstance()->SetPaused(false);
}

void SND_PauseObjectCategory(OBJ_tdst_GameObject* object, int category)
{
    if (SND_IsSoundOn()) Sound3D_PauseObjectInType(Obj(object), SND_CategoryType(category));
}

void SND_ResumeObjectCategory(OBJ_tdst_GameObject* object, int category)
{
    if (SND_IsSoundOn()) Sound3D_ResumeObjectInType(Obj(object), SND_CategoryType(category));
}

float SND_GetCategoryLevel(int category)
{
    return SND_IsSoundOn() ? Sound3D_GetTypeLevel(SND_CategoryType(category)) : 0.0f;
}

void SND_SetCategoryLevel(int category, float decibels)
{
    if (!SND_IsSoundOn()) return;
    if (category != 7)
    {
        Sound3D_SetTypeLevel(SND_CategoryType(category), decibels);
        return;
    }
    for (int c = 0; c < 3; ++c) Sound3D_SetTypeLevel(SND_CategoryType(c), decibels);
}

float SND_GetObjectVolume(OBJ_tdst_GameObject* object, int category)
{
    return SND_IsSoundOn() ? Sound3D_GetObjectVolume(SND_CategoryType(category), Obj(object)) : 0.0f;
}

void SND_SetObjectVolume(OBJ_tdst_GameObject* object, int category, float decibels)
{
    if (SND_IsSoundOn()) Sound3D_SetObjectVolume(SND_CategoryType(category), Obj(object), decibels);
}

float SND_GetEventDuration(uint32_t id)
{
    // The id is always taken as an editor id here, whatever SND_gi_EditorIdFlag says, and the
    // sound need not be on.
    const uint32_t handle = SND_fn_hGetSoundEventHandleFromEditorId(id);
    return handle ? Sound3D_GetEventDuration(handle) : 0.0f;
}

bool SND_IsEventStreamed(uint32_t id)
{
    const uint32_t handle = SND_fn_hGetSoundEventHandleFromEditorId(id);
    // Stays 0 for an unknown event, which makes the answer false.
    uint32_t needs = 0;
    if (handle) AddEventVoiceNeeds(handle, &needs);
    return (needs & 3) != 0;
}

bool SND_IsStopNGoEvent(uint32_t event)
{
    const uint32_t handle = Resolve(event, false);
    if (!handle) return false;
    SND_tdst_EventInfo info = {1, 0, 0, 0, 0};
    Sound3D_GetEventInfo(handle, &info);
    return info.ul_TypeCode == 5;
}

int32_t SND_GetCategoryEventId(int category)
{
    if (!SND_IsSoundOn()) return -1;
    return SND_GetEventEditorId(SND_GetEventRecord(Sound3D_GetTypeEvent(SND_CategoryType(category))));
}

// ------------------------------------------------------------ parameter fade

float SND_GetParamFadeValue()
{
    const InterfaceState& s = I();
    // Linear blend: from 1.0 to 2.0 at progress 0.25 this gives 0.75 * 1.0 + 0.25 * 2.0 = 1.25. A
    // finished fade answers the target itself, free of rounding.
    return s.f_Progress >= 1.0f ? s.f_Target : (1.0f - s.f_Progress) * s.f_Start + s.f_Progress * s.f_Target;
}

int SND_StartParamFade(float target, float seconds)
{
    InterfaceState& s = I();
    // Must be read before the target and progress change: a fade started in the middle of another
    // then goes on from the value reached so far, without a jump.
    s.f_Start = SND_GetParamFadeValue();
    s.f_Target = target;
    s.f_Progress = 0.0f;
    s.f_Duration = seconds;
    // A zero or negative time jumps straight to the target; SND_StepParamFade then returns at once
    // and never divides by that duration.
    if (seconds <= 0.0f) s.f_Progress = 1.0f;
    return 0;
}

void SND_StepParamFade()
{
    InterfaceState& s = I();
    // A duration of 0 means no fade is running.
    if (s.f_Duration <= 0.0f) return;
    // Each frame adds its share of the whole: a frame of 0.5 s in a 2 s fade adds 0.25.
    s.f_Progress += TIM_gf_FrameTime / s.f_Duration;
    if (s.f_Progress >= 1.0f)
    {
        s.f_Progress = 1.0f;
        s.f_Duration = 0.0f;
    }
}

// ------------------------------------------------------------ sound parameters

SND_tdst_SoundParam* SND_GetSoundParam(const OBJ_tdst_GameObject* object)
{
    return object && object->pst_Extended ? object->pst_Extended->pst_Params : nullptr;
}

SND_tdst_SoundParam* SND_AllocSoundParam(OBJ_tdst_GameObject* object)
{
    if (!object || !object->pst_Extended) return nullptr;
    // A reference to the object's own pointer, so the new record is attached by the assignment
    // below. An existing record is returned unchanged.
    OBJ_tdst_ParamRecord*& p = object->pst_Extended->pst_Params;
    if (!p)
    {
        p = OBJ_New<OBJ_tdst_ParamRecord>();
        p->ul_Key = 0xFFFFFFFFu;
        p->af_Floats[0] = p->af_Floats[1] = -1.0f;
    }
    return p;
}

void SND_FreeSoundParam(OBJ_tdst_GameObject* object)
{
    if (!object || !object->pst_Extended) return;
    OBJ_Free(object->pst_Extended->pst_Params);
    // Cleared so that SND_GetSoundParam answers null and a later SND_AllocSoundParam makes a new
    // record instead of using freed memory.
    object->pst_Extended->pst_Params = nullptr;
}

void SND_SetObjectSoundParam(OBJ_tdst_GameObject* object, int32_t value)
{
    if (!object || !object->pst_Extended) return;
    SND_tdst_SoundParam* p = SND_GetSoundParam(object);
    // An object without extended data is passed over silently; only one that could hold a record
    // but has none is logged.
    if (!p)
    {
        ERR_LogPrintf("The SoundParam not allocated.");
        return;
    }
    p->ul_Last = uint32_t(value);
}

// ------------------------------------------------------------ located sounds

int SND_PlayLocatedSound(uint32_t id, OBJ_tdst_GameObject* object, const MATH_tdst_Vector* position)
{
    if (!SND_IsSoundOn() || !object || !position) return 0;
    LocatedSound* free = nullptr;
    // Finished sounds give up their slots first. Without this pass an object whose sound has ended
    // would still be refused by the next loop, and the four slots would fill up.
    for (LocatedSound& slot : I().ast_Located)
    {
        if (slot.p_Object && !SND_IsPlaying(slot.l_Instance)) slot = {nullptr, -1, {0, 0, 0}};
    }
    for (LocatedSound& slot : I().ast_Located)
    {
        // An object whose located sound still plays cannot start a second one.
        if (slot.p_Object == object) return 0;
        // The last free slot wins: with all four empty, the fourth is taken.
        if (!slot.p_Object) free = &slot;
    }
    if (!free) return 0;
    // The slot is filled before the play, so the voice starts at the point.
    MATH_tdst_Matrix inverse;
    // The inverse of the object's matrix brings the world position into its own space: for an
    // unrotated, unscaled object at (10, 0, 0), the point (12, 0, 0) is stored as (2, 0, 0).
    MATH_InvertMatrix(&inverse, OBJ_pst_GetAbsoluteMatrix(object));
    free->p_Object = object;
    MATH_TransformPoint(&free->st_Local, &inverse, position);
    // Played unforced in category 2, so it is refused during a rewind and otherwise offered to the
    // rewind ring. A refused play leaves -1 here, and the next call frees the slot.
    free->l_Instance = SND_PlayEventKeyedByEditorId(2, object, 2, id, 0);
    return 1;
}

void SND_ResetLocatedSounds()
{
    // Only forgets the slots; sounds that are still playing are not stopped.
    for (LocatedSound& slot : I().ast_Located) slot = {nullptr, -1, {0, 0, 0}};
}

void SND_GetLocatedSoundPosition(OBJ_tdst_GameObject* object, MATH_tdst_Vector* out)
{
    *out = {0, 0, 0};
    // The first slot of the object is the only one, since SND_PlayLocatedSound refuses a second.
    for (const LocatedSound& slot : I().ast_Located)
        if (slot.p_Object && slot.p_Object == object)
        {
            *out = slot.st_Local;
            return;
        }
}

// ------------------------------------------------------------ rewind

void SND_RecordRewindSound(uint32_t event, int32_t instance)
{
    SND_tdst_EventInfo info = {1, 0, 0, 0, 0};
    Sound3D_GetEventInfo(event, &info);
    // Events of these two types are not kept, so they take no room in the ring.
    if (info.ul_TypeCode == 3 || info.ul_TypeCode == 4) return;
    InterfaceState& s = I();
    const uint32_t next = (s.ul_Write + 1) % kRingSize;
    // Full: with read at 0 and write at 499, next would be 0 and the ring would look empty. The
    // new entry is dropped and the old ones stay.
    if (next == s.ul_Read) return;
    s.ast_Ring[s.ul_Write] = {instance, GameTime()};
    s.ul_Write = next;
}

void SND_StopRewoundSounds()
{
    InterfaceState& s = I();
    const int64_t now = GameTime();
    // Walks back from the newest entry. After a rewind from 12 s to 10 s, entries later than 10 s
    // are stopped and removed, and the first one at or before 10 s ends the walk. This relies on
    // the entries being in time order.
    while (s.ul_Write != s.ul_Read)
    {
        // Adding the ring size first keeps the unsigned value from wrapping below zero: write 0
        // gives 499.
        const uint32_t last = (s.ul_Write + kRingSize - 1) % kRingSize;
        if (s.ast_Ring[last].ll_Time <= now) return;
        Sound3D_StopInstance(s.ast_Ring[last].l_Instance);
        s.ul_Write = last;
    }
    s.ul_Write = s.ul_Read = 0;
}

void SND_TrimRewindSounds()
{
    InterfaceState& s = I();
    // At 20 s of game time, entries from before 11 s are dropped.
    const int64_t oldest = GameTime() - kRewindKeep;
    while (s.ul_Read != s.ul_Write && s.ast_Ring[s.ul_Read].ll_Time < oldest) s.ul_Read = (s.ul_Read + 1) % kRingSize;
    if (s.ul_Read == s.ul_Write) s.ul_Write = s.ul_Read = 0;
}

uint32_t SND_GetRewindCount()
{
    // The added ring size covers a wrapped ring: write 3 and read 498 give 505 % 500 = 5.
    return (I().ul_Write + kRingSize - I().ul_Read) % kRingSize;
}

// ------------------------------------------------------------ script-side settings

void SND_ResetCategory(int category)
{
    if (!SND_IsSoundOn()) return;
    // The enter and quit calls must stay paired, so no return may be put between them.
    SND_fn_vEnterCriticalSectionThreadSnd();
    Sound3D_StopType(SND_CategoryType(category), 0.0f, 0);
    SND_fn_vQuitCriticalSectionThreadSnd();
}

void SND_PauseAllButCategory(int category)
{
    if (!SND_IsSoundOn()) return;
    Sound3D_PauseOtherTypes(SND_CategoryType(category));
    // The voice queue is held unless voice is the spared category. SND_ResumeAllButCategory must
    // get the same category to undo exactly this.
    if (category != 1) CVoiceManager::GetInstance()->SetPaused(true);
}

void SND_ResumeAllButCategory(int category)
{
    if (!SND_IsSoundOn()) return;
    Sound3D_ResumeOtherTypes(SND_CategoryType(category));
    ResumeManagers(category);
}

void SND_ClearObjectVolume(OBJ_tdst_GameObject* object, int category)
{
    SND_SetObjectVolume(object, category, 0.0f);
}

void SND_SetDopplerFactor(float factor)
{
    if (SND_IsSoundOn()) Sound3D_SetDopplerFactor(factor);
}

bool SND_ChangeSubmap(int32_t submap)
{
    // With the sound off the submap change is not even tried.
    return SND_IsSoundOn() && ChangeSubMap(submap);
}

bool SND_IsOutputModeDefault()
{
    return !SND_IsSoundOn() || Sound3D_GetOutputMode() == 1;
}

int32_t SND_SetOutputModeDefault(int32_t)
{
    return SND_IsSoundOn() ? Sound3D_SetOutputMode(1) : 0;
}

namespace
{
/// A script's float as 16.16, NaN as 0, clamped to the format's range.
SndReal ScriptReal(float value)
{
    // NaN is the one value that differs from itself. It must be caught before the clamp, which
    // would let it through to the conversion.
    if (!(value == value)) return 0;
    // The whole part of a signed 16.16 number ends just below 32768, so 40000.0 becomes 32767.0
    // instead of overflowing.
    return SND_RealFromFloat(std::clamp(double(value), -32767.0, 32767.0));
}
}  // namespace

void SND_SetLayerParam(float value, float second, int32_t index)
{
    if (SND_IsSoundOn()) SetLayerParamTool(ScriptReal(value), ScriptReal(second), index);
}
