// Object orientation, rotation and scale functions. Axes: side = row I,
// sight = row J negated, up = row K. An object with an extra matrix turns it
// with its global matrix.

#include "ai/functions/AIFobjorient.h"

#include <cstring>

#include "ai/AIhandler.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIfunctions.h"
#include "anim/ANIplayer.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/OBJects/OBJhierarchy.h"

namespace
{
// Turns, aims and scales objects for compiled scripts and reads their axes back. The turns and the
// sight and up setters share one path: bring the global matrix up to date through the father
// chain, edit it, then derive the local matrix from it again. That order matters, since an update
// after the edit would overwrite it and a missing last step would let the next update undo it.
// OBJSetLocalMatrix works the other way round, writing the local matrix and computing the global
// one from it. The row table at the end ties script function ids to these functions.
typedef void (*tdpfn_Turn)(MATH_tdst_Matrix* m, float angle);

// Tells just that the hierarchy flag is set. Code that goes on to fetch the local matrix still
// tests the pointer for null.
bool Attached(const OBJ_tdst_GameObject* o)
{
    return o->ul_IdentityFlags & OBJ_C_IdentityFlag_Hierarchy;
}

/// Keeps an attached object's local translation across a change of its
/// global matrix: saved and chain-updated at construction, link kept and
/// translation written back by Finish.
class KeepLocalPlace
{
public:
    // With chainUpdate false the global matrix is recomputed for any object, attached or not; with
    // true, for an attached one alone.
    explicit KeepLocalPlace(OBJ_tdst_GameObject* o, bool chainUpdate = true) : m_Object(o)
    {
        // The translation is read before the global matrix is recomputed and edited, so Finish can
        // put back these exact values. An object without a father or without a local matrix saves
        // nothing.
        MATH_tdst_Matrix* local = Attached(o) ? OBJ_GetLocalMatrix(o) : nullptr;
        if (local) m_Saved = local->T;
        m_Has = local != nullptr;
        if (chainUpdate)
            AI_ChainUpdate(o);
        else
            OBJ_ComputeGlobalMatrix(o);
    }
    // Must be called after the last edit of the global matrix; the destructor does not do it.
    void Finish()
    {
        // Deriving the local matrix replaces its translation too, and the trip through the
        // father's matrix can bring rounding differences. Writing the saved one back afterwards
        // stops repeated turns from making the object creep on its father.
        AI_KeepLink(m_Object);
        if (m_Has) OBJ_GetLocalMatrix(m_Object)->T = m_Saved;
    }

private:
    OBJ_tdst_GameObject* m_Object;
    MATH_tdst_Vector m_Saved{};
    // Also guards Finish, which fetches the local matrix again without testing it for null.
    bool m_Has = false;
};

// Edits the matrices as they stand: the caller does the chain update before and the link update
// after.
void TurnBoth(OBJ_tdst_GameObject* o, tdpfn_Turn turn, float angle)
{
    turn(o->pst_Matrices, angle);
    if (MATH_tdst_Matrix* extra = OBJ_GetExtraMatrix(o)) turn(extra, angle);
}

/// Turns about three axes (x, y, z) by the scaled, non-zero components.
void TurnThree(OBJ_tdst_GameObject* o, MATH_tdst_Vector* angles, const tdpfn_Turn turns[3], bool ownAxes)
{
    // The scaled angles stay in the caller's vector. With a pass factor of 0.25, (0.4, 0, 0.8)
    // becomes (0.1, 0, 0.2), and the object turns 0.1 about x, then 0.2 about z.
    MATH_ScaleEqualVector(angles, AI_EventPassFactor());
    const float a[3] = {angles->x, angles->y, angles->z};
    if (ownAxes)
    {
        // Own-axes turns leave the local translation alone, hence the saved place. The space turns
        // below take whatever translation AI_KeepLink derives.
        KeepLocalPlace keep(o);
        for (int i = 0; i < 3; ++i)
            if (a[i] != 0.0f) TurnBoth(o, turns[i], a[i]);
        keep.Finish();
        return;
    }
    AI_ChainUpdate(o);
    for (int i = 0; i < 3; ++i)
        if (a[i] != 0.0f) TurnBoth(o, turns[i], a[i]);
    AI_KeepLink(o);
}

// Single-axis form of TurnThree. A zero angle returns before any matrix is touched, so it does not
// even cause a chain update, which TurnThree does in every case.
void TurnOne(OBJ_tdst_GameObject* o, float angle, tdpfn_Turn turn, bool ownAxes)
{
    if (angle == 0.0f) return;
    angle *= AI_EventPassFactor();
    // Tested again because the pass factor itself can be 0, when the event has consumed no time in
    // this pass.
    if (angle == 0.0f) return;
    if (ownAxes)
    {
        KeepLocalPlace keep(o);
        TurnBoth(o, turn, angle);
        keep.Finish();
        return;
    }
    AI_ChainUpdate(o);
    TurnBoth(o, turn, angle);
    AI_KeepLink(o);
}

// Entry i goes with component i of the angles: x, y, z.
const tdpfn_Turn kOwnTurns[3] = {MATH_RotateMatrixX, MATH_RotateMatrixY, MATH_RotateMatrixLocalZ};
// Mind the names of the z entries: the plain MATH_RotateMatrixZ belongs to the space turns, and
// the own-axis one is MATH_RotateMatrixLocalZ.
const tdpfn_Turn kSpaceTurns[3] = {MATH_RotateMatrixWorldX, MATH_RotateMatrixWorldY, MATH_RotateMatrixZ};

// Has an effect just for objects with the extra-matrix flag. The sight and up setters and
// OBJLookAt end with it; the turns do not.
void ApplyPlayersNow(OBJ_tdst_GameObject* o)
{
    if (o->ul_IdentityFlags & OBJ_C_IdentityFlag_ExtraMatrix) ANI_ApplyActionPlayersNow(o, 3);
}

// Common frame of the sight and up setters. set edits the global matrix between the saving of the
// local place and Finish; the action players run last, when the global and local matrices agree
// again.
template <typename Fn>
void Orient(OBJ_tdst_GameObject* o, Fn set)
{
    KeepLocalPlace keep(o);
    set();
    keep.Finish();
    ApplyPlayersNow(o);
}
}  // namespace

void AI_EvalFunc_OBJRotateLocal_C(OBJ_tdst_GameObject* object, MATH_tdst_Vector* angles)
{
    TurnThree(object, angles, kOwnTurns, true);
}
void AI_EvalFunc_OBJRotateX_C(OBJ_tdst_GameObject* object, float angle)
{
    TurnOne(object, angle, kOwnTurns[0], true);
}
void AI_EvalFunc_OBJRotateY_C(OBJ_tdst_GameObject* object, float angle)
{
    TurnOne(object, angle, kOwnTurns[1], true);
}
void AI_EvalFunc_OBJRotateLocalZ_C(OBJ_tdst_GameObject* object, float angle)
{
    TurnOne(object, angle, kOwnTurns[2], true);
}
void AI_EvalFunc_OBJRotateWorld_C(OBJ_tdst_GameObject* object, MATH_tdst_Vector* angles)
{
    TurnThree(object, angles, kSpaceTurns, false);
}
void AI_EvalFunc_OBJRotateWorldX_C(OBJ_tdst_GameObject* object, float angle)
{
    TurnOne(object, angle, kSpaceTurns[0], false);
}
void AI_EvalFunc_OBJRotateWorldY_C(OBJ_tdst_GameObject* object, float angle)
{
    TurnOne(object, angle, kSpaceTurns[1], false);
}
void AI_EvalFunc_OBJRotateZ_C(OBJ_tdst_GameObject* object, float angle)
{
    TurnOne(object, angle, kSpaceTurns[2], false);
}

// Unlike the other turns, this one ignores the event-pass factor and does not restore the saved
// local translation, so AI_KeepLink derives it.
void AI_EvalFunc_OBJRotateAxis_C(OBJ_tdst_GameObject* object, const MATH_tdst_Vector* axis, float angle)
{
    AI_ChainUpdate(object);
    MATH_tdst_Matrix r;
    MATH_MakeRotationAxisAngle(&r, axis, angle, nullptr, true);
    MATH_tdst_Matrix* g = object->pst_Matrices;
    // The product also transforms the translation row. Saving it and putting it back makes the
    // object turn on the spot instead of swinging about the origin; the extra matrix gets the same
    // treatment with its own translation.
    const MATH_tdst_Vector t = g->T;
    // The rotation is the left factor, so it acts before the object's matrix, which is what makes
    // the axis count in the object's own axes.
    MATH_MulMatrixMatrix(g, &r, g);
    g->T = t;
    if (MATH_tdst_Matrix* extra = OBJ_GetExtraMatrix(object))
    {
        const MATH_tdst_Vector et = extra->T;
        MATH_MulMatrixMatrix(extra, &r, extra);
        extra->T = et;
    }
    AI_KeepLink(object);
}

// The lambda captures its arguments by reference, which holds because Orient calls it before
// returning. The three setters below do the same.
void AI_EvalFunc_OBJSetSight_C(OBJ_tdst_GameObject* object, const MATH_tdst_Vector* sight)
{
    Orient(object, [&] { OBJ_SetSight(object, sight); });
}
void AI_EvalFunc_OBJSetSightUp_C(OBJ_tdst_GameObject* object, const MATH_tdst_Vector* sight, const MATH_tdst_Vector* up)
{
    Orient(object, [&] { OBJ_SetSightAndUp(object, sight, up); });
}
void AI_EvalFunc_OBJSetUp_C(OBJ_tdst_GameObject* object, const MATH_tdst_Vector* up)
{
    Orient(object, [&] { OBJ_SetUp(object, up); });
}
void AI_EvalFunc_OBJSetUpSight_C(OBJ_tdst_GameObject* object, const MATH_tdst_Vector* up, const MATH_tdst_Vector* sight)
{
    Orient(object, [&] { OBJ_SetUpAndSight(object, up, sight); });
}

void AI_EvalFunc_OBJLookAt_C(OBJ_tdst_GameObject* object, OBJ_tdst_GameObject* other)
{
    if (!other) return;
    MATH_tdst_Vector sight;
    // The sight is the difference of the two global translations as they stand, taken before
    // KeepLocalPlace recomputes the object's matrix. From (1, 2, 0) to (4, 2, 0) it is (3, 0, 0),
    // passed on without being normalised here.
    MATH_SubVector(&sight, &other->pst_Matrices->T, &object->pst_Matrices->T);
    const MATH_tdst_Vector up{0.0f, 0.0f, 1.0f};
    // False asks for a full recomputation of the global matrix even when the object has no father.
    KeepLocalPlace keep(object, false);
    OBJ_SetSightAndUp(object, &sight, &up);
    keep.Finish();
    ApplyPlayersNow(object);
}

void AI_EvalFunc_OBJGetSight_C(OBJ_tdst_GameObject* object, MATH_tdst_Vector* out)
{
    MATH_tdst_Matrix m;
    AI_ObjectWorldMatrix(object, &m);
    // Row J points backwards, so an unrotated object with J = (0, 1, 0) has the sight (0, -1, 0).
    MATH_NegVector(out, &m.J);
}

// Reads row K of the object's own global matrix after the chain update. Bones are not composed
// through their skeleton owner here, as OBJGetSight does.
void AI_EvalFunc_OBJGetUp_C(OBJ_tdst_GameObject* object, MATH_tdst_Vector* out)
{
    AI_ChainUpdate(object);
    OBJ_GetZAxis(object, out);
}

void AI_EvalFunc_OBJGetSide_C(OBJ_tdst_GameObject* object, MATH_tdst_Vector* out)
{
    AI_ChainUpdate(object);
    OBJ_GetXAxis(object, out);
}

void AI_EvalFunc_OBJGetInitSight_C(OBJ_tdst_GameObject* object, MATH_tdst_Vector* out)
{
    AI_ChainUpdate(object);
    if (object->ul_IdentityFlags & OBJ_C_IdentityFlag_HasInitialPos)
        OBJ_GetInitialSight(object, out);
    else
        OBJ_GetSight(object, out);
}

void AI_EvalFunc_OBJSetLocalMatrix_C(OBJ_tdst_GameObject* object, const MATH_tdst_Vector* position,
                                     const MATH_tdst_Vector* side, const MATH_tdst_Vector* sight,
                                     const MATH_tdst_Vector* up)
{
    // Without a local matrix nothing is written, not even the global translation.
    MATH_tdst_Matrix* local = Attached(object) ? OBJ_GetLocalMatrix(object) : nullptr;
    if (!local) return;
    local->T = *position;
    local->I = *side;
    // The script gives a sight, the matrix stores its opposite, hence the negation. The identity
    // test below therefore looks for sight (0, -1, 0), which gives J = (0, 1, 0).
    MATH_NegVector(&local->J, sight);
    local->K = *up;
    // The type flags without MATH_UpdateMatrixType, which would orthonormalise
    // the axes: the script's vectors are used as given.
    const bool identity = side->x == 1.0f && side->y == 0.0f && side->z == 0.0f && sight->x == 0.0f &&
                          sight->y == -1.0f && sight->z == 0.0f && up->x == 0.0f && up->y == 0.0f && up->z == 1.0f;
    // Both flags are cleared first so that bits from the earlier contents do not outlive the new
    // axes. Translation is then always set, and rotation unless the axes are exactly the identity;
    // the comparison has no tolerance.
    local->lType &= ~(MATH_Cul_TypeScale | MATH_Cul_TypeRotation);
    local->lType |= MATH_Cul_TypeTranslation | (identity ? 0u : MATH_Cul_TypeRotation);
    local->Sx = local->Sy = local->Sz = 0.0f;
    // Here the local matrix is the source, so the global one is computed from it. Calling
    // AI_KeepLink instead would overwrite the new local matrix with one derived from the old
    // global matrix.
    OBJ_ComputeGlobalMatrix(object);
    if (MATH_tdst_Matrix* extra = OBJ_GetExtraMatrix(object)) MATH_CopyMatrix(extra, local);
}

namespace
{
void SetScale(OBJ_tdst_GameObject* o, const MATH_tdst_Vector* s)
{
    OBJ_SetScale(o, s);
}
// Reads the global matrix as it stands, without a chain update first.
MATH_tdst_Vector GetScale(OBJ_tdst_GameObject* o)
{
    MATH_tdst_Vector s;
    MATH_GetMatrixScale(&s, o->pst_Matrices);
    return s;
}
// The chain update comes first so the scale goes onto a current global matrix; AI_KeepLink then
// carries it into the local one, or the next chain update would drop it.
void SetUniformScale(OBJ_tdst_GameObject* o, float s)
{
    AI_ChainUpdate(o);
    OBJ_SetUniformScale(o, s);
    AI_KeepLink(o);
}
// The largest of the three axis scales: (1, 2, 0.5) gives 2.
float GetMaxScale(OBJ_tdst_GameObject* o)
{
    const MATH_tdst_Vector s = GetScale(o);
    return MATH_f_Max3(s.x, s.y, s.z);
}

/// The local matrix of an attached object; null otherwise.
const MATH_tdst_Matrix* Local(OBJ_tdst_GameObject* o)
{
    return Attached(o) ? OBJ_GetLocalMatrix(o) : nullptr;
}
// The zero vector also stands for an object that is not attached, so a script cannot tell that
// from a place exactly at the father's origin.
MATH_tdst_Vector GetLocalPos(OBJ_tdst_GameObject* o)
{
    const MATH_tdst_Matrix* l = Local(o);
    return l ? l->T : MATH_tdst_Vector{};
}
// Negates row J like OBJGetSight, but keeps its stored length, whereas the side and up getters
// below return normalised axes.
MATH_tdst_Vector GetLocalSight(OBJ_tdst_GameObject* o)
{
    MATH_tdst_Vector v{};
    if (const MATH_tdst_Matrix* l = Local(o)) MATH_NegVector(&v, &l->J);
    return v;
}
MATH_tdst_Vector UnitAxis(const MATH_tdst_Vector& axis)
{
    MATH_tdst_Vector v;
    MATH_NormalizeVectorOrZero(&v, &axis);
    return v;
}
MATH_tdst_Vector GetLocalSide(OBJ_tdst_GameObject* o)
{
    const MATH_tdst_Matrix* l = Local(o);
    return l ? UnitAxis(l->I) : MATH_tdst_Vector{};
}
MATH_tdst_Vector GetLocalUp(OBJ_tdst_GameObject* o)
{
    const MATH_tdst_Matrix* l = Local(o);
    return l ? UnitAxis(l->K) : MATH_tdst_Vector{};
}

// The two three-axis turns use the in-place handler because they write the scaled angles back into
// their vector. Getters that fill an out parameter are wrapped in AI_OutVector; the local getters
// return by value and need no wrapper.
const AI_tdst_FunctionRow kObjorientRows[] = {
    AI_ROW(0x1fa8, OBJRotateLocal, AI_VectorInPlaceHandler<AI_EvalFunc_OBJRotateLocal_C>),
    AI_ROW(0x1fa9, OBJRotateX, AI_ObjHandler<AI_EvalFunc_OBJRotateX_C>),
    AI_ROW(0x1faa, OBJRotateY, AI_ObjHandler<AI_EvalFunc_OBJRotateY_C>),
    AI_ROW(0x1fab, OBJRotateLocalZ, AI_ObjHandler<AI_EvalFunc_OBJRotateLocalZ_C>),
    AI_ROW(0x1fac, OBJRotateWorld, AI_VectorInPlaceHandler<AI_EvalFunc_OBJRotateWorld_C>),
    AI_ROW(0x1fad, OBJRotateWorldX, AI_ObjHandler<AI_EvalFunc_OBJRotateWorldX_C>),
    AI_ROW(0x1fae, OBJRotateWorldY, AI_ObjHandler<AI_EvalFunc_OBJRotateWorldY_C>),
    AI_ROW(0x1faf, OBJRotateZ, AI_ObjHandler<AI_EvalFunc_OBJRotateZ_C>),
    AI_ROW(0x1fb6, OBJSetSight, AI_ObjHandler<AI_EvalFunc_OBJSetSight_C>),
    AI_ROW(0x1fb7, OBJGetSight, AI_ObjHandler<AI_OutVector<AI_EvalFunc_OBJGetSight_C>>),
    AI_ROW(0x1fb9, OBJSetSightUp, AI_ObjHandler<AI_EvalFunc_OBJSetSightUp_C>),
    AI_ROW(0x1fba, OBJGetSide, AI_ObjHandler<AI_OutVector<AI_EvalFunc_OBJGetSide_C>>),
    AI_ROW(0x1fbb, OBJGetUp, AI_ObjHandler<AI_OutVector<AI_EvalFunc_OBJGetUp_C>>),
    AI_ROW(0x1fbc, OBJSetUp, AI_ObjHandler<AI_EvalFunc_OBJSetUp_C>),
    AI_ROW(0x1fbd, OBJSetUpSight, AI_ObjHandler<AI_EvalFunc_OBJSetUpSight_C>),
    AI_ROW(0x1fbe, OBJSetScale, AI_ObjHandler<SetScale>),
    AI_ROW(0x1fbf, OBJGetScale, AI_ObjHandler<GetScale>),
    AI_ROW(0x1fc0, OBJSetUniformScale, AI_ObjHandler<SetUniformScale>),
    AI_ROW(0x1fc1, OBJGetMaxScale, AI_ObjHandler<GetMaxScale>),
    AI_ROW(0x1fd7, OBJLookAt, AI_ObjHandler<AI_EvalFunc_OBJLookAt_C>),
    AI_ROW(0x1fe4, OBJRotateAxis, AI_ObjHandler<AI_EvalFunc_OBJRotateAxis_C>),
    AI_ROW(0x1fe6, OBJGetInitSight, AI_ObjHandler<AI_OutVector<AI_EvalFunc_OBJGetInitSight_C>>),
    AI_ROW(0x1ff5, OBJSetLocalMatrix, AI_ObjHandler<AI_EvalFunc_OBJSetLocalMatrix_C>),
    AI_ROW(0x1ff6, OBJGetLocalPos, AI_ObjHandler<GetLocalPos>),
    AI_ROW(0x1ff7, OBJGetLocalSight, AI_ObjHandler<GetLocalSight>),
    AI_ROW(0x1ff8, OBJGetLocalSide, AI_ObjHandler<GetLocalSide>),
    AI_ROW(0x1ff9, OBJGetLocalUp, AI_ObjHandler<GetLocalUp>),
};
}  // namespace

// A const at namespace scope is private to its source file by default; extern makes the table
// visible to others. The row count follows from the array size, so a new row needs no second edit.
extern const AI_tdst_FunctionTable AI_gst_ObjOrientFunctions{"AIFobjorient.cpp", kObjorientRows, sizeof kObjorientRows / sizeof kObjorientRows[0]};
