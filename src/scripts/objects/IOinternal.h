#pragma once
// What the registry's files share: the running manager with its variables
// for the time of a procedure (the manager made the current object), and
// the mapping of stored references.

#include "ai/AIcompiled.h"
#include "scripts/SCRmodelTarget.h"
#include "scripts/objects/IOManagerVars.h"

namespace objects::io
{
/// The manager of a procedure: null (reported) without a manager object or
/// for one whose variables are not the registry's.
struct Manager : scripts::ModelTarget<Vars>
{
    Manager(OBJ_tdst_GameObject* manager, const char* procedure);
};

/// The object a stored reference names now (1 and 2 the main actors); null
/// for 0, a missing main actor or a stale reference.
OBJ_tdst_GameObject* Named(uint32_t ref);
/// All three components finite.
bool Finite(const MATH_tdst_Vector& v);
}  // namespace objects::io
