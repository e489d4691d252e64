// Network navigation, the line probe and the free-line placement on a kit
// world: the next node by the flags of the current node's first link, the
// fight manager's next node and the orders built on it, the last free point
// on the grid along a line, and an actor moved onto free cells towards it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ai/AIhandles.h"
#include "ai/AIstruct.h"
#include "ai/functions/AIFobjflags.h"
#include "ai/functions/AIFobjposition.h"
#include "scripts/encounters/managers/FightManagerNetwork.h"
#include "scripts/encounters/managers/FightManagerProcs.h"
#include "scripts/enemies/EnemyCommon.h"
#include "scripts/hero/HeroFightManager.h"
#include "scripts/support/EnemyWorld.h"

namespace fight_network_test
{
using enemytest::EnemyWorld;
using V = MATH_tdst_Vector;

// The chain is 0 -> 1 -> 2, node 0 serves as the root, and the walker stands on node 1. Its one
// outgoing link takes the case's flags, so the answer is node 2 when it moves on and node 1 when
// it stays.
TEST(FightNetwork, TheFirstLinksFlagsDecideWhetherTheWalkerMovesOrStays)
{
    struct Case
    {
        uint16_t flags;
        size_t next;
        const char* what;
    };
    // 0x01 marks a link as walked and 0x04 as looping. Both together lead on to node 2, while 0x01
    // alone keeps the walker on node 1. With neither, the pick is random, and the result can be
    // foreseen because node 1 has a single link.
    const Case cases[] = {
        {0x01 | 0x04, 2, "walked and looping: along it"},
        {0x01, 1, "walked, not looping: stay"},
        {0x00, 2, "not walked: a random link, the only one"},
    };
    for (const Case& c : cases)
    {
        EnemyWorld w;
        const size_t net = w.Network({{-4, -4, 0}, {0, -4, 0}, {4, -4, 0}}, {{0, 1, 0x05}, {1, 2, c.flags}});
        w.Load();
        OBJ_tdst_GameObject *root = w.Node(net, 0), *node = w.Node(net, 1);
        OBJ_tdst_GameObject* out = nullptr;
        Network_fno_NextNode(root, &out, node);
        EXPECT_EQ(out, w.Node(net, c.next)) << c.what;
        // Starting from -1 shows that the call writes its output even in the case whose flags are
        // 0.
        int32_t flags = -1;
        Network_fni_GetLinkFlags(root, &flags, node, w.Node(net, 2));
        EXPECT_EQ(flags, c.flags) << c.what;
        // Links have a direction: 1 -> 2 exists but 2 -> 1 does not. In the first two cases the
        // variable still holds 5 or 1 from the call above, so the 0 has to be written.
        Network_fni_GetLinkFlags(root, &flags, w.Node(net, 2), node);
        EXPECT_EQ(flags, 0) << "no link that way";
        Network_fni_GetLinkFlags(root, &flags, nullptr, node);
        EXPECT_EQ(flags, 0);
    }
}

TEST(FightNetwork, TheManagersNextNodeIsTheChoiceOfTheNetworkOfTheNodesFirstLinkSet)
{
    // Declared outside the world's block, so the lines traced during the calls can still be
    // counted once the world is gone.
    enemytest::LogCapture log;
    struct Case
    {
        const char* what;
        bool actor;
        int node;  ///< a node of the network; -1 the actor itself (in no network); -2 none
        int expected;  ///< -1 none
        const char* line;
    };
    const Case cases[] = {
        {"a walked, looping link: along it", true, 0, 1, nullptr},
        {"a walked link that does not loop: the node itself", true, 1, 1, nullptr},
        {"an object in no network", true, -1, -1,
         "AI Error: Invalid Network. Check if the WP is part of a Network, or has it AI"},
        {"no actor", false, 0, -1, "Invalid Actor"},
        {"no node", true, -2, -1, "Invalid Actor"},
    };
    std::vector<std::string> missing;
    {
        EnemyWorld w;
        w.AddActor({1, 0, 0});
        // Node 0 leaves by a link of 0x05 and so leads to node 1. Node 1 leaves by 0x01, walked
        // but not looping, and so answers itself: both valid cases expect node 1 for different
        // reasons.
        const size_t net = w.Network({{-4, -4, 0}, {0, -4, 0}, {4, -4, 0}}, {{0, 1, 0x05}, {1, 2, 0x01}});
        w.Load();
        for (const Case& c : cases)
        {
            OBJ_tdst_GameObject* node = c.node >= 0 ? w.Node(net, size_t(c.node)) : c.node == -1 ? w.actors[0] : nullptr;
            // The output starts as the hero, a real object, so the cases that expect none pass
            // only if the call clears it.
            OBJ_tdst_GameObject* out = w.world.hero;
            Fight_Manager_fno_GetNextNavNode(w.fightManager, &out, c.actor ? w.actors[0] : nullptr, node,
                                             {99, 99, 99});
            EXPECT_EQ(out, c.expected >= 0 ? w.Node(net, size_t(c.expected)) : nullptr) << c.what;
        }
    }
    for (const Case& c : cases)
    {
        if (c.line)
        {
            // The log covers all the cases together and two of them expect "Invalid Actor", so
            // this is a lower bound and not an exact count.
            EXPECT_GE(log.Count(c.line), 1u) << c.what;
        }
    }
}

// An order first looks for a listed actor nearer than the radius (kind 3) and otherwise sends the
// actor along the network (kind 1). The network is the chain whose second link does not loop, so
// the fallback from node 1 is node 1 again.
TEST(FightNetwork, AnOrderToGoToAListedActorFallsBackToTheNextNodeWhichMayBeTheNodeItself)
{
    EnemyWorld w;
    w.AddActor({1, 0, 0});   // the one ordered
    w.AddActor({4, 0, 0});   // an attacker 3 from it
    w.AddActor({1, 6, 0});   // an attacker 6 from it
    const size_t net = w.Network({{-4, -4, 0}, {0, -4, 0}, {4, -4, 0}}, {{0, 1, 0x05}, {1, 2, 0x01}});
    w.Load();
    w.Frame();
    for (size_t i : {1u, 2u})
    {
        int32_t listed = 0;
        // The attackers are added with type 1, yet the orders below find them with list kind 2:
        // the two numbers are separate arguments and must not be made to match.
        Fight_Manager_fnb_AddActor(w.fightManager, &listed, 1, w.actors[i]);
        ASSERT_EQ(listed, 1);
    }
    OBJ_tdst_GameObject* actor = w.actors[0];
    struct Case
    {
        const char* what;
        int32_t listKind;
        float radius;
        size_t node;
        int32_t kind;                   ///< value 3 of the order
        OBJ_tdst_GameObject* goal;      ///< the actor gone to (kind 3)
        int next;                       ///< the node gone to (kind 1)
    };
    // The distances from the ordered actor are 3 and 6. A radius of 10 covers both and the nearer
    // wins; a radius of 3 finds nobody because the comparison is strict. List kind 5 finds nobody
    // even at 10.
    const Case cases[] = {
        {"the nearest attacker within the radius", 2, 10.0f, 0, 3, w.actors[1], -1},
        {"the attacker at 3 is not below a radius of 3", 2, 3.0f, 0, 1, nullptr, 1},
        {"nobody within the radius: along the network", 2, 2.0f, 0, 1, nullptr, 1},
        {"nobody: to the node itself at a walked link that does not loop", 2, 2.0f, 1, 1, nullptr, 1},
        {"a list kind of neither list: along the network", 5, 10.0f, 0, 1, nullptr, 1},
    };
    for (const Case& c : cases)
    {
        AI_tdst_Message m{};
        Fight_Manager_fnv_MakeOrder(w.fightManager, &m, actor, w.Node(net, c.node), c.listKind, 3, c.radius);
        EXPECT_EQ(m.l_Id, 2048) << c.what;
        EXPECT_EQ(m.l_Int1, c.kind) << c.what;
        // The goal travels in a different word for each kind: kind 3 carries the actor in the
        // second object, while kind 1 carries the node in the sender word and its position in the
        // first vector.
        if (c.kind == 3)
        {
            EXPECT_EQ(AI_ValueToObject(m.ul_Object2), c.goal) << c.what;
            continue;
        }
        OBJ_tdst_GameObject* next = w.Node(net, size_t(c.next));
        EXPECT_EQ(AI_ValueToObject(m.ul_Sender), next) << c.what;
        EXPECT_EQ(m.af_Vector1[0], enemy::PosOf(next).x) << c.what;
        EXPECT_EQ(m.af_Vector1[1], enemy::PosOf(next).y) << c.what;
        EXPECT_EQ(m.af_Vector2[0], 1.0f) << c.what;
    }
    // An attacker whose AI is off is passed over.
    AI_EvalFunc_OBJSetControlFlags_C(w.actors[1], 0, 0x40000);
    // Same arguments as the first case, but the attacker at 3 is now skipped. The one at 6 is
    // still inside the radius of 10, so the order stays kind 3 instead of falling back to the
    // network.
    AI_tdst_Message m{};
    Fight_Manager_fnv_MakeOrder(w.fightManager, &m, actor, w.Node(net, 0), 2, 3, 10.0f);
    EXPECT_EQ(m.l_Int1, 3);
    EXPECT_EQ(AI_ValueToObject(m.ul_Object2), w.actors[2]);
}

TEST(FightNetwork, TheProbeStopsBeforeTheFirstBlockedCellAndAnswersTheFromPointWhenThatIsTheFirstStep)
{
    EnemyWorld w;
    // Cells are one metre wide and the grid starts at (-8, -8), so a row index is y + 8 and a
    // column index is x + 8.
    std::vector<std::string> rows(16, std::string(16, '.'));
    rows[8][13] = '#';  // the cell at x = 5, y = 0
    rows[10][9] = 'x';  // the cell at x = 1, y = 2
    w.Grid(rows, -8, -8);
    w.Load();
    OBJ_tdst_GameObject* o = w.world.hero;
    struct Case
    {
        V from, to, expected;
        const char* what;
    };
    // The expected stops lie on multiples of 0.75: 3.75 reaches x = 4.25, and 4.5 would reach x =
    // 5, inside the wall. On the free line of 2.5 the last multiple is 2.25. The third case fits a
    // first step of 1.5, to y = 2.7 in the marked cell; 0.75 would end at 1.95, still on a free
    // one.
    const Case cases[] = {
        {{0.5f, 0.5f, 0}, {7.5f, 0.5f, 0}, {0.5f + 3.75f, 0.5f, 0}, "the wall at x = 5: the last step before it"},
        {{0.5f, 0.5f, 0}, {0.5f, 3.0f, 0}, {0.5f + 0.0f, 0.5f + 2.25f, 0}, "a free line: the last step below its length"},
        {{1.5f, 1.2f, 0}, {1.5f, 7.5f, 0}, {1.5f, 1.2f, 0}, "0x18 at the first step: the from point"},
        {{-7.5f, 0.5f, 0}, {-20.0f, 0.5f, 0}, {-7.5f, 0.5f, 0}, "off the grid at the first step"},
        {{0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}, {0.5f + 6.75f * 0.7071068f, 0.5f + 6.75f * 0.7071068f, 0},
         "equal points: towards the target moved by (5, 5, 0)"},
    };
    for (const Case& c : cases)
    {
        V out{99, 99, 99};
        Combat_Post_fnv_ProbeLine(o, &out, 0, 0, c.from, c.to);
        EXPECT_NEAR(out.x, c.expected.x, 1e-4f) << c.what;
        EXPECT_NEAR(out.y, c.expected.y, 1e-4f) << c.what;
        EXPECT_NEAR(out.z, c.expected.z, 1e-4f) << c.what;
    }
}

// The line runs from (0.5, 0.5) towards the actor, who ends on it half a metre short of its end or
// of the step that met a wall. When the answer is 0 he stays where he was.
TEST(FightNetwork, AnActorIsPlacedOnTheFreeLineTowardsItStoppingBeforeABlockedCell)
{
    struct Case
    {
        int wallColumn;  ///< the grid column of a wall on the line (-1 none)
        V actor;
        int32_t out;
        float x;  ///< where the actor stands after
        const char* what;
    };
    // The free line to x = 3.5 is 3 long, so he ends 2.5 along it, at x = 3. With the wall in
    // column 11, the step that met it was 2.915 along, at x = 3.415, and taking off half a metre
    // leaves 2.415.
    const Case cases[] = {
        {-1, {3.5f, 0.5f, 0}, 1, 3.0f, "a free line: half a metre short of its length"},
        {-1, {1.5f, 0.5f, 0}, 1, 1.0f, "nearer than the first step: at once"},
        {9, {3.5f, 0.5f, 0}, 0, 3.5f, "blocked at the first step: no move"},
        {11, {3.5f, 0.5f, 0}, 1, 0.5f + 2.415f, "a wall at x = 3: half a metre before the step that met it"},
        {-1, {30.0f, 0.5f, 0}, 0, 30.0f, "an actor off the grid"},
    };
    for (const Case& c : cases)
    {
        // Each case gets its own world, since the wall differs and the call moves the actor.
        EnemyWorld w;
        std::vector<std::string> rows(16, std::string(16, '.'));
        if (c.wallColumn >= 0) rows[8][size_t(c.wallColumn)] = '#';
        w.Grid(rows, -8, -8);
        w.AddActor(c.actor);
        w.Load();
        OBJ_tdst_GameObject* a = w.actors[0];
        // Set again after the load, so the length of the line rests on the case's position alone.
        AI_EvalFunc_OBJSetPos_C(a, &c.actor);
        int32_t out = -1;
        Fight_Manager_fnb_PlaceOnFreeLine(w.fightManager, &out, {0.5f, 0.5f, 0}, a);
        EXPECT_EQ(out, c.out) << c.what;
        EXPECT_NEAR(enemy::PosOf(a).x, c.x, 1e-4f) << c.what;
        EXPECT_NEAR(enemy::PosOf(a).y, 0.5f, 1e-4f) << c.what;
    }
}
}  // namespace fight_network_test
