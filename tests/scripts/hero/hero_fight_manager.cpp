// The fight manager's attacker spreading and order messages on a kit world:
// the manager object with its layout arrays, soldiers as kit actors, and a
// kit navigation grid of 1 m cells from (-8, -8) read and registered as a
// world's grids are. The manager is a plain-word object: its layout is
// written into its variables after loading. The orders that go along a
// network or to a listed actor are tested on the real manager
// (tests/scripts/encounters/managers/fight_network.cpp).

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "ai/AIhandles.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFtime.h"
#include "collision/GRIload.h"
#include "contentkit/GridWriter.h"
#include "contentkit/ReservoirWriter.h"
#include "scripts/hero/HeroFightManager.h"
#include "scripts/support/HeroWorld.h"
#include "sdk/BIGfiles/LOAding/LOAresolve.h"

using herotest::HeroWorld;

namespace
{
using V = MATH_tdst_Vector;
constexpr uint32_t kManager = 0x08002717u, kSoldierKey = 0x0d00b100u, kNodeKey = 0x0d00b200u;
constexpr uint32_t kGroup = 0x0d00b301u, kGrid = 0x0d00b302u, kCells = 0x0d00b303u;
constexpr uint32_t kSelf = 812, kTargets = 916, kCounts = 924, kSlots = 968;
constexpr int kSlotCount = 5;

/// Cell (x, y) of the 16 x 16 grid for a world point.
size_t Cell(float x, float y)
{
    return size_t(int(std::floor(y)) + 8) * 16 + size_t(int(std::floor(x)) + 8);
}

struct Field
{
    std::unique_ptr<HeroWorld> w = std::make_unique<HeroWorld>();
    OBJ_tdst_GameObject* manager = nullptr;
    std::vector<OBJ_tdst_GameObject*> soldiers, nodes;

    /// Soldiers at the positions, nodes (model, position, word 12) and a
    /// grid whose listed cells are blocked (none: no grid).
    Field(const std::vector<V>& at, const std::vector<uint32_t>& blocked = {}, bool grid = true,
          const std::vector<std::pair<uint32_t, uint32_t>>& nodeModels = {})
    {
        HeroWorld::WordObject m{kManager, 0x0d00f001u, {}};
        // The layout arrays' dimension words: counts [ring][target],
        // occupants [slot][ring][target]; five slots, one ring, two targets.
        m.words[kCounts] = 1, m.words[kCounts + 4] = 2;
        m.words[kSlots] = kSlotCount, m.words[kSlots + 4] = 1, m.words[kSlots + 8] = 2;
        m.words[kSlots + 12 + 4 * 2 * kSlotCount] = 0;
        w->wordObjects.push_back(m);
        for (size_t i = 0; i < at.size(); ++i)
        {
            HeroWorld::WordObject s{kSoldierKey + uint32_t(i), 0x0d00f010u, {}};
            s.position = at[i];
            w->wordObjects.push_back(s);
        }
        for (size_t i = 0; i < nodeModels.size(); ++i)
        {
            HeroWorld::WordObject node{kNodeKey + uint32_t(i), nodeModels[i].first, {{12, nodeModels[i].second}}};
            // A combat post is the kit's: its model's variables and functions.
            if (nodeModels[i].first == contentkit::kCombatPostModelKey)
            {
                const contentkit::EnemyModel post = contentkit::CombatPostModel(int32_t(nodeModels[i].second), 3.0f);
                node.vars = contentkit::EnemyVariables(post);
                node.functionKeys = post.functionKeys;
            }
            w->wordObjects.push_back(node);
        }
        if (grid)
        {
            contentkit::GridFile g;
            g.cellDataKey = kCells;
            g.groupsX = g.groupsY = 2;
            g.windowW = g.windowH = 2;
            g.groupSize = 8;
            g.height = 3.0f;  // the places keep the point's height
            g.originX = g.windowOriginX = -8.0f;
            g.originY = g.windowOriginY = -8.0f;
            std::vector<uint8_t> cells(256, 0);
            for (uint32_t c : blocked) cells[c] = 0x20;
            w->extraFiles.push_back({kCells, contentkit::BuildCellData(g, cells)});
            w->extraFiles.push_back({kGroup, contentkit::GridGroupFile({{kGrid, ".gri"}})});
            w->extraFiles.push_back({kGrid, contentkit::WriteGridFile(g)});
            LOA_AddPendingRef(kGroup, &w->world.pst_AllGrids, GRID_ul_CallbackLoadGroup, 17);
        }
        w->Load();
        if (grid) GRID_AddGrids(static_cast<GRID_tdst_AllGrids*>(w->world.pst_AllGrids));
        manager = w->Other(kManager);
        for (size_t i = 0; i < at.size(); ++i)
        {
            soldiers.push_back(w->Other(kSoldierKey + uint32_t(i)));
            AI_EvalFunc_MSGEnable_C(soldiers.back());
        }
        for (size_t i = 0; i < nodeModels.size(); ++i) nodes.push_back(w->Other(kNodeKey + uint32_t(i)));
        AI_EvalFunc_MSGEnable_C(manager);
        SetWord(kSelf, AI_ObjectToValue(manager));
    }
    void SetWord(uint32_t offset, uint32_t value)
    {
        AI_tdst_Instance* i = AI_InstanceOfObject(manager);
        ASSERT_TRUE(i && offset + 4 <= i->ul_VariableSize);
        std::memcpy(i->puc_Variables + offset, &value, 4);
    }
    /// Target t of the layout, its ring-0 slots holding the objects.
    void Layout(int t, OBJ_tdst_GameObject* target, const std::vector<OBJ_tdst_GameObject*>& slots)
    {
        SetWord(kTargets + 4 * uint32_t(t), AI_ObjectToValue(target));
        SetWord(kCounts + 8 + 4 * uint32_t(t), uint32_t(slots.size()));
        for (size_t s = 0; s < slots.size(); ++s)
            SetWord(kSlots + 12 + 4 * uint32_t(int(s) * 2 + t), AI_ObjectToValue(slots[s]));
    }
};

/// The place message of the soldier: true with place and facing when it
/// got exactly one.
bool Place(OBJ_tdst_GameObject* soldier, OBJ_tdst_GameObject* manager, V* place, V* facing)
{
    if (AI_EvalFunc_MSGCount_C(soldier) != 1) return false;
    const AI_tdst_Message* m = AI_EvalFunc_MSGGet_C(soldier, 0);
    EXPECT_EQ(m->l_Id, 9345);
    EXPECT_EQ(m->l_Int1, 6235);
    EXPECT_EQ(AI_ValueToObject(m->ul_Sender), manager);
    *place = {m->af_Vector1[0], m->af_Vector1[1], m->af_Vector1[2]};
    *facing = {m->af_Vector2[0], m->af_Vector2[1], m->af_Vector2[2]};
    return true;
}

void ExpectPlace(OBJ_tdst_GameObject* soldier, OBJ_tdst_GameObject* manager, const V& c, float x, float y)
{
    V place, facing;
    ASSERT_TRUE(Place(soldier, manager, &place, &facing));
    EXPECT_NEAR(place.x, x, 1e-4f);
    EXPECT_NEAR(place.y, y, 1e-4f);
    EXPECT_EQ(place.z, c.z) << "the point's height, not the grid's";
    const float dx = c.x - place.x, dy = c.y - place.y, dz = c.z - place.z, n = std::sqrt(dx * dx + dy * dy + dz * dz);
    EXPECT_NEAR(facing.x, dx / n, 1e-4f);
    EXPECT_NEAR(facing.y, dy / n, 1e-4f);
}

TEST(FightManagerSpread, OnlyLiveAttackersInsideTheRadiusAreGatheredAndSent)
{
    // Soldiers: exactly r from the point, just inside, the excluded one;
    // the target (soldier 3) stands 3 m to the south.
    const V c{0, 0, 0};
    Field f({{2, 0, 0}, {1.999f, 0, 0}, {0.5f, 0, 0}, {0, -3, 0}});
    const auto& s = f.soldiers;
    f.Layout(0, s[3], {f.manager, s[2], s[0], nullptr, s[1]});
    Fight_Manager_fnv_SpreadBunchedAttackers(f.manager, s[3], c, 2.0f, s[2]);
    EXPECT_EQ(AI_EvalFunc_MSGCount_C(s[0]), 0) << "exactly r away";
    EXPECT_EQ(AI_EvalFunc_MSGCount_C(s[1]), 1) << "just inside";
    EXPECT_EQ(AI_EvalFunc_MSGCount_C(s[2]), 0) << "excluded";
    EXPECT_EQ(AI_EvalFunc_MSGCount_C(f.manager), 0) << "the manager's own slot";
    // Without the excluded actor it is moved too; a target not in the
    // layout moves nobody.
    Fight_Manager_fnv_SpreadBunchedAttackers(f.manager, s[3], c, 2.0f, nullptr);
    EXPECT_EQ(AI_EvalFunc_MSGCount_C(s[2]), 1);
    Fight_Manager_fnv_SpreadBunchedAttackers(f.manager, s[0], c, 2.0f, nullptr);
    EXPECT_EQ(AI_EvalFunc_MSGCount_C(s[1]), 2) << "only the first call";
}

TEST(FightManagerSpread, AnAttackerAboveThePointIsPlacedOnTheTargetsSide)
{
    // Soldier 0 right above the point: D is null and W = C + r x unit(O).
    // Target to the north: O points south, the soldier faces south (its
    // sight (0, -1, 0)): the front case, W's free cell. W's cell blocked:
    // one step to the soldier's side (+x), then its cell's centre.
    const V c{0, 0, 0};
    for (bool blocked : {false, true})
    {
        Field f({{0, 0, 1}, {0, 3, 0}}, blocked ? std::vector<uint32_t>{uint32_t(Cell(0, -2))} : std::vector<uint32_t>{});
        f.Layout(1, f.soldiers[1], {f.soldiers[0]});
        Fight_Manager_fnv_SpreadBunchedAttackers(f.manager, f.soldiers[1], c, 2.0f, nullptr);
        if (blocked) ExpectPlace(f.soldiers[0], f.manager, c, 1.5f, -1.5f);
        else ExpectPlace(f.soldiers[0], f.manager, c, 0.5f, -1.5f);
    }
}

TEST(FightManagerSpread, OutsideFrontAndSidesTheAttackerAlwaysStepsAsideAndReversesWhenBlocked)
{
    // Target to the south: W = (0, 2) lies behind the soldier (facing
    // south): the last case steps +x from W even though W is free; with
    // that cell blocked the step is reversed, whether or not its cell is
    // free too.
    const V c{0, 0, 0.25f};
    const std::vector<std::vector<uint32_t>> grids = {
        {}, {uint32_t(Cell(1, 2))}, {uint32_t(Cell(1, 2)), uint32_t(Cell(-1, 2))}};
    const float expectedX[] = {1.5f, -0.5f, -0.5f};
    for (size_t i = 0; i < grids.size(); ++i)
    {
        Field f({{0, 0, 1}, {0, -3, 0}}, grids[i]);
        f.Layout(0, f.soldiers[1], {f.soldiers[0]});
        Fight_Manager_fnv_SpreadBunchedAttackers(f.manager, f.soldiers[1], c, 2.0f, nullptr);
        SCOPED_TRACE(i);
        ExpectPlace(f.soldiers[0], f.manager, c, expectedX[i], 2.5f);
    }
}

TEST(FightManagerSpread, WithoutANavigationGridNobodyIsSent)
{
    Field f({{1, 0, 0}, {0, -3, 0}}, {}, false);
    f.Layout(0, f.soldiers[1], {f.soldiers[0]});
    Fight_Manager_fnv_SpreadBunchedAttackers(f.manager, f.soldiers[1], {0, 0, 0}, 2.0f, nullptr);
    EXPECT_EQ(AI_EvalFunc_MSGCount_C(f.soldiers[0]), 0);
}

bool Empty(const AI_tdst_Message& m)
{
    static const AI_tdst_Message zero{};
    return std::memcmp(&m, &zero, sizeof m) == 0;
}

TEST(FightManagerOrder, KindsWithoutADestinationAndRefusalsAnswerTheEmptyOrder)
{
    Field f({{1, 0, 0}}, {}, false, {{0x0d00f020u, 0}});
    OBJ_tdst_GameObject* soldier = f.soldiers[0];
    for (int32_t kind : {0, 4, 5, 6, 8})
    {
        AI_tdst_Message m;
        std::memset(&m, 0x5a, sizeof m);
        Fight_Manager_fnv_MakeOrder(f.manager, &m, soldier, f.nodes[0], 1, kind, 5.0f);
        EXPECT_TRUE(Empty(m)) << kind;
    }
    AI_tdst_Message m;
    std::memset(&m, 0x5a, sizeof m);
    Fight_Manager_fnv_MakeOrder(f.manager, &m, soldier, nullptr, 1, 1, 5.0f);
    EXPECT_TRUE(Empty(m)) << "no node";
    std::memset(&m, 0x5a, sizeof m);
    Fight_Manager_fnv_MakeOrder(f.manager, &m, soldier, f.nodes[0], 1, 1, 5.0f);
    EXPECT_TRUE(Empty(m)) << "no next node";
    for (int32_t kind : {2, 7})
    {
        Fight_Manager_fnv_MakeOrder(f.manager, &m, soldier, f.nodes[0], 1, kind, 5.0f);
        EXPECT_EQ(m.l_Id, 2048);
        EXPECT_EQ(m.l_Int1, kind);
        EXPECT_EQ(m.f_Float1, AI_EvalFunc_TIMEGet_C());
        EXPECT_EQ(m.ul_Sender, 0u);
        EXPECT_EQ(m.ul_Object2, 0u);
    }
}

TEST(FightManagerOrder, ARadiusNodeSendsTheSoldierToAPlaceInItsRadius)
{
    // A kit combat post of kind 2 at the origin, and a node of another model
    // whose word 12 is 2 too (along the network). Without a grid no point of
    // the post's circle is reached and none keeps 2.5 from the soldier: the
    // place is 2.5 from the post toward him.
    Field f({{1, 0, 0}}, {}, false, {{contentkit::kCombatPostModelKey, 2}, {0x0d00f021u, 2}});
    AI_tdst_Message m{};
    Fight_Manager_fnv_MakeOrder(f.manager, &m, f.soldiers[0], f.nodes[0], 1, 1, 5.0f);
    EXPECT_EQ(m.l_Int1, 1);
    EXPECT_EQ(AI_ValueToObject(m.ul_Sender), f.nodes[0]);
    EXPECT_FLOAT_EQ(m.af_Vector1[0], 2.5f);
    EXPECT_FLOAT_EQ(m.af_Vector1[1], 0.0f);
    Fight_Manager_fnv_MakeOrder(f.manager, &m, f.soldiers[0], f.nodes[1], 1, 1, 5.0f);
    EXPECT_TRUE(Empty(m)) << "another model: along the network, and this node is in none";
}
}  // namespace
