// The kit worlds the script tests run in: what every one of them starts from
// and what its teardown gives back.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFmath.h"
#include "anim/ACTkit.h"
#include "anim/ANIplayer.h"
#include "platform/crt/CRTrand.h"
#include "scripts/support/CameraHost.h"
#include "scripts/support/CompanionWorld.h"
#include "scripts/support/EncounterWorld.h"
#include "sound/SNDmaths.h"

namespace
{
/// What a script draws from the shared generator: six numbers.
std::vector<int32_t> Draws()
{
    std::vector<int32_t> out;
    for (int i = 0; i < 6; ++i) out.push_back(AI_EvalFunc_MATHRandInt_C(0, 30000));
    return out;
}

struct KitWorldCase
{
    const char* name;
    /// Builds and loads the world, answers the draws a test would make in
    /// it, then tears it down.
    std::function<std::vector<int32_t>()> drawIn;
};

template <class World>
std::vector<int32_t> DrawIn()
{
    World w;
    w.Load();
    return Draws();
}

class KitWorldSeed : public testing::TestWithParam<KitWorldCase>
{
};

// The sound layer seeds the generator from the clock, and earlier tests draw
// from it: neither may change what a test draws in a new world.
TEST_P(KitWorldSeed, AWorldsDrawsAreTheSameWhateverCameBefore)
{
    SeedSoundRandom();
    const std::vector<int32_t> first = GetParam().drawIn();
    for (int i = 0; i < 7; ++i) CRT_rand();
    CRT_srand(0x1234567u);
    const std::vector<int32_t> second = GetParam().drawIn();
    EXPECT_EQ(first, second);
}

INSTANTIATE_TEST_SUITE_P(
    Kits, KitWorldSeed,
    testing::Values(KitWorldCase{"Hero", &DrawIn<herotest::HeroWorld>},
                    KitWorldCase{"Enemies", &DrawIn<enemytest::EnemyWorld>},
                    KitWorldCase{"Companion", &DrawIn<companiontest::CompanionWorld>},
                    KitWorldCase{"Camera", &DrawIn<camtest::CameraHost>}),
    [](const testing::TestParamInfo<KitWorldCase>& info) { return std::string(info.param.name); });

// An animated object holds its action kit from the world's load on, as the
// engine attaches every animated object before the start events: a world
// torn down before or after its first animation step releases its one
// reference (the sanitizers of the dev build see a second release of the
// kit's shared track lists).
TEST(KitWorldTeardown, AnAnimatedObjectReleasesOnlyTheKitReferencesItHolds)
{
    for (int steps : {0, 1})
    {
        SCOPED_TRACE("animation steps before the teardown: " + std::to_string(steps));
        companiontest::CompanionWorld w;
        w.Load();
        for (int i = 0; i < steps; ++i) w.Frame();
        ANI_tdst_Anim* anim = ANI_GetAnim(w.c);
        ASSERT_NE(anim, nullptr);
        ASSERT_NE(anim->pst_ActionKit, nullptr);
        EXPECT_EQ(anim->pst_ActionKit->w_NbRefs, 1);
        EXPECT_NE(anim->uc_Flags & 0x04, 0);
    }
}
}  // namespace

TEST(KitWorldActions, AKitObjectsActionReportsItsEndOnlyWhenItDoesNotLoop)
{
    // A kit object with no AI of its own (AddOther's content empty): the
    // action is set through the AI function and the frames run it.
    const struct
    {
        bool loops;
        uint16_t frames;
    } cases[] = {{false, 6}, {false, 20}, {true, 6}};
    for (const auto& c : cases)
    {
        encountertest::EncounterWorld w;
        const std::vector<contentkit::EnemyAction> kit{contentkit::EnemyAction(0, true, 30),
                                                       contentkit::EnemyAction(1, c.loops, c.frames)};
        const size_t i = w.e.AddOther(contentkit::EnemyModel{}, 0x3d6cf00fu, {6, 0, 0}, 0.5f, kit);
        w.Load();
        OBJ_tdst_GameObject* o = w.e.others.at(i);
        AI_EvalFunc_ACTSetAction_C(o, 1);
        int ended = -1;
        for (int f = 1; f <= 3 * c.frames && ended < 0; ++f)
        {
            w.Frame();
            if (AI_EvalFunc_ACTGetStateBit_C(o)) ended = f;
        }
        EXPECT_EQ(AI_EvalFunc_ACTGetAction_C(o), 1);
        if (c.loops)
        {
            EXPECT_EQ(ended, -1) << "a looping action never ends";
            continue;
        }
        EXPECT_GE(ended, int(c.frames)) << c.frames;
        EXPECT_LE(ended, int(c.frames) + 1) << c.frames;
    }
}
