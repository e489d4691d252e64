// The hero's state restore (event 7 of the kit model, sent while time
// rewinds): a rewind over the engine's time recorder puts back the hero's
// recorded variables, among them the weapons' switches, but not the
// weapons' own hit zones; only the rewind's last step, where the recorder
// has run out, re-applies every weapon slot from the switches.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "ai/functions/AIFcolzones.h"
#include "ai/functions/AIFobjflags.h"
#include "pc/TIMframe.h"
#include "scripts/hero/HeroProcs.h"
#include "scripts/hero/HeroVars.h"
#include "scripts/support/HeroWorld.h"

using namespace hero;
using herotest::HeroWorld;

namespace restorestate
{
constexpr uint32_t kRestore = 0x33001127u;
constexpr int32_t kBladeBit = 8;  ///< the active-zone bit of a weapon's hit zone (zone 3)

HeroWorld::DetectionZone Blade()
{
    return {3, {0x04, 2, 0, 0, "blade", {0, 0, 0.4f, 0.1f}}};
}

/// The hero with its three weapons, whose AI state the time recorder keeps
/// (extra flag 0x1000) and whose model restores its state on event 7 (or
/// has no event 7).
std::unique_ptr<HeroWorld> Armed(bool restores)
{
    auto w = std::make_unique<HeroWorld>();
    for (uint32_t key : {0x057cc7ffu, 0x057cc800u, 0x33000a12u}) w->markers.push_back({key, nullptr, {Blade()}});
    w->room = {HeroWorld::Floor()};
    if (restores)
    {
        w->model.rewindKey = kRestore;
        w->model.functionKeys.push_back(kRestore);
    }
    w->model.initWords[mb_Active.offset] = 1;
    w->model.initWords[mb_InputEnabled.offset] = 1;
    w->model.initWords[mk_FactoryKey.offset] = herotest::kNoKey;
    w->Load();
    w->Frame();
    AI_EvalFunc_OBJSetExtraFlags_C(w->hero, 0x1000, 0);
    w->recorder.RemoveObject(w->hero);
    w->recorder.AddObject(w->hero);
    return w;
}

/// Tenths of a second recorded, frame by frame as the engine's loop records.
void Record(HeroWorld& w, int tenths)
{
    for (int i = 0; i < tenths; ++i)
    {
        TIM_gull_TimeUs += 100000;
        w.Frame(0.1f);
        w.recorder.Update();
    }
}

TEST(HeroRestoreState, OnlyTheRewindsLastStepSwitchesTheWeaponsBackAsTheRecordedSwitchesSay)
{
    const uint64_t frameUs = TIM_gull_FrameTimeUs, timeUs = TIM_gull_TimeUs;
    for (bool restores : {true, false})
    {
        SCOPED_TRACE(restores ? "with the restore" : "without an event 7");
        auto w = Armed(restores);
        Vars v = w->Vars();
        OBJ_tdst_GameObject* sword = v.Object(mao_WeaponObjects[0]);
        ASSERT_NE(sword, nullptr);
        const auto bladeOn = [&] { return (AI_EvalFunc_COLGetActiveZones_C(sword) & kBladeBit) != 0; };
        // Two seconds recorded with the sword's hit zone on, half a second
        // with it off.
        TIM_gull_FrameTimeUs = 100000;
        Kaelor_fn_SetWeaponActivation(w->hero, 0, 1);
        w->recorder.Start();
        Record(*w, 20);
        Kaelor_fn_SetWeaponActivation(w->hero, 0, 0);
        Record(*w, 5);
        w->recorder.Stop();
        ASSERT_FALSE(bladeOn());
        // The whole history rewound at 60 frames a second: the recorded
        // switch comes back at once, the hit zone only with the last step.
        w->recorder.StartRewind();
        TIM_gull_FrameTimeUs = 16667;
        int steps = 0;
        bool switchBack = false;
        while (w->recorder.IsRewinding() && steps < 1000)
        {
            w->recorder.RewindStep();
            ++steps;
            switchBack = switchBack || v.Get(mab_WeaponActive[0]) == 1;
            if (w->recorder.IsRewinding())
            {
                ASSERT_FALSE(bladeOn()) << "step " << steps;
            }
        }
        ASSERT_FALSE(w->recorder.IsRewinding());
        EXPECT_GT(steps, 100);
        EXPECT_TRUE(switchBack);
        EXPECT_EQ(v.Get(mab_WeaponActive[0]), 1);
        EXPECT_EQ(bladeOn(), restores);
        TIM_gull_FrameTimeUs = frameUs;
        TIM_gull_TimeUs = timeUs;
    }
}
}  // namespace restorestate
