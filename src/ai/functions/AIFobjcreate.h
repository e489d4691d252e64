#pragma once
// C implementations of the object creation, destruction and world membership
// functions that compiled scripts call, and the list of objects destroyed
// since the engine call began.
//
// Objects created at run time (identity 0x20000) are freed when destroyed and
// change world tables when they change world; loaded objects are only
// switched off.

#include <cstdint>

#include "sdk/MATHs/MATHvector.h"

struct OBJ_tdst_GameObject;

constexpr uint32_t AI_Cul_MaxDestroyedObjects = 200;
/// One destroyed object: its address (what compiled scripts compare; null
/// once a new object is created there) and its handle (what scripts' variables
/// hold; an object created at run time is freed by its destruction, and its
/// handle goes stale with it). Entries are only compared, never followed.
struct AI_tdst_DestroyedObject
{
    const OBJ_tdst_GameObject* pst_Object;
    uint32_t ul_Handle;
};
/// The objects destroyed since the last reset, in order. Destroys past 200
/// are not recorded.
extern AI_tdst_DestroyedObject AI_gast_DestroyedObjects[AI_Cul_MaxDestroyedObjects];
extern uint32_t AI_gul_NbDestroyedObjects;
/// Empties the list (once per engine call).
void AI_ResetDestroyedObjects();

/// A copy of source at position in the current world, reinitialised, sent
/// events 5, 4 when it has AI, then owned by worldOf's world. Null without a
/// source or a current world.
OBJ_tdst_GameObject* AI_EvalFunc_OBJDuplicate_C(OBJ_tdst_GameObject* source, const MATH_tdst_Vector* position,
                                                OBJ_tdst_GameObject* worldOf);
/// Destroys the object; answers 6 when it was the current object, else 1000.
int32_t AI_EvalFunc_OBJ_Destroy_C(OBJ_tdst_GameObject* object);
/// 1 when the object at this address is in the destroyed list: a loaded
/// object switched off, or one created at run time and freed since (the
/// address is only compared, and no handle is made for it). An object
/// created since at a freed one's address is not taken for it. Compiled
/// scripts that hold the object in a variable ask with its reference
/// instead (AI_EvalFunc_OBJIsDestroyedRef_C): a freed object's reference
/// is stale and reads as no object.
int32_t AI_EvalFunc_OBJIsDestroyed_C(OBJ_tdst_GameObject* object);
/// 1 when the reference (an object word as a variable holds it: a handle,
/// stale once a run-time object is freed, or main actor 1 or 2) names an
/// object in the destroyed list.
int32_t AI_EvalFunc_OBJIsDestroyedRef_C(uint32_t ref);
/// A new object at this address: a destroyed object freed there is no
/// longer the one the address names (called for every object created).
void AI_ForgetDestroyedAddress(const OBJ_tdst_GameObject* object);
void AI_EvalFunc_OBJReinit_C(OBJ_tdst_GameObject* object, int32_t mode);
int32_t AI_EvalFunc_OBJIsInCurrentWorld_C(OBJ_tdst_GameObject* object);
void AI_EvalFunc_OBJCopyWorld_C(OBJ_tdst_GameObject* object, OBJ_tdst_GameObject* other);
int32_t AI_EvalFunc_OBJSameWorld_C(OBJ_tdst_GameObject* object, OBJ_tdst_GameObject* other);
void AI_EvalFunc_OBJResetWorld_C(OBJ_tdst_GameObject* object);
/// Moves the object into the loaded world of the content key (entering its
/// object table when created at run time); an unloaded key changes nothing.
void AI_EvalFunc_OBJSetWorld_C(OBJ_tdst_GameObject* object, int32_t key);
