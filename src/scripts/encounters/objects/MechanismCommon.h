#pragma once
// What the lever, door, plate, trigger, handle and gate models share: the
// current object, the AI game time, sends to targets (at once or delayed,
// traced), the registry's notices and its open word, sounds by kind.

#include <cstdint>

#include "ai/AIstruct.h"
#include "sdk/MATHs/MATHvector.h"

struct OBJ_tdst_GameObject;
struct AI_tdst_Function;

namespace encounters::mechanisms
{
using V = MATH_tdst_Vector;
constexpr int32_t kEventId = 2, kNoticeCode = 352, kActivate = 206, kDeactivate = 207;
constexpr int32_t kRemovalEvent = 6, kDesignAtRest = 0x4000;
constexpr uint32_t kHeroObjectKey = 0xcc000431u, kVcrManagerKey = 0x0a000411u;

OBJ_tdst_GameObject* Self();
float Now();
/// The registry object and whether it is open (game-state word 280).
OBJ_tdst_GameObject* Registry();
bool RegistryOpen();
/// On removal: the object leaves the registry's list of its type and its
/// owner key is cleared (nothing while the registry is closed).
void LeaveRegistry(OBJ_tdst_GameObject* object, int32_t type);
/// A message from the object: id, value 3 and value 1, the second object.
AI_tdst_Message Message(OBJ_tdst_GameObject* from, int32_t id, int32_t value3, float value1 = 0.0f,
                        uint32_t second = 0);
/// Sends the message to the receiver, after the delay when it is above 0;
/// traced under the model's name. Nothing without a receiver.
void SendTo(const char* model, OBJ_tdst_GameObject* receiver, AI_tdst_Message m, float delay = 0.0f);
/// The notice (id 2, value 3 = 352, value 4 = key) to the registry's listeners.
void Notice(const char* model, OBJ_tdst_GameObject* from, int32_t key, float value1 = 0.0f, float value2 = 0.0f);
/// Plays the sound event on the object with the kind (nothing for 0);
/// answers the instance (-1 for none).
int32_t Play(OBJ_tdst_GameObject* object, int32_t kind, int32_t sound);
int32_t PlayTracked(OBJ_tdst_GameObject* object, int32_t kind, int32_t sound);
/// Kinds 1 and 2 play the sound on the object; any other kind makes it the
/// event of that sound state. Nothing for sound 0.
void PlayOrSetState(OBJ_tdst_GameObject* object, int32_t kind, int32_t sound);
/// Stops a sound handle when it plays; the handle becomes the none value.
int32_t StopHandle(int32_t handle, int32_t none = -1);
/// The event code of an action code: 1 activate (206), 2 deactivate (207), 0 otherwise.
int32_t EventOfCode(int32_t code);
V Sub(const V& a, const V& b);
V Add(const V& a, const V& b, float k = 1.0f);
float Length(const V& a);
bool Finite(const V& a);
/// The sight turned about the vertical by -angle, set with up (0, 0, 1).
void OrientAbout(OBJ_tdst_GameObject* object, const V& base, float angle);
/// Logs a state word's change under the model's name.
void TraceWord(OBJ_tdst_GameObject* object, const char* model, const char* word, double before, double after);
/// Clears the running slot when the function runs there.
void ToSlot(int32_t slot, AI_tdst_Function* f);
}  // namespace encounters::mechanisms
