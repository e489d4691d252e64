// Soldier S as the demo builder writes it, loaded with the demo world and run
// by the engine's world call at 60 frames a second: its spawner waits until
// the hero comes within 5 m, then copies the template, which is kept off
// under the floor; the copy starts with its skeleton and kit, and after a
// reset of the worlds (a reload) the template is still off, still holds its
// kit, and the spawner's next copy starts with its bones too. The copy
// leaves its idle as its action lets it and walks its first order. The hero
// is a target: aimed at at body height, and found by a blade swept across
// him.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "ai/AIhandles.h"
#include "ai/AIload.h"
#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFmessage.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFobjorient.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIFworld.h"
#include "anim/ACTkit.h"
#include "anim/ANIplayer.h"
#include "collision/COLquery.h"
#include "contentkit/HeroWriter.h"
#include "demo/DemoEnemies.h"
#include "demo/DemoHero.h"
#include "demo/DemoNavigation.h"
#include "engine/ENGine/ENGmain.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/WORld/WORworld.h"
#include "pc/TIMframe.h"
#include "sdk/ARRays/ARRlist.h"
#include "sdk/MATHs/MATHmatrix.h"
#include "scripts/encounters/managers/FightManagerProcs.h"
#include "scripts/encounters/spawners/SpawnerVars.h"
#include "scripts/enemies/EnemyCommon.h"
#include "scripts/enemies/soldier/VeshManDecide.h"
#include "scripts/enemies/soldier/VeshManVars.h"
#include "scripts/support/DemoScriptWorld.h"
#include "scripts/support/EnemyWorld.h"

namespace
{
using namespace encounters::spawners;
constexpr uint32_t kFightManagerKey = 0x08002717u;

using scrdemotest::Frames;
using scrdemotest::Reload;
using scrdemotest::Started;

OBJ_tdst_GameObject* Child(OBJ_tdst_GameObject* spawner)
{
    const Vars v(AI_InstanceOfObject(spawner));
    return v.Valid() ? AI2C_RefToObject(v.Get(ao_Children, 0)) : nullptr;
}

/// The hero steps to a point 3.5 m from the spawner and the frames run.
void HeroComesNear(WOR_tdst_World* world, OBJ_tdst_GameObject* hero)
{
    const MATH_tdst_Vector near{-1.0f, 1.0f, 0.0f};
    AI_EvalFunc_OBJSetPos_C(hero, &near);
    Frames(world, 3);
}

/// The copy the spawner made: the soldier model, its bones and kit, on the
/// spawner's spot facing the hero's start, its life and class the content's.
void ExpectSoldierS(OBJ_tdst_GameObject* s, OBJ_tdst_GameObject* fightManager)
{
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(enemy::HasModel(s, enemy::ModelOfHandle(AI_ResolveKey('*', enemy::kVeshManModelKey))));
    ANI_tdst_Anim* anim = ANI_GetAnim(s);
    ASSERT_NE(anim, nullptr);
    EXPECT_NE(anim->pst_ActionKit, nullptr);
    ASSERT_NE(anim->pst_Skeleton, nullptr);
    EXPECT_EQ(anim->pst_Skeleton->l_Count, contentkit::herobone::Count);
    const MATH_tdst_Vector& at = s->pst_Matrices->T;
    EXPECT_NEAR(at.x, demo::kSoldierStart[0], 0.05f);
    EXPECT_NEAR(at.y, demo::kSoldierStart[1], 0.05f);
    MATH_tdst_Vector sight{};
    AI_EvalFunc_OBJGetSight_C(s, &sight);
    const float dx = demo::kHeroStart[0] - demo::kSoldierStart[0], dy = demo::kHeroStart[1] - demo::kSoldierStart[1];
    EXPECT_NEAR(sight.x * dx + sight.y * dy, std::hypot(dx, dy), 0.01f) << "facing the hero's start";
    const enemy::soldier::Vars v(AI_InstanceOfObject(s));
    ASSERT_TRUE(v.Valid());
    EXPECT_EQ(v.Get(enemy::soldier::i_SoldierClass), 2);
    int32_t life = 0;
    Fight_Manager_fni_GetActorLife(fightManager, &life, s);
    EXPECT_EQ(life, 60);
}

/// The demo loaded and started, its log captured; the hero, S's spawner and
/// template, and the fight manager.
class ScriptDemoSoldier : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(demo.Load());
        log = std::make_unique<enemytest::LogCapture>();
        hero = demo.Object(demo::kHeroKey);
        spawner = demo.Object(demo::kSoldierSpawnerKey);
        shape = demo.Object(demo::kSoldierTemplateKey);
        fightManager = demo.Object(kFightManagerKey);
        ASSERT_TRUE(hero && spawner && shape && fightManager);
        Started();
    }
    /// The log so far, and how many of its lines hold the text.
    std::string Text() { return log->Text(); }
    size_t Count(const std::string& text) { return log->Count(text); }

    scrdemotest::DemoScriptWorld demo;
    std::unique_ptr<enemytest::LogCapture> log;
    OBJ_tdst_GameObject *hero = nullptr, *spawner = nullptr, *shape = nullptr, *fightManager = nullptr;
};

TEST_F(ScriptDemoSoldier, TheHeroWithin5mStartsTheSpawnerWhoseCopyStartsWithItsBones)
{
    // The hero at his start is 9.9 m away: a second passes without a copy,
    // the template off all along.
    Frames(demo.World(), 60);
    EXPECT_EQ(Child(spawner), nullptr);
    EXPECT_FALSE(OBJ_b_IsActive(shape));
    // The hero is known by his model: the fight manager reads his life.
    int32_t heroLife = 0;
    Fight_Manager_fni_GetActorLife(fightManager, &heroLife, hero);
    EXPECT_GT(heroLife, 0);

    HeroComesNear(demo.World(), hero);
    ASSERT_NO_FATAL_FAILURE(ExpectSoldierS(Child(spawner), fightManager));
    EXPECT_FALSE(OBJ_b_IsActive(shape));
    OBJ_tdst_GameObject* s = Child(spawner);
    Frames(demo.World(), 60);
    EXPECT_EQ(Child(spawner), s) << "one alive at a time: no second copy";
    const std::string text = Text();
    EXPECT_EQ(Count("AI demo: soldier spawner started"), 1u) << text;
    EXPECT_EQ(Count("a bone of the soldier is missing"), 0u) << text;
    EXPECT_EQ(Count("has no action kit"), 0u) << text;
    EXPECT_EQ(Count("unknown"), 0u) << text;
}

// Nothing in the soldier's own code lets its engage track leave the idle it
// starts in: its idle action runs the model's "track may be left" entry.
// Then it draws its weapons, takes the approach track and walks its first
// order towards the room loop's first waypoint.
TEST_F(ScriptDemoSoldier, TheCopyLeavesItsIdleByItsActionsEventAndWalksItsFirstOrder)
{
    // The game has run for a while when the hero comes near, as in play: the
    // soldier's delays count from game time 0, and a copy made in the first
    // second waits them out before it walks.
    Frames(demo.World(), 150);
    HeroComesNear(demo.World(), hero);
    OBJ_tdst_GameObject* s = Child(spawner);
    ASSERT_NE(s, nullptr);
    OBJ_tdst_GameObject* waypoint = demo.Object(demo::kFirstWaypointKey);
    ASSERT_NE(waypoint, nullptr);
    const auto apart = [&] {
        const MATH_tdst_Vector &a = s->pst_Matrices->T, &b = waypoint->pst_Matrices->T;
        return std::hypot(a.x - b.x, a.y - b.y);
    };
    const float before = apart();
    Frames(demo.World(), 60);
    const enemy::soldier::Vars v(AI_InstanceOfObject(s));
    ASSERT_TRUE(v.Valid());
    EXPECT_EQ(v.Get(enemy::soldier::b_Engaged), 1) << "the weapons drawn on its first engagement";
    const AI_tdst_Function* slot2 = AI_ValueToFunction(AI_InstanceOfObject(s)->aul_TrackFunctions[2]);
    ASSERT_NE(slot2, nullptr);
    EXPECT_EQ(slot2->ul_Key, enemy::soldier::kApproachTrackKey);
    EXPECT_EQ(AI_EvalFunc_ACTGetAction_C(s), 1) << "walking";
    EXPECT_LT(apart(), before - 0.5f) << "on its way to the waypoint";
}

// The soldier's tracks wait for the end of its attacks, reactions, side
// steps and death: each of those actions of its kit ends once played
// through, while its walk loops on. Its scripts are stopped so that only the
// kit plays.
TEST_F(ScriptDemoSoldier, TheKitsActionsThatDoNotLoopEndAndTheWalkLoopsOn)
{
    Frames(demo.World(), 2);
    HeroComesNear(demo.World(), hero);
    OBJ_tdst_GameObject* s = Child(spawner);
    ASSERT_NE(s, nullptr);
    s->ul_ControlFlags |= OBJ_C_ControlFlag_AIDisabled;
    struct Case
    {
        int32_t action;
        int frames;  ///< the action's length at 60 frames a second
        bool ends;
    };
    for (const Case c : {Case{19, 30, true}, Case{23, 30, true}, Case{140, 40, true}, Case{87, 90, true},
                         Case{1, 60, false}})
    {
        ACT_Action_Set(s, c.action, true, nullptr);
        Frames(demo.World(), c.frames + 5);
        EXPECT_EQ(AI_EvalFunc_ACTGetAction_C(s), c.action);
        EXPECT_EQ(AI_EvalFunc_ACTGetStateBit_C(s), c.ends ? 1 : 0) << "action " << c.action;
    }
}

TEST_F(ScriptDemoSoldier, AfterAReloadTheSpawnerStartsAgainAndItsNewCopyHasItsBones)
{
    Frames(demo.World(), 2);
    HeroComesNear(demo.World(), hero);
    ASSERT_NE(Child(spawner), nullptr);
    // The kit is shared: the template holds a reference, and the copy one
    // of its own.
    ACT_tdst_ActionKit* kit = ANI_GetAnim(shape)->pst_ActionKit;
    ASSERT_NE(kit, nullptr);
    EXPECT_EQ(kit->w_NbRefs, 2);
    Frames(demo.World(), 30);

    Reload();
    EXPECT_FALSE(OBJ_b_IsActive(shape)) << "the template stays off over the reset";
    // The copy went with the reset and gave back its own reference only: the
    // kit stays the template's for the next copy.
    EXPECT_EQ(ANI_GetAnim(shape)->pst_ActionKit, kit);
    EXPECT_EQ(kit->w_NbRefs, 1);
    // The spawner starts again (from its record, or the hero still near):
    // its new copy starts with its bones as the first did.
    Frames(demo.World(), 3);
    ASSERT_NO_FATAL_FAILURE(ExpectSoldierS(Child(spawner), fightManager));
    Frames(demo.World(), 30);
    const std::string text = Text();
    EXPECT_EQ(Count("a bone of the soldier is missing"), 0u) << text;
    EXPECT_EQ(Count("has no action kit"), 0u) << text;
}
bool Displayed(const WOR_tdst_World* world, const OBJ_tdst_GameObject* o)
{
    for (const ARR_tdst_ListNode* n = world->st_DisplayList.p_Head; n; n = n->p_Next)
        if (n->p_Value == o) return true;
    return false;
}

// The template waits under the floor out of the display list, so it is
// neither skinned nor drawn, over a reload too; each copy is shown.
TEST_F(ScriptDemoSoldier, TheTemplateIsNeverDisplayedWhileEachCopyIs)
{
    Frames(demo.World(), 2);
    EXPECT_FALSE(Displayed(demo.World(), shape));
    EXPECT_FALSE(OBJ_b_IsLinked(shape));
    HeroComesNear(demo.World(), hero);
    ASSERT_NE(Child(spawner), nullptr);
    EXPECT_TRUE(Displayed(demo.World(), Child(spawner)));

    Reload();
    Frames(demo.World(), 3);
    EXPECT_FALSE(Displayed(demo.World(), shape)) << "after the reset";
    EXPECT_FALSE(OBJ_b_IsLinked(shape));
    ASSERT_NE(Child(spawner), nullptr);
    EXPECT_TRUE(Displayed(demo.World(), Child(spawner)));
}

// The hero as the soldier's target: the fight manager aims at the middle of
// his body (his actor zone's centre, placed by his stance), and a blade swept
// across him there finds him through the query every weapon asks (the
// others' actor zone, custom bits 0 or 1); one swept above his head does not.
TEST_F(ScriptDemoSoldier, TheHeroIsAimedAtAtBodyHeightAndABladeSweptAcrossHimFindsHim)
{
    constexpr uint32_t kActorZone = 2, kCustomByte = 1, kFighterBits = 3;
    OBJ_tdst_GameObject* blade = demo.Object(demo::kHeroSwordKey);
    ASSERT_NE(blade, nullptr);
    // The frames store each zone object's matrix, which the sweep starts from.
    Frames(demo.World(), 3);
    const MATH_tdst_Vector at = OBJ_pst_GetAbsoluteMatrix(hero)->T;
    MATH_tdst_Vector aim{};
    Fight_Manager_fnv_GetActorAimPoint(fightManager, &aim, hero);
    EXPECT_NEAR(aim.x, at.x, 0.05f);
    EXPECT_NEAR(aim.y, at.y, 0.05f);
    EXPECT_GT(aim.z - at.z, 0.5f) << "above his feet";
    EXPECT_LT(aim.z - at.z, 1.5f) << "below his head";

    MATH_tdst_Matrix toBlade;
    MATH_InvertMatrix(&toBlade, OBJ_pst_GetAbsoluteMatrix(blade));
    const struct
    {
        float height;
        bool found;
    } cases[] = {{aim.z - at.z, true}, {2.4f, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE("a blade " + std::to_string(c.height) + " m up");
        // One metre across him, east to west, in the blade's own frame.
        const MATH_tdst_Vector east{at.x + 0.5f, at.y, at.z + c.height}, west{at.x - 0.5f, at.y, at.z + c.height};
        MATH_tdst_Vector p, q;
        MATH_TransformPoint(&p, &toBlade, &east);
        MATH_TransformPoint(&q, &toBlade, &west);
        OBJ_tdst_GameObject* met[8] = {};
        const uint32_t n =
            COL_CollectSwept(demo.World(), blade, &p, &q, kActorZone, kCustomByte, kFighterBits, 0, met, 8);
        EXPECT_EQ(std::count(met, met + n, hero), c.found ? 1 : 0);
    }
}

}  // namespace

// S's life in the demo logs no fault of its own: its first frame runs its
// per-frame track before its start has taken its head bone, its first order
// holds it before it has a behaviour, and when the world closes, S (a copy
// made during play) leaves while its spawner and the fight manager it
// reports to still stand.
TEST(ScriptDemoSoldierLog, TheSpawnTheFirstOrderAndTheWorldsCloseLogNoFault)
{
    auto demo = std::make_unique<scrdemotest::DemoScriptWorld>();
    ASSERT_NO_FATAL_FAILURE(demo->Load());
    enemytest::LogCapture log;
    OBJ_tdst_GameObject* hero = demo->Object(demo::kHeroKey);
    OBJ_tdst_GameObject* spawner = demo->Object(demo::kSoldierSpawnerKey);
    ASSERT_TRUE(hero && spawner);
    Started();
    Frames(demo->World(), 150);
    HeroComesNear(demo->World(), hero);
    OBJ_tdst_GameObject* s = Child(spawner);
    ASSERT_NE(s, nullptr);
    // Past its hold's wake time (at most a second): it walks its first order.
    Frames(demo->World(), 90);
    EXPECT_EQ(AI_EvalFunc_ACTGetAction_C(s), 1) << "walking";
    demo.reset();
    EXPECT_EQ(log.Count("AI demo: soldier copy registered"), 1u) << log.Text();
    for (const char* fault : {"Graphic object (Pelvis) is invalid", "a decision track waits without a behaviour track",
                              "no object of key 0x08002717"})
        EXPECT_EQ(log.Count(fault), 0u) << fault << "\n" << log.Text();
}
