#pragma once
// The pulse manager (object 0x320031fa) in a kit world: its model's
// variables file from the kit's level layout, its init as start-up event 5
// and, when it runs, its main function in track slot 0; readings of its
// queue.

#include <cstdint>
#include <vector>

#include "ai/AIpass.h"
#include "ai/AIstack.h"
#include "contentkit/LevelWriter.h"
#include "engine/OBJects/OBJgameobject.h"
#include "scripts/levels/LVLpulse.h"
#include "scripts/support/HeroWorld.h"

namespace leveltest
{
constexpr uint32_t kManagerKey = 0x320031fau, kManagerModel = 0x3d0f0001u;
constexpr uint32_t kManagerMain = 0x320031f3u, kManagerInit = 0x320031f6u, kManagerDetach = 0x320031f8u,
                   kManagerExhausted = 0x32060a17u;

/// The manager's object; with run its main function takes slot 0 (without,
/// its queue only fills).
inline herotest::HeroWorld::WordObject PulseManager(bool run = true)
{
    contentkit::LevelModel m;
    m.initTracks[0] = run ? kManagerMain : 0;
    m.eventProcs = {0, 0, 0, 0, 0, kManagerInit};
    herotest::HeroWorld::WordObject o{kManagerKey, kManagerModel, {}};
    o.vars = contentkit::LevelVariables(m);
    o.functionKeys = {kManagerMain, kManagerInit, kManagerDetach, kManagerExhausted};
    o.identity = OBJ_C_IdentityFlag_Msg;
    return o;
}

/// The start-up event of a loaded object (its init function).
inline void Start(OBJ_tdst_GameObject* object)
{
    AI_TriggerEvent(object, 5);
}

inline const lvl::PulseManagerVars& Vars(OBJ_tdst_GameObject* manager)
{
    return *reinterpret_cast<const lvl::PulseManagerVars*>(AI_InstanceOfObject(manager)->puc_Variables);
}

struct Queued
{
    float time, strength, overlap;
};

/// The live entries of the queue, in order.
inline std::vector<Queued> Queue(OBJ_tdst_GameObject* manager)
{
    const lvl::PulseManagerVars& v = Vars(manager);
    std::vector<Queued> q;
    for (int32_t i = 0; i < v.i_PulseCount; ++i)
        q.push_back({v.af_PulseTime[i], v.af_PulseStrength[i], v.af_PulseOverlap[i]});
    return q;
}
}  // namespace leveltest
