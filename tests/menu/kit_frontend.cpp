// The kit's front end as a player reads it: every label and text of every
// page comes with a local text (blank only where the page fills it in
// itself), and the menu font spaces letters as the font does (a narrow
// letter in its wide cell leaves no gap around it).

#include "support/FrontEndFixture.h"

#include "menu/MNU_Button.h"
#include "menu/MNU_Text.h"

#include <cstring>
#include <set>

namespace
{
using namespace frontendtest;

/// The texts and labels that the pages set when they show (from the box's
/// section, the settings, the key names, the tab or the level names).
bool FilledByThePage(const std::string& page, const std::string& item)
{
    static const std::set<std::string> kItems{"MusicVal",      "VoicesVal",    "EffectsVal", "FrequencyVal",
                                              "ResolutionVal", "GammaVal",     "MouseVal",   "SaveGameDesc",
                                              "SetupMenu",     "Cheats",       "Interface",  "WorkInProgress"};
    if (page.rfind("P_MessageBox", 0) == 0) return true;
    if (page == "P_ControlsMenu" && (item == "Title" || item.rfind("Action_", 0) == 0 || item.rfind("Key_", 0) == 0))
        return true;
    if (page == "P_VideoMenu" && item.rfind("Item", 0) == 0) return true;
    if (page == "P_SpecialLoad" && item.size() == 3 && std::isdigit(uint8_t(item[0]))) return true;
    return kItems.count(item) != 0;
}

TEST_F(FrontEndTest, EveryLabelAndTextOfThePagesHasItsLocalText)
{
    for (int32_t index = 0; index < PC_PAGE_COUNT; ++index)
    {
        if (!PC_GetPageName(index)) continue;
        MNU_CPage* page = menus.GetPage(index);
        ASSERT_NE(page, nullptr) << PC_GetPageName(index);
        for (const auto& element : page->GetElements())
        {
            const std::u16string* text = nullptr;
            if (auto* t = dynamic_cast<MNU_CText*>(element->GetWidget())) text = &t->m_Text;
            if (auto* b = dynamic_cast<MNU_CButtonInstance*>(element->GetWidget())) text = &b->m_Label;
            if (!text || FilledByThePage(page->GetName(), element->GetName())) continue;
            EXPECT_FALSE(text->empty() || *text == u" ") << page->GetName() << " " << element->GetName();
        }
    }
}

/// The kit's menu font as its glyph records and coverage map say.
struct KitFont
{
    std::string bytes;
    uint16_t mapWidth = 0;

    int8_t Offset(char c) const { return int8_t(bytes[Record(c) + 4]); }
    uint8_t Advance(char c) const { return uint8_t(bytes[Record(c) + 6]); }
    /// The first and one past the last inked column of a character's cell.
    std::pair<int, int> Ink(char c) const
    {
        const size_t r = Record(c);
        const int width = uint8_t(bytes[r + 2]), height = uint8_t(bytes[r + 3]);
        float u = 0;
        std::memcpy(&u, &bytes[r + 7], 4);
        const int cellX = int(u * float(mapWidth) + 0.5f);
        float v = 0;
        std::memcpy(&v, &bytes[r + 11], 4);
        const int mapHeight = uint8_t(bytes[5246]) | uint8_t(bytes[5247]) << 8;
        const int cellY = int(v * float(mapHeight) + 0.5f);
        int first = width, last = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (uint8_t(bytes[5248 + size_t(cellY + y) * mapWidth + size_t(cellX + x)]) > 64)
                    first = std::min(first, x), last = std::max(last, x + 1);
        return {first, last};
    }
    static size_t Record(char c) { return 84 + size_t(uint8_t(c) - 32) * 23; }
};

TEST(KitMenuFont, LettersKeepTheFontsSpacing)
{
    const auto fonts = contentkit::WriteFrontEndFonts();
    ASSERT_FALSE(fonts.empty()) << "the kit needs DejaVu Sans";
    KitFont font{fonts[0].bytes};
    font.mapWidth = uint16_t(uint8_t(font.bytes[5244]) | uint8_t(font.bytes[5245]) << 8);
    // The ink gap between two letters drawn as the font draws them: the
    // cell at the pen plus its offset, the pen moved on by the advance.
    for (const char* word : {"Options", "Cancel", "Virtualisation", "Profiles", "Quit", "Kaelor", "Brightness"})
    {
        int pen = 0, lastInk = 0;
        for (const char* c = word; *c; ++c)
        {
            const auto [first, last] = font.Ink(*c);
            const int left = pen + font.Offset(*c) + first;
            if (c != word)
            {
                EXPECT_LE(left - lastInk, 3) << word << ": the gap before '" << *c << "'";
                EXPECT_GE(left - lastInk, -1) << word << ": '" << *c << "' runs into the letter before";
            }
            lastInk = pen + font.Offset(*c) + last;
            pen += font.Advance(*c);
        }
    }
}
}  // namespace
