// AI view functions: cameras, focales, viewports, projection to the screen
// and back, and the outside test of the views of the current world.

#include "ai/functions/AIFview.h"

#include <cstdio>

#include "ai/AIhandler.h"
#include "ai/functions/AIfunctions.h"
#include "anim/EVEplay.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/WORld/WORcull.h"
#include "engine/WORld/WORworld.h"
#include "gfx/CAMcamera.h"
#include "gfx/GDIdisplay.h"
#include "gfx/GDIscatter.h"

namespace
{
/// The view of the current world, null without one; fatal past its views.
WOR_tdst_View* View(int32_t index, uint16_t id)
{
    WOR_tdst_World* world = WOR_gpst_CurrentWorld;
    if (!world) return nullptr;
    // The sign is tested first, because a negative index cast to uint32_t turns into a huge
    // number, -1 giving 4294967295. A world whose view array is null takes the same fatal path as
    // a bad index.
    if (index < 0 || uint32_t(index) >= world->ul_NbViews || !world->pst_Views) [[unlikely]]
    {
        char what[48];
        std::snprintf(what, sizeof what, "view %d is outside the world's views", index);
        AI_FunctionFatal(id, what);
    }
    // The cast comes before the addition, so that the index steps over whole views.
    return static_cast<WOR_tdst_View*>(world->pst_Views) + index;
}

/// Runs the view's update callback; a deactivated view has none.
void Update(WOR_tdst_View* view)
{
    if (view->pfn_Update) view->pfn_Update(view);
}

// Stores the focale in the view, then carries it to the display's camera and from there to the
// driver. The comparison is exact, so a repeated value also leaves the current display as it was.
// A view without a display keeps the new value, but no camera receives it.
void SetFocale(WOR_tdst_View* view, float focale)
{
    if (!view || view->f_ViewValue == focale) return;
    view->f_ViewValue = focale;
    Update(view);
    auto* d = static_cast<GDI_tdst_DisplayData*>(view->pst_Display);
    if (!d) return;
    d->st_Camera.f_FieldOfVision = focale;
    // Runs after the new field of vision is in the camera, and the driver is given that camera
    // only once its viewport is set up.
    CAM_SetupViewport(&d->st_ViewSettings, &d->st_Camera, d->l_ScreenWidth, d->l_ScreenHeight);
    GDI_gpst_CurrentDisplay = d;
    d->st_Driver.pfn_SetView(&d->st_Camera);
}

/// The camera projections go through: the display's camera.
CAM_tdst_Camera* Camera(WOR_tdst_View* view)
{
    auto* d = view ? static_cast<GDI_tdst_DisplayData*>(view->pst_Display) : nullptr;
    return d ? &d->st_Camera : nullptr;
}
}  // namespace

OBJ_tdst_GameObject* AI_EvalFunc_VIEWSetCamera_C(OBJ_tdst_GameObject* object, int32_t index)
{
    WOR_tdst_View* view = View(index, 0x30d4);
    if (!view) return nullptr;
    // Null is accepted as the new camera: the view then has no camera object, and PrepareView in
    // the zone functions answers null for it.
    OBJ_tdst_GameObject* previous = view->pst_CameraObject;
    view->pst_CameraObject = object;
    return previous;
}

OBJ_tdst_GameObject* AI_EvalFunc_VIEWGetCamera_C(int32_t index)
{
    WOR_tdst_View* view = View(index, 0x30d8);
    return view ? view->pst_CameraObject : nullptr;
}

void AI_EvalFunc_VIEWSetFocale_C(int32_t index, float focale)
{
    SetFocale(View(index, 0x30d9), focale);
}

float AI_EvalFunc_VIEWGetFocale_C(int32_t index)
{
    WOR_tdst_View* view = View(index, 0x30da);
    return view ? view->f_ViewValue : 0.0f;
}

void AI_EvalFunc_VIEWSetFocaleBlend_C(int32_t index, float from, float to)
{
    // Looked up before the event is examined, so a bad index is fatal outside an event as well.
    WOR_tdst_View* view = View(index, 0x30e6);
    float focale = to;
    const EVE_tdst_Event* event = EVE_gpst_CurrentEvent;
    // The duration counts sixtieths of the unit of f_Time. With a duration of 120 and f_Time at
    // 0.5 the share is 0.5 / 2 = 0.25, so a run from 0.8 to 1.2 gives 0.9. The test for a non-zero
    // duration guards the division; the share is not clamped to 0..1.
    if (EVE_gb_WorldPass && event && event->uw_Duration && EVE_gpst_CurrentParam)
        focale = from + EVE_gpst_CurrentParam->f_Time / (float(event->uw_Duration) / 60.0f) * (to - from);
    SetFocale(view, focale);
}

void AI_EvalFunc_VIEWSetViewportPos_C(int32_t index, const MATH_tdst_Vector* position)
{
    // Entries 0 and 1 of the viewport are its position, 2 and 3 its size; the size is handed back
    // unchanged and the z of the vector is ignored.
    if (WOR_tdst_View* v = View(index, 0x30db))
        WOR_SetViewport(v, position->x, position->y, v->af_Viewport[2], v->af_Viewport[3]);
}

void AI_EvalFunc_VIEWSetViewportSize_C(int32_t index, const MATH_tdst_Vector* size)
{
    if (WOR_tdst_View* v = View(index, 0x30dd))
        WOR_SetViewport(v, v->af_Viewport[0], v->af_Viewport[1], size->x, size->y);
}

namespace
{
// Projects one world point and turns the pixel result into shares of the viewport. With width 800
// and centre 400, pixel 600 becomes 200 / 800 + 0.5 = 0.75. The y axis is turned over: with height
// 600 and centre 300, pixel 450 becomes -150 / 600 + 0.5 = 0.25.
void Project(CAM_tdst_Camera* c, const MATH_tdst_Vector* point, MATH_tdst_Vector* out)
{
    // The projection call takes no matrix of its own, so the matrix is selected in the camera
    // first; this is why the camera cannot be const here.
    c->pst_CurrentMatrix = &c->st_InverseMatrix;
    MATH_tdst_Vector p;
    GDI_TransformProjectPoints(&p, point, 1, c);
    // The marker is passed on as it is, since scaling it by the viewport would give a value that
    // callers could no longer recognise.
    if (p.x == GDI_Cf_BehindCamera || p.y == GDI_Cf_BehindCamera)
    {
        *out = MATH_tdst_Vector{GDI_Cf_BehindCamera, GDI_Cf_BehindCamera, GDI_Cf_BehindCamera};
        return;
    }
    *out = MATH_tdst_Vector{(p.x - c->f_CenterX) / c->f_ViewportWidth + 0.5f,
                            (c->f_CenterY - p.y) / c->f_ViewportHeight + 0.5f, p.z};
}
}  // namespace

void AI_EvalFunc_VIEWPointToScreen_C(int32_t index, const MATH_tdst_Vector* point, MATH_tdst_Vector* out)
{
    if (CAM_tdst_Camera* c = Camera(View(index, 0x30df))) Project(c, point, out);
}

void AI_VIEWPointToScreenFromCameraObject(int32_t index, const MATH_tdst_Vector* point, MATH_tdst_Vector* out)
{
    WOR_tdst_View* view = View(index, 0x30df);
    auto* d = view ? static_cast<GDI_tdst_DisplayData*>(view->pst_Display) : nullptr;
    if (!d) return;
    Update(view);
    // A full copy by value, put back at the end. CAM_SetFromObjectMatrix works on the display, so
    // the projection has to borrow the display's own camera; a new early return below this line
    // would have to restore it too.
    const CAM_tdst_Camera kept = d->st_Camera;
    CAM_SetFromObjectMatrix(d, &view->st_Matrix);
    CAM_ComputeViewMatrix(&d->st_Camera);
    Project(&d->st_Camera, point, out);
    d->st_Camera = kept;
}

// Undoes the scaling of Project: with width 800 and centre 400, 0.75 becomes 0.25 * 800 + 400 =
// pixel 600. The z value is handed on unscaled. Without a view or display, out is left untouched.
void AI_EvalFunc_VIEWScreenToPoint_C(int32_t index, const MATH_tdst_Vector* screen, MATH_tdst_Vector* out)
{
    const CAM_tdst_Camera* c = Camera(View(index, 0x30e5));
    if (!c) return;
    const MATH_tdst_Vector pixel{(screen->x - 0.5f) * c->f_ViewportWidth + c->f_CenterX,
                                 c->f_CenterY - (screen->y - 0.5f) * c->f_ViewportHeight, screen->z};
    MATH_tdst_Vector local;
    // The result is relative to the camera; st_Matrix then takes it to the world, the opposite way
    // to the st_InverseMatrix that Project selects.
    CAM_ScreenToView(c, &local, &pixel);
    MATH_TransformPoint(out, &c->st_Matrix, &local);
}

// Places the display's camera from the freshly updated view, derives the culling planes and only
// then tests the object, because the test itself is given no view. The display's camera keeps this
// placement afterwards. A missing view, display or object gives 0, the same answer as an object
// that is not outside.
int32_t AI_EvalFunc_VIEWIsObjectOutside_C(OBJ_tdst_GameObject* object, int32_t index)
{
    WOR_tdst_View* view = View(index, 0x30e4);
    if (!view) return 0;
    Update(view);
    auto* d = static_cast<GDI_tdst_DisplayData*>(view->pst_Display);
    if (!d || !object) return 0;
    CAM_SetFromObjectMatrix(d, &view->st_Matrix);
    CAM_ComputeFrustumPlanes(&d->st_Camera);
    WOR_View_SetupFrustum(&d->st_Camera);
    return WOR_View_IsObjectOutside(object, 0) ? 1 : 0;
}

namespace
{
/// Adds a view (its five arguments are not read) with the display of view
/// 0; -1 without a current world.
AI_tdst_Node* AI_EvalFunc_VIEWAdd(AI_tdst_Node* node)
{
    AI_ResetFuncRegisters();
    // The arguments are dropped before the world is checked, so the value stack is left the same
    // on both ways out.
    AI_DropValues(5);
    WOR_tdst_World* world = WOR_gpst_CurrentWorld;
    if (!world)
    {
        AI_PushInt(-1);
        return node + 1;
    }
    const uint32_t index = WOR_AddView(world);
    // The array pointer is read after WOR_AddView, so that it is the array as that call leaves it,
    // even if the call had to move it.
    WOR_tdst_View* views = static_cast<WOR_tdst_View*>(world->pst_Views);
    views[index].pst_Display = views[0].pst_Display;
    AI_PushInt(int32_t(index));
    return node + 1;
}

// Clears bit 0 of the flags and removes the callback, so that Update does nothing for this view
// from then on. The view keeps its index, its display and its camera object.
void VIEWDeactivate(int32_t index)
{
    if (WOR_tdst_View* v = View(index, 0x30d6))
    {
        v->uc_Flags &= uint8_t(~1u);
        v->pfn_Update = nullptr;
    }
}

MATH_tdst_Vector VIEWGetViewportPos(int32_t index)
{
    const WOR_tdst_View* v = View(index, 0x30dc);
    return v ? MATH_tdst_Vector{v->af_Viewport[0], v->af_Viewport[1], 0.0f} : MATH_tdst_Vector{};
}

MATH_tdst_Vector VIEWGetViewportSize(int32_t index)
{
    const WOR_tdst_View* v = View(index, 0x30de);
    return v ? MATH_tdst_Vector{v->af_Viewport[2], v->af_Viewport[3], 0.0f} : MATH_tdst_Vector{};
}

/// Null vector where the projection writes nothing.
MATH_tdst_Vector VIEWPointToScreen(int32_t index, const MATH_tdst_Vector* point)
{
    MATH_tdst_Vector out{};
    AI_EvalFunc_VIEWPointToScreen_C(index, point, &out);
    return out;
}

MATH_tdst_Vector VIEWScreenToPoint(int32_t index, const MATH_tdst_Vector* screen)
{
    // Starts as the null vector, because the call writes nothing when there is no view or display.
    MATH_tdst_Vector out{};
    AI_EvalFunc_VIEWScreenToPoint_C(index, screen, &out);
    return out;
}

// The width belongs to the display and not to the view's viewport, so views that share a display,
// as VIEWAdd arranges, give the same answer.
int32_t VIEWGetDisplayWidth(int32_t index)
{
    const WOR_tdst_View* v = View(index, 0x30e0);
    const auto* d = v ? static_cast<const GDI_tdst_DisplayData*>(v->pst_Display) : nullptr;
    return d ? d->l_ScreenWidth : 0;
}

// Pushes -1 and takes no arguments off the value stack.
AI_tdst_Node* AI_EvalFunc_ReturnMinusOne(AI_tdst_Node* node)
{
    AI_ResetFuncRegisters();
    AI_PushInt(-1);
    return node + 1;
}

// Functions whose first parameter is the object go through AI_ObjHandler, other plain C functions
// through AI_Handler. Functions that take and return a node are entered directly and handle the
// value stack themselves.
const AI_tdst_FunctionRow kViewRows[] = {
    AI_ROW(0x1f5b, ReturnMinusOne, AI_EvalFunc_ReturnMinusOne),
    AI_ROW(0x2ee4, ReturnMinusOne, AI_EvalFunc_ReturnMinusOne),
    AI_ROW(0x2eeb, ReturnMinusOne, AI_EvalFunc_ReturnMinusOne),
    AI_ROW(0x30d4, VIEWSetCamera, AI_ObjHandler<AI_EvalFunc_VIEWSetCamera_C>),
    AI_ROW(0x30d5, VIEWAdd, AI_EvalFunc_VIEWAdd),
    AI_ROW(0x30d6, VIEWDeactivate, AI_Handler<VIEWDeactivate>),
    AI_ROW(0x30d8, VIEWGetCamera, AI_Handler<AI_EvalFunc_VIEWGetCamera_C>),
    AI_ROW(0x30d9, VIEWSetFocale, AI_Handler<AI_EvalFunc_VIEWSetFocale_C>),
    AI_ROW(0x30da, VIEWGetFocale, AI_Handler<AI_EvalFunc_VIEWGetFocale_C>),
    AI_ROW(0x30db, VIEWSetViewportPos, AI_Handler<AI_EvalFunc_VIEWSetViewportPos_C>),
    AI_ROW(0x30dc, VIEWGetViewportPos, AI_Handler<VIEWGetViewportPos>),
    AI_ROW(0x30dd, VIEWSetViewportSize, AI_Handler<AI_EvalFunc_VIEWSetViewportSize_C>),
    AI_ROW(0x30de, VIEWGetViewportSize, AI_Handler<VIEWGetViewportSize>),
    AI_ROW(0x30df, VIEWPointToScreen, AI_Handler<VIEWPointToScreen>),
    AI_ROW(0x30e0, VIEWGetDisplayWidth, AI_Handler<VIEWGetDisplayWidth>),
    AI_ROW(0x30e1, VIEWGetDisplayWidth, AI_Handler<VIEWGetDisplayWidth>),
    AI_ROW(0x30e4, VIEWIsObjectOutside, AI_ObjHandler<AI_EvalFunc_VIEWIsObjectOutside_C>),
    AI_ROW(0x30e5, VIEWScreenToPoint, AI_Handler<VIEWScreenToPoint>),
    AI_ROW(0x30e6, VIEWSetFocaleBlend, AI_Handler<AI_EvalFunc_VIEWSetFocaleBlend_C>),
    AI_ROW(0x3b02, ReturnMinusOne, AI_EvalFunc_ReturnMinusOne),
};
}  // namespace

// A const object at namespace scope is private to its source file by default; extern makes the
// table visible to the rest of the program.
extern const AI_tdst_FunctionTable AI_gst_ViewFunctions{"AIFview.cpp", kViewRows, sizeof kViewRows / sizeof kViewRows[0]};
