// The variable blocks of the sector, the sector manager, the vision save
// point, the encounter group, the spawner and the combat post against their
// table (data/encounter_layouts.tsv).

#include <gtest/gtest.h>

#include "scripts/encounters/groups/ActorGroupVars.h"
#include "scripts/encounters/managers/CombatPostVars.h"
#include "scripts/encounters/sectors/SectorManagerVars.h"
#include "scripts/encounters/sectors/SectorModelVars.h"
#include "scripts/encounters/spawners/SpawnerVars.h"
#include "scripts/encounters/vision/VeshVisionVars.h"
#include "scripts/support/VarLayouts.h"

namespace encounter_layouts_test
{
TEST(EncounterLayouts, EveryVariableAtItsPositionWithItsShape)
{
    const kootest::ModelLayouts models = {
        {"Sector", encounters::sectors::kVarTable},
        {"Sector_Manager", encounters::sectormanager::kVarTable},
        {"VeshVision", encounters::vision::kVarTable},
        {"Actor_Group", encounters::groups::kVarTable},
        {"Spawner", encounters::spawners::kVarTable},
        {"Combat_Post", encounters::post::kVarTable},
    };
    kootest::ExpectLayoutsMatchTable(__FILE__, "encounter_layouts.tsv", models);
}
}  // namespace encounter_layouts_test
