// Verlet chain (modifier type 10).

#include "modifier/MDFchain.h"

#include <cmath>

#include "engine/OBJects/OBJgameobject.h"
#include "engine/OBJects/OBJhierarchy.h"
#include "engine/OBJects/OBJmemory.h"
#include "pc/TIMframe.h"
#include "sdk/MATHs/MATHvalue.h"

namespace
{
using namespace MATH_Val;

/// Links in use: the counted links up to the first that has no object.
uint32_t LiveLinks(const MDF_tdst_VerletChain* d)
{
    // Bounding the count by 50 keeps the loop inside the fixed arrays whatever count was stored.
    uint32_t n = d->ul_LinkCount < MDF_Cul_ChainMaxLinks ? d->ul_LinkCount : MDF_Cul_ChainMaxLinks;
    for (uint32_t i = 0; i < n; ++i)
        if (!d->apst_Links[i] || !d->apst_LinkMatrices[i]) return i;
    return n;
}

// Returns a reference into the object's own matrix, so every write moves the object at once. The
// index must be below LiveLinks, or the matrix pointer may be null.
MATH_tdst_Vector& Pos(MDF_tdst_VerletChain* d, uint32_t i) { return d->apst_LinkMatrices[i]->T; }

float FrameTime()
{
    // A frame time of exactly 0 becomes 1/60 s, which keeps the 1 / FrameTime() of the impulse
    // functions finite.
    return TIM_gf_FrameTime != 0.0f ? TIM_gf_FrameTime : 0.016666668f;
}

// Searches by pointer among the live links. The result is -1 for null and for an object behind the
// first gap, and the impulse and weight functions then do nothing.
int32_t LinkIndex(const MDF_tdst_VerletChain* d, OBJ_tdst_GameObject* link)
{
    if (!link) return -1;
    uint32_t n = LiveLinks(d);
    for (uint32_t i = 0; i < n; ++i)
        if (d->apst_Links[i] == link) return int32_t(i);
    return -1;
}

void VerletCreate(OBJ_tdst_GameObject* owner, MDF_tdst_Modifier* m, const void* source)
{
    auto* d = static_cast<MDF_tdst_VerletChain*>(MDF_AllocData(m, sizeof(MDF_tdst_VerletChain), source));
    if (!source)
    {
        d->l_AnchorNumber = -1;
        for (int32_t i = 0; i < int32_t(MDF_Cul_ChainMaxLinks); ++i) d->al_LinkNumbers[i] = i;
        m->pst_Owner = owner;
        MDF_Chain_ResolveLinks(m);
    }
    // Set for copies too, so that a copied chain hangs from its own owner. A numbered anchor
    // replaces this one at the next MDF_Chain_ResolveLinks.
    d->pst_Root = d->pst_Anchor = owner;
    if (owner && owner->pst_Matrices) d->st_RootLast = owner->pst_Matrices->T;
    m->ul_Flags = MDF_Cul_DisplayPass;
}

void VerletReinit(MDF_tdst_Modifier* m)
{
    auto* d = static_cast<MDF_tdst_VerletChain*>(m->p_Data);
    if (!d) return;
    if (d->ul_LinkCount > MDF_Cul_ChainMaxLinks) d->ul_LinkCount = MDF_Cul_ChainMaxLinks;
    for (uint32_t i = 0; i < MDF_Cul_ChainMaxLinks; ++i)
        d->ast_StepAccel[i] = d->ast_Extra[i] = d->ast_Impulse[i] = MATH_tdst_Vector{0.0f, 0.0f, 0.0f};
    MDF_Chain_ResolveLinks(m);
    // Taken afresh so that the next step does not read an earlier displacement of the root as
    // motion.
    if (d->pst_Root && d->pst_Root->pst_Matrices) d->st_RootLast = d->pst_Root->pst_Matrices->T;
    d->ul_Rewound = 0;
    d->ul_Flags &= ~0x8u;
}

void VerletApply(MDF_tdst_Modifier* m, GFX_tdst_Object*)
{
    auto* d = static_cast<MDF_tdst_VerletChain*>(m->p_Data);
    if (!d || (m->ul_Flags & MDF_Cul_Frozen) || !d->pst_Root || !d->pst_Root->pst_Matrices || !d->pst_Anchor ||
        !d->pst_Anchor->pst_Matrices)
        return;
    float dt = FrameTime();
    uint32_t n = LiveLinks(d);
    if (MDF_gst_Services.pfn_IsRewinding())
    {
        d->ul_Rewound = 1;
        // While time rewinds nothing is simulated. The previous positions follow the current ones,
        // so no speed builds up.
        for (uint32_t i = 0; i < n; ++i) d->ast_Prev[i] = Pos(d, i);
        return;
    }
    MATH_tdst_Vector saved[MDF_Cul_ChainMaxLinks];
    if (d->ul_Rewound)
    {
        dt *= MDF_gst_Services.pfn_RewindSpeed();
        for (uint32_t i = 0; i < n; ++i) saved[i] = Pos(d, i);
    }
    // The root's matrix has to be current before its displacement since the last step is measured.
    MDF_gst_Services.pfn_ComputeGlobalMatrix(d->pst_Root);
    MATH_tdst_Vector moved = Sub(d->pst_Root->pst_Matrices->T, d->st_RootLast);
    // The links are shifted against the root's motion but ast_Prev is not, so the Verlet step
    // below also reads the shift as speed.
    if (Dot(moved, moved) > 0.0f)
        for (uint32_t i = 0; i < n; ++i) Pos(d, i) = Sub(Pos(d, i), moved);
    if (d->pst_Anchor != d->pst_Root) MDF_gst_Services.pfn_ComputeGlobalMatrix(d->pst_Anchor);

    // Forces.
    for (uint32_t i = 0; i < n; ++i)
    {
        // An impulse acts for one step and is then cleared, while ast_Extra stays until
        // MDF_Chain_ClearWeights or a reinit.
        d->ast_StepAccel[i] = Add(Add(d->ast_Extra[i], d->st_Gravity), d->ast_Impulse[i]);
        d->ast_Impulse[i] = MATH_tdst_Vector{0.0f, 0.0f, 0.0f};
    }
    // Draws the links to the plane through the root. The impulse is written after the
    // accelerations were summed, so it acts in the next step.
    if (d->ul_Flags & 0x8u)
    {
        const MATH_tdst_Vector& nn = d->st_PlaneNormal;
        for (uint32_t i = 0; i < n; ++i)
        {
            MATH_tdst_Vector speed = Sub(Pos(d, i), d->ast_Prev[i]);
            // Moving the previous position halves the speed along the normal: a speed of 4 becomes
            // 2.
            d->ast_Prev[i] = Add(d->ast_Prev[i], Scale(nn, Dot(speed, nn) * 0.5f));
            float dist = Dot(Sub(Pos(d, i), d->pst_Root->pst_Matrices->T), nn);
            // The pull stiffens beyond 7 units: a distance of 6 gives 60, a distance of 8 gives
            // 800.
            float k = std::fabs(dist) > 7.0f ? 100.0f : 10.0f;
            d->ast_Impulse[i] = Sub(d->ast_Extra[i], Scale(nn, k * dist));
        }
    }

    // Verlet step.
    for (uint32_t i = 0; i < n; ++i)
    {
        MATH_tdst_Vector& p = Pos(d, i);
        // After a resolve the stored previous positions may belong to other objects, so the links
        // start at rest.
        if (d->ul_Flags & 0x4u) d->ast_Prev[i] = p;
        // Speed is implied by the two positions: from 0.9 to 1.0 without acceleration, the link
        // goes on to 1.1.
        MATH_tdst_Vector next = Add(Sub(Scale(p, 2.0f), d->ast_Prev[i]), Scale(d->ast_StepAccel[i], dt * dt));
        d->ast_Prev[i] = p;
        p = next;
    }
    d->ul_Flags &= ~0x4u;

    // Rest lengths and the floor.
    for (int pass = 0; pass < 5; ++pass)
    {
        for (uint32_t i = 0; i < n; ++i)
            if (Pos(d, i).z < d->f_Floor) Pos(d, i).z = d->f_Floor;
        for (uint32_t i = 0; i < n; ++i)
        {
            MATH_tdst_Vector& link = Pos(d, i);
            const MATH_tdst_Vector P = i == 0 ? d->pst_Anchor->pst_Matrices->T : Pos(d, i - 1);
            MATH_tdst_Vector r = Sub(P, link);
            float len = MATH_f_NormVector(&r);
            float e = len - d->f_RestLength;
            MATH_tdst_Vector u = Unit(r);
            // The anchor is never moved, so the first link takes the whole error. Between two
            // links it is shared: at length 12 and rest length 10 each moves by 1.
            if (i == 0)
                link = Add(link, Scale(u, e));
            else
            {
                link = Add(link, Scale(u, e * 0.5f));
                Pos(d, i - 1) = Sub(Pos(d, i - 1), Scale(u, e * 0.5f));
            }
        }
    }

    // Orientation.
    for (uint32_t i = 0; i < n; ++i)
    {
        const MATH_tdst_Matrix* Q = i == 0 ? d->pst_Anchor->pst_Matrices : d->apst_LinkMatrices[i - 1];
        MATH_tdst_Matrix* L = d->apst_LinkMatrices[i];
        MATH_tdst_Vector I, J, K;
        // With the bit set, J points to the previous link; otherwise K points away from it. The
        // other two axes follow from cross products.
        if (d->ul_Flags & 0x1u)
        {
            J = Unit(Sub(Q->T, L->T));
            K = Unit(Cross(Q->I, J));
        }
        else
        {
            K = Unit(Sub(L->T, Q->T));
            J = Unit(Cross(K, Q->I));
        }
        I = Cross(J, K);
        L->I = I;
        L->J = J;
        L->K = K;
        L->lType |= MATH_Cul_TypeRotation | MATH_Cul_TypeTranslation;
        OBJ_ComputeLocalMatrix(d->apst_Links[i]);
    }
    d->st_RootLast = d->pst_Root->pst_Matrices->T;
    if (d->ul_Rewound)
    {
        // The step after a rewind serves to rebuild the speed: its result becomes the previous
        // position and the links return to where they were.
        d->ul_Rewound = 0;
        for (uint32_t i = 0; i < n; ++i)
        {
            d->ast_Prev[i] = Pos(d, i);
            Pos(d, i) = saved[i];
        }
    }
}

uint32_t VerletLoad(MDF_tdst_Modifier* m, MDF_tdst_LoadContext* ctx)
{
    auto* d = static_cast<MDF_tdst_VerletChain*>(m->p_Data);
    OBJ_tdst_LoadCursor* c = &ctx->c;
    const uint8_t* start = c->pc;
    OBJ_Cursor_U32(c, LOA_C_StreamAbsent);
    uint32_t format = OBJ_Cursor_U32(c);
    // Format 0 carries no parameters. Format 1 stores gravity as its z component alone, later
    // formats as a full vector.
    if (format != 0)
    {
        d->f_RestLength = OBJ_Cursor_Float(c);
        if (format == 1)
            d->st_Gravity = MATH_tdst_Vector{0.0f, 0.0f, OBJ_Cursor_Float(c)};
        else
            OBJ_Cursor_Vector(c, &d->st_Gravity);
        d->ul_ValueC = OBJ_Cursor_U32(c);
        d->f_Floor = OBJ_Cursor_Float(c);
        d->ul_ValueB = OBJ_Cursor_U32(c);
        d->ul_ValueA = OBJ_Cursor_U32(c);
        d->ul_Flags = OBJ_Cursor_U32(c);
        d->ul_LinkCount = OBJ_Cursor_U32(c);
        d->l_AnchorNumber = int32_t(OBJ_Cursor_U32(c));
        // All 50 numbers are in the stream, whatever the link count, and must be read to keep the
        // cursor in step.
        for (int32_t& l : d->al_LinkNumbers) l = int32_t(OBJ_Cursor_U32(c));
        // At most 50 links.
        if (d->ul_LinkCount > MDF_Cul_ChainMaxLinks) c->b_Bad = true;
    }
    d->pst_Root = d->pst_Anchor = m->pst_Owner;
    return uint32_t(c->pc - start);
}
}  // namespace

void MDF_Chain_ResolveLinks(MDF_tdst_Modifier* m)
{
    auto* d = static_cast<MDF_tdst_VerletChain*>(m->p_Data);
    // Set before the group test, so the next step starts without speed even if no group is found.
    d->ul_Flags |= 0x4u;
    if (!MDF_GetGroup(m)) return;
    uint32_t n = d->ul_LinkCount < MDF_Cul_ChainMaxLinks ? d->ul_LinkCount : MDF_Cul_ChainMaxLinks;
    for (uint32_t i = 0; i < n; ++i)
    {
        // A number that finds no object leaves a null entry, and LiveLinks ends the chain there.
        OBJ_tdst_GameObject* o = MDF_GetGroupObject(m, d->al_LinkNumbers[i]);
        d->apst_Links[i] = o;
        d->apst_LinkMatrices[i] = o ? o->pst_Matrices : nullptr;
    }
    // If the number finds nothing, the anchor set before stays in use.
    if (d->l_AnchorNumber != -1)
        if (OBJ_tdst_GameObject* a = MDF_GetGroupObject(m, d->l_AnchorNumber)) d->pst_Anchor = a;
}

void MDF_Chain_AddImpulse(MDF_tdst_VerletChain* d, OBJ_tdst_GameObject* link, const MATH_tdst_Vector* v)
{
    int32_t i = LinkIndex(d, link);
    // Dividing by the frame time makes v a change of speed: with 0.02 s and v = 1 the acceleration
    // is 50, which moves the link 50 * 0.0004 = 0.02 in that step.
    if (i >= 0) d->ast_Impulse[i] = Add(d->ast_Impulse[i], Scale(*v, 1.0f / FrameTime()));
}

void MDF_Chain_AddImpulseAndWeight(MDF_tdst_VerletChain* d, OBJ_tdst_GameObject* link, const MATH_tdst_Vector* v,
                                   float weight)
{
    int32_t i = LinkIndex(d, link);
    if (i < 0) return;
    d->ast_Impulse[i] = Add(d->ast_Impulse[i], Scale(*v, 1.0f / FrameTime()));
    // Weights add up over calls and pull toward negative z.
    d->ast_Extra[i].z -= weight;
}

void MDF_Chain_AddWeight(MDF_tdst_VerletChain* d, OBJ_tdst_GameObject* link, float weight)
{
    int32_t i = LinkIndex(d, link);
    if (i >= 0) d->ast_Extra[i].z -= weight;
}

void MDF_Chain_ClearWeights(MDF_tdst_VerletChain* d)
{
    for (MATH_tdst_Vector& e : d->ast_Extra) e = MATH_tdst_Vector{0.0f, 0.0f, 0.0f};
}

const MDF_tdst_Desc MDF_gst_Desc_VerletChain = {10, VerletCreate, MDF_FreeData, VerletApply, MDF_EmptyOperation,
                                                VerletLoad, VerletReinit, nullptr};
