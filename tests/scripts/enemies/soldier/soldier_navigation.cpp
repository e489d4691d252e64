// The soldier's ways: its path search on a kit grid drawn as text, the
// path step, the links of kit networks it walks (their flags as content
// wrote them), its start from a spawner's message, and the companion's
// path step on an object holding her path words.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "ai/functions/AIFtime.h"
#include "pc/TIMframe.h"
#include "scripts/companion/TalweVars.h"
#include "scripts/enemies/soldier/TalwePathStep.h"
#include "scripts/encounters/EncounterAliases.h"
#include "SoldierScene.h"
#include "scripts/support/CompanionWorld.h"

namespace soldier_navigation_test
{
using namespace enemy::soldier;
using namespace soldiertest;

constexpr uint32_t kApproachTrackKey = 0x320007cfu;

/// A soldier of content on a grid; a straight-link network when asked.
struct Way
{
    Way(V at, const std::vector<std::string>& grid, std::vector<contentkit::EnemyAssign> set = {},
        contentkit::EnemyModel content = contentkit::SoldierModel(), bool link = false)
    {
        if (!grid.empty()) w.Grid(grid, -6, -6);
        w.soldierModel.OnEvent(kSetEvent, kSetProcedure, set);
        // The approach track (still a pending body) holds slot 2 from the start.
        w.soldierModel.initTracks[2] = kApproachTrackKey;
        w.AddSoldier(content, at);
        net = w.Network({{-4, -4, 0}, {4, -4, 0}}, {{0, 1, 0x01}});
        w.Load();
        w.Start();
        AI_TriggerEvent(S(), kSetEvent);
        if (link) VeshMan_fnv_SetNetNode(S(), w.Node(net, 0), w.Node(net, 1));
    }
    void PathTo(V d) { VeshMan_fnv_ComputePath(S(), &d); }
    /// The fight manager's path-requested flag.
    int32_t PathRequested() const { return w.Fight().Get(encounters::fight::i_FightScratch); }
    OBJ_tdst_GameObject* S() const { return w.Soldier(0); }
    Vars V_() const { return w.S(0); }
    EnemyWorld w;
    size_t net = 0;
};

TEST(VeshManNavigation, ThePathSearchFromTheOwnCellAStraightRunAndAnEmptySearch)
{
    // Walls round the cells (2.5, 0.5) (2 m off) and (4.5, 3.5) (far off).
    const auto walled = Room({{5, ".......###.."}, {6, ".......#.#.."}, {7, ".......###.."},
                              {8, ".........###"}, {9, ".........#.#"}, {10, ".........###"}});
    struct Case
    {
        V at, to;
        int32_t index;
        V point0;
        bool teleport;
    } cases[] = {
        {{0.3f, 0.5f, 0}, {0.7f, 0.5f, 0}, -1, {0, 0, 0}, false},           // its own cell
        {{0.5f, 0.5f, 0}, {0.5f, 3.5f, 0}, 0, {0.5f, 3.5f, 0}, false},      // a straight run
        {{0.5f, 0.3f, 0}, {2.5f, 0.6f, 0}, 0, {2.5f, 0.5f, 0}, false},      // none found, 2 m
        {{0.5f, 0.5f, 0}, {4.4f, 3.6f, 0}, 0, {4.5f, 3.5f, 0}, true},       // none found, far
    };
    for (const Case& c : cases)
    {
        contentkit::EnemyModel content = contentkit::SoldierModel();
        content.Set(b_CanTeleport, 1);
        Way k(c.at, walled, {}, content);
        ASSERT_EQ(k.PathRequested(), 0) << "no path asked before";
        k.PathTo(c.to);
        const Vars v = k.V_();
        EXPECT_EQ(v.Get(i_PathIndex), c.index) << c.to.y;
        EXPECT_EQ(k.PathRequested(), c.index == -1 ? 0 : 1) << "the fight manager hears of a search only";
        if (c.index == -1) continue;
        EXPECT_FLOAT_EQ(v.Get(av_Path, 0).x, c.point0.x) << c.to.y;
        EXPECT_FLOAT_EQ(v.Get(av_Path, 0).y, c.point0.y) << c.to.y;
        EXPECT_EQ(v.Get(b_TeleportRequested), c.teleport ? 1 : 0) << "out of the search's reach on the approach";
    }
}

TEST(VeshManNavigation, AWayRoundAWallKeepsItsTurnsAndTheStepWalksThemInOrder)
{
    // A wall along y = 2 with a gap at x = 3.5.
    Way k({0.5f, 0.5f, 0}, Room({{8, "#########.##"}}));
    k.PathTo({0.5f, 3.5f, 0});
    const Vars v = k.V_();
    const int32_t index = v.Get(i_PathIndex);
    ASSERT_GE(index, 1) << "the turns are kept";
    EXPECT_FLOAT_EQ(v.Get(av_Path, 0).x, 0.5f);
    EXPECT_FLOAT_EQ(v.Get(av_Path, 0).y, 3.5f);
    EXPECT_EQ(v.Get(b_FollowingPath), 1);
    for (int32_t i = index; i >= 0; --i)
    {
        EXPECT_EQ(v.Get(i_PathIndex), i);
        const V point = v.Get(av_Path, i);
        // Walked there: the step takes the next point and looks at it.
        Move(k.S(), {point.x, point.y, 0});
        VeshMan_fnv_SampleCells(k.S());
        VeshMan_fnv_FollowPath(k.S());
        if (i > 0)
        {
            const V next = v.Get(av_Path, i - 1), wanted = v.Get(v_WantedSight);
            EXPECT_NEAR(wanted.x * (next.x - point.x) + wanted.y * (next.y - point.y),
                        std::hypot(next.x - point.x, next.y - point.y), 1e-3f);
        }
    }
    EXPECT_EQ(v.Get(i_PathIndex), -1);
    EXPECT_EQ(v.Get(b_FollowingPath), 0);
    VeshMan_fnv_FollowPath(k.S());
    EXPECT_EQ(v.Get(i_PathIndex), -1) << "a finished path stays so";
}

TEST(VeshManNavigation, AWallTouchedAheadThisFrameWidensTheArrivalTo1Point5)
{
    // The soldier looks along -y; the cell ahead of it is a wall; the path's
    // point (a straight link's: no grid test) lies 1.4 m ahead.
    constexpr float kNow = 200.0f;
    struct Case
    {
        float contact;
        V normal;
        bool arrived;
    } cases[] = {{kNow, {0, 1, 0}, true}, {kNow - 0.5f, {0, 1, 0}, false}, {kNow, {1, 0, 0}, false}};
    for (const Case& c : cases)
    {
        std::vector<contentkit::EnemyAssign> set = contentkit::Assign(v_WallNormal, {c.normal.x, c.normal.y, c.normal.z});
        set.push_back(contentkit::Assign(f_WallContactTime, c.contact));
        Way k({0.5f, 0.5f, 0}, Room({{5, "......#....."}}), set, contentkit::SoldierModel(), true);
        k.PathTo({0.5f, -0.9f, 0});
        ASSERT_EQ(k.V_().Get(i_PathIndex), 0);
        // The clock moves on to the contact's frame; content stamps the
        // contact there as the per-frame track does.
        TIM_gf_Time = kNow + AI_gf_TimeMark;
        ASSERT_EQ(AI_EvalFunc_TIMEGet_C(), kNow);
        AI_TriggerEvent(k.S(), kSetEvent);
        VeshMan_fnv_FollowPath(k.S());
        EXPECT_EQ(k.V_().Get(i_PathIndex), c.arrived ? -1 : 0) << c.contact << " " << c.normal.x;
    }
}

TEST(VeshManNavigation, OnAStraightLinkTheDestinationIsTakenWithoutAnyGridTest)
{
    for (bool grid : {true, false})
    {
        enemytest::LogCapture log;
        {
            Way k({0.5f, 0.5f, 0}, grid ? Room() : std::vector<std::string>{}, {}, contentkit::SoldierModel(), true);
            ASSERT_EQ(k.V_().Get(b_OnNetLink), 1);
            k.PathTo({20.0f, 0.5f, 0});
            EXPECT_EQ(k.V_().Get(i_PathIndex), 0) << grid;
            EXPECT_FLOAT_EQ(k.V_().Get(av_Path, 0).x, 20.0f) << "off the grid";
            EXPECT_EQ(k.PathRequested(), 0);
            // Off a link and off the grids nothing is searched.
            k.w.Frame();
            Way off({0.5f, 0.5f, 0}, grid ? Room() : std::vector<std::string>{});
            off.PathTo({20.0f, 0.5f, 0});
            EXPECT_EQ(off.V_().Get(i_PathIndex), -1);
        }
        EXPECT_EQ(log.Count("no grid"), 0u);
    }
}

TEST(VeshManNavigation, ALinksFlagsAreKeptAndItsWaitsOnlyReported)
{
    struct Case
    {
        uint16_t flags;
        int32_t onLink;
        const char* report;
    } cases[] = {{0x01, 1, nullptr},
                 {0x02, 0, "Presentation Wait - In Construction"},
                 {0x10, 0, "Presentation Wait Fight - In Construction"},
                 {0x06, 0, nullptr},
                 {0x13, 1, "Presentation Wait - In Construction"}};
    for (const Case& c : cases)
    {
        enemytest::LogCapture log;
        {
            EnemyWorld w;
            w.AddSoldier(contentkit::SoldierModel(), {0, 0, 0});
            const size_t net = w.Network({{0, 0, 0}, {3, 0, 0}}, {{0, 1, c.flags}});
            w.Load();
            w.Start();
            for (bool fromNone : {false, true})
            {
                // From no node the link starts at the new one, toward the node
                // after it: a straight link that does not loop keeps the walk
                // on the new node, whose link to itself has no flags.
                VeshMan_fnv_SetNetNode(w.Soldier(0), fromNone ? nullptr : w.Node(net, 0), w.Node(net, fromNone ? 0 : 1));
                const bool stays = fromNone && (c.flags & 0x01) && !(c.flags & 0x04);
                EXPECT_EQ(w.S(0).Get(i_NetLinkFlags), stays ? 0 : int32_t(c.flags)) << c.flags << " " << fromNone;
                EXPECT_EQ(w.S(0).Get(b_OnNetLink), stays ? 0 : c.onLink) << c.flags;
            }
        }
        EXPECT_EQ(log.Count("Presentation Wait"), c.report ? 1u : 0u) << c.flags;
        if (c.report)
        {
            EXPECT_EQ(log.Count(c.report), 1u);
        }
    }
}

TEST(VeshManNavigation, TheNetworksNextNodeFollowsItsLinksFlags)
{
    struct Case
    {
        std::vector<EnemyWorld::Link> links;
        size_t from;
        std::vector<size_t> next;  ///< the nodes the answer may be
    } cases[] = {
        {{{0, 1, 0x05}}, 0, {1}},              // straight and looping
        {{{0, 1, 0x01}}, 0, {0}},              // straight, not looping: stays
        {{{0, 1, 0}, {0, 2, 0}}, 0, {1, 2}},   // a random link
        {{{0, 1, 0}}, 2, {0}},                 // no link: the root
    };
    for (const Case& c : cases)
    {
        EnemyWorld w;
        const size_t net = w.Network({{0, 0, 0}, {3, 0, 0}, {0, 3, 0}}, c.links);
        w.Load();
        OBJ_tdst_GameObject* next = nullptr;
        NetRoot_fno_GetNextNode(w.Node(net, 0), &next, w.Node(net, c.from));
        bool found = false;
        for (size_t n : c.next) found = found || next == w.Node(net, n);
        EXPECT_TRUE(found) << c.links.size() << " " << c.from;
        int32_t flags = -1;
        NetRoot_fni_GetLinkFlags(w.Node(net, 0), &flags, w.Node(net, 0), w.Node(net, 1));
        EXPECT_EQ(flags, int32_t(c.links[0].flags));
        NetRoot_fni_GetLinkFlags(w.Node(net, 0), &flags, w.Node(net, 1), w.Node(net, 0));
        EXPECT_EQ(flags, 0) << "no such link";
        NetRoot_fno_GetNextNode(w.world.caster, &next, w.Node(net, 0));
        EXPECT_EQ(next, w.Node(net, 0)) << "another root's network: the node stays";
    }
}

TEST(VeshManNavigation, TheSpawnStartTakesItsNodeSpawnerKeyOptionsAndSendsItsOrder)
{
    contentkit::EnemyModel content = contentkit::SoldierModel();
    content.Set(b_OrderKind1Allowed, 1);
    content.Set(i_CombatOptions2, 0x800 | 0x20000000 | int32_t(0x80000000u) | 0x4000);
    for (float behaviour : {0.0f, 1.0f})
    {
        EnemyWorld w;
        w.AddSoldier(content, {0, 0, 0});
        const size_t net = w.Network({{0, 0, 0}, {3, 0, 0}, {3, 3, 0}}, {{0, 1, 0x05}, {1, 2, 0x05}});
        w.Load();
        w.Start();
        Spawn(w, 0, w.world.caster, w.Node(net, 0), behaviour, 42);
        const Vars v = w.S(0);
        EXPECT_EQ(AI2C_RefToObject(v.Get(o_NetNode)), w.Node(net, behaviour == 1.0f ? 1 : 0)) << behaviour;
        EXPECT_EQ(AI2C_RefToObject(v.Get(o_Spawner)), w.world.caster);
        EXPECT_EQ(v.Get(i_RecallKey), 42);
        EXPECT_EQ(v.Get(i_NetLinkFlags), 0x05);
        EXPECT_TRUE(v.Get(i_SpawnExtraFlags) & 0x400);
        EXPECT_FLOAT_EQ(v.Get(f_OrderWeight), 7.0f) << "2 + 5";
        EXPECT_FALSE(v.Get(i_CombatOptions2) & 0x4000) << "no teleport: the soldier does not start hidden";
        // The order the manager is handed reaches the soldier at once as message 2048.
        EXPECT_EQ(v.Message(msg_NextOrder)->l_Id, 2048) << behaviour;
        if (behaviour == 1.0f) continue;
        // Of kind 1, toward the node the manager names (the network's next after node 0).
        EXPECT_EQ(v.Message(msg_NextOrder)->l_Int1, 1);
        EXPECT_EQ(AI_ValueToObject(v.Message(msg_NextOrder)->ul_Sender), w.Node(net, 1));
        EXPECT_FLOAT_EQ(v.Message(msg_NextOrder)->af_Vector1[0], 3.0f);
        EXPECT_FLOAT_EQ(v.Message(msg_NextOrder)->af_Vector1[1], 0.0f);
    }
}

TEST(VeshManNavigation, AnIndexOutsideThePathWalksNoPoint)
{
    for (int32_t index : {-5, 150})
    {
        Way k({0.5f, 0.5f, 0}, Room(), {contentkit::Assign(i_PathIndex, index), contentkit::Assign(b_FollowingPath, 1)});
        VeshMan_fnv_FollowPath(k.S());
        EXPECT_EQ(k.V_().Get(i_PathIndex), -1) << index;
        EXPECT_EQ(k.V_().Get(b_FollowingPath), 0);
    }
}

TEST(VeshManNavigation, WithoutAGridOrWithABadDestinationTheGridStepsAreLeftOut)
{
    enemytest::LogCapture log;
    {
        // A fighting soldier in a world without grid; then destinations of
        // none, no number and off the grid of a world with one.
        for (bool grid : {false, true})
        {
            Way k({0.5f, 0.5f, 0}, grid ? Room() : std::vector<std::string>{}, {contentkit::Assign(b_Engaged, 1)});
            VeshMan_fnv_SetTarget(k.S(), k.w.world.hero);
            k.w.Run(0.5f);
            for (V d : {V{0, 0, 0}, V{std::nanf(""), 1, 0}, V{40, 40, 0}})
            {
                k.PathTo(d);
                EXPECT_EQ(k.V_().Get(i_PathIndex), -1) << grid;
                EXPECT_TRUE(std::isfinite(k.V_().Get(av_Path, 0).x));
            }
            VeshMan_fnv_UpdateDestination(k.S());
            VeshMan_fnv_Teleport(k.S());
            V free{};
            const V a{0, 0, 0}, b{3, 0, 0};
            VeshMan_fnv_FindFreePoint(k.S(), &free, 25.0f, 0.0f, &a, &b);
            EXPECT_FLOAT_EQ(free.x, grid ? 2.7f : 3.0f) << "without a grid the point asked for";
            k.w.Run(0.5f);
        }
    }
    EXPECT_EQ(log.Count("no grid"), 0u);
    EXPECT_EQ(log.Count("Not a Valid Position to check"), 2u) << "once per world";
}

// ---------------------------------------------------------------- the companion's path step

/// The companion (her model's variables and functions, not started) with a
/// path of three points along y = 0.5 (point 0 the destination at x = 3.5),
/// the index at point 2.
namespace tw = talwe;

struct CompanionPath
{
    CompanionPath(V at, const std::vector<std::string>& grid = Room(), int32_t flags = 0, float arrival = 0.5f)
    {
        w.Grid(grid, -6, -6);
        contentkit::EnemyModel m = contentkit::CompanionModel();
        m.Set(tw::i_PathIndex, 2);
        const float xs[3] = {3.5f, 1.5f, -0.5f};
        for (int i = 0; i < 3; ++i)
        {
            const uint32_t at4 = tw::av_Path.offset + 4 + 12 * uint32_t(i);
            m.initWords[at4] = Bits(xs[i]);
            m.initWords[at4 + 4] = Bits(0.5f);
        }
        m.Set(tw::f_ArrivalDistance, arrival);
        m.Set(tw::ul_MoveFlags, flags);
        m.SetKey(tw::o_MoveTarget, 1);  // the hero
        m.Set(tw::v_Pos, {at.x, at.y, 0});
        herotest::HeroWorld::WordObject o = companiontest::CompanionWordObject(0x3d1f0001u, m);
        o.position = at;
        w.world.wordObjects.push_back(o);
        w.Load();
        companion = w.world.Other(0x3d1f0001u);
    }
    static uint32_t Bits(float f)
    {
        uint32_t u;
        std::memcpy(&u, &f, 4);
        return u;
    }
    tw::Vars C() const { return tw::Vars(AI_InstanceOfObject(companion)); }
    EnemyWorld w;
    OBJ_tdst_GameObject* companion = nullptr;
};

TEST(TalwePath, TheStepPassesAReachedPointArrivesAndNotesALadderCrossing)
{
    {
        CompanionPath p({-0.4f, 0.5f, 0});
        Talwe_fnv_FollowPathStep(p.companion, 0);
        EXPECT_EQ(p.C().Get(tw::i_PathIndex), 1) << "point 2 reached within 1.0";
        EXPECT_FLOAT_EQ(p.C().Get(tw::v_PathPoint).x, 1.5f);
        EXPECT_EQ(p.C().Get(tw::b_LadderOnPath), 0);
    }
    {
        CompanionPath p({3.3f, 0.5f, 0});
        Talwe_fnv_FollowPathStep(p.companion, 0);
        EXPECT_EQ(p.C().Get(tw::i_PathIndex), -1) << "within the arrival distance of the destination";
        EXPECT_EQ(p.C().Get(tw::ul_MoveFlags) & 0x02, 0x02);
    }
    {
        // Points 2 and 1 lie on cells 2 and 4: a ladder segment.
        CompanionPath p({-0.4f, 0.5f, 0}, Room({{6, ".....2.4...."}}));
        Talwe_fnv_FollowPathStep(p.companion, 0);
        EXPECT_EQ(p.C().Get(tw::b_LadderOnPath), 1);
        // No ladder's line event stands near: she tries it and nothing starts.
        EXPECT_EQ(p.C().Get(tw::ul_MoveFlags) & tw::move::kTransition, 0);
    }
    {
        // Following the hero she plans again at a reached point: a path to
        // him (at the origin), whose end she stops 2.5 short of.
        CompanionPath p({-0.4f, 0.5f, 0}, Room(), 0x01);
        Talwe_fnv_FollowPathStep(p.companion, 0);
        EXPECT_GT(p.C().Get(tw::i_PathCount), 0);
        EXPECT_EQ(p.C().Get(tw::b_NoPath), 0);
        EXPECT_EQ(p.C().Get(tw::f_ArrivalDistance), 2.5f);
        EXPECT_EQ(p.C().Get(tw::av_Path, 0).x, 0.5f) << "the hero's cell";
    }
}
}  // namespace soldier_navigation_test
