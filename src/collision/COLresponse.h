#pragma once
// Collision reports to responses: after the collision passes each report of
// the world's table becomes a change of speed of the dynamic objects it
// names, either a slide-and-bounce of the moving object against what it hit
// or an impulse exchanged between two dynamic bodies.

#include <cstdint>

#include "sdk/MATHs/MATHmatrix.h"

struct DYN_tdst_Dynamics;
struct OBJ_tdst_GameObject;
struct WOR_tdst_World;

/// Orders the reports (each object's first eligible report is the one most
/// against its motion), then applies the responses of the reports from first
/// to the end.
void COL_ProcessReports(WOR_tdst_World* world, int first);
void COL_Reports_SortByApproach(WOR_tdst_World* world);

/// Single-body response of a against a surface of normal (flattened when
/// horizontal is set).
void COL_ApplyResponse(OBJ_tdst_GameObject* a, OBJ_tdst_GameObject* b, const MATH_tdst_Vector* normal, int horizontal);
/// Impulse between the dynamics of a and b at the point; only a body whose
/// record reacts to dynamic partners (0x2000000) takes its new speed.
void COL_ApplyPairResponse(OBJ_tdst_GameObject* a, OBJ_tdst_GameObject* b, const MATH_tdst_Vector* normal,
                           const MATH_tdst_Vector* point);

/// One body of the impulse: its speed, inverse mass and, with a rotation
/// record, its spin (updated), lever arm and world inverse inertia.
struct COL_tdst_ImpulseBody
{
    MATH_tdst_Vector st_Speed;
    float f_InvMass;
    MATH_tdst_Vector* pst_Spin;        ///< null without a rotation record
    MATH_tdst_Vector st_Lever;         ///< point - world centre of mass
    MATH_tdst_Matrix st_InvInertia;    ///< world inverse inertia (3x3)
};
/// Fills a body from an object (a missing record: speed 0, inverse mass 0, no
/// rotation); B's lever arm is horizontal.
void COL_ImpulseBody_Init(COL_tdst_ImpulseBody* body, OBJ_tdst_GameObject* o, const MATH_tdst_Vector* point, bool isB);
/// The impulse arithmetic: writes the new speeds into outA and outB and
/// updates the spins. Bodies that separate keep their speeds.
void COL_ComputePairImpulse(COL_tdst_ImpulseBody* a, COL_tdst_ImpulseBody* b, const MATH_tdst_Vector* normal,
                            int horizontal, MATH_tdst_Vector* outA, MATH_tdst_Vector* outB);

/// The speed of a body after meeting a surface of normal n (mode 2: slide and
/// bounce; other modes keep the speed).
MATH_tdst_Vector COL_ComputeResponseSpeed(const DYN_tdst_Dynamics* d, const MATH_tdst_Vector* n, int mode);
/// The surface normal as the slope record sees it: up for a floor whose
/// cosine reaches the threshold (selector 1: the floor threshold, 0: the
/// second one), n below (3t - 1) / 2, a blend between.
void COL_ComputeSlopeNormal(const DYN_tdst_Dynamics* d, MATH_tdst_Vector* out, const MATH_tdst_Vector* n,
                            const MATH_tdst_Vector* down, int selector);
/// (v - (v . n) n) x factor.
void COL_SlideComponent(MATH_tdst_Vector* out, const MATH_tdst_Vector* n, const MATH_tdst_Vector* v, float factor);
/// -(v . n) n x factor.
void COL_BounceComponent(MATH_tdst_Vector* out, const MATH_tdst_Vector* n, const MATH_tdst_Vector* v, float factor);
