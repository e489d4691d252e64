#pragma once
// The hero's event messages that dress its animations (HeroEventEffects.cpp).

#include <cstdint>

#include "ai/AIstruct.h"
#include "scripts/hero/HeroVars.h"

struct OBJ_tdst_GameObject;

namespace hero
{
/// Runs the event when it is one of these; false otherwise. handled is set
/// for the foot contacts that the state takes.
bool EffectEvent(OBJ_tdst_GameObject* hero, Vars& v, const AI_tdst_Message& m, int32_t* handled);
}  // namespace hero
