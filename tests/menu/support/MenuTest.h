#pragma once

// Shared set-up of the menu framework tests: a throwing assertion hook, the
// interpolator and a factory whose text, placeholder and image widgets are
// the framework's own; a font of fixed advances that records what it draws;
// and small builders that make packages through the factory.

#include "menu/FNT_Font.h"
#include "menu/FNT_FontServer.h"
#include "menu/MNU_Assert.h"
#include "menu/MNU_Button.h"
#include "menu/MNU_EditBox.h"
#include "menu/MNU_Factory.h"
#include "menu/MNU_Focusable.h"
#include "menu/MNU_Interpolator.h"
#include "menu/MNU_List.h"
#include "menu/MNU_Package.h"
#include "menu/MNU_Page.h"
#include "menu/MNU_Slider.h"
#include "menu/MNU_Text.h"
#include "menu/MNU_Util.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace menutest
{
/// What a failed assertion reported.
struct AssertFailure
{
    std::string expression;
    std::string module;
};

inline void ThrowingHook(const char* expression, const char* module, int)
{
    throw AssertFailure{expression, module};
}

/// One draw call of the recording font.
struct DrawnLine
{
    std::u16string text;
    float x, y, scale;
    uint32_t color;
};

/// Every printable character advances `advance` units; line height 10, not
/// scaling unless asked.
class RecordingFont : public FNT_CFont
{
public:
    explicit RecordingFont(int32_t advance = 1, bool scales = false) : m_iAdvance(advance), m_bScales(scales)
    {
        m_ucLineHeight = 10;
    }
    bool Load(const std::string& folder, const char* name) override
    {
        loads.push_back(folder + name);
        return !failLoad;
    }
    void DrawText(const char16_t* text, float x, float y, float scale, uint32_t color, bool, bool, bool,
                  int32_t count) override
    {
        drawn.push_back({std::u16string(text, size_t(count)), x, y, scale, color});
    }
    int32_t GetCharWidth(char16_t c) const override { return c < 32 || c > 255 ? 0 : m_iAdvance; }
    int32_t GetTextWidth(const char16_t* text) const override
    {
        int32_t w = 0;
        for (; *text >= 32; ++text) w += GetCharWidth(*text);
        return w;
    }
    bool Scales() const override { return m_bScales; }
    int32_t GetKind() const override { return kind; }
    /// External fonts read their own values from a package.
    void Accept(MNU_CVisitor& visitor) override
    {
        if (kind == FNT_E_EXTERNAL) visitor.VisitExternalFont(this);
        else FNT_CFont::Accept(visitor);
    }

    std::vector<DrawnLine> drawn;
    std::vector<std::string> loads;
    bool failLoad = false;
    int32_t kind = FNT_E_PIXMAP;

private:
    int32_t m_iAdvance;
    bool m_bScales;
};

class TestMaterial : public MNU_CMaterial
{
public:
    bool LoadImage(MNU_CPackage*, const std::string& root, const std::string& file) override
    {
        loadedImage = root + "|" + file;
        return true;
    }
    void DefaultMaterialChanged(MNU_CMaterial* current, MNU_CMaterial*) override { seenDefault = current; }
    void GetImageSize(int16_t* width, int16_t* height) const override
    {
        *width = w;
        *height = h;
    }
    int16_t w = 128, h = 128;
    MNU_CMaterial* seenDefault = nullptr;
    std::string loadedImage;  ///< "root|file" of the last LoadImage
};

class TestWidgetFactory : public MNU_CWidgetFactory
{
public:
    MNU_CWidget* CreateImage() override { return new MNU_CImage; }
    MNU_CWidget* CreateText() override { return new MNU_CText; }
    MNU_CWidget* CreatePlaceholder() override { return new MNU_CPlaceholder; }
    MNU_CMaterial* CreateMaterial() override { return new TestMaterial; }
};

class TestVisitorFactory : public MNU_CVisitorFactory
{
public:
    MNU_CVisitor* CreateLoadVisitor(MNU_CPackage*, const std::string&, std::vector<MNU_CPackage*>*) override
    {
        return new MNU_CWidgetVisitor;
    }
};

/// Fonts made by the server's factory record into fonts; kind 3 makes none.
class TestFontFactory : public FNT_CFontFactory
{
public:
    explicit TestFontFactory(std::vector<RecordingFont*>* made) : m_pMade(made) {}
    FNT_CFont* CreateFont(int32_t kind) override
    {
        if (kind > FNT_E_EXTERNAL) return nullptr;
        auto* font = new RecordingFont;
        font->kind = kind;
        font->failLoad = failNext;
        failNext = false;
        if (m_pMade) m_pMade->push_back(font);
        return font;
    }
    bool failNext = false;

private:
    std::vector<RecordingFont*>* m_pMade;
};

/// The framework as the engine binding sets it up, torn down after each test.
class MenuTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_pOldHook = MNU_SetAssertHook(&ThrowingHook);
        MNU_CInterpolator::Create();
        MNU_CFactory::Create(new TestWidgetFactory, new TestVisitorFactory);
        fontFactory = new TestFontFactory(&madeFonts);
        FNT_CFontServer::Create(fontFactory);
        MNU_gw_PageHeight = 480;
    }
    void TearDown() override
    {
        packages.clear();
        if (FNT_CFontServer::Exists()) FNT_CFontServer::Destroy();
        MNU_CFactory::Destroy();
        MNU_CInterpolator::Destroy();
        MNU_SetAssertHook(m_pOldHook);
    }

    static MNU_CFactory& Factory() { return *MNU_CFactory::GetInstance(); }

    /// A new area of kind in the package, named name.
    template <class Area = MNU_CArea>
    Area* AddArea(MNU_CPackage& package, int32_t kind, const char* name)
    {
        std::unique_ptr<MNU_CArea> area = Factory().CreateArea(kind);
        area->SetName(name);
        Area* raw = static_cast<Area*>(area.get());
        package.AddArea(std::move(area));
        return raw;
    }

    /// A new element of kind in area with one keyframe at frame 0.
    template <class Element = MNU_CElement>
    Element* AddElement(MNU_CArea& area, int32_t kind, const char* name)
    {
        std::unique_ptr<MNU_CElement> element = Factory().CreateElement(kind);
        element->SetName(name);
        element->AddKeyframe(Factory().CreateKeyframe(kind));
        // A host links to nothing until the test names its area, as a
        // package without a LINK builds it.
        if (auto* host = dynamic_cast<MNU_CAreaInstance*>(element->GetWidget())) host->GetLink().SetTags("", "");
        if (auto* list = dynamic_cast<MNU_CList*>(element->GetWidget()))
            for (MNU_CAreaLink* link : {&list->GetItemLink(), &list->GetHeaderLink(), &list->GetFooterLink()})
                link->SetTags("", "");
        if (auto* slider = dynamic_cast<MNU_CSlider*>(element->GetWidget()))
            for (MNU_CAreaLink* link : {&slider->GetDecreaseLink(), &slider->GetIncreaseLink(),
                                        &slider->GetThumbLink(), &slider->GetTrackLink()})
                link->SetTags("", "");
        if (auto* box = dynamic_cast<MNU_CEditBox*>(element->GetWidget()))
            for (MNU_CAreaLink* link : {&box->GetFieldLink(), &box->GetCursorLink()}) link->SetTags("", "");
        Element* raw = static_cast<Element*>(element.get());
        area.AddElement(std::move(element));
        return raw;
    }

    /// Adds a keyframe at frame with the state's position and interpolation.
    static MNU_CKeyframe* AddKeyframe(MNU_CElement& element, int32_t kind, int32_t frame, int16_t x, int16_t y,
                                      int32_t interpolation = MNU_E_NONE)
    {
        std::unique_ptr<MNU_CKeyframe> keyframe = Factory().CreateKeyframe(kind);
        keyframe->SetFrameIdx(frame);
        keyframe->GetState()->SetPosition(x, y);
        keyframe->m_eInterpolation = interpolation;
        MNU_CKeyframe* raw = keyframe.get();
        element.AddKeyframe(std::move(keyframe));
        return raw;
    }

    std::vector<std::unique_ptr<MNU_CPackage>> packages;
    std::vector<RecordingFont*> madeFonts;
    TestFontFactory* fontFactory = nullptr;

private:
    MNU_tdpfn_AssertHook m_pOldHook = nullptr;
};
}  // namespace menutest
