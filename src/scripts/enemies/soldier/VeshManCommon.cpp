// The soldier's procedure scope, time and well-known objects.

#include "scripts/enemies/soldier/VeshManCommon.h"

#include <map>

#include "ai/AIhandles.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFtime.h"
#include "engine/OBJects/OBJgameobject.h"
#include "scripts/enemies/soldier/VeshManProcs.h"
#include "scripts/encounters/EncounterAliases.h"
#include "scripts/encounters/rewind/VCRManagerProcs.h"
#include "scripts/flow/FLWaliases.h"

namespace enemy::soldier
{
namespace
{
// The order here is the contract with KeyIndex below: each lookup goes by position, so a key added
// or moved in one list must be added or moved in the other. The model is the first entry and the
// only one read through Model(); the others are objects.
auto g_Keys = Keys(KeyRef{'*', kVeshManModelKey}, KeyRef{'(', kFightManagerKey}, KeyRef{'(', kActorManagerKey},
                   KeyRef{'(', kGlobalKey}, KeyRef{'(', kGameStateKey}, KeyRef{'(', kCameraKey},
                   KeyRef{'(', kVcrManagerKey});
enum KeyIndex : size_t
{
    kModel,
    kFightManager,
    kActorManager,
    kGlobal,
    kGameState,
    kCamera,
    kVcr,
};
}  // namespace

void CheckModelVars(const AI_tdst_Instance* instance)
{
    // Being static, the check object is built on the first call and shared by all soldiers.
    static LayoutCheck s_Check{"VeshMan", kVarTable, kBufferSize};
    s_Check.Check(instance);
}

bool IsSoldier(OBJ_tdst_GameObject* object)
{
    AI_tdst_Instance* instance = AI_InstanceOfObject(object);
    // The model test comes before the layout check, so the layout is compared only for instances
    // that run this model.
    if (!instance || !HasModel(object, g_Keys.Model(kModel))) return false;
    CheckModelVars(instance);
    return Vars(instance).Valid();
}

Target::Target(OBJ_tdst_GameObject* object, const char* procedure)
{
    // On failure Bind is skipped and the scope stays unbound, which is why callers test it before
    // they use V(). Past this test the instance lookup below cannot be null.
    if (!IsSoldier(object))
    {
        Report(procedure, "not a soldier object");
        return;
    }
    Bind(object, Vars(AI_InstanceOfObject(object)));
}

Vars CurrentVars()
{
    // The test looks at the current object while the variables come from the current instance, so
    // both registers have to belong to the same soldier.
    if (!IsSoldier(AI_gpst_CurrentGameObject)) return Vars(nullptr);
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

OBJ_tdst_GameObject* FightManager()
{
    return g_Keys.Object(kFightManager);
}

OBJ_tdst_GameObject* ActorManager()
{
    return g_Keys.Object(kActorManager);
}

OBJ_tdst_GameObject* GlobalObject()
{
    return g_Keys.Object(kGlobal);
}

OBJ_tdst_GameObject* GameState()
{
    return g_Keys.Object(kGameState);
}

OBJ_tdst_GameObject* CameraObject()
{
    return g_Keys.Object(kCamera);
}

OBJ_tdst_GameObject* VcrManager()
{
    return g_Keys.Object(kVcr);
}

AI_tdst_Function* SoldierFunction(uint32_t key)
{
    // The soldier's own functions: one cache per key, refreshed with the load.
    static std::map<uint32_t, std::pair<AI2C_KeyCache, uint32_t>> s_Functions;
    // The brackets insert a zero handle for a key seen for the first time. The references point
    // into the map itself, so the handle stored on the next line is kept for later calls.
    auto& [cache, handle] = s_Functions[key];
    if (cache.Refresh()) handle = ResolveKeyHandle('\'', key);
    return FunctionOfHandle(handle);
}

WOR_tdst_Network* FirstLinkSet(OBJ_tdst_GameObject* object)
{
    // Each step of the chain may be null, and a table with a zero count has no first entry to
    // read.
    const OBJ_tdst_LinkTable* t = object && object->pst_Extended ? object->pst_Extended->pst_Links : nullptr;
    return t && t->pst_Lists && t->ul_Count ? static_cast<WOR_tdst_Network*>(t->pst_Lists[0].p_NetworkKey) : nullptr;
}

void OfferRewind(const char* caller, float seconds)
{
    if (OBJ_tdst_GameObject* vcr = VcrManager())
        VCR_Manager_fnv_RaiseAvailableTime(vcr, seconds);
    else
        ReportMissing(caller, kVcrManagerKey);
}

void DieInTheAir(OBJ_tdst_GameObject* self, const Vars& v, const char* caller)
{
    // The rewind is offered before any of the steps that end the soldier. In the first branch
    // KillNow and DesintegrateTowardsHero both run the same start, the second one adding the
    // hero's object. StartDeath comes last because it empties the tracks; its 0 stamps the death
    // at the present time.
    OfferRewind(caller, 0.3f);
    if (v.Get(f_DesintegrateOnDeath) > 0.0f)
    {
        VeshMan_fnv_RequestAction(self, 95);
        VeshMan_fnv_KillNow(self);
        VeshMan_fnv_DesintegrateTowardsHero(self);
    }
    else
        VeshMan_fnv_RequestAction(self, 87);
    VeshMan_fnv_StartDeath(self, 0);
}

bool CinematicOn(const char* caller)
{
    OBJ_tdst_GameObject* global = GlobalObject();
    if (!global) ReportMissing(caller, kGlobalKey);
    return global && Global_fnb_IsCinematicOn(global) != 0;
}

bool GlobalFlag(const char* caller, int32_t mask)
{
    OBJ_tdst_GameObject* global = GlobalObject();
    if (!global) ReportMissing(caller, kGlobalKey);
    return global && Global_fnb_TestFlagMask(global, mask) != 0;
}
}  // namespace enemy::soldier
