// The variable blocks of the power reservoir, the two-input gate, the
// breakable barrier, the event-track trigger, the damage zone and the
// three-hit breakable against their table (data/reservoir_layouts.tsv), and their registry rows
// (data/reservoir_rows.tsv) each bound once in the interactive objects' table.

#include <gtest/gtest.h>

#include "scripts/encounters/objects/BreakableBarrierVars.h"
#include "scripts/encounters/objects/DamageZoneVars.h"
#include "scripts/encounters/objects/EventTrackTriggerVars.h"
#include "scripts/encounters/objects/InputGateVars.h"
#include "scripts/encounters/objects/MoverVars.h"
#include "scripts/encounters/objects/EventSequenceVars.h"
#include "scripts/encounters/objects/PowerReservoirVars.h"
#include "scripts/encounters/objects/ThreeHitBreakableVars.h"
#include "scripts/support/VarLayouts.h"

extern const AI_tdst_CompiledTable kObjectsCompiledTable;

namespace reservoir_layouts_test
{
TEST(ReservoirLayouts, EveryVariableAtItsPositionWithItsShape)
{
    const kootest::ModelLayouts models = {
        {"IO_PowerReservoir", objects::reservoir::kVarTable},
        {"IO_InputGate", objects::inputgate::kVarTable},
        {"IO_BreakableBarrier", objects::barrier::kVarTable},
        {"IO_EventTrackTrigger", objects::tracktrigger::kVarTable},
        {"IO_DamageZone", objects::damagezone::kVarTable},
        {"IO_ThreeHitBreakable", objects::threehit::kVarTable},
        {"IO_Mover", objects::mover::kVarTable},
        {"IO_EventSequence", objects::sequence::kVarTable},
    };
    kootest::ExpectLayoutsMatchTable(__FILE__, "reservoir_layouts.tsv", models);
}

TEST(ReservoirLayouts, EachRowsKeyIsBoundOnceInTheObjectsTable)
{
    kootest::ExpectRowsBoundOnce(__FILE__, "reservoir_rows.tsv", 44u,
                                 [](uint32_t key) { return kootest::CountBindings(kObjectsCompiledTable, key); });
}
}  // namespace reservoir_layouts_test
