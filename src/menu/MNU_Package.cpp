/*
 * Finds a package's areas, materials and fonts by name and gives its font references back on
 * destruction. Areas, materials and fonts are scanned in the order they were added, so the first
 * of several equal names wins, while substitutes come from a map and go before the package's own
 * fonts.
 */
#include "menu/MNU_Package.h"

#include "menu/FNT_Font.h"
#include "menu/FNT_FontServer.h"
#include "menu/MNU_Assert.h"
#include "menu/MNU_Visitor.h"

#include <strings.h>

#define MNU_MODULE "Common/MNU_Package"

MNU_CPackage::MNU_CPackage(const char* name)
{
    MNU_ASSERT(name);
    MNU_ASSERT(!name || std::strlen(name) < MNU_MAX_NAME);
    SetName(name);
}

MNU_CPackage::~MNU_CPackage()
{
    m_Areas.clear();
    m_Materials.clear();
    // GetInstance asserts that the server exists, so fonts are released only while it does.
    if (!m_Fonts.empty() && FNT_CFontServer::Exists())
        for (FNT_CFont* font : m_Fonts) FNT_CFontServer::GetInstance()->ReleaseFont(font);
    m_Fonts.clear();
    m_Substitutes.clear();
}

void MNU_CPackage::Accept(MNU_CVisitor& visitor)
{
    visitor.VisitPackage(this);
}

MNU_CArea* MNU_CPackage::FindPage(const char* name) const
{
    for (const auto& area : m_Areas)
        if (name && strcasecmp(area->GetName(), name) == 0) return area.get();
    return nullptr;
}

MNU_CMaterial* MNU_CPackage::FindMaterial(const char* name) const
{
    for (const auto& material : m_Materials)
        if (name && strcasecmp(material->GetName().c_str(), name) == 0) return material.get();
    return nullptr;
}

FNT_CFont* MNU_CPackage::FindSubstitute(const char* name) const
{
    auto it = m_Substitutes.find(name ? name : "");
    return it == m_Substitutes.end() ? nullptr : it->second.get();
}

FNT_CFont* MNU_CPackage::FindFont(const char* name) const
{
    if (FNT_CFont* substitute = FindSubstitute(name)) return substitute;
    for (FNT_CFont* font : m_Fonts)
        if (name && std::strcmp(font->GetName(), name) == 0) return font;
    return nullptr;
}

void MNU_CPackage::AddSubstitute(const char* name, std::unique_ptr<FNT_CFont> substitute)
{
    MNU_ASSERT(substitute);
    if (!substitute) return;
    // If the name is mapped already, emplace keeps the old font and the one passed in is
    // destroyed.
    m_Substitutes.emplace(name ? name : "", std::move(substitute));
}

void MNU_CPackage::SetDefaultMaterial(MNU_CMaterial* material)
{
    // Runs before the member is stored, so GetDefaultMaterial still returns the previous material
    // while the materials are told.
    for (const auto& m : m_Materials) m->DefaultMaterialChanged(material, m_pDefaultMaterial);
    m_pDefaultMaterial = material;
}

#undef MNU_MODULE
