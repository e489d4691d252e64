#pragma once
// What the game-flow files share: the objects they name, resolved once per
// load generation, and the steps of the reload road the universe undoes.

#include <cstdint>

struct OBJ_tdst_GameObject;
struct AI_tdst_Instance;

namespace flow
{
struct GlobalVars;

/// Objects of the flow by content key; null when not loaded. Keys 1 and 2
/// name the main actors.
OBJ_tdst_GameObject* FlowObject(uint32_t key);
/// The Global object (0x4e000254), null when not loaded.
OBJ_tdst_GameObject* GlobalObject();
/// The hero (main actor 0) and the companion (main actor 1), null without.
OBJ_tdst_GameObject* MainActor(int32_t slot);
/// True when the container holds the world list.
bool ListInContainer(uint32_t listKey);
/// A refused change of list: the reload road's fade goes, the world's
/// objects come back, the Global's main track takes its slot again.
void UndoReloadRoad();
/// Creates the type-25 screen fade of the id, opaque colour, floats
/// 25000 = 0.5, 25002 = 0, 25001 = hold.
void CreateScreenFade(OBJ_tdst_GameObject* owner, int32_t id, uint32_t colour, float hold);
/// The Global's slot that runs its main track and the reload.
constexpr int32_t kGlobalSlot = 2;
/// Effect ids of the black and the white fade.
constexpr int32_t kBlackFadeId = 13, kWhiteFadeId = 14;

/// Word n of the object's AI variables; null when they are not that long.
uint8_t* WordOf(OBJ_tdst_GameObject* object, uint32_t n);
/// Word n of the object's variables, 0 without it.
int32_t Get(OBJ_tdst_GameObject* object, uint32_t n);
/// Sets word n of the object's variables when it has it.
void Set(OBJ_tdst_GameObject* object, uint32_t n, int32_t value);
/// Word n of the universe's variables; null without one that long.
int32_t* UWord(uint32_t n);
int32_t UGet(uint32_t n);
void USet(uint32_t n, int32_t value);
}  // namespace flow

namespace flow
{
/// The input flush and the stick and button bookkeeping of Global_trk_Main.
void FlushInput(GlobalVars& v);
void InputBookkeeping(GlobalVars& v);
}  // namespace flow
