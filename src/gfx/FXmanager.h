#pragma once
// Special effects: small script-driven visual effects that live in a world's
// three effect lists (object, screen and late) and are drawn every frame. A
// node holds the common state (type, flags, id, time to live, owner,
// material, the target pairs scripts give it) and a payload whose layout
// belongs to its type; the operations of each type are registered in
// FX_gapst_TypeOps (FXtypes.h). Ids are unique within a world's lists and
// every list is kept in strictly descending id order. The manager also owns
// the work geometry through which effects, text objects, depth lists and
// particles draw their triangles.

#include <cstdint>

#include "sdk/MATHs/MATHvector.h"

struct OBJ_tdst_GameObject;
struct GFX_tdst_Object;
struct GEO_tdst_Geometry;
struct WOR_tdst_World;
struct GDI_tdst_DisplayData;

/// Target pairs a script gives an effect; no effect type reads them yet.
constexpr int32_t FX_Cl_MaxTargets = 16;
struct FX_tdst_Target
{
    OBJ_tdst_GameObject* pst_Object;  ///< not owned
    int32_t l_Value;
};
struct FX_tdst_TargetList
{
    int32_t l_Count;
    FX_tdst_Target ast_Targets[FX_Cl_MaxTargets];
};

struct FX_tdst_Effect
{
    uint8_t uc_Type;       ///< 1..26
    uint16_t uw_Flags;     ///< FX_Cuw_*
    uint16_t uw_Id;
    void* p_Data;          ///< payload; owned, from the default allocator
    GFX_tdst_Object* pst_Material;  ///< not owned; null at creation
    OBJ_tdst_GameObject* pst_Owner; ///< not owned; may be null
    FX_tdst_Effect* pst_Next;
    float f_TimeLeft;      ///< seconds; FX_Cf_Forever until deleted
    FX_tdst_TargetList* pst_Targets;  ///< owned; null until a target is given
};

constexpr uint16_t FX_Cuw_Visible = 0x0001;
constexpr uint16_t FX_Cuw_DepthA = 0x0002;
constexpr uint16_t FX_Cuw_DepthB = 0x0004;
constexpr uint16_t FX_Cuw_AutoDelete = 0x0008;
constexpr uint16_t FX_Cuw_Finished = 0x0080;
constexpr uint16_t FX_Cuw_RelativeToOwner = 0x0100;
constexpr uint16_t FX_Cuw_ScreenPosition = 0x0200;

/// 3.4028220e38 (bits 0x7F7FFFF8): lives until deleted.
extern const float FX_Cf_Forever;

/// Index of the lists in WOR_tdst_World::apst_EffectLists.
constexpr int FX_Cl_ObjectList = 0;  ///< ids 1024..2047, drawn with mode 0
constexpr int FX_Cl_ScreenList = 1;  ///< ids 0..1023, drawn with mode 1
constexpr int FX_Cl_LateList = 2;    ///< ids 2048 and up, drawn with mode 2

constexpr uint16_t FX_Cuw_ObjectIdBase = 1024;
constexpr uint16_t FX_Cuw_UpperIdBase = 2048;
extern uint16_t FX_guw_NextObjectId;
extern uint16_t FX_guw_NextUpperId;

/// Shared work state.
struct FX_tdst_Work
{
    uint32_t aul_TriangleCapacity[64];
    uint32_t ul_ElementCapacity;
    uint32_t ul_UVCapacity;
    uint32_t ul_VertexCapacity;
    FX_tdst_Effect* pst_LastEffect;   ///< last-found effect (lookup cache)
    FX_tdst_Effect** ppst_CurrentList; ///< list being drawn by FX_RenderList
    OBJ_tdst_GameObject* pst_WorkObject;
    GEO_tdst_Geometry* pst_WorkGeometry;
    uint32_t ul_ColourCapacity;
    uint32_t* pul_Colors;  ///< {count, colours}; owned
    uint32_t ul_SavedGeometryWord;
};
extern FX_tdst_Work FX_gst_Work;

/// The list a script id belongs to: 0..1023 screen, 1024..2047 object, the rest late.
inline int FX_l_ListOfId(int32_t id)
{
    return id < 1024 ? FX_Cl_ScreenList : id < 2048 ? FX_Cl_ObjectList : FX_Cl_LateList;
}

// Creation: the new id, or -1.
/// Id from the object counter, which stays inside 1024..2047 and passes over ids in use.
int32_t FX_CreateEffect(FX_tdst_Effect** list, int32_t type, OBJ_tdst_GameObject* owner);
/// Id from the upper counter (2048 and up, wrapping to 2048), passing over ids in use.
int32_t FX_CreateEffectUpper(FX_tdst_Effect** list, int32_t type, OBJ_tdst_GameObject* owner);
/// The caller's id: below 1024 and not in the list.
int32_t FX_CreateEffectWithId(FX_tdst_Effect** list, int32_t type, int32_t id, OBJ_tdst_GameObject* owner);

// Lookup and control.
FX_tdst_Effect* FX_FindEffect(FX_tdst_Effect** list, int32_t id);
void FX_SelectEffect(FX_tdst_Effect* first, int32_t id);
FX_tdst_Effect* FX_SetEffectFlag(FX_tdst_Effect* first, int32_t id, int32_t bit, bool set);
void FX_SetEffectMaterial(FX_tdst_Effect* first, int32_t id, GFX_tdst_Object* material);
float FX_GetEffectFloat(FX_tdst_Effect* first, int32_t id, int32_t param);
FX_tdst_Effect* FX_SetEffectFloat(FX_tdst_Effect* first, int32_t id, int32_t param, float value);
int32_t FX_GetEffectInt(FX_tdst_Effect* first, int32_t id, int32_t param);
void FX_SetEffectInt(FX_tdst_Effect* first, int32_t id, int32_t param, int32_t value);
MATH_tdst_Vector* FX_GetEffectVector(FX_tdst_Effect* first, int32_t id, int32_t param);
void FX_SetEffectVector(FX_tdst_Effect* first, int32_t id, int32_t param, const MATH_tdst_Vector* value);
void FX_SetEffectObject(FX_tdst_Effect* first, int32_t id, int32_t param, OBJ_tdst_GameObject* object);
/// The effect's target list: mode 0 makes (object, value) the first pair
/// (the count becomes at least 1), mode 1 appends it while fewer than 16 are
/// held, mode -1 removes the first pair of the object (the last pair takes
/// its place); other modes and unknown ids change nothing.
void FX_SetTargetList(FX_tdst_Effect** list, int32_t id, OBJ_tdst_GameObject* object, int32_t mode, int32_t value);
/// 1 when the effect fades out by itself, 0 when it was deleted (or null).
int32_t FX_KillEffect(FX_tdst_Effect** list, FX_tdst_Effect* node);
/// Unlinks and frees the node of that id; clears the last-found cache. Answers null.
FX_tdst_Effect* FX_DestroyEffect(FX_tdst_Effect** list, int32_t id);
/// Frees every node; mode 20 keeps nodes whose owner is not deactivated. Answers null.
FX_tdst_Effect* FX_DestroyAll(FX_tdst_Effect** list, int mode);
void FX_FreeEffect(FX_tdst_Effect* node);
void FX_InvalidateMapPalettes(FX_tdst_Effect* first);
/// The three lists of a world (called when the world is attached to a display).
void FX_InvalidateMapPalettes(WOR_tdst_World* world);
int32_t FX_QueryReserved(int32_t number, int32_t a, int32_t b, int32_t c);

// Per-frame drawing on GDI_gpst_CurrentDisplay.
void FX_RenderList(FX_tdst_Effect** list, int mode);
void FX_RenderOverlayList(FX_tdst_Effect* first);
/// End of a display: the overlay part of the world's object list.
void FX_DrawOverlay(GDI_tdst_DisplayData* display, WOR_tdst_World* world);

// Work geometry.
void FX_WorkGeometry_Reserve(uint32_t vertices, uint32_t uvs, uint32_t elements, uint32_t triangles, bool colours);
void FX_WorkGeometry_ReserveSingle(uint32_t vertices, uint32_t uvs, uint32_t triangles, bool colours);
void FX_WorkGeometry_SetElementTriangles(uint32_t element, uint32_t triangles);
void FX_Close();

// Vector helpers of the effects.
MATH_tdst_Vector* MATH_SetNormVector(MATH_tdst_Vector* destination, const MATH_tdst_Vector* source, float length);
bool MATH_b_NullVector(const MATH_tdst_Vector* vector);
