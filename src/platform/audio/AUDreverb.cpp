// The reverb slot and effect of an output device, over the effects
// extension's entry points (looked up once per process).

#include "platform/audio/AUDreverb.h"

#include "platform/audio/AUDinternal.h"

#include <AL/efx.h>

namespace
{
using Guard = std::lock_guard<std::recursive_mutex>;

// Builds one EAX reverb effect and one auxiliary slot on demand, changes them and frees them
// again. AUD_ReverbSupported makes the pair on its first call and keeps the answer in the device
// record; AUD_SetReverb starts with that check, so no separate setup call is needed. Parameters go
// into the effect first, and the effect is then loaded into the slot that voices send to.
struct Efx
{
    LPALGENEFFECTS genEffects = nullptr;
    LPALDELETEEFFECTS deleteEffects = nullptr;
    LPALEFFECTI effecti = nullptr;
    LPALEFFECTF effectf = nullptr;
    LPALEFFECTFV effectfv = nullptr;
    LPALGENAUXILIARYEFFECTSLOTS genSlots = nullptr;
    LPALDELETEAUXILIARYEFFECTSLOTS deleteSlots = nullptr;
    LPALAUXILIARYEFFECTSLOTI sloti = nullptr;
    // One missing entry point counts as no reverb at all, so code past this check calls through
    // the pointers without testing them.
    bool Complete() const
    {
        return genEffects && deleteEffects && effecti && effectf && effectfv && genSlots && deleteSlots && sloti;
    }
};

template <typename F>
void Load(F* out, const char* name)
{
    *out = reinterpret_cast<F>(alGetProcAddress(name));
}

// The entry points, with the device's context current.
const Efx& Entries()
{
    // The lambda runs on the first call and its table then serves all devices. A name OpenAL does
    // not know leaves a null pointer, which Complete catches.
    static const Efx s_Efx = [] {
        Efx e;
        Load(&e.genEffects, "alGenEffects");
        Load(&e.deleteEffects, "alDeleteEffects");
        Load(&e.effecti, "alEffecti");
        Load(&e.effectf, "alEffectf");
        Load(&e.effectfv, "alEffectfv");
        Load(&e.genSlots, "alGenAuxiliaryEffectSlots");
        Load(&e.deleteSlots, "alDeleteAuxiliaryEffectSlots");
        Load(&e.sloti, "alAuxiliaryEffectSloti");
        return e;
    }();
    return s_Efx;
}

// Makes the slot and the reverb effect once; false when refused.
bool MakeReverb(AUD_Device* device)
{
    if (device->reverbSlot) return true;
    const Efx& e = Entries();
    if (!e.Complete()) return false;
    // Drops an error left by earlier calls, which the check below would otherwise take for a
    // failure of genEffects.
    alGetError();
    ALuint effect = 0, slot = 0;
    e.genEffects(1, &effect);
    if (alGetError() != AL_NO_ERROR) return false;
    e.effecti(effect, AL_EFFECT_TYPE, AL_EFFECT_EAXREVERB);
    e.genSlots(1, &slot);
    // OpenAL keeps the first error until it is read, so this check covers both the effect type and
    // the slot. If the type was refused, the slot may already exist and is deleted too.
    if (alGetError() != AL_NO_ERROR)
    {
        e.deleteEffects(1, &effect);
        if (slot) e.deleteSlots(1, &slot);
        return false;
    }
    // Stored after both succeeded, so a non-zero reverbSlot means the effect exists as well.
    device->reverbEffect = effect;
    device->reverbSlot = slot;
    return true;
}
}  // namespace

bool AUD_ReverbSupported(AUD_Device* device)
{
    Guard guard(AUD_Lock());
    if (!device) return false;
    if (device->reverbSupport == 0)
    {
        AUD_MakeCurrent(device);
        // A refusal is kept as 2 and not tried again.
        device->reverbSupport = alcIsExtensionPresent(device->device, "ALC_EXT_EFX") && MakeReverb(device) ? 1 : 2;
    }
    return device->reverbSupport == 1;
}

bool AUD_SetReverb(AUD_Device* device, const AUD_ReverbParameters* p)
{
    Guard guard(AUD_Lock());
    if (!AUD_ReverbSupported(device)) return false;
    AUD_MakeCurrent(device);
    const Efx& e = Entries();
    if (p)
    {
        const ALuint fx = device->reverbEffect;
        e.effectf(fx, AL_EAXREVERB_DENSITY, p->density);
        e.effectf(fx, AL_EAXREVERB_DIFFUSION, p->diffusion);
        e.effectf(fx, AL_EAXREVERB_GAIN, p->gain);
        e.effectf(fx, AL_EAXREVERB_GAINHF, p->gainHF);
        e.effectf(fx, AL_EAXREVERB_GAINLF, p->gainLF);
        e.effectf(fx, AL_EAXREVERB_DECAY_TIME, p->decayTime);
        e.effectf(fx, AL_EAXREVERB_DECAY_HFRATIO, p->decayHFRatio);
        e.effectf(fx, AL_EAXREVERB_DECAY_LFRATIO, p->decayLFRatio);
        e.effectf(fx, AL_EAXREVERB_REFLECTIONS_GAIN, p->reflectionsGain);
        e.effectf(fx, AL_EAXREVERB_REFLECTIONS_DELAY, p->reflectionsDelay);
        e.effectfv(fx, AL_EAXREVERB_REFLECTIONS_PAN, p->reflectionsPan);
        e.effectf(fx, AL_EAXREVERB_LATE_REVERB_GAIN, p->lateReverbGain);
        e.effectf(fx, AL_EAXREVERB_LATE_REVERB_DELAY, p->lateReverbDelay);
        e.effectfv(fx, AL_EAXREVERB_LATE_REVERB_PAN, p->lateReverbPan);
        e.effectf(fx, AL_EAXREVERB_ECHO_TIME, p->echoTime);
        e.effectf(fx, AL_EAXREVERB_ECHO_DEPTH, p->echoDepth);
        e.effectf(fx, AL_EAXREVERB_MODULATION_TIME, p->modulationTime);
        e.effectf(fx, AL_EAXREVERB_MODULATION_DEPTH, p->modulationDepth);
        e.effectf(fx, AL_EAXREVERB_AIR_ABSORPTION_GAINHF, p->airAbsorptionGainHF);
        e.effectf(fx, AL_EAXREVERB_HFREFERENCE, p->hfReference);
        e.effectf(fx, AL_EAXREVERB_LFREFERENCE, p->lfReference);
        e.effectf(fx, AL_EAXREVERB_ROOM_ROLLOFF_FACTOR, p->roomRolloffFactor);
        e.effecti(fx, AL_EAXREVERB_DECAY_HFLIMIT, p->decayHFLimit ? AL_TRUE : AL_FALSE);
    }
    // The slot takes a copy of the effect: it is loaded again after every change.
    e.sloti(device->reverbSlot, AL_EFFECTSLOT_EFFECT, p ? ALint(device->reverbEffect) : AL_EFFECT_NULL);
    return alGetError() == AL_NO_ERROR;
}

void AUD_ReleaseReverb(AUD_Device* device)
{
    Guard guard(AUD_Lock());
    if (!device || !device->reverbSlot) return;
    AUD_MakeCurrent(device);
    const Efx& e = Entries();
    // OpenAL refuses to delete a slot that a source still sends to, so voices must be destroyed or
    // have their send switched off first.
    e.sloti(device->reverbSlot, AL_EFFECTSLOT_EFFECT, AL_EFFECT_NULL);
    e.deleteSlots(1, &device->reverbSlot);
    e.deleteEffects(1, &device->reverbEffect);
    device->reverbSlot = device->reverbEffect = 0;
}
