#pragma once

// A menu package: the areas (pages, areas, button templates, cursors),
// materials and fonts read from one package file. The package owns its areas,
// materials and substitute fonts, and holds one font-server reference for
// each of its fonts, which it gives back when destroyed.

#include "menu/MNU_Area.h"
#include "menu/MNU_Material.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class FNT_CFont;

class MNU_CPackage
{
public:
    /// A name is given and holds at most 31 bytes.
    explicit MNU_CPackage(const char* name);
    virtual ~MNU_CPackage();
    virtual void Accept(MNU_CVisitor& visitor);

    /// Copies name, cut to 31 bytes.
    void SetName(const char* name) { MNU_CopyName(m_szName, name); }
    const char* GetName() const { return m_szName; }

    /// The first area of that name, case ignored.
    MNU_CArea* FindPage(const char* name) const;
    /// The first material of that name, case ignored.
    MNU_CMaterial* FindMaterial(const char* name) const;
    FNT_CFont* FindSubstitute(const char* name) const;
    /// The substitute of that name, else the first font of exactly that name.
    FNT_CFont* FindFont(const char* name) const;
    /// Maps name to substitute (owned) unless the name is mapped already.
    void AddSubstitute(const char* name, std::unique_ptr<FNT_CFont> substitute);
    /// Tells every material, then stores the new default.
    void SetDefaultMaterial(MNU_CMaterial* material);
    MNU_CMaterial* GetDefaultMaterial() const { return m_pDefaultMaterial; }

    void AddArea(std::unique_ptr<MNU_CArea> area) { m_Areas.push_back(std::move(area)); }
    void AddMaterial(std::unique_ptr<MNU_CMaterial> material) { m_Materials.push_back(std::move(material)); }
    /// Takes over one font-server reference.
    void AddFont(FNT_CFont* font) { m_Fonts.push_back(font); }
    const std::vector<std::unique_ptr<MNU_CArea>>& GetAreas() const { return m_Areas; }
    const std::vector<FNT_CFont*>& GetFonts() const { return m_Fonts; }

    int16_t m_wPageWidth = 640;
    int16_t m_wPageHeight = 480;

private:
    std::vector<std::unique_ptr<MNU_CArea>> m_Areas;
    std::vector<std::unique_ptr<MNU_CMaterial>> m_Materials;
    std::vector<FNT_CFont*> m_Fonts;
    std::map<std::string, std::unique_ptr<FNT_CFont>> m_Substitutes;
    char m_szName[MNU_MAX_NAME] = {};
    MNU_CMaterial* m_pDefaultMaterial = nullptr;
};
