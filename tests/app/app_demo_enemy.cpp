// The encounter managers in the demo room, played by the real game: the
// fight, sector, interactive-object and time-rewind managers are found by
// every script that asks for them by key (none logs it misses one), and
// each runs on its own object.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "app/support/DemoGame.h"
#include "demo/DemoEncounters.h"

// A named namespace: the unity build may compile this file with the other
// demo tests, whose file-local helpers have the same names.
namespace demoenemy
{
std::string KeyText(uint32_t key)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08x", key);
    return text;
}

TEST(DemoEncounters, EveryScriptFindsTheRoomsManagers)
{
    const apptest::SharedRun& run = apptest::ShortDemoRun();
    ASSERT_EQ(0, run.result.exitCode) << run.result.output;
    ASSERT_NE(run.log.find("AI demo: physics for 2 moving objects"), std::string::npos) << run.log;
    for (uint32_t key :
         {demo::kFightManagerKey, demo::kSectorManagerKey, demo::kIoManagerKey, demo::kRewindManagerKey})
        EXPECT_EQ(run.log.find("no object of key " + KeyText(key)), std::string::npos) << KeyText(key) << "\n" << run.log;
    // The managers' start-ups check that they run on the object of their key.
    EXPECT_EQ(run.log.find("runs on another object"), std::string::npos) << run.log;
    EXPECT_EQ(run.log.find("[Content error]"), std::string::npos) << run.log;
}
}  // namespace demoenemy
