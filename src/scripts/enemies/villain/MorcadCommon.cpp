// The villain's procedure scope and the objects his procedures reach by key.

#include "scripts/enemies/villain/MorcadCommon.h"

#include "ai/AIstack.h"
#include "scripts/enemies/EnemyCommon.h"

namespace enemy::villain
{
namespace
{
auto g_Keys = Keys(KeyRef{'*', kMorcadModelKey}, KeyRef{'(', kFightManagerKey}, KeyRef{'(', kActorManagerKey});
// The order must follow the key list of g_Keys, since these values index it.
enum KeyIndex : size_t
{
    kModel,
    kFight,
    kActors,
};
}  // namespace

void CheckModelVars(const AI_tdst_Instance* instance)
{
    // The check object is static, so it carries its state over from one call to the next.
    static LayoutCheck s_Check{"Morcad", kVarTable, kBufferSize};
    s_Check.Check(instance);
}

bool IsVillain(OBJ_tdst_GameObject* object)
{
    AI_tdst_Instance* instance = AI_InstanceOfObject(object);
    // The model is tested before the variables are touched, because another model's buffer must
    // not be read with this layout.
    if (!instance || !HasModel(object, g_Keys.Model(kModel))) return false;
    CheckModelVars(instance);
    return Vars(instance).Valid();
}

Target::Target(OBJ_tdst_GameObject* object, const char* procedure)
{
    if (!IsVillain(object))
    {
        Report(procedure, "not a villain object");
        // Leaving before Bind keeps the target unbound, so a procedure has to test it before using
        // its variables.
        return;
    }
    Bind(object, Vars(AI_InstanceOfObject(object)));
}

Vars CurrentVars()
{
    // The object is tested first, and only then is the running instance wrapped.
    if (!IsVillain(AI_gpst_CurrentGameObject)) return Vars(nullptr);
    return Vars(AI_gpst_CurrentInstance);
}

OBJ_tdst_GameObject* FightManager()
{
    return g_Keys.Object(kFight);
}

OBJ_tdst_GameObject* ActorManager()
{
    return g_Keys.Object(kActors);
}
}  // namespace enemy::villain
