/*
 * Builds the enemy models for two launchers and a view pool. Each builder picks a variable layout,
 * binds one procedure to event 4 by placing it fifth in the event list, and names that key among
 * the function keys as well. The launchers then set their variables from the arguments and fixed
 * values.
 */
#include "contentkit/LauncherWriter.h"

#include "scripts/objects/ActorLauncherVars.h"
#include "scripts/objects/ViewPoolVars.h"
#include "scripts/objects/VolleyLauncherVars.h"

namespace contentkit
{
EnemyModel VolleyLauncherModel(uint32_t templateKey, int32_t count)
{
    using namespace objects::volley;
    EnemyModel m;
    m.layout = EnemyLayout::VolleyLauncher;
    m.eventProcs = {0, 0, 0, 0, 0x7000026au};
    m.functionKeys = {0x7000026au, 0x700013a9u, 0x70000270u, 0x7000027cu};
    m.SetKey(mo_Template, templateKey);
    m.Set(mi_Count, count);
    // Each minimum below equals its maximum, so a value drawn between the two can't vary: the
    // speed stays 10, the pause 0.5.
    m.Set(mi_VolleysMin, 1);
    m.Set(mi_VolleysMax, 1);
    m.Set(mf_SpreadMin, 2.0f);
    m.Set(mf_SpreadMax, 2.0f);
    m.Set(mf_SpeedMin, 10.0f);
    m.Set(mf_SpeedMax, 10.0f);
    m.Set(mf_PitchMin, 30.0f);
    m.Set(mf_PitchMax, 30.0f);
    m.Set(mf_FlightTime, 1.0f);
    m.Set(mf_PauseMin, 0.5f);
    m.Set(mf_PauseMax, 0.5f);
    m.Set(mf_GravityFactor, 1.0f);
    return m;
}

EnemyModel ActorLauncherModel(uint32_t templateKey, float rate)
{
    using namespace objects::actorlauncher;
    EnemyModel m;
    m.layout = EnemyLayout::ActorLauncher;
    m.eventProcs = {0, 0, 0, 0, 0x32002bc6u};
    m.functionKeys = {0x32002bc2u, 0x32002bc5u, 0x32002bc6u, 0x32002bc7u, 0x32002bcbu};
    m.SetKey(mo_Template, templateKey);
    m.Set(mf_Rate, rate);
    m.Set(mf_Distance, 5.0f);
    m.Set(mf_MessageX, 1.0f);
    m.Set(mf_MessageY, 2.0f);
    return m;
}

EnemyModel ViewPoolModel()
{
    EnemyModel m;
    m.layout = EnemyLayout::ViewPool;
    m.eventProcs = {0, 0, 0, 0, 0x70000152u};
    // Slot 0 starts this track; its key is also a function key.
    m.initTracks[0] = 0x70000151u;
    m.functionKeys = {0x70000151u, 0x70000152u, 0x70000153u};
    return m;
}
}  // namespace contentkit
