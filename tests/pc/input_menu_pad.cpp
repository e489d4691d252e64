// The first controller drives a shown menu page: hat and stick send arrow
// keys that repeat while held, button 0 confirms and button 1 is Escape.
// While a text is typed the page takes characters from the window's key
// messages only, and the typed keys never reach it again afterwards.

#include "pc/InputManagerPC.h"
#include "pc/PCShellHooks.h"
#include "platform/input/INPdevice.h"
#include "sdk/INOut/INOjoystick.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace
{
// Not reset by SetUp, so the clock only moves forward from one test to the next.
float g_Now = 1000.0f;
bool g_MenuShown = true;
std::vector<std::pair<uint32_t, bool>> g_Keys;

class MenuPadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        PC_gst_ShellHooks = PC_tdst_ShellHooks{};
        PC_gst_ShellHooks.pfn_GetElapsedSeconds = [] { return g_Now; };
        PC_gst_ShellHooks.pfn_IsMenuPageShown = [] { return g_MenuShown; };
        PC_gst_ShellHooks.pfn_MenuKeyEvent = [](uint32_t key, bool down) { g_Keys.emplace_back(key, down); };
        g_MenuShown = true;
        g_Keys.clear();
        INP_InjectReset();
        // The pad is injected before INO_Init so that it is already there when the input layer
        // starts.
        pad = INP_InjectJoystick(0x1234, 0x5678);
        INO_Init(nullptr);
        INO_UpdateActions();
    }
    void TearDown() override
    {
        INO_Close();
        INP_InjectReset();
        PC_gst_ShellHooks = PC_tdst_ShellHooks{};
    }
    void Frame(float dt)
    {
        g_Now += dt;
        INO_UpdateActions();
    }
    void State(uint32_t hat, int32_t y, bool button0, bool button1)
    {
        // Starts from a centred state each time, so whatever a call does not name is released.
        INP_tdst_JoystickState s = INP_CentredJoystickState();
        s.aul_Hats[0] = hat;
        s.al_Axes[1] = y;
        s.auc_Buttons[0] = button0 ? 128 : 0;
        s.auc_Buttons[1] = button1 ? 128 : 0;
        INP_InjectJoystickState(pad, s);
    }
    uint32_t pad = 0;
};

using Keys = std::vector<std::pair<uint32_t, bool>>;

TEST_F(MenuPadTest, AHeldHatRepeatsItsArrowAfterAPauseThenFaster)
{
    State(18000, 0, false, false);  // hat down
    Frame(0.125f);
    EXPECT_EQ(g_Keys, (Keys{{40, true}}));
    const struct
    {
        float dt;
        size_t keys;
    } frames[] = {{0.25f, 1}, {0.125f, 1}, {0.125f, 2}, {0.125f, 2}, {0.125f, 3}};
    // Counted from the first key, the second arrives between 0.375 and 0.5 seconds and the third
    // between 0.625 and 0.75.
    for (const auto& f : frames)
    {
        Frame(f.dt);
        EXPECT_EQ(g_Keys.size(), f.keys) << g_Now;
    }
    State(INP_HAT_CENTRED, -32000, false, false);  // the stick up replaces it
    Frame(0.125f);
    // The old arrow is released before the new one goes down, so the page never sees both held.
    EXPECT_EQ(Keys(g_Keys.end() - 2, g_Keys.end()), (Keys{{40, false}, {38, true}}));
}

TEST_F(MenuPadTest, ButtonsConfirmAndCancelOncePerPress)
{
    State(INP_HAT_CENTRED, 0, true, false);
    Frame(0.1f);
    // The button is still down in this frame and must add no second key.
    Frame(0.1f);
    // Button 0 is let go and button 1 pressed in the same state; the expected list has the release
    // first.
    State(INP_HAT_CENTRED, 0, false, true);
    Frame(0.1f);
    State(INP_HAT_CENTRED, 0, false, false);
    Frame(0.1f);
    EXPECT_EQ(g_Keys, (Keys{{128, true}, {128, false}, {27, true}, {27, false}}));
}

TEST_F(MenuPadTest, NothingReachesTheMenusWhenNoPageShows)
{
    g_MenuShown = false;
    State(0, 0, true, false);
    Frame(0.1f);
    // A full second is longer than the pause before a repeat, so a held hat would have shown
    // itself by now.
    Frame(1.0f);
    EXPECT_TRUE(g_Keys.empty());
}

TEST_F(MenuPadTest, KeysTypedIntoATextDoNotReachThePageWhenTypingEnds)
{
    PC_gst_InputManager.SetTextEntry(true);
    for (uint8_t key : {uint8_t(INP_KEY_A), uint8_t(INP_KEY_RETURN)})
    {
        // The key is pressed on the device as well as delivered as a character, as in real typing.
        // Only the character may reach the page, or each key would show up twice.
        INP_InjectKey(key, true);
        Frame(0.1f);
        INP_InjectKey(key, false);
        // Without shift the capital key code arrives as a lower-case 'a'.
        PC_gst_InputManager.TextKeyUp(key == INP_KEY_A ? 'A' : 13, false);
        Frame(0.1f);
    }
    EXPECT_EQ(g_Keys, (Keys{{'a', true}, {'a', false}, {13, true}, {13, false}})) << "the characters, once";
    PC_gst_InputManager.SetTextEntry(false);
    Frame(0.1f);
    EXPECT_EQ(g_Keys.size(), 4u) << "no Return again on the next page";
    // Return was released before typing ended, so this is a fresh press and has to get through.
    INP_InjectKey(INP_KEY_RETURN, true);
    Frame(0.1f);
    EXPECT_EQ(g_Keys.back(), std::make_pair(13u, true)) << "keys reach the page again";
}
}  // namespace
