#pragma once
// The world collision pass: once per frame, after the dynamics step, every
// moving collider is tested against the objects that the broad phase found
// overlapping it; the pair test pushes it out and writes reports, and the
// objects that the resolution names are tested again, at most six more
// times; an object still pushed after that is put back where it was.

#include <cstdint>

#include "sdk/ARRays/ARRtable.h"

struct OBJ_tdst_GameObject;
struct WOR_tdst_World;

/// 1 during the sixth (last) re-test iteration of a pass, else 0.
extern int32_t COL_gb_LastIteration;

void COL_ComputeWorldCollisions(WOR_tdst_World* world);
/// The same tests for one object (AI library); reports already in the table
/// are kept.
void COL_ComputeObjectCollisions(OBJ_tdst_GameObject* object);
/// Puts an object not yet in the world's broad-phase lists into them
/// (status 0x80) and sorts the lists again at once.
void COL_JoinBroadPhase(WOR_tdst_World* world, OBJ_tdst_GameObject* object);
/// Extends the box volume of each collision mover over its movement since
/// the last pass.
void COL_SweepBoxBVs(ARR_tdst_PtrValueTable* table);
/// Copies the global matrix of every collision mover and detection-zone
/// object into its zone set's stored matrix.
void COL_StorePreviousMatrices(WOR_tdst_World* world);
/// The first iteration of the world pass.
void COL_FirstPass(WOR_tdst_World* world);
/// Index of the first report of the object (as A or B) that matches the
/// query mask; -1 when none.
int32_t COL_Report_FindObjectReport(OBJ_tdst_GameObject* object, WOR_tdst_World* world, uint32_t mask);
/// Index of the first zone (in zone order) that collides and is active; -1
/// when none.
int32_t COL_FirstCollidingZone(OBJ_tdst_GameObject* object);
