#pragma once
// The front end's three menu packages as the kit writes them: every page the
// PC front end shows with the items it finds by name, one button template
// per package, and the pointer cursor "C_Default" in the common package.
// Items are stacked in a column and linked up and down in order; the first
// focusable is the default. The message boxes hold "BlackRectangle", "Text",
// "Line4" (timed box) and their buttons; the Yes/No box's text and buttons
// span x 230 to 410, 20 units high.

#include <cstdint>
#include <string>
#include <vector>

namespace contentkit
{

class FrontEndPackWriter;
class ContainerWriter;

struct MenuPackageFile
{
    std::string path;    ///< "Menu/<file>" as the front end loads it
    std::string markup;  ///< the ".MGM" text
};

/// "Menu/KOO4Common.MGM", "Menu/KOO4MainMenu.MGM", "Menu/KOO4InGameMenu.MGM".
std::vector<MenuPackageFile> WriteFrontEndMenus();

/// The pixmap font every text of the packages names, "Menu/Fonts/KOOSans.mft":
/// DejaVu Sans rasterised into 12 x 16 cells. Empty (and the texts draw
/// nothing) when the TrueType file cannot be read.
struct MenuFontFile
{
    std::string path;   ///< "Menu/Fonts/<name>.mft"
    std::string bytes;  ///< the ".mft" file
};
std::vector<MenuFontFile> WriteFrontEndFonts();

/// Adds the three packages and their font (members named in lower case, as
/// the front end looks them up) and the boxes' background texture
/// "menu/black.bmp".
void AddFrontEndMenus(FrontEndPackWriter* pack);

/// Local settings sections for the pages (labels keyed by item name) and the
/// message boxes ("Text", button labels, the timed box's "Line4" formats).
std::string FrontEndMenuTexts();

/// The menu text banks the scripts name their pages and boxes by: the
/// in-game bank 0x0B00411F (text 0 the pre-in-game page, 4 the game-over
/// page, 8 the save question, 10 the save page, 17 and 19 the other boxes the
/// front end recognises) and the main-menu bank 0x0B0041D2 (text 0 the main
/// page), written as one text list under listKey.
constexpr uint32_t kInGameMenuBank = 0x0B00411Fu, kMainMenuBank = 0x0B0041D2u;
void AddMenuTextBanks(ContainerWriter& container, uint32_t listKey);

}  // namespace contentkit
