// Text-reference and string functions: references into text banks read
// from content, the string argument that takes either form, and the string
// comparisons, lengths and characters.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ai/AIhandles.h"
#include "ai/functions/AIFtext.h"
#include "contentkit/TextWriter.h"
#include "engine/Text/TEXT.h"
#include "engine/WORld/WORworld.h"
#include "sdk/BIGfiles/LOAding/LOAresolve.h"
#include "sdk/BigTestSupport.h"
#include "support/AITestActors.h"

using namespace kootest;

namespace
{
// Runs the text functions on one bank of three strings that the content kit writes and the
// engine's own calls load. Most checks assemble a short node program, run it to its end and take
// the one value it leaves on the stack; one test pushes raw references by hand instead. The loaded
// bank and its tables are global state, so the fixture fills them before a test and empties them
// after it.
constexpr uint16_t kGetString = 0x34bd, kCountFrom = 0x34be, kIsNone = 0x34bf, kMakeRef = 0x34c1,
                   kLanguageCount = 0x34c3, kCompare = 0x3520, kLength = 0x3521, kGetChar = 0x3522;
constexpr uint32_t kList = 0x00C10001, kBank = 0x00C10010, kAbsent = 0x00C10099;

class AIText : public AITest
{
protected:
    void SetUp() override
    {
        AITest::SetUp();
        contentkit::ContainerWriter w;
        std::vector<contentkit::TextBank> banks{
            contentkit::TextBank{kBank, {contentkit::TextLanguage{0x00C10100, 0x00C10101, {"ab", "abc", "\xE9t\xE9"}}}}};
        contentkit::AddTextList(w, kList, banks);
        m_Open = std::make_unique<bigtest::OpenContainer>(w.Build());
        LOA_InitAddressTables();
        TEXT_Init();
        TEXT_LoadWorldBank(kList);
        RunAs(Actor());
    }
    void TearDown() override
    {
        // The banks go first, then the address tables, and the container they were loaded from is
        // closed last, the reverse of SetUp.
        TEXT_FreeBanks(1);
        LOA_ClearAddressTables();
        m_Open.reset();
        TEXT_gi_Language = TEXT_C_English;
        WOR_gul_TextBankKey = BIG_C_InvalidKey;
        AITest::TearDown();
    }
    /// Pushes a text reference made by TEXTMakeRef (key, index).
    static void Ref(AINodeAssembler& a, uint32_t key, int32_t index)
    {
        // The key goes under the index, and the finished reference stays on the stack as the first
        // argument of whatever function is added next.
        a.Const(int32_t(key)).Const(index).Func(kMakeRef);
    }
    int32_t Int(AINodeAssembler& a)
    {
        RunToEnd(a.Finish());
        EXPECT_EQ(AI_gi_StackDepth, 1);
        return AI_TakeInt();
    }
    /// The string an id pushed, "null" for none.
    std::string String(AINodeAssembler& a)
    {
        RunToEnd(a.Finish());
        EXPECT_EQ(AI_gi_StackDepth, 1);
        // The take may give a null pointer, which must not reach std::string; the added quotes
        // keep an empty string ("\"\"") apart from no string ("null").
        const char* s = AI_TakeString();
        return s ? "\"" + std::string(s) + "\"" : "null";
    }
    std::unique_ptr<bigtest::OpenContainer> m_Open;
};

TEST_F(AIText, ReferencesResolveOrAnswerEmptyOrNull)
{
    // With three strings in the bank, countFrom is 3 minus the index: 2 for index 1, and 0 once
    // the index is 3 or more. An index outside a loaded bank still names that bank, so isNone
    // stays 0 there.
    struct Case
    {
        uint32_t key;
        int32_t index;
        std::string string;
        int32_t countFrom, isNone;
    } cases[] = {
        {kBank, 1, "\"abc\"", 2, 0},
        {kBank, 0, "\"ab\"", 3, 0},
        {kBank, 3, "null", 0, 0},    // the count itself
        {kBank, -1, "null", 0, 0},   // read unsigned
        {kAbsent, 0, "\"\"", 0, 1},  // MakeRef of a bank not loaded gives (-1, 0)
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << std::hex << c.key << " " << std::dec << c.index);
        AINodeAssembler s, n, none;
        Ref(s, c.key, c.index);
        s.Func(kGetString);
        EXPECT_EQ(String(s), c.string);
        Ref(n, c.key, c.index);
        n.Func(kCountFrom);
        EXPECT_EQ(Int(n), c.countFrom);
        Ref(none, c.key, c.index);
        none.Func(kIsNone);
        EXPECT_EQ(Int(none), c.isNone);
    }
    AINodeAssembler count;
    count.Func(kLanguageCount);
    EXPECT_EQ(Int(count), 5);
}

TEST_F(AIText, TheStringArgumentOfARawReference)
{
    // These references skip MakeRef, so the key of an absent bank reaches the lookup unchanged and
    // gives null, where MakeRef would have turned it into the none reference and an empty string.
    // With key 0xFFFFFFFF the index, here 5, does not matter.
    struct Case
    {
        TEXT_tdst_Ref ref;
        const char* want;
    } cases[] = {{{0xFFFFFFFFu, 5}, ""}, {{kAbsent, 0}, nullptr}, {{kBank, 2}, "\xE9t\xE9"}, {{kBank, 3}, nullptr}};
    for (const Case& c : cases)
    {
        AI_PushValue(&c.ref, AI_Cw_RowText);
        const char* got = AI_TakeString();
        if (!c.want)
            EXPECT_EQ(got, nullptr) << std::hex << c.ref.ul_Key;
        else
            EXPECT_STREQ(got, c.want) << std::hex << c.ref.ul_Key;
        EXPECT_EQ(AI_gi_StackDepth, 0);
    }
}

TEST_F(AIText, StringsCompareMeasureAndIndexInEitherForm)
{
    AINodeAssembler differ, same, fromRef, length, ch, outside, noString;
    // The answer is 1 for equal and 0 for different, not an ordering as from strcmp; a shared
    // prefix is not enough.
    differ.String("ab").String("abc").Func(kCompare);
    EXPECT_EQ(Int(differ), 0);
    same.String("").String("").Func(kCompare);
    EXPECT_EQ(Int(same), 1);
    fromRef.String("abc");
    Ref(fromRef, kBank, 1);
    fromRef.Func(kCompare);
    EXPECT_EQ(Int(fromRef), 1) << "a text reference stands for its string";
    Ref(length, kBank, 1);
    length.Func(kLength);
    EXPECT_EQ(Int(length), 3);
    // String 2 starts with the byte 0xE9, which is 233 unsigned and 233 - 256 = -23 as a signed
    // byte.
    Ref(ch, kBank, 2);
    ch.Const(0).Func(kGetChar);
    EXPECT_EQ(Int(ch), -23) << "characters are signed bytes";
    // Index 2 equals the length of "ab", so it is already outside and answers 0.
    outside.String("ab").Const(2).Func(kGetChar);
    EXPECT_EQ(Int(outside), 0);
    Ref(noString, kBank, 7);
    noString.Func(kLength);
    EXPECT_EQ(Int(noString), 0) << "no string: length 0";
}
}  // namespace
