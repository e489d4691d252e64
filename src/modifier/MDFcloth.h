#pragma once
// Particle cloth (modifier type 18): particles bound to bone matrices of the
// owner's skeleton or to objects of its group, integrated by Verlet steps in
// the owner's frame under gravity, wind and noise, held by sticks, kept on
// the positive side of planes, pushed out of the collision objects that
// touch the owner and slowed by friction where they touch.

#include "modifier/MDFmodifier.h"
#include "sdk/MATHs/MATHnoise.h"

/// The most outer and stick passes a cloth file may ask for.
constexpr uint32_t MDF_Cul_ClothMaxIterations = 64;

struct MDF_tdst_ClothParticle
{
    uint32_t ul_Flags;  ///< 0x1 pinned
    uint32_t ul_Binding;
    MATH_tdst_Vector* pst_Position;  ///< the bound translation; null when unbound
    MATH_tdst_Vector st_Prev;
    MATH_tdst_Vector st_Accel;
    MATH_tdst_Vector st_Wind;
    MATH_tdst_Vector st_Impulse;
    float f_U;
    float f_V;
};
struct MDF_tdst_ClothStick
{
    uint32_t ul_A;
    uint32_t ul_B;
    float f_Rest;
};
struct MDF_tdst_ClothPlane
{
    MATH_tdst_Vector st_Normal;
    float f_D;
};

struct MDF_tdst_Cloth
{
    uint32_t ul_Flags;  ///< 0x1 first step; 0x2 leave the hierarchy alone; 0x4 no collision with objects
    OBJ_tdst_GameObject* pst_Owner;
    uint32_t ul_Iterations;
    uint32_t ul_StickIterations;
    uint32_t ul_ParticleCount;
    uint32_t ul_StickCount;
    uint32_t ul_PlaneCount;
    MDF_tdst_ClothParticle* pst_Particles;
    MDF_tdst_ClothStick* pst_Sticks;
    MDF_tdst_ClothPlane* pst_Planes;
    MATH_tdst_Vector st_Gravity;
    float f_DtSmoothing;
    MATH_tdst_Vector st_WindMin;
    MATH_tdst_Vector st_WindMax;
    float f_NoiseScaleU, f_NoiseScaleV;
    float f_NoiseSpeedU, f_NoiseSpeedV;
    float f_RestFriction;
    float f_SlideFriction;
    float f_SmoothedStep;
    float f_NoiseOffsetU, f_NoiseOffsetV;
    OBJ_tdst_GameObject* pst_LastHit;
    MATH_tdst_Matrix st_OwnerInverse;
};

/// Perlin's two-dimensional gradient noise over the tables, about -1..1.
float MDF_Noise2(const MATH_tdst_NoiseTables* tables, const float point[2]);

int32_t MDF_Cloth_BindParticles(MDF_tdst_Modifier* modifier);
/// Reinit's skeleton step: when the owner's geometry has a skin block and the
/// owner keeps matrices of its own, each bone matrix a skin record names takes
/// the record's offset (its reference translation) and every bone matrix's
/// translation is then negated.
void MDF_Cloth_PlaceSkinBones(OBJ_tdst_GameObject* owner);
float MDF_Type18_GetMeanMotion(OBJ_tdst_GameObject* object);
void MDF_Cloth_SetWindRange(OBJ_tdst_GameObject* object, const MATH_tdst_Vector* minimum,
                            const MATH_tdst_Vector* maximum);
OBJ_tdst_GameObject* MDF_Cloth_GetLastHit(OBJ_tdst_GameObject* object);
/// One apply's step time for the smoothing state (the first step of apply).
float MDF_Cloth_StepTime(MDF_tdst_Cloth* data, float frameTime);

extern const MDF_tdst_Desc MDF_gst_Desc_Cloth;  // 18
