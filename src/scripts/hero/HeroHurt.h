#pragma once
// Inside the hero folder: what the hurt procedures and the melee weapon hits
// share: the hit particles, the damage taken and its pulse.

#include <cstdint>

#include "scripts/hero/HeroVars.h"

struct OBJ_tdst_GameObject;

namespace hero
{
/// The hit particles 0.4 above the body bone, their axes turned by the hurt
/// action (409, 411, 413, 415; bit 31 ignored). Other actions get null axes,
/// or the hero's side, sight and up when plainAxes is set; the lethal trap's
/// follow-up (407) always null axes.
void HurtHitEffect(OBJ_tdst_GameObject* hero, Vars& v, int32_t hurtAction, bool plainAxes);
/// Life lowered by the damage (a damage that is not a finite non-negative
/// number counts 0, with a log line naming the procedure) unless the hero
/// is invulnerable, rounded half to even and never below 0; the hurt pulse;
/// the fall starts over from the hero's position.
void TakeDamage(OBJ_tdst_GameObject* hero, Vars& v, float damage, const char* procedure);
/// A hurt's start: the weapons' hit zones and modifiers off, the hit
/// particles, then the damage.
void StartHurtDamage(OBJ_tdst_GameObject* hero, Vars& v, float damage, int32_t hurtAction, bool plainAxes,
                     const char* procedure);
}  // namespace hero
