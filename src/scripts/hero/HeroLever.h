#pragma once
// Levers, push-pull objects and objects used in place (HeroLever.cpp,
// HeroPushPull.cpp).

#include <cstdint>

#include "sdk/MATHs/MATHvector.h"

struct OBJ_tdst_GameObject;

namespace hero
{
constexpr uint32_t kGrabObjectTrack = 0x0a0007b9u, kPushObjectTrack = 0x057cc71eu;
constexpr uint32_t kLeverHoldTrack = 0xbb00001au, kLeverTurnTrack = 0x330009f6u;
}  // namespace hero

void Kaelor_fnb_UseObject(OBJ_tdst_GameObject* obj, int32_t* out);

namespace hero
{
/// Kaelor_fnb_UseObject's answer.
inline bool UseObject(OBJ_tdst_GameObject* hero)
{
    int32_t out = 0;
    Kaelor_fnb_UseObject(hero, &out);
    return out != 0;
}
}  // namespace hero

/// Picks the interactive object in front of the hero and starts its
/// approach (push-pull types 1, 9, 14) or holds it (lever type 2); out 1
/// when something started.
void Kaelor_fnb_StartPushPull(OBJ_tdst_GameObject* obj, int32_t* out);
/// out 1 when nothing stands in the way of the hero at target facing dir.
void Kaelor_fnb_HasPushPullRoom(OBJ_tdst_GameObject* obj, int32_t* out, const MATH_tdst_Vector& target,
                                const MATH_tdst_Vector& dir);
int Kaelor_Bhv_LeverHold();
int Kaelor_Bhv_LeverTurn();
/// The lever's grip is released; back to movement.
void Kaelor_fnv_LetGoInteractObject(OBJ_tdst_GameObject* obj);
/// The held object is let go (released, or told with message 103); back
/// to movement.
void Kaelor_fnv_ReleaseInteractObject(OBJ_tdst_GameObject* obj);
void Kaelor_fnv_PlayInteractSound(OBJ_tdst_GameObject* obj);
/// Stops the looping push sound.
void Kaelor_fn_StopPushSound(OBJ_tdst_GameObject* obj);
/// Uses the type-38 object of kind 2 in front of the hero; out 1 when used.
void Kaelor_fnb_UseObject(OBJ_tdst_GameObject* obj, int32_t* out);
void Kaelor_fnb_IsKind1ObjectAhead(OBJ_tdst_GameObject* obj, int32_t* out);
void Kaelor_fnb_IsStickDir(OBJ_tdst_GameObject* obj, int32_t* out, int32_t dir);
/// The push-pull's grab step and push behaviour (registered functions).
int Kaelor_Bhv_GrabObject();
int Kaelor_Bhv_PushObject();
