#pragma once
// Depth-sorted render lists. Blended objects cannot be drawn in the order the
// display pass visits them, so the geometry render queues them, with a copy
// of their current matrix and draw mask, in one of eight lists; at the end of
// the display pass the lists are flushed, list 7 first, each from far to
// near. A list is 8192 buckets chosen from the float bits of 1 / depth (its
// exponent and top 5 mantissa bits), so queuing is a constant-time push and
// nothing is allocated while drawing: nodes and records come from one static
// pool shared by the lists and reset with them.

#include <cstdint>

#include "sdk/MATHs/MATHmatrix.h"

struct GDI_tdst_DisplayData;
struct OBJ_tdst_GameObject;

constexpr int32_t GDI_Cl_DepthListCount = 8;
constexpr int32_t GDI_Cl_DepthBuckets = 8192;
constexpr int32_t GDI_Cl_DepthNodes = 2047;
constexpr int32_t GDI_Cl_DepthRecords = 512;
/// Node kind of an object record.
constexpr int32_t GDI_Cl_DepthKindObject = 1;

struct GDI_tdst_DepthNode
{
    GDI_tdst_DepthNode* pst_Next;  ///< null, or the node itself, ends the chain
    void* p_Record;                ///< the queued record
    uint32_t ul_DrawMask;
    uint32_t ul_Unused;
};

/// A queued object: the object (null once forgotten) and its matrix.
struct GDI_tdst_DepthRecord
{
    OBJ_tdst_GameObject* pst_Object;
    MATH_tdst_Matrix st_Matrix;
};

struct GDI_tdst_DepthList
{
    int32_t l_Lowest;   ///< lowest used bucket; 8192 when empty
    int32_t l_Highest;  ///< highest used bucket; 0 when empty
    GDI_tdst_DepthNode* apst_Buckets[GDI_Cl_DepthBuckets];
};

struct GDI_tdst_DepthNodePool
{
    GDI_tdst_DepthNode ast_Nodes[GDI_Cl_DepthNodes];
    GDI_tdst_DepthNode* pst_NextNode;
    GDI_tdst_DepthRecord* pst_NextRecord;
    GDI_tdst_DepthRecord ast_Records[GDI_Cl_DepthRecords];
};

extern GDI_tdst_DepthList GDI_gast_DepthLists[GDI_Cl_DepthListCount];
/// Where queuing goes: list 0 after a reset, list 4 between objects.
extern GDI_tdst_DepthList* GDI_gpst_CurrentDepthList;
extern GDI_tdst_DepthNodePool GDI_gst_DepthNodePool;
/// While set, nothing can be queued.
extern bool GDI_gb_DepthListsSuspended;
/// On while the foreground effect pass runs.
extern bool GDI_gb_DepthListsForeground;

void GDI_DepthLists_Init();
void GDI_DepthLists_Reset();
/// A node for key in the current list, or null when refused (pool full,
/// suspended, bucket out of range, negative key of a kind other than 1, or
/// for kind 1 no record left).
GDI_tdst_DepthNode* GDI_DepthList_NewNode(float key, int32_t count, int32_t kind);
/// Queues the object being drawn with the top of the matrix stack, keyed by
/// 1 / its view depth; once per object (per-object flag 0x1000).
void GDI_DepthList_AddElement(GDI_tdst_DisplayData* display, OBJ_tdst_GameObject* object);
/// The same with a given depth: key 1 / depth, 0 for a depth of 0.
void GDI_DepthList_AddElementAt(GDI_tdst_DisplayData* display, OBJ_tdst_GameObject* object, float depth);
/// Every queued record of the object is skipped at the flush.
void GDI_DepthLists_ForgetObject(GDI_tdst_DisplayData* display, OBJ_tdst_GameObject* object);
void GDI_DepthLists_Suspend();
void GDI_DepthLists_Resume();
/// Draws and empties every list, 7 down to 0.
void GDI_DepthLists_Flush();
