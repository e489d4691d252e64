#pragma once
// Inside the hero folder: the pole grab as the callers test it.

#include <cstdint>

struct OBJ_tdst_GameObject;
struct MATH_tdst_Vector;

namespace hero
{
/// Kaelor_fn_CheckPoleGrab's answer: true when a bar or pole was grabbed.
bool PoleGrabbed(OBJ_tdst_GameObject* hero, int32_t list);
/// Carries a hero that took hold of a pole or bar onto its grip: one orient
/// step to at, facing dir with up, over time seconds with the action, then
/// into the behaviour of trackKey; ground alignment off, the dynamics'
/// flag 0x40000000 cleared.
void OrientOntoHold(OBJ_tdst_GameObject* hero, const MATH_tdst_Vector& at, const MATH_tdst_Vector& dir,
                    const MATH_tdst_Vector& up, float time, int32_t action, uint32_t trackKey);
/// How far a throw off a rope carries: clamp(6 d / (0.66 length), 2.5, 6)
/// times the swing's amplitude (at most 1), for a hold d from the rope's
/// anchor; a rope of no length throws the shortest, 2.5.
float RopeThrowDistance(float d, float length, float amplitude);
}  // namespace hero
