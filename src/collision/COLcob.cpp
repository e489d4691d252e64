#include "collision/COLcob.h"

#include <cstring>

#include "collision/COLcursor.h"
#include "collision/COLobject.h"
#include "collision/COLoctree.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/OBJects/OBJmemory.h"
#include "sdk/BIGfiles/LOAding/LOAresolve.h"
#include "sdk/ERRors/ERRlog.h"

namespace
{
uint32_t ShapeSize(uint8_t kind)
{
    switch (kind)
    {
    case COL_C_Kind_Box: return sizeof(COL_tdst_Box);
    case COL_C_Kind_Sphere: return sizeof(COL_tdst_Sphere);
    case COL_C_Kind_Cylinder: return sizeof(COL_tdst_Cylinder);
    default: return 0;
    }
}

void* NewKindData(uint8_t kind)
{
    if (kind == COL_C_Kind_Triangles) return OBJ_New<COL_tdst_Triangles>();
    COL_tdst_Volume* v = OBJ_New<COL_tdst_Volume>();
    if (uint32_t size = ShapeSize(kind)) v->p_Shape = OBJ_p_Alloc(size);
    return v;
}

void FreeKindData(COL_tdst_Cob* cob)
{
    if (cob->uc_Kind == COL_C_Kind_Triangles)
        COL_FreeTriangles(cob);
    else
        COL_FreeVolumeData(cob);
}
}  // namespace

COL_tdst_CobSet* COL_CobSet_New(uint8_t count, uint8_t activeMask)
{
    COL_tdst_CobSet* set = OBJ_New<COL_tdst_CobSet>();
    set->uc_Count = count;
    set->uc_ActiveMask = activeMask;
    if (count) set->ppst_Cobs = static_cast<COL_tdst_Cob**>(OBJ_p_Alloc(count * uint32_t(sizeof(COL_tdst_Cob*))));
    return set;
}

void COL_CobSet_Free(COL_tdst_CobSet* set)
{
    if (!set) return;
    for (uint32_t i = 0; set->ppst_Cobs && i < set->uc_Count; ++i) COL_Cob_DropUser(set->ppst_Cobs[i]);
    OBJ_Free(set->ppst_Cobs);
    OBJ_Free(set);
}

COL_tdst_CobSet* COL_CreateCobSet(OBJ_tdst_GameObject* object)
{
    COL_tdst_ObjectCollision* col = COL_GetObjectCollision(object, true);
    if (!col->pst_CollisionSet) col->pst_CollisionSet = COL_CobSet_New(0, 255);
    return col->pst_CollisionSet;
}

void COL_CopyCobSet(OBJ_tdst_GameObject* object, const OBJ_tdst_GameObject* source, int)
{
    const COL_tdst_ObjectCollision* sc = source->pst_Extended ? source->pst_Extended->pst_Collision : nullptr;
    if (!sc || !sc->pst_CollisionSet) return;
    const COL_tdst_CobSet* ss = sc->pst_CollisionSet;
    COL_tdst_CobSet* s = COL_CobSet_New(ss->ppst_Cobs ? ss->uc_Count : 0, ss->uc_ActiveMask);
    s->uc_Count = ss->uc_Count;
    s->uc_Byte2 = ss->uc_Byte2;
    s->uc_Byte3 = ss->uc_Byte3;
    for (uint32_t i = 0; s->ppst_Cobs && i < s->uc_Count; ++i)
        if ((s->ppst_Cobs[i] = ss->ppst_Cobs[i])) ++s->ppst_Cobs[i]->uw_Users;
    COL_tdst_ObjectCollision* col = COL_GetObjectCollision(object, true);
    COL_CobSet_Free(col->pst_CollisionSet);
    col->pst_CollisionSet = s;
}

void COL_FreeCobSet(COL_tdst_ObjectCollision* collision)
{
    if (!collision) return;
    COL_CobSet_Free(collision->pst_CollisionSet);
    collision->pst_CollisionSet = nullptr;
}

void COL_Cob_DropUser(COL_tdst_Cob* cob)
{
    if (!cob) return;
    if (cob->uw_Users > 1)
    {
        --cob->uw_Users;
        return;
    }
    COL_Cob_ReleaseData(&cob->pst_Tail);
    COL_ReleaseMaterialList(cob);
    LOA_UnregisterAddress(cob);
    FreeKindData(cob);
    OBJ_Free(cob);
}

void COL_GameMaterialList_Free(COL_tdst_GameMaterialList* list)
{
    if (!list) return;
    OBJ_Free(list->pul_Ids);
    OBJ_Free(list->pst_Materials);
    OBJ_Free(list);
}

void COL_ReleaseMaterialList(COL_tdst_Cob* cob)
{
    COL_tdst_GameMaterialList* list = cob->pst_GameMaterials;
    cob->pst_GameMaterials = nullptr;
    if (!list) return;
    if (list->ul_RefCount > 1)
    {
        --list->ul_RefCount;
        return;
    }
    // A freed list must not be handed to the next object that names its key.
    LOA_UnregisterAddress(list);
    COL_GameMaterialList_Free(list);
}

void COL_FreeVolumeData(COL_tdst_Cob* cob)
{
    COL_tdst_Volume* v = static_cast<COL_tdst_Volume*>(cob->p_KindData);
    cob->p_KindData = nullptr;
    if (!v) return;
    OBJ_Free(v->p_Shape);
    OBJ_Free(v);
}

void COL_FreeTriangles(COL_tdst_Cob* cob)
{
    COL_tdst_Triangles* t = static_cast<COL_tdst_Triangles*>(cob->p_KindData);
    cob->p_KindData = nullptr;
    if (!t) return;
    for (uint32_t i = 0; t->pst_Elements && i < t->ul_ElementCount; ++i) OBJ_Free(t->pst_Elements[i].pst_Triangles);
    OBJ_Free(t->pst_Elements);
    OBJ_Free(t->pst_FaceNormals);
    OBJ_Free(t->pst_Points);
    OBJ_Free(t->pst_SavedPoints);
    // The octree goes whether or not saved points exist: nothing else frees it.
    COL_Octree_Free(t->pst_Octree);
    OBJ_Free(t);
}

COL_tdst_Cob* COL_Cob_Add(OBJ_tdst_GameObject* object, uint8_t kind, void*, void*)
{
    COL_tdst_CobSet* set = COL_CreateCobSet(object);
    if (set->uc_Count >= COL_Cul_MaxCobs)
        ERR_ReportFatal(0, __FILE__, __LINE__, "uc_Count < 8", "Sorry, Max number of Cobs reached", nullptr, 1);
    COL_tdst_Cob* cob = OBJ_New<COL_tdst_Cob>();
    cob->uc_Kind = kind;
    cob->uw_Users = 1;
    cob->p_KindData = NewKindData(kind);
    const uint32_t size = uint32_t(sizeof(COL_tdst_Cob*));
    set->ppst_Cobs = static_cast<COL_tdst_Cob**>(OBJ_p_Resize(set->ppst_Cobs, set->uc_Count * size, (set->uc_Count + 1u) * size));
    set->ppst_Cobs[set->uc_Count++] = cob;
    return cob;
}

void COL_Cob_ReadTail(COL_tdst_CobTail** slot, COL_tdst_Cursor* cursor)
{
    uint32_t left = COL_Cursor_Left(cursor);
    if (!left) return;
    COL_tdst_CobTail* tail = OBJ_New<COL_tdst_CobTail>();
    tail->ul_Size = left;
    tail->puc_Bytes = static_cast<uint8_t*>(OBJ_p_Alloc(left));
    std::memcpy(tail->puc_Bytes, cursor->pc_Cur, left);
    cursor->pc_Cur = cursor->pc_End;
    *slot = tail;
}

void COL_Cob_ReleaseData(COL_tdst_CobTail** slot)
{
    if (!*slot) return;
    OBJ_Free((*slot)->puc_Bytes);
    OBJ_Free(*slot);
    *slot = nullptr;
}
