// The reverb's listener sets: presets as the kit writes them, the
// interpolation between two sets, the ten-step transition on a scripted
// sound clock, switching the reverb off and on, and the output effect's
// parameters made from a set.

#include "SoundDataFixture.h"

#include "contentkit/sound/ReverbPresetWriter.h"
#include "sound/SNDeax.h"
#include "sound/SNDerror.h"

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

TEST(SoundReverb, APresetAppliedWhileOffWaitsForTheSwitch)
{
    SndEaxState state(true);
    Sent sent;
    state.Apply(nullptr);  // the device's first set
    for (int frame = 0; frame < 80; ++frame) state.Step(SndReal(frame * 65536 / 60), &Sent::Record, &sent);
    ASSERT_EQ(0u, state.ul_FirstSet);
    sent.sets.clear();

    contentkit::SoundReverbPreset p;
    p.room = -500;
    const std::string preset = contentkit::ReverbPresetRecord(p);
    state.Apply(reinterpret_cast<const uint8_t*>(preset.data()));
    for (int frame = 80; frame < 200; ++frame) state.Step(SndReal(frame * 65536 / 60), &Sent::Record, &sent);
    EXPECT_TRUE(sent.sets.empty()) << "nothing while off";
    EXPECT_EQ(1, state.Enable(1, &Sent::Record, &sent));
    ASSERT_EQ(1u, sent.sets.size());
    EXPECT_EQ(-500, sent.sets[0].l_Room);
    EXPECT_EQ(1, state.Enable(1, &Sent::Record, &sent)) << "already on";
    EXPECT_EQ(1u, sent.sets.size());
    EXPECT_EQ(0, state.Enable(0, &Sent::Record, &sent));
    ASSERT_EQ(2u, sent.sets.size());
    EXPECT_EQ(-10000, sent.sets[1].l_Room) << "off: the neutral set";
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
