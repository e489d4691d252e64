// Message boxes and the message functions through the interpreter, the
// broadcast over the loaded worlds, the delayed-message list on the AI clock
// (fixed 100 ms frames of the frame timer) and the portal's notification.

#include <gtest/gtest.h>

#include <cstring>

#include "ai/AIhandles.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFtime.h"
#include "engine/WORld/WORobjects.h"
#include "engine/WORld/WORportal.h"
#include "engine/WORld/WORworld.h"
#include "pc/TIMframe.h"
#include "sdk/ARRays/ARRtable.h"
#include "support/AIArgs.h"
#include "support/AITestActors.h"

using namespace kootest;

namespace
{
// Runs the message functions by function id through the interpreter and checks the target's box,
// the value stack and the delayed-message list. Receiver gives an actor with a box, RunOn builds
// and runs a call on it, and Result or IntResult then takes the answer off the stack. A message
// without a sender gets the running object, so tests that check the sender call RunAs before
// sending. The delayed list, the message owner and the frame timer are global and outlive a test
// unless TearDown resets them.
constexpr uint16_t kSend = 0x1f72, kTakeLast = 0x1f73, kClearAll = 0x1f74, kEnable = 0x1f75, kSendId = 0x1f76,
                   kTakeId = 0x1f77, kSendFull = 0x1f78, kTest = 0x1f79, kGet = 0x1f7a, kFindId = 0x1f7b,
                   kCount = 0x1f7c, kSendAllOwner = 0x1f7d, kSetOwner = 0x1f7e, kClear = 0x1f7f,
                   kSendIdSound = 0x1f80, kSendDelayed = 0x1f82, kSendId2 = 0x1f83,
                   kFind = 0x1f84, kTake = 0x1f85;

class AIMessages : public AITest
{
protected:
    void SetUp() override
    {
        // With a fixed frame of 100000 microseconds, one TIM_Update moves the clock by 0.1 s
        // whatever the real time, so delays can be tested as exact frame counts.
        AITest::SetUp();
        TIM_Init();
        TIM_gull_FixedFrameUs = 100000;
    }
    void TearDown() override
    {
        // The delayed list and the owner refer to this test's actors, so both are emptied before
        // the base fixture is torn down. Resetting the fixed frame keeps the 100 ms step out of
        // later tests.
        AI_FreeDelayedMessages();
        AI_gpst_MessageOwner = nullptr;
        TIM_gull_FixedFrameUs = 0;
        AITest::TearDown();
    }
    /// An actor whose AI runs, with a box made by MSGEnable.
    OBJ_tdst_GameObject* Receiver()
    {
        OBJ_tdst_GameObject* o = Actor();
        OBJ_SetControlFlags(o, o->ul_ControlFlags | OBJ_C_ControlFlag_Live);
        // The box comes from running this function on the actor. A test that needs an object
        // without a box takes a bare Actor() instead.
        RunOn(o, kEnable, {});
        // A check that returns early cannot stand in a function that returns a value, so a missing
        // box is reported here and the test runs on. Ids would then read through a null box.
        EXPECT_NE(o->pst_Extended->p_MessageBox, nullptr);
        return o;
    }
    /// Calls id on object (call-on) with the arguments.
    void RunOn(OBJ_tdst_GameObject* object, uint16_t id, const std::vector<AIArg>& args)
    {
        AINodeAssembler a;
        // Arguments are pushed first and the target last, so the call-on key finds the object on
        // top of the stack with the arguments below it.
        AIPushArgs(a, args);
        a.Const(int32_t(AI_ObjectToValue(object)), ai::Object).Key(ai::CallOn).Func(id);
        RunToEnd(a.Finish());
    }
    AI_tdst_Message TakeMessage()
    {
        // The row of the top value is checked before it is taken, because the copy below reads the
        // bytes as a message whatever they are.
        EXPECT_EQ(TopRow(), AI_Cw_RowMessage);
        // AI_TakeValue gets an untyped buffer, hence the alignment of 8 and the copy into a real
        // message instead of a cast.
        alignas(8) uint8_t v[AI_Cul_TakeBufferSize];
        AI_TakeValue(v);
        AI_tdst_Message m;
        std::memcpy(&m, v, sizeof m);
        return m;
    }
    AI_tdst_Message Result(OBJ_tdst_GameObject* object, uint16_t id, const std::vector<AIArg>& args)
    {
        RunOn(object, id, args);
        return TakeMessage();
    }
    int32_t IntResult(OBJ_tdst_GameObject* object, uint16_t id, const std::vector<AIArg>& args)
    {
        RunOn(object, id, args);
        // A depth of 1 means the function took its arguments and left just its answer. This holds
        // only if the stack was empty before the call.
        EXPECT_EQ(AI_gi_StackDepth, 1);
        return AI_TakeInt();
    }
    static std::vector<int32_t> Ids(const OBJ_tdst_GameObject* object)
    {
        // Reads the box directly, so a check of the order does not depend on the functions under
        // test. The object must have a box.
        const AI_tdst_MessageBox* box = object->pst_Extended->p_MessageBox;
        std::vector<int32_t> ids;
        for (int32_t i = 0; i < box->i_Count; ++i) ids.push_back(box->ast_Messages[i].l_Id);
        return ids;
    }
    void SendIds(OBJ_tdst_GameObject* to, std::initializer_list<int32_t> ids)
    {
        // The first integer is ten times the id, so id 1 carries 10. A test can then tell whether
        // a message's contents moved together with its id.
        for (int32_t id : ids) RunOn(to, kSendId, {id, id * 10});
    }
    static void Advance(int frames)
    {
        for (int i = 0; i < frames; ++i) TIM_Update();
    }
};

TEST_F(AIMessages, ASixthSendWaitsOnTheDelayedList)
{
    OBJ_tdst_GameObject* r = Receiver();
    OBJ_tdst_GameObject* self = Actor();
    RunAs(self);
    // Bit 0x0001 is set beside 0x4000 to show that a send clears the one bit and leaves the rest
    // of the mask: 0x4001 becomes 0x0001.
    r->pst_Extended->uw_Mask = 0x4001;
    SendIds(r, {1, 2, 3, 4, 5});
    EXPECT_EQ(r->pst_Extended->uw_Mask, 0x0001) << "a send clears design bit 0x4000";
    // The first round of sends cleared the bit, so it is set again to see the effect of a send
    // that finds the box full.
    r->pst_Extended->uw_Mask = 0x4001;
    SendIds(r, {6});
    EXPECT_EQ(r->pst_Extended->uw_Mask, 0x0001) << "also with a full box";
    EXPECT_EQ(Ids(r), (std::vector<int32_t>{1, 2, 3, 4, 5}));
    EXPECT_EQ(IntResult(r, kCount, {}), 5);
    // The box holds five messages, so the sixth is neither lost nor put over an older one: the
    // count stays 5 and the delayed list gains one entry.
    EXPECT_EQ(AI_GetDelayedMessageCount(), 1u);
    const AI_tdst_Message& first = r->pst_Extended->p_MessageBox->ast_Messages[0];
    EXPECT_EQ(first.ul_Sender, AI_ObjectToValue(self)) << "sent by the running object";
    EXPECT_EQ(first.l_Int1, 10);
    // Room again: the pass delivers the sixth.
    EXPECT_EQ(Result(r, kTakeLast, {}).l_Id, 5);
    AI_DeliverDelayedMessages();
    EXPECT_EQ(Ids(r), (std::vector<int32_t>{1, 2, 3, 4, 6}));
}

TEST_F(AIMessages, TakeFunctionsKeepTheirOrders)
{
    OBJ_tdst_GameObject* r = Receiver();
    RunAs(Actor());
    SendIds(r, {1, 2, 3});
    // Three messages and four takes: the fourth finds the box empty and answers a message with id
    // 0.
    for (int32_t id : {3, 2, 1, 0}) EXPECT_EQ(Result(r, kTakeLast, {}).l_Id, id) << "last in, first out";
    EXPECT_EQ(IntResult(r, kCount, {}), 0);

    SendIds(r, {1, 2, 3});
    // Taking by id does not keep the order. Message 1 leaves slot 0 and message 3 moves there from
    // the end, so {1, 2, 3} becomes {3, 2}.
    EXPECT_EQ(Result(r, kTakeId, {1}).l_Id, 1);
    EXPECT_EQ(Ids(r), (std::vector<int32_t>{3, 2})) << "the last fills the taken slot";
    EXPECT_EQ(Result(r, kTakeId, {9}).l_Id, 0);
    RunOn(r, kClearAll, {});
    EXPECT_EQ(IntResult(r, kCount, {}), 0);

    SendIds(r, {1, 2, 3});
    // Taking by index does keep the order: with slot 0 gone, {1, 2, 3} becomes {2, 3}. Code that
    // walks a box while taking from it depends on this difference.
    const AI_tdst_Message taken = Result(r, kTake, {0});
    EXPECT_EQ(taken.l_Id, 1);
    EXPECT_EQ(taken.l_Int1, 10);
    EXPECT_EQ(Ids(r), (std::vector<int32_t>{2, 3})) << "later ones move down";
    // Slot 2 now lies past the count of 2, so it is read from the array directly. Its old value
    // was 30.
    EXPECT_EQ(r->pst_Extended->p_MessageBox->ast_Messages[2].l_Int1, 0) << "the freed slot is zeroed";
    // Index 2 equals the count and is the first one out of range. The answer is compared byte for
    // byte with the shared empty message, and the box must stay as it was.
    const AI_tdst_Message past = Result(r, kTake, {2});
    EXPECT_EQ(std::memcmp(&past, &AI_gst_NoMessage, sizeof past), 0);
    EXPECT_EQ(past.l_Id, 0);
    EXPECT_EQ(past.l_Int1, 0) << "past the count: zeroed whole";
    EXPECT_EQ(Ids(r), (std::vector<int32_t>{2, 3}));
}

TEST_F(AIMessages, LookupsLeaveTheBoxAlone)
{
    OBJ_tdst_GameObject* r = Receiver();
    OBJ_tdst_GameObject* none = Actor();  // no box
    RunAs(Actor());
    // Slots 0 and 1 share id 4 and differ in their integers, so a lookup has to look beyond the id
    // to reach slot 1.
    RunOn(r, kSendId2, {4, 1, 7});
    RunOn(r, kSendId2, {4, 2, 8});
    RunOn(r, kSendId, {5, 6});
    // kFind answers a slot index or -1, and a value of -1 matches any first integer: {4, 2} gives
    // slot 1. kTest uses its second argument as a mask on the first integer of the message: 6 & 4
    // is not zero and gives 1, while 6 & 1 is zero and gives 0.
    struct Case
    {
        const char* what;
        OBJ_tdst_GameObject* object;
        uint16_t id;
        std::vector<AIArg> args;
        int32_t expected;
    } cases[] = {
        {"find any value", r, kFind, {4, -1}, 0},   {"find the value", r, kFind, {4, 2}, 1},
        {"find none", r, kFind, {4, 3}, -1},        {"find without a box", none, kFind, {4, -1}, -1},
        {"test the mask", r, kTest, {5, 4}, 1},     {"test another bit", r, kTest, {5, 1}, 0},
        {"test another id", r, kTest, {6, -1}, 0},  {"count without a box", none, kCount, {}, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(IntResult(c.object, c.id, c.args), c.expected) << c.what;
    EXPECT_EQ(Result(r, kGet, {1}).l_Int2, 8);
    // Three messages are in the box, so index 3 is just past the end and gives the empty message.
    EXPECT_EQ(Result(r, kGet, {3}).l_Id, 0);
    EXPECT_EQ(Result(r, kFindId, {5}).l_Int1, 6);
    EXPECT_EQ(Result(r, kFindId, {7}).l_Id, 0);
    EXPECT_EQ(Ids(r), (std::vector<int32_t>{4, 4, 5}));
}

TEST_F(AIMessages, SendsTakeTheirValuesWhetherOrNotABoxExists)
{
    OBJ_tdst_GameObject* r = Receiver();
    OBJ_tdst_GameObject* none = Actor();
    OBJ_tdst_GameObject* other = Actor();
    RunAs(Actor());
    // The order is id, sender, second object, two vectors, two floats and two integers. Nearly all
    // values differ, so a swapped pair would show in the checks at the end.
    const std::vector<AIArg> full = {9, none, other, MATH_tdst_Vector{1, 2, 3}, MATH_tdst_Vector{4, 5, 6}, 0.5f, 1.5f,
                                     11, 12};
    // The order of the cases matters: the full send is third, and the checks below look for it in
    // slot 2.
    struct Case
    {
        uint16_t id;
        std::vector<AIArg> args;
    } cases[] = {{kSendId, {1, 2}}, {kSendId2, {1, 2, 3}}, {kSendFull, full}, {kSendIdSound, {0, 0, 1, 2}}};
    for (OBJ_tdst_GameObject* to : {none, r})
        for (const Case& c : cases)
        {
            AINodeAssembler a;
            // 77 lies below the arguments as a marker. A function that takes too few values leaves
            // a depth above 1, and one that takes too many removes the marker.
            a.Const(77);
            AIPushArgs(a, c.args);
            a.Const(int32_t(AI_ObjectToValue(to)), ai::Object).Key(ai::CallOn).Func(c.id);
            RunToEnd(a.Finish());
            ASSERT_EQ(AI_gi_StackDepth, 1) << std::hex << c.id;
            EXPECT_EQ(AI_TakeInt(), 77);
        }
    // The four sends to the object without a box left nothing here, and four fit into a box of
    // five, so none went to the delayed list.
    EXPECT_EQ(IntResult(r, kCount, {}), 4);
    const AI_tdst_Message& m = r->pst_Extended->p_MessageBox->ast_Messages[2];
    EXPECT_EQ(m.ul_Sender, AI_ObjectToValue(none)) << "the full send keeps its sender";
    EXPECT_EQ(m.ul_Object2, AI_ObjectToValue(other));
    EXPECT_EQ(m.af_Vector2[2], 6.0f);
    EXPECT_EQ(m.f_Float2, 1.5f);
    EXPECT_EQ(m.l_Int2, 12);
    EXPECT_EQ(m.l_Id, 9);
}

TEST_F(AIMessages, ANullSenderBecomesTheRunningObjectInTheCallersMessage)
{
    OBJ_tdst_GameObject* r = Receiver();
    OBJ_tdst_GameObject* self = Actor();
    RunAs(self);
    AI_tdst_Message local{};
    local.l_Id = 42;
    // The message is placed at offset 0 of the local stack, which is where Local(0, ai::Message)
    // finds it.
    std::memcpy(AI_gac_LocalStack, &local, sizeof local);
    AINodeAssembler a;
    a.Local(0, ai::Message).Const(int32_t(AI_ObjectToValue(r)), ai::Object).Key(ai::CallOn).Func(kSend);
    RunToEnd(a.Finish());
    EXPECT_EQ(r->pst_Extended->p_MessageBox->ast_Messages[0].ul_Sender, AI_ObjectToValue(self));
    // The variable is copied out again because the sender is written into the caller's own message
    // and not just into the copy in the box.
    std::memcpy(&local, AI_gac_LocalStack, sizeof local);
    EXPECT_EQ(local.ul_Sender, AI_ObjectToValue(self));
    // MSGClear empties the variable.
    AINodeAssembler c;
    c.Local(0, ai::Message).Func(kClear);
    RunToEnd(c.Finish());
    EXPECT_EQ(AI_gi_StackDepth, 0);
    std::memcpy(&local, AI_gac_LocalStack, sizeof local);
    EXPECT_EQ(local.l_Id, 0);
    EXPECT_EQ(local.ul_Sender, 0u);
}

TEST_F(AIMessages, ABroadcastSkipsObjectsWhoseAIIsOff)
{
    WOR_AllWorlds_Init();
    WOR_tdst_World world{};
    ARR_PtrValueTable_Init(&world.st_AllWorldObjects, 8, ARR_Cf_NoCompaction);
    // The world is a local variable in a global table, so it must be removed before the test ends.
    // The clean-up below does that first and then frees the object table.
    WOR_AddToWorldTable(&world);
    OBJ_tdst_GameObject* on = Receiver();
    OBJ_tdst_GameObject* off = Receiver();
    OBJ_tdst_GameObject* still = Actor();  // no box
    // This object has a box and differs from the first one by this flag, so an empty box
    // afterwards is due to the flag alone.
    OBJ_SetControlFlags(off, off->ul_ControlFlags | OBJ_C_ControlFlag_AIDisabled);
    // The object without a box is in the world as well, so the broadcast has to pass over it.
    for (OBJ_tdst_GameObject* o : {on, off, still}) ARR_PtrValueTable_Add(&world.st_AllWorldObjects, o, 0);
    // The running object is itself in the world, and it receives its own broadcast.
    RunAs(on);
    AI_tdst_Message m{};
    m.l_Id = 3;
    AI_EvalFunc_MSGSendAll_C(&m);
    EXPECT_EQ(Ids(on), (std::vector<int32_t>{3}));
    EXPECT_TRUE(Ids(off).empty()) << "a broadcast skips AI switched off";
    EXPECT_EQ(m.ul_Sender, AI_ObjectToValue(on)) << "filled once, in the shared record";
    RunOn(off, kSendId, {4, 0});
    EXPECT_EQ(Ids(off), (std::vector<int32_t>{4})) << "a send does not";
    WOR_RemoveFromWorldTable(&world);
    ARR_Table_Free(&world.st_AllWorldObjects);
    WOR_AllWorlds_Close();
}

TEST_F(AIMessages, DelayedMessagesAgeOut)
{
    OBJ_tdst_GameObject* full = Receiver();
    OBJ_tdst_GameObject* open = Receiver();
    RunAs(Actor());
    SendIds(full, {1, 2, 3, 4, 5});
    SendIds(full, {6});  // waits, due now
    AI_tdst_Message m{};
    m.l_Id = 7;
    std::memcpy(AI_gac_LocalStack, &m, sizeof m);
    AINodeAssembler a;
    // The variable and the delay of 1.0 s are the arguments. The message goes to the actor with an
    // empty box, so the delay alone holds it back.
    a.Local(0, ai::Message).ConstF(1.0f).Const(int32_t(AI_ObjectToValue(open)), ai::Object).Key(ai::CallOn);
    a.Func(kSendDelayed);
    RunToEnd(a.Finish());
    ASSERT_EQ(AI_GetDelayedMessageCount(), 2u);
    // Traced in frames: at 9 (0.9 s) nothing has arrived, at 10 the delayed message has, yet both
    // entries stay listed. One entry goes between frames 50 and 51 and the other between 140 and
    // 141. The open box stays at one message throughout, so an entry that is still listed is not
    // delivered twice.
    struct Step
    {
        int frames;  // 100 ms each
        uint32_t listed;
        int32_t openCount;
    } steps[] = {{9, 2, 0}, {1, 2, 1}, {40, 2, 1}, {1, 1, 1}, {89, 1, 1}, {1, 0, 1}};  // 0.9 s to 14.1 s
    int at = 0;
    for (const Step& s : steps)
    {
        Advance(s.frames);
        at += s.frames;
        AI_DeliverDelayedMessages();
        EXPECT_EQ(AI_GetDelayedMessageCount(), s.listed) << at << " frames";
        EXPECT_EQ(IntResult(open, kCount, {}), s.openCount) << at << " frames";
    }
    EXPECT_EQ(Ids(full), (std::vector<int32_t>{1, 2, 3, 4, 5})) << "the full box never took the sixth";
}

TEST_F(AIMessages, PurgesAndPostsFollowTheirObjects)
{
    OBJ_tdst_GameObject* a = Receiver();
    OBJ_tdst_GameObject* b = Receiver();
    OBJ_tdst_GameObject* c = Actor();
    AI_tdst_Message m{};
    AI_PostDelayedMessage(c, &m, 1.0f);
    EXPECT_EQ(AI_GetDelayedMessageCount(), 0u) << "nothing for an object without a box";
    AI_PostDelayedMessage(a, &m, 1.0f);
    m.ul_Object2 = AI_ObjectToValue(c);
    AI_PostDelayedMessage(b, &m, 1.0f);
    AI_PostDelayedMessage(b, &m, 1.0f);
    // The two entries for b posted above still name c as second object although the variable
    // changes here: the purge of c below finds both, so the list holds its own copies.
    m.ul_Object2 = 0;
    AI_PostDelayedMessage(b, &m, 1.0f);
    ASSERT_EQ(AI_GetDelayedMessageCount(), 4u);
    // Of the four entries, two name c as second object and none has it as target, so this purge
    // shows the match on the second object alone.
    AI_PurgeDelayedMessages(c);
    EXPECT_EQ(AI_GetDelayedMessageCount(), 2u) << "by second object";
    AI_PurgeDelayedMessages(a);
    EXPECT_EQ(AI_GetDelayedMessageCount(), 1u) << "by target";
    // A target that went without a purge is dropped at delivery.
    OBJ_tdst_GameObject* gone = Receiver();
    // A delay of 0 makes the entry due at once. Its handle is then forgotten without a purge, so
    // the delivery finds no target and drops it. The entry left over is the one for b, whose 1.0 s
    // has not passed because the clock stands still here.
    AI_PostDelayedMessage(gone, &m, 0.0f);
    AI_Handle_Forget(gone);
    AI_DeliverDelayedMessages();
    EXPECT_EQ(AI_GetDelayedMessageCount(), 1u);
}

TEST_F(AIMessages, TheOwnerBroadcastHasNoCForm)
{
    OBJ_tdst_GameObject* owner = Receiver();
    const std::vector<AIArg> args = {1, owner, MATH_tdst_Vector{}, MATH_tdst_Vector{}, 0.0f, 0.0f, 0, 0};
    AINodeAssembler a;
    AIPushArgs(a, args);
    a.Func(kSendAllOwner);
    RunToEnd(a.Finish());
    // The arguments come off the stack even when there is no owner, so the script goes on with a
    // balanced stack.
    EXPECT_EQ(AI_gi_StackDepth, 0) << "no owner: the values are taken, nothing else";
    RunOn(owner, kSetOwner, {});
    EXPECT_EQ(AI_gpst_MessageOwner, owner);
    AINodeAssembler b;
    AIPushArgs(b, args);
    b.Func(kSendAllOwner);
    // The text is compared whole, so it must match the fatal message letter for letter, spelling
    // included.
    EXPECT_EQ(RunFatal(b.Finish()), "The function AI_EvalFunc_MSGSendAllOwner doesn't have a C implemantation.");
}

TEST_F(AIMessages, APortalCrossingTellsItsListeners)
{
    OBJ_tdst_GameObject* listeners[] = {Receiver(), Receiver()};
    OBJ_tdst_GameObject* self = Actor();
    RunAs(self);
    WOR_tdst_Portal portal{};
    portal.dpst_Listeners = listeners;
    portal.ul_NbListeners = 2;
    portal.ul_ListKey = 0x3D000012;
    const WOR_tdst_PortalServices saved = WOR_gst_PortalServices;
    WOR_gst_PortalServices = WOR_PortalServices_Default();
    WOR_Portal_NotifyObjects(&portal);
    // The global services are put back before the checks, because a failing ASSERT leaves the test
    // at once and would leave the defaults in place for later tests.
    WOR_gst_PortalServices = saved;
    for (OBJ_tdst_GameObject* o : listeners)
    {
        ASSERT_EQ(o->pst_Extended->p_MessageBox->i_Count, 1);
        const AI_tdst_Message& m = o->pst_Extended->p_MessageBox->ast_Messages[0];
        // The id is a fixed 2. The first integer tells what happened and the second carries the
        // portal's list key, which lets a listener tell portals apart.
        EXPECT_EQ(m.l_Id, 2);
        EXPECT_EQ(m.l_Int1, WOR_C_PortalCrossedMessage);
        EXPECT_EQ(uint32_t(m.l_Int2), 0x3D000012u);
        EXPECT_EQ(m.ul_Sender, AI_ObjectToValue(self));
    }
}
}  // namespace
