// Text-display functions on an actor showing a kit-written text object:
// strings set and edited through the interpreter, number printing, visible
// ranges, colours and text variables; neutral answers without a text.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ai/functions/AIFtextdisplay.h"
#include "contentkit/GraphicWriter.h"
#include "contentkit/TextWriter.h"
#include "engine/Text/TEXT.h"
#include "engine/WORld/WORworld.h"
#include "gfx/GDIdisplay.h"
#include "gfx/STRtext.h"
#include "gfx/support/GfxContent.h"
#include "sdk/BIGfiles/LOAding/LOAresolve.h"
#include "sdk/BigTestSupport.h"
#include "support/AIVisualFixture.h"

using namespace kootest;

namespace
{
// Drives the text-display functions against a real text object hung on an actor's visual. Edits
// mostly go in as node programs run by the interpreter, and the results are read back either
// through another program or straight from the text module with STR_GetChars. Helpers split
// programs by what they leave behind: Call expects an empty stack, Int expects one value. Text
// variables and loaded banks outlive an actor, so they are put back by the fixture or by the test
// that changed them.
constexpr uint16_t kSetString = 0x209e, kDeleteChars = 0x20a1, kGetCharCount = 0x20a5, kSetStringFloat = 0x20b6,
                   kInsertInt = 0x20cd, kSetVisibleRange = 0x20ba, kGetCharCode = 0x20bd, kSetCharsAlpha = 0x20c2,
                   kGetCharColor = 0x20c4, kToUpper = 0x20c3, kSetTextVariable = 0x20ca, kAddEffect = 0x20c6,
                   kGetStringFlags = 0x20b0, kClearText = 0x20cc;

class AITextDisplay : public AIVisualTest
{
protected:
    void SetUp() override
    {
        AIVisualTest::SetUp();
        STR_InitTextType();
        m_pShown = VisualActor();
        GFX_tdst_Object* g = LoadGraphic(contentkit::WriteTextObject(200));
        ASSERT_NE(g, nullptr);
        // The visual gets its own retained reference to the graphic, and RunAs then makes this
        // actor the one the functions work on.
        VisualOf(m_pShown)->pst_GO = GFX_Retain(g);
        RunAs(m_pShown);
        // The variables are shared by all tests, so their strings are copied here and written back
        // in TearDown.
        for (uint32_t v = 0; v < STR_Cul_TextVariableCount; ++v) m_Saved[v] = STR_GetTextVariable(v);
    }
    void TearDown() override
    {
        for (uint32_t v = 0; v < STR_Cul_TextVariableCount; ++v) STR_SetTextVariable(v, m_Saved[v].c_str());
        STR_FreeWorkObject();
        AIVisualTest::TearDown();
    }
    void Call(AINodeAssembler& a)
    {
        RunToEnd(a.Finish());
        EXPECT_EQ(AI_gi_StackDepth, 0);
    }
    int32_t Int(AINodeAssembler& a)
    {
        RunToEnd(a.Finish());
        EXPECT_EQ(AI_gi_StackDepth, 1);
        // Taking from an empty stack is fatal, so a wrong depth gives a value no test expects
        // instead of ending the run.
        return AI_gi_StackDepth == 1 ? AI_TakeInt() : 0x7FFFFFFF;
    }
    void Set(int32_t slot, const std::string& s)
    {
        AINodeAssembler a;
        a.Const(slot).String(s).Func(kSetString);
        Call(a);
    }
    // Reads characters past the interpreter, so a check does not depend on the functions under
    // test. A count of -1 runs to the end of the string, and negative starts below -1 select
    // marked ranges.
    std::string Codes(int32_t slot, int32_t start = 0, int32_t count = -1)
    {
        char buffer[256];
        const int32_t n = STR_GetChars(m_pShown, uint32_t(slot), start, count, buffer, sizeof buffer);
        // The length comes from the returned count, not from a terminator in the buffer.
        return std::string(buffer, size_t(n));
    }
    int32_t Count(int32_t slot)
    {
        AINodeAssembler a;
        a.Const(slot).Func(kGetCharCount);
        return Int(a);
    }

    OBJ_tdst_GameObject* m_pShown = nullptr;
    std::string m_Saved[STR_Cul_TextVariableCount];
};

TEST_F(AITextDisplay, StringsAreSetEditedAndCounted)
{
    Set(0, "hello world");
    EXPECT_EQ(Codes(0), "hello world");
    EXPECT_EQ(Count(0), 11);
    AINodeAssembler del;
    // Start 5 and count 6 remove " world", leaving "hello"; the insert at 5 then lands exactly at
    // the end of the string.
    del.Const(0).Const(5).Const(6).Func(kDeleteChars);
    Call(del);
    AINodeAssembler insert;
    insert.Const(0).Const(5).Const(42).Func(kInsertInt);
    Call(insert);
    EXPECT_EQ(Codes(0), "hello42");
    AINodeAssembler upper;
    // Characters 1 to 3, "ell", change; the "o" after them stays lower case.
    upper.Const(0).Const(1).Const(3).Func(kToUpper);
    Call(upper);
    EXPECT_EQ(Codes(0), "hELLo42");
    AINodeAssembler code;
    code.Const(0).Const(1).Func(kGetCharCode);
    EXPECT_EQ(Int(code), 'E');
    EXPECT_EQ(Count(99), -1) << "slot out of range";
    AINodeAssembler clear;
    clear.Func(kClearText);
    Call(clear);
    // A cleared text still has its slot and counts 0, while a slot that does not exist counts -1.
    EXPECT_EQ(Count(0), 0);
}

TEST_F(AITextDisplay, FloatsPrintWithTheirDecimalsAndBadDecimalsAreRefused)
{
    // The order of the cases matters. The third leaves "2" in the slot, and the last two, with 10
    // and -1 decimals, are refused and must leave that "2" standing; had 7.25 been printed, the
    // text would start with 7.
    const struct
    {
        float value;
        int32_t decimals;
        const char* expected;
    } cases[] = {{2.5f, 1, "2.5"}, {2.5f, 3, "2.500"}, {2.5f, 0, "2"}, {7.25f, 10, "2"}, {7.25f, -1, "2"}};
    for (const auto& c : cases)
    {
        AINodeAssembler a;
        a.Const(0).ConstF(c.value).Const(c.decimals).Func(kSetStringFloat);
        Call(a);
        EXPECT_EQ(Codes(0), c.expected) << c.value << " with " << c.decimals;
    }
}

// Characters copied into a loaded text replace its string in place and stop
// at that string's end: the next string of the bank is left as it was.
TEST_F(AITextDisplay, CopyingCharactersIntoATextStopsAtTheEndOfItsString)
{
    constexpr uint32_t kList = 0x00C20001, kBank = 0x00C20010;
    constexpr uint16_t kCopyCharsToText = 0x20bf, kMakeRef = 0x34c1;
    contentkit::ContainerWriter w;
    contentkit::AddTextList(
        w, kList, {contentkit::TextBank{kBank, {contentkit::TextLanguage{0x00C20100, 0x00C20101, {"xy", "pqrs"}}}}});
    bigtest::OpenContainer open(w.Build());
    LOA_InitAddressTables();
    TEXT_Init();
    TEXT_LoadWorldBank(kList);
    Set(0, "abcdef");
    // The cases build on one another, since the bank keeps what was copied. "bcdef" into the two
    // characters of "xy" leaves "bc"; "ab" over "pqrs" gives "abrs"; a count of -1 from 4 copies
    // "ef" and gives "efrs"; a single "e" over "bc" gives "ec". A shorter copy leaves the rest of
    // the target as it was.
    const struct
    {
        int32_t index, start, count;
        const char *first, *second;
    } cases[] = {
        {0, 1, 5, "bc", "pqrs"},
        {1, 0, 2, "bc", "abrs"},
        {1, 4, -1, "bc", "efrs"},
        {0, 4, 1, "ec", "efrs"},
    };
    for (const auto& c : cases)
    {
        AINodeAssembler a;
        // MakeRef consumes the key and index on top of the stack, so the copy finds slot, start,
        // count and then the reference.
        a.Const(0).Const(c.start).Const(c.count).Const(int32_t(kBank)).Const(c.index).Func(kMakeRef).Func(
            kCopyCharsToText);
        Call(a);
        const TEXT_tdst_Ref first{kBank, 0}, second{kBank, 1};
        ASSERT_NE(TEXT_GetString(&first), nullptr);
        EXPECT_STREQ(TEXT_GetString(&first), c.first) << c.index << " " << c.start << " " << c.count;
        EXPECT_STREQ(TEXT_GetString(&second), c.second) << c.index << " " << c.start << " " << c.count;
    }
    // The fixture knows nothing of this bank, so the test frees it itself, while the container is
    // still open.
    TEXT_FreeBanks(1);
    LOA_ClearAddressTables();
    WOR_gul_TextBankKey = BIG_C_InvalidKey;
}

TEST_F(AITextDisplay, TheVisibleRangeAndTheMinusTwoRange)
{
    Set(0, "abcdefgh");
    AINodeAssembler visible;
    // Start 2 and count 3 show "cde", which the start and count of -2 then read back without
    // naming the positions.
    visible.Const(0).Const(2).Const(3).Func(kSetVisibleRange);
    Call(visible);
    EXPECT_EQ(Codes(0, -2, -2), "cde");
    EXPECT_EQ(Codes(0, -11, -1), "") << "no kind-1 mark: the start is the end";
}

TEST_F(AITextDisplay, ColoursAndAlphaOfCharacters)
{
    Set(0, "abc");
    // A count of -1 colours the whole string, giving the alpha call a known colour to change.
    AI_EvalFunc_STRSetCharsColor_C(m_pShown, 0, 0, -1, int32_t(0x11223344));
    AINodeAssembler alpha;
    alpha.Const(0).Const(1).Const(1).Const(0x80).Func(kSetCharsAlpha);
    Call(alpha);
    // Alpha is the top byte: 0x11223344 with alpha 0x80 becomes 0x80223344, and the characters on
    // both sides keep theirs. Position 7 lies past "abc" and reads 0.
    for (const auto& [at, expected] : {std::pair{0, 0x11223344u}, {1, 0x80223344u}, {2, 0x11223344u}, {7, 0u}})
    {
        AINodeAssembler get;
        get.Const(0).Const(at).Func(kGetCharColor);
        EXPECT_EQ(uint32_t(Int(get)), expected) << at;
    }
}

TEST_F(AITextDisplay, TextVariablesKeep31CharactersAndIgnoreOtherIndices)
{
    AINodeAssembler a;
    a.Const(3).String(std::string(40, 'v')).Func(kSetTextVariable);
    Call(a);
    EXPECT_EQ(std::string(STR_GetTextVariable(3)), std::string(31, 'v'));
    const std::string before = STR_GetTextVariable(0);
    // Cut to eight bits, 256 would become 0 and overwrite variable 0, so that variable is the one
    // compared afterwards.
    for (int32_t index : {8, 256, -1})
    {
        AINodeAssembler b;
        b.Const(index).String("x").Func(kSetTextVariable);
        Call(b);
    }
    EXPECT_EQ(std::string(STR_GetTextVariable(0)), before) << "256 does not wrap to 0";
}

TEST_F(AITextDisplay, WithoutATextTheNeutralAnswers)
{
    // Moves the run to an actor without a text object, so the functions find nothing to work on.
    RunAs(Actor());
    EXPECT_EQ(Count(0), -1);
    AINodeAssembler code;
    code.Const(0).Const(0).Func(kGetCharCode);
    EXPECT_EQ(Int(code), 0);
    AINodeAssembler flags;
    flags.Const(0).Func(kGetStringFlags);
    EXPECT_EQ(Int(flags), 0);
    AINodeAssembler effect;
    effect.Const(1).Const(0).Const(0).Const(-1).Func(kAddEffect);
    EXPECT_EQ(Int(effect), -1);
    // Setting a string here must neither fail nor leave a value on the stack; Call checks the
    // depth.
    Set(0, "nothing happens");
}

TEST_F(AITextDisplay, AFullEffectTableRefusesTheNextEffect)
{
    Set(0, "abc");
    int32_t last = 0;
    // The limit is read from the text object itself, so the test fills the table whatever its
    // size. Each accepted effect answers 0 or more, which keeps it apart from the refusal, -1.
    for (uint32_t n = 0; n < STR_GetObjectText(m_pShown)->uc_EffectCapacity; ++n)
    {
        AINodeAssembler a;
        a.Const(1).Const(0).Const(0).Const(-1).Func(kAddEffect);
        last = Int(a);
        EXPECT_GE(last, 0);
    }
    AINodeAssembler full;
    full.Const(1).Const(0).Const(0).Const(-1).Func(kAddEffect);
    EXPECT_EQ(Int(full), -1);
}
}  // namespace
