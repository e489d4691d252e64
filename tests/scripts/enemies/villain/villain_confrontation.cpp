// The villain's confrontation: his hurt, command and cinematic messages
// through his message track, the phases driven by his actions' ends and his
// copies' reports, the copies he calls up, and his effect track's slots.

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "../bosscopy/BossScene.h"
#include "ai/AIhandles.h"
#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjflags.h"
#include "ai/functions/AIFobjposition.h"
#include "scripts/encounters/managers/FightManagerProcs.h"
#include "scripts/encounters/managers/FightManagerVars.h"
#include "scripts/enemies/villain/MorcadCommon.h"
#include "scripts/enemies/villain/MorcadProcs.h"
#include "scripts/enemies/villain/MorcadVars.h"
#include "scripts/encounters/EncounterAliases.h"

namespace villain_confrontation_test
{
using namespace enemy::villain;
using enemytest::kHeroKey;
namespace copy = enemy::bosscopy;
using Tune = std::function<void(contentkit::EnemyModel&, enemytest::EnemyWorld&)>;

/// Every action the villain plays ends after 10 frames; his idle loops.
std::vector<contentkit::EnemyAction> VillainActions()
{
    std::vector<contentkit::EnemyAction> a{{3, true}};
    // Phases and reactions move on when an action ends, so this length sets the pace of the tests.
    // At 10 frames an action, the 600 frames RunUntil allows by default cover about sixty actions
    // in a row.
    for (uint16_t n : {36, 41, 42, 43, 44, 45, 58, 59, 65, 66, 68, 69, 71, 72, 73, 74, 76, 77, 78, 80, 81, 82, 84,
                       85, 86, 89, 91, 92, 94, 95, 96})
        a.emplace_back(n, false, uint16_t(10));
    return a;
}

/// The villain (other object 1) with his message track in slot 0 and his
/// effect track in slot 2; his hero the hero, kit actor 0 his second
/// speaker, actor 1 the receiver of his defeat, actor 2 his copies' spawn
/// point; a copy (other object 0, not fighting) his copy template. Then the
/// test's changes.
struct Confrontation
{
    // The order of the calls matters. The three actors come first because the villain's content
    // names them by key. The copy template goes in before the villain, which makes it other object
    // 0 and him other object 1, the index Villain() reads. One frame has already run when the
    // constructor returns.
    explicit Confrontation(const Tune& tune = {})
    {
        for (float x : {6.0f, 7.0f, 3.0f}) w.AddActor({x, -6, 0});
        contentkit::EnemyModel c = contentkit::BossCopyModel();
        c.Set(copy::b_StartActive, 0);
        w.AddOther(c, contentkit::kBossCopyModelKey, {20, -20, 0}, 0.5f, bosstest::CopyActions());
        contentkit::EnemyModel m = contentkit::VillainModel();
        m.initTracks[0] = track::kMessages;
        m.initTracks[2] = track::kEffects;
        m.SetKey(o_Hero, kHeroKey);
        m.SetKey(o_Speaker, w.ActorKey(0));
        m.SetKey(o_DefeatReceiver, w.ActorKey(1));
        m.SetKey(o_CopySpawnPoint, w.ActorKey(2));
        m.SetKey(o_CopyTemplate, w.OtherKey(0));
        // The test's changes come after the defaults, so they win over them, and before AddOther,
        // so the villain is built from the changed content.
        if (tune) tune(m, w);
        w.AddOther(m, contentkit::kVillainModelKey, {-6, 6, 0}, 0.5f, VillainActions());
        w.Load();
        w.Frame();
    }
    OBJ_tdst_GameObject* Villain() const { return w.others.at(1); }
    // A fresh view of his variables is made at each call, so a condition handed to RunUntil sees
    // the values of the current frame.
    Vars M() const { return Vars(AI_InstanceOfObject(Villain())); }
    /// A message of the id and values 3 and 4 into the villain's box.
    void Send(int32_t id, int32_t value3, int32_t value4 = 0, OBJ_tdst_GameObject* sender = nullptr)
    {
        // The fields not set below stay zero. The message only goes into his box, and his message
        // track takes it when a frame runs, so the tests follow a Send with w.Frame() or RunUntil
        // before they look at the outcome.
        AI_tdst_Message m{};
        m.ul_Sender = AI_ObjectToValue(sender ? sender : w.world.hero);
        m.l_Id = id;
        m.l_Int1 = value3;
        m.l_Int2 = value4;
        AI_EvalFunc_MSGSend_C(Villain(), &m);
    }
    /// Frames until the condition holds (at most the count); answers whether it did.
    bool RunUntil(const std::function<bool()>& done, int frames = 600)
    {
        // The condition is tested before each frame: if it already holds, no frame runs and the
        // scene is left as it stands.
        for (int f = 0; f < frames; ++f)
        {
            if (done()) return true;
            w.Frame();
        }
        // One more test after the last frame, so a condition that comes true on exactly that frame
        // still counts.
        return done();
    }
    int32_t Hurt(int32_t kind = 4)
    {
        // The procedure is called directly, not through the message box, so its answer is there
        // without a frame. Starting from -1 shows up a call that writes no result, since the
        // answers expected here are 1 and 2.
        int32_t result = -1;
        AI_tdst_Message hit = bosstest::Hurt(w.world.hero, kind, 10.0f);
        Morcad_fni_ProcessHurtMessage(Villain(), &result, &hit);
        return result;
    }

    enemytest::EnemyWorld w;
};

bool HasMessage(OBJ_tdst_GameObject* o, int32_t id)
{
    const AI_tdst_Message* m = AI_EvalFunc_MSGFindId_C(o, id);
    return m && m->l_Id == id;
}

TEST(VillainConfrontation, HurtAnswersByVulnerabilityPhaseAndHitCount)
{
    // A row gives the state set before the hits, then the state expected after the last one.
    // Result 2 means only the shield answered, and 1 that the hit was taken. In phase 3 the third
    // hit turns status 128 into 8 and the fourth sets b_Defeated; in phase 6 the first hit already
    // does so, and the status stays 128.
    struct Case
    {
        const char* name;
        int32_t vulnerable, phase, hits;
        int32_t result, status, defeated;
        int32_t shield;
    };
    const Case cases[] = {
        {"not vulnerable: only the shield", 0, 6, 1, 2, 128, 0, 1},
        {"not vulnerable, four hits", 0, 3, 4, 2, 128, 0, 1},
        {"the window: one hit beats him", 1, 6, 1, 1, 128, 1, 0},
        {"elsewhere: two hits", 1, 3, 2, 1, 128, 0, 0},
        {"the third makes him a target", 1, 3, 3, 1, 8, 0, 0},
        {"the fourth beats him", 1, 3, 4, 1, 8, 1, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Confrontation s([&](contentkit::EnemyModel& m, enemytest::EnemyWorld&) {
            m.Set(b_Vulnerable, c.vulnerable);
            m.Set(i_Phase, c.phase);
            m.Set(i_CombatStatus, 128);
        });
        int32_t result = -1;
        // The kinds alternate, so four hits are of kinds 4, 1, 4, 1 and both kinds add to the same
        // tally. Only the last answer is kept for the check.
        for (int h = 0; h < c.hits; ++h) result = s.Hurt(h % 2 ? 1 : 4);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(s.M().Get(i_CombatStatus), c.status);
        EXPECT_EQ(s.M().Get(b_Defeated), c.defeated);
        EXPECT_EQ(s.M().Get(b_FxShield), c.shield);
    }
}

TEST(VillainConfrontation, AWeaponHitPlaysTheReactionOfItsSide)
{
    // The villain at (-6, 6) faces +x (his content's default sight is +y:
    // he is turned first); the sender stands ahead, to his left, behind.
    struct Case
    {
        // With direction 0 the sender's place decides: ahead or to the left gives action 41, to
        // the right or behind gives 42. Direction 1 gives 42 even though the sender stands ahead.
        const char* name;
        MATH_tdst_Vector from;
        int32_t direction, action;
    };
    const Case cases[] = {
        {"ahead", {0, 6, 0}, 0, 41},
        {"ahead, direction 1", {0, 6, 0}, 1, 42},
        {"to his left", {-6, 12, 0}, 0, 41},
        {"to his right", {-6, 0, 0}, 0, 42},
        {"behind", {-12, 6, 0}, 0, 42},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Confrontation s([](contentkit::EnemyModel& m, enemytest::EnemyWorld&) {
            m.Set(b_Vulnerable, 1);
            m.Set(i_Phase, 3);
            m.Set(v_Position, {-6, 6, 0});
            m.Set(v_Sight, {1, 0, 0});
        });
        OBJ_tdst_GameObject* sender = s.w.actors.at(0);
        // The sender is moved after the scene's first frame, and the hit follows with no frame
        // between, so the villain still faces +x when his side is worked out.
        AI_EvalFunc_OBJSetPos_C(sender, &c.from);
        int32_t result = -1;
        AI_tdst_Message hit = bosstest::Hurt(sender, 4, 10.0f, 0, c.direction);
        Morcad_fni_ProcessHurtMessage(s.Villain(), &result, &hit);
        EXPECT_EQ(result, 1);
        // The action is read without running a frame, because the hurt procedure sets the reaction
        // itself.
        EXPECT_EQ(AI_EvalFunc_ACTGetAction_C(s.Villain()), c.action);
    }
}

TEST(VillainConfrontation, InteractionsAreAcceptedByIdAndTheFrozenStatusOnlyAsATarget)
{
    struct Case
    {
        int32_t id, status, accepted;
        size_t reports;
    };
    // Id 6 is refused at status 128 and accepted at 8. Id 7 is refused without a word, while ids 3
    // and 12 are refused with a report.
    const Case cases[] = {{1, 128, 1, 0}, {2, 128, 1, 0}, {9, 128, 1, 0}, {6, 128, 0, 0},
                          {6, 8, 1, 0},   {7, 8, 0, 0},   {3, 8, 0, 1},   {12, 128, 0, 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.id);
        // The capture is opened before the scene is built, so a report made during loading would
        // be counted too.
        enemytest::LogCapture log;
        Confrontation s([&](contentkit::EnemyModel& m, enemytest::EnemyWorld&) { m.Set(i_CombatStatus, c.status); });
        EXPECT_EQ(Fight_Manager_fni_DispatchActionInteraction(s.w.fightManager, s.w.world.hero, s.Villain(), c.id),
                  c.accepted);
        // The fight manager's own dispatch reaches the same procedure.
        int32_t viaManager = -1;
        Fight_Manager_fni_DispatchActionInteraction(s.w.fightManager, &viaManager, s.w.world.hero, s.Villain(), c.id);
        EXPECT_EQ(viaManager, c.accepted);
        // Both dispatches have run in this scene by now, so the count of 1 for ids 3 and 12 covers
        // two refusals.
        EXPECT_EQ(log.Count("Unsupported interraction type"), c.reports) << "said once";
    }
}

TEST(VillainConfrontation, TheFightManagersHurtDispatchReachesHim)
{
    Confrontation s([](contentkit::EnemyModel& m, enemytest::EnemyWorld&) { m.Set(b_Vulnerable, 0); });
    AI_tdst_Message hit = bosstest::Hurt(s.w.world.hero, 4, 10.0f);
    // The manager passes on the villain's own answer: 2, as for a direct hit while he is not
    // vulnerable.
    EXPECT_EQ(Fight_Manager_fni_DispatchHurt(s.w.fightManager, s.Villain(), &hit), 2) << "the shield";
    EXPECT_EQ(s.M().Get(b_FxShield), 1);
}

TEST(VillainConfrontation, CopiesAreCalledUpMasteredNumberedAndTheFourthKeepsIndexThree)
{
    Confrontation s;
    std::vector<OBJ_tdst_GameObject*> copies;
    for (int n = 0; n < 4; ++n)
    {
        SCOPED_TRACE(n);
        // Message 2 with value 1 calls up a copy. It is made when the message is handled, so
        // o_Copy is read only after the next frame.
        s.Send(2, 1, 4);
        s.w.Frame();
        OBJ_tdst_GameObject* c = s.M().Object(o_Copy);
        ASSERT_NE(c, nullptr);
        for (OBJ_tdst_GameObject* earlier : copies) EXPECT_NE(c, earlier) << "a new copy each time";
        copies.push_back(c);
        const copy::Vars cv(AI_InstanceOfObject(c));
        EXPECT_EQ(cv.Object(copy::o_Master), s.Villain());
        // The index is the count as it stood before the call, and the count stops at 3. The four
        // copies get 0, 1, 2 and 3 while i_CopyCount reads 1, 2, 3 and 3.
        EXPECT_EQ(cv.Get(copy::i_CopyIndex), n < 3 ? n : 3);
        EXPECT_EQ(s.M().Get(i_CopyCount), std::min(n + 1, 3));
        EXPECT_EQ(s.M().Get(b_CopyDefeated), 0);
    }
    // The owner's command (value 3 = 550) changes nothing.
    s.Send(2, 550, 4);
    s.w.Frame();
    EXPECT_EQ(s.M().Object(o_Copy), copies.back());
}

TEST(VillainConfrontation, CinematicsFreezeHimStartTheFightAndTheSecondEndStartsTheEnding)
{
    Confrontation s;
    OBJ_tdst_GameObject* v = s.Villain();
    // In message 7, value 2 begins a cinematic and value 3 ends it. The beginning empties slots 1
    // and 3, and the first end fills them again.
    s.Send(7, 2);
    s.w.Frame();
    EXPECT_EQ(bosstest::Scene::Track(v, 1), nullptr);
    EXPECT_EQ(bosstest::Scene::Track(v, 3), nullptr);
    s.Send(7, 3);
    s.w.Frame();
    EXPECT_EQ(s.M().Get(i_CinematicEndCount), 1);
    EXPECT_NE(bosstest::Scene::Track(v, 1), nullptr) << "the per-frame track";
    EXPECT_NE(bosstest::Scene::Track(v, 3), nullptr) << "phase 0";
    EXPECT_EQ(s.M().Get(i_CombatStatus), 128);

    s.Send(7, 2);  // a later cinematic freezes him again
    s.w.Frame();
    EXPECT_EQ(bosstest::Scene::Track(v, 3), nullptr);
    s.Send(7, 3);
    s.w.Frame();
    EXPECT_EQ(s.M().Get(i_CinematicEndCount), 2);
    EXPECT_NE(bosstest::Scene::Track(v, 2), nullptr) << "the ending in slot 2";
    s.Send(7, 3);
    s.w.Frame();
    EXPECT_EQ(s.M().Get(i_CinematicEndCount), 2) << "a third end changes nothing";
}

TEST(VillainConfrontation, ARunThroughThePhasesWithThreeCopiesEndsInHisDefeat)
{
    Confrontation s;
    OBJ_tdst_GameObject* v = s.Villain();
    // The hero is the fight's layout target, whose engage flag he sets and clears.
    int32_t listed = 0;
    // The listing must succeed, or the engage flag read further down would say nothing about the
    // villain's doing.
    Fight_Manager_fnb_AddActor(s.w.fightManager, &listed, 2, s.w.world.hero);
    ASSERT_EQ(listed, 1);
    auto engaged = [&] {
        return encounters::fight::Vars(AI_InstanceOfObject(s.w.fightManager)).Get(encounters::fight::b_EngageDeclared);
    };
    auto phase = [&] { return s.M().Get(i_Phase); };
    auto step = [&] { return s.M().Get(i_Step); };
    s.Send(7, 3);  // the first cinematic's end starts the fight
    ASSERT_TRUE(s.RunUntil([&] { return phase() == 1; })) << "phase 0 plays its actions";
    EXPECT_EQ(s.M().Get(b_Introduced), 1);
    // Bit 0x200000 is set on an inactive object, so it has to be clear here.
    EXPECT_FALSE(AI_EvalFunc_OBJGetControlFlags_C(v) & 0x200000) << "he is active";

    struct CopyPhase
    {
        int32_t phase, awaitStep, next;
    };
    // The phases that need a copy are 1, 3 and 5. Phases 2 and 4 get no message from the test: the
    // wait at the top of the next round lets them play out by themselves.
    for (const CopyPhase& p : {CopyPhase{1, 2, 2}, CopyPhase{3, 6, 4}, CopyPhase{5, 1, 6}})
    {
        SCOPED_TRACE(p.phase);
        ASSERT_TRUE(s.RunUntil([&] { return phase() == p.phase && s.M().Get(b_AwaitingCopy) == 1; }));
        s.Send(2, 1, 4);  // a copy is called up
        s.w.Frame();
        OBJ_tdst_GameObject* c = s.M().Object(o_Copy);
        ASSERT_NE(c, nullptr);
        if (p.phase == 1)
        {
            EXPECT_EQ(step(), 2) << "the talk waits for the copy to engage";
            // Only phase 1 holds its talk at step 2 until a copy's weapon hit is reported. The
            // report raises b_CopyEngaged, and the next frame moves the step to 3.
            Morcad_fnv_OnWeaponHit(v, c);
            s.w.Frame();
            EXPECT_EQ(step(), 3);
        }
        // The copy attacks: his hit reaction, then the phase goes on.
        Morcad_fnv_NotifyAttack(v, c);
        // The report only raises b_ReactRequestA. After two frames the request has been taken and
        // the reaction is playing.
        s.w.Frame();
        s.w.Frame();
        EXPECT_EQ(s.M().Get(b_ReactRequestA), 0);
        // Each copy phase has its own reaction; the whole-number division gives 76 for phase 1, 77
        // for phase 3 and 78 for phase 5.
        EXPECT_EQ(AI_EvalFunc_ACTGetAction_C(v), 76 + (p.phase - 1) / 2);
        // The reaction has to run out before the death is reported, so that the next check can
        // show that an attack alone does not end the phase.
        ASSERT_TRUE(s.RunUntil([&] { return s.M().Get(b_ReactionDone) == 0; }));
        EXPECT_EQ(phase(), p.phase);
        Morcad_fnv_OnCopyDeath(v, c);
        ASSERT_TRUE(s.RunUntil([&] { return phase() == p.next; })) << "the beaten copy ends the phase";
        if (p.phase == 3)
        {
            EXPECT_EQ(s.M().Get(b_TauntPending), 0) << "the beaten copy cut the talk before the taunt";
        }
    }
    // Phase 6 makes him a target by itself, with the same status 8 that three hits bring
    // elsewhere. He becomes vulnerable only at step 2.
    EXPECT_EQ(s.M().Get(i_CombatStatus), 8);
    ASSERT_TRUE(s.RunUntil([&] { return step() == 2; }));
    EXPECT_EQ(s.M().Get(b_Vulnerable), 1);
    EXPECT_EQ(engaged(), 1) << "the hero marked";
    // One hit is enough in this phase. It marks him beaten at once, and the frame after it does
    // the rest: phase 7, status 0, the message and the release of the hero.
    EXPECT_EQ(s.Hurt(), 1);
    s.w.Frame();
    EXPECT_EQ(phase(), 7);
    EXPECT_EQ(s.M().Get(i_CombatStatus), 0);
    // Actor 1 is the one the scene put into o_DefeatReceiver.
    EXPECT_TRUE(HasMessage(s.w.actors.at(1), 110)) << "his defeat is signalled";
    EXPECT_EQ(engaged(), 0) << "then released";
}

TEST(VillainConfrontation, AMissedWindowGoesBackToPhaseFiveAndAwaitsAFurtherCopy)
{
    Confrontation s;
    OBJ_tdst_GameObject* v = s.Villain();
    s.Send(7, 3);
    // No weapon hit or attack is reported in this run. The copies' deaths alone carry him on, even
    // out of phase 1, where the talk would otherwise wait for the copy to engage.
    for (int32_t next : {2, 4, 6})
    {
        ASSERT_TRUE(s.RunUntil([&] { return s.M().Get(b_AwaitingCopy) == 1; }, 900));
        s.Send(2, 1, 4);
        s.w.Frame();
        // The copy is looked up after the frame that made it; before that frame o_Copy would not
        // yet hold the new one.
        Morcad_fnv_OnCopyDeath(v, s.M().Object(o_Copy));
        ASSERT_TRUE(s.RunUntil([&] { return s.M().Get(i_Phase) == next; }, 900));
    }
    ASSERT_TRUE(s.RunUntil([&] { return s.M().Get(i_Step) == 2; }));
    EXPECT_EQ(s.M().Get(b_Vulnerable), 1);
    // 60 * 16 is 960 frames, 16 seconds at 60 frames a second, one more than the window lasts. The
    // default of 600 would give up after 10.
    ASSERT_TRUE(s.RunUntil([&] { return s.M().Get(i_Step) == 3; }, 60 * 16)) << "15 s pass";
    EXPECT_EQ(s.M().Get(b_Vulnerable), 0);
    EXPECT_EQ(s.Hurt(), 2) << "closed: only the shield";
    // He falls back to phase 5 alone, not to the start, and gives up his target status until a
    // further copy is beaten.
    ASSERT_TRUE(s.RunUntil([&] { return s.M().Get(i_Phase) == 5; }));
    EXPECT_EQ(s.M().Get(i_CombatStatus), 0);
    ASSERT_TRUE(s.RunUntil([&] { return s.M().Get(b_AwaitingCopy) == 1; }));
    EXPECT_EQ(s.M().Get(b_Defeated), 0);
}

TEST(VillainEffects, AOneShotFiresOnceAndClearsItsTriggerAFiredOneOnlyClears)
{
    Confrontation s;
    OBJ_tdst_GameObject* v = s.Villain();
    Morcad_fnv_StartFxShield(v);
    // The first frame sees the trigger with the guard not yet at 100: it fires and sets the guard,
    // but leaves the trigger up. The second frame finds the guard at 100 and only lowers the
    // trigger.
    s.w.Frame();
    EXPECT_EQ(s.M().Get(i_FxShieldGuard), 100) << "fired";
    EXPECT_EQ(s.M().Get(b_FxShield), 1);
    s.w.Frame();
    EXPECT_EQ(s.M().Get(b_FxShield), 0) << "cleared the next frame";

    // The clash re-arms its guard each time it is raised.
    Morcad_fnv_NotifyClash(v, nullptr);
    s.w.Frame();
    EXPECT_EQ(s.M().Get(b_ClashSparkGuard), 100);
    s.w.Frame();
    EXPECT_EQ(s.M().Get(b_ClashSparkTrigger), 0);
    Morcad_fnv_NotifyClash(v, nullptr);
    // Read before any frame runs, so it is NotifyClash itself that puts the guard back from 100 to
    // 0. Without that the next frame would only clear the trigger.
    EXPECT_EQ(s.M().Get(b_ClashSparkGuard), 0);
    s.w.Frame();
    EXPECT_EQ(s.M().Get(b_ClashSparkGuard), 100) << "fired again";
}

TEST(VillainEffects, TheHeadGlowRunsItsCourseOnceAndTheFadeStartsWhereTheLastOneEnded)
{
    Confrontation s;
    OBJ_tdst_GameObject* v = s.Villain();
    Morcad_fnv_StartFxCommand2(v);
    s.w.Frame();
    s.w.Frame();
    // The step is kept to compare with after the second start. No frame runs between the two
    // reads, so a restart would show as a changed value.
    const int32_t running = s.M().Get(i_FxCommand2Step);
    EXPECT_GT(running, 0) << "under way";
    Morcad_fnv_StartFxCommand2(v);
    EXPECT_EQ(s.M().Get(i_FxCommand2Step), running) << "raised again while it runs: nothing new";
    ASSERT_TRUE(s.RunUntil([&] { return s.M().Get(b_FxCommand2) == 0; }, 240));
    EXPECT_EQ(s.M().Get(i_FxCommand2Step), 100);

    // The fade: from 0 it takes a second; raised again it ends at once.
    Morcad_fnv_ResetMaterials(v);
    int frames = 0;
    // The cap of 120 frames keeps a fade that never reaches step 2 from hanging the test.
    while (s.M().Get(i_FadeStep) < 2 && frames < 120)
    {
        s.w.Frame();
        ++frames;
    }
    // A second is 60 frames; the bound of 55 leaves a few for the steps at either end.
    EXPECT_GE(frames, 55);
    ASSERT_TRUE(s.RunUntil([&] { return s.M().Get(b_FadeTrigger) == 0; }, 10));
    Morcad_fnv_ResetMaterials(v);
    s.w.Frame();
    // A single frame is enough this time, against some sixty for the first fade, because the fade
    // goes on from the layer's present value.
    EXPECT_EQ(s.M().Get(i_FadeStep), 2) << "the layer value is still at its end";
}

TEST(VillainEffects, TheFadesEndHidesTheCopyAndForgetsIt)
{
    Confrontation s;
    s.Send(2, 1, 4);
    s.w.Frame();
    // The pointer is kept here because o_Copy is cleared when the fade ends, and the copy's flags
    // are still to be read after that.
    OBJ_tdst_GameObject* c = s.M().Object(o_Copy);
    ASSERT_NE(c, nullptr);
    Morcad_fnv_OnCopyDeath(s.Villain(), c);
    // The reported death starts the fade, which lasts about a second, so 120 frames leave ample
    // room.
    ASSERT_TRUE(s.RunUntil([&] { return s.M().Get(b_FadeTrigger) == 0; }, 120));
    EXPECT_EQ(s.M().Get(o_Copy), 0u);
    EXPECT_TRUE(AI_EvalFunc_OBJGetControlFlags_C(c) & 0x200000) << "made inactive";
}
}  // namespace villain_confrontation_test
