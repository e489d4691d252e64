#pragma once
// Graphic objects and visuals. Every graphic object (geometry, light,
// material, level of detail, text, particle generator, small kinds) starts
// with the header GFX_tdst_Object and is handled through one table of 14 type
// rows, GFX_gast_ObjectTypes, indexed by type id; a type that installs no
// operation keeps the row's default. Graphic objects are reference-counted:
// the loader creates them with count 0, every holder retains one, and the
// row's release frees the object at the last reference.
//
// A game object shows graphics through its visual (identity 0x4000), which
// names a graphic object and a material; GFX_DisplayObject draws it.

#include <cstdint>

#include "engine/OBJects/OBJloadcursor.h"
#include "sdk/MATHs/MATHmatrix.h"

struct GFX_tdst_ObjectType;
struct OBJ_tdst_GameObject;
struct OBJ_tdst_Visual;
struct GDI_tdst_DisplayData;
struct WOR_tdst_World;

/// The first two fields of every graphic object.
struct GFX_tdst_Object
{
    const GFX_tdst_ObjectType* pst_Type;  ///< the object's row; its first field is the type id
    int32_t l_RefCount;                   ///< 0 on creation
};

constexpr uint32_t GFX_C_Type_Empty = 0;
constexpr uint32_t GFX_C_Type_Geometry = 1;
constexpr uint32_t GFX_C_Type_Light = 2;
constexpr uint32_t GFX_C_Type_MultiMaterial = 4;
constexpr uint32_t GFX_C_Type_Material = 5;
constexpr uint32_t GFX_C_Type_LOD = 8;
constexpr uint32_t GFX_C_Type_Text = 10;
constexpr uint32_t GFX_C_Type_ParticleGenerator = 11;
constexpr uint32_t GFX_C_Type_ElementSet = 12;
constexpr uint32_t GFX_C_Type_TwoTexture = 13;
constexpr uint32_t GFX_C_TypeCount = 14;

/// One row of the type table: the type id and the ten operations.
struct GFX_tdst_ObjectType
{
    uint32_t ul_Type;
    /// A new empty object.
    GFX_tdst_Object* (*pfn_Create)(uint32_t type);
    /// Reads the payload that follows the 8-byte load header; answers the object
    /// (null when the content is bad).
    GFX_tdst_Object* (*pfn_Load)(GFX_tdst_Object* header, OBJ_tdst_LoadCursor* cursor, uint32_t worldContext,
                                 uint32_t version);
    /// A copy, or null when the type cannot be copied.
    GFX_tdst_Object* (*pfn_Duplicate)(GFX_tdst_Object* object);
    /// Drops one reference; frees the object at the last; answers the new count.
    int32_t (*pfn_Release)(GFX_tdst_Object* object);
    /// Sets the used byte of every texture the object draws with; null when none.
    void (*pfn_MarkTextures)(GFX_tdst_Object* object, uint8_t* used, GFX_tdst_Object* material);
    /// Non-zero when the object is to be rendered now; stores the object to render (or null) in out.
    int32_t (*pfn_SelectForDisplay)(OBJ_tdst_Visual* visual, GFX_tdst_Object** out);
    /// Draws the object for the current display; null when the type is never drawn.
    void (*pfn_Render)(OBJ_tdst_GameObject* object);
    GFX_tdst_Object* (*pfn_Retain)(GFX_tdst_Object* object);
    void (*pfn_Reinit)(GFX_tdst_Object* object);
    uint32_t (*pfn_GetMaterialFlags)(GFX_tdst_Object* material, int32_t subMaterial);
};

extern GFX_tdst_ObjectType GFX_gast_ObjectTypes[GFX_C_TypeCount];
/// One past the last row.
extern GFX_tdst_ObjectType* GFX_gpst_ObjectTypesEnd;

inline uint32_t GFX_ul_Type(const GFX_tdst_Object* object)
{
    return object->pst_Type->ul_Type;
}

/// Renderer vertex buffer holding prebuilt vertex colours; shared by
/// reference count, freed through its release operation.
struct GFX_tdst_ColourBuffer
{
    int32_t l_RefCount;
    uint32_t ul_Count;
    uint32_t ul_Stride;
    void (*pfn_Release)(GFX_tdst_ColourBuffer* buffer);
};

/// The graphics part of a game object.
/// What a visual or an animation aims at (looking, aiming, pointing): a
/// target object, a second target and their record. Scripts fill it; a
/// slot the object's data filled stays. Targets are kept as the scripts'
/// object handles, so a removed target reads as none.
struct OBJ_tdst_Target
{
    uint32_t ul_Object;             ///< target object's handle, 0 none
    uint32_t ul_Second;             ///< second target's handle, 0 none
    MATH_tdst_Vector st_First;
    MATH_tdst_Vector st_Second;     ///< three words set together
    /// 0x01, 0x02, 0x04 copied between objects; 0x08 changed since last read;
    /// 0x10 target set by a script; 0x20 second target set by a script;
    /// 0x40 cleared whenever the record is refreshed or its value set.
    uint8_t uc_Flags;
};
constexpr uint8_t OBJ_Cuc_TargetChanged = 0x08;
constexpr uint8_t OBJ_Cuc_TargetByScript = 0x10;
constexpr uint8_t OBJ_Cuc_SecondByScript = 0x20;
constexpr uint8_t OBJ_Cuc_TargetRead = 0x40;
constexpr uint8_t OBJ_Cuc_TargetCopied = 0x01 | 0x02 | 0x04 | OBJ_Cuc_TargetChanged | OBJ_Cuc_TargetRead;

struct OBJ_tdst_Visual
{
    GFX_tdst_Object* pst_GO;        ///< the object drawn; counted reference, or null
    GFX_tdst_Object* pst_Material;  ///< type 4 or 5; counted reference, or null
    uint32_t ul_DrawMask;           ///< 0x0D2255FF on creation
    /// Vertex colour array {u32 n, n colours 0xAABBGGRR}: the object's own
    /// colours per geometry point; owned, or null.
    uint32_t* pul_Values;
    /// Light byte, unused byte, display flags byte, render-list layer (a signed
    /// byte), from the low byte up.
    uint32_t ul_DisplayWord;
    uint32_t aul_InstanceWords[2];  ///< renderer per-instance state; cleared by a copy
    GFX_tdst_ColourBuffer* pst_ColourBuffer;  ///< shared by reference, or null
    void* pst_LightMap;     ///< light-map record; shared by reference, or null
    void* pst_Zone;         ///< sector record the object was last found in
    OBJ_tdst_GameObject* pst_FogLight;  ///< whose light gives this object's fog record
    MATH_tdst_Vector st_AmbientPosition;  ///< where the ambient colour last changed
    uint32_t ul_AmbientCurrent;
    uint32_t ul_AmbientTarget;
    uint32_t ul_AmbientPrevious;
    uint8_t uc_AmbientFlags;  ///< 0x8: not yet initialised (set on creation and reset)
    /// Out flags of the last view test: bit 0 behind the view plane, bit 1 across a side plane.
    uint8_t uc_ClipFlags;
    void* apst_ObjectRefs[2];  ///< game objects the visual names (blocks C and D of its file)
    /// Particle generators (type 11): the object's emitter list; owned, or null.
    struct PGEN_tdst_EmitterList* pst_EmitterList;
    OBJ_tdst_Target st_Target;
};
constexpr uint32_t GFX_Cul_VisualDrawMask = 0x0D2255FF;
constexpr uint8_t GFX_Cuc_AmbientUninitialised = 0x8;

inline int8_t GFX_c_VisualLayer(const OBJ_tdst_Visual* v)
{
    return int8_t(v->ul_DisplayWord >> 24);
}
inline uint8_t GFX_uc_VisualDisplayFlags(const OBJ_tdst_Visual* v)
{
    return uint8_t(v->ul_DisplayWord >> 16);
}

// The table and the shared operations.
void GFX_InitObjectTypes();
GFX_tdst_Object* GFX_Object_Create(uint32_t type);
void GFX_Object_Init(GFX_tdst_Object* object, uint32_t type);
/// The default release: frees the object when the count before the decrement
/// was 1 or less; answers the new count.
int32_t GFX_Object_Release(GFX_tdst_Object* object);
GFX_tdst_Object* GFX_Object_Retain(GFX_tdst_Object* object);
int32_t GFX_Object_SelectDefault(OBJ_tdst_Visual* visual, GFX_tdst_Object** out);
/// Null-safe calls of the object's own row (holders use these).
void GFX_Release(GFX_tdst_Object* object);
GFX_tdst_Object* GFX_Retain(GFX_tdst_Object* object);

/// Reads the 8-byte load header (type id, version); ids of 14 and more give
/// row 0. Answers 8, or 0 when fewer than 8 bytes are left.
uint32_t GFX_Object_ReadHeader(GFX_tdst_Object* header, OBJ_tdst_LoadCursor* cursor, uint32_t* version);
/// Resolver for graphic-object keys (LOA_AddPendingRef).
void* GFX_ul_CallbackLoadObject(uint32_t pos);
/// Size of the data of the graphic object loaded last.
extern uint32_t GFX_gul_LoadedDataSize;

// Visuals.
void GFX_Visual_Copy(const OBJ_tdst_Visual* source, OBJ_tdst_Visual* destination);
void GFX_Visual_FreeExtras(OBJ_tdst_Visual* visual);
/// Reads the colour-buffer block of a game object file: from the file of key
/// outside speed mode, inline at the cursor in speed mode. A size beyond the
/// data, or a vertex count times stride beyond the size, is a content error
/// naming the key (the visual keeps no buffer); answers false then.
bool GFX_Visual_ReadColourBuffer(OBJ_tdst_Visual* visual, OBJ_tdst_LoadCursor* cursor, uint32_t key);

// Drawing and textures.
void GFX_DisplayObject(OBJ_tdst_GameObject* object);
/// Draws the object once through its visual at its current global matrix
/// (the modifiers that draw an object several times call it once per copy).
void OBJ_DrawVisual(OBJ_tdst_GameObject* object);
/// A new byte array of count bytes (allocator 2): 1 for every texture the world uses.
uint8_t* GFX_MarkWorldTextures(GDI_tdst_DisplayData* display, int32_t count, WOR_tdst_World* world);
void GFX_MarkMaterialTextures(GFX_tdst_Object* object, uint8_t* used, GFX_tdst_Object* material);
