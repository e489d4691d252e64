// The program's registry of compiled scripts, as start-up builds it.

#include <gtest/gtest.h>

#include <set>

#include "ai/AIcompiled.h"
#include "support/AIAssembler.h"

namespace
{
// Walks the null-terminated list of tables once the build is done; a set insert that fails exposes
// a key shared by two rows, even when they belong to different groups.
TEST(ScriptRegistry, TheProgramsTablesBuildWithUniqueKeysAndTheEndRow)
{
    kootest::AIPrepare();
    AI_BuildCompiledFunctions();
    uint32_t rows = 0;
    std::set<uint32_t> keys;
    for (const AI_tdst_CompiledTable* const* t = AI_gapst_CompiledTables; *t; ++t)
        for (uint32_t r = 0; r < (*t)->ul_NbRows; ++r)
        {
            ++rows;
            EXPECT_TRUE(keys.insert((*t)->pst_Rows[r].ul_Key).second) << (*t)->sz_Group;
            EXPECT_NE((*t)->pst_Rows[r].pfn_Function, nullptr) << (*t)->sz_Group;
        }
    // The registry holds one entry more than the tables' rows, the end row, whose function can be
    // called and returns 0.
    EXPECT_EQ(AI_GetCompiledFunctionCount(), rows + 1);
    EXPECT_EQ(AI_gast_CompiledFunctions.back().ul_Key, 0xFFFFFFFFu);
    EXPECT_EQ(AI_gast_CompiledFunctions.back().pfn_Function(), 0);
}
}  // namespace
