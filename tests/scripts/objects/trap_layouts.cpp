// The variable blocks of the trap, the swing pole, the breakable and the
// collapsing floor against
// their table (data/trap_layouts.tsv), and their registry rows
// (data/trap_rows.tsv) each bound once in the interactive objects' table.

#include <gtest/gtest.h>

#include <map>
#include <span>
#include <string>

#include "ai/AIcompiled.h"
#include "scripts/encounters/objects/BreakableVars.h"
#include "scripts/encounters/objects/CollapsingFloorVars.h"
#include "scripts/encounters/objects/SwingPoleVars.h"
#include "scripts/encounters/objects/TrapVars.h"
#include "scripts/support/DataTable.h"

extern const AI_tdst_CompiledTable kObjectsCompiledTable;

namespace trap_layouts_test
{
std::string Words(const enemy::VarRow& r)
{
    static const char* const names[] = {"int", "float", "vector", "object", "message", "track"};
    std::string t = names[int(r.type)];
    if (r.dims == 0) return r.count > 1 ? t + " plain [" + std::to_string(r.count) + "]" : t;
    t += " array ";
    for (int d = 0; d < r.dims; ++d) t += "[" + std::to_string(enemy::DimensionWord(r, d)) + "]";
    return t;
}

TEST(TrapLayouts, EveryVariableAtItsPositionWithItsShape)
{
    const std::map<std::string, std::span<const enemy::VarRow>> models = {
        {"IO_Traps", objects::trap::kVarTable},
        {"SwingPole", objects::pole::kVarTable},
        {"IO_Breakable", objects::breakable::kVarTable},
        {"IO_CollapsingFloor", objects::floor::kVarTable},
    };
    std::map<std::string, size_t> seen;
    for (const auto& row : kootest::ReadDataTable(__FILE__, "trap_layouts.tsv"))
    {
        ASSERT_EQ(row.size(), 4u);
        const auto m = models.find(row[0]);
        ASSERT_NE(m, models.end()) << row[0];
        const size_t i = seen[row[0]]++;
        ASSERT_LT(i, m->second.size()) << row[0] << " " << row[3];
        const enemy::VarRow& r = m->second[i];
        EXPECT_EQ(row[1], std::to_string(r.offset)) << row[3];
        EXPECT_EQ(row[2], Words(r)) << row[3];
        EXPECT_EQ(row[3], r.name);
    }
    for (const auto& [name, rows] : models) EXPECT_EQ(seen[name], rows.size()) << name;
    EXPECT_EQ(objects::trap::kBufferSize, 260u);
    EXPECT_EQ(objects::pole::kBufferSize, 36u);
    EXPECT_EQ(objects::breakable::kBufferSize, 64u);
    EXPECT_EQ(objects::floor::kBufferSize, 16440u);
}

TEST(TrapLayouts, EachRowsKeyIsBoundOnceInTheObjectsTable)
{
    const auto rows = kootest::ReadDataTable(__FILE__, "trap_rows.tsv");
    ASSERT_EQ(rows.size(), 24u);
    for (const auto& row : rows)
    {
        const uint32_t key = uint32_t(std::stoul(row[2], nullptr, 16));
        int found = 0;
        for (uint32_t r = 0; r < kObjectsCompiledTable.ul_NbRows; ++r)
            found += kObjectsCompiledTable.pst_Rows[r].ul_Key == key;
        EXPECT_EQ(found, 1) << row[0] << " row " << row[1];
    }
}
}  // namespace trap_layouts_test
