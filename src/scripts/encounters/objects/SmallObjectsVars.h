/*
 * Gives typed access to the raw variable blocks of the AI instances, one namespace per model. The
 * Var and Arr constants pair a value type with a byte offset, kVarTable lists them by name for the
 * run-time layout check, and a static_assert ties the table to kBufferSize. A procedure wraps its
 * instance in the namespace's Vars, tests Valid(), then reads and writes through the constants. A
 * single value or reference takes 4 bytes and a vector 12; an array has 4 bytes ahead of its first
 * element. A changed offset must be matched in the table, the size and the data that shares the
 * layout.
 */
#pragma once
// The variables of the small interactive models: the proximity glow, the
// curve preview, the tilting post, the motion sound, the glow fade, the pose
// follower, the message relay, the hover follower, the chance set, the
// paired animator and the world portal. Byte offsets in their variable
// blocks, shared with their variables files.

#include <cstdint>
#include <iterator>

#include "scripts/enemies/EnemyVars.h"

namespace objects::glow
{
using enemy::Var;
using enemy::VarType;

// Compared for equality with the value the hero holds; the idle track only reads it.
inline constexpr Var<VarType::I32> mi_MatchValue{0};
constexpr uint32_t kBufferSize = 4;
inline constexpr enemy::VarRow kVarTable[] = {Row(mi_MatchValue, "mi_MatchValue")};
// Stops the build when the rows leave a gap, overlap or miss the stated size, so a wrong offset
// shows up before any block is read with it.
static_assert(enemy::RowsArePacked(kVarTable, 0, kBufferSize));
// Adds only the expected size to VarBlock. The other namespaces repeat this class with their own
// size, which keeps one model's wrapper a separate type from another's.
class Vars : public enemy::VarBlock
{
public:
    explicit Vars(AI_tdst_Instance* instance) : VarBlock(instance, kBufferSize) {}
};
}  // namespace objects::glow

namespace objects::curve
{
using enemy::Var;
using enemy::VarType;

/// The three control points, in the object's own axes.
inline constexpr Var<VarType::Vec> mv_CurveP0{0}, mv_CurveP1{12}, mv_CurveP2{24};
// The last control point ends at 24 + 12 = 36, so bytes 36 to 39 belong to no named variable.
inline constexpr Var<VarType::I32> mb_ShowCurve{40};
constexpr uint32_t kBufferSize = 44;
inline constexpr enemy::VarRow kVarTable[] = {
    Row(mv_CurveP0, "mv_CurveP0"), Row(mv_CurveP1, "mv_CurveP1"), Row(mv_CurveP2, "mv_CurveP2"),
    Row(mb_ShowCurve, "mb_ShowCurve")};
// Because of the unnamed bytes only the end of the last row is compared with the size, so the
// variable with the highest offset must stay last in the table.
static_assert(enemy::RowEnd(kVarTable[std::size(kVarTable) - 1]) == kBufferSize);
class Vars : public enemy::VarBlock
{
public:
    explicit Vars(AI_tdst_Instance* instance) : VarBlock(instance, kBufferSize) {}
};
}  // namespace objects::curve

namespace objects::post
{
using enemy::Arr;
using enemy::Var;
using enemy::VarType;

/// Post states.
constexpr int32_t kStill = 0, kStraightening = 1, kWobbling = 2, kTurning = 3, kLeaning = 4;

/// Seconds until the next wobble target (0.2 to 0.6).
inline constexpr Var<VarType::F32> mf_WobblePeriod{0};
inline constexpr Var<VarType::Vec> mv_TargetSight{4};
inline constexpr Var<VarType::F32> mf_WobbleTime{16};
// Serves as the index into maf_LeanAngle, which has four entries, so it must stay within 0 to 3.
inline constexpr Var<VarType::I32> mi_Quarter{20};
/// The landing actor's height in the post's frame.
inline constexpr Var<VarType::F32> mf_ActorHeight{24};
inline constexpr Var<VarType::I32> mb_Reversed{28};
inline constexpr Var<VarType::I32> mi_PostState{32};
inline constexpr Var<VarType::I32> mi_TiltSign{36};
/// Lean angle per quarter index, degrees.
inline constexpr Arr<VarType::F32> maf_LeanAngle{40, 4};
/// Radians.
inline constexpr Var<VarType::F32> mf_WobbleTarget{60};
// The lean angles start at 40 and take 4 + 4 * 4 = 20 bytes, the wobble target sits at 60, and
// this vector fills 64 to 75, the end of the block.
inline constexpr Var<VarType::Vec> mv_TurnBase{64};
constexpr uint32_t kBufferSize = 76;
inline constexpr enemy::VarRow kVarTable[] = {
    Row(mf_WobblePeriod, "mf_WobblePeriod"), Row(mv_TargetSight, "mv_TargetSight"),
    Row(mf_WobbleTime, "mf_WobbleTime"),     Row(mi_Quarter, "mi_Quarter"),
    Row(mf_ActorHeight, "mf_ActorHeight"),   Row(mb_Reversed, "mb_Reversed"),
    Row(mi_PostState, "mi_PostState"),       Row(mi_TiltSign, "mi_TiltSign"),
    Row(maf_LeanAngle, "maf_LeanAngle"),     Row(mf_WobbleTarget, "mf_WobbleTarget"),
    Row(mv_TurnBase, "mv_TurnBase"),
};
static_assert(enemy::RowsArePacked(kVarTable, 0, kBufferSize));
class Vars : public enemy::VarBlock
{
public:
    explicit Vars(AI_tdst_Instance* instance) : VarBlock(instance, kBufferSize) {}
};
}  // namespace objects::post

namespace objects::motionsound
{
using enemy::Var;
using enemy::VarType;

// Compared before the handle is given to the sound system, so the mark itself is never looked up
// as a playing sound.
constexpr int32_t kNoSound = -2;
/// The contact the sound was played for (0 none).
inline constexpr Var<VarType::Obj> mo_Contact{0};
/// The playing sound's handle (-2 none yet).
inline constexpr Var<VarType::I32> mi_SoundHandle{4};
// Set from outside the motion sound's procedures, which only read it and pass it on when they play
// the sound.
inline constexpr Var<VarType::I32> mk_Sound{8};
// The mean motion must be strictly greater than this; a motion equal to it stays silent.
inline constexpr Var<VarType::F32> mf_MotionThreshold{12};
constexpr uint32_t kBufferSize = 16;
inline constexpr enemy::VarRow kVarTable[] = {
    Row(mo_Contact, "mo_Contact"), Row(mi_SoundHandle, "mi_SoundHandle"), Row(mk_Sound, "mk_Sound"),
    Row(mf_MotionThreshold, "mf_MotionThreshold")};
static_assert(enemy::RowsArePacked(kVarTable, 0, kBufferSize));
class Vars : public enemy::VarBlock
{
public:
    explicit Vars(AI_tdst_Instance* instance) : VarBlock(instance, kBufferSize) {}
};
}  // namespace objects::motionsound

namespace objects::glowfade
{
using enemy::Var;
using enemy::VarType;

// The fade track runs its step only in this state and writes 0 when the fade is over.
constexpr int32_t kFading = 2;
// Kept as a float so that small steps add up: at 60 frames a second a step is about 0.52, which
// would be lost if the whole number sent to the layer were stored instead.
inline constexpr Var<VarType::F32> mf_Level{0};
/// 1 and 2 stand for the main actors.
inline constexpr Var<VarType::Obj> mo_Glowing{4};
inline constexpr Var<VarType::I32> mi_State{8};
constexpr uint32_t kBufferSize = 12;
inline constexpr enemy::VarRow kVarTable[] = {Row(mf_Level, "mf_Level"), Row(mo_Glowing, "mo_Glowing"),
                                              Row(mi_State, "mi_State")};
static_assert(enemy::RowsArePacked(kVarTable, 0, kBufferSize));
class Vars : public enemy::VarBlock
{
public:
    explicit Vars(AI_tdst_Instance* instance) : VarBlock(instance, kBufferSize) {}
};
}  // namespace objects::glowfade

namespace objects::posefollow
{
using enemy::Arr;
using enemy::VarType;

// These counts fix the array sizes and so the offsets after them; changing one moves the arrays
// that follow and the block size.
constexpr int32_t kFixedPairs = 10, kExtraPairs = 24;
/// Sources 0-9 and 10-33, their followers (AI arrays).
inline constexpr Arr<VarType::Obj> mao_Source{0, kFixedPairs}, mao_SourceExtra{44, kExtraPairs};
// Entry i here follows entry i of the matching source array. The offsets follow from the sizes: 44
// + 4 + 24 * 4 = 144 for the first, and 144 + 4 + 10 * 4 = 188 for the second.
inline constexpr Arr<VarType::Obj> mao_Follower{144, kFixedPairs}, mao_FollowerExtra{188, kExtraPairs};
constexpr uint32_t kBufferSize = 288;
inline constexpr enemy::VarRow kVarTable[] = {
    Row(mao_Source, "mao_Source"), Row(mao_SourceExtra, "mao_SourceExtra"), Row(mao_Follower, "mao_Follower"),
    Row(mao_FollowerExtra, "mao_FollowerExtra")};
static_assert(enemy::RowsArePacked(kVarTable, 0, kBufferSize));
class Vars : public enemy::VarBlock
{
public:
    explicit Vars(AI_tdst_Instance* instance) : VarBlock(instance, kBufferSize) {}
};
}  // namespace objects::posefollow

namespace objects::relay
{
using enemy::Arr;
using enemy::VarType;

/// Outputs 0 and 1 (elements at 4 and 8), inputs 0 and 1 (at 16 and 20).
inline constexpr Arr<VarType::Obj> mao_Output{0, 2}, mao_Input{12, 2};
// Two arrays of 4 + 2 * 4 = 12 bytes each. Input and output with the same index belong together.
constexpr uint32_t kBufferSize = 24;
inline constexpr enemy::VarRow kVarTable[] = {Row(mao_Output, "mao_Output"), Row(mao_Input, "mao_Input")};
static_assert(enemy::RowsArePacked(kVarTable, 0, kBufferSize));
class Vars : public enemy::VarBlock
{
public:
    explicit Vars(AI_tdst_Instance* instance) : VarBlock(instance, kBufferSize) {}
};
}  // namespace objects::relay

namespace objects::hover
{
using enemy::Var;
using enemy::VarType;

// The only variable named in this block; the 84 bytes before it have no row here.
inline constexpr Var<VarType::Obj> mo_Anchor{84};
constexpr uint32_t kBufferSize = 88;
inline constexpr enemy::VarRow kVarTable[] = {Row(mo_Anchor, "mo_Anchor")};
// With a single row far from the start, only its end can be tied to the block size: 84 + 4 = 88.
static_assert(enemy::RowEnd(kVarTable[0]) == kBufferSize);
class Vars : public enemy::VarBlock
{
public:
    explicit Vars(AI_tdst_Instance* instance) : VarBlock(instance, kBufferSize) {}
};
}  // namespace objects::hover

namespace objects::chance
{
using enemy::Arr;
using enemy::Var;
using enemy::VarType;

// The three arrays below share this length and index: member i goes with value i and percentage i.
constexpr int32_t kMembers = 5;
inline constexpr Arr<VarType::Obj> mao_Member{4, kMembers};
inline constexpr Arr<VarType::I32> mai_Value{28, kMembers};
// Written at initialisation with the number of members found, from 1 to 5; it tells how many
// leading array entries were brought into range.
inline constexpr Var<VarType::I32> mi_Count{52};
inline constexpr Arr<VarType::I32> mai_Percent{56, kMembers};
// Raised to 0 at initialisation when negative; there is no upper limit.
inline constexpr Var<VarType::I32> mi_Amount{80};
constexpr uint32_t kBufferSize = 84;
inline constexpr enemy::VarRow kVarTable[] = {
    Row(mao_Member, "mao_Member"),   Row(mai_Value, "mai_Value"), Row(mi_Count, "mi_Count"),
    Row(mai_Percent, "mai_Percent"), Row(mi_Amount, "mi_Amount")};
// The packing is checked from byte 4, since the first four bytes of the block have no row.
static_assert(enemy::RowsArePacked(kVarTable, 4, kBufferSize));
class Vars : public enemy::VarBlock
{
public:
    explicit Vars(AI_tdst_Instance* instance) : VarBlock(instance, kBufferSize) {}
};
}  // namespace objects::chance

namespace objects::paired
{
using enemy::Var;
using enemy::VarType;

constexpr int32_t kRestAction = 4, kRandomActions = 4;
inline constexpr Var<VarType::I32> mb_Running{0};
/// The leader's action item seen last frame (-1 none yet).
inline constexpr Var<VarType::I32> mi_LastItem{4};
inline constexpr Var<VarType::I32> mb_StopAsked{8};
inline constexpr Var<VarType::I32> mb_Stopped{12};
inline constexpr Var<VarType::I32> mi_Action{16};
inline constexpr Var<VarType::Obj> mo_Second{20};
// The second object's reference ends at 24, so bytes 24 to 27 are unnamed, and the assertion below
// compares only the end of the last row.
inline constexpr Var<VarType::I32> mb_RunFromStart{28};
inline constexpr Var<VarType::Obj> mo_Leader{32};
constexpr uint32_t kBufferSize = 36;
inline constexpr enemy::VarRow kVarTable[] = {
    Row(mb_Running, "mb_Running"),   Row(mi_LastItem, "mi_LastItem"), Row(mb_StopAsked, "mb_StopAsked"),
    Row(mb_Stopped, "mb_Stopped"),   Row(mi_Action, "mi_Action"),     Row(mo_Second, "mo_Second"),
    Row(mb_RunFromStart, "mb_RunFromStart"), Row(mo_Leader, "mo_Leader")};
static_assert(enemy::RowEnd(kVarTable[std::size(kVarTable) - 1]) == kBufferSize);
class Vars : public enemy::VarBlock
{
public:
    explicit Vars(AI_tdst_Instance* instance) : VarBlock(instance, kBufferSize) {}
};
}  // namespace objects::paired

namespace objects::portal
{
using enemy::Arr;
using enemy::Var;
using enemy::VarType;

constexpr int32_t kNotified = 8;
inline constexpr Var<VarType::I32> mb_Opened{0};
// Stored apart from mb_Opened, so a portal opened later can be told from one that was open at
// initialisation.
inline constexpr Var<VarType::I32> mb_OpenedAtInit{4};
inline constexpr Var<VarType::I32> mi_LoaderFlag{8};
inline constexpr Var<VarType::I32> mk_WorldList{12};
/// Elements at 20 to 48.
inline constexpr Arr<VarType::Obj> mao_Notified{16, kNotified};
// Follows directly on the notified objects: 16 + 4 + 8 * 4 = 52. A change to kNotified moves this
// offset, the next one and the size.
inline constexpr Var<VarType::I32> mk_owner{52};
inline constexpr Var<VarType::I32> mk_DestWorld{56};
constexpr uint32_t kBufferSize = 60;
inline constexpr enemy::VarRow kVarTable[] = {
    Row(mb_Opened, "mb_Opened"),       Row(mb_OpenedAtInit, "mb_OpenedAtInit"), Row(mi_LoaderFlag, "mi_LoaderFlag"),
    Row(mk_WorldList, "mk_WorldList"), Row(mao_Notified, "mao_Notified"),       Row(mk_owner, "mk_owner"),
    Row(mk_DestWorld, "mk_DestWorld")};
static_assert(enemy::RowsArePacked(kVarTable, 0, kBufferSize));
class Vars : public enemy::VarBlock
{
public:
    explicit Vars(AI_tdst_Instance* instance) : VarBlock(instance, kBufferSize) {}
};
}  // namespace objects::portal
