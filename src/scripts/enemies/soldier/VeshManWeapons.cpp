// The soldier's weapons in hand: up to three weapon objects (one per weapon
// channel) duplicated from its templates onto the channels' bones when it
// first engages, hidden or destroyed with its body, darkened at its death;
// the channel of a bone; the hurt a downed body gives what it lies on; and
// the fixed death duration.

#include "scripts/enemies/soldier/VeshManProcs.h"

#include "ai/AIhandles.h"
#include "ai/functions/AIFanim.h"
#include "ai/functions/AIFarray.h"
#include "ai/functions/AIFcoloverlap.h"
#include "ai/functions/AIFcolzones.h"
#include "ai/functions/AIFmaterial.h"
#include "ai/functions/AIFmodifier.h"
#include "ai/functions/AIFobjcreate.h"
#include "ai/functions/AIFobjflags.h"
#include "ai/functions/AIFobjhierarchy.h"
#include "ai/functions/AIFobjorient.h"
#include "ai/functions/AIFobjposition.h"
#include "scripts/enemies/soldier/VeshManCommon.h"

using namespace enemy;
using namespace enemy::soldier;

namespace
{
// Size of the per-weapon arrays. The same index picks a weapon's template, bone, object, active
// flag and effect state.
constexpr int32_t kChannels = 3;
constexpr int32_t kSweepZoneBit = 0x8;
// The same value that VeshMan_fnv_UpdateWeaponFades treats as turning off.
constexpr int32_t kEffectOff = 2;
constexpr int32_t kBodyContacts = 24;
constexpr uint32_t kBodyHurtModelKey = 0x0800146eu;
constexpr float kDeathSeconds = 7.0f;

OBJ_tdst_GameObject* Weapon(const Vars& v, int32_t channel)
{
    return AI2C_RefToObject(v.Get(a_WeaponObjects, channel));
}

/// The weapon duplicated onto the bone, in the soldier's world, hanging from the bone.
OBJ_tdst_GameObject* MakeWeapon(OBJ_tdst_GameObject* self, const Vars& v, OBJ_tdst_GameObject* weapon,
                                OBJ_tdst_GameObject* bone)
{
    const MATH_tdst_Vector at = PosOf(bone);
    OBJ_tdst_GameObject* copy = AI_EvalFunc_OBJDuplicate_C(weapon, &at, self);
    if (!copy) return nullptr;
    AI_EvalFunc_OBJSetPos_C(copy, &at);
    AI_EvalFunc_COLSetZonesOffset_C(copy, &at);
    AI_EvalFunc_OBJCopyWorld_C(copy, self);
    AI_EvalFunc_OBJResetWorld_C(copy);
    if (bone)
    {
        // The copy takes the bone's up and sight vectors before it is attached, so it hangs from
        // the bone already aligned with it.
        MATH_tdst_Vector up{}, sight{};
        AI_EvalFunc_OBJGetUp_C(bone, &up);
        AI_EvalFunc_OBJGetSight_C(bone, &sight);
        AI_EvalFunc_OBJSetUpSight_C(copy, &up, &sight);
        AI_EvalFunc_OBJAttachToFather_C(copy, bone);
    }
    AI_EvalFunc_COLChangeActiveZones_C(copy, 0, kSweepZoneBit);
    // The copy is made active explicitly, so it does not depend on whether its template is
    // inactive.
    AI_EvalFunc_OBJSetInactive_C(copy, 0);
    // The effect modifier starts disabled, and VeshMan_fnv_SetWeaponState enables it when the
    // weapon's state changes to on.
    if (v.Get(b_WeaponEffects)) AI_EvalFunc_MDF9Enable_C(copy, 0, 0);
    return copy;
}
}  // namespace

// May be called again at any time: only slots that have a template and no living weapon are
// filled, so no duplicates appear. A destroyed weapon is made anew.
void VeshMan_fnv_DrawWeapons(OBJ_tdst_GameObject* soldier)
{
    const char* const name = "VeshMan_fnv_DrawWeapons";
    Target t(soldier, name);
    if (!t) return;
    Vars& v = t.V();
    // The flag is raised even if no slot yields a weapon. The effect states and
    // VeshMan_fnv_HideWeapons do nothing until it is set.
    v.Set(b_WeaponsOut, 1);
    for (int32_t i = 0; i < kChannels; ++i)
    {
        OBJ_tdst_GameObject* weapon = AI2C_RefToObject(v.Get(a_WeaponTemplates, i));
        if (!weapon || Weapon(v, i)) continue;
        // a_WeaponChannels holds the bone for each slot, the same table that
        // VeshMan_fni_GetWeaponChannel searches the other way round.
        OBJ_tdst_GameObject* bone = AI_EvalFunc_ANIGetBoneObject_C(soldier, v.Get(a_WeaponChannels, i));
        // Without its bone the weapon is still made, where the soldier stands.
        if (!bone) Report(name, "Shape Channel is not set");
        v.Set(a_WeaponObjects, i, RefOf(MakeWeapon(soldier, v, weapon, bone)));
    }
}

// With destroy set the weapons are removed and their slots freed for VeshMan_fnv_DrawWeapons.
// Otherwise they are only made inactive and keep their slots.
void VeshMan_fnv_HideWeapons(OBJ_tdst_GameObject* soldier, int32_t destroy)
{
    Target t(soldier, "VeshMan_fnv_HideWeapons");
    if (!t || !t.V().Get(b_WeaponsOut)) return;
    Vars& v = t.V();
    for (int32_t i = 0; i < kChannels; ++i)
    {
        OBJ_tdst_GameObject* weapon = Weapon(v, i);
        if (!weapon) continue;
        if (destroy)
        {
            // The weapon is taken off its bone before it is destroyed, so the bone is not left
            // with a destroyed child.
            AI_EvalFunc_OBJDetachFromFather_C(weapon);
            AI_EvalFunc_OBJ_Destroy_C(weapon);
            // Clearing the reference marks the slot as empty for the next VeshMan_fnv_DrawWeapons.
            v.Set(a_WeaponObjects, i, 0u);
        }
        else
            AI_EvalFunc_OBJSetInactive_C(weapon, 1);
        // Either way the weapon may no longer hit, even if the action never reached
        // VeshMan_fnv_ClearWeaponsActive.
        v.Set(a_WeaponActive, i, 0);
    }
    // Hidden weapons still count as out, so a later call with destroy set gets past the test at
    // the top and can remove them.
    if (destroy) v.Set(b_WeaponsOut, 0);
}

// Turns a bone number into a weapon index. With bones 12, 30 and 45 in the table, bone 30 gives 1,
// and a bone not in the table gives -1 and a report.
void VeshMan_fni_GetWeaponChannel(OBJ_tdst_GameObject* soldier, int32_t* out, int32_t bone)
{
    *out = -1;
    const char* const name = "VeshMan_fni_GetWeaponChannel";
    Target t(soldier, name);
    if (!t) return;
    // The bones are copied to a plain array because the search takes a pointer to consecutive
    // integers.
    int32_t channels[kChannels];
    for (int32_t i = 0; i < kChannels; ++i) channels[i] = t.V().Get(a_WeaponChannels, i);
    *out = AI_EvalFunc_MATHFindInArray_C(channels, kChannels, bone);
    // Callers use the answer as an array index, so every result outside 0 to 2 is turned into the
    // single failure value -1.
    if (*out < 0 || *out >= kChannels)
    {
        *out = -1;
        Report(name, "AI Error: Enemy is trying to use a invalid Weapon channel");
    }
}

// Switches the effects off at once, with no fade, because the modifier is disabled in the same
// call.
void VeshMan_fnv_WeaponsOffAtDeath(OBJ_tdst_GameObject* soldier)
{
    Target t(soldier, "VeshMan_fnv_WeaponsOffAtDeath");
    if (!t || !t.V().Get(b_WeaponEffects)) return;
    Vars& v = t.V();
    for (int32_t i = 0; i < kChannels; ++i)
    {
        OBJ_tdst_GameObject* weapon = Weapon(v, i);
        if (!weapon) continue;
        AI_EvalFunc_MATLayerSetMode_C(weapon, 0, 0, 255);
        AI_EvalFunc_MDF9Enable_C(weapon, 0, 0);
        // The state is left at off rather than 0, so a later VeshMan_fnv_UpdateWeaponFades brings
        // it to 0 once the stored time is 0.2 seconds old.
        v.Set(a_WeaponEffectState, i, kEffectOff);
    }
}

void VeshMan_fnv_SetDeathDuration(OBJ_tdst_GameObject* soldier)
{
    Target t(soldier, "VeshMan_fnv_SetDeathDuration");
    if (t) t.V().Set(f_DeathDuration, kDeathSeconds);
}

// The contacts are those of the object passed in, while the hurt messages are sent in the
// soldier's name and with his rank.
void VeshMan_fnb_BodyCollisionHurt(OBJ_tdst_GameObject* soldier, int32_t* out, OBJ_tdst_GameObject* object)
{
    *out = 0;
    const char* const name = "VeshMan_fnb_BodyCollisionHurt";
    Target t(soldier, name);
    if (!t) return;
    static auto keys = Keys(KeyRef{'*', kBodyHurtModelKey});
    uint32_t words[kBodyContacts] = {};
    const AI_tdst_ObjectArray list{reinterpret_cast<uint8_t*>(words), uint32_t(kBodyContacts)};
    int32_t n = AI_EvalFunc_COLGetCollidingObjects_C(object, &list, 2, 2, -1, 0, 0);
    // The answer is 1 for any contact at all, even when none of the objects has the model that
    // gets hurt.
    if (n <= 0) return;
    *out = 1;
    // The count can be larger than the list. With 30 contacts the overflow is reported and only
    // the first 24 are handled, which keeps the loop inside words.
    if (n > kBodyContacts)
    {
        Report(name, "AI Error: Too many body collision for the AI");
        n = kBodyContacts;
    }
    const AI_tdst_Model* model = keys.Model(0);
    const MATH_tdst_Vector zero{0.0f, 0.0f, 0.0f};
    for (int32_t i = 0; i < n; ++i)
    {
        OBJ_tdst_GameObject* o = AI_ValueToObject(words[i]);
        // Only objects running the model behind kBodyHurtModelKey get the message. If that model
        // is not found, nobody is hurt but the answer stays 1.
        if (o && model && HasModel(o, model))
            VeshMan_fnv_SendHurtMessage(soldier, o, 0, 2, 5, 4, 2, t.V().Get(i_Rank), 9999.0f, &zero, 0.0f);
    }
}
