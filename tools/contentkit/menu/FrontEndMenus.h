#pragma once
// The front end's three menu packages as the kit writes them: every page the
// PC front end shows with the items it finds by name, a label text beside
// the rows that need one, and the templates the items show: buttons and
// list rows (a plate and a label), check boxes (a mark, a plate and a
// label), key cells, the slider's track and thumb, the edit box's field
// (a plate and the text typed) and caret, the pointer "C_Default". Every
// template has a look per focus state: plain, pressed (orange plate),
// disabled (dim label), focused (amber plate, dark label) and under the
// pointer (lighter plate, white label); a check box's mark is lit while it
// is checked. Full pages lie on a backdrop: opaque in the front end,
// see-through over play. Items are linked to their neighbours by rows
// (left and right within a row, up and down to the nearest item of the
// next row); the first linked item is the default unless a page names
// another. Labels are 14 units high, titles 22; the pages are 640 x 480.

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

/// The pixmap fonts the texts of the packages name, "Menu/Fonts/KOOSans.mft"
/// (labels, 14 units high) and "Menu/Fonts/KOOSansTitle.mft" (titles, 22):
/// DejaVu Sans rasterised at those heights, each glyph with the font's own
/// advance. Empty (and the texts draw nothing) when the TrueType file
/// cannot be read.
struct MenuFile
{
    std::string path;   ///< "Menu/..." as the front end reads it
    std::string bytes;  ///< the file
};
using MenuFontFile = MenuFile;
std::vector<MenuFontFile> WriteFrontEndFonts();

/// Every file the front end reads from "Menu": the packages, their font and
/// the textures their materials name (a plain white one and the pointer's
/// arrow).
std::vector<MenuFile> WriteFrontEndMenuFiles();

/// Adds every file of WriteFrontEndMenuFiles (members named in lower case,
/// as the front end looks them up).
void AddFrontEndMenus(FrontEndPackWriter* pack);

/// Local settings sections for the pages (the texts and labels of every
/// item, keyed by item name) and the message boxes ("Text", button labels,
/// the timed box's "Line4" formats).
std::string FrontEndMenuTexts();

/// An item of a page as the kit lays it out, in page units (pixels at
/// 640 x 480): its kind (B button, C check box or key cell, T text, I image,
/// E edit box, L list, S slider), its whole box (a slider's track and
/// thumb; a list's rows) and the box its label or text is drawn in (empty
/// for images, lists and sliders; an edit box's typed text).
struct MenuItemBox
{
    char kind;
    std::string name;
    int left, top, right, bottom;
    int labelLeft, labelTop, labelRight, labelBottom;
};
/// The items of a page of the three packages; empty for another name.
std::vector<MenuItemBox> FrontEndPageItems(const std::string& page);

/// The menu text banks the scripts name their pages and boxes by: the
/// in-game bank 0x0B00411F (text 0 the pre-in-game page, 4 the game-over
/// page, 8 the save question, 10 the save page, 17 and 19 the other boxes the
/// front end recognises) and the main-menu bank 0x0B0041D2 (text 0 the main
/// page), written as one text list under listKey.
constexpr uint32_t kInGameMenuBank = 0x0B00411Fu, kMainMenuBank = 0x0B0041D2u;
void AddMenuTextBanks(ContainerWriter& container, uint32_t listKey);

}  // namespace contentkit
