// The registry of compiled scripts and the support routines they call.

#include <gtest/gtest.h>

#include <cmath>

#include "ai/AIcompiled.h"
#include "ai/AIhandles.h"
#include "engine/OBJects/OBJsubrecords.h"
#include "engine/WORld/WORworld.h"
#include "sdk/MATHs/MATHvector.h"
#include "support/AITestActors.h"

using namespace kootest;

namespace
{
// Both counters outlive a single test, so a test sets the one it reads to 0 first or compares it
// with an earlier reading.
int g_Runs;
int g_Resolutions;

/// A compiled function with one cached key, as the script groups write them.
int CountingScript()
{
    // The cache is static and keeps its state between tests, so whether the first call in a test
    // resolves depends on what ran before it.
    static AI2C_KeyCache s_Cache;
    // Refresh returns true only when the cached key has to be resolved again, so g_Resolutions
    // counts resolutions and g_Runs counts calls.
    if (s_Cache.Refresh()) ++g_Resolutions;
    ++g_Runs;
    return AI_Cl_CompiledDone;
}

int OtherScript()
{
    return 3;
}

// Two keys share one function, and the third leads to another, so a test can tell which row was
// bound.
constexpr CompiledEntry kTestScripts[] = {{0x11000001, &CountingScript}, {0x11000002, &CountingScript},
                                          {0x11000003, &OtherScript}};
// Repeats a key of the table above with a different function, to provoke the refusal.
constexpr CompiledEntry kDuplicate[] = {{0x11000003, &CountingScript}};
// The last value is the row count and has to match the array by hand.
const AI_tdst_CompiledTable kTestTable{"test", kTestScripts, 3};
const AI_tdst_CompiledTable kDuplicateTable{"duplicate", kDuplicate, 1};

// Swaps the global registry for the small test table before each test and rebuilds the regular one
// afterwards.
class AIRegistry : public AITest
{
protected:
    void SetUp() override
    {
        AITest::SetUp();
        // The list of tables ends at the null pointer, so it must stay last.
        const AI_tdst_CompiledTable* tables[] = {&kTestTable, nullptr};
        AI_BuildCompiledFunctionsFrom(tables);
    }
    void TearDown() override
    {
        // Also needed after the refused build, which may leave the registry without a usable set
        // of rows.
        AI_BuildCompiledFunctions();
        AITest::TearDown();
    }
};

TEST_F(AIRegistry, RowsAndTheEndRow)
{
    // Three rows from the table plus the end row. The end row has the highest possible key and a
    // real function returning 0, so calling it is harmless.
    EXPECT_EQ(AI_GetCompiledFunctionCount(), 4u);
    EXPECT_EQ(AI_gast_CompiledFunctions.back().ul_Key, 0xFFFFFFFFu);
    EXPECT_EQ(AI_gast_CompiledFunctions.back().pfn_Function(), 0);
}

TEST_F(AIRegistry, TwoKeysOfOneFunctionBothBindIt)
{
    // The records start zeroed, and binding fills only a record whose function is still null.
    AI_tdst_Function a{}, b{}, none{};
    AI_BindCompiledFunctionToKey(&a, 0x11000001);
    AI_BindCompiledFunctionToKey(&b, 0x11000002);
    AI_BindCompiledFunctionToKey(&none, 0x11000009);
    EXPECT_EQ(a.pfn_CompiledFunction, &CountingScript);
    EXPECT_EQ(b.pfn_CompiledFunction, &CountingScript);
    EXPECT_EQ(none.pfn_CompiledFunction, nullptr);
    g_Runs = 0;
    a.pfn_CompiledFunction();
    b.pfn_CompiledFunction();
    EXPECT_EQ(g_Runs, 2);
    // This key leads to OtherScript, so a rebind would show up as a changed pointer.
    AI_BindCompiledFunctionToKey(&a, 0x11000003);
    EXPECT_EQ(a.pfn_CompiledFunction, &CountingScript) << "a record keeps its first binding";
    // The record none is used because it is still unbound and the key does exist: a null
    // afterwards can only come from the mode. The mode is restored before the check.
    AI_gb_CompiledMode = 0;
    AI_BindCompiledFunctionToKey(&none, 0x11000003);
    AI_gb_CompiledMode = 1;
    EXPECT_EQ(none.pfn_CompiledFunction, nullptr) << "nothing binds while compiled mode is off";
}

TEST_F(AIRegistry, AKeyNamedTwiceIsRefusedAtStart)
{
    // Key 0x11000003 stands in both tables, so the check has to work across tables and not just
    // within one.
    const AI_tdst_CompiledTable* tables[] = {&kTestTable, &kDuplicateTable, nullptr};
    try
    {
        AI_BuildCompiledFunctionsFrom(tables);
        // Reached only when the build returns normally; the fatal report arrives here as an
        // AIFatal exception.
        ADD_FAILURE() << "no fatal report";
    }
    catch (const AIFatal& e)
    {
        EXPECT_EQ(e.message, "AI compiled function key 11000003 is named twice");
    }
}

TEST_F(AIRegistry, ACompiledFunctionReresolvesOncePerLoadGeneration)
{
    g_Resolutions = 0;
    for (int i = 0; i < 3; ++i) CountingScript();
    // Either 0 or 1, depending on whether an earlier test already filled the static cache, so the
    // later checks count from this value.
    const int first = g_Resolutions;
    EXPECT_LE(first, 1) << "at most the first run resolves";
    ++WOR_gul_LoadGeneration;
    for (int i = 0; i < 3; ++i) CountingScript();
    EXPECT_EQ(g_Resolutions, first + 1);
    // A jump of two generations still costs one resolution: the cache reacts to a changed number,
    // not to the number of steps.
    WOR_gul_LoadGeneration += 2;
    CountingScript();
    CountingScript();
    EXPECT_EQ(g_Resolutions, first + 2);
}

TEST_F(AIRegistry, ReferencesNameTheMainActorsTheGlobalInstanceAndObjects)
{
    OBJ_tdst_GameObject* hero = Actor();
    OBJ_tdst_GameObject* buddy = Actor();
    OBJ_tdst_GameObject* other = Actor();
    // References 1 and 2 stand for main actors 0 and 1, and 0 stands for nothing. Other objects
    // and the global instance are named by their handle values.
    AI_gpst_MainActors[0] = hero;
    AI_gpst_MainActors[1] = buddy;
    AI_tdst_Instance global{};
    // The global instance below is a local variable, so the world's own pointer is kept and put
    // back at the end.
    void* saved = WOR_gst_AllWorlds.pst_GlobalAI;
    WOR_gst_AllWorlds.pst_GlobalAI = &global;
    const uint32_t globalRef = AI_InstanceToValue(&global);
    EXPECT_EQ(AI2C_RefToInstance(2), buddy->pst_Extended->pst_AI);
    EXPECT_EQ(AI2C_RefToInstance(1), hero->pst_Extended->pst_AI);
    EXPECT_EQ(AI2C_RefToInstance(globalRef), &global);
    EXPECT_EQ(AI2C_RefToInstance(AI_ObjectToValue(other)), other->pst_Extended->pst_AI);
    EXPECT_EQ(AI2C_RefToInstance(0), nullptr);
    EXPECT_EQ(AI2C_RefToObject(1), hero);
    EXPECT_EQ(AI2C_RefToObject(2), buddy);
    // The global instance belongs to no game object, so the same reference gives an instance but
    // no object.
    EXPECT_EQ(AI2C_RefToObject(globalRef), nullptr);
    {
        // Sets the current object and the function instance for this block only; leaving it
        // returns the current object to null, as checked below.
        AI2C_ScopedTarget target(other);
        EXPECT_EQ(AI_gpst_CurrentGameObject, other);
        EXPECT_EQ(AI_gpst_FuncInstance, other->pst_Extended->pst_AI);
    }
    EXPECT_EQ(AI_gpst_CurrentGameObject, nullptr);
    AINodeAssembler a;
    a.Const(int32_t(globalRef), ai::Object).Key(ai::CallOn);
    RunToEnd(a.Finish());
    EXPECT_EQ(AI_gpst_FuncInstance, &global) << "call-on names the global instance";
    EXPECT_EQ(AI_gpst_FuncGameObject, nullptr);
    // The handle has to be dropped before the local instance goes out of scope, or it would name a
    // dead address.
    AI_Handle_Forget(&global);
    WOR_gst_AllWorlds.pst_GlobalAI = saved;
}

// The cases rule out a bytewise comparison: -0.0 and 0 differ in their sign bit yet are equal,
// while two NaNs with the same bits are not.
TEST(AIVectorsEqual, ZeroSignsAreEqualAndNaNEqualsNothing)
{
    const struct
    {
        MATH_tdst_Vector a, b;
        bool equal;
    } cases[] = {
        {{0, 0, 0}, {-0.0f, 0, 0}, true},
        {{1, 2, 3}, {1, 2, 3}, true},
        {{1, 2, 3}, {1, 2, 3.0001f}, false},
        {{NAN, 0, 0}, {NAN, 0, 0}, false},
        {{0, NAN, 0}, {0, 0, 0}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AI2C_VectorsEqual(&c.a, &c.b), c.equal) << c.a.x << "," << c.a.y << "," << c.a.z;
}

// The size of each difference is compared by its bits. A NaN's bits lie above those of infinity,
// so it fails even an infinite tolerance, while an infinite difference equals that tolerance and
// passes.
TEST(AITolerance, MagnitudesCompareAsBitPatterns)
{
    const MATH_tdst_Vector base{1, 2, 3};
    const struct
    {
        MATH_tdst_Vector b;
        float tolerance;
        bool equal;
    } cases[] = {
        {{1.05f, 2, 3}, 0.1f, true},
        {{1.2f, 2, 3}, 0.1f, false},
        {{1, 2, 3}, 0.0f, true},
        {{NAN, 2, 3}, 1e30f, false},
        {{NAN, 2, 3}, INFINITY, false},
        {{INFINITY, 2, 3}, INFINITY, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MATH_b_EqVectorWithEpsilon(&base, &c.b, c.tolerance), c.equal) << c.b.x << " within " << c.tolerance;
    // The largest component of small is 0.1, so it passes at 0.1 and fails at 0.09; its -0.05 is
    // judged without the sign.
    const MATH_tdst_Vector negZero{-0.0f, 0, -0.0f}, nan{0, NAN, 0}, small{0.05f, -0.05f, 0.1f};
    EXPECT_TRUE(MATH_b_NulVectorWithEpsilon(&negZero, 0.0f)) << "-0.0 counts as 0";
    EXPECT_FALSE(MATH_b_NulVectorWithEpsilon(&nan, INFINITY));
    EXPECT_TRUE(MATH_b_NulVectorWithEpsilon(&small, 0.1f)) << "not above the tolerance passes";
    EXPECT_FALSE(MATH_b_NulVectorWithEpsilon(&small, 0.09f));
}
}  // namespace
