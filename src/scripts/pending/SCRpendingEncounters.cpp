// Recorded stand-ins of the interactive objects' and encounter managers'
// procedures.

#include "scripts/pending/SCRpendingEncounters.h"

#include <map>
#include <string>
#include <utility>

#include "ai/AIhandles.h"
#include "ai/AIstruct.h"
#include "scripts/pending/SCRpending.h"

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

void Actor_Manager_fnv_AddActor(OBJ_tdst_GameObject* manager, int32_t kind, OBJ_tdst_GameObject* actor)
{
    Record("Actor_Manager_fnv_AddActor", {Ref(manager), double(kind), Ref(actor)});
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

OBJ_tdst_GameObject* Actor_Manager_fno_GetNearestActor(OBJ_tdst_GameObject* manager, int32_t category,
                                                       OBJ_tdst_GameObject* from, float range)
{
    const double answer =
        Record("Actor_Manager_fno_GetNearestActor", {Ref(manager), double(category), Ref(from), double(range)});
    return manager ? ObjectAnswer(answer) : nullptr;
}

OBJ_tdst_GameObject* Actor_Manager_fno_GetBestActorForMultiTarget(OBJ_tdst_GameObject* manager, int32_t category,
                                                                  OBJ_tdst_GameObject* from,
                                                                  OBJ_tdst_GameObject* excluded,
                                                                  const MATH_tdst_Vector& dir, float angle,
                                                                  float range, int32_t context)
{
    const double answer = Record("Actor_Manager_fno_GetBestActorForMultiTarget",
                                 {Ref(manager), double(category), Ref(from), Ref(excluded), dir.x, dir.y, dir.z,
                                  double(angle), double(range), double(context)});
    OBJ_tdst_GameObject* best = manager ? ObjectAnswer(answer) : nullptr;
    return best == excluded ? nullptr : best;
}

int32_t Fight_Manager_fni_GetActorCombatStatus(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* actor)
{
    const double a = AskAbout("Fight_Manager_fni_GetActorCombatStatus", actor, {Ref(manager), Ref(actor)});
    return manager && actor ? int32_t(a) : 0;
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

void Actor_Manager_fnv_RemoveActor(OBJ_tdst_GameObject* manager, int32_t category, OBJ_tdst_GameObject* actor)
{
    Record("Actor_Manager_fnv_RemoveActor", {Ref(manager), double(category), Ref(actor)});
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

void Actor_Manager_fn_Repulse_At(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* from, const MATH_tdst_Vector& at,
                                 float radius, float strength, float speed, int32_t low, int32_t high)
{
    Record("Actor_Manager_fn_Repulse_At", {Ref(manager), Ref(from), at.x, at.y, at.z, double(radius),
                                           double(strength), double(speed), double(low), double(high)});
}
