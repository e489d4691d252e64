// The camera's zone requests and its zone change: the choice among the
// requests, the history of zones taken, and the passage by relation type
// run by the zone-change behaviour in the AI pass, on kit-written zones
// that hold the hero (at the origin) or not (far away).

#include <gtest/gtest.h>

#include "ai/AIhandles.h"
#include "ai/AIload.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFobjposition.h"
#include "engine/WORld/WORworld.h"
#include "scripts/camera/CAMcommon.h"
#include "scripts/camera/CAMprocs.h"
#include "scripts/hero/HeroVars.h"
#include "scripts/support/CameraHost.h"

using namespace camtest;
using cam::ZoneVars;

namespace
{
typedef MATH_tdst_Vector V;
constexpr V kFar{50, 0, 0};

Words Zone(int32_t priority, int32_t mode = 0)
{
    return Words().I(offsetof(ZoneVars, mi_Priority), priority).I(offsetof(ZoneVars, mi_DetectMode), mode);
}

class ZoneRequests : public ::testing::Test
{
protected:
    void SetUp() override { host.controlTrack = false; }
    void Load()
    {
        host.Load();
        cam = host.cameraObject;
    }
    uint32_t Ref(size_t i) const { return CameraHost::Ref(host.zones[i]); }
    uint32_t Pick()
    {
        uint32_t out = 0;
        Camera_fnv_PickZone(cam, &out);
        return out;
    }
    CameraHost host;
    OBJ_tdst_GameObject* cam = nullptr;
};

TEST_F(ZoneRequests, PickTakesTheHighestPriorityAndDropsZonesTheActorIsNotIn)
{
    host.AddZone(0x3d00f001u, Zone(2));
    host.AddZone(0x3d00f002u, Zone(2));
    host.AddZone(0x3d00f003u, Zone(1));
    host.AddZone(0x3d00f004u, Zone(9), kFar);   // outside
    host.AddZone(0x3d00f005u, Zone(9, 2));      // another detect mode
    Load();
    auto& r = host.C().mao_ZoneRequests;
    r[1] = Ref(2), r[2] = Ref(1), r[3] = Ref(3), r[4] = Ref(0), r[6] = Ref(4);
    EXPECT_EQ(Pick(), Ref(1)) << "of equal priorities the lower slot wins";
    EXPECT_EQ(r[3], 0u);
    EXPECT_EQ(r[6], 0u);
    EXPECT_EQ(r[1], Ref(2));

    // After a rewind nothing is tested or cleared; the request that stands
    // latest in the history wins.
    r[3] = Ref(3), r[6] = Ref(4);
    host.OnCamera([] { Camera_bhv_Rewind(); });  // a frame of the rewind behaviour
    ASSERT_EQ(host.C().mb_AfterRewind, 1);
    Camera_fnv_PushZoneHistory(cam, host.zones[3]);
    Camera_fnv_PushZoneHistory(cam, host.zones[2]);
    EXPECT_EQ(Pick(), Ref(2));
    EXPECT_EQ(r[3], Ref(3));
    EXPECT_EQ(r[6], Ref(4));
}

TEST_F(ZoneRequests, TheHistoryKeepsTheLastTenAndRepeats)
{
    for (uint32_t k = 0; k < 11; ++k) host.AddZone(0x3d00f001u + k, Zone(0));
    Load();
    Camera_fnv_SetCurrentZone(cam, host.zones[0]);
    Camera_fnv_SetCurrentZone(cam, host.zones[0]);
    EXPECT_EQ(host.C().mao_ZoneHistory[1], Ref(0)) << "a zone taken twice stands twice";
    for (size_t k = 1; k < 10; ++k) Camera_fnv_SetCurrentZone(cam, host.zones[k]);
    // The eleventh take dropped the oldest entry (the first of the two).
    EXPECT_EQ(host.C().mo_CurrentZone, Ref(9));
    for (size_t k = 0; k < 10; ++k) EXPECT_EQ(host.C().mao_ZoneHistory[k], Ref(k)) << k;
}

TEST_F(ZoneRequests, UpdateZoneTakesAHigherRequestOnlyInCombatZones)
{
    host.AddZone(0x3d00f001u, Zone(1));
    host.AddZone(0x3d00f002u, Zone(5));
    host.AddZone(0x3d00f003u, Zone(5).I(offsetof(ZoneVars, mb_CombatOn), 1));
    host.AddZone(0x3d00f004u, Zone(1, 3));  // another detect mode
    Load();
    auto& c = host.C();
    Camera_fnv_SetCurrentZone(cam, host.zones[0]);
    c.mao_ZoneRequests[0] = Ref(1);
    Camera_fnv_UpdateZone(cam);
    EXPECT_EQ(c.mo_CurrentZone, Ref(0)) << "the higher request is not a combat zone";
    c.mao_ZoneRequests[0] = Ref(2);
    c.mao_ZoneRequests[1] = Ref(1);
    Camera_fnv_UpdateZone(cam);
    EXPECT_EQ(c.mo_CurrentZone, Ref(2));
    EXPECT_EQ(c.mo_PreviousZone, Ref(0));
    EXPECT_EQ(c.mb_ZoneJustChanged, 1);
    EXPECT_EQ(c.mao_ZoneRequests[0], 0u);
    EXPECT_EQ(c.mao_ZoneRequests[1], Ref(1)) << "a zone the actor is in stays requested";

    // A current zone of another detect mode counts as left: the best
    // request is picked (the other mode's request dropped).
    Camera_fnv_SetCurrentZone(cam, host.zones[3]);
    c.mao_ZoneRequests[1] = 0;
    c.mao_ZoneRequests[2] = Ref(3);
    c.mao_ZoneRequests[3] = Ref(2);
    Camera_fnv_UpdateZone(cam);
    EXPECT_EQ(c.mo_CurrentZone, Ref(2));
    EXPECT_EQ(c.mao_ZoneRequests[2], 0u);
    // Prune keeps the other mode's request.
    c.mao_ZoneRequests[4] = Ref(3);
    Camera_fnv_PruneZoneRequests(cam);
    EXPECT_EQ(c.mao_ZoneRequests[4], Ref(3));
}

// ---------------------------------------------------------------- zone change by relation

/// A (current) and B (requested, of higher priority) hold the hero unless
/// placed elsewhere; A states the relation toward every zone. B's reference
/// stands at (0, -6, 2).
struct Change
{
    Change(int32_t relation, int32_t typeA, int32_t typeB, Words a = {}, Words b = {}, V atA = {0, 0, 0},
           bool controlTrack = false)
    {
        host.controlTrack = controlTrack;
        host.manager.I(offsetof(cam::ManagerVars, mi_State), 1).I(offsetof(cam::ManagerVars, mi_CurrentState), 1);
        host.AddZone(0x3d00f0a0u, Words(), {0, -6, 2});
        a.I(offsetof(ZoneVars, mi_DefaultRelation), relation).I(offsetof(ZoneVars, mi_ZoneType), typeA);
        b.I(offsetof(ZoneVars, mi_Priority), 1).I(offsetof(ZoneVars, mi_ZoneType), typeB);
        b.O(offsetof(ZoneVars, mo_Reference), 0x3d00f0a0u).F(offsetof(ZoneVars, mf_Focale), 0.8f);
        b.F(offsetof(ZoneVars, mf_TransitionStart), 0.25f).I(offsetof(ZoneVars, mi_DefaultRelation), 3);
        host.AddZone(0x3d00f001u, a, atA);
        host.AddZone(0x3d00f002u, b);
        host.AddObject(0x3d00f100u, 852, Words());
        host.Load();
        cam = host.cameraObject;
        Camera_fnv_SetCurrentZone(cam, host.zones[1]);
        Request(2);
        BindChange();
    }
    void Request(size_t zone)
    {
        int32_t taken = 0;
        Camera_fnb_AddZoneRequest(cam, &taken, Ref(zone));
        ASSERT_EQ(taken, 1);
    }
    void BindChange()
    {
        host.OnCamera([] { AI_EvalFunc_AITrackChange_C(2, AI_ValueToFunction(AI_ResolveKey('\'', kZoneChangeKey))); });
    }
    uint32_t Ref(size_t i) const { return CameraHost::Ref(host.zones[i]); }
    WOR_tdst_View& View() { return *static_cast<WOR_tdst_View*>(host.world.world.pst_Views); }
    CameraHost host;
    OBJ_tdst_GameObject* cam = nullptr;
};

TEST(ZoneChange, ACutPutsTheCameraOnTheZonesCutPositionAndFollowsAtOnce)
{
    Change s(1, 0, 2);
    s.host.Frame();  // the change: the cut is bound
    EXPECT_TRUE(s.host.SlotRuns(2, 0xb60025bdu));
    s.host.Frame();  // the cut's frame
    EXPECT_EQ(s.host.C().mo_CurrentZone, s.Ref(2));
    EXPECT_EQ(s.host.C().mo_PreviousZone, s.Ref(1));
    const V at = cam::PosOf(s.cam);
    EXPECT_EQ(at.y, -6.0f);
    EXPECT_EQ(at.z, 2.0f);
    EXPECT_TRUE(s.host.SlotRuns(2, kFollowZoneKey));
    EXPECT_EQ(s.host.C().mb_InstantPlacement, 0) << "the follow behaviour ran in the cut's frame";
    EXPECT_FLOAT_EQ(s.View().f_ViewValue, 0.8f);
}

TEST(ZoneChange, ABlendStartsATransitionUnlessTheSettingsAreShared)
{
    struct Case
    {
        int32_t typeA, typeB;
        Words extraA;
        bool active;
        float factor;
    } const cases[] = {
        {0, 2, Words(), true, 0.25f},  // different types: the zone's initial factor
        {2, 2, Words(), true, 0.0f},   // both of type 2
        {0, 0, Words(), false, 0.0f},  // same type, settings shared
        {0, 0, Words().F(offsetof(ZoneVars, mf_TrajMax), 3.0f), true, 0.25f},  // settings differ
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "types " << c.typeA << " " << c.typeB << " active " << c.active);
        Change s(3, c.typeA, c.typeB, c.extraA);
        s.host.Frame();
        EXPECT_EQ(s.host.C().mo_CurrentZone, s.Ref(2));
        EXPECT_EQ(s.host.C().mb_TransitionActive, c.active ? 1 : 0);
        if (c.active)
        {
            EXPECT_GE(s.host.C().mf_TransitionT, c.factor);
        }
        EXPECT_TRUE(s.host.SlotRuns(2, kFollowZoneKey));
    }
}

TEST(ZoneChange, RelationTwoPlaysTheLeftZonesScriptedCameraAndBlocksFurtherChanges)
{
    Change s(2, 0, 2, Words().O(offsetof(ZoneVars, mo_ScriptedCamera), 0x3d00f100u));
    s.host.Frame();
    EXPECT_EQ(AI_ValueToObject(s.host.M().mo_ScriptedCamera), s.host.world.Other(0x3d00f100u));
    EXPECT_EQ(s.host.M().mi_State, 4);
    EXPECT_TRUE(s.host.SlotRuns(2, kHoldKey));
    // State 4: the zone-change behaviour does nothing.
    s.Request(1);
    s.BindChange();
    s.host.Frame();
    EXPECT_EQ(s.host.C().mo_CurrentZone, s.Ref(2));
}

TEST(ZoneChange, ALockedHeroActionBlocksTheChange)
{
    const struct
    {
        int32_t subState, action;
        bool blocked;
    } cases[] = {
        {1092, 253, true},  {1092, 255, true},  {1092, 261, true},  {1092, 267, true},
        {1092, 252, false}, {1092, 256, false}, {1092, 260, false}, {1092, 268, false},
        {1091, 253, false},
    };
    for (const auto& k : cases)
    {
        SCOPED_TRACE(testing::Message() << "sub-state " << k.subState << " action " << k.action);
        // The control track copies the hero's action for the change.
        Change s(3, 0, 2, {}, {}, {0, 0, 0}, true);
        s.host.world.Vars().Set(hero::mi_BhvSubState, k.subState);
        s.host.world.Vars().Set(hero::mi_Action, k.action);
        s.host.Frame();
        ASSERT_EQ(s.host.C().mi_HeroAction, k.action);
        EXPECT_EQ(s.host.C().mo_CurrentZone, k.blocked ? s.Ref(1) : s.Ref(2));
    }
}

TEST(ZoneChange, UnknownRelationsStopTheTransition)
{
    Change s(5, 0, 2);
    Camera_fnv_StartTransition(s.cam, 0.1f);
    ASSERT_EQ(s.host.C().mb_TransitionActive, 1);
    s.host.Frame();
    EXPECT_EQ(s.host.C().mo_CurrentZone, s.Ref(2));
    EXPECT_EQ(s.host.C().mb_TransitionActive, 0);
}

TEST(ZoneChange, GoingBackIntoTheZoneJustLeftWaitsTheEnterDelay)
{
    for (float delay : {0.0f, 0.5f})
    {
        SCOPED_TRACE(delay);
        // A, of the higher priority, starts away from the hero.
        Change s(3, 0, 0, Words().I(offsetof(ZoneVars, mi_Priority), 2),
                 Words().F(offsetof(ZoneVars, mf_EnterDelay), delay), {0, 40, 0});
        s.host.Frame();
        ASSERT_EQ(s.host.C().mo_CurrentZone, s.Ref(2));
        // A comes to the hero and asks again.
        const V origin{0, 0, 0};
        AI_EvalFunc_OBJSetPos_C(s.host.zones[1], &origin);
        s.Request(1);
        s.BindChange();
        s.host.Frame();
        if (delay > 0.0f)
        {
            EXPECT_EQ(s.host.C().mo_CurrentZone, s.Ref(2)) << "still waiting";
            for (int f = 0; f < 30 && s.host.C().mo_CurrentZone == s.Ref(2); ++f) s.host.Frame();
        }
        EXPECT_EQ(s.host.C().mo_CurrentZone, s.Ref(1));
    }
}
}  // namespace
