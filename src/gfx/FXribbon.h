#pragma once
// The ribbon trail (type 12): every frame a cross-section of points is
// spawned at the source frame with per-point offsets, velocities and colours
// from a profile; older cross-sections move under gravity and drag and fade
// from the oldest end; consecutive cross-sections are joined by strips of
// triangles whose texture runs along the trail. The arrays are allocated
// once all three counts are set and keep their sizes afterwards.

#include <cstdint>

#include "sdk/MATHs/MATHvector.h"

struct FX_tdst_RibbonProfile
{
    MATH_tdst_Vector st_Offset;          ///< 12200
    MATH_tdst_Vector st_Velocity;        ///< 12201
    MATH_tdst_Vector st_OffsetSpread;    ///< 12207
    MATH_tdst_Vector st_VelocitySpread;  ///< 12208
    MATH_tdst_Vector st_Acceleration;
    float f_Floor;       ///< 12003
    uint32_t ul_Colour;  ///< 12109
    uint32_t ul_Word;    ///< 12110, stored
};
static_assert(sizeof(FX_tdst_RibbonProfile) == 72);

struct FX_tdst_RibbonStrip
{
    uint16_t uw_First;   ///< 12106
    uint16_t uw_Second;  ///< 12107
    uint16_t uw_Third;   ///< 12108, stored
    float f_AcrossFirst;   ///< 12001
    float f_AcrossSecond;  ///< 12002
};

struct FX_tdst_RibbonPoint
{
    MATH_tdst_Vector st_Position, st_Velocity, st_Normal;
    uint32_t ul_Colour;
    float f_Floor;
};
static_assert(sizeof(FX_tdst_RibbonPoint) == 44);

struct FX_tdst_Ribbon
{
    float f_Gravity;           ///< 12000
    MATH_tdst_Vector st_Drag;  ///< 12202
    int32_t l_Allocated;
    float f_BreakDistance;     ///< 12004
    int32_t l_TextureRows;     ///< 12111; -1 keeps the texture coordinates
    int32_t l_PointsPerSection;  ///< 12100
    FX_tdst_RibbonProfile* dst_Profile;  ///< owned
    int32_t l_StripCount;                ///< 12101
    FX_tdst_RibbonStrip* dst_Strips;     ///< owned
    int32_t l_SectionCount;              ///< 12102
    int32_t l_Current;
    int32_t* dl_SectionFlags;            ///< owned; 0 empty
    FX_tdst_RibbonPoint* dst_Points;     ///< owned
    int32_t l_Elements, l_Vertices, l_UVs;
    MATH_tdst_Vector ast_Axes[3];        ///< 12203..12205
    MATH_tdst_Vector st_Source;          ///< 12206
    int32_t l_ProfileEntry;              ///< 12104
    int32_t l_StripEntry;                ///< 12105
    uint32_t ul_AlphaStep;
    int32_t l_MergePending;
    /// Sizes the arrays were allocated with: later counts may not exceed them.
    int32_t l_AllocatedPoints, l_AllocatedStrips, l_AllocatedSections;
};
