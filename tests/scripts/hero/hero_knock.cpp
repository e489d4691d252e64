// The knock-down reaction in the fight arena, reached as a fight reaches
// it: an enemy's blow of strength 4 throws the hero down (1803); on the
// ground it lies (1804), guards (1806) or gets up by the button pressed and
// whether the sword is drawn.

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

#include "ai/AIhandles.h"
#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFanim.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjposition.h"
#include "scripts/hero/HeroGround.h"
#include "scripts/hero/HeroProcs.h"
#include "scripts/encounters/EncounterAliases.h"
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
            {422, 30}, {423, 30}, {441, 6, 0, 0, false}, {442, 20, 0, 0, false}, {551, 20, 1}, {399},
            {552, 20, 1}, {553, 20, 1}, {554, 20, 1}, {555, 20, 1}, {556, 20, 1}, {435, 20, 1}};
}

/// The floor as an object of its own that can be taken away (the first
/// room box, an AI object).
constexpr uint32_t kFloorModel = 0x0d00f0a0u;
void MovableFloor(HeroWorld& w)
{
    w.room[0].modelKey = kFloorModel;
}

/// The thrower 2 m ahead, then the others.
std::vector<MATH_tdst_Vector> Enemies(std::vector<MATH_tdst_Vector> others)
{
    others.insert(others.begin(), Ahead(2.0f));
    return others;
}

/// The hero thrown down by the first enemy (2 m ahead) and lying on the
/// floor; drawn: in combat with the sword drawn first.
struct KnockArena : Arena
{
    /// others: further enemies, besides the one that throws.
    /// real: a real soldier besides them.
    explicit KnockArena(bool drawn, int32_t strength = 4, std::vector<MATH_tdst_Vector> others = {},
                        const std::optional<RealSoldier>& real = std::nullopt)
        : Arena(Enemies(others), {}, nullptr, KnockActions(), {}, MovableFloor, real)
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

TEST(HeroKnockDown, LyingTheHeroAttacksAnotherEnemyByItsQuarterWithinThreeMetres)
{
    // Lying on the floor in combat, the stick toward a second enemy: the
    // actor manager's search finds it along the stick within 3 m (not at
    // 4 m), the sword as kind 5 and the power as kind 6 (the second enemy a
    // real soldier, standing or weak). The sword's ground
    // attack by the quarter (551 front, 553 and 554 the sides, 552 behind)
    // turns the hero by pi for the front and behind and a quarter for the
    // sides; the power's (555, 556 behind) by nothing or pi; against a
    // finishable enemy (weak, taking interaction 4) the power plays the
    // quarter's finisher into 435 on the finishing behaviour.
    constexpr float kPi = 3.141593f, kHalf = 1.570796f;
    constexpr Arena::Foe I = Arena::Foe::Idle, W = Arena::Foe::Weak;
    struct Case
    {
        const char* name;
        MATH_tdst_Vector at;
        float stickX, stickY;
        int32_t button;
        Arena::Foe foe;
        bool found;
        int32_t action = 0, attackClass = 0;
        float turn = 0;
    };
    const Case cases[] = {
        {"the sword, to the right", {-2, 0, 0}, 1, 0, 2, I, true, 554, 1, kHalf},
        {"the sword, to the left", {2, 0, 0}, -1, 0, 2, I, true, 553, 2, -kHalf},
        {"the sword, behind", {0, 2, 0}, 0, -1, 2, I, true, 552, 2, kPi},
        {"the sword, ahead to the right", {-1, -2, 0}, 0.447214f, 0.894427f, 2, I, true, 551, 0, kPi},
        {"the sword, 4 m to the right", {-4, 0, 0}, 1, 0, 2, I, false},
        {"the power, to the right", {-2, 0, 0}, 1, 0, 3, I, true, 555, 1, 0},
        {"the power, behind", {0, 2, 0}, 0, -1, 3, I, true, 556, 2, kPi},
        {"the power, a finishable enemy to the right", {-2, 0, 0}, 1, 0, 3, W, true, 433, 1, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        KnockArena a(true, 4, {}, Arena::OpenSoldier(c.at));
        SightCamera camera;
        ASSERT_TRUE(a.UntilLying());
        a.List({a.enemies[0], a.Soldier()});
        a.Put(c.foe);
        a.w->pad.Stick(c.stickX, c.stickY);
        KnockPlay(a, 1);
        a.Press(c.button);
        if (!c.found)
        {
            EXPECT_NE(a.Opponent(), a.Soldier()) << "out of reach";
            continue;
        }
        EXPECT_EQ(a.Opponent(), a.Soldier());
        EXPECT_EQ(a.Action(), c.action);
        EXPECT_EQ(a.V().Get(mi_AttackClass), c.attackClass);
        EXPECT_NEAR(a.V().Get(mf_AttackTurn), c.turn, 1e-5f);
        if (c.foe == W)
        {
            EXPECT_EQ(a.Leading(), 435);
            EXPECT_EQ(a.V().Get(mi_BhvSubState), 1143);
            EXPECT_EQ(a.TrackKey(2), 0x0a000529u);
        }
    }
}
