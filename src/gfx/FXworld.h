#pragma once
// Further screen and world effects: smoke puffs (type 6), a screen grid of
// coloured cells (7), a motion streak (8), a screen mask around an opening
// rectangle (14), a screen wipe of eight swinging squares (15), a sun burst
// of rays dimmed where the scene hides it (18), a trail of fading squares
// left by the owner (20) and a glow quad stretched along an axis (21).

#include <cstdint>

#include "sdk/MATHs/MATHvector.h"

struct FX_tdst_Puff
{
    MATH_tdst_Vector st_Position, st_Velocity;
    float f_Age;
};

struct FX_tdst_Smoke
{
    MATH_tdst_Vector st_SpawnPosition;  ///< 6200
    MATH_tdst_Vector st_SpawnVelocity;  ///< 6201
    float f_Lifetime;   ///< 6000
    float f_Damping;    ///< 6001
    float f_StartSize;  ///< 6002
    float f_EndSize;    ///< 6003
    uint32_t ul_StartColour;  ///< 6101
    uint32_t ul_EndColour;    ///< 6102
    int32_t l_Capacity;       ///< 6100
    int32_t l_Count;
    FX_tdst_Puff* dst_Puffs;  ///< owned
    float f_Carry;
};

struct FX_tdst_Grid
{
    uint16_t uw_Word;   ///< 7100
    uint8_t uc_Rows;    ///< 7101
    uint8_t uc_Columns; ///< 7102
    uint32_t aul_Colours[8];  ///< 7103..7110
    MATH_tdst_Vector st_Position;  ///< 7200: screen fractions x, y and the depth
    float af_RowHeights[8];
    float af_ColumnWidths[8];
    uint8_t auc_Cells[64];  ///< colour index per cell, row-major
};
static_assert(sizeof(FX_tdst_Grid) == 176);

struct FX_tdst_MotionStreak
{
    float af_Position[3];  ///< 8000..8002
    float f_TimeLeft;      ///< 8003
    float f_Width;         ///< 8004
    uint32_t ul_Colour;    ///< 8100
    float af_Previous[3];  ///< camera space; the first is -1 until the first draw
};
static_assert(sizeof(FX_tdst_MotionStreak) == 36);

struct FX_tdst_ScreenMask
{
    int32_t l_Flags;  ///< 14100: 0x1 centre and half-size, 0x2 fractions, 0x10 border, 0x100 opening, 0x200 closing
    uint32_t ul_Colour;        ///< 14101
    uint32_t ul_BorderColour;  ///< 14102
    float af_Rect[4];          ///< 14000..14003: left, top, right, bottom
    float f_Delay;             ///< 14004
    float f_OpeningTime;       ///< 14005
    float f_ClosingTime;       ///< 14006
    float f_Timer;
    float af_Border[5];        ///< 14007..14011: left, top, right, bottom, corner inset
};
static_assert(sizeof(FX_tdst_ScreenMask) == 64);

struct FX_tdst_ScreenWipe
{
    uint32_t ul_Colour;       ///< 15100
    float af_Durations[4];    ///< 15000..15003
    float f_Elapsed;
};
static_assert(sizeof(FX_tdst_ScreenWipe) == 24);

struct FX_tdst_Ray
{
    int32_t l_Sector, l_Next;
    float f_Fraction, f_Cos, f_Sin, f_Length, f_Width;
};

struct FX_tdst_SunBurst
{
    MATH_tdst_Vector st_Point;  ///< 18200
    float af_Params[14];        ///< 18000..18013
    int32_t l_RayCount;         ///< 18101
    uint32_t ul_Colour;         ///< 18102
    int32_t l_Flags;            ///< 18103: 0x4 world point, 0x8 test visibility, 0x1000000 behind the camera
    uint8_t uc_ForcedHidden;    ///< 18104
    int32_t l_Rays;             ///< rays generated
    FX_tdst_Ray ast_Rays[128];
    float af_Sectors[8];
    uint32_t ul_History;
};

/// The ray count a sun burst uses: even (odd counts go up by one) and at most 128.
int32_t FX_l_SunBurstRayCount(int32_t requested);

struct FX_tdst_Ghost
{
    MATH_tdst_Vector st_Position, st_Axis, st_Plane;
    float f_TimeLeft;
};

struct FX_tdst_GhostTrail
{
    MATH_tdst_Vector st_Position;  ///< 20200
    MATH_tdst_Vector st_Travel;    ///< 20201
    MATH_tdst_Vector st_Plane;     ///< 20202
    float f_Lifetime;  ///< 20000
    float f_Growth;    ///< 20001
    float f_Interval;  ///< 20002
    float f_Speed;     ///< 20003
    int32_t l_Capacity;       ///< 20100; -1 stops the emission
    uint32_t ul_NewColour;    ///< 20101
    uint32_t ul_OldColour;    ///< 20102
    int32_t l_Count;
    int32_t l_Flags;  ///< bit 0 emission stopped
    FX_tdst_Ghost* dst_Elements;  ///< owned
    float f_Carry;
};

struct FX_tdst_Glow
{
    MATH_tdst_Vector st_Position;  ///< 21200
    MATH_tdst_Vector st_Axis;      ///< 21201
    float f_Size;       ///< 21000
    float f_StretchCap; ///< 21001
    float f_Stretch;    ///< 21002
    int32_t l_Int21100;
    uint32_t ul_Colour;  ///< 21101
    int32_t l_Int21102;
};
static_assert(sizeof(FX_tdst_Glow) == 48);
