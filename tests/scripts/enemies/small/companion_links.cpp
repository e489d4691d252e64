// The companion links on kit worlds: the order relay's activations, limit,
// stop and order kinds (a kit actor standing in as the companion keeps the
// orders in its box), the fight list object's entry into the fight
// manager's object list, the held object in her hand bone or free without
// one, and her attack status as the fight manager asks it.

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "ai/AIhandles.h"
#include "ai/AIpass.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFanim.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjhierarchy.h"
#include "contentkit/EnemyWriter.h"
#include "scripts/companion/TalweCommon.h"
#include "scripts/companion/TalweProcs.h"
#include "scripts/encounters/managers/FightManagerVars.h"
#include "scripts/enemies/small/CompanionLinksProcs.h"
#include "scripts/enemies/small/CompanionLinksVars.h"
#include "scripts/encounters/EncounterAliases.h"
#include "scripts/support/CompanionWorld.h"
#include "scripts/support/EnemyWorld.h"
#include "scripts/support/HeroCompanion.h"

namespace links_test
{
using enemytest::EnemyWorld;
using V = MATH_tdst_Vector;

// Each number is the position of a procedure in a model's eventProcs list: the tests below fill
// entries 10 and 11 after ten empty ones. Both objects use the same two positions, so the pairs
// have equal values.
constexpr int32_t kTakeEvent = 10, kReleaseEvent = 11, kEnterEvent = 10, kLeaveEvent = 11;

/// A relay beside a kit actor that is the companion (main actor 1).
struct RelayScene
{
    // Actor 0 becomes the companion, actor 1 the subject and actor 2 the order object. The
    // companion is set up last, from the actor and the hero of the loaded world.
    explicit RelayScene(int32_t limit, int32_t kind = 2, float delay = 0.5f)
    {
        using namespace enemy::relay;
        w.AddActor({4, 0, 0});
        w.AddActor({6, 0, 0});  // the subject
        w.AddActor({8, 0, 0});  // the order object
        contentkit::EnemyModel m = contentkit::OrderRelayModel();
        m.Set(i_Limit, limit);
        m.Set(i_Kind, kind);
        m.Set(f_Delay, delay);
        m.SetKey(o_Subject, w.ActorKey(1));
        m.SetKey(o_OrderObject, w.ActorKey(2));
        w.AddOther(m, contentkit::kOrderRelayModelKey, {0, 0, 0});
        w.Load();
        her.emplace(w.actors.at(0), w.world.hero);
    }
    OBJ_tdst_GameObject* Relay() const { return w.others.at(0); }
    enemy::relay::Vars Rv() const { return enemy::relay::Vars(AI_InstanceOfObject(Relay())); }
    // Only posts the message; the tests run frames afterwards for the relay to act on it.
    void Activate() { AI_EvalFunc_MSGSendId_C(Relay(), 110, 0); }
    // A stop is message 2 with the value 207, sent with neither a sender nor an object.
    void Stop()
    {
        const V zero{0, 0, 0};
        AI_EvalFunc_MSGSendFull_C(Relay(), 2, nullptr, nullptr, &zero, &zero, 0, 0, 207, 0);
    }
    /// The relay's orders (message 2 not from the hero) waiting in her box.
    std::vector<AI_tdst_Message> Sent() const
    {
        // Copies are returned, so a test can keep them without holding pointers into her box.
        // Reading removes nothing: the count covers the orders since the scene began.
        std::vector<AI_tdst_Message> out;
        for (int32_t i = 0; i < AI_EvalFunc_MSGCount_C(w.actors.at(0)); ++i)
        {
            const AI_tdst_Message* m = AI_EvalFunc_MSGGet_C(w.actors.at(0), i);
            if (m->l_Id == 2 && AI_ValueToObject(m->ul_Sender) != w.world.hero) out.push_back(*m);
        }
        return out;
    }
    int Orders() const { return int(Sent().size()); }
    EnemyWorld w;
    // Declared after the world, so it is destroyed before the world whose actor and hero it was
    // given. It is optional because it can only be made once the world is loaded, and because a
    // test takes the companion out of play by resetting it.
    std::optional<herotest::Companion> her;
};

TEST(CompanionRelay, ItSendsOneOrderPerActivationUpToItsLimit)
{
    struct Case
    {
        int32_t limit;
        int orders;
    };
    // With limit 2 the third activation sends nothing and leaves the counter at 2; -1 sets no
    // limit, so all three go; 0 refuses even the first.
    for (const Case c : {Case{2, 2}, Case{-1, 3}, Case{0, 0}})
    {
        SCOPED_TRACE(c.limit);
        RelayScene s(c.limit);
        for (int i = 0; i < 3; ++i)
        {
            s.Activate();
            // Longer than the default delay of 0.5 s, so each order has gone out before the next
            // activation arrives.
            s.w.Run(1.0f);
        }
        EXPECT_EQ(s.Orders(), c.orders);
        EXPECT_EQ(s.Rv().Get(enemy::relay::i_Activations), c.orders);
    }
}

TEST(CompanionRelay, TheOrderWaitsForTheDelay)
{
    RelayScene s(-1, 2, 1.0f);
    s.Activate();
    s.w.Run(0.7f);
    EXPECT_EQ(s.Orders(), 0);
    // 1.2 s in all, past the delay of 1 s.
    s.w.Run(0.5f);
    EXPECT_EQ(s.Orders(), 1);
    EXPECT_EQ(talwe::SlotKey(s.Relay(), 2), 0u) << "the relay track empties its slot";
}

TEST(CompanionRelay, AStopCancelsThePendingOrderWithoutCounting)
{
    RelayScene s(2);
    s.Activate();
    // One frame lets the relay take the message and start its track in slot 2, so the stop meets
    // an order that is already pending.
    s.w.Frame();
    ASSERT_EQ(talwe::SlotKey(s.Relay(), 2), 0x0a000554u);
    s.Stop();
    s.w.Run(1.5f);
    EXPECT_EQ(s.Orders(), 0);
    // The cancelled activation still counts as one. Had the stop counted too, the counter would
    // stand at the limit of 2 and the next activation would be refused.
    EXPECT_EQ(s.Rv().Get(enemy::relay::i_Activations), 1);
    // The stop took no activation of the limit: the second one still goes.
    s.Activate();
    s.w.Run(1.0f);
    EXPECT_EQ(s.Orders(), 1);
}

TEST(CompanionRelay, EachKindSendsItsValueFromItsSender)
{
    struct Case
    {
        int32_t kind;
        int32_t value3;
        int sender;  ///< 0 the subject, 1 the relay
        bool object;
    };
    // Kinds 0 and 1 send the same value and differ only in the object; kinds 3 and 4 come from the
    // relay itself.
    const Case cases[] = {{0, 300, 0, false}, {1, 300, 0, true},  {2, 301, 0, false},
                          {3, 110, 1, false}, {4, 111, 1, false}, {5, 303, 0, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.kind);
        RelayScene s(-1, c.kind, 0.0f);
        s.Activate();
        s.w.Run(0.2f);
        const std::vector<AI_tdst_Message> sent = s.Sent();
        ASSERT_EQ(sent.size(), 1u);
        const AI_tdst_Message* m = &sent[0];
        EXPECT_EQ(m->l_Int1, c.value3);
        EXPECT_EQ(AI_ValueToObject(m->ul_Sender), c.sender == 1 ? s.Relay() : s.w.actors.at(1));
        // The order object is set on the relay for every kind, so a null here shows that the kind
        // leaves it out.
        EXPECT_EQ(AI_ValueToObject(m->ul_Object2), c.object ? s.w.actors.at(2) : nullptr);
    }
}

TEST(CompanionRelay, WithoutACompanionNothingIsSent)
{
    // No limit and no delay, so only the missing companion can hold the order back.
    RelayScene s(-1, 2, 0.0f);
    s.her.reset();  // main actor 1 cleared: no companion in play
    s.Activate();
    s.w.Run(0.5f);
    EXPECT_EQ(s.Orders(), 0);
    EXPECT_EQ(talwe::SlotKey(s.Relay(), 2), 0u);
}

TEST(FightListObject, ItEntersTheFightManagersObjectListOnceAndLeavesIt)
{
    EnemyWorld w;
    contentkit::EnemyModel m = contentkit::FightListObjectModel();
    m.eventProcs = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x64000505u, 0x64000504u};
    w.AddOther(m, contentkit::kFightListObjectModelKey, {3, 0, 0});
    w.Load();
    OBJ_tdst_GameObject* o = w.others.at(0);
    // Counts every entry that refers to the object instead of stopping at the first, so a double
    // entry would show as 2.
    auto listed = [&] {
        int n = 0;
        for (int32_t i = 0; i < encounters::fight::kWatchers; ++i)
            n += AI2C_RefToObject(w.Fight().Get(encounters::fight::ao_Watchers, i)) == o;
        return n;
    };
    ASSERT_EQ(listed(), 0);
    AI_TriggerEvent(o, kEnterEvent);
    // The repeated event must add no second entry, and the single leave event below must then
    // empty the list.
    AI_TriggerEvent(o, kEnterEvent);
    EXPECT_EQ(listed(), 1);
    AI_TriggerEvent(o, kLeaveEvent);
    EXPECT_EQ(listed(), 0);
}

TEST(HeldObject, SheTakesItInHerHandBoneAndLetsItGoAndWithoutTheBoneItStaysFree)
{
    for (int32_t bones : {0, 12})
    {
        SCOPED_TRACE(bones);
        companiontest::CompanionWorld w;
        // Set before the load, because her start looks up the hand bone: with 0 bones she gets
        // none, with 12 she gets bone 3.
        w.skeletonBones = bones;
        contentkit::EnemyModel m = contentkit::HeldObjectModel();
        m.eventProcs = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x64008ca5u, 0x64008ca4u};
        w.e.AddOther(m, contentkit::kHeldObjectModelKey, {2.5f, 0, 1});
        w.Load();
        OBJ_tdst_GameObject* held = w.e.others.at(0);
        // Her start took the bone her hand holds things with.
        OBJ_tdst_GameObject* hand = nullptr;
        Talwe_fno_GetHandBone(w.c, &hand);
        EXPECT_EQ(hand, bones ? AI_EvalFunc_ANIGetBoneObject_C(w.c, 3) : nullptr);
        AI_TriggerEvent(held, kTakeEvent);
        // Without a bone the hand is null, so the same check then demands that the object has no
        // father.
        EXPECT_EQ(AI_EvalFunc_OBJGetFatherOrNull_C(held), hand);
        EXPECT_EQ(w.Vars().Get(talwe::o_Face), hand ? AI_ObjectToValue(held) : 0u);
        // Nothing was attached in this case, so there is no release to check.
        if (!hand) continue;
        AI_TriggerEvent(held, kReleaseEvent);
        EXPECT_EQ(AI_EvalFunc_OBJGetFatherOrNull_C(held), nullptr);
        EXPECT_EQ(w.Vars().Get(talwe::o_Face), 0u);
    }
}

TEST(CompanionAttackStatus, TheFightManagerReadsHerStatusByHerCombatAction)
{
    companiontest::CompanionWorld w;
    w.Load();
    w.Frame();
    OBJ_tdst_GameObject* fm = w.e.fightManager;
    ASSERT_NE(fm, nullptr);
    EXPECT_EQ(Fight_Manager_fni_GetActorAttackStatus(fm, w.c), 0) << "out of combat";
    struct Case
    {
        int32_t action, status;
    };
    // All cases run on one companion, each action replacing the one before; 71 and 73 share the
    // status 110.
    for (const Case c : {Case{71, 110}, Case{73, 110}, Case{28, 50}})
    {
        SCOPED_TRACE(c.action);
        Talwe_fnv_JoinCombat(w.c, c.action);
        // Confirms that she took the action, since the status checked next is read by it.
        ASSERT_EQ(AI_EvalFunc_ACTGetAction_C(w.c), c.action);
        EXPECT_EQ(Fight_Manager_fni_GetActorAttackStatus(fm, w.c), c.status);
    }
}
}  // namespace links_test
