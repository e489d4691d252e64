// Special views asked for by message and run by the control track and the
// special-view track on the kit-built camera: where each kind puts the
// camera, when it ends, and what its end gives back.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>

#include "ai/AIhandles.h"
#include "ai/functions/AIFmath.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjorient.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIFtime.h"
#include "ai/functions/AIFview.h"
#include "scripts/camera/CAMcommon.h"
#include "scripts/camera/CAMprocs.h"
#include "scripts/hero/HeroVars.h"
#include "scripts/support/CameraHost.h"

using namespace camtest;
using cam::CameraVars;
using cam::ZoneVars;

namespace
{
typedef MATH_tdst_Vector V;

// A scene for one test: a camera with its scripts on, in a type-2 zone of focale 1.2, standing at
// (0, -6, 2) and looking along +y with view 0 at 1.2. That pose and focale are what a view has to
// give back when it ends.
struct Views
{
    explicit Views(std::function<void(CameraHost&)> content = {})
    {
        host = std::make_unique<CameraHost>();
        host->cameraScripts = true;
        host->camera.I(offsetof(CameraVars, mi_RequestedMode), 1);
        host->AddZone(0x3d00f001u, Words().I(offsetof(ZoneVars, mi_ZoneType), 2).F(offsetof(ZoneVars, mf_Focale), 1.2f));
        // Runs before Load, so walls and objects a test adds are in place when the world is built.
        if (content) content(*host);
        host->Load();
        cam = host->cameraObject;
        Hero().Set(hero::mb_InputEnabled, 1);
        Hero().Set(hero::mi_Action, 1);
        // Hands the camera its zone. The frame after it lets the camera take the message before
        // the pose below is set; in the other order that frame could move the camera off the pose
        // again.
        Send(112, 0, 0, {}, {}, host->zones[0]);
        host->Frame();
        const V at{0, -6, 2}, sight{0, 1, 0}, up{0, 0, 1};
        AI_EvalFunc_OBJSetPos_C(cam, &at);
        AI_EvalFunc_OBJSetSightUp_C(cam, &sight, &up);
        AI_EvalFunc_VIEWSetFocale_C(0, 1.2f);
    }
    ~Views()
    {
        // The time scale and the view's camera are set without reference to this scene, so they
        // would carry over into the next test. The body of a destructor runs before the members
        // go, so view 0 lets go of the camera while the host still exists.
        AI_EvalFunc_TIMESetScale_C(1.0f);
        AI_EvalFunc_VIEWSetCamera_C(nullptr, 0);
    }
    CameraVars& C() { return host->C(); }
    hero::Vars Hero() { return host->world.Vars(); }
    // The integers come before the vectors here, unlike in the engine call: Send(2, 217, 0, dir,
    // point) is message 2 with 217 as its first integer and dir as its first vector. Nothing
    // happens until a frame runs the camera's tracks.
    void Send(int32_t id, int32_t v3 = 0, int32_t v4 = 0, V v1 = {}, V v2 = {}, OBJ_tdst_GameObject* second = nullptr)
    {
        AI_EvalFunc_MSGSendFull_C(cam, id, host->managerObject, second, &v1, &v2, 0, 0, v3, v4);
    }
    /// Frames while the view runs (at most limit); answers the count.
    int RunView(int limit)
    {
        // A view that has already ended gives 0. Frames run before the call are not counted, so
        // callers that need the whole length add them.
        int frames = 0;
        while (C().mb_SpecialViewActive != 0 && frames < limit)
        {
            host->Frame();
            ++frames;
        }
        return frames;
    }
    std::unique_ptr<CameraHost> host;
    OBJ_tdst_GameObject* cam = nullptr;
};

void ExpectNear(const V& a, const V& b, const char* what)
{
    EXPECT_NEAR(a.x, b.x, 1e-4f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-4f) << what;
    EXPECT_NEAR(a.z, b.z, 1e-4f) << what;
}
}  // namespace

TEST(CameraSpecialViews, LookAtAPointPlacesTheCameraAndEndsWhenTheHeroActs)
{
    Views s;
    const V point{0, 4, 0}, dir{0, -1, 0};
    const V saved = cam::PosOf(s.cam);
    s.Send(2, 217, 0, dir, point);
    s.host->Frame();  // taken
    s.host->Frame();  // bound and begun
    ASSERT_EQ(s.C().mi_SpecialViewRequest, 1);
    // Read while the view runs, since the end is expected to hand this mode back as the requested
    // one.
    const int32_t former = s.C().mi_SavedMode;
    const V down{0, 0, -1};
    // 0.87265 rad is 50 degrees. Turned about the vertical, (0, -1, 0) stays level and becomes
    // 0.766 sideways and -0.643 along y, so the camera stands 1.34 m to the side of the point, at
    // y = 4 - 1.125 = 2.875 and 1.2 m up.
    V d = AI_EvalFunc_MATHRotateVectorAroundAxis_C(&dir, &down, 0.87265f);
    const V expected{point.x + 1.75f * d.x, point.y + 1.75f * d.y, point.z + 1.75f * d.z + 1.2f};
    ExpectNear(cam::PosOf(s.cam), expected, "1.75 m at 50 degrees, 1.2 m up");
    EXPECT_FLOAT_EQ(AI_EvalFunc_VIEWGetFocale_C(0), 1.4f);
    V up{0, 0, 0};
    AI_EvalFunc_OBJGetUp_C(s.cam, &up);
    EXPECT_GT(std::fabs(up.x) + std::fabs(up.y), 0.1f) << "the up vector leans";

    s.host->Frame();
    EXPECT_EQ(s.C().mb_SpecialViewActive, 1) << "the hero's action has not changed";
    // The scene set the action to 1, so 2 is a change. The frame before ran with the old value,
    // which shows that it is the change that ends the view.
    s.Hero().Set(hero::mi_Action, 2);
    s.host->Frame();
    EXPECT_EQ(s.C().mb_SpecialViewActive, 0);
    ExpectNear(cam::PosOf(s.cam), saved, "back to the saved pose");
    EXPECT_FLOAT_EQ(AI_EvalFunc_VIEWGetFocale_C(0), 1.2f);
    EXPECT_EQ(s.C().mi_RequestedMode, former) << "the former mode";
    EXPECT_EQ(s.C().mi_SpecialViewStep, 0);
}

TEST(CameraSpecialViews, KindTwoTakesItsSecondShotAfterASecondAndAHalf)
{
    Views s;
    // The second integer picks the shot: 0 gives request 1, 1 gives request 2.
    s.Send(2, 217, 1, {0, -1, 0}, {0, 4, 0});
    s.host->Frame();
    s.host->Frame();
    ASSERT_EQ(s.C().mi_SpecialViewRequest, 2);
    int frames = 0;
    // Sub-step 1 is the first shot. At 0.02 a frame, 1.5 s is 75 frames, so the limit of 200 only
    // stops a view that never moves on.
    while (s.C().mi_SpecialViewSubStep == 1 && frames < 200)
    {
        s.host->Frame();
        ++frames;
    }
    EXPECT_NEAR(frames * kFrameTime, 1.5f, 2 * kFrameTime);
    EXPECT_FLOAT_EQ(AI_EvalFunc_VIEWGetFocale_C(0), 1.7f);
    EXPECT_NEAR(cam::PosOf(s.cam).z, 3.0f, 1e-4f);
}

TEST(CameraSpecialViews, ABlockedBeginEndsTheViewInTheSameFrame)
{
    // The wall at y = 3.4 lies between the point at y = 4 and the place at y = 2.875 where the
    // camera would stand.
    Views s([](CameraHost& h) { h.AddWall({0, 3.4f, 1}, {3, 0.2f, 3}, 0); });
    // Taken, bound, begun and ended in one pass (slots 0, 1, 2).
    s.Send(2, 217, 0, {0, -1, 0}, {0, 4, 0});
    s.host->Frame();
    EXPECT_EQ(s.C().mi_SpecialViewRequest, 1);
    EXPECT_EQ(s.C().mb_SpecialViewActive, 0);
    EXPECT_EQ(s.C().mi_SpecialViewStep, 0);
    EXPECT_NE(AI_EvalFunc_VIEWGetFocale_C(0), 1.4f) << "never placed";
    ExpectNear(cam::PosOf(s.cam), s.C().mv_SpecialSavedPos, "the saved pose");
}

TEST(CameraSpecialViews, TheCompanionShotEndsAfterFiveSecondsOrWhenTheHeroDies)
{
    for (int32_t dies : {0, 1})
    {
        Views s;
        // Message 120 carries the point first and the direction second, the reverse of 217.
        s.Send(120, 0, 0, {0, 4, 0}, {0, 1, 0});
        s.host->Frame();
        s.host->Frame();
        ASSERT_EQ(s.C().mi_SpecialViewRequest, 7);
        // Relative to the point and the direction +y: 2 m to the side, 2 m back and 3 m up.
        ExpectNear(cam::PosOf(s.cam), {-2, 2, 3}, "the first free spot above the point");
        if (dies) s.Hero().Set(hero::mi_BhvState, 21);
        const int frames = s.RunView(400);
        // Five seconds are 250 frames, well under the limit; a dead hero ends the view in the next
        // frame.
        const float expected = dies ? kFrameTime : 5.0f;
        EXPECT_NEAR(frames * kFrameTime, expected, 2 * kFrameTime) << "dies " << dies;
    }
}

TEST(CameraSpecialViews, TheFinishingShotStepsAndAlwaysGivesTheControlsBack)
{
    for (bool blocked : {false, true})
    {
        Views s([&](CameraHost& h) {
            if (blocked) h.AddWall({0, 1.2f, 1}, {3, 0.2f, 3}, 0);
        });
        s.Hero().Set(hero::mi_BhvState, 3);
        s.Hero().Set(hero::mb_SwordDrawn, 1);
        const V sight{0, 1, 0}, up{0, 0, 1};
        AI_EvalFunc_OBJSetSightUp_C(s.host->world.hero, &sight, &up);
        s.Send(121);
        s.host->Frame();
        ASSERT_EQ(s.C().mi_SpecialViewRequest, 8);
        EXPECT_EQ(s.Hero().Get(hero::b_ControlsEnabled), 0);
        // With the way open the steps add up to 1.5 + 0.5 + 2.4 = 4.4 s, or 220 frames, so 400 is
        // never the reason the count stops.
        const int frames = s.RunView(400);
        EXPECT_EQ(s.Hero().Get(hero::b_ControlsEnabled), 1) << "blocked " << blocked;
        EXPECT_EQ(s.C().mb_SlowMotionStopped, 1);
        // Only the finishing shot slowed the world; its end went through the
        // hero, which set the scale and its own factor back.
        EXPECT_EQ(AI_EvalFunc_TIMEGetScale_C(), 1.0f);
        // A 0 means the hero's end of slow motion never ran and so never wrote the factor; the
        // blocked shot ends before it slows anything.
        EXPECT_EQ(s.Hero().Get(hero::mf_TimeScale), blocked ? 0.0f : 1.0f) << "blocked " << blocked;
        if (blocked)
        {
            // Blocked, only the first step's 1.5 s pass.
            EXPECT_NEAR(frames * kFrameTime, 1.5f, 3 * kFrameTime);
            continue;
        }
        // The last step counts game time, which runs at 0.75.
        EXPECT_NEAR(frames * kFrameTime, 1.5f + 0.5f + 1.8f / 0.75f, 4 * kFrameTime);
        AI_tdst_Message* m = AI_EvalFunc_MSGFindId_C(s.host->world.hero, 2);
        // Stops here if another message was found, so the integers below are only judged on the
        // right one.
        ASSERT_EQ(m->l_Id, 2);
        EXPECT_EQ(m->l_Int1, 263);
        EXPECT_EQ(m->l_Int2, 0);
    }
}

TEST(CameraSpecialViews, ViewTenRunsUntilTheRequestIsCleared)
{
    Views s;
    Camera_fnv_RequestSpecialView(s.cam, 10);
    // A count equal to the limit means no time-out came within 2 s. The step checked below settles
    // the last frame, because an ended view is back at step 0.
    EXPECT_EQ(s.RunView(100), 100);
    EXPECT_TRUE(s.host->SlotRuns(2, kSpecialViewCamKey));
    EXPECT_EQ(s.C().mi_SpecialViewStep, 2);
}

namespace
{
/// Asks for a special view as the scripts that own kinds 3 to 6 and 9 do:
/// the kind, the request flag and, for the slow-motion kinds, the duration.
void AskForView(Views& s, int32_t kind, float duration = 0.0f)
{
    // Written straight into the camera's variables, so no frame is spent taking a message: the
    // view is running after one frame, where the tests that send 217 run two.
    s.C().mi_SpecialViewRequest = kind;
    s.C().mf_SlowMotionDuration = duration;
    s.C().mb_SpecialViewActive = 1;
}
}  // namespace

TEST(CameraSpecialViews, SlowMotionViewsRunAtAQuarterUntilTheirTimeIsUp)
{
    for (int32_t kind : {3, 4, 5, 6})
    {
        Views s;
        const V saved = cam::PosOf(s.cam);
        AskForView(s, kind, 1.0f);
        s.host->Frame();
        ASSERT_EQ(s.C().mi_SpecialViewStep, 2) << "kind " << kind << ": begun and running";
        EXPECT_EQ(AI_EvalFunc_TIMEGetScale_C(), 0.25f) << "kind " << kind;
        EXPECT_EQ(s.C().mb_SlowMotionStopped, 0);
        // The one is the frame above, which already ran the view. A second of real time is 50
        // frames; counted in time slowed to a quarter it would take about 200, far outside the
        // tolerance.
        const int frames = 1 + s.RunView(200);
        // The time counts unscaled frames (the frame that slowed the world
        // still had its full length).
        EXPECT_NEAR(frames * kFrameTime, 1.0f, 4 * kFrameTime) << "kind " << kind;
        EXPECT_EQ(s.C().mb_SpecialViewActive, 0);
        EXPECT_EQ(s.C().mb_SlowMotionStopped, 1);
        EXPECT_EQ(AI_EvalFunc_TIMEGetScale_C(), 1.0f) << "kind " << kind;
        EXPECT_EQ(s.Hero().Get(hero::mf_TimeScale), 1.0f) << "the hero ended its slow motion";
        EXPECT_EQ(s.C().mi_SpecialViewStep, 0);
        ExpectNear(cam::PosOf(s.cam), saved, "the slow-motion views do not move the camera");
    }
}

TEST(CameraSpecialViews, TheHighShotLooksDownOnTheHeroForTwentySeconds)
{
    Views s;
    const V saved = cam::PosOf(s.cam);
    const V hero = cam::PosOf(s.host->world.hero);
    AskForView(s, 9);
    s.host->Frame();
    // The small offset to the side leaves the sight almost vertical: aimed at the hero's position
    // its z would be -3 / sqrt(9.02), about -0.999, so the bound of -0.9 below also allows for a
    // higher aim.
    ExpectNear(cam::PosOf(s.cam), {hero.x + 0.1f, hero.y + 0.1f, hero.z + 3.0f}, "above the hero");
    EXPECT_FLOAT_EQ(AI_EvalFunc_VIEWGetFocale_C(0), 1.4f);
    V sight{0, 0, 0};
    AI_EvalFunc_OBJGetSight_C(s.cam, &sight);
    EXPECT_LT(sight.z, -0.9f) << "looking down at the hero";
    // Twenty seconds are 1000 frames, which leaves 200 to spare.
    const int frames = 1 + s.RunView(1200);
    EXPECT_NEAR(frames * kFrameTime, 20.0f, 2 * kFrameTime);
    ExpectNear(cam::PosOf(s.cam), saved, "back to the saved pose");
    EXPECT_FLOAT_EQ(AI_EvalFunc_VIEWGetFocale_C(0), 1.2f);
}

TEST(CameraSpecialViews, AViewDroppedByAScriptLetsTheNextOneBegin)
{
    Views s;
    const V down{0, 0, -1};
    s.Send(2, 217, 0, {0, -1, 0}, {0, 4, 0});
    s.host->Frame();
    s.host->Frame();
    ASSERT_EQ(s.C().mi_SpecialViewStep, 2);
    // A script drops the running view.
    s.C().mb_SpecialViewActive = 0;
    // With the request gone, this frame takes the step back to 0, the state the next view begins
    // from.
    s.host->Frame();
    EXPECT_EQ(s.C().mi_SpecialViewStep, 0);

    // The next view begins: placed from its own point and direction.
    const V point{3, 4, 0}, dir{1, 0, 0};
    // Another point and direction, so the first view's place cannot pass for this one: x is now 3
    // + 1.125 = 4.125.
    s.Send(2, 217, 0, dir, point);
    s.host->Frame();
    s.host->Frame();
    ASSERT_EQ(s.C().mb_SpecialViewActive, 1);
    const V d = AI_EvalFunc_MATHRotateVectorAroundAxis_C(&dir, &down, 0.87265f);
    ExpectNear(cam::PosOf(s.cam), {point.x + 1.75f * d.x, point.y + 1.75f * d.y, point.z + 1.75f * d.z + 1.2f},
               "the second view's place");
}

TEST(CameraSpecialViews, AViewOfAPointOrDirectionNotFiniteIsDropped)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (bool zoomed : {false, true})
    {
        Views s;
        // Both requests wait before a frame runs, each with the bad number in its direction, so
        // neither may start a view.
        s.Send(120, zoomed ? 1 : 0, 0, {28, 0, 0}, {nan, 0, 0});
        s.Send(2, 217, 0, {0, nan, 0}, {0, 4, 0});
        s.host->Frame();
        s.host->Frame();
        EXPECT_EQ(s.C().mb_SpecialViewActive, 0) << "zoomed " << zoomed;
        const V at = cam::PosOf(s.cam);
        // One sum covers all three: a NaN or an infinity in any coordinate leaves it not finite.
        ASSERT_TRUE(std::isfinite(at.x + at.y + at.z)) << "zoomed " << zoomed;
    }
}
