// Lagging axis (type 13) and lagging chain (type 14).

#include "modifier/MDFlag.h"

#include <algorithm>
#include <cmath>

#include "engine/ENGine/ENGmain.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/OBJects/OBJhierarchy.h"
#include "gfx/GFXobject.h"
#include "gfx/PGENgenerator.h"
#include "pc/TIMframe.h"
#include "sdk/MATHs/MATHmatrix.h"
#include "sdk/MATHs/MATHvector.h"

namespace
{

// Provides three modifier types through the descriptor rows at its end: two lags that bend
// matrices in the apply step and a particle emitter that works in the unapply step. Load fills
// only stored values, so a loaded lag stays idle until its reinit links live objects:
// MDF_LagAxis_Capture stores the father and rest axis, MDF_LagChain_Bind the members and rest
// lengths. The apply functions test those pointers first, then blend from the current pose by
// rates times TIM_gf_FrameTime. The emitter gets its target through a queued reference instead.
float Clamp01(float x) { return std::clamp(x, 0.0f, 1.0f); }

// ------------------------------------------------------------ type 13

void AxisCreate(OBJ_tdst_GameObject*, MDF_tdst_Modifier* m, const void* source)
{
    auto* d = static_cast<MDF_tdst_LagAxis*>(MDF_AllocData(m, sizeof(MDF_tdst_LagAxis), source));
    m->ul_Flags = MDF_Cul_DisplayPass;
    if (!source) MDF_LagAxis_Capture(m);
    // Clearing the father leaves fresh and copied data idle: AxisApply returns at once until
    // AxisReinit captures the owner's own father. A copied block would otherwise point at the
    // father of the object it came from.
    d->pst_Father = nullptr;
}

uint32_t AxisLoad(MDF_tdst_Modifier* m, MDF_tdst_LoadContext* ctx)
{
    auto* d = static_cast<MDF_tdst_LagAxis*>(m->p_Data);
    OBJ_tdst_LoadCursor* c = &ctx->c;
    const uint8_t* start = c->pc;
    OBJ_Cursor_U32(c, LOA_C_StreamAbsent);
    d->f_Stored = OBJ_Cursor_Float(c);
    for (float& r : d->af_Rates) r = OBJ_Cursor_Float(c);
    d->f_Stored2 = OBJ_Cursor_Float(c);
    return uint32_t(c->pc - start);
}

void AxisApply(MDF_tdst_Modifier* m, GFX_tdst_Object*)
{
    auto* d = static_cast<MDF_tdst_LagAxis*>(m->p_Data);
    OBJ_tdst_GameObject* o = m->pst_Owner;
    if (!d || !d->pst_Father || !o || !o->pst_Matrices) return;
    MATH_tdst_Matrix* local = OBJ_GetLocalMatrix(o);
    if (!local || !d->pst_Father->pst_Matrices) return;
    const float dt = TIM_gf_FrameTime;
    // Taken by value because OBJ_ComputeGlobalMatrix overwrites the matrix, and the difference
    // between the two positions is the motion to lag behind.
    const MATH_tdst_Matrix saved = *o->pst_Matrices;
    OBJ_ComputeGlobalMatrix(o);
    MATH_tdst_Vector s, moved;
    MATH_SubVector(&moved, &saved.T, &o->pst_Matrices->T);
    // moved points from the new position back to the old one, so it tips the old K against the
    // motion. With K (0,0,1) and a move of +0.1 along x, s is (-0.1,0,1), a lean of about 5.7
    // degrees.
    MATH_AddVector(&s, &saved.K, &moved);
    MATH_NormalizeVectorOrZero(&s, &s);
    MATH_InverseTransformVector(&s, d->pst_Father->pst_Matrices, &s);
    // The rest axis is in the father's space, hence the change of space before blending. With a
    // frame time of 0.02 and a rate of 2 the weight is 0.04, so 0.5 goes to 0.48 toward a rest of
    // 0.
    MATH_tdst_Vector v{MATH_f_Lerp(s.x, d->st_RestK.x, dt * d->af_Rates[0]),
                       MATH_f_Lerp(s.y, d->st_RestK.y, dt * d->af_Rates[1]),
                       MATH_f_Lerp(s.z, d->st_RestK.z, dt * d->af_Rates[2])};
    MATH_NormalizeVectorOrZero(&v, &v);
    if (MATH_f_SqrNormVector(&v) == 0.0f) return;
    local->K = v;
    MATH_CrossProduct(&local->J, &local->K, &local->I);
    MATH_NormalizeVectorOrZero(&local->J, &local->J);
    MATH_CrossProduct(&local->I, &local->J, &local->K);
    MATH_NormalizeVectorOrZero(&local->I, &local->I);
    local->lType |= MATH_Cul_TypeRotation;
}

void AxisReinit(MDF_tdst_Modifier* m) { MDF_LagAxis_Capture(m); }

// ------------------------------------------------------------ type 14

void ChainCreate(OBJ_tdst_GameObject*, MDF_tdst_Modifier* m, const void* source)
{
    MDF_AllocData(m, sizeof(MDF_tdst_LagChain), source);
    m->ul_Flags = MDF_Cul_DisplayPass;
    if (!source) MDF_LagChain_Bind(m);
}

uint32_t ChainLoad(MDF_tdst_Modifier* m, MDF_tdst_LoadContext* ctx)
{
    auto* d = static_cast<MDF_tdst_LagChain*>(m->p_Data);
    OBJ_tdst_LoadCursor* c = &ctx->c;
    const uint8_t* start = c->pc;
    OBJ_Cursor_U32(c, LOA_C_StreamAbsent);
    d->ul_Count = OBJ_Cursor_U32(c);
    d->f_DirectionRate = OBJ_Cursor_Float(c);
    d->f_LengthRate = OBJ_Cursor_Float(c);
    d->f_RateStep = OBJ_Cursor_Float(c);
    for (uint32_t& i : d->aul_GroupIndices) i = OBJ_Cursor_U32(c);
    // A count from a cut stream means nothing, so it is tested only while the cursor is good.
    // Marking the cursor bad makes MDF_LoadList refuse the whole list.
    if (!c->b_Bad && d->ul_Count > MDF_Cul_LagChainMax)
    {
        c->b_Bad = true;
        OBJ_Cursor_ContentError(c, "lagging chain of more than 20 objects");
    }
    d->pst_Head = nullptr;
    return uint32_t(c->pc - start);
}

void ChainApply(MDF_tdst_Modifier* m, GFX_tdst_Object*)
{
    auto* d = static_cast<MDF_tdst_LagChain*>(m->p_Data);
    if (!d || !d->pst_Head) return;
    const float dt = TIM_gf_FrameTime, s = d->f_DirectionRate;
    const uint32_t n = std::min(d->ul_Count, MDF_Cul_LagChainMax);
    OBJ_ComputeGlobalMatrix(d->pst_Head);
    float extra = 0.0f;
    for (uint32_t i = 1; i < n; ++i)
    {
        OBJ_tdst_GameObject* p = d->apst_Objects[i - 1];
        OBJ_tdst_GameObject* q = d->apst_Objects[i];
        if (!p || !q) return;
        const MATH_tdst_Matrix* P = p->pst_Matrices;
        const MATH_tdst_Matrix* Q = q->pst_Matrices;
        MATH_tdst_Vector qs, ps, sight;
        MATH_NegVector(&qs, &Q->J);
        MATH_NegVector(&ps, &P->J);
        MATH_BlendDirections(&qs, &ps, dt * s, &sight);
        MATH_tdst_Vector c;
        MATH_SubVector(&c, &Q->T, &P->T);
        float current = MATH_f_NormVector(&c);
        MATH_tdst_Vector dir;
        // The direction to return to is the head's K for the first link and the line of the
        // previous link for the others. P was already moved by the preceding turn of the loop, so
        // a bend travels down the chain within one frame.
        if (i == 1)
            dir = P->K;
        else
            MATH_SubVector(&dir, &P->T, &d->apst_Objects[i - 2]->pst_Matrices->T);
        MATH_NormalizeVectorOrZero(&dir, &dir);
        MATH_ScaleEqualVector(&dir, d->af_RestLengths[i - 1]);
        MATH_tdst_Vector v;
        MATH_BlendDirections(&c, &dir, (extra + s) * dt, &v);
        extra += d->f_RateStep;
        // The sum is held at zero or above, so a negative step fades the pull out instead of
        // reversing it. With f_DirectionRate 4 and f_RateStep -1.5 the links use 4, 2.5, 1 and
        // then 0.
        if (extra + s < 0.0f) extra = -s;
        float a = Clamp01(dt * d->f_LengthRate);
        // A larger f_LengthRate keeps more of the stretch: rest 2, current 3 and a = 0.25 give
        // 2.25, while a = 0 gives the rest length.
        float length = (1.0f - a) * d->af_RestLengths[i - 1] + a * current;
        MATH_NormalizeVectorOrZero(&v, &v);
        MATH_ScaleEqualVector(&v, length);
        OBJ_SetUpAndSight(q, &v, &sight);
        MATH_AddVector(&q->pst_Matrices->T, &P->T, &v);
        q->pst_Matrices->lType |= MATH_Cul_TypeTranslation;
        if (OBJ_HasFather(q))
        {
            // The link was placed through its global matrix, so an attached object needs its local
            // matrix derived again, or the next global computation would undo the move.
            OBJ_ComputeLocalMatrix(q);
            if (MATH_tdst_Matrix* local = OBJ_GetLocalMatrix(q)) MATH_OrthonormalizeMatrix(local);
        }
    }
}

void ChainReinit(MDF_tdst_Modifier* m) { MDF_LagChain_Bind(m); }

// ------------------------------------------------------------ type 30

void EmitCreate(OBJ_tdst_GameObject*, MDF_tdst_Modifier* m, const void* source)
{
    MDF_AllocData(m, sizeof(MDF_tdst_Emit), source);
}

uint32_t EmitLoad(MDF_tdst_Modifier* m, MDF_tdst_LoadContext* ctx)
{
    auto* d = static_cast<MDF_tdst_Emit*>(m->p_Data);
    OBJ_tdst_LoadCursor* c = &ctx->c;
    const uint8_t* start = c->pc;
    OBJ_Cursor_U32(c);
    d->ul_Stored = OBJ_Cursor_U32(c);
    d->ul_Options = OBJ_Cursor_U32(c);
    uint32_t key = OBJ_Cursor_U32(c);
    if (!c->b_Bad) MDF_QueueObjectRef(ctx, key, &d->pst_Target);
    return uint32_t(c->pc - start);
}

void EmitUnapply(MDF_tdst_Modifier* m, GFX_tdst_Object*)
{
    auto* d = static_cast<MDF_tdst_Emit*>(m->p_Data);
    if (!d || !d->pst_Target) return;
    MDF_Emit_Run(d->pst_Target, m->pst_Owner, (d->ul_Options & 1u) != 0);
}
}  // namespace

void MDF_Emit_Run(OBJ_tdst_GameObject* target, OBJ_tdst_GameObject* owner, bool attached)
{
    PGEN_tdst_Generator* g = PGEN_GetObjectGenerator(target);
    if (!g || !owner || !(target->ul_IdentityFlags & OBJ_C_IdentityFlag_Visu) || !target->pst_Base) return;
    auto* visual = static_cast<OBJ_tdst_Visual*>(target->pst_Base->p_VisualOrAnim);
    if (!visual) return;
    g->ul_Flags |= PGEN_Cul_NoEmission | PGEN_Cul_NoUpdate;
    if (attached)
        g->ul_Flags |= PGEN_Cul_TriangleAttached;
    else
        g->ul_Flags &= ~PGEN_Cul_TriangleAttached;
    // The list is made and reset once, then kept on the visual. This happens even while the engine
    // is stopped; emission and update wait for ENG_gb_Running.
    if (!visual->pst_EmitterList)
    {
        visual->pst_EmitterList = PGEN_CreateEmitterList(visual);
        if (visual->pst_EmitterList) PGEN_ResetEmitters(g, visual->pst_EmitterList);
    }
    if (!visual->pst_EmitterList || !ENG_gb_Running) return;
    // Emission from the owner, then the target's particles move on.
    PGEN_Emit(owner, g, visual->pst_EmitterList, TIM_gf_FrameTime, 0, true);
    PGEN_Update(target, g, visual->pst_EmitterList, TIM_gf_FrameTime, true);
}

void MDF_LagAxis_Capture(MDF_tdst_Modifier* m)
{
    auto* d = static_cast<MDF_tdst_LagAxis*>(m->p_Data);
    OBJ_tdst_GameObject* o = m->pst_Owner;
    if (!d || !o || !OBJ_HasFather(o)) return;
    MATH_tdst_Matrix* local = OBJ_GetLocalMatrix(o);
    if (!local) return;
    d->pst_Father = OBJ_GetFather(o);
    d->st_RestK = local->K;
}

void MDF_LagChain_Bind(MDF_tdst_Modifier* m)
{
    auto* d = static_cast<MDF_tdst_LagChain*>(m->p_Data);
    if (!d) return;
    // Cleared first so that each early return leaves the chain inactive; the head is set only once
    // every member was found with matrices.
    d->pst_Head = nullptr;
    if (d->ul_Count <= 1 || d->ul_Count > MDF_Cul_LagChainMax) return;
    for (uint32_t i = 0; i < d->ul_Count; ++i)
    {
        OBJ_tdst_GameObject* o = MDF_GetGroupObject(m, int32_t(d->aul_GroupIndices[i]));
        if (!o || !o->pst_Matrices) return;
        d->apst_Objects[i] = o;
    }
    // All members go back to their initial matrices before any distance is taken, because each
    // length needs two of them. Members at 0, 2 and 5 on one line give rest lengths 2 and 3.
    for (uint32_t i = 0; i < d->ul_Count; ++i) OBJ_RestoreInitialMatrix(d->apst_Objects[i]);
    d->pst_Head = d->apst_Objects[0];
    for (uint32_t i = 1; i < d->ul_Count; ++i)
    {
        MATH_tdst_Vector e;
        MATH_SubVector(&e, &d->apst_Objects[i]->pst_Matrices->T, &d->apst_Objects[i - 1]->pst_Matrices->T);
        d->af_RestLengths[i - 1] = MATH_f_NormVector(&e);
    }
}

const MDF_tdst_Desc MDF_gst_Desc_LagAxis = {13, AxisCreate, MDF_FreeData, AxisApply, MDF_EmptyOperation, AxisLoad,
                                            AxisReinit, nullptr};
const MDF_tdst_Desc MDF_gst_Desc_LagChain = {14, ChainCreate, MDF_FreeData, ChainApply, MDF_EmptyOperation,
                                             ChainLoad, ChainReinit, nullptr};
// The work sits in the unapply slot, yet apply needs a function too, as MDF_b_TypeBuilt rejects a
// null one. EmitCreate sets no pass flag, so MDF_UnapplyAll runs it rather than the display pass.
const MDF_tdst_Desc MDF_gst_Desc_Emit = {30, EmitCreate, MDF_FreeData, MDF_EmptyOperation, EmitUnapply, EmitLoad,
                                         nullptr, nullptr};
