#pragma once
// Engine-core services the main loop calls whose modules are not built yet:
// the global AI instance, the list load's reattach
// request, the dynamic loader's bodies,
// the network walk, the object module's start-up hooks and the animation
// step. The world record itself and the object record are
// the real ones.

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


