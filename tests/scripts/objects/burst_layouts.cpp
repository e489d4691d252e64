// The variable blocks of the particle burst, the effect cycle, the rail
// rider and the rising platform against their table
// (data/burst_layouts.tsv), and their registry rows (data/burst_rows.tsv),
// each bound once in the interactive objects' table.

#include <gtest/gtest.h>

#include "scripts/objects/ParticleBurstVars.h"
#include "scripts/objects/RailRiderVars.h"
#include "scripts/objects/RisingPlatformVars.h"
#include "scripts/support/VarLayouts.h"

extern const AI_tdst_CompiledTable kObjectsCompiledTable;

namespace burst_layouts_test
{
TEST(BurstLayouts, EveryVariableAtItsPositionWithItsShape)
{
    const kootest::ModelLayouts models = {
        {"IO_ParticleBurst", objects::particleburst::kVarTable},
        {"IO_EffectCycle", objects::effectcycle::kVarTable},
        {"IO_RailRider", objects::railrider::kVarTable},
        {"IO_RisingPlatform", objects::risingplatform::kVarTable},
    };
    kootest::ExpectLayoutsMatchTable(__FILE__, "burst_layouts.tsv", models);
}

TEST(BurstLayouts, EachRowsKeyIsBoundOnceInTheObjectsTable)
{
    kootest::ExpectRowsBoundOnce(__FILE__, "burst_rows.tsv", 17u,
                                 [](uint32_t key) { return kootest::CountBindings(kObjectsCompiledTable, key); });
}
}  // namespace burst_layouts_test
