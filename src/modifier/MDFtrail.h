#pragma once
// Trail ribbon (modifier type 9): points that follow bones of the owner keep
// their last eight positions; a textured strip joins consecutive points
// across those samples. Apply registers the trail; the world display pass
// draws every registered trail once per frame.

#include "modifier/MDFmodifier.h"

struct GEO_tdst_Geometry;

struct MDF_tdst_TrailPoint
{
    uint32_t ul_Bone;
    float f_Width;
};

struct MDF_tdst_Trail
{
    uint32_t ul_Flags;  ///< 0x1 smooth, 0x2 world space, 0x8 material queued, 0x10 centred, 0x20 swapped
    uint32_t ul_Count;
    uint32_t ul_History;  ///< the sample slot written next
    uint32_t ul_Unused;
    uint32_t ul_WidthMode;
    uint32_t ul_MaterialKey;
    GFX_tdst_Object* pst_Material;
    MDF_tdst_TrailPoint* pst_Points;  ///< owned
    OBJ_tdst_GameObject* pst_Owner;
    MATH_tdst_Vector* pst_Samples;  ///< count x 8 pairs of edges, owned
    float f_Period;
    float f_Timer;
    uint32_t ul_Stored;
    uint32_t ul_LastFrame;
    MATH_tdst_Vector st_Offset;
};

constexpr uint32_t MDF_Cul_TrailListSize = 32;
extern MDF_tdst_Trail* MDF_gapst_TrailList[MDF_Cul_TrailListSize];
extern uint32_t MDF_gul_TrailCount;
extern uint32_t MDF_gul_TrailFrame;

/// Draws every registered trail once and empties the list.
void MDF_Trail_DrawAll();
/// Edge a of sample s (0 = the slot of index 0) of point p.
inline MATH_tdst_Vector* MDF_Trail_Edge(MDF_tdst_Trail* d, uint32_t p, uint32_t s, uint32_t a)
{
    return &d->pst_Samples[(p * 8 + s) * 2 + a];
}
/// The shared strip geometry, filled by each strip before it is drawn.
GEO_tdst_Geometry* MDF_Trail_SharedGeometry();
/// Draws the shared geometry's first element with the material; tests replace it.
extern void (*MDF_gpfn_TrailDrawStrip)(GEO_tdst_Geometry* geometry, GFX_tdst_Object* material);

extern const MDF_tdst_Desc MDF_gst_Desc_Trail;
