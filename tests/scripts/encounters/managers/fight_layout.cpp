// The fight manager's variable block against its table (data/layouts.tsv),
// its registered functions against theirs (data/rows.tsv), and a moved
// variable refused by name at start-up.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ai/AIcompiled.h"
#include "scripts/encounters/managers/FightManagerProcs.h"
#include "scripts/encounters/managers/FightManagerVars.h"
#include "scripts/support/DataTable.h"
#include "scripts/support/EnemyWorld.h"
#include "support/AIAssembler.h"

extern const AI_tdst_CompiledTable kEncountersCompiledTable;

namespace fight_layout_test
{
using namespace encounters::fight;

std::vector<std::vector<std::string>> ReadTable(const char* name)
{
    return kootest::ReadDataTable(__FILE__, name, 1);
}

/// The table's words for a row: its type, then "array" and the dimensions
/// its dimension words give (outermost first), or "plain" and the count.
std::string Words(const enemy::VarRow& r)
{
    static const char* const names[] = {"int", "float", "vector", "object", "message", "track"};
    std::string t = names[int(r.type)];
    if (r.dims == 0) return r.count > 1 ? t + " plain [" + std::to_string(r.count) + "]" : t;
    t += " array ";
    for (int d = 0; d < r.dims; ++d) t += "[" + std::to_string(enemy::DimensionWord(r, d)) + "]";
    return t;
}

TEST(FightManagerLayout, EveryVariableAtItsPositionWithItsShape)
{
    const auto table = ReadTable("layouts.tsv");
    ASSERT_EQ(table.size(), std::size(kVarTable));
    for (size_t i = 0; i < table.size(); ++i)
    {
        const enemy::VarRow& r = kVarTable[i];
        ASSERT_EQ(table[i].size(), 3u) << i;
        EXPECT_EQ(table[i][0], std::to_string(r.offset)) << r.name;
        EXPECT_EQ(table[i][1], Words(r)) << r.name;
        EXPECT_EQ(table[i][2], r.name);
    }
    EXPECT_EQ(enemy::RowEnd(kVarTable[std::size(kVarTable) - 1]), 1808u);
}

TEST(FightManagerLayout, RegistryRowsAreTheModelsFunctionsNamedOnce)
{
    const AI_tdpfn_Compiled bodies[] = {&Fight_Manager_StartLayouts, &Fight_Manager_Trk_Messages,
                                        &Fight_Manager_Init,         &Fight_Manager_RegisterRemoval,
                                        &Fight_Manager_OnRemove,     &Fight_Manager_Resync};
    const auto table = ReadTable("rows.tsv");
    // The encounters' table opens with the fight manager's rows; the other
    // encounter groups' rows follow and name none of its keys or functions.
    ASSERT_GE(kEncountersCompiledTable.ul_NbRows, table.size());
    ASSERT_EQ(table.size(), std::size(bodies));
    for (size_t i = 0; i < table.size(); ++i)
    {
        const CompiledEntry& row = kEncountersCompiledTable.pst_Rows[i];
        EXPECT_EQ(std::stoul(table[i][1], nullptr, 16), row.ul_Key) << "row " << table[i][0];
        EXPECT_EQ(row.pfn_Function, bodies[i]) << table[i][2];
    }
    for (size_t i = table.size(); i < kEncountersCompiledTable.ul_NbRows; ++i)
    {
        const CompiledEntry& row = kEncountersCompiledTable.pst_Rows[i];
        for (size_t j = 0; j < table.size(); ++j)
        {
            EXPECT_NE(row.ul_Key, std::stoul(table[j][1], nullptr, 16)) << "row " << i;
            EXPECT_NE(row.pfn_Function, bodies[j]) << "row " << i;
        }
    }
    int named = 0;
    for (const AI_tdst_CompiledTable* const* t = AI_gapst_CompiledTables; *t; ++t)
        named += *t == &kEncountersCompiledTable;
    EXPECT_EQ(named, 1);
}

TEST(FightManagerLayout, AMovedVariableIsRefusedByNameAtStartUp)
{
    enemytest::EnemyWorld w;
    w.fightManagerModel.moved["b_FightOn"] = 4;
    w.Load();
    try
    {
        AI2C_ScopedTarget scope(w.fightManager);
        Fight_Manager_Init();
        ADD_FAILURE() << "no fatal report";
    }
    catch (const kootest::AIFatal& e)
    {
        EXPECT_NE(e.message.find("b_FightOn has moved"), std::string::npos) << e.message;
    }
}
}  // namespace fight_layout_test
