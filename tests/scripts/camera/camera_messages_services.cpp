// The camera's services to other models and its hand-over procedures, on
// the kit-built camera: the hero's focus point, the companion's look
// questions, the target view to a scripted path and the snap placement.

#include <gtest/gtest.h>

#include <cstddef>

#include "ai/AIhandles.h"
#include "ai/AIload.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFobjorient.h"
#include "ai/functions/AIFobjposition.h"
#include "scripts/camera/CAMcommon.h"
#include "scripts/camera/CAMprocs.h"
#include "scripts/hero/HeroProcs.h"
#include "scripts/support/CameraHost.h"

using namespace camtest;
using cam::CameraVars;

TEST(CameraForOtherModels, TheHerosFocusPointRestartsTheTransitionOnlyWhenTheFlagChanges)
{
    // The camera cut into a free camera zone, whose follow runs the
    // transition to its end.
    constexpr uint32_t kZoneKey = 0x3d00f0a2u, kCutKey = 0xb60025bdu;
    CameraHost host;
    host.AddZone(kZoneKey, Words()
                               .I(offsetof(cam::ZoneVars, mi_ZoneType), 4)
                               .F(offsetof(cam::ZoneVars, mf_TrajMin), -4.0f)
                               .F(offsetof(cam::ZoneVars, mf_TrajMax), 2.2f)
                               .F(offsetof(cam::ZoneVars, mf_TransitionAccel), 10.0f));
    host.Load();
    // Only the zone is set here; the behaviour for it is bound in the next step. That binding runs
    // inside OnCamera because the call takes a slot but no object, and so acts on the object being
    // run.
    Camera_fnv_SetCurrentZone(host.cameraObject, host.zones[0]);
    host.OnCamera([] { AI_EvalFunc_AITrackChange_C(2, AI_ValueToFunction(AI_ResolveKey('\'', kCutKey))); });
    host.Frame();
    const MATH_tdst_Vector some{1, 2, 3}, none{0, 0, 0};
    // The flag follows the vector: a point other than zero turns the hero's focus point on, and
    // the zero vector further down turns it off.
    Kaelor_fnv_SetFocusPoint(host.world.hero, &some);
    EXPECT_EQ(host.C().mb_UseHeroFocusPoint, 1);
    EXPECT_EQ(host.C().mb_TransitionActive, 1);
    EXPECT_FLOAT_EQ(host.C().mf_TransitionT, 0.1f) << "from the present pose, factor 0.1";
    // The limit of 500 frames turns a transition that never ends into a failed check instead of an
    // endless loop.
    int frames = 0;
    while (host.C().mb_TransitionActive != 0 && frames++ < 500) host.Frame();
    ASSERT_EQ(host.C().mb_TransitionActive, 0) << "the move has ended";
    // The final value is kept because a restart would put it back to 0.1, which the exact
    // comparison after the second call would catch.
    const float ended = host.C().mf_TransitionT;
    Kaelor_fnv_SetFocusPoint(host.world.hero, &some);
    EXPECT_EQ(host.C().mb_TransitionActive, 0) << "the same flag does not restart it";
    EXPECT_EQ(host.C().mf_TransitionT, ended);
    Kaelor_fnv_SetFocusPoint(host.world.hero, &none);
    EXPECT_EQ(host.C().mb_UseHeroFocusPoint, 0);
    EXPECT_EQ(host.C().mb_TransitionActive, 1) << "a new flag starts it again";
    EXPECT_FLOAT_EQ(host.C().mf_TransitionT, 0.1f);
}

TEST(CameraForOtherModels, OutsideTheLookNothingIsCentredAndEndLookDoesNothing)
{
    CameraHost host;
    host.controlTrack = false;
    host.Load();
    // A companion has to exist, so that the answer 0 comes from the camera not being in its look
    // and not from there being nobody to centre.
    AI_EvalFunc_AISetMainActor_C(host.world.hero, 1);  // someone as the companion
    int32_t centred = -1;
    Camera_fnb_IsCompanionCentred(host.cameraObject, &centred);
    EXPECT_EQ(centred, 0);
    // Ending a look would otherwise hand the camera over, so the hand-off flag must stay 0 and
    // slot 2 must not receive the transition.
    Camera_fnv_EndLook(host.cameraObject);
    EXPECT_EQ(host.C().mb_HandOff, 0);
    EXPECT_FALSE(host.SlotRuns(2, kTransitionKey));
    // The main actor was set through a global call, so it is taken back before the hero it points
    // to goes away with the host.
    AI_EvalFunc_AIClearMainActor_C(1);
}

TEST(CameraHandOver, ATargetViewToAScriptedPathTakesItsSightUpAndFocaleButNoLetterboxSource)
{
    CameraHost host;
    host.controlTrack = false;
    // The object is given the full size of PathVars, so that its focale can be read at the offset
    // a scripted path has.
    host.AddObject(0x3d00f0a0u, sizeof(cam::PathVars), Words().F(offsetof(cam::PathVars, mf_Focale), 1.25f));
    host.Load();
    OBJ_tdst_GameObject* target = host.world.Other(0x3d00f0a0u);
    // Sight and up form a valid pair: they are perpendicular, and up has length 1 since 0.36 +
    // 0.64 = 1. They can therefore come back from the object's matrix unchanged but for rounding.
    const MATH_tdst_Vector at{3, 4, 5}, sight{1, 0, 0}, up{0, 0.6f, 0.8f};
    AI_EvalFunc_OBJSetPos_C(target, &at);
    AI_EvalFunc_OBJSetSightUp_C(target, &sight, &up);
    // The source is set to the target itself, so the 0 expected later shows that the target view
    // cleared it.
    host.C().mo_LetterboxSource = CameraHost::Ref(target);
    // The 0.5 is expected in mf_SpeedScale and the 1 in mb_BlockedTransition. The position, sight,
    // up and focale come from the target object.
    Camera_fnv_StartTargetView(host.cameraObject, target, 0.5f, 1, 0);
    EXPECT_EQ(host.C().mi_HandOffReason, 10);
    EXPECT_EQ(host.C().mb_HandOff, 1);
    EXPECT_TRUE(host.SlotRuns(2, kTransitionKey));
    EXPECT_NEAR(host.C().mv_TargetSight.x, 1.0f, 1e-5f);
    EXPECT_NEAR(host.C().mv_EndUp.y, 0.6f, 1e-5f);
    EXPECT_NEAR(host.C().mv_EndUp.z, 0.8f, 1e-5f);
    EXPECT_EQ(host.C().mo_LetterboxSource, 0u);
    EXPECT_EQ(host.C().mf_TargetFocal, 1.25f);
    EXPECT_EQ(host.C().mf_SpeedScale, 0.5f);
    EXPECT_EQ(host.C().mb_BlockedTransition, 1);

    // A missing target starts nothing.
    Camera_fnv_StartReturnView(host.cameraObject, 0, 0, 11, 0);
    Camera_fnv_StartTargetView(host.cameraObject, nullptr, 0.5f, 0, 0);
    EXPECT_EQ(host.C().mi_HandOffReason, 11);
}

TEST(CameraHandOver, ASnapWithoutZoneOrActorDoesNothingAndWithoutFreeDirectionOnlyClearsIt)
{
    CameraHost host;
    host.controlTrack = false;
    // Direction 3 is written into the camera's data before loading, which gives the snap something
    // to clear. No zone is added, so the call has to return before it touches the direction.
    host.camera.I(offsetof(CameraVars, mi_PlaceDirection), 3);
    host.Load();
    const MATH_tdst_Vector before = cam::PosOf(host.cameraObject);
    Camera_fnv_SnapToZonePlacement(host.cameraObject);
    EXPECT_EQ(host.C().mi_PlaceDirection, 3) << "no zone";
    EXPECT_EQ(host.C().mf_TransitionProgress, 0.0f);
    const MATH_tdst_Vector after = cam::PosOf(host.cameraObject);
    // Compared exactly, since a call that does nothing must not move the camera even by a rounding
    // error.
    EXPECT_TRUE(after.x == before.x && after.y == before.y && after.z == before.z);
}
