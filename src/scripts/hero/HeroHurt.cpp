// The hero's hurts: hurt messages (id 1) are routed by their hurt type
// (value 3 bits 0-3: 1 trap, 4 and 6 melee weapon, 5 ignored; bits 4-7 the
// trap type or weapon sub-type), and a hurt that is taken ends in the damage
// and its reaction (state 19, or state 18 for the knock-downs 417-419) or
// in the death.

#include <cmath>

#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFdynrecord.h"
#include "ai/functions/AIFparticles.h"
#include "ai/functions/AIFtime.h"
#include "scripts/hero/HeroAliases.h"
#include "scripts/hero/HeroCommon.h"
#include "scripts/hero/HeroGround.h"
#include "scripts/hero/HeroHurt.h"
#include "scripts/hero/HeroLever.h"
#include "scripts/hero/HeroProcs.h"
#include "sdk/ERRors/ERRlog.h"
#include "scripts/levels/LVLpulse.h"

using namespace hero;

namespace
{
// Carries a hurt from the message to its effect on the hero. Kaelor_fn_bProcessHurtMessages
// refuses, swallows or routes a message, handing traps and weapon hits to their own procedures.
// Kaelor_fn_bApplyHurt does the hurting: StartHurtDamage spawns the particles and lowers mi_Life,
// and the life left then picks HurtReaction or Kaelor_fnv_Die. The particles and the pulse share
// g_HurtRefs, which has to be refreshed before its references are read.
constexpr uint32_t kLeverTurnKey = 0x330009f6u, kHitEffectKey = 0x33000baau, kPulseKey = 0x320031fau;
constexpr uint32_t kHurtTrackKey = 0x33000c23u, kLyingHurtTrackKey = 0x330008d9u;
constexpr int32_t kNoAction = -2, kLethalFollowEnd = 407;

struct HurtRefs
{
    AI2C_KeyCache cache;
    uint32_t hitEffect = 0, pulse = 0;
    void Refresh()
    {
        // The keys are resolved again only when the cache answers true; otherwise the references
        // found earlier stand.
        if (!cache.Refresh()) return;
        hitEffect = AI_ResolveKey('(', kHitEffectKey);
        pulse = AI_ResolveKey('(', kPulseKey);
    }
};
HurtRefs g_HurtRefs;

/// The lever actions, the input off or the lever turn on slot 2 keep every
/// hurt away.
bool Blocked(const Vars& v)
{
    const int32_t action = v.Get(mi_Action);
    return action == 382 || action == 383 || !v.Get(mb_InputEnabled) ||
           AI_EvalFunc_AITrackIs_C(2, FunctionOfKey(kLeverTurnKey));
}

void LetGoOfHeld(OBJ_tdst_GameObject* hero, Vars& v)
{
    // Does nothing outside state 25; within it the sub-state picks which of the two procedures
    // ends the hold.
    if (v.Get(mi_BhvState) != 25) return;
    const int32_t sub = v.Get(mi_BhvSubState);
    if (sub == 2501 || sub == 2502) Kaelor_fnv_ReleaseInteractObject(hero);
    else if (sub == 2503) Kaelor_fnv_LetGoInteractObject(hero);
}

void AfterHurt(OBJ_tdst_GameObject* hero)
{
    Kaelor_fnv_StopSecondaryAction222(hero);
    Kaelor_fnv_StartLayerFlash(hero, 0, 0.5f);
}

void HurtReaction(OBJ_tdst_GameObject* hero, Vars& v, int32_t hurtAction)
{
    Kaelor_fn_PlayPartPose(hero, 3, 0.7f);
    Kaelor_fn_TellCompanion(hero, 340, nullptr);
    AI_EvalFunc_ACTSetAction_C(hero, hurtAction);
    // Bit 31 is masked off so that the range test sees the bare action number: 0x800001a1 becomes
    // 417, a knock-down.
    const int32_t a = hurtAction & 0x7fffffff;
    if (a >= 417 && a <= 419)
    {
        // A knock-down also forgets the near enemy and the target. The early return below keeps
        // state 19 and its track from replacing state 18 and the lying track.
        v.Set(mo_NearEnemy, 0u);
        v.Set(mo_TargetObject, 0u);
        v.Set(mi_BhvState, 18);
        v.Set(mi_BhvSubState, 1803);
        Kaelor_fnv_SetFootIK(hero, 0, 5.0f, 0.0f);
        AI_EvalFunc_AITrackChange_C(2, FunctionOfKey(kLyingHurtTrackKey));
        return;
    }
    AI_EvalFunc_DYNChangeFlags_C(hero, 0, 0x40000000);
    v.Set(mi_Gait, 2);
    v.Set(mi_BhvState, 19);
    v.Set(mi_BhvSubState, 1900);
    AI_EvalFunc_AITrackChange_C(2, FunctionOfKey(kHurtTrackKey));
}

/// A melee weapon hit (hurt type 4 or 6, sub-type 1).
void MeleeHit(OBJ_tdst_GameObject* hero, Vars& v, const AI_tdst_Message& m)
{
    // Letting go comes first because it is chosen by mi_BhvState, which a hurt reaction overwrites
    // with 18 or 19; after that, state 25 could no longer be recognised.
    LetGoOfHeld(hero, v);
    Kaelor_fn_ProcessMeeleeWeaponHits(hero, &m);
    AfterHurt(hero);
    Kaelor_fn_TellCompanion(hero, 338, AI_ValueToObject(m.ul_Sender));
}
}  // namespace

void hero::HurtHitEffect(OBJ_tdst_GameObject* hero, Vars& v, int32_t hurtAction, bool plainAxes)
{
    g_HurtRefs.Refresh();
    OBJ_tdst_GameObject* bone = v.Object(mo_Bone3);
    MATH_tdst_Vector at = bone ? PosOf(bone) : PosOf(hero);
    at.z += 0.4f;
    const MATH_tdst_Vector side = SideOf(hero), sight = SightOf(hero), up = UpOf(hero);
    const MATH_tdst_Vector none{0, 0, 0}, negSide{-side.x, -side.y, -side.z}, negSight{-sight.x, -sight.y, -sight.z};
    const MATH_tdst_Vector *i = &none, *j = &none, *k = &none;
    const int32_t a = hurtAction & 0x7fffffff;
    // While the follow-up is 407 none of the axes below are chosen, so even plainAxes has no
    // effect.
    if (v.Get(mi_FollowEndAction) != kLethalFollowEnd)
    {
        if (a == 409 || plainAxes) i = &side, j = &sight, k = &up;
        // Tested after plainAxes, so these actions win over it: 415 negates side and sight, 411
        // swaps them, 413 swaps and negates them.
        if (a == 415) i = &negSide, j = &negSight, k = &up;
        else if (a == 411) i = &sight, j = &side, k = &up;
        else if (a == 413) i = &negSight, j = &negSide, k = &up;
    }
    AI_EvalFunc_SFXParticleAddSource_C(AI2C_RefToObject(g_HurtRefs.hitEffect), &at, i, j, k, nullptr);
}

void hero::TakeDamage(OBJ_tdst_GameObject* hero, Vars& v, float damage, const char* procedure)
{
    g_HurtRefs.Refresh();
    if (!(std::isfinite(damage) && damage >= 0.0f))
    {
        ERR_LogPrintf("%s: damage %f taken as 0\n", procedure, double(damage));
        damage = 0.0f;
    }
    // Invulnerability spares only the life; the pulse and the new fall start below still happen.
    if (!v.Get(mb_Invulnerable))
    {
        // Clamped before it is stored: life 30 with damage 45 gives -15, kept as 0, which
        // Kaelor_fn_bApplyHurt reads as death.
        const float left = std::fmax(float(v.Get(mi_Life)) - damage, 0.0f);
        v.Set(mi_Life, AI_FloatToInt(left));
    }
    fnv_AddTimedPulse(AI2C_RefToObject(g_HurtRefs.pulse), 2, 0.2f, 60.0f, 40.0f);
    const MATH_tdst_Vector pos = PosOf(hero);
    v.Set(mv_FallStartPos, pos);
    v.Set(mf_FallStartZ, pos.z);
    v.Set(mb_FallDescending, 1);
}

void hero::StartHurtDamage(OBJ_tdst_GameObject* hero, Vars& v, float damage, int32_t hurtAction, bool plainAxes,
                           const char* procedure)
{
    Kaelor_fn_SetWeaponActivation(hero, -1, 0);
    Kaelor_fn_SetWeaponModifierActivation(hero, -1, 0);
    HurtHitEffect(hero, v, hurtAction, plainAxes);
    TakeDamage(hero, v, damage, procedure);
}

void Kaelor_fn_bProcessHurtMessages(OBJ_tdst_GameObject* obj, int32_t* handled, const AI_tdst_Message* message)
{
    *handled = 0;
    Target t(obj, "Kaelor_fn_bProcessHurtMessages");
    if (!t || !message) return;
    OBJ_tdst_GameObject* hero = t.Obj();
    Vars& v = t.V();
    if (Blocked(v)) return;
    // A wrong id is only logged; the message is still decoded and routed as a hurt.
    if (message->l_Id != 1) ERR_LogPrintf("Kaelor->ProcessHurtMessages : Message ID is not Hurt type.\n");
    // For example 0x14 splits into type 4 and sub-type 1, a hit that goes to MeleeHit.
    const int32_t type = message->l_Int1 & 0xf, sub = (message->l_Int1 >> 4) & 0xf;
    if (type == 1)
    {
        // Traps are tried before the state test, so they still reach the hero in states 1, 21 and
        // 23. A trap that is not taken falls through to the tests below.
        int32_t trap = 0;
        Kaelor_fn_bProcessTrapMessages(hero, &trap, message);
        if (trap)
        {
            AfterHurt(hero);
            *handled = 1;
            return;
        }
    }
    const int32_t state = v.Get(mi_BhvState);
    // In these states the hurt is swallowed: it is reported as handled, yet nothing is done to the
    // hero.
    if (state == 1 || state == 21 || state == 23)
    {
        *handled = 1;
        return;
    }
    if ((type == 4 || type == 6) && sub == 1)
    {
        MeleeHit(hero, v, *message);
        *handled = 1;
        return;
    }
    // Weapon hits of another sub-type and type 5 leave quietly with handled at 0; what remains, an
    // untaken trap included, is logged.
    if (type == 4 || type == 6 || type == 5) return;
    ERR_LogPrintf("Kaelor->fn_bProcessHurtMessages : Invalid or untreated hurt type.\n");
}

void Kaelor_fn_bApplyHurt(OBJ_tdst_GameObject* obj, int32_t* died, float damage, int32_t hurtAction,
                          int32_t deathAction)
{
    *died = 0;
    Target t(obj, "Kaelor_fn_bApplyHurt");
    if (!t) return;
    g_HurtRefs.Refresh();
    OBJ_tdst_GameObject* hero = t.Obj();
    Vars& v = t.V();
    StartHurtDamage(hero, v, damage, hurtAction, false, "Kaelor_fn_bApplyHurt");
    // Life is read after the damage, so this call's own damage decides between reaction and death.
    if (v.Get(mi_Life) > 0)
    {
        // With action -2 the damage is taken but state, track and action stay as they were.
        if (hurtAction != kNoAction) HurtReaction(hero, v, hurtAction);
        return;
    }
    Kaelor_fnv_Die(hero, deathAction, -2, 0, 0, 4.0f, deathAction == 405 ? 1 : 0);
    *died = 1;
}
