// The swing pole's model: its initialisation, its wobble track and the two
// procedures the hero's model calls on it.
//
// The wobble turns the rest sight about rest sight x push direction by
// amplitude x cos(phase) x scale x 5 degrees; the phase runs at 30 radians
// a second and the amplitude falls by 2 a second, so a full wobble lasts
// half a second. A push direction along the rest sight gives no axis: the
// pole then stays at rest. Values that are not finite (a corrupt block)
// count as no swing, and the track ends.

#include "scripts/encounters/objects/SwingPoleProcs.h"

#include <algorithm>
#include <cmath>

#include "ai/AIcompiled.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFmath.h"
#include "ai/functions/AIFobjflags.h"
#include "ai/functions/AIFobjorient.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIFparticles.h"
#include "ai/functions/AIFtime.h"
#include "scripts/encounters/objects/ObjectTarget.h"
#include "scripts/encounters/objects/SwingPoleVars.h"
#include "scripts/enemies/EnemyCommon.h"
#include "scripts/objects/IOinternal.h"

using namespace objects::pole;

namespace
{
constexpr uint32_t kWobbleKey = 0x33000f9bu, kBurstKey = 0x2e005b37u;
constexpr float kRadiansPerUnit = 0.087266f, kTwoPi = 6.283185f, kPhaseRate = 30.0f, kDecay = 2.0f;
constexpr int32_t kAtRest = 0x4000, kFlag10 = 0x10;
constexpr MATH_tdst_Vector kUp{0, 0, 1};

auto g_Keys = enemy::Keys(enemy::KeyRef{'\'', kWobbleKey}, enemy::KeyRef{'(', kBurstKey});
enum KeyIndex : size_t
{
    kWobble,
    kBurst,
};

enemy::LayoutCheck g_Check{"SwingPole", kVarTable, kBufferSize};

/// The pole of a procedure, made the current object; invalid without a
/// pole or for an object whose variables are not the pole's.
struct Pole : objects::ObjectTarget<Vars>
{
    Pole(OBJ_tdst_GameObject* pole, const char* procedure)
        : ObjectTarget(pole, g_Keys.Function(kWobble), g_Check, procedure, "not a swing pole")
    {
    }
};

Vars Running()
{
    g_Check.Check(AI_gpst_CurrentInstance);
    return Vars(AI_gpst_CurrentInstance);
}

/// The sight for the angle about rest x push; the rest sight itself when
/// there is no axis or the result is not finite.
MATH_tdst_Vector Swung(const MATH_tdst_Vector& rest, const MATH_tdst_Vector& push, float angle)
{
    MATH_tdst_Vector axis;
    MATH_CrossProduct(&axis, &rest, &push);
    if (!std::isfinite(angle) || !objects::io::Finite(axis) || AI_EvalFunc_MATHIsNullVector_C(&axis)) return rest;
    axis = AI_EvalFunc_MATHNormalizeVector_C(&axis);
    const MATH_tdst_Vector sight = AI_EvalFunc_MATHRotateVectorAroundAxis_C(&rest, &axis, angle);
    return objects::io::Finite(sight) ? sight : rest;
}

void Burst(OBJ_tdst_GameObject* pole)
{
    OBJ_tdst_GameObject* emitter = g_Keys.Object(kBurst);
    if (!emitter) return;
    MATH_tdst_Vector at{}, sight{};
    AI_EvalFunc_OBJGetPos_C(pole, &at);
    AI_EvalFunc_OBJGetSight_C(pole, &sight);
    const MATH_tdst_Vector p{at.x + 0.1f * sight.x, at.y + 0.1f * sight.y, at.z + 0.1f * sight.z};
    const MATH_tdst_Vector i{1, 0, 0}, j{0, 0, 1}, k{0, 1, 0};
    AI_EvalFunc_SFXParticleAddSource_C(emitter, &p, &i, &j, &k, nullptr);
}
}  // namespace

int SwingPole_Init()
{
    Vars v = Running();
    if (!v.Valid()) return AI_Cl_CompiledDone;
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    MATH_tdst_Vector sight{};
    AI_EvalFunc_OBJGetSight_C(self, &sight);
    v.Set(mv_RestSight, sight);
    AI_EvalFunc_OBJSetDesignFlags_C(self, kAtRest | kFlag10, 0);
    return AI_Cl_CompiledDone;
}

int SwingPole_WobbleTrack()
{
    Vars v = Running();
    if (!v.Valid()) return AI_Cl_CompiledDone;
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    const float dt = AI_EvalFunc_TIMEGetFrameTime_C();
    const float phase = std::fmod(v.Get(mf_WobblePhase) + kPhaseRate * dt, kTwoPi);
    v.Set(mf_WobblePhase, std::isfinite(phase) ? phase : 0.0f);
    const float a = v.Get(mf_WobbleAmplitude);
    const float amplitude = std::isfinite(a) ? std::max(a - kDecay * dt, 0.0f) : 0.0f;
    v.Set(mf_WobbleAmplitude, amplitude);
    const MATH_tdst_Vector rest = v.Get(mv_RestSight);
    if (amplitude <= 0.0f)
    {
        AI_EvalFunc_OBJSetSightUp_C(self, &rest, &kUp);
        AI_EvalFunc_AITrackCurClear_C();
        return AI_Cl_CompiledDone;
    }
    const float angle = amplitude * std::cos(v.Get(mf_WobblePhase)) * v.Get(mf_WobbleScale) * kRadiansPerUnit;
    const MATH_tdst_Vector sight = Swung(rest, v.Get(mv_PushDir), angle);
    AI_EvalFunc_OBJSetSightUp_C(self, &sight, &kUp);
    return AI_Cl_CompiledDone;
}

void SwingPole_fnv_SetGrabType(OBJ_tdst_GameObject* pole, int32_t grabType)
{
    Pole p(pole, "SwingPole_fnv_SetGrabType");
    if (!p) return;
    if (grabType == 0 || grabType == 1)
    {
        p.V().Set(mf_WobbleScale, 0.0f);
        p.V().Set(mf_WobbleAmplitude, 0.0f);
        p.V().Set(mf_WobblePhase, 0.0f);
    }
    else if (grabType == 2)
    {
        p.V().Set(mf_WobbleScale, 1.0f);
        p.V().Set(mf_WobbleAmplitude, 1.0f);
        p.V().Set(mf_WobblePhase, 0.0f);
    }
    Burst(pole);
}

void SwingPole_fnv_StartWobble(OBJ_tdst_GameObject* pole)
{
    Pole p(pole, "SwingPole_fnv_StartWobble");
    if (!p) return;
    MATH_tdst_Vector sight{};
    AI_EvalFunc_OBJGetSight_C(pole, &sight);
    p.V().Set(mv_PushDir, sight);
    p.V().Set(mf_WobbleAmplitude, 1.0f);
    p.V().Set(mf_WobblePhase, 0.0f);
    AI_tdst_Function* wobble = g_Keys.Function(kWobble);
    if (!wobble)
    {
        enemy::ReportMissing("SwingPole_fnv_StartWobble", kWobbleKey);
        return;
    }
    AI_EvalFunc_AITrackChange_C(2, wobble);
}
