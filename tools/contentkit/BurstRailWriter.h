#pragma once
// The content of the particle bursts, effect cycles, rail riders and rising
// platforms: their models' variables files with the registered functions,
// bound to the slots and events a level's content binds them to.

#include <cstdint>

#include "contentkit/EnemyWriter.h"

namespace contentkit
{
/// A particle burst: its initialisation on event 5, its messages on slot 0;
/// no generators, no shake, no pulse, no owner key.
EnemyModel ParticleBurstModel();
/// An effect cycle: its initialisation on event 5, its messages on slot 0,
/// its rewind end on event 7 (the time recorder's rewind step); no
/// generators, nothing switched, no owner key.
EnemyModel EffectCycleModel();
/// A rail rider: its reset (start from the root) on event 4, its
/// initialisation on slot 0 (it hands the slot to its update once the
/// registry has started); not moving, no network, no owner key.
EnemyModel RailRiderModel();
/// A rising platform: its initialisation on event 5, its messages on slot 0.
EnemyModel RisingPlatformModel();
inline constexpr uint32_t kParticleBurstModelKey = 0x3d6b0b10u, kEffectCycleModelKey = 0x3d6b0b11u,
                          kRailRiderModelKey = 0x3d6b0b12u, kRisingPlatformModelKey = 0x3d6b0b13u;
}  // namespace contentkit
