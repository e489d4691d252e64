/*
 * Sets up and tears down the menu framework, and builds its packages with the engine's own
 * classes. The manager's constructor installs factories whose products are the widgets, materials,
 * fonts and load visitor used here. LoadPackage gets such a visitor, lets it read the file and
 * then walks the package with it. During that walk the visitor gathers texts and button labels
 * with their element names, and replaces them when the enclosing area or page is visited.
 */
#include "pc/menu/MNU_Manager.h"

#include "menu/FNT_FontServer.h"
#include "menu/MNU_Assert.h"
#include "menu/MNU_Button.h"
#include "menu/MNU_Factory.h"
#include "menu/MNU_Interpolator.h"
#include "menu/MNU_Package.h"
#include "menu/MNU_Page.h"
#include "menu/MNU_Text.h"
#include "menu/MNU_Util.h"
#include "pc/PCLocalSettings.h"
#include "pc/PCmain.h"
#include "pc/menu/FNT_PixmapFontQuil.h"
#include "pc/menu/MNU_ImageQuil.h"
#include "pc/menu/MNU_MaterialQuil.h"
#include "pc/menu/MNU_Quil.h"
#include "pc/frontend/PCMenuManager.h"
#include "sdk/ERRors/ERRlog.h"

MNU_CManager* MNU_gpst_Manager = nullptr;

namespace
{
/// A broken invariant of the framework ends in the engine's fatal report.
void FatalAssert(const char* expression, const char* module, int line)
{
    ERR_ReportFatal(1, module, line, expression, nullptr, nullptr, 1);
}

class WidgetFactoryQuil : public MNU_CWidgetFactory
{
public:
    MNU_CWidget* CreateImage() override { return new MNU_CImageQuil; }
    MNU_CWidget* CreateText() override { return new MNU_CText; }
    MNU_CWidget* CreatePlaceholder() override { return new MNU_CPlaceholder; }
    MNU_CMaterial* CreateMaterial() override { return new MNU_CMaterialQuil; }
};

class VisitorFactoryQuil : public MNU_CVisitorFactory
{
public:
    MNU_CVisitor* CreateLoadVisitor(MNU_CPackage* package, const std::string& root,
                                    std::vector<MNU_CPackage*>* packages) override
    {
        return new MNU_CLoadVisitorQuil(package, root.c_str(), packages);
    }
};

class FontFactoryQuil : public FNT_CFontFactory
{
public:
    // A kind other than these two gives null.
    FNT_CFont* CreateFont(int32_t kind) override
    {
        if (kind == FNT_E_PIXMAP) return new FNT_CPixmapFontQuil;
        if (kind == FNT_E_EXTERNAL) return new FNT_CExternalFontQuil;
        return nullptr;
    }
};
}  // namespace

// ---------------------------------------------------------------------------
// Root

MNU_CManager::MNU_CManager()
{
    // The hook is installed before the singletons are made, so an assertion raised while making
    // them already reaches FatalAssert.
    m_pPreviousHook = MNU_SetAssertHook(&FatalAssert);
    MNU_CFactory::Create(new WidgetFactoryQuil, new VisitorFactoryQuil);
    MNU_CInterpolator::Create();
    FNT_CFontServer::Create(new FontFactoryQuil);
}

MNU_CManager::~MNU_CManager()
{
    // Packages give their fonts back to the server, so they go first.
    m_Packages.clear();
    // The singletons go in the reverse order of their making, and the earlier assert hook comes
    // back last.
    FNT_CFontServer::Destroy();
    MNU_CInterpolator::Destroy();
    MNU_CFactory::Destroy();
    MNU_SetAssertHook(m_pPreviousHook);
}

// The pointers are borrowed, in load order; each is good until its package is unloaded.
std::vector<MNU_CPackage*> MNU_CManager::GetPackages() const
{
    std::vector<MNU_CPackage*> packages;
    for (const auto& package : m_Packages) packages.push_back(package.get());
    return packages;
}

MNU_CPackage* MNU_CManager::LoadPackage(const char* root, const char* file)
{
    if (!root || !file) return nullptr;
    auto package = std::make_unique<MNU_CPackage>(file);
    // The visitor is given the address of this list and of the package, so both are declared
    // before it and outlive it. The list does not hold the new package yet.
    std::vector<MNU_CPackage*> loaded = GetPackages();
    std::unique_ptr<MNU_CVisitor> visitor = MNU_CFactory::GetInstance()->CreateLoadVisitor(package.get(), root, &loaded);
    auto* builder = dynamic_cast<MNU_CLoadVisitor*>(visitor.get());
    // Until it is moved into m_Packages the package belongs to the local pointer, so each early
    // return deletes it.
    if (!builder || !builder->LoadFile(file)) return nullptr;
    package->Accept(*builder);
    if (builder->Failed()) return nullptr;
    // Set only after a successful build, so a failed load leaves the page-to-screen scale alone.
    // The last package loaded decides it.
    MNU_gw_PageWidth = package->m_wPageWidth;
    MNU_gw_PageHeight = package->m_wPageHeight;
    m_Packages.push_back(std::move(package));
    return m_Packages.back().get();
}

void MNU_CManager::UnloadPackage(MNU_CPackage*& package)
{
    // A pointer that is not in the list deletes nothing but is still cleared. The loop must stop
    // after erase, which invalidates the iterator.
    for (auto it = m_Packages.begin(); it != m_Packages.end(); ++it)
        if (it->get() == package)
        {
            m_Packages.erase(it);
            break;
        }
    package = nullptr;
}

// ---------------------------------------------------------------------------
// The engine's package builder

bool MNU_CLoadVisitorQuil::ReadFile(const std::string& path, std::string* text)
{
    std::vector<uint8_t> bytes;
    if (!MNU_ReadFromPack(path, &bytes)) return MNU_CLoadVisitor::ReadFile(path, text);
    text->assign(bytes.begin(), bytes.end());
    return true;
}

void MNU_CLoadVisitorQuil::VisitText(MNU_CText* widget)
{
    MNU_CLoadVisitor::VisitText(widget);
    // Remembered until the next VisitElement, whose element name becomes the key. Clearing the
    // other pointer keeps at most one widget waiting.
    m_pPendingText = widget;
    m_pPendingButton = nullptr;
}

void MNU_CLoadVisitorQuil::VisitButtonInstance(MNU_CButtonInstance* widget)
{
    MNU_CLoadVisitor::VisitButtonInstance(widget);
    m_pPendingButton = widget;
    m_pPendingText = nullptr;
}

void MNU_CLoadVisitorQuil::VisitElement(MNU_CElement* element)
{
    MNU_CLoadVisitor::VisitElement(element);
    if (m_pPendingText) m_TextEntries.emplace_back(m_pPendingText, element->GetName());
    else if (m_pPendingButton) m_LabelEntries.emplace_back(m_pPendingButton, element->GetName());
    // Cleared for every element, so a widget of another kind cannot be filed under a stale text or
    // button.
    m_pPendingText = nullptr;
    m_pPendingButton = nullptr;
}

void MNU_CLoadVisitorQuil::VisitArea(MNU_CArea* area)
{
    MNU_CLoadVisitor::VisitArea(area);
    // A page is left out of both branches: its entries wait for VisitPage.
    if (area->GetKind() == MNU_E_AREA) Localise(area->GetName());
    else if (area->GetKind() != MNU_E_PAGE)
    {
        // Templates and cursors keep their own texts; the entries must not
        // reach the section of the next page.
        m_TextEntries.clear();
        m_LabelEntries.clear();
    }
}

void MNU_CLoadVisitorQuil::VisitPage(MNU_CPage* page)
{
    MNU_CLoadVisitor::VisitPage(page);
    // Texts are replaced before the handlers are attached, so AttachHandlers gets the page with
    // its local texts.
    Localise(page->GetName());
    if (PC_gpst_MenuManager) PC_gpst_MenuManager->AttachHandlers(page);
}

void MNU_CLoadVisitorQuil::Localise(const char* section)
{
    const PCLocalSettings* settings = PC_gpst_LocalSettings;
    // In section "Main" a text whose element is "Title" takes the value of key "Title". Without
    // settings the package's own texts stay, and the lists are emptied all the same.
    for (const auto& [text, key] : m_TextEntries)
        if (settings) text->m_Text = settings->GetValueW(section, key.c_str());
    for (const auto& [button, key] : m_LabelEntries)
        if (settings) button->m_Label = settings->GetValueW(section, key.c_str());
    m_TextEntries.clear();
    m_LabelEntries.clear();
}
