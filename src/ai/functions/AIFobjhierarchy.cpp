// Object hierarchy functions: fathers, attaching and detaching, the children
// of an object, and the two-bone chain solve.

#include "ai/functions/AIFobjhierarchy.h"

#include <algorithm>
#include <cstring>

#include "ai/AIhandler.h"
#include "ai/functions/AIFarrayarg.h"
#include "ai/functions/AIfunctions.h"
#include "anim/ACTkit.h"
#include "anim/ANIplayer.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/OBJects/OBJhierarchy.h"
#include "engine/WORld/WORobjects.h"
#include "engine/WORld/WORworld.h"
#include "gfx/GFXobject.h"
#include "modifier/MDFik.h"
#include "sdk/ARRays/ARRtable.h"

namespace
{
OBJ_tdst_Hierarchy* HierarchyOf(OBJ_tdst_GameObject* o)
{
    if (!(o->ul_IdentityFlags & OBJ_C_IdentityFlag_Hierarchy) || !o->pst_Base) return nullptr;
    return o->pst_Base->pst_Hierarchy;
}

bool ChainReachesBone(OBJ_tdst_GameObject* father)
{
    for (OBJ_tdst_GameObject* f = father; f; f = OBJ_GetFather(f))
        if (f->ul_IdentityFlags & OBJ_C_IdentityFlag_Bone) return true;
    return false;
}

void EnterBoneChildren(OBJ_tdst_GameObject* o)
{
    WOR_tdst_World* w = WOR_gpst_CurrentWorld;
    if (!w || !w->st_EngineTables.st_BoneChildren.p_Base) return;
    ARR_tdst_PtrValueTable* t = &w->st_EngineTables.st_BoneChildren;
    if (!ARR_PtrValueTable_Find(t, o)) ARR_PtrValueTable_Add(t, o, o->ul_IdentityFlags);
}

/// World matrix of a chain member: the product of the local matrices up its
/// father chain and the top's global matrix.
void WorkMatrix(OBJ_tdst_GameObject* o, MATH_tdst_Matrix* out)
{
    if (!OBJ_ComputeFatherGlobalMatrix(o, out, true)) MATH_CopyMatrix(out, o->pst_Matrices);
}

/// Stores a solved world matrix: as a local matrix under the father's world
/// matrix (fatherWorld), or as the global matrix of a father-less object.
void WriteBack(OBJ_tdst_GameObject* o, const MATH_tdst_Matrix* work, const MATH_tdst_Matrix* fatherWorld)
{
    MATH_tdst_Matrix* local = OBJ_HasFather(o) ? OBJ_GetLocalMatrix(o) : nullptr;
    if (!local)
    {
        OBJ_SetGlobalMatrix(o, work);
        return;
    }
    MATH_tdst_Matrix inverse;
    MATH_InvertMatrix(&inverse, fatherWorld);
    MATH_MulMatrixMatrix(local, work, &inverse);
    MATH_OrthonormalizeMatrix(local);
}
}  // namespace

OBJ_tdst_GameObject* AI_EvalFunc_OBJGetFatherOrNull_C(OBJ_tdst_GameObject* object)
{
    OBJ_tdst_Hierarchy* h = HierarchyOf(object);
    return h ? h->pst_Father : nullptr;
}

OBJ_tdst_GameObject* AI_EvalFunc_OBJAttachToFather_C(OBJ_tdst_GameObject* object, OBJ_tdst_GameObject* father)
{
    OBJ_ChangeIdentityFlags(object, object->ul_IdentityFlags | OBJ_C_IdentityFlag_Hierarchy, object->ul_IdentityFlags);
    OBJ_tdst_Hierarchy* h = object->pst_Base->pst_Hierarchy;
    OBJ_tdst_GameObject* previous = h->pst_Father;
    if (father != previous && (object->ul_IdentityFlags & OBJ_C_IdentityFlag_ExtraMatrix))
        OBJ_RebaseOnNewFather(object, father);  // reads the previous father, so before the change
    h->pst_Father = father;
    // Marked as the reader marks a loaded father, so that removing it lets
    // go of its children instead of leaving them pointing at it.
    if (father) father->ul_ControlFlags |= OBJ_C_ControlFlag_Father;
    OBJ_CheckFatherChain(object, false);
    OBJ_ComputeLocalMatrix(object);
    if (!(object->ul_IdentityFlags & OBJ_C_IdentityFlag_Bone) && ChainReachesBone(father)) EnterBoneChildren(object);
    return previous;
}

void AI_EvalFunc_OBJDetachFromFather_C(OBJ_tdst_GameObject* object)
{
    if (!object->pst_Base || !HierarchyOf(object)) return;
    if (object->ul_IdentityFlags & OBJ_C_IdentityFlag_ExtraMatrix) OBJ_RebaseOnDetach(object);
    OBJ_ChangeIdentityFlags(object, object->ul_IdentityFlags & ~OBJ_C_IdentityFlag_Hierarchy, object->ul_IdentityFlags);
}

void AI_EvalFunc_OBJSolveTwoBones_C(OBJ_tdst_GameObject* end, OBJ_tdst_GameObject* upper, OBJ_tdst_GameObject* middle,
                                    float middleLength, float endLength)
{
    MATH_tdst_Matrix u, m, e;
    WorkMatrix(upper, &u);
    WorkMatrix(middle, &m);
    WorkMatrix(end, &e);
    if (middleLength == 0.0f) middleLength = MATH_f_NormVector(OBJ_GetInitialPositionPtr(middle));
    if (endLength == 0.0f) endLength = MATH_f_NormVector(OBJ_GetInitialPositionPtr(end));
    MDF_IK_SolveTwoBones(&u, &m, &e, middleLength, endLength);
    // Fathers are read after the solve: a chain member's father is usually
    // the member above it, whose new world matrix is its work matrix.
    auto fatherWorld = [&](OBJ_tdst_GameObject* o, MATH_tdst_Matrix* out) -> const MATH_tdst_Matrix* {
        OBJ_tdst_GameObject* f = OBJ_GetFather(o);
        if (f == upper) return &u;
        if (f == middle) return &m;
        if (f) WorkMatrix(f, out);
        return out;
    };
    MATH_tdst_Matrix scratch;
    WriteBack(upper, &u, fatherWorld(upper, &scratch));
    WriteBack(middle, &m, fatherWorld(middle, &scratch));
    if (OBJ_HasFather(end)) WriteBack(end, &e, fatherWorld(end, &scratch));
}

namespace
{
/// The mode byte of bone n in the current bone map (0xFF: no mode).
uint8_t BoneMode(OBJ_tdst_GameObject* animated, int32_t n)
{
    const ANI_tdst_BoneMap* map = ANI_GetAnim(animated)->pst_CurrentBoneMap;
    const int32_t index = OBJ_GetBoneIndex(animated, n);
    return map && index >= 0 && index < int32_t(ANI_C_MaxBones) ? map->auc_Mode[index] : 0xFF;
}

void DropLook(OBJ_tdst_GameObject* bone, bool noMode)
{
    if (!(bone->ul_IdentityFlags & OBJ_C_IdentityFlag_Visu) || !bone->pst_Base) return;
    auto* v = static_cast<OBJ_tdst_Visual*>(bone->pst_Base->p_VisualOrAnim);
    if (v)
    {
        GFX_Visual_FreeExtras(v);
        GFX_Release(v->pst_GO);
        GFX_Release(v->pst_Material);
        v->pst_GO = v->pst_Material = nullptr;
    }
    // Through the identity change, so that the visual record goes with its flag.
    if (noMode) OBJ_ChangeIdentityFlags(bone, bone->ul_IdentityFlags & ~OBJ_C_IdentityFlag_Visu, bone->ul_IdentityFlags);
}
}  // namespace

void AI_EvalFunc_OBJSetBoneGroup_C(OBJ_tdst_GameObject* animated, int32_t n, OBJ_tdst_GameObject* group)
{
    if (!animated || !ANI_GetAnim(animated)) return;
    OBJ_tdst_GameObject* bone = OBJ_GetBoneObject(animated, n);
    if (!bone) return;
    if (group && (group->ul_IdentityFlags & OBJ_C_IdentityFlag_Group) && group->pst_Extended)
    {
        if (!bone->pst_Extended)
            OBJ_ChangeIdentityFlags(bone, bone->ul_IdentityFlags | OBJ_C_IdentityFlag_ExtendedObject,
                                    bone->ul_IdentityFlags);
        GRP_ObjAttachGroup(bone, group->pst_Extended->pst_Group);
        OBJ_SetBoneMode(animated, n, 0, true);
    }
    else
    {
        GRP_ObjDetachGroup(bone, false);
        DropLook(bone, BoneMode(animated, n) == 0xFF);
    }
    OBJ_RefreshSkeletonFlag(animated);
}

namespace
{
void DetachFromFather(OBJ_tdst_GameObject* o)
{
    AI_EvalFunc_OBJDetachFromFather_C(o);
}

/// Fills the object array with the active children of the function object
/// in the current world, up to the maximum and the array's size.
AI_tdst_Node* AI_EvalFunc_OBJGetChildren(AI_tdst_Node* node)
{
    OBJ_tdst_GameObject* object = AI_gpst_FuncGameObject;
    const AI_tdst_Instance* instance = AI_gpst_FuncInstance;
    AI_ResetFuncRegisters();
    const int32_t maximum = AI_TakeInt();
    const AI_tdst_ArrayArg array = AI_TakeArrayArg(AI_Cw_RowObject, 0x1fdf, instance);
    int32_t count = 0;
    if (WOR_gpst_CurrentWorld && object && maximum > 0)
    {
        OBJ_tdst_GameObject* found[AI_Cul_MaxArrayArg];
        const int32_t capacity = std::min({maximum, int32_t(array.ul_Count), int32_t(AI_Cul_MaxArrayArg)});
        count = WOR_World_FindChildren(WOR_gpst_CurrentWorld, object, found, capacity);
        for (int32_t i = 0; i < count; ++i)
        {
            const uint32_t handle = AI_ObjectToValue(found[i]);
            std::memcpy(array.puc_Elements + size_t(i) * 4, &handle, 4);
        }
    }
    AI_PushInt(count);
    return node + 1;
}

void SolveTwoBonesAuto(OBJ_tdst_GameObject* o)
{
    OBJ_tdst_GameObject* middle = OBJ_GetFather(o);
    OBJ_tdst_GameObject* upper = middle ? OBJ_GetFather(middle) : nullptr;
    if (upper) AI_EvalFunc_OBJSolveTwoBones_C(o, upper, middle, 0.0f, 0.0f);
}

void SolveTwoBones(OBJ_tdst_GameObject* o, OBJ_tdst_GameObject* middle, OBJ_tdst_GameObject* upper, float lower,
                   float upperLength)
{
    if (o && middle && upper) AI_EvalFunc_OBJSolveTwoBones_C(o, upper, middle, upperLength, lower);
}

const AI_tdst_FunctionRow kObjhierarchyRows[] = {
    AI_ROW(0x1fd6, OBJGetFatherOrNull, AI_ObjHandler<AI_EvalFunc_OBJGetFatherOrNull_C>),
    AI_ROW(0x1fdc, OBJAttachToFather, AI_ObjHandler<AI_EvalFunc_OBJAttachToFather_C>),
    AI_ROW(0x1fdd, OBJDetachFromFather, AI_ObjHandler<DetachFromFather>),
    AI_ROW(0x1fdf, OBJGetChildren, AI_EvalFunc_OBJGetChildren),
    AI_ROW(0x2042, OBJSolveTwoBonesAuto, AI_ObjHandler<SolveTwoBonesAuto>),
    AI_ROW(0x2043, OBJSolveTwoBones, AI_ObjHandler<SolveTwoBones>),
    AI_ROW(0x3bc7, OBJSetBoneGroup, AI_ObjHandler<AI_EvalFunc_OBJSetBoneGroup_C>),
};
}  // namespace

extern const AI_tdst_FunctionTable AI_gst_ObjHierarchyFunctions{"AIFobjhierarchy.cpp", kObjhierarchyRows,
                                                               sizeof kObjhierarchyRows / sizeof kObjhierarchyRows[0]};
