// The hero's weapon slots: hit zones and modifiers switched on and off, the
// list of actors the current attack has hit, and the attack state reset.

#include "ai/functions/AIFcolzones.h"
#include "ai/functions/AIFmodifier.h"
#include "ai/functions/AIFobjflags.h"
#include "ai/functions/AIFtime.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/OBJects/OBJsubrecords.h"
#include "scripts/hero/HeroCommon.h"
#include "scripts/hero/HeroProcs.h"
#include "sdk/ERRors/ERRlog.h"

using namespace hero;

namespace
{
/// Slots an index names: -1 all three, 0..2 one; none otherwise (an index
/// above 2 is reported).
bool Slots(int32_t index, const char* report, int32_t& first, int32_t& last)
{
    if (index > 2)
    {
        ERR_LogPrintf("%s\n", report);
        return false;
    }
    // An index below -1 fails without a log line, so -2 just returns false. On either failure
    // first and last stay unwritten, and callers must leave before reading them.
    if (index < -1) return false;
    first = index == -1 ? 0 : index;
    last = index == -1 ? 2 : index;
    return true;
}
}  // namespace

// Works on whatever objects the slot table holds at the time of the call. TakeSecondWeapon depends
// on this: it calls once while the old weapon is still in slot 0 and again after the new handle is
// stored. An index of -1 loops over slots 0 to 2, while 1 runs slot 1 alone.
void Kaelor_fn_SetWeaponActivation(OBJ_tdst_GameObject* obj, int32_t index, int32_t on)
{
    Target t(obj, "Kaelor_fn_SetWeaponActivation");
    int32_t first, last;
    if (!t || !Slots(index, "Kaelor->fn_SetWeaponActivation : Invalid weapon index.", first, last)) return;
    for (int32_t s = first; s <= last; ++s)
    {
        OBJ_tdst_GameObject* weapon = t.V().Object(mao_WeaponObjects[uint32_t(s)]);
        AI_EvalFunc_COLChangeActiveZones_C(weapon, on ? 8 : 0, on ? 0 : 8);
        t.V().Set(mab_WeaponActive[uint32_t(s)], on);
    }
}

// Reads its own table, separate from the one used for the hit zones, so both must be updated when
// a weapon changes. Kaelor_fn_SnapSword passes -1 and 0 to switch off all three slots before it
// moves anything.
void Kaelor_fn_SetWeaponModifierActivation(OBJ_tdst_GameObject* obj, int32_t index, int32_t on)
{
    Target t(obj, "Kaelor_fn_SetWeaponModifierActivation");
    int32_t first, last;
    if (!t || !Slots(index, "Kaelor->fn_SetWeaponModifierActivation : Invalid weapon index.", first, last)) return;
    for (int32_t s = first; s <= last; ++s)
    {
        OBJ_tdst_GameObject* o = t.V().Object(mao_WeaponModObjects[uint32_t(s)]);
        if (!o) continue;
        AI_EvalFunc_MDF9Enable_C(o, 0, on);
        // The lambda captures nothing; the on value reaches it as the trailing argument.
        AI_ForEachGroupMember(
            o, [](OBJ_tdst_GameObject* m, int32_t enable) { AI_EvalFunc_MDF9Enable_C(m, 0, enable); }, on);
    }
}

void Kaelor_fnv_ClearHitList(OBJ_tdst_GameObject* obj)
{
    AI_tdst_Instance* instance = AI_InstanceOfObject(obj);
    if (!IsHero(obj))
    {
        ERR_LogPrintf("Kaelor_fnv_ClearHitList: not a hero object\n");
        return;
    }
    // Variables only: the registers stay as they are.
    Vars v(instance);
    v.Set(mi_HitCount, 0);
    // Clears the whole array, not just the counted entries, so no old handle stays behind the
    // count.
    for (uint32_t k = 0; k < mao_HitList.count; ++k) v.Set(mao_HitList[k], 0u);
}

// Touches variables only. The hit list and the weapons' active zones are left alone, so a caller
// that wants those reset too must also call Kaelor_fnv_ClearHitList and
// Kaelor_fn_SetWeaponActivation.
void Kaelor_fnv_ResetAttackState(OBJ_tdst_GameObject* obj)
{
    Target t(obj, "Kaelor_fnv_ResetAttackState");
    if (!t) return;
    t.V().Set(mb_AttackInProgress, 0);
    t.V().Set(mf_AttackPressTime, -1.0f);
    t.V().Set(mb_AttackHit, 0);
    t.V().Set(mi_AttackTarget, 0);
    t.V().Set(mi_AttackIndex, -1);
    t.V().Set(mf_AttackResetTime, AI_EvalFunc_TIMEGet_C());
    t.V().Set(mf_AttackInputWindow, 0.3f);
    t.V().Set(mb_AirAttack, 0);
}
