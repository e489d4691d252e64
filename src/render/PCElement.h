#pragma once
// Geometry elements drawn the way the driver's DrawElement slot draws them:
// from a prebuilt index list over prebuilt buffers, or with vertices built in
// the work area (position, normal, colour, UV) streamed through the device
// owner's dynamic buffer. Alpha-writing draws are also handed to the draw
// recorder. The element and the work-area arrays are given as plain records
// here; the driver slot fills them from the graphics library's geometry.

#include <cstdint>

class PCIndexList;

/// A strip: count pairs of u16 (vertex index, UV index).
struct PCR_tdst_Strip
{
    uint32_t ul_Count;
    const uint16_t* puw_Pairs;
};

struct PCR_tdst_ElementData
{
    uint32_t ul_Triangles = 0;
    const uint16_t* puw_Triangles = nullptr;  // eight u16 per triangle: 3 vertex, 3 UV indices, 2 unused
    uint32_t ul_StripFlags = 0;               // bit 0: draw the strips instead
    uint32_t ul_StripCount = 0;
    const PCR_tdst_Strip* pst_Strips = nullptr;  // null: no strip block
    PCIndexList* pst_Prebuilt = nullptr;
};

struct PCR_tdst_ElementInputs
{
    const float* pf_Positions = nullptr;  // three floats per point
    uint32_t ul_PointCount = 0;
    const float* pf_UVs = nullptr;        // two floats per entry, or null
    uint32_t ul_UVCount = 0;
    const float* pf_Normals = nullptr;    // three floats per point, or null
    const uint32_t* pul_Colours = nullptr; // per point 0xAABBGGRR, or null for the constant
    uint32_t ul_ColourCount = 0xFFFFFFFFu; // entries of pul_Colours; points beyond take the constant
    uint32_t ul_ConstantColour = 0xFFFFFFFFu;
    uint32_t ul_ColourXor = 0;
    uint32_t ul_DisplayFlags = 0;  // 0x2 UVs by vertex, 0x10 face-mapped, 0x2000 UVs in sequence with 0xFF808080
    uint32_t ul_DrawFlags = 0;     // render flags of the texture-stage commit
};

/// Draws the element; 0.
uint32_t PCDRV_l_DrawElementData(const PCR_tdst_ElementData& element, const PCR_tdst_ElementInputs& in);
/// Builds (and without copy draws) the work-area vertices; with copy the
/// result is a heap block of 108 bytes per triangle (the caller's), else null.
uint8_t* PCDRV_BuildElementVertices(const PCR_tdst_ElementData& element, const PCR_tdst_ElementInputs& in,
                                    bool copy, uint32_t* triangles);

/// A sprite list: count 32-bit entries whose low 16 bits index the position
/// array and whose whole word, read as a float, is the sprite's size factor.
struct PCR_tdst_SpriteList
{
    uint32_t ul_Count = 0;
    const uint32_t* pul_Entries = nullptr;
    float f_Size = 1.0f;
    float f_Ratio = 1.0f;
};

/// Camera-facing quads (or points while the vertex-shader state's point-size
/// feature is on); axisX and axisY are the camera's first two axes.
uint32_t PCDRV_l_DrawSpritesData(const PCR_tdst_SpriteList& list, const PCR_tdst_ElementInputs& in,
                                 const float axisX[3], const float axisY[3]);

/// The zig-zag strips between two rows of a grid (the water surface): strip s
/// runs i, k, i + 1, k + 1, ... from the first indices of its first two pairs;
/// only positions and normals are written (colour and UV stay as the buffer
/// holds them). Binds the work-area format and commits the vertex-shader
/// state as the caller left it. Nothing without a strip block or flag bit 0.
uint32_t PCDRV_l_DrawStripsPositionNormal(const PCR_tdst_ElementData& element, const PCR_tdst_ElementInputs& in);
