/*
 * Hands a material to a visitor and turns its texel region into fractions of the image, asking the
 * derived class for the image size on every call.
 */
#include "menu/MNU_Material.h"

#include "menu/MNU_Assert.h"
#include "menu/MNU_Visitor.h"

#define MNU_MODULE "Common/MNU_Material"

namespace
{
// Size 0 is caught before the division. A region from 32 to 96 in an image 128 wide gives scale
// 0.5 and offset 0.25.
float Ratio(int32_t value, int16_t size)
{
    return size ? float(value) / float(size) : 0.0f;
}
}  // namespace

void MNU_CMaterial::Accept(MNU_CVisitor& visitor)
{
    visitor.VisitMaterial(this);
}

void MNU_CMaterial::SetName(const char* name)
{
    MNU_ASSERT(name && name[0] != '\0');
    m_strName = name ? name : "";
}

float MNU_CMaterial::GetScaleX() const
{
    int16_t w = 0, h = 0;
    GetImageSize(&w, &h);
    return Ratio(m_Region.right - m_Region.left, w);
}

float MNU_CMaterial::GetScaleY() const
{
    int16_t w = 0, h = 0;
    GetImageSize(&w, &h);
    return Ratio(m_Region.bottom - m_Region.top, h);
}

float MNU_CMaterial::GetOffsetX() const
{
    int16_t w = 0, h = 0;
    GetImageSize(&w, &h);
    return Ratio(m_Region.left, w);
}

float MNU_CMaterial::GetOffsetY() const
{
    int16_t w = 0, h = 0;
    GetImageSize(&w, &h);
    return Ratio(m_Region.top, h);
}

#undef MNU_MODULE
