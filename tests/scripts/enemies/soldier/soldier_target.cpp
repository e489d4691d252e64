// The soldier's target geometry and situation, its combat status and the
// fight manager's questions answered by the soldier's model, and the
// neutral answers and reports of procedures given no soldier.

#include <gtest/gtest.h>

#include <string>

#include "ai/AIcompiled.h"
#include "ai/AIhandles.h"
#include "ai/AIpass.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFmessage.h"
#include "engine/WORld/WORworld.h"
#include "scripts/enemies/soldier/VeshManProcs.h"
#include "scripts/encounters/EncounterAliases.h"
#include "scripts/support/EnemyWorld.h"
#include "SoldierScene.h"

namespace soldier_target_test
{
using namespace enemy::soldier;
using enemytest::EnemyWorld;
using soldiertest::AddSpawner;
using soldiertest::LinkSpawner;

// Checks what a soldier knows about its target and what it answers when asked about itself. A
// content event writes state straight into the running soldier, such as a placement or a behaviour
// class, so a test can reach a situation without playing the fight that leads to it. The answers
// are then read from the soldier's own procedures and, for status, life, guard and team, through
// the fight manager. The last test calls procedures on objects that are no soldier and counts the
// reports they log.
constexpr uint32_t kLayout = 0x3d17f003u;
constexpr int32_t kLayoutEvent = 12;

TEST(VeshManTarget, TheSituationReadsAlternatelyAndTheSameTargetKeepsItsPlacement)
{
    EnemyWorld w;
    // The placement the layout would give (ring 3, a point at x 1.5).
    w.soldierModel.OnEvent(kLayoutEvent, kLayout,
                           {contentkit::Assign(i_LayoutIndex, 3),
                            contentkit::Assign(enemy::Var<enemy::VarType::F32>{v_PlacementPoint.offset}, 1.5f)});
    contentkit::EnemyModel c = contentkit::SoldierModel();
    c.Set(f_FrontFactor, 2.0f);
    c.Set(f_FrontBonus2, 7.0f);
    c.Set(f_CounterRollBase, 1.0f);
    w.AddSoldier(c, {0, 0, 0});
    // Actors look along -y: the one at +y faces the soldier.
    w.AddActor({0, 3, 0});
    // This actor stands to the side and serves only as a different target later on.
    w.AddActor({4, 0, 0});
    w.Load();
    w.Start();
    OBJ_tdst_GameObject* s = w.Soldier(0);
    OBJ_tdst_GameObject* facing = w.actors[0];
    // Setting the same target again flips the situation each time. The odd number of calls ends on
    // a 1, and the front factors below are checked in that state.
    const int32_t expected[] = {1, 0, 1};
    for (int32_t e : expected)
    {
        VeshMan_fnv_SetTarget(s, facing);
        EXPECT_EQ(w.S(0).Get(i_TargetSituation), e);
    }
    const Vars v = w.S(0);
    EXPECT_FLOAT_EQ(v.Get(f_AttackFactor), 2.0f) << "the front factor";
    // The base of 1 plus the second front bonus of 7.
    EXPECT_FLOAT_EQ(v.Get(f_CounterRollStep), 8.0f) << "base + the front's second factor";
    const MATH_tdst_Vector to = v.Get(v_ToTarget);
    EXPECT_FLOAT_EQ(to.y, 3.0f);
    // A unit direction pointing back from the target, while the vector to the target keeps its
    // full length of 3.
    EXPECT_FLOAT_EQ(v.Get(v_DirFromTarget).y, -1.0f);
    // The event has to follow the first VeshMan_fnv_SetTarget, because a new target resets the
    // placement. It writes ring 3 and, through a float variable at the vector's offset, only the x
    // of the placement point.
    AI_TriggerEvent(s, kLayoutEvent);
    VeshMan_fnv_SetTarget(s, facing);
    EXPECT_EQ(w.S(0).Get(i_LayoutIndex), 3) << "the same target keeps its ring";
    EXPECT_FLOAT_EQ(w.S(0).Get(v_PlacementPoint).x, 1.5f);
    VeshMan_fnv_SetTarget(s, w.actors[1]);
    EXPECT_EQ(w.S(0).Get(i_LayoutIndex), -1) << "a new target";
    EXPECT_FLOAT_EQ(w.S(0).Get(v_PlacementPoint).x, 0.0f);
    VeshMan_fnv_ClearTarget(s, 0);
    EXPECT_EQ(w.S(0).Get(o_Target), 0u);
    // The second target stood at (4, 0, 0), so an x of 0 shows that the vector was cleared with
    // the target.
    EXPECT_FLOAT_EQ(w.S(0).Get(v_ToTarget).x, 0.0f);
}

TEST(VeshManTarget, TheCombatStatusByEngagementClassFreezeAndTeleport)
{
    struct Case
    {
        bool spawner;
        // Without a linked spawner class 256 gives 64, with one it gives 2, and frozen it gives
        // 256. Id 80 decides over the class: classes 16 and 512 both give 512 with it, while class
        // 16 with id 0 gives 16.
        int32_t cls, frozen, id, status;
    } cases[] = {{false, 256, 0, 0, 64}, {true, 256, 0, 0, 2}, {true, 256, 1, 0, 256},
                 {true, 16, 0, 80, 512}, {true, 512, 0, 80, 512}, {true, 16, 0, 0, 16}};
    for (const Case& k : cases)
    {
        EnemyWorld w;
        w.soldierModel.OnEvent(kLayoutEvent, kLayout,
                               {contentkit::Assign(b_Engaged, 1), contentkit::Assign(b_WeaponsOut, 1),
                                contentkit::Assign(i_BehaviorClass, k.cls), contentkit::Assign(i_BehaviorId, k.id)});
        w.AddSoldier(contentkit::SoldierModel(), {0, 0, 0});
        // The spawner is added in every case and linked only where the case asks for it, so the
        // first two cases differ in nothing but the link.
        const size_t spawner = AddSpawner(w);
        w.Load();
        w.Start();
        OBJ_tdst_GameObject* s = w.Soldier(0);
        AI_TriggerEvent(s, kLayoutEvent);
        if (k.frozen) VeshMan_fnv_Freeze(s, 5.0f);
        if (k.spawner) LinkSpawner(w, 0, w.others.at(spawner));
        // No case expects -1, so a status that was never written fails the check.
        int32_t status = -1;
        VeshMan_fni_GetCombatStatus(s, &status);
        EXPECT_EQ(status, k.status) << k.cls << " " << k.frozen << " " << k.id;
        EXPECT_EQ(Fight_Manager_fni_GetActorCombatStatus(w.fightManager, s), k.status) << "the fight manager asks it";
        EXPECT_EQ(Fight_Manager_fni_GetActorAttackStatus(w.fightManager, s), k.status);
    }
}

TEST(VeshManServices, TheFightManagerAsksTheSoldierItsLifeTeamAndGuard)
{
    EnemyWorld w;
    contentkit::EnemyModel c = contentkit::SoldierModel();
    c.Set(i_ExtraLifeMax, 30);
    w.AddSoldier(c, {0, 0, 0});
    w.Load();
    w.Start();
    OBJ_tdst_GameObject* s = w.Soldier(0);
    // The extra life of 30 set in the content counts on top of the base 100 here, but not in the
    // next answer.
    EXPECT_EQ(Fight_Manager_fni_GetActorTotalLife(w.fightManager, s), 130) << "with its extra life";
    EXPECT_EQ(Fight_Manager_fni_GetActorLife(w.fightManager, s), 100) << "its base life";
    EXPECT_EQ(Fight_Manager_fni_GetActorGuardState(w.fightManager, s), 0);
    EXPECT_EQ(Fight_Manager_fnb_IsEnemy(w.fightManager, 2, s), 1) << "the hero's team";
    EXPECT_EQ(Fight_Manager_fnb_IsEnemy(w.fightManager, 1, s), 0) << "its own team";
    EXPECT_EQ(Fight_Manager_fnb_IsEnemy(w.fightManager, 1, w.world.hero), 1);
    EXPECT_EQ(Fight_Manager_fnb_IsEnemy(w.fightManager, 2, w.world.hero), 0);
    EXPECT_EQ(Fight_Manager_fni_GetActorCombatStatus(nullptr, s), 0) << "no fight manager";
    int32_t mask = 0;
    VeshMan_fni_GetDecisionMask(s, &mask);
    // The first value is what the soldier's start leaves in i_SpawnExtraFlags. Neither 4 nor 0x800
    // is part of it, so both bits are added and the mask is 0x190f.
    EXPECT_EQ(mask, 0x110b | 4 | 0x800) << "no alerted spawner";
}

TEST(VeshManServices, ProceduresGivenNoSoldierAnswerNothingAndSaySoOncePerLoad)
{
    enemytest::LogCapture log;
    {
        EnemyWorld w;
        w.AddSoldier(contentkit::SoldierModel(), {0, 0, 0});
        w.Load();
        w.Start();
        // Two objects and two passes make four wrong calls to each procedure, yet each may report
        // only once. The cast gives both list entries the same type, which the braced list needs.
        for (OBJ_tdst_GameObject* o : {static_cast<OBJ_tdst_GameObject*>(nullptr), w.world.caster})
            for (int pass = 0; pass < 2; ++pass)
            {
                // The 7 is neither neutral answer, so the checks prove that the procedure wrote 0
                // or -1 itself.
                int32_t out = 7;
                VeshMan_fni_GetLife(o, &out);
                EXPECT_EQ(out, 0);
                out = 7;
                VeshMan_fni_GetRegisteredAction(o, &out, 19);
                EXPECT_EQ(out, -1);
                VeshMan_fnv_SetTarget(o, w.world.hero);
                VeshMan_fnv_RequestAction(o, 16);
            }
        // A negative shape part is refused as a part above 5 is.
        VeshMan_fnv_HideShapePart(w.Soldier(0), -1, w.Soldier(0));
        // The object is a real soldier, so only the part number is refused. Two refusals still
        // leave a single report.
        VeshMan_fnv_HideShapePart(w.Soldier(0), 6, w.Soldier(0));
        // A new generation lets a procedure report again: the next VeshMan_fni_GetLife call brings
        // its count to 2, while VeshMan_fnv_SetTarget is not called again and stays at 1.
        ++WOR_gul_LoadGeneration;
        int32_t out = 0;
        VeshMan_fni_GetLife(nullptr, &out);
    }
    EXPECT_EQ(log.Count("VeshMan_fni_GetLife: not a soldier object"), 2u) << "once per load generation";
    EXPECT_EQ(log.Count("VeshMan_fnv_SetTarget: not a soldier object"), 1u);
    EXPECT_EQ(log.Count("VeshMan_fnv_HideShapePart: AI Error: Invalid Shape Selection"), 1u);
}
}  // namespace soldier_target_test
