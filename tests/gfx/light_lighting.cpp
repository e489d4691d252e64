// Lights: loading, gathering and the strongest lights, vertex lighting of a
// sphere by each kind against the formulas, the lit-point limit, ambient
// transitions; level of detail and the small types.

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <cstring>
#include <vector>

#include "contentkit/GraphicWriter.h"
#include "collision/COLintersect.h"
#include "engine/WORld/WORworld.h"
#include "sdk/MATHs/MATHmatrix.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/OBJects/OBJhierarchy.h"
#include "engine/OBJects/OBJmemory.h"
#include "gfx/GDIdepthlist.h"
#include "gfx/GDIdisplay.h"
#include "gfx/GEOobject.h"
#include "gfx/GEOworkarea.h"
#include "gfx/LIGHTlight.h"
#include "gfx/LODsmall.h"
#include "gfx/support/GfxContent.h"
#include "gfx/support/RecordingDriver.h"
#include "gfx/support/UnitSphere.h"
#include "sdk/MATHs/MATHinit.h"

namespace
{

// The fixture for the vertex-lighting, loading and level-of-detail tests. A light goes from
// AddLight into the display's list, LIGHT_SelectStrongest picks from that list, and
// LIGHT_LightVertices writes colours that the tests read through Lit(). Game objects are tracked
// in lights and graphics in held, so TearDown can undo each test.
class LightTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { MATH_Init(); }
    void SetUp() override
    {
        InstallGraphicTypes();
        // The global display pointer refers to this fixture's rd, so TearDown has to null it
        // before rd is destroyed.
        GDI_gpst_CurrentDisplay = rd.display;
        object = OBJ_GameObject_Create(OBJ_C_IdentityFlag_BaseObject | OBJ_C_IdentityFlag_Visu);
    }
    void TearDown() override
    {
        // Game objects go before the held graphics, so that no visual is left pointing at a
        // graphic already released.
        for (OBJ_tdst_GameObject* o : lights) OBJ_GameObject_Remove(o, false);
        OBJ_GameObject_Remove(object, false);
        for (GFX_tdst_Object* g : held) GFX_Release(g);
        GFX_InitObjectTypes();
        GDI_gpst_CurrentDisplay = nullptr;
    }
    /// A light game object of kind flags at position, shining along -axis J.
    OBJ_tdst_GameObject* AddLight(uint32_t flags, uint32_t colour, float nearV, float farV,
                                  const MATH_tdst_Vector& position, const MATH_tdst_Matrix* rotation = nullptr)
    {
        OBJ_tdst_GameObject* o =
            OBJ_GameObject_Create(OBJ_C_IdentityFlag_BaseObject | OBJ_C_IdentityFlag_Visu | OBJ_C_IdentityFlag_Lights);
        auto* v = static_cast<OBJ_tdst_Visual*>(o->pst_Base->p_VisualOrAnim);
        // This reference belongs to the light's visual and is not put in held, so TearDown does
        // not release it separately.
        auto* l = reinterpret_cast<LIGHT_tdst_Light*>(GFX_Retain(LIGHT_Create(GFX_C_Type_Light)));
        l->ul_Flags = flags;
        l->ul_Colour = colour;
        l->f_Near = nearV;
        l->f_Far = farV;
        v->pst_GO = &l->st_Header;
        MATH_tdst_Matrix m;
        if (rotation)
            m = *rotation;
        else
            MATH_SetIdentityMatrix(&m);
        // The position is written after the rotation is copied, so it replaces whatever
        // translation that matrix carried. The matrix type is worked out afterwards, from the
        // final values.
        m.T = position;
        MATH_UpdateMatrixType(&m);
        OBJ_SetGlobalMatrix(o, &m);
        lights.push_back(o);
        // Lights are listed in the order of the calls, which the gathering test relies on when it
        // expects the earlier of two equals first.
        GDI_LightList_Add(&rd.display->st_LightList, o);
        return o;
    }
    /// A unit sphere of rings x segments points with outward normals.
    GEO_tdst_Geometry* Sphere(int rings, int segments)
    {
        GFX_tdst_Object* o = GFX_Retain(LoadGraphic(contentkit::WriteGeometry(UnitSphere(rings, segments), 5)));
        held.push_back(o);
        return reinterpret_cast<GEO_tdst_Geometry*>(o);
    }
    // The colour array belongs to the display's work area and not to a geometry, so values from an
    // earlier call stay until ClearLit wipes them.
    uint32_t* Lit() { return GEO_WorkArrays(rd.display)->aul_LitColours; }
    void ClearLit(int n) { std::fill(Lit(), Lit() + n, 0u); }

    RecordedDisplay rd;
    OBJ_tdst_GameObject* object = nullptr;
    std::vector<OBJ_tdst_GameObject*> lights;
    std::vector<GFX_tdst_Object*> held;
};

// Scales each channel by f and truncates, leaving the top byte 0. For 0x00C86432 and f = 0.5 the
// channels 200, 100 and 50 become 100, 50 and 25, giving 0x00643219. A factor of 0 or less is a
// surface facing away and gives black. Callers keep f at 1 or below, since a larger channel would
// spill into the next one.
uint32_t Expect(uint32_t colour, float f)
{
    uint32_t out = 0;
    if (f <= 0.0f) return 0;
    for (int shift = 0; shift < 24; shift += 8) out |= uint32_t(float((colour >> shift) & 0xFF) * f) << shift;
    return out;
}

// Compares channel by channel, because one step of rounding in a high channel would be a huge
// difference between whole words. The top byte is not compared.
void ExpectChannelsNear(uint32_t got, uint32_t want, int point)
{
    for (int shift = 0; shift < 24; shift += 8)
        EXPECT_NEAR(int((got >> shift) & 0xFF), int((want >> shift) & 0xFF), 1) << "point " << point << " shift "
                                                                                 << shift;
}

float Dot(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

TEST_F(LightTest, EachKindLightsASphereAsItsFormulaSays)
{
    GEO_tdst_Geometry* g = Sphere(8, 12);
    const int n = g->l_NbPoints;
    rd.display->pst_CurrentPoints = g->dst_Point;
    MATH_tdst_Matrix down;  // J = (0, 0, 1): shines along -z
    MATH_SetIdentityMatrix(&down);
    down.J = {0, 0, 1};
    down.K = {0, -1, 0};
    struct Case
    {
        const char* name;
        uint32_t flags;
        MATH_tdst_Vector position;
        float nearV, farV, inner, outer;
    };
    // The ranges are chosen so that the falloffs are exercised. The omni's nearest sphere point is
    // about 1.06 away, inside near, while the last points facing it are about 1.8 away, where the
    // factor is 0.74. In the spot's case lit points reach about 0.41 radians off the axis, between
    // the inner 0.3 and the outer 0.7.
    const Case cases[] = {
        {"omni", LIGHT_Cul_Omni, {2.0f, 0.5f, 0.0f}, 1.2f, 3.5f, 0, 0},
        {"directional", LIGHT_Cul_Directional, {0, 0, 10}, 0, 0, 0, 0},
        {"spot", LIGHT_Cul_Spot, {0.2f, 0.1f, 3.0f}, 2.2f, 4.5f, 0.3f, 0.7f},
    };
    // Three different channels, 200, 100 and 50, so that a swapped channel order shows up.
    const uint32_t colour = 0x00C86432;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case must be alone in the list, or the count of one strongest light below would not
        // hold.
        GDI_LightList_Clear(&rd.display->st_LightList);
        OBJ_tdst_GameObject* lo = AddLight(c.flags, colour, c.nearV, c.farV, c.position, &down);
        LIGHT_tdst_Light* l = LIGHT_pst_OfObject(lo);
        // For a spot these two values are the inner and outer cone angles in radians. The other
        // two kinds are given 0.
        l->f_Value3 = c.inner;
        l->f_Value4 = c.outer;
        LIGHT_SelectStrongest(&rd.display->st_LightList, object, &rd.display->st_StrongestLights, nullptr);
        ASSERT_EQ(rd.display->st_StrongestLights.l_Count, 1);
        // Dark points are expected to read 0, so colours from the previous case must not remain.
        ClearLit(n);
        LIGHT_LightVertices(rd.display, object, g);
        const MATH_tdst_Vector J = {0, 0, 1};
        int lit = 0;
        for (int i = 0; i < n; ++i)
        {
            const MATH_tdst_Vector& P = g->dst_Point[i];
            const MATH_tdst_Vector& N = g->dst_PointNormal[i];
            // L runs from the light to the point, so -Dot(N, L) is positive where the surface
            // faces the light.
            const MATH_tdst_Vector L = {P.x - c.position.x, P.y - c.position.y, P.z - c.position.z};
            const float d = std::sqrt(Dot(L, L));
            float f = 0.0f;
            if (c.flags == LIGHT_Cul_Directional)
            {
                // No distance enters here. The light travels along -J, so the side whose normal
                // agrees with J is lit, and Expect turns negative values into black.
                f = Dot(N, J);
            }
            else if (c.flags == LIGHT_Cul_Omni)
            {
                // The omni falls off linearly in distance: at d = 1.8 the factor is (3.5 - 1.8) /
                // (3.5 - 1.2) = 0.74.
                const float df = d <= c.nearV ? 1.0f : (d > c.farV ? 0.0f : (c.farV - d) / (c.farV - c.nearV));
                f = df * std::max(0.0f, -Dot(N, L) / d);
            }
            else
            {
                // The spot falls off in squared distance, unlike the omni. With near 2.2 and far
                // 4.5, d = 2.5 gives 1 - (6.25 - 4.84) / (20.25 - 4.84) = 0.91.
                const float s = d * d, n2 = c.nearV * c.nearV, f2 = c.farV * c.farV;
                const float df = s <= n2 ? 1.0f : (s <= f2 ? 1.0f - (s - n2) / (f2 - n2) : 0.0f);
                // The cosine is capped at 1 because rounding could push it just above, where acos
                // returns NaN. An angle of 0.4 then gives a cone factor of (0.7 - 0.4) / (0.7 -
                // 0.3) = 0.75.
                const float angle = std::acos(std::min(1.0f, -Dot(L, J) / d));
                const float cone =
                    angle <= c.inner ? 1.0f : (angle >= c.outer ? 0.0f : (c.outer - angle) / (c.outer - c.inner));
                f = -Dot(L, J) > 0.0f ? df * cone * std::max(0.0f, -Dot(N, L) / d) : 0.0f;
            }
            const uint32_t want = Expect(colour, f);
            // Counts the points the formula lights, not the ones the engine lit, so the two checks
            // after the loop judge the case itself. Without them an all-dark case would pass even
            // if nothing were drawn.
            if (want) ++lit;
            ExpectChannelsNear(Lit()[i], want, i);
        }
        EXPECT_GT(lit, 3) << "the case lights part of the sphere";
        EXPECT_LT(lit, n) << "and leaves part dark";
        // The light is removed here and also dropped from the vector, or TearDown would remove it
        // a second time.
        OBJ_GameObject_Remove(lo, false);
        lights.pop_back();
    }
}

TEST_F(LightTest, AtMost15000PointsAreLit)
{
    // 20,000 points is 5,000 above the limit, so an unbounded loop would write well past the lit
    // colours.
    GEO_tdst_Geometry* g = GEO_Create(20000, 0, 0, 0);
    held.push_back(GFX_Retain(&g->st_Header));
    // The normals are left unset. The light carries LIGHT_Cul_NoNormal and each checked point is
    // expected to get the full colour whatever its normal.
    g->dst_PointNormal = static_cast<MATH_tdst_Vector*>(OBJ_p_Alloc(20000 * sizeof(MATH_tdst_Vector)));
    AddLight(LIGHT_Cul_Directional | LIGHT_Cul_NoNormal, 0x00404040, 0, 0, {0, 0, 5});
    LIGHT_SelectStrongest(&rd.display->st_LightList, object, &rd.display->st_StrongestLights, nullptr);
    rd.display->pst_CurrentPoints = g->dst_Point;
    GEO_tdst_WorkArrays* a = GEO_WorkArrays(rd.display);
    ClearLit(LIGHT_Cl_MaxLitPoints);
    // A marker in the array where an overrun of the lit colours is expected to land. The lighting
    // call must leave it as it is.
    a->aul_BaseColours[0] = 0x12345678;
    LIGHT_LightVertices(rd.display, object, g);
    EXPECT_EQ(Lit()[0], 0x00404040u);
    // Index 14999 is the last point within the limit, so this shows the limit is not one too low.
    EXPECT_EQ(Lit()[14999], 0x00404040u);
    EXPECT_EQ(a->aul_BaseColours[0], 0x12345678u) << "nothing written past the 15,000th colour";
}

TEST_F(LightTest, ChannelsExcludeAndEqualWeightsTakeTheEarlier)
{
    // The light's channel number sits in its flags from bit 24 up, here 3. The other light has
    // channel 0.
    OBJ_tdst_GameObject* first = AddLight(LIGHT_Cul_Directional | (3u << 24), 0x00101010, 0, 0, {0, 0, 0});
    OBJ_tdst_GameObject* second = AddLight(LIGHT_Cul_Directional, 0x00101010, 0, 0, {0, 0, 0});
    // These local arrays hide the fixture's lights vector. AddLight still appends to the member,
    // so clean-up is unaffected.
    OBJ_tdst_GameObject* lights[32];
    float weights[32];
    // The mask has one bit per channel. Bit 3 shuts out the first light, while the second stays
    // because bit 0 is clear.
    EXPECT_EQ(LIGHT_GatherLights(&rd.display->st_LightList, object, lights, weights, 1u << 3, nullptr, 0.0f), 1);
    EXPECT_EQ(lights[0], second) << "channel 3 excluded by the object's light byte";
    const int32_t count = LIGHT_GatherLights(&rd.display->st_LightList, object, lights, weights, 0, nullptr, 0.0f);
    ASSERT_EQ(count, 2);
    OBJ_tdst_GameObject* picked[3];
    float pickedWeights[3];
    // Both lights have the same kind and colour and so the same weight. The pick has to be stable
    // and keep list order.
    EXPECT_EQ(LIGHT_PickStrongest(lights, weights, count, picked, pickedWeights), 2);
    EXPECT_EQ(picked[0], first);
    EXPECT_EQ(picked[1], second);

    // Omni weight: 1 within near, linear to 0 at far, times the colour sum.
    AddLight(LIGHT_Cul_Omni, 0x00010203, 1.0f, 3.0f, {2.0f, 0, 0});
    ASSERT_EQ(LIGHT_GatherLights(&rd.display->st_LightList, object, lights, weights, 0, nullptr, 0.0f), 3);
    // At distance 2 the factor is (3 - 2) / (3 - 1) = 0.5 and the colour sum is 1 + 2 + 3 = 6, so
    // the weight is 3.
    EXPECT_FLOAT_EQ(weights[2], 0.5f * 6.0f);
}

TEST_F(LightTest, LoadingConversionsAndLimits)
{
    contentkit::Light l;
    l.flags = LIGHT_Cul_Omni | 0x200;
    l.nearValue = 4.0f;
    l.farValue = 4.5f;
    GFX_tdst_Object* o = LoadGraphic(contentkit::WriteLight(l, 9));
    ASSERT_NE(o, nullptr);
    auto* light = reinterpret_cast<LIGHT_tdst_Light*>(o);
    // 3.375 is 0.75 times the far value 4.5, so the near value 4.0 from the data is not kept. Both
    // numbers are exact in binary, which allows a comparison without tolerance.
    EXPECT_EQ(light->f_Near, 3.375f);
    held.push_back(GFX_Retain(o));

    contentkit::Light old;
    old.flags = 0x8 | 0x40;
    old.colour = 0x00FFFFFF;
    o = LoadGraphic(contentkit::WriteLight(old, 1));
    ASSERT_NE(o, nullptr);
    light = reinterpret_cast<LIGHT_tdst_Light*>(o);
    // The 0x40 bit lies inside the mask 0x8FE60 and so disappears from the result.
    EXPECT_EQ(light->ul_Flags, 0x200100u) << "0x8 becomes 0x200000, 0x8FE60 dropped, 0x100 added";
    // 0x78 is 120, half of 0xF0 and not of 0xFF. A plain halving of each channel would give 0x7F
    // and fail here.
    EXPECT_EQ(light->ul_Colour, 0x00787878u) << "halved below version 4";
    held.push_back(GFX_Retain(o));

    contentkit::Light fog;
    fog.flags = LIGHT_Cul_FogZone;
    // Eight is the largest occluder count that loads, as the nine tried further down are refused.
    fog.occluders.resize(8);
    fog.matrices.resize(2);
    o = LoadGraphic(contentkit::WriteLight(fog, 9));
    ASSERT_NE(o, nullptr);
    light = reinterpret_cast<LIGHT_tdst_Light*>(o);
    ASSERT_NE(light->pst_Occluders, nullptr);
    EXPECT_EQ(light->pst_Occluders->ul_Count, 8u);
    ASSERT_NE(light->pst_Matrices, nullptr);
    EXPECT_EQ(light->pst_Matrices->ul_Count, 2u);
    // The test never sets this value, so 0.1 is what contentkit::Light holds by default and
    // writes.
    EXPECT_EQ(light->f_Value3, 0.1f) << "version 7 and later keep the third value";
    held.push_back(GFX_Retain(o));

    fog.occluders.resize(9);
    EXPECT_EQ(LoadGraphic(contentkit::WriteLight(fog, 9)), nullptr) << "nine occluders would overflow the list";
    // Back to a legal occluder count, so that the matrices alone cause the next refusal.
    fog.occluders.resize(1);
    fog.matrices.resize(9);
    EXPECT_EQ(LoadGraphic(contentkit::WriteLight(fog, 9)), nullptr) << "nine matrices would overflow the list";
}

// Level of detail and small types.

TEST_F(LightTest, LevelOfDetailSelection)
{
    LOD_tdst_LevelOfDetail lod{};
    // Four levels need three thresholds, since the last level takes whatever is left.
    lod.uc_Count = 4;
    lod.auc_Thresholds[0] = 200;
    lod.auc_Thresholds[1] = 100;
    lod.auc_Thresholds[2] = 50;
    const struct
    {
        uint8_t distance;
        uint32_t level;
    } cases[] = {{255, 0}, {150, 1}, {60, 2}, {10, 3}, {200, 1}, {50, 3}};
    for (const auto& c : cases) EXPECT_EQ(LOD_ul_SelectLevel(&lod, c.distance), c.level) << int(c.distance);
    // With a single level the thresholds no longer matter, although 200 is still stored in the
    // first one.
    lod.uc_Count = 1;
    EXPECT_EQ(LOD_ul_SelectLevel(&lod, 0), 0u);
    EXPECT_EQ(LOD_ul_SelectLevel(&lod, 255), 0u);
}

TEST_F(LightTest, LevelOfDetailCountAboveSixLoadsSix)
{
    std::vector<uint32_t> keys(6, 0xFFFFFFFF);
    // The count says 9, but six thresholds and six keys follow. Loading has to cut the count to
    // six before it reads them.
    const std::string bytes = contentkit::WriteLevelOfDetail(9, {200, 100, 50, 25, 10, 5}, keys);
    GFX_tdst_Object* o = LoadGraphic(bytes);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(reinterpret_cast<LOD_tdst_LevelOfDetail*>(o)->uc_Count, 6);
    EXPECT_EQ(reinterpret_cast<LOD_tdst_LevelOfDetail*>(o)->auc_Thresholds[5], 5);
    held.push_back(GFX_Retain(o));
    // Nine keys announced by a count of 6 that the data does not hold.
    EXPECT_EQ(LoadGraphic(contentkit::WriteLevelOfDetail(9, {}, {1, 2})), nullptr);
}

TEST_F(LightTest, TwoTextureObjectOfVersionZeroMarksNothing)
{
    GFX_tdst_Object* o = LoadGraphic(contentkit::WriteTwoTexture(0, 5, 6));
    ASSERT_NE(o, nullptr);
    auto* t = reinterpret_cast<GFX_tdst_TwoTextureObject*>(o);
    // The texture numbers 5 and 6 passed to the writer do not reach an object of version 0, and
    // both stay at -1.
    EXPECT_EQ(t->w_Texture1, -1);
    EXPECT_EQ(t->w_Texture2, -1);
    EXPECT_EQ(t->al_Switches[5], 1);
    EXPECT_EQ(t->f_E, 0.5f);
    // Eight entries cover indices 5 and 6, so a mark made from the written numbers would land in
    // the array and be seen.
    uint8_t used[8] = {};
    o->pst_Type->pfn_MarkTextures(o, used, nullptr);
    for (uint8_t u : used) EXPECT_EQ(u, 0);
    held.push_back(GFX_Retain(o));

    GFX_tdst_Object* six = LoadGraphic(contentkit::WriteType6({1, 2, 3, 4}));
    ASSERT_NE(six, nullptr);
    EXPECT_EQ(reinterpret_cast<GFX_tdst_Type6*>(six)->aul_Values[3], 4u);
    held.push_back(GFX_Retain(six));
    EXPECT_EQ(CAM_gst_OverlayCamera.f_OrthoSize, 80.0f);
}

TEST_F(LightTest, ElementSetDrawsTheSmallerCount)
{
    contentkit::Geometry geo;
    geo.points = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    geo.uvs = {{0, 0}, {1, 0}, {0, 1}};
    contentkit::GeoElement e;
    e.triangles.push_back({{0, 1, 2}, {0, 1, 2}, 0});
    geo.elements = {e};
    GFX_tdst_Object* g = GFX_Retain(LoadGraphic(contentkit::WriteGeometry(geo, 5)));
    held.push_back(g);
    // Three elements in the set, one in the geometry.
    GFX_tdst_Object* set = GFX_Retain(LoadGraphic(contentkit::WriteElementSet(0, 0xFFFFFFFF, {e, e, e}, 1)));
    ASSERT_NE(set, nullptr);
    auto* s = reinterpret_cast<GEO_tdst_ElementSet*>(set);
    // The geometry is linked by hand, which gives the set three elements against the geometry's
    // one.
    s->pst_Geometry = reinterpret_cast<GEO_tdst_Geometry*>(g);
    auto* v = static_cast<OBJ_tdst_Visual*>(object->pst_Base->p_VisualOrAnim);
    v->pst_GO = set;
    // The render call is made directly, so the test first sets up the depth lists, draw mask and
    // current object itself.
    GDI_DepthLists_Init();
    rd.display->ul_CurrentDrawMask = GDI_Cul_InitialDrawMask;
    rd.display->pst_CurrentGameObject = object;
    rd.driver.Clear();
    GEO_ElementSet_Render(object);
    EXPECT_EQ(rd.driver.Count("DrawElement"), 1u);
    EXPECT_EQ(v->pst_GO, set) << "the visual is put back";
    // Drawing must leave the geometry's element count and the shared type table as they were,
    // since other objects use them.
    EXPECT_EQ(reinterpret_cast<GEO_tdst_Geometry*>(g)->l_NbElements, 1);
    EXPECT_EQ(GFX_gast_ObjectTypes[GFX_C_Type_Geometry].ul_Type, GFX_C_Type_Geometry);
    // The visual lets go of the set before its release, so removing the object in TearDown cannot
    // reach it. The set is not in held.
    v->pst_GO = nullptr;
    GFX_Release(set);
}

}  // namespace

namespace
{

TEST_F(LightTest, LightSetFadesANewLightInOverTwentyFrames)
{
    OBJ_tdst_GameObject* a = AddLight(LIGHT_Cul_Directional, 0x00202020, 0, 0, {0, 0, 0});
    // A zeroed set counts as not yet updated, which is why its first update takes the light at
    // full level with no fade.
    LIGHT_tdst_LightSet set{};
    LIGHT_UpdateLightSet(&rd.display->st_LightList, object, &set, 0, nullptr, 0.0f);
    ASSERT_EQ(set.uw_Count, 1);
    EXPECT_EQ(set.af_Level[0], 1.0f) << "the first update takes its lights on at once";
    EXPECT_EQ(set.auc_State[0], 2);

    OBJ_tdst_GameObject* b = AddLight(LIGHT_Cul_Directional, 0x00404040, 0, 0, {0, 0, 0});
    int frames = 0;
    // The bound of 40 ends the loop if the fade never completes, and the count of 20 expected
    // below then fails.
    for (; frames < 40; ++frames)
    {
        LIGHT_UpdateLightSet(&rd.display->st_LightList, object, &set, 0, nullptr, 0.0f);
        ASSERT_EQ(set.uw_Count, 2);
        // The slot is looked up on each pass, because the test does not assume where the set puts
        // the new light.
        const int slot = set.apst_Lights[0] == b ? 0 : 1;
        if (set.auc_State[slot] == 2) break;
    }
    // Added at level 0 on the first update, then 0.05 per update: on after 20 more.
    EXPECT_EQ(frames, 20);
    EXPECT_TRUE(set.apst_Lights[0] == a || set.apst_Lights[1] == a);

    // A light that leaves the list fades out and is dropped.
    GDI_LightList_Clear(&rd.display->st_LightList);
    GDI_LightList_Add(&rd.display->st_LightList, b);
    // 30 updates are ten more than the fade-in took, which leaves room for the fade-out to finish
    // and the slot to be dropped.
    for (int i = 0; i < 30; ++i) LIGHT_UpdateLightSet(&rd.display->st_LightList, object, &set, 0, nullptr, 0.0f);
    EXPECT_EQ(set.uw_Count, 1);
    EXPECT_EQ(set.apst_Lights[0], b);
}

}  // namespace

namespace
{

TEST(CollisionContracts, BoxDistanceConeAndRay)
{
    const MATH_tdst_Vector lo = {-1, -1, -1}, hi = {1, 1, 1};
    const MATH_tdst_Vector near = {3.0f, 0.0f, 0.0f}, corner = {2.0f, 2.0f, 2.0f};
    // The point is exactly 2 from the face at x = 1, so the limit itself still counts as near.
    EXPECT_TRUE(COL_PointNearBox(&near, 2.0f, &lo, &hi));
    EXPECT_FALSE(COL_PointNearBox(&near, 1.9f, &lo, &hi));
    EXPECT_FALSE(COL_PointNearBox(&corner, 0.9f, &lo, &hi)) << "the box grows by the tolerance on each axis";
    // The corner point is 1 away on each axis but 1.73 in a straight line. Accepting it at 1.0
    // shows that the axes are tested separately.
    EXPECT_TRUE(COL_PointNearBox(&corner, 1.0f, &lo, &hi));

    const MATH_tdst_Vector apex = {0, 0, 10}, down = {0, 0, -1};
    EXPECT_TRUE(COL_BoxInCone(&apex, 20.0f, &down, &lo, &hi, 0.2f));
    // A cone 5 long from z = 10 ends at z = 5, above the box's top at z = 1.
    EXPECT_FALSE(COL_BoxInCone(&apex, 5.0f, &down, &lo, &hi, 0.2f)) << "too short";
    const MATH_tdst_Vector side = {1, 0, 0};
    EXPECT_FALSE(COL_BoxInCone(&apex, 20.0f, &side, &lo, &hi, 0.2f)) << "pointing away";
    // Beside the axis: the cone is 10 tan 0.2 = 2.03 wide at the box's depth and
    // the box's sphere (radius 1.73) reaches 1.73 / cos 0.2 = 1.77 across its rim.
    for (const auto& [x, in] : {std::pair{3.5f, true}, std::pair{4.2f, false}})
    {
        const MATH_tdst_Vector l = {x - 1, -1, -1}, h = {x + 1, 1, 1};
        EXPECT_EQ(COL_BoxInCone(&apex, 20.0f, &down, &l, &h, 0.2f) != 0, in) << x;
    }

    MATH_tdst_Vector hit;
    const MATH_tdst_Vector origin = {-5, 0.5f, 0}, dir = {1, 0, 0};
    ASSERT_TRUE(COL_RayBoxHit(&origin, &dir, &lo, &hi, &hit, 100.0f));
    EXPECT_FLOAT_EQ(hit.x, -1.0f);
    // The face at x = -1 is 4 from the origin of the ray, beyond the limit of 3.
    EXPECT_FALSE(COL_RayBoxHit(&origin, &dir, &lo, &hi, &hit, 3.0f)) << "box beyond the distance";
    const MATH_tdst_Vector above = {-5, 2.0f, 0};
    EXPECT_FALSE(COL_RayBoxHit(&above, &dir, &lo, &hi, &hit, 100.0f));
    const MATH_tdst_Vector inside = {0.5f, 0, 0};
    ASSERT_TRUE(COL_RayBoxHit(&inside, &dir, &lo, &hi, &hit, 100.0f));
    EXPECT_FLOAT_EQ(hit.x, 0.5f) << "from inside: the origin";
}

}  // namespace

namespace
{

TEST_F(LightTest, DrawableGeometryAndBoneMatrices)
{
    GEO_tdst_Geometry* g = GEO_Create(2, 0, 0, 0);
    held.push_back(GFX_Retain(&g->st_Header));
    EXPECT_EQ(GFX_GetDrawableGeometry(&g->st_Header), &g->st_Header);
    LOD_tdst_LevelOfDetail lod{};
    // The object is on the stack, so its header must be given its type by hand before it can be
    // recognised as a level-of-detail object.
    GFX_Object_Init(&lod.st_Header, GFX_C_Type_LOD);
    lod.uc_Count = 2;
    lod.apst_Levels[0] = &g->st_Header;
    EXPECT_EQ(GFX_GetDrawableGeometry(&lod.st_Header), &g->st_Header);
    GFX_tdst_Object* light = LIGHT_Create(GFX_C_Type_Light);
    // A light has no geometry to draw, and the answer is null instead of the light itself.
    EXPECT_EQ(GFX_GetDrawableGeometry(light), nullptr);
    GFX_Release(light);

    // Bone 1 of the skeleton exists, bone 5 does not: the identity there.
    auto* skin = OBJ_New<GEO_tdst_SkinBlock>();
    skin->uw_BoneCount = 2;
    skin->dpst_Bones = static_cast<GEO_tdst_Bone**>(OBJ_p_Alloc(2 * sizeof(GEO_tdst_Bone*)));
    for (int b = 0; b < 2; ++b)
    {
        skin->dpst_Bones[b] = OBJ_New<GEO_tdst_Bone>();
        MATH_SetIdentityMatrix(&skin->dpst_Bones[b]->st_Reference);
        skin->dpst_Bones[b]->st_Reference.T = {1.0f, 0.0f, 0.0f};
        MATH_UpdateMatrixType(&skin->dpst_Bones[b]->st_Reference);
    }
    // Entries of the skin block name skeleton bones by index, so entry 0 fills out[1] and entry 1
    // fills out[5]. The skeleton below has two matrices, indices 0 and 1.
    skin->dpst_Bones[0]->uw_BoneIndex = 1;
    skin->dpst_Bones[1]->uw_BoneIndex = 5;
    g->pst_SkinBlock = skin;
    OBJ_tdst_GameObject* o = OBJ_GameObject_Create(OBJ_C_IdentityFlag_BaseObject | OBJ_C_IdentityFlag_AddMatrix);
    auto* add = o->pst_Base->pst_AddMatrices;
    add->l_Count = 2;
    auto* bones = static_cast<MATH_tdst_Matrix*>(OBJ_p_Alloc(2 * sizeof(MATH_tdst_Matrix)));
    MATH_SetIdentityMatrix(&bones[0]);
    MATH_SetIdentityMatrix(&bones[1]);
    bones[1].T = {0.0f, 2.0f, 0.0f};
    MATH_UpdateMatrixType(&bones[1]);
    add->p_Entries = bones;
    MATH_tdst_Matrix out[8];
    // The output starts as zeros, so that an identity found at index 5 must have been written by
    // the call.
    for (MATH_tdst_Matrix& m : out) std::memset(&m, 0, sizeof m);
    LIGHT_ComputeBoneMatrices(o, g, out, 8);
    EXPECT_EQ(out[1].T.x, 1.0f);
    // The bone's own shift (0, 2, 0) and the reference shift (1, 0, 0) combine to (1, 2, 0).
    EXPECT_EQ(out[1].T.y, 2.0f);
    // The reference shift of 1 is not applied to the absent bone either, so the result is a plain
    // identity.
    EXPECT_EQ(out[5].T.x, 0.0f);
    EXPECT_EQ(out[5].I.x, 1.0f) << "identity for a bone beyond the skeleton";
    OBJ_GameObject_Remove(o, false);
}

}  // namespace
