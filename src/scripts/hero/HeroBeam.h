#pragma once
// Inside the hero folder: the beam walk's frame after the beam was found,
// kept in its own file.

#include <cstdint>

#include "scripts/hero/HeroVars.h"
#include "sdk/MATHs/MATHvector.h"

struct OBJ_tdst_GameObject;

namespace hero
{
/// The beam of the frame (entry i of line-event list 0, its ends a and b
/// oriented along the sight), the stick's direction (null at rest) and the
/// action at the start of the frame.
struct BeamFrame
{
    int32_t i;
    MATH_tdst_Vector a, b, stick;
    int32_t action;
};

/// Walking along the beam, standing, or turning round; false when the turn
/// ends the frame.
bool BeamWalkOn(OBJ_tdst_GameObject* hero, Vars& v, const BeamFrame& f);
/// The facing, the drop to hang below the beam, the sway and the lean.
void BeamBalance(OBJ_tdst_GameObject* hero, Vars& v, const BeamFrame& f);
}  // namespace hero
