// The hero's reactions and idle sequences on a kit-built hero: the tables
// the setup fills, the idle set's bounds and the draw of a reaction.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "ai/functions/AIFaction.h"
#include "scripts/hero/HeroProcs.h"
#include "scripts/support/HeroWorld.h"

using namespace hero;
using herotest::HeroWorld;

namespace
{
using herotest::kNoKey;

// The model is filled in before Load, while life is written after the first frame, so the value
// asked for replaces the one the setup left.
std::unique_ptr<HeroWorld> Standing(int32_t life = 100)
{
    auto w = std::make_unique<HeroWorld>();
    w->model.initWords[mb_Active.offset] = 1;
    w->model.initWords[mb_InputEnabled.offset] = 1;
    w->model.initWords[mk_FactoryKey.offset] = kNoKey;
    // A slab 10 by 10 and 0.2 thick with its top at height 0, where the hero stands.
    w->room = {{{0, 0, 0}, {-5, -5, -0.2f, 5, 5, 0}}};
    w->Load();
    w->Frame();
    w->Vars().Set(i_Life, life);
    return w;
}

TEST(HeroIdle, TheSetupFillsTheTablesAndSetsOneAndTenLoopToStepThree)
{
    auto w = Standing();
    Vars v = w->Vars();
    for (int32_t set = 0; set < 11; ++set)
        EXPECT_EQ(v.Get(ai_IdleLoopStep[uint32_t(set)]), set == 1 || set == 10 ? 3 : 0) << "set " << set;
    // Row 3, column 3 is the last step of set 3. The sequence test at the end plays this 37 once
    // despite its repeat count of 0.
    EXPECT_EQ(v.GetI(ai_IdleActions, 3, 3), 37);
    EXPECT_EQ(v.GetI(ai_IdleRepeats, 3, 3), 0);
    EXPECT_EQ(v.GetI(ai_IdleActions, 9, 12), -1);
    EXPECT_EQ(v.GetI(ai_ReactionB, 8, 0), 20);
    EXPECT_EQ(v.GetI(ai_ReactionA, 4, 2), 18);
}

TEST(HeroIdle, OnlySetsOneToTenAreTaken)
{
    auto w = Standing();
    Vars v = w->Vars();
    Kaelor_fnv_SetIdleSet(w->hero, 4);
    // The step is moved off 0 by hand, so that a refused set which still reset it would show.
    v.Set(i_IdleStep, 3);
    for (int32_t set : {0, 11, -1})
    {
        Kaelor_fnv_SetIdleSet(w->hero, set);
        EXPECT_EQ(v.Get(i_IdleSet), 4) << set;
        EXPECT_EQ(v.Get(i_IdleStep), 3) << set;
    }
    // 10 is the highest set taken, and taking a set starts it again from step 0.
    Kaelor_fnv_SetIdleSet(w->hero, 10);
    EXPECT_EQ(v.Get(i_IdleSet), 10);
    EXPECT_EQ(v.Get(i_IdleStep), 0);
}

TEST(HeroReactions, ARowWithOneActionAlwaysGivesItAndAnEmptyRowNone)
{
    auto w = Standing();
    Vars v = w->Vars();
    // The column is drawn, so a single try could give 0 by luck; twenty tries make a wrong draw
    // likely to show.
    for (int i = 0; i < 20; ++i)
    {
        // 7 lies outside the three columns, so finding it afterwards means nothing was drawn, and
        // finding 0 means the draw wrote it.
        v.Set(i_ReactionColB, 7);
        Kaelor_fnv_RequestReactionEx(w->hero, 8, 1, 1.0f);
        EXPECT_EQ(v.Get(i_ReactionColB), 0) << "draw " << i;
        v.Set(i_ReactionColA, 7);
        Kaelor_fnv_RequestReaction(w->hero, 0, 0.5f);
        EXPECT_EQ(v.Get(i_ReactionColA), 0) << "draw " << i;
    }
    // With -2 in all three cells the row has nothing to draw. The request still stores the row
    // number but leaves the column alone.
    for (int32_t c = 0; c < 3; ++c) v.SetI(ai_ReactionA, 3, c, -2);
    v.Set(i_ReactionColA, 7);
    Kaelor_fnv_RequestReaction(w->hero, 3, 0.5f);
    EXPECT_EQ(v.Get(i_ReactionColA), 7) << "no cell taken";
    EXPECT_EQ(v.Get(i_ReactionRowA), 3);
    Kaelor_fnv_RequestReaction(w->hero, 9, 0.5f);  // beyond the table's rows
    EXPECT_EQ(v.Get(i_ReactionColA), 7);
    // A start of 0 keeps the row for later and draws nothing.
    v.Set(i_ReactionColB, 7);
    Kaelor_fnv_RequestReactionEx(w->hero, 1, 0, 2.0f);
    EXPECT_EQ(v.Get(i_ReactionRowB), 1);
    EXPECT_EQ(v.Get(i_ReactionColB), 7);
}

}  // namespace

namespace
{
/// A standing hero whose standing and idle actions play once in six frames.
std::unique_ptr<HeroWorld> Idling(int32_t life)
{
    auto w = std::make_unique<HeroWorld>();
    // The 6 is the length in frames and the false keeps the action from looping. An action has to
    // end for the sequence to move on.
    w->model.actions = {{0}, {1, 6, 0, 0, false}, {59}, {523}, {524}};
    w->model.initWords[mb_Active.offset] = 1;
    w->model.initWords[mb_InputEnabled.offset] = 1;
    w->model.initWords[mk_FactoryKey.offset] = kNoKey;
    for (uint16_t a : {24, 25, 29, 37, 38, 39, 40}) w->model.actions.push_back({a, 6, 0, 0, false});
    w->room = {{{0, 0, 0}, {-5, -5, -0.2f, 5, 5, 0}}};
    w->Load();
    w->Frame();
    w->Vars().Set(i_Life, life);
    return w;
}

// One distinct moment of the sequence. Comparing all three fields keeps the two plays of 24 apart,
// as they differ only in the repeat.
struct IdlePlay
{
    int32_t step, repeat, action;
    bool operator==(const IdlePlay&) const = default;
};

TEST(HeroIdle, TheSequenceStepsThroughItsRepeatsAndAWeakHeroSkipsToTheTiredStep)
{
    // Set 3 is 1, 24, 38, 37 played 1, 2, 1 and 0 times: a repeat count of
    // 0 still plays once. Under 25 life the first pass goes from the
    // standing step to step 2 with the tired action 29.
    const struct
    {
        // 25 and 24 sit on either side of the limit: 25 still plays the full sequence, while 24
        // leaves out step 1 and both plays of 24.
        int32_t life;
        std::vector<IdlePlay> plays;
    } cases[] = {
        {100, {{0, 0, 1}, {1, 0, 24}, {1, 1, 24}, {2, 0, 38}, {3, 0, 37}}},
        {25, {{0, 0, 1}, {1, 0, 24}, {1, 1, 24}, {2, 0, 38}, {3, 0, 37}}},
        {24, {{0, 0, 1}, {2, 0, 29}, {3, 0, 37}}},
    };
    for (const auto& c : cases)
    {
        auto w = Idling(c.life);
        Kaelor_fnv_SetIdleSet(w->hero, 3);
        Vars v = w->Vars();
        std::vector<IdlePlay> seen;
        // Stops once 37 is seen, the last action of the set, and gives up after 600 frames so that
        // a stuck sequence fails instead of hanging.
        for (int i = 0; i < 600 && (seen.empty() || seen.back().action != 37); ++i)
        {
            // The animation advances first, so the frame that follows can see an action that has
            // just ended.
            w->Animate();
            w->Frame();
            const IdlePlay p{v.Get(i_IdleStep), v.Get(i_IdleRepeat), AI_EvalFunc_ACTGetAction_C(w->hero)};
            // An action lasts several frames, so an entry is added only when step, repeat or
            // action changes.
            if (seen.empty() || !(seen.back() == p)) seen.push_back(p);
        }
        // An assert, because the loop below indexes both lists with the same counter.
        ASSERT_EQ(seen.size(), c.plays.size()) << "life " << c.life;
        for (size_t i = 0; i < seen.size(); ++i)
        {
            EXPECT_EQ(seen[i].step, c.plays[i].step) << "life " << c.life << " play " << i;
            EXPECT_EQ(seen[i].repeat, c.plays[i].repeat) << "life " << c.life << " play " << i;
            EXPECT_EQ(seen[i].action, c.plays[i].action) << "life " << c.life << " play " << i;
        }
    }
}
}  // namespace
