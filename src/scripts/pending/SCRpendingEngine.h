#pragma once
// Engine functions the compiled scripts call whose AI functions are not
// built yet: the modifier switches and the rope length. Each records its
// call (see SCRpending.h) under the AI function's name and answers neutrally
// or as a test scripted; when the AI function lands, the scripts call it
// directly and its line here goes.

#include <cstdint>

struct OBJ_tdst_GameObject;

namespace scr::engine
{
/// Type-9 modifiers of the key on (on not 0) or off.
void MDF9Enable(OBJ_tdst_GameObject* object, int32_t id, int32_t on);
/// Length of the object's type-20 (rope) modifier.
float MDF20GetLength(OBJ_tdst_GameObject* object);
}  // namespace scr::engine
