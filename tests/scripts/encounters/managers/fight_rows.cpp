// The fight manager on kit worlds, as the other models meet it: the music
// of a fight's start and ends, the hero and the companion forgetting an
// actor that leaves, the hero's teleport attack, the attack recovery by the
// hero's move, the defaults and traces of its questions about an actor of
// no model it knows, a network root that refuses queries, the slots its own
// rings block and when they free, and the order messages word by word as
// built and sent.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "ai/AIcompiled.h"
#include "ai/AIhandles.h"
#include "ai/AIpass.h"
#include "ai/functions/AIFcolreport.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIFsound.h"
#include "contentkit/LinkWriter.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/Sound/SNDmusic.h"
#include "scripts/companion/TalweCommon.h"
#include "scripts/companion/TalweVars.h"
#include "scripts/encounters/managers/FightManagerNetwork.h"
#include "scripts/encounters/managers/FightManagerProcs.h"
#include "scripts/encounters/managers/FightManagerVars.h"
#include "scripts/enemies/EnemyCommon.h"
#include "scripts/enemies/actors/ActorManagerProcs.h"
#include "scripts/enemies/layouts/LayoutCommon.h"
#include "scripts/enemies/layouts/LayoutProcs.h"
#include "scripts/enemies/soldier/VeshManVars.h"
#include "scripts/flow/ScriptedClock.h"
#include "scripts/hero/HeroVars.h"
#include "scripts/hero/hero_fight_arena.h"
#include "scripts/hero/hero_tone_bank.h"
#include "scripts/support/CompanionWorld.h"
#include "scripts/support/EnemyWorld.h"

namespace fight_rows_test
{
using namespace encounters::fight;
using enemytest::EnemyWorld;
using enemy::layouts::Now;
using enemytest::LogCapture;
using V = MATH_tdst_Vector;

constexpr float kFrame = herotest::kFrame;

// ---------------------------------------------------------------- an actor of no known model

TEST(FightDispatchUnknown, EachQuestionGivesItsDefaultAndTracesOnlyWhereItKnowsNoModel)
{
    // A kit actor runs AI (identity flag 32) of a model none of the
    // questions knows.
    EnemyWorld w;
    w.AddActor({3, 3, 0});
    w.Load();
    OBJ_tdst_GameObject *fm = w.fightManager, *kit = w.actors[0], *hero = w.world.hero;
    ASSERT_NE(kit->ul_IdentityFlags & OBJ_C_IdentityFlag_AI, 0u);
    struct Case
    {
        const char* what;
        std::function<int32_t()> ask;
        const char* tracer;  ///< the question that names the unknown model; none: silent
    };
    const Case cases[] = {
        {"combat move",
         [&] {
             int32_t out = -1;
             Fight_Manager_fni_GetActorCombatMove(fm, &out, kit);
             return out;
         },
         "Fight_Manager_fni_GetActorCombatMove"},
        {"category",
         [&] {
             int32_t out = -1;
             Fight_Manager_fni_GetActorCategory(fm, &out, kit);
             return out;
         },
         nullptr},
        {"linked object",
         [&] {
             OBJ_tdst_GameObject* out = hero;
             Fight_Manager_fno_GetActorLinkedObject(fm, &out, kit);
             return out ? 1 : 0;
         },
         "Fight_Manager_fno_GetActorLinkedObject"},
        // An unknown model answers 0 whatever the value: any status taken
        // for it would differ from 2 or from 0.
        {"status differs from 2",
         [&] {
             int32_t out = -1;
             Fight_Manager_fnb_ActorStatusDiffers(fm, &out, 2, kit);
             return out;
         },
         nullptr},
        {"status differs from 0",
         [&] {
             int32_t out = -1;
             Fight_Manager_fnb_ActorStatusDiffers(fm, &out, 0, kit);
             return out;
         },
         nullptr},
        {"interaction 6 from the hero",
         [&] {
             int32_t out = -1;
             Fight_Manager_fni_DispatchActionInteraction(fm, &out, hero, kit, 6);
             return out;
         },
         "Fight_Manager_fni_DispatchActionInteraction"},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        EXPECT_EQ(c.ask(), 0) << c.what;
        if (c.tracer)
        {
            EXPECT_EQ(log.Count(std::string(c.tracer) + ": AI Error: Unknown actor model to use"), 1u) << c.what;
        }
        else
        {
            EXPECT_EQ(log.Count("Unknown actor model"), 0u) << c.what << ": no trace";
        }
    }
}

// ---------------------------------------------------------------- music

/// The sound started on a loopback output with one looping tone for the
/// music of each of the fight's sound states.
class FightMusic : public herotest::ToneRoad
{
protected:
    static constexpr uint32_t kCalm = 0xf00e0110u, kFight = 0xf00e0113u, kWon = 0xf00e0114u, kBrokenOff = 0xf00e0115u;
    void SetUp() override { StartTones({kCalm, kFight, kWon, kBrokenOff}); }
};

TEST_F(FightMusic, AFightPlaysStateThreeAndItsEndsStatesFiveZeroAndFour)
{
    // A soldier registered as an attacker; the engaged flag its content's
    // event sets starts a fight once a fighter is announced. The level's
    // content gives the four states their music.
    constexpr uint32_t kEngage = 0x3d17f101u;
    constexpr int32_t kEngageEvent = 10;
    flowtest::ScriptedClock clock;
    EnemyWorld w;
    w.soldierModel.OnEvent(kEngageEvent, kEngage, {contentkit::Assign(enemy::soldier::b_Engaged, 1)});
    w.AddSoldier(contentkit::SoldierModel(), {1, 1, 0});
    w.Load();
    w.Start();
    const std::pair<int32_t, uint32_t> music[] = {{0, kCalm}, {3, kFight}, {4, kWon}, {5, kBrokenOff}};
    for (const auto& [state, event] : music) AI_EvalFunc_SNDSetStateEvent_C(state, int32_t(event));
    CMusicManager* manager = CMusicManager::GetInstance();
    // The music playing once the sound has moved on (a change waits for
    // the fade of the music it replaces).
    auto playing = [&] {
        for (int i = 0; i < 12 && AI_EvalFunc_SNDGetState_C() == CMusicManager::kNoSlot; ++i)
        {
            clock.Advance(0.25f);
            manager->Update();
            Measure();
        }
        return AI_EvalFunc_SNDGetState_C();
    };
    OBJ_tdst_GameObject* fm = w.fightManager;
    Measure();
    ASSERT_EQ(playing(), 0) << "the calm music";
    AI_TriggerEvent(w.Soldier(0), kEngageEvent);
    Fight_Manager_fnv_AddFighters(fm, 1);
    const struct
    {
        const char* what;
        std::function<void()> step;
        bool on;
        int32_t state;
    } steps[] = {
        {"the fight starts", [&] { w.Frame(); }, true, 3},
        {"the game flow ends it as asked",
         [&] {
             int32_t ended = 0;
             Fight_Manager_fnv_RequestEnd(fm);
             Fight_Manager_fnb_EndFightRequested(fm, &ended);
         },
         false, 5},
        {"it starts again", [&] { w.Frame(); }, true, 3},
        {"it ends quiet", [&] { Fight_Manager_fnv_EndFightQuiet(fm); }, false, 0},
        {"it starts again", [&] { w.Frame(); }, true, 3},
        {"the spawners are cleared", [&] {
             Fight_Manager_fnv_RequestEndWhenCleared(fm);
             w.Frame();
         },
         false, 4},
        {"no start while the won music plays", [&] { w.Frame(); }, false, 4},
    };
    for (const auto& s : steps)
    {
        s.step();
        Measure();
        EXPECT_EQ(Fight_Manager_fnb_IsFightOn(fm), s.on ? 1 : 0) << s.what;
        EXPECT_EQ(playing(), s.state) << s.what;
    }
}

// ---------------------------------------------------------------- removal

/// How an actor leaves the manager's lists.
struct Removal
{
    const char* what;
    int32_t type;
    bool listed;   ///< registered with the type first
    bool other;    ///< another actor than the one they fight leaves
};
const Removal kRemovals[] = {
    {"a listed attacker", 1, true, false},   {"a listed target", 2, true, false},
    {"an attacker not listed", 1, false, false}, {"an unknown type", 7, false, false},
    {"another actor", 1, true, true},
};

void Remove(OBJ_tdst_GameObject* fm, const Removal& r, OBJ_tdst_GameObject* actor)
{
    int32_t listed = 0;
    if (r.listed) Fight_Manager_fnb_AddActor(fm, &listed, r.type, actor);
    Fight_Manager_fnv_RemoveActor(fm, r.type, actor);
}

TEST(FightRemoval, AnyRemovalMakesTheHeroForgetTheActorAndOnlyIt)
{
    for (const Removal& r : kRemovals)
    {
        SCOPED_TRACE(r.what);
        // The hero draws his sword and takes the enemy 2 m ahead for his opponent.
        fighttest::Arena a({fighttest::Ahead(2.0f), fighttest::Ahead(5.0f)});
        a.EnterCombat(a.enemies[0]);
        ASSERT_EQ(a.Opponent(), a.enemies[0]);
        Remove(a.w->Other(fighttest::kFightManager), r, a.enemies[r.other ? 1 : 0]);
        EXPECT_EQ(a.Opponent(), r.other ? a.enemies[0] : nullptr);
    }
}

TEST(FightRemoval, AnyRemovalMakesTheCompanionForgetTheActorAndOnlyIt)
{
    for (const Removal& r : kRemovals)
    {
        SCOPED_TRACE(r.what);
        // An enemy 3 m ahead of her, announced as a spawner announces its
        // children; the hero 10 m behind her. Her frame takes it for her enemy.
        companiontest::CompanionWorld w;
        const size_t enemy = w.e.AddOther(contentkit::EnemyModel{}, 0x3300116du, {w.at.x, w.at.y + 3.0f, 0.3f});
        const size_t other = w.e.AddOther(contentkit::EnemyModel{}, 0x3300116du, {w.at.x + 20.0f, w.at.y, 0.3f});
        w.Load();
        talwe::Orient(w.c, {0, 1, 0});
        const V hero{w.at.x + 7.0f, w.at.y - 7.0f, 0};
        AI_EvalFunc_OBJSetPos_C(w.hero(), &hero);
        OBJ_tdst_GameObject* foe = w.e.others.at(enemy);
        Actor_Manager_fnv_AddActor(w.e.actorManagerObject, 1, foe);
        Fight_Manager_fnv_AddFighters(w.e.fightManager, 1);
        const talwe::Vars v = w.Vars();
        for (int i = 0; i < 120 && v.Object(talwe::o_Enemy) != foe; ++i) w.Frame();
        ASSERT_EQ(v.Object(talwe::o_Enemy), foe);
        Remove(w.e.fightManager, r, r.other ? w.e.others.at(other) : foe);
        EXPECT_EQ(v.Object(talwe::o_Enemy), r.other ? foe : nullptr);
    }
}

// ---------------------------------------------------------------- the hero's teleport attack

TEST(FightTeleport, TheHeroMayTeleportAttackFromTheFloorWhenHisWaitsAreOver)
{
    // The hero stands on the floor (his collision reports it with mask 64)
    // as layout target 0 of a ring of four. A kit actor 3 m from him holds a
    // slot, renewing it every frame as an attacker does, or none does; hits
    // on the hero come every 2 s from the start, or one comes 1 s before the
    // question, 16 s into the fight.
    struct Case
    {
        const char* what;
        bool occupant, series;
        std::function<void(EnemyWorld&)> then;  ///< before the last frame
        int32_t may;
    };
    const Case cases[] = {
        {"an occupant near, a recent hit", true, false, {}, 1},
        {"lifted off the floor", true, false,
         [](EnemyWorld& w) {
             const V up{0, 0, 3};
             AI_EvalFunc_OBJSetPos_C(w.world.hero, &up);
         },
         0},
        {"a teleport attack just made", true, false, [](EnemyWorld& w) { Fight_Manager_fnv_NoteTeleportAttack(w.fightManager); },
         0},
        {"nobody near, a series of 15 s", false, true, {}, 1},
        {"nobody near, one hit", false, false, {}, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EnemyWorld w;
        w.world.model.freeRoot = true;  // he stays where he is put
        w.Grid(std::vector<std::string>(16, std::string(16, '.')), -8, -8);
        w.fightManagerModel.Set(i_LayoutCapacity, 4);
        w.AddActor({3, 0, 0});
        w.Load();
        OBJ_tdst_GameObject *fm = w.fightManager, *hero = w.world.hero, *actor = w.actors[0];
        Fight_Manager_fnv_AddFighters(fm, 1);
        int32_t added = 0;
        Fight_Manager_fnb_AddActor(fm, &added, 2, hero);
        w.Frame();
        w.Run(1.5f);  // the ring probed
        const float start = Now();
        float lastHit = -10.0f;
        while (Now() - start < 16.0f)
        {
            if (c.occupant) MatrixLayout(fm, hero, actor, 63);
            const bool late = Now() - start >= 15.0f;
            if ((c.series && Now() - lastHit >= 2.0f) || (!c.series && late && lastHit < 0.0f))
            {
                Fight_Manager_fnv_CountHit(fm, hero);
                lastHit = Now();
            }
            w.Frame();
        }
        if (c.then) c.then(w);
        w.Frame();
        float nearest = -1.0f;
        Fight_Manager_fnf_GetNearestOccupantDistance(fm, &nearest, 0, nullptr);
        if (c.occupant)
        {
            EXPECT_LT(nearest, 5.0f);
        }
        else
        {
            EXPECT_GT(nearest, 5.0f);
        }
        int32_t may = -1;
        Fight_Manager_fnb_MayTeleportAttack(fm, &may, hero, nullptr);
        EXPECT_EQ(may, c.may);
        const bool lifted = enemy::PosOf(hero).z > 1.0f;
        EXPECT_EQ(AI_EvalFunc_COLReportExists_C(hero, 64), lifted ? 0 : 1) << "the floor report";
    }
}

// ---------------------------------------------------------------- attack recovery

TEST(FightRecovery, AttacksRecoverInTwoPointFifteenSecondsWhileTheHerosMoveIsSixteen)
{
    // The hero is layout target 0, with a limit of two attacks on him. His
    // combat move is the action he plays while he holds a pole or a bar
    // (behaviour state 9), none on the ground. The actions his own pole and
    // bar code plays are fixed numbers, none of them 16: the hero here is
    // loaded holding (his content's state and action words) and stays so,
    // inactive. Two attacks of 1 s close him; he is open again once the
    // first has recovered.
    struct Case
    {
        const char* what;
        int32_t state, action;
        float recovery;
    } cases[] = {
        {"on the ground", 3, 16, 1.75f},
        {"holding, move 16", 9, 16, 2.15f},
        {"holding, move 228", 9, 228, 1.75f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EnemyWorld w;
        contentkit::HeroModel& m = w.world.model;
        m.initWords[hero::mb_Active.offset] = 0;
        m.initWords[hero::mi_BhvState.offset] = uint32_t(c.state);
        m.initWords[hero::mi_Action.offset] = uint32_t(c.action);
        w.Grid(std::vector<std::string>(16, std::string(16, '.')), -8, -8);
        w.fightManagerModel.Set(i_LayoutCapacity, 4);
        w.fightManagerModel.Set(i_DefaultMaxAttacks, 2);
        w.Load();
        OBJ_tdst_GameObject *fm = w.fightManager, *hero = w.world.hero;
        // One fighter, as a spawner announces its child: the update steps the attack timers.
        Fight_Manager_fnv_AddFighters(fm, 1);
        int32_t added = 0;
        Fight_Manager_fnb_AddActor(fm, &added, 2, hero);
        w.Run(1.0f);
        int32_t move = -1;
        Fight_Manager_fni_GetActorCombatMove(fm, &move, hero);
        ASSERT_EQ(move, c.state == 9 ? c.action : 0);
        const float start = Now();
        Fight_Manager_fnv_StartAttack(fm, hero, 1.0f);
        Fight_Manager_fnv_StartAttack(fm, hero, 1.0f);
        ASSERT_EQ(w.Fight().Get(ab_AttackOpen, 0), 0) << "two of two";
        float opened = -1.0f;
        for (int i = 0; i < 400 && opened < 0; ++i)
        {
            w.Frame();
            if (w.Fight().Get(ab_AttackOpen, 0)) opened = Now() - start;
        }
        EXPECT_FLOAT_EQ(w.Fight().Get(f_AttackRecovery), c.recovery);
        EXPECT_GE(opened, 1.0f + c.recovery - 1e-4f);
        EXPECT_LT(opened, 1.0f + c.recovery + 1.5f * kFrame);
    }
}

// ---------------------------------------------------------------- network root in query mode 2

TEST(FightNetworkQuery, ARootInModeTwoKeepsTheWalkerOnItsNodeAndSaysTheQueryIsInvalid)
{
    // The network's root is an object of its own whose word 12 is the
    // query mode; nodes 0 to 2 are linked 0 -> 1 -> 2, walked and looping.
    // The next node of node 1 is asked of the root, and on the manager's
    // walk, which finds the root through the node's link set.
    constexpr uint32_t kRootModel = 0x3d1f0a01u;
    for (int32_t mode : {0, 2})
        for (bool walk : {false, true})
        {
            SCOPED_TRACE(testing::Message() << "mode " << mode << (walk ? ", the manager's walk" : ", the root"));
            EnemyWorld w;
            w.AddActor({1, 0, 0});
            contentkit::EnemyModel rootContent;
            rootContent.initWords[12] = uint32_t(mode);
            const size_t root = w.AddOther(rootContent, kRootModel, {0, -8, 0});
            const size_t net = w.Network({{-4, -4, 0}, {0, -4, 0}, {4, -4, 0}}, {{0, 1, 0x05}, {1, 2, 0x05}});
            bool rooted = false;
            for (auto& [key, file] : w.world.extraFiles)
                if (key == w.NetworkKey(net))
                {
                    file = contentkit::WriteLinkSet(w.OtherKey(root), 0);
                    rooted = true;
                }
            ASSERT_TRUE(rooted);
            w.Load();
            OBJ_tdst_GameObject *rootObject = w.others.at(root), *node = w.Node(net, 1);
            LogCapture log;
            OBJ_tdst_GameObject* out = nullptr;
            if (walk)
                Fight_Manager_fno_GetNextNavNode(w.fightManager, &out, w.actors[0], node, {0, 0, 0});
            else
                Network_fno_NextNode(rootObject, &out, node);
            EXPECT_EQ(out, mode == 2 ? node : w.Node(net, 2));
            EXPECT_EQ(log.Count("Network_fno_NextNode: AI Error: Invalid Navigation query"), mode == 2 ? 1u : 0u);
            int32_t flags = -1;
            Network_fni_GetLinkFlags(rootObject, &flags, node, w.Node(net, 2));
            EXPECT_EQ(flags, mode == 2 ? 0 : 0x05) << "flags only in mode 0";
        }
}

// ---------------------------------------------------------------- orders word by word

/// A message's thirteen words as they lie in memory.
std::array<uint32_t, 13> Words(const AI_tdst_Message& m)
{
    static_assert(sizeof(AI_tdst_Message) == 13 * sizeof(uint32_t));
    std::array<uint32_t, 13> out{};
    std::memcpy(out.data(), &m, sizeof m);
    return out;
}

AI_tdst_Message Message(uint32_t sender, uint32_t second, V v1, V v2, float f1, int32_t i1, int32_t id)
{
    AI_tdst_Message m;
    std::memset(&m, 0, sizeof m);
    m.ul_Sender = sender;
    m.ul_Object2 = second;
    m.af_Vector1[0] = v1.x, m.af_Vector1[1] = v1.y, m.af_Vector1[2] = v1.z;
    m.af_Vector2[0] = v2.x, m.af_Vector2[1] = v2.y, m.af_Vector2[2] = v2.z;
    m.f_Float1 = f1;
    m.l_Int1 = i1;
    m.l_Id = id;
    return m;
}

TEST(FightOrders, EveryWordOfAnOrderAndOfThePositionMessageIsTheOneBuilt)
{
    EnemyWorld w;
    w.AddActor({4, 0, 0});
    w.AddActor({-4, 0, 0});
    w.Load();
    w.Run(0.5f);  // the AI time is not 0
    OBJ_tdst_GameObject *fm = w.fightManager, *a = w.actors[0], *b = w.actors[1];
    AI_EvalFunc_MSGEnable_C(a);
    const V p{1.5f, -2.25f, 3.0f}, q{-4.0f, 5.5f, 6.75f}, zero{0, 0, 0};
    const uint32_t bRef = AI_ObjectToValue(b), fmRef = AI_ObjectToValue(fm);
    struct Case
    {
        int32_t kind;
        std::function<void(AI_tdst_Message*)> make;
        uint32_t sender, second;  ///< as built
        V v1, v2;
    };
    const Case cases[] = {
        {1, [&](AI_tdst_Message* m) { Fight_Manager_fnv_MakeOrderKind1(fm, m, p, q, b); }, bRef, 0u, p, q},
        {2, [&](AI_tdst_Message* m) { Fight_Manager_fnv_MakeOrderKind2(fm, m, b); }, 0u, bRef, zero, zero},
        {3, [&](AI_tdst_Message* m) { Fight_Manager_fnv_MakeOrderKind3(fm, m, b); }, 0u, bRef, zero, zero},
        {7, [&](AI_tdst_Message* m) { Fight_Manager_fnv_MakeOrderKind7(fm, m); }, 0u, 0u, zero, zero},
    };
    companiontest::MessageProbe probe(a);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind);
        // Whatever the message held before, every word is written.
        AI_tdst_Message built;
        std::memset(&built, 0xa5, sizeof built);
        c.make(&built);
        const AI_tdst_Message expected = Message(c.sender, c.second, c.v1, c.v2, Now(), c.kind, 2048);
        EXPECT_EQ(Words(built), Words(expected)) << "as built";
        probe.Clear();
        {
            // Sent by the manager: a message without sender takes the sending object.
            AI2C_ScopedTarget scope(fm);
            Fight_Manager_fnv_GiveOrder(fm, a, &built);
        }
        const AI_tdst_Message* got = probe.Last(2048);
        ASSERT_NE(got, nullptr);
        const AI_tdst_Message sent = Message(c.sender ? c.sender : fmRef, c.second, c.v1, c.v2, Now(), c.kind, 2048);
        EXPECT_EQ(Words(*got), Words(sent)) << "as received";
    }
    probe.Clear();
    Fight_Manager_fnv_SendTwoPositions(fm, a, p, q);
    const AI_tdst_Message* got = probe.Last(9345);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(Words(*got), Words(Message(fmRef, 0u, p, q, 0.0f, 6235, 9345)));
}

// ---------------------------------------------------------------- slots the manager blocks

/// 12 x 12 free cells round the origin, one row changed.
std::vector<std::string> Room(int row = -1, const std::string& cells = "")
{
    std::vector<std::string> rows(12, std::string(12, '.'));
    if (row >= 0) rows[size_t(row)] = cells;
    return rows;
}

/// Positions at 3 m from (0.5, 0.5) in the middle of slot i's sector of a
/// ring of four.
V InSlot(int32_t i)
{
    const float a = (float(i) + 0.5f) * 1.5707963f;
    return {0.5f + 3.0f * std::cos(a), 0.5f + 3.0f * std::sin(a), 0.0f};
}

/// A kit actor at (0.5, 0.5) is layout target 0 (the hero left the
/// layouts), with a ring of four slots of radius 2; a second kit actor
/// stands in slot 0's sector. Row 6 is y = 0: its cell at x = -4 may not
/// be stood on.
struct Ring
{
    Ring()
    {
        w.Grid(Room(6, "..x........."), -6, -6);
        w.AddActor({0.5f, 0.5f, 0.0f});
        w.AddActor(InSlot(0));
        w.Load();
        // The actors are the fight's fighters, as a spawner announces its children.
        Fight_Manager_fnv_AddFighters(w.fightManager, 2);
        w.Frame();
        fm = w.fightManager;
        target = w.actors[0];
        MatrixLayout_fnv_DetachTarget(fm, w.world.hero);
        int32_t k = -1;
        Fight_Manager_fni_LayoutAddTarget(fm, &k, target);
        EXPECT_EQ(k, 0);
        w.Run(1.5f);  // the ring's probes cast
    }
    uint32_t Occupant(int32_t i) const { return w.Fight().Get(ao_SlotOccupant, i, 0, 0); }
    float Stamp(int32_t i) const { return w.Fight().Get(af_SlotTime, i, 0, 0); }
    uint32_t Self() const { return AI_ObjectToValue(fm); }
    void Move(const V& to) { AI_EvalFunc_OBJSetPos_C(target, &to); }
    /// Frames until slot i no longer holds the occupant (at most the
    /// seconds): the seconds from the slot's last stamp to that frame, or
    /// -1 when it still holds it.
    float AgeWhenFreed(int32_t i, uint32_t occupant, float seconds)
    {
        float stamp = Stamp(i);
        for (float t = 0.0f; t < seconds; t += kFrame)
        {
            w.Frame();
            if (Occupant(i) != occupant) return Now() - stamp;
            stamp = Stamp(i);
        }
        return -1.0f;
    }
    EnemyWorld w;
    OBJ_tdst_GameObject* fm = nullptr;
    OBJ_tdst_GameObject* target = nullptr;
};

TEST(FightSlots, ABlockedSlotFreesASecondAfterItsLastRefreshAnAttackersAfterFiveAndOnlyWithFighters)
{
    struct Case
    {
        const char* what;
        bool blocked;   ///< held by the manager (else by the attacker)
        bool fighters;  ///< fighters left once it is held
        float age;      ///< seconds from its last stamp to its release; < 0: kept
        float beat;     ///< the release comes on a beat of this many frames
    };
    const Case cases[] = {
        {"blocked, with fighters", true, true, 1.0f, 5},
        {"blocked, without fighters", true, false, -1.0f, 0},
        {"an attacker's, with fighters", false, true, 5.0f, 5},
        {"an attacker's, without fighters", false, false, 5.0f, 11},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Ring r;
        uint32_t occupant = 0;
        if (c.blocked)
        {
            // On the cell no one may stand on the target cannot be
            // surrounded: the ring blocks every slot, and renews the block
            // every frame until the target is back on free ground.
            r.Move({-3.5f, 0.5f, 0.0f});
            r.w.Run(1.1f);
            ASSERT_EQ(r.Occupant(0), r.Self());
            r.Move({0.5f, 0.5f, 0.0f});
            occupant = r.Self();
        }
        else
        {
            MatrixLayout(r.fm, r.target, r.w.actors[1], 63);
            ASSERT_EQ(r.w.Fight().Get(i_SlotIndex), 0);
            occupant = AI_ObjectToValue(r.w.actors[1]);
            ASSERT_EQ(r.Occupant(0), occupant);
        }
        if (!c.fighters) Fight_Manager_fnv_RemoveFighters(r.fm, 2);
        const float age = r.AgeWhenFreed(0, occupant, 8.0f);
        if (c.age < 0.0f)
        {
            EXPECT_LT(age, 0.0f) << "kept";
            EXPECT_EQ(r.Occupant(0), occupant);
            continue;
        }
        EXPECT_GE(age, c.age - 1e-4f);
        EXPECT_LT(age, c.age + (c.beat + 0.5f) * kFrame);
        EXPECT_EQ(r.Occupant(0), 0u);
    }
}
}  // namespace fight_rows_test
