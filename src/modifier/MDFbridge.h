#pragma once
// Sagging bridge (modifier type 29): a polyline along the owner's x (or y)
// axis, simulated with Verlet steps between two fixed ends, weighed down by
// the objects standing on the owner and carrying them; the owner's vertices
// and collision mesh follow it through per-vertex (segment, weight) tables.

#include "modifier/MDFmodifier.h"

struct MDF_tdst_BridgeEntry
{
    uint8_t uc_Segment;
    float f_Weight;
};

constexpr uint32_t MDF_Cul_BridgeStanding = 5;

struct MDF_tdst_Bridge
{
    uint32_t ul_Flags;  ///< 0x2 runs along y; 0x4 set while rewinding
    uint32_t ul_PointCount;
    float f_SegmentLength;
    MATH_tdst_Vector* pst_Rest;
    MATH_tdst_Vector* pst_Pos;
    MATH_tdst_Vector* pst_Prev;
    MATH_tdst_Vector* pst_Offsets;
    MATH_tdst_Vector* pst_Forces;
    MATH_tdst_Vector st_Gravity;
    float f_Weight;
    float f_WindScale;
    float f_StepSmoothing;
    float f_SmoothedStep;
    uint32_t ul_StandingCount;
    OBJ_tdst_GameObject* apst_Standing[MDF_Cul_BridgeStanding];
    uint32_t ul_PrevStandingCount;
    OBJ_tdst_GameObject* apst_PrevStanding[MDF_Cul_BridgeStanding];
    uint32_t ul_VertexCount;
    MDF_tdst_BridgeEntry* pst_VertexTable;
    uint32_t ul_CollisionCount;
    MDF_tdst_BridgeEntry* pst_CollisionTable;
};

MDF_tdst_Bridge* MDF_FindType29(OBJ_tdst_GameObject* object);
void MDF_Bridge_AddStanding(MDF_tdst_Bridge* data, OBJ_tdst_GameObject* object);
/// The segment of an owner-local point (the point count when outside).
uint32_t MDF_Bridge_FindSegment(const MDF_tdst_Bridge* data, float* fraction, const MATH_tdst_Vector* point);
/// The offset blended at a segment and weight (the last point's own offset
/// for an entry on the last point).
MATH_tdst_Vector MDF_Bridge_BlendOffset(const MDF_tdst_Bridge* data, uint32_t segment, float weight);

extern const MDF_tdst_Desc MDF_gst_Desc_Bridge;  // 29
