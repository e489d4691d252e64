#include "demo/DemoText.h"

#include "contentkit/GraphicWriter.h"
#include "demo/DemoTextures.h"

namespace demo
{

contentkit::Gao AddText(contentkit::ContainerWriter& c)
{
    using namespace contentkit;
    c.AddFile(kTextGraphic, WriteTextObject(64));
    // Colour source 2 (the material's white) and blend mode 1 (alpha).
    LayeredMaterial font;
    font.layers.push_back({0, (2u << 13) | (1u << 16), 0, 0, 0, kFontTexture});
    c.AddFile(kTextMaterial, WriteLayeredMaterial(font, 6));
    Gao g;
    g.identity = 0x1000 | 0x4000;  // base, visual
    g.visual.goKey = kTextGraphic;
    g.visual.materialKey = kTextMaterial;
    g.visual.drawMask = 0xFFFFFFFFu;
    return g;
}

}  // namespace demo
