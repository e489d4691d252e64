// The graphic-object type table, the shared object operations, the load
// header and resolver, visuals, drawing one game object and marking the
// textures a world uses.

#include "gfx/GFXobject.h"

#include <cstring>

#include "ai/AIpass.h"
#include "base/memory/Allocator.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/WORld/WORworld.h"
#include "gfx/GDIdepthlist.h"
#include "gfx/GDIdisplay.h"
#include "gfx/GEOobject.h"
#include "gfx/PGENgenerator.h"
#include "gfx/pending/GFXpending.h"
#include "sdk/ARRays/ARRtable.h"
#include "sdk/BIGfiles/BIGopen.h"
#include "sdk/BIGfiles/BIGread.h"
#include "sdk/BIGfiles/BIGstream.h"
#include "sdk/BIGfiles/LOAding/LOAresolve.h"
#include "sdk/ERRors/ERRlog.h"
#include "sdk/MATHs/MATHmatrix.h"
#include "sdk/MATHs/MATHvector.h"

// Set by GFX_ul_CallbackLoadObject before the type's loader runs, so the loader can read it; 0
// when the file could not be read.
uint32_t GFX_gul_LoadedDataSize = 0;

namespace
{

void* AllocZeroed(uint32_t size)
{
    void* block = MEM_GetAllocator(MEM_ALLOCATOR_DEFAULT)->MallocOrThrow(size);
    std::memset(block, 0, size);
    return block;
}

// The type argument is ignored: a row without its own create operation gives a bare header of type
// 0, whichever row it was called through.
GFX_tdst_Object* DefaultCreate(uint32_t)
{
    auto* object = static_cast<GFX_tdst_Object*>(AllocZeroed(sizeof(GFX_tdst_Object)));
    GFX_Object_Init(object, GFX_C_Type_Empty);
    return object;
}

// The payload is left unread, so a type that installs no loader yields an empty object of type 0
// rather than null.
GFX_tdst_Object* DefaultLoad(GFX_tdst_Object*, OBJ_tdst_LoadCursor*, uint32_t, uint32_t)
{
    return DefaultCreate(0);
}

GFX_tdst_Object* DefaultDuplicate(GFX_tdst_Object*)
{
    return nullptr;
}

void DefaultReinit(GFX_tdst_Object*) {}

uint32_t DefaultMaterialFlags(GFX_tdst_Object*, int32_t)
{
    return 0;
}

// The values are positional and must follow the field order of GFX_tdst_ObjectType. The two nulls
// are pfn_MarkTextures and pfn_Render, which callers have to test before calling; the other
// operations have a default.
constexpr GFX_tdst_ObjectType DefaultRow(uint32_t type)
{
    return GFX_tdst_ObjectType{type,
                               &DefaultCreate,
                               &DefaultLoad,
                               &DefaultDuplicate,
                               &GFX_Object_Release,
                               nullptr,
                               &GFX_Object_SelectDefault,
                               nullptr,
                               &GFX_Object_Retain,
                               &DefaultReinit,
                               &DefaultMaterialFlags};
}

}  // namespace

// Rows hold their defaults from the start, so objects can be created and
// released before GFX_Init installs the types.
GFX_tdst_ObjectType GFX_gast_ObjectTypes[GFX_C_TypeCount] = {
    DefaultRow(0), DefaultRow(1), DefaultRow(2),  DefaultRow(3),  DefaultRow(4),  DefaultRow(5),  DefaultRow(6),
    DefaultRow(7), DefaultRow(8), DefaultRow(9), DefaultRow(10), DefaultRow(11), DefaultRow(12), DefaultRow(13)};
GFX_tdst_ObjectType* GFX_gpst_ObjectTypesEnd = GFX_gast_ObjectTypes + GFX_C_TypeCount;

// Puts the rows back to their defaults, dropping operations installed before, so types must
// install theirs after this call. Rows are rewritten in place, so the pst_Type of existing objects
// still points at the right row.
void GFX_InitObjectTypes()
{
    for (uint32_t type = 0; type < GFX_C_TypeCount; ++type) GFX_gast_ObjectTypes[type] = DefaultRow(type);
    GFX_gpst_ObjectTypesEnd = GFX_gast_ObjectTypes + GFX_C_TypeCount;
}

GFX_tdst_Object* GFX_Object_Create(uint32_t type)
{
    if (type >= GFX_C_TypeCount) type = GFX_C_Type_Empty;
    return GFX_gast_ObjectTypes[type].pfn_Create(type);
}

// Sets the two header fields only; the rest of a larger object is the caller's to clear. An id out
// of range gets row 0, so pst_Type is never left null.
void GFX_Object_Init(GFX_tdst_Object* object, uint32_t type)
{
    object->pst_Type = &GFX_gast_ObjectTypes[type < GFX_C_TypeCount ? type : 0];
    object->l_RefCount = 0;
}

int32_t GFX_Object_Release(GFX_tdst_Object* object)
{
    // The test uses the count before the decrement, so an object nobody retained is freed as well.
    // A count of 2 becomes 1 and the object stays; 1 frees it and answers 0; 0 frees it and
    // answers -1.
    const int32_t before = object->l_RefCount--;
    if (before > 1) return object->l_RefCount;
    // Done while the address still belongs to this object; once the block is freed, another object
    // may get the same address.
    LOA_UnregisterAddress(object);
    MEM_Free(object);
    return before - 1;
}

GFX_tdst_Object* GFX_Object_Retain(GFX_tdst_Object* object)
{
    ++object->l_RefCount;
    return object;
}

int32_t GFX_Object_SelectDefault(OBJ_tdst_Visual*, GFX_tdst_Object** out)
{
    GDI_tdst_DisplayData* d = GDI_gpst_CurrentDisplay;
    // With no current display, or without the state flag, the answer is 0 and out is left
    // untouched, so callers must initialise it.
    if (!d || !(d->ul_StateFlags & GDI_Cul_SF_DefaultSelected)) return 0;
    *out = nullptr;
    return 1;
}

void GFX_Release(GFX_tdst_Object* object)
{
    // Goes through the row, not straight to GFX_Object_Release, because a type may install its own
    // release.
    if (object) object->pst_Type->pfn_Release(object);
}

GFX_tdst_Object* GFX_Retain(GFX_tdst_Object* object)
{
    return object ? object->pst_Type->pfn_Retain(object) : nullptr;
}

// Loading.

uint32_t GFX_Object_ReadHeader(GFX_tdst_Object* header, OBJ_tdst_LoadCursor* cursor, uint32_t* version)
{
    if (!OBJ_Cursor_Need(cursor, 8, 0)) return 0;
    const uint32_t type = OBJ_Cursor_U32(cursor);
    *version = OBJ_Cursor_U32(cursor);
    GFX_Object_Init(header, type < GFX_C_TypeCount ? type : GFX_C_Type_Empty);
    return 8;
}

void* GFX_ul_CallbackLoadObject(uint32_t pos)
{
    uint32_t size = 0;
    const uint8_t* data = BIG_ReadFileToTemp(pos, &size, 1);
    // A failed read becomes an empty cursor, which the header check below reports as a content
    // error.
    if (!data) size = 0;
    GFX_gul_LoadedDataSize = size;
    OBJ_tdst_LoadCursor cursor = OBJ_Cursor_Make(data, size, LOA_GetResolvingKey());
    GFX_tdst_Object header{};
    uint32_t version = 0;
    if (!GFX_Object_ReadHeader(&header, &cursor, &version))
        return OBJ_Cursor_ContentError(&cursor, "graphic object shorter than its header");
    const GFX_tdst_ObjectType* row = header.pst_Type;
    // The header lives on this function's stack: a loader may read it but must not keep or return
    // its address. The cursor now stands just past the 8 header bytes.
    GFX_tdst_Object* object = row->pfn_Load(&header, &cursor, 0, version);
    if (object && row->ul_Type == GFX_C_Type_Geometry) GEO_PostLoad(object, 0, 0);
    return object;
}

// Visuals.

void GFX_Visual_FreeExtras(OBJ_tdst_Visual* v)
{
    // Each pointer is nulled once its holding is given up, so a second call finds nothing left to
    // release. The references to the graphic object and the material are not touched here.
    if (v->pst_EmitterList) PGEN_DeleteEmitterList(v->pst_EmitterList);
    v->pst_EmitterList = nullptr;
    MEM_Free(v->pul_Values);
    v->pul_Values = nullptr;
    if (v->pst_LightMap) LIGHT_ReleaseLightMap(v->pst_LightMap);
    v->pst_LightMap = nullptr;
    if (v->pst_ColourBuffer) v->pst_ColourBuffer->pfn_Release(v->pst_ColourBuffer);
    v->pst_ColourBuffer = nullptr;
}

void GFX_Visual_Copy(const OBJ_tdst_Visual* src, OBJ_tdst_Visual* dst)
{
    // Copying a visual onto itself would free the very data about to be copied.
    if (src == dst) return;
    // What the destination holds must go before the structure assignment overwrites its pointers.
    // Graphic objects shared by both visuals survive this, because the source has its own
    // reference.
    GFX_Visual_FreeExtras(dst);
    GFX_Release(dst->pst_GO);
    GFX_Release(dst->pst_Material);
    *dst = *src;
    // The assignment copied bare pointers; these calls add the references the destination now
    // owes.
    GFX_Retain(dst->pst_GO);
    GFX_Retain(dst->pst_Material);
    if (src->pul_Values)
    {
        // The first word is the colour count and is copied too: 3 colours take (3 + 1) * 4 = 16
        // bytes. The array is owned, so each visual needs its own.
        const uint32_t bytes = (src->pul_Values[0] + 1) * uint32_t(sizeof(uint32_t));
        dst->pul_Values = static_cast<uint32_t*>(AllocZeroed(bytes));
        std::memcpy(dst->pul_Values, src->pul_Values, bytes);
    }
    dst->aul_InstanceWords[0] = dst->aul_InstanceWords[1] = 0;
    // Every object builds its own emitter list.
    dst->pst_EmitterList = nullptr;
    if (dst->pst_ColourBuffer) ++dst->pst_ColourBuffer->l_RefCount;
    // The light-map record is shared by reference as well.
    if (dst->pst_LightMap) LIGHT_RetainLightMap(dst->pst_LightMap);
}

namespace
{

/// Reads {present, size, [count, stride, data]} from c; false on bad content.
bool ReadColourBlock(OBJ_tdst_Visual* v, OBJ_tdst_LoadCursor* c)
{
    const uint32_t present = OBJ_Cursor_U32(c);
    if (c->b_Bad) return false;
    if (!present) return true;
    const uint32_t size = OBJ_Cursor_U32(c);
    if (c->b_Bad) return false;
    if (!size) return true;
    // Checked before the sub-cursor is made, so that the block cannot reach past the data really
    // left.
    if (size > OBJ_Cursor_Left(c))
    {
        OBJ_Cursor_ContentError(c, "colour buffer larger than its file");
        c->b_Bad = true;
        return false;
    }
    OBJ_tdst_LoadCursor block = OBJ_Cursor_Make(c->pc, size, c->ul_Key);
    // The outer cursor moves past the whole block now, so reading resumes at the right place
    // whatever the block holds.
    OBJ_Cursor_Skip(c, size);
    const uint32_t count = OBJ_Cursor_U32(&block);
    const uint32_t stride = OBJ_Cursor_U32(&block);
    // The product is taken in 64 bits, since two large 32-bit values could wrap to a small one.
    // With a size of 408, 8 bytes go to count and stride and 400 remain: 100 vertices of 4 bytes
    // just fit, 101 do not.
    if (block.b_Bad || uint64_t(count) * stride > OBJ_Cursor_Left(&block))
    {
        OBJ_Cursor_ContentError(c, "colour buffer vertices beyond its size");
        return false;
    }
    // An empty buffer is valid content; the visual keeps whatever buffer it had.
    if (!count || !stride) return true;
    if (v->pst_ColourBuffer) v->pst_ColourBuffer->pfn_Release(v->pst_ColourBuffer);
    v->pst_ColourBuffer = PCBufferMgr_CreateColourBuffer(count, stride, block.pc);
    return true;
}

}  // namespace

bool GFX_Visual_ReadColourBuffer(OBJ_tdst_Visual* visual, OBJ_tdst_LoadCursor* cursor, uint32_t key)
{
    // In speed mode the block sits inline, so it must be read even if the key is unused, or the
    // cursor would be left in front of it.
    if (BIG_IsSpeedModeActive()) return ReadColourBlock(visual, cursor);
    if (key == 0 || key == BIG_C_InvalidKey) return true;
    const uint32_t pos = BIG_FindPositionOfKey(key);
    // Having no colour file is not an error: the visual simply gets no prebuilt colours and
    // loading goes on.
    if (pos == BIG_C_InvalidKey || pos == key) return true;
    uint32_t length = 0;
    uint8_t* data = BIG_ReadFileAlloc(pos, &length, 1);
    if (!data) return true;
    OBJ_tdst_LoadCursor c = OBJ_Cursor_Make(data, length, key);
    const bool ok = ReadColourBlock(visual, &c);
    // The buffer was created from a pointer into this data, so it must not rely on that memory
    // after this point.
    MEM_Free(data);
    return ok;
}

// Drawing one game object.

namespace
{

// Builds a matrix at the object's position whose axes come from the line of sight and the camera's
// negated J axis. The object's own rotation is dropped; its position and scale are kept.
void FacingMatrix(MATH_tdst_Matrix* out, GDI_tdst_DisplayData* d, const MATH_tdst_Matrix* global)
{
    const MATH_tdst_Matrix& cam = d->st_Camera.st_Matrix;
    MATH_tdst_Vector sight, up;
    MATH_SubVector(&sight, &global->T, &cam.T);
    MATH_NegVector(&up, &cam.J);
    out->lType = 0;
    MATH_MakeFrameFromSight(out, &sight, &up, true);
    MATH_NegVector(&out->K, &out->K);
    out->T = global->T;
    out->w = 1.0f;
    // The type bits tell the matrix code which parts matter, so translation is flagged only when
    // it is not zero.
    if (out->T.x != 0.0f || out->T.y != 0.0f || out->T.z != 0.0f) out->lType |= MATH_Cul_TypeTranslation;
    // The new frame carries no scale of its own, so the object's is measured from its global
    // matrix and applied again.
    if (MATH_b_TestScaleType(global))
    {
        MATH_tdst_Vector scale;
        MATH_GetMatrixScale(&scale, global);
        MATH_SetMatrixScale(out, &scale);
    }
}

OBJ_tdst_Visual* VisualOf(OBJ_tdst_GameObject* o)
{
    // p_VisualOrAnim holds either a visual or an animation; the identity flag makes the cast
    // valid.
    if (!(o->ul_IdentityFlags & OBJ_C_IdentityFlag_Visu) || !o->pst_Base) return nullptr;
    return static_cast<OBJ_tdst_Visual*>(o->pst_Base->p_VisualOrAnim);
}

constexpr uint32_t kFacing = 0x800000;
constexpr uint32_t kKeepsCameraPlace = 0x40000000;
constexpr uint32_t kOrMask = 0xF2DDAA00;

void PushAndHand(GDI_tdst_DisplayData* d, const MATH_tdst_Matrix* m)
{
    GDI_PushMatrix(&d->st_MatrixStack, m);
    GDI_SetCurrentMatrixToTop(d);
}

}  // namespace

// Nothing in the display is changed until the checks have passed, so an object without a drawable
// visual has no effect. After them, every path pushes one matrix and restores it once.
void GFX_DisplayObject(OBJ_tdst_GameObject* o)
{
    GDI_tdst_DisplayData* d = GDI_gpst_CurrentDisplay;
    OBJ_tdst_Visual* v = VisualOf(o);
    if (!d || !v || !v->pst_GO || !v->pst_GO->pst_Type->pfn_Render) return;
    const GFX_tdst_ObjectType* row = v->pst_GO->pst_Type;

    // Layers below -4 would index the lists negatively: they go to list 0.
    const int32_t list = int32_t(GFX_c_VisualLayer(v)) + 4;
    // The signed layer is shifted by 4 and clamped to 0..7: layer 0 uses list 4, layer 3 list 7,
    // and layer 9 also list 7.
    GDI_gpst_CurrentDepthList = &GDI_gast_DepthLists[list < 0 ? 0 : (list > 7 ? 7 : list)];

    d->ul_ObjectFlags &= GDI_Cul_OF_KeptPerObject;
    const uint32_t global = d->ul_DisplayDrawMask, mask = v->ul_DrawMask;
    // Bits in kOrMask are on when either mask has them; the other bits need both. kOrMask is the
    // exact complement of the creation mask 0x0D2255FF, so a visual with that mask gets the
    // display's mask unchanged.
    d->ul_CurrentDrawMask = (global & (mask | kOrMask)) | (mask & kOrMask);
    d->pst_CurrentGameObject = o;
    d->pst_CurrentGraphicObject = nullptr;
    GDI_WorkAreaWord(d) = 0;

    const MATH_tdst_Matrix* globalMatrix = OBJ_pst_GetAbsoluteMatrix(o);
    MATH_tdst_Matrix placed;
    GFX_tdst_Object* selected = nullptr;
    const int32_t selection = row->pfn_SelectForDisplay(v, &selected);
    // Nothing is rendered here, yet the matrix is still pushed and handed to the display. A
    // selected object on a frozen display takes its plain global matrix, even if it is a facing
    // one.
    if (!selection || (d->ul_StateFlags & GDI_Cul_SF_Frozen))
    {
        if (!selection && (o->ul_ControlFlags & kFacing))
        {
            FacingMatrix(&placed, d, globalMatrix);
            PushAndHand(d, &placed);
        }
        else
        {
            PushAndHand(d, globalMatrix);
        }
        GDI_RestoreMatrix(&d->st_MatrixStack);
    }
    else
    {
        if ((o->ul_IdentityFlags & OBJ_C_IdentityFlag_AI) && o->pst_Extended && o->pst_Extended->pst_AI)
            AI_TriggerEvent(o, 0);
        // Tested before kFacing, so it wins when both are set. The global matrix is combined with
        // the camera's and so acts as a placement relative to the camera.
        if (d->ul_CurrentDrawMask & kKeepsCameraPlace)
        {
            MATH_MulMatrixMatrix(&placed, globalMatrix, &d->st_Camera.st_Matrix);
            PushAndHand(d, &placed);
        }
        else if (o->ul_ControlFlags & kFacing)
        {
            FacingMatrix(&placed, d, globalMatrix);
            PushAndHand(d, &placed);
        }
        else
        {
            PushAndHand(d, globalMatrix);
        }
        row->pfn_Render(o);
        GDI_RestoreMatrix(&d->st_MatrixStack);
    }
    d->ul_ObjectFlags &= ~GDI_Cul_OF_DeformedPoints;
    // Back to the list of layer 0, so later drawing does not land in this object's layer.
    GDI_gpst_CurrentDepthList = &GDI_gast_DepthLists[4];
}

void OBJ_DrawVisual(OBJ_tdst_GameObject* object)
{
    if (object) GFX_DisplayObject(object);
}

// Textures.

void GFX_MarkMaterialTextures(GFX_tdst_Object*, uint8_t* used, GFX_tdst_Object* material)
{
    MAT_MarkUsedTextures(material, used);
}

namespace
{

void MarkVisual(OBJ_tdst_GameObject* o, uint8_t* used)
{
    const uint32_t both = OBJ_C_IdentityFlag_BaseObject | OBJ_C_IdentityFlag_Visu;
    if ((o->ul_IdentityFlags & both) != both) return;
    OBJ_tdst_Visual* v = VisualOf(o);
    if (!v || !v->pst_GO || !v->pst_GO->pst_Type->pfn_MarkTextures) return;
    // Type 13 is marked even without a material, so its operation must accept null; other types
    // are skipped then.
    if (GFX_ul_Type(v->pst_GO) == GFX_C_Type_TwoTexture || v->pst_Material)
        v->pst_GO->pst_Type->pfn_MarkTextures(v->pst_GO, used, v->pst_Material);
}

}  // namespace

// Walks the world's objects, their skeletons and their modifiers, then the engine and light-map
// textures. An object reached twice does no harm, as marking only sets bytes. The caller receives
// the array and has to free it.
uint8_t* GFX_MarkWorldTextures(GDI_tdst_DisplayData*, int32_t count, WOR_tdst_World* world)
{
    // A count of zero or less still gives a one-byte block, so the result is never null.
    auto* used = static_cast<uint8_t*>(AllocZeroed(count > 0 ? uint32_t(count) : 1));
    const ARR_tdst_PtrValueTable& t = world->st_AllWorldObjects;
    for (const ARR_tdst_PtrValueEntry* e = t.p_Base; t.p_Base && e < t.p_End; ++e)
    {
        if (ARR_IsFreeEntry(e->p)) continue;
        auto* o = static_cast<OBJ_tdst_GameObject*>(e->p);
        MarkVisual(o, used);
        // An animated object has an animation in place of a visual, so its graphics are found on
        // the skeleton's objects; slots there may be null.
        if ((o->ul_IdentityFlags & OBJ_C_IdentityFlag_Anims) && o->pst_Base && o->pst_Base->p_VisualOrAnim)
        {
            const GRP_tdst_Group* skeleton = static_cast<ANI_tdst_Anim*>(o->pst_Base->p_VisualOrAnim)->pst_Skeleton;
            for (int32_t i = 0; skeleton && i < skeleton->l_Count; ++i)
            {
                OBJ_tdst_GameObject* child = skeleton->ppst_Objects[i];
                if (!child) continue;
                MarkVisual(child, used);
                if (child->ul_IdentityFlags & OBJ_C_IdentityFlag_ExtendedObject) MDF_CallExtraAll(child, used);
            }
        }
        if (o->ul_IdentityFlags & OBJ_C_IdentityFlag_ExtendedObject) MDF_CallExtraAll(o, used);
    }
    MDF_MarkEngineTextures(used);
    LIGHT_MarkLightMapTextures(used);
    return used;
}
