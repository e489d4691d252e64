// Object creation, destruction and world membership functions.

#include "ai/functions/AIFobjcreate.h"

#include <cstring>

#include "ai/AIhandler.h"
#include "ai/functions/AIFobjflags.h"
#include "ai/functions/AIfunctions.h"
#include "anim/ANIplayer.h"
#include "collision/COLsap.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/OBJects/OBJhierarchy.h"
#include "engine/WORld/WORobjects.h"
#include "engine/WORld/WORworld.h"
#include "sdk/ARRays/ARRtable.h"
#include "sdk/ERRors/ERRlog.h"

AI_tdst_DestroyedObject AI_gast_DestroyedObjects[AI_Cul_MaxDestroyedObjects];
uint32_t AI_gul_NbDestroyedObjects = 0;

void AI_ResetDestroyedObjects()
{
    AI_gul_NbDestroyedObjects = 0;
}

namespace
{
bool HasAI(const OBJ_tdst_GameObject* o)
{
    return o->ul_IdentityFlags & OBJ_C_IdentityFlag_AI;
}
bool Generated(const OBJ_tdst_GameObject* o)
{
    return o->ul_IdentityFlags & OBJ_C_IdentityFlag_Generated;
}

void EnterOnce(WOR_tdst_World* w, OBJ_tdst_GameObject* o)
{
    if (w->st_AllWorldObjects.p_Base && !ARR_PtrValueTable_Find(&w->st_AllWorldObjects, o))
        ARR_PtrValueTable_Add(&w->st_AllWorldObjects, o, 0);
}

void Leave(WOR_tdst_World* w, OBJ_tdst_GameObject* o)
{
    if (w->st_AllWorldObjects.p_Base) ARR_PtrValueTable_RemoveKey(&w->st_AllWorldObjects, o);
}

/// The loaded world read from the key, or null.
WOR_tdst_World* LoadedWorld(uint32_t key)
{
    ARR_tdst_PtrValueTable& worlds = WOR_gst_AllWorlds.st_Worlds;
    for (ARR_tdst_PtrValueEntry* e = worlds.p_Base; e && e < worlds.p_End; ++e)
        if (!ARR_IsFreeEntry(e->p) && static_cast<WOR_tdst_World*>(e->p)->ul_OwnKey == key)
            return static_cast<WOR_tdst_World*>(e->p);
    return nullptr;
}

void SwitchOff(OBJ_tdst_GameObject* o)
{
    const uint32_t half = o->ul_ControlFlags & 0xffff0000u;
    OBJ_SetControlFlags(o, half | OBJ_C_ControlFlag_NoDisplay);
    OBJ_SetControlFlags(o, half | OBJ_C_ControlFlag_NoDisplay | OBJ_C_ControlFlag_AIDisabled);
    if (WOR_tdst_World* w = WOR_gpst_CurrentWorld)
    {
        WOR_World_UnlinkObject(o, w);
        WOR_World_DeactivateObject(o, w);
    }
    AI_DetachPlainFather(o);
}
}  // namespace

OBJ_tdst_GameObject* AI_EvalFunc_OBJDuplicate_C(OBJ_tdst_GameObject* source, const MATH_tdst_Vector* position,
                                                OBJ_tdst_GameObject* worldOf)
{
    WOR_tdst_World* w = WOR_gpst_CurrentWorld;
    if (!source || !w) return nullptr;
    // A source whose animation content was never attached (a template kept
    // off since its load) takes it now, as its first step would: its kit
    // reference and skeleton. Its copy then holds a kit reference of its own
    // and gets its own bones, so that its start finds them and its removal
    // leaves the source's kit alive.
    ANI_AttachAnimation(source, w);
    OBJ_tdst_GameObject* n = OBJ_GameObject_Duplicate(w, source, true, false, position);
    OBJ_SetInitialPosition(n, position);
    OBJ_RestoreInitialMatrix(n);
    // The reset of the copy's collision takes it out of the broad phase: it
    // joins it after the reset, or it never meets anything.
    OBJ_Reinit(n, 13);
    COL_SAP_AddObjectToWorld(n, w);
    if (HasAI(n)) AI_SendStartEvents(n);
    if (worldOf) OBJ_MoveToOwnerWorldOf(n, worldOf);
    return n;
}

int32_t AI_EvalFunc_OBJ_Destroy_C(OBJ_tdst_GameObject* object)
{
    if (!object) return AI_Cl_CompiledDone;
    const int32_t result = object == AI_gpst_CurrentGameObject ? AI_Cl_StopKeepCursor : AI_Cl_CompiledDone;
    if (AI_gul_NbDestroyedObjects < AI_Cul_MaxDestroyedObjects)
        AI_gast_DestroyedObjects[AI_gul_NbDestroyedObjects++] = {object, AI_ObjectToValue(object)};
    if (!Generated(object))
    {
        SwitchOff(object);
        return result;
    }
    if (WOR_tdst_World* w = WOR_gpst_CurrentWorld)
    {
        // The duplication activated and linked it in the current world; only
        // the super world's removal takes it out of those tables, and the
        // object is freed below whichever world is current.
        // Objects riding it (the hero on a pole) stay where they stand.
        WOR_World_DetachChildren(w, object);
        WOR_World_DeactivateObject(object, w);
        WOR_World_UnlinkObject(object, w);
        WOR_World_RemoveObject(w, object);
        COL_SAP_RemoveObject(object, w);
        if (object->pst_World && object->pst_World != w) WOR_World_RemoveObject(object->pst_World, object);
    }
    OBJ_GameObject_Remove(object, false);
    return result;
}

namespace
{
/// object: an address a compiled script holds (compared only); handle: an
/// object word as a script's variable holds it.
bool IsDestroyed(const OBJ_tdst_GameObject* object, uint32_t handle)
{
    for (uint32_t i = 0; i < AI_gul_NbDestroyedObjects; ++i)
    {
        const AI_tdst_DestroyedObject& d = AI_gast_DestroyedObjects[i];
        if ((object && d.pst_Object == object) || (handle && d.ul_Handle == handle)) return true;
    }
    return false;
}
}  // namespace

void AI_ForgetDestroyedAddress(const OBJ_tdst_GameObject* object)
{
    for (uint32_t i = 0; i < AI_gul_NbDestroyedObjects; ++i)
        if (AI_gast_DestroyedObjects[i].pst_Object == object) AI_gast_DestroyedObjects[i].pst_Object = nullptr;
}

int32_t AI_EvalFunc_OBJIsDestroyed_C(OBJ_tdst_GameObject* object)
{
    return IsDestroyed(object, 0) ? 1 : 0;
}

int32_t AI_EvalFunc_OBJIsDestroyedRef_C(uint32_t ref)
{
    if (ref == 1 || ref == 2) return IsDestroyed(AI_WordToObject(ref), 0) ? 1 : 0;
    return IsDestroyed(nullptr, ref) ? 1 : 0;
}

void AI_EvalFunc_OBJReinit_C(OBJ_tdst_GameObject* object, int32_t mode)
{
    if (!object) return;
    OBJ_Reinit(object, mode);
    const uint32_t low = uint32_t(mode) & 0xffu;
    if ((low == 0xfe || low == 0xff) && HasAI(object)) AI_SendStartEvents(object);
}

int32_t AI_EvalFunc_OBJIsInCurrentWorld_C(OBJ_tdst_GameObject* object)
{
    WOR_tdst_World* w = WOR_gpst_CurrentWorld;
    if (!object || !w || !w->st_AllWorldObjects.p_Base) return 0;
    return ARR_PtrValueTable_Find(&w->st_AllWorldObjects, object) ? 1 : 0;
}

void AI_EvalFunc_OBJCopyWorld_C(OBJ_tdst_GameObject* object, OBJ_tdst_GameObject* other)
{
    if (object && other) OBJ_MoveToOwnerWorldOf(object, other);
}

int32_t AI_EvalFunc_OBJSameWorld_C(OBJ_tdst_GameObject* object, OBJ_tdst_GameObject* other)
{
    return object && other && object->pst_World == other->pst_World ? 1 : 0;
}

void AI_EvalFunc_OBJResetWorld_C(OBJ_tdst_GameObject* object)
{
    if (!object) return;
    WOR_tdst_World* super = WOR_gpst_SuperWorld;
    WOR_tdst_World* old = object->pst_World;
    if (!old || old == super || !super) return;
    if (Generated(object))
    {
        Leave(old, object);
        EnterOnce(super, object);
    }
    object->pst_World = super;
}

void AI_EvalFunc_OBJSetWorld_C(OBJ_tdst_GameObject* object, int32_t key)
{
    if (!object) return;
    WOR_tdst_World* old = object->pst_World;
    if (!old || old->ul_OwnKey == uint32_t(key)) return;
    WOR_tdst_World* to = LoadedWorld(uint32_t(key));
    if (!to) return;
    if (old != WOR_gpst_SuperWorld) Leave(old, object);
    if (Generated(object)) EnterOnce(to, object);
    object->pst_World = to;
}

namespace
{
/// Destroys the function object; the current object ends its run (status
/// 6). Destroying the current object from inside a called function is fatal.
AI_tdst_Node* AI_EvalFunc_OBJ_Destroy(AI_tdst_Node* node)
{
    OBJ_tdst_GameObject* object = AI_gpst_FuncGameObject;
    AI_ResetFuncRegisters();
    if (AI_gi_FunctionStackLevel != 0 && object == AI_gpst_CurrentGameObject)
        ERR_ReportFatal(0, "AIfunctions_obj", 344, "AI_gi_FunctionStackLevel == 0 || pst_GO != AI_gpst_CurrentGameObject",
                        "The function [OBJ_Destroy] cannot be use inside a function", nullptr, 1);
    if (!object) return node + 1;
    return AI_EvalFunc_OBJ_Destroy_C(object) == AI_Cl_StopKeepCursor ? AI_Status(AI_Cl_StopKeepCursor) : node + 1;
}

/// 1 when the object word (as the script holds it: a handle, stale once a
/// run-time object is freed, or a main actor) is in the destroyed list.
AI_tdst_Node* AI_EvalFunc_OBJIsDestroyed(AI_tdst_Node* node)
{
    AI_ResetFuncRegisters();
    alignas(8) uint8_t v[AI_Cul_TakeBufferSize];
    const AI_tdst_StackDesc d = AI_TakeDesc();
    std::memcpy(v, d.p_Value, 4);  // the word as held: the object copy would turn a stale handle into null
    AI_PushInt(AI_EvalFunc_OBJIsDestroyedRef_C(uint32_t(AI_Word(v))));
    return node + 1;
}

OBJ_tdst_GameObject* Duplicate(OBJ_tdst_GameObject* o, const MATH_tdst_Vector* position, OBJ_tdst_GameObject* worldOf)
{
    return AI_EvalFunc_OBJDuplicate_C(o, position, worldOf);
}

const AI_tdst_FunctionRow kObjcreateRows[] = {
    AI_ROW(0x1fa7, OBJDuplicate, AI_ObjHandler<Duplicate>),
    AI_ROW(0x1fb1, OBJ_Destroy, AI_EvalFunc_OBJ_Destroy),
    AI_ROW(0x1fb2, OBJReinit, AI_ObjHandler<AI_EvalFunc_OBJReinit_C>),
    AI_ROW(0x1fe0, OBJIsInCurrentWorld, AI_ObjHandler<AI_EvalFunc_OBJIsInCurrentWorld_C>),
    AI_ROW(0x1ff3, OBJIsDestroyed, AI_EvalFunc_OBJIsDestroyed),
    AI_ROW(0x211b, OBJCopyWorld, AI_ObjHandler<AI_EvalFunc_OBJCopyWorld_C>),
    AI_ROW(0x211c, OBJSameWorld, AI_ObjHandler<AI_EvalFunc_OBJSameWorld_C>),
    AI_ROW(0x2121, OBJResetWorld, AI_ObjHandler<AI_EvalFunc_OBJResetWorld_C>),
    AI_ROW(0x2123, OBJSetWorld, AI_ObjHandler<AI_EvalFunc_OBJSetWorld_C>),
};
}  // namespace

extern const AI_tdst_FunctionTable AI_gst_ObjCreateFunctions{"AIFobjcreate.cpp", kObjcreateRows, sizeof kObjcreateRows / sizeof kObjcreateRows[0]};
