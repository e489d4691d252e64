// The hero's procedure scope and reference helpers.

#include "scripts/hero/HeroCommon.h"

#include "ai/AIhandles.h"
#include "ai/functions/AIFobjflags.h"
#include "scripts/hero/HeroProcs.h"
#include "sdk/ERRors/ERRlog.h"

namespace hero
{
namespace
{
bool NamesHeroVariables(const AI_tdst_Model* model)
{
    if (!model || !model->pst_VarDes || !model->pst_VarDes->pst_VarIds) return false;
    // The name is turned into an id once, on the first call that has a variable table.
    static const uint32_t s_Id = VarNameId("mi_BhvState");
    // Every procedure asks this of its target: the row where the name was
    // last found is tried first (it holds for any model of the hero's layout).
    static uint32_t s_LastRow = 0;
    const AI_tdst_VarId* ids = model->pst_VarDes->pst_VarIds;
    const uint32_t count = model->pst_VarDes->ul_NbVars;
    // The bound is checked first, because the remembered row may come from a model with a longer
    // table than this one.
    if (s_LastRow < count && ids[s_LastRow].ul_Id == s_Id) return true;
    for (uint32_t i = 0; i < count; ++i)
        if (ids[i].ul_Id == s_Id)
        {
            s_LastRow = i;
            return true;
        }
    return false;
}
}  // namespace

// The model is matched by its variables before CheckModelVars runs, so other objects are turned
// away without being checked against the hero's layout.
bool IsHero(OBJ_tdst_GameObject* object)
{
    AI_tdst_Instance* instance = AI_InstanceOfObject(object);
    if (!instance || !NamesHeroVariables(instance->pst_Model)) return false;
    CheckModelVars(instance);
    return Vars(instance).Valid();
}

// On failure nothing is bound, and procedures test the target before using it. The procedure name
// serves only the log line.
Target::Target(OBJ_tdst_GameObject* object, const char* procedure)
{
    if (!IsHero(object))
    {
        ERR_LogPrintf("%s: not a hero object\n", procedure);
        return;
    }
    Bind(object, Vars(AI_InstanceOfObject(object)));
}

// Wraps the current instance even when it is null; only the layout check is skipped then.
Vars CurrentVars()
{
    if (AI_gpst_CurrentInstance) CheckModelVars(AI_gpst_CurrentInstance);
    return Vars(AI_gpst_CurrentInstance);
}

OBJ_tdst_GameObject* ObjectOfKey(uint32_t key)
{
    return AI_ValueToObject(AI_ResolveKey('(', key));
}

AI_tdst_Function* FunctionOfKey(uint32_t key)
{
    return AI_ValueToFunction(AI_ResolveKey('\'', key));
}

AI_tdst_Model* ModelOfKey(uint32_t key)
{
    return AI_ValueToModel(AI_ResolveKey('*', key));
}

void SetInactive(OBJ_tdst_GameObject* object, int32_t on)
{
    if (object) AI_EvalFunc_OBJSetInactive_C(object, on);
}

int32_t WordOfObject(OBJ_tdst_GameObject* object, uint32_t offset)
{
    // The sum is made in 64 bits because an offset such as 0xfffffffe plus 4 would wrap to 2 and
    // pass the size test. A result of 0 can mean a stored zero or an unreadable word.
    AI_tdst_Instance* instance = AI_InstanceOfObject(object);
    if (!instance || !instance->puc_Variables || uint64_t(offset) + 4 > instance->ul_VariableSize) return 0;
    return AI_Word(instance->puc_Variables + offset);
}

// The pad index comes from the hero's own variables, and out starts at 0 so that an unanswered
// query reads as not pressed.
bool JustPressed(OBJ_tdst_GameObject* hero, Vars& v, int32_t action)
{
    int32_t out = 0;
    Kaelor_fnb_IsActionJustPressed(hero, &out, v.Get(mi_PadIndex), action);
    return out != 0;
}

bool Held(OBJ_tdst_GameObject* hero, Vars& v, int32_t action)
{
    int32_t out = 0;
    Kaelor_fnb_IsActionDown(hero, &out, v.Get(mi_PadIndex), action);
    return out != 0;
}

bool PressedWithin(OBJ_tdst_GameObject* hero, Vars& v, int32_t action, float seconds)
{
    int32_t out = 0;
    Kaelor_fnb_WasActionPressedWithin(hero, &out, v.Get(mi_PadIndex), action, seconds);
    return out != 0;
}
}  // namespace hero
