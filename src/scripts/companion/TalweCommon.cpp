// The companion's procedure scope, time, well-known objects, order words and
// vector helpers.

#include "scripts/companion/TalweCommon.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

#include "ai/AIhandles.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFanim.h"
#include "ai/functions/AIFcolzones.h"
#include "ai/functions/AIFobjflags.h"
#include "ai/functions/AIFobjorient.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIFtime.h"
#include "scripts/companion/TalweProcs.h"
#include "scripts/encounters/sectors/SectorManagerVars.h"
#include "scripts/encounters/sectors/SectorProcs.h"
#include "scripts/enemies/actors/ActorManagerProcs.h"
#include "scripts/enemies/actors/ActorManagerVars.h"
#include "scripts/flow/FLWaliases.h"

namespace talwe
{
namespace
{
// Resolves content keys to live objects, functions and models, and gives her procedures checked
// access to her variables. Fixed keys sit in g_Keys and are fetched by position; keys passed in at
// run time go through the map in Handle. IsCompanion is the gate for both ways in: Target binds a
// procedure to an object it was given, while CurrentVars serves functions that run as the current
// instance. Order objects are read and written as 32-bit words at an offset, with floats carried
// as raw bits. The vector and body helpers keep no state here.
auto g_Keys = enemy::Keys(enemy::KeyRef{'*', kModelKey}, enemy::KeyRef{'(', kHeroKey},
                          enemy::KeyRef{'(', kGameStateKey}, enemy::KeyRef{'(', kCameraKey},
                          enemy::KeyRef{'(', kGlobalKey}, enemy::KeyRef{'(', kActorManagerKey},
                          enemy::KeyRef{'(', kSectorManagerKey}, enemy::KeyRef{'(', kFightManagerKey},
                          enemy::KeyRef{'(', kIoManagerKey}, enemy::KeyRef{'(', kArrowTemplateKey});
// Positions in g_Keys, so the enumerators must follow the order of its arguments: kModel is 0,
// kHero 1, kArrow 9. A key inserted in one list but not the other shifts every later lookup to the
// wrong object.
enum KeyIndex : size_t
{
    kModel,
    kHero,
    kGameState,
    kCamera,
    kGlobal,
    kActorManager,
    kSectorManager,
    kFightManager,
    kIoManager,
    kArrow,
};

/// One handle per content key of a kind, resolved again with the load.
uint32_t Handle(char kind, uint32_t key)
{
    // The kind is part of the map key, so one number asked for as an object and as a function gets
    // two entries. A first lookup creates the entry; after that the stored handle is returned
    // until Refresh reports that it must be resolved again.
    static std::map<std::pair<char, uint32_t>, std::pair<AI2C_KeyCache, uint32_t>> s_Handles;
    auto& [cache, handle] = s_Handles[{kind, key}];
    if (cache.Refresh()) handle = enemy::ResolveKeyHandle(kind, key);
    return handle;
}

float FloatOfWord(int32_t w)
{
    // Copies the bits instead of converting the number: the word 0x3f800000 gives 1.0f, where a
    // cast would give about 1.07e9.
    float f;
    std::memcpy(&f, &w, 4);
    return f;
}
}  // namespace

void CheckModelVars(const AI_tdst_Instance* instance)
{
    // Static, so the check keeps its state between calls; IsCompanion comes through here on each
    // successful model match.
    static enemy::LayoutCheck s_Check{"Talwe", kVarTable, kBufferSize};
    s_Check.Check(instance);
}

bool IsCompanion(OBJ_tdst_GameObject* object)
{
    AI_tdst_Instance* instance = AI_InstanceOfObject(object);
    // The model is compared before the layout check, so the buffer of some other model is never
    // measured against her variable table.
    if (!instance || !enemy::HasModel(object, g_Keys.Model(kModel))) return false;
    CheckModelVars(instance);
    return Vars(instance).Valid();
}

Target::Target(OBJ_tdst_GameObject* object, const char* procedure)
{
    // The pointer is turned into its reference and back, so the check and Bind both work on the
    // object that the reference resolves to.
    object = object ? AI2C_RefToObject(RefOf(object)) : nullptr;
    if (!IsCompanion(object))
    {
        // Returning without Bind leaves the scope empty, which is why procedures test it with "if
        // (!t) return" before using Obj() or V().
        Report(procedure, "not a companion object");
        return;
    }
    Bind(object, Vars(AI_InstanceOfObject(object)));
}

Vars CurrentVars()
{
    // The test uses the current object but the variables come from the current instance, so both
    // globals have to describe the same run.
    if (!IsCompanion(AI_gpst_CurrentGameObject)) return Vars(nullptr);
    return Vars(AI_gpst_CurrentInstance);
}

float Now()
{
    return AI_EvalFunc_TIMEGet_C();
}

float FrameTime()
{
    return AI_EvalFunc_TIMEGetFrameTime_C();
}

OBJ_tdst_GameObject* Hero()
{
    return g_Keys.Object(kHero);
}

OBJ_tdst_GameObject* GameState()
{
    return g_Keys.Object(kGameState);
}

OBJ_tdst_GameObject* CameraObject()
{
    return g_Keys.Object(kCamera);
}

OBJ_tdst_GameObject* GlobalObject()
{
    return g_Keys.Object(kGlobal);
}

OBJ_tdst_GameObject* ActorManager()
{
    return g_Keys.Object(kActorManager);
}

OBJ_tdst_GameObject* SectorManager()
{
    return g_Keys.Object(kSectorManager);
}

OBJ_tdst_GameObject* FightManager()
{
    return g_Keys.Object(kFightManager);
}

OBJ_tdst_GameObject* IoManager()
{
    return g_Keys.Object(kIoManager);
}

OBJ_tdst_GameObject* ArrowTemplate()
{
    return g_Keys.Object(kArrow);
}

void JoinActorManager(OBJ_tdst_GameObject* companion, const char* caller)
{
    OBJ_tdst_GameObject* manager = ActorManager();
    if (!manager)
    {
        ReportMissing(caller, kActorManagerKey);
        return;
    }
    // If the manager's variables are not valid, the search for an existing entry is skipped and
    // the add is still requested.
    const enemy::actors::Vars v(AI_InstanceOfObject(manager));
    if (v.Valid())
    {
        // The stored count is capped at kSlots so that the loop stays inside the array. With a
        // count of 3, slots 0 to 2 of category 0 are compared, as resolved objects and not as raw
        // references.
        const int32_t n = std::min(v.Get(enemy::actors::ai_ActiveCount, 0), enemy::actors::kSlots);
        for (int32_t s = 0; s < n; ++s)
            if (AI2C_RefToObject(v.Get(enemy::actors::ao_ActiveActors, 0, s)) == companion) return;
    }
    Actor_Manager_fnv_AddActor(manager, 0, companion);
}

void JoinSectorManager(OBJ_tdst_GameObject* companion, const char* caller)
{
    OBJ_tdst_GameObject* manager = SectorManager();
    if (!manager)
    {
        ReportMissing(caller, kSectorManagerKey);
        return;
    }
    namespace sm = encounters::sectormanager;
    const sm::Vars v(AI_InstanceOfObject(manager));
    // There is no count to go by here, so all kActors entries are scanned. A zero reference is an
    // empty entry and is passed over, which lets gaps occur anywhere in the list.
    if (v.Valid())
        for (int32_t i = 0; i < sm::kActors; ++i)
            if (const uint32_t ref = v.Get(sm::ao_TrackedActors, i); ref && AI2C_RefToObject(ref) == companion) return;
    Sector_Manager_fnv_AddIO(manager, companion);
}

OBJ_tdst_GameObject* ObjectOfKey(uint32_t key)
{
    return enemy::ObjectOfHandle(Handle('(', key));
}

AI_tdst_Function* Function(uint32_t key)
{
    // The three lookups by key differ in the kind they pass: '(' for objects, a single quote for
    // functions and '*' for models. The wrong kind would look the key up as something else.
    return enemy::FunctionOfHandle(Handle('\'', key));
}

bool RunsModel(OBJ_tdst_GameObject* object, uint32_t modelKey)
{
    return object && enemy::HasModel(object, enemy::ModelOfHandle(Handle('*', modelKey)));
}

int32_t GameStateWord(const char* caller, uint32_t offset)
{
    OBJ_tdst_GameObject* state = GameState();
    if (!state) ReportMissing(caller, kGameStateKey);
    // Also reached without the game state, after the report; callers then get 0 and cannot tell it
    // from a stored 0.
    return enemy::WordOf(state, offset);
}

bool CinematicOn(const char* caller)
{
    OBJ_tdst_GameObject* global = GlobalObject();
    if (!global) ReportMissing(caller, kGlobalKey);
    return global && Global_fnb_IsCinematicOn(global) != 0;
}

uint32_t SlotKey(OBJ_tdst_GameObject* object, int32_t slot)
{
    const AI_tdst_Instance* instance = AI_InstanceOfObject(object);
    if (!instance) return 0;
    // The slot is used as an index just as it is given, so callers must pass one that the instance
    // has. An empty slot and an object without an instance both give 0.
    const AI_tdst_Function* f = AI_ValueToFunction(instance->aul_TrackFunctions[slot]);
    return f ? f->ul_Key : 0;
}

bool SameObject(uint32_t a, uint32_t b)
{
    // Equal words match without being resolved, so two zero references count as the same.
    // References that differ match only if both resolve to one object; two that resolve to null do
    // not.
    if (a == b) return true;
    OBJ_tdst_GameObject* oa = AI2C_RefToObject(a);
    return oa && oa == AI2C_RefToObject(b);
}

int32_t OrderInt(OBJ_tdst_GameObject* order, Var<VarType::I32> v)
{
    return enemy::WordOf(order, v.offset);
}

float OrderFloat(OBJ_tdst_GameObject* order, Var<VarType::F32> v)
{
    return FloatOfWord(enemy::WordOf(order, v.offset));
}

OBJ_tdst_GameObject* OrderObject(OBJ_tdst_GameObject* order, Var<VarType::Obj> v)
{
    return AI2C_RefToObject(uint32_t(enemy::WordOf(order, v.offset)));
}

void SetOrderInt(OBJ_tdst_GameObject* order, Var<VarType::I32> v, int32_t x)
{
    enemy::SetWordOf(order, v.offset, x);
}

void SetOrderFloat(OBJ_tdst_GameObject* order, Var<VarType::F32> v, float x)
{
    int32_t w;
    // The inverse of FloatOfWord: the bits are stored unchanged, so OrderFloat reads back exactly
    // the value written.
    std::memcpy(&w, &x, 4);
    enemy::SetWordOf(order, v.offset, w);
}

OBJ_tdst_GameObject* CurrentOrder(const Vars& v)
{
    const int32_t i = v.Get(i_CurrentOrder);
    // The index can be outside the array when no order is current; -1, for example, gives null
    // before At is reached.
    if (i < 0 || i >= int32_t(ao_Orders.count)) return nullptr;
    return v.Object(At(ao_Orders, uint32_t(i)));
}

MATH_tdst_Vector Add(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}

MATH_tdst_Vector Sub(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

MATH_tdst_Vector Scale(const MATH_tdst_Vector& a, float k)
{
    return {a.x * k, a.y * k, a.z * k};
}

float Dot(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

MATH_tdst_Vector Cross(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b)
{
    // The order of the operands sets the sign: (1, 0, 0) with (0, 1, 0) gives (0, 0, 1), and
    // swapping them gives (0, 0, -1).
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

float Length(const MATH_tdst_Vector& a)
{
    return std::sqrt(Dot(a, a));
}

bool IsNull(const MATH_tdst_Vector& a)
{
    // An exact test with no tolerance, so a tiny vector left over from a subtraction is not null.
    return a.x == 0.0f && a.y == 0.0f && a.z == 0.0f;
}

MATH_tdst_Vector Normalised(const MATH_tdst_Vector& a)
{
    const float l = Length(a);
    // (3, 4, 0) has length 5 and becomes (0.6, 0.8, 0). The comparison is also false for a NaN
    // length, so such a vector comes back unchanged.
    return l > 0.0f ? Scale(a, 1.0f / l) : a;
}

MATH_tdst_Vector Flat(const MATH_tdst_Vector& a)
{
    // A vertical vector has nothing left once z is dropped, so the result is (0, 0, 0) and callers
    // that need a direction must check for it.
    return Normalised({a.x, a.y, 0.0f});
}

bool IsFinite(const MATH_tdst_Vector& a)
{
    return std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(a.z);
}

bool IsUnset(const MATH_tdst_Vector& a)
{
    // Compares exactly, so kUnset must be stored as it is; a point that has been offset or scaled
    // no longer counts as unset.
    return a.x == kUnset.x && a.y == kUnset.y && a.z == kUnset.z;
}

MATH_tdst_Vector UpOf(OBJ_tdst_GameObject* object)
{
    MATH_tdst_Vector up{0, 0, 1};
    AI_EvalFunc_OBJGetUp_C(object, &up);
    return up;
}

float Angle(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b)
{
    const float l = Length(a) * Length(b);
    if (!(l > 0.0f)) return 0.0f;
    // Rounding can push the ratio just past 1 for parallel vectors, and acos would then return
    // NaN, hence the clamp. The result is in radians from 0 to pi: (1, 0, 0) and (0, 2, 0) give 0
    // / 2 = 0, about 1.571.
    return std::acos(std::fmax(-1.0f, std::fmin(1.0f, Dot(a, b) / l)));
}

bool CanInteract(OBJ_tdst_GameObject* object)
{
    return RunsModel(object, kLeverModelKey) || RunsModel(object, kBlockModelKey) ||
           RunsModel(object, kBlockModel2Key) || AI_EvalFunc_OBJTestDesignFlags_C(object, 2);
}

void PathTo(OBJ_tdst_GameObject* companion, OBJ_tdst_GameObject* object)
{
    // Takes the position once, at the call. Talwe_fnv_FollowPath reads a fresh one from the move
    // target when it replans.
    const MATH_tdst_Vector at = PosOf(object);
    Talwe_fnv_StartPath(companion, &at);
}

bool LadderPair(int32_t a, int32_t b)
{
    // The values are bit masks, so other bits are ignored: 2 with 4 is a pair in either order, 2
    // with 2 is not. Path following applies it to neighbouring path points to find ladder
    // segments.
    return ((a & 2) && (b & 4)) || ((a & 4) && (b & 2));
}

OBJ_tdst_GameObject* GroupObject(OBJ_tdst_GameObject* companion, int32_t n)
{
    return AI_EvalFunc_ANIGetBoneObject_C(companion, n);
}

void HideGroupObject(OBJ_tdst_GameObject* companion, int32_t n, bool hide)
{
    OBJ_tdst_GameObject* bone = GroupObject(companion, n);
    if (!bone) return;
    AI_EvalFunc_OBJSetInactive_C(bone, hide);
    AI_EvalFunc_OBJSetAIDisabled_C(bone, hide);
}

void Orient(OBJ_tdst_GameObject* companion, const MATH_tdst_Vector& sight)
{
    // A null or non-finite sight gives no usable direction, so she keeps the orientation she has.
    if (IsNull(sight) || !IsFinite(sight)) return;
    const MATH_tdst_Vector up{0, 0, 1};
    AI_EvalFunc_OBJSetUpSight_C(companion, &up, &sight);
}

void PutAt(OBJ_tdst_GameObject* companion, const MATH_tdst_Vector& position)
{
    // A non-finite position is dropped before either call, so the body and the collision zones
    // stay together at the old place.
    if (!IsFinite(position)) return;
    AI_EvalFunc_OBJSetPos_C(companion, &position);
    AI_EvalFunc_COLSetZonesOffset_C(companion, &position);
}

void SetZone0(OBJ_tdst_GameObject* companion, bool on)
{
    // The first argument holds the zone bits to switch on, the second those to switch off; bit 0
    // is zone 0, so off is passed as (0, 1).
    AI_EvalFunc_COLChangeActiveZones_C(companion, on ? 1 : 0, on ? 0 : 1);
}

int32_t StandAction(const Vars& v)
{
    // The frame function counts f_IdleDelay down only during actions 1 and 2, so action 2 gives
    // way to 1 after enough time spent standing. WalkAction makes the same choice between 4 and 3.
    return v.Get(f_IdleDelay) > 0.0f ? 2 : 1;
}

int32_t WalkAction(const Vars& v)
{
    return v.Get(f_IdleDelay) > 0.0f ? 4 : 3;
}
}  // namespace talwe
