#pragma once
// The free camera behaviour's frame, shared by its three stages: the start
// and the placements (CAMfree.cpp), the player's control and the height
// catch-up (CAMfreeControl.cpp), the obstacles, automatic turns and the
// final placement (CAMfreePlace.cpp). Folder-private.

#include "scripts/camera/CAMcommon.h"

namespace cam::freecam
{
/// Values computed once per frame and read by the three stages.
struct Frame
{
    OBJ_tdst_GameObject* camera;
    CameraVars& c;
    OBJ_tdst_GameObject* zone;
    const ZoneVars& z;
    OBJ_tdst_GameObject* hero;
    float max = 0.0f, min = 0.0f, top = 0.0f;  ///< the zone's range; top = max - 0.2
    bool useDefault = false, swing = false, defaultTrajOnly = false;
    float defaultPos = 0.0f;           ///< the zone's default position clamped into min .. top
    MATH_tdst_Vector defaultDir{};     ///< the zone's default placement direction
    MATH_tdst_Vector followed{};       ///< F: the tracked actor's position plus the target offset
    bool changed = false;              ///< a transition starts at the end of the frame
    bool zeroStart = false;            ///< that transition starts from factor 0
    bool stickUsed = false;            ///< the camera stick moved the camera this frame
    bool clamped = false;              ///< mf_TrajPos was clamped into a new zone's range
    float camY = 0.0f, camX = 0.0f;    ///< camera stick: along the trajectory, turn
    float moveX = 0.0f, moveY = 0.0f;  ///< move stick
    bool inverted = false;             ///< the game state's camera x inversion
};

/// A stick value rests below 0.3 in magnitude and counts otherwise.
bool Rests(float v);
/// Strength of a counting value: 0 at the dead zone's edge, 1 at full deflection.
float Strength(float v);
/// The horizontal part of (to - from) scaled to the length and added back to
/// from; to keeps its z. A null horizontal part leaves to as it is.
void SetHorizontalDistance(MATH_tdst_Vector& to, const MATH_tdst_Vector& from, float length);
/// Hands the camera to the transition behaviour with the kind (slot 2
/// bound at the end of the frame); mb_ForcePlace is dropped.
void HandOff(Frame& f, int32_t kind);

/// Stage 1: the frame values, the offset change and the zone-change clamp.
void StartFrame(Frame& f);
void Placements(Frame& f);
/// Stage 2: AI_Cl_CompiledDone, or the answer that ends the frame.
int Control(Frame& f);
/// Stage 3.
void Place(Frame& f);
}  // namespace cam::freecam
