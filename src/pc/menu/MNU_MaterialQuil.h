#pragma once

// The engine's menu material: its image is a named texture of the texture
// manager, made from the image file (front-end data pack first, then the
// disk). Textures are looked up and kept by file name, so materials naming
// one file from different folders share one texture.

#include "menu/MNU_Material.h"

#include <string>

struct PCNamedTexture;

class MNU_CMaterialQuil : public MNU_CMaterial
{
public:
    ~MNU_CMaterialQuil() override;
    bool LoadImage(MNU_CPackage* package, const std::string& root, const std::string& file) override;
    /// A package's default material without a texture of its own takes the
    /// new default's; one sharing the previous default's gives it back.
    void DefaultMaterialChanged(MNU_CMaterial* current, MNU_CMaterial* previous) override;
    /// The texture's size; 0 x 0 without one.
    void GetImageSize(int16_t* width, int16_t* height) const override;

    /// Loads folder\file; false (logged) when neither the pack nor the
    /// disk gives a texture.
    bool LoadTexture(MNU_CPackage* package, const std::string& folder, const std::string& file);
    PCNamedTexture* GetTexture() const { return m_pTexture; }
    /// The renderer's blend mode of the blend operation.
    uint32_t GetBlendMode() const;
    const std::string& GetPath() const { return m_strPath; }

private:
    void ReleaseTexture();

    std::string m_strPath;
    PCNamedTexture* m_pTexture = nullptr;
};
