// The soldier's attacks: the hurt message its weapon hits send, the hit
// list and the clash, and the best-action selection, on kit soldiers with
// the hero their target. The actors hit or aimed at are rival soldiers
// whose statuses and lives are their own; the hero's counter-stance status
// is scripted through the fight manager's bridge. Draws are seeded.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

#include "ai/AIcompiled.h"
#include "ai/AIhandles.h"
#include "ai/AIpass.h"
#include "ai/AIstruct.h"
#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjflags.h"
#include "platform/crt/CRTrand.h"
#include "scripts/enemies/soldier/VeshManDecide.h"
#include "scripts/enemies/soldier/VeshManHurtWord.h"
#include "scripts/enemies/layouts/LayoutProcs.h"
#include "scripts/encounters/EncounterAliases.h"
#include "SoldierScene.h"
#include "../climbers/KomodoScene.h"
#include "../../hero/hero_tone_bank.h"

namespace soldier_attack_test
{
using namespace enemy::soldier;
using namespace soldiertest;
using enemytest::LogCapture;

/// The attack word as the hurt handling expects it, written apart from the
/// code under test: kind 4, source 1, then each field at its place, cut to
/// its width.
int32_t ExpectedWord(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e)
{
    return 0x14 + ((a & 7) << 8) + ((c & 7) << 12) + ((b & 3) << 15) + ((d & 7) << 17) + ((e & 3) << 20);
}

std::vector<AI_tdst_Message> Box(OBJ_tdst_GameObject* o)
{
    std::vector<AI_tdst_Message> out;
    for (int32_t i = 0;; ++i)
    {
        const AI_tdst_Message* m = AI_EvalFunc_MSGGet_C(o, i);
        if (!m || m->l_Id == 0) return out;
        out.push_back(*m);
    }
}

void Empty(OBJ_tdst_GameObject* o)
{
    for (std::vector<AI_tdst_Message> box = Box(o); !box.empty(); box = Box(o)) AI_EvalFunc_MSGTakeId_C(o, box[0].l_Id);
}

size_t Hurts(OBJ_tdst_GameObject* o)
{
    size_t n = 0;
    for (const AI_tdst_Message& m : Box(o)) n += m.l_Id == 1;
    return n;
}

/// The soldier's variable block.
std::vector<uint8_t> Block(OBJ_tdst_GameObject* o)
{
    const AI_tdst_Instance* i = AI_InstanceOfObject(o);
    return std::vector<uint8_t>(i->puc_Variables, i->puc_Variables + i->ul_VariableSize);
}

/// A second soldier, of the hero's side (team 2, an enemy of soldier 0):
/// what the fight manager answers for it is its own.
contentkit::EnemyModel RivalModel()
{
    contentkit::EnemyModel m = contentkit::SoldierModel();
    m.Set(i_ActorType, 2);
    return m;
}

/// Kit soldier 0 (its content given) armed in a fight against the hero,
/// kit actors round it; nothing runs after the set-up but what a case does.
/// With a rival: soldier 1 (RivalModel) stands where the first actor would,
/// armed and linked to a spawner of its own, so that its combat status is
/// the class of the behaviour it plays.
struct Attacker
{
    explicit Attacker(size_t actors = 1, const std::function<void(contentkit::EnemyModel&)>& content = {},
                      V at = {1, 0, 0}, std::initializer_list<std::pair<int, std::string>> rows = {},
                      float actorDistance = 1.0f, bool heroBody = false, bool rival = false)
    {
        // The hero's body: a box as wide as his body zone, which rays meet.
        if (heroBody) w.world.heroBody = {-0.5f, -0.5f, 0.0f, 0.5f, 0.5f, 1.8f};
        contentkit::EnemyModel model = contentkit::SoldierModel();
        if (content) content(model);
        w.soldierModel.OnEvent(kSetEvent, kSetProcedure,
                               {contentkit::Assign(b_Engaged, 1), contentkit::Assign(b_WeaponsOut, 1)});
        w.Grid(Room(rows), -6, -6);
        std::vector<contentkit::EnemyAction> actions = enemytest::SoldierActions();
        actions.push_back(92);
        actions.push_back(143);
        w.AddSoldier(model, at, actions);
        for (size_t i = 0; i < actors; ++i) w.AddActor({at.x + actorDistance, at.y + float(i) - float(actors) / 2.0f, 0});
        if (rival) w.AddSoldier(RivalModel(), {at.x + actorDistance, at.y, 0}, actions);
        spawner = AddSpawner(w);
        const size_t rivalSpawner = rival ? AddSpawner(w) : 0;
        w.Load();
        w.Start();
        AI_TriggerEvent(S(), kSetEvent);
        if (rival)
        {
            AI_TriggerEvent(Rival(), kSetEvent);
            LinkSpawner(w, 1, w.others.at(rivalSpawner));
        }
        VeshMan_fnv_SetTarget(S(), w.world.hero);
        w.Frame();
    }
    OBJ_tdst_GameObject* S() const { return w.Soldier(0); }
    OBJ_tdst_GameObject* Rival() const { return w.Soldier(1); }
    Vars V() const { return w.S(0); }
    /// The rival starts the behaviour of the registered action; answers the
    /// attack status the fight manager then gives for it.
    int32_t RivalPlays(int32_t id)
    {
        int32_t out = 0;
        VeshMan_fni_ChangeBehavior(Rival(), &out, Entry(Rival(), id));
        return Fight_Manager_fni_GetActorAttackStatus(w.fightManager, Rival());
    }
    /// A spawner for the soldier (its link closed), not linked until a test links it.
    OBJ_tdst_GameObject* Spawner() const { return w.others.at(spawner); }
    size_t spawner = 0;
    int32_t Change(int32_t id)
    {
        int32_t out = 0;
        VeshMan_fni_ChangeBehavior(S(), &out, Entry(S(), id));
        return out;
    }
    EnemyWorld w;
};

// ---------------------------------------------------------------- the hurt message

TEST(VeshManWeaponHits, TheHurtWordPacksEachFieldAtItsPlaceCutToItsWidth)
{
    Attacker a;
    OBJ_tdst_GameObject* actor = a.w.actors[0];
    struct Row
    {
        int32_t a, b, c, d, e, f;
    };
    // Zeros, maxima, and values wider than their fields (a teleport attack
    // kind of 9, a rank of 5): nothing runs into the next field.
    const Row rows[] = {{0, 0, 0, 0, 0, 0}, {7, 3, 7, 7, 3, 3}, {1, 2, 5, 4, 2, 1}, {9, 6, 9, 12, 5, 5}};
    const MATH_tdst_Vector vector{0.5f, -1.0f, 2.0f};
    for (const Row& r : rows)
    {
        SCOPED_TRACE(r.a * 100000 + r.b * 10000 + r.c * 1000 + r.d * 100 + r.e * 10 + r.f);
        Empty(actor);
        VeshMan_fnv_SendHurtMessage(a.S(), actor, r.a, r.b, r.c, r.d, r.e, r.f, 3.5f, &vector, 0.0f);
        const std::vector<AI_tdst_Message> box = Box(actor);
        ASSERT_EQ(box.size(), 1u);
        const AI_tdst_Message& m = box[0];
        EXPECT_EQ(m.l_Id, 1);
        EXPECT_EQ(AI_ValueToObject(m.ul_Sender), a.S());
        EXPECT_EQ(m.l_Int1, ExpectedWord(r.a, r.b, r.c, r.d, r.e));
        EXPECT_EQ(m.l_Int2, (r.f & 3) << 10);
        EXPECT_FLOAT_EQ(m.f_Float1, 3.5f);
        EXPECT_EQ(std::memcmp(m.af_Vector2, &vector, sizeof m.af_Vector2), 0);
        // The receiver reads back what was sent.
        const HurtFields f = UnpackHurt(m.l_Int1, m.l_Int2);
        EXPECT_EQ(f.kind, 4);
        EXPECT_EQ(f.source, 1);
        EXPECT_EQ(f.attackType, r.a & 7);
        EXPECT_EQ(f.direction, r.c & 7);
        EXPECT_EQ(f.breakLevel, r.e & 3);
        EXPECT_EQ(f.rank, r.f & 3);
    }
}

TEST(VeshManWeaponHits, AnActorMetTwiceInOneAttackIsHurtOnceUntilTheListIsCleared)
{
    Attacker a(1, [](contentkit::EnemyModel& m) {
        m.Set(b_HitEveryone, 1);
        m.Set(f_AttackStrength, 4.0f);
    });
    OBJ_tdst_GameObject* actor = a.w.actors[0];
    Empty(actor);
    VeshMan_fnv_ProcessWeaponHit(a.S(), actor);
    VeshMan_fnv_ProcessWeaponHit(a.S(), actor);  // the second weapon
    EXPECT_EQ(Hurts(actor), 1u);
    EXPECT_EQ(uint32_t(a.V().Get(a_HitList, 0)), AI_ObjectToValue(actor));
    VeshMan_fnv_ClearHitList(a.S());  // the next attack
    VeshMan_fnv_ProcessWeaponHit(a.S(), actor);
    EXPECT_EQ(Hurts(actor), 2u);
}

TEST(VeshManWeaponHits, AFullHitListReportsAndStillHurts)
{
    Attacker a(11, [](contentkit::EnemyModel& m) { m.Set(b_HitEveryone, 1); });
    LogCapture log;
    for (OBJ_tdst_GameObject* actor : a.w.actors)
    {
        Empty(actor);
        VeshMan_fnv_ProcessWeaponHit(a.S(), actor);
    }
    for (OBJ_tdst_GameObject* actor : a.w.actors) EXPECT_EQ(Hurts(actor), 1u);
    EXPECT_EQ(log.Count("ZDE history is out of bound. Need to use a bigger array"), 1u);
}

TEST(VeshManWeaponHits, AHitOnAGuardingActorEndsTheAttackWith92AndNoFollowUp)
{
    // Attack 140 (slot 0) is followed by 141 after a hit.
    const auto content = [](contentkit::EnemyModel& m) {
        m.Set(b_HitEveryone, 1);
        m.Set(a_AttackFollowUps, 0, 141);
    };
    // The actor hit is a rival soldier: blocking (class 512) it guards;
    // attacking (16) or idle (8192) it does not.
    const struct
    {
        int32_t behaviour, status;
        bool guards;
    } cases[] = {{30, 512, true}, {140, 16, false}, {0, 8192, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.behaviour);
        Attacker a(0, content, {1, 0, 0}, {}, 1.0f, false, true);
        int32_t followUp = 0;
        VeshMan_fni_GetAttackFollowUp(a.S(), &followUp, 140);
        EXPECT_EQ(followUp, 141);
        VeshMan_fni_GetAttackFollowUp(a.S(), &followUp, 142);
        EXPECT_EQ(followUp, -1);
        a.Change(140);
        ASSERT_EQ(a.RivalPlays(c.behaviour), c.status);
        VeshMan_fnv_ProcessWeaponHit(a.S(), a.Rival());
        EXPECT_EQ(a.V().Get(i_AttackerStates, 0), c.status);
        // A clash plays 92; an ordinary hit the attack's follow-up.
        EXPECT_EQ(AI_EvalFunc_ACTGetAction_C(a.S()), c.guards ? 92 : 141);
    }
}

// ---------------------------------------------------------------- the sweep

/// Kit soldier 0 at (-3, 0) looking along +x, attacking with 140 (whose
/// next item has the key bits given, and the second key field), kit actors on the line x = -1 at the
/// y given (their zone 2 of the tag given), and a blade (another object
/// whose zone 3 is a thin box) that a swing carries along that line between
/// two collision steps.
struct Sweep
{
    /// rival: soldier 1 (RivalModel) beside the blade's line, armed and
    /// linked to a spawner, as Attacker has it.
    /// dress: more objects of the world, before it loads.
    Sweep(const std::vector<float>& ys, uint16_t nextKey, uint8_t tag = 0, bool rival = false,
          const std::function<void(EnemyWorld&)>& dress = {}, uint16_t nextKey2 = 0)
    {
        std::vector<contentkit::EnemyAction> actions = enemytest::SoldierActions();
        for (contentkit::EnemyAction& a : actions)
            if (a.number == 140)
            {
                a.nextKey = nextKey;
                a.nextKey2 = nextKey2;
            }
        actions.push_back(92);  // the clash
        w.soldierModel.OnEvent(kSetEvent, kSetProcedure,
                               {contentkit::Assign(b_Engaged, 1), contentkit::Assign(b_WeaponsOut, 1)});
        w.Grid(Room(), -6, -6);
        w.AddSoldier(contentkit::SoldierModel(), {-3, 0, 0}, actions);
        w.actorZoneTag = tag;
        for (float y : ys) w.AddActor({-1, y, 0});
        w.otherBlades = true;
        w.otherBlades = true;
        w.AddOther(contentkit::EnemyModel{}, 0x3d2a0011u, {-1, -4, 0});
        if (rival) w.AddSoldier(RivalModel(), {1, 3, 0}, actions);
        if (dress) dress(w);
        const size_t spawner = rival ? AddSpawner(w) : 0;
        w.Load();
        w.Start();
        // The hero ahead on +x, far from the blade's line.
        Move(w.world.hero, {4, 0, 0});
        AI_TriggerEvent(S(), kSetEvent);
        if (rival)
        {
            AI_TriggerEvent(w.Soldier(1), kSetEvent);
            LinkSpawner(w, 1, w.others.at(spawner));
        }
        VeshMan_fnv_SetTarget(S(), w.world.hero);
        VeshMan_fnv_SetSight(S(), w.world.hero, 1.0f, 0);
        w.Frame();
        VeshMan_fnv_StartRegisteredAction(S(), 140, 1, 1);
        w.Frame();
    }
    OBJ_tdst_GameObject* S() const { return w.Soldier(0); }
    OBJ_tdst_GameObject* Blade() const { return w.others[0]; }
    /// The blade from y0 to y1 along x = -1.
    int32_t Swing(float y0, float y1)
    {
        EXPECT_GT(w.S(0).Get(v_Sight).x, 0.999f) << "looking along +x";
        Move(Blade(), {-1, y0, 0});
        w.world.Collide();
        Move(Blade(), {-1, y1, 0});
        int32_t met = 0;
        const V offset{0, 0, 0};
        VeshMan_fnb_CheckWeaponCollision(S(), &met, Blade(), &offset);
        return met;
    }
    EnemyWorld w;
};

TEST(VeshManWeaponHits, TheSweepHurtsWithin20DegreesOfTheSightOr90WithBothKeyBits)
{
    // From (-3, 0): y 0 and -0.5 lie within 20 degrees, y 1.5 at 37.
    const struct
    {
        uint16_t nextKey;
        std::vector<size_t> hurts;
    } cases[] = {{0, {1, 1, 0}}, {0x10, {1, 1, 0}}, {0x20, {1, 1, 0}}, {0x30, {1, 1, 1}}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.nextKey);
        Sweep s({0.0f, -0.5f, 1.5f}, c.nextKey);
        ASSERT_EQ(AI_EvalFunc_ACTGetAction_C(s.S()), 140);
        for (OBJ_tdst_GameObject* a : s.w.actors) Empty(a);
        EXPECT_EQ(s.Swing(-3.0f, 3.0f), 1) << "the blade met objects";
        for (size_t i = 0; i < c.hurts.size(); ++i) EXPECT_EQ(Hurts(s.w.actors[i]), c.hurts[i]) << "actor " << i;
        // The swing back within the same attack hurts nobody again.
        s.Swing(3.0f, -3.0f);
        for (size_t i = 0; i < c.hurts.size(); ++i) EXPECT_EQ(Hurts(s.w.actors[i]), c.hurts[i]) << "actor " << i;
        // A blade passing nowhere near meets nothing.
        EXPECT_EQ(s.Swing(-5.5f, -5.0f), 0);
    }
}

TEST(VeshManWeaponHits, TheSweepGivesBreakablesTheirOwnHurtAndPassesOverTags4And8)
{
    const struct
    {
        uint8_t tag;
        size_t hurts;
    } cases[] = {{64, 1}, {4, 0}, {8, 0}, {0, 1}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(int(c.tag));
        Sweep s({0.0f}, 0, c.tag);
        OBJ_tdst_GameObject* actor = s.w.actors[0];
        Empty(actor);
        s.Swing(-3.0f, 3.0f);
        const std::vector<AI_tdst_Message> box = Box(actor);
        ASSERT_EQ(Hurts(actor), c.hurts);
        if (c.tag != 64) continue;
        // Strength 9999 (not a killing 1000) and attack type 0.
        EXPECT_EQ(box[0].f_Float1, 9999.0f);
        EXPECT_EQ((box[0].l_Int1 >> 8) & 7, 0);
        EXPECT_EQ(box[0].l_Int1, ExpectedWord(0, 2, 5, 4, 2));
        EXPECT_EQ(UnpackHurt(box[0].l_Int1, box[0].l_Int2).kind, 4);
    }
}

// The attack descriptor comes from the two key fields of the attack's item,
// which the attack track stores while it plays: a blow's hurt message carries
// its type, parameters, direction and guard-break level. A type of 3 to 5
// is filtered to 0 while the Global object's flag 1 is off; a direction
// outside 1..7 is reported and still sent.
TEST(VeshManWeaponHits, ABlowsHurtCarriesTheDescriptorOfTheAttacksItem)
{
    const struct
    {
        uint16_t key, key2;
        int32_t a, b, c, d, e;
        bool badDirection;
    } cases[] = {
        {2 << 4, 3 << 3, 2, 0, 3, 0, 0, false},
        {uint16_t(1 << 4 | 5 << 7 | 1 << 10), uint16_t(1 << 1 | 1 << 3), 1, 1, 1, 5, 1, false},
        {uint16_t(7 << 4 | 2 << 7 | 3 << 10), uint16_t(3 << 1 | 7 << 3), 7, 3, 7, 2, 3, false},
        {4 << 4, 6 << 3, 0, 0, 6, 0, 0, false},
        {2 << 4, 2 << 1, 2, 2, 0, 0, 0, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << std::hex << c.key << " " << c.key2);
        LogCapture log;
        Sweep s({0.0f}, c.key, 0, false, {}, c.key2);
        ASSERT_EQ(AI_EvalFunc_ACTGetAction_C(s.S()), 140);
        OBJ_tdst_GameObject* actor = s.w.actors[0];
        Empty(actor);
        EXPECT_EQ(s.Swing(-3.0f, 3.0f), 1);
        const std::vector<AI_tdst_Message> box = Box(actor);
        ASSERT_EQ(Hurts(actor), 1u);
        EXPECT_EQ(box[0].l_Int1, ExpectedWord(c.a, c.b, c.c, c.d, c.e));
        const HurtFields f = UnpackHurt(box[0].l_Int1, box[0].l_Int2);
        EXPECT_EQ(f.attackType, c.a);
        EXPECT_EQ(f.direction, c.c);
        EXPECT_EQ(log.Count("Invalid Attack Direction"), c.badDirection ? 1u : 0u) << log.Text();
    }
}

TEST(VeshManWeaponHits, TheSweepSparesAFriendOfTenLifeAndHandlesASixthActorPastAFullList)
{
    {
        // A non-enemy is spared with a life total of 10, not with 9: two
        // climbing creatures on the blade's line, of no team the soldier
        // fights, their lives their own (content), which the fight manager
        // reads through its dispatch.
        std::vector<size_t> creatures;
        Sweep s({}, 0, 0, false, [&](EnemyWorld& w) {
            for (float life : {10.0f, 9.0f})
            {
                contentkit::EnemyModel m = contentkit::KomodoModel();
                m.Set(enemy::komodo::f_Life, life);
                creatures.push_back(w.AddOther(m, contentkit::kKomodoModelKey, {-1, (life - 10.0f) * 0.5f, 0}, 0.5f,
                                               komodo_test::KomodoActions()));
            }
        });
        OBJ_tdst_GameObject* ten = s.w.others.at(creatures[0]);
        OBJ_tdst_GameObject* nine = s.w.others.at(creatures[1]);
        ASSERT_EQ(Fight_Manager_fni_GetActorTotalLife(s.w.fightManager, ten), 10);
        ASSERT_EQ(Fight_Manager_fni_GetActorTotalLife(s.w.fightManager, nine), 9);
        Empty(ten);
        Empty(nine);
        EXPECT_EQ(s.Swing(-3.0f, 3.0f), 1);
        EXPECT_EQ(Hurts(ten), 0u);
        EXPECT_EQ(Hurts(nine), 1u);
    }
    // Six actors met in one sweep: the list of five is full for the sixth,
    // which is reported and still hurt.
    Sweep s({-2.5f, -1.5f, -0.5f, 0.5f, 1.5f, 2.5f}, 0x30);
    for (OBJ_tdst_GameObject* a : s.w.actors) Empty(a);
    LogCapture log;
    s.Swing(-3.2f, 3.2f);
    for (OBJ_tdst_GameObject* a : s.w.actors) EXPECT_EQ(Hurts(a), 1u);
    EXPECT_EQ(log.Count("Array our of bound"), 1u);
    for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(s.w.S(0).Get(a_SweepHits, i), 0u) << "cleared after the sweep";
}

/// The hit sounds on the tone bank's loopback output.
class VeshManHitSounds : public herotest::ToneRoad
{
protected:
    void SetUp() override { StartTones({0xf0030024u, 0xf0030025u, 0xf0030040u, 0xf0030041u}); }
};

TEST_F(VeshManHitSounds, AClashSoundsByTheKindInItsAttackKeyAndAnOrdinaryHitSounds0xf0030040)
{
    // The actor hit is a rival soldier, blocking (a clash) or attacking.
    const struct
    {
        int32_t behaviour;
        uint16_t kind;
        uint32_t sound;
        int32_t action;
    } cases[] = {{30, 0, 0xf0030024u, 92}, {58, 2, 0xf0030025u, 92}, {59, 3, 0xf0030041u, 92},
                 {30, 5, 0xf0030024u, 92}, {140, 3, 0xf0030040u, 140}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.behaviour << " kind " << c.kind);
        // The clash kind is bits 7-9 of the next item's key.
        Sweep s({0.0f}, uint16_t(c.kind << 7), 0, true);
        OBJ_tdst_GameObject* rival = s.w.Soldier(1);
        int32_t entry = 0;
        VeshMan_fni_ChangeBehavior(rival, &entry, Entry(rival, c.behaviour));
        ASSERT_EQ(Fight_Manager_fni_GetActorAttackStatus(s.w.fightManager, rival), c.action == 92 ? 512 : 16);
        const Heard h = Listen([&] { VeshMan_fnv_ProcessWeaponHit(s.S(), rival); });
        EXPECT_EQ(h.last, c.sound);
        EXPECT_EQ(AI_EvalFunc_ACTGetAction_C(s.S()), c.action);
    }
}

// ---------------------------------------------------------------- best action

template <typename Proc, typename... A>
int32_t Answer(Proc proc, OBJ_tdst_GameObject* s, A... args)
{
    int32_t out = -2;
    proc(s, &out, args...);
    return out;
}

TEST(VeshManBestAction, AHitReactionStillPlayingIsKept)
{
    Attacker a;
    a.Change(23);
    ASSERT_EQ(AI_EvalFunc_ACTGetStateBit_C(a.S()), 0);
    EXPECT_EQ(Answer(VeshMan_fni_GetBestAction, a.S()), a.V().Get(i_Behavior));
}

TEST(VeshManBestAction, TheAttackIsDrawnAmongTheThreeNearestRangesAndNeverRepeated)
{
    // Ranges 1, 2, 3 and 6 against a target nearer than 1.5: the first
    // three score 0.5, 0.5 and 1.5 and stay; 6 never comes.
    Attacker a(1, [](contentkit::EnemyModel& m) {
        const int32_t ids[4] = {140, 141, 142, 143};
        const float ranges[4] = {1.0f, 2.0f, 3.0f, 6.0f};
        for (int32_t i = 0; i < 4; ++i)
        {
            m.Set(ai_AttackActions, i, ids[i]);
            m.Set(af_AttackRanges, i, ranges[i]);
            m.Set(ai_AttackFlags, i, 2);
        }
    });
    ASSERT_EQ(a.V().Get(i_AttackCount), 4);
    CRT_srand(11);
    std::vector<int32_t> seen;
    for (int i = 0; i < 60; ++i) seen.push_back(Answer(VeshMan_fni_ChooseAttack, a.S(), -1, 0, 2));
    for (int32_t id : {140, 141, 142})
        EXPECT_NE(std::count(seen.begin(), seen.end(), Entry(a.S(), id)), 0) << id;
    EXPECT_EQ(std::count(seen.begin(), seen.end(), Entry(a.S(), 143)), 0);
    // Once 141 has started it is the last attack and is not drawn again.
    a.Change(141);
    ASSERT_EQ(a.V().Get(i_LastAttack), 141);
    for (int i = 0; i < 40; ++i) EXPECT_NE(Answer(VeshMan_fni_ChooseAttack, a.S(), -1, 0, 2), Entry(a.S(), 141));
}

TEST(VeshManBestAction, TheIdleIs0OutOfAFightAndMostlySlot0InOne)
{
    Attacker a(1, [](contentkit::EnemyModel& m) {
        m.Set(ai_IdleActions, 0, 58);
        m.Set(ai_IdleActions, 1, 59);
        m.Set(ai_IdleActions, 2, 60);
    });
    a.Change(140);  // not an idle
    EXPECT_EQ(Answer(VeshMan_fni_ChooseIdle, a.S(), a.V().Get(i_Behavior)), Entry(a.S(), 0));
    Fight_Manager_fnv_StartFight(a.w.fightManager);
    CRT_srand(5);
    int slot0 = 0, others = 0;
    for (int i = 0; i < 400; ++i)
    {
        const int32_t e = Answer(VeshMan_fni_ChooseIdle, a.S(), a.V().Get(i_Behavior));
        slot0 += e == Entry(a.S(), 58);
        others += e == Entry(a.S(), 59) || e == Entry(a.S(), 60);
    }
    EXPECT_EQ(slot0 + others, 400);
    EXPECT_GE(slot0, 300);
    EXPECT_GT(others, 0);
}

TEST(VeshManBestAction, WithBothSidesBlockedAndTheFrontFreeTheGuardMoveIs19)
{
    // The soldier at (0.5, 3.5) faces the hero at the origin (along -y):
    // its right is the cell at x -0.5, its left the cell at x 1.5.
    Attacker a(0, {}, {0.5f, 3.5f, 0}, {{9, ".....#.#...."}});
    VeshMan_fnv_SetSight(a.S(), a.w.world.hero, 1.0f, 0);
    VeshMan_fnv_SampleCells(a.S());
    ASSERT_TRUE(a.V().Get(i_CellRight) & 0x20);
    ASSERT_TRUE(a.V().Get(i_CellLeft) & 0x20);
    ASSERT_FALSE(a.V().Get(i_CellFront) & 0x20);
    EXPECT_EQ(Answer(VeshMan_fni_ChooseGuardMove, a.S(), a.V().Get(i_Behavior)), Entry(a.S(), 19));
}
TEST(VeshManBestAction, AGuardChoiceOfTheStanceWithoutItInTheIdleSlotsFindsNoEntry)
{
    // The soldier's target, a kit actor, has a layout round it; the soldier
    // stands 2.5 m out at 30 degrees, near the radial of its slot (2 m out
    // at 45 degrees), within its attack reach, in the zone of its node:
    // facing its place, the guard move holds the stance (16). The target's
    // status has no rule of its own (mode 0: the guard move alone).
    const V target{-3, -3, 0}, at{target.x + 2.1650635f, target.y + 1.25f, 0};
    for (bool stanceIdle : {true, false})
    {
        contentkit::EnemyModel content = contentkit::SoldierModel();
        content.Set(af_AttackRanges, 0, 4.0f);
        if (stanceIdle) content.Set(ai_IdleActions, 1, 16);
        EnemyWorld w;
        w.soldierModel.OnEvent(kSetEvent, kSetProcedure,
                               {contentkit::Assign(b_Engaged, 1), contentkit::Assign(f_ZoneFloor, -1.0f),
                                contentkit::Assign(f_ZoneCeiling, 1.0f)});
        w.Grid(Room(), -6, -6);
        w.AddSoldier(content, at);
        // The target: a rival soldier out of any fight (status 64).
        w.AddSoldier(RivalModel(), target);
        const size_t net = w.Network({at, {4, 4, 0}}, {{0, 1, 0x01}});
        const size_t spawner = AddSpawner(w);
        w.Load();
        w.Start();
        OBJ_tdst_GameObject* s = w.Soldier(0);
        OBJ_tdst_GameObject* actor = w.Soldier(1);
        // The soldier is the fight's fighter, as its spawner announces it:
        // the manager's update places a ring's slots only in a fight, and
        // only round the first target indexes (the hero's at his start):
        // the hero leaves the layouts and the rival takes his index.
        Fight_Manager_fnv_AddFighters(w.fightManager, 1);
        MatrixLayout_fnv_DetachTarget(w.fightManager, w.world.hero);
        int32_t k = -1;
        Fight_Manager_fni_LayoutAddTarget(w.fightManager, &k, actor);
        ASSERT_EQ(k, 0);
        w.Run(1.5f);
        AI_TriggerEvent(s, kSetEvent);
        Spawn(w, 0, w.others.at(spawner), w.Node(net, 0));
        VeshMan_fnv_SetTarget(s, actor);
        w.Run(0.1f);
        ASSERT_EQ(Fight_Manager_fni_GetActorAttackStatus(w.fightManager, actor), 64);
        const Vars v = w.S(0);
        ASSERT_EQ(v.Get(i_LayoutIndex), 0) << stanceIdle;
        ASSERT_GT(v.Get(f_PlacementCos), 0.9f) << stanceIdle;
        ASSERT_EQ(Answer(VeshMan_fnb_CanReachTarget, s, 0), 1) << stanceIdle;
        LogCapture log;
        const int32_t best = Answer(VeshMan_fni_GetBestAction, s);
        EXPECT_EQ(v.Get(i_CombatMode), 0) << stanceIdle;
        EXPECT_EQ(best, stanceIdle ? Entry(s, 16) : -1) << stanceIdle;
        EXPECT_EQ(log.Count("Action was not registered as a valid action"), stanceIdle ? 0u : 1u) << stanceIdle;
        EXPECT_EQ(log.Count("AI Error: Undefine Action needed"), stanceIdle ? 0u : 1u) << stanceIdle;
    }
}

// ---------------------------------------------------------------- decisions

uint32_t SlotKey(OBJ_tdst_GameObject* o, int32_t slot)
{
    const AI_tdst_Function* f = AI_ValueToFunction(AI_InstanceOfObject(o)->aul_TrackFunctions[slot]);
    return f ? f->ul_Key : 0u;
}

/// A registered function run as the soldier's instance.
int RunAs(OBJ_tdst_GameObject* s, int (*track)())
{
    AI2C_ScopedTarget scope(s);
    return track();
}

TEST(VeshManDecisions, TheEntryFlagsOfTheCurrentBehaviourDecideWhetherTheChosenEntryStarts)
{
    // The current behaviour of each class (19: 0x02, 58: 0x04, 30: 0x08)
    // still plays, the track may be left; the entry chosen is the strafe 20.
    struct Row
    {
        int32_t current, blend;
        bool changes;
    } rows[] = {
        {19, 20, false}, {19, 5, true},  {19, 2, true},   // continues: 20 waits for the action's end
        {58, 20, false}, {58, 5, false}, {58, 2, true},   // leaves at the end, or below 3
        {30, 20, false}, {30, 5, true},  {30, 2, true},   // leaves for another entry
    };
    for (const Row& r : rows)
    {
        SCOPED_TRACE(r.current * 100 + r.blend);
        Attacker a(0);
        Vars v = a.V();
        ChangeTo(a.S(), v, Entry(a.S(), r.current), false);
        ASSERT_EQ(AI_EvalFunc_ACTGetStateBit_C(a.S()), 0);
        RunAs(a.S(), VeshMan_SetTrackDone);
        ApplyEntryRules(a.S(), v, Entry(a.S(), 20), r.blend, Chooser::Other);
        EXPECT_EQ(v.Get(i_Behavior), r.changes ? Entry(a.S(), 20) : Entry(a.S(), r.current));
        if (r.changes)
        {
            EXPECT_EQ(uint32_t(v.Get(i_ActionEntryFlags)), uint32_t(Entry(a.S(), 20)) & 0xff000000u);
        }
    }
}

TEST(VeshManDecisions, AFarUnreachableTargetMakesTheFightTrackOrderItsOwnAttack)
{
    // Without a layout ring the limit is 10 m; the order marks state bit 0x40.
    const float distance = 12.0f;
    {
        // The target, a rival soldier off the grid, has its full life.
        Attacker a(0, {}, {-5, 0, 0}, {}, distance, false, true);
        OBJ_tdst_GameObject* target = a.Rival();
        ASSERT_GT(Fight_Manager_fni_GetActorTotalLife(a.w.fightManager, target), 0);
        VeshMan_fnv_SetTarget(a.S(), target);
        a.w.Frame();
        ASSERT_NEAR(a.V().Get(f_TargetDist), distance, 0.3f);
        ASSERT_EQ(a.V().Get(i_StateFlags) & 0x40, 0);
        RunAs(a.S(), VeshMan_Trk_FightDecision);
        EXPECT_NE(a.V().Get(i_StateFlags) & 0x40, 0);
        EXPECT_EQ(a.V().Message(msg_ActiveOrder)->l_Int1, 2);
    }
}

TEST(VeshManDecisions, ADeadTargetIsReplacedByALayoutTargetAtOnce)
{
    // The hero is the manager's first layout target from his start; standing
    // in the soldier's height band, his body in its sight, he is the one the
    // search finds (without his body or the band it finds nothing).
    Attacker a(
        1,
        [](contentkit::EnemyModel& m) {
            m.Set(f_OrderWeight, 8.0f);
            m.Set(f_ZoneFloor, -0.5f);
            m.Set(f_ZoneCeiling, 2.0f);
        },
        {1, 0, 0}, {}, 1.0f, true);
    // The soldier is the fight's fighter, as its spawner announces it.
    Fight_Manager_fnv_AddFighters(a.w.fightManager, 1);
    // The manager's ring round the hero starts with its slots blocked until
    // each slot's probes have been cast (one slot a frame of sixteen) and the
    // blocks have aged a second: till then his layout has no room for an
    // attacker and the search passes him over.
    for (int i = 0; i < 90; ++i) a.w.Frame();
    VeshMan_fnv_SetTarget(a.S(), a.w.actors[0]);  // a kit actor's life reads 0
    RunAs(a.S(), VeshMan_Trk_FightDecision);
    EXPECT_EQ(a.V().Object(o_Target), nullptr);
    EXPECT_EQ(a.V().Object(o_NewTarget), a.w.world.hero);
    EXPECT_EQ(SlotKey(a.S(), 4), kEngageFightKey);
}
// ---------------------------------------------------------------- interactions

int32_t Interact(Attacker& a, int32_t id)
{
    return Fight_Manager_fni_DispatchActionInteraction(a.w.fightManager, a.w.world.hero, a.S(), id);
}

/// The spawner link (2, 236) to the attacker's spawner.
void Link(Attacker& a)
{
    LinkSpawner(a.w, 0, a.Spawner());
    ASSERT_EQ(a.V().Object(o_Spawner), a.Spawner());
}

TEST(VeshManInteractions, ASoldierWithoutSpawnerOrHeldInAGrabRefusesEverything)
{
    {
        Attacker a(0);
        LogCapture log;
        for (int32_t id = 1; id <= 12; ++id) EXPECT_EQ(Interact(a, id), 0) << id;
        EXPECT_GE(log.Count("AI Error: The object is NOT yet ready to interact with"), 1u);
    }
    Attacker a(0);
    Link(a);
    a.Change(42);
    ASSERT_EQ(a.V().Get(i_BehaviorClass), 64);
    for (int32_t id = 1; id <= 12; ++id) EXPECT_EQ(Interact(a, id), 0) << id;
}

TEST(VeshManInteractions, EachIdAnswersByTheSoldiersState)
{
    struct Row
    {
        int32_t id;
        float desintegrate;
        int32_t answer;
    } rows[] = {
        {1, 0.0f, 1},   // the counter guard always starts
        {3, 0.0f, 0},   // a grab of a soldier that does not desintegrate
        {3, 1.0f, 1},
        {6, 0.0f, 0},   // no time-factor steps pending
        {11, 0.0f, 0},  // only a desintegrating soldier
        {13, 0.0f, 0},  // unknown
    };
    for (const Row& r : rows)
    {
        SCOPED_TRACE(r.id * 10 + int(r.desintegrate));
        Attacker a(0, [&](contentkit::EnemyModel& m) { m.Set(f_DesintegrateOnDeath, r.desintegrate); });
        Link(a);
        EXPECT_EQ(Interact(a, r.id), r.answer);
        if (r.id == 3)
        {
            EXPECT_EQ((a.V().Get(i_StateFlags) & 0x40000) != 0, r.answer == 1);
        }
    }
}

TEST(VeshManInteractions, Action96StartsOnlyWithBothContentFlags)
{
    for (int allowed : {0, 1})
        for (float desintegrate : {0.0f, 1.0f})
        {
            SCOPED_TRACE(allowed * 10 + int(desintegrate));
            Attacker a(0, [&](contentkit::EnemyModel& m) {
                m.Set(b_Action96Allowed, allowed);
                m.Set(f_DesintegrateOnDeath, desintegrate);
            });
            const int32_t flags = a.V().Get(i_StateFlags), behaviour = a.V().Get(i_Behavior);
            VeshMan_fnv_StartAction96(a.S());
            const bool starts = allowed && desintegrate != 0.0f;
            EXPECT_EQ(a.V().Get(i_StateFlags), starts ? (flags | 0x48000) : flags);
            if (!starts)
            {
                EXPECT_EQ(a.V().Get(i_Behavior), behaviour);
            }
        }
}
// ---------------------------------------------------------------- small services

TEST(VeshManServices, TheTimeFactorStackHoldsSixStepsAndKeepsEndlessOnes)
{
    Attacker a(0);
    for (int i = 0; i < 7; ++i) VeshMan_fnv_PushTimePulse(a.S(), i == 0 ? 100000000.0f : 1.0f, 0.5f);
    EXPECT_EQ(a.V().Get(i_TimePulseCount), 6);
    VeshMan_fnv_ShortenTimePulse(a.S(), 0, 5.0f);
    EXPECT_EQ(a.V().Get(af_TimePulseDurations, 0), 100000000.0f);
    VeshMan_fnv_ShortenTimePulse(a.S(), 1, 0.25f);
    EXPECT_FLOAT_EQ(a.V().Get(af_TimePulseDurations, 1), 0.75f);
    LogCapture log;
    for (int32_t index : {6, -1}) VeshMan_fnv_SetTimePulse(a.S(), index, 3.0f, 2.0f);
    EXPECT_GE(log.Count("Array Out of bound"), 1u);
    EXPECT_EQ(a.V().Get(i_TimePulseCount), 6);
    int32_t has = 0;
    VeshMan_fnb_HasTimePulses(a.S(), &has);
    EXPECT_EQ(has, 1);
}

TEST(VeshManServices, AttackFlagsAndHoldTimesComeFromTheAttackTables)
{
    Attacker a(0, [](contentkit::EnemyModel& m) {
        m.Set(ai_AttackFlags, 1, 0x21);
        m.Set(af_AttackHoldTimes, 1, 1.25f);
    });
    int32_t flags = -1;
    float hold = -1.0f;
    VeshMan_fni_GetAttackFlags(a.S(), &flags, 141);
    VeshMan_fnf_GetAttackHoldTime(a.S(), &hold, 141);
    EXPECT_EQ(flags, 0x21);
    EXPECT_FLOAT_EQ(hold, 1.25f);
    VeshMan_fni_GetAttackFlags(a.S(), &flags, 30);  // not an attack
    EXPECT_EQ(flags, 0);
}
TEST(VeshManServices, ARecallOfAnotherKeyDoesNothingUnlessItIsTheRecallOfAll)
{
    const struct
    {
        int32_t key;
        bool recalled, dead;
    } cases[] = {{7, true, false}, {8, false, false}, {0, false, false}, {int32_t(0x32000000), false, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.key);
        Attacker a(0, [](contentkit::EnemyModel& m) { m.Set(i_RecallKey, 7); });
        const std::vector<uint8_t> before = Block(a.S());
        VeshMan_fnv_OnRecall(a.S(), c.key);
        EXPECT_EQ(a.V().Get(b_Recalled), c.recalled ? 1 : 0);
        EXPECT_EQ(a.V().Get(b_Dead), c.dead ? 1 : 0);
        if (c.dead)
        {
            EXPECT_NE(AI_EvalFunc_OBJGetControlFlags_C(a.S()) & 0x200000, 0) << "made inactive";
        }
        if (!c.recalled && !c.dead)
        {
            EXPECT_TRUE(Block(a.S()) == before) << "nothing changed";
        }
    }
}

TEST(VeshManServices, TheBaseLifeLeavesOutTheExtraLife)
{
    Attacker a(0, [](contentkit::EnemyModel& m) {
        m.Set(i_LifeMax, 40);
        m.Set(i_ExtraLifeMax, 25);
    });
    int32_t base = -1, life = -1;
    VeshMan_fni_GetBaseLife(a.S(), &base);
    VeshMan_fni_GetLife(a.S(), &life);
    EXPECT_EQ(base, 40);
    EXPECT_EQ(life, 65);
}
}  // namespace soldier_attack_test
