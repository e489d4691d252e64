#pragma once
// Water surface (modifier type 21): a grid-shaped object whose cells become
// small height fields (patches) simulated with an explicit wave equation,
// disturbed by rain and by impulses from objects that touch the water
// (modifier type 24). Patches at rest cost nothing; neighbouring patches
// exchange border rows so that waves cross them. All surfaces are in one list.

#include "modifier/MDFmodifier.h"

struct MDF_tdst_WaterImpulse
{
    float x, y, f_Strength;
};

struct MDF_tdst_WaterPatch
{
    float x0, x1, y0, y1;
    float z00, z01, z10, z11;
    float wx0, wx1, wy0, wy1;  ///< corners' x and y through the owner's matrix
    int8_t c_RainSign;
    MDF_tdst_WaterImpulse ast_Impulses[20];
    uint8_t uc_ImpulseCount;
    float f_Activity;
    float f_RainClock;
    uint8_t uc_Nx, uc_Ny;
    float* pf_Velocities;  ///< nx x ny, row by row
    float* pf_Heights;
    uint32_t ul_Flags;  ///< MDF_Cul_Patch_*
    // The drawn element: (nx - 2) x (ny - 2) vertices, ny - 3 strips.
    MATH_tdst_Vector* pst_Positions;
    float* pf_UVs;            ///< two per vertex
    uint32_t* pul_Strips;     ///< {u16 vertex, u16 uv} entries, the strips one after the other
    uint32_t ul_StripLength;  ///< entries per strip
};
constexpr uint32_t MDF_Cul_Patch_Outside = 0x1;
constexpr uint32_t MDF_Cul_Patch_Rest = 0x2;

struct MDF_tdst_WaterSurface
{
    uint32_t ul_Built;
    OBJ_tdst_GameObject* pst_Owner;
    MDF_tdst_WaterSurface* pst_Next;
    float f_Damping;
    float f_Speed;
    float f_ImpulseScale;
    float f_ImpulseLimit;
    float f_RainStrength;
    int32_t l_RainDrops;
    float f_NearDistance;
    float f_FarDamping;
    uint32_t ul_NoRainWhenFar;
    float f_FarDistance;
    MDF_tdst_WaterPatch** ppst_Patches;  ///< columns x rows, row by row
    int32_t l_Columns, l_Rows;
    int32_t l_Resolution;
    uint32_t ul_Unused;
    MATH_tdst_Matrix st_SurfaceMatrix;
    uint32_t ul_Updated;
    uint32_t ul_Drawn;
    uint32_t ul_Extra;
};

extern MDF_tdst_WaterSurface* MDF_gpst_WaterSurfaceList;
/// Patch steps run since start (at-rest patches are not counted).
extern uint64_t MDF_gull_WaterPatchSteps;

void MDF_WaterSurface_BeginFrame();
MDF_tdst_WaterSurface* MDF_WaterSurface_Find(OBJ_tdst_GameObject* owner);
/// Builds the patches from the owner's geometry (the first apply).
void MDF_WaterSurface_Build(MDF_tdst_WaterSurface* surface);
void MDF_WaterSurface_Update(MDF_tdst_WaterSurface* surface);
void MDF_WaterSurface_Step(MDF_tdst_WaterSurface* surface, MDF_tdst_WaterPatch* patch, float dt);
void MDF_WaterSurface_Draw(OBJ_tdst_GameObject* owner);
void MDF_WaterSurface_AddImpulses(OBJ_tdst_GameObject* caller, const MATH_tdst_Vector* points, float* values,
                                  int32_t count);
void MDF_WaterSurface_FreePatches(MDF_tdst_WaterSurface* surface);
/// Node height of a patch (column c, row r).
inline float& MDF_WaterPatch_H(MDF_tdst_WaterPatch* p, int32_t c, int32_t r) { return p->pf_Heights[r * p->uc_Nx + c]; }

/// Whether a patch's box (owner frame) is outside the view; replaced by tests.
extern bool (*MDF_gpfn_WaterBoxOutside)(const MATH_tdst_Vector* min, const MATH_tdst_Vector* max,
                                        const MATH_tdst_Matrix* owner);

extern const MDF_tdst_Desc MDF_gst_Desc_WaterSurface;
