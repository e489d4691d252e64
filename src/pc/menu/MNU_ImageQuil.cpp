/*
 * Draws a material's texture as one quad, taking colours, rotation, tiling and the usual rectangle
 * from the widget's state. SetRect switches both Draw and GetBox to the stored rectangle, and
 * nothing here switches them back.
 */
#include "pc/menu/MNU_ImageQuil.h"

#include "menu/MNU_DisplayStack.h"
#include "pc/menu/MNU_MaterialQuil.h"
#include "pc/menu/MNU_Quil.h"

void MNU_CImageQuil::SetRect(float x, float y, float width, float height)
{
    m_fX = x, m_fY = y, m_fWidth = width, m_fHeight = height;
    m_bExplicitRect = 1;
}

void MNU_CImageQuil::GetBox(MNU_tdst_Rect* box)
{
    if (!m_bExplicitRect) return MNU_CImage::GetBox(box);
    box->left = MNU_ToField(m_fX);
    box->top = MNU_ToField(m_fY);
    box->right = MNU_ToField(m_fX + m_fWidth);
    box->bottom = MNU_ToField(m_fY + m_fHeight);
}

void MNU_CImageQuil::Draw()
{
    MNU_CMaterial* source = MNU_CDrawContext::pImageOverride ? MNU_CDrawContext::pImageOverride : m_pMaterial;
    auto* material = dynamic_cast<MNU_CMaterialQuil*>(source);
    // A material of another class casts to null and is skipped like one without a texture.
    if (!material || !material->GetTexture()) return;
    MNU_CImageState s;
    MNU_CDisplayStack::Apply(s, *m_pState);
    // Offsets add and scales multiply: offset 0.25, scale 1 and tiling 3 draw u from 0.25 to 3.25.
    const float u = material->GetOffsetX() + s.f_OffsetX, v = material->GetOffsetY() + s.f_OffsetY;
    const float uSpan = material->GetScaleX() * s.f_TilingX, vSpan = material->GetScaleY() * s.f_TilingY;
    const float sx = MNU_ScaleX(), sy = MNU_ScaleY();
    float left = float(s.left), top = float(s.top), right = float(s.right), bottom = float(s.bottom);
    if (m_bExplicitRect) left = m_fX, top = m_fY, right = m_fX + m_fWidth, bottom = m_fY + m_fHeight;
    // Edges are rounded outwards after scaling to pixels. The factor turns degrees into radians,
    // 90 into about 1.5708.
    MNU_gpfn_DrawQuad(MNU_LowEdge(left * sx), MNU_LowEdge(top * sy), MNU_HighEdge(right * sx),
                      MNU_HighEdge(bottom * sy), u, v, u + uSpan, v + vSpan, s.aul_Colors[0], s.aul_Colors[1],
                      s.aul_Colors[2], s.aul_Colors[3], s.GetRotation() * 0.017453292f, material->GetBlendMode(),
                      material->GetTexture());
}
