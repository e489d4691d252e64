// Damage zones on a kit world whose Actor_Manager lists kit actors: who is
// hit and how often, the rewound clock, the custom switch messages, the hit
// message of each kind with the kind-2 cell under the actor, and the on
// state across a reload through the owner key.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "MechanismTest.h"
#include "ai/functions/AIFfactory.h"
#include "ai/functions/AIFtime.h"
#include "contentkit/ReservoirWriter.h"
#include "pc/TIMframe.h"
#include "scripts/encounters/objects/DamageZoneProcs.h"
#include "scripts/encounters/objects/DamageZoneVars.h"
#include "scripts/enemies/actors/ActorManagerProcs.h"

namespace damage_zone_test
{
using namespace mechanismtest;
namespace dz = objects::damagezone;

// Key found in the zone's slot 2 while it is on. On() compares the slot with it, so the tests read
// the on state from the running track as well as from the zone's own variables.
constexpr uint32_t kActiveTrack = 0x32002497u;

struct ZoneRoom
{
    /// A zone at (3, 0, -0.5) (its volume reaches the floor around it);
    /// actors at the places, listed with the Actor_Manager as fighters.
    explicit ZoneRoom(contentkit::EnemyModel m, const std::vector<V>& at = {{3.2f, 0, 0}, {3.0f, 0.2f, 0}, {6, 0, 0}})
    {
        // The actors are kept as indexes and looked up in w.e.actors later, because the objects
        // are fetched after Load.
        for (const V& p : at) actors.push_back(w.e.AddActor(p));
        w.AddMechanism(m, contentkit::kDamageZoneModelKey, kAt);
        w.Load();
        zone = w.Mechanism(0);
        // Listing the actors needs their objects and the manager object, so it comes after Load.
        // The zone finds whom to hit through this list.
        for (size_t i : actors) Actor_Manager_fnv_AddActor(w.e.actorManagerObject, 1, w.e.actors[i]);
        w.Frame();
    }
    dz::Vars Z() const { return dz::Vars(AI_InstanceOfObject(zone)); }
    OBJ_tdst_GameObject* A(size_t i) const { return w.e.actors[actors[i]]; }
    bool On() const { return EncounterWorld::SlotKey(zone, 2) == kActiveTrack; }
    /// Frames for the seconds; answers the hits (message 1) each actor took.
    std::vector<int> Hits(float seconds)
    {
        std::vector<int> n(actors.size(), 0);
        // The margin of 1e-4 keeps rounding in the summed t from adding one more frame when t ends
        // just short of the asked seconds.
        for (float t = 0.0f; t < seconds - 1e-4f; t += herotest::kFrame)
        {
            w.Frame();
            // Reading a box empties it, so reading after each frame counts a message once.
            // Messages with other ids are taken out and dropped.
            for (size_t i = 0; i < actors.size(); ++i)
                for (const auto& g : Received(A(i))) n[i] += g.id == 1;
        }
        return n;
    }
    static constexpr V kAt{3, 0, -0.5f};
    EncounterWorld w;
    std::vector<size_t> actors;
    OBJ_tdst_GameObject* zone = nullptr;
};

TEST(DamageZone, ActorsInsideAreHitOncePerPeriodTogether)
{
    ZoneRoom r(contentkit::DamageZoneModel(0));
    // 1.5 s is longer than the hit period of 1 s, so a zone that was running would have shown at
    // least one hit.
    EXPECT_EQ(r.Hits(1.5f), (std::vector<int>{0, 0, 0})) << "off: nobody is hit";
    Tell(r.zone, 110);
    // On for 2.5 s: hits at its start, 1 s and 2 s later, both inside actors
    // in the same frames.
    EXPECT_EQ(r.Hits(2.5f), (std::vector<int>{3, 3, 0}));
    Tell(r.zone, 2, 207);
    EXPECT_EQ(r.Hits(2.0f), (std::vector<int>{0, 0, 0})) << "switched off";
}

TEST(DamageZone, AClockRewoundBeforeTheLastHitAllowsAHitAtOnce)
{
    ZoneRoom r(contentkit::DamageZoneModel(0), {{3.2f, 0, 0}});
    Tell(r.zone, 110);
    EXPECT_EQ(r.Hits(0.5f), (std::vector<int>{1}));
    // The game clock goes back 2 s, before the last hit, as a rewind takes it.
    const float before = AI_EvalFunc_TIMEGet_C();
    // About 0.5 s have passed since the hit, so the clock now stands about 1.5 s before it. A
    // plain "now minus last hit" would be -1.5 and would hold the next hit back for some 2.5 s.
    TIM_gf_Time -= 2.0f;
    ASSERT_LT(AI_EvalFunc_TIMEGet_C(), r.Z().Get(dz::mf_LastHitTime));
    ASSERT_LT(AI_EvalFunc_TIMEGet_C(), before);
    // 0.2 s is far below the period, so the hit comes from the rewind alone. Exactly one also
    // shows that the new hit time was taken from the rewound clock; with the old one kept, the
    // following frames would hit too.
    EXPECT_EQ(r.Hits(0.2f), (std::vector<int>{1})) << "hit again without waiting the period";
}

TEST(DamageZone, CustomMessagesAloneSwitchIt)
{
    // A custom message is packed in one integer: the id in the low 16 bits, the value above them.
    // 206 << 16 is 13500416, and with id 2 it makes 13500418. The off message 111 has an upper
    // half of zero, so it is a plain id with value 0.
    const int32_t on = 2 | 206 << 16, off = 111;
    const struct
    {
        const char* name;
        int32_t id, value3;
        bool switchesOn;
    } cases[] = {
        {"2/206", 2, 206, true},
        {"2/207", 2, 207, false},
        {"110", 110, 0, false},
        {"2/0", 2, 0, false},
    };
    for (const auto& c : cases)
    {
        contentkit::EnemyModel m = contentkit::DamageZoneModel(0);
        m.Set(dz::mb_CustomMessages, 1);
        m.Set(dz::mi_OnMessage, on);
        m.Set(dz::mi_OffMessage, off);
        ZoneRoom r(m);
        Tell(r.zone, c.id, c.value3);
        r.w.Frame();
        EXPECT_EQ(r.On(), c.switchesOn) << c.name;
        Tell(r.zone, 111);
        r.w.Frame();
        EXPECT_FALSE(r.On()) << c.name << ": the custom off";
    }
}

TEST(DamageZone, TheHitMessageOfEachKind)
{
    const struct
    {
        int32_t kind;
        // Expected l_Int1. Kind 0 gives 12 * 16 + 1 = 193 and kind 5 gives 81, both without the
        // hit code. Kind 1 adds the hit code times 256, here 3 * 256 = 768.
        int32_t value3;
    } cases[] = {{0, 12 * 16 + 1}, {1, 0x20d014 + 256 * 3}, {5, 5 * 16 + 1}};
    for (const auto& c : cases)
    {
        contentkit::EnemyModel m = contentkit::DamageZoneModel(c.kind);
        m.Set(dz::mf_HitValue1, 25.0f);
        m.Set(dz::mi_HitCode, 3);
        m.Set(dz::mi_HitValue4, 7);
        ZoneRoom r(m);
        AI_tdst_Message got{};
        // Called directly, so neither an on message nor a frame is needed. The message starts
        // zeroed, and fields the call leaves alone read as zero.
        IO_DamageZone_fnv_BuildHitMessage(r.zone, &got, r.A(0));
        EXPECT_EQ(got.l_Id, 1) << c.kind;
        EXPECT_EQ(got.l_Int1, c.value3) << c.kind;
        EXPECT_EQ(got.l_Int2, 7) << c.kind;
        EXPECT_EQ(got.f_Float1, 25.0f) << c.kind;
        EXPECT_EQ(got.ul_Sender, enemy::RefOf(r.zone)) << c.kind;
        EXPECT_EQ(got.ul_Object2, enemy::RefOf(r.zone)) << c.kind;
        // The position is the zone's and not the actor's: the actor stands at x 3.2, the zone at
        // 3.
        EXPECT_FLOAT_EQ(got.af_Vector1[0], ZoneRoom::kAt.x) << c.kind;
        EXPECT_FLOAT_EQ(got.af_Vector1[1], ZoneRoom::kAt.y) << c.kind;
        EXPECT_EQ(got.f_Float2, 0.0f) << c.kind;
    }
}

TEST(DamageZone, KindTwoAimsAtTheCellUnderTheActorKeptInTheGrid)
{
    const struct
    {
        const char* name;
        int32_t gridX, gridY;
        V actor;
        // Cells are one unit wide and the aim is their middle. Local (1.7, 2.2) lies in cell (1,
        // 2), so the centre is (1.5, 2.5). On a 3 by 2 grid (7, 9) is held to cell (2, 1), centre
        // (2.5, 1.5). With no cells the last index would be -1, and the lower limit 0 wins.
        float cx, cy;  ///< the cell centre's local x and y
    } cases[] = {
        {"inside, cell (1, 2)", 4, 4, {1.7f, 2.2f, 0}, 1.5f, 2.5f},
        {"local x -0.5: cell 0", 4, 4, {-0.5f, 0.3f, 0}, 0.5f, 0.5f},
        {"beyond the grid: the last cell", 3, 2, {7.0f, 9.0f, 0}, 2.5f, 1.5f},
        {"a grid of no cells: cell 0", 0, 0, {2.3f, 1.2f, 0}, 0.5f, 0.5f},
    };
    for (const auto& c : cases)
    {
        contentkit::EnemyModel m = contentkit::DamageZoneModel(2);
        m.Set(dz::mi_GridX, c.gridX);
        m.Set(dz::mi_GridY, c.gridY);
        // The case gives the actor's place relative to the zone, so the zone's own place is added
        // to get world coordinates.
        const V at{ZoneRoom::kAt.x + c.actor.x, ZoneRoom::kAt.y + c.actor.y, 0};
        ZoneRoom r(m, {at});
        AI_tdst_Message got{};
        IO_DamageZone_fnv_BuildHitMessage(r.zone, &got, r.A(0));
        EXPECT_EQ(got.l_Int1, 2 * 16 + 1) << c.name;
        EXPECT_FLOAT_EQ(got.af_Vector1[0], ZoneRoom::kAt.x + c.cx) << c.name;
        EXPECT_FLOAT_EQ(got.af_Vector1[1], ZoneRoom::kAt.y + c.cy) << c.name;
        // The height is merely required to be a finite number; its value is left open.
        EXPECT_TRUE(std::isfinite(got.af_Vector1[2])) << c.name;
    }
}

TEST(DamageZone, TheOnStateComesBackAfterAReload)
{
    const struct
    {
        const char* name;
        int32_t owner;
        bool on, comesBackOn;
    } cases[] = {
        {"on at the checkpoint", 0x0b00e301, true, true},
        {"off at the checkpoint", 0x0b00e302, false, false},
        {"on without a key", -1, true, false},
    };
    for (const auto& c : cases)
    {
        contentkit::EnemyModel m = contentkit::DamageZoneModel(0);
        m.Set(dz::mk_owner, c.owner);
        ZoneRoom r(m);
        if (c.on) Tell(r.zone, 110);
        r.w.Frame();
        // 7/1 makes the zone store its state under the owner key. The frame after it lets the zone
        // handle the message before the backup keeps the records; a backup taken earlier would
        // miss the state.
        Tell(r.zone, 7, 1);
        r.w.Frame();
        AI_EvalFunc_FACTBackupAll_C();
        r.w.Reload(r.zone);
        EXPECT_EQ(r.On(), c.comesBackOn) << c.name;
        // The variable and the track in slot 2 must agree after the reload, so both are checked.
        EXPECT_EQ(r.Z().Get(dz::mb_Active), c.comesBackOn ? 1 : 0) << c.name;
    }
    // Drops the stored records, so that later tests do not meet them. The event sequence tests use
    // the key 0x0b00e301 as well.
    AI_EvalFunc_FACTFreeAll_C();
}
}  // namespace damage_zone_test
