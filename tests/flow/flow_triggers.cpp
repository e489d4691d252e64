// Input triggers read from a virtual pad through the input module, on the
// test clock: the stick's dead zone and directions, the repeat of a held
// direction (at once, after 300 ms, then every 50 ms), and a list page moved
// by a stick trigger through a navigate action: the highlight moves down the
// upper half of the rows, then the entries scroll under it. Grid pages move
// by row and column with the special cells of row 5.

#include "support/FlowFixture.h"

#include <string>

#include "HeroPad.h"
#include "flow/ScriptMenuAction.h"
#include "flow/ScriptMenuTrigger.h"

namespace
{
using namespace flowtest;

class FlowTriggers : public FlowTest
{
protected:
    /// One frame: the pad's state, the clock, the engine.
    void PadFrame(uint64_t ms = 10)
    {
        pad.Update();
        AdvanceMs(ms);
        Frame();
    }
    ScriptMenuTrigger* Trigger(int32_t index) { return Mgr().Triggers.Get(index); }

    herotest::HeroPad pad;
};

TEST_F(FlowTriggers, TheStickFiresPastTheDeadZoneInItsDirection)
{
    OBJ_tdst_GameObject* owner = NewOwner();
    int32_t triggers[4];
    for (int32_t direction = 0; direction < 4; ++direction)
        triggers[direction] = ScriptMenu_CreateStickTrigger(owner, 0, 0, direction);
    const int32_t otherPad = ScriptMenu_CreateStickTrigger(owner, 1, 0, 0);
    const struct
    {
        float x, y;
        bool fires[4];  // up, down, left, right
    } cases[] = {
        {0.2f, 0.2f, {false, false, false, false}},  // length 0.28: inside the dead zone
        {0.5f, 0.5f, {true, false, false, false}},   // the diagonal goes to up
        {0.5f, -0.5f, {false, true, false, false}},  // and to down
        {-0.6f, 0.1f, {false, false, true, false}},
        {0.6f, -0.1f, {false, false, false, true}},
        {0.0f, 0.0f, {false, false, false, false}},
    };
    for (const auto& c : cases)
    {
        pad.Stick(0.0f, 0.0f);
        PadFrame();
        pad.Stick(c.x, c.y);
        PadFrame();
        for (int32_t direction = 0; direction < 4; ++direction)
            EXPECT_EQ(Trigger(triggers[direction])->HasFired(), c.fires[direction])
                << c.x << ", " << c.y << " direction " << direction;
        EXPECT_FALSE(Trigger(otherPad)->HasFired()) << "only pad 0 gives input";
    }
}

TEST_F(FlowTriggers, AHeldDirectionRepeatsAfter300MsThenEvery50Ms)
{
    const int32_t down = ScriptMenu_CreateStickTrigger(NewOwner(), 0, 0, 1);
    pad.Stick(0.0f, -1.0f);
    std::vector<uint64_t> fired;
    const uint64_t start = Ms() + 10;
    for (int frame = 0; frame <= 42; ++frame)
    {
        PadFrame();
        if (Trigger(down)->HasFired()) fired.push_back(Ms() - start);
    }
    EXPECT_EQ(fired, (std::vector<uint64_t>{0, 300, 350, 400}));
    pad.Stick(0.0f, 0.0f);
    PadFrame();
    pad.Stick(0.0f, -1.0f);
    PadFrame();
    EXPECT_TRUE(Trigger(down)->HasFired()) << "a new push fires at once";
}

TEST_F(FlowTriggers, AListMovesItsHighlightThenScrollsItsEntries)
{
    OBJ_tdst_GameObject* owner = NewOwner();
    const int32_t page = ScriptMenu_CreateListPage(owner);
    auto& list = static_cast<ScriptMenuListPage&>(*Page(page));
    for (int row = 0; row < 5; ++row) list.AddItem(Item(NewItem(owner, "row")), 0, 0);
    for (int entry = 0; entry < 10; ++entry) list.AddEntry(("e" + std::to_string(entry)).c_str());
    // Down on the stick: a group whose trigger fires runs its navigate child.
    const int32_t group = ScriptMenu_CreateActionGroup(owner, ScriptMenu_CreateAction32(owner), -1);
    Mgr().Actions.Get(group)->m_Triggers.push_back(Trigger(ScriptMenu_CreateStickTrigger(owner, 0, 0, 1)));
    list.AddAction(Mgr().Actions.Get(group));
    list.Open(1, 0, nullptr);
    PadFrame();
    ASSERT_EQ(list.m_lState, 2);

    auto rows = [&] {
        std::string texts;
        for (const ScriptMenuItem* row : list.m_Focusable) texts += std::string(row->m_pMain->m_Texts.back()->GetText()) + ",";
        return texts;
    };
    auto highlight = [&] {
        return int32_t(std::find(list.m_Focusable.begin(), list.m_Focusable.end(), list.m_pFocused) -
                       list.m_Focusable.begin());
    };
    EXPECT_EQ(rows(), "e0,e1,e2,e3,e4,");
    const struct
    {
        int32_t highlight, selected;
        const char* rows;
    } downs[] = {
        {1, 1, "e0,e1,e2,e3,e4,"}, {2, 2, "e0,e1,e2,e3,e4,"}, {2, 3, "e1,e2,e3,e4,e5,"}, {2, 4, "e2,e3,e4,e5,e6,"},
        {2, 5, "e3,e4,e5,e6,e7,"}, {2, 6, "e4,e5,e6,e7,e8,"}, {2, 7, "e5,e6,e7,e8,e9,"}, {2, 8, "e6,e7,e8,e9, ,"},
        {2, 9, "e7,e8,e9, , ,"},   {2, 9, "e7,e8,e9, , ,"},  // down on the last entry changes nothing
    };
    for (const auto& d : downs)
    {
        pad.Stick(0.0f, -1.0f);
        PadFrame();
        pad.Stick(0.0f, 0.0f);
        PadFrame();
        EXPECT_EQ(highlight(), d.highlight) << d.rows;
        EXPECT_EQ(list.m_lSelected, d.selected);
        EXPECT_EQ(rows(), d.rows);
        EXPECT_EQ(list.m_pFocused->m_pMain->m_lFocusShown, 1);
    }
}

TEST_F(FlowTriggers, GridRowFiveSkipsItsMissingCells)
{
    OBJ_tdst_GameObject* owner = NewOwner();
    const int32_t page = ScriptMenu_CreateGridPage(owner, 7, 7);
    auto& grid = static_cast<ScriptMenuGridPage&>(*Page(page));
    for (int32_t row = 0; row < 7; ++row)
        for (int32_t column = 0; column < 7; ++column) grid.SetCell(Item(NewItem(owner)), 0, column, row);
    grid.Open(1, 0, nullptr);
    Frame();
    EXPECT_EQ(grid.m_lRow, 6);
    EXPECT_EQ(grid.m_lColumn, 0);
    grid.Navigate(0);
    grid.Navigate(0);
    for (int i = 0; i < 6; ++i) grid.Navigate(3);
    grid.Navigate(1);
    ASSERT_EQ(grid.m_lRow, 5);
    ASSERT_EQ(grid.m_lColumn, 6);
    grid.Navigate(2);
    EXPECT_EQ(grid.m_lColumn, 4) << "6 becomes 5, then one left";
    EXPECT_EQ(grid.m_pFocused, grid.m_Cells[5 * 7 + 4]);
    grid.Navigate(2);
    EXPECT_EQ(grid.m_lColumn, 1) << "4 becomes 2, then one left";
    grid.Navigate(3);
    EXPECT_EQ(grid.m_lColumn, 2);
    grid.Navigate(3);
    EXPECT_EQ(grid.m_lColumn, 5) << "2 becomes 4, then one right";
    grid.Navigate(1);
    grid.Navigate(2);
    EXPECT_EQ(grid.m_lColumn, 5) << "nothing moves on row 6";
    grid.Navigate(1);
    EXPECT_EQ(grid.m_lRow, 0) << "rows wrap";
}
}  // namespace
