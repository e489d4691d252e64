// Link-set functions on small graphs: choosing, collecting, the nearest
// node, paths (checked against a plain shortest-path search on random
// graphs) and single links.

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "ai/AIhandles.h"
#include "ai/functions/AIFlinkset.h"
#include "ai/functions/AIFobjflags.h"
#include "engine/OBJects/OBJhierarchy.h"
#include "engine/OBJects/OBJmemory.h"
#include "engine/WORld/WORtables.h"
#include "support/AIObjectFixture.h"

using namespace kootest;

namespace
{
// One outgoing link as a test writes it. The target is an index into the fixture's nodes, so those
// nodes must exist before Links turns it into a pointer.
struct LinkSpec
{
    int to;  ///< node index, -1: null target
    float weight;
    uint16_t flags = 0;
};

// Fixture that builds small directed graphs. Nodes makes the objects and sets the root, then Links
// gives a node its outgoing links, filed under the address of m_Net, which is also what the
// functions under test receive as the link set.
class AILinkSets : public AIObjectTest
{
protected:
    void TearDown() override
    {
        // NetValue makes a handle for the address of m_Net, which ends with the fixture. It is
        // dropped here so that the handle does not outlast the object it names.
        AI_Handle_Forget(&m_Net);
        AIObjectTest::TearDown();
    }
    /// n nodes at (i, 0, 0); node 0 is the root.
    void Nodes(int n)
    {
        // Clearing the list lets a test build a new graph in each round; indices then refer to the
        // new nodes only.
        m_Nodes.clear();
        for (int i = 0; i < n; ++i)
        {
            OBJ_tdst_GameObject* o = Plain(OBJ_C_IdentityFlag_BaseObject);
            // Links writes through pst_Extended and its link table, so both flags have to be set
            // on the node before Links is called for it.
            OBJ_ChangeIdentityFlags(o, o->ul_IdentityFlags | OBJ_C_IdentityFlag_ExtendedObject | OBJ_C_IdentityFlag_Links,
                                    o->ul_IdentityFlags);
            const MATH_tdst_Vector p{float(i), 0, 0};
            OBJ_SetPosition(o, &p);
            m_Nodes.push_back(o);
        }
        m_Net.pst_Root = m_Nodes[0];
    }
    /// Gives node i its links in this link set (as the link reader lays them out).
    void Links(int i, const std::vector<LinkSpec>& links)
    {
        // Call this once per node and graph: it puts a newly allocated list in the table without
        // looking at an earlier one.
        OBJ_tdst_LinkTable* t = m_Nodes[size_t(i)]->pst_Extended->pst_Links;
        t->pst_Lists = static_cast<OBJ_tdst_LinkList*>(OBJ_p_Alloc(sizeof(OBJ_tdst_LinkList)));
        t->ul_Count = 1;
        OBJ_tdst_LinkList& l = t->pst_Lists[0];
        l.p_NetworkKey = &m_Net;
        l.ul_Count = uint32_t(links.size());
        // At least one link's space is requested, so a node without links still gets an allocated
        // array, with a count of 0.
        l.pst_Links = static_cast<OBJ_tdst_Link*>(OBJ_p_Alloc(uint32_t(std::max<size_t>(links.size(), 1) * sizeof(OBJ_tdst_Link))));
        // The links keep the order given, which matters to the tests on first link and link
        // number. The same flags go into both flag words, and a negative index becomes a null
        // target.
        for (size_t k = 0; k < links.size(); ++k)
            l.pst_Links[k] = OBJ_tdst_Link{links[k].flags, links[k].flags, links[k].weight,
                                           links[k].to < 0 ? nullptr : m_Nodes[size_t(links[k].to)], 0, 0, 0};
    }
    OBJ_tdst_GameObject* N(int i) { return m_Nodes[size_t(i)]; }
    uint32_t NetValue() { return AI_Handle_Of(&m_Net, AI_tden_HandleKind::Network); }

    WOR_tdst_Network m_Net{};
    std::vector<OBJ_tdst_GameObject*> m_Nodes;
};

TEST_F(AILinkSets, ChoosingTheNextObject)
{
    Nodes(5);
    // The weights 3, 1, 1 tell the choices apart: the first link leads to node 1, while the least
    // weight is shared by nodes 2 and 3 and goes to node 2 as the earlier one.
    Links(0, {{1, 3}, {2, 1}, {3, 1}});
    Links(1, {});
    Links(2, {{-1, 1}, {4, 1}});
    Links(4, {{4, 1}, {1, 1}});
    OBJ_tdst_GameObject* me = N(0);  // sight (0, -1, 0)
    const struct
    {
        const char* name;
        int from, criterion, value;
        OBJ_tdst_GameObject* result;
    } cases[] = {
        {"null from: the root", -1, 2, 0, N(0)},
        {"first link", 0, 0, 0, N(1)},
        {"least weight, first of equals", 0, 2, 0, N(2)},
        {"link number", 0, 6, 2, N(3)},
        {"link number = count", 0, 6, 3, nullptr},
        {"no links", 1, 0, 0, nullptr},
        {"no links, least weight", 1, 2, 0, nullptr},
        {"unknown criterion", 0, 7, 0, nullptr},
        {"sight, a mask no link shares", 0, 3, 0x10, nullptr},
        {"sight: a null target ends the scan", 2, 3, 0, nullptr},
    };
    // A start of -1 stands for a null object, for which the root itself is returned and no link is
    // followed.
    for (const auto& c : cases)
        EXPECT_EQ(AI_EvalFunc_NETChooseNextObject_C(me, &m_Net, c.from < 0 ? nullptr : N(c.from), c.criterion, c.value),
                  c.result)
            << c.name;
    // Node 4 also has a second link, to node 1, but the self-link in first place already makes the
    // result null.
    EXPECT_EQ(AI_EvalFunc_NETGetPreviousObject_C(&m_Net, N(4)), nullptr) << "its first link targets itself";
    EXPECT_EQ(AI_EvalFunc_NETGetPreviousObject_C(&m_Net, nullptr), N(0));
}

TEST_F(AILinkSets, CollectingACycleThroughTheInterpreter)
{
    Nodes(3);
    // Nodes 0 and 1 link to each other and nothing leads to node 2. The walk must therefore stop
    // on meeting node 0 again and report 2 objects, not 3.
    Links(0, {{1, 1}});
    Links(1, {{0, 1}});
    OBJ_tdst_GameObject* actor = Actor(64);
    RunAs(actor);
    uint8_t* vars = actor->pst_Extended->pst_AI->puc_Variables;
    const int32_t dimension = 4;
    // The array's length goes in the word just before its first element: length at offset 0,
    // elements from offset 4. The link set's handle is kept clear of them at offset 40.
    std::memcpy(vars, &dimension, 4);
    const uint32_t net = NetValue();
    std::memcpy(vars + 40, &net, 4);
    AINodeAssembler a;
    // The operands are the link set, the start object and the array. The start is a null object,
    // so the walk begins at the root and node 0 comes out first.
    a.Var(40, ai::Network).Const(0, ai::Object).Var(4, ai::Object).Func(0x251d);
    RunToEnd(a.Finish());
    EXPECT_EQ(Top<int32_t>(), 2);
    EXPECT_EQ(AI_WordToObject(uint32_t(AI_Word(vars + 4))), N(0));
    EXPECT_EQ(AI_WordToObject(uint32_t(AI_Word(vars + 8))), N(1));
    EXPECT_TRUE(WOR_gst_VisitedObjects.empty()) << "emptied again";
}

TEST_F(AILinkSets, NearestPassingTheMaskTest)
{
    Nodes(4);
    Links(0, {{1, 1}, {2, 1}, {3, 1}});
    OBJ_tdst_GameObject* me = Plain(OBJ_C_IdentityFlag_BaseObject);
    // From x = 2.2 the nodes 0 to 3 are 2.2, 1.2, 0.2 and 0.8 away. Node 2 wins when no bit is
    // asked for; with bit 1 only nodes 3 and 0 qualify, so node 3 wins, and node 0 once node 3 is
    // left out.
    const MATH_tdst_Vector p{2.2f, 0, 0};
    OBJ_SetPosition(me, &p);
    AI_EvalFunc_OBJSetCustomBits_C(N(3), 1, 0);
    AI_EvalFunc_OBJSetCustomBits_C(N(0), 1, 0);
    EXPECT_EQ(AI_EvalFunc_NETGetNearestObject_C(me, &m_Net, 0, 0, 10), N(2));
    EXPECT_EQ(AI_EvalFunc_NETGetNearestObject_C(me, &m_Net, 1, 0, 1), N(3));
    EXPECT_EQ(AI_EvalFunc_NETGetNearestObject_C(me, &m_Net, 1, 0, 1, N(3)), N(0)) << "left out";
    EXPECT_EQ(AI_EvalFunc_NETGetNearestObject_C(me, &m_Net, 2, 0, 1), nullptr);
}

TEST_F(AILinkSets, PathsTargetFirstAndFlagsNeedTheDesignBit)
{
    Nodes(4);
    // Going from 0 to 2 costs 5 directly and 1 + 1 = 2 through node 1, but the link from 1 to 2
    // carries flag 0x0004. The searcher gets the direct route first and the cheaper one once its
    // design flags include that bit.
    Links(0, {{1, 1}, {2, 5}});
    Links(1, {{2, 1, 0x0004}});
    Links(2, {{0, 1}});
    OBJ_tdst_GameObject* searcher = Actor();
    OBJ_tdst_GameObject* out[8] = {};
    // A start that is also the target gives a path of one node, not an empty one.
    EXPECT_EQ(AI_EvalFunc_NETFindPath_C(searcher, &m_Net, out, 8, N(0), N(0)), 1);
    EXPECT_EQ(out[0], N(0));
    EXPECT_EQ(AI_EvalFunc_NETFindPath_C(searcher, &m_Net, out, 8, N(0), N(2)), 2) << "the flagged link is closed";
    EXPECT_EQ(out[0], N(2));
    EXPECT_EQ(out[1], N(0));
    AI_EvalFunc_OBJSetDesignFlags_C(searcher, 0x0004, 0);
    EXPECT_EQ(AI_EvalFunc_NETFindPath_C(searcher, &m_Net, out, 8, N(0), N(2)), 3);
    EXPECT_EQ(out[1], N(1));
    // The slot still holds the last target. Clearing it first lets the check below notice a write
    // made by the failed search.
    out[0] = nullptr;
    EXPECT_EQ(AI_EvalFunc_NETFindPath_C(searcher, &m_Net, out, 8, N(0), N(3)), 0) << "no route";
    EXPECT_EQ(out[0], nullptr) << "the array is left unchanged";
}

/// Cost of the cheapest route by a plain search over the adjacency matrix.
float Reference(const std::vector<std::vector<float>>& w, int s, int t)
{
    const size_t n = w.size();
    // Infinity stands for a node not reached yet, and it is what the caller gets when there is no
    // route.
    std::vector<float> d(n, std::numeric_limits<float>::infinity());
    std::vector<bool> done(n, false);
    d[size_t(s)] = 0;
    for (size_t k = 0; k < n; ++k)
    {
        // The value n means that no node is picked yet. The loop then takes the open node with the
        // least cost so far.
        size_t u = n;
        for (size_t i = 0; i < n; ++i)
            if (!done[i] && (u == n || d[i] < d[u])) u = i;
        // If even the nearest open node is at infinity, the rest cannot be reached either and the
        // search is over.
        if (u == n || d[u] == std::numeric_limits<float>::infinity()) break;
        done[u] = true;
        // A negative entry in the matrix means no link. Costs only go down: with 0 to 2 at 5 and 0
        // to 1 to 2 at 1 + 1, node 2 first gets 5 and then 2.
        for (size_t v = 0; v < n; ++v)
            if (w[u][v] >= 0 && d[u] + w[u][v] < d[v]) d[v] = d[u] + w[u][v];
    }
    return d[size_t(t)];
}

TEST_F(AILinkSets, PathCostsMatchAPlainShortestPathSearch)
{
    // The fixed seed gives the same graphs on every run, so the round and target printed by a
    // failure can be reproduced.
    std::mt19937 rng(45);
    for (int round = 0; round < 20; ++round)
    {
        const int n = 12;
        Nodes(n);
        std::vector<std::vector<float>> w(size_t(n), std::vector<float>(size_t(n), -1.0f));
        for (int i = 0; i < n; ++i)
        {
            std::vector<LinkSpec> links;
            for (int j = 0; j < n; ++j)
                if (j != i && rng() % 4 == 0)
                {
                    const float weight = float(1 + rng() % 16);  // whole numbers: sums are exact
                    links.push_back({j, weight});
                    w[size_t(i)][size_t(j)] = weight;
                }
            Links(i, links);
        }
        // Target 0 is skipped because it is the start: its path has length 1 and would fail the
        // check for at least two nodes.
        for (int t = 1; t < n; ++t)
        {
            OBJ_tdst_GameObject* out[64];
            const int32_t len = AI_EvalFunc_NETFindPath_C(nullptr, &m_Net, out, 64, N(0), N(t));
            const float want = Reference(w, 0, t);
            // Links are drawn with a chance of one in four, so a target may be out of reach. The
            // path function must then return 0, and there is no path to follow.
            if (want == std::numeric_limits<float>::infinity())
            {
                EXPECT_EQ(len, 0) << round << " " << t;
                continue;
            }
            ASSERT_GE(len, 2) << round << " " << t;
            EXPECT_EQ(out[0], N(t));
            EXPECT_EQ(out[len - 1], N(0));
            float cost = 0;
            // The path is stored target first, so it is followed from the last entry down: each
            // link runs from out[k] to out[k - 1].
            for (int32_t k = len - 1; k > 0; --k)
            {
                const OBJ_tdst_Link* l = OBJ_FindLink(OBJ_FindLinkList(out[k], &m_Net), out[k - 1]);
                ASSERT_NE(l, nullptr) << "the path follows links";
                cost += l->f_Length;
            }
            // Costs are compared and not the nodes, since two different routes may be equally
            // cheap. Exact equality holds because a route has at most 11 links of weight 16, and
            // such small whole numbers add up exactly in a float.
            EXPECT_EQ(cost, want) << round << " " << t;
        }
    }
}

// A chain longer than any fixed work list: the walk and the path search go
// to its end without recursion, and each stops at its array's capacity.
TEST_F(AILinkSets, AChainOf1500NodesIsWalkedAndSearchedToItsEnd)
{
    const int n = 1500;
    Nodes(n);
    // Each node links only to the next one and the last gets an empty list, so the walk order is
    // the index order and there is one route from end to end.
    for (int i = 0; i < n; ++i) Links(i, i + 1 < n ? std::vector<LinkSpec>{{i + 1, 1}} : std::vector<LinkSpec>{});
    std::vector<OBJ_tdst_GameObject*> out(static_cast<size_t>(n));
    ASSERT_EQ(NET_CollectObjects(&m_Net, nullptr, out.data(), n), n);
    for (int i = 0; i < n; ++i) ASSERT_EQ(out[size_t(i)], N(i)) << i;
    // From node 1000 there are 500 nodes left to visit, so the result of 10 comes from the array's
    // size.
    EXPECT_EQ(NET_CollectObjects(&m_Net, N(1000), out.data(), 10), 10) << "stops at the capacity";
    EXPECT_TRUE(WOR_gst_VisitedObjects.empty());

    // The capacity equals the path's length, so a path that just fills the array must still be
    // accepted.
    ASSERT_EQ(AI_EvalFunc_NETFindPath_C(nullptr, &m_Net, out.data(), n, N(0), N(n - 1)), n);
    for (int i = 0; i < n; ++i) ASSERT_EQ(out[size_t(i)], N(n - 1 - i)) << "target first";
    EXPECT_EQ(AI_EvalFunc_NETFindPath_C(nullptr, &m_Net, out.data(), n, N(n - 1), N(0)), 0) << "links go one way";
}

TEST_F(AILinkSets, SingleLinksThroughTheInterpreter)
{
    Nodes(2);
    Links(0, {{1, 2.5f, 0x0011}});
    Links(1, {});
    OBJ_tdst_GameObject* actor = Actor(64);
    RunAs(actor);
    uint8_t* vars = actor->pst_Extended->pst_AI->puc_Variables;
    // This fixes the variable offsets used below: the link set at 0, node 0 at 4 and node 1 at 8.
    const uint32_t words[3] = {NetValue(), AI_ObjectToValue(N(0)), AI_ObjectToValue(N(1))};
    std::memcpy(vars, words, 12);
    // Pushes the three operands that the link functions here begin with. Reversing swaps the two
    // object offsets and so asks for the link from node 1 to node 0, which does not exist.
    auto link = [](AINodeAssembler& a, bool reversed) {
        a.Var(0, ai::Network).Var(reversed ? 8 : 4, ai::Object).Var(reversed ? 4 : 8, ai::Object);
    };
    AINodeAssembler set;
    link(set, false);
    // The link starts with flags 0x0011, and adding 0x0100 gives 0x0111. Setting and reading back
    // run in one program, so the value read is the one left on top.
    set.Const(0x0100).Const(0).Func(0x2520);
    link(set, false);
    set.Func(0x2521);
    RunToEnd(set.Finish());
    EXPECT_EQ(Top<int32_t>(), 0x0111) << "value 0x100, mask 0 keeps the other bits";
    AINodeAssembler weight;
    // Node 1 has an empty list, so both the write and the read of the weight must fall back on the
    // link from node 0, whose 2.5 becomes 7.
    link(weight, true);
    weight.ConstF(7.0f).Func(0x2528);
    link(weight, true);
    weight.Func(0x2529);
    RunToEnd(weight.Finish());
    EXPECT_EQ(Top<float>(), 7.0f) << "B to A falls back on the link A to B";
    AINodeAssembler has;
    // The existence test has no such fallback: the same reversed pair gives 0 here.
    link(has, true);
    has.Func(0x252b);
    RunToEnd(has.Finish());
    EXPECT_EQ(Top<int32_t>(), 0);
    AINodeAssembler byte;
    link(byte, false);
    // The byte 0xF0 is 240 unsigned; read back as a signed byte it is 240 - 256 = -16.
    byte.Const(0xF0).Const(0xFF).Func(0x2524);
    link(byte, false);
    byte.Func(0x2525);
    RunToEnd(byte.Finish());
    EXPECT_EQ(Top<int32_t>(), -16) << "sign-extended";
}

}  // namespace
