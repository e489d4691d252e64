// Lighting by zone and by light set: the ambient colour of the zone an object
// stands in, zones that keep outside lights out, the bounding-volume tests of
// gathering, light sets prepared per frame (static, then fading) with their
// rim light, the light at a point, the visibility rays and the light-map pass.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "collision/COLreport.h"
#include "contentkit/GraphicWriter.h"
#include "engine/OBJects/OBJBoundingvolume.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/OBJects/OBJhierarchy.h"
#include "engine/OBJects/OBJmemory.h"
#include "engine/WORld/WORdisplay.h"
#include "engine/WORld/WORworld.h"
#include "gfx/GDIdisplay.h"
#include "gfx/GEOobject.h"
#include "gfx/GEOworkarea.h"
#include "gfx/LIGHTcolour.h"
#include "gfx/LIGHTlight.h"
#include "gfx/support/GfxContent.h"
#include "gfx/support/RecordingDriver.h"
#include "gfx/support/UnitSphere.h"
#include "render/PCRenderSettings.h"
#include "sdk/MATHs/MATHinit.h"

namespace
{

float Dot(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// Truncates each scaled channel and clears the top byte: 0x00404040 at 0.5 gives 0x00202020. A
// negative factor, from a surface facing away, gives black.
uint32_t Expect(uint32_t colour, float f)
{
    uint32_t out = 0;
    if (f <= 0.0f) return 0;
    for (int shift = 0; shift < 24; shift += 8) out |= uint32_t(float((colour >> shift) & 0xFF) * f) << shift;
    return out;
}

// Adds each channel on its own and stops at 255, so 0xC0 + 0x60 gives 0xFF and nothing carries
// into the channel above.
uint32_t AddRgb(uint32_t a, uint32_t b)
{
    uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8)
        out |= std::min(255u, ((a >> shift) & 0xFF) + ((b >> shift) & 0xFF)) << shift;
    return out;
}

// The tolerance can be widened for sums of several lights, where each light's part is truncated
// separately and the errors add up.
void ExpectChannelsNear(uint32_t got, uint32_t want, int point, int tolerance = 1)
{
    for (int shift = 0; shift < 24; shift += 8)
        EXPECT_NEAR(int((got >> shift) & 0xFF), int((want >> shift) & 0xFF), tolerance)
            << "point " << point << " shift " << shift;
}

// The fixture for lighting that depends on zones and on the passing of frames. It gives the
// display a small world with collision reports. Touch fills a report, LIGHT_ComputeAmbient turns
// it into the object's zone, and gathering and vertex lighting then follow that zone. NextFrame
// moves the frame counter on between preparations of a light set.
class ZoneTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { MATH_Init(); }
    void SetUp() override
    {
        InstallGraphicTypes();
        GDI_gpst_CurrentDisplay = rd.display;
        // The world keeps a raw pointer into the vector, so reports must not be resized while a
        // test runs.
        world.pst_CollisionReports = reports.data();
        rd.display->pst_World = &world;
        rd.display->ul_FrameCounter = 10;
        object = Create(OBJ_C_IdentityFlag_BaseObject | OBJ_C_IdentityFlag_Visu);
    }
    void TearDown() override
    {
        // The world is a member of the fixture and the lighting source is one of the objects
        // removed next, so the display must forget both first.
        rd.display->pst_World = nullptr;
        rd.display->pst_LightingSource = nullptr;
        for (OBJ_tdst_GameObject* o : objects) OBJ_GameObject_Remove(o, false);
        for (GFX_tdst_Object* g : held) GFX_Release(g);
        GFX_InitObjectTypes();
        GDI_gpst_CurrentDisplay = nullptr;
    }
    // Each object made here is removed by TearDown. A test that removes one itself must also erase
    // it from objects.
    OBJ_tdst_GameObject* Create(uint32_t identity)
    {
        objects.push_back(OBJ_GameObject_Create(identity));
        return objects.back();
    }
    static void Place(OBJ_tdst_GameObject* o, const MATH_tdst_Vector& p, const MATH_tdst_Matrix* rotation = nullptr)
    {
        MATH_tdst_Matrix m;
        if (rotation)
            m = *rotation;
        else
            MATH_SetIdentityMatrix(&m);
        // Set after the rotation is copied, so p replaces that matrix's translation, and before
        // the type is worked out from the final values.
        m.T = p;
        MATH_UpdateMatrixType(&m);
        OBJ_SetGlobalMatrix(o, &m);
    }
    /// A light game object; listed in the display's light list when asked.
    OBJ_tdst_GameObject* Light(uint32_t flags, uint32_t colour, float nearV, float farV,
                               const MATH_tdst_Vector& position, bool listed = true,
                               const MATH_tdst_Matrix* rotation = nullptr)
    {
        OBJ_tdst_GameObject* o =
            Create(OBJ_C_IdentityFlag_BaseObject | OBJ_C_IdentityFlag_Visu | OBJ_C_IdentityFlag_Lights);
        auto* l = reinterpret_cast<LIGHT_tdst_Light*>(GFX_Retain(LIGHT_Create(GFX_C_Type_Light)));
        l->ul_Flags = flags;
        l->ul_Colour = colour;
        l->f_Near = nearV;
        l->f_Far = farV;
        static_cast<OBJ_tdst_Visual*>(o->pst_Base->p_VisualOrAnim)->pst_GO = &l->st_Header;
        Place(o, position, rotation);
        // Zone and fog lights are left unlisted, so that they act through a report or a visual's
        // link and do not light the object as ordinary lights.
        if (listed) GDI_LightList_Add(&rd.display->st_LightList, o);
        return o;
    }
    /// object touches other through a report of flags.
    void Touch(OBJ_tdst_GameObject* a, OBJ_tdst_GameObject* b, uint32_t flags)
    {
        // There is room for 16 reports and no check. Setting ul_NbReports to 0 starts again from
        // the first slot.
        COL_tdst_Report& r = reports[world.ul_NbReports++];
        // The whole record is reset, so a slot used before the count went back to 0 keeps nothing
        // of its old contents.
        r = COL_tdst_Report{};
        r.pst_A = a;
        r.pst_B = b;
        r.ul_Flags = flags;
    }
    OBJ_tdst_Visual* Visual(OBJ_tdst_GameObject* o)
    {
        return static_cast<OBJ_tdst_Visual*>(o->pst_Base->p_VisualOrAnim);
    }
    /// A unit sphere with outward normals.
    GEO_tdst_Geometry* Sphere()
    {
        GFX_tdst_Object* o = GFX_Retain(LoadGraphic(contentkit::WriteGeometry(UnitSphere(8, 12), 5)));
        held.push_back(o);
        return reinterpret_cast<GEO_tdst_Geometry*>(o);
    }
    uint32_t* Lit() { return GEO_WorkArrays(rd.display)->aul_LitColours; }
    // A light set counts as prepared for one value of the counter, so a test must step it before
    // it expects a new preparation.
    void NextFrame() { ++rd.display->ul_FrameCounter; }

    RecordedDisplay rd;
    WOR_tdst_World world{};
    std::vector<COL_tdst_Report> reports = std::vector<COL_tdst_Report>(16);
    OBJ_tdst_GameObject* object = nullptr;
    std::vector<OBJ_tdst_GameObject*> objects;
    /// A geometry of two one-triangle elements shown by the object, with a
    /// light map of texture 7.
    void ShowWithLightMap()
    {
        contentkit::Geometry geo;
        geo.points = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
        geo.uvs = {{0, 0}, {1, 0}, {0, 1}};
        contentkit::GeoElement e;
        e.triangles.push_back({{0, 1, 2}, {0, 1, 2}, 0});
        geo.elements = {e, e};
        GFX_tdst_Object* g = GFX_Retain(LoadGraphic(contentkit::WriteGeometry(geo, 5)));
        held.push_back(g);
        // The visual gets a reference of its own beside the one in held, so the two can be given
        // up independently.
        Visual(object)->pst_GO = GFX_Retain(g);
        // The map is a member of the fixture and not an engine allocation. The tests null this
        // pointer before the object is removed.
        Visual(object)->pst_LightMap = &map;
    }

    // The 7 is the texture number that shows up again in the recorded SetTextureBlend call.
    LIGHT_tdst_LightMap map{0x1234, 7, 1, nullptr};
    std::vector<GFX_tdst_Object*> held;
};

TEST_F(ZoneTest, AmbientComesFromTheZoneAndChangesOverTwoUnits)
{
    OBJ_tdst_Visual* v = Visual(object);
    OBJ_tdst_GameObject* zone = nullptr;
    EXPECT_EQ(LIGHT_ComputeAmbient(object, v, &zone), 0u) << "no zone: black at once";
    EXPECT_EQ(zone, nullptr);

    OBJ_tdst_GameObject* warm = Light(LIGHT_Cul_Omni, 0x00A0A0A0, 1, 2, {0, 0, 0}, false);
    Touch(object, warm, 0x40);
    // The object has not moved since the zone changed, so the blend is still at 0 and the old
    // black is returned.
    EXPECT_EQ(LIGHT_ComputeAmbient(object, v, &zone), 0u) << "the change starts where the object stands";
    EXPECT_EQ(zone, warm);
    Place(object, {1.0f, 0.0f, 0.0f});
    const uint32_t halfway = LIGHT_ComputeAmbient(object, v, &zone);
    // One of the two units has been travelled, so the blend stands at 0.5.
    EXPECT_EQ(halfway, MATH_BlendColor(0, 0x00A0A0A0, 0.5f));
    // This move adds 2 units. Whether travel is summed (3) or measured straight from the start
    // (2.24), it is past the 2 needed.
    Place(object, {1.0f, 2.0f, 0.0f});
    EXPECT_EQ(LIGHT_ComputeAmbient(object, v, &zone), 0x00A0A0A0u) << "done after 2 units of travel";
    EXPECT_FALSE(v->uc_AmbientFlags & LIGHT_Cuc_AmbientTransition);

    // The preferred mask wins over the fallback, whatever the order.
    OBJ_tdst_GameObject* cold = Light(LIGHT_Cul_Omni, 0x00200000, 1, 2, {0, 0, 0}, false);
    // Drops the earlier contact, so the two reports that follow decide the zone by themselves.
    world.ul_NbReports = 0;
    Touch(object, warm, 0x80);
    // The object is the second party here and the first in the report before, so both sides of a
    // report must be searched. This one has the preferred flag 0x40 and comes last, yet wins over
    // 0x80.
    Touch(cold, object, 0x40);
    LIGHT_ComputeAmbient(object, v, &zone);
    EXPECT_EQ(zone, cold);
    // The object has not moved since the zone changed, so the test looks at the target colour and
    // not at the one returned.
    EXPECT_EQ(v->ul_AmbientTarget, 0x00200000u);
}

TEST_F(ZoneTest, ExcludingZoneKeepsOutsideLightsOutUnlessMarked)
{
    OBJ_tdst_GameObject* inside = Light(LIGHT_Cul_Omni | LIGHT_Cul_ExcludesOutside, 0x00101010, 1, 2, {0, 0, 0}, false);
    OBJ_tdst_GameObject* sun = Light(LIGHT_Cul_Directional, 0x00303030, 0, 0, {0, 0, 10});
    OBJ_tdst_GameObject* marked = Light(LIGHT_Cul_Directional | LIGHT_Cul_InsideZones, 0x00050505, 0, 0, {0, 0, 10});
    OBJ_tdst_GameObject* lamp = Light(LIGHT_Cul_Omni, 0x00404040, 1, 5, {0.5f, 0, 0});
    OBJ_tdst_GameObject* lights[32];
    float weights[32];
    // A baseline: without a zone, all three listed lights are gathered.
    ASSERT_EQ(LIGHT_GatherLights(&rd.display->st_LightList, object, lights, weights, 0, nullptr, 0), 3);

    Touch(object, inside, 0x40);
    // This must run before gathering. It finds the zone and records LIGHT_Cuc_AmbientExcludes in
    // the visual, and that flag is what makes the next gathering leave lights out.
    LIGHT_ComputeAmbient(object, Visual(object));
    ASSERT_TRUE(Visual(object)->uc_AmbientFlags & LIGHT_Cuc_AmbientExcludes);
    const int32_t n = LIGHT_GatherLights(&rd.display->st_LightList, object, lights, weights, 0, nullptr, 0);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(lights[0], marked);
    // The omni lamp carries no mark and is still gathered. Of these lights, the unmarked
    // directional one is what the zone keeps out.
    EXPECT_EQ(lights[1], lamp);

    // The vertex lighting leaves the sun out too, even when it is selected.
    GEO_tdst_Geometry* g = Sphere();
    rd.display->pst_CurrentPoints = g->dst_Point;
    OBJ_tdst_GameObject* only[1] = {sun};
    // The sun is put among the strongest by hand, past the gathering that would have dropped it,
    // so the vertex lighting has to make the check itself.
    rd.display->st_StrongestLights = {1, 1, only};
    std::fill(Lit(), Lit() + g->l_NbPoints, 0u);
    LIGHT_LightVertices(rd.display, object, g);
    for (int i = 0; i < g->l_NbPoints; ++i) EXPECT_EQ(Lit()[i], 0u) << i;
    // The list points at the local array only, so it must be emptied before the test returns.
    rd.display->st_StrongestLights = {};
}

TEST_F(ZoneTest, GatheringTestsTheObjectsBox)
{
    // The object's box spans 1 unit around it.
    Place(object, {0, 0, 0});
    OBJ_BV_SetUnit(object, false);
    // The box's near face is at x = 1, 2 units from the light. A far value of 2.5 reaches it,
    // although the object's centre is 3 away; the 1.5 of the next light does not.
    OBJ_tdst_GameObject* reaches = Light(LIGHT_Cul_Omni, 0x00101010, 1.0f, 2.5f, {3.0f, 0, 0});
    Light(LIGHT_Cul_Omni, 0x00101010, 1.0f, 1.5f, {3.0f, 0, 0});  // its far value stops short of the box
    MATH_tdst_Matrix down;  // J = (0, 0, 1): shines along -z
    MATH_SetIdentityMatrix(&down);
    down.J = {0, 0, 1};
    down.K = {0, -1, 0};
    MATH_tdst_Matrix up = down;
    // J is reversed, so this light shines towards +z. K is reversed with it to keep the basis
    // right-handed.
    up.J = {0, 0, -1};
    up.K = {0, 1, 0};
    OBJ_tdst_GameObject* spot = Light(LIGHT_Cul_Spot, 0x00101010, 1.0f, 8.0f, {0, 0, 5}, true, &down);
    LIGHT_pst_OfObject(spot)->f_Value4 = 0.3f;
    // The same place, range and cone as the light before it, but shining away from the box, so the
    // direction alone rules it out.
    OBJ_tdst_GameObject* away = Light(LIGHT_Cul_Spot, 0x00101010, 1.0f, 8.0f, {0, 0, 5}, true, &up);
    LIGHT_pst_OfObject(away)->f_Value4 = 0.3f;
    OBJ_tdst_GameObject* lights[32];
    float weights[32];
    const int32_t n = LIGHT_GatherLights(&rd.display->st_LightList, object, lights, weights, 0, nullptr, 0);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(lights[0], reaches);
    EXPECT_EQ(lights[1], spot);
}

TEST_F(ZoneTest, LightSetIsStaticWithinTenUnitsThenFades)
{
    OBJ_tdst_GameObject* animated = Create(OBJ_C_IdentityFlag_BaseObject | OBJ_C_IdentityFlag_Anims);
    Place(animated, {0, 0, 0});
    OBJ_tdst_GameObject* a = Light(LIGHT_Cul_Directional, 0x00202020, 0, 0, {0, 0, 0});
    LIGHT_tdst_LightSet* set = LIGHT_PrepareLightSet(animated);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(LIGHT_pst_GetLightSet(animated), set);
    EXPECT_TRUE(LIGHT_b_LightSetPrepared(animated));
    ASSERT_EQ(set->uw_Count, 1);
    EXPECT_EQ(set->apst_Lights[0], a);
    EXPECT_EQ(set->af_Level[0], 1.0f);
    EXPECT_TRUE(set->uc_Flags & LIGHT_Cuc_SetStatic);
    // Being prepared lasts for one frame: the same set no longer counts once the counter has
    // moved.
    NextFrame();
    EXPECT_FALSE(LIGHT_b_LightSetPrepared(animated));
    EXPECT_EQ(LIGHT_PrepareLightSet(nullptr), nullptr);
    EXPECT_EQ(LIGHT_PrepareLightSet(object), nullptr) << "only animated objects keep sets";

    // A stronger light appears; the static set does not take it while the
    // object stays within 10 units.
    OBJ_tdst_GameObject* b = Light(LIGHT_Cul_Directional, 0x00606060, 0, 0, {0, 0, 0});
    // (6, 8, 0) is exactly 10 units from where the set was made, so the limit itself still counts
    // as near.
    Place(animated, {6.0f, 8.0f, 0.0f});
    LIGHT_PrepareLightSet(animated);
    EXPECT_TRUE(set->uc_Flags & LIGHT_Cuc_SetStatic);
    EXPECT_EQ(set->uw_Count, 1);

    // Beyond 10 units the set fades: the new light comes in over 20 frames.
    Place(animated, {6.0f, 8.0f, 0.5f});
    int frames = 0;
    for (; frames < 40; ++frames)
    {
        // Each preparation gets a frame of its own, so frames counts fade steps. The first brings
        // the light in at level 0 and 20 steps of 0.05 complete it.
        NextFrame();
        LIGHT_PrepareLightSet(animated);
        ASSERT_FALSE(set->uc_Flags & LIGHT_Cuc_SetStatic);
        ASSERT_TRUE(set->uc_Flags & LIGHT_Cuc_SetFades);
        ASSERT_EQ(set->uw_Count, 2);
        const int slot = set->apst_Lights[0] == b ? 0 : 1;
        ASSERT_EQ(set->apst_Lights[slot], b);
        if (set->auc_State[slot] == 2) break;
    }
    EXPECT_EQ(frames, 20);

    // A light removed from the world leaves the set through its handle.
    GDI_LightList_Clear(&rd.display->st_LightList);
    GDI_LightList_Add(&rd.display->st_LightList, a);
    OBJ_GameObject_Remove(b, false);
    // The test has already removed this object, so it must leave the vector or TearDown would
    // remove it again.
    objects.erase(std::find(objects.begin(), objects.end(), b));
    NextFrame();
    LIGHT_PrepareLightSet(animated);
    // One preparation is enough. A light whose object is gone is dropped at once instead of fading
    // out.
    ASSERT_EQ(set->uw_Count, 1);
    EXPECT_EQ(set->apst_Lights[0], a);
}

TEST_F(ZoneTest, CarriedObjectsFadeFromTheStart)
{
    OBJ_tdst_GameObject* father = Create(OBJ_C_IdentityFlag_BaseObject);
    OBJ_tdst_GameObject* sun = Light(LIGHT_Cul_Directional, 0x00202020, 0, 0, {0, 0, 0});
    struct Case
    {
        const char* name;
        bool hierarchy;
        bool attached;
        bool fades;
    };
    // The second case separates having a hierarchy record from having a father. The father is what
    // makes an object fade.
    const Case cases[] = {
        {"attached to a father", true, true, true},
        {"hierarchy record without a father", true, false, false},
        {"no hierarchy", false, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        OBJ_tdst_GameObject* o = Create(OBJ_C_IdentityFlag_BaseObject | OBJ_C_IdentityFlag_Anims |
                                        (c.hierarchy ? OBJ_C_IdentityFlag_Hierarchy : 0u));
        Place(o, {0, 0, 0});
        // The father is written straight into the record, so the preparation must look at this
        // pointer itself.
        if (c.attached) o->pst_Base->pst_Hierarchy->pst_Father = father;
        LIGHT_tdst_LightSet* set = LIGHT_PrepareLightSet(o);
        ASSERT_NE(set, nullptr);
        EXPECT_EQ(bool(set->uc_Flags & LIGHT_Cuc_SetFades), c.fades);
        // Fading and static exclude each other here, so the static flag has to be the opposite of
        // c.fades.
        EXPECT_NE(bool(set->uc_Flags & LIGHT_Cuc_SetStatic), c.fades);
        // Either way the first preparation takes the light at full level.
        ASSERT_EQ(set->uw_Count, 1);
        EXPECT_EQ(set->apst_Lights[0], sun);
        EXPECT_EQ(set->auc_State[0], 2);
        EXPECT_EQ(set->af_Level[0], 1.0f);
    }

    // A static set whose object is then attached starts to fade: a new
    // light comes in from level 0.
    OBJ_tdst_GameObject* o = Create(OBJ_C_IdentityFlag_BaseObject | OBJ_C_IdentityFlag_Anims |
                                    OBJ_C_IdentityFlag_Hierarchy);
    Place(o, {0, 0, 0});
    LIGHT_tdst_LightSet* set = LIGHT_PrepareLightSet(o);
    ASSERT_TRUE(set->uc_Flags & LIGHT_Cuc_SetStatic);
    OBJ_tdst_GameObject* lamp = Light(LIGHT_Cul_Directional, 0x00404040, 0, 0, {0, 0, 0});
    // Attached after the static set was made and without moving the object, so the distance rule
    // cannot be what ends the static state.
    o->pst_Base->pst_Hierarchy->pst_Father = father;
    NextFrame();
    LIGHT_PrepareLightSet(o);
    EXPECT_FALSE(set->uc_Flags & LIGHT_Cuc_SetStatic);
    ASSERT_EQ(set->uw_Count, 2);
    EXPECT_EQ(set->apst_Lights[1], lamp);
    // State 0 at level 0 is a light that has just begun to come in, against state 2 at level 1 for
    // one fully on. The sun keeps slot 0.
    EXPECT_EQ(set->auc_State[1], 0);
    EXPECT_NEAR(set->af_Level[1], 0.0f, 1e-6f);
}

TEST_F(ZoneTest, FadingUpdateWeighsLightsByTheEyesDistanceToTheBox)
{
    // Three dim lamps close by (weight 48 each) and a bright one whose
    // distance factor at 5.5 units is 0.1 (weight 38.4): it joins the three
    // strongest only when the eye's distance to the box centre shortens its
    // distance enough.
    OBJ_tdst_GameObject* father = Create(OBJ_C_IdentityFlag_BaseObject);
    for (int i = 0; i < 3; ++i) Light(LIGHT_Cul_Omni, 0x00101010, 2.0f, 3.0f, {1.5f, 0, 0});
    // The colour sum is 3 x 128 = 384 and the factor at 5.5 is (6 - 5.5) / 5 = 0.1. To beat 48 the
    // factor must exceed 0.125, so the distance has to fall below 5.375.
    OBJ_tdst_GameObject* bright = Light(LIGHT_Cul_Omni, 0x00808080, 1.0f, 6.0f, {5.5f, 0, 0});
    struct Case
    {
        const char* name;
        MATH_tdst_Vector eye;
        bool bright;
    };
    // With the eye 2 from the box centre, the distance becomes 3.5 and the weight 0.5 x 384 = 192.
    // At 5 it drops to 0.5, within near, for the full 384. At 0.1 it is still 5.4, and 46.08 stays
    // under 48.
    const Case cases[] = {
        {"eye at the box centre", {0, 0, 2}, false},
        {"eye at the object's position, 2 from the box centre", {0, 0, 0}, true},  // factor 0.5
        {"eye 5 above the box centre", {0, 0, 7}, true},
        {"eye 0.1 from the box centre", {0, 0, 2.1f}, false},  // factor 0.12: weight 46.08
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case needs a new object, because a set prepared for an earlier eye position would
        // already hold its lights.
        OBJ_tdst_GameObject* o = Create(OBJ_C_IdentityFlag_BaseObject | OBJ_C_IdentityFlag_Anims |
                                        OBJ_C_IdentityFlag_Hierarchy);
        Place(o, {0, 0, 0});
        OBJ_BV_SetUnit(o, false);
        // The box is moved away from the object's position so that the two can be told apart. The
        // light's distance is taken from the position, the eye's from the box centre.
        o->pst_BV->st_GMin = {-1, -1, 1};  // box centre (0, 0, 2)
        o->pst_BV->st_GMax = {1, 1, 3};
        o->pst_Base->pst_Hierarchy->pst_Father = father;
        rd.display->st_Camera.st_Matrix.T = c.eye;
        LIGHT_tdst_LightSet* set = LIGHT_PrepareLightSet(o);
        ASSERT_NE(set, nullptr);
        // Four lights are in reach and a set takes three, so the bright one can get in by pushing
        // out a lamp.
        ASSERT_EQ(set->uw_Count, 3);
        const bool has = std::find(set->apst_Lights, set->apst_Lights + 3, bright) != set->apst_Lights + 3;
        EXPECT_EQ(has, c.bright);
    }
}

TEST_F(ZoneTest, FadingSetLightsWithItsLevelsAndARimLight)
{
    OBJ_tdst_GameObject* animated = Create(OBJ_C_IdentityFlag_BaseObject | OBJ_C_IdentityFlag_Anims);
    Place(animated, {0, 0, 0});
    MATH_tdst_Matrix down;
    MATH_SetIdentityMatrix(&down);
    down.J = {0, 0, 1};
    down.K = {0, -1, 0};
    OBJ_tdst_GameObject* sun = Light(LIGHT_Cul_Directional, 0x00C08040, 0, 0, {0, 0, 10}, true, &down);
    LIGHT_tdst_LightSet* set = LIGHT_PrepareLightSet(animated);
    ASSERT_NE(set, nullptr);
    ASSERT_EQ(set->uw_Count, 1);
    // The flags are replaced as a whole, which also takes away the static state. Together with the
    // level of 0.5 this puts the set halfway through a fade.
    set->uc_Flags = LIGHT_Cuc_SetInitialised | LIGHT_Cuc_SetFades;
    set->af_Level[0] = 0.5f;
    rd.display->st_Camera.st_Matrix.T = {-3.0f, 4.0f, 2.0f};  // the eye

    GEO_tdst_Geometry* g = Sphere();
    rd.display->pst_CurrentPoints = g->dst_Point;
    // The lights come from the set of this animated object. The test selects no strongest lights,
    // so the set is the one source of light here.
    rd.display->pst_LightingSource = animated;
    std::fill(Lit(), Lit() + g->l_NbPoints, 0u);
    LIGHT_LightVertices(rd.display, object, g);

    // The rim light comes from the eye's side, 0.3 radians off the vertical.
    const MATH_tdst_Vector toEye = {-3.0f / 5.0f, 4.0f / 5.0f, 0.0f};
    const float h = 1.0f / std::tan(0.3f);
    const float len = std::sqrt(1.0f + h * h);
    // A horizontal part of 1 beside a height of 1 / tan 0.3 = 3.23 has the length 3.38. R is then
    // 0.296 sideways and 0.955 up, the sine and cosine of 0.3.
    const MATH_tdst_Vector R = {toEye.x / len, toEye.y / len, h / len};
    const uint32_t half = MATH_ScaleColorDirect(0x00C08040, 0.5f);
    for (int i = 0; i < g->l_NbPoints; ++i)
    {
        const MATH_tdst_Vector& N = g->dst_PointNormal[i];
        // The sun comes in at half its colour, by its level of 0.5. The rim adds a fixed grey of
        // 0x40 per channel on top.
        const uint32_t want = AddRgb(Expect(half, Dot(N, {0, 0, 1})), Expect(0x00404040, Dot(N, R)));
        ExpectChannelsNear(Lit()[i], want, i, 2);
    }
    // Without fades: the full colour and no rim.
    set->uc_Flags = LIGHT_Cuc_SetInitialised;
    std::fill(Lit(), Lit() + g->l_NbPoints, 0u);
    LIGHT_LightVertices(rd.display, object, g);
    for (int i = 0; i < g->l_NbPoints; ++i)
        ExpectChannelsNear(Lit()[i], Expect(0x00C08040, Dot(g->dst_PointNormal[i], {0, 0, 1})), i);
    (void)sun;
}

TEST_F(ZoneTest, LightAtAPoint)
{
    Light(LIGHT_Cul_Directional, 0x00010101, 0, 0, {0, 0, 0});
    // A directional light marked for use inside zones is not an outside light here.
    Light(LIGHT_Cul_Directional | LIGHT_Cul_InsideZones, 0x00020202, 0, 0, {0, 0, 0});
    Light(LIGHT_Cul_Omni, 0x00000064, 2.0f, 4.0f, {3.0f, 0, 0});  // s = 9: (16 - 9) / (16 - 4) of red
    // The point is well within near, so the full 0x10 of blue is added. The last case expects no
    // blue, so this omni counts as an outside light.
    Light(LIGHT_Cul_Omni | LIGHT_Cul_DistanceLit, 0x00100000, 5.0f, 6.0f, {0, 0, 0});
    // The light's matrix is the identity with J = (0, 1, 0), so from y = 1 it shines down the y
    // axis onto the point.
    Light(LIGHT_Cul_Spot, 0x00006400, 1.0f, 2.0f, {0, 1.0f, 0});  // s = near squared: full green
    Light(LIGHT_Cul_Omni, 0x00000064, 1.0f, 2.0f, {0, 0, 2.5f});  // beyond far
    Light(LIGHT_Cul_Omni | (2u << 24), 0x00FF0000, 5.0f, 6.0f, {0, 0, 0});  // channel 2
    const MATH_tdst_Vector p = {0, 0, 0};
    // Falloff here is in squared distance: 100 x 7 / 12 = 58.3, cut to 58.
    const uint32_t red = uint32_t(100.0f * 7.0f / 12.0f);
    struct Case
    {
        const char* name;
        bool outside;
        uint32_t mask;
        uint32_t r, g, b;
    };
    // Blue in the first case is 1 + 16 + 255, which must stop at 255 and not wrap. With channel 2
    // shut out it is 1 + 16. Green never includes the 2 of the marked directional light.
    const Case cases[] = {
        {"every light, saturating blue", true, 0, 1 + red, 1 + 100, 255},
        {"channel 2 excluded", true, 1u << 2, 1 + red, 1 + 100, 1 + 0x10},
        {"no outside lights", false, 1u << 2, red, 100, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const uint32_t got = LIGHT_LightPoint(&p, 0x80000000, c.outside, c.mask);
        // Each saturated sum may lose the lowest bit.
        ExpectChannelsNear(got, c.r | (c.g << 8) | (c.b << 16), 0, 2);
        EXPECT_EQ(got >> 24, 0x80u) << "start alpha kept";
    }
}

TEST_F(ZoneTest, VisibilityRaysAgainstTheBox)
{
    OBJ_tdst_GameObject* box = Create(OBJ_C_IdentityFlag_BaseObject);
    Place(box, {10.0f, 0.0f, 0.0f});
    OBJ_BV_SetUnit(box, false);  // 9..11 on x
    const MATH_tdst_Vector eye = {0, 0, 0};
    const MATH_tdst_Vector ahead = {1, 0, 0};
    EXPECT_NEAR(LIGHT_RayDepth(&eye, &ahead, box), 9.0f, 1e-4f);
    const MATH_tdst_Vector tilted = {0.6f, 0.8f, 0.0f};
    // The ray itself runs to the box and meets it after 9 units. The tilted argument is the view
    // axis, on which that length projects to 9 x 0.6 = 5.4.
    EXPECT_NEAR(LIGHT_RayDepth(&eye, &tilted, box), 9.0f * 0.6f, 1e-4f) << "depth along the view axis";
    EXPECT_NEAR(LIGHT_ReverseRayDistance(&eye, &ahead, box), 11.0f, 1e-3f) << "the far side seen from behind";
    const MATH_tdst_Vector aside = {0, 1, 0};
    // A miss is reported as the distance 1000, so callers get a large number and not a failure.
    EXPECT_EQ(LIGHT_ReverseRayDistance(&eye, &aside, box), 1000.0f) << "nothing on that line";
    const MATH_tdst_Vector inside = {10.0f, 0.0f, 0.0f};
    // A start inside the box gives depth 0, not a negative value or the distance to the far face.
    EXPECT_EQ(LIGHT_RayDepth(&inside, &ahead, box), 0.0f);
}

/// The fog zone records of the world display pass, restored afterwards.
/// The fog record a draw asked for, field by field.
void ExpectFog(const GDI_tdst_FogParams& got, const GDI_tdst_FogParams& want)
{
    // Each field has its own check, so a failure names the one that differs. The floats are
    // compared exactly, because they should arrive as they were set.
    EXPECT_EQ(got.ul_Flags, want.ul_Flags);
    EXPECT_EQ(got.ul_Colour, want.ul_Colour);
    EXPECT_EQ(got.f_Start, want.f_Start);
    EXPECT_EQ(got.f_End, want.f_End);
    EXPECT_EQ(got.f_Density, want.f_Density);
}

// Adds two known fog zones to the zone fixture. The zones live in globals, so the records, their
// count and the current index are saved first and put back afterwards.
class LightMapFogTest : public ZoneTest
{
protected:
    void SetUp() override
    {
        ZoneTest::SetUp();
        std::copy(std::begin(WOR_gast_FogZones), std::end(WOR_gast_FogZones), saved);
        savedCount = WOR_gl_FogZoneCount;
        savedCurrent = WOR_gl_CurrentFogZone;
        // The second field ends up as the fog's flags, followed by start, end, colour and density.
        // The two records differ in all of these, so the tests can tell which one was used.
        WOR_gast_FogZones[0] = {0, 1, 10.0f, 40.0f, 0x00336699, 0.75f, 8.0f, nullptr};
        WOR_gast_FogZones[1] = {0, 5, 3.0f, 9.0f, 0x00AABBCC, 0.5f, 1.0f, nullptr};
        // Two records are in use, so any fog index from 2 up names none.
        WOR_gl_FogZoneCount = 2;
    }
    void TearDown() override
    {
        std::copy(std::begin(saved), std::end(saved), WOR_gast_FogZones);
        WOR_gl_FogZoneCount = savedCount;
        WOR_gl_CurrentFogZone = savedCurrent;
        // The override points at settings local to a test and must not carry over into the next
        // one.
        PCR_SetSettingsOverride(nullptr);
        ZoneTest::TearDown();
    }
    void Draw()
    {
        // The object is queued for every call because the pass empties its queue. The log is
        // cleared after queueing, so it holds the pass alone.
        LIGHT_QueueLightMap(object);
        rd.driver.Clear();
        LIGHT_DrawLightMaps();
    }

    WOR_tdst_FogZone saved[WOR_Cl_MaxFogZones];
    int32_t savedCount = 0, savedCurrent = -1;
};

TEST_F(LightMapFogTest, FogFromTheObjectsFogLightElseTheCurrentZone)
{
    ShowWithLightMap();
    OBJ_tdst_GameObject* fogLight =
        Light(LIGHT_Cul_FogZone | 0x200000, 0x00AABBCC, 3.0f, 9.0f, {0, 0, 0}, false);
    struct Case
    {
        const char* name;
        int fogIndex;  // the fog light's record, -1 for no fog light
        int32_t current;
        bool fog;
        GDI_tdst_FogParams want;
    };
    // The fog light's record keeps its range and density but turns black, while the current zone's
    // record keeps its colour. Index 4 is past the two records in use and falls back to the
    // current zone.
    const Case cases[] = {
        {"the fog light's record, black", 1, 0, true, {5, 0, 3.0f, 9.0f, 0.5f}},
        {"no fog light: the current zone's record", -1, 0, true, {1, 0x00336699, 10.0f, 40.0f, 0.75f}},
        {"no fog light and no current zone", -1, -1, false, {}},
        {"a fog light naming no record: the current zone's", 4, 0, true, {1, 0x00336699, 10.0f, 40.0f, 0.75f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Visual(object)->pst_FogLight = c.fogIndex >= 0 ? fogLight : nullptr;
        if (c.fogIndex >= 0) LIGHT_pst_OfObject(fogLight)->uc_FogIndex = uint8_t(c.fogIndex);
        WOR_gl_CurrentFogZone = c.current;
        Draw();
        ASSERT_EQ(rd.driver.fogs.size(), 1u);
        // Finds the fog request in the call log. The log's pointers run in step with its calls, so
        // the same index tells whether a fog record was passed or null.
        const size_t at = size_t(std::find(rd.driver.calls.begin(), rd.driver.calls.end(), "Request(1)") -
                                 rd.driver.calls.begin());
        // A request that was never made leaves at equal to the size, which must stop the test
        // before the index is used.
        ASSERT_LT(at, rd.driver.calls.size());
        EXPECT_EQ(rd.driver.pointers[at] != 0, c.fog);
        ExpectFog(rd.driver.fogs[0], c.want);
    }
    // The black must be put into a copy, since ordinary drawing uses the same record in its own
    // colour.
    EXPECT_EQ(WOR_gast_FogZones[1].ul_Colour, 0x00AABBCCu) << "the zone's own record keeps its colour";
    Visual(object)->pst_FogLight = nullptr;
    Visual(object)->pst_LightMap = nullptr;
}

TEST_F(LightMapFogTest, GeometryDrawsWithItsZonesFogElseTheDisplays)
{
    ShowWithLightMap();
    // The helper is used for its geometry. The light map is taken off so that this test covers
    // ordinary drawing.
    Visual(object)->pst_LightMap = nullptr;
    OBJ_tdst_GameObject* fogLight =
        Light(LIGHT_Cul_FogZone | 0x200000, 0x00AABBCC, 3.0f, 9.0f, {0, 0, 0}, false);
    // Differs from both zone records in every field, so the last case can show that the display's
    // own fog was used.
    rd.display->st_Fog = {0, 0x00102030, 1.0f, 2.0f, 0.25f};
    struct Case
    {
        const char* name;
        int fogIndex;  // the fog light's record, -1 for no fog light
        int32_t current;
        GDI_tdst_FogParams want;
    };
    const Case cases[] = {
        {"the fog light's record, in its colour", 1, 0, {5, 0x00AABBCC, 3.0f, 9.0f, 0.5f}},
        {"no fog light: the current zone's record", -1, 0, {1, 0x00336699, 10.0f, 40.0f, 0.75f}},
        {"no zone: the display's own", -1, -1, {0, 0x00102030, 1.0f, 2.0f, 0.25f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Visual(object)->pst_FogLight = c.fogIndex >= 0 ? fogLight : nullptr;
        if (c.fogIndex >= 0) LIGHT_pst_OfObject(fogLight)->uc_FogIndex = uint8_t(c.fogIndex);
        WOR_gl_CurrentFogZone = c.current;
        rd.driver.Clear();
        rd.display->ul_CurrentDrawMask = GDI_Cul_InitialDrawMask;
        rd.display->pst_CurrentGameObject = object;
        GEO_Render(object);
        // The geometry has two elements and still asks for fog once, so fog is set per geometry
        // and not per element.
        ASSERT_EQ(rd.driver.fogs.size(), 1u);
        ExpectFog(rd.driver.fogs[0], c.want);
    }
    Visual(object)->pst_FogLight = nullptr;
}

TEST_F(LightMapFogTest, TheLightmapsSwitchDecidesWhetherTheGeometryIsDrawn)
{
    ShowWithLightMap();
    PCR_tdst_Settings settings;
    PCR_SetSettingsOverride(&settings);
    // Ends with the switch on again, to show that a draw with it off leaves nothing behind that
    // blocks later ones.
    for (const bool on : {true, false, true})
    {
        SCOPED_TRACE(on ? "switch 5 on" : "switch 5 off");
        // The settings are changed after the override was installed, so the pass must read them
        // anew at each draw.
        settings.aul_Switches[5] = on ? 1 : 0;
        Draw();
        EXPECT_EQ(rd.driver.Count("SetTextureBlend(7, 0x74284, 0)"), 1u) << "the pass itself runs";
        // One call for each of the two elements when on. When off the texture is still set up, but
        // no geometry follows.
        EXPECT_EQ(rd.driver.Count("DrawElement"), on ? 2u : 0u);
    }
    Visual(object)->pst_LightMap = nullptr;
}

TEST_F(ZoneTest, LightMapPassDrawsEveryQueuedGeometry)
{
    ShowWithLightMap();
    OBJ_tdst_Visual* v = Visual(object);
    LIGHT_QueueLightMap(object);
    rd.driver.Clear();
    LIGHT_DrawLightMaps();
    std::vector<std::string> calls;
    // Keeps three kinds of call and their order. Other state calls can change without breaking
    // this test.
    for (const std::string& c : rd.driver.calls)
        if (c.rfind("SetMatrix", 0) == 0 || c.rfind("SetTextureBlend", 0) == 0 || c.rfind("DrawElement", 0) == 0)
            calls.push_back(c);
    // The matrix and the blend are set once for the geometry, ahead of its elements. Each element
    // has one triangle, hence the 3.
    const std::vector<std::string> expected = {"SetMatrix()", "SetTextureBlend(7, 0x74284, 0)", "DrawElement(3)",
                                               "DrawElement(3)"};
    EXPECT_EQ(calls, expected);
    EXPECT_EQ(GEO_Work(rd.display)->ul_ConstantColour, 0xFF808080u);
    // The flag must not outlast the pass, or later drawing would be treated as part of it.
    EXPECT_FALSE(rd.display->ul_ObjectFlags & GDI_Cul_OF_LightMapPass);
    rd.driver.Clear();
    // A second pass without queueing again must draw nothing, or objects would pile up from frame
    // to frame.
    LIGHT_DrawLightMaps();
    EXPECT_EQ(rd.driver.Count("DrawElement"), 0u) << "the queue was emptied";
    v->pst_LightMap = nullptr;
}

}  // namespace
