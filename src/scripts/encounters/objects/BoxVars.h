/*
 * Lays out the box's state as raw memory: a constant pairs a value type with a byte offset and
 * holds no value itself, while the values live in the block of the AI instance that Vars is opened
 * on. kVarTable lists the same constants with their names in ascending offset order, and the
 * static_assert ties its last row to the block size. A changed offset, type or word count must
 * therefore agree with its neighbours, the table and kBufferSize together.
 */
#pragma once
// The movable box's variables (model IO_Box): their byte offsets in its
// 380-byte variable block, shared with its variables file. Face contacts
// and notice targets are plain words (no count word); sounds are sound
// event references; mk_owner is a content key (-1 none).

#include <cstdint>

#include "scripts/enemies/EnemyVars.h"

namespace objects::box
{
using enemy::Var;
using enemy::VarType;
using enemy::Words;

// The end of the last variable: mi_GridValue starts at 376 and takes 4 bytes, which gives 380.
constexpr uint32_t kBufferSize = 380;

/// Face slots of mao_FaceContact.
enum Face : int32_t
{
    // The order is the memory order of the contact words. With 4-byte words from offset 56, kFront
    // (0) lies at 56 and kBottom (5) at 56 + 5 * 4 = 76.
    kFront,
    kBack,
    kSide,
    kOppositeSide,
    kTop,
    kBottom,
    // Must stay last, because its value, 6, is the word count of mao_FaceContact.
    kFaces,
};

// The offsets are not contiguous: this float ends at 4 and the next named variable starts at 16.
// Bytes between two entries have no name here.
inline constexpr Var<VarType::F32> mf_GrabLength{0};
inline constexpr Var<VarType::Obj> mo_DistanceTarget{16};
inline constexpr Var<VarType::Vec> mv_InitPos{20};
/// 0 at rest or pushed, 1 tipping, 2 falling, 3 landed.
inline constexpr Var<VarType::I32> mi_BoxState{32};
inline constexpr Var<VarType::Vec> mv_InitSight{36};
inline constexpr Var<VarType::I32> mi_Clear48{48};
// Six words fill bytes 56 to 79; the next named variable starts at 92.
inline constexpr Words<VarType::Obj> mao_FaceContact{56, kFaces};
inline constexpr Var<VarType::F32> mf_DropTime{92};
inline constexpr Var<VarType::Vec> mv_LastPos{96};
inline constexpr Var<VarType::Vec> mv_InitSight2{108};
inline constexpr Var<VarType::F32> mf_EventObject_Length_A{120};
inline constexpr Var<VarType::Vec> mv_InitSight3{124};
inline constexpr Var<VarType::F32> mf_EventObject_Length_B{136};
inline constexpr Var<VarType::F32> mf_PushStep{168};
inline constexpr Var<VarType::I32> mk_SoundDragStop{200};
inline constexpr Var<VarType::Vec> mv_BVMax{204};
inline constexpr Var<VarType::I32> mi_NoticeKey{216};
inline constexpr Var<VarType::I32> mk_SoundDragStart{220};
inline constexpr Var<VarType::I32> mb_LeashOn{228};
inline constexpr Var<VarType::F32> mf_LeashLength{232};
inline constexpr Var<VarType::I32> mi_FootprintMode{236};
inline constexpr Var<VarType::F32> mf_PushPause{240};
inline constexpr Var<VarType::I32> mb_MarksGrid{248};
inline constexpr Var<VarType::I32> mb_Physics{252};
inline constexpr Var<VarType::Vec> mv_GridPos{256};
inline constexpr Var<VarType::Vec> mv_PushDir{268};
inline constexpr Var<VarType::Obj> mo_SplashFx{292};
// Two words, at 300 and 304. They end exactly where mk_owner starts, so a third would overlap the
// owner key.
inline constexpr Words<VarType::Obj> mao_NoticeTarget{300, 2};
inline constexpr Var<VarType::I32> mk_owner{308};
inline constexpr Var<VarType::I32> mb_Pushing{312};
inline constexpr Var<VarType::I32> mb_NoticeWhenFar{316};
inline constexpr Var<VarType::Vec> mv_StartPos{320};
inline constexpr Var<VarType::F32> mf_DropDelay{332};
inline constexpr Var<VarType::F32> mf_PushDone{336};
inline constexpr Var<VarType::F32> mf_NoticeDistance{340};
inline constexpr Var<VarType::Vec> mv_GridMin{344};
inline constexpr Var<VarType::I32> mk_SoundDragLoop{356};
inline constexpr Var<VarType::Vec> mv_GridMax{360};
inline constexpr Var<VarType::I32> mi_GridValue{376};

// Every variable above has a row. Keep the highest offset last, since the check below looks at the
// final row alone.
inline constexpr enemy::VarRow kVarTable[] = {
    Row(mf_GrabLength, "mf_GrabLength"),
    Row(mo_DistanceTarget, "mo_DistanceTarget"),
    Row(mv_InitPos, "mv_InitPos"),
    Row(mi_BoxState, "mi_BoxState"),
    Row(mv_InitSight, "mv_InitSight"),
    Row(mi_Clear48, "mi_Clear48"),
    Row(mao_FaceContact, "mao_FaceContact"),
    Row(mf_DropTime, "mf_DropTime"),
    Row(mv_LastPos, "mv_LastPos"),
    Row(mv_InitSight2, "mv_InitSight2"),
    Row(mf_EventObject_Length_A, "mf_EventObject_Length_A"),
    Row(mv_InitSight3, "mv_InitSight3"),
    Row(mf_EventObject_Length_B, "mf_EventObject_Length_B"),
    Row(mf_PushStep, "mf_PushStep"),
    Row(mk_SoundDragStop, "mk_SoundDragStop"),
    Row(mv_BVMax, "mv_BVMax"),
    Row(mi_NoticeKey, "mi_NoticeKey"),
    Row(mk_SoundDragStart, "mk_SoundDragStart"),
    Row(mb_LeashOn, "mb_LeashOn"),
    Row(mf_LeashLength, "mf_LeashLength"),
    Row(mi_FootprintMode, "mi_FootprintMode"),
    Row(mf_PushPause, "mf_PushPause"),
    Row(mb_MarksGrid, "mb_MarksGrid"),
    Row(mb_Physics, "mb_Physics"),
    Row(mv_GridPos, "mv_GridPos"),
    Row(mv_PushDir, "mv_PushDir"),
    Row(mo_SplashFx, "mo_SplashFx"),
    Row(mao_NoticeTarget, "mao_NoticeTarget"),
    Row(mk_owner, "mk_owner"),
    Row(mb_Pushing, "mb_Pushing"),
    Row(mb_NoticeWhenFar, "mb_NoticeWhenFar"),
    Row(mv_StartPos, "mv_StartPos"),
    Row(mf_DropDelay, "mf_DropDelay"),
    Row(mf_PushDone, "mf_PushDone"),
    Row(mf_NoticeDistance, "mf_NoticeDistance"),
    Row(mv_GridMin, "mv_GridMin"),
    Row(mk_SoundDragLoop, "mk_SoundDragLoop"),
    Row(mv_GridMax, "mv_GridMax"),
    Row(mi_GridValue, "mi_GridValue"),
};
// Stops the build when the last row does not end at byte 380, for example after a variable is
// appended without raising kBufferSize.
static_assert(enemy::RowEnd(kVarTable[sizeof kVarTable / sizeof kVarTable[0] - 1]) == kBufferSize);

class Vars : public enemy::VarBlock
{
public:
    // Hands over the same size that the static_assert has compared with the table.
    explicit Vars(AI_tdst_Instance* instance) : VarBlock(instance, kBufferSize) {}
};
}  // namespace objects::box
