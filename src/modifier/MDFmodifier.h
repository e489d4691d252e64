#pragma once
// Object modifiers: small behaviours attached to a game object (vertex
// deformers, inverse kinematics, camera facing, shadows, instance copies...).
// Every modifier has a type 0..36; MDF_gast_Desc gives each type its
// operations. An object's modifiers form a doubly linked list held by its
// extended data. This header holds the record operations, the list reader of
// the object file and the passes that run the modifiers each frame.

#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/OBJects/OBJloadcursor.h"
#include "engine/OBJects/OBJmemory.h"
#include "engine/OBJects/OBJsubrecords.h"
#include "sdk/BIGfiles/LOAding/LOAdefs.h"
#include "sdk/MATHs/MATHvector.h"

struct OBJ_tdst_GameObject;
struct WOR_tdst_World;

constexpr uint32_t MDF_Cul_TypeCount = 37;
constexpr uint32_t MDF_Cul_EndOfList = 0xFFFFFFFFu;

/// Where a type's load reads: a bounded cursor over the object file (its key
/// named in errors) and the object reader's list of references, queued only
/// once the whole file has read cleanly (null: MDF_LoadList queues them once
/// the list has read cleanly).
struct MDF_tdst_LoadContext
{
    OBJ_tdst_LoadCursor c;
    std::vector<LOA_tdst_PendingRef>* refs;
};
/// Queues a reference to a game-object file read by the object reader.
void MDF_QueueObjectRef(MDF_tdst_LoadContext* ctx, uint32_t key, OBJ_tdst_GameObject** out);

/// One row of the type table. create, destroy, apply and load are set for
/// every built type; the others may be null.
struct MDF_tdst_Desc
{
    uint32_t ul_Type;
    void (*pfn_Create)(OBJ_tdst_GameObject* owner, MDF_tdst_Modifier* modifier, const void* source);
    void (*pfn_Destroy)(MDF_tdst_Modifier* modifier);
    void (*pfn_Apply)(MDF_tdst_Modifier* modifier, GFX_tdst_Object* graphic);
    void (*pfn_Unapply)(MDF_tdst_Modifier* modifier, GFX_tdst_Object* graphic);
    /// Reads the type's data past the 8-byte header; answers the bytes read.
    /// A short or inconsistent block marks the cursor bad.
    uint32_t (*pfn_Load)(MDF_tdst_Modifier* modifier, MDF_tdst_LoadContext* ctx);
    void (*pfn_Reinit)(MDF_tdst_Modifier* modifier);
    int32_t (*pfn_MarkTextures)(MDF_tdst_Modifier* modifier, uint8_t* marks);
};
extern MDF_tdst_Desc MDF_gast_Desc[MDF_Cul_TypeCount];

/// The rows of the built types, one per type; MDF_InitDescriptors copies them
/// into MDF_gast_Desc. A type's module adds its row to this list.
extern const MDF_tdst_Desc MDF_gast_TypeRows[];
extern const uint32_t MDF_gul_TypeRowCount;

/// Zeroes MDF_gast_Desc, fills the rows of the built types and installs the
/// list reader into the object reader.
void MDF_InitDescriptors();
/// True when the type has a built row.
bool MDF_b_TypeBuilt(uint32_t type);

MDF_tdst_Modifier* MDF_Create(OBJ_tdst_GameObject* owner, uint32_t type, const void* source);
/// Reads a list at the context's cursor into *first (follow: every record up
/// to the 0xFFFFFFFF word, else one). Answers the bytes read up to, not
/// including, the terminator; -1 on bad content, after destroying the
/// modifiers it made and logging the error with the file's key.
int32_t MDF_LoadList(MDF_tdst_Modifier** first, MDF_tdst_LoadContext* ctx, bool follow, OBJ_tdst_GameObject* owner);
/// The object reader's hook: the list of the object's extended data.
int32_t MDF_LoadObjectList(OBJ_tdst_GameObject* object, const uint8_t* cursor, uint32_t left, uint32_t key,
                           std::vector<LOA_tdst_PendingRef>* refs);
void MDF_CopyList(OBJ_tdst_GameObject* target, MDF_tdst_Modifier* sourceFirst);
MDF_tdst_Modifier* MDF_FindModifier(OBJ_tdst_GameObject* object, uint32_t type, bool byOrder, int32_t n);
GRP_tdst_Group* MDF_GetGroup(MDF_tdst_Modifier* modifier);
/// The n-th object of the modifier's group, or null.
OBJ_tdst_GameObject* MDF_GetGroupObject(MDF_tdst_Modifier* modifier, int32_t n);
void MDF_RemoveFromList(OBJ_tdst_GameObject* object, MDF_tdst_Modifier* modifier);
/// Appends the modifier at the end of the object's list.
void MDF_AddToList(OBJ_tdst_GameObject* object, MDF_tdst_Modifier* modifier);
void MDF_Destroy(MDF_tdst_Modifier* modifier);
/// Destroys every modifier of a list, in order.
void MDF_DestroyList(MDF_tdst_Modifier* first);
void MDF_ReinitAll(OBJ_tdst_GameObject* object);
int32_t MDF_CallExtraAll(MDF_tdst_Modifier* first, uint8_t* marks);
void MDF_ApplyAll(OBJ_tdst_GameObject* object);
void MDF_UnapplyAll(OBJ_tdst_GameObject* object);
void MDF_ApplyFlagged(OBJ_tdst_GameObject* object, uint32_t mask);
void MDF_UnapplyDisplayPass(OBJ_tdst_GameObject* object);
/// The modifiers' screen-space step after the 2-D mode is set; no modifier has one.
void MDF_ScreenSpaceStep(WOR_tdst_World* world);
void MDF_World_ApplyEngineModifiers(WOR_tdst_World* world);
void MDF_FreezeAll(OBJ_tdst_GameObject* object, bool withGroup);
void MDF_UnfreezeAll(OBJ_tdst_GameObject* object, bool withGroup);

/// Shared operations of the simple types.
void MDF_FreeData(MDF_tdst_Modifier* modifier);
void MDF_EmptyOperation(MDF_tdst_Modifier* modifier, GFX_tdst_Object* graphic);
/// A zeroed data block of size bytes (allocator 2), stored in the modifier;
/// with a source, a copy of its first size bytes.
void* MDF_AllocData(MDF_tdst_Modifier* modifier, uint32_t size, const void* source);
/// A copy of the n elements at source on the object heap, or null when there
/// are none.
template <class T>
T* MDF_CopyArray(const T* source, uint32_t n)
{
    if (!source || !n) return nullptr;
    T* copy = static_cast<T*>(OBJ_p_Alloc(uint32_t(n * sizeof(T))));
    std::memcpy(copy, source, n * sizeof(T));
    return copy;
}

/// Pi at the precision the modifiers' float arithmetic uses.
constexpr float MDF_Cf_Pi = 3.14159265f;

/// The graphic object the passes hand to apply: the visual's, with a
/// level-of-detail object replaced by its first level; null without a visual.
GFX_tdst_Object* MDF_GetPassGraphicObject(OBJ_tdst_GameObject* object);
/// The object the display is drawing (the owner during apply), or null.
OBJ_tdst_GameObject* MDF_CurrentObject();
/// Forgets the object as the current one (it is being removed).
void MDF_ForgetCurrentObject(const OBJ_tdst_GameObject* object);

/// Services of other subsystems that the modifiers call; the defaults are the
/// real functions (or their pending bodies). Tests install recording fakes.
struct MDF_tdst_Services
{
    void (*pfn_TriggerEvent)(OBJ_tdst_GameObject* object, int event);
    bool (*pfn_IsRewinding)();
    void (*pfn_ComputeGlobalMatrix)(OBJ_tdst_GameObject* object);
    void (*pfn_PrepareSkeletonDisplay)(OBJ_tdst_GameObject* object);
    int32_t (*pfn_ShadowCreate)(OBJ_tdst_GameObject* owner, void* data);
    void (*pfn_ShadowDestroy)(OBJ_tdst_GameObject* owner);
    void (*pfn_ShadowRequestClear)(OBJ_tdst_GameObject* owner);
    int32_t (*pfn_TextureAdd)(uint32_t key);
    int32_t (*pfn_TextureFind)(uint32_t key);
    void (*pfn_TextureRetain)(int32_t index);
    void (*pfn_TextureRemove)(int32_t index);
    bool (*pfn_KeyExists)(uint32_t key);
    /// The time recorder's rewind speed (a factor of the frame time).
    float (*pfn_RewindSpeed)();
    /// True when the segment start + t vector (t in 0..range) meets the
    /// collision objects of the current world, caster excepted.
    bool (*pfn_RayCastObjects)(OBJ_tdst_GameObject* caster, const MATH_tdst_Vector* start,
                               const MATH_tdst_Vector* vector, float range);
    /// Sound events on objects: the instance id, or -1.
    int32_t (*pfn_PlaySound)(OBJ_tdst_GameObject* object, int32_t category, uint32_t editorId, int32_t flag);
    bool (*pfn_IsPlaying)(int32_t instance);
    void (*pfn_StopSound)(int32_t instance, float fade);
    /// Draws the object once through its visual, at its global matrix.
    void (*pfn_DrawVisual)(OBJ_tdst_GameObject* object);
};
extern MDF_tdst_Services MDF_gst_Services;
/// Puts the default services back.
void MDF_ResetServices();
