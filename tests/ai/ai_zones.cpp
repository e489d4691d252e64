// Zones, group marks and view marks on kit-written objects: filing under the
// first holding zone, marks kept or lost with the zone, registering and
// unregistering zones, the table limits, and the view-mark test against a
// world view whose camera follows a camera object.

#include <gtest/gtest.h>

#include <memory>

#include "ai/AIpass.h"
#include "ai/functions/AIFobjectarray.h"
#include "ai/functions/AIFview.h"
#include "ai/functions/AIFzones.h"
#include "anim/ACTkit.h"
#include "anim/ANIplayer.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/OBJects/OBJhierarchy.h"
#include "engine/WORld/WORworld.h"
#include "gfx/CAMcamera.h"
#include "gfx/GDIdisplay.h"
#include "gfx/GDIdriver.h"
#include "sdk/MATHs/MATHinit.h"
#include "sdk/MATHs/MATHvector.h"
#include "support/AIArgs.h"
#include "support/AIColWorld.h"
#include "support/AITestActors.h"

using namespace kootest;

namespace
{
constexpr uint32_t kViewMark = 0x20000;

/// A kit object at a place with a box of the given half size.
contentkit::Gao Boxed(float x, float y, float z, float half)
{
    contentkit::Gao g = aicol::PlacedObject(x, y, z);
    const float box[6] = {-half, -half, -half, half, half, half};
    std::copy(box, box + 6, g.bv);
    return g;
}

bool Marked(const OBJ_tdst_GameObject* o)
{
    return (o->ul_ControlFlags & kViewMark) != 0;
}

int32_t ZoneOf(const OBJ_tdst_GameObject* o)
{
    return o->pst_Extended->w_AIList;
}

class AIZones : public AITest
{
protected:
    void SetUp() override
    {
        AITest::SetUp();
        MATH_Init();
        AI_ResetZones();
        m_Display = GDI_CreateDisplayData();
        ASSERT_EQ(GDI_InstallDriver(m_Display, &GDI_gst_NullDriver, GDI_Cul_DriverVersion), 1);
        m_Display->l_ScreenWidth = 640;
        m_Display->l_ScreenHeight = 480;
        m_Display->st_Camera.f_ViewportFractionX = m_Display->st_Camera.f_ViewportFractionY = 1.0f;
        CAM_SetupViewport(&m_Display->st_ViewSettings, &m_Display->st_Camera, 640, 480);
        m_SavedMain = WOR_gpst_MainDisplay;
        WOR_gpst_MainDisplay = m_Display;
        m_Kit = std::make_unique<aicol::KitWorld>();
    }
    void TearDown() override
    {
        m_Kit.reset();
        AI_ResetZones();
        WOR_gpst_MainDisplay = m_SavedMain;
        GDI_DestroyDisplayData(m_Display);
        AITest::TearDown();
    }
    /// Writes the objects, reads them back; answers them in order.
    std::vector<OBJ_tdst_GameObject*> Load(const std::vector<contentkit::Gao>& gaos)
    {
        for (const contentkit::Gao& g : gaos) m_Kit->AddObject(g);
        m_Kit->Load();
        std::vector<OBJ_tdst_GameObject*> out;
        for (size_t i = 0; i < m_Kit->Size(); ++i) out.push_back((*m_Kit)[i]);
        return out;
    }
    void Group(OBJ_tdst_GameObject* owner, std::initializer_list<OBJ_tdst_GameObject*> members)
    {
        GRP_tdst_Group* g = GRP_Create();
        for (OBJ_tdst_GameObject* m : members) GRP_AddObject(g, m);
        GRP_ObjAttachGroup(owner, g);  // the owner's removal releases it
    }
    static void MoveTo(OBJ_tdst_GameObject* o, float x, float y, float z)
    {
        const MATH_tdst_Vector p{x, y, z};
        OBJ_SetPosition(o, &p);
    }

    GDI_tdst_DisplayData* m_Display = nullptr;
    void* m_SavedMain = nullptr;
    std::unique_ptr<aicol::KitWorld> m_Kit;
};

TEST_F(AIZones, AnObjectGoesUnderTheFirstZoneHoldingIt)
{
    // Zones 0..5 along x; zones 2 and 5 both hold the point (20, 0, 0).
    auto o = Load({Boxed(-40, 0, 0, 1), Boxed(-30, 0, 0, 1), Boxed(20, 0, 0, 2), Boxed(60, 0, 0, 1),
                   Boxed(70, 0, 0, 1), Boxed(20, 0, 0, 8), Boxed(20, 0, 0, 1), Boxed(100, 0, 0, 1)});
    for (int z = 0; z < 6; ++z) EXPECT_EQ(AI_EvalFunc_OBJZoneRegister_C(o[z], 1), z);
    AI_UpdateObjectZone(o[6]);
    EXPECT_EQ(ZoneOf(o[6]), 2);
    EXPECT_EQ(o[6]->pst_Extended->w_AIListIndex, 0);
    EXPECT_EQ(AI_gai_ZoneMemberCount[2], 1);
    EXPECT_EQ(AI_gaapst_ZoneMembers[2][0], o[6]);
    AI_UpdateObjectZone(o[7]);
    EXPECT_EQ(ZoneOf(o[7]), -1);
    EXPECT_EQ(o[7]->pst_Extended->w_AIListIndex, -1);
    // Moved into zone 5 only: out of zone 2, whose count drops.
    MoveTo(o[6], 26, 0, 0);
    AI_UpdateObjectZone(o[6]);
    EXPECT_EQ(ZoneOf(o[6]), 5);
    EXPECT_EQ(AI_gai_ZoneMemberCount[2], 0);
    EXPECT_EQ(AI_gai_ZoneMemberCount[5], 1);
}

TEST_F(AIZones, RegisteringWithOffGivesMinusOneAndRegistersNothing)
{
    auto o = Load({Boxed(0, 0, 0, 1)});
    RunAs(o[0]);
    AINodeAssembler a;
    AIPushArgs(a, {0});
    a.Func(0x3bf6);
    RunToEnd(a.Finish());
    EXPECT_EQ(Top<int32_t>(), -1);
    EXPECT_EQ(AI_gi_NbZones, 0);
    AINodeAssembler b;
    AIPushArgs(b, {1});
    b.Func(0x3bf6);
    RunToEnd(b.Finish());
    EXPECT_EQ(Top<int32_t>(), 0);
    EXPECT_EQ(AI_gapst_Zones[0], o[0]);
}

TEST_F(AIZones, TheViewMarkStaysWithTheZoneAndGoesOnAChange)
{
    auto o = Load({Boxed(0, 0, 0, 5), Boxed(20, 0, 0, 5), Boxed(1, 0, 0, 1)});
    AI_EvalFunc_OBJZoneRegister_C(o[0], 1);
    AI_EvalFunc_OBJZoneRegister_C(o[1], 1);
    OBJ_tdst_GameObject* mover = o[2];
    AI_UpdateObjectZone(mover);
    ASSERT_EQ(ZoneOf(mover), 0);

    struct Step
    {
        float x;
        int32_t zone;
        bool keepsMark;
    } steps[] = {
        {2, 0, true},     // same zone
        {21, 1, false},   // another zone
        {50, -1, false},  // no zone
    };
    for (const Step& s : steps)
    {
        AI_EvalFunc_OBJSetViewMark_C(nullptr, ZoneOf(mover), 1);
        ASSERT_TRUE(Marked(mover));
        MoveTo(mover, s.x, 0, 0);
        AI_UpdateObjectZone(mover);
        EXPECT_EQ(ZoneOf(mover), s.zone) << s.x;
        EXPECT_EQ(Marked(mover), s.keepsMark) << s.x;
    }
    // Still in no zone: a mark given through a group stays.
    Group(o[0], {mover});
    AI_EvalFunc_OBJSetViewMark_C(o[0], -1, 1);
    MoveTo(mover, 60, 0, 0);
    AI_UpdateObjectZone(mover);
    EXPECT_EQ(ZoneOf(mover), -1);
    EXPECT_TRUE(Marked(mover));
}

TEST_F(AIZones, UnregisteringZoneZeroMovesTheLastZoneWithItsMembers)
{
    auto o = Load({Boxed(0, 0, 0, 5), Boxed(20, 0, 0, 5), Boxed(40, 0, 0, 5), Boxed(1, 0, 0, 1), Boxed(41, 0, 0, 1),
                   Boxed(42, 0, 0, 1)});
    for (int z = 0; z < 3; ++z) AI_EvalFunc_OBJZoneRegister_C(o[z], 1);
    for (int m = 3; m < 6; ++m) AI_UpdateObjectZone(o[m]);
    AI_EvalFunc_OBJSetViewMark_C(nullptr, 0, 1);
    AI_EvalFunc_OBJSetViewMark_C(nullptr, 2, 1);

    AI_EvalFunc_OBJZoneUnregister_C(o[0]);
    EXPECT_EQ(AI_gi_NbZones, 2);
    EXPECT_EQ(AI_gapst_Zones[0], o[2]);
    EXPECT_EQ(AI_gai_ZoneMemberCount[0], 2);
    EXPECT_EQ(ZoneOf(o[4]), 0);
    EXPECT_EQ(ZoneOf(o[5]), 0);
    EXPECT_TRUE(Marked(o[4]));
    // The old zone 0's member is in no zone and unmarked.
    EXPECT_EQ(ZoneOf(o[3]), -1);
    EXPECT_FALSE(Marked(o[3]));
    // An object that is no zone changes nothing.
    AI_EvalFunc_OBJZoneUnregister_C(o[3]);
    EXPECT_EQ(AI_gi_NbZones, 2);
}

TEST_F(AIZones, UnregisteringTheLastZoneLeavesItsMembersInNoZone)
{
    // Zones 0 and 1; o[2] in zone 1; o[3] becomes zone 1 afterwards with o[4] in it.
    auto o = Load({Boxed(0, 0, 0, 5), Boxed(20, 0, 0, 5), Boxed(21, 0, 0, 1), Boxed(40, 0, 0, 5), Boxed(41, 0, 0, 1)});
    AI_EvalFunc_OBJZoneRegister_C(o[0], 1);
    AI_EvalFunc_OBJZoneRegister_C(o[1], 1);
    AI_UpdateObjectZone(o[2]);
    ASSERT_EQ(ZoneOf(o[2]), 1);
    AI_EvalFunc_OBJZoneUnregister_C(o[1]);
    EXPECT_EQ(AI_gi_NbZones, 1);
    EXPECT_EQ(ZoneOf(o[2]), -1);
    EXPECT_EQ(AI_gapst_Zones[0], o[0]);
    // The next zone 1's member stays in it when the old member leaves.
    ASSERT_EQ(AI_EvalFunc_OBJZoneRegister_C(o[3], 1), 1);
    AI_UpdateObjectZone(o[4]);
    AI_RemoveObjectFromZone(o[2]);
    EXPECT_EQ(AI_gai_ZoneMemberCount[1], 1);
    EXPECT_EQ(AI_gaapst_ZoneMembers[1][0], o[4]);
}

TEST_F(AIZones, RemovalFillsTheSlotWithTheLastMemberAndResetEmptiesTheTable)
{
    auto o = Load({Boxed(0, 0, 0, 5), Boxed(1, 0, 0, 1), Boxed(2, 0, 0, 1), Boxed(3, 0, 0, 1)});
    AI_EvalFunc_OBJZoneRegister_C(o[0], 1);
    for (int m = 1; m < 4; ++m) AI_UpdateObjectZone(o[m]);
    AI_RemoveObjectFromZone(o[1]);
    EXPECT_EQ(AI_gai_ZoneMemberCount[0], 2);
    EXPECT_EQ(AI_gaapst_ZoneMembers[0][0], o[3]);
    EXPECT_EQ(o[3]->pst_Extended->w_AIListIndex, 0);
    EXPECT_EQ(AI_gaapst_ZoneMembers[0][2], nullptr);
    EXPECT_EQ(ZoneOf(o[1]), -1);
    AI_ResetWorldState();
    EXPECT_EQ(AI_gi_NbZones, 0);
}

TEST_F(AIZones, TheFiftyFirstZoneAndTheHundredFirstMemberAreRefused)
{
    std::vector<contentkit::Gao> gaos{Boxed(0, 0, 0, 5)};
    for (int i = 0; i < AI_Cl_MaxZoneMembers + 1; ++i) gaos.push_back(Boxed(1, 0, 0, 0.5f));
    auto o = Load(gaos);
    for (int z = 0; z < AI_Cl_MaxZones; ++z) ASSERT_EQ(AI_EvalFunc_OBJZoneRegister_C(o[0], 1), z);
    EXPECT_EQ(AI_EvalFunc_OBJZoneRegister_C(o[1], 1), -1);
    EXPECT_EQ(AI_gi_NbZones, AI_Cl_MaxZones);
    for (int m = 1; m <= AI_Cl_MaxZoneMembers; ++m) AI_UpdateObjectZone(o[m]);
    EXPECT_EQ(AI_gai_ZoneMemberCount[0], AI_Cl_MaxZoneMembers);
    OBJ_tdst_GameObject* extra = o[AI_Cl_MaxZoneMembers + 1];
    AI_UpdateObjectZone(extra);
    EXPECT_EQ(ZoneOf(extra), -1);
    EXPECT_EQ(AI_gai_ZoneMemberCount[0], AI_Cl_MaxZoneMembers);
    // Room again: the refused object comes in.
    AI_RemoveObjectFromZone(o[1]);
    AI_UpdateObjectZone(extra);
    EXPECT_EQ(ZoneOf(extra), 0);
}

TEST_F(AIZones, GroupFunctionsReachEveryMember)
{
    auto o = Load({Boxed(0, 0, 0, 1), Boxed(5, 0, 0, 1), Boxed(9, 0, 0, 1)});
    Group(o[0], {o[1], o[2]});
    AI_EvalFunc_OBJSetViewMark_C(o[0], -1, 1);
    EXPECT_TRUE(Marked(o[1]) && Marked(o[2]));
    EXPECT_FALSE(Marked(o[0]));
    AI_EvalFunc_OBJSetViewMark_C(o[0], 0xffff, 0);
    EXPECT_FALSE(Marked(o[1]) || Marked(o[2]));
    AI_EvalFunc_OBJGroupSkipZones_C(o[0]);
    EXPECT_NE(o[1]->ul_ControlFlags & 0x10000u, 0u);
    EXPECT_NE(o[2]->ul_ControlFlags & 0x10000u, 0u);
    EXPECT_EQ(o[0]->ul_ControlFlags & 0x10000u, 0u);
}

/// A view whose camera object sits at the origin: the camera looks along -y.
class AIZoneViewMarks : public AIZones
{
protected:
    /// Objects: 0 camera, 1 group owner, 2 member far in front, 3 member far
    /// off to the side, 4 zone, 5 zone member in front, then the candidates.
    void Build(const std::vector<contentkit::Gao>& candidates)
    {
        std::vector<contentkit::Gao> g{Boxed(0, 0, 0, 0.1f), Boxed(0, 50, 0, 1),   Boxed(0, -40, 0, 1),
                                       Boxed(60, -40, 0, 1), Boxed(0, -30, 0, 10), Boxed(0.5f, -30, 0, 1)};
        g.insert(g.end(), candidates.begin(), candidates.end());
        o = Load(g);
        AI_EvalFunc_VIEWSetCamera_C(o[0], 0);
        Group(o[1], {o[2], o[3]});
        AI_EvalFunc_OBJZoneRegister_C(o[4], 1);
        AI_UpdateObjectZone(o[5]);
        ASSERT_EQ(ZoneOf(o[5]), 0);
    }
    /// Runs the test with the candidates (and a null end) in an AI array.
    void Test(const std::vector<OBJ_tdst_GameObject*>& candidates)
    {
        std::vector<uint8_t> storage(4 + 4 * (candidates.size() + 1), 0);
        const uint32_t capacity = uint32_t(candidates.size() + 1);
        std::memcpy(storage.data(), &capacity, 4);
        for (size_t i = 0; i < candidates.size(); ++i)
        {
            const uint32_t w = AI_ObjectToValue(candidates[i]);
            std::memcpy(storage.data() + 4 + 4 * i, &w, 4);
        }
        const AI_tdst_ObjectArray array{storage.data() + 4, capacity};
        AI_EvalFunc_OBJGroupViewMark_C(o[1], &array, 0, 0);
    }
    std::vector<OBJ_tdst_GameObject*> o;
};

TEST_F(AIZoneViewMarks, WithoutCandidatesTheGroupAndTheZoneAreMarked)
{
    Build({});
    Test({});
    EXPECT_TRUE(Marked(o[2]) && Marked(o[3]) && Marked(o[5]));
    EXPECT_FALSE(Marked(o[1]));
}

TEST_F(AIZoneViewMarks, ACandidateInFrontUnmarksWhatItHides)
{
    // A box between the eye and the members straight ahead.
    Build({Boxed(0, -10, 0, 2)});
    Test({o[6]});
    EXPECT_FALSE(Marked(o[2]));  // behind the candidate
    EXPECT_FALSE(Marked(o[5]));
    EXPECT_TRUE(Marked(o[3]));  // off to the side
}

TEST_F(AIZoneViewMarks, ACandidateOutOfViewHidesNothing)
{
    Build({Boxed(0, 20, 0, 2)});  // behind the camera
    Test({o[6]});
    EXPECT_TRUE(Marked(o[2]) && Marked(o[3]) && Marked(o[5]));
}

TEST_F(AIZoneViewMarks, ACandidateReachingBehindTheEyeEndsTheTestWithNoMarkChanged)
{
    Build({Boxed(0, -10, 0, 2), Boxed(0, -2, 0, 3)});
    AI_EvalFunc_OBJSetViewMark_C(o[1], -1, 0);
    Test({o[6], o[7]});
    EXPECT_FALSE(Marked(o[2]) || Marked(o[3]) || Marked(o[5]));
    AI_EvalFunc_OBJSetViewMark_C(o[1], 0, 1);
    Test({o[6], o[7]});
    EXPECT_TRUE(Marked(o[2]) && Marked(o[3]) && Marked(o[5]));
}
}  // namespace
