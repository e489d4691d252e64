// Reads of an interactive object's own variables by position, which the
// hero uses on whatever object it works: the position is the same in the
// models that answer them.

#include "scripts/objects/IOManagerProcs.h"

#include "scripts/enemies/EnemyCommon.h"

namespace
{
constexpr uint32_t kParamWord = 0x11C, kSoundWord = 0x0C8, kKindWord = 0x030;
}  // namespace

int32_t IO_fni_GetParam(OBJ_tdst_GameObject* object)
{
    return enemy::WordOf(object, kParamWord);
}

int32_t IO_fni_GetSound(OBJ_tdst_GameObject* object)
{
    return enemy::WordOf(object, kSoundWord);
}

float IO_fnf_GetKind(OBJ_tdst_GameObject* object)
{
    return float(enemy::WordOf(object, kKindWord));
}
