// Instance copies of animated objects (modifier type 31).

#include "modifier/MDFinstance.h"

#include "engine/OBJects/OBJgameobject.h"
#include "engine/OBJects/OBJhierarchy.h"
#include "engine/OBJects/OBJmemory.h"
#include "gfx/GDIdisplay.h"

namespace
{
// Bytes per record in the loaded data: the matrix and two 32-bit words. It serves only to check
// the count, while memory is sized by sizeof.
constexpr uint32_t kRecordSize = 76;

MDF_tdst_Instances* InstanceData(MDF_tdst_Modifier* m)
{
    return m ? static_cast<MDF_tdst_Instances*>(m->p_Data) : nullptr;
}

// Single bounds check behind the record accessors. A missing modifier, missing data or an index
// outside 0 to l_Count - 1 gives null, which the setters ignore and the getters turn into 0.
MDF_tdst_InstanceRecord* Record(MDF_tdst_Modifier* m, int32_t index)
{
    MDF_tdst_Instances* d = InstanceData(m);
    if (!d || !d->pst_Records || index < 0 || index >= d->l_Count) return nullptr;
    return &d->pst_Records[index];
}

MDF_tdst_InstanceRecord* NewRecords(int32_t count)
{
    return static_cast<MDF_tdst_InstanceRecord*>(OBJ_p_Alloc(uint32_t(count) * sizeof(MDF_tdst_InstanceRecord)));
}

void InstanceCreate(OBJ_tdst_GameObject*, MDF_tdst_Modifier* m, const void* source)
{
    auto* d = static_cast<MDF_tdst_Instances*>(MDF_AllocData(m, sizeof(MDF_tdst_Instances), source));
    // The copied pointer belongs to the source, so it is dropped before this modifier gets an
    // array of its own. Otherwise both destroys would free the same block.
    d->pst_Records = nullptr;
    if (source && d->l_Count > 0)
    {
        d->pst_Records = NewRecords(d->l_Count);
        d->l_Allocated = d->l_Count;
    }
    else
        d->l_Count = d->l_Allocated = 0;
    m->ul_Flags = MDF_Cul_DisplayPass;
}

void InstanceDestroy(MDF_tdst_Modifier* m)
{
    if (MDF_tdst_Instances* d = InstanceData(m)) OBJ_Free(d->pst_Records);
    MDF_FreeData(m);
}

// Draws each of the five objects once per enabled record that names its slot, by moving the object
// to the record's matrix and back. With records for slots 0, 2 and 0, object 0 is drawn twice and
// object 2 once.
void InstanceApply(MDF_tdst_Modifier* m, GFX_tdst_Object*)
{
    MDF_tdst_Instances* d = InstanceData(m);
    if ((m->ul_Flags & MDF_Cul_Frozen) || !d || !d->pst_Records || d->l_Count <= 0) return;
    OBJ_tdst_GameObject* owner = MDF_CurrentObject();
    for (uint32_t n = 0; n < 5; ++n)
    {
        OBJ_tdst_GameObject* o = d->apst_Objects[n];
        if (!o || !(o->ul_IdentityFlags & OBJ_C_IdentityFlag_Anims) || !o->pst_Base || !o->pst_Base->p_VisualOrAnim ||
            !o->pst_Matrices)
            continue;
        // The object's draw context (its overlay material) goes to the display,
        // as the world display pass hands it for an animated object.
        if (GDI_tdst_DisplayData* display = GDI_gpst_CurrentDisplay)
            display->pst_OverlayMaterial = static_cast<GFX_tdst_Object*>(o->pst_Base->pst_OverlayMaterial);
        // Asked once per object, so the events before and after the copies are either both sent or
        // both left out.
        bool rewinding = MDF_gst_Services.pfn_IsRewinding();
        if (!rewinding) MDF_gst_Services.pfn_TriggerEvent(o, 0);
        MATH_tdst_Matrix saved;
        // The object has a place of its own in the world. Its matrix is saved before the first
        // copy and restored after the last, ahead of the closing event.
        MATH_CopyMatrix(&saved, o->pst_Matrices);
        for (int32_t i = 0; i < d->l_Count; ++i)
        {
            const MDF_tdst_InstanceRecord& r = d->pst_Records[i];
            // A record whose slot is 5 or higher matches no pass of the outer loop and is never
            // drawn.
            if (!r.ul_Enabled || r.ul_Object != n) continue;
            OBJ_SetGlobalMatrix(o, &r.st_Matrix);
            MDF_gst_Services.pfn_PrepareSkeletonDisplay(o);
        }
        OBJ_SetGlobalMatrix(o, &saved);
        if (!rewinding) MDF_gst_Services.pfn_TriggerEvent(o, 1);
    }
    (void)owner;
}

uint32_t InstanceLoad(MDF_tdst_Modifier* m, MDF_tdst_LoadContext* ctx)
{
    MDF_tdst_Instances* d = InstanceData(m);
    OBJ_tdst_LoadCursor* c = &ctx->c;
    const uint8_t* start = c->pc;
    OBJ_Cursor_U32(c);
    for (int i = 0; i < 5; ++i)
    {
        uint32_t key = OBJ_Cursor_U32(c);
        d->apst_Objects[i] = nullptr;
        // The slot's address is queued, to be filled when references are resolved; until then it
        // is null and InstanceApply skips it.
        MDF_QueueObjectRef(ctx, key, &d->apst_Objects[i]);
    }
    int32_t n = int32_t(OBJ_Cursor_U32(c));
    m->ul_Flags = MDF_Cul_DisplayPass;
    if (c->b_Bad) return 0;
    // The count is checked against the remaining data before the old records are freed. A refused
    // load therefore leaves the previous array and count in place, though the object slots have
    // already been cleared.
    if (n < 0 || !OBJ_Cursor_Fits(c, uint32_t(n), kRecordSize))
    {
        c->b_Bad = true;
        return 0;
    }
    OBJ_Free(d->pst_Records);
    d->pst_Records = n ? NewRecords(n) : nullptr;
    d->l_Count = d->l_Allocated = n;
    for (int32_t i = 0; i < n; ++i)
    {
        OBJ_Cursor_Matrix(c, &d->pst_Records[i].st_Matrix);
        d->pst_Records[i].ul_Object = OBJ_Cursor_U32(c);
        d->pst_Records[i].ul_Enabled = OBJ_Cursor_U32(c);
    }
    // The size is measured from the cursor's movement, so it follows what was really read.
    return uint32_t(c->pc - start);
}
}  // namespace

MDF_tdst_Modifier* MDF_FindType31(OBJ_tdst_GameObject* object) { return MDF_FindModifier(object, 31, true, 0); }

// Resizes the array and keeps count and allocation equal. A count below 1 frees everything, so
// pst_Records is null exactly when there are no records.
void MDF_Type31_SetRecordCount(MDF_tdst_Modifier* m, int32_t count)
{
    MDF_tdst_Instances* d = InstanceData(m);
    if (!d) return;
    if (count < 1)
    {
        OBJ_Free(d->pst_Records);
        d->pst_Records = nullptr;
        d->l_Count = d->l_Allocated = 0;
        return;
    }
    // The old size in bytes is needed for the resize; it is 0 when there is no array yet, which
    // makes this the first allocation.
    uint32_t old = d->pst_Records ? uint32_t(d->l_Allocated) * sizeof(MDF_tdst_InstanceRecord) : 0;
    d->pst_Records = static_cast<MDF_tdst_InstanceRecord*>(
        OBJ_p_Resize(d->pst_Records, old, uint32_t(count) * sizeof(MDF_tdst_InstanceRecord)));
    d->l_Count = d->l_Allocated = count;
}

void MDF_Type31_SetRecordMatrix(MDF_tdst_Modifier* m, int32_t index, const MATH_tdst_Vector* translation,
                                const MATH_tdst_Vector* I, const MATH_tdst_Vector* J, const MATH_tdst_Vector* K)
{
    MDF_tdst_InstanceRecord* r = Record(m, index);
    if (!r) return;
    // Scale is fixed at 1 on each axis, so a record carries only placement and orientation from
    // the caller.
    MATH_tdst_Vector unit{1.0f, 1.0f, 1.0f};
    MATH_MakeMatrix(&r->st_Matrix, I, J, K, translation, &unit, 6);
    r->st_Matrix.w = 1.0f;
}

void MDF_Type31_SetRecordObject(MDF_tdst_Modifier* m, int32_t index, int32_t value)
{
    // Negative values are ignored and the old slot stays. Values above 4 are stored, but
    // InstanceApply draws nothing for them.
    if (MDF_tdst_InstanceRecord* r = Record(m, index); r && value >= 0) r->ul_Object = uint32_t(value);
}
int32_t MDF_Type31_GetRecordObject(MDF_tdst_Modifier* m, int32_t index)
{
    MDF_tdst_InstanceRecord* r = Record(m, index);
    // 0 is also a valid slot, so this result alone does not tell a missing record from one that
    // uses object 0.
    return r ? int32_t(r->ul_Object) : 0;
}
void MDF_Type31_SetRecordEnabled(MDF_tdst_Modifier* m, int32_t index, int32_t value)
{
    // Any non-zero value, negative ones included, counts as enabled and is returned unchanged by
    // the getter.
    if (MDF_tdst_InstanceRecord* r = Record(m, index)) r->ul_Enabled = uint32_t(value);
}
int32_t MDF_Type31_GetRecordEnabled(MDF_tdst_Modifier* m, int32_t index)
{
    MDF_tdst_InstanceRecord* r = Record(m, index);
    return r ? int32_t(r->ul_Enabled) : 0;
}
OBJ_tdst_GameObject* MDF_Type31_GetObject(MDF_tdst_Modifier* m, int32_t n)
{
    MDF_tdst_Instances* d = InstanceData(m);
    // The range matches the five slots. Null can mean a bad index, missing data, or a slot that is
    // empty or not yet resolved.
    return (d && n >= 0 && n < 5) ? d->apst_Objects[n] : nullptr;
}
int32_t MDF_Type31_CountEnabled(MDF_tdst_Modifier* m)
{
    MDF_tdst_Instances* d = InstanceData(m);
    int32_t n = 0;
    // Counts by the enabled word alone, so records whose slot holds no object are included. The
    // total can exceed the number of copies drawn.
    if (d && d->pst_Records)
        for (int32_t i = 0; i < d->l_Count; ++i) n += d->pst_Records[i].ul_Enabled != 0;
    return n;
}

const MDF_tdst_Desc MDF_gst_Desc_Instances = {31, InstanceCreate, InstanceDestroy, InstanceApply, MDF_EmptyOperation,
                                              InstanceLoad, nullptr, nullptr};
