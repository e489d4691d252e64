// Sound events played: dispatch by event type, the instance records, their
// stop, pause and resume rules, and the event and instance queries.
//
// Instances live in a pool of 65 slots. The list holds the top-level ones
// (played by the game) in order; switch and StopNGo instances own a
// sub-instance that is not in the list. Walks that may free instances go by
// id over a copy of the list, so an instance freed on the way (a StopNGo
// frees the ones it waits for) is never touched again.

#include "sound/SNDinstprivate.h"

#include "sound/SNDerror.h"
#include "sound/SNDevent.h"
#include "sound/SNDframe.h"
#include "sound/SNDmaths.h"
#include "sound/SNDproject.h"
#include "sound/SNDthread.h"
#include "sound/SNDtool.h"

#include <algorithm>
#include <array>

namespace
{
// Storage is fixed, so pointers to slots stay valid; a slot is free when its l_Id is 0.
std::array<SND_tdst_Instance, SND_C_MaxInstances> s_Pool;
// Points into s_Pool. SND_FreeInstance removes an entry before its slot is cleared.
std::vector<SND_tdst_Instance*> s_List;
int32_t s_NextId = 1;

// Holds the sound lock for a scope. The lock nests, so a locked entry point may call another.
struct Lock
{
    Lock() { SND_fn_vEnterCriticalSectionThreadSnd(); }
    ~Lock() { SND_fn_vQuitCriticalSectionThreadSnd(); }
};

int32_t TakeId()
{
    const int32_t id = s_NextId;
    // Jumps from -2 to 1, passing over -1 (refused or no instance) and 0 (failure, free slot). The
    // unsigned step takes 2,147,483,647 to -2,147,483,648, so negative ids below -1 are valid.
    s_NextId = id == -2 ? 1 : int32_t(uint32_t(id) + 1u);
    return id;
}

uint32_t Word(const uint8_t* record, uint32_t offset)
{
    return SND_RecordWord(record, offset);
}

SndReal Real(float value)
{
    return SND_RealFromFloat(double(value));
}

const SND_tdst_EventBinding* Binding(const uint8_t* record)
{
    // A record without a binding gets this shared empty one, so callers test the fields and not
    // the pointer.
    static const SND_tdst_EventBinding s_None = {};
    const SND_tdst_EventBinding* b = SND_GetEventBinding(record);
    return b ? b : &s_None;
}

// The types whose binding carries a resource and which play a voice directly. Types 4 and 11 reach
// a voice through a sub-instance.
bool IsVoiceType(uint32_t type)
{
    return type == 1 || type == 5 || type == 6 || type == 7 || type == 9;
}

bool Grouped(const SND_tdst_Instance* i)
{
    return i && i->p_Event && Word(i->p_Event, 64) != 0;
}

// Gives the voice group of a new play: -1 if the event's word at 64 is 0, else the group already
// used by a grouped voice of the same object and type, else one above the largest in use. With
// groups 1 and 3 held by other objects the new one gets 4; with none in use it gets 1.
int32_t GroupNumber(SND_tdObject object, int32_t type, const uint8_t* record)
{
    if (!Word(record, 64)) return -1;
    int32_t largest = 0;
    for (SND_tdst_Instance* top : s_List)
    {
        SND_tdst_Instance* i = SND_InnermostVoice(top);
        if (!i) continue;
        if (top->h_Object == object && top->l_Type == type && Grouped(i)) return i->l_Group;
        largest = std::max(largest, i->l_Group);
    }
    return largest + 1;
}

SndReal RandomPitch(const uint8_t* record)
{
    const uint32_t type = Word(record, 4);
    if (type == 9) return SND_C_RealOne;
    const SndReal r = SndReal(Word(record, type == 1 ? 12 : 20));
    if (r == 0) return SND_C_RealOne;
    // The draw is requested over twice the record's range and shifted down by the range, to centre
    // it on 1.0: a range of 0.25 is meant to span 0.75 to 1.25.
    return GetSoundRandom(2 * r) - r + SND_C_RealOne;
}

// Takes the first free slot and resets it, or reports error 21 and returns null when the pool is
// full. The new instance is not in s_List; Sound3D_PlayEvent adds it once the play has succeeded,
// and sub-instances stay out.
SND_tdst_Instance* Create(int32_t subKey, SND_tdObject object, int32_t type, uint8_t* record, int32_t kind)
{
    SND_tdst_Instance* slot = nullptr;
    for (SND_tdst_Instance& i : s_Pool)
        if (i.l_Id == 0)
        {
            slot = &i;
            break;
        }
    if (!slot)
    {
        SND_fn_vDisplayError(21, "");
        return nullptr;
    }
    *slot = SND_tdst_Instance();
    slot->l_Id = TakeId();
    slot->p_Event = record;
    slot->l_SubKey = subKey;
    slot->h_Object = object;
    slot->l_Type = type;
    slot->l_Kind = kind;
    if (kind == SND_C_KindVoice)
    {
        slot->l_Group = GroupNumber(object, type, record);
        slot->r_RandomPitch = RandomPitch(record);
        slot->p_Res = Binding(record)->p_Res;
    }
    return slot;
}

// Keeps the instances of one object and type next to each other. The new one goes right after the
// first match: with A1, A2, B1 in the list, a new A3 gives A1, A3, A2, B1.
void Insert(SND_tdst_Instance* instance)
{
    instance->b_InList = true;
    for (auto it = s_List.begin(); it != s_List.end(); ++it)
        if ((*it)->h_Object == instance->h_Object && (*it)->l_Type == instance->l_Type)
        {
            s_List.insert(it + 1, instance);
            return;
        }
    s_List.push_back(instance);
}

// The default fade of the project (index 4 fade-in, 5 stop, 6 volume
// change) when the duration is -1.0.
void TakeDefault(int32_t index, SndReal* duration, int32_t* curve)
{
    // Exactly -1.0 asks for the default; other durations, 0 included, keep their own value and
    // curve.
    if (*duration != SND_C_MinusOne) return;
    SndReal d = 0;
    int32_t c = 0;
    GetDefaultFade(index, &d, &c);
    *duration = d;
    *curve = c;
}

// Starts the voice of an instance from Create. On false the caller must free the instance, which
// also destroys the fade timer made here.
bool StartVoice(SND_tdst_Instance* instance, SndReal fade, int32_t curve, const SND_tdst_VoiceParams* prepared)
{
    const uint8_t* record = instance->p_Event;
    const uint32_t fadeAt = Word(record, 4) == 1 ? 20 : 40;
    SndReal g = fade;
    // Without a positive fade from the caller, the record's own fade-in applies. Its duration and
    // curve sit at 20 and 24 for type 1 and at 40 and 44 for the other voice types.
    if (g <= 0)
    {
        g = SndReal(Word(record, fadeAt));
        curve = int32_t(Word(record, fadeAt + 4));
    }
    SND_tdst_VoiceParams params;
    // A switch or StopNGo may pass on shared parameters that are already computed; the voice's own
    // part is added in both cases.
    if (prepared)
        params = *prepared;
    else
        SND_ComputeSharedParams(instance->l_SubKey, instance->h_Object, instance->l_Type, &params);
    SND_ComputeVoiceParams(instance, &params);
    // A record value of -1.0 is negative but stands for the project's default fade, so it counts
    // as a fade.
    const bool fading = g > 0 || g == SND_C_MinusOne;
    if (fading)
    {
        TakeDefault(4, &g, &curve);
        instance->st_FadeIn = {SND_fn_lCreateTimer(), g, 0, curve};
        // The voice starts at silence, so nothing is heard at full level before the fade is first
        // applied.
        params.st_Par.r_Volume = SND_C_Silence;
    }
    // The event record goes with the play (its priority for the voice); the
    // layer values are the composites' parameter table.
    instance->h_Voice = PlayResource(instance->p_Res, instance->l_Group, &params.st_Par, instance->p_Event,
                                     params.al_Layer);
    if (instance->h_Voice == SND_C_NoPlayHandle) return false;
    instance->b_FirstUpdateDone = false;
    // A voice still at position 0 has its fade timer held, so that the fade does not run out
    // before there is sound.
    if (fading && GetPlayHandlePosition(instance->h_Voice) == 0)
    {
        SND_fn_vPauseTimer(instance->st_FadeIn.h_Timer);
        instance->b_WaitingVoice = true;
    }
    return true;
}

// True when the innermost voice's event has a non-zero word at 52, and also when there is no voice
// to protect.
bool Stoppable(SND_tdst_Instance* instance)
{
    SND_tdst_Instance* v = SND_InnermostVoice(instance);
    if (!v) return true;
    return Word(v->p_Event, 52) != 0;
}

// Leaves the voice itself alone and marks the instance as stopped; later pauses and resumes then
// skip it.
void Detach(SND_tdst_Instance* instance)
{
    instance->l_Stopped = 1;
    instance->l_Attached = 0;
}

std::vector<int32_t> IdsOn(SND_tdObject object, int32_t type, const uint8_t* event)
{
    std::vector<int32_t> ids;
    for (SND_tdst_Instance* i : s_List)
        if (i->h_Object == object && i->l_Type == type && (!event || i->p_Event == event)) ids.push_back(i->l_Id);
    return ids;
}

// Stops the top-level instances of one event on an object. An event that must not be stopped is
// detached and plays on, unless it is paused, in which case it is stopped like the others.
void StopEventRule(const uint8_t* event, SND_tdObject object, int32_t type, SndReal fade, int32_t curve)
{
    if (!event) return;
    for (int32_t id : IdsOn(object, type, event))
    {
        SND_tdst_Instance* i = SND_FindInstance(id);
        if (!i) continue;
        if (Stoppable(i) || i->l_PauseCount > 0)
            SND_StopRuleOne(i, fade, curve);
        else
            Detach(i);
    }
}

// Stops one event, or everything on the object when the word at 28 is set, and starts a second
// event either at once or after the stopped ones. The instance is created first but is not in
// s_List, so neither the wait list nor the stop rules can catch it.
bool PlayStopNGo(SND_tdst_Instance** out, int32_t subKey, SND_tdObject object, int32_t type, uint8_t* record)
{
    const SND_tdst_EventBinding* b = Binding(record);
    SndReal duration = SndReal(Word(record, 16));
    int32_t curve = int32_t(Word(record, 20));
    const bool everything = Word(record, 28) != 0;
    SND_tdst_Instance* instance = Create(subKey, object, type, record, SND_C_KindStopNGo);
    if (!instance) return false;
    bool atOnce;
    // With the default fade, only a default of 0 starts the second event at once. With an explicit
    // fade, the word at 24 does so too, as does a single target that is missing or may not be
    // stopped, since waiting for that could last as long as its sound.
    if (duration == SND_C_MinusOne)
    {
        TakeDefault(5, &duration, &curve);
        atOnce = duration == 0;
    }
    else
        atOnce = duration == 0 || Word(record, 24) != 0 ||
                 (!everything && (!b->p_Event || !Word(b->p_Event, 52)));
    if (!atOnce)
    {
        // Collected before the stop rules run, because those may free instances. With nothing to
        // wait for, the second event starts at once.
        instance->WaitIds = IdsOn(object, type, everything ? nullptr : b->p_Event);
        if (instance->WaitIds.empty() || (!everything && !b->p_Event)) atOnce = true;
    }
    // Freeing an instance also frees those in its wait list. Emptying it lets the stopped sounds
    // finish their fades even if this instance goes first.
    if (atOnce) instance->WaitIds.clear();
    if (everything)
        SND_StopObjectRule(object, type, subKey, duration, curve);
    else
        StopEventRule(b->p_Event, object, type, duration, curve);
    *out = instance;
    if (atOnce && !SND_PlaySubEvent(instance, b->p_SecondEvent, nullptr))
    {
        SND_FreeInstance(instance);
        *out = nullptr;
        return false;
    }
    return true;
}

}  // namespace

// Returns the event for a game value. Choices take 8 bytes, so choice 2 has its editor id at 16
// and its value at 20. The first match wins, and if its id leads to no record the result is null,
// not the default event.
uint8_t* SND_ChooseSwitchEvent(const uint8_t* record, int32_t value)
{
    const SND_tdst_EventBinding* b = Binding(record);
    for (uint32_t k = 0; k < b->ul_ChoiceCount; ++k)
        if (int32_t(SND_RecordWord(b->p_Choices, 8 * k + 4)) == value)
            return SND_GetEventRecord(SND_fn_hGetSoundEventHandleFromEditorId(SND_RecordWord(b->p_Choices, 8 * k)));
    return b->p_Event;
}

namespace
{
void VolumeChange(SND_tdObject object, int32_t type, const uint8_t* record)
{
    SndReal duration = SndReal(Word(record, 16));
    int32_t curve = int32_t(Word(record, 20));
    TakeDefault(6, &duration, &curve);
    const float target = float(SND_RealToDouble(SndReal(Word(record, 12))));
    const float seconds = float(SND_RealToDouble(duration));
    // A word at 24 other than -1 names a channel to change instead; that path returns without
    // running a pass.
    if (int32_t(Word(record, 24)) != -1)
        return SetMttChannelValueTool(SndReal(Word(record, 12)), duration, curve, int32_t(Word(record, 24)),
                                      Word(record, 28));
    // Non-zero fades the whole type, zero only this object within the type.
    if (Word(record, 8))
        Sound3D_StartTypeFade(type, target, seconds, curve);
    else
        ChangeVolumeForObjectWithFade(type, object, target, seconds, curve);
    SynchroSound();
}

// Dispatch: 1 done with instance in *out (or none), 0 failed.
int32_t Dispatch(int32_t subKey, SND_tdObject object, int32_t type, uint8_t* record, SndReal fade, int32_t curve,
                 const SND_tdst_VoiceParams* prepared, SND_tdst_Instance** out)
{
    *out = nullptr;
    const uint32_t kind = Word(record, 4);
    const SND_tdst_EventBinding* b = Binding(record);
    if (IsVoiceType(kind))
    {
        if (!b->p_Res) return 0;
        SND_tdst_Instance* instance = Create(subKey, object, type, record, SND_C_KindVoice);
        if (!instance) return 0;
        if (!StartVoice(instance, fade, curve, prepared))
        {
            SND_FreeInstance(instance);
            return 0;
        }
        *out = instance;
        return 1;
    }
    switch (kind)
    {
    case 2:
    {
        SndReal d = SndReal(Word(record, 12));
        int32_t c = int32_t(Word(record, 16));
        // The stop events share default fade 5. Type 2 keeps its duration and curve at 12 and 16,
        // type 3 at 8 and 12.
        TakeDefault(5, &d, &c);
        StopEventRule(b->p_Event, object, type, d, c);
        return 1;
    }
    case 3:
    {
        SndReal d = SndReal(Word(record, 8));
        int32_t c = int32_t(Word(record, 12));
        TakeDefault(5, &d, &c);
        SND_StopObjectRule(object, type, subKey, d, c);
        return 1;
    }
    case 4: return PlayStopNGo(out, subKey, object, type, record) ? 1 : 0;
    case 8: SetReverbEffectTool(Word(record, 8)); return 1;
    case 10: VolumeChange(object, type, record); return 1;
    case 11:
    {
        const int32_t value = SND_TypeDesc(type)->pfn_GameValue(object, int32_t(Word(record, 12)));
        uint8_t* chosen = SND_ChooseSwitchEvent(record, value);
        // A value with no event to play is a success without an instance, not a failure.
        if (!chosen) return 1;
        SND_tdst_Instance* instance = Create(subKey, object, type, record, SND_C_KindSwitch);
        if (!instance) return 0;
        // Keeps the value the choice was made for, which the slot would otherwise not record.
        instance->l_Chosen = value;
        if (!SND_PlaySubEvent(instance, chosen, prepared))
        {
            SND_FreeInstance(instance);
            return 0;
        }
        *out = instance;
        return 1;
    }
    default: SND_fn_vDisplayError(22, ""); return 0;
    }
}

// The play without the list: 1 done (instance or none), 0 failed, -1 refused.
int32_t PlayInternal(int32_t subKey, SND_tdObject object, int32_t type, uint8_t* record, SndReal fade, int32_t curve,
                     const SND_tdst_VoiceParams* prepared, SND_tdst_Instance** out)
{
    *out = nullptr;
    if (!SND_IsEngineInitialised() || !record) return -1;
    // An unbound record has no resolved resource or targets, so it is refused before the dispatch
    // reads them.
    if (Word(record, SND_C_EventBoundFlag) == 0)
    {
        SND_fn_vDisplayErrorFormat(8, "Sound3D cannot play event 0x%x; event is not loaded.", Word(record, 0));
        return -1;
    }
    const int32_t done = Dispatch(subKey, object, type, record, fade, curve, prepared, out);
    // Runs even when the dispatch failed. For a nested play the sub-event's call comes first and
    // the outer event's last.
    SND_SetTypeEvent(type, SND_GetEventHandle(record));
    return done;
}

// Picks from the whole list before the first action runs, then looks each id up again, since an
// action may free instances picked earlier.
template <typename Pred>
void ForEachTop(Pred&& pick, void (*action)(SND_tdst_Instance*))
{
    if (!SND_IsEngineInitialised()) return;
    Lock lock;
    std::vector<int32_t> ids;
    for (SND_tdst_Instance* i : s_List)
        if (pick(i)) ids.push_back(i->l_Id);
    for (int32_t id : ids)
        if (SND_tdst_Instance* i = SND_FindInstance(id)) action(i);
}

void PauseOne(SND_tdst_Instance* instance)
{
    if (instance->l_Stopped) return;
    // Pauses are counted, and only the first one reaches the voice. It also cancels a resume that
    // is still pending or fading.
    if (instance->l_PauseCount++ > 0) return;
    SND_DestroyFade(&instance->st_Resume);
    instance->l_PauseFade = 0;
    instance->b_ResumePending = false;
    if (SND_tdst_Instance* v = SND_InnermostVoice(instance)) PausePlayHandle(v->h_Voice);
}

// Carries the fade to ResumeFadeOne, because ForEachTop takes a plain function pointer without
// arguments of its own. Sound3D_ResumeAllInstancesFade sets it before the walk and returns it to 0
// afterwards.
SndReal s_ResumeFade = 0;
int32_t s_ResumeCurve = 0;

void ResumeFadeOne(SND_tdst_Instance* instance)
{
    if (s_ResumeFade <= 0)
    {
        SND_ResumeOne(instance);
        return;
    }
    if (instance->l_Stopped || instance->l_PauseCount == 0) return;
    // An instance paused twice needs two resumes; the first only lowers the count from 2 to 1.
    if (--instance->l_PauseCount > 0) return;
    SND_DestroyFade(&instance->st_Resume);
    instance->st_Resume = {SND_fn_lCreateTimer(), s_ResumeFade, 0, s_ResumeCurve};
    instance->l_PauseFade = 1;
    // The voice is not touched here; the flag leaves the resume pending.
    instance->b_ResumePending = true;
}
}  // namespace

SND_tdst_Instance* SND_FindInstance(int32_t id)
{
    // Id 0 marks free slots, so searching for it would return one of them.
    if (id == 0 || id == -1) return nullptr;
    for (SND_tdst_Instance& i : s_Pool)
        if (i.l_Id == id) return &i;
    return nullptr;
}

const std::vector<SND_tdst_Instance*>& SND_InstanceList()
{
    return s_List;
}

// Follows sub-instance ids down to the voice, or gives null when a link is missing, as in a
// StopNGo that has not started its second event. The depth limit ends the walk even if the links
// formed a loop.
SND_tdst_Instance* SND_InnermostVoice(SND_tdst_Instance* instance)
{
    for (int depth = 0; instance && depth < SND_C_MaxInstances; ++depth)
    {
        if (instance->l_Kind == SND_C_KindVoice) return instance;
        instance = SND_FindInstance(instance->l_SubId);
    }
    return nullptr;
}

// Stops the voice, destroys the fades and clears the slot, then does the same for the sub-instance
// and the instances being waited for. Ids whose instance is already gone are skipped, so freeing
// twice does nothing.
void SND_FreeInstance(SND_tdst_Instance* instance)
{
    if (!instance || instance->l_Id == 0) return;
    // Taken out before the slot is cleared, since they are needed afterwards. Clearing first sets
    // the id to 0, so the recursion cannot come back to this instance.
    const std::vector<int32_t> waits = std::move(instance->WaitIds);
    const int32_t sub = instance->l_SubId;
    instance->l_SubId = 0;
    if (instance->l_Kind == SND_C_KindVoice)
    {
        StopPlayHandle(instance->h_Voice);
        instance->h_Voice = SND_C_NoPlayHandle;
    }
    SND_DestroyFade(&instance->st_FadeIn);
    SND_DestroyFade(&instance->st_Stop);
    SND_DestroyFade(&instance->st_Resume);
    if (instance->b_InList) s_List.erase(std::find(s_List.begin(), s_List.end(), instance));
    *instance = SND_tdst_Instance();
    SND_FreeInstance(SND_FindInstance(sub));
    for (int32_t id : waits) SND_FreeInstance(SND_FindInstance(id));
}

void SND_FreeAllInstances()
{
    // Freeing a parent also frees its sub-instance; the loop then finds that slot with id 0 and
    // passes over it.
    for (SND_tdst_Instance& i : s_Pool) SND_FreeInstance(&i);
    s_List.clear();
}

// Plays a record under the parent's key, object and type and links the result by id. The parent's
// fade is not passed on, so the record's own fade-in applies. An event that succeeds without
// leaving an instance, such as a stop, still returns false.
bool SND_PlaySubEvent(SND_tdst_Instance* parent, uint8_t* record, const SND_tdst_VoiceParams* prepared)
{
    SND_tdst_Instance* sub = nullptr;
    const int32_t done = PlayInternal(parent->l_SubKey, parent->h_Object, parent->l_Type, record, 0, 0, prepared, &sub);
    parent->l_SubId = sub ? sub->l_Id : 0;
    return done == 1 && sub;
}

// Stops without asking whether the event may be stopped; callers that care check Stoppable first.
// A fade of 0 frees the instance at once, and other fades go on the innermost voice.
void SND_StopRuleOne(SND_tdst_Instance* instance, SndReal fade, int32_t curve)
{
    if (fade == 0)
    {
        SND_FreeInstance(instance);
        return;
    }
    SND_tdst_Instance* target = instance;
    if (instance->l_Kind != SND_C_KindVoice)
    {
        target = SND_InnermostVoice(instance);
        if (!target)
        {
            // A StopNGo without a voice has not started its second event. Freeing it cancels that
            // start and also frees the instances it waits for.
            if (instance->l_Kind == SND_C_KindStopNGo) SND_FreeInstance(instance);
            return;
        }
    }
    SND_tdst_Fade& stop = target->st_Stop;
    if (stop.h_Timer == SND_C_NoTimer)
        stop = {SND_fn_lCreateTimer(), fade, 0, curve};
    else
    {
        const SndReal elapsed = SND_fn_rGetCurrentTime(stop.h_Timer) + stop.r_Offset;
        // A stop already running can be shortened but not lengthened. At 1.0 s into a 4.0 s fade,
        // a new fade of 2.0 s sets the duration to 3.0 s, while one of 5.0 s leaves it at 4.0 s.
        // The curve is replaced in both cases.
        if (stop.r_Duration - elapsed > fade) stop.r_Duration = elapsed + fade;
        stop.l_Curve = curve;
    }
}

// Stops everything listed for the object and type. Unlike StopEventRule, it frees a paused
// instance that may not be stopped at once, without a fade. The sub-key is ignored.
void SND_StopObjectRule(SND_tdObject object, int32_t type, int32_t, SndReal fade, int32_t curve)
{
    for (int32_t id : IdsOn(object, type, nullptr))
    {
        SND_tdst_Instance* i = SND_FindInstance(id);
        if (!i) continue;
        if (Stoppable(i))
            SND_StopRuleOne(i, fade, curve);
        else if (i->l_PauseCount > 0)
            SND_FreeInstance(i);
        else
            Detach(i);
    }
}

void SND_ResumeOne(SND_tdst_Instance* instance)
{
    if (instance->l_Stopped || instance->l_PauseCount == 0) return;
    if (--instance->l_PauseCount > 0) return;
    // Only flags the resume; a plain resume has no fade, so one left over is destroyed.
    instance->b_ResumePending = true;
    SND_DestroyFade(&instance->st_Resume);
    instance->l_PauseFade = 0;
}

int32_t Sound3D_PlayEvent(int32_t subKey, SND_tdObject object, int32_t type, uint8_t* record, float fade,
                          int32_t curve)
{
    Lock lock;
    SND_tdst_Instance* instance = nullptr;
    const int32_t done = PlayInternal(subKey, object, type, record, Real(fade), curve, nullptr, &instance);
    if (done == -1) return -1;
    if (done == 0) return 0;
    // A stop or volume event leaves no instance but did succeed, so it gets a fresh id to tell it
    // from 0 and -1. Looking that id up finds nothing.
    if (!instance) return TakeId();
    Insert(instance);
    return instance->l_Id;
}

int32_t Sound3D_PlayEventOnObject(SND_tdObject object, int32_t type, uint32_t event, float fade)
{
    return Sound3D_PlayEvent(-1, object, type, SND_GetEventRecord(event), fade, 0);
}

int32_t Sound3D_PlayEventOnKey(int32_t subKey, SND_tdObject objectKey, int32_t type, uint32_t event, float fade)
{
    return Sound3D_PlayEvent(subKey, objectKey, type, SND_GetEventRecord(event), fade, 0);
}

namespace
{
// Works out one loop state, 0, 1 or 2, for events that may lead to others. For a switch, a choice
// with 2 decides at once; otherwise a default event with 2 or 0 decides; otherwise a missing or 0
// choice gives 0, and what remains gives 1. Choices of 1 and 0 with a default of 1 thus give 0.
// The depth limit ends events that refer to each other in a circle.
int32_t LoopState(const uint8_t* record, int32_t depth)
{
    if (!record || depth > 16) return 0;
    const uint32_t type = Word(record, 4);
    const SND_tdst_EventBinding* b = Binding(record);
    if (IsVoiceType(type)) return b->p_Res ? GetResourceLoopState(b->p_Res) : 0;
    if (type == 4) return LoopState(b->p_SecondEvent, depth + 1);
    if (type != 11) return 0;
    bool remembered = false;
    for (uint32_t k = 0; k < b->ul_ChoiceCount; ++k)
    {
        const uint8_t* e = SND_GetEventRecord(SND_fn_hGetSoundEventHandleFromEditorId(SND_RecordWord(b->p_Choices, 8 * k)));
        const int32_t s = LoopState(e, depth + 1);
        if (s == 2) return 2;
        if (!e || s == 0) remembered = true;
    }
    if (b->p_Event)
    {
        const int32_t s = LoopState(b->p_Event, depth + 1);
        if (s == 2 || s == 0) return s;
    }
    return remembered ? 0 : 1;
}

// Adds flags to those already set and clears none, so the needs of several events can be gathered
// in one word. A switch choice without a record marks the event as not playable, while a missing
// default or second event adds nothing.
void VoiceNeeds(const uint8_t* record, uint32_t* flags, int32_t depth)
{
    if (!record || depth > 16) return;
    const uint32_t type = Word(record, 4);
    const SND_tdst_EventBinding* b = Binding(record);
    if (type > 11)
        *flags |= SND_C_NotPlayable;
    else if (IsVoiceType(type))
        AddResourceVoiceNeeds(b->p_Res, flags);
    else if (type == 4)
        VoiceNeeds(b->p_SecondEvent, flags, depth + 1);
    else if (type == 11)
    {
        for (uint32_t k = 0; k < b->ul_ChoiceCount; ++k)
        {
            const uint8_t* e = SND_GetEventRecord(SND_fn_hGetSoundEventHandleFromEditorId(SND_RecordWord(b->p_Choices, 8 * k)));
            if (!e) *flags |= SND_C_NotPlayable;
            VoiceNeeds(e, flags, depth + 1);
        }
        VoiceNeeds(b->p_Event, flags, depth + 1);
    }
}

float Position(SND_tdst_Instance* instance)
{
    // A StopNGo still waiting for its second event reports 0, the start, and not the -1 of an
    // instance without a voice.
    if (instance->l_Kind == SND_C_KindStopNGo && !instance->l_SubId) return 0.0f;
    SND_tdst_Instance* v = SND_InnermostVoice(instance);
    if (!v) return -1.0f;
    const SndReal p = GetPlayHandlePosition(v->h_Voice);
    return float(SND_RealToDouble(p));
}
}  // namespace

int32_t GetEventLoopState(uint32_t event)
{
    return LoopState(SND_GetEventRecord(event), 0);
}

void AddEventVoiceNeeds(uint32_t event, uint32_t* flags)
{
    if (flags) VoiceNeeds(SND_GetEventRecord(event), flags, 0);
}

// The caller fills in ul_Mask before the call. The first three results are reset whatever the mask
// says, but ul_VoiceNeeds is written only when bit 8 is set.
void Sound3D_GetEventInfo(uint32_t event, SND_tdst_EventInfo* info)
{
    if (!info) return;
    Lock lock;
    const uint8_t* record = SND_GetEventRecord(event);
    const uint32_t type = record ? Word(record, 4) : 0;
    info->ul_TypeCode = 1;
    info->ul_LoopState = 0;
    info->ul_Kind = 0;
    // Codes are the type plus one, so type 1 gives 2 and type 11 gives 12. A missing record or
    // type 0 gives 0, and a type above 11 gives 1.
    if (info->ul_Mask & 1) info->ul_TypeCode = type == 0 ? 0 : type <= 11 ? type + 1 : 1;
    if (info->ul_Mask & 2) info->ul_LoopState = uint32_t(GetEventLoopState(event));
    if ((info->ul_Mask & 4) && IsVoiceType(type)) info->ul_Kind = Word(record, 80) ? 2 : 1;
    if (info->ul_Mask & 8)
    {
        info->ul_VoiceNeeds = 0;
        AddEventVoiceNeeds(event, &info->ul_VoiceNeeds);
    }
}

float Sound3D_GetEventDuration(uint32_t event)
{
    const uint8_t* record = SND_GetEventRecord(event);
    if (!record) return -1.0f;
    const uint32_t type = Word(record, 4);
    if (type > 11) SND_fn_vDisplayError(22, "Invalid sound event type.");
    // Only events with a resource of their own have a duration; switches and StopNGo events return
    // -1 even if they lead to a voice.
    if (!IsVoiceType(type)) return -1.0f;
    const SND_tdst_EventBinding* b = Binding(record);
    return b->p_Res ? float(SND_RealToDouble(GetResourceDuration(b->p_Res))) : -1.0f;
}

float Sound3D_GetInstancePosition(int32_t id)
{
    if (id == -1) return -1.0f;
    Lock lock;
    SND_tdst_Instance* instance = SND_FindInstance(id);
    // -2 tells an id that is no longer in use from an instance that has no voice, which gives -1.
    return instance ? Position(instance) : -2.0f;
}

bool Sound3D_IsInstanceAlive(int32_t id)
{
    return id != -1 && SND_FindInstance(id) != nullptr;
}

void SND_SetNextInstanceId(int32_t id)
{
    Lock lock;
    s_NextId = id == -1 || id == 0 ? 1 : id;
}

uint32_t Sound3D_GetInstanceCount()
{
    uint32_t count = 0;
    // Counts pool slots, so a switch playing a voice counts as two.
    for (const SND_tdst_Instance& i : s_Pool) count += i.l_Id != 0;
    return count;
}

void Sound3D_StopInstanceWithFade(int32_t id, float fade)
{
    Lock lock;
    if (SND_tdst_Instance* instance = SND_FindInstance(id)) SND_StopRuleOne(instance, Real(fade), 0);
}

void Sound3D_StopInstance(int32_t id)
{
    Sound3D_StopInstanceWithFade(id, 0.0f);
}

// Goes straight to SND_StopRuleOne, so events that otherwise may not be stopped are stopped as
// well. Sub-instances are reached through their parents.
void Sound3D_StopAllInstances(float fade)
{
    Lock lock;
    const SndReal f = Real(fade);
    std::vector<int32_t> ids;
    for (SND_tdst_Instance* i : s_List) ids.push_back(i->l_Id);
    for (int32_t id : ids)
        if (SND_tdst_Instance* i = SND_FindInstance(id)) SND_StopRuleOne(i, f, 0);
    SND_ResetTypeLevels();
}

void Sound3D_PauseAllInstances()
{
    ForEachTop([](SND_tdst_Instance*) { return true; }, &PauseOne);
}

void Sound3D_ResumeAllInstances()
{
    ForEachTop([](SND_tdst_Instance*) { return true; }, &SND_ResumeOne);
}

void Sound3D_ResumeAllInstancesFade(float fade, int32_t curve)
{
    s_ResumeFade = Real(fade);
    s_ResumeCurve = curve;
    ForEachTop([](SND_tdst_Instance*) { return true; }, &ResumeFadeOne);
    s_ResumeFade = 0;
}

void Sound3D_PauseType(int32_t type)
{
    ForEachTop([type](SND_tdst_Instance* i) { return i->l_Type == type; }, &PauseOne);
}

void Sound3D_ResumeType(int32_t type)
{
    ForEachTop([type](SND_tdst_Instance* i) { return i->l_Type == type; }, &SND_ResumeOne);
}

void Sound3D_PauseOtherTypes(int32_t type)
{
    // Shares its count with the other pause calls: an instance paused here and by
    // Sound3D_PauseAllInstances stays paused until both are resumed.
    ForEachTop([type](SND_tdst_Instance* i) { return i->l_Type != type; }, &PauseOne);
}

void Sound3D_ResumeOtherTypes(int32_t type)
{
    ForEachTop([type](SND_tdst_Instance* i) { return i->l_Type != type; }, &SND_ResumeOne);
}

void Sound3D_PauseObjectInType(SND_tdObject object, int32_t type)
{
    ForEachTop([=](SND_tdst_Instance* i) { return i->l_Type == type && i->h_Object == object; }, &PauseOne);
}

void Sound3D_ResumeObjectInType(SND_tdObject object, int32_t type)
{
    ForEachTop([=](SND_tdst_Instance* i) { return i->l_Type == type && i->h_Object == object; }, &SND_ResumeOne);
}

void Sound3D_StopEventBeforeUnload(const uint8_t* record)
{
    if (!record) return;
    Lock lock;
    // Searches the pool and not the list, so sub-instances playing the record are found as well.
    // They are freed without a fade, because p_Event would point into a record about to go.
    for (SND_tdst_Instance& i : s_Pool)
        if (i.l_Id != 0 && i.p_Event == record)
        {
            SND_fn_vDisplayErrorFormat(8,
                                       "WARNING: Event 0x%x needed to be stopped because it is beign unloaded. The "
                                       "gamedata should be modified so that never happens again.",
                                       Word(record, 0));
            SND_FreeInstance(&i);
        }
    // Done even when nothing was playing, since the type may still hold this event as its last
    // one.
    SND_ForgetTypeEvent(SND_GetEventHandle(const_cast<uint8_t*>(record)));
}
