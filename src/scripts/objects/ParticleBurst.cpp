// The particle burst and the effect cycle: generator switching, the burst's
// delayed firing with its shake and pulse, the cycle's on and off phases,
// sounds, shakes and fade level, and their common owner-key state.

#include "scripts/objects/ParticleBurstProcs.h"

#include <algorithm>

#include "ai/AIcompiled.h"
#include "ai/AIfactory.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFfactory.h"
#include "ai/functions/AIFmath.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFparticles.h"
#include "ai/functions/AIFsound.h"
#include "anim/TIMErecorder.h"
#include "scripts/SCRmodelTarget.h"
#include "scripts/camera/CAMprocs.h"
#include "scripts/encounters/objects/MechanismCommon.h"
#include "scripts/encounters/objects/ObjectTarget.h"
#include "scripts/enemies/EnemyCommon.h"
#include "scripts/levels/LVLpulse.h"
#include "scripts/objects/ParticleBurstVars.h"

namespace pb = objects::particleburst;
namespace ec = objects::effectcycle;
namespace mech = encounters::mechanisms;

namespace
{
constexpr const char* kBurstModel = "IO_ParticleBurst";
constexpr const char* kCycleModel = "IO_EffectCycle";
constexpr uint32_t kBurstMessagesKey = 0x700000b8u, kFireTrackKey = 0x700000bcu, kCycleMessagesKey = 0x70000119u,
                   kCycleKey = 0x7000011du;
constexpr uint32_t kCameraKey = 0xcc000403u, kPulseKey = 0x320031fau;
auto g_Keys = enemy::Keys(enemy::KeyRef{'\'', kBurstMessagesKey}, enemy::KeyRef{'\'', kFireTrackKey},
                          enemy::KeyRef{'\'', kCycleMessagesKey}, enemy::KeyRef{'\'', kCycleKey},
                          enemy::KeyRef{'(', kCameraKey}, enemy::KeyRef{'(', kPulseKey});
// These enumerators index g_Keys and must keep the order of its constructor arguments. The first
// four are looked up as functions, the last two as objects.
enum : size_t
{
    kBurstMessages,
    kFireTrack,
    kCycleMessages,
    kCycle,
    kCamera,
    kPulse
};
enemy::LayoutCheck g_BurstCheck{kBurstModel, pb::kVarTable, pb::kBufferSize};
enemy::LayoutCheck g_CycleCheck{kCycleModel, ec::kVarTable, ec::kBufferSize};
/// Generator flag words.
constexpr int32_t kEmitting = 64, kStopped = 0x40000, kStoppedFlag2 = 64, kArmedFlag2 = 8;
constexpr int32_t kEffects = 2;

struct Burst : objects::ObjectTarget<pb::Vars>
{
    explicit Burst(OBJ_tdst_GameObject* object)
        : ObjectTarget(object, g_Keys.Function(kBurstMessages), g_BurstCheck, kBurstModel, "not a particle burst")
    {
    }
};

struct Cycle : objects::ObjectTarget<ec::Vars>
{
    explicit Cycle(OBJ_tdst_GameObject* object)
        : ObjectTarget(object, g_Keys.Function(kCycleMessages), g_CycleCheck, kCycleModel, "not an effect cycle")
    {
    }
};

/// The owner key both models keep at the same place.
class OwnerVars : public enemy::VarBlock
{
public:
    // The block is declared only as long as needed to reach the end of the owner key, so one
    // accessor fits both models. Variables that lie beyond the key must not be read through it.
    explicit OwnerVars(AI_tdst_Instance* instance) : VarBlock(instance, pb::mk_owner.offset + 4) {}
};

OBJ_tdst_GameObject* Ref(uint32_t ref)
{
    return ref ? AI2C_RefToObject(ref) : nullptr;
}

// The second argument holds the bits to set, the third the bits to clear.
void On(OBJ_tdst_GameObject* g)
{
    AI_EvalFunc_SFXParticleSetFlags_C(g, kEmitting, kStopped);
}

void Off(OBJ_tdst_GameObject* g)
{
    AI_EvalFunc_SFXParticleSetFlags_C(g, kStopped, 0);
    AI_EvalFunc_SFXParticleSetFlags2_C(g, kStoppedFlag2, 0);
}

// Leaves the generator triggered but held: the two flags are put the opposite way round from On,
// so that On later only has to swap them.
void Arm(OBJ_tdst_GameObject* g)
{
    AI_EvalFunc_SFXParticleSetFlags_C(g, kStopped, kEmitting);
    AI_EvalFunc_SFXParticleSetFlags2_C(g, kArmedFlag2, 0);
    AI_EvalFunc_SFXParticleTrigger_C(g, 1);
}

// Id 110 counts whatever its value, while the shared event id counts only with the activate value.
// IsStop follows the same pattern with 111.
bool IsTrigger(const AI_tdst_Message& m)
{
    return m.l_Id == 110 || (m.l_Id == mech::kEventId && m.l_Int1 == mech::kActivate);
}

bool IsStop(const AI_tdst_Message& m)
{
    return m.l_Id == 111 || (m.l_Id == mech::kEventId && m.l_Int1 == mech::kDeactivate);
}

bool IsSave(const AI_tdst_Message& m)
{
    return m.l_Id == 7 && m.l_Int1 == 1;
}

/// 1 when slot 4 runs the function of the key, stored in the owner key's record.
void StoreRunning(const char* model, int32_t key, size_t track)
{
    // -1 marks an owner key that was never set. Storing under it would mix the states of unrelated
    // objects in one record.
    if (key == -1)
    {
        enemy::Report(model, "The owner key is not set: the state is not saved");
        return;
    }
    AI_tdst_Function* f = g_Keys.Function(track);
    // A track function that cannot be found is stored as 0, the same as not running.
    const int32_t running = f && AI_EvalFunc_AITrackIs_C(4, f) ? 1 : 0;
    // The setter below takes no key and writes to the record selected here, so the load, or the
    // creation of a missing record, has to come first.
    if (!AI_EvalFunc_FACTLoadKey_C(key)) AI_EvalFunc_FACTInitKey_C(key);
    AI_EvalFunc_FACTSetInteger_C(running);
}

float RandomIn(float low, float high)
{
    // Equal bounds return the exact value without drawing a random number, which lets a designer
    // fix a length by setting both alike.
    return low == high ? low : AI_EvalFunc_MATHRandFloat_C(low, high);
}

/// A lower bound below 0 becomes 0; an upper bound below its lower one takes it.
void Repair(ec::Vars& v, enemy::Var<enemy::VarType::F32> low, enemy::Var<enemy::VarType::F32> high)
{
    // The lower bound must be repaired first, because the upper one is compared with the result.
    // With -2 and -1, low becomes 0 and then high becomes 0; in the other order high would pass
    // the test against -2 and stay at -1, below the new low.
    if (v.Get(low) < 0.0f) v.Set(low, 0.0f);
    if (v.Get(high) < v.Get(low)) v.Set(high, v.Get(low));
}

void PlaySounds(ec::Vars& v, OBJ_tdst_GameObject* self, enemy::Arr<enemy::VarType::I32> sounds)
{
    // The count comes from Prepare, which counts the start sounds, and it also bounds the walk
    // over the end sounds. The clamp keeps a bad count inside the list, and entries of 0 are
    // skipped.
    const int32_t n = std::clamp(v.Get(ec::mi_SoundCount), 0, ec::kSounds);
    for (int32_t i = 0; i < n; ++i)
        if (const int32_t s = v.Get(sounds, i)) AI_EvalFunc_SNDPlay_C(self, kEffects, s);
}

void Switch(OBJ_tdst_GameObject* self, bool on)
{
    Cycle c(self);
    if (!c) return;
    const ec::Vars& v = c.V();
    // Uses the count left by Prepare; after Reset it is 0 and nothing is switched.
    const int32_t n = std::clamp(v.Get(ec::mi_ParticleCount), 0, ec::kGenerators);
    for (int32_t i = 0; i < n; ++i)
    {
        OBJ_tdst_GameObject* g = Ref(v.Get(ec::mao_Particle, i));
        // References are resolved anew on each switch, so a generator that has gone since is
        // reported and the others are still switched. Slots should be filled from the front, as
        // the loop covers the first n slots and not the n filled ones.
        if (!g)
        {
            enemy::Report(kCycleModel, "Invalid object!   Make sure that there is no empty slots in the system list",
                          self);
            continue;
        }
        if (on) On(g);
        else Off(g);
    }
}

/// The fade level at t seconds into an on phase.
float FadeLevel(const ec::Vars& v, float t)
{
    const float peak = float(v.Get(ec::mi_PeakLevel)), fadeIn = v.Get(ec::mf_FadeIn), fadeOut = v.Get(ec::mf_FadeOut);
    const float on = v.Get(ec::mf_OnLength);
    // With peak 100, fade-in 2, fade-out 4 and an on length of 10, t = 1 gives 50, t = 5 gives 100
    // and t = 8 gives 100 * (1 - (8 - 6) / 4) = 50. The fade-in is tested first, so it wins where
    // the two windows overlap in a short phase. A fade-in time of 0 skips this line and its
    // division.
    if (fadeIn > 0.0f && t < fadeIn) return peak * t / fadeIn;
    // A fade-out time of 0 has no fade-out window (nothing to divide by).
    if (fadeOut > 0.0f && t > on - fadeOut) return peak * (1.0f - (t - (on - fadeOut)) / fadeOut);
    return peak;
}
}  // namespace

// ------------------------------------------------------------ particle burst

void IO_ParticleBurst_fnv_StopParticle(OBJ_tdst_GameObject*, OBJ_tdst_GameObject* generator)
{
    if (generator) Off(generator);
}

// Starts one generator and, on the first call after a trigger, the shake and pulse too. The
// pending flags are used up by that call, so a burst of three generators shakes the camera once,
// with the first one that fires. A null generator is allowed and still releases the shake and
// pulse.
void IO_ParticleBurst_fnv_FireParticle(OBJ_tdst_GameObject* burst, OBJ_tdst_GameObject* generator)
{
    Burst b(burst);
    if (!b) return;
    pb::Vars& v = b.V();
    if (generator) On(generator);
    if (v.Get(pb::mb_ShakePending))
    {
        Camera_fnv_StartShake(g_Keys.Object(kCamera), v.Get(pb::mf_ShakeDuration), v.Get(pb::mf_ShakeAmplitude1),
                              v.Get(pb::mf_ShakeAmplitude2), 1, v.Get(pb::mf_ShakeAttack),
                              v.Get(pb::mf_ShakeRelease));
        v.Set(pb::mb_ShakePending, 0);
    }
    // The pulse runs for the shake's duration at a constant value. The flag is dropped even when
    // the pulse object is missing, so it is not tried again for the next generator.
    if (v.Get(pb::mb_PulsePending) && v.Get(pb::mi_PulseValue) > 0)
    {
        const float value = float(v.Get(pb::mi_PulseValue));
        if (OBJ_tdst_GameObject* pulse = g_Keys.Object(kPulse))
            fnv_AddTimedPulse(pulse, 1, v.Get(pb::mf_ShakeDuration), value, value);
        v.Set(pb::mb_PulsePending, 0);
    }
}

// Running means that generators still wait for their delay. A burst that has fired its last one
// has cleared slot 4 and stores 0, so a restore does not fire it again.
void IO_ParticleBurst_fnv_SaveState(OBJ_tdst_GameObject* burst)
{
    Burst b(burst);
    if (b) StoreRunning(kBurstModel, b.V().Get(pb::mk_owner), kFireTrack);
}

// The effect cycle's init calls this too, so it reads the owner key through the shared layout and
// not through Burst, which would reject a cycle. It starts nothing directly but sends the object a
// trigger message, so the restored effect takes the normal path and its delays count from the
// beginning.
void IO_ParticleBurst_fnv_RestoreState(OBJ_tdst_GameObject* object)
{
    scripts::LayoutTarget<OwnerVars> t(object);
    if (!t) return;
    const int32_t key = t.V().Get(pb::mk_owner);
    // The order matters: loading selects the record that the integer test and the read below work
    // on. An unset key, a missing record or one without an integer leaves the object idle.
    if (key == -1 || !AI_EvalFunc_FACTLoadKey_C(key) || !AI_EvalFunc_FACTHasFlags_C(AI_Cuc_FactoryInteger)) return;
    if (!(AI_EvalFunc_FACTGetInteger_C() & 1)) return;
    AI_tdst_Message m = mech::Message(object, 110, 0);
    AI_EvalFunc_MSGSend_C(object, &m);
}

int IO_ParticleBurst_Init()
{
    OBJ_tdst_GameObject* self = mech::Self();
    AI_EvalFunc_MSGEnable_C(self);
    Burst b(self);
    if (!b) return AI_Cl_CompiledDone;
    pb::Vars& v = b.V();
    // Assumed until the loop below resolves a generator. If it stays 1, the fire track uses the
    // burst object itself as the generator.
    v.Set(pb::mb_NoParticle, 1);
    v.Set(pb::mf_TriggerTime, 0.0f);
    v.Set(pb::mi_ParticleCount, 0);
    v.Set(pb::mi_ToFire, 0);
    v.Set(pb::mb_Triggered, 0);
    // 0 or less stays 0 for no pulse, 30 becomes 130, and 200 is first limited to 155 and becomes
    // 255. The result replaces the setting, so this step expects the configured number and not an
    // earlier result.
    const int32_t pulse = std::clamp(v.Get(pb::mi_PulseValue), 0, 155);
    v.Set(pb::mi_PulseValue, pulse > 0 ? pulse + 100 : 0);
    for (int32_t i = 0; i < pb::kGenerators; ++i)
        if (OBJ_tdst_GameObject* g = Ref(v.Get(pb::mao_Particle, i)))
        {
            Arm(g);
            v.Set(pb::mi_ParticleCount, v.Get(pb::mi_ParticleCount) + 1);
            v.Set(pb::mb_NoParticle, 0);
        }
    IO_ParticleBurst_fnv_RestoreState(self);
    return AI_Cl_CompiledDone;
}

int IO_ParticleBurst_MessageTrack()
{
    OBJ_tdst_GameObject* self = mech::Self();
    Burst b(self);
    if (!b) return AI_Cl_CompiledDone;
    pb::Vars& v = b.V();
    // The generators a trigger arms: the first `count` set slots.
    const int32_t count = std::clamp(v.Get(pb::mi_ParticleCount), 0, pb::kGenerators);
    while (AI_EvalFunc_MSGCount_C(self) > 0)
    {
        const AI_tdst_Message m = *AI_EvalFunc_MSGTakeLast_C(self);
        if (IsTrigger(m))
        {
            // Nothing in the tracks clears mb_Triggered after a burst, not even a stop, so without
            // mb_Retrigger the object fires once per init.
            if (v.Get(pb::mb_Triggered) && !v.Get(pb::mb_Retrigger)) continue;
            // A retrigger starts over: fired marks, remaining count and trigger time are reset
            // together, so the fire track runs through the delays again from now.
            for (int32_t i = 0; i < count; ++i) v.Set(pb::mai_Fired, i, 0);
            v.Set(pb::mb_Triggered, 1);
            v.Set(pb::mi_ToFire, count);
            v.Set(pb::mf_TriggerTime, mech::Now());
            mech::ToSlot(4, g_Keys.Function(kFireTrack));
            // The pulse is armed only together with a shake, since it borrows the shake's
            // duration.
            if (v.Get(pb::mf_ShakeDuration) > 0.0f)
            {
                v.Set(pb::mb_ShakePending, 1);
                v.Set(pb::mb_PulsePending, 1);
            }
        }
        else if (IsStop(m))
        {
            if (!v.Get(pb::mb_Triggered)) continue;
            for (int32_t i = 0; i < count; ++i)
                IO_ParticleBurst_fnv_StopParticle(self, Ref(v.Get(pb::mao_Particle, i)));
            // Generators whose delay has not run out yet lose their track and do not fire.
            AI_EvalFunc_AITrackClear_C(4);
        }
        else if (IsSave(m))
            IO_ParticleBurst_fnv_SaveState(self);
    }
    return AI_Cl_CompiledDone;
}

// Runs in slot 4 until the burst is used up, firing on each pass what has come due. Triggered at
// 10 with delays 0, 0.5 and 2, a pass at 10.6 has the first two fired and one left; the first pass
// at 12 or later fires the third and clears the slot.
int IO_ParticleBurst_FireTrack()
{
    OBJ_tdst_GameObject* self = mech::Self();
    Burst b(self);
    if (!b) return AI_Cl_CompiledDone;
    pb::Vars& v = b.V();
    // Without generators there are no delays to wait for, so the object fires itself on the first
    // pass and ends the track.
    if (v.Get(pb::mb_NoParticle))
    {
        IO_ParticleBurst_fnv_FireParticle(self, self);
        AI_EvalFunc_AITrackClear_C(4);
        return AI_Cl_CompiledDone;
    }
    const float now = mech::Now();
    const int32_t count = std::clamp(v.Get(pb::mi_ParticleCount), 0, pb::kGenerators);
    for (int32_t i = 0; i < count; ++i)
    {
        if (v.Get(pb::mai_Fired, i) || v.Get(pb::mf_TriggerTime) + v.Get(pb::maf_Delay, i) > now) continue;
        // A reference that no longer resolves passes null here but is still marked as fired and
        // counted down. Otherwise mi_ToFire would not reach 0 and the track would run on.
        IO_ParticleBurst_fnv_FireParticle(self, Ref(v.Get(pb::mao_Particle, i)));
        v.Set(pb::mai_Fired, i, 1);
        v.Set(pb::mi_ToFire, v.Get(pb::mi_ToFire) - 1);
    }
    if (v.Get(pb::mi_ToFire) <= 0) AI_EvalFunc_AITrackClear_C(4);
    return AI_Cl_CompiledDone;
}

int IO_ParticleBurst_SaveTrack()
{
    IO_ParticleBurst_fnv_SaveState(mech::Self());
    return AI_Cl_CompiledDone;
}

// ------------------------------------------------------------ effect cycle

void IO_EffectCycle_fnv_Reset(OBJ_tdst_GameObject* cycle)
{
    Cycle c(cycle);
    if (!c) return;
    ec::Vars& v = c.V();
    // With the count at 0 the generators can no longer be switched, so Prepare has to follow
    // before the next start.
    v.Set(ec::mi_ParticleCount, 0);
    v.Set(ec::mf_FadeLevel, 0.0f);
    v.Set(ec::mb_Triggered, 0);
    v.Set(ec::mb_InOnPhase, 0);
    v.Set(ec::mb_PhaseToBegin, 1);
}

// Must run before Prepare and the first phase, which draw their random values from these ranges.
void IO_EffectCycle_fnv_RepairRanges(OBJ_tdst_GameObject* cycle)
{
    Cycle c(cycle);
    if (!c) return;
    ec::Vars& v = c.V();
    Repair(v, ec::mf_StartDelayMin, ec::mf_StartDelayMax);
    Repair(v, ec::mf_OffLengthMin, ec::mf_OffLengthMax);
    Repair(v, ec::mf_OnLengthMin, ec::mf_OnLengthMax);
    Repair(v, ec::mf_LifetimeMin, ec::mf_LifetimeMax);
    if (v.Get(ec::mi_PeakLevel) < 0) v.Set(ec::mi_PeakLevel, 0);
    if (v.Get(ec::mi_SecondLevel) < 0) v.Set(ec::mi_SecondLevel, 0);
    if (v.Get(ec::mf_ShakeScaleMin) <= 0.0f) v.Set(ec::mf_ShakeScaleMin, 1.0f);
}

void IO_EffectCycle_fnv_Prepare(OBJ_tdst_GameObject* cycle)
{
    Cycle c(cycle);
    if (!c) return;
    ec::Vars& v = c.V();
    int32_t count = 0;
    for (int32_t i = 0; i < ec::kGenerators; ++i)
        if (v.Get(ec::mao_Particle, i)) ++count;
    // A cycle without generators becomes its own generator in slot 0. The reference is stored, so
    // later switching and the arming in the init treat it like a configured one.
    if (count == 0)
    {
        v.Set(ec::mao_Particle, 0, enemy::RefOf(cycle));
        count = 1;
    }
    v.Set(ec::mi_ParticleCount, count);
    int32_t sounds = 0;
    for (int32_t i = 0; i < ec::kSounds; ++i)
        if (v.Get(ec::mak_StartSound, i)) ++sounds;
    v.Set(ec::mi_SoundCount, sounds);
    v.Set(ec::mf_Lifetime, RandomIn(v.Get(ec::mf_LifetimeMin), v.Get(ec::mf_LifetimeMax)));
    // -1 means no delay, as the cycle waits only for a value above 0. Lifetime and delay are drawn
    // here, so a cycle that was ended gets new values for its next start.
    v.Set(ec::mf_StartDelay, v.Get(ec::mb_UseStartDelay)
                                 ? RandomIn(v.Get(ec::mf_StartDelayMin), v.Get(ec::mf_StartDelayMax))
                                 : -1.0f);
}

void IO_EffectCycle_fnv_ParticlesOn(OBJ_tdst_GameObject* cycle)
{
    Switch(cycle, true);
}

void IO_EffectCycle_fnv_ParticlesOff(OBJ_tdst_GameObject* cycle)
{
    Switch(cycle, false);
}

void IO_EffectCycle_fnv_PlayStartSounds(OBJ_tdst_GameObject* cycle)
{
    Cycle c(cycle);
    if (c) PlaySounds(c.V(), cycle, ec::mak_StartSound);
}

void IO_EffectCycle_fnv_PlayEndSounds(OBJ_tdst_GameObject* cycle)
{
    Cycle c(cycle);
    if (c) PlaySounds(c.V(), cycle, ec::mak_EndSound);
}

// The shake is sized to the on phase: it lasts mf_OnLength, with the fade-in and fade-out times as
// its attack and release. The on length must therefore be drawn before this is called.
void IO_EffectCycle_fnv_ShakeOn(OBJ_tdst_GameObject* cycle, float scale)
{
    Cycle c(cycle);
    if (!c) return;
    const ec::Vars& v = c.V();
    Camera_fnv_StartShake(g_Keys.Object(kCamera), v.Get(ec::mf_OnLength), v.Get(ec::mf_ShakeAmplitude1) * scale,
                          v.Get(ec::mf_ShakeAmplitude2) * scale, 1, v.Get(ec::mf_FadeIn), v.Get(ec::mf_FadeOut));
}

// Asks for a shake with no duration and no attack, leaving only the release, so the shaking dies
// away over the fade-out time.
void IO_EffectCycle_fnv_ShakeOff(OBJ_tdst_GameObject* cycle)
{
    Cycle c(cycle);
    if (!c) return;
    const ec::Vars& v = c.V();
    Camera_fnv_StartShake(g_Keys.Object(kCamera), 0.0f, v.Get(ec::mf_ShakeAmplitude1), v.Get(ec::mf_ShakeAmplitude2),
                          1, 0.0f, v.Get(ec::mf_FadeOut));
}

void IO_EffectCycle_fnv_StartFade(OBJ_tdst_GameObject* cycle)
{
    Cycle c(cycle);
    if (!c) return;
    ec::Vars& v = c.V();
    // A peak of 0 is a valid setting for no fade and returns quietly. A peak without a fade-in
    // time is taken as a setup mistake, is reported and leaves the level alone.
    if (v.Get(ec::mi_PeakLevel) <= 0) return;
    if (v.Get(ec::mf_FadeIn) == 0.0f)
    {
        enemy::Report(kCycleModel, "A peak fade level without a fade-in time", cycle);
        return;
    }
    v.Set(ec::mb_Fading, 1);
}

// The start time is the base for the lifetime and the start delay and stays fixed while the cycle
// runs; the phase start moves on with each phase.
void IO_EffectCycle_fnv_Start(OBJ_tdst_GameObject* cycle)
{
    Cycle c(cycle);
    if (!c) return;
    ec::Vars& v = c.V();
    const float now = mech::Now();
    v.Set(ec::mf_StartTime, now);
    v.Set(ec::mf_PhaseStart, now);
    mech::ToSlot(4, g_Keys.Function(kCycle));
}

// The order is needed: the generators and end sounds go first because they use the counts, Reset
// then zeroes the generator count, and Prepare counts again and draws new values for the next
// start. Slot 4 is left alone here, so the caller must clear it or the cycle would begin again.
void IO_EffectCycle_fnv_End(OBJ_tdst_GameObject* cycle)
{
    IO_EffectCycle_fnv_ParticlesOff(cycle);
    IO_EffectCycle_fnv_PlayEndSounds(cycle);
    IO_EffectCycle_fnv_Reset(cycle);
    IO_EffectCycle_fnv_Prepare(cycle);
    IO_EffectCycle_fnv_ShakeOff(cycle);
}

// Running covers the start delay and the off phases too, since the cycle holds slot 4 through
// them.
void IO_EffectCycle_fnv_SaveState(OBJ_tdst_GameObject* cycle)
{
    Cycle c(cycle);
    if (c) StoreRunning(kCycleModel, c.V().Get(ec::mk_owner), kCycle);
}

int IO_EffectCycle_Init()
{
    OBJ_tdst_GameObject* self = mech::Self();
    Cycle c(self);
    if (!c) return AI_Cl_CompiledDone;
    ec::Vars& v = c.V();
    IO_EffectCycle_fnv_Reset(self);
    IO_EffectCycle_fnv_RepairRanges(self);
    // Follows the repair because it draws from the ranges, and precedes the arming loop because it
    // may put the object itself into slot 0, which then has to be armed as well.
    IO_EffectCycle_fnv_Prepare(self);
    for (int32_t i = 0; i < ec::kGenerators; ++i)
        if (OBJ_tdst_GameObject* g = Ref(v.Get(ec::mao_Particle, i))) Arm(g);
    IO_ParticleBurst_fnv_RestoreState(self);
    if (v.Get(ec::mb_StartAtInit)) IO_EffectCycle_fnv_Start(self);
    else AI_EvalFunc_MSGEnable_C(self);
    return AI_Cl_CompiledDone;
}

int IO_EffectCycle_MessageTrack()
{
    OBJ_tdst_GameObject* self = mech::Self();
    Cycle c(self);
    if (!c) return AI_Cl_CompiledDone;
    ec::Vars& v = c.V();
    while (AI_EvalFunc_MSGCount_C(self) > 0)
    {
        const AI_tdst_Message m = *AI_EvalFunc_MSGTakeLast_C(self);
        if (IsTrigger(m))
        {
            // Further triggers are ignored until a stop or the end of the lifetime clears the mark
            // through Reset, so repeated messages do not restart the timing.
            if (v.Get(ec::mb_Triggered)) continue;
            v.Set(ec::mb_Triggered, 1);
            IO_EffectCycle_fnv_Start(self);
        }
        else if (IsStop(m))
        {
            // Not tied to mb_Triggered, so a stop also ends a cycle that was started by its init.
            IO_EffectCycle_fnv_End(self);
            AI_EvalFunc_AITrackClear_C(4);
        }
        else if (IsSave(m))
            IO_EffectCycle_fnv_SaveState(self);
    }
    return AI_Cl_CompiledDone;
}

// Each pass checks the lifetime, then the start delay, then the phases. With an on length of 3 and
// an off length of 2, a phase opened at 10 closes on the first pass after 13. The off time counts
// from that pass, and once more than 2 has gone by a pass marks the next phase, which the pass
// after it opens.
int IO_EffectCycle_Cycle()
{
    OBJ_tdst_GameObject* self = mech::Self();
    Cycle c(self);
    if (!c) return AI_Cl_CompiledDone;
    ec::Vars& v = c.V();
    const float now = mech::Now();
    // The lifetime counts from the start and includes the delay: a lifetime of 5 with a delay of 2
    // leaves about 3 for the phases. It is tested first, so it can end the cycle during the delay
    // as well.
    if (v.Get(ec::mb_UseLifetime) && now > v.Get(ec::mf_StartTime) + v.Get(ec::mf_Lifetime))
    {
        IO_EffectCycle_fnv_End(self);
        AI_EvalFunc_AITrackClear_C(4);
        return AI_Cl_CompiledDone;
    }
    if (v.Get(ec::mf_StartDelay) > 0.0f)
    {
        if (now < v.Get(ec::mf_StartTime) + v.Get(ec::mf_StartDelay)) return AI_Cl_CompiledDone;
        // Once over, the delay is switched off for the later passes; Prepare sets it again after
        // an end.
        v.Set(ec::mf_StartDelay, -1.0f);
    }
    if (v.Get(ec::mb_PhaseToBegin))
    {
        v.Set(ec::mf_PhaseStart, now);
        // Both lengths are drawn as the on phase opens, so the off length belongs to the pause
        // after it. They come before the effects because the shake reads the on length.
        v.Set(ec::mf_OffLength, RandomIn(v.Get(ec::mf_OffLengthMin), v.Get(ec::mf_OffLengthMax)));
        v.Set(ec::mf_OnLength, RandomIn(v.Get(ec::mf_OnLengthMin), v.Get(ec::mf_OnLengthMax)));
        if (v.Get(ec::mb_Particles)) IO_EffectCycle_fnv_ParticlesOn(self);
        if (v.Get(ec::mb_Sounds)) IO_EffectCycle_fnv_PlayStartSounds(self);
        if (v.Get(ec::mb_Shake))
            IO_EffectCycle_fnv_ShakeOn(self, RandomIn(v.Get(ec::mf_ShakeScaleMin), v.Get(ec::mf_ShakeScaleMax)));
        if (v.Get(ec::mb_Fade)) IO_EffectCycle_fnv_StartFade(self);
        v.Set(ec::mb_InOnPhase, 1);
        v.Set(ec::mb_PhaseToBegin, 0);
    }
    if (v.Get(ec::mb_InOnPhase))
    {
        if (now > v.Get(ec::mf_PhaseStart) + v.Get(ec::mf_OnLength))
        {
            if (v.Get(ec::mb_Particles)) IO_EffectCycle_fnv_ParticlesOff(self);
            if (v.Get(ec::mb_Sounds)) IO_EffectCycle_fnv_PlayEndSounds(self);
            if (v.Get(ec::mb_Shake)) IO_EffectCycle_fnv_ShakeOff(self);
            v.Set(ec::mb_InOnPhase, 0);
            // Moving the phase start makes the off time count from here. It also affects the fade
            // below: on this pass the time into the phase is 0, so with a fade-in time above 0 the
            // level drops to 0 and does not stay at the last faded value.
            v.Set(ec::mf_PhaseStart, now);
        }
        if (v.Get(ec::mb_Fading)) v.Set(ec::mf_FadeLevel, FadeLevel(v, now - v.Get(ec::mf_PhaseStart)));
    }
    else if (now > v.Get(ec::mf_PhaseStart) + v.Get(ec::mf_OffLength))
        v.Set(ec::mb_PhaseToBegin, 1);
    return AI_Cl_CompiledDone;
}

int IO_EffectCycle_SaveTrack()
{
    IO_EffectCycle_fnv_SaveState(mech::Self());
    return AI_Cl_CompiledDone;
}

// Does nothing unless the time recorder exists and stands at its last step; then it runs one
// ordinary pass of the cycle, so phases and lifetime are checked against the current time at that
// point.
int IO_EffectCycle_RewindEndTrack()
{
    const CTimeRecorder* r = ENG_gpst_TimeRecorder;
    if (!r || r->GetState() != CTimeRecorder::LastStep) return AI_Cl_CompiledDone;
    return IO_EffectCycle_Cycle();
}
