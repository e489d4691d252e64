#pragma once
// The dynamics record of a physically moving game object (identity 0x04) and
// its four optional records: forces (gravity, extra forces, friction),
// rotation (spin and inertia of a rigid body), slope (surface responses) and
// constraint (a rail or a path). An optional record exists exactly while its
// flag is set; DYN_SetFlags is the one place that creates or frees them.
// Every record comes from the engine's default allocator.

#include <cstdint>

#include "sdk/MATHs/MATHmatrix.h"

struct OBJ_tdst_GameObject;

// Dynamics flags.
constexpr uint32_t DYN_C_NoForces = 0x1;           ///< set exactly when none of 0x2, 0x4, 0x8 is
constexpr uint32_t DYN_C_UseForce = 0x2;           ///< integrate the stored force vector
constexpr uint32_t DYN_C_HasForces = 0x4;          ///< forces record
constexpr uint32_t DYN_C_ForceBit8 = 0x8;
constexpr uint32_t DYN_C_FaceMotion = 0x200;
constexpr uint32_t DYN_C_TurnRateMask = 0xC00;     ///< flags >> 10 & 3
constexpr uint32_t DYN_C_PerAxisFriction = 0x1000;
constexpr uint32_t DYN_C_FaceMotionUp = 0x2000;
constexpr uint32_t DYN_C_StopAtTarget = 0x4000;
constexpr uint32_t DYN_C_Rotating = 0x10000;       ///< rotation record
constexpr uint32_t DYN_C_HasSlope = 0x20000;       ///< slope record
constexpr uint32_t DYN_C_NoGravity = 0x40000;
constexpr uint32_t DYN_C_NoForce2 = 0x80000;
constexpr uint32_t DYN_C_NoForce3 = 0x100000;
constexpr uint32_t DYN_C_Constrained = 0x200000;   ///< constraint record
constexpr uint32_t DYN_C_OnGround = 0x400000;
constexpr uint32_t DYN_C_WallContact = 0x800000;
constexpr uint32_t DYN_C_Pushable = 0x2000000;
constexpr uint32_t DYN_C_IgnoreTimeScale = 0x4000000;
constexpr uint32_t DYN_C_NoSpeedAveraging = 0x8000000;
constexpr uint32_t DYN_C_DirectMode = 0x10000000;
constexpr uint32_t DYN_C_Frozen = 0x20000000;
constexpr uint32_t DYN_C_Probe = 0x40000000;
constexpr uint32_t DYN_C_Active = 0x80000000;

/// Gravity and the other forces (flag 0x4).
struct DYN_tdst_Forces
{
    MATH_tdst_Vector st_Gravity;
    MATH_tdst_Vector st_Force2;
    MATH_tdst_Vector st_Force3;
    float af_Friction[3];  ///< [0] alone is the friction scalar; all three per axis with flag 0x1000
    float f_Extra;
};

// Rotation record flags.
constexpr uint8_t DYN_C_RotSnapUpright = 0x01;
constexpr uint8_t DYN_C_RotSnapRest = 0x02;  ///< on a snap also turn the line events and let the body rest

/// Spin and inertia of a rigid body (flag 0x10000).
struct DYN_tdst_Rotation
{
    uint8_t uc_Flags;
    MATH_tdst_Vector st_Spin;
    MATH_tdst_Vector st_Torque;
    float f_SpinLimit;
    MATH_tdst_Matrix st_Inertia;      ///< 3x3 part used, in the object's axes
    MATH_tdst_Matrix st_InvInertia;
    MATH_tdst_Vector st_CentreOfMass; ///< in the object's axes
};
constexpr float DYN_Cf_NoSpinLimit = 3.402822e38f;

/// Response factors on surfaces (flag 0x20000).
struct DYN_tdst_Slope
{
    float f_Bounce;
    float f_Slide;
    float f_FloorCosine;
    float f_Threshold2;
    float f_Spare;
};

// Constraint kinds.
constexpr uint32_t DYN_C_ConstraintNone = 0;
constexpr uint32_t DYN_C_ConstraintSegment = 1;  ///< segment from A to B
constexpr uint32_t DYN_C_ConstraintPath = 2;     ///< path through A, B and C with the parameter

/// A rail or path (flag 0x200000).
struct DYN_tdst_Constraint
{
    MATH_tdst_Vector st_A;
    MATH_tdst_Vector st_B;
    MATH_tdst_Vector st_C;
    float f_Parameter;
    MATH_tdst_Vector st_Axis;  ///< unit direction of the path at the object, set by each follow-up
    uint32_t ul_Kind;          ///< DYN_C_Constraint*
};

struct DYN_tdst_Dynamics
{
    uint32_t ul_Flags;
    MATH_tdst_Vector* pst_Position;  ///< translation of the object's global matrix; not owned
    MATH_tdst_Vector st_Momentum;    ///< speed = momentum x inverse mass
    MATH_tdst_Vector st_Force;       ///< the last force sum
    float f_InvMass;
    DYN_tdst_Forces* pst_Forces;
    float f_SpeedLimit;              ///< limit across gravity (or of the whole speed)
    DYN_tdst_Rotation* pst_Rotation;
    DYN_tdst_Slope* pst_Slope;
    float f_VerticalSpeedLimit;      ///< limit along gravity
    DYN_tdst_Constraint* pst_Constraint;
    float f_ContactThreshold;
    MATH_tdst_Vector st_Target;      ///< flag 0x4000
    float f_ProbeLength;             ///< flag 0x40000000
    MATH_tdst_Vector st_ProbeDirection;
    float f_DriveValue;              ///< handed over by the scripts; the engine reads nothing of it
};

/// Stores newFlags after creating the optional records whose flag appears and
/// freeing those whose flag goes (compared with oldFlags). 0x1 is set exactly
/// when none of 0x2, 0x4, 0x8 is; creating the forces record clears 0x2.
void DYN_SetFlags(DYN_tdst_Dynamics* dyn, uint32_t newFlags, uint32_t oldFlags);
/// The initialiser: inverse mass 1 / mass, momentum speed x mass, limits and
/// position pointer stored, DYN_SetFlags (flags, the record's flags), then
/// 0x400000 and 0x800000 cleared. The record's flags must name only the
/// optional records it holds (zero for a new record).
void DYN_Init(DYN_tdst_Dynamics* dyn, uint32_t flags, float mass, float speedLimit, float verticalSpeedLimit,
              const MATH_tdst_Vector* speed, MATH_tdst_Vector* position);
/// A zeroed record from the engine's allocator.
DYN_tdst_Dynamics* DYN_New();
/// Frees the optional records its flags name, then the record; null: nothing.
void DYN_Free(DYN_tdst_Dynamics* dyn);

/// The object's dynamics record (identity 0x04), or null.
DYN_tdst_Dynamics* DYN_GetObjectDynamics(const OBJ_tdst_GameObject* object);
/// Speed = momentum x inverse mass.
void DYN_GetSpeedVector(const DYN_tdst_Dynamics* dyn, MATH_tdst_Vector* speed);
/// Momentum = speed / inverse mass; an infinite mass (inverse 0) keeps a zero
/// momentum.
void DYN_SetSpeedVector(DYN_tdst_Dynamics* dyn, const MATH_tdst_Vector* speed);
/// Scales the momentum so that the speed's length becomes s; a null speed
/// stays null.
void DYN_SetSpeedNorm(DYN_tdst_Dynamics* dyn, float s);
