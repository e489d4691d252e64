/*
 * Gives the camera code named, typed access to script variable buffers: a struct member stands for
 * a fixed byte position, and there is no behaviour here. The size and offset asserts stop the
 * build when a member moves, and the field tables repeat the same layout as data that can be read
 * at run time. The transition step shows the use: it takes a CameraVars by reference, keeps start
 * pose, targets, progress and reason there between frames, and reaches the zone through the handle
 * in mo_CurrentZone. A layout change has to be made in the member with its fillers, in its asserts
 * and in its table row.
 */
#pragma once
// The variable buffers of the camera models, as the compiled camera scripts
// read them: the Camera (object 0xcc000403), the camera zones, the camera
// manager (0xb60024ed), the camera sequences and the scripted paths. Each
// struct lays one buffer out by byte offset (fillers pad_<offset> hold the
// bytes no script uses); static_asserts pin every offset and the sizes.
//
// Object references are the AI core's 32-bit handles (0 none, 1 and 2 the
// main actors), read through AI2C_RefToObject. AI arrays keep their
// dimension word before the elements and are read through
// AI_Array_GetElement1D; the other arrays are plain words indexed directly.

#include <cstddef>
#include <cstdint>

#include "sdk/MATHs/MATHvector.h"

namespace cam
{
/// An AI array variable of one dimension: its dimension word, then N elements.
template <typename T, int N>
struct AiArray
{
    // Takes 4 bytes in front of the elements, so the offset of an AI array is that of this word
    // and not of element 0. An array of 20 floats is 4 + 80 = 84 bytes, one of 4 vectors is 4 + 48
    // = 52.
    int32_t l_Dim;
    // Stored inline, so N is part of the buffer layout: one more float element would move the
    // fields behind the array by 4 bytes and trip their asserts.
    T a[N];
};

// Tells how the bytes of a table row are read. I32, F32, Obj and Key take 4 bytes per element and
// Vec takes 12, which together with the element count gives the span of a row.
enum class FieldType : uint8_t
{
    // Covers the mb_ flags as well as the mi_ numbers, since both are full signed words in the
    // buffers.
    I32,
    F32,
    // Three floats, 12 bytes. An AI array row of 4 vectors spans 52 bytes, the dimension word
    // included.
    Vec,
    // Kept apart from I32 although both are one word, because the value is a handle to be resolved
    // and not a number to be shown or counted with.
    Obj,
    // Carried by the two mk_FactoryKey rows, one in the sequence table and one in the path table;
    // the struct members are plain uint32_t words.
    Key,
    Fn,
};

/// One variable of a layout: its name, offset, type, element count (0 for a
/// single value) and whether it is an AI array.
struct FieldRow
{
    // Points to a string literal spelled like the struct member. A literal lives for the whole
    // run, so nobody owns or frees it.
    const char* name;
    // Bytes from the start of the struct. For an AI array this is the dimension word:
    // mav_ShotCandidateSight has 240 here while its element 0 lies at 244.
    uint32_t offset;
    FieldType type;
    // A single value has 0 and not 1, so code that works out a byte span has to treat 0 as one
    // element: a Vec row with 0 spans 12 bytes, an I32 row with 8 spans 32.
    uint32_t count;
    // Set exactly where the member is an AiArray. Such a row spans one word more than its
    // elements, and reading from the plain offset would take the dimension for element 0.
    bool aiArray;
};

/// Model `Camera`.
struct CameraVars
{
    // The mb_ flags are whole 32-bit words, and the transition step compares them with 0. A C++
    // bool in this place would cover just one byte of the word, and the offset asserts would not
    // notice, because alignment would still put the next field at 4.
    int32_t mb_TransitionActive;
    // The transition step does not go through this field: it blends mf_StartFocal and
    // mf_TargetFocal and hands the result straight to the view.
    float mf_Focal;
    float mf_TargetCamTime;
    int32_t mb_SightTestDone;
    // Bytes 16 to 19. Each plain array in these structs has a filler directly in front of it, as
    // here; it is not part of the array, and the field tables leave it out.
    uint32_t pad_16[1];
    // Eight words without an l_Dim, bytes 20 to 51, so element 0 is at the field's own offset.
    // Index 8 would already be the x of mv_LookAnchorSight.
    int32_t mai_TargetOffscreenSide[8];
    MATH_tdst_Vector mv_LookAnchorSight;
    // Horizontal distance from the followed point to the orbit placement. OrbitPlacement takes it
    // on the first frame and, in a zone without an angle, reuses it on later ones, so the radius
    // holds while the followed point moves. An mf_TrajPos of 4 gives 8 + 4 = 12.
    float mf_Distance;
    int32_t mi_CameraState;
    MATH_tdst_Vector mv_LastTargetOffset;
    int32_t mi_SpecialViewSubStep;
    // The transition step reads z alone, as degrees about the vertical for kind 9, and scales it
    // by the progress: 60 at progress 0.25 turns the sight by 15 degrees.
    MATH_tdst_Vector mv_AutoTurn;
    MATH_tdst_Vector mv_ShotSight;
    int32_t mb_HeroMovedInTurn;
    int32_t mb_ZoomHoldActive;
    // The placement before the Z shift. The transition helpers read it right after
    // Camera_fnb_TryPlacementDirection as the answer of that probe, copy it to mv_TurnTarget and
    // raise only the copy. A further probe in between would replace the value they mean to use.
    MATH_tdst_Vector mv_DesiredPosition;
    int32_t mi_RequestedMode;
    MATH_tdst_Vector mv_SavedSight;
    // The focale at progress 0. The step reads it without writing it, so it has to be recorded
    // before the first step.
    float mf_StartFocal;
    MATH_tdst_Vector mv_ShakeUp;
    float mf_ShotComboTime;
    // The unit sight that the transition step applied last. A frame whose sight is null or not
    // finite leaves it alone, so it can be older than the current frame.
    MATH_tdst_Vector mv_Sight;
    float mf_SpeedScale;
    MATH_tdst_Vector mv_SavedPosition;
    // The up vector at progress 0, read by the step for kinds 10 and 11 alone; the other kinds use
    // the vertical. It is passed over as well when mv_EndUp is null.
    MATH_tdst_Vector mv_StartUp;
    float mf_CombatTrajExponent;
    float mf_ShotFocale;
    float mf_SlowMotionTime;
    // Where the move begins. Each frame blends from this fixed point and not from the camera's
    // last place, so progress 0.5 is the midpoint to the target even when the target has moved in
    // between.
    MATH_tdst_Vector mv_StartPosition;
    int32_t mb_ShakeOn;
    // Bytes 236 to 239. The AI array behind it brings its own dimension word at 240, so this
    // filler must not be taken for that word.
    uint32_t pad_236[1];
    // The dimension word lies at 240 and the four sights at 244, 256, 268 and 280; the end, 292,
    // is where mv_Position starts.
    AiArray<MATH_tdst_Vector, 4> mav_ShotCandidateSight;
    // The transition step asks PosOf for the camera object's place rather than reading this field,
    // so changing it does not by itself move the start of the obstacle ray.
    MATH_tdst_Vector mv_Position;
    int32_t mb_UseHeroFocusPoint;
    int32_t mb_FollowUpdated;
    float mf_MoveWindowStart;
    float mf_OrbitAngle;
    float mf_ShakeFadeIn;
    float mf_ShakeDuration;
    float mf_ShakeSightAmp;
    MATH_tdst_Vector mv_LookHeroPosition;
    MATH_tdst_Vector mv_ReturnPosition;
    // Camera_fnb_PlaceAtAngle keeps this much free in front of an obstacle: it is subtracted,
    // together with the fixed 8, from the horizontal hit distance to give mf_TrajPos.
    float mf_CurrentCollisionRadius;
    // The focale from which the head search starts and which it puts back on the view when it is
    // done. A value that is not finite ends the search before its first pass.
    float mf_SavedFocal;
    MATH_tdst_Vector mv_HeroLastPos;
    float mf_BlockedSince;
    int32_t mb_WatchCompanion;
    MATH_tdst_Vector mv_LastCameraPosition;
    float mf_StickOrbitAngle;
    int32_t mb_SlowMotionStopped;
    // Non-zero means that the up vector of a transition is given in the camera's own axes. The
    // step then turns it into world axes, after the new sight has been set.
    int32_t mb_UpInCameraFrame;
    // Runs from 0 to 1 and weighs position, sight, up vector and focale alike. The step only adds
    // to it, caps it, or sets it to 1 when the way is blocked, so whoever starts a transition has
    // to bring it back to 0 first; a leftover 1 would end the new move on its first step.
    float mf_TransitionProgress;
    MATH_tdst_Vector mv_ReturnSight;
    int32_t mb_CombatEntry;
    float mf_HeadroomLift;
    MATH_tdst_Vector mv_ZoneAxisSpeedLimits;
    // Handle of the followed actor. When it resolves to nothing, Camera_fnv_GetAimOffset answers
    // the default offset even if the zone has one of its own.
    uint32_t mo_TrackedActor;
    // 0 to 7 for a direction, 8 when the zone accepts none. The step stores it when the ray to a
    // kind 2 target is blocked, and hands it to the direction probe again for kinds 3 and 16.
    int32_t mi_PlaceDirection;
    MATH_tdst_Vector mv_CombatTargetOffset;
    float mf_ShotSpinTime;
    int32_t mi_TargetCount;
    MATH_tdst_Vector mv_LastFollowPoint;
    int32_t mb_ZoomLocked;
    int32_t mb_ZoneJustChanged;
    int32_t mb_SlowMoTriggerA;
    int32_t mb_InstantPlacement;
    int32_t mb_SpecialViewActive;
    // The up vector at progress 1 for kinds 10 and 11. A null vector stands for the vertical,
    // which is then used for the whole move instead of a blend.
    MATH_tdst_Vector mv_EndUp;
    // The sight at progress 1. For kind 9, and for kinds 2, 3, 8 and 14 in a zone of type 4, the
    // step computes it again each frame from the position just reached, so a value written
    // beforehand does not survive there.
    MATH_tdst_Vector mv_TargetSight;
    int32_t mb_FromCombat;
    int32_t mb_WallMinusX;
    int32_t mb_WallPlusY;
    float mf_CombatTrajOffset;
    float mf_ManualSince;
    int32_t mi_ShotType;
    float mf_ZoomHoldTime;
    int32_t mb_AutoTurnRequest;
    MATH_tdst_Vector mv_PrevFollowPoint;
    MATH_tdst_Vector mv_SettledPosition;
    int32_t mi_CurrentMode;
    // The sight at progress 0. TurnOppositeStart can turn it by 0.45 rad and does so on the stored
    // value, so the sight as first recorded is then gone.
    MATH_tdst_Vector mv_StartSight;
    // The focale at progress 1, taken from the current zone by OrbitPlacement and
    // Camera_fnb_SetupLookTarget. Either call during a move shifts the end of the blend and leaves
    // its start alone.
    float mf_TargetFocal;
    float mf_ShakeFadeOut;
    float mf_ShotCooldown;
    int32_t mb_ShotRefused;
    // Not the sight the transition step blends from; that is mv_StartSight at 588.
    MATH_tdst_Vector mv_TransitionStartSight;
    // Picks the rules of a transition and is read several times a frame, so a change during the
    // move switches them at once. Kinds 0 and 4 hide the hero and 1 and 3 show him; 2 orbits; 3
    // and 16 follow a placement direction in a zone of type 4; 8 follows the height of the
    // followed point; 9 turns the sight by mv_AutoTurn; 10 and 11 blend the up vector; 8 and 14
    // look straight at the aim point in a zone of type 4.
    int32_t mi_HandOffReason;
    // The part of the camera distance beyond the fixed 8 units: 4 puts an orbit placement 12 from
    // the followed point. Reading it as the whole distance would bring the camera 8 too close.
    float mf_TrajPos;
    MATH_tdst_Vector mv_AxisSpeed;
    float mf_ShakeSightNow;
    int32_t mb_WallPlusX;
    // The distance that Camera_fnb_PlaceAtAngle takes for modes other than 0; mode 0 takes the
    // zone's mf_TrajMin in its place.
    float mf_CombatTrajMin;
    int32_t mb_CombatSettingsCopied;
    int32_t mb_ForceShot;
    int32_t mb_ManualControl;
    int32_t mi_LookLife;
    float mf_OffsetChangeTime;
    float mf_SpecialViewStart;
    int32_t mb_DebugSeen;
    // The position at progress 1, and also the end of the step's obstacle ray, which is why the
    // step refreshes it before it casts and blends. Orbit and direction placements have the Z
    // shift in its height; the look target from Camera_fnb_SetupLookTarget does not.
    MATH_tdst_Vector mv_TurnTarget;
    float mf_CombatTrajMax;
    // Dimension word at 704, then points at 708, 720, 732 and 744. It has the same length as
    // mav_ShotCandidateSight, but the two arrays lie 464 bytes apart.
    AiArray<MATH_tdst_Vector, 4> mav_ShotCandidatePos;
    int32_t mb_SlowMoTriggerB;
    float mf_SightBlend;
    int32_t mi_SpecialViewStep;
    float mf_ShakeTime;
    float mf_ShakeRollNow;
    float mf_ShakeRollAmp;
    int32_t mb_WallMinusY;
    float mf_StillTime;
    // A separate word from mf_TransitionProgress, which is the one the transition step advances
    // and tests for its end.
    float mf_TransitionT;
    int32_t mb_StickMoved;
    float mf_CombatAimLiftFar;
    int32_t mb_CombatExitFlag;
    float mf_IdleTime;
    int32_t mb_DebugRequest;
    int32_t mb_BlockedTransition;
    int32_t mb_HandOff;
    MATH_tdst_Vector mv_DesiredSight;
    // Non-zero makes the step skip its obstacle ray, so the progress is not cut short and the
    // camera blends on to the target whatever stands in the way.
    int32_t mb_NoTransitionRayTest;
    float mf_CombatAimLiftNear;
    MATH_tdst_Vector mv_ShotPosition;
    // The transition step starts its blend at mv_StartPosition, not here.
    MATH_tdst_Vector mv_TransitionStart;
    int32_t mb_CutLetterbox;
    // -1 stands for not computed. Camera_fnv_ComputeHeadFocal compares with exactly -1.0f, so this
    // very value has to be written to make it search again.
    float mf_HeadFocal;
    int32_t mb_CatchUpHeight;
    // The transition step ends its blend at mv_TurnTarget, not here.
    MATH_tdst_Vector mv_TransitionEnd;
    int32_t mb_ForcePlace;
    // Bytes 892 to 895, between a flag and a vector. Both align on 4 bytes, so the compiler would
    // leave no gap here by itself and the filler has to be spelled out.
    uint32_t pad_892[1];
    MATH_tdst_Vector mv_AutoTurnDir;
    int32_t mb_ZoomGestureArmed;
    float mf_FocalCopy;
    int32_t mb_CombatRunning;
    float mf_FlyMoveSpeed;
    int32_t mb_TransitionSound;
    // Four words, bytes 928 to 943, the widest filler of this struct.
    uint32_t pad_928[4];
    MATH_tdst_Vector mv_Null944;
    MATH_tdst_Vector mv_Null956;
    int32_t mb_ShakeBlocked;
    int32_t mi_PadIndex;
    MATH_tdst_Vector mv_SpecialViewDir;
    int32_t mb_SpecialViewZoom;
    int32_t mb_Debug;
    int32_t mb_DrawTrajectory;
    // Bytes 1000 to 1003; without it mf_FocalBlend would move down to 1000, and so would each
    // field behind it by the same 4 bytes.
    uint32_t pad_1000[1];
    float mf_FocalBlend;
    int32_t mb_StartTransition;
    MATH_tdst_Vector mv_LookRefSight;
    int32_t mb_WallTurnBlocked;
    // Camera_fnb_StepTransition takes its speed as a parameter and does not read this field, so a
    // caller that wants the stored speed has to pass it in.
    float mf_TransitionSpeed;
    // Two words, bytes 1032 to 1039, in front of a single handle.
    uint32_t pad_1032[2];
    // Handle of the zone whose settings steer the placements. The transition code resolves it
    // again in each helper and keeps no pointer between frames. When it does not resolve to a
    // zone, the refresh leaves the target alone for all kinds but 8, which needs only the followed
    // point.
    uint32_t mo_CurrentZone;
    int32_t mb_IdleTracking;
    int32_t mb_CheckHeroDistance;
    // One of four maf_Ray arrays with 20 elements each, the same count as the three mai_RaySlot
    // arrays. These four carry a dimension word and the other three do not, so the two groups are
    // read in different ways.
    AiArray<float, 20> maf_RaySkipLimit;
    uint32_t mo_PreviousZone;
    float mf_LastZoomInput;
    // The hero's base point for the transition code. It is raised by 0.75 for the kind 9 sight, by
    // 1.5 for the look target and by 1.45 and 1.85 for the head focale, and the zone's aim offset
    // is added to it for the aim point.
    MATH_tdst_Vector mv_HeroPosition;
    float mf_WallTurnSince;
    float mf_SpecialSavedFocale;
    uint32_t pad_1164[1];
    // Twenty plain words, bytes 1168 to 1247. Element 0 is at the field's own offset, where the
    // maf_Ray arrays would have their dimension word.
    int32_t mai_RaySlotMaterial[20];
    float mf_RadiusLowShift;
    float mf_SpecialViewChanceB;
    uint32_t pad_1256[1];
    // Eight handles, bytes 1260 to 1291. Held as uint32_t and not as pointers, they take 32 bytes
    // in a 64-bit build as well, where pointers would take 64 and shift the rest of the buffer.
    uint32_t mao_ZoneRequests[8];
    // Comes after an array and stands in front of a single float, bytes 1292 to 1295; a filler
    // does not by itself announce an array.
    uint32_t pad_1292[1];
    // Camera_fnb_PlaceAtAngle subtracts mf_CurrentCollisionRadius, the word at 356, and not this
    // one.
    float mf_CollisionRadius;
    float mf_RadiusHighShift;
    uint32_t pad_1304[1];
    // Bytes 1308 to 1387. Index 20 would read mi_LastRayMaterial, so an index has to stay within 0
    // to 19.
    int32_t mai_RaySlotBlocked[20];
    int32_t mi_LastRayMaterial;
    float mf_ZoneChangeTime;
    float mf_IdleDelay;
    int32_t mi_TargetRequest;
    int32_t mi_HeroAction;
    float mf_CollisionRadiusFar;
    float mf_SpecialViewChanceA;
    int32_t mi_SpecialViewRequest;
    MATH_tdst_Vector mv_SpecialSavedSight;
    float mf_SlowMotionDuration;
    MATH_tdst_Vector mv_InitialSight;
    int32_t mb_AfterRewind;
    // Bytes 1452 to 1455. It keeps mv_InitialSight2 at 1456, so the two initial sights are 20
    // bytes apart and do not form an array.
    uint32_t pad_1452[1];
    MATH_tdst_Vector mv_InitialSight2;
    uint32_t pad_1468[1];
    // Eight handles, bytes 1472 to 1503, as many entries as mai_TargetOffscreenSide near the start
    // of the buffer.
    uint32_t mao_TargetList[8];
    int32_t mi_SavedMode;
    float mf_DefaultSightBlendRate;
    float mf_FollowHeight;
    float mf_LastFollowZ;
    float mf_TurnSpeed;
    MATH_tdst_Vector mv_SpecialSavedPos;
    uint32_t mo_LastRayHit;
    float mf_DefaultFocale;
    uint32_t pad_1544[1];
    // Ten handles, bytes 1548 to 1587, with a flag directly behind: index 10 would be
    // mb_IdleTurnPositive.
    uint32_t mao_ZoneHistory[10];
    int32_t mb_IdleTurnPositive;
    uint32_t pad_1592[1];
    // Bytes 1596 to 1675. A whole word is kept for each of the 20 entries, so this is an array of
    // int32_t and must not be read byte by byte in spite of its name.
    int32_t mai_RaySlotCobByte[20];
    MATH_tdst_Vector mv_DefaultTargetOffset;
    // Three words, bytes 1688 to 1699. They have the size of a vector, but stay raw words and get
    // no table row.
    uint32_t pad_1688[3];
    int32_t mi_SavedHeroAction;
    MATH_tdst_Vector mv_SpecialViewPoint;
    float mf_DefaultOffsetBlendTime;
    // What Camera_fnv_GetAimOffset answers when the zone or the tracked actor does not resolve, or
    // when the zone's own offset is null.
    MATH_tdst_Vector mv_DefaultAimOffset;
    float mf_FlySpeedScale;
    float mf_BlockTime;
    int32_t mi_LastRayCobByte;
    uint32_t pad_1744[1];
    MATH_tdst_Vector mv_AutoTurnCentre;
    int32_t mb_DrawFrustum;
    int32_t mb_ZoneRequested;
    int32_t mb_OrbitEntry;
    // Dimension word at 1772, elements from 1776, end at 1856.
    AiArray<float, 20> maf_RayInterval;
    // A single handle between two AI arrays: maf_RayInterval ends at 1856 and maf_RayLastTime
    // starts at 1860, so the ray arrays cannot be walked as one block.
    uint32_t mo_LetterboxSource;
    AiArray<float, 20> maf_RayLastTime;
    // The last field of the buffer: 1944 + 4 + 80 = 2028, the size asserted below.
    AiArray<float, 20> maf_RaySkipCount;
};
// Covers what the offset asserts cannot see: a wrong length of the last array, or a field added
// behind it, moves no other offset and shows up only in the size.
static_assert(sizeof(CameraVars) == 2028);

/// Model `CAM_Zone`.
struct ZoneVars
{
    MATH_tdst_Vector mv_AimPointOffset;
    int32_t mb_CombatUsable;
    int32_t mb_NoCombatCamera;
    float mf_CombatAimLiftFar;
    uint32_t mo_Actor;
    int32_t mi_DetectMode;
    int32_t mi_RefAxes;
    MATH_tdst_Vector mv_MoveSpeed;
    // Used when mf_UseDefaultPlacement is not 0. It is copied to the camera's mf_TrajPos, which is
    // then clamped with an upper limit of mf_TrajMax - 0.2, so a maximum of 6 gives a limit of
    // 5.8.
    float mf_DefaultTrajPos;
    // Degrees about the vertical, counted from the zone's own X axis. Only a value above 0 counts;
    // 0 and negative values leave the camera on its present side, so a placement along the X axis
    // itself has to be written as 360.
    float mf_DefaultAngle;
    float mf_CombatAimLiftNear;
    float mf_Speed;
    float mf_LookPitchMin;
    uint32_t pad_68[1];
    // Eight handles, bytes 72 to 103. mai_Relation has eight entries too, but lies apart from them
    // at 320.
    uint32_t mao_RelatedZones[8];
    MATH_tdst_Vector mv_AimOffsetFar;
    // Three words, bytes 116 to 127; the next field is the float at 128.
    uint32_t pad_116[3];
    float mf_TransitionStart;
    float mf_LookPitchMax;
    int32_t mb_CombatOn;
    int32_t mb_Registered;
    float mf_SightBlendRate;
    int32_t mi_ReloadStep;
    MATH_tdst_Vector mv_AxisSpeedLimits;
    int32_t mi_ZoneUsedAs;
    uint32_t mo_FocusObject;
    MATH_tdst_Vector mv_BoxMargin;
    int32_t mi_DefaultRelation;
    float mf_TurnRate;
    // A switch stored as a float and compared with 0.0f, so 0.5 or -1 turns it on just as 1 does.
    // At 0 the orbit placement ignores mf_DefaultTrajPos and takes the middle of the trajectory
    // range. mf_DefaultAngle is tested by itself and works with either setting.
    float mf_UseDefaultPlacement;
    int32_t mb_NoLook;
    MATH_tdst_Vector mv_TargetOffset;
    uint32_t mo_LookAtObject;
    int32_t mb_StickOrbit;
    MATH_tdst_Vector mv_AimOffsetNear;
    uint32_t pad_232[1];
    int32_t mb_AlwaysCatchUp;
    MATH_tdst_Vector mv_CombatTargetOffset;
    int32_t mi_Priority;
    int32_t mb_LookAtHero;
    // Three words, bytes 260 to 271, between two flags.
    uint32_t pad_260[3];
    int32_t mb_HangMinHeight;
    int32_t mb_BoxOn;
    // Four words, bytes 280 to 295; mf_AimLiftFar follows at 296.
    uint32_t pad_280[4];
    float mf_AimLiftFar;
    int32_t mb_NoHangSightTest;
    float mf_CombatTrajOffset;
    float mf_StillAccel;
    int32_t mb_FollowJumps;
    uint32_t pad_316[1];
    // Eight plain words, bytes 320 to 351, after the filler at 316. They hold numbers, typed I32
    // in the table, and not handles.
    int32_t mai_Relation[8];
    float mf_MoveAccel;
    float mf_AimLiftNear;
    float mf_SwingToDefault;
    float mf_Combat_TrajMax;
    int32_t mb_IsReturnZone;
    float mf_OrbitMin;
    // Upper end of the trajectory range. Without a default placement the orbit takes the middle,
    // so a minimum of 2 and this at 6 give 4; with one, the value is limited to 0.2 below this.
    float mf_TrajMax;
    int32_t mb_NoCombatFraming;
    // Camera_fnb_PlaceAtAngle reads the camera's own mf_CombatTrajMin and not this field, so a
    // change here has no effect on it until the camera's value is written.
    float mf_Combat_TrajMin;
    float mf_CombatFocale;
    uint32_t pad_392[1];
    uint32_t mo_Reference;
    float mf_OrbitMax;
    // Three words, bytes 404 to 415, in front of the flag at 416.
    uint32_t pad_404[3];
    int32_t mb_Letterbox;
    float mf_UseDefaultTrajOnly;
    // Lower end of the trajectory range. When storing in mode 0, Camera_fnb_PlaceAtAngle uses it
    // as a floor: with 3 here an mf_TrajPos of 2 becomes 3, while 5 stays 5.
    float mf_TrajMin;
    float mf_TrajExponent;
    float mf_CombatTrajExponent;
    // The transition code tests for 4 and nothing else. In such a zone the sight of kinds 2, 3, 8
    // and 14 is computed from the aim offset and the aim lift, and the target of kinds 3 and 16 is
    // refreshed during the move.
    int32_t mi_ZoneType;
    float mf_EnterDelay;
    // The placements ask CAM_Zone_fnf_GetFocale for the focale instead of reading this word, so a
    // new caller should do the same to get the same value.
    float mf_Focale;
    // Non-zero has the look target of kinds 0 and 4 computed again on each frame. For kinds 3 and
    // 16 it keeps the target refreshed even while the hero stands still.
    int32_t mb_TightFollow;
    float mf_FocaleSpeed;
    int32_t mb_AimOffsetLocal;
    float mf_OffsetBlendTime;
    MATH_tdst_Vector mv_BoxMin;
    MATH_tdst_Vector mv_ReferenceSight;
    uint32_t mo_ScriptedCamera;
    float mf_TransitionAccel;
    int32_t mb_KeepFollowDelta;
    MATH_tdst_Vector mv_StillSpeed;
    MATH_tdst_Vector mv_BoxMax;
    int32_t mb_ActivateZones;
    MATH_tdst_Vector mv_ReferenceLocalPos;
    // Bytes 540 to 543, the filler in front of the last array of this struct.
    uint32_t pad_540[1];
    // Five handles, bytes 544 to 563. Index 5 would read the bits of mf_TrajOffset as a handle.
    uint32_t mao_LinkedZones[5];
    // Closes the buffer: 564 + 4 = 568.
    float mf_TrajOffset;
};
// 568 bytes are 142 words. The struct holds 4-byte values only, so its alignment is 4 and the
// compiler adds no bytes at the end that could hide a missing field.
static_assert(sizeof(ZoneVars) == 568);

/// Model `CAM_Manager`.
struct ManagerVars
{
    // Not the same word as mi_State at 12; the two names are close, so check which one a change is
    // meant for.
    int32_t mi_CurrentState;
    float mf_ReturnStart;
    float mf_ReturnDelay;
    int32_t mi_State;
    int32_t mb_LookLocked;
    int32_t mi_SelectedZone;
    int32_t mb_DebugZones;
    uint32_t mo_ScriptedCamera;
    int32_t mb_Debug;
    uint32_t mo_PreviousTrackedActor;
    int32_t mi_IdleSlotFlag;
    // Shares its name with a camera field but is a word of its own, at 44 here and at 444 there; a
    // write to one does not reach the other.
    uint32_t mo_TrackedActor;
    // Bytes 48 to 51. mao_Zones has no dimension word of its own, so its room of 300 is known from
    // this declaration and the table row and is not read from the buffer.
    uint32_t pad_48[1];
    // Fixed room for 300 handles: 1200 bytes, from 52 to 1251. Index 300 would fall on
    // mi_ZoneCount, so an index has to stay below 300.
    uint32_t mao_Zones[300];
    int32_t mi_ZoneCount;
    int32_t mi_ZoneCursor;
    int32_t mi_ZoneSearchFlag;
    int32_t mb_ZoneFocaleRestored;
    uint32_t mo_ReturnZone;
    // The last word, 1272 + 4 = 1276. Like the other mo_ fields it is a handle and has to be
    // resolved before use.
    uint32_t mo_Camera;
};
// With 1200 of the 1276 bytes in mao_Zones, another array length shows here and in the six offsets
// behind the array.
static_assert(sizeof(ManagerVars) == 1276);

/// Model `CAM_Sequence`.
struct SequenceVars
{
    // This buffer holds no vectors: each field is one word apart from the ten handles in
    // mao_KeepActive, and the 168 bytes are 42 words.
    int32_t mi_State;
    int32_t mb_DelayRunning;
    int32_t mi_UseCount;
    int32_t mb_WorldIsolated;
    float mf_StateStart;
    int32_t mb_WaitSpecialView;
    int32_t mi_StartStep;
    int32_t mb_EndNow;
    int32_t mi_EndStep;
    float mf_Time;
    int32_t mb_CheckCameraBusy;
    int32_t mb_TargetViewEffect;
    int32_t mb_Letterbox;
    float mf_ReturnBlendTime;
    int32_t mi_EndTrigger;
    int32_t mi_TargetKind;
    float mf_StartDelay;
    int32_t mb_TakeControls;
    uint32_t mo_Target;
    // Bytes 76 to 79, the only filler of this struct.
    uint32_t pad_76[1];
    // Ten handles, bytes 80 to 119; index 10 would be the flag behind them.
    uint32_t mao_KeepActive[10];
    int32_t mb_LetterboxInPreDelay;
    // One word like the handles around it, but its table row has the type Key, so it must not go
    // through AI2C_RefToObject as an object handle would.
    uint32_t mk_FactoryKey;
    uint32_t mo_TriggerSender;
    float mf_ReturnDelay;
    int32_t mi_ReturnMode;
    float mf_TriggerMin;
    int32_t mi_LetterboxMode;
    int32_t mi_StartTrigger;
    float mf_PreDelay;
    float mf_EndDelay;
    float mf_BlendTime;
    // The last word, 164 + 4 = 168. A field added after it would leave the offsets intact and fail
    // the size assert alone.
    int32_t mb_ReturnViewEffect;
};
static_assert(sizeof(SequenceVars) == 168);

/// Model `ScriptedPath`.
struct PathVars
{
    int32_t mb_Armed;
    int32_t mb_Skipped;
    // The same pattern runs through the whole struct: each of its arrays has one filler word or
    // more directly in front, and none of them is an AiArray.
    uint32_t pad_8[1];
    // Ten entries, as in twelve more arrays of this struct, among them mao_Actors and
    // mao_PlaceRef. Each array is stored whole and not as ten records, so the values of one index
    // lie far apart: index 3 is at byte 24 here and at 596 in mao_Actors.
    int32_t mab_ActorAssigned[10];
    uint32_t pad_52[1];
    int32_t mab_ActionOnReload[10];
    uint32_t pad_96[1];
    // Four entries and not ten, bytes 100 to 115; mab_InactiveDuring and mao_Controlled have four
    // as well. A loop written for the ten-entry arrays would run on into mb_StartFade and the
    // fields after it.
    int32_t mab_InactiveAfter[4];
    int32_t mb_StartFade;
    float mf_MusicOffset;
    float mf_MusicSync;
    uint32_t pad_128[1];
    // Ten handles, bytes 132 to 171. mao_EndPlaceRef has the same shape at 636.
    uint32_t mao_PlaceRef[10];
    uint32_t pad_172[1];
    int32_t mab_NotifyAtEnd[10];
    uint32_t mo_HeroWeapon;
    // Two words, bytes 220 to 227. With a single one mai_LastCineAction would start at 224 and not
    // at 228.
    uint32_t pad_220[2];
    int32_t mai_LastCineAction[10];
    int32_t mi_StartFadeColour;
    uint32_t pad_272[1];
    // Just two handles, bytes 276 to 283, the shortest array of this struct.
    uint32_t mao_ShowDuring[2];
    int32_t mb_DriveCameraSight;
    int32_t mi_NotifyValue;
    int32_t mb_AutoStart;
    uint32_t mo_MutedObject;
    int32_t mi_HeroLockFlags;
    int32_t mi_AutoStartMode;
    int32_t mi_CompanionStartValue;
    uint32_t pad_312[1];
    // Five handles, bytes 316 to 335, against two in mao_ShowDuring; the two lists need separate
    // loop limits.
    uint32_t mao_HideDuring[5];
    int32_t mb_Stopped;
    int32_t mb_LetterboxSet;
    int32_t mb_EndNotify;
    int32_t mb_SaveIfInterrupted;
    int32_t mi_ReturnStyle;
    uint32_t pad_356[1];
    // Three handles, bytes 360 to 371. mai_EndListenerMessage also has three entries, but starts
    // at 784.
    uint32_t mao_EndListeners[3];
    int32_t mb_HeroKeepsState;
    // Three words, bytes 376 to 387, the widest filler of this struct.
    uint32_t pad_376[3];
    uint32_t mao_CineKit[10];
    uint32_t pad_428[1];
    int32_t mai_FirstCineAction[10];
    uint32_t pad_472[1];
    int32_t mab_ActiveAfter[10];
    uint32_t pad_516[1];
    // Four entries, bytes 520 to 535, between two arrays of ten. It ends at the filler at 536, and
    // mai_SavedAction starts at 540.
    int32_t mab_InactiveDuring[4];
    uint32_t pad_536[1];
    int32_t mai_SavedAction[10];
    uint32_t pad_580[1];
    // Ten handles, bytes 584 to 623; index 10 would be mi_ReplayMode.
    uint32_t mao_Actors[10];
    int32_t mi_ReplayMode;
    float mf_Focale;
    uint32_t pad_632[1];
    uint32_t mao_EndPlaceRef[10];
    uint32_t pad_676[1];
    int32_t mab_AIAfter[10];
    // One word typed Key in the table, directly behind an array of ten; the sequence struct has a
    // field of the same name at 124.
    uint32_t mk_FactoryKey;
    int32_t mi_SavedWord;
    int32_t mb_Playing;
    int32_t mi_HeroReleaseFlags;
    uint32_t pad_736[1];
    int32_t mab_Action2AtEnd[10];
    uint32_t pad_780[1];
    int32_t mai_EndListenerMessage[3];
    int32_t mi_HeroWeaponKind;
    int32_t mb_KeepManagerState;
    int32_t mb_SkipAllowed;
    float mf_SkipBlock;
    int32_t mb_Finished;
    uint32_t mo_Starter;
    uint32_t pad_820[1];
    // Four handles, bytes 824 to 839, the last array of the buffer.
    uint32_t mao_Controlled[4];
    uint32_t mo_AmbientRef;
    int32_t mi_CompanionEndValue;
    // Ends the buffer: 848 + 4 = 852.
    int32_t mi_HeroRestoreMode;
};
// 852 bytes are 213 words, fillers included.
static_assert(sizeof(PathVars) == 852);

// ---------------------------------------------------------------- offsets
static_assert(offsetof(CameraVars, mb_TransitionActive) == 0);
// offsetof is guaranteed for standard-layout types only, so these structs must stay plain data: no
// virtual functions, no mixed access rules, no members of reference type. The asserts run at
// compile time and cost nothing in the program.
static_assert(offsetof(CameraVars, mf_Focal) == 4);
static_assert(offsetof(CameraVars, mf_TargetCamTime) == 8);
static_assert(offsetof(CameraVars, mb_SightTestDone) == 12);
// The first place where a filler counts: 12 + 4 for the flag + 4 for pad_16. Fillers have no
// assert of their own, so a wrong word count in one shows up in the field behind it.
static_assert(offsetof(CameraVars, mai_TargetOffscreenSide) == 20);
// Each of these lines also checks the size of what lies before it: 20 + 8 * 4 = 52, so a different
// array length fails here and not at the array itself. Start with the first failing line, because
// the later ones fail along with it.
static_assert(offsetof(CameraVars, mv_LookAnchorSight) == 52);
static_assert(offsetof(CameraVars, mf_Distance) == 64);
static_assert(offsetof(CameraVars, mi_CameraState) == 68);
static_assert(offsetof(CameraVars, mv_LastTargetOffset) == 72);
static_assert(offsetof(CameraVars, mi_SpecialViewSubStep) == 84);
static_assert(offsetof(CameraVars, mv_AutoTurn) == 88);
static_assert(offsetof(CameraVars, mv_ShotSight) == 100);
static_assert(offsetof(CameraVars, mb_HeroMovedInTurn) == 112);
static_assert(offsetof(CameraVars, mb_ZoomHoldActive) == 116);
static_assert(offsetof(CameraVars, mv_DesiredPosition) == 120);
static_assert(offsetof(CameraVars, mi_RequestedMode) == 132);
static_assert(offsetof(CameraVars, mv_SavedSight) == 136);
static_assert(offsetof(CameraVars, mf_StartFocal) == 148);
static_assert(offsetof(CameraVars, mv_ShakeUp) == 152);
static_assert(offsetof(CameraVars, mf_ShotComboTime) == 164);
static_assert(offsetof(CameraVars, mv_Sight) == 168);
static_assert(offsetof(CameraVars, mf_SpeedScale) == 180);
static_assert(offsetof(CameraVars, mv_SavedPosition) == 184);
static_assert(offsetof(CameraVars, mv_StartUp) == 196);
static_assert(offsetof(CameraVars, mf_CombatTrajExponent) == 208);
static_assert(offsetof(CameraVars, mf_ShotFocale) == 212);
static_assert(offsetof(CameraVars, mf_SlowMotionTime) == 216);
static_assert(offsetof(CameraVars, mv_StartPosition) == 220);
static_assert(offsetof(CameraVars, mb_ShakeOn) == 232);
static_assert(offsetof(CameraVars, mav_ShotCandidateSight) == 240);
// 240 + 4 + 4 * 12 = 292. Had the array no dimension word, this would be 288, so the line tells an
// AiArray from a plain array.
static_assert(offsetof(CameraVars, mv_Position) == 292);
static_assert(offsetof(CameraVars, mb_UseHeroFocusPoint) == 304);
static_assert(offsetof(CameraVars, mb_FollowUpdated) == 308);
static_assert(offsetof(CameraVars, mf_MoveWindowStart) == 312);
static_assert(offsetof(CameraVars, mf_OrbitAngle) == 316);
static_assert(offsetof(CameraVars, mf_ShakeFadeIn) == 320);
static_assert(offsetof(CameraVars, mf_ShakeDuration) == 324);
static_assert(offsetof(CameraVars, mf_ShakeSightAmp) == 328);
static_assert(offsetof(CameraVars, mv_LookHeroPosition) == 332);
static_assert(offsetof(CameraVars, mv_ReturnPosition) == 344);
static_assert(offsetof(CameraVars, mf_CurrentCollisionRadius) == 356);
static_assert(offsetof(CameraVars, mf_SavedFocal) == 360);
static_assert(offsetof(CameraVars, mv_HeroLastPos) == 364);
static_assert(offsetof(CameraVars, mf_BlockedSince) == 376);
static_assert(offsetof(CameraVars, mb_WatchCompanion) == 380);
static_assert(offsetof(CameraVars, mv_LastCameraPosition) == 384);
static_assert(offsetof(CameraVars, mf_StickOrbitAngle) == 396);
static_assert(offsetof(CameraVars, mb_SlowMotionStopped) == 400);
static_assert(offsetof(CameraVars, mb_UpInCameraFrame) == 404);
static_assert(offsetof(CameraVars, mf_TransitionProgress) == 408);
static_assert(offsetof(CameraVars, mv_ReturnSight) == 412);
static_assert(offsetof(CameraVars, mb_CombatEntry) == 424);
static_assert(offsetof(CameraVars, mf_HeadroomLift) == 428);
static_assert(offsetof(CameraVars, mv_ZoneAxisSpeedLimits) == 432);
static_assert(offsetof(CameraVars, mo_TrackedActor) == 444);
static_assert(offsetof(CameraVars, mi_PlaceDirection) == 448);
static_assert(offsetof(CameraVars, mv_CombatTargetOffset) == 452);
static_assert(offsetof(CameraVars, mf_ShotSpinTime) == 464);
static_assert(offsetof(CameraVars, mi_TargetCount) == 468);
static_assert(offsetof(CameraVars, mv_LastFollowPoint) == 472);
static_assert(offsetof(CameraVars, mb_ZoomLocked) == 484);
static_assert(offsetof(CameraVars, mb_ZoneJustChanged) == 488);
static_assert(offsetof(CameraVars, mb_SlowMoTriggerA) == 492);
static_assert(offsetof(CameraVars, mb_InstantPlacement) == 496);
static_assert(offsetof(CameraVars, mb_SpecialViewActive) == 500);
static_assert(offsetof(CameraVars, mv_EndUp) == 504);
static_assert(offsetof(CameraVars, mv_TargetSight) == 516);
static_assert(offsetof(CameraVars, mb_FromCombat) == 528);
static_assert(offsetof(CameraVars, mb_WallMinusX) == 532);
static_assert(offsetof(CameraVars, mb_WallPlusY) == 536);
static_assert(offsetof(CameraVars, mf_CombatTrajOffset) == 540);
static_assert(offsetof(CameraVars, mf_ManualSince) == 544);
static_assert(offsetof(CameraVars, mi_ShotType) == 548);
static_assert(offsetof(CameraVars, mf_ZoomHoldTime) == 552);
static_assert(offsetof(CameraVars, mb_AutoTurnRequest) == 556);
static_assert(offsetof(CameraVars, mv_PrevFollowPoint) == 560);
static_assert(offsetof(CameraVars, mv_SettledPosition) == 572);
static_assert(offsetof(CameraVars, mi_CurrentMode) == 584);
static_assert(offsetof(CameraVars, mv_StartSight) == 588);
static_assert(offsetof(CameraVars, mf_TargetFocal) == 600);
static_assert(offsetof(CameraVars, mf_ShakeFadeOut) == 604);
static_assert(offsetof(CameraVars, mf_ShotCooldown) == 608);
static_assert(offsetof(CameraVars, mb_ShotRefused) == 612);
static_assert(offsetof(CameraVars, mv_TransitionStartSight) == 616);
static_assert(offsetof(CameraVars, mi_HandOffReason) == 628);
static_assert(offsetof(CameraVars, mf_TrajPos) == 632);
static_assert(offsetof(CameraVars, mv_AxisSpeed) == 636);
static_assert(offsetof(CameraVars, mf_ShakeSightNow) == 648);
static_assert(offsetof(CameraVars, mb_WallPlusX) == 652);
static_assert(offsetof(CameraVars, mf_CombatTrajMin) == 656);
static_assert(offsetof(CameraVars, mb_CombatSettingsCopied) == 660);
static_assert(offsetof(CameraVars, mb_ForceShot) == 664);
static_assert(offsetof(CameraVars, mb_ManualControl) == 668);
static_assert(offsetof(CameraVars, mi_LookLife) == 672);
static_assert(offsetof(CameraVars, mf_OffsetChangeTime) == 676);
static_assert(offsetof(CameraVars, mf_SpecialViewStart) == 680);
static_assert(offsetof(CameraVars, mb_DebugSeen) == 684);
static_assert(offsetof(CameraVars, mv_TurnTarget) == 688);
static_assert(offsetof(CameraVars, mf_CombatTrajMax) == 700);
static_assert(offsetof(CameraVars, mav_ShotCandidatePos) == 704);
static_assert(offsetof(CameraVars, mb_SlowMoTriggerB) == 756);
static_assert(offsetof(CameraVars, mf_SightBlend) == 760);
static_assert(offsetof(CameraVars, mi_SpecialViewStep) == 764);
static_assert(offsetof(CameraVars, mf_ShakeTime) == 768);
static_assert(offsetof(CameraVars, mf_ShakeRollNow) == 772);
static_assert(offsetof(CameraVars, mf_ShakeRollAmp) == 776);
static_assert(offsetof(CameraVars, mb_WallMinusY) == 780);
static_assert(offsetof(CameraVars, mf_StillTime) == 784);
static_assert(offsetof(CameraVars, mf_TransitionT) == 788);
static_assert(offsetof(CameraVars, mb_StickMoved) == 792);
static_assert(offsetof(CameraVars, mf_CombatAimLiftFar) == 796);
static_assert(offsetof(CameraVars, mb_CombatExitFlag) == 800);
static_assert(offsetof(CameraVars, mf_IdleTime) == 804);
static_assert(offsetof(CameraVars, mb_DebugRequest) == 808);
static_assert(offsetof(CameraVars, mb_BlockedTransition) == 812);
static_assert(offsetof(CameraVars, mb_HandOff) == 816);
static_assert(offsetof(CameraVars, mv_DesiredSight) == 820);
static_assert(offsetof(CameraVars, mb_NoTransitionRayTest) == 832);
static_assert(offsetof(CameraVars, mf_CombatAimLiftNear) == 836);
static_assert(offsetof(CameraVars, mv_ShotPosition) == 840);
static_assert(offsetof(CameraVars, mv_TransitionStart) == 852);
static_assert(offsetof(CameraVars, mb_CutLetterbox) == 864);
static_assert(offsetof(CameraVars, mf_HeadFocal) == 868);
static_assert(offsetof(CameraVars, mb_CatchUpHeight) == 872);
static_assert(offsetof(CameraVars, mv_TransitionEnd) == 876);
static_assert(offsetof(CameraVars, mb_ForcePlace) == 888);
// 888 + 4 for the flag + 4 for the filler at 892.
static_assert(offsetof(CameraVars, mv_AutoTurnDir) == 896);
static_assert(offsetof(CameraVars, mb_ZoomGestureArmed) == 908);
static_assert(offsetof(CameraVars, mf_FocalCopy) == 912);
static_assert(offsetof(CameraVars, mb_CombatRunning) == 916);
static_assert(offsetof(CameraVars, mf_FlyMoveSpeed) == 920);
static_assert(offsetof(CameraVars, mb_TransitionSound) == 924);
// 924 + 4 + 16: the flag and then the four filler words at 928.
static_assert(offsetof(CameraVars, mv_Null944) == 944);
static_assert(offsetof(CameraVars, mv_Null956) == 956);
static_assert(offsetof(CameraVars, mb_ShakeBlocked) == 968);
static_assert(offsetof(CameraVars, mi_PadIndex) == 972);
static_assert(offsetof(CameraVars, mv_SpecialViewDir) == 976);
static_assert(offsetof(CameraVars, mb_SpecialViewZoom) == 988);
static_assert(offsetof(CameraVars, mb_Debug) == 992);
static_assert(offsetof(CameraVars, mb_DrawTrajectory) == 996);
static_assert(offsetof(CameraVars, mf_FocalBlend) == 1004);
static_assert(offsetof(CameraVars, mb_StartTransition) == 1008);
static_assert(offsetof(CameraVars, mv_LookRefSight) == 1012);
static_assert(offsetof(CameraVars, mb_WallTurnBlocked) == 1024);
static_assert(offsetof(CameraVars, mf_TransitionSpeed) == 1028);
// 1028 + 4 + 8: the float and then the two filler words at 1032.
static_assert(offsetof(CameraVars, mo_CurrentZone) == 1040);
static_assert(offsetof(CameraVars, mb_IdleTracking) == 1044);
static_assert(offsetof(CameraVars, mb_CheckHeroDistance) == 1048);
static_assert(offsetof(CameraVars, maf_RaySkipLimit) == 1052);
// 1052 + 84. The 84 is one dimension word and 20 floats; the same step leads from 1772 to 1856 and
// from 1860 to 1944.
static_assert(offsetof(CameraVars, mo_PreviousZone) == 1136);
static_assert(offsetof(CameraVars, mf_LastZoomInput) == 1140);
static_assert(offsetof(CameraVars, mv_HeroPosition) == 1144);
static_assert(offsetof(CameraVars, mf_WallTurnSince) == 1156);
static_assert(offsetof(CameraVars, mf_SpecialSavedFocale) == 1160);
static_assert(offsetof(CameraVars, mai_RaySlotMaterial) == 1168);
// 1168 + 80: the 20 plain words here take 4 bytes less than an AI array of the same length.
static_assert(offsetof(CameraVars, mf_RadiusLowShift) == 1248);
static_assert(offsetof(CameraVars, mf_SpecialViewChanceB) == 1252);
static_assert(offsetof(CameraVars, mao_ZoneRequests) == 1260);
// 1260 + 32 for the eight handles + 4 for the filler at 1292.
static_assert(offsetof(CameraVars, mf_CollisionRadius) == 1296);
static_assert(offsetof(CameraVars, mf_RadiusHighShift) == 1300);
static_assert(offsetof(CameraVars, mai_RaySlotBlocked) == 1308);
static_assert(offsetof(CameraVars, mi_LastRayMaterial) == 1388);
static_assert(offsetof(CameraVars, mf_ZoneChangeTime) == 1392);
static_assert(offsetof(CameraVars, mf_IdleDelay) == 1396);
static_assert(offsetof(CameraVars, mi_TargetRequest) == 1400);
static_assert(offsetof(CameraVars, mi_HeroAction) == 1404);
static_assert(offsetof(CameraVars, mf_CollisionRadiusFar) == 1408);
static_assert(offsetof(CameraVars, mf_SpecialViewChanceA) == 1412);
static_assert(offsetof(CameraVars, mi_SpecialViewRequest) == 1416);
static_assert(offsetof(CameraVars, mv_SpecialSavedSight) == 1420);
static_assert(offsetof(CameraVars, mf_SlowMotionDuration) == 1432);
static_assert(offsetof(CameraVars, mv_InitialSight) == 1436);
static_assert(offsetof(CameraVars, mb_AfterRewind) == 1448);
static_assert(offsetof(CameraVars, mv_InitialSight2) == 1456);
static_assert(offsetof(CameraVars, mao_TargetList) == 1472);
static_assert(offsetof(CameraVars, mi_SavedMode) == 1504);
static_assert(offsetof(CameraVars, mf_DefaultSightBlendRate) == 1508);
static_assert(offsetof(CameraVars, mf_FollowHeight) == 1512);
static_assert(offsetof(CameraVars, mf_LastFollowZ) == 1516);
static_assert(offsetof(CameraVars, mf_TurnSpeed) == 1520);
static_assert(offsetof(CameraVars, mv_SpecialSavedPos) == 1524);
static_assert(offsetof(CameraVars, mo_LastRayHit) == 1536);
static_assert(offsetof(CameraVars, mf_DefaultFocale) == 1540);
static_assert(offsetof(CameraVars, mao_ZoneHistory) == 1548);
static_assert(offsetof(CameraVars, mb_IdleTurnPositive) == 1588);
static_assert(offsetof(CameraVars, mai_RaySlotCobByte) == 1596);
static_assert(offsetof(CameraVars, mv_DefaultTargetOffset) == 1676);
// 1676 + 12 for the vector + 12 for the three filler words at 1688.
static_assert(offsetof(CameraVars, mi_SavedHeroAction) == 1700);
static_assert(offsetof(CameraVars, mv_SpecialViewPoint) == 1704);
static_assert(offsetof(CameraVars, mf_DefaultOffsetBlendTime) == 1716);
static_assert(offsetof(CameraVars, mv_DefaultAimOffset) == 1720);
static_assert(offsetof(CameraVars, mf_FlySpeedScale) == 1732);
static_assert(offsetof(CameraVars, mf_BlockTime) == 1736);
static_assert(offsetof(CameraVars, mi_LastRayCobByte) == 1740);
static_assert(offsetof(CameraVars, mv_AutoTurnCentre) == 1748);
static_assert(offsetof(CameraVars, mb_DrawFrustum) == 1760);
static_assert(offsetof(CameraVars, mb_ZoneRequested) == 1764);
static_assert(offsetof(CameraVars, mb_OrbitEntry) == 1768);
static_assert(offsetof(CameraVars, maf_RayInterval) == 1772);
static_assert(offsetof(CameraVars, mo_LetterboxSource) == 1856);
static_assert(offsetof(CameraVars, maf_RayLastTime) == 1860);
// No later offset depends on this array, so its length is checked by the size assert on the
// struct.
static_assert(offsetof(CameraVars, maf_RaySkipCount) == 1944);
// Offsets begin again at 0, because each struct lays out a buffer of its own. An offset alone
// therefore does not name a field: 12 is mb_SightTestDone in the camera and mb_CombatUsable in a
// zone.
static_assert(offsetof(ZoneVars, mv_AimPointOffset) == 0);
static_assert(offsetof(ZoneVars, mb_CombatUsable) == 12);
static_assert(offsetof(ZoneVars, mb_NoCombatCamera) == 16);
static_assert(offsetof(ZoneVars, mf_CombatAimLiftFar) == 20);
static_assert(offsetof(ZoneVars, mo_Actor) == 24);
static_assert(offsetof(ZoneVars, mi_DetectMode) == 28);
static_assert(offsetof(ZoneVars, mi_RefAxes) == 32);
static_assert(offsetof(ZoneVars, mv_MoveSpeed) == 36);
static_assert(offsetof(ZoneVars, mf_DefaultTrajPos) == 48);
static_assert(offsetof(ZoneVars, mf_DefaultAngle) == 52);
static_assert(offsetof(ZoneVars, mf_CombatAimLiftNear) == 56);
static_assert(offsetof(ZoneVars, mf_Speed) == 60);
static_assert(offsetof(ZoneVars, mf_LookPitchMin) == 64);
static_assert(offsetof(ZoneVars, mao_RelatedZones) == 72);
static_assert(offsetof(ZoneVars, mv_AimOffsetFar) == 104);
// 104 + 12 for the vector + 12 for the filler at 116.
static_assert(offsetof(ZoneVars, mf_TransitionStart) == 128);
static_assert(offsetof(ZoneVars, mf_LookPitchMax) == 132);
static_assert(offsetof(ZoneVars, mb_CombatOn) == 136);
static_assert(offsetof(ZoneVars, mb_Registered) == 140);
static_assert(offsetof(ZoneVars, mf_SightBlendRate) == 144);
static_assert(offsetof(ZoneVars, mi_ReloadStep) == 148);
static_assert(offsetof(ZoneVars, mv_AxisSpeedLimits) == 152);
static_assert(offsetof(ZoneVars, mi_ZoneUsedAs) == 164);
static_assert(offsetof(ZoneVars, mo_FocusObject) == 168);
static_assert(offsetof(ZoneVars, mv_BoxMargin) == 172);
static_assert(offsetof(ZoneVars, mi_DefaultRelation) == 184);
static_assert(offsetof(ZoneVars, mf_TurnRate) == 188);
static_assert(offsetof(ZoneVars, mf_UseDefaultPlacement) == 192);
static_assert(offsetof(ZoneVars, mb_NoLook) == 196);
static_assert(offsetof(ZoneVars, mv_TargetOffset) == 200);
static_assert(offsetof(ZoneVars, mo_LookAtObject) == 212);
static_assert(offsetof(ZoneVars, mb_StickOrbit) == 216);
static_assert(offsetof(ZoneVars, mv_AimOffsetNear) == 220);
static_assert(offsetof(ZoneVars, mb_AlwaysCatchUp) == 236);
static_assert(offsetof(ZoneVars, mv_CombatTargetOffset) == 240);
static_assert(offsetof(ZoneVars, mi_Priority) == 252);
static_assert(offsetof(ZoneVars, mb_LookAtHero) == 256);
static_assert(offsetof(ZoneVars, mb_HangMinHeight) == 272);
static_assert(offsetof(ZoneVars, mb_BoxOn) == 276);
// 276 + 4 for the flag + 16 for the four filler words at 280.
static_assert(offsetof(ZoneVars, mf_AimLiftFar) == 296);
static_assert(offsetof(ZoneVars, mb_NoHangSightTest) == 300);
static_assert(offsetof(ZoneVars, mf_CombatTrajOffset) == 304);
static_assert(offsetof(ZoneVars, mf_StillAccel) == 308);
static_assert(offsetof(ZoneVars, mb_FollowJumps) == 312);
static_assert(offsetof(ZoneVars, mai_Relation) == 320);
static_assert(offsetof(ZoneVars, mf_MoveAccel) == 352);
static_assert(offsetof(ZoneVars, mf_AimLiftNear) == 356);
static_assert(offsetof(ZoneVars, mf_SwingToDefault) == 360);
static_assert(offsetof(ZoneVars, mf_Combat_TrajMax) == 364);
static_assert(offsetof(ZoneVars, mb_IsReturnZone) == 368);
static_assert(offsetof(ZoneVars, mf_OrbitMin) == 372);
static_assert(offsetof(ZoneVars, mf_TrajMax) == 376);
static_assert(offsetof(ZoneVars, mb_NoCombatFraming) == 380);
static_assert(offsetof(ZoneVars, mf_Combat_TrajMin) == 384);
static_assert(offsetof(ZoneVars, mf_CombatFocale) == 388);
static_assert(offsetof(ZoneVars, mo_Reference) == 396);
static_assert(offsetof(ZoneVars, mf_OrbitMax) == 400);
// 400 + 4 for the float + 12 for the three filler words at 404.
static_assert(offsetof(ZoneVars, mb_Letterbox) == 416);
static_assert(offsetof(ZoneVars, mf_UseDefaultTrajOnly) == 420);
static_assert(offsetof(ZoneVars, mf_TrajMin) == 424);
static_assert(offsetof(ZoneVars, mf_TrajExponent) == 428);
static_assert(offsetof(ZoneVars, mf_CombatTrajExponent) == 432);
static_assert(offsetof(ZoneVars, mi_ZoneType) == 436);
static_assert(offsetof(ZoneVars, mf_EnterDelay) == 440);
static_assert(offsetof(ZoneVars, mf_Focale) == 444);
static_assert(offsetof(ZoneVars, mb_TightFollow) == 448);
static_assert(offsetof(ZoneVars, mf_FocaleSpeed) == 452);
static_assert(offsetof(ZoneVars, mb_AimOffsetLocal) == 456);
static_assert(offsetof(ZoneVars, mf_OffsetBlendTime) == 460);
static_assert(offsetof(ZoneVars, mv_BoxMin) == 464);
static_assert(offsetof(ZoneVars, mv_ReferenceSight) == 476);
static_assert(offsetof(ZoneVars, mo_ScriptedCamera) == 488);
static_assert(offsetof(ZoneVars, mf_TransitionAccel) == 492);
static_assert(offsetof(ZoneVars, mb_KeepFollowDelta) == 496);
static_assert(offsetof(ZoneVars, mv_StillSpeed) == 500);
static_assert(offsetof(ZoneVars, mv_BoxMax) == 512);
static_assert(offsetof(ZoneVars, mb_ActivateZones) == 524);
static_assert(offsetof(ZoneVars, mv_ReferenceLocalPos) == 528);
static_assert(offsetof(ZoneVars, mao_LinkedZones) == 544);
// 544 + 5 * 4: this fails when the count of mao_LinkedZones changes.
static_assert(offsetof(ZoneVars, mf_TrajOffset) == 564);
static_assert(offsetof(ManagerVars, mi_CurrentState) == 0);
static_assert(offsetof(ManagerVars, mf_ReturnStart) == 4);
static_assert(offsetof(ManagerVars, mf_ReturnDelay) == 8);
static_assert(offsetof(ManagerVars, mi_State) == 12);
static_assert(offsetof(ManagerVars, mb_LookLocked) == 16);
static_assert(offsetof(ManagerVars, mi_SelectedZone) == 20);
static_assert(offsetof(ManagerVars, mb_DebugZones) == 24);
static_assert(offsetof(ManagerVars, mo_ScriptedCamera) == 28);
static_assert(offsetof(ManagerVars, mb_Debug) == 32);
static_assert(offsetof(ManagerVars, mo_PreviousTrackedActor) == 36);
static_assert(offsetof(ManagerVars, mi_IdleSlotFlag) == 40);
static_assert(offsetof(ManagerVars, mo_TrackedActor) == 44);
static_assert(offsetof(ManagerVars, mao_Zones) == 52);
// 52 + 300 * 4 = 1252. Raising the room for zones by one moves this and the fields below by 4, so
// it is a change of the buffer format and not just of a limit.
static_assert(offsetof(ManagerVars, mi_ZoneCount) == 1252);
static_assert(offsetof(ManagerVars, mi_ZoneCursor) == 1256);
static_assert(offsetof(ManagerVars, mi_ZoneSearchFlag) == 1260);
static_assert(offsetof(ManagerVars, mb_ZoneFocaleRestored) == 1264);
static_assert(offsetof(ManagerVars, mo_ReturnZone) == 1268);
static_assert(offsetof(ManagerVars, mo_Camera) == 1272);
static_assert(offsetof(SequenceVars, mi_State) == 0);
static_assert(offsetof(SequenceVars, mb_DelayRunning) == 4);
static_assert(offsetof(SequenceVars, mi_UseCount) == 8);
static_assert(offsetof(SequenceVars, mb_WorldIsolated) == 12);
static_assert(offsetof(SequenceVars, mf_StateStart) == 16);
static_assert(offsetof(SequenceVars, mb_WaitSpecialView) == 20);
static_assert(offsetof(SequenceVars, mi_StartStep) == 24);
static_assert(offsetof(SequenceVars, mb_EndNow) == 28);
static_assert(offsetof(SequenceVars, mi_EndStep) == 32);
static_assert(offsetof(SequenceVars, mf_Time) == 36);
static_assert(offsetof(SequenceVars, mb_CheckCameraBusy) == 40);
static_assert(offsetof(SequenceVars, mb_TargetViewEffect) == 44);
static_assert(offsetof(SequenceVars, mb_Letterbox) == 48);
static_assert(offsetof(SequenceVars, mf_ReturnBlendTime) == 52);
static_assert(offsetof(SequenceVars, mi_EndTrigger) == 56);
static_assert(offsetof(SequenceVars, mi_TargetKind) == 60);
static_assert(offsetof(SequenceVars, mf_StartDelay) == 64);
static_assert(offsetof(SequenceVars, mb_TakeControls) == 68);
static_assert(offsetof(SequenceVars, mo_Target) == 72);
static_assert(offsetof(SequenceVars, mao_KeepActive) == 80);
// 80 + 10 * 4 = 120, the check on the count of mao_KeepActive.
static_assert(offsetof(SequenceVars, mb_LetterboxInPreDelay) == 120);
static_assert(offsetof(SequenceVars, mk_FactoryKey) == 124);
static_assert(offsetof(SequenceVars, mo_TriggerSender) == 128);
static_assert(offsetof(SequenceVars, mf_ReturnDelay) == 132);
static_assert(offsetof(SequenceVars, mi_ReturnMode) == 136);
static_assert(offsetof(SequenceVars, mf_TriggerMin) == 140);
static_assert(offsetof(SequenceVars, mi_LetterboxMode) == 144);
static_assert(offsetof(SequenceVars, mi_StartTrigger) == 148);
static_assert(offsetof(SequenceVars, mf_PreDelay) == 152);
static_assert(offsetof(SequenceVars, mf_EndDelay) == 156);
static_assert(offsetof(SequenceVars, mf_BlendTime) == 160);
static_assert(offsetof(SequenceVars, mb_ReturnViewEffect) == 164);
static_assert(offsetof(PathVars, mb_Armed) == 0);
static_assert(offsetof(PathVars, mb_Skipped) == 4);
static_assert(offsetof(PathVars, mab_ActorAssigned) == 12);
static_assert(offsetof(PathVars, mab_ActionOnReload) == 56);
static_assert(offsetof(PathVars, mab_InactiveAfter) == 100);
static_assert(offsetof(PathVars, mb_StartFade) == 116);
static_assert(offsetof(PathVars, mf_MusicOffset) == 120);
static_assert(offsetof(PathVars, mf_MusicSync) == 124);
static_assert(offsetof(PathVars, mao_PlaceRef) == 132);
static_assert(offsetof(PathVars, mab_NotifyAtEnd) == 176);
static_assert(offsetof(PathVars, mo_HeroWeapon) == 216);
// 216 + 4 for the handle + 8 for the two filler words at 220.
static_assert(offsetof(PathVars, mai_LastCineAction) == 228);
static_assert(offsetof(PathVars, mi_StartFadeColour) == 268);
static_assert(offsetof(PathVars, mao_ShowDuring) == 276);
static_assert(offsetof(PathVars, mb_DriveCameraSight) == 284);
static_assert(offsetof(PathVars, mi_NotifyValue) == 288);
static_assert(offsetof(PathVars, mb_AutoStart) == 292);
static_assert(offsetof(PathVars, mo_MutedObject) == 296);
static_assert(offsetof(PathVars, mi_HeroLockFlags) == 300);
static_assert(offsetof(PathVars, mi_AutoStartMode) == 304);
static_assert(offsetof(PathVars, mi_CompanionStartValue) == 308);
static_assert(offsetof(PathVars, mao_HideDuring) == 316);
static_assert(offsetof(PathVars, mb_Stopped) == 336);
static_assert(offsetof(PathVars, mb_LetterboxSet) == 340);
static_assert(offsetof(PathVars, mb_EndNotify) == 344);
static_assert(offsetof(PathVars, mb_SaveIfInterrupted) == 348);
static_assert(offsetof(PathVars, mi_ReturnStyle) == 352);
static_assert(offsetof(PathVars, mao_EndListeners) == 360);
static_assert(offsetof(PathVars, mb_HeroKeepsState) == 372);
// 372 + 4 for the flag + 12 for the three filler words at 376.
static_assert(offsetof(PathVars, mao_CineKit) == 388);
static_assert(offsetof(PathVars, mai_FirstCineAction) == 432);
static_assert(offsetof(PathVars, mab_ActiveAfter) == 476);
static_assert(offsetof(PathVars, mab_InactiveDuring) == 520);
static_assert(offsetof(PathVars, mai_SavedAction) == 540);
static_assert(offsetof(PathVars, mao_Actors) == 584);
static_assert(offsetof(PathVars, mi_ReplayMode) == 624);
static_assert(offsetof(PathVars, mf_Focale) == 628);
static_assert(offsetof(PathVars, mao_EndPlaceRef) == 636);
static_assert(offsetof(PathVars, mab_AIAfter) == 680);
static_assert(offsetof(PathVars, mk_FactoryKey) == 720);
static_assert(offsetof(PathVars, mi_SavedWord) == 724);
static_assert(offsetof(PathVars, mb_Playing) == 728);
static_assert(offsetof(PathVars, mi_HeroReleaseFlags) == 732);
static_assert(offsetof(PathVars, mab_Action2AtEnd) == 740);
static_assert(offsetof(PathVars, mai_EndListenerMessage) == 784);
// 784 + 3 * 4: the message array is followed by a field at once, with no filler between them.
static_assert(offsetof(PathVars, mi_HeroWeaponKind) == 796);
static_assert(offsetof(PathVars, mb_KeepManagerState) == 800);
static_assert(offsetof(PathVars, mb_SkipAllowed) == 804);
static_assert(offsetof(PathVars, mf_SkipBlock) == 808);
static_assert(offsetof(PathVars, mb_Finished) == 812);
static_assert(offsetof(PathVars, mo_Starter) == 816);
static_assert(offsetof(PathVars, mao_Controlled) == 824);
static_assert(offsetof(PathVars, mo_AmbientRef) == 840);
static_assert(offsetof(PathVars, mi_CompanionEndValue) == 844);
static_assert(offsetof(PathVars, mi_HeroRestoreMode) == 848);

// ---------------------------------------------------------------- field tables
inline constexpr FieldRow kCameraVarsFields[] = {
    {"mb_TransitionActive", 0, FieldType::I32, 0, false},
    {"mf_Focal", 4, FieldType::F32, 0, false},
    {"mf_TargetCamTime", 8, FieldType::F32, 0, false},
    {"mb_SightTestDone", 12, FieldType::I32, 0, false},
    {"mai_TargetOffscreenSide", 20, FieldType::I32, 8, false},
    {"mv_LookAnchorSight", 52, FieldType::Vec, 0, false},
    {"mf_Distance", 64, FieldType::F32, 0, false},
    {"mi_CameraState", 68, FieldType::I32, 0, false},
    {"mv_LastTargetOffset", 72, FieldType::Vec, 0, false},
    {"mi_SpecialViewSubStep", 84, FieldType::I32, 0, false},
    {"mv_AutoTurn", 88, FieldType::Vec, 0, false},
    {"mv_ShotSight", 100, FieldType::Vec, 0, false},
    {"mb_HeroMovedInTurn", 112, FieldType::I32, 0, false},
    {"mb_ZoomHoldActive", 116, FieldType::I32, 0, false},
    {"mv_DesiredPosition", 120, FieldType::Vec, 0, false},
    {"mi_RequestedMode", 132, FieldType::I32, 0, false},
    {"mv_SavedSight", 136, FieldType::Vec, 0, false},
    {"mf_StartFocal", 148, FieldType::F32, 0, false},
    {"mv_ShakeUp", 152, FieldType::Vec, 0, false},
    {"mf_ShotComboTime", 164, FieldType::F32, 0, false},
    {"mv_Sight", 168, FieldType::Vec, 0, false},
    {"mf_SpeedScale", 180, FieldType::F32, 0, false},
    {"mv_SavedPosition", 184, FieldType::Vec, 0, false},
    {"mv_StartUp", 196, FieldType::Vec, 0, false},
    {"mf_CombatTrajExponent", 208, FieldType::F32, 0, false},
    {"mf_ShotFocale", 212, FieldType::F32, 0, false},
    {"mf_SlowMotionTime", 216, FieldType::F32, 0, false},
    {"mv_StartPosition", 220, FieldType::Vec, 0, false},
    {"mb_ShakeOn", 232, FieldType::I32, 0, false},
    {"mav_ShotCandidateSight", 240, FieldType::Vec, 4, true},
    {"mv_Position", 292, FieldType::Vec, 0, false},
    {"mb_UseHeroFocusPoint", 304, FieldType::I32, 0, false},
    {"mb_FollowUpdated", 308, FieldType::I32, 0, false},
    {"mf_MoveWindowStart", 312, FieldType::F32, 0, false},
    {"mf_OrbitAngle", 316, FieldType::F32, 0, false},
    {"mf_ShakeFadeIn", 320, FieldType::F32, 0, false},
    {"mf_ShakeDuration", 324, FieldType::F32, 0, false},
    {"mf_ShakeSightAmp", 328, FieldType::F32, 0, false},
    {"mv_LookHeroPosition", 332, FieldType::Vec, 0, false},
    {"mv_ReturnPosition", 344, FieldType::Vec, 0, false},
    {"mf_CurrentCollisionRadius", 356, FieldType::F32, 0, false},
    {"mf_SavedFocal", 360, FieldType::F32, 0, false},
    {"mv_HeroLastPos", 364, FieldType::Vec, 0, false},
    {"mf_BlockedSince", 376, FieldType::F32, 0, false},
    {"mb_WatchCompanion", 380, FieldType::I32, 0, false},
    {"mv_LastCameraPosition", 384, FieldType::Vec, 0, false},
    {"mf_StickOrbitAngle", 396, FieldType::F32, 0, false},
    {"mb_SlowMotionStopped", 400, FieldType::I32, 0, false},
    {"mb_UpInCameraFrame", 404, FieldType::I32, 0, false},
    {"mf_TransitionProgress", 408, FieldType::F32, 0, false},
    {"mv_ReturnSight", 412, FieldType::Vec, 0, false},
    {"mb_CombatEntry", 424, FieldType::I32, 0, false},
    {"mf_HeadroomLift", 428, FieldType::F32, 0, false},
    {"mv_ZoneAxisSpeedLimits", 432, FieldType::Vec, 0, false},
    {"mo_TrackedActor", 444, FieldType::Obj, 0, false},
    {"mi_PlaceDirection", 448, FieldType::I32, 0, false},
    {"mv_CombatTargetOffset", 452, FieldType::Vec, 0, false},
    {"mf_ShotSpinTime", 464, FieldType::F32, 0, false},
    {"mi_TargetCount", 468, FieldType::I32, 0, false},
    {"mv_LastFollowPoint", 472, FieldType::Vec, 0, false},
    {"mb_ZoomLocked", 484, FieldType::I32, 0, false},
    {"mb_ZoneJustChanged", 488, FieldType::I32, 0, false},
    {"mb_SlowMoTriggerA", 492, FieldType::I32, 0, false},
    {"mb_InstantPlacement", 496, FieldType::I32, 0, false},
    {"mb_SpecialViewActive", 500, FieldType::I32, 0, false},
    {"mv_EndUp", 504, FieldType::Vec, 0, false},
    {"mv_TargetSight", 516, FieldType::Vec, 0, false},
    {"mb_FromCombat", 528, FieldType::I32, 0, false},
    {"mb_WallMinusX", 532, FieldType::I32, 0, false},
    {"mb_WallPlusY", 536, FieldType::I32, 0, false},
    {"mf_CombatTrajOffset", 540, FieldType::F32, 0, false},
    {"mf_ManualSince", 544, FieldType::F32, 0, false},
    {"mi_ShotType", 548, FieldType::I32, 0, false},
    {"mf_ZoomHoldTime", 552, FieldType::F32, 0, false},
    {"mb_AutoTurnRequest", 556, FieldType::I32, 0, false},
    {"mv_PrevFollowPoint", 560, FieldType::Vec, 0, false},
    {"mv_SettledPosition", 572, FieldType::Vec, 0, false},
    {"mi_CurrentMode", 584, FieldType::I32, 0, false},
    {"mv_StartSight", 588, FieldType::Vec, 0, false},
    {"mf_TargetFocal", 600, FieldType::F32, 0, false},
    {"mf_ShakeFadeOut", 604, FieldType::F32, 0, false},
    {"mf_ShotCooldown", 608, FieldType::F32, 0, false},
    {"mb_ShotRefused", 612, FieldType::I32, 0, false},
    {"mv_TransitionStartSight", 616, FieldType::Vec, 0, false},
    {"mi_HandOffReason", 628, FieldType::I32, 0, false},
    {"mf_TrajPos", 632, FieldType::F32, 0, false},
    {"mv_AxisSpeed", 636, FieldType::Vec, 0, false},
    {"mf_ShakeSightNow", 648, FieldType::F32, 0, false},
    {"mb_WallPlusX", 652, FieldType::I32, 0, false},
    {"mf_CombatTrajMin", 656, FieldType::F32, 0, false},
    {"mb_CombatSettingsCopied", 660, FieldType::I32, 0, false},
    {"mb_ForceShot", 664, FieldType::I32, 0, false},
    {"mb_ManualControl", 668, FieldType::I32, 0, false},
    {"mi_LookLife", 672, FieldType::I32, 0, false},
    {"mf_OffsetChangeTime", 676, FieldType::F32, 0, false},
    {"mf_SpecialViewStart", 680, FieldType::F32, 0, false},
    {"mb_DebugSeen", 684, FieldType::I32, 0, false},
    {"mv_TurnTarget", 688, FieldType::Vec, 0, false},
    {"mf_CombatTrajMax", 700, FieldType::F32, 0, false},
    {"mav_ShotCandidatePos", 704, FieldType::Vec, 4, true},
    {"mb_SlowMoTriggerB", 756, FieldType::I32, 0, false},
    {"mf_SightBlend", 760, FieldType::F32, 0, false},
    {"mi_SpecialViewStep", 764, FieldType::I32, 0, false},
    {"mf_ShakeTime", 768, FieldType::F32, 0, false},
    {"mf_ShakeRollNow", 772, FieldType::F32, 0, false},
    {"mf_ShakeRollAmp", 776, FieldType::F32, 0, false},
    {"mb_WallMinusY", 780, FieldType::I32, 0, false},
    {"mf_StillTime", 784, FieldType::F32, 0, false},
    {"mf_TransitionT", 788, FieldType::F32, 0, false},
    {"mb_StickMoved", 792, FieldType::I32, 0, false},
    {"mf_CombatAimLiftFar", 796, FieldType::F32, 0, false},
    {"mb_CombatExitFlag", 800, FieldType::I32, 0, false},
    {"mf_IdleTime", 804, FieldType::F32, 0, false},
    {"mb_DebugRequest", 808, FieldType::I32, 0, false},
    {"mb_BlockedTransition", 812, FieldType::I32, 0, false},
    {"mb_HandOff", 816, FieldType::I32, 0, false},
    {"mv_DesiredSight", 820, FieldType::Vec, 0, false},
    {"mb_NoTransitionRayTest", 832, FieldType::I32, 0, false},
    {"mf_CombatAimLiftNear", 836, FieldType::F32, 0, false},
    {"mv_ShotPosition", 840, FieldType::Vec, 0, false},
    {"mv_TransitionStart", 852, FieldType::Vec, 0, false},
    {"mb_CutLetterbox", 864, FieldType::I32, 0, false},
    {"mf_HeadFocal", 868, FieldType::F32, 0, false},
    {"mb_CatchUpHeight", 872, FieldType::I32, 0, false},
    {"mv_TransitionEnd", 876, FieldType::Vec, 0, false},
    {"mb_ForcePlace", 888, FieldType::I32, 0, false},
    {"mv_AutoTurnDir", 896, FieldType::Vec, 0, false},
    {"mb_ZoomGestureArmed", 908, FieldType::I32, 0, false},
    {"mf_FocalCopy", 912, FieldType::F32, 0, false},
    {"mb_CombatRunning", 916, FieldType::I32, 0, false},
    {"mf_FlyMoveSpeed", 920, FieldType::F32, 0, false},
    {"mb_TransitionSound", 924, FieldType::I32, 0, false},
    {"mv_Null944", 944, FieldType::Vec, 0, false},
    {"mv_Null956", 956, FieldType::Vec, 0, false},
    {"mb_ShakeBlocked", 968, FieldType::I32, 0, false},
    {"mi_PadIndex", 972, FieldType::I32, 0, false},
    {"mv_SpecialViewDir", 976, FieldType::Vec, 0, false},
    {"mb_SpecialViewZoom", 988, FieldType::I32, 0, false},
    {"mb_Debug", 992, FieldType::I32, 0, false},
    {"mb_DrawTrajectory", 996, FieldType::I32, 0, false},
    {"mf_FocalBlend", 1004, FieldType::F32, 0, false},
    {"mb_StartTransition", 1008, FieldType::I32, 0, false},
    {"mv_LookRefSight", 1012, FieldType::Vec, 0, false},
    {"mb_WallTurnBlocked", 1024, FieldType::I32, 0, false},
    {"mf_TransitionSpeed", 1028, FieldType::F32, 0, false},
    {"mo_CurrentZone", 1040, FieldType::Obj, 0, false},
    {"mb_IdleTracking", 1044, FieldType::I32, 0, false},
    {"mb_CheckHeroDistance", 1048, FieldType::I32, 0, false},
    {"maf_RaySkipLimit", 1052, FieldType::F32, 20, true},
    {"mo_PreviousZone", 1136, FieldType::Obj, 0, false},
    {"mf_LastZoomInput", 1140, FieldType::F32, 0, false},
    {"mv_HeroPosition", 1144, FieldType::Vec, 0, false},
    {"mf_WallTurnSince", 1156, FieldType::F32, 0, false},
    {"mf_SpecialSavedFocale", 1160, FieldType::F32, 0, false},
    {"mai_RaySlotMaterial", 1168, FieldType::I32, 20, false},
    {"mf_RadiusLowShift", 1248, FieldType::F32, 0, false},
    {"mf_SpecialViewChanceB", 1252, FieldType::F32, 0, false},
    {"mao_ZoneRequests", 1260, FieldType::Obj, 8, false},
    {"mf_CollisionRadius", 1296, FieldType::F32, 0, false},
    {"mf_RadiusHighShift", 1300, FieldType::F32, 0, false},
    {"mai_RaySlotBlocked", 1308, FieldType::I32, 20, false},
    {"mi_LastRayMaterial", 1388, FieldType::I32, 0, false},
    {"mf_ZoneChangeTime", 1392, FieldType::F32, 0, false},
    {"mf_IdleDelay", 1396, FieldType::F32, 0, false},
    {"mi_TargetRequest", 1400, FieldType::I32, 0, false},
    {"mi_HeroAction", 1404, FieldType::I32, 0, false},
    {"mf_CollisionRadiusFar", 1408, FieldType::F32, 0, false},
    {"mf_SpecialViewChanceA", 1412, FieldType::F32, 0, false},
    {"mi_SpecialViewRequest", 1416, FieldType::I32, 0, false},
    {"mv_SpecialSavedSight", 1420, FieldType::Vec, 0, false},
    {"mf_SlowMotionDuration", 1432, FieldType::F32, 0, false},
    {"mv_InitialSight", 1436, FieldType::Vec, 0, false},
    {"mb_AfterRewind", 1448, FieldType::I32, 0, false},
    {"mv_InitialSight2", 1456, FieldType::Vec, 0, false},
    {"mao_TargetList", 1472, FieldType::Obj, 8, false},
    {"mi_SavedMode", 1504, FieldType::I32, 0, false},
    {"mf_DefaultSightBlendRate", 1508, FieldType::F32, 0, false},
    {"mf_FollowHeight", 1512, FieldType::F32, 0, false},
    {"mf_LastFollowZ", 1516, FieldType::F32, 0, false},
    {"mf_TurnSpeed", 1520, FieldType::F32, 0, false},
    {"mv_SpecialSavedPos", 1524, FieldType::Vec, 0, false},
    {"mo_LastRayHit", 1536, FieldType::Obj, 0, false},
    {"mf_DefaultFocale", 1540, FieldType::F32, 0, false},
    {"mao_ZoneHistory", 1548, FieldType::Obj, 10, false},
    {"mb_IdleTurnPositive", 1588, FieldType::I32, 0, false},
    {"mai_RaySlotCobByte", 1596, FieldType::I32, 20, false},
    {"mv_DefaultTargetOffset", 1676, FieldType::Vec, 0, false},
    {"mi_SavedHeroAction", 1700, FieldType::I32, 0, false},
    {"mv_SpecialViewPoint", 1704, FieldType::Vec, 0, false},
    {"mf_DefaultOffsetBlendTime", 1716, FieldType::F32, 0, false},
    {"mv_DefaultAimOffset", 1720, FieldType::Vec, 0, false},
    {"mf_FlySpeedScale", 1732, FieldType::F32, 0, false},
    {"mf_BlockTime", 1736, FieldType::F32, 0, false},
    {"mi_LastRayCobByte", 1740, FieldType::I32, 0, false},
    {"mv_AutoTurnCentre", 1748, FieldType::Vec, 0, false},
    {"mb_DrawFrustum", 1760, FieldType::I32, 0, false},
    {"mb_ZoneRequested", 1764, FieldType::I32, 0, false},
    {"mb_OrbitEntry", 1768, FieldType::I32, 0, false},
    {"maf_RayInterval", 1772, FieldType::F32, 20, true},
    {"mo_LetterboxSource", 1856, FieldType::Obj, 0, false},
    {"maf_RayLastTime", 1860, FieldType::F32, 20, true},
    {"maf_RaySkipCount", 1944, FieldType::F32, 20, true},
};
// Rows follow the struct in rising offset and leave the fillers out, so gaps are normal:
// mv_AimOffsetFar ends at 116 and the next row starts at 128. The numbers are written by hand; the
// asserts check the structs and not these rows, so a moved member needs its row edited too. No row
// here is an AI array, so each array can be indexed from its own offset.
inline constexpr FieldRow kZoneVarsFields[] = {
    {"mv_AimPointOffset", 0, FieldType::Vec, 0, false},
    {"mb_CombatUsable", 12, FieldType::I32, 0, false},
    {"mb_NoCombatCamera", 16, FieldType::I32, 0, false},
    {"mf_CombatAimLiftFar", 20, FieldType::F32, 0, false},
    {"mo_Actor", 24, FieldType::Obj, 0, false},
    {"mi_DetectMode", 28, FieldType::I32, 0, false},
    {"mi_RefAxes", 32, FieldType::I32, 0, false},
    {"mv_MoveSpeed", 36, FieldType::Vec, 0, false},
    {"mf_DefaultTrajPos", 48, FieldType::F32, 0, false},
    {"mf_DefaultAngle", 52, FieldType::F32, 0, false},
    {"mf_CombatAimLiftNear", 56, FieldType::F32, 0, false},
    {"mf_Speed", 60, FieldType::F32, 0, false},
    {"mf_LookPitchMin", 64, FieldType::F32, 0, false},
    {"mao_RelatedZones", 72, FieldType::Obj, 8, false},
    {"mv_AimOffsetFar", 104, FieldType::Vec, 0, false},
    {"mf_TransitionStart", 128, FieldType::F32, 0, false},
    {"mf_LookPitchMax", 132, FieldType::F32, 0, false},
    {"mb_CombatOn", 136, FieldType::I32, 0, false},
    {"mb_Registered", 140, FieldType::I32, 0, false},
    {"mf_SightBlendRate", 144, FieldType::F32, 0, false},
    {"mi_ReloadStep", 148, FieldType::I32, 0, false},
    {"mv_AxisSpeedLimits", 152, FieldType::Vec, 0, false},
    {"mi_ZoneUsedAs", 164, FieldType::I32, 0, false},
    {"mo_FocusObject", 168, FieldType::Obj, 0, false},
    {"mv_BoxMargin", 172, FieldType::Vec, 0, false},
    {"mi_DefaultRelation", 184, FieldType::I32, 0, false},
    {"mf_TurnRate", 188, FieldType::F32, 0, false},
    {"mf_UseDefaultPlacement", 192, FieldType::F32, 0, false},
    {"mb_NoLook", 196, FieldType::I32, 0, false},
    {"mv_TargetOffset", 200, FieldType::Vec, 0, false},
    {"mo_LookAtObject", 212, FieldType::Obj, 0, false},
    {"mb_StickOrbit", 216, FieldType::I32, 0, false},
    {"mv_AimOffsetNear", 220, FieldType::Vec, 0, false},
    {"mb_AlwaysCatchUp", 236, FieldType::I32, 0, false},
    {"mv_CombatTargetOffset", 240, FieldType::Vec, 0, false},
    {"mi_Priority", 252, FieldType::I32, 0, false},
    {"mb_LookAtHero", 256, FieldType::I32, 0, false},
    {"mb_HangMinHeight", 272, FieldType::I32, 0, false},
    {"mb_BoxOn", 276, FieldType::I32, 0, false},
    {"mf_AimLiftFar", 296, FieldType::F32, 0, false},
    {"mb_NoHangSightTest", 300, FieldType::I32, 0, false},
    {"mf_CombatTrajOffset", 304, FieldType::F32, 0, false},
    {"mf_StillAccel", 308, FieldType::F32, 0, false},
    {"mb_FollowJumps", 312, FieldType::I32, 0, false},
    {"mai_Relation", 320, FieldType::I32, 8, false},
    {"mf_MoveAccel", 352, FieldType::F32, 0, false},
    {"mf_AimLiftNear", 356, FieldType::F32, 0, false},
    {"mf_SwingToDefault", 360, FieldType::F32, 0, false},
    {"mf_Combat_TrajMax", 364, FieldType::F32, 0, false},
    {"mb_IsReturnZone", 368, FieldType::I32, 0, false},
    {"mf_OrbitMin", 372, FieldType::F32, 0, false},
    {"mf_TrajMax", 376, FieldType::F32, 0, false},
    {"mb_NoCombatFraming", 380, FieldType::I32, 0, false},
    {"mf_Combat_TrajMin", 384, FieldType::F32, 0, false},
    {"mf_CombatFocale", 388, FieldType::F32, 0, false},
    {"mo_Reference", 396, FieldType::Obj, 0, false},
    {"mf_OrbitMax", 400, FieldType::F32, 0, false},
    {"mb_Letterbox", 416, FieldType::I32, 0, false},
    {"mf_UseDefaultTrajOnly", 420, FieldType::F32, 0, false},
    {"mf_TrajMin", 424, FieldType::F32, 0, false},
    {"mf_TrajExponent", 428, FieldType::F32, 0, false},
    {"mf_CombatTrajExponent", 432, FieldType::F32, 0, false},
    {"mi_ZoneType", 436, FieldType::I32, 0, false},
    {"mf_EnterDelay", 440, FieldType::F32, 0, false},
    {"mf_Focale", 444, FieldType::F32, 0, false},
    {"mb_TightFollow", 448, FieldType::I32, 0, false},
    {"mf_FocaleSpeed", 452, FieldType::F32, 0, false},
    {"mb_AimOffsetLocal", 456, FieldType::I32, 0, false},
    {"mf_OffsetBlendTime", 460, FieldType::F32, 0, false},
    {"mv_BoxMin", 464, FieldType::Vec, 0, false},
    {"mv_ReferenceSight", 476, FieldType::Vec, 0, false},
    {"mo_ScriptedCamera", 488, FieldType::Obj, 0, false},
    {"mf_TransitionAccel", 492, FieldType::F32, 0, false},
    {"mb_KeepFollowDelta", 496, FieldType::I32, 0, false},
    {"mv_StillSpeed", 500, FieldType::Vec, 0, false},
    {"mv_BoxMax", 512, FieldType::Vec, 0, false},
    {"mb_ActivateZones", 524, FieldType::I32, 0, false},
    {"mv_ReferenceLocalPos", 528, FieldType::Vec, 0, false},
    {"mao_LinkedZones", 544, FieldType::Obj, 5, false},
    {"mf_TrajOffset", 564, FieldType::F32, 0, false},
};
// The mao_Zones row alone spans 1200 bytes, from 52 to 1251. Its count is the room in the buffer
// and not the number of zones in use, so a reader that lists the zones must not take 300 for the
// number of valid handles.
inline constexpr FieldRow kManagerVarsFields[] = {
    {"mi_CurrentState", 0, FieldType::I32, 0, false},
    {"mf_ReturnStart", 4, FieldType::F32, 0, false},
    {"mf_ReturnDelay", 8, FieldType::F32, 0, false},
    {"mi_State", 12, FieldType::I32, 0, false},
    {"mb_LookLocked", 16, FieldType::I32, 0, false},
    {"mi_SelectedZone", 20, FieldType::I32, 0, false},
    {"mb_DebugZones", 24, FieldType::I32, 0, false},
    {"mo_ScriptedCamera", 28, FieldType::Obj, 0, false},
    {"mb_Debug", 32, FieldType::I32, 0, false},
    {"mo_PreviousTrackedActor", 36, FieldType::Obj, 0, false},
    {"mi_IdleSlotFlag", 40, FieldType::I32, 0, false},
    {"mo_TrackedActor", 44, FieldType::Obj, 0, false},
    {"mao_Zones", 52, FieldType::Obj, 300, false},
    {"mi_ZoneCount", 1252, FieldType::I32, 0, false},
    {"mi_ZoneCursor", 1256, FieldType::I32, 0, false},
    {"mi_ZoneSearchFlag", 1260, FieldType::I32, 0, false},
    {"mb_ZoneFocaleRestored", 1264, FieldType::I32, 0, false},
    {"mo_ReturnZone", 1268, FieldType::Obj, 0, false},
    {"mo_Camera", 1272, FieldType::Obj, 0, false},
};
// Holds no Vec and no AI array rows, so each row spans 4 bytes except mao_KeepActive with 40. As
// an inline constexpr array in a header, the table is one object shared by the files that include
// it.
inline constexpr FieldRow kSequenceVarsFields[] = {
    {"mi_State", 0, FieldType::I32, 0, false},
    {"mb_DelayRunning", 4, FieldType::I32, 0, false},
    {"mi_UseCount", 8, FieldType::I32, 0, false},
    {"mb_WorldIsolated", 12, FieldType::I32, 0, false},
    {"mf_StateStart", 16, FieldType::F32, 0, false},
    {"mb_WaitSpecialView", 20, FieldType::I32, 0, false},
    {"mi_StartStep", 24, FieldType::I32, 0, false},
    {"mb_EndNow", 28, FieldType::I32, 0, false},
    {"mi_EndStep", 32, FieldType::I32, 0, false},
    {"mf_Time", 36, FieldType::F32, 0, false},
    {"mb_CheckCameraBusy", 40, FieldType::I32, 0, false},
    {"mb_TargetViewEffect", 44, FieldType::I32, 0, false},
    {"mb_Letterbox", 48, FieldType::I32, 0, false},
    {"mf_ReturnBlendTime", 52, FieldType::F32, 0, false},
    {"mi_EndTrigger", 56, FieldType::I32, 0, false},
    {"mi_TargetKind", 60, FieldType::I32, 0, false},
    {"mf_StartDelay", 64, FieldType::F32, 0, false},
    {"mb_TakeControls", 68, FieldType::I32, 0, false},
    {"mo_Target", 72, FieldType::Obj, 0, false},
    {"mao_KeepActive", 80, FieldType::Obj, 10, false},
    {"mb_LetterboxInPreDelay", 120, FieldType::I32, 0, false},
    {"mk_FactoryKey", 124, FieldType::Key, 0, false},
    {"mo_TriggerSender", 128, FieldType::Obj, 0, false},
    {"mf_ReturnDelay", 132, FieldType::F32, 0, false},
    {"mi_ReturnMode", 136, FieldType::I32, 0, false},
    {"mf_TriggerMin", 140, FieldType::F32, 0, false},
    {"mi_LetterboxMode", 144, FieldType::I32, 0, false},
    {"mi_StartTrigger", 148, FieldType::I32, 0, false},
    {"mf_PreDelay", 152, FieldType::F32, 0, false},
    {"mf_EndDelay", 156, FieldType::F32, 0, false},
    {"mf_BlendTime", 160, FieldType::F32, 0, false},
    {"mb_ReturnViewEffect", 164, FieldType::I32, 0, false},
};
// Fields that belong to arrays of different lengths stand side by side here, so take the element
// count from each row: 10, 5, 4, 3 and 2 all occur. All arrays are plain, so element 3 of
// mao_Actors is at 584 + 3 * 4 = 596 with no word to skip.
inline constexpr FieldRow kPathVarsFields[] = {
    {"mb_Armed", 0, FieldType::I32, 0, false},
    {"mb_Skipped", 4, FieldType::I32, 0, false},
    {"mab_ActorAssigned", 12, FieldType::I32, 10, false},
    {"mab_ActionOnReload", 56, FieldType::I32, 10, false},
    {"mab_InactiveAfter", 100, FieldType::I32, 4, false},
    {"mb_StartFade", 116, FieldType::I32, 0, false},
    {"mf_MusicOffset", 120, FieldType::F32, 0, false},
    {"mf_MusicSync", 124, FieldType::F32, 0, false},
    {"mao_PlaceRef", 132, FieldType::Obj, 10, false},
    {"mab_NotifyAtEnd", 176, FieldType::I32, 10, false},
    {"mo_HeroWeapon", 216, FieldType::Obj, 0, false},
    {"mai_LastCineAction", 228, FieldType::I32, 10, false},
    {"mi_StartFadeColour", 268, FieldType::I32, 0, false},
    {"mao_ShowDuring", 276, FieldType::Obj, 2, false},
    {"mb_DriveCameraSight", 284, FieldType::I32, 0, false},
    {"mi_NotifyValue", 288, FieldType::I32, 0, false},
    {"mb_AutoStart", 292, FieldType::I32, 0, false},
    {"mo_MutedObject", 296, FieldType::Obj, 0, false},
    {"mi_HeroLockFlags", 300, FieldType::I32, 0, false},
    {"mi_AutoStartMode", 304, FieldType::I32, 0, false},
    {"mi_CompanionStartValue", 308, FieldType::I32, 0, false},
    {"mao_HideDuring", 316, FieldType::Obj, 5, false},
    {"mb_Stopped", 336, FieldType::I32, 0, false},
    {"mb_LetterboxSet", 340, FieldType::I32, 0, false},
    {"mb_EndNotify", 344, FieldType::I32, 0, false},
    {"mb_SaveIfInterrupted", 348, FieldType::I32, 0, false},
    {"mi_ReturnStyle", 352, FieldType::I32, 0, false},
    {"mao_EndListeners", 360, FieldType::Obj, 3, false},
    {"mb_HeroKeepsState", 372, FieldType::I32, 0, false},
    {"mao_CineKit", 388, FieldType::Obj, 10, false},
    {"mai_FirstCineAction", 432, FieldType::I32, 10, false},
    {"mab_ActiveAfter", 476, FieldType::I32, 10, false},
    {"mab_InactiveDuring", 520, FieldType::I32, 4, false},
    {"mai_SavedAction", 540, FieldType::I32, 10, false},
    {"mao_Actors", 584, FieldType::Obj, 10, false},
    {"mi_ReplayMode", 624, FieldType::I32, 0, false},
    {"mf_Focale", 628, FieldType::F32, 0, false},
    {"mao_EndPlaceRef", 636, FieldType::Obj, 10, false},
    {"mab_AIAfter", 680, FieldType::I32, 10, false},
    {"mk_FactoryKey", 720, FieldType::Key, 0, false},
    {"mi_SavedWord", 724, FieldType::I32, 0, false},
    {"mb_Playing", 728, FieldType::I32, 0, false},
    {"mi_HeroReleaseFlags", 732, FieldType::I32, 0, false},
    {"mab_Action2AtEnd", 740, FieldType::I32, 10, false},
    {"mai_EndListenerMessage", 784, FieldType::I32, 3, false},
    {"mi_HeroWeaponKind", 796, FieldType::I32, 0, false},
    {"mb_KeepManagerState", 800, FieldType::I32, 0, false},
    {"mb_SkipAllowed", 804, FieldType::I32, 0, false},
    {"mf_SkipBlock", 808, FieldType::F32, 0, false},
    {"mb_Finished", 812, FieldType::I32, 0, false},
    {"mo_Starter", 816, FieldType::Obj, 0, false},
    {"mao_Controlled", 824, FieldType::Obj, 4, false},
    {"mo_AmbientRef", 840, FieldType::Obj, 0, false},
    {"mi_CompanionEndValue", 844, FieldType::I32, 0, false},
    {"mi_HeroRestoreMode", 848, FieldType::I32, 0, false},
};
}  // namespace cam
