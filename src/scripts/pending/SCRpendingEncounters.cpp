// Recorded stand-ins of the interactive objects' and encounter managers'
// procedures.

#include "scripts/pending/SCRpendingEncounters.h"

#include <map>
#include <string>
#include <utility>

#include "ai/AIhandles.h"
#include "ai/AIload.h"
#include "ai/AIstack.h"
#include "ai/AIstruct.h"
#include "scripts/enemies/EnemyCommon.h"
#include "scripts/enemies/soldier/VeshManProcs.h"
#include "scripts/hero/HeroAliases.h"
#include "scripts/hero/HeroVars.h"
#include "scripts/pending/SCRpending.h"
#include "scripts/pending/SCRpendingEnemies.h"

using namespace scr::pending;

namespace
{
std::map<std::pair<std::string, uint32_t>, double>& ActorAnswers()
{
    static std::map<std::pair<std::string, uint32_t>, double> answers;
    static const bool registered = (OnClear([] { ActorAnswers().clear(); }), true);
    (void)registered;
    return answers;
}

/// Records the question about the actor; its answer for the actor when one
/// was scripted, else the name's.
double AskAbout(const char* name, OBJ_tdst_GameObject* actor, std::initializer_list<double> args)
{
    const double answer = Record(name, args);
    auto it = ActorAnswers().find({name, uint32_t(Ref(actor))});
    return it == ActorAnswers().end() ? answer : it->second;
}

OBJ_tdst_GameObject* ObjectAnswer(double answer)
{
    return AI_ValueToObject(uint32_t(answer));
}
}  // namespace

void scr::pending::ScriptForActor(const char* name, OBJ_tdst_GameObject* actor, double value)
{
    ActorAnswers()[{name, uint32_t(Ref(actor))}] = value;
}


void Fight_Manager_fnb_AddActor(OBJ_tdst_GameObject* manager, int32_t* out, int32_t type, OBJ_tdst_GameObject* actor)
{
    *out = int32_t(Record("Fight_Manager_fnb_AddActor", {Ref(manager), double(type), Ref(actor)}));
}

void Fight_Manager_fnv_SetSlowMotion(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* caller, int32_t on)
{
    Record("Fight_Manager_fnv_SetSlowMotion", {Ref(manager), Ref(caller), double(on)});
}

void VCR_Manager_fnv_RaiseAvailableTime(OBJ_tdst_GameObject* manager, float seconds)
{
    Record("VCR_Manager_fnv_RaiseAvailableTime", {Ref(manager), double(seconds)});
}

void IO_Manager_fnv_NotifyListeners(OBJ_tdst_GameObject* manager, int32_t id, int32_t value3, int32_t value4)
{
    Record("IO_Manager_fnv_NotifyListeners", {Ref(manager), double(id), double(value3), double(value4)});
}

float IO_fnv_TakeReserve(OBJ_tdst_GameObject* object, float amount)
{
    return float(Record("IO_fnv_TakeReserve", {Ref(object), double(amount)}));
}

int32_t IO_fni_GetReserve(OBJ_tdst_GameObject* object)
{
    return int32_t(Record("IO_fni_GetReserve", {Ref(object)}));
}

void IO_fnv_StartPushed(OBJ_tdst_GameObject* object, const MATH_tdst_Vector& push)
{
    Record("IO_fnv_StartPushed", {Ref(object), push.x, push.y, push.z});
}

void VCR_Manager_fnb_StartRewind(OBJ_tdst_GameObject* manager, int32_t* out, int32_t a, int32_t b, int32_t c)
{
    *out = int32_t(Record("VCR_Manager_fnb_StartRewind", {Ref(manager), double(a), double(b), double(c)}));
}

int32_t Fight_Manager_fnb_IsSlowMotion(OBJ_tdst_GameObject* manager)
{
    return int32_t(Record("Fight_Manager_fnb_IsSlowMotion", {Ref(manager)}));
}

int32_t Fight_Manager_fnb_IsFightSuspended(OBJ_tdst_GameObject* manager)
{
    return int32_t(Record("Fight_Manager_fnb_IsFightSuspended", {Ref(manager)}));
}

OBJ_tdst_GameObject* Fight_Manager_fno_GetSlowMotionCause(OBJ_tdst_GameObject* manager)
{
    const double answer = Record("Fight_Manager_fno_GetSlowMotionCause", {Ref(manager)});
    return manager ? ObjectAnswer(answer) : nullptr;
}




int32_t Fight_Manager_fni_GetActorKind(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* actor)
{
    const double a = AskAbout("Fight_Manager_fni_GetActorKind", actor, {Ref(manager), Ref(actor)});
    return manager && actor ? int32_t(a) : 0;
}

int32_t Fight_Manager_fnb_ClassDiffers(OBJ_tdst_GameObject* manager, int32_t cls, OBJ_tdst_GameObject* actor)
{
    const double a = AskAbout("Fight_Manager_fnb_ClassDiffers", actor, {Ref(manager), double(cls), Ref(actor)});
    return manager && actor ? int32_t(a) : 0;
}

int32_t Fight_Manager_fni_DispatchActionInteraction(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* attacker,
                                                    OBJ_tdst_GameObject* actor, int32_t type)
{
    const double a = AskAbout("Fight_Manager_fni_DispatchActionInteraction", actor,
                              {Ref(manager), Ref(attacker), Ref(actor), double(type)});
    return manager && actor ? int32_t(a) : 0;
}

void Fight_Manager_fnv_SetPowerActive(OBJ_tdst_GameObject* manager, int32_t on)
{
    Record("Fight_Manager_fnv_SetPowerActive", {Ref(manager), double(on)});
}

OBJ_tdst_GameObject* IO_Manager_fno_FindBestObject(OBJ_tdst_GameObject* manager, int32_t type, int32_t tests,
                                                   const MATH_tdst_Vector& pos, const MATH_tdst_Vector& dir,
                                                   float range, float minAngle, float zMin, float zMax)
{
    const double answer = Record("IO_Manager_fno_FindBestObject",
                                 {Ref(manager), double(type), double(tests), pos.x, pos.y, pos.z, dir.x, dir.y, dir.z,
                                  double(range), double(minAngle), double(zMin), double(zMax)});
    return manager ? ObjectAnswer(answer) : nullptr;
}

int32_t Fight_Manager_fni_DeliverHit(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* actor,
                                     const AI_tdst_Message& m)
{
    const double a = AskAbout("Fight_Manager_fni_DeliverHit", actor,
                              {Ref(manager), Ref(actor), double(m.l_Id), double(m.f_Float1), double(m.l_Int1),
                               double(m.l_Int2), m.af_Vector1[0], m.af_Vector1[1], m.af_Vector1[2], m.af_Vector2[0],
                               m.af_Vector2[1], m.af_Vector2[2], double(m.ul_Sender)});
    return manager && actor ? int32_t(a) : 0;
}

int32_t Breakable_fni_GetHardness(OBJ_tdst_GameObject* object)
{
    const double a = AskAbout("Breakable_fni_GetHardness", object, {Ref(object)});
    return object ? int32_t(a) : 0;
}

void Fight_Manager_fnv_MarkHeroDead(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* hero)
{
    Record("Fight_Manager_fnv_MarkHeroDead", {Ref(manager), Ref(hero)});
}


void VCR_Manager_fnv_SetAvailableTime(OBJ_tdst_GameObject* manager, float seconds)
{
    Record("VCR_Manager_fnv_SetAvailableTime", {Ref(manager), double(seconds)});
}

void IO_Manager_fnv_StrikeObjectsOnSegment(OBJ_tdst_GameObject* manager, const MATH_tdst_Vector& a,
                                           const MATH_tdst_Vector& b)
{
    Record("IO_Manager_fnv_StrikeObjectsOnSegment", {Ref(manager), a.x, a.y, a.z, b.x, b.y, b.z});
}


void Sector_Manager_fnv_AddIO(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* object)
{
    Record("Sector_Manager_fnv_AddIO", {Ref(manager), Ref(object)});
}

void Sector_Manager_fnv_RemoveIO(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* object)
{
    Record("Sector_Manager_fnv_RemoveIO", {Ref(manager), Ref(object)});
}

void Fight_Manager_fnv_RemoveActor(OBJ_tdst_GameObject* manager, int32_t type, OBJ_tdst_GameObject* actor)
{
    Record("Fight_Manager_fnv_RemoveActor", {Ref(manager), double(type), Ref(actor)});
}

void IO_Manager_fnb_AskListeners(OBJ_tdst_GameObject* manager, int32_t* out)
{
    *out = int32_t(Record("IO_Manager_fnb_AskListeners", {Ref(manager)}));
}

int32_t Fight_Manager_fnb_IsFightOn(OBJ_tdst_GameObject* manager)
{
    return int32_t(Record("Fight_Manager_fnb_IsFightOn", {Ref(manager)}));
}

int32_t Fight_Manager_fni_GetFighterCount(OBJ_tdst_GameObject* manager)
{
    return int32_t(Record("Fight_Manager_fni_GetFighterCount", {Ref(manager)}));
}

void Fight_Manager_fnv_SetAttackerEngaged(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* attacker,
                                          OBJ_tdst_GameObject* target, int32_t engaged)
{
    Record("Fight_Manager_fnv_SetAttackerEngaged", {Ref(manager), Ref(attacker), Ref(target), double(engaged)});
}

int32_t Spawner_fnb_IsAlerted(OBJ_tdst_GameObject* spawner)
{
    return int32_t(AskAbout("Spawner_fnb_IsAlerted", spawner, {Ref(spawner)}));
}

int32_t Spawner_fnb_IsLinkClosed(OBJ_tdst_GameObject* spawner)
{
    return int32_t(AskAbout("Spawner_fnb_IsLinkClosed", spawner, {Ref(spawner)}));
}

void IO_Trap_fnv_MakeHurtMessage(OBJ_tdst_GameObject* trap, AI_tdst_Message* out, OBJ_tdst_GameObject* actor)
{
    *out = AI_tdst_Message{};
    out->ul_Sender = uint32_t(Ref(trap));
    out->ul_Object2 = uint32_t(Ref(actor));
    out->l_Id = int32_t(Record("IO_Trap_fnv_MakeHurtMessage", {Ref(trap), Ref(actor)}));
}

// ---------------------------------------------------------------- the fight manager's questions by actor model

namespace
{
/// The models the questions tell apart.
enum class Model
{
    None,
    Hero,
    Companion,
    Soldier,
    Villain,
    Other,
};

Model ModelOf(OBJ_tdst_GameObject* actor)
{
    static auto keys = enemy::Keys(enemy::KeyRef{'*', enemy::kHeroModelKey}, enemy::KeyRef{'*', enemy::kCompanionModelKey},
                                   enemy::KeyRef{'*', enemy::kVeshManModelKey}, enemy::KeyRef{'*', enemy::kMorcadModelKey});
    const AI_tdst_Instance* instance = AI_InstanceOfObject(actor);
    if (!instance || !instance->pst_Model) return Model::None;
    const AI_tdst_Model* model = instance->pst_Model;
    if (model == keys.Model(0)) return Model::Hero;
    if (model == keys.Model(1)) return Model::Companion;
    if (model == keys.Model(2)) return Model::Soldier;
    if (model == keys.Model(3)) return Model::Villain;
    return Model::Other;
}

/// The word of a soldier procedure answering through an out pointer.
template <typename Proc>
int32_t SoldierAnswer(Proc proc, OBJ_tdst_GameObject* actor)
{
    int32_t out = 0;
    proc(actor, &out);
    return out;
}
}  // namespace

int32_t Fight_Manager_fni_GetActorCombatStatus(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* actor)
{
    const double scripted = AskAbout("Fight_Manager_fni_GetActorCombatStatus", actor, {Ref(manager), Ref(actor)});
    if (!manager || !actor) return 0;
    switch (ModelOf(actor))
    {
    case Model::Soldier: return SoldierAnswer(VeshMan_fni_GetCombatStatus, actor);
    case Model::Villain: return SoldierAnswer(Morcad_fni_GetCombatStatus, actor);
    case Model::Other: return int32_t(scripted);
    default: return 0;
    }
}

int32_t Fight_Manager_fni_GetActorAttackStatus(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* actor)
{
    const double scripted = AskAbout("Fight_Manager_fni_GetActorAttackStatus", actor, {Ref(manager), Ref(actor)});
    if (!manager) return 0;
    if (!actor)
    {
        enemy::Report("Fight_Manager_fni_GetActorAttackStatus", "Invalid Actor");
        return 0;
    }
    switch (ModelOf(actor))
    {
    case Model::Hero: return SoldierAnswer(Kaelor_fni_GetAttackStatus, actor);
    case Model::Soldier: return SoldierAnswer(VeshMan_fni_GetCombatStatus, actor);
    case Model::Companion:
    case Model::Other: return int32_t(scripted);
    default: return 0;
    }
}

int32_t Fight_Manager_fni_GetActorGuardState(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* actor)
{
    const double scripted = AskAbout("Fight_Manager_fni_GetActorGuardState", actor, {Ref(manager), Ref(actor)});
    if (!manager || !actor) return 0;
    switch (ModelOf(actor))
    {
    case Model::Soldier: return SoldierAnswer(VeshMan_fni_GetGuardState, actor);
    case Model::Other: return int32_t(scripted);
    default: return 0;
    }
}

int32_t Fight_Manager_fni_GetActorLife(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* actor)
{
    const double scripted = AskAbout("Fight_Manager_fni_GetActorLife", actor, {Ref(manager), Ref(actor)});
    if (!manager || !actor) return 0;
    switch (ModelOf(actor))
    {
    case Model::Soldier: return SoldierAnswer(VeshMan_fni_GetBaseLife, actor);
    case Model::Other: return int32_t(scripted);
    default: return 0;
    }
}

int32_t Fight_Manager_fni_GetActorTotalLife(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* actor)
{
    const double scripted = AskAbout("Fight_Manager_fni_GetActorTotalLife", actor, {Ref(manager), Ref(actor)});
    if (!manager || !actor) return 0;
    switch (ModelOf(actor))
    {
    case Model::Hero: return hero::Vars(AI_InstanceOfObject(actor)).Valid()
                                 ? hero::Vars(AI_InstanceOfObject(actor)).Get(hero::mi_Life)
                                 : 0;
    case Model::Soldier: return SoldierAnswer(VeshMan_fni_GetLife, actor);
    case Model::Villain: return 1;
    default: return int32_t(scripted);
    }
}

int32_t Fight_Manager_fnb_IsEnemy(OBJ_tdst_GameObject* manager, int32_t team, OBJ_tdst_GameObject* actor)
{
    if (!manager || !actor || !(actor->ul_IdentityFlags & 0x20u)) return 0;
    int32_t other = 0;
    switch (ModelOf(actor))
    {
    case Model::Hero:
    case Model::Companion: other = 2; break;
    case Model::Soldier: other = SoldierAnswer(VeshMan_fni_GetActorType, actor); break;
    case Model::Villain: other = 0; break;
    default: return 0;
    }
    return other != team ? 1 : 0;
}
