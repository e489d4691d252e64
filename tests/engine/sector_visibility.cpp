// Sector and portal visibility: a camera in one sector hides the objects of
// its neighbours except those seen through a portal in view, through the
// portal's narrowed view; overlapping sectors, leaving every sector, a
// portal seen too much from the side, the link tables and the limits.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/OBJects/OBJBoundingvolume.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/SECtors/MDFsector.h"
#include "engine/WORld/WORcull.h"
#include "engine/WORld/WORworld.h"
#include "sdk/BIGfiles/LOAding/LOAresolve.h"
#include "support/EngineFixture.h"

namespace
{
constexpr uint32_t kHere = 0x51000001u, kNext = 0x51000002u, kFar = 0x51000003u;

/// An object with a box from lo to hi around its position p.
struct Thing
{
    MATH_tdst_Matrix m[2];
    OBJ_tdst_BV bv{};
    OBJ_tdst_GameObject o{};
    Thing(MATH_tdst_Vector p, MATH_tdst_Vector lo, MATH_tdst_Vector hi, uint32_t identity = OBJ_C_IdentityFlag_Visu)
    {
        MATH_SetIdentityMatrix(&m[0]);
        m[0].T = p;
        bv.st_GMin = lo;
        bv.st_GMax = hi;
        o.pst_Matrices = m;
        o.pst_BV = &bv;
        o.ul_IdentityFlags = identity;
    }
};

class SectorVisibility : public ::testing::Test
{
protected:
    void SetUp() override
    {
        LOA_InitAddressTables();
        MDF_gst_SectorTable = MDF_tdst_SectorTable{};
        for (auto*& w : m_Worlds) w = NewTestWorld();
        // The camera at the origin looks along +z; side planes at 45 degrees:
        // left, bottom, right, top, normals pointing inwards.
        MATH_SetIdentityMatrix(&m_Camera.st_Matrix);
        MATH_SetIdentityMatrix(&m_Camera.st_InverseMatrix);
        m_Camera.ul_Flags = CAM_Cul_Perspective;
        const float c = 0.70710678f;
        m_Camera.ast_SidePlanes[0] = {c, 0, c};
        m_Camera.ast_SidePlanes[1] = {0, c, c};
        m_Camera.ast_SidePlanes[2] = {-c, 0, c};
        m_Camera.ast_SidePlanes[3] = {0, -c, c};
        WOR_View_SetupFrustum(&m_Camera);
    }
    void TearDown() override
    {
        while (MDF_gst_SectorTable.ul_PortalCount)
        {
            const MDF_tdst_PortalEntry& p = MDF_gst_SectorTable.ast_Portals[0];
            MDF_Portal_Unregister(LOA_Handle_GetKey(p.pst_A), LOA_Handle_GetKey(p.pst_B));
        }
        while (MDF_gst_SectorTable.ul_SectorCount)
            MDF_Sector_Unregister(LOA_Handle_GetKey(MDF_gst_SectorTable.ast_Sectors[0].pst_Handle));
        for (auto* w : m_Worlds)
        {
            MDF_Sector_FreeWorldObjectList(w);
            FreeTestWorld(w);
        }
        LOA_ClearAddressTables();
    }
    /// Registers a sector for world i placed by a box around p.
    void Sector(uint32_t key, int i, MATH_tdst_Vector p, MATH_tdst_Vector lo, MATH_tdst_Vector hi)
    {
        m_Placers.push_back(std::make_unique<Thing>(p, lo, hi, 0));
        MDF_Sector_Register(key, &m_Placers.back()->o);
        LOA_Handle_AcquireKey(key)->pv_Object = m_Worlds[i];
        LOA_Handle_Release(LOA_Handle_AcquireKey(key));
        LOA_Handle_Release(LOA_Handle_AcquireKey(key));
    }
    void Portal(uint32_t a, uint32_t b, MATH_tdst_Vector p, MATH_tdst_Vector lo, MATH_tdst_Vector hi)
    {
        m_Placers.push_back(std::make_unique<Thing>(p, lo, hi, 0));
        MDF_Portal_Register(a, b, &m_Placers.back()->o);
    }
    OBJ_tdst_GameObject* Add(int i, MATH_tdst_Vector p, uint32_t identity = OBJ_C_IdentityFlag_Visu)
    {
        m_Things.push_back(std::make_unique<Thing>(p, MATH_tdst_Vector{-0.5f, -0.5f, -0.5f},
                                                   MATH_tdst_Vector{0.5f, 0.5f, 0.5f}, identity));
        ARR_PtrValueTable_Add(&m_Worlds[i]->st_AllWorldObjects, &m_Things.back()->o, 0);
        return &m_Things.back()->o;
    }
    static bool Hidden(const OBJ_tdst_GameObject* o) { return o->ul_ControlFlags & MDF_C_SectorHidden; }

    WOR_tdst_World* m_Worlds[3];
    CAM_tdst_Camera m_Camera{};
    std::vector<std::unique_ptr<Thing>> m_Placers, m_Things;
};
}  // namespace

TEST_F(SectorVisibility, OnlyWhatThePortalInViewShows)
{
    Sector(kHere, 0, {0, 0, 0}, {-5, -5, -5}, {5, 5, 5});
    Sector(kNext, 1, {0, 0, 20}, {-15, -15, -15}, {15, 15, 15});
    Sector(kFar, 2, {-40, 0, 0}, {-5, -5, -5}, {5, 5, 5});
    Portal(kHere, kNext, {0, 0, 10}, {-1, -1, -0.1f}, {1, 1, 0.1f});   // in view, narrow
    Portal(kNext, kHere, {0, 0, -10}, {-1, -1, -0.1f}, {1, 1, 0.1f});  // behind the camera
    Portal(kHere, kFar, {-30, 0, 1}, {-1, -1, -1}, {1, 1, 1});         // off to the left
    OBJ_tdst_GameObject* here = Add(0, {0, 0, 3});
    here->ul_ControlFlags |= MDF_C_SectorHidden;
    OBJ_tdst_GameObject* through = Add(1, {0, 0, 20});   // inside the portal's narrowed view
    OBJ_tdst_GameObject* beside = Add(1, {8, 0, 20});    // in the full view only
    OBJ_tdst_GameObject* behind = Add(1, {0, 0, -20});
    OBJ_tdst_GameObject* other = Add(1, {0, 0, 20}, 0);  // neither visual nor animated: not in the list
    OBJ_tdst_GameObject* far = Add(2, {-40, 0, 2});
    MDF_Sector_UpdateVisibility(&m_Camera, m_Worlds[0]);
    EXPECT_EQ(LOA_Handle_GetKey(MDF_gst_SectorTable.pst_Current), kHere);
    EXPECT_FALSE(Hidden(here));
    EXPECT_FALSE(Hidden(through));
    EXPECT_TRUE(Hidden(beside)) << "outside the narrowed view";
    EXPECT_TRUE(Hidden(behind));
    EXPECT_FALSE(Hidden(other));
    EXPECT_TRUE(Hidden(far)) << "a neighbour reached only through portals out of view";
    // The full view is prepared again after the narrowed one.
    uint32_t flags;
    const MATH_tdst_Vector lo{7.5f, -0.5f, 19.5f}, hi{8.5f, 0.5f, 20.5f};
    EXPECT_FALSE(WOR_View_IsBoxOutside(&lo, &hi, &flags));
}

TEST_F(SectorVisibility, PortalSeenFromTheSideKeepsTheFullView)
{
    Sector(kHere, 0, {0, 0, 0}, {-5, -5, -5}, {5, 5, 5});
    Sector(kNext, 1, {0, 0, 20}, {-15, -15, -15}, {15, 15, 15});
    // A flat, wide portal: narrowed, its y planes would hide what lies 3 above
    // the axis at 20; but its corners lie 76 degrees off the view axis.
    Portal(kHere, kNext, {0, 0, 2}, {-8, -0.1f, -0.1f}, {8, 0.1f, 0.1f});
    OBJ_tdst_GameObject* beside = Add(1, {8, 3, 20});
    OBJ_tdst_GameObject* out = Add(1, {40, 0, 20});
    MDF_Sector_UpdateVisibility(&m_Camera, m_Worlds[0]);
    EXPECT_FALSE(Hidden(beside));
    EXPECT_TRUE(Hidden(out));
}

TEST_F(SectorVisibility, OverlappingOrNoSectorUnhidesOnce)
{
    Sector(kHere, 0, {0, 0, 0}, {-5, -5, -5}, {5, 5, 5});
    Sector(kNext, 1, {0, 0, 20}, {-15, -15, -15}, {15, 15, 15});
    Portal(kHere, kNext, {0, 0, 10}, {-1, -1, -0.1f}, {1, 1, 0.1f});
    OBJ_tdst_GameObject* a = Add(0, {0, 0, 3});
    OBJ_tdst_GameObject* b = Add(1, {8, 0, 20});
    MDF_Sector_UpdateVisibility(&m_Camera, m_Worlds[1]);
    ASSERT_TRUE(Hidden(b));
    // The camera moves where both boxes hold it: no culling, the displayed
    // world's objects are shown once.
    m_Camera.st_Matrix.T = {0, 0, 5};
    MDF_Sector_UpdateVisibility(&m_Camera, m_Worlds[1]);
    EXPECT_EQ(MDF_gst_SectorTable.pst_Current, nullptr);
    EXPECT_FALSE(Hidden(b));
    b->ul_ControlFlags |= MDF_C_SectorHidden;
    MDF_Sector_UpdateVisibility(&m_Camera, m_Worlds[1]);
    EXPECT_TRUE(Hidden(b)) << "only once";
    // Out of every sector: likewise nothing changes while no sector was current.
    m_Camera.st_Matrix.T = {100, 0, 0};
    MDF_Sector_UpdateVisibility(&m_Camera, m_Worlds[1]);
    EXPECT_TRUE(Hidden(b));
    EXPECT_FALSE(Hidden(a));
}

TEST_F(SectorVisibility, LinksAndLimits)
{
    Sector(kHere, 0, {0, 0, 0}, {-5, -5, -5}, {5, 5, 5});
    Sector(kNext, 1, {0, 0, 20}, {-15, -15, -15}, {15, 15, 15});
    Portal(kHere, kNext, {0, 0, 10}, {-1, -1, -0.1f}, {1, 1, 0.1f});
    Portal(kNext, kFar, {0, 0, 30}, {-1, -1, -0.1f}, {1, 1, 0.1f});
    Portal(kHere, kNext, {1, 0, 10}, {-1, -1, -0.1f}, {1, 1, 0.1f});
    const MDF_tdst_SectorEntry& here = MDF_gst_SectorTable.ast_Sectors[0];
    const MDF_tdst_SectorEntry& next = MDF_gst_SectorTable.ast_Sectors[1];
    ASSERT_EQ(here.uc_LinkCount, 2);
    EXPECT_EQ(here.auc_Links[0], 0);
    EXPECT_EQ(here.auc_Links[1], 2);
    ASSERT_EQ(next.uc_LinkCount, 3);
    MDF_Portal_Unregister(kHere, kNext);  // the first one: the last moves into its place
    ASSERT_EQ(MDF_gst_SectorTable.ul_PortalCount, 2u);
    EXPECT_EQ(here.uc_LinkCount, 1);
    EXPECT_EQ(here.auc_Links[0], 0) << "links rebuilt after the move";
    EXPECT_EQ(next.uc_LinkCount, 2);
    MDF_Portal_Unregister(kFar, kHere);  // absent: links rebuilt all the same
    EXPECT_EQ(MDF_gst_SectorTable.ul_PortalCount, 2u);

    // Twelve portals touch one sector: the twelfth is not linked; eight lead
    // to one neighbour at most.
    for (int i = 0; i < 10; ++i) Portal(kHere, kNext, {0, 0, 10}, {-1, -1, -0.1f}, {1, 1, 0.1f});
    EXPECT_EQ(MDF_gst_SectorTable.ul_PortalCount, 12u);
    EXPECT_EQ(here.uc_LinkCount, 11);
    OBJ_tdst_GameObject* o = Add(1, {0, 0, 20});
    MDF_Sector_UpdateVisibility(&m_Camera, m_Worlds[0]);
    EXPECT_FALSE(Hidden(o));
    while (MDF_gst_SectorTable.ul_PortalCount < MDF_C_MaxPortals)
        Portal(kNext, kFar, {0, 0, 10}, {-1, -1, -0.1f}, {1, 1, 0.1f});
    Portal(kNext, kFar, {0, 0, 10}, {-1, -1, -0.1f}, {1, 1, 0.1f});
    EXPECT_EQ(MDF_gst_SectorTable.ul_PortalCount, MDF_C_MaxPortals) << "the 65th portal is refused";
    while (MDF_gst_SectorTable.ul_SectorCount < MDF_C_MaxSectors) Sector(0x52000000u + MDF_gst_SectorTable.ul_SectorCount, 2, {0, 0, 0}, {0, 0, 0}, {0, 0, 0});
    m_Placers.push_back(std::make_unique<Thing>(MATH_tdst_Vector{0, 0, 0}, MATH_tdst_Vector{0, 0, 0}, MATH_tdst_Vector{0, 0, 0}, 0));
    MDF_Sector_Register(0x53000000u, &m_Placers.back()->o);
    EXPECT_EQ(MDF_gst_SectorTable.ul_SectorCount, MDF_C_MaxSectors) << "the 17th sector is refused";
}

TEST_F(SectorVisibility, ObjectListHoldsVisualAndAnimatedObjectsUpToItsLimit)
{
    Sector(kNext, 1, {0, 0, 20}, {-15, -15, -15}, {15, 15, 15});
    for (int i = 0; i < 1030; ++i) Add(1, {0, 0, 20}, i % 2 ? OBJ_C_IdentityFlag_Visu : 0x2u);
    Add(1, {0, 0, 20}, OBJ_C_IdentityFlag_Visu | 0x20000u);
    MDF_Sector_BuildObjectList(MDF_gst_SectorTable.ast_Sectors[0].pst_Handle);
    auto* list = static_cast<MDF_tdst_SectorObjectList*>(m_Worlds[1]->pst_SectorObjects);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->ul_Count, MDF_C_MaxSectorObjects);
    MDF_Sector_BuildObjectList(MDF_gst_SectorTable.ast_Sectors[0].pst_Handle);
    EXPECT_EQ(m_Worlds[1]->pst_SectorObjects, list) << "built once";
}
