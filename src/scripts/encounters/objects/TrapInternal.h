#pragma once
// What the trap's files share: the trap of a procedure made the current
// object with its variables, the model's resolved keys and small helpers.

#include "scripts/encounters/objects/ObjectTarget.h"
#include "scripts/encounters/objects/TrapVars.h"
#include "scripts/enemies/EnemyCommon.h"

namespace objects::trap
{
constexpr const char* kModel = "IO_Traps";
constexpr uint32_t kHandlerKey = 0x080000ddu, kSetupKey = 0x320029c5u, kActiveKey = 0x080000deu,
                   kStartUpKey = 0x32001c0cu, kEndingKey = 0x32001c0du;
constexpr int32_t kAtRest = 0x4000, kHitZoneBit = 8;

enum KeyIndex : size_t
{
    kHero,
    kGlobal,
    kHandler,
    kActive,
    kStartUp,
    kEnding,
    kKeyCount,
};
/// The model's keys, resolved once per load.
enemy::KeyCache<kKeyCount>& Keys();
enemy::LayoutCheck& Check();

/// The trap of a procedure, made the current object; invalid without an
/// object of the model (reported).
struct Trap : ObjectTarget<Vars>
{
    Trap(OBJ_tdst_GameObject* trap, const char* procedure);
};

/// The running instance's variables (a registered function's).
Vars Running();
/// The object a reference word names; null for 0 or a stale reference.
OBJ_tdst_GameObject* Named(uint32_t ref);
/// State word changes, traced (KOO_IO_TRACE) as the interactive models do.
void SetState(OBJ_tdst_GameObject* trap, Vars& v, int32_t state);
/// Track slot 2 runs the function of the key.
bool SlotRuns(OBJ_tdst_GameObject* trap, KeyIndex track);
}  // namespace objects::trap
