#include "contentkit/SmallEffectsWriter.h"

#include "scripts/encounters/managers/SmallEffectsVars.h"

namespace contentkit
{
EnemyModel ScreenFlashModel()
{
    EnemyModel m;
    m.layout = EnemyLayout::ScreenFlash;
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

EnemyModel SoldierWatchModel()
{
    EnemyModel m;
    m.layout = EnemyLayout::SoldierWatch;
    m.functionKeys = {0x3202a4fbu, 0x3202a4fcu};
    return m;
}
}  // namespace contentkit
