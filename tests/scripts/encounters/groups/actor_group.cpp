// An encounter group on a kit world: a kit actor plays the spawner that
// announces the members (flying creatures, the model the group takes), a
// kit actor is its trigger zone, and the hero walks into and out of it.
// The members are real birds: their states come from their own tracks
// (hurt into a hit reaction and then an approach, killed), and what the
// group tells them shows in what their message track does with it.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "ai/AIcompiled.h"
#include "ai/AIhandles.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFmessage.h"
#include "scripts/hero/HeroVars.h"
#include "scripts/encounters/groups/ActorGroupProcs.h"
#include "scripts/enemies/EncounterAnswers.h"
#include "scripts/enemies/EnemyCommon.h"
#include "scripts/enemies/birds/VeshBirdVars.h"
#include "scripts/support/EncounterWorld.h"
#include "scripts/support/HeroWorld.h"

namespace actor_group_test
{
using namespace encounters::groups;
using encountertest::EncounterWorld;
using encountertest::V;

constexpr uint32_t kEngaged = 0x6c000171u, kIdle = 0x6c000172u, kDissolving = 0x6c000220u;
constexpr V kZone{3, 3, 1}, kHeroAtZone{3, 3, 0}, kAway{-3, -3, 0};
/// A bird's hurt word: kind 1, attack type 0, from direction 4.
constexpr int32_t kHurtWord = 1 | (4 << 12);

struct Scene;
/// Changes the content of bird i before the world loads.
using BirdContent = std::function<void(Scene&, size_t, contentkit::EnemyModel&)>;

struct Scene
{
    EncounterWorld w;
    size_t spawner = 0, zone = 0;

    explicit Scene(int birds, int32_t capacity = 6, int32_t quota = 2, int32_t groupMode = 0,
                   const BirdContent& birdContent = {})
    {
        spawner = w.e.AddActor({-6, 6, 0});
        zone = w.e.AddActor(kZone);
        contentkit::EnemyModel g = contentkit::ActorGroupModel();
        g.Set(i_Capacity, capacity);
        g.Set(i_RecruitQuota, quota);
        g.Set(b_GroupMode, groupMode);
        g.Set(v_WaitOffset, {1, 0, 0});
        g.Set(ai_MemberValues, 1, 42);
        g.SetKey(ao_TriggerZones, 2, w.e.ActorKey(zone));
        w.AddGroup(g, {0, 6, 0});
        for (int i = 0; i < birds; ++i)
        {
            contentkit::EnemyModel b = contentkit::BirdModel();
            if (birdContent) birdContent(*this, size_t(i), b);
            w.AddBird({-4.0f + 2.0f * float(i), -6, 3}, b);
        }
        w.Load();
        w.PutHero(kAway);
    }
    OBJ_tdst_GameObject* G() const { return w.Group(0); }
    OBJ_tdst_GameObject* B(size_t i) const { return w.Bird(i); }
    enemy::bird::Vars Bv(size_t i) const { return enemy::bird::Vars(AI_InstanceOfObject(w.Bird(i))); }
    /// A hurt of the strength to bird i (attack type 0).
    void Hurt(size_t bird, float strength)
    {
        AI_tdst_Message m{};
        m.l_Id = 1;
        m.l_Int1 = kHurtWord;
        m.f_Float1 = strength;
        AI_EvalFunc_MSGSend_C(B(bird), &m);
    }
    /// An owner's command to bird i (2/550, the command in value 1), as a
    /// spawner's creation message names the bird's owner.
    void Command(size_t bird, OBJ_tdst_GameObject* from, float command)
    {
        AI_tdst_Message m{};
        m.l_Id = 2;
        m.l_Int1 = 550;
        m.f_Float1 = command;
        m.ul_Sender = enemy::RefOf(from);
        AI_EvalFunc_MSGSend_C(B(bird), &m);
    }
    /// Bird i tells the group it leaves (2/525, itself the sender).
    void Leave(size_t bird)
    {
        AI_tdst_Message m{};
        m.l_Id = 2;
        m.l_Int1 = 525;
        m.ul_Sender = enemy::RefOf(B(bird));
        AI_EvalFunc_MSGSend_C(G(), &m);
    }
    /// The spawner's notice of a new member (2/526, the member second).
    void Announce(size_t bird)
    {
        AI_tdst_Message m{};
        m.l_Id = 2;
        m.l_Int1 = 526;
        m.ul_Sender = enemy::RefOf(w.e.actors[spawner]);
        m.ul_Object2 = enemy::RefOf(w.Bird(bird));
        AI_EvalFunc_MSGSend_C(G(), &m);
    }
    void Tell(int32_t id)
    {
        AI_tdst_Message m{};
        m.l_Id = id;
        m.ul_Sender = enemy::RefOf(w.e.actors[spawner]);
        AI_EvalFunc_MSGSend_C(G(), &m);
    }
    /// Fourteen frames: every track that runs one frame in eleven ran at
    /// least once. Its turn comes every eleven frames, but the pass counter
    /// wraps at 256, which is no multiple of eleven: across the wrap a turn
    /// can come up to fourteen frames after the last.
    void Cycle()
    {
        for (int f = 0; f < 14; ++f) w.Frame();
    }
    std::vector<OBJ_tdst_GameObject*> Recruited() const
    {
        std::vector<OBJ_tdst_GameObject*> out;
        const Vars v = w.G(0);
        for (int32_t i = 0; i < v.Get(i_RecruitedCount); ++i) out.push_back(AI2C_RefToObject(v.Get(ao_Recruited, i)));
        return out;
    }
};

TEST(ActorGroup, OneWaitingSpotOutsideTheHerosSpecialStates)
{
    Scene s(2);
    s.w.Frame();
    MATH_tdst_Vector a{}, b{};
    Actor_Group_fnv_GetWaitSpotAroundHero(s.G(), &a, s.w.Bird(0));
    Actor_Group_fnv_GetWaitSpotAroundHero(s.G(), &b, s.w.Bird(1));
    const MATH_tdst_Vector hero = enemy::PosOf(s.w.Hero());
    EXPECT_NEAR(a.x, hero.x + 4.0f, 1e-4f);
    EXPECT_NEAR(a.z, hero.z + 1.5f, 1e-4f);
    EXPECT_EQ(b.x, 0.0f);
    EXPECT_EQ(b.z, 0.0f) << "the one spot is the first asker's";
    Actor_Group_fnv_GetWaitSpot(s.G(), &a, s.w.Bird(0));
    EXPECT_NEAR(a.z, hero.z + 2.0f, 1e-4f);

    // Dissolving clears the counts and the spots.
    s.Tell(111);
    s.w.Frame();
    EXPECT_EQ(s.w.G(0).Get(ao_WaitSlots, 0), 0u);
    EXPECT_EQ(EncounterWorld::SlotKey(s.G(), 2), 0u);
}
TEST(ActorGroup, RecruitmentTakesTheQuotaInOrderPassesOverTheDeadAndTellsOnlyMembersNotAttacking)
{
    // Quota 2; members 0 and 3 idle (state 0), member 1 attacking (state 3:
    // a hurt's hit reaction ends in its approach), member 2 dead (state 4).
    Scene s(4, 6, 2, 1);
    s.Tell(107);
    for (size_t b = 0; b < 4; ++b) s.Announce(b), s.w.Frame();
    ASSERT_EQ(s.w.G(0).Get(i_MemberCount), 4);
    s.Hurt(1, 5.0f);
    s.Hurt(2, 100.0f);
    s.w.Run(1.0f);
    using namespace enemy::bird;
    ASSERT_EQ(s.Bv(0).Get(i_State), 0);
    ASSERT_EQ(s.Bv(1).Get(i_State), kAttack);
    ASSERT_EQ(s.Bv(2).Get(i_State), kHurt);
    ASSERT_EQ(s.Bv(3).Get(i_State), 0);
    for (size_t b = 0; b < 4; ++b) ASSERT_EQ(s.Bv(b).Get(o_Owner), 0u) << "no command yet to bird " << b;

    s.w.PutHero(kHeroAtZone);
    s.Cycle();
    EXPECT_EQ(s.Recruited(), (std::vector<OBJ_tdst_GameObject*>{s.B(0), s.B(1)}));
    EXPECT_EQ(EncounterWorld::SlotKey(s.G(), 2), kEngaged);
    const uint32_t group = enemy::RefOf(s.G());
    // Member 0 was engaged (550 with 1.0): it took the group as its owner.
    EXPECT_EQ(s.Bv(0).Get(b_Engaged), 1);
    EXPECT_EQ(s.Bv(0).Get(o_Owner), group);
    // Member 1 was recruited without a message, member 2 got none.
    EXPECT_EQ(s.Bv(1).Get(o_Owner), 0u);
    EXPECT_EQ(s.Bv(2).Get(o_Owner), 0u);
    // Member 3, over the quota, was told to stay out (550 with 3.0).
    EXPECT_EQ(s.Bv(3).Get(b_Engaged), 0);
    EXPECT_EQ(s.Bv(3).Get(o_Owner), group);
    // The fight manager asks a member's engagement: its group while the
    // hero is in a zone.
    EXPECT_EQ(Soldier_fno_GetEngagement(s.B(0)), s.G());

    // The hero leaves: every member is released (3.0) and the group idles.
    s.w.PutHero(kAway);
    s.Cycle();
    EXPECT_TRUE(s.Recruited().empty());
    EXPECT_EQ(s.Bv(0).Get(b_Engaged), 0);
    EXPECT_EQ(s.Bv(1).Get(o_Owner), group) << "the release reached the attacker too";
    EXPECT_EQ(EncounterWorld::SlotKey(s.G(), 2), kIdle);
    EXPECT_EQ(Soldier_fno_GetEngagement(s.B(0)), nullptr);
}

TEST(ActorGroup, AJoiningMemberTakesTheGroupAsItsSectorAndInGroupModeItsLifeAndItsDeath)
{
    struct Row
    {
        int32_t groupMode;
        bool groupLife;
        int32_t stateAfterLeaving;
        uint32_t slot2AfterLeaving;
    };
    using namespace enemy::bird;
    for (const Row& r : {Row{0, false, 0, 0u}, Row{1, true, kHurt, kDissolving}})
    {
        SCOPED_TRACE(r.groupMode);
        Scene s(1, 6, 2, r.groupMode);
        const float ownLife = s.Bv(0).Get(f_Life), ownLifeMax = s.Bv(0).Get(f_LifeMax);
        ASSERT_NE(ownLife, 10.0f);
        s.Announce(0);
        s.w.Frame();
        EXPECT_EQ(s.Bv(0).Get(o_Sector), enemy::RefOf(s.G()));
        EXPECT_EQ(s.Bv(0).Get(b_DissolveOnDeath), r.groupMode);
        EXPECT_EQ(s.Bv(0).Get(f_Life), r.groupLife ? 10.0f : ownLife);
        EXPECT_EQ(s.Bv(0).Get(f_LifeMax), r.groupLife ? 10.0f : ownLifeMax);
        EXPECT_EQ(s.Bv(0).Get(i_State), 0);

        // The member leaves (2/525): the group forgets it and it forgets the
        // group; in group mode it dies dissolving.
        s.Leave(0);
        s.w.Frame();
        EXPECT_EQ(s.w.G(0).Get(ao_Members, 0), 0u);
        EXPECT_EQ(s.Bv(0).Get(o_Sector), 0u);
        EXPECT_EQ(s.Bv(0).Get(i_State), r.stateAfterLeaving);
        EXPECT_EQ(EncounterWorld::SlotKey(s.B(0), 2), r.slot2AfterLeaving);
    }
}

TEST(ActorGroup, AFullGroupRefusesTheNextMemberWhichForgetsTheGroupOnlyWhereItNamedIt)
{
    // Bird 6 comes to a group of capacity 6: its sector (content) and its
    // owner (the sender of its first command) are the group or another object.
    for (const bool namesGroup : {true, false})
    {
        SCOPED_TRACE(namesGroup);
        const BirdContent content = [namesGroup](Scene& s, size_t i, contentkit::EnemyModel& m) {
            if (i == 6) m.SetKey(enemy::bird::o_Sector, namesGroup ? s.w.GroupKey(0) : s.w.e.ActorKey(s.zone));
        };
        Scene s(7, 6, 2, 0, content);
        OBJ_tdst_GameObject* other = s.w.e.actors[s.zone];
        s.Command(6, namesGroup ? s.G() : other, 3.0f);
        s.w.Frame();
        const uint32_t named = enemy::RefOf(namesGroup ? s.G() : other);
        ASSERT_EQ(s.Bv(6).Get(enemy::bird::o_Owner), named);
        ASSERT_EQ(s.Bv(6).Get(enemy::bird::o_Sector), named);

        for (size_t b = 0; b < 7; ++b) s.Announce(b), s.w.Frame();
        const Vars v = s.w.G(0);
        EXPECT_EQ(v.Get(i_MemberCount), 6);
        for (int32_t i = 0; i < 6; ++i) EXPECT_EQ(AI2C_RefToObject(v.Get(ao_Members, i)), s.B(size_t(i)));
        for (int32_t i = 6; i < kMembers; ++i) EXPECT_EQ(v.Get(ao_Members, i), 0u);
        EXPECT_EQ(s.Bv(6).Get(enemy::bird::o_Owner), namesGroup ? 0u : named);
        EXPECT_EQ(s.Bv(6).Get(enemy::bird::o_Sector), namesGroup ? 0u : named);
        EXPECT_EQ(s.Bv(5).Get(enemy::bird::o_Sector), enemy::RefOf(s.G())) << "the sixth joined";
    }
}
TEST(ActorGroup, TheGroupLooksAtTheHeroOnOneFrameInEleven)
{
    Scene s(1);
    s.Tell(107);
    s.Announce(0);
    s.w.Frame();
    // The AI's 8-bit pass counter breaks the rhythm where it wraps (256 is
    // no multiple of 11): the window below (at most 24 frames) starts where
    // it does not wrap. The counter runs on across a process's worlds.
    while (AI_guc_PassCounter > 200) s.w.Frame();
    s.w.PutHero(kHeroAtZone);
    int frames = 0;
    while (s.Recruited().empty() && frames < 11) s.w.Frame(), ++frames;
    ASSERT_EQ(s.Recruited(), std::vector<OBJ_tdst_GameObject*>{s.B(0)}) << "within eleven frames";
    // He leaves at once: the group sees it eleven frames after it recruited.
    s.w.PutHero(kAway);
    for (int f = 1; f <= 10; ++f)
    {
        s.w.Frame();
        ASSERT_EQ(s.Recruited().size(), 1u) << "frame " << f << " after the recruitment";
    }
    s.w.Frame();
    EXPECT_TRUE(s.Recruited().empty());
    EXPECT_EQ(EncounterWorld::SlotKey(s.G(), 2), kIdle);
}
TEST(ActorGroup, OnABeamTheHeroHasFourWaitingSpotsAQuarterTurnApart)
{
    // A beam (line event flags 0x400) runs from under the hero's feet along
    // his sight; pushing the stick, his ground movement steps him onto it
    // (state 15). Five birds of the group ask for a spot round him.
    for (const bool onBeam : {false, true})
    {
        SCOPED_TRACE(onBeam ? "on the beam" : "standing");
        EncounterWorld w;
        contentkit::EnemyModel g = contentkit::ActorGroupModel();
        g.Set(v_WaitOffset, {1, 0, 0});
        w.AddGroup(g, {0, 6, 0});
        for (int i = 0; i < 5; ++i) w.AddBird({-4.0f + 2.0f * float(i), -6, 3}, contentkit::BirdModel());
        herotest::HeroWorld& hw = w.e.world;
        hw.model.initWords[hero::mb_InputEnabled.offset] = 1;
        hw.model.initWords[hero::mb_Active.offset] = 1;
        hw.model.functionKeys.push_back(0x057cca46u);  // the beam walk
        for (uint16_t a : {323, 328}) hw.model.actions.push_back({a});
        herotest::HeroWorld::RoomBox plank{{0, 0, 0}, {-0.1f, -3.3f, -0.3f, 0.1f, -0.3f, 0.0f}};
        plank.lineEvents = {herotest::Segment({0, -0.3f, 0}, {0, -3.3f, 0}, 0x400, {1, 0, 0})};
        hw.room.push_back(plank);
        w.Load();
        w.Run(0.5f);
        if (onBeam) hw.pad.Stick(0, 1);
        w.Frame();
        hw.pad.Release();
        ASSERT_EQ(hw.Vars().Get(hero::mi_BhvState) == 15, onBeam);
        const MATH_tdst_Vector hero = enemy::PosOf(w.Hero()), sight = enemy::SightOf(w.Hero());
        std::vector<MATH_tdst_Vector> offsets;
        for (size_t i = 0; i < 5; ++i)
        {
            MATH_tdst_Vector at{};
            Actor_Group_fnv_GetWaitSpotAroundHero(w.Group(0), &at, w.Bird(i));
            if (at.x == 0.0f && at.y == 0.0f && at.z == 0.0f) continue;
            offsets.push_back({at.x - hero.x, at.y - hero.y, at.z - hero.z});
        }
        if (!onBeam)
        {
            ASSERT_EQ(offsets.size(), 1u) << "one spot, the first asker's";
            EXPECT_NEAR(offsets[0].x, 4.0f, 1e-4f);
            EXPECT_NEAR(offsets[0].z, 1.5f, 1e-4f);
            continue;
        }
        ASSERT_EQ(offsets.size(), 4u) << "four spots, the fifth asker has none";
        EXPECT_NEAR(offsets[0].x, 4.0f * sight.x, 1e-4f) << "the first ahead of him";
        EXPECT_NEAR(offsets[0].y, 4.0f * sight.y, 1e-4f);
        for (size_t k = 0; k < 4; ++k)
        {
            const MATH_tdst_Vector a = offsets[k], b = offsets[(k + 1) % 4];
            EXPECT_NEAR(a.z, 1.2f, 1e-4f) << k;
            EXPECT_NEAR(std::hypot(a.x, a.y), 4.0f, 1e-4f) << k;
            EXPECT_NEAR(a.x * b.x + a.y * b.y, 0.0f, 1e-3f) << k << ": a quarter turn to the next";
        }
        EXPECT_NEAR(offsets[0].x + offsets[2].x, 0.0f, 1e-4f) << "the third opposite the first";
        EXPECT_NEAR(offsets[0].y + offsets[2].y, 0.0f, 1e-4f);
    }
}
}  // namespace actor_group_test
