// AI action functions and secondary-action functions (see AIFaction.h).

#include "ai/functions/AIFaction.h"

#include <cstdint>

#include "ai/AIhandler.h"
#include "ai/functions/AIfunctions.h"
#include "anim/ANIplayer.h"
#include "anim/EVEtrack.h"
#include "engine/ENGine/ENGmain.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/OBJects/OBJsubrecords.h"

namespace
{
// Gives null both for an object without an anim record and for an anim without a kit, so callers
// need one test and can't tell the two cases apart.
ACT_tdst_ActionKit* KitOf(OBJ_tdst_GameObject* object)
{
    ANI_tdst_Anim* anim = ANI_GetAnim(object);
    return anim ? anim->pst_ActionKit : nullptr;
}

// Accepts raw script numbers: with 10 actions in the kit, 0 to 9 are looked up while -1 and 10
// give null. An index in range can still give null, because slots of a kit may be empty.
ACT_tdst_Action* ActionOf(OBJ_tdst_GameObject* object, int32_t action)
{
    ACT_tdst_ActionKit* kit = KitOf(object);
    if (!kit || action < 0 || action >= int32_t(kit->uw_NbActions)) return nullptr;
    return kit->apst_Actions[action];
}

// Takes a null action so that it can be wrapped directly around ActionOf. The result points into
// the action's own item array, so don't hold it across a call that may free or replace the action.
const ACT_tdst_ActionItem* ItemOf(const ACT_tdst_Action* a, int32_t item)
{
    return a && item >= 0 && item < int32_t(a->uc_NbItems) ? &a->pst_Items[item] : nullptr;
}

/// The current item of the current action, or null.
const ACT_tdst_ActionItem* CurrentItem(OBJ_tdst_GameObject* object)
{
    ANI_tdst_Anim* anim = ANI_GetAnim(object);
    return anim ? ItemOf(anim->pst_CurrentAction, anim->uc_CurrentItem) : nullptr;
}

// Only track list 0 is measured, for a single pass: a duration of 60 at frequency 30 gives 2.0.
// Repetitions are left to the caller.
float ItemSeconds(const ACT_tdst_ActionItem& item)
{
    return float(EVE_GetTrackDuration(item.apst_TrackList[0], 0)) / item.f_Frequency;
}

/// Sets the action, then the start frame (0 clears it).
void SetAction(OBJ_tdst_GameObject* object, int32_t action, bool restart, ACT_tdst_Transition* t, uint16_t frame)
{
    ANI_tdst_Anim* anim = ANI_GetAnim(object);
    if (!anim) return;
    // Written on both sides of the call: the first write lets ACT_Action_Set see the frame, the
    // second makes it the value that stands afterwards, whatever the call left there.
    anim->uw_PendingFrame = frame;
    ACT_Action_Set(object, action, restart, t);
    anim->uw_PendingFrame = frame;
}

/// The first item of the kit's action the secondary player holds.
const ACT_tdst_ActionItem* SecondaryItem(OBJ_tdst_GameObject* object)
{
    ANI_tdst_Anim* anim = ANI_GetAnim(object);
    if (!anim || !anim->pst_SecondaryPlayer) return nullptr;
    // Always item 0, even when the player's uc_Item is further on; GetSecondaryActionItem reports
    // that one. The player's w_Action goes through ActionOf, so a negative or out-of-range number
    // ends as null.
    return ItemOf(ActionOf(object, anim->pst_SecondaryPlayer->w_Action), 0);
}
}  // namespace

int32_t AI_EvalFunc_ACTGetAction_C(OBJ_tdst_GameObject* object)
{
    ANI_tdst_Anim* anim = ANI_GetAnim(object);
    // Without an anim the answer is 65535, not -1, so a comparison with -1 doesn't detect it.
    return anim ? anim->uw_CurrentAction : 0xFFFF;
}

int32_t AI_EvalFunc_ACTSetAction_C(OBJ_tdst_GameObject* object, int32_t action)
{
    SetAction(object, action, false, nullptr, 0);
    // Reads the current action back after the set instead of echoing the argument, so the result
    // need not equal the action asked for.
    return AI_EvalFunc_ACTGetAction_C(object);
}

int32_t AI_EvalFunc_ACTGetItemFlags_C(OBJ_tdst_GameObject* object)
{
    const ACT_tdst_ActionItem* item = CurrentItem(object);
    return item ? item->uc_Flags : 0;
}

int32_t AI_EvalFunc_ACTTestItemFlags_C(OBJ_tdst_GameObject* object, int32_t mask)
{
    // Answers the matching bits themselves, not 0 or 1: flags 6 with mask 4 give 4. Without a
    // current item the flags read as 0 and no mask matches.
    return AI_EvalFunc_ACTGetItemFlags_C(object) & mask;
}

int32_t AI_EvalFunc_ACTTestPlayerFlag2_C(OBJ_tdst_GameObject* object)
{
    ANI_tdst_Anim* anim = ANI_GetAnim(object);
    const ANI_tdst_ActionPlayer* main = anim ? anim->apst_Players[0] : nullptr;
    // Bit 0x02 of the high byte, which is 0x0200 of the whole flag word, read from player 0.
    return main && ((main->uw_Flags >> 8) & 0x02) ? 1 : 0;
}

int32_t AI_EvalFunc_ACTGetStateBit_C(OBJ_tdst_GameObject* object)
{
    ANI_tdst_Anim* anim = ANI_GetAnim(object);
    const ANI_tdst_ActionPlayer* main = anim ? anim->apst_Players[0] : nullptr;
    // 0 also covers an object without an anim or without a player 0, so it doesn't prove that an
    // action is still playing.
    return main && (main->uw_Flags & ANI_C_PlayerFlag_Finished) ? 1 : 0;
}

int32_t AI_EvalFunc_ACTGetPlayerWord_C(OBJ_tdst_GameObject* object, int32_t index)
{
    ANI_tdst_Anim* anim = ANI_GetAnim(object);
    if (!anim || index < 0 || index > 4) return 0;
    // Indices 0 to 3 select the regular players and 4 the secondary one, which is held in a
    // separate field. The range test above must come first, as it keeps the array access within
    // bounds.
    const ANI_tdst_ActionPlayer* player = index == 4 ? anim->pst_SecondaryPlayer : anim->apst_Players[index];
    return player ? player->uw_Flags & ANI_C_PlayerFlag_ModeMask : 0;
}

int32_t AI_EvalFunc_ACTHasNextAction_C(OBJ_tdst_GameObject* object)
{
    ANI_tdst_Anim* anim = ANI_GetAnim(object);
    // A transition action of -1 means that none is waiting.
    return anim && anim->w_TransitionAction != -1 ? 1 : 0;
}

int32_t AI_EvalFunc_ACTGetActionItem_C(OBJ_tdst_GameObject* object)
{
    ANI_tdst_Anim* anim = ANI_GetAnim(object);
    return anim ? anim->uc_CurrentItem : 255;
}

int32_t AI_EvalFunc_ACTGetTargetAction_C(OBJ_tdst_GameObject* object)
{
    ANI_tdst_Anim* anim = ANI_GetAnim(object);
    return anim ? anim->uw_PendingAction : 0xFFFF;
}

void AI_EvalFunc_ACTCopyActionRange_C(OBJ_tdst_GameObject* object, OBJ_tdst_GameObject* other, int32_t first,
                                      int32_t last)
{
    // The last argument is the only difference from CopyActionRangeForced. Don't confuse this call
    // with AI_CopyActionRange below, which does its own copying and also updates the initial
    // actions.
    ACT_CopyActionRange(KitOf(object), KitOf(other), first, last, false);
}

void AI_EvalFunc_ACTRestoreInitActions_C(OBJ_tdst_GameObject* object)
{
    ACT_ActionRestoreInit(KitOf(object), false);
}

void AI_EvalFunc_ACTSetActionFrequency_C(OBJ_tdst_GameObject* object, int32_t action, float frequency)
{
    // Calls ACT_Action_Set directly with a restart, not through SetAction, so this function itself
    // writes no start frame.
    ACT_Action_Set(object, action, true, nullptr);
    ANI_tdst_Anim* anim = ANI_GetAnim(object);
    if (!anim) return;
    // While events run, the frequency is parked in a byte and the player is left alone. The
    // fraction is lost: 29.97 becomes 29, 300 becomes 254, and -5 becomes 0. The comparisons must
    // precede the cast, because converting an out-of-range float to an integer is undefined in
    // C++.
    if (ENG_gb_EventsRunning)
    {
        // 255 in that byte asks for the action alone; a frequency beyond the
        // byte (or not a number) is kept within it.
        anim->uc_DeferredAction = frequency > 0.0f ? (frequency < 254.0f ? uint8_t(frequency) : 254) : 0;
        return;
    }
    ANI_tdst_ActionPlayer* main = anim->apst_Players[0];
    // The player is touched only when the frequency really changes.
    if (main && main->st_Player.f_Frequency != frequency) ANI_Player_SetFrequency(&main->st_Player, frequency);
}

int32_t AI_EvalFunc_ACTGetNextItemKey_C(OBJ_tdst_GameObject* object)
{
    const ACT_tdst_ActionItem* item = CurrentItem(object);
    return item ? item->uw_Extra : 0;
}

int32_t AI_EvalFunc_ACTGetNextItemKey2_C(OBJ_tdst_GameObject* object)
{
    const ACT_tdst_ActionItem* item = CurrentItem(object);
    return item ? item->uw_Extra2 : 0;
}

int32_t AI_EvalFunc_ACTTestNextItemKey_C(OBJ_tdst_GameObject* object, int32_t mask)
{
    return AI_EvalFunc_ACTGetNextItemKey_C(object) & mask;
}

int32_t AI_EvalFunc_ACTHasActionKit_C(OBJ_tdst_GameObject* object)
{
    return KitOf(object) ? 1 : 0;
}

float AI_EvalFunc_ACTGetActionDuration_C(OBJ_tdst_GameObject* object, int32_t action)
{
    const ACT_tdst_Action* a = ActionOf(object, action);
    float total = 0.0f;
    // The null test sits in the loop condition, so an unknown action or empty slot gives 0.0. An
    // item of 2 seconds with 3 repetitions adds 6; one with 0 repetitions adds nothing.
    for (int32_t i = 0; a && i < a->uc_NbItems; i++)
        total += ItemSeconds(a->pst_Items[i]) * float(a->pst_Items[i].uc_Repetitions);
    return total;
}

float AI_EvalFunc_ACTGetActionItemDuration_C(OBJ_tdst_GameObject* object, int32_t action, int32_t item)
{
    const ACT_tdst_ActionItem* i = ItemOf(ActionOf(object, action), item);
    // One pass of the item: unlike the whole-action duration, repetitions are not multiplied in.
    return i ? ItemSeconds(*i) : 0.0f;
}

void AI_EvalFunc_ACTSetActionEx_C(OBJ_tdst_GameObject* object, int32_t action, int32_t transition, int32_t flags,
                                  int32_t blend)
{
    // The script's integers are narrowed: a blend of 300 is stored as 44. The record lives on this
    // function's stack, so its address is valid only until the function returns.
    ACT_tdst_Transition t{int16_t(transition), uint8_t(flags), uint8_t(blend)};
    SetAction(object, action, false, &t, 0);
}

int32_t AI_EvalFunc_ACTGetActionItemCount_C(OBJ_tdst_GameObject* object, int32_t action)
{
    const ACT_tdst_Action* a = ActionOf(object, action);
    return a ? a->uc_NbItems : 0;
}

void AI_EvalFunc_ACTRemoveActions_C(OBJ_tdst_GameObject* object, OBJ_tdst_GameObject* other)
{
    ACT_tdst_ActionKit* kit = KitOf(object);
    const ACT_tdst_ActionKit* from = KitOf(other);
    if (!kit || !from) return;
    // The other kit is only a list of which slots to release. If it fills slots 0 and 2 of 3, this
    // object's slots 0 and 2 are freed and slot 1 stays, whatever actions they hold. The smaller
    // count bounds the walk.
    for (uint32_t i = 0; i < from->uw_NbActions && i < kit->uw_NbActions; i++)
    {
        if (!from->apst_Actions[i]) continue;
        ACT_FreeAction(&kit->apst_Actions[i], false);
        // The initial array holds its own reference, so it needs its own release; otherwise the
        // removed action would remain among the initial ones.
        if (kit->apst_InitialActions) ACT_FreeAction(&kit->apst_InitialActions[i], false);
    }
}

void AI_CopyActionRange(OBJ_tdst_GameObject* object, OBJ_tdst_GameObject* other, int32_t first, int32_t last)
{
    ACT_tdst_ActionKit* kit = KitOf(object);
    const ACT_tdst_ActionKit* from = KitOf(other);
    if (!kit || !from || first < 0) return;
    // The range includes last and is cut to the smaller kit: first 2, last 100 with 8 and 5
    // actions copies slots 2, 3 and 4. A last below first copies nothing.
    for (int32_t i = first; i <= last && i < int32_t(from->uw_NbActions) && i < int32_t(kit->uw_NbActions); i++)
    {
        ACT_tdst_Action* a = from->apst_Actions[i];
        // An empty source slot leaves the destination's action in place, so the copy merges and
        // never clears.
        if (!a) continue;
        ACT_FreeAction(&kit->apst_Actions[i], false);
        // The action record is shared, not duplicated. Each array that stores it takes one
        // reference, so a kit with initial actions takes two per slot, matching the two releases
        // in ACTRemoveActions.
        ACT_AddRefAction(a);
        kit->apst_Actions[i] = a;
        if (!kit->apst_InitialActions) continue;
        ACT_FreeAction(&kit->apst_InitialActions[i], false);
        ACT_AddRefAction(a);
        kit->apst_InitialActions[i] = a;
    }
}

void AI_EvalFunc_ACTCopyActions_C(OBJ_tdst_GameObject* object, OBJ_tdst_GameObject* other)
{
    // INT32_MAX stands for "to the end": the counts stop the loop long before the index could
    // overflow.
    AI_CopyActionRange(object, other, 0, INT32_MAX);
}

int32_t AI_EvalFunc_ANIGetSecondaryAction_C(OBJ_tdst_GameObject* object)
{
    ANI_tdst_Anim* anim = ANI_GetAnim(object);
    // The anim is passed on without a null test, so the dereference relies on
    // ANI_SecondaryActionActive answering false for a null anim or a missing player.
    return ANI_SecondaryActionActive(anim) ? anim->pst_SecondaryPlayer->w_Action : -1;
}

void AI_EvalFunc_ANISetSecondaryAction_C(OBJ_tdst_GameObject* object, int32_t action)
{
    ANI_SetSecondaryAction(object, action, false);
}

int32_t AI_EvalFunc_ANIIsSecondaryActionOver_C(OBJ_tdst_GameObject* object)
{
    // An object that never started a secondary action also counts as over.
    return ANI_SecondaryActionActive(ANI_GetAnim(object)) ? 0 : 1;
}

void AI_EvalFunc_ANIStopSecondaryAction_C(OBJ_tdst_GameObject* object)
{
    if (ANI_SecondaryActionActive(ANI_GetAnim(object))) ANI_StopSecondaryAction(object);
}

namespace
{
void CopyActionRangeForced(OBJ_tdst_GameObject* object, OBJ_tdst_GameObject* other, int32_t first, int32_t last)
{
    ACT_CopyActionRange(KitOf(object), KitOf(other), first, last, true);
}

// Bound to the script row in place of the C function, whose returned action would otherwise be
// part of the signature AI_ObjHandler is given.
void SetActionNoResult(OBJ_tdst_GameObject* object, int32_t action)
{
    AI_EvalFunc_ACTSetAction_C(object, action);
}

/// The frame stays as the start frame until the next set-action function.
void SetActionAtFrame(OBJ_tdst_GameObject* object, int32_t action, int32_t frame)
{
    // The frame is cut to 16 bits: 65537 becomes 1 and -1 becomes 65535. The restart flag is set
    // here, unlike in ACTSetAction.
    SetAction(object, action, true, nullptr, uint16_t(frame));
}

int32_t GetSecondaryActionItem(OBJ_tdst_GameObject* object)
{
    ANI_tdst_Anim* anim = ANI_GetAnim(object);
    return ANI_SecondaryActionActive(anim) ? anim->pst_SecondaryPlayer->uc_Item : -1;
}

// The integer is accepted and ignored. It belongs to the signature handed to AI_ObjHandler, so
// removing it would change the handler's type.
void StopSecondaryAction(OBJ_tdst_GameObject* object, int32_t)
{
    AI_EvalFunc_ANIStopSecondaryAction_C(object);
}

int32_t GetSecondaryItemFlags(OBJ_tdst_GameObject* object)
{
    // Reads item 0 through SecondaryItem, without asking whether the secondary action is still
    // active.
    const ACT_tdst_ActionItem* item = SecondaryItem(object);
    return item ? item->uc_Flags : 0;
}

int32_t TestSecondaryItemFlags(OBJ_tdst_GameObject* object, int32_t mask)
{
    return GetSecondaryItemFlags(object) & mask;
}

int32_t GetSecondaryItemWord(OBJ_tdst_GameObject* object)
{
    const ACT_tdst_ActionItem* item = SecondaryItem(object);
    return item ? item->uw_Extra : 0;
}

int32_t TestSecondaryItemWord(OBJ_tdst_GameObject* object, int32_t mask)
{
    return GetSecondaryItemWord(object) & mask;
}

// Binds each script function id to a handler instantiated on a C++ function. Changing a bound
// function's parameters or return type therefore changes its handler too, and existing scripts
// depend on what that handler takes and answers.
const AI_tdst_FunctionRow kActionRows[] = {
    AI_ROW(0x335e, ANIGetSecondaryAction, AI_ObjHandler<AI_EvalFunc_ANIGetSecondaryAction_C>),
    AI_ROW(0x335f, ANISetSecondaryAction, AI_ObjHandler<AI_EvalFunc_ANISetSecondaryAction_C>),
    AI_ROW(0x3360, ANIIsSecondaryActionOver, AI_ObjHandler<AI_EvalFunc_ANIIsSecondaryActionOver_C>),
    AI_ROW(0x3361, ANIGetSecondaryActionItem, AI_ObjHandler<GetSecondaryActionItem>),
    AI_ROW(0x3362, ANIStopSecondaryAction, AI_ObjHandler<StopSecondaryAction>),
    AI_ROW(0x3363, ANIGetSecondaryItemFlags, AI_ObjHandler<GetSecondaryItemFlags>),
    AI_ROW(0x3364, ANITestSecondaryItemFlags, AI_ObjHandler<TestSecondaryItemFlags>),
    AI_ROW(0x3365, ANIGetSecondaryItemWord, AI_ObjHandler<GetSecondaryItemWord>),
    AI_ROW(0x3366, ANITestSecondaryItemWord, AI_ObjHandler<TestSecondaryItemWord>),
    AI_ROW(0x3390, ACTGetAction, AI_ObjHandler<AI_EvalFunc_ACTGetAction_C>),
    AI_ROW(0x3391, ACTSetAction, AI_ObjHandler<SetActionNoResult>),
    AI_ROW(0x3392, ACTGetItemFlags, AI_ObjHandler<AI_EvalFunc_ACTGetItemFlags_C>),
    AI_ROW(0x3393, ACTTestItemFlags, AI_ObjHandler<AI_EvalFunc_ACTTestItemFlags_C>),
    AI_ROW(0x3394, ACTGetStateBit, AI_ObjHandler<AI_EvalFunc_ACTGetStateBit_C>),
    AI_ROW(0x3395, ACTHasNextAction, AI_ObjHandler<AI_EvalFunc_ACTHasNextAction_C>),
    AI_ROW(0x3396, ACTGetActionItem, AI_ObjHandler<AI_EvalFunc_ACTGetActionItem_C>),
    AI_ROW(0x3397, ACTGetTargetAction, AI_ObjHandler<AI_EvalFunc_ACTGetTargetAction_C>),
    AI_ROW(0x3398, ACTCopyActionRange, AI_ObjHandler<AI_EvalFunc_ACTCopyActionRange_C>),
    AI_ROW(0x3399, ACTCopyActionRangeForced, AI_ObjHandler<CopyActionRangeForced>),
    AI_ROW(0x339a, ACTRestoreInitActions, AI_ObjHandler<AI_EvalFunc_ACTRestoreInitActions_C>),
    AI_ROW(0x339b, ACTSetActionAtFrame, AI_ObjHandler<SetActionAtFrame>),
    AI_ROW(0x339c, ACTSetActionFrequency, AI_ObjHandler<AI_EvalFunc_ACTSetActionFrequency_C>),
    AI_ROW(0x339d, ACTGetNextItemKey, AI_ObjHandler<AI_EvalFunc_ACTGetNextItemKey_C>),
    AI_ROW(0x339e, ACTTestNextItemKey, AI_ObjHandler<AI_EvalFunc_ACTTestNextItemKey_C>),
    AI_ROW(0x339f, ACTHasActionKit, AI_ObjHandler<AI_EvalFunc_ACTHasActionKit_C>),
    AI_ROW(0x33a0, ACTGetActionDuration, AI_ObjHandler<AI_EvalFunc_ACTGetActionDuration_C>),
    AI_ROW(0x33a1, ACTGetActionItemDuration, AI_ObjHandler<AI_EvalFunc_ACTGetActionItemDuration_C>),
    AI_ROW(0x33a2, ACTSetActionEx, AI_ObjHandler<AI_EvalFunc_ACTSetActionEx_C>),
    AI_ROW(0x33a3, ACTGetActionItemCount, AI_ObjHandler<AI_EvalFunc_ACTGetActionItemCount_C>),
    AI_ROW(0x33a4, ACTRemoveActions, AI_ObjHandler<AI_EvalFunc_ACTRemoveActions_C>),
    AI_ROW(0x33a5, ACTCopyActions, AI_ObjHandler<AI_EvalFunc_ACTCopyActions_C>),
};
}  // namespace

// A const object at namespace scope has internal linkage by default; extern makes the table
// visible to other source files. The row count comes from the array size, so added rows are
// counted without further edits.
extern const AI_tdst_FunctionTable AI_gst_ActionFunctions{"AIFaction.cpp", kActionRows, sizeof kActionRows / sizeof kActionRows[0]};
