// The video pages and the controls page over the kit's packages: display
// modes from an installer file, the renderer's gamma and display-mode calls
// recorded through the shell hooks, key bindings captured from keys, mouse
// buttons and a game pad injected into the input layer.

#include "support/OptionsFixture.h"

#include "pc/frontend/PCMenuBridge.h"


namespace
{
using namespace frontendtest;

using VideoPageTest = OptionsTest;

TEST_F(VideoPageTest, TheFirstVisitShowsTheEffectsTabAndOnly32BitModes)
{
    OpenOptions("Video");
    ASSERT_EQ(TopName(), "P_VideoMenu");
    EXPECT_EQ(Text("Item1_Label"), u"Effects");
    EXPECT_EQ(Label("Item2_Choice3"), u"Off");
    EXPECT_EQ(Item("Item4_Choice3")->m_bVisible, 0);
    EXPECT_FALSE(Item("Effects")->IsEnabled());
    EXPECT_EQ(Text("ResolutionVal"), u"800x600x32");
    EXPECT_EQ(Item("Advanced")->m_bVisible, 0);
    ASSERT_EQ(FocusedName(), "ResolutionSlider");
    // From 800x600 the slider has two steps left, so the third press stays on 1280x960.
    const char16_t* modes[] = {u"1024x768x32", u"1280x960x32", u"1280x960x32"};
    for (const char16_t* mode : modes)
    {
        Key(MNU_KEY_RIGHT);
        EXPECT_EQ(Text("ResolutionVal"), mode) << "the 16-bit 1024 x 768 is not offered";
    }
    // The tabs share the same item rows: the Basic tab gives Item1 and Item4 new labels and
    // changes which choices are visible.
    Activate("Basic");
    EXPECT_EQ(Text("Item1_Label"), u"Filtering");
    EXPECT_EQ(Text("Item4_Label"), u" ");
    EXPECT_EQ(Item("Item4_Choice1")->m_bVisible, 0);
    EXPECT_EQ(Item("Item1_Choice3")->m_bVisible, 1);
    Activate("Item1_Choice3");
    EXPECT_TRUE(Checked("Item1_Choice3"));
    EXPECT_FALSE(Checked("Item1_Choice1"));
}

TEST_F(VideoPageTest, AModeOutsideTheListReadsNotSet)
{
    PC_tdst_VideoSettings windowed = gameSettings.GetVideoSettings();
    // The settings accept 1000 x 700, but no entry of the page's list matches it, so the slider's
    // text has no mode to name.
    windowed.ul_Width = 1000, windowed.ul_Height = 700, windowed.ul_FullScreen = 0;
    ASSERT_TRUE(gameSettings.ApplyVideoSettings(&windowed));
    OpenOptions("Video");
    EXPECT_EQ(Text("ResolutionVal"), u"Not set");
}

TEST_F(VideoPageTest, GammaIsLiveAndNoRestoresIt)
{
    OpenOptions("Video");
    Key(MNU_KEY_DOWN);
    ASSERT_EQ(FocusedName(), "GammaSlider");
    // Each press adds 0.01, so three presses give 0.03.
    Keys(MNU_KEY_RIGHT, 3);
    ASSERT_FALSE(g_Shell.gammas.empty());
    EXPECT_FLOAT_EQ(g_Shell.gammas.back(), 0.03f) << "applied at once";
    EXPECT_EQ(Text("GammaVal"), u"0.03");
    // Taken before leaving the page, so that the last check can tell whether answering No caused a
    // display-mode call.
    const int32_t modes = g_Shell.displayModes;
    Key(27);
    ASSERT_EQ(menus.GetMessageBoxTextName(), "VideoBackConfrim");
    Activate("No");
    EXPECT_EQ(TopName(), "P_Options");
    EXPECT_FLOAT_EQ(g_Shell.gammas.back(), 0.0f);
    EXPECT_EQ(g_Shell.displayModes, modes) << "nothing else is undone";
}

TEST_F(VideoPageTest, AnUnconfirmedResolutionComesBackAndIsSaved)
{
    // Each case holds the answer to the timed box and the width expected afterwards: with no
    // answer the old 800 returns, with Yes the new 1024 stays.
    const struct
    {
        bool confirm;
        uint32_t width;
    } cases[] = {{false, 800}, {true, 1024}};
    for (const auto& c : cases)
    {
        menus.CloseAll();
        OpenOptions("Video");
        ASSERT_EQ(Text("ResolutionVal"), u"800x600x32");
        Key(MNU_KEY_RIGHT);
        Key(27);
        Activate("Yes");
        ASSERT_EQ(TopName(), "P_MessageBoxYNTimed");
        EXPECT_EQ(menus.GetMessageBoxTextName(), "VideoApplyValidation");
        // The new mode is already active while the box asks, so an expired box has to switch back.
        EXPECT_EQ(gameSettings.GetVideoSettings().ul_Width, 1024u);
        if (c.confirm) Activate("Yes");
        else Stack().Update(15.5f);  // the box expires
        EXPECT_EQ(TopName(), "P_Options") << c.confirm;
        EXPECT_EQ(gameSettings.GetVideoSettings().ul_Width, c.width);
        // The settings in memory are moved to 1280 x 960 before the profile is reloaded. The width
        // checked next can then only come from the saved profile, not from what the page left
        // behind.
        PC_tdst_VideoSettings other = gameSettings.GetVideoSettings();
        other.ul_Width = 1280, other.ul_Height = 960;
        gameSettings.ApplyVideoSettings(&other);
        ReloadProfile();
        EXPECT_EQ(gameSettings.GetVideoSettings().ul_Width, c.width) << "saved";
        // The confirmed case is the last one, so it needs no return to the starting mode.
        if (c.confirm) continue;
        // Back to 800 x 600 for the next case.
        other.ul_Width = 800, other.ul_Height = 600;
        gameSettings.ApplyVideoSettings(&other);
    }
}

TEST_F(VideoPageTest, ColourDiffusionNeedsA32BitMode)
{
    // The mode has the size of a listed one and differs from it in depth alone, which is enough to
    // keep it out of the list.
    PC_tdst_VideoSettings sixteen = gameSettings.GetVideoSettings();
    sixteen.ul_Width = 1024, sixteen.ul_Height = 768, sixteen.ul_Depth = 16;
    ASSERT_TRUE(gameSettings.ApplyVideoSettings(&sixteen));
    OpenOptions("Video");
    EXPECT_EQ(Text("ResolutionVal"), u"Not set") << "16-bit modes are not listed";
    // The page is shown by its number and reads the current settings: depth 16 is checked but
    // cannot be changed here, and colour diffusion is locked to off.
    menus.ShowPage(PC_PAGE_VIDEO_ADVANCED, 0, 1);
    EXPECT_TRUE(Checked("BitDepth16"));
    EXPECT_FALSE(Item("BitDepth16")->IsEnabled());
    EXPECT_FALSE(Item("ColorDiffusionOn")->IsEnabled());
    EXPECT_TRUE(Checked("ColorDiffusionOff"));
    EXPECT_TRUE(Item("PinchOn")->IsEnabled());
    Key(27);
    ASSERT_EQ(TopName(), "P_VideoMenu");
    Activate("Item1_Choice1");  // the highest effects level
    Key(MNU_KEY_RIGHT);         // the second 32-bit mode
    EXPECT_EQ(Text("ResolutionVal"), u"1024x768x32");
    // Shown again so that it picks up the mode and effects level just chosen on the video page,
    // although neither has been applied through the question box.
    menus.ShowPage(PC_PAGE_VIDEO_ADVANCED, 0, 1);
    EXPECT_TRUE(Checked("BitDepth32"));
    EXPECT_TRUE(Item("ColorDiffusionOn")->IsEnabled());
    EXPECT_TRUE(Checked("ColorDiffusionOn")) << "the highest level turns it on where supported";
}

TEST_F(VideoPageTest, TheModeListStopsAt64)
{
    std::string modes;
    // Builds 70 equal modes, with a comma before each but the first.
    for (int i = 0; i < 70; ++i) modes += std::string(i ? "," : "") + "800,600,32";
    kootest::WriteFile("Hardware.INI", "[VIDEO]\nResolutions=" + modes + "\nAdapterFormats=D3DFMT_X8R8G8B8\n");
    gameSettings.LoadHardwareINI(PC_GameSettingsHardwarePath());
    // The settings keep at least 70 modes, so the limit checked below belongs to the page's slider
    // and not to the reading of the file.
    ASSERT_GE(gameSettings.GetDisplayModeCount(1), 70u);
    OpenOptions("Video");
    ASSERT_EQ(FocusedName(), "ResolutionSlider");
    // More presses than there are modes, so the slider must reach its end. Its values count from
    // 0, so 64 entries end at 63.
    Keys(MNU_KEY_RIGHT, 100);
    EXPECT_EQ(PC_GetSliderValue("ResolutionSlider"), 63);
}

class ControlsPageTest : public OptionsTest
{
protected:
    void OpenControls()
    {
        OpenOptions("Controls");
        ASSERT_EQ(TopName(), "P_ControlsMenu");
    }
    /// Moves the focus down to the cell and presses Enter on it.
    void Capture(const char* cell)
    {
        // The limit of 40 presses ends the search if the focus never reaches the cell; the
        // assertion after it then names the item that has the focus instead.
        for (int i = 0; i < 40 && FocusedName() != cell; ++i) Key(MNU_KEY_DOWN);
        ASSERT_EQ(FocusedName(), cell);
        Key(MNU_KEY_RETURN);
        ASSERT_TRUE(PC_gst_InputManager.IsCapturing());
    }
    /// The binding of (action, slot) as device and code (255, 255 when empty).
    std::pair<int, int> Binding(uint32_t action, uint32_t slot)
    {
        uint8_t device = 255, code = 255;
        // An empty slot makes GetBinding return false. The fixed pair lets the tests compare empty
        // slots like any other binding.
        if (!PC_gst_InputManager.GetBinding(action, slot, &device, &code)) return {255, 255};
        return {device, code};
    }
};

TEST_F(ControlsPageTest, TheArrowsStopAtBothEnds)
{
    OpenControls();
    EXPECT_FALSE(Item("ActionUp")->IsEnabled());
    EXPECT_EQ(Text("Action_1"), u"Action 39");
    // Thirteen steps bring the last action into the sixth row, and the arrow disables itself there
    // instead of wrapping round to the start.
    for (int i = 0; i < 13; ++i) Activate("ActionDown");
    EXPECT_FALSE(Item("ActionDown")->IsEnabled());
    EXPECT_TRUE(Item("ActionUp")->IsEnabled());
    EXPECT_EQ(Text("Action_1"), u"Action 4");
    EXPECT_EQ(Text("Action_6"), u"Action 42");
}

TEST_F(ControlsPageTest, AHeldArrowScrollsAfterAPauseThenFaster)
{
    OpenControls();
    MNU_tdst_Rect box;
    Item("ActionDown")->GetWidget()->GetBox(&box);
    MNU_tdst_PointerEvent press;
    press.l_Button = 1;
    // The press lands in the middle of the arrow's box. No release follows, so the arrow counts as
    // held through all the updates below.
    press.x = int16_t((box.left + box.right) / 2), press.y = int16_t((box.top + box.bottom) / 2);
    Stack().OnPointerMove(press);
    Stack().OnPointerDown(press);
    const struct
    {
        float step;
        const char16_t* first;
    } frames[] = {{0.3f, u"Action 39"}, {0.11f, u"Action 37"}, {0.1f, u"Action 37"}, {0.06f, u"Action 40"}};
    for (const auto& f : frames)
    {
        Stack().Update(f.step);
        EXPECT_EQ(Text("Action_1"), f.first) << f.step;
    }
}

TEST_F(ControlsPageTest, AKeyOfAnotherActionAsksBeforeItMoves)
{
    // Both bindings are kept, since a replacement changes two actions: 39 receives the key and 37
    // loses it.
    const auto before39 = Binding(39, 0), before37 = Binding(37, 0);
    ASSERT_EQ(before37.first, PC_INPUT_KEYBOARD);
    OpenControls();
    Capture("Key_1_1");
    // The updates add up to 0.1, 0.6 and 1.1 seconds; the underscore is still there at 0.6 and
    // gone at 1.1.
    Stack().Update(0.1f);
    EXPECT_EQ(Label("Key_1_1"), u"_");
    Stack().Update(0.5f);
    EXPECT_EQ(Label("Key_1_1"), u"_");
    Stack().Update(0.5f);
    EXPECT_EQ(Label("Key_1_1"), u" ") << "the cell blinks";
    // Press only feeds the input layer. The page picks up the captured key in the next Update, and
    // only then can the question appear.
    Press(uint8_t(before37.second));
    Stack().Update(0.1f);
    ASSERT_EQ(menus.GetMessageBoxTextName(), "BindReplaceConfirm");
    char text[128];
    // The box's arguments are the key's name, the action that holds it now and the action that
    // wants it.
    menus.FormatMessageText("{0}/{1}/{2}", text, sizeof text);
    const std::u16string key = settings.GetKeyNameW(PC_INPUT_KEYBOARD, uint8_t(before37.second), false);
    std::u16string shown;
    // Each byte goes through uint8_t first, so that a character above 127 widens to its own code
    // and not to a sign-extended one.
    for (const char* c = text; *c; ++c) shown.push_back(char16_t(uint8_t(*c)));
    EXPECT_EQ(shown, key + u"/Action 37/Action 39");
    Activate("No");
    EXPECT_EQ(Binding(39, 0), before39);
    EXPECT_EQ(Binding(37, 0), before37);
    // The answer No dropped the captured key, so the capture is run again from the start before
    // answering Yes.
    Capture("Key_1_1");
    Press(uint8_t(before37.second));
    Stack().Update(0.1f);
    Activate("Yes");
    EXPECT_EQ(Binding(39, 0), before37);
    EXPECT_NE(Binding(37, 0), before37) << "taken from action 37";
}

TEST_F(ControlsPageTest, BackspaceEmptiesTheSlotAndEscapeKeepsIt)
{
    const auto before = Binding(39, 0);
    ASSERT_NE(before.first, 255);
    OpenControls();
    Capture("Key_1_1");
    // During a capture Escape goes to the input manager, which ends the capture without storing
    // anything.
    Press(INP_KEY_ESCAPE);
    Stack().Update(0.1f);
    EXPECT_EQ(TopName(), "P_ControlsMenu") << "Escape does not leave the page";
    EXPECT_EQ(Binding(39, 0), before);
    Capture("Key_1_1");
    // Backspace is not stored as a key: it clears the slot, so GetBinding then reports no binding.
    Press(INP_KEY_BACK);
    Stack().Update(0.1f);
    EXPECT_EQ(Binding(39, 0), std::make_pair(255, 255));
    EXPECT_EQ(Label("Key_1_1"), u" ");
}

TEST_F(ControlsPageTest, TheWalkActionTakesKeyboardKeysOnly)
{
    OpenControls();
    ASSERT_EQ(Text("Action_5"), u"Action 45");
    const auto before = Binding(45, 0);
    Capture("Key_5_1");
    // Press and release each get their own input frame, so the input layer sees the button go down
    // and come up.
    INP_InjectMouseButton(3, true);
    InputFrame();
    INP_InjectMouseButton(3, false);
    InputFrame();
    Stack().Update(0.1f);
    // A refused control still ends the capture; the player has to open the cell again to try
    // another.
    EXPECT_FALSE(PC_gst_InputManager.IsCapturing());
    EXPECT_EQ(Binding(45, 0), before);
    // Searches upwards for a key that no action holds. A key in use would bring up the replace
    // question, and the binding would not change at once.
    uint8_t freeKey = INP_KEY_1;
    uint32_t holder = 0, slot = 0;
    while (PC_gst_InputManager.FindBinding(PC_INPUT_KEYBOARD, freeKey, &holder, &slot)) ++freeKey;
    Capture("Key_5_1");
    Press(freeKey);
    Stack().Update(0.1f);
    EXPECT_EQ(Binding(45, 0), std::make_pair(int(PC_INPUT_KEYBOARD), int(freeKey)));
}

TEST_F(ControlsPageTest, AStickDirectionAlsoBindsItsOppositeToThePartner)
{
    // The input layer is closed, given the pad and started again, so that the pad is already there
    // when it starts.
    INO_Close();
    const uint32_t pad = INP_InjectJoystick(0x1234, 0x5678);
    INO_Init(nullptr);
    OpenControls();
    Activate("Gamepad");
    EXPECT_EQ(Item("Key_2_2")->m_bVisible, 0);
    ASSERT_EQ(Text("Action_2"), u"Action 37");
    Capture("Key_2_1");
    INP_tdst_JoystickState state = INP_CentredJoystickState();
    // Pushes the first axis to its negative end; the stick is centred again a frame later, before
    // the page updates.
    state.al_Axes[0] = -32767;
    INP_InjectJoystickState(pad, state);
    InputFrame();
    INP_InjectJoystickState(pad, INP_CentredJoystickState());
    InputFrame();
    Stack().Update(0.1f);
    // The first cell of a row stands for slot 2 on the gamepad tab, whereas on the keyboard tab it
    // stands for slot 0.
    const auto stick = Binding(37, 2);
    ASSERT_EQ(stick.first, PC_INPUT_JOYSTICK0);
    uint8_t opposite = 0;
    // The opposite is asked of the input manager, so the test does not depend on how the codes of
    // stick directions are numbered.
    ASSERT_TRUE(PC_gst_InputManager.GetOppositeControl(PC_INPUT_JOYSTICK0, uint8_t(stick.second), &opposite));
    EXPECT_NE(opposite, stick.second);
    EXPECT_EQ(Binding(38, 2), std::make_pair(int(PC_INPUT_JOYSTICK0), int(opposite)));
}

TEST_F(ControlsPageTest, BackAfterAChangeAsksAndNoRestoresTheBindings)
{
    const auto before = Binding(39, 0);
    OpenControls();
    Capture("Key_1_1");
    Press(INP_KEY_BACK);
    Stack().Update(0.1f);
    // A second kind of change, kept in the game settings and not in the input manager. One No has
    // to undo both.
    Activate("FLInverted");
    EXPECT_FALSE(gameSettings.IsAxisNormal(0));
    Activate("Back");
    ASSERT_EQ(menus.GetMessageBoxTextName(), "ControlsBackConfrim");
    Activate("No");
    EXPECT_EQ(TopName(), "P_Options");
    EXPECT_EQ(Binding(39, 0), before);
    EXPECT_TRUE(gameSettings.IsAxisNormal(0));
}
}  // namespace
