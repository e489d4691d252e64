// The variable blocks of the trap, the swing pole, the breakable and the
// collapsing floor against their table (data/trap_layouts.tsv), and their
// registry rows and the movable box's (data/trap_rows.tsv) each bound once
// in the interactive objects' table.

#include <gtest/gtest.h>

#include "scripts/encounters/objects/BreakableVars.h"
#include "scripts/encounters/objects/CollapsingFloorVars.h"
#include "scripts/encounters/objects/SwingPoleVars.h"
#include "scripts/encounters/objects/TrapVars.h"
#include "scripts/support/VarLayouts.h"

extern const AI_tdst_CompiledTable kObjectsCompiledTable;

namespace trap_layouts_test
{
TEST(TrapLayouts, EveryVariableAtItsPositionWithItsShape)
{
    const kootest::ModelLayouts models = {
        {"IO_Traps", objects::trap::kVarTable},
        {"SwingPole", objects::pole::kVarTable},
        {"IO_Breakable", objects::breakable::kVarTable},
        {"IO_CollapsingFloor", objects::floor::kVarTable},
    };
    kootest::ExpectLayoutsMatchTable(__FILE__, "trap_layouts.tsv", models);
    EXPECT_EQ(objects::trap::kBufferSize, 260u);
    EXPECT_EQ(objects::pole::kBufferSize, 36u);
    EXPECT_EQ(objects::breakable::kBufferSize, 64u);
    EXPECT_EQ(objects::floor::kBufferSize, 16440u);
}

TEST(TrapLayouts, EachRowsKeyIsBoundOnceInTheObjectsTable)
{
    kootest::ExpectRowsBoundOnce(__FILE__, "trap_rows.tsv", 33u,
                                 [](uint32_t key) { return kootest::CountBindings(kObjectsCompiledTable, key); });
}
}  // namespace trap_layouts_test
