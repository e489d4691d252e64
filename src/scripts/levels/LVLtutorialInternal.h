#pragma once
// What the tutorial manager, its rules and the zones share inside this
// folder: the well-known objects they read, the hero's words, the
// remaining-display counters and the number check.

#include <cstdint>

#include "scripts/encounters/managers/FightManagerProcs.h"

struct OBJ_tdst_GameObject;

namespace lvl
{
struct TutorialManagerVars;
struct TutorialText;

/// Words of the hero's variables the tests and rules read.
namespace heroword
{
constexpr uint32_t kSword = 108, kLife = 412, kMode520 = 520, kOpponent = 860, kWord1136 = 1136, kDetail = 1204,
                   kState = 1208, kWord1512 = 1512, kWord1916 = 1916, kWord1964 = 1964, kWord2220 = 2220,
                   kWord3240 = 3240, kPad = 3288, kWord3364 = 3364, kLifeMax = 4600;
}
/// The camera's mode word.
constexpr uint32_t kCameraModeWord = 68;

/// The objects, resolved once per load generation (null when not loaded).
OBJ_tdst_GameObject* TutorialHero();
OBJ_tdst_GameObject* TutorialGameState();
OBJ_tdst_GameObject* TutorialFightManager();
OBJ_tdst_GameObject* TutorialCamera();
OBJ_tdst_GameObject* TutorialDisplay();
OBJ_tdst_GameObject* TutorialGlobal();

/// The manager's variables of the object; null without a buffer that long.
TutorialManagerVars* TutorialManagerOf(OBJ_tdst_GameObject* object);
/// Tutorial n has a counter: 0 to 27 and within the count word.
bool HasTutorialCounter(int32_t n);
/// The counter of n (0 without one) and its change (none without one).
int32_t TutorialCounter(int32_t n);
void SetTutorialCounter(int32_t n, int32_t value);
/// True for 0 to 90; otherwise logs the refusal naming the current object.
bool CheckTutorialNumber(const char* caller, int32_t n);

/// The fight manager's test of an engaged layout target.
inline constexpr auto& Fight_Manager_fnb_IsTargetActive = Fight_Manager_fnb_IsTargetEngaged;
}  // namespace lvl
