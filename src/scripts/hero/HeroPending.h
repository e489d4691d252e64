#pragma once
// Other models' procedures and engine functions not built yet are called
// through the group bridges of scripts/pending/ (SCRpending*.h), which record
// each call; hero::pending names their shared recorder.

#include "scripts/pending/SCRpending.h"

namespace hero
{
namespace pending = scr::pending;
}  // namespace hero
