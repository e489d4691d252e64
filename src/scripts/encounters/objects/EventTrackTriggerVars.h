#pragma once
// The event-track trigger's variables (model IO_EventTrackTrigger): their
// byte offsets in its 96-byte variable block, shared with its variables file.

#include <cstdint>
#include <iterator>

#include "scripts/enemies/EnemyVars.h"

namespace objects::tracktrigger
{
using enemy::Grid;
using enemy::Var;
using enemy::VarType;
using enemy::Words;

constexpr int32_t kObjects = 5;
/// Run states and trigger states.
constexpr int32_t kReady = 6, kPlaying = 16, kEnded = 8;

/// 6 ready, 16 tracks running, 8 ended.
inline constexpr Var<VarType::I32> mi_RunState{0};
/// 6 armed, 8 done; stored as the factory integer.
inline constexpr Var<VarType::I32> mi_State{4};
inline constexpr Words<VarType::I32> mai_EndNotify{12, 2};
/// Per object: 1 = event tracks 0 and 1 only, 0 = all tracks.
inline constexpr Grid<VarType::I32> mai_TrackMode{20, kObjects, 1};
inline constexpr Words<VarType::Obj> mao_TrackObjects{72, kObjects};
inline constexpr Var<VarType::I32> mk_owner{92};
constexpr uint32_t kBufferSize = 96;

inline constexpr enemy::VarRow kVarTable[] = {
    Row(mi_RunState, "mi_RunState"),     Row(mi_State, "mi_State"),
    Row(mai_EndNotify, "mai_EndNotify"), Row(mai_TrackMode, "mai_TrackMode"),
    Row(mao_TrackObjects, "mao_TrackObjects"), Row(mk_owner, "mk_owner"),
};
static_assert(enemy::RowEnd(kVarTable[std::size(kVarTable) - 1]) == kBufferSize);
static_assert(enemy::RowEnd(Row(mai_TrackMode, "")) == 48);

class Vars : public enemy::VarBlock
{
public:
    explicit Vars(AI_tdst_Instance* instance) : VarBlock(instance, kBufferSize) {}
};
}  // namespace objects::tracktrigger
