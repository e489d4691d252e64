// The soldier's behaviour change, hurt handling, guard and death, on a kit
// soldier linked to a spawner (a real one, its link closed unless a case
// opens it), its weapons out and the hero its target. Hurts arrive as
// messages: through the fight manager's hurt dispatch (answering the result
// code) or the soldier's message box (taken by its message track).

#include <gtest/gtest.h>

#include <algorithm>

#include "scripts/flow/FLWprocs.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

#include "ai/AIcompiled.h"
#include "ai/AIhandles.h"
#include "ai/AIpass.h"
#include "ai/AIstack.h"
#include "ai/AIstruct.h"
#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFcolreport.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjcreate.h"
#include "ai/functions/AIFobjflags.h"
#include "ai/functions/AIFobjorient.h"
#include "ai/functions/AIFtime.h"
#include "contentkit/ParticleWriter.h"
#include "engine/OBJects/OBJgameobject.h"
#include "gfx/PGENgenerator.h"
#include "pc/TIMframe.h"
#include "scripts/encounters/managers/FightManagerProcs.h"
#include "scripts/encounters/managers/FightManagerVars.h"
#include "scripts/encounters/rewind/VCRManagerProcs.h"
#include "scripts/camera/CAMvars.h"
#include "scripts/encounters/spawners/SpawnerProcs.h"
#include "scripts/encounters/spawners/SpawnerVars.h"
#include "scripts/support/ObjectsWorld.h"
#include "scripts/enemies/EnemyCommon.h"
#include "scripts/enemies/layouts/LayoutProcs.h"
#include "scripts/enemies/soldier/VeshManDeathEffect.h"
#include "scripts/enemies/soldier/VeshManHurtWord.h"
#include "scripts/encounters/EncounterAliases.h"
#include "SoldierScene.h"

namespace soldier_hurt_test
{
using namespace enemy::soldier;
using namespace soldiertest;
using enemytest::LogCapture;

/// An attack word of the fields given (kind, source, type, direction, break level).
int32_t AttackWord(int32_t kind, int32_t type = 0, int32_t direction = 3, int32_t breakLevel = 0, int32_t source = 1)
{
    return kind | source << 4 | type << 8 | direction << 12 | breakLevel << 20;
}

AI_tdst_Message HurtFrom(OBJ_tdst_GameObject* sender, float strength, int32_t word, int32_t extra = 0)
{
    AI_tdst_Message m{};
    m.l_Id = 1;
    m.ul_Sender = AI_ObjectToValue(sender);
    m.f_Float1 = strength;
    m.l_Int1 = word;
    m.l_Int2 = extra;
    return m;
}

uint32_t SlotKey(OBJ_tdst_GameObject* o, int32_t slot)
{
    const AI_tdst_Function* f = AI_ValueToFunction(AI_InstanceOfObject(o)->aul_TrackFunctions[slot]);
    return f ? f->ul_Key : 0u;
}

std::vector<uint8_t> Block(OBJ_tdst_GameObject* o)
{
    const AI_tdst_Instance* i = AI_InstanceOfObject(o);
    return std::vector<uint8_t>(i->puc_Variables, i->puc_Variables + i->ul_VariableSize);
}

/// The actions the soldier plays over the frames, each run of one action
/// once, the one playing first.
std::vector<int32_t> Played(EnemyWorld& w, OBJ_tdst_GameObject* s, int frames)
{
    std::vector<int32_t> out{AI_EvalFunc_ACTGetAction_C(s)};
    for (int i = 0; i < frames; ++i)
    {
        w.Frame();
        const int32_t a = AI_EvalFunc_ACTGetAction_C(s);
        if (a != out.back()) out.push_back(a);
    }
    return out;
}

/// The soldier's spawner: none linked; linked, its link closed and none to
/// come; the same with two actors to come (until FinishEncounter); linked
/// with its link open (its cinematic not ended).
enum class Link
{
    None,
    Closed,
    ToCome,
    Open,
};

/// A soldier in a fight: engaged and armed by content, blocking after 99
/// enemy hits (plus the content given), linked to a spawner as the link
/// says, the hero its target; a second soldier of the same content at
/// (4, 0). Without a guard rate (base 0) their guard rhythm never raises
/// the guard: only the hurts' own rules do.
struct Soldier
{
    explicit Soldier(std::vector<contentkit::EnemyAssign> set = {}, Link link = Link::Closed,
                     const std::function<void(EnemyWorld&)>& dress = {},
                     std::vector<contentkit::EnemyAction> actions = enemytest::SoldierActions(),
                     const contentkit::EnemyModel& content = contentkit::SoldierModel())
    {
        set.insert(set.begin(), contentkit::Assign(i_BlockOnHits, 99));
        set.push_back(contentkit::Assign(b_Engaged, 1));
        set.push_back(contentkit::Assign(b_WeaponsOut, 1));
        w.soldierModel.OnEvent(kSetEvent, kSetProcedure, set);
        contentkit::EnemyModel first = content, second = contentkit::SoldierModel();
        first.Set(f_BlockBase, 0.0f);
        second.Set(f_BlockBase, 0.0f);
        w.AddSoldier(first, {1.5f, 0, 0}, actions);
        w.AddSoldier(second, {4, 0, 0});
        const size_t spawner = AddSpawner(w, link == Link::ToCome ? 2 : 0, link == Link::Open);
        if (dress) dress(w);
        w.Load();
        w.Start();
        AI_TriggerEvent(S(), kSetEvent);
        if (link != Link::None) LinkSpawner(w, 0, w.others.at(spawner));
        VeshMan_fnv_SetTarget(S(), w.world.hero);
    }
    OBJ_tdst_GameObject* S() const { return w.Soldier(0); }
    OBJ_tdst_GameObject* Spawner() const { return V().Object(o_Spawner); }
    /// The spawner has none left to come.
    void FinishEncounter() { soldiertest::FinishEncounter(w, Spawner()); }
    /// The same on a frame in which the soldier's scripts wait: its block
    /// reaction and guard rhythm would otherwise lower the guard a blocked
    /// hurt left up before the next hurt comes.
    void FinishEncounterWhileItWaits()
    {
        S()->ul_ControlFlags |= OBJ_C_ControlFlag_AIDisabled;
        FinishEncounter();
        S()->ul_ControlFlags &= ~OBJ_C_ControlFlag_AIDisabled;
    }
    Vars V() const { return w.S(0); }
    int32_t Dispatch(const AI_tdst_Message& m) { return Fight_Manager_fni_DispatchHurt(w.fightManager, S(), &m); }
    int32_t Hit(float strength, int32_t word, int32_t extra = 0)
    {
        return Dispatch(HurtFrom(w.world.hero, strength, word, extra));
    }
    int32_t Change(int32_t code)
    {
        const int32_t entry = Entry(S(), code);
        int32_t out = 0;
        VeshMan_fni_ChangeBehavior(S(), &out, entry == -1 ? code : entry);
        return out;
    }
    EnemyWorld w;
};

// ---------------------------------------------------------------- the attack word

TEST(VeshManHurtWord, EachFieldIsReadAtItsPlaceAndWidth)
{
    const HurtFields all = UnpackHurt(-1, -1);
    EXPECT_EQ(all.kind, 15);
    EXPECT_EQ(all.source, 15);
    EXPECT_EQ(all.attackType, 7);
    EXPECT_EQ(all.direction, 7);
    EXPECT_EQ(all.breakLevel, 3);
    EXPECT_EQ(all.guardKind, 15);
    EXPECT_EQ(all.breakKind, 15);
    EXPECT_EQ(all.extraFlags, 3);
    EXPECT_EQ(all.rank, 3);
    // Bit 11 and bits 15-19 (the sender's parameters) reach no field.
    const HurtFields gaps = UnpackHurt(0x000f8800, 0);
    EXPECT_EQ(gaps.attackType, 0);
    EXPECT_EQ(gaps.direction, 0);
    EXPECT_EQ(gaps.breakLevel, 0);
    const HurtFields one = UnpackHurt(AttackWord(4, 3, 2, 1), 2 | 3 << 4 | 1 << 8 | 2 << 10);
    EXPECT_EQ(one.kind, 4);
    EXPECT_EQ(one.source, 1);
    EXPECT_EQ(one.attackType, 3);
    EXPECT_EQ(one.direction, 2);
    EXPECT_EQ(one.breakLevel, 1);
    EXPECT_EQ(one.guardKind, 2);
    EXPECT_EQ(one.breakKind, 3);
    EXPECT_EQ(one.extraFlags, 1);
    EXPECT_EQ(one.rank, 2);
}

// ---------------------------------------------------------------- behaviour change

TEST(VeshManBehavior, EachCodeTakesItsRowsStateClassTrackAndReaction)
{
    struct Case
    {
        int32_t code;  ///< -1: the soldier's first attack
        int32_t state, cls;
        uint32_t track;
        int32_t reaction;  ///< -1: unchanged
    } cases[] = {
        {0, 10, 8192, 0x320007d3u, -1},   {50, 10, 8192, 0x320007d3u, -1},  {1, 12, 32, 0x320007d4u, -1},
        {3, 11, 32, 0x320007d2u, -1},     {94, 80, 32, 0x32001f76u, -1},    {-1, 50, 16, 0x320007beu, -1},
        {18, 90, 32, 0x320007c2u, -1},    {21, 90, 32, 0x320007c2u, -1},    {30, 70, 512, 0x320007bfu, -1},
        {58, 70, 512, 0x320007bfu, -1},   {60, 70, 512, 0x320007bfu, -1},   {121, 155, 2, 0x320012afu, 2},
        {42, 34, 64, 0x320012b5u, 13},    {43, 34, 64, 0x320012b5u, 13},    {44, 128, 128, 0x320007c9u, 3},
        {24, 150, 16, 0x320007c3u, -1},   {95, 157, 256, 0x320017f4u, 9},   {130, 5, 4096, 0x3200319fu, -1},
    };
    for (const Case& c : cases)
    {
        Soldier s;
        const int32_t code = c.code == -1 ? s.V().Get(ai_AttackActions, 0) : c.code;
        const int32_t before = s.V().Get(i_ReactionKind);
        const int32_t out = s.Change(code);
        const Vars v = s.V();
        EXPECT_EQ(out & 0xffff, code);
        EXPECT_EQ(v.Get(i_Behavior), out) << code;
        EXPECT_EQ(v.Get(i_BehaviorId), c.state) << code;
        EXPECT_EQ(v.Get(i_BehaviorClass), c.cls) << code;
        EXPECT_EQ(SlotKey(s.S(), 3), c.track) << code;
        EXPECT_EQ(v.Get(i_ReactionKind), c.reaction == -1 ? before : c.reaction) << code;
    }
}

TEST(VeshManBehavior, TheSameCodeKeepsItsTrackButShiftsTheHistory)
{
    Soldier s;
    const int32_t first = s.Change(1);
    s.Change(1);
    EXPECT_EQ(SlotKey(s.S(), 3), 0x320007d4u);
    EXPECT_EQ(s.V().Get(i_PrevBehavior), first);
    EXPECT_EQ(s.V().Get(i_Behavior), first);
    s.Change(3);
    EXPECT_EQ(s.V().Get(i_PrevPrevBehavior), first);
    EXPECT_EQ(s.V().Get(i_PrevBehavior), first);
    EXPECT_EQ(SlotKey(s.S(), 3), 0x320007d2u);
}

TEST(VeshManBehavior, AnUnsupportedCodeIsReportedAndChangesNothing)
{
    Soldier s;
    const int32_t first = s.Change(1);
    const std::vector<uint8_t> before = Block(s.S());
    LogCapture log;
    int32_t out = 0;
    VeshMan_fni_ChangeBehavior(s.S(), &out, 200);
    EXPECT_EQ(out, first) << "the behaviour kept";
    EXPECT_EQ(Block(s.S()), before);
    EXPECT_EQ(log.Count("AI Error: Behavior NOT supported in this actor. Tell An Engineer"), 1u);
}

TEST(VeshManBehavior, AWaitAtLifeZeroGivesTenLifePoints)
{
    Soldier s({contentkit::Assign(i_Life, 0)});
    LogCapture log;
    s.Change(0);
    EXPECT_EQ(s.V().Get(i_Life), 10);
    EXPECT_EQ(log.Count("AI Error: Trying to go in wait when actor is dead"), 1u);
}

// ---------------------------------------------------------------- hurt handling

TEST(VeshManHurt, WithoutSpawnerOrWithItsLinkOpenEveryHurtIsIgnored)
{
    for (Link link : {Link::None, Link::Open})
    {
        Soldier s({}, link);
        const std::vector<uint8_t> before = Block(s.S());
        EXPECT_EQ(s.Hit(30.0f, AttackWord(4)), 0) << int(link);
        EXPECT_EQ(s.Hit(1000.0f, AttackWord(1)), 0) << int(link);
        EXPECT_EQ(Block(s.S()), before) << "nothing changed";
    }
}

TEST(VeshManHurt, InASuspendedFightOnlyTheHeroHurts)
{
    // An object of the model 0x057ccbb2, which hurts for the hero.
    constexpr uint32_t kStandInKey = 0x3d1f0001u;
    Soldier s({contentkit::Assign(b_NoLifeLoss, 1)}, Link::Closed,
              [](EnemyWorld& w) { w.world.wordObjects.push_back({kStandInKey, 0x057ccbb2u, {}}); });
    Fight_Manager_fnv_SetPowerActive(s.w.fightManager, 1);
    const int32_t life = s.V().Get(i_Life);
    EXPECT_EQ(s.Dispatch(HurtFrom(s.w.Soldier(1), 30.0f, AttackWord(4))), 0) << "another soldier";
    EXPECT_EQ(s.Dispatch(HurtFrom(nullptr, 30.0f, AttackWord(4))), 0) << "no sender";
    EXPECT_EQ(s.V().Get(b_WasHurt), 0);
    EXPECT_EQ(s.Hit(30.0f, AttackWord(4)), 1) << "the hero";
    EXPECT_EQ(s.V().Get(i_Life), life - 30);
    OBJ_tdst_GameObject* standIn = s.w.world.Other(kStandInKey);
    ASSERT_NE(standIn, nullptr);
    EXPECT_EQ(s.Dispatch(HurtFrom(standIn, 20.0f, AttackWord(4))), 1) << "as the hero";
    EXPECT_EQ(s.V().Get(i_Life), life - 50);
    EXPECT_EQ(AI2C_RefToObject(s.V().Get(o_Attacker)), s.w.world.hero);
}

TEST(VeshManHurt, AKillingStrengthKillsUnlessTheLastHurtWasBlocked)
{
    struct Case
    {
        float strength;
        bool blockedBefore;
        int32_t dead;
    } cases[] = {{1000.0f, false, 1}, {1000.0f, true, 0}, {999.9f, false, 0}};
    for (const Case& c : cases)
    {
        // A soldier that blocks while its spawner has actors to come.
        Soldier s({contentkit::Assign(b_NoLifeLoss, 1), contentkit::Assign(i_CombatOptions, 0x2000000)},
                  Link::ToCome);
        if (c.blockedBefore)
        {
            EXPECT_EQ(s.Hit(5.0f, AttackWord(4)), 2);
        }
        s.FinishEncounterWhileItWaits();
        s.Hit(c.strength, AttackWord(4));
        EXPECT_EQ(s.V().Get(b_Dead), c.dead) << c.strength << " " << c.blockedBefore;
    }
}

TEST(VeshManHurt, DamageByTheLifeRulesAndTheStrengthsThatAreNoNumbers)
{
    struct Case
    {
        int32_t noLifeLoss;
        float strength;
        int32_t type;
        int32_t life;  ///< after, from 100
        size_t reports;
    } cases[] = {
        {0, 30.0f, 0, 100, 0},                                        // content keeps the life at its maximum
        {1, 30.0f, 0, 70, 0},                                         // the strength taken off
        {1, 30.5f, 0, 70, 0},                                         // 69.5 to the even neighbour
        {1, 30.0f, 3, 0, 0},                                          // a strong attack empties it
        {1, std::numeric_limits<float>::quiet_NaN(), 0, 100, 1},      // no number: no damage
        {1, std::numeric_limits<float>::infinity(), 0, 100, 1},       // infinite: no damage
        {1, -40.0f, 0, 100, 1},                                       // negative: no damage
    };
    for (const Case& c : cases)
    {
        Soldier s({contentkit::Assign(b_NoLifeLoss, c.noLifeLoss), contentkit::Assign(b_UsesLife, 1)});
        LogCapture log;
        s.Hit(c.strength, AttackWord(4, c.type));
        const Vars v = s.V();
        EXPECT_EQ(v.Get(i_Life), c.life) << c.strength;
        EXPECT_TRUE(std::isfinite(v.Get(f_HurtStrength)));
        EXPECT_EQ(log.Count("Invalid hurt strength"), c.reports) << c.strength;
    }
}

TEST(VeshManHurt, ADirectionOfZeroIsReportedAndPlaysDirectionThree)
{
    Soldier s({contentkit::Assign(b_NoLifeLoss, 1)});
    Move(s.w.world.hero, {0, 0, 0});
    VeshMan_fnv_SetSight(s.S(), s.w.world.hero, 1.0f, 0);
    s.w.Frame();
    LogCapture log;
    EXPECT_EQ(s.Hit(10.0f, AttackWord(4, 0, 0)), 1);
    EXPECT_EQ(s.V().Get(i_HurtDirection), 3);
    EXPECT_EQ(log.Count("AI ERROR: No Direction found in Attack Message"), 1u);
    // Facing the hero, direction 3 plays reaction 23.
    EXPECT_EQ(s.V().Get(i_Behavior) & 0xffff, 23);
}

TEST(VeshManHurt, AStrongAttackFromALowerRankIsOrdinaryAndOnAFrozenSoldierIsType6)
{
    struct Case
    {
        int32_t attackerRank, rank, frozenEffect;
        int32_t type;
    } cases[] = {{0, 1, 0, 0}, {1, 1, 0, 3}, {2, 1, 0, 3}, {1, 1, 1, 6}};
    for (const Case& c : cases)
    {
        Soldier s({contentkit::Assign(i_Rank, c.rank), contentkit::Assign(b_FreezeEffect, c.frozenEffect)});
        if (c.frozenEffect)
        {
            // The hero's timed power holds the fight; the soldier stands near him.
            Fight_Manager_fnv_SetPowerActive(s.w.fightManager, 1);
            VeshMan_fnv_CheckSuspendFreeze(s.S());
            Fight_Manager_fnv_SetPowerActive(s.w.fightManager, 0);
            ASSERT_EQ(s.V().Get(b_Frozen), 1);
        }
        const AI_tdst_Message m = HurtFrom(s.w.Soldier(1), 10.0f, AttackWord(4, 3), c.attackerRank << 10);
        VeshMan_fnv_ReadHurtMessage(s.S(), &m);
        EXPECT_EQ(s.V().Get(i_HurtAttackType), c.type) << c.attackerRank << " " << c.frozenEffect;
    }
}

TEST(VeshManHurt, ResumingTheFightUnfreezesTheSoldiersHoldingALayoutSlotOnly)
{
    // With the desintegration modifier on its head bone the slot holder
    // leaves its suspension at once; without, it waits for its own time-step
    // walk (its short step, then the open one the resumed fight ends).
    for (const int32_t modifier : {1, 0})
    {
        SCOPED_TRACE(modifier);
        // The first soldier holds a slot of the hero's layout (free ground
        // all round, so that no slot is blocked); the second holds none.
        Soldier s({contentkit::Assign(b_FreezeEffect, 1), contentkit::Assign(b_HasDesintegration, modifier)},
                  Link::Closed,
                  [](EnemyWorld& w) { w.Grid(std::vector<std::string>(12, std::string(12, '.')), -6, -6); });
        OBJ_tdst_GameObject* fm = s.w.fightManager;
        // Both soldiers are the fight's fighters, as their spawner announces
        // them: the manager's update places a ring's slots only in a fight.
        Fight_Manager_fnv_AddFighters(fm, 2);
        int32_t layout = -9;
        Fight_Manager_fni_LayoutAddTarget(fm, &layout, s.w.world.hero);
        ASSERT_EQ(layout, 0);
        s.w.Run(1.5f);
        MatrixLayout(fm, s.w.world.hero, s.S(), 63);
        const encounters::fight::Vars f = s.w.Fight();
        std::vector<OBJ_tdst_GameObject*> holders;
        for (int32_t i = 0; i < encounters::fight::kSlots; ++i)
            if (const uint32_t ref = f.Get(encounters::fight::ao_SlotOccupant, i, 0, 0)) holders.push_back(AI2C_RefToObject(ref));
        ASSERT_EQ(std::count(holders.begin(), holders.end(), s.S()), 1) << "the first soldier holds a slot";
        ASSERT_EQ(std::count(holders.begin(), holders.end(), s.w.Soldier(1)), 0);

        AI_TriggerEvent(s.w.Soldier(1), kSetEvent);  // its freeze effect too
        Fight_Manager_fnv_SetFightSuspended(fm, 1);
        for (OBJ_tdst_GameObject* soldier : {s.S(), s.w.Soldier(1)}) VeshMan_fnv_CheckSuspendFreeze(soldier);
        ASSERT_EQ(s.V().Get(b_Frozen), 1);
        ASSERT_EQ(s.w.S(1).Get(b_Frozen), 1);
        Fight_Manager_fnv_SetFightSuspended(fm, 1);
        EXPECT_EQ(s.V().Get(b_Frozen), 1) << "suspending touches no soldier";

        Fight_Manager_fnv_SetFightSuspended(fm, 0);
        EXPECT_EQ(Fight_Manager_fnb_IsFightSuspended(fm), 0);
        EXPECT_EQ(s.V().Get(b_Frozen), 1 - modifier) << "the slot holder with the modifier leaves at once";
        EXPECT_EQ(s.w.S(1).Get(b_Frozen), 1) << "a soldier outside the layout waits for its own check";
        s.w.Run(1.0f);
        EXPECT_EQ(s.V().Get(b_Frozen), 0) << "its own time steps end the suspension";
    }
}

/// The fight manager's question whether a soldier is frozen, on soldiers
/// frozen by their own hurt handling: a kind-6 hurt freezes a desintegrating
/// soldier for its freeze time, after which its time steps run out and the
/// answer goes back to 0; the hero's power hurt (word 0x200012, kind 2)
/// leaves a soldier close to the hero unfrozen (its proximity weight), and a
/// weapon's blow freezes none.
TEST(VeshManHurt, TheFightManagerSeesTheSoldierFrozenByItsOwnHurtsOnly)
{
    constexpr int32_t kPowerWord = 0x200012;
    const struct
    {
        const char* what;
        int32_t word;
        int32_t frozen;
        bool thaws;
    } cases[] = {
        {"a weapon's blow", AttackWord(4), 0, false},
        {"the power, the hero close", kPowerWord, 0, false},
        {"a timed freeze", AttackWord(6), 1, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Soldier s({contentkit::Assign(f_DesintegrateOnDeath, 1.0f), contentkit::Assign(f_FreezeTime, 1.0f),
                   contentkit::Assign(b_NoLifeLoss, 1)});
        s.w.Frame();
        int32_t answer = -1;
        Fight_Manager_fni_GetSoldierWord1320(s.w.fightManager, &answer, s.S());
        ASSERT_EQ(answer, 0) << "before the hurt";
        ASSERT_EQ(s.Hit(10.0f, c.word), 1) << "taken as a hit";
        ASSERT_EQ(s.V().Get(b_Frozen), c.frozen);
        Fight_Manager_fni_GetSoldierWord1320(s.w.fightManager, &answer, s.S());
        EXPECT_EQ(answer, c.frozen);
        s.w.Run(2.0f);
        Fight_Manager_fni_GetSoldierWord1320(s.w.fightManager, &answer, s.S());
        EXPECT_EQ(answer, c.thaws ? 0 : c.frozen) << "two seconds on";
        EXPECT_EQ(answer, s.V().Get(b_Frozen));
    }
    // Another model's actor answers 0.
    int32_t answer = -1;
    Soldier s;
    Fight_Manager_fni_GetSoldierWord1320(s.w.fightManager, &answer, s.w.world.hero);
    EXPECT_EQ(answer, 0);
}

TEST(VeshManHurt, TheStaggerRiposteBeatsTheBlockUpToItsLimit)
{
    // Blocking while the spawner has actors to come; the stagger option.
    Soldier s({contentkit::Assign(i_CombatOptions, int32_t(0x82000000u)), contentkit::Assign(i_StaggerMax, 3)},
              Link::ToCome);
    // The hero is the fight's layout target: a riposte holds its attack timers.
    int32_t listed = 0;
    Fight_Manager_fnb_AddActor(s.w.fightManager, &listed, 2, s.w.world.hero);
    ASSERT_EQ(listed, 1);
    std::vector<int32_t> results;
    std::vector<bool> held;
    for (int i = 0; i < 4; ++i)
    {
        TIM_gf_Time += 0.25f;
        // The evade guard with its step 0x80000.
        VeshMan_fnv_GuardEvent(s.S(), 0x20000000);
        VeshMan_fnv_GuardEvent(s.S(), 1);
        results.push_back(s.Hit(5.0f, AttackWord(4)));
        const encounters::fight::Vars fm(AI_InstanceOfObject(s.w.fightManager));
        int32_t t = -1;
        Fight_Manager_fni_GetTargetIndex(s.w.fightManager, &t, s.w.world.hero);
        ASSERT_GE(t, 0);
        held.push_back(fm.Get(encounters::fight::af_AttackTimers, 3, t) ==
                       TIM_gf_Time + 3.5f - fm.Get(encounters::fight::f_AttackRecovery));
    }
    EXPECT_EQ(results, (std::vector<int32_t>{4, 4, 4, 2}));
    EXPECT_EQ(s.V().Get(i_StaggerCount), 3);
    EXPECT_EQ(held, (std::vector<bool>{true, true, true, false})) << "each riposte holds the target";
}

TEST(VeshManHurt, AHurtByMessageIsTakenByTheMessageTrack)
{
    Soldier s({contentkit::Assign(b_NoLifeLoss, 1)});
    AI_tdst_Message m = HurtFrom(s.w.world.hero, 25.0f, AttackWord(4));
    AI_EvalFunc_MSGSend_C(s.S(), &m);
    s.w.Frame();
    EXPECT_EQ(s.V().Get(i_Life), 75);
    EXPECT_EQ(s.V().Get(b_WasHurt), 1);
    EXPECT_EQ(s.V().Get(i_BehaviorClass), 16) << "a hit reaction";
}

TEST(VeshManHurt, AHurtWhoseSenderWasRemovedBeforeItIsTakenHasNoAttackerAndStillHurts)
{
    Soldier s({contentkit::Assign(b_NoLifeLoss, 1)}, Link::Closed, [](EnemyWorld& w) { w.AddActor({3, 3, 0}); });
    VeshMan_fnv_SetTarget(s.S(), nullptr);
    // A copy made at run time: once removed its reference reads null.
    const V at{3, 2, 0};
    OBJ_tdst_GameObject* copy = AI_EvalFunc_OBJDuplicate_C(s.w.actors[0], &at, s.S());
    ASSERT_NE(copy, nullptr);
    AI_tdst_Message m = HurtFrom(copy, 25.0f, AttackWord(4));
    AI_EvalFunc_MSGSend_C(s.S(), &m);
    const uint32_t ref = AI_ObjectToValue(copy);
    AI_EvalFunc_OBJ_Destroy_C(copy);
    ASSERT_EQ(AI_ValueToObject(ref), nullptr);
    LogCapture log;
    s.w.Frame();
    EXPECT_EQ(s.V().Get(i_Life), 75) << "the hurt is handled";
    EXPECT_EQ(s.V().Object(o_Attacker), nullptr);
    EXPECT_EQ(log.Count("AI Error: Cannot have a hurt without any target"), 1u);
}

TEST(VeshManHurt, TheHerosHitThroughDeliverHitReachesTheSoldier)
{
    Soldier s({contentkit::Assign(b_NoLifeLoss, 1), contentkit::Assign(b_UsesLife, 1)});
    const AI_tdst_Message m = HurtFrom(s.w.world.hero, 40.0f, AttackWord(4));
    EXPECT_EQ(Fight_Manager_fni_DeliverHit(s.w.fightManager, s.S(), m), 1);
    EXPECT_EQ(s.V().Get(i_Life), 60);
    // An actor of a model with no hurt procedure of its own (the hero) gets
    // the hit as a plain message: the answer is 1.
    EXPECT_EQ(Fight_Manager_fni_DeliverHit(s.w.fightManager, s.w.world.hero, m), 1);
}

// ---------------------------------------------------------------- guard

TEST(VeshManHurt, DuringAnActionItemOfKeyBit4EveryHurtIsBlockedAndChangesNothing)
{
    for (uint16_t key : {uint16_t(0), uint16_t(4), uint16_t(0x14)})
    {
        // The attack 140 the soldier plays, its item's key bits as given.
        std::vector<contentkit::EnemyAction> actions = enemytest::SoldierActions();
        for (contentkit::EnemyAction& a : actions)
            if (a.number == 140) a.nextKey = key;
        Soldier s({contentkit::Assign(b_NoLifeLoss, 1)}, Link::Closed, {}, actions);
        VeshMan_fnv_RequestAction(s.S(), 140);
        s.w.Frame();
        ASSERT_EQ(AI_EvalFunc_ACTGetAction_C(s.S()), 140);
        const std::vector<uint8_t> before = Block(s.S());
        const int32_t result = s.Hit(30.0f, AttackWord(4));
        if (key & 4)
        {
            EXPECT_EQ(result, 2) << key;
            EXPECT_EQ(Block(s.S()), before) << key << ": nothing changed";
        }
        else
        {
            EXPECT_EQ(result, 1);
            EXPECT_EQ(s.V().Get(i_Life), 70) << "the hit taken";
        }
    }
}

TEST(VeshManGuard, EventsAdvanceTheGuardWord)
{
    struct Case
    {
        std::vector<int32_t> events;
        uint32_t word;
    } cases[] = {
        {{4}, 0u},
        {{0x40000000, 4}, 0u},
        {{1}, 0u},
        {{0x40000000}, 0xc0000000u},
        {{0x40000000, 1}, 0xc8000000u},
        {{0x40000000, 1, 0x40000000}, 0xc0000000u},
        {{0x20000000, 0x20000000}, 0u},
        {{0x10000000, 0x10000000}, 0u},
        {{0x10000000}, 0x90000000u},
        {{0x10000000, 1}, 0x90002000u},
        {{0x10000000, 1, 1}, 0x90002400u},
        {{0x10000000, 1, 1, 1}, 0u},
        {{32}, 0x80000020u},
        {{32, 32}, 0u},
    };
    for (const Case& c : cases)
    {
        Soldier s;
        for (int32_t e : c.events) VeshMan_fnv_GuardEvent(s.S(), e);
        EXPECT_EQ(uint32_t(s.V().Get(i_GuardState)), c.word) << c.events.size() << " events, first " << c.events[0];
    }
}

TEST(VeshManGuard, TheChainRuleGrantsThreeBlocksAndRefusesTheFourth)
{
    // Counter mode with its step 0x1000000 and the chain option.
    Soldier s({contentkit::Assign(i_CombatOptions, 0x10000), contentkit::Assign(i_GuardChainMax, 2)});
    std::vector<int32_t> blocks;
    for (int i = 0; i < 4; ++i)
    {
        VeshMan_fnv_GuardEvent(s.S(), 0x40000000);
        VeshMan_fnv_GuardEvent(s.S(), 1);
        VeshMan_fnv_GuardEvent(s.S(), 1);
        const AI_tdst_Message m = HurtFrom(s.w.world.hero, 5.0f, AttackWord(4));
        VeshMan_fnv_ReadHurtMessage(s.S(), &m);
        int32_t out = 0;
        VeshMan_fnb_ShouldBlockHurt(s.S(), &out);
        blocks.push_back(out);
    }
    EXPECT_EQ(blocks, (std::vector<int32_t>{1, 1, 1, 0}));
    EXPECT_EQ(s.V().Get(i_GuardChainCount), 0) << "reset by the refusal";
}

TEST(VeshManGuard, ASoldierThatBlockedKeepsBlockingUntilItsStreakBreaksTheGuard)
{
    // The first block comes from the spawner rule; then only the guard is up.
    Soldier s({contentkit::Assign(i_CombatOptions, 0x2000000), contentkit::Assign(i_GuardBreakBlocks, 3),
               contentkit::Assign(b_NoLifeLoss, 1)},
              Link::ToCome);
    ASSERT_EQ(s.Hit(5.0f, AttackWord(4)), 2);
    s.FinishEncounterWhileItWaits();
    std::vector<int32_t> results;
    for (int i = 0; i < 3; ++i) results.push_back(s.Hit(5.0f, AttackWord(4)));
    EXPECT_EQ(results, (std::vector<int32_t>{2, 2, 3})) << "the streak of 3 breaks the guard chain";
    EXPECT_EQ(s.V().Get(b_GuardReady), 0);
}

TEST(VeshManGuard, TheReactionOfADirectionByTheSoldiersFacing)
{
    struct Case
    {
        bool target, facing;
        int32_t direction, reaction;
    } cases[] = {{true, true, 1, 28}, {true, false, 1, 27}, {true, true, 2, 27},
                 {true, false, 2, 28}, {false, false, 1, 28}, {true, false, 3, 24}};
    for (const Case& c : cases)
    {
        Soldier s({contentkit::Assign(b_NoLifeLoss, 1)});
        // The soldier at (1.5, 0) turned towards the hero at the origin, or away.
        Move(s.w.world.hero, {0, 0, 0});
        VeshMan_fnv_SetSight(s.S(), s.w.world.hero, 1.0f, 0);
        if (!c.facing) VeshMan_fnv_SetSight(s.S(), s.w.Soldier(1), 1.0f, 0);
        s.w.Frame();
        if (!c.target) VeshMan_fnv_ClearTarget(s.S(), 0);
        const AI_tdst_Message m = HurtFrom(s.w.world.hero, 5.0f, AttackWord(4, 0, c.direction));
        VeshMan_fnv_ReadHurtMessage(s.S(), &m);
        int32_t entry = -1;
        VeshMan_fni_GetHurtReaction(s.S(), &entry);
        EXPECT_EQ(entry & 0xffff, c.reaction) << c.target << c.facing << c.direction;
    }
}

// ---------------------------------------------------------------- falls and downs

TEST(VeshManTracks, AFallAboveFiveKillsAndALowerOneLandsBy43Then6)
{
    struct Case
    {
        float height;
        std::vector<int32_t> played;
        int32_t dead, life;
    } cases[] = {{2.0f, {7, 43, 6}, 0, 100}, {6.0f, {7, 43}, 1, 0}};
    for (const Case& c : cases)
    {
        EnemyWorld w;
        w.AddSoldier(contentkit::SoldierModel(), {1.5f, 0, c.height});
        w.Load();
        w.Start();
        OBJ_tdst_GameObject* s = w.Soldier(0);
        // It falls from where the fall behaviour starts, with the weight a
        // cinematic's end gives it.
        EndCinematic(w, 0);
        VeshMan_fnv_StartRegisteredAction(s, 7, 0, 1);
        const std::vector<int32_t> played = Played(w, s, 240);
        ASSERT_GE(played.size(), c.played.size()) << c.height;
        EXPECT_EQ(std::vector<int32_t>(played.begin(), played.begin() + std::ptrdiff_t(c.played.size())), c.played)
            << c.height;
        if (!c.dead)
        {
            EXPECT_NEAR(Pos(s).z, 0.0f, 0.05f) << "standing on the floor";
        }
        EXPECT_EQ(w.S(0).Get(b_Dead), c.dead) << c.height;
        EXPECT_EQ(w.S(0).Get(i_Life), c.life) << c.height;
    }
}

/// A throw's kit: action 4 of the items given, whose code (when the throw
/// loops) starts the secondary action 9, a long item played at the
/// soldier's speed (mode 2); the landing 5 ends.
std::vector<contentkit::EnemyAction> ThrowActions(bool loops, std::vector<uint16_t> items)
{
    constexpr uint8_t kConstant = 0x01, kFunction = 0x03, kEnd = 31;
    constexpr int16_t kInt = 0x21, kSetSecondary = 0x335f;
    contentkit::EnemyAction thrown(4, true, items.front());
    thrown.moreItems.assign(items.begin() + 1, items.end());
    if (loops) thrown.code = {{9, kInt, 0, kConstant}, {0, kSetSecondary, 0, kFunction}, {0, 0, 0, kEnd}};
    contentkit::EnemyAction secondary(9, true, 600);
    secondary.mode = 2;
    std::vector<contentkit::EnemyAction> actions = enemytest::SoldierActions();
    actions.insert(actions.end(), {thrown, {5, false}, secondary});
    return actions;
}

TEST(VeshManTracks, AThrowLandsByItsDistanceOrWhileItsSecondaryActionLoopsByItsItem)
{
    enum class Lands
    {
        AtTouch,
        PastHalf,
        Never,
    };
    struct Case
    {
        const char* what;
        float height;
        bool loops;
        std::vector<uint16_t> items;
        Lands lands;
    } cases[] = {
        {"2 m down: more than 0.8 from its start", 2.0f, false, {60}, Lands::AtTouch},
        {"0.3 m down: within 0.8 of its start", 0.3f, false, {60}, Lands::Never},
        {"looping, its first item: past half the item's frames", 0.3f, true, {60}, Lands::PastHalf},
        {"looping, its second item: at once", 0.3f, true, {6, 60}, Lands::AtTouch},
    };
    constexpr float kFrame = herotest::kFrame;
    for (const Case& c : cases)
    {
        EnemyWorld w;
        w.AddSoldier(contentkit::SoldierModel(), {1.5f, 0, c.height}, ThrowActions(c.loops, c.items));
        w.Load();
        w.Start();
        OBJ_tdst_GameObject* s = w.Soldier(0);
        // Its weight (a cinematic's end) takes it down to the floor.
        EndCinematic(w, 0);
        VeshMan_fnv_StartRegisteredAction(s, 4, 0, 1);
        ASSERT_EQ(AI_EvalFunc_ACTGetAction_C(s), 4) << c.what;
        const float start = AI_EvalFunc_TIMEGet_C();
        float touched = -1.0f, landed = -1.0f;
        for (int i = 0; i < 120 && landed < 0.0f; ++i)
        {
            w.Frame();
            const float t = AI_EvalFunc_TIMEGet_C() - start;
            if (touched < 0.0f && AI_EvalFunc_COLReportExists_C(s, 64)) touched = t;
            if (AI_EvalFunc_ACTGetAction_C(s) == 5) landed = t;
        }
        ASSERT_GE(touched, 0.0f) << c.what;
        EXPECT_EQ(AI_EvalFunc_ACTGetPlayerWord_C(s, 4), c.loops ? 2 : 0) << c.what;
        switch (c.lands)
        {
        case Lands::AtTouch:
            EXPECT_GE(landed, touched) << c.what;
            EXPECT_LE(landed, touched + 3 * kFrame) << c.what;
            break;
        case Lands::PastHalf:
            EXPECT_LT(touched, 0.45f) << c.what << ": on the ground before";
            EXPECT_GE(landed, 0.5f) << c.what;
            EXPECT_LE(landed, 0.5f + 3 * kFrame) << c.what;
            break;
        case Lands::Never:
            EXPECT_LT(landed, 0.0f) << c.what;
            EXPECT_EQ(AI_EvalFunc_ACTGetAction_C(s), 4) << c.what;
            break;
        }
        if (landed >= 0.0f)
        {
            EXPECT_EQ(w.S(0).Get(b_Dead), 0) << c.what;
        }
    }
}

TEST(VeshManTracks, ALoopingThrowThatNeverTouchesTheGroundDiesAfterSevenSeconds)
{
    // Without its weight the soldier stays in the air.
    EnemyWorld w;
    w.AddSoldier(contentkit::SoldierModel(), {1.5f, 0, 1.0f}, ThrowActions(true, {60}));
    w.Load();
    w.Start();
    OBJ_tdst_GameObject* s = w.Soldier(0);
    VeshMan_fnv_StartRegisteredAction(s, 4, 0, 1);
    w.Run(6.5f);
    ASSERT_EQ(AI_EvalFunc_ACTGetPlayerWord_C(s, 4), 2);
    EXPECT_EQ(w.S(0).Get(b_Dead), 0);
    EXPECT_EQ(AI_EvalFunc_ACTGetAction_C(s), 4);
    w.Run(0.7f);
    EXPECT_EQ(w.S(0).Get(b_Dead), 1);
    EXPECT_EQ(AI_EvalFunc_ACTGetAction_C(s), 87) << "the death action";
}

TEST(VeshManDeath, ADownedSoldierGetsUpAfterItsTimeWithHalfItsLife)
{
    // Its stance (16) one of its idles, as the get-up ends with it.
    contentkit::EnemyModel content = contentkit::SoldierModel();
    content.Set(ai_IdleActions, 0, 16);
    Soldier s({contentkit::Assign(b_DieForGood, 0), contentkit::Assign(f_DeathDuration, 7.0f),
               contentkit::Assign(i_Life, 10)},
              Link::Closed, {}, enemytest::SoldierActions(), content);
    // Its weight keeps it on the floor: off the ground for 10 s it would fall out of the world.
    EndCinematic(s.w, 0);
    VeshMan_fnv_StartRegisteredAction(s.S(), 87, 0, 1);
    // Down for its second, then lying for the duration.
    const std::vector<int32_t> down = Played(s.w, s.S(), 60 + 7 * 60 - 10);
    EXPECT_EQ(down, (std::vector<int32_t>{87, 88}));
    EXPECT_EQ(s.V().Get(i_Life), 10);
    const std::vector<int32_t> up = Played(s.w, s.S(), 20 + 70 + 60);
    EXPECT_EQ(up, (std::vector<int32_t>{88, 44, 16})) << "up after 7 s, then its stance";
    EXPECT_EQ(s.V().Get(i_Life), 50) << "half its maximum";
    EXPECT_EQ(s.V().Get(b_Dead), 0);
}

TEST(VeshManDeath, ABodyThatDiesForGoodGoesOnlyOnceItsActionEndedAndTheRecorderAllowsIt)
{
    // The body's removal destroys the weapons it holds out.
    const auto removed = [](const Soldier& s) { return s.V().Get(b_WeaponsOut) == 0; };
    const auto vcr = [](EnemyWorld& w) { objectstest::AddManagers(w.world); };
    // The rewind manager's time lock: a window above 0.2 s locks it.
    const auto lock = [](EnemyWorld& w, float window) {
        VCR_Manager_fnv_SetAvailableTime(w.world.Other(enemy::kVcrManagerKey), window);
    };
    const std::vector<contentkit::EnemyAssign> forGood{contentkit::Assign(b_DieForGood, 1),
                                                       contentkit::Assign(f_DeathDuration, 7.0f)};
    {
        // The recorder allows it: the body waits for the fall's end.
        Soldier s(forGood, Link::Closed, vcr);
        lock(s.w, 60.0f);
        VeshMan_fnv_StartRegisteredAction(s.S(), 87, 0, 1);
        VeshMan_fnv_StartDeath(s.S(), 0);
        s.w.Run(50 * herotest::kFrame);
        EXPECT_EQ(s.V().Get(b_Dead), 1);
        EXPECT_FALSE(removed(s)) << "87 still plays";
        s.w.Run(15 * herotest::kFrame);
        EXPECT_TRUE(removed(s));
    }
    {
        // Down, then dying (90) to its end; the recorder refuses, then allows.
        Soldier s(forGood, Link::Closed, vcr);
        // The other soldier's weight keeps it on the floor: off the ground for
        // 10 s it would fall out of the world, and its death opens a window.
        EndCinematic(s.w, 1);
        lock(s.w, 0.0f);
        VeshMan_fnv_StartRegisteredAction(s.S(), 87, 0, 1);
        const std::vector<int32_t> played = Played(s.w, s.S(), 2 * 60 + 10);
        EXPECT_EQ(played, (std::vector<int32_t>{87, 90}));
        ASSERT_EQ(s.V().Get(b_Dead), 1);
        EXPECT_EQ(SlotKey(s.S(), 2), 0x32001ab9u) << "the body removal";
        s.w.Run(20.0f, 0.1f);
        EXPECT_EQ(objectstest::VcrOf(s.w.world).Get(encounters::vcr::mf_AvailableTime), 0.0f);
        EXPECT_FALSE(removed(s)) << "dying for good, it never expires";
        lock(s.w, 1.0f);
        s.w.Frame();
        EXPECT_TRUE(removed(s));
    }
}

// ---------------------------------------------------------------- slice death

TEST(VeshManTracks, TheSliceDirectionByTheBlowAlongOrAcrossTheSight)
{
    struct Case
    {
        bool facingHero;
        int32_t direction, action, partnerAction;
    } cases[] = {{true, 5, 74, 1}, {false, 2, 75, 2}};
    for (const Case& c : cases)
    {
        EnemyWorld w;
        // The template of the cut-off half, animated with the half's actions.
        const size_t cut = w.AddActor({6, 6, 0}, 1, {{0}, {1}, {2}, {3}});
        const size_t aside = w.AddActor({1.5f, 3, 0});
        contentkit::EnemyModel content = contentkit::SoldierModel();
        content.SetKey(o_SliceTemplate, w.ActorKey(cut));
        std::vector<contentkit::EnemyAction> actions = enemytest::SoldierActions();
        actions.insert(actions.end(), {74, 75, 76});
        w.AddSoldier(content, {1.5f, 0, 0}, actions);
        w.Load();
        w.Start();
        OBJ_tdst_GameObject* s = w.Soldier(0);
        Move(w.world.hero, {0, 0, 0});
        VeshMan_fnv_SetSight(s, c.facingHero ? w.world.hero : w.actors[aside], 1.0f, 0);
        w.Frame();
        // The hero's blow, read as the last hurt, then the slice behaviour.
        const AI_tdst_Message blow = HurtFrom(w.world.hero, 10.0f, AttackWord(4));
        VeshMan_fnv_ReadHurtMessage(s, &blow);
        VeshMan_fnv_StartRegisteredAction(s, 74, 1, 1);
        w.Frame();
        const Vars v = w.S(0);
        EXPECT_EQ(v.Get(i_HurtDirection), c.direction) << c.facingHero;
        EXPECT_EQ(v.Get(i_BehaviorClass), 64);
        OBJ_tdst_GameObject* partner = v.Object(o_SlicePartner);
        ASSERT_NE(partner, nullptr) << "the cut-off half";
        EXPECT_NE(AI_EvalFunc_OBJGetControlFlags_C(partner) & 0x200000, 0) << "inactive until step 2";
        w.Frame();
        EXPECT_EQ(AI_EvalFunc_ACTGetAction_C(s), c.action);
        EXPECT_EQ(AI_EvalFunc_ACTGetAction_C(partner), c.partnerAction) << "the half's fall";
        EXPECT_EQ(AI_EvalFunc_OBJGetControlFlags_C(partner) & 0x200000, 0) << "the half shows";
        EXPECT_EQ(v.Get(i_SliceStep), 3);
    }
}

// ---------------------------------------------------------------- the spawner's last actor

TEST(VeshManLastActor, ASliceOrAStandingRetrievalForcesTheCamerasNextShotWhenOneActorIsLeft)
{
    struct Case
    {
        const char* name;
        bool slice;    ///< the slice's cut, else the fight manager's interaction 7
        int32_t left;  ///< actors the spawner has left to make
        int32_t forced;
    } cases[] = {
        {"slice, one left", true, 1, 1},
        {"slice, two left", true, 2, 0},
        {"retrieval, one left", false, 1, 1},
        {"retrieval, two left", false, 2, 0},
    };
    for (const Case& c : cases)
    {
        EnemyWorld w;
        // The camera at its key, with the camera's variables.
        herotest::HeroWorld::WordObject camera{0xcc000403u, 0x3d2a0002u, {}};
        camera.wordCount = uint32_t((sizeof(cam::CameraVars) + 3) / 4);
        w.world.wordObjects.push_back(camera);
        const size_t cut = w.AddActor({6, 6, 0}, 1, {{0}, {1}, {2}, {3}});
        contentkit::EnemyModel content = contentkit::SoldierModel();
        content.SetKey(o_SliceTemplate, w.ActorKey(cut));
        content.Set(f_DesintegrateOnDeath, 1.0f);
        std::vector<contentkit::EnemyAction> actions = enemytest::SoldierActions();
        actions.insert(actions.end(), {74, 75, 76});
        w.AddSoldier(content, {1.5f, 0, 0}, actions);
        const size_t spawner = AddSpawner(w, c.left);
        w.Load();
        w.Start();
        LinkSpawner(w, 0, w.others.at(spawner));
        ASSERT_EQ(Spawner_fni_GetRemainingCount(w.others.at(spawner)), c.left) << c.name;
        const cam::CameraVars* vars = AI_VariablesAs<cam::CameraVars>(w.world.Other(0xcc000403u));
        ASSERT_NE(vars, nullptr);
        ASSERT_EQ(vars->mb_ForceShot, 0) << c.name;
        OBJ_tdst_GameObject* s = w.Soldier(0);
        if (c.slice)
        {
            const AI_tdst_Message blow = HurtFrom(w.world.hero, 10.0f, AttackWord(4));
            VeshMan_fnv_ReadHurtMessage(s, &blow);
            VeshMan_fnv_StartRegisteredAction(s, 74, 1, 1);
            w.Frame();
            ASSERT_NE(w.S(0).Object(o_SlicePartner), nullptr) << c.name << ": the cut-off half is made";
        }
        else
        {
            ASSERT_EQ(Fight_Manager_fni_DispatchActionInteraction(w.fightManager, w.world.hero, s, 7), 1) << c.name;
        }
        EXPECT_EQ(vars->mb_ForceShot, c.forced) << c.name;
    }
}

// ---------------------------------------------------------------- death

TEST(VeshManDeath, AnImmediateDeathActsAtOnceAndKeepsTheObjectActive)
{
    struct Case
    {
        int32_t immediate, keepActive;
        bool active;
    } cases[] = {{1, 0, true}, {0, 0, false}, {0, 1, true}};
    for (const Case& c : cases)
    {
        Soldier s({contentkit::Assign(b_KeepActiveOnDeath, c.keepActive)});
        VeshMan_fnv_StartDeath(s.S(), c.immediate);
        const Vars v = s.V();
        EXPECT_EQ(v.Get(b_Dead), 1);
        EXPECT_EQ(v.Get(i_BehaviorClass), 64);
        EXPECT_EQ(v.Get(i_ReactionKind), 6);
        EXPECT_NEAR(v.Get(f_DeathTime), AI_EvalFunc_TIMEGet_C() - (c.immediate ? 15.0f : 0.0f), 1e-4f);
        for (int32_t slot : {3, 1, 0, 4}) EXPECT_EQ(SlotKey(s.S(), slot), 0u) << slot;
        EXPECT_EQ(SlotKey(s.S(), 2), 0x32001ab9u) << "the body removal";
        EXPECT_EQ((AI_EvalFunc_OBJGetControlFlags_C(s.S()) & 0x200000) == 0, c.active) << c.immediate << c.keepActive;
    }
}

TEST(VeshManDeath, TheBodyRemovalActsOnAnImmediateDeathWhenTheActionHasEndedOrAtOnce)
{
    Soldier s({contentkit::Assign(b_DieForGood, 0)});
    VeshMan_fnv_StartDeath(s.S(), 1);
    s.w.Frame();
    EXPECT_EQ(s.V().Get(b_WeaponsOut), 0) << "destroyed with the body";
}

/// A soldier its spawner made: the spawner's one template is soldier 0
/// (20 m below the floor), its fixed spot a node 4 m from the hero, its
/// recall key 7, its rules for the child the given ones; it starts at once
/// and makes the copy in its first frame. The copy is then registered,
/// armed, engaged, blocking as Soldier's does and the hero its target.
struct Spawned
{
    explicit Spawned(std::vector<contentkit::EnemyAssign> set, int32_t rules = 0)
    {
        set.push_back(contentkit::Assign(i_BlockOnHits, 99));
        set.push_back(contentkit::Assign(b_Engaged, 1));
        set.push_back(contentkit::Assign(b_WeaponsOut, 1));
        w.soldierModel.OnEvent(kSetEvent, kSetProcedure, set);
        contentkit::EnemyModel soldier = contentkit::SoldierModel();
        soldier.Set(f_BlockBase, 0.0f);
        w.AddSoldier(soldier, {0, 0, -20});
        const size_t net = w.Network({{4, 4, 0}}, {});
        contentkit::EnemyModel content = contentkit::SpawnerModel();
        content.SetKey(encounters::spawners::ao_Templates, 0, w.SoldierKey(0));
        content.SetKey(encounters::spawners::ao_FixedSpots, 0, w.NodeKey(net, 0));
        content.Set(encounters::spawners::b_AutoStart, 1);
        content.Set(encounters::spawners::k_SpawnerKey, 7);
        content.Set(encounters::spawners::ai_ChildRules, 0, rules);
        spawner = w.AddSpawner(content, {0, 0, -20});
        w.Load();
        w.Start();
        w.Frame();
        copy = AI2C_RefToObject(Sp().Get(encounters::spawners::ao_Children, 0));
        if (!copy) return;
        w.Frame();
        // Content registers the copy as it registers every soldier.
        AI_TriggerEvent(copy, contentkit::kSoldierRegistrationEvent);
        AI_TriggerEvent(copy, kSetEvent);
        VeshMan_fnv_SetTarget(copy, w.world.hero);
    }
    encounters::spawners::Vars Sp() const { return encounters::spawners::Vars(AI_InstanceOfObject(w.others.at(spawner))); }
    Vars C() const { return Vars(AI_InstanceOfObject(copy)); }
    int32_t Hit(float strength)
    {
        const AI_tdst_Message m = HurtFrom(w.world.hero, strength, AttackWord(4));
        return Fight_Manager_fni_DispatchHurt(w.fightManager, copy, &m);
    }
    EnemyWorld w;
    size_t spawner = 0;
    OBJ_tdst_GameObject* copy = nullptr;
};

TEST(VeshManDeath, ItsSpawnerCountsItKilledAtLifeZeroElseRemovedToBeMadeAgain)
{
    enum class End
    {
        Removal,         ///< its removal's immediate death: its life left
        KillingHit,      ///< a hit that takes all its life
        RecalledKilled,  ///< the same hit once recalled: it shows life to the spawner
    };
    struct Case
    {
        End end;
        int32_t killed, generated, alive;
    } cases[] = {{End::Removal, 0, 0, 0}, {End::KillingHit, 1, 1, 0}, {End::RecalledKilled, 0, 0, 0}};
    for (const Case& c : cases)
    {
        Spawned s({contentkit::Assign(b_UsesLife, 1), contentkit::Assign(b_NoLifeLoss, 1)});
        ASSERT_NE(s.copy, nullptr) << "the spawner made its copy";
        ASSERT_EQ(AI2C_RefToObject(s.C().Get(o_Spawner)), s.w.others.at(s.spawner));
        ASSERT_EQ(s.C().Get(i_RecallKey), 7);
        ASSERT_EQ(s.Sp().Get(encounters::spawners::i_AliveCount), 1);
        switch (c.end)
        {
        case End::Removal: AI_TriggerEvent(s.copy, 6); break;
        case End::RecalledKilled: VeshMan_fnv_OnRecall(s.copy, 7); [[fallthrough]];
        case End::KillingHit: EXPECT_EQ(s.Hit(500.0f), 1); break;
        }
        const int label = int(c.end);
        ASSERT_EQ(s.C().Get(b_Dead), 1) << label;
        if (c.end != End::Removal)
        {
            EXPECT_EQ(s.C().Get(i_Life), 0) << label << ": its life after the call";
        }
        const encounters::spawners::Vars sp = s.Sp();
        EXPECT_EQ(sp.Get(encounters::spawners::i_KilledCount), c.killed) << label;
        EXPECT_EQ(sp.Get(encounters::spawners::i_GeneratedCount), c.generated) << label << ": made again unless killed";
        EXPECT_EQ(sp.Get(encounters::spawners::i_AliveCount), c.alive) << label;
        EXPECT_EQ(sp.Get(encounters::spawners::ao_Children, 0), 0u) << label << ": no longer its child";
    }
}

TEST(VeshManSpawned, ItsSpawnersRulesAreItsSpawnOptionsAndTheSpawnersRemovalLetsItGo)
{
    Spawned s({}, 0x20000000);
    ASSERT_NE(s.copy, nullptr);
    EXPECT_EQ(uint32_t(s.C().Get(i_CombatOptions2)), 0x22000000u) << "the rules with the spawner's own bit";
    EXPECT_FLOAT_EQ(s.C().Get(f_OrderWeight), 2.0f) << "read by its spawn start";
    // The rules, the soldier parameters and the release touch nothing else:
    // the copy's attack history is the template's.
    const auto history = [](OBJ_tdst_GameObject* o) {
        const uint8_t* at = AI_InstanceOfObject(o)->puc_Variables + a_AttackHistory.offset;
        return std::vector<uint8_t>(at, at + 2 * 11 * 4);
    };
    EXPECT_EQ(history(s.copy), history(s.w.Soldier(0)));
    ASSERT_EQ(AI2C_RefToObject(s.C().Get(o_Spawner)), s.w.others.at(s.spawner));

    AI_TriggerEvent(s.w.others.at(s.spawner), 6);
    EXPECT_EQ(s.C().Get(o_Spawner), 0u) << "released: it forgets its spawner";
    EXPECT_EQ(history(s.copy), history(s.w.Soldier(0)));
}

TEST(VeshManDeath, TheObjectsMadeForTheSoldierGoWithItsDeath)
{
    // The death effect's template and the template of a slice's cut-off
    // half, both kit actors the soldier duplicates.
    EnemyWorld w;
    const size_t cut = w.AddActor({6, 6, 0}, 1, {{0}, {1}, {2}, {3}});
    const size_t effect = w.AddActor({-6, 6, 0});
    contentkit::EnemyModel content = contentkit::SoldierModel();
    content.SetKey(o_SliceTemplate, w.ActorKey(cut));
    content.SetKey(o_DeathTemplate, w.ActorKey(effect));
    std::vector<contentkit::EnemyAction> actions = enemytest::SoldierActions();
    actions.insert(actions.end(), {74, 75, 76});
    w.AddSoldier(content, {1.5f, 0, 0}, actions);
    w.Load();
    w.Start();
    OBJ_tdst_GameObject* s = w.Soldier(0);
    VeshMan_fnv_StartDeathEffects(s);
    const uint32_t effectRef = w.S(0).Get(o_DeathEffect);
    ASSERT_NE(AI_ValueToObject(effectRef), nullptr) << "the death effect made";
    EXPECT_NE(AI_ValueToObject(effectRef), w.actors[effect]) << "a copy of the template";
    // The hero's blow, read as the last hurt, then the slice behaviour: its
    // cut-off half is made.
    const AI_tdst_Message blow = HurtFrom(w.world.hero, 10.0f, AttackWord(4));
    VeshMan_fnv_ReadHurtMessage(s, &blow);
    VeshMan_fnv_StartRegisteredAction(s, 74, 1, 1);
    w.Frame();
    const uint32_t partnerRef = w.S(0).Get(o_SlicePartner);
    ASSERT_NE(AI_ValueToObject(partnerRef), nullptr) << "the cut-off half";
    VeshMan_fnv_StartDeath(s, 1);
    const Vars v = w.S(0);
    EXPECT_EQ(v.Get(o_DeathEffect), 0u);
    EXPECT_EQ(v.Get(o_SlicePartner), 0u);
    EXPECT_EQ(v.Get(o_DeathColumn), 0u);
    EXPECT_EQ(v.Get(o_DeathGlow), 0u);
    EXPECT_EQ(v.Get(o_DeathParticles), 0u);
    EXPECT_EQ(AI_EvalFunc_OBJIsDestroyedRef_C(effectRef), 1);
    EXPECT_EQ(AI_EvalFunc_OBJIsDestroyedRef_C(partnerRef), 1);
    for (size_t template_ : {cut, effect})
        EXPECT_EQ(AI_EvalFunc_OBJIsDestroyedRef_C(AI_ObjectToValue(w.actors[template_])), 0) << "the templates stay";
    EXPECT_EQ(v.Get(i_Life), 0);
    EXPECT_EQ(v.Get(i_ExtraLife), 0);
    // Made at run time, they are freed: their references read null.
    EXPECT_EQ(AI_ValueToObject(effectRef), nullptr);
    EXPECT_EQ(AI_ValueToObject(partnerRef), nullptr);
}

TEST(VeshManDeath, TheTransitionBlendByItsSteps)
{
    struct Case
    {
        int32_t current, next;
        double cinematic;
        int32_t blend;
    } cases[] = {
        {94, 1, 0, 20},  // teleporting
        {0, 1, 1, 20},   // a cinematic runs
        {1, 3, 0, 20},   // the same priority: nothing lets it go
        {0, 1, 0, 5},    // a higher priority may take over
    };
    for (const Case& c : cases)
    {
        Soldier s;
        s.Change(c.current);
        if (c.cinematic) Global_fnv_CinematicBegin(s.w.global);
        Fight_Manager_fnv_TakeToken(s.w.fightManager);  // another soldier holds this frame's decision
        int32_t blend = 0;
        VeshMan_fni_GetTransitionBlend(s.S(), &blend, Entry(s.S(), c.next));
        EXPECT_EQ(blend, c.blend) << c.current << " to " << c.next;
    }
}

// ---------------------------------------------------------------- death effect and glow slots

TEST(VeshManDeathEffect, TheGlowByItsPhasesTheLaterPhaseWinning)
{
    constexpr float kNo = -99.0f;  // not written this frame
    struct Case
    {
        float t, hold;
        float p10, p0, p1, p3, rise;
    } cases[] = {
        {0.125f, 3.0f, 0.25f, 2.5f, 0.0f, 0.3f, 0.0f},  // rising
        {0.625f, 3.0f, 0.5f, 4.0f, 0.5f, kNo, 0.5f},    // the column rises
        {2.0f, 3.0f, 0.5f, 2.0f, 1.0f, 0.3f, 1.0f},     // holding
        {3.25f, 3.0f, 0.25f, 0.5f, 1.0f, 0.15f, 1.0f},  // fading, still held up
        {3.75f, 3.0f, kNo, kNo, kNo, kNo, 0.0f},        // faded out, the column down
        // A hold below 1 s: the fade from D while the column still rises.
        {0.8f, 0.6f, 0.3f, 0.8f, 0.55f / 0.75f, 0.18f, 0.55f / 0.75f},
        {1.05f, 0.6f, 0.05f, -0.7f, 1.0f, 0.03f, 1.0f},
        {1.2f, 0.6f, kNo, kNo, kNo, kNo, 0.0f},
    };
    for (const Case& c : cases)
    {
        const enemy::soldier::DeathGlow g = enemy::soldier::DeathGlowAt(c.t, c.hold);
        const std::pair<const std::optional<float>*, float> params[] = {
            {&g.p10, c.p10}, {&g.p0, c.p0}, {&g.p1, c.p1}, {&g.p3, c.p3}};
        int n = 0;
        for (const auto& [got, want] : params)
        {
            ++n;
            if (want == kNo)
            {
                EXPECT_FALSE(got->has_value()) << "t " << c.t << " D " << c.hold << " parameter #" << n;
                continue;
            }
            ASSERT_TRUE(got->has_value()) << "t " << c.t << " D " << c.hold << " parameter #" << n;
            EXPECT_NEAR(**got, want, 1e-5f) << "t " << c.t << " D " << c.hold << " parameter #" << n;
        }
        EXPECT_NEAR(g.rise, c.rise, 1e-5f) << "t " << c.t << " D " << c.hold;
    }
}

TEST(VeshManDeathEffect, EndingTheEffectJumpsToItsFadeUnlessItIsFadingAlready)
{
    EnemyWorld w;
    const size_t effect = w.AddActor({-6, 6, 0});
    contentkit::EnemyModel content = contentkit::SoldierModel();
    content.SetKey(o_DeathTemplate, w.ActorKey(effect));
    content.Set(f_DeathEffectHold, 2.0f);
    w.AddSoldier(content, {1.5f, 0, 0});
    w.Load();
    w.Start();
    OBJ_tdst_GameObject* s = w.Soldier(0);
    VeshMan_fnv_StartDeathEffects(s);
    ASSERT_EQ(w.S(0).Get(b_DeathEffectsOn), 1);
    w.Run(0.5f);
    // Holding: the end makes it 2 s old, its fade begins.
    VeshMan_fnv_EndDeathEffect(s);
    EXPECT_NEAR(AI_EvalFunc_TIMEGet_C() - w.S(0).Get(f_DeathEffectTime), 2.0f, 1e-4f);
    w.Run(0.25f);
    const float fading = w.S(0).Get(f_DeathEffectTime);
    VeshMan_fnv_EndDeathEffect(s);
    EXPECT_EQ(w.S(0).Get(f_DeathEffectTime), fading) << "a fading effect keeps its time";
    // It stops a second after its fade began.
    w.Run(0.8f);
    EXPECT_EQ(w.S(0).Get(b_DeathEffectsOn), 0);
}

/// The glow slots (sub-materials 2 to 7) whose state word is on.
std::vector<int32_t> LitSlots(const Vars& v)
{
    std::vector<int32_t> out;
    for (int32_t i = 0; i < 6; ++i)
        if (v.Get(a_GlowSlotStates, i) & 0x10) out.push_back(i + 2);
    return out;
}

TEST(VeshManDeathEffect, WeaponHitsLightTheSlotsOfTheirSideOnePerHit)
{
    Soldier s({contentkit::Assign(b_HasGlowSlots, 1)});
    Move(s.w.world.hero, {0, 0, 0});
    VeshMan_fnv_SetSight(s.S(), s.w.world.hero, 1.0f, 0);
    s.w.Frame();
    // A blow from the left, six times: slot 6, then 2, 3, 4, 5, then none is left.
    const std::vector<std::vector<int32_t>> lit{{6}, {2, 6}, {2, 3, 6}, {2, 3, 4, 6}, {2, 3, 4, 5, 6}, {2, 3, 4, 5, 6}};
    for (size_t i = 0; i < lit.size(); ++i)
    {
        ASSERT_EQ(s.Hit(5.0f, AttackWord(4, 0, 1)), 1) << i;
        ASSERT_EQ(s.V().Get(i_HurtDirection), 1);
        EXPECT_EQ(LitSlots(s.V()), lit[i]) << "hit " << i;
        EXPECT_EQ(s.V().Get(b_WeaponHitTaken), 0) << "taken by the slot";
        s.w.Run(0.5f);
    }
    // Every slot was started, and the frames since have carried it on.
    for (int32_t i = 0; i < 6; ++i) EXPECT_GE(s.V().Get(a_GlowSlotStates, i) & 0x7, 2) << i;
}

TEST(VeshManDeathEffect, TheFirstSlotByTheBlowsDirectionAndOnlyForAWeapon)
{
    struct Case
    {
        int32_t direction, source, glowSlots;
        float desintegrate;
        std::vector<int32_t> lit;
    } cases[] = {
        {1, 1, 1, 0.0f, {6}}, {2, 1, 1, 0.0f, {7}}, {3, 1, 1, 0.0f, {2}}, {5, 1, 1, 0.0f, {2}},
        {1, 2, 1, 0.0f, {}},   // not a weapon's blow
        {1, 1, 0, 0.0f, {}},   // a body without glow slots
        {1, 1, 1, 1.0f, {6}},  // a desintegrating soldier: its own hit particles
    };
    // The hit particles' object (0x33000baa) with a generator that emits.
    const auto particles = [](EnemyWorld& w) {
        contentkit::ParticleGenerator g;
        g.capacity = 16;
        g.flags = PGEN_Cul_Active;
        herotest::HeroWorld::Marker m{0x33000baau};
        m.particles = g;
        w.world.markers.push_back(m);
    };
    for (const Case& c : cases)
    {
        Soldier s({contentkit::Assign(b_HasGlowSlots, c.glowSlots),
                   contentkit::Assign(f_DesintegrateOnDeath, c.desintegrate)},
                  Link::Closed, particles);
        Move(s.w.world.hero, {0, 0, 0});
        VeshMan_fnv_SetSight(s.S(), s.w.world.hero, 1.0f, 0);
        s.w.Frame();
        OBJ_tdst_GameObject* generator = nullptr;
        for (const herotest::HeroWorld::Marker& m : s.w.world.markers)
            if (m.key == 0x33000baau) generator = m.object;
        const PGEN_tdst_EmitterList* list = PGEN_GetObjectEmitters(generator);
        ASSERT_NE(list, nullptr);
        const int32_t before = list->l_Count;
        ASSERT_EQ(s.Hit(5.0f, AttackWord(4, 0, c.direction, 0, c.source)), 1);
        EXPECT_EQ(LitSlots(s.V()), c.lit) << c.direction << " " << c.source << " " << c.glowSlots;
        if (c.desintegrate > 0.0f)
        {
            EXPECT_EQ(list->l_Count, before) << "not the ordinary soldier's particles";
            continue;
        }
        ASSERT_EQ(list->l_Count, before + 1) << "one source for the hit";
        // Directions of the blow are no action of the particles' table: the
        // source lies along the side and the sight, a metre above the feet.
        const PGEN_tdst_Emitter& e = list->pst_Emitters[before];
        MATH_tdst_Vector side{};
        AI_EvalFunc_OBJGetSide_C(s.S(), &side);
        const MATH_tdst_Vector at = Pos(s.S()), sight = s.V().Get(v_Sight);
        EXPECT_NEAR(e.st_Frame.T.z, at.z + 1.0f, 1e-4f);
        EXPECT_NEAR(e.st_Frame.I.x, side.x, 1e-4f);
        EXPECT_NEAR(e.st_Frame.J.x, sight.x, 1e-4f);
        EXPECT_NEAR(e.st_Frame.J.y, sight.y, 1e-4f);
    }
}

TEST(VeshManDeathEffect, ADownedSoldierStartsItsDeathReactionWithoutAGlowWhenNoWeaponHitIt)
{
    Soldier s({contentkit::Assign(b_HasGlowSlots, 1)});
    s.w.Run(0.5f);
    VeshMan_fnv_StartRegisteredAction(s.S(), 87, 0, 1);
    const Vars v = s.V();
    ASSERT_EQ(v.Get(i_Behavior) & 0xffff, 87);
    EXPECT_EQ(v.Get(i_ReactionKind), 2);
    EXPECT_FLOAT_EQ(v.Get(f_ReactionStamp), AI_EvalFunc_TIMEGet_C());
    EXPECT_FLOAT_EQ(v.Get(f_ReactionTime), AI_EvalFunc_TIMEGet_C());
    EXPECT_TRUE(LitSlots(v).empty()) << "the death glow marks a weapon's hit only";
}

TEST(VeshManDeathEffect, AFallThatNeverLandsKillsADesintegratingSoldierAtOnce)
{
    for (float desintegrate : {0.0f, 1.0f})
    {
        // Without its weight the soldier never touches the ground; its hold
        // track gives the fall up after 7 s.
        // Its weapon (a kit actor's copy) shows the effects the death darkens.
        EnemyWorld w;
        w.soldierModel.OnEvent(kSetEvent, kSetProcedure,
                               {contentkit::Assign(f_DesintegrateOnDeath, desintegrate),
                                contentkit::Assign(i_ExtraLife, 5)});
        w.AddActor({-3, -3, 0});
        contentkit::EnemyModel model = contentkit::SoldierModel();
        model.SetKey(a_WeaponTemplates, 0, w.ActorKey(0));
        model.Set(b_WeaponEffects, 1);
        w.AddSoldier(model, {2, 1, 0});
        w.Load();
        w.Start();
        AI_TriggerEvent(w.Soldier(0), kSetEvent);
        VeshMan_fnv_DrawWeapons(w.Soldier(0));
        ASSERT_NE(w.S(0).Get(a_WeaponObjects, 0), 0u);
        // An order puts the hold track on slot 2 (applied only on the ground).
        AI_tdst_Message order{};
        order.l_Id = 2048;
        order.l_Int1 = 1;
        AI_EvalFunc_MSGSend_C(w.Soldier(0), &order);
        w.Run(6.9f, 0.1f);
        ASSERT_EQ(w.S(0).Get(b_Dead), 0);
        w.Run(0.3f, 0.1f);
        const Vars v = w.S(0);
        EXPECT_EQ(v.Get(b_Dead), 1) << desintegrate;
        EXPECT_EQ(v.Get(i_Life), 0) << desintegrate;
        EXPECT_EQ(v.Get(i_ExtraLife), 0) << desintegrate;
        // The kill and the desintegration towards the hero each darken the weapons.
        EXPECT_EQ(v.Get(a_WeaponEffectState, 0), desintegrate > 0.0f ? 2 : 0) << desintegrate;
        EXPECT_EQ(AI_EvalFunc_ACTGetAction_C(w.Soldier(0)), desintegrate > 0.0f ? 95 : 87) << desintegrate;
    }
}
}  // namespace soldier_hurt_test
