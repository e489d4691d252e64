#pragma once
// The Global's surface-particle requests as the scripts ask them, seen
// through the flow's particle trace hook and kept as calls (name
// "Global_fn_GenerateFootStepParticles"; arguments: the Global's reference,
// the kind, the material, the position's x, y, z and the normal's x, y, z).

#include <cstddef>
#include <string>
#include <vector>

namespace flowtest
{
struct Call
{
    std::string name;
    std::vector<double> args;
};

const std::vector<Call>& ParticleCalls();
size_t ParticleCount();
/// The last request; null when none.
const Call* LastParticles();
/// Forgets the requests seen so far.
void ClearParticles();
}  // namespace flowtest
