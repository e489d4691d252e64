/*
 * Builds the starting content of small effect and helper objects as independent EnemyModel values.
 * Each function picks a layout, puts its tracks on the initial slots, lists the registered
 * functions and stores any parameters as given. No events are bound here, and the functions share
 * no state.
 */
#include "contentkit/SmallEffectsWriter.h"

#include "scripts/encounters/managers/SmallEffectsVars.h"

namespace contentkit
{
EnemyModel ScreenFlashModel()
{
    EnemyModel m;
    m.layout = EnemyLayout::ScreenFlash;
    // Two tracks are bound, to slots 0 and 1; the third registered function, 0x33000b9d, is listed
    // only.
    m.initTracks[0] = 0x33000b93u;
    m.initTracks[1] = 0x33000b9fu;
    m.functionKeys = {0x33000b93u, 0x33000b9du, 0x33000b9fu};
    return m;
}

EnemyModel FrameCountersModel()
{
    EnemyModel m;
    m.layout = EnemyLayout::FrameCounters;
    m.initTracks[0] = 0x32000f52u;
    m.functionKeys = {0x32000f52u};
    return m;
}

EnemyModel BoneAttachmentModel()
{
    EnemyModel m;
    // The Plain layout is used by the models here that set no variables of their own.
    m.layout = EnemyLayout::Plain;
    m.initTracks[0] = 0x057cc968u;
    m.functionKeys = {0x057cc968u};
    return m;
}

EnemyModel ActorRegistrationModel()
{
    EnemyModel m;
    m.layout = EnemyLayout::Plain;
    m.initTracks[0] = 0x3300011au;
    m.functionKeys = {0x3300011au};
    return m;
}

EnemyModel PingPongMoverModel(float distance, float speed)
{
    using namespace encounters::pingpong;
    EnemyModel m;
    m.layout = EnemyLayout::PingPongMover;
    m.initTracks[0] = 0x0a00018eu;
    m.functionKeys = {0x0a00018eu, 0x0a00018fu};
    m.Set(f_Distance, distance);
    m.Set(f_Speed, speed);
    return m;
}

// The two functions are registered but no slot is filled, so the level's content has to run them.
EnemyModel SoldierWatchModel()
{
    EnemyModel m;
    m.layout = EnemyLayout::SoldierWatch;
    m.functionKeys = {0x3202a4fbu, 0x3202a4fcu};
    return m;
}

EnemyModel ActionGrantModel()
{
    EnemyModel m;
    m.layout = EnemyLayout::Plain;
    m.initTracks[0] = 0x7b00142eu;
    m.functionKeys = {0x7b00142eu, 0x7b00142fu};
    return m;
}

EnemyModel WeaponGrantModel(uint32_t weaponKey)
{
    EnemyModel m;
    m.layout = EnemyLayout::WeaponGrant;
    m.initTracks[0] = 0x3300108du;
    m.functionKeys = {0x3300108du};
    // The weapon is an object reference, so it goes through SetKey and not through Set as plain
    // numbers do.
    m.SetKey(encounters::weapongrant::o_Weapon, weaponKey);
    return m;
}

EnemyModel BurstFlashModel()
{
    EnemyModel m;
    m.layout = EnemyLayout::BurstFlash;
    m.initTracks[0] = 0x0e000898u;
    m.functionKeys = {0x0e000898u, 0x0e000899u};
    return m;
}

EnemyModel ShockRingsModel(float coreScale, const float (&ringScales)[5])
{
    using namespace encounters::rings;
    EnemyModel m;
    m.layout = EnemyLayout::ShockRings;
    m.initTracks[0] = 0x057ccbafu;
    m.functionKeys = {0x057ccbafu, 0x057ccbb0u, 0x33000154u};
    m.Set(f_CoreScale, coreScale);
    // The five scales are separate variables, not an array, so this table pairs them with the
    // argument by position: ringScales[0] goes to f_Ring1Scale and ringScales[4] to f_Ring5Scale.
    // Reordering it would give rings each other's scales.
    const enemy::Var<enemy::VarType::F32> scales[] = {f_Ring1Scale, f_Ring2Scale, f_Ring3Scale, f_Ring4Scale,
                                                      f_Ring5Scale};
    for (int i = 0; i < 5; ++i) m.Set(scales[i], ringScales[i]);
    return m;
}
}  // namespace contentkit
