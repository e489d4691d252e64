#pragma once
// The world record and the world globals that object membership uses. A
// world holds its objects in an object table and, once fully initialised,
// in the active and display tables through which the engine passes walk.

#include <cstdint>

#include "engine/WORld/WORtables.h"
#include "sdk/ARRays/ARRlist.h"
#include "sdk/ARRays/ARRtable.h"
#include "sdk/MATHs/MATHmatrix.h"

struct COL_tdst_SAP;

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
    void* pst_CollisionReports;
    /// Pass counters; their parity says which value of a pass stamp means
    /// done: [0] stamp 0x20, [1] the dynamics pass (0x40), [2] the hierarchy
    /// pass (0x80).
    uint32_t aul_FrameCounters[3];
    uint32_t ul_NbPortals;              ///< entries of dpst_Portals
    struct WOR_tdst_Portal** dpst_Portals;  ///< owned portals (WORportal.h); null when none
};

/// The super world, or null.
extern WOR_tdst_World* WOR_gpst_SuperWorld;
/// The world being processed by the world call or by a loader.
extern WOR_tdst_World* WOR_gpst_CurrentWorld;
/// Key of the text list named by the last world file read (0xFFFFFFFF none).
extern uint32_t WOR_gul_TextBankKey;
