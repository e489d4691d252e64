// The hero's frame keeps whether input action 5 is held since its press,
// read from the pad through the hero's own input tests.

#include <gtest/gtest.h>

#include <memory>

#include "scripts/hero/HeroProcs.h"
#include "scripts/support/HeroWorld.h"

using namespace hero;
using herotest::HeroWorld;

namespace frameaction5
{
constexpr float kTick = 1.0f / 60.0f;

TEST(HeroFrame, Action5IsHeldFromItsPressUntilItsReleaseAndOnlyWithTheControlsOn)
{
    auto w = std::make_unique<HeroWorld>();
    w->model.initWords[mb_Active.offset] = 1;
    w->model.initWords[mb_InputEnabled.offset] = 1;
    w->model.initWords[mk_FactoryKey.offset] = 0xFFFFFFFFu;
    w->Load();
    w->Frame(kTick);
    ASSERT_EQ(w->Vars().Get(b_ControlsEnabled), 1);
    EXPECT_EQ(w->Vars().Get(b_Action5Held), 0);
    w->pad.Button(5, true);
    w->Frame(kTick);
    EXPECT_EQ(w->Vars().Get(b_Action5Held), 1) << "the press";
    for (int i = 0; i < 5; ++i) w->Frame(kTick);
    EXPECT_EQ(w->Vars().Get(b_Action5Held), 1) << "held";
    w->pad.Button(5, false);
    w->Frame(kTick);
    EXPECT_EQ(w->Vars().Get(b_Action5Held), 0) << "the release";

    // With the controls off a press is not taken, and one held is let go.
    Kaelor_fnv_EnableControls(w->hero, 0);
    w->pad.Button(5, true);
    w->Frame(kTick);
    w->Frame(kTick);
    EXPECT_EQ(w->Vars().Get(b_Action5Held), 0) << "pressed with the controls off";
    w->pad.Button(5, false);
    w->Frame(kTick);
    Kaelor_fnv_EnableControls(w->hero, 1);
    w->pad.Button(5, true);
    w->Frame(kTick);
    ASSERT_EQ(w->Vars().Get(b_Action5Held), 1);
    Kaelor_fnv_EnableControls(w->hero, 0);
    w->Frame(kTick);
    EXPECT_EQ(w->Vars().Get(b_Action5Held), 0) << "held while the controls go off";
}
}  // namespace frameaction5
