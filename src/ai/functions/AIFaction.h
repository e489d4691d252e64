#pragma once
// C implementations of the action functions: the action an animated object
// plays, the items of its actions, actions shared between the kits of two
// objects, action timing, and the secondary action player. The object comes
// first. An object without animation data or kit, an action or item number
// beyond its kit or action, answers neutrally (65535 or -1 for numbers, 0
// for flags and durations) and changes nothing.

#include <cstdint>

struct OBJ_tdst_GameObject;

/// The current action number; 65535 when none.
int32_t AI_EvalFunc_ACTGetAction_C(OBJ_tdst_GameObject* object);
/// Starts the action unless it already plays and has not ended; clears the
/// start frame. Answers the current action number after the call.
int32_t AI_EvalFunc_ACTSetAction_C(OBJ_tdst_GameObject* object, int32_t action);
/// The flag byte of the current item of the current action.
int32_t AI_EvalFunc_ACTGetItemFlags_C(OBJ_tdst_GameObject* object);
int32_t AI_EvalFunc_ACTTestItemFlags_C(OBJ_tdst_GameObject* object, int32_t mask);
/// Bit 0x02 of the second byte of the main action player's flag word, as 0 or 1.
int32_t AI_EvalFunc_ACTTestPlayerFlag2_C(OBJ_tdst_GameObject* object);
/// A word of the action players' state: the mode (low nibble of the flag
/// word) of player index, the record's four player slots (0 main, 1 blend-out,
/// 2 and 3 spare) then 4 the secondary player, as its item's mode byte set
/// it (2: the player's frequency follows the object's speed). 0 without that
/// player or for another index.
int32_t AI_EvalFunc_ACTGetPlayerWord_C(OBJ_tdst_GameObject* object, int32_t index);
/// 1 when the main player's action has played to its end.
int32_t AI_EvalFunc_ACTGetStateBit_C(OBJ_tdst_GameObject* object);
/// 1 while a transition leads to another action.
int32_t AI_EvalFunc_ACTHasNextAction_C(OBJ_tdst_GameObject* object);
int32_t AI_EvalFunc_ACTGetActionItem_C(OBJ_tdst_GameObject* object);
/// The action a pending transition leads to (65535 when none).
int32_t AI_EvalFunc_ACTGetTargetAction_C(OBJ_tdst_GameObject* object);
/// The other object's actions first to last into the object's kit (see ACT_CopyActionRange).
void AI_EvalFunc_ACTCopyActionRange_C(OBJ_tdst_GameObject* object, OBJ_tdst_GameObject* other, int32_t first,
                                      int32_t last);
/// Puts back the actions the kit had before its first copy.
void AI_EvalFunc_ACTRestoreInitActions_C(OBJ_tdst_GameObject* object);
/// Restarts the action; outside the event pass the main player takes the
/// frequency (the channel speeds recomputed only when it changes); during it
/// the frequency waits, truncated, for the animation step.
void AI_EvalFunc_ACTSetActionFrequency_C(OBJ_tdst_GameObject* object, int32_t action, float frequency);
/// The 16-bit word of the current item (its first key field).
int32_t AI_EvalFunc_ACTGetNextItemKey_C(OBJ_tdst_GameObject* object);
/// The current item's second key field (the soldiers' attack descriptor
/// keeps its parameter and direction there).
int32_t AI_EvalFunc_ACTGetNextItemKey2_C(OBJ_tdst_GameObject* object);
int32_t AI_EvalFunc_ACTTestNextItemKey_C(OBJ_tdst_GameObject* object, int32_t mask);
/// 1 when the object is animated and has an action kit.
int32_t AI_EvalFunc_ACTHasActionKit_C(OBJ_tdst_GameObject* object);
/// Seconds the action lasts: each item's length over its frequency times its repetitions.
float AI_EvalFunc_ACTGetActionDuration_C(OBJ_tdst_GameObject* object, int32_t action);
float AI_EvalFunc_ACTGetActionItemDuration_C(OBJ_tdst_GameObject* object, int32_t action, int32_t item);
/// Sets the action through the given transition (action, flags, blend frames).
void AI_EvalFunc_ACTSetActionEx_C(OBJ_tdst_GameObject* object, int32_t action, int32_t transition, int32_t flags,
                                  int32_t blend);
int32_t AI_EvalFunc_ACTGetActionItemCount_C(OBJ_tdst_GameObject* object, int32_t action);
/// Empties the kit's entries (and initial entries) the other kit fills.
void AI_EvalFunc_ACTRemoveActions_C(OBJ_tdst_GameObject* object, OBJ_tdst_GameObject* other);
/// Puts the other kit's actions into the kit and its initial table.
/// Actions first .. last of the other's kit into the object's kit and its
/// initial table (entries outside either kit are skipped).
void AI_CopyActionRange(OBJ_tdst_GameObject* object, OBJ_tdst_GameObject* other, int32_t first, int32_t last);
void AI_EvalFunc_ACTCopyActions_C(OBJ_tdst_GameObject* object, OBJ_tdst_GameObject* other);
/// The kit merge and its removal under the names other scripts call them by.
inline constexpr auto& AI_EvalFunc_ACTMergeActionKit_C = AI_EvalFunc_ACTCopyActions_C;
inline constexpr auto& AI_EvalFunc_ACTUnmergeActionKit_C = AI_EvalFunc_ACTRemoveActions_C;

/// The secondary player's action; -1 when no secondary action plays.
int32_t AI_EvalFunc_ANIGetSecondaryAction_C(OBJ_tdst_GameObject* object);
void AI_EvalFunc_ANISetSecondaryAction_C(OBJ_tdst_GameObject* object, int32_t action);
int32_t AI_EvalFunc_ANIIsSecondaryActionOver_C(OBJ_tdst_GameObject* object);
void AI_EvalFunc_ANIStopSecondaryAction_C(OBJ_tdst_GameObject* object);
