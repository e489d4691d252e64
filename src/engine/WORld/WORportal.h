#pragma once
// Portals: places in a world where the hero passes from one world list to the
// next, and the per-frame step that watches main actor 0, primes the dynamic
// loader with the nearest portal's list, gives the loader its slice and
// switches lists when the hero crosses.

#include <cstdint>

#include "sdk/MATHs/MATHmatrix.h"

struct OBJ_tdst_GameObject;
struct WOR_tdst_World;

/// One portal of a world; from the default allocator, owned by the world's
/// portal array.
struct WOR_tdst_Portal
{
    MATH_tdst_Vector st_Position;      ///< translation of the object's matrix at creation
    MATH_tdst_Vector st_SphereCenter;  ///< bounding-sphere centre in world space
    MATH_tdst_Vector st_Axis;          ///< second axis of the object's matrix; the crossing side is where it points
    float f_SqrRadius;                 ///< bounding-sphere radius squared
    OBJ_tdst_GameObject** dpst_Listeners;  ///< owned copy; told when the portal is crossed
    uint32_t ul_NbListeners;
    OBJ_tdst_GameObject* pst_Object;   ///< the portal's object; not owned
    MATH_tdst_Matrix st_InvMatrix;     ///< inverse of the object's matrix at creation
    MATH_tdst_Vector st_BoxMin;        ///< crossing box in the object's space, y at most -0.1
    MATH_tdst_Vector st_BoxMax;        ///< y at least 2.0
    uint32_t ul_ListKey;               ///< world list the portal leads to
    uint32_t ul_WorldKey;              ///< the hero's owning world after crossing
    uint32_t ul_YieldSwitch;           ///< the loader's next yield switch when the portal primes a load
};

/// The portal whose sphere the hero entered last and that he has not crossed
/// yet; null otherwise. Cleared by the engine reset, by a world-list request
/// and by WOR_UpdatePortals.
extern WOR_tdst_Portal* WOR_gpst_CurrentPortal;

/// Message sent to every listener of a crossed portal, with the list key.
constexpr int32_t WOR_C_PortalCrossedMessage = 206;

/// The portal of object in its owning world, created when it has none. The
/// object must carry a spherical bounding volume (the AI function refuses
/// others); without the second box (identity 0x80000) the crossing box is the
/// stretched empty box. listeners (count entries, may be null for 0) is
/// copied. Returns the portal, existing or new; null when the object has no
/// owning world. Raises ixo::MemoryException ("There is not enough memory!")
/// when the arrays cannot grow.
WOR_tdst_Portal* WOR_AddPortal(OBJ_tdst_GameObject* object, uint32_t worldKey, uint32_t listKey,
                               OBJ_tdst_GameObject* const* listeners, uint32_t listenerCount, uint32_t yieldSwitch);
/// Fills portal from object and the given values; answers portal.
WOR_tdst_Portal* WOR_Portal_Init(WOR_tdst_Portal* portal, OBJ_tdst_GameObject* object, uint32_t worldKey,
                                 uint32_t listKey, OBJ_tdst_GameObject* const* listeners, uint32_t listenerCount,
                                 uint32_t yieldSwitch);
/// Removes and frees object's portal in its owning world; the last portal
/// takes its slot. Nothing when it has none.
void WOR_RemovePortal(OBJ_tdst_GameObject* object);
/// Frees every portal of the world and the array.
void WOR_FreePortals(WOR_tdst_World* world);
/// True when object's position is strictly inside the sphere; the squared
/// distance to the centre goes to *sqrDistance when given.
bool WOR_Portal_IsNear(const WOR_tdst_Portal* portal, OBJ_tdst_GameObject* object, float* sqrDistance);
/// True when object stands on the crossing side and inside the box, or its
/// motion since the previous frame met the portal's plane inside the box.
bool WOR_Portal_IsCrossed(const WOR_tdst_Portal* portal, OBJ_tdst_GameObject* object);
/// Sends every listener the crossed message with the portal's list key.
void WOR_Portal_NotifyObjects(const WOR_tdst_Portal* portal);
/// The per-frame step for object (main actor 0); loaderStep set gives the
/// loader its slice and lets a crossing switch lists.
void WOR_UpdatePortals(OBJ_tdst_GameObject* object, int loaderStep);

/// The position the portal step saw the object at in its last call, kept
/// until the step runs for another object or the load generation changes;
/// false when none is kept for it.
bool WOR_Portal_KeptPosition(OBJ_tdst_GameObject* object, MATH_tdst_Vector* out);

/// What the portal step asks of modules around it. Each slot starts at the
/// module's own entry; the owning module, or a test, may put another there.
/// Slots are never null.
struct WOR_tdst_PortalServices
{
    /// True when the dynamic loader exists.
    bool (*pfn_LoaderExists)();
    /// Sets the loader's requested list key and next yield switch.
    void (*pfn_LoaderRequest)(uint32_t listKey, uint32_t yieldSwitch);
    /// cLoader::RunSlice: the frame's loader slice.
    void (*pfn_LoaderRunSlice)();
    /// cLoader::SwitchToList.
    void (*pfn_LoaderSwitchToList)(uint32_t listKey, int keepOld);
    /// WOR_LoadWorldList: the list loaded at once on this thread.
    void (*pfn_LoadWorldList)(uint32_t listKey);
    /// AI_EvalFunc_MSGSendId2_C (object, kind, message, value).
    void (*pfn_SendMessage)(OBJ_tdst_GameObject* object, int32_t kind, int32_t message, uint32_t value);
    /// The object's position in the previous frame; false when none is kept.
    bool (*pfn_PreviousPosition)(OBJ_tdst_GameObject* object, MATH_tdst_Vector* out);
};
extern WOR_tdst_PortalServices WOR_gst_PortalServices;
/// The slots as they start.
WOR_tdst_PortalServices WOR_PortalServices_Default();

/// Set when the next frame must repeat the previous frame time (owned by the
/// frame timer).
extern int TIM_gb_KeepFrameTime;
