// The fight manager's answers about an actor by its model, on the
// companion's world (the hero, the companion and a kit actor of no model
// the fight manager knows).

#include <gtest/gtest.h>

#include "scripts/encounters/managers/FightManagerProcs.h"
#include "scripts/support/CompanionWorld.h"

namespace actor_dispatch_test
{
using companiontest::CompanionWorld;

TEST(ActorDispatch, PriorityIsTheCompanionsAloneAndAnUnknownModelIsReported)
{
    enemytest::LogCapture log;
    {
        CompanionWorld w;
        w.e.AddActor({3, 3, 0});
        w.Load();
        OBJ_tdst_GameObject* fm = w.e.fightManager;
        struct Case
        {
            const char* who;
            OBJ_tdst_GameObject* actor;
            int32_t priority;
        } cases[] = {{"hero", w.hero(), 0}, {"companion", w.c, 128}, {"kit actor", w.e.actors[0], 0}, {"none", nullptr, 0}};
        for (const Case& c : cases)
        {
            int32_t out = -1;
            GetActorPriority(fm, &out, c.actor);
            EXPECT_EQ(out, c.priority) << c.who;
        }
    }
    EXPECT_GE(log.Count("GetActorPriority: Unknown actor model to use"), 1u);
}
}  // namespace actor_dispatch_test
