// The sound and game option pages, driven by keys through the page stack
// over the kit's packages; answers are saved to and read back from the
// profile file.

#include "support/OptionsFixture.h"

#include <cmath>

namespace
{
using namespace frontendtest;

using SoundPageTest = OptionsTest;

// Each case presses arrow keys on the focused slider, then checks the stored level, the text
// beside it and the decibels sent to the shell. The text drops the fraction instead of rounding,
// so 0.575 reads 57%.
TEST_F(SoundPageTest, MusicSliderStepsGiveTheirLevels)
{
    const struct
    {
        int32_t lefts, rights;
        float level;
        const char16_t* text;
    } cases[] = {{43, 0, 0.575f, u"57%"}, {100, 0, 0.0f, u"0%"}, {1, 1, 1.0f, u"100%"}};
    for (const auto& c : cases)
    {
        // The cases share one fixture, so each starts from the default levels and an empty page
        // stack; otherwise its presses would add to the level the case before left behind.
        gameSettings.SetDefaultAudio();
        menus.CloseAll();
        OpenOptions("Sounds");
        ASSERT_EQ(TopName(), "P_SoundsMenu");
        ASSERT_EQ(FocusedName(), "MusicSlider");
        // Drops the volumes sent before the first press, so the last entry read below can only
        // come from the keys.
        g_Shell.volumes.clear();
        Keys(MNU_KEY_LEFT, c.lefts);
        Keys(MNU_KEY_RIGHT, c.rights);
        EXPECT_FLOAT_EQ(gameSettings.GetAudioValue(0), c.level) << c.lefts;
        EXPECT_EQ(Text("MusicVal"), c.text);
        ASSERT_FALSE(g_Shell.volumes.empty());
        EXPECT_EQ(g_Shell.volumes.back().first, 0u) << "the music line";
        // The logarithm of 0 is minus infinity, so silence is expected as a floor of -96 dB; other
        // levels follow 20 * log10(level).
        const float decibels = c.level == 0.0f ? -96.0f : 20.0f * std::log10(c.level);
        EXPECT_NEAR(g_Shell.volumes.back().second, decibels, 0.005f) << c.lefts;
    }
    EXPECT_NEAR(20.0f * std::log10(0.575f), -4.81f, 0.005f);
}

TEST_F(SoundPageTest, BackWithoutChangeLeavesWithoutAQuestion)
{
    OpenOptions("Sounds");
    Key(27);
    EXPECT_EQ(TopName(), "P_Options");
    EXPECT_FALSE(menus.m_bMessageBoxOpen);
}

TEST_F(SoundPageTest, NoRestoresTheVolumesHeardBefore)
{
    // Set before the page opens, so that 0.8 and not the default is what No has to bring back. The
    // 30 presses then lower it by 0.295.
    gameSettings.SetVolume(0, 0.8f);
    OpenOptions("Sounds");
    Keys(MNU_KEY_LEFT, 30);
    EXPECT_FLOAT_EQ(gameSettings.GetAudioValue(0), 0.505f);
    Key(27);
    ASSERT_EQ(TopName(), "P_MessageBoxYNC");
    EXPECT_EQ(menus.GetMessageBoxTextName(), "SoundApplyConfirm");
    EXPECT_EQ(FocusedName(), "Cancel");
    Activate("Cancel");
    EXPECT_EQ(TopName(), "P_SoundsMenu") << "Cancel stays";
    Key(27);
    Activate("No");
    EXPECT_EQ(TopName(), "P_Options");
    EXPECT_FLOAT_EQ(gameSettings.GetAudioValue(0), 0.8f);
    // Keeps the last value sent for category 0, since other categories may follow it in the list.
    // For 0.8 that is about -1.94 dB; had No restored only the setting, the last entry would still
    // be that of 0.505, about -5.93 dB.
    float music = 0.0f;
    for (const auto& [category, decibels] : g_Shell.volumes)
        if (category == 0) music = decibels;
    EXPECT_NEAR(music, 20.0f * std::log10(0.8f), 0.005f) << "heard again";
}

TEST_F(SoundPageTest, YesSavesTheProfileWithTheNewLevel)
{
    OpenOptions("Sounds");
    Keys(MNU_KEY_LEFT, 43);
    Key(27);
    Activate("Yes");
    EXPECT_EQ(TopName(), "P_Options");
    // Overwrites the level in memory, so the 0.575 found after the reload can only come from the
    // file.
    gameSettings.SetVolume(0, 1.0f);
    ReloadProfile();
    EXPECT_FLOAT_EQ(gameSettings.GetAudioValue(0), 0.575f);
}

TEST_F(SoundPageTest, EaxItemsFollowThreeDSound)
{
    OpenOptions("Sounds");
    EXPECT_TRUE(Checked("3DAudioOn"));
    EXPECT_TRUE(Checked("EAXOn"));
    EXPECT_TRUE(Item("EAXOn")->IsEnabled());
    // Turning 3-D sound off does two things to the EAX pair: both items are disabled and the
    // choice moves to off. Turning it on again is only checked to enable EAXOn, not to choose it.
    Activate("3DAudioOff");
    EXPECT_TRUE(Checked("3DAudioOff"));
    EXPECT_FALSE(Checked("3DAudioOn"));
    EXPECT_FALSE(Item("EAXOn")->IsEnabled());
    EXPECT_FALSE(Item("EAXOff")->IsEnabled());
    EXPECT_TRUE(Checked("EAXOff")) << "3-D sound off turns EAX off";
    Activate("3DAudioOn");
    EXPECT_TRUE(Item("EAXOn")->IsEnabled());
    Activate("VirtualizationFull");
    EXPECT_EQ(gameSettings.GetVirtualization(), 2u);
    EXPECT_TRUE(Checked("VirtualizationFull"));
    EXPECT_FALSE(Checked("VirtualizationNone"));
}

TEST_F(SoundPageTest, DefaultsThatCannotBeSavedShowTheFailureAndStay)
{
    // A level other than the default, so the 1.0 expected later shows that the defaults were
    // applied although saving them failed.
    gameSettings.SetVolume(1, 0.2f);
    OpenOptions("Sounds");
    PCHD_SetCurrentProfile(nullptr);  // nothing to save into
    Activate("DefaultSettings");
    EXPECT_EQ(menus.GetMessageBoxTextName(), "SoundDefaultConfirm");
    Activate("Yes");
    ASSERT_EQ(TopName(), "P_MessageBoxOK");
    EXPECT_EQ(menus.GetMessageBoxTextName(), "ProfileSavingFailed");
    EXPECT_FLOAT_EQ(gameSettings.GetAudioValue(1), 1.0f) << "the defaults stay applied";
    Activate("OK");
    EXPECT_EQ(TopName(), "P_SoundsMenu");
    EXPECT_EQ(Text("VoicesVal"), u"100%");
    Key(27);
    EXPECT_EQ(TopName(), "P_Options") << "the defaults were backed up";
}

using GameOptionsTest = OptionsTest;

TEST_F(GameOptionsTest, TheDebuggingSwitchesAreNeverOffered)
{
    OpenOptions("Game");
    ASSERT_EQ(TopName(), "P_GameOptions");
    for (const char* text : {"SetupMenu", "Cheats", "Interface", "WorkInProgress"})
    {
        EXPECT_EQ(Text(text), u" ") << text;
        for (const char* suffix : {"On", "Off"})
            EXPECT_EQ(Item((std::string(text) + suffix).c_str())->m_bVisible, 0) << text << suffix;
    }
    EXPECT_EQ(Text("FrequencyVal"), u"Often");
    EXPECT_TRUE(Checked("TutorialsOn"));
}

TEST_F(GameOptionsTest, ChangesReachTheScriptsAndNoTakesThemBack)
{
    OpenOptions("Game");
    Activate("TutorialsOff");
    ASSERT_FALSE(g_Shell.aiMessages.empty());
    // Message 2006 carries the new state of the tutorials: 0 for off and, after No, 1 for on.
    EXPECT_EQ(g_Shell.aiMessages.back(), std::make_pair(2006u, 0u));
    EXPECT_TRUE(Checked("TutorialsOff"));
    Key(MNU_KEY_DOWN);
    ASSERT_EQ(FocusedName(), "FrequencySlider");
    Key(MNU_KEY_LEFT);
    EXPECT_EQ(gameSettings.GetTutorialFrequency(), 1u);
    EXPECT_EQ(Text("FrequencyVal"), u"Rarely");
    Key(27);
    EXPECT_EQ(menus.GetMessageBoxTextName(), "GameOptionsBackConfrim");
    Activate("No");
    EXPECT_EQ(TopName(), "P_Options");
    EXPECT_TRUE(gameSettings.AreTutorialsOn());
    EXPECT_EQ(gameSettings.GetTutorialFrequency(), 2u);
    EXPECT_EQ(g_Shell.aiMessages.back(), std::make_pair(2006u, 1u)) << "the scripts are told";
}
}  // namespace
