// The variable blocks of the volley launcher, the actor launcher and the
// view pool against their table (data/launcher_layouts.tsv), and their
// registry rows (data/launcher_rows.tsv) each bound once in the program's
// tables.

#include <gtest/gtest.h>

#include "scripts/objects/ActorLauncherVars.h"
#include "scripts/objects/ViewPoolVars.h"
#include "scripts/objects/VolleyLauncherVars.h"
#include "scripts/support/VarLayouts.h"

namespace launcher_layouts_test
{
TEST(LauncherLayouts, EveryVariableAtItsPositionWithItsShape)
{
    const kootest::ModelLayouts models = {
        {"IO_VolleyLauncher", objects::volley::kVarTable},
        {"IO_ActorLauncher", objects::actorlauncher::kVarTable},
        {"IO_ViewPool", objects::viewpool::kVarTable},
    };
    kootest::ExpectLayoutsMatchTable(__FILE__, "launcher_layouts.tsv", models);
    EXPECT_EQ(objects::volley::kBufferSize, 1920u);
    EXPECT_EQ(objects::actorlauncher::kBufferSize, 120u);
    EXPECT_EQ(objects::viewpool::kBufferSize, 1116u);
}

TEST(LauncherLayouts, EachRowsKeyIsBoundOnceInTheProgramsTables)
{
    kootest::ExpectRowsBoundOnce(__FILE__, "launcher_rows.tsv", 12u, kootest::CountBindingsEverywhere);
}
}  // namespace launcher_layouts_test
