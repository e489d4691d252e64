#pragma once
// Checks models' variable blocks against a table kept beside a test (rows
// "model, offset, shape, name", each model's variables in their order), and
// a table of registry rows (third column the key, in hex) against the
// program's compiled tables.

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <span>
#include <string>

#include "ai/AIcompiled.h"
#include "scripts/enemies/EnemyVars.h"
#include "scripts/support/DataTable.h"

namespace kootest
{
/// A variable's shape in the tables' words: its type, then "array" and the
/// dimensions its dimension words give (outermost first), or "plain" and
/// the count.
inline std::string VarShape(const enemy::VarRow& r)
{
    static const char* const names[] = {"int", "float", "vector", "object", "message", "track", "link set"};
    std::string t = names[int(r.type)];
    if (r.dims == 0) return r.count > 1 ? t + " plain [" + std::to_string(r.count) + "]" : t;
    t += " array ";
    for (int d = 0; d < r.dims; ++d) t += "[" + std::to_string(enemy::DimensionWord(r, d)) + "]";
    return t;
}

using ModelLayouts = std::map<std::string, std::span<const enemy::VarRow>>;

/// Every row of the table is its model's next variable, at its offset with
/// its shape and name, and every variable of each model has its row.
inline void ExpectLayoutsMatchTable(const char* testFile, const char* table, const ModelLayouts& models)
{
    std::map<std::string, size_t> seen;
    for (const auto& row : ReadDataTable(testFile, table))
    {
        ASSERT_EQ(row.size(), 4u);
        const auto m = models.find(row[0]);
        ASSERT_NE(m, models.end()) << row[0];
        const size_t i = seen[row[0]]++;
        ASSERT_LT(i, m->second.size()) << row[0] << " " << row[3];
        const enemy::VarRow& r = m->second[i];
        EXPECT_EQ(row[1], std::to_string(r.offset)) << row[3];
        EXPECT_EQ(row[2], VarShape(r)) << row[3];
        EXPECT_EQ(row[3], r.name);
    }
    for (const auto& [name, rows] : models) EXPECT_EQ(seen[name], rows.size()) << name;
}

/// How many rows of one compiled table bind key.
inline int CountBindings(const AI_tdst_CompiledTable& t, uint32_t key)
{
    int found = 0;
    for (uint32_t r = 0; r < t.ul_NbRows; ++r) found += t.pst_Rows[r].ul_Key == key;
    return found;
}

/// How many rows of all the program's compiled tables bind key.
inline int CountBindingsEverywhere(uint32_t key)
{
    int found = 0;
    for (const AI_tdst_CompiledTable* const* t = AI_gapst_CompiledTables; *t; ++t) found += CountBindings(**t, key);
    return found;
}

/// The table holds rows rows, and bindings(key) is 1 for each row's key.
template <class Bindings>
void ExpectRowsBoundOnce(const char* testFile, const char* table, size_t rows, Bindings bindings)
{
    const auto all = ReadDataTable(testFile, table);
    ASSERT_EQ(all.size(), rows);
    for (const auto& row : all)
    {
        ASSERT_GE(row.size(), 3u);
        const uint32_t key = uint32_t(std::stoul(row[2], nullptr, 16));
        EXPECT_EQ(bindings(key), 1) << row[0] << " row " << row[1];
    }
}
}  // namespace kootest
