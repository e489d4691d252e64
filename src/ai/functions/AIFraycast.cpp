// AI ray casts: the three casters of the collision module by ray type, the
// bounding-volume cast, the last hit and its pass-through list, the search
// for a free direction and the edge point of a hit mesh.

#include "ai/functions/AIFraycast.h"

#include "ai/AIhandler.h"
#include "ai/functions/AIFobjectarray.h"
#include "ai/functions/AIfunctions.h"
#include "collision/COLray.h"
#include "engine/WORld/WORworld.h"

namespace
{
// A ray split into the parts the casters take. The origin is borrowed from the caller and must
// outlive the cast; the direction is held by value because FromVector computes it.
struct Ray
{
    const MATH_tdst_Vector* origin;
    MATH_tdst_Vector direction;
    float length;
};

/// The unit direction and length of a ray vector (length 0 for a null one).
Ray FromVector(const MATH_tdst_Vector* origin, const MATH_tdst_Vector* ray)
{
    // The norm is taken first and guards the division. A ray of (0, 3, 4) gives length 5 and
    // direction (0, 0.6, 0.8); a null ray keeps the zero direction.
    Ray r{origin, {0.0f, 0.0f, 0.0f}, MATH_f_NormVector(ray)};
    if (r.length > 0.0f) MATH_ScaleVector(&r.direction, ray, 1.0f / r.length);
    return r;
}

/// Options of the collision casts by type 1 to 5; false for another type.
bool TypeOptions(int32_t type, uint32_t* options)
{
    // The position in the table is the ray type. Entry 0 only fills the place of type 0, which is
    // rejected below.
    constexpr uint32_t kByType[6] = {
        0,
        COL_Cul_RaySkipFiltered | COL_Cul_RaySkip1000,
        COL_Cul_RaySkip1000,
        COL_Cul_RaySkipFiltered,
        COL_Cul_RaySkipFiltered | COL_Cul_RaySkip1000 | COL_Cul_RaySkip200000,
        COL_Cul_RaySkip1000 | COL_Cul_RaySkip200000,
    };
    // On false the caller's options are left untouched.
    if (type < 1 || type > 5) return false;
    *options = COL_Cul_RayRecordPassed | kByType[type];
    return true;
}

// Chooses between the two collision casters. The mask and the skipped object are read only when
// b_Only is set, so the plain casts pass 0 and null.
struct Neighbours
{
    bool b_Only;
    uint16_t uw_DefaultMask;
    OBJ_tdst_GameObject* pst_Skipped;
};

// Common end of the four casts that take a ray type: it builds the filter and picks the caster.
// Type 0 tests visuals, types 1 to 5 test collision objects or neighbours, and another type
// answers null without casting.
OBJ_tdst_GameObject* Cast(OBJ_tdst_GameObject* caster, const Ray& ray, int32_t required, int32_t forbidden,
                          int32_t selector, int32_t type, const Neighbours& neighbours)
{
    WOR_tdst_World* world = WOR_gpst_CurrentWorld;
    // The filter starts with the selector, unlike the argument order of these functions; swapping
    // the values would still compile.
    const COL_tdst_RayFilter filter{uint32_t(selector), uint32_t(required), uint32_t(forbidden)};
    // Type 0 is decided before the neighbour settings are looked at, so an Ex call with type 0
    // ignores its default mask and skipped object.
    if (type == 0)
        return COL_RayCastVisuals(world, caster, ray.origin, &ray.direction, ray.length, &filter, nullptr, true);
    uint32_t options = 0;
    if (!TypeOptions(type, &options)) return nullptr;
    // The neighbour caster takes the skipped object and the default mask in addition to what the
    // plain one gets.
    if (neighbours.b_Only)
        return COL_RayCastNeighbours(world, caster, ray.origin, &ray.direction, ray.length, &filter,
                                     neighbours.pst_Skipped, nullptr, options, neighbours.uw_DefaultMask);
    return COL_RayCastObjects(world, caster, ray.origin, &ray.direction, ray.length, &filter, nullptr, options);
}

// The direction goes on as given and is not normalized here; AI_EvalFunc_COLRayCastBV_C passes a
// unit vector, while a script calling this directly supplies its own.
OBJ_tdst_GameObject* AI_EvalFunc_COLRayCastBVDir(const MATH_tdst_Vector* origin, const MATH_tdst_Vector* direction,
                                                 float length, int32_t required, int32_t forbidden, int32_t selector)
{
    const COL_tdst_RayFilter filter{uint32_t(selector), uint32_t(required), uint32_t(forbidden)};
    return COL_RayCastBounds(WOR_gpst_CurrentWorld, origin, direction, length, &filter, true);
}

// Value form for the interpreter's row. The vector needs no initial value because the called
// function writes it with or without a world.
MATH_tdst_Vector HitPoint(OBJ_tdst_GameObject* object)
{
    MATH_tdst_Vector v;
    AI_EvalFunc_COLGetRayHitPoint_C(object, &v);
    return v;
}

// Value form of the normal getter, built like HitPoint.
MATH_tdst_Vector HitNormal(OBJ_tdst_GameObject* object)
{
    MATH_tdst_Vector v;
    AI_EvalFunc_COLGetRayHitNormal_C(object, &v);
    return v;
}

// Reports the world's counter as it stands, which may differ from the number of entries that can
// be read: the accessor below also applies the array's limit.
int32_t AI_EvalFunc_COLGetPassThroughCount()
{
    return WOR_gpst_CurrentWorld ? int32_t(WOR_gpst_CurrentWorld->ul_NbPassedThrough) : 0;
}

/// Entry i of the list; null at or past the count.
OBJ_tdst_GameObject* AI_EvalFunc_COLGetPassThroughObject(int32_t i)
{
    const WOR_tdst_World* w = WOR_gpst_CurrentWorld;
    // Negative indexes are refused before the unsigned casts, which would turn them into huge
    // values. The count and the array size are tested separately, so a count above the capacity
    // cannot lead to a read past the array.
    if (!w || i < 0 || uint32_t(i) >= w->ul_NbPassedThrough || uint32_t(i) >= COL_Cul_MaxPassedThrough) return nullptr;
    return w->apst_PassedThrough[i];
}

MATH_tdst_Vector AI_EvalFunc_COLFindFreeDirection(OBJ_tdst_GameObject* caller, const MATH_tdst_Vector* origin,
                                                  const MATH_tdst_Vector* move, int32_t required, int32_t forbidden,
                                                  int32_t selector, int32_t skipPassed, const AI_tdst_IntRef* flags)
{
    const COL_tdst_RayFilter filter{uint32_t(selector), uint32_t(required), uint32_t(forbidden)};
    // The flags argument is a script variable used both ways: its value is read into a local word,
    // the search may change that word, and the result is stored back afterwards.
    uint32_t bits = uint32_t(flags->Get());
    const MATH_tdst_Vector result =
        COL_FindFreeDirection(WOR_gpst_CurrentWorld, caller, origin, move, &filter, skipPassed != 0, &bits);
    flags->Set(int32_t(bits));
    return result;
}

MATH_tdst_Vector AI_EvalFunc_COLGetEdgePoint(OBJ_tdst_GameObject* caller, float margin, int32_t bottom,
                                             int32_t fromRayHit)
{
    // Starts at zero so that a null caller gets a defined answer, the zero vector.
    MATH_tdst_Vector out{0.0f, 0.0f, 0.0f};
    if (caller) COL_FindWallEdgePoint(caller, &out, margin, bottom != 0, fromRayHit != 0);
    return out;
}
}  // namespace

OBJ_tdst_GameObject* AI_EvalFunc_COLRayCast_C(OBJ_tdst_GameObject* caster, const MATH_tdst_Vector* origin,
                                              const MATH_tdst_Vector* ray, int32_t required, int32_t forbidden,
                                              int32_t selector, int32_t type)
{
    const Ray r = FromVector(origin, ray);
    // Written as a negated comparison so that a NaN length is refused together with 0. Nothing is
    // cast in that case, so the world's last hit still describes an earlier ray.
    if (!(r.length > 0.0f)) return nullptr;
    return Cast(caster, r, required, forbidden, selector, type, {false, 0, nullptr});
}

// Skips the normalization and the length test of AI_EvalFunc_COLRayCast_C: direction and length
// reach the caster as given, and a length of 0 is not stopped here.
OBJ_tdst_GameObject* AI_EvalFunc_COLRayCastDir_C(OBJ_tdst_GameObject* caster, const MATH_tdst_Vector* origin,
                                                 const MATH_tdst_Vector* direction, float length, int32_t required,
                                                 int32_t forbidden, int32_t selector, int32_t type)
{
    return Cast(caster, Ray{origin, *direction, length}, required, forbidden, selector, type, {false, 0, nullptr});
}

OBJ_tdst_GameObject* AI_EvalFunc_COLRayCastEx_C(OBJ_tdst_GameObject* caster, const MATH_tdst_Vector* origin,
                                                const MATH_tdst_Vector* ray, int32_t required, int32_t forbidden,
                                                int32_t selector, int32_t type, int32_t defaultMask,
                                                OBJ_tdst_GameObject* skipped)
{
    const Ray r = FromVector(origin, ray);
    if (!(r.length > 0.0f)) return nullptr;
    // The default mask is cut to 16 bits, so 0x12345 arrives as 0x2345.
    return Cast(caster, r, required, forbidden, selector, type, {true, uint16_t(defaultMask), skipped});
}

OBJ_tdst_GameObject* AI_EvalFunc_COLRayCastDirEx_C(OBJ_tdst_GameObject* caster, const MATH_tdst_Vector* origin,
                                                   const MATH_tdst_Vector* direction, float length, int32_t required,
                                                   int32_t forbidden, int32_t selector, int32_t type,
                                                   int32_t defaultMask, OBJ_tdst_GameObject* skipped)
{
    // Like the plain direction cast, this neither normalizes nor tests the length; only the
    // neighbour settings differ.
    return Cast(caster, Ray{origin, *direction, length}, required, forbidden, selector, type,
                {true, uint16_t(defaultMask), skipped});
}

// The object is there for the object-first call form and is ignored, so the cast is not told who
// asked for it.
OBJ_tdst_GameObject* AI_EvalFunc_COLRayCastBV_C(OBJ_tdst_GameObject*, const MATH_tdst_Vector* origin,
                                                const MATH_tdst_Vector* ray, int32_t required, int32_t forbidden,
                                                int32_t selector)
{
    const Ray r = FromVector(origin, ray);
    // A null ray has no direction to cast along, so it ends as no hit.
    if (!(r.length > 0.0f)) return nullptr;
    return AI_EvalFunc_COLRayCastBVDir(origin, &r.direction, r.length, required, forbidden, selector);
}

void AI_EvalFunc_COLGetRayHitPoint_C(OBJ_tdst_GameObject*, MATH_tdst_Vector* out)
{
    // The hit belongs to the world, not to the object, whose argument is ignored. Any object
    // therefore reads the same point, and a script has to read it before another cast replaces it.
    const WOR_tdst_World* w = WOR_gpst_CurrentWorld;
    *out = w ? w->st_LastRayHit.st_Point : MATH_tdst_Vector{0.0f, 0.0f, 0.0f};
}

void AI_EvalFunc_COLGetRayHitNormal_C(OBJ_tdst_GameObject*, MATH_tdst_Vector* out)
{
    // Without a world the normal is the zero vector, so a caller that divides by its length must
    // check first.
    const WOR_tdst_World* w = WOR_gpst_CurrentWorld;
    *out = w ? w->st_LastRayHit.st_Normal : MATH_tdst_Vector{0.0f, 0.0f, 0.0f};
}

namespace
{
// Functions that start with an object use AI_ObjHandler; the bounds cast by direction and the two
// pass-through readers have none and use AI_Handler. The hit getters are entered through their
// value forms, since a row's function returns its result.
const AI_tdst_FunctionRow kRaycastRows[] = {
    AI_ROW(0x2afd, COLRayCastBVDir, AI_Handler<AI_EvalFunc_COLRayCastBVDir>),
    AI_ROW(0x2afe, COLRayCastBV, AI_ObjHandler<AI_EvalFunc_COLRayCastBV_C>),
    AI_ROW(0x2b01, COLRayCastDir, AI_ObjHandler<AI_EvalFunc_COLRayCastDir_C>),
    AI_ROW(0x2b02, COLRayCast, AI_ObjHandler<AI_EvalFunc_COLRayCast_C>),
    AI_ROW(0x2b03, COLGetRayHitPoint, AI_ObjHandler<HitPoint>),
    AI_ROW(0x2b04, COLGetRayHitNormal, AI_ObjHandler<HitNormal>),
    AI_ROW(0x2b0c, COLGetEdgePoint, AI_ObjHandler<AI_EvalFunc_COLGetEdgePoint>),
    AI_ROW(0x2b0f, COLFindFreeDirection, AI_ObjHandler<AI_EvalFunc_COLFindFreeDirection>),
    AI_ROW(0x2b13, COLGetPassThroughObject, AI_Handler<AI_EvalFunc_COLGetPassThroughObject>),
    AI_ROW(0x2b14, COLGetPassThroughCount, AI_Handler<AI_EvalFunc_COLGetPassThroughCount>),
    AI_ROW(0x2b29, COLRayCastDirEx, AI_ObjHandler<AI_EvalFunc_COLRayCastDirEx_C>),
    AI_ROW(0x2b2a, COLRayCastEx, AI_ObjHandler<AI_EvalFunc_COLRayCastEx_C>),
};
}  // namespace

// The table pairs the rows with their computed count; extern gives this const object linkage
// beyond this source file.
extern const AI_tdst_FunctionTable AI_gst_RayCastFunctions{"AIFraycast.cpp", kRaycastRows, sizeof kRaycastRows / sizeof kRaycastRows[0]};
