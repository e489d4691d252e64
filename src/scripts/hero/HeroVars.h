/*
 * Gives compiled hero code typed access to one flat buffer of 4820 bytes. A named constant carries
 * an offset and, in its type, the kind of value; Vars takes that constant, and the overload it
 * picks decides how the bytes are copied in or out. Several names can stand for one offset, so a
 * write under one name changes what the others read. kVarTable describes the same layout a second
 * time for two checks: LayoutIsSound at compile time and CheckModelVars against the loaded model.
 * A Vars object must be Valid before it is used.
 */
#pragma once
// The hero's variables: the layout of the hero model's variable buffer, by
// byte offset and type, as every compiled hero function reads it.
//
// kVarTable is the layout: each variable once, in offset order, under the
// name the hero's action scripts give it (m-prefixed) or, for a variable only
// the per-frame, geometry and behaviour scripts use, under theirs.
// kAliasTable gives those scripts' names for variables of the layout (a
// whole variable, an element of a table, or one component of a vector).
//
// Kinds of variables:
// - Var<T>: one value. Object and function values are the runtime's 32-bit
//   references (object references 1 and 2 stand for the main actors and are
//   read through AI2C_RefToObject).
// - Words<T>: a table of plain words, element k at offset + k * size.
// - Grid<T>: an AI array of two dimensions (two dimension words, then the
//   elements), read through AI_Array_GetElement2D.
//
// The buffer ends at kBufferSize. The first run of a hero function in each
// load generation checks the model's variables descriptor against the table
// (hero::CheckModelVars): a variable missing, moved or of another type ends
// in the fatal report naming it.

#include <cstdint>
#include <cstring>

#include "sdk/MATHs/MATHvector.h"

// Both types appear here only behind pointers, so declaring them is enough and this header need
// not include the engine's.
struct AI_tdst_Instance;
struct OBJ_tdst_GameObject;

namespace hero
{
// Used as a template argument, so that handing a variable of one kind to code for another fails to
// compile instead of misreading bytes. Obj, Fn and Key all travel as uint32_t; the kind is what
// keeps them apart, and Vars::Object accepts nothing but Obj.
enum class VarType : uint8_t
{
    I32,
    F32,
    Vec,
    Obj,
    Fn,
    // Read and written as a 32-bit value with no lookup; the descriptor check expects an integer
    // row for it.
    Key,
};

// Twelve bytes are three packed floats. This has to equal the size of MATH_tdst_Vector, because
// Vars copies that many bytes while the table steps use this number.
constexpr uint32_t TypeBytes(VarType t)
{
    return t == VarType::Vec ? 12u : 4u;
}

// One line of a layout table. LayoutIsSound uses offset, type, count and dims; CheckRow uses name,
// offset, type and dims. A wrong count is therefore noticed only when it makes rows collide or
// misses the end of the buffer, and outer is read by neither.
struct VarRow
{
    uint32_t offset;
    VarType type;
    uint32_t count;  ///< elements (1 for a single value)
    uint8_t dims;    ///< 0 plain value or plain words, 2 an AI array of two dimensions
    uint32_t outer;  ///< AI arrays: the first index's dimension (count / outer the second's)
    // VarNameId hashes this text, so a change of spelling makes CheckModelVars report the variable
    // as missing.
    const char* name;
};

// First byte after the row, with one word added for each array dimension. For mai_MoveActions that
// is 2424 + 4 * 2 + 9 * 4 = 2468, just where mo_EffectBoneB starts.
constexpr uint32_t RowEnd(const VarRow& r)
{
    return r.offset + 4u * r.dims + r.count * TypeBytes(r.type);
}

// The smallest buffer accepted, in the constructor of Vars and in CheckModelVars alike.
// LayoutIsSound also demands that the last row end exactly here.
constexpr uint32_t kBufferSize = 4820;

// Holds nothing but an offset at run time; T is there for the compiler, which uses it to choose
// between the Get and Set overloads.
template <VarType T>
struct Var
{
    uint32_t offset;
};
template <VarType T>
struct Words
{
    uint32_t offset;
    uint32_t count;
    // k is not checked against count, so the caller must keep it in range: maf_StickSectorTimes[1]
    // is 84 + 4 = 88, while index 2 would silently give 92, past the table. Vectors step by 12, so
    // mav_TransUp[1] is 164 + 12 = 176.
    constexpr Var<T> operator[](uint32_t k) const { return {offset + k * TypeBytes(T)}; }
};
// Names an array by its start, dimension words included; the elements begin 8 bytes on. Element
// [1][2] of mai_MoveActions is at 2424 + 8 + 4 * (1 * 3 + 2) = 2452.
template <VarType T>
struct Grid
{
    uint32_t offset;
    // The accessors in Vars pass on just the offset, so changing outer or inner here does not
    // change which indices they accept.
    uint32_t outer;  ///< values of the first index i of [i][j]
    uint32_t inner;  ///< values of the second index j, the fastest-varying
};

// Must stay sorted by offset, since LayoutIsSound compares a row only with the next one. Gaps are
// allowed and stand for bytes no row describes, as between 92 and 96. A changed row must be
// matched by its named constant further down, where the offset is written out separately.
inline constexpr VarRow kVarTable[] = {
    {0, VarType::F32, 1, 0, 0, "f_AlphaTarget"},
    {4, VarType::I32, 1, 0, 0, "mi_ZdeMode"},
    {8, VarType::I32, 1, 0, 0, "mi_LayerEffectState"},
    {12, VarType::F32, 1, 0, 0, "f_ZoneBlendStart"},
    {16, VarType::F32, 1, 0, 0, "f_StickAngleCache"},
    {20, VarType::F32, 1, 0, 0, "mf_StampA"},
    {24, VarType::F32, 1, 0, 0, "mf_PushSideBlend"},
    {28, VarType::I32, 1, 0, 0, "i_PrevActionItem"},
    {32, VarType::I32, 1, 0, 0, "mi_WallMaterial"},
    {36, VarType::Vec, 1, 0, 0, "mv_GrabDir"},
    {48, VarType::I32, 1, 0, 0, "i_ColumnTopCount"},
    {52, VarType::I32, 1, 0, 0, "mb_RopeKicked"},
    {56, VarType::I32, 1, 0, 0, "mi_RopeSound"},
    {60, VarType::Obj, 1, 0, 0, "mo_HeldObject"},
    {64, VarType::I32, 1, 0, 0, "mi_ClimbJumpItem"},
    {68, VarType::F32, 1, 0, 0, "f_WallTopTime"},
    {72, VarType::I32, 1, 0, 0, "mb_WallingInside"},
    {76, VarType::F32, 1, 0, 0, "f_InputResetTime"},
    {80, VarType::F32, 1, 0, 0, "mf_StickReleaseTime"},
    {84, VarType::F32, 2, 0, 0, "maf_StickSectorTimes"},
    {96, VarType::F32, 1, 0, 0, "f_StickSmoothNormPrev"},
    {100, VarType::F32, 1, 0, 0, "f_LastJumpTime"},
    {104, VarType::F32, 1, 0, 0, "mf_EnemyLostTime"},
    {108, VarType::I32, 1, 0, 0, "mb_SwordDrawn"},
    {112, VarType::I32, 1, 0, 0, "mb_AttackRequest"},
    {116, VarType::I32, 1, 0, 0, "mb_GrabFast"},
    {120, VarType::Obj, 1, 0, 0, "mo_Rope"},
    {124, VarType::I32, 1, 0, 0, "mi_ClimbStep"},
    {128, VarType::Vec, 1, 0, 0, "mv_FatherPos"},
    {140, VarType::Vec, 1, 0, 0, "mv_FrameSpeed"},
    {152, VarType::Vec, 1, 0, 0, "v_VaultStart"},
    {164, VarType::Vec, 2, 0, 0, "mav_TransUp"},
    {192, VarType::F32, 1, 0, 0, "mf_GaitChangeTime"},
    {196, VarType::I32, 1, 0, 0, "mi_Action"},
    {200, VarType::F32, 1, 0, 0, "mf_TurnRamp"},
    {208, VarType::I32, 1, 0, 0, "mi_LastStickSector"},
    {212, VarType::I32, 1, 0, 0, "mi_PrevStickSector"},
    {216, VarType::Vec, 1, 0, 0, "v_BodyRel"},
    {228, VarType::Vec, 1, 0, 0, "v_FootBRelStart"},
    {240, VarType::Vec, 1, 0, 0, "v_BodyRelStart"},
    {252, VarType::Vec, 1, 0, 0, "v_PushVector"},
    {264, VarType::F32, 1, 0, 0, "f_GlowTarget"},
    {268, VarType::F32, 6, 0, 0, "af_LayerLevel"},
    {296, VarType::F32, 1, 0, 0, "mf_PartPoseTime"},
    {300, VarType::I32, 1, 0, 0, "mi_AttackIndex"},
    {304, VarType::I32, 1, 0, 0, "mb_AttackInProgress"},
    {308, VarType::Vec, 1, 0, 0, "v_RopeWobble"},
    {320, VarType::F32, 1, 0, 0, "mf_MoveStartTime"},
    {324, VarType::I32, 1, 0, 0, "mb_RopeActive"},
    {328, VarType::F32, 1, 0, 0, "mf_BarLength"},
    {332, VarType::I32, 1, 0, 0, "mi_FollowEndAction"},
    {336, VarType::F32, 1, 0, 0, "mf_RumbleLevel"},
    {340, VarType::I32, 1, 0, 0, "mi_LedgeAttackPose"},
    {344, VarType::F32, 2, 0, 0, "maf_TransTime"},
    {356, VarType::Vec, 1, 0, 0, "mv_PrevFacing"},
    {368, VarType::Vec, 1, 0, 0, "v_HandBPosStart"},
    {380, VarType::F32, 1, 0, 0, "f_FootIKBlendRate"},
    {384, VarType::I32, 1, 0, 0, "i_ReactionColB"},
    {388, VarType::I32, 1, 0, 0, "mb_NoObjectTarget"},
    {392, VarType::I32, 1, 0, 0, "mb_CounterWindow"},
    {396, VarType::I32, 1, 0, 0, "mi_AttackClass"},
    {400, VarType::F32, 1, 0, 0, "mf_GuardLean"},
    {404, VarType::F32, 1, 0, 0, "f_GroundScanTime"},
    {408, VarType::I32, 1, 0, 0, "mi_BarSwingPhase"},
    {412, VarType::I32, 1, 0, 0, "mi_Life"},
    {416, VarType::Vec, 1, 0, 0, "mv_HangNormal"},
    {428, VarType::F32, 1, 0, 0, "mf_FallStartZ"},
    {432, VarType::Vec, 1, 0, 0, "v_WallRunDir"},
    {444, VarType::F32, 1, 0, 0, "mf_RunAnimFreq"},
    {448, VarType::F32, 1, 0, 0, "mf_StickSectorAngle"},
    {452, VarType::Vec, 1, 0, 0, "mv_Bone20EdgePoint"},
    {464, VarType::Vec, 1, 0, 0, "v_HandAPos"},
    {476, VarType::F32, 1, 0, 0, "mf_StampB"},
    {480, VarType::F32, 1, 0, 0, "mf_StanceTime"},
    {484, VarType::F32, 1, 0, 0, "f_HoldPulseTime"},
    {488, VarType::I32, 1, 0, 0, "mi_PickupKind"},
    {492, VarType::F32, 1, 0, 0, "mf_RopeGrabDelay"},
    {496, VarType::F32, 1, 0, 0, "mf_EventMarkTime"},
    {500, VarType::I32, 1, 0, 0, "mi_PushDir"},
    {504, VarType::F32, 1, 0, 0, "mf_LockTime"},
    {508, VarType::Vec, 1, 0, 0, "mv_PrevPos"},
    {520, VarType::I32, 1, 0, 0, "mb_AirAttack"},
    {528, VarType::I32, 2, 0, 0, "mai_TransEndAction"},
    {536, VarType::I32, 1, 0, 0, "mi_GotoFlags"},
    {540, VarType::F32, 1, 0, 0, "mf_RunLean"},
    {544, VarType::Vec, 1, 0, 0, "mv_Bone10EdgePoint"},
    {556, VarType::F32, 1, 0, 0, "f_HandBlendRate"},
    {560, VarType::F32, 1, 0, 0, "f_FootIKBlend"},
    {564, VarType::F32, 1, 0, 0, "f_Alpha"},
    {572, VarType::F32, 1, 0, 0, "f_ReactionHoldA"},
    {576, VarType::Vec, 3, 0, 0, "mav_ZoneCentresFrom"},
    {616, VarType::F32, 1, 0, 0, "f_ZoneBlend"},
    {620, VarType::I32, 1, 0, 0, "mb_CounterWithPower"},
    {624, VarType::I32, 1, 0, 0, "mi_AttackTarget"},
    {628, VarType::F32, 1, 0, 0, "mf_AttackChoiceTime"},
    {632, VarType::I32, 1, 0, 0, "mb_HangJumpDone"},
    {636, VarType::I32, 1, 0, 0, "mb_JumpAimed"},
    {640, VarType::F32, 1, 0, 0, "mf_JumpRunUp"},
    {644, VarType::Vec, 1, 0, 0, "mv_MoveDir"},
    {656, VarType::I32, 1, 0, 0, "mi_IdleStepCount"},
    {660, VarType::I32, 1, 0, 0, "mi_IdleSet"},
    {664, VarType::I32, 1, 0, 0, "mi_StickPadSector"},
    {676, VarType::Vec, 3, 0, 0, "mav_ZoneCentresTo"},
    {720, VarType::I32, 2, 0, 0, "mai_QueuedInputs"},
    {724, VarType::I32, 1, 0, 0, "mi_AirAttackKind"},
    {728, VarType::F32, 1, 0, 0, "mf_LandFrameFraction"},
    {732, VarType::I32, 1, 0, 0, "mi_ComboIndex"},
    {736, VarType::I32, 1, 0, 0, "mb_AttackHit"},
    {740, VarType::F32, 1, 0, 0, "f_LeverDistance"},
    {744, VarType::F32, 1, 0, 0, "mf_DeathDelay"},
    {748, VarType::I32, 1, 0, 0, "mb_GotoMode"},
    {752, VarType::I32, 1, 0, 0, "mb_MuteTrapDeath"},
    {756, VarType::I32, 1, 0, 0, "mb_WallAhead"},
    {760, VarType::I32, 1, 0, 0, "mb_HurtFall"},
    {764, VarType::I32, 1, 0, 0, "mb_VaultJumpPressed"},
    {768, VarType::Fn, 2, 0, 0, "mafn_TransNext"},
    {780, VarType::Vec, 2, 0, 0, "mav_TransSight"},
    {808, VarType::F32, 1, 0, 0, "mf_TransStartTime"},
    {812, VarType::I32, 1, 0, 0, "mb_PushingWall"},
    {816, VarType::Vec, 1, 0, 0, "mv_Facing"},
    {828, VarType::F32, 1, 0, 0, "f_HandBlend"},
    {832, VarType::Vec, 1, 0, 0, "v_FocusPoint"},
    {844, VarType::F32, 1, 0, 0, "f_ReactionHoldB"},
    {848, VarType::Vec, 1, 0, 0, "mv_CameraSide"},
    {860, VarType::Obj, 1, 0, 0, "mo_NearEnemy"},
    {864, VarType::F32, 1, 0, 0, "mf_RopeGrabTime"},
    {868, VarType::Vec, 1, 0, 0, "mv_GrabSpeed"},
    {880, VarType::F32, 1, 0, 0, "mf_DeathTime"},
    {884, VarType::I32, 1, 0, 0, "mb_JumpToHang"},
    {888, VarType::F32, 1, 0, 0, "f_WallContactTime"},
    {892, VarType::Vec, 1, 0, 0, "mv_TransStartPos"},
    {904, VarType::I32, 1, 0, 0, "mi_Stance"},
    {908, VarType::I32, 1, 0, 0, "mi_Gait"},
    {912, VarType::F32, 1, 0, 0, "mf_WalkBlend"},
    {920, VarType::I32, 1, 0, 0, "i_ReactionRowB"},
    {924, VarType::Vec, 1, 0, 0, "mv_CameraSight"},
    {940, VarType::I32, 3, 0, 0, "mab_WeaponActive"},
    {952, VarType::F32, 1, 0, 0, "f_ProbeTime"},
    {960, VarType::I32, 1, 0, 0, "mi_RopeSwingDir"},
    {964, VarType::I32, 1, 0, 0, "mi_PoleFlags"},
    {968, VarType::F32, 1, 0, 0, "mf_SwayTarget"},
    {972, VarType::I32, 1, 0, 0, "mb_LedgeHopAlt"},
    {976, VarType::I32, 1, 0, 0, "mb_FallDescending"},
    {980, VarType::Vec, 1, 0, 0, "mv_TransFatherSight"},
    {992, VarType::I32, 1, 0, 0, "mi_IdleStep"},
    {996, VarType::I32, 1, 0, 0, "mi_PrevAction"},
    {1004, VarType::Vec, 1, 0, 0, "mv_Bone20EdgeNormal"},
    {1016, VarType::Vec, 1, 0, 0, "v_HandBPos"},
    {1028, VarType::Vec, 1, 0, 0, "v_FootARel"},
    {1040, VarType::F32, 1, 0, 0, "f_FootIKStartTime"},
    {1048, VarType::I32, 1, 0, 0, "mb_ClimbOverWall"},
    {1052, VarType::I32, 1, 0, 0, "mb_JumpUpToHang"},
    {1056, VarType::F32, 1, 0, 0, "mf_JumpTakeOffTime"},
    {1060, VarType::Vec, 1, 0, 0, "mv_WallingNormal"},
    {1072, VarType::Vec, 1, 0, 0, "mv_GroundUp"},
    {1084, VarType::I32, 1, 0, 0, "mb_DebugFlyEntered"},
    {1088, VarType::Vec, 1, 0, 0, "v_HipOffset"},
    {1100, VarType::I32, 1, 0, 0, "i_ReactionColA"},
    {1104, VarType::F32, 1, 0, 0, "mf_CombatStartTime"},
    {1108, VarType::I32, 1, 0, 0, "mi_ComboState"},
    {1112, VarType::I32, 1, 0, 0, "mi_AttackPressCount"},
    {1116, VarType::I32, 1, 0, 0, "mi_GroundMaterial"},
    {1120, VarType::I32, 1, 0, 0, "mi_PushSoundHandle"},
    {1124, VarType::Vec, 1, 0, 0, "mv_PrevFatherPos"},
    {1136, VarType::I32, 1, 0, 0, "mi_HangSideDir"},
    {1140, VarType::Vec, 1, 0, 0, "mv_HangPoint"},
    {1156, VarType::I32, 1, 0, 0, "mb_HangJump"},
    {1160, VarType::Vec, 1, 0, 0, "mv_JumpTarget"},
    {1172, VarType::Vec, 1, 0, 0, "mv_ContactNormal"},
    {1188, VarType::I32, 2, 0, 0, "mai_TransStartAction"},
    {1196, VarType::F32, 1, 0, 0, "mf_SmoothSpeed"},
    {1200, VarType::F32, 1, 0, 0, "mf_WallPushTime"},
    {1204, VarType::I32, 1, 0, 0, "mi_BhvSubState"},
    {1208, VarType::I32, 1, 0, 0, "mi_BhvState"},
    {1216, VarType::F32, 1, 0, 0, "f_GlowLevel"},
    {1220, VarType::I32, 1, 0, 0, "mi_GlowShowCount"},
    {1224, VarType::F32, 1, 0, 0, "mf_SpecialGroundTime"},
    {1228, VarType::I32, 1, 0, 0, "mb_EnemyEngaged"},
    {1232, VarType::F32, 1, 0, 0, "mf_LastAttackTime"},
    {1236, VarType::I32, 1, 0, 0, "mi_ChargeHold"},
    {1240, VarType::I32, 1, 0, 0, "i_SwordsInHand"},
    {1244, VarType::F32, 1, 0, 0, "mf_ChargeTime"},
    {1248, VarType::I32, 1, 0, 0, "mb_Guarding"},
    {1252, VarType::I32, 1, 0, 0, "mi_FollowAction"},
    {1256, VarType::F32, 1, 0, 0, "mf_PushBrake"},
    {1260, VarType::I32, 1, 0, 0, "mi_HeldKind"},
    {1264, VarType::F32, 1, 0, 0, "mf_LatchedStickAngle"},
    {1268, VarType::Vec, 1, 0, 0, "mv_CornerGroundPoint"},
    {1280, VarType::I32, 1, 0, 0, "mi_PrevGait"},
    {1284, VarType::Vec, 1, 0, 0, "mv_PrevStickSmooth"},
    {1296, VarType::Vec, 1, 0, 0, "mv_Bone10EdgeNormal"},
    {1308, VarType::I32, 1, 0, 0, "mi_EventValue"},
    {1312, VarType::F32, 1, 0, 0, "mf_AttackResetTime"},
    {1316, VarType::F32, 1, 0, 0, "mf_KnockDownTime"},
    {1320, VarType::Vec, 1, 0, 0, "mv_StrafeDir"},
    {1332, VarType::I32, 1, 0, 0, "mi_UseEndAction"},
    {1336, VarType::I32, 1, 0, 0, "mi_LifeUseActions"},
    {1340, VarType::F32, 1, 0, 0, "mf_RopeBackTime"},
    {1344, VarType::I32, 1, 0, 0, "mb_JumpOffRequest"},
    {1348, VarType::F32, 1, 0, 0, "mf_HangBlockTimeA"},
    {1352, VarType::I32, 1, 0, 0, "mb_Hanging"},
    {1356, VarType::F32, 1, 0, 0, "mf_VaultHeight"},
    {1360, VarType::I32, 1, 0, 0, "mi_TransIndex"},
    {1364, VarType::F32, 1, 0, 0, "mf_MoveAmount"},
    {1368, VarType::F32, 1, 0, 0, "mf_IdleTime"},
    {1372, VarType::F32, 1, 0, 0, "mf_StickPadAngle"},
    {1376, VarType::F32, 1, 0, 0, "f_FootIKDelay"},
    {1380, VarType::I32, 1, 0, 0, "i_FootIKMode"},
    {1384, VarType::F32, 1, 0, 0, "f_FlashAlpha"},
    {1388, VarType::I32, 1, 0, 0, "mb_KeepMoveDir"},
    {1392, VarType::F32, 2, 0, 0, "maf_QueuedInputTimes"},
    {1404, VarType::F32, 1, 0, 0, "mf_AttackTurn"},
    {1408, VarType::Obj, 1, 0, 0, "mo_TargetObject"},
    {1412, VarType::I32, 1, 0, 0, "mi_UseLoopAction"},
    {1416, VarType::I32, 1, 0, 0, "mb_HoldAction5"},
    {1420, VarType::F32, 1, 0, 0, "mf_HangBlockTimeB"},
    {1424, VarType::F32, 1, 0, 0, "mf_ClimbStartTime"},
    {1428, VarType::F32, 1, 0, 0, "mf_VaultRise"},
    {1432, VarType::I32, 1, 0, 0, "mb_WallingCheck"},
    {1436, VarType::Vec, 1, 0, 0, "v_WallRunSight"},
    {1448, VarType::Vec, 1, 0, 0, "v_WallingHangPoint"},
    {1460, VarType::Vec, 1, 0, 0, "mv_TransStartSight"},
    {1472, VarType::I32, 1, 0, 0, "mb_CanReturnToHang"},
    {1476, VarType::F32, 1, 0, 0, "mf_HandEdgeHeight"},
    {1480, VarType::Vec, 1, 0, 0, "v_FootBRel"},
    {1492, VarType::F32, 1, 0, 0, "f_PushStrength"},
    {1496, VarType::F32, 1, 0, 0, "f_FlashStart"},
    {1500, VarType::F32, 1, 0, 0, "mf_StampD"},
    {1504, VarType::F32, 1, 0, 0, "mf_AttackInputWindow"},
    {1508, VarType::F32, 1, 0, 0, "mf_SwordToggleTime"},
    {1512, VarType::I32, 1, 0, 0, "mi_HitCount"},
    {1520, VarType::Obj, 10, 0, 0, "mao_HitList"},
    {1560, VarType::F32, 1, 0, 0, "f_PoleSparkTime"},
    {1564, VarType::I32, 1, 0, 0, "mb_TrapHandled"},
    {1568, VarType::Vec, 1, 0, 0, "mv_Bone3Pos"},
    {1580, VarType::F32, 1, 0, 0, "mf_SwayTime"},
    {1584, VarType::I32, 1, 0, 0, "mi_HangEdgeFlags"},
    {1588, VarType::I32, 1, 0, 0, "mi_StillFrames"},
    {1592, VarType::F32, 1, 0, 0, "mf_ImpactTime"},
    {1596, VarType::F32, 1, 0, 0, "mf_WallingStepTime"},
    {1600, VarType::Vec, 2, 0, 0, "mav_TransPos"},
    {1628, VarType::I32, 1, 0, 0, "b_KeepFather"},
    {1632, VarType::F32, 1, 0, 0, "mf_IdleDelay"},
    {1636, VarType::I32, 1, 0, 0, "mi_StickSector"},
    {1640, VarType::Vec, 1, 0, 0, "v_FootARelStart"},
    {1652, VarType::I32, 1, 0, 0, "i_JumpCount"},
    {1656, VarType::I32, 1, 0, 0, "b_GlowEnabled"},
    {1660, VarType::Vec, 1, 0, 0, "v_StickHeld"},
    {1672, VarType::I32, 1, 0, 0, "mi_VaultRow"},
    {1676, VarType::F32, 1, 0, 0, "mf_TargetObjectTime"},
    {1680, VarType::F32, 1, 0, 0, "mf_PushDirTime"},
    {1684, VarType::Vec, 1, 0, 0, "mv_PushPos"},
    {1696, VarType::F32, 1, 0, 0, "mf_Balance"},
    {1700, VarType::F32, 1, 0, 0, "mf_DropTime"},
    {1704, VarType::Vec, 1, 0, 0, "mv_ClimbLandPoint"},
    {1716, VarType::I32, 1, 0, 0, "mb_ClimbFlagTwo"},
    {1720, VarType::I32, 1, 0, 0, "mi_HangType"},
    {1724, VarType::Vec, 1, 0, 0, "mv_FallStartPos"},
    {1736, VarType::Vec, 1, 0, 0, "v_WallNormal"},
    {1752, VarType::I32, 2, 0, 0, "mai_TransStartFlag"},
    {1760, VarType::Vec, 1, 0, 0, "mv_TransStartUp"},
    {1772, VarType::I32, 1, 0, 0, "mi_TransCount"},
    {1776, VarType::Vec, 1, 0, 0, "mv_GotoSight"},
    {1788, VarType::I32, 1, 0, 0, "mb_Dead"},
    {1792, VarType::I32, 1, 0, 0, "mb_IdleStarted"},
    {1796, VarType::I32, 1, 0, 0, "mb_InputEnabled"},
    {1800, VarType::Vec, 1, 0, 0, "mv_PrevStick"},
    {1812, VarType::F32, 1, 0, 0, "mf_UTurnTime"},
    {1816, VarType::Vec, 1, 0, 0, "v_HandAPosStart"},
    {1828, VarType::I32, 1, 0, 0, "mi_HandIKMode"},
    {1832, VarType::I32, 1, 0, 0, "mi_EventMode"},
    {1836, VarType::F32, 1, 0, 0, "f_FlashDuration"},
    {1840, VarType::I32, 1, 0, 0, "i_ReactionRowA"},
    {1844, VarType::F32, 1, 0, 0, "f_ZoneBlendTime"},
    {1848, VarType::F32, 1, 0, 0, "mf_CounterPressTime"},
    {1852, VarType::I32, 1, 0, 0, "mi_WeaponKind"},
    {1856, VarType::F32, 1, 0, 0, "mf_AttackPressTime"},
    {1860, VarType::F32, 1, 0, 0, "mf_PushTravel"},
    {1864, VarType::I32, 1, 0, 0, "mi_HangPrevItem"},
    {1868, VarType::F32, 1, 0, 0, "mf_SwayPeriod"},
    {1872, VarType::F32, 1, 0, 0, "mf_LatchedStickPadAngle"},
    {1876, VarType::Vec, 1, 0, 0, "mv_HangOffset"},
    {1888, VarType::F32, 1, 0, 0, "f_LastActiveTime"},
    {1892, VarType::I32, 1, 0, 0, "mb_BackJumpAlt"},
    {1896, VarType::I32, 1, 0, 0, "mb_ResetGaitOnTurn"},
    {1900, VarType::I32, 1, 0, 0, "mb_TransZeroSpeed"},
    {1904, VarType::F32, 1, 0, 0, "mf_StickPadSectorTime"},
    {1908, VarType::Obj, 1, 0, 0, "mo_Bone17"},
    {1912, VarType::I32, 1, 0, 0, "mb_RewindArmed"},
    {1916, VarType::I32, 1, 0, 0, "mb_PowerAbility"},
    {1920, VarType::F32, 6, 2, 2, "maf_SetupTableB"},
    {1952, VarType::F32, 1, 0, 0, "mf_StickMagnitude"},
    {1956, VarType::F32, 1, 0, 0, "mf_StickRelAngle"},
    {1960, VarType::I32, 1, 0, 0, "mi_HangAction"},
    {1964, VarType::I32, 1, 0, 0, "mi_RewindCharges"},
    {1968, VarType::I32, 15, 2, 5, "ai_ReactionA"},
    {2036, VarType::Obj, 1, 0, 0, "mo_FootBoneB"},
    {2040, VarType::Vec, 1, 0, 0, "mv_StickRaw"},
    {2052, VarType::F32, 1, 0, 0, "mf_StickAngle"},
    {2056, VarType::I32, 1, 0, 0, "mi_PowerGauge"},
    {2060, VarType::I32, 1, 0, 0, "i_ClimbTurnLeftAction"},
    {2064, VarType::I32, 1, 0, 0, "i_ClimbLandAction"},
    {2068, VarType::I32, 1, 0, 0, "i_ClimbAction11"},
    {2072, VarType::Vec, 6, 0, 0, "mav_ZdeSizes"},
    {2148, VarType::F32, 1, 0, 0, "mf_LongJumpMin"},
    {2152, VarType::Vec, 1, 0, 0, "mv_Stick"},
    {2168, VarType::I32, 11, 0, 0, "ai_IdleLoopStep"},
    {2212, VarType::I32, 1, 0, 0, "mi_HangIdleAction"},
    {2216, VarType::I32, 1, 0, 0, "mi_HangAttackAction"},
    {2220, VarType::I32, 1, 0, 0, "mi_ChargePieces"},
    {2224, VarType::I32, 1, 0, 0, "mb_SwordAbility"},
    {2232, VarType::Obj, 6, 0, 0, "mao_WeaponTable"},
    {2256, VarType::I32, 1, 0, 0, "mi_NearbyNotified"},
    {2264, VarType::I32, 6, 0, 0, "mai_SetupIds"},
    {2288, VarType::I32, 1, 0, 0, "mi_RestoreMode"},
    {2292, VarType::F32, 1, 0, 0, "mf_LongJumpMax"},
    {2296, VarType::Obj, 1, 0, 0, "mo_PartBone3"},
    {2300, VarType::Obj, 1, 0, 0, "mo_Bone11"},
    {2304, VarType::I32, 1, 0, 0, "i_HangAction6"},
    {2308, VarType::I32, 1, 0, 0, "mi_HangCornerActL1"},
    {2312, VarType::I32, 1, 0, 0, "mi_PoleAttackLoopAction"},
    {2316, VarType::F32, 1, 0, 0, "f_LineSize"},
    {2320, VarType::F32, 1, 0, 0, "f_FadeValue"},
    {2324, VarType::I32, 1, 0, 0, "mi_ControlLockCount"},
    {2328, VarType::Vec, 6, 0, 0, "mav_ZdeCentres"},
    {2404, VarType::F32, 1, 0, 0, "mf_JumpSearchLength"},
    {2408, VarType::Obj, 1, 0, 0, "mo_Bone20"},
    {2412, VarType::I32, 1, 0, 0, "mb_FrameParity"},
    {2416, VarType::I32, 1, 0, 0, "mi_HangCornerActR1"},
    {2420, VarType::I32, 1, 0, 0, "mb_Active"},
    {2424, VarType::I32, 9, 2, 3, "mai_MoveActions"},
    {2468, VarType::Obj, 1, 0, 0, "mo_EffectBoneB"},
    {2472, VarType::Vec, 1, 0, 0, "mv_StickSmooth"},
    {2484, VarType::I32, 143, 2, 11, "ai_IdleActions"},
    {3152, VarType::I32, 8, 2, 2, "mai_WallActions"},
    {3192, VarType::I32, 1, 0, 0, "mi_HangClimbUpAction"},
    {3196, VarType::I32, 1, 0, 0, "mi_HangAttackRepeatAction"},
    {3200, VarType::I32, 1, 0, 0, "i_ClimbTurnRightAction"},
    {3208, VarType::Obj, 3, 0, 0, "mao_WeaponModObjects"},
    {3220, VarType::I32, 1, 0, 0, "mb_DebugHierarchy"},
    {3228, VarType::Obj, 1, 0, 0, "mo_Bone1"},
    {3232, VarType::F32, 1, 0, 0, "mf_StickMagnitudeRaw"},
    {3236, VarType::I32, 1, 0, 0, "mi_HangCornerActR2"},
    {3240, VarType::I32, 1, 0, 0, "mi_PowerUnits"},
    {3244, VarType::F32, 1, 0, 0, "f_LifeRegenTime"},
    {3248, VarType::I32, 1, 0, 0, "mb_Invulnerable"},
    {3252, VarType::I32, 1, 0, 0, "i_ClimbUpAction"},
    {3256, VarType::Obj, 1, 0, 0, "mo_PendingWeapon"},
    {3260, VarType::F32, 1, 0, 0, "f_SeqTime"},
    {3264, VarType::F32, 1, 0, 0, "mf_StickSmoothMagnitude"},
    {3268, VarType::F32, 1, 0, 0, "mf_SlowMotionStart"},
    {3272, VarType::I32, 1, 0, 0, "mb_SlowMotion"},
    {3276, VarType::F32, 1, 0, 0, "mf_SlowMotionTime"},
    {3280, VarType::I32, 1, 0, 0, "i_AnimSpeedFactor"},
    {3284, VarType::F32, 1, 0, 0, "mf_JumpRunUpInit"},
    {3288, VarType::I32, 1, 0, 0, "mi_PadIndex"},
    {3296, VarType::I32, 6, 0, 0, "mai_ActionSetB"},
    {3320, VarType::F32, 1, 0, 0, "mf_TimeScale"},
    {3328, VarType::I32, 5, 0, 0, "ai_SeqProgress"},
    {3348, VarType::Obj, 1, 0, 0, "mo_Bone16"},
    {3356, VarType::I32, 1, 0, 0, "mi_PowerStartTime"},
    {3360, VarType::I32, 1, 0, 0, "mi_HangClimbFailAction"},
    {3364, VarType::I32, 1, 0, 0, "mi_MaxRewindCharges"},
    {3368, VarType::I32, 1, 0, 0, "i_ClimbAction6"},
    {3372, VarType::I32, 1, 0, 0, "mb_ScriptFlag"},
    {3376, VarType::I32, 45, 2, 5, "mai_CodeSequences"},
    {3564, VarType::I32, 1, 0, 0, "mi_FrameCounter"},
    {3568, VarType::Key, 1, 0, 0, "mk_FactoryKey"},
    {3572, VarType::F32, 3, 0, 0, "maf_GaitThresholds"},
    {3588, VarType::I32, 1, 0, 0, "b_FootIK"},
    {3592, VarType::Obj, 1, 0, 0, "mo_FootBoneA"},
    {3596, VarType::Obj, 1, 0, 0, "mo_Bone12"},
    {3600, VarType::I32, 1, 0, 0, "mi_HangShimmyLeftAction"},
    {3604, VarType::I32, 1, 0, 0, "mi_HangCornerActL2"},
    {3608, VarType::I32, 1, 0, 0, "mi_HurtKind"},
    {3612, VarType::I32, 1, 0, 0, "i_ClimbAttackAction"},
    {3616, VarType::F32, 6, 2, 2, "maf_SetupTableA"},
    {3648, VarType::Obj, 1, 0, 0, "mo_SecondWeapon"},
    {3652, VarType::I32, 1, 0, 0, "mb_SpecialGround"},
    {3656, VarType::I32, 1, 0, 0, "mi_SlowMotionEffect"},
    {3660, VarType::I32, 1, 0, 0, "mi_PowerEffectHandle"},
    {3664, VarType::F32, 1, 0, 0, "mf_PrevStickMagnitudeRaw"},
    {3668, VarType::I32, 132, 2, 11, "ai_IdleRepeats"},
    {4336, VarType::Vec, 1, 0, 0, "mv_PowerStartPos"},
    {4348, VarType::I32, 1, 0, 0, "mi_HangShimmyRightAction"},
    {4352, VarType::I32, 16, 2, 4, "mai_ThresholdGrid"},
    {4424, VarType::I32, 1, 0, 0, "mi_ReleaseFlags"},
    {4432, VarType::I32, 3, 0, 0, "mai_UTurnActions"},
    {4444, VarType::I32, 16, 2, 4, "mai_ActionGrid"},
    {4516, VarType::I32, 1, 0, 0, "i_ClimbDownAction"},
    {4524, VarType::I32, 3, 0, 0, "mai_ActionSetA"},
    {4536, VarType::Obj, 1, 0, 0, "mo_EquippedWeapon"},
    {4540, VarType::I32, 1, 0, 0, "mi_LockFlags"},
    {4544, VarType::I32, 1, 0, 0, "mi_ContactEventBits"},
    {4548, VarType::I32, 1, 0, 0, "b_HandIK"},
    {4552, VarType::Obj, 1, 0, 0, "mo_Bone3"},
    {4556, VarType::Obj, 1, 0, 0, "mo_Bone10"},
    {4560, VarType::Obj, 1, 0, 0, "mo_EffectBoneA"},
    {4564, VarType::Vec, 1, 0, 0, "mv_AlignUp"},
    {4576, VarType::F32, 1, 0, 0, "mf_PowerGlow"},
    {4580, VarType::I32, 1, 0, 0, "mi_HangReturnAction"},
    {4584, VarType::I32, 1, 0, 0, "mi_PoleAction"},
    {4588, VarType::F32, 1, 0, 0, "mf_LifeGainTime"},
    {4592, VarType::Obj, 1, 0, 0, "mo_Bone21"},
    {4596, VarType::I32, 1, 0, 0, "mi_HangAttackIdleAction"},
    {4600, VarType::I32, 1, 0, 0, "mi_MaxLife"},
    {4604, VarType::I32, 1, 0, 0, "i_ClimbLandFastAction"},
    {4612, VarType::Obj, 3, 0, 0, "mao_WeaponObjects"},
    {4624, VarType::F32, 5, 0, 0, "maf_CodeButtons"},
    {4648, VarType::I32, 1, 0, 0, "mi_PowerCompanionLevel"},
    {4652, VarType::I32, 1, 0, 0, "mi_MaxPowerUnits"},
    {4656, VarType::I32, 1, 0, 0, "mi_PoleSecondaryAction"},
    {4660, VarType::I32, 36, 2, 9, "ai_ReactionB"},
    {4812, VarType::F32, 1, 0, 0, "f_FadeHoldTime"},
    {4816, VarType::I32, 1, 0, 0, "mb_DebugDraw"},
};

/// The names the per-frame, geometry and behaviour scripts use, where they
/// name a variable (or a part of one) of kVarTable under another name.
inline constexpr VarRow kAliasTable[] = {
    {4, VarType::I32, 1, 0, 0, "i_ZdeMode"},
    {8, VarType::I32, 1, 0, 0, "i_FlashState"},
    {20, VarType::F32, 1, 0, 0, "f_AltParticleStart"},
    {24, VarType::F32, 1, 0, 0, "f_AttackValue"},
    {32, VarType::I32, 1, 0, 0, "i_FrontMaterial"},
    {36, VarType::Vec, 1, 0, 0, "v_RopeFacing"},
    {56, VarType::I32, 1, 0, 0, "i_TrackedSound"},
    {60, VarType::Obj, 1, 0, 0, "gao_InteractObject"},
    {64, VarType::I32, 1, 0, 0, "i_HangJumpRequest"},
    {72, VarType::I32, 1, 0, 0, "b_WallNormalBySight"},
    {80, VarType::F32, 1, 0, 0, "f_StickReleaseTime"},
    {84, VarType::F32, 2, 0, 0, "af_DirPressTime"},
    {108, VarType::I32, 1, 0, 0, "b_SwordDrawn"},
    {112, VarType::I32, 1, 0, 0, "b_HoldAttackQueued"},
    {116, VarType::I32, 1, 0, 0, "b_RopeCaught"},
    {120, VarType::Obj, 1, 0, 0, "gao_HangObject"},
    {128, VarType::Vec, 1, 0, 0, "v_FatherPos"},
    {140, VarType::Vec, 1, 0, 0, "v_FrameSpeed"},
    {164, VarType::Vec, 1, 0, 0, "av_TransUp"},
    {196, VarType::I32, 1, 0, 0, "i_Action"},
    {200, VarType::F32, 1, 0, 0, "f_StickAngleScale"},
    {208, VarType::I32, 1, 0, 0, "i_DirPressed"},
    {212, VarType::I32, 1, 0, 0, "i_DirPressedPrev"},
    {296, VarType::F32, 1, 0, 0, "f_ReactionTime"},
    {300, VarType::I32, 1, 0, 0, "i_DashStep"},
    {304, VarType::I32, 1, 0, 0, "b_DashAttack"},
    {320, VarType::F32, 1, 0, 0, "f_PushOffStart"},
    {328, VarType::F32, 1, 0, 0, "f_ColumnHeight"},
    {336, VarType::F32, 1, 0, 0, "f_PushPullValue"},
    {344, VarType::F32, 2, 0, 0, "af_TransTime"},
    {388, VarType::I32, 1, 0, 0, "b_FrameEvent"},
    {396, VarType::I32, 1, 0, 0, "i_AttackHits"},
    {408, VarType::I32, 1, 0, 0, "i_PoleMaterialKind"},
    {412, VarType::I32, 1, 0, 0, "i_Life"},
    {416, VarType::Vec, 1, 0, 0, "v_HangNormal"},
    {428, VarType::F32, 1, 0, 0, "f_FallStartZ"},
    {448, VarType::F32, 1, 0, 0, "f_DirPressTurn"},
    {452, VarType::Vec, 1, 0, 0, "v_GripB"},
    {476, VarType::F32, 1, 0, 0, "f_FootParticleLast"},
    {480, VarType::F32, 1, 0, 0, "f_HoldEndTime"},
    {488, VarType::I32, 1, 0, 0, "i_LifeSourceKind"},
    {500, VarType::I32, 1, 0, 0, "i_LeverDir"},
    {504, VarType::F32, 1, 0, 0, "f_HurtTime"},
    {508, VarType::Vec, 1, 0, 0, "v_FramePos"},
    {520, VarType::I32, 1, 0, 0, "b_FightMode"},
    {528, VarType::I32, 1, 0, 0, "ai_TransValue"},
    {544, VarType::Vec, 1, 0, 0, "v_GripA"},
    {576, VarType::Vec, 3, 0, 0, "av_ZoneTo"},
    {640, VarType::F32, 1, 0, 0, "f_JumpApexHeight"},
    {644, VarType::Vec, 1, 0, 0, "v_WantedSight"},
    {656, VarType::I32, 1, 0, 0, "i_IdleRepeat"},
    {660, VarType::I32, 1, 0, 0, "i_IdleSet"},
    {664, VarType::I32, 1, 0, 0, "i_InputDir"},
    {676, VarType::Vec, 3, 0, 0, "av_ZoneFrom"},
    {720, VarType::I32, 2, 0, 0, "ai_AttackBuffer"},
    {732, VarType::I32, 1, 0, 0, "i_AttackStep"},
    {744, VarType::F32, 1, 0, 0, "f_GameOverDelay"},
    {748, VarType::I32, 1, 0, 0, "b_KeepInteractOnLand"},
    {752, VarType::I32, 1, 0, 0, "b_FallScreamPlayed"},
    {756, VarType::I32, 1, 0, 0, "b_WallKickArmed"},
    {760, VarType::I32, 1, 0, 0, "b_KnockedOff"},
    {768, VarType::Fn, 1, 0, 0, "ar_TransTrack"},
    {780, VarType::Vec, 1, 0, 0, "av_TransSight"},
    {808, VarType::F32, 1, 0, 0, "f_OrientStartTime"},
    {812, VarType::I32, 1, 0, 0, "b_StickAligned"},
    {816, VarType::Vec, 1, 0, 0, "v_OrientStartSight"},
    {860, VarType::Obj, 1, 0, 0, "gao_InteractActor"},
    {880, VarType::F32, 1, 0, 0, "f_DeathTime"},
    {884, VarType::I32, 1, 0, 0, "b_JumpToTarget"},
    {904, VarType::I32, 1, 0, 0, "i_Posture"},
    {908, VarType::I32, 1, 0, 0, "i_MoveAction"},
    {912, VarType::F32, 1, 0, 0, "f_MoveStopBlendLevel"},
    {976, VarType::I32, 1, 0, 0, "b_FallStartKnown"},
    {992, VarType::I32, 1, 0, 0, "i_IdleStep"},
    {996, VarType::I32, 1, 0, 0, "i_PrevAction"},
    {1004, VarType::Vec, 1, 0, 0, "v_GripNormalB"},
    {1048, VarType::I32, 1, 0, 0, "b_DropCheckEdge"},
    {1052, VarType::I32, 1, 0, 0, "b_AirContact"},
    {1056, VarType::F32, 1, 0, 0, "f_AirStartTime"},
    {1060, VarType::Vec, 1, 0, 0, "v_WallingSight"},
    {1084, VarType::I32, 1, 0, 0, "b_FlightStartFrame"},
    {1104, VarType::F32, 1, 0, 0, "f_WeaponEffectTime"},
    {1108, VarType::I32, 1, 0, 0, "i_AttackPhase"},
    {1116, VarType::I32, 1, 0, 0, "i_GroundMaterial"},
    {1120, VarType::I32, 1, 0, 0, "i_InteractSound"},
    {1124, VarType::Vec, 1, 0, 0, "v_FatherPosPrev"},
    {1140, VarType::Vec, 1, 0, 0, "v_HangPoint"},
    {1156, VarType::I32, 1, 0, 0, "b_JumpToHang"},
    {1160, VarType::Vec, 1, 0, 0, "v_JumpTarget"},
    {1172, VarType::Vec, 1, 0, 0, "v_WallLastNormal"},
    {1188, VarType::I32, 1, 0, 0, "ai_TransAction"},
    {1196, VarType::F32, 1, 0, 0, "f_MoveRunLevel"},
    {1204, VarType::I32, 1, 0, 0, "i_SubState"},
    {1208, VarType::I32, 1, 0, 0, "i_State"},
    {1220, VarType::I32, 1, 0, 0, "i_WeaponKind"},
    {1224, VarType::F32, 1, 0, 0, "f_WallBlockTime"},
    {1228, VarType::I32, 1, 0, 0, "b_AttackNearTarget"},
    {1248, VarType::I32, 1, 0, 0, "b_Action451Attack"},
    {1256, VarType::I32, 1, 0, 0, "i_PushPullCount"},
    {1260, VarType::I32, 1, 0, 0, "i_InteractType"},
    {1280, VarType::I32, 1, 0, 0, "i_PrevMoveAction"},
    {1284, VarType::Vec, 1, 0, 0, "v_StickSmoothPrev"},
    {1296, VarType::Vec, 1, 0, 0, "v_GripNormalA"},
    {1368, VarType::F32, 1, 0, 0, "f_MoveStateTime"},
    {1372, VarType::F32, 1, 0, 0, "f_StickCamAngle"},
    {1388, VarType::I32, 1, 0, 0, "b_StickAngleHeld"},
    {1404, VarType::F32, 1, 0, 0, "f_VaultAngle"},
    {1416, VarType::I32, 1, 0, 0, "b_ClimbHeld"},
    {1424, VarType::F32, 1, 0, 0, "f_DropStartTime"},
    {1432, VarType::I32, 1, 0, 0, "b_Action5Held"},
    {1472, VarType::I32, 1, 0, 0, "b_ColumnTap"},
    {1476, VarType::F32, 1, 0, 0, "f_GripHeight"},
    {1500, VarType::F32, 1, 0, 0, "f_AltParticleLast"},
    {1508, VarType::F32, 1, 0, 0, "f_DrawTime"},
    {1568, VarType::Vec, 1, 0, 0, "v_HangBodyPrev"},
    {1584, VarType::I32, 1, 0, 0, "i_HangLineFlags"},
    {1588, VarType::I32, 1, 0, 0, "i_StuckFrames"},
    {1592, VarType::F32, 1, 0, 0, "f_EdgeCatchTime"},
    {1596, VarType::F32, 1, 0, 0, "f_WallingStartTime"},
    {1600, VarType::Vec, 1, 0, 0, "av_TransPos"},
    {1632, VarType::F32, 1, 0, 0, "f_IdleDelay"},
    {1636, VarType::I32, 1, 0, 0, "i_StickDir"},
    {1672, VarType::I32, 1, 0, 0, "i_VaultKind"},
    {1684, VarType::Vec, 1, 0, 0, "v_PushPullStartPos"},
    {1700, VarType::F32, 1, 0, 0, "f_HangDropTime"},
    {1704, VarType::Vec, 1, 0, 0, "v_DropTarget"},
    {1716, VarType::I32, 1, 0, 0, "b_DropToEdgeWalk"},
    {1724, VarType::Vec, 1, 0, 0, "v_FallStartPos"},
    {1752, VarType::I32, 1, 0, 0, "ab_TransFitDuration"},
    {1788, VarType::I32, 1, 0, 0, "b_Dead"},
    {1792, VarType::I32, 1, 0, 0, "i_IdleFirstPass"},
    {1796, VarType::I32, 1, 0, 0, "b_ControlsEnabled"},
    {1828, VarType::I32, 1, 0, 0, "i_HandIKMode"},
    {1832, VarType::I32, 1, 0, 0, "i_PushKind"},
    {1852, VarType::I32, 1, 0, 0, "i_WeaponIndex"},
    {1860, VarType::I32, 1, 0, 0, "i_PushPullParam"},
    {1876, VarType::Vec, 1, 0, 0, "v_HangOffset"},
    {1884, VarType::F32, 1, 0, 0, "f_HangHandHeight"},
    {1892, VarType::I32, 1, 0, 0, "b_WallKickSide"},
    {1896, VarType::I32, 1, 0, 0, "b_Landed"},
    {1904, VarType::F32, 1, 0, 0, "f_InputDirTime"},
    {1912, VarType::I32, 1, 0, 0, "b_SlowMoStarted"},
    {1916, VarType::I32, 1, 0, 0, "b_PowerEnabled"},
    {1952, VarType::F32, 1, 0, 0, "f_StickSmoothCamNorm"},
    {1956, VarType::F32, 1, 0, 0, "f_StickTurn"},
    {1960, VarType::I32, 1, 0, 0, "i_HangAction7"},
    {1964, VarType::I32, 1, 0, 0, "i_PowerTanks"},
    {2036, VarType::Obj, 1, 0, 0, "gao_FootB"},
    {2040, VarType::Vec, 1, 0, 0, "v_StickCam"},
    {2052, VarType::F32, 1, 0, 0, "f_StickAngle"},
    {2056, VarType::I32, 1, 0, 0, "i_PickupCount"},
    {2072, VarType::Vec, 6, 0, 0, "av_ZdeSize"},
    {2152, VarType::Vec, 1, 0, 0, "v_StickSmoothCam"},
    {2212, VarType::I32, 1, 0, 0, "i_HangGrabAction"},
    {2216, VarType::I32, 1, 0, 0, "i_HangAction12"},
    {2220, VarType::I32, 1, 0, 0, "i_UseLevel"},
    {2232, VarType::Obj, 4, 0, 0, "ao_Weapons"},
    {2256, VarType::I32, 1, 0, 0, "b_NoLandingReaction"},
    {2264, VarType::I32, 6, 0, 0, "ai_WeaponPartBones"},
    {2296, VarType::Obj, 1, 0, 0, "gao_FadeObject"},
    {2308, VarType::I32, 1, 0, 0, "i_HangAction9"},
    {2312, VarType::I32, 1, 0, 0, "i_ClimbAction10"},
    {2328, VarType::Vec, 6, 0, 0, "av_ZdeCenter"},
    {2408, VarType::Obj, 1, 0, 0, "gao_OtherHand"},
    {2416, VarType::I32, 1, 0, 0, "i_HangAction11"},
    {2424, VarType::I32, 9, 2, 3, "ai_MoveActions"},
    {2472, VarType::Vec, 1, 0, 0, "v_StickSmooth"},
    {3192, VarType::I32, 1, 0, 0, "i_HangAction4"},
    {3196, VarType::I32, 1, 0, 0, "i_HangAction15"},
    {3208, VarType::Obj, 3, 0, 0, "ao_WeaponTrail"},
    {3228, VarType::Obj, 1, 0, 0, "gao_Target"},
    {3232, VarType::F32, 1, 0, 0, "f_StickNorm"},
    {3236, VarType::I32, 1, 0, 0, "i_HangAction10"},
    {3240, VarType::I32, 1, 0, 0, "i_PowerPoints"},
    {3248, VarType::I32, 1, 0, 0, "b_LifeProtected"},
    {3264, VarType::F32, 1, 0, 0, "f_StickSmoothNorm"},
    {3272, VarType::I32, 1, 0, 0, "b_SlowMoOn"},
    {3276, VarType::F32, 1, 0, 0, "f_SlowMoLeft"},
    {3288, VarType::I32, 1, 0, 0, "i_Pad"},
    {3320, VarType::F32, 1, 0, 0, "f_SlowMoScale"},
    {3360, VarType::I32, 1, 0, 0, "i_HangAction5"},
    {3364, VarType::I32, 1, 0, 0, "i_PowerTanksMax"},
    {3372, VarType::I32, 1, 0, 0, "i_FadeState"},
    {3376, VarType::I32, 45, 2, 5, "ai_Sequences"},
    {3572, VarType::F32, 3, 0, 0, "af_JoyThresholds"},
    {3592, VarType::Obj, 1, 0, 0, "gao_FootA"},
    {3600, VarType::I32, 1, 0, 0, "i_HangAction2"},
    {3604, VarType::I32, 1, 0, 0, "i_HangAction8"},
    {3608, VarType::I32, 1, 0, 0, "b_FallDeath"},
    {3648, VarType::Obj, 1, 0, 0, "gao_Sword"},
    {3652, VarType::I32, 1, 0, 0, "b_AltForm"},
    {3656, VarType::I32, 1, 0, 0, "i_SlowMoEffect"},
    {3660, VarType::I32, 1, 0, 0, "i_State23Effect"},
    {3664, VarType::F32, 1, 0, 0, "f_StickNormPrev"},
    {4348, VarType::I32, 1, 0, 0, "i_HangAction3"},
    {4444, VarType::I32, 16, 2, 4, "ai_VaultActions"},
    {4536, VarType::Obj, 1, 0, 0, "gao_Weapon"},
    {4544, VarType::I32, 1, 0, 0, "i_FootprintFlags"},
    {4552, VarType::Obj, 1, 0, 0, "gao_Body"},
    {4556, VarType::Obj, 1, 0, 0, "gao_SwordHand"},
    {4576, VarType::F32, 1, 0, 0, "f_Flash"},
    {4580, VarType::I32, 1, 0, 0, "i_HangAction13"},
    {4584, VarType::I32, 1, 0, 0, "i_ClimbIdleAction"},
    {4596, VarType::I32, 1, 0, 0, "i_HangAction14"},
    {4600, VarType::I32, 1, 0, 0, "i_LifeMax"},
    {4612, VarType::Obj, 3, 0, 0, "ao_WeaponActive"},
    {4624, VarType::F32, 5, 0, 0, "af_SeqButtons"},
    {4652, VarType::I32, 1, 0, 0, "i_PowerPointsMax"},
    {4656, VarType::I32, 1, 0, 0, "i_ClimbAction12"},
    {4816, VarType::I32, 1, 0, 0, "b_DebugDisplay"},
};

// ---------------------------------------------------------------- the variables by name
inline constexpr Var<VarType::F32> f_AlphaTarget{0};
// The constants of this list repeat the offsets of kVarTable by hand, and only the few named in
// the static_asserts near the end are compared with anything. When a row of the table moves, its
// constant has to be moved as well.
inline constexpr Var<VarType::I32> mi_ZdeMode{4};
inline constexpr Var<VarType::I32> mi_LayerEffectState{8};
inline constexpr Var<VarType::F32> f_ZoneBlendStart{12};
inline constexpr Var<VarType::F32> f_StickAngleCache{16};
// InitActive starts this stamp at -15 along with mf_StampB, mf_SpecialGroundTime and mf_StampD.
// The other scripts know it as f_AltParticleStart, so that -15 is also the first value they find
// there.
inline constexpr Var<VarType::F32> mf_StampA{20};
inline constexpr Var<VarType::F32> mf_PushSideBlend{24};
inline constexpr Var<VarType::I32> i_PrevActionItem{28};
inline constexpr Var<VarType::I32> mi_WallMaterial{32};
inline constexpr Var<VarType::Vec> mv_GrabDir{36};
inline constexpr Var<VarType::I32> i_ColumnTopCount{48};
inline constexpr Var<VarType::I32> mb_RopeKicked{52};
inline constexpr Var<VarType::I32> mi_RopeSound{56};
// A reference, not a pointer: read it with Vars::Object, which gives null once the object it named
// is gone. gao_InteractObject is the same variable.
inline constexpr Var<VarType::Obj> mo_HeldObject{60};
inline constexpr Var<VarType::I32> mi_ClimbJumpItem{64};
inline constexpr Var<VarType::F32> f_WallTopTime{68};
inline constexpr Var<VarType::I32> mb_WallingInside{72};
inline constexpr Var<VarType::F32> f_InputResetTime{76};
inline constexpr Var<VarType::F32> mf_StickReleaseTime{80};
// Two times, at 84 and 88, both zeroed by InitActive. The four bytes from 92 up to
// f_StickSmoothNormPrev belong to no row.
inline constexpr Words<VarType::F32> maf_StickSectorTimes{84, 2};
inline constexpr Var<VarType::F32> f_StickSmoothNormPrev{96};
inline constexpr Var<VarType::F32> f_LastJumpTime{100};
inline constexpr Var<VarType::F32> mf_EnemyLostTime{104};
inline constexpr Var<VarType::I32> mb_SwordDrawn{108};
inline constexpr Var<VarType::I32> mb_AttackRequest{112};
inline constexpr Var<VarType::I32> mb_GrabFast{116};
// Its other name, gao_HangObject, speaks of a hang and not of a rope, so look at both sets of
// scripts before assuming what kind of object is stored.
inline constexpr Var<VarType::Obj> mo_Rope{120};
inline constexpr Var<VarType::I32> mi_ClimbStep{124};
inline constexpr Var<VarType::Vec> mv_FatherPos{128};
inline constexpr Var<VarType::Vec> mv_FrameSpeed{140};
inline constexpr Var<VarType::Vec> v_VaultStart{152};
// One of a family of two-entry tables with Trans in their names: ups here, times at 344, end
// actions at 528, next functions at 768, sights at 780, start actions at 1188, positions at 1600
// and start flags at 1752. An index valid for one is valid for the others.
inline constexpr Words<VarType::Vec> mav_TransUp{164, 2};
inline constexpr Var<VarType::F32> mf_GaitChangeTime{192};
// The trap code tests it by number: 202 to 205 count as facing up, 405 to 407 keep a second lethal
// type-2 trap out, and equality with mi_HangAction sends a hurt hero to Kaelor_fnv_KnockOffHold.
inline constexpr Var<VarType::I32> mi_Action{196};
inline constexpr Var<VarType::F32> mf_TurnRamp{200};
// Zeroed together with mi_PrevStickSector and both maf_StickSectorTimes when an active hero is
// initialised, so the sectors and their times start in step.
inline constexpr Var<VarType::I32> mi_LastStickSector{208};
inline constexpr Var<VarType::I32> mi_PrevStickSector{212};
inline constexpr Var<VarType::Vec> v_BodyRel{216};
inline constexpr Var<VarType::Vec> v_FootBRelStart{228};
inline constexpr Var<VarType::Vec> v_BodyRelStart{240};
inline constexpr Var<VarType::Vec> v_PushVector{252};
inline constexpr Var<VarType::F32> f_GlowTarget{264};
// Six levels ending at 292, with one undescribed word before mf_PartPoseTime.
inline constexpr Words<VarType::F32> af_LayerLevel{268, 6};
inline constexpr Var<VarType::F32> mf_PartPoseTime{296};
// This and the flag after it have two readings: attack index and progress here, i_DashStep and
// b_DashAttack in the other list. Starting one overwrites the state of the other.
inline constexpr Var<VarType::I32> mi_AttackIndex{300};
inline constexpr Var<VarType::I32> mb_AttackInProgress{304};
inline constexpr Var<VarType::Vec> v_RopeWobble{308};
inline constexpr Var<VarType::F32> mf_MoveStartTime{320};
inline constexpr Var<VarType::I32> mb_RopeActive{324};
inline constexpr Var<VarType::F32> mf_BarLength{328};
// The trap code writes this in a pair with mi_FollowAction: 397 and 398 by default, 406 and 407
// for a lethal type-2 trap, 64 and 65 for a type-12 death. The two lie far apart in the buffer,
// 332 and 1252, but should be changed together.
inline constexpr Var<VarType::I32> mi_FollowEndAction{332};
inline constexpr Var<VarType::F32> mf_RumbleLevel{336};
inline constexpr Var<VarType::I32> mi_LedgeAttackPose{340};
inline constexpr Words<VarType::F32> maf_TransTime{344, 2};
inline constexpr Var<VarType::Vec> mv_PrevFacing{356};
inline constexpr Var<VarType::Vec> v_HandBPosStart{368};
inline constexpr Var<VarType::F32> f_FootIKBlendRate{380};
inline constexpr Var<VarType::I32> i_ReactionColB{384};
inline constexpr Var<VarType::I32> mb_NoObjectTarget{388};
inline constexpr Var<VarType::I32> mb_CounterWindow{392};
// A class under this name and a number of hits under i_AttackHits. mi_HitCount at 1512 is a
// separate variable and does not follow it.
inline constexpr Var<VarType::I32> mi_AttackClass{396};
inline constexpr Var<VarType::F32> mf_GuardLean{400};
inline constexpr Var<VarType::F32> f_GroundScanTime{404};
// A phase for one set of scripts and a material kind, i_PoleMaterialKind, for the other. What a
// value means depends on which of them wrote last.
inline constexpr Var<VarType::I32> mi_BarSwingPhase{408};
// Starts at 100, as does mi_MaxLife, before Kaelor_fn_LoadSavedValues runs. Vars does not hold it
// at or below mi_MaxLife: Set stores whatever it is given.
inline constexpr Var<VarType::I32> mi_Life{412};
inline constexpr Var<VarType::Vec> mv_HangNormal{416};
inline constexpr Var<VarType::F32> mf_FallStartZ{428};
inline constexpr Var<VarType::Vec> v_WallRunDir{432};
inline constexpr Var<VarType::F32> mf_RunAnimFreq{444};
inline constexpr Var<VarType::F32> mf_StickSectorAngle{448};
// Bone 20 is side B in the other list: this is v_GripB and mv_Bone20EdgeNormal is v_GripNormalB,
// while bone 10 has v_GripA and v_GripNormalA.
inline constexpr Var<VarType::Vec> mv_Bone20EdgePoint{452};
inline constexpr Var<VarType::Vec> v_HandAPos{464};
inline constexpr Var<VarType::F32> mf_StampB{476};
inline constexpr Var<VarType::F32> mf_StanceTime{480};
inline constexpr Var<VarType::F32> f_HoldPulseTime{484};
inline constexpr Var<VarType::I32> mi_PickupKind{488};
inline constexpr Var<VarType::F32> mf_RopeGrabDelay{492};
inline constexpr Var<VarType::F32> mf_EventMarkTime{496};
inline constexpr Var<VarType::I32> mi_PushDir{500};
// Stamped with the current time when a trap hurts the hero in behaviour state 9, before he is
// passed to Kaelor_fn_TransitionToAirborne. The other scripts read the same stamp as f_HurtTime.
inline constexpr Var<VarType::F32> mf_LockTime{504};
inline constexpr Var<VarType::Vec> mv_PrevPos{508};
inline constexpr Var<VarType::I32> mb_AirAttack{520};
// Of the two entries only the first has a second name, ai_TransValue; the one at 532 is reached
// through this table alone.
inline constexpr Words<VarType::I32> mai_TransEndAction{528, 2};
inline constexpr Var<VarType::I32> mi_GotoFlags{536};
inline constexpr Var<VarType::F32> mf_RunLean{540};
inline constexpr Var<VarType::Vec> mv_Bone10EdgePoint{544};
inline constexpr Var<VarType::F32> f_HandBlendRate{556};
inline constexpr Var<VarType::F32> f_FootIKBlend{560};
inline constexpr Var<VarType::F32> f_Alpha{564};
inline constexpr Var<VarType::F32> f_ReactionHoldA{572};
// The other scripts call this table av_ZoneTo and the one at 676 av_ZoneFrom, the reverse of the
// names here. Go by the offset, not by the word From or To, when you carry code from one set of
// scripts to the other.
inline constexpr Words<VarType::Vec> mav_ZoneCentresFrom{576, 3};
inline constexpr Var<VarType::F32> f_ZoneBlend{616};
inline constexpr Var<VarType::I32> mb_CounterWithPower{620};
inline constexpr Var<VarType::I32> mi_AttackTarget{624};
inline constexpr Var<VarType::F32> mf_AttackChoiceTime{628};
inline constexpr Var<VarType::I32> mb_HangJumpDone{632};
inline constexpr Var<VarType::I32> mb_JumpAimed{636};
// Shared with f_JumpApexHeight. mf_JumpRunUpInit at 3284 has bytes of its own and is not changed
// by a write here.
inline constexpr Var<VarType::F32> mf_JumpRunUp{640};
// InitActive gives it the hero's own sight, the same vector it stores in mv_Facing, so the two
// agree until some later write moves them apart.
inline constexpr Var<VarType::Vec> mv_MoveDir{644};
inline constexpr Var<VarType::I32> mi_IdleStepCount{656};
inline constexpr Var<VarType::I32> mi_IdleSet{660};
inline constexpr Var<VarType::I32> mi_StickPadSector{664};
inline constexpr Words<VarType::Vec> mav_ZoneCentresTo{676, 3};
// The second entry is mi_AirAttackKind: index 1 is 720 + 4 = 724. Queueing a second input
// therefore replaces the air attack kind, and setting the kind changes the queue. It is the one
// overlap between rows of kVarTable, and LayoutIsSound has a clause to admit it.
inline constexpr Words<VarType::I32> mai_QueuedInputs{720, 2};
inline constexpr Var<VarType::I32> mi_AirAttackKind{724};
inline constexpr Var<VarType::F32> mf_LandFrameFraction{728};
inline constexpr Var<VarType::I32> mi_ComboIndex{732};
inline constexpr Var<VarType::I32> mb_AttackHit{736};
inline constexpr Var<VarType::F32> f_LeverDistance{740};
// For a type-12 trap this is 10 times the player's time fraction, so a fraction of 0.5 gives 5.
// mf_DeathTime takes the current time just before it.
inline constexpr Var<VarType::F32> mf_DeathDelay{744};
inline constexpr Var<VarType::I32> mb_GotoMode{748};
// When set, a type-12 trap neither skips the voice nor plays the death sound; the death itself
// goes ahead. b_FallScreamPlayed is the same word, so setting that name silences the trap as well.
inline constexpr Var<VarType::I32> mb_MuteTrapDeath{752};
inline constexpr Var<VarType::I32> mb_WallAhead{756};
// Trap types 2 and 12 clear it. For other types, a nonzero value outside the fighting states sends
// the hurt to Kaelor_fnv_KnockOffHold instead of turning the hero and hurting him where he is.
// b_KnockedOff is the same flag.
inline constexpr Var<VarType::I32> mb_HurtFall{760};
inline constexpr Var<VarType::I32> mb_VaultJumpPressed{764};
// Function references held as 32-bit values. One has to go through AI_ValueToFunction before it
// can be bound to a track, as InitActive does with its own references.
inline constexpr Words<VarType::Fn> mafn_TransNext{768, 2};
inline constexpr Words<VarType::Vec> mav_TransSight{780, 2};
inline constexpr Var<VarType::F32> mf_TransStartTime{808};
inline constexpr Var<VarType::I32> mb_PushingWall{812};
// Under its other name, v_OrientStartSight, this is where a turn started rather than where the
// hero faces, so a write meant for one reading disturbs the other.
inline constexpr Var<VarType::Vec> mv_Facing{816};
inline constexpr Var<VarType::F32> f_HandBlend{828};
inline constexpr Var<VarType::Vec> v_FocusPoint{832};
inline constexpr Var<VarType::F32> f_ReactionHoldB{844};
// Filled from camera 0, together with mv_CameraSight, when an active hero is initialised. With no
// camera both are left unwritten, so a reader cannot count on unit vectors from the start.
inline constexpr Var<VarType::Vec> mv_CameraSide{848};
// The trap code hands this object to Fight_Manager_fni_DispatchActionInteraction when the hero is
// hurt in sub-states 1143 to 1145, with kind 8 during action 591 and 5 otherwise.
inline constexpr Var<VarType::Obj> mo_NearEnemy{860};
inline constexpr Var<VarType::F32> mf_RopeGrabTime{864};
inline constexpr Var<VarType::Vec> mv_GrabSpeed{868};
inline constexpr Var<VarType::F32> mf_DeathTime{880};
// Beware the near match: b_JumpToHang is offset 1156, called mb_HangJump in this list, while this
// variable is b_JumpToTarget to the other scripts.
inline constexpr Var<VarType::I32> mb_JumpToHang{884};
inline constexpr Var<VarType::F32> f_WallContactTime{888};
inline constexpr Var<VarType::Vec> mv_TransStartPos{892};
inline constexpr Var<VarType::I32> mi_Stance{904};
// Its partner mi_PrevGait is at 1280. The other names, i_MoveAction and i_PrevMoveAction, are
// easily confused with mi_Action and mi_PrevAction, which are different variables.
inline constexpr Var<VarType::I32> mi_Gait{908};
inline constexpr Var<VarType::F32> mf_WalkBlend{912};
inline constexpr Var<VarType::I32> i_ReactionRowB{920};
inline constexpr Var<VarType::Vec> mv_CameraSight{924};
// Three integers. The similar ao_WeaponActive belongs to offset 4612 and holds object references;
// since the kinds differ, Get returns a different type for each.
inline constexpr Words<VarType::I32> mab_WeaponActive{940, 3};
inline constexpr Var<VarType::F32> f_ProbeTime{952};
inline constexpr Var<VarType::I32> mi_RopeSwingDir{960};
inline constexpr Var<VarType::I32> mi_PoleFlags{964};
inline constexpr Var<VarType::F32> mf_SwayTarget{968};
inline constexpr Var<VarType::I32> mb_LedgeHopAlt{972};
inline constexpr Var<VarType::I32> mb_FallDescending{976};
inline constexpr Var<VarType::Vec> mv_TransFatherSight{980};
inline constexpr Var<VarType::I32> mi_IdleStep{992};
inline constexpr Var<VarType::I32> mi_PrevAction{996};
inline constexpr Var<VarType::Vec> mv_Bone20EdgeNormal{1004};
inline constexpr Var<VarType::Vec> v_HandBPos{1016};
inline constexpr Var<VarType::Vec> v_FootARel{1028};
inline constexpr Var<VarType::F32> f_FootIKStartTime{1040};
inline constexpr Var<VarType::I32> mb_ClimbOverWall{1048};
// One of the conditions under which a trap's hurt goes to Kaelor_fnv_KnockOffHold. The word is
// also b_AirContact, so a nonzero value stored under that name has the same effect.
inline constexpr Var<VarType::I32> mb_JumpUpToHang{1052};
inline constexpr Var<VarType::F32> mf_JumpTakeOffTime{1056};
inline constexpr Var<VarType::Vec> mv_WallingNormal{1060};
// Set straight up, (0, 0, 1), by InitActive, like mv_AlignUp far off at 4564, so both hold a unit
// vector before any ground has been looked at.
inline constexpr Var<VarType::Vec> mv_GroundUp{1072};
inline constexpr Var<VarType::I32> mb_DebugFlyEntered{1084};
inline constexpr Var<VarType::Vec> v_HipOffset{1088};
inline constexpr Var<VarType::I32> i_ReactionColA{1100};
inline constexpr Var<VarType::F32> mf_CombatStartTime{1104};
inline constexpr Var<VarType::I32> mi_ComboState{1108};
inline constexpr Var<VarType::I32> mi_AttackPressCount{1112};
inline constexpr Var<VarType::I32> mi_GroundMaterial{1116};
inline constexpr Var<VarType::I32> mi_PushSoundHandle{1120};
inline constexpr Var<VarType::Vec> mv_PrevFatherPos{1124};
inline constexpr Var<VarType::I32> mi_HangSideDir{1136};
inline constexpr Var<VarType::Vec> mv_HangPoint{1140};
inline constexpr Var<VarType::I32> mb_HangJump{1156};
inline constexpr Var<VarType::Vec> mv_JumpTarget{1160};
inline constexpr Var<VarType::Vec> mv_ContactNormal{1172};
inline constexpr Words<VarType::I32> mai_TransStartAction{1188, 2};
inline constexpr Var<VarType::F32> mf_SmoothSpeed{1196};
inline constexpr Var<VarType::F32> mf_WallPushTime{1200};
// The trap code looks at it within the fighting states: 1142 to 1145 and 1601 or 1602 rebind track
// 2 to the combat function before the hurt is applied. A type-12 death writes 2101 after calling
// Kaelor_fnv_Die, so that 2101 is what remains.
inline constexpr Var<VarType::I32> mi_BhvSubState{1204};
// Decides how a trap is taken. 1 and 23 ignore it; 21 admits only type 12 while mb_TrapHandled is
// clear, or a lethal type 2 outside actions 405 to 407. 7 is knocked off the hold, 10, 16, 18 and
// 19 take the fighting path, and 9 is thrown into the air unless a hold condition applies.
inline constexpr Var<VarType::I32> mi_BhvState{1208};
inline constexpr Var<VarType::F32> f_GlowLevel{1216};
// The name i_WeaponKind means these bytes, not mi_WeaponKind at 1852, whose second name is
// i_WeaponIndex.
inline constexpr Var<VarType::I32> mi_GlowShowCount{1220};
inline constexpr Var<VarType::F32> mf_SpecialGroundTime{1224};
inline constexpr Var<VarType::I32> mb_EnemyEngaged{1228};
inline constexpr Var<VarType::F32> mf_LastAttackTime{1232};
inline constexpr Var<VarType::I32> mi_ChargeHold{1236};
inline constexpr Var<VarType::I32> i_SwordsInHand{1240};
inline constexpr Var<VarType::F32> mf_ChargeTime{1244};
inline constexpr Var<VarType::I32> mb_Guarding{1248};
inline constexpr Var<VarType::I32> mi_FollowAction{1252};
inline constexpr Var<VarType::F32> mf_PushBrake{1256};
inline constexpr Var<VarType::I32> mi_HeldKind{1260};
inline constexpr Var<VarType::F32> mf_LatchedStickAngle{1264};
inline constexpr Var<VarType::Vec> mv_CornerGroundPoint{1268};
inline constexpr Var<VarType::I32> mi_PrevGait{1280};
inline constexpr Var<VarType::Vec> mv_PrevStickSmooth{1284};
inline constexpr Var<VarType::Vec> mv_Bone10EdgeNormal{1296};
inline constexpr Var<VarType::I32> mi_EventValue{1308};
inline constexpr Var<VarType::F32> mf_AttackResetTime{1312};
inline constexpr Var<VarType::F32> mf_KnockDownTime{1316};
inline constexpr Var<VarType::Vec> mv_StrafeDir{1320};
inline constexpr Var<VarType::I32> mi_UseEndAction{1332};
inline constexpr Var<VarType::I32> mi_LifeUseActions{1336};
inline constexpr Var<VarType::F32> mf_RopeBackTime{1340};
inline constexpr Var<VarType::I32> mb_JumpOffRequest{1344};
inline constexpr Var<VarType::F32> mf_HangBlockTimeA{1348};
inline constexpr Var<VarType::I32> mb_Hanging{1352};
inline constexpr Var<VarType::F32> mf_VaultHeight{1356};
// The Trans tables have two entries each, so as an index into them only 0 and 1 are in range, and
// Words does not check that.
inline constexpr Var<VarType::I32> mi_TransIndex{1360};
inline constexpr Var<VarType::F32> mf_MoveAmount{1364};
inline constexpr Var<VarType::F32> mf_IdleTime{1368};
inline constexpr Var<VarType::F32> mf_StickPadAngle{1372};
inline constexpr Var<VarType::F32> f_FootIKDelay{1376};
inline constexpr Var<VarType::I32> i_FootIKMode{1380};
inline constexpr Var<VarType::F32> f_FlashAlpha{1384};
inline constexpr Var<VarType::I32> mb_KeepMoveDir{1388};
// Two times, as many as mai_QueuedInputs has entries, but without that table's overlap: 1392 and
// 1396 are its own, and the word at 1400 is a gap.
inline constexpr Words<VarType::F32> maf_QueuedInputTimes{1392, 2};
inline constexpr Var<VarType::F32> mf_AttackTurn{1404};
inline constexpr Var<VarType::Obj> mo_TargetObject{1408};
inline constexpr Var<VarType::I32> mi_UseLoopAction{1412};
// Not the same as b_Action5Held, which is offset 1432 and is called mb_WallingCheck in this list;
// this one is b_ClimbHeld to the other scripts.
inline constexpr Var<VarType::I32> mb_HoldAction5{1416};
inline constexpr Var<VarType::F32> mf_HangBlockTimeB{1420};
inline constexpr Var<VarType::F32> mf_ClimbStartTime{1424};
inline constexpr Var<VarType::F32> mf_VaultRise{1428};
inline constexpr Var<VarType::I32> mb_WallingCheck{1432};
inline constexpr Var<VarType::Vec> v_WallRunSight{1436};
inline constexpr Var<VarType::Vec> v_WallingHangPoint{1448};
inline constexpr Var<VarType::Vec> mv_TransStartSight{1460};
inline constexpr Var<VarType::I32> mb_CanReturnToHang{1472};
// Shared with f_GripHeight. f_HangHandHeight sounds alike but is the z of mv_HangOffset, at 1884.
inline constexpr Var<VarType::F32> mf_HandEdgeHeight{1476};
inline constexpr Var<VarType::Vec> v_FootBRel{1480};
inline constexpr Var<VarType::F32> f_PushStrength{1492};
inline constexpr Var<VarType::F32> f_FlashStart{1496};
inline constexpr Var<VarType::F32> mf_StampD{1500};
inline constexpr Var<VarType::F32> mf_AttackInputWindow{1504};
inline constexpr Var<VarType::F32> mf_SwordToggleTime{1508};
inline constexpr Var<VarType::I32> mi_HitCount{1512};
// Ten references from 1520 up to 1560. An index of 10 would land on f_PoleSparkTime, and Words
// gives no warning, so a writer has to make sure there is room first.
inline constexpr Words<VarType::Obj> mao_HitList{1520, 10};
inline constexpr Var<VarType::F32> f_PoleSparkTime{1560};
// Set by a type-12 trap. In state 21 a further type-12 trap is then dropped, which keeps the death
// sound from playing and the death time from being stamped again.
inline constexpr Var<VarType::I32> mb_TrapHandled{1564};
// Called v_HangBodyPrev in the other list, which fits mo_Bone3 being gao_Body there: bone 3 is the
// body in those names.
inline constexpr Var<VarType::Vec> mv_Bone3Pos{1568};
inline constexpr Var<VarType::F32> mf_SwayTime{1580};
inline constexpr Var<VarType::I32> mi_HangEdgeFlags{1584};
inline constexpr Var<VarType::I32> mi_StillFrames{1588};
inline constexpr Var<VarType::F32> mf_ImpactTime{1592};
inline constexpr Var<VarType::F32> mf_WallingStepTime{1596};
// A type-2 trap fills entry 0: with the trap's own v1 when its damage is exactly 1000, otherwise
// with the sender's position, or with zero when the message names no sender object.
inline constexpr Words<VarType::Vec> mav_TransPos{1600, 2};
inline constexpr Var<VarType::I32> b_KeepFather{1628};
inline constexpr Var<VarType::F32> mf_IdleDelay{1632};
inline constexpr Var<VarType::I32> mi_StickSector{1636};
inline constexpr Var<VarType::Vec> v_FootARelStart{1640};
inline constexpr Var<VarType::I32> i_JumpCount{1652};
inline constexpr Var<VarType::I32> b_GlowEnabled{1656};
inline constexpr Var<VarType::Vec> v_StickHeld{1660};
// As a first index into mai_ActionGrid, which the other list calls ai_VaultActions, only 0 to 3
// are in range; the grid accessors treat another row as fatal.
inline constexpr Var<VarType::I32> mi_VaultRow{1672};
inline constexpr Var<VarType::F32> mf_TargetObjectTime{1676};
inline constexpr Var<VarType::F32> mf_PushDirTime{1680};
inline constexpr Var<VarType::Vec> mv_PushPos{1684};
inline constexpr Var<VarType::F32> mf_Balance{1696};
inline constexpr Var<VarType::F32> mf_DropTime{1700};
inline constexpr Var<VarType::Vec> mv_ClimbLandPoint{1704};
inline constexpr Var<VarType::I32> mb_ClimbFlagTwo{1716};
inline constexpr Var<VarType::I32> mi_HangType{1720};
inline constexpr Var<VarType::Vec> mv_FallStartPos{1724};
inline constexpr Var<VarType::Vec> v_WallNormal{1736};
inline constexpr Words<VarType::I32> mai_TransStartFlag{1752, 2};
inline constexpr Var<VarType::Vec> mv_TransStartUp{1760};
inline constexpr Var<VarType::I32> mi_TransCount{1772};
inline constexpr Var<VarType::Vec> mv_GotoSight{1776};
inline constexpr Var<VarType::I32> mb_Dead{1788};
inline constexpr Var<VarType::I32> mb_IdleStarted{1792};
// Independent of mi_ControlLockCount at 2324: writing one does not update the other, so code that
// blocks control must know which it means.
inline constexpr Var<VarType::I32> mb_InputEnabled{1796};
inline constexpr Var<VarType::Vec> mv_PrevStick{1800};
inline constexpr Var<VarType::F32> mf_UTurnTime{1812};
inline constexpr Var<VarType::Vec> v_HandAPosStart{1816};
inline constexpr Var<VarType::I32> mi_HandIKMode{1828};
inline constexpr Var<VarType::I32> mi_EventMode{1832};
inline constexpr Var<VarType::F32> f_FlashDuration{1836};
inline constexpr Var<VarType::I32> i_ReactionRowA{1840};
inline constexpr Var<VarType::F32> f_ZoneBlendTime{1844};
inline constexpr Var<VarType::F32> mf_CounterPressTime{1848};
// Set to 0 in Kaelor_Trk_Setup, then read back once the saved values are in. 0 to 5 pick an entry
// of mao_WeaponTable: 3 takes the reference at 2232 + 3 * 4 = 2244. Its second name is
// i_WeaponIndex; i_WeaponKind is a different variable.
inline constexpr Var<VarType::I32> mi_WeaponKind{1852};
inline constexpr Var<VarType::F32> mf_AttackPressTime{1856};
// Like mf_PushBrake, a float that the other list reads as an integer, here under i_PushPullParam;
// a value has to be read under the kind it was written with.
inline constexpr Var<VarType::F32> mf_PushTravel{1860};
inline constexpr Var<VarType::I32> mi_HangPrevItem{1864};
inline constexpr Var<VarType::F32> mf_SwayPeriod{1868};
inline constexpr Var<VarType::F32> mf_LatchedStickPadAngle{1872};
// Its z, at 1876 + 8 = 1884, is also the single float f_HangHandHeight, so storing the vector
// moves the hand height and storing the height changes the vector.
inline constexpr Var<VarType::Vec> mv_HangOffset{1876};
inline constexpr Var<VarType::F32> f_LastActiveTime{1888};
inline constexpr Var<VarType::I32> mb_BackJumpAlt{1892};
inline constexpr Var<VarType::I32> mb_ResetGaitOnTurn{1896};
inline constexpr Var<VarType::I32> mb_TransZeroSpeed{1900};
inline constexpr Var<VarType::F32> mf_StickPadSectorTime{1904};
inline constexpr Var<VarType::Obj> mo_Bone17{1908};
inline constexpr Var<VarType::I32> mb_RewindArmed{1912};
// Bit 0 of the game-state word, so 0 or 1. When it is clear, ApplyAbilities makes mo_SecondWeapon
// and the sheath inactive.
inline constexpr Var<VarType::I32> mb_PowerAbility{1916};
// Two rows of three. The dimension words take 1920 to 1928, so the first float is at 1928 and the
// last one ends at 1952.
inline constexpr Grid<VarType::F32> maf_SetupTableB{1920, 2, 3};
// Stick sizes do not line up by name between the two lists: this one is f_StickSmoothCamNorm,
// mf_StickMagnitudeRaw is f_StickNorm and mf_StickSmoothMagnitude is f_StickSmoothNorm. Compare
// offsets before treating two of them as the same.
inline constexpr Var<VarType::F32> mf_StickMagnitude{1952};
inline constexpr Var<VarType::F32> mf_StickRelAngle{1956};
// The trap code compares it with mi_Action: outside the fighting states, when the two are equal
// the hero is knocked off his hold instead of being hurt in place.
inline constexpr Var<VarType::I32> mi_HangAction{1960};
// Starts at 0 against a maximum of 4, before Kaelor_fn_LoadSavedValues runs. i_PowerTanks is the
// same count.
inline constexpr Var<VarType::I32> mi_RewindCharges{1964};
// Rows 0 to 4, columns 0 to 2. The last element, [4][2], is at 1968 + 8 + 4 * 14 = 2032, just
// before mo_FootBoneB.
inline constexpr Grid<VarType::I32> ai_ReactionA{1968, 5, 3};
inline constexpr Var<VarType::Obj> mo_FootBoneB{2036};
// Of mv_StickRaw, mv_Stick and mv_StickSmooth only the last keeps its name in the other list; this
// one is v_StickCam there and mv_Stick is v_StickSmoothCam.
inline constexpr Var<VarType::Vec> mv_StickRaw{2040};
inline constexpr Var<VarType::F32> mf_StickAngle{2052};
inline constexpr Var<VarType::I32> mi_PowerGauge{2056};
inline constexpr Var<VarType::I32> i_ClimbTurnLeftAction{2060};
inline constexpr Var<VarType::I32> i_ClimbLandAction{2064};
inline constexpr Var<VarType::I32> i_ClimbAction11{2068};
// Six vectors, as many as mav_ZdeCentres has, so one index fits both. They end at 2072 + 72 =
// 2144, a word before the next row.
inline constexpr Words<VarType::Vec> mav_ZdeSizes{2072, 6};
inline constexpr Var<VarType::F32> mf_LongJumpMin{2148};
inline constexpr Var<VarType::Vec> mv_Stick{2152};
// Eleven entries, as many as ai_IdleActions and ai_IdleRepeats have rows, so one row number fits
// all three. A bad row is fatal in the two arrays but goes unnoticed here.
inline constexpr Words<VarType::I32> ai_IdleLoopStep{2168, 11};
inline constexpr Var<VarType::I32> mi_HangIdleAction{2212};
inline constexpr Var<VarType::I32> mi_HangAttackAction{2216};
inline constexpr Var<VarType::I32> mi_ChargePieces{2220};
// Bit 1 of the game-state word, kept in its place, so a granted sword reads 2. It governs
// mo_EquippedWeapon, although gao_Sword in the other list is mo_SecondWeapon.
inline constexpr Var<VarType::I32> mb_SwordAbility{2224};
// Six references, each with its own weapon kind as index. ao_Weapons starts at the same byte with
// a count of 4, which leaves out the entries at 2248 and 2252.
inline constexpr Words<VarType::Obj> mao_WeaponTable{2232, 6};
inline constexpr Var<VarType::I32> mi_NearbyNotified{2256};
inline constexpr Words<VarType::I32> mai_SetupIds{2264, 6};
inline constexpr Var<VarType::I32> mi_RestoreMode{2288};
inline constexpr Var<VarType::F32> mf_LongJumpMax{2292};
// Entry 3 in the skeleton of part A, the object hung on bone 1, and not in the hero's own, which
// is mo_Bone3. It stays unwritten when that part yields no such bone.
inline constexpr Var<VarType::Obj> mo_PartBone3{2296};
inline constexpr Var<VarType::Obj> mo_Bone11{2300};
inline constexpr Var<VarType::I32> i_HangAction6{2304};
inline constexpr Var<VarType::I32> mi_HangCornerActL1{2308};
inline constexpr Var<VarType::I32> mi_PoleAttackLoopAction{2312};
inline constexpr Var<VarType::F32> f_LineSize{2316};
inline constexpr Var<VarType::F32> f_FadeValue{2320};
inline constexpr Var<VarType::I32> mi_ControlLockCount{2324};
inline constexpr Words<VarType::Vec> mav_ZdeCentres{2328, 6};
inline constexpr Var<VarType::F32> mf_JumpSearchLength{2404};
inline constexpr Var<VarType::Obj> mo_Bone20{2408};
inline constexpr Var<VarType::I32> mb_FrameParity{2412};
inline constexpr Var<VarType::I32> mi_HangCornerActR1{2416};
// Kaelor_Init reads it to choose between registering the hero with his tracks and clearing the
// track slots, so it has to hold its value before that runs.
inline constexpr Var<VarType::I32> mb_Active{2420};
inline constexpr Grid<VarType::I32> mai_MoveActions{2424, 3, 3};
inline constexpr Var<VarType::Obj> mo_EffectBoneB{2468};
inline constexpr Var<VarType::Vec> mv_StickSmooth{2472};
// Columns 0 to 12, one more than ai_IdleRepeats, so the last action of a row has no repeat entry
// and asking for one there is fatal. The elements end at 2484 + 8 + 572 = 3064; the 88 bytes from
// there to mai_WallActions are in no row.
inline constexpr Grid<VarType::I32> ai_IdleActions{2484, 11, 13};
inline constexpr Grid<VarType::I32> mai_WallActions{3152, 2, 4};
inline constexpr Var<VarType::I32> mi_HangClimbUpAction{3192};
inline constexpr Var<VarType::I32> mi_HangAttackRepeatAction{3196};
inline constexpr Var<VarType::I32> i_ClimbTurnRightAction{3200};
inline constexpr Words<VarType::Obj> mao_WeaponModObjects{3208, 3};
inline constexpr Var<VarType::I32> mb_DebugHierarchy{3220};
// HangParts hangs two part objects on it, so Kaelor_Trk_Setup must have filled it before.
// gao_Target is this same reference and shares nothing with mo_TargetObject at 1408.
inline constexpr Var<VarType::Obj> mo_Bone1{3228};
inline constexpr Var<VarType::F32> mf_StickMagnitudeRaw{3232};
inline constexpr Var<VarType::I32> mi_HangCornerActR2{3236};
inline constexpr Var<VarType::I32> mi_PowerUnits{3240};
inline constexpr Var<VarType::F32> f_LifeRegenTime{3244};
inline constexpr Var<VarType::I32> mb_Invulnerable{3248};
inline constexpr Var<VarType::I32> i_ClimbUpAction{3252};
inline constexpr Var<VarType::Obj> mo_PendingWeapon{3256};
inline constexpr Var<VarType::F32> f_SeqTime{3260};
inline constexpr Var<VarType::F32> mf_StickSmoothMagnitude{3264};
inline constexpr Var<VarType::F32> mf_SlowMotionStart{3268};
inline constexpr Var<VarType::I32> mb_SlowMotion{3272};
inline constexpr Var<VarType::F32> mf_SlowMotionTime{3276};
inline constexpr Var<VarType::I32> i_AnimSpeedFactor{3280};
inline constexpr Var<VarType::F32> mf_JumpRunUpInit{3284};
inline constexpr Var<VarType::I32> mi_PadIndex{3288};
inline constexpr Words<VarType::I32> mai_ActionSetB{3296, 6};
inline constexpr Var<VarType::F32> mf_TimeScale{3320};
// Five entries, like maf_CodeButtons, while mai_CodeSequences has five rows, so an index from 0 to
// 4 is in range for all three.
inline constexpr Words<VarType::I32> ai_SeqProgress{3328, 5};
inline constexpr Var<VarType::Obj> mo_Bone16{3348};
// An integer, although many times in this list are floats, so Get returns an int32_t and comparing
// it with a float time needs a conversion.
inline constexpr Var<VarType::I32> mi_PowerStartTime{3356};
inline constexpr Var<VarType::I32> mi_HangClimbFailAction{3360};
inline constexpr Var<VarType::I32> mi_MaxRewindCharges{3364};
inline constexpr Var<VarType::I32> i_ClimbAction6{3368};
inline constexpr Var<VarType::I32> mb_ScriptFlag{3372};
// Five rows of nine. The last element, [4][8], is at 3376 + 8 + 4 * 44 = 3560, right before
// mi_FrameCounter.
inline constexpr Grid<VarType::I32> mai_CodeSequences{3376, 5, 9};
inline constexpr Var<VarType::I32> mi_FrameCounter{3564};
// The only row of kind Key in the table. It has its own Get and Set overloads, and Vars::Object
// will not accept it, so a key cannot be mistaken for an object reference.
inline constexpr Var<VarType::Key> mk_FactoryKey{3568};
inline constexpr Words<VarType::F32> maf_GaitThresholds{3572, 3};
inline constexpr Var<VarType::I32> b_FootIK{3588};
inline constexpr Var<VarType::Obj> mo_FootBoneA{3592};
inline constexpr Var<VarType::Obj> mo_Bone12{3596};
inline constexpr Var<VarType::I32> mi_HangShimmyLeftAction{3600};
inline constexpr Var<VarType::I32> mi_HangCornerActL2{3604};
// The trap code stores 2 or 3 by trap type and 1 for a type-12 death; types 7 and 13 leave the
// earlier kind in place. b_FallDeath is the same word, so any nonzero kind makes that flag true.
inline constexpr Var<VarType::I32> mi_HurtKind{3608};
inline constexpr Var<VarType::I32> i_ClimbAttackAction{3612};
inline constexpr Grid<VarType::F32> maf_SetupTableA{3616, 2, 3};
// Taken from mao_WeaponObjects[1] whatever the weapon kind, while mo_EquippedWeapon depends on it.
// DressWeapons hangs the scabbard and the sheath on this object.
inline constexpr Var<VarType::Obj> mo_SecondWeapon{3648};
inline constexpr Var<VarType::I32> mb_SpecialGround{3652};
inline constexpr Var<VarType::I32> mi_SlowMotionEffect{3656};
inline constexpr Var<VarType::I32> mi_PowerEffectHandle{3660};
inline constexpr Var<VarType::F32> mf_PrevStickMagnitudeRaw{3664};
// Rows as in ai_IdleActions, but columns only 0 to 11. The elements stop at 3668 + 8 + 528 = 4204,
// and no row describes the bytes from there to 4336.
inline constexpr Grid<VarType::I32> ai_IdleRepeats{3668, 11, 12};
inline constexpr Var<VarType::Vec> mv_PowerStartPos{4336};
inline constexpr Var<VarType::I32> mi_HangShimmyRightAction{4348};
// Same shape as mai_ActionGrid, four by four, so one pair of indices is valid in both.
inline constexpr Grid<VarType::I32> mai_ThresholdGrid{4352, 4, 4};
inline constexpr Var<VarType::I32> mi_ReleaseFlags{4424};
inline constexpr Words<VarType::I32> mai_UTurnActions{4432, 3};
inline constexpr Grid<VarType::I32> mai_ActionGrid{4444, 4, 4};
inline constexpr Var<VarType::I32> i_ClimbDownAction{4516};
inline constexpr Words<VarType::I32> mai_ActionSetA{4524, 3};
// Kaelor_Trk_Setup leaves it alone when mi_WeaponKind is outside 0 to 5, so it can still hold an
// earlier reference or none; that is why the setup tests the object before switching it on.
inline constexpr Var<VarType::Obj> mo_EquippedWeapon{4536};
inline constexpr Var<VarType::I32> mi_LockFlags{4540};
inline constexpr Var<VarType::I32> mi_ContactEventBits{4544};
inline constexpr Var<VarType::I32> b_HandIK{4548};
// One of the four bones, with 21, 16 and 17, on which DressWeapons turns off the type-23
// modifiers.
inline constexpr Var<VarType::Obj> mo_Bone3{4552};
inline constexpr Var<VarType::Obj> mo_Bone10{4556};
inline constexpr Var<VarType::Obj> mo_EffectBoneA{4560};
inline constexpr Var<VarType::Vec> mv_AlignUp{4564};
inline constexpr Var<VarType::F32> mf_PowerGlow{4576};
inline constexpr Var<VarType::I32> mi_HangReturnAction{4580};
inline constexpr Var<VarType::I32> mi_PoleAction{4584};
// f_NoControlTime is this same float, so a time stored under either name is what the other one
// reads.
inline constexpr Var<VarType::F32> mf_LifeGainTime{4588};
inline constexpr Var<VarType::Obj> mo_Bone21{4592};
inline constexpr Var<VarType::I32> mi_HangAttackIdleAction{4596};
inline constexpr Var<VarType::I32> mi_MaxLife{4600};
inline constexpr Var<VarType::I32> i_ClimbLandFastAction{4604};
// Index 1, at 4616, is the reference that becomes mo_SecondWeapon; Kaelor_Trk_Setup reads it after
// SetupTables has run.
inline constexpr Words<VarType::Obj> mao_WeaponObjects{4612, 3};
inline constexpr Words<VarType::F32> maf_CodeButtons{4624, 5};
inline constexpr Var<VarType::I32> mi_PowerCompanionLevel{4648};
inline constexpr Var<VarType::I32> mi_MaxPowerUnits{4652};
inline constexpr Var<VarType::I32> mi_PoleSecondaryAction{4656};
// Nine rows of four against five of three in ai_ReactionA, so a row and column valid there are
// valid here, but not the other way round. The elements end at 4660 + 8 + 144 = 4812.
inline constexpr Grid<VarType::I32> ai_ReactionB{4660, 9, 4};
inline constexpr Var<VarType::F32> f_FadeHoldTime{4812};
// The last variable: 4816 + 4 is kBufferSize. Another one placed after it means raising
// kBufferSize, and then CheckModelVars wants the larger buffer from the model.
inline constexpr Var<VarType::I32> mb_DebugDraw{4816};

// ---------------------------------------------------------------- other names
inline constexpr Var<VarType::F32> f_NoControlTime{4588};
// Apart from the two named in the static_asserts, these second names are checked by nothing:
// LayoutIsSound and CheckModelVars both walk kVarTable alone, so a wrong offset here compiles and
// reads some other variable.
inline constexpr Var<VarType::I32> i_ZdeMode{4};
inline constexpr Var<VarType::I32> i_FlashState{8};
inline constexpr Var<VarType::F32> f_AltParticleStart{20};
inline constexpr Var<VarType::F32> f_AttackValue{24};
inline constexpr Var<VarType::I32> i_FrontMaterial{32};
inline constexpr Var<VarType::Vec> v_RopeFacing{36};
inline constexpr Var<VarType::I32> i_TrackedSound{56};
inline constexpr Var<VarType::Obj> gao_InteractObject{60};
inline constexpr Var<VarType::I32> i_HangJumpRequest{64};
inline constexpr Var<VarType::I32> b_WallNormalBySight{72};
inline constexpr Var<VarType::F32> f_StickReleaseTime{80};
inline constexpr Words<VarType::F32> af_DirPressTime{84, 2};
inline constexpr Var<VarType::I32> b_SwordDrawn{108};
inline constexpr Var<VarType::I32> b_HoldAttackQueued{112};
inline constexpr Var<VarType::I32> b_RopeCaught{116};
inline constexpr Var<VarType::Obj> gao_HangObject{120};
inline constexpr Var<VarType::Vec> v_FatherPos{128};
inline constexpr Var<VarType::Vec> v_FrameSpeed{140};
// A single vector in spite of the table-like name: it is entry 0 of mav_TransUp, and indexing it
// does not compile. The same goes for ai_TransValue, ar_TransTrack, av_TransSight, ai_TransAction,
// av_TransPos and ab_TransFitDuration.
inline constexpr Var<VarType::Vec> av_TransUp{164};
inline constexpr Var<VarType::I32> i_Action{196};
inline constexpr Var<VarType::F32> f_StickAngleScale{200};
inline constexpr Var<VarType::I32> i_DirPressed{208};
inline constexpr Var<VarType::I32> i_DirPressedPrev{212};
inline constexpr Var<VarType::F32> f_ReactionTime{296};
inline constexpr Var<VarType::I32> i_DashStep{300};
inline constexpr Var<VarType::I32> b_DashAttack{304};
inline constexpr Var<VarType::F32> f_PushOffStart{320};
inline constexpr Var<VarType::F32> f_ColumnHeight{328};
inline constexpr Var<VarType::F32> f_PushPullValue{336};
inline constexpr Words<VarType::F32> af_TransTime{344, 2};
inline constexpr Var<VarType::I32> b_FrameEvent{388};
inline constexpr Var<VarType::I32> i_AttackHits{396};
inline constexpr Var<VarType::I32> i_PoleMaterialKind{408};
inline constexpr Var<VarType::I32> i_Life{412};
inline constexpr Var<VarType::Vec> v_HangNormal{416};
inline constexpr Var<VarType::F32> f_FallStartZ{428};
inline constexpr Var<VarType::F32> f_DirPressTurn{448};
inline constexpr Var<VarType::Vec> v_GripB{452};
inline constexpr Var<VarType::F32> f_FootParticleLast{476};
inline constexpr Var<VarType::F32> f_HoldEndTime{480};
inline constexpr Var<VarType::I32> i_LifeSourceKind{488};
inline constexpr Var<VarType::I32> i_LeverDir{500};
inline constexpr Var<VarType::F32> f_HurtTime{504};
inline constexpr Var<VarType::Vec> v_FramePos{508};
inline constexpr Var<VarType::I32> b_FightMode{520};
inline constexpr Var<VarType::I32> ai_TransValue{528};
inline constexpr Var<VarType::Vec> v_GripA{544};
inline constexpr Words<VarType::Vec> av_ZoneTo{576, 3};
inline constexpr Var<VarType::F32> f_JumpApexHeight{640};
inline constexpr Var<VarType::Vec> v_WantedSight{644};
inline constexpr Var<VarType::I32> i_IdleRepeat{656};
inline constexpr Var<VarType::I32> i_IdleSet{660};
inline constexpr Var<VarType::I32> i_InputDir{664};
inline constexpr Words<VarType::Vec> av_ZoneFrom{676, 3};
// Has the overlap of mai_QueuedInputs: entry 1 is also mi_AirAttackKind.
inline constexpr Words<VarType::I32> ai_AttackBuffer{720, 2};
inline constexpr Var<VarType::I32> i_AttackStep{732};
inline constexpr Var<VarType::F32> f_GameOverDelay{744};
inline constexpr Var<VarType::I32> b_KeepInteractOnLand{748};
inline constexpr Var<VarType::I32> b_FallScreamPlayed{752};
inline constexpr Var<VarType::I32> b_WallKickArmed{756};
inline constexpr Var<VarType::I32> b_KnockedOff{760};
inline constexpr Var<VarType::Fn> ar_TransTrack{768};
inline constexpr Var<VarType::Vec> av_TransSight{780};
inline constexpr Var<VarType::F32> f_OrientStartTime{808};
inline constexpr Var<VarType::I32> b_StickAligned{812};
inline constexpr Var<VarType::Vec> v_OrientStartSight{816};
inline constexpr Var<VarType::Obj> gao_InteractActor{860};
inline constexpr Var<VarType::F32> f_DeathTime{880};
inline constexpr Var<VarType::I32> b_JumpToTarget{884};
inline constexpr Var<VarType::I32> i_Posture{904};
inline constexpr Var<VarType::I32> i_MoveAction{908};
inline constexpr Var<VarType::F32> f_MoveStopBlendLevel{912};
inline constexpr Var<VarType::I32> b_FallStartKnown{976};
inline constexpr Var<VarType::I32> i_IdleStep{992};
inline constexpr Var<VarType::I32> i_PrevAction{996};
inline constexpr Var<VarType::Vec> v_GripNormalB{1004};
inline constexpr Var<VarType::I32> b_DropCheckEdge{1048};
inline constexpr Var<VarType::I32> b_AirContact{1052};
inline constexpr Var<VarType::F32> f_AirStartTime{1056};
inline constexpr Var<VarType::Vec> v_WallingSight{1060};
inline constexpr Var<VarType::I32> b_FlightStartFrame{1084};
inline constexpr Var<VarType::F32> f_WeaponEffectTime{1104};
inline constexpr Var<VarType::I32> i_AttackPhase{1108};
inline constexpr Var<VarType::I32> i_GroundMaterial{1116};
inline constexpr Var<VarType::I32> i_InteractSound{1120};
inline constexpr Var<VarType::Vec> v_FatherPosPrev{1124};
inline constexpr Var<VarType::Vec> v_HangPoint{1140};
// This is mb_HangJump, not mb_JumpToHang, which sits at 884.
inline constexpr Var<VarType::I32> b_JumpToHang{1156};
inline constexpr Var<VarType::Vec> v_JumpTarget{1160};
inline constexpr Var<VarType::Vec> v_WallLastNormal{1172};
inline constexpr Var<VarType::I32> ai_TransAction{1188};
inline constexpr Var<VarType::F32> f_MoveRunLevel{1196};
inline constexpr Var<VarType::I32> i_SubState{1204};
inline constexpr Var<VarType::I32> i_State{1208};
// Shares its word with mi_GlowShowCount. The number that picks the equipped weapon is
// i_WeaponIndex, at 1852.
inline constexpr Var<VarType::I32> i_WeaponKind{1220};
inline constexpr Var<VarType::F32> f_WallBlockTime{1224};
inline constexpr Var<VarType::I32> b_AttackNearTarget{1228};
inline constexpr Var<VarType::I32> b_Action451Attack{1248};
// The integer reading of mf_PushBrake. Zero is zero in both kinds; other counts come out of the
// float as unrelated values, 1 as about 1.4e-45.
inline constexpr Var<VarType::I32> i_PushPullCount{1256};
inline constexpr Var<VarType::I32> i_InteractType{1260};
inline constexpr Var<VarType::I32> i_PrevMoveAction{1280};
inline constexpr Var<VarType::Vec> v_StickSmoothPrev{1284};
inline constexpr Var<VarType::Vec> v_GripNormalA{1296};
inline constexpr Var<VarType::F32> f_MoveStateTime{1368};
inline constexpr Var<VarType::F32> f_StickCamAngle{1372};
inline constexpr Var<VarType::I32> b_StickAngleHeld{1388};
inline constexpr Var<VarType::F32> f_VaultAngle{1404};
inline constexpr Var<VarType::I32> b_ClimbHeld{1416};
inline constexpr Var<VarType::F32> f_DropStartTime{1424};
inline constexpr Var<VarType::I32> b_Action5Held{1432};
inline constexpr Var<VarType::I32> b_ColumnTap{1472};
inline constexpr Var<VarType::F32> f_GripHeight{1476};
inline constexpr Var<VarType::F32> f_AltParticleLast{1500};
inline constexpr Var<VarType::F32> f_DrawTime{1508};
inline constexpr Var<VarType::Vec> v_HangBodyPrev{1568};
inline constexpr Var<VarType::I32> i_HangLineFlags{1584};
inline constexpr Var<VarType::I32> i_StuckFrames{1588};
inline constexpr Var<VarType::F32> f_EdgeCatchTime{1592};
inline constexpr Var<VarType::F32> f_WallingStartTime{1596};
inline constexpr Var<VarType::Vec> av_TransPos{1600};
inline constexpr Var<VarType::F32> f_IdleDelay{1632};
inline constexpr Var<VarType::I32> i_StickDir{1636};
inline constexpr Var<VarType::I32> i_VaultKind{1672};
inline constexpr Var<VarType::Vec> v_PushPullStartPos{1684};
inline constexpr Var<VarType::F32> f_HangDropTime{1700};
inline constexpr Var<VarType::Vec> v_DropTarget{1704};
inline constexpr Var<VarType::I32> b_DropToEdgeWalk{1716};
inline constexpr Var<VarType::Vec> v_FallStartPos{1724};
inline constexpr Var<VarType::I32> ab_TransFitDuration{1752};
inline constexpr Var<VarType::I32> b_Dead{1788};
inline constexpr Var<VarType::I32> i_IdleFirstPass{1792};
inline constexpr Var<VarType::I32> b_ControlsEnabled{1796};
inline constexpr Var<VarType::I32> i_HandIKMode{1828};
inline constexpr Var<VarType::I32> i_PushKind{1832};
inline constexpr Var<VarType::I32> i_WeaponIndex{1852};
inline constexpr Var<VarType::I32> i_PushPullParam{1860};
inline constexpr Var<VarType::Vec> v_HangOffset{1876};
// The only name in this list that starts inside another variable instead of at its first byte. If
// mv_HangOffset moves, this must move with it, and the static_assert below stops the build when it
// does not.
inline constexpr Var<VarType::F32> f_HangHandHeight{1884};
inline constexpr Var<VarType::I32> b_WallKickSide{1892};
inline constexpr Var<VarType::I32> b_Landed{1896};
inline constexpr Var<VarType::F32> f_InputDirTime{1904};
inline constexpr Var<VarType::I32> b_SlowMoStarted{1912};
inline constexpr Var<VarType::I32> b_PowerEnabled{1916};
inline constexpr Var<VarType::F32> f_StickSmoothCamNorm{1952};
inline constexpr Var<VarType::F32> f_StickTurn{1956};
// The numbers in the i_HangAction names follow neither the offsets nor the longer names: 7 is
// mi_HangAction at 1960, 6 is at 2304 in the first list, 4 is mi_HangClimbUpAction at 3192 and 3
// is mi_HangShimmyRightAction at 4348.
inline constexpr Var<VarType::I32> i_HangAction7{1960};
inline constexpr Var<VarType::I32> i_PowerTanks{1964};
inline constexpr Var<VarType::Obj> gao_FootB{2036};
inline constexpr Var<VarType::Vec> v_StickCam{2040};
inline constexpr Var<VarType::F32> f_StickAngle{2052};
inline constexpr Var<VarType::I32> i_PickupCount{2056};
inline constexpr Words<VarType::Vec> av_ZdeSize{2072, 6};
inline constexpr Var<VarType::Vec> v_StickSmoothCam{2152};
inline constexpr Var<VarType::I32> i_HangGrabAction{2212};
inline constexpr Var<VarType::I32> i_HangAction12{2216};
inline constexpr Var<VarType::I32> i_UseLevel{2220};
inline constexpr Words<VarType::Obj> ao_Weapons{2232, 4};
inline constexpr Var<VarType::I32> b_NoLandingReaction{2256};
inline constexpr Words<VarType::I32> ai_WeaponPartBones{2264, 6};
inline constexpr Var<VarType::Obj> gao_FadeObject{2296};
inline constexpr Var<VarType::I32> i_HangAction9{2308};
inline constexpr Var<VarType::I32> i_ClimbAction10{2312};
inline constexpr Words<VarType::Vec> av_ZdeCenter{2328, 6};
// Skeleton entry 20, stored by KeepBones as mo_Bone20; its counterpart gao_SwordHand is entry 10.
inline constexpr Var<VarType::Obj> gao_OtherHand{2408};
inline constexpr Var<VarType::I32> i_HangAction11{2416};
inline constexpr Grid<VarType::I32> ai_MoveActions{2424, 3, 3};
inline constexpr Var<VarType::Vec> v_StickSmooth{2472};
inline constexpr Var<VarType::I32> i_HangAction4{3192};
inline constexpr Var<VarType::I32> i_HangAction15{3196};
inline constexpr Words<VarType::Obj> ao_WeaponTrail{3208, 3};
inline constexpr Var<VarType::Obj> gao_Target{3228};
inline constexpr Var<VarType::F32> f_StickNorm{3232};
inline constexpr Var<VarType::I32> i_HangAction10{3236};
inline constexpr Var<VarType::I32> i_PowerPoints{3240};
inline constexpr Var<VarType::I32> b_LifeProtected{3248};
inline constexpr Var<VarType::F32> f_StickSmoothNorm{3264};
inline constexpr Var<VarType::I32> b_SlowMoOn{3272};
inline constexpr Var<VarType::F32> f_SlowMoLeft{3276};
inline constexpr Var<VarType::I32> i_Pad{3288};
inline constexpr Var<VarType::F32> f_SlowMoScale{3320};
inline constexpr Var<VarType::I32> i_HangAction5{3360};
inline constexpr Var<VarType::I32> i_PowerTanksMax{3364};
// The word mb_ScriptFlag names as a flag. If a state above 1 is stored here, that name reads the
// same number, so it should be tested against zero rather than 1.
inline constexpr Var<VarType::I32> i_FadeState{3372};
inline constexpr Grid<VarType::I32> ai_Sequences{3376, 5, 9};
inline constexpr Words<VarType::F32> af_JoyThresholds{3572, 3};
inline constexpr Var<VarType::Obj> gao_FootA{3592};
inline constexpr Var<VarType::I32> i_HangAction2{3600};
inline constexpr Var<VarType::I32> i_HangAction8{3604};
inline constexpr Var<VarType::I32> b_FallDeath{3608};
inline constexpr Var<VarType::Obj> gao_Sword{3648};
inline constexpr Var<VarType::I32> b_AltForm{3652};
inline constexpr Var<VarType::I32> i_SlowMoEffect{3656};
inline constexpr Var<VarType::I32> i_State23Effect{3660};
inline constexpr Var<VarType::F32> f_StickNormPrev{3664};
inline constexpr Var<VarType::I32> i_HangAction3{4348};
inline constexpr Grid<VarType::I32> ai_VaultActions{4444, 4, 4};
inline constexpr Var<VarType::Obj> gao_Weapon{4536};
inline constexpr Var<VarType::I32> i_FootprintFlags{4544};
inline constexpr Var<VarType::Obj> gao_Body{4552};
inline constexpr Var<VarType::Obj> gao_SwordHand{4556};
inline constexpr Var<VarType::F32> f_Flash{4576};
inline constexpr Var<VarType::I32> i_HangAction13{4580};
inline constexpr Var<VarType::I32> i_ClimbIdleAction{4584};
inline constexpr Var<VarType::I32> i_HangAction14{4596};
inline constexpr Var<VarType::I32> i_LifeMax{4600};
inline constexpr Words<VarType::Obj> ao_WeaponActive{4612, 3};
inline constexpr Words<VarType::F32> af_SeqButtons{4624, 5};
inline constexpr Var<VarType::I32> i_PowerPointsMax{4652};
inline constexpr Var<VarType::I32> i_ClimbAction12{4656};
inline constexpr Var<VarType::I32> b_DebugDisplay{4816};

// ---------------------------------------------------------------- layout checks
namespace detail
{
/// Sorted, inside the buffer, and no two variables share bytes, except an
/// element of a table of plain words that a row names alone.
consteval bool LayoutIsSound()
{
    // Counted from the table itself, so rows can be added without touching this function. Being
    // consteval, it runs only in the compiler, and a bad table stops the build at the
    // static_assert that follows.
    const size_t n = sizeof kVarTable / sizeof kVarTable[0];
    for (size_t i = 0; i < n; ++i)
    {
        const VarRow& r = kVarTable[i];
        // First the row by itself: mb_DebugDraw ends at 4816 + 4 = 4820 and passes, one word
        // further would fail. A count of 0 would describe no bytes and is refused.
        if (RowEnd(r) > kBufferSize || r.count == 0) return false;
        // The last row has no successor to be compared with.
        if (i + 1 == n) continue;
        const VarRow& next = kVarTable[i + 1];
        // Strictly rising, so two rows at one offset are refused and cannot pass as a shared
        // element.
        if (next.offset <= r.offset) return false;
        // A gap passes as well as an exact fit: maf_StickSectorTimes ends at 92 and the next row
        // starts at 96.
        if (RowEnd(r) <= next.offset) continue;
        // The rows overlap, which is allowed only when the second names one whole element of the
        // first. mai_QueuedInputs covers 720 to 728 and mi_AirAttackKind sits at 724: same type,
        // count 1, a distance of 4 that is a multiple of 4, and an end not past 728. AI arrays are
        // refused, since dims must be 0.
        const bool element = r.dims == 0 && r.count > 1 && next.type == r.type && next.count == 1 &&
                             (next.offset - r.offset) % TypeBytes(r.type) == 0 && RowEnd(next) <= RowEnd(r);
        if (!element) return false;
    }
    // The exact end ties kBufferSize to the table: changing either one alone stops the build.
    return RowEnd(kVarTable[n - 1]) == kBufferSize;
}
}  // namespace detail
static_assert(detail::LayoutIsSound(), "hero variable layout");
// These asserts look at the hand-written constants, which the walk over kVarTable does not do, and
// so catch one that is edited without its partner.
static_assert(mi_BhvState.offset == 1208 && i_State.offset == mi_BhvState.offset);
// z is the third float, so it lies 8 bytes in: 1876 + 8 = 1884.
static_assert(f_HangHandHeight.offset == mv_HangOffset.offset + 8, "z of the hang offset");
// Keeps the deliberate overlap exact; moving either name without the other would break the pairing
// described at the queue.
static_assert(mai_QueuedInputs[1].offset == mi_AirAttackKind.offset);
static_assert(mi_Life.offset == 412 && mi_MaxLife.offset == 4600 && mi_ControlLockCount.offset == 2324);
static_assert(mai_MoveActions.offset == 2424 && mai_ThresholdGrid.offset == 4352 && mai_WallActions.offset == 3152);
static_assert(mao_WeaponObjects.offset == 4612 && mab_WeaponActive.offset == 940 && mao_WeaponModObjects.offset == 3208);
static_assert(mk_FactoryKey.offset == 3568 && mb_DebugDraw.offset == 4816);

// ---------------------------------------------------------------- access

/// Typed access to one hero instance's live variables.
class Vars
{
public:
    // Keeps the buffer only if the instance has one of at least kBufferSize bytes; otherwise the
    // object is built empty. It does not compare the model's descriptor with the table, which is
    // left to CheckModelVars.
    explicit Vars(AI_tdst_Instance* instance);
    // Has to be asked before the first access: the accessors add the offset to m_Buffer without a
    // test, and from null that gives a bad address.
    bool Valid() const { return m_Buffer != nullptr; }

    // The kind of the argument selects the overload, so Get(mi_Life) yields an int32_t and
    // Get(mf_DeathTime) a float, with no cast at the call.
    int32_t Get(Var<VarType::I32> v) const { return Read<int32_t>(v.offset); }
    float Get(Var<VarType::F32> v) const { return Read<float>(v.offset); }
    // Returns a copy; changing one component takes a Get, an edit and a Set of the whole vector.
    MATH_tdst_Vector Get(Var<VarType::Vec> v) const { return Read<MATH_tdst_Vector>(v.offset); }
    // The raw reference, fit for storing in another variable, as Kaelor_Trk_Setup does with the
    // weapon tables. Use Object to get at the object itself.
    uint32_t Get(Var<VarType::Obj> v) const { return Read<uint32_t>(v.offset); }
    uint32_t Get(Var<VarType::Fn> v) const { return Read<uint32_t>(v.offset); }
    uint32_t Get(Var<VarType::Key> v) const { return Read<uint32_t>(v.offset); }
    // Writes go straight to the live buffer, so another name for the same offset sees the new
    // value at its next Get.
    void Set(Var<VarType::I32> v, int32_t x) { Write(v.offset, x); }
    void Set(Var<VarType::F32> v, float x) { Write(v.offset, x); }
    void Set(Var<VarType::Vec> v, const MATH_tdst_Vector& x) { Write(v.offset, x); }
    // Expects a reference: a pointer has to go through AI_ObjectToValue first, as in KeepBones.
    void Set(Var<VarType::Obj> v, uint32_t ref) { Write(v.offset, ref); }
    void Set(Var<VarType::Fn> v, uint32_t ref) { Write(v.offset, ref); }
    void Set(Var<VarType::Key> v, uint32_t key) { Write(v.offset, key); }
    /// The object a reference variable names (main actors resolved; null for
    /// 0 or a stale reference).
    OBJ_tdst_GameObject* Object(Var<VarType::Obj> v) const;

    /// Element [i][j] of a two-dimensional AI array (j varies fastest); an
    /// index outside its dimension is fatal.
    int32_t GetI(Grid<VarType::I32> g, int32_t i, int32_t j) const;
    // Same index rule as GetI. Only the element is written; the dimension words stay as they are.
    void SetI(Grid<VarType::I32> g, int32_t i, int32_t j, int32_t x);
    float GetF(Grid<VarType::F32> g, int32_t i, int32_t j) const;
    void SetF(Grid<VarType::F32> g, int32_t i, int32_t j, float x);

private:
    // Does the copying for the Get overloads. T sets how many bytes are read, so it must fit the
    // kind of variable at that offset.
    template <typename T>
    T Read(uint32_t offset) const
    {
        T v;
        // memcpy works at any alignment and breaks no aliasing rule, as the buffer is plain bytes.
        std::memcpy(&v, m_Buffer + offset, sizeof v);
        return v;
    }
    template <typename T>
    void Write(uint32_t offset, const T& v)
    {
        std::memcpy(m_Buffer + offset, &v, sizeof v);
    }
    // Address of one array element, shared by the four grid accessors; row tells the runtime
    // whether the elements are integers or floats.
    uint8_t* Element2D(uint32_t offset, int16_t row, int32_t i, int32_t j) const;

    // Borrowed from the instance and not freed here, so a Vars object must not be kept past the
    // life of that buffer.
    uint8_t* m_Buffer = nullptr;
};

/// Checks the instance's model descriptor against kVarTable once per load
/// generation and model; a variable missing, moved, of another type or of
/// other dimensions, or a buffer smaller than kBufferSize, is fatal and the
/// report names it.
void CheckModelVars(const AI_tdst_Instance* instance);
/// The id a model's variables descriptor gives a variable name (the name in
/// a 30-byte field, zero-filled).
uint32_t VarNameId(const char* name);
}  // namespace hero
