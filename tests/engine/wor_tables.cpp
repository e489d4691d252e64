/*
 * Checks the world's pointer tables and network links on small scenes built by hand: sorting by
 * priority, rebuilding from identity bits, purging changed entries, collecting what hangs below a
 * bone, and registering class modifiers. A test makes its objects through Objects, puts bare
 * pointers to them into a table or wires them together, runs one engine routine and reads the
 * result back. The tables don't own the objects, so a test frees its tables or world at its end,
 * before the destructor of Objects removes the objects.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/OBJects/OBJgameobject.h"
#include "engine/OBJects/OBJmemory.h"
#include "engine/WORld/WORtables.h"
#include "support/EngineFixture.h"

namespace
{

struct Objects
{
    std::vector<OBJ_tdst_GameObject*> all;
    // The identity bits must cover the sub-records a test goes on to write: code that sets
    // pst_Extended or the father in pst_Hierarchy does so without a null check.
    OBJ_tdst_GameObject* Make(uint32_t identity)
    {
        all.push_back(OBJ_GameObject_Create(identity));
        return all.back();
    }
    ~Objects()
    {
        for (OBJ_tdst_GameObject* o : all) OBJ_GameObject_Remove(o, false);
    }
};

// Walks the slots in table order and shows a free one as -1, a value no unsigned byte priority can
// have, so a hole left after sorting fails the comparison. A used entry must point to an object
// with pst_Extended.
std::vector<int> Priorities(ARR_tdst_PtrValueTable* t)
{
    std::vector<int> out;
    for (ARR_tdst_PtrValueEntry* e = t->p_Base; e < t->p_End; ++e)
        out.push_back(ARR_IsFreeEntry(e->p) ? -1 : static_cast<OBJ_tdst_GameObject*>(e->p)->pst_Extended->uc_Byte44);
    return out;
}

TEST(WorTables, PrioritySortOrdersAscendingAndCompactsFreeEntriesFirst)
{
    // The first row has duplicates, which must all survive, and 255, which sorts last only if the
    // byte is compared as unsigned. In the second row, removing slots 0 and 3 takes out 7 and 2,
    // leaving 1, 4, 8, 6, which sort to 1, 4, 6, 8.
    struct Row { std::vector<int> priorities; std::vector<int> removed; std::vector<int> expected; } rows[] = {
        {{5, 3, 9, 3, 0, 255, 5}, {}, {0, 3, 3, 5, 5, 9, 255}},
        {{7, 1, 4, 2, 8, 6}, {0, 3}, {1, 4, 6, 8}},
        {{4, 4, 4}, {1}, {4, 4}},
        {{2, 1}, {}, {1, 2}},
    };
    for (const Row& r : rows)
    {
        Objects objs;
        ARR_tdst_PtrValueTable t{};
        ARR_PtrValueTable_Init(&t, 4, 0.1f);
        for (int p : r.priorities)
        {
            OBJ_tdst_GameObject* o = objs.Make(OBJ_C_IdentityFlag_ExtendedObject);
            o->pst_Extended->uc_Byte44 = static_cast<uint8_t>(p);
            ARR_PtrValueTable_Add(&t, o, o->ul_IdentityFlags);
        }
        // The indices refer to the slots as first filled: a removal leaves a hole and doesn't
        // shift the later entries, so slot 3 is still the fourth object added after slot 0 has
        // gone.
        for (int i : r.removed) ARR_PtrValueTable_RemoveAt(&t, t.p_Base + i);
        WOR_Table_SortByPriority(&t);
        EXPECT_EQ(Priorities(&t), r.expected) << "with " << r.removed.size() << " free entries";
        EXPECT_EQ(t.ul_NbFree, 0u);
        ARR_Table_Free(&t);
    }
}

TEST(WorTables, RebuildsByMaskAndPurgesChangedEntries)
{
    Objects objs;
    ARR_tdst_PtrValueTable src{}, dst{};
    ARR_PtrValueTable_Init(&src, 4, 0.1f);
    ARR_PtrValueTable_Init(&dst, 4, 0.1f);
    OBJ_tdst_GameObject* a = objs.Make(0);
    OBJ_tdst_GameObject* b = objs.Make(0);
    ARR_PtrValueTable_Add(&src, a, 0);
    ARR_PtrValueTable_Add(&src, b, 0);
    a->ul_IdentityFlags = OBJ_C_IdentityFlag_Hierarchy;  // changed since insertion (not a real attach)
    // Both entries were stored with value 0, so only the live flags can tell a from b here. The
    // rebuild must select by those, and also write them back into the source entries.
    WOR_Table_RebuildByMask(&dst, OBJ_C_IdentityFlag_Hierarchy, &src);
    EXPECT_EQ(dst.ul_NbUsed, 1u);
    EXPECT_EQ(dst.p_Base->p, a);
    EXPECT_EQ(src.p_Base->ul_Value, OBJ_C_IdentityFlag_Hierarchy) << "source values refreshed";
    // The stored value of b is still 0, so its live flags now differ from it under the mask 0x4
    // and the purge drops it. Nothing changed in that bit for a, which stays.
    b->ul_IdentityFlags = 0x4;
    WOR_Table_RemoveChanged(&src, 0x4);
    EXPECT_TRUE(InTable(&src, a));
    EXPECT_FALSE(InTable(&src, b));
    // The bit was set by hand with no hierarchy behind it, so it is cleared before Objects removes
    // a.
    a->ul_IdentityFlags = 0;
    ARR_Table_Free(&src);
    ARR_Table_Free(&dst);
}

TEST(WorTables, NetworkLinksAreMeasuredOncePerObjectEvenInACycle)
{
    Objects objs;
    OBJ_tdst_GameObject* n[3];
    for (int i = 0; i < 3; ++i)
    {
        n[i] = objs.Make(OBJ_C_IdentityFlag_ExtendedObject | OBJ_C_IdentityFlag_Links);
        n[i]->pst_Extended->pst_Links = OBJ_New<OBJ_tdst_LinkTable>();
        // The nodes stand at (0,0), (3,4) and (6,8), so the links 0 to 1 and 1 to 2 are 5 long,
        // and the closing link 2 to 0 is 10.
        MATH_InitVector(&n[i]->pst_Matrices->T, 3.0f * i, 4.0f * i, 0);
    }
    WOR_tdst_Network* net = OBJ_New<WOR_tdst_Network>();
    // The network names only its root; the other two nodes are reached by following links, and the
    // link from 2 back to 0 means the walk must recognise a node it has already visited.
    net->pst_Root = n[0];
    for (int i = 0; i < 3; ++i)  // 0 -> 1 -> 2 -> 0
    {
        OBJ_tdst_LinkTable* t = n[i]->pst_Extended->pst_Links;
        t->ul_Count = 1;
        t->pst_Lists = OBJ_New<OBJ_tdst_LinkList>();
        // A node's link lists are told apart by the network's address, which is why looking one up
        // with the world's address below finds nothing.
        t->pst_Lists->p_NetworkKey = net;
        t->pst_Lists->ul_Count = 1;
        t->pst_Lists->pst_Links = OBJ_New<OBJ_tdst_Link>();
        t->pst_Lists->pst_Links->pst_Target = n[(i + 1) % 3];
        t->pst_Lists->pst_Links->uw_InitialState = 7;
    }
    WOR_tdst_World* world = NewTestWorld();
    world->pst_Networks = OBJ_New<WOR_tdst_Networks>();
    world->pst_Networks->ul_Count = 1;
    world->pst_Networks->ppst_Networks = static_cast<void**>(OBJ_p_Alloc(sizeof(void*)));
    world->pst_Networks->ppst_Networks[0] = net;
    WOR_World_RefreshNetworks(world);
    float expected[] = {5.0f, 5.0f, 10.0f};
    for (int i = 0; i < 3; ++i)
        EXPECT_FLOAT_EQ(OBJ_FindLink(OBJ_FindLinkList(n[i], net), n[(i + 1) % 3])->f_Length, expected[i]) << i;
    EXPECT_EQ(OBJ_FindLinkList(n[0], world), nullptr);
    OBJ_ResetLinks(n[1], 0);
    EXPECT_EQ(n[1]->pst_Extended->pst_Links->pst_Lists->pst_Links->uw_State, 7);
    WOR_FreeNetworks(world->pst_Networks);
    // The networks are already freed, so the pointer is cleared before the world itself is torn
    // down.
    world->pst_Networks = nullptr;
    FreeTestWorld(world);
}

}  // namespace

namespace
{

TEST(WorTables, RebuildAttachedKeepsOnlyObjectsHangingBelowABone)
{
    Objects objs;
    // Both bits are needed for the father pointers below to have a hierarchy record to live in.
    // The root goes without them, so the climb ends there.
    const uint32_t attached = OBJ_C_IdentityFlag_BaseObject | OBJ_C_IdentityFlag_Hierarchy;
    OBJ_tdst_GameObject* root = objs.Make(0);
    OBJ_tdst_GameObject* bone = objs.Make(attached | OBJ_C_IdentityFlag_Bone);
    OBJ_tdst_GameObject* sword = objs.Make(attached);   // root <- bone <- mid <- sword
    OBJ_tdst_GameObject* mid = objs.Make(attached);
    OBJ_tdst_GameObject* plain = objs.Make(attached);   // root <- plain
    bone->pst_Base->pst_Hierarchy->pst_Father = root;
    mid->pst_Base->pst_Hierarchy->pst_Father = bone;
    sword->pst_Base->pst_Hierarchy->pst_Father = mid;
    plain->pst_Base->pst_Hierarchy->pst_Father = root;
    WOR_tdst_World* world = NewTestWorld();
    // The rebuild is handed only the hierarchy table and finds the table of bone children through
    // the current world.
    WOR_gpst_CurrentWorld = world;
    ARR_tdst_PtrValueTable* h = &world->st_EngineTables.st_Hierarchy;
    // The sword is entered before its father mid, so the result can't depend on fathers being
    // handled first: the sword qualifies by climbing through mid to the bone.
    for (OBJ_tdst_GameObject* o : {bone, sword, mid, plain}) ARR_PtrValueTable_Add(h, o, o->ul_IdentityFlags);
    ARR_PtrValueTable_Add(&world->st_EngineTables.st_BoneChildren, plain, 0);  // stale entry
    WOR_Table_RebuildAttached(h);
    ARR_tdst_PtrValueTable* below = &world->st_EngineTables.st_BoneChildren;
    EXPECT_EQ(below->ul_NbUsed, 2u);
    EXPECT_TRUE(InTable(below, sword));
    EXPECT_TRUE(InTable(below, mid));
    EXPECT_FALSE(InTable(below, bone)) << "a bone itself is not below a bone";
    EXPECT_FALSE(InTable(below, plain));
    // Cleared before the world is freed, so the global doesn't keep pointing at freed memory.
    WOR_gpst_CurrentWorld = nullptr;
    FreeTestWorld(world);
}

TEST(WorTables, ClassModifiersRegisterOnceByTheirFlags)
{
    Objects objs;
    OBJ_tdst_GameObject* o = objs.Make(OBJ_C_IdentityFlag_ExtendedObject);
    MDF_tdst_Modifier* a = OBJ_New<MDF_tdst_Modifier>();
    MDF_tdst_Modifier* b = OBJ_New<MDF_tdst_Modifier>();
    a->ul_Flags = MDF_Cul_ClassB;
    b->ul_Flags = MDF_Cul_ClassPre;
    a->pst_Next = b;
    o->pst_Extended->pst_Modifiers = a;
    WOR_tdst_World* world = NewTestWorld();
    WOR_Object_RegisterClassModifiers(o, &world->st_EngineTables);
    // The second call must find the object already present in both tables and add nothing, which
    // keeps both counts at 1.
    WOR_Object_RegisterClassModifiers(o, &world->st_EngineTables);
    EXPECT_EQ(world->st_EngineTables.st_ClassModifiers.ul_NbUsed, 1u);
    EXPECT_EQ(world->st_EngineTables.st_ClassModifiersB.ul_NbUsed, 1u);
    b->ul_Flags = 0;
    OBJ_tdst_GameObject* other = objs.Make(OBJ_C_IdentityFlag_ExtendedObject);
    other->pst_Extended->pst_Modifiers = b;
    WOR_Object_RegisterClassModifiers(other, &world->st_EngineTables);
    EXPECT_FALSE(InTable(&world->st_EngineTables.st_ClassModifiers, other));
    // By now b hangs both from a and from the second object. Cutting the chain leaves it reachable
    // from one object only, so removing both objects doesn't come to b twice.
    a->pst_Next = nullptr;
    FreeTestWorld(world);
}

}  // namespace
