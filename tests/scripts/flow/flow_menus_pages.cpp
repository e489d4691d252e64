// The in-game menu's page builder on a kit world whose Menus object holds
// the builder state in its loaded variables (the page being built, the next
// line of the owner's text object, the builder position, the text flags and
// the label size), with the in-game menu engine on a stepped clock: the
// fadable item's label and line, its focus fades in and out, and the lines
// past the text object's last.

#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

#include "ai/functions/AIFmenu.h"
#include "base/core/Clock.h"
#include "flow/ScriptMenuFade.h"
#include "flow/ScriptMenuItem.h"
#include "flow/ScriptMenuLabel.h"
#include "flow/ScriptMenuMgr.h"
#include "flow/ScriptMenuPage.h"
#include "scripts/flow/FLWmenus.h"
#include "scripts/flow/FLWmenusVars.h"
#include "scripts/support/FlowGlobal.h"
#include "scripts/support/HeroWorld.h"

namespace
{
using flow::MenusVars;

/// A clock that stands still between steps; its rate is measured against
/// a counter of 1000 per second that moves 100 for 10^8 ticks.
uint64_t g_Ticks = 0, g_Counter = 0;
const ixo::ClockSource kSteppedClock = {
    [] { return g_Ticks; },
    [] {
        g_Ticks += 100000000;
        return g_Counter += 100;
    },
    [] { return uint64_t(1000); },
};
std::vector<std::string>* g_Traces = nullptr;

constexpr uint32_t kBank = 0x0b00411fu;
constexpr int32_t kFirstLine = 62, kFlags = 0x2052;
constexpr float kX = 0.25f, kY = 0.4f, kZ = 0.5f, kWidth = -1.2f;

uint32_t Bits(float f)
{
    return std::bit_cast<uint32_t>(f);
}

class MenuPages : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ixo::Clock::SetSource(&kSteppedClock);
        m_PerMs = ixo::Clock::GetInstance()->GetTicksPerMillisecond();
        g_Traces = &traces;
        flow::g_MenusTrace = [](const char* text) { g_Traces->push_back(text); };
        ScriptMenu_Create();
        // The builder state as the content gives it: page 0 (the first page
        // made), the owner's lines from 62, the position, flags and size.
        world.wordObjects.push_back(flowtest::MenusWordObject({{16 * 4, 0},
                                                               {93 * 4, uint32_t(kFirstLine)},
                                                               {80 * 4, Bits(kWidth)},
                                                               {208 * 4, Bits(kX)},
                                                               {209 * 4, Bits(kY)},
                                                               {210 * 4, Bits(kZ)},
                                                               {211 * 4, uint32_t(kFlags)}}));
        world.Load();
        menus = world.Other(flow::kMenusKey);
        ASSERT_NE(flow::MenusOf(menus), nullptr);
        ASSERT_EQ(AI_EvalFunc_MENUCreatePage_C(menus, "Options"), M().i_BuildPage);
    }
    void TearDown() override
    {
        ScriptMenu_Destroy();
        flow::g_MenusTrace = nullptr;
        g_Traces = nullptr;
        ixo::Clock::SetSource(nullptr);
    }
    MenusVars& M() const { return *flow::MenusOf(menus); }
    ScriptMenuMgr& Mgr() const { return *ScriptMenu_gpst_Manager; }
    ScriptMenuPage& Page() const { return *Mgr().Pages.Get(M().i_BuildPage); }
    int32_t Add(uint32_t text, int32_t list = 0)
    {
        int32_t item = -2;
        Menus_fn_PageAddFadableItem(menus, &item, menus, kBank, text, list);
        return item;
    }
    ScriptMenuLabel* LabelOf(int32_t item) const { return Mgr().Items.Get(item)->m_pMain; }
    void StepMs(uint64_t ms)
    {
        g_Ticks += ms * m_PerMs;
        Mgr().Update();
    }

    herotest::HeroWorld world;
    OBJ_tdst_GameObject* menus = nullptr;
    std::vector<std::string> traces;
    uint64_t m_PerMs = 0;
};

TEST_F(MenuPages, EachItemsLabelDrawsItsTextIntoTheNextLineAtTheBuilderPosition)
{
    const int32_t first = Add(3), second = Add(4, 1);
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);
    EXPECT_NE(first, second);
    EXPECT_EQ(M().i_StringIndex, kFirstLine + 2);
    EXPECT_EQ(Mgr().Labels.Get(M().i_LastLabel), LabelOf(second)) << "the last label made";
    ASSERT_EQ(Page().m_Focusable.size(), 1u) << "list 0";
    EXPECT_EQ(Page().m_Focusable[0], Mgr().Items.Get(first));
    ASSERT_EQ(Page().m_Others.size(), 1u) << "list 1";
    EXPECT_EQ(Page().m_Others[0], Mgr().Items.Get(second));
    const struct
    {
        int32_t item;
        uint32_t text;
        int32_t line;
    } expected[] = {{first, 3, kFirstLine}, {second, 4, kFirstLine + 1}};
    for (const auto& e : expected)
    {
        SCOPED_TRACE(e.line);
        const ScriptMenuLabel* label = LabelOf(e.item);
        ASSERT_NE(label, nullptr);
        ASSERT_EQ(label->m_Texts.size(), 1u);
        const ScriptMenuText& t = *label->m_Texts[0];
        ASSERT_EQ(t.GetKind(), 1) << "a text reference";
        EXPECT_EQ(static_cast<const ScriptMenuRefText&>(t).m_Ref.ul_Key, kBank);
        EXPECT_EQ(static_cast<const ScriptMenuRefText&>(t).m_Ref.ul_Index, e.text);
        EXPECT_EQ(t.p_Object, menus) << "the owner's text object";
        EXPECT_EQ(t.m_lLine, e.line);
        EXPECT_EQ(t.m_uwFlags, kFlags);
        EXPECT_EQ(t.m_lFont, -1);
        EXPECT_EQ(t.m_Position.x, kX);
        EXPECT_EQ(t.m_Position.y, kY);
        EXPECT_EQ(t.m_Position.z, kZ);
        EXPECT_EQ(t.m_Size.x, kWidth);
        EXPECT_NE(t.m_ulNormal, t.m_ulFocus) << "the focus shows in another colour";
    }
    EXPECT_TRUE(traces.empty());
}

TEST_F(MenuPages, PastTheLastLineTheItemComesWithAnEmptyLabelAndTheTrace)
{
    ASSERT_GE(Add(0), 0);
    ASSERT_GE(Add(1), 0);
    EXPECT_TRUE(traces.empty()) << "lines 62 and 63 exist";
    const int32_t past = Add(2);
    ASSERT_GE(past, 0) << "the item is still made";
    EXPECT_EQ(traces, std::vector<std::string>{"Menus fn_PageAddFadableItem: Index of string too high"});
    ASSERT_NE(LabelOf(past), nullptr);
    EXPECT_TRUE(LabelOf(past)->m_Texts.empty()) << "no line written";
    EXPECT_EQ(Page().m_Focusable.size(), 3u);
    // Line 63 keeps the text of the item made for it.
    EXPECT_EQ(LabelOf(Mgr().Items.IndexOf(Page().m_Focusable[1]))->m_Texts[0]->m_lLine, 63);
}

TEST_F(MenuPages, TheFocusColourComesInAndGoesOutInFifteenHundredthsOfASecond)
{
    const int32_t first = Add(0), second = Add(1);
    ScriptMenuItem* a = Mgr().Items.Get(first);
    ScriptMenuItem* b = Mgr().Items.Get(second);
    ASSERT_EQ(a->m_Fades[ScriptMenuItem::FocusIn].size(), 1u);
    ASSERT_EQ(a->m_Fades[ScriptMenuItem::FocusOut].size(), 1u);
    for (int32_t event = 0; event < ScriptMenuItem::Events; ++event)
    {
        const bool focus = event == ScriptMenuItem::FocusIn || event == ScriptMenuItem::FocusOut;
        EXPECT_EQ(a->m_Fades[event].size(), focus ? 1u : 0u) << event;
    }
    StepMs(10);  // the fade clock starts
    Page().Open(1, 0, nullptr);
    StepMs(10);
    ASSERT_EQ(Page().m_pFocused, a) << "the first item takes the focus";
    // Settle the first focus, then move it: the second comes in, the first goes out.
    StepMs(200);
    ASSERT_EQ(a->m_pMain->m_ucColorMix, 255);
    Page().SetFocus(b);
    ScriptMenuLabel* in = b->m_pMain;
    ScriptMenuLabel* out = a->m_pMain;
    StepMs(0);
    EXPECT_EQ(in->m_ucColorMix, 0);
    EXPECT_EQ(out->m_ucColorMix, 255);
    StepMs(75);
    EXPECT_NEAR(in->m_ucColorMix, 127, 2);
    EXPECT_NEAR(out->m_ucColorMix, 127, 2);
    StepMs(74);
    EXPECT_LT(in->m_ucColorMix, 255) << "not yet at 149 ms";
    EXPECT_GT(out->m_ucColorMix, 0);
    // 0.15 s is a hair more than 150 ms in clock ticks (0.15f is above 0.15).
    StepMs(2);
    EXPECT_EQ(in->m_ucColorMix, 255);
    EXPECT_EQ(out->m_ucColorMix, 0);
    EXPECT_TRUE(Mgr().m_RunningFades.empty());
}
}  // namespace
