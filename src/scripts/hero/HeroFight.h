#pragma once
// Inside the hero folder: what the fight behaviour, the attack choice, the
// attack start and the weapon strikes share: the managers they ask (resolved
// once per load generation), the pad tests on the hero's own pad, and small
// geometry on the ground plane.

#include <cstdint>

#include "ai/AIcompiled.h"
#include "ai/AIload.h"
#include "ai/AIstruct.h"
#include "scripts/hero/HeroGround.h"
#include "scripts/hero/HeroVars.h"

struct OBJ_tdst_GameObject;

namespace hero
{
constexpr uint32_t kFightTrackKey = 0x057ccb4du;
constexpr uint32_t kFightManagerKey = 0x08002717u, kActorManagerKey = 0x080003b6u;

/// Objects and functions of the fight, refreshed when the load generation
/// changes (0: not loaded).
struct FightRefs
{
    AI2C_KeyCache cache;
    uint32_t fightManager = 0, actorManager = 0, ioManager = 0, interfaceManager = 0, marker = 0, gameState = 0;
    uint32_t powerCopy = 0, caster = 0, self = 0;
    uint32_t fightTrack = 0, timedPower = 0, finisher = 0, wallVault = 0, walling = 0;
    void Refresh();
};
FightRefs& Fight();

inline OBJ_tdst_GameObject* FightManager()
{
    return AI2C_RefToObject(Fight().fightManager);
}
inline OBJ_tdst_GameObject* ActorManager()
{
    return AI2C_RefToObject(Fight().actorManager);
}

float Now();
float FrameTime();

/// The vector from a to b with z = 0.
MATH_tdst_Vector FlatTo(OBJ_tdst_GameObject* a, OBJ_tdst_GameObject* b);
float Length(const MATH_tdst_Vector& v);
/// Distance between the two objects' positions.
float Distance(OBJ_tdst_GameObject* a, OBJ_tdst_GameObject* b);
/// v rotated about the up axis.
MATH_tdst_Vector RotatedAboutUp(const MATH_tdst_Vector& v, float angle);
/// Signed angle from a to b about the up axis.
float SignedAngleAboutUp(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b);
/// Faces the hero along dir (up (0, 0, 1)).
void FaceAlong(OBJ_tdst_GameObject* hero, const MATH_tdst_Vector& dir);
/// Starts the action and stores it as mi_Action.
void StartAction(OBJ_tdst_GameObject* hero, Vars& v, int32_t action);
/// A ray of the hero's: cast by the ray-casting object (whose overlap list
/// reaches 10 m around) with the hero's filter, the hero left out; the
/// object hit or null.
OBJ_tdst_GameObject* CastFrom(OBJ_tdst_GameObject* hero, const MATH_tdst_Vector& from, const MATH_tdst_Vector& ray);
/// The game material of the last ray hit (the hit of the cast just made):
/// its id (-1 without one or for the id 0xffff), filter bits (0) and type
/// (-1).
int32_t RayHitMaterialId();
int32_t RayHitMaterialFilter();
int32_t RayHitMaterialType();
MATH_tdst_Vector RayHitPoint();
MATH_tdst_Vector RayHitNormal();
/// A hurt message (id 1) from the hero: its position and sight in vectors
/// 1 and 2, the rest 0.
AI_tdst_Message HeroHitMessage(OBJ_tdst_GameObject* hero);
/// Plays a sound event on the hero (category 2).
void PlaySound(OBJ_tdst_GameObject* hero, uint32_t key);
}  // namespace hero
