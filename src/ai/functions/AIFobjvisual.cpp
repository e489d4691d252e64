// Object visual, material and target functions: the draw mask, a graphic
// object shared with another object, a material taken from another object,
// the display state taken from another object, and the target record a
// visual or an animation aims with.

#include "ai/functions/AIFobjvisual.h"

#include <bit>

#include "ai/AIhandler.h"
#include "ai/AIhandles.h"
#include "ai/functions/AIfunctions.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/OBJects/OBJhierarchy.h"
#include "engine/OBJects/OBJsubrecords.h"
#include "gfx/GFXobject.h"
#include "gfx/MATmaterial.h"

namespace
{
// The base data keeps the visual and the animation in one untyped pointer, so the identity flag
// must be tested before the cast. Null is accepted and answered with null, which lets callers pass
// a skeleton member or a father without a check of their own.
OBJ_tdst_Visual* VisualOf(OBJ_tdst_GameObject* o)
{
    if (!o || !(o->ul_IdentityFlags & OBJ_C_IdentityFlag_Visu) || !o->pst_Base) return nullptr;
    return static_cast<OBJ_tdst_Visual*>(o->pst_Base->p_VisualOrAnim);
}

// Gives up the slot's hold and empties it, so a second call on the same slot does nothing and no
// stale pointer stays behind.
void Release(GFX_tdst_Object** slot)
{
    if (*slot) GFX_Release(*slot);
    *slot = nullptr;
}

// Reads the same pointer as VisualOf under the other identity flag; casting without that flag
// would treat a visual as an animation.
ANI_tdst_Anim* AnimOf(OBJ_tdst_GameObject* o)
{
    if (!o || !(o->ul_IdentityFlags & OBJ_C_IdentityFlag_Anims) || !o->pst_Base) return nullptr;
    return static_cast<ANI_tdst_Anim*>(o->pst_Base->p_VisualOrAnim);
}

/// The father of an attached object, else null.
OBJ_tdst_GameObject* AttachedFather(OBJ_tdst_GameObject* o)
{
    if (!o || !(o->ul_IdentityFlags & OBJ_C_IdentityFlag_Hierarchy)) return nullptr;
    return OBJ_GetFather(o);
}

/// The visual's target, else the animation's, else null.
OBJ_tdst_Target* TargetOf(OBJ_tdst_GameObject* o)
{
    if (OBJ_tdst_Visual* v = VisualOf(o)) return &v->st_Target;
    if (ANI_tdst_Anim* a = AnimOf(o)) return &a->st_Target;
    return nullptr;
}

// A slot is empty when its word no longer resolves to an object, not only when the word is 0. A
// slot whose object is gone can therefore be filled again.
bool Filled(uint32_t slot)
{
    return AI_ValueToObject(slot) != nullptr;
}

/// A visual's slot: filled when empty or set by a script before.
void VisualRule(OBJ_tdst_Target& t, uint32_t target, bool second)
{
    uint32_t& slot = second ? t.ul_Second : t.ul_Object;
    const uint8_t script = second ? OBJ_Cuc_SecondByScript : OBJ_Cuc_TargetByScript;
    // The script bit records who filled the slot. With an object in the slot and the bit clear,
    // the call leaves both slot and flags alone; with the bit set, the new target replaces the old
    // one. A target word of 0 empties the slot by the same rule.
    if (Filled(slot) && !(t.uc_Flags & script)) return;
    slot = target;
    t.uc_Flags |= OBJ_Cuc_TargetChanged | script;
}

/// Ancestors climbed while attached; a chain longer than this is taken as
/// a loop in damaged content.
constexpr int kMaxChain = 256;

/// True when an attached ancestor of the object has animation data: the
/// topmost animated object of a chain owns the target.
bool AnimatedAncestor(OBJ_tdst_GameObject* o)
{
    int n = 0;
    // The search starts at the father, so the object's own animation does not count. On a looping
    // chain without animation it ends after 256 steps and answers false.
    for (OBJ_tdst_GameObject* f = AttachedFather(o); f && n < kMaxChain; f = AttachedFather(f), ++n)
        if (AnimOf(f)) return true;
    return false;
}

// Routes a target to the record that owns it: a visual takes it directly, otherwise the animation
// takes it and hands it on to its skeleton. A null target becomes word 0, which clears instead of
// sets.
void SetTarget(OBJ_tdst_GameObject* object, OBJ_tdst_GameObject* target, bool second)
{
    const uint32_t word = target ? AI_ObjectToValue(target) : 0;
    if (OBJ_tdst_Visual* v = VisualOf(object)) return VisualRule(v->st_Target, word, second);
    ANI_tdst_Anim* a = AnimOf(object);
    // An animated object below another animated one changes nothing, neither its own record nor
    // its bones.
    if (!a || AnimatedAncestor(object)) return;
    // Only the first slot of an animation respects a target given by data; the second is
    // overwritten without a test.
    if (second)
    {
        a->st_Target.ul_Second = word;
        a->st_Target.uc_Flags |= OBJ_Cuc_TargetChanged | OBJ_Cuc_SecondByScript;
    }
    else
        VisualRule(a->st_Target, word, false);
    const GRP_tdst_Group* skeleton = a->pst_Skeleton;
    if (!skeleton || !skeleton->ppst_Objects) return;
    // Each bone is judged by its own record, so one with a target from its data keeps it while its
    // neighbours change. The bones are visited even when the animation's own slot was left as it
    // was.
    for (int32_t i = 0; i < skeleton->l_Count; ++i)
        if (OBJ_tdst_Visual* bone = VisualOf(skeleton->ppst_Objects[i])) VisualRule(bone->st_Target, word, second);
}

// Sets the changed bit and drops the read bit in one write. The script bits stay as they are, so
// who owns the slots does not change.
void MarkChanged(OBJ_tdst_Target& t)
{
    t.uc_Flags = uint8_t((t.uc_Flags | OBJ_Cuc_TargetChanged) & ~OBJ_Cuc_TargetRead);
}
}  // namespace

void AI_EvalFunc_OBJSetTargetObject_C(OBJ_tdst_GameObject* object, OBJ_tdst_GameObject* target)
{
    SetTarget(object, target, false);
}

void AI_EvalFunc_OBJSetSecondTarget_C(OBJ_tdst_GameObject* object, OBJ_tdst_GameObject* target)
{
    SetTarget(object, target, true);
}

OBJ_tdst_GameObject* AI_EvalFunc_OBJGetTargetObject_C(OBJ_tdst_GameObject* object)
{
    const OBJ_tdst_Target* t = TargetOf(object);
    return t ? AI_ValueToObject(t->ul_Object) : nullptr;
}

OBJ_tdst_GameObject* AI_EvalFunc_OBJGetSecondTarget_C(OBJ_tdst_GameObject* object)
{
    const OBJ_tdst_Target* t = TargetOf(object);
    return t ? AI_ValueToObject(t->ul_Second) : nullptr;
}

void AI_EvalFunc_OBJRefreshTarget_C(OBJ_tdst_GameObject* object)
{
    if (OBJ_tdst_Target* t = TargetOf(object)) MarkChanged(*t);
}

void AI_EvalFunc_OBJSetTargetValue_C(OBJ_tdst_GameObject* object, int32_t value)
{
    OBJ_tdst_Target* t = TargetOf(object);
    if (!t) return;
    // The bits are kept, not the number: a value of 1 becomes the tiny float with bit pattern
    // 0x00000001, not 1.0.
    const float bits = std::bit_cast<float>(value);
    t->st_Second = MATH_tdst_Vector{bits, bits, bits};
    MarkChanged(*t);
}

void AI_EvalFunc_OBJCopyTarget_C(OBJ_tdst_GameObject* object, OBJ_tdst_GameObject* source)
{
    OBJ_tdst_GameObject* o = object;
    OBJ_tdst_GameObject* s = source;
    // Both chains climb in step, object against source, father against father. The bound also ends
    // the walk when the chains loop.
    for (int n = 0; n < kMaxChain; ++n)
    {
        OBJ_tdst_Target* r = TargetOf(o);
        const OBJ_tdst_Target* from = TargetOf(s);
        // Equal records mean the two chains have met; from there on the copy would be onto itself.
        if (!r || !from || r == from) return;
        // A target the object's data gave its visual stays.
        if (VisualOf(o) && Filled(r->ul_Object) && !(r->uc_Flags & OBJ_Cuc_TargetByScript)) return;
        // Bits outside the copied set survive from the old record. With the header's values, own
        // flags 0x21 and source flags 0x4A keep 0x20, take 0x4A and add 0x10, giving 0x7A. The
        // object slots themselves are not copied, only flags and vectors.
        r->uc_Flags = uint8_t((r->uc_Flags & ~OBJ_Cuc_TargetCopied) | (from->uc_Flags & OBJ_Cuc_TargetCopied) |
                              OBJ_Cuc_TargetByScript);
        r->st_First = from->st_First;
        r->st_Second = from->st_Second;
        OBJ_tdst_GameObject* of = AttachedFather(o);
        OBJ_tdst_GameObject* sf = AttachedFather(s);
        // A source father without a record is not tested here; the check at the top of the next
        // pass stops the walk.
        if (!of || !sf || !TargetOf(of)) return;
        o = of;
        s = sf;
    }
}

void AI_EvalFunc_OBJSetVisualFlags_C(OBJ_tdst_GameObject* object, int32_t set, int32_t clear)
{
    // Clearing comes last, so a bit given in both arguments ends up clear: mask 1, set 6, clear 2
    // gives 5.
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
    // Sharing with itself must stop here, as there is nothing to take over.
    if (!source || source == v) return;
    // The new graphic object is retained before the old one is released. When both slots already
    // hold the same object, the reverse order could drop its last reference before it is taken
    // again.
    GFX_tdst_Object* shown = source->pst_GO ? GFX_Retain(source->pst_GO) : nullptr;
    Release(&v->pst_GO);
    v->pst_GO = shown;
    // A material the object already has is kept; only an empty slot takes the source's, with a
    // hold of its own.
    if (!v->pst_Material && source->pst_Material) v->pst_Material = GFX_Retain(source->pst_Material);
}

void AI_EvalFunc_OBJCopyDisplayState_C(OBJ_tdst_GameObject* object, OBJ_tdst_GameObject* other)
{
    OBJ_tdst_Visual* v = VisualOf(object);
    const OBJ_tdst_Visual* source = VisualOf(other);
    // Two non-null visuals also prove that both object pointers are non-null, which the display
    // level copy below relies on.
    if (!v || !source || v == source) return;
    v->ul_DrawMask = source->ul_DrawMask;
    v->ul_DisplayWord = source->ul_DisplayWord;
    object->uc_DisplayLevel = other->uc_DisplayLevel;
}

void AI_EvalFunc_OBJSetMaterialFrom_C(OBJ_tdst_GameObject* object, OBJ_tdst_GameObject* other, int32_t index)
{
    const OBJ_tdst_Visual* source = VisualOf(other);
    if (!object || !(object->ul_IdentityFlags & OBJ_C_IdentityFlag_BaseObject) || !object->pst_Base || !source)
        return;
    // Index -1 is taken here as the request to empty the slot, so it never reaches the wrapping
    // below.
    GFX_tdst_Object* m = index == -1 ? nullptr : source->pst_Material;
    if (m && m->pst_Type && m->pst_Type->ul_Type == GFX_C_Type_MultiMaterial)
    {
        const auto* multi = reinterpret_cast<const MAT_tdst_MultiMaterial*>(m);
        const int32_t n = multi->l_NumberOfSubMaterials;
        // The double modulo keeps negative indexes in range: with 3 sub-materials, index 4 gives 1
        // and index -2 gives -2 + 3 = 1. The test for n > 0 prevents a division by zero, and a
        // multi-material without entries empties the slot.
        m = n > 0 && multi->dpst_SubMaterial ? multi->dpst_SubMaterial[((index % n) + n) % n] : nullptr;
    }
    object->pst_Base->pst_OverlayMaterial = m;
}

namespace
{
const AI_tdst_FunctionRow kObjvisualRows[] = {
    AI_ROW(0x1fde, OBJSetMaterialFrom, AI_ObjHandler<AI_EvalFunc_OBJSetMaterialFrom_C>),
    AI_ROW(0x1ff1, OBJSetVisualFlags, AI_ObjHandler<AI_EvalFunc_OBJSetVisualFlags_C>),
    AI_ROW(0x1ffa, OBJSetTargetObject, AI_ObjHandler<AI_EvalFunc_OBJSetTargetObject_C>),
    AI_ROW(0x1ffb, OBJGetTargetObject, AI_ObjHandler<AI_EvalFunc_OBJGetTargetObject_C>),
    AI_ROW(0x1ffc, OBJRefreshTarget, AI_ObjHandler<AI_EvalFunc_OBJRefreshTarget_C>),
    AI_ROW(0x1ffe, OBJShareVisual, AI_ObjHandler<AI_EvalFunc_OBJShareVisual_C>),
    AI_ROW(0x1fff, OBJCopyTarget, AI_ObjHandler<AI_EvalFunc_OBJCopyTarget_C>),
    AI_ROW(0x2000, OBJSetTargetValue, AI_ObjHandler<AI_EvalFunc_OBJSetTargetValue_C>),
    AI_ROW(0x2001, OBJSetSecondTarget, AI_ObjHandler<AI_EvalFunc_OBJSetSecondTarget_C>),
    AI_ROW(0x2002, OBJGetSecondTarget, AI_ObjHandler<AI_EvalFunc_OBJGetSecondTarget_C>),
};
}  // namespace

// A const object at namespace scope is local to its source file by default; extern makes the table
// visible to others.
extern const AI_tdst_FunctionTable AI_gst_ObjVisualFunctions{"AIFobjvisual.cpp", kObjvisualRows, sizeof kObjvisualRows / sizeof kObjvisualRows[0]};
