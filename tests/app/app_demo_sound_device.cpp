// The demo started headless on a machine whose sound output cannot be used:
// without a device (the audio library given no backend to list one) and with
// one that never answers (ALSA's default output writing to a pipe nobody
// reads, so its open blocks for good). Either way the game runs silent, asks
// nobody to free a device, and says why once.

#include "app/support/DemoGame.h"
#include "app/support/InputScript.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <fstream>
#include <map>
#include <string>

namespace demosounddevice
{
// The line the game logs for the cause, and that it is logged once.
void ExpectOneNoSoundLine(const std::string& log, const std::string& cause)
{
    const std::string line = "[Sound] No sound output: " + cause + "; the game runs silent.";
    EXPECT_NE(std::string::npos, log.find(line)) << log;
    const size_t first = log.find("No sound output");
    EXPECT_EQ(std::string::npos, log.find("No sound output", first + 1)) << "one line: " << log;
    EXPECT_EQ(std::string::npos, log.find("Cannot initialize Sound Driver")) << "no busy box";
}

TEST(DemoSoundDevice, WithoutADeviceTheGameRunsSilentWithOneLineAndNoBusyBox)
{
    const apptest::SharedRun& run = apptest::PlayShared({}, 5, 16667, {{"ALSOFT_DRIVERS", "none"}});
    ASSERT_EQ(0, run.result.exitCode) << run.result.output;
    EXPECT_EQ(std::string::npos, run.result.output.find("Cannot initialize Sound Driver")) << run.result.output;
    ExpectOneNoSoundLine(run.log, "no sound output device on this machine");
}

// The open blocks inside ALSA (the default PCM's file is a FIFO without a
// reader). The game gives up on the device after its wait, logs why, and
// plays on: every frame of the hero trace is there and the hero, walking
// north (W) from the first frame, moves on every frame after he set off.
TEST(DemoSoundDevice, ADeviceThatNeverAnswersLeavesTheGameSilentAndPlaying)
{
    apptest::DemoGame game;
    ASSERT_NO_FATAL_FAILURE(game.Build());
    const std::string fifo = game.Dir() / "never-read.pcm";
    ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0600));
    std::ofstream(game.Dir() / "asound.conf") << "pcm.!default {\n  type file\n  slave.pcm { type null }\n  file \""
                                                  << fifo << "\"\n  format \"raw\"\n}\n";
    constexpr uint32_t kFrames = 40;
    std::ofstream(game.Dir() / "input.txt") << "1 key " << apptest::kKeyW << " 1\n";
    const kootest::ChildResult run =
        game.Run(kFrames, 16667,
                 {{"ALSOFT_DRIVERS", "alsa"},
                  {"ALSA_CONFIG_PATH", game.Dir() / "asound.conf"},
                  {"KOO_INPUT_SCRIPT", "input.txt"},
                  {"KOO_HERO_TRACE", "1"}});
    ASSERT_EQ(0, run.exitCode) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("Cannot initialize Sound Driver")) << run.output;
    const std::string log = kootest::ReadFile(game.Dir() / "KOO.LOG");
    ExpectOneNoSoundLine(log, "the sound output device did not answer within 5 seconds");

    const std::map<uint32_t, apptest::TracePoint> trace = apptest::ReadTrace(log);
    uint32_t moving = 0;
    for (uint32_t frame = 0; frame < kFrames; ++frame)
    {
        ASSERT_EQ(1u, trace.count(frame)) << "frame " << frame << " traced";
        if (frame == 0) continue;
        const apptest::TracePoint& was = trace.at(frame - 1);
        const apptest::TracePoint& now = trace.at(frame);
        const float step = std::hypot(now.x - was.x, now.y - was.y);
        if (moving == 0 && step > 0.001f) moving = frame;
        if (moving != 0)
        {
            EXPECT_GT(step, 0.001f) << "frame " << frame << ": the hero walks on";
        }
    }
    EXPECT_NE(0u, moving) << "the hero walked";
    EXPECT_GT(trace.at(kFrames - 1).y, trace.at(0).y + 1.0f) << "north, by the walk";
}
}  // namespace demosounddevice
