// The camera's zone queries and trajectory geometry on kit-built zones and
// camera: aim offset and lift along the trajectory, the Z shift curve, the
// placement search against walls, the follow offset while hanging, the
// eased transition and the collision radius.

#include <gtest/gtest.h>

#include <cmath>

#include "ai/functions/AIFobjorient.h"
#include "ai/functions/AIFobjposition.h"
#include "engine/WORld/WORworld.h"
#include "scripts/camera/CAMprocs.h"
#include "scripts/hero/HeroVars.h"
#include "scripts/support/CameraHost.h"

using namespace camtest;
using cam::CameraVars;
using cam::ZoneVars;

namespace
{
// Calls the camera's geometry functions directly and compares their results with numbers worked
// out by hand. A test fills a zone's variables, has the fixture load zone and camera, writes its
// inputs into the camera's live variables and makes the call. Those variables are the shared
// state: what one call leaves behind, above all mf_TrajPos, is input to the next, so tests set it
// again wherever the start value counts. Load has to run before cam, zone0 or host.C() are used.
typedef MATH_tdst_Vector V;

/// A free camera zone of trajectory -4 .. 4, aim offsets (0,0,1) near and
/// (0,0,2) far, aim lifts 1.2 near and 3.0 far, Z shift offset 0.2 and
/// exponent 1.5.
Words FreeZone(float min = -4.0f, float max = 4.0f)
{
    // Words takes byte offsets, so offsetof puts a value exactly where ZoneVars keeps that field.
    // With the default range the near end is -4 and the far end 3.8, that is 0.2 short of the
    // maximum. Position -0.1 is then (-0.1 + 4) / 7.8 = 0.5, half way, which is why the tests use
    // it.
    Words w;
    w.F(offsetof(ZoneVars, mf_TrajMin), min).F(offsetof(ZoneVars, mf_TrajMax), max);
    w.V(offsetof(ZoneVars, mv_AimOffsetNear), {0, 0, 1}).V(offsetof(ZoneVars, mv_AimOffsetFar), {0, 0, 2});
    w.F(offsetof(ZoneVars, mf_AimLiftNear), 1.2f).F(offsetof(ZoneVars, mf_AimLiftFar), 3.0f);
    w.F(offsetof(ZoneVars, mf_TrajOffset), 0.2f).F(offsetof(ZoneVars, mf_TrajExponent), 1.5f);
    // The aim lift depends on this type: with 4 it is interpolated, with 2 it comes out as 0.
    w.I(offsetof(ZoneVars, mi_ZoneType), 4);
    return w;
}

// gtest builds a new fixture, and so a new host, for every test; variables changed in one test
// never reach another. The two pointers refer to objects held through the host and are null until
// Load has run.
class CameraGeometry : public ::testing::Test
{
protected:
    void SetUp() override { host.controlTrack = false; }
    /// current: the camera's content names the zone as its current zone.
    void Load(const Words& zone, bool current = false)
    {
        // The reference belongs to the camera's content, so it is written before host.Load. Its
        // key must be the one passed to AddZone below, or it would not name this zone.
        if (current) host.camera.O(offsetof(CameraVars, mo_CurrentZone), 0x3d00f001u);
        host.AddZone(0x3d00f001u, zone);
        host.Load();
        cam = host.cameraObject;
        zone0 = host.zones[0];
    }
    CameraHost host;
    OBJ_tdst_GameObject* cam = nullptr;
    OBJ_tdst_GameObject* zone0 = nullptr;
};

// Compares component by component, not by distance, so each axis may be off by eps. A NaN
// component makes the comparison false and the check fails.
bool Near(const V& a, const V& b, float eps = 1e-5f)
{
    return std::fabs(a.x - b.x) <= eps && std::fabs(a.y - b.y) <= eps && std::fabs(a.z - b.z) <= eps;
}
}  // namespace

TEST_F(CameraGeometry, AimOffsetFollowsTheTrajectoryPosition)
{
    Load(FreeZone());
    // Positions at or beyond an end take that end's offset: 3.9 lies past the far end 3.8 and -5
    // before the near end -4. Half way, at -0.1, z is 1 + 0.5 * (2 - 1) = 1.5.
    const struct
    {
        float p, z;
    } cases[] = {{3.8f, 2.0f}, {3.9f, 2.0f}, {-4.0f, 1.0f}, {-5.0f, 1.0f}, {-0.1f, 1.5f}};
    for (const auto& c : cases)
    {
        host.C().mf_TrajPos = c.p;
        // The 9s cannot be a correct result, so a call that leaves the output unwritten fails the
        // check.
        V out{9, 9, 9};
        CAM_Zone_fnv_GetAimOffset(zone0, &out);
        EXPECT_TRUE(Near(out, {0, 0, c.z})) << "p " << c.p << " gives z " << out.z << ", expected " << c.z;
    }
    // Equal offsets: the near one whatever the position.
    host.Z(0).mv_AimOffsetFar = {0, 0, 1};
    // Past the far end, where the far offset would be taken; with equal offsets the result has to
    // be (0, 0, 1) all the same.
    host.C().mf_TrajPos = 3.9f;
    V out{9, 9, 9};
    CAM_Zone_fnv_GetAimOffset(zone0, &out);
    EXPECT_TRUE(Near(out, {0, 0, 1}));
}

TEST_F(CameraGeometry, AimLiftIsLinearUnclampedAndOnlyForFreeCameraZones)
{
    Load(FreeZone());
    // Unlike the aim offset, the lift takes its position as an argument and goes on past the far
    // end. At 5.75 the fraction is 9.75 / 7.8 = 1.25, so the lift is 1.2 + 1.25 * 1.8 = 3.45,
    // above the far value 3.0.
    const struct
    {
        float position, lift;
    } cases[] = {{-0.1f, 2.1f}, {5.75f, 3.45f}, {-4.0f, 1.2f}, {3.8f, 3.0f}};
    for (const auto& c : cases)
    {
        float out = -1;
        CAM_Zone_fnf_GetAimLift(zone0, &out, c.position, 0);
        EXPECT_NEAR(out, c.lift, 1e-5f) << "position " << c.position;
    }
    host.Z(0).mi_ZoneType = 2;
    float out = -1;
    CAM_Zone_fnf_GetAimLift(zone0, &out, -0.1f, 0);
    EXPECT_EQ(out, 0.0f);
}

TEST_F(CameraGeometry, ZonesWithoutTrajectoryLengthGiveTheNearValues)
{
    // The far end is -3.8 - 0.2 = -4, the near end itself, so an interpolation would divide by a
    // length of zero. Both queries must fall back to the near value instead.
    Load(FreeZone(-4.0f, -3.8f));  // far end == near end
    host.C().mf_TrajPos = -3.9f;
    V offset{9, 9, 9};
    CAM_Zone_fnv_GetAimOffset(zone0, &offset);
    EXPECT_TRUE(Near(offset, {0, 0, 1}));
    float lift = -1;
    // Position 1.0 is well beyond the range, yet the lift stays at the near value: without a
    // length there is no slope to follow.
    CAM_Zone_fnf_GetAimLift(zone0, &lift, 1.0f, 0);
    EXPECT_EQ(lift, 1.2f);
}

TEST_F(CameraGeometry, ZShiftMatchesItsClosedFormAndIsCutAtBothEnds)
{
    Load(FreeZone(), true);
    // A second calculation in double precision, independent of the function under test. For h = 0
    // it gives 3 * 4 / 8 = 1.5, plus (1 / 4.2)^1.5 = 0.11618, minus (1 / 8.2)^1.5 = 0.04259,
    // together 1.57359. The subtracted term makes the curve start from 0 at the near end.
    auto closed = [](double h) {
        const double max = 4, min = -4, off = 0.2, e = 1.5;
        if (h <= min || h >= max) return 0.0;
        return 3.0 * (h - min) / (max - min) + std::pow(1 / (max - h + off), e) - std::pow(1 / (max - min + off), e);
    };
    ASSERT_EQ(host.C().mo_CurrentZone, CameraHost::Ref(zone0));
    // The last row shows that the cut at the maximum is a jump: the bare formula would give about
    // 14.14 at h = 4, while just before, at 3.8, the shift is 6.83526.
    const struct
    {
        float h, expected;
    } cases[] = {{-4.0f, 0.0f}, {-3.9f, 0.03829f}, {0.0f, 1.57359f}, {3.8f, 6.83526f}, {4.0f, 0.0f}};
    for (const auto& c : cases)
    {
        host.C().mf_TrajPos = c.h;
        float out = -1;
        Camera_fnf_ComputeZShift(cam, &out, 0.0f, 0);
        EXPECT_NEAR(out, c.expected, 1e-4f) << "h " << c.h;
        EXPECT_NEAR(out, closed(c.h), 1e-4f) << "h " << c.h;
    }
    // The combat copies drive type 1; type 2 and a missing zone give 0.
    host.C().mf_CombatTrajMax = 4, host.C().mf_CombatTrajMin = -4, host.C().mf_CombatTrajOffset = 0.2f;
    host.C().mf_CombatTrajExponent = 1.5f;
    host.C().mf_TrajPos = 0.0f;
    float out = -1;
    // The combat values equal the zone's, so type 1 must reach the same 1.57359 from its own set
    // of variables.
    Camera_fnf_ComputeZShift(cam, &out, 0.0f, 1);
    EXPECT_NEAR(out, 1.57359f, 1e-4f);
    // out still holds the type 1 result here, so reading 0 proves that type 2 writes its output.
    Camera_fnf_ComputeZShift(cam, &out, 0.0f, 2);
    EXPECT_EQ(out, 0.0f);
    // Withdrawing the only request leaves the camera without a current zone, which the next line
    // makes sure of before type 0 is tried again.
    Camera_fnv_RemoveZoneRequest(cam, zone0, 1);
    ASSERT_EQ(host.C().mo_CurrentZone, 0u);
    // Reset because the type 2 call left a 0, which would hide an output that is not written.
    out = -1;
    Camera_fnf_ComputeZShift(cam, &out, 0.0f, 0);
    EXPECT_EQ(out, 0.0f);
}

TEST_F(CameraGeometry, PlacementShortensBeforeFarWallsAndRejectsNearOnes)
{
    // Walls facing the hero at 2.5 m along +y and 3.5 m along -y.
    host.AddWall({0, 3.0f, 0}, {6, 0.5f, 6}, 0);
    host.AddWall({0, -4.0f, 0}, {6, 0.5f, 6}, 0);
    Load(FreeZone(-5.5f, 4.0f), true);
    const V north{0, 1, 0}, up{0, 0, 1};
    // The placement directions are taken relative to the hero's sight. With the sight along +y,
    // direction 1 tries the +y side and direction 0 the -y side.
    AI_EvalFunc_OBJSetSightUp_C(host.world.hero, &north, &up);
    CameraVars& c = host.C();
    ASSERT_EQ(c.mo_CurrentZone, CameraHost::Ref(zone0));
    // The radius is kept free between camera and wall, so it enters both the shortened distance
    // and the limit for rejecting a wall.
    c.mf_CurrentCollisionRadius = 0.3f;

    c.mf_TrajPos = 0.0f;
    int32_t out = -1;
    Camera_fnb_TryPlacementDirection(cam, &out, 1, 0, 1);
    EXPECT_EQ(out, 0) << "a hit at 2.5 m lies within 8 - 5.5 + 0.3";
    EXPECT_EQ(c.mf_TrajPos, 0.0f) << "the start value is kept";
    EXPECT_EQ(c.mo_LastRayHit, CameraHost::Ref(host.walls[0]));

    // The rejected try left mf_TrajPos at 0, so this one starts from the full 8 m. The wall at 3.5
    // m less the radius 0.3 leaves 3.2 m, stored as trajectory position 3.2 - 8 = -4.8; that is
    // still above the minimum -5.5, so the try succeeds.
    Camera_fnb_TryPlacementDirection(cam, &out, 0, 0, 1);
    EXPECT_EQ(out, 1);
    EXPECT_NEAR(c.mf_TrajPos, -4.8f, 1e-4f);
    EXPECT_TRUE(Near(c.mv_DesiredPosition, {0, -3.2f, 0}, 1e-4f)) << c.mv_DesiredPosition.y;

    // A rejected direction must not disturb the position found by the successful try, hence the
    // repeated check for -4.8.
    Camera_fnb_TryPlacementDirection(cam, &out, 8, 0, 1);
    EXPECT_EQ(out, 0) << "directions outside 0..7 are rejected";
    EXPECT_NEAR(c.mf_TrajPos, -4.8f, 1e-4f);
}

TEST_F(CameraGeometry, DirectionsZeroAndOneAreOppositeForEitherSideOfTheHeroSight)
{
    Load(FreeZone(), true);
    CameraVars& c = host.C();
    const V up{0, 0, 1};
    // Sights to either side of +y and one along -y, so that a direction derived with a wrong sign
    // or a wrong quadrant shows up for at least one of them.
    for (V sight : {V{0.6f, 0.8f, 0}, V{-0.6f, 0.8f, 0}, V{0, -1, 0}})
    {
        AI_EvalFunc_OBJSetSightUp_C(host.world.hero, &sight, &up);
        V ends[2];
        for (int32_t d : {0, 1})
        {
            // Set anew for each direction, since a try may store another trajectory position. At 0
            // the flat distance is 8 m, as the last check of the loop expects.
            c.mf_TrajPos = 0.0f;
            int32_t out = 0;
            Camera_fnb_TryPlacementDirection(cam, &out, d, 0, 1);
            ASSERT_EQ(out, 1);
            ends[d] = c.mv_DesiredPosition;
        }
        EXPECT_NEAR(ends[0].x, -ends[1].x, 1e-4f) << sight.x;
        EXPECT_NEAR(ends[0].y, -ends[1].y, 1e-4f) << sight.x;
        EXPECT_NEAR(std::hypot(ends[0].x, ends[0].y), 8.0f, 1e-4f);
    }
}

TEST_F(CameraGeometry, APlacementStoresItsPointWithoutTheHeightShiftWhetherOrNotAWallShortensIt)
{
    // At trajectory 0 the zone's curve lifts the camera; the ideal position
    // adds that lift to the stored point, so the store must not carry it
    // already: a free try and a try shortened by a wall alike. The hero
    // stands at the origin, so the followed point's height is 0.
    host.AddWall({0, -4.0f, 0}, {6, 0.5f, 6}, 0);
    Load(FreeZone(-5.5f, 4.0f), true);
    const V north{0, 1, 0}, up{0, 0, 1};
    AI_EvalFunc_OBJSetSightUp_C(host.world.hero, &north, &up);
    CameraVars& c = host.C();
    c.mf_CurrentCollisionRadius = 0.3f;
    // The free direction comes first and the shortened one last, because the check after the loop
    // reads the trajectory position left by the final try.
    for (int32_t direction : {1, 0})
    {
        SCOPED_TRACE(direction == 1 ? "free" : "shortened by the wall at -3.75 m");
        c.mf_TrajPos = 0.0f;
        int32_t out = 0;
        Camera_fnb_TryPlacementDirection(cam, &out, direction, 0, 1);
        ASSERT_EQ(out, 1);
        EXPECT_NEAR(c.mv_DesiredPosition.z, 0.0f, 1e-4f) << "stored at the followed point's height";
        float shift = 0.0f;
        Camera_fnf_ComputeZShift(cam, &shift, 0.0f, 0);
        // Without a noticeable shift a point that already carried it would look the same as one
        // that does not, and the height checks would prove nothing.
        ASSERT_GT(shift, 0.1f);
        V ideal{};
        Camera_fnv_ComputeIdealPosition(cam, &ideal);
        EXPECT_NEAR(ideal.z, shift, 1e-4f) << "the camera lifted once";
    }
    EXPECT_LT(c.mf_TrajPos, -4.0f) << "the second try was shortened";
}

TEST_F(CameraGeometry, HangingHeroRaisesTheFollowOffset)
{
    Words zone = FreeZone();
    zone.V(offsetof(ZoneVars, mv_TargetOffset), {0, 0, 1}).I(offsetof(ZoneVars, mb_HangMinHeight), 1);
    Load(zone, true);
    CameraVars& c = host.C();
    c.mi_CurrentMode = 1;
    hero::Vars h = host.world.Vars();
    // State 7 is the hanging state; the same zone in state 3 gives the plain offset further down.
    h.Set(hero::mi_BhvState, 7);
    const V fallback{5, 5, 5};
    // The zone's own offset is 1 in z. Action 150 adds 1.75 to it and the other two add 0.75,
    // values a float holds exactly, so the comparison can be exact.
    const struct
    {
        int32_t action;
        float z;
    } cases[] = {{150, 2.75f}, {157, 1.75f}, {140, 1.75f}};
    for (const auto& k : cases)
    {
        c.mi_HeroAction = k.action;
        V out{};
        Camera_fnv_GetTargetOffset(cam, &out, &fallback);
        EXPECT_EQ(out.z, k.z) << "action " << k.action;
    }
    h.Set(hero::mi_BhvState, 3);
    V out{};
    Camera_fnv_GetTargetOffset(cam, &out, &fallback);
    EXPECT_EQ(out.z, 1.0f) << "only while hanging";
    c.mi_CurrentMode = 2;
    Camera_fnv_GetTargetOffset(cam, &out, &fallback);
    EXPECT_TRUE(Near(out, fallback)) << "mode 2 takes the default even with a zone";
}

TEST_F(CameraGeometry, TransitionEasesInSnapsAtThe32ndUpdateAndArrivesAfter)
{
    Load(FreeZone());
    host.Frame();  // the frame time becomes 0.02 s
    CameraVars& c = host.C();
    c.mv_TransitionEnd = {10, 0, 0};
    Camera_fnv_StartTransition(cam, 0.0f);
    ASSERT_EQ(c.mb_TransitionActive, 1);
    int32_t arrived = -1;
    // The progress after 31 updates is 0.992, just short of 1, and the camera is at 0.992 * 10 =
    // 9.92. One more update crosses 1.
    for (int n = 1; n <= 31; ++n) Camera_fnv_UpdateTransition(cam, &arrived);
    EXPECT_NEAR(c.mf_TransitionT, 0.992f, 1e-5f);
    EXPECT_EQ(arrived, 0);
    V at{};
    AI_EvalFunc_OBJGetPos_C(cam, &at);
    EXPECT_NEAR(at.x, 9.92f, 1e-4f);
    // The update that snaps still reports 0. Arrival is reported only by the following call, when
    // the transition is no longer active, so a caller has to make that extra call.
    Camera_fnv_UpdateTransition(cam, &arrived);
    AI_EvalFunc_OBJGetPos_C(cam, &at);
    EXPECT_EQ(arrived, 0);
    EXPECT_EQ(at.x, 10.0f) << "snaps onto the end";
    EXPECT_EQ(c.mb_TransitionActive, 0);
    Camera_fnv_UpdateTransition(cam, &arrived);
    EXPECT_EQ(arrived, 1);
}

TEST_F(CameraGeometry, CollisionRadiusFollowsTheShift)
{
    Load(FreeZone());
    CameraVars& c = host.C();
    c.mf_CollisionRadius = 0.3f, c.mf_CollisionRadiusFar = 0.9f;
    c.mf_RadiusLowShift = 1.0f, c.mf_RadiusHighShift = 3.0f;
    // The radius is held at its two ends and linear between them: shift 2.0 is half way from 1 to
    // 3 and gives 0.3 + 0.5 * 0.6 = 0.6, while 4.0 stays at 0.9.
    const struct
    {
        float shift, radius;
    } cases[] = {{0.5f, 0.3f}, {2.0f, 0.6f}, {4.0f, 0.9f}};
    for (const auto& k : cases)
    {
        float out = -1;
        Camera_fnf_UpdateCollisionRadius(cam, &out, k.shift);
        EXPECT_NEAR(out, k.radius, 1e-6f) << k.shift;
        EXPECT_EQ(c.mf_CurrentCollisionRadius, out);
    }
    c.mf_RadiusHighShift = 1.0f;  // no length: the far radius, no division
    float out = -1;
    Camera_fnf_UpdateCollisionRadius(cam, &out, 1.0f);
    EXPECT_EQ(out, 0.9f);
}

TEST_F(CameraGeometry, FocaleMovesTowardTheZonesAtItsSpeedAndStopsThere)
{
    Words zone = FreeZone();
    zone.F(offsetof(ZoneVars, mf_Focale), 2.0f).F(offsetof(ZoneVars, mf_FocaleSpeed), 5.0f);
    Load(zone, true);
    host.Frame();  // frame time 0.02 s: steps of 0.1
    // Guards the access to the first view in the next line.
    ASSERT_GT(host.world.world.ul_NbViews, 0u);
    WOR_tdst_View& view = *static_cast<WOR_tdst_View*>(host.world.world.pst_Views);
    // Steps of 0.1 run from either side and stop on the target: 1.95 and 2.05 are closer than one
    // step and must land on 2.0 without overshooting.
    const struct
    {
        float from, to;
    } cases[] = {{1.0f, 1.1f}, {1.95f, 2.0f}, {3.0f, 2.9f}, {2.05f, 2.0f}, {2.0f, 2.0f}};
    for (const auto& k : cases)
    {
        view.f_ViewValue = k.from;
        Camera_fnv_UpdateFocale(cam);
        EXPECT_NEAR(view.f_ViewValue, k.to, 1e-6f) << "from " << k.from;
    }
}
