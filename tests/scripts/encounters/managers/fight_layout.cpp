// The fight manager's variable block against its table (data/layouts.tsv),
// its registered functions against theirs (data/rows.tsv), and a moved
// variable refused by name at start-up.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ai/AIcompiled.h"
#include "scripts/encounters/managers/FightManagerProcs.h"
#include "scripts/encounters/managers/FightManagerVars.h"
#include "scripts/support/VarLayouts.h"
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

TEST(FightManagerLayout, EveryVariableAtItsPositionWithItsShape)
{
    const auto table = ReadTable("layouts.tsv");
    ASSERT_EQ(table.size(), std::size(kVarTable));
    for (size_t i = 0; i < table.size(); ++i)
    {
        const enemy::VarRow& r = kVarTable[i];
        ASSERT_EQ(table[i].size(), 3u) << i;
        EXPECT_EQ(table[i][0], std::to_string(r.offset)) << r.name;
        EXPECT_EQ(table[i][1], kootest::VarShape(r)) << r.name;
        EXPECT_EQ(table[i][2], r.name);
    }
    EXPECT_EQ(enemy::RowEnd(kVarTable[std::size(kVarTable) - 1]), 1808u);
}

TEST(FightManagerLayout, RegistryRowsAreTheModelsFunctionsNamedOnce)
{
    const AI_tdpfn_Compiled bodies[] = {&Fight_Manager_StartLayouts,    &Fight_Manager_Trk_Messages,
                                        &Fight_Manager_Trk_Update,      &Fight_Manager_Init,
                                        &Fight_Manager_RegisterRemoval, &Fight_Manager_OnRemove,
                                        &Fight_Manager_Resync};
    // The manager's rows are 344 to 350 of the encounters' catalogue.
    std::vector<std::vector<std::string>> table;
    for (auto& row : ReadTable("rows.tsv"))
        if (const int n = std::stoi(row.at(0)); n >= 344 && n <= 350) table.push_back(row);
    ASSERT_EQ(table.size(), std::size(bodies));
    // The encounters table holds the other encounter models too: each of the
    // manager's keys is there once, bound to its body.
    for (size_t i = 0; i < table.size(); ++i)
    {
        const uint32_t key = uint32_t(std::stoul(table[i][1], nullptr, 16));
        int found = 0;
        for (uint32_t r = 0; r < kEncountersCompiledTable.ul_NbRows; ++r)
        {
            const CompiledEntry& row = kEncountersCompiledTable.pst_Rows[r];
            if (row.ul_Key != key) continue;
            ++found;
            EXPECT_EQ(row.pfn_Function, bodies[i]) << table[i][2];
        }
        EXPECT_EQ(found, 1) << "row " << table[i][0];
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
    // The manager starts as a level starts it: its start-up reads the layout.
    try
    {
        w.Load();
        ADD_FAILURE() << "no fatal report";
    }
    catch (const kootest::AIFatal& e)
    {
        EXPECT_NE(e.message.find("b_FightOn has moved"), std::string::npos) << e.message;
    }
}
}  // namespace fight_layout_test
