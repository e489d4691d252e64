// The fight manager's questions by actor model as tests still script them
// for kit actors.

#include "scripts/pending/SCRpendingEncounters.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <utility>

#include "ai/AIhandles.h"
#include "ai/AIload.h"
#include "ai/AIstack.h"
#include "ai/AIstruct.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFgrid.h"
#include "ai/functions/AIFlinkset.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjflags.h"
#include "ai/functions/AIFmath.h"
#include "ai/functions/AIFobjorient.h"
#include "ai/functions/AIFobjposition.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/WORld/WORtables.h"
#include "scripts/encounters/managers/FightManagerVars.h"
#include "scripts/enemies/EnemyCommon.h"
#include "scripts/enemies/EnemyGrid.h"
#include "scripts/enemies/birds/BirdsCommon.h"
#include "scripts/enemies/birds/ProjectileProcs.h"
#include "scripts/enemies/birds/VeshBirdProcs.h"
#include "scripts/enemies/bosscopy/MorcadBossProcs.h"
#include "scripts/enemies/layouts/LayoutCommon.h"
#include "scripts/enemies/small/CompanionLinksProcs.h"
#include "scripts/enemies/layouts/LayoutProcs.h"
#include "scripts/enemies/villain/MorcadProcs.h"
#include "scripts/hero/HeroFightManager.h"
#include "scripts/enemies/soldier/VeshManProcs.h"
#include "scripts/hero/HeroAliases.h"
#include "scripts/hero/HeroVars.h"
#include "scripts/pending/SCRpending.h"

using namespace scr::pending;

namespace
{
// Answers keyed by question name and the actor's 32-bit reference, so two actors can answer the
// same question differently.
std::map<std::pair<std::string, uint32_t>, double>& ActorAnswers()
{
    static std::map<std::pair<std::string, uint32_t>, double> answers;
    // Runs once, on first use, to have Clear empty this map too; the comma expression only turns
    // the void call into a value for the static. The reset calls ActorAnswers again, which works
    // because OnClear merely stores it and this initialisation is over by the time Clear runs.
    static const bool registered = (OnClear([] { ActorAnswers().clear(); }), true);
    (void)registered;
    return answers;
}

/// Records the question about the actor; its answer for the actor when one
/// was scripted, else the name's.
double AskAbout(const char* name, OBJ_tdst_GameObject* actor, std::initializer_list<double> args)
{
    // Record comes first, so the call is listed even when the actor's own answer then replaces the
    // name's.
    const double answer = Record(name, args);
    auto it = ActorAnswers().find({name, uint32_t(Ref(actor))});
    return it == ActorAnswers().end() ? answer : it->second;
}
}  // namespace

// A second value for the same name and actor replaces the first, and it stays until Clear. A null
// actor is stored under reference 0.
void scr::pending::ScriptForActor(const char* name, OBJ_tdst_GameObject* actor, double value)
{
    ActorAnswers()[{name, uint32_t(Ref(actor))}] = value;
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
    BossCopy,
    Bird,
    Projectile,
    Komodo,
    Other,
};

// Tells the model by comparing the instance's model pointer with those the keys resolve to. The
// number given to keys.Model is the position in the list below, so a key added or moved there
// needs the matching change in the comparisons.
Model ModelOf(OBJ_tdst_GameObject* actor)
{
    static auto keys = enemy::Keys(enemy::KeyRef{'*', enemy::kHeroModelKey}, enemy::KeyRef{'*', enemy::kCompanionModelKey},
                                   enemy::KeyRef{'*', enemy::kVeshManModelKey}, enemy::KeyRef{'*', enemy::kMorcadModelKey},
                                   enemy::KeyRef{'*', enemy::kMorcadBossModelKey},
                                   enemy::KeyRef{'*', enemy::kVeshBirdModelKey},
                                   enemy::KeyRef{'*', enemy::birds::kProjectileModelKey},
                                   enemy::KeyRef{'*', enemy::kVeshKomodoModelKey});
    const AI_tdst_Instance* instance = AI_InstanceOfObject(actor);
    // An object without an instance or a model gets None, which Answer treats like Other: both
    // take the scripted value.
    if (!instance || !instance->pst_Model) return Model::None;
    const AI_tdst_Model* model = instance->pst_Model;
    if (model == keys.Model(0)) return Model::Hero;
    if (model == keys.Model(1)) return Model::Companion;
    if (model == keys.Model(2)) return Model::Soldier;
    if (model == keys.Model(3)) return Model::Villain;
    if (model == keys.Model(4)) return Model::BossCopy;
    if (model == keys.Model(5)) return Model::Bird;
    if (model == keys.Model(6)) return Model::Projectile;
    if (model == keys.Model(7)) return Model::Komodo;
    return Model::Other;
}

}  // namespace

// A model the fight manager's dispatch knows answers through it; an actor of
// any other model (the kit actors of the tests) answers what a test scripted
// for it. Without the manager or the actor every answer is 0.
namespace
{
// Shared path of the three questions: record, check the objects, then choose between the scripted
// value and the real dispatch. The callable real receives the address where the dispatch puts its
// answer.
template <typename Real>
int32_t Answer(const char* name, OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* actor,
               std::initializer_list<double> args, Real real)
{
    // Asked before the null check, so a question without manager or actor still shows among the
    // recorded calls although it answers 0.
    const double scripted = AskAbout(name, actor, args);
    if (!manager || !actor) return 0;
    const Model model = ModelOf(actor);
    if (model == Model::Other || model == Model::None) return int32_t(scripted);
    // Starts at 0 so that a dispatch that writes nothing still gives a defined answer.
    int32_t out = 0;
    real(&out);
    return out;
}
}  // namespace

// The lambda calls the overload that takes an out pointer between manager and actor, so this
// function does not call itself.
int32_t Fight_Manager_fni_GetActorCombatStatus(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* actor)
{
    return Answer("Fight_Manager_fni_GetActorCombatStatus", manager, actor, {Ref(manager), Ref(actor)},
                  [&](int32_t* out) { Fight_Manager_fni_GetActorCombatStatus(manager, out, actor); });
}

// The message is recorded flat after manager and actor: id at 2, float at 3, integers at 4 and 5,
// the two vectors at 6 to 8 and 9 to 11, and the sender at 12.
int32_t Fight_Manager_fni_DeliverHit(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* actor,
                                     const AI_tdst_Message& m)
{
    return Answer("Fight_Manager_fni_DeliverHit", manager, actor,
                  {Ref(manager), Ref(actor), double(m.l_Id), double(m.f_Float1), double(m.l_Int1), double(m.l_Int2),
                   m.af_Vector1[0], m.af_Vector1[1], m.af_Vector1[2], m.af_Vector2[0], m.af_Vector2[1],
                   m.af_Vector2[2], double(m.ul_Sender)},
                  [&](int32_t* out) {
                      // The dispatch takes a pointer to a message it may change, so it gets a copy
                      // and the caller's message stays as it was.
                      AI_tdst_Message hit = m;
                      Fight_Manager_fnb_DeliverToActor(manager, out, actor, &hit);
                  });
}

// The actor's model picks the path, not the attacker's; a null attacker is recorded as 0 and
// passed on.
int32_t Fight_Manager_fni_DispatchActionInteraction(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* attacker,
                                                    OBJ_tdst_GameObject* actor, int32_t type)
{
    return Answer("Fight_Manager_fni_DispatchActionInteraction", manager, actor,
                  {Ref(manager), Ref(attacker), Ref(actor), double(type)},
                  [&](int32_t* out) { Fight_Manager_fni_DispatchActionInteraction(manager, out, attacker, actor, type); });
}
