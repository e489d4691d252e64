/*
 * Describes the variable buffer of one pull handle: typed offsets, a table that names them, and
 * compile-time checks on the layout. The scripts build a Vars on an AI instance, test Valid() and
 * then read or write through these constants. Some variables are settings that the handle only
 * reads, while others carry its progress from frame to frame between the message track and the
 * main track. Moving a variable means keeping offset, table and checks in step.
 */
#pragma once
// The variables of a pull handle (model IO_PullHandle, key 0x08001415): a
// handle, chain or block the hero drags from its rest point. Plain runs of
// words are Words, AI arrays (a count word first) are Arr.

#include <cstdint>
#include <iterator>

#include "scripts/enemies/EnemyVars.h"

namespace encounters::handle
{
using enemy::Arr;
using enemy::Var;
using enemy::VarType;
using enemy::Words;

constexpr uint32_t kModelKey = 0x08001415u;
// The slot arrays share one index: entry i of the sounds, kinds and loop handles belongs to
// mao_Slots entry i.
constexpr int32_t kTargets = 25, kSlots = 5;
/// mi_State.
constexpr int32_t kIdle = 0, kAtLimit = 7, kBackAtRest = 8;

// Distance per second for the slide back, worked out in Init from mf_MaxDistance and
// mf_ReturnTime.
inline constexpr Var<VarType::F32> mf_ReturnSpeed{0};
// Set by message 252 and cleared on reaching rest; until it is set, a released handle stays where
// it was left.
inline constexpr Var<VarType::I32> mb_ReturnEnabled{4};
inline constexpr Var<VarType::I32> mb_Enabled{8};
inline constexpr Var<VarType::Vec> mv_Clear12{12};
inline constexpr Var<VarType::I32> mb_DisableRequested{24};
// Pull fraction of the last completed frame. The main track compares the new one with it to tell
// movement from standstill.
inline constexpr Var<VarType::F32> mf_Ratio{28};
// Set once a full pull has started the targets, and cleared at rest. Fractions go out to the slots
// only while it is set.
inline constexpr Var<VarType::I32> mb_Triggered{32};
inline constexpr Var<VarType::Vec> mv_Clear36{36};
inline constexpr Var<VarType::I32> mi_State{48};
inline constexpr Var<VarType::I32> mi_Init52{52};
inline constexpr Var<VarType::F32> mf_ArrivalTime{56};
// Time the handle was last held; the let-go wait is measured from it.
inline constexpr Var<VarType::F32> mf_HoldTime{60};
inline constexpr Var<VarType::Obj> mo_Puller{64};
// Six plain words without a count, searched only when mb_RestrictActions is set.
inline constexpr Words<VarType::I32> mai_AllowedActions{72, 6};
// When set, reaching the full distance neither changes the state nor stops the main track.
inline constexpr Var<VarType::I32> mb_NoStopAtMax{96};
inline constexpr Arr<VarType::I32> mak_SlotLoopSound{100, kSlots};
inline constexpr Words<VarType::Obj> mao_Targets{128, kTargets};
// -1 means that no level controller is notified.
inline constexpr Var<VarType::I32> mk_NoticeKey{232};
inline constexpr Words<VarType::I32> mai_SlotLoopKind{240, kSlots};
inline constexpr Var<VarType::I32> mb_RestrictActions{260};
inline constexpr Var<VarType::I32> mk_StartSound{268};
// Asks for mf_RestDelay to be counted from arrival. It is used up on the first frame at rest.
inline constexpr Var<VarType::I32> mb_WaitAtRest{272};
inline constexpr Var<VarType::F32> mf_RestDelay{276};
inline constexpr Var<VarType::I32> mk_StopSound{280};
inline constexpr Var<VarType::I32> mi_GrabParam{284};
// Key of the factory record that holds the saved state; -1 means none, and saving is skipped.
inline constexpr Var<VarType::I32> mk_owner{300};
inline constexpr Var<VarType::F32> mf_MaxDistance{304};
inline constexpr Words<VarType::I32> mai_SlotFullKind{312, kSlots};
inline constexpr Words<VarType::Obj> mao_Slots{336, kSlots};
inline constexpr Var<VarType::I32> mk_LoopSound{356};
inline constexpr Arr<VarType::I32> mak_SlotRestSound{360, kSlots};
inline constexpr Var<VarType::F32> mf_ReturnTime{384};
inline constexpr Var<VarType::Vec> mv_RestPos{388};
inline constexpr Words<VarType::I32> mai_SlotRestKind{404, kSlots};
inline constexpr Words<VarType::I32> mai_SlotLoopHandle{428, kSlots};
inline constexpr Var<VarType::I32> mi_LoopHandle{448};
// Fraction measured when the full distance was reached. It can exceed 1, as the handle may pass
// the limit within a frame.
inline constexpr Var<VarType::F32> mf_StopRatio{456};
inline constexpr Arr<VarType::I32> mak_SlotFullSound{460, kSlots};
constexpr uint32_t kBufferSize = 484;

inline constexpr enemy::VarRow kVarTable[] = {
    Row(mf_ReturnSpeed, "mf_ReturnSpeed"),       Row(mb_ReturnEnabled, "mb_ReturnEnabled"),
    Row(mb_Enabled, "mb_Enabled"),               Row(mv_Clear12, "mv_Clear12"),
    Row(mb_DisableRequested, "mb_DisableRequested"), Row(mf_Ratio, "mf_Ratio"),
    Row(mb_Triggered, "mb_Triggered"),           Row(mv_Clear36, "mv_Clear36"),
    Row(mi_State, "mi_State"),                   Row(mi_Init52, "mi_Init52"),
    Row(mf_ArrivalTime, "mf_ArrivalTime"),       Row(mf_HoldTime, "mf_HoldTime"),
    Row(mo_Puller, "mo_Puller"),                 Row(mai_AllowedActions, "mai_AllowedActions"),
    Row(mb_NoStopAtMax, "mb_NoStopAtMax"),       Row(mak_SlotLoopSound, "mak_SlotLoopSound"),
    Row(mao_Targets, "mao_Targets"),             Row(mk_NoticeKey, "mk_NoticeKey"),
    Row(mai_SlotLoopKind, "mai_SlotLoopKind"),   Row(mb_RestrictActions, "mb_RestrictActions"),
    Row(mk_StartSound, "mk_StartSound"),         Row(mb_WaitAtRest, "mb_WaitAtRest"),
    Row(mf_RestDelay, "mf_RestDelay"),           Row(mk_StopSound, "mk_StopSound"),
    Row(mi_GrabParam, "mi_GrabParam"),           Row(mk_owner, "mk_owner"),
    Row(mf_MaxDistance, "mf_MaxDistance"),       Row(mai_SlotFullKind, "mai_SlotFullKind"),
    Row(mao_Slots, "mao_Slots"),                 Row(mk_LoopSound, "mk_LoopSound"),
    Row(mak_SlotRestSound, "mak_SlotRestSound"), Row(mf_ReturnTime, "mf_ReturnTime"),
    Row(mv_RestPos, "mv_RestPos"),               Row(mai_SlotRestKind, "mai_SlotRestKind"),
    Row(mai_SlotLoopHandle, "mai_SlotLoopHandle"), Row(mi_LoopHandle, "mi_LoopHandle"),
    Row(mf_StopRatio, "mf_StopRatio"),           Row(mak_SlotFullSound, "mak_SlotFullSound"),
};
// Checks the last row only, so mak_SlotFullSound has to stay last: 460 + 4 + 5 * 4 = 484.
static_assert(enemy::RowEnd(kVarTable[std::size(kVarTable) - 1]) == kBufferSize);
// These ends show the two layouts: mak_SlotLoopSound has a count word, 100 + 4 + 20 = 124, while
// mao_Targets has none, 128 + 25 * 4 = 228. Mixing up Arr and Words fails here.
static_assert(enemy::RowEnd(Row(mak_SlotLoopSound, "")) == 124 && enemy::RowEnd(Row(mao_Targets, "")) == 228 &&
              enemy::RowEnd(Row(mao_Slots, "")) == 356 && enemy::RowEnd(Row(mak_SlotRestSound, "")) == 384 &&
              enemy::RowEnd(Row(mai_SlotLoopHandle, "")) == 448);

class Vars : public enemy::VarBlock
{
public:
    explicit Vars(AI_tdst_Instance* instance) : VarBlock(instance, kBufferSize) {}
};
}  // namespace encounters::handle
