// Helpers shared by the effect modifiers.

#include "modifier/MDFfxshared.h"

#include "engine/OBJects/OBJgameobject.h"
#include "gfx/GFXobject.h"

// Queues material references for later resolution and finds an object's visual and material,
// passing null on when a link is missing.
void MDF_QueueGraphicRef(MDF_tdst_LoadContext* ctx, uint32_t key, GFX_tdst_Object** out, uint32_t flags)
{
    *out = nullptr;
    // Keys 0 and 0xFFFFFFFF mean no material; the output was nulled first, so it stays null on
    // this return.
    if (key == 0 || key == 0xFFFFFFFFu || !ctx->refs) return;
    ctx->refs->push_back(
        LOA_tdst_PendingRef{key, reinterpret_cast<void**>(out), GFX_ul_CallbackLoadObject, flags});
}

OBJ_tdst_Visual* MDF_OwnerVisual(OBJ_tdst_GameObject* o)
{
    if (!o || !(o->ul_IdentityFlags & OBJ_C_IdentityFlag_Visu) || !o->pst_Base) return nullptr;
    return static_cast<OBJ_tdst_Visual*>(o->pst_Base->p_VisualOrAnim);
}

GFX_tdst_Object* MDF_OwnerMaterial(OBJ_tdst_GameObject* o)
{
    OBJ_tdst_Visual* v = MDF_OwnerVisual(o);
    return v ? v->pst_Material : nullptr;
}
