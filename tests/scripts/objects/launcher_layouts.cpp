// The variable blocks of the volley launcher, the actor launcher and the
// view pool against their table (data/launcher_layouts.tsv), and their
// registry rows (data/launcher_rows.tsv) each bound once in the program's
// tables.

#include <gtest/gtest.h>

#include <map>
#include <span>
#include <string>

#include "ai/AIcompiled.h"
#include "scripts/objects/ActorLauncherVars.h"
#include "scripts/objects/ViewPoolVars.h"
#include "scripts/objects/VolleyLauncherVars.h"
#include "scripts/support/DataTable.h"

namespace launcher_layouts_test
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

TEST(LauncherLayouts, EveryVariableAtItsPositionWithItsShape)
{
    const std::map<std::string, std::span<const enemy::VarRow>> models = {
        {"IO_VolleyLauncher", objects::volley::kVarTable},
        {"IO_ActorLauncher", objects::actorlauncher::kVarTable},
        {"IO_ViewPool", objects::viewpool::kVarTable},
    };
    std::map<std::string, size_t> seen;
    for (const auto& row : kootest::ReadDataTable(__FILE__, "launcher_layouts.tsv"))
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
    EXPECT_EQ(objects::volley::kBufferSize, 1920u);
    EXPECT_EQ(objects::actorlauncher::kBufferSize, 120u);
    EXPECT_EQ(objects::viewpool::kBufferSize, 1116u);
}

TEST(LauncherLayouts, EachRowsKeyIsBoundOnceInTheProgramsTables)
{
    const auto rows = kootest::ReadDataTable(__FILE__, "launcher_rows.tsv");
    ASSERT_EQ(rows.size(), 12u);
    for (const auto& row : rows)
    {
        const uint32_t key = uint32_t(std::stoul(row[2], nullptr, 16));
        int found = 0;
        for (const AI_tdst_CompiledTable* const* t = AI_gapst_CompiledTables; *t; ++t)
            for (uint32_t r = 0; r < (*t)->ul_NbRows; ++r) found += (*t)->pst_Rows[r].ul_Key == key;
        EXPECT_EQ(found, 1) << row[0] << " row " << row[1];
    }
}
}  // namespace launcher_layouts_test
