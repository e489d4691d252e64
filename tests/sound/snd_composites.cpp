// Composite resources (sequence, switch, random, MultiLayer) and themes,
// loaded from a kit bank through the bank loader and played through the
// resource layer; what they play is read back from the mixer's output.
// Every sample holds one constant level, so each frame says which
// resource it came from.

#include "SoundRoadFixture.h"

#include "contentkit/sound/CompositeWriter.h"
#include "contentkit/sound/SampleRecordWriter.h"
#include "contentkit/sound/SoundBankWriter.h"
#include "contentkit/sound/SoundProjectWriter.h"
#include "sound/SNDbank.h"
#include "sound/SNDcomposite.h"
#include "sound/SNDmaths.h"
#include "sound/SNDmixer.h"
#include "sound/SNDplayer.h"
#include "sound/SNDqueue.h"
#include "sound/SNDresource.h"
#include "sound/SNDtheme.h"
#include "support/Skip.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace
{
// Bank indices.
enum : uint32_t
{
    kA, kB, kC, kD, kPartA, kPartB, kPartC, kPartD, kLong, kLongA, kLongB, kLongC, kLongD,
    kSeqCounted, kSeqEndless, kSwitchDefault, kSwitchNoDefault, kRandom, kLayerCurve, kLayerInverted,
    kThemeGroupEnd, kThemeGroup, kThemeLoop, kThemeOnce, kThemeAligned, kThemeAlignedLong, kThemeEnd,
    kThemeOpenClose, kThemeNested, kThemeEndOnly, kThemeComposite, kThemeNoPart, kSeqSelf,
    kSeqBadLoop, kSwitchBadParam, kThemeBadStart, kRandomOutside, kLayerOutside,
    kLayerOnePoint, kLayerNoPoint, kLayerPointsOutside,
    kRecords,
};
constexpr uint32_t kIdBase = 0x00050000;  // editor id = base + index
const int16_t kLevels[4] = {1000, 3000, 9000, 27000};
constexpr uint32_t kEntryFrames = 1000;  // A..D: not a whole number of pulls
constexpr uint32_t kPartFrames = 4410;   // theme parts: ten pulls
constexpr uint32_t kLongPartFrames = 44100;  // longer than a part's near-end lead

contentkit::SoundSample Constant(uint32_t index, int16_t level, uint32_t frames, bool loops = false)
{
    contentkit::SoundSample s;
    s.editorId = kIdBase + index;
    s.samples.assign(frames, level);
    s.softwareMixed = true;
    s.loops = loops;
    return s;
}

contentkit::SoundThemePart Part(uint32_t res, bool group = false, bool end = false, uint32_t repeat = 1)
{
    return {res, group, end, repeat};
}

SndPar Flat()
{
    SndPar par = {};
    par.r_Pitch = SND_C_RealOne;
    par.ul_Pan = 64;
    par.ul_Flags = SND_C_SndParNotPositional;
    return par;
}

class Composites : public sounddata::SoundRoad
{
protected:
    void SetUp() override
    {
        WriteData();
        if (!StartSound()) KOO_SKIP_OR_FAIL_IN_CI() << "the loopback extension is missing";
        sounddata::Reports().clear();
        SND_SetErrorHook(&sounddata::Collect);
        ASSERT_TRUE(LoadBankSetAndWait("0x00d00001")) << sounddata::Dump();
        SND_fn_vVolPanToVolLR(0, 64, 0, &m_rLeft, &m_rRight);
    }
    void TearDown() override
    {
        SND_SetErrorHook(nullptr);
        sounddata::SoundRoad::TearDown();
    }

    void WriteData()
    {
        std::filesystem::create_directories(m_Dir / "Sound");
        contentkit::SoundBank bank;
        std::string data;
        std::vector<contentkit::SoundSample> samples;
        for (uint32_t i = 0; i < 4; ++i) samples.push_back(Constant(kA + i, kLevels[i], kEntryFrames));
        for (uint32_t i = 0; i < 4; ++i) samples.push_back(Constant(kPartA + i, kLevels[i], kPartFrames));
        samples.push_back(Constant(kLong, 10000, kPartFrames, true));
        for (uint32_t i = 0; i < 4; ++i) samples.push_back(Constant(kLongA + i, kLevels[i], kLongPartFrames));
        for (contentkit::SoundSample& s : samples)
        {
            s.dataOffset = uint32_t(data.size());
            data += contentkit::SampleData(s);
            bank.resources.push_back(contentkit::SampleRecord(s));
        }
        std::string& x = bank.extra;
        const uint32_t id = kIdBase;
        bank.resources.push_back(contentkit::SequenceRecord({id + kSeqCounted, {kA, kB, kC}, true, 1, 1, 2, 0}, &x));
        bank.resources.push_back(contentkit::SequenceRecord({id + kSeqEndless, {kA, kB, kC}, true, 1, 1, 0, 0}, &x));
        bank.resources.push_back(contentkit::SwitchRecord({id + kSwitchDefault, {{kA, 5}, {kB, 7}}, 1, 7, true, 0}, &x));
        bank.resources.push_back(contentkit::SwitchRecord({id + kSwitchNoDefault, {{kA, 5}, {kB, 7}}, 1, -1, false, 0}, &x));
        bank.resources.push_back(
            contentkit::RandomRecord({id + kRandom, {{kA, 32768, false}, {kB, 32768, false}}, 0, false, 0}, &x));
        contentkit::SoundLayer curve{kLong, -1, false, {{0, 3, {{0, -20 * 65536}, {100, 0}}}}};
        bank.resources.push_back(contentkit::MultiLayerRecord({id + kLayerCurve, {curve}, 0}, &x));
        contentkit::SoundLayer inverted{kLong, 3, true, {}};
        bank.resources.push_back(contentkit::MultiLayerRecord({id + kLayerInverted, {inverted}, 0}, &x));

        contentkit::SoundTheme t;
        t.editorId = id + kThemeGroupEnd;  // A, B (group of one, repeat 2), C
        t.parts = {Part(kPartA), Part(kPartB, true, true, 2), Part(kPartC)};
        t.playOnce = true;
        bank.resources.push_back(contentkit::ThemeRecord(t, &x));
        t.editorId = id + kThemeGroup;  // A (group, repeat 2), B (group end), C
        t.parts = {Part(kPartA, true, false, 2), Part(kPartB, false, true), Part(kPartC)};
        bank.resources.push_back(contentkit::ThemeRecord(t, &x));
        t.editorId = id + kThemeLoop;  // A, B, C looping from B
        t.parts = {Part(kPartA), Part(kPartB), Part(kPartC)};
        t.playOnce = false;
        t.startIndex = 1;
        bank.resources.push_back(contentkit::ThemeRecord(t, &x));
        t.editorId = id + kThemeOnce;
        t.playOnce = true;
        t.startIndex = 0;
        bank.resources.push_back(contentkit::ThemeRecord(t, &x));
        t.editorId = id + kThemeAligned;  // four parts, aligned switch
        t.parts = {Part(kPartA), Part(kPartB), Part(kPartC), Part(kPartD)};
        t.mode = 3;
        bank.resources.push_back(contentkit::ThemeRecord(t, &x));
        t.editorId = id + kThemeAlignedLong;  // the same with parts of a second
        t.parts = {Part(kLongA), Part(kLongB), Part(kLongC), Part(kLongD)};
        bank.resources.push_back(contentkit::ThemeRecord(t, &x));
        t.editorId = id + kThemeEnd;  // A, B, C with the end part D, switch at the boundary
        t.parts = {Part(kPartA), Part(kPartB), Part(kPartC)};
        t.mode = 0;
        t.hasEnd = true;
        t.end = Part(kPartD);
        bank.resources.push_back(contentkit::ThemeRecord(t, &x));

        t = {};  // validation: closed groups that do not nest, parts that sound
        t.editorId = id + kThemeOpenClose;
        t.parts = {Part(kPartA, true), Part(kPartB), Part(kPartC, false, true)};
        bank.resources.push_back(contentkit::ThemeRecord(t, &x));
        t.editorId = id + kThemeNested;
        t.parts = {Part(kPartA, true), Part(kPartB, true), Part(kPartC, false, true), Part(kPartD, false, true)};
        bank.resources.push_back(contentkit::ThemeRecord(t, &x));
        t.editorId = id + kThemeEndOnly;
        t.parts = {Part(kPartA, false, true)};
        bank.resources.push_back(contentkit::ThemeRecord(t, &x));
        t.editorId = id + kThemeComposite;
        t.parts = {Part(kPartA), Part(kSeqCounted)};
        bank.resources.push_back(contentkit::ThemeRecord(t, &x));
        t.editorId = id + kThemeNoPart;
        t.parts = {};
        bank.resources.push_back(contentkit::ThemeRecord(t, &x));
        // A sequence naming itself: refused when played, never a recursion.
        bank.resources.push_back(contentkit::SequenceRecord({id + kSeqSelf, {kSeqSelf}, false, 0, 0, 0, 0}, &x));

        // Damaged records: a loop past the entries, a switch value index
        // other than 0 or 1, a start index past the parts, tables beyond
        // the extra data (the record's table offset at byte 12).
        bank.resources.push_back(contentkit::SequenceRecord({id + kSeqBadLoop, {kA, kB, kC}, true, 1, 5, 1, 0}, &x));
        bank.resources.push_back(contentkit::SwitchRecord({id + kSwitchBadParam, {{kA, 5}}, 2, -1, false, 0}, &x));
        t = {};
        t.editorId = id + kThemeBadStart;
        t.parts = {Part(kPartA), Part(kPartB), Part(kPartC)};
        t.startIndex = 5;
        bank.resources.push_back(contentkit::ThemeRecord(t, &x));
        std::string outside = contentkit::RandomRecord({id + kRandomOutside, {{kA, 65536, false}}, 0, false, 0}, &x);
        contentkit::PokeU32(&outside, 12, 0x7FFFFFF0u);
        bank.resources.push_back(outside);
        outside = contentkit::MultiLayerRecord({id + kLayerOutside, {curve}, 0}, &x);
        contentkit::PokeU32(&outside, 12, uint32_t(x.size()));
        bank.resources.push_back(outside);
        // Point counts, each curve's own: the second curve of a layer with
        // one point, with none, with more than the extra data holds.
        contentkit::SoundLayer twoCurves = curve;
        twoCurves.curves.push_back({1, 4, {{0, 65536}, {100, 2 * 65536}}});
        std::vector<uint32_t> secondCounts;  // where the second curve's point count lies in the extra data
        for (uint32_t index : {kLayerOnePoint, kLayerNoPoint, kLayerPointsOutside})
        {
            bank.resources.push_back(contentkit::MultiLayerRecord({id + index, {twoCurves}, 0}, &x));
            const uint32_t curves = contentkit::PeekU32(x, contentkit::PeekU32(bank.resources.back(), 12) + 8);
            secondCounts.push_back(curves + 24 + 8);
        }
        contentkit::PokeU32(&x, secondCounts[0], 1);
        contentkit::PokeU32(&x, secondCounts[1], 0);
        contentkit::PokeU32(&x, secondCounts[2], uint32_t(x.size() / 8));

        bank.subBlocks = {{1, data}};
        WriteStartBank(bank);
    }

    static SND_tdst_BinRes* Res(uint32_t index)
    {
        SND_tdst_BinRes* res = SND_fn_pstGetResFromEdIdSnd(kIdBase + index);
        EXPECT_TRUE(res && IsResourceLoaded(res)) << "resource " << index << "\n" << sounddata::Dump();
        return res;
    }

    // The resource a left-channel frame came from (0..3 for A..D), -1
    // silence, -2 none of them.
    int Label(int16_t frame) const
    {
        const double gain = std::pow(10.0, SND_RealToDouble(m_rLeft) / 20.0);
        const double v = std::abs(double(frame));
        if (v < 200) return -1;
        for (int i = 0; i < 4; ++i)
            if (std::abs(v - kLevels[i] * gain) < 0.08 * kLevels[i] * gain) return i;
        return -2;
    }

    // One renderer tick as the renderer's timer makes it: the mixer pulled
    // for 441 frames, then the queued notifications; then the caller's poll.
    std::vector<int16_t> Tick()
    {
        std::vector<int16_t> buffer(441 * 2, 0);
        SndRequest request = {441, buffer.data()};
        uint32_t out = 0;
        g_pSndManager->m_pMixer->GetData(&request, &out, nullptr);
        SndManager_RunQueuedCalls();
        buffer.resize(size_t(out) * 2);
        buffer.resize(441 * 2, 0);
        return buffer;
    }

    struct Run
    {
        int label;
        uint32_t frames;
    };

    // Plays ticks, polling the handle after each, until it ends or after
    // ticks; the runs of equal labels (runs shorter than 40 frames, the
    // gain ramps, are dropped; silences kept).
    std::vector<Run> Listen(SND_tdhPlayHandle h, int ticks, const std::vector<int>& atTick = {},
                            const std::function<void(int)>& action = nullptr)
    {
        std::vector<Run> runs;
        for (int t = 0; t < ticks; ++t)
        {
            if (action && std::find(atTick.begin(), atTick.end(), t) != atTick.end()) action(t);
            const std::vector<int16_t> b = Tick();
            for (size_t f = 0; f < b.size(); f += 2)
            {
                const int l = Label(b[f]);
                if (!runs.empty() && runs.back().label == l)
                    ++runs.back().frames;
                else
                    runs.push_back({l, 1});
            }
            if (h && !UpdatePlayHandle(h)) h = nullptr;
        }
        std::vector<Run> kept;
        for (const Run& r : runs)
        {
            if (r.frames < 40) continue;
            if (!kept.empty() && kept.back().label == r.label)
                kept.back().frames += r.frames;
            else
                kept.push_back(r);
        }
        return kept;
    }

    // The sounding runs only.
    static std::vector<int> Heard(const std::vector<Run>& runs)
    {
        std::vector<int> labels;
        for (const Run& r : runs)
            if (r.label >= 0) labels.push_back(r.label);
        return labels;
    }

    // Sounding runs counted in parts of kPartFrames (a repeated part
    // plays without a gap and makes one run).
    static std::vector<int> Parts(const std::vector<Run>& runs)
    {
        std::vector<int> parts;
        for (const Run& r : runs)
            if (r.label >= 0)
                for (uint32_t n = (r.frames + kPartFrames / 2) / kPartFrames; n > 0; --n) parts.push_back(r.label);
        return parts;
    }

    static std::string Show(const std::vector<Run>& runs)
    {
        std::string s;
        for (const Run& r : runs) s += std::to_string(r.label) + "x" + std::to_string(r.frames) + " ";
        return s;
    }

    // The RMS level (dB) of the mixer's output over ten ticks after five.
    double Level(SND_tdhPlayHandle h)
    {
        double sum = 0;
        for (int t = 0; t < 15; ++t)
        {
            const std::vector<int16_t> b = Tick();
            if (t >= 5)
                for (size_t f = 0; f < b.size(); f += 2) sum += double(b[f]) * b[f];
            UpdatePlayHandle(h);
        }
        return 10.0 * std::log10(sum / (10 * 441) + 1e-12);
    }

    SndReal m_rLeft = 0, m_rRight = 0;
};
}  // namespace

// Loop 1..1 counted twice plays the loop entry three times; a count of 0
// loops for ever. Each entry starts at the poll after the previous ended.
TEST_F(Composites, SequencePlaysItsLoopCountPlusOneTimes)
{
    const SndPar par = Flat();
    SND_tdhPlayHandle h = PlayResource(Res(kSeqCounted), -1, &par, nullptr, nullptr);
    ASSERT_NE(SND_C_NoPlayHandle, h) << sounddata::Dump();
    const std::vector<Run> runs = Listen(h, 40);
    EXPECT_EQ((std::vector<int>{0, 1, 1, 1, 2}), Heard(runs)) << Show(runs);
    EXPECT_EQ(0, UpdatePlayHandle(h)) << "ended after its last entry";

    h = PlayResource(Res(kSeqEndless), -1, &par, nullptr, nullptr);
    ASSERT_NE(SND_C_NoPlayHandle, h);
    const std::vector<int> endless = Heard(Listen(h, 60));
    ASSERT_GE(endless.size(), 8u);
    EXPECT_EQ(0, endless[0]);
    for (size_t i = 1; i < endless.size(); ++i) EXPECT_EQ(1, endless[i]) << i;
    EXPECT_EQ(1, UpdatePlayHandle(h));
    EXPECT_EQ(SND_C_MinusOne, GetPlayHandlePosition(h));
    EXPECT_EQ(1, StopPlayHandle(h));
    EXPECT_EQ(0u, g_pSndManager->m_pMixer->InputCount()) << "its entry stopped with it";
}

// Switch on value 1: {A: 5, B: 7}. With default 7 an unknown value plays B;
// without a default it is a silent voice that ends at its first poll.
TEST_F(Composites, SwitchPlaysTheMatchingEntryOrTheDefault)
{
    struct Case
    {
        uint32_t res;
        int32_t value;
        int expected;  // -1: silent voice
    };
    const Case cases[] = {{kSwitchDefault, 5, 0}, {kSwitchDefault, 7, 1}, {kSwitchDefault, 9, 1},
                          {kSwitchNoDefault, 5, 0}, {kSwitchNoDefault, 9, -1}};
    for (const Case& c : cases)
    {
        SndPar par = Flat();
        par.ul_SwitchFlag = 1;
        par.al_Switch[1] = c.value;
        par.al_Switch[0] = 5;  // the other value is not looked at
        if (c.value == 5) par.al_Switch[0] = 7;
        const SND_tdhPlayHandle h = PlayResource(Res(c.res), -1, &par, nullptr, nullptr);
        ASSERT_NE(SND_C_NoPlayHandle, h) << c.res << " " << c.value;
        if (c.expected == -1)
        {
            EXPECT_EQ(0u, g_pSndManager->m_pMixer->InputCount());
            EXPECT_EQ(0, UpdatePlayHandle(h)) << "silent: ends at its first poll";
            continue;
        }
        const std::vector<int> heard = Heard(Listen(h, 6));
        EXPECT_EQ(std::vector<int>{c.expected}, heard) << c.res << " value " << c.value;
        StopPlayHandle(h);
    }
}

// A switch that re-evaluates changes entry when the value changes: the old
// one stops, the new one plays.
TEST_F(Composites, ReevaluatingSwitchChangesEntryOnAnUpdate)
{
    SndPar par = Flat();
    par.al_Switch[1] = 5;
    const SND_tdhPlayHandle h = PlayResource(Res(kSwitchDefault), -1, &par, nullptr, nullptr);
    ASSERT_NE(SND_C_NoPlayHandle, h);
    Tick();
    par.al_Switch[1] = 7;
    EXPECT_EQ(1, SetPlayHandleParameters(h, &par, nullptr));
    EXPECT_EQ(1u, g_pSndManager->m_pMixer->InputCount());
    EXPECT_EQ(std::vector<int>{1}, Heard(Listen(h, 5)));
    StopPlayHandle(h);
}

// Two entries of weight 0.5, no silence, no repeat: the first draw picks
// either, then the draws alternate.
TEST_F(Composites, RandomWithoutRepeatAlternates)
{
    const SndPar par = Flat();
    std::vector<int> drawn;
    for (int i = 0; i < 8; ++i)
    {
        const SND_tdhPlayHandle h = PlayResource(Res(kRandom), -1, &par, nullptr, nullptr);
        ASSERT_NE(SND_C_NoPlayHandle, h);
        const std::vector<int> heard = Heard(Listen(h, 5));
        ASSERT_EQ(1u, heard.size());
        drawn.push_back(heard[0]);
        StopPlayHandle(h);
    }
    for (size_t i = 1; i < drawn.size(); ++i) EXPECT_NE(drawn[i - 1], drawn[i]) << "draw " << i;
}

// Volume curve {(0, -20 dB), (100, 0 dB)} on parameter 3: -10 dB at 50;
// -5 is below the range: reported, and played as 0 (-20 dB).
TEST_F(Composites, MultiLayerCurveDrivesTheLayerVolume)
{
    const SndPar par = Flat();
    int32_t table[33] = {};
    auto level = [&](int32_t value) {
        table[3] = value;
        const SND_tdhPlayHandle h = PlayResource(Res(kLayerCurve), -1, &par, nullptr, table);
        EXPECT_NE(SND_C_NoPlayHandle, h);
        const double l = Level(h);
        StopPlayHandle(h);
        return l;
    };
    const double full = level(100), half = level(50);
    EXPECT_FALSE(sounddata::ReportedPart("lower than the minimum range"));
    const double below = level(-5);
    EXPECT_NEAR(-10.0, half - full, 0.3);
    EXPECT_NEAR(-20.0, below - full, 0.3);
    EXPECT_TRUE(sounddata::ReportedPart("MULTILAYER : The parameter value you try to send is lower than the minimum "
                                        "range value"))
        << sounddata::Dump();

    // An update moves the level along the curve.
    table[3] = 100;
    const SND_tdhPlayHandle h = PlayResource(Res(kLayerCurve), -1, &par, nullptr, table);
    Level(h);
    table[3] = 50;
    EXPECT_EQ(1, SetPlayHandleParameters(h, &par, table));
    EXPECT_NEAR(-10.0, Level(h) - full, 0.3);
    StopPlayHandle(h);
}

// Every curve's point count is checked when the layer is played: a second
// curve of one point or none fails the play with the report (the first
// curve being fine), and nothing is left playing.
TEST_F(Composites, ACurveOfFewerThanTwoPointsFailsThePlay)
{
    const SndPar par = Flat();
    int32_t table[33] = {};
    table[3] = table[4] = 50;
    for (uint32_t index : {kLayerOnePoint, kLayerNoPoint})
    {
        sounddata::Reports().clear();
        EXPECT_EQ(SND_C_NoPlayHandle, PlayResource(Res(index), -1, &par, nullptr, table)) << index;
        EXPECT_TRUE(sounddata::Reported("fn_bModifyMultiLayerParams: Number of coordinate should be 2 or greater"))
            << sounddata::Dump();
        EXPECT_EQ(0u, g_pSndManager->m_pMixer->InputCount());
    }
}

// A layer on switch bit 3 with the invert flag is silent while the bit is
// set and heard while it is clear, also across updates.
TEST_F(Composites, InvertedLayerIsSilentWhileItsBitIsSet)
{
    const SndPar par = Flat();
    int32_t table[33] = {};
    table[32] = 1 << 3;
    const SND_tdhPlayHandle h = PlayResource(Res(kLayerInverted), -1, &par, nullptr, table);
    ASSERT_NE(SND_C_NoPlayHandle, h);
    EXPECT_LT(Level(h), 0.0) << "silent";
    table[32] = 1 << 2;
    EXPECT_EQ(1, SetPlayHandleParameters(h, &par, table));
    EXPECT_GT(Level(h), 70.0) << "heard";
    EXPECT_EQ(1, UpdatePlayHandle(h));
    StopPlayHandle(h);
}

TEST_F(Composites, QueriesWalkTheEntries)
{
    EXPECT_EQ(2, GetResourceLoopState(Res(kSeqCounted)));
    EXPECT_EQ(1, GetResourceLoopState(Res(kSwitchDefault))) << "all entries end";
    EXPECT_EQ(2, GetResourceLoopState(Res(kLayerCurve))) << "its layer loops";
    EXPECT_EQ(1, GetResourceLoopState(Res(kThemeOnce)));
    EXPECT_EQ(2, GetResourceLoopState(Res(kThemeLoop)));
    uint32_t needs = 0;
    AddResourceVoiceNeeds(Res(kRandom), &needs);
    EXPECT_EQ(4u, needs) << "in-memory entries";
    EXPECT_EQ(GetResourceDuration(Res(kLong)), GetResourceDuration(Res(kLayerCurve))) << "its only layer's";
}

// A MultiLayer plays through its layers, never as a player of its own.
TEST_F(Composites, NoPlayerIsMadeForAMultiLayer)
{
    SND_tdst_BinRes* layer = Res(kLayerCurve);
    const SND_tdst_SourceDescriptor descriptor = SND_ResourceDescriptor(layer);
    const SndFormat output = {1, 16, 2, 44100};
    const SndPar par = Flat();
    PPlayer* player = nullptr;
    EXPECT_EQ(-1, SND_CreatePlayer(&player, &descriptor, &output, layer, &par));
    EXPECT_EQ(nullptr, player);
    const SND_tdst_SourceDescriptor sample = SND_ResourceDescriptor(Res(kLong));
    EXPECT_EQ(0, SND_CreatePlayer(&player, &sample, &output, Res(kLong), &par)) << "a sample's is";
    delete player;
}

// The playlist unrolls loop groups: a group of one with its end flag
// repeats that part; a longer group repeats, then its first part once more
// and the rest as plain parts.
TEST_F(Composites, ThemePlaylistsUnrollTheirLoopGroups)
{
    struct Case
    {
        uint32_t theme;
        std::vector<int> parts;
    };
    const Case cases[] = {{kThemeGroupEnd, {0, 1, 1, 2}}, {kThemeGroup, {0, 1, 0, 1, 0, 1, 2}}};
    for (const Case& c : cases)
    {
        SND_tdst_BinRes* parts[16] = {};
        const uint32_t n = SND_ThemePlaylistParts(Res(c.theme), parts, 16);
        std::vector<int> got;
        for (uint32_t i = 0; i < n; ++i) got.push_back(int(parts[i]->ul_EditorId - kIdBase - kPartA));
        EXPECT_EQ(c.parts, got) << "theme " << c.theme;

        const SndPar par = Flat();
        const SND_tdhPlayHandle h = PlayResource(Res(c.theme), -1, &par, nullptr, nullptr);
        ASSERT_NE(SND_C_NoPlayHandle, h) << sounddata::Dump();
        const std::vector<Run> runs = Listen(h, int(c.parts.size()) * 10 + 40);
        EXPECT_EQ(c.parts, Parts(runs)) << Show(runs);
        EXPECT_EQ(0, UpdatePlayHandle(h)) << "a play-once theme finishes";
    }
}

// A looping theme from index 1 plays A, B, C, B, C, ... without a gap; a
// play-once theme ends after C with its position at -2.0.
TEST_F(Composites, ThemesLoopFromTheirStartIndexOrFinish)
{
    const SndPar par = Flat();
    SND_tdhPlayHandle h = PlayResource(Res(kThemeLoop), -1, &par, nullptr, nullptr);
    ASSERT_NE(SND_C_NoPlayHandle, h) << sounddata::Dump();
    std::vector<Run> runs = Listen(h, 75);
    std::vector<int> parts = Parts(runs);
    ASSERT_GE(parts.size(), 6u) << Show(runs);
    const std::vector<int> expected = {0, 1, 2, 1, 2, 1};
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), parts.begin())) << Show(runs);
    for (size_t i = 1; i + 1 < runs.size(); ++i) EXPECT_GE(runs[i].label, 0) << "no gap: " << Show(runs);
    EXPECT_EQ(1, UpdatePlayHandle(h));
    const SndReal position = GetPlayHandlePosition(h);
    EXPECT_GT(position, 0);
    EXPECT_EQ(1, StopPlayHandle(h));
    EXPECT_EQ(0u, g_pSndManager->m_pMixer->InputCount()) << "the transition voice stopped";

    h = PlayResource(Res(kThemeOnce), -1, &par, nullptr, nullptr);
    ASSERT_NE(SND_C_NoPlayHandle, h);
    const SndReal started = GetPlayHandlePosition(h);
    EXPECT_GE(started, 0);
    runs = Listen(nullptr, 60);
    EXPECT_EQ((std::vector<int>{0, 1, 2}), Parts(runs)) << Show(runs);
    EXPECT_EQ(-2 * SND_C_RealOne, GetPlayHandlePosition(h));
    EXPECT_EQ(0, UpdatePlayHandle(h));
}

// Playing an aligned theme again while it plays goes on at the next part
// position of the new playlist (a part is asked for as it starts, so the
// part after the one queued), whose position counts the parts before it;
// the old playlist then reports finished.
TEST_F(Composites, AlignedSwitchContinuesAtTheSamePart)
{
    const SndPar par = Flat();
    const SND_tdhPlayHandle first = PlayResource(Res(kThemeAligned), -1, &par, nullptr, nullptr);
    ASSERT_NE(SND_C_NoPlayHandle, first) << sounddata::Dump();
    SND_tdhPlayHandle second = SND_C_NoPlayHandle;
    std::vector<Run> runs = Listen(nullptr, 35, {13}, [&](int) {
        second = PlayResource(Res(kThemeAligned), -1, &par, nullptr, nullptr);
    });
    ASSERT_NE(SND_C_NoPlayHandle, second);
    EXPECT_EQ(0, UpdatePlayHandle(first)) << "the old playlist finished";
    EXPECT_EQ(1, UpdatePlayHandle(second));
    const SndReal partSeconds = SndReal((uint64_t(kPartFrames) << 16) / 44100);
    EXPECT_GE(GetPlayHandlePosition(second), 3 * partSeconds) << "parts 1 to 3 counted, part 4 playing";
    EXPECT_LT(GetPlayHandlePosition(second), 4 * partSeconds);
    for (const Run& r : Listen(nullptr, 20))
        if (runs.back().label == r.label)
            runs.back().frames += r.frames;
        else
            runs.push_back(r);
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3}), Parts(runs)) << Show(runs);
    EXPECT_EQ(0, UpdatePlayHandle(second)) << "a play-once theme ends after its last part";
}

// In another mode, a theme played again while it plays finishes its part,
// plays its end part, then the new playlist from its first part.
// Parts longer than the near-end lead: the same theme played again in mode 3
// during part 2 of 4, before part 3 is asked for, continues with part 3 of
// the new playlist, its position counting parts 1 and 2. (With short parts,
// above, part 3 is already queued when part 2 starts.)
TEST_F(Composites, AlignedSwitchDuringPartTwoContinuesWithPartThree)
{
    const SndPar par = Flat();
    const SND_tdhPlayHandle first = PlayResource(Res(kThemeAlignedLong), -1, &par, nullptr, nullptr);
    ASSERT_NE(SND_C_NoPlayHandle, first) << sounddata::Dump();
    std::vector<Run> runs = Listen(nullptr, 120);  // 0.2 s into part 2
    const SndReal second = SND_C_RealOne;
    EXPECT_GE(GetPlayHandlePosition(first), second);
    EXPECT_LT(GetPlayHandlePosition(first), 2 * second);
    const SND_tdhPlayHandle again = PlayResource(Res(kThemeAlignedLong), -1, &par, nullptr, nullptr);
    ASSERT_NE(SND_C_NoPlayHandle, again);
    for (const Run& r : Listen(nullptr, 100))  // into part 3
        if (runs.back().label == r.label)
            runs.back().frames += r.frames;
        else
            runs.push_back(r);
    EXPECT_EQ(0, UpdatePlayHandle(first)) << "the old playlist finished";
    EXPECT_EQ(1, UpdatePlayHandle(again));
    EXPECT_GE(GetPlayHandlePosition(again), 2 * second) << "parts 1 and 2 counted";
    EXPECT_LT(GetPlayHandlePosition(again), 3 * second) << "part 3 playing";
    EXPECT_EQ((std::vector<int>{0, 1, 2}), Heard(runs)) << Show(runs);
    EXPECT_EQ(2, runs.back().label) << Show(runs);
}

TEST_F(Composites, EndPartPlaysBeforeTheNewPlaylist)
{
    const SndPar par = Flat();
    const SND_tdhPlayHandle first = PlayResource(Res(kThemeEnd), -1, &par, nullptr, nullptr);
    ASSERT_NE(SND_C_NoPlayHandle, first) << sounddata::Dump();
    SND_tdhPlayHandle second = SND_C_NoPlayHandle;
    const std::vector<Run> runs = Listen(nullptr, 100, {13}, [&](int) {
        second = PlayResource(Res(kThemeEnd), -1, &par, nullptr, nullptr);
    });
    ASSERT_NE(SND_C_NoPlayHandle, second);
    const std::vector<int> parts = Parts(runs);
    // C was asked for as B started; then the end part, then the new
    // playlist with its own end part.
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3, 0, 1, 2, 3}), parts) << Show(runs);
    EXPECT_EQ(0, UpdatePlayHandle(first));
    EXPECT_EQ(0, UpdatePlayHandle(second));
}

// Loop groups close and do not nest; parts are samples, MultiTracks or
// silences; a theme needs a part. Refused themes are not loaded.
TEST_F(Composites, ThemeValidationRefusesOpenNestedOrForeignParts)
{
    EXPECT_TRUE(IsResourceLoaded(SND_fn_pstGetResFromEdIdSnd(kIdBase + kThemeOpenClose)));
    for (uint32_t refused : {kThemeNested, kThemeEndOnly, kThemeComposite, kThemeNoPart})
        EXPECT_FALSE(IsResourceLoaded(SND_fn_pstGetResFromEdIdSnd(kIdBase + refused))) << refused;
    EXPECT_TRUE(sounddata::Reported("\nTheme resource only accept TYPE_SAMPLE, TYPE_MULTITRACK or TYPE_SILENCE as a "
                                    "part."))
        << sounddata::Dump();
    EXPECT_TRUE(sounddata::Reported("\nThe Theme have no part\n")) << sounddata::Dump();
}

// Damaged composite records are refused at the load, each report naming
// the resource; the bank's other resources load.
TEST_F(Composites, DamagedRecordsAreRefusedNamingTheResource)
{
    struct Case
    {
        uint32_t index;
        std::string report;
    };
    const auto hex = [](uint32_t index) {
        char text[16];
        std::snprintf(text, sizeof text, "0x%x", kIdBase + index);
        return std::string(text);
    };
    const Case cases[] = {
        {kSeqBadLoop, "Sequence " + hex(kSeqBadLoop) + ": loop 1..5 does not fit its 3 entries."},
        {kSwitchBadParam, "Switch " + hex(kSwitchBadParam) + ": parameter index 2 is not 0 or 1."},
        {kThemeBadStart, "Theme " + hex(kThemeBadStart) + ": start index 5 is not below its 3 parts."},
        {kRandomOutside, "Composite resource " + hex(kRandomOutside) + ": its table"},
        {kLayerOutside, "Composite resource " + hex(kLayerOutside) + ": its table"},
        {kLayerPointsOutside, "Composite resource " + hex(kLayerPointsOutside) + ": its table"},
    };
    for (const Case& c : cases)
    {
        SND_tdst_BinRes* res = SND_fn_pstGetResFromEdIdSnd(kIdBase + c.index);
        EXPECT_FALSE(res && IsResourceLoaded(res)) << c.report;
        EXPECT_TRUE(sounddata::ReportedPart(c.report)) << sounddata::Dump();
    }
    EXPECT_TRUE(IsResourceLoaded(Res(kSeqCounted)));
    EXPECT_TRUE(IsResourceLoaded(Res(kLayerCurve)));
}

TEST_F(Composites, ASequenceNamingItselfIsRefusedAtItsDepthLimit)
{
    const SndPar par = Flat();
    EXPECT_EQ(SND_C_NoPlayHandle, PlayResource(Res(kSeqSelf), -1, &par, nullptr, nullptr));
    EXPECT_TRUE(sounddata::ReportedPart("nests deeper than")) << sounddata::Dump();
    EXPECT_EQ(0u, g_pSndManager->m_pMixer->InputCount());
    uint32_t needs = 0;
    AddResourceVoiceNeeds(Res(kSeqSelf), &needs);
    EXPECT_EQ(SND_C_NotPlayable, needs & SND_C_NotPlayable);
}
