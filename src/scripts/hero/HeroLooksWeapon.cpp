// The hero dressed for a weapon: the weapon's six parts on six bones, its
// two visuals shown by bones 22 and 23, the weapon holder on or off, and the
// deformers of bones 50 to 57 switched by the weapon's kind. Without a
// weapon object the worn weapon is taken off.

#include "ai/AIhandles.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFanim.h"
#include "ai/functions/AIFobjflags.h"
#include "ai/functions/AIFobjhierarchy.h"
#include "ai/functions/AIFobjphysics.h"
#include "ai/functions/AIFobjvisual.h"
#include "scripts/hero/HeroCommon.h"
#include "scripts/hero/HeroProcs.h"

using namespace hero;

namespace
{
namespace weapon
{
constexpr uint32_t kHolderKey = 0x130033fdu;
// Offsets into the weapon's words: six parts four bytes apart run from 0x04 to 0x18, directly
// before the kind at 0x1c.
constexpr uint32_t kKindOffset = 0x1c, kFirstPartOffset = 0x04, kVisualOffsets[2] = {0x20, 0x24};
constexpr int32_t kVisualBones[2] = {22, 23}, kFirstDeformedBone = 50, kDeformedBones = 8;
constexpr int32_t kFlashModifier = 23;
constexpr auto gao_Flash2 = mo_Bone21, gao_Flash3 = mo_Bone16, gao_Flash4 = mo_Bone17;

/// Deformers of bones 50..57 by kind (1: disabled); the last row takes off.
constexpr int32_t kDeformers[5][kDeformedBones] = {{0, 0, 0, 0, 0, 0, 0, 1},
                                                   {0, 0, 0, 0, 1, 1, 1, 1},
                                                   {1, 1, 0, 0, 1, 1, 1, 0},
                                                   {1, 1, 1, 1, 1, 1, 1, 0},
                                                   {1, 1, 1, 1, 1, 1, 1, 1}};
constexpr int32_t kTakenOffRow = 4;

int32_t WeaponWord(OBJ_tdst_GameObject* weapon, uint32_t offset)
{
    return WordOfObject(weapon, offset);
}

OBJ_tdst_GameObject* WeaponObject(OBJ_tdst_GameObject* weapon, uint32_t offset)
{
    return AI2C_RefToObject(uint32_t(WeaponWord(weapon, offset)));
}

void SetDeformers(OBJ_tdst_GameObject* hero, int32_t row)
{
    // The column is the bone number less 50, so row 0 leaves bones 50 to 56 enabled and disables
    // bone 57. Bones the hero lacks are skipped.
    for (int32_t i = 0; i < kDeformedBones; ++i)
        if (OBJ_tdst_GameObject* bone = AI_EvalFunc_ANIGetBoneObject_C(hero, kFirstDeformedBone + i))
            AI_EvalFunc_MDFDisable_C(bone, 0, -1, kDeformers[row][i]);
}

void SwitchHolder(int32_t on)
{
    OBJ_tdst_GameObject* holder = ObjectOfKey(kHolderKey);
    if (!holder) return;
    // Both switches are negative, hence the inverted argument: on clears them, off sets them.
    AI_EvalFunc_OBJSetAIDisabled_C(holder, !on);
    AI_EvalFunc_OBJSetInactive_C(holder, !on);
}

void Dress(OBJ_tdst_GameObject* hero, Vars& v, OBJ_tdst_GameObject* w)
{
    // The kind comes from the weapon object itself and is stored, so that a later call without an
    // object can tell which kind is worn.
    const int32_t kind = WeaponWord(w, kKindOffset);
    v.Set(i_WeaponKind, kind);
    for (uint32_t i = 0; i < ai_WeaponPartBones.count; ++i)
        AI_EvalFunc_OBJSetBoneGroup_C(hero, v.Get(ai_WeaponPartBones[i]), WeaponObject(w, kFirstPartOffset + 4 * i));
    for (int i = 0; i < 2; ++i)
        if (OBJ_tdst_GameObject* bone = AI_EvalFunc_ANIGetBoneObject_C(hero, kVisualBones[i]))
            AI_EvalFunc_OBJShareVisual_C(bone, WeaponObject(w, kVisualOffsets[i]));
    // Kind 0 and negative kinds leave the holder off.
    SwitchHolder(kind >= 1);
    // Kind 4 shares row 3, because row 4 is the one that takes everything off. A kind outside 0 to
    // 4 would index past the table, so it leaves the deformers as they are.
    if (kind >= 0 && kind <= 4) SetDeformers(hero, kind == 4 ? 3 : kind);
    for (auto flash : {gao_Body, gao_Flash2, gao_Flash3, gao_Flash4})
        if (OBJ_tdst_GameObject* o = v.Object(flash)) AI_EvalFunc_MDFDisable_C(o, kFlashModifier, 0, 1);
}

void TakeOff(OBJ_tdst_GameObject* hero, Vars& v)
{
    for (uint32_t i = 0; i < ai_WeaponPartBones.count; ++i)
        AI_EvalFunc_OBJSetBoneGroup_C(hero, v.Get(ai_WeaponPartBones[i]), nullptr);
    for (int32_t bone : kVisualBones)
        if (OBJ_tdst_GameObject* b = AI_EvalFunc_ANIGetBoneObject_C(hero, bone)) AI_EvalFunc_OBJShareVisual_C(b, nullptr);
    SwitchHolder(0);
    SetDeformers(hero, kTakenOffRow);
}
}  // namespace weapon
}  // namespace

void Kaelor_fnv_EquipWeapon(OBJ_tdst_GameObject* obj, OBJ_tdst_GameObject* weaponObject, int32_t kind)
{
    Target t(obj, "Kaelor_fnv_EquipWeapon");
    if (!t) return;
    // With a weapon object the kind argument is ignored.
    if (weaponObject) return weapon::Dress(t.Obj(), t.V(), weaponObject);
    // Without an object, -1 takes off whatever is worn, while another value acts only if it equals
    // the stored kind. A late request to remove a kind that has since been replaced therefore
    // leaves the new weapon on.
    if (kind == -1 || kind == t.V().Get(i_WeaponKind)) weapon::TakeOff(t.Obj(), t.V());
}
