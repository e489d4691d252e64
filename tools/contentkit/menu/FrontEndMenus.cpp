/*
 * Builds the front end's menu pages in code and turns them into three markup packages, plus the
 * fonts, textures and text banks that go with them. Page functions drive a PageBuilder, which
 * records items with absolute boxes and row numbers. Package converts those pages to node trees,
 * working out keyboard neighbours and the default item from the rows and positions, and appends
 * the shared templates. FrontEndPageItems runs the same page functions, so the boxes it reports
 * agree with the written markup. WriteFrontEndMenuFiles gathers the outputs in a fixed order and
 * AddFrontEndMenus stores them under lower-case names.
 */
#include "contentkit/menu/FrontEndMenus.h"

#include "contentkit/FontRasteriser.h"
#include "contentkit/TextWriter.h"
#include "contentkit/frontend/FrontEndPackWriter.h"
#include "contentkit/menu/FrontEndMenuLooks.h"
#include "contentkit/menu/MenuFontWriter.h"
#include "contentkit/menu/MenuPackageWriter.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace contentkit
{
namespace
{
using namespace menulooks;

// An absolute path on the building machine. Where it can't be opened, WriteFrontEndFonts returns
// nothing and the other menu files are still written, without fonts.
constexpr const char* kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
// Page coordinates run over 640 by 480 units. Package passes the same size to MenuPackage as
// literals, so a change here has to be made there and in the backdrop's height too.
constexpr int kPageWidth = 640;

/// One item of a page. Focusable items with a row are linked to their
/// neighbours by rows; texts carry their looks.
struct Item
{
    // Selects the node type in ItemNode and FocusableNode and the label inset in BoxOf. A new
    // letter needs a case in each, and in Focusable if it can be selected.
    char kind;  ///< B button, C check box, T text, I image, E edit box, L list, S slider
    std::string name;
    Box box;
    // Empty for texts, images, edit boxes and sliders; the last two link to fixed templates in
    // FocusableNode instead.
    std::string area;  ///< the template a button, check box or list shows
    // Only the order of row numbers matters, not their size or any gaps, since neighbours are
    // found by comparing them. An item at -1 gets no neighbours, is nobody's neighbour and is not
    // picked as the fallback default.
    int row = -1;      ///< the neighbour row; -1 for none
    bool isDefault = false;
    int height = kLabelHeight;
    std::string alignment = "LEFT";
    Rgba colour = kTextColour;
    // Set for the message texts, whose boxes have equal left and right edges, so the box gives a
    // position but no width.
    bool autosized = false;
};

// The order of items carries meaning: it is the order of the elements in the markup, it settles
// ties between equally near neighbours, and it decides which item is the fallback default.
// Neighbours are written as names, so focusable names must be unique within a page.
struct Page
{
    std::string name;
    std::vector<Item> items;
};

bool Focusable(char kind)
{
    return kind == 'B' || kind == 'C' || kind == 'E' || kind == 'L' || kind == 'S';
}

/// Builds a page item by item; rows count from 0 in the order they are
/// started.
class PageBuilder
{
public:
    // A null backdrop gives a page without a full-screen image, as the message boxes want.
    // Otherwise the image is the page's first item, ahead of whatever is added later.
    PageBuilder(const std::string& name, const Rgba* backdrop) : m_Page{name, {}}
    {
        if (backdrop) Image("Backdrop", {0, 0, kPageWidth, 480}, *backdrop);
    }
    // Affects items added afterwards. Helpers such as CheckRow call it before adding, so their
    // pages start at row 1 and leave row 0 empty or to the tabs; Column calls it after each button
    // and starts at row 0. Both work because empty rows are skipped.
    void NextRow() { ++m_iRow; }
    void Title(const std::string& name, int y)
    {
        Text(name, {0, y, kPageWidth, y + kTitleHeight}, kTitleHeight, "CENTER", kTitleColour);
    }
    /// A text whose letters sit from top + 4 to top + 18 (a row's label).
    void Label(const std::string& name, int left, int right, int top, const std::string& alignment = "LEFT")
    {
        Text(name, {left, top + 4, right, top + 4 + kLabelHeight}, kLabelHeight, alignment, kTextColour);
    }
    // Leaves the row at -1, so texts stay out of navigation whichever row is current. Image does
    // the same.
    void Text(const std::string& name, Box box, int height, const std::string& alignment, Rgba colour,
              bool autosized = false)
    {
        Item item{'T', name, box, ""};
        item.height = height, item.alignment = alignment, item.colour = colour, item.autosized = autosized;
        m_Page.items.push_back(item);
    }
    void Image(const std::string& name, Box box, Rgba colour)
    {
        Item item{'I', name, box, ""};
        item.colour = colour;
        m_Page.items.push_back(item);
    }
    // The width comes from the template, so the box matches what is shown and the centre distances
    // in VerticalNeighbour are right. With linked false the button is still written to the page
    // but can't be reached through neighbour links.
    void Button(const std::string& name, int x, int y, const std::string& area = "B_Item", bool linked = true)
    {
        Add('B', name, {x, y, x + TemplateWidth(area), y + kRowHeight}, area, linked);
    }
    void Check(const std::string& name, int x, int y, const std::string& area = "X_Check")
    {
        Add('C', name, {x, y, x + TemplateWidth(area), y + kRowHeight}, area, true);
    }
    /// A slider at the row's top: its thumb and track fill the row's middle.
    void Slider(const std::string& name, int x, int y)
    {
        // Splits the spare height equally above and below the thumb. The item's box is therefore
        // shorter than the row and starts lower than the y passed in.
        const int top = y + (kRowHeight - kThumbHeight) / 2;
        Add('S', name, {x, top, x + kTrackWidth, top + kThumbHeight}, "", true);
    }
    void Edit(const std::string& name, int x, int y) { Add('E', name, {x, y, x + kFieldWidth, y + kRowHeight}, "", true); }
    void List(const std::string& name, int x, int y, const std::string& area, int rows)
    {
        // The number of rows is kept only as the box's height; FocusableNode divides by kRowHeight
        // to get it back for BUTTONCOUNT.
        Add('L', name, {x, y, x + TemplateWidth(area), y + kRowHeight * rows}, area, true);
    }
    // Looks only at items already added, so call it after the one it names. It also clears the
    // flag on the others. A name that matches nothing leaves no default, and PageNode then falls
    // back to the first linked item.
    void SetDefault(const std::string& name)
    {
        for (Item& item : m_Page.items) item.isDefault = item.name == name;
    }
    Page Done() { return m_Page; }

private:
    void Add(char kind, const std::string& name, Box box, const std::string& area, bool linked)
    {
        Item item{kind, name, box, area, linked ? m_iRow : -1};
        m_Page.items.push_back(item);
    }

    Page m_Page;
    int m_iRow = 0;
};

/// The neighbour of item in the nearest row above (step -1) or below (+1)
/// that has linked items: the one nearest across.
std::string VerticalNeighbour(const Page& page, const Item& item, int step)
{
    int best = -1, bestRow = -1, bestDistance = 0;
    for (size_t i = 0; i < page.items.size(); ++i)
    {
        const Item& other = page.items[i];
        // The product with step is positive only for rows on the wanted side, so one test serves
        // both directions and also drops the item's own row.
        if (!Focusable(other.kind) || other.row < 0 || (other.row - item.row) * step <= 0) continue;
        // Compares left + right sums, which are twice the centres; the factor doesn't change which
        // is nearest and avoids rounding.
        const int distance = std::abs((other.box.left + other.box.right) - (item.box.left + item.box.right));
        const bool nearerRow = bestRow < 0 || (other.row - bestRow) * step < 0;
        // A nearer row wins whatever its distance across; distance counts only within one row. The
        // strict comparison keeps the earlier item on a tie: on P_SpecialLoad, Back at x 272 is 2
        // * 112 = 224 from both Prev15 (160) and Next15 (384), so its UP is Prev15.
        if (nearerRow || (other.row == bestRow && distance < bestDistance))
            best = int(i), bestRow = other.row, bestDistance = distance;
    }
    return best < 0 ? "" : page.items[size_t(best)].name;
}

/// The neighbour of item in its own row to the left (step -1) or right.
std::string RowNeighbour(const Page& page, const Item& item, int step)
{
    const Item* best = nullptr;
    for (const Item& other : page.items)
    {
        if (!Focusable(other.kind) || other.row != item.row || &other == &item) continue;
        // Works on left edges, so two items of a row with the same left edge can't reach each
        // other. On P_SpecialLoad, going right from 000 at x 160 finds 005 at 272 (112 away)
        // before 010 at 384 (224 away).
        if ((other.box.left - item.box.left) * step <= 0) continue;
        if (!best || std::abs(other.box.left - item.box.left) < std::abs(best->box.left - item.box.left)) best = &other;
    }
    return best ? best->name : "";
}

// Writes all four directions even when there is nothing to go to; an empty name stands for no
// neighbour. There is no wrapping from the last row to the first.
MenuNode Neighbors(const Page& page, const Item& item)
{
    const bool linked = item.row >= 0;
    return MenuNode{"NEIGHBORS",
                    "",
                    {MenuValue("UP", linked ? VerticalNeighbour(page, item, -1) : ""),
                     MenuValue("DOWN", linked ? VerticalNeighbour(page, item, 1) : ""),
                     MenuValue("LEFT", linked ? RowNeighbour(page, item, -1) : ""),
                     MenuValue("RIGHT", linked ? RowNeighbour(page, item, 1) : "")}};
}

// A single keyframe at time 0 that fixes the element's place, with the position as two numbers and
// a space: the first button of P_MainMenu gets "250 130".
MenuNode At(int x, int y)
{
    return MenuKeyframe(0, "None", {MenuValue("POSITION", std::to_string(x) + " " + std::to_string(y))});
}

/// The element of a focusable item (its neighbours and default flag added
/// by the caller).
MenuNode FocusableNode(const std::string& package, const Item& item, std::vector<MenuNode> values)
{
    switch (item.kind)
    {
    case 'B':
    case 'C':
        return MenuElement(item.kind == 'B' ? "BUTTONINST" : "CHECKBOXINST", item.name,
                           {At(item.box.left, item.box.top)},
                           {MenuValue("LABEL", item.name), MenuLink("LINK", package, item.area)});
    case 'E':
        values = {MenuValue("LIMIT", "10"), MenuLink("FIELDLINK", package, "A_Field"),
                  MenuLink("CURSORLINK", package, "A_Caret")};
        return MenuElement("EDITBOX", item.name, {At(item.box.left, item.box.top)}, std::move(values));
    case 'L':
        // Undoes the multiplication in PageBuilder::List: a list made with 5 rows has a box 5 *
        // kRowHeight high and gets BUTTONCOUNT 5.
        values = {MenuValue("BUTTONCOUNT", std::to_string((item.box.bottom - item.box.top) / kRowHeight)),
                  MenuLink("ITEMLINK", package, item.area), MenuLink("HEADERLINK", "", ""),
                  MenuLink("FOOTERLINK", "", "")};
        return MenuElement("LIST", item.name, {At(item.box.left, item.box.top)}, std::move(values));
    // Sliders end up here, since ItemNode has already dealt with texts and images. The range is
    // chosen by item name, so renaming FrequencySlider would change its maximum from 3 to 100.
    default:
        values = {MenuValue("RANGEMIN", "0"), MenuValue("RANGEMAX", item.name == "FrequencySlider" ? "3" : "100"),
                  MenuValue("MARGIN", "0"), MenuValue("ORIENTATION", "HORIZONTAL"), MenuLink("HEADERLINK", "", ""),
                  MenuLink("FOOTERLINK", "", ""), MenuLink("HANDLELINK", package, "A_Thumb"),
                  MenuLink("SURFACELINK", package, "A_Track")};
        return MenuElement("SLIDER", item.name, {At(item.box.left, item.box.top)}, std::move(values));
    }
}

// Texts and images return early, so they get neither neighbours nor a default flag. The whole page
// is needed because neighbours are searched among all its items.
MenuNode ItemNode(const std::string& package, const Page& page, const Item& item, bool isDefault)
{
    if (item.kind == 'T')
        return PageText(item.name, item.box, item.height, item.alignment, item.colour, item.autosized);
    if (item.kind == 'I') return PageImage(item.name, item.box, item.colour);
    MenuNode node = FocusableNode(package, item, {});
    node.children.push_back(Neighbors(page, item));
    if (isDefault) node.children.push_back(MenuValue("DEFAULT", "1"));
    return node;
}

MenuNode PageNode(const std::string& package, const Page& page)
{
    // The explicit defaults have to be looked for before any element is written; otherwise a tab
    // placed ahead of the chosen item would be taken first. P_VideoMenu relies on this: Basic
    // comes before ResolutionSlider, yet the slider is the default.
    bool chosen = false;
    for (const Item& item : page.items) chosen = chosen || item.isDefault;
    std::vector<MenuNode> elements;
    for (const Item& item : page.items)
    {
        // Can be true once at most, because chosen is set straight afterwards. A page with no
        // linked item, such as P_MessageBoxInfo, ends up without a default.
        const bool first = !chosen && Focusable(item.kind) && item.row >= 0;
        chosen = chosen || first;
        elements.push_back(ItemNode(package, page, item, item.isDefault || first));
    }
    return MenuArea("PAGE", page.name, 20, std::move(elements));
}

// ------------------------------------------------------------------ layouts

constexpr int kColumnX = 250, kLabelLeft = 80, kLabelRight = 250, kControlX = 260;

/// Buttons in a column under a title, one row each; the hidden ones below
/// them, out of the rows.
Page Column(const std::string& name, const Rgba* backdrop, int top, const std::vector<std::string>& buttons,
            const std::vector<std::string>& hidden = {})
{
    PageBuilder b(name, backdrop);
    b.Title("PageTitle", top - 70);
    // The row advances together with the index, so each button has a row of its own and UP and
    // DOWN walk the column.
    for (size_t i = 0; i < buttons.size(); ++i, b.NextRow()) b.Button(buttons[i], kColumnX, top + int(i) * 34);
    // Hidden buttons carry on at the same pitch but unlinked. P_MainMenu has six buttons from y
    // 130, so SpecialLoad lands at 130 + 6 * 34 = 334.
    for (size_t i = 0; i < hidden.size(); ++i)
        b.Button(hidden[i], kColumnX, top + int(buttons.size() + i) * 34, "B_Item", false);
    return b.Done();
}

/// The bottom row of an option page.
void DefaultsAndBack(PageBuilder& b, int y)
{
    // One new row for both buttons, so LEFT and RIGHT move between them. The row must be started
    // after the page's other controls for DOWN to arrive here last.
    b.NextRow();
    b.Button("DefaultSettings", 160, y);
    b.Button("Back", 340, y);
}

/// A row of check boxes after the row's label.
void CheckRow(PageBuilder& b, const std::string& label, int y, const std::vector<std::string>& checks, int x = kControlX,
              int step = 120)
{
    // Starts its own row, so callers must not call NextRow first for it. With the default x and
    // step the boxes stand at 260, 380 and 500.
    b.NextRow();
    b.Label(label, kLabelLeft, kLabelRight, y);
    for (size_t i = 0; i < checks.size(); ++i) b.Check(checks[i], x + int(i) * step, y);
}

/// A slider row: label, slider and the text showing its value.
void SliderRow(PageBuilder& b, const std::string& label, const std::string& slider, const std::string& value, int y,
               int x = kControlX, int valueWidth = 60)
{
    b.NextRow();
    b.Label(label, kLabelLeft, kLabelRight, y);
    b.Slider(slider, x, y);
    // The value text starts 16 units after the track. Being a text, it leaves the slider as the
    // row's only linked item.
    b.Label(value, x + kTrackWidth + 16, x + kTrackWidth + 16 + valueWidth, y);
}

Page SoundsPage()
{
    PageBuilder b("P_SoundsMenu", &kOpaqueBackdrop);
    b.Title("PageTitle", 40);
    SliderRow(b, "MusicLabel", "MusicSlider", "MusicVal", 100);
    SliderRow(b, "VoicesLabel", "VoicesSlider", "VoicesVal", 134);
    SliderRow(b, "EffectsLabel", "EffectsSlider", "EffectsVal", 168);
    CheckRow(b, "3DAudioLabel", 214, {"3DAudioOn", "3DAudioOff"});
    CheckRow(b, "EAXLabel", 248, {"EAXOn", "EAXOff"});
    CheckRow(b, "VirtualizationLabel", 282, {"VirtualizationNone", "VirtualizationLight", "VirtualizationFull"});
    DefaultsAndBack(b, 400);
    return b.Done();
}

/// Two tab buttons side by side under the page's title.
constexpr int kFirstTab = 216, kSecondTab = 328;
// Doesn't start a row, so called first on a page it puts both tabs in row 0, above the option
// rows.
void Tabs(PageBuilder& b, const std::string& first, const std::string& second, int y)
{
    b.Button(first, kFirstTab, y, "B_Small");
    b.Button(second, kSecondTab, y, "B_Small");
}

Page VideoPage()
{
    PageBuilder b("P_VideoMenu", &kOpaqueBackdrop);
    b.Title("PageTitle", 30);
    Tabs(b, "Basic", "Effects", 70);
    // Three-unit strips below the tabs, taking their left edge and width from the same constants
    // so that they move with them.
    b.Image("ShmueButton2", {kFirstTab, 94, kFirstTab + kSmallWidth, 97}, kAmber);
    b.Image("ShmueButton", {kSecondTab, 94, kSecondTab + kSmallWidth, 97}, kAmber);
    SliderRow(b, "ResolutionLabel", "ResolutionSlider", "ResolutionVal", 112, kControlX, 120);
    SliderRow(b, "GammaLabel", "GammaSlider", "GammaVal", 146);
    // Without this the page would open on the Basic tab, the first linked item.
    b.SetDefault("ResolutionSlider");
    for (int r = 1; r <= 4; ++r)
    {
        const std::string row = "Item" + std::to_string(r);
        // Continues the 34-unit pitch of the sliders above: the four rows come out at y 180, 214,
        // 248 and 282.
        CheckRow(b, row + "_Label", 146 + 34 * r, {row + "_Choice1", row + "_Choice2", row + "_Choice3"});
    }
    DefaultsAndBack(b, 400);
    // Unlinked, so although it stands at the same height as DefaultSettings and Back, it is not
    // among their neighbours.
    b.Button("Advanced", 520, 400, "B_Small", false);
    return b.Done();
}

Page ControlsPage()
{
    PageBuilder b("P_ControlsMenu", &kOpaqueBackdrop);
    b.Title("Title", 10);
    Tabs(b, "Keyboard", "Gamepad", 44);
    // The two key columns are 10 units apart and the six rows 26 apart, from y 102 to 232. The
    // panel, the labels and the ActionDown button below (102 + 6 * 26 = 258) all follow from these
    // values.
    constexpr int kFirst = 290, kSecond = kFirst + kCellWidthUnits + 10, kTop = 102, kPitch = 26;
    // Backs the second key column with a margin of 4 on each side; its bottom is reckoned from the
    // sixth row, at 5 * kPitch below the first.
    b.Image("BlackRectangle3", {kSecond - 4, kTop - 4, kSecond + kCellWidthUnits + 4, kTop + 5 * kPitch + kRowHeight + 4},
            kFaint);
    b.NextRow();
    // Centred over both key columns together: the sum is twice their common centre, and half a
    // button's width is taken off. ActionDown uses the same formula.
    b.Button("ActionUp", (kFirst + kSecond + kCellWidthUnits - kSmallWidth) / 2, 76, "B_Small");
    for (int r = 1; r <= 6; ++r)
    {
        const std::string row = std::to_string(r);
        const int y = kTop + (r - 1) * kPitch;
        b.NextRow();
        b.Label("Action_" + row, kLabelLeft, 280, y);
        b.Check("Key_" + row + "_1", kFirst, y, "X_Cell");
        b.Check("Key_" + row + "_2", kSecond, y, "X_Cell");
    }
    b.NextRow();
    b.Button("ActionDown", (kFirst + kSecond + kCellWidthUnits - kSmallWidth) / 2, kTop + 6 * kPitch, "B_Small");
    SliderRow(b, "MouseLabel", "MouseSlider", "MouseVal", 296, kFirst);
    CheckRow(b, "FreeLookLabel", 326, {"FLNormal", "FLInverted"}, kFirst);
    CheckRow(b, "NavigationLabel", 356, {"NavNormal", "NavInverted"}, kFirst);
    DefaultsAndBack(b, 410);
    b.SetDefault("Key_1_1");
    return b.Done();
}

Page GameOptionsPage()
{
    PageBuilder b("P_GameOptions", &kOpaqueBackdrop);
    b.Title("PageTitle", 40);
    CheckRow(b, "Tutorials", 100, {"TutorialsOn", "TutorialsOff"});
    SliderRow(b, "FrequencyLabel", "FrequencySlider", "FrequencyVal", 134, kControlX, 90);
    DefaultsAndBack(b, 400);
    // The package's debugging switches, which the page never offers.
    int y = 200;
    for (const char* name : {"SetupMenu", "Cheats", "Interface", "WorkInProgress"})
    {
        CheckRow(b, name, y, {std::string(name) + "On", std::string(name) + "Off"});
        y += 34;
    }
    return b.Done();
}

Page AdvancedVideoPage()
{
    PageBuilder b("P_VideoAdvanced", &kOpaqueBackdrop);
    b.Title("PageTitle", 30);
    int y = 76;
    for (const char* name : {"Pinch", "SmartBlur", "ColorDiffusion", "MotionSmooth", "MotionBlur", "Lightmaps",
                             "HaloOcclusion"})
    {
        CheckRow(b, std::string(name) + "Label", y, {std::string(name) + "On", std::string(name) + "Off"});
        y += 34;
    }
    // After seven rows y has reached 76 + 7 * 34 = 314, so this one carries on the same pitch.
    CheckRow(b, "BitDepthLabel", y, {"BitDepth16", "BitDepth32"});
    b.NextRow();
    b.Button("Back", kColumnX, 400);
    return b.Done();
}

/// Small buttons in a row centred on x centre.
void ButtonRow(PageBuilder& b, const std::vector<std::string>& buttons, int centre, int y)
{
    // The full width counts one gap fewer than buttons. Positions step by kSmallWidth while the
    // boxes take the width of B_Small, so the two must agree for the row to be centred. An empty
    // list adds nothing, as for P_MessageBoxInfo. No row is started, so the buttons share the
    // current one.
    const int width = int(buttons.size()) * kSmallWidth + (int(buttons.size()) - 1) * 12;
    for (size_t i = 0; i < buttons.size(); ++i)
        b.Button(buttons[i], centre - width / 2 + int(i) * (kSmallWidth + 12), y, "B_Small");
}

/// A message box: its background (laid out by the front end), its text
/// centred on x 310 (where the layout puts it), the timed box's line and its
/// buttons in a row.
Page BoxPage(const std::string& name, const std::vector<std::string>& buttons, bool line4)
{
    PageBuilder b(name, nullptr);
    b.Image("BlackRectangle", {200, 150, 440, 330}, kBoxBackground);
    b.Text("Text", {310, 200, 310, 214}, kLabelHeight, "CENTER", kTextColour, true);
    if (line4) b.Text("Line4", {310, 230, 310, 244}, kLabelHeight, "CENTER", kTextColour, true);
    ButtonRow(b, buttons, 310, 260);
    return b.Done();
}

std::vector<Page> CommonPages()
{
    return {SoundsPage(),
            VideoPage(),
            ControlsPage(),
            Column("P_Options", &kOpaqueBackdrop, 140, {"Sounds", "Video", "Controls", "Game", "Back"}),
            BoxPage("P_MessageBoxOK", {"OK"}, false),
            BoxPage("P_MessageBoxYN", {"Yes", "No"}, false),
            BoxPage("P_MessageBoxYNTimed", {"Yes", "No"}, true),
            AdvancedVideoPage(),
            GameOptionsPage(),
            BoxPage("P_MessageBoxYNC", {"Yes", "No", "Cancel"}, false),
            BoxPage("P_MessageBoxInfo", {}, false)};
}

Page CreateProfilePage()
{
    PageBuilder b("P_CreateProfile", &kOpaqueBackdrop);
    b.Title("PageTitle", 80);
    b.Label("NameLabel", 0, kPageWidth, 140, "CENTER");
    // Goes into row 0 without a NextRow call, which makes it the page's first linked item and so
    // its default.
    b.Edit("ProfileName", 320 - kFieldWidth / 2, 170);
    b.NextRow();
    b.Button("Create", kColumnX, 220);
    b.NextRow();
    b.Button("Back", kColumnX, 254);
    return b.Done();
}

Page ProfileMenuPage()
{
    PageBuilder b("P_ProfileMenu", &kOpaqueBackdrop);
    b.Title("PageTitle", 50);
    b.List("ProfileList", kColumnX, 100, "B_Item", 5);
    int y = 230;
    for (const char* name : {"Select", "CreateNew", "Delete", "Quit"})
    {
        b.NextRow();
        b.Button(name, kColumnX, y);
        y += 34;
    }
    return b.Done();
}

Page SpecialLoadPage()
{
    PageBuilder b("P_SpecialLoad", &kOpaqueBackdrop);
    b.Title("PageTitle", 50);
    // The row advances after its three buttons, not after each one. When the loop ends the current
    // row is already a fresh one, which is why Prev15 and Next15 need no NextRow.
    for (int row = 0; row < 5; ++row, b.NextRow())
        for (int column = 0; column < 3; ++column)
        {
            char name[8];
            // Numbers run down the columns: column 1, row 2 gives 1 * 5 + 2 = 007. Three digits
            // and the terminator fit the buffer, as the highest number is 014.
            std::snprintf(name, sizeof name, "%03d", column * 5 + row);
            b.Button(name, 160 + column * 112, 110 + row * 30, "B_Small");
        }
    b.Button("Prev15", 160, 270, "B_Small");
    b.Button("Next15", 384, 270, "B_Small");
    b.NextRow();
    b.Button("Back", 272, 320, "B_Small");
    return b.Done();
}

/// A saved-game list page: the list, the thumbnail, its buttons.
Page SavesPage(const std::string& name, const Rgba* backdrop, const std::string& list,
               const std::vector<std::string>& buttons)
{
    PageBuilder b(name, backdrop);
    b.Title("PageTitle", 40);
    b.List(list, 40, 90, "B_SaveRow", 5);
    b.Image("SPImage", {384, 90, 584, 240}, kThumbnailFrame);
    // The description line goes only to the saving page; the loading page shares the rest of the
    // layout.
    if (name == "P_SaveGame") b.Label("SaveGameDesc", 384, 600, 246);
    b.NextRow();
    for (size_t i = 0; i < buttons.size(); ++i) b.Button(buttons[i], 100 + int(i) * 110, 300, "B_Small");
    return b.Done();
}

std::vector<Page> MainMenuPages()
{
    return {Column("P_MainMenu", &kOpaqueBackdrop, 130, {"NewGame", "LoadGame", "Options", "Credits", "Quit", "Back"},
                   {"SpecialLoad"}),
            CreateProfilePage(), ProfileMenuPage(), SpecialLoadPage(),
            SavesPage("P_LoadSavedGame", &kOpaqueBackdrop, "SaveLoadList", {"Load", "Delete", "Back"})};
}

std::vector<Page> InGamePages()
{
    // Has only a backdrop and a title, so nothing on it can take the focus and PageNode marks no
    // default.
    PageBuilder pause("P_PreInGameMenu", &kSeeThroughBackdrop);
    pause.Title("Title", 200);
    // The save question is a page of its own, not laid out as a box.
    PageBuilder confirmation("P_SaveConfirmation", nullptr);
    confirmation.Image("BlackRectangle", {150, 170, 490, 300}, kBoxBackground);
    confirmation.Text("Text", {320, 200, 320, 214}, kLabelHeight, "CENTER", kTextColour, true);
    ButtonRow(confirmation, {"Yes", "No", "ReplayVision"}, 320, 250);
    return {Column("P_InGameMenu", &kSeeThroughBackdrop, 180, {"Continue", "Options", "MainMenu"}),
            SavesPage("P_SaveGame", &kSeeThroughBackdrop, "SaveList", {"Save", "Delete", "Back"}), pause.Done(),
            Column("P_GameOver", &kSeeThroughBackdrop, 200, {"Retry", "Quit"}), confirmation.Done()};
}

std::string Package(const std::string& name, const std::vector<Page>& pages)
{
    std::vector<MenuNode> children;
    for (const Page& page : pages) children.push_back(PageNode(name, page));
    // The templates are added to each package after its pages, because the links in the elements
    // carry the name of the package they are in. Moving from the temporary list is fine, as the
    // loop keeps it alive.
    for (MenuNode& t : Templates()) children.push_back(std::move(t));
    MenuNode fonts{"FONTS", "", {MenuNode{"Pixmap", "", {MenuValue("NAME", kFontName)}},
                                 MenuNode{"Pixmap", "", {MenuValue("NAME", kTitleFontName)}}}};
    return WriteMenuMarkup(
        MenuPackage(name, "4.1", 640, 480, {Materials(), std::move(fonts), MenuNode{"CHILDREN", "", std::move(children)}}));
}

/// Where an item's label or text is drawn.
MenuItemBox BoxOf(const Item& item)
{
    const Box b = item.box;
    // The label rectangle starts as zeros and stays so for images, lists and sliders.
    MenuItemBox out{item.kind, item.name, b.left, b.top, b.right, b.bottom, 0, 0, 0, 0};
    const auto label = [&](int left, int right) {
        // The same 4 and 18 as in PageBuilder::Label, so a control's label lines up with the row's
        // text. For NewGame at 250, 130 the label runs from y 134 to 148 and starts at x 254.
        out.labelLeft = left, out.labelTop = b.top + 4, out.labelRight = right, out.labelBottom = b.top + 18;
    };
    if (item.kind == 'T') out.labelLeft = b.left, out.labelTop = b.top, out.labelRight = b.right, out.labelBottom = b.bottom;
    else if (item.kind == 'B' || (item.kind == 'C' && item.area == "X_Cell")) label(b.left + 4, b.right - 4);
    else if (item.kind == 'C') label(b.left + kCheckLabelLeft, b.right - 2);
    else if (item.kind == 'E') label(b.left + kFieldText.left, b.left + kFieldText.right);
    return out;
}
}  // namespace

std::vector<MenuPackageFile> WriteFrontEndMenus()
{
    return {{"Menu/KOO4Common.MGM", Package("KOO4Common", CommonPages())},
            {"Menu/KOO4MainMenu.MGM", Package("KOO4MainMenu", MainMenuPages())},
            {"Menu/KOO4InGameMenu.MGM", Package("KOO4InGameMenu", InGamePages())}};
}

// Builds the pages of all three packages anew on each call and returns the first match, items in
// markup order. An unknown name gives an empty list.
std::vector<MenuItemBox> FrontEndPageItems(const std::string& name)
{
    for (const std::vector<Page>& pages : {CommonPages(), MainMenuPages(), InGamePages()})
        for (const Page& page : pages)
            if (page.name == name)
            {
                std::vector<MenuItemBox> items;
                for (const Item& item : page.items) items.push_back(BoxOf(item));
                return items;
            }
    return {};
}

std::vector<MenuFontFile> WriteFrontEndFonts()
{
    std::ifstream in(kFontFile, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    const FontRasteriser font(bytes.str());
    // If the file did not open, the rasteriser above has been given an empty string. Either
    // failure yields no fonts at all, never just one of the two.
    if (!in.is_open() || !font.Ok()) return {};
    return {{std::string("Menu/Fonts/") + kFontName + ".mft", WriteMenuFont(font, kFontName, kLabelCellWidth, kLabelHeight)},
            {std::string("Menu/Fonts/") + kTitleFontName + ".mft",
             WriteMenuFont(font, kTitleFontName, kTitleCellWidth, kTitleHeight)}};
}

std::vector<MenuFile> WriteFrontEndMenuFiles()
{
    std::vector<MenuFile> files;
    for (const MenuPackageFile& package : WriteFrontEndMenus()) files.push_back({package.path, package.markup});
    for (MenuFile& font : WriteFrontEndFonts()) files.push_back(std::move(font));
    // The save pages' picture of each of the 42 save points (before the
    // textures every start reads, which stay last).
    for (int n = 0; n < 42; ++n)
    {
        char path[48];
        // Two digits give sp_00 to sp_41; the finished path is 33 characters, within the buffer.
        std::snprintf(path, sizeof path, "Menu/Texture/SavePoints/sp_%02d.dds", n);
        files.push_back({path, SavePointThumbnail(n)});
    }
    files.push_back({"Menu/White.bmp", WhiteTexture()});
    files.push_back({"Menu/Pointer.tga", PointerTexture()});
    return files;
}

// Keeps the order of WriteFrontEndMenuFiles. The pack is used unchecked, so it must not be null.
void AddFrontEndMenus(FrontEndPackWriter* pack)
{
    for (const MenuFile& file : WriteFrontEndMenuFiles())
    {
        std::string member = file.path;
        // Stores, for instance, Menu/White.bmp as menu/white.bmp. The cast is needed because
        // tolower is undefined for negative values, which a plain char may hold.
        for (char& c : member) c = char(std::tolower(uint8_t(c)));
        pack->Add(member, file.bytes);
    }
}

void AddMenuTextBanks(ContainerWriter& container, uint32_t listKey)
{
    std::vector<std::string> inGame;
    // Fills all 20 places first, so the named pages can be set by index and keep their positions
    // 0, 4, 8 and 10. The others keep their numbered names.
    for (int i = 0; i < 20; ++i) inGame.push_back("InGamePage" + std::to_string(i));
    inGame[0] = "PreInGamePage";
    inGame[4] = "GameOverPage";
    inGame[8] = "SaveQuestion";
    inGame[10] = "SavePage";
    // The keys of each bank's offset and string tables follow its own key's
    // low half, clear of the front end's other content.
    AddTextList(container, listKey,
                {TextBank{kInGameMenuBank, {TextLanguage{0x0B10411Fu, 0x0B20411Fu, inGame}}},
                 TextBank{kMainMenuBank, {TextLanguage{0x0B1041D2u, 0x0B2041D2u, {"MainPage"}}}}});
}

}  // namespace contentkit
