/*
 * Builds four enemy models from fixed keys. In each, the position of a key in eventProcs is its
 * event number, with 0 for events left unbound, and slot 0 is the first entry of initTracks.
 */
#include "contentkit/BurstRailWriter.h"

#include "scripts/objects/ParticleBurstVars.h"
#include "scripts/objects/RailRiderVars.h"
#include "scripts/objects/RisingPlatformVars.h"

namespace contentkit
{
EnemyModel ParticleBurstModel()
{
    EnemyModel m;
    m.layout = EnemyLayout::ParticleBurst;
    m.initTracks[0] = 0x700000b8u;
    m.eventProcs = {0, 0, 0, 0, 0, 0x700000bbu};
    // Lists every key bound above to the slot or an event, plus others; a newly bound key belongs
    // here too.
    m.functionKeys = {0x700000b8u, 0x700000bbu, 0x700000bcu, 0x32035abbu};
    // Minus one stands for no owner key.
    m.Set(objects::particleburst::mk_owner, -1);
    return m;
}

EnemyModel EffectCycleModel()
{
    EnemyModel m;
    m.layout = EnemyLayout::EffectCycle;
    m.initTracks[0] = 0x70000119u;
    m.eventProcs = {0, 0, 0, 0, 0, 0x7000011au, 0, 0x320702efu};
    m.functionKeys = {0x70000119u, 0x7000011au, 0x7000011du, 0x32035abdu, 0x320702efu};
    m.Set(objects::effectcycle::mk_owner, -1);
    return m;
}

EnemyModel RailRiderModel()
{
    EnemyModel m;
    m.layout = EnemyLayout::RailRider;
    m.initTracks[0] = 0x320028f0u;
    m.eventProcs = {0, 0, 0, 0, 0x320028efu};
    m.functionKeys = {0x320028efu, 0x320028f0u, 0x320028f1u, 0x32002bdfu};
    m.Set(objects::railrider::mk_owner, -1);
    return m;
}

EnemyModel RisingPlatformModel()
{
    EnemyModel m;
    m.layout = EnemyLayout::RisingPlatform;
    m.initTracks[0] = 0x700001a3u;
    // Five zeros come first, so the key lands on event 5.
    m.eventProcs = {0, 0, 0, 0, 0, 0x700001a4u};
    m.functionKeys = {0x700001a3u, 0x700001a4u, 0x700001a5u, 0x700001d7u};
    return m;
}
}  // namespace contentkit
