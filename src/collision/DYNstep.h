#pragma once
// The dynamics step: once per frame, before the collision passes, every
// active object with an active dynamics record integrates its forces into
// its momentum, moves by its speed, may turn to face its motion and spins
// with a rotation record. Fathers are stepped before their children. Two
// services for the AI: tipping a resting box over an edge and turning a
// resting body's spin towards the vertical.

#include <cstdint>

#include "sdk/MATHs/MATHmatrix.h"

struct DYN_tdst_Dynamics;
struct OBJ_tdst_GameObject;
struct WOR_tdst_World;

/// Turn rates (per second) of the selectors 1, 2 and 3 of DYN_OrientAlongSpeed.
extern float DYN_gaf_TurnRates[3];

void DYN_ComputeWorldDynamics(WOR_tdst_World* world);
/// The engine's world call names the dynamics step so.
void COL_World_PrepareObjects(WOR_tdst_World* world);
void DYN_StepObject(OBJ_tdst_GameObject* object);
void DYN_IntegrateForces(DYN_tdst_Dynamics* d, float dt, uint32_t flags);
/// previousSpeed null: no speed averaging.
void DYN_MoveObject(OBJ_tdst_GameObject* object, DYN_tdst_Dynamics* d, float dt, uint32_t flags,
                    const MATH_tdst_Vector* previousSpeed);
void DYN_OrientAlongSpeed(OBJ_tdst_GameObject* object, DYN_tdst_Dynamics* d, uint32_t flags, float dt);
/// Each component of a x b below 1e-7 in magnitude.
bool DYN_AreParallel(const MATH_tdst_Vector* a, const MATH_tdst_Vector* b);
/// Tips a resting box-shaped body with a rotation record over the edge its
/// floor or wall report touches; 1 when it acted.
int DYN_TipOverEdge(OBJ_tdst_GameObject* object, float push, float turn);
/// Turns a resting body's spin about the horizontal axis that brings its most
/// vertical axis upright; 1 when it acted.
int DYN_AlignSpinToVertical(OBJ_tdst_GameObject* object);
