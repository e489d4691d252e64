#pragma once
// Water ripples (modifier type 17): a two-buffer height-field wave the size
// of a texture of the owner's material, turned into colours through a fixed
// ramp each frame. Geometry drawn across the water's plane pushes ripples in.
// The geometry pass's unapply registers the water in the global list; the
// display pass steps the registered waters once per frame.

#include "modifier/MDFmodifier.h"

struct MDF_tdst_Water
{
    int32_t l_SubMaterial;
    int32_t l_Layer;
    uint32_t ul_RowMaskSize;
    uint32_t ul_ColumnMaskSize;
    uint8_t* puc_RowMask;     ///< per texture row: cells of the row held at rest
    uint8_t* puc_ColumnMask;  ///< their column numbers, row after row
    uint32_t ul_Flags;        ///< MDF_Cul_Water_*
    MATH_tdst_Vector st_Origin;
    MATH_tdst_Vector st_U;
    MATH_tdst_Vector st_V;
    int32_t l_Width;
    int32_t l_Height;
    int16_t w_SizeTexture;
    int16_t w_TargetTexture;
    int16_t* pw_A;  ///< heights; A, B and the index image are one block
    int16_t* pw_B;
    uint8_t* puc_Index;
    OBJ_tdst_GameObject* pst_Owner;
    MDF_tdst_Water* pst_Next;
    uint32_t* pul_Colours;  ///< width x height colours, a block of its own
};
constexpr uint32_t MDF_Cul_Water_Pending = 0x8;
constexpr uint32_t MDF_Cul_Water_Updated = 0x10;
constexpr uint32_t MDF_Cul_Water_Listed = 0x20;
constexpr uint32_t MDF_Cul_Water_HasTexture = 0x40;

extern MDF_tdst_Water* MDF_gpst_WaterList;
extern uint32_t MDF_gaul_WaterRamp[256];

void MDF_Water_BuildRamp();
/// Steps every water registered since the last update; drops the others.
void MDF_Water_UpdateAll();
/// Pushes the contacts of a drawn geometry into every registered water.
void MDF_Water_AddImpulses(OBJ_tdst_GameObject* object, GFX_tdst_Object* geometry);
/// Same, from the points as drawn (in the object's space).
void MDF_Water_AddImpulsesFromPoints(OBJ_tdst_GameObject* object, const MATH_tdst_Vector* points, int32_t count);
/// One simulation step (the height block made at the size texture's size on
/// first use).
void MDF_Water_Step(MDF_tdst_Water* data);
/// Makes zeroed height and colour blocks of width x height cells.
void MDF_Water_AllocBuffers(MDF_tdst_Water* data, int32_t width, int32_t height);
void MDF_Water_FindTexture(MDF_tdst_Water* data, OBJ_tdst_GameObject* owner);
/// The colours' destination: the display driver's texture-content request,
/// which the PC driver does not serve.
extern void (*MDF_gpfn_WaterSetTexture)(const uint32_t* colours, int16_t texture);

extern const MDF_tdst_Desc MDF_gst_Desc_Water;
