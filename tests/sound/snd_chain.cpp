// The mixing chain: mixer, resampler, panner and volume nodes pulled from
// scripted sources.

#include "sound/SNDgain.h"
#include "sound/SNDerror.h"
#include "sound/SNDmaths.h"
#include "sound/SNDmixer.h"
#include "sound/SNDresampler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Delivers its samples in order; answers `code` (or `last` with the final
// frames), or `limit` frames at most per pull. Records the counts asked.
class Script : public SndNode
{
public:
    // The samples are interleaved: 200 of them with two channels make 100 frames.
    Script(uint32_t rate, uint16_t channels, std::vector<int16_t> samples)
        : m_Samples(std::move(samples))
    {
        const SndFormat f = {1, 16, channels, rate};
        SetFormat(&f);
    }
    // Gives the smallest of the frames asked, left and allowed by `limit`, and leaves the rest of
    // the buffer untouched. With 100 frames left, a pull of 256 writes 100 and answers `last`.
    int32_t GetData(SndRequest* request, uint32_t* out, void*) override
    {
        // Recorded before the count is cut, so `asked` shows what the node above wanted, not what
        // it got.
        asked.push_back(request->ul_Count);
        const uint32_t channels = m_stFormat.uw_Channels;
        const uint32_t left = uint32_t(m_Samples.size() / channels) - m_ulRead;
        uint32_t frames = std::min({request->ul_Count, left, limit});
        std::copy_n(m_Samples.begin() + long(m_ulRead * channels), frames * channels, request->p_Buffer);
        m_ulRead += frames;
        *out = frames;
        // SetVolume only stores a level; it is copied here. A test reading `volume` therefore sees
        // the level in force at the last pull, which shows that the node set it before pulling.
        volume = lastVolume;
        // A pull served in full answers `code` even when it takes the last frame; `last` comes
        // only with a short one. So 64 samples and a pull of 64 still answer SND_C_PullData.
        return frames < request->ul_Count ? last : code;
    }
    void SetVolume(SndReal level) override { lastVolume = level; }

    int32_t code = SND_C_PullData;
    int32_t last = SND_C_PullEnd;
    uint32_t limit = UINT32_MAX;
    SndReal lastVolume = 0, volume = 0;
    std::vector<uint32_t> asked;

private:
    std::vector<int16_t> m_Samples;
    uint32_t m_ulRead = 0;
};

const SndFormat kStereo = {1, 16, 2, 44100};
const SndFormat kMono = {1, 16, 1, 44100};

std::vector<int16_t> Constant(size_t samples, int16_t value)
{
    return std::vector<int16_t>(samples, value);
}

// The error hook is a plain function pointer without a context argument, so the messages have to
// be gathered in a global.
std::vector<std::string> g_Texts;
void Collect(int32_t, const char* text)
{
    g_Texts.push_back(text);
}
}  // namespace

TEST(SoundMixer, SaturatesTwoInputsAndClipsManyOnce)
{
    struct Case
    {
        const char* name;
        std::vector<int16_t> values;
        int16_t expected;
    };
    // The three-input case tells one final clip from a clip at each addition: 30000 + 10000 -
    // 20000 = 20000, whereas clipping after the second input would give 32767 - 20000 = 12767.
    const Case cases[] = {{"one input", {1234}, 1234},
                          {"two saturate", {30000, 10000}, 32767},
                          {"two negative", {-30000, -10000}, -32768},
                          {"three clip once", {30000, 10000, -20000}, 20000}};
    for (const Case& c : cases)
    {
        TMixer* mixer = nullptr;
        ASSERT_EQ(0, TMixer_Create(&mixer, &kMono));
        std::vector<Script*> inputs;
        for (int16_t v : c.values)
        {
            inputs.push_back(new Script(44100, 1, Constant(64, v)));
            EXPECT_GT(mixer->ConnectInput(inputs.back()), 0) << c.name;
        }
        // Filled with 7, a value no case expects, so a frame the mixer left unwritten would show.
        std::vector<int16_t> out(64, 7);
        SndRequest request = {64, out.data()};
        uint32_t frames = 0;
        EXPECT_EQ(SND_C_PullData, mixer->GetData(&request, &frames, nullptr)) << c.name;
        EXPECT_EQ(64u, frames) << c.name;
        EXPECT_EQ(Constant(64, c.expected), out) << c.name;
        // The mixer goes before the inputs it is connected to, so it is never left with pointers
        // to deleted nodes.
        delete mixer;
        for (Script* s : inputs) delete s;
    }
}

TEST(SoundMixer, ShortInputsSilenceAndKeys)
{
    TMixer* mixer = nullptr;
    ASSERT_EQ(0, TMixer_Create(&mixer, &kStereo));
    // 100 frames against 256: the first 100 mix to 1000 + 50 = 1050, and from sample 200 on only
    // the 50 remains. The mixer must still report all 256 frames.
    Script shortOne(44100, 2, Constant(2 * 100, 1000));
    Script full(44100, 2, Constant(2 * 256, 50));
    const int32_t k1 = mixer->ConnectInput(&shortOne);
    const int32_t k2 = mixer->ConnectInput(&full);
    std::vector<int16_t> out(512, 7);
    SndRequest request = {256, out.data()};
    uint32_t frames = 0;
    mixer->GetData(&request, &frames, nullptr);
    EXPECT_EQ(256u, frames);
    EXPECT_EQ(1050, out[0]);
    EXPECT_EQ(1050, out[2 * 99 + 1]);
    EXPECT_EQ(50, out[2 * 100]) << "after the short input only the other";
    EXPECT_EQ(50, out[511]);

    // Inputs that answer silence leave a zero request and code 0.
    Script quiet1(44100, 2, Constant(512, 9)), quiet2(44100, 2, Constant(512, 9));
    // Both still deliver samples of 9. The mixer has to go by the answer and not the data, or the
    // buffer would hold 18 instead of 0.
    quiet1.code = quiet2.code = SND_C_PullSilence;
    // The new node takes over the key of the old one, so k2 still works for the disconnect below.
    EXPECT_EQ(1, mixer->ReplaceInputKey(&quiet1, uint32_t(k1)));
    EXPECT_EQ(1, mixer->ReplaceInputKey(&quiet2, uint32_t(k2)));
    EXPECT_EQ(SND_C_PullData, mixer->GetData(&request, &frames, nullptr));
    EXPECT_EQ(Constant(512, 0), out);

    EXPECT_EQ(1, mixer->DisconnectKey(uint32_t(k2)));
    EXPECT_EQ(0, mixer->DisconnectKey(uint32_t(k2)));
    EXPECT_EQ(1u, mixer->InputCount());
    // Connected after k2 was freed, so a mixer that filled gaps would hand k2 out again instead of
    // k2 + 1.
    Script other(44100, 2, Constant(8, 3));
    EXPECT_EQ(k2 + 1, mixer->ConnectInput(&other)) << "keys are never reused";
    Script mono(44100, 1, Constant(8, 3));
    EXPECT_EQ(-1, mixer->ConnectInput(&mono)) << "another channel count";
    delete mixer;
    TMixer* refused = nullptr;
    const SndFormat eight = {1, 8, 2, 44100};
    EXPECT_EQ(-1, TMixer_Create(&refused, &eight));
}

TEST(SoundMixer, MergesResultCodes)
{
    struct Case
    {
        int32_t answer, merged, result;
        bool silent;
    };
    // Each row is the input's answer, the code merged so far, the new merged code and the silent
    // flag. Answers 2 and 4 do not replace a merged 0, while 5 and -1 do; an unknown answer such
    // as 42 leaves the merged code alone.
    const Case cases[] = {{0, 1, 0, false},  {1, 5, 5, false}, {2, 1, 2, false}, {2, 0, 0, false},
                          {3, 1, 0, true},   {4, 2, 4, false}, {4, 0, 0, false}, {5, 0, 5, false},
                          {6, 1, 6, false},  {7, 1, 4, true},  {8, 0, 5, true},  {-1, 0, -1, false},
                          {42, 6, 6, false}};
    for (const Case& c : cases)
    {
        // Starts as the opposite of what is expected, so the function must write the flag in both
        // cases and cannot pass by leaving it alone.
        bool silent = !c.silent;
        EXPECT_EQ(c.result, TMixer_MergeStatus(c.answer, c.merged, &silent)) << c.answer << " into " << c.merged;
        EXPECT_EQ(c.silent, silent) << c.answer;
    }
}

TEST(SoundResampler, HalfRateGivesTheMidpointsByBothPaths)
{
    std::vector<int16_t> input;
    // Neighbours differ by the odd number 37, or by a large drop where the remainder wraps, so the
    // rounding of the midpoints is tested in both directions.
    for (int i = 0; i < 400; ++i) input.push_back(int16_t(i * 37 % 2001 - 1000));
    std::vector<int16_t> outputs[2];
    for (int pass = 0; pass < 2; ++pass)
    {
        Script source(22050, 1, input);
        TResampler* r = nullptr;
        ASSERT_EQ(0, TResampler_CreateWithFormat(&r, &kMono));
        ASSERT_EQ(0, r->Connect(&source));
        EXPECT_EQ(2048u, r->Step());
        if (pass == 1)
        {
            // Setting the pitch to 1.0 keeps the step but drops the simple ratio, so the second
            // pass computes the same output by the other path.
            EXPECT_EQ(1, r->SetDynamicPitch(SND_C_RealOne));
            EXPECT_EQ(0u, r->SimpleRatio()) << "the general path";
        }
        // Three blocks of 256 are joined so that a wrong phase or history between pulls shows. The
        // last output, frame 767, needs input frames 383 and 384, so the 400 frames never run out.
        for (int block = 0; block < 3; ++block)
        {
            std::vector<int16_t> out(256);
            SndRequest request = {256, out.data()};
            uint32_t frames = 0;
            ASSERT_EQ(SND_C_PullData, r->GetData(&request, &frames, nullptr));
            ASSERT_EQ(256u, frames);
            outputs[pass].insert(outputs[pass].end(), out.begin(), out.end());
        }
        delete r;
    }
    for (size_t j = 0; j < outputs[0].size(); ++j)
    {
        // Even frames are input samples, odd ones the midpoint rounded down: the first two inputs
        // are -1000 and -963, so frame 1 is -1000 + (37 >> 1) = -982.
        const int32_t s0 = input[j / 2], s1 = input[j / 2 + 1];
        const int16_t expected = int16_t(j % 2 == 0 ? s0 : s0 + ((s1 - s0) >> 1));
        ASSERT_EQ(expected, outputs[0][j]) << "frame " << j;
    }
    EXPECT_EQ(outputs[0], outputs[1]);
}

TEST(SoundResampler, PitchLimitsPassThroughAndHistory)
{
    g_Texts.clear();
    SND_SetErrorHook(&Collect);
    // One pitch above the accepted range and one below it. Each is refused with one message, and
    // the step of 4096 is that of pitch 1.0 at equal rates.
    for (SndReal pitch : {128 * SND_C_RealOne, SndReal(0.008 * 65536)})
    {
        TResampler* r = nullptr;
        ASSERT_EQ(0, TResampler_CreateWithFormat(&r, &kMono));
        Script source(44100, 1, Constant(16, 1));
        r->Connect(&source);
        EXPECT_EQ(0, r->SetDynamicPitch(pitch)) << "taken as 1.0";
        EXPECT_EQ(4096u, r->Step());
        delete r;
    }
    SND_SetErrorHook(nullptr);
    EXPECT_EQ((std::vector<std::string>(2, "Dynamic Pitch is too high or too low.")), g_Texts);

    // Step 4096: the input's answer as it is.
    TResampler* r = nullptr;
    ASSERT_EQ(0, TResampler_CreateWithFormat(&r, &kMono));
    // Three samples for a pull of eight: the short count and the end code must come through
    // unchanged, with the rest of the buffer left at zero.
    Script source(44100, 1, {5, 6, 7});
    r->Connect(&source);
    std::vector<int16_t> out(8, 0);
    SndRequest request = {8, out.data()};
    uint32_t frames = 0;
    EXPECT_EQ(SND_C_PullEnd, r->GetData(&request, &frames, nullptr));
    EXPECT_EQ(3u, frames);
    EXPECT_EQ((std::vector<int16_t>{5, 6, 7, 0, 0, 0, 0, 0}), out);
    delete r;

    // Step 6144, phase 0: one frame asks for two after the newer history frame.
    ASSERT_EQ(0, TResampler_CreateWithFormat(&r, &kMono));
    // The samples are all 100 because their values do not matter here; only the count the
    // resampler asks for is checked.
    Script ramp(44100, 1, Constant(64, 100));
    r->Connect(&ramp);
    r->SetDynamicPitch(SND_C_RealOne * 3 / 2);
    EXPECT_EQ(6144u, r->Step());
    request.ul_Count = 2;
    r->GetData(&request, &frames, nullptr);  // phase (2 x 6144) & 4095 = 0
    request.ul_Count = 1;
    r->GetData(&request, &frames, nullptr);
    EXPECT_EQ(2u, ramp.asked.back());
    delete r;

    TResampler* eight = nullptr;
    const SndFormat f8 = {1, 8, 1, 44100};
    EXPECT_EQ(-1, TResampler_CreateWithFormat(&eight, &f8));
}

// A starving input costs a gap, never a jump: on a ramp of 4 a frame, the
// frames the resampler gives out, joined across a short delivery, lie on
// the ramp at one step apart as those of an unbroken run do (output frame j
// at input position j x step, value j x step / 1024), by each path.
TEST(SoundResampler, AShortDeliveryGoesOnWhereItStopped)
{
    std::vector<int16_t> ramp;
    // The last value is 4 x 7999 = 31996, which still fits 16 bits, so the ramp never wraps.
    for (int i = 0; i < 8000; ++i) ramp.push_back(int16_t(4 * i));
    for (uint32_t rate : {32000u, 22050u, 11025u, 48000u})
    {
        Script source(rate, 1, ramp);
        // A short delivery now means that data is late, not that the source has ended, so the
        // resampler must keep its place.
        source.last = SND_C_PullStarving;
        TResampler* r = nullptr;
        ASSERT_EQ(0, TResampler_CreateWithFormat(&r, &kMono));
        ASSERT_EQ(0, r->Connect(&source));
        std::vector<int16_t> joined;
        for (int pull = 0; pull < 6; ++pull)
        {
            // The limits are 39 and 41 frames. Even the lowest rate, 11025 Hz, needs about 50
            // input frames for 200 output frames, so both of these pulls do come up short.
            source.limit = pull == 2 || pull == 4 ? 37 + pull : UINT32_MAX;  // two short deliveries
            std::vector<int16_t> out(200);
            SndRequest request = {200, out.data()};
            uint32_t frames = 0;
            const int32_t code = r->GetData(&request, &frames, nullptr);
            EXPECT_EQ(source.limit == UINT32_MAX ? SND_C_PullData : SND_C_PullStarving, code) << rate;
            // Only the frames given out are joined, so the gap itself leaves no hole in the
            // sequence compared with the ramp.
            joined.insert(joined.end(), out.begin(), out.begin() + frames);
        }
        // The four full pulls give 800 frames; anything above that proves that the short ones gave
        // out frames too.
        ASSERT_GT(joined.size(), 800u) << rate;
        for (size_t j = 0; j < joined.size(); ++j)
            ASSERT_EQ(int64_t(j) * r->Step() / 1024, joined[j]) << rate << " Hz, frame " << j;
        delete r;
    }
}

TEST(SoundPanner, MonoToStereoWithGains)
{
    struct Case
    {
        SndReal left, right;
        int16_t in, outLeft, outRight;
    };
    // Gains above 4.0 scale and saturate too: a loud sample times 8 is
    // full scale, not a product wrapped into the other sign.
    const Case cases[] = {{SND_C_RealOne, SND_C_RealOne, 1000, 1000, 1000},
                          {0, SND_C_RealOne, 1000, 0, 1000},
                          {SND_C_RealOne / 2, SND_C_RealOne / 4, 1000, 500, 250},
                          {5 * SND_C_RealOne, SND_C_RealOne, 1000, 5000, 1000},
                          {8 * SND_C_RealOne, 8 * SND_C_RealOne, 20000, 32767, 32767},
                          {8 * SND_C_RealOne, 6 * SND_C_RealOne, -20000, -32768, -32768}};
    for (const Case& c : cases)
    {
        TPanner panner;
        ASSERT_EQ(1, panner.SetFormat(&kStereo));
        Script source(44100, 1, Constant(32, c.in));
        ASSERT_EQ(0, panner.Connect(&source));
        panner.SetGains(c.left, c.right);
        // 32 stereo frames need 64 samples, twice what the mono source delivers for the same pull.
        std::vector<int16_t> out(64, 7);
        SndRequest request = {32, out.data()};
        uint32_t frames = 0;
        panner.GetData(&request, &frames, nullptr);
        EXPECT_EQ(32u, frames);
        for (uint32_t f = 0; f < frames; ++f)
        {
            ASSERT_EQ(c.outLeft, out[2 * f]) << c.left;
            ASSERT_EQ(c.outRight, out[2 * f + 1]) << c.right;
        }
    }
    TPanner half;
    half.SetFormat(&kStereo);
    // -6.0206 dB is a factor of one half, since 20 x log10(0.5) = -6.0206. The stereo input 1000,
    // -2000 becomes about 500, -1000, with 2 allowed for rounding.
    half.SetVolume(SndReal(-6.0206 * 65536));
    Script source(44100, 2, {1000, -2000});
    half.Connect(&source);
    std::vector<int16_t> out(2);
    SndRequest request = {1, out.data()};
    uint32_t frames = 0;
    half.GetData(&request, &frames, nullptr);
    EXPECT_NEAR(500, out[0], 2);
    EXPECT_NEAR(-1000, out[1], 2);
}

TEST(SoundVolume, FadesEndAfterTheirFrames)
{
    TVolume volume;
    // Two seconds of input. The 103 pulls of 441 frames in this test use 45,423 of the 88,200, so
    // the source never ends during a fade.
    Script source(44100, 1, Constant(2 * 44100, 1));
    ASSERT_EQ(0, volume.Connect(&source));
    volume.StartFade(0, 0, SND_RealFromFloat(-12));
    std::vector<int16_t> out(441);
    SndRequest request = {441, out.data()};
    uint32_t frames = 0;
    volume.GetData(&request, &frames, nullptr);
    EXPECT_EQ(SND_RealFromFloat(-12), source.volume) << "duration 0: the target on the next pull";

    // One second at 44100 Hz is 100 pulls of 441 frames. The fade must be running before each of
    // them and be over after the last.
    volume.StartFade(SND_C_RealOne, 0, 0);
    SndReal previous = SND_C_Silence;
    for (int pull = 0; pull < 100; ++pull)
    {
        ASSERT_TRUE(volume.IsFading()) << "pull " << pull;
        volume.GetData(&request, &frames, nullptr);
        ASSERT_GE(source.volume, previous) << "rising";
        previous = source.volume;
    }
    EXPECT_FALSE(volume.IsFading()) << "ended after 44,100 frames";
    // One more pull, because the source only shows a level at the moment it is pulled.
    volume.GetData(&request, &frames, nullptr);
    EXPECT_EQ(0, source.volume);

    // The fade rests at 0 dB, so the sum of fade and offset is the -3 itself.
    volume.SetVolume(SND_RealFromFloat(-3));
    volume.GetData(&request, &frames, nullptr);
    EXPECT_EQ(SND_RealFromFloat(-3), source.volume) << "the offset is added";
}

// A node whose work buffer cannot hold a pull answers -1 and writes nothing;
// a pull it can hold works afterwards.
TEST(SoundChain, APullBeyondTheWorkBufferFailsAndTheNodeGoesOn)
{
    const uint32_t kHuge = 0xFFFFFFFFu;
    // Half the output rate, because at equal rates the resampler hands its input's answer straight
    // on and the work buffer would not be tested.
    Script forResampler(22050, 1, Constant(4096, 100));
    TResampler* resampler = nullptr;
    ASSERT_EQ(0, TResampler_CreateWithFormat(&resampler, &kMono));
    // The owner is declared after the source, so the node is destroyed first, also when an ASSERT
    // leaves the test early.
    std::unique_ptr<TResampler> ownedResampler(resampler);
    ASSERT_EQ(0, resampler->Connect(&forResampler));
    Script forPanner(44100, 1, Constant(4096, 100));
    TPanner panner;
    ASSERT_EQ(1, panner.SetFormat(&kStereo));
    ASSERT_EQ(0, panner.Connect(&forPanner));
    panner.SetGains(SND_C_RealOne, SND_C_RealOne);
    // Two inputs: one alone is pulled straight into the caller's buffer.
    Script forMixer(44100, 2, Constant(8192, 100)), alsoForMixer(44100, 2, Constant(8192, 100));
    TMixer* mixer = nullptr;
    ASSERT_EQ(0, TMixer_Create(&mixer, &kStereo));
    std::unique_ptr<TMixer> ownedMixer(mixer);
    ASSERT_GT(mixer->ConnectInput(&forMixer), 0);
    ASSERT_GT(mixer->ConnectInput(&alsoForMixer), 0);
    struct Case
    {
        const char* name;
        SndNode* node;
        uint32_t channels;
    } const cases[] = {{"resampler", resampler, 1}, {"panner", &panner, 2}, {"mixer", mixer, 2}};
    for (const Case& c : cases)
    {
        std::vector<int16_t> out(64 * c.channels, 7);
        // The buffer behind this request holds only 64 frames, so the node has to refuse before it
        // writes or pulls anything into it.
        SndRequest huge = {kHuge, out.data()};
        uint32_t frames = 5;
        EXPECT_EQ(SND_C_PullError, c.node->GetData(&huge, &frames, nullptr)) << c.name;
        EXPECT_EQ(std::vector<int16_t>(64 * c.channels, 7), out) << c.name << " wrote nothing";
        // This also shows that the refused pull did not drain the source: a Script with nothing
        // left would answer SND_C_PullEnd with no frames.
        SndRequest small = {64, out.data()};
        EXPECT_EQ(SND_C_PullData, c.node->GetData(&small, &frames, nullptr)) << c.name;
        EXPECT_EQ(64u, frames) << c.name;
        EXPECT_NE(7, out[0]) << c.name;
    }
}
