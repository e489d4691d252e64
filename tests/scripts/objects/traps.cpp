// Traps on the encounter kit world: their messages, their cycle, the
// sliding motion, the BladeWall's side, and their hits on kit actors
// (zone 2 tagged 0x43, as the hero's) and on the hero.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

#include "ai/AIstack.h"
#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFanim.h"
#include "ai/functions/AIFcolzones.h"
#include "ai/functions/AIFmath.h"
#include "ai/functions/AIFmessage.h"
#include "engine/OBJects/OBJgameobject.h"
#include "ai/functions/AIFobjhierarchy.h"
#include "ai/functions/AIFobjorient.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIFtime.h"
#include "contentkit/TrapWriter.h"
#include "scripts/encounters/objects/TrapProcs.h"
#include "scripts/encounters/objects/TrapVars.h"
#include "scripts/enemies/EnemyCommon.h"
#include "scripts/hero/HeroProcs.h"
#include "scripts/hero/HeroVars.h"
#include "scripts/support/EncounterWorld.h"
#include "scripts/support/EnemyWorld.h"

namespace traps_test
{
using namespace objects::trap;
using encountertest::EncounterWorld;
using encountertest::V;

constexpr uint32_t kStartUp = 0x32001c0cu, kActive = 0x080000deu, kEnding = 0x32001c0du;

struct TrapWorld
{
    /// The trap at the position; victims: kit actors at the positions (zone
    /// 2 tagged 0x43). The trap's kit: action 0 loops, actions 1 to 7 (the
    /// start, strike and end actions) end after 6 frames (the end bit).
    TrapWorld(const contentkit::EnemyModel& content, V at, const std::vector<V>& victims = {}, float radius = 0.5f)
    {
        w.e.actorZoneTag = 0x43;
        for (const V& p : victims) actors.push_back(w.e.AddActor(p));
        std::vector<contentkit::EnemyAction> kit{contentkit::EnemyAction(0, true, 30)};
        for (uint16_t a = 1; a <= 7; ++a) kit.emplace_back(a, false, 6);
        index = w.AddTrap(content, at, radius, kit);
        w.Load();
        trap = w.e.others.at(index);
    }
    Vars T() const { return Vars(AI_InstanceOfObject(trap)); }
    int32_t State() const { return T().Get(mi_State); }
    uint32_t Slot2() const { return EncounterWorld::SlotKey(trap, 2); }
    OBJ_tdst_GameObject* Actor(size_t i) const { return w.e.actors.at(actors.at(i)); }
    void Send(int32_t id)
    {
        AI_tdst_Message m{};
        m.l_Id = id;
        AI_EvalFunc_MSGSend_C(trap, &m);
    }
    /// Frames until the state is reached (at most n); answers whether it was.
    bool RunTo(int32_t state, int n = 600)
    {
        for (int i = 0; i < n && State() != state; ++i) w.Frame();
        if (State() != state)
            ADD_FAILURE() << "state " << State() << " end bit " << AI_EvalFunc_ACTGetStateBit_C(trap) << " action "
                          << AI_EvalFunc_ACTGetAction_C(trap);
        return State() == state;
    }
    std::vector<AI_tdst_Message> Hurts(size_t actor)
    {
        std::vector<AI_tdst_Message> out;
        for (const AI_tdst_Message& m : EncounterWorld::Take(Actor(actor)))
            if (m.l_Id == 1) out.push_back(m);
        return out;
    }
    EncounterWorld w;
    std::vector<size_t> actors;
    size_t index = 0;
    OBJ_tdst_GameObject* trap = nullptr;
};

contentkit::EnemyModel Kind(int32_t kind, bool autoStart = true)
{
    contentkit::EnemyModel m = contentkit::TrapModel(kind);
    m.Set(mb_AutoStart, autoStart ? 1 : 0);
    return m;
}

TEST(Traps, TheStartUpWaitsEightCountedFramesThenPassesFromOneThroughThreeToFourInOneFrame)
{
    contentkit::EnemyModel m = Kind(3);
    m.Set(mb_StartAction, 0);
    TrapWorld t(m, {6, 0, 0});
    std::vector<int32_t> states;
    for (int i = 0; i < 9; ++i)
    {
        t.w.Frame();
        states.push_back(t.State());
    }
    // The load ran the first frame; the set-up counts two of the frames:
    // the start-up acts on the 8th, from 1 through 3 to 4, and the active
    // phase (no delay) strikes on the next.
    EXPECT_EQ(states, (std::vector<int32_t>{1, 1, 1, 1, 1, 1, 4, 5, 5}));
    EXPECT_EQ(t.Slot2(), kActive);
    EXPECT_EQ(t.T().Get(mi_HurtType), 5) << "set-up ran";
}

TEST(Traps, StartAndStopMessagesByPhase)
{
    struct Case
    {
        const char* name;
        int32_t phase;  // 0 idle, 1 start-up, 4 active, 7 ending
        std::vector<int32_t> messages;
        int32_t stopRequested, retrigger;
        bool idle;
    };
    // Long delays hold each phase while the messages arrive. The ending is
    // reached by a vent (kind 1) beside the hero: it fires, its active phase
    // is done at once and its repeat pause leads into the ending.
    const Case cases[] = {
        {"111 to an idle trap", 0, {111}, 0, 0, true},
        {"110 while running, no stop pending", 1, {110}, 0, 1, false},
        {"stop pending in the start-up, then 110", 1, {111, 110}, 0, 0, false},
        {"stop pending in the active phase, then 110", 4, {111, 110}, 0, 0, false},
        {"stop pending in the ending, then 110", 7, {111, 110}, 1, 1, false},
        {"a second 111 in the ending", 7, {111, 110, 111}, 1, 0, false},
    };
    for (const Case& c : cases)
    {
        contentkit::EnemyModel m = Kind(c.phase == 7 ? 1 : 8, c.phase != 0);
        m.Set(mf_StartDelay, c.phase == 1 ? 100.0f : 0.0f);
        m.Set(mf_ActiveDelay, c.phase == 4 ? 100.0f : 0.0f);
        m.Set(mf_EndDelay, 100.0f);
        TrapWorld t(m, c.phase == 7 ? V{0.6f, 0, 0} : V{6, 0, 0});
        if (c.phase != 0)
        {
            ASSERT_TRUE(t.RunTo(c.phase)) << c.name;
        }
        t.w.Frame();
        EXPECT_EQ(t.T().Get(mi_Retrigger), c.phase == 0 ? 0 : 1) << c.name;
        for (int32_t id : c.messages)
        {
            t.Send(id);
            t.w.Frame();
        }
        EXPECT_EQ(t.State() == 0, c.idle) << c.name;
        if (c.idle)
        {
            EXPECT_EQ(t.Slot2(), 0u) << c.name;
        }
        else
        {
            EXPECT_EQ(t.State(), c.phase) << c.name << ": the phase holds";
        }
        EXPECT_EQ(t.T().Get(mb_StopRequested), c.stopRequested) << c.name;
        EXPECT_EQ(t.T().Get(mi_Retrigger), c.retrigger) << c.name;
    }
}

TEST(Traps, ATrapToldToRunAgainInItsEndingStartsOneMoreCycleThenAStopEndsIt)
{
    contentkit::EnemyModel m = Kind(1);
    m.Set(mf_EndDelay, 0.5f);
    m.Set(mf_RepeatPause, 0.2f);
    TrapWorld t(m, {0.6f, 0, 0});
    ASSERT_TRUE(t.RunTo(7));
    t.Send(111);
    t.w.Frame();
    t.Send(110);
    t.w.Frame();
    ASSERT_TRUE(t.RunTo(1)) << "one more cycle";
    EXPECT_EQ(t.Slot2(), kStartUp);
    EXPECT_EQ(t.T().Get(mb_StopRequested), 0);
    ASSERT_TRUE(t.RunTo(7));
    t.Send(111);
    ASSERT_TRUE(t.RunTo(0));
    EXPECT_EQ(t.Slot2(), 0u);
}

TEST(Traps, TheStartAndEndActionsPlayToTheirEndBeforeTheCycleGoesOn)
{
    // A vent beside the hero with both actions: the start action (kit
    // action 2, 6 frames) holds state 2 and the end action (7) state 8 until
    // the action player reports the end of the action.
    contentkit::EnemyModel m = Kind(1);
    m.Set(mb_StartAction, 1);
    m.Set(mb_EndAction, 1);
    m.Set(mf_RepeatPause, 0.2f);
    TrapWorld t(m, {0.6f, 0, 0});
    struct Phase
    {
        int32_t state, action;
    };
    for (const Phase& p : {Phase{2, 2}, Phase{8, 7}})
    {
        if (p.state == 8)
        {
            ASSERT_TRUE(t.RunTo(7));
            t.Send(111);
        }
        ASSERT_TRUE(t.RunTo(p.state));
        EXPECT_EQ(AI_EvalFunc_ACTGetAction_C(t.trap), p.action) << p.state;
        int frames = 0;
        bool endSeen = false;
        while (t.State() == p.state && frames < 120)
        {
            endSeen = AI_EvalFunc_ACTGetStateBit_C(t.trap) != 0;
            t.w.Frame();
            ++frames;
        }
        EXPECT_NE(t.State(), p.state) << "the action never ended";
        EXPECT_TRUE(endSeen || AI_EvalFunc_ACTGetStateBit_C(t.trap)) << p.state;
        // Six frames of action at 60 a second: not cut short, not dragged on.
        EXPECT_GE(frames, 6) << p.state;
        EXPECT_LE(frames, 8) << p.state;
    }
    EXPECT_TRUE(t.RunTo(0)) << "the stop ends the cycle";
}

TEST(Traps, ASlidingTrapToldToStopExtendsFullyAndRetractsBeforeItLeavesItsStrike)
{
    contentkit::EnemyModel m = Kind(8);
    m.Set(mf_TravelDistance, 1.2f);
    m.Set(mf_TravelSpeed, 2.0f);
    TrapWorld t(m, {6, 0, 0});
    ASSERT_TRUE(t.RunTo(5));
    const V rest = enemy::PosOf(t.trap);
    t.w.Frame();
    t.Send(111);
    float most = 0.0f;
    int frames = 0;
    while (t.State() == 5 && frames++ < 600)
    {
        t.w.Frame();
        const float travel = t.T().Get(mf_Travel);
        EXPECT_GE(travel, 0.0f);
        EXPECT_LE(travel, 1.2f);
        most = std::max(most, travel);
    }
    EXPECT_EQ(most, 1.2f) << "full extension first";
    EXPECT_EQ(t.State(), 6);
    EXPECT_EQ(t.T().Get(mf_Travel), 0.0f) << "back at rest when the strike ends";
    t.w.Frame();
    EXPECT_EQ(t.T().Get(mb_HitZoneOn), 0) << "disarmed on the pause's first pass";
    const V end = enemy::PosOf(t.trap);
    EXPECT_NEAR(end.x, rest.x, 1e-5f);
    EXPECT_NEAR(end.y, rest.y, 1e-5f);
}

TEST(Traps, AVictimStayingInTheBladeIsHurtOncePerRehitDelay)
{
    // Kind 9 (reach 2): the hero stands 1.5 from the trap; the actor in its zone.
    TrapWorld t(Kind(9), {1.5f, 0, 0}, {{1.5f, 0.6f, 0}});
    ASSERT_TRUE(t.RunTo(5)) << t.State() << " end bit " << AI_EvalFunc_ACTGetStateBit_C(t.trap) << " action " << AI_EvalFunc_ACTGetAction_C(t.trap);
    std::vector<float> times;
    const float start = AI_EvalFunc_TIMEGet_C();
    while (AI_EvalFunc_TIMEGet_C() - start < 2.5f)
    {
        t.w.Frame();
        for (const AI_tdst_Message& m : t.Hurts(0))
        {
            times.push_back(AI_EvalFunc_TIMEGet_C());
            EXPECT_EQ(m.f_Float1, 30.0f);
            EXPECT_EQ(m.l_Int1, 1 + 16 * 11 + 4096 * 512);
            EXPECT_EQ(m.ul_Sender, enemy::RefOf(t.trap));
            EXPECT_EQ(m.ul_Object2, enemy::RefOf(t.trap)) << "struck by the trap itself";
        }
    }
    ASSERT_GE(times.size(), 2u);
    EXPECT_LE(times.size(), 3u);
    for (size_t i = 1; i < times.size(); ++i) EXPECT_GE(times[i] - times[i - 1], 1.0f - 1e-4f);
}

TEST(Traps, TwoVictimsAreRecordedAtOnceAndAThirdIsNotHurtUntilASlotFrees)
{
    TrapWorld t(Kind(9), {1.5f, 0, 0}, {{1.5f, 0.5f, 0}, {1.5f, -0.5f, 0}, {1.9f, 0, 0}}, 0.9f);
    ASSERT_TRUE(t.RunTo(5));
    t.w.Frame();
    size_t hurt = 0;
    for (size_t a = 0; a < 3; ++a) hurt += t.Hurts(a).size();
    EXPECT_EQ(hurt, 2u);
    EXPECT_NE(t.T().Get(mao_Victim, 0), 0u);
    EXPECT_NE(t.T().Get(mao_Victim, 1), 0u);
    // Until the re-hit delay frees both slots nobody else is hurt, though
    // the zone still holds all three; then two again, never three at once.
    const float start = AI_EvalFunc_TIMEGet_C();
    while (AI_EvalFunc_TIMEGet_C() - start < 0.95f)
    {
        t.w.Frame();
        for (size_t a = 0; a < 3; ++a) EXPECT_TRUE(t.Hurts(a).empty()) << a;
    }
    hurt = 0;
    while (AI_EvalFunc_TIMEGet_C() - start < 1.1f)
    {
        t.w.Frame();
        for (size_t a = 0; a < 3; ++a) hurt += t.Hurts(a).size();
    }
    EXPECT_EQ(hurt, 2u) << "two again, never three at once";
}

TEST(Traps, NobodyIsHurtWhileTheHeroIsBeyondTheKindsReach)
{
    struct Case
    {
        int32_t kind;
        float heroDistance, heroHeight;
        bool hurts;
    };
    // The trap's zone always holds the actor; the hero stands away.
    const Case cases[] = {
        {8, 3.5f, 0, true}, {8, 4.5f, 0, false}, {9, 1.5f, 0, true}, {9, 2.5f, 0, false},
        {1, 2.5f, 0, false}, {3, 9.0f, 0, true},  {3, 9.0f, 10.5f, false},
    };
    for (const Case& c : cases)
    {
        contentkit::EnemyModel m = Kind(c.kind);
        TrapWorld t(m, {c.heroDistance, 0, -c.heroHeight}, {{c.heroDistance, 0.6f, -c.heroHeight}});
        for (int i = 0; i < 30; ++i) t.w.Frame();
        if (c.kind != 1)
        {
            ASSERT_EQ(t.State(), 5) << c.kind;
        }
        EXPECT_EQ(!t.Hurts(0).empty(), c.hurts) << "kind " << c.kind << " at " << c.heroDistance;
    }
}

TEST(Traps, HurtMessagesByKind)
{
    struct Case
    {
        int32_t kind;
        float damage;
        int32_t hurtType;
    };
    // Kind 2 has a hurt type but no row of its own; kind 7 is outside the
    // table (no hurt type, no damage).
    const Case cases[] = {{1, 30, 2}, {3, 40, 5}, {4, 50, 8}, {5, 20, 6}, {6, 75, 4}, {8, 50, 3},
                          {9, 30, 11}, {12, 75, 4}, {2, 0, 2}, {7, 0, 0}};
    for (const Case& c : cases)
    {
        TrapWorld t(Kind(c.kind, false), {6, 0, 0}, {{0, 3, 0}});
        for (int i = 0; i < 4; ++i) t.w.Frame();
        IO_Traps_fnv_SendHurt(t.trap, t.Actor(0), nullptr);
        const auto hurts = t.Hurts(0);
        ASSERT_EQ(hurts.size(), 1u) << c.kind;
        EXPECT_EQ(hurts[0].f_Float1, c.damage) << c.kind;
        const int32_t side = c.kind == 6 || c.kind == 12 ? 2 : 0;
        EXPECT_EQ(hurts[0].l_Int1, 1 + 16 * c.hurtType + 4096 * (512 + side)) << c.kind;
        EXPECT_EQ(hurts[0].l_Int2, c.kind == 8 || c.kind == 3 ? 2 : 0) << c.kind << ": the hit variant of kinds 3 and 8";
    }
    // Kind 8's descriptor is 0x200031; a BladeWall side B 0x201041, side A 0x202041.
    EXPECT_EQ(1 + 16 * 3 + 4096 * 512, 0x200031);
}

TEST(Traps, TheBladeWallsSideFollowsItsTriggerActorAndKeepsTheLastWhereTheProbesDisagree)
{
    // The probes lie 4 m along the wall's local x axis either side; a point
    // is placed by its offsets along the sight and along local x.
    TrapWorld t(Kind(6, false), {0, 0, 0}, {{0, 3, 0}});
    for (int i = 0; i < 4; ++i) t.w.Frame();
    const V sight = enemy::SightOf(t.trap), x0{1, 0, 0};
    const V x = AI_EvalFunc_MATHLocalToWorldVector_C(t.trap, &x0);
    auto at = [&](float along, float across) {
        return V{along * sight.x + across * x.x, along * sight.y + across * x.y, 0};
    };
    const bool xLeft = sight.x * x.y - sight.y * x.x > 0.0f;  // local x to the left of the sight
    struct Case
    {
        float across;
        int32_t side;
    };
    // Beyond the probe on the left: 2; on the right: 1; between the wall
    // and a probe the two tests disagree: 0 (no change).
    const float l = xLeft ? 1.0f : -1.0f;
    for (const Case c : {Case{6 * l, 2}, Case{-6 * l, 1}, Case{2 * l, 0}, Case{-2 * l, 0}})
    {
        int32_t out = -1;
        IO_Traps_fnv_SideOfWall(t.trap, &out, at(2, c.across));
        EXPECT_EQ(out, c.side) << c.across;
    }
    // The trigger actor (the message's second object) left of the wall
    // chooses side A; moved where the probes disagree, the wall keeps it.
    OBJ_tdst_GameObject* actor = t.Actor(0);
    V p = at(2, 6 * l);
    AI_EvalFunc_OBJSetPos_C(actor, &p);
    AI_tdst_Message start{};
    start.l_Id = 110;
    start.ul_Object2 = enemy::RefOf(actor);
    AI_EvalFunc_MSGSend_C(t.trap, &start);
    t.w.Frame();
    EXPECT_EQ(t.T().Get(mo_TriggerActor), enemy::RefOf(actor));
    IO_Traps_fnv_BladeWallChooseSide(t.trap);
    EXPECT_EQ(t.T().Get(mb_SideA), 1);
    EXPECT_EQ(t.T().Get(mb_SideB), 0);
    p = at(2, 2 * l);
    AI_EvalFunc_OBJSetPos_C(actor, &p);
    IO_Traps_fnv_BladeWallChooseSide(t.trap);
    EXPECT_EQ(t.T().Get(mb_SideA), 1) << "the last side kept";
    p = at(2, -6 * l);
    AI_EvalFunc_OBJSetPos_C(actor, &p);
    IO_Traps_fnv_BladeWallChooseSide(t.trap);
    EXPECT_EQ(t.T().Get(mb_SideA), 0);
    EXPECT_EQ(t.T().Get(mb_SideB), 1);
    // The hurt message's side code: 1 with side B, 2 with side A.
    IO_Traps_fnv_SendHurt(t.trap, actor, nullptr);
    auto hurts = t.Hurts(0);
    ASSERT_EQ(hurts.size(), 1u);
    EXPECT_EQ(hurts[0].l_Int1, 0x201041);
    p = at(2, 6 * l);
    AI_EvalFunc_OBJSetPos_C(actor, &p);
    IO_Traps_fnv_BladeWallChooseSide(t.trap);
    IO_Traps_fnv_SendHurt(t.trap, actor, nullptr);
    hurts = t.Hurts(0);
    ASSERT_EQ(hurts.size(), 1u);
    EXPECT_EQ(hurts[0].l_Int1, 0x202041);
}

TEST(Traps, TheHeroInTheBladeLosesLifeAndIsNotHitAgainWithinTheRehitDelay)
{
    // A kind-8 blade half a metre from the hero, his input on (his content's start).
    EncounterWorld w;
    w.e.world.model.initWords[hero::mb_InputEnabled.offset] = 1;
    const size_t i = w.AddTrap(Kind(8), {0.5f, 0, 0}, 0.6f);
    w.Load();
    OBJ_tdst_GameObject* trap = w.e.others.at(i);
    int32_t before = 0, life = 0;
    Kaelor_fni_GetLife(w.Hero(), &before);
    std::vector<float> drops;
    int32_t last = before;
    const float start = AI_EvalFunc_TIMEGet_C();
    while (AI_EvalFunc_TIMEGet_C() - start < 2.0f)
    {
        w.Frame();
        Kaelor_fni_GetLife(w.Hero(), &life);
        if (life < last) drops.push_back(AI_EvalFunc_TIMEGet_C());
        last = life;
    }
    ASSERT_FALSE(drops.empty()) << "victim " << Vars(AI_InstanceOfObject(trap)).Get(mao_Victim, 0);
    EXPECT_LT(life, before);
    for (size_t k = 1; k < drops.size(); ++k) EXPECT_GE(drops[k] - drops[k - 1], 1.0f - 1e-4f);
}

// Set-up puts the kind's blades on its bones of channels 10 and 20 (slots 0
// and 2): a copy of each template at its bone, hanging from it, its zone 3
// tagged 8. A channel without a bone, or a kind's template missing from the
// world, leaves the slot empty and says so once.
TEST(Traps, SetUpPutsEachKindsBladesOnItsBonesOfChannelsTenAndTwenty)
{
    constexpr uint32_t kBlade8 = 0x32001d26u, kBlade3On10 = 0x32001d1eu, kBlade3On20 = 0x32001d17u;
    // Each template told from the others by the radius of its zone 3.
    const std::map<uint32_t, float> radius = {{kBlade8, 0.31f}, {kBlade3On10, 0.32f}, {kBlade3On20, 0.33f}};
    struct Case
    {
        const char* name;
        int32_t kind, bones;
        std::vector<uint32_t> templates;
        uint32_t on10, on20;
        const char* said;
    } cases[] = {
        {"kind 8: its blade on channel 10", 8, 11, {kBlade8}, kBlade8, 0, nullptr},
        {"kind 3: a blade on each channel", 3, 21, {kBlade3On10, kBlade3On20}, kBlade3On10, kBlade3On20, nullptr},
        {"kind 8 without a skeleton", 8, 0, {kBlade8}, 0, 0, "Invalid WEAPON CHANNEL"},
        {"kind 3 without a bone 20", 3, 11, {kBlade3On10, kBlade3On20}, kBlade3On10, 0, "Invalid WEAPON CHANNEL"},
        {"kind 8 without its template", 8, 11, {}, 0, 0, "Invalid Weapon Template"},
        {"kind 2 carries none", 2, 21, {kBlade8, kBlade3On10, kBlade3On20}, 0, 0, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        enemytest::LogCapture log;
        EncounterWorld w;
        std::vector<contentkit::EnemyAction> kit{contentkit::EnemyAction(0, true, 30)};
        const size_t index = w.AddTrap(Kind(c.kind, false), {3, 0, 0}, 0.5f, kit);
        if (c.bones) w.e.GiveOtherSkeleton(index, c.bones);
        for (uint32_t key : c.templates)
        {
            herotest::HeroWorld::WordObject blade{key, 0x3d6b0234u, {}};
            blade.position = {-20, 20, 0};
            blade.zones = {{3, contentkit::ZoneEntry{0x04, 2, 0, 0, "blade", {0, 0, 0.5f, radius.at(key)}}}};
            w.e.world.wordObjects.push_back(blade);
        }
        w.Load();
        OBJ_tdst_GameObject* trap = w.e.others.at(index);
        for (int f = 0; f < 5; ++f) w.Frame();
        const Vars v(AI_InstanceOfObject(trap));
        ASSERT_TRUE(v.Valid());
        const struct
        {
            int32_t channel, slot;
            uint32_t key;
        } slots[] = {{10, 0, c.on10}, {20, 2, c.on20}};
        for (const auto& s : slots)
        {
            OBJ_tdst_GameObject* blade = AI2C_RefToObject(v.Get(mao_Linked, s.slot));
            if (!s.key)
            {
                EXPECT_EQ(v.Get(mao_Linked, s.slot), 0u) << "channel " << s.channel;
                continue;
            }
            ASSERT_NE(blade, nullptr) << "channel " << s.channel;
            OBJ_tdst_GameObject* bone = AI_EvalFunc_ANIGetBoneObject_C(trap, s.channel);
            EXPECT_EQ(AI_EvalFunc_OBJGetFatherOrNull_C(blade), bone) << "channel " << s.channel;
            for (const auto& o : w.e.world.wordObjects)
            {
                if (o.key == s.key)
                {
                    EXPECT_NE(blade, o.object) << "a copy, not the template";
                }
            }
            EXPECT_NEAR(AI_EvalFunc_COLGetZoneSize_C(blade, 3), radius.at(s.key), 1e-4f) << "channel " << s.channel;
            EXPECT_EQ(AI_EvalFunc_COLGetZoneTag_C(blade, 3), 8);
            MATH_tdst_Vector at{}, boneAt{};
            AI_EvalFunc_OBJGetPos_C(blade, &at);
            AI_EvalFunc_OBJGetPos_C(bone, &boneAt);
            EXPECT_NEAR(at.x, boneAt.x, 1e-3f);
            EXPECT_NEAR(at.y, boneAt.y, 1e-3f);
            EXPECT_NEAR(at.z, boneAt.z, 1e-3f);
        }
        EXPECT_EQ(v.Get(mao_Linked, 1), 0u);
        if (c.said)
        {
            EXPECT_EQ(log.Count(c.said), 1u) << log.Text();
        }
        else
        {
            EXPECT_EQ(log.Count("IO_Traps: Invalid"), 0u) << log.Text();
        }
    }
}
}  // namespace traps_test
