// The soldier's weapons in hand, push-away motion, time-factor steps, guard
// rhythm, slice beam and visual effects, on kit soldiers fighting the hero.
// The head bone (a bone of a kit skeleton, which the soldier's start takes)
// and the slice beam are given strands modifiers (type 23) of the entries
// the soldier drives, loaded as an object's modifier list loads.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <limits>
#include <utility>
#include <vector>

#include "ai/AIcompiled.h"
#include "ai/AIhandles.h"
#include "ai/AIpass.h"
#include "ai/functions/AIFanim.h"
#include "ai/functions/AIFcolreport.h"
#include "ai/functions/AIFcolzones.h"
#include "ai/functions/AIFobjcreate.h"
#include "ai/functions/AIFobjflags.h"
#include "ai/functions/AIFtime.h"
#include "contentkit/EffectModifierWriter.h"
#include "contentkit/ModifierWriter.h"
#include "engine/OBJects/OBJsubrecords.h"
#include "modifier/MDFmodifier.h"
#include "modifier/MDFstrands.h"
#include "platform/crt/CRTrand.h"
#include "render/PCPostFXMgr.h"
#include "sdk/MATHs/MATHmatrix.h"
#include "sdk/MATHs/MATHvector.h"
#include "scripts/enemies/EnemyCommon.h"
#include "scripts/encounters/managers/FightManagerProcs.h"
#include "scripts/encounters/EncounterAliases.h"
#include "scripts/support/FlowParticles.h"
#include "scripts/support/GameDisplay.h"
#include "SoldierScene.h"
#include "support/Skip.h"

namespace soldier_effects_test
{
using namespace enemy::soldier;
using namespace soldiertest;
using enemytest::LogCapture;

/// A skeleton reaching bone 64.
constexpr int32_t kBones = 65;
constexpr uint32_t kSliceBeamKey = 0x32003524u, kBeamModelKey = 0x3d2a0001u, kCameraKey = 0xcc000403u;

/// Strands modifiers of the instance ids on the object, as its list loads.
void GiveStrands(OBJ_tdst_GameObject* o, std::initializer_list<uint32_t> ids)
{
    std::vector<contentkit::ModifierRecord> records;
    for (uint32_t id : ids)
    {
        contentkit::StrandFields f;
        f.instance = id;
        records.push_back({23, 0, contentkit::StrandsBlock(f, contentkit::ModifierForm{})});
    }
    const std::string list = contentkit::ModifierList(records, contentkit::ModifierForm{});
    std::vector<LOA_tdst_PendingRef> refs;
    ASSERT_EQ(MDF_LoadObjectList(o, reinterpret_cast<const uint8_t*>(list.data()), uint32_t(list.size()), 0x00ABCDEFu,
                                 &refs),
              int32_t(list.size()) - 4);
}

MDF_tdst_Modifier* Strand(OBJ_tdst_GameObject* o, int32_t id)
{
    return MDF_FindModifier(o, 23, false, id);
}

float Param(OBJ_tdst_GameObject* o, int32_t id, int32_t n)
{
    MDF_tdst_Modifier* m = Strand(o, id);
    return m ? static_cast<MDF_tdst_Strands*>(m->p_Data)->af_Params[n] : NAN;
}

bool Disabled(OBJ_tdst_GameObject* o, int32_t id)
{
    MDF_tdst_Modifier* m = Strand(o, id);
    return m && (m->ul_Flags & MDF_Cul_Disabled);
}

/// Kit soldier 0 engaged against the hero; its head bone, when it has a
/// skeleton, carries the strands entries 2 to 10; kit actor 1 is the
/// template of its weapons of channels 0 and 2 (bones 10 and 12: without a
/// skeleton the weapons are made at the null bone's place).
struct Scene
{
    /// With bones the soldier has a skeleton of that many; its start takes
    /// its head bone from it. Without one it has no head bone.
    explicit Scene(const std::function<void(contentkit::EnemyModel&)>& content = {},
                   std::vector<herotest::HeroWorld::WordObject> extra = {}, int32_t bones = 0)
    {
        w.AddActor({4, 4, 0});
        w.AddActor({-4, 4, 0});
        contentkit::EnemyModel model = contentkit::SoldierModel();
        model.SetKey(a_WeaponTemplates, 0, w.ActorKey(1));
        model.SetKey(a_WeaponTemplates, 2, w.ActorKey(1));
        for (int32_t i = 0; i < 3; ++i) model.Set(a_WeaponChannels, i, 10 + i);
        if (content) content(model);
        w.soldierModel.OnEvent(kSetEvent, kSetProcedure, {contentkit::Assign(b_Engaged, 1)});
        w.Grid(Room(), -6, -6);
        for (auto& o : extra) w.world.wordObjects.push_back(o);
        w.AddSoldier(model, {2.5f, -2.5f, 0});
        if (bones > 0) w.GiveSkeleton(0, bones);
        spawner = AddSpawner(w, 2);
        w.Load();
        w.Start();
        if (OBJ_tdst_GameObject* head = Head()) GiveStrands(head, {2, 3, 4, 5, 6, 7, 8, 9, 10});
        AI_TriggerEvent(S(), kSetEvent);
        VeshMan_fnv_SetTarget(S(), w.world.hero);
        w.Frame();
    }
    OBJ_tdst_GameObject* S() const { return w.Soldier(0); }
    /// The head bone the soldier's start took from its skeleton.
    OBJ_tdst_GameObject* Head() const { return V().Object(o_HeadBone); }
    Vars V() const { return w.S(0); }
    OBJ_tdst_GameObject* WeaponOf(int32_t channel) const { return AI_ValueToObject(V().Get(a_WeaponObjects, channel)); }
    OBJ_tdst_GameObject* Spawner() const { return w.others.at(spawner); }
    EnemyWorld w;
    /// The soldiers' spawner, two actors to come, its link closed.
    size_t spawner = 0;
};

// ---------------------------------------------------------------- weapons in hand

TEST(VeshManWeapons, DrawingCopiesEachTemplateOnceAndHidingOrDestroyingThemFollowsTheFlag)
{
    Scene s([](contentkit::EnemyModel& m) { m.Set(b_WeaponEffects, 1); });
    LogCapture log;
    VeshMan_fnv_DrawWeapons(s.S());
    OBJ_tdst_GameObject* a = s.WeaponOf(0);
    OBJ_tdst_GameObject* c = s.WeaponOf(2);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(c, nullptr);
    EXPECT_NE(a, c);
    EXPECT_NE(a, s.w.actors[1]) << "a copy, not the template";
    EXPECT_EQ(s.V().Get(a_WeaponObjects, 1), 0u) << "channel 1 has no template";
    EXPECT_EQ(s.V().Get(b_WeaponsOut), 1);
    EXPECT_EQ(AI_EvalFunc_COLGetActiveZones_C(a) & 0x8, 0) << "its sweep zone waits for the attack";
    EXPECT_EQ(AI_EvalFunc_OBJGetControlFlags_C(a) & 0x200000, 0) << "active";

    VeshMan_fnv_DrawWeapons(s.S());
    EXPECT_EQ(s.WeaponOf(0), a) << "an occupied channel is skipped";
    EXPECT_EQ(s.WeaponOf(2), c);

    int32_t channel = 0;
    VeshMan_fni_GetWeaponChannel(s.S(), &channel, 12);
    EXPECT_EQ(channel, 2);
    VeshMan_fni_GetWeaponChannel(s.S(), &channel, 13);
    EXPECT_EQ(channel, -1);
    EXPECT_GE(log.Count("invalid Weapon channel"), 1u);
    EXPECT_GE(log.Count("Shape Channel is not set"), 1u) << "the kit soldier has no bones 10 and 12";

    VeshMan_fnv_WeaponsOffAtDeath(s.S());
    EXPECT_EQ(s.V().Get(a_WeaponEffectState, 0), 2);
    EXPECT_EQ(s.V().Get(a_WeaponEffectState, 1), 0) << "no weapon on channel 1";
    EXPECT_EQ(s.V().Get(a_WeaponEffectState, 2), 2);

    VeshMan_fnv_HideWeapons(s.S(), 0);
    EXPECT_NE(AI_EvalFunc_OBJGetControlFlags_C(a) & 0x200000, 0) << "hidden: inactive";
    EXPECT_EQ(s.WeaponOf(0), a) << "kept";
    EXPECT_EQ(s.V().Get(a_WeaponActive, 0), 0);
    EXPECT_EQ(s.V().Get(b_WeaponsOut), 1);

    VeshMan_fnv_HideWeapons(s.S(), 1);
    EXPECT_EQ(s.V().Get(a_WeaponObjects, 0), 0u);
    EXPECT_EQ(s.V().Get(a_WeaponObjects, 2), 0u);
    EXPECT_EQ(AI_EvalFunc_OBJIsDestroyed_C(a), 1);
    EXPECT_EQ(AI_EvalFunc_OBJIsDestroyed_C(c), 1);
    EXPECT_EQ(s.V().Get(b_WeaponsOut), 0);
    VeshMan_fnv_DrawWeapons(s.S());
    EXPECT_NE(s.WeaponOf(0), nullptr) << "drawn again after the destruction";
}

// ---------------------------------------------------------------- push-away and time-factor steps

TEST(VeshManPush, APushLastsItsDurationRampsUpInATenthOfASecondAndAnotherWaits)
{
    Scene s;
    const MATH_tdst_Vector dir{3, 4, 5}, other{0, -1, 0};
    VeshMan_fnv_RequestPush(s.S(), &dir, 0.2f, 6.0f);
    VeshMan_fnv_RequestPush(s.S(), &other, 1.0f, 1.0f);
    EXPECT_NEAR(s.V().Get(v_PushDir).x, 0.6f, 1e-6f) << "made horizontal and unit";
    EXPECT_NEAR(s.V().Get(v_PushDir).y, 0.8f, 1e-6f);
    EXPECT_EQ(s.V().Get(v_PushDir).z, 0.0f);
    EXPECT_FLOAT_EQ(s.V().Get(f_PushDuration), 0.2f) << "the second request is ignored";
    for (int i = 0; i < 5; ++i) s.w.Frame();
    EXPECT_LT(s.V().Get(f_PushRamp), 1.0f);
    for (int i = 0; i < 2; ++i) s.w.Frame();
    EXPECT_EQ(s.V().Get(f_PushRamp), 1.0f) << "full speed from 0.1 s";
    for (int i = 0; i < 4; ++i) s.w.Frame();
    EXPECT_EQ(s.V().Get(b_PushPending), 1) << "11 frames";
    for (int i = 0; i < 2; ++i) s.w.Frame();
    EXPECT_EQ(s.V().Get(b_PushPending), 0) << "over after 0.2 s";
    VeshMan_fnv_RequestPush(s.S(), &other, 1.0f, 1.0f);
    EXPECT_EQ(s.V().Get(b_PushPending), 1) << "a new push once the first is over";
}

TEST(VeshManPush, ARequestOfNoNumberLeavesThePlaceANumber)
{
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        MATH_tdst_Vector dir;
        float duration, speed;
    };
    const Case cases[] = {{{1, 0, 0}, 0.5f, inf}, {{1, 0, 0}, 0.5f, nan}, {{1, 0, 0}, inf, 2.0f},
                          {{1, 0, 0}, nan, 2.0f}, {{inf, 0, 0}, 0.5f, 2.0f}, {{nan, 1, 0}, 0.5f, 2.0f}};
    for (const Case& c : cases)
    {
        Scene s;
        VeshMan_fnv_RequestPush(s.S(), &c.dir, c.duration, c.speed);
        for (int i = 0; i < 10; ++i) s.w.Frame();
        const MATH_tdst_Vector pos = s.V().Get(v_Pos), sight = s.V().Get(v_Sight);
        for (float f : {pos.x, pos.y, pos.z, sight.x, sight.y, sight.z})
            EXPECT_TRUE(std::isfinite(f)) << c.dir.x << " " << c.duration << " " << c.speed;
    }
}

TEST(VeshManTimeFactor, TheTopStepRunsFirstThenTheOneBelowCountsFromItsEnd)
{
    Scene s;
    VeshMan_fnv_PushTimePulse(s.S(), 0.5f, 0.25f);
    VeshMan_fnv_PushTimePulse(s.S(), 0.1f, 0.5f);
    s.w.Run(0.05f);
    EXPECT_EQ(s.V().Get(i_TimePulseCount), 2);
    EXPECT_LT(s.V().Get(f_TimeFactor), 1.0f) << "eased towards the top's 0.5";
    EXPECT_GT(s.V().Get(f_TimeFactor), 0.5f);
    s.w.Run(0.07f);
    EXPECT_EQ(s.V().Get(i_TimePulseCount), 1);
    EXPECT_FLOAT_EQ(s.V().Get(f_TimeFactor), 0.25f) << "the new top's factor at once";
    s.w.Run(0.42f);
    EXPECT_EQ(s.V().Get(i_TimePulseCount), 1) << "its 0.5 s counted from the top's end";
    s.w.Run(0.1f);
    EXPECT_EQ(s.V().Get(i_TimePulseCount), 0);
}

TEST(VeshManTimeFactor, AnOpenStepLastsWhileTheFightIsSuspended)
{
    Scene s;
    Fight_Manager_fnv_SetPowerActive(s.w.fightManager, 1);
    VeshMan_fnv_PushTimePulse(s.S(), 100000000.0f, 0.1f);
    s.w.Run(1.0f);
    EXPECT_EQ(s.V().Get(i_TimePulseCount), 1);
    Fight_Manager_fnv_SetPowerActive(s.w.fightManager, 0);
    s.w.Frame();
    EXPECT_EQ(s.V().Get(i_TimePulseCount), 0) << "removed once the fight goes on";
    EXPECT_EQ(s.V().Get(b_Frozen), 0);
}

/// Draws the soldier's weapons (hurts reach an armed soldier only) and links
/// it to the scene's spawner (its link closed), as its spawn does.
void ArmAndLink(Scene& s)
{
    VeshMan_fnv_DrawWeapons(s.S());
    ASSERT_EQ(s.V().Get(b_WeaponsOut), 1);
    LinkSpawner(s.w, 0, s.Spawner());
}

/// The hero's weapon blow (kind 4, source 1) of the direction, through the
/// fight manager's hurt dispatch; answers its result.
int32_t HerosBlow(Scene& s, int32_t direction)
{
    AI_tdst_Message blow{};
    blow.l_Id = 1;
    blow.ul_Sender = AI_ObjectToValue(s.w.world.hero);
    blow.f_Float1 = 5.0f;
    blow.l_Int1 = 4 | 1 << 4 | direction << 12;
    return Fight_Manager_fni_DispatchHurt(s.w.fightManager, s.S(), &blow);
}

/// The hero's blow from the left on a linked soldier: the hurt lights slot 6
/// (entry 6, the strong one) and starts all six slots.
void WeaponBlowFromTheLeft(Scene& s)
{
    ArmAndLink(s);
    ASSERT_EQ(HerosBlow(s, 1), 1);
    ASSERT_EQ(s.V().Get(i_HurtDirection), 1);
}

// ---------------------------------------------------------------- guard rhythm

TEST(VeshManGuardRhythm, TheGuardComesUpOnTheRateShareOfTheRollsSpreadEvenly)
{
    // The rate is the content's base (no situation bonus in the kit); the
    // accumulator starts at a random value, so only the phase is free.
    const struct
    {
        float rate;
        size_t period;
    } cases[] = {{25.0f, 4}, {50.0f, 2}, {100.0f, 1}};
    for (const auto& c : cases)
    {
        Scene s([&](contentkit::EnemyModel& m) {
            m.Set(f_BlockBase, c.rate);
            m.Set(f_GuardRollPeriod, 0.2f);
        });
        ASSERT_FLOAT_EQ(s.V().Get(f_BlockBonus), c.rate);
        std::string rolls;
        float last = s.V().Get(f_GuardRollTime);
        for (int i = 0; i < 600 && rolls.size() < 8; ++i)
        {
            s.w.Frame();
            if (s.V().Get(f_GuardRollTime) == last) continue;
            last = s.V().Get(f_GuardRollTime);
            rolls += s.V().Get(b_GuardReady) ? '1' : '0';
        }
        ASSERT_EQ(rolls.size(), 8u) << "rate " << c.rate;
        EXPECT_EQ(size_t(std::count(rolls.begin(), rolls.end(), '1')), 8 / c.period) << rolls;
        for (size_t i = 0; i + c.period < rolls.size(); ++i) EXPECT_EQ(rolls[i], rolls[i + c.period]) << rolls;
    }
    // Without a base the soldier cannot block: no roll raises its guard.
    Scene s([](contentkit::EnemyModel& m) {
        m.Set(f_BlockBase, 0.0f);
        m.Set(f_GuardRollPeriod, 0.2f);
    });
    for (int i = 0; i < 120; ++i)
    {
        s.w.Frame();
        ASSERT_EQ(s.V().Get(b_GuardReady), 0) << "frame " << i;
    }
}

TEST(VeshManGuardRhythm, HeldGuardsAndBlockersDecideBeforeTheRolls)
{
    // A guard rate of 1 % a roll: a roll almost never raises the guard.
    CRT_srand(11);
    Scene s([](contentkit::EnemyModel& m) {
        m.Set(f_BlockBase, 1.0f);
        m.Set(f_GuardRollPeriod, 0.2f);
        m.Set(f_BlockCooldown, 0.5f);
        m.Set(i_CombatOptions, 0x2000000);  // blocks while its spawner has actors to come
        m.Set(i_BlockOnHits, 99);
        m.Set(b_NoLifeLoss, 1);
    });
    ArmAndLink(s);
    s.w.Run(0.5f);
    ASSERT_EQ(s.V().Get(b_GuardReady), 0) << "the rolls keep the guard down";
    // A block (the spawner has actors to come) holds the guard up for the
    // cooldown, through the rolls due.
    ASSERT_EQ(HerosBlow(s, 3), 2) << "blocked";
    const float blocked = AI_EvalFunc_TIMEGet_C();
    ASSERT_FLOAT_EQ(s.V().Get(f_LastBlockTime), blocked) << "the hero is an enemy: the whole cooldown";
    FinishEncounter(s.w, s.Spawner());
    ASSERT_EQ(s.V().Get(b_GuardReady), 1);
    const float cooldown = 0.5f;
    while (AI_EvalFunc_TIMEGet_C() - blocked < cooldown - 0.2f)
    {
        s.w.Frame();
        ASSERT_EQ(s.V().Get(b_GuardReady), 1) << AI_EvalFunc_TIMEGet_C() - blocked << " s after the block";
    }
    // Past the cooldown the rolls decide again.
    s.w.Run(0.5f);
    EXPECT_EQ(s.V().Get(b_GuardReady), 0) << "the rolls after the cooldown";
    // The guard's active mode holds it up before any of the rules below.
    VeshMan_fnv_GuardEvent(s.S(), 0x40000000);
    VeshMan_fnv_UpdateGuardRhythm(s.S());
    EXPECT_EQ(s.V().Get(b_GuardReady), 1);
}

// ---------------------------------------------------------------- slice beam

TEST(VeshManSliceBeam, TheBeamLaidForASliceFlashesAndFadesFrom0Point3)
{
    herotest::HeroWorld::WordObject beam{kSliceBeamKey, kBeamModelKey, {}};
    Scene s({}, {beam});
    OBJ_tdst_GameObject* o = s.w.world.Other(kSliceBeamKey);
    ASSERT_NE(o, nullptr);
    GiveStrands(o, {0});
    MDF_tdst_Modifier* m = Strand(o, 0);
    ASSERT_NE(m, nullptr);
    m->ul_Flags |= MDF_Cul_Disabled;
    VeshMan_fnv_PlaceSliceBeam(s.S(), 4);
    EXPECT_EQ(s.V().Get(o_SliceBeam), 0u) << "direction 4 lays no beam";
    VeshMan_fnv_PlaceSliceBeam(s.S(), 1);
    ASSERT_EQ(s.V().Get(o_SliceBeam), AI_ObjectToValue(o));
    EXPECT_FALSE(Disabled(o, 0)) << "switched on";
    EXPECT_FLOAT_EQ(Param(o, 0, 3), 0.2f);
    const float start = s.V().Get(f_BeamFlashStart);
    EXPECT_FLOAT_EQ(start, AI_EvalFunc_TIMEGet_C());
    // Frames of 0.05 s: the flash rises to 0.15 s, holds, brightens, then
    // fades from 0.3 s and is gone at 0.45 s.
    const struct
    {
        float p0, p10, p3;
    } at[] = {{0.6667f, 0.0833f, 0.2f}, {1.3333f, 0.1667f, 0.2f}, {2.0f, 0.25f, 0.2f}, {2.0f, 0.25f, 0.2f},
              {2.5f, 0.25f, 0.2f},     {3.0f, 0.25f, 0.2f},     {3.5f, 0.125f, 0.45f}, {4.0f, 0.0f, 0.7f}};
    for (size_t k = 0; k < std::size(at); ++k)
    {
        s.w.Frame(0.05f);
        const float t = AI_EvalFunc_TIMEGet_C() - start;
        EXPECT_NEAR(Param(o, 0, 0), at[k].p0, 2e-3f) << "t " << t;
        EXPECT_NEAR(Param(o, 0, 10), at[k].p10, 2e-3f) << "t " << t;
        EXPECT_NEAR(Param(o, 0, 3), at[k].p3, 2e-3f) << "t " << t;
    }
    s.w.Frame(0.05f);
    s.w.Frame(0.05f);
    EXPECT_TRUE(Disabled(o, 0)) << "switched off after 0.45 s";
    EXPECT_EQ(s.V().Get(f_BeamFlashStart), 0.0f);
    LogCapture log;
    VeshMan_fnv_PlaceSliceBeam(s.S(), 3);
    EXPECT_GE(log.Count("Slice Beam already used"), 1u);
}

// ---------------------------------------------------------------- visual effects

/// Content of a soldier whose guard never rises on its own and that shows glow slots.
void GlowBody(contentkit::EnemyModel& m)
{
    m.Set(b_HasGlowSlots, 1);
    m.Set(f_BlockBase, 0.0f);
    m.Set(i_BlockOnHits, 99);
}

TEST(VeshManVisuals, GlowSlotsRiseFallAndEndOnTheirTimeline)
{
    Scene s(GlowBody, {}, kBones);
    OBJ_tdst_GameObject* head = s.Head();
    ASSERT_NE(head, nullptr);
    for (int32_t e = 2; e <= 7; ++e) Strand(head, e)->ul_Flags |= MDF_Cul_Disabled;
    WeaponBlowFromTheLeft(s);
    // Slot 0 (entry 2) normal, slot 4 (entry 6) the strong one the blow lit.
    ASSERT_EQ(s.V().Get(a_GlowSlotStates, 0), 1);
    ASSERT_EQ(s.V().Get(a_GlowSlotStates, 4), 0x10 | 1);
    const float start = AI_EvalFunc_TIMEGet_C();
    auto runTo = [&](float t) {
        while (AI_EvalFunc_TIMEGet_C() - start < t - 1e-4f) s.w.Frame(0.025f);
    };
    s.w.Frame(0.025f);
    const float base = s.V().Get(af_GlowSlotTimes, 0);
    EXPECT_FALSE(Disabled(head, 2)) << "enabled at the start";
    EXPECT_FALSE(Disabled(head, 6));
    runTo(base - start + 0.075f);
    EXPECT_NEAR(Param(head, 2, 10), 0.15f, 1e-3f);
    EXPECT_NEAR(Param(head, 2, 0), 0.5f, 1e-3f);
    EXPECT_NEAR(Param(head, 6, 10), 0.3f, 1e-3f) << "strong: twice as bright";
    runTo(base - start + 0.2f);
    EXPECT_NEAR(Param(head, 2, 10), 0.3f, 1e-3f);
    EXPECT_EQ(s.V().Get(a_GlowSlotStates, 0), 2);
    runTo(base - start + 0.3f - 0.025f);
    EXPECT_NEAR(Param(head, 6, 0), 2.5f * (0.275f / 0.3f), 1e-3f) << "strong: 2.5 at the end of its rise";
    runTo(base - start + 0.325f);
    EXPECT_EQ(s.V().Get(a_GlowSlotStates, 0), 3) << "falling from 0.3 s";
    EXPECT_EQ(s.V().Get(a_GlowSlotStates, 4), 0x10 | 3) << "its kept bits with the state";
    const float fall = AI_EvalFunc_TIMEGet_C() - s.V().Get(af_GlowSlotTimes, 4);
    EXPECT_NEAR(Param(head, 6, 0), 2.5f * (0.75f - fall / 0.75f), 1e-3f) << "strong: 2.5 x the fall value";
    EXPECT_NEAR(Param(head, 6, 10), 0.6f, 1e-6f);
    runTo(base - start + 0.3f + 0.55f);
    EXPECT_EQ(s.V().Get(a_GlowSlotStates, 0), 3);
    EXPECT_FALSE(Disabled(head, 2));
    runTo(base - start + 0.3f + 0.5625f + 0.03f);
    EXPECT_EQ(s.V().Get(a_GlowSlotStates, 0), 5) << "ended once its fall value reached 0";
    EXPECT_TRUE(Disabled(head, 2));
    EXPECT_EQ(Param(head, 2, 10), 0.0f);
    EXPECT_EQ(Param(head, 2, 0), 0.0f);
}

TEST(VeshManVisuals, StoppingSlotsAndTheBodyGlowAndTheSetModifiers)
{
    Scene s([](contentkit::EnemyModel& m) {
            GlowBody(m);
            m.Set(b_HasSecondActionSet, 1);
        },
        {}, kBones);
    OBJ_tdst_GameObject* head = s.Head();
    ASSERT_NE(head, nullptr);
    VeshMan_fnv_StopGlowSlots(s.S());
    for (int32_t k = 0; k < 6; ++k) EXPECT_EQ(s.V().Get(a_GlowSlotStates, k), 0) << "an idle slot stays 0";
    WeaponBlowFromTheLeft(s);
    s.w.Frame();
    s.w.Frame();
    ASSERT_EQ(s.V().Get(a_GlowSlotStates, 4), 0x12) << "the strong slot rising";
    ASSERT_GT(Param(head, 2, 0), 0.0f);
    VeshMan_fnv_StopGlowSlots(s.S());
    for (int32_t k = 0; k < 6; ++k) EXPECT_EQ(s.V().Get(a_GlowSlotStates, k), 5) << "exactly 5, kept bits dropped: " << k;
    EXPECT_EQ(Param(head, 2, 0), 0.0f);
    EXPECT_EQ(Param(head, 6, 10), 0.0f);
    EXPECT_FALSE(Disabled(head, 2)) << "the entry stays enabled";

    VeshMan_fnv_BodyGlowOff(s.S());
    EXPECT_TRUE(Disabled(head, 8));
    EXPECT_EQ(s.V().Get(i_TeleportFxState), 7);

    VeshMan_fnv_ShowActionSetModifiers(s.S());
    EXPECT_TRUE(Disabled(head, 9)) << "first set: hidden";
    EXPECT_TRUE(Disabled(head, 10));
    // The switch to the second set shows them.
    s.w.Run(s.V().Get(f_SetSwitchDelay) + 0.1f);
    VeshMan_fnv_SwitchActionSet(s.S(), 0, 0);
    ASSERT_EQ(s.V().Get(b_SecondActionSet), 1);
    EXPECT_FALSE(Disabled(head, 9));
    EXPECT_FALSE(Disabled(head, 10));
}

TEST(VeshManVisuals, TheScreenPulseShowsInTheCamerasConeAndIsGoneAt0Point15)
{
    // The camera object at the origin: a head's screen point 0.5 off the
    // centre along its sight is in its cone, the opposite one is not.
    herotest::HeroWorld::WordObject camera{kCameraKey, 0x3d2a0002u, {}};
    Scene s([](contentkit::EnemyModel& m) { m.Set(b_ScreenPulse, 1); }, {camera});
    const MATH_tdst_Vector sight = enemy::SightOf(s.w.world.Other(kCameraKey));
    s.V().Set(v_HeadScreenPos, MATH_tdst_Vector{0.5f + sight.x, 0.5f + sight.y, 0.0f});
    VeshMan_fnv_StartScreenPulse(s.S());
    ASSERT_EQ(s.V().Get(f_PulseTime), 0.0f) << "in the camera's cone";
    EXPECT_TRUE(PCPostFXMgr_IsEffectEnabled(17));
    // Its age counts the frames; it stays on through 0.125 s.
    const float ages[] = {0.05f, 0.1f, 0.125f};
    for (float age : ages)
    {
        s.w.Frame(age == 0.125f ? 0.025f : 0.05f);
        EXPECT_NEAR(s.V().Get(f_PulseTime), age, 1e-4f);
        EXPECT_TRUE(PCPostFXMgr_IsEffectEnabled(17)) << age;
    }
    s.w.Frame(0.05f);
    EXPECT_FALSE(PCPostFXMgr_IsEffectEnabled(17)) << "gone past 0.15 s";
    EXPECT_EQ(s.V().Get(f_PulseTime), 0.5f);

    s.V().Set(v_HeadScreenPos, MATH_tdst_Vector{0.5f - sight.x, 0.5f - sight.y, 0.0f});
    VeshMan_fnv_StartScreenPulse(s.S());
    EXPECT_EQ(s.V().Get(f_PulseTime), 0.5f) << "behind the camera: no pulse";
    EXPECT_FALSE(PCPostFXMgr_IsEffectEnabled(17));
}

TEST(VeshManVisuals, OnlyTheSecondActionSetSwaysBone64ToAndFroWithinAQuarter)
{
    // 0.006 x 1000 x 1/64 s: a step of 3/32 a frame (exact in binary), cut
    // short at the ends.
    constexpr float kFrameTime = 1.0f / 64.0f;
    struct Case
    {
        int32_t bones;
        bool sways;
    } const cases[] = {{kBones, true}, {kBones - 1, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.bones);
        Scene s(
            [](contentkit::EnemyModel& m) {
                m.Set(b_HasSecondActionSet, 1);
                m.Set(f_SwaySpeed, 0.006f);
            },
            {}, c.bones);
        OBJ_tdst_GameObject* bone = AI_EvalFunc_ANIGetBoneObject_C(s.S(), 64);
        ASSERT_EQ(bone != nullptr, c.sways) << "bone 64 is the 65th of the skeleton";
        ASSERT_NE(AI_EvalFunc_ANIGetBoneObject_C(s.S(), c.bones - 1), nullptr);
        // One frame and the sway after it: the bone's move by the sway, and
        // the move along the bone's own first axis by the offset it took.
        auto sway = [&](MATH_tdst_Vector* expected) {
            s.w.Frame(kFrameTime);
            const MATH_tdst_Vector before = bone ? bone->pst_Matrices->T : MATH_tdst_Vector{};
            VeshMan_fnv_SwayBone(s.S());
            const MATH_tdst_Vector along{s.V().Get(f_SwayOffset), 0.0f, 0.0f};
            if (bone) MATH_ApplyRotation(expected, bone->pst_Matrices, &along);
            MATH_tdst_Vector moved{};
            if (bone) MATH_SubVector(&moved, &bone->pst_Matrices->T, &before);
            return moved;
        };
        for (int i = 0; i < 3; ++i)
        {
            MATH_tdst_Vector expected{};
            const MATH_tdst_Vector moved = sway(&expected);
            EXPECT_EQ(s.V().Get(f_SwayOffset), 0.0f) << "first set: no sway";
            EXPECT_EQ(MATH_f_NormVector(&moved), 0.0f);
        }
        s.w.Run(s.V().Get(f_SetSwitchDelay) + 0.1f);
        VeshMan_fnv_SwitchActionSet(s.S(), 0, 0);
        ASSERT_EQ(s.V().Get(b_SecondActionSet), 1);
        if (!c.sways)
        {
            MATH_tdst_Vector expected{};
            sway(&expected);
            EXPECT_EQ(s.V().Get(f_SwayOffset), 0.0f) << "no bone 64: nothing to sway";
            EXPECT_FLOAT_EQ(s.V().Get(f_SwaySpeed), 0.006f);
            continue;
        }
        // Out to the end, its speed turned there, back to the other end.
        const float offsets[] = {0.09375f, 0.1875f, 0.25f,     0.15625f, 0.0625f,
                                 -0.03125f, -0.125f, -0.21875f, -0.25f,    -0.15625f};
        const float speeds[] = {0.006f,  0.006f,  -0.006f, -0.006f, -0.006f,
                                -0.006f, -0.006f, -0.006f, 0.006f,  0.006f};
        for (size_t k = 0; k < std::size(offsets); ++k)
        {
            MATH_tdst_Vector expected{};
            const MATH_tdst_Vector moved = sway(&expected);
            EXPECT_EQ(s.V().Get(f_SwayOffset), offsets[k]) << "frame " << k;
            EXPECT_FLOAT_EQ(s.V().Get(f_SwaySpeed), speeds[k]) << "frame " << k;
            EXPECT_NEAR(moved.x, expected.x, 1e-5f) << "frame " << k;
            EXPECT_NEAR(moved.y, expected.y, 1e-5f) << "frame " << k;
            EXPECT_NEAR(moved.z, expected.z, 1e-5f) << "frame " << k;
        }
    }
}

using scripttest::GameDisplay;

TEST(VeshManVisuals, ThePulseDarkensTheScreenToAHalfAt0Point1AndClearsBy0Point15)
{
    GameDisplay display;
    if (!GameDisplay::HasEffects()) KOO_SKIP_OR_FAIL_IN_CI() << "no GL 3.3 context can be created here";
    herotest::HeroWorld::WordObject camera{kCameraKey, 0x3d2a0002u, {}};
    Scene s([](contentkit::EnemyModel& m) { m.Set(b_ScreenPulse, 1); }, {camera});
    const MATH_tdst_Vector sight = enemy::SightOf(s.w.world.Other(kCameraKey));
    const MATH_tdst_Vector head{0.5f + 0.3f * sight.x, 0.5f + 0.3f * sight.y, 0.0f};
    s.V().Set(v_HeadScreenPos, head);
    VeshMan_fnv_StartScreenPulse(s.S());
    ASSERT_EQ(s.V().Get(f_PulseTime), 0.0f) << "in the camera's cone";
    // Its lens: ten cells, centred on the head's screen point.
    const std::pair<uint32_t, float> set[] = {{0, 10.0f},        {1, 0.0f}, {2, 0.0f}, {3, head.x - 0.5f},
                                              {4, head.y - 0.5f}, {5, 0.0f}, {6, 0.3f}, {7, 1.0f},
                                              {9, 255.0f}};
    for (const auto& [n, value] : set) EXPECT_NEAR(PCPostFXMgr_GetEffectParam(17, n), value, 1e-6f) << n;
    EXPECT_EQ(GameDisplay::Darkening(), 0.0f);
    // Frames of 0.025 s: darker to -0.5 at 0.1 s, back to 0 by 0.15 s.
    const float dark[] = {-0.125f, -0.25f, -0.375f, -0.5f, -0.25f, 0.0f};
    for (size_t k = 0; k < std::size(dark); ++k)
    {
        s.w.Frame(0.025f);
        EXPECT_NEAR(GameDisplay::Darkening(), dark[k], 1e-4f) << "at " << 0.025f * float(k + 1) << " s";
    }
    s.w.Frame(0.025f);
    EXPECT_FALSE(PCPostFXMgr_IsEffectEnabled(17)) << "off past 0.15 s";
    EXPECT_EQ(PCPostFXMgr_GetEffectParam(17, 0), 0.0f) << "its cells cleared with it";
    EXPECT_EQ(s.V().Get(f_PulseTime), 0.5f);
}

/// The landing bursts recorded for the Global's footstep particles.
std::vector<flowtest::Call> Bursts()
{
    std::vector<flowtest::Call> out;
    for (const flowtest::Call& c : flowtest::ParticleCalls())
        if (c.name == "Global_fn_GenerateFootStepParticles") out.push_back(c);
    return out;
}

TEST(VeshManVisuals, ALandingScattersBurstsByItsStrengthWithinItsRadius)
{
    Scene s;
    EndCinematic(s.w, 0);
    s.w.Run(0.5f);
    ASSERT_TRUE(AI_EvalFunc_COLReportExists_C(s.S(), 64)) << "standing on the floor";
    const V at = Pos(s.S());
    const struct
    {
        float a, b;
        size_t extra;
        float reach;
    } cases[] = {{1.9f, 1.0f, 0, 0.0f}, {4.9f, 1.0f, 2, 0.4f}, {6.0f, 1.0f, 4, 0.6f},
                 {6.0f, 0.5f, 4, 0.3f}, {8.0f, 1.0f, 6, 0.8f}};
    CRT_srand(4);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.a << " " << c.b);
        flowtest::ClearParticles();
        VeshMan_fnv_EmitLandingParticles(s.S(), c.a, c.b);
        const std::vector<flowtest::Call> bursts = Bursts();
        ASSERT_EQ(bursts.size(), 1 + c.extra);
        // The first at the soldier's feet; all type 0, the normal down.
        EXPECT_EQ(bursts[0].args[0], double(AI_ObjectToValue(s.w.global)));
        EXPECT_FLOAT_EQ(float(bursts[0].args[3]), at.x);
        EXPECT_FLOAT_EQ(float(bursts[0].args[4]), at.y);
        float spread = 0.0f;
        for (const flowtest::Call& b : bursts)
        {
            EXPECT_EQ(b.args[1], 0.0);
            EXPECT_EQ(b.args[2], bursts[0].args[2]) << "the ground's material";
            EXPECT_LE(std::fabs(b.args[3] - at.x), c.reach + 1e-5);
            EXPECT_LE(std::fabs(b.args[4] - at.y), c.reach + 1e-5);
            EXPECT_FLOAT_EQ(float(b.args[5]), at.z);
            EXPECT_EQ(b.args[8], -1.0);
            spread = std::max(spread, float(std::fabs(b.args[3] - at.x)));
        }
        if (c.extra)
        {
            EXPECT_GT(spread, 0.0f) << "the extra bursts are scattered";
        }
    }
    // Off the ground, no burst.
    Move(s.S(), {at.x, at.y, at.z + 3.0f});
    s.w.Frame();
    flowtest::ClearParticles();
    VeshMan_fnv_EmitLandingParticles(s.S(), 6.0f, 1.0f);
    EXPECT_TRUE(Bursts().empty());
}

TEST(VeshManVisuals, WithoutTheGlobalOrTheCameraThePulseAndParticlesAreLeftOutAndSaidOnce)
{
    EnemyWorld w;
    w.leaveOut = {enemytest::kGlobalKey};
    w.soldierModel.Set(b_ScreenPulse, 1);
    w.Grid(Room(), -6, -6);
    w.AddSoldier(w.soldierModel, {2.5f, -2.5f, 0});
    LogCapture log;
    w.Load();
    w.Start();
    EndCinematic(w, 0);
    w.Run(0.5f);
    ASSERT_TRUE(AI_EvalFunc_COLReportExists_C(w.Soldier(0), 64));
    flowtest::ClearParticles();
    for (int i = 0; i < 3; ++i)
    {
        VeshMan_fnv_EmitLandingParticles(w.Soldier(0), 6.0f, 1.0f);
        VeshMan_fnv_StartScreenPulse(w.Soldier(0));
    }
    EXPECT_TRUE(Bursts().empty());
    EXPECT_EQ(w.S(0).Get(f_PulseTime), 0.5f) << "no pulse";
    EXPECT_FALSE(PCPostFXMgr_IsEffectEnabled(17));
    EXPECT_EQ(log.Count("VeshMan_fnv_EmitLandingParticles: no object of key 0x4e000254"), 1u);
    EXPECT_EQ(log.Count("VeshMan_fnv_StartScreenPulse: no object of key 0xcc000403"), 1u);
    flowtest::ClearParticles();
}

TEST(VeshManVisuals, TheRemainingTimeOfTheStepsCountsFromTheTopStart)
{
    Scene s;
    VeshMan_fnv_PushTimePulse(s.S(), 2.0f, 0.5f);
    VeshMan_fnv_PushTimePulse(s.S(), 1.0f, 0.5f);
    float left = 0.0f;
    VeshMan_fnf_GetTimePulseRemaining(s.S(), &left);
    EXPECT_FLOAT_EQ(left, 3.0f);
    s.w.Run(0.5f);
    VeshMan_fnf_GetTimePulseRemaining(s.S(), &left);
    EXPECT_NEAR(left, 2.5f, 0.02f);
    VeshMan_fnv_ResetTimeFactor(s.S());
    VeshMan_fnf_GetTimePulseRemaining(s.S(), &left);
    EXPECT_EQ(left, 0.0f);
}
}  // namespace soldier_effects_test

#ifdef KOO_ASAN
// The system's message-bus library, loaded by the video subsystem the game's
// display starts, keeps one allocation for the life of the process.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libdbus-1.so\n";
}
#endif
