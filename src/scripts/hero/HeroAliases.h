/*
 * Binds extra names to existing hero functions as references, so a call through either name runs
 * the same body with the same parameters and return type. Nothing is wrapped or converted, and a
 * change to a target changes every alias of it. Since the variables are inline, several source
 * files can include the header and share one definition. A few constants give function keys names
 * in the same way.
 */
#pragma once
// The other names under which scripts call the hero's procedures and
// functions: one body, several names. Keys bind functions; these names are
// for the code that calls them.

#include "scripts/hero/HeroProcs.h"

// The alias speaks of the end of a frame and its target of the time before one, so look at the
// caller for when it runs.
inline constexpr auto& Kaelor_Trk_EndOfFrame = Kaelor_PreFrame;
inline constexpr auto& Kaelor_fn_SetCameraFocusPoint = Kaelor_fnv_SetFocusPoint;
inline constexpr auto& Kaelor_fn_GetStickAngle = Kaelor_fn_fGetStickCameraAngle;
inline constexpr auto& Kaelor_fnb_StickPushesForward = Kaelor_fnb_TestStickTurn;
inline constexpr auto& Kaelor_fn_ResetMovementState = Kaelor_fnv_ResetInput;
inline constexpr auto& Kaelor_fn_bInputDown = Kaelor_fnb_IsActionDown;
inline constexpr auto& Kaelor_fn_bInputJustPressed = Kaelor_fnb_IsActionJustPressed;
inline constexpr auto& Kaelor_fn_bInputJustReleased = Kaelor_fnb_IsActionJustReleased;
inline constexpr auto& Kaelor_fnb_ActionPressedWithin = Kaelor_fnb_WasActionPressedWithin;
inline constexpr auto& Kaelor_fn_DebugKeys = Kaelor_fnb_TestKeys;
inline constexpr auto& Kaelor_fn_CheckCodeSequences = Kaelor_fnv_CheckButtonSequences;
// This and the next name lead to different functions with different parameters: the hang code
// passes a slot and a time to the first, and one more value to the second.
inline constexpr auto& Kaelor_fn_PlayPartPose = Kaelor_fnv_RequestReaction;
inline constexpr auto& Kaelor_fn_PlayPartAnimation = Kaelor_fnv_RequestReactionEx;
inline constexpr auto& Kaelor_fn_PlayIdleSequence = Kaelor_fnv_UpdateIdle;
inline constexpr auto& Kaelor_fn_InitPartActionTables = Kaelor_fnv_InitReactionTables;
inline constexpr auto& Kaelor_fn_InitIdleSequences = Kaelor_fnv_InitIdleTables;
inline constexpr auto& Kaelor_fn_StartBhv_OrientToObject = Kaelor_fnv_StartBhv_OrientToObject;
inline constexpr auto& Kaelor_fn_EnterCombat = Kaelor_fnv_StartAttack;
inline constexpr auto& Kaelor_fnv_FadePowerGlow = Kaelor_fnv_FadeFlash;
inline constexpr auto& Kaelor_fn_TellCompanion = Kaelor_fnv_NotifyCompanion;
inline constexpr auto& Kaelor_fn_PutSwordAway = Kaelor_fnv_SheatheWithAction;
inline constexpr auto& Kaelor_fn_TransitionToAirborne = Kaelor_fn_TransitionToAir;
// The second airborne behaviour calls this name and the first calls the target. Their masks 0x2000
// and 8192 are the same number, so both send the same notice.
inline constexpr auto& Kaelor_fn_NotifyNearbyObjects = Kaelor_fnb_NotifyCollided;
// The answer comes back through the out parameter, which callers test after the call. Wall contact
// passes 128, and the second behaviour's touchdown passes 64 for the ground.
inline constexpr auto& Kaelor_fn_CheckLandOnActor = Kaelor_fnb_SlideOffBeam;
inline constexpr auto& Kaelor_fnv_StopSecondaryAction222 = Kaelor_fnv_StopSecondary222;
inline constexpr auto& Kaelor_fn_LandingImpact = Kaelor_fnv_LandingEffects;
inline constexpr auto& Kaelor_fn_LandingDust = Kaelor_fnv_LandingDust;
// Edge slip and slide are separate functions. The second behaviour's touchdown tries this target
// first, only with a planned landing, and the sloped edge below later.
inline constexpr auto& Kaelor_fnb_EdgeSlip = Kaelor_fn_LandOnLedgeEdge;
inline constexpr auto& Kaelor_fnb_SlideOffEdge = Kaelor_fn_PushOffSlopedEdge;
inline constexpr auto& Kaelor_fn_SetupHangType = Kaelor_fnv_SetHangType;
inline constexpr auto& Kaelor_fn_PreparePoleGrab = Kaelor_fnv_SetClimbSubtype;
// The same target has another alias further down with the prefix fn. The prefix doesn't change the
// return type, which comes from the target.
inline constexpr auto& Kaelor_fni_ClassifyLedgeJoint = Kaelor_fni_ClassifyEdgeJunction;
inline constexpr auto& Kaelor_fn_TryStartWallEdge = Kaelor_fnb_StartEdgeWalk;
inline constexpr auto& Kaelor_fni_GetClimbDropAction = Kaelor_fni_GetDropActionByAngle;
inline constexpr auto& Kaelor_fn_DropFromHang = Kaelor_fnv_DropFromHang;
inline constexpr auto& Kaelor_fnb_TryCatchInAir = Kaelor_fn_CheckLedgeGrab;
inline constexpr auto& Kaelor_fnv_HurtAndFall = Kaelor_fnv_KnockOffHold;
inline constexpr auto& Kaelor_fnb_TryWallEntry = Kaelor_fn_CheckLedgeClimb;
// The first airborne behaviour calls this name at the start of its pass; the second has no such
// call.
inline constexpr auto& Kaelor_fnv_BufferAttackInput = Kaelor_fn_QueueAttackInput;
// The second behaviour's touchdown calls the target and reads a nonzero result as a fall, which
// stops the landing.
inline constexpr auto& Kaelor_fnb_CheckLandingObject = Kaelor_fn_CheckFall;
inline constexpr auto& Kaelor_fn_EquipWeapon = Kaelor_fnv_SetSecondWeapon;
inline constexpr auto& Kaelor_fn_SetGlowLevel = Kaelor_fnv_SetGlow;
inline constexpr auto& Kaelor_fn_ResetLayer0 = Kaelor_fnv_StopLayerFlash;
// Not limited to ground: catching a hang point attaches the hero through the same target.
inline constexpr auto& Kaelor_fn_AttachToGroundObject = Kaelor_fnv_AttachToCarrier;
inline constexpr auto& Kaelor_fn_PushAsideActors = Kaelor_fnb_PushAwayObjects;
inline constexpr auto& Kaelor_fn_ResetIdle = Kaelor_fnv_RestartIdle;
inline constexpr auto& Kaelor_fnb_IsOnMoverFather = Kaelor_fnb_IsOnCarrier;
inline constexpr auto& Kaelor_fnb_StickJustEnteredSector = Kaelor_fnb_InputDirPressedWithin;
inline constexpr auto& Kaelor_fnb_StickPadInSector = Kaelor_fnb_IsInputDir;
inline constexpr auto& Kaelor_fnb_StickFlickWithin = Kaelor_fnb_IsDoubleTap;
inline constexpr auto& Kaelor_fnb_TryCatchColumnOrLine = Kaelor_fn_CheckPoleGrab;
inline constexpr auto& Kaelor_fnv_SetWeaponTrail = Kaelor_fn_SetWeaponModifierActivation;
// Easily confused with Kaelor_fni_GetCombatAction below: this one reads the state weight, that one
// the attack weight.
inline constexpr auto& Kaelor_fni_GetAttackStatus = Kaelor_fni_GetStateWeight;
inline constexpr auto& Kaelor_fn_StartZoneBlend = Kaelor_fnv_StartZoneBlend;
inline constexpr auto& Kaelor_fn_UpdateWallMaterial = Kaelor_fnv_UpdateWallMaterial;
inline constexpr auto& Kaelor_fn_LowerLayerLevel = Kaelor_fnv_LowerLayerLevel;
inline constexpr auto& Kaelor_fn_ClassifyLedgeJoint = Kaelor_fni_ClassifyEdgeJunction;
inline constexpr auto& Kaelor_fn_GetClimbDropAction = Kaelor_fni_GetDropActionByAngle;
// A second alias for the target of Kaelor_fn_bInputDown; all three names give the same result.
inline constexpr auto& Kaelor_fni_IsActionDown = Kaelor_fnb_IsActionDown;
inline constexpr auto& Kaelor_fnb_AllowsCameraSequence = Kaelor_fnb_IsReadyForSpecialView;

// Behaviours bound under one key and called by two names.
inline constexpr auto& Kaelor_Bhv_Fall = Kaelor_Bhv_Air;
inline constexpr auto& Kaelor_Bhv_Walling = Kaelor_Bhv_WallRun;
inline constexpr auto& Kaelor_Bhv_JumpTakeOff = Kaelor_Bhv_TakeOff;
inline constexpr auto& Kaelor_Bhv_Climb = Kaelor_Bhv_DropCatch;
// Pole leads to the line behaviour and HorizontalBar, below, to the column behaviour, so follow
// the target and not the alias when changing either.
inline constexpr auto& Kaelor_Bhv_Pole = Kaelor_Bhv_HangOnLine;
inline constexpr auto& Kaelor_Bhv_HorizontalBar = Kaelor_Bhv_Column;
inline constexpr auto& Kaelor_Bhv_FinishingAttack = Kaelor_Bhv_ActorHold;
inline constexpr auto& Kaelor_Bhv_DashToWall = Kaelor_Bhv_PushOffWall;
inline constexpr auto& Kaelor_Bhv_DebugFly = Kaelor_Bhv_FreeFlight;
inline constexpr auto& Kaelor_Bhv_LifeUpgrade = Kaelor_Bhv_LifeGain;
inline constexpr auto& Kaelor_Bhv_VaultAttack = Kaelor_Bhv_VaultOverActor;
inline constexpr auto& Kaelor_fni_GetCombatAction = Kaelor_fni_GetAttackWeight;

// Registered function keys under their names.
inline constexpr uint32_t kBhvAirKey = 0xbb000016u;
// Defined from the air key, so the two can't drift apart, just as Kaelor_Bhv_Fall and
// Kaelor_Bhv_Air share one body.
inline constexpr uint32_t kBhvFallKey = kBhvAirKey;
inline constexpr uint32_t kBhvGroundMovementKey = 0xbb000013u;
inline constexpr uint32_t kBhvWallRunKey = 0xbb00001cu;
// A function alias among the key constants: it is called directly and can't be passed where a key
// is expected.
inline constexpr auto& Kaelor_fnv_DeathReset = Kaelor_fnv_ResetAfterCheckpoint;
/// The value interactive markers compare with their own: the word of the
/// chosen second weapon (1852).
inline constexpr auto& Kaelor_fni_GetMatchValue = Kaelor_fni_GetWeaponIndex;
inline constexpr auto& Kaelor_fn_StartPushSound = Kaelor_fnv_PlayDragSounds;
