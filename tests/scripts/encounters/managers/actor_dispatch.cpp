// The fight manager's answers about an actor by its model, on the
// companion's world (the hero, the companion, a soldier, the villain,
// model D and a kit actor of no model the fight manager knows).

#include <gtest/gtest.h>

#include "ai/AIhandles.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFobjflags.h"
#include "ai/functions/AIFobjposition.h"
#include "scripts/companion/TalweProcs.h"
#include "scripts/companion/TalweVars.h"
#include "scripts/encounters/managers/FightManagerProcs.h"
#include "scripts/enemies/EnemyCommon.h"
#include "scripts/enemies/small/CompanionLinksProcs.h"
#include "scripts/enemies/soldier/VeshManVars.h"
#include "scripts/hero/HeroVars.h"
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

TEST(ActorDispatch, EachModelAnswersFromItsOwnValuesAndUnknownModelsGetTheDefault)
{
    enemytest::LogCapture log;
    {
        CompanionWorld w;
        w.e.AddActor({3, 3, 0});
        contentkit::EnemyModel soldier = contentkit::SoldierModel();
        soldier.Set(enemy::soldier::i_ExtraLifeMax, 30);
        w.e.AddSoldier(soldier, {-3, 3, 0});
        // The villain and model D keep no life of their own: the manager answers for them.
        const size_t morcadIndex = w.e.AddOther(contentkit::EnemyModel{}, enemy::kMorcadModelKey, {3, -3, 0});
        const size_t modelDIndex = w.e.AddOther(contentkit::EnemyModel{}, 0x3300116du, {-3, -3, 0});
        w.Load();
        // The soldier's start gives it its life and extra life from their maxima.
        w.e.Start();
        OBJ_tdst_GameObject *fm = w.e.fightManager, *vesh = w.e.Soldier(0), *kit = w.e.actors[0];
        OBJ_tdst_GameObject *morcad = w.e.others.at(morcadIndex), *modelD = w.e.others.at(modelDIndex);
        const int32_t base = w.e.S(0).Get(enemy::soldier::i_Life), extra = w.e.S(0).Get(enemy::soldier::i_ExtraLife);
        ASSERT_GT(base, 0);
        ASSERT_GT(extra, 0) << "from the content";
        const int32_t heroLife = hero::Vars(AI_InstanceOfObject(w.hero())).Get(hero::mi_Life);
        const int32_t herFlag = talwe::Vars(AI_InstanceOfObject(w.c)).Get(talwe::i_DeathFlag);
        struct Case
        {
            const char* who;
            OBJ_tdst_GameObject* actor;
            int32_t life, health, priority;
        } cases[] = {
            {"none", nullptr, 0, 0, 0},
            {"hero", w.hero(), heroLife, 0, 0},
            {"companion", w.c, herFlag, 0, 128},
            {"soldier: life with its extra life, health without", vesh, base + extra, base, 0},
            {"kit actor", kit, 0, 0, 0},
            {"villain: alive, no health", morcad, 1, 0, 0},
            {"model D", modelD, 100, 100, 0},
        };
        for (const Case& c : cases)
        {
            int32_t life = -1, health = -1, priority = -1, status = -1;
            Fight_Manager_fni_GetActorLife(fm, &life, c.actor);
            Fight_Manager_fni_GetActorHealth(fm, &health, c.actor);
            GetActorPriority(fm, &priority, c.actor);
            EXPECT_EQ(life, c.life) << c.who;
            EXPECT_EQ(health, c.health) << c.who;
            EXPECT_EQ(priority, c.priority) << c.who;
            if (c.actor != vesh && c.actor != morcad)
            {
                Fight_Manager_fni_GetActorCombatStatus(fm, &status, c.actor);
                EXPECT_EQ(status, 0) << c.who;
            }
        }

        // A message to the companion is a plain send that answers 1.
        companiontest::MessageProbe her(w.c);
        her.Clear();
        AI_tdst_Message m{};
        m.l_Id = 4242;
        int32_t out = -1;
        Fight_Manager_fnb_DeliverToActor(fm, &out, w.c, &m);
        EXPECT_EQ(out, 1);
        EXPECT_EQ(her.Count(4242), 1);

        // Interactions: never the hero, never an actor whose AI is off.
        Fight_Manager_fni_DispatchActionInteraction(fm, &out, w.c, w.hero(), 6);
        EXPECT_EQ(out, 0);
        AI_EvalFunc_OBJSetControlFlags_C(vesh, 0, 0x40000);
        Fight_Manager_fni_DispatchActionInteraction(fm, &out, w.hero(), vesh, 6);
        EXPECT_EQ(out, 0) << "a soldier without AI";
        Fight_Manager_fnb_DeliverToActor(fm, &out, vesh, &m);
        EXPECT_EQ(out, 0);
        MATH_tdst_Vector aim{9, 9, 9};
        Fight_Manager_fnv_GetActorAimPoint(fm, &aim, kit);
        EXPECT_EQ(aim.x == 0 && aim.y == 0 && aim.z == 0, true) << "an unknown model aims nowhere";
        // The hero is aimed at where he stands; on the ground he plays no
        // combat move, and the companion's move is her combat priority
        // (not 0 once she fights).
        MATH_tdst_Vector heroAt{}, heroAim{9, 9, 9};
        AI_EvalFunc_OBJGetPos_C(w.hero(), &heroAt);
        Fight_Manager_fnv_GetActorAimPoint(fm, &heroAim, w.hero());
        EXPECT_FLOAT_EQ(heroAim.x, heroAt.x);
        EXPECT_FLOAT_EQ(heroAim.y, heroAt.y);
        EXPECT_FLOAT_EQ(heroAim.z, heroAt.z);
        int32_t move = -1, herPriority = -2;
        Fight_Manager_fni_GetActorCombatMove(fm, &move, w.hero());
        EXPECT_EQ(move, 0);
        Talwe_fnv_JoinCombat(w.c, 79);
        Talwe_fni_GetCombatPriority(w.c, &herPriority);
        EXPECT_GT(herPriority, 0);
        Fight_Manager_fni_GetActorCombatMove(fm, &move, w.c);
        EXPECT_EQ(move, herPriority);
    }
    const std::string text = log.Text();
    EXPECT_NE(text.find("Fight_Manager_fni_GetActorLife: AI Error: Unknown actor model to use"), std::string::npos);
    EXPECT_NE(text.find("Error. No Kaelor intearction allowed"), std::string::npos);
}
TEST(ActorDispatch, TheValueFormsAnswerAsTheDispatchAndNothingWithoutTheManagerOrTheActor)
{
    // A soldier out of the fight (status 64: no spawner), the companion and
    // a kit actor of no known model, asked as other scripts ask: the combat
    // status, interaction 6, a hit message.
    enemytest::LogCapture log;
    CompanionWorld w;
    w.e.AddActor({3, 3, 0});
    w.e.AddSoldier(contentkit::SoldierModel(), {-3, 3, 0});
    w.Load();
    w.e.Start();
    OBJ_tdst_GameObject *fm = w.e.fightManager, *vesh = w.e.Soldier(0), *kit = w.e.actors[0];
    companiontest::MessageProbe her(w.c);
    her.Clear();
    AI_tdst_Message m{};
    m.l_Id = 4242;
    struct Case
    {
        const char* who;
        OBJ_tdst_GameObject *manager, *actor;
    } cases[] = {
        {"the soldier", fm, vesh}, {"the companion", fm, w.c}, {"a kit actor", fm, kit},
        {"no manager", nullptr, w.c}, {"no actor", fm, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.who);
        int32_t status = -1, interaction = -1;
        if (c.manager && c.actor)
        {
            Fight_Manager_fni_GetActorCombatStatus(c.manager, &status, c.actor);
            Fight_Manager_fni_DispatchActionInteraction(c.manager, &interaction, w.hero(), c.actor, 6);
        }
        else
            status = interaction = 0;
        EXPECT_EQ(Fight_Manager_fni_GetActorCombatStatus(c.manager, c.actor), status);
        EXPECT_EQ(Fight_Manager_fni_DispatchActionInteraction(c.manager, w.hero(), c.actor, 6), interaction);
    }
    EXPECT_EQ(Fight_Manager_fni_GetActorCombatStatus(fm, vesh), 64) << "the soldier's own status";
    // A hit reaches the companion only through a manager, as a plain send.
    EXPECT_EQ(Fight_Manager_fni_DeliverHit(nullptr, w.c, m), 0);
    EXPECT_EQ(her.Count(4242), 0);
    EXPECT_EQ(Fight_Manager_fni_DeliverHit(fm, w.c, m), 1);
    EXPECT_EQ(her.Count(4242), 1);
    EXPECT_EQ(Fight_Manager_fni_DeliverHit(fm, nullptr, m), 0);
}

}  // namespace actor_dispatch_test
