// The swing pole's bend under the hero's grip: the pole leans toward the
// grip by up to 5 degrees, with a wobble that dies out. It runs on the
// pole (model 0x33000f88) and reads and writes the pole's own variables.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "ai/AIcompiled.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFmath.h"
#include "ai/functions/AIFobjorient.h"
#include "ai/functions/AIFtime.h"
#include "ai/AIstruct.h"
#include "scripts/hero/HeroGround.h"
#include "scripts/hero/HeroProcs.h"
#include "sdk/ERRors/ERRlog.h"

namespace
{
namespace swingpole
{
// Byte offsets into the pole's variables. kEnd is 24 + 12 = 36, one past the rest sight's vector,
// the furthest byte the bend reads.
constexpr uint32_t kBend = 0, kWobbleAmp = 4, kWobblePhase = 20, kRestSight = 24, kEnd = kRestSight + 12;
constexpr float kFullBend = 0.087266f, kTwoPi = 6.283185f;
constexpr MATH_tdst_Vector kZ{0, 0, 1};

// Copied rather than cast, so the offset needs no particular alignment for T.
template <typename T>
T Read(const uint8_t* vars, uint32_t offset)
{
    T x;
    std::memcpy(&x, vars + offset, sizeof x);
    return x;
}

template <typename T>
void Write(uint8_t* vars, uint32_t offset, const T& x)
{
    std::memcpy(vars + offset, &x, sizeof x);
}
}  // namespace swingpole
}  // namespace

void SwingPole_fn_BendToward(OBJ_tdst_GameObject* pole, const MATH_tdst_Vector* point)
{
    using namespace swingpole;
    AI_tdst_Instance* instance = AI_InstanceOfObject(pole);
    if (!instance || !instance->puc_Variables || instance->ul_VariableSize < kEnd || !point)
    {
        ERR_LogPrintf("SwingPole_fn_BendToward: not a swing pole\n");
        return;
    }
    AI2C_ScopedTarget scope(pole);
    uint8_t* vars = instance->puc_Variables;
    const float dt = AI_EvalFunc_TIMEGetFrameTime_C();
    const float phase = std::fmod(Read<float>(vars, kWobblePhase) + dt * 30.0f, kTwoPi);
    Write(vars, kWobblePhase, phase);
    // The wobble loses 2 per second, so an amplitude of 1 is gone after half a second; the floor
    // at 0 keeps it from coming back with the opposite sign.
    const float amplitude = std::max(0.0f, Read<float>(vars, kWobbleAmp) - 2.0f * dt);
    Write(vars, kWobbleAmp, amplitude);
    const MATH_tdst_Vector at = hero::PosOf(pole);
    const MATH_tdst_Vector d{point->x - at.x, point->y - at.y, point->z - at.z};
    const float b = std::min(1.0f, std::hypot(d.x, d.y) / 2.5f);
    // The share of the gap closed this frame: at 0.02 s it is 0.1, so a bend of 0 aimed at 1
    // becomes 0.1. A frame longer than 0.2 s lands on the target instead of overshooting it.
    const float k = std::clamp(dt * 5.0f, 0.0f, 1.0f);
    const float bend = (1.0f - k) * Read<float>(vars, kBend) + k * b;
    Write(vars, kBend, bend);
    const MATH_tdst_Vector rest = Read<MATH_tdst_Vector>(vars, kRestSight);
    const MATH_tdst_Vector unit = AI_EvalFunc_MATHNormalizeVector_C(&d);
    MATH_tdst_Vector axis;
    MATH_CrossProduct(&axis, &rest, &unit);
    // With the rest sight and the grip direction in line there is no axis to turn about, so the
    // pole takes its rest sight, without wobble.
    if (AI_EvalFunc_MATHIsNullVector_C(&axis)) return AI_EvalFunc_OBJSetSightUp_C(pole, &rest, &kZ);
    axis = AI_EvalFunc_MATHNormalizeVector_C(&axis);
    MATH_tdst_Vector sight = AI_EvalFunc_MATHRotateVectorAroundAxis_C(&rest, &axis, bend * kFullBend);
    // Same axis as the bend, so the angles add: with bend and amplitude both 1 the lean swings
    // between 0 and 10 degrees.
    sight = AI_EvalFunc_MATHRotateVectorAroundAxis_C(&sight, &axis, bend * kFullBend * amplitude * std::cos(phase));
    AI_EvalFunc_OBJSetSightUp_C(pole, &sight, &kZ);
}
