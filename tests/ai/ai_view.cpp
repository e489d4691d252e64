// View functions over a real world view with a display: cameras, focales,
// projection to the screen and back, adding views, the outside test.

#include <gtest/gtest.h>

#include <cmath>

#include "ai/AIhandles.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFview.h"
#include "anim/EVEplay.h"
#include "engine/OBJects/OBJBoundingvolume.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/WORld/WORworld.h"
#include "gfx/CAMcamera.h"
#include "gfx/GDIdisplay.h"
#include "gfx/GDIdriver.h"
#include "gfx/GDIscatter.h"
#include "sdk/MATHs/MATHinit.h"
#include "support/AITestActors.h"

using namespace kootest;

namespace
{
// Exercises the script functions that work on a world's views, using a real world and a display
// whose driver counts its SetView calls. The fixture sets up the viewport and camera, makes the
// display the main one and the world current, then zeroes both counters. Tests either call a
// function directly with a view index or assemble a script, run it and read its answers from the
// AI stack. The display, world and event pointers are process-wide globals, so TearDown restores
// or clears them before the next test.
int s_SetViews = 0;
int s_Updates = 0;
void CountSetView(CAM_tdst_Camera*)
{
    ++s_SetViews;
}
void CountUpdate(WOR_tdst_View*)
{
    ++s_Updates;
}

class AIView : public AITest
{
protected:
    void SetUp() override
    {
        AITest::SetUp();
        MATH_Init();
        m_Display = GDI_CreateDisplayData();
        // The driver starts as the null driver with only SetView replaced, so a count in
        // s_SetViews can come from nothing but a SetView call.
        GDI_tdst_Driver driver = GDI_gst_NullDriver;
        driver.pfn_SetView = &CountSetView;
        ASSERT_EQ(GDI_InstallDriver(m_Display, &driver, GDI_Cul_DriverVersion), 1);
        m_Display->l_ScreenWidth = 640;
        m_Display->l_ScreenHeight = 480;
        // The fractions the world's view gives the camera: the whole screen.
        m_Display->st_Camera.f_ViewportFractionX = m_Display->st_Camera.f_ViewportFractionY = 1.0f;
        // The viewport fractions must be set by now. The two checks after this call stop the setup
        // if the width or the X scale stays zero, because the projection tests need both.
        CAM_SetupViewport(&m_Display->st_ViewSettings, &m_Display->st_Camera, 640, 480);
        ASSERT_GT(m_Display->st_Camera.f_ViewportWidth, 0.0f);
        ASSERT_NE(m_Display->st_Camera.f_XScale, 0.0f);
        MATH_tdst_Matrix identity;
        MATH_SetIdentityMatrix(&identity);
        CAM_SetFromObjectMatrix(m_Display, &identity);
        // The view matrix is computed only once the camera matrix is in place. CameraPoint reads
        // that same camera matrix, so test points and projection share one placement.
        CAM_ComputeViewMatrix(&m_Display->st_Camera);
        m_SavedMain = WOR_gpst_MainDisplay;
        m_SavedCurrent = GDI_gpst_CurrentDisplay;
        WOR_gpst_MainDisplay = m_Display;
        m_World = WOR_World_Alloc();
        WOR_World_Init(m_World, 16, false);
        WOR_gpst_CurrentWorld = m_World;
        s_SetViews = s_Updates = 0;
    }
    void TearDown() override
    {
        // Objects go while the world still exists, and the current-world pointer is cleared before
        // the world it names is freed.
        for (OBJ_tdst_GameObject* o : m_Objects) OBJ_GameObject_Remove(o, false);
        WOR_gpst_CurrentWorld = nullptr;
        WOR_World_Free(m_World);
        WOR_gpst_MainDisplay = m_SavedMain;
        GDI_gpst_CurrentDisplay = m_SavedCurrent;
        GDI_DestroyDisplayData(m_Display);
        EVE_gb_WorldPass = false;
        EVE_gpst_CurrentEvent = nullptr;
        EVE_gpst_CurrentParam = nullptr;
        AITest::TearDown();
    }
    // The view array is untyped in the world, hence the cast. The index is not checked, so pass
    // only views the world has.
    WOR_tdst_View* View(int i) { return static_cast<WOR_tdst_View*>(m_World->pst_Views) + i; }
    /// The world point at camera-space (x, y, z).
    MATH_tdst_Vector CameraPoint(float x, float y, float z)
    {
        const MATH_tdst_Vector local{x, y, z};
        MATH_tdst_Vector w;
        MATH_TransformPoint(&w, &m_Display->st_Camera.st_Matrix, &local);
        return w;
    }
    OBJ_tdst_GameObject* Object()
    {
        m_Objects.push_back(OBJ_GameObject_Create(0));
        return m_Objects.back();
    }
    template <typename T>
    T Run1(AINodeAssembler& a)
    {
        RunToEnd(a.Finish());
        return Top<T>();
    }

    GDI_tdst_DisplayData* m_Display = nullptr;
    void* m_SavedMain = nullptr;
    GDI_tdst_DisplayData* m_SavedCurrent = nullptr;
    WOR_tdst_World* m_World = nullptr;
    std::vector<OBJ_tdst_GameObject*> m_Objects;
};

// The running actor becomes the camera of the given view, and the answer is the camera it
// replaces: 0 on the first call, then a when b takes over. 0x30d8 reads the new camera back.
TEST_F(AIView, SetCameraAnswersThePreviousCamera)
{
    OBJ_tdst_GameObject* a = Actor();
    OBJ_tdst_GameObject* b = Actor();
    RunAs(a);
    AINodeAssembler s;
    s.Const(0).Func(0x30d4);
    RunToEnd(s.Finish());
    EXPECT_EQ(AI_Word(AI_gast_StackDesc[0].p_Value), 0) << "no camera before";
    RunAs(b);
    AINodeAssembler t;
    t.Const(0).Func(0x30d4).Const(0).Func(0x30d8);
    AI_ResetRegisters();
    RunAs(b);
    RunToEnd(t.Finish());
    EXPECT_EQ(AI_Word(AI_gast_StackDesc[0].p_Value), int32_t(AI_ObjectToValue(a)));
    EXPECT_EQ(Top<uint32_t>(), AI_ObjectToValue(b));
    // The view must not keep pointing at an actor while the fixture takes everything down.
    View(0)->pst_CameraObject = nullptr;
}

TEST_F(AIView, AnUnchangedFocaleCallsNothingAndAChangedOneReachesTheCamera)
{
    View(0)->pfn_Update = &CountUpdate;
    // Reading the value back instead of writing a literal makes the comparison exact, whatever
    // value the view starts with.
    const float current = View(0)->f_ViewValue;
    AI_EvalFunc_VIEWSetFocale_C(0, current);
    EXPECT_EQ(s_Updates, 0);
    EXPECT_EQ(s_SetViews, 0);
    // Starting from no current display shows that the call itself makes the view's display
    // current.
    GDI_gpst_CurrentDisplay = nullptr;
    AI_EvalFunc_VIEWSetFocale_C(0, 1.2f);
    EXPECT_EQ(s_Updates, 1);
    EXPECT_EQ(s_SetViews, 1);
    EXPECT_EQ(m_Display->st_Camera.f_FieldOfVision, 1.2f);
    EXPECT_EQ(GDI_gpst_CurrentDisplay, m_Display);
    EXPECT_EQ(AI_EvalFunc_VIEWGetFocale_C(0), 1.2f);
}

// In a world pass with a running event the value is blended by the event time: 1.0 + 0.25 * (2.0 -
// 1.0) = 1.25. Outside a world pass, or with a duration of 0, the end value 2.0 is taken at once.
TEST_F(AIView, FocaleBlendFollowsTheRunningEvent)
{
    // Static: the running-event pointers outlive the test body until TearDown.
    static EVE_tdst_Event event;
    // A static keeps its contents if the test is repeated in one process, so it is reset here.
    event = EVE_tdst_Event{};
    event.uw_Duration = 60;
    static EVE_tdst_TrackParams params;
    params = EVE_tdst_TrackParams{};
    params.f_Time = 0.25f;
    EVE_gpst_CurrentEvent = &event;
    EVE_gpst_CurrentParam = &params;
    const struct
    {
        bool pass;
        uint16_t duration;
        float expected;
    } cases[] = {{true, 60, 1.25f}, {false, 60, 2.0f}, {true, 0, 2.0f}};
    for (const auto& c : cases)
    {
        // 0.5 is none of the expected results, so a call that wrote nothing would fail.
        View(0)->f_ViewValue = 0.5f;
        EVE_gb_WorldPass = c.pass;
        event.uw_Duration = c.duration;
        AI_EvalFunc_VIEWSetFocaleBlend_C(0, 1.0f, 2.0f);
        EXPECT_FLOAT_EQ(View(0)->f_ViewValue, c.expected) << c.pass << " " << c.duration;
    }
}

TEST_F(AIView, ProjectionOfTheCentreBehindAndBack)
{
    MATH_tdst_Vector s{};
    const MATH_tdst_Vector centre = CameraPoint(0, 0, 4);
    AI_EvalFunc_VIEWPointToScreen_C(0, &centre, &s);
    EXPECT_NEAR(s.x, 0.5f, 1e-5f);
    EXPECT_NEAR(s.y, 0.5f, 1e-5f);
    // The third screen value is the reciprocal of the depth: a depth of 4 gives 0.25.
    EXPECT_NEAR(s.z, 0.25f, 0.25f * 1e-3f);
    const MATH_tdst_Vector behind = CameraPoint(1, 1, -3);
    AI_EvalFunc_VIEWPointToScreen_C(0, &behind, &s);
    EXPECT_EQ(s.x, GDI_Cf_BehindCamera);
    EXPECT_EQ(s.y, GDI_Cf_BehindCamera);
    EXPECT_EQ(s.z, GDI_Cf_BehindCamera);

    const MATH_tdst_Vector points[] = {CameraPoint(1, 2, 10), CameraPoint(-3, 0.5f, 7), CameraPoint(0.2f, -1, 2.5f)};
    for (const MATH_tdst_Vector& p : points)
    {
        AI_EvalFunc_VIEWPointToScreen_C(0, &p, &s);
        // The way back takes the depth itself, so the reciprocal is undone: 0.1 becomes 10.
        const MATH_tdst_Vector screen{s.x, s.y, 1.0f / s.z};
        MATH_tdst_Vector back{};
        AI_EvalFunc_VIEWScreenToPoint_C(0, &screen, &back);
        // The tolerance grows with the distance from the origin, as float error does. A point
        // about 10 units away is allowed about 0.011, and the added 1 keeps the tolerance above
        // zero near the origin.
        const float scale = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z) + 1.0f;
        EXPECT_NEAR(back.x, p.x, 1e-3f * scale);
        EXPECT_NEAR(back.y, p.y, 1e-3f * scale);
        EXPECT_NEAR(back.z, p.z, 1e-3f * scale);
    }
}

TEST_F(AIView, AddReusesADeactivatedViewAndCopiesTheDisplayOfViewZero)
{
    AINodeAssembler a;
    for (int i = 0; i < 5; ++i) a.Const(i);
    a.Func(0x30d5);
    EXPECT_EQ(Run1<int32_t>(a), 1);
    // Clearing the display shows that the second add fills it in again rather than finding the old
    // pointer.
    View(1)->pst_Display = nullptr;
    AINodeAssembler d;
    d.Const(1).Func(0x30d6);
    RunToEnd(d.Finish());
    EXPECT_EQ(View(1)->pfn_Update, nullptr);
    EXPECT_EQ(View(1)->uc_Flags & 1, 0);
    AI_ResetRegisters();
    AINodeAssembler b;
    for (int i = 0; i < 5; ++i) b.Const(i);
    b.Func(0x30d5).Const(1).Func(0x30e0).Const(1).Func(0x30e1);
    RunToEnd(b.Finish());
    // Three answers remain: the index of the reused view, then one from each of the two size
    // queries.
    ASSERT_EQ(AI_gi_StackDepth, 3);
    EXPECT_EQ(AI_Word(AI_gast_StackDesc[0].p_Value), 1);
    EXPECT_EQ(View(1)->pst_Display, m_Display);
    EXPECT_EQ(AI_Word(AI_gast_StackDesc[1].p_Value), 640);
    EXPECT_EQ(AI_Word(AI_gast_StackDesc[2].p_Value), 640);
}

// With no update callback the test must still answer from the camera: 10 units ahead is inside,
// while 10 behind or 200 to the side is outside.
TEST_F(AIView, OutsideTestSkipsTheMissingCallbackOfADeactivatedView)
{
    OBJ_tdst_GameObject* o = Object();
    OBJ_BV_SetTypeWord(o->pst_BV, OBJ_Cul_BVSphereWord);
    o->pst_BV->st_GMax.x = 0.5f;
    View(0)->pfn_Update = nullptr;
    const struct
    {
        MATH_tdst_Vector at;
        int32_t outside;
    } cases[] = {{CameraPoint(0, 0, 10), 0}, {CameraPoint(0, 0, -10), 1}, {CameraPoint(200, 0, 10), 1}};
    for (const auto& c : cases)
    {
        OBJ_pst_GetAbsoluteMatrix(o)->T = c.at;
        EXPECT_EQ(AI_EvalFunc_VIEWIsObjectOutside_C(o, 0), c.outside) << c.at.x << " " << c.at.z;
    }
}

TEST_F(AIView, WithoutCurrentWorldAndPastTheViews)
{
    AINodeAssembler bad;
    bad.Const(3).Func(0x30da);
    EXPECT_EQ(RunFatal(bad.Finish()), "AI function 0x30DA: view 3 is outside the world's views (function 0x00000000)");
    AI_ResetRegisters();

    WOR_gpst_CurrentWorld = nullptr;
    AINodeAssembler a;
    a.Const(0).Func(0x30da).Const(0).Func(0x30d8).Const(0).Func(0x30e0);
    // The five arguments must be taken off the stack even without a world, or the depth would not
    // be 5 at the end.
    for (int i = 0; i < 5; ++i) a.Const(i);
    a.Func(0x30d5).Func(0x1f5b);
    RunToEnd(a.Finish());
    ASSERT_EQ(AI_gi_StackDepth, 5);
    EXPECT_EQ(AI_FloatOf(AI_gast_StackDesc[0].p_Value), 0.0f);
    EXPECT_EQ(AI_Word(AI_gast_StackDesc[1].p_Value), 0);
    EXPECT_EQ(AI_Word(AI_gast_StackDesc[2].p_Value), 0);
    EXPECT_EQ(AI_Word(AI_gast_StackDesc[3].p_Value), -1) << "VIEWAdd creates nothing";
    EXPECT_EQ(AI_Word(AI_gast_StackDesc[4].p_Value), -1) << "ReturnMinusOne";
    WOR_gpst_CurrentWorld = m_World;
}
}  // namespace
