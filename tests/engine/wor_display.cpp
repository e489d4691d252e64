// The world display pass: view culling against brute-force corner tests,
// visibility and level of detail, views sharing a display, fog zones holding
// the eye and their blending, the sorted list's draw order and the screen
// effect pass's framing.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/OBJects/OBJBoundingvolume.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/WORld/WORcull.h"
#include "engine/WORld/WORdisplay.h"
#include "engine/WORld/WORobjects.h"
#include "engine/WORld/WORworld.h"
#include "base/memory/Allocator.h"
#include "gfx/CAMcamera.h"
#include "gfx/FXmanager.h"
#include "gfx/FXtypes.h"
#include "gfx/GDIdisplay.h"
#include "gfx/GDIdriver.h"
#include "gfx/LIGHTcolour.h"
#include "gfx/LIGHTlight.h"
#include "gfx/MATmaterial.h"
#include "sdk/ARRays/ARRlist.h"
#include "sdk/MATHs/MATHinit.h"
#include "support/EngineFixture.h"

namespace
{

// ---------------------------------------------------------------------------
// Culling against brute force.

float Dot(const MATH_tdst_Vector& n, const MATH_tdst_Vector& c, const MATH_tdst_Vector& e)
{
    // Signed distance of c from the plane through e with normal n, scaled by the length of n.
    // Positive is the visible side; callers compare it with the cull offset, not always with zero.
    return n.x * (c.x - e.x) + n.y * (c.y - e.y) + n.z * (c.z - e.z);
}

/// Outside when all eight corners lie behind one plane.
bool BruteBoxOutside(const MATH_tdst_Vector& lo, const MATH_tdst_Vector& hi, bool viewPlane, float offset)
{
    // Reads the global cull state, so the answer holds for whichever camera last set it up;
    // WOR_View_SetupFrustum or a display pass has to run first.
    const WOR_tdst_CullState& s = WOR_gst_CullState;
    std::vector<MATH_tdst_Vector> planes;
    // Boxes are tested against the view plane as well as the side planes; spheres are compared
    // without it, so their caller passes false.
    if (viewPlane) planes.push_back(s.st_ViewAxis);
    for (const MATH_tdst_Vector& n : s.ast_Planes) planes.push_back(n);
    // One plane must reject all eight corners. A box with some corners behind one plane and the
    // rest behind another counts as visible, even if it misses the view volume.
    for (const MATH_tdst_Vector& n : planes)
    {
        bool allBehind = true;
        for (int i = 0; i < 8 && allBehind; ++i)
        {
            // The low three bits of i pick the high or low bound for each axis: i = 5 gives hi.x,
            // lo.y, hi.z.
            const MATH_tdst_Vector c{(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z};
            // The comparison is strict, so a corner exactly on the plane keeps the box visible.
            allBehind = Dot(n, c, s.st_Eye) < offset;
        }
        if (allBehind) return true;
    }
    return false;
}

// Builds a random rotation with its origin at t. Four normally distributed numbers scaled to unit
// length form a quaternion spread evenly over all rotations, so no camera direction is favoured.
MATH_tdst_Matrix RandomRotation(std::mt19937& rng, MATH_tdst_Vector t)
{
    std::normal_distribution<float> g(0.0f, 1.0f);
    float q[4];
    float n = 0.0f;
    for (float& v : q)
    {
        v = g(rng);
        n += v * v;
    }
    n = std::sqrt(n);
    for (float& v : q) v /= n;
    const float w = q[0], x = q[1], y = q[2], z = q[3];
    MATH_tdst_Matrix m;
    MATH_SetIdentityMatrix(&m);
    // The three axes are the standard expansion of a unit quaternion; w = 1 with x, y and z zero
    // gives back the identity axes. Without the division by the length above, the axes would be
    // scaled and skewed.
    m.I = {1 - 2 * (y * y + z * z), 2 * (x * y + w * z), 2 * (x * z - w * y)};
    m.J = {2 * (x * y - w * z), 1 - 2 * (x * x + z * z), 2 * (y * z + w * x)};
    m.K = {2 * (x * z + w * y), 2 * (y * z - w * x), 1 - 2 * (x * x + y * y)};
    m.T = t;
    return m;
}

// Compares the engine's box, eye-box and sphere tests with the corner loop for 1000 cameras and
// 100 volumes each. The fixed seed makes a failing camera and index reproducible.
TEST(ViewCulling, MatchesBruteForceCornerTests)
{
    MATH_Init();
    std::mt19937 rng(1234);
    std::uniform_real_distribution<float> pos(-50.0f, 50.0f), size(0.0f, 20.0f), angle(0.2f, 1.4f);
    CAM_tdst_Camera cam{};
    // Counts, in order: boxes found outside, spheres found outside, and visible boxes that cross
    // at least one plane.
    int outside[3] = {0, 0, 0}, total = 0;
    for (int camera = 0; camera < 1000; ++camera)
    {
        cam.st_Matrix = RandomRotation(rng, {pos(rng), pos(rng), pos(rng)});
        // Every fourth camera is orthographic, 250 of the 1000, so both kinds of offset are
        // exercised.
        const bool perspective = camera % 4 != 0;
        cam.ul_Flags = perspective ? CAM_Cul_Perspective : 0;
        cam.f_OrthoSize = 3.0f;
        cam.f_OrthoScale = 2.0f;
        const float a = angle(rng), b = angle(rng);
        // Each pair of unit normals leans inwards by a half angle: x cos a + z sin a >= 0 keeps
        // points with x >= -z tan a, and the second plane mirrors it. The angles a and b are drawn
        // separately, so width and height differ.
        cam.ast_SidePlanes[0] = {std::cos(a), 0, std::sin(a)};
        cam.ast_SidePlanes[1] = {-std::cos(a), 0, std::sin(a)};
        cam.ast_SidePlanes[2] = {0, std::cos(b), std::sin(b)};
        cam.ast_SidePlanes[3] = {0, -std::cos(b), std::sin(b)};
        WOR_View_SetupFrustum(&cam);
        const float offset = WOR_gst_CullState.f_Offset;
        // An orthographic camera moves its planes outwards by size times scale, 3 x 2 = 6, hence
        // the offset of -6; a perspective camera's planes pass through the eye.
        EXPECT_EQ(offset, perspective ? 0.0f : -6.0f);
        for (int k = 0; k < 100; ++k, ++total)
        {
            const MATH_tdst_Vector lo{pos(rng), pos(rng), pos(rng)};
            const MATH_tdst_Vector hi{lo.x + size(rng), lo.y + size(rng), lo.z + size(rng)};
            const bool box = WOR_View_IsBoxOutside(&lo, &hi, nullptr);
            ASSERT_EQ(box, BruteBoxOutside(lo, hi, true, offset)) << camera << " " << k;
            outside[0] += box;
            const MATH_tdst_Vector& e = WOR_gst_CullState.st_Eye;
            const MATH_tdst_Vector rlo{lo.x - e.x, lo.y - e.y, lo.z - e.z}, rhi{hi.x - e.x, hi.y - e.y, hi.z - e.z};
            // The eye box works on relative corners: the same answer up to rounding of the subtraction.
            const bool eyeBox = WOR_View_IsEyeBoxOutside(&rlo, &rhi);
            // Where the two answers differ, the brute-force test is repeated on the relative
            // corners with the eye at zero, so that both sides work from the same rounded numbers.
            // The cull state is global and is put back, because the sphere and flag checks below
            // still need the real eye.
            if (eyeBox != box)
            {
                const MATH_tdst_Vector zero{0, 0, 0};
                const WOR_tdst_CullState saved = WOR_gst_CullState;
                WOR_gst_CullState.st_Eye = zero;
                EXPECT_EQ(eyeBox, BruteBoxOutside(rlo, rhi, true, offset));
                WOR_gst_CullState = saved;
            }
            const MATH_tdst_Vector c{pos(rng), pos(rng), pos(rng)};
            const float r = size(rng);
            // The sphere test is expected to act on the cube around the sphere, against the side
            // planes only and with offset 0, for orthographic cameras too.
            const MATH_tdst_Vector clo{c.x - r, c.y - r, c.z - r}, chi{c.x + r, c.y + r, c.z + r};
            const bool sphere = WOR_View_IsSphereOutside(&c, r);
            ASSERT_EQ(sphere, BruteBoxOutside(clo, chi, false, 0.0f)) << camera << " " << k;
            outside[1] += sphere;
            // Asking for the crossing flags must not change the visibility answer. The flags are
            // compared only for visible boxes, so nothing is required of them for a rejected one.
            uint32_t flags = 0;
            EXPECT_EQ(WOR_View_IsBoxOutside(&lo, &hi, &flags), box);
            if (!box)
            {
                // Bit 0: some corner behind the view plane; bit 1: some corner behind a side plane.
                bool behindView = false, behindSide = false;
                for (int i = 0; i < 8; ++i)
                {
                    const MATH_tdst_Vector p{(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z};
                    behindView |= Dot(WOR_gst_CullState.st_ViewAxis, p, e) < offset;
                    for (const MATH_tdst_Vector& n : WOR_gst_CullState.ast_Planes) behindSide |= Dot(n, p, e) < offset;
                }
                EXPECT_EQ((flags & 1) != 0, behindView);
                EXPECT_EQ((flags & 2) != 0, behindSide);
                outside[2] += (flags != 0);
            }
        }
    }
    EXPECT_EQ(total, 100000);
    // Both answers occur often enough for the comparison to mean something.
    for (int n : outside)
    {
        EXPECT_GT(n, 5000);
        EXPECT_LT(n, 95000);
    }
}

// Pins down the boundary case: contact with a side plane is visible, and the smallest step beyond
// it is not. The identity matrix puts the eye at the origin.
TEST(ViewCulling, ABoxOrSphereTouchingASidePlaneIsVisible)
{
    CAM_tdst_Camera cam{};
    cam.ul_Flags = CAM_Cul_Perspective;
    MATH_SetIdentityMatrix(&cam.st_Matrix);
    // One half is exact in binary floating point, so the sum for a corner on the plane is exactly
    // zero; a rounded 0.7071 would serve less well for an equality case.
    const float c = 0.5f;  // planes x = z and y = z (unnormalised normals, exact)
    cam.ast_SidePlanes[0] = {c, 0, c};
    cam.ast_SidePlanes[1] = {-c, 0, c};
    cam.ast_SidePlanes[2] = {0, c, c};
    cam.ast_SidePlanes[3] = {0, -c, c};
    WOR_View_SetupFrustum(&cam);
    // The best corner gives -10 x 0.5 + 10 x 0.5 = 0, which is not below the offset 0, so the box
    // stays visible.
    const MATH_tdst_Vector lo{-12, -1, 9}, hi{-10, 1, 10};  // corner (-10, y, 10) on the plane x = -z
    EXPECT_FALSE(WOR_View_IsBoxOutside(&lo, &hi, nullptr));
    // Moving the near face to -10.01 makes that best corner -0.005, so all eight corners are
    // behind the plane.
    const MATH_tdst_Vector lo2{-12, -1, 9}, hi2{-10.01f, 1, 10};
    EXPECT_TRUE(WOR_View_IsBoxOutside(&lo2, &hi2, nullptr));
    const MATH_tdst_Vector centre{-12, 0, 10};
    EXPECT_FALSE(WOR_View_IsSphereOutside(&centre, 1.0f));  // cube corner (-11, 11) on the plane
    // With radius 0.99 the nearest cube corner is (-11.01, 10.99), whose sum is negative, so the
    // whole cube lies behind the plane.
    EXPECT_TRUE(WOR_View_IsSphereOutside(&centre, 0.99f));
}

// This test takes the camera and the object's matrix as arguments and does not set up the global
// cull state first.
TEST(ViewCulling, TransformedBoxUsesTheCameraPlanes)
{
    CAM_tdst_Camera cam{};
    cam.ul_Flags = CAM_Cul_Perspective;
    MATH_SetIdentityMatrix(&cam.st_Matrix);
    // Both camera matrices are the identity, so a position in the table can be read directly as
    // camera space, with visible depth along +z.
    MATH_SetIdentityMatrix(&cam.st_InverseMatrix);
    const float c = 0.70710678f;
    cam.ast_SidePlanes[0] = {c, 0, c};
    cam.ast_SidePlanes[1] = {-c, 0, c};
    cam.ast_SidePlanes[2] = {0, c, c};
    cam.ast_SidePlanes[3] = {0, -c, c};
    const MATH_tdst_Vector lo{-1, -1, -1}, hi{1, 1, 1};
    struct Case
    {
        // The box reaches 1 to each side of its position. At x = 10.9 its nearest x is 9.9 while
        // its greatest depth is 11, so it crosses the plane x = z; at x = 20 the nearest x is 19
        // and it is outside. The last case surrounds the eye.
        MATH_tdst_Vector at;
        bool outside;
    } cases[] = {{{0, 0, 10}, false}, {{0, 0, -10}, true}, {{20, 0, 10}, true}, {{10.9f, 0, 10}, false},
                 {{0, -20, 10}, true}, {{0, 0, 0.5f}, false}};
    for (const Case& k : cases)
    {
        MATH_tdst_Matrix m;
        MATH_SetIdentityMatrix(&m);
        m.T = k.at;
        EXPECT_EQ(WOR_View_IsBoxOutsideTransformed(&lo, &hi, &m, &cam), k.outside) << k.at.x << " " << k.at.z;
    }
}

// ---------------------------------------------------------------------------
// The pass on a small world.

std::vector<std::string> g_Log;

// This and the next two driver callbacks add their call to g_Log, so a test can check which calls
// the pass makes and in what order. SetUp installs them over a copy of the null driver.
int32_t LogClear(uint32_t flags, uint32_t)
{
    g_Log.push_back("Clear(" + std::to_string(flags) + ")");
    return 0;
}
uintptr_t LogRequest(uint32_t id, uintptr_t)
{
    g_Log.push_back("Request(" + std::to_string(id) + ")");
    return 0;
}
void LogView(CAM_tdst_Camera*)
{
    g_Log.push_back("SetView");
}

/// An object with a box from lo to hi around its position.
struct Thing
{
    // The object's matrix pointer refers to this array, of which only the first entry is filled.
    MATH_tdst_Matrix m[2];
    OBJ_tdst_BV bv{};
    OBJ_tdst_GameObject o{};
    Thing(MATH_tdst_Vector p, MATH_tdst_Vector lo = {-1, -1, -1}, MATH_tdst_Vector hi = {1, 1, 1})
    {
        MATH_SetIdentityMatrix(&m[0]);
        m[0].T = p;
        bv.st_GMin = lo;
        bv.st_GMax = hi;
        // The object points into its own Thing, so a Thing must stay at its address: a copy's
        // object would still refer to the matrices and volume of the original.
        o.pst_Matrices = m;
        o.pst_BV = &bv;
        // Without the live flag the pass hides an object wherever it stands.
        o.ul_ControlFlags = OBJ_C_ControlFlag_Live;
    }
    bool Shown() const { return !(o.ul_ControlFlags & OBJ_C_ControlFlag_Hidden); }
};

// Gives each test a fresh world with one view at the origin, on a 640 by 480 display whose driver
// records its calls. Tests fill the display list with Add, run WOR_World_Display, then read the
// hidden flag, the level of detail or the log.
class DisplayPass : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { MATH_Init(); }
    void SetUp() override
    {
        g_Log.clear();
        // The type table is global, so the row is kept here and put back in TearDown, even after a
        // test that replaced it.
        screenFlashOps = FX_gapst_TypeOps[25];
        display = GDI_CreateDisplayData();
        GDI_tdst_Driver driver = GDI_gst_NullDriver;
        driver.pfn_Clear = &LogClear;
        driver.pfn_Request = &LogRequest;
        driver.pfn_SetView = &LogView;
        ASSERT_EQ(GDI_InstallDriver(display, &driver, GDI_Cul_DriverVersion), 1);
        display->l_ScreenWidth = 640;
        display->l_ScreenHeight = 480;
        CAM_SetupViewport(&display->st_ViewSettings, &display->st_Camera, 640, 480);
        // Half a pi, a 90-degree field, puts the side planes at x = y and x = -y, which lets the
        // tests work out visibility by hand.
        display->st_Camera.f_FieldOfVision = 1.5707963f;
        world = NewTestWorld();
        // The comparison function has to be in place before the first Add, since objects find
        // their place in the list as they are inserted.
        ARR_List_Init(&world->st_DisplayList, &WOR_SortedList_NodeCompare);
        world->ul_ByteValue = 0xFFFFFFFF;
        AddView(MATH_tdst_Vector{0, 0, 0});
    }
    void TearDown() override
    {
        // The views live in the fixture's vector, so the world gives up its pointer to them before
        // it is freed. The display goes after the world, as the views refer to it.
        world->pst_Views = nullptr;
        world->ul_NbViews = 0;
        FreeTestWorld(world);
        GDI_DestroyDisplayData(display);
        FX_gapst_TypeOps[25] = screenFlashOps;
    }
    /// A view at eye looking along -y (the engine's view direction).
    void AddView(MATH_tdst_Vector eye)
    {
        WOR_tdst_View v{};
        MATH_SetIdentityMatrix(&v.st_Matrix);
        v.st_Matrix.T = eye;
        v.uc_Flags = 1;
        v.pst_Display = display;
        views.push_back(v);
        // Adding to the vector can move its storage, so the world's pointer and count are renewed
        // after each addition.
        world->pst_Views = views.data();
        world->ul_NbViews = uint32_t(views.size());
    }
    // The list holds the address of the object inside t, so t has to outlive the passes that use
    // the list.
    void Add(Thing& t) { ARR_List_Insert(&world->st_DisplayList, &t.o); }
    GDI_tdst_DisplayData* display = nullptr;
    WOR_tdst_World* world = nullptr;
    std::vector<WOR_tdst_View> views;
    /// The engine's row of effect type 25, which a test may stand in for.
    const FX_tdst_TypeOps* screenFlashOps = nullptr;
};

// Each object differs from a visible one in a single respect: position, a control flag or a state
// flag. The two at y = 10 share a place behind the eye, so only the always-shown flag can explain
// their different results.
TEST_F(DisplayPass, VisibilityOnPlanesBehindAndAlwaysShown)
{
    Thing ahead({0, -10, 0}), behind({0, 10, 0}), always({0, 10, 0}), onPlane({11, -10, 0}), dead({0, -10, 0}),
        off({30, -10, 0}), stateHidden({0, -10, 0});
    always.o.ul_ControlFlags |= OBJ_C_ControlFlag_AlwaysShown;
    dead.o.ul_ControlFlags = 0;
    stateHidden.o.uc_StateFlags = 0x08;
    for (Thing* t : {&ahead, &behind, &always, &onPlane, &dead, &off, &stateHidden}) Add(*t);
    WOR_World_Display(world, display);
    // 90-degree field: the side plane x = -y passes through x = 10 at y = -10;
    // the box of onPlane reaches x = 10 exactly.
    EXPECT_TRUE(ahead.Shown());
    EXPECT_FALSE(behind.Shown());
    EXPECT_TRUE(always.Shown());
    EXPECT_TRUE(onPlane.Shown());
    EXPECT_FALSE(dead.Shown());
    EXPECT_FALSE(off.Shown());
    EXPECT_FALSE(stateHidden.Shown());
    // A culled object has level of detail 0, and a drawn one is above 0.
    EXPECT_EQ(behind.o.uc_LOD, 0);
    EXPECT_GT(ahead.o.uc_LOD, 0);
    // The pass leaves no current display behind, so code that runs afterwards cannot rely on one.
    EXPECT_EQ(GDI_gpst_CurrentDisplay, nullptr);
}

// A cylinder volume is culled and detailed as the sphere of its radius: the
// box path would read its type word as a corner.
TEST_F(DisplayPass, CylinderIsCulledAndDetailedAsItsSphere)
{
    Thing cylinder({0, -4, 0}), sphere({0, -4, 0}), behind({0, 40, 0});
    // Converted from the reference box (-1..1): centre 0, the box's radius.
    for (Thing* t : {&cylinder, &sphere, &behind})
    {
        t->bv.st_RefMin = t->bv.st_GMin;
        t->bv.st_RefMax = t->bv.st_GMax;
        OBJ_BV_ConvertType(&t->bv, t == &sphere ? OBJ_C_BV_Sphere : OBJ_C_BV_Cylinder);
    }
    ASSERT_EQ(OBJ_BV_GetType(&cylinder.bv), OBJ_C_BV_Cylinder);
    ASSERT_GT(OBJ_f_BV_GetRadius(&sphere.bv), 0.0f);
    // Equal radii are needed for the last check: at the same position, the two shapes can then be
    // asked for the same level of detail.
    ASSERT_EQ(OBJ_f_BV_GetRadius(&cylinder.bv), OBJ_f_BV_GetRadius(&sphere.bv));
    for (Thing* t : {&cylinder, &sphere, &behind}) Add(*t);
    WOR_World_Display(world, display);
    EXPECT_FALSE(behind.Shown());
    EXPECT_EQ(behind.o.uc_LOD, 0);
    EXPECT_TRUE(cylinder.Shown());
    EXPECT_GT(sphere.o.uc_LOD, 1) << "a byte that tells the distance";
    EXPECT_EQ(cylinder.o.uc_LOD, sphere.o.uc_LOD);
}

// Repeats the corner comparison through the whole pass: 400 boxes with whole-number centres within
// 40 of the origin and half sizes from 1 to 6.
TEST_F(DisplayPass, ShownObjectsEqualABruteForceCount)
{
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> pos(-40, 40), half(1, 6);
    std::vector<std::unique_ptr<Thing>> things;
    for (int i = 0; i < 400; ++i)
    {
        const float hx = float(half(rng)), hy = float(half(rng)), hz = float(half(rng));
        // Each Thing is allocated on its own, so its address stays valid in the display list while
        // the vector grows.
        things.push_back(std::make_unique<Thing>(MATH_tdst_Vector{float(pos(rng)), float(pos(rng)), float(pos(rng))},
                                                 MATH_tdst_Vector{-hx, -hy, -hz}, MATH_tdst_Vector{hx, hy, hz}));
        Add(*things.back());
    }
    WOR_World_Display(world, display);
    size_t shown = 0, expected = 0;
    for (const auto& t : things)
    {
        shown += t->Shown();
        const MATH_tdst_Vector& p = t->m[0].T;
        const MATH_tdst_Vector lo{p.x + t->bv.st_GMin.x, p.y + t->bv.st_GMin.y, p.z + t->bv.st_GMin.z};
        const MATH_tdst_Vector hi{p.x + t->bv.st_GMax.x, p.y + t->bv.st_GMax.y, p.z + t->bv.st_GMax.z};
        // The cull state is still that of the pass's only view, so it can be reused here; with
        // several views it could describe a different one.
        expected += !BruteBoxOutside(lo, hi, true, WOR_gst_CullState.f_Offset);
    }
    EXPECT_EQ(shown, expected);
    // These bounds rule out a match that comes from everything, or nearly nothing, being shown.
    EXPECT_GT(shown, 20u);
    EXPECT_LT(shown, 380u);
}

// An object with a visibility value is judged by its squared distance from the eye and not by the
// view volume. The duplicate flag hides an object only while the global switch is on.
TEST_F(DisplayPass, VisibilityValueAndDuplicateHiding)
{
    Thing near({0, -5, 0}), far({0, -50, 0}), duplicate({0, -5, 0});
    for (Thing* t : {&near, &far})
    {
        t->o.pst_Extended = new OBJ_tdst_Extended{};
        const float limit = 100.0f;  // squared distance
        // The field is an integer that holds the bits of a float, so they are copied unchanged; an
        // assignment would convert 100.0 to the integer 100. The limit corresponds to a distance
        // of 10.
        std::memcpy(&t->o.pst_Extended->ul_Value52, &limit, 4);
    }
    // The squared distance is 25, below 100, so near is shown although it is behind the camera;
    // far is ahead, but at 2500 it is hidden.
    near.m[0].T = {0, 5, 0};  // behind the camera but within the visibility value
    duplicate.o.ul_ControlFlags |= OBJ_C_ControlFlag_DuplicateHidden;
    for (Thing* t : {&near, &far, &duplicate}) Add(*t);
    AI_gb_HideDuplicates = 1;
    WOR_World_Display(world, display);
    // The switch is global, so it is turned off at once. The next pass then proves that the
    // duplicate's hidden state is worked out anew and does not stick.
    AI_gb_HideDuplicates = 0;
    EXPECT_TRUE(near.Shown());
    EXPECT_FALSE(far.Shown());
    EXPECT_EQ(far.o.uc_LOD, 0);
    EXPECT_FALSE(duplicate.Shown());
    WOR_World_Display(world, display);
    EXPECT_TRUE(duplicate.Shown());
    delete near.o.pst_Extended;
    delete far.o.pst_Extended;
}

TEST_F(DisplayPass, SecondViewClearsDepthOnlyFirstClearsNothing)
{
    AddView(MATH_tdst_Vector{5, 0, 0});
    // This view has no display pointer. It is added without AddView, so the world's view pointer
    // and count are renewed by hand below.
    WOR_tdst_View other{};
    other.uc_Flags = 1;  // attached to another display: not drawn here
    views.push_back(other);
    world->pst_Views = views.data();
    world->ul_NbViews = uint32_t(views.size());
    WOR_World_Display(world, display);
    std::vector<std::string> clears;
    for (const std::string& s : g_Log)
        if (s.rfind("Clear", 0) == 0) clears.push_back(s);
    // The two drawn views produce a single clear between them, and the unattached view adds none.
    EXPECT_EQ(clears, std::vector<std::string>{"Clear(2)"});
    // Two views drawn plus the first applied again at the end.
    size_t views = 0;
    for (const std::string& s : g_Log) views += s == "SetView";
    EXPECT_EQ(views, 3u);
}

// Creation callback for the test's effect type: it hands out a small block from the engine's
// default allocator, whose contents the draw callback does not read.
void* NewPayload(OBJ_tdst_GameObject*)
{
    return MEM_GetAllocator(MEM_ALLOCATOR_DEFAULT)->MallocOrThrow(8);
}
// Writes the state in force at the moment of drawing into the log: the effect's id, whether object
// flag 0x800 is set, and whether the camera stands at x = 0. It reads the current display, so it
// works only during a pass.
int32_t LogDraw(FX_tdst_Effect* e)
{
    const CAM_tdst_Camera& c = GDI_gpst_CurrentDisplay->st_Camera;
    g_Log.push_back("Effect(" + std::to_string(e->uw_Id) + (GDI_gpst_CurrentDisplay->ul_ObjectFlags & 0x800 ? ", 0x800" : "") +
                    (c.st_Matrix.T.x == 0.0f ? ", origin)" : ")"));
    return 1;
}

TEST_F(DisplayPass, ScreenEffectsDrawLastWithTheirOwnCamera)
{
    // The type table stores a pointer to this row, so it is static and outlives the calls that
    // reach it.
    static const FX_tdst_TypeOps ops = {&NewPayload, nullptr, &LogDraw, nullptr, nullptr, nullptr, nullptr,
                                        nullptr,     nullptr, nullptr,  nullptr, nullptr, nullptr};
    FX_gapst_TypeOps[25] = &ops;  // default flags 9: visible
    // Moving the view to x = 3 makes the cameras distinguishable: an effect drawn with the view's
    // camera lacks the origin mark, one drawn with the screen camera has it.
    views[0].st_Matrix.T = {3, 0, 0};
    ASSERT_EQ(FX_CreateEffectWithId(&world->apst_EffectLists[FX_Cl_ScreenList], 25, 4, nullptr), 4);
    // Ids given out automatically start at 1024, so this effect cannot be confused with the screen
    // effect's chosen id 4.
    ASSERT_GE(FX_CreateEffect(&world->apst_EffectLists[FX_Cl_ObjectList], 25, nullptr), 1024);
    const int objectId = world->apst_EffectLists[FX_Cl_ObjectList]->uw_Id;
    g_Log.clear();
    WOR_World_Display(world, display);
    std::vector<std::string> seen;
    for (const std::string& s : g_Log)
        if (s != "SetView") seen.push_back(s);
    // The object effect is drawn first with the view's camera. The screen effect follows between
    // the two requests, after its own clear, with flag 0x800 set and the camera at the origin.
    EXPECT_EQ(seen, (std::vector<std::string>{"Effect(" + std::to_string(objectId) + ")", "Request(31)", "Clear(6)",
                                              "Effect(4, 0x800, origin)", "Request(32)"}));
    EXPECT_EQ(display->st_Camera.st_Matrix.T.x, 3.0f);  // restored
    EXPECT_EQ(display->ul_ObjectFlags & 0x800, 0u);
    // Told to skip the screen list; told not to clear.
    for (uint32_t flags : {0x4000000u, 0x20000000u})
    {
        display->ul_StateFlags = flags;
        g_Log.clear();
        WOR_World_Display(world, display);
        size_t clears = 0, screen = 0;
        for (const std::string& s : g_Log)
        {
            clears += s == "Clear(6)";
            screen += s.rfind("Effect(4", 0) == 0;
        }
        EXPECT_EQ(clears, 0u);
        // Flag 0x4000000 drops the screen effect together with its clear; 0x20000000 drops the
        // clear alone, and the effect is still drawn once.
        EXPECT_EQ(screen, flags == 0x4000000u ? 0u : 1u);
    }
    // The effects are destroyed while their type's row is still installed; clearing the table
    // entry first would leave them without it. TearDown then restores the engine's row.
    for (FX_tdst_Effect*& list : world->apst_EffectLists) FX_DestroyAll(&list, 0);
    FX_Close();
    FX_gapst_TypeOps[25] = nullptr;
}

// Checks the byte at its limits and between them: it is capped at 255 close by and does not fall
// below 1 far away, which leaves 0 for culled objects.
TEST(LevelOfDetail, ByteFromSizeAndDistance)
{
    MATH_Init();  // the fast square root's tables, also when this test runs alone
    GDI_tdst_DisplayData* saved = GDI_gpst_CurrentDisplay;
    // The computation needs a current display, so a zeroed local one is used. The earlier pointer
    // is restored at the end, because this one dies with the test.
    GDI_tdst_DisplayData dummy{};
    GDI_gpst_CurrentDisplay = &dummy;
    Thing box({0, 0, 0}, {0, 0, 0}, {1, 2, 2});  // diagonal 3
    struct Case
    {
        // Squared distance: 93636 is 306 squared, and 255 x 3 / 306 = 2.5 agrees with the expected
        // 2. At 9 the distance equals the diagonal and the byte is full.
        float d2;
        uint8_t expected;
    } cases[] = {{0.0f, 255}, {9.0f, 255}, {93636.0f, 2}, {1e12f, 1}, {1e30f, 1}, {0.01f, 255}};
    for (const Case& c : cases) EXPECT_EQ(WOR_Object_ComputeLOD(&box.o, nullptr, c.d2), c.expected) << c.d2;
    // A sphere: size = LOD distance x radius.
    Thing sphere({0, 0, 0});
    const uint32_t word = OBJ_Cul_BVSphereWord;
    sphere.bv.st_GMax = {3.0f, 0.0f, 0.0f};
    // The bits of the type word go into the z of the upper corner, which marks the volume as a
    // sphere; its radius is then read from x. Radius 3 gives the same byte as the box of diagonal
    // 3.
    std::memcpy(&sphere.bv.st_GMax.z, &word, 4);
    EXPECT_EQ(WOR_Object_ComputeLOD(&sphere.o, nullptr, 93636.0f), 2);
    GDI_gpst_CurrentDisplay = nullptr;
    // The same distance gave 1 with a display, so the full 255 comes from the missing display
    // alone.
    EXPECT_EQ(WOR_Object_ComputeLOD(&box.o, nullptr, 1e12f), 255);  // no display
    GDI_gpst_CurrentDisplay = saved;
}

// ---------------------------------------------------------------------------
// Fog zones.

GFX_tdst_ObjectType Row(uint32_t type)
{
    // All callbacks of the row start out null; a test that needs one sets it on the returned copy.
    GFX_tdst_ObjectType r{};
    r.ul_Type = type;
    return r;
}

uint32_t g_MaterialFlags = 0;
// Returns a global instead of reading the material, so a test can change the flags between cases
// while keeping one material object.
uint32_t MaterialFlags(GFX_tdst_Object*, int32_t)
{
    return g_MaterialFlags;
}

// A Thing that also carries a fog light. The object reaches the light through its extended data,
// which the Zone allocates and frees; like its base, it must not be copied.
struct Zone : Thing
{
    LIGHT_tdst_Light light{};
    Zone(MATH_tdst_Vector p, MATH_tdst_Vector half, float nearD, float farD, uint32_t colour, float density)
        : Thing(p, {-half.x, -half.y, -half.z}, half)
    {
        // One static row serves all zones, as each light keeps a pointer to it.
        static const GFX_tdst_ObjectType row = Row(GFX_C_Type_Light);
        light.st_Header.pst_Type = &row;
        light.ul_Flags = LIGHT_Cul_FogZone | 0x200000;
        light.f_Near = nearD;
        light.f_Far = farD;
        light.ul_Colour = colour;
        // This value comes back as the density of the fog zone that the pass builds from the
        // light.
        light.f_Value4 = density;
        o.ul_IdentityFlags = OBJ_C_IdentityFlag_Lights;
        o.pst_Extended = new OBJ_tdst_Extended{};
        o.pst_Extended->pst_Light = &light;
    }
    ~Zone() { delete o.pst_Extended; }
};

// Two zones hold the eye and two lie ahead of it. The smaller holder becomes current, and a zone
// ahead has its fog blended towards the current one, unless flag 0x4000 exempts it.
TEST_F(DisplayPass, NestedZonesHoldingTheEyeTheSmallerWinsAndOthersBlend)
{
    Zone big({0, 0, 0}, {50, 50, 50}, 10, 100, 0xFF0000FF, 1.0f);
    Zone small({0, 0, 0}, {5, 5, 5}, 2, 40, 0xFF00FF00, 0.5f);
    Zone ahead({0, -30, 0}, {5, 5, 5}, 1, 20, 0xFFFF0000, 0.8f);
    Zone fixed({0, -30, 0}, {5, 5, 5}, 1, 20, 0xFFFF0000, 0.8f);
    fixed.light.ul_Flags |= 0x4000;
    // The order of insertion decides the index of each zone below: big 0, small 1, ahead 2, fixed
    // 3.
    for (Zone* z : {&big, &small, &ahead, &fixed}) ARR_PtrValueTable_Add(&world->st_LightTable, &z->o, 0);
    WOR_World_Display(world, display);
    ASSERT_EQ(WOR_gl_FogZoneCount, 4);
    ASSERT_EQ(WOR_gl_CurrentFogZone, 1);
    // Bit 0 of the options marks a zone that holds the eye, so both nested zones have it, not just
    // the current one.
    EXPECT_EQ(small.light.uc_Options & 1, 1);
    EXPECT_EQ(big.light.uc_Options & 1, 1);
    EXPECT_EQ(ahead.light.uc_Options & 1, 0);
    EXPECT_EQ(ahead.light.uc_FogIndex, 2);
    EXPECT_EQ(WOR_gast_FogZones[3].uc_Kind, 5);
    // The big zone holds the eye: its entry depth is 0, not above C's near.
    EXPECT_EQ(WOR_gast_FogZones[0].f_Near, 10.0f);
    // The zone ahead is entered at depth 25 along the view axis.
    const WOR_tdst_FogZone& c = WOR_gast_FogZones[1];
    // The box is centred 30 ahead and reaches 5 towards the eye, so its near face is at 30 - 5 =
    // 25.
    const float d = 25.0f;
    float n = 1 + d, f = 20 + d;
    // Fog amount of the current zone at the entry depth, capped at its density. With small's near
    // 2, far 40 and density 0.5 it is 23 / 76, about 0.303.
    const float ff = std::min((d - c.f_Near) / ((c.f_Far - c.f_Near) / c.f_Density), c.f_Density);
    // The blend weight is three times that amount, at most 1: here about 0.908, so colour and
    // density end up close to the current zone's.
    const float w = std::min(3 * ff, 1.0f);
    const uint32_t colour = MATH_BlendColor(0xFFFF0000, c.ul_Colour, w);
    const float density = 0.8f + (c.f_Density - 0.8f) * w;
    // Near and far move by the same s, which keeps their gap of 19. With the numbers above,
    // density is about 0.528 and s about 12.9, so 26 and 45 become about 13.1 and 32.1.
    const float s = ff * (f - n) / density + c.f_Near;
    n -= s;
    f -= s;
    const WOR_tdst_FogZone& z = WOR_gast_FogZones[2];
    EXPECT_NEAR(z.f_Near, n, 1e-4f);
    EXPECT_NEAR(z.f_Far, f, 1e-4f);
    EXPECT_EQ(z.ul_Colour, colour);
    EXPECT_FLOAT_EQ(z.f_Density, density);
    // Never blended.
    EXPECT_EQ(WOR_gast_FogZones[3].f_Near, 1.0f);
    // The eye leaves every zone: the previous current zone stays current.
    views[0].st_Matrix.T = {200, 0, 0};
    WOR_World_Display(world, display);
    EXPECT_EQ(WOR_gl_CurrentFogZone, 1);
}

// ---------------------------------------------------------------------------
// The sorted list.

struct Shown
{
    MATH_tdst_Matrix m;
    OBJ_tdst_Visual visual{};
    OBJ_tdst_BaseData base{};
    OBJ_tdst_GameObject o{};
    explicit Shown(GFX_tdst_Object* go, GFX_tdst_Object* material = nullptr, uint32_t key = 0)
    {
        MATH_SetIdentityMatrix(&m);
        // Points into the struct itself, as do the base and visual pointers below, so a Shown must
        // not be copied or moved once built.
        o.pst_Matrices = &m;
        o.ul_IdentityFlags = OBJ_C_IdentityFlag_Visu;
        o.pst_Base = &base;
        base.p_VisualOrAnim = &visual;
        visual.pst_GO = go;
        visual.pst_Material = material;
        // The key breaks ties between objects that are otherwise equal in the sorted list; the
        // default 0 is enough where the order is not tested.
        o.st_Keys.ul_GraphicObject = key;
    }
};

// The bones of an animated object without a visual: a skinned bone (more
// than one additional matrix) is drawn at the owner's matrix; plain bones
// only while the owner is linked; bones kept out of the display tables never.
std::vector<OBJ_tdst_GameObject*> g_Rendered;
// Chooses the visual's own graphic object without any substitution and returns 1, so that the
// render callback is reached.
int32_t SelectItself(OBJ_tdst_Visual* v, GFX_tdst_Object** out)
{
    *out = v->pst_GO;
    return 1;
}
// Records the object instead of drawing it, so both the selection and the order of the bones can
// be compared.
void RenderRecord(OBJ_tdst_GameObject* o)
{
    g_Rendered.push_back(o);
}

// Calls the skeleton step directly, once with the owner unlinked and once linked. The owner has no
// visual of its own, so everything recorded comes from its bones.
TEST_F(DisplayPass, SkeletonBonesDrawBySkinningLinkAndDisplayTables)
{
    static GFX_tdst_ObjectType row = Row(GFX_C_Type_Geometry);
    row.pfn_SelectForDisplay = &SelectItself;
    row.pfn_Render = &RenderRecord;
    GFX_tdst_Object go{&row, 0};
    Shown plain(&go), skinned(&go), hidden(&go);
    MATH_tdst_Matrix skin[2];
    // Two matrices are more than one, so the bones that share this block count as skinned.
    OBJ_tdst_AddMatrices own{2, skin};
    for (Shown* b : {&skinned, &hidden})
    {
        b->o.ul_IdentityFlags |= OBJ_C_IdentityFlag_AddMatrix;
        b->base.pst_AddMatrices = &own;
    }
    // This bone is skinned as well, so only the no-display flag can keep it out of both results.
    hidden.o.ul_ControlFlags |= OBJ_C_ControlFlag_NoDisplay;
    plain.m.T = MATH_tdst_Vector{0, -20, 0};
    OBJ_tdst_GameObject* bones[3] = {&plain.o, &skinned.o, &hidden.o};
    GRP_tdst_Group group{bones, 3};
    ANI_tdst_Anim anim{};
    anim.pst_Skeleton = &group;
    MATH_tdst_Matrix ownerMatrix;
    MATH_SetIdentityMatrix(&ownerMatrix);
    ownerMatrix.T = MATH_tdst_Vector{5, -10, 0};
    OBJ_tdst_BaseData ownerBase{};
    ownerBase.p_VisualOrAnim = &anim;
    OBJ_tdst_GameObject owner{};
    owner.ul_IdentityFlags = OBJ_C_IdentityFlag_Anims;
    owner.pst_Base = &ownerBase;
    owner.pst_Matrices = &ownerMatrix;

    // No world pass runs here to set the current display, so the test sets it and clears it again
    // at the end.
    GDI_gpst_CurrentDisplay = display;
    g_Rendered.clear();
    OBJ_PrepareSkeletonDisplay(&owner);
    EXPECT_EQ(g_Rendered, std::vector<OBJ_tdst_GameObject*>{&skinned.o});
    // The bone's own matrix started at x = 0; the 5 can only come from the owner.
    EXPECT_EQ(skinned.m.T.x, 5.0f) << "at the owner's matrix";
    EXPECT_EQ(plain.o.uc_LOD, 255) << "every bone gets its level of detail";
    WOR_World_LinkObject(&owner, world);  // in the display tables
    ASSERT_TRUE(OBJ_b_IsLinked(&owner));
    g_Rendered.clear();
    OBJ_PrepareSkeletonDisplay(&owner);
    // Linking the owner adds the plain bone, and the bones come in skeleton order.
    EXPECT_EQ(g_Rendered, (std::vector<OBJ_tdst_GameObject*>{&plain.o, &skinned.o}));
    GDI_gpst_CurrentDisplay = nullptr;
}

// Checks the pass class alone first, then the pairwise comparison, then the list that is sorted
// with it.
TEST(SortedList, PassClassesAndOrder)
{
    static const GFX_tdst_ObjectType geoRow = Row(GFX_C_Type_Geometry), textRow = Row(GFX_C_Type_Text),
                                     lightRow = Row(GFX_C_Type_Light);
    static GFX_tdst_ObjectType materialRow = Row(GFX_C_Type_Material);
    materialRow.pfn_GetMaterialFlags = &MaterialFlags;
    GFX_tdst_Object geo{&geoRow, 0}, text{&textRow, 0}, light{&lightRow, 0}, material{&materialRow, 0};
    struct Case
    {
        uint32_t displayFlags;
        uint32_t drawMask;
        uint32_t materialFlags;
        // The rows also fix precedence among the material flags: 0x200 wins over 0x40 (0x240 gives
        // 2), and 0x40 wins over 0x80 and 0x400 (0x4C0 gives 5). Draw mask 0x10000000 turns the
        // class of 0x40 from 5 into 0.
        int expected;
    } cases[] = {{0x4, 0, 0, 4},           {0x6, 0x20000000, 0, 4}, {0x2, 0x10000000, 0, 3}, {0, 0x30000000, 0, 5},
                 {0, 0x10000000, 0x40, 0}, {0, 0, 0x200, 2},        {0, 0, 0x240, 2},        {0, 0, 0x40, 5},
                 {0, 0, 0x80, 1},          {0, 0, 0x400, 1},        {0, 0, 0x4C0, 5},        {0, 0, 0x11, 0}};
    for (const Case& c : cases)
    {
        Shown s(&geo, &material);
        // The display flags occupy the upper 16 bits of the word, so 0x4 is stored as 0x00040000.
        s.visual.ul_DisplayWord = c.displayFlags << 16;
        s.visual.ul_DrawMask = c.drawMask;
        g_MaterialFlags = c.materialFlags;
        EXPECT_EQ(WOR_SortedList_PassClass(&s.o), c.expected) << c.displayFlags << " " << c.drawMask << " " << c.materialFlags;
    }
    // Clears what the last case left behind, as the comparisons below ask for the same material's
    // flags.
    g_MaterialFlags = 0;
    Shown noVisual(nullptr), lightObject(&light), textObject(&text), plain(&geo, &material, 5), plainBigKey(&geo, &material, 9),
        layered(&geo, &material), noMaterial(&geo);
    // The first row of the table gives this flag class 4, which places the object after the plain
    // ones.
    layered.visual.ul_DisplayWord = 0x4 << 16;
    // A negative result means the first object is drawn earlier. An object without a graphic
    // object goes behind everything else.
    EXPECT_EQ(WOR_SortedList_Compare(&noVisual.o, &plain.o), 1);
    EXPECT_EQ(WOR_SortedList_Compare(&plain.o, &noVisual.o), -1);
    EXPECT_EQ(WOR_SortedList_Compare(&plain.o, &lightObject.o), -1);
    EXPECT_EQ(WOR_SortedList_Compare(&lightObject.o, &textObject.o), -1);
    EXPECT_EQ(WOR_SortedList_Compare(&textObject.o, &textObject.o), 0);
    EXPECT_EQ(WOR_SortedList_Compare(&noMaterial.o, &plain.o), 1);
    EXPECT_EQ(WOR_SortedList_Compare(&plain.o, &layered.o), -1);
    // Among equal objects the larger key comes first, 9 before 5.
    EXPECT_EQ(WOR_SortedList_Compare(&plainBigKey.o, &plain.o), -1);
    // The list keeps that order whatever the insertion order.
    ARR_tdst_List list;
    ARR_List_Init(&list, &WOR_SortedList_NodeCompare);
    // The insertion order differs widely from the expected one, so the result has to come from the
    // comparison function.
    for (Shown* s : {&noVisual, &textObject, &layered, &plain, &lightObject, &plainBigKey}) ARR_List_Insert(&list, &s->o);
    std::vector<OBJ_tdst_GameObject*> order;
    for (ARR_tdst_ListNode* n = list.p_Head; n; n = n->p_Next) order.push_back(static_cast<OBJ_tdst_GameObject*>(n->p_Value));
    EXPECT_EQ(order, (std::vector<OBJ_tdst_GameObject*>{&plainBigKey.o, &plain.o, &layered.o, &lightObject.o, &textObject.o,
                                                        &noVisual.o}));
    ARR_List_Free(&list);
}

}  // namespace
