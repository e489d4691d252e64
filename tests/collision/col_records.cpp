// Collision records of game objects: duplicates share collision objects and
// zone descriptors and own their zones; every record goes with its last
// user; the reset puts the records back to their initial state.

#include <gtest/gtest.h>

#include "base/memory/Allocator.h"
#include "collision/COLcob.h"
#include "collision/COLobject.h"
#include "collision/COLzone.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/OBJects/OBJmemory.h"
#include "engine/WORld/WORworld.h"

namespace
{
// Builds one object with hand-filled collision and zone records and puts it through duplication,
// removal and reset. The first test compares the records of an object and its duplicate, then
// removes both and expects the user counts and the allocator's live count to fall back. The second
// spoils the records directly, resets them and reads them back, then frees both sets and resets
// again. The last needs a death test, because one collision object too many ends the process.
const uint32_t kFlags = OBJ_C_IdentityFlag_BaseObject | OBJ_C_IdentityFlag_ExtendedObject |
                        OBJ_C_IdentityFlag_Visu | OBJ_C_IdentityFlag_ColMap | OBJ_C_IdentityFlag_ZDM;

/// An object with two shared collision objects (one with a material list)
/// and a zone set of one shared and one own sphere zone.
OBJ_tdst_GameObject* Source()
{
    // ZDM is masked out at creation and set by hand on the next line, so the object carries the
    // bit while its zone set is built below.
    OBJ_tdst_GameObject* o = OBJ_GameObject_Create(kFlags & ~OBJ_C_IdentityFlag_ZDM);
    o->ul_IdentityFlags |= OBJ_C_IdentityFlag_ZDM;
    COL_tdst_Cob* mesh = COL_Cob_Add(o, COL_C_Kind_Triangles, nullptr, nullptr);
    mesh->p_KindData = OBJ_New<COL_tdst_Triangles>();  // no geometry given: an empty mesh
    COL_Cob_Add(o, COL_C_Kind_Box, nullptr, nullptr);
    mesh->pst_GameMaterials = OBJ_New<COL_tdst_GameMaterialList>();
    mesh->pst_GameMaterials->ul_RefCount = 1;
    COL_tdst_ZoneSet* z = COL_CreateZoneSet(o);
    z->pst_Descriptor = COL_CreateZoneDescriptor();
    // The user count is kept by hand here: one for this object. A duplicate raises it to 2, and
    // removing either object lowers it again.
    z->pst_Descriptor->uw_Users = 1;
    z->pst_Descriptor->uc_ZoneCount = 1;
    z->pst_Descriptor->pst_Zones = OBJ_New<COL_tdst_Zone>();
    // Zone 0 is the shared one and zone 1 the object's own, so the own mask is 1 << 1 = 0x2. The
    // total must equal shared plus own.
    z->uc_ZoneCount = 2, z->uc_SharedCount = 1, z->uc_OwnCount = 1, z->uw_OwnMask = 0x2;
    z->pst_OwnZones = OBJ_New<COL_tdst_Zone>();
    z->pst_OwnZones[0].uc_Kind = COL_C_Kind_Cylinder;
    z->pst_OwnZones[0].p_Shape = OBJ_New<COL_tdst_Cylinder>();
    // The index has one entry per zone and points into two different tables. A duplicate may keep
    // entry 0 but has to point entry 1 at its own copy.
    z->pst_Index = static_cast<COL_tdst_ZoneIndex*>(OBJ_p_Alloc(2 * sizeof(COL_tdst_ZoneIndex)));
    z->pst_Index[0] = {0, &z->pst_Descriptor->pst_Zones[0]};
    z->pst_Index[1] = {0, &z->pst_OwnZones[0]};
    return o;
}

TEST(ColRecords, DuplicatesShareObjectsAndDescriptorAndOwnTheirZones)
{
    ixo::Allocator* heap = MEM_GetDefaultAllocator();
    // Taken before the source is built, so that the final comparison covers the records of both
    // objects.
    const uint32_t live = heap->GetLiveCount();
    OBJ_tdst_GameObject* a = Source();
    OBJ_tdst_GameObject* b = OBJ_GameObject_Duplicate(nullptr, a, false, false, nullptr);
    const COL_tdst_ObjectCollision* ca = a->pst_Extended->pst_Collision;
    const COL_tdst_ObjectCollision* cb = b->pst_Extended->pst_Collision;
    ASSERT_NE(cb, nullptr);
    ASSERT_NE(cb->pst_CollisionSet, ca->pst_CollisionSet);
    ASSERT_EQ(cb->pst_CollisionSet->uc_Count, 2);
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_EQ(cb->pst_CollisionSet->ppst_Cobs[i], ca->pst_CollisionSet->ppst_Cobs[i]) << i;
        EXPECT_EQ(cb->pst_CollisionSet->ppst_Cobs[i]->uw_Users, 2) << i;
    }
    const COL_tdst_ZoneSet* za = ca->pst_ZoneSet;
    const COL_tdst_ZoneSet* zb = cb->pst_ZoneSet;
    ASSERT_NE(zb, nullptr);
    EXPECT_EQ(zb->pst_Descriptor, za->pst_Descriptor);
    EXPECT_EQ(za->pst_Descriptor->uw_Users, 2);
    EXPECT_NE(zb->pst_Matrix, za->pst_Matrix);
    EXPECT_NE(zb->pst_OwnZones, za->pst_OwnZones);
    EXPECT_NE(zb->pst_OwnZones[0].p_Shape, za->pst_OwnZones[0].p_Shape) << "a cylinder zone gets its own shape too";
    EXPECT_EQ(zb->pst_Index[0].pst_Zone, &za->pst_Descriptor->pst_Zones[0]) << "shared zone: the descriptor's";
    EXPECT_EQ(zb->pst_Index[1].pst_Zone, &zb->pst_OwnZones[0]) << "own zone: the copy's own table";

    // The source goes first to show that the duplicate does not depend on it. ca and za belong to
    // the removed object and must not be read after this.
    OBJ_GameObject_Remove(a, false);
    EXPECT_EQ(cb->pst_CollisionSet->ppst_Cobs[0]->uw_Users, 1);
    EXPECT_EQ(zb->pst_Descriptor->uw_Users, 1);
    OBJ_GameObject_Remove(b, false);
    EXPECT_EQ(heap->GetLiveCount(), live) << "every record went with its last user";
}

TEST(ColRecords, ResetRestoresSavedPointsMaskAndZoneState)
{
    OBJ_tdst_GameObject* o = Source();
    OBJ_CreateReportBuffer(o);
    COL_tdst_ObjectCollision* c = o->pst_Extended->pst_Collision;
    // The values set from here on differ from those expected after the reset, so a field the reset
    // misses fails its check.
    c->pst_Report->ul_Count = 9;
    c->pst_CollisionSet->uc_ActiveMask = 0x3;
    auto* t = static_cast<COL_tdst_Triangles*>(c->pst_CollisionSet->ppst_Cobs[0]->p_KindData);
    t->ul_PointCount = 2;
    // Room for two points of three floats: 2 * 3 * 4 = 24 bytes. Only point 1 is given values and
    // checked.
    t->pst_Points = static_cast<MATH_tdst_Vector*>(OBJ_p_Alloc(24));
    t->pst_SavedPoints = static_cast<MATH_tdst_Vector*>(OBJ_p_Alloc(24));
    t->pst_SavedPoints[1] = MATH_tdst_Vector{7, 8, 9};
    t->pst_Points[1] = MATH_tdst_Vector{0, 0, 0};
    c->pst_ZoneSet->uw_ActiveMask = 1;
    c->pst_ZoneSet->uw_FilterMask = 5;
    o->pst_Matrices[0].T = MATH_tdst_Vector{4, 5, 6};
    o->w_SweepSlot = 12;
    WOR_tdst_World* saved = WOR_gpst_CurrentWorld;
    // The reset has to work without a current world. The global is put back before the checks, so
    // later tests find it unchanged.
    WOR_gpst_CurrentWorld = nullptr;
    COL_ResetObjectCollision(o);
    WOR_gpst_CurrentWorld = saved;
    EXPECT_EQ(o->w_SweepSlot, -1);
    EXPECT_EQ(c->pst_Report->ul_Count, 0u);
    // 255 sets all eight bits, one for each collision object a set can take before the ninth is
    // fatal.
    EXPECT_EQ(c->pst_CollisionSet->uc_ActiveMask, 255);
    EXPECT_EQ(t->pst_Points[1].y, 8.0f);
    EXPECT_EQ(c->pst_ZoneSet->uw_ActiveMask, 0xFFFF);
    EXPECT_EQ(c->pst_ZoneSet->uw_FilterMask, 0);
    // The zone matrix takes its position from the object's own matrix, set to {4, 5, 6} above.
    EXPECT_EQ(c->pst_ZoneSet->pst_Matrix->T.z, 6.0f);
    // Without the records the identity bits go.
    COL_FreeZoneSet(c);
    COL_FreeCobSet(c);
    COL_ResetObjectCollision(o);
    EXPECT_EQ(o->ul_IdentityFlags & (OBJ_C_IdentityFlag_ColMap | OBJ_C_IdentityFlag_ZDM | OBJ_C_IdentityFlag_ZDE), 0u);
    OBJ_GameObject_Remove(o, false);
}

// Held in a global so that the leak check at the fatal exit still reaches it.
OBJ_tdst_GameObject* g_Crowded = nullptr;

TEST(ColRecordsDeath, NinthCollisionObjectIsFatal)
{
    // The statement runs in a child process, so its exit leaves the other tests running. Passes 0
    // to 7 fill the set and pass 8 must end with code 255 and the message.
    EXPECT_EXIT(
        {
            g_Crowded = OBJ_GameObject_Create(kFlags & ~OBJ_C_IdentityFlag_ZDM);
            for (int i = 0; i < 9; ++i) COL_Cob_Add(g_Crowded, COL_C_Kind_Sphere, nullptr, nullptr);
        },
        ::testing::ExitedWithCode(255), "Max number of Cobs");
}
}  // namespace
