// The reverb's listener sets: presets as the kit writes them, the
// interpolation between two sets, the ten-step transition on a scripted
// sound clock, switching the reverb off and on, and the output effect's
// parameters made from a set.

#include "SoundDataFixture.h"

#include "contentkit/sound/ReverbPresetWriter.h"
#include "sound/SNDeax.h"
#include "sound/SNDerror.h"
#include "platform/audio/AUDreverb.h"
#include "platform/audio/AUDvoice.h"
#include "sound/SNDrdprivate.h"
#include "sound/SNDresource.h"
#include "sound/SNDtimer.h"
#include "support/Skip.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
SND_tdst_EaxListener Preset(const contentkit::SoundReverbPreset& p)
{
    const std::string bytes = contentkit::ReverbPresetRecord(p);
    return SND_EaxFromPreset(reinterpret_cast<const uint8_t*>(bytes.data()));
}

TEST(SoundReverb, APresetBecomesASetFieldByField)
{
    contentkit::SoundReverbPreset p;
    p.room = -1234;
    p.roomHF = -567;
    p.decayTime = 2.5f;
    p.reflectionsPan = {0.25f, 0.0f, -0.5f};
    p.reverb = 300;
    p.reverbPan = {0.0f, 0.75f, 0.0f};
    p.airAbsorptionHF = -7.0f;
    p.flags = 0x21;
    const SND_tdst_EaxListener s = Preset(p);
    EXPECT_EQ(SND_C_EaxUndefinedEnvironment, s.ul_Environment);
    EXPECT_EQ(-1234, s.l_Room);
    EXPECT_EQ(-567, s.l_RoomHF);
    EXPECT_FLOAT_EQ(2.5f, s.f_DecayTime);
    EXPECT_EQ(p.reflections, s.l_Reflections);
    EXPECT_FLOAT_EQ(-0.5f, s.af_ReflectionsPan[2]);
    EXPECT_EQ(300, s.l_Reverb);
    EXPECT_FLOAT_EQ(0.75f, s.af_ReverbPan[1]);
    EXPECT_FLOAT_EQ(7.5f, s.f_EnvironmentSize);
    EXPECT_FLOAT_EQ(-7.0f, s.f_AirAbsorptionHF);
    EXPECT_EQ(0x21u, s.ul_Flags);
}

TEST(SoundReverb, InterpolationFollowsEachFieldsScale)
{
    SND_tdst_EaxListener a = SND_EaxNeutralSet(), b = SND_EaxNeutralSet(), out = {};
    a.l_Room = -1000;
    b.l_Room = -2000;
    a.f_DecayTime = 1.0f;
    b.f_DecayTime = 4.0f;
    a.f_ReflectionsDelay = 0.0f;
    b.f_ReflectionsDelay = 0.1f;
    a.af_ReflectionsPan[0] = 2.0f;  // longer than 1: scaled to (1, 0, 0) first
    a.ul_Flags = 0x3F;
    b.ul_Flags = 0x21;
    b.ul_Environment = 3;
    a.f_ReverbDelay = 0.08f;
    b.f_ReverbDelay = 0.5f;
    SND_InterpolateEAXListener(&a, &b, 0.5f, &out);
    EXPECT_EQ(-1500, out.l_Room) << "linear";
    EXPECT_NEAR(2.0f, out.f_DecayTime, 1e-5) << "exponential";
    EXPECT_NEAR(0.003164, out.f_ReflectionsDelay, 1e-5) << "exponential of the value + 0.0001";
    EXPECT_FLOAT_EQ(0.5f, out.af_ReflectionsPan[0]);
    EXPECT_FLOAT_EQ(0.0f, out.af_ReflectionsPan[1]);
    EXPECT_EQ(0x21u, out.ul_Flags);
    EXPECT_EQ(SND_C_EaxUndefinedEnvironment, out.ul_Environment);
    EXPECT_FLOAT_EQ(0.1f, out.f_ReverbDelay) << "limited to 0.1";
    EXPECT_EQ(a.l_RoomHF, out.l_RoomHF) << "equal fields as they are";

    SND_InterpolateEAXListener(&a, &b, 1.0f, &out);
    EXPECT_EQ(-2000, out.l_Room);
    EXPECT_FLOAT_EQ(0.5f, out.f_ReverbDelay) << "a ratio of 1 copies b unlimited";
    SND_InterpolateEAXListener(&a, &b, 0.0f, &out);
    EXPECT_EQ(-1000, out.l_Room);
    EXPECT_FLOAT_EQ(2.0f, out.af_ReflectionsPan[0]);
    SND_InterpolateEAXListener(&a, &b, std::nanf(""), &out);
    EXPECT_EQ(-1000, out.l_Room) << "no ratio: the start";
}

struct Sent
{
    std::vector<SND_tdst_EaxListener> sets;
    std::vector<SndReal> times;
    SndReal now = 0;
    static void Record(void* context, const SND_tdst_EaxListener& set)
    {
        auto* self = static_cast<Sent*>(context);
        self->sets.push_back(set);
        self->times.push_back(self->now);
    }
};

// Frames of 1/60 s from a scripted clock: ten sets at ratios 0.1 to 1.0,
// about 0.1 s apart, then the confirmed set just after 1.1 s.
TEST(SoundReverb, ATransitionSendsTenSetsThenTheFinalOne)
{
    SndEaxState state(true);
    Sent sent;
    ASSERT_EQ(1, state.Enable(1, &Sent::Record, &sent));
    ASSERT_EQ(1u, sent.sets.size()) << "the current set goes out when switched on";
    EXPECT_EQ(-10000, sent.sets[0].l_Room);
    sent.sets.clear();
    sent.times.clear();

    contentkit::SoundReverbPreset p;
    p.room = -1000;
    const std::string preset = contentkit::ReverbPresetRecord(p);
    state.Apply(reinterpret_cast<const uint8_t*>(preset.data()));
    const SndReal start = 10 * 65536;
    for (int frame = 0; frame < 120; ++frame)
    {
        sent.now = start + SndReal(frame * 65536 / 60);
        state.Step(sent.now, &Sent::Record, &sent);
    }
    ASSERT_EQ(11u, sent.sets.size());
    for (size_t k = 0; k < 10; ++k)
    {
        const double ratio = double(k + 1) / 10.0;
        EXPECT_NEAR(-10000 * (1 - ratio) + -1000 * ratio, sent.sets[k].l_Room, 1.0) << k;
        const double at = double(sent.times[k] - start) / 65536.0;
        EXPECT_GT(at, 0.1 * double(k + 1) - 0.001) << k;  // steps of 6,553 (0.1 s truncated)
        EXPECT_LT(at, 0.1 * double(k + 1) + 0.02) << k;
    }
    EXPECT_EQ(-1000, sent.sets[10].l_Room);
    const double last = double(sent.times[10] - start) / 65536.0;
    EXPECT_GT(last, 1.099);
    EXPECT_LT(last, 1.12);
    EXPECT_EQ(0u, state.ul_Pending);
    EXPECT_EQ(-1000, state.st_Current.l_Room);
}

TEST(SoundReverb, SwitchingOnWithoutSupportIsRefused)
{
    sounddata::Reports().clear();
    SND_SetErrorHook(&sounddata::Collect);
    SndEaxState state(false);
    Sent sent;
    EXPECT_EQ(0, state.Enable(1, &Sent::Record, &sent));
    SND_SetErrorHook(nullptr);
    EXPECT_TRUE(sounddata::Reported("Cannot enable EAX, EAX is not supported on this sound card"))
        << sounddata::Dump();
    EXPECT_TRUE(sent.sets.empty());
    state.Apply(nullptr);
    state.Step(65536, &Sent::Record, &sent);
    state.Step(3 * 65536, &Sent::Record, &sent);
    EXPECT_TRUE(sent.sets.empty());
}

TEST(SoundReverb, TheOutputEffectTakesGainsFromMillibels)
{
    contentkit::SoundReverbPreset p;
    p.room = -2000;
    p.roomHF = 0;
    p.reflections = 1000;   // above the effect's range
    p.environmentSize = 1.0f;
    p.flags = 0x1F;
    const SND_tdst_ReverbParameters r = SND_EaxToReverbParameters(Preset(p));
    EXPECT_NEAR(0.1f, r.f_Gain, 1e-6);
    EXPECT_FLOAT_EQ(1.0f, r.f_GainHF);
    EXPECT_FLOAT_EQ(3.16f, r.f_ReflectionsGain);
    EXPECT_NEAR(1.0f / 16.0f, r.f_Density, 1e-6);
    EXPECT_EQ(0, r.l_DecayHFLimit);
    const SND_tdst_ReverbParameters n = SND_EaxToReverbParameters(SND_EaxNeutralSet());
    EXPECT_NEAR(1e-5, n.f_Gain, 1e-9) << "the neutral set leaves nothing audible";
    EXPECT_NEAR(1e-5, n.f_LateReverbGain, 1e-9);
    EXPECT_FLOAT_EQ(1.0f, n.f_Density);
}
}  // namespace

namespace
{
// A click (20 ms of a loud square wave) on a 3-D voice in front of the
// listener of a loopback device; the frames rendered over 0.6 s.
std::vector<int16_t> RenderClick(AUD_Device* device, bool send)
{
    std::vector<int16_t> click(882);
    for (size_t i = 0; i < click.size(); ++i) click[i] = (i / 20) % 2 ? 20000 : -20000;
    AUD_Sample* sample = AUD_CreateSample(device, click.data(), uint32_t(click.size()), 1, 44100, true);
    AUD_Voice* voice = AUD_CreateVoice(device, true);
    EXPECT_TRUE(sample && voice);
    AUD_VoiceSetReverbSend(voice, send);
    const float position[3] = {0.0f, 0.0f, -1.0f}, still[3] = {0, 0, 0};
    AUD_VoiceSetPlacement(voice, position, still);
    AUD_CommitDeferred(device);
    AUD_VoicePlay(voice, sample, 0, false);
    std::vector<int16_t> out(size_t(26460) * 2);
    AUD_RenderLoopback(device, out.data(), 26460);
    AUD_DestroyVoice(voice);
    AUD_DestroySample(sample);
    return out;
}

// Energy of the frames from 0.1 s on: the click has long ended there.
double Tail(const std::vector<int16_t>& out)
{
    double sum = 0;
    for (size_t i = 4410 * 2; i < out.size(); ++i) sum += double(out[i]) * out[i];
    return sum / double(out.size() - 4410 * 2);
}
}  // namespace

// Through the loopback device: with a large room loaded in the output's
// reverb a sending voice's click leaves a tail; without the send, or with
// the reverb emptied, nothing follows the dry click.
TEST(SoundReverb, ASendingVoicesClickLeavesATailInTheOutput)
{
    AUD_Device* device = AUD_OpenLoopback(44100, 2);
    if (!device) KOO_SKIP_OR_FAIL_IN_CI() << "the loopback extension is missing";
    ASSERT_TRUE(AUD_ReverbSupported(device)) << "the effects extension with its reverb";
    contentkit::SoundReverbPreset p;
    p.room = 0;
    p.reverb = 0;
    p.decayTime = 3.0f;
    const SND_tdst_ReverbParameters r = SND_EaxToReverbParameters(Preset(p));
    const AUD_ReverbParameters room = {r.f_Density, r.f_Diffusion, r.f_Gain, r.f_GainHF, r.f_GainLF, r.f_DecayTime,
                                       r.f_DecayHFRatio, r.f_DecayLFRatio, r.f_ReflectionsGain, r.f_ReflectionsDelay,
                                       {0, 0, 0}, r.f_LateReverbGain, r.f_LateReverbDelay, {0, 0, 0}, r.f_EchoTime,
                                       r.f_EchoDepth, r.f_ModulationTime, r.f_ModulationDepth,
                                       r.f_AirAbsorptionGainHF, r.f_HFReference, r.f_LFReference,
                                       r.f_RoomRolloffFactor, r.l_DecayHFLimit != 0};
    ASSERT_TRUE(AUD_SetReverb(device, &room));
    const std::vector<int16_t> dry = RenderClick(device, false);  // first: a tail rings for seconds
    const std::vector<int16_t> wet = RenderClick(device, true);
    EXPECT_GT(Tail(wet), 1000.0) << "the reverb's tail";
    EXPECT_LT(Tail(dry), 1.0) << "no send: silence after the click";
    double head = 0;
    for (size_t i = 0; i < 400; ++i) head += std::abs(double(dry[i]));
    EXPECT_GT(head, 1e5) << "the dry click itself is heard";
    ASSERT_TRUE(AUD_SetReverb(device, nullptr));
    EXPECT_LT(Tail(RenderClick(device, true)), 1.0) << "an empty slot: the send carries nothing";
    AUD_CloseDevice(device);
}

// The renderer on a loopback device offers the reverb to the game
// (IsEAXCompatible, EnableEAX) and a preset id reaches it.
TEST(SoundReverb, TheRendererOffersTheOutputsReverb)
{
    AUD_Device* device = sounddata::OpenLoopbackRenderer();
    if (!device) KOO_SKIP_OR_FAIL_IN_CI() << "the loopback extension is missing";
    EXPECT_EQ(1, IsEAXCompatible());
    EXPECT_EQ(1, EnableEAX(1));
    EXPECT_EQ(1u, g_pRDSound3D->p_Eax->ul_Enabled);
    contentkit::SoundReverbPreset p;
    p.id = 5;
    p.room = -700;
    const std::string table = contentkit::ReverbPresetRecord(p);
    SetReverbPresets(reinterpret_cast<const uint8_t*>(table.data()), 1);
    RDSound3D_SetReverbPreset(g_pRDSound3D, 5);
    EXPECT_EQ(-700, g_pRDSound3D->p_Eax->st_Target.l_Room);
    sounddata::Reports().clear();
    SND_SetErrorHook(&sounddata::Collect);
    RDSound3D_SetReverbPreset(g_pRDSound3D, 77);
    SND_SetErrorHook(nullptr);
    EXPECT_TRUE(sounddata::Reported("Invalid reverb effect Id.")) << sounddata::Dump();
    EXPECT_EQ(-700, g_pRDSound3D->p_Eax->st_Target.l_Room) << "an unknown id changes nothing";
    RDSound3D_SetReverbPreset(g_pRDSound3D, 0);  // none: the neutral set
    EXPECT_EQ(-10000, g_pRDSound3D->p_Eax->st_Target.l_Room);
    SetReverbPresets(nullptr, 0);
    EXPECT_EQ(0, EnableEAX(0));
    RDSound3D_Destroy(g_pRDSound3D);
}

namespace
{
uint64_t g_Microseconds = 0;
uint64_t ScriptedMicroseconds()
{
    return g_Microseconds;
}

// Frames of 1/60 s of the renderer's sound timer, each with its per-frame tick.
void Frames(int count)
{
    for (int i = 0; i < count; ++i)
    {
        g_Microseconds += 16667;
        RDSound3D_Tick(g_pRDSound3D);
    }
}

// A large room as preset id.
std::string Room(uint32_t id)
{
    contentkit::SoundReverbPreset p;
    p.id = id;
    p.room = 0;
    p.reverb = 0;
    p.decayTime = 3.0f;
    return contentkit::ReverbPresetRecord(p);
}
}  // namespace

// The renderer's start gives the output the neutral set: a room the game
// sets while the reverb is off stays unheard until the reverb is switched
// on, and switched off during a transition the output goes quiet and stays
// so while the transition runs on.
TEST(SoundReverb, APresetAppliedWhileOffWaitsForTheSwitch)
{
    g_Microseconds = 0;
    SND_SetTimeSource(&ScriptedMicroseconds);
    AUD_Device* device = sounddata::OpenLoopbackRenderer();
    if (!device)
    {
        SND_SetTimeSource(nullptr);
        KOO_SKIP_OR_FAIL_IN_CI() << "the loopback extension is missing";
    }
    ASSERT_EQ(1, IsEAXCompatible());
    const std::string table = Room(5) + Room(6);
    SetReverbPresets(reinterpret_cast<const uint8_t*>(table.data()), 2);
    Frames(90);
    RDSound3D_SetReverbPreset(g_pRDSound3D, 5);
    Frames(90);
    EXPECT_LT(Tail(RenderClick(device, true)), 1.0) << "off: the room is not heard";
    EXPECT_EQ(1, EnableEAX(1));
    EXPECT_EQ(1, EnableEAX(1)) << "already on";
    EXPECT_GT(Tail(RenderClick(device, true)), 1000.0) << "on: the room is sent at once";

    RDSound3D_SetReverbPreset(g_pRDSound3D, 6);
    Frames(20);
    EXPECT_EQ(0, EnableEAX(0));
    ASSERT_EQ(1u, g_pRDSound3D->p_Eax->ul_Pending) << "switched off mid-transition";
    Frames(90);
    EXPECT_EQ(0u, g_pRDSound3D->p_Eax->ul_Pending);
    EXPECT_LT(Tail(RenderClick(device, true)), 1.0) << "off: the transition's sets are not heard";
    SetReverbPresets(nullptr, 0);
    RDSound3D_Destroy(g_pRDSound3D);
    SND_SetTimeSource(nullptr);
}
