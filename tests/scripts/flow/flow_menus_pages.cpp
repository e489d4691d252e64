// The in-game menu's page builder on a kit world whose Menus object holds
// the builder state in its loaded variables (the page being built, the next
// line of the owner's text object, the builder position, the text flags and
// the label size), with the in-game menu engine on a stepped clock: the
// fadable item's label and line, its focus fades in and out, and the lines
// past the text object's last.

#include <gtest/gtest.h>

#include <bit>
#include <functional>
#include <utility>
#include <string>
#include <vector>

#include "ai/AIstruct.h"
#include "ai/functions/AIFmenu.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFsfx.h"
#include "base/core/Clock.h"
#include "flow/ScriptMenuFade.h"
#include "flow/ScriptMenuItem.h"
#include "flow/ScriptMenuLabel.h"
#include "flow/ScriptMenuMgr.h"
#include "flow/ScriptMenuPage.h"
#include "gfx/FXmanager.h"
#include "scripts/flow/FLWmenus.h"
#include "scripts/flow/FLWmenusVars.h"
#include "scripts/enemies/small/MenuWatchersProcs.h"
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

/// The builders on the Menus object of the game's content: its build track
/// runs on the first frame (it makes the menu's input triggers and sound
/// actions, then the pause menu's bare pages); the pages under test are
/// then built, opened and driven by pad 0 of the kit world.
class MenuPageBuilders : public ::testing::Test
{
protected:
    static constexpr uint32_t kMenuTexts = 0x0b00411fu, kSettingsTexts = 0x0b0041cdu;
    static constexpr uint32_t kMenuFirst = 100, kSettingsFirst = 200;
    static constexpr int32_t kUp = 12, kDown = 14, kLeft = 15, kRight = 13, kConfirm = 0, kBack = 1;

    void SetUp() override
    {
        ixo::Clock::SetSource(&kSteppedClock);
        m_PerMs = ixo::Clock::GetInstance()->GetTicksPerMillisecond();
        ScriptMenu_Create();
        herotest::HeroWorld::WordObject o = flowtest::MenusWordObject({{118 * 4, kMenuTexts},
                                                                       {119 * 4, kMenuFirst},
                                                                       {29 * 4, kSettingsTexts},
                                                                       {30 * 4, kSettingsFirst}});
        o.vars->initTracks[flow::kMenusMainSlot] = flow::kMenusBuildKey;
        if (bindActions) o.vars->initTracks[flow::kMenusWatchSlot] = flow::kMenusBindActionsKey;
        world.wordObjects.push_back(o);
        world.Load();
        menus = world.Other(flow::kMenusKey);
        ASSERT_NE(flow::MenusOf(menus), nullptr);
        world.Frame();
        ASSERT_GE(M().ai_Triggers[flow::kTriggerBack], 0) << "the build track made the triggers";
    }
    void TearDown() override
    {
        ScriptMenu_Destroy();
        ixo::Clock::SetSource(nullptr);
    }
    MenusVars& M() const { return *flow::MenusOf(menus); }
    ScriptMenuMgr& Mgr() const { return *ScriptMenu_gpst_Manager; }
    void StepMs(uint64_t ms)
    {
        g_Ticks += ms * m_PerMs;
        world.pad.Update();
        Mgr().Update();
    }
    /// The action's button pressed for one engine frame, then let go.
    void Press(int32_t action)
    {
        world.pad.Button(action, true);
        StepMs(20);
        world.pad.Button(action, false);
        StepMs(20);
    }
    /// The movement stick pushed (x, y) for one engine frame, then let go.
    void Push(float x, float y)
    {
        world.pad.Stick(x, y);
        StepMs(20);
        world.pad.Stick(0.0f, 0.0f);
        StepMs(20);
    }
    /// A message action (50, code, argument) to the Menus object.
    int32_t Message(int32_t code, int32_t argument) const
    {
        AI_tdst_Message m{};
        m.l_Id = 50;
        m.l_Int1 = code;
        m.l_Int2 = argument;
        return ScriptMenu_CreateMessageAction(menus, &m);
    }
    /// The (code, argument) pairs of the Menus object's waiting messages, taken.
    std::vector<std::pair<int32_t, int32_t>> Told() const
    {
        std::vector<std::pair<int32_t, int32_t>> out;
        for (int32_t i = 0; i < AI_EvalFunc_MSGCount_C(menus); ++i)
        {
            const AI_tdst_Message* m = AI_EvalFunc_MSGGet_C(menus, i);
            if (m->l_Id == 50) out.emplace_back(m->l_Int1, m->l_Int2);
        }
        AI_EvalFunc_MSGClearAll_C(menus);
        return out;
    }
    int32_t Focused(int32_t page) const { return ScriptMenu_GetFocusedItemIndex(page); }
    /// Opens the page and lets its opening fades end.
    void Open(int32_t page)
    {
        AI_EvalFunc_MENUOpenPage_C(page, 1, 0);
        StepMs(10);
        StepMs(500);
        StepMs(10);
        ASSERT_EQ(Mgr().Pages.Get(page)->m_lState, ScriptMenuPage::Opened);
    }

    herotest::HeroWorld world;
    OBJ_tdst_GameObject* menus = nullptr;
    uint64_t m_PerMs = 0;
    /// The bind track runs beside the build track on the first frame: it
    /// makes the backdrop and its fade.
    bool bindActions = false;
};

TEST_F(MenuPageBuilders, LinkedTogglesMoveTheFocusUpAndDownAndWrapAround)
{
    int32_t page = -1;
    Menus_fn_PageCreate(menus, &page, menus, 10, 0.3f, 0.2f, 0.07f);
    ASSERT_GE(page, 0);
    EXPECT_EQ(M().i_BuildPage, page);
    int32_t items[3];
    for (int32_t i = 0; i < 3; ++i) Menus_fn_PageAddTogglableItem(menus, &items[i], menus, kMenuTexts, uint32_t(i));
    Menus_fn_PageLinkToggles(menus, menus);
    Open(page);
    ASSERT_EQ(Focused(page), items[0]);
    // Each step: the input, the item that has the focus after it.
    const struct
    {
        const char* input;
        std::function<void()> move;
        int32_t focused;
    } steps[] = {
        {"down", [&] { Press(kDown); }, items[1]},
        {"stick down", [&] { Push(0.0f, -1.0f); }, items[2]},
        {"down from the last", [&] { Press(kDown); }, items[0]},
        {"up from the first", [&] { Press(kUp); }, items[2]},
        {"stick up", [&] { Push(0.0f, 1.0f); }, items[1]},
        {"no input", [&] { StepMs(20); }, items[1]},
    };
    for (const auto& s : steps)
    {
        s.move();
        EXPECT_EQ(Focused(page), s.focused) << s.input;
    }
}

TEST_F(MenuPageBuilders, ConfirmAndLeftRightActionsRunOnTheirInputsOnlyWhileTheirItemHasTheFocus)
{
    int32_t page = -1, first = -1, second = -1;
    Menus_fn_PageCreate(menus, &page, menus, 10, 0.3f, 0.2f, 0.07f);
    Menus_fn_PageAddTogglableItem(menus, &first, menus, kMenuTexts, 0);
    Menus_fn_PageAddTogglableItem(menus, &second, menus, kMenuTexts, 1);
    Menus_fn_PageLinkToggles(menus, menus);
    Menus_fn_ItemAddConfirmAction(menus, menus, Message(20, 1), first);
    Menus_fn_ItemAddLeftRightActions(menus, menus, Message(2, -1), Message(2, 1), first);
    Menus_fn_ItemAddConfirmAction(menus, menus, Message(20, 2), second);
    Open(page);
    Told();
    using Pairs = std::vector<std::pair<int32_t, int32_t>>;
    const struct
    {
        const char* input;
        std::function<void()> act;
        Pairs told;
    } steps[] = {
        {"confirm", [&] { Press(kConfirm); }, {{20, 1}}},
        {"left", [&] { Press(kLeft); }, {{2, -1}}},
        {"right", [&] { Press(kRight); }, {{2, 1}}},
        {"stick left", [&] { Push(-1.0f, 0.0f); }, {{2, -1}}},
        {"stick right", [&] { Push(1.0f, 0.0f); }, {{2, 1}}},
        {"no input", [&] { StepMs(20); }, {}},
        {"down, then confirm on the second", [&] {
             Press(kDown);
             Press(kConfirm);
         }, {{20, 2}}},
        {"left on the second", [&] { Press(kLeft); }, {}},
    };
    for (const auto& s : steps)
    {
        s.act();
        EXPECT_EQ(Told(), s.told) << s.input;
    }
}

TEST_F(MenuPageBuilders, TheLegendListsOneHintAFlagAndGoingBackTellsTheMenusObject)
{
    const struct
    {
        int32_t flags;
        std::vector<std::pair<uint32_t, uint32_t>> hints;  ///< bank, index, in order
        bool back;
    } cases[] = {
        {1 | 2, {{kMenuTexts, kMenuFirst + 9}, {kMenuTexts, kMenuFirst + 8}}, true},
        {4 | 8 | 0x10, {{kMenuTexts, kMenuFirst + 10}, {kMenuTexts, kMenuFirst + 13}, {kSettingsTexts, kSettingsFirst + 49}}, false},
        {2 | 4, {{kMenuTexts, kMenuFirst + 8}}, false},
        {0, {}, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.flags);
        int32_t page = -1;
        Menus_fn_PageCreateWithLegend(menus, &page, menus, kMenuTexts, kMenuFirst, 20, 0.3f, 0.2f, 0.07f, c.flags);
        ASSERT_GE(page, 0);
        const ScriptMenuPage& p = *Mgr().Pages.Get(page);
        ASSERT_EQ(p.m_Others.size(), 1 + c.hints.size()) << "the title and the hints";
        const auto& title = static_cast<const ScriptMenuRefText&>(*p.m_Others[0]->m_pMain->m_Texts.at(0));
        EXPECT_EQ(title.m_Ref.ul_Key, kMenuTexts);
        EXPECT_EQ(title.m_Ref.ul_Index, kMenuFirst);
        EXPECT_EQ(title.m_lLine, 20);
        for (size_t i = 0; i < c.hints.size(); ++i)
        {
            const auto& hint = static_cast<const ScriptMenuRefText&>(*p.m_Others[i + 1]->m_pMain->m_Texts.at(0));
            EXPECT_EQ(hint.m_Ref.ul_Key, c.hints[i].first) << i;
            EXPECT_EQ(hint.m_Ref.ul_Index, c.hints[i].second) << i;
            EXPECT_EQ(hint.m_Position.x, 0.075f) << i;
            EXPECT_NEAR(hint.m_Position.y, 0.925f + 0.055f * float(i), 1e-5f) << i;
        }
        // An item to hold the focus, then back.
        int32_t item = -1;
        Menus_fn_PageAddTogglableItem(menus, &item, menus, kMenuTexts, 0);
        Open(page);
        Told();
        Press(kBack);
        using Pairs = std::vector<std::pair<int32_t, int32_t>>;
        const Pairs expected = c.back ? Pairs{{7, page}} : Pairs{};
        EXPECT_EQ(Told(), expected);
        AI_EvalFunc_MENUClosePage_C(-1, 0);
        StepMs(10);
        StepMs(500);
        StepMs(10);
    }
}

/// The builders after the Menus object's bind track named the backdrop
/// (type 17, word 34) and made its fade (type 23, word 87), both hidden.
class PlainMenuPage : public MenuPageBuilders
{
protected:
    PlainMenuPage() { bindActions = true; }
    static bool Shown(int32_t id)
    {
        const FX_tdst_Effect* e = FX_FindEffect(AI_SFXList(id), id);
        return e && (e->uw_Flags & FX_Cuw_Visible) != 0;
    }
};

TEST_F(PlainMenuPage, ItsTitleLabelCarriesTheBackdropAndItsFadeAndShowsThemWhileThePageIsOpen)
{
    const int32_t backdrop = M().i_BackdropEffect, fade = M().i_FadeEffect;
    ASSERT_GT(backdrop, 0) << "the bind track named the backdrop";
    ASSERT_GT(fade, 0);
    ASSERT_NE(backdrop, fade);
    int32_t page = -1;
    Menus_fn_PageCreate(menus, &page, menus, 10, 0.3f, 0.2f, 0.07f);
    ASSERT_GE(page, 0);
    const ScriptMenuPage& p = *Mgr().Pages.Get(page);
    ASSERT_EQ(p.m_Others.size(), 1u) << "the empty title item";
    const ScriptMenuLabel* title = p.m_Others[0]->m_pMain;
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->m_Effects, (std::vector<uint16_t>{uint16_t(backdrop), uint16_t(fade)}));
    int32_t item = -1;
    Menus_fn_PageAddTogglableItem(menus, &item, menus, kMenuTexts, 0);
    // A type-17 display needs its owner's visual, which the kit's Menus
    // object lacks: the fade (type 23) shows what the label does with both.
    ASSERT_NE(FX_FindEffect(AI_SFXList(fade), fade), nullptr);
    EXPECT_FALSE(Shown(fade)) << "before the page opens";
    Open(page);
    EXPECT_TRUE(Shown(fade)) << "the page open";
    AI_EvalFunc_MENUClosePage_C(-1, 0);
    StepMs(10);
    StepMs(500);
    StepMs(10);
    ASSERT_EQ(p.m_lState, ScriptMenuPage::Closed);
    EXPECT_FALSE(Shown(fade)) << "the page closed";
}
}  // namespace

namespace
{
/// The page's title label and its items' labels all carry the page's alpha;
/// the title label's fade effect (type 23) carries it as its float 23005.
void ExpectPageAlpha(const std::vector<const ScriptMenuLabel*>& labels, int32_t fade, int32_t alpha, int32_t slack)
{
    for (size_t i = 0; i < labels.size(); ++i) EXPECT_NEAR(labels[i]->m_ucAlpha, alpha, slack) << "label " << i;
    EXPECT_NEAR(FX_GetEffectFloat(*AI_SFXList(fade), fade, 23005), float(labels[0]->m_ucAlpha) / 255.0f, 1e-6f);
}

TEST_F(PlainMenuPage, ItsAlphaComesInAfterTheDelayWhenItOpensAndGoesOutWhenItClosesOnEveryLabel)
{
    const int32_t fade = M().i_FadeEffect;
    ASSERT_GT(fade, 0);
    int32_t page = -1;
    Menus_fn_PageCreate(menus, &page, menus, 10, 0.3f, 0.2f, 0.07f);
    ASSERT_GE(page, 0);
    const ScriptMenuPage& p = *Mgr().Pages.Get(page);
    for (int i = 0; i < 2; ++i)
    {
        int32_t item = -1;
        Menus_fn_PageAddTogglableItem(menus, &item, menus, kMenuTexts, uint32_t(i));
    }
    ASSERT_EQ(p.m_Others.size(), 1u);
    ASSERT_EQ(p.m_Focusable.size(), 2u);
    const std::vector<const ScriptMenuLabel*> labels = {p.m_Others[0]->m_pMain, p.m_Focusable[0]->m_pMain,
                                                        p.m_Focusable[1]->m_pMain};
    for (const ScriptMenuLabel* label : labels) ASSERT_NE(label, nullptr);
    StepMs(10);  // the fade clock runs

    // Alpha in: 0 -> 255 over 0.1 s after 0.05 s, the page open the frame
    // after its end; alpha out: 255 -> 0 over 0.1 s, the page closed (its
    // labels hidden) the frame after.
    enum Ask
    {
        Step,
        OpenIt,
        CloseIt
    };
    const struct
    {
        Ask ask;
        uint64_t stepMs;
        int32_t alpha, slack, state;
    } steps[] = {
        {OpenIt, 0, 0, 0, ScriptMenuPage::Opening},     {Step, 40, 0, 0, ScriptMenuPage::Opening},
        {Step, 35, 63, 2, ScriptMenuPage::Opening},   {Step, 25, 127, 2, ScriptMenuPage::Opening},
        {Step, 40, 229, 2, ScriptMenuPage::Opening},  {Step, 20, 255, 0, ScriptMenuPage::Opening},
        {Step, 10, 255, 0, ScriptMenuPage::Opened},   {CloseIt, 0, 255, 0, ScriptMenuPage::Closing},
        {Step, 25, 191, 2, ScriptMenuPage::Closing},  {Step, 25, 127, 2, ScriptMenuPage::Closing},
        {Step, 40, 25, 2, ScriptMenuPage::Closing},   {Step, 20, 0, 0, ScriptMenuPage::Closing},
        {Step, 10, 0, 0, ScriptMenuPage::Closed},
    };
    uint64_t ms = 0;
    for (const auto& s : steps)
    {
        if (s.ask == OpenIt) AI_EvalFunc_MENUOpenPage_C(page, 1, 0);
        if (s.ask == CloseIt) AI_EvalFunc_MENUClosePage_C(-1, 0);
        StepMs(s.stepMs);
        ms += s.stepMs;
        SCOPED_TRACE(std::to_string(ms) + " ms");
        ExpectPageAlpha(labels, fade, s.alpha, s.slack);
        EXPECT_EQ(p.m_lState, s.state);
        if (s.state == ScriptMenuPage::Opened)
        {
            for (const ScriptMenuLabel* label : labels) EXPECT_EQ(label->m_lVisible, 1);
        }
    }
    for (const ScriptMenuLabel* label : labels) EXPECT_EQ(label->m_lVisible, 0);
}
}  // namespace
