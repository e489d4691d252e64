// The fight manager's answers about an actor by the AI model it runs: the
// hero, the companion and the enemy models keep life, aim point, combat
// move and status in different places and answer interactions and
// messages with their own procedures. Each question tests the models in a
// fixed order and stops at the first the actor runs; an actor of a model
// the question does not know is reported and gets the default answer. The
// soldier models keep their values in their own layouts, so their own
// getters answer for them.

#include "scripts/encounters/managers/FightManagerProcs.h"

#include <cmath>
#include <cstring>
#include <iterator>

#include "ai/AIhandles.h"
#include "ai/AIstruct.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjflags.h"
#include "engine/OBJects/OBJgameobject.h"
#include "scripts/companion/TalweProcs.h"
#include "scripts/enemies/small/CompanionLinksProcs.h"
#include "scripts/hero/HeroAliases.h"
#include "scripts/hero/HeroProcs.h"
#include "scripts/enemies/EnemyCommon.h"
#include "scripts/enemies/birds/ProjectileProcs.h"
#include "scripts/enemies/birds/VeshBirdProcs.h"
#include "scripts/enemies/bosscopy/MorcadBossProcs.h"
#include "scripts/enemies/climbers/KomodoProcs.h"
#include "scripts/enemies/climbers/KomodoVars.h"
#include "scripts/enemies/soldier/VeshManProcs.h"
#include "scripts/enemies/soldier/VeshManVars.h"
#include "scripts/enemies/villain/MorcadProcs.h"

namespace
{
// Sorts an actor into a Model value with ModelOf and then switches on it, to read a word of the
// actor's variables, call the model's own procedure or give a fixed answer. The switching
// procedures write their default first, so an early return or a bare break leaves it in place.
// Overloads that return the value wrap these and add null checks of their own. Some questions
// first demand that the actor runs its AI, others that it has the actor identity bit. Whether an
// unlisted model is reported differs from question to question, so a new model has to be
// considered in each switch.
constexpr int32_t kCompanionPriority = 128, kRunsAi = 0x40000;
constexpr uint32_t kIdentityActor = 32;
constexpr const char* kUnknown = "AI Error: Unknown actor model to use";

// None stands for a null actor and Other for one that runs none of the listed models, so a switch
// can pass over a missing actor quietly and still report an unknown one.
enum class Model
{
    None,
    Hero,
    Companion,
    VeshMan,
    Soldier,
    Komodo,  ///< VeshKomodo, the climbing creature
    C,
    D,
    Morcad,
    MorcadBoss,
    E,
    F,
    Linked,      ///< 0x32000f85: the model with a linked object
    KnownOther,  ///< 0x08000399, 0x057ccbb2, 0x32002491: known to the linked-object question only
    Other,
};

// Model keys, resolved once per load generation.
auto g_Models = enemy::Keys(
    enemy::KeyRef{'*', enemy::kHeroModelKey}, enemy::KeyRef{'*', enemy::kCompanionModelKey},
    enemy::KeyRef{'*', enemy::kVeshManModelKey}, enemy::KeyRef{'*', 0x33000908u},
    enemy::KeyRef{'*', enemy::kVeshKomodoModelKey}, enemy::KeyRef{'*', 0x3300011bu}, enemy::KeyRef{'*', 0x3300116du}, enemy::KeyRef{'*', enemy::kMorcadModelKey},
    enemy::KeyRef{'*', enemy::kMorcadBossModelKey}, enemy::KeyRef{'*', 0x32002a41u}, enemy::KeyRef{'*', 0x0800146eu},
    enemy::KeyRef{'*', 0x32000f85u}, enemy::KeyRef{'*', 0x08000399u}, enemy::KeyRef{'*', 0x057ccbb2u},
    enemy::KeyRef{'*', 0x32002491u});
// Entry i names the model of key i in g_Models, so both lists need the same length and order.
// Index 11, for example, is the key 0x32000f85 and Model::Linked. The last three keys share one
// value because no question tells them apart.
constexpr Model kOrder[] = {Model::Hero,   Model::Companion,  Model::VeshMan, Model::Soldier, Model::Komodo,
                            Model::C,      Model::D,          Model::Morcad,  Model::MorcadBoss, Model::E,
                            Model::F,      Model::Linked,     Model::KnownOther, Model::KnownOther,
                            Model::KnownOther};

// Null is sorted out before a key is tested. After that the first match in list order decides.
Model ModelOf(OBJ_tdst_GameObject* actor)
{
    if (!actor) return Model::None;
    for (size_t i = 0; i < std::size(kOrder); ++i)
        if (enemy::HasModel(actor, g_Models.Model(i))) return kOrder[i];
    return Model::Other;
}

bool RunsAi(OBJ_tdst_GameObject* actor)
{
    return actor && (AI_EvalFunc_OBJGetControlFlags_C(actor) & kRunsAi) != 0;
}

// The word comes as an integer that holds the bits of a float, so the bits are copied and not
// converted: 0x3f800000 gives 1.0, where a cast would give 1065353216. The memcpy does this
// without breaking the aliasing rules.
float FloatOf(OBJ_tdst_GameObject* actor, uint32_t offset)
{
    const int32_t w = enemy::WordOf(actor, offset);
    float f;
    std::memcpy(&f, &w, sizeof f);
    return f;
}

/// A float variable rounded to the nearest integer (ties to even).
int32_t Rounded(OBJ_tdst_GameObject* actor, uint32_t offset)
{
    const float f = FloatOf(actor, offset);
    // With the default rounding mode 2.5 gives 2 and 3.5 gives 4. NaN, infinities and sizes from
    // 2.0e9 on give 0, since converting a float outside the range of int32_t is undefined; the
    // limit lies a little below 2147483647.
    return std::isfinite(f) && std::fabs(f) < 2.0e9f ? int32_t(std::nearbyint(f)) : 0;
}

// Lets a procedure that answers through a pointer be used as a value. The result starts at 0, so a
// procedure that writes nothing counts as 0.
template <typename Proc>
int32_t Ask(Proc proc, OBJ_tdst_GameObject* actor)
{
    int32_t out = 0;
    proc(actor, &out);
    return out;
}

void Unknown(const char* caller, OBJ_tdst_GameObject* actor)
{
    enemy::Report(caller, kUnknown, actor);
}
}  // namespace

void Fight_Manager_fni_GetActorLife(OBJ_tdst_GameObject*, int32_t* out, OBJ_tdst_GameObject* actor)
{
    *out = 0;
    switch (ModelOf(actor))
    {
    // The hero and the companion have no getter here: their life is read straight from their
    // variables, so these offsets must follow any change of their layouts.
    case Model::Hero: *out = enemy::WordOf(actor, 412); break;
    case Model::Companion: *out = enemy::WordOf(actor, 252); break;
    case Model::VeshMan: *out = Ask(VeshMan_fni_GetLife, actor); break;
    // Model::Soldier is served by the VeshBird procedures, here and in the questions below that
    // ask it.
    case Model::Soldier: *out = Ask(VeshBird_fni_GetLife, actor); break;
    case Model::Komodo: *out = Rounded(actor, enemy::komodo::f_Life.offset); break;
    // These answers are constants and do not fall when the actor is hurt.
    case Model::C:
    case Model::Morcad: *out = 1; break;
    case Model::D: *out = 100; break;
    case Model::None: break;
    default: Unknown("Fight_Manager_fni_GetActorLife", actor);
    }
}

// Differs from the life question above: a VeshMan answers with its base life, and the hero, the
// companion, Model::C and Morcad stay at 0. No model is reported.
void Fight_Manager_fni_GetActorHealth(OBJ_tdst_GameObject*, int32_t* out, OBJ_tdst_GameObject* actor)
{
    *out = 0;
    switch (ModelOf(actor))
    {
    case Model::VeshMan: *out = Ask(VeshMan_fni_GetBaseLife, actor); break;
    case Model::Soldier: *out = Ask(VeshBird_fni_GetLife, actor); break;
    case Model::Komodo: *out = Rounded(actor, enemy::komodo::f_Life.offset); break;
    case Model::D: *out = 100; break;
    default: break;
    }
}

// Takes its value from Fight_Manager_fni_GetActorHealth and not from the procedure of the same
// name with an out pointer, so the hero gives 0 here.
int32_t Fight_Manager_fni_GetActorLife(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* actor)
{
    int32_t out = 0;
    if (!manager || !actor) return 0;
    // The health question reports nothing itself, so an unknown model is caught here. A listed
    // model without a case there gives 0 without a report.
    if (ModelOf(actor) == Model::Other)
        Unknown("Fight_Manager_fni_GetActorLife", actor);
    else
        Fight_Manager_fni_GetActorHealth(manager, &out, actor);
    return out;
}

// This is the wrapper of the out-pointer life question, so it does give the life of the hero and
// the companion.
int32_t Fight_Manager_fni_GetActorTotalLife(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* actor)
{
    int32_t out = 0;
    if (manager && actor) Fight_Manager_fni_GetActorLife(manager, &out, actor);
    return out;
}

void Fight_Manager_fnv_GetActorAimPoint(OBJ_tdst_GameObject*, MATH_tdst_Vector* out, OBJ_tdst_GameObject* actor)
{
    *out = {0, 0, 0};
    // The report does not end the procedure. A null actor goes on as Model::None into the default
    // case, and the point stays at zero.
    if (!actor) enemy::Report("Fight_Manager_fnv_GetActorAimPoint", "Invalid Actor");
    switch (ModelOf(actor))
    {
    case Model::Hero: Kaelor_fnv_AimPoint(actor, out); break;
    case Model::Companion: Talwe_fnv_GetFacePos(actor, out); break;
    case Model::VeshMan: VeshMan_fnv_GetHitPointPos(actor, out); break;
    case Model::Soldier:
    case Model::Morcad: *out = enemy::PosOf(actor); break;
    default: Unknown("Fight_Manager_fnv_GetActorAimPoint", actor);
    }
}

void Fight_Manager_fni_GetActorCombatMove(OBJ_tdst_GameObject*, int32_t* out, OBJ_tdst_GameObject* actor)
{
    *out = 0;
    if (!actor) enemy::Report("Fight_Manager_fni_GetActorCombatMove", "Invalid Actor");
    switch (ModelOf(actor))
    {
    case Model::Hero: Kaelor_fni_CombatMove(actor, out); break;
    case Model::Companion: Talwe_fni_GetCombatPriority(actor, out); break;
    // The same procedure answers the combat-status and attack-status questions, so a change to it
    // shows in all three.
    case Model::VeshMan: *out = Ask(VeshMan_fni_GetCombatStatus, actor); break;
    // These models are known but have no move to tell: they answer 0 without a report.
    case Model::Soldier:
    case Model::Morcad:
    case Model::D:
    case Model::E:
    case Model::F: break;
    default: Unknown("Fight_Manager_fni_GetActorCombatMove", actor);
    }
}

void Fight_Manager_fni_GetActorCombatStatus(OBJ_tdst_GameObject*, int32_t* out, OBJ_tdst_GameObject* actor)
{
    *out = 0;
    // Null and actors that do not run their AI leave here with 0, so the default case below only
    // sees running actors.
    if (!RunsAi(actor)) return;
    switch (ModelOf(actor))
    {
    case Model::Hero:
    case Model::Companion: break;
    case Model::VeshMan: *out = Ask(VeshMan_fni_GetCombatStatus, actor); break;
    case Model::Soldier: *out = Ask(VeshBird_fni_GetCombatStatus, actor); break;
    case Model::Morcad: *out = Ask(Morcad_fni_GetCombatStatus, actor); break;
    case Model::MorcadBoss: *out = Ask(Morcad_Boss_fni_GetCombatStatus, actor); break;
    case Model::Komodo: *out = Ask(VeshKomodo_fni_GetCombatStatus, actor); break;
    case Model::D:
    case Model::E:
    case Model::F: break;
    default: Unknown("Fight_Manager_fni_GetActorCombatStatus", actor);
    }
}

// The chosen model's procedure writes the answer itself. Only the VeshMan is told who the
// initiator is; the other models get just the type.
void Fight_Manager_fni_DispatchActionInteraction(OBJ_tdst_GameObject*, int32_t* out, OBJ_tdst_GameObject* initiator,
                                                 OBJ_tdst_GameObject* actor, int32_t type)
{
    *out = 0;
    if (!RunsAi(actor)) return;
    switch (ModelOf(actor))
    {
    case Model::Hero:
        enemy::Report("Fight_Manager_fni_DispatchActionInteraction", "Error. No Kaelor intearction allowed");
        break;
    case Model::VeshMan: VeshMan_fni_Interact(actor, out, initiator, type); break;
    case Model::Soldier: VeshBird_fni_Action_ActionInterraction(actor, out, type); break;
    case Model::MorcadBoss: Morcad_Boss_fni_Action_ActionInterraction(actor, out, type); break;
    case Model::Morcad: Morcad_fni_Action_ActionInterraction(actor, out, type); break;
    case Model::Komodo: VeshKomodo_fni_Action_ActionInterraction(actor, out, type); break;
    case Model::D:
    case Model::E:
    case Model::F:
    case Model::Companion: break;
    default: Unknown("Fight_Manager_fni_DispatchActionInteraction", actor);
    }
}

// Three models take the message directly through their hurt procedure, which also sets the answer.
// The message is not const, so a caller that still needs it should go through
// Fight_Manager_fni_DeliverHit.
void Fight_Manager_fnb_DeliverToActor(OBJ_tdst_GameObject*, int32_t* out, OBJ_tdst_GameObject* actor,
                                      AI_tdst_Message* message)
{
    *out = 0;
    if (!RunsAi(actor) || !message) return;
    switch (ModelOf(actor))
    {
    case Model::VeshMan: VeshMan_fni_ProcessHurtMessage(actor, out, message); break;
    case Model::MorcadBoss: Morcad_Boss_fni_ProcessHurtMessage(actor, out, message); break;
    case Model::Morcad: Morcad_fni_ProcessHurtMessage(actor, out, message); break;
    default:
        // The remaining models, unknown ones included, get the message by the engine's send call.
        // The 1 says that it was sent, not what the actor made of it.
        AI_EvalFunc_MSGSend_C(actor, message);
        *out = 1;
    }
}

// Compares the value with a number fixed per model, or with the VeshMan's own type. For the hero,
// whose number is 2, a value of 2 gives 0 and a value of 1 gives 1. Models without a number return
// early with 0, which reads the same as "no difference".
void Fight_Manager_fnb_ActorStatusDiffers(OBJ_tdst_GameObject*, int32_t* out, int32_t value,
                                          OBJ_tdst_GameObject* actor)
{
    *out = 0;
    if (!actor || !(actor->ul_IdentityFlags & kIdentityActor)) return;
    int32_t status = 0;
    switch (ModelOf(actor))
    {
    case Model::Hero:
    case Model::Companion: status = 2; break;
    case Model::VeshMan: status = Ask(VeshMan_fni_GetActorType, actor); break;
    case Model::Morcad: status = 0; break;
    case Model::MorcadBoss: status = 1; break;
    default: return;
    }
    *out = status != value;
}

void Fight_Manager_fni_GetActorAttackStatus(OBJ_tdst_GameObject*, int32_t* out, OBJ_tdst_GameObject* actor)
{
    *out = 0;
    if (!actor) enemy::Report("Fight_Manager_fni_GetActorAttackStatus", "Invalid Actor");
    switch (ModelOf(actor))
    {
    case Model::Hero: Kaelor_fni_GetAttackStatus(actor, out); break;
    case Model::Companion: Talwe_fni_GetAttackStatus(actor, out); break;
    case Model::VeshMan: *out = Ask(VeshMan_fni_GetCombatStatus, actor); break;
    // A null actor has its own case here, so the report above is the only one it causes.
    case Model::None: break;
    default: Unknown("Fight_Manager_fni_GetActorAttackStatus", actor);
    }
}

// Checks only the manager, so a null actor still reaches the report in the procedure above. The
// combat-status wrapper below drops it silently.
int32_t Fight_Manager_fni_GetActorAttackStatus(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* actor)
{
    int32_t out = 0;
    if (manager) Fight_Manager_fni_GetActorAttackStatus(manager, &out, actor);
    return out;
}

int32_t Fight_Manager_fni_GetActorCombatStatus(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* actor)
{
    int32_t out = 0;
    if (manager && actor) Fight_Manager_fni_GetActorCombatStatus(manager, &out, actor);
    return out;
}

int32_t Fight_Manager_fni_DispatchActionInteraction(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* initiator,
                                                    OBJ_tdst_GameObject* actor, int32_t type)
{
    int32_t out = 0;
    if (manager && actor) Fight_Manager_fni_DispatchActionInteraction(manager, &out, initiator, actor, type);
    return out;
}

// What a model changes in the message is lost with the copy; the caller gets back only the answer.
int32_t Fight_Manager_fni_DeliverHit(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* actor,
                                     const AI_tdst_Message& message)
{
    int32_t out = 0;
    // The actor's model may change the message as it takes it: it gets a copy.
    AI_tdst_Message hit = message;
    if (manager && actor) Fight_Manager_fnb_DeliverToActor(manager, &out, actor, &hit);
    return out;
}

// Only two models give a guard state, and for Model::Soldier it is the constant 3. Anything else,
// null included, is 0 without a report.
void Fight_Manager_fni_GetActorGuardState(OBJ_tdst_GameObject*, int32_t* out, OBJ_tdst_GameObject* actor)
{
    *out = 0;
    switch (ModelOf(actor))
    {
    case Model::VeshMan: *out = Ask(VeshMan_fni_GetGuardState, actor); break;
    case Model::Soldier: *out = 3; break;
    default: break;
    }
}

void Fight_Manager_fno_GetProjectileOwner(OBJ_tdst_GameObject*, OBJ_tdst_GameObject** out,
                                          OBJ_tdst_GameObject* object)
{
    *out = nullptr;
    // Objects without the identity bit are turned away quietly, so the report below is kept for
    // actors of an unexpected model.
    if (!object || !(object->ul_IdentityFlags & kIdentityActor)) return;
    switch (ModelOf(object))
    {
    // The projectile keeps its thrower in a word of its own (the sender of its launch).
    case Model::Linked: Projectile_fno_GetThrower(object, out); break;
    // These models answer null without a report. Model::Linked is the only one that can fill in an
    // owner.
    case Model::Hero:
    case Model::Companion:
    case Model::VeshMan:
    case Model::Morcad:
    case Model::F:
    case Model::KnownOther: break;
    default: Unknown("Fight_Manager_fno_GetProjectileOwner", object);
    }
}

// The VeshMan's class comes from its own getter, Model::Soldier is always 3, and any other actor
// or null gives 0 unreported.
void Fight_Manager_fni_GetActorCategory(OBJ_tdst_GameObject*, int32_t* out, OBJ_tdst_GameObject* actor)
{
    const Model model = ModelOf(actor);
    *out = model == Model::VeshMan ? Ask(VeshMan_fni_GetSoldierClass, actor) : model == Model::Soldier ? 3 : 0;
}

int32_t Fight_Manager_fni_GetActorKind(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* actor)
{
    int32_t out = 0;
    if (manager && actor) Fight_Manager_fni_GetActorCategory(manager, &out, actor);
    return out;
}

void Fight_Manager_fno_GetSoldierTarget(OBJ_tdst_GameObject*, OBJ_tdst_GameObject** out, OBJ_tdst_GameObject* actor)
{
    *out = nullptr;
    // The target is kept as a reference word, which has to be turned into an object before it is
    // handed out. A null actor is no VeshMan and so ends in the report.
    if (ModelOf(actor) == Model::VeshMan)
        *out = AI2C_RefToObject(uint32_t(enemy::WordOf(actor, enemy::soldier::o_Target.offset)));
    else
        Unknown("Fight_Manager_fno_GetSoldierTarget", actor);
}

void Fight_Manager_fno_GetActorLinkedObject(OBJ_tdst_GameObject*, OBJ_tdst_GameObject** out,
                                            OBJ_tdst_GameObject* actor)
{
    *out = nullptr;
    if (!actor || !(actor->ul_IdentityFlags & kIdentityActor)) return;
    switch (ModelOf(actor))
    {
    // The word at 92 is an object reference. The cast to unsigned keeps its bits as they are for
    // the lookup.
    case Model::Linked: *out = AI2C_RefToObject(uint32_t(enemy::WordOf(actor, 92))); break;
    case Model::KnownOther:
    case Model::F:
    case Model::Morcad:
    case Model::VeshMan: break;
    default: Unknown("Fight_Manager_fno_GetActorLinkedObject", actor);
    }
}

// The hero keeps 0 without a report and the companion gets 128. Any other actor, null included,
// also gets 0 but is reported, so 0 alone does not identify the hero.
void GetActorPriority(OBJ_tdst_GameObject*, int32_t* out, OBJ_tdst_GameObject* actor)
{
    *out = 0;
    const Model model = ModelOf(actor);
    if (model == Model::Hero) return;
    if (model == Model::Companion)
        *out = kCompanionPriority;
    else
        enemy::Report("GetActorPriority", "GetActorPriority: Unknown actor model to use", actor);
}

// The soldier's frozen flag, read by name: its block packs only the fields
// its functions use, so the word number of a longer block falls elsewhere
// in it (on one of its time-step factors).
void Fight_Manager_fni_GetSoldierWord1320(OBJ_tdst_GameObject*, int32_t* out, OBJ_tdst_GameObject* actor)
{
    *out = 0;
    if (ModelOf(actor) == Model::VeshMan)
        *out = enemy::WordOf(actor, enemy::soldier::b_Frozen.offset);
    else
        Unknown("Fight_Manager_fni_GetSoldierWord1320", actor);
}

// Reads the manager's own variables by a bare byte offset, so a change to the manager's layout has
// to take this number into account.
void Fight_Manager_fni_GetWord1800(OBJ_tdst_GameObject* manager, int32_t* out)
{
    *out = enemy::WordOf(manager, 1800);
}
