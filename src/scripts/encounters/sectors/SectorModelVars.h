/*
 * Describes the variable buffer of the sector model as typed byte offsets, so that code names a
 * variable instead of computing its address. The constants hold type and offset, the list
 * constants an entry count as well. The table below pairs the same constants with their names, and
 * Vars ties the layout to one instance through the buffer size. The offsets are fixed by the
 * layout of the buffer, so a variable can't be moved or widened without disturbing its neighbours.
 * The build checks only where the six lists end; a wrong offset of a single variable would go
 * unnoticed.
 */
#pragma once
// The variables of a sector (model Sector, key 0x080003f0): a volume of the
// level that acts when the hero or the companion enters or leaves it. The
// per-target lists are plain words except the delays and the sounds, which
// are AI arrays (a count word first).

#include <cstdint>

#include "scripts/enemies/EnemyVars.h"

namespace encounters::sectors
{
using enemy::Arr;
using enemy::Var;
using enemy::VarRow;
using enemy::VarType;
using enemy::Words;

// The enter codes, leave codes, delays and targets share the first size, so one index selects the
// matching entry in all four. The sounds and their kinds share the second in the same way.
constexpr int32_t kTargets = 25, kSounds = 5;

inline constexpr Var<VarType::F32> f_RepeatTime{0};
inline constexpr Var<VarType::I32> b_BroadcastHold{4};
inline constexpr Var<VarType::Obj> o_Activator{8};
inline constexpr Var<VarType::I32> b_Registered{12};
inline constexpr Var<VarType::I32> i_StatusFlags{16};
inline constexpr Var<VarType::I32> k_MapKey{20};
inline constexpr Var<VarType::I32> i_BroadcastSide{28};
inline constexpr Var<VarType::I32> b_OwnDetection{32};
inline constexpr Var<VarType::Obj> o_CompanionStart{36};
inline constexpr Var<VarType::Obj> o_HeroWeapon{68};
inline constexpr Var<VarType::I32> i_SectorId{72};
inline constexpr Var<VarType::I32> b_Armed{76};
inline constexpr Words<VarType::I32> ai_EnterCodes{88, kTargets};
inline constexpr Var<VarType::Obj> o_HeroStart{188};
inline constexpr Var<VarType::I32> b_FreeStoredStates{192};
inline constexpr Var<VarType::I32> i_HeroCheckpointValue{196};
inline constexpr Var<VarType::I32> b_CompanionNoCombat{204};
inline constexpr Var<VarType::I32> i_ActionKind{208};
// The count word takes the first 4 bytes, so the list fills 4 + 25 * 4 = 104 bytes and ends at
// 316, where i_BroadcastMode begins.
inline constexpr Arr<VarType::F32> af_Delays{212, kTargets};
inline constexpr Var<VarType::I32> i_BroadcastMode{316};
inline constexpr Var<VarType::I32> b_OneShot{320};
inline constexpr Var<VarType::I32> i_CheckpointId{324};
inline constexpr Words<VarType::I32> ai_LeaveCodes{332, kTargets};
inline constexpr Arr<VarType::I32> ak_Sounds{432, kSounds};
inline constexpr Var<VarType::I32> k_OwnerKey{456};
inline constexpr Var<VarType::I32> i_IgnoredActors{460};
inline constexpr Var<VarType::I32> b_DefaultStart{464};
inline constexpr Var<VarType::I32> i_HeroWeaponKind{468};
inline constexpr Var<VarType::I32> b_ActOnStart{472};
inline constexpr Var<VarType::I32> b_RegisteredSeen{480};
inline constexpr Var<VarType::I32> b_LeaveAction{484};
inline constexpr Var<VarType::I32> k_HeroWorld{488};
inline constexpr Words<VarType::I32> ai_SoundKinds{496, kSounds};
inline constexpr Var<VarType::I32> i_CheckpointExtra{516};
inline constexpr Words<VarType::Obj> ao_Targets{524, kTargets};
// The end of the last list: 524 + 25 * 4 = 624.
constexpr uint32_t kBufferSize = 624;

// The order of the rows matters: the assertion below picks the lists by their position, so a row
// inserted or moved here changes the indexes it must use.
inline constexpr VarRow kVarTable[] = {
    enemy::Row(f_RepeatTime, "f_RepeatTime"),
    enemy::Row(b_BroadcastHold, "b_BroadcastHold"),
    enemy::Row(o_Activator, "o_Activator"),
    enemy::Row(b_Registered, "b_Registered"),
    enemy::Row(i_StatusFlags, "i_StatusFlags"),
    enemy::Row(k_MapKey, "k_MapKey"),
    enemy::Row(i_BroadcastSide, "i_BroadcastSide"),
    enemy::Row(b_OwnDetection, "b_OwnDetection"),
    enemy::Row(o_CompanionStart, "o_CompanionStart"),
    enemy::Row(o_HeroWeapon, "o_HeroWeapon"),
    enemy::Row(i_SectorId, "i_SectorId"),
    enemy::Row(b_Armed, "b_Armed"),
    enemy::Row(ai_EnterCodes, "ai_EnterCodes"),
    enemy::Row(o_HeroStart, "o_HeroStart"),
    enemy::Row(b_FreeStoredStates, "b_FreeStoredStates"),
    enemy::Row(i_HeroCheckpointValue, "i_HeroCheckpointValue"),
    enemy::Row(b_CompanionNoCombat, "b_CompanionNoCombat"),
    enemy::Row(i_ActionKind, "i_ActionKind"),
    enemy::Row(af_Delays, "af_Delays"),
    enemy::Row(i_BroadcastMode, "i_BroadcastMode"),
    enemy::Row(b_OneShot, "b_OneShot"),
    enemy::Row(i_CheckpointId, "i_CheckpointId"),
    enemy::Row(ai_LeaveCodes, "ai_LeaveCodes"),
    enemy::Row(ak_Sounds, "ak_Sounds"),
    enemy::Row(k_OwnerKey, "k_OwnerKey"),
    enemy::Row(i_IgnoredActors, "i_IgnoredActors"),
    enemy::Row(b_DefaultStart, "b_DefaultStart"),
    enemy::Row(i_HeroWeaponKind, "i_HeroWeaponKind"),
    enemy::Row(b_ActOnStart, "b_ActOnStart"),
    enemy::Row(b_RegisteredSeen, "b_RegisteredSeen"),
    enemy::Row(b_LeaveAction, "b_LeaveAction"),
    enemy::Row(k_HeroWorld, "k_HeroWorld"),
    enemy::Row(ai_SoundKinds, "ai_SoundKinds"),
    enemy::Row(i_CheckpointExtra, "i_CheckpointExtra"),
    enemy::Row(ao_Targets, "ao_Targets"),
};
// Compares the computed end of each list with the offset that follows it, which catches a wrong
// entry count or a count word forgotten or added. For the enter codes in row 12 that is 88 + 25 *
// 4 = 188, the offset of o_HeroStart.
static_assert(enemy::RowEnd(kVarTable[12]) == o_HeroStart.offset &&
              enemy::RowEnd(kVarTable[18]) == i_BroadcastMode.offset &&
              enemy::RowEnd(kVarTable[22]) == ak_Sounds.offset && enemy::RowEnd(kVarTable[23]) == k_OwnerKey.offset &&
              enemy::RowEnd(kVarTable[32]) == i_CheckpointExtra.offset &&
              enemy::RowEnd(kVarTable[34]) == kBufferSize);

/// Status bits of i_StatusFlags and of the stored record.
constexpr int32_t kFinished = 0x2000, kFired = 8, kStoredArmed = 4, kStoredRegistered = 0x1000;

// Typed access to the variables of one sector instance.
class Vars : public enemy::VarBlock
{
public:
    // The size passed on is that of the sector layout, so the instance must belong to that model.
    explicit Vars(AI_tdst_Instance* instance) : VarBlock(instance, kBufferSize) {}
};
}  // namespace encounters::sectors
