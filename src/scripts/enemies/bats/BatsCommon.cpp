// The flock manager's, the swarm manager's and the bat's model test,
// scopes and sends, and what the two managers share.

#include "scripts/enemies/bats/BatsCommon.h"

#include <cmath>

#include "ai/AIhandles.h"
#include "ai/AIstack.h"
#include "ai/AIstruct.h"
#include "ai/functions/AIFcolzones.h"
#include "ai/functions/AIFmath.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFraycast.h"
#include "scripts/hero/HeroVars.h"

namespace enemy::bats
{
namespace
{
// Recognises the three kinds of object in the bat scripts and opens their variables: an object
// counts as a flock manager, swarm manager or bat when its model lists one known function, and its
// block must then match the layout checked here. BatVars, FlockVars and SwarmVars give plain
// access, while the On functions open a procedure scope for calls between objects. The rest serves
// generation and fighting: event messages, the hero's sword, random offsets and the ceiling ray.
LayoutCheck g_FlockCheck{"FlockManager", flock::kVarTable, flock::kBufferSize};
LayoutCheck g_BatCheck{"Bat", bat::kVarTable, bat::kBufferSize};
LayoutCheck g_SwarmCheck{"SwarmManager", swarm::kVarTable, swarm::kBufferSize};
constexpr int32_t kSwordZoneBit = 0x8;
constexpr float kCeilingSearch = 20.0f;

bool Holds(OBJ_tdst_GameObject* object, uint32_t functionKey, LayoutCheck& check)
{
    // The model test comes first, so the layout is compared only for an object of the right model.
    return RunsModelOf(object, functionKey) && birds::HoldsLayout(object, 0, check);
}
}  // namespace

bool RunsModelOf(OBJ_tdst_GameObject* object, uint32_t functionKey)
{
    return ModelHasFunction(object, birds::FunctionOfKey(functionKey));
}

bat::Vars BatVars(OBJ_tdst_GameObject* bat)
{
    // An object that fails either test gets a block built on null, which callers must detect with
    // Valid() before they read or write.
    if (!Holds(bat, kBatFrameKey, g_BatCheck)) return bat::Vars(nullptr);
    return bat::Vars(AI_InstanceOfObject(bat));
}

flock::Vars FlockVars(OBJ_tdst_GameObject* manager)
{
    if (!Holds(manager, kFlockInitKey, g_FlockCheck)) return flock::Vars(nullptr);
    return flock::Vars(AI_InstanceOfObject(manager));
}

swarm::Vars SwarmVars(OBJ_tdst_GameObject* manager)
{
    if (!Holds(manager, kSwarmInitKey, g_SwarmCheck)) return swarm::Vars(nullptr);
    return swarm::Vars(AI_InstanceOfObject(manager));
}

birds::Target<flock::Vars> OnFlock(OBJ_tdst_GameObject* manager, const char* procedure)
{
    // A manager of another model becomes null before the scope is built, which is why the
    // procedures test their scope before using it.
    if (!RunsModelOf(manager, kFlockInitKey)) manager = nullptr;
    return birds::Target<flock::Vars>(manager, 0, g_FlockCheck, procedure);
}

birds::Target<bat::Vars> OnBat(OBJ_tdst_GameObject* bat, const char* procedure)
{
    if (!RunsModelOf(bat, kBatFrameKey)) bat = nullptr;
    return birds::Target<bat::Vars>(bat, 0, g_BatCheck, procedure);
}

birds::Target<swarm::Vars> OnSwarm(OBJ_tdst_GameObject* manager, const char* procedure)
{
    if (!RunsModelOf(manager, kSwarmInitKey)) manager = nullptr;
    return birds::Target<swarm::Vars>(manager, 0, g_SwarmCheck, procedure);
}

void SendEvent(OBJ_tdst_GameObject* to, OBJ_tdst_GameObject* sender, OBJ_tdst_GameObject* object, int32_t value3,
               int32_t value4, float value1)
{
    if (!to) return;
    AI_tdst_Message m{};
    m.l_Id = msg::kEvent;
    m.ul_Sender = AI_ObjectToValue(sender);
    m.ul_Object2 = AI_ObjectToValue(object);
    m.l_Int1 = value3;
    m.l_Int2 = value4;
    m.f_Float1 = value1;
    AI_EvalFunc_MSGSend_C(to, &m);
}

OBJ_tdst_GameObject* HeroSword(OBJ_tdst_GameObject* hero)
{
    const hero::Vars h(AI_InstanceOfObject(hero));
    return h.Valid() ? AI2C_RefToObject(h.Get(hero::mo_EquippedWeapon)) : nullptr;
}

bool SwordStrikes(OBJ_tdst_GameObject* sword)
{
    return sword && (AI_EvalFunc_COLGetActiveZones_C(sword) & kSwordZoneBit);
}

MATH_tdst_Vector RandomOffset(float lo, float hi)
{
    MATH_tdst_Vector o{AI_EvalFunc_MATHRandFloat_C(-1.0f, 1.0f), AI_EvalFunc_MATHRandFloat_C(-1.0f, 1.0f), 0.0f};
    // A near-null draw is returned as it is, since dividing by its length would blow up. Otherwise
    // the first draws give the direction and a further one the length: (0.3, 0.4) has length 0.5,
    // so a drawn length of 2 scales it by 4 to (1.2, 1.6).
    if (std::fabs(o.x) <= 1e-4f && std::fabs(o.y) <= 1e-4f) return o;
    return birds::Scale(o, AI_EvalFunc_MATHRandFloat_C(lo, hi) / birds::Length(o));
}

bool UnderCeiling(OBJ_tdst_GameObject* manager, MATH_tdst_Vector* point)
{
    const MATH_tdst_Vector up{0.0f, 0.0f, kCeilingSearch};
    if (!birds::Finite(*point) || !AI_EvalFunc_COLRayCast_C(manager, point, &up, -1, 0, 0, 1))
    {
        Report("FlockManager",
               "FlockManager : No ceiling found when generating bats. Check if Sphere BV is within walls.", manager);
        return false;
    }
    MATH_tdst_Vector hit{0, 0, 0};
    AI_EvalFunc_COLGetRayHitPoint_C(manager, &hit);
    // Only the height changes, so the bat hangs straight above the point that was drawn.
    point->z = hit.z;
    return true;
}
}  // namespace enemy::bats
