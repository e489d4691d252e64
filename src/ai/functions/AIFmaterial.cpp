// Material functions: colours built and taken apart, materials owned or
// shared, a layered material's words and its layers' switches, levels,
// values and texture-coordinate settings.

#include "ai/functions/AIFmaterial.h"

#include "ai/AIhandler.h"
#include "ai/functions/AIfunctions.h"
#include "engine/OBJects/OBJgameobject.h"
#include "gfx/GEOobject.h"
#include "gfx/LIGHTcolour.h"
#include "gfx/MATmaterial.h"
#include "gfx/MATrender.h"
#include "gfx/TEXproc.h"
#include "sdk/BIGfiles/BIGopen.h"
#include "sdk/BIGfiles/LOAding/LOAresolve.h"

namespace
{
// Selectors up to this value are indices; a larger unsigned value is treated as a content key. A
// negative int32_t selector becomes a large unsigned number and therefore takes the key route.
constexpr uint32_t kLargestIndex = 0xFFFFFF;
constexpr uint32_t kLayerDisabled = MAT_Cul_LayerDisabled;
// Bit 15 of a layer's ul_AnimWord. The 15 bits below it hold the rotation speed, and the top byte
// holds the value that MATLayerSetValue writes, so each writer has to mask out its own part.
constexpr uint32_t kRotationOn = 0x8000;

// The type check comes before the cast, so a null or a plain material gives null and callers need
// a single test.
MAT_tdst_MultiMaterial* AsMulti(GFX_tdst_Object* m)
{
    return m && GFX_ul_Type(m) == GFX_C_Type_MultiMaterial ? reinterpret_cast<MAT_tdst_MultiMaterial*>(m) : nullptr;
}

MAT_tdst_LayeredMaterial* AsLayered(GFX_tdst_Object* m)
{
    return m && GFX_ul_Type(m) == GFX_C_Type_Material ? reinterpret_cast<MAT_tdst_LayeredMaterial*>(m) : nullptr;
}

/// A loaded address that is a material: its first field names a row of the
/// type table, of type 4 or 5.
GFX_tdst_Object* LoadedMaterial(void* address)
{
    // The loader reports failure with its own marker address as well as null, and neither may be
    // dereferenced.
    if (!address || address == LOA_pv_NotFound) return nullptr;
    auto* o = static_cast<GFX_tdst_Object*>(address);
    const GFX_tdst_ObjectType* row = o->pst_Type;
    // A key can name loaded content of another kind, whose first field is not a type row. The
    // pointer is therefore checked against the table's bounds before ul_Type is read through it.
    if (row < GFX_gast_ObjectTypes || row >= GFX_gpst_ObjectTypesEnd) return nullptr;
    return row->ul_Type == GFX_C_Type_MultiMaterial || row->ul_Type == GFX_C_Type_Material ? o : nullptr;
}

MAT_tdst_Layer* Layer(OBJ_tdst_GameObject* o, int32_t selector, int32_t sub, int32_t n)
{
    GFX_tdst_Object* m = AI_MAT_FindBySelector(o, selector);
    if (!m) return nullptr;
    // Starts as null, so a layer that MAT_GetLayer does not fill in reaches the callers as null,
    // which they all test for.
    MAT_tdst_Layer* l = nullptr;
    MAT_GetLayer(m, &l, sub, n);
    return l;
}

void Enable(MAT_tdst_Layer* l, int32_t on)
{
    // The stored bit means disabled, so switching on clears it and switching off sets it. Any
    // non-zero value counts as on, and the other flags stay as they were.
    if (l) l->ul_Flags = on ? (l->ul_Flags & ~kLayerDisabled) : (l->ul_Flags | kLayerDisabled);
}

/// Offset of the layer's live texture-coordinate transform (0 U, 1 V).
float LiveOffset(MAT_tdst_Layer* l, int axis)
{
    // The matrix is computed afresh on each call, and its elements 4 and 5 hold the U and V
    // offsets.
    MAT_tdst_UVMatrix m;
    MAT_ComputeLayerUVMatrix(l, &m);
    return m.m[4 + axis];
}
}  // namespace

OBJ_tdst_Visual* AI_VisualOf(OBJ_tdst_GameObject* object)
{
    // The base pointer can hold something other than a visual, so the identity flag has to be
    // tested before the cast below is valid.
    if (!object || !(object->ul_IdentityFlags & OBJ_C_IdentityFlag_Visu) || !object->pst_Base) return nullptr;
    return static_cast<OBJ_tdst_Visual*>(object->pst_Base->p_VisualOrAnim);
}

GFX_tdst_Object* AI_MAT_FindBySelector(OBJ_tdst_GameObject* object, int32_t selector)
{
    // The key route ignores the object altogether, so a script can reach a loaded material that
    // the object does not show, even with a null object.
    if (uint32_t(selector) > kLargestIndex)
    {
        const uint32_t pos = BIG_FindPositionOfKey(uint32_t(selector));
        return pos == 0xFFFFFFFFu ? nullptr : LoadedMaterial(LOA_FindAddressOfPos(pos));
    }
    OBJ_tdst_Visual* v = AI_VisualOf(object);
    GFX_tdst_Object* m = v ? v->pst_Material : nullptr;
    MAT_tdst_MultiMaterial* multi = AsMulti(m);
    if (!multi) return m;
    // The selector is between 0 and 0xFFFFFF here, so the remainder is a valid index: selector 5
    // with 3 sub-materials picks number 2. The count is tested first because a remainder by zero
    // would trap.
    return multi->l_NumberOfSubMaterials > 0 ? multi->dpst_SubMaterial[selector % multi->l_NumberOfSubMaterials]
                                             : nullptr;
}

int32_t AI_EvalFunc_MATColorFromBytes_C(int32_t b0, int32_t b1, int32_t b2, int32_t b3)
{
    // Masking wraps out-of-range arguments: 300 becomes 44 and -1 becomes 255. The shifts are done
    // unsigned so that a b3 of 128 or more does not overflow a signed value. Bytes 1, 2, 3, 4 give
    // 0x04030201.
    return int32_t((uint32_t(b0) & 0xFF) | (uint32_t(b1) & 0xFF) << 8 | (uint32_t(b2) & 0xFF) << 16 |
                   (uint32_t(b3) & 0xFF) << 24);
}

void AI_EvalFunc_MATMakeUnique_C(OBJ_tdst_GameObject* object)
{
    OBJ_tdst_Visual* v = AI_VisualOf(object);
    if (!v || !v->pst_Material) return;
    GFX_tdst_Object* copy = MAT_Duplicate(v->pst_Material);
    // When no copy can be made, the object keeps the material it had.
    if (!copy) return;
    // The copy is retained before the old material is given up, and the pointer changes last. From
    // then on, edits through this object no longer reach others that used the old material.
    GFX_Retain(copy);
    GFX_Release(v->pst_Material);
    v->pst_Material = copy;
}

void AI_EvalFunc_MATShareFrom_C(OBJ_tdst_GameObject* object, OBJ_tdst_GameObject* other)
{
    OBJ_tdst_Visual* v = AI_VisualOf(object);
    OBJ_tdst_Visual* from = AI_VisualOf(other);
    // If both objects already point to the same material, nothing is released or retained and the
    // reference counts stay as they are.
    if (!v || !from || !from->pst_Material || v->pst_Material == from->pst_Material) return;
    GFX_Release(v->pst_Material);
    v->pst_Material = GFX_Retain(from->pst_Material);
}

void AI_EvalFunc_MATSetDataWordB_C(OBJ_tdst_GameObject* object, int32_t value, int32_t selector)
{
    // A multi-material reached by key is not a layered material, so AsLayered turns it away and
    // nothing is written. A multi-material on the object itself has already been resolved to one
    // of its sub-materials.
    if (MAT_tdst_LayeredMaterial* m = AsLayered(AI_MAT_FindBySelector(object, selector)))
        m->ul_Colour = uint32_t(value);
}

void AI_EvalFunc_MATLayerEnable_C(OBJ_tdst_GameObject* object, int32_t selector, int32_t n, int32_t on)
{
    Enable(Layer(object, selector, 0, n), on);
}

void AI_EvalFunc_MATSubLayerEnable_C(OBJ_tdst_GameObject* object, int32_t selector, int32_t n, int32_t sub,
                                     int32_t on)
{
    // The script gives the layer before the sub-layer, while Layer takes the sub-layer first, so
    // the two swap places here.
    Enable(Layer(object, selector, sub, n), on);
}

void AI_EvalFunc_MATLayerChangeFlags_C(OBJ_tdst_GameObject* object, int32_t selector, int32_t n, int32_t set,
                                       int32_t clear)
{
    // Bits are cleared first and set second, so a bit named in both masks ends up set. The
    // material-wide ChangeFlags works the other way round.
    if (MAT_tdst_Layer* l = Layer(object, selector, selector, n))
        l->ul_Flags = (l->ul_Flags & ~uint32_t(clear)) | uint32_t(set);
}

void AI_EvalFunc_MATLayerSetMode_C(OBJ_tdst_GameObject* object, int32_t selector, int32_t n, int32_t level)
{
    // The level occupies the top five bits of uw_Alpha, and the low eleven are kept. Level 200
    // becomes 200 >> 3 = 25 and is stored as 25 << 11. The three lowest bits are lost, so 203
    // reads back as 200, and 256 wraps to 0.
    if (MAT_tdst_Layer* l = Layer(object, selector, 0, n))
        l->uw_Alpha = uint16_t((l->uw_Alpha & 0x07FF) | ((uint32_t(level) >> 3) & 31) << 11);
}

void AI_EvalFunc_MATLayerSetValue_C(OBJ_tdst_GameObject* object, int32_t selector, int32_t n, int32_t value)
{
    // Only the top byte changes, so the rotation bits lower in the word survive. Values wrap
    // modulo 256: 300 is stored as 44.
    if (MAT_tdst_Layer* l = Layer(object, selector, selector, n))
        l->ul_AnimWord = (l->ul_AnimWord & 0x00FFFFFFu) | (uint32_t(value) & 0xFF) << 24;
}

void AI_EvalFunc_MATLayerSetUV_C(OBJ_tdst_GameObject* object, int32_t selector, int32_t n, int32_t setting,
                                 float value)
{
    MAT_tdst_Layer* l = Layer(object, selector, 0, n);
    if (!l) return;
    switch (setting)
    {
    case 0: l->ul_UParams = MAT_SetPackedScale(l->ul_UParams, value); break;
    case 1: l->ul_VParams = MAT_SetPackedScale(l->ul_VParams, value); break;
    // Settings 2 and 4 write the same packed U offset and differ in the scroll flag: 2 makes it a
    // fixed offset, 4 an animated one. Whichever was written last wins. Settings 3 and 5 do the
    // same for V.
    case 2:
    case 4:
        l->ul_Flags = setting == 4 ? (l->ul_Flags | MAT_Cul_LayerUScroll) : (l->ul_Flags & ~MAT_Cul_LayerUScroll);
        l->ul_UParams = MAT_SetPackedOffset(l->ul_UParams, value);
        break;
    case 3:
    case 5:
        l->ul_Flags = setting == 5 ? (l->ul_Flags | MAT_Cul_LayerVScroll) : (l->ul_Flags & ~MAT_Cul_LayerVScroll);
        l->ul_VParams = MAT_SetPackedOffset(l->ul_VParams, value);
        break;
    // Setting the fraction switches rotation off by clearing its bit, but leaves the old speed in
    // the word. The fraction is spread over both the U and the V words, hence the two pointers.
    case 6:
        l->ul_AnimWord &= ~kRotationOn;
        MAT_SetPackedFraction(&l->ul_UParams, &l->ul_VParams, value);
        break;
    case 7:
    {
        // Converting a float outside the int32_t range is undefined in C++, so such values, and
        // NaN with them, become 0.
        const int32_t whole = value > -2147483648.0f && value < 2147483648.0f ? int32_t(value) : 0;
        // The upper 16 bits are kept, rotation is switched on and 15 bits of speed are stored:
        // 100.7 gives 0x8064. Larger speeds wrap, so 40000 is kept as 7232.
        l->ul_AnimWord = (l->ul_AnimWord & ~0xFFFFu) | kRotationOn | (uint32_t(whole) & 0x7FFF);
        break;
    }
    default: break;
    }
}

float AI_EvalFunc_MATLayerGetUV_C(OBJ_tdst_GameObject* object, int32_t selector, int32_t n, int32_t setting)
{
    MAT_tdst_Layer* l = Layer(object, selector, 0, n);
    if (!l) return 0.0f;
    // Settings 2 and 3 read the offsets out of the computed transform, while 4 and 5 return the
    // packed offsets whatever the scroll flags say. A missing layer and an unknown setting both
    // answer 0, which a script cannot tell from a stored 0.
    switch (setting)
    {
    case 0: return MAT_GetPackedScale(l->ul_UParams);
    case 1: return MAT_GetPackedScale(l->ul_VParams);
    case 2: return LiveOffset(l, 0);
    case 3: return LiveOffset(l, 1);
    case 4: return MAT_GetPackedOffset(l->ul_UParams);
    case 5: return MAT_GetPackedOffset(l->ul_VParams);
    case 6: return MAT_GetPackedFraction(l->ul_UParams, l->ul_VParams);
    case 7: return float(l->ul_AnimWord & 0x7FFF);
    default: return 0.0f;
    }
}

namespace
{
// Functions only the interpreter calls.
int32_t Byte0(int32_t c)
{
    return c & 0xFF;
}
int32_t Byte1(int32_t c)
{
    // The shift copies the sign bit downwards for colours with the top bit set; the mask removes
    // those copies.
    return (c >> 8) & 0xFF;
}
int32_t Byte2(int32_t c)
{
    return (c >> 16) & 0xFF;
}
int32_t Blend(int32_t a, int32_t b, float t)
{
    // Clamped so that the blend cannot run past either colour.
    t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    return int32_t(MATH_BlendColor(uint32_t(a), uint32_t(b), t));
}
int32_t Black()
{
    // The top byte is full and the other three are zero, the same as MATColorFromBytes(0, 0, 0,
    // 255).
    return int32_t(0xFF000000u);
}
/// Replaces its one argument by the integer 0.
AI_tdst_Node* ReturnZero(AI_tdst_Node* node)
{
    AI_ResetFuncRegisters();
    // This handler works on the interpreter's values directly. It drops one and pushes one, so
    // their number is unchanged, and it then continues at the next node.
    AI_DropValues(1);
    AI_PushInt(0);
    return node + 1;
}
void SelectSubMaterial(OBJ_tdst_GameObject* o, int32_t n)
{
    OBJ_tdst_Visual* v = AI_VisualOf(o);
    MAT_tdst_MultiMaterial* multi = v ? AsMulti(v->pst_Material) : nullptr;
    // A negative n is refused because its remainder would be a negative material index.
    if (!multi || n < 0 || multi->l_NumberOfSubMaterials <= 0 || !v->pst_GO ||
        GFX_ul_Type(v->pst_GO) != GFX_C_Type_Geometry)
        return;
    auto* g = reinterpret_cast<GEO_tdst_Geometry*>(v->pst_GO);
    // The choice is stored in the geometry's first element, not in the visual, so other visuals
    // that point to the same geometry change too. Further elements keep their ids. With 3
    // sub-materials, n = 7 selects number 1.
    if (g->l_NbElements > 0 && g->dst_Element) g->dst_Element[0].l_MaterialId = n % multi->l_NumberOfSubMaterials;
}
int32_t GetDataWord(OBJ_tdst_GameObject* o, int32_t selector)
{
    const MAT_tdst_LayeredMaterial* m = AsLayered(AI_MAT_FindBySelector(o, selector));
    return m ? int32_t(m->ul_Colour) : 0;
}
int32_t GetFlags(OBJ_tdst_GameObject* o, int32_t selector)
{
    const MAT_tdst_LayeredMaterial* m = AsLayered(AI_MAT_FindBySelector(o, selector));
    return m ? int32_t(m->ul_Options) : 0;
}
void ChangeFlags(OBJ_tdst_GameObject* o, int32_t selector, int32_t set, int32_t clear)
{
    // Clearing comes last, so a bit present in both masks ends up cleared: set 3 with clear 1
    // leaves only bit value 2 of the two.
    if (MAT_tdst_LayeredMaterial* m = AsLayered(AI_MAT_FindBySelector(o, selector)))
        m->ul_Options = (m->ul_Options | uint32_t(set)) & ~uint32_t(clear);
}
int32_t LayerGetMode(OBJ_tdst_GameObject* o, int32_t selector, int32_t n)
{
    const MAT_tdst_Layer* l = Layer(o, selector, 0, n);
    // The inverse of MATLayerSetMode: the five-bit level times 8, so the answers are multiples of
    // 8 from 0 to 248.
    return l ? int32_t(l->uw_Alpha >> 11) * 8 : 0;
}
int32_t LayerGetValue(OBJ_tdst_GameObject* o, int32_t selector, int32_t n)
{
    const MAT_tdst_Layer* l = Layer(o, selector, 0, n);
    return l ? int32_t(l->ul_AnimWord >> 24) : 0;
}
int32_t LayerIsProcedural(OBJ_tdst_GameObject* o, int32_t selector, int32_t n)
{
    const MAT_tdst_Layer* l = Layer(o, selector, 0, n);
    // A negative texture id means there is nothing to look up, so it is ruled out before the
    // search.
    return l && l->w_TextureId >= 0 && TEX_Proc_Find(l->w_TextureId) ? 1 : 0;
}

// AI_ObjHandler wraps functions whose first parameter is the function object, AI_Handler those
// that take only script arguments. ReturnZero is already a node handler, so its row is written out
// by hand. The A, B and C data word rows share one setter and one getter and so reach the same
// word.
const AI_tdst_FunctionRow kMaterialRows[] = {
    AI_ROW(0x1ffd, MATMakeUnique, AI_ObjHandler<AI_EvalFunc_MATMakeUnique_C>),
    AI_ROW(0x3a98, MATSetDataWordB, AI_ObjHandler<AI_EvalFunc_MATSetDataWordB_C>),
    AI_ROW(0x3a99, MATGetDataWordB, AI_ObjHandler<GetDataWord>),
    AI_ROW(0x3a9a, MATSetDataWordA, AI_ObjHandler<AI_EvalFunc_MATSetDataWordB_C>),
    AI_ROW(0x3a9b, MATGetDataWordA, AI_ObjHandler<GetDataWord>),
    AI_ROW(0x3a9c, MATSetDataWordC, AI_ObjHandler<AI_EvalFunc_MATSetDataWordB_C>),
    AI_ROW(0x3a9d, MATGetDataWordC, AI_ObjHandler<GetDataWord>),
    AI_ROW(0x3a9e, MATLayerEnable, AI_ObjHandler<AI_EvalFunc_MATLayerEnable_C>),
    AI_ROW(0x3a9f, MATLayerGetMode, AI_ObjHandler<LayerGetMode>),
    AI_ROW(0x3aa0, MATLayerSetMode, AI_ObjHandler<AI_EvalFunc_MATLayerSetMode_C>),
    AI_ROW(0x3aa1, MATLayerGetValue, AI_ObjHandler<LayerGetValue>),
    AI_ROW(0x3aa2, MATLayerSetValue, AI_ObjHandler<AI_EvalFunc_MATLayerSetValue_C>),
    AI_ROW(0x3aa3, MATChangeFlags, AI_ObjHandler<ChangeFlags>),
    AI_ROW(0x3aa4, MATGetFlags, AI_ObjHandler<GetFlags>),
    AI_ROW(0x3aa5, MATSubLayerEnable, AI_ObjHandler<AI_EvalFunc_MATSubLayerEnable_C>),
    AI_ROW(0x3aca, MATLayerIsProcedural, AI_ObjHandler<LayerIsProcedural>),
    AI_ROW(0x3acc, MATSelectSubMaterial, AI_ObjHandler<SelectSubMaterial>),
    AI_ROW(0x3acd, MATLayerSetUV, AI_ObjHandler<AI_EvalFunc_MATLayerSetUV_C>),
    AI_ROW(0x3ace, MATLayerGetUV, AI_ObjHandler<AI_EvalFunc_MATLayerGetUV_C>),
    AI_ROW(0x3acf, MATLayerChangeFlags, AI_ObjHandler<AI_EvalFunc_MATLayerChangeFlags_C>),
    AI_ROW(0x3ad0, MATShareFrom, AI_ObjHandler<AI_EvalFunc_MATShareFrom_C>),
    AI_ROW(0x3afc, MATColorFromBytes, AI_Handler<AI_EvalFunc_MATColorFromBytes_C>),
    AI_ROW(0x3afd, MATColorGetByte0, AI_Handler<Byte0>),
    AI_ROW(0x3afe, MATColorGetByte1, AI_Handler<Byte1>),
    AI_ROW(0x3aff, MATColorGetByte2, AI_Handler<Byte2>),
    {0x3b00, ReturnZero, "AI_EvalReturnZero"},
    AI_ROW(0x3b01, MATColorBlend, AI_Handler<Blend>),
    AI_ROW(0x3b03, MATColorBlack, AI_Handler<Black>),
};
}  // namespace

// Without extern, a const at namespace scope would be private to this source file in C++. The row
// count comes from the array, so adding a row needs no other change.
extern const AI_tdst_FunctionTable AI_gst_MaterialFunctions{"AIFmaterial.cpp", kMaterialRows, sizeof kMaterialRows / sizeof kMaterialRows[0]};
