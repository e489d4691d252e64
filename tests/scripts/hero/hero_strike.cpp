// The hero's weapons sweeping kit fighters' target zones: the hit window
// opened by the action's event message, the sword carried across the
// targets between two collision steps, the fight manager delivering the
// blows (a kit fighter keeps them in its messages, a real soldier answers
// them by its own hurt rules); breakables are real three-hit breakables of a
// hardness.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "ai/AIhandles.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjorient.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIFtime.h"
#include "contentkit/ReservoirWriter.h"
#include "scripts/encounters/objects/ThreeHitBreakableVars.h"
#include "scripts/encounters/EncounterAliases.h"
#include "scripts/enemies/soldier/VeshManVars.h"
#include "hero_fight_arena.h"
#include "hero_tone_bank.h"

using namespace hero;
using namespace fighttest;

namespace strike_test
{
constexpr uint32_t kBreakableModel = 0x32002a41u;
constexpr uint16_t kStrength = 3, kDirection = 2;
constexpr uint16_t kItemKey = kStrength | kDirection << 5;
constexpr int32_t kNoGauges[4] = {0, 4, 0, 0};

/// The combo's attacks with the strength and direction of their blow.
std::vector<contentkit::HeroAction> Blows()
{
    std::vector<contentkit::HeroAction> actions;
    for (int32_t a : kCombo) actions.push_back({uint16_t(a), 60, kAttackFlags, kItemKey});
    return actions;
}

OBJ_tdst_GameObject* Sword(const Arena& a)
{
    return a.V().Object(mao_WeaponObjects[0]);
}

/// The action's event message opening (213) or closing (214) slot 0's hit
/// window.
void Window(Arena& a, bool open)
{
    AI_tdst_Message m{};
    m.ul_Sender = AI_ObjectToValue(a.w->hero);
    m.l_Id = 2;
    m.l_Int1 = open ? 213 : 214;
    AI_EvalFunc_MSGSend_C(a.w->hero, &m);
    a.Frames(1);
}

/// The sword level, its blade pointing ahead (-y) from its hilt at.
void Place(Arena& a, const MATH_tdst_Vector& at)
{
    const MATH_tdst_Vector sight{0, 0, 1}, up{0, -1, 0};
    AI_EvalFunc_OBJSetPos_C(Sword(a), &at);
    AI_EvalFunc_OBJSetSightUp_C(Sword(a), &sight, &up);
}

/// Parked far above the fight, out of every target zone.
void Park(Arena& a)
{
    Place(a, {0, 0, 20.0f});
}

/// The level sword carried from x0 to x1 with its hilt at y and height z:
/// placed at x0 for a collision step, then at x1 for the frame that sweeps
/// it.
void Swing(Arena& a, float x0, float x1, float y, float z = 1.0f)
{
    Place(a, {x0, y, z});
    a.w->Collide();
    Place(a, {x1, y, z});
    a.Frames(1);
}

/// The arena with the weapon kind of a saved state, in combat with the
/// first enemy, its first attack under way (or not), the sword parked and
/// its hit window open.
struct StrikeFight : Arena
{
    /// real: a real soldier, then the opponent.
    explicit StrikeFight(std::vector<MATH_tdst_Vector> at, int32_t weaponKind = 0, const std::vector<uint32_t>& models = {},
                   std::vector<HeroWorld::RoomBox> walls = {}, bool attack = true,
                   const std::function<void(HeroWorld&)>& dress = {},
                   const std::optional<RealSoldier>& real = std::nullopt)
        : Arena(std::move(at), std::move(walls), kNoGauges, Blows(), models, dress, real)
    {
        LoadGauges(kNoGauges, weaponKind);
        EnterCombat(soldier ? Soldier() : enemies[0]);
        if (attack) Press(2);
        Park(*this);
        Window(*this, true);
    }
};

/// The three-hit breakable's content with the least weapon kind that cuts it.
contentkit::EnemyModel BreakableOfHardness(int32_t hardness)
{
    contentkit::EnemyModel m = contentkit::ThreeHitBreakableModel();
    m.Set(objects::threehit::mi_HeroLimit, hardness);
    return m;
}

/// Enemy i of the arena as a real three-hit breakable of the hardness.
std::function<void(HeroWorld&)> BreakableEnemy(size_t i, int32_t hardness)
{
    return [=](HeroWorld& w) {
        const contentkit::EnemyModel m = BreakableOfHardness(hardness);
        for (HeroWorld::WordObject& o : w.wordObjects)
            if (o.key == kEnemyKeys[i])
            {
                o.vars = contentkit::EnemyVariables(m);
                o.functionKeys = m.functionKeys;
            }
    };
}

/// A breakable wall of the hardness ahead of the hero.
HeroWorld::RoomBox BreakableWall(int32_t hardness)
{
    HeroWorld::RoomBox wall{{0, -0.8f, 0}, {-3, -0.1f, 0, 3, 0.1f, 3}};
    wall.modelKey = kBreakableModel;
    const contentkit::EnemyModel m = BreakableOfHardness(hardness);
    wall.vars = contentkit::EnemyVariables(m);
    wall.functionKeys = m.functionKeys;
    return wall;
}

/// Whether a blow reached the arena's real soldier.
int32_t SoldierHurt(const Arena& a)
{
    return enemy::soldier::Vars(AI_InstanceOfObject(a.Soldier())).Get(enemy::soldier::b_WasHurt);
}

/// The fight with a real soldier 2 m ahead whose own hurt rules give the
/// answer to the first blow: 1 taken (no guard rhythm), 2 blocked (its
/// guard rhythm), 3 its guard broken (a blow that breaks guards of its
/// kind after one it blocked: the sword of kind 2 and the soldier's option
/// 0x400), 4 a riposte (evading, as the hero's vault made it, with its
/// stagger option and room for three).
std::unique_ptr<StrikeFight> ParryFight(int32_t answer)
{
    using namespace enemy::soldier;
    Arena::RealSoldier real = Arena::OpenSoldier(Ahead(2.0f));
    if (answer == 2) real.content = {};
    if (answer == 3) real.content = [](contentkit::EnemyModel& m) { m.Set(i_CombatOptions, 0x400); };
    if (answer == 4)
        real.content = [](contentkit::EnemyModel& m) {
            m.Set(i_CombatOptions, int32_t(0x80000000u));
            m.Set(i_StaggerMax, 3);
        };
    auto f = std::make_unique<StrikeFight>(std::vector<MATH_tdst_Vector>{}, answer == 3 ? 2 : 0,
                                           std::vector<uint32_t>{}, std::vector<HeroWorld::RoomBox>{}, true,
                                           std::function<void(HeroWorld&)>{}, real);
    OBJ_tdst_GameObject* fm = f->w->Other(kFightManager);
    if (answer == 3)
    {
        AI_tdst_Message blow{};
        blow.l_Id = 1;
        blow.ul_Sender = AI_ObjectToValue(f->w->hero);
        blow.f_Float1 = 10.0f;
        blow.l_Int1 = 4 | 1 << 4 | 3 << 12;
        EXPECT_EQ(Fight_Manager_fni_DeliverHit(fm, f->Soldier(), blow), 2) << "a first blow blocked";
    }
    if (answer == 4)
    {
        EXPECT_EQ(Fight_Manager_fni_DispatchActionInteraction(fm, f->w->hero, f->Soldier(), 9), 1) << "evading";
    }
    return f;
}


TEST(HeroStrikes, OneSwingStrikesAnActorOnceAndTheNextSwingAgain)
{
    StrikeFight f({Ahead(2.0f)});
    ASSERT_EQ(f.Action(), kCombo[0]);
    ASSERT_EQ(f.V().Get(mab_WeaponActive[0]), 1);
    ClearHurts(f);
    Swing(f, -1.0f, 1.0f, -1.2f);
    ASSERT_EQ(HurtsOn(f.enemies[0]).size(), 1u) << "the blade crosses the target zone";
    EXPECT_EQ(f.V().Get(mi_HitCount), 1);
    EXPECT_EQ(f.V().Object(mao_HitList[0]), f.enemies[0]);
    Swing(f, 1.0f, -1.0f, -1.2f);
    EXPECT_EQ(HurtsOn(f.enemies[0]).size(), 1u) << "the same swing back";
    // The window closes and opens again: a new swing.
    Park(f);
    Window(f, false);
    EXPECT_EQ(f.V().Get(mi_HitCount), 0);
    Window(f, true);
    EXPECT_EQ(HurtsOn(f.enemies[0]).size(), 1u);
    Swing(f, -1.0f, 1.0f, -1.2f);
    EXPECT_EQ(HurtsOn(f.enemies[0]).size(), 2u);
    // The blade resting, then passing beside the zone, strikes nothing.
    Park(f);
    Window(f, false);
    Window(f, true);
    EXPECT_EQ(HurtsOn(f.enemies[0]).size(), 2u) << "a blade at rest sweeps nothing";
    Swing(f, -1.0f, 1.0f, 0.5f);
    EXPECT_EQ(HurtsOn(f.enemies[0]).size(), 2u);
}

TEST(HeroStrikes, TheMessageCarriesTheDamageOfTheClassAndKindAndTheBlowOfTheItem)
{
    struct Case
    {
        int32_t kind;
        float damage;
        int32_t block;
    };
    // Class 0 (an attack straight ahead) against each weapon kind.
    for (const Case& c : {Case{0, 20.0f, 0}, Case{1, 30.0f, 0}, Case{2, 40.0f, 1}, Case{3, 1000.0f, 1}})
    {
        StrikeFight f({Ahead(2.0f)}, c.kind);
        ASSERT_EQ(f.V().Get(mi_WeaponKind), c.kind);
        ASSERT_EQ(f.V().Get(mi_AttackClass), 0);
        ClearHurts(f);
        Swing(f, -1.0f, 1.0f, -1.2f);
        const auto hits = HurtsOn(f.enemies[0]);
        ASSERT_EQ(hits.size(), 1u) << c.kind;
        const AI_tdst_Message& m = hits[0];
        EXPECT_EQ(m.f_Float1, c.damage) << c.kind;
        const int32_t value3 = 4 | 1 << 4 | kStrength << 8 | kDirection << 12 | c.block << 20;
        EXPECT_EQ(m.l_Int1, value3) << c.kind;
        EXPECT_EQ(m.l_Int2, c.kind * 16) << c.kind;
        EXPECT_EQ(m.ul_Sender, AI_ObjectToValue(f.w->hero)) << "the hero sends it";
        MATH_tdst_Vector at, sight;
        AI_EvalFunc_OBJGetPos_C(f.w->hero, &at);
        AI_EvalFunc_OBJGetSight_C(f.w->hero, &sight);
        const float sent[6] = {m.af_Vector1[0], m.af_Vector1[1], m.af_Vector1[2],
                               m.af_Vector2[0], m.af_Vector2[1], m.af_Vector2[2]};
        const float hero[6] = {at.x, at.y, at.z, sight.x, sight.y, sight.z};
        for (int k = 0; k < 6; ++k) EXPECT_FLOAT_EQ(sent[k], hero[k]) << "the hero's position and sight, " << k;
    }
}

TEST(HeroStrikes, TheEleventhActorOfAnAttackIsNotStruck)
{
    // Eleven fighters abreast 9 m ahead (within 30 degrees of the sight).
    std::vector<MATH_tdst_Vector> at{Ahead(2.0f)};
    for (int i = 0; i < 11; ++i) at.push_back({float(i) - 5.0f, -9.0f, 0});
    StrikeFight f(at);
    ClearHurts(f);
    Swing(f, -6.0f, 4.4f, -8.6f);  // across the first ten
    EXPECT_EQ(f.V().Get(mi_HitCount), 10);
    Swing(f, 4.4f, 6.0f, -8.6f);  // on to the eleventh
    EXPECT_EQ(f.V().Get(mi_HitCount), 10);
    for (int i = 1; i <= 11; ++i)
        EXPECT_EQ(HurtsOn(f.enemies[size_t(i)]).size(), i <= 10 ? 1u : 0u) << "fighter " << i;
}

TEST(HeroStrikes, InCombatAFighterBehindTheHeroIsNotStruck)
{
    StrikeFight f({Ahead(2.0f), {0, 1.6f, 0}});
    ClearHurts(f);
    Swing(f, -1.0f, 1.0f, 2.0f);  // the blade crosses the zone behind the hero
    EXPECT_TRUE(HurtsOn(f.enemies[1]).empty());
    EXPECT_EQ(f.V().Get(mi_HitCount), 0);
}

TEST(HeroStrikes, AParryPlaysSparksAndOnlyTheAnswersThatAreNotThreeRecoil)
{
    struct Case
    {
        int32_t answer;
        bool sparks, recoil, window;
    };
    for (const Case& c : {Case{1, false, false, false}, Case{2, true, true, false}, Case{3, true, false, false},
                          Case{4, true, true, true}})
    {
        const std::unique_ptr<StrikeFight> fight = ParryFight(c.answer);
        StrikeFight& f = *fight;
        Swing(f, -1.0f, 1.0f, -1.2f);
        ASSERT_EQ(SoldierHurt(f), 1) << c.answer << ": the blow reached it";
        Vars v = f.V();
        EXPECT_EQ(v.Get(mab_WeaponActive[0]), c.recoil ? 0 : 1) << c.answer;
        EXPECT_EQ(v.Get(mi_HitCount), c.recoil ? 0 : 1) << c.answer;
        EXPECT_EQ(v.Get(mb_CounterWindow), c.window ? 1 : 0) << c.answer;
        if (!c.recoil) continue;
        EXPECT_EQ(v.Get(mi_BhvState), 10) << c.answer;
        EXPECT_EQ(v.Get(mi_BhvSubState), 1139) << c.answer;
        EXPECT_EQ(f.Action(), 593) << c.answer << ": the sword's recoil";
        if (c.window)
        {
            EXPECT_FLOAT_EQ(v.Get(mf_CounterPressTime), -1.0f);
        }
    }
}

TEST(HeroStrikes, ASwordTooSoftForABreakableStopsThereAndOneHardEnoughCutsOn)
{
    for (const int32_t hardness : {3, 2})
    {
        // The opponent beyond the blade's reach, the breakable then a
        // fighter under it.
        StrikeFight f({Ahead(3.0f), {-0.6f, -1.5f, 0}, {0.6f, -1.5f, 0}}, 2, {0, kBreakableModel}, {}, true,
                      BreakableEnemy(1, hardness));
        ClearHurts(f);
        Swing(f, -1.5f, 1.5f, -1.0f);
        const size_t cut = hardness <= 2 ? 1u : 0u;
        EXPECT_EQ(HurtsOn(f.enemies[1]).size(), cut) << hardness;
        EXPECT_EQ(HurtsOn(f.enemies[2]).size(), cut) << hardness << ": the fighter after it in the list";
        EXPECT_EQ(f.V().Get(mi_HitCount), hardness <= 2 ? 2 : 0) << hardness;
    }
}

TEST(HeroStrikes, TheSwordReboundsOffABreakableWallOnlyWhenItCannotCutIt)
{
    for (const int32_t hardness : {3, 2})
    {
        // The foe aside, beyond 4 m: the rebound ray is cast.
        StrikeFight f({{5.0f, 0, 0}}, 2, {}, {BreakableWall(hardness)}, false);
        // The blade held level at chest height, pointing at the wall.
        Place(f, {0, -0.2f, 1.0f});
        f.Frames(1);
        const bool rebound = hardness > 2;
        EXPECT_EQ(f.V().Get(mab_WeaponActive[0]), rebound ? 0 : 1) << hardness;
        EXPECT_EQ(f.V().Get(mi_BhvSubState) == 1139, rebound) << hardness;
    }
}

TEST(HeroStrikes, OnThePoleAFighterBehindTheHeroIsStruck)
{
    constexpr uint32_t kPoleTrack = 0xbb000024u, kOrient = 0xbb000014u;
    HeroWorld::RoomBox pole{{0, -0.8f, 0}, {-0.05f, -0.05f, 0, 0.05f, 0.05f, 4}};
    contentkit::LineEventElement e;
    e.flags = 0x20;
    e.p0 = {0, 0, 4}, e.p1 = {0, 0, 0};
    e.size = 0.2f;
    pole.lineEvents = {e};
    // A fighter behind the hero, the pole ahead of it.
    Arena a({{0, 1.6f, 0}}, {pole}, kNoGauges, Blows(), {}, [&](HeroWorld& w) {
        for (uint32_t k : {kPoleTrack, kOrient, 0xbb000016u}) w.model.functionKeys.push_back(k);
        for (uint16_t n : {226, 248, 251, 263}) w.model.actions.push_back({n, 30});
    });
    a.w->Frame(0.6f);
    const MATH_tdst_Vector at{0, 0, 1.0f}, sight{0, -1, 0};
    AI_EvalFunc_OBJSetPos_C(a.w->hero, &at);
    AI_EvalFunc_OBJSetSight_C(a.w->hero, &sight);
    int32_t grabbed = 0;
    Kaelor_fn_CheckPoleGrab(a.w->hero, &grabbed, -2);
    ASSERT_EQ(grabbed, 1);
    ASSERT_EQ(a.V().Get(mi_BhvState), 9);
    Park(a);
    Window(a, true);
    ClearHurts(a);
    Swing(a, -1.0f, 1.0f, 2.0f);
    EXPECT_EQ(a.V().Get(mi_BhvState), 9);
    EXPECT_EQ(HurtsOn(a.enemies[0]).size(), 1u) << "behind the hero on the pole";
}
// ---------------------------------------------------------------- the strikes' sounds

/// The strikes' sounds played by the game's sound on a loopback output.
class HeroStrikeSounds : public herotest::ToneRoad
{
};

TEST_F(HeroStrikeSounds, AParryPlaysTheBlockedSwordsSoundAndAHitTheHitsSound)
{
    constexpr uint32_t kBlocked = 0xf0030024u, kHit = 0xf0030040u;
    StartTones({kBlocked, kHit});
    for (const int32_t answer : {1, 2, 3, 4})
    {
        const std::unique_ptr<StrikeFight> fight = ParryFight(answer);
        StrikeFight& f = *fight;
        const herotest::Started started;
        Swing(f, -1.0f, 1.0f, -1.2f);
        ASSERT_EQ(SoldierHurt(f), 1) << answer << ": the blow reached it";
        EXPECT_EQ(started.Count(), 1u) << answer << ": one sound a blow";
        EXPECT_EQ(started.LastEffect(), answer == 1 ? kHit : kBlocked) << answer;
    }
}

TEST_F(HeroStrikeSounds, ACutThroughABreakablePlaysTheCutsSoundAndAReboundOffIt)
{
    constexpr uint32_t kCut = 0xf006007fu;
    StartTones({kCut});
    for (const int32_t hardness : {3, 2})
    {
        // The sword swung through a breakable and a fighter under it: a
        // soft one cuts through (the sound), a hard one stops the sword.
        StrikeFight f({Ahead(3.0f), {-0.6f, -1.5f, 0}, {0.6f, -1.5f, 0}}, 2, {0, kBreakableModel}, {}, true,
                      BreakableEnemy(1, hardness));
        const herotest::Started swing;
        Swing(f, -1.5f, 1.5f, -1.0f);
        EXPECT_EQ(swing.Count(), hardness <= 2 ? 1u : 0u) << hardness << ": the cut's sound";
    }
    for (const int32_t hardness : {3, 2})
    {
        // The sword held against a breakable wall: it rebounds, with the
        // same sound, only off one it cannot cut.
        StrikeFight f({{5.0f, 0, 0}}, 2, {}, {BreakableWall(hardness)}, false);
        strike_test::Place(f, {0, -0.2f, 1.0f});
        const herotest::Started held;
        f.Frames(1);
        EXPECT_EQ(held.Count(), hardness > 2 ? 1u : 0u) << hardness << ": the rebound's sound";
    }
}
}  // namespace strike_test
