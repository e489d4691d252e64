// Drawing a geometry through the recording driver: elements and layers,
// untextured elements, second draws, disabled layers, two-texture passes,
// decal depth bias, texture coordinates and their animation, skinning.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "contentkit/GraphicWriter.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/OBJects/OBJmemory.h"
#include "gfx/GDIdepthlist.h"
#include "gfx/GDIdisplay.h"
#include "gfx/GEOobject.h"
#include "gfx/GEOworkarea.h"
#include "gfx/LIGHTlight.h"
#include "collision/COLreport.h"
#include "engine/OBJects/OBJhierarchy.h"
#include "engine/WORld/WORworld.h"
#include "gfx/MATmaterial.h"
#include "gfx/MATrender.h"
#include "gfx/support/GfxContent.h"
#include "gfx/support/RecordingDriver.h"
#include "pc/TIMframe.h"
#include "sdk/MATHs/MATHinit.h"

namespace
{

using contentkit::LayeredMaterial;
using contentkit::MatLayer;

// What the driver's call list does not show about a draw. Both values are taken while the draw
// runs, because the bias is reset once the element is done.
struct DrawSeen
{
    float bias;
    GEO_tdst_UV* uvs;
};
// Global because the driver slot holds a plain function pointer, which cannot carry a reference to
// the fixture.
std::vector<DrawSeen> g_Draws;
// The recording driver's own draw function, kept so that WatchDraw can pass calls on to it.
GDI_tdpfn_DrawElement g_Recorder = nullptr;

// Stands in the driver's slot: it notes the depth bias and the UV pointer, then forwards the call,
// so DrawElement still appears in the recorded calls.
int32_t WatchDraw(GEO_tdst_Element* e, MATH_tdst_Vector* p, GEO_tdst_UV* uvs, int32_t n)
{
    g_Draws.push_back({MAT_gf_DepthBias, uvs});
    return g_Recorder(e, p, uvs, n);
}

// A unit square made of two triangles, one per element, with material ids 0 and 1 so that a
// multi-material can give each its own. The points double as normals: point 1 gets (1, 0, 0),
// which the zone test relies on, while point 0 gets a zero normal.
contentkit::Geometry TwoElements()
{
    contentkit::Geometry g;
    g.points = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    g.normals = g.points;
    g.hasNormals = true;
    g.uvs = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    contentkit::GeoElement a, b;
    a.materialId = 0;
    a.triangles.push_back({{0, 1, 2}, {0, 1, 2}, 0});
    b.materialId = 1;
    b.triangles.push_back({{1, 3, 2}, {1, 3, 2}, 0});
    g.elements = {a, b};
    return g;
}

// One object with the two-element geometry, drawn into a recorded display. A test picks a material
// with Show, draws with Render and then reads Draws for the order of calls or g_Draws for the
// values seen during them.
class RenderTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { MATH_Init(); }
    void SetUp() override
    {
        InstallGraphicTypes();
        GDI_DepthLists_Init();
        GDI_gpst_CurrentDisplay = rd.display;
        // The recorder's function has to be saved before the slot is overwritten; in the other
        // order WatchDraw would forward to itself without end.
        g_Recorder = rd.display->st_Driver.pfn_DrawElement;
        rd.display->st_Driver.pfn_DrawElement = &WatchDraw;
        g_Draws.clear();
        object = OBJ_GameObject_Create(OBJ_C_IdentityFlag_BaseObject | OBJ_C_IdentityFlag_Visu);
        visual = static_cast<OBJ_tdst_Visual*>(object->pst_Base->p_VisualOrAnim);
        geometry = GFX_Retain(LoadGraphic(contentkit::WriteGeometry(TwoElements(), 5)));
        ASSERT_NE(geometry, nullptr);
        // The visual takes over the reference just retained, which is why TearDown has no separate
        // release for geometry.
        visual->pst_GO = geometry;
        // The scrolling test derives its step from this frame time.
        TIM_gf_FrameTime = 1.0f / 30.0f;
    }
    void TearDown() override
    {
        // The object goes while the types are still installed, and the rewinding hook is put back
        // for tests that replaced it.
        OBJ_GameObject_Remove(object, false);
        MAT_gpfn_IsRewinding = saved;
        GFX_InitObjectTypes();
        GDI_gpst_CurrentDisplay = nullptr;
    }
    /// A layered material of these layers (texture indexes set after loading).
    GFX_tdst_Object* Material(const std::vector<std::pair<int16_t, MatLayer>>& layers, uint32_t options = 0)
    {
        // Builds the material through the writer and the loader, so the layers are those a real
        // load gives. An empty list produces a material without layers.
        LayeredMaterial m;
        m.options = options;
        m.hasLayers = !layers.empty();
        for (const auto& l : layers) m.layers.push_back(l.second);
        GFX_tdst_Object* o = LoadGraphic(contentkit::WriteLayeredMaterial(m, 6));
        EXPECT_NE(o, nullptr);
        MAT_tdst_Layer* l = reinterpret_cast<MAT_tdst_LayeredMaterial*>(o)->pst_FirstLayer;
        // The loaded layers are linked in the order they were written, so the list and the
        // specification are walked in step. With no layers the loop does not run and a null first
        // layer is not touched.
        for (const auto& spec : layers)
        {
            l->w_TextureId = spec.first;
            l = l->pst_Next;
        }
        return o;
    }
    // Overwrites the old pointer without releasing it. A test that changes the material must first
    // release the one in place.
    void Show(GFX_tdst_Object* material)
    {
        visual->pst_Material = GFX_Retain(material);
    }
    // Clears both records first, so Draws and g_Draws describe the last render only. The draw mask
    // and the current object are set again each time, so nothing left by an earlier render affects
    // the next.
    void Render()
    {
        rd.driver.Clear();
        g_Draws.clear();
        rd.display->ul_CurrentDrawMask = GDI_Cul_InitialDrawMask;
        rd.display->pst_CurrentGameObject = object;
        GEO_Render(object);
    }
    /// The SetTextureBlend and DrawElement calls, in order.
    std::vector<std::string> Draws() const
    {
        std::vector<std::string> out;
        // rfind with position 0 matches only at the start of the string. Other driver calls, such
        // as the fog request, are left out, so the expected lists stay short.
        for (const std::string& c : rd.driver.calls)
            if (c.rfind("SetTextureBlend", 0) == 0 || c.rfind("DrawElement", 0) == 0) out.push_back(c);
        return out;
    }
    GEO_tdst_Geometry* Geo() { return reinterpret_cast<GEO_tdst_Geometry*>(geometry); }

    RecordedDisplay rd;
    OBJ_tdst_GameObject* object = nullptr;
    OBJ_tdst_Visual* visual = nullptr;
    GFX_tdst_Object* geometry = nullptr;
    // Copied when the fixture is built, before a test can install its own hook.
    bool (*saved)() = MAT_gpfn_IsRewinding;
};

// The value is 0xe000, which is how it appears in the expected call strings.
constexpr uint32_t kOpaque = 7u << 13;  // colour source "unchanged", blend 0

// Each element picks its sub-material by its material id. Element 0 has one layer and element 1
// has two, so three pairs of calls are expected, with all layers of an element drawn before the
// next element starts.
TEST_F(RenderTest, MultiMaterialDrawsEachElementLayerByLayer)
{
    GFX_tdst_Object* a = Material({{3, MatLayer{0, kOpaque, 0, 0, 0x11, 0xFFFFFFFF}}});
    GFX_tdst_Object* b = Material({{4, MatLayer{0, kOpaque | 0x8, 0, 0, 0x22, 0xFFFFFFFF}},
                                   {5, MatLayer{0, kOpaque | (1u << 16), 0, 0, 0x33, 0xFFFFFFFF}}});
    MAT_tdst_MultiMaterial* multi = MAT_AllocMulti();
    MAT_SetSubMaterialCount(&multi->st_Header, 2);
    multi->dpst_SubMaterial[0] = GFX_Retain(a);
    multi->dpst_SubMaterial[1] = GFX_Retain(b);
    Show(&multi->st_Header);
    Render();
    // The words show what each layer adds to 0xe000: 0x8 gives 0xe008, and 1 << 16 gives 0x1e000.
    // The number in DrawElement is the geometry's point count, not its triangle count.
    const std::vector<std::string> expected = {
        "SetTextureBlend(3, 0xe000, 0x11)", "DrawElement(4)", "SetTextureBlend(4, 0xe008, 0x22)",
        "DrawElement(4)", "SetTextureBlend(5, 0x1e000, 0x33)", "DrawElement(4)"};
    EXPECT_EQ(Draws(), expected);
    EXPECT_EQ(rd.driver.Count("Request(1)"), 1u) << "fog asked once per object";
}

TEST_F(RenderTest, MaterialWithoutLayersDrawsUntextured)
{
    // First a textured draw, which leaves its coordinates in the work words:
    // the untextured draws after it pass none (the arrays named there belong
    // to an object drawn before and may be gone).
    Show(Material({{3, MatLayer{0, kOpaque, 0, 0, 0x11, 0xFFFFFFFF}}}));
    Render();
    ASSERT_FALSE(g_Draws.empty());
    ASSERT_NE(g_Draws[0].uvs, nullptr);
    // Show does not release the material it replaces, so this is done here.
    GFX_Release(visual->pst_Material);
    Show(Material({}));
    Render();
    const std::vector<std::string> expected = {"SetTextureBlend(-1, 0x7, 0)", "DrawElement(4)",
                                               "SetTextureBlend(-1, 0x7, 0)", "DrawElement(4)"};
    EXPECT_EQ(Draws(), expected);
    // The textured render above left real coordinates behind, so a null here proves they were
    // cleared and not merely unset from the start.
    for (const DrawSeen& seen : g_Draws) EXPECT_EQ(seen.uvs, nullptr);
    // No material at all: the default material, which has no layers either.
    GFX_Release(visual->pst_Material);
    visual->pst_Material = nullptr;
    Render();
    EXPECT_EQ(Draws(), expected);
}

TEST_F(RenderTest, SecondDrawDisabledLayersAndTwoTexturePass)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<int16_t, MatLayer>> layers;
        // The calls for one element. A single material serves both elements, so the test expects
        // this list twice in a row.
        std::vector<std::string> perElement;
    };
    // In the first case the layer word is 0xe110 and arrives at the driver as 0xe150. The second
    // draw takes 0x50 out and puts 0x200 in: 0xe150 becomes 0xe100 and then 0xe300. In the joined
    // case only texture 2 is named, since the second layer has no pass of its own.
    const Case cases[] = {
        {"flag 0x100 draws again without 0x50, with 0x200",
         {{2, MatLayer{0, kOpaque | 0x100 | 0x10, 0, 0, 0x5, 0xFFFFFFFF}}},
         {"SetTextureBlend(2, 0xe150, 0x5)", "DrawElement(4)", "SetTextureBlend(2, 0xe300, 0x5)", "DrawElement(4)"}},
        {"flag 0x800 skips the layer",
         {{2, MatLayer{0, kOpaque | 0x800, 0, 0, 0, 0xFFFFFFFF}}, {6, MatLayer{0, kOpaque, 0, 0, 0, 0xFFFFFFFF}}},
         {"SetTextureBlend(6, 0xe000, 0)", "DrawElement(4)"}},
        {"flag 0x1000 joins the next layer in one pass",
         {{2, MatLayer{0, kOpaque, 0, 0, 0, 0xFFFFFFFF}}, {6, MatLayer{0, kOpaque | 0x1000, 0, 0, 0, 0xFFFFFFFF}}},
         {"SetTextureBlend(2, 0xe000, 0)", "DrawElement(4)"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GFX_Release(visual->pst_Material);
        visual->pst_Material = nullptr;
        Show(Material(c.layers));
        Render();
        std::vector<std::string> expected = c.perElement;
        expected.insert(expected.end(), c.perElement.begin(), c.perElement.end());
        EXPECT_EQ(Draws(), expected);
    }
}

// Option 0x40 marks the material as a decal. That must change two things: the depth bias while its
// elements are drawn, and bit 0x200 in the layer word, so that 0xe000 reaches the driver as
// 0xe200.
TEST_F(RenderTest, DecalOptionBiasesDepthDuringTheDraws)
{
    Show(Material({{1, MatLayer{0, kOpaque, 0, 0, 0, 0xFFFFFFFF}}}, 0x40));
    Render();
    ASSERT_EQ(g_Draws.size(), 2u);
    // Taken inside the draw by WatchDraw; after the render the global is back at 0, so it could
    // not be checked from here.
    EXPECT_EQ(g_Draws[0].bias, -0.000002f);
    EXPECT_EQ(MAT_gf_DepthBias, 0.0f) << "reset after the element";
    EXPECT_EQ(Draws()[0], "SetTextureBlend(1, 0xe200, 0)") << "decal layers carry 0x200";
}

// A blend value of 2 in the layer together with draw-mask bit 0x20000000 must send the object to
// the depth-sorted list, with no driver draw during GEO_Render.
TEST_F(RenderTest, TransparentMaterialIsQueuedNotDrawn)
{
    Show(Material({{1, MatLayer{0, kOpaque | (2u << 16), 0, 0, 0, 0xFFFFFFFF}}}));
    visual->ul_DrawMask |= 0x20000000;
    Render();
    EXPECT_TRUE(Draws().empty());
    EXPECT_TRUE(rd.display->ul_ObjectFlags & GDI_Cul_OF_Queued) << "handed to the depth-sorted list";
    // The list still refers to the object, so it is emptied before TearDown removes that object.
    GDI_DepthLists_Reset();
}

TEST_F(RenderTest, TextureCoordinatesOfPlainTextures)
{
    // Parameters of exactly 1.0: no transform, the geometry's own UVs.
    Show(Material({{1, MatLayer{0, kOpaque, 0x3F800000, 0x3F800000, 0, 0xFFFFFFFF}}}));
    MAT_tdst_Layer* layer = reinterpret_cast<MAT_tdst_LayeredMaterial*>(visual->pst_Material)->pst_FirstLayer;
    EXPECT_TRUE(MAT_IsIdentityUV(layer));
    Render();
    ASSERT_FALSE(g_Draws.empty());
    // Compares pointers, not values: with no transform to apply, the draw must use the geometry's
    // own array and not a copy.
    EXPECT_EQ(g_Draws[0].uvs, Geo()->dst_UV);

    // Mode 6 (planar projection) with a plain texture keeps the geometry's UVs.
    layer->ul_Flags |= 6u << 20;
    Render();
    ASSERT_FALSE(g_Draws.empty());
    EXPECT_EQ(g_Draws[0].uvs, Geo()->dst_UV);
    EXPECT_EQ(rd.display->ul_ObjectFlags & GDI_Cul_OF_UVPerPoint, 0u);

    // Mode 10 goes through the table: the renderer builds the coordinates.
    layer->ul_Flags = (layer->ul_Flags & ~(15u << 20)) | (10u << 20);
    Render();
    ASSERT_FALSE(g_Draws.empty());
    EXPECT_EQ(g_Draws[0].uvs, nullptr);
}

// The hook takes no arguments, so the test steers its answer through this variable.
bool g_Rewinding = false;
bool FakeRewinding()
{
    return g_Rewinding;
}

// Works on a bare layer, without a draw. With the scroll flag set, the packed U offset acts as a
// speed per second: 0.5 at 1/30 second a frame moves 1/60 each frame. m[4] is the U shift that
// results.
TEST_F(RenderTest, ScrollingMovesOncePerFrameWrapsAndRewinds)
{
    MAT_tdst_Layer layer{};
    layer.ul_Flags = MAT_Cul_LayerUScroll;
    layer.ul_UParams = MAT_SetPackedOffset(MAT_SetPackedScale(0, 1.0f), 0.5f);
    layer.ul_VParams = 0x08001000;
    MAT_gpfn_IsRewinding = &FakeRewinding;
    g_Rewinding = false;
    MAT_tdst_UVMatrix m;
    rd.display->ul_FrameCounter = 1;
    float previous = 0.0f;
    bool wrapped = false;
    // The shift reaches 1 at frame 60 and starts again from 0. Rounding decides whether the wrap
    // shows at frame 60 or 61, so both are accepted. The bound 0.02 lies just above one step,
    // 0.0167, and so also matches the first step after the wrap.
    for (int frame = 1; frame <= 61; ++frame)
    {
        rd.display->ul_FrameCounter = uint32_t(frame);
        MAT_ComputeLayerUVMatrix(&layer, &m);
        if (frame < 60)
        {
            EXPECT_NEAR(m.m[4] - previous, 1.0f / 60.0f, 1e-5f) << frame;
        }
        else if (m.m[4] < 0.02f)
        {
            wrapped = true;  // 60 frames of 1/60 make 2 seconds of 0.5 a second
        }
        previous = m.m[4];
        // Twice in one frame advances once.
        MAT_ComputeLayerUVMatrix(&layer, &m);
        // The frame counter has not changed since the last call, so the shift must be exactly the
        // same. A layer used by several objects in a frame would otherwise scroll faster.
        EXPECT_EQ(m.m[4], previous);
    }
    EXPECT_TRUE(wrapped);
    g_Rewinding = true;
    // The counter must move on as well; within frame 61 the call would not step at all, backwards
    // or forwards.
    rd.display->ul_FrameCounter = 62;
    MAT_ComputeLayerUVMatrix(&layer, &m);
    EXPECT_NEAR(m.m[4] - previous, -1.0f / 60.0f, 1e-5f);
    // Scrolling changes the shift only; both scales remain 1.
    EXPECT_EQ(m.m[0], 1.0f);
    EXPECT_EQ(m.m[3], 1.0f);
}

// With scales 2 and 3 the matrix would be 2, 0, 0, 3. A quarter turn moves them off the diagonal:
// 2 * cos = 0, -3 * sin = -3, 2 * sin = 2, 3 * cos = 0. The unequal scales show which one lands
// where.
TEST_F(RenderTest, StaticRotationTurnsTheScales)
{
    MAT_tdst_Layer layer{};
    layer.ul_UParams = MAT_SetPackedScale(0, 2.0f);
    layer.ul_VParams = MAT_SetPackedScale(0, 3.0f);
    // The rotation is spread over both words, which is why both are passed. It goes in after the
    // scales and must leave them intact.
    MAT_SetPackedRotation(&layer.ul_UParams, &layer.ul_VParams, 4.0f);  // 90 degrees
    MAT_tdst_UVMatrix m;
    MAT_ComputeLayerUVMatrix(&layer, &m);
    EXPECT_NEAR(m.m[0], 0.0f, 1e-5f);
    EXPECT_NEAR(m.m[1], -3.0f, 1e-5f);
    EXPECT_NEAR(m.m[2], 2.0f, 1e-5f);
    EXPECT_NEAR(m.m[3], 0.0f, 1e-5f);
}

// Three draws of the same object under one directional light: without a zone, with a zone that
// shuts the light's channel out, and with an animated zone object that supplies a light set. The
// lit colour of point 1 tells which settings were in force.
TEST_F(RenderTest, ZoneLendsItsLightSettingsAndAnAnimatedZoneLightsThroughItsSet)
{
    Show(Material({{-1, MatLayer{0, 0, 0, 0, 0, 0xFFFFFFFF}}}));  // lit colours, opaque
    GDI_tdst_DisplayData* d = rd.display;
    WOR_tdst_World world{};
    std::vector<COL_tdst_Report> reports(4);
    world.pst_CollisionReports = reports.data();
    d->pst_World = &world;
    std::vector<OBJ_tdst_GameObject*> made;
    // Creates an object with a light as its graphic and notes it in made, so the end of the test
    // can remove it.
    const auto lightObject = [&](uint32_t flags, uint32_t colour) {
        OBJ_tdst_GameObject* o =
            OBJ_GameObject_Create(OBJ_C_IdentityFlag_BaseObject | OBJ_C_IdentityFlag_Visu | OBJ_C_IdentityFlag_Lights);
        auto* l = reinterpret_cast<LIGHT_tdst_Light*>(GFX_Retain(LIGHT_Create(GFX_C_Type_Light)));
        l->ul_Flags = flags;
        l->ul_Colour = colour;
        static_cast<OBJ_tdst_Visual*>(o->pst_Base->p_VisualOrAnim)->pst_GO = &l->st_Header;
        made.push_back(o);
        return o;
    };
    // A directional light of channel 2 along +x: it lights point 1, whose normal is (1, 0, 0).
    OBJ_tdst_GameObject* sun = lightObject(LIGHT_Cul_Directional | (2u << 24), 0x00404040);
    MATH_tdst_Matrix m;
    MATH_SetIdentityMatrix(&m);
    m.J = {1, 0, 0};
    m.I = {0, -1, 0};
    OBJ_SetGlobalMatrix(sun, &m);
    GDI_LightList_Add(&d->st_LightList, sun);
    // Draws once and returns the lit colour of point 1 without its top byte. That point's normal
    // is parallel to the light, so the light's full colour is expected whenever the light counts.
    const auto draw = [&]() {
        rd.driver.Clear();
        d->ul_CurrentDrawMask = GDI_Cul_InitialDrawMask & ~0x40u;  // lit here, not by the object's colours
        d->pst_CurrentGameObject = object;
        GEO_Render(object);
        return GEO_WorkArrays(d)->aul_LitColours[1] & 0x00FFFFFF;
    };
    EXPECT_EQ(draw(), 0x00404040u) << "no zone";

    // A zone light whose light byte shuts channel 2 out lends it for the draw.
    OBJ_tdst_GameObject* zone = lightObject(LIGHT_Cul_Omni, 0x00000000);
    auto* zv = static_cast<OBJ_tdst_Visual*>(zone->pst_Base->p_VisualOrAnim);
    // A set bit in the low byte shuts out the channel of that number: bit 2 for channel 2. The
    // rest of the word is kept.
    zv->ul_DisplayWord = (zv->ul_DisplayWord & ~0xFFu) | (1u << 2);
    zv->pst_FogLight = sun;
    // Reports the object and the zone as touching, which is how the draw finds the zone. The count
    // is raised only after the entry is filled in.
    reports[0].pst_A = object;
    reports[0].pst_B = zone;
    reports[0].ul_Flags = 0x40;
    world.ul_NbReports = 1;
    // Kept to show that the zone's settings are only borrowed: the object's own word and fog light
    // must be as before once the draw ends.
    const uint32_t ownWord = visual->ul_DisplayWord;
    EXPECT_EQ(draw(), 0u) << "channel 2 shut out by the zone's light byte";
    EXPECT_EQ(visual->ul_DisplayWord, ownWord) << "given back after the draw";
    EXPECT_EQ(visual->pst_FogLight, nullptr);

    // An animated zone object lights the object through its prepared set.
    OBJ_tdst_GameObject* animated = OBJ_GameObject_Create(OBJ_C_IdentityFlag_BaseObject | OBJ_C_IdentityFlag_Anims);
    made.push_back(animated);
    // The same report now names the animated object, so the shut-out of channel 2 no longer
    // applies and the light's colour returns.
    reports[0].pst_B = animated;
    d->ul_FrameCounter = 5;
    EXPECT_EQ(draw(), 0x00404040u);
    EXPECT_TRUE(LIGHT_b_LightSetPrepared(animated));
    ASSERT_NE(LIGHT_pst_GetLightSet(animated), nullptr);
    EXPECT_EQ(LIGHT_pst_GetLightSet(animated)->apst_Lights[0], sun);
    EXPECT_EQ(d->pst_LightingSource, nullptr) << "the source holds for one draw";

    // world and reports are local to the test, so the display must let go of them before they
    // vanish.
    d->pst_World = nullptr;
    for (OBJ_tdst_GameObject* o : made) OBJ_GameObject_Remove(o, false);
}

// The work arrays have room for 15,000 points. A larger geometry must still load and draw whole,
// while lighting stops at the end of the arrays and writes nothing beyond.
TEST_F(RenderTest, GeometryBeyondTheWorkAreaLoadsDrawsAndLightsItsFirstPoints)
{
    // 20,000 points facing +x; one triangle reaches the last point.
    contentkit::Geometry big;
    big.points.resize(20000);
    for (size_t i = 0; i < big.points.size(); ++i) big.points[i] = {0, float(i % 100), float(i / 100)};
    big.normals.assign(big.points.size(), {1, 0, 0});
    big.hasNormals = true;
    big.uvs = {{0, 0}};
    contentkit::GeoElement e;
    // 19999 is a valid index here, so it must not be clamped to the size of the work area.
    e.triangles.push_back({{0, 1, 19999}, {0, 0, 0}, 0});
    big.elements = {e};
    GFX_tdst_Object* loaded = GFX_Retain(LoadGraphic(contentkit::WriteGeometry(big, 5)));
    ASSERT_NE(loaded, nullptr);
    ASSERT_EQ(reinterpret_cast<GEO_tdst_Geometry*>(loaded)->l_NbPoints, 20000);
    // The visual gives up the fixture's geometry and takes over the reference in loaded. The
    // geometry member is not updated, so Geo() must not be used after this.
    GFX_Release(visual->pst_GO);
    visual->pst_GO = loaded;
    Show(Material({{-1, MatLayer{0, 0, 0, 0, 0, 0xFFFFFFFF}}}));

    OBJ_tdst_GameObject* sun =
        OBJ_GameObject_Create(OBJ_C_IdentityFlag_BaseObject | OBJ_C_IdentityFlag_Visu | OBJ_C_IdentityFlag_Lights);
    auto* l = reinterpret_cast<LIGHT_tdst_Light*>(GFX_Retain(LIGHT_Create(GFX_C_Type_Light)));
    l->ul_Flags = LIGHT_Cul_Directional | (2u << 24);
    l->ul_Colour = 0x00404040;
    static_cast<OBJ_tdst_Visual*>(sun->pst_Base->p_VisualOrAnim)->pst_GO = &l->st_Header;
    MATH_tdst_Matrix m;
    MATH_SetIdentityMatrix(&m);
    m.J = {1, 0, 0};  // shining along +x
    m.I = {0, -1, 0};
    OBJ_SetGlobalMatrix(sun, &m);
    GDI_LightList_Add(&rd.display->st_LightList, sun);
    GEO_tdst_WorkArrays* a = GEO_WorkArrays(rd.display);
    // Cleared so that a colour found later must come from this draw. The marker in aul_BaseColours
    // would be overwritten by lighting that ran past its own array into that one.
    std::memset(a->aul_LitColours, 0, sizeof(a->aul_LitColours));
    a->aul_BaseColours[0] = 0x12345678;

    rd.driver.Clear();
    rd.display->ul_CurrentDrawMask = GDI_Cul_InitialDrawMask & ~0x40u;
    rd.display->pst_CurrentGameObject = object;
    GEO_Render(object);
    const std::vector<std::string> draws = Draws();
    EXPECT_NE(std::find(draws.begin(), draws.end(), "DrawElement(20000)"), draws.end())
        << "the element is drawn with all its points";
    EXPECT_EQ(a->aul_LitColours[0] & 0x00FFFFFF, 0x00404040u);
    // The last entry of the array, so lighting reaches the very end and does not stop early.
    EXPECT_EQ(a->aul_LitColours[14999] & 0x00FFFFFF, 0x00404040u);
    EXPECT_EQ(a->aul_BaseColours[0], 0x12345678u) << "nothing lit past the 15,000th point";
    // The list refers to the light object and is cleared before that object is removed.
    GDI_LightList_Clear(&rd.display->st_LightList);
    OBJ_GameObject_Remove(sun, false);
}

/// p through a row-vector matrix: x I + y J + z K + T.
MATH_tdst_Vector Through(const MATH_tdst_Matrix& m, const MATH_tdst_Vector& p)
{
    return {p.x * m.I.x + p.y * m.J.x + p.z * m.K.x + m.T.x, p.x * m.I.y + p.y * m.J.y + p.z * m.K.y + m.T.y,
            p.x * m.I.z + p.y * m.J.z + p.z * m.K.z + m.T.z};
}

// Checks the processor skinning against a sum worked out here: each point goes through the bone's
// reference, then through the bone's matrix, and is added up by weight. Points 0 and 2 follow one
// bone each, points 1 and 3 are shared.
TEST_F(RenderTest, SkinnedPointsAreTheWeightedSumOfBoneTransforms)
{
    contentkit::Geometry g = TwoElements();
    contentkit::GeoBone b0, b1;
    b0.index = 0;
    b0.reference.t[0] = 1.0f;
    b0.reference.t[2] = -2.0f;
    // The weights of each point add up to 1 over the two bones, for example 0.25 and 0.75 for
    // point 1.
    b0.weights = {{0, 1.0f}, {1, 0.25f}, {3, 0.5f}};
    b1.index = 1;
    b1.reference.axes[0] = 0.0f;  // I = (0, 1, 0), J = (-1, 0, 0)
    b1.reference.axes[1] = 1.0f;
    b1.reference.axes[4] = -1.0f;
    b1.reference.axes[5] = 0.0f;
    b1.reference.t[1] = 4.0f;
    b1.weights = {{1, 0.75f}, {2, 1.0f}, {3, 0.5f}};
    g.bones = {b0, b1};
    g.points = {{0.5f, 1, 2}, {1, -1, 0.25f}, {0, 3, 1}, {2, 2, -1}};
    GFX_tdst_Object* skinned = GFX_Retain(LoadGraphic(contentkit::WriteGeometry(g, 5)));
    ASSERT_NE(skinned, nullptr);
    auto* geo = reinterpret_cast<GEO_tdst_Geometry*>(skinned);

    // The object was created without extra matrices, so the flag, the count and the array are set
    // by hand. The count must cover the highest bone index used, here 1.
    object->ul_IdentityFlags |= OBJ_C_IdentityFlag_AddMatrix;
    auto* add = OBJ_New<OBJ_tdst_AddMatrices>();
    add->l_Count = 2;
    auto* bones = static_cast<MATH_tdst_Matrix*>(OBJ_p_Alloc(2 * sizeof(MATH_tdst_Matrix)));
    MATH_SetIdentityMatrix(&bones[0]);
    bones[0].T = {0.0f, 2.0f, 0.0f};
    // The matrix carries a type that describes its contents, so it is refreshed after the
    // translation is written directly.
    MATH_UpdateMatrixType(&bones[0]);
    MATH_MakeRotationZ(&bones[1], 0.7f, true);
    bones[1].T = {-1.0f, 0.5f, 3.0f};
    MATH_UpdateMatrixType(&bones[1]);
    add->p_Entries = bones;
    object->pst_Base->pst_AddMatrices = add;

    for (bool mirrored : {false, true})
    {
        SCOPED_TRACE(mirrored);
        // Bit 0x8000 of the object's draw mask asks for the mirrored form, which the reference
        // below copies by negating x.
        visual->ul_DrawMask = mirrored ? (visual->ul_DrawMask | 0x8000) : (visual->ul_DrawMask & ~0x8000u);
        rd.display->ul_CurrentDrawMask = GDI_Cul_InitialDrawMask | 0x20000;
        // The previous pass set the flag and pointed pst_CurrentPoints at the work array. Both are
        // reset so that each pass starts from the geometry's own points and has to set the flag
        // itself.
        rd.display->ul_ObjectFlags = 0;
        rd.display->pst_CurrentPoints = geo->dst_Point;
        GEO_Skin(object, geo);
        ASSERT_TRUE(rd.display->ul_ObjectFlags & GDI_Cul_OF_DeformedPoints);
        // The result goes into the work array; the geometry's points stay as loaded, and the
        // reference sum below reads them again.
        ASSERT_EQ(rd.display->pst_CurrentPoints, GEO_WorkArrays(rd.display)->ast_Points[0]);
        std::vector<MATH_tdst_Vector> expected(4, MATH_tdst_Vector{0, 0, 0});
        for (const contentkit::GeoBone& b : g.bones)
        {
            MATH_tdst_Matrix ref;
            std::memcpy(&ref.I.x, b.reference.axes, sizeof b.reference.axes);
            ref.T = {b.reference.t[0], b.reference.t[1], b.reference.t[2]};
            if (mirrored)
            {
                // Negating x in all three axes and in the translation flips x after the reference
                // and before the bone's matrix.
                ref.I.x = -ref.I.x;
                ref.J.x = -ref.J.x;
                ref.K.x = -ref.K.x;
                ref.T.x = -ref.T.x;
            }
            for (const auto& [point, weight] : b.weights)
            {
                // For point 0, (0.5, 1, 2), the reference shift (1, 0, -2) gives (1.5, 1, 0) and
                // bone 0 adds 2 to y, giving (1.5, 3, 0). Mirrored, it is (-1.5, 3, 0). The order
                // matters for bone 1, whose matrix turns the point.
                const MATH_tdst_Vector p = Through(bones[b.index], Through(ref, geo->dst_Point[point]));
                expected[point].x += weight * p.x;
                expected[point].y += weight * p.y;
                expected[point].z += weight * p.z;
            }
        }
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_NEAR(rd.display->pst_CurrentPoints[i].x, expected[i].x, 1e-4f) << i;
            EXPECT_NEAR(rd.display->pst_CurrentPoints[i].y, expected[i].y, 1e-4f) << i;
            EXPECT_NEAR(rd.display->pst_CurrentPoints[i].z, expected[i].z, 1e-4f) << i;
        }
    }
    // Without draw-mask bit 0x20000 nothing is skinned.
    rd.display->ul_CurrentDrawMask = GDI_Cul_InitialDrawMask & ~0x20000u;
    rd.display->ul_ObjectFlags = 0;
    GEO_Skin(object, geo);
    EXPECT_EQ(rd.display->ul_ObjectFlags & GDI_Cul_OF_DeformedPoints, 0u);
    // This geometry was never given to the visual, so the test drops its own reference.
    GFX_Release(skinned);
}

}  // namespace
