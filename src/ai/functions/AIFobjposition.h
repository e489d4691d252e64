#pragma once
// C implementations of the object position and movement functions that
// compiled scripts call, and the helpers the orientation and hierarchy
// functions share with them. The object comes first; vectors go by pointer
// and getters write an out vector.
//
// While the event pass runs, a move or turn given by a script called from an
// event is a motion per whole event: it is scaled in place by the part of
// the running event this pass covers.

#include <cstdint>
#include <cstring>

#include "ai/AIstack.h"
#include "sdk/MATHs/MATHmatrix.h"

struct OBJ_tdst_GameObject;

/// The handler of a move or turn whose vector argument is scaled where it
/// lives, so that a variable given as the argument holds the scaled vector.
template <void (*Fn)(OBJ_tdst_GameObject*, MATH_tdst_Vector*)>
AI_tdst_Node* AI_VectorInPlaceHandler(AI_tdst_Node* node)
{
    OBJ_tdst_GameObject* object = AI_gpst_FuncGameObject;
    AI_ResetFuncRegisters();
    const AI_tdst_StackDesc d = AI_TakeDesc();
    if (d.w_Type != AI_Cw_RowVector) AI_FatalTypeRow();
    MATH_tdst_Vector v;
    std::memcpy(&v, d.p_Value, sizeof v);
    Fn(object, &v);
    std::memcpy(d.p_Value, &v, sizeof v);
    return node + 1;
}

/// The value form of a getter that writes an out vector.
template <void (*Fn)(OBJ_tdst_GameObject*, MATH_tdst_Vector*)>
MATH_tdst_Vector AI_OutVector(OBJ_tdst_GameObject* object)
{
    MATH_tdst_Vector v{};
    Fn(object, &v);
    return v;
}

/// The event-pass factor (1 outside the event pass or for an event without length).
float AI_EventPassFactor();
/// Brings an attached object's global matrix up to date from its father chain.
void AI_ChainUpdate(OBJ_tdst_GameObject* object);
/// Recomputes an attached object's local matrix from its global one.
void AI_KeepLink(OBJ_tdst_GameObject* object);
/// World matrix of an object, bones through their skeleton owner (the bone's
/// own global matrix is left as it is).
void AI_ObjectWorldMatrix(OBJ_tdst_GameObject* object, MATH_tdst_Matrix* out);

void AI_EvalFunc_OBJMove_C(OBJ_tdst_GameObject* object, MATH_tdst_Vector* move);
void AI_EvalFunc_OBJMoveLocal_C(OBJ_tdst_GameObject* object, MATH_tdst_Vector* move);
void AI_EvalFunc_OBJGetPos_C(OBJ_tdst_GameObject* object, MATH_tdst_Vector* out);
void AI_EvalFunc_OBJSetPos_C(OBJ_tdst_GameObject* object, const MATH_tdst_Vector* position);
void AI_EvalFunc_OBJGetInitPos_C(OBJ_tdst_GameObject* object, MATH_tdst_Vector* out);
/// Nothing when source is null.
void AI_EvalFunc_OBJCopyPos_C(OBJ_tdst_GameObject* object, OBJ_tdst_GameObject* source);
void AI_EvalFunc_OBJCopyMatrix_C(OBJ_tdst_GameObject* object, OBJ_tdst_GameObject* source);
float AI_EvalFunc_OBJDistSqr_C(OBJ_tdst_GameObject* object, OBJ_tdst_GameObject* other);
float AI_EvalFunc_OBJDistSqrXY_C(OBJ_tdst_GameObject* object, OBJ_tdst_GameObject* other);
/// The distance to point when it lies within maximum and strictly inside the
/// sight cone of cosine threshold (horizontal: z ignored); else 0.
float AI_EvalFunc_OBJDistInSightCone_C(OBJ_tdst_GameObject* object, const MATH_tdst_Vector* point, float threshold,
                                       float maximum, int32_t horizontal);
