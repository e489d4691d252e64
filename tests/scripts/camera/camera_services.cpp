// The camera's obstacle rays against kit walls, its modes, the time-scale
// switch, the enemy target list and the zone requests, and what the camera
// procedures do with buffers that do not hold their layout.

#include <gtest/gtest.h>

#include <cmath>

#include "ai/AIhandles.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIFtime.h"
#include "engine/WORld/WORworld.h"
#include "scripts/camera/CAMprocs.h"
#include "scripts/hero/HeroVars.h"
#include "scripts/encounters/managers/FightManagerProcs.h"
#include "scripts/support/CameraHost.h"

using namespace camtest;
using cam::CameraVars;
using cam::ZoneVars;

namespace
{
// Runs the camera procedures on a hosted scene and checks the words they leave in the camera,
// zone, manager and hero variables. A test first adds walls, zones, enemies or preset words to the
// host, then calls Load, which supplies the camera object, and after that calls procedures
// directly and reads their results through the host's accessors. The fixtures derived from
// CameraServices add a scene or a cleanup for one group of tests. Output arguments mostly start at
// a value the procedure would not answer, so a result that was not written shows up as a failure.
typedef MATH_tdst_Vector V;
constexpr uint32_t kPathKey = 0x3d00f100u;

class CameraServices : public ::testing::Test
{
protected:
    void SetUp() override { host.controlTrack = false; }
    // Kept out of SetUp so that a test can add its objects first. Until it has run, cam is null
    // and must not be passed to a procedure.
    void Load()
    {
        host.Load();
        cam = host.cameraObject;
    }
    CameraHost host;
    OBJ_tdst_GameObject* cam = nullptr;
};

// ---------------------------------------------------------------- rays

class CameraRays : public CameraServices
{
protected:
    // Wall 0 stands at x = 3 and wall 1 at y = 3, so the five-unit east and north segments each
    // meet one wall. Nothing stands along -x, which makes west the clear ray.
    void SetUp() override
    {
        CameraServices::SetUp();
        host.AddWall({3, 0, 0}, {0.5f, 2, 2}, 0);       // plain wall along +x
        host.AddWall({0, 3, 0}, {2, 0.5f, 2}, 0x400);   // camera-only material along +y
        Load();
    }
    OBJ_tdst_GameObject* Cast(const V& segment, int32_t flags)
    {
        // The output starts as a non-null dummy pointer, so a nullptr result proves that the
        // procedure writes its output on a miss too. The dummy is compared but not dereferenced.
        OBJ_tdst_GameObject* hit = reinterpret_cast<OBJ_tdst_GameObject*>(1);
        Camera_fnb_CastObstacleRay(cam, &hit, &origin, &segment, -1, 0, 0, flags);
        return hit;
    }
    // Casts with flags 0, so the camera-only wall counts as blocking here, as in the 0x00 row of
    // the material test. The -1 start differs from both real answers, 0 and 1.
    int32_t Test(int32_t slot, const V& segment)
    {
        int32_t blocked = -1;
        Camera_fnb_TestObstacleRay(cam, &blocked, slot, &origin, &segment, -1, 0, 0, 0);
        return blocked;
    }
    const V origin{0, 0, 0}, east{5, 0, 0}, north{0, 5, 0}, west{-5, 0, 0};
};

TEST_F(CameraRays, MaterialFlagsDecideWhichCastTakesAHit)
{
    EXPECT_EQ(Cast(east, 0), host.walls[0]);
    // All rows cast at the camera-only wall. The last two differ by one bit: 0x06 still reaches
    // the second cast and hits, while adding 0x08 gives 0x0e and the same ray misses.
    const struct
    {
        int32_t flags;
        bool hit;
    } cases[] = {
        {0x00, true},   // refused by the first cast, taken by the second
        {0x40, false},  // the second cast does not take camera-only materials
        {0x06, true},   // a second cast without 0x08
        {0x0e, false},  // 0x02 | 0x04 | 0x08: no second cast
    };
    for (const auto& c : cases)
        EXPECT_EQ(Cast(north, c.flags), c.hit ? host.walls[1] : nullptr) << "flags 0x" << std::hex << c.flags;
}

TEST_F(CameraRays, NullSegmentCastsNothing)
{
    // The marker point would be overwritten by a real cast. The segment is 0.00005 long rather
    // than exactly zero, so this checks a small length threshold and not a plain comparison with
    // zero.
    host.world.world.st_LastRayHit.st_Point = V{7, 7, 7};
    EXPECT_EQ(Cast({0.00005f, 0, 0}, 0), nullptr);
    EXPECT_EQ(host.world.world.st_LastRayHit.st_Point.x, 7.0f) << "no ray was cast";
}

TEST_F(CameraRays, SlotsCastWhenDueAndAnswerTheirStoredResultBetween)
{
    CameraVars& c = host.C();
    c.maf_RayInterval.a[3] = 0.5f;  // the content's slot settings
    c.maf_RaySkipLimit.a[3] = 2.0f;
    // The reset makes the slot due at once; without it the first Test below could not be relied on
    // to cast.
    Camera_fnv_ResetRayCache(cam);
    EXPECT_EQ(Test(3, east), 1) << "due at once after the reset";
    EXPECT_EQ(c.mai_RaySlotMaterial[3], 0);
    const float castAt = c.maf_RayLastTime.a[3];
    // West is clear, so an answer of 1 can come only from the stored east result. The count climbs
    // to 4, past the limit of 2, and the slot still does not cast: too many skipped calls are not
    // enough while the 0.5 interval is running.
    for (int call = 1; call <= 4; ++call)
    {
        EXPECT_EQ(Test(3, west), 1) << "the stored answer, call " << call;
        EXPECT_EQ(c.maf_RaySkipCount.a[3], float(call));
    }
    EXPECT_EQ(c.maf_RayLastTime.a[3], castAt) << "the interval has not passed";
    // Lets the interval run out. With the skip count already at 4, the next call casts, stores the
    // clear result and sets the count back to 0.
    for (int f = 0; f < 30; ++f) host.Frame();
    EXPECT_EQ(Test(3, west), 0) << "due again: the clear ray is cast";
    EXPECT_EQ(c.maf_RaySkipCount.a[3], 0.0f);

    // Slots outside 0..19 cast directly and leave the cache alone.
    for (int32_t slot : {-1, 20})
    {
        EXPECT_EQ(Test(slot, north), 1) << slot;
        EXPECT_EQ(c.mi_LastRayMaterial, 0x400) << slot;
        EXPECT_EQ(c.mo_LastRayHit, CameraHost::Ref(host.walls[1])) << slot;
        int32_t material = -1;
        Camera_fni_GetRaySlotMaterial(cam, &material, slot);
        EXPECT_EQ(material, 0x400);
    }
    // Slot 3 still holds the clear west result, although the two direct casts in between were
    // blocked.
    EXPECT_EQ(c.maf_RaySkipCount.a[3], 0.0f);
    EXPECT_EQ(c.mai_RaySlotBlocked[3], 0);
}

// ---------------------------------------------------------------- modes

class CameraModes : public CameraServices
{
protected:
    // The zones differ in type because mode 1 chooses its behaviour by the current zone's type.
    // The path object becomes the manager's scripted camera, whose return settings are read when
    // the hold mode ends; that reference is set after Load, once the object can be looked up.
    void SetUp() override
    {
        CameraServices::SetUp();
        host.AddZone(0x3d00f001u, Words().I(offsetof(ZoneVars, mi_ZoneType), 4));
        host.AddZone(0x3d00f002u, Words().I(offsetof(ZoneVars, mi_ZoneType), 2));
        host.AddObject(kPathKey, sizeof(cam::PathVars), Words());
        Load();
        path = host.world.Other(kPathKey);
        host.M().mo_ScriptedCamera = CameraHost::Ref(path);
    }
    void Request(int32_t mode)
    {
        host.C().mi_RequestedMode = mode;
        Camera_fnv_ApplyMode(cam, 2);
    }
    // Views the object's raw variable buffer as PathVars. This holds because SetUp adds the object
    // with exactly that size.
    cam::PathVars& P() { return *reinterpret_cast<cam::PathVars*>(AI_InstanceOfObject(path)->puc_Variables); }
    OBJ_tdst_GameObject* path = nullptr;
};

TEST_F(CameraModes, ModesBindTheirBehaviourOnlyWhenTheModeChanges)
{
    CameraVars& c = host.C();
    Camera_fnv_SetCurrentZone(host.cameraObject, host.zones[0]);
    Request(2);
    EXPECT_TRUE(host.SlotRuns(2, kManualOrbitKey));
    EXPECT_EQ(c.mb_OrbitEntry, 1);
    Request(1);
    EXPECT_TRUE(host.SlotRuns(2, kFreeCamKey)) << "zone type 4";
    // The zone changes to type 2 while mode 1 stays current. Requesting mode 1 again keeps the
    // type 4 behaviour, so a zone change alone does not rebind.
    Camera_fnv_SetCurrentZone(host.cameraObject, host.zones[1]);
    Request(1);
    EXPECT_TRUE(host.SlotRuns(2, kFreeCamKey)) << "the current mode again: no rebind";
    Request(5);
    EXPECT_EQ(c.mi_CurrentMode, 1);
    EXPECT_TRUE(host.SlotRuns(2, kFreeCamKey)) << "mode 5 changes nothing";
    // Passing through mode 0 turns the next request for mode 1 into a real change, and only then
    // is the new zone's type taken up.
    Request(0);
    Request(1);
    EXPECT_TRUE(host.SlotRuns(2, kFollowZoneKey)) << "zone type 2";
}

TEST_F(CameraModes, LeavingHoldPlacesByTheScriptedCamerasReturnStyle)
{
    CameraVars& c = host.C();
    // Style 0 places instantly, style 1 sets the forced flag, and style 2 sets neither unless the
    // scripted camera was skipped, in which case it places instantly as well.
    const struct
    {
        int32_t style, skipped, instant, forced;
    } cases[] = {{0, 0, 1, 0}, {1, 0, 0, 1}, {2, 0, 0, 0}, {2, 1, 1, 0}};
    for (const auto& k : cases)
    {
        Camera_fnv_SetCurrentZone(host.cameraObject, host.zones[0]);
        // Both flags are cleared so that a result from the previous row cannot pass for this one.
        // Each row ends in mode 1, so the request for mode 4 is a mode change every time.
        c.mb_InstantPlacement = c.mb_ForcePlace = 0;
        P().mi_ReturnStyle = k.style;
        P().mb_Skipped = k.skipped;
        Request(4);
        ASSERT_TRUE(host.SlotRuns(2, kHoldKey));
        Request(1);
        EXPECT_EQ(c.mb_InstantPlacement, k.instant) << "style " << k.style << " skipped " << k.skipped;
        EXPECT_EQ(c.mb_ForcePlace, k.forced) << "style " << k.style << " skipped " << k.skipped;
        EXPECT_TRUE(host.SlotRuns(2, kFreeCamKey));
    }
}

TEST_F(CameraModes, PlayerActivityIgnoresActionSevenAndCountsStickDeflectionsFromPointThree)
{
    int32_t out = -1;
    host.Frame({7});
    Camera_fnb_IsPlayerActive(cam, &out);
    EXPECT_EQ(out, 0) << "after the frame nothing is just pressed";
    host.SetMoveStick({0.3f, 0, 0});
    Camera_fnb_IsPlayerActive(cam, &out);
    EXPECT_EQ(out, 1) << "exactly 0.3 counts";
    // The deflection as a vector is about 0.41 long, well over 0.3, yet it does not count: each
    // axis is compared with the threshold by itself, sign ignored.
    host.SetMoveStick({0.29f, -0.29f, 0});
    Camera_fnb_IsPlayerActive(cam, &out);
    EXPECT_EQ(out, 0);
}

// ---------------------------------------------------------------- time scale

class CameraTimeScale : public CameraServices
{
protected:
    // The time scale is engine state outside the fixture, so a test that fails halfway would
    // otherwise leave later tests running in slow motion.
    void TearDown() override { AI_EvalFunc_TIMESetScale_C(1.0f); }
};

TEST_F(CameraTimeScale, SlowMotionTellsTheFightManagerAndEndsThroughTheHero)
{
    // The hero is loaded in its own slow motion (as a game saved during one).
    host.world.model.initWords[uint32_t(hero::mb_SlowMotion.offset)] = 1;
    host.world.model.initWords[uint32_t(hero::mf_TimeScale.offset)] = 0x3f7d70a4u;  // 0.99
    host.world.model.initWords[uint32_t(hero::mf_SlowMotionTime.offset)] = 0x3f800000u;  // 1.0
    host.AddFightManager();
    Load();
    OBJ_tdst_GameObject* fights = host.world.Other(0x08002717u);
    // Both calls pass 0 as the last argument, and the hero's slow-motion word is still 1
    // afterwards. Setting the scale to 1.0 is therefore not what ends the hero's slow motion; the
    // later call with 1 does that.
    Camera_fnv_SetTimeScale(cam, 1.0f, 0);
    Camera_fnv_SetTimeScale(cam, 0.25f, 0);
    EXPECT_EQ(Fight_Manager_fnb_IsSlowMotion(fights), 1);
    EXPECT_EQ(Fight_Manager_fno_GetSlowMotionCause(fights), cam);
    EXPECT_EQ(AI_EvalFunc_TIMEGetScale_C(), 0.25f);
    const hero::Vars v = host.world.Vars();
    EXPECT_EQ(v.Get(hero::mb_SlowMotion), 1) << "slowing the world leaves the hero's words";
    Camera_fnv_SetTimeScale(cam, 1.0f, 1);
    EXPECT_EQ(Fight_Manager_fnb_IsSlowMotion(fights), 0);
    // The hero's end of slow motion puts the scale back and clears its words.
    EXPECT_EQ(AI_EvalFunc_TIMEGetScale_C(), 1.0f);
    EXPECT_EQ(v.Get(hero::mb_SlowMotion), 0);
    EXPECT_EQ(v.Get(hero::mf_TimeScale), 1.0f);
    EXPECT_EQ(v.Get(hero::mf_SlowMotionTime), 0.0f);
}

// ---------------------------------------------------------------- target list

TEST_F(CameraServices, TargetListTakesEightEnemiesWithinSixMetresHorizontally)
{
    host.AddEnemy(0x3d00f201u, {6.0f, 0, 0});      // exactly 6: out
    host.AddEnemy(0x3d00f202u, {5.99f, 0, 0});     // in
    host.AddEnemy(0x3d00f203u, {0, -5.99f, 40});   // in: height ignored
    // With these seven, nine enemies are in range for eight places. The list fills in the order
    // they were added, so enemies 1 to 8 get in and the last one is left out, although at about
    // 1.2 metres it is much nearer than the first entry at 5.99.
    for (uint32_t i = 0; i < 7; ++i) host.AddEnemy(0x3d00f210u + i, {1, float(i) * 0.1f, 0});
    host.AddZone(0x3d00f001u, Words()
                                  .I(offsetof(ZoneVars, mb_CombatOn), 1)
                                  .I(offsetof(ZoneVars, mb_CombatUsable), 1)
                                  .F(offsetof(ZoneVars, mf_Combat_TrajMax), 1.0f)
                                  .F(offsetof(ZoneVars, mf_Combat_TrajMin), 3.0f));
    Load();
    CameraVars& c = host.C();
    Camera_fnv_SetCurrentZone(host.cameraObject, host.zones[0]);
    Camera_fnv_UpdateTargetList(cam);
    EXPECT_EQ(c.mi_TargetCount, 8);
    for (size_t i = 0; i < 8; ++i)
        EXPECT_EQ(c.mao_TargetList[i], CameraHost::Ref(host.enemies[i + 1])) << "entry " << i;
    EXPECT_EQ(c.mf_CombatTrajMax, 3.0f) << "max below min: swapped";
    EXPECT_EQ(c.mf_CombatTrajMin, 1.0f);
    EXPECT_EQ(c.mb_CombatEntry, 1);
    int32_t listed = -1;
    Camera_fnb_IsInTargetList(cam, &listed, CameraHost::Ref(host.enemies[0]));
    EXPECT_EQ(listed, 0);
    Camera_fnb_IsInTargetList(cam, &listed, CameraHost::Ref(host.enemies[2]));
    EXPECT_EQ(listed, 1);
}

// ---------------------------------------------------------------- zone requests

TEST_F(CameraServices, ZoneRequestsTakeEightDistinctZonesBesideTheCurrentOne)
{
    for (uint32_t i = 0; i < 10; ++i) host.AddZone(0x3d00f001u + i, Words());
    Load();
    CameraVars& c = host.C();
    // Zone 9 is current, zones 0 to 7 fill the eight places, and zone 8 is left over as the ninth
    // request.
    Camera_fnv_SetCurrentZone(host.cameraObject, host.zones[9]);
    int32_t out = -1;
    for (size_t i = 0; i < 8; ++i)
    {
        Camera_fnb_AddZoneRequest(cam, &out, CameraHost::Ref(host.zones[i]));
        EXPECT_EQ(out, 1) << i;
    }
    EXPECT_EQ(c.mb_ZoneRequested, 1);
    Camera_fnb_AddZoneRequest(cam, &out, CameraHost::Ref(host.zones[8]));
    EXPECT_EQ(out, 0) << "a ninth request is dropped";
    // Frees one place, so the next two refusals cannot be put down to a full list: zone 0 is
    // refused as a duplicate and zone 9 as the current zone.
    c.mao_ZoneRequests[7] = 0;
    Camera_fnb_AddZoneRequest(cam, &out, CameraHost::Ref(host.zones[0]));
    EXPECT_EQ(out, 0) << "already requested";
    Camera_fnb_AddZoneRequest(cam, &out, CameraHost::Ref(host.zones[9]));
    EXPECT_EQ(out, 0) << "the current zone";
    int32_t waiting = 0;
    Camera_fnb_HasZoneRequest(cam, &waiting);
    EXPECT_EQ(waiting, 1);

    // The link goes into the fifth entry while the test fills none of the earlier ones, so the
    // search has to look beyond the start of the table.
    host.Z(9).mao_LinkedZones[4] = CameraHost::Ref(host.zones[3]);
    int32_t linked = -1;
    CAM_Zone_fnb_IsLinked(host.zones[9], &linked, host.zones[3]);
    EXPECT_EQ(linked, 1);
    CAM_Zone_fnb_IsLinked(host.zones[9], &linked, host.zones[2]);
    EXPECT_EQ(linked, 0);
    uint32_t follow = 1;
    Camera_fno_GetFollowZone(cam, &follow);
    EXPECT_EQ(follow, 0u) << "only in mode 1";
}

// ---------------------------------------------------------------- bad buffers

TEST_F(CameraServices, ShortBuffersAreRefusedWithTheNeutralAnswer)
{
    host.AddObject(0x3d00f301u, 400, Words().F(300, 33.0f));  // 400 bytes: shorter than a zone
    Load();
    OBJ_tdst_GameObject* shortZone = host.world.Other(0x3d00f301u);
    float focale = -1;
    CAM_Zone_fnf_GetFocale(shortZone, &focale);
    EXPECT_EQ(focale, 0.0f);
    // A camera procedure on a non-camera object leaves the object alone.
    int32_t out = -1;
    // The output starts at -1, so the 0 shows that the refusal still writes an answer instead of
    // returning early with the caller's value untouched.
    Camera_fnb_ClampTrajPos(shortZone, &out, 0, 1);
    EXPECT_EQ(out, 0);
    const V to{5, 5, 5};
    Camera_fnv_SetPosition(shortZone, &to);
    V at{};
    AI_EvalFunc_OBJGetPos_C(shortZone, &at);
    EXPECT_EQ(at.x, 0.0f);
}
}  // namespace

namespace
{
TEST_F(CameraServices, RewindSearchRequestsTheZonesHoldingTheActorButNotThoseLinkedToTheFollowedOne)
{
    const Words mode0 = Words().I(offsetof(ZoneVars, mi_DetectMode), 0);
    host.AddZone(0x3d00f001u, mode0);                                        // A: holds the hero
    host.AddZone(0x3d00f002u, mode0);                                        // B: holds it, linked
    host.AddZone(0x3d00f003u, mode0, {50, 0, 0});                            // C: elsewhere
    host.AddZone(0x3d00f004u, Words().I(offsetof(ZoneVars, mi_DetectMode), 2));  // D: unknown mode
    host.AddZone(0x3d00f005u, mode0, {-50, 0, 0});                           // F: followed
    Load();
    cam::ManagerVars& m = host.M();
    // The followed zone F is left out of the manager's list; it matters here only through its link
    // to B.
    for (size_t i = 0; i < 4; ++i) m.mao_Zones[i] = CameraHost::Ref(host.zones[i]);
    m.mi_ZoneCount = 4;
    m.mi_SelectedZone = 0;
    // The follow zone reads as 0 outside mode 1, and without a followed zone there would be no
    // link to exclude B by. The word is written directly, so no behaviour is bound.
    host.C().mi_CurrentMode = 1;
    Camera_fnv_SetCurrentZone(host.cameraObject, host.zones[4]);
    host.Z(4).mao_LinkedZones[0] = CameraHost::Ref(host.zones[1]);
    CAM_Manager_fnv_FindZonesAfterRewind(host.managerObject, 0);
    EXPECT_EQ(host.C().mao_ZoneRequests[0], CameraHost::Ref(host.zones[0]));
    for (size_t i = 1; i < 8; ++i) EXPECT_EQ(host.C().mao_ZoneRequests[i], 0u) << i;
    EXPECT_EQ(m.mi_ZoneCursor, 0) << "the cursor wraps past the last zone";

    // Nothing found: only the fallback flag requests the first free camera
    // zone (type 4) of the list.
    for (uint32_t& ref : host.C().mao_ZoneRequests) ref = 0;
    // The count stays at 4, so the search meets two empty entries and has to pass over them. C is
    // still elsewhere and D still has the unknown detect mode, which leaves nothing to find.
    m.mao_Zones[0] = m.mao_Zones[1] = 0;
    host.Z(3).mi_ZoneType = 4;
    CAM_Manager_fnv_FindZonesAfterRewind(host.managerObject, 0);
    for (uint32_t ref : host.C().mao_ZoneRequests) EXPECT_EQ(ref, 0u);
    // D is requested on its type alone: its detect mode of 2 kept it out of the normal search just
    // before, and the fallback does not look at it.
    CAM_Manager_fnv_FindZonesAfterRewind(host.managerObject, 1);
    EXPECT_EQ(host.C().mao_ZoneRequests[0], CameraHost::Ref(host.zones[3]));
    for (size_t i = 1; i < 8; ++i) EXPECT_EQ(host.C().mao_ZoneRequests[i], 0u) << i;
}
}  // namespace
