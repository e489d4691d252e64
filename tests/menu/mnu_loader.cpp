/*
 * Feeds menu packages written as markup to MNU_CLoadVisitor and checks the object tree that comes
 * out. Small helpers nest strings into elements, areas and packages; Build files the text under a
 * path in memory, lets LoadFile read and parse it, lets Accept build the objects, and copies the
 * loader's error, count and version into the fixture before the loader goes. Many tests then
 * compare materials, fonts, links, keyframes and widgets with the text. Others give faulty
 * content, nest areas too deep, write a package with the content kit and read it back, or load one
 * from disk.
 */
#include "contentkit/menu/MenuPackageWriter.h"
#include "menu/MNU_DisplayStack.h"
#include "menu/MNU_EditBox.h"
#include "menu/MNU_List.h"
#include "menu/MNU_LoadVisitor.h"
#include "menu/MNU_Slider.h"
#include "support/MenuTest.h"

#include <cstdio>
#include <expat.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <unistd.h>

namespace
{
using menutest::MenuTest;
using menutest::RecordingFont;
using menutest::TestMaterial;

// Puts body in as it stands, without escaping, so a text with markup characters would change the
// structure; the case that needs such a text goes through the content kit writer.
std::string Tag(const std::string& tag, const std::string& body)
{
    return "<" + tag + ">" + body + "</" + tag + ">";
}

// A link names the package first and the area second; the reader fails a link without its PACKAGE
// as missing.
std::string Link(const char* tag, const char* package, const char* area)
{
    return Tag(tag, Tag("PACKAGE", package) + Tag("AREA", area));
}

// The version decides how FONTS is read: with 4 the entries are bare names, with 4.1 their tags
// give the font kind.
std::string Package(const std::string& body, const char* version = "4.1")
{
    return Tag("PACKAGE", Tag("NAME", "Test") + Tag("VERSION", version) + body);
}

/// An area of kind with its elements and what follows them.
std::string Area(const char* kind, const char* name, const std::string& elements, const std::string& after = "",
                 const char* rate = "10")
{
    // FRAMERATE is in frames a second, so the default 10 makes frames of 100 ms and 25 makes 40
    // ms. The after text holds what belongs to one kind of area, such as TIMINGS or HOTSPOT, and
    // stands behind CHILDREN.
    return Tag(kind, Tag("NAME", name) + Tag("FRAMERATE", rate) + Tag("CURRENTFRAME", "0") +
                         Tag("CHILDREN", elements) + after);
}

std::string Key(int idx, const std::string& state, const char* interpolation = "None", const std::string& actions = "")
{
    // The state's tags lie directly in KEYFRAME, between the interpolation and the ACTIONS group,
    // not in a group of their own.
    return Tag("KEYFRAME", Tag("IDX", std::to_string(idx)) + Tag("INTERPOLATION", interpolation) + state + actions);
}

std::string Pos(int x, int y)
{
    return Tag("POSITION", std::to_string(x) + " " + std::to_string(y));
}

std::string Element(const char* kind, const char* name, const std::string& keyframes, const std::string& values = "")
{
    return Tag(kind, Tag("NAME", name) + Tag("KEYFRAMES", keyframes) + values);
}

std::string Button(const char* name, const char* up, const char* down, bool isDefault = false)
{
    // The button links to an area B_Template in the package Test; a test that wants no unresolved
    // links has to add that area. Its name doubles as its label.
    return Element("BUTTONINST", name, Key(0, Pos(0, 0)),
                   Tag("LABEL", name) + Link("LINK", "Test", "B_Template") +
                       Tag("NEIGHBORS", Tag("UP", up) + Tag("DOWN", down) + Tag("LEFT", "") + Tag("RIGHT", "")) +
                       (isDefault ? Tag("DEFAULT", "1") : ""));
}

/// Serves package texts from memory and remembers the paths asked.
class TextLoader : public MNU_CLoadVisitor
{
public:
    // Keeps the two containers by pointer, so the fixture's map and list must outlive the loader.
    TextLoader(MNU_CPackage* package, const char* root, const std::vector<MNU_CPackage*>* loaded,
               std::map<std::string, std::string>* files, std::vector<std::string>* asked)
        : MNU_CLoadVisitor(package, root, loaded), m_pFiles(files), m_pAsked(asked)
    {
    }

protected:
    bool ReadFile(const std::string& path, std::string* text) override
    {
        // Recorded before the lookup, so paths that are not found are listed as well.
        m_pAsked->push_back(path);
        auto it = m_pFiles->find(path);
        // An unknown path makes the read fail, which LoadFile reports as a failed load.
        if (it == m_pFiles->end()) return false;
        *text = it->second;
        return true;
    }

private:
    std::map<std::string, std::string>* m_pFiles;
    std::vector<std::string>* m_pAsked;
};

class LoaderTest : public MenuTest
{
protected:
    /// Builds text as the file "Menu\Test.MGM" the way the menu root does;
    /// null (with error set) when the load or the build fails.
    std::unique_ptr<MNU_CPackage> Build(const std::string& text, const std::vector<MNU_CPackage*>& loaded = {})
    {
        // The loader joins root and file with a backslash, and this key has to match that path
        // exactly, since the map compares byte for byte.
        files["Menu\\Test.MGM"] = text;
        // The package starts with the file's name and takes its NAME from the markup during the
        // build.
        auto package = std::make_unique<MNU_CPackage>("Test.MGM");
        TextLoader loader(package.get(), "Menu", &loaded, &files, &asked);
        const bool read = loader.LoadFile("Test.MGM");
        // Accept builds from what LoadFile parsed, so it only runs after a read that worked.
        if (read) package->Accept(loader);
        // Copied out because the loader ends with this function. lastActive points into the
        // package, so it is good only as long as the caller holds the result.
        error = loader.GetError();
        unresolved = loader.GetUnresolvedCount();
        version = loader.GetVersion();
        lastActive = loader.GetLastActiveArea();
        // Returning null destroys whatever was built before the fault; the fault table checks that
        // no font stays registered after that.
        if (!read || loader.Failed()) return nullptr;
        return package;
    }

    template <class T = MNU_CArea>
    static T* AreaOf(const MNU_CPackage& package, const char* name)
    {
        // The cast checks the kind of area as well as the name. EXPECT lets the test go on, so a
        // caller may get null and has to assert before using it.
        auto* area = dynamic_cast<T*>(package.FindPage(name));
        EXPECT_NE(area, nullptr) << name;
        return area;
    }

    static MNU_CElement* ElementOf(const MNU_CArea* area, const char* name)
    {
        MNU_CElement* element = MNU_CUtil::FindInstance(area, name);
        EXPECT_NE(element, nullptr) << name;
        return element;
    }

    std::map<std::string, std::string> files;
    // Grows with each load in a test; clear it to see the paths of one load alone.
    std::vector<std::string> asked;
    std::string error;
    int32_t unresolved = 0;
    float version = 0;
    MNU_CArea* lastActive = nullptr;
};

// Three forms of a material: a stage with FILE, blend operation and region, a stage with TGA
// alone, and no stage. REGION is written left, top, right, bottom, whereas SetRegion takes left,
// right, top, bottom.
const std::string kMaterials = Tag(
    "MATERIALS",
    Tag("MATERIAL", Tag("NAME", "M_Back") + Tag("STAGE", Tag("BLENDOP", "3") + Tag("FILE", "Texture\\Back.tga") +
                                                              Tag("REGION", "0 0 64 32"))) +
        Tag("MATERIAL", Tag("NAME", "M_Icon") + Tag("STAGE", Tag("TGA", "Texture\\Icon.tga"))) +
        Tag("MATERIAL", Tag("NAME", "M_Plain")));

TEST_F(LoaderTest, BuildsEveryObjectOfAPackage)
{
    // One page carrying the six elements the checks below look up. The down neighbour of Quit
    // names nothing that exists, and Spinner's keyframes are written in the order 10, 0, 5.
    const std::string page = Area(
        "PAGE", "P_Main",
        Button("Start", "", "Quit", true) + Button("Quit", "Start", "Missing") +
            Element("TEXT", "Title",
                    Key(0, Tag("COLOR", "1 2 3 4") + Tag("HEIGHT", "12.5") + Tag("SHADOWOFFSETX", "-2") +
                               Tag("LEFT", "5") + Tag("RIGHT", "300") + Tag("TOP", "6") + Tag("BOTTOM", "40")),
                    Tag("ALIGNMENT", "center") + Tag("BOLD", "1") + Tag("WRAP", "1") + Tag("STRING", "Caf\xE9")) +
            Element("IMAGE", "Back",
                    Key(0, Tag("TILING", "2 0.5") + Tag("COLOR1", "-1") + Tag("COLOR2", "4278190080") +
                               Tag("ROTATION", "90")),
                    Tag("MATERIAL", "m_back")) +
            Element("AREAINST", "Spinner",
                    Key(10, Pos(50, 60), "Linear") + Key(0, Pos(1, 2)) + Key(5, Pos(9, 9)),
                    Tag("SYNCHRONIZED", "1") + Link("LINK", "Test", "a_spin")) +
            Element("PLACEHOLDER", "Hole", Key(0, Tag("LEFT", "1"))),
        "", "25");
    // Three cases of an action's link: one that resolves, none at all, and one that names an
    // absent area. Only the last adds to the unresolved count.
    const std::string spin = Area(
        "AREA", "A_Spin",
        Element("PLACEHOLDER", "Dot",
                Key(0, "", "None",
                    Tag("ACTIONS", Tag("GotoFrame", Link("AREALINK", "Test", "A_Spin") + Tag("FRAMEIDX", "7")) +
                                       Tag("Stop", "") + Tag("Continue", Link("AREALINK", "Test", "NoSuchArea"))))));
    const std::string templateArea =
        Area("BUTTON", "B_Template", Element("TEXT", "Label", Key(0, "")), Tag("TIMINGS", Tag("PRESSED", "5") + Tag("OVER", "7")));
    // p_main in lower case still has to find P_Main, and DEFAULTMATERIAL names a material listed
    // earlier.
    const std::string body = kMaterials + Tag("CHILDREN", page + spin + templateArea) +
                             Tag("LASTACTIVEAREA", "p_main") + Tag("DEFAULTMATERIAL", "M_Icon");
    auto package = Build(Package(Tag("PAGESIZE", "800 600") + body));
    ASSERT_NE(package, nullptr) << error;
    EXPECT_EQ(asked, (std::vector<std::string>{"Menu\\Test.MGM"}));
    EXPECT_STREQ(package->GetName(), "Test");
    EXPECT_EQ(package->m_wPageWidth, 800);
    EXPECT_EQ(package->m_wPageHeight, 600);
    EXPECT_FLOAT_EQ(version, 4.1f);

    // Materials: blend operation, image file, region reordered, default.
    auto* back = static_cast<TestMaterial*>(package->FindMaterial("M_Back"));
    auto* icon = static_cast<TestMaterial*>(package->FindMaterial("M_Icon"));
    ASSERT_TRUE(back && icon && package->FindMaterial("M_Plain"));
    EXPECT_EQ(back->GetBlendOperation(), 3);
    // The test material notes the menu root and the file name, with a bar between them.
    EXPECT_EQ(back->loadedImage, "Menu|Texture\\Back.tga");
    EXPECT_EQ(icon->loadedImage, "Menu|Texture\\Icon.tga");
    // M_Icon gives no BLENDOP and keeps 2, the value a new material has.
    EXPECT_EQ(icon->GetBlendOperation(), 2);
    EXPECT_FLOAT_EQ(back->GetScaleX(), 0.5f);  // REGION 0 0 64 32 on 128 x 128
    EXPECT_FLOAT_EQ(back->GetScaleY(), 0.25f);
    EXPECT_FLOAT_EQ(back->GetOffsetX(), 0.0f);
    EXPECT_EQ(package->GetDefaultMaterial(), icon);
    // M_Back comes before the DEFAULTMATERIAL tag, yet it has seen M_Icon as the default.
    EXPECT_EQ(back->seenDefault, icon);

    MNU_CPage* main = AreaOf<MNU_CPage>(*package, "P_Main");
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(lastActive, main);
    EXPECT_EQ(main->m_iFrameDuration, 40);
    ASSERT_EQ(main->GetElements().size(), 6u);

    // Focusables: neighbours by name, a missing one none, the default flag.
    auto* start = dynamic_cast<MNU_CFocusable*>(ElementOf(main, "Start"));
    auto* quit = dynamic_cast<MNU_CFocusable*>(ElementOf(main, "Quit"));
    ASSERT_TRUE(start && quit);
    // Start names Quit before Quit has been read, so neighbours can be looked up only once the
    // area's elements all exist.
    EXPECT_EQ(start->m_Neighbors[MNU_E_DOWN], quit);
    EXPECT_EQ(quit->m_Neighbors[MNU_E_UP], start);
    // An unknown neighbour simply leaves null; it does not fail the load or count as an unresolved
    // link.
    EXPECT_EQ(quit->m_Neighbors[MNU_E_DOWN], nullptr);
    EXPECT_EQ(start->m_NeighborTags, nullptr);
    EXPECT_TRUE(start->GetFlags() & MNU_CFocusable::FLAG_DEFAULT);
    EXPECT_FALSE(quit->GetFlags() & MNU_CFocusable::FLAG_DEFAULT);
    auto* startWidget = static_cast<MNU_CButtonInstance*>(start->GetWidget());
    EXPECT_EQ(startWidget->m_Label, u"Start");
    auto* templateButton = AreaOf<MNU_CButton>(*package, "B_Template");
    EXPECT_EQ(startWidget->GetLink().GetArea(), templateButton);
    // The defaults 0, 10, 20, 30, 40 with PRESSED, index 1, set to 5 and OVER, index 4, set to 7.
    EXPECT_EQ(templateButton->m_Timings, (std::vector<int32_t>{0, 5, 20, 30, 7}));

    // Text: colour bytes lowest first, Latin-1 string, flags, alignment.
    auto* text = static_cast<MNU_CText*>(ElementOf(main, "Title")->GetWidget());
    EXPECT_EQ(text->m_Text, u"Caf\u00E9");
    EXPECT_EQ(text->m_eAlignment, MNU_CText::E_CENTER);
    EXPECT_EQ(text->m_ucStyle, MNU_CText::STYLE_BOLD | MNU_CText::STYLE_WRAP);
    const MNU_CTextState& textState = *text->GetTextState();
    EXPECT_EQ(textState.ul_Color, 0x04030201u);
    // The markup sets no shadow colour, so this is the state's starting value.
    EXPECT_EQ(textState.ul_ShadowColor, 0xFFFFFFFFu);
    EXPECT_FLOAT_EQ(textState.f_Height, 12.5f);
    EXPECT_EQ(textState.c_ShadowX, -2);
    EXPECT_EQ(textState.GetRect().right, 300);
    EXPECT_EQ(textState.GetRect().bottom, 40);

    auto* image = static_cast<MNU_CImage*>(ElementOf(main, "Back")->GetWidget());
    EXPECT_EQ(image->m_pMaterial, back);
    const auto& imageState = *static_cast<const MNU_CImageState*>(image->GetState());
    EXPECT_FLOAT_EQ(imageState.f_TilingX, 2.0f);
    EXPECT_FLOAT_EQ(imageState.f_TilingY, 0.5f);
    // Colours can be written signed or unsigned: -1 wraps to FFFFFFFF, and 4278190080 is 255 *
    // 2^24, FF000000.
    EXPECT_EQ(imageState.aul_Colors[0], 0xFFFFFFFFu);
    EXPECT_EQ(imageState.aul_Colors[1], 0xFF000000u);
    EXPECT_EQ(imageState.w_CenterX, 5);
    EXPECT_FLOAT_EQ(imageState.GetRotation(), 90.0f);

    // Keyframes in frame order; the area at time 0 whatever CURRENTFRAME says.
    MNU_CElement* spinner = ElementOf(main, "Spinner");
    std::vector<int32_t> frames;
    for (const auto& k : spinner->GetKeyframes()) frames.push_back(k->GetFrameIdx());
    EXPECT_EQ(frames, (std::vector<int32_t>{0, 5, 10}));
    // Index 2 is frame 10, written first in the markup; the sorting moves each interpolation along
    // with its frame.
    EXPECT_EQ(spinner->GetKeyframes()[2]->m_eInterpolation, MNU_E_LINEAR);
    // Frame 0 holds (1, 2), so the build has already applied time 0 to the widget.
    EXPECT_EQ(spinner->GetWidget()->GetState()->GetPosition().x, 1);
    EXPECT_EQ(spinner->GetWidget()->GetState()->GetPosition().y, 2);
    auto* host = static_cast<MNU_CAreaInstance*>(spinner->GetWidget());
    EXPECT_EQ(host->m_bSynchronized, 1);
    MNU_CArea* spinArea = AreaOf(*package, "A_Spin");
    EXPECT_EQ(host->GetLink().GetArea(), spinArea);
    EXPECT_EQ(host->GetLink().GetPackage(), package.get());
    EXPECT_EQ(host->GetLink().GetLinkTags(), nullptr);

    // Actions and their links; the one naming no area is counted.
    const auto& actions = ElementOf(spinArea, "Dot")->GetKeyframes()[0]->m_Actions;
    ASSERT_EQ(actions.size(), 3u);
    auto* goTo = dynamic_cast<MNU_CGotoFrameAction*>(actions[0].get());
    ASSERT_NE(goTo, nullptr);
    EXPECT_EQ(goTo->m_iFrame, 7);
    EXPECT_EQ(goTo->GetLink().GetArea(), spinArea);
    EXPECT_NE(dynamic_cast<MNU_CStopAction*>(actions[1].get()), nullptr);
    // Stop may go without a link, while GotoFrame without AREALINK fails the load.
    EXPECT_EQ(actions[1]->GetLink().GetArea(), nullptr);
    EXPECT_NE(dynamic_cast<MNU_CContinueAction*>(actions[2].get()), nullptr);
    EXPECT_EQ(actions[2]->GetLink().GetArea(), nullptr);
    EXPECT_EQ(unresolved, 1);
}

TEST_F(LoaderTest, TimingsKeepTheirDefaultsAndCheckBoxesReadTen)
{
    const std::string areas =
        Area("BUTTON", "B_States", "", Tag("STATES", Tag("ENABLED", "1") + Tag("SELECTED", "3"))) +
        Area("BUTTON", "B_None", "") +
        Area("CHECKBOX", "C_Box", "", Tag("TIMINGS", Tag("PRESSED", "11") + Tag("CHKOVER", "99"))) +
        // Out of order: SELECTED comes before PRESSED and is lost behind the cursor.
        Area("BUTTON", "B_Order", "", Tag("TIMINGS", Tag("SELECTED", "33") + Tag("PRESSED", "11")));
    auto package = Build(Package(Tag("CHILDREN", areas)));
    ASSERT_NE(package, nullptr) << error;
    // STATES is read like TIMINGS. ENABLED sets index 0 and SELECTED index 3; the places not named
    // keep their defaults.
    EXPECT_EQ(AreaOf<MNU_CButton>(*package, "B_States")->m_Timings, (std::vector<int32_t>{1, 10, 20, 3, 40}));
    EXPECT_EQ(AreaOf<MNU_CButton>(*package, "B_None")->m_Timings, (std::vector<int32_t>{0, 10, 20, 30, 40}));
    // A check box has ten timings, five more than a button; CHKOVER is the last, index 9.
    EXPECT_EQ(AreaOf<MNU_CCheckBox>(*package, "C_Box")->m_Timings,
              (std::vector<int32_t>{0, 11, 20, 30, 40, 50, 60, 70, 80, 99}));
    // The reader looks for PRESSED first and steps over SELECTED on the way; its later search for
    // SELECTED starts behind it, so 30 stays.
    EXPECT_EQ(AreaOf<MNU_CButton>(*package, "B_Order")->m_Timings, (std::vector<int32_t>{0, 11, 20, 30, 40}));
}

TEST_F(LoaderTest, CursorHotSpotPutsItsPointOnThePointer)
{
    auto package = Build(Package(Tag(
        "CHILDREN", Area("CURSOR", "C_Default",
                         Element("PLACEHOLDER", "Tip", Key(0, Tag("LEFT", "3") + Tag("TOP", "4"))),
                         Tag("HOTSPOT", "3 4")))));
    ASSERT_NE(package, nullptr) << error;
    auto* cursor = AreaOf<MNU_CCursor>(*package, "C_Default");
    ASSERT_NE(cursor, nullptr);

    // Where the tip is drawn, seen from a handler while the cursor draws at
    // the pointer (100, 200).
    struct Where : MNU_CElementHandler
    {
        // Applies the offset on top of the stack at the moment of drawing, which includes the
        // shift the cursor makes for its hot spot.
        bool BeforeDraw(MNU_CElement* element) override
        {
            MNU_CRectState drawn;
            MNU_CDisplayStack::Apply(drawn, *element->GetWidget()->GetState());
            at = drawn.GetPosition();
            return false;
        }
        MNU_tdst_Point at;
    } where;
    cursor->GetElements()[0]->AddHandler(&where);
    MNU_CPositionState pointer;
    pointer.SetPosition(100, 200);
    // Plays the part of the caller that draws the cursor; the push needs its drop because the
    // stack is static and shared with later tests.
    MNU_CDisplayStack::Push(pointer);
    cursor->Draw();
    MNU_CDisplayStack::Drop();
    // The tip sits at 3 in the area and the hot spot takes 3 off again: 100 + 3 - 3 = 100, and 200
    // + 4 - 4 = 200.
    EXPECT_EQ(where.at.x, 100);
    EXPECT_EQ(where.at.y, 200);
}

std::string TextElement(const char* name, const std::string& values)
{
    // Uses a keyframe 0 without state tags, so the text's state keeps its starting values.
    return Element("TEXT", name, Key(0, ""), values);
}

TEST_F(LoaderTest, OldVersionListsPixmapFontsByText)
{
    const std::string fonts = Tag("FONTS", Tag("FONT", "Title") + Tag("FONT", "Body"));
    auto package =
        Build(Package(fonts + Tag("CHILDREN", Area("PAGE", "P", TextElement("T", Tag("FONT", "Body")))), "4"));
    ASSERT_NE(package, nullptr) << error;
    ASSERT_EQ(madeFonts.size(), 2u);
    for (RecordingFont* font : madeFonts) EXPECT_EQ(font->kind, FNT_E_PIXMAP);
    EXPECT_EQ(madeFonts[0]->loads, (std::vector<std::string>{"Menu\\Fonts\\Title"}));
    EXPECT_EQ(FNT_CFontServer::GetInstance()->GetFontPath(), "Menu\\Fonts\\");
    ASSERT_EQ(package->GetFonts().size(), 2u);
    auto* text = static_cast<MNU_CText*>(package->GetAreas()[0]->GetElements()[0]->GetWidget());
    // The text asked for Body, second in the list, and shares the package's font.
    EXPECT_EQ(text->m_pFont, madeFonts[1]);
    package.reset();
    // Destroying the package must release its fonts: a reference left behind would keep an entry
    // in the server, which is a single shared instance.
    EXPECT_TRUE(FNT_CFontServer::GetInstance()->GetEntries().empty());  // references given back
}

TEST_F(LoaderTest, NewVersionReadsFontKindsAndSubstitutes)
{
    // REPLACES names the font that texts ask for; text A names Title and gets Sys with line height
    // 14 and vertical offset -3.
    const std::string subst =
        Tag("FONTSUBST", Tag("External", Tag("NAME", "Sys") + Tag("SIZE", "14") + Tag("OFFSETY", "-3") +
                                             Tag("REPLACES", "Title")));
    const std::string fonts =
        Tag("FONTS", Tag("Pixmap", Tag("NAME", "Title")) + Tag("External", Tag("NAME", "Body") + Tag("SIZE", "9")));
    const std::string texts = TextElement("A", Tag("FONT", "Title")) + TextElement("B", Tag("FONT", "Body")) +
                              // FONT out of place: the font is found, ALIGNMENT behind it is not.
                              TextElement("C", Tag("ALIGNMENT", "RIGHT") + Tag("FONT", "Body")) +
                              TextElement("D", Tag("FONT", "Unknown"));
    auto package = Build(Package(subst + fonts + Tag("CHILDREN", Area("PAGE", "P", texts))));
    ASSERT_NE(package, nullptr) << error;
    // The substitute and Body are made; Title is never loaded.
    ASSERT_EQ(madeFonts.size(), 2u);
    RecordingFont* sys = madeFonts[0];
    RecordingFont* body = madeFonts[1];
    EXPECT_EQ(sys->loads, (std::vector<std::string>{"Menu\\Fonts\\Sys"}));
    EXPECT_EQ(sys->m_ucLineHeight, 14);
    EXPECT_EQ(sys->m_lOffsetY, -3);
    EXPECT_EQ(body->kind, FNT_E_EXTERNAL);
    EXPECT_EQ(body->m_ucLineHeight, 9);
    // The substitute is not among the package's own fonts, only Body is.
    EXPECT_EQ(package->GetFonts(), (std::vector<FNT_CFont*>{body}));
    const auto& elements = package->GetAreas()[0]->GetElements();
    auto font = [&](size_t i) { return static_cast<MNU_CText*>(elements[i]->GetWidget())->m_pFont; };
    EXPECT_EQ(font(0), sys);
    EXPECT_EQ(font(1), body);
    EXPECT_EQ(font(2), body);
    EXPECT_EQ(static_cast<MNU_CText*>(elements[2]->GetWidget())->m_eAlignment, MNU_CText::E_LEFT);
    // An unknown font name is no load error; the text is left without a font.
    EXPECT_EQ(font(3), nullptr);
}

TEST_F(LoaderTest, LinksReachOtherLoadedPackagesByExactName)
{
    // Declared first so that it outlives package, whose link ends up pointing at its area.
    MNU_CPackage common("Common");
    AddArea(common, MNU_E_CURSOR, "C_Default");
    // Area names ignore case but package names do not: Common with c_default resolves, common with
    // C_Default does not.
    const std::string hosts = Element("AREAINST", "Here", Key(0, ""), Link("LINK", "Common", "c_default")) +
                              Element("AREAINST", "Case", Key(0, ""), Link("LINK", "common", "C_Default")) +
                              Element("AREAINST", "None", Key(0, ""), Link("LINK", "", ""));
    auto package = Build(Package(Tag("CHILDREN", Area("AREA", "A", hosts))), {&common});
    ASSERT_NE(package, nullptr) << error;
    const auto& elements = package->GetAreas()[0]->GetElements();
    auto link = [&](size_t i) -> MNU_CAreaLink& { return static_cast<MNU_CAreaInstance*>(elements[i]->GetWidget())->GetLink(); };
    EXPECT_EQ(link(0).GetArea(), common.GetAreas()[0].get());
    EXPECT_EQ(link(0).GetPackage(), &common);
    EXPECT_EQ(link(1).GetArea(), nullptr);
    EXPECT_EQ(link(2).GetArea(), nullptr);
    EXPECT_EQ(unresolved, 1);  // the empty link is no link
}

TEST_F(LoaderTest, ListsSlidersAndEditBoxesReadTheirValuesAndLinks)
{
    // The tags stand in reading order, since a tag placed before the one searched last can be
    // missed, as the timings test shows.
    const std::string elements =
        Button("Ok", "", "Volume") +
        Element("SLIDER", "Volume", Key(0, Pos(10, 20)),
                Tag("RANGEMIN", "5") + Tag("RANGEMAX", "15") + Tag("MARGIN", "3") + Tag("ORIENTATION", "vertical") +
                    Link("HEADERLINK", "Test", "B_Less") + Link("FOOTERLINK", "Test", "B_More") +
                    Link("HANDLELINK", "Test", "B_Thumb") + Link("SURFACELINK", "", "") +
                    Tag("NEIGHBORS", Tag("UP", "Ok") + Tag("DOWN", "Rows"))) +
        Element("LIST", "Rows", Key(0, ""),
                Tag("BUTTONCOUNT", "5") + Tag("HEADERFOOTERPOS", "LEFT AND RIGHT") + Link("ITEMLINK", "Test", "B_Row") +
                    Link("HEADERLINK", "", "") + Link("FOOTERLINK", "Test", "B_More")) +
        Element("EDITBOX", "Name", Key(0, ""),
                Tag("LIMIT", "8") + Link("FIELDLINK", "Test", "B_Row") + Link("CURSORLINK", "Test", "A_Caret"));
    // B_More serves the slider and the list at once, and B_Template is there for the Ok button's
    // link.
    const std::string templates = Area("BUTTON", "B_Less", "") + Area("BUTTON", "B_More", "") +
                                  Area("BUTTON", "B_Thumb", "") + Area("BUTTON", "B_Row", "") +
                                  Area("BUTTON", "B_Template", "") +
                                  Area("AREA", "A_Caret", Element("PLACEHOLDER", "Bar", Key(0, "")));
    auto package = Build(Package(Tag("CHILDREN", Area("PAGE", "P", elements) + templates)));
    ASSERT_NE(package, nullptr) << error;
    EXPECT_EQ(unresolved, 0);
    const MNU_CArea* page = package->GetAreas()[0].get();
    ASSERT_EQ(page->GetElements().size(), 4u);

    auto* volume = dynamic_cast<MNU_CFocusable*>(ElementOf(page, "Volume"));
    ASSERT_NE(volume, nullptr);
    auto* slider = dynamic_cast<MNU_CSlider*>(volume->GetWidget());
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->GetMin(), 5);
    EXPECT_EQ(slider->GetMax(), 15);
    EXPECT_EQ(slider->m_iMargin, 3);
    EXPECT_EQ(slider->m_eOrientation, MNU_CSlider::E_VERTICAL);
    // HEADERLINK feeds the decrease part, FOOTERLINK the increase part, HANDLELINK the thumb and
    // SURFACELINK the track. Leaving SURFACELINK out altogether fails the load.
    EXPECT_EQ(slider->GetDecreaseLink().GetArea(), package->FindPage("B_Less"));
    EXPECT_EQ(slider->GetIncreaseLink().GetArea(), package->FindPage("B_More"));
    EXPECT_EQ(slider->GetThumbLink().GetArea(), package->FindPage("B_Thumb"));
    EXPECT_EQ(slider->GetTrackLink().GetArea(), nullptr);
    EXPECT_EQ(slider->GetState()->GetPosition().x, 10);
    EXPECT_EQ(volume->m_Neighbors[MNU_E_DOWN], ElementOf(page, "Rows"));

    auto* list = dynamic_cast<MNU_CList*>(ElementOf(page, "Rows")->GetWidget());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->m_iVisibleRows, 5);
    EXPECT_EQ(list->m_ePlacement, MNU_CList::E_LEFT_AND_RIGHT);
    EXPECT_EQ(list->GetItemLink().GetArea(), package->FindPage("B_Row"));
    EXPECT_EQ(list->GetHeaderLink().GetArea(), nullptr);
    EXPECT_EQ(list->GetFooterLink().GetArea(), package->FindPage("B_More"));

    auto* box = dynamic_cast<MNU_CEditBox*>(ElementOf(page, "Name")->GetWidget());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->m_wLimit, 8);
    EXPECT_EQ(box->GetFieldLink().GetArea(), package->FindPage("B_Row"));
    MNU_CArea* caret = package->FindPage("A_Caret");
    EXPECT_EQ(box->GetCursorLink().GetArea(), caret);
    // The caret is hidden until the box has the focus; its elements keep their flag.
    EXPECT_EQ(caret->m_bVisible, 0);
    EXPECT_EQ(caret->GetElements()[0]->m_bVisible, 1);
}

TEST_F(LoaderTest, KitPackagesReadBackToTheTreeTheyWrote)
{
    using namespace contentkit;
    auto pos = [](int x, int y) { return MenuValue("POSITION", std::to_string(x) + " " + std::to_string(y)); };
    // Title's text holds an ampersand and angle brackets, so the writer has to escape them; Go's
    // keyframes are given as 4 before 0 and must come back sorted.
    const MenuNode page = MenuArea(
        "PAGE", "P_Kit", 25,
        {MenuElement("TEXT", "Title", {MenuKeyframe(0, "None", {MenuValue("LEFT", "5"), MenuValue("RIGHT", "90")})},
                     {MenuValue("ALIGNMENT", "CENTER"), MenuValue("STRING", "A & B <ok>")}),
         MenuElement("BUTTONINST", "Go", {MenuKeyframe(4, "Linear", {pos(7, 8)}), MenuKeyframe(0, "None", {pos(1, 2)})},
                     {MenuValue("LABEL", "Go"), MenuLink("LINK", "Kit", "B_Row"),
                      MenuNode{"NEIGHBORS", "", {MenuValue("DOWN", "Rows")}}, MenuValue("DEFAULT", "1")}),
         MenuElement("LIST", "Rows", {MenuKeyframe(0, "None", {pos(0, 40)})},
                     {MenuValue("BUTTONCOUNT", "4"), MenuLink("ITEMLINK", "Kit", "B_Row"), MenuLink("HEADERLINK", "", ""),
                      MenuLink("FOOTERLINK", "", ""), MenuNode{"NEIGHBORS", "", {MenuValue("UP", "Go")}}}),
         MenuElement("AREAINST", "Spin", {MenuKeyframe(0, "None", {}, {MenuNode{"GotoFrame", "", {MenuLink("AREALINK", "Kit", "A_Spin"), MenuValue("FRAMEIDX", "3")}}})},
                     {MenuLink("LINK", "Kit", "A_Spin")})});
    // The package calls itself Kit although Build files it as Test.MGM; the links to Kit resolve
    // because the name in the markup counts.
    const MenuNode package = MenuPackage(
        "Kit", "4.1", 800, 600,
        {MenuNode{"CHILDREN", "", {page, MenuArea("AREA", "A_Spin", 10, {}),
                                   MenuArea("BUTTON", "B_Row", 10, {}, {MenuNode{"TIMINGS", "", {MenuValue("OVER", "7")}}}),
                                   MenuArea("CURSOR", "C_Default", 10, {}, {MenuValue("HOTSPOT", "3 4")})}},
         MenuValue("LASTACTIVEAREA", "P_Kit")});
    const std::string markup = WriteMenuMarkup(package);
    // A second, independent parser confirms that the writer's output is well-formed XML, so a
    // mistake shared by writer and loader would still show. It is told the Latin-1 encoding that
    // the loader's strings use too.
    XML_Parser expat = XML_ParserCreate("ISO-8859-1");
    // The final 1 marks this as the whole document, so an unclosed element is an error too.
    const bool wellFormed = XML_Parse(expat, markup.data(), int(markup.size()), 1) == XML_STATUS_OK;
    XML_ParserFree(expat);
    EXPECT_TRUE(wellFormed) << markup;
    auto built = Build(markup);
    ASSERT_NE(built, nullptr) << error;
    EXPECT_EQ(unresolved, 0);
    EXPECT_EQ(built->m_wPageWidth, 800);
    ASSERT_EQ(built->GetAreas().size(), 4u);
    auto* kit = AreaOf<MNU_CPage>(*built, "P_Kit");
    ASSERT_NE(kit, nullptr);
    EXPECT_EQ(lastActive, kit);
    EXPECT_EQ(kit->m_iFrameDuration, 40);
    ASSERT_EQ(kit->GetElements().size(), 4u);
    EXPECT_EQ(static_cast<MNU_CText*>(ElementOf(kit, "Title")->GetWidget())->m_Text, u"A & B <ok>");
    auto* go = dynamic_cast<MNU_CFocusable*>(ElementOf(kit, "Go"));
    ASSERT_NE(go, nullptr);
    ASSERT_EQ(go->GetKeyframes().size(), 2u);
    EXPECT_EQ(go->GetKeyframes()[0]->GetFrameIdx(), 0);
    // Index 1 is frame 4 at (7, 8) after sorting.
    EXPECT_EQ(go->GetKeyframes()[1]->GetState()->GetPosition().x, 7);
    EXPECT_EQ(go->m_Neighbors[MNU_E_DOWN], ElementOf(kit, "Rows"));
    EXPECT_EQ(static_cast<MNU_CButtonInstance*>(go->GetWidget())->GetLink().GetArea(), built->FindPage("B_Row"));
    auto* rows = static_cast<MNU_CList*>(ElementOf(kit, "Rows")->GetWidget());
    EXPECT_EQ(rows->m_iVisibleRows, 4);
    EXPECT_EQ(rows->GetItemLink().GetArea(), built->FindPage("B_Row"));
    const auto& actions = ElementOf(kit, "Spin")->GetKeyframes()[0]->m_Actions;
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_EQ(static_cast<MNU_CGotoFrameAction*>(actions[0].get())->m_iFrame, 3);
    EXPECT_EQ(actions[0]->GetLink().GetArea(), built->FindPage("A_Spin"));
    EXPECT_EQ(AreaOf<MNU_CButton>(*built, "B_Row")->m_Timings[MNU_E_OVER], 7);
    // Kept with its sign turned, so adding it to the pointer position puts the hot spot there: 100
    // + (-3) = 97, and a tip at 3 lands on 100. The value -32768, whose opposite needs more than
    // 16 bits, is in the table of refused content.
    EXPECT_EQ(AreaOf<MNU_CCursor>(*built, "C_Default")->m_wHotSpotX, -3);
}

/// A chain of depth areas, each showing the next one; the first is a page.
std::string HostChain(int depth)
{
    std::string areas;
    // Makes depth + 1 areas, from A0 up to the one numbered depth, since the last is shown but
    // shows nothing; HostChain(10) has eleven areas and ten links.
    for (int i = 0; i <= depth; ++i)
    {
        const std::string name = "A" + std::to_string(i), next = "A" + std::to_string(i + 1);
        const std::string host =
            i < depth ? Element("AREAINST", "I", Key(0, ""), Link("LINK", "Test", next.c_str())) : std::string();
        areas += Area(i == 0 ? "PAGE" : "AREA", name.c_str(), host);
    }
    return Package(Tag("CHILDREN", areas));
}

TEST_F(LoaderTest, AreasShownTenDeepLoadAndElevenDoNot)
{
    EXPECT_NE(Build(HostChain(10)), nullptr) << error;
    EXPECT_EQ(Build(HostChain(11)), nullptr);
    // The error names A0, the page at the top of the chain, and not the area where the limit is
    // passed.
    EXPECT_NE(error.find("Menu\\Test.MGM: PACKAGE/CHILDREN/A0: areas shown inside each other deeper than 10"),
              std::string::npos)
        << error;
}

// Each row is one fault; the load fails with a line naming the file and the
// element path, no assertion is reported and no font reference is kept.
TEST_F(LoaderTest, BadContentFailsTheLoadWithTheElementPath)
{
    // Prefixes of the element path in the messages. The steps are tag names, so the page is PAGE
    // here, while the checks on nested areas name the area itself, as in PACKAGE/CHILDREN/A0.
    const std::string page = "PACKAGE/CHILDREN/PAGE/";
    const std::string key = page + "CHILDREN/BUTTONINST/KEYFRAMES/KEYFRAME/";
    // Lists the font Held ahead of the areas, so a fault further in strikes while the package
    // already has a font reference to give back.
    auto inPage = [](const std::string& elements, const char* rate = "10") {
        return Package(Tag("FONTS", Tag("Pixmap", Tag("NAME", "Held"))) +
                       Tag("CHILDREN", Area("PAGE", "P", elements, "", rate)));
    };
    auto keyed = [&](const std::string& keyframes) { return inPage(Element("BUTTONINST", "B", keyframes, Link("LINK", "", ""))); };
    // A row holds a text and the part of the message expected for it. Several limits are tested
    // just past their edge: 0 below 1 for FRAMERATE, 128 for a shadow offset, 256 for a colour
    // byte. In the last row P shows A, A shows B and B shows A again; the error names A, where the
    // circle starts, and not P.
    const struct
    {
        // A std::string and not a plain pointer, because one name begins with a zero byte and is
        // built with its length; the loader has to treat that name as empty.
        std::string text;
        std::string where;
    } cases[] = {
        {Tag("MENU", Tag("NAME", "X")), "MENU: the root element is not PACKAGE"},
        {Tag("PACKAGE", Tag("VERSION", "4")), "PACKAGE/NAME: missing"},
        {inPage("", "0"), page + "FRAMERATE: value '0' outside 1..1000"},
        {inPage("", "-5"), page + "FRAMERATE"},
        {inPage("", "fast"), page + "FRAMERATE: value 'fast' outside 1..1000"},  // no digits reads 0
        {Package(Tag("PAGESIZE", "0 480")), "PACKAGE/PAGESIZE"},
        {Package(Tag("PAGESIZE", "640")), "PACKAGE/PAGESIZE: '640' needs 2 numbers"},
        {Package(Tag("CHILDREN", Tag("WINDOW", ""))), "PACKAGE/CHILDREN/WINDOW: 'WINDOW' is not one"},
        {inPage(Tag("MOVIE", "")), page + "CHILDREN/MOVIE: movie elements"},
        {inPage(Tag("BUTTON", "")), page + "CHILDREN/BUTTON: 'BUTTON' is not one"},
        {Package(Tag("MATERIALS", Tag("M", Tag("NAME", "")))), "PACKAGE/MATERIALS/M/NAME: empty"},
        {Package(Tag("MATERIALS", Tag("M", Tag("NAME", std::string("\0M", 2))))), "PACKAGE/MATERIALS/M/NAME: empty"},
        {Package(Tag("MATERIALS", Tag("M", Tag("NAME", "A") + Tag("STAGE", Tag("REGION", "0 0 70000 1"))))),
         "PACKAGE/MATERIALS/M/STAGE/REGION"},
        {keyed(Key(3, "") + Key(3, "")), key + "IDX: two keyframes"},
        {keyed(Key(-1, "")), key + "IDX: value '-1'"},
        {keyed(Key(0, "", "Bouncy")), key + "INTERPOLATION: 'Bouncy'"},
        {keyed(Key(0, Pos(40000, 0))), key + "POSITION"},
        {keyed(Key(0, Tag("POSITION", "7"))), key + "POSITION: '7' needs 2"},
        {keyed(Key(0, Tag("ROTATION", "nan"))), key + "ROTATION: value 'nan' is not a finite"},
        {keyed(Key(0, "", "None", Tag("ACTIONS", Tag("Jump", "")))), key + "ACTIONS/Jump"},
        {keyed(Key(0, "", "None", Tag("ACTIONS", Tag("GotoFrame", Tag("FRAMEIDX", "1"))))),
         key + "ACTIONS/GotoFrame/AREALINK: missing"},
        {keyed(Key(0, "", "None", Tag("ACTIONS", Tag("Stop", Tag("AREALINK", Tag("AREA", "X")))))),
         key + "ACTIONS/Stop/AREALINK/PACKAGE: missing"},
        {inPage(Element("AREAINST", "A", Key(0, ""))), page + "CHILDREN/AREAINST/LINK: missing"},
        {inPage(Element("IMAGE", "I", Key(0, ""))), page + "CHILDREN/IMAGE/MATERIAL: missing"},
        {inPage(TextElement("T", Tag("ALIGNMENT", "JUSTIFY"))), page + "CHILDREN/TEXT/ALIGNMENT"},
        {inPage(Element("TEXT", "T", Key(0, Tag("COLOR", "256 0 0 0")))), "TEXT/KEYFRAMES/KEYFRAME/COLOR"},
        {inPage(Element("TEXT", "T", Key(0, Tag("SHADOWOFFSETY", "128")))), "KEYFRAME/SHADOWOFFSETY"},
        {inPage(Element("IMAGE", "T", Key(0, Tag("TILING", "1 inf")))), "KEYFRAME/TILING"},
        {inPage(Element("IMAGE", "T", Key(0, Tag("COLOR3", "4294967296")))), "KEYFRAME/COLOR3"},
        {Package(Tag("CHILDREN", Area("CURSOR", "C", "", Tag("HOTSPOT", "-32768 0")))), "CURSOR/HOTSPOT"},
        {Package(Tag("CHILDREN", Area("CURSOR", "C", ""))), "CURSOR/HOTSPOT: missing"},
        {Package(Tag("CHILDREN", Tag("AREA", Tag("FRAMERATE", "10")))), "PACKAGE/CHILDREN/AREA/NAME: missing"},
        {Package(Tag("CHILDREN", Area("BUTTON", "B", "", Tag("TIMINGS", Tag("OVER", "-1"))))), "TIMINGS/OVER"},
        {Package(Tag("FONTS", Tag("Bitmap", Tag("NAME", "F")))), "PACKAGE/FONTS/Bitmap: 'Bitmap'"},
        {Package(Tag("FONTS", Tag("F", std::string(65, 'x'))), "4"), "PACKAGE/FONTS/F: font name"},
        {Package(Tag("FONTS", Tag("External", Tag("NAME", "E") + Tag("SIZE", "256")))), "FONTS/External/SIZE"},
        {Package(Tag("FONTSUBST", Tag("Pixmap", Tag("NAME", "E")))), "FONTSUBST/Pixmap/REPLACES: missing"},
        {inPage(Element("SLIDER", "S", Key(0, ""), Tag("RANGEMIN", "5") + Tag("RANGEMAX", "5"))),
         page + "CHILDREN/SLIDER/RANGEMAX: RANGEMIN is not below RANGEMAX"},
        {inPage(Element("SLIDER", "S", Key(0, ""), Tag("RANGEMIN", "0") + Tag("RANGEMAX", "99999999"))),
         page + "CHILDREN/SLIDER/RANGEMAX: value"},
        {inPage(Element("SLIDER", "S", Key(0, ""),
                        Tag("RANGEMIN", "0") + Tag("RANGEMAX", "9") + Tag("MARGIN", "0") + Tag("ORIENTATION", "Diagonal"))),
         page + "CHILDREN/SLIDER/ORIENTATION: 'Diagonal'"},
        {inPage(Element("SLIDER", "S", Key(0, ""),
                        Tag("RANGEMIN", "0") + Tag("RANGEMAX", "9") + Tag("MARGIN", "0") + Tag("ORIENTATION", "Vertical") +
                            Link("HEADERLINK", "", "") + Link("FOOTERLINK", "", "") + Link("HANDLELINK", "", ""))),
         page + "CHILDREN/SLIDER/SURFACELINK: missing"},
        {inPage(Element("LIST", "L", Key(0, ""), Tag("BUTTONCOUNT", "-1"))), page + "CHILDREN/LIST/BUTTONCOUNT"},
        {inPage(Element("LIST", "L", Key(0, ""), Tag("HEADERFOOTERPOS", "Middle"))), page + "CHILDREN/LIST/HEADERFOOTERPOS"},
        {inPage(Element("LIST", "L", Key(0, ""), Link("ITEMLINK", "", "") + Link("FOOTERLINK", "", ""))),
         page + "CHILDREN/LIST/HEADERLINK: missing"},
        {inPage(Element("EDITBOX", "E", Key(0, ""), Tag("LIMIT", "40000"))), page + "CHILDREN/EDITBOX/LIMIT"},
        {inPage(Element("EDITBOX", "E", Key(0, ""), Link("FIELDLINK", "", ""))), page + "CHILDREN/EDITBOX/CURSORLINK: missing"},
        {Package(Tag("CHILDREN", Area("PAGE", "P", Element("LIST", "L", Key(0, ""), Link("ITEMLINK", "Test", "p") +
                                                            Link("HEADERLINK", "", "") + Link("FOOTERLINK", "", ""))))),
         "PACKAGE/CHILDREN/P: the area is shown inside itself"},
        {Package(Tag("CHILDREN", Area("AREA", "Self", Element("AREAINST", "I", Key(0, ""), Link("LINK", "Test", "self"))))),
         "PACKAGE/CHILDREN/Self: the area is shown inside itself"},
        {Package(Tag("CHILDREN", Area("PAGE", "P", Element("AREAINST", "I", Key(0, ""), Link("LINK", "Test", "A"))) +
                                     Area("AREA", "A", Element("AREAINST", "I", Key(0, ""), Link("LINK", "Test", "B"))) +
                                     Area("BUTTON", "B", Element("BUTTONINST", "I", Key(0, ""), Link("LINK", "Test", "a"))))),
         "PACKAGE/CHILDREN/A: the area is shown inside itself"},
    };
    for (const auto& c : cases)
    {
        std::unique_ptr<MNU_CPackage> package;
        // A failed assertion throws in these tests, so this line shows that bad content is caught
        // by the loader's own checks before it reaches an asserting setter such as the material's
        // SetName.
        ASSERT_NO_THROW(package = Build(c.text)) << c.text;
        EXPECT_EQ(package, nullptr) << c.text;
        // The faults come up in the build step, so even a wrong root element is reported by
        // VisitPackage and not by LoadFile.
        EXPECT_NE(error.find("[Error] MNU_CLoadVisitor::VisitPackage() - Menu\\Test.MGM: "), std::string::npos)
            << error;
        EXPECT_NE(error.find(c.where), std::string::npos) << "wanted: " << c.where << "\ngot: " << error;
        EXPECT_TRUE(FNT_CFontServer::GetInstance()->GetEntries().empty()) << c.text;
    }
}

TEST_F(LoaderTest, LoadFileJoinsThePathAndRefusesWhatItCannotRead)
{
    const std::string good = Package("");
    files["Menu\\Sub\\A.MGM"] = good;
    // Menu and the backslash take 5 bytes, so 1018 more make 1023, which is accepted; with 1019
    // the path is 1024 long and is refused before any read. A leading backslash in the file name
    // is not doubled.
    const struct
    {
        std::string file;
        bool loads;
        std::string asked;  // "" when nothing may be read
    } cases[] = {
        {"Sub\\A.MGM", true, "Menu\\Sub\\A.MGM"},
        {"\\Sub\\A.MGM", true, "Menu\\Sub\\A.MGM"},
        {"Absent.MGM", false, "Menu\\Absent.MGM"},
        {std::string(1018, 'a'), true, "Menu\\" + std::string(1018, 'a')},  // 1023 bytes
        {std::string(1019, 'a'), false, ""},
    };
    // The longest accepted path needs a file behind it, or its row would fail for a missing file
    // instead.
    files["Menu\\" + std::string(1018, 'a')] = good;
    for (const auto& c : cases)
    {
        MNU_CPackage package("P");
        // Emptied for each row, since the comparison expects this load's path alone.
        asked.clear();
        TextLoader loader(&package, "Menu", nullptr, &files, &asked);
        EXPECT_EQ(loader.LoadFile(c.file.c_str()), c.loads) << c.file.size();
        EXPECT_EQ(asked, c.asked.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.asked});
        if (!c.loads)
        {
            EXPECT_NE(loader.GetError().find("LoadFile()"), std::string::npos);
        }
    }
    // Markup that does not parse fails the load with the reader's reason.
    EXPECT_EQ(Build("<PACKAGE><NAME>x</PACKAGE>"), nullptr);
    EXPECT_NE(error.find("Menu\\Test.MGM: "), std::string::npos) << error;
}

TEST_F(LoaderTest, ReadsPackagesFromDisk)
{
    // The process id keeps runs side by side out of each other's folder.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("mnu_loader_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder / "Menu");
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // loader opens it.
    std::ofstream(folder / "Menu" / "Disk.MGM") << Package(Tag("CHILDREN", Area("AREA", "OnDisk", "")));
    // The folder and file on disk are Menu and Disk.MGM, while the load asks for menu and disk.mgm
    // joined by a backslash, so the reading code must map both the case and the separator to the
    // real path.
    const std::string root = (folder / "menu").string();  // names match without regard to case
    MNU_CPackage package("Disk");
    // No other packages are loaded, so null is passed in place of their list.
    MNU_CLoadVisitor loader(&package, root.c_str(), nullptr);
    const bool loaded = loader.LoadFile("disk.mgm");
    if (loaded) package.Accept(loader);
    // Removed before the assertions, because a failing ASSERT_TRUE returns from the test and would
    // leave the folder behind.
    std::filesystem::remove_all(folder);
    ASSERT_TRUE(loaded) << loader.GetError();
    EXPECT_FALSE(loader.Failed()) << loader.GetError();
    EXPECT_NE(package.FindPage("OnDisk"), nullptr);
}
}  // namespace
