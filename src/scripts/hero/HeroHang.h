#pragma once
// Inside the hero folder: the hang behaviour's frame values that its shimmy
// half reads and changes.

#include <cstdint>

#include "scripts/hero/HeroVars.h"
#include "sdk/MATHs/MATHvector.h"

struct OBJ_tdst_GameObject;

namespace hero
{
struct HangFrame
{
    MATH_tdst_Vector l{};            ///< the hands point (on the edge once attached)
    int32_t e = -1;                  ///< the edge's entry in line-event list 0
    MATH_tdst_Vector a0{}, a1{}, n{};  ///< the edge's ends and normal
    int32_t f = 0;                   ///< the edge's flags
    bool flipped = false;            ///< n was turned to face the hero
    bool inCorner = false;           ///< a corner transition plays
    int32_t next = 0;                ///< the action set when the step lets it
    int32_t k = 3;                   ///< corner kind
    float d = 1000.0f;               ///< horizontal distance to the junction
};

/// The hero's side-movement along the edge, the corners and the shimmy
/// blend; true when the frame ends there.
bool HangShimmy(OBJ_tdst_GameObject* hero, Vars& v, HangFrame& h);
/// Lets go of the hold with the fall action chosen from the edge.
void HangDrop(OBJ_tdst_GameObject* hero);
/// Holding a swing pole (mo_HeldObject of the pole's model): the camera
/// looks at the pole's axis, lowered by the hands offset, and the pole bends
/// toward the body.
void FollowSwingPole(OBJ_tdst_GameObject* hero, Vars& v);
/// The hands point l moved onto the edge a0-a1 of normal n: along n onto its
/// wall plane, then vertically onto its top plane.
MATH_tdst_Vector HangPointOnEdge(const MATH_tdst_Vector& l, const MATH_tdst_Vector& a0, const MATH_tdst_Vector& a1,
                                 const MATH_tdst_Vector& n);
}  // namespace hero
