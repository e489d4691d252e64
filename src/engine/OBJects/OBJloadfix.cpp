// Steps that run on objects once their files are read: the world's object
// list, the resolution pass after a world list is in, the post-load fix-up
// (reference counts and membership), the re-initialisation of a loaded
// object and the completion of its collision records. Steps that belong to
// subsystems outside the engine core (AI instances, event tracks, action
// kits, light objects, modifiers) act only on what those subsystems put on
// the object; until they exist the object carries their keys.

#include "engine/OBJects/OBJload.h"

#include "ai/AIload.h"
#include "collision/COLcob.h"
#include "collision/COLoctree.h"
#include "collision/COLzone.h"
#include "engine/NETworks/NETload.h"

#include "engine/OBJects/OBJgameobject.h"
#include "engine/OBJects/OBJhierarchy.h"
#include "engine/OBJects/OBJmemory.h"
#include "engine/WORld/WORobjects.h"
#include "engine/WORld/WORtables.h"
#include "engine/WORld/WORworld.h"
#include "gfx/PGENgenerator.h"
#include "sdk/BIGfiles/BIGread.h"
#include "sdk/BIGfiles/LOAding/LOAresolve.h"
#include "sdk/ERRors/ERRlog.h"

namespace
{
bool Has(uint32_t flags, uint32_t bits) { return (flags & bits) != 0; }

OBJ_tdst_Visual* Visual(OBJ_tdst_GameObject* o)
{
    if (!Has(o->ul_IdentityFlags, OBJ_C_IdentityFlag_Visu) || !o->pst_Base) return nullptr;
    return static_cast<OBJ_tdst_Visual*>(o->pst_Base->p_VisualOrAnim);
}

void FixUpVisual(OBJ_tdst_GameObject* o)
{
    OBJ_tdst_Visual* v = Visual(o);
    if (!v) return;
    if (v->pst_GO)
    {
        GFX_Retain(v->pst_GO);
        if (GFX_ul_Type(v->pst_GO) == GFX_C_Type_ParticleGenerator && !v->pst_EmitterList)
            PGEN_CreateEmitterList(v);
    }
    else
    {
        OBJ_Free(v->pul_Values);
        v->pul_Values = nullptr;
    }
    if (v->pst_Material) GFX_Retain(v->pst_Material);
}

/// Grows the table so that n more entries fit without moving it: queued
/// references point into it until they resolve.
void Reserve(ARR_tdst_PtrValueTable* t, uint32_t n)
{
    uint32_t written = uint32_t(t->p_End - t->p_Base);
    uint32_t capacity = uint32_t(t->p_LastSlot - t->p_Base) + 1;
    if (written + n > capacity) ARR_PtrValueTable_Resize(t, written + n);
}
}  // namespace

void* WOR_ul_CallbackLoadObjectList(uint32_t pos)
{
    uint32_t length = 0;
    const uint8_t* data = BIG_ReadFileToTemp(pos, &length, 1);
    OBJ_tdst_LoadCursor c = OBJ_Cursor_Make(data, length, LOA_GetResolvingKey());
    WOR_tdst_World* w = WOR_gpst_LoadingWorld;
    if (!w || !w->st_AllWorldObjects.p_Base) return OBJ_Cursor_ContentError(&c, "object list outside a world");
    uint32_t entry = BIG_IsSpeedModeActive() ? 4 : 8;
    uint32_t count = length / entry;
    if (LOA_GetPendingCount() + int32_t(count) >= LOA_C_RingSize - 1)
        return OBJ_Cursor_ContentError(&c, "more objects than the loader can hold");
    Reserve(&w->st_AllWorldObjects, count);
    for (uint32_t i = 0; i < count; ++i)
    {
        uint32_t key = OBJ_Cursor_U32(&c);
        OBJ_Cursor_Skip(&c, 4, LOA_C_StreamAbsent);
        if (!key) continue;
        ARR_tdst_PtrValueEntry* e = ARR_PtrValueTable_Add(&w->st_AllWorldObjects, nullptr, 0) - 1;
        LOA_AddPendingRef(key, &e->p, OBJ_ul_CallbackLoadGameObject, 1);
    }
    return nullptr;
}

namespace
{
template <class T>
void DropUnlessObject(T*& slot)
{
    if (slot && !OBJ_IsLoadedObject(slot)) slot = nullptr;
}

void DropMistyped(OBJ_tdst_GameObject* o)
{
    if (OBJ_tdst_Visual* v = Visual(o))
        for (void*& ref : v->apst_ObjectRefs) DropUnlessObject(ref);
    if (!o->pst_Base) return;
    if (OBJ_tdst_Hierarchy* h = o->pst_Base->pst_Hierarchy; h && Has(o->ul_IdentityFlags, OBJ_C_IdentityFlag_Hierarchy))
    {
        DropUnlessObject(h->pst_Father);
        DropUnlessObject(h->pst_InitialFather);
    }
    OBJ_tdst_AddMatrices* am = o->pst_Base->pst_AddMatrices;
    if (am && am->p_Entries && Has(o->ul_IdentityFlags, OBJ_C_IdentityFlag_AddMatArePointer))
        for (int32_t i = 0; i < am->l_Count; ++i)
            DropUnlessObject(static_cast<OBJ_tdst_MatrixRef*>(am->p_Entries)[i].pst_Object);
}
}  // namespace

void OBJ_World_DropMistypedReferences(WOR_tdst_World* world)
{
    ARR_tdst_PtrValueTable* t = &world->st_AllWorldObjects;
    for (ARR_tdst_PtrValueEntry* e = t->p_Base; t->p_Base && e < t->p_End; ++e)
    {
        if (ARR_IsFreeEntry(e->p)) continue;
        if (!OBJ_IsLoadedObject(e->p))
        {
            ERR_LogPrintf("Bad content: world %08X lists something that is not a game object\n", world->ul_OwnKey);
            ARR_PtrValueTable_RemoveAt(t, e);
            continue;
        }
        DropMistyped(static_cast<OBJ_tdst_GameObject*>(e->p));
    }
}

void OBJ_PrepareLoadedObject(OBJ_tdst_GameObject* object)
{
    // The AI instance read with the object is prepared once its world is in;
    // the event tracks and the action kits are prepared by their own
    // subsystems.
    AI_tdst_Instance* instance = object->pst_Extended ? object->pst_Extended->pst_AI : nullptr;
    if (!instance || !Has(object->ul_IdentityFlags, OBJ_C_IdentityFlag_AI)) return;
    AI_PrepareInstance(instance);
    AI_ReinitInstance(instance, 0);
}

void OBJ_World_ResolveLoadedObjects(WOR_tdst_World* world)
{
    WOR_ForEachObject(&world->st_AllWorldObjects, [](OBJ_tdst_GameObject* o, ARR_tdst_PtrValueEntry*) {
        if (OBJ_b_IsResolved(o) || Has(o->ul_IdentityFlags, OBJ_C_IdentityFlag_Generated)) return;
        o->uc_StateFlags |= OBJ_C_StateFlag_Resolved;
        OBJ_PrepareLoadedObject(o);
    });
}

void OBJ_PostLoadFixUp(WOR_tdst_World* world, OBJ_tdst_GameObject* object, bool addToWorld)
{
    if (addToWorld) WOR_World_AddObject(world, object, 0);
    uint32_t id = object->ul_IdentityFlags;
    if (Has(id, OBJ_C_IdentityFlag_Group) && object->pst_Extended && !object->pst_Extended->pst_Group)
        OBJ_ChangeIdentityFlags(object, id & ~OBJ_C_IdentityFlag_Group, 0xFFFFFFFFu);
    else if (Has(id, OBJ_C_IdentityFlag_Group) && object->pst_Extended)
    {
        GRP_AdoptTable(object->pst_Extended->pst_Group);
        object->pst_Extended->pst_Group->l_NbRefs++;
    }
    if (Has(id, OBJ_C_IdentityFlag_Lights) && object->pst_Extended && object->pst_Extended->pst_Light)
        GFX_Retain(static_cast<GFX_tdst_Object*>(object->pst_Extended->pst_Light));
    if (Has(id, OBJ_C_IdentityFlag_Hierarchy) && object->pst_Base && object->pst_Base->pst_Hierarchy &&
        object->pst_Base->pst_Hierarchy->pst_Father)
        object->pst_Base->pst_Hierarchy->pst_Father->ul_ControlFlags |= OBJ_C_ControlFlag_Father;
    FixUpVisual(object);
    OBJ_RefreshSkeletonFlag(object);
    world->b_ObjectTablesChanged = 1;
    object->uc_StateFlags |= OBJ_C_StateFlag_FixedUp;
}

namespace
{
// Collision set (0x100): a set another object holds is copied first; a missing or empty set becomes an empty one with a
// triangle object; a null entry drops the set; every collision object gains a
// user (and its material list one, on its first user) and a triangle object
// gets its octree.
void PrepareCobSet(OBJ_tdst_GameObject* object, COL_tdst_ObjectCollision* col)
{
    COL_tdst_CobSet* set = col->pst_CollisionSet;
    if (set && set->pst_Owner && set->pst_Owner != object) set = col->pst_CollisionSet = COL_CobSet_Clone(set);
    if (set) set->pst_Owner = object;
    if (!set || !set->uc_Count)
    {
        if (!set) COL_CreateCobSet(object);
        COL_Cob_Add(object, COL_C_Kind_Triangles, nullptr, nullptr);
        return;
    }
    for (uint32_t i = 0; i < set->uc_Count; ++i)
        if (!set->ppst_Cobs || !set->ppst_Cobs[i])
        {
            OBJ_ChangeIdentityFlags(object, object->ul_IdentityFlags & ~OBJ_C_IdentityFlag_ColMap, 0xFFFFFFFFu);
            return;
        }
    for (uint32_t i = 0; i < set->uc_Count; ++i)
    {
        COL_tdst_Cob* cob = set->ppst_Cobs[i];
        if (cob->uw_Users == 0 && cob->pst_GameMaterials) cob->pst_GameMaterials->ul_RefCount++;
        if (cob->uw_Users == 0 && cob->uc_Kind == COL_C_Kind_Triangles && cob->p_KindData &&
            !static_cast<COL_tdst_Triangles*>(cob->p_KindData)->ul_NeighboursStored)
            COL_Triangles_ComputeNeighbours(cob);
        cob->uw_Users++;
        if (cob->uc_Kind == COL_C_Kind_Triangles && !(cob->uc_Flags & COL_C_CobFlag_Octree))
            COL_Cob_BuildOctree(cob, 0);
    }
}

// Zones (0x600): the set takes the object's matrix and the descriptor's zone
// count, and each index is turned into a pointer into the own or shared table.
void PrepareZoneSet(OBJ_tdst_GameObject* object, COL_tdst_ObjectCollision* col)
{
    const uint32_t zoneBits = OBJ_C_IdentityFlag_ZDM | OBJ_C_IdentityFlag_ZDE;
    COL_tdst_ZoneSet* set = col ? col->pst_ZoneSet : nullptr;
    if (set && set->pst_Owner && set->pst_Owner != object) set = col->pst_ZoneSet = COL_ZoneSet_Clone(set);
    if (set) set->pst_Owner = object;
    COL_tdst_ZoneDescriptor* descriptor = set ? set->pst_Descriptor : nullptr;
    if (!descriptor)
    {
        OBJ_ChangeIdentityFlags(object, object->ul_IdentityFlags & ~zoneBits, 0xFFFFFFFFu);
        return;
    }
    if (set->pst_Matrix) MATH_CopyMatrix(set->pst_Matrix, OBJ_pst_GetAbsoluteMatrix(object));
    if (set->uc_ZoneCount != descriptor->uc_ZoneCount)
    {
        set->uc_ZoneCount = descriptor->uc_ZoneCount;
        COL_Zones_Free(set->pst_OwnZones, set->uc_OwnCount);
        set->pst_OwnZones = nullptr;
        set->uc_OwnCount = 0;
        set->uw_OwnMask = 0;
        OBJ_Free(set->pst_Index);
        set->pst_Index = static_cast<COL_tdst_ZoneIndex*>(
            OBJ_p_Alloc(uint32_t(set->uc_ZoneCount ? set->uc_ZoneCount : 1) * uint32_t(sizeof(COL_tdst_ZoneIndex))));
        for (uint32_t i = 0; i < set->uc_ZoneCount; ++i) set->pst_Index[i] = COL_tdst_ZoneIndex{i, nullptr};
    }
    for (uint32_t i = 0; i < set->uc_ZoneCount; ++i)
    {
        uint32_t index = set->pst_Index[i].ul_Index;
        bool own = (set->uw_OwnMask >> i) & 1u;
        uint32_t limit = own ? set->uc_OwnCount : descriptor->uc_ZoneCount;
        if (index > 16 || index >= limit)
        {
            OBJ_ChangeIdentityFlags(object, object->ul_IdentityFlags & ~zoneBits, 0xFFFFFFFFu);
            return;
        }
        set->pst_Index[i].pst_Zone = own ? &set->pst_OwnZones[index] : &descriptor->pst_Zones[index];
    }
    descriptor->uw_Users++;
}
}  // namespace

void OBJ_PrepareCollision(OBJ_tdst_GameObject* object)
{
    COL_tdst_ObjectCollision* col = object->pst_Extended ? object->pst_Extended->pst_Collision : nullptr;
    if (Has(object->ul_IdentityFlags, OBJ_C_IdentityFlag_ColMap) && col) PrepareCobSet(object, col);
    if (!Has(object->ul_IdentityFlags, OBJ_C_IdentityFlag_ZDM | OBJ_C_IdentityFlag_ZDE)) return;
    col = object->pst_Extended ? object->pst_Extended->pst_Collision : nullptr;
    PrepareZoneSet(object, col);
}

void OBJ_ReinitLoadedObject(WOR_tdst_World* world, OBJ_tdst_GameObject* object, bool prepare, bool fixUp)
{
    // The modifiers' reinit in the reset resolves object numbers in the group.
    if (Has(object->ul_IdentityFlags, OBJ_C_IdentityFlag_Group) && object->pst_Extended)
        GRP_AdoptTable(object->pst_Extended->pst_Group);
    OBJ_ResetObject(object);
    if (Has(object->ul_IdentityFlags, OBJ_C_IdentityFlag_ColMap | OBJ_C_IdentityFlag_ZDM | OBJ_C_IdentityFlag_ZDE))
        OBJ_PrepareCollision(object);
    if (fixUp) OBJ_PostLoadFixUp(world, object, true);
    if (prepare) OBJ_PrepareLoadedObject(object);
}
