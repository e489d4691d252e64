/*
 * Delays the drawing of queued objects and then renders them in depth order, using pool nodes hung
 * on bucket chains. Queuing takes a node and a record from the pool and fills them from the
 * display's current state; the flush walks the chains and puts that saved state back in force
 * around each render call. The current list pointer and the pool are shared state, so a queued
 * object lands in whichever list the pointer names at that moment. GDI_DepthLists_Init has to run
 * before the first queue call because it sets the pool pointers, and nodes hold good only until
 * the next reset.
 */
#include "gfx/GDIdepthlist.h"

#include <cstring>

#include "ai/AIpass.h"
#include "engine/OBJects/OBJgameobject.h"
#include "gfx/GDIdisplay.h"
#include "gfx/GFXobject.h"
#include "gfx/pending/GFXpending.h"
#include "sdk/MATHs/MATHmatrix.h"

GDI_tdst_DepthList GDI_gast_DepthLists[GDI_Cl_DepthListCount];
GDI_tdst_DepthList* GDI_gpst_CurrentDepthList = &GDI_gast_DepthLists[0];
GDI_tdst_DepthNodePool GDI_gst_DepthNodePool;
bool GDI_gb_DepthListsSuspended = false;
bool GDI_gb_DepthListsForeground = false;

namespace
{

// Gates only the render call: a queued object with a visual of another type still has its AI event
// triggered and its matrix pushed, but draws nothing.
bool IsListDrawnType(uint32_t type)
{
    return type == GFX_C_Type_Geometry || type == GFX_C_Type_LOD || type == GFX_C_Type_ParticleGenerator ||
           type == GFX_C_Type_ElementSet;
}

void FlushBucketChain(GDI_tdst_DisplayData* d, GDI_tdst_DepthNode* node)
{
    // A node linked to itself ends the chain just as null does; without this test the walk would
    // never leave it.
    for (; node; node = node->pst_Next == node ? nullptr : node->pst_Next)
    {
        auto* record = static_cast<GDI_tdst_DepthRecord*>(node->p_Record);
        OBJ_tdst_GameObject* o = record ? record->pst_Object : nullptr;
        if (!o) continue;
        if ((o->ul_IdentityFlags & OBJ_C_IdentityFlag_AI) && o->pst_Extended && o->pst_Extended->pst_AI)
            AI_TriggerEvent(o, 0);
        d->ul_CurrentDrawMask = node->ul_DrawMask;
        GDI_PushMatrix(&d->st_MatrixStack, &record->st_Matrix);
        GDI_SetCurrentMatrixToTop(d);
        GDI_WorkAreaWord(d) &= ~1u;
        d->pst_CurrentGameObject = o;
        if ((o->ul_IdentityFlags & OBJ_C_IdentityFlag_Visu) && o->pst_Base && o->pst_Base->p_VisualOrAnim)
        {
            auto* v = static_cast<OBJ_tdst_Visual*>(o->pst_Base->p_VisualOrAnim);
            d->pst_OverlayMaterial = static_cast<GFX_tdst_Object*>(o->pst_Base->pst_OverlayMaterial);
            if (v->pst_GO && IsListDrawnType(GFX_ul_Type(v->pst_GO)) && v->pst_GO->pst_Type->pfn_Render)
                v->pst_GO->pst_Type->pfn_Render(o);
        }
        // Cleared after each object so that the next one in the chain does not inherit it.
        d->ul_ObjectFlags &= ~GDI_Cul_OF_DeformedPoints;
        GDI_RestoreMatrix(&d->st_MatrixStack);
    }
}

void FlushCurrentList(GDI_tdst_DisplayData* d)
{
    GDI_tdst_DepthList* list = GDI_gpst_CurrentDepthList;
    const uint32_t savedMask = d->ul_CurrentDrawMask;
    const uint32_t savedFlags = d->ul_ObjectFlags;
    d->ul_ObjectFlags = GDI_Cul_OF_Flushing | GDI_Cul_OF_TransparentAllAtOnce;
    // An empty list has lowest 8192 and highest 0, so the body never runs for it.
    for (int32_t b = list->l_Lowest; b <= list->l_Highest && b < GDI_Cl_DepthBuckets; ++b)
    {
        GDI_tdst_DepthNode* head = list->apst_Buckets[b];
        // The head is detached before drawing, so a node pushed into this bucket meanwhile starts
        // a new chain instead of joining the one being walked.
        list->apst_Buckets[b] = nullptr;
        FlushBucketChain(d, head);
    }
    d->ul_CurrentDrawMask = savedMask;
    d->ul_ObjectFlags = savedFlags;
}

// For positive floats the bit pattern grows with the value, so a nearer object gets a higher
// bucket. Depth 2 gives key 0.5, bits 0x3F000000, bucket 4032; depth 1 gives key 1.0, bits
// 0x3F800000, bucket 4064.
int32_t BucketOf(float key)
{
    uint32_t bits;
    std::memcpy(&bits, &key, sizeof bits);
    return int32_t(bits >> 18);
}

}  // namespace

void GDI_DepthLists_Init()
{
    std::memset(GDI_gast_DepthLists, 0, sizeof GDI_gast_DepthLists);
    GDI_gpst_CurrentDepthList = &GDI_gast_DepthLists[0];
    // The zeroed lists read as having bucket 0 in use; the reset gives them their empty range.
    GDI_DepthLists_Reset();
}

void GDI_DepthLists_Reset()
{
    for (GDI_tdst_DepthList& list : GDI_gast_DepthLists)
    {
        // Heads between lowest and highest are cleared by the flush; a reset
        // without a flush clears them here.
        for (int32_t b = list.l_Lowest; b <= list.l_Highest && b < GDI_Cl_DepthBuckets; ++b)
            list.apst_Buckets[b] = nullptr;
        list.l_Lowest = GDI_Cl_DepthBuckets;
        list.l_Highest = 0;
    }
    GDI_gpst_CurrentDepthList = &GDI_gast_DepthLists[0];
    // Rewinding the pool does not clear old contents, so whoever takes a node must fill in its
    // mask and record.
    GDI_gst_DepthNodePool.pst_NextNode = GDI_gst_DepthNodePool.ast_Nodes;
    GDI_gst_DepthNodePool.pst_NextRecord = GDI_gst_DepthNodePool.ast_Records;
}

GDI_tdst_DepthNode* GDI_DepthList_NewNode(float key, int32_t, int32_t kind)
{
    GDI_tdst_DepthNodePool& pool = GDI_gst_DepthNodePool;
    if (GDI_gb_DepthListsSuspended || pool.pst_NextNode >= pool.ast_Nodes + GDI_Cl_DepthNodes) return nullptr;
    int32_t bucket;
    if (key < 0.0f)
    {
        if (kind != GDI_Cl_DepthKindObject) return nullptr;
        // An object with a negative key shares bucket 0 with the smallest keys and is drawn first
        // in its list.
        bucket = 0;
    }
    else
    {
        bucket = BucketOf(key);
        if (bucket >= GDI_Cl_DepthBuckets) return nullptr;
    }
    void* record = nullptr;
    if (kind == GDI_Cl_DepthKindObject)
    {
        // Refusal comes before either pool pointer or the list range has moved, so a failed call
        // changes nothing.
        if (pool.pst_NextRecord >= pool.ast_Records + GDI_Cl_DepthRecords) return nullptr;
        record = pool.pst_NextRecord++;
    }
    GDI_tdst_DepthList* list = GDI_gpst_CurrentDepthList;
    if (bucket < list->l_Lowest) list->l_Lowest = bucket;
    if (bucket > list->l_Highest) list->l_Highest = bucket;
    GDI_tdst_DepthNode* node = pool.pst_NextNode++;
    node->p_Record = record;
    node->pst_Next = list->apst_Buckets[bucket];
    list->apst_Buckets[bucket] = node;
    return node;
}

namespace
{

void Queue(GDI_tdst_DisplayData* d, OBJ_tdst_GameObject* object, float key)
{
    if (d->ul_ObjectFlags & GDI_Cul_OF_Queued) return;
    if (GDI_tdst_DepthNode* node = GDI_DepthList_NewNode(key, 1, GDI_Cl_DepthKindObject))
    {
        auto* record = static_cast<GDI_tdst_DepthRecord*>(node->p_Record);
        record->pst_Object = object;
        // Copied by value, since the stack top will hold other matrices by the time of the flush.
        record->st_Matrix = *d->st_MatrixStack.pst_Top;
        node->ul_DrawMask = d->ul_CurrentDrawMask;
    }
    // Set even when no node was available, so a refused object is not tried again while the flag
    // stands.
    d->ul_ObjectFlags |= GDI_Cul_OF_Queued;
}

}  // namespace

void GDI_DepthList_AddElement(GDI_tdst_DisplayData* display, OBJ_tdst_GameObject* object)
{
    // A depth of +0 gives an infinite key and bucket 8160, at the near end, whereas
    // GDI_DepthList_AddElementAt sends depth 0 to bucket 0, at the far end.
    Queue(display, object, 1.0f / display->st_MatrixStack.pst_Top->T.z);
}

void GDI_DepthList_AddElementAt(GDI_tdst_DisplayData* display, OBJ_tdst_GameObject* object, float depth)
{
    Queue(display, object, depth == 0.0f ? 0.0f : 1.0f / depth);
}

void GDI_DepthLists_ForgetObject(GDI_tdst_DisplayData*, OBJ_tdst_GameObject* object)
{
    GDI_tdst_DepthNodePool& pool = GDI_gst_DepthNodePool;
    // Scans to the end of the records in use, as one object may hold several. The nodes stay
    // chained and the flush skips them.
    for (GDI_tdst_DepthRecord* r = pool.ast_Records; r < pool.pst_NextRecord; ++r)
        if (r->pst_Object == object) r->pst_Object = nullptr;
}

void GDI_DepthLists_Suspend()
{
    GDI_gb_DepthListsSuspended = true;
}

void GDI_DepthLists_Resume()
{
    GDI_gb_DepthListsSuspended = false;
}

void GDI_DepthLists_Flush()
{
    GDI_tdst_DisplayData* d = GDI_gpst_CurrentDisplay;
    if (!d)
    {
        GDI_DepthLists_Reset();
        return;
    }
    GDI_ResetVertexShaderState();
    // Kept by value because the stack is reset for the flush; the same base is put back
    // afterwards.
    const MATH_tdst_Matrix base = d->st_MatrixStack.ast_Matrices[0];
    GDI_ResetMatrixStack(&d->st_MatrixStack, nullptr);
    for (int32_t i = GDI_Cl_DepthListCount - 1; i >= 0; --i)
    {
        GDI_gpst_CurrentDepthList = &GDI_gast_DepthLists[i];
        FlushCurrentList(d);
    }
    GDI_ResetMatrixStack(&d->st_MatrixStack, &base);
    GDI_DepthLists_Reset();
}
