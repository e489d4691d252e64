#pragma once
// Inside the hero folder: the ground movement behaviour's steps kept in
// their own files.

#include "scripts/hero/HeroVars.h"

struct OBJ_tdst_GameObject;

namespace hero
{
/// The button step of the ground movement behaviour (walling, use, jump,
/// sword draw and sheathe); true when the frame ends there, with the
/// behaviour's answer in status.
bool GroundButtons(OBJ_tdst_GameObject* hero, Vars& v, int* status);
}  // namespace hero
