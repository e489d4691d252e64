// Screen panels, screen texts, object displays and the map panel.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/OBJects/OBJgameobject.h"
#include "engine/OBJects/OBJmemory.h"
#include "gfx/FXmanager.h"
#include "gfx/FXmap.h"
#include "gfx/FXpanel.h"
#include "gfx/GDIdepthlist.h"
#include "gfx/GDIdisplay.h"
#include "gfx/GEOobject.h"
#include "gfx/LIGHTcolour.h"
#include "gfx/MATmaterial.h"
#include "gfx/STRtext.h"
#include "gfx/TEXlist.h"
#include "gfx/support/GfxContent.h"
#include "gfx/support/RecordingDriver.h"
#include "pc/TIMframe.h"

namespace
{

// Drives effect types 16, 17, 19 and 23 by number against a recording display, and checks both
// what reaches the driver and what is left in the effect's own data. A test creates an effect on
// an owner object, writes its parameters by numeric code or straight into its data, then calls the
// type's render entry for one frame at a time. Time moves only through the global frame time,
// which the tests set by hand. Drawn points and colours are read back from the shared work area,
// so they must be checked before another render overwrites them.
constexpr int32_t kId = 40;

class Panels : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InstallGraphicTypes();
        GDI_DepthLists_Init();
        GDI_gpst_CurrentDisplay = screen.display;
        TIM_gf_FrameTime = 0.05f;
    }
    void TearDown() override
    {
        // Effects go before the objects, because an effect keeps a pointer to its owner.
        FX_DestroyAll(&list, 0);
        FX_Close();
        for (OBJ_tdst_GameObject* o : objects) OBJ_GameObject_Remove(o, false);
        // The global points into this fixture's display, which dies with the fixture.
        GDI_gpst_CurrentDisplay = nullptr;
        TIM_gf_FrameTime = 0.0f;
    }
    // The fixture records the object and removes it in TearDown, so a test must not remove it
    // itself. Both arguments may be left null.
    OBJ_tdst_GameObject* Object(GFX_tdst_Object* graphic = nullptr, GFX_tdst_Object* material = nullptr)
    {
        OBJ_tdst_GameObject* o = OBJ_GameObject_Create(OBJ_C_IdentityFlag_BaseObject | OBJ_C_IdentityFlag_Visu);
        auto* v = static_cast<OBJ_tdst_Visual*>(o->pst_Base->p_VisualOrAnim);
        v->pst_GO = GFX_Retain(graphic);
        v->pst_Material = GFX_Retain(material);
        objects.push_back(o);
        return o;
    }
    /// A layered material with n layers; the material frees them.
    MAT_tdst_LayeredMaterial* Layered(int n, uint32_t flags = 0)
    {
        auto* m = reinterpret_cast<MAT_tdst_LayeredMaterial*>(GFX_Object_Create(GFX_C_Type_Material));
        // Holds the address of the link to fill next, so the first layer and the later ones are
        // chained by the same code.
        MAT_tdst_Layer** next = &m->pst_FirstLayer;
        for (int i = 0; i < n; ++i)
        {
            auto* l = static_cast<MAT_tdst_Layer*>(OBJ_p_Alloc(sizeof(MAT_tdst_Layer)));
            l->ul_Flags = flags;
            l->w_TextureId = -1;
            *next = l;
            next = &l->pst_Next;
            // Borrowed pointers in chain order, which let a test reach a layer by index.
            layers.push_back(l);
        }
        return m;
    }
    // Uses the fixed id, so a test can have one such effect at a time. Returns null when the type
    // refuses the owner.
    FX_tdst_Effect* Create(int32_t type, OBJ_tdst_GameObject* owner)
    {
        if (FX_CreateEffectWithId(&list, type, kId, owner) != kId) return nullptr;
        return FX_FindEffect(&list, kId);
    }
    // Calls the type's own render function directly, past the manager. The result is 1 while the
    // effect lives on and 0 once it has finished.
    int32_t Render(FX_tdst_Effect* e) { return FX_gapst_TypeOps[e->uc_Type]->pfn_Render(e); }

    RecordedDisplay screen;
    FX_tdst_Effect* list = nullptr;
    std::vector<OBJ_tdst_GameObject*> objects;
    std::vector<MAT_tdst_Layer*> layers;
};

// ------------------------------------------------------------ screen panel

TEST_F(Panels, StyleFollowsTheTwoIntegers)
{
    // With a first integer other than -1, second integers from -1 to -5 select special styles.
    // Both 3 and -6 give the vertical level, so negative values below -5 are not special.
    const struct
    {
        int32_t m1, m2;
        FX_PanelStyle style;
    } cases[] = {
        {-1, -1, FX_PanelStyle::None},          {-1, 3, FX_PanelStyle::HorizontalLevel},
        {2, -1, FX_PanelStyle::Plain},          {2, -2, FX_PanelStyle::ShapedBar},
        {2, -3, FX_PanelStyle::FrameCentred},   {2, -4, FX_PanelStyle::FrameCentred},
        {2, -5, FX_PanelStyle::FrameAt},        {2, 3, FX_PanelStyle::VerticalLevel},
        {0, -6, FX_PanelStyle::VerticalLevel},
    };
    for (const auto& c : cases) EXPECT_EQ(FX_e_PanelStyle(c.m1, c.m2), c.style) << c.m1 << " " << c.m2;
}

TEST_F(Panels, PanelWithoutMaterialsDrawsNothingAndStays)
{
    FX_tdst_Effect* e = Create(23, Object());
    ASSERT_NE(e, nullptr);
    // Emptied after creation, so that the log holds calls made by Render alone.
    screen.driver.Clear();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Render(e), 1);
    EXPECT_TRUE(screen.driver.calls.empty());
    EXPECT_EQ(FX_GetEffectInt(list, kId, 23100), -1);
    EXPECT_FLOAT_EQ(FX_GetEffectFloat(list, kId, 23005), 1.0f);
}

TEST_F(Panels, PanelsAreCreatedOnlyWithAnExplicitId)
{
    // Without an id, creation fails with -1, which is why the Create helper passes one.
    EXPECT_EQ(FX_CreateEffect(&list, 23, Object()), -1);
}

TEST_F(Panels, PlainQuadCoversItsRectangle)
{
    screen.display->l_ScreenWidth = 640;
    screen.display->l_ScreenHeight = 480;
    FX_tdst_Effect* e = Create(23, Object());
    auto* p = static_cast<FX_tdst_ScreenPanel*>(e->p_Data);
    p->f_X = 0.25f, p->f_Y = 0.5f, p->f_Width = 0.5f, p->f_Height = 0.25f, p->l_Material1 = 0;
    p->f_Opacity = 0.5f;
    screen.driver.Clear();
    Render(e);
    EXPECT_EQ(screen.driver.Count("DrawElement"), 1u);
    const GEO_tdst_Geometry* g = FX_gst_Work.pst_WorkGeometry;
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->l_NbPoints, 4);
    EXPECT_EQ(g->dst_Element[0].l_NbTriangles, 2);
    EXPECT_EQ(g->dst_Element[0].l_MaterialId, 0);
    // Point colours start at index 1. Opacity 0.5 gives 0.5 x 255 = 127.5, cut to 127 in the top
    // byte, over a neutral grey.
    EXPECT_EQ(FX_gst_Work.pul_Colors[1], (127u << 24) | 0x808080u);
    EXPECT_FLOAT_EQ(g->dst_UV[2].fU, 1.0f);
}

TEST_F(Panels, OpacityBelowOneFadesBlendedLayersAndPutsThemBack)
{
    MAT_tdst_LayeredMaterial* m = Layered(2, 0x4400);
    layers[1]->ul_Flags = 0x400;  // not the blend pattern: left alone
    // The top five bits hold the alpha, here the full 31. The low bits, 0x12, are other data that
    // a fade must keep.
    for (MAT_tdst_Layer* l : layers) l->uw_Alpha = 0xF800 | 0x12;
    FX_tdst_ScreenPanel p{};
    p.pst_Owner = Object(nullptr, &m->st_Header);
    // Both integers name the same material, yet its layer may be faded once only: a second pass
    // would take 15 down to 7.
    p.l_Material1 = 1, p.l_Material2 = 1;
    // At full opacity or above, nothing is saved and the layers are not touched.
    for (float opacity : {1.0f, 2.0f})
    {
        p.f_Opacity = opacity;
        FX_tdst_PanelLayers saved;
        FX_ScreenPanel_FadeLayers(&p, &saved);
        EXPECT_EQ(saved.l_Count, 0);
        EXPECT_EQ(layers[0]->uw_Alpha, 0xF812);
    }
    p.f_Opacity = 0.5f;
    FX_tdst_PanelLayers saved;
    FX_ScreenPanel_FadeLayers(&p, &saved);
    EXPECT_EQ(saved.l_Count, 1);
    EXPECT_EQ(layers[0]->uw_Alpha, (15 << 11) | 0x12);  // 31 x 0.5
    EXPECT_EQ(layers[1]->uw_Alpha, 0xF812);
    // The fade writes into the material itself, so without this step the next fade would start
    // from 15 instead of 31.
    FX_ScreenPanel_RestoreLayers(&saved);
    EXPECT_EQ(layers[0]->uw_Alpha, 0xF812);
    // Index 0 is never faded.
    p.l_Material1 = p.l_Material2 = 0;
    // The struct counted one layer in the earlier fade, so a count of 0 here also shows that the
    // old entry is not carried over.
    FX_ScreenPanel_FadeLayers(&p, &saved);
    EXPECT_EQ(saved.l_Count, 0);
}

// ------------------------------------------------------------- screen text

TEST_F(Panels, ScreenTextNeedsATextOwner)
{
    EXPECT_EQ(Create(19, Object()), nullptr);
    EXPECT_EQ(Create(19, nullptr), nullptr);
}

TEST_F(Panels, EmptyScreenTextNeverFinishes)
{
    FX_tdst_Effect* e = Create(19, Object(&STR_Create()->st_Header));
    ASSERT_NE(e, nullptr);
    FX_SetEffectInt(list, kId, 19100, 0);
    // Twenty frames of one second are four times the five-second life, yet the timer must still
    // read exactly 5: it does not run while there are no characters.
    TIM_gf_FrameTime = 1.0f;
    for (int i = 0; i < 20; ++i) EXPECT_EQ(Render(e), 1);
    EXPECT_EQ(static_cast<FX_tdst_ScreenText*>(e->p_Data)->f_TimeLeft, 5.0f);
}

TEST_F(Panels, ScreenTextFadesInThenFinishesAfterFiveSeconds)
{
    FX_tdst_Effect* e = Create(19, Object(&STR_Create()->st_Header));
    auto* t = static_cast<FX_tdst_ScreenText*>(e->p_Data);
    t->l_Count = 1;
    // Room for one character: four corners of three floats are 48 bytes, and four UV pairs of two
    // floats are 32.
    t->dst_Corners = static_cast<MATH_tdst_Vector*>(OBJ_p_Alloc(48));
    t->dst_UVs = static_cast<GEO_tdst_UV*>(OBJ_p_Alloc(32));
    FX_SetEffectInt(list, kId, 19101, int32_t(0xFF00FF00));
    // This second colour was not written by the test. The two colours end up in entries 1 and 2 of
    // the work colours.
    EXPECT_EQ(FX_GetEffectInt(list, kId, 19102), int32_t(0xFFFFFF00));
    TIM_gf_FrameTime = 0.05f;
    std::vector<float> fades;
    for (int i = 0; i < 4; ++i)
    {
        ASSERT_EQ(Render(e), 1);
        // Read after the render, because the timer is counted down before the colours are
        // computed.
        const float time = t->f_TimeLeft;
        // The fade-in takes the first 0.2 s: 4.95 left gives 0.05 x 5 = 0.25, then 0.5 and 0.75,
        // and from 4.8 on the colour is full.
        const float fade = time > 4.8f ? (5.0f - time) * 5.0f : 1.0f;
        EXPECT_EQ(FX_gst_Work.pul_Colors[1], MATH_BlendColor(0, 0xFF00FF00, fade)) << "time " << time;
        EXPECT_EQ(FX_gst_Work.pul_Colors[2], MATH_BlendColor(0, 0xFFFFFF00, fade));
        fades.push_back(fade);
    }
    EXPECT_NEAR(fades[0], 0.25f, 1e-4f);
    EXPECT_FLOAT_EQ(fades[3], 1.0f);
    TIM_gf_FrameTime = 1.0f;
    // The limit of 10 in the loop keeps the test from hanging if the text never finishes.
    int frames = 0;
    while (Render(e) && frames < 10) ++frames;
    EXPECT_EQ(frames, 4);  // 4.8 s left: 3.8 .. 0.8, then below 0
}

// ---------------------------------------------------------- object display

TEST_F(Panels, ObjectDisplayPutsTheObjectBackAfterDrawing)
{
    EXPECT_EQ(Create(17, nullptr), nullptr);
    OBJ_tdst_GameObject* o = Object();
    o->pst_Matrices->T = {1, 2, 3};
    FX_tdst_Effect* e = Create(17, o);
    ASSERT_NE(e, nullptr);
    const MATH_tdst_Vector p{7, 8, 9};
    // Differs from the object's own position, so a matrix left changed by the draw would show up
    // in the check on x.
    FX_SetEffectVector(list, kId, 17200, &p);
    const uint32_t flags = o->ul_ControlFlags;
    EXPECT_EQ(Render(e), 1);
    EXPECT_FLOAT_EQ(o->pst_Matrices->T.x, 1.0f);
    EXPECT_EQ(o->ul_ControlFlags, flags);
}

/// A text object is laid out on the screen: its display is drawn in the
/// effect's own pass (the depth lists, drawn before the screen effects,
/// draw geometry only); nothing is queued for it.
TEST_F(Panels, ObjectDisplayDrawsATextObjectAtOnce)
{
    STR_InitTextType();  // the text type's row and its glyph object
    // Three little-endian words: the graphic type, 0 and 16. They are built from lists and a
    // counted string because a plain literal would end at its first zero byte.
    const std::string bytes = std::string{char(GFX_C_Type_Text), 0, 0, 0} + std::string(4, '\0') +
                              std::string{16, 0, 0, 0};
    GFX_tdst_Object* text = LoadGraphic(bytes);
    ASSERT_NE(text, nullptr);
    OBJ_tdst_GameObject* o = Object(text);
    FX_tdst_Effect* e = Create(17, o);
    ASSERT_NE(e, nullptr);
    // A distinct frame number, which the text must carry as its stamp after the draw.
    screen.display->ul_FrameCounter = 7;
    // Queuing takes a node from this pool and moves the pointer on, so an unchanged pointer means
    // that nothing was queued.
    GDI_tdst_DepthNode* const queued = GDI_gst_DepthNodePool.pst_NextNode;
    EXPECT_EQ(Render(e), 1);
    EXPECT_EQ(STR_GetObjectText(o)->l_LastDrawnFrame, 7) << "drawn in this frame";
    EXPECT_EQ(GDI_gst_DepthNodePool.pst_NextNode, queued) << "not queued";
    // TearDown does not do this, so the test has to balance STR_InitTextType itself.
    STR_FreeWorkObject();
}

// --------------------------------------------------------------- map panel

class Map : public Panels
{
protected:
    void SetUp() override
    {
        // The base comes first: creating objects and effects needs the graphic types and the
        // display.
        Panels::SetUp();
        TEX_List_Init();
        owner = Object();
        material = Layered(4);
        e = Create(16, owner);
        ASSERT_NE(e, nullptr);
        e->pst_Material = &material->st_Header;
        map = static_cast<FX_tdst_MapPanel*>(e->p_Data);
        main = Object();
        // The fourth argument is the operation: 0 sets the main object, 1 adds a tracked one and
        // -1 removes one. The last argument is the icon index.
        FX_SetMapEntries(list, kId, main, 0, 0);
        map->st_Corner1 = {0.1f, 0.1f, 1.0f};
        map->st_Corner2 = {0.3f, 0.3f, 0.0f};
        map->st_WorldSize = {100, 100, 0};
        map->f_Zoom = 1.0f;
        screen.display->st_Camera.st_Matrix.K = {0, 1, 0};
    }
    void TearDown() override
    {
        // Destroying a map writes palette colours and layer textures back, so this must come
        // before the material, the palette and the texture list go.
        FX_DestroyAll(&list, 0);
        // Some tests write ids such as 77 that never came from the texture list, so they are
        // cleared before the material is released.
        for (MAT_tdst_Layer* l : layers) l->w_TextureId = -1;
        GFX_Release(&material->st_Header);
        // The colours are an array inside this fixture, so the palette must let go of them before
        // the list is closed.
        if (palette) palette->pul_Colors = nullptr;
        TEX_List_Close();
        Panels::TearDown();
    }
    /// A writable 256-colour palette on the first layer's texture.
    void GivePalette()
    {
        const int16_t t = TEX_List_AddTexture(0x1000, 0, 1);
        const int16_t p = TEX_List_AddPalette(0x2000, 1);
        TEX_List_GetTexture(t)->uw_Flags |= TEX_Cuw_Paletted;
        TEX_List_SetTexturePalette(t, p);
        palette = TEX_List_GetPalette(p);
        // Every entry holds its own index, so after a rewrite its value tells which entry it was
        // copied from.
        for (uint32_t i = 0; i < 256; ++i) colours[i] = i;
        palette->pul_Colors = colours;
        palette->uc_Flags = 0x08;
        material->pst_FirstLayer->w_TextureId = t;
    }
    // Counts over the whole log since it was last cleared, so the totals in a test add up from
    // render to render.
    size_t Requests22()
    {
        size_t n = 0;
        for (const std::string& c : screen.driver.calls) n += c == "Request(22)";
        return n;
    }
    OBJ_tdst_GameObject* owner = nullptr;
    OBJ_tdst_GameObject* main = nullptr;
    MAT_tdst_LayeredMaterial* material = nullptr;
    FX_tdst_Effect* e = nullptr;
    FX_tdst_MapPanel* map = nullptr;
    TEX_tdst_Palette* palette = nullptr;
    uint32_t colours[256];
};

TEST_F(Map, HiddenPanelDrawsNothingUntilShown)
{
    EXPECT_EQ(map->ul_PanelFlags, 0x24u);
    screen.driver.Clear();
    EXPECT_EQ(Render(e), 1);
    EXPECT_EQ(screen.driver.Count("DrawElement"), 0u);
    // The saved bit is set by the first render even though the panel is hidden and draws nothing.
    EXPECT_EQ(map->ul_PanelFlags & FX_Cul_MapSaved, FX_Cul_MapSaved);
    FX_SetEffectInt(list, kId, 16100, 1);
    EXPECT_EQ(map->ul_PanelFlags & (FX_Cul_MapHidden | FX_Cul_MapShowing), FX_Cul_MapShowing);
    Render(e);
    EXPECT_GT(screen.driver.Count("DrawElement"), 0u);
    ASSERT_NE(FX_gst_Work.pst_WorkGeometry, nullptr);
    EXPECT_EQ(FX_gst_Work.pst_WorkGeometry->l_NbPoints, 4);
}

TEST_F(Map, ShowingDuringShrinkingReversesFromTheCurrentSize)
{
    FX_MapPanel_SetInt(map, 16100, 1);
    // Ends the growing phase by hand instead of rendering through it.
    map->ul_PanelFlags &= ~FX_Cul_MapShowing;  // fully shown
    FX_MapPanel_SetInt(map, 16100, 0);
    EXPECT_EQ(map->ul_PanelFlags & FX_Cul_MapHiding, FX_Cul_MapHiding);
    EXPECT_FLOAT_EQ(map->f_FadeTimer, 0.2f);
    map->f_FadeTimer = 0.15f;  // shrunk to 0.75
    FX_MapPanel_SetInt(map, 16100, 1);
    EXPECT_EQ(map->ul_PanelFlags & (FX_Cul_MapHiding | FX_Cul_MapShowing), FX_Cul_MapShowing);
    // While hiding, the size is timer / time, and while showing it is 1 - timer / time. To keep
    // 0.75, the timer must jump from 0.15 to 0.2 - 0.15 = 0.05.
    EXPECT_NEAR(1.0f - map->f_FadeTimer / map->f_FadeTime, 0.75f, 1e-6f);
    // And back again.
    FX_MapPanel_SetInt(map, 16100, 0);
    // The timer is mirrored again, from 0.05 back to 0.15, so the size does not jump.
    EXPECT_NEAR(map->f_FadeTimer / map->f_FadeTime, 0.75f, 1e-6f);
    // Other values do nothing.
    const uint32_t flags = map->ul_PanelFlags;
    FX_MapPanel_SetInt(map, 16100, 2);
    EXPECT_EQ(map->ul_PanelFlags, flags);
}

TEST_F(Map, UnchangedZoneBitsWithoutAFlashSendNoPalette)
{
    GivePalette();
    FX_MapPanel_SetInt(map, 16100, 1);
    Render(e);
    EXPECT_EQ(Requests22(), 0u);  // -1 and -1: nothing to write
    FX_SetEffectInt(list, kId, 16103, 0x5);
    Render(e);
    EXPECT_EQ(Requests22(), 1u);
    EXPECT_EQ(map->ul_WrittenZoneBits, 0x5u);
    // Zone mode (0x20): known zones from row 2, the others from row 0.
    EXPECT_EQ(colours[8 * 1], 16u);   // zone 1 known
    EXPECT_EQ(colours[8 * 2], 0u);    // zone 2 not known
    // Rows hold eight colours and bit n governs row n + 1, so 0x5 marks rows 1 and 3. Entry 31 is
    // the last of row 3 and is copied from 16 + 7 = 23.
    EXPECT_EQ(colours[8 * 3 + 7], 23u);
    Render(e);
    EXPECT_EQ(Requests22(), 1u);
    // Attaching the world again forces a rewrite.
    FX_InvalidateMapPalettes(list);
    Render(e);
    EXPECT_EQ(Requests22(), 2u);
}

TEST_F(Map, FlashingZoneBeyondThePaletteRowsIsIgnored)
{
    GivePalette();
    FX_MapPanel_SetInt(map, 16100, 1);
    FX_SetEffectInt(list, kId, 16103, 0x1);
    // The palette has 256 / 8 = 32 rows. Zone 30 uses row 31, entries 248 to 255, while zone 31
    // would need row 32 and write past the array.
    for (int zone : {30, 31, 200, 254})
    {
        map->uc_FlashZone = uint8_t(zone);
        // Differs from the zone bits 0x1 set above, so the palette is due for a rewrite in each
        // pass.
        map->ul_WrittenZoneBits = 0xFFFFFFFF;
        Render(e);  // row zone + 1 must exist: 31 is the last
    }
    // The last zone tried was 254, so the render itself has reset it to 255, the value for no
    // flashing zone.
    EXPECT_EQ(map->uc_FlashZone, 255);
}

TEST_F(Map, TrackedObjectsAreAddedAndRemovedWithinSixteen)
{
    EXPECT_EQ(map->l_Count, 1);
    std::vector<OBJ_tdst_GameObject*> tracked;
    // The main object holds slot 0, so the first fifteen land in slots 1 to 15 and the last finds
    // no room.
    for (int i = 0; i < 16; ++i)
    {
        tracked.push_back(Object());
        FX_SetMapEntries(list, kId, tracked.back(), 1, uint32_t(i));
    }
    EXPECT_EQ(map->l_Count, 16);  // the seventeenth is not added
    EXPECT_EQ(map->apst_Tracked[15], tracked[14]);
    OBJ_tdst_GameObject* absent = Object();
    // Removing an object that is not tracked leaves the list as it is.
    FX_SetMapEntries(list, kId, absent, -1, 0);
    EXPECT_EQ(map->l_Count, 16);
    FX_SetMapEntries(list, kId, tracked[2], -1, 0);
    EXPECT_EQ(map->l_Count, 15);
    // tracked[2] sat in slot 3. Removal does not keep the order, so no code may rely on an object
    // staying in its slot.
    EXPECT_EQ(map->apst_Tracked[3], tracked[14]);  // the last moved into its place
    EXPECT_EQ(map->apst_Tracked[15], nullptr);
}

TEST_F(Map, FreeingPutsThePaletteAndIconsBack)
{
    GivePalette();
    // The first layer is the map and this one is the first icon layer, whose texture the render
    // replaces with the icon chosen for the main object.
    layers[1]->w_TextureId = 77;
    FX_SetMapEntries(list, kId, main, 0, 1);  // the main icon is the second icon layer's
    FX_MapPanel_SetInt(map, 16100, 1);
    // With no zone known, row 1 is filled from row 0, so entry 8 changes from 8 to 0.
    FX_SetEffectInt(list, kId, 16103, 0);
    Render(e);
    EXPECT_NE(colours[8], 8u);
    EXPECT_NE(layers[1]->w_TextureId, 77);  // shows the main icon now
    // The panel is still shown here, so destroying it must undo the changes without being hidden
    // first. The members e and map must not be used after this.
    FX_DestroyEffect(&list, kId);
    EXPECT_EQ(colours[8], 8u);
    EXPECT_EQ(layers[1]->w_TextureId, 77);
}

}  // namespace
