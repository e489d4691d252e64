// The small placed-object models in a kit room: the screen flash's fade and
// end, the back-and-forth mover's turn, the bone attachment without a bone,
// the actor registration, the frame counters and the soldier watch; the
// grants' merge, removal and weapon; the burst and the shock wave, whose lens
// is read from the game's display.

#include <gtest/gtest.h>

#include <cmath>

#include "ai/AIcompiled.h"
#include "ai/AIhandles.h"
#include "ai/AIpass.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFdynrecord.h"
#include "ai/functions/AIFobjflags.h"
#include "anim/ACTkit.h"
#include "anim/ANIplayer.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/OBJects/OBJsubrecords.h"
#include "ai/functions/AIFobjcreate.h"
#include "ai/functions/AIFobjposition.h"
#include "contentkit/SmallEffectsWriter.h"
#include "render/PCPostFXMgr.h"
#include "scripts/encounters/managers/SmallEffectsProcs.h"
#include "scripts/encounters/managers/SmallEffectsVars.h"
#include "scripts/enemies/actors/ActorManagerVars.h"
#include "scripts/hero/HeroVars.h"
#include "scripts/support/EncounterWorld.h"
#include "scripts/support/GameDisplay.h"
#include "support/Skip.h"

namespace small_effects_test
{
using encountertest::EncounterWorld;
using V = MATH_tdst_Vector;

struct Room
{
    Room(const contentkit::EnemyModel& m, uint32_t modelKey)
    {
        index = w.e.AddOther(m, modelKey, {2, 0, 0});
        w.Load();
        object = w.e.others.at(index);
    }
    EncounterWorld w;
    size_t index = 0;
    OBJ_tdst_GameObject* object = nullptr;
};

TEST(ScreenFlash, TheFlashIsOnForThreeTwentiethsOfASecondAndTheObjectGoesTheFrameAfterHalfASecond)
{
    Room r(contentkit::ScreenFlashModel(), contentkit::kScreenFlashModelKey);
    namespace fl = encounters::flash;
    // Each frame the fade reads t, then adds the frame's time. The kit world
    // draws nothing, so the effect's parameters are not kept: its switch is.
    int handedOver = -1, frame = 0;
    for (; frame < 60 && !AI_EvalFunc_OBJIsDestroyed_C(r.object); ++frame)
    {
        const float t = fl::Vars(AI_InstanceOfObject(r.object)).Get(fl::f_FlashTime);
        r.w.Frame();
        if (AI_EvalFunc_OBJIsDestroyed_C(r.object)) break;
        EXPECT_EQ(PCPostFXMgr_IsEffectEnabled(17), t < 0.15f) << "t = " << t;
        if (handedOver < 0 && t + 1.0f / 60.0f > 0.5f) handedOver = frame;
    }
    ASSERT_GE(handedOver, 0);
    EXPECT_EQ(frame, handedOver + 1) << "destroyed in the frame after t passed 0.5";
    EXPECT_TRUE(AI_EvalFunc_OBJIsDestroyed_C(r.object));
}

TEST(PingPongMover, ItTurnsOnTheFirstFramePastTheLegsLengthFromItsStart)
{
    Room r(contentkit::PingPongMoverModel(1.0f, 3.0f), contentkit::kPingPongMoverModelKey);
    namespace pp = encounters::pingpong;
    const pp::Vars v(AI_InstanceOfObject(r.object));
    const V a = v.Get(pp::v_PointA), b = v.Get(pp::v_PointB), sight{b.x - a.x, b.y - a.y, b.z - a.z};
    ASSERT_NEAR(std::sqrt(sight.x * sight.x + sight.y * sight.y + sight.z * sight.z), 1.0f, 1e-5f);
    int turns = 0;
    for (int frame = 0; frame < 120 && turns < 2; ++frame)
    {
        const V before = v.Get(pp::v_PointA);
        r.w.Frame();
        V at{};
        AI_EvalFunc_OBJGetPos_C(r.object, &at);
        const float fromLegStart =
            std::sqrt((at.x - before.x) * (at.x - before.x) + (at.y - before.y) * (at.y - before.y));
        const V now = v.Get(pp::v_PointA);
        const bool turned = now.x != before.x || now.y != before.y;
        EXPECT_EQ(turned, fromLegStart > 1.0f) << "frame " << frame << " at " << fromLegStart << " from the leg's start";
        if (turned)
        {
            ++turns;
            const V speed = AI_EvalFunc_DYNGetSpeed_C(r.object);
            const V back{before.x - now.x, before.y - now.y, 0.0f};
            EXPECT_GT(speed.x * back.x + speed.y * back.y, 0.0f) << "the speed points along the new leg";
            EXPECT_NEAR(std::sqrt(speed.x * speed.x + speed.y * speed.y + speed.z * speed.z), 3.0f, 1e-4f);
        }
    }
    EXPECT_EQ(turns, 2) << "there and back";
}

TEST(SmallModels, RegistrationCountersAndAnAttachmentWithoutItsBone)
{
    enemytest::LogCapture log;
    EncounterWorld w;
    const size_t reg = w.e.AddOther(contentkit::ActorRegistrationModel(), contentkit::kActorRegistrationModelKey, {2, 0, 0});
    const size_t counters = w.e.AddOther(contentkit::FrameCountersModel(), contentkit::kFrameCountersModelKey, {3, 0, 0});
    const size_t attach = w.e.AddOther(contentkit::BoneAttachmentModel(), contentkit::kBoneAttachmentModelKey, {4, 0, 0});
    w.Load();
    for (int i = 0; i < 4; ++i) w.Frame();

    // The registration joined category 1 once and cleared its track.
    OBJ_tdst_GameObject* self = w.e.others.at(reg);
    const enemy::actors::Vars m = w.e.Manager();
    int listed = 0;
    for (int32_t j = 0; j < 50; ++j)
        listed += AI2C_RefToObject(m.Get(enemy::actors::ao_ActiveActors, 1, j)) == self ||
                  AI2C_RefToObject(m.Get(enemy::actors::ao_InactiveActors, 1, j)) == self;
    EXPECT_EQ(listed, 1);
    EXPECT_EQ(EncounterWorld::SlotKey(self, 0), 0u);

    // Every counter counts each run: the first frame and the four after.
    const encounters::counters::Vars c(AI_InstanceOfObject(w.e.others.at(counters)));
    for (int32_t i = 0; i < encounters::counters::kCounters; ++i) EXPECT_EQ(c.Get(encounters::counters::ai_Counters, i), 5) << i;

    // No skeleton, no bone 20: the copy is not even looked for, the track
    // is cleared.
    EXPECT_EQ(EncounterWorld::SlotKey(w.e.others.at(attach), 0), 0u);
    EXPECT_EQ(log.Count("Bone_Attachment_trk_Attach"), 0u);
}

TEST(BurstFlash, ItGrowsToEightInHalfASecondThenToTwelveAsItFadesAndATriggerMeanwhileIsLost)
{
    contentkit::EnemyModel m = contentkit::BurstFlashModel();
    m.Set(encounters::burst::b_Trigger, 1);  // triggered by its content
    Room r(m, contentkit::kBurstFlashModelKey);
    namespace bf = encounters::burst;
    const bf::Vars v(AI_InstanceOfObject(r.object));
    constexpr uint32_t wait = 0x0e000898u;
    // The first frame started it: the run is on slot 0 from the next frame.
    EXPECT_FLOAT_EQ(v.Get(bf::f_Scale), 0.001f);
    EXPECT_EQ(v.Get(bf::i_Alpha), 150);
    float lastScale = v.Get(bf::f_Scale), lastParam5 = 1.0f;
    bool sawEight = false;
    for (int frame = 1; frame <= 61; ++frame)
    {
        // Another script triggers it again mid-burst.
        if (frame == 20) bf::Vars(AI_InstanceOfObject(r.object)).Set(bf::b_Trigger, 1);
        r.w.Frame();
        const float e = v.Get(bf::f_Clock) - v.Get(bf::f_StartTime), scale = v.Get(bf::f_Scale);
        if (e > 1.0f) break;
        EXPECT_GE(scale, lastScale) << "e = " << e;
        if (e <= 0.5f)
        {
            EXPECT_NEAR(scale, std::sqrt(e / 0.5f) * 7.999f + 0.001f, 1e-4f) << e;
            EXPECT_NEAR(v.Get(bf::f_Param7), std::sqrt(e / 0.5f) * 0.999f + 0.001f, 1e-4f) << e;
            sawEight |= e > 0.48f && scale > 7.85f;
        }
        else
        {
            EXPECT_FLOAT_EQ(v.Get(bf::f_Param7), 1.0f) << e;
            EXPECT_LE(v.Get(bf::f_Param5), lastParam5) << e;
            EXPECT_NEAR(scale, 8.0f + 4.0f * std::sqrt((e - 0.5f) / 0.5f), 1e-4f) << e;
        }
        EXPECT_EQ(v.Get(bf::b_Trigger), 0) << "the run clears a trigger, e = " << e;
        lastScale = scale;
        lastParam5 = v.Get(bf::f_Param5);
    }
    EXPECT_TRUE(sawEight) << "near 8 by half a second";
    EXPECT_NEAR(lastScale, 12.0f, 0.2f);
    EXPECT_NEAR(lastParam5, 0.001f, 0.03f);
    // Back to waiting, and the trigger given during the burst is gone.
    EXPECT_EQ(EncounterWorld::SlotKey(r.object, 0), wait);
    const float startedAt = v.Get(bf::f_StartTime);
    r.w.Frame();
    EXPECT_EQ(v.Get(bf::f_StartTime), startedAt) << "no second burst";
}

TEST(ShockRings, WithoutItsShowFlagTheWaveDoesNothingAndStays)
{
    Room r(contentkit::ShockRingsModel(2.0f, {1, 1, 1, 1, 1}), contentkit::kShockRingsModelKey);
    ASSERT_FALSE(AI_EvalFunc_OBJTestIdentityFlags_C(r.object, 0x20000));
    for (int i = 0; i < 5; ++i) r.w.Frame();
    EXPECT_EQ(EncounterWorld::SlotKey(r.object, 0), 0u) << "its slot emptied";
    EXPECT_FALSE(AI_EvalFunc_OBJIsDestroyed_C(r.object));
    const encounters::rings::Vars v(AI_InstanceOfObject(r.object));
    EXPECT_EQ(v.Get(encounters::rings::o_Ring2), 0u) << "no copies";
    EXPECT_EQ(v.Get(encounters::rings::f_RingTime), 0.0f);
}

TEST(ShockRings, TheLensFollowsTheLaterRuleWhereRulesOverlap)
{
    const struct
    {
        float t, param5;
    } cases[] = {
        {0.056f, -0.3f},                              // the first rise
        {0.14f, -0.3f},                               // back halfway
        {0.294f, -0.2f},                              // the second rise, alone
        {0.45f, -0.2f * (0.45f - 0.322f) / 0.378f},   // the 0.322-0.7 rule overrides 0.42-0.49
        {0.7175f, -0.1f},                             // the last fall
    };
    for (const auto& c : cases) EXPECT_NEAR(ShockWaveLens(c.t), c.param5, 1e-5f) << c.t;
    EXPECT_NEAR(ShockWaveLens(0.45f), -0.0677f, 1e-4f);
    EXPECT_TRUE(std::isnan(ShockWaveLens(0.8f))) << "off above 0.735";
}

TEST(ActionGrant, TheGrantsActionsReplaceTheHerosAtTheirIndexesOnly)
{
    EncounterWorld w;
    const std::vector<contentkit::EnemyAction> granted = {{3, true, 30}, {5, false, 20}};
    const size_t grant = w.e.AddOther(contentkit::ActionGrantModel(), contentkit::kActionGrantModelKey, {2, 0, 0}, 0.5f,
                                      granted);
    w.Load();
    ACT_tdst_ActionKit* hero = ANI_GetAnim(w.Hero())->pst_ActionKit;
    const ACT_tdst_ActionKit* from = ANI_GetAnim(w.e.others.at(grant))->pst_ActionKit;
    ASSERT_TRUE(hero && from);
    for (uint32_t i = 0; i < from->uw_NbActions && i < hero->uw_NbActions; ++i)
    {
        if (from->apst_Actions[i])
        {
            EXPECT_EQ(hero->apst_Actions[i], from->apst_Actions[i]) << i;
        }
    }
    ASSERT_GT(hero->uw_NbActions, 6u);
    ACT_tdst_Action* kept = hero->apst_Actions[1];
    EXPECT_NE(kept, nullptr) << "an index the grant leaves empty keeps the hero's action";
    w.Frame();
    EXPECT_EQ(hero->apst_Actions[1], kept);
}

using scripttest::GameDisplay;

/// Frames timed so that the next frame's track reads its clock at t: the
/// frame that reaches t, then a frame whose track reads t.
void ReadAt(EncounterWorld& w, float now, float t, float step = 0.01f)
{
    if (t > now) w.Frame(t - now);
    w.Frame(step);
}

TEST(ScreenFlash, ItsLensDarkensToAHalfJustBeforeATenthOfASecondAndIsOffFrom0Point15)
{
    GameDisplay display;
    if (!GameDisplay::HasEffects()) KOO_SKIP_OR_FAIL_IN_CI() << "no GL 3.3 context can be created here";
    Room r(contentkit::ScreenFlashModel(), contentkit::kScreenFlashModelKey);
    namespace fl = encounters::flash;
    const fl::Vars v(AI_InstanceOfObject(r.object));
    // The first frame read t = 0.
    EXPECT_TRUE(PCPostFXMgr_IsEffectEnabled(17));
    EXPECT_EQ(GameDisplay::Darkening(), 0.0f);
    const struct
    {
        float t, param5;
        bool on;
    } cases[] = {
        {0.05f, -0.25f, true}, {0.0999f, -0.4995f, true}, {0.125f, -0.25f, true}, {0.16f, 0.0f, false},
    };
    float now = v.Get(fl::f_FlashTime);
    for (const auto& c : cases)
    {
        ReadAt(r.w, now, c.t);
        now = v.Get(fl::f_FlashTime);
        EXPECT_EQ(PCPostFXMgr_IsEffectEnabled(17), c.on) << "t = " << c.t;
        EXPECT_NEAR(GameDisplay::Darkening(), c.param5, 1e-4f) << "t = " << c.t;
    }
}

/// Message 1 with value 3 0x200002 from the sender, taken from the box.
int WavesIn(OBJ_tdst_GameObject* o, OBJ_tdst_GameObject* sender)
{
    int n = 0;
    for (const AI_tdst_Message& m : EncounterWorld::Take(o))
        n += m.l_Id == 1 && m.l_Int1 == 0x200002 && m.ul_Sender == AI_ObjectToValue(sender);
    return n;
}

TEST(ShockRings, ACopyMadeInPlayTellsEveryAIObjectAndDrivesTheLensByTheLaterRule)
{
    GameDisplay display;
    if (!GameDisplay::HasEffects()) KOO_SKIP_OR_FAIL_IN_CI() << "no GL 3.3 context can be created here";
    EncounterWorld w;
    w.e.world.worldTable = true;
    w.e.world.wordObjects.push_back({contentkit::kShockRingKey, 0x3d6c0f01u, {}});
    w.e.world.wordObjects.push_back({contentkit::kShockCoreKey, 0x3d6c0f02u, {}});
    // A plain AI object with a message box, which no script empties.
    herotest::HeroWorld::WordObject listener{0x3d6c0f03u, 0x3d6c0f04u, {}};
    listener.identity = OBJ_C_IdentityFlag_Msg;
    w.e.world.wordObjects.push_back(listener);
    const size_t placed =
        w.e.AddOther(contentkit::ShockRingsModel(2.0f, {1, 1, 1, 1, 1}), contentkit::kShockRingsModelKey, {2, 0, 0});
    const size_t counters =
        w.e.AddOther(contentkit::FrameCountersModel(), contentkit::kFrameCountersModelKey, {3, 0, 0});
    w.Load();
    OBJ_tdst_GameObject* original = w.e.others.at(placed);
    ASSERT_FALSE(AI_EvalFunc_OBJTestIdentityFlags_C(original, 0x20000));
    // The wave a level sets off: a copy of the placed object, made in play.
    const V at{2, 1, 0};
    OBJ_tdst_GameObject* wave = AI_EvalFunc_OBJDuplicate_C(original, &at, original);
    ASSERT_NE(wave, nullptr);
    ASSERT_TRUE(AI_EvalFunc_OBJTestIdentityFlags_C(wave, 0x20000));
    OBJ_tdst_GameObject* receivers[] = {original, w.e.others.at(counters), w.e.world.Other(0x3d6c0f03u), wave};
    for (OBJ_tdst_GameObject* o : receivers) EncounterWorld::Take(o);
    w.Frame();
    for (OBJ_tdst_GameObject* o : receivers) EXPECT_EQ(WavesIn(o, wave), 1) << "one wave message each";
    const encounters::rings::Vars v(AI_InstanceOfObject(wave));
    EXPECT_NE(v.Get(encounters::rings::o_Ring2), 0u) << "its copies of the ring";
    EXPECT_EQ(EncounterWorld::SlotKey(original, 0), 0u) << "the placed object stays idle";
    // Its lens at the start: ten cells, darkening 0.
    const std::pair<uint32_t, float> set[] = {{0, 10.0f}, {1, 0.0f}, {2, 0.0f}, {6, 0.3f}, {7, 1.0f}, {9, 255.0f}};
    for (const auto& [n, value] : set) EXPECT_NEAR(PCPostFXMgr_GetEffectParam(17, n), value, 1e-6f) << n;
    EXPECT_EQ(GameDisplay::Darkening(), 0.0f);
    const struct
    {
        float t, param5;
        bool on;
    } cases[] = {
        {0.056f, -0.3f, true},  {0.14f, -0.3f, true},     {0.294f, -0.2f, true},
        {0.45f, -0.0677f, true}, {0.7175f, -0.1f, true}, {0.74f, 0.0f, false},
    };
    float now = v.Get(encounters::rings::f_RingTime);
    for (const auto& c : cases)
    {
        ReadAt(w, now, c.t);
        now = v.Get(encounters::rings::f_RingTime);
        EXPECT_EQ(PCPostFXMgr_IsEffectEnabled(17), c.on) << "t = " << c.t;
        EXPECT_NEAR(GameDisplay::Darkening(), c.param5, 1e-4f) << "t = " << c.t;
    }
    // Past 1.05 the copy ends itself; the placed object stays.
    for (int i = 0; i < 30 && !AI_EvalFunc_OBJIsDestroyed_C(wave); ++i) w.Frame(0.05f);
    EXPECT_TRUE(AI_EvalFunc_OBJIsDestroyed_C(wave));
    EXPECT_FALSE(AI_EvalFunc_OBJIsDestroyed_C(original));
}

TEST(ActionGrant, ItsRemovalEmptiesOnlyTheIndexesItFilled)
{
    EncounterWorld w;
    const std::vector<contentkit::EnemyAction> granted = {{3, true, 30}, {5, false, 20}};
    // Content puts the removal on the slot after the merge: both run each
    // frame, the merge first.
    contentkit::EnemyModel m = contentkit::ActionGrantModel();
    m.initTracks[1] = 0x7b00142fu;
    const size_t grant = w.e.AddOther(m, contentkit::kActionGrantModelKey, {2, 0, 0}, 0.5f, granted);
    w.Load();
    ACT_tdst_ActionKit* hero = ANI_GetAnim(w.Hero())->pst_ActionKit;
    const ACT_tdst_ActionKit* from = ANI_GetAnim(w.e.others.at(grant))->pst_ActionKit;
    ASSERT_TRUE(hero && from);
    ASSERT_GT(hero->uw_NbActions, 6u);
    int emptied = 0, kept = 0;
    for (uint32_t i = 0; i < hero->uw_NbActions; ++i)
    {
        const bool filled = i < from->uw_NbActions && from->apst_Actions[i];
        if (filled)
        {
            ++emptied;
            EXPECT_EQ(hero->apst_Actions[i], nullptr) << i;
            if (hero->apst_InitialActions)
            {
                EXPECT_EQ(hero->apst_InitialActions[i], nullptr) << i;
            }
            EXPECT_NE(from->apst_Actions[i], nullptr) << "the grant keeps its own action " << i;
        }
        else if (hero->apst_Actions[i])
            ++kept;
    }
    EXPECT_EQ(emptied, 2) << "indexes 3 and 5";
    EXPECT_GT(kept, 0);
    EXPECT_NE(hero->apst_Actions[1], nullptr) << "an index the grant leaves empty keeps the hero's action";
}

TEST(WeaponGrant, TheHeroWearsTheGrantedWeaponAndWithoutOneKeepsHisOwn)
{
    constexpr uint32_t kWeaponKey = 0x3d6c0f10u, kWeaponModel = 0x3d6c0f11u;
    const struct
    {
        uint32_t weaponKey;  // 0: none
        int32_t kind;        // the weapon's kind word, 0x1c
    } cases[] = {{kWeaponKey, 3}, {kWeaponKey, 2}, {0, 0}};
    int32_t own = -1;
    {
        EncounterWorld w;
        w.Load();
        own = w.e.world.Vars().Get(hero::i_WeaponKind);
    }
    for (const auto& c : cases)
    {
        EncounterWorld w;
        w.e.world.wordObjects.push_back({kWeaponKey, kWeaponModel, {{0x1c, uint32_t(c.kind)}}});
        w.e.AddOther(contentkit::WeaponGrantModel(c.weaponKey), contentkit::kWeaponGrantModelKey, {2, 0, 0});
        w.Load();
        EXPECT_EQ(w.e.world.Vars().Get(hero::i_WeaponKind), c.weaponKey ? c.kind : own) << c.kind;
    }
}
}  // namespace small_effects_test
