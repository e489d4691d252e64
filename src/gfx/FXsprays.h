#pragma once
// Sprite sprays and streaks: the debris spray (type 22), sprites thrown from
// a point that fall and bounce on a floor; the spark spray (type 13), a
// moving source with wind, drag, growth and colour ramps over age and a
// limited number of emissions; the streak list (type 10), thin triangles
// stretched along their velocity, added one at a time. Types 22 and 13 move
// in fixed steps of 0.02 s while the main loop runs.

#include <cstdint>

#include "sdk/MATHs/MATHvector.h"

struct OBJ_tdst_GameObject;
struct GFX_tdst_Object;

struct FX_tdst_DebrisParticle
{
    uint16_t uw_Orientation;
    uint16_t uw_Dead;  ///< 1 when free
    float f_Size;
    float x, y, z;
    float vx, vy, vz;
    float f_Age;
    float f_FallSpeed;
};
static_assert(sizeof(FX_tdst_DebrisParticle) == 40);

struct FX_tdst_Debris
{
    int32_t l_Count;     ///< 22100
    int32_t l_Material;  ///< 22101
    int32_t l_Stored;    ///< 22102
    float f_SizeMin, f_SizeMax;  ///< 22000, 22001
    float f_Gravity;     ///< 22002
    float f_Interval;    ///< 22003
    float f_Floor;       ///< 22004
    float f_MaxAge;      ///< 22005
    MATH_tdst_Vector st_Point;        ///< 22200
    MATH_tdst_Vector st_VelocityMin;  ///< 22201
    MATH_tdst_Vector st_VelocityMax;  ///< 22202
    int32_t l_Live;
    FX_tdst_DebrisParticle* dst_Particles;  ///< owned
    float f_NextEmission, f_Elapsed;
};

struct FX_tdst_SparkParticle
{
    uint32_t ul_Colour;
    uint8_t uc_Orientation;
    uint16_t uw_Dead;
    float f_Size, f_Growth, f_FallSpeed;
    float x, y, z;
    float vx, vy, vz;
    float f_Age;
};
static_assert(sizeof(FX_tdst_SparkParticle) == 48);

struct FX_tdst_Sparks
{
    int32_t l_Count;  ///< 13100
    FX_tdst_SparkParticle* dst_Particles;  ///< owned
    MATH_tdst_Vector st_Source;          ///< 13200
    MATH_tdst_Vector st_SourceVelocity;  ///< 13205
    MATH_tdst_Vector st_SourceDrag;      ///< 13206, stored as 1 - value
    float f_Gravity;  ///< 13007
    float f_Floor;    ///< 13011
    MATH_tdst_Vector st_Wind;  ///< 13204
    float f_GrowthMin, f_GrowthMax;  ///< 13000, 13001
    float f_SpeedMin, f_SpeedMax;    ///< 13009, 13010
    MATH_tdst_Vector st_DirectionMin, st_DirectionMax;  ///< 13201, 13202
    float f_SizeMin, f_SizeMax;  ///< 13005, 13006
    MATH_tdst_Vector st_Drag;    ///< 13203, stored as 1 - value
    float f_GrowthDamping;       ///< 13002, stored as 1 - value
    float f_Span1, f_Span1Rec;   ///< 13003
    float f_Span2, f_Span2Rec;   ///< 13004
    float f_AgeSpread;           ///< 13012
    int32_t l_Material;          ///< 13101
    int32_t l_Stored;            ///< 13102
    uint32_t ul_StartColour, ul_MiddleColour, ul_EndColour;  ///< 13103..13105
    int32_t l_EmissionsLeft;     ///< 13106
    int32_t l_Live;
    float f_Interval;  ///< 13008
    float f_NextEmission, f_Elapsed;
};

/// Age spreads of the spark particles (particle i uses entry i mod 256);
/// refilled at every creation of a spark spray.
extern float FX_gaf_SparkAgeTable[256];

struct FX_tdst_Streak
{
    MATH_tdst_Vector st_Position;
    MATH_tdst_Vector st_Velocity;
    float f_Lifetime, f_StartLength, f_EndLength, f_Width, f_Age;
    uint32_t ul_Colour;
};
static_assert(sizeof(FX_tdst_Streak) == 48);

struct FX_tdst_Streaks
{
    int32_t l_Capacity;  ///< 10100
    int32_t l_Stored;    ///< 10101
    int32_t l_Count;
    FX_tdst_Streak* dst_Streaks;  ///< owned; allocated at the first addition
};

/// Four spark sprays at point (raised by 0.1 in the caller's vector), owned
/// by caller, drawn with graphic, in the current world's object list; size s
/// and time scale T.
void FX_CreateImpactSparks(float s, float T, MATH_tdst_Vector* point, OBJ_tdst_GameObject* caller,
                           GFX_tdst_Object* graphic);
/// The first three sprays of the impact preset with size a and time scale b
/// (their floats 13000..13011 scaled from a and 1 / b), at the position raised
/// by 0.1 (the position itself is left as it is), owned by owner and drawn
/// with material, in the current world's object list; nothing for a
/// non-finite a or b.
void FX_CreateBurst(float a, float b, const MATH_tdst_Vector* position, OBJ_tdst_GameObject* owner,
                    GFX_tdst_Object* material);
