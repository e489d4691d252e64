/*
 * Gives each variable of a copy a typed handle made of its byte offset, and lists the same handles
 * in a table that the compiler checks for count and layout. The behaviour tracks and the weapon
 * test share their state through these variables: a track sets the step, status and attack, the
 * weapon test reads the attack and clears the armed flag, and the next frame picks up from there.
 * Access goes through Vars, which binds the handles to one live instance. Moving or resizing a
 * variable shifts all that follow it, so handle, table row and buffer size change together.
 */
#pragma once
// The villain's fighting copies' variables: the layout of the Morcad_Boss
// model's variable block, by byte offset and type, as every compiled copy
// function reads it. The block starts with one reserved word; the variables
// follow in block order without gaps (int, float and object reference 4
// bytes, vector 12, message 52). av_Path is an AI array (dimension word,
// then 50 vectors); ai_PathKeep is 50 plain ints.

#include <cstdint>

#include "scripts/enemies/EnemyVars.h"

namespace enemy::bosscopy
{
// The first variable therefore starts at byte 4.
constexpr uint32_t kReservedBytes = 4;
// The end of the last variable: o_SecondObject at 1236 plus its 4 bytes.
constexpr uint32_t kBufferSize = 1240;
// The two path arrays below spell out their 50 themselves, so changing this constant alone does
// not resize them.
constexpr int32_t kPathLength = 50;

// Set while a blow can land. The weapon test clears it at the first hit, and the striking tracks
// turn the copy instead while it is 0.
inline constexpr Var<VarType::I32> b_WeaponActive{4};
inline constexpr Var<VarType::I32> i_CounterChance{8};
inline constexpr Var<VarType::I32> b_PathActive{12};
inline constexpr Var<VarType::F32> f_WaypointDistSq{16};
// A message takes 52 bytes, so the next variable starts at 20 + 52 = 72.
inline constexpr Var<VarType::Msg> m_SelfMessage{20};
inline constexpr Var<VarType::Vec> v_Sight{72};
inline constexpr Var<VarType::I32> i_DeferTime{84};
// The tracks write 0 or a single bit here: 1 for the hold, 16 for an attack, 32 for moving, 64 for
// death, 512 for strikes, clash, recovery and the three-action track.
inline constexpr Var<VarType::I32> i_Status{88};
inline constexpr Var<VarType::I32> i_Life{92};
inline constexpr Var<VarType::I32> i_QuickChance{96};
inline constexpr Var<VarType::I32> i_Behavior{100};
// Seconds counted from f_BehaviorStart.
inline constexpr Var<VarType::F32> f_WaitTime{104};
inline constexpr Var<VarType::I32> b_IsHeroEnemy{108};
inline constexpr Var<VarType::I32> i_QuickStreak{112};
inline constexpr Var<VarType::I32> i_ReactChance{116};
inline constexpr Var<VarType::I32> i_HeroAction{120};
// Used together with f_HoldStart: the hold ends after start plus length, once its action is over
// too.
inline constexpr Var<VarType::F32> f_HoldLength{124};
inline constexpr Var<VarType::F32> f_HoldStart{128};
inline constexpr Var<VarType::I32> i_QuickStreak6{132};
// While set, a landing blow other than attack 26 also sends the copy a clash message.
inline constexpr Var<VarType::I32> b_HeroAttacking{136};
inline constexpr Var<VarType::I32> b_CanDecide{140};
inline constexpr Var<VarType::F32> f_ProbeTime{144};
inline constexpr Var<VarType::Vec> v_MoveDir{148};
// Start of the random wait and, in the death track, of the five seconds before removal; the two
// uses share the one variable.
inline constexpr Var<VarType::F32> f_BehaviorStart{160};
inline constexpr Var<VarType::I32> i_WaypointIndex{164};
inline constexpr Var<VarType::I32> i_DeferCount{168};
inline constexpr Var<VarType::I32> b_AttackStarted{172};
inline constexpr Var<VarType::I32> b_Engaged{176};
// The zero vector means that no place was found, so a real destination at the exact origin cannot
// be told apart from none.
inline constexpr Var<VarType::Vec> v_Destination{180};
inline constexpr Var<VarType::I32> b_HoldDecision{192};
inline constexpr Var<VarType::Msg> m_ManagerMessage{196};
inline constexpr Var<VarType::F32> f_HeroAttackStart{248};
inline constexpr Var<VarType::I32> i_ReactStreak6{252};
// The tracks measure distance from this and v_Pos, not from the live objects, so both must be up
// to date before a track runs.
inline constexpr Var<VarType::Vec> v_TargetPos{256};
inline constexpr Var<VarType::Vec> v_Pos{268};
inline constexpr Var<VarType::I32> i_ReactChance6{280};
inline constexpr Var<VarType::I32> b_SelfMessageIn{284};
inline constexpr Var<VarType::I32> b_ManagerMessageIn{288};
// The approach track reads bit 0x100 and reports lost sight when it is clear.
inline constexpr Var<VarType::I32> i_ProbeFlags{292};
// No dimension word in front, unlike av_Path: 296 + 50 * 4 = 496, where the next variable starts.
inline constexpr Words<VarType::I32> ai_PathKeep{296, 50};
// Values 2 and 3 are treated alike by the tracks: they mute the waiting track's close message and
// choose action 45 for the death instead of 51.
inline constexpr Var<VarType::I32> i_Engagement{496};
inline constexpr Var<VarType::I32> i_ReactStreak{500};
inline constexpr Var<VarType::I32> b_ReactPending{504};
inline constexpr Var<VarType::I32> i_PathFlags{508};
// Zero means that the target stands still: it ends the holding of distance and keeps the attack
// track from reporting a far target.
inline constexpr Var<VarType::Vec> v_TargetMotion{512};
inline constexpr Var<VarType::Vec> v_PrevTargetPos{524};
inline constexpr Var<VarType::I32> i_PoseAction{536};
inline constexpr Var<VarType::I32> i_CounterStreak{540};
// The action code of the current attack, or -10 to force 24 at the next choice. It outlives the
// attack, and the clash track reads it afterwards.
inline constexpr Var<VarType::I32> i_Attack{544};
inline constexpr Var<VarType::I32> b_HeroDead{548};
// The dimension word counts too: 552 + 4 + 50 * 12 = 1156, the offset of i_QuickChance6.
inline constexpr Arr<VarType::Vec> av_Path{552, 50};
inline constexpr Var<VarType::I32> i_QuickChance6{1156};
inline constexpr Var<VarType::Vec> v_NavDest{1160};
// Has to be 1 when a behaviour begins, or its first step with the status and opening action is
// skipped.
inline constexpr Var<VarType::I32> i_Step{1172};
inline constexpr Var<VarType::Obj> o_HeadBone{1176};
// May be empty; the trail and the weapon test then do nothing.
inline constexpr Var<VarType::Obj> o_Weapon{1180};
inline constexpr Var<VarType::I32> i_Decrement6{1184};
inline constexpr Var<VarType::I32> i_CounterHitDec{1188};
inline constexpr Var<VarType::I32> i_CounterMissDec{1192};
inline constexpr Var<VarType::Obj> o_WeaponBone{1196};
inline constexpr Var<VarType::Obj> o_Attachment{1200};
// May be empty, so each notice to the master is sent after a test.
inline constexpr Var<VarType::Obj> o_Master{1204};
inline constexpr Var<VarType::I32> i_Decrement{1208};
inline constexpr Var<VarType::I32> i_StartLife{1212};
inline constexpr Var<VarType::I32> b_StartActive{1216};
inline constexpr Var<VarType::Obj> o_Target{1220};
inline constexpr Var<VarType::Obj> o_CombatManager{1224};
inline constexpr Var<VarType::Obj> o_AttachmentBone{1228};
/// Which of the villain's copies this is (0..3), set by the villain.
inline constexpr Var<VarType::I32> i_CopyIndex{1232};
/// The copy's second object (content), whose bone 30 the villain's glow drives.
inline constexpr Var<VarType::Obj> o_SecondObject{1236};

// The rows stand in block order, as the packing check walks from one to the next. A new variable
// needs its row at the matching place.
inline constexpr VarRow kVarTable[] = {
    Row(b_WeaponActive, "b_WeaponActive"),
    Row(i_CounterChance, "i_CounterChance"),
    Row(b_PathActive, "b_PathActive"),
    Row(f_WaypointDistSq, "f_WaypointDistSq"),
    Row(m_SelfMessage, "m_SelfMessage"),
    Row(v_Sight, "v_Sight"),
    Row(i_DeferTime, "i_DeferTime"),
    Row(i_Status, "i_Status"),
    Row(i_Life, "i_Life"),
    Row(i_QuickChance, "i_QuickChance"),
    Row(i_Behavior, "i_Behavior"),
    Row(f_WaitTime, "f_WaitTime"),
    Row(b_IsHeroEnemy, "b_IsHeroEnemy"),
    Row(i_QuickStreak, "i_QuickStreak"),
    Row(i_ReactChance, "i_ReactChance"),
    Row(i_HeroAction, "i_HeroAction"),
    Row(f_HoldLength, "f_HoldLength"),
    Row(f_HoldStart, "f_HoldStart"),
    Row(i_QuickStreak6, "i_QuickStreak6"),
    Row(b_HeroAttacking, "b_HeroAttacking"),
    Row(b_CanDecide, "b_CanDecide"),
    Row(f_ProbeTime, "f_ProbeTime"),
    Row(v_MoveDir, "v_MoveDir"),
    Row(f_BehaviorStart, "f_BehaviorStart"),
    Row(i_WaypointIndex, "i_WaypointIndex"),
    Row(i_DeferCount, "i_DeferCount"),
    Row(b_AttackStarted, "b_AttackStarted"),
    Row(b_Engaged, "b_Engaged"),
    Row(v_Destination, "v_Destination"),
    Row(b_HoldDecision, "b_HoldDecision"),
    Row(m_ManagerMessage, "m_ManagerMessage"),
    Row(f_HeroAttackStart, "f_HeroAttackStart"),
    Row(i_ReactStreak6, "i_ReactStreak6"),
    Row(v_TargetPos, "v_TargetPos"),
    Row(v_Pos, "v_Pos"),
    Row(i_ReactChance6, "i_ReactChance6"),
    Row(b_SelfMessageIn, "b_SelfMessageIn"),
    Row(b_ManagerMessageIn, "b_ManagerMessageIn"),
    Row(i_ProbeFlags, "i_ProbeFlags"),
    Row(ai_PathKeep, "ai_PathKeep"),
    Row(i_Engagement, "i_Engagement"),
    Row(i_ReactStreak, "i_ReactStreak"),
    Row(b_ReactPending, "b_ReactPending"),
    Row(i_PathFlags, "i_PathFlags"),
    Row(v_TargetMotion, "v_TargetMotion"),
    Row(v_PrevTargetPos, "v_PrevTargetPos"),
    Row(i_PoseAction, "i_PoseAction"),
    Row(i_CounterStreak, "i_CounterStreak"),
    Row(i_Attack, "i_Attack"),
    Row(b_HeroDead, "b_HeroDead"),
    Row(av_Path, "av_Path"),
    Row(i_QuickChance6, "i_QuickChance6"),
    Row(v_NavDest, "v_NavDest"),
    Row(i_Step, "i_Step"),
    Row(o_HeadBone, "o_HeadBone"),
    Row(o_Weapon, "o_Weapon"),
    Row(i_Decrement6, "i_Decrement6"),
    Row(i_CounterHitDec, "i_CounterHitDec"),
    Row(i_CounterMissDec, "i_CounterMissDec"),
    Row(o_WeaponBone, "o_WeaponBone"),
    Row(o_Attachment, "o_Attachment"),
    Row(o_Master, "o_Master"),
    Row(i_Decrement, "i_Decrement"),
    Row(i_StartLife, "i_StartLife"),
    Row(b_StartActive, "b_StartActive"),
    Row(o_Target, "o_Target"),
    Row(o_CombatManager, "o_CombatManager"),
    Row(o_AttachmentBone, "o_AttachmentBone"),
    Row(i_CopyIndex, "i_CopyIndex"),
    Row(o_SecondObject, "o_SecondObject"),
};

// Catches a variable that was added or dropped in the table without this count being changed.
static_assert(sizeof kVarTable / sizeof kVarTable[0] == 70, "copy variables");
// Fails the build on a gap or overlap, for example if a vector were declared as an int, since 8
// bytes would then be missing before its neighbour.
static_assert(RowsArePacked(kVarTable, kReservedBytes, kBufferSize), "copy variable layout");

/// Typed access to one copy's live variables.
class Vars : public VarBlock
{
public:
    explicit Vars(AI_tdst_Instance* instance) : VarBlock(instance, kBufferSize) {}
};

/// Checks the instance's model descriptor against kVarTable once per load
/// generation and model (fatal, naming the variable).
void CheckModelVars(const AI_tdst_Instance* instance);
}  // namespace enemy::bosscopy
