#pragma once
// Action kits, actions, bone maps and bone groups: their records, their
// content files (read through the loader's pending references) and the
// reference counting that shares them between objects.

#include "sdk/EVEnts/EVEload.h"

#include <cstdint>

struct OBJ_tdst_GameObject;
struct GRP_tdst_Group;
struct WOR_tdst_World;

constexpr uint32_t ACT_C_NbChannels = 8;
constexpr uint32_t ANI_C_MaxBones = 64;

/// What an item's transition table maps an action number to.
struct ACT_tdst_Transition
{
    int16_t w_Action;  ///< the action played first; the requested one follows
    uint8_t uc_Flags;  ///< 0x01 same phase, 0x02 opposite phase, 0x10 applies, 0x40 also on a restart, 0x80 run time
    uint8_t uc_Blend;  ///< bits 0-5 blend frames - 1; 0x40 and 0x80 shape the curve
};

/// A sorted key table of transitions.
struct ACT_tdst_TransitionEntry
{
    uint32_t ul_Key;
    ACT_tdst_Transition* pst_Value;
};
struct ACT_tdst_TransitionTable
{
    uint32_t ul_Count;
    uint32_t ul_Kept;  ///< the word the file keeps with the table
    ACT_tdst_TransitionEntry* pst_Entries;  ///< sorted by key
};

/// Bone map: per-bone bytes, 0xFF where untouched (132 bytes, shared).
struct ANI_tdst_BoneMap
{
    uint16_t uw_NbRefs;
    uint16_t uw_Count;
    uint8_t auc_First[ANI_C_MaxBones];
    uint8_t auc_Mode[ANI_C_MaxBones];  ///< the bone mode given to OBJ_SetBoneMode
};
static_assert(sizeof(ANI_tdst_BoneMap) == 132, "a bone map is 132 bytes");

struct ACT_tdst_ActionItem
{
    EVE_tdst_TrackListData* apst_TrackList[ACT_C_NbChannels];  ///< channel 0 required to play
    float f_Frequency;                       ///< frames per second, 60 as authored
    ACT_tdst_TransitionTable* pst_Transitions;
    ANI_tdst_BoneMap* pst_BoneMap;
    uint8_t uc_Repetitions;  ///< at least 1
    uint8_t uc_Unused;
    uint8_t uc_Mode;   ///< low nibble: root-motion mode
    uint8_t uc_Flags;  ///< 0x04 allows the look control
    uint16_t uw_Extra;   ///< the item's first key field
    uint16_t uw_Extra2;  ///< its second key field (0 in files written before it)
};

struct ACT_tdst_Action
{
    uint8_t uc_NbItems;
    uint8_t uc_LoopItem;  ///< played after the last; 255 ends the action
    int16_t w_NbRefs;
    ACT_tdst_ActionItem* pst_Items;
};

struct ACT_tdst_ActionKit
{
    uint16_t uw_NbActions;
    int16_t w_NbRefs;
    ACT_tdst_Action** apst_InitialActions;  ///< null until an action is replaced
    ACT_tdst_Action** apst_Actions;          ///< null for a missing action
};

constexpr uint8_t ACT_C_NoLoop = 255;

/// Kinds of the records the readers below build.
enum ACT_tde_RecordKind : uint8_t
{
    ACT_C_Record_Other = 0,  // not built by these readers (track lists among them)
    ACT_C_Record_Kit,
    ACT_C_Record_Action,
    ACT_C_Record_BoneMap,
    ACT_C_Record_Group,
    ACT_C_Record_GroupHeader,  // a group record naming its object table (GRP_ReadGroupHeader)
};
void ACT_RegisterRecord(const void* record, ACT_tde_RecordKind kind);
void ACT_ForgetRecord(const void* record);
/// The kind a record was registered with; ACT_C_Record_Other when none.
ACT_tde_RecordKind ACT_GetRecordKind(const void* record);

// Loader callbacks (the file at pos; bad content ends in the fatal report
// naming the container and the key; nothing half-built is left).
void* ACT_ReadActionKit(uint32_t pos);
void* ACT_ReadAction(uint32_t pos);
void* ANI_ReadBoneMap(uint32_t pos);
void* GRP_ReadGroup(uint32_t pos);

/// After the pending references are resolved: one reference on every action
/// of the kit and on everything their items hold, once per kit holder. A
/// record of another kind in a slot (a file naming one key as two kinds of
/// content) is dropped, the rest counted, then the fatal report is given.
void ACT_AddRefActionKit(ACT_tdst_ActionKit* kit);
/// One more reference on the action and on its items' lists and bone maps.
void ACT_AddRefAction(ACT_tdst_Action* action);
/// Drops the references an action slot holds; frees the action at zero; clears the slot.
void ACT_FreeAction(ACT_tdst_Action** slot, bool log);
void ACT_SaveInitialActions(ACT_tdst_ActionKit* kit);
void ACT_ActionRestoreInit(ACT_tdst_ActionKit* kit, bool log);
/// Replaces action n of the kit (keeping the initial ones); the kit takes the
/// caller's reference on the new action.
void ACT_ReplaceAction(ACT_tdst_ActionKit* kit, uint32_t n, ACT_tdst_Action* action);
/// Saves the kit's initial actions, then puts the other kit's actions first
/// to last (inclusive; nothing when last < first) into it, each with a
/// reference of its own. An empty entry of the other kit is skipped, or with
/// force empties the kit's entry. Indices beyond either kit are skipped.
void ACT_CopyActionRange(ACT_tdst_ActionKit* kit, const ACT_tdst_ActionKit* other, int32_t first, int32_t last,
                         bool force);
/// One holder lets go of the kit: the initial actions are restored, one
/// reference on every action dropped and the holder's slot cleared; the
/// kit's own slots are cleared and the kit freed only with its last holder.
void ACT_FreeActionKit(ACT_tdst_ActionKit** slot, bool log);
/// The transition stored under key in item's table, or null.
ACT_tdst_Transition* ACT_FindTransition(ACT_tdst_ActionKit* kit, int32_t action, int32_t item, uint32_t key);

void ANI_ReleaseBoneMap(ANI_tdst_BoneMap* map);

// Groups.
GRP_tdst_Group* GRP_Create();
void GRP_AddObject(GRP_tdst_Group* group, OBJ_tdst_GameObject* object);
OBJ_tdst_GameObject* GRP_GetObject(const GRP_tdst_Group* group, int32_t index);
/// Drops a reference; frees the table and the group at zero (the objects are
/// not touched); a group record gives back its reference on its object table.
void GRP_Release(GRP_tdst_Group* group);

/// Resolver of the game objects a group file names; the game-object module installs its reader.
void GRP_SetGameObjectResolver(LOA_tdpfn_Resolve resolver);
