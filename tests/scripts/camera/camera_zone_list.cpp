// The camera manager's zone list and the zone objects' own scripts, run on
// kit-written zones and a kit-written manager that start on the start-up
// events: registration, the zones' messages through the AI runtime,
// removal, forcing a zone by script and releasing it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "ai/AIhandles.h"
#include "ai/AIload.h"
#include "ai/AIstack.h"
#include "ai/AIpass.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjflags.h"
#include "ai/functions/AIFworld.h"
#include "gfx/GDIdisplay.h"
#include "scripts/camera/CAMcommon.h"
#include "scripts/camera/CAMprocs.h"
#include "scripts/support/CameraHost.h"

using namespace camtest;
using cam::ManagerVars;
using cam::PosOf;
using cam::WordOf;
using cam::ZoneVars;

namespace
{
typedef MATH_tdst_Vector V;
constexpr uint32_t kZoneMessagesKey = 0xb60024e7u, kStateRequestsKey = 0xb60024f7u, kWaitKey = 0x08000398u;
constexpr uint32_t kManagerAlive = 224;
constexpr uint32_t kCutKey = 0xb60025bdu;

Words Registered()
{
    return Words().I(offsetof(ZoneVars, mb_Registered), 1).I(offsetof(ZoneVars, mi_ZoneType), 2);
}

class ZoneList : public ::testing::Test
{
protected:
    void SetUp() override
    {
        host.controlTrack = false;
        host.startScripts = true;
    }
    void Load()
    {
        host.Load();
        host.Frame();  // the zones' init binds their message handlers
    }
    /// The listed zones in list order.
    std::vector<OBJ_tdst_GameObject*> Listed() const
    {
        std::vector<OBJ_tdst_GameObject*> out;
        const ManagerVars& m = host.M();
        for (int32_t i = 0; i < m.mi_ZoneCount; ++i) out.push_back(AI_ValueToObject(m.mao_Zones[i]));
        return out;
    }
    /// Message (id, value) to the zone, handled in the next frame.
    void Tell(size_t zone, int32_t id, int32_t value)
    {
        AI_EvalFunc_MSGSendFull_C(host.zones[zone], id, nullptr, nullptr, &kNull, &kNull, 0, 0, value, 0);
        host.Frame();
    }
    bool ZoneSlotRuns(size_t zone, int32_t slot, uint32_t key) const
    {
        const uint32_t f = AI_ResolveKey('\'', key);
        return AI_InstanceOfObject(host.zones[zone])->aul_TrackFunctions[slot] == f;
    }
    static constexpr V kNull{0, 0, 0};
    CameraHost host;
};

TEST_F(ZoneList, StartUpListsRegisteredZonesOnceAndNeverAlternatives)
{
    host.AddZone(0x3d00f001u, Registered());
    host.AddZone(0x3d00f002u, Registered().I(offsetof(ZoneVars, mi_ZoneUsedAs), 2));  // an alternative camera
    host.AddZone(0x3d00f003u, Words());                                              // not registered
    host.AddZone(0x3d00f004u, Registered());
    Load();
    EXPECT_EQ(Listed(), (std::vector<OBJ_tdst_GameObject*>{host.zones[0], host.zones[3]}));
    EXPECT_EQ(WordOf(host.gameStateObject, kManagerAlive), 1);
    // Message 110 lists a zone; a listed zone is not listed twice, an
    // alternative never.
    Tell(2, 110, 0);
    Tell(0, 110, 0);
    Tell(1, 110, 0);
    EXPECT_EQ(Listed(), (std::vector<OBJ_tdst_GameObject*>{host.zones[0], host.zones[3], host.zones[2]}));
    // The manager's camera start bound its tracks and gave the camera the actor.
    const AI_tdst_Instance* m = AI_InstanceOfObject(host.managerObject);
    EXPECT_EQ(m->aul_TrackFunctions[0], AI_ResolveKey('\'', kStateRequestsKey));
    EXPECT_EQ(m->aul_TrackFunctions[2], AI_ResolveKey('\'', kWaitKey));
    EXPECT_EQ(AI_ValueToObject(host.C().mo_TrackedActor), host.world.hero);
}

TEST_F(ZoneList, RemovalMovesTheLastZoneIntoTheGapAndKeepsTheSelection)
{
    for (uint32_t k = 0; k < 3; ++k) host.AddZone(0x3d00f001u + k, Registered());
    Load();
    CAM_Manager_fn_SetSelectedZone(host.managerObject, host.zones[1]);
    ASSERT_EQ(host.M().mi_SelectedZone, 1);
    // The camera forgets the removed zone: its history and its requests.
    Camera_fnv_PushZoneHistory(host.cameraObject, host.zones[2]);
    Camera_fnv_PushZoneHistory(host.cameraObject, host.zones[0]);
    Camera_fnv_PushZoneHistory(host.cameraObject, host.zones[1]);
    host.C().mao_ZoneRequests[4] = CameraHost::Ref(host.zones[0]);

    Tell(0, 111, 0);
    EXPECT_EQ(Listed(), (std::vector<OBJ_tdst_GameObject*>{host.zones[2], host.zones[1]}));
    EXPECT_EQ(host.M().mao_Zones[2], 0u);
    EXPECT_EQ(host.M().mi_SelectedZone, 1) << "the index stays, whatever zone it names now";
    EXPECT_EQ(host.Z(0).mb_Registered, 0);
    EXPECT_EQ(host.C().mao_ZoneHistory[0], CameraHost::Ref(host.zones[2]));
    EXPECT_EQ(host.C().mao_ZoneHistory[1], CameraHost::Ref(host.zones[1]));
    EXPECT_EQ(host.C().mao_ZoneHistory[2], 0u);
    EXPECT_EQ(host.C().mao_ZoneRequests[4], 0u);

    // Unlisted for good: a reset pair does not list it again.
    Tell(0, 7, 5);
    Tell(0, 7, 6);
    EXPECT_EQ(Listed().size(), 2u);
    EXPECT_EQ(host.Z(0).mi_ReloadStep, 6);

    // Selecting an unlisted zone or none changes nothing.
    CAM_Manager_fn_SetSelectedZone(host.managerObject, host.zones[0]);
    CAM_Manager_fn_SetSelectedZone(host.managerObject, nullptr);
    EXPECT_EQ(host.M().mi_SelectedZone, 1);
}

TEST_F(ZoneList, ResetMessagesTakeTheZoneOffAndPutItBack)
{
    for (uint32_t k = 0; k < 2; ++k) host.AddZone(0x3d00f001u + k, Registered());
    Load();
    // (7, 6) alone only records the step.
    Tell(0, 7, 6);
    EXPECT_EQ(host.Z(0).mi_ReloadStep, 6);
    EXPECT_EQ(Listed(), (std::vector<OBJ_tdst_GameObject*>{host.zones[0], host.zones[1]}));
    Tell(0, 7, 5);
    EXPECT_EQ(host.Z(0).mi_ReloadStep, 5);
    EXPECT_EQ(Listed(), (std::vector<OBJ_tdst_GameObject*>{host.zones[1]}));
    Tell(0, 7, 6);
    EXPECT_EQ(Listed(), (std::vector<OBJ_tdst_GameObject*>{host.zones[1], host.zones[0]}));
    // (7, 3) empties the box: the message sent with it is never handled.
    AI_EvalFunc_MSGSendFull_C(host.zones[1], 111, nullptr, nullptr, &kNull, &kNull, 0, 0, 0, 0);
    Tell(1, 7, 3);
    EXPECT_EQ(Listed().size(), 2u);
    EXPECT_EQ(AI_EvalFunc_MSGCount_C(host.zones[1]), 0);
}

TEST_F(ZoneList, TheDetectFlagIsSetAgainEveryFrame)
{
    host.AddZone(0x3d00f001u, Registered());
    Load();
    host.Frame();  // the message handler's first frame
    EXPECT_NE(AI_EvalFunc_OBJTestDesignFlags_C(host.zones[0], 0x4000), 0);
    // A message send clears the flag; the zone's next frame sets it again.
    AI_EvalFunc_MSGSendFull_C(host.zones[0], 999, nullptr, nullptr, &kNull, &kNull, 0, 0, 0, 0);
    EXPECT_EQ(AI_EvalFunc_OBJTestDesignFlags_C(host.zones[0], 0x4000), 0);
    host.Frame();
    EXPECT_NE(AI_EvalFunc_OBJTestDesignFlags_C(host.zones[0], 0x4000), 0);
}

TEST_F(ZoneList, RemovalEventsUnlistOnlyWhileTheManagerLives)
{
    for (uint32_t k = 0; k < 3; ++k) host.AddZone(0x3d00f001u + k, Registered());
    Load();
    AI_TriggerEvent(host.zones[1], 6);
    EXPECT_EQ(Listed(), (std::vector<OBJ_tdst_GameObject*>{host.zones[0], host.zones[2]}));
    AI_TriggerEvent(host.managerObject, 6);
    EXPECT_EQ(WordOf(host.gameStateObject, kManagerAlive), 0);
    AI_TriggerEvent(host.zones[0], 6);
    EXPECT_EQ(Listed().size(), 2u);
}

TEST_F(ZoneList, ZoneInitTakesItsReferenceOrLogsAndStillHandlesMessages)
{
    host.AddZone(0x3d00f0a0u, Words(), {4, 5, 6});  // the reference object
    host.AddZone(0x3d00f001u, Registered().I(offsetof(ZoneVars, mi_ZoneType), 3).O(offsetof(ZoneVars, mo_Reference),
                                                                                      0x3d00f0a0u));
    host.AddZone(0x3d00f002u, Registered().I(offsetof(ZoneVars, mi_ZoneType), 3));  // no reference
    Load();
    EXPECT_EQ(host.Z(1).mv_ReferenceLocalPos.x, 4.0f);
    EXPECT_EQ(host.Z(1).mv_ReferenceLocalPos.z, 6.0f);
    EXPECT_EQ(host.Z(2).mv_ReferenceLocalPos.x, 0.0f);
    for (size_t z : {1u, 2u})
    {
        EXPECT_TRUE(ZoneSlotRuns(z, 0, kZoneMessagesKey)) << z;
        EXPECT_EQ(AI_InstanceOfObject(host.zones[z])->aul_TrackFunctions[2], 0u) << z;
    }
    Tell(2, 111, 0);
    EXPECT_EQ(host.Z(2).mb_Registered, 0) << "the handler runs without a reference";
}

TEST(ZoneRelations, ColourAndTypeTables)
{
    struct Case
    {
        int32_t relation, colour;
    } const cases[] = {{0, 0x00FFFFFF}, {1, 0x00FF00FF}, {2, 0x00004040}, {3, 0x0040FF00}, {7, 0x00FFFFFF}};
    for (const Case& c : cases)
    {
        int32_t out = -1;
        CAM_Zone_fni_GetRelationColour(nullptr, &out, c.relation);
        EXPECT_EQ(out, c.colour) << "relation " << c.relation;
    }
    CameraHost host;
    host.controlTrack = false;
    const uint32_t other = 0x3d00f002u, third = 0x3d00f003u;
    host.AddZone(0x3d00f001u, Words()
                                  .O(offsetof(ZoneVars, mao_RelatedZones) + 8, other)
                                  .I(offsetof(ZoneVars, mai_Relation) + 8, 1)
                                  .O(offsetof(ZoneVars, mao_RelatedZones) + 12, third)
                                  .I(offsetof(ZoneVars, mai_Relation) + 12, 6)
                                  .I(offsetof(ZoneVars, mi_DefaultRelation), 3));
    host.AddZone(other, Words());
    host.AddZone(third, Words());
    host.Load();
    int32_t r = -1;
    CAM_Zone_fni_GetRelationType(host.zones[0], &r, host.zones[1]);
    EXPECT_EQ(r, 1);
    CAM_Zone_fni_GetRelationType(host.zones[0], &r, host.zones[2]);
    EXPECT_EQ(r, 6) << "an unknown type is answered as it is";
    CAM_Zone_fni_GetRelationType(host.zones[0], &r, host.zones[0]);
    EXPECT_EQ(r, 3) << "the default for a zone not related";
}

// ---------------------------------------------------------------- forcing a zone by script

class ForcedZone : public ZoneList
{
protected:
    void TearDown() override
    {
        GDI_DestroyDisplayData(GDI_gpst_CurrentDisplay);
        GDI_gpst_CurrentDisplay = m_SavedDisplay;
    }
    void SetUp() override
    {
        ZoneList::SetUp();
        // A display holds the letterbox.
        m_SavedDisplay = GDI_gpst_CurrentDisplay;
        GDI_gpst_CurrentDisplay = GDI_CreateDisplayData();
        host.AddZone(0x3d00f0a0u, Words(), {0, -8, 3});  // the cut position of zone 1
        host.AddZone(0x3d00f001u, Registered().I(offsetof(ZoneVars, mb_IsReturnZone), 0));
        host.AddZone(0x3d00f002u, Registered()
                                      .O(offsetof(ZoneVars, mo_Reference), 0x3d00f0a0u)
                                      .F(offsetof(ZoneVars, mf_Focale), 0.9f)
                                      .O(offsetof(ZoneVars, mo_LookAtObject), 0x3d00f001u));
        host.AddZone(0x3d00f003u, Registered().O(offsetof(ZoneVars, mo_Actor), 0x3d00f0a0u));
        host.manager.I(offsetof(ManagerVars, mi_State), 1).I(offsetof(ManagerVars, mi_CurrentState), 1);
        Load();
        CAM_Manager_fn_SetSelectedZone(host.managerObject, host.zones[1]);
    }
    OBJ_tdst_GameObject* Selected() const
    {
        return AI_ValueToObject(host.M().mao_Zones[host.M().mi_SelectedZone]);
    }
    GDI_tdst_DisplayData* m_SavedDisplay = nullptr;
};

TEST_F(ForcedZone, OutsideStateOneEnteringDoesNothing)
{
    host.M().mi_State = 0;
    const ManagerVars before = host.M();
    const uint32_t actor = host.C().mo_TrackedActor;
    Tell(2, 2, 206);
    const ManagerVars& m = host.M();
    EXPECT_EQ(m.mi_SelectedZone, before.mi_SelectedZone);
    EXPECT_EQ(m.mo_TrackedActor, before.mo_TrackedActor);
    EXPECT_EQ(m.mo_PreviousTrackedActor, before.mo_PreviousTrackedActor);
    EXPECT_EQ(m.mo_ReturnZone, before.mo_ReturnZone);
    EXPECT_EQ(m.mb_LookLocked, 0);
    EXPECT_EQ(host.C().mo_TrackedActor, actor);
    EXPECT_EQ(host.C().mo_CurrentZone, 0u);
}

TEST_F(ForcedZone, AZoneWithAnActorOnlyChangesTheFollowedActor)
{
    const V at = PosOf(host.cameraObject);
    Tell(3, 2, 206);
    EXPECT_EQ(Selected(), host.zones[3]);
    EXPECT_EQ(AI_ValueToObject(host.C().mo_TrackedActor), host.zones[0]);
    EXPECT_EQ(host.M().mb_LookLocked, 0);
    EXPECT_FALSE(host.SlotRuns(2, kCutKey));
    EXPECT_EQ(host.C().mo_CurrentZone, 0u) << "no cut";
    EXPECT_EQ(PosOf(host.cameraObject).y, at.y);
    EXPECT_EQ(AI_ValueToObject(host.M().mo_ReturnZone), host.zones[1]);
    // Released: the actor comes back and the camera changes back into the
    // return zone.
    Tell(3, 2, 207);
    EXPECT_EQ(AI_ValueToObject(host.C().mo_TrackedActor), host.world.hero);
    EXPECT_EQ(Selected(), host.zones[1]);
}

TEST_F(ForcedZone, AZoneWithoutActorCutsTheCameraInAndLocksTheLook)
{
    host.Z(1).mb_Letterbox = 1;
    Tell(2, 2, 206);
    EXPECT_EQ(host.M().mb_LookLocked, 1);
    EXPECT_EQ(AI_ValueToObject(host.C().mo_CurrentZone), host.zones[2]);
    EXPECT_EQ(AI_ValueToObject(host.C().mo_TrackedActor), host.world.hero);
    // The cut ran in the camera's frame: on the zone's cut position, looking
    // at its look-at object, with its focale, the letterbox off (the zone
    // left was the forced zone itself, whose letterbox flag is 0).
    const V at = PosOf(host.cameraObject);
    EXPECT_EQ(at.y, -8.0f);
    EXPECT_EQ(at.z, 3.0f);
    EXPECT_EQ(AI_EvalFunc_WORGetLetterbox_C(), 0.0f);
    EXPECT_TRUE(host.SlotRuns(2, kFollowZoneKey)) << "the follow behaviour took over in the same frame";
    EXPECT_EQ(host.C().mb_InstantPlacement, 0) << "the follow behaviour ran its instant placement";
    // Leaving with keep set restores selection and actor, not the camera.
    Tell(2, 2, 207);
    const V after = PosOf(host.cameraObject);
    EXPECT_EQ(host.M().mb_LookLocked, 0);
    EXPECT_EQ(Selected(), host.zones[1]);
    EXPECT_EQ(after.y, at.y);
}

TEST_F(ForcedZone, ACutOutOfALetterboxZoneSetsTheLetterbox)
{
    host.Z(1).mb_Letterbox = 1;
    host.OnCamera([&] { Camera_fnv_ChangeZone(host.cameraObject, host.zones[2], host.zones[1], 1); });
    EXPECT_TRUE(host.SlotRuns(2, kCutKey));
    host.Frame();
    EXPECT_FLOAT_EQ(AI_EvalFunc_WORGetLetterbox_C(), 0.13964f);
    EXPECT_EQ(host.C().mb_CutLetterbox, 0);
}
}  // namespace
