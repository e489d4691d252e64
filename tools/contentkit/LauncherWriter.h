#pragma once
// The content of the volley launcher, the actor launcher and the view pool:
// their models' variables files with the registered functions, bound to the
// slots and events a level's content binds them to (start and
// initialisation on event 4, as a loaded world starts placed objects).

#include <cstdint>

#include "contentkit/EnemyWriter.h"

namespace contentkit
{
/// A volley launcher of the projectile count and template: its start on
/// event 4. One volley, a line 2 m wide, 10 m/s at a pitch of 30 degrees,
/// no yaw, a flight of 1 s under full gravity, pauses of 0.5 s, no sounds.
EnemyModel VolleyLauncherModel(uint32_t templateKey, int32_t count);
/// An actor launcher of the template and rate: its initialisation on event
/// 4; not running from the start, the hero as centre, launch spots 5 m out,
/// no offset, no target, the message vector (1, 2).
EnemyModel ActorLauncherModel(uint32_t templateKey, float rate);
/// A view pool of no groups: its message track on slot 0, its
/// initialisation on event 4; not running from the start.
EnemyModel ViewPoolModel();
inline constexpr uint32_t kVolleyLauncherModelKey = 0x3d6b0340u, kActorLauncherModelKey = 0x3d6b0341u,
                          kViewPoolModelKey = 0x3d6b0342u;
}  // namespace contentkit
