/*
 * Checks the menu library's object creation and sharing: what the factory builds for each kind
 * number and refuses, how singletons guard their creation and use, how widget visits are
 * forwarded, and how fonts are loaded, counted and measured. The tests run on the fixture's live
 * factory, interpolator and font server, which they share with its teardown. A test that destroys
 * a singleton or takes a font must therefore put things back before it ends. Broken rules show up
 * as thrown AssertFailure objects, whose expression and module some tests compare.
 */
#include "menu/MNU_Util.h"
#include "support/MenuTest.h"

#include <typeinfo>

namespace
{
using menutest::AssertFailure;
using menutest::MenuTest;
using menutest::RecordingFont;

/// The dynamic type of the element a factory made.
template <typename Pointer>
const std::type_info& TypeOf(const Pointer& element)
{
    // Going through a reference to the object makes typeid report its dynamic type; applied to the
    // pointer itself it would give the pointer's type. The returned type_info lives as long as the
    // program, so the element may be a temporary.
    const auto& object = *element;
    return typeid(object);
}

TEST_F(MenuTest, FactoryMakesEachKindsStateElementAndArea)
{
    auto position = Factory().CreateState(MNU_E_AREAINST);
    EXPECT_NE(dynamic_cast<MNU_CPositionState*>(position.get()), nullptr);
    auto rect = Factory().CreateState(MNU_E_PLACEHOLDER);
    auto* r = dynamic_cast<MNU_CRectState*>(rect.get());
    ASSERT_NE(r, nullptr);
    // A new rectangle is 20 by 20 with its top at 20 and its bottom at 0, so top is the larger
    // value.
    EXPECT_EQ(r->left, 0);
    EXPECT_EQ(r->right, 20);
    EXPECT_EQ(r->top, 20);
    EXPECT_EQ(r->bottom, 0);
    EXPECT_NE(dynamic_cast<MNU_CTextState*>(Factory().CreateState(MNU_E_TEXT).get()), nullptr);
    EXPECT_NE(dynamic_cast<MNU_CImageState*>(Factory().CreateState(MNU_E_IMAGE).get()), nullptr);

    auto text = Factory().CreateElement(MNU_E_TEXT);
    // The exact type is compared, because a dynamic_cast to the base class would also accept a
    // focusable element.
    EXPECT_EQ(TypeOf(text), typeid(MNU_CElement));
    EXPECT_NE(dynamic_cast<MNU_CText*>(text->GetWidget()), nullptr);
    EXPECT_EQ(text->GetWidget()->GetType(), MNU_E_TEXT);
    EXPECT_EQ(TypeOf(Factory().CreateElement(MNU_E_BUTTONINST)), typeid(MNU_CFocusable));
    EXPECT_EQ(TypeOf(Factory().CreateElement(MNU_E_CHECKBOXINST)), typeid(MNU_CCheckable));
    EXPECT_EQ(TypeOf(Factory().CreateElement(MNU_E_RADIOBUTTONINST)), typeid(MNU_CRadioButton));
    // These three kinds share one element class and differ in their widgets, so the widget's type
    // is what tells them apart.
    for (int32_t kind : {int32_t(MNU_E_EDITBOX), int32_t(MNU_E_LIST), int32_t(MNU_E_SLIDER)})
    {
        auto element = Factory().CreateElement(kind);
        EXPECT_EQ(TypeOf(element), typeid(MNU_CFocusable)) << kind;
        EXPECT_EQ(element->GetWidget()->GetType(), kind);
        EXPECT_NE(dynamic_cast<MNU_CPositionState*>(Factory().CreateState(kind).get()), nullptr) << kind;
    }

    const int32_t areaKinds[] = {MNU_E_PAGE, MNU_E_AREA, MNU_E_BUTTON, MNU_E_CHECKBOX, MNU_E_CURSOR};
    for (int32_t kind : areaKinds) EXPECT_EQ(Factory().CreateArea(kind)->GetKind(), kind);
    auto checkBox = Factory().CreateArea(MNU_E_CHECKBOX);
    // A check box is also a button, and it has its ten timings from the moment it is made.
    EXPECT_EQ(static_cast<MNU_CButton*>(checkBox.get())->m_Timings.size(), 10u);
}

TEST_F(MenuTest, FactoryRefusesKindsItCannotMake)
{
    // Movies have no widget.
    for (int32_t kind : {int32_t(MNU_E_MOVIE), 11, -1})
        EXPECT_THROW(Factory().CreateElement(kind), AssertFailure) << kind;
    EXPECT_THROW(Factory().CreateState(MNU_E_MOVIE), AssertFailure);
    // The numbering differs by purpose: a number that one Create call accepts may mean nothing to
    // another, and each call checks its own range.
    EXPECT_THROW(Factory().CreateArea(5), AssertFailure);
    EXPECT_THROW(Factory().CreateAction(3), AssertFailure);
    try
    {
        // The fixture has already made the factory, so Create must throw; the next line is reached
        // only if it did not.
        MNU_CFactory::Create(new menutest::TestWidgetFactory, new menutest::TestVisitorFactory);
        ADD_FAILURE() << "a second factory was made";
    }
    catch (const AssertFailure& failure)
    {
        EXPECT_EQ(failure.expression, "!m_pSingleton");
        EXPECT_EQ(failure.module, "Common/MNU_Factory");
    }
}

// The singleton template's own checks name its module, not the module of the
// file that made or asked for the singleton.
TEST_F(MenuTest, SingletonChecksReportTheSingletonModule)
{
    // Runs the call and hands back the failure it threw. If nothing was thrown, the "none" texts
    // make the comparisons fail with a readable value.
    const auto failureOf = [](auto&& call) {
        try
        {
            call();
        }
        catch (const AssertFailure& failure)
        {
            return failure;
        }
        return AssertFailure{"none", "none"};
    };
    // The fixture's interpolator exists at this point, so a second Create breaks the rule. After
    // Destroy the opposite rule is tested: asking for an instance that is gone.
    const AssertFailure twice = failureOf([] { MNU_CInterpolator::Create(); });
    EXPECT_EQ(twice.expression, "!m_pSingleton");
    EXPECT_EQ(twice.module, "Common/MNU_Singleton");
    MNU_CInterpolator::Destroy();
    const AssertFailure missing = failureOf([] { MNU_CInterpolator::GetInstance(); });
    EXPECT_EQ(missing.expression, "m_pSingleton");
    EXPECT_EQ(missing.module, "Common/MNU_Singleton");
    // Puts back the instance destroyed above, so that the fixture finds it again.
    MNU_CInterpolator::Create();
}

// A visitor that only knows button instances meets every button kind through
// the forwarding of the widget visitor.
class ButtonOnlyVisitor : public MNU_CWidgetVisitor
{
public:
    // The only operation overridden. Check boxes and radio buttons arrive here because their own
    // visit operations, left as they are, pass the widget on.
    void VisitButtonInstance(MNU_CButtonInstance* widget) override { seen.push_back(widget->GetType()); }
    std::vector<int32_t> seen;
};

TEST_F(MenuTest, VisitsForwardToTheBaseKindsOperation)
{
    MNU_CPackage package("P");
    MNU_CPage* page = AddArea<MNU_CPage>(package, MNU_E_PAGE, "Page");
    for (int32_t kind : {MNU_E_CHECKBOXINST, MNU_E_RADIOBUTTONINST, MNU_E_BUTTONINST})
        AddElement(*page, kind, "B")->GetWidget();
    ButtonOnlyVisitor visitor;
    package.Accept(visitor);
    // Visiting the package adds no entry; the three expected ones come from this loop, in the
    // order the elements were added.
    for (const auto& element : page->GetElements()) element->GetWidget()->Accept(visitor);
    EXPECT_EQ(visitor.seen, (std::vector<int32_t>{MNU_E_CHECKBOXINST, MNU_E_RADIOBUTTONINST, MNU_E_BUTTONINST}));
}

TEST_F(MenuTest, FontsAreSharedByNameAndCounted)
{
    FNT_CFontServer& server = *FNT_CFontServer::GetInstance();
    // The path is put directly before the font's name, so it has to end with a separator.
    server.SetFontPath("Menu\\Fonts\\");
    {
        MNU_CPackage first("A"), second("B");
        FNT_CFont* font = server.GetFont("Title", FNT_E_PIXMAP);
        ASSERT_NE(font, nullptr);
        // The package takes over the reference that GetFont counted and adds none of its own: two
        // GetFont calls and two AddFont calls leave a count of 2. Each package gives back one
        // reference when it is destroyed.
        first.AddFont(font);
        // A vector font asked under a loaded pixmap font's name is that font.
        EXPECT_EQ(server.GetFont("Title", FNT_E_VECTOR), font);
        second.AddFont(font);
        ASSERT_EQ(madeFonts.size(), 1u);
        EXPECT_EQ(madeFonts[0]->loads, (std::vector<std::string>{"Menu\\Fonts\\Title"}));
        ASSERT_EQ(server.GetEntries().size(), 1u);
        EXPECT_EQ(server.GetEntries()[0].m_iRefCount, 2);
        EXPECT_EQ(first.FindFont("Title"), font);
        EXPECT_EQ(first.FindFont("title"), nullptr);  // exact names
    }
    EXPECT_TRUE(server.GetEntries().empty());  // deleted with the second package

    // Makes only the next font fail, so the second request for the same name can succeed.
    fontFactory->failNext = true;
    EXPECT_EQ(server.GetFont("Body", FNT_E_PIXMAP), nullptr);
    FNT_CFont* body = server.GetFont("Body", FNT_E_PIXMAP);  // not remembered: tried again
    ASSERT_NE(body, nullptr);
    // The three are Title, the Body that failed and the Body made on the second try.
    EXPECT_EQ(madeFonts.size(), 3u);
    EXPECT_EQ(server.GetFont("Any", 3), nullptr);  // the factory makes none
    // No package owns this font, so the test must give its reference back itself.
    server.ReleaseFont(body);
    EXPECT_THROW(server.SetFontPath("Menu\\Fonts"), AssertFailure);
    // The refused path has not replaced the old one.
    EXPECT_EQ(server.GetFontPath(), "Menu\\Fonts\\");
}

TEST_F(MenuTest, DestroyingTheServerWithFontsHeldIsABrokenInvariant)
{
    FNT_CFont* font = FNT_CFontServer::GetInstance()->GetFont("Held", FNT_E_PIXMAP);
    ASSERT_NE(font, nullptr);
    // The check throws before the server is gone, so the next line can still reach it and release
    // the font, leaving it empty for the teardown.
    EXPECT_THROW(FNT_CFontServer::Destroy(), AssertFailure);
    FNT_CFontServer::GetInstance()->ReleaseFont(font);
}

TEST_F(MenuTest, SubstitutesBelongToTheirPackage)
{
    MNU_CPackage package("P");
    package.AddSubstitute("Title", std::make_unique<RecordingFont>());
    FNT_CFont* substitute = package.FindSubstitute("Title");
    ASSERT_NE(substitute, nullptr);
    package.AddSubstitute("Title", std::make_unique<RecordingFont>());  // already mapped: unchanged
    // No real font was added under this name, so FindFont answers with the substitute, and it is
    // still the first one.
    EXPECT_EQ(package.FindFont("Title"), substitute);
    EXPECT_THROW(package.AddSubstitute("Other", nullptr), AssertFailure);
}

// A pixmap font whose glyph advances the test sets.
class TestPixmapFont : public FNT_CPixmapFont
{
public:
    TestPixmapFont()
    {
        // Byte 6 of a glyph record is its advance. The values run from 1 to 7 and are never 0, so
        // a width of 0 in the test means that there is no glyph.
        for (int c = 0; c < kGlyphCount; ++c) m_aucGlyphs[c][6] = uint8_t(c % 7 + 1);
    }
    bool Load(const std::string&, const char*) override { return true; }
    void DrawText(const char16_t*, float, float, float, uint32_t, bool, bool, bool, int32_t) override {}
};

TEST_F(MenuTest, PixmapWidthsStopAtControlCharactersAndHaveNoGlyphAbove255)
{
    TestPixmapFont font;
    // Glyph records start at the space, code 32: 'a' is 97, its record is 65, and 65 % 7 + 1 gives
    // 3.
    EXPECT_EQ(font.GetCharWidth(u'a'), ('a' - 32) % 7 + 1);
    // The sum is 3 + 4 = 7; the newline ends the measuring, so "cd" is not counted.
    EXPECT_EQ(font.GetTextWidth(u"ab\ncd"), font.GetCharWidth(u'a') + font.GetCharWidth(u'b'));
    EXPECT_EQ(font.GetCharWidth(u'\t'), 0);
    // The last character with a glyph: record 223 gives 223 % 7 + 1 = 7, while 256 lies just past
    // the table.
    EXPECT_EQ(font.GetCharWidth(char16_t(255)), (255 - 32) % 7 + 1);
    EXPECT_EQ(font.GetCharWidth(char16_t(256)), 0);
    EXPECT_EQ(font.GetCharWidth(char16_t(0xFFE9)), 0);  // a sign-widened byte
    EXPECT_EQ(font.GetKind(), FNT_E_PIXMAP);
    EXPECT_TRUE(font.Scales());
}
}  // namespace
