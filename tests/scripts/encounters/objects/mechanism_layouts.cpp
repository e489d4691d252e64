// The variable blocks of the rotating follower, the pull handle and the
// teleport gate against their table (data/mechanism_layouts.tsv).

#include <gtest/gtest.h>

#include "scripts/encounters/objects/PullHandleVars.h"
#include "scripts/encounters/objects/RotatingFollowerVars.h"
#include "scripts/encounters/objects/TeleportGateVars.h"
#include "scripts/support/VarLayouts.h"

namespace mechanism_layouts_test
{
TEST(MechanismLayouts, EveryVariableAtItsPositionWithItsShape)
{
    const kootest::ModelLayouts models = {
        {"IO_RotatingFollower", encounters::follower::kVarTable},
        {"IO_PullHandle", encounters::handle::kVarTable},
        {"IO_TeleportGate", encounters::gate::kVarTable},
    };
    kootest::ExpectLayoutsMatchTable(__FILE__, "mechanism_layouts.tsv", models);
}
}  // namespace mechanism_layouts_test
