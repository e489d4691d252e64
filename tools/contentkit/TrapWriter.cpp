/*
 * Fills in EnemyModel descriptions for five kinds of trap object, each from its own function with
 * no shared state. A model gets a layout, keys placed by position in eventProcs and initTracks,
 * the functionKeys list, and starting values for its variables. The keys placed in those two
 * tables also appear in the same model's functionKeys, so a changed key has to be changed in both
 * places.
 */
#include "contentkit/TrapWriter.h"

#include "scripts/encounters/objects/BoxVars.h"
#include "scripts/encounters/objects/BreakableVars.h"
#include "scripts/encounters/objects/CollapsingFloorVars.h"
#include "scripts/encounters/objects/TrapVars.h"

namespace contentkit
{
EnemyModel SwingPoleModel()
{
    EnemyModel m;
    m.layout = EnemyLayout::SwingPole;
    // Position carries the meaning: the five zeros put the key at index 5.
    m.eventProcs = {0, 0, 0, 0, 0, 0x33000f8du};
    m.functionKeys = {0x33000f8du, 0x33000f9bu};
    return m;
}

EnemyModel BreakableModel()
{
    EnemyModel m;
    m.layout = EnemyLayout::Breakable;
    m.initTracks[0] = 0x0800146bu;
    m.eventProcs = {0, 0, 0, 0, 0, 0, 0x32001165u};
    m.functionKeys = {0x0800146au, 0x0800146bu, 0x3200c22cu, 0x3300015fu, 0x32001165u, 0x32034339u};
    // The qualified name matters because the trap, box and floor namespaces have an mk_owner too.
    // The functions below keep their using directives local for the same reason.
    m.Set(objects::breakable::mk_owner, -1);
    return m;
}

EnemyModel TrapModel(int32_t kind)
{
    using namespace objects::trap;
    EnemyModel m;
    m.layout = EnemyLayout::Trap;
    m.eventProcs = {0, 0, 0, 0, 0x3200000au, 0x32000009u, 0x32001fd2u};
    // Only indices 1 and 4 are set; the other initTracks entries keep the model's defaults.
    m.initTracks[4] = 0x320029c5u;
    m.initTracks[1] = 0x330057cbu;
    m.functionKeys = {0x080000ddu, 0x320029c5u, 0x080000deu, 0x32001fd2u, 0x32000009u,
                      0x3200000au, 0x32001c0cu, 0x32001c0du, 0x330057cbu, 0x320389f6u};
    m.Set(mi_Kind, kind);
    m.Set(mk_owner, -1);
    m.Set(mf_RehitDelay, 1.0f);
    // Together with the base frequency of 60 below, a factor of 1 gives 1 * 60 = 60 from the first
    // frame.
    m.Set(mf_SpeedFactor, 1.0f);
    // The speed blend sets the player's frequency to the factor times this
    // every frame, from the first: the actions set before any PlayAction
    // (the start action, the end action) play at the kit's 60 frames a second.
    m.Set(mf_BaseFrequency, 60.0f);
    m.Set(mf_SpeedTarget, 1.0f);
    m.Set(mf_ActiveSpeed, 1.0f);
    return m;
}

EnemyModel BoxModel(bool physics)
{
    using namespace objects::box;
    EnemyModel m;
    m.layout = EnemyLayout::Box;
    m.initTracks[0] = 0xb6002469u;
    m.eventProcs = {0, 0, 0, 0, 0, 0, 0x32001160u};
    m.functionKeys = {0xb6002469u, 0xb600246au, 0xb600246bu, 0xb600246cu, 0x32001160u,
                      0x7b01b361u, 0x7b01b374u, 0x7b029981u, 0x32054729u};
    m.Set(mk_owner, -1);
    m.Set(mf_EventObject_Length_A, 1.0f);
    m.Set(mf_EventObject_Length_B, 2.0f);
    // The only value that depends on the argument; the keys are the same with physics on or off.
    m.Set(mb_Physics, physics ? 1 : 0);
    return m;
}

EnemyModel CollapsingFloorModel()
{
    using namespace objects::floor;
    EnemyModel m;
    m.layout = EnemyLayout::CollapsingFloor;
    m.eventProcs = {0, 0, 0, 0, 0, 0x080013e7u};
    m.functionKeys = {0x080013e7u, 0x080013e8u, 0x080013e9u, 0x320017a0u, 0x32003475u, 0x32034337u};
    m.Set(mk_owner, -1);
    m.Set(mf_ShakeTime, 1.0f);
    m.Set(mf_AccelScale, 1.0f);
    // Negative, unlike the ray length set next to it, so the sign must be kept when tuning.
    m.Set(mf_RayHeight, -0.6f);
    m.Set(mf_RayLength, 10.0f);
    return m;
}
}  // namespace contentkit
