#pragma once
// Inside the hero folder: the combat behaviour's later steps, kept in their
// own file.

#include "scripts/hero/HeroVars.h"

struct OBJ_tdst_GameObject;

namespace hero::fight
{
/// The guard, the walk in guard with its eight-way blend and the combat
/// stance; the combo restarts once an attack is long over.
void Stance(OBJ_tdst_GameObject* hero, Vars& v);
/// The timed power button in the standing or walking guard; true when the
/// power started (the frame ends).
bool TimedPower(OBJ_tdst_GameObject* hero, Vars& v);
/// The stance's slowing animation and the facing toward the opponent (at
/// distance) or along the stick.
void Face(OBJ_tdst_GameObject* hero, Vars& v, float distance);
}  // namespace hero::fight
