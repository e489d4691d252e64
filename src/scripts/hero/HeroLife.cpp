// The hero's life: regeneration, drinking from a life-giving object, and the
// availability and death answers other models ask for.

#include <cmath>

#include "ai/functions/AIFtime.h"
#include "scripts/hero/HeroCommon.h"
#include "scripts/hero/HeroProcs.h"
#include "scripts/encounters/EncounterAliases.h"
#include "scripts/encounters/objects/PowerReservoirProcs.h"

using namespace hero;

namespace
{
/// The regeneration flag: a word of the game-state object's variables.
constexpr uint32_t kRegenerationFlagOffset = 0xdc;
}  // namespace

// Call it as often as you like: a stored time stamp limits it to one point of life per second.
// Nothing happens while the flag word in the game-state object is zero, and the time stamp then
// stays as it was.
void Kaelor_fnv_RegenerateLife(OBJ_tdst_GameObject* obj)
{
    Target t(obj, "Kaelor_fnv_RegenerateLife");
    if (!t) return;
    static AI2C_KeyCache s_Cache;
    static uint32_t s_GameState;
    if (s_Cache.Refresh()) s_GameState = AI_ResolveKey('(', kGameStateKey);
    if (WordOfObject(AI2C_RefToObject(s_GameState), kRegenerationFlagOffset) == 0) return;
    const float now = AI_EvalFunc_TIMEGet_C();
    // The stamp is set to now and not advanced by one second, so missed time is not made up: a
    // call 2.5 s after the last gain still adds one point.
    if (now - t.V().Get(f_LifeRegenTime) < 1.0f) return;
    t.V().Set(f_LifeRegenTime, now);
    if (t.V().Get(mi_Life) < t.V().Get(mi_MaxLife)) t.V().Set(mi_Life, t.V().Get(mi_Life) + 1);
}

void Kaelor_fnb_TakeLifeFromObject(OBJ_tdst_GameObject* obj, int32_t* empty)
{
    *empty = 0;
    Target t(obj, "Kaelor_fnb_TakeLifeFromObject");
    if (!t) return;
    t.V().Set(b_LifeProtected, 0);
    // 30 is the gain for any source kind other than 0. For kind 0 the reserve decides, and the
    // gain is whatever IO_fnv_TakeReserve returns.
    float gain = 30.0f;
    if (t.V().Get(i_LifeSourceKind) == 0)
    {
        OBJ_tdst_GameObject* source = t.V().Object(gao_InteractObject);
        gain = IO_fnv_TakeReserve(source, 30.0f);
        *empty = IO_fni_GetReserve(source) == 0 ? 1 : 0;
    }
    // The sum is capped at the maximum: life 80 of 100 with a gain of 30 ends at 100, not 110.
    const float life = std::fmin(float(t.V().Get(mi_Life)) + gain, float(t.V().Get(mi_MaxLife)));
    t.V().Set(mi_Life, AI_FloatToInt(life));
}

// The answer is 0 without a valid target, in state 4 or 21, during action 59, or with life below
// 1.
void Kaelor_fnb_IsAvailable(OBJ_tdst_GameObject* obj, int32_t* out)
{
    *out = 0;
    Target t(obj, "Kaelor_fnb_IsAvailable");
    if (!t) return;
    const int32_t state = t.V().Get(i_State);
    *out = state == 4 || state == 21 || t.V().Get(i_Action) == 59 || t.V().Get(mi_Life) < 1 ? 0 : 1;
}

void Kaelor_fnb_IsDead(OBJ_tdst_GameObject* obj, int32_t* out)
{
    *out = 0;
    Target t(obj, "Kaelor_fnb_IsDead");
    if (t) *out = t.V().Get(b_Dead);
}
