// Noise scale oscillator (modifier type 26) and MDF_Noise1.

#include "modifier/MDFnoise.h"

#include <cmath>

#include "ai/functions/AIFtime.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/OBJects/OBJhierarchy.h"
#include "pc/TIMframe.h"
#include "sdk/MATHs/MATHmatrix.h"
#include "sdk/MATHs/MATHvector.h"

// Supplies one-dimensional gradient noise and uses it to make an object's scale wander between two
// limits. NoiseApply samples the noise per axis at the AI time, saves the owner's scale and sets
// the new one; NoiseUnapply puts the saved scale back, so it must follow an apply.
float MDF_Noise1(const MATH_tdst_NoiseTables* tables, float x)
{
    // The shift makes truncation act as floor for x above -4096: -1.25 becomes 4094.75, cell 4094,
    // r = 0.75.
    float t = x + 4096.0f;
    // From 2^24 on every float is whole: r is 0 and so is the noise (NaN too).
    if (!(std::fabs(t) < 16777216.0f)) return 0.0f;
    int32_t i = int32_t(t);
    float r = t - float(i);
    float u = r * tables->g1[tables->p[i & 255]];
    float v = (r - 1.0f) * tables->g1[tables->p[(i + 1) & 255]];
    // The smoothstep weight blends both gradient ramps; at whole x the result is 0.
    return u + (v - u) * (r * r * (3.0f - 2.0f * r));
}

float MDF_f_AITime() { return TIM_gf_Time - AI_gf_TimeMark; }

namespace
{
void NoiseCreate(OBJ_tdst_GameObject*, MDF_tdst_Modifier* m, const void* source)
{
    auto* d = static_cast<MDF_tdst_NoiseScale*>(MDF_AllocData(m, sizeof(MDF_tdst_NoiseScale), source));
    if (!source)
    {
        d->st_Min = MATH_tdst_Vector{1.0f, 1.0f, 1.0f};
        d->st_Max = MATH_tdst_Vector{1.0f, 1.0f, 1.0f};
    }
    m->ul_Flags = MDF_Cul_DisplayPass;
}

// Maps noise -1..1 onto min..max, so noise 0 between 1 and 3 gives 2. Different offsets keep the
// axes from moving in step.
float Axis(float min, float max, float speed, float tau, float offset)
{
    return min + (MDF_Noise1(&MATH_gst_Noise, tau * speed + offset) + 1.0f) * 0.5f * (max - min);
}

void NoiseApply(MDF_tdst_Modifier* m, GFX_tdst_Object*)
{
    auto* d = static_cast<MDF_tdst_NoiseScale*>(m->p_Data);
    OBJ_tdst_GameObject* owner = MDF_CurrentObject();
    if (!d || !owner || !owner->pst_Matrices) return;
    float tau = MDF_f_AITime();
    d->st_Current.x = Axis(d->st_Min.x, d->st_Max.x, d->st_Speed.x, tau, 6.11f);
    d->st_Current.y = Axis(d->st_Min.y, d->st_Max.y, d->st_Speed.y, tau, 22.0f);
    d->st_Current.z = Axis(d->st_Min.z, d->st_Max.z, d->st_Speed.z, tau, 16.34f);
    MATH_tdst_Matrix* g = owner->pst_Matrices;
    // A matrix without a scale type is saved as scale 1.
    if (MATH_b_TestScaleType(g))
        MATH_GetMatrixScale(&d->st_Saved, g);
    else
        d->st_Saved = MATH_tdst_Vector{1.0f, 1.0f, 1.0f};
    MATH_SetMatrixScale(g, &d->st_Current);
    OBJ_ComputeLocalMatrix(owner);
}

void NoiseUnapply(MDF_tdst_Modifier* m, GFX_tdst_Object*)
{
    auto* d = static_cast<MDF_tdst_NoiseScale*>(m->p_Data);
    OBJ_tdst_GameObject* owner = MDF_CurrentObject();
    if (!d || !owner || !owner->pst_Matrices) return;
    MATH_SetMatrixScale(owner->pst_Matrices, &d->st_Saved);
}

uint32_t NoiseLoad(MDF_tdst_Modifier* m, MDF_tdst_LoadContext* ctx)
{
    auto* d = static_cast<MDF_tdst_NoiseScale*>(m->p_Data);
    // Read and dropped to advance the cursor; with three vectors of 12 bytes it makes up the 40
    // returned.
    OBJ_Cursor_U32(&ctx->c);
    OBJ_Cursor_Vector(&ctx->c, &d->st_Min);
    OBJ_Cursor_Vector(&ctx->c, &d->st_Max);
    OBJ_Cursor_Vector(&ctx->c, &d->st_Speed);
    m->ul_Flags = MDF_Cul_DisplayPass;
    return 40;
}
}  // namespace

const MDF_tdst_Desc MDF_gst_Desc_NoiseScale = {26, NoiseCreate, MDF_FreeData, NoiseApply, NoiseUnapply,
                                               NoiseLoad, nullptr, nullptr};
