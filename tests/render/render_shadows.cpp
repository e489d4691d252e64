// Projected shadows: casters drawn by the graphics library render their
// silhouette into a shadow texture, receivers collected during the scene
// are darkened beneath the caster; frames are read back from the device.

#include "support/DisplayFixture.h"

#include <cmath>
#include <cstring>

#include "engine/OBJects/OBJBoundingvolume.h"
#include "modifier/MDFmodifier.h"
#include "modifier/MDFshadow.h"
#include "render/PCTextureMgr.h"
#include "platform/gpu/GPUdevice.h"

using namespace rendertest;

namespace
{

// The three colour channels are equal, so one darkening bound can be applied to each of them.
constexpr uint32_t kGrey = 0xFF909090u;
// Receivers lie at this z; casters are placed at a larger one, 4.4 by default.
constexpr float kPlaneZ = 4.0f;

// Tests call OpenScene themselves after SetUp, so a test can still change the settings first, as
// the level zero test does.
class ShadowTest : public DisplayTest
{
protected:
    void SetUp() override
    {
        DisplayTest::SetUp();
        settings.ul_RenderFlags = PCR_RENDERFLAG_R5G6B5_TARGETS | PCR_RENDERFLAG_SHADOWSCALING;
    }

    // A sphere reuses the corner fields: the radius goes into the x of st_GMax, and the type word
    // tells readers to take the volume as a sphere.
    static void SetSphere(OBJ_tdst_GameObject* o, float radius)
    {
        OBJ_tdst_BV* bv = o->pst_BV;
        bv->st_GMin = {0, 0, 0};
        bv->st_GMax = {radius, 0, 0};
        OBJ_BV_SetTypeWord(bv, OBJ_Cul_BVSphereWord);
    }

    // The G and Ref corners are given the same values, h in x and y and a thin 0.05 in z, matching
    // a flat square.
    static void SetBox(OBJ_tdst_GameObject* o, float h)
    {
        OBJ_tdst_BV* bv = o->pst_BV;
        bv->st_GMin = bv->st_RefMin = {-h, -h, -0.05f};
        bv->st_GMax = bv->st_RefMax = {h, h, 0.05f};
    }

    /// A receiver square of half size 2 in the plane, receiving shadows.
    OBJ_tdst_GameObject* Receiver(float x = 0, uint32_t options = 0x80)
    {
        // Casters pass 0 where this passes 0x10000. The material's 0x80 is a separate mark:
        // without it the object is still collected, but the projection does not draw it again.
        OBJ_tdst_GameObject* o = Show(Square(2.0f), Material(options), x, 0, kPlaneZ, 0x10000);
        SetBox(o, 2.0f);
        return o;
    }

    /// A caster rectangle above the plane with a shadow state.
    OBJ_tdst_GameObject* Caster(float h, float radius, MDF_tdst_Shadow* data, float x = 0, float height = 0.4f,
                                float hy = -1.0f)
    {
        // The drawn size and the radius are independent: h and hy shape the silhouette, while the
        // radius sizes the light's view. A 0.3 square may thus carry a radius of 9.95.
        OBJ_tdst_GameObject* o = Show(Square(h, hy), Material(0), x, 0, kPlaneZ + height, 0);
        SetSphere(o, radius);
        // CreateShadow returns the index of the state, or -1 when it is refused, so 0 is a valid
        // result.
        EXPECT_GE(g_ShadowMgr.CreateShadow(o, data), 0);
        return o;
    }

    /// Clears, shows the objects in order, projects, and reads back.
    std::vector<uint32_t> Frame(std::initializer_list<OBJ_tdst_GameObject*> shown)
    {
        display->st_Driver.pfn_Clear(3, 0xFF000000u);
        GDI_ResetVertexShaderState();
        // Displaying collects the receivers and renders the casters' silhouettes, so it has to
        // come before the projection, which uses both.
        for (OBJ_tdst_GameObject* o : shown) GFX_DisplayObject(o);
        // The projection also empties the receiver list and gives back the shadow indices, so the
        // next frame starts with none.
        g_ShadowMgr.ProjectShadows();
        return ReadFrame();
    }

    static uint32_t Channel(uint32_t c, int s) { return (c >> s) & 255; }

};

} // namespace

// Needs no device: the frustum is computed from the radius alone.
TEST(ShadowFrustum, SizeNearAndFarFollowTheCastersRadius)
{
    struct Case
    {
        // The far plane is the near plane plus twice the radius, taken after near has been raised.
        // For 9.95, near goes from 0.05 to 0.1 and far is 0.1 + 19.9 = 20.0, not 19.95.
        float radius, size, nearZ, farZ;
    } cases[] = {
        {2.0f, 20.0f * std::asin(0.2f), 8.0f, 12.0f},         // doubled above 1.75
        {1.75f, 10.0f * std::asin(0.175f), 8.25f, 11.75f},    // not doubled at 1.75
        {9.95f, 20.0f * std::asin(0.995f), 0.1f, 20.0f},      // near raised to 0.1
        {12.0f, 20.0f * std::asin(1.0f), 0.1f, 24.1f},        // r / 10 capped at 1
    };
    for (const Case& c : cases)
    {
        ShadowMgr_tdst_LightFrustum f = ShadowMgr::ComputeLightFrustum(c.radius);
        EXPECT_NEAR(f.f_Size, c.size, 1e-4f) << c.radius;
        EXPECT_NEAR(f.f_Near, c.nearZ, 1e-5f) << c.radius;
        EXPECT_NEAR(f.f_Far, c.farZ, 1e-4f) << c.radius;
        // Without the cap a radius of 12 would ask for the arcsine of 1.2, which is not a number.
        EXPECT_TRUE(std::isfinite(f.f_Size));
    }
    // A literal check beside the table, whose sizes use the arcsine themselves: 20 * asin(0.2) is
    // about 4.027.
    EXPECT_NEAR(ShadowMgr::ComputeLightFrustum(2.0f).f_Size, 4.03f, 0.005f);
}

TEST_F(ShadowTest, ACasterOfRadiusTwoRendersWithTheLightViewOfItsSize)
{
    OpenScene();
    // Without an opened scene the test ends here without a failure; the other scene tests do the
    // same.
    if (!opened) return;
    MDF_tdst_Shadow data{};
    data.ul_Colour = kGrey;
    // Radius 2 takes the doubled size, and 9.95 also takes the raised near plane.
    for (float radius : {2.0f, 9.95f})
    {
        OBJ_tdst_GameObject* caster = Caster(0.3f, radius, &data);
        // Displaying the caster is enough to render its shadow texture; no receiver is needed for
        // that.
        GFX_DisplayObject(caster);
        const ShadowMgr_tdst_State* s = g_ShadowMgr.FindState(caster);
        ASSERT_NE(s, nullptr);
        ASSERT_TRUE(s->uc_Rendered);
        // Orthographic: m00 = 2 / size, m22 = 1 / (n - f), m32 = n / (n - f).
        const GPU_Matrix& p = s->st_LightProjection;
        // Solves the two matrix terms for the planes. With near 8 and far 12, m22 is -0.25 and m32
        // is -2, so near is -2 / -0.25 = 8 and far is 8 + 4 = 12.
        const float nearZ = p.m[3][2] / p.m[2][2], farZ = nearZ - 1.0f / p.m[2][2];
        const ShadowMgr_tdst_LightFrustum want = ShadowMgr::ComputeLightFrustum(radius);
        EXPECT_NEAR(2.0f / p.m[0][0], want.f_Size, 1e-3f);
        EXPECT_NEAR(2.0f / p.m[1][1], want.f_Size, 1e-3f);
        EXPECT_NEAR(nearZ, want.f_Near, 1e-3f);
        EXPECT_NEAR(farZ, want.f_Far, 1e-3f);
        // The light looks up from 10 below the caster: its position is 10 in front.
        GPU_Vector3 centre = {0, 0, kPlaneZ + 0.4f}, inView;
        GPU_Vec3TransformCoord(&inView, &centre, &s->st_LightView);
        // Depth runs along negative z in this view, as the negative m22 shows, so for radius 2 the
        // centre falls midway between the planes at 8 and 12.
        EXPECT_NEAR(inView.z, -10.0f, 1e-4f);
        // Ends the frame and frees the shadow index before the state is destroyed and the next
        // radius makes a new caster.
        g_ShadowMgr.ProjectShadows();
        g_ShadowMgr.DestroyShadow(caster);
    }
}

// Compares a frame with the caster against one without it, using a third frame as the mask. For
// radius 1.5 the planes are at 8.5 and 11.5; the receiver is 0.6 nearer the light than the
// caster's 10, so it lies at 9.4, and (9.4 - 8.5) / 3 = 0.3. Half the view is about 0.753, just
// enough for the caster's half width of 0.7.
TEST_F(ShadowTest, ACasterDarkensExactlyThePixelsBeneathIt)
{
    OpenScene();
    if (!opened) return;
    MDF_tdst_Shadow data{};
    data.ul_Colour = kGrey;
    OBJ_tdst_GameObject* receiver = Receiver();
    // Radius 1.5 gives a light view 1.5 wide; the plane lies 0.3 of the way
    // from its near to its far plane, where the shadow is at half strength.
    // The caster is a rectangle off the receiver's centre, so a shadow
    // shifted, turned or with its axes swapped shows.
    OBJ_tdst_GameObject* caster = Caster(0.7f, 1.5f, &data, 0.4f, 0.6f, 0.35f);

    // The caster already has a state here, but it is not displayed and so casts nothing.
    const std::vector<uint32_t> plain = Frame({receiver});
    const std::vector<uint32_t> shadowed = Frame({receiver, caster});
    // Where the caster's square lies over the plane: a square of its size
    // drawn in the plane, white on black.
    OBJ_tdst_GameObject* footprint = Show(Square(0.7f, 0.35f), Material(0), 0.4f, 0, kPlaneZ, 0);
    g_ShadowMgr.DestroyShadow(caster);
    // The frame is cleared to black, so a pixel with any colour belongs to the footprint.
    const std::vector<uint32_t> under = Frame({footprint});

    auto covered = [&](int x, int y, int grow) {
        // grow > 0: any pixel of the footprint within grow; grow < 0: all of them.
        bool any = false, all = true;
        // Scans a square around the pixel, 5 by 5 for a grow of 2 or -2.
        for (int dy = -std::abs(grow); dy <= std::abs(grow); dy++)
            for (int dx = -std::abs(grow); dx <= std::abs(grow); dx++)
            {
                int px = x + dx, py = y + dy;
                // Positions off the screen count as uncovered, so a pixel too close to the border
                // never passes the all-covered test.
                bool in = px >= 0 && py >= 0 && px < (int)kSize && py < (int)kSize &&
                          (under[py * kSize + px] & 0xFFFFFF) != 0;
                any |= in;
                all &= in;
            }
        return grow >= 0 ? any : all;
    };
    uint32_t darkened = 0;
    for (int y = 0; y < (int)kSize; y++)
        for (int x = 0; x < (int)kSize; x++)
        {
            const uint32_t a = plain[y * kSize + x] & 0xFFFFFF, b = shadowed[y * kSize + x] & 0xFFFFFF;
            // Inside means the whole 5 by 5 block is covered, outside that none of it is. Pixels
            // in the band between, along the shadow's edge, are not judged.
            if (covered(x, y, -2))
            {
                // A black receiver pixel would meet the bound below without any shadow, since 0 is
                // not above 0.
                ASSERT_NE(a, 0u) << "the receiver lies under the caster at " << x << "," << y;
                // Each channel must lose at least a quarter: 200 may become 150 at most.
                for (int s = 0; s < 24; s += 8)
                    ASSERT_LE(Channel(b, s) * 4, Channel(a, s) * 3) << x << "," << y << " " << Hex(a) << " " << Hex(b);
                darkened++;
            }
            else if (!covered(x, y, 2))
            {
                ASSERT_TRUE(Near(a, b, 1)) << x << "," << y << " " << Hex(a) << " " << Hex(b);
            }
        }
    // Guards against an empty footprint, with which the loop would pass without checking any
    // darkening.
    EXPECT_GT(darkened, 40u);
}

TEST_F(ShadowTest, OnlyReceiversMeetingTheCasterWithTheReceivingMarkAreDrawnAgain)
{
    OpenScene();
    if (!opened) return;
    MDF_tdst_Shadow data{};
    data.ul_Colour = kGrey;
    OBJ_tdst_GameObject* caster = Caster(0.3f, 1.0f, &data);
    struct Case
    {
        const char* what;
        float x;
        // The decal case keeps the receiving mark 0x80 and adds 0x40, so it is the added bit that
        // rules it out.
        uint32_t options;
        bool drawn;
    } cases[] = {
        {"under the caster", 0.0f, 0x80, true},
        {"volume misses the caster", 30.0f, 0x80, false},
        {"no receiving mark", 0.0f, 0x00, false},
        {"decal", 0.0f, 0xC0, false},
    };
    // One caster serves all the cases; displaying it again each time renders a new shadow after
    // the last projection dropped the old one.
    for (const Case& c : cases)
    {
        OBJ_tdst_GameObject* r = Receiver(c.x, c.options);
        display->st_Driver.pfn_Clear(3, 0xFF000000u);
        GFX_DisplayObject(r);
        GFX_DisplayObject(caster);
        // All four receivers are collected. The volume, the mark and the decal bit are only
        // weighed in the projection.
        EXPECT_EQ(g_ShadowMgr.GetReceiverCount(), 1u) << c.what;
        // Drops the draws of the display pass, so the count below holds only those of the
        // projection.
        rec->calls.clear();
        g_ShadowMgr.ProjectShadows();
        EXPECT_EQ(rec->Count("Draw"), c.drawn ? 1u : 0u) << c.what;
        EXPECT_EQ(g_ShadowMgr.GetReceiverCount(), 0u);
    }
    // The caster's volume is put back as it was after the tests.
    EXPECT_EQ(OBJ_BV_GetType(caster->pst_BV), OBJ_C_BV_Sphere);
    EXPECT_FLOAT_EQ(OBJ_f_BV_GetRadius(caster->pst_BV), 1.0f);
}

TEST_F(ShadowTest, ABoxCasterKeepsItsVolumeAfterTheProjection)
{
    OpenScene();
    if (!opened) return;
    MDF_tdst_Shadow data{};
    data.ul_Colour = kGrey;
    OBJ_tdst_GameObject* receiver = Receiver();
    OBJ_tdst_GameObject* caster = Caster(0.3f, 1.0f, &data);
    // Caster has just written a sphere, so the box corners must be set after it.
    SetBox(caster, 0.3f);
    float before[12];
    static_assert(sizeof(before) == OBJ_Cul_BVSmallSize);
    // The copy is taken before anything is displayed, so it covers changes made by the display
    // pass as well as by the projection.
    std::memcpy(before, caster->pst_BV, sizeof(before));
    display->st_Driver.pfn_Clear(3, 0xFF000000u);
    GFX_DisplayObject(receiver);
    GFX_DisplayObject(caster);
    rec->calls.clear();
    g_ShadowMgr.ProjectShadows();
    EXPECT_EQ(rec->Count("Draw"), 1u) << "tested as a sphere against the receiver";
    // Compares bits rather than values, so even a change of a zero's sign would show.
    EXPECT_EQ(std::memcmp(before, caster->pst_BV, sizeof(before)), 0);
}

TEST_F(ShadowTest, ShadowLevelZeroRendersProjectsAndCollectsNothing)
{
    // Set before the scene is opened, so the whole test runs at this level.
    settings.aul_Options[3] = 0;
    OpenScene();
    if (!opened) return;
    MDF_tdst_Shadow data{};
    data.ul_Colour = kGrey;
    OBJ_tdst_GameObject* receiver = Receiver();
    OBJ_tdst_GameObject* caster = Caster(0.3f, 1.0f, &data);
    const std::vector<uint32_t> plain = Frame({receiver});
    display->st_Driver.pfn_Clear(3, 0xFF000000u);
    GFX_DisplayObject(receiver);
    // Has target switches recorded too; the count of zero below would otherwise prove little.
    rec->recordTargets = true;
    rec->calls.clear();
    GFX_DisplayObject(caster);
    EXPECT_EQ(rec->Count("SetRenderTarget"), 0u);
    // The state itself still exists at level zero; it just gets no texture.
    EXPECT_FALSE(g_ShadowMgr.FindState(caster)->uc_Rendered);
    EXPECT_EQ(g_ShadowMgr.FindState(caster)->l_ShadowIndex, -1);
    EXPECT_EQ(g_ShadowMgr.GetReceiverCount(), 0u);
    rec->calls.clear();
    g_ShadowMgr.ProjectShadows();
    EXPECT_TRUE(rec->calls.empty());
    // The match is exact, so the caster, which was displayed too, may not leave a pixel of its own
    // either.
    EXPECT_EQ(ReadFrame(), plain);
}

TEST_F(ShadowTest, AStateNotDrawnThisFrameIsNotProjectedAndHoldsNoIndex)
{
    OpenScene();
    if (!opened) return;
    MDF_tdst_Shadow data{};
    data.ul_Colour = kGrey;
    OBJ_tdst_GameObject* receiver = Receiver();
    OBJ_tdst_GameObject* drawn = Caster(0.3f, 1.0f, &data);
    OBJ_tdst_GameObject* hidden = Caster(0.3f, 1.0f, &data, 0.5f);
    // The request is made on the caster that is never displayed, to show that neither another
    // caster's render nor the end of the frame uses it up.
    g_ShadowMgr.RequestClear(hidden);
    display->st_Driver.pfn_Clear(3, 0xFF000000u);
    GFX_DisplayObject(receiver);
    GFX_DisplayObject(drawn);
    EXPECT_EQ(g_ShadowMgr.FindState(drawn)->l_ShadowIndex, 0);
    EXPECT_TRUE(g_ShadowMgr.FindState(drawn)->uc_Rendered);
    EXPECT_EQ(g_ShadowMgr.FindState(hidden)->l_ShadowIndex, -1);
    EXPECT_FALSE(g_ShadowMgr.FindState(hidden)->uc_Rendered);
    EXPECT_TRUE(g_ShadowMgr.FindState(hidden)->uc_ClearRequest) << "kept for its next render";
    rec->calls.clear();
    g_ShadowMgr.ProjectShadows();
    EXPECT_EQ(rec->Count("Draw"), 1u) << "only the drawn caster's shadow";
    // Indices are held for one frame only; the projection frees them and resets the states that
    // held them.
    for (uint32_t n = 0; n < ShadowMgr::MaxShadows; n++) EXPECT_FALSE(g_ShadowMgr.IsShadowIndexUsed(n));
    EXPECT_EQ(g_ShadowMgr.FindState(drawn)->l_ShadowIndex, -1);
    EXPECT_FALSE(g_ShadowMgr.FindState(drawn)->uc_Rendered);
}

TEST_F(ShadowTest, RequestsBeyondTheLimitsAreRefused)
{
    OpenScene();
    if (!opened) return;
    MDF_tdst_Shadow data{};
    data.ul_Colour = kGrey;
    // 32 states; the 33rd creation is refused, a freed state is given again.
    std::vector<OBJ_tdst_GameObject*> casters;
    // States are given out in order, so casters[n] holds state n; the reuse of state 5 below
    // relies on this.
    for (uint32_t n = 0; n < ShadowMgr::MaxShadowStates; n++) casters.push_back(Caster(0.1f, 0.5f, &data));
    OBJ_tdst_GameObject* extra = Show(Square(0.1f), Material(0), 0, 0, kPlaneZ, 0);
    EXPECT_EQ(g_ShadowMgr.CreateShadow(extra, &data), -1);
    EXPECT_EQ(g_ShadowMgr.FindState(extra), nullptr);
    g_ShadowMgr.DestroyShadow(casters[5]);
    EXPECT_EQ(g_ShadowMgr.CreateShadow(extra, &data), 5);
    // The extra object takes the freed caster's place, so that the loops below display and destroy
    // the object that now owns state 5.
    casters[5] = extra;

    // 16 shadow textures a frame: the 17th caster drawn casts none.
    for (uint32_t n = 0; n <= ShadowMgr::MaxShadows; n++) GFX_DisplayObject(casters[n]);
    for (uint32_t n = 0; n < ShadowMgr::MaxShadows; n++)
    {
        EXPECT_EQ(g_ShadowMgr.FindState(casters[n])->l_ShadowIndex, (int32_t)n);
        EXPECT_TRUE(g_ShadowMgr.IsShadowIndexUsed(n));
    }
    EXPECT_EQ(g_ShadowMgr.FindState(casters[16])->l_ShadowIndex, -1);
    EXPECT_FALSE(g_ShadowMgr.FindState(casters[16])->uc_Rendered);
    // Gives the indices back and empties the receiver list, so the count below starts from zero.
    g_ShadowMgr.ProjectShadows();

    // 512 receivers a frame: later ones are ignored.
    OBJ_tdst_GameObject* receiver = Receiver();
    // The same object is added each time; repeats are not merged, so 517 requests fill the 512
    // places.
    for (uint32_t n = 0; n < ShadowMgr::MaxReceivers + 5; n++) g_ShadowMgr.AddReceiver(receiver);
    EXPECT_EQ(g_ShadowMgr.GetReceiverCount(), (uint32_t)ShadowMgr::MaxReceivers);
    g_ShadowMgr.ProjectShadows();
    EXPECT_EQ(g_ShadowMgr.GetReceiverCount(), 0u);
    for (OBJ_tdst_GameObject* c : casters) g_ShadowMgr.DestroyShadow(c);
}

TEST_F(ShadowTest, AShadowTextureThatCouldNotBeMadeIsNeverUsed)
{
    OpenScene();
    if (!opened) return;
    MDF_tdst_Shadow data{};
    data.ul_Colour = kGrey;
    OBJ_tdst_GameObject* caster = Caster(0.3f, 1.0f, &data);
    // Texture 0 missing: the caster renders into texture 1.
    PCTexture* first = g_PCTextureMgr.GetShadow(0);
    GPU_Texture* kept = first->m_pst_Device;
    first->m_pst_Device = nullptr;
    GFX_DisplayObject(caster);
    EXPECT_EQ(g_ShadowMgr.FindState(caster)->l_ShadowIndex, 1);
    g_ShadowMgr.ProjectShadows();
    first->m_pst_Device = kept;
    // None at all: nothing is rendered, the back buffer keeps its pixels.
    std::vector<GPU_Texture*> all;
    for (uint32_t n = 0; n < ShadowMgr::MaxShadows; n++)
    {
        all.push_back(g_PCTextureMgr.GetShadow(n)->m_pst_Device);
        g_PCTextureMgr.GetShadow(n)->m_pst_Device = nullptr;
    }
    display->st_Driver.pfn_Clear(3, 0xFF000000u);
    const std::vector<uint32_t> before = ReadFrame();
    rec->calls.clear();
    // Called directly, because displaying the caster would also draw the object itself and spoil
    // the count of zero draws.
    g_ShadowMgr.RenderShadowTexture(caster, GEO_pst_FromObject(
        static_cast<OBJ_tdst_Visual*>(caster->pst_Base->p_VisualOrAnim)->pst_GO));
    EXPECT_EQ(rec->Count("Draw"), 0u);
    EXPECT_FALSE(g_ShadowMgr.FindState(caster)->uc_Rendered);
    EXPECT_EQ(ReadFrame(), before);
    // The pointers were only borrowed, so each goes back to the texture it came from.
    for (uint32_t n = 0; n < ShadowMgr::MaxShadows; n++) g_PCTextureMgr.GetShadow(n)->m_pst_Device = all[n];
}

TEST_F(ShadowTest, TheShadowModifierOwnsAStateWhileItLives)
{
    OpenScene();
    if (!opened) return;
    MDF_InitDescriptors();
    OBJ_tdst_GameObject* owner = Show(Square(0.3f), Material(0), 0, 0, kPlaneZ, 0);
    // Creating the modifier is enough to make the shadow state; it is found before the modifier
    // joins the object's list.
    MDF_tdst_Modifier* m = MDF_Create(owner, 6, nullptr);
    ASSERT_NE(m, nullptr);
    const ShadowMgr_tdst_State* s = g_ShadowMgr.FindState(owner);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->p_ModifierData, m->p_Data);
    MDF_AddToList(owner, m);
    // The object's removal destroys the modifier, which gives the state back.
    objects.pop_back();
    // The owner was the last object shown, so taking it off the fixture's list first keeps it from
    // being removed a second time at tear-down.
    OBJ_GameObject_Remove(owner, false);
    EXPECT_EQ(g_ShadowMgr.FindState(owner), nullptr);
}

