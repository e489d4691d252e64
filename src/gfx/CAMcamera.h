#pragma once
// The camera of a display, its view settings and the display's matrix stack.
// At each frame start the view matrix is derived from the camera's object
// matrix and becomes the base of the stack, so pushing an object's global
// matrix gives the object-to-view matrix the driver's SetMatrix slot receives.

#include <cstdint>

#include "sdk/MATHs/MATHmatrix.h"

struct GDI_tdst_DisplayData;

constexpr uint32_t CAM_Cul_Perspective = 0x1;

/// Fit flags of the view settings.
constexpr uint32_t CAM_Cul_FitHeight = 0x1;
constexpr uint32_t CAM_Cul_FitWidth = 0x2;
constexpr uint32_t CAM_Cul_WidthDriven = 0x4;

/// How the viewport is fitted to the screen; part of the display data.
struct CAM_tdst_ViewSettings
{
    uint32_t ul_FitFlags;  ///< CAM_Cul_Fit* / CAM_Cul_WidthDriven
    float f_Scale;         ///< 1.0
    float f_FreeAspect;    ///< height over width for aspect modes outside 1..6; 1.0
    int32_t l_AspectMode;  ///< index into CAM_gaf_AspectRatios; 2
};

struct CAM_tdst_Camera
{
    uint32_t ul_Flags;  ///< CAM_Cul_Perspective, else orthographic
    float f_NearPlane;
    float f_FarPlane;
    float f_FieldOfVision;  ///< full horizontal angle, radians
    float f_Zoom;           ///< multiplies the view settings' scale
    float f_XScale, f_YScale;  ///< projection scales (CAM_SetupViewport)
    float f_CenterX, f_CenterY;  ///< screen centre in pixels
    float f_ViewportWidth, f_ViewportHeight;  ///< pixels, even
    float f_ViewportFractionX, f_ViewportFractionY;  ///< set by the world's view; 0 until then
    int32_t l_PixelOffsetX, l_PixelOffsetY;  ///< projection-centre offsets (CAM_ScreenToViewOffset)
    float f_OrthoSize, f_OrthoScale;  ///< their product is the orthographic half extent
    MATH_tdst_Vector ast_SidePlanes[4];  ///< normals of the top, bottom, left, right planes
    MATH_tdst_Matrix st_Matrix;        ///< camera to world
    MATH_tdst_Matrix st_InverseMatrix; ///< world to camera, derived from st_Matrix
    MATH_tdst_Matrix st_ThirdMatrix;   ///< identity; no behaviour here
    const MATH_tdst_Matrix* pst_CurrentMatrix;  ///< the matrix last handed to the driver's SetMatrix
};

/// Height over width by aspect mode 0..6.
extern const float CAM_gaf_AspectRatios[7];

constexpr uint16_t GDI_Cuw_MatrixStackCapacity = 16;

struct GDI_tdst_MatrixStack
{
    MATH_tdst_Matrix ast_Matrices[GDI_Cuw_MatrixStackCapacity];  ///< [0] is the base
    MATH_tdst_Matrix* pst_Top;
    uint16_t uw_Capacity;  ///< 16; 0 once freed
    uint16_t uw_Depth;     ///< matrices pushed above the base
    uint16_t uw_SavedDepth;  ///< depth kept by EnterBase for LeaveBase
};

// Matrix stack.
/// Capacity 16, identity base, depth 0; answers 16 (0 for null).
int32_t GDI_InitMatrixStack(GDI_tdst_MatrixStack* stack);
void GDI_FreeMatrixStack(GDI_tdst_MatrixStack* stack);
/// Base := base (identity when null), depth 0. Nothing for null or a freed stack.
void GDI_ResetMatrixStack(GDI_tdst_MatrixStack* stack, const MATH_tdst_Matrix* base);
/// New top = matrix then the old top. At most 14 matrices above the base:
/// answers 0 and pushes nothing when full, else the new depth.
int32_t GDI_PushMatrix(GDI_tdst_MatrixStack* stack, const MATH_tdst_Matrix* matrix);
/// Drops the top; answers the old depth, 0 at depth 0.
int32_t GDI_RestoreMatrix(GDI_tdst_MatrixStack* stack);
void GDI_MatrixStack_EnterBase(GDI_tdst_MatrixStack* stack);
void GDI_MatrixStack_LeaveBase(GDI_tdst_MatrixStack* stack);
/// Makes the stack's top the display's current matrix and hands it to the
/// driver's SetMatrix slot.
void GDI_SetCurrentMatrixToTop(GDI_tdst_DisplayData* display);

// Camera.
void CAM_InitCamera(CAM_tdst_Camera* camera);
/// Viewport size, projection scales and centre from the screen size; answers height / 2.
int32_t CAM_SetupViewport(const CAM_tdst_ViewSettings* settings, CAM_tdst_Camera* camera, int32_t width,
                          int32_t height);
void CAM_ComputeViewMatrix(CAM_tdst_Camera* camera);
void CAM_ComputeFrustumPlanes(CAM_tdst_Camera* camera);
/// Camera object matrix from an engine matrix: axes I, J, K become -I, -K, -J.
void CAM_SetFromObjectMatrix(GDI_tdst_DisplayData* display, const MATH_tdst_Matrix* matrix);
/// point = (screen x, screen y, depth).
void CAM_ScreenToWorld(const CAM_tdst_Camera* camera, MATH_tdst_Vector* out, const MATH_tdst_Vector* point);
void CAM_ScreenToView(const CAM_tdst_Camera* camera, MATH_tdst_Vector* out, const MATH_tdst_Vector* point);
void CAM_ScreenToViewOffset(const CAM_tdst_Camera* camera, MATH_tdst_Vector* out, const MATH_tdst_Vector* point);
