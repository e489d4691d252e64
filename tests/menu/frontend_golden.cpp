// The kit's main menu drawn by the renderer at 640 x 480 with the kit's
// pixmap font: its labels show as glyphs, and the frame matches the reviewed
// golden within the render goldens' tolerance (3 per channel on 99.5 % of
// the pixels). KOO_UPDATE_GOLDEN=1 writes the golden instead.

#include "render/support/RenderFixture.h"

#include "contentkit/TextureWriter.h"
#include "contentkit/menu/FrontEndMenus.h"
#include "menu/MNU_Focusable.h"
#include "menu/MNU_Page.h"
#include "pc/PCLocalSettings.h"
#include "pc/PCProfile.h"
#include "pc/PCShellHooks.h"
#include "pc/PCmain.h"
#include "pc/frontend/PCMenuManager.h"
#include "pc/menu/MNU_Manager.h"
#include "support/Skip.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace
{
using namespace rendertest;

std::string g_Folder;

std::string GoldenPath()
{
    return std::string(KOO_TEST_SOURCE_DIR) + "/golden/main_menu.bmp";
}

/// The frame as a 32-bit BMP (rows bottom first, bytes B G R A).
std::string ToBmp(const std::vector<uint32_t>& words, uint32_t w, uint32_t h)
{
    std::string pixels;
    for (uint32_t y = h; y-- > 0;)
        for (uint32_t x = 0; x < w; ++x)
            for (int s = 0; s < 32; s += 8) pixels.push_back(char(words[size_t(y) * w + x] >> s));
    return contentkit::WriteBmp(uint16_t(w), uint16_t(h), 32, pixels);
}

/// A 32-bit BMP written by ToBmp as words, row 0 at the top; empty when the
/// file is not one of w x h.
std::vector<uint32_t> FromBmp(const std::string& bytes, uint32_t w, uint32_t h)
{
    if (bytes.size() != 54 + size_t(w) * h * 4 || bytes.compare(0, 2, "BM") != 0) return {};
    std::vector<uint32_t> words(size_t(w) * h);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
        {
            const auto* p = reinterpret_cast<const uint8_t*>(bytes.data()) + 54 + (size_t(h - 1 - y) * w + x) * 4;
            words[size_t(y) * w + x] = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
        }
    return words;
}

class MainMenuGoldenTest : public RenderTest
{
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        settings.ul_Width = 640;
        settings.ul_Height = 480;
        g_Folder = dir.Path();
        m_OldHooks = PC_gst_ShellHooks;
        PC_gst_ShellHooks.pfn_GetCurrentDir = [] { return g_Folder.c_str(); };
        std::filesystem::create_directories("Menu/Fonts");
        for (const auto& file : contentkit::WriteFrontEndMenuFiles()) kootest::WriteFile(file.path, file.bytes);
        const std::string texts = contentkit::FrontEndMenuTexts();
        local.LoadText(texts.c_str(), texts.size());
        m_pOldLocal = PC_gpst_LocalSettings;
        PC_gpst_LocalSettings = &local;
    }
    void TearDown() override
    {
        menus.reset();
        root.reset();
        PC_gpst_MenuManager = nullptr;
        MNU_gpst_Manager = nullptr;
        PCHD_FreeSaveList();
        PCHD_FreeProfileList();
        PC_gpst_LocalSettings = m_pOldLocal;
        PC_gst_ShellHooks = m_OldHooks;
        PC_gul_ErrorCode = 0;
        RenderTest::TearDown();
    }
    /// The main menu as the front end shows it, drawn on black.
    std::vector<uint32_t> DrawMainMenu()
    {
        root = std::make_unique<MNU_CManager>();
        MNU_gpst_Manager = root.get();
        menus = std::make_unique<PCMenuManager>();
        PC_gpst_MenuManager = menus.get();
        menus->Init();
        menus->ShowPage(PC_PAGE_MAIN_MENU, 1, 1);
        EXPECT_EQ(root->m_PageStack.GetTopPage(0)->GetName(), std::string("P_MainMenu"));
        PCDRV_l_Clear(3, 0xFF000000u);
        root->m_PageStack.Draw();
        return ReadBack();
    }

    PCLocalSettings local;
    std::unique_ptr<MNU_CManager> root;
    std::unique_ptr<PCMenuManager> menus;

private:
    PCLocalSettings* m_pOldLocal = nullptr;
    PC_tdst_ShellHooks m_OldHooks{};
};

TEST_F(MainMenuGoldenTest, TheMainMenuShowsItsLabelsAndMatchesTheGolden)
{
    ASSERT_FALSE(contentkit::WriteFrontEndFonts().empty()) << "the kit needs DejaVu Sans";
    Open();
    if (!opened) return;
    const std::vector<uint32_t> frame = DrawMainMenu();
    EXPECT_EQ(Log().find("[Error]"), std::string::npos) << Log();
    // Lit glyph pixels where "New game" belongs, none in the empty band
    // between the title and the buttons.
    const auto lit = [&](int x0, int y0, int x1, int y1) {
        size_t count = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) count += (frame[size_t(y) * 640 + size_t(x)] & 0xFFFFFF) > 0x606060;
        return count;
    };
    const std::vector<contentkit::MenuItemBox> items = contentkit::FrontEndPageItems("P_MainMenu");
    const auto find = [&](const char* name) {
        for (const contentkit::MenuItemBox& item : items)
            if (item.name == name) return item;
        return contentkit::MenuItemBox{};
    };
    const contentkit::MenuItemBox newGame = find("NewGame"), title = find("PageTitle");
    ASSERT_EQ(newGame.name, "NewGame");
    ASSERT_EQ(title.name, "PageTitle");
    EXPECT_GT(lit(newGame.labelLeft, newGame.labelTop, newGame.labelRight, newGame.labelBottom), 40u)
        << "the label's glyphs";
    EXPECT_EQ(lit(0, title.bottom + 2, 640, newGame.top - 2), 0u);
    if (std::getenv("KOO_UPDATE_GOLDEN"))
    {
        std::ofstream(GoldenPath(), std::ios::binary) << ToBmp(frame, 640, 480);
        KOO_SKIP_OR_FAIL_IN_CI() << "golden written to " << GoldenPath();
    }
    const std::vector<uint32_t> golden = FromBmp(kootest::ReadFile(GoldenPath()), 640, 480);
    ASSERT_EQ(golden.size(), frame.size()) << GoldenPath();
    size_t close = 0;
    for (size_t i = 0; i < frame.size(); ++i) close += Near(frame[i] | 0xFF000000u, golden[i] | 0xFF000000u, 3);
    EXPECT_GE(close * 1000, frame.size() * 995) << close << " of " << frame.size() << " within 3";
}
}  // namespace

#ifdef KOO_ASAN
// The system's message-bus library, loaded by the video subsystem, keeps one
// allocation for the life of the process.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libdbus-1.so\n";
}
#endif
