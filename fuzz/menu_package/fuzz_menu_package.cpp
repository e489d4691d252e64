// Builds one menu package from the input text: markup, package builder, link
// resolution against a second loaded package, then destruction. Bad content
// must end in a refused load; a broken-invariant report from the framework
// is a finding and traps.

#include "FuzzSupport.h"
#include "contentkit/menu/FrontEndMenus.h"
#include "menu/FNT_FontServer.h"
#include "menu/MNU_Assert.h"
#include "menu/MNU_Factory.h"
#include "menu/MNU_Interpolator.h"
#include "menu/MNU_LoadVisitor.h"
#include "menu/MNU_Package.h"
#include "menu/MNU_Text.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace
{
void TrapHook(const char* expression, const char* module, int line)
{
    std::fprintf(stderr, "broken invariant: %s (%s, line %d)\n", expression, module, line);
    __builtin_trap();
}

class FuzzFont : public FNT_CFont
{
public:
    explicit FuzzFont(int32_t kind) : m_iKind(kind) { m_ucLineHeight = 10; }
    bool Load(const std::string&, const char* name) override { return name && name[0] != 'x'; }
    void DrawText(const char16_t*, float, float, float, uint32_t, bool, bool, bool, int32_t) override {}
    int32_t GetCharWidth(char16_t) const override { return 1; }
    int32_t GetTextWidth(const char16_t*) const override { return 1; }
    bool Scales() const override { return true; }
    int32_t GetKind() const override { return m_iKind; }
    void Accept(MNU_CVisitor& visitor) override
    {
        if (m_iKind == FNT_E_EXTERNAL) visitor.VisitExternalFont(this);
        else visitor.VisitPixmapFont(this);
    }

private:
    int32_t m_iKind;
};

/// Like the engine binding's: no vector fonts.
class FuzzFontFactory : public FNT_CFontFactory
{
public:
    FNT_CFont* CreateFont(int32_t kind) override
    {
        return kind == FNT_E_PIXMAP || kind == FNT_E_EXTERNAL ? new FuzzFont(kind) : nullptr;
    }
};

class FuzzMaterial : public MNU_CMaterial
{
public:
    bool LoadImage(MNU_CPackage*, const std::string&, const std::string& file) override { return !file.empty(); }
    void DefaultMaterialChanged(MNU_CMaterial*, MNU_CMaterial*) override {}
    void GetImageSize(int16_t* width, int16_t* height) const override { *width = *height = 64; }
};

class FuzzWidgetFactory : public MNU_CWidgetFactory
{
public:
    MNU_CWidget* CreateImage() override { return new MNU_CImage; }
    MNU_CWidget* CreateText() override { return new MNU_CText; }
    MNU_CWidget* CreatePlaceholder() override { return new MNU_CPlaceholder; }
    MNU_CMaterial* CreateMaterial() override { return new FuzzMaterial; }
};

std::string_view g_Input;

/// Serves the input as every file.
class FuzzLoader : public MNU_CLoadVisitor
{
public:
    using MNU_CLoadVisitor::MNU_CLoadVisitor;

protected:
    bool ReadFile(const std::string&, std::string* text) override
    {
        text->assign(g_Input);
        return true;
    }
};

class FuzzVisitorFactory : public MNU_CVisitorFactory
{
public:
    MNU_CVisitor* CreateLoadVisitor(MNU_CPackage* package, const std::string& root,
                                    std::vector<MNU_CPackage*>* packages) override
    {
        return new FuzzLoader(package, root.c_str(), packages);
    }
};

void SetUpOnce()
{
    static const bool done = [] {
        MNU_SetAssertHook(&TrapHook);
        MNU_CInterpolator::Create();
        MNU_CFactory::Create(new FuzzWidgetFactory, new FuzzVisitorFactory);
        FNT_CFontServer::Create(new FuzzFontFactory);
        return true;
    }();
    (void)done;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SetUpOnce();
    g_Input = std::string_view(reinterpret_cast<const char*>(data), size);

    // A package already loaded, which links may name.
    MNU_CPackage common("Common");
    std::unique_ptr<MNU_CArea> cursor = MNU_CFactory::GetInstance()->CreateArea(MNU_E_CURSOR);
    cursor->SetName("C_Default");
    common.AddArea(std::move(cursor));
    std::vector<MNU_CPackage*> loaded{&common};

    auto package = std::make_unique<MNU_CPackage>("Fuzz.MGM");
    std::unique_ptr<MNU_CVisitor> visitor =
        MNU_CFactory::GetInstance()->CreateLoadVisitor(package.get(), "Menu", &loaded);
    auto* loader = dynamic_cast<MNU_CLoadVisitor*>(visitor.get());
    if (!loader) __builtin_trap();
    if (loader->LoadFile("Fuzz.MGM")) package->Accept(*loader);
    if (loader->Failed() != !loader->GetError().empty()) __builtin_trap();
    package.reset();
    // Every font reference went back with the package.
    if (!FNT_CFontServer::GetInstance()->GetEntries().empty()) __builtin_trap();
    return 0;
}

// Random text rarely forms a tag the loader knows: one mutation in three puts
// in a tag of the kit's front-end packages.
extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned int seed)
{
    static const std::vector<std::string> s_Tags = [] {
        std::string all;
        for (const auto& file : contentkit::WriteFrontEndMenus()) all += file.markup;
        return FUZZ_MarkupTags(all);
    }();
    return FUZZ_MutateWithWords(data, size, maxSize, seed, s_Tags);
}
