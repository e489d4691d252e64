#pragma once
// Geometry objects (graphic-object type 1): an indexed mesh of points with
// optional normals and colours, texture coordinates, triangle elements that
// each name a sub-material, optional strips and sprite elements, an optional
// skin block deforming the points by bones, and optional prebuilt renderer
// buffers. Points deformed for a draw (skinning, modifiers) go into the
// display's work area, never into the geometry.

#include <cstdint>

#include "gfx/GFXobject.h"
#include "sdk/MATHs/MATHmatrix.h"

struct GEO_tdst_UV
{
    float fU;
    float fV;
};

/// One triangle: three point indexes, three UV indexes, smoothing and flags.
struct GEO_tdst_Triangle
{
    uint16_t auw_Index[3];
    uint16_t auw_UV[3];
    uint32_t ul_Flags;  ///< -1 in the terminator
};
static_assert(sizeof(GEO_tdst_Triangle) == 16);

/// A point index and a UV index.
struct GEO_tdst_IndexPair
{
    uint16_t uw_Point;
    uint16_t uw_UV;
};

struct GEO_tdst_Strip
{
    uint32_t ul_VertexCount;
    GEO_tdst_IndexPair* pst_Pairs;  ///< into the set's packed pairs
};

struct GEO_tdst_StripSet
{
    uint32_t ul_Word;  ///< as read
    uint32_t ul_StripCount;
    GEO_tdst_Strip* dst_Strips;
    GEO_tdst_IndexPair* dst_Pairs;  ///< the pairs of every strip; owned
    uint32_t aul_Zero[3];
};

/// A renderer object (index or vertex buffer) freed through its release.
struct GEO_tdst_RendererBuffer
{
    uint32_t ul_Count;
    uint32_t ul_Stride;
    void (*pfn_Release)(GEO_tdst_RendererBuffer* buffer);
};

/// One triangle list drawn with one sub-material.
struct GEO_tdst_Element
{
    int32_t l_NbTriangles;
    int32_t l_MaterialId;
    GEO_tdst_Triangle* dst_Triangle;  ///< l_NbTriangles + 1, the last a terminator
    GEO_tdst_StripSet* pst_Strips;    ///< or null
    GEO_tdst_RendererBuffer* pst_IndexBuffer;  ///< or null
};

struct GEO_tdst_SpriteElement
{
    uint32_t ul_VertexCount;
    uint32_t ul_MaterialId;
    GEO_tdst_IndexPair* dst_Pairs;  ///< owned
    uint32_t ul_Size;
    uint32_t ul_Ratio;
};

/// A weight entry: a float whose low 16 bits are the index of the point it moves.
struct GEO_tdst_Weight
{
    float f_Weight;
};
inline uint16_t GEO_uw_WeightPoint(const GEO_tdst_Weight& w)
{
    uint32_t bits;
    __builtin_memcpy(&bits, &w.f_Weight, 4);
    return uint16_t(bits);
}

struct GEO_tdst_Bone
{
    uint16_t uw_BoneIndex;  ///< into the skeleton of the object showing the geometry
    MATH_tdst_Matrix st_Reference;
    uint16_t uw_WeightCount;
    GEO_tdst_Weight* dst_Weights;  ///< uw_WeightCount entries then four zero words
};

struct GEO_tdst_SkinBlock
{
    uint16_t uw_Word;  ///< as read
    uint16_t uw_BoneCount;
    GEO_tdst_Bone** dpst_Bones;
};

/// Records other subsystems attach to a geometry; freed with it.
struct GEO_tdst_AttachedPair
{
    uint32_t ul_Word;
    void* p_Owned;
};
struct GEO_tdst_AttachedEntry
{
    uint32_t ul_Count;
    GEO_tdst_AttachedPair* dst_Pairs;
    uint8_t auc_Rest[16];
};
struct GEO_tdst_AttachedRecords
{
    uint32_t ul_Count;
    GEO_tdst_AttachedEntry* dst_Entries;
};

struct GEO_tdst_Geometry
{
    GFX_tdst_Object st_Header;
    int32_t l_NbPoints;
    MATH_tdst_Vector* dst_Point;
    MATH_tdst_Vector* dst_PointNormal;  ///< or null
    /// Colour block {3 words, u32 count, count colours 0xAABBGGRR}; this
    /// points at the count word; or null.
    uint32_t* dul_PointColors;
    int32_t l_NbUVs;
    GEO_tdst_UV* dst_UV;
    int32_t l_NbElements;
    GEO_tdst_Element* dst_Element;
    GEO_tdst_SkinBlock* pst_SkinBlock;
    uint32_t ul_Flags;  ///< GEO_Cul_Flag_*
    int32_t l_NbSpritesElements;
    GEO_tdst_SpriteElement* dst_SpritesElements;
    GEO_tdst_AttachedRecords* pst_Attached;
    uint32_t ul_RenderFlags;
    uint32_t ul_VertexFormat;  ///< 3 = skinned on the vertex shader
    GEO_tdst_RendererBuffer* pst_VertexBuffer;
    uint32_t ul_NoPrebuilt;  ///< 1 without a prebuilt vertex buffer
    /// Per-element arrays of the modifiers' view of the geometry; owned.
    struct GEO_tdst_ModifierArrays* pst_ModifierArrays;
};

constexpr uint32_t GEO_Cul_Flag_Strips = 0x1;
constexpr uint32_t GEO_Cul_SkinMarker = 0xC0DE2002;
constexpr uint32_t GEO_Cul_VertexFormatSkinned = 3;

/// The colour count of a geometry (0 without colours).
inline uint32_t GEO_ul_ColourCount(const GEO_tdst_Geometry* g)
{
    return g->dul_PointColors ? g->dul_PointColors[0] : 0;
}
inline uint32_t* GEO_pul_Colours(GEO_tdst_Geometry* g)
{
    return g->dul_PointColors ? g->dul_PointColors + 1 : nullptr;
}

// Creation and release.
GEO_tdst_Geometry* GEO_Create(int32_t points, int32_t uvs, int32_t elements, int32_t colours);
void GEO_AllocArrays(GEO_tdst_Geometry* geometry, bool withNormals);
/// The geometry's post-load step of the resource chain, run by the graphic
/// object loader on a new geometry; it has nothing to do.
void GEO_PostLoad(GFX_tdst_Object* geometry, uint32_t a, uint32_t b);
void GEO_AllocElementTriangles(GEO_tdst_Element* element);
void GEO_FreeElement(GEO_tdst_Element* element);
void GEO_FreeContent(GEO_tdst_Geometry* geometry);
int32_t GEO_Release(GFX_tdst_Object* geometry);

// Loading.
GFX_tdst_Object* GEO_ul_Load(GFX_tdst_Object* header, OBJ_tdst_LoadCursor* cursor, uint32_t worldContext,
                             uint32_t version);
/// Render-flags normalisation of a word read from the file.
uint32_t GEO_ul_NormaliseRenderFlags(uint32_t word);
/// Bone matrices the renderer's vertex shaders hold at most.
constexpr int32_t GEO_Cl_MaxShaderBones = 50;
/// Vertex-shader bone capacity of the game settings ((MaxVertexShaderConst -
/// 42) / 3, capability bits 3 to 8), at most GEO_Cl_MaxShaderBones; 0
/// without settings.
int32_t GEO_l_BoneCapacity();
/// Reads the prebuilt buffers of a loaded geometry from cursor.
void GEO_ReadPrebuiltBuffers(GEO_tdst_Geometry* geometry, OBJ_tdst_LoadCursor* cursor);

/// The geometry record of object: an object of the installed geometry type's
/// row (an element set draws through its geometry while that row answers the
/// set's type number); null for anything else.
GEO_tdst_Geometry* GEO_pst_FromObject(GFX_tdst_Object* object);

// The vertex modifiers' view (installed by GEO_InitGeometryType).
struct MDF_tdst_GeometryView;
/// Fills the view when object is a geometry; false otherwise.
bool GEO_GetModifierView(GFX_tdst_Object* object, MDF_tdst_GeometryView* view);
/// A geometry of pointCount points (with normals) and model's elements:
/// triangle counts, material ids and UV indexes copied, point indexes 0; the
/// model's UVs, render flags and flags copied. Null when model is not a
/// geometry or pointCount is outside 0..65535.
GFX_tdst_Object* GEO_CreateForModifier(GFX_tdst_Object* model, int32_t pointCount);
void GEO_FreeModifierArrays(GEO_tdst_Geometry* geometry);

// Display.
int32_t GEO_SelectForDisplay(OBJ_tdst_Visual* visual, GFX_tdst_Object** out);
void GEO_MarkTextures(GFX_tdst_Object* geometry, uint8_t* used, GFX_tdst_Object* material);
void GEO_Render(OBJ_tdst_GameObject* object);
/// Deforms the current points by the skin block (see GEO_Render).
void GEO_Skin(OBJ_tdst_GameObject* object, GEO_tdst_Geometry* geometry);
/// Recomputes the geometry's normals from points.
void GEO_ComputeNormals(GEO_tdst_Geometry* geometry, const MATH_tdst_Vector* points);
struct GEO_tdst_Bone;
/// The bone's reference matrix then its current matrix in the object's
/// skeleton (x column of the reference negated when mirrored); the identity
/// for a missing bone or an index beyond the skeleton.
void GEO_ComputeBoneMatrix(OBJ_tdst_GameObject* object, const GEO_tdst_Bone* bone, bool mirrored,
                           MATH_tdst_Matrix* out);
/// The current matrix of bone index of the object's skeleton; null for a
/// missing bone, and beyond set when the index is past the skeleton.
const MATH_tdst_Matrix* GEO_pst_BoneCurrentMatrix(OBJ_tdst_GameObject* object, uint32_t index, bool* beyond);
