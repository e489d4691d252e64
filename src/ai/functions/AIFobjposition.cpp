// Object position and movement functions: reading an object's place (bones
// through their skeleton), setting, copying and moving it, distances and a
// sight-cone test. An attached object keeps its father: functions that change
// its global matrix recompute the local one from it.

#include "ai/functions/AIFobjposition.h"

#include <cstring>

#include "ai/AIhandler.h"
#include "ai/functions/AIfunctions.h"
#include "anim/ANIplayer.h"
#include "anim/EVEplay.h"
#include "collision/DYNdynamics.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/OBJects/OBJhierarchy.h"
#include "engine/OBJects/OBJsubrecords.h"
#include "engine/WORld/WORportal.h"

namespace
{
/// Dynamics flag: the position was changed by a script since the last step.
constexpr uint32_t kDynMovedByScript = 0x800000;

// Reads, sets and moves the place of objects for scripts, and provides the matrix helpers that the
// orientation functions also use. The global matrix holds the place in the world, the local one
// the place relative to the father. AI_ChainUpdate goes from local to global, AI_KeepLink from
// global to local, and an edit of the global matrix belongs between the two. Several of the
// functions that change a place also flag the object's dynamics record, so that the change is
// known there.
bool Attached(const OBJ_tdst_GameObject* o)
{
    return o->ul_IdentityFlags & OBJ_C_IdentityFlag_Hierarchy;
}

// Does nothing unless the object has the dynamics flag, a base record and a dynamics record.
void MarkMoved(OBJ_tdst_GameObject* o)
{
    if ((o->ul_IdentityFlags & OBJ_C_IdentityFlag_Dyna) && o->pst_Base && o->pst_Base->pst_Dynamics)
        o->pst_Base->pst_Dynamics->ul_Flags |= kDynMovedByScript;
}

void ApplyPlayersNow(OBJ_tdst_GameObject* o)
{
    if (o->ul_IdentityFlags & OBJ_C_IdentityFlag_ExtraMatrix) ANI_ApplyActionPlayersNow(o, 3);
}

/// 0 when either object is missing.
float DistSqr(const OBJ_tdst_GameObject* a, const OBJ_tdst_GameObject* b, bool withZ)
{
    if (!a || !b) return 0.0f;
    const float dx = b->pst_Matrices->T.x - a->pst_Matrices->T.x;
    const float dy = b->pst_Matrices->T.y - a->pst_Matrices->T.y;
    // From (0, 0, 0) to (3, 4, 12) the result is 169 with z and 25 without. Both global matrices
    // are read as they stand, with no chain update.
    const float dz = withZ ? b->pst_Matrices->T.z - a->pst_Matrices->T.z : 0.0f;
    return dx * dx + dy * dy + dz * dz;
}
}  // namespace

// The share of the current event that this pass covers, used to scale moves and turns: 0.1 s
// consumed of a 0.5 s event gives 0.2. Outside the world pass, without an event or with a zero
// duration the factor is 1, which also keeps the division away from zero.
float AI_EventPassFactor()
{
    const EVE_tdst_Event* e = EVE_gpst_CurrentEvent;
    if (!EVE_gb_WorldPass || !e || !e->uw_Duration) return 1.0f;
    return EVE_gf_EventConsumed / (float(e->uw_Duration) / EVE_Cf_UnitsPerSecond);
}

// Call it before editing the global matrix; called afterwards it would replace the edit with the
// value derived from the local matrix.
void AI_ChainUpdate(OBJ_tdst_GameObject* object)
{
    if (Attached(object)) OBJ_ComputeGlobalMatrix(object);
}

// Call it after the edit. Without it the local matrix keeps the old place, and the next chain
// update brings the object back there.
void AI_KeepLink(OBJ_tdst_GameObject* object)
{
    if (Attached(object)) OBJ_ComputeLocalMatrix(object);
}

void AI_ObjectWorldMatrix(OBJ_tdst_GameObject* object, MATH_tdst_Matrix* out)
{
    if (!(object->ul_IdentityFlags & OBJ_C_IdentityFlag_Bone))
    {
        OBJ_ComputeGlobalMatrix(object);
        MATH_CopyMatrix(out, object->pst_Matrices);
        return;
    }
    // A bone with no skeleton owner has no chain to compose, so its global matrix is copied as it
    // stands.
    OBJ_tdst_GameObject* owner = ANI_GetBoneOwner(object);
    if (!owner)
    {
        MATH_CopyMatrix(out, object->pst_Matrices);
        return;
    }
    MATH_SetIdentityMatrix(out);
    // Climbs from the bone to the owner, leaving the owner out, and multiplies the child's matrix
    // first. For a bone B under A the result is local(B) * local(A) * global(owner). A link
    // without a local matrix is skipped, and the bone's own global matrix is not changed.
    for (OBJ_tdst_GameObject* o = object; o && o != owner; o = OBJ_GetFather(o))
        if (const MATH_tdst_Matrix* local = OBJ_GetLocalMatrix(o)) MATH_MulMatrixMatrix(out, out, local);
    MATH_MulMatrixMatrix(out, out, owner->pst_Matrices);
}

void AI_EvalFunc_OBJMove_C(OBJ_tdst_GameObject* object, MATH_tdst_Vector* move)
{
    if (!object) return;
    // The scaled move stays in the caller's vector, which is why the table uses the in-place
    // handler for this function and OBJMoveLocal.
    MATH_ScaleEqualVector(move, AI_EventPassFactor());
    MATH_AddVector(&object->pst_Matrices->T, &object->pst_Matrices->T, move);
    MarkMoved(object);
}

void AI_EvalFunc_OBJMoveLocal_C(OBJ_tdst_GameObject* object, MATH_tdst_Vector* move)
{
    if (!object) return;
    MATH_ScaleEqualVector(move, AI_EventPassFactor());
    MATH_tdst_Matrix* m = object->pst_Matrices;
    MATH_tdst_Vector t;
    // Expresses the position in the object's own axes, adds the move there and rotates the sum
    // back. Take side (0, 1, 0), row J (-1, 0, 0) and position (5, 0, 0): it becomes (0, -5, 0), a
    // move of (1, 0, 0) makes it (1, -5, 0), and rotating back gives (5, 1, 0), one unit along the
    // side.
    MATH_InverseTransformVector(&t, m, &m->T);
    MATH_AddVector(&t, &t, move);
    MATH_ApplyRotation(&m->T, m, &t);
    MarkMoved(object);
}

void AI_EvalFunc_OBJGetPos_C(OBJ_tdst_GameObject* object, MATH_tdst_Vector* out)
{
    if (!object)
    {
        *out = MATH_tdst_Vector{0, 0, 0};
        return;
    }
    MATH_tdst_Matrix m;
    AI_ObjectWorldMatrix(object, &m);
    *out = m.T;
}

void AI_EvalFunc_OBJSetPos_C(OBJ_tdst_GameObject* object, const MATH_tdst_Vector* position)
{
    if (!object) return;
    // Placing the first main actor directly also clears the current portal; moving other objects
    // leaves it as it is.
    if (object == AI_gpst_MainActors[0]) WOR_gpst_CurrentPortal = nullptr;
    AI_ChainUpdate(object);
    OBJ_SetPosition(object, position);
    AI_KeepLink(object);
    // During the world pass the action players are not applied from here.
    if (!EVE_gb_WorldPass) ApplyPlayersNow(object);
    MarkMoved(object);
}

void AI_EvalFunc_OBJGetInitPos_C(OBJ_tdst_GameObject* object, MATH_tdst_Vector* out)
{
    *out = object ? *OBJ_GetInitialPositionPtr(object) : MATH_tdst_Vector{0, 0, 0};
}

// Sets the global translation, then derives the local matrix, so an attached object takes the
// source's place without losing its father.
void AI_EvalFunc_OBJCopyPos_C(OBJ_tdst_GameObject* object, OBJ_tdst_GameObject* source)
{
    if (!object || !source) return;
    if (Attached(object)) OBJ_ComputeGlobalMatrix(source);
    OBJ_SetPosition(object, &source->pst_Matrices->T);
    AI_KeepLink(object);
    ApplyPlayersNow(object);
}

// Takes over the source's whole global matrix, axes as well as place, where OBJCopyPos takes the
// translation alone.
void AI_EvalFunc_OBJCopyMatrix_C(OBJ_tdst_GameObject* object, OBJ_tdst_GameObject* source)
{
    if (!object || !source) return;
    if (Attached(object)) OBJ_ComputeGlobalMatrix(source);
    OBJ_SetGlobalMatrix(object, source->pst_Matrices);
    AI_KeepLink(object);
    ApplyPlayersNow(object);
    MarkMoved(object);
}

float AI_EvalFunc_OBJDistSqr_C(OBJ_tdst_GameObject* object, OBJ_tdst_GameObject* other)
{
    return DistSqr(object, other, true);
}

float AI_EvalFunc_OBJDistSqrXY_C(OBJ_tdst_GameObject* object, OBJ_tdst_GameObject* other)
{
    return DistSqr(object, other, false);
}

// The threshold is compared with the cosine of the angle between sight and point. With sight (0,
// -1, 0), the object at the origin, the point (3, -4, 0) and threshold 0.5, the cosine is 0.8 and
// the answer is 5. A maximum of 4 would give 0, while one of exactly 5 still passes.
float AI_EvalFunc_OBJDistInSightCone_C(OBJ_tdst_GameObject* object, const MATH_tdst_Vector* point, float threshold,
                                       float maximum, int32_t horizontal)
{
    if (!object) return 0.0f;
    MATH_tdst_Vector d;
    MATH_SubVector(&d, point, &object->pst_Matrices->T);
    if (horizontal) d.z = 0.0f;
    // Taken before the vector is normalised in place, because this length is the answer. With
    // horizontal set it is the distance in the xy plane.
    const float distance = MATH_f_NormVector(&d);
    if (distance > maximum) return 0.0f;
    MATH_NormalizeVectorOrZero(&d, &d);
    MATH_tdst_Vector s;
    OBJ_GetSight(object, &s);
    if (horizontal)
    {
        s.z = 0.0f;
        // Dropping z shortens a tilted sight, so it is brought back to unit length to keep the dot
        // product a cosine.
        MATH_NormalizeVectorOrZero(&s, &s);
    }
    return MATH_f_DotProduct(&s, &d) > threshold ? distance : 0.0f;
}

namespace
{
// Adds the null test, so a script call without an object does nothing.
void RestoreInitialMatrix(OBJ_tdst_GameObject* o)
{
    if (o) OBJ_RestoreInitialMatrix(o);
}

const AI_tdst_FunctionRow kObjpositionRows[] = {
    AI_ROW(0x1fa4, OBJMove, AI_VectorInPlaceHandler<AI_EvalFunc_OBJMove_C>),
    AI_ROW(0x1fa5, OBJGetPos, AI_ObjHandler<AI_OutVector<AI_EvalFunc_OBJGetPos_C>>),
    AI_ROW(0x1fa6, OBJSetPos, AI_ObjHandler<AI_EvalFunc_OBJSetPos_C>),
    AI_ROW(0x1fb8, OBJGetInitPos, AI_ObjHandler<AI_OutVector<AI_EvalFunc_OBJGetInitPos_C>>),
    AI_ROW(0x1fda, OBJCopyPos, AI_ObjHandler<AI_EvalFunc_OBJCopyPos_C>),
    AI_ROW(0x1fdb, OBJCopyMatrix, AI_ObjHandler<AI_EvalFunc_OBJCopyMatrix_C>),
    AI_ROW(0x1fe5, OBJDistInSightCone, AI_ObjHandler<AI_EvalFunc_OBJDistInSightCone_C>),
    AI_ROW(0x1fe8, OBJDistSqr, AI_ObjHandler<AI_EvalFunc_OBJDistSqr_C>),
    AI_ROW(0x1fea, OBJDistSqrXY, AI_ObjHandler<AI_EvalFunc_OBJDistSqrXY_C>),
    AI_ROW(0x1fec, OBJRestoreInitialMatrix, AI_ObjHandler<RestoreInitialMatrix>),
    AI_ROW(0x1ff4, OBJMoveLocal, AI_VectorInPlaceHandler<AI_EvalFunc_OBJMoveLocal_C>),
};
}  // namespace

// extern makes the const table reachable from other source files, and the row count follows the
// array.
extern const AI_tdst_FunctionTable AI_gst_ObjPositionFunctions{"AIFobjposition.cpp", kObjpositionRows,
                                                              sizeof kObjpositionRows / sizeof kObjpositionRows[0]};
