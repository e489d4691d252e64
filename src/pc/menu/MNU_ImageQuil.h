#pragma once

// The engine's IMAGE widget: its material (or the hosting widget's image
// override) drawn as one textured, coloured and rotated quad over its
// rectangle, or over an explicit rectangle the front end sets.

#include "menu/MNU_Widget.h"

class MNU_CImageQuil : public MNU_CImage
{
public:
    void Draw() override;
    /// Draws over (x, y, width, height) in page units from now on,
    /// whatever the keyframes say.
    void SetRect(float x, float y, float width, float height);
    /// The explicit rectangle once one is set, else the keyframes' box.
    void GetBox(MNU_tdst_Rect* box) override;

private:
    uint8_t m_bExplicitRect = 0;
    float m_fX = 0, m_fY = 0, m_fWidth = 0, m_fHeight = 0;
};
