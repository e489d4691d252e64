#pragma once
// Light objects (graphic-object type 2), gathering the lights that reach an
// object, the three strongest, vertex lighting into the work area's colours,
// ambient colours by zone and the light-map records and pass.

#include <cstdint>

#include "gfx/GFXobject.h"
#include "sdk/MATHs/MATHmatrix.h"

struct GDI_tdst_DisplayData;
struct GDI_tdst_FogParams;
struct GDI_tdst_LightList;
struct GDI_tdst_StrongestLights;
struct GEO_tdst_Geometry;
struct LOA_tdst_Handle;
struct WOR_tdst_World;

constexpr uint32_t LIGHT_Cul_KindMask = 0xF;
constexpr uint32_t LIGHT_Cul_Omni = 0;
constexpr uint32_t LIGHT_Cul_Directional = 1;
constexpr uint32_t LIGHT_Cul_Spot = 2;
constexpr uint32_t LIGHT_Cul_FogZone = 3;
constexpr uint32_t LIGHT_Cul_NoNormal = 0x10;
constexpr uint32_t LIGHT_Cul_Negative = 0x80;
constexpr uint32_t LIGHT_Cul_InList = 0x200;
constexpr uint32_t LIGHT_Cul_DistanceLit = 0x2000;
constexpr uint32_t LIGHT_Cul_InsideZones = 0x8000;
constexpr uint32_t LIGHT_Cul_ExcludesOutside = 0x400000;

/// Up to 8 occluders of a fog-zone light: handles and points.
constexpr uint32_t LIGHT_Cul_ListCapacity = 8;
struct LIGHT_tdst_Occluders
{
    uint32_t ul_Count;
    uint32_t aul_Handles[LIGHT_Cul_ListCapacity];
    MATH_tdst_Vector ast_Points[LIGHT_Cul_ListCapacity];
};
struct LIGHT_tdst_Matrices
{
    MATH_tdst_Matrix ast_Matrices[LIGHT_Cul_ListCapacity];
    MATH_tdst_Vector ast_Points[LIGHT_Cul_ListCapacity][2];
    uint32_t ul_Count;
};

struct LIGHT_tdst_Light
{
    GFX_tdst_Object st_Header;
    uint32_t ul_Flags;  ///< bits 0-3: kind (0 omni, 1 directional, 2 spot, 3 fog zone)
    uint32_t ul_Colour;  ///< 0x00BBGGRR
    float f_Near;
    float f_Far;  ///< radius of an omni light
    float f_Value3;  ///< spot inner cone value
    float f_Value4;  ///< spot outer cone value
    float f_Value5;
    uint8_t uc_FogIndex;
    uint8_t uc_Options;
    LIGHT_tdst_Occluders* pst_Occluders;  ///< fog-zone lights; owned, or null
    LIGHT_tdst_Matrices* pst_Matrices;    ///< fog-zone lights; owned, or null
};

GFX_tdst_Object* LIGHT_Create(uint32_t type);
GFX_tdst_Object* LIGHT_Load(GFX_tdst_Object* header, OBJ_tdst_LoadCursor* cursor, uint32_t worldContext,
                            uint32_t version);
int32_t LIGHT_Release(GFX_tdst_Object* light);
int32_t LIGHT_SelectForDisplay(OBJ_tdst_Visual* visual, GFX_tdst_Object** out);
/// The light graphic object a game object shows, or null.
LIGHT_tdst_Light* LIGHT_pst_OfObject(OBJ_tdst_GameObject* object);
OBJ_tdst_GameObject* LIGHT_GetLightOfKind(OBJ_tdst_GameObject* object, uint32_t kind);

void GDI_LightList_Clear(GDI_tdst_LightList* list);
void GDI_LightList_Add(GDI_tdst_LightList* list, OBJ_tdst_GameObject* light);

/// Gathers at most 32 lights of list reaching object (channel bits of mask
/// excluded) with their weights; answers the count.
int32_t LIGHT_GatherLights(GDI_tdst_LightList* list, OBJ_tdst_GameObject* object, OBJ_tdst_GameObject** lights,
                           float* weights, uint32_t mask, const MATH_tdst_Vector* position, float radius);
/// The three greatest weights, the earlier on ties; answers the count.
int32_t LIGHT_PickStrongest(OBJ_tdst_GameObject** lights, float* weights, int32_t count,
                            OBJ_tdst_GameObject** out, float* outWeights);
void LIGHT_SelectStrongest(GDI_tdst_LightList* list, OBJ_tdst_GameObject* object, GDI_tdst_StrongestLights* out,
                           const MATH_tdst_Vector* position);

/// Ambient transition state: from previous to target over 2 units of travel.
struct LIGHT_tdst_Ambient
{
    MATH_tdst_Vector st_Position;  ///< where the last change started
    uint32_t ul_Current;
    uint32_t ul_Target;
    uint32_t ul_Previous;
    uint8_t uc_Flags;  ///< LIGHT_Cuc_Ambient*
};
constexpr uint8_t LIGHT_Cuc_AmbientExcludes = 0x1;      ///< the current zone excludes outside lights
constexpr uint8_t LIGHT_Cuc_AmbientExcludedBefore = 0x2;  ///< the previous zone's value of that flag
constexpr uint8_t LIGHT_Cuc_AmbientUninitialised = 0x8;
constexpr uint8_t LIGHT_Cuc_AmbientTransition = 0x40;
/// Moves the state towards target; a change of target or of the zone flag
/// starts a transition at position.
void LIGHT_UpdateAmbient(LIGHT_tdst_Ambient* state, uint32_t target, bool excludes, const MATH_tdst_Vector* position);
/// Progress of a running transition at position (1 when none runs).
float LIGHT_f_AmbientFactor(const LIGHT_tdst_Ambient* state, const MATH_tdst_Vector* position);
/// The zone object of an object in the world: the other party of its
/// collision reports with zone masks 64, else 128, tried on the object and
/// then on the main actor it hangs under; null when none.
OBJ_tdst_GameObject* LIGHT_FindZoneObject(OBJ_tdst_GameObject* object, WOR_tdst_World* world);
/// The object's ambient colour: the colour of its zone's ambient light (a
/// light object), reached over a transition; zoneObject receives the zone
/// object (or null).
uint32_t LIGHT_ComputeAmbient(OBJ_tdst_GameObject* object, LIGHT_tdst_Ambient* state,
                              OBJ_tdst_GameObject** zoneObject);
/// The same with the ambient state kept in the visual.
uint32_t LIGHT_ComputeAmbient(OBJ_tdst_GameObject* object, OBJ_tdst_Visual* visual,
                              OBJ_tdst_GameObject** zoneObject = nullptr);

/// Lights the geometry's points into the work area's lit colours (at most
/// 15,000 points): with the light set of the display's lighting source when
/// one is set (fade levels and a rim light when it fades), else with the
/// display's strongest lights.
void LIGHT_LightVertices(GDI_tdst_DisplayData* display, OBJ_tdst_GameObject* object, GEO_tdst_Geometry* geometry);
void LIGHT_FinishColours(GDI_tdst_DisplayData* display, GEO_tdst_Geometry* geometry, int32_t count);
constexpr int32_t LIGHT_Cl_MaxLitPoints = 15000;

// Light maps.
struct LIGHT_tdst_LightMap
{
    uint32_t ul_Key;
    int16_t w_Texture;
    uint16_t uw_RefCount;
    LIGHT_tdst_LightMap* pst_Next;
};
LIGHT_tdst_LightMap* LIGHT_GetLightMap(uint32_t key, bool create, bool addReference, bool noTexture);
/// The fog record an object is drawn with: the world display pass's zone
/// record of its fog light (its colour black with blackOwn, as the light-map
/// pass asks, so that thick fog leaves what lies below unchanged), else the
/// current zone's record; false when there is neither.
bool LIGHT_ZoneFog(const OBJ_tdst_Visual* v, bool blackOwn, GDI_tdst_FogParams* out);
void LIGHT_QueueLightMap(OBJ_tdst_GameObject* object);
void LIGHT_DrawLightMaps();

/// Light set of an animated object: up to 3 lights fading in and out. Each
/// light is held through a loader handle, which forgets removed objects.
struct LIGHT_tdst_LightSet
{
    OBJ_tdst_GameObject* apst_Lights[3];
    LOA_tdst_Handle* apst_Handles[3];
    uint8_t auc_State[3];  ///< 0 fading in, 1 fading out, 2 on
    float af_Level[3];     ///< 0 to 1
    uint16_t uw_Count;
    uint8_t uc_Flags;  ///< 0x1 initialised, 0x2 fades in use, 0x4 static
    MATH_tdst_Vector st_Position;  ///< where a static set was computed
    uint32_t ul_PreparedFrame;     ///< display frame counter + 1 of the last preparation
    LIGHT_tdst_Ambient st_Ambient;  ///< the animated object's ambient state
};
constexpr uint8_t LIGHT_Cuc_SetInitialised = 0x1;
constexpr uint8_t LIGHT_Cuc_SetFades = 0x2;
constexpr uint8_t LIGHT_Cuc_SetStatic = 0x4;

/// Advances the fades by 0.05 and drops finished lights and lights whose
/// weight (by slot) is 0 or whose object is gone.
void LIGHT_FadeLightSet(LIGHT_tdst_LightSet* set, const float* weights);
/// Gathers, keeps the 3 strongest and fades the set towards them.
void LIGHT_UpdateLightSet(GDI_tdst_LightList* list, OBJ_tdst_GameObject* object, LIGHT_tdst_LightSet* set,
                          uint32_t mask, const MATH_tdst_Vector* position, float radius);
/// A static set whose object has moved more than 10 units from where it was
/// computed becomes a fading set with its lights on; answers true then.
bool LIGHT_ReleaseStaticSet(LIGHT_tdst_LightSet* set, const MATH_tdst_Vector* position);
/// Releases the set's handles and frees it (null ignored).
void LIGHT_FreeLightSet(LIGHT_tdst_LightSet* set);
/// The light set of an animated object (its animation record), or null.
LIGHT_tdst_LightSet* LIGHT_pst_GetLightSet(OBJ_tdst_GameObject* object);
/// Prepares an animated object's light set for the current frame (see the
/// geometry render): shared from its zone object's set when that one is
/// ready; else static where it stands until it moves 10 units, fading from
/// the start for an object carried by a father, the fading update weighing
/// lights by the eye's distance to the object's box. Answers the set, or null
/// for an object without animation data.
LIGHT_tdst_LightSet* LIGHT_PrepareLightSet(OBJ_tdst_GameObject* object);
/// True when the object's set was prepared in the display's current frame.
bool LIGHT_b_LightSetPrepared(OBJ_tdst_GameObject* object);

/// The sum, saturated, of start and every light of the display's list at
/// point (channels of mask excluded); directional and distance-lit omni
/// lights only when outside lights are allowed and they lack 0x8000.
uint32_t LIGHT_LightPoint(const MATH_tdst_Vector* point, uint32_t start, bool outsideLights, uint32_t mask);
/// The object's bounding volume as a world box; false without one or with
/// an empty one.
bool LIGHT_GetWorldBox(OBJ_tdst_GameObject* object, MATH_tdst_Vector* min, MATH_tdst_Vector* max);
/// Depth along the unit view axis at which the line of sight from the eye to
/// the object's position enters its box (0 when it does not).
float LIGHT_RayDepth(const MATH_tdst_Vector* eye, const MATH_tdst_Vector* viewAxis, OBJ_tdst_GameObject* object);
/// Distance from the eye at which a ray cast from 1,000 units ahead of the
/// eye back towards it meets the object's box (1,000 when it does not).
float LIGHT_ReverseRayDistance(const MATH_tdst_Vector* eye, const MATH_tdst_Vector* viewAxis,
                               OBJ_tdst_GameObject* object);
/// Rim light colour of objects lit through a fading light set.
constexpr uint32_t LIGHT_Cul_RimColour = 0x40404040;

/// The geometry a graphic object draws: itself for types 1 and 12, the first
/// level of a level of detail; null otherwise.
GFX_tdst_Object* GFX_GetDrawableGeometry(GFX_tdst_Object* object);
/// For each bone of the geometry's skin block, from the last to the first,
/// the bone's current matrix combined with its reference matrix, written at
/// the bone's index (below capacity); the identity for missing bones.
void LIGHT_ComputeBoneMatrices(OBJ_tdst_GameObject* object, GEO_tdst_Geometry* geometry, MATH_tdst_Matrix* out,
                               uint32_t capacity);
