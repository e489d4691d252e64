#pragma once
// The content of the power reservoirs, two-input gates, breakable barriers,
// event-track triggers, damage zones, three-hit breakables, movers, event
// sequences and combat posts: their models' variables files (EnemyVariables
// of the layouts) with the registered functions, bound to the slots and
// events a level's content binds them to (initialisation on event 5, start
// on event 4, as a loaded world starts placed objects).

#include <cstdint>

#include "contentkit/EnemyWriter.h"

namespace contentkit
{
/// A power reservoir of the kind: its initialisation on event 5, its start
/// on slot 0 (after the registry's own start), its set-up on slot 2 and its
/// float track on slot 3; no owner key (-1), a pulse of 1 s, float divisor 10.
EnemyModel PowerReservoirModel(int32_t kind);
/// A two-input gate: no inputs, no targets, not one-shot, no owner key.
EnemyModel InputGateModel();
/// A breakable barrier: no holder, no grid marking, no owner key.
EnemyModel BreakableBarrierModel();
/// An event-track trigger: ready (run state 6), no objects, no owner key.
EnemyModel EventTrackTriggerModel();
/// A damage zone of the kind: off, a period of 1 s, standard messages, no owner key.
EnemyModel DamageZoneModel(int32_t kind);
/// A three-hit breakable: its start on event 4, its removal-free content;
/// no sources, no sounds, no notice (-1), no hero flag (-1), no owner key.
/// Its model key is the model's own (the hero's strike recognises it).
EnemyModel ThreeHitBreakableModel();
inline constexpr uint32_t kThreeHitBreakableModelKey = 0x32002a41u;
/// An object mover: its initialisation on event 5, its start on event 4; no
/// targets, not repeatable, no owner key.
EnemyModel MoverModel();
inline constexpr uint32_t kMoverModelKey = 0x3d6b0240u;
/// An event sequence: its set-up on event 5, its initialisation on event 4;
/// no entries, no owner key.
EnemyModel EventSequenceModel();
inline constexpr uint32_t kEventSequenceModelKey = 0x3d6b0241u;
/// A combat post of the kind and radius: its start-up on event 5 and its
/// rest mark on event 4. Its model key is the model's own (the hero's
/// navigation recognises it).
EnemyModel CombatPostModel(int32_t kind, float radius);
inline constexpr uint32_t kCombatPostModelKey = 0x08002881u;
/// The kit's model keys.
inline constexpr uint32_t kPowerReservoirModelKey = 0x3d6b0230u, kInputGateModelKey = 0x3d6b0231u,
                          kBreakableBarrierModelKey = 0x3d6b0232u, kEventTrackTriggerModelKey = 0x3d6b0233u,
                          kDamageZoneModelKey = 0x3d6b0236u;
/// The five effect objects a kind-2 reservoir duplicates (body, three
/// emitters, burst emitter).
inline constexpr uint32_t kReservoirEffectKeys[] = {0x2e00520bu, 0x2e0069afu, 0x2e0069aeu, 0x2e004bf6u, 0x24017b06u};
}  // namespace contentkit
