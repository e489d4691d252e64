// The explicit list of the compiled-script tables: each group of scripts
// exports its {content key, function} table and is named here once, before
// the closing null.

#include "ai/AIcompiled.h"
#include "scripts/demo/SCRdemo.h"
#include "scripts/demo/SCRdemoEffects.h"
#include "scripts/demo/SCRdemoMover.h"

// The extern is needed: a const object at namespace scope otherwise has internal linkage and would
// be a definition here. The files that define these tables must give them external linkage too, or
// the link fails.
extern const AI_tdst_CompiledTable kHeroCompiledTable;
extern const AI_tdst_CompiledTable kCameraCompiledTable;
extern const AI_tdst_CompiledTable kLevelsCompiledTable;
extern const AI_tdst_CompiledTable kEnemiesCompiledTable;
extern const AI_tdst_CompiledTable kBirdsCompiledTable;
extern const AI_tdst_CompiledTable kCompanionCompiledTable;
extern const AI_tdst_CompiledTable kEncountersCompiledTable;
extern const AI_tdst_CompiledTable kBossCompiledTable;
extern const AI_tdst_CompiledTable kBatsCompiledTable;
extern const AI_tdst_CompiledTable kClimbersCompiledTable;
extern const AI_tdst_CompiledTable kSmallCompiledTable;
extern const AI_tdst_CompiledTable kObjectsCompiledTable;
extern const AI_tdst_CompiledTable kRewindCompiledTable;
extern const AI_tdst_CompiledTable kFlowCompiledTable;

// The array carries no count, so the null has to stay last; a walk that stops there would miss a
// table listed after it. A new group needs a declaration and one entry. Holding just addresses,
// the array is ready before any dynamic initialiser runs.
const AI_tdst_CompiledTable* const AI_gapst_CompiledTables[] = {
    &kHeroCompiledTable,
    &kCameraCompiledTable,
    &kLevelsCompiledTable,
    &kEnemiesCompiledTable,
    &kBirdsCompiledTable,
    &kCompanionCompiledTable,
    &kEncountersCompiledTable,
    &kBossCompiledTable,
    &kBatsCompiledTable,
    &kClimbersCompiledTable,
    &kSmallCompiledTable,
    &kObjectsCompiledTable,
    &kRewindCompiledTable,
    &kFlowCompiledTable,
    &SCR_gst_DemoTable,
    &SCR_gst_DemoEffectsTable,
    &SCR_gst_DemoMoverTable,
    nullptr,
};
