#pragma once
// The run of a compiled procedure on one object of a model: the check of the
// object is the model's own; what follows a successful check is the same for
// every model and lives here.

#include <optional>

#include "ai/AIcompiled.h"
#include "ai/AIstack.h"

namespace scripts
{
/// A derived constructor checks the object (reporting why it refuses it) and
/// calls Bind(): from then on both register pairs are switched to the object
/// for the target's life and V() reads its variables. Unbound, the target is
/// false and V() reads nothing.
template <typename VarsT>
class ModelTarget
{
public:
    explicit operator bool() const { return m_Object != nullptr; }
    OBJ_tdst_GameObject* Obj() const { return m_Object; }
    VarsT& V() { return m_Vars; }
    const VarsT& V() const { return m_Vars; }

protected:
    ModelTarget() = default;
    void Bind(OBJ_tdst_GameObject* object, const VarsT& vars)
    {
        m_Object = object;
        m_Vars = vars;
        m_Scope.emplace(object);
    }

private:
    OBJ_tdst_GameObject* m_Object = nullptr;
    VarsT m_Vars{nullptr};
    std::optional<AI2C_ScopedTarget> m_Scope;
};

/// The object bound when its variables hold the layout, without a report:
/// callers answer their neutral value for anything else.
template <typename VarsT>
class LayoutTarget : public ModelTarget<VarsT>
{
public:
    explicit LayoutTarget(OBJ_tdst_GameObject* object)
    {
        const VarsT vars(object ? AI_InstanceOfObject(object) : nullptr);
        if (vars.Valid()) this->Bind(object, vars);
    }
};
}  // namespace scripts
