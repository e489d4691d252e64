#pragma once
// The scripts' recorder of calls (scripts/pending/SCRpending.h), by the
// name the hero's tests use: hero::pending.

#include "scripts/pending/SCRpending.h"

namespace hero
{
namespace pending = scr::pending;
}  // namespace hero
