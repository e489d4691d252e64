/*
 * Fixes where each convoy variable lies in the model's block and gives typed access to it. The
 * tracks keep no state of their own between frames: the route position, the speed regime, the stop
 * timer and the carried objects all live here. The initialisation fills the start node, the
 * placement copies it to the from and to nodes, and the travel track then advances them. The table
 * repeats the positions with their names for the layout check that comes before any access.
 */
#pragma once
// The path convoy's variables (model PathConvoy): its block in the model's
// order without gaps. Object and link set references are the runtime's
// 32-bit handles; the templates and the carried objects are AI arrays.

#include <cstdint>

#include "scripts/enemies/EnemyVars.h"

namespace enemy::convoy
{
constexpr int32_t kCarried = 5;

inline constexpr Var<VarType::F32> f_TargetSpeed{0};
inline constexpr Var<VarType::Obj> o_FromNode{4};
inline constexpr Var<VarType::F32> f_SpeedALow{8};
inline constexpr Var<VarType::F32> f_TimeALow{12};
// The array spans 24 bytes, from 16 to 40: five 4-byte handles and one more word. ao_Carried has
// the same shape, and entry i there is the duplicate of template i.
inline constexpr Arr<VarType::Obj> ao_Templates{16, kCarried};
inline constexpr Var<VarType::Obj> o_ToNode{40};
inline constexpr Var<VarType::Vec> v_Direction{44};
inline constexpr Var<VarType::F32> f_Speed{56};
inline constexpr Var<VarType::F32> f_SpeedAHigh{60};
// Nonzero makes the messages track recreate the missing carried objects once; it then resets this
// to 0.
inline constexpr Var<VarType::I32> b_RespawnRequest{64};
inline constexpr Var<VarType::F32> f_TimeAHigh{68};
inline constexpr Var<VarType::I32> b_Launched{72};
inline constexpr Var<VarType::F32> f_WaitStart{76};
// Zero means that a value for the current target speed is still to be drawn.
inline constexpr Var<VarType::F32> f_Acceleration{80};
inline constexpr Var<VarType::F32> f_BrakeLow{84};
inline constexpr Var<VarType::F32> f_BrakeHigh{88};
inline constexpr Var<VarType::Obj> o_StartNode{92};
inline constexpr Var<VarType::F32> f_CurrentRate{96};
inline constexpr Var<VarType::F32> f_TimeBLow{100};
inline constexpr Arr<VarType::Obj> ao_Carried{104, kCarried};
inline constexpr Var<VarType::F32> f_AccelLow{128};
inline constexpr Var<VarType::F32> f_TimeBHigh{132};
inline constexpr Var<VarType::Net> k_Route{136};
inline constexpr Var<VarType::F32> f_AccelHigh{140};
inline constexpr Var<VarType::F32> f_MovingSpeed{144};
inline constexpr Var<VarType::F32> f_SpeedBLow{148};
inline constexpr Var<VarType::F32> f_RegimeTimer{152};
inline constexpr Var<VarType::F32> f_SpeedBHigh{156};
inline constexpr Var<VarType::I32> i_Regime{160};
inline constexpr Var<VarType::F32> f_WaitDuration{164};
inline constexpr Var<VarType::F32> f_TurnRate{168};
constexpr uint32_t kBufferSize = 172;

inline constexpr VarRow kVarTable[] = {
    Row(f_TargetSpeed, "f_TargetSpeed"),   Row(o_FromNode, "o_FromNode"),
    Row(f_SpeedALow, "f_SpeedALow"),       Row(f_TimeALow, "f_TimeALow"),
    Row(ao_Templates, "ao_Templates"),     Row(o_ToNode, "o_ToNode"),
    Row(v_Direction, "v_Direction"),       Row(f_Speed, "f_Speed"),
    Row(f_SpeedAHigh, "f_SpeedAHigh"),     Row(b_RespawnRequest, "b_RespawnRequest"),
    Row(f_TimeAHigh, "f_TimeAHigh"),       Row(b_Launched, "b_Launched"),
    Row(f_WaitStart, "f_WaitStart"),       Row(f_Acceleration, "f_Acceleration"),
    Row(f_BrakeLow, "f_BrakeLow"),         Row(f_BrakeHigh, "f_BrakeHigh"),
    Row(o_StartNode, "o_StartNode"),       Row(f_CurrentRate, "f_CurrentRate"),
    Row(f_TimeBLow, "f_TimeBLow"),         Row(ao_Carried, "ao_Carried"),
    Row(f_AccelLow, "f_AccelLow"),         Row(f_TimeBHigh, "f_TimeBHigh"),
    Row(k_Route, "k_Route"),               Row(f_AccelHigh, "f_AccelHigh"),
    Row(f_MovingSpeed, "f_MovingSpeed"),   Row(f_SpeedBLow, "f_SpeedBLow"),
    Row(f_RegimeTimer, "f_RegimeTimer"),   Row(f_SpeedBHigh, "f_SpeedBHigh"),
    Row(i_Regime, "i_Regime"),             Row(f_WaitDuration, "f_WaitDuration"),
    Row(f_TurnRate, "f_TurnRate"),
};

// Stops the build when a row leaves a gap or the size is off; the last row ends at 168 + 4 = 172.
static_assert(RowsArePacked(kVarTable, 0, kBufferSize));

class Vars : public VarBlock
{
public:
    explicit Vars(AI_tdst_Instance* instance) : VarBlock(instance, kBufferSize) {}
};
}  // namespace enemy::convoy
