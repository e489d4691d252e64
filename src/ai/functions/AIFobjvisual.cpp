// Object visual and material functions: the draw mask, a graphic object
// shared with another object and a material taken from another object.

#include "ai/functions/AIFobjvisual.h"

#include "ai/AIhandler.h"
#include "ai/functions/AIfunctions.h"
#include "engine/OBJects/OBJgameobject.h"
#include "gfx/GFXobject.h"
#include "gfx/MATmaterial.h"

namespace
{
OBJ_tdst_Visual* VisualOf(OBJ_tdst_GameObject* o)
{
    if (!o || !(o->ul_IdentityFlags & OBJ_C_IdentityFlag_Visu) || !o->pst_Base) return nullptr;
    return static_cast<OBJ_tdst_Visual*>(o->pst_Base->p_VisualOrAnim);
}

void Release(GFX_tdst_Object** slot)
{
    if (*slot) GFX_Release(*slot);
    *slot = nullptr;
}
}  // namespace

void AI_EvalFunc_OBJSetVisualFlags_C(OBJ_tdst_GameObject* object, int32_t set, int32_t clear)
{
    if (OBJ_tdst_Visual* v = VisualOf(object)) v->ul_DrawMask = (v->ul_DrawMask | uint32_t(set)) & ~uint32_t(clear);
}

void AI_EvalFunc_OBJShareVisual_C(OBJ_tdst_GameObject* object, OBJ_tdst_GameObject* other)
{
    OBJ_tdst_Visual* v = VisualOf(object);
    if (!v) return;
    if (!other)
    {
        Release(&v->pst_GO);
        Release(&v->pst_Material);
        return;
    }
    const OBJ_tdst_Visual* source = VisualOf(other);
    if (!source || source == v) return;
    GFX_tdst_Object* shown = source->pst_GO ? GFX_Retain(source->pst_GO) : nullptr;
    Release(&v->pst_GO);
    v->pst_GO = shown;
    if (!v->pst_Material && source->pst_Material) v->pst_Material = GFX_Retain(source->pst_Material);
}

void AI_EvalFunc_OBJSetMaterialFrom_C(OBJ_tdst_GameObject* object, OBJ_tdst_GameObject* other, int32_t index)
{
    const OBJ_tdst_Visual* source = VisualOf(other);
    if (!object || !(object->ul_IdentityFlags & OBJ_C_IdentityFlag_BaseObject) || !object->pst_Base || !source)
        return;
    GFX_tdst_Object* m = index == -1 ? nullptr : source->pst_Material;
    if (m && m->pst_Type && m->pst_Type->ul_Type == GFX_C_Type_MultiMaterial)
    {
        const auto* multi = reinterpret_cast<const MAT_tdst_MultiMaterial*>(m);
        const int32_t n = multi->l_NumberOfSubMaterials;
        m = n > 0 && multi->dpst_SubMaterial ? multi->dpst_SubMaterial[((index % n) + n) % n] : nullptr;
    }
    object->pst_Base->pst_OverlayMaterial = m;
}

namespace
{
const AI_tdst_FunctionRow kRows[] = {
    AI_ROW(0x1fde, OBJSetMaterialFrom, AI_ObjHandler<AI_EvalFunc_OBJSetMaterialFrom_C>),
    AI_ROW(0x1ff1, OBJSetVisualFlags, AI_ObjHandler<AI_EvalFunc_OBJSetVisualFlags_C>),
    AI_ROW(0x1ffe, OBJShareVisual, AI_ObjHandler<AI_EvalFunc_OBJShareVisual_C>),
};
}  // namespace

extern const AI_tdst_FunctionTable AI_gst_ObjVisualFunctions{"AIFobjvisual.cpp", kRows, sizeof kRows / sizeof kRows[0]};
