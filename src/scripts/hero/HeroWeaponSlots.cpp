// The weapons in the hand or at rest: the main sword hangs on bone 18 of the
// hero's skeleton or in the sword hand, the second weapon (one of four) on
// bone 0 of the weapon holder or in the other hand; the foot zone object on
// either foot. The weapon holder's action shows which weapon is chosen.

#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFanim.h"
#include "ai/functions/AIFobjflags.h"
#include "ai/functions/AIFobjhierarchy.h"
#include "ai/functions/AIFobjorient.h"
#include "scripts/hero/HeroCommon.h"
#include "scripts/hero/HeroProcs.h"
#include "sdk/ERRors/ERRlog.h"

using namespace hero;

namespace
{
constexpr uint32_t kHolderKey = 0x3f000e2fu, kFootZoneKey = 0x33000a12u;
constexpr int32_t kRestBone = 18;
constexpr int32_t kSecondBit = 1, kMainBit = 2;

struct Placement
{
    MATH_tdst_Vector pos, side, sight, up;
};
constexpr Placement kMainSword{{0, 0, 0}, {0, -1, 0}, {-1, 0, 0}, {0, 0, -1}};
constexpr Placement kSecondInHand{{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, 0, 1}};
constexpr Placement kSecondAtRest{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
constexpr Placement kOnFoot{{0.3f, 0, 0}, {0, 0, 1}, {0, 1, 0}, {1, 0, 0}};

/// Hangs the object on the father with the placement; nothing when either
/// is missing.
void Attach(OBJ_tdst_GameObject* object, OBJ_tdst_GameObject* father, const Placement& p)
{
    if (!object || !father) return;
    AI_EvalFunc_OBJAttachToFather_C(object, father);
    AI_EvalFunc_OBJSetLocalMatrix_C(object, &p.pos, &p.side, &p.sight, &p.up);
}

void SwitchWeapon(OBJ_tdst_GameObject* weapon, int32_t off)
{
    if (!weapon) return;
    AI_EvalFunc_OBJSetInactive_C(weapon, off);
    AI_EvalFunc_OBJSetAIDisabled_C(weapon, off);
}

/// Steps 2 to 6 of a new second weapon: the old one off (when asked), the
/// new one in the slot tables, on, snapped where the sword is, the holder
/// showing its index.
void TakeSecondWeapon(OBJ_tdst_GameObject* hero, Vars& v, OBJ_tdst_GameObject* weapon, int32_t index,
                      bool switchOld)
{
    if (switchOld)
    {
        Kaelor_fn_SetWeaponActivation(hero, 0, 0);
        SwitchWeapon(v.Object(gao_Weapon), 1);
    }
    const uint32_t handle = AI_ObjectToValue(weapon);
    v.Set(i_WeaponIndex, index);
    v.Set(mao_WeaponObjects[0], handle);
    v.Set(gao_Weapon, handle);
    v.Set(mao_WeaponModObjects[0], handle);
    Kaelor_fn_SetWeaponActivation(hero, 0, 0);
    SwitchWeapon(weapon, 0);
    Kaelor_fn_SnapSword(hero, v.Get(b_SwordDrawn) ? 1 : 0, 3);
    if (OBJ_tdst_GameObject* holder = ObjectOfKey(kHolderKey)) AI_EvalFunc_ACTSetAction_C(holder, index);
}
}  // namespace

void Kaelor_fn_SnapSword(OBJ_tdst_GameObject* obj, int32_t position, int32_t drawType)
{
    Target t(obj, "Kaelor_fn_SnapSword");
    if (!t) return;
    OBJ_tdst_GameObject* hero = t.Obj();
    Vars& v = t.V();
    if (drawType < 1 || drawType > 3) ERR_LogPrintf("Kaelor->fn_SnapSword : invalid draw type.\n");
    if (position != 0 && position != 1)
    {
        ERR_LogPrintf("Invalid sword position\n");
        return;
    }
    Kaelor_fn_SetWeaponModifierActivation(hero, -1, 0);
    const bool inHand = position == 1;
    v.Set(b_SwordDrawn, inHand ? 1 : 0);
    const int32_t held = v.Get(i_SwordsInHand);
    v.Set(i_SwordsInHand, inHand ? held | drawType : held & ~drawType);
    if (drawType & kMainBit)
    {
        OBJ_tdst_GameObject* rest = AI_EvalFunc_ANIGetBoneObject_C(hero, kRestBone);
        Attach(v.Object(gao_Sword), inHand ? v.Object(gao_SwordHand) : rest, kMainSword);
    }
    if (drawType & kSecondBit)
    {
        OBJ_tdst_GameObject* holder = ObjectOfKey(kHolderKey);
        OBJ_tdst_GameObject* rest = holder ? AI_EvalFunc_ANIGetBoneObject_C(holder, 0) : nullptr;
        Attach(v.Object(gao_Weapon), inHand ? v.Object(gao_OtherHand) : rest, inHand ? kSecondInHand : kSecondAtRest);
    }
}

void Kaelor_fn_SnapFootZDE(OBJ_tdst_GameObject* obj, int32_t foot)
{
    Target t(obj, "Kaelor_fn_SnapFootZDE");
    if (!t) return;
    if (foot != 1 && foot != 2) ERR_LogPrintf("Kaelor->fn_SnapFootZDE : Invalid foor index\n");
    OBJ_tdst_GameObject* bone = t.V().Object(foot == 1 ? mo_FootBoneA : mo_FootBoneB);
    Attach(ObjectOfKey(kFootZoneKey), bone, kOnFoot);
}

void Kaelor_fnv_SetSecondWeapon(OBJ_tdst_GameObject* obj, OBJ_tdst_GameObject* weapon, int32_t index)
{
    Target t(obj, "Kaelor_fnv_SetSecondWeapon");
    if (!t || !weapon) return;
    if (index < 0 || index > 3) ERR_LogPrintf("Kaelor : Invalid Weapon index\n");
    TakeSecondWeapon(t.Obj(), t.V(), weapon, index, t.V().Object(gao_Weapon) != nullptr);
}

void Kaelor_fnv_NextWeapon(OBJ_tdst_GameObject* obj)
{
    Target t(obj, "Kaelor_fnv_NextWeapon");
    if (!t) return;
    Vars& v = t.V();
    // An index outside 0..3 (a bad saved value) starts the cycle again.
    const int32_t current = v.Get(i_WeaponIndex);
    const int32_t next = current >= 0 && current < 3 ? current + 1 : 0;
    OBJ_tdst_GameObject* weapon = v.Object(ao_Weapons[uint32_t(next)]);
    if (!weapon) return;
    TakeSecondWeapon(t.Obj(), v, weapon, next, true);
}

void Kaelor_fni_GetWeaponIndex(OBJ_tdst_GameObject* obj, int32_t* out)
{
    *out = 0;
    Target t(obj, "Kaelor_fni_GetWeaponIndex");
    if (t) *out = t.V().Get(i_WeaponIndex);
}
