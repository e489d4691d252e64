#pragma once
// The in-game menu engine on a test clock: the engine is created and
// destroyed around each test, its owners are game objects that take
// messages, and time moves only when a test advances it. Pages, items and
// labels are built through the engine's factories and operations, as the
// AI menu functions build them for the scripts.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "base/core/Clock.h"
#include "flow/ScriptMenuItem.h"
#include "flow/ScriptMenuLabel.h"
#include "flow/ScriptMenuMgr.h"
#include "flow/ScriptMenuPage.h"

struct OBJ_tdst_GameObject;

namespace flowtest
{
class FlowTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    ScriptMenuMgr& Mgr() { return *ScriptMenu_gpst_Manager; }
    /// A game object that takes messages, removed at the end of the test.
    OBJ_tdst_GameObject* NewOwner();
    /// Moves the test clock on.
    void AdvanceMs(uint64_t ms);
    uint64_t Ms() const;
    /// One engine frame.
    void Frame() { Mgr().Update(); }

    ScriptMenuPage* Page(int32_t index) { return Mgr().Pages.Get(index); }
    ScriptMenuItem* Item(int32_t index) { return Mgr().Items.Get(index); }
    ScriptMenuLabel* Label(int32_t index) { return Mgr().Labels.Get(index); }
    /// An item of owner with a main label holding one string element.
    int32_t NewItem(OBJ_tdst_GameObject* owner, const char* text = "");
    /// A basic page of owner with count focusable items (built by NewItem).
    int32_t NewPage(OBJ_tdst_GameObject* owner, int32_t count = 1);
    /// A page fade that keeps event of page running for seconds.
    void AddPageFade(int32_t page, int32_t event, float seconds);
    /// The stack, bottom first, as pool indices.
    std::vector<int32_t> Stack();

    uint64_t m_ulPerMs = 1;

private:
    std::vector<OBJ_tdst_GameObject*> m_Owners;
};
}  // namespace flowtest
