// The modifier record, the type table, the list reader and the passes.

#include "modifier/MDFmodifier.h"

#include "gfx/LODsmall.h"
#include "modifier/MDFwind.h"

#include <cstring>

#include "ai/AIpass.h"
#include "collision/COLray.h"
#include "anim/TIMErecorder.h"
#include "gfx/TEXproc.h"
#include "gfx/pending/GFXpending.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/OBJects/OBJhierarchy.h"
#include "engine/OBJects/OBJload.h"
#include "engine/OBJects/OBJmemory.h"
#include "engine/Sound/SNDinterface.h"
#include "engine/WORld/WORdisplay.h"
#include "engine/WORld/WORtables.h"
#include "engine/WORld/WORworld.h"
#include "gfx/GDIdisplay.h"
#include "gfx/GFXobject.h"
#include "gfx/TEXlist.h"
#include "render/ShadowMgr.h"
#include "sdk/ARRays/ARRtable.h"
#include "sdk/BIGfiles/BIGopen.h"
#include "sdk/BIGfiles/LOAding/LOAresolve.h"
#include "sdk/ERRors/ERRlog.h"
#include "sdk/MATHs/MATHvector.h"

// Holds the table of type operations and takes modifier lists from file to frame.
// MDF_InitDescriptors must run before a modifier is made, because each one keeps a pointer into
// this table and MDF_Create asserts that its row is built. Lists come from MDF_LoadList or
// MDF_CopyList, hang from the object's extended data and end in MDF_DestroyList. The frame passes
// walk a list from its head, pick modifiers by their flag bits and hand them the visual's graphic
// object. Modifiers reach other subsystems through the replaceable MDF_gst_Services.
MDF_tdst_Desc MDF_gast_Desc[MDF_Cul_TypeCount];

namespace
{
/// The object the display pass names as current while no display exists
/// (the engine runs headless or a test drives the passes).
OBJ_tdst_GameObject* s_CurrentObject = nullptr;

void TriggerEvent(OBJ_tdst_GameObject* object, int event) { AI_TriggerEvent(object, event); }
bool IsRewinding() { return ENG_gpst_TimeRecorder && ENG_gpst_TimeRecorder->IsRewinding(); }
int32_t TextureAdd(uint32_t key) { return TEX_List_AddTexture(key, 0, 0); }
int32_t TextureFind(uint32_t key)
{
    const TEX_tdst_Texture* t = TEX_List_FindTexture(key);
    return t ? int32_t(t - TEX_gst_GlobalTexList.dst_Texture) : -1;
}
bool KeyExists(uint32_t key) { return BIG_FindPositionOfKey(key) != 0xFFFFFFFFu; }
bool RayCastObjects(OBJ_tdst_GameObject* caster, const MATH_tdst_Vector* start, const MATH_tdst_Vector* vector,
                    float range)
{
    // Starts as clear, so a cast that leaves the flag alone counts as no hit; the answer is true
    // only when the flag comes back as 0.
    int clear = 1;
    COL_RayCastObjects(WOR_gpst_CurrentWorld, caster, start, vector, range, nullptr, &clear, 0);
    return clear == 0;
}

// Entries match MDF_tdst_Services by position. Neighbours such as the shadow destroy and clear
// calls share a signature, so a swap would still compile.
const MDF_tdst_Services kDefaultServices = {
    TriggerEvent,
    IsRewinding,
    OBJ_ComputeGlobalMatrixRecursive,
    OBJ_PrepareSkeletonDisplay,
    [](OBJ_tdst_GameObject* owner, void* data) { return g_ShadowMgr.CreateShadow(owner, data); },
    [](OBJ_tdst_GameObject* owner) { g_ShadowMgr.DestroyShadow(owner); },
    [](OBJ_tdst_GameObject* owner) { g_ShadowMgr.RequestClear(owner); },
    TextureAdd,
    TextureFind,
    [](int32_t index) { TEX_List_RetainTexture(index); },
    TEX_List_RemoveTexture,

    KeyExists,
    []() { return ENG_gpst_TimeRecorder ? ENG_gpst_TimeRecorder->GetRewindSpeed() : 1.0f; },
    RayCastObjects,
    [](OBJ_tdst_GameObject* o, int32_t category, uint32_t id, int32_t flag) {
        return SND_PlayEventByEditorId(o, category, id, flag);
    },
    SND_IsPlaying,
    SND_Stop,
    OBJ_DrawVisual,
};

// Answers a reference so that callers can replace the head. It reads pst_Extended untested, so
// HasList must hold first.
MDF_tdst_Modifier*& ListHead(OBJ_tdst_GameObject* object) { return object->pst_Extended->pst_Modifiers; }

bool HasList(const OBJ_tdst_GameObject* object)
{
    return object && (object->ul_IdentityFlags & OBJ_C_IdentityFlag_ExtendedObject) && object->pst_Extended;
}

void SetCurrentObject(OBJ_tdst_GameObject* object)
{
    s_CurrentObject = object;
    if (GDI_gpst_CurrentDisplay) GDI_gpst_CurrentDisplay->pst_CurrentGameObject = object;
}

/// The first word of the object's base record: the visual's graphic object.
GFX_tdst_Object* BaseGraphicObject(OBJ_tdst_GameObject* object)
{
    if (!object->pst_Base || !object->pst_Base->p_VisualOrAnim) return nullptr;
    if (!(object->ul_IdentityFlags & OBJ_C_IdentityFlag_Visu)) return nullptr;
    return static_cast<OBJ_tdst_Visual*>(object->pst_Base->p_VisualOrAnim)->pst_GO;
}

void SetFrozen(OBJ_tdst_GameObject* object, bool frozen)
{
    if (!HasList(object)) return;
    for (MDF_tdst_Modifier* m = ListHead(object); m; m = m->pst_Next)
    {
        if (frozen)
            m->ul_Flags |= MDF_Cul_Frozen;
        else
            m->ul_Flags &= ~MDF_Cul_Frozen;
    }
}

void SetFrozenWithGroup(OBJ_tdst_GameObject* object, bool withGroup, bool frozen)
{
    if (!HasList(object)) return;
    SetFrozen(object, frozen);
    if (!withGroup || !(object->ul_IdentityFlags & OBJ_C_IdentityFlag_Anims) || !object->pst_Base) return;
    ANI_tdst_Anim* anim = static_cast<ANI_tdst_Anim*>(object->pst_Base->p_VisualOrAnim);
    GRP_tdst_Group* skeleton = anim ? anim->pst_Skeleton : nullptr;
    if (!skeleton || !skeleton->ppst_Objects) return;
    for (int32_t i = 0; i < skeleton->l_Count; ++i) SetFrozen(skeleton->ppst_Objects[i], frozen);
}
}  // namespace

MDF_tdst_Services MDF_gst_Services = kDefaultServices;

void MDF_ResetServices() { MDF_gst_Services = kDefaultServices; }

// Keys 0 and 0xFFFFFFFF mean no object and leave *out as it was. ctx->refs must not be null here;
// MDF_LoadList supplies a list of its own when the caller gave none. The slot is written later, so
// it has to outlive the queued reference.
void MDF_QueueObjectRef(MDF_tdst_LoadContext* ctx, uint32_t key, OBJ_tdst_GameObject** out)
{
    void** slot = reinterpret_cast<void**>(out);
    if (key == 0 || key == 0xFFFFFFFFu) return;
    ctx->refs->push_back(LOA_tdst_PendingRef{key, slot, OBJ_ul_CallbackLoadGameObject, 0});
}

void MDF_InitDescriptors()
{
    std::memset(MDF_gast_Desc, 0, sizeof(MDF_gast_Desc));
    for (uint32_t i = 0; i < MDF_gul_TypeRowCount; ++i)
    {
        const MDF_tdst_Desc& row = MDF_gast_TypeRows[i];
        if (row.ul_Type < MDF_Cul_TypeCount) MDF_gast_Desc[row.ul_Type] = row;
    }
    for (uint32_t t = 0; t < MDF_Cul_TypeCount; ++t) MDF_gast_Desc[t].ul_Type = t;
    OBJ_gst_ModifierReaders.pfn_LoadList = MDF_LoadObjectList;
    OBJ_gst_ModifierReaders.pfn_LoadWind = MDF_WindReceiver_LoadLinked;
    OBJ_gst_ModifierReaders.pfn_CreateSampledWind = MDF_WindReceiver_CreateSampled;
}

bool MDF_b_TypeBuilt(uint32_t type)
{
    if (type >= MDF_Cul_TypeCount) return false;
    const MDF_tdst_Desc& d = MDF_gast_Desc[type];
    // Create, apply and load are later called without a null test, so a row lacking one must not
    // get through.
    return d.pfn_Create && d.pfn_Destroy && d.pfn_Apply && d.pfn_Load;
}

MDF_tdst_Modifier* MDF_Create(OBJ_tdst_GameObject* owner, uint32_t type, const void* source)
{
    ERR_X_Assert(MDF_b_TypeBuilt(type));
    MDF_tdst_Modifier* m = OBJ_New<MDF_tdst_Modifier>();
    m->pst_Desc = &MDF_gast_Desc[type];
    // Flags and owner are set before the type's create, which may read the owner and add pass
    // flags, as the lagging axis does. The modifier is in no list yet.
    m->ul_Flags = 0;
    m->pst_Owner = owner;
    m->pst_Desc->pfn_Create(owner, m, source);
    return m;
}

int32_t MDF_LoadList(MDF_tdst_Modifier** first, MDF_tdst_LoadContext* ctx, bool follow, OBJ_tdst_GameObject* owner)
{
    if (!ctx->refs)
    {
        // Without a caller's list the references are queued once the list read cleanly.
        std::vector<LOA_tdst_PendingRef> refs;
        // The nested call works on a copy of the cursor, copied back so that the caller sees the
        // position and any error. Nothing is queued after a failed read, as the slots would lie in
        // freed data.
        MDF_tdst_LoadContext local{ctx->c, &refs};
        int32_t n = MDF_LoadList(first, &local, follow, owner);
        ctx->c = local.c;
        if (n >= 0)
            for (const LOA_tdst_PendingRef& r : refs) LOA_AddPendingRef(r.ul_Key, r.ppv_Out, r.pfn_Resolve, r.ul_Flags);
        return n;
    }
    *first = nullptr;
    const uint8_t* start = ctx->c.pc;
    // The list may already hold earlier references, so a failure cuts back to this size: with 3
    // before and 2 added, 3 remain.
    size_t refsBefore = ctx->refs->size();
    MDF_tdst_Modifier* last = nullptr;
    for (;;)
    {
        // A record is a type word and a flag word followed by the type's data. At least one record
        // is expected: a terminator in first place is taken as a type and the list is refused.
        uint32_t type = OBJ_Cursor_U32(&ctx->c);
        uint32_t flags = OBJ_Cursor_U32(&ctx->c);
        const char* error = nullptr;
        if (ctx->c.b_Bad)
            error = "modifier list cut short";
        else if (!MDF_b_TypeBuilt(type))
            error = "modifier of an unknown type";
        if (!error)
        {
            MDF_tdst_Modifier* m = MDF_Create(owner, type, nullptr);
            // Only the disabled bit is taken from the file; pass bits come from the type's create.
            m->ul_Flags |= flags & MDF_Cul_Disabled;
            // Linked before its data is read, so that a failed load frees this modifier along with
            // the others.
            if (last)
            {
                last->pst_Next = m;
                m->pst_Prev = last;
            }
            else
                *first = m;
            last = m;
            try
            {
                m->pst_Desc->pfn_Load(m, ctx);
            }
            catch (...)
            {
                // A fatal report leaving by an exception: the list read so far
                // belongs to no object yet, and its modifiers leave the global
                // lists (shadows, water, trails, wind) with it.
                MDF_DestroyList(*first);
                *first = nullptr;
                ctx->refs->resize(refsBefore);
                throw;
            }
            if (ctx->c.b_Bad) error = "modifier data cut short or inconsistent";
        }
        if (!error && follow)
        {
            // The next record's type word, or the terminator the caller consumes.
            if (!OBJ_Cursor_Need(&ctx->c, 4, 0)) error = "modifier list without its end";
        }
        if (error)
        {
            MDF_DestroyList(*first);
            *first = nullptr;
            // The references of a refused list would point into freed data.
            ctx->refs->resize(refsBefore);
            // Reported last, since a fatal report may leave by an exception and the list must be
            // gone by then.
            OBJ_Cursor_ContentError(&ctx->c, error);
            return -1;
        }
        if (!follow) break;
        // The check reads through a copy, so the cursor stays on the terminator and the answer
        // excludes it. A list of one lagging axis gives 8 header bytes plus 24 of data, 32 in all.
        const uint8_t* peek = ctx->c.pc;
        if (LOA_ReadU32(&peek, 0) == MDF_Cul_EndOfList) break;
    }
    return int32_t(ctx->c.pc - start);
}

int32_t MDF_LoadObjectList(OBJ_tdst_GameObject* object, const uint8_t* cursor, uint32_t left, uint32_t key,
                           std::vector<LOA_tdst_PendingRef>* refs)
{
    if (!HasList(object)) return -1;
    MDF_tdst_LoadContext ctx{OBJ_Cursor_Make(cursor, left, key), refs};
    MDF_tdst_Modifier* first = nullptr;
    // Read into a local head, so a failed read leaves the object's old list in place.
    int32_t n = MDF_LoadList(&first, &ctx, true, object);
    if (n < 0) return -1;
    // A list read into an object that had one already replaces it.
    MDF_DestroyList(ListHead(object));
    ListHead(object) = first;
    return n;
}

void MDF_CopyList(OBJ_tdst_GameObject* target, MDF_tdst_Modifier* sourceFirst)
{
    if (!HasList(target)) return;
    MDF_tdst_Modifier* old = ListHead(target);
    // The head is cleared before the old list is destroyed, so a destroy function cannot reach
    // dying modifiers through the object. sourceFirst must not come from the target's own list,
    // which is freed before copying starts.
    ListHead(target) = nullptr;
    MDF_DestroyList(old);
    for (MDF_tdst_Modifier* s = sourceFirst; s; s = s->pst_Next)
    {
        if (!s->pst_Desc) continue;
        MDF_tdst_Modifier* m = MDF_Create(target, s->pst_Desc->ul_Type, s->p_Data);
        MDF_AddToList(target, m);
    }
}

// By order, n counts modifiers of this type from 0, so n = 1 gives the second. Otherwise n is
// compared with the first 32 bits of the data, a search meant for type 23; asking it for another
// type raises a fatal report.
MDF_tdst_Modifier* MDF_FindModifier(OBJ_tdst_GameObject* object, uint32_t type, bool byOrder, int32_t n)
{
    if (!HasList(object)) return nullptr;
    if (!byOrder && type != 23)
        ERR_ReportFatal(0, "MDFstruct", __LINE__, "type == 23", "Modifier Type is Not Implemented for multiple instance",
                        nullptr, 1);
    int32_t seen = 0;
    for (MDF_tdst_Modifier* m = ListHead(object); m; m = m->pst_Next)
    {
        if (!m->pst_Desc || m->pst_Desc->ul_Type != type) continue;
        if (byOrder)
        {
            if (seen++ == n) return m;
        }
        else if (m->p_Data && *static_cast<const int32_t*>(m->p_Data) == n)
            return m;  // a strand field keeps its instance id first
    }
    return nullptr;
}

GRP_tdst_Group* MDF_GetGroup(MDF_tdst_Modifier* modifier)
{
    if (modifier->pst_Group) return modifier->pst_Group;
    OBJ_tdst_GameObject* o = modifier->pst_Owner;
    return (o && o->pst_Extended) ? o->pst_Extended->pst_Group : nullptr;
}

OBJ_tdst_GameObject* MDF_GetGroupObject(MDF_tdst_Modifier* modifier, int32_t n)
{
    GRP_tdst_Group* g = MDF_GetGroup(modifier);
    // MDF_LagChain_Bind casts unsigned file indices to int32_t, so 0xFFFFFFFF arrives as -1 and
    // gives null. An index in range may still name a null entry.
    if (!g || !g->ppst_Objects || n < 0 || n >= g->l_Count) return nullptr;
    return g->ppst_Objects[n];
}

// Only unlinks; freeing is left to the caller. Without a predecessor the head moves only if it is
// this modifier, so one that is in no list changes nothing.
void MDF_RemoveFromList(OBJ_tdst_GameObject* object, MDF_tdst_Modifier* modifier)
{
    if (modifier->pst_Prev)
        modifier->pst_Prev->pst_Next = modifier->pst_Next;
    else if (HasList(object) && ListHead(object) == modifier)
        ListHead(object) = modifier->pst_Next;
    if (modifier->pst_Next) modifier->pst_Next->pst_Prev = modifier->pst_Prev;
    modifier->pst_Next = modifier->pst_Prev = nullptr;
}

// The object must have extended data, which is not tested here. Old links are overwritten, so a
// modifier still in another list has to be removed from it first. Its place decides when it runs,
// as the passes go from head to tail.
void MDF_AddToList(OBJ_tdst_GameObject* object, MDF_tdst_Modifier* modifier)
{
    MDF_tdst_Modifier* last = ListHead(object);
    modifier->pst_Next = nullptr;
    if (!last)
    {
        modifier->pst_Prev = nullptr;
        ListHead(object) = modifier;
        return;
    }
    while (last->pst_Next) last = last->pst_Next;
    last->pst_Next = modifier;
    modifier->pst_Prev = last;
}

// The modifier is not unlinked here, so one taken from a live list needs MDF_RemoveFromList first.
// The type's destroy function is responsible for p_Data; the plain free serves modifiers without
// one.
void MDF_Destroy(MDF_tdst_Modifier* modifier)
{
    if (!modifier) return;
    if (modifier->pst_Desc && modifier->pst_Desc->pfn_Destroy)
        modifier->pst_Desc->pfn_Destroy(modifier);
    else
        OBJ_Free(modifier->p_Data);
    OBJ_Free(modifier);
}

void MDF_DestroyList(MDF_tdst_Modifier* first)
{
    while (first)
    {
        MDF_tdst_Modifier* next = first->pst_Next;
        MDF_Destroy(first);
        first = next;
    }
}

void MDF_ReinitAll(OBJ_tdst_GameObject* object)
{
    if (!HasList(object)) return;
    for (MDF_tdst_Modifier* m = ListHead(object); m; m = m->pst_Next)
        if (m->pst_Desc && m->pst_Desc->pfn_Reinit) m->pst_Desc->pfn_Reinit(m);
}

int32_t MDF_CallExtraAll(MDF_tdst_Modifier* first, uint8_t* marks)
{
    int32_t result = 0;
    for (MDF_tdst_Modifier* m = first; m; m = m->pst_Next)
    {
        result = 0;
        if (m->pst_Desc && m->pst_Desc->pfn_MarkTextures) result = m->pst_Desc->pfn_MarkTextures(m, marks);
    }
    return result;
}

GFX_tdst_Object* MDF_GetPassGraphicObject(OBJ_tdst_GameObject* object)
{
    GFX_tdst_Object* go = BaseGraphicObject(object);
    if (!go || GFX_ul_Type(go) != GFX_C_Type_LOD) return go;
    // The modifiers work on a level-of-detail object's first level.
    const auto* lod = reinterpret_cast<const LOD_tdst_LevelOfDetail*>(go);
    return lod->uc_Count ? lod->apst_Levels[0] : nullptr;
}

OBJ_tdst_GameObject* MDF_CurrentObject()
{
    if (GDI_gpst_CurrentDisplay && GDI_gpst_CurrentDisplay->pst_CurrentGameObject)
        return GDI_gpst_CurrentDisplay->pst_CurrentGameObject;
    return s_CurrentObject;
}

void MDF_ForgetCurrentObject(const OBJ_tdst_GameObject* object)
{
    if (s_CurrentObject == object) s_CurrentObject = nullptr;
}

void MDF_ApplyAll(OBJ_tdst_GameObject* object)
{
    if (!HasList(object)) return;
    GFX_tdst_Object* go = MDF_GetPassGraphicObject(object);
    // pfn_Apply is called untested, as built types have one. Modifiers with a bit of
    // MDF_Cul_OwnPassMask are left to other passes.
    for (MDF_tdst_Modifier* m = ListHead(object); m; m = m->pst_Next)
        if (!(m->ul_Flags & MDF_Cul_OwnPassMask) && m->pst_Desc) m->pst_Desc->pfn_Apply(m, go);
}

void MDF_UnapplyAll(OBJ_tdst_GameObject* object)
{
    if (!HasList(object)) return;
    GFX_tdst_Object* go = MDF_GetPassGraphicObject(object);
    for (MDF_tdst_Modifier* m = ListHead(object); m; m = m->pst_Next)
        if (!(m->ul_Flags & MDF_Cul_OwnPassMask) && m->pst_Desc && m->pst_Desc->pfn_Unapply)
            m->pst_Desc->pfn_Unapply(m, go);
}

void MDF_ApplyFlagged(OBJ_tdst_GameObject* object, uint32_t mask)
{
    if (!HasList(object)) return;
    for (MDF_tdst_Modifier* m = ListHead(object); m; m = m->pst_Next)
    {
        if ((m->ul_Flags & MDF_Cul_Disabled) || !(m->ul_Flags & mask) || !m->pst_Desc) continue;
        // Named again before each modifier, so a change made by an earlier one does not carry
        // over; the object stays current after the pass. Apply gets the visual's own graphic
        // object here, with a level-of-detail object passed as it is.
        SetCurrentObject(object);
        m->pst_Desc->pfn_Apply(m, BaseGraphicObject(object));
    }
}

void MDF_UnapplyDisplayPass(OBJ_tdst_GameObject* object)
{
    if (!HasList(object)) return;
    for (MDF_tdst_Modifier* m = ListHead(object); m; m = m->pst_Next)
    {
        if ((m->ul_Flags & MDF_Cul_Disabled) || !(m->ul_Flags & MDF_Cul_DisplayPass) || !m->pst_Desc) continue;
        SetCurrentObject(object);
        // Unlike apply, unapply may be null in a built row, so it is tested.
        if (m->pst_Desc->pfn_Unapply) m->pst_Desc->pfn_Unapply(m, MDF_GetPassGraphicObject(object));
    }
}

void MDF_World_ApplyEngineModifiers(WOR_tdst_World* world)
{
    if (!world) return;
    WOR_ForEachObject(&world->st_EngineTables.st_ClassModifiersB, [](OBJ_tdst_GameObject* o, ARR_tdst_PtrValueEntry*) {
        // The status word's 0x4 skips an object; the state byte's 0x4 (fixed up after loading) does not.
        if (!OBJ_b_IsHiddenThisFrame(o)) MDF_ApplyFlagged(o, MDF_Cul_EnginePass);
    });
}

void MDF_FreezeAll(OBJ_tdst_GameObject* object, bool withGroup) { SetFrozenWithGroup(object, withGroup, true); }
void MDF_UnfreezeAll(OBJ_tdst_GameObject* object, bool withGroup) { SetFrozenWithGroup(object, withGroup, false); }

// Frees the block alone, so a type whose data owns further allocations needs a destroy function of
// its own. MDF_Destroy frees the modifier record afterwards.
void MDF_FreeData(MDF_tdst_Modifier* modifier)
{
    OBJ_Free(modifier->p_Data);
    modifier->p_Data = nullptr;
}

void MDF_EmptyOperation(MDF_tdst_Modifier*, GFX_tdst_Object*) {}

void* MDF_AllocData(MDF_tdst_Modifier* modifier, uint32_t size, const void* source)
{
    void* data = OBJ_p_Alloc(size);
    // A plain byte copy: source must hold at least size bytes, and pointers inside end up shared
    // with it, so a type's create has to replace those it owns.
    if (source) std::memcpy(data, source, size);
    modifier->p_Data = data;
    return data;
}

void MDF_ScreenSpaceStep(WOR_tdst_World*) {}
