// Object hierarchy, creation, destruction and world membership functions.

#include <gtest/gtest.h>

#include <cstring>

#include "ai/AIhandles.h"
#include "ai/functions/AIFobjcreate.h"
#include "ai/functions/AIFobjflags.h"
#include "ai/functions/AIFobjhierarchy.h"
#include "ai/functions/AIFobjposition.h"
#include "anim/ACTkit.h"
#include "collision/COLsap.h"
#include "anim/ANIplayer.h"
#include "gfx/GFXobject.h"
#include "engine/OBJects/OBJhierarchy.h"
#include "engine/WORld/WORobjects.h"
#include "engine/WORld/WORportal.h"
#include "engine/support/EngineFixture.h"
#include "support/AIObjectFixture.h"

using namespace kootest;

namespace
{
// Follows objects through their life by checking the world around them: which tables list them,
// which father they have, who holds references and which events their scripts got. Two kinds
// behave differently: an object made by duplication is flagged Generated and is freed when
// destroyed, while a loaded one is switched off and stays in the world. Calls go to the C forms,
// or through a node program where the stack, the variables or the end of the run matter. Global
// state, such as the record of destroyed objects and the table of worlds, is shared between tests.
constexpr uint32_t kBase = OBJ_C_IdentityFlag_BaseObject;

void Put(OBJ_tdst_GameObject* o, float x, float y, float z)
{
    const MATH_tdst_Vector v{x, y, z};
    OBJ_SetPosition(o, &v);
}

// Counts the rows that name the object, where a mere presence check would miss a double entry.
// Testing p_Base keeps a table without storage out of the loop; it counts as 0.
int32_t Entries(ARR_tdst_PtrValueTable* t, const OBJ_tdst_GameObject* o)
{
    int32_t n = 0;
    for (ARR_tdst_PtrValueEntry* e = t->p_Base; e && e < t->p_End; ++e) n += e->p == o;
    return n;
}

class AIObjLife : public AIObjectTest
{
protected:
    void SetUp() override
    {
        AIObjectTest::SetUp();
        // The record outlives a test and has room for 200 objects, so without the reset a test
        // could start with it full or with stale entries in it.
        AI_ResetDestroyedObjects();
    }
};

// A copy goes through the post-load fix-up: it enters the world's object,
// active and display tables as a loaded object does, and the references to
// the records it shares with its source are taken once; its destruction takes
// it out of every table and gives back exactly what it took.
TEST_F(AIObjLife, ADuplicateIsFixedUpInTheWorldAndItsDestructionGivesBackWhatItTook)
{
    OBJ_tdst_GameObject* source = InWorld(kBase | OBJ_C_IdentityFlag_ExtendedObject | OBJ_C_IdentityFlag_Visu);
    OBJ_ChangeIdentityFlags(source, source->ul_IdentityFlags | OBJ_C_IdentityFlag_Lights, 0xFFFFFFFFu);
    auto* visual = static_cast<OBJ_tdst_Visual*>(source->pst_Base->p_VisualOrAnim);
    visual->pst_GO = GFX_Retain(GFX_Object_Create(GFX_C_Type_Geometry));
    visual->pst_Material = GFX_Retain(GFX_Object_Create(GFX_C_Type_Material));
    GRP_tdst_Group* group = GRP_Create();
    GRP_ObjAttachGroup(source, group);
    auto* light = static_cast<GFX_tdst_Object*>(source->pst_Extended->pst_Light);
    ASSERT_NE(light, nullptr);
    struct Count
    {
        const char* name;
        const int32_t* count;
    };
    // These point at the live counters, so one table serves for the state before the copy, with it
    // and after its destruction.
    const Count counts[] = {{"graphic object", &visual->pst_GO->l_RefCount},
                            {"material", &visual->pst_Material->l_RefCount},
                            {"light", &light->l_RefCount},
                            {"group", &group->l_NbRefs}};
    for (const Count& c : counts) ASSERT_EQ(*c.count, 1) << c.name << ": the source's own";
    // Taken once the source is complete and before the copy exists, so a difference at the end
    // comes from the copy.
    const uint32_t blocks = LiveBlocks();

    const MATH_tdst_Vector p{1, 2, 3};
    OBJ_tdst_GameObject* copy = AI_EvalFunc_OBJDuplicate_C(source, &p, source);
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(OBJ_b_IsFixedUp(copy));
    EXPECT_TRUE(InTable(&m_World->st_AllWorldObjects, copy));
    EXPECT_TRUE(InTable(&m_World->st_ActiveObjects, copy));
    EXPECT_TRUE(InList(&m_World->st_DisplayList, copy));
    EXPECT_TRUE(InTable(&m_World->st_LightTable, copy));
    for (const Count& c : counts) EXPECT_EQ(*c.count, 2) << c.name << ": one for the copy";

    AI_EvalFunc_OBJ_Destroy_C(copy);
    for (const Count& c : counts) EXPECT_EQ(*c.count, 1) << c.name << ": given back";
    // The copy is freed by now: its pointer may only be looked for in the tables, not followed.
    EXPECT_FALSE(InTable(&m_World->st_AllWorldObjects, copy));
    EXPECT_FALSE(InTable(&m_World->st_ActiveObjects, copy));
    EXPECT_FALSE(InList(&m_World->st_DisplayList, copy));
    EXPECT_FALSE(InTable(&m_World->st_LightTable, copy));
    EXPECT_EQ(LiveBlocks(), blocks) << "the copy's own blocks are freed";
}

// The copy's start resets its collision, which takes an object out of the
// broad phase; the copy still holds its own place there afterwards, or its
// zones never meet the floor or anything else.
TEST_F(AIObjLife, ADuplicateHoldsItsOwnPlaceInTheBroadPhase)
{
    // Tables are made only if the world has none yet, and the flag makes the test free just what
    // it made.
    const bool ownTables = m_World->pst_BroadPhase == nullptr;
    if (ownTables) COL_SAP_CreateTables(m_World);
    OBJ_tdst_GameObject* source = InWorld(kBase | OBJ_C_IdentityFlag_ExtendedObject);
    ASSERT_NE(source->pst_BV, nullptr);
    ASSERT_EQ(COL_SAP_AddObjectToWorld(source, m_World), 1);
    const MATH_tdst_Vector p{1, 2, 0};
    OBJ_tdst_GameObject* copy = AI_EvalFunc_OBJDuplicate_C(source, &p, source);
    ASSERT_NE(copy, nullptr);
    const COL_tdst_SAP* sap = m_World->pst_BroadPhase;
    // Fatal, because the slot is the index for the lookups below, and a negative one means that
    // the object is not in the broad phase.
    ASSERT_GE(copy->w_SweepSlot, 0) << "the copy left the broad phase";
    EXPECT_NE(copy->w_SweepSlot, source->w_SweepSlot);
    // Slot number and slot table must name each other: a number merely copied from the source
    // would lead to the source's entry.
    EXPECT_EQ(sap->apst_Slots[copy->w_SweepSlot], copy);
    EXPECT_EQ(sap->apst_Slots[source->w_SweepSlot], source);
    AI_EvalFunc_OBJ_Destroy_C(copy);
    // Taken out before the tables are freed, so that no object still holds a slot in them.
    COL_SAP_RemoveObject(source, m_World);
    if (ownTables) COL_SAP_FreeTables(m_World);
}

TEST_F(AIObjLife, AttachingKeepsThePlaceAndAnswersThePreviousFather)
{
    OBJ_tdst_GameObject* f1 = InWorld(kBase);
    OBJ_tdst_GameObject* f2 = InWorld(kBase);
    OBJ_tdst_GameObject* child = InWorld(kBase | OBJ_C_IdentityFlag_ExtraMatrix);
    Put(f1, 1, 0, 0);
    Put(f2, 0, 5, 0);
    Put(child, 2, 2, 2);
    EXPECT_EQ(AI_EvalFunc_OBJAttachToFather_C(child, f1), nullptr);
    EXPECT_EQ(AI_EvalFunc_OBJGetFatherOrNull_C(child), f1);
    MATH_tdst_Vector p;
    AI_EvalFunc_OBJGetPos_C(child, &p);
    EXPECT_FLOAT_EQ(p.x, 2.0f) << "stays where it is";
    // The attach keeps the place in the world and works out the local one from the father: 2 - 1 =
    // 1.
    EXPECT_FLOAT_EQ(OBJ_GetLocalMatrix(child)->T.x, 1.0f);

    // Kept to tell two cases apart: attaching to the same father renews only the local matrix,
    // while another father changes the extra matrix too.
    const MATH_tdst_Matrix extra = *OBJ_GetExtraMatrix(child);
    Put(f1, 3, 0, 0);  // the father moved: attaching again recomputes the local matrix
    EXPECT_EQ(AI_EvalFunc_OBJAttachToFather_C(child, f1), f1) << "the same father";
    // The child has not moved along with its father, so it is still at 2, and 2 - 3 gives -1.
    EXPECT_FLOAT_EQ(OBJ_GetLocalMatrix(child)->T.x, -1.0f);
    EXPECT_EQ(std::memcmp(&extra, OBJ_GetExtraMatrix(child), sizeof extra), 0) << "no rebase for the same father";
    EXPECT_EQ(AI_EvalFunc_OBJAttachToFather_C(child, f2), f1);
    EXPECT_NE(std::memcmp(&extra, OBJ_GetExtraMatrix(child), sizeof extra), 0) << "rebased on the new father";
    EXPECT_TRUE(InTable(&m_World->st_EngineTables.st_Hierarchy, child));

    AI_EvalFunc_OBJDetachFromFather_C(child);
    EXPECT_EQ(AI_EvalFunc_OBJGetFatherOrNull_C(child), nullptr);
    EXPECT_FALSE(InTable(&m_World->st_EngineTables.st_Hierarchy, child));
    OBJ_tdst_GameObject* loose = InWorld(kBase);
    const MATH_tdst_Matrix before = *loose->pst_Matrices;
    AI_EvalFunc_OBJDetachFromFather_C(loose);
    EXPECT_EQ(std::memcmp(&before, loose->pst_Matrices, sizeof before), 0) << "never attached: nothing";
}

// A father made at run time and destroyed lets go of the children attached
// to it at run time: none keeps pointing at the freed object.
TEST_F(AIObjLife, DestroyingAFatherAttachedAtRunTimeDetachesItsChildren)
{
    OBJ_tdst_GameObject* source = InWorld(kBase);
    const MATH_tdst_Vector p{1, 2, 3};
    // The father has to be a duplicate: destroying a loaded object does not free it, so no child
    // could be left with a dangling pointer.
    OBJ_tdst_GameObject* father = AI_EvalFunc_OBJDuplicate_C(source, &p, source);
    ASSERT_TRUE(father->ul_IdentityFlags & OBJ_C_IdentityFlag_Generated);
    OBJ_tdst_GameObject* child = InWorld(kBase | OBJ_C_IdentityFlag_ExtraMatrix);
    Put(child, 2, 2, 2);
    AI_EvalFunc_OBJAttachToFather_C(child, father);
    ASSERT_EQ(AI_EvalFunc_OBJGetFatherOrNull_C(child), father);
    AI_EvalFunc_OBJ_Destroy_C(father);
    EXPECT_EQ(AI_EvalFunc_OBJGetFatherOrNull_C(child), nullptr);
    EXPECT_FALSE(InTable(&m_World->st_EngineTables.st_Hierarchy, child));
    MATH_tdst_Vector at;
    AI_EvalFunc_OBJGetPos_C(child, &at);
    EXPECT_FLOAT_EQ(at.x, 2.0f) << "stays where it was";
}

TEST_F(AIObjLife, AChainReachingABoneEntersTheUnderBoneTableOnce)
{
    OBJ_tdst_GameObject* owner = InWorld(kBase);
    OBJ_tdst_GameObject* bone = Plain(kBase | OBJ_C_IdentityFlag_Bone);
    AI_EvalFunc_OBJAttachToFather_C(bone, owner);
    OBJ_tdst_GameObject* mid = InWorld(kBase);
    OBJ_tdst_GameObject* sword = InWorld(kBase);
    // The chain runs from sword over mid and bone to owner. Mid hangs on the bone directly and
    // sword only through mid, yet both count as under it.
    AI_EvalFunc_OBJAttachToFather_C(mid, bone);
    // Attached three times on purpose: attaching again renews the local matrix but must not add a
    // second row, or one detach could leave rows behind.
    for (int i = 0; i < 3; ++i) AI_EvalFunc_OBJAttachToFather_C(sword, mid);
    ARR_tdst_PtrValueTable* t = &m_World->st_EngineTables.st_BoneChildren;
    EXPECT_EQ(Entries(t, sword), 1);
    EXPECT_EQ(Entries(t, mid), 1);
    EXPECT_EQ(Entries(t, bone), 0) << "a bone itself is not listed";
    AI_EvalFunc_OBJDetachFromFather_C(sword);
    EXPECT_EQ(Entries(t, sword), 0);
}

TEST_F(AIObjLife, ChildrenFillTheArrayUpToTheMaximumAndTheArraysSize)
{
    OBJ_tdst_GameObject* actor = ActorInWorld();
    OBJ_tdst_GameObject* kids[3] = {InWorld(kBase), InWorld(kBase), InWorld(kBase)};
    for (OBJ_tdst_GameObject* k : kids) AI_EvalFunc_OBJAttachToFather_C(k, actor);
    RunAs(actor);
    // The number found is the smallest of the three children, the maximum and the dimension:
    // dimension 2 cuts it to 2 although the maximum is 10. With 1000000, far more than the block
    // can hold, the three children still decide.
    const struct
    {
        int32_t dimension, maximum, found;
    } cases[] = {{4, 10, 3}, {4, 2, 2}, {2, 10, 2}, {4, 0, 0}, {1000000, 10, 3}};
    uint8_t* vars = actor->pst_Extended->pst_AI->puc_Variables;  // 64 bytes: room for 15 handles
    for (const auto& c : cases)
    {
        std::memset(vars, 0, 64);
        // An array keeps its dimension in its first 4 bytes and the elements after it, 4 + 15 * 4
        // = 64 bytes in all. The program passes offset 4, the first element, and the function
        // finds the dimension just before it.
        std::memcpy(vars, &c.dimension, 4);
        AINodeAssembler a;
        a.Var(4, ai::Object).Const(c.maximum).Func(0x1fdf);
        RunToEnd(a.Finish());
        EXPECT_EQ(Top<int32_t>(), c.found) << c.dimension << " " << c.maximum;
        AI_DropValues(1);
        for (int32_t i = 0; i < c.found; ++i)
            EXPECT_EQ(AI_WordToObject(uint32_t(AI_Word(vars + 4 + 4 * i))), kids[i]);
        // With three found this is the word at 4 + 4 * 3 = 16; it was zeroed by the memset, so a
        // write too many would show.
        EXPECT_EQ(AI_Word(vars + 4 + 4 * c.found), 0) << "nothing written past the children";
    }
}

TEST_F(AIObjLife, TwoBonesWithoutAGrandfatherDoNothing)
{
    // This father has no father of its own, so the function lacks the third object of the chain
    // and must leave the local matrix as it was.
    OBJ_tdst_GameObject* father = InWorld(kBase);
    OBJ_tdst_GameObject* end = InWorld(kBase);
    Put(end, 1, 1, 0);
    AI_EvalFunc_OBJAttachToFather_C(end, father);
    RunAs(Actor());
    // Here end becomes the function object, and further down the current object as well, so that
    // the call works on it and not on the actor given to RunAs.
    AI_gpst_FuncGameObject = end;
    const MATH_tdst_Matrix before = *OBJ_GetLocalMatrix(end);
    AINodeAssembler a;
    a.Func(0x2042);
    AI_gpst_CurrentGameObject = end;
    RunToEnd(a.Finish());
    EXPECT_EQ(std::memcmp(&before, OBJ_GetLocalMatrix(end), sizeof before), 0);
}

TEST_F(AIObjLife, DestroyedObjectsAreRecordedUpTo200PerEngineCall)
{
    std::vector<OBJ_tdst_GameObject*> loaded;
    for (int i = 0; i < 201; ++i)
    {
        // Loaded objects are not freed, so all 201 addresses stay different and can still be asked
        // for after the loop.
        loaded.push_back(InWorld(kBase));
        EXPECT_EQ(AI_EvalFunc_OBJ_Destroy_C(loaded.back()), 1000);
    }
    RunAs(Actor());
    auto isDestroyed = [&](OBJ_tdst_GameObject* o) {
        AI_PushObject(o);
        AINodeAssembler a;
        a.Func(0x1ff3);
        RunToEnd(a.Finish());
        const int32_t v = Top<int32_t>();
        AI_DropValues(1);
        return v;
    };
    EXPECT_EQ(isDestroyed(loaded[0]), 1);
    EXPECT_EQ(isDestroyed(loaded[199]), 1);
    EXPECT_EQ(isDestroyed(loaded[200]), 0) << "the 201st is not recorded";
    // This also makes room again: with a full record the destruction of first could not be
    // entered, and the check on second would pass without proving anything.
    AI_ResetDestroyedObjects();
    EXPECT_EQ(isDestroyed(loaded[0]), 0) << "emptied by the engine call";

    // A run-time object is freed; one made after it (the allocator may give
    // it the same address) is not taken for it.
    OBJ_tdst_GameObject* source = InWorld(kBase);
    const MATH_tdst_Vector p{0, 0, 0};
    OBJ_tdst_GameObject* first = AI_EvalFunc_OBJDuplicate_C(source, &p, source);
    ASSERT_TRUE(first->ul_IdentityFlags & OBJ_C_IdentityFlag_Generated);
    EXPECT_EQ(AI_EvalFunc_OBJ_Destroy_C(first), 1000);
    // The address in first is already freed, so the function may only look for it in the table and
    // not read the object.
    EXPECT_EQ(AI_EvalFunc_OBJIsInCurrentWorld_C(first), 0) << "out of the world's table";
    OBJ_tdst_GameObject* second = AI_EvalFunc_OBJDuplicate_C(source, &p, source);
    EXPECT_EQ(isDestroyed(second), 0) << (first == second ? "same address" : "new address");
    EXPECT_EQ(AI_EvalFunc_OBJIsDestroyed_C(second), 0) << "a named object at a freed one's address is another";
    AI_EvalFunc_OBJ_Destroy_C(second);
}

TEST_F(AIObjLife, DestroyingItselfEndsTheRun)
{
    OBJ_tdst_GameObject* self = ActorInWorld();
    OBJ_tdst_GameObject* other = InWorld(kBase);
    RunAs(self);
    // Destroying another object lets the program run to its end; the second program destroys the
    // running actor instead.
    AI_gpst_FuncGameObject = other;
    AINodeAssembler a;
    a.Func(0x1fb1);
    RunToEnd(a.Finish());
    AINodeAssembler b;
    // The constant gives the program something left to run, so that stopping at the destruction
    // differs from a normal end.
    b.Func(0x1fb1).Const(1);
    const AIRunResult r = Run(b.Finish());
    EXPECT_EQ(r.end, AIRunEnd::Status);
    EXPECT_EQ(r.status, 6);
}

TEST_F(AIObjLife, ALoadedObjectIsSwitchedOffAndDetachedNotFreed)
{
    OBJ_tdst_GameObject* father = InWorld(kBase);
    OBJ_tdst_GameObject* o = InWorld(kBase | OBJ_C_IdentityFlag_Visu);
    AI_EvalFunc_OBJAttachToFather_C(o, father);
    EXPECT_EQ(AI_EvalFunc_OBJ_Destroy_C(o), 1000);
    EXPECT_EQ(o->ul_ControlFlags & (OBJ_C_ControlFlag_NoDisplay | OBJ_C_ControlFlag_AIDisabled),
              OBJ_C_ControlFlag_NoDisplay | OBJ_C_ControlFlag_AIDisabled);
    EXPECT_EQ(AI_EvalFunc_OBJGetFatherOrNull_C(o), nullptr);
    EXPECT_FALSE(InTable(&m_World->st_ActiveObjects, o));
    EXPECT_FALSE(InList(&m_World->st_DisplayList, o));
    EXPECT_EQ(AI_EvalFunc_OBJIsInCurrentWorld_C(o), 1) << "kept in the world";
    EXPECT_EQ(AI_EvalFunc_OBJIsDestroyed_C(o), 1);
}

TEST_F(AIObjLife, ReinitSendsTheStartEventsForModesFEAndFF)
{
    OBJ_tdst_GameObject* actor = EventActorInWorld();
    ASSERT_NE(actor, nullptr);
    // Mode 13 first: the start events have not been taken yet, so any sent
    // would run. The reinit puts the variables back to 0 before the events.
    const struct
    {
        // The low byte decides: 0x1fe counts as 0xfe, while 0xfd just below it sends nothing. The
        // last row shows that the log does not carry over from the row before.
        int32_t mode;
        int32_t events;
    } cases[] = {{13, 0}, {0xfd, 0}, {0x1fe, 54}, {0xff, 54}, {13, 0}};
    for (const auto& c : cases)
    {
        AI_EvalFunc_OBJReinit_C(actor, c.mode);
        EXPECT_EQ(Events(actor), c.events) << std::hex << c.mode;
    }
}

// Leaving a world sends event 8 to a live script that took its start events,
// once: the leave clears the live bit.
TEST_F(AIObjLife, LeavingTheWorldSendsEvent8OnlyAfterTheStartEvents)
{
    OBJ_tdst_GameObject* actor = EventActorInWorld();
    ASSERT_NE(actor, nullptr);
    const struct
    {
        const char* name;
        bool live, startEvents;
        int32_t events;  // after the leave
    } cases[] = {
        {"start events not taken", true, false, 0},
        {"not live", false, true, 54},
        {"live, start events taken", true, true, 548},
    };
    for (const auto& c : cases)
    {
        // Mode 0x1fe sends events 5 and 4, while mode 13 only puts the variables back, so a row
        // starts with a log of 54 or 0 and not with that of the row before.
        AI_EvalFunc_OBJReinit_C(actor, c.startEvents ? 0x1fe : 13);
        // Marked anew for each live row because the leave before it cleared the bit; the second
        // row relies on that to be not live.
        if (c.live) OBJ_World_MarkLive(m_World);
        OBJ_World_Leave(m_World);
        EXPECT_EQ(Events(actor), c.events) << c.name;
        EXPECT_FALSE(actor->ul_ControlFlags & OBJ_C_ControlFlag_Live) << c.name;
    }
    OBJ_World_Leave(m_World);
    EXPECT_EQ(Events(actor), 548) << "a second leave finds it switched off";
}

// The duplication's fix-up enters the copy in the current world, so its
// start events run with it there; then it joins its owner's world as well.
TEST_F(AIObjLife, ADuplicateReceivesItsStartEventsInTheCurrentWorldThenJoinsItsOwners)
{
    WOR_tdst_World* other = NewTestWorld();
    OBJ_tdst_GameObject* source = EventActorInWorld();
    ASSERT_NE(source, nullptr);
    OBJ_tdst_GameObject* elsewhere = Plain(kBase);
    // Only the world pointer is set, without an entry in that world's tables: elsewhere just
    // serves as the owner whose world the copy is to join.
    elsewhere->pst_World = other;
    const MATH_tdst_Vector p{4, 5, 6};
    OBJ_tdst_GameObject* copy = AI_EvalFunc_OBJDuplicate_C(source, &p, elsewhere);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(Events(copy), 54) << "event 5, then event 4, run as the copy";
    // A log of 0 here shows that the events wrote to the copy's own variables and not to those it
    // was copied from.
    EXPECT_EQ(Events(source), 0);
    EXPECT_EQ(InWorldAtEvent(copy), 1) << "in the current world at its events";
    EXPECT_EQ(copy->pst_World, other);
    EXPECT_TRUE(InTable(&other->st_AllWorldObjects, copy));
    // The copy is now listed in two worlds, so its destruction cannot go by pst_World alone when
    // it clears the tables.
    EXPECT_TRUE(InTable(&m_World->st_AllWorldObjects, copy));
    EXPECT_TRUE(InTable(&m_World->st_EngineTables.st_AI, copy)) << "its scripts run in the current world";
    EXPECT_FLOAT_EQ(copy->pst_Matrices->T.y, 5.0f);
    AI_EvalFunc_OBJ_Destroy_C(copy);
    EXPECT_FALSE(InTable(&other->st_AllWorldObjects, copy));
    EXPECT_FALSE(InTable(&m_World->st_EngineTables.st_AI, copy));
    elsewhere->pst_World = nullptr;
    FreeTestWorld(other);
}

TEST_F(AIObjLife, WorldMembership)
{
    WOR_tdst_World* loaded = NewTestWorld();
    loaded->ul_OwnKey = 0x0b000123;
    m_World->ul_OwnKey = 0x0b000001;
    // A world is found by its key among the loaded ones, so both are entered in the global table
    // by hand; it is freed at the end so that no later test meets these worlds.
    ARR_PtrValueTable_Init(&WOR_gst_AllWorlds.st_Worlds, 4, 0.1f);
    ARR_PtrValueTable_Add(&WOR_gst_AllWorlds.st_Worlds, loaded, 0);
    ARR_PtrValueTable_Add(&WOR_gst_AllWorlds.st_Worlds, m_World, 0);
    OBJ_tdst_GameObject* source = InWorld(kBase);
    const MATH_tdst_Vector p{0, 0, 0};
    OBJ_tdst_GameObject* made = AI_EvalFunc_OBJDuplicate_C(source, &p, source);

    AI_EvalFunc_OBJSetWorld_C(made, 0x0b000001);
    EXPECT_EQ(made->pst_World, m_World) << "its own key: nothing";
    AI_EvalFunc_OBJSetWorld_C(made, 0x0b000999);
    EXPECT_EQ(made->pst_World, m_World) << "a key not loaded: nothing";
    AI_EvalFunc_OBJSetWorld_C(made, 0x0b000123);
    EXPECT_EQ(made->pst_World, loaded);
    EXPECT_TRUE(InTable(&loaded->st_AllWorldObjects, made)) << "entered in the new world's table";
    EXPECT_EQ(AI_EvalFunc_OBJSameWorld_C(made, source), 0);
    AI_EvalFunc_OBJResetWorld_C(made);
    EXPECT_EQ(made->pst_World, m_World);
    EXPECT_FALSE(InTable(&loaded->st_AllWorldObjects, made));
    EXPECT_EQ(AI_EvalFunc_OBJSameWorld_C(made, source), 1);

    WOR_tdst_Portal portal{};
    OBJ_tdst_GameObject* hero = InWorld(kBase);
    OBJ_tdst_GameObject* there = Plain(kBase);
    there->pst_World = loaded;
    // The portal check below needs both: hero as main actor 0 and a current portal that is not
    // null beforehand.
    AI_gpst_MainActors[0] = hero;
    WOR_gpst_CurrentPortal = &portal;
    // Unlike made, which was also entered in the new world's table, hero is a loaded object and
    // changes only its world pointer.
    AI_EvalFunc_OBJCopyWorld_C(hero, there);
    EXPECT_EQ(hero->pst_World, loaded);
    EXPECT_EQ(WOR_gpst_CurrentPortal, nullptr) << "main actor 0 leaves the portal";
    EXPECT_FALSE(InTable(&loaded->st_AllWorldObjects, hero)) << "a loaded object changes no table";

    // The duplicate goes first, while both worlds still exist; then the pointers to the second
    // world are cleared before that world is freed.
    AI_EvalFunc_OBJ_Destroy_C(made);
    hero->pst_World = there->pst_World = nullptr;
    ARR_Table_Free(&WOR_gst_AllWorlds.st_Worlds);
    FreeTestWorld(loaded);
}

}  // namespace
