// Special-effect functions: creating, parameterising, animating and deleting
// the effects of the current world's lists, switching the renderer's post
// effects, and the screen-colour request of the main display.

#include "ai/functions/AIFsfx.h"

#include <vector>

#include "ai/AIhandler.h"
#include "ai/functions/AIFmaterial.h"
#include "ai/functions/AIfunctions.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/WORld/WORworld.h"
#include "gfx/FXhud.h"
#include "gfx/FXmanager.h"
#include "gfx/FXsprays.h"
#include "gfx/GDIdisplay.h"
#include "gfx/GDIdriver.h"
#include "gfx/MATmaterial.h"
#include "render/PCPostFXMgr.h"
#include "sdk/MATHs/MATHmatrix.h"

namespace
{
// Carries script requests to the effect lists of the current world and to the renderer. Effect
// operations mostly start from AI_SFXList, which picks a list by id and yields null without a
// current world; the creators here then answer -1, while First and Find pass the null on. The
// plain setters and getters leave their object argument unnamed, because the id alone leads to the
// effect. Post-effect calls go through one range check instead, and the screen-colour request
// talks to the display driver directly. The table at the end binds all of this to the numbers of
// the script functions.
constexpr int32_t kPostEffectCount = 25;
// Also the highest id SFXCreate accepts, so an effect a script creates there by hand is the one
// SFXCreateType25 replaces.
constexpr int32_t kFlashId = 1023;
constexpr uint32_t kColourRequest = 23;

/// The first effect of the list of that id (null without a world).
FX_tdst_Effect* First(int32_t id)
{
    // The list pointer is tested before it is read, so a call made without a current world ends in
    // a null effect and not in a read through null.
    FX_tdst_Effect** list = AI_SFXList(id);
    return list ? *list : nullptr;
}

// Looks up the effect itself, where First gives just the head of the list that would hold it. Use
// this one when a field of the effect is touched directly.
FX_tdst_Effect* Find(int32_t id)
{
    FX_tdst_Effect** list = AI_SFXList(id);
    return list ? FX_FindEffect(list, id) : nullptr;
}

/// Destroys every effect of type 26 in one list.
void DestroyType26(FX_tdst_Effect** list)
{
    std::vector<uint16_t> ids;
    // Ids are gathered before anything is destroyed: destroying inside this walk would mean
    // reading pst_Next from an effect that is already gone.
    for (FX_tdst_Effect* e = *list; e; e = e->pst_Next)
        if (e->uc_Type == 26) ids.push_back(e->uw_Id);
    for (uint16_t id : ids) FX_DestroyEffect(list, id);
}

// Accepts 0 to 24. Callers test the signed number before casting it, so -1 is refused here and
// does not turn into a huge unsigned index.
bool PostEffectNumber(int32_t n)
{
    return n >= 0 && n < kPostEffectCount;
}
}  // namespace

// Gives the address of the list head rather than the first effect, so that creating and destroying
// can change the head. It points into the current world, so fetch it again for each operation
// instead of keeping it.
FX_tdst_Effect** AI_SFXList(int32_t id)
{
    WOR_tdst_World* w = WOR_gpst_CurrentWorld;
    return w ? &w->apst_EffectLists[FX_l_ListOfId(id)] : nullptr;
}

int32_t AI_EvalFunc_SFXCreateOnObject_C(OBJ_tdst_GameObject* object, int32_t type)
{
    // The base id serves only to select the list; the new effect's own id is the value
    // FX_CreateEffect returns.
    FX_tdst_Effect** list = AI_SFXList(FX_Cuw_ObjectIdBase);
    return list ? FX_CreateEffect(list, type, object) : -1;
}

int32_t AI_EvalFunc_SFXCreateOnObjectUpper_C(OBJ_tdst_GameObject* object, int32_t type)
{
    FX_tdst_Effect** list = AI_SFXList(FX_Cuw_UpperIdBase);
    return list ? FX_CreateEffectUpper(list, type, object) : -1;
}

int32_t AI_EvalFunc_SFXCreate_C(OBJ_tdst_GameObject* object, int32_t type, int32_t id)
{
    // Scripts may choose ids in the first list only: 1023 passes, while 1024 and -1 are refused.
    // The test must precede the list lookup, or a higher id would select one of the other lists.
    if (id < 0 || id >= FX_Cuw_ObjectIdBase) return -1;
    FX_tdst_Effect** list = AI_SFXList(id);
    return list ? FX_CreateEffectWithId(list, type, id, object) : -1;
}

void AI_EvalFunc_SFXCreateType25_C(int32_t colour, float a, float b, float c)
{
    FX_tdst_Effect** list = AI_SFXList(kFlashId);
    if (!list) return;
    // The old effect goes first because creating with an id still in use is refused with -1. If
    // the creation below then fails, the old effect is not brought back.
    FX_KillEffect(list, FX_FindEffect(list, kFlashId));
    // The null object means that this effect belongs to no game object.
    const int32_t id = FX_CreateEffectWithId(list, 25, kFlashId, nullptr);
    if (id < 0) return;
    // The head is read after the creation, since the list may have been empty before it and a head
    // taken earlier would not lead to the new effect.
    FX_tdst_Effect* first = First(id);
    FX_SetEffectInt(first, id, 25100, colour);
    FX_SetEffectFloat(first, id, 25000, a);
    FX_SetEffectFloat(first, id, 25001, b);
    FX_SetEffectFloat(first, id, 25002, c);
}

void AI_EvalFunc_SFXCreateBurst_C(OBJ_tdst_GameObject* object, float a, float b, const MATH_tdst_Vector* position,
                                  OBJ_tdst_GameObject* other)
{
    // The other object supplies nothing but the material; the burst is handed to the calling
    // object.
    const OBJ_tdst_Visual* visual = AI_VisualOf(other);
    if (visual && visual->pst_Material) FX_CreateBurst(a, b, position, object, visual->pst_Material);
}

void AI_EvalFunc_SFXDelete_C(OBJ_tdst_GameObject*, int32_t id)
{
    // Killing takes the address of the list head as well as the effect, which is why this uses
    // AI_SFXList and not Find.
    if (FX_tdst_Effect** list = AI_SFXList(id)) FX_KillEffect(list, FX_FindEffect(list, id));
}

void AI_EvalFunc_SFXDeleteAllDynamic_C()
{
    if (WOR_tdst_World* w = WOR_gpst_CurrentWorld)
    {
        // The list of ids below 1024 is left out, so a type-26 effect made by SFXCreate with a
        // chosen id stays alive.
        DestroyType26(&w->apst_EffectLists[FX_Cl_ObjectList]);
        DestroyType26(&w->apst_EffectLists[FX_Cl_LateList]);
    }
    // These stand outside the world test, so both post effects are switched off even when there is
    // no current world.
    PCPostFXMgr_EnableEffect(17, 0);
    PCPostFXMgr_EnableEffect(4, 0);
}

void AI_EvalFunc_SFXSetLifetime_C(OBJ_tdst_GameObject*, int32_t id, float seconds)
{
    // Overwrites the time left, so the new span counts from now and is not added to what remained.
    if (FX_tdst_Effect* e = Find(id)) e->f_TimeLeft = seconds;
}

float AI_EvalFunc_SFXGetFloat_C(OBJ_tdst_GameObject*, int32_t id, int32_t param)
{
    // The library receives the head of the list together with the id and finds the effect itself.
    // The other parameter getters and setters follow the same pattern.
    return FX_GetEffectFloat(First(id), id, param);
}

void AI_EvalFunc_SFXSetFloat_C(OBJ_tdst_GameObject*, int32_t id, int32_t param, float value)
{
    FX_SetEffectFloat(First(id), id, param, value);
}

int32_t AI_EvalFunc_SFXGetInt_C(OBJ_tdst_GameObject*, int32_t id, int32_t param)
{
    return FX_GetEffectInt(First(id), id, param);
}

void AI_EvalFunc_SFXSetInt_C(OBJ_tdst_GameObject*, int32_t id, int32_t param, int32_t value)
{
    FX_SetEffectInt(First(id), id, param, value);
}

MATH_tdst_Vector AI_EvalFunc_SFXGetVector_C(OBJ_tdst_GameObject*, int32_t id, int32_t param)
{
    const MATH_tdst_Vector* v = FX_GetEffectVector(First(id), id, param);
    // The vector is returned by value, so the script gets a copy and cannot change the effect
    // through it.
    return v ? *v : MATH_tdst_Vector{0.0f, 0.0f, 0.0f};
}

void AI_EvalFunc_SFXSetVector_C(OBJ_tdst_GameObject*, int32_t id, int32_t param, const MATH_tdst_Vector* v)
{
    FX_SetEffectVector(First(id), id, param, v);
}

void AI_EvalFunc_SFXSetObject_C(OBJ_tdst_GameObject*, int32_t id, int32_t param, OBJ_tdst_GameObject* other)
{
    FX_SetEffectObject(First(id), id, param, other);
}

void AI_EvalFunc_SFXSetFlag_C(OBJ_tdst_GameObject*, int32_t id, int32_t bit, int32_t value)
{
    // Any non-zero value sets the bit, so 2 acts like 1.
    FX_SetEffectFlag(First(id), id, bit, value != 0);
}

void AI_EvalFunc_SFXSetGraphic_C(OBJ_tdst_GameObject*, int32_t id, OBJ_tdst_GameObject* other, int32_t n)
{
    OBJ_tdst_Visual* visual = AI_VisualOf(other);
    // Without a visual the effect keeps the material it has. A visual whose material is null goes
    // on instead, and that null is handed to the effect at the end.
    if (!visual) return;
    GFX_tdst_Object* m = visual->pst_Material;
    // A negative n skips this step, so a multi-material is then assigned whole.
    if (m && n >= 0 && GFX_ul_Type(m) == GFX_C_Type_MultiMaterial)
    {
        const auto* multi = reinterpret_cast<const MAT_tdst_MultiMaterial*>(m);
        // The index wraps: with 3 sub-materials, n = 7 picks number 1. The count is tested first
        // because a modulo by zero is undefined; an empty multi-material gives null.
        m = multi->l_NumberOfSubMaterials > 0 ? multi->dpst_SubMaterial[n % multi->l_NumberOfSubMaterials] : nullptr;
    }
    FX_SetEffectMaterial(First(id), id, m);
}

void AI_EvalFunc_SFXSetTarget_C(OBJ_tdst_GameObject*, int32_t id, OBJ_tdst_GameObject* other, int32_t value,
                                int32_t mode)
{
    // Mode and value change places here: scripts pass value before mode, FX_SetTargetList takes
    // mode first.
    FX_SetTargetList(AI_SFXList(id), id, other, mode, value);
}

void AI_EvalFunc_SFXSetPostEffect_C(int32_t n, int32_t on, int32_t param, float value)
{
    if (PostEffectNumber(n)) PCPostFXMgr_EnableAndSetParam(uint32_t(n), uint32_t(on != 0), uint32_t(param), value);
}

int32_t AI_EvalFunc_SFXIsPostEffectOn_C(int32_t n)
{
    // The range test short-circuits, so the manager is not asked about a number outside the range.
    return PostEffectNumber(n) && PCPostFXMgr_IsEffectEnabled(uint32_t(n)) ? 1 : 0;
}

int32_t AI_EvalFunc_SFXScreenColorRequest_C(int32_t, int32_t alpha)
{
    GDI_tdst_DisplayData* d = GDI_gpst_MainDisplay;
    if (!d) return -1;
    // The main display is made current just for these driver calls, and the previous one is put
    // back before returning. An early return added in between would have to restore it too.
    GDI_tdst_DisplayData* previous = GDI_gpst_CurrentDisplay;
    GDI_gpst_CurrentDisplay = d;
    // The display's camera is set as the view and the identity as the matrix, so no object
    // transform left from earlier drawing applies to the request.
    d->st_Driver.pfn_SetView(&d->st_Camera);
    MATH_tdst_Matrix identity;
    MATH_SetIdentityMatrix(&identity);
    d->st_Driver.pfn_SetMatrix(&identity);
    // The record: a leading value, then the colour with alpha in its top byte.
    struct
    {
        float f_Lead;
        // Only the low 8 bits of alpha survive the shift: 128 gives 0x80000000 and 256 gives 0.
        // The three colour bytes stay zero.
        uint32_t ul_Colour;
    } record{-1.0f, uint32_t(alpha) << 24};
    d->st_Driver.pfn_Request(kColourRequest, reinterpret_cast<uintptr_t>(&record));
    // The same local record is used for both requests with only the leading value changed from -1
    // to 1, so the driver has to be done with it when each call returns.
    record.f_Lead = 1.0f;
    d->st_Driver.pfn_Request(kColourRequest, reinterpret_cast<uintptr_t>(&record));
    d->ul_StateFlags |= GDI_Cul_SF_ClearDepthOnly;
    GDI_gpst_CurrentDisplay = previous;
    return -1;
}

namespace
{
// Functions only the interpreter calls: the graphics library operations
// with the function object as the calling object.
MATH_tdst_Vector GetVector(OBJ_tdst_GameObject* o, int32_t id, int32_t param)
{
    return AI_EvalFunc_SFXGetVector_C(o, id, param);
}
// Answers 0 for every id; the four arguments are accepted and ignored.
int32_t TestId(int32_t, int32_t, int32_t, int32_t)
{
    return 0;
}
float GetPostEffectParam(int32_t n, int32_t param)
{
    return PostEffectNumber(n) ? PCPostFXMgr_GetEffectParam(uint32_t(n), uint32_t(param)) : 0.0f;
}

// Takes the same arguments as AttachB, but the last one is ignored because animator A is attached
// without flags.
void AttachA(OBJ_tdst_GameObject* o, int32_t id, int32_t slot, int32_t)
{
    FX_AttachAnimatorA(o, id, slot);
}
void AttachB(OBJ_tdst_GameObject* o, int32_t id, int32_t slot, int32_t flags)
{
    FX_AttachAnimatorB(o, id, slot, uint32_t(flags));
}
void AttachC(OBJ_tdst_GameObject* o, int32_t id, int32_t slot, int32_t flags, float start, float end)
{
    FX_AttachAnimatorC(o, id, slot, uint32_t(flags), start, end);
}
// One wrapper serves the four attach functions that share this signature. Its work is to turn the
// script's signed flags into the unsigned type they take; the target is fixed at compile time by
// the template argument.
template <void (*Attach)(OBJ_tdst_GameObject*, int32_t, int32_t, uint32_t, float, float, float, float, int32_t,
                         int32_t)>
void AttachPlaced(OBJ_tdst_GameObject* o, int32_t id, int32_t slot, int32_t flags, float x, float y, float w, float h,
                  int32_t m1, int32_t m2)
{
    Attach(o, id, slot, uint32_t(flags), x, y, w, h, m1, m2);
}
int32_t AnimGetFlags(OBJ_tdst_GameObject* o, int32_t id, int32_t slot)
{
    return int32_t(FX_Animator_GetFlags(o, id, slot));
}
void AnimSetFlags(OBJ_tdst_GameObject* o, int32_t id, int32_t slot, int32_t set, int32_t mask)
{
    FX_Animator_SetFlags(o, id, slot, uint32_t(set), uint32_t(mask));
}
void AnimSetBytes(OBJ_tdst_GameObject* o, int32_t id, int32_t slot, int32_t a, int32_t b, int32_t c)
{
    // The first and third values wrap to their low byte while the second is clamped: 300 becomes
    // 44 for a and c but 255 for b, and -1 becomes 255 for a and c but 0 for b.
    FX_Animator_SetByteParams(o, id, slot, a & 0xff, b < 0 ? 0 : (b > 255 ? 255 : b), c & 0xff);
}

/// Takes three values of any type and does nothing.
AI_tdst_Node* Discard3(AI_tdst_Node* node)
{
    // Written by hand because the three values have no fixed type. They must still be taken off,
    // or they would be left over for the functions that follow; node + 1 then continues with the
    // next node.
    AI_ResetFuncRegisters();
    AI_DropValues(3);
    return node + 1;
}

// Rows using AI_ObjHandler receive the function object as first argument, those using AI_Handler
// only what the script passed. The placed attach rows do not run in letter order: 0x3c5d is F,
// 0x3c5e is D, 0x3c5f is E and 0x3c60 is G.
const AI_tdst_FunctionRow kSfxRows[] = {
    AI_ROW(0x3c28, SFXCreateOnObject, AI_ObjHandler<AI_EvalFunc_SFXCreateOnObject_C>),
    AI_ROW(0x3c29, SFXDelete, AI_ObjHandler<AI_EvalFunc_SFXDelete_C>),
    AI_ROW(0x3c2a, SFXScreenColorRequest, AI_Handler<AI_EvalFunc_SFXScreenColorRequest_C>),
    AI_ROW(0x3c2b, SFXCreate, AI_ObjHandler<AI_EvalFunc_SFXCreate_C>),
    AI_ROW(0x3c32, SFXSetFlag, AI_ObjHandler<AI_EvalFunc_SFXSetFlag_C>),
    AI_ROW(0x3c34, SFXSetGraphic, AI_ObjHandler<AI_EvalFunc_SFXSetGraphic_C>),
    AI_ROW(0x3c36, SFXTestId, AI_Handler<TestId>),
    AI_ROW(0x3c37, SFXGetFloat, AI_ObjHandler<AI_EvalFunc_SFXGetFloat_C>),
    AI_ROW(0x3c38, SFXSetFloat, AI_ObjHandler<AI_EvalFunc_SFXSetFloat_C>),
    AI_ROW(0x3c39, SFXGetInt, AI_ObjHandler<AI_EvalFunc_SFXGetInt_C>),
    AI_ROW(0x3c3a, SFXSetInt, AI_ObjHandler<AI_EvalFunc_SFXSetInt_C>),
    AI_ROW(0x3c3b, SFXGetVector, AI_ObjHandler<GetVector>),
    AI_ROW(0x3c3c, SFXSetVector, AI_ObjHandler<AI_EvalFunc_SFXSetVector_C>),
    {0x3c3d, Discard3, "AI_EvalDiscard3"},
    AI_ROW(0x3c3e, SFXSetLifetime, AI_ObjHandler<AI_EvalFunc_SFXSetLifetime_C>),
    AI_ROW(0x3c3f, SFXCreateOnObjectUpper, AI_ObjHandler<AI_EvalFunc_SFXCreateOnObjectUpper_C>),
    AI_ROW(0x3c40, SFXSetObject, AI_ObjHandler<AI_EvalFunc_SFXSetObject_C>),
    AI_ROW(0x3c41, SFXDeleteAllDynamic, AI_Handler<AI_EvalFunc_SFXDeleteAllDynamic_C>),
    AI_ROW(0x3c54, SFXAnimGetFlags, AI_ObjHandler<AnimGetFlags>),
    AI_ROW(0x3c55, SFXAnimSetFlags, AI_ObjHandler<AnimSetFlags>),
    AI_ROW(0x3c56, SFXAnimGetValue, AI_ObjHandler<FX_Animator_GetValue>),
    AI_ROW(0x3c57, SFXAnimSetValue, AI_ObjHandler<FX_Animator_SetValue>),
    AI_ROW(0x3c58, SFXAnimGetValue2, AI_ObjHandler<FX_Animator_GetShift>),
    AI_ROW(0x3c59, SFXAnimSetValue2, AI_ObjHandler<FX_Animator_SetShift>),
    AI_ROW(0x3c5a, SFXAnimAttachA, AI_ObjHandler<AttachA>),
    AI_ROW(0x3c5b, SFXAnimAttachB, AI_ObjHandler<AttachB>),
    AI_ROW(0x3c5c, SFXAnimAttachC, AI_ObjHandler<AttachC>),
    AI_ROW(0x3c5d, SFXAnimAttachF, AI_ObjHandler<AttachPlaced<FX_AttachAnimatorF>>),
    AI_ROW(0x3c5e, SFXAnimAttachD, AI_ObjHandler<AttachPlaced<FX_AttachAnimatorD>>),
    AI_ROW(0x3c5f, SFXAnimAttachE, AI_ObjHandler<AttachPlaced<FX_AttachAnimatorE>>),
    AI_ROW(0x3c60, SFXAnimAttachG, AI_ObjHandler<AttachPlaced<FX_AttachAnimatorG>>),
    AI_ROW(0x3c63, SFXAnimSetBytes, AI_ObjHandler<AnimSetBytes>),
    AI_ROW(0x3c65, SFXAnimReset, AI_ObjHandler<FX_Animator_Reset>),
    AI_ROW(0x3c66, SFXAnimEvaluate, AI_ObjHandler<FX_Animator_Evaluate>),
    AI_ROW(0x3c67, SFXAnimSetMode, AI_ObjHandler<FX_Animator_SetMode>),
    AI_ROW(0x3c68, SFXAnimSetRange, AI_ObjHandler<FX_Animator_SetRange>),
    AI_ROW(0x3c69, SFXAnimSetShape, AI_ObjHandler<FX_Animator_SetShape>),
    AI_ROW(0x3c9a, SFXCreateBurst, AI_ObjHandler<AI_EvalFunc_SFXCreateBurst_C>),
    AI_ROW(0x3c9b, SFXSetTarget, AI_ObjHandler<AI_EvalFunc_SFXSetTarget_C>),
    AI_ROW(0x3c9c, SFXCreateType25, AI_Handler<AI_EvalFunc_SFXCreateType25_C>),
    AI_ROW(0x3cf0, SFXSetPostEffect, AI_Handler<AI_EvalFunc_SFXSetPostEffect_C>),
    AI_ROW(0x3cf1, SFXGetPostEffectParam, AI_Handler<GetPostEffectParam>),
    AI_ROW(0x3cf2, SFXIsPostEffectOn, AI_Handler<AI_EvalFunc_SFXIsPostEffectOn_C>),
};
}  // namespace

// The extern is needed because a const at namespace scope is otherwise private to its source file.
// The row count comes from the array size, so added rows are counted without further change.
extern const AI_tdst_FunctionTable AI_gst_SfxFunctions{"AIFsfx.cpp", kSfxRows, sizeof kSfxRows / sizeof kSfxRows[0]};
