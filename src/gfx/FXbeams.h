#pragma once
// Effects drawn between points of the world: the beam (type 1), a straight
// camera-facing band; the bolt (type 2), a jagged band whose random midpoint
// subdivision changes smoothly, grows from its start, holds and retracts;
// the drop spray (type 9), drops thrown into a cone that fall and are drawn
// as quads stretched from their previous to their current position.

#include <cstdint>

#include "sdk/MATHs/MATHvector.h"

struct FX_tdst_Beam
{
    MATH_tdst_Vector st_Start;     ///< 1200
    MATH_tdst_Vector st_End;       ///< 1201
    MATH_tdst_Vector st_Fallback;  ///< 1202
    float f_Width;                 ///< 1000
    uint32_t ul_Colour;            ///< 1100
    float f_CapLength;             ///< 1001
};
static_assert(sizeof(FX_tdst_Beam) == 48);

struct FX_tdst_BoltPoint
{
    float f_Angle, f_Radius, f_Position;
};

struct FX_tdst_Bolt
{
    MATH_tdst_Vector st_Start, st_End, st_Axis;  ///< 2200..2202
    float f_Width, f_Amplitude;                  ///< 2000, 2001
    float f_Elapsed, f_GrowthTime, f_RetractStart, f_EndTime;  ///< 2002..2005
    int32_t l_Requested;  ///< 2100
    int32_t l_Flags;      ///< 2101: bit 1 textured along the bolt
    int32_t l_Count;      ///< points in use
    uint32_t ul_Colour;   ///< 2102
    FX_tdst_BoltPoint* dst_Points;  ///< owned
};

/// The point count a bolt uses for a requested count n >= 0: the nearer of
/// 2^k - 1 and 2^(k+1) - 1 with 2^k <= n < 2^(k+1), the larger on a tie.
int32_t FX_l_BoltPointCount(int32_t n);

struct FX_tdst_Drop
{
    uint32_t ul_Flags;  ///< bit 0 lingering
    MATH_tdst_Vector st_Position, st_Velocity;
    float f_TimeLeft, f_LingerRec;
};
static_assert(sizeof(FX_tdst_Drop) == 36);

struct FX_tdst_Drops
{
    MATH_tdst_Vector st_Emitter, st_Direction, st_Acceleration;  ///< 9200..9202
    float f_HalfAngle;  ///< 9000
    float f_SpeedMin, f_SpeedMax;  ///< 9001, 9002
    float f_Damping;    ///< 9003
    float f_MaxWidth;   ///< 9004
    float f_LifeMin, f_LifeMax;  ///< 9005, 9006
    float f_Stretch;    ///< 9007
    float f_Interval;   ///< 9008
    float f_LingerMin, f_LingerMax;  ///< 9009, 9010
    int32_t l_Capacity;  ///< 9100
    uint32_t ul_Colour;  ///< 9101
    int32_t l_Flags;     ///< 9102: 0..1 anchor, 0x4 emission finished, 0x8 stop when full, 0x10 linger
    int32_t l_Allocated;
    int32_t l_Count;
    float f_Countdown;
    FX_tdst_Drop* dst_Drops;  ///< owned
};
