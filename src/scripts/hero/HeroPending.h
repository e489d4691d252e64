#pragma once
// The hero's procedures that later work writes are recorded stand-ins
// (pending::Record("Kaelor_...", args)) on the scripts' bridge; other
// models' procedures and engine functions not built yet are called through
// scripts/pending/ (SCRpending*.h).

#include "scripts/pending/SCRpending.h"

namespace hero
{
namespace pending = scr::pending;
}  // namespace hero
