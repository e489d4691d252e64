// Broad-phase tables: the pair bit layout, insertion of box and sphere ends,
// the full table and removal.

#include <gtest/gtest.h>

#include "base/memory/Allocator.h"
#include "collision/COLbits.h"
#include "collision/COLsap.h"
#include "engine/OBJects/OBJBoundingvolume.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/WORld/WORworld.h"

#include <memory>
#include <vector>

namespace
{
// Pairs are unordered and numbered row by row: row i holds the partners above i, so with n = 1024
// row 0 takes bits 0 to 1022 and row 1 starts at 1023. {2, 5} lands on 1023 + 1022 + 2 = 2047,
// whichever way round it is given.
TEST(ColPairBits, PlacesOfPairs)
{
    const uint32_t n = 1024;
    struct Case
    {
        uint32_t i, j, k;
    } cases[] = {{0, 1, 0}, {1, 0, 0}, {0, 1023, 1022}, {1, 2, 1023}, {2, 5, 2 * 1023 - 3 + 4}, {5, 2, 2 * 1023 - 3 + 4},
                 {1022, 1023, 523775}};
    // 1024 * 1023 / 2 = 523776 pairs, one bit each, fill exactly 16368 words of 32 bits; the last
    // case, 523775, is the final bit.
    std::vector<uint32_t> words(COL_ul_PairBitWords(n));
    EXPECT_EQ(words.size(), 16368u);
    for (const Case& c : cases)
    {
        uint32_t bit, word;
        COL_PairBits_Locate(words.data(), c.i, c.j, n, &bit, &word);
        EXPECT_EQ(word * 32 + bit, c.k) << "pair {" << c.i << ", " << c.j << "}";
    }
    uint32_t bit, word;
    // The last argument is the new state and the return value is the old one, so the first set
    // gives 0 and the later clear still reports a set bit.
    EXPECT_EQ(COL_PairBits_Set(words.data(), 7, 3, n, &bit, &word, 1), 0u);
    EXPECT_NE(COL_PairBits_Set(words.data(), 3, 7, n, &bit, &word, 1), 0u) << "same pair, either order";
    EXPECT_NE(COL_PairBits_Set(words.data(), 3, 7, n, &bit, &word, 0), 0u);
    EXPECT_EQ(COL_PairBits_Locate(words.data(), 7, 3, n, &bit, &word), 0u);
}

// Ties the broad-phase tables to a scope: they are created with the world and freed when it ends.
struct World
{
    WOR_tdst_World world{};
    World() { COL_SAP_CreateTables(&world); }
    ~World() { COL_SAP_FreeTables(&world); }
    COL_tdst_SAP* T() { return world.pst_BroadPhase; }
};

// The volume is relative to the position, so the world box spans x - 1 to x + 1, y 0 to 4 and z 0
// to 6. The caller must remove the object.
OBJ_tdst_GameObject* BoxObject(float x)
{
    OBJ_tdst_GameObject* o = OBJ_GameObject_Create(OBJ_C_IdentityFlag_BaseObject);
    o->pst_Matrices[0].T = MATH_tdst_Vector{x, 2, 3};
    o->pst_BV->st_GMin = MATH_tdst_Vector{-1, -2, -3};
    o->pst_BV->st_GMax = MATH_tdst_Vector{1, 2, 3};
    return o;
}

TEST(ColSap, BoxAndSphereEndsHoldTheirValuesSourcesAndSlot)
{
    World w;
    OBJ_tdst_GameObject* box = BoxObject(10);
    ASSERT_EQ(COL_SAP_AddObject(box, w.T()), 1);
    EXPECT_EQ(box->w_SweepSlot, 0);
    OBJ_tdst_GameObject* ball = BoxObject(0);
    MATH_tdst_Vector centre{1, 0, 0};
    // The radius is passed as the bit pattern of a float. Around the world centre (1, 2, 3) it
    // gives x ends at 1 - 2 = -1 and 1 + 2 = 3.
    OBJ_BV_InitSphere(ball->pst_BV, &centre, 0x40000000u /* 2.0 */, nullptr);
    ASSERT_EQ(COL_SAP_AddObject(ball, w.T()), 1);
    EXPECT_EQ(ball->w_SweepSlot, 1);
    EXPECT_EQ(COL_SAP_AddObject(ball, w.T()), 0) << "an object with a slot is not added twice";
    EXPECT_EQ(w.T()->uw_EndPointCount, 4);
    // Before any sort, slot s has its low end at index 2s and its high end at 2s + 1. In the
    // flags, 0x01 and 0x02 tell low from high, 0x10 and 0x08 box from sphere.
    struct Want
    {
        int index, axis;
        uint8_t flags;
        float value;
    } wants[] = {{0, 0, 0x11, 9}, {1, 1, 0x12, 4}, {1, 2, 0x12, 6}, {2, 0, 0x09, -1}, {3, 0, 0x0A, 3}, {3, 1, 0x0A, 4}};
    for (const Want& want : wants)
    {
        const COL_tdst_SAPEndPoint& ep = w.T()->apst_Axes[want.axis]->pst_EndPoints[want.index];
        EXPECT_EQ(ep.uc_Flags, want.flags) << "end " << want.index << " axis " << want.axis;
        EXPECT_EQ(ep.f_Value, want.value) << "end " << want.index << " axis " << want.axis;
        EXPECT_EQ(ep.w_Slot, want.index < 2 ? 0 : 1);
    }
    EXPECT_EQ(w.T()->apst_Axes[1]->pst_EndPoints[0].p_Source, &box->pst_BV->st_GMin.y);
    // A box end points at its own coordinate in the volume; a sphere stores no such corner, so its
    // end points at the volume itself.
    EXPECT_EQ(w.T()->apst_Axes[2]->pst_EndPoints[3].p_Source, ball->pst_BV);
    EXPECT_EQ(w.T()->apst_Slots[1], ball);
    OBJ_GameObject_Remove(box, false);
    OBJ_GameObject_Remove(ball, false);
}

TEST(ColSap, AFullTableRefusesTheNextObjectCleanly)
{
    World w;
    std::vector<OBJ_tdst_GameObject*> objects;
    for (uint32_t i = 0; i < COL_Cul_SAPSlots; ++i)
    {
        objects.push_back(BoxObject(float(i)));
        // Inserts directly because COL_SAP_AddObject stops at 512 objects and could not fill all
        // 1024 slots.
        ASSERT_EQ(COL_SAP_InsertBoxEnds(w.T(), objects.back(), &objects.back()->pst_BV->st_GMin,
                                        &objects.back()->pst_BV->st_GMax), 1);
        ASSERT_EQ(objects.back()->w_SweepSlot, int16_t(i));
    }
    EXPECT_EQ(w.T()->uw_EndPointCount, 2048);
    OBJ_tdst_GameObject* late = BoxObject(-5);
    EXPECT_EQ(COL_SAP_InsertBoxEnds(w.T(), late, &late->pst_BV->st_GMin, &late->pst_BV->st_GMax), 0);
    EXPECT_EQ(COL_SAP_InsertSphereEnds(w.T(), late), 0);
    EXPECT_EQ(COL_SAP_AddObject(late, w.T()), 0);
    EXPECT_EQ(late->w_SweepSlot, -1);
    EXPECT_EQ(w.T()->uw_EndPointCount, 2048) << "nothing written for the refused object";
    // Removing one frees its slot and its ends; the next object takes that slot
    // with all its pair bits clear.
    uint32_t bit, word;
    // Sets a bit by hand for the slot about to be freed; without it the check after the reuse
    // would pass even if nothing cleared the bits.
    COL_PairBits_Set(w.T()->apst_Axes[2]->aul_PairBits, 300, 17, 1024, &bit, &word, 1);
    COL_SAP_RemoveObject(objects[300], &w.world);
    EXPECT_EQ(objects[300]->w_SweepSlot, -1);
    EXPECT_EQ(w.T()->uw_EndPointCount, 2046);
    // Looks through the whole counted range on each axis, since the count alone would not show an
    // end of the removed object left among the others.
    for (int axis = 0; axis < 3; ++axis)
        for (uint32_t i = 0; i < w.T()->uw_EndPointCount; ++i)
            ASSERT_NE(w.T()->apst_Axes[axis]->pst_EndPoints[i].pst_Object, objects[300]);
    EXPECT_EQ(COL_SAP_AddObject(late, w.T()), 0) << "adding stops at 512 objects; the insert goes on to 1024";
    // 1023 slots are still taken, so the only one to hand out is 300.
    EXPECT_EQ(COL_SAP_InsertBoxEnds(w.T(), late, &late->pst_BV->st_GMin, &late->pst_BV->st_GMax), 1);
    EXPECT_EQ(late->w_SweepSlot, 300);
    EXPECT_EQ(COL_PairBits_Locate(w.T()->apst_Axes[2]->aul_PairBits, 300, 17, 1024, &bit, &word), 0u);
    COL_SAP_ResetTables(&w.world);
    EXPECT_EQ(w.T()->uw_EndPointCount, 0);
    EXPECT_EQ(w.world.b_CollisionTableChanged, 1);
    for (OBJ_tdst_GameObject* o : objects) OBJ_GameObject_Remove(o, false);
    OBJ_GameObject_Remove(late, false);
}

TEST(ColSap, TablesAreFreedWhole)
{
    ixo::Allocator* heap = MEM_GetDefaultAllocator();
    // Counted before the world exists, so the difference is what the tables allocate.
    const uint32_t live = heap->GetLiveCount();
    {
        // The inner scope makes the destructor run before the last count. The check inside proves
        // that the tables do allocate, without which equal counts would mean nothing.
        World w;
        EXPECT_GT(heap->GetLiveCount(), live);
    }
    EXPECT_EQ(heap->GetLiveCount(), live);
}
}  // namespace
