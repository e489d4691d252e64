#pragma once

// The framework's side of a menu material: its name, blend operation and the
// used region of its image. Loading and drawing the image belong to the
// engine binding, which derives its material from this one.

#include "menu/MNU_Types.h"

#include <string>

class MNU_CPackage;
class MNU_CVisitor;

class MNU_CMaterial
{
public:
    virtual ~MNU_CMaterial() = default;
    virtual void Accept(MNU_CVisitor& visitor);
    virtual bool LoadImage(MNU_CPackage* package, const std::string& root, const std::string& file) = 0;
    /// The package's default material changed from previous to current.
    virtual void DefaultMaterialChanged(MNU_CMaterial* current, MNU_CMaterial* previous) = 0;
    /// The image's size in texels.
    virtual void GetImageSize(int16_t* width, int16_t* height) const = 0;

    /// A name is never empty.
    void SetName(const char* name);
    const std::string& GetName() const { return m_strName; }
    void SetBlendOperation(int32_t operation) { m_iBlend = operation; }
    int32_t GetBlendOperation() const { return m_iBlend; }
    /// The region in texels: left, right, top, bottom.
    void SetRegion(const MNU_tdst_Rect& region) { m_Region = region; }
    const MNU_tdst_Rect& GetRegion() const { return m_Region; }

    /// The region as fractions of the image (0 for an image without size).
    float GetScaleX() const;
    float GetScaleY() const;
    float GetOffsetX() const;
    float GetOffsetY() const;

private:
    std::string m_strName;
    int32_t m_iBlend = 2;
    MNU_tdst_Rect m_Region{0, 0, 0, 0};
};
