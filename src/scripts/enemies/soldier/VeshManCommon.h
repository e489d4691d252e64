#pragma once
// What the soldier's compiled functions share inside this folder: the run of
// a procedure on its soldier, the running soldier's variables, and the
// soldier's time.

#include "ai/AIcompiled.h"
#include "scripts/SCRmodelTarget.h"
#include "scripts/enemies/EnemyCommon.h"
#include "scripts/enemies/soldier/VeshManVars.h"

struct WOR_tdst_Network;

namespace enemy::soldier
{
/// True when the object's AI instance runs the VeshMan model and its buffer
/// holds the layout (checked against the model once per load generation).
bool IsSoldier(OBJ_tdst_GameObject* object);

/// A procedure's run on its soldier: when the object is a soldier, the
/// registers are switched to it for the scope's life and V() reads its
/// variables; otherwise the procedure reports "not a soldier object" and
/// answers its neutral value.
struct Target : scripts::ModelTarget<Vars>
{
    Target(OBJ_tdst_GameObject* object, const char* procedure);
};

/// The running soldier (a registered function runs as the current
/// instance); Valid() is false when the current instance is no soldier.
Vars CurrentVars();

/// The AI time and the running object's frame time (its time factor applied).
float Now();
float FrameTime();

/// The well-known objects by content key (null when not loaded).
OBJ_tdst_GameObject* FightManager();
OBJ_tdst_GameObject* ActorManager();
OBJ_tdst_GameObject* GlobalObject();
OBJ_tdst_GameObject* GameState();
OBJ_tdst_GameObject* CameraObject();
OBJ_tdst_GameObject* VcrManager();
/// A soldier function of its content key (null when not loaded).
AI_tdst_Function* SoldierFunction(uint32_t key);

/// Rewind time offered to the player through the time-rewind manager (its
/// absence reported once per load generation).
void OfferRewind(const char* caller, float seconds);
/// The death of a soldier whose fall never lands: 0.3 s of rewind offered,
/// the desintegration's death (95, towards the hero's object) or 87, then
/// death.
void DieInTheAir(OBJ_tdst_GameObject* self, const Vars& v, const char* caller);

/// Whether a cinematic runs (the Global's test); without the Global the
/// caller reports it missing and the answer is false.
bool CinematicOn(const char* caller);
/// Whether the Global's flag word shares a bit with the mask; without the
/// Global the caller reports it missing and the answer is false.
bool GlobalFlag(const char* caller, int32_t mask);

/// The first link set (network) of the object's link table; null for none.
WOR_tdst_Network* FirstLinkSet(OBJ_tdst_GameObject* object);
}  // namespace enemy::soldier
