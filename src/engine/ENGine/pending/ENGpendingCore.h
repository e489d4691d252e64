#pragma once
// Engine-core services the main loop calls: the list load's reattach request
// (kept here) and the animation step (the animation library's). The world
// record and the object record are the real ones.

#include <cstdint>

#include "engine/OBJects/OBJgameobject.h"
#include "engine/VIDeo/VIDEO.h"
#include "engine/WORld/WORworld.h"
#include "sdk/ARRays/ARRtable.h"
#include "sdk/BIGfiles/LOAding/LOAyield.h"
#include "sdk/MATHs/MATHmatrix.h"

struct AI_tdst_Instance;

/// Forces the next display callback to attach the active world again.
extern int WOR_gb_ReattachDisplay;

/// The animation step of the world's animated objects.
void OBJ_World_AnimationStep(WOR_tdst_World* world);


