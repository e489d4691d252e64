// The villain's procedures that other models call: his copies' reports, a
// copy's death reaching him through its death track, his activation with
// the actor and fight managers, and his combat status as the fight manager
// reads it.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "../bosscopy/BossScene.h"
#include "ai/AIhandles.h"
#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjflags.h"
#include "scripts/enemies/villain/MorcadProcs.h"
#include "scripts/enemies/villain/MorcadVars.h"
#include "scripts/encounters/EncounterAliases.h"

namespace villain_test
{
using namespace enemy::villain;
using enemytest::kHeroKey;
namespace copy = enemy::bosscopy;
using Tune = std::function<void(contentkit::EnemyModel&, enemytest::EnemyWorld&)>;

/// The villain (other object 0) with his content: the second speaker is kit
/// actor 0, his staff and prop actors 1 and 2 (when staffed), the hero his
/// hero; the fade, glow and spark steps and guard left running, combat
/// status 128, a taunt pending; then the test's changes. With a copy: a copy of him (other object 1)
/// two metres from the hero, its master the villain.
struct VillainScene
{
    // The villain is added before the copy, so his key exists when the copy's master is set, and
    // the indexes are fixed: he is other object 0, the copy 1.
    explicit VillainScene(bool withCopy = false, bool staffed = true, const Tune& tune = {})
    {
        for (float x : {6.0f, 7.0f, 8.0f}) w.AddActor({x, -6, 0});
        contentkit::EnemyModel m = contentkit::VillainModel();
        m.SetKey(o_Speaker, w.ActorKey(0));
        // The staff is the only thing left out when not staffed. The prop is set either way, so a
        // test can see whether it follows him without one.
        if (staffed) m.SetKey(o_Staff, w.ActorKey(1));
        m.SetKey(o_Prop, w.ActorKey(2));
        m.SetKey(o_Hero, kHeroKey);
        m.Set(i_CombatStatus, 128);
        // These values differ from what the reports write, so that a reset can be seen: the glow
        // step goes from 7 to 0, the spark guard and the taunt from 1 to 0, the fade step from 4
        // to 0.
        m.Set(i_FadeStep, 4);
        m.Set(i_FxHitGlowStep, 7);
        m.Set(b_ClashSparkGuard, 1);
        m.Set(b_TauntPending, 1);
        if (tune) tune(m, w);
        // Action 45 lasts 20 frames; the ending test measures its wait against this length.
        w.AddOther(m, contentkit::kVillainModelKey, {-6, 6, 0}, 0.5f, {{3, true}, {45, false, 20}});
        if (withCopy)
        {
            contentkit::EnemyModel c = contentkit::BossCopyModel();
            c.SetKey(copy::o_Master, w.OtherKey(0));
            w.otherBodies = true;
            w.AddOther(c, contentkit::kBossCopyModelKey, {0, 2, 0}, 0.5f, bosstest::CopyActions());
            w.otherBodies = false;
        }
        w.Load();
        w.Frame();
    }
    OBJ_tdst_GameObject* Villain() const { return w.others.at(0); }
    Vars M() const { return Vars(AI_InstanceOfObject(Villain())); }
    /// Every variable of the layout, by name, as its words stand.
    std::map<std::string, std::vector<uint32_t>> Snapshot() const
    {
        std::map<std::string, std::vector<uint32_t>> out;
        const uint8_t* block = AI_InstanceOfObject(Villain())->puc_Variables;
        for (const enemy::VarRow& r : kVarTable)
        {
            // A row runs from its offset to its end in bytes, so a vector of 12 bytes gives three
            // words. The raw words are compared, which makes the check exact for floats as well.
            std::vector<uint32_t> words((enemy::RowEnd(r) - r.offset) / 4);
            std::memcpy(words.data(), block + r.offset, words.size() * 4);
            out[r.name] = words;
        }
        return out;
    }

    enemytest::EnemyWorld w;
};

/// A message of id 110 waits in the object's box.
bool HasEndMessage(OBJ_tdst_GameObject* o)
{
    const AI_tdst_Message* m = AI_EvalFunc_MSGFindId_C(o, 110);
    return m && m->l_Id == 110;
}

bool Inactive(OBJ_tdst_GameObject* o)
{
    // The comparison gives a plain bool, which the tests can set directly against another one such
    // as staffed.
    return (AI_EvalFunc_OBJGetControlFlags_C(o) & 0x200000) != 0;
}

TEST(VillainProcs, EachCopyReportChangesOnlyItsOwnVariables)
{
    using Proc = void (*)(OBJ_tdst_GameObject*, OBJ_tdst_GameObject*);
    struct Case
    {
        const char* name;
        Proc proc;
        std::map<std::string, uint32_t> changed;
    };
    // Each row names the variables its report may write, with their values afterwards. Any
    // variable of the layout not named must keep its words.
    const Case cases[] = {
        {"attack", Morcad_fnv_NotifyAttack, {{"b_ReactRequestA", 1}}},
        {"strike", Morcad_fnv_NotifyStrike, {{"b_ReactRequestB", 1}}},
        {"copy hurt", Morcad_fnv_NotifyCopyHurt, {{"b_FxHitGlow", 1}, {"i_FxHitGlowStep", 0}, {"b_ReactRequestC", 1}}},
        {"clash", Morcad_fnv_NotifyClash, {{"b_ClashSparkTrigger", 1}, {"b_ClashSparkGuard", 0}}},
        {"weapon hit", Morcad_fnv_OnWeaponHit, {{"b_CopyEngaged", 1}, {"b_TauntPending", 0}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        VillainScene s;
        // No frame runs between the two snapshots, so a difference can only come from the
        // procedure called.
        const auto before = s.Snapshot();
        c.proc(s.Villain(), s.w.actors.at(0));
        const auto after = s.Snapshot();
        for (const auto& [name, words] : after)
        {
            const auto it = c.changed.find(name);
            if (it == c.changed.end())
            {
                EXPECT_EQ(words, before.at(name)) << name << " left alone";
            }
            else
            {
                // The variables named in the table are flags and counters, so their first word is
                // the whole value.
                EXPECT_EQ(words.at(0), it->second) << name;
            }
        }
    }
}

TEST(VillainProcs, TheTauntIsTakenByTheFirstHitOnlyAndOtherObjectsAreRefused)
{
    VillainScene s;
    // The reporting object may be null: the hit is still recorded.
    Morcad_fnv_OnWeaponHit(s.Villain(), nullptr);
    EXPECT_EQ(s.M().Get(b_TauntPending), 0);
    Morcad_fnv_OnWeaponHit(s.Villain(), nullptr);
    EXPECT_EQ(s.M().Get(b_TauntPending), 0) << "not raised again by a hit";
    EXPECT_EQ(s.M().Get(b_CopyEngaged), 1);

    enemytest::LogCapture log;
    OBJ_tdst_GameObject* actor = s.w.actors.at(0);
    Morcad_fnv_NotifyAttack(actor, nullptr);
    Morcad_fnv_SetActive(actor, 0);
    EXPECT_FALSE(Inactive(actor)) << "an actor is no villain";
    // Each of the two calls on the actor is reported once and changes nothing.
    EXPECT_EQ(log.Count("not a villain object"), 2u);
}

TEST(VillainProcs, ACopysDeathMarksItBeatenAndRestartsTheFade)
{
    VillainScene s(true);
    OBJ_tdst_GameObject* copy = s.w.others.at(1);
    OBJ_tdst_GameObject* hero = s.w.world.hero;
    int32_t taken = -1;
    AI_tdst_Message lethal = bosstest::Hurt(hero, 4, 40.0f);
    Morcad_Boss_fni_ProcessHurtMessage(copy, &taken, &lethal);
    s.w.Frame();
    AI_tdst_Message kill = bosstest::Hurt(hero, 4, 5.0f);
    Morcad_Boss_fni_ProcessHurtMessage(copy, &taken, &kill);
    // Both hits have been processed, yet the villain knows nothing. The hurt procedure does not
    // tell him; the report comes from the copy's death track, which needs the frames run next.
    EXPECT_EQ(s.M().Get(b_CopyDefeated), 0) << "not before its death track runs";
    for (int f = 0; f < 3; ++f) s.w.Frame();

    EXPECT_EQ(s.M().Get(b_CopyDefeated), 1);
    EXPECT_EQ(s.M().Get(b_FadeTrigger), 1);
    // The scene set this step to 4, so 0 shows that the fade was started afresh.
    EXPECT_EQ(s.M().Get(i_FadeStep), 0);
}

TEST(VillainProcs, ActivationSwitchesHimAndHisStaffAndLeavesTheManagersOnlyWhileFightersCount)
{
    for (bool staffed : {true, false})
    {
        SCOPED_TRACE(staffed ? "staffed" : "without a staff");
        VillainScene s(false, staffed);
        OBJ_tdst_GameObject* villain = s.Villain();
        OBJ_tdst_GameObject* prop = s.w.actors.at(2);
        auto listed = [&] {
            for (OBJ_tdst_GameObject* o : s.w.Listed(1))
                if (o == villain) return true;
            return false;
        };

        OBJ_tdst_GameObject* fight = s.w.fightManager;
        ASSERT_NE(fight, nullptr);
        // Counts are checked relative to this one, as the scene may already have fighters of its
        // own.
        const int32_t before = Fight_Manager_fni_GetFighterCount(fight);
        Morcad_fnv_SetActive(villain, 1);
        EXPECT_FALSE(Inactive(villain));
        EXPECT_TRUE(listed());
        ASSERT_EQ(Fight_Manager_fni_GetFighterCount(fight), before + 1) << "he counts as a fighter";

        // The fight was ended around him: no fighter is counted any more.
        Fight_Manager_fnv_RemoveFighters(fight, before + 1);
        // With the count at 0 he is switched off but not taken out of the managers; taking him out
        // regardless would push the count below zero.
        Morcad_fnv_SetActive(villain, 0);
        EXPECT_TRUE(Inactive(villain));
        EXPECT_EQ(Inactive(prop), staffed) << "the prop follows only with a staff";
        EXPECT_EQ(Inactive(s.w.actors.at(1)), staffed) << "the staff";
        EXPECT_TRUE(listed()) << "no fighter counted: he stays listed";
        EXPECT_EQ(Fight_Manager_fni_GetFighterCount(fight), 0) << "and the count is left alone";

        // He is still listed, but activation counts him again. The count goes from 0 to 1 here, to
        // 2 with the other fighter, and back to 1 when he leaves.
        Morcad_fnv_SetActive(villain, 1);
        Fight_Manager_fnv_AddFighters(fight, 1);  // another fighter joins
        EXPECT_EQ(Inactive(prop), false);
        Morcad_fnv_SetActive(villain, 0);
        EXPECT_FALSE(listed());
        EXPECT_EQ(Fight_Manager_fni_GetFighterCount(fight), 1) << "he leaves the count, the other stays";
    }
}

TEST(VillainEnding, TheBeatenVillainSpeaksPlaysHisEndSignalsTheReceiverAndLeavesTheSlot)
{
    struct Case
    {
        const char* name;
        int32_t phase;
        size_t reports;
    };
    for (const Case& c : {Case{"in the ending phase", 7, 0}, Case{"outside it: reported, still run", 6, 1}})
    {
        SCOPED_TRACE(c.name);
        enemytest::LogCapture log;
        VillainScene s(false, true, [&](contentkit::EnemyModel& m, enemytest::EnemyWorld& w) {
            // The track sits in slot 2 from the start, so the ending runs at once without playing
            // through the phases before it.
            m.initTracks[2] = 0x6c00010du;
            m.Set(i_Phase, c.phase);
            m.Set(b_Defeated, 1);
            m.SetKey(o_EndReceiver, w.ActorKey(0));
        });
        OBJ_tdst_GameObject* receiver = s.w.actors.at(0);
        // The constructor has already run one frame, and that frame started the action.
        EXPECT_EQ(s.M().Get(i_Step), 1) << "the first frame starts the end";
        EXPECT_EQ(AI_EvalFunc_ACTGetAction_C(s.Villain()), 45);
        int frames = 0;
        // The receiver's box is checked before each frame, so a signal sent while the action still
        // plays fails the test. The cap of 60 ends the loop if the step never moves.
        while (s.M().Get(i_Step) == 1 && frames < 60)
        {
            EXPECT_FALSE(HasEndMessage(receiver)) << "not before the action ends";
            s.w.Frame();
            ++frames;
        }
        // The action is 20 frames long and the first was spent in the constructor; 15 leaves some
        // margin.
        EXPECT_GE(frames, 15) << "the action's length";
        EXPECT_EQ(s.M().Get(i_Step), 2);
        EXPECT_TRUE(HasEndMessage(receiver));
        // The signal and the close are a frame apart: step 2 sends the message, and the next frame
        // sets phase 8, resets the step and empties the slot.
        s.w.Frame();
        EXPECT_EQ(s.M().Get(i_Phase), 8);
        EXPECT_EQ(s.M().Get(i_Step), 0);
        EXPECT_EQ(bosstest::Scene::Track(s.Villain(), 2), nullptr);
        // The track runs for many frames in the wrong phase but reports it only once.
        EXPECT_EQ(log.Count("runs outside the ending phase"), c.reports);
    }
}

TEST(VillainEnding, DeactivationSwitchesHimOffTakesHimOutOfTheManagersAndEndsHisVulnerability)
{
    VillainScene s(false, true, [](contentkit::EnemyModel& m, enemytest::EnemyWorld&) { m.Set(b_Vulnerable, 1); });
    // He is activated first, so that he is listed and counted and there is something for the
    // deactivation to undo.
    Morcad_fnv_SetActive(s.Villain(), 1);
    const int32_t fighters = Fight_Manager_fni_GetFighterCount(s.w.fightManager);
    ASSERT_GE(fighters, 1);
    {
        // Morcad_Deactivate takes no argument and works on the current target, which this scope
        // sets to the villain until the closing brace.
        AI2C_ScopedTarget scope(s.Villain());
        Morcad_Deactivate();
    }
    EXPECT_TRUE(Inactive(s.Villain()));
    EXPECT_TRUE(Inactive(s.w.actors.at(1))) << "his staff";
    EXPECT_EQ(s.M().Get(b_Vulnerable), 0);
    for (OBJ_tdst_GameObject* o : s.w.Listed(1)) EXPECT_NE(o, s.Villain());
    EXPECT_EQ(Fight_Manager_fni_GetFighterCount(s.w.fightManager), fighters - 1);
}

TEST(VillainEnding, TheInitialisationTakesTheHeroInstallsHisMessageTrackAndLeavesWhatTheWorldLacks)
{
    enemytest::LogCapture log;
    // The changes run after the scene's own settings, so the hero and speaker keys it filled in
    // are emptied again and the initialisation has to find both.
    VillainScene s(false, true, [](contentkit::EnemyModel& m, enemytest::EnemyWorld&) {
        m.eventProcs = {0, 0, 0, 0, 0, 0x6c0000cdu};
        m.SetKey(o_Hero, 0);
        m.SetKey(o_Speaker, 0);
    });
    EXPECT_EQ(s.M().Object(o_Hero), s.w.world.hero);
    // What cannot be found stays 0, and the initialisation carries on: the message track is
    // installed all the same.
    EXPECT_EQ(s.M().Get(o_Speaker), 0u) << "no second speaker in this world";
    EXPECT_EQ(s.M().Get(o_EndingObject), 0u);
    EXPECT_EQ(s.M().Get(f_BoneSpan), 0.0f) << "no bones";
    EXPECT_NE(bosstest::Scene::Track(s.Villain(), 0), nullptr) << "his message track";
}

TEST(VillainProcs, TheFightManagerReadsTheStoredCombatStatus)
{
    VillainScene s;
    EXPECT_EQ(Fight_Manager_fni_GetActorCombatStatus(s.w.fightManager, s.Villain()), 128);
    int32_t status = -1;
    // Without an object the procedure still writes an answer, replacing the -1 with 0.
    Morcad_fni_GetCombatStatus(nullptr, &status);
    EXPECT_EQ(status, 0);
}
}  // namespace villain_test
