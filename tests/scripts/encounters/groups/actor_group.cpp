// An encounter group on a kit world: a kit actor plays the spawner that
// announces the members (flying creatures, the model the group takes), a
// kit actor is its trigger zone, and the hero walks into and out of it.

#include <gtest/gtest.h>

#include "ai/AIcompiled.h"
#include "ai/AIhandles.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFmessage.h"
#include "scripts/encounters/groups/ActorGroupProcs.h"
#include "scripts/enemies/EnemyCommon.h"
#include "scripts/enemies/birds/VeshBirdVars.h"
#include "scripts/support/EncounterWorld.h"

namespace actor_group_test
{
using namespace encounters::groups;
using encountertest::EncounterWorld;
using encountertest::V;

constexpr uint32_t kEngaged = 0x6c000171u, kIdle = 0x6c000172u;
constexpr V kZone{3, 3, 1}, kHeroAtZone{3, 3, 0}, kAway{-3, -3, 0};

struct Scene
{
    EncounterWorld w;
    size_t spawner = 0, zone = 0;

    explicit Scene(int birds, int32_t capacity = 6, int32_t quota = 2)
    {
        spawner = w.e.AddActor({-6, 6, 0});
        zone = w.e.AddActor(kZone);
        contentkit::EnemyModel g = contentkit::ActorGroupModel();
        g.Set(i_Capacity, capacity);
        g.Set(i_RecruitQuota, quota);
        g.Set(v_WaitOffset, {1, 0, 0});
        g.Set(ai_MemberValues, 1, 42);
        g.SetKey(ao_TriggerZones, 2, w.e.ActorKey(zone));
        w.AddGroup(g, {0, 6, 0});
        for (int i = 0; i < birds; ++i) w.AddBird({-4.0f + 2.0f * float(i), -6, 3});
        w.Load();
        w.PutHero(kAway);
    }
    OBJ_tdst_GameObject* G() const { return w.Group(0); }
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
    /// Eleven frames: every track that runs one frame in eleven ran once.
    void Cycle()
    {
        for (int f = 0; f < 11; ++f) w.Frame();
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
}  // namespace actor_group_test
