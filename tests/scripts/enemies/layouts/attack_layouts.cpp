// The attack layouts on the fight manager of a kit world: the hero at the
// origin as the layout target, kit actors as attackers, a grid of 1 m
// cells round them drawn as text, the manager's layout step run every
// frame (its stand-in), and the slot markers the manager's content names.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "ai/AIcompiled.h"
#include "ai/AIhandles.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjposition.h"
#include "scripts/encounters/managers/FightManagerProcs.h"
#include "scripts/enemies/EnemyCommon.h"
#include "scripts/enemies/layouts/LayoutProcs.h"
#include "scripts/hero/HeroFightManager.h"
#include "scripts/encounters/EncounterAliases.h"
#include "scripts/support/EnemyWorld.h"

namespace attack_layouts_test
{
using namespace encounters::fight;
using enemytest::EnemyWorld;
using enemytest::V;

/// 12 x 12 free cells round the origin, one row changed.
std::vector<std::string> Room(int row = -1, const std::string& cells = "")
{
    std::vector<std::string> rows(12, std::string(12, '.'));
    if (row >= 0) rows[size_t(row)] = cells;
    return rows;
}

/// The hero at the origin with its layout (four slots of radius 2 and
/// depth 2) and kit actors at the positions.
struct Layout
{
    explicit Layout(const std::vector<V>& at, const std::vector<std::string>& grid = Room(),
                    const std::function<void(EnemyWorld&)>& dress = {})
    {
        w.Grid(grid, -6, -6);
        for (const V& p : at) w.AddActor(p);
        if (dress) dress(w);
        w.Load();
        // The actors are the fight's fighters, as a spawner announces its children.
        Fight_Manager_fnv_AddFighters(w.fightManager, int32_t(at.size()));
        w.Frame();
        fm = w.fightManager;
        target = w.world.hero;
    }
    int32_t Add(OBJ_tdst_GameObject* target)
    {
        int32_t k = -9;
        Fight_Manager_fni_LayoutAddTarget(fm, &k, target);
        return k;
    }
    /// The ring's probes cast and its first blocks expired.
    void Settle() { w.Run(1.5f); }
    void Move(OBJ_tdst_GameObject* o, const V& to) { AI_EvalFunc_OBJSetPos_C(o, &to); }
    uint32_t Occupant(int32_t i, int32_t k = 0) const { return w.Fight().Get(ao_SlotOccupant, i, 0, k); }
    uint32_t Ref(size_t actor) const { return AI_ObjectToValue(w.actors.at(actor)); }
    uint32_t Blocked() const { return AI_ObjectToValue(fm); }
    /// MatrixLayout for actor i: the ring (i_SlotRing) and the slot (i_SlotIndex).
    std::pair<int32_t, int32_t> Reserve(size_t i)
    {
        MatrixLayout(fm, target, w.actors.at(i), 63);
        return {w.Fight().Get(i_SlotRing), w.Fight().Get(i_SlotIndex)};
    }
    EnemyWorld w;
    OBJ_tdst_GameObject* fm = nullptr;
    OBJ_tdst_GameObject* target = nullptr;
};

/// Positions at 3 m from the origin in the middle of slot i's sector.
V InSlot(int32_t i, float distance = 3.0f)
{
    const float a = (float(i) + 0.5f) * 1.5707963f;
    return {distance * std::cos(a), distance * std::sin(a), 0.0f};
}

TEST(AttackLayouts, TargetsTakeTheirEntryOnceAndAThirdIsRefused)
{
    Layout l({{4, 4, 0}, {-4, 4, 0}}, Room(), [](EnemyWorld& w) { w.fightManagerModel.Set(af_LayoutSpin, 0, 0, 0.25f); });
    EXPECT_EQ(l.Add(l.w.world.hero), 0);
    l.w.Frame();  // the world's first frame started the layouts: the update runs from the next
    const float angle = l.w.Fight().Get(af_LayoutAngle, 0, 0);
    EXPECT_GT(angle, 0.0f) << "the new ring turns one frame";
    const V dir = l.w.Fight().Get(av_SlotDirections, 1, 0, 0);
    EXPECT_EQ(l.Add(l.w.world.hero), 0) << "the same index";
    EXPECT_EQ(l.w.Fight().Get(af_LayoutAngle, 0, 0), angle) << "neither turned";
    EXPECT_EQ(l.w.Fight().Get(av_SlotDirections, 1, 0, 0).x, dir.x) << "nor rebuilt";
    EXPECT_EQ(l.Add(l.w.actors[0]), 1);
    EXPECT_EQ(l.Add(l.w.actors[1]), -1) << "no entry is free";
    EXPECT_EQ(l.Add(nullptr), -1) << "a null actor takes none";
    EXPECT_EQ(l.w.Fight().Get(ao_LayoutTargets, 1), l.Ref(0));
    EXPECT_EQ(l.w.Fight().Get(ai_SlotCount, 0, 0), 4);
    EXPECT_FLOAT_EQ(l.w.Fight().Get(af_SlotRadius, 0, 0), 2.0f);
}

TEST(AttackLayouts, AReservationIsKeptFiveSecondsWithoutANewStamp)
{
    Layout l({InSlot(0), InSlot(2)});
    l.Add(l.w.world.hero);
    l.Settle();
    for (int32_t i = 0; i < 4; ++i) ASSERT_EQ(l.Occupant(i), 0u) << "the ring is free once probed: " << i;
    EXPECT_EQ(l.Reserve(0), std::make_pair(0, 0)) << "its home slot";
    // The marker lies on the ground probe's hit, pulled in to 0.5 short of
    // the ring's 2.5 m on the grid's free line.
    const V marker = l.w.Fight().Get(v_SlotPos);
    EXPECT_NEAR(std::hypot(marker.x, marker.y), 2.0f, 1e-4f);
    EXPECT_NEAR(std::atan2(marker.y, marker.x), 0.785398f, 1e-4f);
    EXPECT_NEAR(marker.z, 0.0f, 1e-3f) << "on the floor";
    const float stamp = l.w.Fight().Get(af_SlotTime, 0, 0, 0);
    l.Move(l.w.actors[0], InSlot(2));
    l.w.Run(4.0f);
    EXPECT_EQ(l.Reserve(0), std::make_pair(0, 0)) << "kept, though it stands in slot 2's sector";
    EXPECT_EQ(l.w.Fight().Get(af_SlotTime, 0, 0, 0), stamp) << "without a new stamp";
    l.w.Run(1.1f);
    EXPECT_EQ(l.Occupant(0), 0u) << "expired";
    EXPECT_EQ(l.Reserve(0), std::make_pair(0, 2)) << "the next call takes its new home";
}

TEST(AttackLayouts, ATakenHomeSlotGivesTheNearerFreeNeighbourStepsOverBlocksAndAFullRingGivesNone)
{
    // Row 4 is y = -2: its cell at x = 1 lies on slot 3's first step.
    struct Case
    {
        std::vector<std::string> grid;
        std::vector<size_t> holders;  ///< actors holding slots 0, 1, ... in turn
        int32_t ring, slot;
    } cases[] = {
        {Room(), {0, 1}, 0, 3},                          // home 0 and 1 taken: 3 is one step left
        {Room(4, ".......#...."), {0}, 0, 1},            // 3 blocked: left is 2 steps, right 1
        {Room(4, ".......#...."), {0, 1, 2}, -1, -1},    // taken and blocked: full
    };
    for (const Case& c : cases)
    {
        Layout l({InSlot(0), InSlot(1), InSlot(2), InSlot(0, 3.5f)}, c.grid);
        l.Add(l.target);
        l.Settle();
        for (size_t h = 0; h < c.holders.size(); ++h)
        {
            l.Move(l.w.actors[c.holders[h]], InSlot(int32_t(h)));
            l.Reserve(c.holders[h]);
        }
        const auto [ring, slot] = l.Reserve(3);
        EXPECT_EQ(ring, c.ring) << c.holders.size();
        if (ring == -1)
        {
            for (int32_t i = 0; i < 4; ++i) EXPECT_NE(l.Occupant(i), l.Ref(3)) << "nothing reserved";
            continue;
        }
        EXPECT_EQ(slot, c.slot) << c.holders.size();
        EXPECT_EQ(l.Occupant(slot), l.Ref(3));
    }
}

TEST(AttackLayouts, ATargetThatCannotBeSurroundedHasEverySlotBlockedWithinASecond)
{
    // A kit actor is the target. Row 6 is y = 0: the target moves onto the
    // cell at x = -4.
    for (const std::string& row : {std::string("..x........."), std::string("..o.........")})
    {
        // The fight update turns and expires the first target indexes only
        // (the hero's from his start): the hero leaves the layouts and the
        // kit actor takes his index.
        Layout l({InSlot(0), {0.5f, 0.5f, 0.0f}}, Room(6, row));
        l.target = l.w.actors[1];
        MatrixLayout_fnv_DetachTarget(l.fm, l.w.world.hero);
        const int32_t k = l.Add(l.target);
        ASSERT_EQ(k, 0);
        l.Settle();
        ASSERT_EQ(l.Reserve(0).first, 0);
        l.Move(l.target, {-3.5f, 0.5f, 0.0f});
        l.w.Run(1.1f);
        for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(l.Occupant(i, k), l.Blocked()) << row << " slot " << i;
        EXPECT_EQ(l.Reserve(0).first, -1) << "no attacker gets a slot";
        int32_t blocked = 0;
        Fight_Manager_fnb_IsTargetCellBlocked(l.fm, &blocked, l.target);
        EXPECT_EQ(blocked, 1);
    }
}

TEST(AttackLayouts, RatioAndOffsetCountOnlyWithTwoOtherAttackers)
{
    Layout l({{3.0f, 1.0f, 0}, InSlot(1), InSlot(2), InSlot(3)});
    l.Add(l.w.world.hero);
    l.Settle();
    l.Reserve(1);
    l.Reserve(0);
    EXPECT_EQ(l.w.Fight().Get(f_SlotAngleRatio), 0.0f) << "one other";
    EXPECT_EQ(l.w.Fight().Get(f_SlotOffset), 0.0f);
    l.Reserve(2);
    EXPECT_EQ(l.Reserve(0), std::make_pair(0, 0)) << "its slot, kept";
    const float sector = 1.5707963f, bearing = std::atan2(1.0f, 3.0f);
    EXPECT_NEAR(l.w.Fight().Get(f_SlotAngleRatio), bearing / sector, 1e-5f) << "two others";
    EXPECT_NEAR(l.w.Fight().Get(f_SlotOffset), bearing - 0.5f, 1e-5f);
}

TEST(AttackLayouts, AProbeIsCastOnlyOnTheFrameTheRayCursorNamesIt)
{
    // A post 2 m out on slot 0's sector: its wall probe (number 0) hits it,
    // slot 1's (number 4) does not.
    Layout l({}, Room(), [](EnemyWorld& w) {
        w.world.room.push_back({{1.7f, 1.3f, 0.0f}, {-0.4f, -0.4f, 0.0f, 0.4f, 0.4f, 3.0f}});
    });
    l.Add(l.w.world.hero);
    for (int frame = 0; frame < 16; ++frame)
    {
        const int32_t cursor = l.w.Fight().Get(i_FrameCount16);
        const bool before = l.w.Fight().Get(aaao_RayHit, 0, 0, 0) != 0;
        l.w.Frame();
        const bool after = l.w.Fight().Get(aaao_RayHit, 0, 0, 0) != 0;
        EXPECT_EQ(after, before || cursor == 0) << "cursor " << cursor;
        EXPECT_EQ(l.w.Fight().Get(aaao_RayHit, 0, 1, 0), 0u) << "slot 1 sees no wall";
    }
}

TEST(AttackLayouts, TheHerosSpreadReadsTheSameSlots)
{
    Layout l({{1.0f, 0.5f, 0}, {0.5f, 1.0f, 0}, {5.0f, 5.0f, 0}});
    l.Add(l.w.world.hero);
    l.Settle();
    for (size_t i = 0; i < 3; ++i) l.Reserve(i);
    Fight_Manager_fnv_SpreadBunchedAttackers(l.fm, l.w.world.hero, {0, 0, 0}, 2.0f, nullptr);
    EXPECT_EQ(AI_EvalFunc_MSGCount_C(l.w.actors[0]), 1) << "within 2 m";
    EXPECT_EQ(AI_EvalFunc_MSGCount_C(l.w.actors[1]), 1);
    EXPECT_EQ(AI_EvalFunc_MSGCount_C(l.w.actors[2]), 0) << "far off";
}

TEST(AttackLayouts, RemovalTellsTheOccupantsAndReleaseFreesTheAttacker)
{
    Layout l({InSlot(0), InSlot(1)});
    l.Add(l.w.world.hero);
    l.Settle();
    l.Reserve(0);
    ASSERT_EQ(l.Reserve(1), std::make_pair(0, 1));
    ASSERT_EQ(l.w.Fight().Get(i_NextSlotIndex), 2);
    Fight_Manager_fnv_LayoutRelease(l.fm, l.w.world.hero, l.w.actors[0]);
    EXPECT_EQ(l.Occupant(0), 0u);
    EXPECT_EQ(l.Occupant(1), l.Ref(1));
    EXPECT_EQ(l.w.Fight().Get(i_SlotRing), -1) << "the last pick is forgotten";
    EXPECT_EQ(l.w.Fight().Get(i_SlotIndex), 0);
    EXPECT_EQ(l.w.Fight().Get(i_NextSlotIndex), 0);
    Fight_Manager_fnv_LayoutRemoveTarget(l.fm, nullptr);
    EXPECT_EQ(AI_EvalFunc_MSGCount_C(l.w.actors[1]), 0) << "a null target notifies nobody";
    Fight_Manager_fnv_LayoutRemoveTarget(l.fm, l.w.world.hero);
    ASSERT_EQ(AI_EvalFunc_MSGCount_C(l.w.actors[1]), 1);
    const AI_tdst_Message* m = AI_EvalFunc_MSGGet_C(l.w.actors[1], 0);
    EXPECT_EQ(m->l_Id, 2);
    EXPECT_EQ(m->l_Int1, 557);
    EXPECT_EQ(AI2C_RefToObject(m->ul_Object2), l.w.world.hero);
    EXPECT_EQ(AI_EvalFunc_MSGCount_C(l.w.actors[0]), 0);
    EXPECT_EQ(l.w.Fight().Get(ao_LayoutTargets, 0), 0u) << "the entry is free";
}

TEST(AttackLayouts, ARingOfNoSlotsOrMoreThanFiveIsBadContentNamingTheManager)
{
    for (int32_t n : {0, 6})
    {
        enemytest::LogCapture log;
        {
            Layout l({InSlot(0)}, Room(), [n](EnemyWorld& w) { w.fightManagerModel.Set(i_LayoutCapacity, n); });
            EXPECT_EQ(l.Add(l.w.world.hero), 0);
            l.Settle();
            EXPECT_EQ(l.w.Fight().Get(ai_SlotCount, 0, 0), 0) << "no ring is built";
            EXPECT_EQ(l.Reserve(0).first, -1);
        }
        EXPECT_EQ(log.Count("Fight_Manager_fnv_LayoutBuildRing: bad content: a ring of 1 to 5 slots"), 1u) << n;
        EXPECT_EQ(log.Count("(i_LayoutCapacity) (object of AI key 0x"), 1u) << "the manager is named";
    }
}
}  // namespace attack_layouts_test
