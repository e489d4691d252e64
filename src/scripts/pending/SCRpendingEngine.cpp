// Stand-ins of the engine functions the scripts call that are not built yet.

#include "scripts/pending/SCRpendingEngine.h"

#include "scripts/pending/SCRpending.h"

namespace scr::engine
{
using pending::Record;
using pending::Ref;

void MDF9Enable(OBJ_tdst_GameObject* o, int32_t id, int32_t on)
{
    Record("AI_EvalFunc_MDF9Enable_C", {Ref(o), double(id), double(on)});
}
float MDF20GetLength(OBJ_tdst_GameObject* o)
{
    return float(Record("AI_EvalFunc_MDF20GetLength_C", {Ref(o)}));
}
}  // namespace scr::engine
