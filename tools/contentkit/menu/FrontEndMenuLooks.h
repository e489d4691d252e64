#pragma once
// Folder-private: how the kit's front-end packages look. The colours of each
// focus state, the templates every package holds (buttons, list rows, check
// boxes, key cells, the slider's parts, the edit box's field and caret, the
// pointer) and the elements of pages (texts, images, backdrops).

#include "contentkit/menu/MenuPackageWriter.h"

#include <cstdint>
#include <string>
#include <vector>

namespace contentkit
{
namespace menulooks
{
struct Rgba
{
    uint8_t r, g, b, a;
};

struct Box
{
    int left, top, right, bottom;
};

/// The two pixmap fonts: one for labels, one for titles, each rasterised at
/// the height its texts are drawn at (page units; one texel a unit at
/// 640 x 480), so their letters are drawn texel for pixel.
constexpr const char* kFontName = "KOOSans";
constexpr const char* kTitleFontName = "KOOSansTitle";
constexpr int kLabelHeight = 14, kTitleHeight = 22;
/// Cells wide enough for the font's widest letter at those heights.
constexpr uint8_t kLabelCellWidth = 12, kTitleCellWidth = 18;
/// Sizes of the templates (page units).
constexpr int kRowHeight = 22;
constexpr int kButtonWidth = 140, kSmallWidth = 96, kCheckWidth = 110, kCellWidthUnits = 116;
constexpr int kFieldWidth = 180, kTrackWidth = 160, kThumbWidth = 10, kThumbHeight = 16;
constexpr int kSaveRowWidth = 320;
/// Where a check box's label starts, right of its mark.
constexpr int kCheckLabelLeft = 22;
/// The edit box's text inside its field.
constexpr Box kFieldText{6, 4, kFieldWidth - 6, 18};

/// The text colour of page texts and titles.
constexpr Rgba kTextColour{200, 204, 214, 255}, kTitleColour{240, 214, 150, 255};
/// Page backdrops: opaque in the front end, see-through over play.
constexpr Rgba kOpaqueBackdrop{14, 18, 28, 255}, kSeeThroughBackdrop{8, 10, 16, 190};
/// A message box's background.
constexpr Rgba kBoxBackground{26, 30, 42, 245};
/// Marks and decorations: the active tab's bar, a faint band.
constexpr Rgba kAmber{235, 175, 45, 255}, kFaint{255, 255, 255, 18}, kThumbnailFrame{40, 44, 56, 255};

/// A text element of a page: its box, the height of its letters, its
/// alignment (LEFT, CENTER, RIGHT; AUTOSIZED for a box's texts) and colour.
MenuNode PageText(const std::string& name, Box box, int height, const std::string& alignment, Rgba colour,
                  bool autosized = false);
/// An image element of a page drawn with the white material in a colour.
MenuNode PageImage(const std::string& name, Box box, Rgba colour);

/// The materials of a package: "M_White" and "M_Pointer".
MenuNode Materials();
/// The templates every package holds: "B_Item" and "B_Small" (buttons and
/// list rows), "X_Check" (check boxes), "X_Cell" (key cells), "B_SaveRow"
/// (save list rows with their "Caption", "Time" and "Pct" texts),
/// "A_Track" and "A_Thumb" (slider parts), "A_Field" and "A_Caret" (the
/// edit box) and the pointer "C_Default".
std::vector<MenuNode> Templates();
/// The width of the template an item of kind shows ('B' buttons: small or
/// not).
int TemplateWidth(const std::string& name);

/// The arrow the pointer shows: a 32-bit TGA with its alpha.
std::string PointerTexture();
/// The save and load pages' picture of a save point's display index n.
std::string SavePointThumbnail(int n);
/// A white 2 x 2 texture.
std::string WhiteTexture();
}  // namespace menulooks
}  // namespace contentkit
