// The hero's looks: the six material layer levels (0..255) shown as the
// opacity of layers 12 to 17 of the body object (mo_Bone3, the hero itself
// without one).

#include <algorithm>

#include "ai/functions/AIFmaterial.h"
#include "ai/functions/AIFmath.h"
#include "scripts/hero/HeroCommon.h"
#include "scripts/hero/HeroProcs.h"
#include "sdk/ERRors/ERRlog.h"
#include "sdk/MATHs/MATHfast.h"

using namespace hero;

namespace
{
namespace looks
{
// Level index 0 to 5 maps to material layer 12 to 17.
constexpr int32_t kFirstLayer = 12;

OBJ_tdst_GameObject* Body(OBJ_tdst_GameObject* hero, Vars& v)
{
    OBJ_tdst_GameObject* body = v.Object(mo_Bone3);
    return body ? body : hero;
}

// The level is cut to a whole number, so 127.9 is shown as 127. The index isn't checked here;
// callers must pass 0 to 5.
void Show(OBJ_tdst_GameObject* hero, Vars& v, int32_t layer)
{
    const float level = v.Get(af_LayerLevel[uint32_t(layer)]);
    AI_EvalFunc_MATLayerSetMode_C(Body(hero, v), 0, kFirstLayer + layer, MATH_l_TruncToInt(level));
}
}  // namespace looks
}  // namespace

// Subtracts amount from one level and shows it at once, stopping at 0: level 40 less 70 gives 0.
// An index outside the table is logged and changes nothing.
void Kaelor_fnv_LowerLayerLevel(OBJ_tdst_GameObject* obj, int32_t layer, float amount)
{
    Target t(obj, "Kaelor_fnv_LowerLayerLevel");
    if (!t) return;
    if (layer < 0 || uint32_t(layer) >= af_LayerLevel.count)
        return ERR_LogPrintf("Kaelor_fnv_LowerLayerLevel: layer %d outside 0..5\n", layer);
    Vars& v = t.V();
    v.Set(af_LayerLevel[uint32_t(layer)], std::max(v.Get(af_LayerLevel[uint32_t(layer)]) - amount, 0.0f));
    looks::Show(t.Obj(), v, layer);
}

// Each layer is given opacity 0 and also disabled; ShiftLayers enables it again once its level is
// above 0.
void Kaelor_fnv_ClearLayerLevels(OBJ_tdst_GameObject* obj)
{
    Target t(obj, "Kaelor_fnv_ClearLayerLevels");
    if (!t) return;
    Vars& v = t.V();
    for (int32_t i = 0; i < int32_t(af_LayerLevel.count); ++i)
    {
        v.Set(af_LayerLevel[uint32_t(i)], 0.0f);
        looks::Show(t.Obj(), v, i);
        AI_EvalFunc_MATLayerEnable_C(looks::Body(t.Obj(), v), 0, looks::kFirstLayer + i, 0);
    }
}

// Every layer draws its own random step, so the six drift apart. A nonzero raise adds 0 to 70, and
// zero takes away up to 50.
void Kaelor_fnv_ShiftLayers(OBJ_tdst_GameObject* obj, int32_t raise)
{
    Target t(obj, "Kaelor_fnv_ShiftLayers");
    if (!t) return;
    Vars& v = t.V();
    for (int32_t i = 0; i < int32_t(af_LayerLevel.count); ++i)
    {
        const float step = raise ? AI_EvalFunc_MATHRandFloat_C(0.0f, 70.0f) : AI_EvalFunc_MATHRandFloat_C(-50.0f, 0.0f);
        // For example, 230 plus 60 stops at 255, and 30 less 45 stops at 0.
        const float level = std::clamp(v.Get(af_LayerLevel[uint32_t(i)]) + step, 0.0f, 255.0f);
        v.Set(af_LayerLevel[uint32_t(i)], level);
        // The clamp yields exactly 0 at the lower end, so the comparison reliably disables a layer
        // that has run out.
        AI_EvalFunc_MATLayerEnable_C(looks::Body(t.Obj(), v), 0, looks::kFirstLayer + i, level != 0.0f);
        looks::Show(t.Obj(), v, i);
    }
}
