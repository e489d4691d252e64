#pragma once
// What the companion's compiled functions share inside this folder: the run
// of a procedure on the companion, the running companion's variables, her
// time, the well-known objects and functions she resolves by content key
// (once per load generation), the order objects' words, and small vector
// helpers.
//
// Reports: a missing object, template, hero, game state or manager is
// skipped and logged once per load generation ("<caller>: no object of key
// 0x…"); the model's own traces of broken expectations (AI2C_Trace) do
// nothing, as the model's content expects.

#include <cstdint>
#include "ai/AIcompiled.h"
#include "scripts/SCRmodelTarget.h"
#include "scripts/companion/TalweOrderVars.h"
#include "scripts/companion/TalweVars.h"
#include "scripts/encounters/objects/CompanionLeverVars.h"
#include "scripts/enemies/EnemyCommon.h"
#include "scripts/enemies/EnemyGrid.h"

struct AI_tdst_Function;
struct OBJ_tdst_GameObject;

namespace talwe
{
using enemy::PosOf;
using enemy::RefOf;
using enemy::Report;
using enemy::ReportMissing;
using enemy::SightOf;

// ---------------------------------------------------------------- content keys
constexpr uint32_t kModelKey = 0x3300068eu;
constexpr uint32_t kHeroKey = 0xcc000431u, kGameStateKey = 0xcc00008eu, kCameraKey = 0xcc000403u,
                   kGlobalKey = 0x4e000254u, kActorManagerKey = 0x080003b6u, kSectorManagerKey = 0x080003e2u,
                   kFightManagerKey = 0x08002717u, kIoManagerKey = 0xb60024a9u, kArrowTemplateKey = 0x33000767u,
                   kGripMarkerKey = 0xbb0000ddu;
/// Models she tells apart.
constexpr uint32_t kObstacleModelKey = 0xb6002471u, kLeverModelKey = 0x0a0004d2u, kBlockModelKey = 0x080015abu,
                   kBlockModel2Key = 0x32002572u, kCommentModelKey = 0x32000f85u, kSoldierModelKey = 0x33000908u;
/// Her tracks and functions.
namespace track
{
constexpr uint32_t kMain = 0x3300068cu, kClimbLedge = 0x0a000511u, kFrame = 0x33000695u, kMessages = 0x0a0004e9u,
                   kOrientToObject = 0x0a000503u, kTakeOff = 0x3300074eu, kFlight = 0x33000750u,
                   kHang = 0x33000756u, kCombat = 0x33000764u, kLook = 0x0a000546u, kOrderAction = 0x6400052du,
                   kLadderClimb = 0x3300096du, kLadderExit = 0x33000979u, kDead = 0x0a00051cu,
                   kPushBlock = 0x6400744bu, kLeverUse = 0x0a0004d9u, kLeverWait = 0x0a00050au,
                   kLeverEnd = 0x0a0004e2u;
}  // namespace track

/// Words of the game state object (0xcc00008e).
namespace gamestate
{
constexpr uint32_t kCheckpoint = 0, kFirstMap = 240, kSectorManager = 260, kActorManager = 292,
                   kFightManager = 304;
constexpr int32_t kRestartCheckpoint = 0x0d002504, kNoSaveMap = 0x0e00016c;
constexpr uint32_t kRestartSpotKey = 0x22014463u, kRestartGoalKey = 0x22014464u;
}  // namespace gamestate

/// Words of a lever object (model 0x0a0004d2) her lever tracks read.
namespace leverword
{
using encounters::companionlever::f_Delay;
using encounters::companionlever::i_Variant;
using encounters::companionlever::o_Receiver;
using encounters::companionlever::o_SecondHandle;
}  // namespace leverword

/// The unset point of her searches.
inline constexpr MATH_tdst_Vector kUnset{100000.0f, 100000.0f, 100000.0f};

// ---------------------------------------------------------------- her run
/// True when the object's AI instance runs her model and its buffer holds
/// the layout (checked against the model once per load generation).
bool IsCompanion(OBJ_tdst_GameObject* object);

/// A procedure's run on the companion: with a companion object the
/// registers are switched to her for the scope's life and V() reads her
/// variables; otherwise the procedure reports "not a companion object" and
/// does nothing.
struct Target : scripts::ModelTarget<Vars>
{
    Target(OBJ_tdst_GameObject* object, const char* procedure);
};

/// The running companion (a registered function runs as the current
/// instance); Valid() is false when the current instance is not hers.
Vars CurrentVars();
/// The AI time, and the running object's frame time.
float Now();
float FrameTime();

// ---------------------------------------------------------------- well-known objects
/// The objects by content key (null when not loaded; the caller reports).
OBJ_tdst_GameObject* Hero();
OBJ_tdst_GameObject* GameState();
OBJ_tdst_GameObject* CameraObject();
OBJ_tdst_GameObject* GlobalObject();
OBJ_tdst_GameObject* ActorManager();
OBJ_tdst_GameObject* SectorManager();
OBJ_tdst_GameObject* FightManager();
OBJ_tdst_GameObject* IoManager();
OBJ_tdst_GameObject* ArrowTemplate();
/// She joins the Actor_Manager's active actors (category 0) unless she is
/// listed there already (the manager refuses a second entry with a report):
/// her reset and her registration both ask it. Reported once without the
/// manager.
void JoinActorManager(OBJ_tdst_GameObject* companion, const char* caller);
/// Her entry in the sector manager's tracked actors, added unless she is
/// listed already (her reset and her registration both ask).
void JoinSectorManager(OBJ_tdst_GameObject* companion, const char* caller);
/// The object of any content key (resolved once per load generation).
OBJ_tdst_GameObject* ObjectOfKey(uint32_t key);
/// Her function of a content key (null when not loaded).
AI_tdst_Function* Function(uint32_t key);
/// True when the object runs the model of the key.
bool RunsModel(OBJ_tdst_GameObject* object, uint32_t modelKey);
/// The game state's word at the offset (0 without the object, reported).
int32_t GameStateWord(const char* caller, uint32_t offset);
/// Whether a cinematic runs (false without the Global, reported).
bool CinematicOn(const char* caller);
/// The key of the function in a track slot of the object (0 none).
uint32_t SlotKey(OBJ_tdst_GameObject* object, int32_t slot);
/// Two references name the same object (1 and 2 compared as the main actors).
bool SameObject(uint32_t a, uint32_t b);

// ---------------------------------------------------------------- order objects
int32_t OrderInt(OBJ_tdst_GameObject* order, Var<VarType::I32> v);
float OrderFloat(OBJ_tdst_GameObject* order, Var<VarType::F32> v);
OBJ_tdst_GameObject* OrderObject(OBJ_tdst_GameObject* order, Var<VarType::Obj> v);
void SetOrderInt(OBJ_tdst_GameObject* order, Var<VarType::I32> v, int32_t x);
void SetOrderFloat(OBJ_tdst_GameObject* order, Var<VarType::F32> v, float x);
/// The game-wide time scale back to 1.0 once the order-action track that
/// set it has left slot 2.
void ReleaseOrderTimeScale(OBJ_tdst_GameObject* companion);
/// The current order's object (null when none or an empty slot).
OBJ_tdst_GameObject* CurrentOrder(const Vars& v);

// ---------------------------------------------------------------- vectors
MATH_tdst_Vector Add(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b);
MATH_tdst_Vector Sub(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b);
MATH_tdst_Vector Scale(const MATH_tdst_Vector& a, float k);
float Dot(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b);
MATH_tdst_Vector Cross(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b);
float Length(const MATH_tdst_Vector& a);
bool IsNull(const MATH_tdst_Vector& a);
/// a normalised; a itself when null.
MATH_tdst_Vector Normalised(const MATH_tdst_Vector& a);
/// a with z = 0, normalised.
MATH_tdst_Vector Flat(const MATH_tdst_Vector& a);
bool IsFinite(const MATH_tdst_Vector& a);
/// The unset point of her searches, and an unset part of a transition step.
bool IsUnset(const MATH_tdst_Vector& a);
/// The object's up axis ((0, 0, 1) without one).
MATH_tdst_Vector UpOf(OBJ_tdst_GameObject* object);
/// The angle between two directions (0 when either is null).
float Angle(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b);

// ---------------------------------------------------------------- grids
using enemy::CellValue;
using enemy::GridCovers;
using enemy::SnapToCell;

// ---------------------------------------------------------------- what she moves to
/// An object she can be sent to use: the lever, the two push blocks, or any
/// object of design flag 2.
bool CanInteract(OBJ_tdst_GameObject* object);
/// Starts her path to the object's position.
void PathTo(OBJ_tdst_GameObject* companion, OBJ_tdst_GameObject* object);
/// Two cell values that make a ladder segment (bits 2 and 4, either way).
bool LadderPair(int32_t a, int32_t b);

// ---------------------------------------------------------------- her body
/// Bone (group) object n of her skeleton group; null without one.
OBJ_tdst_GameObject* GroupObject(OBJ_tdst_GameObject* companion, int32_t n);
/// The group object made inactive and AI-disabled (on) or back (off).
void HideGroupObject(OBJ_tdst_GameObject* companion, int32_t n, bool hide);
/// Oriented by the sight with up (0, 0, 1).
void Orient(OBJ_tdst_GameObject* companion, const MATH_tdst_Vector& sight);
/// Put at the position, her collision zones offset to it.
void PutAt(OBJ_tdst_GameObject* companion, const MATH_tdst_Vector& position);
/// Zone 0 on or off.
void SetZone0(OBJ_tdst_GameObject* companion, bool on);
/// The stand and walk actions she uses now.
int32_t StandAction(const Vars& v);
int32_t WalkAction(const Vars& v);
}  // namespace talwe
