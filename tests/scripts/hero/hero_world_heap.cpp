// A kit-built world with the hero loaded through the object reader, started
// (animation attached, event 5, frames) and removed leaves the engine's heap
// as it found it: the AI objects run the instances the reader loaded with
// them, and everything made for them goes with them, the bones of a
// skeleton too.

#include <gtest/gtest.h>

#include <functional>

#include "scripts/support/HeroWorld.h"
#include "support/TestSupport.h"

using herotest::HeroWorld;

namespace
{
struct Case
{
    const char* name;
    std::function<void(HeroWorld&)> setUp;
};

void RunWorld(const Case& c)
{
    HeroWorld w;
    c.setUp(w);
    w.Load();
    for (int i = 0; i < 3; ++i) w.Frame();
}
}  // namespace

TEST(HeroWorldHeap, LoadingRunningAndRemovingTheWorldLeavesTheEngineHeapAsItWas)
{
    const Case cases[] = {
        {"hero and caster", [](HeroWorld&) {}},
        {"no action kit", [](HeroWorld& w) { w.model.actions.clear(); }},
        // The template bones come in by the skeleton group's reference only.
        {"hero with the kit skeleton", [](HeroWorld& w) { w.WithSkeleton(); }},
        {"room with an AI box and another AI object",
         [](HeroWorld& w) {
             HeroWorld::RoomBox floor{{0, 0, 0}, {-5, -5, -0.2f, 5, 5, 0}};
             HeroWorld::RoomBox crate{{2, 0, 0}, {-0.5f, -0.5f, 0, 0.5f, 0.5f, 1}};
             crate.modelKey = 0x3d0f0001u;
             w.room = {floor, crate};
             w.wordObjects.push_back({0x3d0f0002u, 0x3d0f0003u, {}});
         }},
    };
    for (const Case& c : cases)
    {
        // The first run makes what the engine makes once on first use.
        ASSERT_NO_FATAL_FAILURE(RunWorld(c)) << c.name;
        const uint32_t before = SettledLiveBlocks();
        ASSERT_NO_FATAL_FAILURE(RunWorld(c)) << c.name;
        EXPECT_EQ(SettledLiveBlocks(), before) << c.name;
    }
}
