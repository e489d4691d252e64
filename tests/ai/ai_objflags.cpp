// Object identity and flag functions, and the object filter of the
// collision passes.

#include <gtest/gtest.h>

#include "ai/functions/AIFobjflags.h"
#include "ai/functions/AIFobjhierarchy.h"
#include "engine/OBJects/OBJhierarchy.h"
#include "engine/OBJects/OBJsubrecords.h"
#include "engine/WORld/WORobjects.h"
#include "engine/support/EngineFixture.h"
#include "support/AIObjectFixture.h"

using namespace kootest;

namespace
{
// Checks the flag words an object carries, the mask test that filters objects by them, and the
// world tables and sub-records that follow when they change. Calls go either straight to the C
// forms or through RunVoid, which assembles a small node program: the arguments as constants in
// order, then the function id. RunInt builds on it, reads the one value left on the stack and
// drops it, so it suits only functions that push an int.
class AIObjFlags : public AIObjectTest
{
protected:
    /// Runs "object function(args...)" on the actor and answers the int it pushes.
    int32_t RunInt(OBJ_tdst_GameObject* actor, std::initializer_list<int32_t> args, uint16_t id)
    {
        RunVoid(actor, args, id);
        const int32_t v = Top<int32_t>();
        AI_DropValues(1);
        return v;
    }
    void RunVoid(OBJ_tdst_GameObject* actor, std::initializer_list<int32_t> args, uint16_t id)
    {
        RunAs(actor);
        AINodeAssembler a;
        for (int32_t v : args) a.Const(v);
        a.Func(id);
        RunToEnd(a.Finish());
    }
};

void Put(OBJ_tdst_GameObject* o, float x, float y, float z)
{
    const MATH_tdst_Vector v{x, y, z};
    OBJ_SetPosition(o, &v);
}

constexpr uint32_t kExtended = OBJ_C_IdentityFlag_ExtendedObject;

// A selector below 10 passes on one required bit, and the same selector plus 10 asks for all of
// them, as 3 and 13 do on the design word. A forbidden bit found in the word fails the test even
// when a required one is there.
TEST_F(AIObjFlags, MaskTestPicksItsWordAndRule)
{
    OBJ_tdst_GameObject* none = Plain(0);
    OBJ_tdst_GameObject* bare = Plain(OBJ_C_IdentityFlag_BaseObject);
    OBJ_tdst_GameObject* actor = Actor();  // extended data and design record
    // 0x5 holds bits 0 and 2. Against 0x6, bit 2 is enough for selector 3, while selector 13 also
    // wants bit 1 and fails; forbidding 0x1 fails through bit 0.
    AI_EvalFunc_OBJSetDesignFlags_C(actor, 0x5, 0);
    AI_EvalFunc_OBJSetCustomBits_C(bare, 0x6, 0);
    actor->pst_Extended->pst_ScriptData->ul_Flags = 0x30;
    actor->pst_Extended->pst_ScriptData->aul_Words2[8] = 0x100;
    const struct
    {
        const char* name;
        OBJ_tdst_GameObject* object;
        // Required 0xffffffff on a zero word passes for the custom byte but fails for the identity
        // word. A word whose record the object lacks fails even with nothing required, as selector
        // 13 shows on bare.
        uint32_t selector, required, forbidden;
        bool pass;
    } cases[] = {
        {"custom byte 0 with required -1 passes", none, 11, 0xffffffffu, 0, true},
        {"... even against the forbidden mask", none, 1, 0xffffffffu, 0xff, true},
        {"identity 0 fails", none, 0, 0xffffffffu, 0, false},
        {"design word without extended data", none, 3, 0xffffffffu, 0, false},
        {"design word without extended data, any bit", bare, 13, 0, 0, false},
        {"design any bit", actor, 3, 0x6, 0, true},
        {"design every bit", actor, 13, 0x6, 0, false},
        {"design every bit held", actor, 13, 0x5, 0, true},
        {"design forbidden bit", actor, 3, 0x4, 0x1, false},
        {"custom byte any", bare, 1, 0x2, 0, true},
        {"custom byte all", bare, 11, 0x3, 0, false},
        {"record first word", actor, 2, 0x10, 0, true},
        {"record twentieth word", actor, 14, 0x100, 0, true},
        {"record without the record", bare, 2, 0xffffffffu, 0, false},
        {"identity every bit", actor, 10, kExtended | OBJ_C_IdentityFlag_AI, 0, true},
        {"identity forbidden", actor, 0, kExtended, OBJ_C_IdentityFlag_AI, false},
        {"selector 6", actor, 6, 0, 0, false},
        {"selector 16", actor, 16, 0, 0, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AI_ObjectMaskTest(c.object, c.selector, c.required, c.forbidden), c.pass) << c.name;
}

TEST_F(AIObjFlags, MaskTestOnTheStatusWordSeesActivation)
{
    OBJ_tdst_GameObject* o = InWorld(OBJ_C_IdentityFlag_BaseObject);
    EXPECT_TRUE(AI_ObjectMaskTest(o, 15, OBJ_C_ControlFlag_Active, 0));
    AI_EvalFunc_OBJDeactivate_C(o);
    EXPECT_FALSE(AI_ObjectMaskTest(o, 5, OBJ_C_ControlFlag_Active, 0));
    EXPECT_TRUE(AI_ObjectMaskTest(o, 5, OBJ_C_ControlFlag_AIInactive, 0));
}

TEST_F(AIObjFlags, FlagWordsThroughTheInterpreter)
{
    OBJ_tdst_GameObject* actor = Actor();
    EXPECT_EQ(RunInt(actor, {}, 0x1fc4), 0);
    // The first argument holds the bits to set, the second those to clear; 0x1fc4 answers bits 8
    // to 15 only.
    RunVoid(actor, {0x0001, 0}, 0x1fc3);
    EXPECT_EQ(RunInt(actor, {}, 0x1fc4), 0) << "bits outside 8-15 do not count";
    RunVoid(actor, {0x0100, 0}, 0x1fc3);
    EXPECT_EQ(RunInt(actor, {}, 0x1fc4), 0x100);
    EXPECT_EQ(RunInt(actor, {0x0100}, 0x1fc7), 1);
    EXPECT_EQ(RunInt(actor, {0x0200}, 0x1fc7), 0);
    RunVoid(actor, {0x00, 0x0100}, 0x1fc3);
    EXPECT_EQ(RunInt(actor, {}, 0x1fc4), 0);

    RunVoid(actor, {0x0104, 0}, 0x1fc5);
    // 0x1fd1 flips bits and answers the new word: 0x0104 with 0x0003 flipped is 0x0107. The second
    // flip is needed to bring back 0x0104 for the checks that follow.
    EXPECT_EQ(RunInt(actor, {0x0003}, 0x1fd1), 0x0107);
    EXPECT_EQ(RunInt(actor, {0x0003}, 0x1fd1), 0x0104) << "toggling twice restores";
    EXPECT_EQ(RunInt(actor, {0x0006}, 0x1fc9), 1) << "the handler answers 1";
    // Word 0x0104 and mask 0x0006 share bit 0x0004; the script form reduces that to 1, so a script
    // cannot tell from it which bit matched.
    EXPECT_EQ(AI_EvalFunc_OBJTestDesignFlags_C(actor, 0x0006), 0x0004) << "the C form answers the bits";
    EXPECT_EQ(RunInt(actor, {}, 0x1fc6), 0x0104);

    EXPECT_EQ(RunInt(actor, {0x81, 0}, 0x1fca), 0x81);
    // From 0x81, setting 0x02 gives 0x83 and clearing 0x01 gives 0x82; the answer is the word
    // after the change.
    EXPECT_EQ(RunInt(actor, {0x02, 0x01}, 0x1fca), 0x82);
    EXPECT_EQ(RunInt(actor, {}, 0x1fcb), 0x82);
    EXPECT_EQ(RunInt(actor, {}, 0x2125), -1);
}

TEST_F(AIObjFlags, TimeFactorReadsBackTruncated)
{
    OBJ_tdst_GameObject* actor = Actor();
    // The value read is cut toward zero to a whole number, 2.75 to 2 and -1.5 to -1, and 1e20
    // stops at the largest int32_t. As a float that limit is 2147483648, which is also what the
    // literal 2147483647.0f rounds to.
    const struct
    {
        float factor;
        float read;
    } cases[] = {{1.0f, 1.0f}, {0.5f, 0.0f}, {2.75f, 2.0f}, {-1.5f, -1.0f}, {1e20f, 2147483647.0f}};
    RunAs(actor);
    EXPECT_EQ(actor->pst_Extended->f_TimeFactor, 1.0f) << "1.0 when the extended data is created";
    for (const auto& c : cases)
    {
        AINodeAssembler a;
        a.ConstF(c.factor).Func(0x2116).Func(0x2117);
        RunToEnd(a.Finish());
        EXPECT_EQ(Top<float>(), c.read) << c.factor;
        AI_DropValues(1);
    }
    EXPECT_EQ(AI_EvalFunc_OBJGetTimeFactor_C(Plain(0)), 1) << "without extended data";
}

TEST_F(AIObjFlags, ValueBytesDecode)
{
    OBJ_tdst_GameObject* actor = Actor();
    // The distance grows by 8 for each unit up to 128, then by 64 for each unit above, so 129
    // gives 1024 + 64 and 255 gives 1024 + 127 * 64 = 9152.
    const struct
    {
        uint8_t byte;
        float distance;
    } cases[] = {{0, 0.0f}, {1, 8.0f}, {127, 1016.0f}, {128, 1024.0f}, {129, 1088.0f}, {255, 9152.0f}};
    RunAs(actor);
    for (const auto& c : cases)
    {
        actor->uc_Byte29 = c.byte;  // a value byte of the object file
        actor->uc_LOD = c.byte;
        AINodeAssembler a;
        // Both functions push, so the results come off in reverse: the scaled byte of 0x1fcf
        // first, where 0.003921569 is 1 / 255, then the distance of 0x1fd0.
        a.Func(0x1fd0).Func(0x1fcf);
        RunToEnd(a.Finish());
        EXPECT_EQ(Top<float>(), float(c.byte) * 0.003921569f) << int(c.byte);
        AI_DropValues(1);
        EXPECT_EQ(Top<float>(), c.distance) << int(c.byte);
        AI_DropValues(1);
    }
}

TEST_F(AIObjFlags, AIOffDetachesAPlainChildAndOnAgainSendsTheStartEvents)
{
    OBJ_tdst_GameObject* father = InWorld(OBJ_C_IdentityFlag_BaseObject);
    OBJ_tdst_GameObject* child = EventActorInWorld();
    ASSERT_NE(child, nullptr);
    Put(father, 1, 2, 3);
    Put(child, 4, 5, 6);
    AI_EvalFunc_OBJAttachToFather_C(child, father);
    // At the attach the child was 4 - 1 = 3 away from its father in x; with the father now at 2 it
    // belongs at 5, though its own matrix has not been updated yet.
    Put(father, 2, 2, 3);  // the child follows on the next update

    AI_EvalFunc_OBJSetAIDisabled_C(child, 1);
    EXPECT_EQ(AI_EvalFunc_OBJGetFatherOrNull_C(child), nullptr);
    EXPECT_FALSE(child->ul_IdentityFlags & OBJ_C_IdentityFlag_Hierarchy);
    EXPECT_EQ(child->pst_Matrices->T.x, 5.0f) << "brought up to date from the father before leaving it";
    EXPECT_FALSE(InTable(&m_World->st_EngineTables.st_Hierarchy, child));
    EXPECT_FALSE(InTable(&m_World->st_ActiveObjects, child)) << "AI off leaves the active tables";
    // Events come back as decimal digits in order of arrival, so a missing, doubled or swapped
    // event changes the number.
    EXPECT_EQ(Events(child), 0);

    AI_EvalFunc_OBJSetAIDisabled_C(child, 1);
    EXPECT_EQ(Events(child), 0) << "already off";
    AI_EvalFunc_OBJSetAIDisabled_C(child, 0);
    EXPECT_EQ(Events(child), 54) << "event 5, then event 4";
    EXPECT_EQ(AI_EvalFunc_OBJGetFatherOrNull_C(child), nullptr) << "not attached again";
    EXPECT_TRUE(InTable(&m_World->st_ActiveObjects, child));

    AI_EvalFunc_OBJSetAIDisabled_C(child, 1);
    AI_EvalFunc_OBJSetAIDisabled_C(child, 0);
    EXPECT_EQ(Events(child), 54) << "the start events are sent once";

    OBJ_tdst_GameObject* plain = InWorld(OBJ_C_IdentityFlag_BaseObject);
    AI_EvalFunc_OBJSetAIDisabled_C(plain, 1);
    AI_EvalFunc_OBJSetAIDisabled_C(plain, 0);
    EXPECT_EQ(Events(child), 54) << "an object without AI sends nothing";
}

TEST_F(AIObjFlags, ScriptsTakeObjectsOutOfTheActiveTablesUnlessNeverTakenOut)
{
    OBJ_tdst_GameObject* o = InWorld(OBJ_C_IdentityFlag_BaseObject);
    OBJ_tdst_GameObject* kept = InWorld(OBJ_C_IdentityFlag_BaseObject);
    AI_EvalFunc_OBJSetControlFlags_C(kept, int32_t(OBJ_C_ControlFlag_NeverTakenOut), 0);
    AI_EvalFunc_OBJDeactivate_C(o);
    AI_EvalFunc_OBJDeactivate_C(kept);
    EXPECT_FALSE(InTable(&m_World->st_ActiveObjects, o));
    EXPECT_TRUE(AI_EvalFunc_OBJGetControlFlags_C(o) & OBJ_C_ControlFlag_AIInactive);
    EXPECT_TRUE(InTable(&m_World->st_ActiveObjects, kept));
    EXPECT_FALSE(AI_EvalFunc_OBJGetControlFlags_C(kept) & OBJ_C_ControlFlag_AIInactive);
    for (OBJ_tdst_GameObject* x : {o, kept})
    {
        // Cleared before each call so that the 1 can only come from the activation; it is raised
        // for kept too, which never left the table.
        m_World->b_ObjectTablesChanged = 0;
        AI_EvalFunc_OBJActivate_C(x);
        EXPECT_TRUE(InTable(&m_World->st_ActiveObjects, x));
        EXPECT_FALSE(AI_EvalFunc_OBJGetControlFlags_C(x) & OBJ_C_ControlFlag_AIInactive);
        EXPECT_EQ(m_World->b_ObjectTablesChanged, 1);
    }
}

TEST_F(AIObjFlags, InactiveLeavesTheDisplayTablesAndComesBack)
{
    OBJ_tdst_GameObject* o = InWorld(OBJ_C_IdentityFlag_BaseObject | OBJ_C_IdentityFlag_Visu);
    ASSERT_TRUE(InList(&m_World->st_DisplayList, o));
    // The answer is the NoDisplay bit as it stands after the call, so a repeated switch gives the
    // same value and switching back gives 0.
    EXPECT_EQ(AI_EvalFunc_OBJSetInactive_C(o, 1), int32_t(OBJ_C_ControlFlag_NoDisplay));
    EXPECT_FALSE(InList(&m_World->st_DisplayList, o));
    EXPECT_EQ(AI_EvalFunc_OBJSetInactive_C(o, 1), int32_t(OBJ_C_ControlFlag_NoDisplay)) << "unchanged";
    EXPECT_EQ(AI_EvalFunc_OBJSetInactive_C(o, 0), 0);
    EXPECT_TRUE(InList(&m_World->st_DisplayList, o));
}

TEST_F(AIObjFlags, IdentityFlagsChangeTheSubRecords)
{
    OBJ_tdst_GameObject* o = Plain(OBJ_C_IdentityFlag_BaseObject);
    // Changing the bit through this function also creates or drops the hierarchy record, which
    // keeps the bit and the pointer in step; writing the word directly would part them.
    AI_EvalFunc_OBJSetIdentityFlags_C(o, int32_t(OBJ_C_IdentityFlag_Hierarchy), 0);
    EXPECT_NE(o->pst_Base->pst_Hierarchy, nullptr);
    EXPECT_EQ(AI_EvalFunc_OBJTestIdentityFlags_C(o, int32_t(OBJ_C_IdentityFlag_Hierarchy)), 1);
    AI_EvalFunc_OBJSetIdentityFlags_C(o, 0, int32_t(OBJ_C_IdentityFlag_Hierarchy));
    EXPECT_EQ(o->pst_Base->pst_Hierarchy, nullptr);
}

}  // namespace
