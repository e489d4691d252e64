// The variable blocks of the power reservoir, the two-input gate, the
// breakable barrier, the event-track trigger, the damage zone and the
// three-hit breakable against their table (data/reservoir_layouts.tsv), and their registry rows
// (data/reservoir_rows.tsv) each bound once in the interactive objects' table.

#include <gtest/gtest.h>

#include <map>
#include <span>
#include <string>

#include "ai/AIcompiled.h"
#include "scripts/encounters/objects/BreakableBarrierVars.h"
#include "scripts/encounters/objects/DamageZoneVars.h"
#include "scripts/encounters/objects/EventTrackTriggerVars.h"
#include "scripts/encounters/objects/InputGateVars.h"
#include "scripts/encounters/objects/MoverVars.h"
#include "scripts/encounters/objects/EventSequenceVars.h"
#include "scripts/encounters/objects/PowerReservoirVars.h"
#include "scripts/encounters/objects/ThreeHitBreakableVars.h"
#include "scripts/support/DataTable.h"

extern const AI_tdst_CompiledTable kObjectsCompiledTable;

namespace reservoir_layouts_test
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

TEST(ReservoirLayouts, EveryVariableAtItsPositionWithItsShape)
{
    const std::map<std::string, std::span<const enemy::VarRow>> models = {
        {"IO_PowerReservoir", objects::reservoir::kVarTable},
        {"IO_InputGate", objects::inputgate::kVarTable},
        {"IO_BreakableBarrier", objects::barrier::kVarTable},
        {"IO_EventTrackTrigger", objects::tracktrigger::kVarTable},
        {"IO_DamageZone", objects::damagezone::kVarTable},
        {"IO_ThreeHitBreakable", objects::threehit::kVarTable},
        {"IO_Mover", objects::mover::kVarTable},
        {"IO_EventSequence", objects::sequence::kVarTable},
    };
    std::map<std::string, size_t> seen;
    for (const auto& row : kootest::ReadDataTable(__FILE__, "reservoir_layouts.tsv"))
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
}

TEST(ReservoirLayouts, EachRowsKeyIsBoundOnceInTheObjectsTable)
{
    const auto rows = kootest::ReadDataTable(__FILE__, "reservoir_rows.tsv");
    ASSERT_EQ(rows.size(), 44u);
    for (const auto& row : rows)
    {
        const uint32_t key = uint32_t(std::stoul(row[2], nullptr, 16));
        int found = 0;
        for (uint32_t r = 0; r < kObjectsCompiledTable.ul_NbRows; ++r)
            found += kObjectsCompiledTable.pst_Rows[r].ul_Key == key;
        EXPECT_EQ(found, 1) << row[0] << " row " << row[1];
    }
}
}  // namespace reservoir_layouts_test
