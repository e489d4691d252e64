// The path convoy: initialisation, placement on the route's root, launch,
// clean-up of the carried objects, its messages and its travel from node
// to node.

#include "scripts/enemies/small/PathConvoyProcs.h"

#include <algorithm>
#include <cmath>

#include "ai/AIhandles.h"
#include "ai/AIstack.h"
#include "ai/AIstruct.h"
#include "ai/functions/AIFanim.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFlinkset.h"
#include "ai/functions/AIFmath.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFmodifier.h"
#include "ai/functions/AIFobjcreate.h"
#include "ai/functions/AIFobjorient.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIFtime.h"
#include "scripts/enemies/birds/BirdsCommon.h"
#include "scripts/enemies/small/PathConvoyVars.h"
#include "scripts/hero/HeroProcs.h"

namespace enemy::convoy
{
namespace
{
using Vec = MATH_tdst_Vector;

constexpr uint32_t kInitKey = 0x010000a1u, kMessagesKey = 0x010000a3u, kTravelKey = 0x010000a4u,
                   kLaunchKey = 0x320029c1u, kCleanUpKey = 0x32002ee0u;
// The clean-up event is registered and unregistered under this one number, so both calls must keep
// using it; kStopAtLink is a bit mask tested against a link's flags.
constexpr int32_t kCleanUpEvent = 6, kStopAtLink = 1;
constexpr float kStopSeconds = 5.0f, kArrival = 1.0f;

LayoutCheck g_Check{"PathConvoy", kVarTable, kBufferSize};

// An object counts as a convoy when its model has the initialisation function and its block
// matches the layout in g_Check, so the byte positions are applied only to a matching block.
bool IsConvoy(OBJ_tdst_GameObject* o)
{
    return ModelHasFunction(o, birds::FunctionOfKey(kInitKey)) && birds::HoldsLayout(o, 0, g_Check);
}

// For an object of another model the block is built on a null instance; each registered function
// below tests Valid() and leaves before it reads a variable.
Vars Current()
{
    return IsConvoy(AI_gpst_CurrentGameObject) ? Vars(AI_gpst_CurrentInstance) : Vars(nullptr);
}

WOR_tdst_Network* Route(const Vars& v)
{
    return static_cast<WOR_tdst_Network*>(AI_Handle_Get(v.Get(k_Route), AI_tden_HandleKind::Network));
}

void Orient(OBJ_tdst_GameObject* o, const Vec& sight)
{
    const Vec up{0, 0, 1};
    AI_EvalFunc_OBJSetSightUp_C(o, &sight, &up);
}

void RegisterCleanUp(OBJ_tdst_GameObject* self)
{
    AI_EvalFunc_AIRegisterEvent_C(self, self, kCleanUpEvent, birds::FunctionOfKey(kCleanUpKey));
}

float Random(const Vars& v, Var<VarType::F32> low, Var<VarType::F32> high)
{
    return AI_EvalFunc_MATHRandFloat_C(v.Get(low), v.Get(high));
}

// Switches to the other regime: 1 draws its duration and target speed from the A ranges, 0 from
// the B ranges. The acceleration is zeroed last so that ChangeSpeed draws a new one for the new
// target.
void NextRegime(Vars& v)
{
    if (v.Get(i_Regime) == 1)
    {
        v.Set(f_RegimeTimer, Random(v, f_TimeBLow, f_TimeBHigh));
        v.Set(f_TargetSpeed, Random(v, f_SpeedBLow, f_SpeedBHigh));
        v.Set(i_Regime, 0);
    }
    else
    {
        v.Set(f_RegimeTimer, Random(v, f_TimeALow, f_TimeAHigh));
        v.Set(f_TargetSpeed, Random(v, f_SpeedALow, f_SpeedAHigh));
        v.Set(i_Regime, 1);
    }
    v.Set(f_Acceleration, 0.0f);
}

// Brings the speed to its target through a ramped rate. The rate moves towards the drawn
// acceleration by dt times that acceleration, then the speed changes by dt times the rate. In
// regime 1, with acceleration 2, dt 0.1 and rate and speed both 0, the rate becomes 0.2 and the
// speed 0.02.
void ChangeSpeed(Vars& v, float dt)
{
    const float speed = v.Get(f_Speed), target = v.Get(f_TargetSpeed);
    if (speed == target)
    {
        v.Set(f_CurrentRate, v.Get(f_Acceleration));
        return;
    }
    const float acceleration = v.Get(f_Acceleration);
    // Zero means that no acceleration is drawn yet. This frame only draws it, from the
    // acceleration or the brake range, and the speed starts to change on the next frame.
    if (acceleration == 0.0f)
    {
        v.Set(f_Acceleration, target > speed ? Random(v, f_AccelLow, f_AccelHigh) : Random(v, f_BrakeLow, f_BrakeHigh));
        return;
    }
    float rate = v.Get(f_CurrentRate);
    const float step = dt * acceleration;
    rate = rate < acceleration ? std::min(rate + step, acceleration) : std::max(rate - step, acceleration);
    v.Set(f_CurrentRate, rate);
    // The regime picks the direction: 1 climbs to the target and 0 falls to it, and the clamp
    // prevents overshoot. A target on the other side of the speed is therefore taken at once.
    v.Set(f_Speed, v.Get(i_Regime) == 1 ? std::min(speed + dt * rate, target) : std::max(speed - dt * rate, target));
}
}  // namespace
}  // namespace enemy::convoy

// ---------------------------------------------------------------- procedures

void PathConvoy_fnv_CreateCarried(OBJ_tdst_GameObject* convoy)
{
    using namespace enemy::convoy;
    if (!IsConvoy(convoy))
    {
        enemy::Report("PathConvoy_fnv_CreateCarried", "not a convoy object");
        return;
    }
    Vars v(AI_InstanceOfObject(convoy));
    const Vec at = enemy::PosOf(convoy), sight = enemy::SightOf(convoy);
    for (int32_t i = 0; i < kCarried; ++i)
    {
        OBJ_tdst_GameObject* templ = AI2C_RefToObject(v.Get(ao_Templates, i));
        // Filled entries are skipped, so a repeated call replaces only what is missing; an entry
        // without a template stays empty.
        if (!templ || v.Get(ao_Carried, i)) continue;
        OBJ_tdst_GameObject* carried = AI_EvalFunc_OBJDuplicate_C(templ, &at, templ);
        if (!carried) continue;
        AI_EvalFunc_OBJResetWorld_C(carried);
        Orient(carried, sight);
        if (OBJ_tdst_GameObject* bone = AI_EvalFunc_ANIGetBoneObject_C(carried, 0))
            AI_EvalFunc_MDF11SetObject_C(bone, v.Object(o_StartNode));
        v.Set(ao_Carried, i, AI_ObjectToValue(carried));
    }
}

void PathConvoy_fnv_UpdateHeroEffect(OBJ_tdst_GameObject* convoy)
{
    OBJ_tdst_GameObject* hero = AI_EvalFunc_AIGetMainActor_C(0);
    if (!convoy || !hero) return;
    const MATH_tdst_Vector d = enemy::birds::Sub(enemy::PosOf(convoy), enemy::PosOf(hero));
    // Clamping the squared distance to 9..100 keeps the strength within 0..1 and needs no square
    // root. The fall-off is linear in the square: at distance 5 it is 1 - 16/91, about 0.82.
    const float d2 = std::clamp(d.x * d.x + d.y * d.y + d.z * d.z, 9.0f, 100.0f);
    Kaelor_fnv_RaiseScreenEffect(hero, 1.0f - (d2 - 9.0f) / 91.0f);
}

// ---------------------------------------------------------------- registered functions

int PathConvoy_Init()
{
    using namespace enemy::convoy;
    Vars v = Current();
    if (!v.Valid()) return 1000;
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    AI_EvalFunc_MSGEnable_C(self);
    // Cleared first because PathConvoy_fnv_CreateCarried takes a filled entry for an object that
    // exists already.
    for (int32_t i = 0; i < kCarried; ++i) v.Set(ao_Carried, i, 0u);
    WOR_tdst_Network* route = Route(v);
    OBJ_tdst_GameObject* root = route ? AI_EvalFunc_NETGetRoot_C(route) : nullptr;
    if (!root)
    {
        enemy::Report("PathConvoy", "no route or no root", self);
        return 1000;
    }
    // PathConvoy_Place and PathConvoy_fnv_CreateCarried both read this node, so the initialisation
    // has to run before them.
    v.Set(o_StartNode, AI_ObjectToValue(root));
    return 1000;
}

int PathConvoy_Place()
{
    using namespace enemy::convoy;
    Vars v = Current();
    if (!v.Valid()) return 1000;
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    OBJ_tdst_GameObject* start = v.Object(o_StartNode);
    if (!start)
    {
        enemy::Report("PathConvoy", "no start node", self);
        return 1000;
    }
    const Vec at = enemy::PosOf(start);
    AI_EvalFunc_OBJSetPos_C(self, &at);
    WOR_tdst_Network* route = Route(v);
    OBJ_tdst_GameObject* next = route ? AI_EvalFunc_NETChooseNextObject_C(self, route, start, 0, 0) : nullptr;
    Vec sight = next ? enemy::birds::Normalised(enemy::birds::Sub(enemy::PosOf(next), at)) : enemy::SightOf(start);
    // A next node at the root's own position gives no direction, so the root's sight is used, as
    // it is when there is no next node.
    if (enemy::birds::IsZero(sight)) sight = enemy::SightOf(start);
    Orient(self, sight);
    v.Set(o_FromNode, AI_ObjectToValue(start));
    // Equal from and to nodes mean that no link is chosen yet; the travel track picks one when it
    // finds them equal.
    v.Set(o_ToNode, AI_ObjectToValue(start));
    RegisterCleanUp(self);
    AI_EvalFunc_AITrackChange_C(0, enemy::birds::FunctionOfKey(kMessagesKey));
    // A block that already has b_Launched set goes to the launch without waiting for a start
    // message.
    if (v.Get(b_Launched)) AI_EvalFunc_AITrackChange_C(2, enemy::birds::FunctionOfKey(kLaunchKey));
    return 1000;
}

int PathConvoy_Launch()
{
    using namespace enemy::convoy;
    if (!Current().Valid()) return 1000;
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    PathConvoy_fnv_CreateCarried(self);
    // A state message may have unregistered the clean-up since the placement, so it is registered
    // again for the new carried objects.
    RegisterCleanUp(self);
    AI_EvalFunc_AITrackChange_C(2, enemy::birds::FunctionOfKey(kTravelKey));
    return 1000;
}

// An entry is cleared only after its object is destroyed, and a result other than 1000 is passed
// up at once. If entry 2 gives one, entries 0 and 1 are already empty and a later run goes on from
// 2.
int PathConvoy_CleanUp()
{
    using namespace enemy::convoy;
    Vars v = Current();
    if (!v.Valid()) return 1000;
    for (int32_t i = 0; i < kCarried; ++i)
    {
        OBJ_tdst_GameObject* carried = AI2C_RefToObject(v.Get(ao_Carried, i));
        if (!carried) continue;
        const int32_t r = AI_EvalFunc_OBJ_Destroy_C(carried);
        if (r != 1000) return r;
        v.Set(ao_Carried, i, 0u);
    }
    return 1000;
}

int PathConvoy_Trk_Messages()
{
    using namespace enemy::convoy;
    Vars v = Current();
    if (!v.Valid()) return 1000;
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    while (AI_EvalFunc_MSGCount_C(self) > 0)
    {
        const AI_tdst_Message* m = AI_EvalFunc_MSGTakeLast_C(self);
        if (!m) break;
        if (m->l_Id == enemy::msg::kStart)
        {
            // A repeated start message is dropped; otherwise slot 2 would return to the launch in
            // the middle of the route.
            if (v.Get(b_Launched)) continue;
            v.Set(b_Launched, 1);
            AI_EvalFunc_AITrackChange_C(2, enemy::birds::FunctionOfKey(kLaunchKey));
        }
        else if (m->l_Id == enemy::msg::kState && m->l_Int1 == 5)
        {
            AI_tdst_Function* cleanUp = enemy::birds::FunctionOfKey(kCleanUpKey);
            const int32_t r = AI_EvalFunc_AIExecute_C(cleanUp);
            // An early return leaves the event registered and the remaining messages in the queue.
            if (r != 1000) return r;
            AI_EvalFunc_AIUnregisterEvent_C(self, self, kCleanUpEvent, cleanUp);
        }
    }
    if (v.Get(b_RespawnRequest))
    {
        PathConvoy_fnv_CreateCarried(self);
        v.Set(b_RespawnRequest, 0);
    }
    return 1000;
}

int PathConvoy_Trk_Travel()
{
    using namespace enemy::convoy;
    Vars v = Current();
    if (!v.Valid()) return 1000;
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    PathConvoy_fnv_UpdateHeroEffect(self);
    // During a stop only the hero's effect is updated; the regime timer, speed and position stand
    // still.
    if (!AI_EvalFunc_TIMEElapsed_C(v.Get(f_WaitStart), v.Get(f_WaitDuration))) return 1000;
    WOR_tdst_Network* route = Route(v);
    OBJ_tdst_GameObject* from = v.Object(o_FromNode);
    if (!route || !from) return 1000;
    if (from == v.Object(o_ToNode))
    {
        OBJ_tdst_GameObject* to = AI_EvalFunc_NETChooseNextObject_C(self, route, from, 0, 0);
        // A node without links ends the route: the convoy stops there.
        if (!to)
        {
            enemy::Report("PathConvoy", "a node of the route has no link", self);
            return 1000;
        }
        if (to == from) enemy::Report("PathConvoy", "a node's first link leads back to itself", self);
        v.Set(o_ToNode, AI_ObjectToValue(to));
    }
    OBJ_tdst_GameObject* to = v.Object(o_ToNode);
    if (!to) return 1000;
    const float dt = AI_EvalFunc_TIMEGetFrameTime_C();
    v.Set(f_RegimeTimer, v.Get(f_RegimeTimer) - dt);
    if (v.Get(f_RegimeTimer) < 0.0f) NextRegime(v);
    ChangeSpeed(v, dt);
    const Vec toPos = enemy::PosOf(to);
    v.Set(v_Direction, enemy::birds::Normalised(enemy::birds::Sub(toPos, enemy::PosOf(self))));
    // A speed of exactly 0 keeps the last moving speed and turn rate. The turn rate is the square
    // root of the speed, capped at 1.5 from speed 2.25 on; speed 1.44 gives 1.2.
    if (v.Get(f_Speed) != 0.0f)
    {
        v.Set(f_MovingSpeed, v.Get(f_Speed));
        v.Set(f_TurnRate, std::min(std::sqrt(std::max(v.Get(f_Speed), 0.0f)), 1.5f));
    }
    // Travel goes along the negative local y axis. The carried objects receive the same local move
    // and the same sight, which keeps them in step with the convoy.
    Vec move{0.0f, -dt * v.Get(f_MovingSpeed), 0.0f};
    const Vec sightNow = enemy::SightOf(self), direction = v.Get(v_Direction);
    const Vec sight = AI_EvalFunc_MATHBlendDirections_C(&sightNow, &direction, dt * v.Get(f_TurnRate));
    AI_EvalFunc_OBJMoveLocal_C(self, &move);
    Orient(self, sight);
    for (int32_t i = 0; i < kCarried; ++i)
        if (OBJ_tdst_GameObject* carried = AI2C_RefToObject(v.Get(ao_Carried, i)))
        {
            Vec same = move;
            AI_EvalFunc_OBJMoveLocal_C(carried, &same);
            Orient(carried, sight);
        }
    const Vec at = enemy::PosOf(self);
    if (AI_EvalFunc_MATHEqualVectorEps_C(&at, &toPos, kArrival))
    {
        // The flags are those of the link just travelled, so they are looked up with the old from
        // node.
        if (AI_EvalFunc_NETGetLinkFlags_C(route, from, to) & kStopAtLink)
        {
            v.Set(f_WaitStart, AI_EvalFunc_TIMEGet_C());
            v.Set(f_WaitDuration, kStopSeconds);
        }
        // From and to are now equal, which makes the next frame that is not waiting choose a new
        // link.
        v.Set(o_FromNode, AI_ObjectToValue(to));
    }
    return 1000;
}
