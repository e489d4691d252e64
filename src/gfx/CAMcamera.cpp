// Matrix stack, camera defaults, viewport and projection set-up, view matrix,
// side planes and screen conversions.

#include "gfx/CAMcamera.h"

#include <cmath>

#include "gfx/GDIdisplay.h"
#include "sdk/MATHs/MATHfast.h"

// Carries positions between object, world, view and screen space for one display. The matrix stack
// composes object matrices over a base, and its top goes to the driver. The camera matrix is
// inverted into the view matrix, while the viewport set-up turns screen size, zoom and field of
// vision into the projection scales that the screen conversions divide by. The conversions
// therefore need CAM_SetupViewport to have run with nonzero viewport fractions, and a changed
// camera matrix needs CAM_ComputeViewMatrix before its inverse is read.
const float CAM_gaf_AspectRatios[7] = {1.0f, 1.0f, 0.75f, 0.5625f, 0.875f, 0.81f, 0.7f};

// Matrix stack.

int32_t GDI_InitMatrixStack(GDI_tdst_MatrixStack* stack)
{
    if (!stack) return 0;
    stack->uw_Capacity = GDI_Cuw_MatrixStackCapacity;
    stack->ast_Matrices[0].lType = 0;
    MATH_SetIdentityMatrix(&stack->ast_Matrices[0]);
    stack->uw_Depth = 0;
    stack->uw_SavedDepth = 0;
    stack->pst_Top = &stack->ast_Matrices[0];
    return GDI_Cuw_MatrixStackCapacity;
}

void GDI_FreeMatrixStack(GDI_tdst_MatrixStack* stack)
{
    // The matrices lie inside the struct, so there is no memory to release. Capacity 0 makes both
    // GDI_PushMatrix and GDI_ResetMatrixStack refuse.
    if (stack) stack->uw_Capacity = 0;
}

void GDI_ResetMatrixStack(GDI_tdst_MatrixStack* stack, const MATH_tdst_Matrix* base)
{
    if (!stack || !stack->uw_Capacity) return;
    if (!base)
    {
        stack->ast_Matrices[0].lType = 0;
        MATH_SetIdentityMatrix(&stack->ast_Matrices[0]);
    }
    else if (base != &stack->ast_Matrices[0])
    {
        stack->ast_Matrices[0] = *base;
    }
    stack->uw_Depth = 0;
    stack->pst_Top = &stack->ast_Matrices[0];
}

int32_t GDI_PushMatrix(GDI_tdst_MatrixStack* stack, const MATH_tdst_Matrix* matrix)
{
    // Refuses at depth 14 (14 + 2 >= 16), so the highest slot a push fills is 14.
    if (stack->uw_Depth + 2 >= stack->uw_Capacity) return 0;
    MATH_tdst_Matrix* top = stack->pst_Top + 1;
    MATH_MulMatrixMatrix(top, matrix, stack->pst_Top);
    top->w = 1.0f;
    stack->pst_Top = top;
    return ++stack->uw_Depth;
}

int32_t GDI_RestoreMatrix(GDI_tdst_MatrixStack* stack)
{
    if (!stack->uw_Depth) return 0;
    --stack->pst_Top;
    // The old depth is answered, so dropping the last pushed matrix gives 1 and only an untouched
    // base gives 0.
    return stack->uw_Depth--;
}

// Goes back to the base without discarding the pushed matrices. There is one saved depth, so these
// calls do not nest, and a push before GDI_MatrixStack_LeaveBase overwrites slot 1 and up, which
// LeaveBase would then bring back changed.
void GDI_MatrixStack_EnterBase(GDI_tdst_MatrixStack* stack)
{
    stack->uw_SavedDepth = stack->uw_Depth;
    stack->uw_Depth = 0;
    stack->pst_Top = &stack->ast_Matrices[0];
}

void GDI_MatrixStack_LeaveBase(GDI_tdst_MatrixStack* stack)
{
    stack->uw_Depth = stack->uw_SavedDepth;
    stack->pst_Top = &stack->ast_Matrices[stack->uw_Depth];
}

void GDI_SetCurrentMatrixToTop(GDI_tdst_DisplayData* display)
{
    display->st_Camera.pst_CurrentMatrix = display->st_MatrixStack.pst_Top;
    display->st_Driver.pfn_SetMatrix(display->st_MatrixStack.pst_Top);
}

// Camera.

void CAM_InitCamera(CAM_tdst_Camera* c)
{
    c->ul_Flags = CAM_Cul_Perspective;
    c->f_NearPlane = 1.0f;
    c->f_FarPlane = 500000.0f;
    c->f_FieldOfVision = float(M_PI / 2);
    c->f_Zoom = 1.0f;
    c->f_XScale = 1.0f;
    c->f_YScale = 1.0f;
    c->f_ViewportFractionX = 0.0f;
    c->f_ViewportFractionY = 0.0f;
    c->f_OrthoSize = 10.0f;
    c->f_OrthoScale = 1.0f;
    MATH_tdst_Matrix& m = c->st_Matrix;
    m.lType = 0;
    MATH_SetIdentityMatrix(&m);
    MATH_InitVector(&m.J, 0.0f, 0.0f, -1.0f);
    MATH_InitVector(&m.K, 0.0f, 1.0f, 0.0f);
    MATH_InitVector(&m.T, 0.0f, -20.0f, 2.0f);
    m.lType = MATH_Cul_TypeTranslation | MATH_Cul_TypeRotation;
    c->st_InverseMatrix.lType = 0;
    MATH_SetIdentityMatrix(&c->st_InverseMatrix);
    c->st_ThirdMatrix.lType = 0;
    MATH_SetIdentityMatrix(&c->st_ThirdMatrix);
    // Needs the perspective flag and field of vision set above.
    CAM_ComputeFrustumPlanes(c);
}

namespace
{

// A viewport side truncated to whole pixels. A scale or zoom of 0 makes a
// side infinite and bad settings make it NaN: NaN and negative sides give 0,
// sides past 2^24 pixels are held there.
int32_t Pixels(float size)
{
    if (!(size > 0.0f)) return 0;
    return size < 16777216.0f ? int32_t(size) : 16777216;
}

float AspectOf(const CAM_tdst_ViewSettings* s, const CAM_tdst_Camera* c)
{
    if (!(c->ul_Flags & CAM_Cul_Perspective)) return 1.0f;
    if (s->l_AspectMode < 1 || s->l_AspectMode > 6) return s->f_FreeAspect;
    return CAM_gaf_AspectRatios[s->l_AspectMode];
}

}  // namespace

int32_t CAM_SetupViewport(const CAM_tdst_ViewSettings* s, CAM_tdst_Camera* c, int32_t W, int32_t H)
{
    const float e = AspectOf(s, c);
    // Worked case: 1920 x 1080, scale and zoom 1, aspect 0.75 give k = 0.75 and L = K = 1440.
    // Width-driven starts at 1440 x 1080 and FitWidth widens it to 1920 x 1440; height-driven
    // starts at 1920 x 1440 and FitHeight cuts it to 1440 x 1080.
    const float k = s->f_Scale * c->f_Zoom * e;
    const float L = float(H) / k;  // width matching the height
    const float K = float(W) * k;  // height matching the width
    const bool fitH = s->ul_FitFlags & CAM_Cul_FitHeight;
    const bool fitW = s->ul_FitFlags & CAM_Cul_FitWidth;
    const bool widthDriven = s->ul_FitFlags & CAM_Cul_WidthDriven;
    float w, h;
    if (widthDriven)
    {
        w = L;
        h = float(H);
        if (fitH && float(W) < w)
        {
            w = float(W);
            h = K;
        }
        else if (fitW && w < float(W))
        {
            w = float(W);
            h = K;
        }
    }
    else
    {
        w = float(W);
        h = K;
        if ((fitH && float(H) < h) || (fitW && h < float(H)))
        {
            h = float(H);
            w = L;
        }
    }
    // Halving whole pixels and doubling again below keeps the fitted size even. A fraction of 0
    // makes the projection scales 0 as well.
    const int32_t halfW = Pixels(float(Pixels(w)) * c->f_ViewportFractionX) / 2;
    const int32_t halfH = Pixels(float(Pixels(h)) * c->f_ViewportFractionY) / 2;
    c->f_ViewportWidth = float(2 * halfW);
    c->f_ViewportHeight = float(2 * halfH);
    // Without a fit flag the viewport is the whole screen, but the scales below still come from
    // halfW and halfH.
    if (!fitH && !fitW)
    {
        c->f_ViewportWidth = float(W);
        c->f_ViewportHeight = float(H);
    }
    const float u = float(halfW), v = float(halfH);
    float divisor;
    if (c->ul_Flags & CAM_Cul_Perspective)
        divisor = MATH_f_Tan(c->f_FieldOfVision * 0.5f);
    else
        divisor = c->f_OrthoScale * c->f_OrthoSize;
    // The aspect goes to one axis only, so pixels stay square: for 1440 x 1080 at 90 degrees and
    // 0.75, both scales are 540 when width-driven (0.75 * 720) and 720 otherwise (540 / 0.75).
    if (widthDriven)
    {
        c->f_XScale = e * u / divisor;
        c->f_YScale = v / divisor;
    }
    else
    {
        c->f_XScale = u / divisor;
        c->f_YScale = v / (e * divisor);
    }
    c->f_CenterX = float(W / 2);
    c->f_CenterY = float(H / 2);
    return H / 2;
}

// Inverts by transposing the axes, which holds only while they are orthogonal and of unit length;
// scale is not undone. The rotation must be written before the translation, because -T is rotated
// by the new axes.
void CAM_ComputeViewMatrix(CAM_tdst_Camera* c)
{
    const MATH_tdst_Matrix& m = c->st_Matrix;
    MATH_tdst_Matrix& v = c->st_InverseMatrix;
    MATH_InitVector(&v.I, m.I.x, m.J.x, m.K.x);
    MATH_InitVector(&v.J, m.I.y, m.J.y, m.K.y);
    MATH_InitVector(&v.K, m.I.z, m.J.z, m.K.z);
    v.Sx = v.Sy = v.Sz = 0.0f;
    v.lType = MATH_Cul_TypeTranslation | MATH_Cul_TypeRotation;
    MATH_tdst_Vector negT;
    MATH_NegVector(&negT, &m.T);
    MATH_RotateVectorNoScale(&v.T, &v, &negT);
    v.w = 1.0f;
}

void CAM_ComputeFrustumPlanes(CAM_tdst_Camera* c)
{
    MATH_tdst_Vector* p = c->ast_SidePlanes;
    if (c->ul_Flags & CAM_Cul_Perspective)
    {
        const float a = c->f_FieldOfVision * 0.5f;
        const float cs = MATH_f_FastCos(a), sn = MATH_f_FastSin(a);
        MATH_InitVector(&p[0], 0.0f, cs, sn);
        MATH_InitVector(&p[1], 0.0f, -cs, sn);
        MATH_InitVector(&p[2], -cs, 0.0f, sn);
        MATH_InitVector(&p[3], cs, 0.0f, sn);
    }
    else
    {
        MATH_InitVector(&p[0], 0.0f, 1.0f, 0.0f);
        MATH_InitVector(&p[1], 0.0f, -1.0f, 0.0f);
        MATH_InitVector(&p[2], -1.0f, 0.0f, 0.0f);
        MATH_InitVector(&p[3], 1.0f, 0.0f, 0.0f);
    }
}

void CAM_SetFromObjectMatrix(GDI_tdst_DisplayData* display, const MATH_tdst_Matrix* matrix)
{
    MATH_tdst_Matrix& m = display->st_Camera.st_Matrix;
    // Copied first so that matrix may be the camera's own matrix, whose axes are overwritten
    // below.
    MATH_tdst_Vector I = matrix->I, J = matrix->J, K = matrix->K;
    MATH_NegVector(&m.I, &I);
    MATH_NegVector(&m.J, &K);
    MATH_NegVector(&m.K, &J);
    m.Sx = m.Sy = m.Sz = 0.0f;
    m.T = matrix->T;
    m.w = 1.0f;
    m.lType = MATH_ComputeMatrixType(&m);
}

namespace
{

// Undoes the projection for a pixel offset from the screen centre: with an x scale of 720, 360
// pixels at depth 10 give x = 5. Orthographic offsets do not grow with depth.
void ScreenToView(const CAM_tdst_Camera* c, MATH_tdst_Vector* out, float x, float y, float depth)
{
    if (c->ul_Flags & CAM_Cul_Perspective)
        MATH_InitVector(out, x * depth / c->f_XScale, y * depth / c->f_YScale, depth);
    else
        MATH_InitVector(out, x / c->f_XScale, y / c->f_YScale, depth);
}

}  // namespace

void CAM_ScreenToWorld(const CAM_tdst_Camera* c, MATH_tdst_Vector* out, const MATH_tdst_Vector* p)
{
    MATH_tdst_Vector v;
    // Screen y is kept pointing down, as the camera matrix expects; the two view conversions below
    // flip it to point up.
    ScreenToView(c, &v, p->x - c->f_CenterX, p->y - c->f_CenterY, p->z);
    MATH_TransformPoint(out, &c->st_Matrix, &v);
}

void CAM_ScreenToView(const CAM_tdst_Camera* c, MATH_tdst_Vector* out, const MATH_tdst_Vector* p)
{
    ScreenToView(c, out, p->x - c->f_CenterX, c->f_CenterY - p->y, p->z);
}

void CAM_ScreenToViewOffset(const CAM_tdst_Camera* c, MATH_tdst_Vector* out, const MATH_tdst_Vector* p)
{
    float x = p->x, y = p->y;
    if (c->ul_Flags & CAM_Cul_Perspective)
    {
        x += float(c->l_PixelOffsetX);
        y += float(c->l_PixelOffsetY);
    }
    ScreenToView(c, out, x - c->f_CenterX, c->f_CenterY - y, p->z);
}
