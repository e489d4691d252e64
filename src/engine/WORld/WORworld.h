#pragma once
// The world record and the world globals that object membership uses. A
// world holds its objects in an object table and, once fully initialised,
// in the active and display tables through which the engine passes walk.

#include <cstdint>

#include "collision/COLlineevent.h"
#include "collision/COLstruct.h"
#include "engine/WORld/WORtables.h"
#include "sdk/ARRays/ARRlist.h"
#include "sdk/ARRays/ARRtable.h"
#include "sdk/MATHs/MATHmatrix.h"

struct COL_tdst_SAP;
struct OBJ_tdst_GameObject;

/// {array of network pointers, count}.
struct WOR_tdst_Networks
{
    void** ppst_Networks;
    uint32_t ul_Count;
};

struct WOR_tdst_World
{
    uint32_t ul_ObjectCapacity;
    uint32_t ul_NbViews;
    int32_t b_ObjectTablesChanged;     ///< set when an AI object enters the AI table
    int32_t b_CollisionTableChanged;
    ARR_tdst_PtrValueTable st_AllWorldObjects;  ///< {object, flags}
    COL_tdst_SAP* pst_BroadPhase;  ///< broad-phase tables of a fully initialised world, or null
    void* pst_Views;
    void* pst_CurrentView;
    ARR_tdst_List st_DisplayList;          ///< linked objects in draw order
    ARR_tdst_PtrValueTable st_ActiveObjects;
    ARR_tdst_PtrValueTable st_LightTable;
    ARR_tdst_PtrValueTable st_ThirdTable;  ///< linked objects with identity 0x40000000
    WOR_tdst_EngineTables st_EngineTables;
    uint32_t ul_FileValue;
    WOR_tdst_Networks* pst_Networks;
    char asz_Name[60];
    void* pst_AllGrids;
    MATH_tdst_Matrix st_Matrix;
    /// The frame's collision reports (COL_Cul_MaxReports, allocated with a
    /// full world) and how many are filled.
    COL_tdst_Report* pst_CollisionReports;
    uint32_t ul_NbReports;
    /// Objects a ray cast passed through on request (status 0x1000000); the
    /// 17th and later overwrite the last entry.
    OBJ_tdst_GameObject* apst_PassedThrough[COL_Cul_MaxPassedThrough];
    uint32_t ul_NbPassedThrough;
    COL_tdst_RayHit st_LastRayHit;
    /// Pass counters; their parity says which value of a pass stamp means
    /// done: [0] stamp 0x20, [1] the dynamics pass (0x40), [2] the hierarchy
    /// pass (0x80).
    uint32_t aul_FrameCounters[3];
    /// Effect lists: object (ids 1024..2047), screen (0..1023), late (2048 and up).
    struct FX_tdst_Effect* apst_EffectLists[3];
    uint32_t ul_ByteValue;                ///< 0..255 from the world file
    uint32_t ul_NbPortals;              ///< entries of dpst_Portals
    struct WOR_tdst_Portal** dpst_Portals;  ///< owned portals (WORportal.h); null when none
    struct WOR_tdst_KeyList* pst_KeyList; ///< owned; sorted keys named by the file
    uint32_t ul_OwnKey;                   ///< content key the world was read from
    uint32_t ul_TextBankKey;              ///< -1: none
    void* pst_CollisionWork;
    /// Keys of content whose readers are not part of the engine core: the
    /// grid group and the network list named by the world file (-1: none).
    uint32_t ul_GridKey;
    uint32_t ul_NetworkKey;
    uint32_t ul_BackgroundColour;  ///< 0xAABBGGRR; the display clears to it at each frame start
    /// Sector object list (MDF_tdst_SectorObjectList), built on first use by
    /// sector visibility; null until then.
    void* pst_SectorObjects;
    /// The line-event lists 0 and 1 that the shape queries fill.
    COL_tdst_LineEventList ast_LineEventLists[COL_Cul_LineEventLists];
    /// Game-time marker of the world's scripts; every rewind step clears it.
    float f_TimeMarker;
};

/// {u32 count, u32 keys[count]}, keys ascending.
struct WOR_tdst_KeyList
{
    uint32_t ul_Count;
    uint32_t* pul_Keys;
};

/// One view of a world.
struct WOR_tdst_View
{
    MATH_tdst_Matrix st_Matrix;
    MATH_tdst_Matrix st_Matrix2;
    struct OBJ_tdst_GameObject* pst_CameraObject;
    uint8_t uc_Flags;  ///< bit 0 in use; bit 1 set by every reinitialisation
    void* pst_Display;
    float f_ViewValue;
    float af_Viewport[4];
    void (*pfn_Update)(WOR_tdst_View* view);
};

/// The world table and the global AI instance.
struct WOR_tdst_AllWorlds
{
    void* pst_GlobalAI;
    ARR_tdst_PtrValueTable st_Worlds;  ///< {world, flags}; bit 0 active
    uint8_t uc_PendingChange;          ///< 255 nothing, 254 restart the world set
};
constexpr uint32_t WOR_Cul_WorldActive = 1;
constexpr uint32_t WOR_Cul_SuperWorldCapacity = 4000;
constexpr uint32_t WOR_Cul_WorldVersion = 3;

extern WOR_tdst_AllWorlds WOR_gst_AllWorlds;
extern WOR_tdst_World* WOR_gpst_ActiveWorld;
/// The world whose file was read last; object readers use it.
extern WOR_tdst_World* WOR_gpst_LoadingWorld;
/// Grows by one at every world-list load and by two at every engine reset.
extern uint32_t WOR_gul_LoadGeneration;
extern int32_t WOR_gi_SuperWorldCount;
extern int32_t WOR_gb_ReinitRunning;
extern int32_t WOR_gb_ClosingWorld;
/// Text bank named by the last world file read (-1 none).
extern uint32_t WOR_gul_TextBankKey;
/// The display views are created for; null while no display exists.
extern void* WOR_gpst_MainDisplay;

/// Zeroes the world set and creates the world table (capacity 4, threshold 0.1).
void WOR_AllWorlds_Init();
/// Closes the super world, clears the active world, pending change 254, frees
/// the world table.
void WOR_AllWorlds_Close();
/// A zeroed world from the engine's default allocator.
WOR_tdst_World* WOR_World_Alloc();
/// Creates the object table with capacity and one view; full: every other
/// table, the display list, the report array and the broad phase.
void WOR_World_Init(WOR_tdst_World* world, uint32_t capacity, bool full);
/// Frees what the world holds; objects that are not parts of others are
/// removed while dynamic loading is on. Answers 0.
int WOR_World_Close(WOR_tdst_World* world);
/// Close, unregister, free portals and key list, free the record. Answers 0.
int WOR_World_Free(WOR_tdst_World* world);
/// Index of the new (or reused) view. Raises ixo::MemoryException when the
/// view array cannot grow.
uint32_t WOR_AddView(WOR_tdst_World* world);
void WOR_SetViewport(WOR_tdst_View* view, float x, float y, float width, float height);
/// Index of the world in the world table, or -1.
int32_t WOR_GetWorldIndex(WOR_tdst_World* world);
/// First live, active world of the table from entry n on, or null.
WOR_tdst_World* WOR_GetActiveWorldByIndex(int32_t n);
/// Adds the world to the world table with flags 0 unless present.
void WOR_AddToWorldTable(WOR_tdst_World* world);
void WOR_RemoveFromWorldTable(WOR_tdst_World* world);
/// Resets the world's collision reports and refreshes its networks.
void WOR_World_ResetCollision(WOR_tdst_World* world);
/// Resets the world and its objects for a restart (mode 20: only objects
/// whose control flag 0x4000000 is set); answers the sound fade's result, 0
/// for a null world.
int WOR_World_Reinit(WOR_tdst_World* world, int mode);
/// Puts one object back to its starting state for a restart: unless mode is
/// 13 its matrix (the object reset), then its pass stamps, AI, script data,
/// tracks, links, message word, volume, collision, hierarchy, action,
/// dynamics and control flags, in the current world.
void OBJ_Reinit(OBJ_tdst_GameObject* object, int mode);
/// Takes every duplicated object (identity 0x20000) out of the world and
/// destroys it.
void WOR_World_RemoveDuplicates(WOR_tdst_World* world);
/// Unregisters and frees a key list; *list becomes null.
void WOR_FreeKeyList(WOR_tdst_KeyList** list);

/// The super world, or null.
extern WOR_tdst_World* WOR_gpst_SuperWorld;
/// The world being processed by the world call or by a loader.
extern WOR_tdst_World* WOR_gpst_CurrentWorld;
