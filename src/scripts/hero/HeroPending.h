#pragma once
// The hero's one call that later work replaces is a recorded stand-in
// (pending::Record(name, args), through Later in HeroGround.h): the drive
// value of the dynamics. Other models' procedures and
// engine functions not built yet are called through scripts/pending/
// (SCRpending*.h).

#include "scripts/pending/SCRpending.h"

namespace hero
{
namespace pending = scr::pending;
}  // namespace hero
