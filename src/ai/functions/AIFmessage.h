#pragma once
// AI messages: 52-byte records dropped into the message box of a game
// object (extended data, identity flag 0x8000), which its script counts,
// looks for and takes out. A send to a full box waits on the delayed-message
// list, which the AI pass delivers at its start (AI_DeliverDelayedMessages).
// Message results are the box slot itself or AI_gst_NoMessage, valid until
// the next send to that object or the next lookup that answers "none".
// Main thread only.

#include <cstdint>

#include "ai/AIstruct.h"
#include "sdk/MATHs/MATHvector.h"

struct OBJ_tdst_GameObject;

/// What lookups that find nothing answer (its i_Id 0); take-by-index copies
/// the taken message here.
extern AI_tdst_Message AI_gst_NoMessage;
/// The object MSGSetOwner recorded; null at start.
extern OBJ_tdst_GameObject* AI_gpst_MessageOwner;

/// Sends m to the receiver: nothing without a box or while the receiver's AI
/// does not run (control flag 0x40000); clears bit 0x4000 of its design flag
/// word; a null sender becomes, in m itself, the current game object; a full
/// box posts m on the delayed-message list with delay 0.
void AI_EvalFunc_MSGSend_C(OBJ_tdst_GameObject* receiver, AI_tdst_Message* m);
/// The newest message, taken out (slot 0 with i_Id 0 for an empty box).
AI_tdst_Message* AI_EvalFunc_MSGTakeLast_C(OBJ_tdst_GameObject* object);
void AI_EvalFunc_MSGClearAll_C(OBJ_tdst_GameObject* object);
/// Gives the object a box (identity flag 0x8000) unless it has one.
void AI_EvalFunc_MSGEnable_C(OBJ_tdst_GameObject* object);
/// Sends {current game object, id, i_Int1 = value}.
void AI_EvalFunc_MSGSendId_C(OBJ_tdst_GameObject* object, int32_t id, int32_t value);
/// Takes the first message of the id out (the last one fills its slot).
AI_tdst_Message* AI_EvalFunc_MSGTakeId_C(OBJ_tdst_GameObject* object, int32_t id);
void AI_EvalFunc_MSGSendFull_C(OBJ_tdst_GameObject* object, int32_t id, OBJ_tdst_GameObject* sender,
                               OBJ_tdst_GameObject* other, const MATH_tdst_Vector* v1, const MATH_tdst_Vector* v2,
                               float f1, float f2, int32_t i1, int32_t i2);
/// 1 when a waiting message has the id and i_Int1 & mask is not 0.
int32_t AI_EvalFunc_MSGTest_C(OBJ_tdst_GameObject* object, int32_t id, int32_t mask);
/// The message at the index, left in the box.
AI_tdst_Message* AI_EvalFunc_MSGGet_C(OBJ_tdst_GameObject* object, int32_t index);
/// The first message of the id, left in the box.
AI_tdst_Message* AI_EvalFunc_MSGFindId_C(OBJ_tdst_GameObject* object, int32_t id);
/// Waiting messages; 0 without a box.
int32_t AI_EvalFunc_MSGCount_C(OBJ_tdst_GameObject* object);
/// Zeroes the message; answers 0.
int32_t AI_EvalFunc_MSGClear_C(AI_tdst_Message* m);
/// Sends as MSGSendId, then plays the sound event on the object (in every case).
void AI_EvalFunc_MSGSendIdSound_C(OBJ_tdst_GameObject* object, int32_t category, int32_t sound, int32_t id,
                                  int32_t value);
/// Sends m to every object of every loaded world whose AI runs and is not
/// switched off and that has an instance and a box.
void AI_EvalFunc_MSGSendAll_C(AI_tdst_Message* m);
/// Posts m for the object on the delayed-message list.
void AI_EvalFunc_MSGSendDelayed_C(OBJ_tdst_GameObject* object, AI_tdst_Message* m, float delay);
/// Sends {current game object, id, i_Int1 = value1, i_Int2 = value2}.
void AI_EvalFunc_MSGSendId2_C(OBJ_tdst_GameObject* object, int32_t id, int32_t value1, int32_t value2);
/// Index of the first message of the id whose i_Int1 is the value (-1: any);
/// -1 when none.
int32_t AI_EvalFunc_MSGFind_C(OBJ_tdst_GameObject* object, int32_t id, int32_t value);
/// Takes the message at the index out (later ones move down); answers its
/// copy in AI_gst_NoMessage (zeroed for an index past the count).
AI_tdst_Message* AI_EvalFunc_MSGTake_C(OBJ_tdst_GameObject* object, int32_t index);

// The delayed-message list: messages for objects, due at a time of the AI
// clock (µs), kept in posting order from program start to exit.

/// Queues a copy of m for the object, due delay seconds from now; nothing
/// without a box.
void AI_PostDelayedMessage(OBJ_tdst_GameObject* object, const AI_tdst_Message* m, float delay);
/// The AI pass's first step: sends the messages that are due and have room,
/// drops those waiting more than 5 s on a full box, those delivered more
/// than 13 s ago, those posted in the future (the clock went back) and those
/// whose target is gone.
void AI_DeliverDelayedMessages();
/// Drops the messages aimed at the object or whose second object it is.
void AI_PurgeDelayedMessages(OBJ_tdst_GameObject* object);
/// Drops every message (module shutdown).
void AI_FreeDelayedMessages();
/// Messages on the list.
uint32_t AI_GetDelayedMessageCount();
