// Sector and portal visibility. The tables have fixed room (16 sectors, 64
// portals, 11 portal links a sector, 8 portals to one neighbour, 1023
// objects a sector list); what does not fit is refused with a log line.

#include "engine/SECtors/MDFsector.h"

#include <cmath>

#include "engine/OBJects/OBJBoundingvolume.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/OBJects/OBJmemory.h"
#include "engine/WORld/WORcull.h"
#include "engine/WORld/WORtables.h"
#include "engine/WORld/WORworld.h"
#include "sdk/BIGfiles/LOAding/LOAresolve.h"
#include "sdk/ERRors/ERRlog.h"

MDF_tdst_SectorTable MDF_gst_SectorTable;

namespace
{
MDF_tdst_SectorTable& T() { return MDF_gst_SectorTable; }

WOR_tdst_World* WorldOf(LOA_tdst_Handle* h)
{
    void* w = nullptr;
    LOA_Handle_GetObject(h, &w);
    return static_cast<WOR_tdst_World*>(w);
}

// Null both when the handle has no world and when the world's list has not been built yet;
// SetHidden and MDF_Sector_UnhideVisible accept that null.
MDF_tdst_SectorObjectList* ListOf(LOA_tdst_Handle* h)
{
    WOR_tdst_World* w = WorldOf(h);
    return w ? static_cast<MDF_tdst_SectorObjectList*>(w->pst_SectorObjects) : nullptr;
}

void SetHidden(const MDF_tdst_SectorObjectList* list, bool hidden)
{
    for (uint32_t i = 0; list && i < list->ul_Count; ++i)
    {
        if (hidden) list->ppst_Objects[i]->ul_ControlFlags |= MDF_C_SectorHidden;
        else list->ppst_Objects[i]->ul_ControlFlags &= ~MDF_C_SectorHidden;
    }
}

// The bits of the corner number pick max over min: bit 0 for x, bit 1 for y, bit 2 for z. Corner 5
// (binary 101) is max x, min y, max z. Corner 0 is therefore the minimum and corner 7 the maximum,
// which MDF_Sector_UpdateVisibility relies on. The box is only translated, never rotated.
void BoxCorners(const OBJ_tdst_BV* bv, const MATH_tdst_Vector* pos, MATH_tdst_Vector* corners)
{
    for (int i = 0; i < 8; ++i)
        corners[i] = MATH_tdst_Vector{((i & 1) ? bv->st_GMax.x : bv->st_GMin.x) + pos->x,
                                      ((i & 2) ? bv->st_GMax.y : bv->st_GMin.y) + pos->y,
                                      ((i & 4) ? bv->st_GMax.z : bv->st_GMin.z) + pos->z};
}

/// p moved by m's rows and translation, whatever m's type flags say.
MATH_tdst_Vector Transform(const MATH_tdst_Matrix& m, const MATH_tdst_Vector& p)
{
    return MATH_tdst_Vector{p.x * m.I.x + p.y * m.J.x + p.z * m.K.x + m.T.x, p.x * m.I.y + p.y * m.J.y + p.z * m.K.y + m.T.y,
                            p.x * m.I.z + p.y * m.J.z + p.z * m.K.z + m.T.z};
}

MATH_tdst_Vector Unit(MATH_tdst_Vector v)
{
    const float n = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // A zero vector comes back unchanged instead of being divided by zero.
    if (n > 0.0f) v = MATH_tdst_Vector{v.x / n, v.y / n, v.z / n};
    return v;
}

float Dot(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

/// Point in the box {min, max}, ends included.
bool PointInBox(const MATH_tdst_Vector& p, const MATH_tdst_Vector& min, const MATH_tdst_Vector& max)
{
    return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y && p.z >= min.z && p.z <= max.z;
}
}  // namespace

void MDF_Sector_Register(uint32_t worldKey, OBJ_tdst_GameObject* object)
{
    if (T().ul_SectorCount >= MDF_C_MaxSectors)
    {
        ERR_LogPrintf("Sector %08x refused: %u sectors already registered\n", worldKey, MDF_C_MaxSectors);
        return;
    }
    LOA_tdst_Handle* h = LOA_Handle_AcquireKey(worldKey);
    if (!h)
    {
        ERR_LogPrintf("Sector %08x refused: no loader handle left\n", worldKey);
        return;
    }
    MDF_tdst_SectorEntry& e = T().ast_Sectors[T().ul_SectorCount++];
    e = MDF_tdst_SectorEntry{};
    e.pst_Handle = h;
    e.pst_BV = object->pst_BV;
    // The entry points into the object rather than copying from it, so a moved object moves its
    // sector box at once, and the object must stay alive until the sector is unregistered.
    e.pst_Position = &object->pst_Matrices->T;
    // Portals may have been registered before this sector, so the links are worked out again;
    // either order of registration gives the same result.
    MDF_Sector_RebuildLinks();
}

void MDF_Portal_Register(uint32_t keyA, uint32_t keyB, OBJ_tdst_GameObject* object)
{
    if (T().ul_PortalCount >= MDF_C_MaxPortals)
    {
        ERR_LogPrintf("Portal %08x-%08x refused: %u portals already registered\n", keyA, keyB, MDF_C_MaxPortals);
        return;
    }
    LOA_tdst_Handle* a = LOA_Handle_AcquireKey(keyA);
    // The second key is asked for only once the first has a handle, so a null b covers both
    // failures.
    LOA_tdst_Handle* b = a ? LOA_Handle_AcquireKey(keyB) : nullptr;
    if (!b)
    {
        LOA_Handle_Release(a);
        ERR_LogPrintf("Portal %08x-%08x refused: no loader handle left\n", keyA, keyB);
        return;
    }
    MDF_tdst_PortalEntry& p = T().ast_Portals[T().ul_PortalCount++];
    p = MDF_tdst_PortalEntry{a, b, object->pst_BV, &object->pst_Matrices->T};
    MDF_Sector_RebuildLinks();
}

void MDF_Sector_Unregister(uint32_t worldKey)
{
    for (uint32_t i = 0; i < T().ul_SectorCount; ++i)
    {
        if (LOA_Handle_GetKey(T().ast_Sectors[i].pst_Handle) != worldKey) continue;
        // The current sector's handle may go with it: forget it rather than
        // keep a handle that no longer names this sector.
        if (T().pst_Current == T().ast_Sectors[i].pst_Handle && T().pst_Current->i_RefCount <= 1) T().pst_Current = nullptr;
        LOA_Handle_Release(T().ast_Sectors[i].pst_Handle);
        // The last entry fills the gap: removing index 1 of 4 moves entry 3 to index 1. Links hold
        // portal indices and travel inside the entry, so they stay correct without a rebuild.
        T().ast_Sectors[i] = T().ast_Sectors[--T().ul_SectorCount];
        return;
    }
}

void MDF_Portal_Unregister(uint32_t keyA, uint32_t keyB)
{
    for (uint32_t i = 0; i < T().ul_PortalCount; ++i)
    {
        MDF_tdst_PortalEntry& p = T().ast_Portals[i];
        // The order of the keys matters: a portal registered as A, B is not found when asked for
        // as B, A.
        if (LOA_Handle_GetKey(p.pst_A) != keyA || LOA_Handle_GetKey(p.pst_B) != keyB) continue;
        LOA_Handle_Release(p.pst_A);
        LOA_Handle_Release(p.pst_B);
        p = T().ast_Portals[--T().ul_PortalCount];
        break;
    }
    // The last portal has taken the removed one's index, so links holding its old index would now
    // point past the end or at another portal.
    MDF_Sector_RebuildLinks();
}

// Rebuilds every sector's links from nothing, and must run after any change to the portal table.
// Ends are matched by handle pointer, not by key.
void MDF_Sector_RebuildLinks()
{
    for (uint32_t s = 0; s < T().ul_SectorCount; ++s)
    {
        MDF_tdst_SectorEntry& e = T().ast_Sectors[s];
        e.uc_LinkCount = 0;
        for (uint32_t p = 0; p < T().ul_PortalCount; ++p)
        {
            if (T().ast_Portals[p].pst_A != e.pst_Handle && T().ast_Portals[p].pst_B != e.pst_Handle) continue;
            if (e.uc_LinkCount == MDF_C_MaxSectorLinks)
            {
                ERR_LogPrintf("Sector %08x: portal %u refused, %u portals already touch it\n",
                              LOA_Handle_GetKey(e.pst_Handle), p, MDF_C_MaxSectorLinks);
                continue;
            }
            // Portal indices stay below 64, so a byte holds them.
            e.auc_Links[e.uc_LinkCount++] = uint8_t(p);
        }
    }
}

// Builds the list once per world: an existing list is left alone, so objects that join the world
// later are not in it until MDF_Sector_FreeWorldObjectList has cleared the field.
void MDF_Sector_BuildObjectList(LOA_tdst_Handle* handle)
{
    WOR_tdst_World* w = WorldOf(handle);
    if (!w || w->pst_SectorObjects) return;
    auto* list = OBJ_New<MDF_tdst_SectorObjectList>();
    ARR_tdst_PtrValueTable* t = &w->st_AllWorldObjects;
    uint32_t refused = 0;
    WOR_ForEachObject(t, [&](OBJ_tdst_GameObject* o, ARR_tdst_PtrValueEntry*) {
        const uint32_t id = o->ul_IdentityFlags;
        // Either of the first two bits admits an object, and 0x20000 rules it out. This 0x20000 is
        // an identity bit; it is unrelated to MDF_C_SectorHidden, which has the same value but
        // lives in the control flags.
        if (!(id & (OBJ_C_IdentityFlag_Visu | 0x2u)) || (id & 0x20000u)) return;
        if (list->ul_Count == MDF_C_MaxSectorObjects)
        {
            ++refused;
            return;
        }
        // The array is made when the first object qualifies and at full size, so it never has to
        // grow. With 8-byte pointers that is 1023 * 8 = 8184 bytes.
        if (!list->ppst_Objects)
            list->ppst_Objects = static_cast<OBJ_tdst_GameObject**>(OBJ_p_Alloc(MDF_C_MaxSectorObjects * uint32_t(sizeof(void*))));
        list->ppst_Objects[list->ul_Count++] = o;
    });
    if (refused)
        ERR_LogPrintf("Sector %08x: %u objects past the %u of a sector list are not culled\n",
                      LOA_Handle_GetKey(handle), refused, MDF_C_MaxSectorObjects);
    // An empty list is stored too, which keeps the world from being scanned again each frame.
    w->pst_SectorObjects = list;
}

void MDF_Sector_FreeObjectList(MDF_tdst_SectorObjectList* list)
{
    if (!list) return;
    // Frees the pointer array, not the objects in it. The array is null for an empty list, which
    // OBJ_Free ignores.
    OBJ_Free(list->ppst_Objects);
    OBJ_Free(list);
}

void MDF_Sector_FreeWorldObjectList(WOR_tdst_World* world)
{
    MDF_Sector_FreeObjectList(static_cast<MDF_tdst_SectorObjectList*>(world->pst_SectorObjects));
    // Without this the world would keep a dangling pointer, and MDF_Sector_BuildObjectList would
    // take it for a finished list.
    world->pst_SectorObjects = nullptr;
}

// Tests against the culling planes in force, so the caller must set those up first. It only clears
// the flag, so what one portal revealed stays shown while the next portal is tried.
void MDF_Sector_UnhideVisible(const MDF_tdst_SectorObjectList* list)
{
    for (uint32_t i = 0; list && i < list->ul_Count; ++i)
    {
        OBJ_tdst_GameObject* o = list->ppst_Objects[i];
        if ((o->ul_ControlFlags & MDF_C_SectorHidden) && !WOR_View_IsObjectOutside(o, 0))
            o->ul_ControlFlags &= ~MDF_C_SectorHidden;
    }
}

bool MDF_Sector_NarrowViewToPortal(const MDF_tdst_PortalEntry* portal, const CAM_tdst_Camera* view)
{
    CAM_tdst_Camera copy = *view;
    MATH_tdst_Vector corners[8], cam[8];
    BoxCorners(portal->pst_BV, portal->pst_Position, corners);
    const MATH_tdst_Vector& eye = view->st_Matrix.T;
    const MATH_tdst_Vector& axis = view->st_Matrix.K;
    // 0.3 is the cosine of about 72.5 degrees from the view axis. A corner exactly at the eye
    // gives a zero vector, whose product 0 fails as well.
    for (const MATH_tdst_Vector& c : corners)
        if (Dot(Unit(MATH_tdst_Vector{c.x - eye.x, c.y - eye.y, c.z - eye.z}), axis) < 0.3f) return false;
    for (int i = 0; i < 8; ++i) cam[i] = Transform(view->st_InverseMatrix, corners[i]);
    // Planes 0 and 2 bound x, planes 1 and 3 bound y; 0 and 1 look for the smallest corner
    // direction, 2 and 3 for the largest.
    for (int plane = 0; plane < 4; ++plane)
    {
        const bool boundsX = plane == 0 || plane == 2;
        const bool smallest = plane < 2;
        const MATH_tdst_Vector n = copy.ast_SidePlanes[plane];
        bool keep = false;
        int pick = -1;
        // Components of a unit vector lie within -1 to 1, so the first corner always replaces this
        // starting bound.
        float bound = smallest ? 10.0f : -10.0f;
        for (int i = 0; i < 8 && !keep; ++i)
        {
            // Dropping the other axis and rescaling compares corners by their angle in one plane,
            // whatever their distance.
            MATH_tdst_Vector c = cam[i];
            if (boundsX) c.y = 0.0f;
            else c.x = 0.0f;
            c = Unit(c);
            // A corner beyond the current plane means the portal reaches past that edge of the
            // view. The plane is kept, since moving it out to the corner would widen the view.
            if (Dot(c, n) < 0.0f) keep = true;
            const float v = boundsX ? c.x : c.y;
            if (smallest ? v < bound : v > bound) bound = v, pick = i;
        }
        if (keep || pick < 0) continue;
        const MATH_tdst_Vector u = Unit(cam[pick]);
        // Builds a normal at right angles to the corner's direction, with its sign chosen to face
        // into the view. For plane 0 and u = (-0.6, 0, 0.8), m is (-0.8, 0, -0.6) and is then
        // negated to (0.8, 0, 0.6): its product with u is 0, and with the forward axis it is 0.6,
        // on the inner side.
        MATH_tdst_Vector m = boundsX ? MATH_tdst_Vector{-u.z, 0.0f, u.x} : MATH_tdst_Vector{0.0f, u.z, -u.y};
        if (plane == 0 || plane == 3) m = MATH_tdst_Vector{-m.x, -m.y, -m.z};
        copy.ast_SidePlanes[plane] = m;
    }
    // The narrowed planes take effect through this call alone; the caller's camera is not written,
    // so the caller must set the frustum up again from its own view afterwards.
    WOR_View_SetupFrustum(&copy);
    return true;
}

// Finds the sector holding the eye, groups its portals by the sector they lead to, hides each of
// those neighbours, then reveals what shows through each visible portal. The portal box tests use
// the culling planes already in force, so the camera's frustum must be set up before the call.
void MDF_Sector_UpdateVisibility(CAM_tdst_Camera* view, WOR_tdst_World* world)
{
    const MATH_tdst_Vector& eye = view->st_Matrix.T;
    uint32_t holding = 0, found = 0;
    for (uint32_t i = 0; i < T().ul_SectorCount; ++i)
    {
        const MDF_tdst_SectorEntry& s = T().ast_Sectors[i];
        const MATH_tdst_Vector p{eye.x - s.pst_Position->x, eye.y - s.pst_Position->y, eye.z - s.pst_Position->z};
        if (PointInBox(p, s.pst_BV->st_GMin, s.pst_BV->st_GMax)) ++found, holding = i;
    }
    // With the eye in no box, or in several overlapping ones, no single sector can be chosen and
    // culling is switched off. The flags are cleared only if a sector was current, so the walk
    // over the world's objects is not repeated on later frames.
    if (found != 1)
    {
        if (T().pst_Current && world)
            WOR_ForEachObject(&world->st_AllWorldObjects, [](OBJ_tdst_GameObject* o, ARR_tdst_PtrValueEntry*) {
                o->ul_ControlFlags &= ~MDF_C_SectorHidden;
            });
        T().pst_Current = nullptr;
        return;
    }
    const MDF_tdst_SectorEntry& sector = T().ast_Sectors[holding];
    T().pst_Current = sector.pst_Handle;
    if (!WorldOf(sector.pst_Handle)) return;
    MDF_Sector_BuildObjectList(sector.pst_Handle);

    // Portals are gathered per neighbour so that its objects are hidden once, before any portal
    // reveals them. Hiding portal by portal would undo what an earlier portal had revealed.
    struct Neighbour
    {
        LOA_tdst_Handle* pst_Handle;
        bool b_NoneVisible;
        uint32_t ul_Count;
        const MDF_tdst_PortalEntry* apst_Portals[MDF_C_MaxNeighbourPortals];
        bool ab_Visible[MDF_C_MaxNeighbourPortals];
    };
    // A sector has at most 11 links and each adds at most one neighbour, so this array cannot
    // overflow.
    Neighbour neighbours[MDF_C_MaxSectorLinks];
    uint32_t count = 0;
    for (uint32_t l = 0; l < sector.uc_LinkCount; ++l)
    {
        const MDF_tdst_PortalEntry& p = T().ast_Portals[sector.auc_Links[l]];
        LOA_tdst_Handle* n = p.pst_A == sector.pst_Handle ? p.pst_B : p.pst_A;
        MDF_Sector_BuildObjectList(p.pst_A);
        MDF_Sector_BuildObjectList(p.pst_B);
        uint32_t k = 0;
        while (k < count && neighbours[k].pst_Handle != n) ++k;
        if (k == count) neighbours[count++] = Neighbour{n, true, 0, {}, {}};
        Neighbour& nb = neighbours[k];
        if (nb.ul_Count == MDF_C_MaxNeighbourPortals)
        {
            ERR_LogPrintf("Sector %08x: portal %u refused, %u portals already lead to %08x\n",
                          LOA_Handle_GetKey(sector.pst_Handle), sector.auc_Links[l], MDF_C_MaxNeighbourPortals,
                          LOA_Handle_GetKey(n));
            continue;
        }
        MATH_tdst_Vector c[8];
        BoxCorners(p.pst_BV, p.pst_Position, c);
        // Corners 0 and 7 are the box's minimum and maximum.
        const bool visible = !WOR_View_IsBoxOutside(&c[0], &c[7], nullptr);
        nb.apst_Portals[nb.ul_Count] = &p;
        nb.ab_Visible[nb.ul_Count++] = visible;
        if (visible) nb.b_NoneVisible = false;
    }
    for (uint32_t k = 0; k < count; ++k)
    {
        const Neighbour& nb = neighbours[k];
        if (!WorldOf(nb.pst_Handle)) continue;
        MDF_tdst_SectorObjectList* list = ListOf(nb.pst_Handle);
        SetHidden(list, true);
        // No portal to this neighbour is in view, so its whole list stays hidden.
        if (nb.b_NoneVisible) continue;
        for (uint32_t i = 0; i < nb.ul_Count; ++i)
        {
            if (!nb.ab_Visible[i]) continue;
            T().st_SavedView = *view;
            // The result is not checked: when the portal is too close or too far to the side to
            // narrow by, the planes stay those of the full view and the neighbour is tested
            // against them.
            MDF_Sector_NarrowViewToPortal(nb.apst_Portals[i], view);
            MDF_Sector_UnhideVisible(list);
            *view = T().st_SavedView;
            // Puts the full view's planes back; otherwise the next portal would be tested through
            // this portal's outline.
            WOR_View_SetupFrustum(view);
        }
    }
    // The sector's own objects may still carry the flag from a frame when it was only a neighbour.
    SetHidden(ListOf(sector.pst_Handle), false);
}
