/*
 * Turns reverb presets into listener sets, blends one set into another over time and converts a
 * set into bounded parameters for a reverb effect. Apply chooses a target and arms a transition;
 * Step, driven by the sound timer, blends st_Current towards st_Target into st_Transiting and
 * hands each result to the send callback. st_Current keeps the starting set until the transition
 * is confirmed, so every step is computed afresh from both ends instead of from the step before.
 */
#include "sound/SNDeax.h"

#include "sound/SNDerror.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// Copies the bytes instead of casting the pointer, so the offset need not be aligned; the value is
// taken in the machine's own byte order.
float Float(const uint8_t* bytes, uint32_t offset)
{
    float value;
    std::memcpy(&value, bytes + offset, 4);
    return value;
}

int32_t Int(const uint8_t* bytes, uint32_t offset)
{
    int32_t value;
    std::memcpy(&value, bytes + offset, 4);
    return value;
}

// a^(1-r) b^r; linear when either is not positive (no logarithm exists).
float Exponential(float a, float b, float r)
{
    // Equal ends come back exactly, without the rounding of a trip through log and exp. Otherwise
    // 1 and 4 at r = 0.5 give 2, the geometric mean.
    if (a == b) return a;
    if (a <= 0.0f || b <= 0.0f) return a + (b - a) * r;
    return float(std::exp(double(1.0f - r) * std::log(double(a)) + double(r) * std::log(double(b))));
}

float Linear(float a, float b, float r)
{
    return a == b ? a : a * (1.0f - r) + b * r;
}

// The cast drops the fraction towards zero: -10000 and -1001 at r = 0.5 give -5500.5, stored as
// -5500.
int32_t LinearInt(int32_t a, int32_t b, float r)
{
    return a == b ? a : int32_t(float(a) * (1.0f - r) + float(b) * r);
}

// Scales down only vectors longer than 1: (3, 0, 4) becomes (0.6, 0, 0.8), while a shorter one is
// copied as it is, so a zero vector never causes a division by zero.
void Unit(const float (&in)[3], float (&out)[3])
{
    const double length = std::sqrt(double(in[0]) * in[0] + double(in[1]) * in[1] + double(in[2]) * in[2]);
    for (int i = 0; i < 3; ++i) out[i] = length > 1.0 ? float(in[i] / length) : in[i];
}

// Both ends are limited to length 1 first, which keeps the straight blend between them within that
// length too. At r = 0.25, components 1 and 0 give 0.75.
void Pan(const float (&a)[3], const float (&b)[3], float r, float (&out)[3])
{
    float ua[3], ub[3];
    Unit(a, ua);
    Unit(b, ub);
    for (int i = 0; i < 3; ++i) out[i] = ua[i] == ub[i] ? ua[i] : ub[i] + (1.0f - r) * (ua[i] - ub[i]);
}

// Every 2000 mB is a factor of ten, so -2000 gives 0.1; only an upper limit is needed because the
// power cannot be negative.
float Millibels(int32_t mB, float most)
{
    return std::min(most, float(std::pow(10.0, double(mB) / 2000.0)));
}

// NaN would pass through std::clamp unchanged, so every non-finite value, positive infinity
// included, is replaced by low.
float Clamp(float v, float low, float high)
{
    return std::isfinite(v) ? std::clamp(v, low, high) : low;
}
}  // namespace

SND_tdst_EaxListener SND_EaxNeutralSet()
{
    SND_tdst_EaxListener s = {};
    s.f_EnvironmentSize = 100.0f;
    // SND_EaxToReverbParameters turns -10000 mB into a gain of 0.00001, which is what makes this
    // set practically silent.
    s.l_Room = s.l_RoomHF = s.l_RoomLF = -10000;
    s.f_DecayTime = s.f_DecayHFRatio = s.f_DecayLFRatio = 0.1f;
    s.l_Reflections = -10000;
    s.l_Reverb = -10000;
    s.f_EchoTime = 0.075f;
    s.f_ModulationTime = 0.04f;
    s.f_AirAbsorptionHF = -30.0f;
    s.f_HFReference = 4000.0f;
    s.f_LFReference = 250.0f;
    s.ul_Flags = 0x3F;
    return s;
}

// Reads up to byte 235, so p must point to a whole preset; bytes 0 to 127 are not used. The words
// lie in a different order from the struct's fields, which rules out a single copy.
SND_tdst_EaxListener SND_EaxFromPreset(const uint8_t* p)
{
    SND_tdst_EaxListener s = SND_EaxNeutralSet();
    s.ul_Environment = SND_C_EaxUndefinedEnvironment;
    s.l_Room = Int(p, 128);
    s.l_RoomHF = Int(p, 132);
    s.l_RoomLF = Int(p, 136);
    s.f_RoomRolloffFactor = Float(p, 140);
    // Decay time to the reverb pan: thirteen words in the set's order.
    s.f_DecayTime = Float(p, 144);
    s.f_DecayHFRatio = Float(p, 148);
    s.f_DecayLFRatio = Float(p, 152);
    s.l_Reflections = Int(p, 156);
    s.f_ReflectionsDelay = Float(p, 160);
    for (uint32_t i = 0; i < 3; ++i) s.af_ReflectionsPan[i] = Float(p, 164 + 4 * i);
    s.l_Reverb = Int(p, 176);
    s.f_ReverbDelay = Float(p, 180);
    for (uint32_t i = 0; i < 3; ++i) s.af_ReverbPan[i] = Float(p, 184 + 4 * i);
    s.f_EnvironmentSize = Float(p, 196);
    s.f_EnvironmentDiffusion = Float(p, 200);
    s.f_EchoTime = Float(p, 204);
    s.f_EchoDepth = Float(p, 208);
    s.f_ModulationTime = Float(p, 212);
    s.f_ModulationDepth = Float(p, 216);
    s.f_HFReference = Float(p, 220);
    s.f_LFReference = Float(p, 224);
    s.f_AirAbsorptionHF = Float(p, 228);
    std::memcpy(&s.ul_Flags, p + 232, 4);
    return s;
}

void SND_InterpolateEAXListener(const SND_tdst_EaxListener* a, const SND_tdst_EaxListener* b, float r,
                                SND_tdst_EaxListener* out)
{
    // Written as a negation so that a NaN ratio also ends here and yields a.
    if (!(r > 0.0f))
    {
        *out = *a;
        return;
    }
    if (r >= 1.0f)
    {
        *out = *b;
        return;
    }
    // The result is built in a local copy and stored last, so out may be the same set as a or b.
    SND_tdst_EaxListener o = *a;
    o.ul_Environment = a->ul_Environment == b->ul_Environment ? a->ul_Environment : SND_C_EaxUndefinedEnvironment;
    o.f_EnvironmentSize = Exponential(a->f_EnvironmentSize, b->f_EnvironmentSize, r);
    o.f_DecayTime = Exponential(a->f_DecayTime, b->f_DecayTime, r);
    o.f_DecayHFRatio = Exponential(a->f_DecayHFRatio, b->f_DecayHFRatio, r);
    o.f_DecayLFRatio = Exponential(a->f_DecayLFRatio, b->f_DecayLFRatio, r);
    o.f_EchoTime = Exponential(a->f_EchoTime, b->f_EchoTime, r);
    o.f_ModulationTime = Exponential(a->f_ModulationTime, b->f_ModulationTime, r);
    o.f_HFReference = Exponential(a->f_HFReference, b->f_HFReference, r);
    o.f_LFReference = Exponential(a->f_LFReference, b->f_LFReference, r);
    // The small offset lets a delay of 0 take part in the logarithmic blend: 0 and 0.0099 at r =
    // 0.5 give the root of 0.0001 * 0.01, which is 0.001. The offset stays in the result.
    if (a->f_ReflectionsDelay != b->f_ReflectionsDelay)
        o.f_ReflectionsDelay = Exponential(a->f_ReflectionsDelay + 0.0001f, b->f_ReflectionsDelay + 0.0001f, r);
    if (a->f_ReverbDelay != b->f_ReverbDelay)
        o.f_ReverbDelay = Exponential(a->f_ReverbDelay + 0.0001f, b->f_ReverbDelay + 0.0001f, r);
    o.l_Room = LinearInt(a->l_Room, b->l_Room, r);
    o.l_RoomHF = LinearInt(a->l_RoomHF, b->l_RoomHF, r);
    o.l_RoomLF = LinearInt(a->l_RoomLF, b->l_RoomLF, r);
    o.l_Reflections = LinearInt(a->l_Reflections, b->l_Reflections, r);
    o.l_Reverb = LinearInt(a->l_Reverb, b->l_Reverb, r);
    o.f_EnvironmentDiffusion = Linear(a->f_EnvironmentDiffusion, b->f_EnvironmentDiffusion, r);
    o.f_EchoDepth = Linear(a->f_EchoDepth, b->f_EchoDepth, r);
    o.f_ModulationDepth = Linear(a->f_ModulationDepth, b->f_ModulationDepth, r);
    o.f_AirAbsorptionHF = Linear(a->f_AirAbsorptionHF, b->f_AirAbsorptionHF, r);
    o.f_RoomRolloffFactor = Linear(a->f_RoomRolloffFactor, b->f_RoomRolloffFactor, r);
    Pan(a->af_ReflectionsPan, b->af_ReflectionsPan, r, o.af_ReflectionsPan);
    Pan(a->af_ReverbPan, b->af_ReverbPan, r, o.af_ReverbPan);
    // A flag survives only when both ends have it: 0x3F with 0x1F gives 0x1F.
    o.ul_Flags = a->ul_Flags & b->ul_Flags;
    // Delays near their maximum can exceed it through the added 0.0001, so they are capped here.
    o.f_ReflectionsDelay = std::min(o.f_ReflectionsDelay, 0.3f);
    o.f_ReverbDelay = std::min(o.f_ReverbDelay, 0.1f);
    *out = o;
}

SND_tdst_ReverbParameters SND_EaxToReverbParameters(const SND_tdst_EaxListener& s)
{
    SND_tdst_ReverbParameters p = {};
    const double size = std::isfinite(s.f_EnvironmentSize) ? s.f_EnvironmentSize : 1.0;
    // Density grows with the cube of the size: size 2 gives 8 / 16 = 0.5, and from about 2.52
    // upwards it stays at 1.
    p.f_Density = Clamp(float(size * size * size / 16.0), 0.0f, 1.0f);
    p.f_Diffusion = Clamp(s.f_EnvironmentDiffusion, 0.0f, 1.0f);
    p.f_Gain = Millibels(s.l_Room, 1.0f);
    p.f_GainHF = Millibels(s.l_RoomHF, 1.0f);
    p.f_GainLF = Millibels(s.l_RoomLF, 1.0f);
    p.f_DecayTime = Clamp(s.f_DecayTime, 0.1f, 20.0f);
    p.f_DecayHFRatio = Clamp(s.f_DecayHFRatio, 0.1f, 2.0f);
    p.f_DecayLFRatio = Clamp(s.f_DecayLFRatio, 0.1f, 2.0f);
    // The caps of 3.16 and 10 correspond to about +1000 mB and +2000 mB, whereas the room gains
    // above may not amplify.
    p.f_ReflectionsGain = Millibels(s.l_Reflections, 3.16f);
    p.f_ReflectionsDelay = Clamp(s.f_ReflectionsDelay, 0.0f, 0.3f);
    p.f_LateReverbGain = Millibels(s.l_Reverb, 10.0f);
    p.f_LateReverbDelay = Clamp(s.f_ReverbDelay, 0.0f, 0.1f);
    for (int i = 0; i < 3; ++i)
    {
        p.af_ReflectionsPan[i] = Clamp(s.af_ReflectionsPan[i], -1.0f, 1.0f);
        p.af_LateReverbPan[i] = Clamp(s.af_ReverbPan[i], -1.0f, 1.0f);
    }
    p.f_EchoTime = Clamp(s.f_EchoTime, 0.075f, 0.25f);
    p.f_EchoDepth = Clamp(s.f_EchoDepth, 0.0f, 1.0f);
    p.f_ModulationTime = Clamp(s.f_ModulationTime, 0.04f, 4.0f);
    p.f_ModulationDepth = Clamp(s.f_ModulationDepth, 0.0f, 1.0f);
    // The -30 of the neutral set becomes about 0.966; the floor of 0.892 is reached near -100.
    p.f_AirAbsorptionGainHF = Clamp(float(std::pow(10.0, double(s.f_AirAbsorptionHF) / 2000.0)), 0.892f, 1.0f);
    p.f_HFReference = Clamp(s.f_HFReference, 1000.0f, 20000.0f);
    p.f_LFReference = Clamp(s.f_LFReference, 20.0f, 1000.0f);
    p.f_RoomRolloffFactor = Clamp(s.f_RoomRolloffFactor, 0.0f, 10.0f);
    p.l_DecayHFLimit = (s.ul_Flags & 0x20) ? 1 : 0;
    return p;
}

void SndEaxState::Attach()
{
    if (!ul_Supported) return;
    // Must run while ul_FirstSet is still 1: with the reverb off, Apply arms a transition only
    // because of that flag.
    Apply(nullptr);
    ul_FirstSet = 0;
}

void SndEaxState::Apply(const uint8_t* preset)
{
    if (!ul_Supported) return;
    if (preset)
        st_Target = SND_EaxFromPreset(preset);
    else
    {
        st_Target = SND_EaxNeutralSet();
        if (ul_FirstSet) st_Current = st_Target;
    }
    // While the reverb is off, the set becomes current at once, so a later Enable sends the latest
    // one. A restart during a transition blends from st_Current, not from the last set sent.
    if (ul_Enabled || ul_FirstSet)
        ul_Restart = ul_Pending = 1;
    else
        st_Current = st_Target;
}

void SndEaxState::Step(SndReal now, Send send, void* context)
{
    if (!ul_Supported || !ul_Pending) return;
    // The first call after Apply only takes the start time and sends nothing, as Apply itself has
    // no timer value.
    if (ul_Restart)
    {
        r_Start = now;
        r_Step = SND_C_RealOne;
        ul_Restart = 0;
        return;
    }
    const int64_t elapsed = int64_t(now) - r_Start;
    const int64_t steps = r_Step >> 16;
    // Step n is due once more than n * 6553 units (65536 to the second) have passed. One call
    // sends at most one set, so after a long frame the overdue steps follow one per call.
    if (6553 * steps >= elapsed) return;  // 0.1 s a step
    // Switched off, the output keeps the neutral set: a transition that was
    // under way when the reverb went off, or that a set applied meanwhile
    // left pending, moves only the sets kept for the switch.
    const bool on = ul_Enabled || ul_FirstSet;
    // Steps 1 to 10 send ratios 0.1 to 1.0; step 11, or a gap of 1000 s or more, falls through to
    // the confirmation below.
    if (elapsed < int64_t(1000) * 65536 && steps <= 10)
    {
        SND_InterpolateEAXListener(&st_Current, &st_Target, float(steps) / 10.0f, &st_Transiting);
        if (send) send(context, on ? st_Transiting : SND_EaxNeutralSet());
        r_Step += SND_C_RealOne;
        return;
    }
    st_Current = st_Target;
    if (send) send(context, on ? st_Current : SND_EaxNeutralSet());
    ul_Pending = 0;
    ul_FirstSet = 0;
}

int32_t SndEaxState::Enable(int32_t flag, Send send, void* context)
{
    if (flag)
    {
        if (!ul_Supported)
        {
            SND_fn_vDisplayError(0, "Cannot enable EAX, EAX is not supported on this sound card");
            return 0;
        }
        if (ul_Enabled) return 1;
        // If a transition is pending, this is still its starting set, and the following Step calls
        // carry on from there.
        if (send) send(context, st_Current);
        ul_Enabled = 1;
        return 1;
    }
    if (ul_Supported && ul_Enabled)
    {
        if (send) send(context, SND_EaxNeutralSet());
        ul_Enabled = 0;
        return 0;
    }
    return 1;
}
