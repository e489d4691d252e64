#pragma once
// What the copy's compiled functions share inside this folder: the run of a
// procedure on its copy, the running copy's variables, time, the
// well-known objects, behaviour changes and the messages a copy sends
// itself.

#include "ai/AIcompiled.h"
#include "scripts/SCRmodelTarget.h"
#include "scripts/enemies/EnemyCommon.h"
#include "scripts/enemies/bosscopy/MorcadBossVars.h"

struct AI_tdst_Function;

namespace enemy::bosscopy
{
/// True when the object's AI instance runs the Morcad_Boss model and its
/// buffer holds the layout (checked against the model once per load).
bool IsCopy(OBJ_tdst_GameObject* object);

/// A procedure's run on its copy: the registers are switched to it for the
/// scope's life; on another object the procedure reports "not a copy
/// object" and answers its neutral value.
struct Target : scripts::ModelTarget<Vars>
{
    Target(OBJ_tdst_GameObject* object, const char* procedure);
};

/// The running copy (invalid when the current instance is no copy).
Vars CurrentVars();

float Now();
float FrameTime();

OBJ_tdst_GameObject* FightManager();
OBJ_tdst_GameObject* ActorManager();
OBJ_tdst_GameObject* VcrManager();
OBJ_tdst_GameObject* HeroObject();
/// A copy function of its content key (null when not loaded).
AI_tdst_Function* CopyFunction(uint32_t key);

/// Behaviour tracks by content key.
namespace track
{
constexpr uint32_t kWait = 0x7000045du, kAttack = 0x7000045eu, kThreeActions = 0x7000045fu,
                   kQuickStrike = 0x70000460u, kDeath = 0x70000461u, kNavigate = 0x70000462u,
                   kStand0 = 0x70000463u, kHoldDistance = 0x70000464u, kCounter = 0x70000465u,
                   kStand32 = 0x70000466u, kHitReaction = 0x7000046cu, kDispatcher = 0x7000046eu,
                   kReposition = 0x70000486u, kPerception = 0x7000048au, kApproach = 0x70000531u,
                   kRecover = 0x700005b8u, kClash = 0x700006b0u, kInit = 0x70001376u, kIdle = 0x70001379u,
                   kGuardedStrike = 0x7000137au, kHoldSequence = 0x700013aeu, kMessages = 0x70000457u;
}  // namespace track

/// The behaviour: the step counter restarts, slot 3 runs the code's track
/// (unchanged when it runs it already), i_Behavior is the code.
void ChangeBehavior(OBJ_tdst_GameObject* copy, Vars& v, int32_t code);

/// The copy's own message of the id and value 3 (sender the copy) sent to it.
void SendSelf(OBJ_tdst_GameObject* copy, int32_t id, int32_t value3);

/// Squared horizontal distance between two points.
float FlatDistSq(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b);
/// Whether a vector is exactly zero.
bool IsZero(const MATH_tdst_Vector& v);

/// Own messages' ids and value 3 sub-codes.
namespace self
{
constexpr int32_t kNavFail = 10000, kReplan = 10001, kDone = 10002, kNoSight = 10004, kGuard = 10005,
                  kClash = 10006, kHold = 10007, kContent = 10008;
constexpr int32_t kSubFar = 100001, kSubBlocked = 100002, kSubDone = 100003, kSubNoSight = 100004,
                  kSubClash = 100005, kSubNoPlace = 100006, kSubStill = 100007, kSubStill2 = 100008,
                  kSubClose = 100009, kSubNavFail = 100000;
/// The go message (from the combat manager, or the wait's time-out).
constexpr int32_t kGo = 500000;
}  // namespace self
}  // namespace enemy::bosscopy
