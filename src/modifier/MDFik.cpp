// Two-bone inverse kinematics (modifier types 3 and 25).

#include "modifier/MDFik.h"

#include "engine/OBJects/OBJgameobject.h"
#include "engine/OBJects/OBJhierarchy.h"
#include "sdk/MATHs/MATHfast.h"
#include "sdk/MATHs/MATHvalue.h"

namespace
{
using namespace MATH_Val;

/// Distance c of the middle joint's foot from R along R->G and its height h.
bool FootAndHeight(float a, float b, float d, float* c, float* h)
{
    // Written as a negated comparison so that a NaN distance is refused along with zero, before
    // the division by d.
    if (!(d > 0.0f)) return false;
    // Law of cosines. With a = b = 5 and d = 8, c = 64 / 16 = 4 and h = sqrt(25 - 16) = 3. With d
    // = 12, c = 6 is cut to 5 and h becomes 0.
    float cc = (a * a - b * b + d * d) / (2.0f * d);
    // Outside |a - b| <= d <= a + b there is no triangle: the chain lies straight.
    if (cc > a) cc = a;
    // A short bone a and a near goal can put the foot behind R: a = 2, b = 6, d = 3 gives about
    // -3.83, which is cut to -2.
    if (cc < -a) cc = -a;
    float h2 = a * a - cc * cc;
    *c = cc;
    *h = h2 > 0.0f ? MATH_f_FastSqrt(h2) : 0.0f;
    return true;
}

// Sets the rotation bit along with the axes and leaves the other type bits alone, so a translation
// set earlier remains marked.
void SetAxes(MATH_tdst_Matrix* m, const MATH_tdst_Vector& I, const MATH_tdst_Vector& J, const MATH_tdst_Vector& K)
{
    m->I = I;
    m->J = J;
    m->K = K;
    m->lType |= MATH_Cul_TypeRotation;
}

void SetPosition(MATH_tdst_Matrix* m, const MATH_tdst_Vector& p)
{
    m->T = p;
    m->lType |= MATH_Cul_TypeTranslation;
}

/// Axes of a bone from P toward Q, turned about the bone's J axis: I along the
/// bone, K = unit(I' x J), J = K x I.
void AimBone(MATH_tdst_Matrix* m, const MATH_tdst_Vector& P, const MATH_tdst_Vector& Q)
{
    // The cross product below reads the bone's old J, which is why the axes are computed in full
    // before SetAxes overwrites them. Keeping J as the hinge preserves the bone's twist as far as
    // the new direction allows.
    MATH_tdst_Vector along = Sub(Q, P);
    MATH_tdst_Vector I = Unit(along);
    MATH_tdst_Vector K = Unit(Cross(along, m->J));
    // A zero axis means that P and Q coincide, or that the bone would point along its own J. The
    // old axes are kept, as no valid frame can be built.
    if (I.x == 0.0f && I.y == 0.0f && I.z == 0.0f) return;
    if (K.x == 0.0f && K.y == 0.0f && K.z == 0.0f) return;
    SetAxes(m, I, Cross(K, I), K);
}

// The matrix at pst_Matrices is the global one. The solvers have it computed before they read it,
// then edit it in place.
MATH_tdst_Matrix* Global(OBJ_tdst_GameObject* o) { return o->pst_Matrices; }

bool HasInitial(OBJ_tdst_GameObject* o) { return (o->ul_IdentityFlags & OBJ_C_IdentityFlag_HasInitialPos) != 0; }

// Dereferences the rest position without a test; Apply3 asks HasInitial for each object first.
MATH_tdst_Vector RestPosition(OBJ_tdst_GameObject* o)
{
    return *OBJ_GetInitialPositionPtr(o);
}

// A missing object has length 0, which MDF_IK_SolveChain rejects, so an incomplete hierarchy is
// never bent.
float RestLength(OBJ_tdst_GameObject* o)
{
    if (!o) return 0.0f;
    MATH_tdst_Vector t = RestPosition(o);
    return MATH_f_NormVector(&t);
}

/// Pulls G toward R so that it lies at most reach from it; true when moved.
bool ClampReach(MATH_tdst_Vector* G, const MATH_tdst_Vector& R, float reach)
{
    // The direction from R is kept and only the distance shrinks: with reach 9.5 and a goal 19
    // away the offset is scaled by 0.5. A goal within reach is left exactly as it was.
    MATH_tdst_Vector d = Sub(*G, R);
    float n = MATH_f_NormVector(&d);
    if (!(n > reach)) return false;
    MATH_AddScaleVector(G, &R, &d, reach / n);
    return true;
}

// Type 3 ---------------------------------------------------------------------

void Create3(OBJ_tdst_GameObject*, MDF_tdst_Modifier* m, const void* source)
{
    auto* d = static_cast<MDF_tdst_IKData*>(MDF_AllocData(m, sizeof(MDF_tdst_IKData), source));
    if (!source)
    {
        // Without a source both bones start at 5 units, until a load or a measurement replaces
        // them.
        d->f_FirstLength = 5.0f;
        d->f_SecondLength = 5.0f;
    }
    m->ul_Flags |= MDF_Cul_DisplayPass;
}

// Bends the chain with the owner as the middle joint. The three object slots may be filled from
// the group for the duration of the call, so the code after this point must run through to the
// restore at the end.
void Apply3(MDF_tdst_Modifier* m, GFX_tdst_Object*)
{
    auto* d = static_cast<MDF_tdst_IKData*>(m->p_Data);
    OBJ_tdst_GameObject* owner = m->pst_Owner;
    if (!d || !owner) return;
    OBJ_tdst_GameObject* kept[3] = {d->apst_Objects[0], d->apst_Objects[1], d->apst_Objects[2]};
    bool grouped = MDF_GetGroup(m) != nullptr;
    if (grouped)
        for (int i = 0; i < 3; ++i) d->apst_Objects[i] = MDF_GetGroupObject(m, int32_t(d->aul_Numbers[i]));
    // With numbers but no group there is nothing to resolve them against, and both measuring and
    // solving are skipped.
    bool usable = !(d->ul_Flags & MDF_Cul_IK_Numbers) || grouped;
    OBJ_tdst_GameObject* root = d->apst_Objects[0];
    OBJ_tdst_GameObject* end = d->apst_Objects[1];
    if (usable && (d->ul_Flags & MDF_Cul_IK_Measure) && !(d->ul_Flags & MDF_Cul_IK_Measured))
    {
        // Marked before the rest positions are checked, so measuring is tried once per reinit. If
        // one is missing, the lengths stay as loaded.
        d->ul_Flags |= MDF_Cul_IK_Measured;
        if (root && end && HasInitial(root) && HasInitial(owner) && HasInitial(end))
        {
            // Both lengths are distances from the owner's rest position, since the owner is the
            // joint the two bones share.
            MATH_tdst_Vector o = RestPosition(owner);
            MATH_tdst_Vector r = Sub(RestPosition(root), o);
            MATH_tdst_Vector e = Sub(RestPosition(end), o);
            d->f_FirstLength = MATH_f_NormVector(&r);
            d->f_SecondLength = MATH_f_NormVector(&e);
        }
    }
    if (usable && root && end)
    {
        // All three global matrices must be current before any position is read from them.
        MDF_gst_Services.pfn_ComputeGlobalMatrix(root);
        MDF_gst_Services.pfn_ComputeGlobalMatrix(owner);
        MDF_gst_Services.pfn_ComputeGlobalMatrix(end);
        MATH_tdst_Vector R = Global(root)->T;
        MATH_tdst_Vector G = Global(end)->T;
        // With both lengths 5 the reach is 9.5. At that distance c = 4.75 and h is about 1.56, so
        // a chain of equal bones keeps a visible bend and does not snap straight.
        if (ClampReach(&G, R, MDF_Cf_IK_Reach * (d->f_FirstLength + d->f_SecondLength)))
            SetPosition(Global(end), G);
        MATH_tdst_Vector M;
        // The owner's K axis is read before AimBone turns it; it decides the side the joint bends
        // to.
        MATH_tdst_Vector V = Global(owner)->K;
        if (MDF_IK_Bend(&M, &R, &G, d->f_FirstLength, d->f_SecondLength, &V))
        {
            SetPosition(Global(owner), M);
            AimBone(Global(root), R, M);
            AimBone(Global(owner), M, G);
            // The solver has changed global matrices only. The local ones are recomputed once all
            // three globals are final, father before child in a normal chain.
            OBJ_ComputeLocalMatrix(root);
            OBJ_ComputeLocalMatrix(owner);
            OBJ_ComputeLocalMatrix(end);
        }
    }
    // Puts back the loaded pointers, so objects found through the group are not kept beyond this
    // call.
    for (int i = 0; i < 3; ++i) d->apst_Objects[i] = kept[i];
}

uint32_t Load3(MDF_tdst_Modifier* m, MDF_tdst_LoadContext* ctx)
{
    auto* d = static_cast<MDF_tdst_IKData*>(m->p_Data);
    OBJ_Cursor_U32(&ctx->c);
    uint32_t keys[3];
    keys[0] = OBJ_Cursor_U32(&ctx->c);
    keys[1] = OBJ_Cursor_U32(&ctx->c);
    d->f_FirstLength = OBJ_Cursor_Float(&ctx->c);
    d->f_SecondLength = OBJ_Cursor_Float(&ctx->c);
    keys[2] = OBJ_Cursor_U32(&ctx->c);
    // The measured bit is run-time state. Clearing it lets a loaded modifier measure again,
    // whatever was stored.
    d->ul_Flags = OBJ_Cursor_U32(&ctx->c) & ~MDF_Cul_IK_Measured;
    // The third key comes after the two lengths in the data, hence the small key array. Each key
    // is also kept as a number, and is queued as an object reference only when the numbers flag is
    // clear. The queue gets the slot's address, so the data must stay in place until references
    // are resolved.
    for (int i = 0; i < 3; ++i)
    {
        d->apst_Objects[i] = nullptr;
        d->aul_Numbers[i] = keys[i];
        if (!(d->ul_Flags & MDF_Cul_IK_Numbers)) MDF_QueueObjectRef(ctx, keys[i], &d->apst_Objects[i]);
    }
    m->ul_Flags |= MDF_Cul_DisplayPass;
    return 28;
}

void Reinit3(MDF_tdst_Modifier* m)
{
    // Clearing the bit makes the next apply measure the rest lengths again, if measuring is asked
    // for.
    if (auto* d = static_cast<MDF_tdst_IKData*>(m->p_Data)) d->ul_Flags &= ~MDF_Cul_IK_Measured;
}

// Type 25 --------------------------------------------------------------------

void Create25(OBJ_tdst_GameObject*, MDF_tdst_Modifier* m, const void* source)
{
    auto* d = static_cast<MDF_tdst_IKChain*>(MDF_AllocData(m, sizeof(MDF_tdst_IKChain), source));
    if (!source)
    {
        // A factor of 1 lets the end go as far as the full sum of the lengths, where the chain is
        // straight.
        d->f_ReachFactor = 1.0f;
        MATH_SetIdentityMatrix(&d->st_RootPose);
        MATH_SetIdentityMatrix(&d->st_MiddlePose);
        MATH_SetIdentityMatrix(&d->st_EndPose);
    }
    m->ul_Flags |= MDF_Cul_DisplayPass;
}

void Apply25(MDF_tdst_Modifier* m, GFX_tdst_Object*)
{
    auto* d = static_cast<MDF_tdst_IKChain*>(m->p_Data);
    if (!d) return;
    // The chain is looked up on first use, because it comes from the hierarchy and not from the
    // loaded data. The object being processed is preferred to the stored owner.
    if (!d->pst_End)
    {
        OBJ_tdst_GameObject* owner = MDF_CurrentObject();
        MDF_IK_InitChain(owner ? owner : m->pst_Owner, d);
    }
    MDF_IK_SolveChain(d);
}

uint32_t Load25(MDF_tdst_Modifier* m, MDF_tdst_LoadContext* ctx)
{
    auto* d = static_cast<MDF_tdst_IKChain*>(m->p_Data);
    // Two words are read and dropped; with the two kept below they make up the 16 bytes returned.
    OBJ_Cursor_U32(&ctx->c);
    OBJ_Cursor_U32(&ctx->c);
    d->ul_Stored = OBJ_Cursor_U32(&ctx->c);
    d->f_ReachFactor = OBJ_Cursor_Float(&ctx->c);
    m->ul_Flags |= MDF_Cul_DisplayPass;
    return 16;
}
}  // namespace

bool MDF_IK_Bend(MATH_tdst_Vector* M, const MATH_tdst_Vector* R, const MATH_tdst_Vector* G, float a, float b,
                 const MATH_tdst_Vector* V)
{
    MATH_tdst_Vector RG = Sub(*G, *R);
    float d = MATH_f_NormVector(&RG);
    float c, h;
    if (!FootAndHeight(a, b, d, &c, &h))
    {
        *M = *R;
        return false;
    }
    // Perpendicular to both V and the line R to G, so adding h along it moves the joint off the
    // line without shifting its foot. If V is parallel to that line the cross product vanishes and
    // gives no side to bend to.
    MATH_tdst_Vector side = Unit(Cross(*V, RG));
    // RG has length d, so scaling by c / d yields a step of length c.
    MATH_AddScaleVector(M, R, &RG, c / d);
    MATH_AddScaleVector(M, M, &side, h);
    return true;
}

// Variant working on bare matrices, with K along each bone where AimBone uses I. It reads the
// end's position but never moves it, and changes nothing when root and end coincide.
void MDF_IK_SolveTwoBones(MATH_tdst_Matrix* root, MATH_tdst_Matrix* middle, const MATH_tdst_Matrix* end, float a,
                          float b)
{
    MATH_tdst_Vector R = root->T, G = end->T;
    MATH_tdst_Vector RG = Sub(G, R);
    float d = MATH_f_NormVector(&RG);
    float c, h;
    if (!FootAndHeight(a, b, d, &c, &h)) return;
    MATH_tdst_Vector u;
    MATH_ScaleVector(&u, &RG, c / d);
    // This double cross product is the part of the root's K axis perpendicular to the chain, so
    // the joint bends toward the side K points to. A negative c flips u but not this direction.
    MATH_tdst_Vector n = Unit(Cross(u, Cross(root->K, u)));
    MATH_tdst_Vector M;
    MATH_AddVector(&M, &R, &u);
    MATH_AddScaleVector(&M, &M, &n, h);
    SetPosition(middle, M);
    MATH_tdst_Vector F = Sub(M, R);
    MATH_tdst_Vector I = Unit(Cross(root->J, F));
    MATH_tdst_Vector K = Unit(F);
    SetAxes(root, I, Cross(K, I), K);
    K = Unit(Sub(G, M));
    I = Unit(Cross(middle->J, K));
    SetAxes(middle, I, Cross(K, I), K);
}

// Takes the two ancestors of the end. A rest offset is measured from the father, so the middle's
// offset is the first bone's length and the end's offset the second.
void MDF_IK_InitChain(OBJ_tdst_GameObject* owner, MDF_tdst_IKChain* chain)
{
    chain->pst_End = owner;
    chain->pst_Middle = owner ? OBJ_GetFather(owner) : nullptr;
    chain->pst_Root = chain->pst_Middle ? OBJ_GetFather(chain->pst_Middle) : nullptr;
    chain->f_FirstLength = RestLength(chain->pst_Middle);
    chain->f_SecondLength = RestLength(chain->pst_End);
}

void MDF_IK_SolveChain(MDF_tdst_IKChain* d)
{
    OBJ_tdst_GameObject *root = d->pst_Root, *middle = d->pst_Middle, *end = d->pst_End;
    if (!root || !middle || !end) return;
    // Zero, negative and NaN values all fail these tests, which also catches lengths left at 0 for
    // missing joints.
    if (!(d->f_ReachFactor > 0.0f) || !(d->f_FirstLength > 0.0f) || !(d->f_SecondLength > 0.0f)) return;
    MDF_gst_Services.pfn_ComputeGlobalMatrix(root);
    MDF_gst_Services.pfn_ComputeGlobalMatrix(middle);
    MDF_gst_Services.pfn_ComputeGlobalMatrix(end);
    MATH_tdst_Vector R = Global(root)->T;
    MATH_tdst_Vector G = Global(end)->T;
    // The end has already been put at its goal by others; it is moved back only if it lies beyond
    // the permitted reach.
    if (ClampReach(&G, R, (d->f_FirstLength + d->f_SecondLength) * d->f_ReachFactor)) SetPosition(Global(end), G);
    MATH_tdst_Vector M;
    MATH_tdst_Vector V = Global(middle)->K;
    if (!MDF_IK_Bend(&M, &R, &G, d->f_FirstLength, d->f_SecondLength, &V)) return;
    SetPosition(Global(middle), M);
    AimBone(Global(root), R, M);
    AimBone(Global(middle), M, G);
    OBJ_ComputeLocalMatrix(root);
    OBJ_ComputeLocalMatrix(middle);
    OBJ_ComputeLocalMatrix(end);
    // The root keeps its rest offset from its father; a root without a father
    // or without a rest matrix stays where it is.
    if (OBJ_HasFather(root) && HasInitial(root))
        if (MATH_tdst_Matrix* local = OBJ_GetLocalMatrix(root)) local->T = OBJ_GetInitialMatrix(root)->T;
}

// Stores the global poses of each chain joint. It walks the bones of the skeleton's group, and the
// smaller of the two counts limits it, so a negative boneCount does nothing.
void MDF_IK_SaveChainPoses(OBJ_tdst_GameObject* skeleton, int32_t boneCount)
{
    if (!skeleton || !(skeleton->ul_IdentityFlags & OBJ_C_IdentityFlag_Anims) || !skeleton->pst_Base) return;
    auto* anim = static_cast<ANI_tdst_Anim*>(skeleton->pst_Base->p_VisualOrAnim);
    GRP_tdst_Group* g = anim ? anim->pst_Skeleton : nullptr;
    if (!g || !g->ppst_Objects) return;
    int32_t n = boneCount < g->l_Count ? boneCount : g->l_Count;
    for (int32_t i = 0; i < n; ++i)
    {
        OBJ_tdst_GameObject* bone = g->ppst_Objects[i];
        MDF_tdst_Modifier* m = bone ? MDF_FindModifier(bone, 25, true, 0) : nullptr;
        auto* d = m ? static_cast<MDF_tdst_IKChain*>(m->p_Data) : nullptr;
        if (!d) continue;
        // An incomplete chain gets one lookup here, as the modifier may not have been applied yet.
        // The second test skips bones that have no two ancestors.
        if (!d->pst_Root || !d->pst_Middle || !d->pst_End) MDF_IK_InitChain(bone, d);
        if (!d->pst_Root || !d->pst_Middle || !d->pst_End) continue;
        // The global matrices must be brought up to date before they are copied.
        OBJ_ComputeGlobalMatrixRecursive(bone);
        MATH_CopyMatrix(&d->st_RootPose, Global(d->pst_Root));
        MATH_CopyMatrix(&d->st_MiddlePose, Global(d->pst_Middle));
        MATH_CopyMatrix(&d->st_EndPose, Global(d->pst_End));
    }
}

const MDF_tdst_Desc MDF_gst_Desc_IK3 = {3, Create3, MDF_FreeData, Apply3, MDF_EmptyOperation, Load3, Reinit3, nullptr};
const MDF_tdst_Desc MDF_gst_Desc_IK25 = {25, Create25, MDF_FreeData, Apply25, MDF_EmptyOperation, Load25, nullptr,
                                         nullptr};
