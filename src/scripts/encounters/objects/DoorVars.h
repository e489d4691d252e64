/*
 * Gives the door's code typed access to its 284-byte variable block. The Var and Arr constants
 * pair a value type with a byte offset, and Vars binds those offsets to one AI instance. kVarTable
 * lists the same variables with their names in rising offset order, and the assertions tie the end
 * of that table to the block size. The state numbers and the kSaved masks share one saved integer.
 * A new or resized variable therefore means changing its constant, its row and the size together.
 */
#pragma once
// The variables of a door (model IO_Door, key 0x080013dc): an object that
// moves between a closed and an open placement, by a translation (mode the
// null vector) or a turn about an axis of its frame. Sound handles hold the
// playing instance (-1 none).

#include <cstdint>
#include <iterator>

#include "scripts/enemies/EnemyVars.h"

namespace encounters::door
{
using enemy::Arr;
using enemy::Var;
using enemy::VarType;

constexpr uint32_t kModelKey = 0x080013dcu;
/// States: closed and idle, closing starts, closing, shut (cycle end),
/// opening starts, opening, open (waiting).
enum State : int32_t
{
    // The numbers follow the cycle, not how far the door is open: 1 to 3 lead to shut, 4 to 6 to
    // open. They go into the saved integer, so renumbering them changes what an existing save
    // means.
    kClosed = 0,
    kCloseStart = 1,
    kClosing = 2,
    kShut = 3,
    kOpenStart = 4,
    kOpening = 5,
    // The highest state has to stay at 15 or below to fit bits 0-3; 16 would read as kSavedHeld.
    // An open door with the held and disabled flags packs to 6 + 0x10 + 0x40 = 0x56.
    kOpen = 6,
};

inline constexpr Var<VarType::I32> mb_LetGoSent{0};
inline constexpr Var<VarType::I32> mb_Held{4};
inline constexpr Var<VarType::I32> mb_Disabled{8};
inline constexpr Var<VarType::I32> mi_State{12};
inline constexpr Var<VarType::F32> mf_TimeMark{16};
inline constexpr Var<VarType::I32> mb_Restart{20};
// Three floats fill bytes 24 to 35 and the next variable starts at 40, so bytes 36 to 39 belong to
// no row. Closing that gap would shift everything after it.
inline constexpr Var<VarType::Vec> mv_GridDir{24};
inline constexpr Var<VarType::I32> mb_ColOpen{40};
inline constexpr Var<VarType::I32> mb_ColOpening{44};
inline constexpr Var<VarType::F32> mf_WaitTime{48};
inline constexpr Var<VarType::I32> mk_SoundOpen{52};
inline constexpr Var<VarType::I32> mb_SwitchCollision{56};
inline constexpr Var<VarType::I32> mi_GridClosed{60};
inline constexpr Var<VarType::I32> mk_SoundMoving{64};
inline constexpr Var<VarType::I32> mh_Closing{68};
inline constexpr Var<VarType::I32> mk_SoundStart{72};
inline constexpr Var<VarType::I32> mi_Key{76};
inline constexpr Var<VarType::I32> mb_Register{80};
inline constexpr Var<VarType::I32> mh_Shut{84};
inline constexpr Var<VarType::I32> mb_AutoStart{88};
inline constexpr Var<VarType::I32> mb_HandleHeld{92};
inline constexpr Var<VarType::I32> mb_ColClosed{96};
inline constexpr Var<VarType::Vec> mv_Axis{100};
inline constexpr Var<VarType::I32> mk_SoundClosing{112};
inline constexpr Var<VarType::I32> mi_ShutKind{116};
inline constexpr Var<VarType::Vec> mv_Open{120};
inline constexpr Var<VarType::Vec> mv_WorldOffset{132};
inline constexpr Var<VarType::I32> mi_OpenKind{144};
inline constexpr Var<VarType::F32> mf_TotalTurn{148};
inline constexpr Var<VarType::I32> mi_GridMode{152};
inline constexpr Var<VarType::I32> mh_MovingClose{156};
inline constexpr Var<VarType::I32> mb_AskLeave{160};
inline constexpr Var<VarType::Vec> mv_FrameOffset{164};
inline constexpr Var<VarType::F32> mf_GridHalf{176};
inline constexpr Var<VarType::I32> mi_GridOpen{180};
// Valid indices are 0 and 1. Two references need 8 bytes, yet the next variable starts 12 bytes
// on: an Arr takes one word more than its elements.
inline constexpr Arr<VarType::Obj> mao_Requesters{184, 2};
inline constexpr Var<VarType::I32> mk_owner{196};
inline constexpr Var<VarType::I32> mb_HoldMode{200};
inline constexpr Var<VarType::F32> mf_CloseTime{204};
inline constexpr Var<VarType::Vec> mv_Closed{208};
inline constexpr Var<VarType::I32> mb_Particles{220};
inline constexpr Var<VarType::I32> mb_ColClosing{224};
inline constexpr Var<VarType::I32> mi_ClosingKind{228};
inline constexpr Var<VarType::F32> mf_OpenTime{232};
inline constexpr Var<VarType::Vec> mv_RectA{236};
inline constexpr Var<VarType::I32> mh_Open{248};
inline constexpr Var<VarType::Vec> mv_RectB{252};
inline constexpr Var<VarType::I32> mi_MovingKind{264};
inline constexpr Var<VarType::I32> mh_MovingOpen{268};
inline constexpr Var<VarType::I32> mk_SoundShut{272};
inline constexpr Var<VarType::I32> mi_StartKind{276};
inline constexpr Var<VarType::I32> mh_Start{280};
constexpr uint32_t kBufferSize = 284;

// Rows stay in offset order because the size check below looks at the last one only; a row
// forgotten in the middle would not stop the build.
inline constexpr enemy::VarRow kVarTable[] = {
    Row(mb_LetGoSent, "mb_LetGoSent"),     Row(mb_Held, "mb_Held"),
    Row(mb_Disabled, "mb_Disabled"),       Row(mi_State, "mi_State"),
    Row(mf_TimeMark, "mf_TimeMark"),       Row(mb_Restart, "mb_Restart"),
    Row(mv_GridDir, "mv_GridDir"),         Row(mb_ColOpen, "mb_ColOpen"),
    Row(mb_ColOpening, "mb_ColOpening"),   Row(mf_WaitTime, "mf_WaitTime"),
    Row(mk_SoundOpen, "mk_SoundOpen"),     Row(mb_SwitchCollision, "mb_SwitchCollision"),
    Row(mi_GridClosed, "mi_GridClosed"),   Row(mk_SoundMoving, "mk_SoundMoving"),
    Row(mh_Closing, "mh_Closing"),         Row(mk_SoundStart, "mk_SoundStart"),
    Row(mi_Key, "mi_Key"),                 Row(mb_Register, "mb_Register"),
    Row(mh_Shut, "mh_Shut"),               Row(mb_AutoStart, "mb_AutoStart"),
    Row(mb_HandleHeld, "mb_HandleHeld"),   Row(mb_ColClosed, "mb_ColClosed"),
    Row(mv_Axis, "mv_Axis"),               Row(mk_SoundClosing, "mk_SoundClosing"),
    Row(mi_ShutKind, "mi_ShutKind"),       Row(mv_Open, "mv_Open"),
    Row(mv_WorldOffset, "mv_WorldOffset"), Row(mi_OpenKind, "mi_OpenKind"),
    Row(mf_TotalTurn, "mf_TotalTurn"),     Row(mi_GridMode, "mi_GridMode"),
    Row(mh_MovingClose, "mh_MovingClose"), Row(mb_AskLeave, "mb_AskLeave"),
    Row(mv_FrameOffset, "mv_FrameOffset"), Row(mf_GridHalf, "mf_GridHalf"),
    Row(mi_GridOpen, "mi_GridOpen"),       Row(mao_Requesters, "mao_Requesters"),
    Row(mk_owner, "mk_owner"),             Row(mb_HoldMode, "mb_HoldMode"),
    Row(mf_CloseTime, "mf_CloseTime"),     Row(mv_Closed, "mv_Closed"),
    Row(mb_Particles, "mb_Particles"),     Row(mb_ColClosing, "mb_ColClosing"),
    Row(mi_ClosingKind, "mi_ClosingKind"), Row(mf_OpenTime, "mf_OpenTime"),
    Row(mv_RectA, "mv_RectA"),             Row(mh_Open, "mh_Open"),
    Row(mv_RectB, "mv_RectB"),             Row(mi_MovingKind, "mi_MovingKind"),
    Row(mh_MovingOpen, "mh_MovingOpen"),   Row(mk_SoundShut, "mk_SoundShut"),
    Row(mi_StartKind, "mi_StartKind"),     Row(mh_Start, "mh_Start"),
};
// The last row is a 4-byte integer at 280, so it ends at 284.
static_assert(enemy::RowEnd(kVarTable[std::size(kVarTable) - 1]) == kBufferSize);
// 184 + 2 * 4 + the extra word = 196, where mk_owner begins.
static_assert(enemy::RowEnd(Row(mao_Requesters, "")) == 196);

/// The saved integer: the state in bits 0-3, then the flag words.
constexpr int32_t kSavedHeld = 0x10, kSavedRestart = 0x20, kSavedDisabled = 0x40, kSavedLetGo = 0x80,
                  kSavedHandle = 0x100, kSavedHoldMode = 0x200;

class Vars : public enemy::VarBlock
{
public:
    // The size passed on has to be that of the table above, since the offsets are only meaningful
    // in a block of this layout.
    explicit Vars(AI_tdst_Instance* instance) : VarBlock(instance, kBufferSize) {}
};
}  // namespace encounters::door
