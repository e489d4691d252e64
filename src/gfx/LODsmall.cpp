// Level of detail, element sets, two-texture objects, type 6 with the overlay
// camera, and type 7.

#include "gfx/LODsmall.h"

#include "engine/OBJects/OBJgameobject.h"
#include "engine/OBJects/OBJmemory.h"
#include "gfx/GDIdisplay.h"
#include "gfx/pending/GFXpending.h"
#include "sdk/BIGfiles/LOAding/LOAresolve.h"

// Supplies the load, release, selection and render callbacks of several small graphic-object types
// and writes them into rows of GFX_gast_ObjectTypes. The three init functions at the end must run
// before objects of these types go through the table. Loaders check the data before trusting a
// count, build the object, and queue keys of other objects so that their slots are filled later.
// The level-of-detail and element-set renderers draw nothing themselves: they put another object
// into the visual's pst_GO, call that type's renderer and restore what they changed.
CAM_tdst_Camera CAM_gst_OverlayCamera;
// Rewritten by LOD_Render for each non-empty level of detail it handles. It holds no reference of
// its own and is null when the last level's slot is empty.
GFX_tdst_Object* LOD_gpst_LeastDetailed = nullptr;

namespace
{

constexpr uint32_t kAbsent = LOA_C_StreamAbsent;

// Checked downcast: null for a null object and for one of another type, so callers need a single
// test. The cast relies on the object header being the first member of T.
template <typename T>
T* As(GFX_tdst_Object* o, uint32_t type)
{
    return o && GFX_ul_Type(o) == type ? reinterpret_cast<T*>(o) : nullptr;
}

// Lets a loader report and fail in one expression. It frees nothing, so a partly built object must
// be freed before the call.
GFX_tdst_Object* Bad(const OBJ_tdst_LoadCursor* c, const char* what)
{
    OBJ_Cursor_ContentError(c, what);
    return nullptr;
}

OBJ_tdst_Visual* VisualOf(OBJ_tdst_GameObject* o)
{
    if (!o || !(o->ul_IdentityFlags & OBJ_C_IdentityFlag_Visu) || !o->pst_Base) return nullptr;
    return static_cast<OBJ_tdst_Visual*>(o->pst_Base->p_VisualOrAnim);
}

void QueueKey(uint32_t key, GFX_tdst_Object** slot)
{
    // Both 0 and 0xFFFFFFFF mean that no object is named, and the slot is then left as it was.
    // Otherwise the slot's address is handed to the loader, so the object containing it must not
    // move while the reference is pending.
    if (key != 0 && key != 0xFFFFFFFF)
        LOA_AddPendingRef(key, reinterpret_cast<void**>(slot), &GFX_ul_CallbackLoadObject, 0);
}

// Level of detail.

/// Levels that are retained and released with the level of detail: not a
/// level of detail or a material (objects holding references of their own:
/// keys naming each other would release in a loop), and an object named by
/// several levels only once.
bool CountedLevel(const LOD_tdst_LevelOfDetail* lod, uint8_t i)
{
    // With levels A, B, A, slots 0 and 1 count and slot 2 does not. LOD_Release and LOD_Retain
    // both use this test, which keeps their reference counts matched.
    GFX_tdst_Object* level = lod->apst_Levels[i];
    if (!level) return false;
    // Pointers first: an earlier slot's release may have freed this object.
    for (uint8_t k = 0; k < i; ++k)
        if (lod->apst_Levels[k] == level) return false;
    const uint32_t type = GFX_ul_Type(level);
    return type != GFX_C_Type_LOD && type != GFX_C_Type_MultiMaterial && type != GFX_C_Type_Material;
}

int32_t LOD_Release(GFX_tdst_Object* o)
{
    auto* lod = As<LOD_tdst_LevelOfDetail>(o, GFX_C_Type_LOD);
    if (!lod) return 0;
    // The levels are released on every call, not just the last, because LOD_Retain retains them on
    // every call.
    for (uint8_t i = 0; i < lod->uc_Count; ++i)
        if (CountedLevel(lod, i)) GFX_Release(lod->apst_Levels[i]);
    // The earlier count is kept because the object may be gone by the return. From 3 the answer is
    // 2; from 1 the object is freed and the answer is 0.
    const int32_t before = lod->st_Header.l_RefCount--;
    if (before > 1) return lod->st_Header.l_RefCount;
    LOA_UnregisterAddress(lod);
    OBJ_Free(lod);
    return before - 1;
}

GFX_tdst_Object* LOD_Retain(GFX_tdst_Object* o)
{
    auto* lod = As<LOD_tdst_LevelOfDetail>(o, GFX_C_Type_LOD);
    if (!lod) return o;
    ++lod->st_Header.l_RefCount;
    for (uint8_t i = 0; i < lod->uc_Count; ++i)
        if (CountedLevel(lod, i)) GFX_Retain(lod->apst_Levels[i]);
    return o;
}

void LOD_MarkTextures(GFX_tdst_Object* o, uint8_t* used, GFX_tdst_Object* material)
{
    auto* lod = As<LOD_tdst_LevelOfDetail>(o, GFX_C_Type_LOD);
    if (!lod) return;
    for (uint8_t i = 0; i < lod->uc_Count; ++i)
    {
        GFX_tdst_Object* level = lod->apst_Levels[i];
        // Nested levels of detail are skipped, so two that name each other cannot recurse without
        // end.
        if (level && GFX_ul_Type(level) != GFX_C_Type_LOD && level->pst_Type->pfn_MarkTextures)
            level->pst_Type->pfn_MarkTextures(level, used, material);
    }
}

// Element sets.

void FreeSetElements(GEO_tdst_ElementSet* s)
{
    // Triangle arrays go first, since their pointers live in the element array.
    // GEO_ElementSet_Load also calls this on a half-read set whose count already covers unread
    // elements, so their triangle pointers must be ones that OBJ_Free accepts.
    for (int32_t e = 0; e < s->l_NbElements && s->dst_Element; ++e) OBJ_Free(s->dst_Element[e].dst_Triangle);
    OBJ_Free(s->dst_Element);
    s->dst_Element = nullptr;
}

int32_t ElementSetRelease(GFX_tdst_Object* o)
{
    auto* s = As<GEO_tdst_ElementSet>(o, GFX_C_Type_ElementSet);
    if (!s) return 0;
    const int32_t before = s->st_Header.l_RefCount--;
    if (before > 1) return s->st_Header.l_RefCount;
    FreeSetElements(s);
    LOA_UnregisterAddress(s);
    OBJ_Free(s);
    return before - 1;
}

int32_t ElementSetSelect(OBJ_tdst_Visual*, GFX_tdst_Object** out)
{
    *out = nullptr;
    GDI_tdst_DisplayData* d = GDI_gpst_CurrentDisplay;
    // Answers 8 or 0, and 0 without a display. The draw mask is used as it stands here, whereas
    // LOD_SelectForDisplay computes it first.
    return d ? int32_t(d->ul_CurrentDrawMask & 0x8) : 0;
}

// Two-texture objects, type 6 and type 7.

int32_t SelectAlways(OBJ_tdst_Visual*, GFX_tdst_Object** out)
{
    *out = nullptr;
    return 1;
}

int32_t SelectType6(OBJ_tdst_Visual*, GFX_tdst_Object** out)
{
    *out = nullptr;
    GDI_tdst_DisplayData* d = GDI_gpst_CurrentDisplay;
    return d ? int32_t(d->ul_StateFlags & GDI_Cul_SF_Type6Selected) : 0;
}

// Two-texture objects pair this with SelectAlways: they are always selected, yet their render
// callback draws nothing.
void RenderNothing(OBJ_tdst_GameObject*) {}

int32_t TwoTextureRelease(GFX_tdst_Object* o)
{
    auto* t = As<GFX_tdst_TwoTextureObject>(o, GFX_C_Type_TwoTexture);
    if (!t) return 0;
    const int32_t before = t->st_Header.l_RefCount--;
    if (before > 1) return t->st_Header.l_RefCount;
    LOA_UnregisterAddress(t);
    OBJ_Free(t);
    return before - 1;
}

// Leaves the object and its reference count untouched.
int32_t ReleaseNothing(GFX_tdst_Object*)
{
    return 0;
}

}  // namespace

// Picks the first level whose threshold lies below distance, so larger values choose earlier
// levels when thresholds descend. With three levels and thresholds 200 and 100, a distance of 250
// gives 0, 200 gives 1 (the comparison is strict) and 100 gives 2. The last level is the fallback
// and its threshold is not consulted. An empty object also answers 0, so callers must check the
// count before indexing.
uint32_t LOD_ul_SelectLevel(const LOD_tdst_LevelOfDetail* lod, uint8_t distance)
{
    if (!lod->uc_Count) return 0;
    for (uint32_t i = 0; i + 1 < lod->uc_Count; ++i)
        if (lod->auc_Thresholds[i] < distance) return i;
    return lod->uc_Count - 1u;
}

GFX_tdst_Object* LOD_Load(GFX_tdst_Object*, OBJ_tdst_LoadCursor* c, uint32_t, uint32_t)
{
    uint8_t count = OBJ_Cursor_U8(c);
    // Limited before use so that the keys read below stay within apst_Levels.
    if (count > LOD_Cuc_MaxLevels) count = LOD_Cuc_MaxLevels;
    OBJ_Cursor_Skip(c, 1, kAbsent);
    uint8_t thresholds[LOD_Cuc_MaxLevels];
    // The record holds LOD_Cuc_MaxLevels thresholds whatever the count, but just count keys after
    // them.
    for (uint8_t& t : thresholds) t = OBJ_Cursor_U8(c);
    if (c->b_Bad || !OBJ_Cursor_Fits(c, count, 4)) return Bad(c, "level of detail beyond the data");
    auto* lod = OBJ_New<LOD_tdst_LevelOfDetail>();
    GFX_Object_Init(&lod->st_Header, GFX_C_Type_LOD);
    lod->uc_Count = count;
    for (int i = 0; i < LOD_Cuc_MaxLevels; ++i) lod->auc_Thresholds[i] = thresholds[i];
    // Queued only after all checks have passed, so a failed load leaves no pending reference into
    // a missing object.
    for (uint8_t i = 0; i < count; ++i) QueueKey(OBJ_Cursor_U32(c), &lod->apst_Levels[i]);
    return &lod->st_Header;
}

int32_t LOD_SelectForDisplay(OBJ_tdst_Visual* v, GFX_tdst_Object** out)
{
    GDI_tdst_DisplayData* d = GDI_gpst_CurrentDisplay;
    auto* lod = As<LOD_tdst_LevelOfDetail>(v->pst_GO, GFX_C_Type_LOD);
    *out = nullptr;
    if (!d || !lod) return 0;
    // The mask stays in the display after this call. A display mask of 0xF with a visual mask of
    // 0x7 gives 0x7: bit 0x8 is clear, so the object is not selected.
    d->ul_CurrentDrawMask = d->ul_DisplayDrawMask & v->ul_DrawMask;
    const uint8_t a = d->pst_CurrentGameObject ? d->pst_CurrentGameObject->uc_LOD : 0;
    // LOD_Render chooses its level from this stored value, so selection has to come first. The
    // value belongs to the level of detail, not to the game object: objects sharing one overwrite
    // each other's.
    lod->uc_LastDistance = a;
    const uint32_t i = LOD_ul_SelectLevel(lod, a);
    *out = i < lod->uc_Count ? lod->apst_Levels[i] : nullptr;
    // An empty level slot makes the object unselected, whatever the mask says.
    return *out ? int32_t(d->ul_CurrentDrawMask & 0x8) : 0;
}

void LOD_Render(OBJ_tdst_GameObject* o)
{
    OBJ_tdst_Visual* v = VisualOf(o);
    auto* lod = v ? As<LOD_tdst_LevelOfDetail>(v->pst_GO, GFX_C_Type_LOD) : nullptr;
    if (!lod || !lod->uc_Count) return;
    LOD_gpst_LeastDetailed = lod->apst_Levels[lod->uc_Count - 1];
    GFX_tdst_Object* level = lod->apst_Levels[LOD_ul_SelectLevel(lod, lod->uc_LastDistance)];
    // A level that is itself a level of detail is refused, as its renderer would be this function
    // again.
    if (!level || GFX_ul_Type(level) == GFX_C_Type_LOD || !level->pst_Type->pfn_Render) return;
    // Renderers find their object through the visual, so the level must stand in pst_GO during the
    // call. Without the restore the visual would keep this level for good and never switch again.
    v->pst_GO = level;
    level->pst_Type->pfn_Render(o);
    v->pst_GO = &lod->st_Header;
}

GFX_tdst_Object* GEO_ElementSet_Load(GFX_tdst_Object*, OBJ_tdst_LoadCursor* c, uint32_t, uint32_t version)
{
    const uint32_t first = OBJ_Cursor_U32(c);
    const uint32_t key = OBJ_Cursor_U32(c);
    const uint32_t n = OBJ_Cursor_U32(c);
    // Each element takes at least 4 bytes, which bounds n by the remaining data before it sizes an
    // allocation.
    if (c->b_Bad || !OBJ_Cursor_Fits(c, n, 4)) return Bad(c, "element set beyond the data");
    auto* s = OBJ_New<GEO_tdst_ElementSet>();
    GFX_Object_Init(&s->st_Header, GFX_C_Type_ElementSet);
    s->ul_FirstWord = first;
    s->dst_Element = n ? static_cast<GEO_tdst_Element*>(OBJ_p_Alloc(n * sizeof(GEO_tdst_Element))) : nullptr;
    // Set before the elements are read, so that FreeSetElements reaches those already filled when
    // a later one fails.
    s->l_NbElements = int32_t(n);
    for (uint32_t e = 0; e < n; ++e)
    {
        GEO_tdst_Element& el = s->dst_Element[e];
        // Version 0 records carry no material id.
        if (version >= 1) el.l_MaterialId = int32_t(OBJ_Cursor_U32(c));
        const uint32_t t = OBJ_Cursor_U32(c);
        if (c->b_Bad || !OBJ_Cursor_Fits(c, t, 16))
        {
            FreeSetElements(s);
            OBJ_Free(s);
            return Bad(c, "element set triangles beyond the data");
        }
        el.l_NbTriangles = int32_t(t);
        // One more record, a terminator, as geometry elements carry.
        el.dst_Triangle = static_cast<GEO_tdst_Triangle*>(OBJ_p_Alloc((t + 1) * sizeof(GEO_tdst_Triangle)));
        // For 2 triangles, 3 records are allocated and the one at index 2 is the terminator;
        // l_NbTriangles stays 2.
        el.dst_Triangle[t].ul_Flags = 0xFFFFFFFF;
        for (uint32_t i = 0; i < t; ++i)
        {
            for (uint16_t& x : el.dst_Triangle[i].auw_Index) x = OBJ_Cursor_U16(c);
            for (uint16_t& x : el.dst_Triangle[i].auw_UV) x = OBJ_Cursor_U16(c);
            el.dst_Triangle[i].ul_Flags = OBJ_Cursor_U32(c);
            OBJ_Cursor_Skip(c, 4, kAbsent);
        }
    }
    // Left until last: the failure path above frees the set, and a reference queued earlier would
    // point into freed memory.
    QueueKey(key, reinterpret_cast<GFX_tdst_Object**>(&s->pst_Geometry));
    return &s->st_Header;
}

void GEO_ElementSet_Render(OBJ_tdst_GameObject* o)
{
    OBJ_tdst_Visual* v = VisualOf(o);
    auto* s = v ? As<GEO_tdst_ElementSet>(v->pst_GO, GFX_C_Type_ElementSet) : nullptr;
    // The geometry key may name an object of another type.
    if (!s || !s->l_NbElements || !s->pst_Geometry || GFX_ul_Type(&s->pst_Geometry->st_Header) != GFX_C_Type_Geometry)
        return;
    // One index out of range drops the whole draw, not just its triangle. With 100 points, 99
    // passes and 100 does not.
    GEO_tdst_Geometry* g = s->pst_Geometry;
    // Indexes of the set are checked against the geometry it draws with.
    for (int32_t e = 0; e < s->l_NbElements; ++e)
        for (int32_t t = 0; t < s->dst_Element[e].l_NbTriangles; ++t)
            for (uint16_t i : s->dst_Element[e].dst_Triangle[t].auw_Index)
                if (i >= g->l_NbPoints) return;
    // The geometry is borrowed and may be drawn by others, so its own elements and count are saved
    // here and put back after the draw. No return may be added in between.
    GEO_tdst_Element* elements = g->dst_Element;
    const int32_t count = g->l_NbElements;
    // Only the smaller count: the set may hold fewer elements than the geometry.
    g->dst_Element = s->dst_Element;
    g->l_NbElements = count < s->l_NbElements ? count : s->l_NbElements;
    v->pst_GO = &g->st_Header;
    GFX_tdst_ObjectType& row = GFX_gast_ObjectTypes[GFX_C_Type_Geometry];
    // While the draw runs, the shared geometry row carries the element-set type number, so code
    // reading the row's type can tell the two apart. It must be reset at once, since the row
    // serves every geometry.
    row.ul_Type = GFX_C_Type_ElementSet;
    row.pfn_Render(o);
    row.ul_Type = GFX_C_Type_Geometry;
    v->pst_GO = &s->st_Header;
    g->dst_Element = elements;
    g->l_NbElements = count;
}

GFX_tdst_Object* GFX_TwoTexture_Load(GFX_tdst_Object*, OBJ_tdst_LoadCursor* c, uint32_t, uint32_t version)
{
    auto* t = OBJ_New<GFX_tdst_TwoTextureObject>();
    GFX_Object_Init(&t->st_Header, GFX_C_Type_TwoTexture);
    // Defaults come before the reads because a version 0 record supplies only the vector, f_Value
    // and f_E. A texture index of -1 means none, which GFX_TwoTexture_MarkTextures skips.
    t->w_Texture1 = t->w_Texture2 = -1;
    for (int32_t& s : t->al_Switches) s = 1;
    t->f_B = 0.5f;
    t->f_C = t->f_D = 1.0f;
    t->f_E = 0.5f;
    if (version >= 1) t->ul_Param1 = OBJ_Cursor_U32(c);
    OBJ_Cursor_Vector(c, &t->st_Vector);
    t->f_Value = OBJ_Cursor_Float(c);
    if (version >= 1)
    {
        for (float& f : t->af_Four) f = OBJ_Cursor_Float(c);
        t->f_A = OBJ_Cursor_Float(c);
        t->f_B = OBJ_Cursor_Float(c);
        for (int32_t& s : t->al_Switches) s = int32_t(OBJ_Cursor_U32(c));
        t->f_C = OBJ_Cursor_Float(c);
        t->f_D = OBJ_Cursor_Float(c);
    }
    t->f_E = OBJ_Cursor_Float(c);
    uint32_t keys[2] = {0xFFFFFFFF, 0xFFFFFFFF};
    if (version >= 1)
    {
        keys[0] = OBJ_Cursor_U32(c);
        keys[1] = OBJ_Cursor_U32(c);
        t->ul_Param2 = OBJ_Cursor_U32(c);
    }
    // One test covers all the reads above. It precedes the texture registration, so a short record
    // adds nothing to the texture list.
    if (c->b_Bad)
    {
        OBJ_Free(t);
        return Bad(c, "two-texture object shorter than its record");
    }
    if (keys[0] != 0xFFFFFFFF) t->w_Texture1 = TEX_List_AddTexture(keys[0], 0, 0);
    if (keys[1] != 0xFFFFFFFF) t->w_Texture2 = TEX_List_AddTexture(keys[1], 0, 0);
    return &t->st_Header;
}

void GFX_TwoTexture_MarkTextures(GFX_tdst_Object* o, uint8_t* used, GFX_tdst_Object*)
{
    auto* t = As<GFX_tdst_TwoTextureObject>(o, GFX_C_Type_TwoTexture);
    if (!t || !used) return;
    // The caller's used array needs one byte per slot of the texture list, up to this capacity.
    const int32_t capacity = TEX_List_GetCapacity();
    if (t->w_Texture1 >= 0 && t->w_Texture1 < capacity) used[t->w_Texture1] = 1;
    if (t->w_Texture2 >= 0 && t->w_Texture2 < capacity) used[t->w_Texture2] = 1;
}

GFX_tdst_Object* GFX_Type6_Load(GFX_tdst_Object*, OBJ_tdst_LoadCursor* c, uint32_t, uint32_t)
{
    // Read into locals first, so a short record fails with nothing to free.
    uint32_t values[4];
    for (uint32_t& v : values) v = OBJ_Cursor_U32(c);
    if (c->b_Bad) return Bad(c, "type-6 object shorter than four words");
    auto* o = OBJ_New<GFX_tdst_Type6>();
    GFX_Object_Init(&o->st_Header, 6);
    for (int i = 0; i < 4; ++i) o->aul_Values[i] = values[i];
    return &o->st_Header;
}

// Adds in place and returns a, so calls can be nested. Passing the same vector twice doubles it.
MATH_tdst_Vector* MATH_AddEqualVector(MATH_tdst_Vector* a, const MATH_tdst_Vector* b)
{
    a->x += b->x;
    a->y += b->y;
    a->z += b->z;
    return a;
}

MATH_tdst_Vector* MATH_SubEqualVector(MATH_tdst_Vector* a, const MATH_tdst_Vector* b)
{
    a->x -= b->x;
    a->y -= b->y;
    a->z -= b->z;
    return a;
}

void LOD_InitSmallTypes()
{
    GFX_tdst_ObjectType& lod = GFX_gast_ObjectTypes[GFX_C_Type_LOD];
    lod.pfn_Load = &LOD_Load;
    lod.pfn_Release = &LOD_Release;
    lod.pfn_Retain = &LOD_Retain;
    lod.pfn_MarkTextures = &LOD_MarkTextures;
    lod.pfn_SelectForDisplay = &LOD_SelectForDisplay;
    lod.pfn_Render = &LOD_Render;
    GFX_tdst_ObjectType& six = GFX_gast_ObjectTypes[6];
    six.pfn_Load = &GFX_Type6_Load;
    six.pfn_SelectForDisplay = &SelectType6;
    // Must precede the assignments below, which replace some of the values it sets.
    CAM_InitCamera(&CAM_gst_OverlayCamera);
    CAM_gst_OverlayCamera.ul_Flags = 2;
    CAM_gst_OverlayCamera.f_NearPlane = 1.0f;
    CAM_gst_OverlayCamera.f_FarPlane = 0.0f;
    CAM_gst_OverlayCamera.f_Zoom = 1.0f;
    CAM_gst_OverlayCamera.f_OrthoSize = 80.0f;
    // Type 7 receives just this callback here; the rest of its row is left as it was.
    GFX_gast_ObjectTypes[7].pfn_Release = &ReleaseNothing;
}

// Retain and texture marking are not assigned, so the row keeps whatever it held for them.
void ELS_InitElementSetType()
{
    GFX_tdst_ObjectType& row = GFX_gast_ObjectTypes[GFX_C_Type_ElementSet];
    row.pfn_Load = &GEO_ElementSet_Load;
    row.pfn_Release = &ElementSetRelease;
    row.pfn_SelectForDisplay = &ElementSetSelect;
    row.pfn_Render = &GEO_ElementSet_Render;
}

void TWO_InitTwoTextureType()
{
    GFX_tdst_ObjectType& row = GFX_gast_ObjectTypes[GFX_C_Type_TwoTexture];
    row.pfn_Load = &GFX_TwoTexture_Load;
    row.pfn_Release = &TwoTextureRelease;
    row.pfn_MarkTextures = &GFX_TwoTexture_MarkTextures;
    row.pfn_SelectForDisplay = &SelectAlways;
    row.pfn_Render = &RenderNothing;
}
