// A copy's weapon against the hero: the swept test of the weapon's zone and
// the hurt message it sends. The weapon disarms itself on the first object
// it counts, so one sweep hurts at most one object.

#include "scripts/enemies/bosscopy/MorcadBossProcs.h"

#include "ai/AIhandles.h"
#include "ai/AIstack.h"
#include "ai/AIstruct.h"
#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFcoloverlap.h"
#include "ai/functions/AIFmath.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjorient.h"
#include "scripts/enemies/bosscopy/MorcadBossCommon.h"
#include "scripts/pending/SCRpendingEnemies.h"

using namespace enemy;
using namespace enemy::bosscopy;

namespace
{
// At most five collected objects are looked at in one sweep.
constexpr int32_t kSweepCapacity = 5, kWeaponZone = 2;

auto g_Keys = Keys(KeyRef{'*', kHeroModelKey});

/// Bits first..first+count-1 of the word, moved to bit at.
uint32_t Field(uint32_t word, int first, int count, int at)
{
    // Field(0x70, 4, 3, 8) shifts to 7, masks to 7 and gives 0x700.
    return ((word >> first) & ((1u << count) - 1u)) << at;
}

/// One collected object: the hero counts while the weapon is armed.
void Count(OBJ_tdst_GameObject* copy, Vars& v, OBJ_tdst_GameObject* object, int32_t* out)
{
    // The armed flag is tested for each object, so once one has counted the rest of the same sweep
    // is passed over.
    if (!object || !HasModel(object, g_Keys.Model(0)) || !v.Get(b_WeaponActive)) return;
    *out = 1;
    // On a clash the caller is told of no hit, yet the steps below still run: the master is told,
    // the hurt message goes out and the weapon is disarmed.
    if (v.Get(b_HeroAttacking) && v.Get(i_Attack) != 26)
    {
        SendSelf(copy, self::kClash, self::kSubClash);
        *out = 0;
    }
    if (OBJ_tdst_GameObject* master = v.Object(o_Master)) Morcad_fnv_OnWeaponHit(master, copy);
    AI_tdst_Message hurtMessage{};
    Morcad_Boss_fnv_MakeHurtMessage(copy, &hurtMessage);
    AI_EvalFunc_MSGSend_C(object, &hurtMessage);
    v.Set(b_WeaponActive, 0);
}
}  // namespace

void Morcad_Boss_fnb_CheckWeaponHit(OBJ_tdst_GameObject* copy, int32_t* out)
{
    *out = 0;
    Target t(copy, "Morcad_Boss_fnb_CheckWeaponHit");
    if (!t) return;
    Vars& v = t.V();
    OBJ_tdst_GameObject* weapon = v.Object(o_Weapon);
    if (!weapon) return;
    // The sweep runs from the reversed up vector to the up vector, both turned into the weapon's
    // own space because the zone moves with it.
    MATH_tdst_Vector up{};
    AI_EvalFunc_OBJGetUp_C(weapon, &up);
    const MATH_tdst_Vector down{-up.x, -up.y, -up.z};
    const MATH_tdst_Vector from = AI_EvalFunc_MATHWorldToLocalVector_C(weapon, &down);
    const MATH_tdst_Vector to = AI_EvalFunc_MATHWorldToLocalVector_C(weapon, &up);
    uint32_t words[kSweepCapacity] = {};
    const AI_tdst_ObjectArray list{reinterpret_cast<uint8_t*>(words), uint32_t(kSweepCapacity)};
    int32_t n =
        AI_EvalFunc_COLGetObjectsSweptZone_C(weapon, &list, kSweepCapacity, &from, &to, kWeaponZone, -1, 0, 1);
    // Keeps the loop inside the array if more objects are reported than fit; zero or less runs no
    // pass.
    n = n < kSweepCapacity ? n : kSweepCapacity;
    for (int32_t i = 0; i < n; ++i) Count(copy, v, AI_ValueToObject(words[i]), out);
}

void Morcad_Boss_fnv_MakeHurtMessage(OBJ_tdst_GameObject* copy, AI_tdst_Message* out)
{
    *out = AI_tdst_Message{};
    Target t(copy, "Morcad_Boss_fnv_MakeHurtMessage");
    if (!t) return;
    // The message is already cleared, so an unusable copy leaves it all zero.
    const uint32_t next = uint32_t(AI_EvalFunc_ACTGetNextItemKey_C(copy));
    const uint32_t flags = uint32_t(AI_EvalFunc_ACTGetItemFlags_C(copy));
    out->ul_Sender = RefOf(copy);
    out->l_Id = msg::kHurt;
    out->af_Vector1[0] = out->af_Vector1[1] = out->af_Vector1[2] = 1.0f;
    out->f_Float1 = 10.0f;
    // The fields land on separate bits above the fixed 0x14: 8 to 10, 12 to 14, 15 and 16, 17 to
    // 19, 20 and 21. With next 0x70 and flags 0 the word is 0x714.
    out->l_Int1 = int32_t(0x14u | Field(next, 4, 3, 8) | Field(flags, 3, 3, 12) | Field(flags, 1, 2, 15) |
                          Field(next, 7, 3, 17) | Field(next, 10, 2, 20));
}
