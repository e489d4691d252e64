// Particle-generator functions: emitters added and removed, single
// particles, restarts, the generator's flag words and parameters, its source
// matrix and object, an own copy of a shared generator, and velocities
// pushed from a point.

#include "ai/functions/AIFparticles.h"

#include <cstddef>

#include "ai/AIhandler.h"
#include "ai/functions/AIFmaterial.h"
#include "ai/functions/AIfunctions.h"
#include "engine/OBJects/OBJgameobject.h"
#include "gfx/PGENgenerator.h"
#include "sdk/MATHs/MATHmatrix.h"

namespace
{
/// Cleared in the object's pass byte whenever its generator changes.
constexpr uint8_t kPassGeneratorSeen = 0x08;
// Number of parameters reached by index from the first float; setter and getter share this bound.
constexpr int32_t kFloatParams = 31;

// Indexed access relies on the fields lying back to back. Adding or removing a field between the
// two ends breaks the build here; swapping two floats does not, yet it would change what the
// script indexes mean.
static_assert(offsetof(PGEN_tdst_Generator, f_SpinMax) - offsetof(PGEN_tdst_Generator, f_AxisOffset) ==
                  (kFloatParams - 1) * sizeof(float),
              "parameters 0..30 are consecutive floats");

// Does no range check: the caller must have made sure that index is 0 to 30.
float* FloatParam(PGEN_tdst_Generator* g, int32_t index)
{
    return &g->f_AxisOffset + index;
}

// The member pointer selects which flag word to change, so both setters share one rule. The word
// belongs to the generator, which several objects may show, while the pass bit is cleared only in
// the object given.
void ChangeFlags(OBJ_tdst_GameObject* o, uint32_t PGEN_tdst_Generator::*word, int32_t set, int32_t clear)
{
    PGEN_tdst_Generator* g = PGEN_GetObjectGenerator(o);
    if (!g) return;
    // Set is applied before clear, so a bit named in both ends up clear: word 1, set 6, clear 4
    // gives 3.
    g->*word = (uint32_t(set) | g->*word) & ~uint32_t(clear);
    o->uc_PassStamps &= uint8_t(~kPassGeneratorSeen);
}
}  // namespace

int32_t AI_EvalFunc_SFXParticleAddSource_C(OBJ_tdst_GameObject* object, const MATH_tdst_Vector* position,
                                           const MATH_tdst_Vector* I, const MATH_tdst_Vector* J,
                                           const MATH_tdst_Vector* K, OBJ_tdst_GameObject* followed)
{
    PGEN_tdst_Generator* g = PGEN_GetObjectGenerator(object);
    return g ? PGEN_AddEmitter(g, object, position, I, J, K, followed) : 0;
}

void AI_EvalFunc_SFXParticleEmit_C(OBJ_tdst_GameObject* object, const MATH_tdst_Vector* position,
                                   const MATH_tdst_Vector* I, const MATH_tdst_Vector* J, const MATH_tdst_Vector* K,
                                   int32_t flags)
{
    // The flags pass through unchanged as an unsigned word; without a generator nothing is
    // emitted.
    if (PGEN_tdst_Generator* g = PGEN_GetObjectGenerator(object))
        PGEN_EmitParticle(g, object, position, I, J, K, uint32_t(flags));
}

// The second argument is accepted to match the script call and is ignored.
void AI_EvalFunc_SFXParticleTrigger_C(OBJ_tdst_GameObject* object, int32_t)
{
    PGEN_tdst_Generator* g = PGEN_GetObjectGenerator(object);
    if (!g) return;
    object->uc_PassStamps &= uint8_t(~kPassGeneratorSeen);
    // PGEN_Reinit receives only the generator's header, so the object travels through this global.
    // It must be set before the call and reset after it, or a later reader would find an object
    // the restart no longer concerns.
    PGEN_gpst_CurrentOwner = object;
    PGEN_Reinit(&g->st_Header);
    PGEN_gpst_CurrentOwner = nullptr;
}

void AI_EvalFunc_SFXParticleSetFlags_C(OBJ_tdst_GameObject* object, int32_t set, int32_t clear)
{
    ChangeFlags(object, &PGEN_tdst_Generator::ul_Flags, set, clear);
}

void AI_EvalFunc_SFXParticleSetFlags2_C(OBJ_tdst_GameObject* object, int32_t set, int32_t clear)
{
    ChangeFlags(object, &PGEN_tdst_Generator::ul_Flags2, set, clear);
}

int32_t AI_EvalFunc_SFXParticleGetFlags_C(OBJ_tdst_GameObject* object)
{
    PGEN_tdst_Generator* g = PGEN_GetObjectGenerator(object);
    // An answer of 0 means either no generator or no flag set; the caller cannot tell them apart.
    return g ? int32_t(g->ul_Flags) : 0;
}

void AI_EvalFunc_SFXParticleSetParam_C(OBJ_tdst_GameObject* object, int32_t index, float value)
{
    PGEN_tdst_Generator* g = PGEN_GetObjectGenerator(object);
    if (!g) return;
    // The index picks the destination, and one outside 0 to 34 falls through without a write. For
    // index 32 the float is range-checked first, because converting NaN or a value beyond int32_t
    // is undefined; such values store 0. The integer is then cut to a byte, so 300.7 becomes 300
    // and is stored as 44. Indexes 33 and 34 map to motion values 0 and 1.
    if (index >= 0 && index < kFloatParams)
        *FloatParam(g, index) = value;
    else if (index == 31)
        g->f_Rate = value;
    else if (index == 32)
        g->uc_MotionMode = uint8_t(value > -2147483648.0f && value < 2147483648.0f ? int32_t(value) : 0);
    else if (index == 33 || index == 34)
        g->af_Motion[index - 33] = value;
}

float AI_EvalFunc_SFXParticleGetParam_C(OBJ_tdst_GameObject* object, int32_t index)
{
    PGEN_tdst_Generator* g = PGEN_GetObjectGenerator(object);
    // Indexes 31 to 34 can be set but not read back here: they answer 0.0, just as a missing
    // generator does.
    return g && index >= 0 && index < kFloatParams ? *FloatParam(g, index) : 0.0f;
}

void AI_EvalFunc_SFXParticleSetSourceObject_C(OBJ_tdst_GameObject* object, OBJ_tdst_GameObject* source)
{
    PGEN_tdst_Generator* g = PGEN_GetObjectGenerator(object);
    if (!g) return;
    g->pst_TargetObject = source;
    // The matrix is copied once, at this call, so a source that moves later needs another call to
    // refresh the frame. A null source clears the object pointer but leaves the last frame in
    // place.
    if (source) MATH_CopyMatrix(&g->st_MotionFrame, OBJ_pst_GetAbsoluteMatrix(source));
}

void AI_EvalFunc_SFXParticleMakeUnique_C(OBJ_tdst_GameObject* object)
{
    OBJ_tdst_Visual* v = AI_VisualOf(object);
    PGEN_tdst_Generator* g = PGEN_GetObjectGenerator(object);
    // Both are needed: the generator to copy from and the visual to receive the copy.
    if (!v || !g) return;
    // The copy is made and retained before the old generator is released, since that release may
    // end the generator being copied. Afterwards changes made through this object no longer reach
    // the others that showed the shared one.
    GFX_tdst_Object* copy = GFX_Retain(PGEN_Duplicate(&g->st_Header));
    GFX_Release(&g->st_Header);
    v->pst_GO = copy;
}

void AI_EvalFunc_SFXParticleUpdateEmitters_C(OBJ_tdst_GameObject* object)
{
    PGEN_tdst_Generator* g = PGEN_GetObjectGenerator(object);
    if (!g) return;
    // The emitters handled are this object's own, whereas the motion bits set next go to the
    // generator and so concern each object that shows it.
    PGEN_ReleaseAttached(g, PGEN_GetObjectEmitters(object), false);
    g->ul_Flags |= PGEN_Cul_MotionModes;
}

void AI_EvalFunc_SFXParticleSetMatrix_C(OBJ_tdst_GameObject* object, const MATH_tdst_Vector* position,
                                        const MATH_tdst_Vector* I, const MATH_tdst_Vector* J,
                                        const MATH_tdst_Vector* K)
{
    PGEN_tdst_Generator* g = PGEN_GetObjectGenerator(object);
    if (!g) return;
    const MATH_tdst_Vector noScale{0.0f, 0.0f, 0.0f};
    // Scripts give the position first, but the matrix builder expects it after the three axes.
    MATH_MakeMatrix(&g->st_MotionFrame, I, J, K, position, &noScale, 0);
    // The matrix type is derived from the contents, so this has to follow the fill.
    MATH_UpdateMatrixType(&g->st_MotionFrame);
}

void AI_EvalFunc_SFXParticleAttract_C(OBJ_tdst_GameObject* object, const MATH_tdst_Vector* point, float strength,
                                      float distance, float spread)
{
    // Works on the object's emitters, not on the generator, so other objects showing the same
    // generator are not affected. By the header's formula, a 10, b 2 and d 5 give a factor of
    // -1.2, while d 1 gives +10: the sign turns where d passes b.
    PGEN_SetRadialVelocity(PGEN_GetObjectEmitters(object), point, strength, distance, spread);
}

void AI_EvalFunc_SFXParticleSetWord_C(OBJ_tdst_GameObject* object, int32_t selector, OBJ_tdst_GameObject* value)
{
    PGEN_tdst_Generator* g = PGEN_GetObjectGenerator(object);
    if (!g || selector < 0 || selector > 2) return;
    // Selectors do not match the array order: 0 writes entry 1, 1 writes entry 2 and 2 writes
    // entry 0. The range test above keeps the lookup inside the table.
    static constexpr int kSlot[3] = {1, 2, 0};
    g->apst_SubGenerators[kSlot[selector]] = value;
}

namespace
{
// Functions only the interpreter calls.
void RemoveSource(OBJ_tdst_GameObject* o, int32_t id)
{
    // The id is the one SFXParticleAddSource answered, looked up among this object's emitters.
    PGEN_RemoveEmitter(PGEN_GetObjectEmitters(o), id);
}
// Takes no object, which is why its row uses AI_Handler instead of AI_ObjHandler.
int32_t NextSourceId()
{
    return PGEN_GetEmitterCounter();
}

// The ids have gaps, so a row's id cannot be worked out from its position; each one is spelled out
// and must stay paired with its function.
const AI_tdst_FunctionRow kParticlesRows[] = {
    AI_ROW(0x20d0, SFXParticleAddSource, AI_ObjHandler<AI_EvalFunc_SFXParticleAddSource_C>),
    AI_ROW(0x20d1, SFXParticleRemoveSource, AI_ObjHandler<RemoveSource>),
    AI_ROW(0x20d2, SFXParticleEmit, AI_ObjHandler<AI_EvalFunc_SFXParticleEmit_C>),
    AI_ROW(0x20d3, SFXParticleTrigger, AI_ObjHandler<AI_EvalFunc_SFXParticleTrigger_C>),
    AI_ROW(0x20d4, SFXParticleNextSourceId, AI_Handler<NextSourceId>),
    AI_ROW(0x20d6, SFXParticleSetFlags, AI_ObjHandler<AI_EvalFunc_SFXParticleSetFlags_C>),
    AI_ROW(0x20d7, SFXParticleGetFlags, AI_ObjHandler<AI_EvalFunc_SFXParticleGetFlags_C>),
    AI_ROW(0x20d8, SFXParticleSetParam, AI_ObjHandler<AI_EvalFunc_SFXParticleSetParam_C>),
    AI_ROW(0x20d9, SFXParticleGetParam, AI_ObjHandler<AI_EvalFunc_SFXParticleGetParam_C>),
    AI_ROW(0x2105, SFXParticleSetSourceObject, AI_ObjHandler<AI_EvalFunc_SFXParticleSetSourceObject_C>),
    AI_ROW(0x2106, SFXParticleMakeUnique, AI_ObjHandler<AI_EvalFunc_SFXParticleMakeUnique_C>),
    AI_ROW(0x2108, SFXParticleUpdateEmitters, AI_ObjHandler<AI_EvalFunc_SFXParticleUpdateEmitters_C>),
    AI_ROW(0x2109, SFXParticleSetMatrix, AI_ObjHandler<AI_EvalFunc_SFXParticleSetMatrix_C>),
    AI_ROW(0x210a, SFXParticleAttract, AI_ObjHandler<AI_EvalFunc_SFXParticleAttract_C>),
    AI_ROW(0x210b, SFXParticleSetWord, AI_ObjHandler<AI_EvalFunc_SFXParticleSetWord_C>),
    AI_ROW(0x210c, SFXParticleSetFlags2, AI_ObjHandler<AI_EvalFunc_SFXParticleSetFlags2_C>),
};
}  // namespace

// The row count is computed from the array, so adding a row needs no second edit.
extern const AI_tdst_FunctionTable AI_gst_ParticleFunctions{"AIFparticles.cpp", kParticlesRows,
                                                            sizeof kParticlesRows / sizeof kParticlesRows[0]};
