#pragma once
// Effects that place things on the screen for scripts: screen panels (effect
// type 23), screen texts (type 19) and object displays (type 17).

#include <cstdint>

#include "gfx/FXtypes.h"
#include "sdk/MATHs/MATHvector.h"

struct OBJ_tdst_GameObject;
struct GEO_tdst_UV;

struct FX_tdst_ScreenPanel
{
    float f_X, f_Y, f_Width, f_Height;  ///< 23000..23003, screen fractions
    float f_Level;                       ///< 23004
    float f_Opacity;                     ///< 23005, 1 at creation
    int32_t l_Material1;                 ///< 23100, -1 at creation
    int32_t l_Material2;                 ///< 23101: style or second material, -1 at creation
    OBJ_tdst_GameObject* pst_Owner;      ///< its visual's material supplies the materials
};

struct FX_tdst_ScreenText
{
    int32_t l_Count;         ///< glyphs
    uint32_t ul_TopColour;   ///< 19101
    uint32_t ul_BottomColour;  ///< 19102
    float f_TimeLeft;        ///< 5 at creation
    OBJ_tdst_GameObject* pst_Owner;
    MATH_tdst_Vector* dst_Corners;  ///< 4 a glyph (screen fractions, depth); owned
    GEO_tdst_UV* dst_UVs;           ///< 4 a glyph; owned
};

struct FX_tdst_ObjectDisplay
{
    OBJ_tdst_GameObject* pst_Object;
    float f_Param17000;
    MATH_tdst_Vector st_Position;  ///< 17200, (1, 1, 1) at creation
};

extern const FX_tdst_TypeOps FX_gst_ScreenPanelOps;
extern const FX_tdst_TypeOps FX_gst_ScreenTextOps;
extern const FX_tdst_TypeOps FX_gst_ObjectDisplayOps;

/// Style of a panel by its two integers.
enum class FX_PanelStyle
{
    None,
    Plain,
    HorizontalLevel,
    VerticalLevel,
    ShapedBar,
    FrameCentred,  ///< nine-part frame centred on the screen
    FrameAt,       ///< nine-part frame centred at the panel's place
};
FX_PanelStyle FX_e_PanelStyle(int32_t material1, int32_t material2);

/// Material layers a panel below full opacity faded for its draw (at most four).
struct MAT_tdst_Layer;
struct FX_tdst_PanelLayers
{
    MAT_tdst_Layer* apst_Layer[4];
    uint16_t auw_Alpha[4];
    int32_t l_Count;
};
/// Scales the transparency of the panel's sub-materials' blended layers by its
/// opacity (nothing at opacity 1 or more) and records what it changed.
void FX_ScreenPanel_FadeLayers(const FX_tdst_ScreenPanel* panel, FX_tdst_PanelLayers* saved);
void FX_ScreenPanel_RestoreLayers(const FX_tdst_PanelLayers* saved);

/// Copies string n of the owner's text object into the screen text's quads.
void FX_ScreenText_SetString(FX_tdst_ScreenText* text, int32_t n);
