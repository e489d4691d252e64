/*
 * Keeps the matrices of game objects and the father links between them consistent, and poses
 * animated skeletons. A global matrix is the product of an object's local matrix and its father's
 * global matrix, so fathers must be up to date before children. The hierarchy pass gets that order
 * from pass stamps, the pose pass from a posed flag and a climb to the skeleton that carries the
 * object. Bone matrices are first worked out relative to the skeleton's owner, in the owner's
 * additional matrices, and then carried to world space. Chain walks rely on a loop check made
 * beforehand.
 */
#include "engine/OBJects/OBJhierarchy.h"

#include "ai/AIpass.h"
#include "anim/ACTkit.h"
#include "anim/ANIplayer.h"

#include "engine/OBJects/OBJBoundingvolume.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/WORld/WORobjects.h"
#include "engine/WORld/WORworld.h"
#include "gfx/GFXobject.h"
#include "modifier/MDFik.h"
#include "modifier/MDFmodifier.h"
#include "sdk/ERRors/ERRlog.h"

namespace
{

// The hierarchy record counts only while the identity flag is set and base data exists. The static
// helpers and the compute functions go through this test, so an unattached object simply yields
// null and is left alone.
OBJ_tdst_Hierarchy* Hierarchy(const OBJ_tdst_GameObject* o)
{
    if (!(o->ul_IdentityFlags & OBJ_C_IdentityFlag_Hierarchy) || !o->pst_Base) return nullptr;
    return o->pst_Base->pst_Hierarchy;
}

/// The current father of an attached object, else null.
OBJ_tdst_GameObject* Father(const OBJ_tdst_GameObject* o)
{
    OBJ_tdst_Hierarchy* h = Hierarchy(o);
    return h ? h->pst_Father : nullptr;
}

// The father stored in the object's data, as opposed to the present one from Father. The two can
// differ, so each caller has to pick the link it means.
OBJ_tdst_GameObject* InitialFather(const OBJ_tdst_GameObject* o)
{
    OBJ_tdst_Hierarchy* h = Hierarchy(o);
    return h ? h->pst_InitialFather : nullptr;
}

bool IsBone(const OBJ_tdst_GameObject* o) { return (o->ul_IdentityFlags & OBJ_C_IdentityFlag_Bone) != 0; }
bool HasInitial(const OBJ_tdst_GameObject* o) { return (o->ul_IdentityFlags & OBJ_C_IdentityFlag_HasInitialPos) != 0; }

/// out = m then the inverse of f.
void MulByInverse(MATH_tdst_Matrix* out, const MATH_tdst_Matrix* m, const MATH_tdst_Matrix* f)
{
    // The inverse goes into a temporary, so f stays untouched. Callers pass the same matrix as out
    // and m, so the multiplication has to accept an output that is also its left operand.
    MATH_tdst_Matrix inv;
    MATH_InvertMatrix(&inv, f);
    MATH_MulMatrixMatrix(out, m, &inv);
}

// The base record has one pointer for either a visual or an animation, and the Anims flag decides
// which it is. Casting without this test would read a visual as an animation.
ANI_tdst_Anim* Anim(const OBJ_tdst_GameObject* o)
{
    if (!(o->ul_IdentityFlags & OBJ_C_IdentityFlag_Anims) || !o->pst_Base) return nullptr;
    return static_cast<ANI_tdst_Anim*>(o->pst_Base->p_VisualOrAnim);
}

/// Additional matrix i of the owner, or null.
MATH_tdst_Matrix* AddMatrix(const OBJ_tdst_GameObject* o, int32_t i)
{
    if (!(o->ul_IdentityFlags & OBJ_C_IdentityFlag_AddMatrix) || !o->pst_Base) return nullptr;
    OBJ_tdst_AddMatrices* am = o->pst_Base->pst_AddMatrices;
    if (!am || i < 0 || i >= am->l_Count || !am->p_Entries) return nullptr;
    // The entries have two layouts: an array of references, each holding a pointer to a matrix
    // stored elsewhere, or the matrices themselves side by side. The flag must match the array,
    // since the element size differs.
    if (o->ul_IdentityFlags & OBJ_C_IdentityFlag_AddMatArePointer)
        return static_cast<OBJ_tdst_MatrixRef*>(am->p_Entries)[i].pst_Matrix;
    return static_cast<MATH_tdst_Matrix*>(am->p_Entries) + i;
}

// A linear search through the group. The -1 for a missing bone or a null group can be passed
// straight to AddMatrix, which turns a negative index into null.
int32_t BoneIndex(const GRP_tdst_Group* g, const OBJ_tdst_GameObject* bone)
{
    for (int32_t i = 0; g && i < g->l_Count; ++i)
        if (g->ppst_Objects[i] == bone) return i;
    return -1;
}

}  // namespace

// ---------------------------------------------------------------- access

OBJ_tdst_GameObject* OBJ_GetFather(OBJ_tdst_GameObject* object)
{
    // This goes by the record alone and accepts a null object, whereas Father needs a valid object
    // and also asks for the hierarchy identity flag.
    if (!object || !object->pst_Base || !object->pst_Base->pst_Hierarchy) return nullptr;
    return object->pst_Base->pst_Hierarchy->pst_Father;
}

OBJ_tdst_GameObject* OBJ_GetSkeletonLink(OBJ_tdst_GameObject* object)
{
    if (!object || !object->pst_Base || !object->pst_Base->pst_Hierarchy) return nullptr;
    return object->pst_Base->pst_Hierarchy->pst_InitialFather;
}

// The matrices of an object lie in one array: the global one at 0, then the initial one if
// flagged, then the extra one if flagged. Without an initial matrix the caller gets the global
// matrix itself, so writing through the result moves the object.
MATH_tdst_Matrix* OBJ_GetInitialMatrix(OBJ_tdst_GameObject* object)
{
    return HasInitial(object) ? object->pst_Matrices + 1 : object->pst_Matrices;
}

MATH_tdst_Vector* OBJ_GetInitialPositionPtr(OBJ_tdst_GameObject* object)
{
    return &OBJ_GetInitialMatrix(object)->T;
}

MATH_tdst_Matrix* OBJ_GetExtraMatrix(OBJ_tdst_GameObject* object)
{
    if (!(object->ul_IdentityFlags & OBJ_C_IdentityFlag_ExtraMatrix)) return nullptr;
    // The extra matrix follows whatever comes before it: index 2 when there is an initial matrix,
    // index 1 when there is none.
    return object->pst_Matrices + (HasInitial(object) ? 2 : 1);
}

MATH_tdst_Matrix* OBJ_GetLocalMatrix(OBJ_tdst_GameObject* object)
{
    OBJ_tdst_Hierarchy* h = Hierarchy(object);
    return h ? &h->st_LocalMatrix : nullptr;
}

// Only the global matrix changes. For an attached object the next OBJ_ComputeGlobalMatrix
// overwrites it from the local matrix, so a lasting move also needs OBJ_ComputeLocalMatrix
// afterwards.
void OBJ_SetGlobalMatrix(OBJ_tdst_GameObject* object, const MATH_tdst_Matrix* m)
{
    MATH_CopyMatrix(object->pst_Matrices, m);
}

void OBJ_CopyGlobalMatrix(OBJ_tdst_GameObject* object, MATH_tdst_Matrix* out)
{
    MATH_CopyMatrix(out, object->pst_Matrices);
}

void OBJ_SetPosition(OBJ_tdst_GameObject* object, const MATH_tdst_Vector* v)
{
    object->pst_Matrices->T = *v;
    // The type word records which parts of the matrix are in use, so the translation bit has to be
    // set along with T in case the matrix had no translation before.
    object->pst_Matrices->lType |= MATH_Cul_TypeTranslation;
}

void OBJ_SetInitialPosition(OBJ_tdst_GameObject* object, const MATH_tdst_Vector* v)
{
    MATH_tdst_Matrix* m = OBJ_GetInitialMatrix(object);
    m->T = *v;
    m->lType |= MATH_Cul_TypeTranslation;
    OBJ_tdst_GameObject* father = Father(object);
    // The position is given in world space while the stored initial matrix is relative to the
    // current father, hence the conversion. When there is no initial matrix, m is the global one
    // and must stay in world space.
    if (father && HasInitial(object)) MulByInverse(m, m, father->pst_Matrices);
}

void OBJ_SetInitialMatrix(OBJ_tdst_GameObject* object, const MATH_tdst_Matrix* m)
{
    if (!HasInitial(object)) return;
    MATH_tdst_Matrix* initial = object->pst_Matrices + 1;
    MATH_CopyMatrix(initial, m);
    // The extra matrix takes the matrix as given, and only the initial one is made relative to the
    // initial father below. Copying from the initial matrix after that step would give the extra
    // one the wrong space.
    if (MATH_tdst_Matrix* extra = OBJ_GetExtraMatrix(object)) MATH_CopyMatrix(extra, m);
    OBJ_tdst_GameObject* father = InitialFather(object);
    if (father) MulByInverse(initial, initial, father->pst_Matrices);
}

// An object looks along its negative J axis. The result is not normalized here, unlike in
// OBJ_GetXAxis and OBJ_GetZAxis.
void OBJ_GetSight(OBJ_tdst_GameObject* object, MATH_tdst_Vector* out)
{
    MATH_NegVector(out, &object->pst_Matrices->J);
}

void OBJ_GetInitialSight(OBJ_tdst_GameObject* object, MATH_tdst_Vector* out)
{
    // Without an initial matrix out is left as it was, so the caller should give it a value
    // beforehand.
    if (HasInitial(object)) MATH_NegVector(out, &object->pst_Matrices[1].J);
}

void OBJ_GetXAxis(OBJ_tdst_GameObject* object, MATH_tdst_Vector* out)
{
    MATH_NormalizeVector(out, &object->pst_Matrices->I);
}

void OBJ_GetZAxis(OBJ_tdst_GameObject* object, MATH_tdst_Vector* out)
{
    MATH_NormalizeVector(out, &object->pst_Matrices->K);
}

void OBJ_SetScale(OBJ_tdst_GameObject* object, const MATH_tdst_Vector* scale)
{
    MATH_SetMatrixScale(object->pst_Matrices, scale);
    // The bounding volume depends on the scale, so it is computed again at once instead of staying
    // at the old size.
    OBJ_ComputeBV(object, 0, OBJ_C_BV_Keep);
}

void OBJ_SetUniformScale(OBJ_tdst_GameObject* object, float scale)
{
    MATH_SetMatrixUniformScale(object->pst_Matrices, scale);
    OBJ_ComputeBV(object, 0, OBJ_C_BV_Keep);
}

void OBJ_SetSight(OBJ_tdst_GameObject* object, const MATH_tdst_Vector* sight)
{
    MATH_MakeFrameFromSight(object->pst_Matrices, sight, nullptr, false);
}

void OBJ_SetUp(OBJ_tdst_GameObject* object, const MATH_tdst_Vector* up)
{
    MATH_MakeFrameFromUp(object->pst_Matrices, nullptr, up, false);
}

void OBJ_SetSightAndUp(OBJ_tdst_GameObject* object, const MATH_tdst_Vector* sight, const MATH_tdst_Vector* up)
{
    MATH_MakeFrameFromSight(object->pst_Matrices, sight, up, false);
}

void OBJ_SetUpAndSight(OBJ_tdst_GameObject* object, const MATH_tdst_Vector* up, const MATH_tdst_Vector* sight)
{
    MATH_MakeFrameFromUp(object->pst_Matrices, sight, up, false);
}

// ---------------------------------------------------------------- hierarchy

void OBJ_CheckFatherChain(OBJ_tdst_GameObject* object, bool initialFathers)
{
    // Brent's cycle search: the saved object moves to the walker at every
    // power of two, so a loop is met within twice its length plus its tail.
    auto next = initialFathers ? InitialFather : Father;
    // Example with A and B as each other's father: saved is A and the walker B. One step equals
    // power 1, so saved becomes B and power 2. The walker goes to A, then back to B, where it
    // meets saved. An object that is its own father is caught on the first comparison.
    OBJ_tdst_GameObject* saved = object;
    OBJ_tdst_GameObject* walker = object ? next(object) : nullptr;
    uint32_t power = 1, steps = 1;
    while (walker)
    {
        if (walker == saved)
            ERR_ReportFatal(0, "OBJHierarchy", __LINE__, "father chain",
                            "The father chain of an object loops back on itself", nullptr, 1);
        if (steps == power)
        {
            saved = walker;
            power <<= 1;
            steps = 0;
        }
        walker = next(walker);
        ++steps;
    }
}

void OBJ_ComputeGlobalMatrix(OBJ_tdst_GameObject* object)
{
    OBJ_tdst_Hierarchy* h = Hierarchy(object);
    if (!h || !h->pst_Father) return;
    // Under a bone the whole chain of local matrices is multiplied afresh, so the result does not
    // depend on the bone's stored global matrix being current. Under another father that stored
    // matrix is used directly and must already be up to date.
    if (IsBone(h->pst_Father))
    {
        OBJ_ComputeFatherGlobalMatrix(object, object->pst_Matrices, true);
        return;
    }
    MATH_MulMatrixMatrix(object->pst_Matrices, &h->st_LocalMatrix, h->pst_Father->pst_Matrices);
}

// Brings the ancestors up to date before the object itself. The list is gathered along the initial
// fathers, but OBJ_ComputeGlobalMatrix then applies each one's current father.
void OBJ_ComputeGlobalMatrixRecursive(OBJ_tdst_GameObject* object)
{
    if (!Hierarchy(object)) return;
    OBJ_CheckFatherChain(object, true);
    OBJ_tdst_GameObject* chain[64];
    int n = 0;
    // Initial fathers first, topmost first; deep chains are walked in slices.
    for (OBJ_tdst_GameObject* f = InitialFather(object); f && Hierarchy(f); f = InitialFather(f))
    {
        // With 70 fathers, the nearest 64 are stored and the 65th is handed to the recursive call,
        // which computes the five above it and then itself. The stored ones can then follow from
        // the top down.
        if (n == 64)
        {
            OBJ_ComputeGlobalMatrixRecursive(f);
            break;
        }
        chain[n++] = f;
    }
    while (n > 0) OBJ_ComputeGlobalMatrix(chain[--n]);
    OBJ_ComputeGlobalMatrix(object);
}

int OBJ_ComputeFatherGlobalMatrix(OBJ_tdst_GameObject* object, MATH_tdst_Matrix* out, bool withTop)
{
    if (!Father(object)) return 0;
    OBJ_CheckFatherChain(object, false);
    // The product is built in a local matrix and copied out at the end, so out may be the object's
    // own global matrix, as in OBJ_ComputeGlobalMatrix.
    MATH_tdst_Matrix acc;
    MATH_SetIdentityMatrix(&acc);
    OBJ_tdst_GameObject* cur = object;
    while (OBJ_tdst_GameObject* f = Father(cur))
    {
        // Each local matrix is applied after those below it, which takes the result one father
        // further up each time. The loop ends with cur at the fatherless top, whose global matrix
        // completes the product if asked for.
        MATH_MulMatrixMatrix(&acc, &acc, &Hierarchy(cur)->st_LocalMatrix);
        cur = f;
    }
    if (withTop) MATH_MulMatrixMatrix(&acc, &acc, cur->pst_Matrices);
    MATH_CopyMatrix(out, &acc);
    return 1;
}

void OBJ_ComputeLocalMatrix(OBJ_tdst_GameObject* object)
{
    OBJ_tdst_Hierarchy* h = Hierarchy(object);
    if (!h || !h->pst_Father) return;
    MATH_tdst_Matrix f;
    // The father's matrix is rebuilt from its own chain instead of trusting its stored value. A
    // father that is itself unattached has no chain, the call returns 0, and its global matrix is
    // then the right one.
    if (!OBJ_ComputeFatherGlobalMatrix(h->pst_Father, &f, true)) MATH_CopyMatrix(&f, h->pst_Father->pst_Matrices);
    MATH_tdst_Matrix* local = &h->st_LocalMatrix;
    MulByInverse(local, object->pst_Matrices, &f);
    if (MATH_b_TestScaleType(local))
    {
        MATH_tdst_Vector s, one, zero;
        MATH_InitVector(&s, local->Sx, local->Sy, local->Sz);
        MATH_InitVector(&one, 1.0f, 1.0f, 1.0f);
        MATH_InitVector(&zero, 0.0f, 0.0f, 0.0f);
        // A scale within 0.001 of one, such as (1.0004, 1, 1), is rounding left by the inverse and
        // is dropped; a scale of about zero is treated as no scale as well. Otherwise the error
        // would be carried into each global matrix built from this local one.
        if (MATH_b_EqVectorWithEpsilon(&s, &one, 0.001f) || MATH_b_EqVectorWithEpsilon(&s, &zero, 0.001f))
        {
            local->Sx = local->Sy = local->Sz = 0.0f;
            local->lType &= ~MATH_Cul_TypeScale;
        }
    }
    MATH_OrthonormalizeMatrix(local);
}

void OBJ_RestoreInitialMatrix(OBJ_tdst_GameObject* object)
{
    OBJ_tdst_Hierarchy* h = Hierarchy(object);
    if (h && h->pst_InitialFather)
    {
        // An attached object's initial matrix is relative to its initial father, so it can serve
        // directly as the local matrix. Without one, the present local matrix is kept and just the
        // global matrix is rebuilt.
        if (HasInitial(object)) MATH_CopyMatrix(&h->st_LocalMatrix, object->pst_Matrices + 1);
        MATH_MulMatrixMatrix(object->pst_Matrices, &h->st_LocalMatrix, h->pst_InitialFather->pst_Matrices);
        return;
    }
    if (HasInitial(object)) MATH_CopyMatrix(object->pst_Matrices, object->pst_Matrices + 1);
}

// Climbs from bone to father and stops at the first object that is not a bone, or that has no
// father. An object that is not a bone is returned unchanged, even if it has a father. The object
// must not be null.
OBJ_tdst_GameObject* OBJ_GetRootFather(OBJ_tdst_GameObject* object)
{
    OBJ_CheckFatherChain(object, false);
    while (IsBone(object) && Father(object)) object = Father(object);
    return object;
}

// The bit's meaning depends on the counter's parity. With bit 0x80 and counter 4, stamped means
// 0x80 is set; at counter 5 it means the bit is clear, so a stamp from pass 4 no longer counts.
bool OBJ_IsPassStamped(const OBJ_tdst_GameObject* object, uint32_t counter, uint8_t bit)
{
    return (object->uc_PassStamps & bit) == OBJ_PassStampMark(counter, bit);
}

void OBJ_SetPassStamp(OBJ_tdst_GameObject* object, uint32_t counter, uint8_t bit)
{
    object->uc_PassStamps = static_cast<uint8_t>((object->uc_PassStamps & ~bit) | OBJ_PassStampMark(counter, bit));
}

void OBJ_ClearPassStamp(OBJ_tdst_GameObject* object, uint32_t counter, uint8_t bit)
{
    // The next counter has the opposite parity, so its mark is exactly the value that reads as not
    // stamped for this counter.
    OBJ_SetPassStamp(object, counter + 1, bit);
}

void OBJ_World_ComputeHierarchy(WOR_tdst_World* world)
{
    uint32_t counter = world->aul_FrameCounters[2];
    auto done = [counter](const OBJ_tdst_GameObject* o) { return OBJ_IsPassStamped(o, counter, OBJ_Cuc_StampHierarchy); };
    WOR_ForEachObject(&world->st_EngineTables.st_Hierarchy, [&](OBJ_tdst_GameObject* o, ARR_tdst_PtrValueEntry*) {
        if (!(o->ul_ControlFlags & OBJ_C_ControlFlag_Live)) return;
        // The check has to come before the climb below, which would never end in a loop of fathers
        // that are all unstamped. Objects already reached through a child skip it.
        if (!done(o)) OBJ_CheckFatherChain(o, false);
        while (!done(o))
        {
            OBJ_tdst_GameObject* top = o;
            // Each round finds the highest father not yet done. With C under B under A and none
            // stamped, the rounds compute A, B and then C. Climbing stops at the first stamped
            // father, since it has already been computed in this pass.
            for (OBJ_tdst_GameObject* f = Father(top); f && !done(f); f = Father(top)) top = f;
            // Unattached fathers are stamped too, although nothing is computed for them; without
            // the stamp the loop would pick them again forever.
            OBJ_SetPassStamp(top, counter, OBJ_Cuc_StampHierarchy);
            OBJ_ComputeGlobalMatrix(top);
        }
    });
    // Moving the counter on flips the parity, which makes the stamps just written read as not done
    // in the next pass. Wrapping past the largest value keeps the parity alternating.
    world->aul_FrameCounters[2] = counter + 1;
}

// No stamps are used here. An object under a bone is rebuilt from the local matrices up to the top
// of its chain, so its result does not depend on the table order.
void OBJ_World_ComputeAllGlobalMatrices(WOR_tdst_World* world)
{
    WOR_ForEachObject(&world->st_EngineTables.st_BoneChildren,
                      [](OBJ_tdst_GameObject* o, ARR_tdst_PtrValueEntry*) { OBJ_ComputeGlobalMatrix(o); });
}

// Changes the extra matrix and nothing else; the father link and the global and local matrices
// stay as they are. An object with no current father, or one already under newFather, is left
// alone.
void OBJ_RebaseOnNewFather(OBJ_tdst_GameObject* object, OBJ_tdst_GameObject* newFather)
{
    OBJ_tdst_GameObject* current = Father(object);
    if (newFather == current || !current) return;
    MATH_tdst_Matrix r;
    MATH_InvertMatrix(&r, current->pst_Matrices);
    if (newFather) MATH_MulMatrixMatrix(&r, newFather->pst_Matrices, &r);
    if (MATH_tdst_Matrix* extra = OBJ_GetExtraMatrix(object)) MATH_MulMatrixMatrix(extra, extra, &r);
}

// Takes the extra matrix from the father's space to world space. It has to run while the father
// link still stands, since without a father it returns early.
void OBJ_RebaseOnDetach(OBJ_tdst_GameObject* object)
{
    OBJ_tdst_GameObject* father = Father(object);
    if (!father) return;
    if (MATH_tdst_Matrix* extra = OBJ_GetExtraMatrix(object)) MATH_MulMatrixMatrix(extra, extra, father->pst_Matrices);
}

// ---------------------------------------------------------------- skeleton

OBJ_tdst_GameObject* OBJ_GetBoneObject(OBJ_tdst_GameObject* object, int32_t index)
{
    ANI_tdst_Anim* anim = Anim(object);
    if (!anim || !anim->pst_Skeleton || index < 0 || index >= anim->pst_Skeleton->l_Count) return nullptr;
    return anim->pst_Skeleton->ppst_Objects[index];
}

int32_t OBJ_GetBoneIndex(OBJ_tdst_GameObject* object, int32_t n)
{
    ANI_tdst_Anim* anim = object ? Anim(object) : nullptr;
    if (!anim || !anim->pst_Skeleton || n < 0) return 255;
    int32_t count = anim->pst_Skeleton->l_Count;
    const ANI_tdst_BoneMap* map = anim->pst_CurrentBoneMap;
    if (!map) return 255;
    // The search is held to the bones present and to the size of the map's table, whichever is
    // smaller. The first match wins if a number appears twice.
    for (int32_t i = 0; i < count && i < int32_t(ANI_C_MaxBones); i++)
        if (map->auc_First[i] == n) return i;
    return 255;
}

namespace
{
/// The visual of an object that shows one; an animated object's base record holds its animation instead.
OBJ_tdst_Visual* VisualOf(OBJ_tdst_GameObject* o)
{
    if (!o || (o->ul_IdentityFlags & (OBJ_C_IdentityFlag_Visu | OBJ_C_IdentityFlag_Anims)) != OBJ_C_IdentityFlag_Visu ||
        !o->pst_Base)
        return nullptr;
    return static_cast<OBJ_tdst_Visual*>(o->pst_Base->p_VisualOrAnim);
}

GRP_tdst_Group* OwnGroup(OBJ_tdst_GameObject* o)
{
    if (!(o->ul_IdentityFlags & OBJ_C_IdentityFlag_Group) || !o->pst_Extended) return nullptr;
    return o->pst_Extended->pst_Group;
}

/// Modes above this name no member (the mode byte's special values lie above).
constexpr int32_t kLastMemberMode = 240;

/// Where OBJ_SetBoneMode stores a bone's mode: up to two bone maps at one index.
struct ModeSlots
{
    ANI_tdst_BoneMap* apst_Maps[2] = {};
    int32_t l_Index = 255;

    void Store(int32_t mode) const
    {
        // An index outside the map's table, such as that of a bone not found, is silently ignored.
        // Null maps are skipped, so either slot may be empty.
        if (l_Index < 0 || l_Index >= int32_t(ANI_C_MaxBones)) return;
        for (ANI_tdst_BoneMap* map : apst_Maps)
            if (map) map->auc_Mode[l_Index] = uint8_t(mode);
    }
};

void ShowBone(OBJ_tdst_GameObject* bone, OBJ_tdst_GameObject* owner)
{
    bone->ul_ControlFlags &= ~(OBJ_C_ControlFlag_NoDisplay | OBJ_C_ControlFlag_BoneHidden);
    // The bone's own world is preferred and the owner's is the fallback. With neither, the flags
    // are still cleared but nothing is linked.
    if (WOR_tdst_World* w = bone->pst_World ? bone->pst_World : owner->pst_World) WOR_World_LinkObject(bone, w);
}

/// The bone takes the look of member: its visual (the bone's own light
/// references kept when the member's visual has none), the member's
/// additional references pointed into the owner's additional matrices, and
/// the member's modifiers when it has any.
void TakeLook(OBJ_tdst_GameObject* bone, OBJ_tdst_GameObject* member, OBJ_tdst_GameObject* owner)
{
    void* lights[2] = {};
    if (OBJ_tdst_Visual* v = VisualOf(bone))
    {
        lights[0] = v->apst_ObjectRefs[0];
        lights[1] = v->apst_ObjectRefs[1];
        // The old graphic object and material are released and cleared before the copy brings in
        // new ones. If the member has no visual, the bone ends up with neither.
        GFX_Visual_FreeExtras(v);
        GFX_Release(v->pst_GO);
        GFX_Release(v->pst_Material);
        v->pst_GO = v->pst_Material = nullptr;
    }
    OBJ_ChangeIdentityFlags(bone, bone->ul_IdentityFlags | OBJ_C_IdentityFlag_Visu, 0xFFFFFFFFu);
    // The visual is looked up again because the bone may have had none until the flag change
    // above.
    OBJ_tdst_Visual* v = VisualOf(bone);
    if (!v) return;
    if (const OBJ_tdst_Visual* mv = VisualOf(member)) GFX_Visual_Copy(mv, v);
    if (!v->apst_ObjectRefs[0] && !v->apst_ObjectRefs[1])
    {
        v->apst_ObjectRefs[0] = lights[0];
        v->apst_ObjectRefs[1] = lights[1];
    }

    const uint32_t refs = OBJ_C_IdentityFlag_AddMatrix | OBJ_C_IdentityFlag_AddMatArePointer;
    const OBJ_tdst_AddMatrices* theirs = (member->ul_IdentityFlags & refs) == refs && member->pst_Base
                                             ? member->pst_Base->pst_AddMatrices
                                             : nullptr;
    if (theirs && theirs->l_Count > 0 && theirs->p_Entries)
    {
        const auto* from = static_cast<const OBJ_tdst_MatrixRef*>(theirs->p_Entries);
        OBJ_SetAddMatrixCount(bone, theirs->l_Count, true);
        auto* to = static_cast<OBJ_tdst_MatrixRef*>(bone->pst_Base->pst_AddMatrices->p_Entries);
        // The bone's entries point at the owner's matrices instead of copying them, so later poses
        // reach the bone without another call. An index the owner does not have gives a null
        // pointer.
        for (int32_t k = 0; k < theirs->l_Count; k++) to[k] = {AddMatrix(owner, from[k].l_Index), owner, from[k].l_Index};
    }
    else if (bone->ul_IdentityFlags & OBJ_C_IdentityFlag_AddMatrix)
        OBJ_ChangeIdentityFlags(bone, bone->ul_IdentityFlags & ~refs, 0xFFFFFFFFu);

    if (member->pst_Extended && member->pst_Extended->pst_Modifiers)
        MDF_CopyList(bone, member->pst_Extended->pst_Modifiers);
}
}  // namespace

void OBJ_SetBoneMode(OBJ_tdst_GameObject* object, int32_t n, int32_t mode, bool byNumber)
{
    if (mode == -1) return;
    ANI_tdst_Anim* anim = object ? Anim(object) : nullptr;
    GRP_tdst_Group* skeleton = anim ? anim->pst_Skeleton : nullptr;
    if (!skeleton) return;
    OBJ_tdst_GameObject* bone = nullptr;
    ModeSlots slots;
    if (byNumber)
    {
        bone = OBJ_GetBoneObject(object, n);
        slots.l_Index = OBJ_GetBoneIndex(object, n);
        slots.apst_Maps[0] = anim->pst_DefaultBoneMap;
        // When both maps are the same object, one slot is enough.
        if (anim->pst_CurrentBoneMap != anim->pst_DefaultBoneMap) slots.apst_Maps[1] = anim->pst_CurrentBoneMap;
    }
    else
    {
        if (n < 0 || n >= skeleton->l_Count) return;
        bone = skeleton->ppst_Objects[n];
        slots.l_Index = n;
        slots.apst_Maps[0] = anim->pst_CurrentBoneMap;
    }
    // The mode is stored before the bone is checked, so it is kept even for an empty skeleton
    // entry. Special modes wrap into the byte: -2 is stored as 254 and -3 as 253, both above
    // kLastMemberMode.
    slots.Store(mode);
    if (!bone) return;

    if (mode == -2)
    {
        ShowBone(bone, object);
        GRP_tdst_Group* group = OwnGroup(bone);
        const OBJ_tdst_Visual* v = VisualOf(bone);
        if (!group || !v || !v->pst_GO) return;
        // The search stops at member 240, because a larger index stored as a mode could be
        // mistaken for a special value. A match replaces the 254 stored above.
        for (int32_t j = 0; j < group->l_Count && j <= kLastMemberMode; j++)
        {
            const OBJ_tdst_Visual* mv = group->ppst_Objects[j] ? VisualOf(group->ppst_Objects[j]) : nullptr;
            if (!mv || mv->pst_GO != v->pst_GO) continue;
            slots.Store(j);
            return;
        }
        return;
    }
    if (mode == -3)
    {
        bone->ul_ControlFlags |= OBJ_C_ControlFlag_NoDisplay | OBJ_C_ControlFlag_BoneHidden;
        return;
    }
    if (mode < 0) return;
    // A member that does not exist leaves the bone's look as it is.
    GRP_tdst_Group* group = OwnGroup(bone);
    OBJ_tdst_GameObject* member = group && mode < group->l_Count ? group->ppst_Objects[mode] : nullptr;
    // TakeLook first releases the bone's own visual, so a bone listed as its own member must not
    // be its source. An animated bone is left out because its base pointer holds an animation, not
    // a visual.
    if (member && member != bone && !(bone->ul_IdentityFlags & OBJ_C_IdentityFlag_Anims)) TakeLook(bone, member, object);
    ShowBone(bone, object);
    OBJ_ComputeBV(bone, 0, OBJ_C_BV_Keep);
}

void OBJ_RefreshSkeletonFlag(OBJ_tdst_GameObject* object)
{
    ANI_tdst_Anim* anim = object ? Anim(object) : nullptr;
    if (!anim) return;
    // The bit is cleared first, so it ends up unset when no bone qualifies; the first one that
    // does settles the answer.
    anim->uc_BoneVisualFlags &= uint8_t(~0x01);
    GRP_tdst_Group* skeleton = anim->pst_Skeleton;
    for (int32_t i = 0; skeleton && i < skeleton->l_Count; i++)
    {
        const OBJ_tdst_Visual* v = VisualOf(skeleton->ppst_Objects[i]);
        if (!v || !v->pst_GO || (v->ul_DrawMask & 0x40)) continue;
        const uint32_t type = v->pst_GO->pst_Type ? v->pst_GO->pst_Type->ul_Type : GFX_C_Type_Empty;
        if (type != GFX_C_Type_Geometry && type != GFX_C_Type_LOD) continue;
        anim->uc_BoneVisualFlags |= 0x01;
        return;
    }
}

// Fills slot with the bone's matrix relative to the owner. With no rotation, a bone at local
// (0,0,1) under a father slot at (0,0,2) gets (0,0,3); an owner at (10,0,0) then puts it at
// (10,0,3) in the world.
void OBJ_ComputeBoneMatrix(OBJ_tdst_GameObject* bone, OBJ_tdst_GameObject* owner, MATH_tdst_Matrix* slot, bool apply)
{
    OBJ_tdst_GameObject* father = Father(bone);
    ANI_tdst_Anim* anim = Anim(owner);
    MATH_tdst_Matrix* fatherSlot = nullptr;
    if (father && father != owner && IsBone(father) && anim)
        fatherSlot = AddMatrix(owner, BoneIndex(anim->pst_Skeleton, father));
    if (father == owner)
        MATH_CopyMatrix(slot, &Hierarchy(bone)->st_LocalMatrix);
    else if (fatherSlot)
        MATH_MulMatrixMatrix(slot, &Hierarchy(bone)->st_LocalMatrix, fatherSlot);
    else
        MulByInverse(slot, bone->pst_Matrices, owner->pst_Matrices);
    if (apply && !(bone->ul_ControlFlags & OBJ_C_ControlFlag_PoseKeepsGlobal))
        MATH_MulMatrixMatrix(bone->pst_Matrices, slot, owner->pst_Matrices);
}

void OBJ_ApplySecondaryPlayers(OBJ_tdst_GameObject* object)
{
    ANI_tdst_Anim* anim = object ? Anim(object) : nullptr;
    if (!ANI_SecondaryActionActive(anim)) return;
    ANI_ApplyPlayersAtPresent(object, 2);
}

void OBJ_ComputeSkeletonPose(OBJ_tdst_GameObject* object)
{
    ANI_tdst_Anim* anim = Anim(object);
    if (!anim) return;
    // Set before any work, so that the pose pass and OBJ_PoseFatherChain see this skeleton as done
    // and do not pose it twice in a frame.
    anim->uc_Flags |= OBJ_Cuc_AnimPosed;
    // The players are played again where they stand when a pass left the
    // bones' keys out (or on the first pose). The pose pass runs after the
    // dynamics and collisions: the object keeps the placement they gave it
    // and only the bones take the pose.
    MATH_tdst_Matrix* local = OBJ_GetFather(object) ? OBJ_GetLocalMatrix(object) : nullptr;
    const MATH_tdst_Matrix placed = *object->pst_Matrices;
    // Without a local matrix this copy just gives the constant a value and is not written back.
    const MATH_tdst_Matrix placedLocal = local ? *local : placed;
    ANI_tdst_ActionPlayer* main = anim->apst_Players[0];
    if (!(anim->uc_Flags & OBJ_Cuc_AnimApplied))
    {
        ANI_ApplyPlayersAtPresent(object, 1);
        anim->uc_Flags |= OBJ_Cuc_AnimApplied;
    }
    OBJ_ApplySecondaryPlayers(object);
    *object->pst_Matrices = placed;
    if (local) *local = placedLocal;
    // The pose the bones hold before this frame's modifiers bend them: the IK
    // chains keep it and the object's AI hears of it, unless the step was
    // asked to be skipped once.
    const OBJ_tdst_AddMatrices* am =
        (object->ul_IdentityFlags & OBJ_C_IdentityFlag_AddMatrix) ? object->pst_Base->pst_AddMatrices : nullptr;
    const int32_t slots = am ? am->l_Count : 0;
    if (!anim->uc_SkipByte)
    {
        MDF_IK_SaveChainPoses(object, slots);
        AI_TriggerEvent(object, 3);
    }
    anim->uc_SkipByte = 0;
    GRP_tdst_Group* group = anim->pst_Skeleton;
    // With a main player the loop stops at the number of matrix slots: 24 bones and 20 slots give
    // 20. Without one all 24 are visited, and the last four get their modifiers but no matrix.
    const int32_t count = group ? (main && slots < group->l_Count ? slots : group->l_Count) : 0;
    for (int32_t i = 0; i < count; ++i)
    {
        OBJ_tdst_GameObject* bone = group->ppst_Objects[i];
        if (!bone) continue;
        // The bone's own engine- and display-pass modifiers bend it before
        // its matrix is taken; the display-pass ones are undone at once.
        MDF_ApplyFlagged(bone, MDF_Cul_DisplayPass | MDF_Cul_EnginePass);
        MDF_UnapplyDisplayPass(bone);
        if (MATH_tdst_Matrix* slot = AddMatrix(object, i)) OBJ_ComputeBoneMatrix(bone, object, slot, true);
    }
}

// Makes sure the skeleton carrying the object is posed, then places the object on it. If C hangs
// on a bone of B, and B on a bone of A, the call for C recurses for B, which poses A and places B;
// then B is posed and C placed.
void OBJ_PoseFatherChain(OBJ_tdst_GameObject* object)
{
    OBJ_CheckFatherChain(object, false);
    OBJ_tdst_GameObject* top = Father(object);
    while (top && IsBone(top) && Father(top)) top = Father(top);
    ANI_tdst_Anim* anim = top ? Anim(top) : nullptr;
    // A skeleton already posed in this pass is not posed again, so several objects can hang on the
    // same one at the cost of a single pose.
    if (anim && !(anim->uc_Flags & OBJ_Cuc_AnimPosed))
    {
        OBJ_tdst_GameObject* f = Father(top);
        if (f && IsBone(f)) OBJ_PoseFatherChain(top);
        OBJ_ComputeSkeletonPose(top);
    }
    OBJ_ComputeGlobalMatrix(object);
}

void OBJ_World_PosePass(WOR_tdst_World* world)
{
    ARR_tdst_PtrValueTable* table = &world->st_EngineTables.st_Anims;
    // The flags are cleared in a loop of their own. Clearing them while posing would wipe the mark
    // of a skeleton already posed as another object's father, and it would be posed twice.
    WOR_ForEachObject(table, [](OBJ_tdst_GameObject* o, ARR_tdst_PtrValueEntry*) {
        if (ANI_tdst_Anim* a = Anim(o)) a->uc_Flags &= static_cast<uint8_t>(~OBJ_Cuc_AnimPosed);
    });
    WOR_ForEachObject(table, [](OBJ_tdst_GameObject* o, ARR_tdst_PtrValueEntry*) {
        ANI_tdst_Anim* a = Anim(o);
        // Hidden objects and those not live are skipped here, yet they can still be posed through
        // OBJ_PoseFatherChain when a visible object hangs on their bones.
        if (!a || (a->uc_Flags & OBJ_Cuc_AnimPosed) || OBJ_b_IsHiddenThisFrame(o)) return;
        if (!(o->ul_ControlFlags & OBJ_C_ControlFlag_Live)) return;
        OBJ_tdst_GameObject* f = Father(o);
        // An object hanging on a bone needs that skeleton posed first; otherwise its own bones
        // would be placed from an outdated global matrix.
        if (f && IsBone(f)) OBJ_PoseFatherChain(o);
        OBJ_ComputeSkeletonPose(o);
    });
}
