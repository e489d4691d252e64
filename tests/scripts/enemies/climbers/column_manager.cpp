// The column manager on a kit world: columns (room boxes carrying a
// vertical column line) with two nodes each on a node network, the table
// its initialisation builds, the nodes it places while the hero stands at
// a column, and the occupation of nodes.

#include <gtest/gtest.h>

#include <string>

#include "ai/AIhandles.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFlinkset.h"
#include "ai/functions/AIFobjflags.h"
#include "ai/functions/AIFobjposition.h"
#include "contentkit/EnemyWriter.h"
#include "contentkit/LinkWriter.h"
#include "scripts/enemies/climbers/ColumnManagerProcs.h"
#include "scripts/enemies/climbers/ColumnManagerVars.h"
#include "scripts/support/EnemyWorld.h"

namespace columns_test
{
using namespace enemy::columns;
using enemytest::EnemyWorld;
using V = MATH_tdst_Vector;
/// The identity flag of an object with link tables.
constexpr uint32_t kLinksIdentity = 0x40000;

V PosOf(OBJ_tdst_GameObject* o)
{
    V p{};
    AI_EvalFunc_OBJGetPos_C(o, &p);
    return p;
}

/// The hero stands at the origin; a column at x = 0.8 is his (clear of
/// his body), one at -4 is not.
constexpr float kHerosColumn = 0.8f, kOtherColumn = -4.0f;

/// Column c at (x, 0) whose line runs from bottom to top; its nodes are
/// network nodes 2c and 2c + 1 (at 3 and 6 at first), linked both ways
/// along the column and to the next column.
struct ColumnScene
{
    struct Column
    {
        float x, bottom, top;
    };
    explicit ColumnScene(const std::vector<Column>& columns, bool nodes = true)
    {
        std::vector<V> at;
        std::vector<EnemyWorld::Link> links;
        for (size_t c = 0; c < columns.size(); ++c)
        {
            at.push_back({columns[c].x, 0, 3});
            at.push_back({columns[c].x, 0, 6});
            const size_t a = 2 * c, b = a + 1;
            links.insert(links.end(), {{a, b, 0}, {b, a, 0}});
            if (c + 1 < columns.size()) links.insert(links.end(), {{a, a + 2, 0}, {a + 2, a, 0}});
        }
        network = w.Network(at, links);
        contentkit::EnemyModel m = contentkit::ColumnManagerModel();
        for (size_t c = 0; c < columns.size(); ++c)
        {
            herotest::HeroWorld::RoomBox box{{columns[c].x, 0, 0},
                                             {-0.2f, -0.2f, columns[c].bottom, 0.2f, 0.2f, columns[c].top}};
            box.lineEvents.push_back({1, 32, {0, 0, columns[c].bottom}, {0, 0, columns[c].top}, {1, 0, 0}});
            m.SetKey(ao_Columns, int32_t(c), herotest::HeroWorld::RoomKey(w.world.room.size()));
            w.world.room.push_back(box);
            if (!nodes) continue;
            m.SetKey(aao_Nodes, 0, int32_t(c), w.NodeKey(network, 2 * c));
            m.SetKey(aao_Nodes, 1, int32_t(c), w.NodeKey(network, 2 * c + 1));
        }
        w.AddOther(m, contentkit::kColumnManagerModelKey, {0, 6, 0});
        // The manager is a member of the node network (its first link set).
        constexpr uint32_t kTableKey = 0x3d1e0100u;
        w.world.extraFiles.push_back({kTableKey, contentkit::WriteLinkTable({{w.NetworkKey(network), {}}})});
        w.world.plainObjects.back().ext.linksKey = kTableKey;
        w.world.plainObjects.back().identity |= kLinksIdentity;
    }
    void Load()
    {
        w.Load();
        w.Frame();
    }
    OBJ_tdst_GameObject* M() const { return w.others.at(0); }
    Vars Mv() const { return Vars(AI_InstanceOfObject(M())); }
    OBJ_tdst_GameObject* Node(int32_t c, int32_t j) const { return w.Node(network, size_t(2 * c + j)); }
    WOR_tdst_Network* Net() const
    {
        return static_cast<WOR_tdst_Network*>(AI_Handle_Get(Mv().Get(k_Network), AI_tden_HandleKind::Network));
    }
    bool Blocked(int32_t c, int32_t j) const { return AI_EvalFunc_OBJTestDesignFlags_C(Node(c, j), 1) != 0; }
    EnemyWorld w;
    size_t network = 0;
};

TEST(ColumnTable, TheInitialisationReadsEachColumnsEndsAndNodes)
{
    ColumnScene s({{kOtherColumn, -6, 6}, {kOtherColumn - 4, -1, 9}});
    s.Load();
    const Vars v = s.Mv();
    EXPECT_EQ(v.Get(i_ColumnCount), 2);
    EXPECT_FLOAT_EQ(v.Get(af_Bottoms, 0), -6.0f);
    EXPECT_FLOAT_EQ(v.Get(af_Tops, 0), 6.0f);
    EXPECT_FLOAT_EQ(v.Get(af_Bottoms, 1), -1.0f);
    EXPECT_FLOAT_EQ(v.Get(af_Tops, 1), 9.0f);
    EXPECT_EQ(v.Get(ai_NodeCounts, 0), 2);
    EXPECT_NE(s.Net(), nullptr);
}

TEST(ColumnTable, AColumnWithoutNodesIsReported)
{
    enemytest::LogCapture log;
    ColumnScene s({{kOtherColumn, -6, 6}}, false);
    s.Load();
    EXPECT_EQ(s.Mv().Get(ai_NodeCounts, 0), 0);
    EXPECT_EQ(s.Mv().Get(i_ColumnCount), 1);
    EXPECT_EQ(log.Count("a column without a node"), 1u);
}

TEST(ColumnNodes, TheHerosColumnsFreeNodesGoAboveAndBelowHimOrAreBlocked)
{
    // The hero stands at height 0: z = 1.
    struct Case
    {
        float bottom, top;
        bool node0Moves;
        float node0Z;
        bool node1Moves;
        float node1Z;
    };
    const Case cases[] = {
        {-5, 8, true, 3.5f, true, -1.5f},   // mid-column: above, then below
        {-6, 6, true, -1.5f, true, 3.5f},   // nearer the top: below first, then above
        {-10, 2, true, -1.5f, false, 6.0f}, // near the top: node 0 below, no room above for node 1
        {-1, 12, true, 3.5f, false, 6.0f},  // near the bottom: node 0 above, node 1 blocked below
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.top);
        ColumnScene s({{kHerosColumn, c.bottom, c.top}});
        s.Load();
        EXPECT_NEAR(PosOf(s.Node(0, 0)).z, c.node0Z, 1e-3f);
        EXPECT_EQ(s.Blocked(0, 0), !c.node0Moves);
        EXPECT_NEAR(PosOf(s.Node(0, 1)).z, c.node1Z, 1e-3f);
        EXPECT_EQ(s.Blocked(0, 1), !c.node1Moves);
        EXPECT_NEAR(PosOf(s.Node(0, 0)).x, kHerosColumn, 1e-3f);
        // A blocked node's incoming links carry bit 0.
        EXPECT_EQ(AI_EvalFunc_NETGetLinkFlags_C(s.Net(), s.Node(0, 0), s.Node(0, 1)) & 1, c.node1Moves ? 0 : 1);
    }
}

TEST(ColumnNodes, AnOccupiedNodeNeverMovesAndFreeingClearsItsMarks)
{
    ColumnScene s({{kHerosColumn, -5, 8}, {kOtherColumn, -5, 8}});
    s.w.Load();  // occupied before the frame track's first pass
    OBJ_tdst_GameObject* komodo = s.w.world.hero;  // any object stands for the occupant
    Column_Manager_fnv_SetNodeOccupied(s.M(), s.Net(), s.Node(0, 0), 1, komodo);
    EXPECT_TRUE(s.Blocked(0, 0));
    EXPECT_EQ(s.Mv().Get(aao_Occupants, 0, 0), AI_ObjectToValue(komodo));
    EXPECT_EQ(AI_EvalFunc_NETGetLinkFlags_C(s.Net(), s.Node(0, 1), s.Node(0, 0)) & 1, 1);
    EXPECT_EQ(AI_EvalFunc_NETGetLinkFlags_C(s.Net(), s.Node(1, 0), s.Node(0, 0)) & 1, 1);
    EXPECT_EQ(AI_EvalFunc_NETGetLinkFlags_C(s.Net(), s.Node(0, 0), s.Node(0, 1)) & 1, 0);
    s.w.Run(0.2f);
    EXPECT_NEAR(PosOf(s.Node(0, 0)).z, 3.0f, 1e-3f);   // held
    EXPECT_NEAR(PosOf(s.Node(0, 1)).z, -1.5f, 1e-3f);  // the free one: node 0's side is taken, so below
    Column_Manager_fnv_SetNodeOccupied(s.M(), s.Net(), s.Node(0, 0), 0, nullptr);
    EXPECT_FALSE(s.Blocked(0, 0));
    EXPECT_EQ(s.Mv().Get(aao_Occupants, 0, 0), 0u);
    EXPECT_EQ(AI_EvalFunc_NETGetLinkFlags_C(s.Net(), s.Node(0, 1), s.Node(0, 0)) & 1, 0);
    s.w.Frame();
    EXPECT_NEAR(PosOf(s.Node(0, 0)).z, 3.5f, 1e-3f);  // free again: placed above the hero
    // The other column, away from the hero, kept its nodes.
    EXPECT_NEAR(PosOf(s.Node(1, 0)).z, 3.0f, 1e-3f);
}
}  // namespace columns_test
