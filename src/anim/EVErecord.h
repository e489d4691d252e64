#pragma once
// Recorded states: the events the time recorder writes into an object's ring
// tracks. A track's events are preallocated by type (one block for all of
// them), each recorded-state kind is filled from the live object, and the
// event player puts the state back when a rewind passes the event.

#include <cstdint>

#include "anim/EVEtrack.h"

struct OBJ_tdst_GameObject;
struct ANI_tdst_Anim;

/// Kinds of recorded state (the second word of an event's record header).
enum EVE_tde_RecordKind : uint16_t
{
    EVE_C_Record_Action = 1,
    EVE_C_Record_AIState = 2,
    EVE_C_Record_Dynamics = 3,
    EVE_C_Record_Father = 4,
    EVE_C_Record_Rope = 5,
    EVE_C_Record_Vertices = 6,
    EVE_C_Record_Blend = 7,
    EVE_C_Record_Secondary = 8,
    EVE_C_Record_Hierarchy = 9,
    EVE_C_Record_Type31 = 16,
};

/// The start of every recorded event's data (key events: the key header).
struct EVE_tdst_RecordHeader
{
    uint16_t uw_Size;
    uint16_t uw_Kind;  ///< EVE_tde_RecordKind, 0x0100 for a snapshot, key flags for a key
};

/// Kind 1.
struct EVE_tdst_ActionRecord
{
    EVE_tdst_RecordHeader st_Header;
    int32_t l_Action;      ///< -1 none
    int32_t l_Pending;     ///< pending action, -1 none
    int32_t l_Queued;      ///< pending start frame
    float f_Frequency;     ///< main player's, -1 none
};
static_assert(sizeof(EVE_tdst_ActionRecord) == 20);

/// The hierarchy and father records (kinds 4 and 9) name no father with this mark.
constexpr uintptr_t EVE_C_NoFather = 0xDEADBABEu;

/// Allocates the data of every event of a ring track (its capacity) in one
/// block and points each event at its slot with the type's event flags and
/// header. type: 0x0080 key (flagsOrKind: key flags), 0x1000 recorded state
/// (flagsOrKind: its kind), 0x0100 snapshot. Other types end in the fatal
/// report. Kinds 6 and 16 need their modifier on the object (else nothing).
void EVE_PreallocTrackEvent(EVE_tdst_Track* track, EVE_tdst_TrackParams* params, uint16_t type, uint16_t flagsOrKind,
                            OBJ_tdst_GameObject* object);
/// Writes the object's present state into a preallocated event.
void EVE_RecordState(EVE_tdst_Event* event, OBJ_tdst_GameObject* object);
/// Kind 2 also stores the action record current when sampled and the seconds spent in it.
void EVE_RecordAIState(EVE_tdst_Event* event, OBJ_tdst_GameObject* object, const EVE_tdst_Event* actionEvent,
                       float seconds);
/// The no-action payload of kind 1 (and -1 for kind 8) back into an event.
void EVE_ClearRecordEvent(EVE_tdst_Event* event);
/// Puts a recorded state back (the player's current target and params).
void EVE_PlayRecordEvent(EVE_tdst_Event* event);
/// Kind 1 applied on the object at time t (seconds) into the action.
void EVE_RestoreActionState(OBJ_tdst_GameObject* object, const EVE_tdst_ActionRecord* record, float t);
/// A track-state snapshot restores the owner's own track params.
void EVE_RestoreTrackSnapshot(OBJ_tdst_GameObject* owner, EVE_tdst_Event* event);
/// The father a hierarchy or father event holds (EVE_C_NoFather when detached).
uintptr_t EVE_GetRecordedFather(const EVE_tdst_Event* event);
/// The action record an AI-state event holds, and the seconds spent in it.
const EVE_tdst_ActionRecord* EVE_GetAIStateAction(const EVE_tdst_Event* event, float* seconds);
/// The record of an event (null without data).
inline EVE_tdst_RecordHeader* EVE_GetRecord(const EVE_tdst_Event* event)
{
    return event ? reinterpret_cast<EVE_tdst_RecordHeader*>(event->ul_Data) : nullptr;
}

/// Moves the current action to t seconds from its start, item by item and
/// repetition by repetition, continuing at the loop item past the last.
void ACT_SetActionTime(OBJ_tdst_GameObject* object, ANI_tdst_Anim* anim, float t);
/// Blend weights held by a blend event for the next ACT_SetActionTime.
struct EVE_tdst_BlendRestore
{
    const float* pf_Weights;  ///< channels 1 to 7
    const float* pf_Next;     ///< the next event's, or null
    float f_Fraction;         ///< weight of pf_Weights
};
extern EVE_tdst_BlendRestore EVE_gst_BlendRestore;
