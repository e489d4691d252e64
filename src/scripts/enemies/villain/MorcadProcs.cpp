// The villain's procedures that his copies, the cameras and the fight
// manager call, and his activation.

#include "scripts/enemies/villain/MorcadProcs.h"

#include "ai/AIhandles.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFmaterial.h"
#include "ai/functions/AIFobjflags.h"
#include "ai/functions/AIFsound.h"
#include "scripts/enemies/EnemyCommon.h"
#include "scripts/enemies/actors/ActorManagerProcs.h"
#include "scripts/enemies/villain/MorcadCommon.h"
#include "scripts/hero/HeroProcs.h"
#include "scripts/encounters/EncounterAliases.h"
#include "scripts/encounters/spawners/SpawnerProcs.h"

using namespace enemy;
using namespace enemy::villain;

namespace
{
// SetActive adds and removes the villain under this same category, so the two calls stay matched.
constexpr int32_t kActorCategory = 1;

// The caller's name is passed in so that a failed check is reported under the procedure that was
// really called, not under this helper.
void SetFlag(OBJ_tdst_GameObject* villain, Var<VarType::I32> flag, const char* procedure)
{
    Target m(villain, procedure);
    if (m) m.V().Set(flag, 1);
}

/// The staff and the prop follow the villain (only while he has a staff).
void SwitchCarried(Vars& v, int32_t inactive)
{
    OBJ_tdst_GameObject* staff = v.Object(o_Staff);
    if (!staff) return;
    AI_EvalFunc_OBJSetInactive_C(staff, inactive);
    if (OBJ_tdst_GameObject* prop = v.Object(o_Prop)) AI_EvalFunc_OBJSetInactive_C(prop, inactive);
}
}  // namespace

// Works without Target because the object need not be a villain: whatever its model, the word is
// read raw from its variable block.
void Morcad_fni_GetCombatStatus(OBJ_tdst_GameObject* object, int32_t* out)
{
    AI_tdst_Instance* instance = AI_InstanceOfObject(object);
    // The word fills bytes 28 to 31, so a block of at least 32 bytes is required; a null instance
    // or a shorter block answers 0.
    const bool held = instance && instance->puc_Variables && instance->ul_VariableSize >= i_CombatStatus.offset + 4;
    *out = held ? AI_Word(instance->puc_Variables + i_CombatStatus.offset) : 0;
}

void Morcad_fnv_NotifyAttack(OBJ_tdst_GameObject* villain, OBJ_tdst_GameObject*)
{
    SetFlag(villain, b_ReactRequestA, "Morcad_fnv_NotifyAttack");
}

void Morcad_fnv_NotifyStrike(OBJ_tdst_GameObject* villain, OBJ_tdst_GameObject*)
{
    SetFlag(villain, b_ReactRequestB, "Morcad_fnv_NotifyStrike");
}

void Morcad_fnv_NotifyClash(OBJ_tdst_GameObject* villain, OBJ_tdst_GameObject*)
{
    Target m(villain, "Morcad_fnv_NotifyClash");
    if (!m) return;
    m.V().Set(b_ClashSparkTrigger, 1);
    // 0 is the armed state and 100 the fired one, so without this reset a clash after an earlier
    // spark would find the guard already spent.
    m.V().Set(b_ClashSparkGuard, 0);
}

void Morcad_fnv_NotifyCopyHurt(OBJ_tdst_GameObject* villain, OBJ_tdst_GameObject*)
{
    Target m(villain, "Morcad_fnv_NotifyCopyHurt");
    if (!m) return;
    m.V().Set(b_FxHitGlow, 1);
    // Going back to the start step makes a hit during a running glow begin the ramp again instead
    // of continuing it.
    m.V().Set(i_FxHitGlowStep, 0);
    m.V().Set(b_ReactRequestC, 1);
}

void Morcad_fnv_OnWeaponHit(OBJ_tdst_GameObject* villain, OBJ_tdst_GameObject*)
{
    Target m(villain, "Morcad_fnv_OnWeaponHit");
    if (!m) return;
    Vars& v = m.V();
    if (v.Get(b_HeroSpeaking)) AI_EvalFunc_SNDPlayVoice_C(m.Obj(), kVoiceBank, 38, 2, 0.0f);
    v.Set(b_CopyEngaged, 1);
    if (!v.Get(b_TauntPending)) return;
    // Cleared before the line is requested, so later hits stop at the check above until the flag
    // is raised again.
    v.Set(b_TauntPending, 0);
    AI_EvalFunc_SNDPlayVoice_C(m.Obj(), kVoiceBank, 2, 2, 1.0f);
}

void Morcad_fnv_OnCopyDeath(OBJ_tdst_GameObject* villain, OBJ_tdst_GameObject* copy)
{
    Target m(villain, "Morcad_fnv_OnCopyDeath");
    if (!m) return;
    Vars& v = m.V();
    if (OBJ_tdst_GameObject* speaker = v.Object(o_Speaker)) Spawner_fnv_SetAlerted(speaker, 0);
    // The copy itself is needed here, unlike in the notifications above, since the hero must know
    // which enemy to drop.
    if (OBJ_tdst_GameObject* hero = v.Object(o_Hero)) Kaelor_fnv_ForgetEnemy(hero, copy);
    v.Set(b_CopyDefeated, 1);
    Morcad_fnv_ResetMaterials(villain);
}

void Morcad_fnv_ResetMaterials(OBJ_tdst_GameObject* villain)
{
    Target m(villain, "Morcad_fnv_ResetMaterials");
    if (!m) return;
    Vars& v = m.V();
    if (OBJ_tdst_GameObject* a = v.Object(o_MatObjectA)) AI_EvalFunc_MATLayerSetValue_C(a, 0, 0, 0);
    // Object B is addressed with 1 where A and C use 0. Each of the three is optional and skipped
    // on its own.
    if (OBJ_tdst_GameObject* b = v.Object(o_MatObjectB)) AI_EvalFunc_MATLayerSetValue_C(b, 1, 0, 0);
    if (OBJ_tdst_GameObject* c = v.Object(o_MatObjectC)) AI_EvalFunc_MATLayerSetValue_C(c, 0, 0, 0);
    v.Set(b_FadeTrigger, 1);
    v.Set(i_FadeStep, 0);
}

void Morcad_fnv_SetActive(OBJ_tdst_GameObject* villain, int32_t on)
{
    Target m(villain, "Morcad_fnv_SetActive");
    if (!m) return;
    OBJ_tdst_GameObject* actors = ActorManager();
    OBJ_tdst_GameObject* fight = FightManager();
    // The engine call takes an inactive flag, so the sense of "on" is inverted here and for the
    // carried objects.
    AI_EvalFunc_OBJSetInactive_C(villain, on ? 0 : 1);
    SwitchCarried(m.V(), on ? 0 : 1);
    if (on)
    {
        if (actors) Actor_Manager_fnv_AddActor(actors, kActorCategory, villain);
        Fight_Manager_fnv_AddFighters(fight, 1);
        return;
    }
    // The villain is already hidden at this point. With a count of 0 or less, both the removal
    // from the actor manager and the subtraction are skipped.
    if (Fight_Manager_fni_GetFighterCount(fight) <= 0) return;
    if (actors) Actor_Manager_fnv_RemoveActor(actors, kActorCategory, villain);
    Fight_Manager_fnv_RemoveFighters(fight, 1);
}
