#pragma once
// Fixture of the renderer tests that draw game objects through the graphics
// library: the renderer opened on a kSize x kSize back buffer, a display with
// the PC driver installed and an identity camera (x right, y down, z away),
// untextured constant-grey materials, flat rectangles, and the frame read back.

#include "PCDisplay.h"
#include "RenderFixture.h"

#include <cstring>
#include <vector>

#include "contentkit/GraphicWriter.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/OBJects/OBJhierarchy.h"
#include "gfx/GDIdepthlist.h"
#include "gfx/GDIdisplay.h"
#include "gfx/GEOobject.h"
#include "gfx/MATmaterial.h"
#include "gfx/pending/GFXpending.h"
#include "gfx/support/GfxContent.h"
#include "render/ShadowMgr.h"
#include "sdk/MATHs/MATHinit.h"

namespace rendertest
{

inline constexpr uint32_t kSize = 96;

class DisplayTest : public RenderTest
{
protected:
    static void SetUpTestSuite() { MATH_Init(); }

    void SetUp() override
    {
        RenderTest::SetUp();
        settings.ul_Width = kSize;
        settings.ul_Height = kSize;
    }

    /// Opens the renderer and a display the graphics library draws through.
    void OpenScene()
    {
        Open();
        if (!opened) return;
        display = NewPCDisplay(kSize, kSize);
    }

    void TearDown() override
    {
        for (OBJ_tdst_GameObject* o : objects)
        {
            g_ShadowMgr.DestroyShadow(o);
            OBJ_GameObject_Remove(o, false);
        }
        for (GFX_tdst_Object* g : held) GFX_Release(g);
        if (display)
        {
            GDI_gpst_CurrentDisplay = nullptr;
            GDI_DestroyDisplayData(display);
        }
        GFX_InitObjectTypes();
        RenderTest::TearDown();
    }

    GFX_tdst_Object* Hold(GFX_tdst_Object* o)
    {
        EXPECT_NE(o, nullptr);
        held.push_back(GFX_Retain(o));
        return o;
    }

    /// Constant grey, untextured; options' low byte is the shadow flag byte.
    GFX_tdst_Object* Material(uint32_t options, uint32_t layerFlags = 0)
    {
        contentkit::LayeredMaterial m;
        m.options = options;
        m.layers.push_back({0, (4u << 13) | layerFlags, 0, 0, 0, 0xFFFFFFFFu});
        GFX_tdst_Object* o = Hold(LoadGraphic(contentkit::WriteLayeredMaterial(m, 6)));
        reinterpret_cast<MAT_tdst_LayeredMaterial*>(o)->pst_FirstLayer->w_TextureId = -1;
        return o;
    }

    /// A rectangle of half sizes hx, hy in the z = 0 plane of its object,
    /// facing the camera.
    GFX_tdst_Object* Square(float hx, float hy = -1.0f)
    {
        if (hy < 0) hy = hx;
        contentkit::Geometry g;
        g.points = {{-hx, -hy, 0}, {hx, -hy, 0}, {hx, hy, 0}, {-hx, hy, 0}};
        g.uvs = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        contentkit::GeoElement e;
        e.triangles.push_back({{0, 2, 1}, {0, 2, 1}, 0});
        e.triangles.push_back({{0, 3, 2}, {0, 3, 2}, 0});
        g.elements = {e};
        return Hold(LoadGraphic(contentkit::WriteGeometry(g, 5)));
    }

    OBJ_tdst_GameObject* Show(GFX_tdst_Object* graphic, GFX_tdst_Object* material, float x, float y, float z,
                              uint32_t extraMask)
    {
        OBJ_tdst_GameObject* o = OBJ_GameObject_Create(OBJ_C_IdentityFlag_BaseObject | OBJ_C_IdentityFlag_Visu |
                                                       OBJ_C_IdentityFlag_ExtendedObject);
        auto* v = static_cast<OBJ_tdst_Visual*>(o->pst_Base->p_VisualOrAnim);
        v->pst_GO = GFX_Retain(graphic);
        v->pst_Material = GFX_Retain(material);
        v->ul_DrawMask = (GDI_Cul_InitialDrawMask & ~0x40u) | 0x800 | extraMask;
        MATH_tdst_Matrix m;
        MATH_SetIdentityMatrix(&m);
        m.T = {x, y, z};
        MATH_UpdateMatrixType(&m);
        OBJ_SetGlobalMatrix(o, &m);
        objects.push_back(o);
        return o;
    }

    /// The back buffer as 0xAARRGGBB words, row 0 at the top.
    std::vector<uint32_t> ReadFrame()
    {
        GPU_Surface* back = nullptr;
        GPU_Surface* copy = nullptr;
        Dev()->GetBackBuffer(&back);
        Dev()->CreateOffscreenPlainSurface(kSize, kSize, GPU_FMT_A8R8G8B8, &copy);
        EXPECT_EQ(Dev()->GetRenderTargetData(back, copy), GPU_OK);
        GPU_LockedRect lr;
        copy->LockRect(&lr, nullptr, GPU_LOCK_READONLY);
        std::vector<uint32_t> out(kSize * kSize);
        for (uint32_t y = 0; y < kSize; y++) memcpy(&out[y * kSize], (uint8_t*)lr.pBits + y * lr.pitch, kSize * 4);
        copy->UnlockRect();
        copy->Release();
        back->Release();
        return out;
    }

    /// The surface's pixels as 0xAARRGGBB words (a kSize x kSize A8R8G8B8 target).
    std::vector<uint32_t> ReadSurface(GPU_Surface* surface)
    {
        GPU_Surface* copy = nullptr;
        Dev()->CreateOffscreenPlainSurface(kSize, kSize, GPU_FMT_A8R8G8B8, &copy);
        EXPECT_EQ(Dev()->GetRenderTargetData(surface, copy), GPU_OK);
        GPU_LockedRect lr;
        copy->LockRect(&lr, nullptr, GPU_LOCK_READONLY);
        std::vector<uint32_t> out(kSize * kSize);
        for (uint32_t y = 0; y < kSize; y++) memcpy(&out[y * kSize], (uint8_t*)lr.pBits + y * lr.pitch, kSize * 4);
        copy->UnlockRect();
        copy->Release();
        return out;
    }

    GDI_tdst_DisplayData* display = nullptr;
    std::vector<OBJ_tdst_GameObject*> objects;
    std::vector<GFX_tdst_Object*> held;
};

} // namespace rendertest
