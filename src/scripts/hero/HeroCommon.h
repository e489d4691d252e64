#pragma once
// What the hero's compiled functions share inside this folder: the scope of
// a procedure run on its target, content keys, and the resolution of cached
// references.

#include "ai/AIcompiled.h"
#include "ai/AIhandles.h"
#include "ai/AIload.h"
#include "ai/AIstack.h"
#include "scripts/SCRmodelTarget.h"
#include "scripts/hero/HeroVars.h"
#include "sdk/MATHs/MATHvector.h"

namespace hero
{
constexpr uint32_t kHeroObjectKey = 0xcc000431u;
constexpr uint32_t kCasterKey = 0x330057fdu;
constexpr uint32_t kCameraKey = 0xcc000403u;
constexpr uint32_t kGameStateKey = 0xcc00008eu;
constexpr uint32_t kGlobalKey = 0x4e000254u;
constexpr uint32_t kScriptControlTrackKey = 0x33000819u;
constexpr uint32_t kLifeUpgradeTrackKey = 0x33001341u;
constexpr MATH_tdst_Vector kNoPoint{100000.0f, 100000.0f, 100000.0f};

/// True when the object is a hero: an AI instance whose model names the
/// hero's variables (checked against the layout) and whose buffer holds them.
bool IsHero(OBJ_tdst_GameObject* object);

/// A procedure's run on its target: when the target is a hero, the registers
/// are switched to it for the scope's life and V() reads its variables;
/// otherwise the procedure logs "<name>: not a hero object" and answers its
/// neutral value.
struct Target : scripts::ModelTarget<Vars>
{
    Target(OBJ_tdst_GameObject* object, const char* procedure);
};

/// The running instance's variables (tracks run as the current instance).
Vars CurrentVars();

/// Object of a content key (null when not loaded).
OBJ_tdst_GameObject* ObjectOfKey(uint32_t key);
AI_tdst_Function* FunctionOfKey(uint32_t key);
AI_tdst_Model* ModelOfKey(uint32_t key);
/// The constant tables of the object setup (zone sets, weapons, actions,
/// thresholds, button sequences).
void SetupTables(Vars& v);

/// Shows (0) or hides (1) an object; nothing without one.
void SetInactive(OBJ_tdst_GameObject* object, int32_t on);

/// Word at a byte offset of an object's AI variables; 0 without the object
/// or when the offset lies outside its buffer.
int32_t WordOfObject(OBJ_tdst_GameObject* object, uint32_t offset);

/// Pad tests of input actions on the hero's pad (mi_PadIndex).
bool JustPressed(OBJ_tdst_GameObject* hero, Vars& v, int32_t action);
bool Held(OBJ_tdst_GameObject* hero, Vars& v, int32_t action);
bool PressedWithin(OBJ_tdst_GameObject* hero, Vars& v, int32_t action, float seconds);

}  // namespace hero
