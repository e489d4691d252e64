// The demo started headless on a machine without a sound output device (the
// audio library given no backend to list one): the game runs silent, asks
// nobody to free a device that does not exist, and says why once.

#include "app/support/DemoGame.h"

#include <gtest/gtest.h>

#include <string>

TEST(DemoSoundDevice, WithoutADeviceTheGameRunsSilentWithOneLineAndNoBusyBox)
{
    const apptest::SharedRun& run = apptest::PlayShared({}, 5, 16667, {{"ALSOFT_DRIVERS", "none"}});
    ASSERT_EQ(0, run.result.exitCode) << run.result.output;
    EXPECT_EQ(std::string::npos, run.result.output.find("Cannot initialize Sound Driver")) << run.result.output;
    EXPECT_EQ(std::string::npos, run.log.find("Cannot initialize Sound Driver")) << "no busy box";
    const std::string line = "[Sound] No sound output: no sound output device on this machine; the game runs silent.";
    EXPECT_NE(std::string::npos, run.log.find(line)) << run.log;
    const size_t first = run.log.find("No sound output");
    EXPECT_EQ(std::string::npos, run.log.find("No sound output", first + 1)) << "one line: " << run.log;
}
