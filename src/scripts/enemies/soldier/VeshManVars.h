/*
 * Gives compiled soldier code typed compile-time positions inside a byte buffer whose real shape
 * is set by the model's data. A constant joins an offset to a type and, for arrays, to dimensions,
 * and kVarTable lists the same constants again beside their names. That table serves two checks:
 * the static_asserts test it during the build, and CheckModelVars compares it with a loaded model.
 * Vars then binds the layout to one instance, using the same kBufferSize as both checks. An offset
 * cannot show that it is out of date, so the model has to be checked before the values mean
 * anything.
 */
#pragma once
// The soldier's variables: the layout of the VeshMan model's variable block,
// by byte offset and type, as every compiled soldier function reads it.
//
// The block starts with one reserved word; the variables follow it in block
// order without gaps, each as wide as its type (int, float and object
// reference 4 bytes, vector 12, message 52). Arrays are AI arrays: a
// dimension word (two for a two-dimensional array), then the elements,
// reached through AI_Array_GetElement1D/2D. Object references are the
// runtime's 32-bit handles (0 none, 1 and 2 the main actors).
//
// The sizes of four arrays are this program's: the time-factor steps
// (af_TimePulseDurations, af_TimePulseStarts) hold 6 like their factors,
// f_AllyTimes 20 like a_Allies, a_ShapeParts 6 parts of 4 bone numbers.
//
// The first run of a soldier function in each load generation checks the
// model's variables descriptor against kVarTable (CheckModelVars): a
// variable missing, moved or of another type or size ends in the fatal
// report naming it.

#include <cstdint>

#include "scripts/enemies/EnemyVars.h"

namespace enemy::soldier
{
// Start of the first variable, and the base from which the rest of the offsets add up. The
// reserved word is four bytes wide, so v_PushDir sits at 4 and not at 0; a different value here
// would disagree with the first row of the table.
constexpr uint32_t kReservedBytes = 4;
// Counts from the start of the block, so the reserved word is included. The last variable,
// f_RunMaxTurnSpeed, starts at 5516 and is four bytes wide, which gives 5516 + 4 = 5520. The
// number has to change together with the end of the table, since the packing assert, the Vars
// constructor and CheckModelVars rely on it.
constexpr uint32_t kBufferSize = 5520;

// ---------------------------------------------------------------- variables, in block order
inline constexpr Var<VarType::Vec> v_PushDir{4};
// The rule for a plain variable is that its offset equals the previous offset plus the previous
// width. v_PushDir starts at 4 and is a vector of 12 bytes, hence 16 here. The next one follows a
// 4-byte float, hence 20. Changing a width in the middle of the list would therefore move each
// variable after it.
inline constexpr Var<VarType::F32> f_AngleBand{16};
inline constexpr Var<VarType::I32> i_RiposteCount{20};
// Flags with the b_ prefix are declared as I32 and fill four bytes, so they must not be read or
// written as a one-byte C++ bool. This one is at 24 and the next variable at 28. Its position is
// also relied on outside the soldier, which is why it has an assert of its own below the table.
inline constexpr Var<VarType::I32> b_OrderedAttackRunning{24};
inline constexpr Var<VarType::F32> f_SetSwitchDelay{28};
inline constexpr Var<VarType::F32> f_LastRayTime{32};
// The offset of an array is that of its dimension word, not of its first element. Here the word is
// at 36 and message 0 at 40. The whole array takes 4 + 5 * 52 = 264 bytes, so the next variable
// starts at 36 + 264 = 300, the position of b_Dead that is asserted separately below.
inline constexpr Arr<VarType::Msg> a_CombatOrders{36, 5};
inline constexpr Var<VarType::I32> b_Dead{300};
inline constexpr Var<VarType::F32> f_SpeedRatio{304};
inline constexpr Var<VarType::F32> f_SwaySpeed{308};
inline constexpr Var<VarType::I32> i_ActivityState{312};
inline constexpr Var<VarType::F32> f_ReactionTime{316};
inline constexpr Var<VarType::F32> f_StrikeTime{320};
// Ten integers and the dimension word take 4 + 10 * 4 = 44 bytes, ending at 368. Counting from
// zero, the last valid element is 9. An element 10 would fall on byte 368, which is the dimension
// word of a_SweepHits, so an overrun here would damage the description of the next array and not
// just a value.
inline constexpr Arr<VarType::I32> a_HitList{324, 10};
inline constexpr Arr<VarType::Obj> a_SweepHits{368, 5};
inline constexpr Var<VarType::I32> i_BlockStreak{392};
// An object variable holds a 4-byte handle, not a C++ pointer. A 64-bit pointer stored here would
// run over into v_FallStartPos at 400. A test for no object is a comparison with handle 0.
inline constexpr Var<VarType::Obj> o_Target{396};
inline constexpr Var<VarType::Vec> v_FallStartPos{400};
// Widths are multiples of four and the block starts at 4, so offsets are multiples of four as
// well, but no more than that is promised. This vector is at 412, which is not a multiple of 8 or
// 16. Code that loads vectors with instructions needing 16-byte alignment has to copy the three
// floats out first.
inline constexpr Var<VarType::Vec> v_WallNormal{412};
inline constexpr Var<VarType::I32> i_StateFlags{424};
inline constexpr Var<VarType::I32> i_TeleportFxState{428};
inline constexpr Var<VarType::I32> b_DeathEffectsOn{432};
inline constexpr Var<VarType::F32> f_TimeFactor{436};
inline constexpr Var<VarType::Vec> v_TargetCell{440};
inline constexpr Var<VarType::F32> f_ContactTime{452};
inline constexpr Var<VarType::F32> f_PlacementCos{456};
inline constexpr Var<VarType::I32> i_HurtSource{460};
inline constexpr Var<VarType::I32> i_GuardState{464};
inline constexpr Var<VarType::I32> b_CounterReady{468};
inline constexpr Var<VarType::I32> i_OrderCount{472};
inline constexpr Var<VarType::I32> i_NetLinkFlags{476};
inline constexpr Var<VarType::I32> i_OrderTransition{480};
inline constexpr Var<VarType::I32> i_FreqActionItem{484};
inline constexpr Var<VarType::I32> i_TimePulseCount{488};
inline constexpr Var<VarType::F32> f_RadialBand{492};
inline constexpr Var<VarType::I32> i_HurtBreakKind{496};
inline constexpr Var<VarType::F32> f_HurtStrength{500};
inline constexpr Var<VarType::F32> f_AttackFactor{504};
// The current behavior and the two earlier ones are three separate integers, at 508, 660 and 1092.
// They do not form an array, so moving the values along takes three named accesses, oldest first:
// i_PrevPrevBehavior has to receive i_PrevBehavior before that one is overwritten.
inline constexpr Var<VarType::I32> i_Behavior{508};
inline constexpr Var<VarType::Vec> v_WallPoint{512};
inline constexpr Var<VarType::F32> f_LastGroundTime{524};
inline constexpr Var<VarType::I32> b_OnNetLink{528};
inline constexpr Var<VarType::I32> b_ReleasedFromSpawner{532};
inline constexpr Var<VarType::F32> f_DeathTime{536};
inline constexpr Var<VarType::F32> f_CounterRollStep{540};
inline constexpr Var<VarType::F32> f_IdleChangeTime{544};
inline constexpr Var<VarType::I32> b_ItemTurnFlag{548};
inline constexpr Var<VarType::I32> b_TouchingTarget{552};
inline constexpr Var<VarType::Vec> v_HeadScreenPos{556};
inline constexpr Var<VarType::I32> b_TeleportChanceOff{568};
inline constexpr Var<VarType::F32> f_ProximityWeight{572};
inline constexpr Var<VarType::I32> i_AttackerRank{576};
inline constexpr Var<VarType::I32> b_OrderedAttackOver{580};
inline constexpr Var<VarType::I32> b_Behavior51Started{584};
inline constexpr Var<VarType::Vec> v_LookAtPos{588};
inline constexpr Var<VarType::F32> f_AnimTargetFreq{600};
inline constexpr Var<VarType::F32> f_SwayOffset{604};
inline constexpr Var<VarType::F32> f_PulseTime{608};
inline constexpr Var<VarType::Vec> v_DirToAttacker{612};
// Six weapon arrays share the length 3: this one, a_WeaponEffectState, a_WeaponStateTime,
// a_WeaponObjects, a_WeaponChannels and a_WeaponTemplates. They lie far apart in the block, so the
// length must be kept equal by hand if they are walked with one index. Element 1 is at 624 + 4 + 4
// = 632 here. An index of 3 would reach 640, which is i_GuardChainCount.
inline constexpr Arr<VarType::I32> a_WeaponActive{624, 3};
inline constexpr Var<VarType::I32> i_GuardChainCount{640};
inline constexpr Var<VarType::Vec> v_FaceDir{644};
inline constexpr Var<VarType::F32> f_TurnTime{656};
inline constexpr Var<VarType::I32> i_PrevBehavior{660};
inline constexpr Var<VarType::F32> f_AirTime{664};
inline constexpr Var<VarType::I32> i_AttackKey{668};
inline constexpr Var<VarType::F32> f_AnimFreq{672};
inline constexpr Var<VarType::F32> f_PushRamp{676};
inline constexpr Var<VarType::I32> i_HurtAttackType{680};
inline constexpr Var<VarType::F32> f_GuardRollTime{684};
inline constexpr Var<VarType::I32> b_WasHurt{688};
inline constexpr Var<VarType::F32> f_TurnAccel{692};
// A message is a block of 52 bytes, or 13 words, stored in place and not through a reference. The
// next order takes 696 to 747 and the active one starts right behind it at 748. Moving an order
// from one variable to another means copying the full 52 bytes; copying fewer leaves a mixture of
// two orders.
inline constexpr Var<VarType::Msg> msg_NextOrder{696};
inline constexpr Var<VarType::Msg> msg_ActiveOrder{748};
inline constexpr Var<VarType::F32> f_RecallTime{800};
inline constexpr Var<VarType::I32> b_TeleportRequested{804};
// Durations, starts and factors of the time pulses are three parallel arrays of 6 floats, not one
// array of records. Step 3 is spread over 808 + 4 + 12 = 824 here, 1048 in af_TimePulseStarts and
// 1316 in af_TimePulseFactors. Code that removes or shifts a step has to do so in the three arrays
// alike, or the values of different steps get mixed.
inline constexpr Arr<VarType::F32> af_TimePulseDurations{808, 6};
inline constexpr Var<VarType::I32> b_FollowingPath{836};
inline constexpr Var<VarType::I32> i_ReactionKind{840};
inline constexpr Var<VarType::I32> i_SliceStep{844};
inline constexpr Var<VarType::I32> i_HurtGuardKind{848};
inline constexpr Var<VarType::I32> i_HurtKind{852};
inline constexpr Var<VarType::F32> f_LastHitTime{856};
inline constexpr Var<VarType::F32> f_LastBlockTime{860};
inline constexpr Var<VarType::F32> f_GuardStateTime{864};
inline constexpr Var<VarType::I32> i_CollisionReportOptions{868};
inline constexpr Var<VarType::I32> i_ExtraLife{872};
// This message does not follow the other two orders. msg_ActiveOrder is at 748 and ends at 800,
// while this one starts at 876 with unrelated variables between them. Stepping from one order to
// the next by 52 bytes works from msg_NextOrder to msg_ActiveOrder and fails after that.
inline constexpr Var<VarType::Msg> msg_PrevOrder{876};
inline constexpr Var<VarType::I32> b_PushPending{928};
inline constexpr Var<VarType::I32> b_DownEffectPending{932};
inline constexpr Var<VarType::F32> f_TeleportRequestTime{936};
inline constexpr Var<VarType::F32> f_DeathEffectTime{940};
// The glow slots keep their states here as integers and their times in af_GlowSlotTimes as floats,
// with 6 entries in both. Slot 2 has its state at 944 + 4 + 8 = 956 and its time at 1272 + 4 + 8 =
// 1284. The lengths are declared apart, so they have to be kept the same.
inline constexpr Arr<VarType::I32> a_GlowSlotStates{944, 6};
inline constexpr Var<VarType::F32> f_LayoutSignedDist{972};
inline constexpr Var<VarType::F32> f_TargetDist{976};
inline constexpr Var<VarType::F32> f_ReactionStamp{980};
// In spite of its i_ prefix this is an array of 5 integers, not a single one. Reading byte 984 as
// an integer would return the dimension word; the first state is at 988. The array takes 24 bytes,
// which puts i_SituationBonus at 1008.
inline constexpr Arr<VarType::I32> i_AttackerStates{984, 5};
inline constexpr Var<VarType::I32> i_SituationBonus{1008};
inline constexpr Var<VarType::I32> b_OrderedAttackInterrupted{1012};
inline constexpr Var<VarType::F32> f_CounterTime{1016};
inline constexpr Var<VarType::I32> i_AttackKey2{1020};
inline constexpr Var<VarType::F32> f_AnimBaseFreq{1024};
inline constexpr Var<VarType::F32> f_BeamFlashStart{1028};
inline constexpr Arr<VarType::F32> af_TimePulseStarts{1032, 6};
inline constexpr Var<VarType::Obj> o_ContactObject{1060};
inline constexpr Var<VarType::I32> i_AttackCount{1064};
inline constexpr Var<VarType::Vec> v_AvgToTarget{1068};
inline constexpr Var<VarType::I32> i_MoveFlags{1080};
inline constexpr Var<VarType::Obj> o_Attacker{1084};
inline constexpr Var<VarType::I32> b_SecondActionSet{1088};
inline constexpr Var<VarType::I32> i_PrevPrevBehavior{1092};
// Declared as a float although the name reads like a yes or no. The type must stay F32: a float
// 1.0 read as an integer gives 1065353216 and not 1, so a comparison with an integer 1 would fail.
// f_DesintegrateOnDeath is in the same position.
inline constexpr Var<VarType::F32> f_AltDeath{1096};
inline constexpr Var<VarType::I32> b_GroundMaterial53{1100};
inline constexpr Var<VarType::F32> f_LayoutOffset{1104};
inline constexpr Var<VarType::F32> f_TargetHeightGap{1108};
inline constexpr Var<VarType::I32> i_StaggerCount{1112};
inline constexpr Var<VarType::F32> f_CounterRoll{1116};
inline constexpr Var<VarType::I32> i_LastAttack{1120};
inline constexpr Var<VarType::I32> b_TargetSearchDone{1124};
inline constexpr Var<VarType::I32> i_CombatMode{1128};
inline constexpr Var<VarType::I32> i_BehaviorId{1132};
inline constexpr Var<VarType::I32> i_BehaviorClass{1136};
inline constexpr Var<VarType::Vec> v_ContactPoint{1140};
inline constexpr Var<VarType::Vec> v_ContactNormal{1152};
inline constexpr Var<VarType::Vec> v_AttackerPos{1164};
inline constexpr Var<VarType::I32> i_HurtDirection{1176};
inline constexpr Var<VarType::I32> i_CounterCount{1180};
inline constexpr Var<VarType::F32> f_BlockBonus{1184};
inline constexpr Var<VarType::F32> f_BlockAccumulator{1188};
inline constexpr Var<VarType::F32> f_Action50Time{1192};
inline constexpr Var<VarType::I32> i_PrevStateFlags{1196};
inline constexpr Var<VarType::F32> f_NetLinkTime{1200};
inline constexpr Var<VarType::F32> f_PushSpeed{1204};
inline constexpr Var<VarType::I32> i_LayoutIndex{1208};
inline constexpr Var<VarType::I32> b_Frozen{1212};
inline constexpr Arr<VarType::I32> a_WeaponEffectState{1216, 3};
inline constexpr Var<VarType::F32> f_SetSwitchTime{1232};
inline constexpr Var<VarType::F32> f_SightGap{1236};
inline constexpr Var<VarType::Vec> v_WantedSight{1240};
inline constexpr Var<VarType::I32> i_Life{1252};
inline constexpr Var<VarType::I32> b_OrderChanged{1256};
inline constexpr Var<VarType::I32> b_CinematicEndRequest{1260};
inline constexpr Var<VarType::F32> f_PushDuration{1264};
inline constexpr Var<VarType::F32> f_TeleportFxTime{1268};
inline constexpr Arr<VarType::F32> af_GlowSlotTimes{1272, 6};
// The six factors fix the length of the other two time pulse arrays. They take 4 + 6 * 4 = 28
// bytes, from 1300 up to v_PlacementCross at 1328. They start where af_GlowSlotTimes ends, so an
// index of 6 in the glow times would hit the dimension word of this array.
inline constexpr Arr<VarType::F32> af_TimePulseFactors{1300, 6};
inline constexpr Var<VarType::Vec> v_PlacementCross{1328};
inline constexpr Var<VarType::F32> f_LayoutAngleRatio{1340};
// The element type is float here, while a_WeaponActive and a_WeaponEffectState hold integers. The
// a_ prefix does not tell which. Both types are four bytes wide, so a wrong one would leave the
// offsets correct and give wrong values; the type has to be compared on its own, as CheckModelVars
// does.
inline constexpr Arr<VarType::F32> a_WeaponStateTime{1344, 3};
inline constexpr Var<VarType::I32> b_GuardReady{1360};
inline constexpr Var<VarType::F32> f_CounterCheckTime{1364};
inline constexpr Var<VarType::I32> b_TargetSettled{1368};
inline constexpr Var<VarType::Vec> v_Destination{1372};
inline constexpr Var<VarType::I32> b_DropOldOrders{1384};
inline constexpr Var<VarType::I32> b_WeaponHitTaken{1388};
inline constexpr Var<VarType::Vec> v_TargetCellPrev{1392};
inline constexpr Var<VarType::F32> f_LayoutRadialGap{1404};
inline constexpr Var<VarType::I32> i_HurtExtraFlags{1408};
inline constexpr Var<VarType::I32> i_HurtBreak{1412};
inline constexpr Var<VarType::Obj> o_NewTarget{1416};
inline constexpr Var<VarType::F32> f_FrontContactTime{1420};
inline constexpr Var<VarType::F32> f_WakeTime{1424};
inline constexpr Var<VarType::I32> b_TrackDone{1428};
inline constexpr Var<VarType::F32> f_WallContactTime{1432};
// A single message variable, stored in place like the orders. It occupies 1436 to 1487, and the
// vector after it starts at 1436 + 52 = 1488. Treating it as a pair of vectors would cover just 24
// of its 52 bytes.
inline constexpr Var<VarType::Msg> msg_TwoPositions{1436};
inline constexpr Var<VarType::Vec> v_LookAtPoint{1488};
inline constexpr Var<VarType::I32> i_LookAtMode{1500};
inline constexpr Var<VarType::I32> i_TargetAttackStatus{1504};
inline constexpr Var<VarType::I32> i_ActionEntryFlags{1508};
inline constexpr Var<VarType::I32> b_ScaleAnimSpeed{1512};
inline constexpr Var<VarType::I32> b_Recalled{1516};
inline constexpr Var<VarType::I32> i_PathIndex{1520};
inline constexpr Var<VarType::F32> f_StillSince{1524};
inline constexpr Var<VarType::F32> f_AvgTargetDist{1528};
inline constexpr Var<VarType::Vec> v_AvgTargetSpeed{1532};
inline constexpr Var<VarType::F32> f_SituationBonus2{1544};
inline constexpr Var<VarType::I32> i_EnemyHitCount{1548};
inline constexpr Var<VarType::I32> i_NewOrder{1552};
inline constexpr Var<VarType::Obj> o_NetNode{1556};
inline constexpr Var<VarType::I32> b_InCinematic{1560};
inline constexpr Var<VarType::I32> i_FreqAction{1564};
inline constexpr Var<VarType::Vec> v_LastFreeCellPos{1568};
inline constexpr Var<VarType::Vec> v_TargetPos{1580};
// Permissions for order kinds are single flags scattered through the block, so a kind cannot be
// turned into an offset by arithmetic. Kind 1 is at 5004, kind 2 here at 1592, kind 3 at 1596,
// kind 4 at 2404, kind 5 at 4652 and kind 7 at 1696. The table has no flag for kind 6, so code
// that selects by kind needs a case for it.
inline constexpr Var<VarType::I32> b_OrderKind2Allowed{1592};
inline constexpr Var<VarType::I32> b_OrderKind3Allowed{1596};
inline constexpr Var<VarType::I32> i_CinematicAction{1600};
inline constexpr Var<VarType::F32> f_LongRangeMin{1604};
inline constexpr Var<VarType::F32> f_CloseRange{1608};
inline constexpr Var<VarType::I32> b_TeleportAttack{1612};
inline constexpr Var<VarType::I32> b_GuardBroken{1616};
inline constexpr Var<VarType::I32> i_CombatOptions{1620};
inline constexpr Var<VarType::I32> i_CounterMax{1624};
inline constexpr Var<VarType::I32> b_UsesLife{1628};
inline constexpr Var<VarType::F32> f_WallBehindDist{1632};
inline constexpr Var<VarType::I32> b_FreezeEffect{1636};
inline constexpr Var<VarType::I32> b_CanTeleport{1640};
inline constexpr Var<VarType::F32> f_BaseMaxTurnSpeed{1644};
inline constexpr Var<VarType::F32> f_ErrorRepeatTime{1648};
inline constexpr Var<VarType::Obj> o_Spawner{1652};
// A second option word, not the upper half of i_CombatOptions. The first is at 1620 and this one
// at 1656, so they cannot be read together as one 64-bit value, and a bit number has a meaning
// just in combination with the word it belongs to.
inline constexpr Var<VarType::I32> i_CombatOptions2{1656};
inline constexpr Var<VarType::F32> f_CinematicFreq{1660};
inline constexpr Var<VarType::I32> b_HitEveryone{1664};
inline constexpr Var<VarType::F32> f_DesintegrationLead{1668};
inline constexpr Var<VarType::I32> b_DeathColumnFollows{1672};
inline constexpr Var<VarType::F32> f_VanishDuration{1676};
inline constexpr Var<VarType::Vec> v_TargetSight{1680};
inline constexpr Var<VarType::Obj> o_HeadBone{1692};
inline constexpr Var<VarType::I32> b_OrderKind7Allowed{1696};
inline constexpr Var<VarType::I32> b_CinematicStarted{1700};
inline constexpr Var<VarType::I32> i_RegisteredActionCount{1704};
inline constexpr Var<VarType::I32> b_BlendSide{1708};
inline constexpr Var<VarType::I32> i_BackBonus{1712};
inline constexpr Var<VarType::I32> b_SliceReady{1716};
inline constexpr Var<VarType::I32> b_KeepActiveOnDeath{1720};
inline constexpr Var<VarType::I32> i_PathCell{1724};
inline constexpr Var<VarType::Obj> o_DeathEffect{1728};
inline constexpr Var<VarType::Obj> o_TeleportFxMarker{1732};
inline constexpr Var<VarType::I32> i_ResumeAction{1736};
inline constexpr Var<VarType::F32> f_AttackMaxDz{1740};
inline constexpr Var<VarType::F32> f_BackBonus2{1744};
inline constexpr Var<VarType::I32> i_HitCountLimit{1748};
inline constexpr Var<VarType::I32> i_SideBonus{1752};
inline constexpr Var<VarType::I32> b_WeaponsOut{1756};
inline constexpr Arr<VarType::Obj> a_WeaponObjects{1760, 3};
inline constexpr Var<VarType::Obj> o_SliceCut{1776};
// A two-dimensional array has two dimension words, so its elements start 8 bytes after the offset
// and not 4. The size is 8 + 2 * 11 * 4 = 96, which leads from 1780 to v_WallBehindPoint at 1876.
// With the dimensions swapped to 11 by 2 the size would still be 96, so the offsets that follow
// cannot reveal such a mistake. The order 2, 11 has to be kept in index expressions too.
inline constexpr Grid<VarType::I32> a_AttackHistory{1780, 2, 11};
inline constexpr Var<VarType::Vec> v_WallBehindPoint{1876};
inline constexpr Var<VarType::I32> b_HasDesintegration{1888};
inline constexpr Var<VarType::Obj> o_DeathExtraTemplate{1892};
inline constexpr Var<VarType::Obj> o_SliceBeam{1896};
inline constexpr Var<VarType::I32> b_TeleportFxOn{1900};
inline constexpr Var<VarType::F32> f_CloseTurnAccel{1904};
inline constexpr Var<VarType::I32> i_SoldierClass{1908};
inline constexpr Var<VarType::I32> b_Engaged{1912};
inline constexpr Var<VarType::Vec> v_ToTargetFlat{1916};
inline constexpr Var<VarType::I32> b_NoLifeLoss{1928};
inline constexpr Var<VarType::F32> f_SavedFreq{1932};
inline constexpr Var<VarType::F32> f_Action50Chance{1936};
inline constexpr Var<VarType::F32> f_SideBonus2{1940};
inline constexpr Var<VarType::I32> b_DebugDraw{1944};
inline constexpr Var<VarType::Vec> v_Pos{1948};
inline constexpr Var<VarType::I32> i_HeadBoneChannel{1960};
// An array of 20 floats in spite of the f_ prefix. It runs parallel to a_Allies and a_AllyFlags,
// so one index stands for one ally in the three arrays: ally 5 has its time at 1964 + 4 + 20 =
// 1988, its handle at 3680 and its flag at 5152. If an entry moves in the list of allies, the
// other two have to move with it.
inline constexpr Arr<VarType::F32> f_AllyTimes{1964, 20};
inline constexpr Var<VarType::F32> f_MaxTurnSpeed{2048};
// Attacks are described by five arrays of 10: the ranges, af_AttackHoldTimes, ai_AttackFlags,
// ai_AttackActions and a_AttackFollowUps. Attack 4 has its range at 2052 + 4 + 16 = 2072 and its
// action at 4660 + 4 + 16 = 4680. Valid indices are 0 to 9; an index of 10 here would land on
// 2096, the dimension word of the hold times.
inline constexpr Arr<VarType::F32> af_AttackRanges{2052, 10};
inline constexpr Arr<VarType::F32> af_AttackHoldTimes{2096, 10};
inline constexpr Var<VarType::F32> f_BlockBase{2140};
inline constexpr Var<VarType::F32> f_GuardRollPeriod{2144};
inline constexpr Var<VarType::I32> i_RiposteMax{2148};
inline constexpr Var<VarType::I32> b_GridMarked{2152};
inline constexpr Arr<VarType::I32> ai_ExtraVisualChannels{2156, 5};
// Six parts with four bone numbers each, after two dimension words: 8 + 6 * 4 * 4 = 104 bytes,
// from 2180 to 2284. The first index selects the part and runs to 5, the second selects the bone
// number and runs to 3. A layout of 4 by 6 would have the same size, so the dimensions need
// checking and not just the total.
inline constexpr Grid<VarType::I32> a_ShapeParts{2180, 6, 4};
inline constexpr Var<VarType::F32> f_AttackMaxTurnSpeed{2284};
inline constexpr Var<VarType::F32> f_CloseMaxTurnSpeed{2288};
inline constexpr Var<VarType::F32> f_SpeedBoost{2292};
inline constexpr Var<VarType::I32> b_Message111{2296};
inline constexpr Var<VarType::Obj> o_Self{2300};
inline constexpr Var<VarType::I32> i_RecallKey{2304};
inline constexpr Var<VarType::F32> f_CinematicStartTime{2308};
inline constexpr Var<VarType::I32> i_CinematicStartAction{2312};
inline constexpr Arr<VarType::I32> ai_AttackFlags{2316, 10};
inline constexpr Var<VarType::F32> f_BlockCooldown{2360};
inline constexpr Var<VarType::F32> f_HitRecoverTime{2364};
inline constexpr Var<VarType::I32> i_GuardChainMax{2368};
inline constexpr Var<VarType::F32> f_BackFactor{2372};
inline constexpr Var<VarType::Obj> o_SliceTemplate{2376};
inline constexpr Var<VarType::I32> b_ContactSuspended{2380};
inline constexpr Var<VarType::F32> f_GroundBehindDist{2384};
inline constexpr Var<VarType::I32> b_AttackWeaponEffect{2388};
inline constexpr Var<VarType::I32> b_HasGlowSlots{2392};
inline constexpr Var<VarType::F32> f_AttackTurnAccel{2396};
inline constexpr Var<VarType::I32> b_NearObstacle{2400};
inline constexpr Var<VarType::I32> b_OrderKind4Allowed{2404};
inline constexpr Var<VarType::F32> f_AbsSpeedY{2408};
inline constexpr Var<VarType::I32> b_CinematicMessage{2412};
inline constexpr Var<VarType::I32> i_LifeMax{2416};
inline constexpr Var<VarType::F32> f_Action50Interval{2420};
// Three action numbers behind a dimension word, 16 bytes in total, which gives f_CounterInterval
// its offset of 2440. The length 3 matches the weapon arrays by number, but changing one of them
// gives no reason to change the other.
inline constexpr Arr<VarType::I32> ai_IdleActions{2424, 3};
inline constexpr Var<VarType::F32> f_CounterInterval{2440};
inline constexpr Var<VarType::F32> f_SideFactor{2444};
// The largest array of the block, with room for 100 points: 4 + 100 * 12 = 1204 bytes, ending at
// 3652. Point 7 is at 2448 + 4 + 7 * 12 = 2536. A path that is written here has to be cut off at
// 100 points, because a point 100 would overwrite i_ActorType and the start of a_Allies.
inline constexpr Arr<VarType::Vec> av_Path{2448, 100};
inline constexpr Var<VarType::I32> i_ActorType{3652};
// Holds handles and not the allies themselves, so copying an entry copies a reference of four
// bytes. The 20 entries set the length for f_AllyTimes and a_AllyFlags. The array takes 84 bytes
// and ends where ai_RegisteredActions begins, at 3740.
inline constexpr Arr<VarType::Obj> a_Allies{3656, 20};
// Room for 220 action numbers, 4 + 220 * 4 = 884 bytes. The fixed length is a capacity, while
// i_RegisteredActionCount is a separate variable at 1704. An index has to stay below 220 whatever
// that count says; element 220 would be at 4624, which is the float f_OrderWeight.
inline constexpr Arr<VarType::I32> ai_RegisteredActions{3740, 220};
inline constexpr Var<VarType::F32> f_OrderWeight{4624};
inline constexpr Var<VarType::I32> b_DieForGood{4628};
inline constexpr Var<VarType::I32> b_GridRestore{4632};
inline constexpr Var<VarType::I32> b_GroundBehind{4636};
// The three particle values are single floats and do not lie in the order of their numbers: value
// 2 comes first at 4640, value 3 is at 4728 and value 1 at 5092. They have to be passed on by
// name; stepping four bytes from this one leads to the flag b_ScreenPulse.
inline constexpr Var<VarType::F32> f_DeathParticleValue2{4640};
inline constexpr Var<VarType::I32> b_ScreenPulse{4644};
inline constexpr Var<VarType::F32> f_ReappearDuration{4648};
inline constexpr Var<VarType::I32> b_OrderKind5Allowed{4652};
inline constexpr Var<VarType::F32> f_TurnSpeed{4656};
inline constexpr Arr<VarType::I32> ai_AttackActions{4660, 10};
inline constexpr Var<VarType::F32> f_MaxAttackRange{4704};
inline constexpr Var<VarType::F32> f_AttackStrength{4708};
inline constexpr Var<VarType::I32> b_AllowShatter{4712};
inline constexpr Var<VarType::I32> b_EscapeRight{4716};
inline constexpr Var<VarType::F32> f_FreezeTime{4720};
inline constexpr Var<VarType::Obj> o_AttachedObject{4724};
inline constexpr Var<VarType::F32> f_DeathParticleValue3{4728};
inline constexpr Var<VarType::F32> f_DeathEffectHold{4732};
inline constexpr Var<VarType::Vec> v_DirToTarget{4736};
inline constexpr Var<VarType::I32> i_TargetSituation{4748};
inline constexpr Var<VarType::F32> f_AnimMaxRatio{4752};
inline constexpr Var<VarType::F32> f_FrontBonus2{4756};
// Five vector samples behind one dimension word, 4 + 5 * 12 = 64 bytes. Sample 4 starts at 4760 +
// 4 + 48 = 4812 and ends at 4824, exactly where i_CellHere begins. av_ToTargetHistory has the same
// length and shape at 5020, but its own storage.
inline constexpr Arr<VarType::Vec> av_TargetSpeedHistory{4760, 5};
// The cells around the soldier are five separate integers and not a run in memory. Front, back and
// left follow one another at 4976, 4980 and 4984, but this one is at 4824 and the right one at
// 5264. The word after i_CellLeft is i_GlowSlotFirst, so a loop over neighbouring words would take
// a slot number for a cell.
inline constexpr Var<VarType::I32> i_CellHere{4824};
inline constexpr Var<VarType::Obj> o_SparkGenerator{4828};
// 25 bone numbers and the dimension word take 104 bytes, from 4832 to 4936. The length is odd, so
// it cannot be split into complete pairs; code that reads the list must take its meaning from its
// users and not assume two numbers per entry.
inline constexpr Arr<VarType::I32> ai_SwapBones{4832, 25};
inline constexpr Var<VarType::F32> f_BaseTurnAccel{4936};
inline constexpr Var<VarType::Obj> o_BodyBone{4940};
inline constexpr Var<VarType::F32> f_DesintegrateOnDeath{4944};
inline constexpr Var<VarType::F32> f_Action41Chance{4948};
inline constexpr Var<VarType::F32> f_AttackMinDz{4952};
inline constexpr Var<VarType::I32> i_FrontBonus{4956};
// Three plain integers in a row, without a dimension word in front. They look like an array of 3
// but must not be declared as one: that would take 16 bytes instead of 12 and push
// i_GridRestoreValue from 4972 to 4976, together with the variables after it.
inline constexpr Var<VarType::I32> i_SinceKind0{4960};
inline constexpr Var<VarType::I32> i_SinceKind1{4964};
inline constexpr Var<VarType::I32> i_SinceKind2{4968};
inline constexpr Var<VarType::I32> i_GridRestoreValue{4972};
inline constexpr Var<VarType::I32> i_CellFront{4976};
inline constexpr Var<VarType::I32> i_CellBack{4980};
inline constexpr Var<VarType::I32> i_CellLeft{4984};
inline constexpr Var<VarType::I32> i_GlowSlotFirst{4988};
inline constexpr Var<VarType::Vec> v_ToTarget{4992};
inline constexpr Var<VarType::I32> b_OrderKind1Allowed{5004};
inline constexpr Var<VarType::I32> b_HasSecondActionSet{5008};
inline constexpr Var<VarType::F32> f_CounterCheckInterval{5012};
inline constexpr Var<VarType::I32> i_GuardBreakBlocks{5016};
inline constexpr Arr<VarType::Vec> av_ToTargetHistory{5020, 5};
inline constexpr Var<VarType::I32> b_WeaponEffects{5084};
inline constexpr Var<VarType::I32> i_GlowSlotLast{5088};
inline constexpr Var<VarType::F32> f_DeathParticleValue1{5092};
inline constexpr Var<VarType::Obj> o_DeathTemplate{5096};
inline constexpr Var<VarType::Obj> o_DeathGlow{5100};
inline constexpr Arr<VarType::Obj> a_BloodObjects{5104, 3};
inline constexpr Var<VarType::I32> i_Rank{5120};
inline constexpr Var<VarType::I32> b_AllyScanNow{5124};
// Flags of the allies as 4-byte integers, one word per entry, not packed into bits. The length 20
// follows a_Allies. The end, 5128 + 84 = 5212, is the start of b_AllyOverlap, a single flag that
// is not part of the array.
inline constexpr Arr<VarType::I32> a_AllyFlags{5128, 20};
inline constexpr Var<VarType::I32> b_AllyOverlap{5212};
inline constexpr Var<VarType::F32> f_AllyOverlapTime{5216};
inline constexpr Var<VarType::I32> i_ExtraLifeMax{5220};
inline constexpr Var<VarType::F32> f_AttackChance{5224};
inline constexpr Var<VarType::I32> b_FallMovesAllowed{5228};
inline constexpr Var<VarType::F32> f_AttackReachMargin{5232};
inline constexpr Var<VarType::Obj> o_SlicePartner{5236};
inline constexpr Var<VarType::Vec> v_PlacementPoint{5240};
inline constexpr Var<VarType::Vec> v_GridCellPos{5252};
inline constexpr Var<VarType::I32> i_CellRight{5264};
inline constexpr Var<VarType::I32> b_WallBehind{5268};
inline constexpr Var<VarType::F32> f_DesintegrationTail{5272};
inline constexpr Var<VarType::Obj> o_DeathExtra{5276};
inline constexpr Var<VarType::I32> i_TeleportAttackKind{5280};
inline constexpr Var<VarType::F32> f_RunTurnAccel{5284};
inline constexpr Var<VarType::F32> f_ZoneFloor{5288};
inline constexpr Var<VarType::Vec> v_CinematicPos{5292};
inline constexpr Var<VarType::I32> i_AllyCount{5304};
inline constexpr Var<VarType::F32> f_FrontFactor{5308};
inline constexpr Var<VarType::I32> b_Action96Allowed{5312};
inline constexpr Var<VarType::Vec> v_SpawnPos{5316};
inline constexpr Var<VarType::I32> b_EscapeLeft{5328};
inline constexpr Var<VarType::Vec> v_GroundBehindPoint{5332};
inline constexpr Var<VarType::Obj> o_DeathParticles{5344};
inline constexpr Var<VarType::Vec> v_Sight{5348};
inline constexpr Var<VarType::Vec> v_DirFromTarget{5360};
inline constexpr Var<VarType::F32> f_ZoneCeiling{5372};
// The last of the five arrays with 10 entries per attack. It takes 44 bytes, from 5376 to
// a_WeaponChannels at 5420. The attack arrays are far apart, so adding an eleventh attack would
// lengthen five places and shift almost the whole block behind the first of them; the model's own
// descriptor would have to change in the same way.
inline constexpr Arr<VarType::I32> a_AttackFollowUps{5376, 10};
inline constexpr Arr<VarType::I32> a_WeaponChannels{5420, 3};
inline constexpr Var<VarType::Obj> o_DeathColumn{5436};
inline constexpr Var<VarType::F32> f_TeleportChance{5440};
inline constexpr Var<VarType::F32> f_TurnBlend{5444};
// Vectors between soldier and target are stored values in separate places, not views of one
// another. This one is at 5448, v_UnitFromTarget at 5460, v_DirFromTarget at 5360 and v_ToTarget
// at 4992. Writing one leaves the others as they were, so code that changes one has to consider
// whether the rest still fit.
inline constexpr Var<VarType::Vec> v_FromTarget{5448};
inline constexpr Var<VarType::Vec> v_UnitFromTarget{5460};
inline constexpr Var<VarType::Obj> o_HitPoint{5472};
inline constexpr Var<VarType::I32> b_LongRangeBlock{5476};
inline constexpr Var<VarType::I32> i_SpawnExtraFlags{5480};
inline constexpr Var<VarType::F32> f_CounterRollBase{5484};
inline constexpr Var<VarType::I32> i_BlockOnHits{5488};
inline constexpr Var<VarType::I32> i_StaggerMax{5492};
// Handles again, 3 entries as in the other weapon arrays. The entries are at 5500, 5504 and 5508,
// and f_DeathDuration follows at 5512. a_WeaponObjects at 1760 has the same type and length, so
// mixing up the two would compile without complaint.
inline constexpr Arr<VarType::Obj> a_WeaponTemplates{5496, 3};
inline constexpr Var<VarType::F32> f_DeathDuration{5512};
// The end of the block. A variable added behind this one would start at 5520 and need a larger
// kBufferSize, a row in the table, a new row count and a model whose descriptor has it as well.
inline constexpr Var<VarType::F32> f_RunMaxTurnSpeed{5516};

// ---------------------------------------------------------------- the layout as a table
inline constexpr VarRow kVarTable[] = {
    Row(v_PushDir, "v_PushDir"),
    Row(f_AngleBand, "f_AngleBand"),
    Row(i_RiposteCount, "i_RiposteCount"),
    Row(b_OrderedAttackRunning, "b_OrderedAttackRunning"),
    Row(f_SetSwitchDelay, "f_SetSwitchDelay"),
    Row(f_LastRayTime, "f_LastRayTime"),
    Row(a_CombatOrders, "a_CombatOrders"),
    Row(b_Dead, "b_Dead"),
    Row(f_SpeedRatio, "f_SpeedRatio"),
    Row(f_SwaySpeed, "f_SwaySpeed"),
    Row(i_ActivityState, "i_ActivityState"),
    Row(f_ReactionTime, "f_ReactionTime"),
    Row(f_StrikeTime, "f_StrikeTime"),
    Row(a_HitList, "a_HitList"),
    Row(a_SweepHits, "a_SweepHits"),
    Row(i_BlockStreak, "i_BlockStreak"),
    Row(o_Target, "o_Target"),
    Row(v_FallStartPos, "v_FallStartPos"),
    Row(v_WallNormal, "v_WallNormal"),
    Row(i_StateFlags, "i_StateFlags"),
    Row(i_TeleportFxState, "i_TeleportFxState"),
    Row(b_DeathEffectsOn, "b_DeathEffectsOn"),
    Row(f_TimeFactor, "f_TimeFactor"),
    Row(v_TargetCell, "v_TargetCell"),
    Row(f_ContactTime, "f_ContactTime"),
    Row(f_PlacementCos, "f_PlacementCos"),
    Row(i_HurtSource, "i_HurtSource"),
    Row(i_GuardState, "i_GuardState"),
    Row(b_CounterReady, "b_CounterReady"),
    Row(i_OrderCount, "i_OrderCount"),
    Row(i_NetLinkFlags, "i_NetLinkFlags"),
    Row(i_OrderTransition, "i_OrderTransition"),
    Row(i_FreqActionItem, "i_FreqActionItem"),
    Row(i_TimePulseCount, "i_TimePulseCount"),
    Row(f_RadialBand, "f_RadialBand"),
    Row(i_HurtBreakKind, "i_HurtBreakKind"),
    Row(f_HurtStrength, "f_HurtStrength"),
    Row(f_AttackFactor, "f_AttackFactor"),
    Row(i_Behavior, "i_Behavior"),
    Row(v_WallPoint, "v_WallPoint"),
    Row(f_LastGroundTime, "f_LastGroundTime"),
    Row(b_OnNetLink, "b_OnNetLink"),
    Row(b_ReleasedFromSpawner, "b_ReleasedFromSpawner"),
    Row(f_DeathTime, "f_DeathTime"),
    Row(f_CounterRollStep, "f_CounterRollStep"),
    Row(f_IdleChangeTime, "f_IdleChangeTime"),
    Row(b_ItemTurnFlag, "b_ItemTurnFlag"),
    Row(b_TouchingTarget, "b_TouchingTarget"),
    Row(v_HeadScreenPos, "v_HeadScreenPos"),
    Row(b_TeleportChanceOff, "b_TeleportChanceOff"),
    Row(f_ProximityWeight, "f_ProximityWeight"),
    Row(i_AttackerRank, "i_AttackerRank"),
    Row(b_OrderedAttackOver, "b_OrderedAttackOver"),
    Row(b_Behavior51Started, "b_Behavior51Started"),
    Row(v_LookAtPos, "v_LookAtPos"),
    Row(f_AnimTargetFreq, "f_AnimTargetFreq"),
    Row(f_SwayOffset, "f_SwayOffset"),
    Row(f_PulseTime, "f_PulseTime"),
    Row(v_DirToAttacker, "v_DirToAttacker"),
    Row(a_WeaponActive, "a_WeaponActive"),
    Row(i_GuardChainCount, "i_GuardChainCount"),
    Row(v_FaceDir, "v_FaceDir"),
    Row(f_TurnTime, "f_TurnTime"),
    Row(i_PrevBehavior, "i_PrevBehavior"),
    Row(f_AirTime, "f_AirTime"),
    Row(i_AttackKey, "i_AttackKey"),
    Row(f_AnimFreq, "f_AnimFreq"),
    Row(f_PushRamp, "f_PushRamp"),
    Row(i_HurtAttackType, "i_HurtAttackType"),
    Row(f_GuardRollTime, "f_GuardRollTime"),
    Row(b_WasHurt, "b_WasHurt"),
    Row(f_TurnAccel, "f_TurnAccel"),
    Row(msg_NextOrder, "msg_NextOrder"),
    Row(msg_ActiveOrder, "msg_ActiveOrder"),
    Row(f_RecallTime, "f_RecallTime"),
    Row(b_TeleportRequested, "b_TeleportRequested"),
    Row(af_TimePulseDurations, "af_TimePulseDurations"),
    Row(b_FollowingPath, "b_FollowingPath"),
    Row(i_ReactionKind, "i_ReactionKind"),
    Row(i_SliceStep, "i_SliceStep"),
    Row(i_HurtGuardKind, "i_HurtGuardKind"),
    Row(i_HurtKind, "i_HurtKind"),
    Row(f_LastHitTime, "f_LastHitTime"),
    Row(f_LastBlockTime, "f_LastBlockTime"),
    Row(f_GuardStateTime, "f_GuardStateTime"),
    Row(i_CollisionReportOptions, "i_CollisionReportOptions"),
    Row(i_ExtraLife, "i_ExtraLife"),
    Row(msg_PrevOrder, "msg_PrevOrder"),
    Row(b_PushPending, "b_PushPending"),
    Row(b_DownEffectPending, "b_DownEffectPending"),
    Row(f_TeleportRequestTime, "f_TeleportRequestTime"),
    Row(f_DeathEffectTime, "f_DeathEffectTime"),
    Row(a_GlowSlotStates, "a_GlowSlotStates"),
    Row(f_LayoutSignedDist, "f_LayoutSignedDist"),
    Row(f_TargetDist, "f_TargetDist"),
    Row(f_ReactionStamp, "f_ReactionStamp"),
    Row(i_AttackerStates, "i_AttackerStates"),
    Row(i_SituationBonus, "i_SituationBonus"),
    Row(b_OrderedAttackInterrupted, "b_OrderedAttackInterrupted"),
    Row(f_CounterTime, "f_CounterTime"),
    Row(i_AttackKey2, "i_AttackKey2"),
    Row(f_AnimBaseFreq, "f_AnimBaseFreq"),
    Row(f_BeamFlashStart, "f_BeamFlashStart"),
    Row(af_TimePulseStarts, "af_TimePulseStarts"),
    Row(o_ContactObject, "o_ContactObject"),
    Row(i_AttackCount, "i_AttackCount"),
    Row(v_AvgToTarget, "v_AvgToTarget"),
    Row(i_MoveFlags, "i_MoveFlags"),
    Row(o_Attacker, "o_Attacker"),
    Row(b_SecondActionSet, "b_SecondActionSet"),
    Row(i_PrevPrevBehavior, "i_PrevPrevBehavior"),
    Row(f_AltDeath, "f_AltDeath"),
    Row(b_GroundMaterial53, "b_GroundMaterial53"),
    Row(f_LayoutOffset, "f_LayoutOffset"),
    Row(f_TargetHeightGap, "f_TargetHeightGap"),
    Row(i_StaggerCount, "i_StaggerCount"),
    Row(f_CounterRoll, "f_CounterRoll"),
    Row(i_LastAttack, "i_LastAttack"),
    Row(b_TargetSearchDone, "b_TargetSearchDone"),
    Row(i_CombatMode, "i_CombatMode"),
    Row(i_BehaviorId, "i_BehaviorId"),
    Row(i_BehaviorClass, "i_BehaviorClass"),
    Row(v_ContactPoint, "v_ContactPoint"),
    Row(v_ContactNormal, "v_ContactNormal"),
    Row(v_AttackerPos, "v_AttackerPos"),
    Row(i_HurtDirection, "i_HurtDirection"),
    Row(i_CounterCount, "i_CounterCount"),
    Row(f_BlockBonus, "f_BlockBonus"),
    Row(f_BlockAccumulator, "f_BlockAccumulator"),
    Row(f_Action50Time, "f_Action50Time"),
    Row(i_PrevStateFlags, "i_PrevStateFlags"),
    Row(f_NetLinkTime, "f_NetLinkTime"),
    Row(f_PushSpeed, "f_PushSpeed"),
    Row(i_LayoutIndex, "i_LayoutIndex"),
    Row(b_Frozen, "b_Frozen"),
    Row(a_WeaponEffectState, "a_WeaponEffectState"),
    Row(f_SetSwitchTime, "f_SetSwitchTime"),
    Row(f_SightGap, "f_SightGap"),
    Row(v_WantedSight, "v_WantedSight"),
    Row(i_Life, "i_Life"),
    Row(b_OrderChanged, "b_OrderChanged"),
    Row(b_CinematicEndRequest, "b_CinematicEndRequest"),
    Row(f_PushDuration, "f_PushDuration"),
    Row(f_TeleportFxTime, "f_TeleportFxTime"),
    Row(af_GlowSlotTimes, "af_GlowSlotTimes"),
    Row(af_TimePulseFactors, "af_TimePulseFactors"),
    Row(v_PlacementCross, "v_PlacementCross"),
    Row(f_LayoutAngleRatio, "f_LayoutAngleRatio"),
    Row(a_WeaponStateTime, "a_WeaponStateTime"),
    Row(b_GuardReady, "b_GuardReady"),
    Row(f_CounterCheckTime, "f_CounterCheckTime"),
    Row(b_TargetSettled, "b_TargetSettled"),
    Row(v_Destination, "v_Destination"),
    Row(b_DropOldOrders, "b_DropOldOrders"),
    Row(b_WeaponHitTaken, "b_WeaponHitTaken"),
    Row(v_TargetCellPrev, "v_TargetCellPrev"),
    Row(f_LayoutRadialGap, "f_LayoutRadialGap"),
    Row(i_HurtExtraFlags, "i_HurtExtraFlags"),
    Row(i_HurtBreak, "i_HurtBreak"),
    Row(o_NewTarget, "o_NewTarget"),
    Row(f_FrontContactTime, "f_FrontContactTime"),
    Row(f_WakeTime, "f_WakeTime"),
    Row(b_TrackDone, "b_TrackDone"),
    Row(f_WallContactTime, "f_WallContactTime"),
    Row(msg_TwoPositions, "msg_TwoPositions"),
    Row(v_LookAtPoint, "v_LookAtPoint"),
    Row(i_LookAtMode, "i_LookAtMode"),
    Row(i_TargetAttackStatus, "i_TargetAttackStatus"),
    Row(i_ActionEntryFlags, "i_ActionEntryFlags"),
    Row(b_ScaleAnimSpeed, "b_ScaleAnimSpeed"),
    Row(b_Recalled, "b_Recalled"),
    Row(i_PathIndex, "i_PathIndex"),
    Row(f_StillSince, "f_StillSince"),
    Row(f_AvgTargetDist, "f_AvgTargetDist"),
    Row(v_AvgTargetSpeed, "v_AvgTargetSpeed"),
    Row(f_SituationBonus2, "f_SituationBonus2"),
    Row(i_EnemyHitCount, "i_EnemyHitCount"),
    Row(i_NewOrder, "i_NewOrder"),
    Row(o_NetNode, "o_NetNode"),
    Row(b_InCinematic, "b_InCinematic"),
    Row(i_FreqAction, "i_FreqAction"),
    Row(v_LastFreeCellPos, "v_LastFreeCellPos"),
    Row(v_TargetPos, "v_TargetPos"),
    Row(b_OrderKind2Allowed, "b_OrderKind2Allowed"),
    Row(b_OrderKind3Allowed, "b_OrderKind3Allowed"),
    Row(i_CinematicAction, "i_CinematicAction"),
    Row(f_LongRangeMin, "f_LongRangeMin"),
    Row(f_CloseRange, "f_CloseRange"),
    Row(b_TeleportAttack, "b_TeleportAttack"),
    Row(b_GuardBroken, "b_GuardBroken"),
    Row(i_CombatOptions, "i_CombatOptions"),
    Row(i_CounterMax, "i_CounterMax"),
    Row(b_UsesLife, "b_UsesLife"),
    Row(f_WallBehindDist, "f_WallBehindDist"),
    Row(b_FreezeEffect, "b_FreezeEffect"),
    Row(b_CanTeleport, "b_CanTeleport"),
    Row(f_BaseMaxTurnSpeed, "f_BaseMaxTurnSpeed"),
    Row(f_ErrorRepeatTime, "f_ErrorRepeatTime"),
    Row(o_Spawner, "o_Spawner"),
    Row(i_CombatOptions2, "i_CombatOptions2"),
    Row(f_CinematicFreq, "f_CinematicFreq"),
    Row(b_HitEveryone, "b_HitEveryone"),
    Row(f_DesintegrationLead, "f_DesintegrationLead"),
    Row(b_DeathColumnFollows, "b_DeathColumnFollows"),
    Row(f_VanishDuration, "f_VanishDuration"),
    Row(v_TargetSight, "v_TargetSight"),
    Row(o_HeadBone, "o_HeadBone"),
    Row(b_OrderKind7Allowed, "b_OrderKind7Allowed"),
    Row(b_CinematicStarted, "b_CinematicStarted"),
    Row(i_RegisteredActionCount, "i_RegisteredActionCount"),
    Row(b_BlendSide, "b_BlendSide"),
    Row(i_BackBonus, "i_BackBonus"),
    Row(b_SliceReady, "b_SliceReady"),
    Row(b_KeepActiveOnDeath, "b_KeepActiveOnDeath"),
    Row(i_PathCell, "i_PathCell"),
    Row(o_DeathEffect, "o_DeathEffect"),
    Row(o_TeleportFxMarker, "o_TeleportFxMarker"),
    Row(i_ResumeAction, "i_ResumeAction"),
    Row(f_AttackMaxDz, "f_AttackMaxDz"),
    Row(f_BackBonus2, "f_BackBonus2"),
    Row(i_HitCountLimit, "i_HitCountLimit"),
    Row(i_SideBonus, "i_SideBonus"),
    Row(b_WeaponsOut, "b_WeaponsOut"),
    Row(a_WeaponObjects, "a_WeaponObjects"),
    Row(o_SliceCut, "o_SliceCut"),
    Row(a_AttackHistory, "a_AttackHistory"),
    Row(v_WallBehindPoint, "v_WallBehindPoint"),
    Row(b_HasDesintegration, "b_HasDesintegration"),
    Row(o_DeathExtraTemplate, "o_DeathExtraTemplate"),
    Row(o_SliceBeam, "o_SliceBeam"),
    Row(b_TeleportFxOn, "b_TeleportFxOn"),
    Row(f_CloseTurnAccel, "f_CloseTurnAccel"),
    Row(i_SoldierClass, "i_SoldierClass"),
    Row(b_Engaged, "b_Engaged"),
    Row(v_ToTargetFlat, "v_ToTargetFlat"),
    Row(b_NoLifeLoss, "b_NoLifeLoss"),
    Row(f_SavedFreq, "f_SavedFreq"),
    Row(f_Action50Chance, "f_Action50Chance"),
    Row(f_SideBonus2, "f_SideBonus2"),
    Row(b_DebugDraw, "b_DebugDraw"),
    Row(v_Pos, "v_Pos"),
    Row(i_HeadBoneChannel, "i_HeadBoneChannel"),
    Row(f_AllyTimes, "f_AllyTimes"),
    Row(f_MaxTurnSpeed, "f_MaxTurnSpeed"),
    Row(af_AttackRanges, "af_AttackRanges"),
    Row(af_AttackHoldTimes, "af_AttackHoldTimes"),
    Row(f_BlockBase, "f_BlockBase"),
    Row(f_GuardRollPeriod, "f_GuardRollPeriod"),
    Row(i_RiposteMax, "i_RiposteMax"),
    Row(b_GridMarked, "b_GridMarked"),
    Row(ai_ExtraVisualChannels, "ai_ExtraVisualChannels"),
    Row(a_ShapeParts, "a_ShapeParts"),
    Row(f_AttackMaxTurnSpeed, "f_AttackMaxTurnSpeed"),
    Row(f_CloseMaxTurnSpeed, "f_CloseMaxTurnSpeed"),
    Row(f_SpeedBoost, "f_SpeedBoost"),
    Row(b_Message111, "b_Message111"),
    Row(o_Self, "o_Self"),
    Row(i_RecallKey, "i_RecallKey"),
    Row(f_CinematicStartTime, "f_CinematicStartTime"),
    Row(i_CinematicStartAction, "i_CinematicStartAction"),
    Row(ai_AttackFlags, "ai_AttackFlags"),
    Row(f_BlockCooldown, "f_BlockCooldown"),
    Row(f_HitRecoverTime, "f_HitRecoverTime"),
    Row(i_GuardChainMax, "i_GuardChainMax"),
    Row(f_BackFactor, "f_BackFactor"),
    Row(o_SliceTemplate, "o_SliceTemplate"),
    Row(b_ContactSuspended, "b_ContactSuspended"),
    Row(f_GroundBehindDist, "f_GroundBehindDist"),
    Row(b_AttackWeaponEffect, "b_AttackWeaponEffect"),
    Row(b_HasGlowSlots, "b_HasGlowSlots"),
    Row(f_AttackTurnAccel, "f_AttackTurnAccel"),
    Row(b_NearObstacle, "b_NearObstacle"),
    Row(b_OrderKind4Allowed, "b_OrderKind4Allowed"),
    Row(f_AbsSpeedY, "f_AbsSpeedY"),
    Row(b_CinematicMessage, "b_CinematicMessage"),
    Row(i_LifeMax, "i_LifeMax"),
    Row(f_Action50Interval, "f_Action50Interval"),
    Row(ai_IdleActions, "ai_IdleActions"),
    Row(f_CounterInterval, "f_CounterInterval"),
    Row(f_SideFactor, "f_SideFactor"),
    Row(av_Path, "av_Path"),
    Row(i_ActorType, "i_ActorType"),
    Row(a_Allies, "a_Allies"),
    Row(ai_RegisteredActions, "ai_RegisteredActions"),
    Row(f_OrderWeight, "f_OrderWeight"),
    Row(b_DieForGood, "b_DieForGood"),
    Row(b_GridRestore, "b_GridRestore"),
    Row(b_GroundBehind, "b_GroundBehind"),
    Row(f_DeathParticleValue2, "f_DeathParticleValue2"),
    Row(b_ScreenPulse, "b_ScreenPulse"),
    Row(f_ReappearDuration, "f_ReappearDuration"),
    Row(b_OrderKind5Allowed, "b_OrderKind5Allowed"),
    Row(f_TurnSpeed, "f_TurnSpeed"),
    Row(ai_AttackActions, "ai_AttackActions"),
    Row(f_MaxAttackRange, "f_MaxAttackRange"),
    Row(f_AttackStrength, "f_AttackStrength"),
    Row(b_AllowShatter, "b_AllowShatter"),
    Row(b_EscapeRight, "b_EscapeRight"),
    Row(f_FreezeTime, "f_FreezeTime"),
    Row(o_AttachedObject, "o_AttachedObject"),
    Row(f_DeathParticleValue3, "f_DeathParticleValue3"),
    Row(f_DeathEffectHold, "f_DeathEffectHold"),
    Row(v_DirToTarget, "v_DirToTarget"),
    Row(i_TargetSituation, "i_TargetSituation"),
    Row(f_AnimMaxRatio, "f_AnimMaxRatio"),
    Row(f_FrontBonus2, "f_FrontBonus2"),
    Row(av_TargetSpeedHistory, "av_TargetSpeedHistory"),
    Row(i_CellHere, "i_CellHere"),
    Row(o_SparkGenerator, "o_SparkGenerator"),
    Row(ai_SwapBones, "ai_SwapBones"),
    Row(f_BaseTurnAccel, "f_BaseTurnAccel"),
    Row(o_BodyBone, "o_BodyBone"),
    Row(f_DesintegrateOnDeath, "f_DesintegrateOnDeath"),
    Row(f_Action41Chance, "f_Action41Chance"),
    Row(f_AttackMinDz, "f_AttackMinDz"),
    Row(i_FrontBonus, "i_FrontBonus"),
    Row(i_SinceKind0, "i_SinceKind0"),
    Row(i_SinceKind1, "i_SinceKind1"),
    Row(i_SinceKind2, "i_SinceKind2"),
    Row(i_GridRestoreValue, "i_GridRestoreValue"),
    Row(i_CellFront, "i_CellFront"),
    Row(i_CellBack, "i_CellBack"),
    Row(i_CellLeft, "i_CellLeft"),
    Row(i_GlowSlotFirst, "i_GlowSlotFirst"),
    Row(v_ToTarget, "v_ToTarget"),
    Row(b_OrderKind1Allowed, "b_OrderKind1Allowed"),
    Row(b_HasSecondActionSet, "b_HasSecondActionSet"),
    Row(f_CounterCheckInterval, "f_CounterCheckInterval"),
    Row(i_GuardBreakBlocks, "i_GuardBreakBlocks"),
    Row(av_ToTargetHistory, "av_ToTargetHistory"),
    Row(b_WeaponEffects, "b_WeaponEffects"),
    Row(i_GlowSlotLast, "i_GlowSlotLast"),
    Row(f_DeathParticleValue1, "f_DeathParticleValue1"),
    Row(o_DeathTemplate, "o_DeathTemplate"),
    Row(o_DeathGlow, "o_DeathGlow"),
    Row(a_BloodObjects, "a_BloodObjects"),
    Row(i_Rank, "i_Rank"),
    Row(b_AllyScanNow, "b_AllyScanNow"),
    Row(a_AllyFlags, "a_AllyFlags"),
    Row(b_AllyOverlap, "b_AllyOverlap"),
    Row(f_AllyOverlapTime, "f_AllyOverlapTime"),
    Row(i_ExtraLifeMax, "i_ExtraLifeMax"),
    Row(f_AttackChance, "f_AttackChance"),
    Row(b_FallMovesAllowed, "b_FallMovesAllowed"),
    Row(f_AttackReachMargin, "f_AttackReachMargin"),
    Row(o_SlicePartner, "o_SlicePartner"),
    Row(v_PlacementPoint, "v_PlacementPoint"),
    Row(v_GridCellPos, "v_GridCellPos"),
    Row(i_CellRight, "i_CellRight"),
    Row(b_WallBehind, "b_WallBehind"),
    Row(f_DesintegrationTail, "f_DesintegrationTail"),
    Row(o_DeathExtra, "o_DeathExtra"),
    Row(i_TeleportAttackKind, "i_TeleportAttackKind"),
    Row(f_RunTurnAccel, "f_RunTurnAccel"),
    Row(f_ZoneFloor, "f_ZoneFloor"),
    Row(v_CinematicPos, "v_CinematicPos"),
    Row(i_AllyCount, "i_AllyCount"),
    Row(f_FrontFactor, "f_FrontFactor"),
    Row(b_Action96Allowed, "b_Action96Allowed"),
    Row(v_SpawnPos, "v_SpawnPos"),
    Row(b_EscapeLeft, "b_EscapeLeft"),
    Row(v_GroundBehindPoint, "v_GroundBehindPoint"),
    Row(o_DeathParticles, "o_DeathParticles"),
    Row(v_Sight, "v_Sight"),
    Row(v_DirFromTarget, "v_DirFromTarget"),
    Row(f_ZoneCeiling, "f_ZoneCeiling"),
    Row(a_AttackFollowUps, "a_AttackFollowUps"),
    Row(a_WeaponChannels, "a_WeaponChannels"),
    Row(o_DeathColumn, "o_DeathColumn"),
    Row(f_TeleportChance, "f_TeleportChance"),
    Row(f_TurnBlend, "f_TurnBlend"),
    Row(v_FromTarget, "v_FromTarget"),
    Row(v_UnitFromTarget, "v_UnitFromTarget"),
    Row(o_HitPoint, "o_HitPoint"),
    Row(b_LongRangeBlock, "b_LongRangeBlock"),
    Row(i_SpawnExtraFlags, "i_SpawnExtraFlags"),
    Row(f_CounterRollBase, "f_CounterRollBase"),
    Row(i_BlockOnHits, "i_BlockOnHits"),
    Row(i_StaggerMax, "i_StaggerMax"),
    Row(a_WeaponTemplates, "a_WeaponTemplates"),
    Row(f_DeathDuration, "f_DeathDuration"),
    Row(f_RunMaxTurnSpeed, "f_RunMaxTurnSpeed"),
};

// Ties the table to the number of variables declared above: a forgotten row gives 381 and a row
// entered twice gives 383, and the build stops. The count alone cannot notice one row replaced by
// another, nor a name string that differs from its constant. The string matters because it
// identifies the variable in the report.
static_assert(sizeof kVarTable / sizeof kVarTable[0] == 382, "soldier variables");
// Passes the two ends of the layout along with the rows: the first row starts at 4 and the last
// one ends at 5516 + 4 = 5520. This is a build-time test of the table against itself. It cannot
// tell an integer from a float or a handle, since they have the same width, and it knows nothing
// of the loaded model, so CheckModelVars is still needed.
static_assert(RowsArePacked(kVarTable, kReservedBytes, kBufferSize), "soldier variable layout");
// Read by the other models at these bytes.
static_assert(b_OrderedAttackRunning.offset == 24 && b_Dead.offset == 300);

// ---------------------------------------------------------------- access

/// Typed access to one soldier instance's live variables (not valid when
/// the buffer is shorter than the layout).
class Vars : public VarBlock
{
public:
    // Hands the base class the full 5520 bytes, reserved word included, as the length that the
    // instance's buffer must have. A long enough buffer does not prove that the variables in it
    // are the expected ones; that is what CheckModelVars compares. The constructor is explicit, so
    // an instance pointer does not turn into a Vars unnoticed in a function call. The caller has
    // to look at the validity before using the variables.
    explicit Vars(AI_tdst_Instance* instance) : VarBlock(instance, kBufferSize) {}
};

/// Checks the instance's model descriptor against kVarTable once per load
/// generation and model; a variable missing, moved, of another type or of
/// another size, or a buffer smaller than kBufferSize, is fatal and the
/// report names it.
void CheckModelVars(const AI_tdst_Instance* instance);
}  // namespace enemy::soldier
