// The vector array service of the level scripts.

#include "scripts/levels/LVLvectorArray.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "ai/AIstack.h"

namespace
{
constexpr uint32_t kArrayAt = 56, kFirstFloat = kArrayAt + 4, kVectors = 5;
}  // namespace

void fnv_ScaleVectorArray(OBJ_tdst_GameObject* object, float factor)
{
    AI_tdst_Instance* instance = AI_InstanceOfObject(object);
    if (!instance || !instance->puc_Variables || !std::isfinite(factor)) return;
    // The five vectors fill bytes 60 to 119, so the variables must hold at least 120 bytes; a
    // shorter block is left wholly untouched.
    if (uint64_t(kFirstFloat) + kVectors * 12u > instance->ul_VariableSize) return;
    uint8_t* p = instance->puc_Variables + kFirstFloat;
    for (uint32_t i = 0; i < kVectors * 3u; ++i, p += 4)
    {
        float f;
        // memcpy reads the float from a byte buffer without breaking alignment or aliasing rules.
        std::memcpy(&f, p, 4);
        f *= factor;
        std::memcpy(p, &f, 4);
    }
}
