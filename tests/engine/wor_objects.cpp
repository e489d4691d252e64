/*
 * Checks which engine tables an object enters, and which of control bits 0x1 and 0x2 it carries,
 * when it is added to a world, deactivated, unlinked or removed. The fixture builds a fresh world
 * for a test and points the current-world and super-world globals at it; Make creates objects and
 * records them for teardown, and Tables turns membership into a string that the tests compare
 * exactly. The last two tests need no world and cover angle differences and the matrix pair.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/OBJects/OBJgameobject.h"
#include "engine/OBJects/OBJhierarchy.h"
#include "engine/WORld/WORobjects.h"
#include "engine/WORld/WORtables.h"
#include "sdk/MATHs/MATHinit.h"
#include "support/EngineFixture.h"

namespace
{

const uint32_t kBase = OBJ_C_IdentityFlag_BaseObject;
// The tests reach the father through pst_Base->pst_Hierarchy, so the hierarchy flag is paired with
// the base object flag.
const uint32_t kAttached = OBJ_C_IdentityFlag_BaseObject | OBJ_C_IdentityFlag_Hierarchy;

class WorMembership : public testing::Test
{
protected:
    static void SetUpTestSuite() { MATH_Init(); }
    void SetUp() override
    {
        world = NewTestWorld();
        // This world is both the current one and the super world, so a test of ordinary worlds has
        // to make a second one that is neither.
        WOR_gpst_CurrentWorld = WOR_gpst_SuperWorld = world;
    }
    void TearDown() override
    {
        // Objects go first and the world last; the globals are cleared in between so that they
        // never point at freed memory.
        for (OBJ_tdst_GameObject* o : objects) OBJ_GameObject_Remove(o, false);
        WOR_gpst_CurrentWorld = WOR_gpst_SuperWorld = nullptr;
        FreeTestWorld(world);
    }
    // The object is not yet in a world. The fixture owns it and removes it at teardown, so a test
    // must not free it. Control flags are ORed in, which keeps those set by creation.
    OBJ_tdst_GameObject* Make(uint32_t identity, uint32_t control = 0)
    {
        OBJ_tdst_GameObject* o = OBJ_GameObject_Create(identity);
        o->ul_ControlFlags |= control;
        objects.push_back(o);
        return o;
    }
    /// Names of the engine tables that hold the object.
    std::string Tables(OBJ_tdst_GameObject* o)
    {
        WOR_tdst_EngineTables* t = &world->st_EngineTables;
        // The order here fixes the order of names in the result, and expected strings must follow
        // it. st_AllWorldObjects is left out, so an object the world knows but has not linked
        // gives an empty string.
        std::pair<const char*, ARR_tdst_PtrValueTable*> all[] = {
            {"active", &world->st_ActiveObjects}, {"anims", &t->st_Anims}, {"dyna", &t->st_Dyna},
            {"ai", &t->st_AI}, {"colmap", &t->st_ColMap}, {"events", &t->st_Events},
            {"hierarchy", &t->st_Hierarchy}, {"belowbone", &t->st_BoneChildren},
            {"light", &world->st_LightTable}, {"third", &world->st_ThirdTable}};
        std::string s;
        for (auto& [name, table] : all)
            if (InTable(table, o)) s += std::string(s.empty() ? "" : " ") + name;
        // The display list is a list, not a pointer table, so it needs InList and its name comes
        // last.
        if (InList(&world->st_DisplayList, o)) s += std::string(s.empty() ? "" : " ") + "display";
        return s;
    }
    WOR_tdst_World* world = nullptr;
    std::vector<OBJ_tdst_GameObject*> objects;
};

TEST_F(WorMembership, AddingActivatesAndLinksByIdentityAndControlFlags)
{
    // Serves purely as a father and is not added to the world itself.
    OBJ_tdst_GameObject* bone = Make(kBase | OBJ_C_IdentityFlag_Bone | OBJ_C_IdentityFlag_Visu);
    struct Row
    {
        const char* name;
        uint32_t identity, control;
        OBJ_tdst_GameObject* father;
        // In these rows 0x1 goes with "active", and 0x2 with at least one of "display", "light"
        // and "third".
        uint32_t bits;       ///< expected control bits 0x1 and 0x2
        const char* tables;  ///< expected tables
    } rows[] = {
        {"plain", 0, 0, nullptr, 0x1, "active"},
        {"animated dynamic", kBase | 0x2 | 0x4, 0, nullptr, 0x3, "active anims dyna display"},
        {"visual light", kBase | 0x2000 | 0x4000 | 0x10, 0, nullptr, 0x3, "active light display"},
        {"AI disabled", kBase | 0x4000, OBJ_C_ControlFlag_AIDisabled, nullptr, 0x2, "display"},
        {"kept out by the AI", 0, OBJ_C_ControlFlag_AIInactive, nullptr, 0x0, ""},
        {"kept out of display", kBase | 0x4000, OBJ_C_ControlFlag_NoDisplay, nullptr, 0x1, "active"},
        {"third table", 0x40000000, 0, nullptr, 0x3, "active third"},
        {"bone", kBase | OBJ_C_IdentityFlag_Bone | 0x4000, 0, nullptr, 0x0, ""},
        {"attached to a bone", kAttached, 0, bone, 0x1, "active hierarchy belowbone"},
        {"attached to a plain object", kAttached, 0, nullptr, 0x1, "active hierarchy"},
    };
    OBJ_tdst_GameObject* plainFather = Make(0);
    for (const Row& r : rows)
    {
        SCOPED_TRACE(r.name);
        OBJ_tdst_GameObject* o = Make(r.identity, r.control);
        // A marker value: adding must leave it at 9, except in the NoDisplay row, where it must
        // become 0.
        o->uc_LOD = 9;
        // A null father in an attached row stands for plainFather, which is not a bone, so
        // "belowbone" must be absent.
        if (r.identity & OBJ_C_IdentityFlag_Hierarchy)
            o->pst_Base->pst_Hierarchy->pst_Father = r.father ? r.father : plainFather;
        WOR_World_AddObject(world, o, 0);
        EXPECT_TRUE(InTable(&world->st_AllWorldObjects, o));
        EXPECT_EQ(o->ul_ControlFlags & 0x3u, r.bits);
        EXPECT_EQ(Tables(o), r.tables);
        EXPECT_EQ(o->uc_LOD, (r.control & OBJ_C_ControlFlag_NoDisplay) ? 0 : 9);
        // Together the two calls must undo the linking: both bits cleared and no table left.
        WOR_World_DeactivateObject(o, world);
        WOR_World_UnlinkObject(o, world);
        EXPECT_EQ(o->ul_ControlFlags & 0x3u, 0u);
        EXPECT_EQ(Tables(o), "");
    }
}

TEST_F(WorMembership, AddingAnAIObjectMarksTheTablesChanged)
{
    OBJ_tdst_GameObject* o = Make(kBase);
    o->ul_IdentityFlags |= OBJ_C_IdentityFlag_AI;  // as loaded: the AI instance arrives from content
    WOR_World_AddObject(world, o, 0);
    EXPECT_EQ(Tables(o), "active ai");
    EXPECT_EQ(world->b_ObjectTablesChanged, 1);
    // The flag was set by hand on an object created without it, so it is taken off again before
    // the object is deactivated and later destroyed.
    o->ul_IdentityFlags &= ~OBJ_C_IdentityFlag_AI;
    WOR_World_DeactivateObject(o, world);
}

TEST_F(WorMembership, AnObjectHeldByTwoWorldsKeepsItsBitsWhenOneLetsGo)
{
    for (int32_t count : {2, 0})
    {
        SCOPED_TRACE(count);
        OBJ_tdst_GameObject* o = Make(kBase | OBJ_C_IdentityFlag_Visu | OBJ_C_IdentityFlag_Dyna);
        WOR_World_AddObject(world, o, 0);
        // Written after the add, so the count that removal sees does not depend on what adding did
        // to it.
        o->l_WorldCount = count;
        WOR_World_RemoveObject(world, o);
        // With a count of 2 the bits stay 0x3 although the tables are already empty; with 0 they
        // drop to 0x0.
        uint32_t kept = count >= 1 ? 0x3u : 0x0u;
        EXPECT_EQ(o->ul_ControlFlags & 0x3u, kept);
        EXPECT_EQ(Tables(o), "") << "the tables are left either way";
        EXPECT_FALSE(InTable(&world->st_AllWorldObjects, o));
        // Both bits are expected whatever the count; the ordinary-world test below expects them
        // clear.
        EXPECT_EQ(o->ul_ControlFlags & 0x600000u, 0x600000u);
    }
}

TEST_F(WorMembership, RemovalFromAnOrdinaryWorldOnlyLeavesItsObjectTable)
{
    WOR_tdst_World* other = NewTestWorld();
    OBJ_tdst_GameObject* o = Make(kBase | OBJ_C_IdentityFlag_Visu);
    WOR_World_AddObject(other, o, 0);
    WOR_World_RemoveObject(other, o);
    EXPECT_FALSE(InTable(&other->st_AllWorldObjects, o));
    EXPECT_TRUE(InTable(&other->st_ActiveObjects, o));
    // One mask checks two things: 0x3 survives and neither bit of 0x600000 was set.
    EXPECT_EQ(o->ul_ControlFlags & 0x600003u, 0x3u);
    // Removal left the object active, so it is taken out by hand before the world holding those
    // tables is freed.
    WOR_World_DeactivateObject(o, other);
    WOR_World_UnlinkObject(o, other);
    FreeTestWorld(other);
}

TEST_F(WorMembership, RemovingAFatherDetachesItsChildrenKeepingTheirExtraMatrixInPlace)
{
    OBJ_tdst_GameObject* father = Make(0, OBJ_C_ControlFlag_Father);
    OBJ_tdst_GameObject* child = Make(kAttached | OBJ_C_IdentityFlag_ExtraMatrix);
    child->pst_Base->pst_Hierarchy->pst_Father = father;
    MATH_tdst_Matrix fm = Translation(5, 6, 7);
    OBJ_SetGlobalMatrix(father, &fm);
    MATH_tdst_Matrix local = Translation(1, 0, 0);
    MATH_CopyMatrix(OBJ_GetExtraMatrix(child), &local);
    WOR_World_AddObject(world, father, 0);
    WOR_World_AddObject(world, child, 0);
    OBJ_tdst_GameObject* found[4];
    EXPECT_EQ(WOR_World_FindChildren(world, father, found, 4), 1);
    EXPECT_EQ(found[0], child);

    WOR_World_RemoveObject(world, father);
    EXPECT_EQ(child->ul_IdentityFlags & OBJ_C_IdentityFlag_Hierarchy, 0u);
    EXPECT_EQ(child->pst_Base->pst_Hierarchy, nullptr);
    // The child's matrix was relative to its father: (1, 0, 0) under a father at (5, 6, 7) becomes
    // (6, 6, 7) once it stands alone.
    EXPECT_FLOAT_EQ(OBJ_GetExtraMatrix(child)->T.x, 6.0f);
    EXPECT_FLOAT_EQ(OBJ_GetExtraMatrix(child)->T.z, 7.0f);
    // The child stays active and leaves just the hierarchy table.
    EXPECT_EQ(Tables(child), "active");
    EXPECT_EQ(WOR_World_FindChildren(world, father, found, 4), 0);
}

TEST_F(WorMembership, ControlFlagServiceFollowsTheMembershipBits)
{
    OBJ_tdst_GameObject* o = Make(kBase | OBJ_C_IdentityFlag_Visu);
    WOR_World_AddObject(world, o, 0);
    // The steps act on one object in sequence, so each starts from the state the previous one
    // left.
    struct Step { uint32_t flags; uint32_t bits; const char* tables; } steps[] = {
        {OBJ_C_ControlFlag_AIDisabled, 0x2, "display"},
        {OBJ_C_ControlFlag_AIDisabled | OBJ_C_ControlFlag_NoDisplay, 0x0, ""},
        {OBJ_C_ControlFlag_NoDisplay, 0x1, "active"},
        {0, 0x3, "active display"},
    };
    for (const Step& s : steps)
    {
        SCOPED_TRACE(testing::Message() << "flags 0x" << std::hex << s.flags);
        // All lower 16 bits are passed as set to show that they are ignored: the second step still
        // expects 0x0 in the membership bits.
        OBJ_SetControlFlags(o, s.flags | 0xFFFFu);
        EXPECT_EQ(o->ul_ControlFlags & 0x3u, s.bits) << "the lower 16 bits are kept";
        EXPECT_EQ(Tables(o), s.tables);
    }
    WOR_World_DeactivateObject(o, world);
    WOR_World_UnlinkObject(o, world);
}

TEST_F(WorMembership, EnteringAndLeavingAWorldSwitchesLive)
{
    OBJ_tdst_GameObject* once = Make(0);
    OBJ_tdst_GameObject* shared = Make(0);
    // Stands for an object that is also held by another world; leaving this one must not switch it
    // off.
    shared->l_WorldCount = 2;
    WOR_World_AddObject(world, once, 0);
    WOR_World_AddObject(world, shared, 0);
    OBJ_World_MarkLive(world);
    EXPECT_TRUE(once->ul_ControlFlags & OBJ_C_ControlFlag_Live);
    OBJ_World_Leave(world);
    EXPECT_FALSE(once->ul_ControlFlags & OBJ_C_ControlFlag_Live);
    EXPECT_TRUE(shared->ul_ControlFlags & OBJ_C_ControlFlag_Live);
    for (OBJ_tdst_GameObject* o : {once, shared}) WOR_World_DeactivateObject(o, world);
}

TEST(WorObjectServices, HeadingAndPitchDifferences)
{
    // Heading ignores z, so (0, 1, 5) is still a quarter turn from the x axis, positive towards y.
    // The pitch row goes from 45 degrees up to 45 degrees down and expects a positive result.
    struct Row { const char* name; bool pitch; MATH_tdst_Vector a, b; float expected; } rows[] = {
        {"quarter turn left", false, {1, 0, 0}, {0, 1, 5}, 1.5707964f},
        {"quarter turn right", false, {1, 0, 0}, {0, -1, 0}, -1.5707964f},
        {"pitch up and down", true, {1, 0, 1}, {1, 0, -1}, 1.5707964f},
        {"pitch level", true, {0, 3, 0}, {2, 0, 0}, 0.0f},
    };
    for (const Row& r : rows)
    {
        float got = r.pitch ? OBJ_GetPitchDifference(nullptr, &r.a, &r.b) : OBJ_GetHeadingDifference(nullptr, &r.a, &r.b);
        EXPECT_NEAR(got, r.expected, 1e-5f) << r.name;
    }
    MATH_tdst_Vector a{1, 0, 0}, b{-1, 0, 0};
    // Opposite directions may give plus or minus pi, and both are right, so the sign is dropped.
    EXPECT_NEAR(std::fabs(OBJ_GetHeadingDifference(nullptr, &a, &b)), 3.1415927f, 1e-5f);
}

TEST(WorObjectServices, MatrixPairKeepsThePreviousMatrix)
{
    MATH_tdst_Matrix pair[2] = {Translation(1, 1, 1), Translation(0, 0, 0)};
    MATH_tdst_Matrix src = Translation(9, 8, 7);
    // The rotation gives src an I.x other than 1, which lets the checks tell a full copy from one
    // of the translation alone.
    MATH_MakeRotationZ(&src, 1.0f, false);
    OBJ_SetMatrixPair(pair, &src, true);
    EXPECT_EQ(pair[1].T.x, 1.0f);
    EXPECT_EQ(pair[0].T.x, 9.0f);
    EXPECT_EQ(pair[0].I.x, 1.0f) << "translation only";
    // The former current translation, 9, moves to pair[1], and this time the rotation is copied
    // too.
    OBJ_SetMatrixPair(pair, &src, false);
    EXPECT_EQ(pair[1].T.x, 9.0f);
    EXPECT_NE(pair[0].I.x, 1.0f);
}

}  // namespace
