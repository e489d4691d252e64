#pragma once
// Inside the hero folder: the ground movement behaviour's steps kept in
// their own files, and the small readings of an object they and the input
// code share.

#include <initializer_list>

#include "ai/functions/AIFobjorient.h"
#include "ai/functions/AIFobjposition.h"
#include "scripts/hero/HeroVars.h"

struct OBJ_tdst_GameObject;

namespace hero
{
inline MATH_tdst_Vector SightOf(OBJ_tdst_GameObject* o)
{
    MATH_tdst_Vector v;
    AI_EvalFunc_OBJGetSight_C(o, &v);
    return v;
}

inline MATH_tdst_Vector SideOf(OBJ_tdst_GameObject* o)
{
    MATH_tdst_Vector v;
    AI_EvalFunc_OBJGetSide_C(o, &v);
    return v;
}

inline MATH_tdst_Vector UpOf(OBJ_tdst_GameObject* o)
{
    MATH_tdst_Vector v;
    AI_EvalFunc_OBJGetUp_C(o, &v);
    return v;
}

inline MATH_tdst_Vector PosOf(OBJ_tdst_GameObject* o)
{
    MATH_tdst_Vector v;
    AI_EvalFunc_OBJGetPos_C(o, &v);
    return v;
}

/// The button step of the ground movement behaviour (walling, use, jump,
/// sword draw and sheathe); true when the frame ends there, with the
/// behaviour's answer in status.
bool GroundButtons(OBJ_tdst_GameObject* hero, Vars& v, int* status);

/// Steering steps of the ground movement behaviour, in the order its frame
/// runs them: the move direction from the stick (or none under the rest
/// magnitude); the U-turn of a stick turned against the facing (true: the
/// frame ends there); the facing blended toward the direction and given to
/// the object; the smoothed horizontal speed.
void GroundSteer(OBJ_tdst_GameObject* hero, Vars& v);
bool GroundUTurn(OBJ_tdst_GameObject* hero, Vars& v);
void GroundFace(OBJ_tdst_GameObject* hero, Vars& v);
void GroundSmoothSpeed(OBJ_tdst_GameObject* hero, Vars& v);
}  // namespace hero
