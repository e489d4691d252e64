// The knock-down reaction in the fight arena, reached as a fight reaches
// it: an enemy's blow of strength 4 throws the hero down (1803); on the
// ground it lies (1804), guards (1806) or gets up by the button pressed and
// whether the sword is drawn.

#include <gtest/gtest.h>

#include <vector>

#include "ai/AIhandles.h"
#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFanim.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjposition.h"
#include "scripts/hero/HeroPending.h"
#include "scripts/hero/HeroProcs.h"
#include "scripts/support/HeroWorld.h"
#include "hero_fight_arena.h"

using namespace hero;
using namespace fighttest;

namespace
{
constexpr uint32_t kKnockDownKey = 0x330008d9u, kCombatKey = 0x057ccb4du;

/// Frames as the engine runs them: the animation steps (actions play and
/// end), the AI pass, the collision steps.
void KnockPlay(Arena& a, int n)
{
    for (int i = 0; i < n; ++i)
    {
        a.w->Animate();
        a.w->Frame(kFrame);
        a.w->Collide();
    }
}

/// The throw 418 in two items (the second is the landing on the ground),
/// the ways up played once.
std::vector<contentkit::HeroAction> KnockActions()
{
    return {{418, 10, 0, 0, false, {{10, 0}}}, {419, 10, 0, 0, false, {{10, 0}}}, {421, 10, 0, 0, false},
            {422, 30}, {423, 30}, {441, 6, 0, 0, false}, {442, 20, 0, 0, false}, {551, 20, 1}, {399}};
}

/// The floor as an object of its own that can be taken away (the first
/// room box, an AI object).
constexpr uint32_t kFloorModel = 0x0d00f0a0u;
void MovableFloor(HeroWorld& w)
{
    w.room[0].modelKey = kFloorModel;
}

/// The hero thrown down by the first enemy (2 m ahead) and lying on the
/// floor; drawn: in combat with the sword drawn first.
struct KnockArena : Arena
{
    explicit KnockArena(bool drawn, int32_t strength = 4)
        : Arena({Ahead(2.0f)}, {}, nullptr, KnockActions(), {}, MovableFloor)
    {
        if (drawn) EnterCombat(enemies[0]);
        AI_tdst_Message m{};
        m.ul_Sender = AI_ObjectToValue(enemies[0]);
        m.l_Id = 1;
        m.l_Int1 = 4 | 1 << 4 | strength << 8 | 1 << 12;  // a blow of that strength
        m.f_Float1 = 10.0f;
        AI_EvalFunc_MSGSend_C(w->hero, &m);
        KnockPlay(*this, 1);
    }
    /// Frames until the hero lies on the floor, at most n; true when it does.
    bool UntilLying(int n = 60)
    {
        for (int i = 0; i < n && V().Get(mi_BhvSubState) != 1804; ++i) KnockPlay(*this, 1);
        return V().Get(mi_BhvSubState) == 1804;
    }
};

TEST(HeroKnockDown, TheThrownHeroLiesDownWhenTheThrowReachesTheGround)
{
    KnockArena a(false);
    ASSERT_EQ(a.TrackKey(2), kKnockDownKey);
    EXPECT_EQ(a.V().Get(mi_BhvSubState), 1803);
    EXPECT_EQ(a.Action(), 418);
    ASSERT_TRUE(a.UntilLying());
    EXPECT_EQ(a.V().Get(mi_BhvState), 18);
    EXPECT_EQ(a.V().Get(i_State), 18);
}

TEST(HeroKnockDown, ASheathedAttackFromTheGroundDrawsLyingAndKeepsLying)
{
    KnockArena a(false);
    ASSERT_TRUE(a.UntilLying());
    ASSERT_EQ(a.V().Get(b_SwordDrawn), 0);
    a.Press(2);
    EXPECT_EQ(a.Leading(), 442);
    EXPECT_EQ(a.V().Get(mi_BhvSubState), 1804) << "still lying";
    EXPECT_EQ(a.TrackKey(2), kKnockDownKey);
}

TEST(HeroKnockDown, ADrawnAttackWithoutTargetGetsUpIntoCombat)
{
    KnockArena a(true);
    ASSERT_TRUE(a.UntilLying());
    ASSERT_EQ(a.V().Get(b_SwordDrawn), 1);
    a.Best(nullptr);
    a.Press(2);
    EXPECT_EQ(a.Action(), 551);
    EXPECT_EQ(a.V().Get(mi_BhvState), 10);
    EXPECT_EQ(a.V().Get(mi_BhvSubState), 1808);
    EXPECT_EQ(a.TrackKey(2), kCombatKey);
    EXPECT_EQ(a.Opponent(), nullptr);
}

TEST(HeroKnockDown, TheJumpAloneGetsUpIntoMovementOrTheStance)
{
    for (const bool drawn : {false, true})
    {
        KnockArena a(drawn);
        ASSERT_TRUE(a.UntilLying()) << drawn;
        a.Press(0);
        if (drawn)
        {
            EXPECT_EQ(a.TrackKey(2), kCombatKey);
            EXPECT_EQ(a.Action(), 450);
            EXPECT_EQ(a.V().Get(mi_BhvSubState), 1106);
        }
        else
        {
            EXPECT_NE(a.TrackKey(2), kKnockDownKey);
            EXPECT_NE(a.V().Get(i_State), 18) << "up into movement";
        }
    }
}

TEST(HeroKnockDown, TheGuardHeldOnTheGroundGuardsAndLettingGoLiesAgain)
{
    KnockArena a(true);
    ASSERT_TRUE(a.UntilLying());
    a.w->pad.Button(5, true);
    KnockPlay(a, 2);
    EXPECT_EQ(a.V().Get(mi_BhvSubState), 1806);
    EXPECT_EQ(a.Action(), 423);
    a.w->pad.Button(5, false);
    KnockPlay(a, 2);
    EXPECT_EQ(a.V().Get(mi_BhvSubState), 1804);
    EXPECT_EQ(a.Action(), 422);
}

TEST(HeroKnockDown, TheHardestThrowFallsOnceItIsPastItsFourthFrameWithoutGround)
{
    for (const bool ground : {true, false})
    {
        KnockArena a(false, 5);
        ASSERT_EQ(a.Action(), 419) << "a blow of strength 5";
        ASSERT_EQ(a.V().Get(mi_BhvSubState), 1803);
        if (!ground)
        {
            // The floor gives way under the thrown hero.
            const MATH_tdst_Vector away{0, 0, -50};
            AI_EvalFunc_OBJSetPos_C(a.w->room[0].object, &away);
        }
        float frame = 0.0f;
        for (int i = 0; i < 9 && a.Action() == 419; ++i)
        {
            a.w->Animate();
            frame = AI_EvalFunc_ANIGetFrame_C(a.w->hero, 0);  // the frame the AI pass sees
            a.w->Frame(kFrame);
            a.w->Collide();
        }
        if (ground)
        {
            EXPECT_EQ(a.Action(), 419) << "still in its first item on the floor";
            EXPECT_EQ(a.V().Get(mi_BhvSubState), 1803);
            continue;
        }
        EXPECT_GT(frame, 4.0f) << "not before its fifth frame";
        EXPECT_LE(frame, 5.0f) << "as soon as it is past the fourth";
        EXPECT_EQ(a.Leading(), 399);
        EXPECT_EQ(a.V().Get(i_State), 4) << "falling";
        EXPECT_NE(a.TrackKey(2), kKnockDownKey);
    }
}
}  // namespace
