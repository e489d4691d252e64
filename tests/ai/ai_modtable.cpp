// Morph-table functions on objects whose type-4 modifier is read from
// content-kit bytes: bounds of rows, columns and values, rows from an
// object's position and the copy between tables.

#include <gtest/gtest.h>

#include <vector>

#include "ai/functions/AIFmodtable.h"
#include "contentkit/ModifierWriter.h"
#include "engine/OBJects/OBJhierarchy.h"
#include "modifier/MDFmodifier.h"
#include "modifier/MDFmorph.h"
#include "sdk/BIGfiles/LOAding/LOAread.h"
#include "support/AIVisualFixture.h"

using namespace kootest;

namespace
{
// Drives the table functions by their script ids and checks them both through their own readers
// and straight in the modifier's memory. WithTable builds a fresh actor for a test; Keys copies a
// row out as signed numbers, so a marked entry shows as -1, and it needs an object with the
// modifier and a row that exists, as it checks neither. Within a test the calls build on each
// other, so their order counts.
class AIModTable : public AIModifierTest
{
protected:
    /// An actor whose table has bound targets and these rows (keys, x, y).
    OBJ_tdst_GameObject* WithTable(uint32_t bound, const std::vector<contentkit::MorphChannel>& rows)
    {
        std::vector<contentkit::MorphTarget> targets(bound);
        for (auto& t : targets)
        {
            t.indices = {0};
            t.offsets = {0, 0, 0};
        }
        const float wave[2] = {1, 1}, rate[4] = {0, 0, 0, 0};
        const contentkit::ModifierForm form;
        OBJ_tdst_GameObject* o = WithModifierList(contentkit::ModifierList(
            {{4, 0, contentkit::MorphBlock(0, 0, 8, targets, rows, wave, rate, form)}}, form));
        EXPECT_NE(MDF_FindType4(o), nullptr);
        return o;
    }
    static std::vector<int32_t> Keys(OBJ_tdst_GameObject* o, uint32_t row)
    {
        const MDF_tdst_MorphChannel& c = MDF_FindType4(o)->pst_Channels[row];
        return std::vector<int32_t>(c.pul_Keys, c.pul_Keys + c.ul_KeyCount);
    }
};

TEST_F(AIModTable, ReadsAndWritesWithinTheBounds)
{
    OBJ_tdst_GameObject* o = WithTable(5, {{{0, 1, 2}, 0.5f, 1.5f}, {{3}, 2.0f, 3.0f}, {{}, 0, 0}});
    OBJ_tdst_GameObject* none = ActorInWorld();
    EXPECT_EQ(Int(o, 0x203a, {}), 5);
    EXPECT_EQ(Int(o, 0x203b, {}), 3);
    EXPECT_EQ(Int(none, 0x203a, {}), 0);
    EXPECT_EQ(Int(none, 0x203b, {}), 0);
    // For an existing row, a column out of range answers the row's key count: 99 and -1 give 3 for
    // row 0, and the empty row 2 gives 0. Row 1 answers 3 because that is its stored value.
    const struct
    {
        int32_t row, column, expected;
    } reads[] = {{0, 2, 2}, {0, 99, 3}, {0, -1, 3}, {1, 0, 3}, {2, 0, 0}, {3, 0, 0}, {-1, 0, 0}};
    for (const auto& r : reads) EXPECT_EQ(Int(o, 0x2040, {r.row, r.column}), r.expected) << r.row << "," << r.column;
    EXPECT_EQ(Float(o, 0x203c, {1}), 2.0f);
    EXPECT_EQ(Float(o, 0x203e, {0}), 1.5f);
    EXPECT_EQ(Float(o, 0x203c, {3}), 0.0f);
    EXPECT_EQ(Float(o, 0x203e, {-1}), 0.0f);
    Call(o, 0x203d, {2, 7.0f});
    Call(o, 0x203f, {2, 8.0f});
    Call(o, 0x203d, {3, 9.0f});
    EXPECT_EQ(Float(o, 0x203c, {2}), 7.0f);
    EXPECT_EQ(Float(o, 0x203e, {2}), 8.0f);

    Call(o, 0x2041, {0, 5, 1});  // value before column
    EXPECT_EQ(Keys(o, 0), (std::vector<int32_t>{0, 1, 2})) << "a value equal to the bound is refused";
    Call(o, 0x2041, {0, 4, 1});
    EXPECT_EQ(Keys(o, 0), (std::vector<int32_t>{0, 4, 2}));
    // The value 1 is below the bound in both calls, so only the column check, then the row check,
    // can refuse them.
    Call(o, 0x2041, {0, 1, 3});
    Call(o, 0x2041, {3, 1, 0});
    EXPECT_EQ(Keys(o, 0), (std::vector<int32_t>{0, 4, 2})) << "column and row out of range";
    // A leading -1 picks the object itself and not one of its bones.
    Call(o, 0x2047, {-1, 1, 0, 2});  // column before value
    EXPECT_EQ(Keys(o, 1), (std::vector<int32_t>{2}));
    Call(o, 0x2048, {-1, 0});
    EXPECT_EQ(Keys(o, 0), (std::vector<int32_t>{-1, -1, -1}));
    EXPECT_EQ(Int(o, 0x2040, {0, 1}), -1);
}

TEST_F(AIModTable, ABoneWithoutObjectDoesNothing)
{
    OBJ_tdst_GameObject* o = WithTable(5, {{{0, 1}, 0.5f, 1.5f}});
    OBJ_tdst_GameObject* f = ActorInWorld();
    const MATH_tdst_Vector at{3, 4, 5};
    OBJ_SetPosition(f, &at);
    // Row, column and value are within bounds, so bone number 0 alone has to stop the write.
    Call(o, 0x2047, {0, 0, 0, 3});
    Call(o, 0x2048, {2, 0});
    Call(f, 0x2045, {o, 0, 0, 2, 3});
    Call(f, 0x2046, {o, 7, 0});
    EXPECT_EQ(Keys(o, 0), (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(Float(o, 0x203c, {0}), 0.5f);
    Call(f, 0x2045, {static_cast<OBJ_tdst_GameObject*>(nullptr), -1, 0, 2, 3});
    EXPECT_EQ(Keys(o, 0), (std::vector<int32_t>{0, 1})) << "no object";
}

TEST_F(AIModTable, RowsFromTheFunctionObjectPosition)
{
    OBJ_tdst_GameObject* o = WithTable(4, {{{0, 1, 2}, 0, 0}, {{0}, 0, 0}});
    OBJ_tdst_GameObject* f = ActorInWorld();
    const MATH_tdst_Vector at{3, 4, 5};
    OBJ_SetPosition(f, &at);
    // The values 2 and 3 go to columns 0 and 1 and column 2 keeps its key; x and y of the position
    // become the row's two floats.
    Call(f, 0x2045, {o, -1, 0, 2, 3});
    EXPECT_EQ(Keys(o, 0), (std::vector<int32_t>{2, 3, 2}));
    EXPECT_EQ(Float(o, 0x203c, {0}), 3.0f);
    EXPECT_EQ(Float(o, 0x203e, {0}), 4.0f);
    Call(f, 0x2045, {o, -1, 1, 1, 1});
    EXPECT_EQ(Keys(o, 1), (std::vector<int32_t>{1})) << "one value only";
    // The two values are checked separately: 4 equals the bound and leaves column 0 at 2, while 0
    // still goes to column 1.
    Call(f, 0x2045, {o, -1, 0, 4, 0});
    EXPECT_EQ(Keys(o, 0), (std::vector<int32_t>{2, 0, 2})) << "a value at the bound is left";
    // Takes x and z of the position, so the second float goes from the 4 set by the 0x2045 call on
    // this row to 5.
    Call(f, 0x2046, {o, -1, 1});
    EXPECT_EQ(Float(o, 0x203c, {1}), 3.0f);
    EXPECT_EQ(Float(o, 0x203e, {1}), 5.0f);
}

TEST_F(AIModTable, CopyTakesTheSmallerShapesAndMarksValuesOverTheBound)
{
    OBJ_tdst_GameObject* from = WithTable(9, {{{1, 8, 2}, 1, 2}, {{7}, 3, 4}, {{0}, 5, 6}, {{0}, 7, 8}});
    OBJ_tdst_GameObject* to = WithTable(4, {{{0, 0}, 0, 0}, {{0, 0}, 0, 0}});
    // Two of the four rows fit. Row 0 is offered 1 and 8, and 8 is over the target's bound of 4
    // and turns into -1; the source's row 1 has one key, so 7 turns into -1 and the second key
    // stays 0.
    Call(to, 0x2049, {from});
    EXPECT_EQ(Keys(to, 0), (std::vector<int32_t>{1, -1}));
    EXPECT_EQ(Keys(to, 1), (std::vector<int32_t>{-1, 0}));
    EXPECT_EQ(Float(to, 0x203c, {1}), 3.0f);
    EXPECT_EQ(Float(to, 0x203e, {1}), 4.0f);
    EXPECT_EQ(Int(to, 0x203b, {}), 2);
    Call(to, 0x2049, {ActorInWorld()});
    Call(to, 0x2049, {static_cast<OBJ_tdst_GameObject*>(nullptr)});
    EXPECT_EQ(Keys(to, 0), (std::vector<int32_t>{1, -1})) << "a source without a table";
}
}  // namespace
