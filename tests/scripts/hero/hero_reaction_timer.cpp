// The reaction timer run by the hero's frame: a table-A hold that runs out
// is cleared and asks for a table-B reaction of the last row; a table-B hold
// asks again each time it runs out, with a new hold of 1 to 5 s; nothing
// runs while a script has the control (state 17).

#include <gtest/gtest.h>

#include <memory>

#include "ai/AIhandles.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFtime.h"
#include "scripts/hero/HeroProcs.h"
#include "scripts/support/HeroWorld.h"

using namespace hero;
using herotest::HeroWorld;

namespace reactiontimer
{
constexpr float kTick = 0.05f;

std::unique_ptr<HeroWorld> Standing()
{
    auto w = std::make_unique<HeroWorld>();
    w->room = {HeroWorld::Floor()};
    w->model.initWords[mb_Active.offset] = 1;
    w->model.initWords[mb_InputEnabled.offset] = 1;
    w->model.initWords[mk_FactoryKey.offset] = herotest::kNoKey;
    w->Load();
    w->Frame(kTick);
    return w;
}

/// Frames until the reaction time changes (at most the seconds); the time
/// the frames took.
float UntilRequested(HeroWorld& w, float seconds)
{
    const float start = AI_EvalFunc_TIMEGet_C(), asked = w.Vars().Get(f_ReactionTime);
    for (int i = 0; i < int(seconds / kTick) + 1 && w.Vars().Get(f_ReactionTime) == asked; ++i) w.Frame(kTick);
    return AI_EvalFunc_TIMEGet_C() - start;
}

TEST(HeroReactionTimer, ARunOutTableAHoldIsClearedAndAsksForTheLastTableBRow)
{
    auto w = Standing();
    Vars v = w->Vars();
    Kaelor_fnv_RequestReactionEx(w->hero, 8, 0, 0.0f);  // the row only: nothing plays, no hold
    Kaelor_fnv_RequestReaction(w->hero, 2, 0.5f);
    const float asked = v.Get(f_ReactionTime);
    ASSERT_EQ(v.Get(i_ReactionRowB), 8);
    ASSERT_EQ(v.Get(f_ReactionHoldB), 0.0f);
    const float waited = UntilRequested(*w, 1.0f);
    EXPECT_NEAR(waited, 0.5f, kTick + 1e-4f);
    EXPECT_EQ(v.Get(f_ReactionHoldA), 0.0f);
    EXPECT_EQ(v.Get(i_ReactionRowB), 8);
    EXPECT_EQ(v.Get(i_ReactionColB), 0) << "row 8 has one action";
    EXPECT_GT(v.Get(f_ReactionTime), asked);
    EXPECT_GE(v.Get(f_ReactionHoldB), 1.0f);
    EXPECT_LE(v.Get(f_ReactionHoldB), 5.0f);
}

TEST(HeroReactionTimer, ATableBHoldAsksAgainEachTimeItRunsOut)
{
    auto w = Standing();
    Vars v = w->Vars();
    Kaelor_fnv_RequestReactionEx(w->hero, 5, 1, 0.3f);
    EXPECT_NEAR(UntilRequested(*w, 1.0f), 0.3f, kTick + 1e-4f);
    for (int k = 0; k < 3; ++k)
    {
        const float hold = v.Get(f_ReactionHoldB);
        ASSERT_GE(hold, 1.0f) << k;
        ASSERT_LE(hold, 5.0f) << k;
        EXPECT_NEAR(UntilRequested(*w, 6.0f), hold, kTick + 1e-4f) << k;
        EXPECT_EQ(v.Get(i_ReactionRowB), 5);
    }
}

TEST(HeroReactionTimer, NothingRunsWhileAScriptHasTheControl)
{
    auto w = Standing();
    AI_tdst_Message m{};
    m.ul_Sender = AI_ObjectToValue(w->caster);
    m.l_Id = 7;
    m.l_Int1 = 2;
    AI_EvalFunc_MSGSend_C(w->hero, &m);
    w->Frame(kTick);
    Vars v = w->Vars();
    ASSERT_EQ(v.Get(i_State), 17);
    Kaelor_fnv_RequestReaction(w->hero, 2, 0.2f);
    const float asked = v.Get(f_ReactionTime);
    for (int i = 0; i < 20; ++i) w->Frame(kTick);
    EXPECT_EQ(v.Get(f_ReactionHoldA), 0.2f);
    EXPECT_EQ(v.Get(f_ReactionTime), asked);
}
}  // namespace reactiontimer
