// The sound manager's voices on a loopback output device (44.1 kHz stereo):
// samples are made from kit records, played through the tool layer, and the
// levels are measured on the samples the device renders.

#include "contentkit/sound/AdpcmWriter.h"
#include "contentkit/sound/SampleRecordWriter.h"
#include "platform/audio/AUDdevice.h"
#include "platform/audio/AUDvoice.h"
#include "sound/SNDconvert.h"
#include "sound/SNDerror.h"
#include "sound/SNDframe.h"
#include "sound/SNDmanager.h"
#include "sound/SNDmixer.h"
#include "sound/SNDplayer.h"
#include "sound/SNDqueue.h"
#include "sound/SNDrdprivate.h"
#include "sound/SNDrenderer.h"
#include "sound/SNDresource.h"
#include "sound/SNDtool.h"
#include "sound/SNDvoiceplayer.h"
#include "support/Skip.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Shared by the device, the output format and the test tones, so frames rendered convert directly
// to time: 441 frames are 10 ms.
constexpr uint32_t kRate = 44100;
const SndFormat kStereo = {1, 16, 2, kRate};

// Global because the error hook is a plain function and cannot reach the fixture. SetUp empties
// it, so a test sees only its own reports.
std::vector<std::string> g_Reports;
void Collect(int32_t, const char* text)
{
    g_Reports.push_back(text);
}

// A 1 kHz tone at half scale.
std::vector<int16_t> Tone(uint32_t frames, uint32_t channels)
{
    // The channels carry the same samples, interleaved. A period is 44.1 frames, so 441 frames
    // hold exactly 10 cycles, and a loop whose length is a multiple of 441 joins without a step.
    std::vector<int16_t> out(size_t(frames) * channels);
    for (uint32_t f = 0; f < frames; ++f)
        for (uint32_t c = 0; c < channels; ++c)
            out[size_t(f) * channels + c] = int16_t(16000.0 * std::sin(2.0 * M_PI * 1000.0 * f / kRate));
    return out;
}

// Parameters of a voice that ignores position, at normal pitch. Pan 64 is the centre; lower values
// favour the left, higher ones the right.
SndPar Flat(uint32_t pan)
{
    SndPar par = {};
    par.r_Pitch = SND_C_RealOne;
    par.ul_Pan = pan;
    par.ul_Flags = SND_C_SndParNotPositional;
    return par;
}

// A copy of the fixture's listener for At, which is a free function. It is set at the end of
// SetUp, so At may only be used inside a test body.
void* g_Mic = nullptr;

// A positional voice heard by the test's microphone.
SndPar At(double x, double y)
{
    SndPar par = Flat(64);
    // Clears the not-positional flag that Flat sets; otherwise the position below would not count.
    par.ul_Flags = 0;
    par.st_Position = {SND_RealFromFloat(x), SND_RealFromFloat(y), 0};
    par.ul_NbMicroLinks = 1;
    par.ast_Links[0] = {g_Mic, 1};
    return par;
}

// Levels relative to one sample step, not to full scale. A sine of amplitude 16,000 has an RMS of
// about 11,314, which is 81 dB.
struct Levels
{
    double left, right;  // dB of the RMS
};

class SoundVoices : public ::testing::Test
{
protected:
    // The error hook goes in first so that reports from the set-up are caught too. The device is
    // needed by the ring, the ring by the renderer, and the listener is attached last, once the
    // manager exists.
    void SetUp() override
    {
        g_Reports.clear();
        SND_SetErrorHook(&Collect);
        m_pDevice = AUD_OpenLoopback(kRate, 2);
        if (!m_pDevice) KOO_SKIP_OR_FAIL_IN_CI() << "the loopback extension is missing";
        ASSERT_EQ(0, RDSound3D_Create(&kStereo, SND_CreateDeviceRing(m_pDevice, &kStereo), &m_pRenderer));
        RDSound3D_AttachDevice(m_pRenderer, m_pDevice);
        SND_InitMicrophoneList();
        const SND_tdst_InitParameters parameters = {nullptr, nullptr, ""};
        ASSERT_EQ(0, SndManager_Create(&g_pSndManager, &kStereo, &parameters));
        // The listener at the origin looking along x, its side (right) along y.
        const SND_tdst_MicroPlacement mic = {{0, 0, 0}, {0, 0, 0}, {SND_C_RealOne, 0, 0}, {0, SND_C_RealOne, 0}};
        m_pMic = g_Mic = AttachListenerTool(&mic);
    }
    void TearDown() override
    {
        // Resources and listener are given back while the manager still exists; destroying it
        // first would take the renderer and device from under them.
        for (SND_tdst_BinRes* res : m_Resources) ReleaseResourceDataTool(res);
        // Null when SetUp stopped early, for example on a skip, since TearDown runs then as well.
        if (m_pMic) DetachListenerTool(m_pMic);
        SndManager_Destroy(&g_pSndManager);  // destroys the renderer and closes the device
        SND_SetErrorHook(nullptr);
    }

    // Loads a sample from its kit record and waits for it. Returns null when the record is
    // refused. The sample bytes and the resource object stay with the fixture, so tests never free
    // them.
    SND_tdst_BinRes* Make(const contentkit::SoundSample& sample)
    {
        m_Data.push_back(contentkit::SampleData(sample));
        const std::string record = contentkit::SampleRecord(sample);
        auto* res = new SND_tdst_BinRes();
        // Owned before loading, so a refused resource is freed too. Only a loaded one is added to
        // m_Resources, the list TearDown releases.
        m_Owned.emplace_back(res);
        const auto* data = reinterpret_cast<const uint8_t*>(m_Data.back().data());
        if (!CreateResourceAndWait(reinterpret_cast<const uint8_t*>(record.data()), res, data,
                                   uint32_t(m_Data.back().size()), nullptr))
            return nullptr;
        m_Resources.push_back(res);
        return res;
    }
    SND_tdst_BinRes* MakeTone(uint32_t frames, uint32_t channels, bool positional, bool loops, bool pan = true)
    {
        contentkit::SoundSample s;
        // Ids count up from 0x10000 with the resources made so far, so tones made in one test
        // differ in id.
        s.editorId = 0x10000 + uint32_t(m_Owned.size());
        s.channels = uint16_t(channels);
        s.samples = Tone(frames, channels);
        s.positional = positional;
        s.loops = loops;
        s.pan = pan;
        return Make(s);
    }
    // One engine frame: the budget, then the per-frame commit and starts.
    void Frame() { EndOfPassTool(); }
    // Rendering is the tests' clock: they let sound time pass by asking for frames, not by
    // sleeping.
    std::vector<int16_t> Render(uint32_t frames)
    {
        std::vector<int16_t> out(size_t(frames) * 2);
        AUD_RenderLoopback(m_pDevice, out.data(), frames);
        return out;
    }
    // Levels of frames rendered after the gain ramps have settled. The
    // device dithers: silence measures about -6 dB, the test tone 81 dB.
    Levels Measure(uint32_t frames = 8192)
    {
        // About 93 ms are thrown away, so a gain still ramping does not pull the measured level
        // down.
        Render(4096);
        const std::vector<int16_t> out = Render(frames);
        double sum[2] = {0, 0};
        // Samples are interleaved, so even indices add to the left sum and odd ones to the right.
        for (size_t i = 0; i < out.size(); ++i) sum[i & 1] += double(out[i]) * out[i];
        // The tiny addend keeps the logarithm finite: a channel of pure zeros gives -120 dB.
        auto db = [frames](double s) { return 10.0 * std::log10(s / frames + 1e-12); };
        return {db(sum[0]), db(sum[1])};
    }
    // The level of a lone voice of res played with par.
    Levels Sound(SND_tdst_BinRes* res, const SndPar& par)
    {
        // The voice starts only with Frame, so that call must come before the measurement.
        // Stopping the voice afterwards keeps the next measurement free of it.
        const int32_t voice = PlaySampleTool(res, &par, nullptr);
        EXPECT_NE(-1, voice);
        Frame();
        const Levels levels = Measure();
        StopVoiceTool(voice);
        return levels;
    }

    // Closed through the manager's destruction in TearDown, not by the fixture itself.
    AUD_Device* m_pDevice = nullptr;
    RDSound3D* m_pRenderer = nullptr;
    void* m_pMic = nullptr;
    std::vector<std::string> m_Data;
    // Members outlive TearDown, so the resource objects are freed only after they have been
    // released there.
    std::vector<std::unique_ptr<SND_tdst_BinRes>> m_Owned;
    std::vector<SND_tdst_BinRes*> m_Resources;
};
}  // namespace

TEST_F(SoundVoices, AttackPartHoldsTheLoopsFirst200Ms)
{
    // In the first case the loop has 100,000 bytes and lends 17,640 of them. In the second it has
    // 2,500 frames, or 5,000 bytes, which is less than 200 ms, so the attack holds 10,000 + 5,000
    // = 15,000.
    struct Case
    {
        uint32_t attackFrames, loopFrames, attackBytes;
    };
    // 88,200 bytes per second (mono): 10,000 bytes + 17,640 of the loop; a
    // loop shorter than 200 ms whole.
    for (const Case& c : {Case{5000, 50000, 27640}, Case{5000, 2500, 15000}})
    {
        contentkit::SoundSample s;
        s.editorId = 7;
        s.samples = Tone(c.attackFrames + c.loopFrames, 1);
        s.loops = true;
        s.loopStartFrame = c.attackFrames;
        SND_tdst_BinRes* res = Make(s);
        ASSERT_NE(nullptr, res);
        // Mono 16-bit samples, so a frame is two bytes.
        EXPECT_EQ(c.attackBytes, AUD_SampleFrames(res->p_AttackSample) * 2) << c.loopFrames;
        EXPECT_EQ(c.loopFrames, AUD_SampleFrames(res->p_LoopSample));
    }
}

TEST_F(SoundVoices, LoopFromTheFirstBytePlaysTheLoopAtOnceAndForEver)
{
    contentkit::SoundSample s;
    s.samples = Tone(4410, 1);
    s.loops = true;
    SND_tdst_BinRes* res = Make(s);
    ASSERT_NE(nullptr, res);
    // With the loop starting at the first frame there is nothing to play before it, so no attack
    // sample is made.
    EXPECT_EQ(nullptr, res->p_AttackSample);
    const SndPar par = Flat(64);
    const int32_t voice = PlaySampleTool(res, &par, nullptr);
    ASSERT_NE(-1, voice);
    Frame();
    Render(3 * 4410);  // three times the loop
    EXPECT_EQ(1, IsVoicePlayingTool(voice));
    EXPECT_GT(Measure().left, 70.0);
    StopVoiceTool(voice);
}

TEST_F(SoundVoices, AttackSwitchesToTheLoopAndKeepsSounding)
{
    contentkit::SoundSample s;
    s.samples = Tone(30000, 1);
    s.loops = true;
    s.loopStartFrame = 4410;  // 100 ms, then a 580 ms loop
    SND_tdst_BinRes* res = Make(s);
    ASSERT_NE(nullptr, res);
    const SndPar par = Flat(64);
    const int32_t voice = PlaySampleTool(res, &par, nullptr);
    Frame();
    for (int step = 0; step < 100; ++step)  // 1 s in ticks of 10 ms
    {
        Render(441);
        // The move from attack to loop is checked here on each tick, as an engine tick would do.
        RDSound3D_SwitchFinishedAttacks(m_pRenderer);
    }
    EXPECT_EQ(1, IsVoicePlayingTool(voice));
    // The position counts from the start of the whole sample. After 1 s the voice has played the
    // 0.1 s attack, one loop of 0.58 s and 0.32 s of the next pass: 0.1 + 0.32 = 0.42, which is
    // 1.0 - 0.58.
    const double position = SND_RealToDouble(GetVoicePositionTool(voice));
    EXPECT_NEAR(1.0 - 0.58, position, 0.02) << "inside the loop's second pass";
    EXPECT_GT(Measure().left, 70.0);
    StopVoiceTool(voice);
}

TEST_F(SoundVoices, OneShotEndsAtThePollAfterItStops)
{
    SND_tdst_BinRes* res = MakeTone(2205, 1, false, false);
    ASSERT_NE(nullptr, res);
    const SndPar par = Flat(64);
    const int32_t voice = PlaySampleTool(res, &par, nullptr);
    EXPECT_EQ(1, IsVoicePlayingTool(voice)) << "waiting to start";
    Frame();
    // 100 ms are rendered for a sample of 50 ms, so the device voice has stopped by the first
    // poll.
    Render(4410);
    EXPECT_EQ(0, IsVoicePlayingTool(voice));
    // The poll before already removed the voice, so this one asks with a handle that is no longer
    // in use and must still answer 0.
    EXPECT_EQ(0, IsVoicePlayingTool(voice)) << "removed";
}

TEST_F(SoundVoices, DistanceLawOfPositionalVoices)
{
    SND_tdst_BinRes* res = MakeTone(44100, 1, true, true);
    ASSERT_NE(nullptr, res);
    SND_tdst_RollOff defaults = {SND_C_RealOne, SND_C_MinusOne, SND_C_MinusOne, SND_C_MinusOne};
    SetDefaultRollOffTool(&defaults);
    // The reference level, straight ahead at distance 1. Doubling the distance halves the
    // amplitude, and 20 log10(2) is 6.02 dB.
    const Levels satur = Sound(res, At(1.0, 0.0));
    EXPECT_GT(satur.left, 70.0) << "heard";
    EXPECT_NEAR(6.02, satur.left - Sound(res, At(2.0, 0.0)).left, 0.2);
    // Distance 15 lies halfway between the voice's own last two figures, 10 and 20. Plain halving
    // per doubled distance would give 20 log10(15) = 23.5 dB; the own roll-off takes the level
    // further down, to 25.2.
    SndPar own = At(15.0, 0.0);
    own.ul_Flags = SND_C_SndParOwnRollOff;
    own.st_RollOff = {SND_C_RealOne, SND_C_MinusOne, 10 * SND_C_RealOne, 20 * SND_C_RealOne};
    EXPECT_NEAR(25.2, satur.left - Sound(res, own).left, 0.3);
}

TEST_F(SoundVoices, SourceOnTheRightIsLouderOnTheRight)
{
    SND_tdst_BinRes* res = MakeTone(44100, 1, true, true);
    ASSERT_NE(nullptr, res);
    const Levels right = Sound(res, At(0.0, 1.0));
    EXPECT_GT(right.right, 70.0) << "heard";
    EXPECT_GT(right.right - right.left, 10.0);
    // The mirrored position guards against one channel simply being louder wherever the source is.
    const Levels left = Sound(res, At(0.0, -1.0));
    EXPECT_GT(left.left - left.right, 10.0);
}

TEST_F(SoundVoices, PanOfFlatVoicesIsAPairOfChannelGains)
{
    SND_tdst_BinRes* res = MakeTone(44100, 1, false, true);
    ASSERT_NE(nullptr, res);
    struct Case
    {
        uint32_t pan;
        double rightUnderLeft;
    };
    // 6.02 dB is a factor of two: at pan 32 the right channel has half the left's amplitude, at 96
    // the left has half the right's, and at 64 they are equal.
    for (const Case& c : {Case{64, 0.0}, Case{32, 6.02}, Case{96, -6.02}})
    {
        const Levels l = Sound(res, Flat(c.pan));
        EXPECT_NEAR(c.rightUnderLeft, l.left - l.right, 0.05) << c.pan;
    }
}

TEST_F(SoundVoices, StereoSampleWithThe3DFlagIsPannedOrCentred)
{
    struct Case
    {
        bool pan;
        bool louderRight;
    };
    // Both samples sit to the listener's right. With pan allowed the right channel must win;
    // without it the position must not move the balance at all.
    for (const Case& c : {Case{true, true}, Case{false, false}})
    {
        SND_tdst_BinRes* res = MakeTone(44100, 2, true, true, c.pan);
        ASSERT_NE(nullptr, res);
        const Levels l = Sound(res, At(0.0, 3.0));
        if (c.louderRight)
            EXPECT_GT(l.right - l.left, 3.0);
        else
            EXPECT_NEAR(0.0, l.right - l.left, 0.05);
    }
}

TEST_F(SoundVoices, OutOfRangeFrequencyIsReportedAndKept)
{
    SND_tdst_BinRes* res = MakeTone(44100, 1, false, false);
    ASSERT_NE(nullptr, res);
    SndPar par = Flat(64);
    // Four times 44,100 Hz asks for 176,400 Hz, the figure in the expected report.
    par.r_Pitch = 4 * SND_C_RealOne;
    const int32_t voice = PlaySampleTool(res, &par, nullptr);
    Frame();
    Render(22050);
    bool reported = false;
    // Looks through all reports, since the expected one need not be the last.
    for (const std::string& r : g_Reports) reported |= r == "frequency: 176400 out of range for Direct Sound";
    EXPECT_TRUE(reported);
    // 22,050 frames at the unchanged rate are 0.5 s. At the requested pitch the one-second sample
    // would already have run out.
    EXPECT_NEAR(0.5, SND_RealToDouble(GetVoicePositionTool(voice)), 0.01) << "played at 44,100 Hz";
    StopVoiceTool(voice);
}

TEST_F(SoundVoices, PausedVoiceKeepsItsPositionAndResumesThere)
{
    SND_tdst_BinRes* res = MakeTone(3 * 44100, 1, false, false);
    ASSERT_NE(nullptr, res);
    const SndPar par = Flat(64);
    const int32_t voice = PlaySampleTool(res, &par, nullptr);
    Frame();
    // 1.5 s into a sample of 3 s, so the voice cannot reach its end during this test.
    Render(66150);
    PauseVoiceTool(voice);
    // A full second passes on the device while the voice is paused, and its position must not
    // move.
    Render(44100);
    EXPECT_NEAR(1.5, SND_RealToDouble(GetVoicePositionTool(voice)), 0.001);
    // A paused voice still counts as playing, so a poll must not remove it.
    EXPECT_EQ(1, IsVoicePlayingTool(voice));
    EXPECT_LT(Measure().left, 0.0) << "silent (the device's dither) while paused";
    ResumeVoiceTool(voice);
    // 100 ms after resuming the position is 1.6 s: it goes on from 1.5, without the time rendered
    // during the pause.
    Render(4410);
    EXPECT_NEAR(1.6, SND_RealToDouble(GetVoicePositionTool(voice)), 0.001);
    StopVoiceTool(voice);
}

TEST_F(SoundVoices, BadSampleRecordsAreRefusedNamingTheResource)
{
    // One way to break a good record, with the text the refusal must end in. The function changes
    // either the sample's settings or bytes of the finished record.
    struct Case
    {
        const char* what;
        void (*spoil)(contentkit::SoundSample*, std::string* record);
    };
    // The sample has 1000 mono frames, or 2000 bytes. The loop case writes 0x1F40, which is 8000,
    // low byte first, and so reaches past them. The cases after it change one byte of the channel
    // count or of the sample bits.
    const Case cases[] = {
        {"sample data outside its block", [](contentkit::SoundSample* s, std::string*) { s->dataOffset = 2; }},
        {"loop past the end of the data",
         [](contentkit::SoundSample*, std::string* r) { (*r)[60] = char(0x40), (*r)[61] = char(0x1F); }},
        {"channel count other than 1 or 2", [](contentkit::SoundSample*, std::string* r) { (*r)[74] = 0; }},
        {"channel count other than 1 or 2", [](contentkit::SoundSample*, std::string* r) { (*r)[74] = 3; }},
        {"sample bits other than 16", [](contentkit::SoundSample*, std::string* r) { (*r)[72] = 12; }},
    };
    for (const Case& c : cases)
    {
        contentkit::SoundSample s;
        s.editorId = 0x00030009;
        s.fileName = "door.wav";
        s.samples = Tone(1000, 1);
        s.loops = true;
        s.loopStartFrame = 500;
        std::string record = contentkit::SampleRecord(s);
        c.spoil(&s, &record);
        // A changed data offset lives in the sample, so the record must be built again to carry
        // it. The other cases leave the offset at 0 and skip this, as rebuilding would wipe out
        // their altered bytes.
        if (s.dataOffset) record = contentkit::SampleRecord(s);
        const std::string data = contentkit::SampleData(s);
        g_Reports.clear();
        SND_tdst_BinRes res = {};
        EXPECT_FALSE(CreateResourceAndWait(reinterpret_cast<const uint8_t*>(record.data()), &res,
                                           reinterpret_cast<const uint8_t*>(data.data()), uint32_t(data.size()),
                                           nullptr))
            << c.what;
        // A refusal must leave the resource as empty as it was: not loaded and with type 0.
        EXPECT_FALSE(IsResourceLoaded(&res));
        EXPECT_EQ(0u, res.ul_Type);
        ASSERT_FALSE(g_Reports.empty());
        EXPECT_EQ(std::string("Bad content: sound resource 00030009 (door.wav): ") + c.what, g_Reports.back());
    }
}

TEST_F(SoundVoices, BudgetOfTwentyStopsTheOldestLoopUntilRoomComesBack)
{
    SND_tdst_BinRes* res = MakeTone(4410, 1, false, true);
    ASSERT_NE(nullptr, res);
    const SndPar par = Flat(64);
    std::vector<int32_t> voices;
    // One voice more than the budget allows. They loop because a one-shot without room is dropped,
    // as the test of the resource limit shows, while a loop stays on silently.
    for (int i = 0; i < 21; ++i) voices.push_back(PlaySampleTool(res, &par, nullptr));
    Frame();
    uint32_t sounding = 0;
    // A handle of -1 marks a voice that is in the list but holds no device voice.
    for (const SndBudgetVoice* v = g_pSndManager->m_Budget.First(); v; v = v->p_Next) sounding += v->l_Handle != -1;
    EXPECT_EQ(20u, sounding);
    const SndBudgetVoice* last = nullptr;
    // The oldest voice stands at the end of the list. The pointer stays good below because its
    // voice is stopped only in the last line.
    for (const SndBudgetVoice* v = g_pSndManager->m_Budget.First(); v; v = v->p_Next) last = v;
    ASSERT_NE(nullptr, last);
    EXPECT_EQ(-1, last->l_Handle) << "the oldest is silent";
    EXPECT_EQ(1, IsVoicePlayingTool(voices[0])) << "a silent loop lives on";
    StopVoiceTool(voices[20]);
    // Room is handed out again only by the frame's budget pass, so stopping a voice does not by
    // itself bring the oldest back.
    Frame();
    EXPECT_NE(-1, last->l_Handle) << "back when a voice ends";
    for (size_t i = 0; i < 20; ++i) StopVoiceTool(voices[i]);
}

TEST_F(SoundVoices, ResourceLimitOfTwoDropsTheOldestOneShot)
{
    contentkit::SoundSample s;
    s.samples = Tone(44100, 1);
    s.voiceLimit = 2;
    SND_tdst_BinRes* res = Make(s);
    ASSERT_NE(nullptr, res);
    // A voice limit gives the resource a budget of its own, beside the manager's.
    ASSERT_NE(nullptr, res->p_OwnBudget);
    const SndPar par = Flat(64);
    const int32_t voices[3] = {PlaySampleTool(res, &par, nullptr), PlaySampleTool(res, &par, nullptr),
                               PlaySampleTool(res, &par, nullptr)};
    Frame();
    Render(441);
    EXPECT_EQ(0, IsVoicePlayingTool(voices[0])) << "the oldest one-shot is dropped";
    EXPECT_EQ(1, IsVoicePlayingTool(voices[1]));
    EXPECT_EQ(1, IsVoicePlayingTool(voices[2])) << "the newest sounds at once";
    StopVoiceTool(voices[1]);
    StopVoiceTool(voices[2]);
}

// The renderer's ring on the device: what the mixing chain gives reaches
// the output, tick after tick.
TEST_F(SoundVoices, RingCarriesTheMixedOutputToTheDevice)
{
    // Fills whatever is asked with a constant and never ends, so any gap or wrong gain between
    // mixer and device shows as a value other than 3000.
    class Constant : public SndNode
    {
    public:
        Constant() { m_stFormat = kStereo; }
        int32_t GetData(SndRequest* request, uint32_t* out, void*) override
        {
            for (uint32_t i = 0; i < request->ul_Count * 2; ++i) request->p_Buffer[i] = 3000;
            *out = request->ul_Count;
            return SND_C_PullData;
        }
    } source;
    const int32_t key = g_pSndManager->m_pMixer->ConnectInput(&source);
    ASSERT_GT(key, 0);
    uint32_t firstWrite = RDSound3D_GetWriteOffset(m_pRenderer);
    std::vector<int16_t> out;
    for (int tick = 0; tick < 30; ++tick)  // 300 ms
    {
        // The ring is refilled before the same 10 ms are rendered, so the device does not run dry.
        RDSound3D_StreamToolBuffer(m_pRenderer);
        // Keeps only the last tick; the earlier ones cover the time the first mixed samples need
        // to reach the output.
        out = Render(441);
    }
    EXPECT_NE(firstWrite, RDSound3D_GetWriteOffset(m_pRenderer));
    // Looks at the first left sample, a right sample near the middle and the very last one, so
    // both channels and the whole tick are touched.
    for (size_t i : {size_t(0), size_t(441), out.size() - 1}) EXPECT_NEAR(3000, out[i], 1) << i << " (dither)";
    // The node lives on this function's stack, so the mixer must let go of it before the test
    // returns.
    g_pSndManager->m_pMixer->DisconnectKey(uint32_t(key));
}

// Software-mixed samples, PCM and IMA-ADPCM, play through a sample player
// whose chain ends in the mixer: at the level of a device voice of the same
// tone, and gone (from the mixer too) at the poll after they end.
TEST_F(SoundVoices, SoftwareMixedSamplesSoundThroughTheMixerAndEnd)
{
    SND_tdst_BinRes* device = MakeTone(44100, 1, false, true);
    ASSERT_NE(nullptr, device);
    // The same tone through a device voice gives the level that the software path has to match.
    const double reference = Sound(device, Flat(64)).left;
    for (uint32_t decoder : {1u, 3u})
    {
        contentkit::SoundSample s;
        s.editorId = 0x20000 + decoder;
        s.samples = Tone(22050, 1);
        s.softwareMixed = true;
        s.decoderType = decoder;
        if (decoder == 3) s.encoded = contentkit::ImaAdpcmData({s.samples, 1, 5});
        SND_tdst_BinRes* res = Make(s);
        ASSERT_NE(nullptr, res) << decoder;
        const SndPar par = Flat(64);
        const int32_t voice = PlaySampleTool(res, &par, nullptr);
        ASSERT_NE(-1, voice) << decoder;
        // The voice is in the mixer as soon as it is played; no Frame call is needed as for a
        // device voice.
        EXPECT_EQ(1u, g_pSndManager->m_pMixer->InputCount());
        std::vector<int16_t> heard;
        for (int tick = 0; tick < 30; ++tick)  // 300 ms
        {
            RDSound3D_StreamToolBuffer(m_pRenderer);
            heard = Render(441);
        }
        // Only left samples are summed. The 441 frames hold 10 whole cycles, so the level does not
        // depend on where in the tone the tick begins.
        double sum = 0;
        for (size_t i = 0; i < heard.size(); i += 2) sum += double(heard[i]) * heard[i];
        EXPECT_NEAR(reference, 10.0 * std::log10(sum / 441), 1.5) << "decoder " << decoder;
        EXPECT_EQ(1, IsVoicePlayingTool(voice));
        // With the 300 ms above this makes 900 ms, well past the sample's 500 ms.
        for (int tick = 0; tick < 60; ++tick)  // past the end of the half second
        {
            RDSound3D_StreamToolBuffer(m_pRenderer);
            Render(441);
        }
        EXPECT_EQ(0, IsVoicePlayingTool(voice)) << decoder;
        EXPECT_EQ(0u, g_pSndManager->m_pMixer->InputCount());
    }
}

// A silence resource holds a place in the mixer for its duration, counts
// its position and ends at the poll after it.
TEST_F(SoundVoices, SilencePlaysForItsDurationInTheMixer)
{
    std::string record(128, '\0');
    // Offset and value of the words that matter in an otherwise zero record: the id at 0, the type
    // 15 at 4 and the duration, a tenth of a second, at 24. They are written low byte first.
    const uint32_t words[][2] = {{0, 0x30001}, {4, 15}, {24, uint32_t(SND_C_RealOne / 10)}};
    for (const auto& w : words)
        for (int i = 0; i < 4; ++i) record[w[0] + i] = char((w[1] >> (8 * i)) & 0xFF);
    SND_tdst_BinRes res = {};
    // Silence has no sample data, so the block is null with size 0.
    ASSERT_TRUE(CreateResourceAndWait(reinterpret_cast<const uint8_t*>(record.data()), &res, nullptr, 0, nullptr));
    const SndPar par = Flat(64);
    const int32_t voice = PlaySampleTool(&res, &par, nullptr);
    ASSERT_NE(-1, voice);
    EXPECT_EQ(1u, g_pSndManager->m_pMixer->InputCount());
    std::vector<SndReal> positions;
    for (int tick = 0; tick < 20; ++tick)  // 200 ms
    {
        RDSound3D_StreamToolBuffer(m_pRenderer);
        Render(441);
        // The poll that finds the voice ended also removes it, so the position is read only while
        // the voice lives.
        if (IsVoicePlayingTool(voice)) positions.push_back(GetVoicePositionTool(voice));
    }
    ASSERT_FALSE(positions.empty());
    EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
    EXPECT_LE(positions.back(), SND_C_RealOne / 10);
    EXPECT_EQ(0, IsVoicePlayingTool(voice)) << "ended after its 100 ms";
    EXPECT_EQ(0u, g_pSndManager->m_pMixer->InputCount());
}

namespace
{
// Set by the hook and read by the pull loop. It is global because the hook is a plain function,
// and the test clears it before installing the hook.
bool g_PartNearEnd = false;
void NoteNearEnd(void*)
{
    g_PartNearEnd = true;
}
}  // namespace

// The parts of a voice hand on the Dolby angle: a source swept round by the
// right to 10 degrees short of a turn keeps its channels' phase in a part
// played after a silence (other kinds of part, each made afresh). Turned
// from 0 instead, that angle falls in the inverted half of the table.
TEST_F(SoundVoices, ANewPartOfAVoiceTurnsFromTheAngleThePartBeforeLeft)
{
    // A constant signal makes the output show just the gains and their signs, so the channels'
    // phase can be read from single samples.
    auto level = [this](uint32_t id) {
        contentkit::SoundSample s;
        s.editorId = id;
        s.samples.assign(3000, int16_t(8000));
        s.positional = true;
        s.softwareMixed = true;
        return Make(s);
    };
    SND_tdst_BinRes* first = level(0x20020);
    SND_tdst_BinRes* last = level(0x20021);
    std::string record(128, '\0');
    const uint32_t words[][2] = {{0, 0x20022}, {4, 15}, {24, uint32_t(SND_C_RealOne / 100)}};
    for (const auto& w : words)
        for (int i = 0; i < 4; ++i) record[w[0] + i] = char((w[1] >> (8 * i)) & 0xFF);
    SND_tdst_BinRes silence = {};
    ASSERT_TRUE(first && last);
    ASSERT_TRUE(CreateResourceAndWait(reinterpret_cast<const uint8_t*>(record.data()), &silence, nullptr, 0, nullptr));

    // A failed ASSERT leaves the test early. This destructor then still destroys the voice and
    // takes the hook out.
    struct Owned
    {
        ~Owned()
        {
            PVoice_Destroy(&p);
            SND_SetVoiceNearEndHook(nullptr);
        }
        PVoice* p = nullptr;
    } voice;
    g_PartNearEnd = false;
    SND_SetVoiceNearEndHook(&NoteNearEnd);
    const SndPar ahead = At(1.0, 0.0);
    ASSERT_EQ(0, PVoice_Create(&voice.p, &kStereo, first, &silence, &ahead, 1));
    const double a = -10.0 * M_PI / 180.0;
    // The order matters: right, behind, left, then 10 degrees short of ahead makes 90 + 90 + 90 +
    // 80 = 350 degrees in steps of at most 90. Going straight to the last point would be a turn of
    // -10 instead.
    for (const SndPar& p : {At(0.0, 1.0), At(-1.0, 0.0), At(0.0, -1.0), At(std::cos(a), std::sin(a))})
        voice.p->SetPlayParameters(&p);

    // Pulled as the mixer does (a silent answer's frames are silence); the
    // last part is queued when the voice tells its near end, as its owner
    // would.
    std::vector<int16_t> heard, buffer(256 * 2);
    bool queued = false;
    for (int pull = 0; pull < 200 && !voice.p->IsFinished(); ++pull)
    {
        SndRequest request = {256, buffer.data()};
        uint32_t out = 0;
        const int32_t code = voice.p->Output()->GetData(&request, &out, nullptr);
        const bool silent = code == SND_C_PullSilence || code == SND_C_PullSilentEnd || code == SND_C_PullSilentNearEnd;
        if (silent) std::fill(buffer.begin(), buffer.end(), int16_t(0));  // silent frames are not written
        heard.insert(heard.end(), buffer.begin(), buffer.begin() + out * 2);
        // Calls queued during the pull are run before the flag is read, so that a near end can be
        // answered in the same round.
        SndManager_RunQueuedCalls();
        // queued makes sure the last part is added once, however often a near end is told.
        if (g_PartNearEnd && !queued) voice.p->QueueResource(last);
        queued = queued || g_PartNearEnd;
    }
    ASSERT_TRUE(queued);
    // Three stretches: the first part, the silence, the last part.
    size_t silentFrom = 0, lastFrom = 0;
    // A frame is quiet only if both channels are 0. The search starts at frame 1 because 0 stands
    // for "not found" in both results.
    for (size_t f = 1; f < heard.size() / 2 && !lastFrom; ++f)
    {
        const bool quiet = heard[2 * f] == 0 && heard[2 * f + 1] == 0;
        if (quiet && !silentFrom) silentFrom = f;
        if (!quiet && silentFrom) lastFrom = f;
    }
    ASSERT_GT(silentFrom, 1000u) << "the first part sounds";
    ASSERT_GT(lastFrom, silentFrom + 256) << "the silence between";
    ASSERT_GT(heard.size() / 2, lastFrom + 2500) << "the last part sounds";
    // 100 frames before the silence and 2500 frames into the last part's 3000: both points lie
    // away from the starts of the parts, where gains may still be moving.
    const size_t before = silentFrom - 100, after = lastFrom + 2500;
    for (size_t c = 0; c < 2; ++c)
    {
        EXPECT_GT(std::abs(heard[2 * before + c]), 1000) << "channel " << c;
        // The values are compared with their signs. As both exceed 1000 in size, an inverted
        // channel would be off by more than 2000, far over the tolerance of 2.
        EXPECT_NEAR(heard[2 * before + c], heard[2 * after + c], 2) << "channel " << c;
    }
}

// Headless, nobody can free a busy device: the box's default is Cancel, so
// the renderer's retry loop ends; a scripted Retry is still honoured.
TEST(SoundDriverBusy, HeadlessDefaultGivesUp)
{
    setenv("KOO_HEADLESS", "1", 1);
    // One scripted answer: the first call uses it up and returns 2 for Retry, so the second falls
    // back to the default and returns 3.
    setenv("KOO_MSGBOX_ANSWERS", "retry", 1);
    EXPECT_EQ(2, SND_fn_iSoundDriverBusy(46));
    EXPECT_EQ(3, SND_fn_iSoundDriverBusy(46)) << "no scripted answer left";
    unsetenv("KOO_MSGBOX_ANSWERS");
    // With the variable gone altogether the result is the same as with its answers used up.
    EXPECT_EQ(3, SND_fn_iSoundDriverBusy(46));
}

// A 1 kHz tone at 22,050 Hz in the engine's 4-bit ADPCM, decoded, resampled
// to 44.1 kHz, panned and levelled by a sample player's chain: the output
// holds the tone (best-fitting sine and cosine) with at least 20 dB SNR.
TEST_F(SoundVoices, ToneThroughTheWholeChainKeepsItsSignalToNoise)
{
    contentkit::SoundSample s;
    s.editorId = 0x20010;
    s.rate = 22050;
    for (uint32_t f = 0; f < 22050; ++f) s.samples.push_back(int16_t(12000.0 * std::sin(2.0 * M_PI * 1000.0 * f / 22050)));
    s.softwareMixed = true;
    s.decoderType = 2;
    contentkit::AdpcmSound coded;
    coded.samples = s.samples;
    s.encoded = contentkit::AdpcmData(coded);
    SND_tdst_BinRes* res = Make(s);
    ASSERT_NE(nullptr, res) << (g_Reports.empty() ? "" : g_Reports.back());
    PSample* raw = nullptr;
    const SndPar par = Flat(64);
    // The player is made directly, without the manager or the mixer, so the samples pulled below
    // come straight from its own chain.
    ASSERT_EQ(0, PSample_Create(&raw, res, &kStereo, &par));
    std::unique_ptr<PSample> player(raw);
    std::vector<int16_t> left;
    std::vector<int16_t> buffer(512 * 2);
    // A second at the output rate takes 87 pulls of 512 frames. The bound of 400 ends the test if
    // the player never finishes.
    for (int pull = 0; pull < 400 && !player->IsFinished(); ++pull)
    {
        SndRequest request = {512, buffer.data()};
        uint32_t out = 0;
        player->Output()->GetData(&request, &out, nullptr);
        for (uint32_t f = 0; f < out; ++f) left.push_back(buffer[2 * f]);
    }
    ASSERT_GE(left.size(), 44100u) << "a second at the output rate";
    // Least squares on sin and cos, skipping the first block's ramp.
    double ss = 0, cc = 0, sc = 0, ys = 0, yc = 0;
    // Leaves out the first two pulls of 512 frames and the last frames of the second. About 974
    // periods remain for the fit.
    const size_t first = 1024, last = 44000;
    for (size_t k = first; k < last; ++k)
    {
        const double w = 2.0 * M_PI * 1000.0 * double(k) / kRate, sn = std::sin(w), cs = std::cos(w);
        ss += sn * sn, cc += cs * cs, sc += sn * cs, ys += left[k] * sn, yc += left[k] * cs;
    }
    // Solves the two normal equations for a·sin + b·cos. Fitting both parts means the chain may
    // delay the tone by any amount without that counting as noise. Over so many periods the
    // determinant is far from 0.
    const double det = ss * cc - sc * sc;
    const double a = (ys * cc - yc * sc) / det, b = (yc * ss - ys * sc) / det;
    double signal = 0, noise = 0;
    for (size_t k = first; k < last; ++k)
    {
        const double w = 2.0 * M_PI * 1000.0 * double(k) / kRate;
        const double fit = a * std::sin(w) + b * std::cos(w);
        signal += fit * fit;
        noise += (left[k] - fit) * (left[k] - fit);
    }
    // hypot gives the amplitude whatever the phase. Without this check the ratio below could pass
    // on a tone that is much too faint.
    EXPECT_GT(std::hypot(a, b), 4000.0) << "the tone is there, centre-panned";
    // 20 dB means that what the sine does not explain has less than a hundredth of the tone's
    // power.
    EXPECT_GT(10.0 * std::log10(signal / noise), 20.0);
}

// The 3-D algorithm choice switches head-related filtering on the output.
// Off (2), a source on the listener's right is heard on the right channel
// alone; on (0 full, 1 light), the far ear hears it too, under the near
// one. A choice out of range (3) changes nothing.
TEST_F(SoundVoices, TheThreeDChoiceSwitchesHeadRelatedFiltering)
{
    SND_tdst_BinRes* res = MakeTone(44100, 1, true, true);
    ASSERT_NE(nullptr, res);
    // The valid choices alternate between off and on, so a switch that does nothing is caught. The
    // 3 follows a choice that turned filtering on and must leave it on. The last choice leaves
    // filtering off.
    struct Case
    {
        int32_t choice;
        bool filtered;
    } const cases[] = {{2, false}, {0, true}, {3, true}, {2, false}, {1, true}, {3, true}, {2, false}};
    for (const Case& c : cases)
    {
        SetDS3DAlgorithm(c.choice);
        EXPECT_EQ(c.filtered, AUD_GetHrtf(m_pDevice)) << "choice " << c.choice;
        const Levels right = Sound(res, At(0.0, 1.0));
        EXPECT_GT(right.right, 70.0) << "choice " << c.choice;
        if (c.filtered)
        {
            // The far ear must be well above the dither of about -6 dB and still at least 3 dB
            // under the near one.
            EXPECT_GT(right.left, 50.0) << "the far ear hears it, choice " << c.choice;
            EXPECT_GT(right.right - right.left, 3.0) << "choice " << c.choice;
        }
        else
            EXPECT_LT(right.left, 10.0) << "the far channel holds only the dither, choice " << c.choice;
    }
}

namespace
{
// The frequency of the left channel from its rising zero crossings.
double Frequency(const std::vector<int16_t>& stereo)
{
    // Negative until the first crossing is found, as a crossing's place is never below 0.
    double first = -1, last = -1;
    int crossings = 0;
    for (size_t f = 1; f < stereo.size() / 2; ++f)
    {
        const int16_t a = stereo[2 * (f - 1)], b = stereo[2 * f];
        // Counts a step from below 0 to 0 or above, so a sample of exactly 0 is not counted twice,
        // and b - a below is always positive.
        if (a >= 0 || b < 0) continue;
        // Places the crossing between the two samples in proportion: with a = -300 and b = 900 it
        // lies 300 / 1200 = 0.25 of a frame after a.
        const double at = double(f - 1) + double(-a) / double(b - a);
        if (first < 0) first = at;
        last = at;
        ++crossings;
    }
    // n crossings span n - 1 periods. Fewer than two give no period, and the result is 0.
    return crossings > 1 ? (crossings - 1) * double(kRate) / (last - first) : 0.0;
}
}  // namespace

// The listener's per-pass update keeps the doppler factor the game set: a
// source coming at 50 units a second keeps its pitch with factor 0, pass
// after pass, and sounds higher with factor 1.
TEST_F(SoundVoices, ListenerUpdatesKeepTheDopplerFactor)
{
    SND_tdst_BinRes* res = MakeTone(44100, 1, true, true);
    ASSERT_NE(nullptr, res);
    SndPar par = At(20.0, 0.0);
    // From x = 20 a negative x velocity points at the listener in the origin. The position itself
    // is not changed during the test, so only the velocity can shift the pitch.
    par.st_Velocity = {SND_RealFromFloat(-50.0), 0, 0};
    const SND_tdst_MicroPlacement mic = {{0, 0, 0}, {0, 0, 0}, {SND_C_RealOne, 0, 0}, {0, SND_C_RealOne, 0}};
    struct Case
    {
        // The final return to 0 shows that the factor can also be taken back after it was 1.
        SndReal factor;
        bool higher;
    } const cases[] = {{0, false}, {SND_C_RealOne, true}, {0, false}};
    for (const Case& c : cases)
    {
        SetDopplerFactorTool(c.factor);
        const int32_t voice = PlaySampleTool(res, &par, nullptr);
        ASSERT_NE(-1, voice);
        for (int pass = 0; pass < 3; ++pass)
        {
            // The update comes in each pass before the sound is measured. If it reset the factor,
            // the pitch would go wrong from the first pass on.
            SetListenerTool(m_pMic, &mic);
            Frame();
            Render(4096);  // the start's ramp
            // 8192 frames hold about 186 periods of the tone, enough to tell a shift of 2 Hz.
            const double hz = Frequency(Render(8192));
            if (c.higher)
                EXPECT_GT(hz, 1100.0) << "pass " << pass;
            else
                EXPECT_NEAR(1000.0, hz, 2.0) << "factor 0, pass " << pass;
        }
        StopVoiceTool(voice);
    }
}
