#pragma once
// What the camera scripts share inside this folder: the content keys they
// resolve, the typed views of the camera models' buffers, the switch of the
// AI registers to a procedure's target, and the neighbours' words they read.
//
// A buffer is used only when it holds its whole layout: an object without an
// AI instance, or whose buffer is shorter than the layout, gives a content
// error naming the instance key and the model, logged once per load
// generation, and the procedure then does nothing.

#include <cmath>
#include <optional>
#include <string>

#include "ai/AIcompiled.h"
#include "scripts/camera/CAMvars.h"
#include "sdk/MATHs/MATHvector.h"

struct AI_tdst_Function;
struct AI_tdst_Model;
struct OBJ_tdst_GameObject;

namespace cam
{
// ---------------------------------------------------------------- content keys
constexpr uint32_t kCameraObjectKey = 0xcc000403u;
constexpr uint32_t kHeroKey = 0xcc000431u;
constexpr uint32_t kHeroModelKey = 0xcc000230u;
constexpr uint32_t kManagerKey = 0xb60024edu;
constexpr uint32_t kGlobalObjectKey = 0x4e000254u;
constexpr uint32_t kGameStateObjectKey = 0xcc00008eu;
constexpr uint32_t kActorManagerKey = 0x080003b6u;
constexpr uint32_t kFightManagerKey = 0x08002717u;
constexpr uint32_t kFocusZoneModelKey = 0xb60024e9u;

// Behaviours of the Camera's track slot 2 (and 3).
constexpr uint32_t kTransitionKey = 0x55000040u;
constexpr uint32_t kZoneChangeKey = 0x08000010u;
constexpr uint32_t kSpecialViewCamKey = 0x9000114bu;
constexpr uint32_t kTestedOnlyKey = 0x5500011bu;
constexpr uint32_t kHoldKey = 0x32000451u;
constexpr uint32_t kFollowZoneKey = 0xb6002512u;
constexpr uint32_t kCombatKey = 0x5500003eu;
constexpr uint32_t kManualOrbitKey = 0xb6002511u;
constexpr uint32_t kFreeCamKey = 0x55000018u;
constexpr uint32_t kDebugFlyKey = 0x08002787u;
constexpr uint32_t kCombatHandOverKey = 0xb60025bdu;
constexpr uint32_t kCutToZoneKey = kCombatHandOverKey;
constexpr uint32_t kFollowFromReferenceKey = 0x080009c9u;
constexpr uint32_t kTargetCameraKey = 0x55000048u;

// The camera manager's functions.
constexpr uint32_t kManagerRemovedKey = 0x32002f96u;
constexpr uint32_t kManagerStateRequestsKey = 0xb60024f7u;
constexpr uint32_t kManagerWaitKey = 0x08000398u;
constexpr uint32_t kManagerFollowZonesKey = 0xb6002509u;
constexpr uint32_t kManagerScriptedCameraKey = 0x320002edu;
constexpr uint32_t kManagerReturnDelayKey = 0x55000124u;

// A camera zone's functions.
constexpr uint32_t kZoneProcessMessagesKey = 0xb60024e7u;
constexpr uint32_t kZoneRegisterKey = 0x32000010u;
constexpr uint32_t kZoneOnRemoveKey = 0x32000f3fu;

/// Byte offsets of the neighbours' words the cameras read.
namespace nb
{
constexpr uint32_t kGlobalMoveStick = 484, kGlobalCameraStick = 600;
constexpr uint32_t kGameStateSlowMoRequestA = 24, kGameStateSlowMoRequest = 160, kGameStateAltCameraKeys = 216,
                   kGameStateSlowMoRequestB = 248;
constexpr uint32_t kActorManagerEnemyCount = 224, kActorManagerActors = 856;
}  // namespace nb

/// Logs the text once per load generation.
void ReportOnce(const std::string& text);

/// Object, function or model of a content key, cached until the load
/// generation changes; null when the key is not loaded.
OBJ_tdst_GameObject* KeyObject(uint32_t key);
AI_tdst_Function* KeyFunction(uint32_t key);
AI_tdst_Model* KeyModel(uint32_t key);

/// The buffer of an object as a layout; null (and the content error, once
/// per load generation) when the object has no instance or a short buffer.
/// A null object gives null without an error.
CameraVars* CameraOf(OBJ_tdst_GameObject* object, const char* caller);
ZoneVars* ZoneOf(OBJ_tdst_GameObject* object, const char* caller);
ManagerVars* ManagerOf(OBJ_tdst_GameObject* object, const char* caller);
PathVars* PathOf(OBJ_tdst_GameObject* object, const char* caller);
SequenceVars* SequenceOf(OBJ_tdst_GameObject* object, const char* caller);

/// Logs "<caller>: no object of key 0x…" once per load generation.
void ReportMissing(const char* caller, uint32_t key);

/// A procedure's run on its camera: the registers are switched to it for
/// the scope's life; false when the object holds no Camera layout.
class CameraTarget
{
public:
    CameraTarget(OBJ_tdst_GameObject* camera, const char* procedure);
    explicit operator bool() const { return m_Vars != nullptr; }
    CameraVars& C() { return *m_Vars; }
    OBJ_tdst_GameObject* Obj() const { return m_Object; }

private:
    OBJ_tdst_GameObject* m_Object = nullptr;
    CameraVars* m_Vars = nullptr;
    std::optional<AI2C_ScopedTarget> m_Scope;
};

/// The same for a procedure of another layout (zones, the manager).
template <typename L>
class LayoutTarget
{
public:
    LayoutTarget(OBJ_tdst_GameObject* object, L* vars) : m_Vars(vars)
    {
        if (vars) m_Scope.emplace(object);
    }
    explicit operator bool() const { return m_Vars != nullptr; }
    L& V() { return *m_Vars; }

private:
    L* m_Vars;
    std::optional<AI2C_ScopedTarget> m_Scope;
};

// ---------------------------------------------------------------- small helpers
/// A float setting tested as a flag: set when it rounds to a non-zero integer.
inline bool FloatFlag(float f)
{
    return std::nearbyint(f) != 0.0f;
}
inline bool InRange(int32_t v, int32_t lo, int32_t hi)
{
    return v >= lo && v <= hi;
}
/// Element i of a one-dimension AI array variable (fatal outside its dimension).
float& ArrayF(AiArray<float, 20>& array, int32_t i);

/// Frame time independent of slow motion.
float UnscaledFrameTime();
/// True when track slot runs the function of the key (false when the key is
/// not loaded).
bool SlotRuns(int32_t slot, uint32_t key);
/// Binds the function of the key to the slot; a key that resolves to nothing
/// is never bound.
void BindSlot(int32_t slot, uint32_t key);

/// Position, sight of an object (zero without one).
MATH_tdst_Vector PosOf(OBJ_tdst_GameObject* object);
MATH_tdst_Vector SightOf(OBJ_tdst_GameObject* object);

/// Word at a byte offset of an object's variables; 0 without the object or
/// outside its buffer.
int32_t WordOf(OBJ_tdst_GameObject* object, uint32_t offset);
float FloatOf(OBJ_tdst_GameObject* object, uint32_t offset);
void SetWordOf(OBJ_tdst_GameObject* object, uint32_t offset, int32_t value);
/// Element of a vector AI array of an object's variables at a byte offset;
/// the zero vector without the object or for an index outside the array.
MATH_tdst_Vector VectorElementOf(OBJ_tdst_GameObject* object, uint32_t offset, int32_t index);
/// Element [i][j] (j varies fastest) of an object AI array of two
/// dimensions; null outside it.
OBJ_tdst_GameObject* ObjectElement2DOf(OBJ_tdst_GameObject* object, uint32_t offset, int32_t i, int32_t j);
/// Dimension word of the fastest-varying index of a two-dimension array (0
/// without the object or outside its buffer).
int32_t InnerDimOf(OBJ_tdst_GameObject* object, uint32_t offset);

/// The hero's words the cameras read.
int32_t HeroState(OBJ_tdst_GameObject* hero);
int32_t HeroSubState(OBJ_tdst_GameObject* hero);
/// The hero's current action (its per-frame copy of the action player's).
int32_t HeroAction(OBJ_tdst_GameObject* hero);
bool HeroSwordDrawn(OBJ_tdst_GameObject* hero);
}  // namespace cam
