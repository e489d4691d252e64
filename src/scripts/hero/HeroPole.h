#pragma once
// Inside the hero folder: the pole grab as the callers test it.

#include <cstdint>

struct OBJ_tdst_GameObject;

namespace hero
{
/// Kaelor_fn_CheckPoleGrab's answer: true when a bar or pole was grabbed.
bool PoleGrabbed(OBJ_tdst_GameObject* hero, int32_t list);
}  // namespace hero
