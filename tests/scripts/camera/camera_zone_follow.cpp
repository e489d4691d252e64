// A zone's constraints and look-at point, and the two zone follow
// behaviours run by the AI pass on kit-written zones. The camera follows a
// kit-written actor object (not the hero) so that a test moves it.

#include <gtest/gtest.h>

#include <cmath>

#include "ai/AIhandles.h"
#include "ai/AIload.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFobjposition.h"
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
// The tests reach these objects by index in host.zones, which follows the order of the AddZone
// calls, not by key. Adding one in another place shifts every index after it.
constexpr uint32_t kActorKey = 0x3d00f0b0u, kReferenceKey = 0x3d00f0a0u, kLookKey = 0x3d00f0c0u;
constexpr uint32_t kFollowFromReferenceKey = 0x080009c9u;

// Compares component by component within 1e-4, since turned or normalised vectors carry rounding;
// the label tells which check of a table row failed.
void ExpectVector(const V& got, const V& want, const char* what)
{
    EXPECT_NEAR(got.x, want.x, 1e-4f) << what;
    EXPECT_NEAR(got.y, want.y, 1e-4f) << what;
    EXPECT_NEAR(got.z, want.z, 1e-4f) << what;
}

// ---------------------------------------------------------------- constraints

TEST(ZoneConstraints, AxesModesTakeTheLockedComponentsFromTheReference)
{
    // The reference turned a quarter about the vertical: its x axis is the
    // world's y and its y axis the world's -x, so the point (10, 20, 30)
    // reads (20, -10, 30) in its axes and the reference position (1, 2, 3)
    // reads (2, -1, 3). Mode 1 frees the reference's x axis: the world's y.
    CameraHost host;
    host.controlTrack = false;
    host.AddZone(kReferenceKey, Words(), {1, 2, 3});
    // The turn goes to the object added last, so this must stay directly behind the reference's
    // AddZone and before the next one.
    host.world.wordObjects.back().turn = 90.0f;
    host.AddZone(0x3d00f001u, Words()
                                  .I(offsetof(ZoneVars, mi_ZoneType), 2)
                                  .I(offsetof(ZoneVars, mi_RefAxes), 1)
                                  .O(offsetof(ZoneVars, mo_Reference), kReferenceKey));
    host.AddZone(0x3d00f002u, Words().I(offsetof(ZoneVars, mi_ZoneType), 2));  // no reference
    host.Load();
    const V p{10, 20, 30};
    const struct
    {
        // The modes are a plain list, not a bit mask: 0 locks all three, 1, 2 and 3 free the
        // reference's x, y or z alone, 4 frees x and y, 5 y and z, 6 x and z, 7 all. With the
        // quarter turn, mode 2 frees the reference's y, which is the world's x, so (10, 20, 30)
        // becomes (10, 2, 3).
        int32_t mode;
        V want;
    } cases[] = {{0, {1, 2, 3}},   {1, {1, 20, 3}},  {2, {10, 2, 3}},  {3, {1, 2, 30}},
                 {4, {10, 20, 3}}, {5, {10, 2, 30}}, {6, {1, 20, 30}}, {7, {10, 20, 30}}};
    for (const auto& c : cases)
    {
        // r goes in as the reference's world position and comes back in the reference's own axes,
        // so each case needs a fresh one; a reused r would be turned twice.
        V out{}, r{1, 2, 3};
        CAM_Zone_fnv_ProjectOnReference(host.zones[1], &out, host.zones[0], &p, &r, c.mode);
        SCOPED_TRACE(c.mode);
        ExpectVector(out, c.want, "projected");
        ExpectVector(r, {2, -1, 3}, "the reference position in its own axes");
    }
    V out{};
    // Here mode and reference come from the zone's own fields instead of arguments, so the result
    // must match row 1 of the table.
    CAM_Zone_fnv_ConstrainToReference(host.zones[1], &out, &p);
    ExpectVector(out, {1, 20, 3}, "the zone's own mode 1 frees the reference's x");
    // out still holds (1, 20, 3) from the call before, so this also shows that the point is
    // written through when there is no reference.
    CAM_Zone_fnv_ConstrainToReference(host.zones[2], &out, &p);
    ExpectVector(out, p, "no reference: unchanged");
}

TEST(ZoneConstraints, TheBoxClampsWithItsMarginOnBothSidesOnlyWhenOn)
{
    CameraHost host;
    host.controlTrack = false;
    host.startScripts = true;  // the box is taken at start
    // The margin is set on x alone, so a clamp that applied it to y or z would show.
    const Words box = Words().I(offsetof(ZoneVars, mi_ZoneType), 2).V(offsetof(ZoneVars, mv_BoxMargin), {0.5f, 0, 0});
    host.AddZone(0x3d00f001u, Words(box).I(offsetof(ZoneVars, mb_BoxOn), 1), {10, 0, 0});
    host.AddZone(0x3d00f002u, box, {10, 0, 0});
    host.AddZone(0x3d00f003u, Words().I(offsetof(ZoneVars, mb_BoxOn), 1), {10, 0, 0});  // type 0
    host.Load();
    // The stored box is the zone's position plus and minus 1, without the margin: x runs from 9 to
    // 11. The margin comes in only when a point is clamped.
    ExpectVector(host.Z(0).mv_BoxMin, {9, -1, -1}, "box min");
    ExpectVector(host.Z(0).mv_BoxMax, {11, 1, 1}, "box max");
    const struct
    {
        // Worked on x: 20 is cut to 11 + 0.5 = 11.5 and 0 is raised to 9 - 0.5 = 8.5, while y and
        // z stop at 1 and -1. The third point lies inside and must come back unchanged.
        V in, want;
    } cases[] = {{{20, 5, -5}, {11.5f, 1, -1}}, {{0, 0, 0}, {8.5f, 0, 0}}, {{10, 0.5f, 0}, {10, 0.5f, 0}}};
    for (const auto& c : cases)
    {
        V out{};
        CAM_Zone_fnv_ClampToBox(host.zones[0], &out, &c.in);
        ExpectVector(out, c.want, "clamped");
        CAM_Zone_fnv_ClampToBox(host.zones[1], &out, &c.in);
        ExpectVector(out, c.in, "box off");
        CAM_Zone_fnv_ClampToBox(host.zones[2], &out, &c.in);
        ExpectVector(out, c.in, "type 0");
    }
}

TEST(ZoneConstraints, LookAtPointByType)
{
    CameraHost host;
    host.controlTrack = false;
    host.AddZone(kReferenceKey, Words(), {1, 2, 3});
    host.AddZone(kLookKey, Words(), {4, 5, 6});
    auto zone = [](int32_t type) { return Words().I(offsetof(ZoneVars, mi_ZoneType), type); };
    const V offset{0, 0, 1};
    host.AddZone(0x3d00f001u, zone(2).O(offsetof(ZoneVars, mo_LookAtObject), kLookKey).V(offsetof(ZoneVars, mv_TargetOffset), offset));
    host.AddZone(0x3d00f002u, zone(4).O(offsetof(ZoneVars, mo_Reference), kReferenceKey));
    host.AddZone(0x3d00f003u, zone(2));
    host.AddZone(0x3d00f004u, zone(3).O(offsetof(ZoneVars, mo_LookAtObject), kLookKey).V(offsetof(ZoneVars, mv_TargetOffset), offset));
    host.AddZone(0x3d00f005u, zone(0).O(offsetof(ZoneVars, mo_LookAtObject), kLookKey));
    host.Load();
    // Type 2 adds the offset to the object's position, (4, 5, 6) + (0, 0, 1) = (4, 5, 7), while
    // type 3 leaves the same offset out. Type 4 answers with its reference. Type 2 without an
    // object gives (1, 1, 1), and so does type 0 even though it has one.
    const V want[] = {{4, 5, 7}, {1, 2, 3}, {1, 1, 1}, {4, 5, 6}, {1, 1, 1}};
    for (size_t i = 0; i < 5; ++i)
    {
        V out{};
        // The first two entries of host.zones are the reference and the look-at object, so the
        // zones under test start at 2.
        CAM_Zone_fnv_GetLookAtPoint(host.zones[2 + i], &out);
        SCOPED_TRACE(i);
        ExpectVector(out, want[i], "look-at point");
    }
}

// ---------------------------------------------------------------- zone follow

/// A zone of type 0 (looking at the zone's look-at object unless told to
/// look at the actor), its aim offset (4, 0, 0), the actor at the origin.
struct Follow
{
    // Takes the zone's words by value and completes them, so a test states only what it varies.
    // The objects end up as actor 0, look-at object 1 and zone 2.
    explicit Follow(Words zone, uint32_t behaviour = kFollowZoneKey, V zoneAt = {0, 0, 0})
    {
        host.controlTrack = false;
        host.camera.O(offsetof(CameraVars, mo_TrackedActor), kActorKey).F(offsetof(CameraVars, mf_TurnSpeed), 10.0f);
        host.AddZone(kActorKey, Words(), {0, 0, 0});
        host.AddZone(kLookKey, Words(), {0, 30, 0});
        // Near and far offsets are equal, so the expected camera position does not depend on which
        // of them is used.
        zone.V(offsetof(ZoneVars, mv_AimOffsetNear), {4, 0, 0}).V(offsetof(ZoneVars, mv_AimOffsetFar), {4, 0, 0});
        zone.O(offsetof(ZoneVars, mo_LookAtObject), kLookKey);
        host.AddZone(0x3d00f001u, zone, zoneAt);
        host.Load();
        cam = host.cameraObject;
        // Makes the zone current directly, without running the zone-change behaviour; a test that
        // needs the effects of a real change has to request the zone and bind that behaviour
        // itself.
        Camera_fnv_SetCurrentZone(cam, host.zones[2]);
        Bind(behaviour);
    }
    // The track change names no object and acts on the one whose script is running, hence the
    // detour through OnCamera. Track 2 is the slot that SlotRuns checks later.
    void Bind(uint32_t key)
    {
        host.OnCamera([key] { AI_EvalFunc_AITrackChange_C(2, AI_ValueToFunction(AI_ResolveKey('\'', key))); });
    }
    // Centres the stick so that no deflection outlasts the scene; the destructor's body runs
    // before host is destroyed, so the call is still valid.
    ~Follow() { host.SetCameraStick({0, 0, 0}); }
    void MoveActor(const V& to) { AI_EvalFunc_OBJSetPos_C(host.zones[0], &to); }
    // The camera's bearing around the actor in degrees, 0 along the world's x, where the aim
    // offset (4, 0, 0) puts it. A camera at (3.464, 2, 0) with the actor at the origin reads about
    // 30.
    float Angle() const
    {
        const V at = cam::PosOf(cam), actor = cam::PosOf(host.zones[0]);
        return std::atan2(at.y - actor.y, at.x - actor.x) / 0.017453f;
    }
    CameraHost host;
    OBJ_tdst_GameObject* cam = nullptr;
};

TEST(ZoneFollow, TightFollowHoldsTheCameraOnTheZoneWhileTheSightFollows)
{
    Follow f(Words()
                 .I(offsetof(ZoneVars, mb_TightFollow), 1)
                 .I(offsetof(ZoneVars, mb_LookAtHero), 1)
                 .F(offsetof(ZoneVars, mf_TurnRate), 1000.0f),
             kFollowZoneKey, {3, 4, 0});
    f.host.Frame();
    ExpectVector(cam::PosOf(f.cam), {3, 4, 0}, "on the zone object");
    // Seen from (3, 4, 0), the unit direction to the actor goes from (-0.6, -0.8) to about (-0.21,
    // -0.98), so the sight's y must fall.
    f.MoveActor({0, -10, 0});
    const V before = f.host.C().mv_Sight;
    f.host.Frame();
    ExpectVector(cam::PosOf(f.cam), {3, 4, 0}, "still on the zone object");
    EXPECT_LT(f.host.C().mv_Sight.y, before.y) << "the sight turns toward the actor";
}

TEST(ZoneFollow, AJumpKeepsTheHeightUnlessTheZoneFollowsJumps)
{
    for (int32_t followJumps : {0, 1})
    {
        SCOPED_TRACE(followJumps);
        Follow f(Words()
                     .I(offsetof(ZoneVars, mb_FollowJumps), followJumps)
                     .F(offsetof(ZoneVars, mf_TransitionStart), 0.5f)
                     .F(offsetof(ZoneVars, mf_TransitionAccel), 50.0f));
        f.host.Frame();
        EXPECT_EQ(cam::PosOf(f.cam).z, 0.0f);
        // The jump is read from the hero's sub-state although the camera follows the kit's actor,
        // so the state is set on the hero and the height on the actor.
        f.host.world.Vars().Set(hero::mi_BhvSubState, 1042);
        f.MoveActor({0, 0, 2});
        // A jump frame starts a transition toward the target.
        for (int i = 0; i < 20; ++i) f.host.Frame();
        // The aim offset has no height, so the target's z is the actor's 2. The comparison is
        // exact: the transition has to end on the target, not near it.
        EXPECT_EQ(cam::PosOf(f.cam).z, followJumps ? 2.0f : 0.0f);
    }
}

TEST(ZoneFollow, TheSightRestsWhileTheCameraStickIsDeflected)
{
    Follow f{Words().F(offsetof(ZoneVars, mf_SightBlendRate), 20.0f)};
    f.host.Frame();
    f.host.Frame();
    const V settled = f.host.C().mv_Sight;
    f.MoveActor({10, -20, 0});  // the camera moves, so the look-at point is seen elsewhere
    // 0.3 still counts as deflected and 0.29 below does not, which pins the threshold between them
    // with 0.3 on the resting side.
    f.host.SetCameraStick({0.3f, 0, 0});
    f.host.Frame();
    ExpectVector(f.host.C().mv_Sight, settled, "the sight rests");
    f.host.SetCameraStick({0.29f, 0, 0});
    f.host.Frame();
    EXPECT_GT(std::fabs(f.host.C().mv_Sight.x - settled.x) + std::fabs(f.host.C().mv_Sight.y - settled.y), 0.0f);
}

TEST(ZoneFollow, MovingSpeedsLastUntilOneStillFrame)
{
    Follow f(Words()
                 .I(offsetof(ZoneVars, mi_DefaultRelation), 3)
                 .F(offsetof(ZoneVars, mf_TransitionStart), 1.0f)  // the entry transition ends at once
                 .V(offsetof(ZoneVars, mv_MoveSpeed), {1, 1, 1})
                 .V(offsetof(ZoneVars, mv_StillSpeed), {2, 2, 2}));
    // The camera comes into the zone through a zone change, which opens the
    // moving window; the change binds the follow behaviour.
    Camera_fnv_RemoveZoneRequest(f.cam, f.host.zones[2], 1);
    // The request must be accepted, or the change behaviour would have nothing to change to and
    // the window would never open.
    int32_t taken = 0;
    Camera_fnb_AddZoneRequest(f.cam, &taken, CameraHost::Ref(f.host.zones[2]));
    ASSERT_EQ(taken, 1);
    f.Bind(kZoneChangeKey);
    f.host.Frame();
    ASSERT_EQ(f.host.C().mo_CurrentZone, CameraHost::Ref(f.host.zones[2]));
    ASSERT_TRUE(f.host.SlotRuns(2, kFollowZoneKey));
    f.host.Frame();
    // Each step is 0.5, far above the 0.001 that counts as still. The limits 1 (moving) and 2
    // (still) differ so that the value read tells which set is in force.
    for (float x : {0.5f, 1.0f})
    {
        f.MoveActor({x, 0, 0});
        f.host.Frame();
        EXPECT_EQ(f.host.C().mv_ZoneAxisSpeedLimits.x, 1.0f) << "moving";
    }
    f.MoveActor({1.0005f, 0, 0});  // still within 0.001
    f.host.Frame();
    EXPECT_EQ(f.host.C().mv_ZoneAxisSpeedLimits.x, 2.0f);
    // The same 0.5 step as in the loop, but after the still frame: movement alone does not open
    // the window again.
    f.MoveActor({1.5f, 0, 0});
    f.host.Frame();
    EXPECT_EQ(f.host.C().mv_ZoneAxisSpeedLimits.x, 2.0f) << "the window has ended";
}

TEST(ZoneFollow, TheStickOrbitIsATotalAngleWithinTheZonesLimits)
{
    Follow f(Words()
                 .I(offsetof(ZoneVars, mb_StickOrbit), 1)
                 .F(offsetof(ZoneVars, mf_OrbitMin), -30.0f)
                 .F(offsetof(ZoneVars, mf_OrbitMax), 30.0f));
    f.host.SetCameraStick({-1, 0, 0});
    // Eight frames would add up to 80 degrees; the limit of 30 is reached after three.
    for (int i = 0; i < 8; ++i) f.host.Frame();  // 10 degrees a frame
    EXPECT_FLOAT_EQ(f.host.C().mf_StickOrbitAngle, 30.0f);
    EXPECT_NEAR(f.Angle(), 30.0f, 1e-3f);
    f.host.Frame();
    EXPECT_NEAR(f.Angle(), 30.0f, 1e-3f) << "not turned further";
    // One frame back gives 30 - 10 = 20 at once, so the total itself is held at the limit. Had the
    // surplus been kept, 80 - 10 would still read as 30.
    f.host.SetCameraStick({1, 0, 0});
    f.host.Frame();
    EXPECT_FLOAT_EQ(f.host.C().mf_StickOrbitAngle, 20.0f);
    EXPECT_NEAR(f.Angle(), 20.0f, 1e-3f);
}

// ---------------------------------------------------------------- reference follow

/// A type-3 zone whose reference stands at the origin, the actor at (x, 0, 1).
struct ReferenceScene
{
    // The actor stands at height 1 and the reference at 0, so the camera's z shows whose height it
    // takes. With instantPlacement the first frame puts the camera in place; without it the camera
    // has to approach.
    ReferenceScene(float actorX, Words zone, bool instantPlacement)
    {
        host.controlTrack = false;
        host.camera.O(offsetof(CameraVars, mo_TrackedActor), kActorKey)
            .I(offsetof(CameraVars, mb_InstantPlacement), instantPlacement ? 1 : 0);
        host.AddZone(kActorKey, Words(), {actorX, 0, 1});
        host.AddZone(kReferenceKey, Words(), {0, 0, 0});
        host.AddZone(0x3d00f001u,
                     zone.I(offsetof(ZoneVars, mi_ZoneType), 3).O(offsetof(ZoneVars, mo_Reference), kReferenceKey));
        host.Load();
        Camera_fnv_SetCurrentZone(host.cameraObject, host.zones[2]);
        host.OnCamera([] {
            AI_EvalFunc_AITrackChange_C(2, AI_ValueToFunction(AI_ResolveKey('\'', kFollowFromReferenceKey)));
        });
    }
    CameraHost host;
};

TEST(ReferenceFollow, TheCameraStandsBehindTheActorAtAClampedDistance)
{
    const struct
    {
        // The distances fit the actor's distance from the reference plus 0.5, held within 5 to 15:
        // 8 gives 8.5, 2 gives 2.5 and is raised to 5, 20 gives 20.5 and is cut to 15. In that
        // last case the camera is nearer to the reference than the actor is.
        float actorX, distance;
    } cases[] = {{2, 5}, {8, 8.5f}, {20, 15}, {0, 5}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.actorX);
        ReferenceScene s(c.actorX,
                         Words().I(offsetof(ZoneVars, mb_LookAtHero), 1).F(offsetof(ZoneVars, mf_Speed), 0.5f),
                         true);
        s.host.Frame();
        const V at = cam::PosOf(s.host.cameraObject);
        // The reference is at the origin, so the camera's own x and y give its distance from it.
        EXPECT_NEAR(std::hypot(at.x, at.y), c.distance, 1e-4f);
        EXPECT_EQ(at.z, 1.0f) << "at the actor's height";
        EXPECT_EQ(s.host.C().mb_InstantPlacement, 0);
        // The sight is a unit vector (the actor standing on the reference
        // gives the reference's own sight as the direction).
        const V v = s.host.C().mv_Sight;
        EXPECT_NEAR(std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z), 1.0f, 1e-4f);
    }
}

TEST(ReferenceFollow, TheCameraClosesInAxisByAxisWithoutOvershooting)
{
    ReferenceScene s(8, Words().F(offsetof(ZoneVars, mf_StillAccel), 4.0f).F(offsetof(ZoneVars, mf_Speed), 5.0f),
                     false);
    float last = 0.0f;
    for (int i = 0; i < 400; ++i)
    {
        s.host.Frame();
        const float x = cam::PosOf(s.host.cameraObject).x;
        ASSERT_GE(x, last - 1e-5f) << "frame " << i;
        // 8.5 is the resting distance for an actor at 8, as in the table of the test above;
        // passing it would be an overshoot.
        ASSERT_LE(x, 8.5f + 1e-4f) << "frame " << i;
        last = x;
    }
    // Without this a camera that never moved would pass, since the checks in the loop only forbid
    // going back or too far.
    EXPECT_GT(last, 4.0f) << "the camera closed in";
}
}  // namespace

namespace
{
/// The approach's speed on one axis of the camera's speed vector.
float AxisSpeed(const CameraVars& c, int a)
{
    return a == 0 ? c.mv_AxisSpeed.x : a == 1 ? c.mv_AxisSpeed.y : c.mv_AxisSpeed.z;
}
}  // namespace

TEST(ReferenceFollow, ANearlySettledAxisDecaysItsOwnSpeed)
{
    // The actor off the reference's axis and above the camera's start: the
    // camera closes in on all three axes.
    ReferenceScene s(8, Words().F(offsetof(ZoneVars, mf_StillAccel), 4.0f).F(offsetof(ZoneVars, mf_Speed), 5.0f),
                     false);
    const V actorAt{8, 3, 2.5f};
    AI_EvalFunc_OBJSetPos_C(s.host.zones[0], &actorAt);
    // The x axis decays by 0.8 a frame, y and z by 0.5. The second array swaps the factors to
    // recognise an axis that was given another one's.
    const float decay[3] = {0.8f, 0.5f, 0.5f}, other[3] = {0.5f, 0.8f, 0.8f};
    int decays[3] = {0, 0, 0};
    for (int i = 0; i < 400; ++i)
    {
        float before[3];
        for (int a = 0; a < 3; ++a) before[a] = AxisSpeed(s.host.C(), a);
        s.host.Frame();
        for (int a = 0; a < 3; ++a)
        {
            const float now = AxisSpeed(s.host.C(), a);
            // Only frames in which a speed falls are judged. Below 0.01 the speed is too small to
            // tell anything, and a steady or rising speed is no decay.
            if (before[a] < 0.01f || now >= before[a]) continue;
            // Exact comparison is meant: a speed of 1 on x may drop to 0.8 but not to 0.5. A drop
            // that matches neither factor passes here and is not counted below.
            EXPECT_NE(now, before[a] * other[a]) << "axis " << a << " frame " << i;
            decays[a] += now == before[a] * decay[a];
        }
    }
    // Each axis must have shown its own factor at least once; otherwise the checks above could
    // pass without any axis having settled.
    for (int a = 0; a < 3; ++a) EXPECT_GT(decays[a], 0) << "axis " << a << " never decayed by its own factor";
}
