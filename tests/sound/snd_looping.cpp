// Looping software-mixed samples (in memory and streamed from the sound
// pack) loaded through the bank loader and played by the looping player:
// the intro once, then the loop part again and again with no gap. Also the
// output handed to movies at start-up and the MultiTrack channel values.

#include "SoundRoadFixture.h"

#include "contentkit/sound/SampleRecordWriter.h"
#include "contentkit/sound/SoundBankWriter.h"
#include "contentkit/sound/SoundProjectWriter.h"
#include "engine/VIDeo/VIDEO.h"
#include "sound/SNDbank.h"
#include "sound/SNDlink.h"
#include "sound/SNDmixer.h"
#include "sound/SNDqueue.h"
#include "sound/SNDrdprivate.h"
#include "sound/SNDresource.h"
#include "sound/SNDstreamsample.h"
#include "sound/SNDvoiceplayer.h"
#include "support/Skip.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <thread>

namespace
{
constexpr uint32_t kMemoryLoop = 0x00D0C301, kStreamedLoop = 0x00D0C302, kWholeLoop = 0x00D0C303;
constexpr uint32_t kChannelChange = 0x00D0C304, kChannel = 0x77, kUrgent = 0x00D0C305;
constexpr uint32_t kIntro = 300, kLoop = 100;
const SndFormat kOutput = {1, 16, 2, 44100};

// Mono frames: a rising intro of positive values, then a falling loop of
// negative ones, so every frame says where in the data it came from.
contentkit::SoundSample Pattern(uint32_t resourceId, uint32_t loopStart, bool streamed)
{
    contentkit::SoundSample s;
    s.editorId = resourceId;
    for (uint32_t f = 0; f < kIntro; ++f) s.samples.push_back(int16_t(1000 + 20 * f));
    for (uint32_t f = 0; f < kLoop; ++f) s.samples.push_back(int16_t(-2000 - 50 * f));
    s.loops = true;
    s.loopStartFrame = loopStart;
    s.softwareMixed = true;
    s.streamed = streamed;
    if (streamed) s.fileName = "loop.raw";
    return s;
}

SndPar Flat(SndReal pitch = SND_C_RealOne)
{
    SndPar par = {};
    par.r_Pitch = pitch;
    par.ul_Pan = 64;
    par.ul_Flags = SND_C_SndParNotPositional;
    return par;
}

struct Player
{
    ~Player() { PStreamSample_Destroy(&p); }
    PStreamSample* p = nullptr;
};

// Stereo frames pulled from a player's output, requests of 256 frames.
// A stream may starve (its data comes from the file thread): the frames it
// delivered count, and the pull is asked again after a moment.
std::vector<int16_t> Pull(SndNode* output, uint32_t frames, uint32_t* shortPulls)
{
    std::vector<int16_t> got;
    std::vector<int16_t> buffer(256 * 2);
    for (int attempt = 0; attempt < 20000 && got.size() < size_t(frames) * 2; ++attempt)
    {
        SndRequest request = {256, buffer.data()};
        uint32_t out = 0;
        const int32_t code = output->GetData(&request, &out, nullptr);
        EXPECT_NE(SND_C_PullError, code);
        EXPECT_NE(SND_C_PullFinished, code) << "a looping sample never ends";
        if (code == SND_C_PullFinished || code == SND_C_PullError) break;
        got.insert(got.end(), buffer.begin(), buffer.begin() + out * 2);
        if (out < 256)
        {
            ++*shortPulls;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    return got;
}

// Frames [0, intro) are the intro in order, and from there every frame
// equals the one a loop's length before it.
void ExpectIntroThenLoop(const std::vector<int16_t>& out, uint32_t intro, uint32_t loop)
{
    const size_t frames = out.size() / 2;
    ASSERT_GT(frames, size_t(intro + 3 * loop));
    for (size_t f = 0; f < intro; ++f) ASSERT_GT(out[2 * f], 0) << "intro frame " << f;
    for (size_t f = intro; f < intro + loop; ++f) ASSERT_LT(out[2 * f], 0) << "loop frame " << f;
    for (size_t f = intro + loop; f < frames; ++f)
    {
        ASSERT_EQ(out[2 * (f - loop)], out[2 * f]) << "frame " << f;
        ASSERT_EQ(out[2 * (f - loop) + 1], out[2 * f + 1]) << "frame " << f;
    }
}

class LoopingRoad : public sounddata::SoundRoad
{
protected:
    void SetUp() override
    {
        WriteData();
        if (!StartSound()) KOO_SKIP_OR_FAIL_IN_CI() << "the loopback extension is missing";
        ASSERT_TRUE(SND_IsSoundOn());
        ASSERT_TRUE(LoadBankSetAndWait("0x00d00001")) << sounddata::Dump();
    }

    void WriteData()
    {
        std::filesystem::create_directories(m_Dir / "Sound");
        const contentkit::SoundSample memory = Pattern(0x40, kIntro, false);
        const contentkit::SoundSample streamed = Pattern(0x41, kIntro, true);
        contentkit::SoundSample whole = Pattern(0x42, 0, false);
        whole.dataOffset = uint32_t(memory.samples.size() * 2);  // after the first in the block
        contentkit::SoundBank bank;
        bank.resources = {contentkit::SampleRecord(memory), contentkit::SampleRecord(streamed),
                          contentkit::SampleRecord(whole)};
        contentkit::SoundSample both = memory;  // one block holds both memory samples' data
        both.samples.insert(both.samples.end(), whole.samples.begin(), whole.samples.end());
        contentkit::SoundSample hardware = Pattern(0x44, 0, false);
        hardware.softwareMixed = false;
        hardware.loops = false;
        bank.resources.push_back(SilenceRecord(0x43, 3 * 65536));
        bank.resources.push_back(contentkit::SampleRecord(hardware));
        bank.subBlocks = {{1, contentkit::SampleData(both)}, {0, contentkit::SampleData(hardware)}};
        bank.events = {contentkit::SoundPlayEvent(kMemoryLoop, 0, false), contentkit::SoundPlayEvent(kStreamedLoop, 1, false),
                       contentkit::SoundPlayEvent(kWholeLoop, 2, false),
                       contentkit::SoundEventRecord(kChannelChange, 10,
                                                    {{8, 0}, {12, uint32_t(-6 * 65536)}, {16, 0}, {20, 0}, {24, 2},
                                                     {28, kChannel}})};
        std::string urgent = contentkit::SoundPlayEvent(kUrgent, 4, false);
        contentkit::PokeU32(&urgent, 48, 5);  // the priority of its voices
        bank.events.push_back(urgent);
        contentkit::SoundProject project;
        project.bankSets = {{"0x00d00001", {"start"}}};
        project.toc = {{"loop.raw", false}};
        project.channels = {{"music", kChannel}};
        contentkit::SoundPack pack;
        pack.members["sound/gamesnd.sp0"] = contentkit::SoundProjectFile(project, &sounddata::TocKey);
        pack.members["sound/start.sb0"] = contentkit::SoundBankFile(bank);
        pack.members["sound/loop.raw"] = contentkit::SampleData(streamed);
        kootest::WriteFile(m_Dir / "Sound/Sound.FAT", pack.BuildTable());
        kootest::WriteFile(m_Dir / "Sound/Sound.BIG", pack.BuildData());
    }

    static std::string SilenceRecord(uint32_t id, uint32_t duration)
    {
        std::string r(128, '\0');
        contentkit::PokeU32(&r, 0, id);
        contentkit::PokeU32(&r, 4, 15);
        contentkit::PokeU32(&r, 24, duration);
        return r;
    }

    static SND_tdst_BinRes* Resource(uint32_t id)
    {
        SND_tdst_BinRes* res = SND_fn_pstGetResFromEdIdSnd(id);
        EXPECT_NE(nullptr, res) << std::hex << id;
        EXPECT_TRUE(res && IsResourceLoaded(res)) << std::hex << id;
        return res;
    }
};
}  // namespace

TEST_F(LoopingRoad, MemoryLoopPlaysItsIntroOnceThenTheLoopWithoutAGap)
{
    SND_tdst_BinRes* res = Resource(0x40);
    ASSERT_NE(nullptr, res);
    Player player;
    const SndPar par = Flat();
    ASSERT_EQ(0, PStreamSample_Create(&player.p, res, &kOutput, &par));
    uint32_t shortPulls = 0;
    const std::vector<int16_t> out = Pull(player.p->Output(), 2048, &shortPulls);
    EXPECT_EQ(0u, shortPulls) << "every buffer full, across each change of part";
    ExpectIntroThenLoop(out, kIntro, kLoop);
    EXPECT_EQ((2048u - kIntro + kLoop - 1) / kLoop, player.p->ul_Loops);
    const SndReal position = player.p->GetPosition();
    EXPECT_GE(position, player.p->r_LoopOffset) << "counted from the sample's start";
    EXPECT_LE(position, player.p->r_LoopOffset + SndReal((uint64_t(kLoop) << 16) / 44100 + 1));
}

TEST_F(LoopingRoad, ALoopFromTheFirstFrameRepeatsTheWholeDataAtOnce)
{
    SND_tdst_BinRes* res = Resource(0x42);
    ASSERT_NE(nullptr, res);
    Player player;
    const SndPar par = Flat();
    ASSERT_EQ(0, PStreamSample_Create(&player.p, res, &kOutput, &par));
    EXPECT_EQ(1u, player.p->ul_InLoop);
    uint32_t shortPulls = 0;
    const std::vector<int16_t> out = Pull(player.p->Output(), 2048, &shortPulls);
    EXPECT_EQ(0u, shortPulls);
    ASSERT_GT(out.size(), size_t(kIntro + kLoop) * 2 * 3);
    EXPECT_GT(out[0], 0) << "from the first frame";
    EXPECT_LT(out[2 * kIntro], 0);
    for (size_t f = kIntro + kLoop; f < out.size() / 2; ++f)  // the whole data, again and again
        ASSERT_EQ(out[2 * (f - kIntro - kLoop)], out[2 * f]) << "frame " << f;
}

// The streamed sample's data is the pack member: what it plays equals what
// the memory sample of the same data plays, frame for frame.
TEST_F(LoopingRoad, StreamedLoopReadsThePackMemberAndPlaysLikeTheMemoryOne)
{
    SND_tdst_BinRes* memory = Resource(0x40);
    SND_tdst_BinRes* streamed = Resource(0x41);
    ASSERT_TRUE(memory && streamed);
    EXPECT_EQ(1, IsResourceStreamed(streamed));
    const SndPar par = Flat();
    Player a, b;
    ASSERT_EQ(0, PStreamSample_Create(&a.p, memory, &kOutput, &par));
    ASSERT_EQ(0, PStreamSample_Create(&b.p, streamed, &kOutput, &par)) << sounddata::Dump();
    uint32_t shortPulls = 0;
    const std::vector<int16_t> expected = Pull(a.p->Output(), 1536, &shortPulls);
    const std::vector<int16_t> got = Pull(b.p->Output(), 1536, &shortPulls);
    ASSERT_GE(got.size(), expected.size()) << sounddata::Dump();
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), got.begin()));
    EXPECT_GE(b.p->ul_Loops, 10u);
}

TEST_F(LoopingRoad, StreamedPitchAboveOneIsReportedAndPlaysAtOne)
{
    SND_tdst_BinRes* streamed = Resource(0x41);
    ASSERT_NE(nullptr, streamed);
    sounddata::Reports().clear();
    SND_SetErrorHook(&sounddata::Collect);
    Player player;
    const SndPar par = Flat(SND_RealFromFloat(1.5));
    ASSERT_EQ(0, PStreamSample_Create(&player.p, streamed, &kOutput, &par));
    SND_SetErrorHook(nullptr);
    EXPECT_TRUE(sounddata::Reported("Pitch factor cannot be greater than 1.0 for streamed resources 0x41.\nPitch "
                                    "ratio will be clamp to 1.0)"))
        << sounddata::Dump();
    EXPECT_EQ(SND_C_RealOne, player.p->st_Par.r_Pitch);
}

// Played as an event, the looping sample goes to the mixer through the
// looping player and is still playing once the mixer has pulled many times
// its length.
TEST_F(LoopingRoad, AnEventPlaysTheLoopThroughTheMixerUntilStopped)
{
    const int32_t id = SND_PlayEventByEditorId(m_pSource, 2, kMemoryLoop, 0);
    ASSERT_GT(id, 0) << sounddata::Dump();
    EXPECT_EQ(1u, g_pSndManager->m_pMixer->InputCount());
    std::vector<int16_t> out(441 * 2);
    double loud = 0;
    for (int tick = 0; tick < 30; ++tick)  // 300 ms of the renderer's ticks
    {
        SynchroSound();
        RDSound3D_StreamToolBuffer(g_pRDSound3D);
        AUD_RenderLoopback(m_pDevice, out.data(), 441);
        double sum = 0;
        for (size_t i = 0; i < out.size(); i += 2) sum += double(out[i]) * out[i];
        if (tick >= 20) loud += sum;
    }
    EXPECT_GT(10.0 * std::log10(loud / (10 * 441) + 1e-12), 50.0) << "still heard after 30 times its length";
    EXPECT_TRUE(SND_IsPlaying(id));
    SND_Stop(id, 0.0f);
    EXPECT_FALSE(SND_IsPlaying(id));
    EXPECT_EQ(0u, g_pSndManager->m_pMixer->InputCount());
}

TEST_F(LoopingRoad, StartUpHandsItsOutputToMoviesAndTakesItBack)
{
    ASSERT_NE(nullptr, GetDirectSoundObject());
    EXPECT_EQ(GetDirectSoundObject(), VIDEO_gpst_SoundDevice);
    SND_CloseSound();
    EXPECT_EQ(nullptr, VIDEO_gpst_SoundDevice);
}

// A volume-change event naming a MultiTrack channel stores its volume at
// the track index of the channel's values; the table grows with zeros, and
// unknown channels or negative tracks store nothing.
TEST_F(LoopingRoad, ChannelChangesStoreTheValueAtTheTrackIndex)
{
    auto* channel = static_cast<SndMttChannel*>(FindMttChannel(kChannel));
    ASSERT_NE(nullptr, channel) << "made with the project's channel list";
    EXPECT_EQ(0u, channel->ul_Count);
    SND_PlayEventByEditorId(m_pSource, 2, kChannelChange, 0);
    ASSERT_EQ(3u, channel->ul_Count) << sounddata::Dump();
    EXPECT_EQ(0, channel->p_Values[0]);
    EXPECT_EQ(0, channel->p_Values[1]);
    EXPECT_EQ(-6 * 65536, channel->p_Values[2]);
    SetMttChannelValueTool(-3 * 65536, 0, 0, 0, kChannel);
    SetMttChannelValueTool(-9 * 65536, 0, 0, -1, kChannel);
    SetMttChannelValueTool(-9 * 65536, 0, 0, 5, kChannel + 1);
    EXPECT_EQ(3u, channel->ul_Count);
    EXPECT_EQ(-3 * 65536, channel->p_Values[0]);
    EXPECT_EQ(-6 * 65536, channel->p_Values[2]);
}

namespace
{
std::atomic<int> g_NearEnds{0}, g_AudibleEnds{0};
void CountNearEnd(void*)
{
    ++g_NearEnds;
}
void CountAudibleEnd(void*)
{
    ++g_AudibleEnds;
}

struct Voice
{
    ~Voice()
    {
        PVoice_Destroy(&p);
        SND_SetVoiceNearEndHook(nullptr);
        SND_SetVoiceAudibleEndHook(nullptr);
    }
    PVoice* p = nullptr;
};

struct Step
{
    int32_t code;
    uint32_t frames;
};

Step PullOnce(SndNode* node, std::vector<int16_t>* into)
{
    std::vector<int16_t> buffer(256 * 2);
    SndRequest request = {256, buffer.data()};
    uint32_t out = 0;
    const int32_t code = node->GetData(&request, &out, nullptr);
    if (into) into->insert(into->end(), buffer.begin(), buffer.begin() + out * 2);
    return {code, out};
}

}  // namespace

// A voice given a second part of the same type plays it from the same
// buffer the first one ends in; with nothing pending it owes the output
// latency (6) and then finishes. Loop and end notifications are queued.
TEST_F(LoopingRoad, VoiceChangesPartInsideOnePullThenDrainsItsLatency)
{
    SND_tdst_BinRes* first = Resource(0x42);
    SND_tdst_BinRes* second = Resource(0x40);
    ASSERT_TRUE(first && second);
    g_NearEnds = g_AudibleEnds = 0;
    SND_SetVoiceNearEndHook(&CountNearEnd);
    SND_SetVoiceAudibleEndHook(&CountAudibleEnd);
    Voice voice;
    const SndPar par = Flat();
    ASSERT_EQ(0, PVoice_Create(&voice.p, &kOutput, first, second, &par, 7));
    std::vector<int16_t> heard;
    Step s = {SND_C_PullData, 256};
    uint32_t fullPulls = 0;
    while (s.code != SND_C_PullStarving && s.code != SND_C_PullFinished && fullPulls < 100)
        if ((s = PullOnce(voice.p->Output(), &heard)).frames == 256) ++fullPulls;
    ASSERT_EQ(800u / 256, fullPulls) << "both parts' 800 frames in full buffers";
    ASSERT_EQ(size_t(800) * 2, heard.size());
    for (size_t f = 0; f < 400; ++f)
    {
        ASSERT_EQ(heard[2 * f], heard[2 * (f + 400)]) << "the same data twice, frame " << f;
        ASSERT_NE(0, heard[2 * f]);
    }
    const uint64_t drain = (uint64_t(uint32_t(voice.p->p_Link->m_rLatency)) * 44100) >> 16;
    uint32_t owed = s.code == SND_C_PullStarving ? 1 : 0;
    while (s.code == SND_C_PullStarving && owed < 10000)
        if ((s = PullOnce(voice.p->Output(), nullptr)).code == SND_C_PullStarving) ++owed;
    EXPECT_EQ(SND_C_PullFinished, PullOnce(voice.p->Output(), nullptr).code);
    EXPECT_TRUE(voice.p->IsFinished());
    EXPECT_LE(uint64_t(owed) * 256, drain) << "owed pulls cover the latency, no more";
    EXPECT_GE(uint64_t(owed + 1) * 256, drain);
    EXPECT_EQ(0, g_AudibleEnds.load()) << "queued, not called in the pull";
    SndManager_RunQueuedCalls();  // what the renderer's tick does after its pull
    // An end heard while the previous one still drains restarts the drain.
    EXPECT_GE(g_AudibleEnds.load(), 1);
    EXPECT_LE(g_AudibleEnds.load(), 2);
    EXPECT_GE(g_NearEnds.load(), 1);
    EXPECT_LE(g_NearEnds.load(), 2);
}

TEST_F(LoopingRoad, FadeOutAndStopCallsBackAfterItsDuration)
{
    SND_tdst_BinRes* silence = Resource(0x43);
    ASSERT_NE(nullptr, silence);
    Voice voice;
    const SndPar par = Flat();
    ASSERT_EQ(0, PVoice_Create(&voice.p, &kOutput, silence, nullptr, &par, 1));
    struct Done
    {
        static void Call(void* context) { ++*static_cast<int*>(context); }
    };
    int done = 0;
    voice.p->FadeOutAndStop(2 * SND_C_RealOne, 0, SND_C_Silence, &Done::Call, &done);
    uint64_t pulled = 0;
    while (done == 0 && pulled < 200000)
    {
        PullOnce(voice.p->Output(), nullptr);
        pulled += 256;
    }
    EXPECT_EQ(1, done);
    EXPECT_GE(pulled, 88200u);
    EXPECT_LT(pulled, 88200u + 256);
    EXPECT_EQ(nullptr, voice.p->p_Current) << "both sub-players released";
}

// Theme parts play on a voice player in the mixer; a part the device plays
// (not software-mixed) is refused naming it, as the part or the alternative.
TEST_F(LoopingRoad, ThemePartsAreSoftwareMixedVoices)
{
    SND_tdst_BinRes* soft = Resource(0x42);
    SND_tdst_BinRes* hard = Resource(0x44);
    ASSERT_TRUE(soft && hard);
    const SndPar par = Flat();
    sounddata::Reports().clear();
    SND_SetErrorHook(&sounddata::Collect);
    EXPECT_EQ(-1, PlayThemePartTool(hard, nullptr, &par, 0, 0));
    EXPECT_EQ(-1, PlayThemePartTool(soft, hard, &par, 0, 0));
    SND_SetErrorHook(nullptr);
    EXPECT_TRUE(sounddata::Reported("Theme only support resource part using tool software mixing, hardware resources "
                                    "are not supported.(resource 68 from the group 0)"))
        << sounddata::Dump();
    EXPECT_TRUE(sounddata::Reported("Theme only support resource part using tool software mixing, hardware resources "
                                    "are not supported. (resource 68 from the group 0)"))
        << sounddata::Dump();
    EXPECT_EQ(0u, g_pSndManager->m_pMixer->InputCount());

    const int32_t voice = PlayThemePartTool(soft, nullptr, &par, 0, 0);
    ASSERT_NE(-1, voice);
    EXPECT_EQ(1u, g_pSndManager->m_pMixer->InputCount());
    EXPECT_EQ(1, QueueThemePartTool(voice, soft));
    EXPECT_EQ(0, QueueThemePartTool(voice, hard));
    StopVoiceTool(voice);
    EXPECT_EQ(0u, g_pSndManager->m_pMixer->InputCount());
    EXPECT_EQ(0, QueueThemePartTool(voice, soft)) << "gone with its stop";
}

// An event's priority reaches the voice it starts: the budget orders it.
TEST_F(LoopingRoad, TheEventsPriorityGoesToItsVoice)
{
    const int32_t id = SND_PlayEventByEditorId(m_pSource, 2, kUrgent, 0);
    ASSERT_GT(id, 0) << sounddata::Dump();
    const SndBudgetVoice* voice = g_pSndManager->m_Budget.First();
    ASSERT_NE(nullptr, voice);
    EXPECT_EQ(5, voice->l_Priority);
    EXPECT_EQ(nullptr, voice->p_Next);
    SND_Stop(id, 0.0f);
}
