/*
 * Gives the companion's compiled functions one typed map of her instance's buffer. The constants
 * hold only a position, plus a length for arrays; Vars joins them to a live instance, and
 * kVarTable repeats the map for the model check. Tracks and functions hand work to each other
 * through this block: a transition, for example, is stored in the Trans arrays, given its starting
 * pose when it starts, and then read again by its track on each run. Offsets, table rows and the
 * assertions below must therefore change together.
 */
#pragma once
// The companion's variables: the layout of the Talwe model's variable block
// (model 0x3300068e), by byte offset and type, as every compiled companion
// function reads it. The positions are the content's and the saved games'.
//
// Values are 4-byte ints, floats, object references (the runtime's 32-bit
// handles: 0 none, 1 and 2 the main actors) and track references, and
// 12-byte vectors. Arr<> is an AI array (a count word, then the elements,
// reached through AI_Array_GetElement1D); Words<> a plain array of words
// without a count word (element k at offset + 4 k). The block ends at
// kBufferSize; the words at 128, 364, 1688, 1776 and 1880 belong to no
// variable.
//
// The first run of a companion function in each load generation checks the
// model's variables descriptor against kVarTable (CheckModelVars): a
// variable missing, moved or of another type or size ends in the fatal
// report naming it.

#include <cstdint>

#include "ai/AIcompiled.h"
#include "scripts/enemies/EnemyVars.h"

struct AI_tdst_Instance;

namespace talwe
{
using enemy::Arr;
using enemy::Var;
using enemy::VarRow;
using enemy::VarType;

using enemy::Row;
using enemy::Words;

/// Value k of plain words, as a variable of its own.
template <VarType T>
constexpr Var<T> At(Words<T> w, uint32_t k)
{
    // At(ao_Orders, 2) is the variable at 1692 + 4 * 2 = 1700. k is not checked against the
    // length.
    return {w.offset + TypeBytes(T) * k};
}

// The first byte after v_LookSide: 1964 + 12. Vars passes it on as the length the buffer must
// have.
constexpr uint32_t kBufferSize = 1976;
/// Steps of an orientation transition: the transition arrays hold one.
constexpr int32_t C_MaxTransitionSteps = 1;

// ---------------------------------------------------------------- variables, in block order
inline constexpr Var<VarType::F32> f_OrderActionStartTime{0};
inline constexpr Var<VarType::I32> b_SkipFrame{4};
inline constexpr Var<VarType::F32> f_LastTiredLineTime{8};
// Written by UseBlock and read again during the climb, first for her raised pose and then as the
// support probe.
inline constexpr Var<VarType::Vec> v_GripPos{12};
// The lever or block in use. ReportLeverUse clears it when a lever is finished.
inline constexpr Var<VarType::Obj> o_InteractObject{24};
// The direction into the edge while a grip is sought, or the fallback direction when the block
// offers none.
inline constexpr Var<VarType::Vec> v_WantedDir{28};
inline constexpr Var<VarType::I32> i_VoiceBank{40};
inline constexpr Var<VarType::I32> i_HeroHits{44};
// The count word lies at 48 and the one vector at 52 to 63, so the next variable starts at 64.
inline constexpr Arr<VarType::Vec> av_TransUp{48, 1};
inline constexpr Var<VarType::I32> i_FaceActionAfterTalk{64};
inline constexpr Var<VarType::F32> f_OrderActionDuration{68};
inline constexpr Var<VarType::I32> i_SavedAction{72};
inline constexpr Var<VarType::I32> b_ReleaseAllowed{76};
inline constexpr Var<VarType::I32> i_CallState{80};
inline constexpr Var<VarType::F32> f_LadderLength{84};
// A duration of 0 or less ends the step on the track's first run. Talwe_fnv_StartAirborne also
// writes element 0.
inline constexpr Arr<VarType::F32> af_TransTime{88, 1};
inline constexpr Var<VarType::I32> i_NextAction{96};
inline constexpr Var<VarType::I32> b_SideStepping{100};
inline constexpr Var<VarType::F32> f_FallStartZ{104};
inline constexpr Var<VarType::I32> i_PathIndex{108};
inline constexpr Var<VarType::F32> f_RunFrequency{112};
inline constexpr Var<VarType::Fn> t_SavedTrack{116};
inline constexpr Var<VarType::I32> b_CombatAllowed{120};
inline constexpr Var<VarType::I32> i_Life{124};
// No count word: the single element lies at 132 itself. -1 means no end action.
inline constexpr Words<VarType::I32> ai_TransEndAction{132, 1};
inline constexpr Var<VarType::I32> b_NoPath{136};
inline constexpr Var<VarType::Vec> v_AimBlend{140};
inline constexpr Var<VarType::F32> f_JumpHeight{152};
inline constexpr Var<VarType::Vec> v_Cell{156};
// Set to 1 on return to the main track, 2 when she goes airborne and 5 when she joins a fight.
inline constexpr Var<VarType::I32> i_State{168};
inline constexpr Var<VarType::I32> i_CurrentOrder{172};
inline constexpr Var<VarType::F32> f_CallSeenTime{176};
// Recomputed each time she joins a fight, from the enemy held in o_Enemy.
inline constexpr Var<VarType::Vec> v_EnemyAimOffset{180};
inline constexpr Var<VarType::F32> f_AimPitch{192};
inline constexpr Var<VarType::F32> f_DropTime{196};
inline constexpr Var<VarType::F32> f_JumpLength{200};
inline constexpr Var<VarType::I32> i_LeverFlag{204};
// A track reference kept as a 32-bit value; 0 leaves slot 2 alone when the transition ends.
inline constexpr Arr<VarType::Fn> at_TransNextTrack{208, 1};
inline constexpr Arr<VarType::Vec> av_TransSight{216, 1};
// Renewed at each start; the track subtracts it from the current time to get the elapsed part of
// the step.
inline constexpr Var<VarType::F32> f_TransStartTime{232};
inline constexpr Var<VarType::F32> f_TurnStartTime{236};
inline constexpr Var<VarType::F32> f_LastSwordLineTime{240};
inline constexpr Var<VarType::Obj> o_Enemy{244};
inline constexpr Var<VarType::F32> f_LastLifeChangeTime{248};
inline constexpr Var<VarType::I32> i_DeathFlag{252};
inline constexpr Var<VarType::Vec> v_LedgeNormal{256};
// An offset from the father's position when she has one, otherwise a world position. PoseStep
// turns it with the father.
inline constexpr Var<VarType::Vec> v_TransStartPos{268};
inline constexpr Var<VarType::F32> f_SideStepStartTime{280};
// Written only when she has a father at the start, then renewed on each run of the transition
// while she has one.
inline constexpr Var<VarType::Vec> v_TransFatherSight{284};
inline constexpr Var<VarType::I32> b_CalledHero{296};
inline constexpr Var<VarType::F32> f_Message330Time{300};
inline constexpr Var<VarType::F32> f_OrderTime{304};
inline constexpr Var<VarType::F32> f_DamageTime{308};
inline constexpr Var<VarType::F32> f_AirStartTime{312};
// Two floats after the count word: 316 + 4 + 8 = 328, where the next variable starts.
inline constexpr Arr<VarType::F32> af_CommentTimes{316, 2};
inline constexpr Var<VarType::I32> b_OrderTimerHold{328};
inline constexpr Var<VarType::F32> f_JumpBlend{332};
inline constexpr Var<VarType::F32> f_ClimbBlend{336};
// The input of Talwe_fno_FindSupportAt, which takes no position as an argument.
inline constexpr Var<VarType::Vec> v_SupportProbe{340};
inline constexpr Var<VarType::Vec> v_JumpTarget{352};
// -1 keeps the action that is already playing when the step starts.
inline constexpr Words<VarType::I32> ai_TransStartAction{368, 1};
// Set to 1 when a block offers no grip, together with v_WantedDir, and back to 0 once a grip is
// found.
inline constexpr Var<VarType::I32> b_HoldFacing{372};
inline constexpr Var<VarType::F32> f_ArrivalDistance{376};
inline constexpr Var<VarType::I32> i_PathCount{380};
// By far the largest entry: a count word and 100 vectors of 12 bytes fill 384 to 1587.
inline constexpr Arr<VarType::Vec> av_Path{384, 100};
inline constexpr Var<VarType::I32> b_WaitForButton{1588};
inline constexpr Var<VarType::Vec> v_PathTarget{1592};
inline constexpr Var<VarType::I32> b_EvasiveAllowed{1604};
// The stage within the present behaviour: 7000, 7001 and 7003 while climbing a block, 5001 or 5005
// on joining a fight, 1000 on return to the main track.
inline constexpr Var<VarType::I32> i_BehaviourState{1608};
inline constexpr Var<VarType::F32> f_LastLine13Time{1612};
inline constexpr Var<VarType::I32> b_OrderReleased{1616};
inline constexpr Var<VarType::F32> f_LastFightLineTime{1620};
inline constexpr Var<VarType::F32> f_CallWaitTime{1624};
inline constexpr Var<VarType::F32> f_AimStartTime{1628};
inline constexpr Var<VarType::I32> i_RestoreFlag{1632};
// Reset to 0 when a transition is set up and raised by EndStep, so it stands at 1 after a finished
// one.
inline constexpr Var<VarType::I32> i_TransStep{1636};
// Holds the move bits below; change it through SetBits and ClearBits so that the other bits
// survive.
inline constexpr Var<VarType::I32> ul_MoveFlags{1640};
inline constexpr Var<VarType::Vec> v_TurnStartSight{1644};
inline constexpr Var<VarType::Vec> v_TransStartSight{1656};
// Written before the ladder pose is worked out, and 0 when the line event has no object.
inline constexpr Var<VarType::Obj> o_Ladder{1668};
inline constexpr Var<VarType::I32> i_LandingMark{1672};
inline constexpr Var<VarType::F32> f_TalkEndTime{1676};
inline constexpr Var<VarType::F32> f_LastCommentTime{1680};
inline constexpr Var<VarType::F32> f_PrevLine13Time{1684};
// Five references without a count word, 20 bytes in all, ending where f_DistToTarget starts at
// 1712.
inline constexpr Words<VarType::Obj> ao_Orders{1692, 5};
inline constexpr Var<VarType::F32> f_DistToTarget{1712};
// In the father's frame while she has one, and turned in place by PoseStep, so it need not equal
// the position that was passed in.
inline constexpr Arr<VarType::Vec> av_TransPos{1716, 1};
inline constexpr Var<VarType::I32> b_LadderOnPath{1732};
inline constexpr Var<VarType::F32> f_IdleDelay{1736};
inline constexpr Var<VarType::I32> b_Turning{1740};
inline constexpr Var<VarType::I32> b_HeroWasNear{1744};
// Points into the edge, not out of it. It can be set although no grip was accepted, and is unset
// at the start of each search.
inline constexpr Var<VarType::Vec> v_GripNormal{1748};
// 2 when the chosen edge carries one of the second-kind flags, otherwise 1; written only for an
// accepted edge.
inline constexpr Var<VarType::I32> i_GripKind{1760};
inline constexpr Var<VarType::Vec> v_AirStartPos{1764};
// Nonzero has the start action fitted to the step's duration when the step starts.
inline constexpr Words<VarType::I32> ab_TransScaleAnim{1780, 1};
inline constexpr Var<VarType::Vec> v_TransStartUp{1784};
inline constexpr Var<VarType::I32> i_NbTransitions{1796};
inline constexpr Var<VarType::Vec> v_PathPoint{1800};
inline constexpr Var<VarType::F32> f_IdleTime{1812};
inline constexpr Var<VarType::F32> f_LastHurtLineTime{1816};
// When the first lever action ended; the wait for the second handle is measured from here.
inline constexpr Var<VarType::F32> f_UseStartTime{1820};
// Any value but 0 makes the transition track zero her speed on each run.
inline constexpr Var<VarType::I32> i_TransMode{1824};
inline constexpr Var<VarType::Obj> o_MoveTarget{1828};
inline constexpr Var<VarType::Vec> v_Pos{1832};
inline constexpr Var<VarType::Obj> o_Foot2{1844};
inline constexpr Var<VarType::F32> f_LookWeight{1848};
// Stored as a float, unlike the other b_ variables, which are ints; reading it as an int would
// give the float's bit pattern.
inline constexpr Var<VarType::F32> b_CommentRequest{1852};
inline constexpr Var<VarType::I32> i_FreezeCount{1856};
inline constexpr Var<VarType::Obj> o_Face{1860};
inline constexpr Var<VarType::Vec> v_Sight{1864};
inline constexpr Var<VarType::Obj> o_Head{1876};
inline constexpr Words<VarType::Obj> ao_InitialOrders{1884, 5};
inline constexpr Var<VarType::Vec> v_LookAtDir{1904};
inline constexpr Var<VarType::Obj> o_Foot1{1916};
inline constexpr Var<VarType::F32> f_CommentRequestTime{1920};
inline constexpr Var<VarType::I32> k_FactoryKey{1924};
inline constexpr Var<VarType::I32> i_CinematicEndValue{1928};
inline constexpr Var<VarType::F32> f_DeathTime{1932};
inline constexpr Var<VarType::I32> i_CinematicStartValue{1936};
inline constexpr Var<VarType::F32> f_FrameTime{1940};
inline constexpr Var<VarType::Vec> v_LookDir{1944};
inline constexpr Var<VarType::F32> f_ActivationTime{1956};
inline constexpr Var<VarType::I32> b_FarFromHero{1960};
inline constexpr Var<VarType::Vec> v_LookSide{1964};

/// Bits of ul_MoveFlags.
namespace move
{
// Each is a separate bit, so they can be combined with |. The last is the sign bit, so
// ul_MoveFlags reads as negative while it is set.
constexpr int32_t kFollowHero = 0x1, kArrived = 0x2, kTransition = 0x4, kAirRequest = 0x8, kGrip = 0x10,
                  kAirClear = 0x20, kObjectMode = 0x40, kTimedOrder = 0x80, kLadderUp = 0x100,
                  kDebugDisplay = int32_t(0x80000000u);
}  // namespace move

// One row for each variable, in block order. A new variable needs a row here to be checked, and
// v_LookSide must stay last for the size assertion below.
inline constexpr VarRow kVarTable[] = {
    Row(f_OrderActionStartTime, "f_OrderActionStartTime"),
    Row(b_SkipFrame, "b_SkipFrame"),
    Row(f_LastTiredLineTime, "f_LastTiredLineTime"),
    Row(v_GripPos, "v_GripPos"),
    Row(o_InteractObject, "o_InteractObject"),
    Row(v_WantedDir, "v_WantedDir"),
    Row(i_VoiceBank, "i_VoiceBank"),
    Row(i_HeroHits, "i_HeroHits"),
    Row(av_TransUp, "av_TransUp"),
    Row(i_FaceActionAfterTalk, "i_FaceActionAfterTalk"),
    Row(f_OrderActionDuration, "f_OrderActionDuration"),
    Row(i_SavedAction, "i_SavedAction"),
    Row(b_ReleaseAllowed, "b_ReleaseAllowed"),
    Row(i_CallState, "i_CallState"),
    Row(f_LadderLength, "f_LadderLength"),
    Row(af_TransTime, "af_TransTime"),
    Row(i_NextAction, "i_NextAction"),
    Row(b_SideStepping, "b_SideStepping"),
    Row(f_FallStartZ, "f_FallStartZ"),
    Row(i_PathIndex, "i_PathIndex"),
    Row(f_RunFrequency, "f_RunFrequency"),
    Row(t_SavedTrack, "t_SavedTrack"),
    Row(b_CombatAllowed, "b_CombatAllowed"),
    Row(i_Life, "i_Life"),
    Row(ai_TransEndAction, "ai_TransEndAction"),
    Row(b_NoPath, "b_NoPath"),
    Row(v_AimBlend, "v_AimBlend"),
    Row(f_JumpHeight, "f_JumpHeight"),
    Row(v_Cell, "v_Cell"),
    Row(i_State, "i_State"),
    Row(i_CurrentOrder, "i_CurrentOrder"),
    Row(f_CallSeenTime, "f_CallSeenTime"),
    Row(v_EnemyAimOffset, "v_EnemyAimOffset"),
    Row(f_AimPitch, "f_AimPitch"),
    Row(f_DropTime, "f_DropTime"),
    Row(f_JumpLength, "f_JumpLength"),
    Row(i_LeverFlag, "i_LeverFlag"),
    Row(at_TransNextTrack, "at_TransNextTrack"),
    Row(av_TransSight, "av_TransSight"),
    Row(f_TransStartTime, "f_TransStartTime"),
    Row(f_TurnStartTime, "f_TurnStartTime"),
    Row(f_LastSwordLineTime, "f_LastSwordLineTime"),
    Row(o_Enemy, "o_Enemy"),
    Row(f_LastLifeChangeTime, "f_LastLifeChangeTime"),
    Row(i_DeathFlag, "i_DeathFlag"),
    Row(v_LedgeNormal, "v_LedgeNormal"),
    Row(v_TransStartPos, "v_TransStartPos"),
    Row(f_SideStepStartTime, "f_SideStepStartTime"),
    Row(v_TransFatherSight, "v_TransFatherSight"),
    Row(b_CalledHero, "b_CalledHero"),
    Row(f_Message330Time, "f_Message330Time"),
    Row(f_OrderTime, "f_OrderTime"),
    Row(f_DamageTime, "f_DamageTime"),
    Row(f_AirStartTime, "f_AirStartTime"),
    Row(af_CommentTimes, "af_CommentTimes"),
    Row(b_OrderTimerHold, "b_OrderTimerHold"),
    Row(f_JumpBlend, "f_JumpBlend"),
    Row(f_ClimbBlend, "f_ClimbBlend"),
    Row(v_SupportProbe, "v_SupportProbe"),
    Row(v_JumpTarget, "v_JumpTarget"),
    Row(ai_TransStartAction, "ai_TransStartAction"),
    Row(b_HoldFacing, "b_HoldFacing"),
    Row(f_ArrivalDistance, "f_ArrivalDistance"),
    Row(i_PathCount, "i_PathCount"),
    Row(av_Path, "av_Path"),
    Row(b_WaitForButton, "b_WaitForButton"),
    Row(v_PathTarget, "v_PathTarget"),
    Row(b_EvasiveAllowed, "b_EvasiveAllowed"),
    Row(i_BehaviourState, "i_BehaviourState"),
    Row(f_LastLine13Time, "f_LastLine13Time"),
    Row(b_OrderReleased, "b_OrderReleased"),
    Row(f_LastFightLineTime, "f_LastFightLineTime"),
    Row(f_CallWaitTime, "f_CallWaitTime"),
    Row(f_AimStartTime, "f_AimStartTime"),
    Row(i_RestoreFlag, "i_RestoreFlag"),
    Row(i_TransStep, "i_TransStep"),
    Row(ul_MoveFlags, "ul_MoveFlags"),
    Row(v_TurnStartSight, "v_TurnStartSight"),
    Row(v_TransStartSight, "v_TransStartSight"),
    Row(o_Ladder, "o_Ladder"),
    Row(i_LandingMark, "i_LandingMark"),
    Row(f_TalkEndTime, "f_TalkEndTime"),
    Row(f_LastCommentTime, "f_LastCommentTime"),
    Row(f_PrevLine13Time, "f_PrevLine13Time"),
    Row(ao_Orders, "ao_Orders"),
    Row(f_DistToTarget, "f_DistToTarget"),
    Row(av_TransPos, "av_TransPos"),
    Row(b_LadderOnPath, "b_LadderOnPath"),
    Row(f_IdleDelay, "f_IdleDelay"),
    Row(b_Turning, "b_Turning"),
    Row(b_HeroWasNear, "b_HeroWasNear"),
    Row(v_GripNormal, "v_GripNormal"),
    Row(i_GripKind, "i_GripKind"),
    Row(v_AirStartPos, "v_AirStartPos"),
    Row(ab_TransScaleAnim, "ab_TransScaleAnim"),
    Row(v_TransStartUp, "v_TransStartUp"),
    Row(i_NbTransitions, "i_NbTransitions"),
    Row(v_PathPoint, "v_PathPoint"),
    Row(f_IdleTime, "f_IdleTime"),
    Row(f_LastHurtLineTime, "f_LastHurtLineTime"),
    Row(f_UseStartTime, "f_UseStartTime"),
    Row(i_TransMode, "i_TransMode"),
    Row(o_MoveTarget, "o_MoveTarget"),
    Row(v_Pos, "v_Pos"),
    Row(o_Foot2, "o_Foot2"),
    Row(f_LookWeight, "f_LookWeight"),
    Row(b_CommentRequest, "b_CommentRequest"),
    Row(i_FreezeCount, "i_FreezeCount"),
    Row(o_Face, "o_Face"),
    Row(v_Sight, "v_Sight"),
    Row(o_Head, "o_Head"),
    Row(ao_InitialOrders, "ao_InitialOrders"),
    Row(v_LookAtDir, "v_LookAtDir"),
    Row(o_Foot1, "o_Foot1"),
    Row(f_CommentRequestTime, "f_CommentRequestTime"),
    Row(k_FactoryKey, "k_FactoryKey"),
    Row(i_CinematicEndValue, "i_CinematicEndValue"),
    Row(f_DeathTime, "f_DeathTime"),
    Row(i_CinematicStartValue, "i_CinematicStartValue"),
    Row(f_FrameTime, "f_FrameTime"),
    Row(v_LookDir, "v_LookDir"),
    Row(f_ActivationTime, "f_ActivationTime"),
    Row(b_FarFromHero, "b_FarFromHero"),
    Row(v_LookSide, "v_LookSide"),

};

// Looks only at the last row, 1964 + 12 = 1976. An error further up is left to the check against
// the model.
static_assert(enemy::RowEnd(kVarTable[std::size(kVarTable) - 1]) == kBufferSize);
// Fixes the starts of the path, of both order lists and of a word array at compile time, so that a
// slip in editing the offsets stops the build.
static_assert(av_Path.offset == 384 && ao_Orders.offset == 1692 && ao_InitialOrders.offset == 1884 &&
              ai_TransEndAction.offset == 132);

/// Typed access to a companion instance's live variables; not valid when the
/// instance has no buffer or one shorter than the layout.
class Vars : public enemy::VarBlock
{
public:
    explicit Vars(AI_tdst_Instance* instance) : VarBlock(instance, kBufferSize) {}
    using VarBlock::Get;
    using VarBlock::Set;
    using VarBlock::Object;
    // Track references share the int accessors because they are also 4-byte words; the casts keep
    // the bits. The using lines above are needed, since declaring Get and Set here would otherwise
    // hide those of the base.
    uint32_t Get(Var<VarType::Fn> v) const { return uint32_t(Get(Var<VarType::I32>{v.offset})); }
    void Set(Var<VarType::Fn> v, uint32_t track) { Set(Var<VarType::I32>{v.offset}, int32_t(track)); }
    /// The object of plain object words.
    OBJ_tdst_GameObject* Object(Words<VarType::Obj> w, int32_t i) const { return AI2C_RefToObject(Get(w, i)); }
    /// The move flags' bits.
    bool Has(int32_t bits) const { return (Get(ul_MoveFlags) & bits) != 0; }
    // Reads, changes and writes back the whole word: 0x4 with 0x10 added becomes 0x14.
    void SetBits(int32_t bits) { Set(ul_MoveFlags, Get(ul_MoveFlags) | bits); }
    // Bits that are not set stay clear, so clearing twice does no harm: 0x14 without 0x4 is 0x10.
    void ClearBits(int32_t bits) { Set(ul_MoveFlags, Get(ul_MoveFlags) & ~bits); }
};

/// Checks the instance's model against kVarTable once per load generation.
void CheckModelVars(const AI_tdst_Instance* instance);
}  // namespace talwe
