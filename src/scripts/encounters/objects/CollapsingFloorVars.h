/*
 * Describes the variable block through which the floor's set-up, tracks and saving share their
 * data. Each constant ties a type to a fixed byte offset, and Vars reads and writes the running
 * instance's block through them. Set-up fills the slab counts, boxes, landing points and
 * accelerations; the main track then works on the group words, timers and previous positions. The
 * table repeats the variables with their names for the layout check, and the assertion guards the
 * offsets at compile time. Moving a variable means changing its offset and those after it
 * together.
 */
#pragma once
// The collapsing floor's variables (model IO_CollapsingFloor): their byte
// offsets in its 16440-byte variable block, shared with its variables file
// and saved games. Per-group arrays have 25 entries; per-slab arrays are
// two-dimensional AI arrays [slab 0-9][group 0-24]. Object words are the
// runtime's 32-bit references, never addresses.

#include <cstdint>

#include "scripts/enemies/EnemyVars.h"

namespace objects::floor
{
using enemy::Arr;
using enemy::Grid;
using enemy::Var;
using enemy::VarType;
using enemy::Words;

constexpr uint32_t kBufferSize = 16440;
// These sizes are part of the layout: raising one lengthens the arrays and shifts the offsets
// behind them.
constexpr int32_t kGroups = 25, kSlabs = 10;

// While 0 the main track does not run; set beforehand or by the start message.
inline constexpr Var<VarType::I32> mb_Active{0};
inline constexpr Var<VarType::I32> mb_StopReceived{4};
/// Bits 0-9 the group's state, bit 0x2000 its shaking sound on.
inline constexpr Words<VarType::I32> mai_GroupWord{12, kGroups};
// Before triggering, a delay to add; once shaking, the time from which the shake is measured.
inline constexpr Arr<VarType::F32> maf_GroupTimer{112, kGroups};
inline constexpr Var<VarType::I32> mb_CobsOffAtFall{216};
// The rest position until the fall, then the position one step back. It spans 220 to 3228, 3008
// bytes: 250 vectors of 12 bytes and 8 more.
inline constexpr Grid<VarType::Vec> mav_PrevPos{220, kSlabs, kGroups};
// Longest shake; a group that no actor occupies falls sooner.
inline constexpr Var<VarType::F32> mf_ShakeTime{3228};
inline constexpr Var<VarType::I32> mi_TriggerSoundKind{3232};
// Distance per time unit along mav_DriftDir during the fall; 0 or less means no drift, and no
// direction is drawn.
inline constexpr Grid<VarType::F32> maf_DriftSpeed{3240, kSlabs, kGroups};
// Written by set-up as the number of entries before the first empty one.
inline constexpr Arr<VarType::I32> mai_SlabCount{4248, kGroups};
// Groups start out triggered instead of armed, so they shake as soon as the main track runs.
inline constexpr Var<VarType::I32> mb_AllTriggered{4352};
inline constexpr Var<VarType::I32> mb_Debug{4356};
// Counts the group as occupied wherever the actors are, so it shakes its full time; at least one
// actor must exist.
inline constexpr Var<VarType::I32> mb_AlwaysOccupied{4360};
// Picks a base acceleration of -10, -40 or -80, multiplied by mf_AccelScale.
inline constexpr Var<VarType::I32> mi_FallPreset{4364};
/// Row 0 the minimum corner, row 1 the maximum corner of each group's box.
inline constexpr Grid<VarType::Vec> mav_GroupBox{4368, 2, kGroups};
inline constexpr Var<VarType::I32> mi_ShakeSoundKind{4976};
inline constexpr Grid<VarType::Obj> mao_Slabs{4980, kSlabs, kGroups};
// Landed slabs are made inactive and lose their collisions, both after a fall and on restore.
inline constexpr Var<VarType::I32> mb_DeactivateLanded{5988};
// If 0 at set-up, this and the fall emitter get the defaults and the landing emitter is cleared.
inline constexpr Var<VarType::Obj> mo_TriggerEmitter{5992};
inline constexpr Var<VarType::I32> mb_UpdateGrid{5996};
// Keeps the group's slabs still during the shaking state; its timing and the occupied test are
// unchanged.
inline constexpr Arr<VarType::I32> mab_NoShake{6000, kGroups};
inline constexpr Var<VarType::Vec> mv_TriggerDirI{6104};
inline constexpr Var<VarType::I32> mi_FallSoundKind{6116};
inline constexpr Var<VarType::F32> mf_RayHeight{6120};
inline constexpr Var<VarType::F32> mf_AccelScale{6124};
inline constexpr Var<VarType::Vec> mv_TriggerDirJ{6128};
inline constexpr Var<VarType::I32> mk_FallSound{6140};
inline constexpr Var<VarType::I32> mk_ShakeSound{6144};
// Factory key of the fallen groups' bits; -1 means they are neither saved nor restored.
inline constexpr Var<VarType::I32> mk_owner{6148};
inline constexpr Var<VarType::I32> mb_RandomOffset{6152};
inline constexpr Var<VarType::Vec> mv_TriggerDirK{6156};
inline constexpr Var<VarType::Obj> mo_FallEmitter{6168};
inline constexpr Var<VarType::I32> mi_LandSoundKind{6172};
// The sound flag as Resync last handled it; the live flag is in mai_GroupWord.
inline constexpr Arr<VarType::I32> mab_SoundBit{6176, kGroups};
inline constexpr Var<VarType::Vec> mv_LandDirI{6280};
// GridMark copies the group's box here and to mv_GridMax before each marking.
inline constexpr Var<VarType::Vec> mv_GridMin{6292};
inline constexpr Grid<VarType::Vec> mav_DriftDir{6304, kSlabs, kGroups};
// Counted anew by set-up; it bounds the group loops and fixes the bit positions in the saved
// integer.
inline constexpr Var<VarType::I32> mi_GroupsInUse{9312};
inline constexpr Grid<VarType::F32> maf_Accel{9316, kSlabs, kGroups};
inline constexpr Var<VarType::Vec> mv_FallDirI{10324};
inline constexpr Var<VarType::Obj> mo_LandEmitter{10336};
inline constexpr Var<VarType::Vec> mv_LandDirJ{10340};
inline constexpr Var<VarType::Vec> mv_GridMax{10352};
inline constexpr Var<VarType::I32> mk_TriggerSound{10364};
inline constexpr Var<VarType::I32> mk_ShakeEndSound{10368};
inline constexpr Var<VarType::I32> mk_LandSound{10372};
inline constexpr Var<VarType::F32> mf_RayLength{10376};
// Where the slab comes to rest, found at set-up: the ray's hit point, or a point below the slab
// when nothing is hit.
inline constexpr Grid<VarType::Vec> mav_LandPoint{10380, kSlabs, kGroups};
inline constexpr Grid<VarType::Vec> mav_GroundNormal{13388, kSlabs, kGroups};
inline constexpr Var<VarType::Vec> mv_FallDirJ{16396};
inline constexpr Var<VarType::Vec> mv_LandDirK{16408};
// Adds the companion to the actors whose position triggers and occupies groups.
inline constexpr Var<VarType::I32> mb_CompanionTriggers{16420};
inline constexpr Var<VarType::Vec> mv_FallDirK{16424};
inline constexpr Var<VarType::I32> mb_NoLandParticles{16436};

// Rows follow the offsets in rising order; a new variable needs a row here as well as its
// constant.
inline constexpr enemy::VarRow kVarTable[] = {
    Row(mb_Active, "mb_Active"), Row(mb_StopReceived, "mb_StopReceived"), Row(mai_GroupWord, "mai_GroupWord"),
    Row(maf_GroupTimer, "maf_GroupTimer"), Row(mb_CobsOffAtFall, "mb_CobsOffAtFall"), Row(mav_PrevPos, "mav_PrevPos"),
    Row(mf_ShakeTime, "mf_ShakeTime"), Row(mi_TriggerSoundKind, "mi_TriggerSoundKind"),
    Row(maf_DriftSpeed, "maf_DriftSpeed"), Row(mai_SlabCount, "mai_SlabCount"), Row(mb_AllTriggered, "mb_AllTriggered"),
    Row(mb_Debug, "mb_Debug"), Row(mb_AlwaysOccupied, "mb_AlwaysOccupied"), Row(mi_FallPreset, "mi_FallPreset"),
    Row(mav_GroupBox, "mav_GroupBox"), Row(mi_ShakeSoundKind, "mi_ShakeSoundKind"), Row(mao_Slabs, "mao_Slabs"),
    Row(mb_DeactivateLanded, "mb_DeactivateLanded"), Row(mo_TriggerEmitter, "mo_TriggerEmitter"),
    Row(mb_UpdateGrid, "mb_UpdateGrid"), Row(mab_NoShake, "mab_NoShake"), Row(mv_TriggerDirI, "mv_TriggerDirI"),
    Row(mi_FallSoundKind, "mi_FallSoundKind"), Row(mf_RayHeight, "mf_RayHeight"), Row(mf_AccelScale, "mf_AccelScale"),
    Row(mv_TriggerDirJ, "mv_TriggerDirJ"), Row(mk_FallSound, "mk_FallSound"), Row(mk_ShakeSound, "mk_ShakeSound"),
    Row(mk_owner, "mk_owner"), Row(mb_RandomOffset, "mb_RandomOffset"), Row(mv_TriggerDirK, "mv_TriggerDirK"),
    Row(mo_FallEmitter, "mo_FallEmitter"), Row(mi_LandSoundKind, "mi_LandSoundKind"), Row(mab_SoundBit, "mab_SoundBit"),
    Row(mv_LandDirI, "mv_LandDirI"), Row(mv_GridMin, "mv_GridMin"), Row(mav_DriftDir, "mav_DriftDir"),
    Row(mi_GroupsInUse, "mi_GroupsInUse"), Row(maf_Accel, "maf_Accel"), Row(mv_FallDirI, "mv_FallDirI"),
    Row(mo_LandEmitter, "mo_LandEmitter"), Row(mv_LandDirJ, "mv_LandDirJ"), Row(mv_GridMax, "mv_GridMax"),
    Row(mk_TriggerSound, "mk_TriggerSound"), Row(mk_ShakeEndSound, "mk_ShakeEndSound"), Row(mk_LandSound, "mk_LandSound"),
    Row(mf_RayLength, "mf_RayLength"), Row(mav_LandPoint, "mav_LandPoint"), Row(mav_GroundNormal, "mav_GroundNormal"),
    Row(mv_FallDirJ, "mv_FallDirJ"), Row(mv_LandDirK, "mv_LandDirK"), Row(mb_CompanionTriggers, "mb_CompanionTriggers"),
    Row(mv_FallDirK, "mv_FallDirK"), Row(mb_NoLandParticles, "mb_NoLandParticles"),
};
// Checks four of the grids against the variable after them and the last variable against the block
// size, so a wrong array size or offset there stops the build.
static_assert(enemy::RowEnd(Row(mav_PrevPos, "")) == mf_ShakeTime.offset &&
                  enemy::RowEnd(Row(maf_DriftSpeed, "")) == mai_SlabCount.offset &&
                  enemy::RowEnd(Row(mao_Slabs, "")) == mb_DeactivateLanded.offset &&
                  enemy::RowEnd(Row(mav_GroundNormal, "")) == mv_FallDirJ.offset &&
                  enemy::RowEnd(Row(mb_NoLandParticles, "")) == kBufferSize,
              "the block's arrays end where the next variable starts");

class Vars : public enemy::VarBlock
{
public:
    explicit Vars(AI_tdst_Instance* instance) : VarBlock(instance, kBufferSize) {}
};
}  // namespace objects::floor
