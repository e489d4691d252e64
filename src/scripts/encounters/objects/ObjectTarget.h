#pragma once
// The run of a procedure on an interactive object whose model is known by
// one of its functions.

#include "scripts/SCRmodelTarget.h"
#include "scripts/enemies/EnemyCommon.h"
#include "scripts/enemies/EnemyVars.h"

namespace objects
{
/// Bound when the object runs AI, its model holds the marking function and
/// its variables the model's layout. An object of another model is reported
/// ("<procedure>: <refusal>"); an object without AI or layout is not.
template <typename VarsT>
class ObjectTarget : public scripts::ModelTarget<VarsT>
{
public:
    ObjectTarget(OBJ_tdst_GameObject* object, const AI_tdst_Function* mark, enemy::LayoutCheck& check,
                 const char* procedure, const char* refusal)
    {
        AI_tdst_Instance* instance = object ? AI_InstanceOfObject(object) : nullptr;
        if (!instance) return;
        if (!enemy::ModelHasFunction(object, mark))
        {
            enemy::Report(procedure, refusal, object);
            return;
        }
        check.Check(instance);
        const VarsT vars(instance);
        if (vars.Valid()) this->Bind(object, vars);
    }
};
}  // namespace objects
