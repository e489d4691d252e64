#pragma once
// The villain's procedure scope and the objects his procedures reach by key.

#include <cstdint>
#include "ai/AIcompiled.h"
#include "scripts/SCRmodelTarget.h"
#include "scripts/enemies/villain/MorcadVars.h"

struct OBJ_tdst_GameObject;

namespace enemy::villain
{
/// The villain's voice bank.
constexpr int32_t kVoiceBank = 910100;

/// The object runs the villain's model (its variables checked once per load).
bool IsVillain(OBJ_tdst_GameObject* object);

/// A procedure's run on the villain: the registers are switched to him for
/// the scope's life; on another object the procedure reports "not a villain
/// object".
struct Target : scripts::ModelTarget<Vars>
{
    Target(OBJ_tdst_GameObject* object, const char* procedure);
};

/// The running villain (invalid when the current instance is not his).
Vars CurrentVars();

/// The villain's registered functions by content key.
namespace track
{
constexpr uint32_t kHitReaction = 0x700013e0u, kPhase6 = 0x6c0000ddu, kMessages = 0x6c000104u,
                   kStartByInput = 0x6c000107u, kPhase0 = 0x7000138du, kPhase1 = 0x7000138eu, kPhase2 = 0x7000138fu,
                   kPhase3 = 0x70001390u, kPhase4 = 0x70001391u, kPhase5 = 0x70001392u, kFrame = 0x70001394u,
                   kEffects = 0x700013f1u, kInit = 0x6c0000cdu, kEnding = 0x6c00010du, kDeactivate = 0x6c0000ceu;
}  // namespace track

OBJ_tdst_GameObject* FightManager();
OBJ_tdst_GameObject* ActorManager();
}  // namespace enemy::villain
