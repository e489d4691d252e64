#pragma once
// The Global's surface-particle requests as the scripts ask them, seen
// through the flow's particle trace hook and kept as recorded calls (name
// "Global_fn_GenerateFootStepParticles"; arguments: the Global's reference,
// the kind, the material, the position's x, y, z and the normal's x, y, z).
// scr::pending::Clear forgets them too.

#include <cstddef>
#include <vector>

#include "scripts/pending/SCRpending.h"

namespace flowtest
{
const std::vector<scr::pending::Call>& ParticleCalls();
size_t ParticleCount();
/// The last request; null when none.
const scr::pending::Call* LastParticles();
}  // namespace flowtest
