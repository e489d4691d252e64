#pragma once
// Swinging rope (modifier type 20): a chain of nodes below the owner (the
// pivot), either hanging freely (Verlet steps, pulled below the object each
// node hangs from) or swinging (a pendulum oscillator places the node a
// character holds on a circle around the pivot). It can turn a quarter turn
// at a time about the vertical.

#include "modifier/MDFmodifier.h"

/// The pendulum oscillator of the swing.
class Rope2D
{
public:
    float m_fValue = 0.0f;
    float m_fPrevious = 0.0f;
    uint32_t m_ulTurned = 0;
    float m_fEnvelope = 1.0f;
    float m_fAmplitude = 0.785398163f;
    float m_fPeriodFactor = 0.75f;
    float m_fAccelarationTime = 0.0f;
    uint32_t m_ulActive = 0;
    float m_fPhase = 0.0f;

    void Step(float dt);
    void Start(float direction, float accelerationTime);
    void Set(float direction, float accelerationTime, float envelope, float periodFactor);
    void Stop() { m_ulActive = 0; }
    float Speed(float dt) const { return dt != 0.0f ? (m_fValue - m_fPrevious) / dt : 0.0f; }
    void Rephase();
    void Reflect();
};

enum : uint32_t
{
    MDF_C_RopeMovable = 0,
    MDF_C_RopeFixed = 1,
    MDF_C_RopeGrab = 2,
    MDF_C_RopeFreeRead = 4,
    MDF_C_RopeFree = 8,
    MDF_C_RopeLocked = 18,
};

struct MDF_tdst_RopeNode
{
    uint32_t ul_Kind;
    MATH_tdst_Vector st_Embedded;  ///< the position of a free point (kinds 4 and 8)
    uint32_t ul_Number;            ///< object number in the group (other kinds)
    OBJ_tdst_GameObject* pst_Object;
    MATH_tdst_Vector st_Target;
    MATH_tdst_Vector st_Prev;
    MATH_tdst_Vector st_Force;
    OBJ_tdst_GameObject* pst_Anchor;
};

struct MDF_tdst_Rope
{
    OBJ_tdst_GameObject* pst_Owner;
    uint32_t ul_Flags;
    float f_SegmentLength;
    MATH_tdst_Vector st_Gravity;
    float f_ValueD;
    float f_ValueE;
    float f_Damping;
    float f_HangStiffness;
    uint32_t ul_ValueF;
    uint32_t ul_ValueG;
    uint32_t ul_NodeCount;
    MDF_tdst_RopeNode* pst_Nodes;
    MATH_tdst_Vector st_OwnerLast;
    uint32_t ul_Rewound;
    float f_TurnSpeed;
    float f_TurnAccel;
    float f_TurnRamp;
    float f_TurnFactor;
    float f_TurnAngle;
    int32_t l_Sound;
    Rope2D st_Swing;
};

constexpr uint32_t MDF_Cul_RopeMaxNodes = 1024;

void MDF_Rope_ResolveNodes(MDF_tdst_Modifier* modifier);
/// A node's position (its embedded point or its object's translation), or null.
MATH_tdst_Vector* MDF_Rope_NodePosition(MDF_tdst_RopeNode* node);
void MDF_Rope_SyncSwing(MDF_tdst_Rope* data);
void MDF_Rope_Grab(MDF_tdst_Rope* data, OBJ_tdst_GameObject* object, const MATH_tdst_Vector* direction);
void MDF_Rope_Release(MDF_tdst_Rope* data);
void MDF_Rope_StartSwing(MDF_tdst_Rope* data, float direction);
void MDF_Rope_SetSwing(MDF_tdst_Rope* data, float direction, float accelerationTime, float envelope,
                       float periodFactor);
void MDF_Rope_StopSwing(MDF_tdst_Rope* data);
void MDF_Rope_HoldSwing(MDF_tdst_Rope* data, bool on);
void MDF_Rope_Turn(MDF_tdst_Rope* data, const MATH_tdst_Vector* direction, float duration, float ramp);
bool MDF_Rope_IsStill(MDF_tdst_Rope* data, float tolerance);
float MDF_Rope_SwingPosition(const MDF_tdst_Rope* data);
/// The swing's speed over the last frame (radians per second, signed).
float MDF_Rope_SwingSpeed(const MDF_tdst_Rope* data);
float MDF_Rope_GetAmplitude(const MDF_tdst_Rope* data);
float MDF_Rope_GetEnvelope(const MDF_tdst_Rope* data);
bool MDF_Rope_HasTurned(const MDF_tdst_Rope* data);
float MDF_Rope_GetTurnSpeed(const MDF_tdst_Rope* data);
void MDF_Rope_SetTurnFactor(MDF_tdst_Rope* data, float factor);
/// The distance from the object's node to the object it hangs from (-1
/// when the object is no node or hangs from nothing).
float MDF_Rope_NodeAnchorDistance(MDF_tdst_Rope* data, OBJ_tdst_GameObject* object);
/// True when the object's node is a fixed node or lies above one.
bool MDF_Rope_IsAtOrAboveFixedNode(const MDF_tdst_Rope* data, OBJ_tdst_GameObject* object);
/// The object the object's node hangs from, or null.
OBJ_tdst_GameObject* MDF_Rope_GetNodeAnchor(const MDF_tdst_Rope* data, OBJ_tdst_GameObject* object);
void MDF_Rope_AddForce(MDF_tdst_Rope* data, OBJ_tdst_GameObject* object, const MATH_tdst_Vector* force);
/// Turns the swing plane toward the direction (a turn of the duration and
/// ramp when it lies across the plane, else the plane's sense) and starts
/// the swing.
void MDF_Rope_StartSwingToward(MDF_tdst_Rope* data, const MATH_tdst_Vector* direction, float duration, float ramp);
/// The largest angle the swing reaches (radians); a negative or non-finite
/// angle is refused.
void MDF_Rope_SetSwingTarget(MDF_tdst_Rope* data, float angle);
/// 3 when a fixed node comes at or after the object's node (the hold is
/// below a fixed point), else 1.
int32_t MDF_Rope_GetHoldKind(const MDF_tdst_Rope* data, OBJ_tdst_GameObject* object);
/// True in free mode when the grab node moved less than the distance over
/// the last step.
bool MDF_Rope_IsAnchorNear(MDF_tdst_Rope* data, float distance);
/// The signed turn acceleration: its sign is the side the rope turns to.
float MDF_Rope_GetTurnSide(const MDF_tdst_Rope* data);

extern const MDF_tdst_Desc MDF_gst_Desc_Rope;  // 20
