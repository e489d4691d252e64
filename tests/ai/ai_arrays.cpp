// Array and bit-array functions, run through the interpreter on array
// variables of an actor, each passed as a reference to its first element.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ai/AIhandles.h"
#include "ai/functions/AIFarray.h"
#include "ai/functions/AIFobjflags.h"
#include "engine/OBJects/OBJhierarchy.h"
#include "support/AIObjectFixture.h"

using namespace kootest;

namespace
{
constexpr uint32_t kBase = OBJ_C_IdentityFlag_BaseObject;

// Arrays live in the 256-byte variable buffer of one actor, which the programs run as, so Var
// offsets in a test and the offsets of SetArray and Word address the same memory.
class AIArrays : public AIObjectTest
{
protected:
    void SetUp() override
    {
        AIObjectTest::SetUp();
        m_Actor = Actor(256);
        RunAs(m_Actor);
    }
    uint8_t* Vars() { return m_Actor->pst_Extended->pst_AI->puc_Variables; }
    /// Writes a one-dimensional array variable at offset: dimension word, words.
    void SetArray(int32_t offset, std::vector<uint32_t> words, int32_t dimension = -1)
    {
        // A negative dimension means the number of words given. An explicit smaller one leaves
        // data in memory beyond the declared end, which shows whether a function respects the
        // bound.
        const int32_t d = dimension < 0 ? int32_t(words.size()) : dimension;
        std::memcpy(Vars() + offset, &d, 4);
        if (!words.empty()) std::memcpy(Vars() + offset + 4, words.data(), words.size() * 4);
    }
    // Element i of the array at offset. The elements begin 4 bytes on, behind the dimension word,
    // which is why programs name the array at 0 as Var(4) and the one at 32 as Var(36).
    uint32_t Word(int32_t offset, int32_t i) { return uint32_t(AI_Word(Vars() + offset + 4 + 4 * i)); }
    static uint32_t H(OBJ_tdst_GameObject* o) { return AI_ObjectToValue(o); }
    // Runs a program that leaves one integer and drops it, so several programs in a test do not
    // pile up values on the stack.
    int32_t RunInt(AINodeAssembler& a)
    {
        RunToEnd(a.Finish());
        const int32_t v = Top<int32_t>();
        AI_DropValues(1);
        return v;
    }
    OBJ_tdst_GameObject* At(float x, float y, float z)
    {
        OBJ_tdst_GameObject* o = Plain(kBase);
        const MATH_tdst_Vector v{x, y, z};
        OBJ_SetPosition(o, &v);
        return o;
    }
    OBJ_tdst_GameObject* m_Actor = nullptr;
};

TEST_F(AIArrays, NearestAndBestFacing)
{
    // Seen from the origin, a and b are both 2 away, while a and c both lie exactly east. That
    // gives one tie in distance and another in direction.
    OBJ_tdst_GameObject* a = At(2, 0, 0);
    OBJ_tdst_GameObject* b = At(0, 2, 0);
    OBJ_tdst_GameObject* c = At(5, 0, 0);
    OBJ_tdst_GameObject* here = At(0, 0, 0);
    const MATH_tdst_Vector origin{0, 0, 0}, east{1, 0, 0};
    // With nothing but empty entries (0 and 0xffffffff) the nearest search answers -1, but the
    // facing search gives the last index, 2. In the tie row facing picks c at index 2 over a at
    // index 0 until the distance weight counts against c. An object at the position itself has no
    // direction, so b wins there.
    const struct
    {
        const char* name;
        std::vector<uint32_t> objects;
        int32_t nearest, facing, facingWeighted;
    } cases[] = {
        {"empties", {0, 0xffffffffu, 0}, -1, 2, 2},
        {"tie at 2: lower index nearest, higher index facing", {H(a), H(b), H(c)}, 0, 2, 0},
        {"at the position: never facing", {H(here), H(b)}, 0, 1, 1},
        {"one", {H(b)}, 0, 0, 0},
    };
    for (const auto& c0 : cases)
    {
        const int32_t n = int32_t(c0.objects.size());
        EXPECT_EQ(AI_EvalFunc_ARRGetNearestObject_C(c0.objects.data(), n, &origin), c0.nearest) << c0.name;
        EXPECT_EQ(AI_EvalFunc_ARRGetBestFacingObject_C(c0.objects.data(), n, &origin, &east, 0.0f), c0.facing)
            << c0.name;
        EXPECT_EQ(AI_EvalFunc_ARRGetBestFacingObject_C(c0.objects.data(), n, &origin, &east, 1.0f),
                  c0.facingWeighted)
            << c0.name << ": a weight of 1 makes the farther one lose";
    }
    // A count of 0 is what gives -1 in the facing search.
    EXPECT_EQ(AI_EvalFunc_ARRGetBestFacingObject_C(nullptr, 0, &origin, &east, 0.0f), -1);

    // Distances are 5 and 2, then an empty entry, so index 1 is nearest.
    SetArray(0, {H(c), H(a), 0});
    AINodeAssembler t;  // the position (0, 0, 0) made by MATHMakeVector
    t.Var(4, ai::Object).Const(3).ConstF(0).ConstF(0).ConstF(0).Func(0x1770).Func(0x2904);
    EXPECT_EQ(RunInt(t), 1);
}

TEST_F(AIArrays, FiltersKeepThePassingObjects)
{
    OBJ_tdst_GameObject* A = Plain(kBase);
    OBJ_tdst_GameObject* B = Plain(kBase);
    OBJ_tdst_GameObject* C = Plain(kBase);
    // A and C carry custom bit 1 and B does not, so the kept ones are not adjacent and C has to
    // move forward over B.
    AI_EvalFunc_OBJSetCustomBits_C(A, 1, 0);
    AI_EvalFunc_OBJSetCustomBits_C(C, 1, 0);
    SetArray(0, {H(A), H(B), H(C)});
    AINodeAssembler a;
    a.Var(4, ai::Object).Const(3).Const(1).Const(0).Const(1).Func(0x2919);
    EXPECT_EQ(RunInt(a), 2);
    EXPECT_EQ(Word(0, 0), H(A));
    EXPECT_EQ(Word(0, 1), H(C));
    EXPECT_EQ(Word(0, 2), H(B)) << "the failure is moved behind";

    OBJ_tdst_GameObject* vis = Plain(kBase | OBJ_C_IdentityFlag_Visu);
    // Only index 2 has the visual flag. It moves to the front and the answer is the new count, 1.
    SetArray(0, {H(A), 0, H(vis), H(B)});
    AINodeAssembler f;  // unused array, array, count, forbidden, required
    f.Var(4, ai::Object).Var(4, ai::Object).Const(4).Const(0).Const(int32_t(OBJ_C_IdentityFlag_Visu)).Func(0x2906);
    EXPECT_EQ(RunInt(f), 1);
    EXPECT_EQ(Word(0, 0), H(vis));
    EXPECT_EQ(Word(0, 1), 0u) << "entries past the count keep their contents";
    // The array still begins with vis, so the 0 comes from the mask and not from an array without
    // objects.
    AINodeAssembler z;
    z.Var(4, ai::Object).Var(4, ai::Object).Const(4).Const(0).Const(0).Func(0x2906);
    EXPECT_EQ(RunInt(z), 0) << "a required mask of 0 keeps nothing";
}

TEST_F(AIArrays, BitsAndRanges)
{
    SetArray(0, {0, 0, 0});
    // Both ends of a range are included, and bit n is bit n % 32 of word n / 32. For 30..33 that
    // is bits 30 and 31 of the first word (0xC0000000) and bits 0 and 1 of the second (0x3). 0..63
    // fills two whole words, where a mask built by shifting 32 places would go wrong.
    const struct
    {
        int32_t first, last;
        uint32_t w0, w1;
    } ranges[] = {{5, 5, 0x20u, 0}, {30, 33, 0xC0000000u, 0x3u}, {0, 63, 0xffffffffu, 0xffffffffu}, {31, 32, 0x80000000u, 1u}};
    for (const auto& r : ranges)
    {
        SetArray(0, {0, 0, 0});
        AINodeAssembler a;
        a.Var(4, ai::Int).Const(r.first).Const(r.last).Func(0x290d);
        RunToEnd(a.Finish());
        EXPECT_EQ(Word(0, 0), r.w0) << r.first << ".." << r.last;
        EXPECT_EQ(Word(0, 1), r.w1) << r.first << ".." << r.last;
        // The third word lies beyond each range and catches a write that runs on.
        EXPECT_EQ(Word(0, 2), 0u);
        // Clearing the same range must undo exactly what was set, so both words return to 0.
        AINodeAssembler c;
        c.Var(4, ai::Int).Const(r.first).Const(r.last).Func(0x290e);
        RunToEnd(c.Finish());
        EXPECT_EQ(Word(0, 0) | Word(0, 1), 0u) << "cleared again";
    }
    AINodeAssembler s;
    // Bit 40 is bit 8 of the second word. 0x290b sets it and 0x290f reads it back; below, 0x2910
    // clears it.
    s.Var(4, ai::Int).Const(40).Func(0x290b).Var(4, ai::Int).Const(40).Func(0x290f);
    EXPECT_EQ(RunInt(s), 1);
    AINodeAssembler t;
    t.Var(4, ai::Int).Const(40).Func(0x2910).Var(4, ai::Int).Const(40).Func(0x290f);
    EXPECT_EQ(RunInt(t), 0);
    // Three words hold bits 0 to 95, so 96 is the first number outside. The rfind from position 0
    // checks only how the message begins.
    AINodeAssembler bad;
    bad.Var(4, ai::Int).Const(96).Func(0x290b);
    EXPECT_EQ(RunFatal(bad.Finish()).rfind("AI function 0x290B: bit number outside the bit array", 0), 0u);
}

TEST_F(AIArrays, BitListsAndConditions)
{
    const int32_t bits[2] = {0x5, 0x1};  // bits 0, 2, 32
    // Any non-zero expected value means "set": bit 32 is set and matches 7.
    const int32_t numbers[3] = {0, 1, 32}, expected[3] = {1, 0, 7};
    EXPECT_EQ(AI_EvalFunc_ARRBitsAllMatch_C(bits, numbers, expected, 3, -1), 1);
    // No conditions at all count as a failure, not as a match of everything. The last argument
    // names a bit number to skip, so skipping the only entry has the same result.
    EXPECT_EQ(AI_EvalFunc_ARRBitsAllMatch_C(bits, numbers, expected, 0, -1), 0);
    EXPECT_EQ(AI_EvalFunc_ARRBitsAllMatch_C(bits, numbers, expected, 1, 0), 0) << "all skipped";
    EXPECT_EQ(AI_EvalFunc_ARRBitsAnyMatch_C(bits, numbers, expected, 1, 0), 0);
    const int32_t wrong[3] = {0, 0, 0};  // only bit 1 (clear) matches
    EXPECT_EQ(AI_EvalFunc_ARRBitsAllMatch_C(bits, numbers, wrong, 3, -1), 0);
    EXPECT_EQ(AI_EvalFunc_ARRBitsAnyMatch_C(bits, numbers, wrong, 3, -1), 1);
    // A number above 10000 asks for the bit 10000 below it to be clear: 10001 holds because bit 1
    // is clear, 10002 fails because bit 2 is set.
    EXPECT_EQ(AI_EvalFunc_ARRBitConditions_C(bits, 0, 0, 0, 0), 1);
    EXPECT_EQ(AI_EvalFunc_ARRBitConditions_C(bits, 2, 32, 10001, 0), 1);
    EXPECT_EQ(AI_EvalFunc_ARRBitConditions_C(bits, 2, 10002, 0, 0), 0);
    EXPECT_EQ(AI_EvalFunc_MATHGetBitField_C(0xF0, 4, 4), 15);
    // The field reaches the sign bit and must still come out as 15, not -1. The next case takes
    // the full width of 32, which a mask made by a plain 1 << 32 could not express.
    EXPECT_EQ(AI_EvalFunc_MATHGetBitField_C(int32_t(0xF00000F0u), 28, 4), 15);
    EXPECT_EQ(AI_EvalFunc_MATHGetBitField_C(0xFF, 0, 32), 0xFF);
}

TEST_F(AIArrays, SearchesAndCopiesStayInsideTheArray)
{
    SetArray(0, {7, 9, 11, 9});
    SetArray(32, {1, 2, 3, 4, 5, 6}, 2);  // a dimension word of 2 bounds the copy
    // 9 stands at indices 1 and 3; the first one is reported.
    AINodeAssembler find;
    find.Var(4, ai::Int).Const(4).Const(9).Func(0x291b);
    EXPECT_EQ(RunInt(find), 1);
    AINodeAssembler past;
    // The 5 really is in memory at index 4, so a search that trusted the count of 100 would find
    // it.
    past.Var(36, ai::Int).Const(100).Const(5).Func(0x291d);
    EXPECT_EQ(RunInt(past), -1) << "the count is bounded by the dimension word";
    // 7 & 6 is 6 and 9 & 6 is 0, so index 2 is the first match.
    AINodeAssembler masked;
    masked.Var(4, ai::Int).Const(4).Const(0x6).Const(0x2).Func(0x291c);
    EXPECT_EQ(RunInt(masked), 2) << "11 & 6 == 2";
    // The destination comes first, then the source and the count. Of the four elements asked for,
    // two are copied.
    AINodeAssembler copy;
    copy.Var(36, ai::Int).Var(4, ai::Int).Const(4).Func(0x2905);
    RunToEnd(copy.Finish());
    EXPECT_EQ(Word(32, 0), 7u);
    EXPECT_EQ(Word(32, 1), 9u);
    EXPECT_EQ(Word(32, 2), 3u) << "not past the destination's two elements";
}

TEST_F(AIArrays, TheGlobalBitArrayIsForgottenWithItsInstance)
{
    SetArray(0, {0, 0});
    AINodeAssembler sel;
    // 0x2915 makes the array the global one, so the later functions take only a bit number. Bit 33
    // is bit 1 of the second word, hence the value 2.
    sel.Var(4, ai::Int).Func(0x2915).Const(33).Func(0x2916).Const(33).Func(0x2918);
    EXPECT_EQ(RunInt(sel), 1);
    EXPECT_EQ(Word(0, 1), 2u);
    // The actor's memory still holds the bit afterwards; the 0 shows that the reference to the
    // array was dropped.
    AI_Handle_Forget(m_Actor->pst_Extended->pst_AI);
    AINodeAssembler after;
    after.Const(33).Func(0x2918);
    EXPECT_EQ(RunInt(after), 0) << "no global bit array any more";
}

}  // namespace
