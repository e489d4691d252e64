// AI message functions, message boxes and the delayed-message list (see
// AIFmessage.h).

#include "ai/functions/AIFmessage.h"

#include <cstring>
#include <list>
#include <utility>

#include "ai/AIhandler.h"
#include "ai/functions/AIFtime.h"
#include "ai/functions/AIfunctions.h"
#include "engine/Sound/SNDinterface.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/WORld/WORworld.h"
#include "sdk/ARRays/ARRtable.h"
#include "sdk/ERRors/ERRlog.h"

// Holds the messages game objects send each other: a box of five slots per object, plus one
// program-wide list for messages that are to come later or found the box full. The immediate sends
// build or take a record and go through AI_EvalFunc_MSGSend_C, which copies it into the next slot
// or posts it on the list. AI_DeliverDelayedMessages feeds due records back through that same
// send. Lookups and takes hand out a pointer to a slot or to the shared AI_gst_NoMessage, so a
// result must be read before later calls reuse that storage. The table at the end ties the
// functions to their script numbers.
AI_tdst_Message AI_gst_NoMessage;
OBJ_tdst_GameObject* AI_gpst_MessageOwner = nullptr;

namespace
{
constexpr int32_t kBoxSlots = 5;
constexpr uint16_t kDesignMessageBit = 0x4000;

// A null object and one without extended data both give null, so callers test only the box.
AI_tdst_MessageBox* BoxOf(const OBJ_tdst_GameObject* object)
{
    return object && object->pst_Extended ? object->pst_Extended->p_MessageBox : nullptr;
}

// Only the id is reset. The other fields may still hold the message AI_EvalFunc_MSGTake_C last
// copied here, so a caller has to check l_Id before reading them.
AI_tdst_Message* NoMessage()
{
    AI_gst_NoMessage.l_Id = 0;
    return &AI_gst_NoMessage;
}

/// Index of the first message of the id, or -1.
int32_t FindIndex(const AI_tdst_MessageBox* box, int32_t id)
{
    // The box test sits in the loop condition, so a null box falls through to -1.
    for (int32_t i = 0; box && i < box->i_Count; ++i)
        if (box->ast_Messages[i].l_Id == id) return i;
    return -1;
}

/// The message the id-and-value senders build: sent by the running object.
AI_tdst_Message IdMessage(int32_t id, int32_t value1, int32_t value2)
{
    // The empty braces zero the second object, both vectors and both floats, which this kind of
    // message does not use.
    AI_tdst_Message m{};
    m.ul_Sender = AI_ObjectToValue(AI_gpst_CurrentGameObject);
    m.l_Id = id;
    m.l_Int1 = value1;
    m.l_Int2 = value2;
    return m;
}
}  // namespace

void AI_EvalFunc_MSGSend_C(OBJ_tdst_GameObject* receiver, AI_tdst_Message* m)
{
    AI_tdst_MessageBox* box = BoxOf(receiver);
    if (!box) return;
    // A receiver that fails here loses the message: it is not put on the delayed list either.
    if (!(receiver->ul_ControlFlags & OBJ_C_ControlFlag_Live) || !(receiver->ul_IdentityFlags & OBJ_C_IdentityFlag_Msg))
        return;
    receiver->pst_Extended->uw_Mask &= uint16_t(~kDesignMessageBit);
    // The sender is written into the caller's record before the copy is made. When one record goes
    // to several receivers, the first accepted send fixes the sender for the rest.
    if (!AI_WordToObject(m->ul_Sender)) m->ul_Sender = AI_ObjectToValue(AI_gpst_CurrentGameObject);
    // With i_Count 4 the record goes into slot 4 and the count becomes 5. The next send finds no
    // room and is posted with delay 0, so it is due at the next delivery pass.
    if (box->i_Count < kBoxSlots)
        box->ast_Messages[box->i_Count++] = *m;
    else
        AI_PostDelayedMessage(receiver, m, 0.0f);
}

// The result points at the slot just given up: with three messages it is slot 2 and the count
// drops to 2. The next send to this object writes over it.
AI_tdst_Message* AI_EvalFunc_MSGTakeLast_C(OBJ_tdst_GameObject* object)
{
    AI_tdst_MessageBox* box = BoxOf(object);
    if (!box) return NoMessage();
    if (box->i_Count > 0) return &box->ast_Messages[--box->i_Count];
    // An empty box answers with its own slot 0, whose id is zeroed so that an old message there is
    // not taken for a new one.
    box->ast_Messages[0].l_Id = 0;
    return &box->ast_Messages[0];
}

void AI_EvalFunc_MSGClearAll_C(OBJ_tdst_GameObject* object)
{
    // The records stay in memory; lowering the count is enough because the searches stop at
    // i_Count.
    if (AI_tdst_MessageBox* box = BoxOf(object)) box->i_Count = 0;
}

void AI_EvalFunc_MSGEnable_C(OBJ_tdst_GameObject* object)
{
    if (object && !(object->ul_IdentityFlags & OBJ_C_IdentityFlag_Msg))
        OBJ_ChangeIdentityFlags(object, object->ul_IdentityFlags | OBJ_C_IdentityFlag_Msg, 0xFFFFFFFFu);
}

void AI_EvalFunc_MSGSendId_C(OBJ_tdst_GameObject* object, int32_t id, int32_t value)
{
    AI_EvalFunc_MSGSendId2_C(object, id, value, 0);
}

void AI_EvalFunc_MSGSendId2_C(OBJ_tdst_GameObject* object, int32_t id, int32_t value1, int32_t value2)
{
    if (!BoxOf(object)) return;
    AI_tdst_Message m = IdMessage(id, value1, value2);
    AI_EvalFunc_MSGSend_C(object, &m);
}

// The taken message is swapped to the end instead of closing the gap. Ids 7, 8, 9 with 7 taken
// become 9, 8, 7 with count 2, and slot 2 is answered. Arrival order is therefore lost for the
// messages that remain.
AI_tdst_Message* AI_EvalFunc_MSGTakeId_C(OBJ_tdst_GameObject* object, int32_t id)
{
    AI_tdst_MessageBox* box = BoxOf(object);
    const int32_t j = FindIndex(box, id);
    if (j < 0) return NoMessage();
    const int32_t last = --box->i_Count;
    if (j != last) std::swap(box->ast_Messages[j], box->ast_Messages[last]);
    return &box->ast_Messages[last];
}

void AI_EvalFunc_MSGSendFull_C(OBJ_tdst_GameObject* object, int32_t id, OBJ_tdst_GameObject* sender,
                               OBJ_tdst_GameObject* other, const MATH_tdst_Vector* v1, const MATH_tdst_Vector* v2,
                               float f1, float f2, int32_t i1, int32_t i2)
{
    // v1 and v2 are read without a test once the object has a box, so both must then point at
    // vectors.
    if (!BoxOf(object)) return;
    // The values are matched to the fields by position, so this order must follow the declaration
    // of AI_tdst_Message.
    AI_tdst_Message m{AI_ObjectToValue(sender),
                      AI_ObjectToValue(other),
                      {v1->x, v1->y, v1->z},
                      {v2->x, v2->y, v2->z},
                      f1,
                      f2,
                      i1,
                      i2,
                      id};
    AI_EvalFunc_MSGSend_C(object, &m);
}

int32_t AI_EvalFunc_MSGTest_C(OBJ_tdst_GameObject* object, int32_t id, int32_t mask)
{
    const AI_tdst_MessageBox* box = BoxOf(object);
    // One common bit is enough: l_Int1 6 with mask 2 matches, with mask 1 it does not. A mask of 0
    // matches nothing.
    for (int32_t i = 0; box && i < box->i_Count; ++i)
        if (box->ast_Messages[i].l_Id == id && (box->ast_Messages[i].l_Int1 & mask)) return 1;
    return 0;
}

AI_tdst_Message* AI_EvalFunc_MSGGet_C(OBJ_tdst_GameObject* object, int32_t index)
{
    AI_tdst_MessageBox* box = BoxOf(object);
    if (!box || index < 0 || index >= box->i_Count) return NoMessage();
    return &box->ast_Messages[index];
}

AI_tdst_Message* AI_EvalFunc_MSGFindId_C(OBJ_tdst_GameObject* object, int32_t id)
{
    const int32_t j = FindIndex(BoxOf(object), id);
    // BoxOf cannot be null in the second branch, since an index of 0 or more was found in that
    // box.
    return j < 0 ? NoMessage() : &BoxOf(object)->ast_Messages[j];
}

int32_t AI_EvalFunc_MSGCount_C(OBJ_tdst_GameObject* object)
{
    const AI_tdst_MessageBox* box = BoxOf(object);
    return box ? box->i_Count : 0;
}

int32_t AI_EvalFunc_MSGClear_C(AI_tdst_Message* m)
{
    *m = AI_tdst_Message{};
    return 0;
}

void AI_EvalFunc_MSGSendIdSound_C(OBJ_tdst_GameObject* object, int32_t category, int32_t sound, int32_t id,
                                  int32_t value)
{
    AI_EvalFunc_MSGSendId_C(object, id, value);
    SND_PlayEventByEditorId(object, category, uint32_t(sound), 0);
}

void AI_EvalFunc_MSGSendAll_C(AI_tdst_Message* m)
{
    // Both flags are required, which is why the masked value is compared with kNeeded and not just
    // with 0.
    constexpr uint32_t kNeeded = OBJ_C_IdentityFlag_AI | OBJ_C_IdentityFlag_Msg;
    const ARR_tdst_PtrValueTable& worlds = WOR_gst_AllWorlds.st_Worlds;
    for (const ARR_tdst_PtrValueEntry* w = worlds.p_Base; w && w < worlds.p_End; ++w)
    {
        // The tables can contain free entries, which hold no object and must be skipped before the
        // cast.
        if (ARR_IsFreeEntry(w->p)) continue;
        const ARR_tdst_PtrValueTable& objects = static_cast<WOR_tdst_World*>(w->p)->st_AllWorldObjects;
        for (const ARR_tdst_PtrValueEntry* e = objects.p_Base; e && e < objects.p_End; ++e)
        {
            if (ARR_IsFreeEntry(e->p)) continue;
            auto* o = static_cast<OBJ_tdst_GameObject*>(e->p);
            // The AIDisabled test exists only in this broadcast; a direct send still reaches such
            // an object.
            if ((o->ul_ControlFlags & OBJ_C_ControlFlag_Live) && (o->ul_IdentityFlags & kNeeded) == kNeeded &&
                !(o->ul_ControlFlags & OBJ_C_ControlFlag_AIDisabled))
                AI_EvalFunc_MSGSend_C(o, m);
        }
    }
}

void AI_EvalFunc_MSGSendDelayed_C(OBJ_tdst_GameObject* object, AI_tdst_Message* m, float delay)
{
    // Even with delay 0 the message waits for the next delivery pass. The receiver's flags are
    // tested at that time, not here.
    AI_PostDelayedMessage(object, m, delay);
}

int32_t AI_EvalFunc_MSGFind_C(OBJ_tdst_GameObject* object, int32_t id, int32_t value)
{
    const AI_tdst_MessageBox* box = BoxOf(object);
    for (int32_t i = 0; box && i < box->i_Count; ++i)
    {
        const AI_tdst_Message& m = box->ast_Messages[i];
        // The index found is good for MSGGet or MSGTake only until the box changes.
        if (m.l_Id == id && (value == -1 || m.l_Int1 == value)) return i;
    }
    return -1;
}

AI_tdst_Message* AI_EvalFunc_MSGTake_C(OBJ_tdst_GameObject* object, int32_t index)
{
    AI_tdst_MessageBox* box = BoxOf(object);
    if (!box || index < 0 || index >= box->i_Count)
    {
        AI_gst_NoMessage = AI_tdst_Message{};
        return &AI_gst_NoMessage;
    }
    // The copy comes first because the move below overwrites the slot.
    AI_gst_NoMessage = box->ast_Messages[index];
    // Taking index 1 of four gives 2: slots 2 and 3 move down to 1 and 2, slot 3 is zeroed and the
    // count becomes 3. Unlike MSGTakeId, this keeps the order.
    const int32_t after = box->i_Count - index - 1;
    if (after > 0)
    {
        std::memmove(&box->ast_Messages[index], &box->ast_Messages[index + 1], size_t(after) * sizeof(AI_tdst_Message));
        box->ast_Messages[box->i_Count - 1] = AI_tdst_Message{};
    }
    box->ast_Messages[--box->i_Count].l_Id = 0;
    return &AI_gst_NoMessage;
}

// ---------------------------------------------------------------- delayed messages

namespace
{
constexpr int64_t kFullBoxWaitUs = 5000000;
constexpr int64_t kKeptAfterDueUs = 13000000;

/// One posted message. The target is a handle: a target removed without a
/// purge reads null and its messages are dropped.
struct DelayedMessage
{
    uint32_t ul_Target;
    AI_tdst_Message st_Message;
    int64_t ll_DueUs;
    int64_t ll_PostUs;
    bool b_Delivered;
};

// A list lets the delivery pass erase one node while the others stay where they are.
std::list<DelayedMessage>& DelayedList()
{
    static std::list<DelayedMessage> list;
    return list;
}

/// Delivers one node; false when the node leaves the list.
bool DeliverOne(DelayedMessage& d, int64_t now)
{
    // If the clock went back to before the due time, the mark is removed and the message is sent
    // again when due. This works only while the delivered record is still kept.
    if (d.ll_DueUs > now) d.b_Delivered = false;
    if (d.ll_PostUs > now) return false;
    OBJ_tdst_GameObject* target = AI_ValueToObject(d.ul_Target);
    const AI_tdst_MessageBox* box = BoxOf(target);
    if (!box) return false;
    if (d.ll_DueUs <= now && !d.b_Delivered)
    {
        // The room is checked before sending, otherwise the send would post a second record for
        // the same message. Due at 10 s, it still waits at 14 s and is dropped at 16 s.
        if (box->i_Count >= kBoxSlots) return now - d.ll_DueUs <= kFullBoxWaitUs;
        AI_EvalFunc_MSGSend_C(target, &d.st_Message);
        // The mark is set even when the send refused the receiver for its flags, so there is no
        // second try.
        d.b_Delivered = true;
    }
    return !(d.b_Delivered && d.ll_DueUs < now - kKeptAfterDueUs);
}
}  // namespace

void AI_PostDelayedMessage(OBJ_tdst_GameObject* object, const AI_tdst_Message* m, float delay)
{
    if (!BoxOf(object)) return;
    const int64_t now = int64_t(AI_GetClockMicroseconds());
    // Seconds become microseconds in double precision: 0.5 gives 500000.
    const int64_t due = now + int64_t(double(delay) * 1000000.0);
    DelayedList().push_back(DelayedMessage{AI_ObjectToValue(object), *m, due, now, false});
}

void AI_DeliverDelayedMessages()
{
    // The clock is read once, so all nodes of the pass are judged against the same time.
    const int64_t now = int64_t(AI_GetClockMicroseconds());
    std::list<DelayedMessage>& list = DelayedList();
    for (auto it = list.begin(); it != list.end();)
        it = DeliverOne(*it, now) ? std::next(it) : list.erase(it);
}

void AI_PurgeDelayedMessages(OBJ_tdst_GameObject* object)
{
    // Without this return, a null object would match the records whose target or second object
    // reads null, and they would be removed.
    if (!object) return;
    DelayedList().remove_if([object](const DelayedMessage& d) {
        return AI_ValueToObject(d.ul_Target) == object || AI_ValueToObject(d.st_Message.ul_Object2) == object;
    });
}

void AI_FreeDelayedMessages()
{
    DelayedList().clear();
}

uint32_t AI_GetDelayedMessageCount()
{
    return uint32_t(DelayedList().size());
}

// ---------------------------------------------------------------- handlers

namespace
{
// Discards the 0 that AI_EvalFunc_MSGClear_C answers, so the script handler is built on a function
// without a result.
void Clear(AI_tdst_Message* m)
{
    AI_EvalFunc_MSGClear_C(m);
}

void SetOwner(OBJ_tdst_GameObject* object)
{
    AI_gpst_MessageOwner = object;
}

/// Has no C form: takes its eight values, then stops the program when an
/// owner with a box is recorded.
AI_tdst_Node* AI_EvalFunc_MSGSendAllOwner(AI_tdst_Node* node)
{
    AI_ResetFuncRegisters();
    // The arguments are dropped before the owner is tested, so the values are consumed on either
    // path.
    AI_DropValues(8);
    if (BoxOf(AI_gpst_MessageOwner))
        ERR_ReportFatal(0, __FILE__, __LINE__, "",
                        "The function AI_EvalFunc_MSGSendAllOwner doesn't have a C implemantation.", nullptr, 1);
    return node + 1;
}

// MSGClear and MSGSendAll use AI_Handler because their first parameter is a message and not an
// object. MSGSendAllOwner is itself a node handler and stands without a wrapper.
const AI_tdst_FunctionRow kMessageRows[] = {
    AI_ROW(0x1f72, MSGSend, AI_ObjHandler<AI_EvalFunc_MSGSend_C>),
    AI_ROW(0x1f73, MSGTakeLast, AI_ObjHandler<AI_EvalFunc_MSGTakeLast_C>),
    AI_ROW(0x1f74, MSGClearAll, AI_ObjHandler<AI_EvalFunc_MSGClearAll_C>),
    AI_ROW(0x1f75, MSGEnable, AI_ObjHandler<AI_EvalFunc_MSGEnable_C>),
    AI_ROW(0x1f76, MSGSendId, AI_ObjHandler<AI_EvalFunc_MSGSendId_C>),
    AI_ROW(0x1f77, MSGTakeId, AI_ObjHandler<AI_EvalFunc_MSGTakeId_C>),
    AI_ROW(0x1f78, MSGSendFull, AI_ObjHandler<AI_EvalFunc_MSGSendFull_C>),
    AI_ROW(0x1f79, MSGTest, AI_ObjHandler<AI_EvalFunc_MSGTest_C>),
    AI_ROW(0x1f7a, MSGGet, AI_ObjHandler<AI_EvalFunc_MSGGet_C>),
    AI_ROW(0x1f7b, MSGFindId, AI_ObjHandler<AI_EvalFunc_MSGFindId_C>),
    AI_ROW(0x1f7c, MSGCount, AI_ObjHandler<AI_EvalFunc_MSGCount_C>),
    AI_ROW(0x1f7d, MSGSendAllOwner, AI_EvalFunc_MSGSendAllOwner),
    AI_ROW(0x1f7e, MSGSetOwner, AI_ObjHandler<SetOwner>),
    AI_ROW(0x1f7f, MSGClear, AI_Handler<Clear>),
    AI_ROW(0x1f80, MSGSendIdSound, AI_ObjHandler<AI_EvalFunc_MSGSendIdSound_C>),
    AI_ROW(0x1f81, MSGSendAll, AI_Handler<AI_EvalFunc_MSGSendAll_C>),
    AI_ROW(0x1f82, MSGSendDelayed, AI_ObjHandler<AI_EvalFunc_MSGSendDelayed_C>),
    AI_ROW(0x1f83, MSGSendId2, AI_ObjHandler<AI_EvalFunc_MSGSendId2_C>),
    AI_ROW(0x1f84, MSGFind, AI_ObjHandler<AI_EvalFunc_MSGFind_C>),
    AI_ROW(0x1f85, MSGTake, AI_ObjHandler<AI_EvalFunc_MSGTake_C>),
};
}  // namespace

// A const object at namespace level is private to its file by default; extern gives it the outside
// linkage other code needs to reach the table.
extern const AI_tdst_FunctionTable AI_gst_MessageFunctions{"AIFmessage.cpp", kMessageRows, sizeof kMessageRows / sizeof kMessageRows[0]};
