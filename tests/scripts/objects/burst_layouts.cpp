// The variable blocks of the particle burst, the effect cycle, the rail
// rider and the rising platform against their table
// (data/burst_layouts.tsv), and their registry rows (data/burst_rows.tsv),
// each bound once in the interactive objects' table.

#include <gtest/gtest.h>

#include <map>
#include <span>
#include <string>

#include "ai/AIcompiled.h"
#include "scripts/objects/ParticleBurstVars.h"
#include "scripts/objects/RailRiderVars.h"
#include "scripts/objects/RisingPlatformVars.h"
#include "scripts/support/DataTable.h"

extern const AI_tdst_CompiledTable kObjectsCompiledTable;

namespace burst_layouts_test
{
std::string Shape(const enemy::VarRow& r)
{
    static const char* const names[] = {"int", "float", "vector", "object", "message", "track", "link set"};
    std::string t = names[int(r.type)];
    if (r.dims == 0) return r.count > 1 ? t + " plain [" + std::to_string(r.count) + "]" : t;
    t += " array ";
    for (int d = 0; d < r.dims; ++d) t += "[" + std::to_string(enemy::DimensionWord(r, d)) + "]";
    return t;
}

TEST(BurstLayouts, EveryVariableAtItsPositionWithItsShape)
{
    const std::map<std::string, std::span<const enemy::VarRow>> models = {
        {"IO_ParticleBurst", objects::particleburst::kVarTable},
        {"IO_EffectCycle", objects::effectcycle::kVarTable},
        {"IO_RailRider", objects::railrider::kVarTable},
        {"IO_RisingPlatform", objects::risingplatform::kVarTable},
    };
    std::map<std::string, size_t> seen;
    for (const auto& row : kootest::ReadDataTable(__FILE__, "burst_layouts.tsv"))
    {
        ASSERT_EQ(row.size(), 4u);
        const auto m = models.find(row[0]);
        ASSERT_NE(m, models.end()) << row[0];
        const size_t i = seen[row[0]]++;
        ASSERT_LT(i, m->second.size()) << row[0] << " " << row[3];
        const enemy::VarRow& r = m->second[i];
        EXPECT_EQ(row[1], std::to_string(r.offset)) << row[3];
        EXPECT_EQ(row[2], Shape(r)) << row[3];
        EXPECT_EQ(row[3], r.name);
    }
    for (const auto& [name, rows] : models) EXPECT_EQ(seen[name], rows.size()) << name;
}

TEST(BurstLayouts, EachRowsKeyIsBoundOnceInTheObjectsTable)
{
    const auto rows = kootest::ReadDataTable(__FILE__, "burst_rows.tsv");
    ASSERT_EQ(rows.size(), 17u);
    for (const auto& row : rows)
    {
        const uint32_t key = uint32_t(std::stoul(row[2], nullptr, 16));
        int found = 0;
        for (uint32_t r = 0; r < kObjectsCompiledTable.ul_NbRows; ++r)
            found += kObjectsCompiledTable.pst_Rows[r].ul_Key == key;
        EXPECT_EQ(found, 1) << row[0] << " row " << row[1];
    }
}
}  // namespace burst_layouts_test
