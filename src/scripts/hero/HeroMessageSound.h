#pragma once
// The message-sound model: a level object's sound reaction to messages. Its
// track empties the object's message box every pass and plays one of two
// sound events when a message of the id it listens to arrives; which of the
// two it listens to is a switch the object may keep in a factory record, so
// that it survives a reload. The model has its own variables (not the
// hero's), registered among the hero's rows.

#include <cstdint>

struct OBJ_tdst_GameObject;

namespace msgsound
{
// Byte positions in the model's variables.
constexpr uint32_t kUseSecond = 0x000;   ///< 0: react to message A, 1: to message B
constexpr uint32_t kMessageA = 0x004;    ///< low 16 bits the id; high 16 bits (signed) the i_Int1 asked for, 0 any
constexpr uint32_t kSoundA = 0x008;      ///< event played for message A, 0 none
constexpr uint32_t kMessageB = 0x00C;    ///< as kMessageA, for message B
constexpr uint32_t kSoundKind = 0x010;   ///< sound category of both plays
constexpr uint32_t kFactoryKey = 0x014;  ///< record that keeps the switch, -1 none
constexpr uint32_t kSoundB = 0x018;      ///< event played for message B, 0 none
constexpr uint32_t kVariableBytes = 0x01C;
/// A message of this id and i_Int1 1 stores the switch.
constexpr int32_t kStoreSwitchId = 7;
}  // namespace msgsound

/// Track (key 0x3204b0ed): takes every waiting message, newest first, and
/// reacts to each; returns 1000.
int MessageSound_Track();
/// Keeps the object's switch in the factory record of its key (made when
/// none is stored); nothing when the key is -1 or the object has not the
/// model's variables.
void MessageSound_fnv_StoreSwitch(OBJ_tdst_GameObject* object);
