#pragma once
// Sectors and portals. A sector is a world of the loaded set with a box
// placed by an object; a portal is a box placed by an object between two
// sectors. Every frame the display pass asks which sector holds the camera;
// the objects of its neighbouring sectors are hidden (control flag 0x20000,
// which the display pass skips) except those seen through a portal in view,
// each such portal narrowing the camera's side planes to its own outline.

#include <cstdint>

#include "gfx/CAMcamera.h"
#include "sdk/BIGfiles/LOAding/LOAdefs.h"
#include "sdk/MATHs/MATHvector.h"

struct OBJ_tdst_BV;
struct OBJ_tdst_GameObject;
struct WOR_tdst_World;

constexpr uint32_t MDF_C_MaxSectors = 16;
constexpr uint32_t MDF_C_MaxPortals = 64;
constexpr uint32_t MDF_C_MaxSectorLinks = 11;
constexpr uint32_t MDF_C_MaxNeighbourPortals = 8;
constexpr uint32_t MDF_C_MaxSectorObjects = 1023;
/// Control flag of an object hidden by sector visibility.
constexpr uint32_t MDF_C_SectorHidden = 0x00020000;

struct MDF_tdst_SectorEntry
{
    LOA_tdst_Handle* pst_Handle;   ///< handle of the sector's world key
    const OBJ_tdst_BV* pst_BV;     ///< the registering object's bounding volume (its box)
    const MATH_tdst_Vector* pst_Position;  ///< the registering object's translation
    uint8_t uc_LinkCount;
    uint8_t auc_Links[MDF_C_MaxSectorLinks];  ///< indices of the portals touching the sector
};

struct MDF_tdst_PortalEntry
{
    LOA_tdst_Handle* pst_A;
    LOA_tdst_Handle* pst_B;
    const OBJ_tdst_BV* pst_BV;
    const MATH_tdst_Vector* pst_Position;
};

struct MDF_tdst_SectorTable
{
    MDF_tdst_SectorEntry ast_Sectors[MDF_C_MaxSectors];
    uint32_t ul_SectorCount;
    MDF_tdst_PortalEntry ast_Portals[MDF_C_MaxPortals];
    uint32_t ul_PortalCount;
    LOA_tdst_Handle* pst_Current;  ///< sector that held the camera last frame, or null
    CAM_tdst_Camera st_SavedView;
};

/// A sector world's visible or animated objects, kept in the world record.
struct MDF_tdst_SectorObjectList
{
    OBJ_tdst_GameObject** ppst_Objects;
    uint32_t ul_Count;
};

extern MDF_tdst_SectorTable MDF_gst_SectorTable;

void MDF_Sector_Register(uint32_t worldKey, OBJ_tdst_GameObject* object);
void MDF_Portal_Register(uint32_t keyA, uint32_t keyB, OBJ_tdst_GameObject* object);
void MDF_Sector_Unregister(uint32_t worldKey);
void MDF_Portal_Unregister(uint32_t keyA, uint32_t keyB);
void MDF_Sector_RebuildLinks();
/// The per-frame step of the display pass, before objects are drawn.
void MDF_Sector_UpdateVisibility(CAM_tdst_Camera* view, WOR_tdst_World* world);
void MDF_Sector_BuildObjectList(LOA_tdst_Handle* handle);
void MDF_Sector_FreeObjectList(MDF_tdst_SectorObjectList* list);
/// Frees the world's list and clears its field.
void MDF_Sector_FreeWorldObjectList(WOR_tdst_World* world);
void MDF_Sector_UnhideVisible(const MDF_tdst_SectorObjectList* list);
/// Narrows the camera's side planes to the portal box's outline and prepares
/// the culling planes from them; false (planes untouched) when a corner of the
/// box lies outside the camera's forward cone.
bool MDF_Sector_NarrowViewToPortal(const MDF_tdst_PortalEntry* portal, const CAM_tdst_Camera* view);
