// The variable blocks of the rotating follower, the pull handle, the
// teleport gate, the rotating lever, the door, the hang trigger, the
// pressure plate and the trapeze trigger against their table
// (data/mechanism_layouts.tsv).

#include <gtest/gtest.h>

#include "scripts/encounters/objects/DoorVars.h"
#include "scripts/encounters/objects/HangTriggerVars.h"
#include "scripts/encounters/objects/PressurePlateVars.h"
#include "scripts/encounters/objects/PullHandleVars.h"
#include "scripts/encounters/objects/RotatingFollowerVars.h"
#include "scripts/encounters/objects/RotatingLeverVars.h"
#include "scripts/encounters/objects/TeleportGateVars.h"
#include "scripts/encounters/objects/TrapezeTriggerVars.h"
#include "scripts/support/VarLayouts.h"

namespace mechanism_layouts_test
{
TEST(MechanismLayouts, EveryVariableAtItsPositionWithItsShape)
{
    const kootest::ModelLayouts models = {
        {"IO_RotatingFollower", encounters::follower::kVarTable},
        {"IO_PullHandle", encounters::handle::kVarTable},
        {"IO_TeleportGate", encounters::gate::kVarTable},
        {"IO_RotatingLever", encounters::lever::kVarTable},
        {"IO_Door", encounters::door::kVarTable},
        {"IO_HangTrigger", encounters::hang::kVarTable},
        {"IO_PressurePlate", encounters::plate::kVarTable},
        {"IO_TrapezeTrigger", encounters::trapeze::kVarTable},
    };
    kootest::ExpectLayoutsMatchTable(__FILE__, "mechanism_layouts.tsv", models);
}
}  // namespace mechanism_layouts_test
