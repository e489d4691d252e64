#pragma once
// Inside the hero folder: what the air behaviours, the take-off and the
// landing share. Pulses are the rumble pulses of the timed-pulse object
// (type 1: duration, two values).

#include <cstdint>

#include "scripts/hero/HeroVars.h"
#include "sdk/MATHs/MATHvector.h"

struct OBJ_tdst_GameObject;

namespace hero
{
constexpr uint32_t kPulseObjectKey = 0x320031fau;
constexpr uint32_t kHangTrackKey = 0xbb000019u;
constexpr uint32_t kRecoveryTrackKey = 0x330008d9u;
constexpr uint32_t kActorHoldTrackKey = 0x0a000529u;
constexpr uint32_t kTakeOffTrackKey = 0xbb000028u;
constexpr uint32_t kLandingTrackKey = 0x3300581bu;

/// A rumble pulse of d seconds and values a, b on the timed-pulse object.
void Pulse(float d, int32_t a, int32_t b);

/// Detaches the hero from its father unless b_KeepFather holds it.
void DetachUnlessKept(OBJ_tdst_GameObject* hero, Vars& v);

/// The two versions of the landing: the air track's and the second airborne
/// behaviour's (whose steps part where the table in its file says).
enum class LandingKind
{
    Air,
    Second,
};

/// What the air behaviour computed when the hero touched the ground: K (the
/// next item key has bit 0x1000), the action when the ground was found and
/// the height fallen.
struct Touchdown
{
    bool k;
    int32_t action;
    float drop;
};

/// The air behaviour's steps in their own files. The double jump (action
/// 89 early, jump pressed again) turns into a wall-less wall action.
void AirDoubleJump(OBJ_tdst_GameObject* hero, Vars& v);
/// A wall report while airborne: notices, pushes, catches and the wall
/// action; true when the pass ends.
bool AirWallContact(OBJ_tdst_GameObject* hero, Vars& v, bool k, float drop);
/// The attacks from a jump (action 479); true when one started.
bool AirAttacks(OBJ_tdst_GameObject* hero, Vars& v);
/// Sub-state 1043: the wall action's end, or the wall jump.
void AirWallAction(OBJ_tdst_GameObject* hero, Vars& v);
/// A ground report with a known fall start: the slope, edge, object and
/// beam reactions, else the landing proper.
void AirLanding(OBJ_tdst_GameObject* hero, Vars& v, const Touchdown& t);

/// Steps both airborne behaviours take in a pass, in this order: actors
/// pushed aside, the hero straightened, the wall kick armed (not with K), the
/// fall loop when the jump's action is over.
void AirRepulse(OBJ_tdst_GameObject* hero, Vars& v);
void AirStraighten(OBJ_tdst_GameObject* hero, Vars& v);
void AirArmWallKick(OBJ_tdst_GameObject* hero, Vars& v);
void AirFallLoop(OBJ_tdst_GameObject* hero, Vars& v);
/// The catches of a pass: the aimed hang point, poles, a grab in the air;
/// true when one took the hero (the pass ends). The air behaviour also
/// clears collision filter bit 0x200 on a pole or in-air grab.
bool AirCatches(OBJ_tdst_GameObject* hero, Vars& v, bool k, float drop, LandingKind kind);
/// The lowest of the wall report's (mask 128) points relative to the feet.
float AirWallContactHeight(OBJ_tdst_GameObject* hero);

/// The landing proper: fall death, hard landing, roll, recovery, landing
/// attacks and the return to movement; the pass ends after it.
void Land(OBJ_tdst_GameObject* hero, Vars& v, const Touchdown& t, LandingKind kind);
}  // namespace hero
