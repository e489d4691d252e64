// The soldier's combat-order processing and its go-to-position order:
// orders of the fight manager's shape (id 2048, value 3 the kind, value 1
// the time, second object the actor) posted to kit soldiers' queues.

#include <gtest/gtest.h>

#include "ai/AIcompiled.h"
#include "ai/functions/AIFtime.h"
#include "SoldierScene.h"

namespace soldier_orders_test
{
using namespace enemy::soldier;
using namespace soldiertest;

// Checks how a soldier handles queued combat orders and a go-to-position message. Order builds the
// message, and Queue stamps it with a time at or before the current one and posts it straight to a
// started soldier. Processing then moves the chosen order from the queue to msg_NextOrder, and
// applying it makes it msg_ActiveOrder and clears the next one. The position test goes round that
// queue: it sends its own message and lets a world frame handle it.
AI_tdst_Message Order(int32_t kind, float time, OBJ_tdst_GameObject* actor = nullptr)
{
    AI_tdst_Message m{};
    m.l_Id = 2048;
    m.l_Int1 = kind;
    m.f_Float1 = time;
    m.ul_Object2 = actor ? AI_ObjectToValue(actor) : 0u;
    return m;
}

// One world with one soldier at (0, 2, 0), ready for orders. The constructor loads the content at
// once, so a test has to change its model before it builds a Queue.
struct Queue
{
    explicit Queue(const contentkit::EnemyModel& content = contentkit::SoldierModel())
    {
        w.AddSoldier(content, {0, 2, 0});
        w.Load();
        w.Start();
    }
    void Post(int32_t kind, float age, OBJ_tdst_GameObject* actor = nullptr)
    {
        // The message carries the moment the order was given, not its age: an age of 11 stamps it
        // 11 s before the current clock.
        AI_tdst_Message m = Order(kind, AI_EvalFunc_TIMEGet_C() - age, actor);
        VeshMan_fnv_PostCombatOrder(S(), &m);
    }
    OBJ_tdst_GameObject* S() const { return w.Soldier(0); }
    EnemyWorld w;
};

TEST(VeshManOrders, TheHighestKindIsChosenTheLaterOfEqualKindsAndOldOrdersDroppedWhenAsked)
{
    // A kind-1 order first: it is never replaced, so the later ones queue
    // behind it.
    struct Case
    {
        std::vector<std::pair<int32_t, float>> orders;  ///< kind, age in seconds
        bool drop;
        int32_t kind;
        float age;
        int32_t left;
    } cases[] = {
        {{{1, 0}, {2, 0}, {3, 0}}, false, 3, 0, 2},
        {{{1, 0}, {3, 2}, {3, 1}}, false, 3, 1, 2},  // the later entry
        {{{1, 0}, {3, 11}}, true, 1, 0, 0},          // the old one dropped
        {{{1, 0}, {3, 11}}, false, 3, 11, 1},
    };
    for (const Case& c : cases)
    {
        contentkit::EnemyModel content = contentkit::SoldierModel();
        content.Set(b_DropOldOrders, c.drop ? 1 : 0);
        Queue q(content);
        for (const auto& [kind, age] : c.orders) q.Post(kind, age);
        ASSERT_EQ(q.w.S(0).Get(i_OrderCount), int32_t(c.orders.size()));
        VeshMan_fnv_ProcessCombatOrders(q.S(), 0, 0);
        const AI_tdst_Message* next = q.w.S(0).Message(msg_NextOrder);
        EXPECT_EQ(next->l_Int1, c.kind) << c.orders.size() << " " << c.drop;
        EXPECT_NEAR(AI_EvalFunc_TIMEGet_C() - next->f_Float1, c.age, 1e-3f);
        // The chosen order leaves the queue, so three posted leave 2. With dropping on, the kind 3
        // that is 11 s old goes as well and the kind 1 is taken, so two posted leave 0.
        EXPECT_EQ(q.w.S(0).Get(i_OrderCount), c.left);
    }
}

TEST(VeshManOrders, TheNextOrderBecomesActiveAndStartsItsTransition)
{
    // Without an actor the order is still applied in full; only the new target is null, and one
    // message is logged.
    for (bool withActor : {true, false})
    {
        enemytest::LogCapture log;
        {
            Queue q;
            OBJ_tdst_GameObject* about = withActor ? q.w.world.hero : nullptr;
            q.Post(2, 0, about);
            VeshMan_fnv_ProcessCombatOrders(q.S(), 0, 1);
            int32_t next = 0;
            VeshMan_fnb_HasNextOrder(q.S(), &next);
            ASSERT_EQ(next, 1);
            VeshMan_fnv_ApplyCombatOrder(q.S());
            const Vars v = q.w.S(0);
            EXPECT_EQ(v.Get(b_OrderChanged), 1);
            EXPECT_EQ(v.Message(msg_ActiveOrder)->l_Int1, 2);
            EXPECT_EQ(v.Message(msg_NextOrder)->l_Id, 0) << "consumed";
            EXPECT_EQ(AI2C_RefToObject(v.Get(o_NewTarget)), about);
            EXPECT_EQ(v.Get(i_OrderTransition), 2);
            const AI_tdst_Function* slot4 = AI_ValueToFunction(AI_InstanceOfObject(q.S())->aul_TrackFunctions[4]);
            ASSERT_NE(slot4, nullptr);
            EXPECT_EQ(slot4->ul_Key, 0x320007d9u) << "the engage track of kind 2";
        }
        EXPECT_EQ(log.Count("Invalid Message Actor"), withActor ? 0u : 1u);
    }
}

TEST(VeshManOrders, AGoToPositionWithin15CentimetresIsCancelledAtOnce)
{
    // The soldier stands at (0, 2). An offset of 0.1 asks for (0.1, 1.9), which is 0.141 m away
    // and inside the limit; 0.2 asks for (0.2, 1.8), 0.283 m away, and that order goes on.
    for (float off : {0.1f, 0.2f})
    {
        Queue q;
        AI_tdst_Message m{};
        m.l_Id = 9345;
        m.l_Int1 = 6235;
        m.af_Vector1[0] = off;
        m.af_Vector1[1] = 2.0f - off;
        m.af_Vector1[2] = 5.0f;  // the height does not count
        AI_EvalFunc_MSGSend_C(q.S(), &m);
        q.w.Frame();
        const Vars v = q.w.S(0);
        EXPECT_EQ(v.Get(i_LookAtMode), off < 0.15f ? 0 : 1) << off;
        EXPECT_EQ(v.Message(msg_TwoPositions)->l_Id, off < 0.15f ? 0 : 9345);
    }
}
}  // namespace soldier_orders_test
