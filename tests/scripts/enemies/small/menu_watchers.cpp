// The in-game menu object's fade watchers on a kit world (the backdrop fade
// a type-23 effect whose float 23005 is the fade level, made by the effect
// functions as the menu scripts make it), and its page toggle item up to
// the page's ten items, made on the in-game menu engine's page.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "ai/AIhandles.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFmenu.h"
#include "ai/functions/AIFsfx.h"
#include "contentkit/EnemyWriter.h"
#include "flow/ScriptMenuMgr.h"
#include "flow/ScriptMenuPage.h"
#include "pc/frontend/PCMenuBridge.h"
#include "scripts/companion/TalweCommon.h"
#include "ai/functions/AIFtime.h"
#include "scripts/enemies/small/MenuWatchersProcs.h"
#include "scripts/flow/FLWmenus.h"
#include "scripts/flow/FLWmenusVars.h"
#include "scripts/enemies/small/MenuWatchersVars.h"
#include "scripts/support/EnemyWorld.h"

namespace menus_test
{
using namespace enemy::menus;
using enemytest::EnemyWorld;

constexpr int32_t kFade = 93, kPageA = 7, kPageB = 9, kWatcherSlot = 3;
constexpr uint32_t kClearKey = 0x0b01d628u, kPauseKey = 0x0b01d62au, kOpeningKey = 0x0b01d62cu;

struct MenusScene
{
    /// The menu object with the watcher in its slot 3 (none for 0), the
    /// backdrop fade at the level.
    explicit MenusScene(uint32_t watcher, float fade, contentkit::EnemyModel m = contentkit::MenusModel())
    {
        m.Set(i_FadeEffect, kFade);
        m.Set(i_PageA, kPageA);
        m.Set(i_PageB, kPageB);
        m.initTracks[kWatcherSlot] = watcher;
        w.AddActor({3, 0, 0});
        w.AddOther(m, contentkit::kMenusModelKey, {0, 0, -20});
        w.Load();
        PC_ResetMenuBridge();
        EXPECT_GE(AI_EvalFunc_SFXCreate_C(O(), 23, kFade), 0);
        Fade(fade);
    }
    ~MenusScene() { AI_EvalFunc_SFXDelete_C(O(), kFade); }
    OBJ_tdst_GameObject* O() const { return w.others.at(0); }
    Vars Mv() const { return Vars(AI_InstanceOfObject(O())); }
    void Fade(float level) { AI_EvalFunc_SFXSetFloat_C(O(), kFade, 23005, level); }
    EnemyWorld w;
};

TEST(MenuFadeWatchers, EachFiresOnceWhenTheFadeReachesItsEndExactly)
{
    struct Case
    {
        uint32_t watcher;
        float before, reached;
        int32_t page;  ///< -1: none opened
        size_t resumed, voices;
    };
    const Case cases[] = {
        {kClearKey, 0.01f, 0.0f, -1, 1, 0},
        {kPauseKey, 0.99f, 1.0f, kPageB, 0, 0},
        {kOpeningKey, 0.99f, 1.0f, kPageA, 0, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.watcher);
        MenusScene s(c.watcher, c.before);
        // The game paused for the menu as the menu scripts pause it.
        Menus_fnv_PauseGame(s.O());
        ASSERT_EQ(AI_gi_PauseCount, 1);
        s.w.Run(0.2f);
        EXPECT_EQ(talwe::SlotKey(s.O(), kWatcherSlot), c.watcher) << "still waiting";
        EXPECT_EQ(PC_GetLastOpenedScriptPage(), -1);
        EXPECT_EQ(AI_gi_PauseCount, 1) << "not resumed yet";
        s.Fade(c.reached);
        s.w.Run(0.2f);
        EXPECT_EQ(talwe::SlotKey(s.O(), kWatcherSlot), 0u) << "the slot is emptied";
        EXPECT_EQ(PC_GetLastOpenedScriptPage(), c.page);
        EXPECT_EQ(AI_gi_PauseCount, c.resumed ? 0 : 1) << "resumed";
        // The narration's line (refused with the sound off: -1) is kept.
        EXPECT_EQ(flow::MenusOf(s.O())->i_NarrationLine, c.voices ? -1 : 0);
        if (!c.resumed) fnv_ResumeGameFromMenu(s.O());
    }
}

TEST(MenuToggleItem, TheTenthItemIsAcceptedTheEleventhRefusedWithThePageUnchanged)
{
    struct Engine
    {
        Engine() { ScriptMenu_Create(); }
        ~Engine() { ScriptMenu_Destroy(); }
    } engine;
    contentkit::EnemyModel m = contentkit::MenusModel();
    m.Set(f_PageItemSpacing, 0.125f);
    m.Set(f_PageNextItemY, 1.0f);
    MenusScene s(0, 0.0f, m);
    // The page being built is the Menus object's word 16 (0 as loaded).
    const int32_t page = AI_EvalFunc_MENUCreatePage_C(s.O(), "Toggles");
    ASSERT_EQ(page, flow::MenusOf(s.O())->i_BuildPage);
    const ScriptMenuPage& p = *ScriptMenu_gpst_Manager->Pages.Get(page);
    std::vector<int32_t> made;
    for (int32_t i = 0; i < kPageItems; ++i)
    {
        int32_t out = -1;
        Menus_fn_PageAddTogglableItem(s.O(), &out, s.O(), 0x0b00411fu, uint32_t(i));
        ASSERT_GE(out, 0) << i;
        EXPECT_EQ(std::count(made.begin(), made.end(), out), 0) << "a new item";
        made.push_back(out);
        EXPECT_EQ(s.Mv().Get(i_PageItemCount), i + 1);
        EXPECT_EQ(s.Mv().Get(ai_PageItems, i), out);
        EXPECT_EQ(s.Mv().Get(i_PageLastItem), out);
        EXPECT_FLOAT_EQ(s.Mv().Get(f_PageNextItemY), 1.0f + 0.125f * float(i + 1));
        ASSERT_EQ(p.m_Focusable.size(), size_t(i + 1)) << "a focusable item of the page";
        EXPECT_EQ(p.m_Focusable.back(), ScriptMenu_gpst_Manager->Items.Get(out));
    }
    // The eleventh: reported, nothing made, nothing stored.
    enemytest::LogCapture log;
    int32_t out = 0;
    Menus_fn_PageAddTogglableItem(s.O(), &out, s.O(), 0x0b00411fu, 10);
    EXPECT_EQ(out, -1);
    EXPECT_EQ(s.Mv().Get(i_PageItemCount), kPageItems);
    EXPECT_EQ(s.Mv().Get(i_PageLastItem), made.back());
    EXPECT_FLOAT_EQ(s.Mv().Get(f_PageNextItemY), 1.0f + 0.125f * float(kPageItems));
    EXPECT_EQ(p.m_Focusable.size(), size_t(kPageItems));
    EXPECT_EQ(flow::MenusOf(s.O())->i_StringIndex, kPageItems) << "no line taken";
    EXPECT_EQ(log.Count("Menus fn_PageAddTogglableItem: Too much items used in page"), 1u);
}
}  // namespace menus_test
