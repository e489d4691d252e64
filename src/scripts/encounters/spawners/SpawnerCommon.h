#pragma once
// What the spawner's two source files share: the keys it resolves, its
// track slots and the helpers both use.

#include <cstddef>
#include <cstdint>

#include "scripts/enemies/EnemyCommon.h"

struct OBJ_tdst_GameObject;

namespace encounters::spawners
{
constexpr uint32_t kIoManagerKey = 0xb60024a9u, kRemoveKey = 0x01000034u, kMessagesKey = 0x32000853u,
                   kGenerateKey = 0x32000859u, kHeavyModelKey = 0x33000a8du, kCinematicModelKey = 0x3200026eu;
constexpr int32_t kPumpSlot = 0, kGenerateSlot = 2;

enum KeyIndex : size_t
{
    kFightManager,
    kIoManager,
    kGlobal,
    kCamera,
    kRemove,
    kMessages,
    kGenerate,
    kSoldierModel,
    kVeshManModel,
    kHeavyModel,
    kCinematicModel,
    kGroupModel,
};
using KeyTable = enemy::KeyCache<12>;
KeyTable& Keys();

OBJ_tdst_GameObject* Obj(uint32_t ref);
/// The object runs the model of the key index.
bool IsOfModel(OBJ_tdst_GameObject* object, size_t which);
/// 2/352 with the notice as value 4 to the IO registry's listeners.
void SendNotice(OBJ_tdst_GameObject* spawner, int32_t notice);
}  // namespace encounters::spawners
