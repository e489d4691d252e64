// Matrix stack and camera: push limits, products, viewport set-up, view
// matrix, engine-to-camera axes and screen conversions.

#include <gtest/gtest.h>

#include <cmath>

#include "gfx/CAMcamera.h"
#include "gfx/GDIdisplay.h"
#include "gfx/support/RecordingDriver.h"
#include "sdk/MATHs/MATHinit.h"

namespace
{

// Sets the type by hand because T is assigned directly after the identity set-up, and nothing else
// would mark the matrix as a translation.
MATH_tdst_Matrix Translation(float x, float y, float z)
{
    MATH_tdst_Matrix m = {};
    MATH_SetIdentityMatrix(&m);
    m.T = {x, y, z};
    m.lType = MATH_Cul_TypeTranslation;
    return m;
}

class CameraTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { MATH_Init(); }
};

TEST_F(CameraTest, StackHoldsFourteenMatricesAboveTheBase)
{
    GDI_tdst_MatrixStack stack;
    // The return value is 16, although pushes stop at 14 above the base. A null stack gives 0, and
    // so does a restore with nothing pushed.
    EXPECT_EQ(GDI_InitMatrixStack(&stack), 16);
    EXPECT_EQ(GDI_InitMatrixStack(nullptr), 0);
    EXPECT_EQ(GDI_RestoreMatrix(&stack), 0);
    const MATH_tdst_Matrix step = Translation(1, 0, 0);
    // Each push returns the new depth and adds one more step along x, so the top's T.x equals the
    // depth and reaches 14 at the last accepted push.
    for (int i = 1; i <= 14; ++i) EXPECT_EQ(GDI_PushMatrix(&stack, &step), i);
    MATH_tdst_Matrix* top = stack.pst_Top;
    // A refused push returns 0 and leaves the top where it was. A caller must check for this,
    // because a restore after a refused push would take off an earlier matrix.
    EXPECT_EQ(GDI_PushMatrix(&stack, &step), 0) << "15th push";
    EXPECT_EQ(stack.pst_Top, top);
    EXPECT_EQ(stack.pst_Top->T.x, 14.0f);
    // Restore returns the depth from before it removes the top: 14 here, with 13 left.
    EXPECT_EQ(GDI_RestoreMatrix(&stack), 14);
    EXPECT_EQ(stack.uw_Depth, 13);
}

TEST_F(CameraTest, PushTransformsByTheMatrixThenByTheOldTop)
{
    GDI_tdst_MatrixStack stack;
    GDI_InitMatrixStack(&stack);
    MATH_tdst_Matrix base = {};
    MATH_MakeRotationZ(&base, float(M_PI / 2), true);  // x -> y
    GDI_ResetMatrixStack(&stack, &base);
    const MATH_tdst_Matrix object = Translation(1, 0, 0);
    GDI_PushMatrix(&stack, &object);
    MATH_tdst_Vector origin = {0, 0, 0}, out;
    // The object matrix moves the origin to (1, 0, 0), then the base's quarter turn takes it to
    // (0, 1, 0). Multiplied the other way round, the result would stay at (1, 0, 0).
    MATH_TransformPoint(&out, stack.pst_Top, &origin);
    EXPECT_NEAR(out.x, 0.0f, 1e-5f);
    EXPECT_NEAR(out.y, 1.0f, 1e-5f);
    EXPECT_EQ(stack.pst_Top->w, 1.0f);

    // EnterBase points the top at slot 0 for a while and LeaveBase goes back to the earlier depth
    // of 1, so the two calls belong in pairs.
    GDI_MatrixStack_EnterBase(&stack);
    EXPECT_EQ(stack.uw_Depth, 0);
    EXPECT_EQ(stack.pst_Top, &stack.ast_Matrices[0]);
    GDI_MatrixStack_LeaveBase(&stack);
    EXPECT_EQ(stack.uw_Depth, 1);
    EXPECT_EQ(stack.pst_Top, &stack.ast_Matrices[1]);

    GDI_FreeMatrixStack(&stack);
    // 99 is a marker: if the reset still worked on the freed stack, it would turn up in slot 0.
    base.T.x = 99.0f;
    GDI_ResetMatrixStack(&stack, &base);
    EXPECT_NE(stack.ast_Matrices[0].T.x, 99.0f) << "a freed stack is left alone";
}

struct ViewportCase
{
    const char* name;
    int32_t width, height, aspectMode;
    uint32_t fitFlags;
    float fraction;
    float viewportW, viewportH, xScale, yScale;
};

TEST_F(CameraTest, ViewportAndProjectionScales)
{
    // In these cases xScale is half the viewport width, and yScale is half its height divided by
    // the height-to-width ratio. For 640 by 480 that is 640 / 2 = 320 and 240 / 0.75 = 320. At
    // 16:9 the width is 852, so 852 / 2 = 426 and 240 / 0.5625 is about 426.67. A fraction of 0
    // with no fit flag brings the scales to 0 but leaves the viewport at full size.
    const ViewportCase cases[] = {
        {"whole screen", 640, 480, 2, 0, 1.0f, 640, 480, 320, 320},
        {"fractions 0", 640, 480, 2, 0, 0.0f, 640, 480, 0, 0},
        {"fit width, 16:9", 640, 480, 3, CAM_Cul_FitWidth, 1.0f, 852, 480, 426, 240 / 0.5625f},
        {"fit height, half", 640, 480, 2, CAM_Cul_FitHeight, 0.5f, 320, 240, 160, 160},
        {"free aspect", 640, 480, 0, 0, 1.0f, 640, 480, 320, 320},
    };
    for (const ViewportCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        CAM_tdst_Camera cam;
        CAM_InitCamera(&cam);
        cam.f_ViewportFractionX = cam.f_ViewportFractionY = c.fraction;
        CAM_tdst_ViewSettings s{c.fitFlags, 1.0f, 1.0f, c.aspectMode};
        // The return value is half the screen height passed in, not half the fitted viewport's
        // height: the half-size case still gives 240.
        EXPECT_EQ(CAM_SetupViewport(&s, &cam, c.width, c.height), c.height / 2);
        EXPECT_EQ(cam.f_ViewportWidth, c.viewportW);
        EXPECT_EQ(cam.f_ViewportHeight, c.viewportH);
        EXPECT_FLOAT_EQ(cam.f_XScale, c.xScale);
        EXPECT_FLOAT_EQ(cam.f_YScale, c.yScale);
        // The centre also comes from the screen size, so it stays at 320, 240 even when the
        // viewport is 852 wide or only 320.
        EXPECT_EQ(cam.f_CenterX, float(c.width / 2));
        EXPECT_EQ(cam.f_CenterY, float(c.height / 2));
    }
}

// A scale or zoom of 0 (an infinite side) and a NaN aspect give defined
// sizes: infinite sides stop at 2^24 pixels, NaN sides are 0.
TEST_F(CameraTest, ZeroScaleOrZoomAndNaNAspectGiveDefinedViewports)
{
    // Where the width runs to infinity it stops at 16777216, and xScale is half of that, 8388608;
    // the width-driven case takes a further 0.75, giving 6291456. A height of 0 leaves xScale
    // alone: 640 / 2 = 320.
    struct Case
    {
        const char* name;
        float scale, zoom, freeAspect;
        int32_t aspectMode;
        uint32_t fitFlags;
        float viewportW, viewportH, xScale;
    } cases[] = {
        {"zoom 0, fit width", 1.0f, 0.0f, 1.0f, 2, CAM_Cul_FitWidth, 16777216.0f, 480, 8388608.0f},
        {"scale 0, fit height", 0.0f, 1.0f, 1.0f, 2, CAM_Cul_FitHeight, 640, 0, 320},
        {"zoom 0, width-driven, fit width", 1.0f, 0.0f, 1.0f, 2, CAM_Cul_WidthDriven | CAM_Cul_FitWidth,
         16777216.0f, 480, 0.75f * 8388608.0f},
        {"NaN aspect, fit width", 1.0f, 1.0f, std::nanf(""), 0, CAM_Cul_FitWidth, 640, 0, 320},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CAM_tdst_Camera cam;
        CAM_InitCamera(&cam);
        cam.f_Zoom = c.zoom;
        cam.f_ViewportFractionX = cam.f_ViewportFractionY = 1.0f;
        CAM_tdst_ViewSettings s{c.fitFlags, c.scale, c.freeAspect, c.aspectMode};
        EXPECT_EQ(CAM_SetupViewport(&s, &cam, 640, 480), 240);
        EXPECT_EQ(cam.f_ViewportWidth, c.viewportW);
        EXPECT_EQ(cam.f_ViewportHeight, c.viewportH);
        EXPECT_FLOAT_EQ(cam.f_XScale, c.xScale);
    }
}

TEST_F(CameraTest, EngineAxesBecomeCameraAxes)
{
    RecordedDisplay rd;
    MATH_tdst_Matrix m = {};
    MATH_SetIdentityMatrix(&m);
    m.T = {1, 2, 3};
    m.lType = MATH_Cul_TypeTranslation;
    CAM_SetFromObjectMatrix(rd.display, &m);
    const MATH_tdst_Matrix& c = rd.display->st_Camera.st_Matrix;
    EXPECT_EQ(c.I.x, -1.0f);
    EXPECT_EQ(c.J.z, -1.0f) << "J' = -K";
    EXPECT_EQ(c.K.y, -1.0f) << "K' = -J";
    EXPECT_EQ(c.I.y, 0.0f);
    EXPECT_EQ(c.J.y, 0.0f);
    EXPECT_EQ(c.K.z, 0.0f);
    // The position is carried over unchanged; only the axes are rearranged.
    EXPECT_EQ(c.T.z, 3.0f);
    // The input was a plain translation, but the new axes are no longer the identity, so the type
    // has to gain the rotation flag.
    EXPECT_TRUE(c.lType & MATH_Cul_TypeRotation);

    // The view matrix takes the camera's own position to the origin and a
    // point ahead of it (along K') to positive depth.
    CAM_ComputeViewMatrix(&rd.display->st_Camera);
    // K' is (0, -1, 0), so five units ahead of (1, 2, 3) is (1, 2 - 5, 3). In view space that must
    // come out as x 0, y 0 and depth 5.
    MATH_tdst_Vector ahead = {1, -3, 3}, out;  // T + 5 K'
    MATH_TransformPoint(&out, &rd.display->st_Camera.st_InverseMatrix, &ahead);
    EXPECT_NEAR(out.x, 0.0f, 1e-5f);
    EXPECT_NEAR(out.y, 0.0f, 1e-5f);
    EXPECT_NEAR(out.z, 5.0f, 1e-5f);
}

TEST_F(CameraTest, ScreenPointsToViewAndWorld)
{
    CAM_tdst_Camera cam;
    CAM_InitCamera(&cam);
    cam.f_ViewportFractionX = cam.f_ViewportFractionY = 1.0f;
    CAM_tdst_ViewSettings s{0, 1.0f, 1.0f, 2};
    CAM_SetupViewport(&s, &cam, 640, 480);
    // A point 160 pixels right of the centre and 80 above it, at depth 2. Both scales are 320
    // here, so view x is 160 * 2 / 320 = 1 and view y is 0.5.
    MATH_tdst_Vector p = {320 + 160, 240 - 80, 2.0f}, view, world;
    CAM_ScreenToView(&cam, &view, &p);
    EXPECT_FLOAT_EQ(view.x, 160 * 2.0f / 320);
    EXPECT_FLOAT_EQ(view.y, 80 * 2.0f / 320) << "screen y grows downwards";
    EXPECT_EQ(view.z, 2.0f);
    CAM_ScreenToWorld(&cam, &world, &p);
    // The default camera: I = (1,0,0), J = (0,0,-1), K = (0,1,0) at (0,-20,2);
    // the screen y difference is taken downwards here.
    EXPECT_FLOAT_EQ(world.x, 1.0f);
    // Depth 2 along K takes y from -20 to -18. The downward difference is -80 * 2 / 320 = -0.5,
    // and along J, which points to -z, it raises z from 2 to 2.5.
    EXPECT_FLOAT_EQ(world.y, -20.0f + 2.0f);
    EXPECT_FLOAT_EQ(world.z, 2.0f + 0.5f);

    // The pixel offset is added to the distance from the centre before scaling: (160 + 160) * 2 /
    // 320 = 2.
    cam.l_PixelOffsetX = 160;
    CAM_ScreenToViewOffset(&cam, &view, &p);
    EXPECT_FLOAT_EQ(view.x, 320 * 2.0f / 320);
}

TEST_F(CameraTest, SidePlanes)
{
    CAM_tdst_Camera cam;
    CAM_InitCamera(&cam);
    const float h = std::sqrt(0.5f);
    // The default side planes lean by 45 degrees, so their unit normals have two parts of
    // sqrt(0.5), about 0.707. Planes 0 and 1 bound y, planes 2 and 3 bound x.
    EXPECT_NEAR(cam.ast_SidePlanes[0].y, h, 1e-2f);
    EXPECT_NEAR(cam.ast_SidePlanes[0].z, h, 1e-2f);
    EXPECT_NEAR(cam.ast_SidePlanes[2].x, -h, 1e-2f);
    // With the flags cleared the planes no longer lean: the normals lie straight along x or y with
    // no depth part, so the sides run parallel as in a box. The planes change when they are
    // computed again, not when the flags are set.
    cam.ul_Flags = 0;
    CAM_ComputeFrustumPlanes(&cam);
    EXPECT_EQ(cam.ast_SidePlanes[1].y, -1.0f);
    EXPECT_EQ(cam.ast_SidePlanes[3].x, 1.0f);
    EXPECT_EQ(cam.ast_SidePlanes[3].z, 0.0f);
}

}  // namespace

namespace
{

TEST(CameraMath, BlendClampsAndRotationOnlyDropsTheRest)
{
    const MATH_tdst_Vector a = {1, 2, 3}, b = {5, 6, 7};
    // The values outside 0 to 1 show the clamping: without it, t = -1 would give x = 1 - 4 = -3
    // and t = 2 would give 1 + 8 = 9.
    const struct
    {
        float t;
        MATH_tdst_Vector expected;
    } cases[] = {{-1.0f, a}, {0.0f, a}, {0.5f, {3, 4, 5}}, {1.0f, b}, {2.0f, b}};
    for (const auto& c : cases)
    {
        MATH_tdst_Vector out;
        MATH_BlendVector(&out, &a, &b, c.t);
        EXPECT_EQ(out.x, c.expected.x) << c.t;
        EXPECT_EQ(out.z, c.expected.z) << c.t;
    }

    MATH_tdst_Matrix src = {};
    MATH_MakeRotationZ(&src, 0.5f, true);
    src.T = {1, 2, 3};
    src.Sx = src.Sy = src.Sz = 2.0f;
    src.lType |= MATH_Cul_TypeTranslation | MATH_Cul_TypeScale | 0x40;
    // The target starts as a full copy, so the zeros checked below must have been written by the
    // call and cannot be left over from an empty matrix.
    MATH_tdst_Matrix dst = src;
    MATH_CopyRotationOnly(&dst, &src);
    EXPECT_EQ(dst.I.x, src.I.x);
    EXPECT_EQ(dst.T.y, 0.0f);
    // The scale fields become 0, not 1; with the scale flag cleared as well, a reader should go by
    // the type before using them.
    EXPECT_EQ(dst.Sx, 0.0f);
    EXPECT_EQ(dst.lType & (MATH_Cul_TypeTranslation | MATH_Cul_TypeScale), 0u);
    EXPECT_TRUE(dst.lType & MATH_Cul_TypeRotation);
    EXPECT_TRUE(dst.lType & 0x40) << "other flags kept";
    EXPECT_NEAR(MATH_f_Tan(float(M_PI / 4)), 1.0f, 1e-6f);
}

}  // namespace
