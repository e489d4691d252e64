// The 3-D side's part of every SynchroSound pass: the microphones are
// placed, then every instance of the list is brought up to date from its
// object (attached) or only polled (detached), and freed when it ends.

#include "sound/SNDinstprivate.h"

#include "sound/SNDevent.h"

namespace
{
// Brings sound instances up to date once per pass. An instance is a voice, or a switch or StopNGo
// that hands its work to a sub-instance found by id, so queries and updates walk down that chain
// to the voice. The pass resolves an instance's object, then updates the instance with parameters
// computed for that object, or just polls its voice; a false answer travels back up and frees it.
// Parameters are copied on the way down, so a fade at one level does not reach other instances.
bool Attached(SND_tdst_Instance* instance)
{
    SND_tdst_Instance* sub = SND_FindInstance(instance->l_SubId);
    if (instance->l_Kind != SND_C_KindVoice) return sub ? Attached(sub) : instance->l_Attached != 0;
    if (!instance->l_Attached) return false;
    // A sound without object, or one whose fades run, is updated like one
    // that follows its object, so its fades and stops take effect.
    return SND_RecordWord(instance->p_Event, 56) != 0 || instance->h_Object == SND_C_NoObject ||
           instance->st_Stop.h_Timer != SND_C_NoTimer || instance->st_FadeIn.h_Timer != SND_C_NoTimer ||
           instance->l_PauseFade != 0;
}

// A detached instance: its voice is polled, and a pending resume resumes it.
bool Poll(SND_tdst_Instance* instance, bool resume)
{
    // A pending resume is taken off its level and carried down to the voice, which is resumed
    // before it is polled. A switch or StopNGo without a sub-instance answers false and is freed.
    resume = resume || instance->b_ResumePending;
    instance->b_ResumePending = false;
    if (instance->l_Kind != SND_C_KindVoice)
    {
        SND_tdst_Instance* sub = SND_FindInstance(instance->l_SubId);
        return sub && Poll(sub, resume);
    }
    if (resume) ResumePlayHandle(instance->h_Voice);
    return UpdatePlayHandle(instance->h_Voice) != 0;
}

// Declared early because UpdateSub calls it and is itself reached from it.
bool Update(SND_tdst_Instance* instance, const SND_tdst_VoiceParams& shared, bool paused);

// Updates the sub-instance with the parent's copy of the parameters.
bool UpdateSub(SND_tdst_Instance* parent, const SND_tdst_VoiceParams& copy, bool paused)
{
    SND_tdst_Instance* sub = SND_FindInstance(parent->l_SubId);
    // Without a sub-instance the parent still counts as alive.
    if (!sub) return true;
    if (parent->b_ResumePending)
    {
        sub->b_ResumePending = true;
        parent->b_ResumePending = false;
    }
    return Update(sub, copy, paused);
}

bool UpdateSwitch(SND_tdst_Instance* instance, const SND_tdst_VoiceParams& shared, bool paused)
{
    const uint8_t* record = instance->p_Event;
    bool changed = false;
    int32_t value = instance->l_Chosen;
    if (SND_RecordWord(record, 8))
    {
        value = SND_TypeDesc(instance->l_Type)->pfn_GameValue(instance->h_Object, int32_t(SND_RecordWord(record, 12)));
        if (value != instance->l_Chosen)
        {
            SND_FreeInstance(SND_FindInstance(instance->l_SubId));
            instance->l_SubId = 0;
            changed = true;
        }
    }
    SND_tdst_VoiceParams copy = shared;
    SND_ApplyResumeFade(instance, &copy);
    if (!changed) return UpdateSub(instance, copy, paused);
    // While paused nothing new starts and l_Chosen keeps the old value, so a later pass that still
    // reads a different one starts the new event then.
    if (paused) return true;
    uint8_t* chosen = SND_ChooseSwitchEvent(record, value);
    instance->l_Chosen = value;
    // A value without an event ends the switch.
    return chosen && SND_PlaySubEvent(instance, chosen, &copy);
}

bool UpdateStopNGo(SND_tdst_Instance* instance, const SND_tdst_VoiceParams& shared, bool paused)
{
    SND_tdst_VoiceParams copy = shared;
    SND_ApplyResumeFade(instance, &copy);
    if (instance->l_SubId) return UpdateSub(instance, copy, paused);
    if (paused) return true;
    bool oneEnded = false;
    // One ended instance is enough; an empty list keeps waiting.
    for (int32_t id : instance->WaitIds) oneEnded = oneEnded || !Sound3D_IsInstanceAlive(id);
    if (!oneEnded) return true;
    instance->WaitIds.clear();
    const SND_tdst_EventBinding* b = SND_GetEventBinding(instance->p_Event);
    return b && SND_PlaySubEvent(instance, b->p_SecondEvent, &copy);
}

bool Update(SND_tdst_Instance* instance, const SND_tdst_VoiceParams& shared, bool paused)
{
    // A pause at one level holds for the levels below it.
    paused = paused || instance->l_PauseCount > 0;
    switch (instance->l_Kind)
    {
    case SND_C_KindVoice:
    {
        SND_tdst_VoiceParams params = shared;
        return SND_UpdateVoiceInstance(instance, &params, paused);
    }
    case SND_C_KindSwitch: return UpdateSwitch(instance, shared, paused);
    case SND_C_KindStopNGo: return UpdateStopNGo(instance, shared, paused);
    default: return true;
    }
}
}  // namespace

bool SND_UpdateVoiceInstance(SND_tdst_Instance* instance, SND_tdst_VoiceParams* params, bool paused)
{
    SND_ComputeVoiceParams(instance, params);
    // Works on the parameters just computed, and runs even while paused, so a fade can end a
    // paused sound.
    if (!SND_ApplyInstanceFades(instance, params)) return false;
    instance->b_FirstUpdateDone = true;
    // A paused voice gets no parameters, and a pending resume stays pending until the pause is
    // over.
    if (paused) return true;
    if (!SetPlayHandleParameters(instance->h_Voice, &params->st_Par, params->al_Layer))
    {
        instance->h_Voice = SND_C_NoPlayHandle;
        return false;
    }
    // Resumed after the parameters are set, so the voice comes back with current values.
    if (instance->b_ResumePending)
    {
        ResumePlayHandle(instance->h_Voice);
        instance->b_ResumePending = false;
    }
    return true;
}

void SND_InstancesPass()
{
    SND_PlaceMicrophones();
    std::vector<int32_t> ids;
    // Updates and callbacks may free or add instances, so the pass walks a list of ids and looks
    // each one up again; an instance added meanwhile waits for the next pass.
    for (SND_tdst_Instance* i : SND_InstanceList()) ids.push_back(i->l_Id);
    SND_tdst_VoiceParams shared;
    bool computed = false;
    int32_t lastKey = 0, lastType = 0;
    SND_tdObject lastObject = 0;
    for (int32_t id : ids)
    {
        SND_tdst_Instance* instance = SND_FindInstance(id);
        if (!instance || !instance->b_InList) continue;
        if (instance->l_Attached && instance->h_Object != SND_C_NoObject)
        {
            instance->l_Attached = SND_TypeTyped(instance->l_Type)->pfn_Resolve(instance->h_Object, instance->l_SubKey);
            if (!instance->l_Attached) Sound3D_DetachObject(instance->l_SubKey, instance->h_Object, instance->l_Type);
        }
        bool alive;
        if (Attached(instance))
        {
            // Neighbours in the list with the same key, object and type share one computation.
            // Only the last is remembered, so the order A, A, B, A computes three times.
            if (!computed || lastKey != instance->l_SubKey || lastObject != instance->h_Object ||
                lastType != instance->l_Type)
            {
                SND_ComputeSharedParams(instance->l_SubKey, instance->h_Object, instance->l_Type, &shared);
                computed = true;
                lastKey = instance->l_SubKey, lastObject = instance->h_Object, lastType = instance->l_Type;
                // A callback may have stopped it (a nested pass, a stop):
                // its pool slot is no longer this instance.
                if (SND_FindInstance(id) != instance || !instance->b_InList) continue;
            }
            alive = Update(instance, shared, false);
        }
        else
            alive = Poll(instance, false);
        // Looked up again by id, as the update may already have freed the instance.
        if (!alive) SND_FreeInstance(SND_FindInstance(id));
    }
}
