#pragma once
// What the flying creature's files share: its track keys, the running
// bird's variables and the procedure scope, the hero's words it reads, the
// rays that put it on the ground, the banking and the look at the hero,
// and the deaths that more than one path starts.

#include "scripts/enemies/birds/BirdsCommon.h"
#include "scripts/enemies/birds/VeshBirdVars.h"

struct WOR_tdst_Network;

namespace enemy::bird
{
using namespace enemy::birds;
using enemy::PosOf;
using enemy::SightOf;

// Track keys.
constexpr uint32_t kPathFlightKey = 0x0a0005a3u, kPerchedIdleKey = 0x0a0005a4u, kFallingBodyKey = 0x0a0005aeu,
                   kSplitEndKey = 0x0a0005b7u, kMessagesKey = 0x0a0005b9u, kEngagedFlightKey = 0x3300091cu,
                   kDiveKey = 0x3300091eu, kApproachKey = 0x3300092au, kDestroyKey = 0x0a000652u,
                   kPatrolDelayKey = 0x6c000226u, kRetreatKey = 0x6c000184u, kRepelledKey = 0x6c000186u,
                   kHitReactionEndKey = 0x6c000196u, kTakeOffKey = 0x6c0001b3u, kOnGroundKey = 0x6c0001b6u,
                   kRetrieveEndKey = 0x6c0001b8u, kSuspensionEndKey = 0x6c0001beu, kRepulsionEndKey = 0x6c0001c1u,
                   kRetrieveStandingEndKey = 0x6c0001c7u, kInteractionEndKey = 0x6c0001cdu,
                   kDissolvingKey = 0x6c000220u, kSplitKey = 0x6c0002ccu, kFrontHoverKey = 0x6c00031eu,
                   kRearHoverKey = 0x6c000320u, kPerchLookKey = 0x6c000351u, kPerchBesideKey = 0x6c000353u,
                   kPerchCountDownKey = 0x6c000355u, kPerchJostledKey = 0x6c00038cu;

/// The network the bird patrols: the first link set of the node that
/// k_PathNetwork names; null without one.
WOR_tdst_Network* PathNetwork(const Vars& v);

/// The running bird's variables (invalid when it does not run the model).
Vars Current();
using Scope = Target<Vars>;
Scope On(OBJ_tdst_GameObject* bird, const char* procedure);

MATH_tdst_Vector UpOf(OBJ_tdst_GameObject* o);
void SetPos(OBJ_tdst_GameObject* o, const MATH_tdst_Vector& p);
void SetUp(OBJ_tdst_GameObject* o, const MATH_tdst_Vector& up);
constexpr MATH_tdst_Vector kUp{0, 0, 1};

/// The hero's object; its behaviour state and absorbing object (0 and null
/// without the hero's variables).
OBJ_tdst_GameObject* Hero();
int32_t HeroState();
OBJ_tdst_GameObject* HeroAbsorbingObject();
MATH_tdst_Vector HeroPos();
bool HeroCrouchedBehind(int32_t state);  ///< states 7, 8, 9 or 15

bool ActionEnded(OBJ_tdst_GameObject* self);
void SetAction(OBJ_tdst_GameObject* self, int32_t action);
/// Action 11 from a standstill toward the attack point, the current track
/// the approach.
void HeadForAttackPoint(OBJ_tdst_GameObject* self, Vars& v);
/// A wait of random 2..4 s starts now with action 0.
void RestartIdleWait(OBJ_tdst_GameObject* self, Vars& v);

/// A ray from 1 m above the object, length m down; on a hit the object is
/// put at the hit point raised by lift. Answers whether it hit.
bool DropToGround(OBJ_tdst_GameObject* self, float length, float lift = 0.0f);

/// The banking step: f_Bank toward the turn from v_PrevVelocity to
/// v_Velocity (times k, within plus or minus a quarter turn) by t; answers
/// the up vector; v_Velocity becomes unit. nullVelocityFlat: a null
/// v_Velocity turns by 0 as well.
MATH_tdst_Vector Bank(Vars& v, float k, float t, bool nullVelocityFlat = false);
/// The sight blended toward the hero (flat) by the factor.
MATH_tdst_Vector SightToHero(const Vars& v, float factor);
void LookAtHero(OBJ_tdst_GameObject* self, const Vars& v, float factor, const MATH_tdst_Vector& up);
/// Oriented along the normalised velocity with the up vector.
void FaceVelocity(OBJ_tdst_GameObject* self, const Vars& v, const MATH_tdst_Vector& up);
void GiveSpeed(OBJ_tdst_GameObject* self, const Vars& v);

/// VCR manager: 2 s more of rewind for the caller.
void OfferRewind(const char* caller);
/// The pelvis's type-28 modifier request 0 with the hero's absorbing object.
void StartAbsorbing(OBJ_tdst_GameObject* pelvis);
/// Every active zone and collision object off.
void AllZonesOff(OBJ_tdst_GameObject* self);
/// The dissolving death's steps (slowed, falling lightly, absorbed, out of
/// reach, left by its owner, the dissolving track in slot 2).
void StartDissolving(OBJ_tdst_GameObject* self, Vars& v);
}  // namespace enemy::bird
