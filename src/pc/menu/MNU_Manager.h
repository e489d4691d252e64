#pragma once

// The menu framework's root as the game owns it: the loaded packages (in
// load order, owned) and the page stack. Making the root makes the
// framework's singletons with the engine's classes (image widgets, materials
// over the texture manager, pixmap fonts, the package builder that reads the
// front-end data pack and the local settings texts); deleting it deletes
// what is still loaded and then the singletons. One root lives in
// MNU_gpst_Manager from the engine's start to its PC-layer shutdown.

#include "menu/MNU_Assert.h"
#include "menu/MNU_LoadVisitor.h"
#include "menu/MNU_PageStack.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

class MNU_CButtonInstance;
class MNU_CPackage;
class MNU_CText;

class MNU_CManager
{
public:
    MNU_CManager();
    ~MNU_CManager();
    MNU_CManager(const MNU_CManager&) = delete;
    MNU_CManager& operator=(const MNU_CManager&) = delete;

    /// Builds root\file; the package, kept and its page size made the
    /// framework's, or null (logged) when the file cannot be read or built.
    MNU_CPackage* LoadPackage(const char* root, const char* file);
    /// Deletes a loaded package and clears the pointer.
    void UnloadPackage(MNU_CPackage*& package);
    std::vector<MNU_CPackage*> GetPackages() const;

    MNU_CPageStack m_PageStack{1, 1};

private:
    std::vector<std::unique_ptr<MNU_CPackage>> m_Packages;
    MNU_tdpfn_AssertHook m_pPreviousHook = nullptr;
};

/// The menu framework's root, or null.
extern MNU_CManager* MNU_gpst_Manager;

/// The engine's package builder: package files come from the front-end data
/// pack when it has them, and the texts and button labels of every page and
/// plain area are replaced by the local settings values of the section named
/// after it, keyed by the element's name. The front end's handlers are
/// attached to every page built.
class MNU_CLoadVisitorQuil : public MNU_CLoadVisitor
{
public:
    using MNU_CLoadVisitor::MNU_CLoadVisitor;

    void VisitText(MNU_CText* widget) override;
    void VisitButtonInstance(MNU_CButtonInstance* widget) override;
    void VisitElement(MNU_CElement* element) override;
    void VisitArea(MNU_CArea* area) override;
    void VisitPage(MNU_CPage* page) override;

protected:
    bool ReadFile(const std::string& path, std::string* text) override;

private:
    /// Texts and labels of the area just read from the section's values.
    void Localise(const char* section);

    MNU_CText* m_pPendingText = nullptr;
    MNU_CButtonInstance* m_pPendingButton = nullptr;
    std::vector<std::pair<MNU_CText*, std::string>> m_TextEntries;
    std::vector<std::pair<MNU_CButtonInstance*, std::string>> m_LabelEntries;
};
