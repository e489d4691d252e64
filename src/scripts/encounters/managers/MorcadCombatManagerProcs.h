#pragma once
// The drones' combat manager (model Morcad_Combat_Manager): its hero and
// per-frame tracks, and the placement of its drones on a circle of 2.5
// around the hero (one anchor drone keeping its own place when it already
// stands 3 to 4 away), each drone matched to a spot near it.

#include <cstdint>

#include "sdk/MATHs/MATHvector.h"

struct OBJ_tdst_GameObject;

/// Row 328: o_Hero = main actor 0.
int Morcad_Combat_Manager_trk_SetHero();
/// Row 329, every frame: the refresh timer, the hero's place and sight, the
/// drones' places and sights.
int Morcad_Combat_Manager_trk_Update();

/// Recomputes av_DroneSpots; out = the spot of the drone of that index (the
/// zero vector for another object or an index outside the drones).
void Morcad_Combat_Manager_fnv_PlaceDrones(OBJ_tdst_GameObject* manager, MATH_tdst_Vector* out, int32_t index);
