/*
 * Builds the menu nodes and small textures that give the kit's menu packages their look. Lists of
 * colours, one per focus state, are turned into keyframes by the stated image and text helpers,
 * and the template functions combine those into areas. Page elements take the same path with a
 * single keyframe. Positions in a colour list matter, since the index alone sets the frame of a
 * state. The textures are computed in code, and the material regions repeat their pixel sizes.
 */
#include "contentkit/menu/FrontEndMenuLooks.h"

#include "contentkit/TextureWriter.h"

#include <array>

namespace contentkit
{
namespace menulooks
{
namespace
{
/// The focus states of a template in frame order (ENABLED, PRESSED,
/// DISABLED, SELECTED, OVER), then for check boxes the same checked.
using Looks = std::vector<Rgba>;

constexpr Rgba kClear{255, 255, 255, 0};
constexpr int kPointerWidth = 12, kPointerHeight = 18;
constexpr Rgba kDark{22, 18, 10, 255};
// PRESSED and SELECTED have bright plates, which is why the labels below turn dark in those two
// places. A change to one list usually needs the matching entry of the other.
const Looks kPlates{{255, 255, 255, 22}, {240, 130, 30, 240}, kClear, {235, 175, 45, 235}, {255, 255, 255, 70}};
const Looks kLabels{{212, 214, 220, 255}, kDark, {96, 98, 104, 255}, kDark, {255, 255, 255, 255}};

/// The engine's colour word: red in the lowest byte, alpha in the highest.
uint32_t Word(Rgba c)
{
    // For example, {235, 175, 45, 255} becomes 0xFF2DAFEB. The casts come before the shifts so
    // that alpha is shifted as an unsigned value.
    return uint32_t(c.r) | uint32_t(c.g) << 8 | uint32_t(c.b) << 16 | uint32_t(c.a) << 24;
}

std::vector<MenuNode> RectValues(Box b)
{
    return {MenuValue("LEFT", std::to_string(b.left)), MenuValue("RIGHT", std::to_string(b.right)),
            MenuValue("TOP", std::to_string(b.top)), MenuValue("BOTTOM", std::to_string(b.bottom))};
}

std::vector<MenuNode> ImageState(Box b, Rgba c)
{
    std::vector<MenuNode> values;
    // COLOR1 to COLOR4 all receive the same word, as a decimal number.
    for (int i = 1; i <= 4; ++i) values.push_back(MenuValue("COLOR" + std::to_string(i), std::to_string(Word(c))));
    for (MenuNode& v : RectValues(b)) values.push_back(std::move(v));
    return values;
}

std::vector<MenuNode> TextState(Box b, Rgba c, int height)
{
    // Texts spell their colour as four decimals, such as "22 18 10 255", whereas images use one
    // packed word.
    const std::string colour = std::to_string(c.r) + " " + std::to_string(c.g) + " " + std::to_string(c.b) + " " +
                               std::to_string(c.a);
    std::vector<MenuNode> values{MenuValue("COLOR", colour), MenuValue("HEIGHT", std::to_string(height))};
    for (MenuNode& v : RectValues(b)) values.push_back(std::move(v));
    return values;
}

/// A template image with a look per state (state i at frame 10 i).
MenuNode StatedImage(const std::string& name, Box b, const Looks& looks)
{
    std::vector<MenuNode> keys;
    // Five looks land on frames 0 to 40, and the ten of a check box on 0 to 90.
    for (size_t i = 0; i < looks.size(); ++i) keys.push_back(MenuKeyframe(int32_t(10 * i), "None", ImageState(b, looks[i])));
    return MenuElement("IMAGE", name, std::move(keys), {MenuValue("MATERIAL", "M_White")});
}

/// A template text (the label the instance puts in) with a look per state.
MenuNode StatedText(const std::string& name, Box b, const Looks& looks, const std::string& alignment)
{
    std::vector<MenuNode> keys;
    for (size_t i = 0; i < looks.size(); ++i)
        keys.push_back(MenuKeyframe(int32_t(10 * i), "None", TextState(b, looks[i], kLabelHeight)));
    return MenuElement("TEXT", name, std::move(keys),
                       {MenuValue("FONT", kFontName), MenuValue("ALIGNMENT", alignment), MenuValue("STRING", " ")});
}

/// The looks twice: unchecked, then checked with the given changes.
Looks Checked(const Looks& unchecked, const Looks& checked)
{
    // The unchecked list must hold all five states. With fewer, the checked looks would slide
    // forward to frames below 50 and show for the wrong state.
    Looks all = unchecked;
    all.insert(all.end(), checked.begin(), checked.end());
    return all;
}

MenuNode Button(const std::string& name, int width)
{
    // The label box runs from 4 to 18, which is exactly the label height of 14, and keeps 4 units
    // free at either side: 4 to 136 for a width of 140.
    const Box box{0, 0, width, kRowHeight};
    return MenuArea("BUTTON", name, 10,
                    {StatedImage("Plate", box, kPlates), StatedText("Label", {4, 4, width - 4, 18}, kLabels, "CENTER")});
}

MenuNode CheckBox()
{
    // The mark is two nested squares, a frame from 4 to 16 and a fill from 6 to 14 across. Only
    // the fill changes its colours when checked; plate, frame and label repeat theirs so that
    // every part has ten keyframes.
    const Box box{0, 0, kCheckWidth, kRowHeight};
    const Looks frames{{150, 154, 164, 255}, {240, 130, 30, 255}, {70, 72, 78, 255}, {235, 175, 45, 255},
                       {255, 255, 255, 255}};
    const Looks empty(5, Rgba{16, 20, 30, 255});
    const Looks lit{{250, 226, 150, 255}, {250, 226, 150, 255}, {120, 112, 90, 255}, {250, 226, 150, 255},
                    {250, 226, 150, 255}};
    return MenuArea("CHECKBOX", "X_Check", 10,
                    {StatedImage("Plate", box, Checked(kPlates, kPlates)),
                     StatedImage("MarkFrame", {4, 5, 16, 17}, Checked(frames, frames)),
                     StatedImage("MarkFill", {6, 7, 14, 15}, Checked(empty, lit)),
                     StatedText("Label", {kCheckLabelLeft, 4, kCheckWidth - 2, 18}, Checked(kLabels, kLabels), "LEFT")});
}

/// A key cell: a check box whose checked state marks the cell being bound.
MenuNode KeyCell()
{
    const Box box{0, 0, kCellWidthUnits, kRowHeight};
    // Here the plate itself shows the checked state, as the cell has no mark; the labels change
    // along with it to stay readable on the bluish plate.
    const Looks marked{{70, 110, 170, 220}, {240, 130, 30, 240}, {50, 60, 80, 160}, {235, 175, 45, 235},
                       {100, 140, 200, 230}};
    const Looks markedLabels{{255, 255, 255, 255}, kDark, {140, 140, 150, 255}, kDark, {255, 255, 255, 255}};
    return MenuArea("CHECKBOX", "X_Cell", 10,
                    {StatedImage("Plate", box, Checked(kPlates, marked)),
                     StatedText("Label", {4, 4, kCellWidthUnits - 4, 18}, Checked(kLabels, markedLabels), "CENTER")});
}

MenuNode SaveRow()
{
    // Three text columns share the row of 320 units: 6 to 200, 204 to 262 and 266 to 314. They
    // leave gaps of 4 between them, so widening one means moving its neighbours.
    const Box box{0, 0, kSaveRowWidth, kRowHeight};
    return MenuArea("BUTTON", "B_SaveRow", 10,
                    {StatedImage("Plate", box, kPlates), StatedText("Caption", {6, 4, 200, 18}, kLabels, "LEFT"),
                     StatedText("Time", {204, 4, 262, 18}, kLabels, "RIGHT"),
                     StatedText("Pct", {266, 4, kSaveRowWidth - 6, 18}, kLabels, "RIGHT")});
}

std::vector<MenuNode> SliderParts()
{
    // The bar looks the same for ENABLED and SELECTED, and for PRESSED and OVER; the knob has a
    // distinct colour for each state.
    const Looks track{{96, 102, 118, 255}, {130, 136, 152, 255}, {46, 48, 54, 255}, {96, 102, 118, 255},
                      {130, 136, 152, 255}};
    const Looks thumb{{200, 202, 210, 255}, {240, 130, 30, 255}, {70, 72, 78, 255}, {235, 175, 45, 255},
                      {255, 255, 255, 255}};
    return {MenuArea("BUTTON", "A_Track", 10, {StatedImage("Bar", {0, 0, kTrackWidth, 6}, track)}),
            MenuArea("BUTTON", "A_Thumb", 10, {StatedImage("Knob", {0, 0, kThumbWidth, kThumbHeight}, thumb)})};
}

/// The edit box's field (its text shows what is typed) and its caret, a bar
/// placed where the edit box draws it: at the text's foot after the typed
/// characters before the caret.
std::vector<MenuNode> EditParts()
{
    const Looks plates{{36, 42, 58, 255}, {90, 72, 24, 255}, {28, 28, 30, 255}, {90, 72, 24, 255},
                       {56, 64, 84, 255}};
    const Looks lines{{120, 126, 140, 255}, kAmber, {60, 60, 64, 255}, kAmber, {200, 204, 214, 255}};
    const Looks texts(5, Rgba{255, 255, 255, 255});
    // The box is {6, 4, 174, 18}, so the caret bar becomes {6, -10, 8, 4}. It is raised by one
    // letter height because the edit box places it from the foot of the text; without the shift it
    // would hang below the letters.
    const Box b = kFieldText;
    return {MenuArea("BUTTON", "A_Field", 10,
                     {StatedImage("Plate", {0, 0, kFieldWidth, kRowHeight}, plates),
                      StatedImage("Line", {0, kRowHeight - 2, kFieldWidth, kRowHeight}, lines),
                      StatedText("FieldText", b, texts, "LEFT")}),
            MenuArea("AREA", "A_Caret", 10,
                     {PageImage("CaretBar", {b.left, b.top - kLabelHeight, b.left + 2, b.bottom - kLabelHeight},
                                {255, 255, 255, 255})})};
}

MenuNode Pointer()
{
    const MenuNode arrow = MenuElement("IMAGE", "Arrow",
                                       {MenuKeyframe(0, "None", ImageState({0, 0, kPointerWidth, kPointerHeight},
                                                                           {255, 255, 255, 255}))},
                                       {MenuValue("MATERIAL", "M_Pointer")});
    // The hotspot 0 0 is the arrow's tip, the first point of the outline in InArrow. Moving the
    // tip means changing both.
    return MenuArea("CURSOR", "C_Default", 10, {arrow}, {MenuValue("HOTSPOT", "0 0")});
}

/// Whether the pixel centre (x, y) lies in the arrow's outline.
bool InArrow(float x, float y)
{
    // The corners in order, in pixels with y growing downwards. The list is closed by the loop, so
    // the first point is not repeated.
    static constexpr std::array<std::array<float, 2>, 7> kPoints{
        {{0, 0}, {0, 14}, {3.5f, 11}, {6.5f, 17}, {8.5f, 16}, {5.5f, 10}, {10, 10}}};
    bool inside = false;
    // j trails i by one and starts at the last point, which brings in the closing edge.
    for (size_t i = 0, j = kPoints.size() - 1; i < kPoints.size(); j = i++)
    {
        const auto& a = kPoints[i];
        const auto& b = kPoints[j];
        // Even-odd rule: each edge crossed to the right of the point flips the result. For (0.5,
        // 5) only the edge from (10, 10) to (0, 0) counts, crossing at x = 5, so the point is
        // inside; for (6, 5) none does. Horizontal edges fail the first test, which keeps the
        // division from having a zero divisor.
        if ((a[1] > y) != (b[1] > y) && x < (b[0] - a[0]) * (y - a[1]) / (b[1] - a[1]) + a[0]) inside = !inside;
    }
    return inside;
}
}  // namespace

MenuNode PageText(const std::string& name, Box box, int height, const std::string& alignment, Rgba colour,
                  bool autosized)
{
    // The height picks the font: 22 and above takes the title font, anything lower the label font.
    // Each font is rasterised for one height, so values in between would be drawn scaled.
    std::vector<MenuNode> values{MenuValue("FONT", height >= kTitleHeight ? kTitleFontName : kFontName),
                                 MenuValue("ALIGNMENT", alignment)};
    if (autosized) values.push_back(MenuValue("AUTOSIZED", "1"));
    values.push_back(MenuValue("STRING", " "));
    return MenuElement("TEXT", name, {MenuKeyframe(0, "None", TextState(box, colour, height))}, std::move(values));
}

MenuNode PageImage(const std::string& name, Box box, Rgba colour)
{
    return MenuElement("IMAGE", name, {MenuKeyframe(0, "None", ImageState(box, colour))},
                       {MenuValue("MATERIAL", "M_White")});
}

MenuNode Materials()
{
    // The region is the part of the image drawn (texels): the whole image.
    const auto material = [](const char* name, const char* file, const std::string& region) {
        // The region must agree with the size of the texture: 2 x 2 as in WhiteTexture, and the
        // pointer constants that PointerTexture uses too.
        return MenuNode{"M", "", {MenuValue("NAME", name),
                                  MenuNode{"STAGE", "", {MenuValue("FILE", file), MenuValue("REGION", region)}}}};
    };
    return MenuNode{"MATERIALS", "",
                    {material("M_White", "White.bmp", "0 0 2 2"),
                     material("M_Pointer", "Pointer.tga",
                              "0 0 " + std::to_string(kPointerWidth) + " " + std::to_string(kPointerHeight))}};
}

std::vector<MenuNode> Templates()
{
    std::vector<MenuNode> areas{Button("B_Item", kButtonWidth), Button("B_Small", kSmallWidth), CheckBox(), KeyCell(),
                                SaveRow()};
    // The parts are taken by value because the elements of an initializer list are const; moving
    // the nodes out needs a copy of the vector.
    for (std::vector<MenuNode> parts : {SliderParts(), EditParts()})
        for (MenuNode& part : parts) areas.push_back(std::move(part));
    areas.push_back(Pointer());
    return areas;
}

int TemplateWidth(const std::string& name)
{
    if (name == "B_Small") return kSmallWidth;
    if (name == "X_Check") return kCheckWidth;
    if (name == "X_Cell") return kCellWidthUnits;
    if (name == "B_SaveRow") return kSaveRowWidth;
    // B_Item and any unknown name end here, so a new template of another width needs its own line
    // above.
    return kButtonWidth;
}

std::string PointerTexture()
{
    constexpr int kW = kPointerWidth, kH = kPointerHeight;
    std::string pixels;
    for (int row = kH - 1; row >= 0; --row)  // bottom row first
        for (int x = 0; x < kW; ++x)
        {
            // Samples at the pixel centre, so that whole-number corners of the outline do not fall
            // on the sample points.
            const float cx = float(x) + 0.5f, cy = float(row) + 0.5f;
            bool edge = false;
            // An opaque pixel is one whose own centre or one of its eight neighbours lies in the
            // arrow. This grows the shape by a pixel.
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) edge = edge || InArrow(cx + float(dx), cy + float(dy));
            const bool inside = InArrow(cx, cy);
            // Inside is white, the grown rim black, the rest transparent. The top left pixel has
            // its centre (0.5, 0.5) just on the slanted edge, which counts as outside, but the one
            // below it is inside, so it becomes a black rim pixel.
            const uint8_t shade = inside ? 255 : 0, alpha = inside || edge ? 255 : 0;
            pixels += {char(shade), char(shade), char(shade), char(alpha)};
        }
    return WriteTga(kW, kH, 32, pixels);
}

std::string SavePointThumbnail(int n)
{
    // An uncompressed 32-bit DDS (A8R8G8B8) of 4 x 4 texels, one shade of
    // blue per save point.
    constexpr uint32_t kSide = 4;
    std::string out = "DDS ";
    // Writes the low byte first. The 31 words put below make up the 124 header bytes, so the
    // texels start at byte 128 and the whole file has 192 bytes.
    const auto put = [&out](uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(char(v >> (8 * i)));
    };
    put(124);                 // header size
    put(0x1007);              // caps, height, width, pixel format
    put(kSide), put(kSide);   // height, width
    put(0), put(0), put(0);   // pitch, depth, levels
    for (int i = 0; i < 11; ++i) put(0);
    put(32), put(0x41), put(0), put(32);                          // format: RGB with alpha, 32 bits
    put(0x00FF0000u), put(0x0000FF00u), put(0x000000FFu), put(0xFF000000u);  // masks
    put(0x1000), put(0), put(0), put(0), put(0);                  // caps: a texture
    // Goes up by 3 per index from 96 and wraps within 96 to 255: 0 gives 96, 53 gives 255 and 54
    // gives 98. Indices 0 to 159 all get different shades.
    const uint8_t blue = uint8_t(96 + (n * 3) % 160);
    // Bytes in the order blue, green, red, alpha, as the masks above declare; index 0 gives 96,
    // 48, 32, 255.
    for (uint32_t t = 0; t < kSide * kSide; ++t) out += {char(blue), char(blue / 2), char(32), char(0xFF)};
    return out;
}

std::string WhiteTexture()
{
    const std::string row = std::string(2 * 3, char(0xFF)) + std::string(2, '\0');  // rows padded to 4 bytes
    // Both rows are equal, so the row order of the format makes no difference here.
    return WriteBmp(2, 2, 24, row + row);
}
}  // namespace menulooks
}  // namespace contentkit
