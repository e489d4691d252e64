#pragma once
// The broad-phase tables of a world: for each of the three axes a list of
// end points (each colliding object's interval ends on that axis) and a pair
// bit matrix over the 1,024 object slots. This module creates, frees and
// resets the tables and inserts or removes one object's end points; the
// sort and the pair bookkeeping that use them belong to the collision passes.

#include <cstdint>

#include "sdk/MATHs/MATHvector.h"

struct OBJ_tdst_GameObject;
struct WOR_tdst_World;

constexpr uint32_t COL_Cul_SAPSlots = 1024;
constexpr uint32_t COL_Cul_SAPEndPoints = 2048;
constexpr uint32_t COL_Cul_SAPPairWords = 16368;  ///< 523,776 bits
constexpr uint32_t COL_Cul_SAPBlockSize = 6152;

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
    const void* p_Source;  ///< the box component (float) or the bounding volume; not owned
    float f_Value;
};

struct COL_tdst_SAPAxis
{
    COL_tdst_SAPEndPoint* pst_EndPoints;  ///< room for COL_Cul_SAPEndPoints
    uint32_t aul_PairBits[COL_Cul_SAPPairWords];
};

struct COL_tdst_SAP
{
    uint16_t uw_EndPointCount;  ///< end points on each axis
    void* p_Block;              ///< 6,152 zeroed bytes for the collision passes
    COL_tdst_SAPAxis* apst_Axes[3];
    OBJ_tdst_GameObject* apst_Slots[COL_Cul_SAPSlots];  ///< slot i: the object whose w_SweepSlot is i
};

/// Gives the world zeroed tables (pst_BroadPhase).
void COL_SAP_CreateTables(WOR_tdst_World* world);
/// Frees the world's tables; null tables: nothing.
void COL_SAP_FreeTables(WOR_tdst_World* world);
/// Empties the tables (no end point, free slots, clear pair bits) and marks
/// the world's collision table changed.
void COL_SAP_ResetTables(WOR_tdst_World* world);

/// Adds the object's box ends (kinds 0x11, 0x12): sources are min's and max's
/// components, values the global translation plus them. Answers 1, or 0 when
/// the tables are full: then nothing is added and the slot stays -1.
int COL_SAP_InsertBoxEnds(COL_tdst_SAP* tables, OBJ_tdst_GameObject* object, const MATH_tdst_Vector* min,
                          const MATH_tdst_Vector* max);
/// Adds the object's sphere ends (kinds 0x9, 0xA) from its bounding volume's
/// centre through the global matrix without scale, minus and plus the radius.
/// Answers 1, or 0 when the tables are full (nothing added).
int COL_SAP_InsertSphereEnds(COL_tdst_SAP* tables, OBJ_tdst_GameObject* object);
/// Adds the object when it has no slot and a slot is free: box ends for a box
/// volume, sphere ends otherwise. Answers 1 when added.
int COL_SAP_AddObject(OBJ_tdst_GameObject* object, COL_tdst_SAP* tables);
/// Takes the object out of the world's tables: its end points, its pair bits
/// on the three axes and its slot; its w_SweepSlot becomes -1.
void COL_SAP_RemoveObject(OBJ_tdst_GameObject* object, WOR_tdst_World* world);
