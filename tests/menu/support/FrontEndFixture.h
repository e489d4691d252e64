#pragma once

// A front end over the kit's three menu packages: a temporary folder holding
// "Menu/*.MGM" and the kit's local texts, the framework root with the
// engine's classes, and the PC menu manager made and initialised as the
// engine does it. The log is open in the folder. At the end the pages leave
// the stack as the game's shutdown takes them off (none shown again), before
// anything they read goes.

#include "contentkit/menu/FrontEndMenus.h"
#include "menu/MNU_Focusable.h"
#include "menu/MNU_Package.h"
#include "menu/MNU_Page.h"
#include "menu/MNU_Util.h"
#include "pc/PCLocalSettings.h"
#include "pc/PCProfile.h"
#include "pc/PCShellHooks.h"
#include "pc/PCmain.h"
#include "pc/frontend/PCMenuManager.h"
#include "pc/menu/MNU_Manager.h"
#include "sdk/ERRors/ERRlog.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

namespace frontendtest
{
inline std::string g_Root;

class FrontEndTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_Root = dir.Path();
        m_OldHooks = PC_gst_ShellHooks;
        PC_gst_ShellHooks.pfn_GetCurrentDir = [] { return g_Root.c_str(); };
        ERR_InitLog();
        std::filesystem::create_directories("Menu");
        for (const auto& file : contentkit::WriteFrontEndMenus()) kootest::WriteFile(file.path, file.markup);
        const std::string texts = contentkit::FrontEndMenuTexts() + ExtraTexts();
        settings.LoadText(texts.c_str(), texts.size());
        m_pOldSettings = PC_gpst_LocalSettings;
        PC_gpst_LocalSettings = &settings;
        PC_gul_ErrorCode = 0;
        MNU_gpst_Manager = &root;
        PC_gpst_MenuManager = &menus;
        menus.Init();
    }
    void TearDown() override
    {
        if (m_pMenus) menus.TearDownPages();
        PC_gpst_MenuManager = nullptr;
        MNU_gpst_Manager = nullptr;
        PC_gpst_LocalSettings = m_pOldSettings;
        PC_gul_ErrorCode = 0;
        PCHD_FreeSaveList();
        PCHD_FreeProfileList();
        ERR_CloseLog();
        PC_gst_ShellHooks = m_OldHooks;
    }
    virtual std::string ExtraTexts() const { return ""; }

    MNU_CPageStack& Stack() { return root.m_PageStack; }
    MNU_CPage* Top() { return Stack().GetTopPage(0); }
    std::string TopName() { return Top() ? Top()->GetName() : ""; }
    MNU_CFocusable* Item(const char* name)
    {
        MNU_CElement* e = Top() ? MNU_CUtil::FindInstance(Top(), name) : nullptr;
        return e && MNU_CUtil::IsFocusableType(e) ? static_cast<MNU_CFocusable*>(e) : nullptr;
    }
    std::string FocusedName() { return Top() && Top()->m_pFocused ? Top()->m_pFocused->GetName() : ""; }
    void Key(int32_t key)
    {
        MNU_tdst_KeyEvent e;
        e.l_Key = key;
        Stack().OnKeyDown(e);
        Stack().OnKeyUp(e);
    }
    /// Activates the named item of the top page as a click would.
    void Activate(const char* name)
    {
        MNU_CFocusable* item = Item(name);
        ASSERT_NE(item, nullptr) << name << " on " << TopName();
        item->Activate();
    }
    static std::string Log() { return kootest::ReadFile("KOO.LOG"); }

    /// Destroys the menu manager as the engine's shutdown does (the root
    /// stays); menus is not used afterwards.
    void DestroyMenus()
    {
        m_pMenus.reset();
        PC_gpst_MenuManager = nullptr;
    }

    kootest::TempDir dir{true};
    PCLocalSettings settings;
    MNU_CManager root;
    std::unique_ptr<PCMenuManager> m_pMenus = std::make_unique<PCMenuManager>();
    PCMenuManager& menus = *m_pMenus;

private:
    PCLocalSettings* m_pOldSettings = nullptr;
    PC_tdst_ShellHooks m_OldHooks{};
};
}  // namespace frontendtest
