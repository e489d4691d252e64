/*
 * Builds the starting content of several kinds of placed objects, each as a new EnemyModel
 * returned by value. Every function takes the same path: choose the layout, bind function keys to
 * events or track slots, list the registered functions, then set the variables that need a
 * starting value. A position in eventProcs is an event number, so the leading zeros leave the
 * early events unbound. Each bound key also appears in functionKeys, and a changed key must be
 * changed in both places.
 */
#include "contentkit/ReservoirWriter.h"

#include "scripts/encounters/objects/BreakableBarrierVars.h"
#include "scripts/encounters/objects/DamageZoneVars.h"
#include "scripts/encounters/objects/EventTrackTriggerVars.h"
#include "scripts/encounters/objects/InputGateVars.h"
#include "scripts/encounters/objects/MoverVars.h"
#include "scripts/encounters/objects/EventSequenceVars.h"
#include "scripts/encounters/managers/CombatPostVars.h"
#include "scripts/encounters/objects/PowerReservoirVars.h"
#include "scripts/encounters/objects/ThreeHitBreakableVars.h"

namespace contentkit
{
// The one model here that also binds track slots; slot 1 and event 4 get nothing from it. The kind
// is stored as passed, with no range check.
EnemyModel PowerReservoirModel(int32_t kind)
{
    using namespace objects::reservoir;
    EnemyModel m;
    m.layout = EnemyLayout::PowerReservoir;
    m.eventProcs = {0, 0, 0, 0, 0, 0x320000d8u};
    m.initTracks[0] = 0x320000d7u;
    m.initTracks[2] = 0x320000d9u;
    m.initTracks[3] = 0x3300012cu;
    // Ten functions are registered but only four are bound above; the others are listed without an
    // event or slot.
    m.functionKeys = {0x320000d7u, 0x320000d8u, 0x320000d9u, 0x320000dau, 0x3300012cu,
                      0x3300012eu, 0x32001167u, 0x330007a0u, 0x24017af8u, 0x3203fb35u};
    m.Set(mi_Kind, kind);
    m.Set(mk_owner, -1);
    m.Set(mf_PulseTime, 1.0f);
    m.Set(mf_FloatDivisor, 10.0f);
    return m;
}

EnemyModel InputGateModel()
{
    EnemyModel m;
    m.layout = EnemyLayout::InputGate;
    // Index 4 holds 0x32001317 and index 5 holds 0x32001315, so swapping the two would exchange
    // what events 4 and 5 run.
    m.eventProcs = {0, 0, 0, 0, 0x32001317u, 0x32001315u};
    m.functionKeys = {0x32001310u, 0x32001315u, 0x32001317u, 0x32001319u};
    m.Set(objects::inputgate::mk_owner, -1);
    return m;
}

EnemyModel BreakableBarrierModel()
{
    EnemyModel m;
    m.layout = EnemyLayout::BreakableBarrier;
    m.eventProcs = {0, 0, 0, 0, 0x3200258cu, 0x3200258bu};
    m.functionKeys = {0x3200258au, 0x3200258bu, 0x3200258cu, 0x3200258du, 0x3200289au};
    m.Set(objects::barrier::mk_owner, -1);
    return m;
}

EnemyModel EventTrackTriggerModel()
{
    using namespace objects::tracktrigger;
    EnemyModel m;
    m.layout = EnemyLayout::EventTrackTrigger;
    m.eventProcs = {0, 0, 0, 0, 0x01000011u, 0x01000010u};
    m.functionKeys = {0x01000010u, 0x01000011u, 0x01000022u, 0x01000012u};
    // Both state variables get the same value, so they agree from the start.
    m.Set(mi_RunState, kReady);
    m.Set(mi_State, kReady);
    m.Set(mk_owner, -1);
    return m;
}

EnemyModel DamageZoneModel(int32_t kind)
{
    using namespace objects::damagezone;
    EnemyModel m;
    m.layout = EnemyLayout::DamageZone;
    m.eventProcs = {0, 0, 0, 0, 0x3200249bu, 0x3200249au};
    m.functionKeys = {0x32002496u, 0x32002497u, 0x3200249au, 0x3200249bu, 0x3201c926u};
    m.Set(mi_Kind, kind);
    m.Set(mf_HitPeriod, 1.0f);
    m.Set(mk_owner, -1);
    return m;
}

EnemyModel ThreeHitBreakableModel()
{
    using namespace objects::threehit;
    EnemyModel m;
    m.layout = EnemyLayout::ThreeHitBreakable;
    // The list stops at index 4, so this model binds nothing to event 5.
    m.eventProcs = {0, 0, 0, 0, 0x32002a3bu};
    m.functionKeys = {0x32002a3au, 0x32002a3bu, 0x32002a3du, 0x32002a43u, 0x3200e610u};
    // The notice key and the hero flag use -1 for none, as the owner key does, so they are written
    // explicitly.
    m.Set(mk_NoticeKey, -1);
    m.Set(mi_HeroFlag, -1);
    m.Set(mk_owner, -1);
    return m;
}

EnemyModel MoverModel()
{
    EnemyModel m;
    m.layout = EnemyLayout::Mover;
    m.eventProcs = {0, 0, 0, 0, 0x32001127u, 0x32001126u};
    m.functionKeys = {0x3200111eu, 0x32001125u, 0x32001126u, 0x32001127u, 0x32001128u};
    // Only the owner is written; a caller adds targets by further sets on the returned model.
    m.Set(objects::mover::mk_owner, -1);
    return m;
}

EnemyModel EventSequenceModel()
{
    EnemyModel m;
    m.layout = EnemyLayout::EventSequence;
    m.eventProcs = {0, 0, 0, 0, 0x320028a7u, 0x320028a6u};
    m.functionKeys = {0x320028a6u, 0x320028a7u, 0x320028a8u, 0x320028aau, 0x320028acu, 0x3204b0fau};
    m.Set(objects::sequence::mk_owner, -1);
    return m;
}

// Kind and radius are stored as passed, and no owner variable is set, unlike in the other models
// here.
EnemyModel CombatPostModel(int32_t kind, float radius)
{
    EnemyModel m;
    m.layout = EnemyLayout::CombatPost;
    m.eventProcs = {0, 0, 0, 0, 0x0800287fu, 0x0800287eu};
    m.functionKeys = {0x0800287eu, 0x0800287fu};
    m.Set(encounters::post::i_PostKind, kind);
    m.Set(encounters::post::f_Radius, radius);
    return m;
}
}  // namespace contentkit
