// The input devices driving the front end's real pages, in the order a frame
// meets a key and the mouse: the window's messages (the key-up that types
// into a text) are dispatched first, while the key's events wait in the input
// layer's buffer; the devices read that buffer afterwards. A key acts once,
// on the page that had the focus when it was pressed, and the pointer that a
// page puts on its focused item moves on from there.

#include "menu/support/FrontEndFixture.h"

#include "menu/MNU_Widget.h"
#include "pc/InputManagerPC.h"
#include "pc/PCmain.h"
#include "pc/frontend/PCMenuInput.h"
#include "pc/frontend/PCMenuPages.h"
#include "platform/input/INPdevice.h"
#include "platform/window/WINwindow.h"
#include "sdk/INOut/INOjoystick.h"

#include <initializer_list>
#include <string>

namespace
{
using namespace frontendtest;

constexpr uint8_t kKeyK = 37;

class MenuInputPagesTest : public FrontEndTest
{
protected:
    void SetUp() override
    {
        FrontEndTest::SetUp();
        PC_InstallMenuHooks(&PC_gst_ShellHooks);
        INP_InjectReset();
        INO_Init(nullptr);
        INO_UpdateActions();
    }
    void TearDown() override
    {
        INO_Close();
        INP_InjectReset();
        FrontEndTest::TearDown();
    }

    /// A key-up message of the window: the key and whether a Shift key was
    /// down at its release.
    struct KeyUp
    {
        uint32_t virtualKey;
        bool shift;
    };
    /// The message of a key released now.
    static KeyUp Released(uint32_t virtualKey)
    {
        return {virtualKey, INP_IsKeyDown(INP_KEY_LSHIFT) || INP_IsKeyDown(INP_KEY_RSHIFT)};
    }
    /// One frame: the window's key-up messages through its procedure, then
    /// the devices' reading.
    static void Frame(std::initializer_list<KeyUp> keyUpMessages = {})
    {
        for (const KeyUp& k : keyUpMessages)
            PC_WindowProc(0, WIN_WM_KEYUP, k.virtualKey, k.shift ? intptr_t(WIN_KEYUP_SHIFT) : 0);
        INO_UpdateActions();
    }
    /// A key held over a frame: pressed in one, released in the next.
    static void Press(uint8_t code, uint32_t virtualKey)
    {
        INP_InjectKey(code, true);
        Frame();
        INP_InjectKey(code, false);
        Frame({Released(virtualKey)});
    }
    /// A key pressed and released between two frames.
    static void Tap(uint8_t code, uint32_t virtualKey)
    {
        INP_InjectKey(code, true);
        INP_InjectKey(code, false);
        Frame({Released(virtualKey)});
    }
    /// "Kae" and the digit typed into the name field.
    static void TypeName(uint8_t digitKey, uint32_t digit)
    {
        INP_InjectKey(INP_KEY_LSHIFT, true);
        Press(kKeyK, 'K');
        INP_InjectKey(INP_KEY_LSHIFT, false);
        Frame({Released(0)});
        Press(INP_KEY_A, 'A');
        Press(INP_KEY_E, 'E');
        Press(digitKey, digit);
    }

    MNU_tdst_Point Pointer() { return Stack().GetPointerPosition(); }
    /// Where the page put the pointer: the focused item's cursor position.
    MNU_tdst_Point FocusedCursor()
    {
        MNU_tdst_Point at{-1, -1};
        if (Top() && Top()->m_pFocused) Top()->m_pFocused->GetWidget()->GetCursorPosition(&at);
        return at;
    }
    static void MoveMouse(int32_t dx, int32_t dy)
    {
        INP_InjectMouseMotion(dx, dy);
        Frame();
    }
};

// Enter on the name creates the profile and shows the main menu; neither
// the press nor the release reaches the main menu, whether the key was
// held over a frame or tapped within one. The next key acts there.
TEST_F(MenuInputPagesTest, EnterOnTheNameCreatesTheProfileAndNothingElse)
{
    const struct
    {
        bool tapped;
        uint8_t digitKey;
        const char16_t* name;
    } cases[] = {{false, INP_KEY_1, u"Kae1"}, {true, INP_KEY_1 + 1, u"Kae2"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.tapped ? "tapped" : "held over a frame");
        menus.ShowPage(PC_PAGE_CREATE_PROFILE, 1, 1);
        ASSERT_EQ(TopName(), "P_CreateProfile");
        TypeName(c.digitKey, uint32_t(c.name[3]));
        c.tapped ? Tap(INP_KEY_RETURN, 13) : Press(INP_KEY_RETURN, 13);
        ASSERT_EQ(TopName(), "P_MainMenu") << menus.GetMessageBoxTextName();
        EXPECT_EQ(FocusedName(), "NewGame");
        EXPECT_EQ(menus.m_bUnloadMainMenu, 0) << "no new game started";
        EXPECT_TRUE(PCHD_ProfileExists(c.name));
        EXPECT_FALSE(PC_gst_InputManager.IsTextEntry());

        Press(INP_KEY_DOWN, 0x28);  // "LoadGame" is disabled without saves
        EXPECT_EQ(FocusedName(), "Options") << "the keyboard reaches the main menu";
    }
}

// A quick typist's Shift and letter both come and go within one slow frame:
// the Shift key is up again by the time the frame handles the letter's
// message, which carries the Shift state of the letter's release. The name
// starts with a capital.
TEST_F(MenuInputPagesTest, AShiftLetGoWithinTheLettersFrameStillGivesACapital)
{
    menus.ShowPage(PC_PAGE_CREATE_PROFILE, 1, 1);
    ASSERT_EQ(TopName(), "P_CreateProfile");
    INP_InjectKey(INP_KEY_LSHIFT, true);
    INP_InjectKey(kKeyK, true);
    INP_InjectKey(kKeyK, false);
    const KeyUp k = Released('K');
    INP_InjectKey(INP_KEY_LSHIFT, false);
    Frame({k, Released(0)});
    Press(INP_KEY_A, 'A');
    Press(INP_KEY_E, 'E');
    Press(INP_KEY_1 + 2, '3');
    Press(INP_KEY_RETURN, 13);
    ASSERT_EQ(TopName(), "P_MainMenu");
    const PCHD_tdst_ProfileEntry* profile = PCHD_FindProfile(u"Kae3");
    ASSERT_NE(profile, nullptr);
    EXPECT_TRUE(std::u16string(profile->wc_Name) == u"Kae3") << "the name as typed, its capital kept";
}

// Each page shown puts the pointer on its focused item: the main menu shown
// by the game, the options opened by the keyboard, the main menu again when
// Escape closes them. The mouse moves on from there, and a click right after
// lands on that item.
TEST_F(MenuInputPagesTest, TheMouseMovesOnFromWhereAPageShowsThePointer)
{
    const float speed = PC_gst_InputManager.GetMouseSpeed();
    const struct
    {
        uint8_t key;
        uint32_t virtualKey;
        const char* page;
        const char* focus;
    } steps[] = {
        {0, 0, "P_MainMenu", "NewGame"},
        {INP_KEY_RETURN, 13, "P_Options", "Sounds"},  // after a Down to "Options"
        {INP_KEY_ESCAPE, 27, "P_MainMenu", "NewGame"},
    };
    menus.ShowPage(PC_PAGE_MAIN_MENU, 1, 1);
    for (const auto& step : steps)
    {
        if (step.key == INP_KEY_RETURN) Press(INP_KEY_DOWN, 0x28);
        if (step.key) Press(step.key, step.virtualKey);
        ASSERT_EQ(TopName(), step.page);
        ASSERT_EQ(FocusedName(), step.focus) << step.page;
        const MNU_tdst_Point shown = FocusedCursor();
        EXPECT_EQ(Pointer().x, shown.x) << step.page;
        EXPECT_EQ(Pointer().y, shown.y) << step.page;
        MoveMouse(2, 0);
        MoveMouse(0, -1);
        EXPECT_EQ(Pointer().x, shown.x + int32_t(2 * speed)) << step.page;
        EXPECT_EQ(Pointer().y, shown.y + int32_t(-1 * speed)) << step.page;
    }
    INP_InjectMouseButton(0, true);
    Frame();
    INP_InjectMouseButton(0, false);
    Frame();
    EXPECT_EQ(menus.m_bUnloadMainMenu, 1) << "the click lands on NewGame";
    EXPECT_TRUE(menus.IsStackEmpty());
}
}  // namespace
