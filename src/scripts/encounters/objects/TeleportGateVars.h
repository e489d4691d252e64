/*
 * Gives each gate variable a typed byte offset in one 140-byte block, which the gate's functions
 * reach through Vars built on the current instance. Progress and settings sit there together, so
 * the message track and the main track share them between runs. The row table names the same
 * variables, and the asserts tie its end to the block size.
 */
#pragma once
// The variables of a teleport gate (model IO_TeleportGate): it acts when
// all its listed passengers stand in its zone 2.

#include <cstdint>
#include <iterator>

#include "scripts/enemies/EnemyVars.h"

namespace encounters::gate
{
using enemy::Arr;
using enemy::Var;
using enemy::VarType;
using enemy::Words;

constexpr int32_t kPassengers = 3;

// 0 waiting, 1 held during the delay, 2 to be carried, 3 dealt with.
inline constexpr Words<VarType::I32> mai_PassengerState{4, kPassengers};
// 0 waits for the passengers, 1 starts the effect, 2 lets the delay run, 3 has released the
// passengers.
inline constexpr Var<VarType::I32> mi_State{16};
// Set on entering state 1; states 2 and 3 both measure from it.
inline constexpr Var<VarType::F32> mf_StateTime{20};
inline constexpr Var<VarType::I32> mb_Done{24};
inline constexpr Var<VarType::I32> mb_AlignSight{28};
inline constexpr Words<VarType::Obj> mao_Targets{36, 2};
inline constexpr Var<VarType::I32> mk_NoticeKey{44};
inline constexpr Var<VarType::I32> mb_Send104{48};
inline constexpr Var<VarType::I32> mb_StartActive{56};
inline constexpr Words<VarType::Obj> mao_Passengers{64, kPassengers};
inline constexpr Var<VarType::I32> mb_Rearm{76};
inline constexpr Var<VarType::I32> mb_Notify106{80};
inline constexpr Arr<VarType::I32> mak_ArrivalSound{84, 2};
inline constexpr Var<VarType::I32> mk_owner{96};
inline constexpr Var<VarType::I32> mi_EffectParam{100};
inline constexpr Var<VarType::I32> mb_Delayed{104};
inline constexpr Var<VarType::I32> mb_Carry{108};
inline constexpr Words<VarType::Obj> mao_Destinations{116, kPassengers};
inline constexpr Words<VarType::I32> mai_ArrivalSoundKind{132, 2};
constexpr uint32_t kBufferSize = 140;

inline constexpr enemy::VarRow kVarTable[] = {
    Row(mai_PassengerState, "mai_PassengerState"), Row(mi_State, "mi_State"),
    Row(mf_StateTime, "mf_StateTime"),             Row(mb_Done, "mb_Done"),
    Row(mb_AlignSight, "mb_AlignSight"),           Row(mao_Targets, "mao_Targets"),
    Row(mk_NoticeKey, "mk_NoticeKey"),             Row(mb_Send104, "mb_Send104"),
    Row(mb_StartActive, "mb_StartActive"),         Row(mao_Passengers, "mao_Passengers"),
    Row(mb_Rearm, "mb_Rearm"),                     Row(mb_Notify106, "mb_Notify106"),
    Row(mak_ArrivalSound, "mak_ArrivalSound"),     Row(mk_owner, "mk_owner"),
    Row(mi_EffectParam, "mi_EffectParam"),         Row(mb_Delayed, "mb_Delayed"),
    Row(mb_Carry, "mb_Carry"),                     Row(mao_Destinations, "mao_Destinations"),
    Row(mai_ArrivalSoundKind, "mai_ArrivalSoundKind"),
};
// The last row has to end the block: 132 + 2 x 4 = 140. Gaps between earlier rows, such as bytes
// 32 to 35, are not checked.
static_assert(enemy::RowEnd(kVarTable[std::size(kVarTable) - 1]) == kBufferSize);
// Two sounds take 12 bytes here, not 8, so the array holds one word besides its elements: 84 + 12
// = 96, where mk_owner begins.
static_assert(enemy::RowEnd(Row(mak_ArrivalSound, "")) == 96);

class Vars : public enemy::VarBlock
{
public:
    explicit Vars(AI_tdst_Instance* instance) : VarBlock(instance, kBufferSize) {}
};
}  // namespace encounters::gate
