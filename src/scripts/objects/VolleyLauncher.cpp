// The volley launcher's model: the range repair and the volley count at its
// start, the projectile copies, the volley cycle (placing five a frame,
// flying, pausing), the ballistic flight step and the removal.

#include "scripts/objects/VolleyLauncherProcs.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "ai/AIcompiled.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFmath.h"
#include "ai/functions/AIFobjcreate.h"
#include "ai/functions/AIFobjorient.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIFtime.h"
#include "scripts/encounters/objects/MechanismCommon.h"
#include "scripts/encounters/objects/ObjectTarget.h"
#include "scripts/enemies/EnemyCommon.h"
#include "scripts/objects/VolleyLauncherVars.h"

using namespace objects::volley;
namespace mech = encounters::mechanisms;

namespace
{
// Fires volleys of copied projectiles in a repeating cycle of placing, flying and pausing. The
// start function repairs the ranges and draws the number of volleys, then hands slot 2 to the
// function that makes the copies, which in turn hands it to the loop. The loop does one piece of
// work per run, chosen by the launching and flying flags. Placing stores a start position,
// direction and two speeds for each projectile, and the flight step works only from these and the
// take-off time. The copies are reused from volley to volley until the removal event destroys
// them.
constexpr const char* kModel = "IO_VolleyLauncher";
constexpr uint32_t kStartKey = 0x7000026au, kDestroyKey = 0x700013a9u, kLoopKey = 0x70000270u,
                   kCreateKey = 0x7000027cu;
auto g_Keys = enemy::Keys(enemy::KeyRef{'\'', kStartKey}, enemy::KeyRef{'\'', kDestroyKey},
                          enemy::KeyRef{'\'', kLoopKey}, enemy::KeyRef{'\'', kCreateKey});
// Positions in g_Keys, so the two lists must keep the same order.
enum : size_t
{
    kStart,
    kDestroy,
    kLoop,
    kCreate
};
enemy::LayoutCheck g_Check{kModel, kVarTable, kBufferSize};
constexpr float kDegrees = 0.017453f, kGravity = 9.81f;
constexpr int32_t kEffectsCategory = 2;
/// The loop's cursor while its slot waits out the pause between volleys:
/// the run after the wait begins the next volley.
AI_tdst_Node* const kPauseOver = reinterpret_cast<AI_tdst_Node*>(uintptr_t(1));

struct Launcher : objects::ObjectTarget<Vars>
{
    explicit Launcher(OBJ_tdst_GameObject* object)
        : ObjectTarget(object, g_Keys.Function(kStart), g_Check, kModel, "not a volley launcher")
    {
    }
};

using V = MATH_tdst_Vector;

/// The projectile count the arrays can hold (content may say anything).
int32_t Count(const Vars& v)
{
    return std::clamp(v.Get(mi_Count), 0, kSlots);
}

OBJ_tdst_GameObject* Projectile(const Vars& v, int32_t i)
{
    const uint32_t ref = v.Get(mao_Projectile, i);
    return ref ? AI2C_RefToObject(ref) : nullptr;
}

// The lower bound is settled first because the upper one is then raised to it: -3 and -5 become 0
// and 0, 4 and 2 become 4 and 4. Later draws rely on the upper bound not being below the lower.
template <typename Lo, typename Hi>
void Repair(Vars& v, Lo lo, Hi hi)
{
    if (v.Get(lo) < 0) v.Set(lo, 0);
    if (v.Get(hi) < v.Get(lo)) v.Set(hi, v.Get(lo));
}

/// The horizontal part of a direction, normalised (zero for a vertical one).
V Horizontal(const V& d)
{
    V h{d.x, d.y, 0.0f};
    AI_EvalFunc_MATHNormalizeHorizontal_C(&h);
    return h;
}
}  // namespace

int IO_VolleyLauncher_Start()
{
    OBJ_tdst_GameObject* self = mech::Self();
    Launcher l(self);
    if (!l) return AI_Cl_CompiledDone;
    Vars& v = l.V();
    Repair(v, mf_SpreadMin, mf_SpreadMax);
    Repair(v, mi_VolleysMin, mi_VolleysMax);
    Repair(v, mf_PauseMin, mf_PauseMax);
    Repair(v, mf_SpeedMin, mf_SpeedMax);
    Repair(v, mf_YawMin, mf_YawMax);
    Repair(v, mf_PitchMin, mf_PitchMax);
    v.Set(mi_VolleysFired, 0);
    v.Set(mi_NextIndex, 0);
    // Endless launchers skip the volley count in the loop, so the -1 is not compared with anything
    // there.
    if (v.Get(mb_Endless))
        v.Set(mi_VolleysToFire, -1);
    else
    {
        // From the fewest up to the most, both included (the draw leaves out its upper bound).
        const int32_t most = v.Get(mi_VolleysMax);
        // Bounds of 2 and 4 are drawn as 2 to 5 and give 2, 3 or 4. The largest integer is left as
        // it is, since adding 1 would overflow.
        v.Set(mi_VolleysToFire, AI_EvalFunc_MATHRandInt_C(v.Get(mi_VolleysMin), most < INT32_MAX ? most + 1 : most));
    }
    v.Set(mb_Launching, 1);
    v.Set(mb_Flying, 1);
    if (v.Get(mi_Count) < 1) enemy::Report(kModel, "Fewer than one projectile", self);
    // Registered before any copy is made, so the removal of the launcher finds its clean-up in
    // place from the start.
    if (AI_tdst_Function* destroy = g_Keys.Function(kDestroy))
        AI_EvalFunc_AIRegisterEvent_C(self, self, mech::kRemovalEvent, destroy);
    else
        enemy::ReportMissing(kModel, kDestroyKey);
    mech::ToSlot(2, g_Keys.Function(kCreate));
    return AI_Cl_CompiledDone;
}

int IO_VolleyLauncher_CreateProjectiles()
{
    OBJ_tdst_GameObject* self = mech::Self();
    Launcher l(self);
    if (!l) return AI_Cl_CompiledDone;
    Vars& v = l.V();
    if (v.Get(mi_Count) > kSlots)
    {
        enemy::Report(kModel, "More than 50 projectiles: 50 are made", self);
        v.Set(mi_Count, kSlots);
    }
    // Cleared before the template is looked up: without a template, or where a copy fails, the
    // entries stay empty and the other functions pass over them.
    for (int32_t i = 0; i < kSlots; ++i) v.Set(mao_Projectile, i, 0u);
    OBJ_tdst_GameObject* source = v.Object(mo_Template);
    if (!source)
        enemy::Report(kModel, "No projectile template", self);
    else
    {
        const V sight = enemy::SightOf(self);
        AI_EvalFunc_OBJSetSight_C(source, &sight);
        // All copies are made at the template's own place; they get their spots in the row only
        // when their group is launched.
        const V at = enemy::PosOf(source);
        for (int32_t i = 0; i < Count(v); ++i)
        {
            OBJ_tdst_GameObject* copy = AI_EvalFunc_OBJDuplicate_C(source, &at, source);
            if (copy) AI_EvalFunc_OBJResetWorld_C(copy);
            v.Set(mao_Projectile, i, enemy::RefOf(copy));
        }
    }
    // The loop takes over this function's own slot, so the copies are made once.
    mech::ToSlot(2, g_Keys.Function(kLoop));
    return AI_Cl_CompiledDone;
}

int IO_VolleyLauncher_DestroyProjectiles()
{
    OBJ_tdst_GameObject* self = mech::Self();
    Launcher l(self);
    if (!l) return AI_Cl_CompiledDone;
    Vars& v = l.V();
    for (int32_t i = 0; i < Count(v); ++i)
    {
        OBJ_tdst_GameObject* p = Projectile(v, i);
        if (!p) continue;
        // Any status other than done goes back to the caller before the reference is cleared. The
        // next call then skips the projectiles already destroyed and takes up again at this one.
        const int32_t status = AI_EvalFunc_OBJ_Destroy_C(p);
        if (status != AI_Cl_CompiledDone) return status;
        v.Set(mao_Projectile, i, 0u);
    }
    return AI_Cl_CompiledDone;
}

int IO_VolleyLauncher_Loop()
{
    OBJ_tdst_GameObject* self = mech::Self();
    Launcher l(self);
    if (!l) return AI_Cl_CompiledDone;
    Vars& v = l.V();
    AI_tdst_Node** cursor = AI_gppst_CurrentNode;
    // The mark was left by the run that began the pause, so this is the first run after it. It
    // only rearms the launch; the first group is placed in the next run.
    if (cursor && *cursor == kPauseOver)
    {
        v.Set(mb_Launching, 1);
        v.Set(mi_NextIndex, 0);
        return AI_Cl_CompiledDone;
    }
    // Launching is tested before flying because both flags are set at the start: nothing flies
    // until the last group has been placed.
    if (v.Get(mb_Launching))
    {
        IO_VolleyLauncher_fnv_LaunchGroup(self);
        return AI_Cl_CompiledDone;
    }
    if (v.Get(mb_Flying))
    {
        // The flight lasts a fixed time after take-off, whatever the projectiles have reached. The
        // run that finds the time over ends the flight and plays the sound once; the count and the
        // pause follow in the next run.
        if (mech::Now() < v.Get(mf_TakeOffTime) + v.Get(mf_FlightTime))
            IO_VolleyLauncher_fnv_MoveProjectiles(self);
        else
        {
            v.Set(mb_Flying, 0);
            mech::Play(self, kEffectsCategory, v.Get(mk_FlightEndSound));
        }
        return AI_Cl_CompiledDone;
    }
    if (!v.Get(mb_Endless))
    {
        // A volley counts once its flight is over. With 3 to fire, the first two are followed by a
        // pause, while the third empties slot 2 and leaves the projectiles where they are.
        v.Set(mi_VolleysFired, v.Get(mi_VolleysFired) + 1);
        if (v.Get(mi_VolleysFired) == v.Get(mi_VolleysToFire))
        {
            AI_EvalFunc_AITrackClear_C(2);
            return AI_Cl_CompiledDone;
        }
    }
    if (!cursor) return AI_Cl_CompiledDone;
    *cursor = kPauseOver;
    // The mark has to be in the cursor before the yield, as it is all that tells the next run that
    // the pause has passed.
    AI_EvalFunc_TIMEWait_C(AI_EvalFunc_MATHRandFloat_C(v.Get(mf_PauseMin), v.Get(mf_PauseMax)));
    return AI_Cl_Yield;
}

void IO_VolleyLauncher_fnv_LaunchGroup(OBJ_tdst_GameObject* launcher)
{
    Launcher l(launcher);
    if (!l) return;
    AI2C_ScopedTarget scope(launcher);
    Vars& v = l.V();
    const int32_t n = Count(v), next = v.Get(mi_NextIndex);
    int32_t g = kGroup;
    // Twelve projectiles go out as 5, 5 and 2, the third call ending the launch. With ten, the
    // second call still finds 10 < 10 false, so a third call places none and only starts the
    // flight. The take-off time is taken here, which gives all groups the same clock.
    if (n < next + kGroup)
    {
        g = std::max(n - next, 0);
        v.Set(mb_Launching, 0);
        v.Set(mf_TakeOffTime, mech::Now());
        v.Set(mb_Flying, 1);
        mech::Play(launcher, kEffectsCategory, v.Get(mk_LaunchSound));
    }
    // The row is centred on the launcher: a spread of 20 with 5 projectiles puts them at -10, -5,
    // 0, 5 and 10 along its side. The spread is drawn in each call, so every group of a volley has
    // its own.
    const float spread = AI_EvalFunc_MATHRandFloat_C(v.Get(mf_SpreadMin), v.Get(mf_SpreadMax));
    V side{};
    AI_EvalFunc_OBJGetSide_C(launcher, &side);
    const V first = mech::Add(enemy::PosOf(launcher), side, -spread / 2.0f);
    // A single projectile stands at the first spot.
    const float step = n > 1 ? spread / float(n - 1) : 0.0f;
    const V sight = enemy::SightOf(launcher);
    V up{};
    AI_EvalFunc_OBJGetUp_C(launcher, &up);
    const V flat = Horizontal(sight);
    // A vertical sight has no horizontal part to measure an angle against, so its elevation is
    // taken as 0.
    const float elevation = AI_EvalFunc_MATHIsNullVector_C(&flat) ? 0.0f : AI_EvalFunc_MATHAngle_C(&flat, &sight);
    const V upAxis{0, 0, 1}, xAxis{1, 0, 0};
    // The bounds keep a stored index that is negative or too large from reaching outside the
    // arrays.
    for (int32_t i = std::max(next, 0); i < next + g && i < kSlots; ++i)
    {
        OBJ_tdst_GameObject* p = Projectile(v, i);
        if (!p) continue;
        // Sets the launcher's orientation afresh, so the random turns below do not add to those of
        // the previous volley.
        AI_EvalFunc_OBJSetSightUp_C(p, &sight, &up);
        const V at = mech::Add(first, side, float(i) * step);
        v.Set(mav_StartPos, i, at);
        AI_EvalFunc_OBJSetPos_C(p, &at);
        AI_EvalFunc_OBJRotateAxis_C(p, &upAxis,
                                    AI_EvalFunc_MATHRandFloat_C(v.Get(mf_YawMin), v.Get(mf_YawMax)) * kDegrees);
        // Read after the yaw and before the pitch: the direction stays horizontal, and the pitch
        // acts on the path only through the two speeds.
        v.Set(mav_Direction, i, Horizontal(enemy::SightOf(p)));
        const float pitch = AI_EvalFunc_MATHRandFloat_C(v.Get(mf_PitchMin), v.Get(mf_PitchMax)) * kDegrees;
        AI_EvalFunc_OBJRotateAxis_C(p, &xAxis, pitch);
        const float speed = AI_EvalFunc_MATHRandFloat_C(v.Get(mf_SpeedMin), v.Get(mf_SpeedMax));
        // The angle above the horizontal splits the speed: 20 at 30 degrees gives about 17.3 along
        // the ground and 10 upwards.
        const float a = pitch + elevation;
        v.Set(maf_Speed, 0, i, std::cos(a) * speed);
        v.Set(maf_Speed, 1, i, std::sin(a) * speed);
    }
    v.Set(mi_NextIndex, next + g);
}

void IO_VolleyLauncher_fnv_MoveProjectiles(OBJ_tdst_GameObject* launcher)
{
    Launcher l(launcher);
    if (!l) return;
    AI2C_ScopedTarget scope(launcher);
    Vars& v = l.V();
    // Each position is worked out from the start position and the time since take-off, not from
    // the previous frame, so the path does not depend on the frame rate.
    const float t = mech::Now() - v.Get(mf_TakeOffTime);
    // After 2 seconds with a factor of 1 the drop is 4 * 9.81 / 2 = 19.62. A projectile with the
    // speeds 17.3 and 10 is then 34.6 along its direction and 0.38 above its start.
    const float drop = t * t * v.Get(mf_GravityFactor) * kGravity / 2.0f;
    for (int32_t i = 0; i < Count(v); ++i)
    {
        OBJ_tdst_GameObject* p = Projectile(v, i);
        if (!p) continue;
        V at = mech::Add(v.Get(mav_StartPos, i), v.Get(mav_Direction, i), t * v.Get(maf_Speed, 0, i));
        at.z += t * v.Get(maf_Speed, 1, i) - drop;
        // Taken before the new position is set, otherwise the difference would be zero. It turns
        // the projectile along its path; without movement there is no direction, and the sight
        // stays as it was.
        const V moved = mech::Sub(at, enemy::PosOf(p));
        AI_EvalFunc_OBJSetPos_C(p, &at);
        if (!AI_EvalFunc_MATHIsNullVector_C(&moved))
        {
            const V sight = AI_EvalFunc_MATHNormalizeVector_C(&moved);
            AI_EvalFunc_OBJSetSight_C(p, &sight);
        }
    }
}
