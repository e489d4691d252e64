// The menus at shutdown: a page that waits under a box (or under the
// advanced video page) reads the settings when it is shown again, and the
// settings go before the menus do. Tearing the menus down must hide what
// shows and show nothing again, whether the pages left first (as the game's
// shutdown takes them off) or go with the menu manager.

#include "support/OptionsFixture.h"

namespace
{
using namespace frontendtest;

/// Counts a page's notifications. Added last, it is asked first, and it
/// keeps the page's own handlers from an OnShow (which would read the
/// settings that are gone).
class Recorder : public MNU_CPageHandler
{
public:
    bool OnShow(MNU_CPage*) override { return ++shows, true; }
    bool OnHide(MNU_CPage*) override { return ++hides, false; }
    int shows = 0, hides = 0;
};

class MenuShutdownTest;

struct Waiting
{
    const char* name;
    void (*open)(MenuShutdownTest&);
    const char* waitingPage;
    const char* topPage;
};

void PrintTo(const Waiting& w, std::ostream* out)
{
    *out << w.name;
}

class MenuShutdownTest : public OptionsTest, public testing::WithParamInterface<Waiting>
{
public:
    // What the cases do, as a player would.
    void Options(const char* item) { OpenOptions(item); }
    void Press(int32_t key) { Key(key); }
    void Choose(const char* item) { Activate(item); }
    void Show(int32_t page) { menus.ShowPage(page, 0, 1); }

protected:
    /// Opens the case's pages and records the waiting page and the top one.
    void Open()
    {
        GetParam().open(*this);
        ASSERT_EQ(TopName(), GetParam().topPage);
        const int32_t index = PC_GetPageIndex(GetParam().waitingPage);
        ASSERT_GE(index, 0);
        menus.GetPage(index)->AddHandler(&waiting);
        Top()->AddHandler(&top);
    }

    Recorder waiting, top;
};

const Waiting kCases[] = {
    {"SoundPageUnderItsQuestion", [](MenuShutdownTest& t) { t.Options("Sounds"), t.Press(MNU_KEY_LEFT), t.Press(27); },
     "P_SoundsMenu", "P_MessageBoxYNC"},
    {"ControlsPageUnderItsQuestion", [](MenuShutdownTest& t) { t.Options("Controls"), t.Choose("FLInverted"), t.Press(27); },
     "P_ControlsMenu", "P_MessageBoxYNC"},
    {"VideoPageUnderItsQuestion", [](MenuShutdownTest& t) { t.Options("Video"), t.Choose("Item1_Choice3"), t.Press(27); },
     "P_VideoMenu", "P_MessageBoxYNC"},
    {"AdvancedVideoPageOverTheVideoPage", [](MenuShutdownTest& t) { t.Options("Video"), t.Show(PC_PAGE_VIDEO_ADVANCED); },
     "P_VideoMenu", "P_VideoAdvanced"},
    {"GameOptionsUnderTheirQuestion", [](MenuShutdownTest& t) { t.Options("Game"), t.Choose("TutorialsOff"), t.Press(27); },
     "P_GameOptions", "P_MessageBoxYNC"},
};

// The settings go first; the menu manager goes after them.
TEST_P(MenuShutdownTest, DestroyedAfterTheSettingsTheMenusShowNoPageAgain)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    PC_gpst_GameSettingsMgr = nullptr;
    DestroyMenus();
    EXPECT_EQ(waiting.shows, 0) << "the page under the top one was shown again";
    EXPECT_EQ(top.hides, 1) << "the shown page is hidden once";
    EXPECT_EQ(root.m_PageStack.GetCount(), 0);
}

// As the game's shutdown: the pages leave the stack, then the settings go,
// then the menu manager.
TEST_P(MenuShutdownTest, PagesTornDownBeforeTheSettingsGoAreNotShownAgain)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    menus.TearDownPages();
    EXPECT_EQ(root.m_PageStack.GetCount(), 0);
    EXPECT_FALSE(menus.m_bMessageBoxOpen);
    PC_gpst_GameSettingsMgr = nullptr;
    DestroyMenus();
    EXPECT_EQ(waiting.shows, 0);
    EXPECT_EQ(waiting.hides, 0) << "it was hidden when the page above covered it";
    EXPECT_EQ(top.hides, 1);
}

INSTANTIATE_TEST_SUITE_P(Pages, MenuShutdownTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Waiting>& info) { return std::string(info.param.name); });
}  // namespace
