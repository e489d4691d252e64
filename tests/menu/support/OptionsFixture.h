#pragma once

// The front end with a settings manager, the input manager over injected
// devices, a current profile "Kae1" on disk and shell hooks that record what
// the settings manager hands to the sound engine, the renderer and the AI.

#include "FrontEndFixture.h"

#include "pc/GameSettingsMgr.h"
#include "pc/InputManagerPC.h"
#include "menu/MNU_Button.h"
#include "menu/MNU_Text.h"
#include "platform/input/INPdevice.h"
#include "sdk/INOut/INOjoystick.h"

#include <utility>
#include <vector>

namespace frontendtest
{
struct ShellRecord
{
    std::vector<std::pair<uint32_t, float>> volumes;  // category, decibels
    std::vector<float> gammas;
    std::vector<std::pair<uint32_t, uint32_t>> aiMessages;
    int32_t displayModes = 0;
    float now = 100.0f;
};
inline ShellRecord g_Shell;

class OptionsTest : public FrontEndTest
{
protected:
    void SetUp() override
    {
        FrontEndTest::SetUp();
        g_Shell = {};
        PC_tdst_ShellHooks& h = PC_gst_ShellHooks;
        h.pfn_IsSoundOn = [] { return true; };
        h.pfn_IsEAXCompatible = [] { return true; };
        h.pfn_SetCategoryVolume = [](uint32_t c, float db) { g_Shell.volumes.push_back({c, db}); };
        h.pfn_HasDevice = [] { return true; };
        h.pfn_SetGamma = [](float g) { g_Shell.gammas.push_back(g); };
        h.pfn_ApplyDisplayMode = [] { ++g_Shell.displayModes; };
        h.pfn_SendAIMessage = [](uint32_t m, uint32_t v) { g_Shell.aiMessages.push_back({m, v}); };
        h.pfn_GetElapsedSeconds = [] { return g_Shell.now; };
        kootest::WriteFile("Hardware.INI",
                           "[VIDEO]\nResolutions=1280,960,32,800,600,32,1024,768,32,1024,768,16\n"
                           "AdapterFormats=D3DFMT_R5G6B5 D3DFMT_X8R8G8B8\n[CAPS]\nFullscreenGamma=1\nPixelFog=1\nColorDiffusion=1\n");
        m_pOldSettings = PC_gpst_GameSettingsMgr;
        PC_gpst_GameSettingsMgr = &gameSettings;
        gameSettings.LoadHardwareINI(PC_GameSettingsHardwarePath());
        INP_InjectReset();
        INO_Init(nullptr);
        PC_gst_InputManager.SetDefaultBindings();
        ASSERT_EQ(PCHD_CreateNewProfile(u"Kae1"), 0u);
        PCHD_LoadProfileList();
        ASSERT_TRUE(PCHD_SetCurrentProfile(u"Kae1"));
    }
    void TearDown() override
    {
        // As the game's shutdown does: the pages leave, then the settings go.
        if (m_pMenus) menus.TearDownPages();
        INO_Close();
        INP_InjectReset();
        PC_gpst_GameSettingsMgr = m_pOldSettings;
        FrontEndTest::TearDown();
    }
    /// The options hub's page of item, shown as the main menu shows it.
    void OpenOptions(const char* item)
    {
        menus.ShowPage(PC_PAGE_OPTIONS, 1, 1);
        Activate(item);
    }
    /// Runs one input frame: the devices drain the injected events.
    void InputFrame()
    {
        g_Shell.now += 0.1f;
        INO_UpdateActions();
    }
    void Press(uint8_t key)
    {
        INP_InjectKey(key, true);
        InputFrame();
        INP_InjectKey(key, false);
        InputFrame();
    }
    void Keys(int32_t key, int32_t count)
    {
        for (int32_t i = 0; i < count; ++i) Key(key);
    }
    std::u16string Text(const char* name)
    {
        MNU_CElement* e = Top() ? MNU_CUtil::FindInstance(Top(), name) : nullptr;
        auto* text = e ? dynamic_cast<MNU_CText*>(e->GetWidget()) : nullptr;
        return text ? text->m_Text : u"<missing>";
    }
    std::u16string Label(const char* name)
    {
        MNU_CFocusable* item = Item(name);
        auto* button = item ? dynamic_cast<MNU_CButtonInstance*>(item->GetWidget()) : nullptr;
        return button ? button->m_Label : u"<missing>";
    }
    bool Checked(const char* name)
    {
        auto* item = dynamic_cast<MNU_CCheckable*>(Item(name));
        EXPECT_NE(item, nullptr) << name;
        return item && item->IsChecked();
    }
    /// Reads the profile back from its file into the settings manager.
    void ReloadProfile()
    {
        ASSERT_TRUE(PCHD_LoadProfile(u"Kae1"));
    }

    GameSettingsMgr gameSettings;

private:
    GameSettingsMgr* m_pOldSettings = nullptr;
};
}  // namespace frontendtest
