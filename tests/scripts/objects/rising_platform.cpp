// Rising platforms on a kit world: the platform, its three loop objects and
// the two objects switched at the end are placed word objects, the hero is
// the kit hero. The turn and rise at fixed and changing frame times, the
// loop's spacing, the stop asked early, the final rise and its switches.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "ai/AIstack.h"
#include "ai/functions/AIFcolzones.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjorient.h"
#include "contentkit/BurstRailWriter.h"
#include "engine/OBJects/OBJgameobject.h"
#include "scripts/enemies/EnemyCommon.h"
#include "scripts/hero/HeroVars.h"
#include "scripts/objects/RisingPlatformVars.h"
#include "scripts/support/EncounterWorld.h"

namespace rising_platform_test
{
using namespace objects::risingplatform;
using encountertest::EncounterWorld;
using encountertest::V;

constexpr uint32_t kRun = 0x700001a5u, kPlainModel = 0x3d6b0b22u;
// The three loop objects take kLoopKey + 0 to 2, so the keys ending in 11, 12 and 13 belong to
// them and the switch keys start at 14.
constexpr uint32_t kPlatformKey = 0x3d6c2b10u, kLoopKey = 0x3d6c2b11u, kSwitchOnKey = 0x3d6c2b14u,
                   kSwitchOffKey = 0x3d6c2b15u;
constexpr float kFrame = herotest::kFrame;

// A world with one mechanism and the five objects it refers to by key. The objects and the model
// must be in place before Load; self is fetched after it and stays null until then.
struct Lift
{
    Lift()
    {
        auto add = [this](uint32_t key, V at, bool box = false) {
            herotest::HeroWorld::WordObject o{key, kPlainModel, {}};
            o.position = at;
            // Only the object switched on gets a box, as it is the one whose active collision
            // objects are asked for later.
            if (box) o.box = {-0.5f, -0.5f, 0.0f, 0.5f, 0.5f, 0.2f};
            w.e.world.wordObjects.push_back(o);
        };
        add(kPlatformKey, {4, 2, 1});
        // Heights -60, -30 and 0: the loop objects start 30 apart, the spacing the loop has to
        // keep.
        for (uint32_t i = 0; i < 3; ++i) add(kLoopKey + i, {4, 2, -60.0f + 30.0f * float(i)});
        add(kSwitchOnKey, {8, 2, 155}, true);
        add(kSwitchOffKey, {8, 4, 155});
        contentkit::EnemyModel m = contentkit::RisingPlatformModel();
        m.SetKey(mo_Platform, kPlatformKey);
        for (int32_t i = 0; i < 3; ++i) m.SetKey(mao_Loop, i, kLoopKey + uint32_t(i));
        m.SetKey(mo_SwitchOn, kSwitchOnKey);
        m.SetKey(mo_SwitchOff, kSwitchOffKey);
        w.AddMechanism(m, contentkit::kRisingPlatformModelKey, {0, 8, 0});
        w.Load();
        self = w.Mechanism(0);
    }
    OBJ_tdst_GameObject* O(uint32_t key) const { return w.e.world.Other(key); }
    Vars P() const { return Vars(AI_InstanceOfObject(self)); }
    // The height of the platform object, not of self, which is placed apart from it at (0, 8, 0).
    float Z() const { return enemy::PosOf(O(kPlatformKey)).z; }
    V Sight() const
    {
        V s{};
        AI_EvalFunc_OBJGetSight_C(O(kPlatformKey), &s);
        return s;
    }
    int32_t Phase() const { return P().Get(mi_Phase); }
    // Expected to be 1 while the platform turns and during the final rise, 0 in the loop and after
    // the end.
    int32_t HeroFlag() const { return w.e.world.Vars().Get(hero::b_KeepFather); }
    std::array<float, 3> Loops() const
    {
        std::array<float, 3> z{};
        for (uint32_t i = 0; i < 3; ++i) z[i] = enemy::PosOf(O(kLoopKey + i)).z;
        return z;
    }
    // Sends to the mechanism itself. The tests use 110 to start the run and 111 or 104 to ask for
    // the stop, then step frames for the message to take effect.
    void Tell(int32_t id, int32_t value3 = 0) const
    {
        AI_tdst_Message m{};
        m.l_Id = id;
        m.l_Int1 = value3;
        AI_EvalFunc_MSGSend_C(self, &m);
    }
    EncounterWorld w;
    OBJ_tdst_GameObject* self = nullptr;
};

// The counts follow from 4 units a second: 70 / 4 = 17.5 s, or 1050 frames. The half turn takes
// 1020 frames, so it is complete 30 frames, or 2 units, below the first stop.
TEST(RisingPlatform, AtSixtyFramesASecondItRisesFourSixtiethsAFrameTurnsInTenTwentyFramesAndStopsAtTenFifty)
{
    Lift l;
    const float z0 = l.Z();
    const V sight0 = l.Sight();
    EXPECT_FLOAT_EQ(l.P().Get(mf_FirstStop), z0 + 70.0f);
    EXPECT_FLOAT_EQ(l.P().Get(mf_FinalStop), z0 + 154.0f);
    l.Tell(110);
    int phase1 = -1, halfTurn = -1, phase2 = -1;
    // 1200 frames leave room beyond the expected 1050; if the loop phase is not reached, phase2
    // stays -1 and the check below reports it.
    for (int f = 0; f < 1200 && phase2 < 0; ++f)
    {
        const float before = l.Z();
        l.w.Frame();
        if (phase1 < 0 && l.Phase() == kTurning) phase1 = f;
        // The frame in which the phase changes is left out, because the platform does not rise in
        // it yet.
        if (phase1 >= 0 && f > phase1 && l.Phase() == kTurning)
        {
            ASSERT_NEAR(l.Z() - before, 4.0f / 60.0f, 1e-3f) << "frame " << f;
            ASSERT_EQ(l.HeroFlag(), 1) << "frame " << f;
        }
        // The bound lies just under pi, so rounding in the summed angle does not delay the hit.
        if (halfTurn < 0 && l.P().Get(mf_Angle) >= 3.14159f) halfTurn = f;
        if (l.Phase() == kLoop) phase2 = f;
    }
    ASSERT_GE(phase1, 0);
    ASSERT_GE(phase2, 0);
    EXPECT_NEAR(float(phase2 - phase1), 1050.0f, 1.0f);
    EXPECT_NEAR(float(halfTurn - phase1), 1020.0f, 1.0f);
    // One frame's rise is 0.0667, so the platform may be at most about one step off the stop.
    EXPECT_NEAR(l.Z(), z0 + 70.0f, 0.07f);
    // Half a turn: the sight is the reverse of the first one.
    EXPECT_NEAR(l.Sight().x, -sight0.x, 1e-4f);
    EXPECT_NEAR(l.Sight().y, -sight0.y, 1e-4f);
    EXPECT_EQ(l.HeroFlag(), 0);
    EXPECT_EQ(EncounterWorld::SlotKey(l.self, 4), kRun);
}

// Uneven frame times show whether each rise uses its own frame's time: after the 0.25 s start, the
// 0.1 s frame must lift 0.4, not the 1.0 that the first time would give.
TEST(RisingPlatform, EachFrameLiftsFourTimesItsOwnTimeWhateverTheFirstFrameTook)
{
    Lift l;
    l.Tell(110);
    // The run starts in a slow frame; the frames after it keep their own times.
    const float times[] = {0.25f, kFrame, 0.1f, 1.0f / 30.0f, kFrame, 0.05f};
    for (size_t i = 0; i < std::size(times); ++i)
    {
        const float before = l.Z();
        l.w.Frame(times[i]);
        // The first frame only starts the run, so no rise is expected from it however long it is.
        const float rise = i == 0 ? 0.0f : 4.0f * times[i];
        EXPECT_NEAR(l.Z() - before, rise, 1e-4f) << "frame " << i << " of " << times[i] << " s";
    }
}

TEST(RisingPlatform, TheLoopKeepsItsObjectsThirtyApartAndRecyclesTheLowestOnTop)
{
    Lift l;
    l.Tell(110);
    while (l.Phase() != kLoop) l.w.Frame();
    int recycled = 0;
    std::array<float, 3> before = l.Loops();
    // 20 s at one recycling every 7.5 s gives 2.67, hence two or three depending on where the loop
    // stands at the start.
    for (int f = 0; f < 20 * 60; ++f)
    {
        l.w.Frame();
        std::array<float, 3> z = l.Loops();
        // An ordinary step is about 0.07, so a climb of more than 1 in a frame can only be an
        // object put back on top.
        for (size_t i = 0; i < 3; ++i)
            if (z[i] > before[i] + 1.0f) ++recycled;
        // Kept before the sort: the comparison above goes object by object, and sorted heights
        // would lose which object is which.
        before = z;
        std::sort(z.begin(), z.end());
        ASSERT_NEAR(z[1] - z[0], 30.0f, 1e-3f) << "frame " << f;
        ASSERT_NEAR(z[2] - z[1], 30.0f, 1e-3f) << "frame " << f;
        // The margin of 0.1 covers one frame's movement past the bottom.
        ASSERT_GE(z[0], l.P().Get(mf_LoopBottom) - 0.1f) << "frame " << f;
    }
    // One every 7.5 s at 4 units a second.
    EXPECT_GE(recycled, 2);
    EXPECT_LE(recycled, 3);
    EXPECT_EQ(l.Phase(), kLoop) << "no stop asked: the loop goes on";
}

TEST(RisingPlatform, AStopAskedWhileTurningActsAfterOneMoreRecyclingThenTheFinalRiseSwitchesTheObjects)
{
    // Both ids must ask for the stop. Each gets a fresh world, since a run that has ended leaves
    // its objects switched.
    for (const int32_t stop : {111, 104})
    {
        Lift l;
        const float z0 = l.Z();
        EXPECT_TRUE(l.O(kSwitchOnKey)->ul_ControlFlags & OBJ_C_ControlFlag_NoDisplay) << "inactive from the start";
        EXPECT_EQ(AI_EvalFunc_COLGetActiveCobs_C(l.O(kSwitchOnKey)), 0);
        l.Tell(110);
        l.w.Run(2.0f);
        ASSERT_EQ(l.Phase(), kTurning);
        // Asked during the turn, the stop is only remembered: the flag is set after the next
        // frame, while the turn still runs to its end and the loop is entered.
        l.Tell(stop);
        l.w.Frame();
        EXPECT_EQ(l.P().Get(mb_StopAsked), 1);
        while (l.Phase() == kTurning) l.w.Frame();
        int recycled = 0;
        std::array<float, 3> before = l.Loops();
        int frames = 0;
        // The cap of 30 s keeps a stop that is not acted on from hanging the test; the phase check
        // below then fails.
        for (; l.Phase() == kLoop && frames < 30 * 60; ++frames)
        {
            l.w.Frame();
            const std::array<float, 3> z = l.Loops();
            for (size_t i = 0; i < 3; ++i)
                if (z[i] > before[i] + 1.0f) ++recycled;
            before = z;
        }
        ASSERT_EQ(l.Phase(), kFinalRise) << stop;
        EXPECT_EQ(recycled, 1) << stop;
        EXPECT_EQ(l.HeroFlag(), 1) << stop;
        // An emptied slot 4 marks the end of the run; the phase is not used for it.
        for (int f = 0; f < 30 * 60 && EncounterWorld::SlotKey(l.self, 4) == kRun; ++f)
        {
            l.w.Frame();
            // Checked each frame with a margin far below one step of 0.07, so overshooting the
            // stop and coming back would also fail.
            ASSERT_LE(l.Z(), z0 + 154.0f + 1e-3f);
        }
        EXPECT_EQ(EncounterWorld::SlotKey(l.self, 4), 0u) << stop;
        EXPECT_NEAR(l.Z(), z0 + 154.0f, 1e-3f) << stop;
        // The switches are mirrored: the first object becomes visible and regains its collision,
        // the second is hidden and has its AI disabled.
        EXPECT_FALSE(l.O(kSwitchOnKey)->ul_ControlFlags & OBJ_C_ControlFlag_NoDisplay) << stop;
        EXPECT_NE(AI_EvalFunc_COLGetActiveCobs_C(l.O(kSwitchOnKey)), 0) << stop;
        EXPECT_TRUE(l.O(kSwitchOffKey)->ul_ControlFlags & OBJ_C_ControlFlag_NoDisplay) << stop;
        EXPECT_TRUE(l.O(kSwitchOffKey)->ul_ControlFlags & OBJ_C_ControlFlag_AIDisabled) << stop;
        EXPECT_EQ(l.HeroFlag(), 0) << stop;
    }
}
}  // namespace rising_platform_test
