// Particle bursts and effect cycles on a kit world with the pad-pulse
// manager, the camera (0xcc000403, its shake words) and the camera manager
// in its shaking state, and particle generators as placed objects: when the
// generators fire and stop, the shake and the pulse with the first one,
// phases, lifetime, start delay, fade level, and the running state across a
// reload.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ai/AIstack.h"
#include "ai/functions/AIFfactory.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFparticles.h"
#include "ai/functions/AIFtime.h"
#include "contentkit/BurstRailWriter.h"
#include "scripts/camera/CAMvars.h"
#include "scripts/enemies/EnemyCommon.h"
#include "scripts/objects/ParticleBurstVars.h"
#include "scripts/support/EncounterWorld.h"
#include "scripts/support/PulseManager.h"

namespace particle_burst_test
{
namespace pb = objects::particleburst;
namespace ec = objects::effectcycle;
using encountertest::EncounterWorld;

// Slot 4 holds one of these while its effect is under way: the first while generators are still
// due, the second while a cycle runs. Slot4() answers 0 once the track has ended.
constexpr uint32_t kFireTrack = 0x700000bcu, kCycleTrack = 0x7000011du;
// Keys are fixed ahead of loading so that content can name objects before they exist. Generator i
// gets kFirstGenerator + i, both where Room places it and where the contents fill mao_Particle.
constexpr uint32_t kCameraKey = 0xcc000403u, kCameraManagerKey = 0xb60024edu, kCameraModel = 0x3d6b0b20u,
                   kCameraManagerModel = 0x3d6b0b21u, kFirstGenerator = 0x3d6c2b00u;
// The factory record the running state is stored under. Contents that leave the owner at -1 take
// no part in the store tests.
constexpr int32_t kOwner = 0x0b00e3a1;
constexpr int32_t kEmitting = 64, kStopped = 0x40000;
constexpr float kFrame = herotest::kFrame;

/// A world with n generators, the camera and its manager (state 1: shakes
/// are allowed), the pulse manager and the registry; the model's object is
/// placed with the content and the world runs its first frame.
struct Room
{
    // Everything has to be pushed into the world before Load, which makes the objects; self can be
    // fetched after that. The closing frame lets the object initialise, so a content that starts
    // by itself is already running when the constructor returns.
    Room(contentkit::EnemyModel content, uint32_t modelKey, int generators)
    {
        w.objectManagers = true;
        for (int i = 0; i < generators; ++i)
        {
            herotest::HeroWorld::Marker g{kFirstGenerator + uint32_t(i)};
            g.particles = contentkit::ParticleGenerator{};
            w.e.world.markers.push_back(g);
        }
        herotest::HeroWorld::WordObject camera{kCameraKey, kCameraModel, {}};
        // The block is sized to the whole CameraVars, since Camera() reads it through that struct.
        camera.wordCount = sizeof(cam::CameraVars) / 4;
        w.e.world.wordObjects.push_back(camera);
        herotest::HeroWorld::WordObject manager{kCameraManagerKey, kCameraManagerModel, {{12, 1}}};
        manager.wordCount = sizeof(cam::ManagerVars) / 4;
        w.e.world.wordObjects.push_back(manager);
        w.AddMechanism(content, modelKey, {0, 5, 0});
        w.Load();
        self = w.Mechanism(0);
        w.Frame();
    }
    OBJ_tdst_GameObject* Generator(size_t i) const { return w.e.world.markers.at(i).object; }
    // The two flags are independent bits, so both are tested: 64 alone counts as emitting, while
    // 64 together with 0x40000 does not.
    bool Emitting(size_t i) const
    {
        const int32_t f = AI_EvalFunc_SFXParticleGetFlags_C(Generator(i));
        return (f & kEmitting) && !(f & kStopped);
    }
    // A view into the live variables, not a copy: each read shows the camera as the last frame
    // left it.
    const cam::CameraVars& Camera() const
    {
        return *reinterpret_cast<const cam::CameraVars*>(AI_InstanceOfObject(w.e.world.Other(kCameraKey))->puc_Variables);
    }
    std::vector<leveltest::Queued> Pulses() const { return leveltest::Queue(w.pulse); }
    uint32_t Slot4() const { return EncounterWorld::SlotKey(self, 4); }
    // Sends without running a frame, so the object reads the message in the next w.Frame(). Tests
    // rely on this to take the time between the two. In the bursts, 110 and 2 with value 206 both
    // trigger, and 111 and 2 with value 207 both stop.
    void Tell(int32_t id, int32_t value3 = 0) const
    {
        AI_tdst_Message m{};
        m.l_Id = id;
        m.l_Int1 = value3;
        AI_EvalFunc_MSGSend_C(self, &m);
    }
    // FACTLoadKey must come first, because the flag test and the integer read work on the record
    // it loads. -1 means no record or no integer in it, which keeps "nothing stored" apart from a
    // stored 0.
    int32_t Stored() const
    {
        return AI_EvalFunc_FACTLoadKey_C(kOwner) && AI_EvalFunc_FACTHasFlags_C(0x20) ? AI_EvalFunc_FACTGetInteger_C()
                                                                                     : -1;
    }
    EncounterWorld w;
    // Belongs to the world w. The tests go on using the same pointer after Reload.
    OBJ_tdst_GameObject* self = nullptr;
};

// ------------------------------------------------------------ bursts

struct BurstContent
{
    // One entry for each generator, in seconds after the trigger. The length also sets how many
    // generators the room places, so an empty list gives a burst without generators.
    std::vector<float> delays{0.0f};
    // Seconds. At 0 the burst sends neither the shake nor the pulse, whatever the pulse value is.
    float shake = 0.5f;
    int32_t pulse = 120;
    bool retrigger = false;
    int32_t owner = -1;
};

struct BurstRoom : Room
{
    explicit BurstRoom(const BurstContent& c) : Room(Content(c), contentkit::kParticleBurstModelKey, int(c.delays.size()))
    {
    }
    // Static because it runs while the Room base is still being constructed, before BurstRoom has
    // any state of its own to use.
    static contentkit::EnemyModel Content(const BurstContent& c)
    {
        contentkit::EnemyModel m = contentkit::ParticleBurstModel();
        for (size_t i = 0; i < c.delays.size(); ++i)
        {
            m.SetKey(pb::mao_Particle, int32_t(i), kFirstGenerator + uint32_t(i));
            m.Set(pb::maf_Delay, int32_t(i), c.delays[i]);
        }
        m.Set(pb::mf_ShakeDuration, c.shake);
        // The four shake values all differ, so that a mix-up shows in the camera: amplitude 1
        // arrives as the roll amplitude, amplitude 2 as the sight amplitude, attack as the fade in
        // and release as the fade out.
        m.Set(pb::mf_ShakeAmplitude1, 0.3f);
        m.Set(pb::mf_ShakeAmplitude2, 0.2f);
        m.Set(pb::mf_ShakeAttack, 0.1f);
        m.Set(pb::mf_ShakeRelease, 0.25f);
        m.Set(pb::mi_PulseValue, c.pulse);
        m.Set(pb::mb_Retrigger, c.retrigger ? 1 : 0);
        m.Set(pb::mk_owner, c.owner);
        return m;
    }
    // Looks the instance up on each call, so it can be used again after a reload without keeping
    // an old view.
    pb::Vars B() const { return pb::Vars(AI_InstanceOfObject(self)); }
};

TEST(ParticleBurst, ArmedGeneratorsFireAtTheirDelaysWithTheShakeAndThePulseInTheFirstOne)
{
    BurstContent c;
    c.delays = {0.0f, 0.5f, 1.0f};
    BurstRoom r(c);
    for (size_t i = 0; i < 3; ++i) ASSERT_FALSE(r.Emitting(i)) << "armed, not emitting: " << i;
    ASSERT_EQ(r.Camera().mb_ShakeOn, 0);
    r.Tell(110);
    // Read before the next frame runs, so this is the time of the last frame finished, one frame
    // before the message is handled. That is why the upper limit below allows one frame more than
    // the delay.
    const float start = AI_EvalFunc_TIMEGet_C();
    // -1 marks "not yet" here and in the frame numbers, so the first sighting is kept and later
    // frames leave it alone.
    std::vector<float> firedAt(3, -1.0f);
    std::vector<int> firstFrameOf(3, -1);
    int shakeFrame = -1, pulseFrame = -1;
    // The frames have to reach past the last delay of 1 s, or the third generator would keep its
    // -1 and fail the lower limit.
    for (int f = 0; f < 90; ++f)
    {
        r.w.Frame();
        const float now = AI_EvalFunc_TIMEGet_C();
        for (size_t i = 0; i < 3; ++i)
            if (firedAt[i] < 0.0f && r.Emitting(i))
            {
                firedAt[i] = now;
                firstFrameOf[i] = f;
            }
        if (shakeFrame < 0 && r.Camera().mb_ShakeOn) shakeFrame = f;
        if (pulseFrame < 0 && !r.Pulses().empty()) pulseFrame = f;
    }
    for (size_t i = 0; i < 3; ++i)
    {
        // The trigger time is that of the frame that read the message.
        EXPECT_GE(firedAt[i] - start, c.delays[i] - 1e-3f) << i;
        // For the delay of 0.5 s the accepted span runs from 0.499 s to 0.501 s plus one frame.
        EXPECT_LE(firedAt[i] - start, c.delays[i] + kFrame + 1e-3f) << i;
    }
    EXPECT_LT(firstFrameOf[0], firstFrameOf[1]);
    EXPECT_LT(firstFrameOf[1], firstFrameOf[2]);
    EXPECT_EQ(shakeFrame, firstFrameOf[0]);
    EXPECT_EQ(pulseFrame, firstFrameOf[0]);
    EXPECT_EQ(r.Camera().mf_ShakeDuration, 0.5f);
    EXPECT_EQ(r.Camera().mf_ShakeRollAmp, 0.3f);
    EXPECT_EQ(r.Camera().mf_ShakeSightAmp, 0.2f);
    EXPECT_EQ(r.Camera().mf_ShakeFadeIn, 0.1f);
    EXPECT_EQ(r.Camera().mf_ShakeFadeOut, 0.25f);
    EXPECT_EQ(r.Slot4(), 0u) << "all fired: the fire track ends";
    // The burst stays marked as triggered after its last generator has fired; a later trigger
    // therefore depends on mb_Retrigger.
    EXPECT_EQ(r.B().Get(pb::mb_Triggered), 1);
}

TEST(ParticleBurst, TheShakeDurationAndThePulseValueDecideShakeAndPulse)
{
    // A positive pulse is sent as its value, at most 155, plus 100: 200 becomes 155 and then 255,
    // and 1 becomes 101. Zero and negative values send nothing, though the shake still starts. A
    // shake duration of 0 suppresses even a valid pulse of 120.
    const struct
    {
        const char* name;
        float shake;
        int32_t pulse;
        bool shakes;
        float sent;  ///< the pulse's strength, 0 for none
    } cases[] = {
        {"shake 0: neither", 0.0f, 120, false, 0.0f},
        {"pulse 200 is clamped to 155 and sent as 255", 0.4f, 200, true, 255.0f},
        {"pulse 155 is sent as 255", 0.4f, 155, true, 255.0f},
        {"pulse 1 is sent as 101", 0.4f, 1, true, 101.0f},
        {"pulse 0: a shake without pulse", 0.4f, 0, true, 0.0f},
        {"a negative pulse is none", 0.4f, -30, true, 0.0f},
    };
    for (const auto& c : cases)
    {
        BurstContent content;
        content.shake = c.shake;
        content.pulse = c.pulse;
        BurstRoom r(content);
        r.Tell(2, 206);
        r.w.Frame();
        ASSERT_TRUE(r.Emitting(0)) << c.name;
        EXPECT_EQ(r.Camera().mb_ShakeOn, c.shakes ? 1 : 0) << c.name;
        const auto q = r.Pulses();
        ASSERT_EQ(q.size(), c.sent > 0.0f ? 1u : 0u) << c.name;
        // Cases without a pulse end here, since there is no q[0] to read.
        if (q.empty()) continue;
        EXPECT_EQ(q[0].strength, c.sent) << c.name;
        EXPECT_EQ(q[0].overlap, c.sent) << c.name;
    }
}

TEST(ParticleBurst, ATriggerWhileTriggeredCountsOnlyWhenRetriggerIsAllowed)
{
    for (const bool retrigger : {false, true})
    {
        BurstContent c;
        c.retrigger = retrigger;
        BurstRoom r(c);
        r.Tell(110);
        r.w.Frame();
        ASSERT_TRUE(r.Emitting(0));
        // Stopped: off, still triggered.
        r.Tell(111);
        r.w.Frame();
        ASSERT_FALSE(r.Emitting(0)) << retrigger;
        EXPECT_EQ(r.B().Get(pb::mb_Triggered), 1) << retrigger;
        // The first burst's pulse may still be queued, so the second trigger is judged by growth
        // of the queue and not by its being non-empty.
        const size_t pulses = r.Pulses().size();
        r.Tell(110);
        r.w.Frame();
        EXPECT_EQ(r.Emitting(0), retrigger) << retrigger;
        EXPECT_EQ(r.Pulses().size() > pulses, retrigger) << "a new pulse only with a new burst";
    }
}

TEST(ParticleBurst, AStopMidBurstSwitchesTheFiredOffAndTheLaterOnesNeverFire)
{
    BurstContent c;
    // The stop comes at about 0.3 s, after the first generator has fired and before the second is
    // due at 1 s, so it meets a track that is still waiting.
    c.delays = {0.0f, 1.0f};
    BurstRoom r(c);
    r.Tell(110);
    r.w.Run(0.3f);
    ASSERT_TRUE(r.Emitting(0));
    ASSERT_EQ(r.Slot4(), kFireTrack);
    r.Tell(2, 207);
    r.w.Frame();
    EXPECT_EQ(r.Slot4(), 0u);
    // Runs to about 1.8 s after the trigger, well past the second generator's delay. Checking
    // right after the stop would not show that its firing was cancelled.
    r.w.Run(1.5f);
    EXPECT_FALSE(r.Emitting(0));
    EXPECT_FALSE(r.Emitting(1));
}

TEST(ParticleBurst, WithoutGeneratorsTheObjectItselfFiresOnceWithTheShake)
{
    BurstContent c;
    // The room then has no generators, and the object notes this in mb_NoParticle at its
    // initialisation. The burst still sends its shake and pulse and ends within the frame that
    // reads the trigger.
    c.delays = {};
    BurstRoom r(c);
    EXPECT_EQ(r.B().Get(pb::mb_NoParticle), 1);
    r.Tell(110);
    r.w.Frame();
    EXPECT_EQ(r.Camera().mb_ShakeOn, 1);
    EXPECT_EQ(r.Pulses().size(), 1u);
    EXPECT_EQ(r.Slot4(), 0u);
}

TEST(ParticleBurst, AStoreWhileFiringTriggersItAgainAfterAReload)
{
    const struct
    {
        const char* name;
        float runFor;  ///< after the trigger, before the store
        int32_t stored;
    } cases[] = {{"still firing", 0.5f, 1}, {"all fired", 2.5f, 0}};
    // With delays of 0 and 2 s, storing after 0.5 s finds the second generator pending and writes
    // 1. After 2.5 s both have fired and 0 is written, although mb_Triggered is still set at that
    // time: what is stored is whether firing is under way.
    for (const auto& c : cases)
    {
        BurstContent content;
        content.delays = {0.0f, 2.0f};
        content.owner = kOwner;
        BurstRoom r(content);
        r.Tell(110);
        r.w.Run(c.runFor);
        r.Tell(7, 1);
        r.w.Frame();
        EXPECT_EQ(r.Stored(), c.stored) << c.name;
        // The reload restores from the backed-up copy, so the record has to be moved there before
        // Reload.
        AI_EvalFunc_FACTBackupAll_C();
        r.w.Reload(r.self);
        r.w.Frame();
        EXPECT_EQ(r.B().Get(pb::mb_Triggered), c.stored) << c.name;
        EXPECT_EQ(r.Slot4(), c.stored ? kFireTrack : 0u) << c.name;
        // Both cases use the same owner key; without this the second would begin with the first
        // one's record.
        AI_EvalFunc_FACTFreeAll_C();
    }
}

// ------------------------------------------------------------ cycles

struct CycleContent
{
    // Content() writes each length as both the minimum and the maximum, which removes the random
    // choice and lets the tests compute phase limits exactly.
    float on = 1.0f, off = 0.5f;
    float lifetime = 0.0f;  ///< 0: no lifetime
    float startDelay = 0.0f;  ///< 0: none
    int32_t peak = 0;
    float fadeIn = 0.0f, fadeOut = 0.0f;
    bool startAtInit = false;
    int32_t owner = -1;
};

struct CycleRoom : Room
{
    explicit CycleRoom(const CycleContent& c) : Room(Content(c), contentkit::kEffectCycleModelKey, 2) {}
    static contentkit::EnemyModel Content(const CycleContent& c)
    {
        contentkit::EnemyModel m = contentkit::EffectCycleModel();
        for (int32_t i = 0; i < 2; ++i) m.SetKey(ec::mao_Particle, i, kFirstGenerator + uint32_t(i));
        m.Set(ec::mf_OnLengthMin, c.on);
        m.Set(ec::mf_OnLengthMax, c.on);
        m.Set(ec::mf_OffLengthMin, c.off);
        m.Set(ec::mf_OffLengthMax, c.off);
        // The use flags follow from the lengths, so a lifetime or start delay of 0 switches the
        // feature off instead of giving one of zero seconds.
        m.Set(ec::mb_UseLifetime, c.lifetime > 0.0f ? 1 : 0);
        m.Set(ec::mf_LifetimeMin, c.lifetime);
        m.Set(ec::mf_LifetimeMax, c.lifetime);
        m.Set(ec::mb_UseStartDelay, c.startDelay > 0.0f ? 1 : 0);
        m.Set(ec::mf_StartDelayMin, c.startDelay);
        m.Set(ec::mf_StartDelayMax, c.startDelay);
        m.Set(ec::mb_Particles, 1);
        m.Set(ec::mb_Shake, 1);
        m.Set(ec::mf_ShakeAmplitude1, 0.2f);
        m.Set(ec::mf_ShakeAmplitude2, 0.1f);
        // Minimum and maximum are both 2, so the camera must receive amplitudes of exactly twice
        // the content's: 0.2 becomes 0.4 and 0.1 becomes 0.2.
        m.Set(ec::mf_ShakeScaleMin, 2.0f);
        m.Set(ec::mf_ShakeScaleMax, 2.0f);
        m.Set(ec::mb_Fade, c.peak > 0 ? 1 : 0);
        m.Set(ec::mi_PeakLevel, c.peak);
        m.Set(ec::mf_FadeIn, c.fadeIn);
        m.Set(ec::mf_FadeOut, c.fadeOut);
        m.Set(ec::mb_StartAtInit, c.startAtInit ? 1 : 0);
        m.Set(ec::mk_owner, c.owner);
        return m;
    }
    ec::Vars C() const { return ec::Vars(AI_InstanceOfObject(self)); }
    // On and Off are not opposites: with one generator emitting and the other not, both are false.
    // The phase test checks the two for that reason.
    bool On() const { return Emitting(0) && Emitting(1); }
    bool Off() const { return !Emitting(0) && !Emitting(1); }
};

TEST(EffectCycle, OnAndOffPhasesAlternateWithTheShakeScaledInEachOnPhase)
{
    CycleRoom r(CycleContent{});
    ASSERT_TRUE(r.Off());
    r.Tell(110);
    r.w.Frame();
    EXPECT_TRUE(r.On());
    EXPECT_EQ(r.Camera().mb_ShakeOn, 1);
    EXPECT_EQ(r.Camera().mf_ShakeDuration, 1.0f) << "the on phase's length";
    EXPECT_FLOAT_EQ(r.Camera().mf_ShakeRollAmp, 0.4f) << "amplitudes times the scale";
    EXPECT_FLOAT_EQ(r.Camera().mf_ShakeSightAmp, 0.2f);
    // Sampled mid-phase: on 1 s, off 0.5 s, on again.
    const struct
    {
        float at;
        bool on;
    } samples[] = {{0.5f, true}, {1.25f, false}, {1.75f, true}, {2.75f, false}, {3.25f, true}};
    // One frame has already run since the trigger, so the count starts there. The phases are on
    // 0-1, off 1-1.5, on 1.5-2.5, off 2.5-3 and on from 3, and each sample lies at least a quarter
    // second from a change.
    float t = kFrame;
    for (const auto& s : samples)
    {
        for (; t < s.at; t += kFrame) r.w.Frame();
        EXPECT_EQ(r.On(), s.on) << s.at;
        EXPECT_EQ(r.Off(), !s.on) << s.at;
    }
    EXPECT_EQ(r.Slot4(), kCycleTrack);
}

TEST(EffectCycle, ALifetimeEndsTheCycleInWhateverPhaseItIsIn)
{
    const struct
    {
        const char* name;
        float on, off;
        bool onAtEnd;
    } cases[] = {
        {"ends in an on phase", 2.0f, 0.25f, true},   // on 0-2, off, on 2.25-4.25, off, on 4.5-6.5
        {"ends in an off phase", 1.0f, 2.0f, false},  // on 0-1, off 1-3, on 3-4, off 4-6
    };
    for (const auto& c : cases)
    {
        CycleContent content;
        content.on = c.on;
        content.off = c.off;
        content.lifetime = 5.0f;
        CycleRoom r(content);
        r.Tell(110);
        const float start = AI_EvalFunc_TIMEGet_C();
        float endedAt = -1.0f;
        bool onBefore = false;
        // Seven seconds at 60 frames each is a limit for a cycle that fails to end; endedAt then
        // stays -1 and the assertion after the loop reports it.
        for (int f = 0; f < 7 * 60 && endedAt < 0.0f; ++f)
        {
            // Taken before the frame because the frame that ends the cycle also switches the
            // generators off. The value left after the loop is thus the phase the lifetime cut
            // short.
            onBefore = r.On();
            r.w.Frame();
            if (r.Slot4() == 0u) endedAt = AI_EvalFunc_TIMEGet_C() - start;
        }
        ASSERT_GT(endedAt, 0.0f) << c.name;
        EXPECT_GT(endedAt, 5.0f) << c.name;
        EXPECT_LE(endedAt, 5.0f + 2 * kFrame) << c.name;
        EXPECT_EQ(onBefore, c.onAtEnd) << c.name;
        EXPECT_TRUE(r.Off()) << c.name;
        // The shake fades out: duration 0 with the release.
        EXPECT_EQ(r.Camera().mf_ShakeDuration, 0.0f) << c.name;
        // Unlike a burst, a cycle clears its triggered mark when it ends, which is why no
        // retrigger setting is needed for the next one.
        EXPECT_EQ(r.C().Get(ec::mb_Triggered), 0) << c.name;
        // Ended, it can be triggered again.
        r.Tell(110);
        r.w.Frame();
        EXPECT_TRUE(r.On()) << c.name;
    }
}

TEST(EffectCycle, NothingHappensDuringTheStartDelay)
{
    CycleContent c;
    c.startDelay = 2.0f;
    CycleRoom r(c);
    r.Tell(110);
    const float start = AI_EvalFunc_TIMEGet_C();
    float firstOn = -1.0f;
    for (int f = 0; f < 3 * 60 && firstOn < 0.0f; ++f)
    {
        r.w.Frame();
        // The shake is checked in each frame up to the first emission. The frame that starts
        // emitting is left out, since the shake starts in it too.
        if (r.Emitting(0)) firstOn = AI_EvalFunc_TIMEGet_C() - start;
        else EXPECT_EQ(r.Camera().mb_ShakeOn, 0) << "no shake before the delay";
    }
    EXPECT_GE(firstOn, 2.0f - 1e-3f);
    EXPECT_LE(firstOn, 2.0f + kFrame + 1e-3f);
    EXPECT_EQ(r.Camera().mb_ShakeOn, 1);
}

TEST(EffectCycle, TheFadeLevelRisesHoldsAndFallsAndAFadeOutOfZeroTimeHoldsThePeak)
{
    // The on phase lasts 1 s and the peak is 100. A fade in of 0.4 s gives 50 at 0.2 s; a fade out
    // of 0.2 s begins at 0.8 s and gives 50 at 0.9 s. Between them, at 0.6 s, the level is the
    // full 100.
    const struct
    {
        const char* name;
        float fadeIn, fadeOut;
        float at;       ///< seconds into the on phase (on length 1)
        float level;
    } cases[] = {
        {"fading in", 0.4f, 0.2f, 0.2f, 50.0f},
        {"at the peak", 0.4f, 0.2f, 0.6f, 100.0f},
        {"fading out", 0.4f, 0.2f, 0.9f, 50.0f},
        {"no fade-out time: the peak to the end", 0.4f, 0.0f, 0.95f, 100.0f},
    };
    for (const auto& c : cases)
    {
        CycleContent content;
        content.peak = 100;
        content.fadeIn = c.fadeIn;
        content.fadeOut = c.fadeOut;
        CycleRoom r(content);
        r.Tell(110);
        r.w.Frame();
        // Times are measured from the phase start the object recorded itself, which avoids an
        // offset of a frame between the message and the phase.
        const float begin = r.C().Get(ec::mf_PhaseStart);
        while (AI_EvalFunc_TIMEGet_C() - begin < c.at - 1e-4f) r.w.Frame();
        const float t = AI_EvalFunc_TIMEGet_C() - begin;
        const float level = r.C().Get(ec::mf_FadeLevel);
        // Guards the case with a fade-out time of 0, where dividing by that time would give an
        // infinite or undefined level.
        ASSERT_TRUE(std::isfinite(level)) << c.name;
        // Sampled at the frame nearest the time: a frame's change at most.
        const float slope = 100.0f / std::min(c.fadeIn, c.fadeOut > 0.0f ? c.fadeOut : c.fadeIn);
        // The allowance is the steepest slope times the overshoot past the wanted time. With fades
        // of 0.4 and 0.2 s the slope is 500 a second, so a sample exactly on time may be off by
        // 0.5.
        EXPECT_NEAR(level, c.level, slope * (t - c.at + 1e-3f)) << c.name;
    }
}

TEST(EffectCycle, StartedAtInitialisationItRunsWithoutATriggerUntilItsLifetimeEnds)
{
    CycleContent c;
    c.startAtInit = true;
    c.lifetime = 1.0f;
    CycleRoom r(c);
    // No message has been sent: the frame run by the Room constructor was enough to start the
    // cycle.
    EXPECT_TRUE(r.On());
    EXPECT_EQ(r.Slot4(), kCycleTrack);
    r.w.Run(1.2f);
    EXPECT_EQ(r.Slot4(), 0u);
    EXPECT_TRUE(r.Off());
}

TEST(EffectCycle, AStoreWhileRunningStartsItAgainAfterAReload)
{
    for (const bool running : {true, false})
    {
        CycleContent c;
        c.owner = kOwner;
        CycleRoom r(c);
        if (running) r.Tell(110);
        // Without a lifetime the cycle runs on, and 0.3 s lies inside its first on phase.
        r.w.Run(0.3f);
        r.Tell(7, 1);
        r.w.Frame();
        // A cycle that is not running stores an explicit 0, so a record exists in both cases.
        EXPECT_EQ(r.Stored(), running ? 1 : 0);
        AI_EvalFunc_FACTBackupAll_C();
        r.w.Reload(r.self);
        r.w.Frame();
        EXPECT_EQ(r.Slot4(), running ? kCycleTrack : 0u) << running;
        EXPECT_EQ(r.On(), running) << running;
        AI_EvalFunc_FACTFreeAll_C();
    }
}
}  // namespace particle_burst_test
