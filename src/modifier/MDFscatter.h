#pragma once
// Sprite scatter (modifier type 11): every triangle of the chosen elements is
// subdivided into a lattice of jittered points, coloured from the vertex
// colours and drawn as point sprites in four layers, each with its own
// material, size and size variation. Optionally the triangles are laid on a
// ground line through a chain of linked objects and waved. Drawn by the
// geometry pass's unapply from the vertices just drawn.

#include "gfx/GEOobject.h"
#include "modifier/MDFmodifier.h"

struct MDF_tdst_ScatterLayer
{
    uint32_t ul_Material;  ///< low byte used
    float f_SizeScale;
    float f_SizeJitter;
    float f_SecondSize;
};

constexpr int32_t MDF_Cl_ScatterGround = 49;
struct MDF_tdst_SpriteScatter
{
    MATH_tdst_Vector ast_GroundPoints[MDF_Cl_ScatterGround];
    MATH_tdst_Vector ast_GroundDirections[MDF_Cl_ScatterGround];
    OBJ_tdst_GameObject* apst_GroundObjects[MDF_Cl_ScatterGround];
    int32_t l_GroundCount;  ///< -1 until the ground line is built
    int32_t l_Spare;
    GFX_tdst_Object* pst_MaterialOverride;  ///< MDF_Cpst_NoOverride: none
    float f_BaseSize;
    float f_Size2Scale;
    float f_NormalOffset;
    float f_Threshold;
    float f_Jitter;
    int32_t l_MaxLevels;
    uint32_t ul_ElementMask;
    float f_AlphaScale;
    uint8_t auc_Reserved[4][8];
    MDF_tdst_ScatterLayer ast_Layers[4];
    uint32_t ul_Flags;  ///< bit 0 depth-sorted lists, bit 2 sizes by the focal value
    float f_ViewPush;
    void* pst_LinkSet;  ///< the link set of the ground chain (its root object first)
    float f_AlphaGrazing, f_AlphaFacing;
    uint32_t ul_GroundMode;
    float f_WaveAmplitude, f_WavePhase, f_WavePhaseSpeed, f_WaveFrequency;
    float af_Reserved2[2];
    float f_SecondPhase, f_SecondPhaseSpeed;
    uint32_t ul_Steep;
    OBJ_tdst_GameObject* pst_Object;  ///< target object given by the scripts; the draw does not read it
};

void MDF_SpriteScatter_SetDefaults(MDF_tdst_SpriteScatter* data);
void MDF_SpriteScatter_SetLinkSet(MDF_tdst_Modifier* modifier, void* linkSet);
/// The modifier's target object := object (nothing without data).
void MDF_Type11_SetObject(MDF_tdst_Modifier* modifier, OBJ_tdst_GameObject* object);
/// Builds the ground line once (count -1 to start).
void MDF_SpriteScatter_BuildGround(MDF_tdst_SpriteScatter* data);
/// x's z on the ground line.
void MDF_SpriteScatter_GroundHeight(const MDF_tdst_SpriteScatter* data, MATH_tdst_Vector* x);
/// Subdivision level of a triangle with edges e1, e2.
int32_t MDF_SpriteScatter_Level(const MDF_tdst_SpriteScatter* data, const MATH_tdst_Vector* e1,
                                const MATH_tdst_Vector* e2, int32_t levels);
/// Emits one triangle's points (edge flags: bit 0 AB, bit 1 BC, bit 2 CA).
void MDF_SpriteScatter_EmitTriangle(MDF_tdst_SpriteScatter* data, const MATH_tdst_Vector* a,
                                    const MATH_tdst_Vector* b, const MATH_tdst_Vector* c, uint32_t ca, uint32_t cb,
                                    uint32_t cc, uint32_t edges, int32_t levels);
/// Draws the points left in the buffer.
void MDF_SpriteScatter_FlushRest(bool groundMode);
/// Starts an emission: the four layer lists for a geometry of vertexCount points.
void MDF_SpriteScatter_BeginEmission(MDF_tdst_SpriteScatter* data, int32_t vertexCount, float alpha,
                                     GEO_tdst_Geometry* geometry, GFX_tdst_Object* material);

/// Points written since start.
extern uint64_t MDF_gull_ScatterPoints;
/// Draws a full or final buffer: positions and colours of count points, the
/// four layer lists; tests replace it.
extern void (*MDF_gpfn_ScatterFlush)(const MATH_tdst_Vector* points, const uint32_t* colours, int32_t count,
                                     GEO_tdst_SpriteElement* layers, const bool* drawLayer);
/// The owner's fade level byte (64 and above fully visible); tests replace it.
extern uint8_t (*MDF_gpfn_FadeLevel)(OBJ_tdst_GameObject* object);

extern const MDF_tdst_Desc MDF_gst_Desc_SpriteScatter;
