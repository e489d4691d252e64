// The input functions over the input module, with keys injected through
// the platform layer: action tests by pad, the sticks and their enable bits,
// the enable words and their bounds, and the value-taking no-ops.

#include <gtest/gtest.h>

#include <cstring>

#include "ai/functions/AIFinput.h"
#include "pc/InputManagerPC.h"
#include "pc/PCShellHooks.h"
#include "sdk/INOut/INOjoystick.h"
#include "support/AIArgs.h"
#include "support/AITestActors.h"

using namespace kootest;

namespace
{
// Injects keys and mouse motion, advances the input module frame by frame and checks what the
// script functions answer about actions, sticks and enable words. Time comes from this variable
// through a shell hook, so frames are exact steps and no test waits. Input must be injected before
// Frame(), because the action masks are updated there. Call() and Stick() then run a single
// function through a node list and take its result. The last test calls the C functions directly.
float g_Now = 0.0f;

class AIInput : public AITest
{
protected:
    void SetUp() override
    {
        AITest::SetUp();
        PC_gst_ShellHooks = PC_tdst_ShellHooks{};
        PC_gst_ShellHooks.pfn_GetElapsedSeconds = [] { return g_Now; };
        // The clock is not reset between tests, only moved forward, so each test starts 100
        // seconds after the last frame of the one before.
        g_Now += 100.0f;
        INP_InjectReset();
        INO_Init(nullptr);
        // Two frames without keys leave both the current and the previous action mask empty.
        // Otherwise a key from before could show up as a press or a release in the first check.
        Frame();
        Frame();
    }
    void TearDown() override
    {
        // The enable mask and the two option words are globals, so they return to their starting
        // values: all bits enabled and 1 for both options.
        INO_ResetEnableMask();
        INO_SetPadOption(1);
        INO_SetPadOption2(1);
        INO_Close();
        INP_InjectReset();
        PC_gst_ShellHooks = PC_tdst_ShellHooks{};
        AITest::TearDown();
    }
    static void Frame()
    {
        g_Now += 0.1f;
        INO_UpdateActions();
    }
    /// Calls id; answers the integer it pushed, or -99 when it pushed none.
    int32_t Call(uint16_t id, const std::vector<AIArg>& args)
    {
        AINodeAssembler a;
        AIPushArgs(a, args);
        a.Func(id);
        RunToEnd(a.Finish());
        EXPECT_LE(AI_gi_StackDepth, 1) << "0x" << std::hex << id;
        // The value -99 stands for a function that pushed nothing, so it must not be an expected
        // result of a function that does push.
        return AI_gi_StackDepth ? AI_TakeInt() : -99;
    }
    MATH_tdst_Vector Stick(uint16_t id, int32_t pad)
    {
        AINodeAssembler a;
        a.Const(pad).Func(id);
        RunToEnd(a.Finish());
        EXPECT_EQ(TopRow(), AI_Cw_RowVector);
        MATH_tdst_Vector v;
        AI_TakeVector(&v.x);
        // The vector must have been the only value, so the stack is empty once it is taken.
        EXPECT_EQ(AI_gi_StackDepth, 0);
        return v;
    }
};

constexpr uint16_t kIsPadValid = 0x1b58, kIsPadValidB = 0x1b59, kDown = 0x1b5c, kStick0 = 0x1b5d,
                   kPressed = 0x1b5e, kReleased = 0x1b5f, kStick1 = 0x1b60, kDisable = 0x1b61, kFlush = 0x1b64,
                   kSetOption = 0x1b67, kGetOption = 0x1b68, kSetOption2 = 0x1b6a;

TEST_F(AIInput, ActionTestsAnswerForPadZeroOnly)
{
    INP_InjectKey(INP_KEY_SPACE, true);  // action bit 0
    Frame();
    struct Case
    {
        uint16_t id;
        // The action tests compare the whole pad number, so pad 256 is not pad 0 here, unlike in
        // the pad validity functions. The action number wraps at 32, so action 32 tests the same
        // bit as action 0. A held action answers 255, a press answers 1.
        int32_t pad, action, expected;
    } held[] = {
        {kDown, 0, 0, 255}, {kDown, 1, 0, 0},     {kDown, 256, 0, 0},    {kDown, 0, 32, 255},
        {kDown, 0, 1, 0},   {kPressed, 0, 0, 1},  {kPressed, 1, 0, 0},   {kReleased, 0, 0, 0},
    };
    for (const Case& c : held) EXPECT_EQ(Call(c.id, {c.pad, c.action}), c.expected) << std::hex << c.id << " pad " << c.pad << " action " << c.action;
    // The key is still down but was already down in the frame before, so the press is no longer
    // reported.
    Frame();
    EXPECT_EQ(Call(kPressed, {0, 0}), 0) << "held since the frame before";
    INP_InjectKey(INP_KEY_SPACE, false);
    Frame();
    EXPECT_EQ(Call(kReleased, {0, 0}), 1);
    EXPECT_EQ(Call(kReleased, {1, 0}), 0);
    EXPECT_EQ(Call(kDown, {0, 0}), 0);
}

TEST_F(AIInput, PadNumbersCountTheirLowEightBits)
{
    const struct
    {
        // 256 and -256 have a low byte of 0 and count as pad 0. 257 has a low byte of 1 and counts
        // as pad 1.
        int32_t pad, expected;
    } cases[] = {{0, 1}, {256, 1}, {1, 0}, {257, 0}, {-256, 1}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(Call(kIsPadValid, {c.pad}), c.expected) << c.pad;
        EXPECT_EQ(Call(kIsPadValidB, {c.pad}), c.expected) << c.pad;
    }
}

TEST_F(AIInput, EnableWordsAnswerTheMaskTheyDisabledBefore)
{
    EXPECT_EQ(Call(kDisable, {0, 0}), 0) << "everything is enabled at start";
    // The arguments are the word's index and the bits to disable. The word stores the complement,
    // and the answer is the complement of the old word. This call therefore still answers 0, and
    // the next one answers 1 << 24.
    EXPECT_EQ(Call(kDisable, {0, 1 << 24}), 0);
    EXPECT_EQ(INO_gul_EnableMask, ~(1u << 24));
    EXPECT_EQ(Call(kDisable, {0, 0}), 1 << 24);
    // The old word was 1, so the answer is ~1, and ~6 is stored. The setter further down stores
    // its value as it is, so 3 is read back as 3.
    EXPECT_EQ(Call(kDisable, {1, 6}), ~1) << "the pad option word starts at 1";
    EXPECT_EQ(Call(kGetOption, {}), ~6);
    EXPECT_EQ(Call(kSetOption, {3}), -99);
    EXPECT_EQ(Call(kGetOption, {}), 3);
    EXPECT_EQ(Call(kDisable, {2, 0}), ~1) << "so does the second";
    EXPECT_EQ(INO_GetPadOption2(), ~0u);
    EXPECT_EQ(Call(kSetOption2, {5}), -99);
    EXPECT_EQ(INO_GetPadOption2(), 5u);
}

TEST_F(AIInput, AnEnableWordOutside0To2IsFatal)
{
    for (int32_t index : {3, -1})
    {
        AINodeAssembler a;
        a.Const(index).Const(0).Func(kDisable);
        AI_tdst_Function* f = a.Finish();
        // The report names the function by its key, so a known key makes the whole text
        // predictable.
        f->ul_Key = 0x3300ABCD;
        char expected[96];
        std::snprintf(expected, sizeof expected, "AI function 0x1B61: enable word %d is not 0 to 2 (function 3300ABCD)",
                      index);
        EXPECT_EQ(RunFatal(f), expected);
        AI_ResetRegisters();
    }
    // A refused index must leave the action mask fully enabled.
    EXPECT_EQ(INO_gul_EnableMask, 0xFFFFFFFFu);
}

TEST_F(AIInput, SticksFollowTheirEnableBits)
{
    INP_InjectKey(INP_KEY_W, true);
    // The mouse motion drives the second stick, while the W key pushes the first one to y = 1.
    INP_InjectMouseMotion(50, -20);
    Frame();
    const MATH_tdst_Vector move = Stick(kStick0, 0);
    EXPECT_EQ(move.y, 1.0f);
    EXPECT_EQ(move.z, 0.0f);
    EXPECT_NE(Stick(kStick1, 0).x, 0.0f);
    const MATH_tdst_Vector zero{0.0f, 0.0f, 0.0f};
    struct Case
    {
        uint16_t id;
        int32_t pad;
        // Bit 24 gates the first stick and bit 25 the second. The cases with nothing disabled use
        // another pad, which reads zero for that reason alone.
        uint32_t disabled;
    } cases[] = {{kStick0, 1, 0}, {kStick0, 0, 1u << 24}, {kStick1, 0, 1u << 25}, {kStick1, 2, 0}};
    for (const Case& c : cases)
    {
        INO_gul_EnableMask = ~c.disabled;
        const MATH_tdst_Vector v = Stick(c.id, c.pad);
        // Comparing bytes is stricter than comparing floats: a negative zero would fail here.
        EXPECT_EQ(std::memcmp(&v, &zero, sizeof v), 0) << std::hex << c.id << " pad " << c.pad << " " << v;
    }
    INO_ResetEnableMask();
    // The key is still held, so enabling the stick again brings its value back without another
    // frame.
    EXPECT_EQ(Stick(kStick0, 0).y, 1.0f);
}

TEST_F(AIInput, FlushClearsBothMasks)
{
    INP_InjectKey(INP_KEY_SPACE, true);
    Frame();
    // The second frame copies the held action into the previous mask as well. With one frame that
    // mask would already be 0, and the check after the flush would show nothing.
    Frame();
    ASSERT_EQ(Call(kDown, {0, 0}), 255);
    EXPECT_EQ(Call(kFlush, {7}), -99);
    EXPECT_EQ(INO_gul_ActionMask, 0u);
    EXPECT_EQ(INO_gul_PrevActionMask, 0u);
}

TEST_F(AIInput, NoOpsTakeTheirValuesAndZerosPushZero)
{
    struct Case
    {
        uint16_t id;
        std::vector<AIArg> args;
        // This counts the values a function pushes: 1 for those that answer zero, 0 for those that
        // only take their arguments.
        int32_t depthAfter;
    } cases[] = {
        {0x1b5a, {MATH_tdst_Vector{1, 2, 3}}, 1}, {0x1b5b, {5}, 1},         {0x1b62, {1, 2.0f}, 0},
        {0x1b63, {1, 2, MATH_tdst_Vector{}}, 0},  {0x1b69, {}, 1},          {0x1b6b, {1}, 0},
    };
    for (const Case& c : cases)
    {
        AINodeAssembler a;
        a.Const(77);  // below the arguments: must survive
        AIPushArgs(a, c.args);
        a.Func(c.id);
        RunToEnd(a.Finish());
        // The 77 pushed first accounts for the 1. A function that took too few or too many
        // arguments would change the depth or the value found at the bottom.
        ASSERT_EQ(AI_gi_StackDepth, 1 + c.depthAfter) << std::hex << c.id;
        if (c.depthAfter)
        {
            EXPECT_EQ(AI_TakeInt(), 0) << std::hex << c.id;
        }
        EXPECT_EQ(AI_TakeInt(), 77) << std::hex << c.id;
    }
}
TEST_F(AIInput, CompiledScriptsReadTheSameMaskSticksAndOptionThroughTheCFunctions)
{
    INP_InjectKey(INP_KEY_SPACE, true);
    INP_InjectKey(INP_KEY_W, true);
    Frame();
    EXPECT_EQ(AI_EvalFunc_INOIsActionDown_C(0, 0), 255);
    EXPECT_EQ(AI_EvalFunc_INOIsActionDown_C(1, 0), 0);
    EXPECT_EQ(AI_EvalFunc_INOIsActionJustPressed_C(0, 0), 1);
    EXPECT_EQ(AI_EvalFunc_INOIsActionJustReleased_C(0, 0), 0);
    EXPECT_EQ(AI_EvalFunc_INOIsPadValid_C(256), 1);
    // The nines make sure that the components checked below were written by the calls and were not
    // zero beforehand.
    MATH_tdst_Vector v{9, 9, 9};
    AI_EvalFunc_INOGetStick0_C(0, &v);
    EXPECT_EQ(v.y, 1.0f);
    AI_EvalFunc_INOGetStick1_C(3, &v);
    EXPECT_EQ(v.x, 0.0f) << "another pad reads nothing";
    AI_EvalFunc_INOSetPadOption_C(12);
    EXPECT_EQ(AI_EvalFunc_INOGetPadOption_C(), 12);
    INP_InjectKey(INP_KEY_SPACE, false);
    Frame();
    EXPECT_EQ(AI_EvalFunc_INOIsActionJustReleased_C(0, 0), 1);
    AI_EvalFunc_INOFlush_C(5);
    EXPECT_EQ(INO_gul_ActionMask, 0u);
}
}  // namespace
