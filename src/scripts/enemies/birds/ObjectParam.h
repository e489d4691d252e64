#pragma once
// The flying model's service to every script: the int at byte 4 (word 1) of
// any object's AI variables. The hero marks the objects it interacts with
// (1 and 0), and a bird's split hands its copy its time factor, through it.

#include <cstdint>

struct OBJ_tdst_GameObject;

/// Word 1 of the object's variables := value, whatever its model; nothing
/// for an object without AI variables or with fewer than 8 bytes of them.
void fnv_SetObjectParam(OBJ_tdst_GameObject* object, int32_t value);

/// The names the interactive objects and the held objects give it.
inline void IO_fnv_SetState(OBJ_tdst_GameObject* object, int32_t state)
{
    fnv_SetObjectParam(object, state);
}
inline void HeldObject_fnv_SetVar4(OBJ_tdst_GameObject* object, int32_t value)
{
    fnv_SetObjectParam(object, value);
}
