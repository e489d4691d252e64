#pragma once
// Sweep and prune broad phase of a world. For each of the three axes a list
// of end points (each listed object's interval ends on that axis), kept
// sorted by an insertion sort that moves an end point only past neighbours
// it crosses by more than 0.001, and a pair bit matrix over the 1,024 object
// slots saying which intervals overlapped on that axis at the last sort.
// A pair whose bits are set on all three axes overlaps: the two objects are
// written into each other's overlap list (objects keeping one, status 0x20),
// which the collision pass walks. Lists and bits change only when two end
// points swap, so a frame of coherent motion costs little.

#include <cstdint>

#include "sdk/ARRays/ARRtable.h"
#include "sdk/MATHs/MATHvector.h"

struct OBJ_tdst_GameObject;
struct WOR_tdst_World;

constexpr uint32_t COL_Cul_SAPSlots = 1024;
constexpr uint32_t COL_Cul_SAPEndPoints = 2048;
constexpr uint32_t COL_Cul_SAPPairWords = 16368;  ///< 523,776 bits
/// Adding refuses an object once the lists hold this many end points (512
/// objects), although the tables have room for twice as many.
constexpr uint32_t COL_Cul_SAPAddLimit = 1024;
constexpr float COL_Cf_SAPTolerance = 0.001f;

// End-point kind flags.
enum : uint8_t
{
    COL_C_SAP_Min = 0x1,
    COL_C_SAP_Max = 0x2,
    COL_C_SAP_Sphere = 0x8,
    COL_C_SAP_Box = 0x10,
};

struct COL_tdst_SAPEndPoint
{
    OBJ_tdst_GameObject* pst_Object;  ///< not owned
    int16_t w_Slot;
    uint8_t uc_Flags;
    const void* p_Source;  ///< the box corner's float, or the bounding volume; not owned
    float f_Value;
};

struct COL_tdst_SAPAxis
{
    COL_tdst_SAPEndPoint* pst_EndPoints;  ///< room for COL_Cul_SAPEndPoints
    uint32_t aul_PairBits[COL_Cul_SAPPairWords];
};

/// Scratch of a removal: the objects being removed and the end-point indices
/// found on one axis.
struct COL_tdst_SAPRemoval
{
    uint16_t uw_WritePos;
    uint16_t uw_Count;
    OBJ_tdst_GameObject* apst_Objects[COL_Cul_SAPSlots];
    uint16_t uw_NbIndices;
    uint16_t auw_Indices[COL_Cul_SAPEndPoints + 1];
};

struct COL_tdst_SAP
{
    uint16_t uw_EndPointCount;        ///< end points on each axis
    COL_tdst_SAPRemoval* pst_Removal;
    COL_tdst_SAPAxis* apst_Axes[3];   ///< x, y, z
    OBJ_tdst_GameObject* apst_Slots[COL_Cul_SAPSlots];  ///< slot i: the object whose w_SweepSlot is i
    uint8_t b_RefusalLogged;          ///< the full lists were reported once
};

/// Gives the world empty tables (pst_BroadPhase).
void COL_SAP_CreateTables(WOR_tdst_World* world);
/// Frees the world's tables; null tables: nothing.
void COL_SAP_FreeTables(WOR_tdst_World* world);
/// Empties the tables (no end point, free slots, clear pair bits) and marks
/// the world's collision table changed.
void COL_SAP_ResetTables(WOR_tdst_World* world);

/// Appends the object's box ends (kinds 0x11, 0x12) unsorted: sources are
/// min's and max's components. Answers 1, or 0 when the tables are full
/// (1,024 objects): then nothing is added and the slot stays -1.
int COL_SAP_InsertBoxEnds(COL_tdst_SAP* tables, OBJ_tdst_GameObject* object, const MATH_tdst_Vector* min,
                          const MATH_tdst_Vector* max);
/// Appends the object's sphere ends (kinds 0x9, 0xA) from its bounding
/// volume. Answers 1, or 0 when the tables are full.
int COL_SAP_InsertSphereEnds(COL_tdst_SAP* tables, OBJ_tdst_GameObject* object);
/// Adds the object (box ends for a box volume, sphere ends otherwise) unless
/// it has a slot or the lists hold COL_Cul_SAPAddLimit end points (the
/// refusal is logged once per world). Callers then sort. Answers 1 when added.
int COL_SAP_AddObject(OBJ_tdst_GameObject* object, COL_tdst_SAP* tables);
/// The same for the world's tables.
int COL_SAP_AddObjectToWorld(OBJ_tdst_GameObject* object, WOR_tdst_World* world);
/// Adds every object of the table with status 0x80 and no slot while the
/// lists hold fewer than COL_Cul_SAPAddLimit end points.
void COL_SAP_AddTable(COL_tdst_SAP* tables, ARR_tdst_PtrValueTable* table);
/// Clears the removal count, then COL_SAP_AddTable.
void COL_SAP_AddActiveObjects(COL_tdst_SAP* tables, ARR_tdst_PtrValueTable* table);
/// Takes the object out of the world's tables: its pair bits (unlinking its
/// overlapping partners), its end points and its slot; its w_SweepSlot
/// becomes -1. An object that is not listed changes nothing.
void COL_SAP_RemoveObject(OBJ_tdst_GameObject* object, WOR_tdst_World* world);

/// Sorts mode 0 x, y, z; 1 x and y; 2 z only; other modes as 0. Answers the
/// last axis sorted (0 for empty lists or null tables).
int COL_SAP_SortAxes(COL_tdst_SAP* tables, int mode);
/// Recomputes one end point's value from its object's matrix and volume.
void COL_SAP_RefreshEndPoint(COL_tdst_SAPEndPoint* endPoint, int axis);
/// Pair bookkeeping when the moving end point passes another on the axis:
/// a minimum passing a maximum starts an overlap, a maximum passing a
/// minimum ends one; on all three axes the objects are linked or unlinked.
void COL_SAP_OnSwap(COL_tdst_SAP* tables, int axis, uint32_t passedSlot, uint32_t movingSlot, bool passedIsMin,
                    bool movingIsMin);
/// Each object enters the other's overlap list (when it keeps one: status
/// 0x20 and a list), once.
void COL_SAP_LinkPair(OBJ_tdst_GameObject* a, OBJ_tdst_GameObject* b);
/// Each object leaves the other's overlap list.
void COL_SAP_UnlinkPair(OBJ_tdst_GameObject* a, OBJ_tdst_GameObject* b);
/// Clears the pair bits of the objects being removed and unlinks them.
void COL_SAP_ClearRemovedPairs(COL_tdst_SAP* tables);
/// Closes the gaps the objects being removed leave on one axis.
void COL_SAP_CompactAxis(COL_tdst_SAP* tables, int axis);
