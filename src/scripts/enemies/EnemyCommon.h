#pragma once
// What every enemy script shares: the content keys of the well-known objects
// and models, the message ids and sub-ids the models exchange, the action
// interactions, the hurt results, the combat-status and grid-cell bits, and
// the game-state words the enemies read; the per-function cache of resolved
// keys; and the one log the enemy scripts report through.
//
// Reports: a script's broken expectation (a missing object, a bad argument,
// a full table) is logged as "<caller>: <text>" once per load generation and
// changes nothing else; the script goes on with the value it has.

#include <array>
#include <cstdint>

#include "ai/AIcompiled.h"
#include "sdk/MATHs/MATHvector.h"

struct AI_tdst_Function;
struct AI_tdst_Model;
struct OBJ_tdst_GameObject;

namespace enemy
{
// ---------------------------------------------------------------- objects
constexpr uint32_t kHeroObjectKey = 0xcc000431u;
constexpr uint32_t kFightManagerKey = 0x08002717u;
constexpr uint32_t kActorManagerKey = 0x080003b6u;
constexpr uint32_t kVcrManagerKey = 0x0a000411u;
constexpr uint32_t kCameraKey = 0xcc000403u;
constexpr uint32_t kGlobalKey = 0x4e000254u;
constexpr uint32_t kGameStateKey = 0xcc00008eu;

// ---------------------------------------------------------------- models
constexpr uint32_t kVeshManModelKey = 0x320007afu;
constexpr uint32_t kVeshBirdModelKey = 0x33000908u;
constexpr uint32_t kVeshKomodoModelKey = 0x33000a8du;
constexpr uint32_t kMorcadModelKey = 0x6c0000d0u;
constexpr uint32_t kMorcadBossModelKey = 0x7000046au;
constexpr uint32_t kCompanionModelKey = 0x3300068eu;
constexpr uint32_t kSectorModelKey = 0x6c00016du;
constexpr uint32_t kHeroModelKey = 0xcc000230u;
/// Objects a soldier is pushed away from when it touches them.
constexpr uint32_t kContactModelKey = 0x0800146eu;

// ---------------------------------------------------------------- messages
namespace msg
{
constexpr int32_t kHurt = 1, kEvent = 2, kState = 7, kNotice = 8, kStart = 110, kStop = 111, kNotify = 207,
                  kShake = 115, kCombatOrder = 2048, kTwoPositions = 9345;
/// Value 3 of kEvent messages.
constexpr int32_t kWeaponOn = 213, kWeaponOff = 214, kWeaponState1 = 224, kWeaponState2 = 225, kSpawnerLink = 236,
                  kSpawnerLink2 = 551, kRecall = 527, kRecallEnd = 528, kSpawn = 550, kTurnTime = 552, kLife = 556,
                  kLayoutRemoved = 557, kWeaponMessageA = 558, kWeaponMessageB = 559;
/// Value 3 of kState messages.
constexpr int32_t kStoreState = 1, kCinematicStart = 2, kCinematicEnd = 3, kCinematicData = 9, kCinematicGo = 10;
/// Value 3 of kTwoPositions messages.
constexpr int32_t kTwoPositionsSub = 6235;
}  // namespace msg

/// The hero's special moves on an actor, handed to the actor's model.
namespace interaction
{
constexpr int32_t kCounter = 1, kWallingAttack = 2, kRetrieve = 3, kRetrieveRequest = 4, kRetrieveCancel = 5,
                  kFrozenStatus = 6, kRetrieveStanding = 7, kRetrieveStandingCancel = 8;
}  // namespace interaction

/// Answers of a hurt procedure.
namespace hurt
{
constexpr int32_t kNotTaken = 0, kHit = 1, kBlocked = 2, kGuardBroken = 3, kRiposte = 4;
}  // namespace hurt

/// Combat-status bits the models report and the actor searches read.
namespace status
{
constexpr int32_t kWeak = 0x02, kBusy = 0x04, kOutOfFight = 0x40, kBit80 = 0x80, kBit100 = 0x100;
constexpr int32_t kMask44 = 0x44, kMask46 = 0x46, kMask1C6 = 0x1c6;
}  // namespace status

/// Navigation grid cell values as the scripts read them.
namespace cell
{
constexpr int32_t kWall = 0x20, kNoStandPair = 0x18, kNoStand = 16, kLayoutTarget = 8, kProtected = 0x80;
}  // namespace cell

/// Byte offsets of the words of the game state object (0xcc00008e) the
/// enemies read and write: word 58, word 73 (1 while the actor manager
/// exists) and word 76 (the layout flag).
namespace gamestate
{
constexpr uint32_t kCompanionMode = 232, kActorManagerPresent = 292, kLayoutFlag = 304;
}  // namespace gamestate

// ---------------------------------------------------------------- reports
/// Logs "<caller>: <text>" once per load generation.
void Report(const char* caller, const char* text);
/// The same naming the object's AI instance key.
void Report(const char* caller, const char* text, OBJ_tdst_GameObject* object);
/// Logs "<caller>: no object of key 0x…" once per load generation.
void ReportMissing(const char* caller, uint32_t key);

// ---------------------------------------------------------------- keys
/// One content key a function resolves: kind '(' object, ''' function, '*' model.
struct KeyRef
{
    char kind;
    uint32_t key;
};

/// A handle of the key's object, function or model (0 when not loaded), and
/// what a handle names now (null once it is gone).
uint32_t ResolveKeyHandle(char kind, uint32_t key);
OBJ_tdst_GameObject* ObjectOfHandle(uint32_t handle);
AI_tdst_Function* FunctionOfHandle(uint32_t handle);
AI_tdst_Model* ModelOfHandle(uint32_t handle);

/// A compiled function's resolved keys, resolved again after every change
/// of the load generation.
template <size_t N>
class KeyCache
{
public:
    explicit constexpr KeyCache(std::array<KeyRef, N> keys) : m_Keys(keys) {}
    OBJ_tdst_GameObject* Object(size_t i) { return ObjectOfHandle(Handle(i)); }
    AI_tdst_Function* Function(size_t i) { return FunctionOfHandle(Handle(i)); }
    AI_tdst_Model* Model(size_t i) { return ModelOfHandle(Handle(i)); }
    uint32_t Key(size_t i) const { return m_Keys[i].key; }

private:
    uint32_t Handle(size_t i)
    {
        if (m_Cache.Refresh())
            for (size_t k = 0; k < N; ++k) m_Handles[k] = ResolveKeyHandle(m_Keys[k].kind, m_Keys[k].key);
        return m_Handles[i];
    }

    AI2C_KeyCache m_Cache;
    std::array<KeyRef, N> m_Keys;
    std::array<uint32_t, N> m_Handles{};
};

/// A cache of the keys: static auto keys = Keys({'(', kFightManagerKey}, ...);
template <typename... K>
constexpr KeyCache<sizeof...(K)> Keys(K... keys)
{
    return KeyCache<sizeof...(K)>(std::array<KeyRef, sizeof...(K)>{KeyRef(keys)...});
}

// ---------------------------------------------------------------- objects
/// True when the object's AI instance runs the model.
bool HasModel(OBJ_tdst_GameObject* object, const AI_tdst_Model* model);
/// True when the model of the object's AI instance lists the function (the
/// models whose own key is the content's are known by a function of theirs).
bool ModelHasFunction(OBJ_tdst_GameObject* object, const AI_tdst_Function* function);
/// Global position and sight of an object (zero without one).
MATH_tdst_Vector PosOf(OBJ_tdst_GameObject* object);
MATH_tdst_Vector SightOf(OBJ_tdst_GameObject* object);
/// Word at a byte offset of an object's AI variables; 0 without the object
/// or outside its buffer (writes outside it do nothing).
int32_t WordOf(OBJ_tdst_GameObject* object, uint32_t offset);
void SetWordOf(OBJ_tdst_GameObject* object, uint32_t offset, int32_t value);
/// An object as a script's reference word (0 for none).
uint32_t RefOf(OBJ_tdst_GameObject* object);
}  // namespace enemy
