// The music and voice managers on the game's sound start-up over a loopback
// output, with kit-written banks: frames step game time, the sound clock
// (scripted) and the rendered output together, so fades and the ends of
// one-shots happen where the managers look for them.

#include "SoundRoadFixture.h"

#include "base/core/Clock.h"
#include "contentkit/sound/SampleRecordWriter.h"
#include "contentkit/sound/SoundBankWriter.h"
#include "contentkit/sound/SoundProjectWriter.h"
#include "engine/Sound/SNDmusic.h"
#include "engine/Sound/SNDvoice.h"
#include "pc/TIMframe.h"
#include "sound/SNDbank.h"
#include "sound/SNDinstance.h"
#include "support/Skip.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

namespace
{
// kSpecial is an id the music manager treats differently: with it as slot 0's event, slots 3 to 5
// are refused, which kMusicA does not cause. The other ids tie a request in a test to an event in
// the banks that WriteData builds.
constexpr uint32_t kMusicA = 0x00D0A001, kMusicB = 0x00D0A002, kPiece = 0x00D0A003, kSpecial = 459056,
                   kLine1 = 0x00D0B001, kLine2 = 0x00D0B002, kLine3 = 0x00D0B003, kLongLine = 0x00D0B004,
                   kBankLine = 0x00D0B101, kStreamedLine = 0x00D0B005;
// A key selects a bank set by name, so key 5 loads "VM_00005" and key 6 "VM_00006". Change a key
// here and the set name in WriteData together.
constexpr uint32_t kVoiceKey = 5, kOtherKey = 6;
constexpr float kFrame = 1.0f / 60.0f;

// SetUp does not reset this count, so the scripted clock runs on from one test to the next and
// does not jump back.
uint64_t g_Ticks = 1000;
uint64_t ReadTicks()
{
    return g_Ticks;
}
// All three readers share one function, so whichever of them the engine asks, the answers agree
// within a frame.
const ixo::ClockSource kScripted = {&ReadTicks, &ReadTicks, &ReadTicks};

contentkit::SoundSample Tone(uint32_t id, double hertz, double seconds, bool loops)
{
    contentkit::SoundSample s;
    s.editorId = id;
    // The frame count fixes the length the tests measure: 0.5 s gives 22050 frames. At 735
    // rendered frames per Step, that one-shot lasts 30 steps.
    const uint32_t frames = uint32_t(seconds * 44100.0);
    for (uint32_t f = 0; f < frames; ++f) s.samples.push_back(int16_t(9000.0 * std::sin(2.0 * M_PI * hertz * f / 44100)));
    s.loops = loops;
    return s;
}

/// A bank of samples, one play event each (events[i] plays samples[i]).
contentkit::SoundBank Bank(std::vector<contentkit::SoundSample> samples, const std::vector<uint32_t>& events)
{
    contentkit::SoundBank bank;
    std::string data;
    for (size_t i = 0; i < samples.size(); ++i)
    {
        // The offset is taken before this sample's data is appended, and the record is built after
        // it is set, because the record is made from the sample. The first sample gets 0, the
        // second the byte length of the first one's data.
        samples[i].dataOffset = uint32_t(data.size());
        data += contentkit::SampleData(samples[i]);
        bank.resources.push_back(contentkit::SampleRecord(samples[i]));
        // The event names its sample by index in this bank's resources, so the order of both lists
        // matters: in the start bank kLine1 is the fifth event and plays resource 4.
        bank.events.push_back(contentkit::SoundPlayEvent(events[i], uint32_t(i), false));
    }
    bank.subBlocks = {{0, data}};
    return bank;
}

// Runs the music and voice managers against a real sound start-up, with time under the test's
// control. SetUp writes the pack, installs the scripted clock and loads the start set. Tests then
// queue lines or set slots and call Step, Run or Until, since delays, fades and one-shot ends
// progress through those frames. The managers are singletons and the game time is a global, so a
// test reaches them through the static helpers, and TearDown puts the clock source and game time
// back.
class SoundManagers : public sounddata::SoundRoad
{
protected:
    void SetUp() override
    {
        // The pack has to be on disk before StartSound and the bank set load below can find it.
        WriteData();
        m_SavedTime = TIM_gf_Time;
        TIM_gf_Time = 10.0f;
        // Read while the regular clock source is still installed. Step uses this rate to turn a
        // frame's length into ticks.
        m_PerSecond = ixo::Clock::GetInstance()->GetTicksPerSecond();
        ixo::Clock::SetSource(&kScripted);
        if (!StartSound()) KOO_SKIP_OR_FAIL_IN_CI() << "the loopback extension is missing";
        ASSERT_TRUE(SND_IsSoundOn());
        ASSERT_TRUE(LoadBankSetAndWait("0x00d00001"));
    }
    void TearDown() override
    {
        // The base class tears down while the scripted clock is still installed, so the tick
        // source does not change under a running sound system. GoogleTest also calls TearDown
        // after a SetUp that stopped early, so the clock and game time are restored then too.
        sounddata::SoundRoad::TearDown();
        ixo::Clock::SetSource(nullptr);
        TIM_gf_Time = m_SavedTime;
    }

    // Start set: two looping musics (440, 660 Hz), a 0.5 s piece, the
    // special event (looping), three 0.3 s lines, a 1 s line and a 0.3 s
    // line streamed from the pack member "line.raw". Voice bank 5
    // ("VM_00005") holds one 0.3 s line; bank 6 is empty.
    void WriteData()
    {
        std::filesystem::create_directories(m_Dir / "Sound");
        contentkit::SoundBank start =
            Bank({Tone(1, 440, 1, true), Tone(2, 660, 1, true), Tone(3, 880, 0.5, false), Tone(4, 550, 1, true),
                  Tone(5, 1000, 0.3, false), Tone(6, 1100, 0.3, false), Tone(7, 1200, 0.3, false),
                  Tone(8, 1300, 1.0, false)},
                 {kMusicA, kMusicB, kPiece, kSpecial, kLine1, kLine2, kLine3, kLongLine});
        contentkit::SoundSample streamed = Tone(10, 1400, 0.3, false);
        streamed.streamed = true;
        streamed.softwareMixed = true;
        // This name links three places: the record here, the project's toc entry and the pack
        // member "sound/line.raw". The streamed samples go into that member and not into the start
        // bank's data block.
        streamed.fileName = "line.raw";
        start.resources.push_back(contentkit::SampleRecord(streamed));
        // The index is taken after the push: eight samples came from Bank, so the streamed record
        // is resource 8.
        start.events.push_back(contentkit::SoundPlayEvent(kStreamedLine, uint32_t(start.resources.size() - 1), false));
        contentkit::SoundProject project;
        project.bankSets = {{"0x00d00001", {"start"}}, {"VM_00005", {"voices"}}, {"VM_00006", {"other"}}};
        project.toc = {{"line.raw", false}};
        contentkit::SoundPack pack;
        pack.members["sound/line.raw"] = contentkit::SampleData(streamed);
        pack.members["sound/gamesnd.sp0"] = contentkit::SoundProjectFile(project, &sounddata::TocKey);
        pack.members["sound/start.sb0"] = contentkit::SoundBankFile(start);
        pack.members["sound/voices.sb0"] = contentkit::SoundBankFile(Bank({Tone(9, 700, 0.3, false)}, {kBankLine}));
        pack.members["sound/other.sb0"] = contentkit::SoundBankFile(contentkit::SoundBank());
        // The table and the data come from the same pack object, so both are written after the
        // last member has been added.
        kootest::WriteFile(m_Dir / "Sound/Sound.FAT", pack.BuildTable());
        kootest::WriteFile(m_Dir / "Sound/Sound.BIG", pack.BuildData());
    }

    /// One game frame: game time and the sound clock move, the bank loader
    /// steps, the managers update, the sound pass runs and the output renders.
    void Step()
    {
        // The clock and game time move first, so both managers see the new time in this frame.
        // They update before SynchroSound, so the sound pass follows whatever they started or
        // stopped. Rendering comes last, so a voice drained by this frame's output is noticed by
        // the managers in the next Step at the earliest.
        g_Ticks += uint64_t(double(kFrame) * double(m_PerSecond));
        TIM_gf_Time += kFrame;
        UpdateBankLoading();
        Music()->Update();
        Voices()->Update();
        SynchroSound();
        // 735 stereo frames are 44100 / 60, exactly one kFrame of sound. If the two no longer
        // matched, a 0.3 s line would not take 0.3 s of game time and the timing checks would
        // drift.
        std::vector<int16_t> out(735 * 2);
        AUD_RenderLoopback(m_pDevice, out.data(), 735);
    }
    void Run(float seconds)
    {
        // Rounding to the nearest count keeps a step from being lost when the float division lands
        // just below a whole number: 0.2 s gives 12 steps.
        for (int i = int(std::lround(seconds / kFrame)); i > 0; --i) Step();
    }
    /// Steps until pred holds (at most limit seconds); the game time then.
    template <typename Pred>
    float Until(Pred pred, float limit = 5.0f)
    {
        // The predicate is tested before each step, so one that already holds returns the current
        // time without a frame passing. Reaching the limit is not reported: the caller gets the
        // time all the same and has to check the condition itself if it matters.
        for (int i = int(limit / kFrame); i > 0 && !pred(); --i) Step();
        return TIM_gf_Time;
    }

    static CMusicManager* Music() { return CMusicManager::GetInstance(); }
    static CVoiceManager* Voices() { return CVoiceManager::GetInstance(); }
    static bool Alive(int32_t instance) { return SND_IsPlaying(instance); }
    // Gives -1 unless the manager is in its Playing state, so waiting for a value above 0 skips
    // the delay before a line and the gap between two lines.
    int32_t VoiceNow() const { return Voices()->QueryCurrent() == CVoiceManager::Playing ? Voices()->GetCurrentInstance() : -1; }

    uint64_t m_PerSecond = 1;
    float m_SavedTime = 0.0f;
};

// ------------------------------------------------------------ voice manager

TEST_F(SoundManagers, LinesInModeZeroPlayInTurnEachDelayFromThePreviousEnd)
{
    Voices()->QueueVoice(m_pSource, kLine1, 0, 0.5f);
    Voices()->QueueVoice(m_pSource, kLine2, 0, 0.2f);
    Voices()->QueueVoice(m_pSource, kLine3, 0, 0.0f);
    const float t0 = TIM_gf_Time;
    EXPECT_FALSE(Voices()->IsQueueEmpty());
    const float start1 = Until([&] { return VoiceNow() > 0; });
    EXPECT_NEAR(start1 - t0, 0.5f, 2 * kFrame) << "the first line waits its delay";
    const int32_t first = VoiceNow();
    const float end1 = Until([&] { return !Alive(first); });
    const float start2 = Until([&] { return VoiceNow() > 0; });
    EXPECT_NEAR(end1 - start1, 0.3f, 3 * kFrame) << "a 0.3 s line";
    EXPECT_NEAR(start2 - end1, 0.2f, 2 * kFrame) << "the second waits 0.2 s after the first ended";
    const int32_t second = VoiceNow();
    EXPECT_NE(second, first);
    const float end2 = Until([&] { return !Alive(second); });
    // Without a delay there may be no frame in which nothing plays, so the wait asks for a
    // different instance. VoiceNow() > 0 alone could be met by the second line.
    const float start3 = Until([&] { return VoiceNow() > 0 && VoiceNow() != second; });
    EXPECT_LE(start3 - end2, 2 * kFrame) << "no delay: at once";
    Until([&] { return Voices()->IsQueueEmpty(); });
    EXPECT_TRUE(Voices()->IsQueueEmpty());
    EXPECT_FALSE(Music()->IsVoiceSpeaking()) << "the flag is cleared when the last line ends";
}

TEST_F(SoundManagers, AnInterruptCutsThePlayingLineWithAShortFade)
{
    Voices()->QueueVoice(m_pSource, kLongLine, 0, 0.0f);
    Voices()->QueueVoice(m_pSource, kLine3, 0, 0.0f);
    // QueueVoice only records the request; the line starts in the manager's Update, which the next
    // Step runs.
    EXPECT_EQ(Voices()->GetCurrentInstance(), -1) << "nothing plays before the update";
    Step();
    const int32_t playing = VoiceNow();
    ASSERT_GT(playing, 0);
    EXPECT_TRUE(Music()->IsVoiceSpeaking());
    Run(0.2f);
    // Mode 1 interrupts, where mode 0 waits its turn. The long line has about 0.8 s left here, so
    // ending within 0.03 s plus two frames can only come from the cut.
    Voices()->QueueVoice(m_pSource, kLine1, 1, 0.0f);
    const float cut = TIM_gf_Time;
    const float gone = Until([&] { return !Alive(playing); });
    EXPECT_LE(gone - cut, 0.03f + 2 * kFrame) << "a 0.03 s fade, not the 0.8 s left";
    const float next = Until([&] { return VoiceNow() > 0; });
    EXPECT_LE(next - gone, 2 * kFrame);
    const int32_t interrupting = VoiceNow();
    // Category 1 reports the event of the voice line. The music tests below read category 0 in the
    // same way.
    EXPECT_EQ(SND_GetCategoryEventId(1), int32_t(kLine1)) << "the interrupting line plays next";
    // The interrupting line has to end first, or the next wait would return at once with that line
    // still playing.
    Until([&] { return !Alive(interrupting); });
    Until([&] { return VoiceNow() > 0; });
    EXPECT_EQ(SND_GetCategoryEventId(1), int32_t(kLine3)) << "the pending line keeps its turn after it";
}

TEST_F(SoundManagers, PausedQueueStartsNothingAndKeepsThePlayingLine)
{
    Voices()->QueueVoice(m_pSource, kLongLine, 0, 0.0f);
    Voices()->QueueVoice(m_pSource, kLine1, 0, 0.0f);
    Step();
    const int32_t playing = VoiceNow();
    ASSERT_GT(playing, 0);
    SND_PauseAll();
    Run(1.5f);
    EXPECT_TRUE(Alive(playing)) << "paused by the instance pause, not ended";
    EXPECT_EQ(Voices()->GetCurrentInstance(), playing) << "nothing new starts";
    SND_ResumeAll();
    Until([&] { return VoiceNow() > 0 && VoiceNow() != playing; });
    EXPECT_EQ(SND_GetCategoryEventId(1), int32_t(kLine1));
}

TEST_F(SoundManagers, PlayedLinesAreKeptThirteenSecondsThenForgotten)
{
    // Ten short lines fill the ring; played ones stay until 13 s after
    // they were queued, so an eleventh request finds no room before then.
    for (int i = 0; i < 10; ++i) Voices()->QueueVoice(m_pSource, kLine1, 0, 0.0f);
    // Ten lines of 0.3 s need at least 3 s; the limit of 6 s leaves room for the frames between
    // them.
    Until([&] { return Voices()->IsQueueEmpty(); }, 6.0f);
    ASSERT_TRUE(Voices()->IsQueueEmpty()) << "all ten played";
    Voices()->QueueVoice(m_pSource, kLine2, 0, 0.0f);
    // IsQueueEmpty counts lines still to be spoken, not the kept ones. It therefore stays true
    // when the ring is full and the request is dropped.
    EXPECT_TRUE(Voices()->IsQueueEmpty()) << "the ring is full of kept lines";
    // Playing the ten lines already took at least 3 s of the time since they were queued, so 10.5
    // s more brings their age to 13.5 s or above, past the 13 s limit.
    Run(13.5f - 3.0f);
    Voices()->QueueVoice(m_pSource, kLine2, 0, 0.0f);
    EXPECT_FALSE(Voices()->IsQueueEmpty()) << "forgotten after 13 s: room again";
}

TEST_F(SoundManagers, ARewindDropsLaterRequestsAndReplaysTheSpokenLine)
{
    Voices()->QueueVoice(m_pSource, kLongLine, 0, 0.0f);
    const float queued = TIM_gf_Time;
    Step();
    const int32_t first = VoiceNow();
    ASSERT_GT(first, 0);
    Run(0.5f);
    // Queued about 0.5 s after the long line, so it lies after the rewind point at 0.3 s. Its 2 s
    // delay keeps it unspoken until then.
    Voices()->QueueVoice(m_pSource, kLine1, 0, 2.0f);
    Run(1.0f);
    ASSERT_FALSE(Alive(first));
    // The time recorder took the game back to 0.3 s into the long line.
    TIM_gf_Time = queued + 0.3f;
    // The game time has to be set back before this call, because the manager compares it with the
    // times of its requests. The replay starts inside the call: VoiceNow is checked without a
    // Step.
    Voices()->OnRewind();
    const int32_t replay = VoiceNow();
    EXPECT_GT(replay, 0) << "0.3 s lies within 0.8 of its 1 s";
    EXPECT_NE(replay, first);
    Until([&] { return !Alive(replay); });
    // 3 s exceeds the dropped line's 2 s delay, so had it survived it would have played by now and
    // its event would show in category 1.
    Run(3.0f);
    EXPECT_TRUE(Voices()->IsQueueEmpty()) << "the line queued after the rewind point is gone";
    EXPECT_EQ(SND_GetCategoryEventId(1), int32_t(kLongLine));
}

// With two music instances playing (an override over slot 0's music) a
// line in memory plays at once while a streamed one waits until one of
// them has stopped.
TEST_F(SoundManagers, AStreamedLineWaitsWhileTwoMusicInstancesPlay)
{
    ASSERT_GT(Music()->SetSlotEvent(0, kMusicA), 0);
    ASSERT_GT(Music()->SetSlotEvent(6, kMusicB), 0);
    ASSERT_EQ(Music()->CountPlaying(), 2);
    Voices()->QueueVoice(m_pSource, kLine1, 0, 0.0f);
    Step();
    const int32_t memory = VoiceNow();
    EXPECT_GT(memory, 0) << "a line in memory is not held";
    Until([&] { return !Alive(memory); });
    Voices()->QueueVoice(m_pSource, kStreamedLine, 0, 0.0f);
    // The request has no delay, so still waiting after a full second comes from the two music
    // instances and not from its own timing.
    Run(1.0f);
    EXPECT_EQ(Voices()->QueryCurrent(), CVoiceManager::Waiting);
    EXPECT_EQ(VoiceNow(), -1);
    ASSERT_EQ(Music()->CountPlaying(), 2);
    // Stopping starts a fade, and a fading instance still counts as playing. The streamed line is
    // therefore released when the fade ends, not at this call.
    Music()->StopSlot(6);
    const float stopped = TIM_gf_Time;
    const float started = Until([&] { return VoiceNow() > 0; });
    EXPECT_GT(VoiceNow(), 0) << "played once one music instance is left";
    EXPECT_LT(Music()->CountPlaying(), 2);
    EXPECT_NEAR(started - stopped, 1.0f, 3 * kFrame) << "when the override's 1 s fade has ended";
    EXPECT_EQ(SND_GetCategoryEventId(1), int32_t(kStreamedLine));
}

TEST_F(SoundManagers, VoiceBanksLoadBeforeTheirLinesPlay)
{
    const uint32_t lines[2] = {kBankLine, 0};
    // AddBank returns the number of banks registered. It does not load anything: the bank is not
    // ready until LoadBank and the frames after it.
    EXPECT_EQ(Voices()->AddBank(m_pSource, kVoiceKey, 2, lines, 0), 1);
    EXPECT_EQ(Voices()->AddBank(m_pSource, kOtherKey, 0, nullptr, 0), 2);
    EXPECT_FALSE(Voices()->IsBankReady(kVoiceKey));
    EXPECT_EQ(Voices()->PlayVoice(m_pSource, kVoiceKey, 0, 0, 0.0f), 0) << "not loaded: nothing queued";
    EXPECT_TRUE(Voices()->IsQueueEmpty());
    // Loading is spread over frames: the state is Loading on return and becomes ready while Step
    // drives UpdateBankLoading.
    Voices()->LoadBank(kVoiceKey);
    EXPECT_EQ(Voices()->GetBankState(kVoiceKey), CVoiceManager::Loading);
    Until([&] { return Voices()->IsBankReady(kVoiceKey); }, 2.0f);
    ASSERT_TRUE(Voices()->IsBankReady(kVoiceKey));
    EXPECT_EQ(Voices()->PlayVoice(m_pSource, kVoiceKey, 1, 0, 0.0f), 0) << "a line without event";
    EXPECT_EQ(Voices()->PlayVoice(m_pSource, kVoiceKey, 2, 0, 0.0f), 0) << "past the count";
    EXPECT_TRUE(Voices()->IsQueueEmpty());
    EXPECT_EQ(Voices()->PlayVoice(m_pSource, kVoiceKey, 0, 0, 0.0f), 1);
    Step();
    EXPECT_GT(VoiceNow(), 0);
    EXPECT_EQ(SND_GetCategoryEventId(1), int32_t(kBankLine));

    // Switching the active bank unloads the old one and loads the new one without separate calls.
    // Both take several frames, so the wait needs both conditions.
    Voices()->SetActiveBank(kOtherKey);
    EXPECT_EQ(Voices()->GetBankState(kVoiceKey), CVoiceManager::Unloading);
    Until([&] { return Voices()->IsBankReady(kOtherKey) && !Voices()->IsBankReady(kVoiceKey) &&
                       Voices()->GetBankState(kVoiceKey) == CVoiceManager::Unloaded; },
          2.0f);
    EXPECT_EQ(Voices()->GetBankState(kVoiceKey), CVoiceManager::Unloaded);
    EXPECT_EQ(Voices()->GetBankState(kOtherKey), CVoiceManager::Loaded);
    // Removal moves the last entry into the freed place, so a bank's position can change. Lookups
    // go by key, and a key that is not registered gives -1.
    Voices()->RemoveBank(kVoiceKey);
    EXPECT_EQ(Voices()->GetBankState(kVoiceKey), -1);
    EXPECT_EQ(Voices()->GetBankState(kOtherKey), CVoiceManager::Loaded) << "the last bank took its place";
}

TEST_F(SoundManagers, ATwentiethBankIsRefusedAndTheCountStays)
{
    const uint32_t line = kLine1;
    for (uint32_t k = 0; k < 19; ++k) EXPECT_EQ(Voices()->AddBank(nullptr, 100 + k, 1, &line, 1), int32_t(k + 1));
    // The refused call returns the unchanged count, the same 19 the last accepted one gave, so the
    // state query by key is what shows the refusal.
    EXPECT_EQ(Voices()->AddBank(nullptr, 200, 1, &line, 1), 19);
    EXPECT_EQ(Voices()->GetBankState(200), -1);
    EXPECT_TRUE(Voices()->IsBankReady(118)) << "resident: ready at once";
}

// ------------------------------------------------------------ music manager

TEST_F(SoundManagers, SlotZeroChangesAtOnceWithoutVoiceAndAfterAFadeWithOne)
{
    const int32_t a = Music()->SetSlotEvent(0, kMusicA);
    ASSERT_GT(a, 0) << "no current music: slot 0 starts at once";
    EXPECT_EQ(Music()->GetPlayingSlot(), 0);
    const int32_t b = Music()->SetSlotEvent(0, kMusicB);
    EXPECT_GT(b, 0) << "no voice speaks: at once";
    EXPECT_EQ(Music()->GetCurrentInstance(), b);

    Voices()->QueueVoice(m_pSource, kLongLine, 0, 0.0f);
    Step();
    ASSERT_TRUE(Music()->IsVoiceSpeaking());
    // Here -1 means not started yet: the request is kept, the old music fades for 1 s, and the
    // manager starts the new one from a later Update.
    EXPECT_EQ(Music()->SetSlotEvent(0, kMusicA), -1) << "held while the voice speaks";
    const float asked = TIM_gf_Time;
    EXPECT_EQ(Music()->GetCurrentInstance(), -1);
    const float started = Until([&] { return Music()->GetPlayingSlot() == 0; });
    EXPECT_FALSE(Alive(b)) << "the old music faded out";
    EXPECT_NEAR(started - asked, 1.0f, 3 * kFrame) << "the new one starts when the 1 s fade ended";
    EXPECT_EQ(SND_GetCategoryEventId(0), int32_t(kMusicA));
}

TEST_F(SoundManagers, AnOverrideHandsBackToTheSlotAskedMeanwhile)
{
    Music()->SetSlotEvent(0, kMusicA);
    // Giving slot 3 an event only stores it; slot 0 goes on playing until PlaySlot(3) is asked for
    // and can be honoured.
    Music()->SetSlotEvent(3, kPiece);
    const int32_t over = Music()->SetSlotEvent(6, kMusicB);
    ASSERT_GT(over, 0);
    EXPECT_EQ(Music()->GetOverrideInstance(), over);
    EXPECT_EQ(Music()->SetSlotEvent(6, kMusicA), -1) << "a second override is refused";
    // Both calls return -1, but with different outcomes: the second override is dropped, while
    // this request is remembered and played after the override has faded out.
    EXPECT_EQ(Music()->PlaySlot(3), -1) << "recorded for the override's end";
    Step();
    EXPECT_EQ(Music()->GetPlayingSlot(), 0) << "slot 0 plays on under the override";
    Music()->StopSlot(6);
    const float piece = Until([&] { return Music()->GetPlayingSlot() == 3; });
    EXPECT_FALSE(Alive(over));
    EXPECT_EQ(Music()->GetOverrideInstance(), -1);
    EXPECT_EQ(SND_GetCategoryEventId(0), int32_t(kPiece));
    // The piece does not loop, so its end returns control to slot 0, which still holds kMusicA.
    const float back = Until([&] { return Music()->GetPlayingSlot() == 0; });
    EXPECT_NEAR(back - piece, 0.5f, 3 * kFrame) << "after the 0.5 s piece slot 0 returns";
    EXPECT_EQ(SND_GetCategoryEventId(0), int32_t(kMusicA));
}

TEST_F(SoundManagers, TheSpecialEventBlocksSlotsThreeToFive)
{
    for (int32_t s = 3; s <= 5; ++s) Music()->SetSlotEvent(s, kPiece);
    ASSERT_GT(Music()->SetSlotEvent(0, kSpecial), 0);
    for (int32_t s = 3; s <= 5; ++s) EXPECT_EQ(Music()->PlaySlot(s), -1) << "slot " << s;
    // Half a second of frames shows that the refused requests were not stored for later, unlike a
    // PlaySlot made under an override.
    Run(0.5f);
    EXPECT_EQ(SND_GetCategoryEventId(0), int32_t(kSpecial)) << "nothing else started";
    ASSERT_GT(Music()->SetSlotEvent(0, kMusicA), 0);
    EXPECT_GT(Music()->PlaySlot(3), 0) << "free again once another event is current";
}

TEST_F(SoundManagers, SlotZeroWaitsWhileAPieceOfSlotFourPlays)
{
    Music()->SetSlotEvent(0, kMusicA);
    Music()->SetSlotEvent(4, kPiece);
    ASSERT_GT(Music()->PlaySlot(4), 0);
    EXPECT_EQ(Music()->PlaySlot(0), -1);
    // Music pushed back by a piece still counts as playing, which matters for streamed lines
    // because they wait on this count.
    EXPECT_EQ(Music()->CountPlaying(), 2) << "the piece and slot 0's music pushed back";
    Step();
    EXPECT_EQ(Music()->PlaySlot(4), -1) << "already current";
    Until([&] { return Music()->GetPlayingSlot() == 0; });
    EXPECT_EQ(SND_GetCategoryEventId(0), int32_t(kMusicA)) << "back to slot 0 after the piece";
}

TEST_F(SoundManagers, ARewindRestartsSlotZeroThatNoLongerPlays)
{
    const int32_t a = Music()->SetSlotEvent(0, kMusicA);
    ASSERT_GT(a, 0);
    // Stopped directly in the sound layer with no fade, behind the music manager's back; the Step
    // after it lets the manager notice.
    SND_Stop(a, 0.0f);
    Step();
    // 7 is the answer when no slot is playing.
    EXPECT_EQ(Music()->GetPlayingSlot(), 7);
    Music()->OnRewind();
    EXPECT_EQ(Music()->GetPlayingSlot(), 0);
}
}  // namespace
