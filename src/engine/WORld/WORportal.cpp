// Portals and the per-frame loader step.
//
// A portal belongs to a game object with a bounding sphere. The sphere is the
// approach zone: while main actor 0 stands in it, the dynamic loader is told
// to load the portal's world list in the background, one slice per frame. The
// crossing zone is a box on the far side, held in the portal object's own
// space: the hero has crossed when he stands on the side the object's second
// axis points to and inside the box, or when his motion since the previous
// frame met the portal's plane inside the box (a fast hero may jump over the
// box between two frames). A crossing tells the portal's listeners, switches
// the game to the new list and moves the hero into the portal's world.
//
// Geometry is frozen at creation: a portal whose object moves keeps the place
// where it was made.

#include "engine/WORld/WORportal.h"

#include <cstring>

#include "engine/OBJects/OBJBoundingvolume.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/OBJects/OBJmemory.h"
#include "engine/WORld/WORworld.h"
#include "sdk/BIGfiles/BIGopen.h"
#include "sdk/BIGfiles/LOAding/LOAkeytable.h"
#include "sdk/BIGfiles/LOAding/LOAresolve.h"
#include "sdk/BIGfiles/LOAding/LOAyield.h"

WOR_tdst_Portal* WOR_gpst_CurrentPortal = nullptr;
WOR_tdst_PortalServices WOR_gst_PortalServices = WOR_PortalServices_Default();

namespace
{
constexpr float kBoxFloor = -0.1f;
constexpr float kBoxCeiling = 2.0f;
constexpr float kFarAway = 3.402822e38f;

int32_t FindPortalIndex(const WOR_tdst_World* world, const OBJ_tdst_GameObject* object)
{
    for (uint32_t i = 0; i < world->ul_NbPortals; i++)
        if (world->dpst_Portals[i]->pst_Object == object) return int32_t(i);
    return -1;
}

bool HasPortal(const WOR_tdst_World* world, const WOR_tdst_Portal* portal)
{
    for (uint32_t i = 0; i < world->ul_NbPortals; i++)
        if (world->dpst_Portals[i] == portal) return true;
    return false;
}

void FreePortal(WOR_tdst_Portal* portal)
{
    OBJ_Free(portal->dpst_Listeners);
    OBJ_Free(portal);
}

bool InBox(const WOR_tdst_Portal* portal, const MATH_tdst_Vector* worldPoint)
{
    MATH_tdst_Vector p;
    MATH_TransformPoint(&p, &portal->st_InvMatrix, worldPoint);
    return p.x >= portal->st_BoxMin.x && p.x <= portal->st_BoxMax.x && p.y >= portal->st_BoxMin.y &&
           p.y <= portal->st_BoxMax.y && p.z >= portal->st_BoxMin.z && p.z <= portal->st_BoxMax.z;
}

// The point where the motion from previous to position meets the portal's
// plane, when it does within the motion.
bool SegmentMeetsPlane(const WOR_tdst_Portal* portal, const MATH_tdst_Vector* previous,
                       const MATH_tdst_Vector* position, MATH_tdst_Vector* out)
{
    MATH_tdst_Vector motion, toPlane;
    MATH_SubVector(&motion, position, previous);
    MATH_SubVector(&toPlane, &portal->st_Position, previous);
    float along = MATH_f_DotProduct(&portal->st_Axis, &motion);
    if (along == 0.0f) return false;
    float t = MATH_f_DotProduct(&portal->st_Axis, &toPlane) / along;
    if (!(t >= 0.0f && t <= 1.0f)) return false;
    MATH_AddScaleVector(out, previous, &motion, t);
    return true;
}

bool LoaderRuns()
{
    return ENG_gb_DynamicLoading && WOR_gst_PortalServices.pfn_LoaderExists();
}

// The world loaded from key, or null when the container lacks the key or no
// world is loaded from it.
WOR_tdst_World* LoadedWorld(uint32_t key)
{
    if (key == 0 || key == BIG_C_InvalidKey) return nullptr;
    uint32_t pos = LOA_KeyTable_Search(&BIG_gst.st_KeyTable, key);
    if (pos == LOA_C_NotFound) return nullptr;
    void* address = LOA_FindAddressOfPos(pos);
    return address == LOA_pv_NotFound ? nullptr : static_cast<WOR_tdst_World*>(address);
}

// The nearest portal of the world whose sphere holds the object; the earlier
// one on equal distances.
WOR_tdst_Portal* NearestPortal(const WOR_tdst_World* world, OBJ_tdst_GameObject* object)
{
    WOR_tdst_Portal* nearest = nullptr;
    float best = kFarAway;
    for (uint32_t i = 0; i < world->ul_NbPortals; i++)
    {
        float d = 0.0f;
        if (WOR_Portal_IsNear(world->dpst_Portals[i], object, &d) && d < best)
        {
            best = d;
            nearest = world->dpst_Portals[i];
        }
    }
    return nearest;
}

void CrossPortal(WOR_tdst_Portal* portal, OBJ_tdst_GameObject* object, int loaderStep)
{
    // The switch may free the portal with its world: keep what is needed after it.
    uint32_t worldKey = portal->ul_WorldKey;
    if (loaderStep)
    {
        uint32_t listKey = portal->ul_ListKey;
        WOR_Portal_NotifyObjects(portal);
        if (LoaderRuns())
            WOR_gst_PortalServices.pfn_LoaderSwitchToList(listKey, 1);
        else
            WOR_gst_PortalServices.pfn_LoadWorldList(listKey);
        TIM_gb_KeepFrameTime = 1;
    }
    if (WOR_tdst_World* world = LoadedWorld(worldKey)) object->pst_World = world;
    WOR_gpst_CurrentPortal = nullptr;
}
}  // namespace

WOR_tdst_Portal* WOR_Portal_Init(WOR_tdst_Portal* portal, OBJ_tdst_GameObject* object, uint32_t worldKey,
                                 uint32_t listKey, OBJ_tdst_GameObject* const* listeners, uint32_t listenerCount,
                                 uint32_t yieldSwitch)
{
    const MATH_tdst_Matrix* m = OBJ_pst_GetAbsoluteMatrix(object);
    const OBJ_tdst_BV* bv = object->pst_BV;
    portal->st_Position = m->T;
    MATH_TransformPoint(&portal->st_SphereCenter, m, &bv->st_GMin);
    portal->st_Axis = m->J;
    float radius = OBJ_f_BV_GetRadius(bv);
    portal->f_SqrRadius = radius * radius;
    portal->dpst_Listeners = nullptr;
    if (listenerCount)
    {
        portal->dpst_Listeners =
            static_cast<OBJ_tdst_GameObject**>(OBJ_p_Alloc(uint32_t(listenerCount * sizeof(OBJ_tdst_GameObject*))));
        std::memcpy(portal->dpst_Listeners, listeners, listenerCount * sizeof(OBJ_tdst_GameObject*));
    }
    portal->ul_NbListeners = listenerCount;
    portal->pst_Object = object;
    MATH_InvertMatrix(&portal->st_InvMatrix, m);
    MATH_InitVector(&portal->st_BoxMin, 0.0f, 0.0f, 0.0f);
    MATH_InitVector(&portal->st_BoxMax, 0.0f, 0.0f, 0.0f);
    if (OBJ_b_TestIdentityFlag(object, OBJ_C_IdentityFlag_OBBox))
    {
        portal->st_BoxMin = bv->st_BoxMin;
        portal->st_BoxMax = bv->st_BoxMax;
    }
    if (portal->st_BoxMin.y > kBoxFloor) portal->st_BoxMin.y = kBoxFloor;
    if (portal->st_BoxMax.y < kBoxCeiling) portal->st_BoxMax.y = kBoxCeiling;
    portal->ul_ListKey = listKey;
    portal->ul_WorldKey = worldKey;
    portal->ul_YieldSwitch = yieldSwitch;
    return portal;
}

WOR_tdst_Portal* WOR_AddPortal(OBJ_tdst_GameObject* object, uint32_t worldKey, uint32_t listKey,
                               OBJ_tdst_GameObject* const* listeners, uint32_t listenerCount, uint32_t yieldSwitch)
{
    WOR_tdst_World* world = object->pst_World;
    if (!world) return nullptr;
    int32_t index = FindPortalIndex(world, object);
    if (index >= 0) return world->dpst_Portals[index];
    uint32_t n = world->ul_NbPortals;
    world->dpst_Portals = static_cast<WOR_tdst_Portal**>(OBJ_p_Resize(
        world->dpst_Portals, uint32_t(n * sizeof(WOR_tdst_Portal*)), uint32_t((n + 1) * sizeof(WOR_tdst_Portal*))));
    WOR_tdst_Portal* portal = OBJ_New<WOR_tdst_Portal>();
    WOR_Portal_Init(portal, object, worldKey, listKey, listeners, listenerCount, yieldSwitch);
    world->dpst_Portals[n] = portal;
    world->ul_NbPortals = n + 1;
    return portal;
}

void WOR_RemovePortal(OBJ_tdst_GameObject* object)
{
    WOR_tdst_World* world = object->pst_World;
    if (!world) return;
    int32_t index = FindPortalIndex(world, object);
    if (index < 0) return;
    WOR_tdst_Portal* portal = world->dpst_Portals[index];
    if (WOR_gpst_CurrentPortal == portal) WOR_gpst_CurrentPortal = nullptr;
    FreePortal(portal);
    uint32_t n = world->ul_NbPortals - 1;
    world->dpst_Portals[index] = world->dpst_Portals[n];
    world->ul_NbPortals = n;
    if (n == 0)
    {
        OBJ_Free(world->dpst_Portals);
        world->dpst_Portals = nullptr;
        return;
    }
    world->dpst_Portals = static_cast<WOR_tdst_Portal**>(OBJ_p_Resize(
        world->dpst_Portals, uint32_t((n + 1) * sizeof(WOR_tdst_Portal*)), uint32_t(n * sizeof(WOR_tdst_Portal*))));
}

void WOR_FreePortals(WOR_tdst_World* world)
{
    for (uint32_t i = 0; i < world->ul_NbPortals; i++)
    {
        if (WOR_gpst_CurrentPortal == world->dpst_Portals[i]) WOR_gpst_CurrentPortal = nullptr;
        FreePortal(world->dpst_Portals[i]);
    }
    OBJ_Free(world->dpst_Portals);
    world->dpst_Portals = nullptr;
    world->ul_NbPortals = 0;
}

bool WOR_Portal_IsNear(const WOR_tdst_Portal* portal, OBJ_tdst_GameObject* object, float* sqrDistance)
{
    MATH_tdst_Vector d;
    MATH_SubVector(&d, &OBJ_pst_GetAbsoluteMatrix(object)->T, &portal->st_SphereCenter);
    float sqr = MATH_f_SqrNormVector(&d);
    if (sqrDistance) *sqrDistance = sqr;
    return sqr < portal->f_SqrRadius;
}

bool WOR_Portal_IsCrossed(const WOR_tdst_Portal* portal, OBJ_tdst_GameObject* object)
{
    const MATH_tdst_Vector* position = &OBJ_pst_GetAbsoluteMatrix(object)->T;
    MATH_tdst_Vector d;
    MATH_SubVector(&d, position, &portal->st_Position);
    if (!(MATH_f_DotProduct(&d, &portal->st_Axis) > 0.0f)) return false;
    if (InBox(portal, position)) return true;
    MATH_tdst_Vector previous, meeting;
    if (!WOR_gst_PortalServices.pfn_PreviousPosition(object, &previous)) return false;
    return SegmentMeetsPlane(portal, &previous, position, &meeting) && InBox(portal, &meeting);
}

void WOR_Portal_NotifyObjects(const WOR_tdst_Portal* portal)
{
    for (uint32_t i = 0; i < portal->ul_NbListeners; i++)
        WOR_gst_PortalServices.pfn_SendMessage(portal->dpst_Listeners[i], 2, WOR_C_PortalCrossedMessage,
                                               portal->ul_ListKey);
}

namespace
{
void UpdatePortals(OBJ_tdst_GameObject* object, int loaderStep)
{
    WOR_tdst_World* world = object->pst_World;
    WOR_tdst_Portal* portal = world ? NearestPortal(world, object) : nullptr;
    if (!portal && WOR_gpst_CurrentPortal)
    {
        if (world && HasPortal(world, WOR_gpst_CurrentPortal) && WOR_Portal_IsCrossed(WOR_gpst_CurrentPortal, object))
            portal = WOR_gpst_CurrentPortal;
        else
            WOR_gpst_CurrentPortal = nullptr;
    }
    if (!portal)
    {
        if (LoaderRuns()) WOR_gst_PortalServices.pfn_LoaderRunSlice();
        return;
    }
    if (loaderStep && LoaderRuns())
    {
        WOR_gst_PortalServices.pfn_LoaderRequest(portal->ul_ListKey, portal->ul_YieldSwitch);
        WOR_gst_PortalServices.pfn_LoaderRunSlice();
    }
    if (!WOR_Portal_IsCrossed(portal, object))
    {
        WOR_gpst_CurrentPortal = portal;
        return;
    }
    CrossPortal(portal, object, loaderStep);
}

OBJ_tdst_GameObject* s_pst_KeptObject;
MATH_tdst_Vector s_st_KeptPosition;
uint32_t s_ul_KeptGeneration;
}  // namespace

bool WOR_Portal_KeptPosition(OBJ_tdst_GameObject* object, MATH_tdst_Vector* out)
{
    if (!object || object != s_pst_KeptObject || s_ul_KeptGeneration != WOR_gul_LoadGeneration) return false;
    *out = s_st_KeptPosition;
    return true;
}

void WOR_UpdatePortals(OBJ_tdst_GameObject* object, int loaderStep)
{
    UpdatePortals(object, loaderStep);
    // The next frame's crossing test follows the motion from here.
    const MATH_tdst_Matrix* m = OBJ_pst_GetAbsoluteMatrix(object);
    s_pst_KeptObject = m ? object : nullptr;
    if (m) s_st_KeptPosition = m->T;
    s_ul_KeptGeneration = WOR_gul_LoadGeneration;
}
