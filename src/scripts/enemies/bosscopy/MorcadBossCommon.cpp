// The copy's procedure scope, time, well-known objects and behaviour changes.

#include "scripts/enemies/bosscopy/MorcadBossCommon.h"

#include <map>

#include "ai/AIhandles.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFtime.h"

namespace enemy::bosscopy
{
namespace
{
// The accessors below pick a key by its position in this list, so its order must stay that of
// KeyIndex.
auto g_Keys = Keys(KeyRef{'*', kMorcadBossModelKey}, KeyRef{'(', kFightManagerKey}, KeyRef{'(', kActorManagerKey},
                   KeyRef{'(', kVcrManagerKey}, KeyRef{'(', kHeroObjectKey});
enum KeyIndex : size_t
{
    kModel,
    kFight,
    kActors,
    kVcr,
    kHero,
};

// Codes without a case, such as 0, 2, 15 and 17, give key 0, which names no behaviour track of
// this folder. A new behaviour code needs its line here before ChangeBehavior can start it.
uint32_t TrackOf(int32_t code)
{
    switch (code)
    {
    case 1: return track::kAttack;
    case 3: return track::kRecover;
    case 4: return track::kClash;
    case 5: return track::kCounter;
    case 6: return track::kGuardedStrike;
    case 7: return track::kDeath;
    case 8: return track::kQuickStrike;
    case 9: return track::kHitReaction;
    case 10: return track::kHoldSequence;
    case 11: return track::kWait;
    case 12: return track::kReposition;
    case 13: return track::kApproach;
    case 14: return track::kNavigate;
    case 16: return track::kHoldDistance;
    case 18: return track::kIdle;
    default: return 0;
    }
}
}  // namespace

void CheckModelVars(const AI_tdst_Instance* instance)
{
    // One check object serves the model, so the layout is compared for the model and not for each
    // copy.
    static LayoutCheck s_Check{"Morcad_Boss", kVarTable, kBufferSize};
    s_Check.Check(instance);
}

bool IsCopy(OBJ_tdst_GameObject* object)
{
    AI_tdst_Instance* instance = AI_InstanceOfObject(object);
    // The model test comes before the layout check, so that objects of other models are never
    // measured against this layout.
    if (!instance || !HasModel(object, g_Keys.Model(kModel))) return false;
    CheckModelVars(instance);
    return Vars(instance).Valid();
}

Target::Target(OBJ_tdst_GameObject* object, const char* procedure)
{
    if (!IsCopy(object))
    {
        Report(procedure, "not a copy object");
        // The target stays unbound here, which is why the procedures test it before they touch
        // V().
        return;
    }
    Bind(object, Vars(AI_InstanceOfObject(object)));
}

Vars CurrentVars()
{
    if (!IsCopy(AI_gpst_CurrentGameObject)) return Vars(nullptr);
    // The object is tested but the variables come from the current instance, so both registers
    // must belong to the same object when a track calls this.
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
    return g_Keys.Object(kFight);
}

OBJ_tdst_GameObject* ActorManager()
{
    return g_Keys.Object(kActors);
}

OBJ_tdst_GameObject* VcrManager()
{
    return g_Keys.Object(kVcr);
}

OBJ_tdst_GameObject* HeroObject()
{
    return g_Keys.Object(kHero);
}

AI_tdst_Function* CopyFunction(uint32_t key)
{
    static std::map<uint32_t, std::pair<AI2C_KeyCache, uint32_t>> s_Functions;
    auto& [cache, handle] = s_Functions[key];
    // The handle is resolved again only when the cache asks for it. Each key has its own cache
    // entry, so one key's refresh does not hide that another key's handle is out of date.
    if (cache.Refresh()) handle = ResolveKeyHandle('\'', key);
    return FunctionOfHandle(handle);
}

void ChangeBehavior(OBJ_tdst_GameObject* copy, Vars& v, int32_t code)
{
    // The track change takes no object and acts on the current target, so the registers must point
    // at the copy even when another object's code makes the call.
    AI2C_ScopedTarget scope(copy);
    // The step restarts even when the new code equals the old one. Going from 14 to 14 thus
    // replans from step 1 although the track itself stays in place.
    v.Set(i_Step, 1);
    AI_EvalFunc_AITrackChange_C(3, CopyFunction(TrackOf(code)));
    v.Set(i_Behavior, code);
}

void SendSelf(OBJ_tdst_GameObject* copy, int32_t id, int32_t value3)
{
    AI_tdst_Message m{};
    m.ul_Sender = AI_ObjectToValue(copy);
    m.l_Id = id;
    m.l_Int1 = value3;
    AI_EvalFunc_MSGSend_C(copy, &m);
}

// The height is ignored and no root is taken, so callers compare with squared ranges. Points 3
// apart in x and 4 in y give 25, and a limit of 9 means 3 units.
float FlatDistSq(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy;
}

bool IsZero(const MATH_tdst_Vector& v)
{
    return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f;
}
}  // namespace enemy::bosscopy
