// The demo world as its start list loads it, seen from the game camera where
// the content places it (by the south wall looking north, before its zone
// places it): the objects the world display pass draws are exactly those a
// brute-force test of every bounding-box corner against the camera's own
// view volume keeps.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "ai/AIeval.h"
#include "engine/OBJects/OBJBoundingvolume.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/WORld/WORcull.h"
#include "engine/WORld/WORdisplay.h"
#include "engine/WORld/WORlist.h"
#include "engine/WORld/WORworld.h"
#include "gfx/CAMcamera.h"
#include "gfx/GDIdisplay.h"
#include "gfx/GDIdriver.h"
#include "gfx/GFXobject.h"
#include "modifier/MDFmodifier.h"
#include "sdk/ARRays/ARRlist.h"
#include "sdk/BIGfiles/BIGopen.h"
#include "sdk/BIGfiles/LOAding/LOAresolve.h"
#include "sdk/MATHs/MATHinit.h"
#include "sdk/MATHs/MATHmatrix.h"
#include "support/TestSupport.h"
#include "support/WorldTestSupport.h"

namespace
{

constexpr uint32_t kDemoList = 0x00D00001u, kDemoCamera = 0xcc000403u;

MATH_tdst_Vector Add(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b, float s = 1.0f)
{
    return {a.x + s * b.x, a.y + s * b.y, a.z + s * b.z};
}
float Dot(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
MATH_tdst_Vector Unit(const MATH_tdst_Vector& v)
{
    const float l = std::sqrt(Dot(v, v));
    return {v.x / l, v.y / l, v.z / l};
}

bool Drawable(const OBJ_tdst_GameObject* o)
{
    if (!o->pst_Base) return false;
    if ((o->ul_IdentityFlags & OBJ_C_IdentityFlag_Visu) && o->pst_Base->p_VisualOrAnim) return true;
    return (o->ul_IdentityFlags & OBJ_C_IdentityFlag_Anims) != 0;
}

TEST(DemoView, DrawnObjectsEqualABruteForceVisibilityCount)
{
    kootest::TempDir dir;
    const std::string folder = dir.Path();
    kootest::ChildResult built = kootest::RunProgram(KOO_DEMO_EXE, {folder});
    ASSERT_EQ(built.exitCode, 0) << built.output;

    MATH_Init();
    GFX_Init();
    MDF_InitDescriptors();
    AI_BuildIdToRow();  // the ribbon mover's AI nodes are checked at its load
    worldtest::OpenWorlds open(kootest::ReadFile(dir / "Kaelor.BF"), false);
    WOR_tdst_World* world = WOR_LoadWorldList(0, kDemoList, 0);
    ASSERT_NE(world, nullptr);
    const uint32_t pos = BIG_FindPositionOfKey(kDemoCamera);
    auto* camera = static_cast<OBJ_tdst_GameObject*>(pos == kDemoCamera ? nullptr : LOA_FindAddressOfPos(pos));
    ASSERT_NE(camera, nullptr);
    ASSERT_NE(camera, LOA_pv_NotFound);
    ASSERT_GE(world->ul_NbViews, 1u);
    // As the engine does before the first frame of a loaded world: every
    // object is reset (its bounding volume computed from its visual).
    WOR_World_Reinit(world, 15);

    GDI_tdst_DisplayData* display = GDI_CreateDisplayData();
    ASSERT_EQ(GDI_InstallDriver(display, &GDI_gst_NullDriver, GDI_Cul_DriverVersion), 1);
    display->l_ScreenWidth = 640;
    display->l_ScreenHeight = 480;
    CAM_SetupViewport(&display->st_ViewSettings, &display->st_Camera, 640, 480);
    display->st_Camera.f_FieldOfVision = 1.5707963f;
    auto* view = static_cast<WOR_tdst_View*>(world->pst_Views);
    view->pst_CameraObject = camera;
    view->st_Matrix = *camera->pst_Matrices;
    view->uc_Flags |= 1;
    view->pst_Display = display;
    view->pfn_Update = nullptr;

    WOR_World_Display(world, display);

    // The camera's culling volume: the view plane through the eye and four
    // side planes at half the 90-degree field of view from the view axis,
    // above, below and to both sides, from the camera object's matrix (the
    // view looks along -J with -I to the right and K up).
    const MATH_tdst_Matrix& m = *camera->pst_Matrices;
    const MATH_tdst_Vector eye = m.T, ahead = Unit({-m.J.x, -m.J.y, -m.J.z}), right = Unit({-m.I.x, -m.I.y, -m.I.z}),
                           up = Unit(m.K);
    const MATH_tdst_Vector planes[5] = {ahead, Unit(Add(ahead, right)), Unit(Add(ahead, right, -1.0f)),
                                        Unit(Add(ahead, up)), Unit(Add(ahead, up, -1.0f))};
    // The pass's culling state is that volume.
    EXPECT_NEAR(Dot(Unit(WOR_gst_CullState.st_ViewAxis), ahead), 1.0f, 1e-4f);
    for (const MATH_tdst_Vector& n : WOR_gst_CullState.ast_Planes)
    {
        float best = -1.0f;
        for (int k = 1; k < 5; ++k) best = std::max(best, Dot(Unit(n), planes[k]));
        EXPECT_NEAR(best, 1.0f, 1e-3f) << n.x << " " << n.y << " " << n.z;
    }
    const float offset = WOR_gst_CullState.f_Offset;

    uint32_t drawn = 0, expected = 0, inWorld = 0;
    for (ARR_tdst_ListNode* node = world->st_DisplayList.p_Head; node; node = node->p_Next)
    {
        auto* o = static_cast<OBJ_tdst_GameObject*>(node->p_Value);
        ++inWorld;
        if (!Drawable(o)) continue;
        const bool shown = !(o->ul_ControlFlags & OBJ_C_ControlFlag_Hidden);
        drawn += shown;
        if (!(o->ul_ControlFlags & OBJ_C_ControlFlag_Live) || (o->uc_StateFlags & 0x08))
        {
            EXPECT_FALSE(shown) << "object " << inWorld;
            continue;
        }
        ASSERT_NE(o->pst_BV, nullptr);
        const auto* visual = (o->ul_IdentityFlags & OBJ_C_IdentityFlag_Visu)
                                 ? static_cast<const OBJ_tdst_Visual*>(o->pst_Base->p_VisualOrAnim)
                                 : nullptr;
        if (visual && visual->pst_GO && GFX_ul_Type(visual->pst_GO) == GFX_C_Type_Geometry)
        {
            EXPECT_FALSE(OBJ_BV_IsEmpty(o)) << "object " << inWorld << ": a shown geometry gives its volume";
        }
        if ((o->ul_ControlFlags & OBJ_C_ControlFlag_AlwaysShown) || OBJ_BV_IsEmpty(o))
        {
            EXPECT_TRUE(shown) << "object " << inWorld;
            ++expected;
            continue;
        }
        // Every corner of the box (a sphere's bounding cube) moved by the
        // object's position: outside when all eight lie behind one plane.
        const OBJ_tdst_BV* bv = o->pst_BV;
        const bool sphere = OBJ_BV_IsRound(bv);
        const float r = OBJ_f_BV_GetRadius(bv);
        MATH_tdst_Vector centre;
        MATH_TransformPoint(&centre, o->pst_Matrices, &bv->st_GMin);
        const MATH_tdst_Vector& p = o->pst_Matrices->T;
        const MATH_tdst_Vector a = sphere ? MATH_tdst_Vector{centre.x - r, centre.y - r, centre.z - r} : Add(p, bv->st_GMin);
        const MATH_tdst_Vector b = sphere ? MATH_tdst_Vector{centre.x + r, centre.y + r, centre.z + r} : Add(p, bv->st_GMax);
        bool outside = false;
        for (int k = sphere ? 1 : 0; k < 5 && !outside; ++k)
        {
            bool allBehind = true;
            for (int c = 0; c < 8 && allBehind; ++c)
            {
                const MATH_tdst_Vector corner{(c & 1) ? b.x : a.x, (c & 2) ? b.y : a.y, (c & 4) ? b.z : a.z};
                allBehind = Dot(planes[k], Add(corner, eye, -1.0f)) < (sphere ? 0.0f : offset);
            }
            outside = allBehind;
        }
        EXPECT_EQ(shown, !outside) << "object " << inWorld << " at " << p.x << " " << p.y << " " << p.z;
        expected += !outside;
    }
    EXPECT_EQ(drawn, expected);
    // The view holds some of the demo's objects, not all of them.
    EXPECT_GT(drawn, 5u);
    EXPECT_LT(drawn, inWorld);
    RecordProperty("drawn", int(drawn));
    std::printf("demo view: %u of %u objects drawn\n", drawn, inWorld);
    view->pst_Display = nullptr;
    GDI_DestroyDisplayData(display);
}

}  // namespace
