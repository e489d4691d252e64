// The save point the game-flow scripts give the front end, and the shared
// stub handlers of the front-end range: what each takes and pushes.

#include <gtest/gtest.h>

#include "ai/AIstack.h"
#include "ai/AIstruct.h"
#include "pc/PCProfile.h"
#include "support/AIAssembler.h"
#include "support/AITestActors.h"

using namespace kootest;

namespace
{
class AISavePoint : public AITest
{
protected:
    void SetUp() override
    {
        AITest::SetUp();
        RunAs(Actor());
    }
};

TEST_F(AISavePoint, TheFrontEndNumbersNoSavePointTwo)
{
    struct Case
    {
        int32_t code;
        int32_t stored;
    } cases[] = {
        {0, 0},         // row 0
        {11, 1},        // row 1
        {111, 3},       // row 2
        {0x1000 | 223, 13},  // row 12, high bits ignored
        {0x1111, -1},   // absent
    };
    for (const Case& c : cases)
    {
        PCHD_SetCurrentSavePoint(77);
        AINodeAssembler a;
        a.Const(c.code).Func(0x4074);
        RunToEnd(a.Finish());
        EXPECT_EQ(AI_gi_StackDepth, 0);
        EXPECT_EQ(int32_t(PCHD_GetCurrentSavePoint()), c.stored) << c.code;
    }
}

TEST_F(AISavePoint, SharedStubsTakeTheirValuesAndPushTheirConstant)
{
    struct Case
    {
        uint16_t id;
        bool takesString;
        int16_t row;  ///< pushed row, -1 for nothing
        int32_t word;
    } cases[] = {
        {0x196b, false, AI_Cw_RowInt, 1},    {0x3f68, false, AI_Cw_RowInt, 1},
        {0x1b6c, false, AI_Cw_RowInt, 0},    {0x3faf, false, AI_Cw_RowInt, 0},
        {0x3fa9, false, AI_Cw_RowString, 0}, {0x3f6c, true, -1, 0},
        {0x3f55, true, AI_Cw_RowString, 0},  {0x3f6e, true, AI_Cw_RowInt, 0},
    };
    for (const Case& c : cases)
    {
        AINodeAssembler a;
        a.Const(12345);  // a sentinel below the arguments
        if (c.takesString) a.String("ignored");
        a.Func(c.id);
        RunToEnd(a.Finish());
        ASSERT_EQ(AI_gi_StackDepth, c.row < 0 ? 1 : 2) << std::hex << c.id;
        if (c.row >= 0)
        {
            EXPECT_EQ(TopRow(), c.row) << std::hex << c.id;
            EXPECT_EQ(Top<int32_t>(), c.word) << std::hex << c.id;
            AI_DropValues(1);
        }
        EXPECT_EQ(AI_TakeInt(), 12345) << std::hex << c.id;
    }
}
}  // namespace
