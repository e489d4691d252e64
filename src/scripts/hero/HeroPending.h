#pragma once
// The hero's calls that later work replaces are recorded stand-ins
// (pending::Record(name, args), through Later in HeroGround.h): the surface
// particles of the Global object, the swing pole's grab and the drive value
// of the dynamics. Other models' procedures and
// engine functions not built yet are called through scripts/pending/
// (SCRpending*.h).

#include "scripts/pending/SCRpending.h"

namespace hero
{
namespace pending = scr::pending;
}  // namespace hero
