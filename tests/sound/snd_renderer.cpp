// The renderer's streaming core on a scripted output ring, and its start.

#include "sound/SNDrenderer.h"

#include "platform/audio/AUDdevice.h"
#include "platform/os/OSdebug.h"
#include "platform/os/OSthread.h"
#include "sdk/ERRors/ERRlog.h"
#include "sound/SNDframe.h"
#include "sound/SNDrdprivate.h"
#include "sound/SNDrecord.h"
#include "sound/SNDtimer.h"
#include "sound/SNDtool.h"
#include "support/Skip.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
// Cursors set by the test; every write recorded.
class ScriptedRing : public SndRingOutput
{
public:
    // The cursors move only when the test calls Set, so the renderer sees time pass in exact,
    // repeatable steps. Both start at 0, which is why a first stream finds nothing to do.
    bool GetCursors(uint32_t* play, uint32_t* write) override
    {
        *play = m_Play;
        *write = m_Write;
        return true;
    }
    bool Write(uint32_t offset, const uint8_t*, uint32_t bytes) override
    {
        // Only the place and length are kept. The tests judge where the renderer writes, not the
        // samples.
        writes.push_back({offset, bytes});
        return true;
    }
    void Set(uint32_t play, uint32_t write)
    {
        m_Play = play;
        m_Write = write;
    }
    std::vector<std::pair<uint32_t, uint32_t>> writes;

private:
    uint32_t m_Play = 0, m_Write = 0;
};

// A client answering a constant.
class Tone : public SndNode
{
public:
    // Fills the whole request, two samples for each stereo frame, and reports the full count, so
    // the renderer never runs short of data because of its client.
    int32_t GetData(SndRequest* request, uint32_t* out, void*) override
    {
        for (uint32_t i = 0; i < request->ul_Count * 2; ++i) request->p_Buffer[i] = 1000;
        *out = request->ul_Count;
        return SND_C_PullData;
    }
};

// Filled by Sink once it is installed as the debug sink. It outlives a test, so it is cleared
// before lines are counted.
std::vector<std::string> g_Lines;
void Sink(const char* text, void*)
{
    g_Lines.push_back(text);
}

// A frame is 4 bytes, so a second is 176400 bytes and 10 ms are 1764 bytes, the step used for the
// cursors below.
const SndFormat kStereo = {1, 16, 2, 44100};
}  // namespace

TEST(SoundRenderer, FormatsAndBufferSize)
{
    struct Case
    {
        SndFormat format;
        int32_t result;
        uint32_t bytes;
    };
    // The buffer grows with the byte rate: half the channels or half the sample rate halves 69632
    // to 34816. Eight bits, three channels or a first field of 0 are refused.
    const Case cases[] = {{kStereo, 0, 69632}, {{1, 16, 1, 44100}, 0, 34816}, {{1, 16, 2, 22050}, 0, 34816},
                          {{1, 8, 2, 44100}, -1, 0},   {{1, 16, 3, 44100}, -1, 0},  {{0, 16, 2, 44100}, -1, 0}};
    for (const Case& c : cases)
    {
        RDSound3D* r = nullptr;
        EXPECT_EQ(c.result, RDSound3D_Create(&c.format, new ScriptedRing, &r)) << c.format.uw_Bits << "/" << c.format.uw_Channels;
        // A refused format must leave the pointer null, so there is no size to compare and nothing
        // to destroy.
        if (!r) continue;
        EXPECT_EQ(c.bytes, RDSound3D_GetBufferBytes(r));
        RDSound3D_Destroy(r);
    }
}

TEST(SoundRenderer, StreamsAheadAndResyncsOnLag)
{
    // The renderer uses this same object, and the test keeps the pointer to move the cursors and
    // read the writes. It does not touch it after RDSound3D_Destroy.
    auto* ring = new ScriptedRing;
    RDSound3D* r = nullptr;
    ASSERT_EQ(0, RDSound3D_Create(&kStereo, ring, &r));
    Tone tone;
    const SndFormat f = kStereo;
    tone.SetFormat(&f);
    ASSERT_EQ(0, RDSound3D_Connect(r, &tone));
    EXPECT_EQ(-1, RDSound3D_Connect(r, &tone)) << "one client";
    OS_SetDebugSink(&Sink, nullptr);
    g_Lines.clear();

    EXPECT_EQ(0, RDSound3D_StreamToolBuffer(r)) << "nothing moved";
    ring->Set(0, 1764);  // 10 ms
    EXPECT_EQ(1, RDSound3D_StreamToolBuffer(r));
    // 75 ms at 176400 bytes a second are 13230 bytes.
    EXPECT_GE(RDSound3D_GetLead(r), 13230u) << "75 ms at least";
    ASSERT_FALSE(ring->writes.empty());
    EXPECT_EQ(1024u, ring->writes.front().first) << "starts at the cursor truncated to 1024";
    // Drops whatever the first stream logged, so the check after the loop covers the steady ticks
    // alone.
    g_Lines.clear();

    // Steady ticks: the data stays at least the lead ahead of the cursor.
    uint32_t cursor = 1764;
    // 100 steps of 1764 bytes are 176400, about two and a half turns of the 69632-byte ring, so
    // the wrap at its end is covered too.
    for (int tick = 0; tick < 100; ++tick)
    {
        cursor = (cursor + 1764) % 69632;
        // The play cursor trails the write cursor by one step. Adding the ring size before
        // subtracting keeps the unsigned value from going below zero when the cursor has just
        // wrapped.
        ring->Set((cursor + 69632 - 1764) % 69632, cursor);
        ASSERT_EQ(1, RDSound3D_StreamToolBuffer(r));
        const uint32_t ahead = (RDSound3D_GetWriteOffset(r) + 69632 - cursor) % 69632;
        // Writes start on a 1024-byte boundary, so the distance may fall short of the lead by up
        // to one such block.
        ASSERT_GE(ahead + 1024, RDSound3D_GetLead(r)) << "tick " << tick;
    }
    // The message is evaluated only when the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(g_Lines.empty()) << g_Lines.front();

    // The write cursor jumps past the data: one lag line, resync.
    const uint32_t jump = (RDSound3D_GetWriteOffset(r) + 5000) % 69632;
    ring->writes.clear();
    ring->Set((jump + 69632 - 1764) % 69632, jump);
    EXPECT_EQ(1, RDSound3D_StreamToolBuffer(r));
    ASSERT_EQ(1u, g_Lines.size());
    EXPECT_EQ(0u, g_Lines[0].find("Lag in RDSound3D tool buffer Driver:"));
    ASSERT_FALSE(ring->writes.empty());
    // The renderer starts again at the new cursor rounded down to 1024; a cursor at 5000 would
    // give 4096.
    EXPECT_EQ(jump / 1024 * 1024, ring->writes.front().first);
    OS_SetDebugSink(nullptr, nullptr);
    RDSound3D_Destroy(r);
}

// The start's road on an output device (a loopback standing in for the
// machine's): a tick thread the system refuses fails the start, which logs
// its cause once and gives back the device and every block; the next start
// ticks.
TEST(SoundRendererStart, ATickThreadThatCannotStartFailsTheStart)
{
    AUD_Device* device = AUD_OpenLoopback(44100, 2);
    if (!device) KOO_SKIP_OR_FAIL_IN_CI() << "the loopback extension is missing";
    kootest::TempDir dir(true);
    ERR_InitLog();
    // Counted with the log already open, so blocks taken by opening it are not mistaken for ones
    // the failed start kept.
    const uint32_t before = SettledLiveBlocks();

    OS_FailNextThreadStart();
    RDSound3D* r = nullptr;
    EXPECT_EQ(-1, RDSound3D_StartOnDevice(device, &kStereo, &r)) << "the start fails";
    EXPECT_FALSE(OS_TakeThreadStartFailure()) << "the renderer's start took the switch";
    EXPECT_EQ(nullptr, r);
    EXPECT_EQ(nullptr, g_pRDSound3D);
    EXPECT_EQ(before, SettledLiveBlocks()) << "the failed start keeps no block";

    // A new device is opened because the failed start has already given back the first one.
    device = AUD_OpenLoopback(44100, 2);
    ASSERT_EQ(0, RDSound3D_StartOnDevice(device, &kStereo, &r)) << "a later start works";
    EXPECT_TRUE(RDSound3D_IsTicking(r));
    RDSound3D_Destroy(r);
    ERR_CloseLog();

    // Read after the log is closed, when its text is complete.
    const std::string log = kootest::ReadFile(dir / "KOO.LOG");
    const std::string line = "[Sound] No sound output: the renderer's tick thread cannot start; the game runs silent.";
    const size_t at = log.find(line);
    EXPECT_NE(std::string::npos, at) << log;
    // The search resumes one character after the first match. If there was none, at + 1 wraps to 0
    // and the whole log is searched again, so only the check above fails.
    EXPECT_EQ(std::string::npos, log.find(line, at + 1)) << "one line: " << log;
}

// The recording's output has no tick thread: each 10 ms slice of recorded
// time, wherever the game's frames end, runs one renderer step first, and
// the sound timers read the recorded time.
TEST(SoundRendererStart, TheRecordingStepsTheRendererOncePerSliceOfRecordedTime)
{
    // Opened only to learn whether a loopback can be had, and closed again before the engine
    // starts.
    AUD_Device* probe = AUD_OpenLoopback(44100, 2);
    if (!probe) KOO_SKIP_OR_FAIL_IN_CI() << "the loopback extension is missing";
    AUD_CloseDevice(probe);
    kootest::TempDir dir(true);
    const SND_tdst_InitParameters p = {nullptr, nullptr, "Sound/"};
    // Must be set before InitSoundEngine, which chooses the recording in place of a ticking
    // device. It is removed at the end so that later tests do not record.
    setenv("KOO_SOUND_WAV", "1", 1);
    ASSERT_EQ(1, InitSoundEngine(&p));
    ASSERT_NE(nullptr, g_pRDSound3D);
    EXPECT_FALSE(RDSound3D_IsTicking(g_pRDSound3D)) << "no thread of its own";
    // Created before any frame is recorded, so its time equals the whole recorded time.
    const SND_tdhTimer timer = SND_fn_lCreateTimer();
    struct Frame
    {
        double seconds;
        uint64_t frames;
        // Frames and steps are running totals. 0.016667 s gives 735 frames, in which slices begin
        // at 0 and 441, so 2 steps. At 1646 the next slice, at 1764, has not begun and the count
        // stays at 4. The half second then reaches 23696 and catches up to 54 steps in one call.
        uint32_t steps;  // slices begun at frames 0, 441, 882, ...
    } frames[] = {{0.016667, 735, 2}, {0.016667, 1470, 4}, {0.004, 1646, 4}, {0.5, 23696, 54}};
    for (const Frame& f : frames)
    {
        SND_RecordFrame(f.seconds);
        EXPECT_EQ(f.frames, SND_GetRecordedFrames());
        EXPECT_EQ(f.steps, RDSound3D_GetTickSteps(g_pRDSound3D)) << f.frames;
        // The frames become whole microseconds first and then a 16.16 number of seconds: 735
        // frames are 16666 microseconds, which give 1092. The 64-bit frame count matters, since
        // the shifted value of the last row no longer fits 32 bits.
        EXPECT_EQ(SndReal((f.frames * 1000000 / 44100 << 16) / 1000000), SND_fn_rGetCurrentTime(timer)) << f.frames;
    }
    SND_fn_vDestroyTimer(timer);
    DesInitSoundEngine();
    unsetenv("KOO_SOUND_WAV");
    EXPECT_TRUE(std::filesystem::exists(dir / "Sound0000.WAV"));
}
