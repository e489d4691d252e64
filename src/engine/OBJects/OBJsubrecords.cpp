#include "engine/OBJects/OBJsubrecords.h"

#include "engine/OBJects/OBJmemory.h"

OBJ_tdst_GameObject* AI_gpst_MainActors[2];

GFX_tdst_Object* GFX_Object_Create(uint32_t type)
{
    GFX_tdst_Object* object = OBJ_New<GFX_tdst_Object>();
    object->ul_Type = type;
    object->ul_RefCount = 1;
    return object;
}

void GFX_Object_AddRef(GFX_tdst_Object* object)
{
    if (object) ++object->ul_RefCount;
}

void GFX_Object_Release(GFX_tdst_Object* object)
{
    if (object && --object->ul_RefCount == 0) OBJ_Free(object);
}
