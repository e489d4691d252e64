#pragma once
// The world display pass: for every view of a world attached to a display it
// places the camera, prepares culling, chooses and blends the fog zones,
// decides visibility and level of detail, draws the objects in the sorted
// list's order, then the effects, shadows, depth lists and post effects.

#include <cstdint>

struct WOR_tdst_World;
struct WOR_tdst_View;
struct GDI_tdst_DisplayData;
struct OBJ_tdst_GameObject;
struct ARR_tdst_ListNode;

/// A fog zone's record, read by lighting and geometry while drawing.
struct WOR_tdst_FogZone
{
    uint8_t uc_First;  ///< 0
    uint8_t uc_Kind;   ///< 1; 5 for a zone that is never blended
    float f_Near;
    float f_Far;
    uint32_t ul_Colour;
    float f_Density;
    float f_Volume;  ///< product of the zone box's three extents
    OBJ_tdst_GameObject* pst_Object;
};
constexpr int32_t WOR_Cl_MaxFogZones = 16;
extern WOR_tdst_FogZone WOR_gast_FogZones[WOR_Cl_MaxFogZones];
extern int32_t WOR_gl_FogZoneCount;
extern int32_t WOR_gl_CurrentFogZone;  ///< -1 none

/// Display values of the level-of-detail byte.
extern float WOR_gf_LODDistance;
extern float WOR_gf_LODFactor;

void WOR_World_Display(WOR_tdst_World* world, GDI_tdst_DisplayData* display);
void WOR_View_ApplyCamera(WOR_tdst_View* view);
/// Driver request of that number on the display (31, 32 around the world display, 35 after a list load).
void GDI_DriverRequest(GDI_tdst_DisplayData* display, uint32_t request);
void WOR_World_ComputeVisibility(WOR_tdst_World* world, GDI_tdst_DisplayData* display);
void WOR_World_DrawObjects(WOR_tdst_World* world, GDI_tdst_DisplayData* display);
uint8_t WOR_Object_ComputeLOD(OBJ_tdst_GameObject* object, WOR_tdst_View* view, float squaredDistance);
/// Draws the bones of an animated object without a visual of its own: each
/// bone's level of detail from its distance to the camera; bones with a
/// visual that are not kept out of the display tables are drawn (a skinned
/// bone, with more than one additional matrix, at the owner's matrix; the
/// others only while the owner is linked).
void OBJ_PrepareSkeletonDisplay(OBJ_tdst_GameObject* object);
/// -1, 0, 1: the draw order of the world's sorted list.
int WOR_SortedList_Compare(OBJ_tdst_GameObject* a, OBJ_tdst_GameObject* b);
/// The sorted list's node compare (new node against an existing one).
int WOR_SortedList_NodeCompare(const ARR_tdst_ListNode* added, const ARR_tdst_ListNode* existing);
/// The pass class of a geometry object (0..5; lower draws first).
int WOR_SortedList_PassClass(OBJ_tdst_GameObject* object);

/// The AI's duplicate-hiding switch: while set, duplicates (control flag
/// 0x20000) are neither shown nor used as lights.
extern int32_t AI_gb_HideDuplicates;
