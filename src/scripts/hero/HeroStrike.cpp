// How the hero's weapons hit: for each weapon slot whose hit zone is on, a
// ray along the weapon first lets it rebound off a wall, then its hit zone
// is swept and every newly struck actor gets the melee hit message through
// the fight manager. The hit list keeps one swing from striking an actor
// twice; a parry plays sparks and the recoil, and may open the counter
// window.

#include <algorithm>
#include <cmath>

#include "ai/AIhandles.h"
#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFanim.h"
#include "ai/functions/AIFarray.h"
#include "ai/functions/AIFcolzones.h"
#include "ai/functions/AIFcoloverlap.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFmath.h"
#include "ai/functions/AIFobjcreate.h"
#include "ai/functions/AIFobjectarray.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIFraycast.h"
#include "scripts/encounters/objects/ThreeHitBreakableProcs.h"
#include "scripts/hero/HeroAliases.h"
#include "scripts/hero/HeroCommon.h"
#include "scripts/hero/HeroFight.h"
#include "scripts/hero/HeroProcs.h"
#include "scripts/encounters/EncounterAliases.h"
#include "scripts/flow/FLWaliases.h"
#include "scripts/flow/FLWinterface.h"
#include "scripts/levels/LVLpulse.h"

using namespace hero;

namespace
{
// Kaelor_fnv_ProcessWeaponStrikes walks the three slots, and a rebound or a recoil ends the whole
// call, not just the slot. What carries over between frames is mi_HitCount with mao_HitList:
// StrikeOne fills them and WeaponOff clears them when a blow is stopped. StrikeOne reports through
// Next how far the sweep may go on. The object references in g_Refs must be refreshed before any
// of the helpers run.
constexpr uint32_t kBreakableModelKey = 0x32002a41u, kShieldModelKey = 0x0800146eu;
constexpr uint32_t kSlot2Key = 0x33000a12u, kPulseKey = 0x320031fau, kDrainCopyKey = 0x33000b95u;
constexpr uint32_t kHitListSize = 10;
// Indexed by slot: how far up the weapon the sparks of a blocked blow appear.
constexpr float kUpRatio[3] = {0.7f, 0.5f, 0.3f};

struct StrikeRefs
{
    AI2C_KeyCache cache;
    uint32_t slot2 = 0, pulse = 0, drainCopy = 0, global = 0;
    void Refresh()
    {
        // The references are resolved again only when the cache reports a change.
        if (!cache.Refresh()) return;
        slot2 = AI_ResolveKey('(', kSlot2Key);
        pulse = AI_ResolveKey('(', kPulseKey);
        drainCopy = AI_ResolveKey('(', kDrainCopyKey);
        global = AI_ResolveKey('(', kGlobalKey);
    }
};
StrikeRefs g_Refs;

bool IsOfModel(OBJ_tdst_GameObject* o, uint32_t key)
{
    AI_tdst_Model* model = ModelOfKey(key);
    return o && model && AI_EvalFunc_AIHasModel_C(o, model);
}

void StrikePulse(int32_t type, float seconds, float a, float b)
{
    fnv_AddTimedPulse(AI2C_RefToObject(g_Refs.pulse), type, seconds, a, b);
}

void Particles(const MATH_tdst_Vector& at, int32_t material, const MATH_tdst_Vector& normal)
{
    Global_fn_GenerateFootStepParticles(AI2C_RefToObject(g_Refs.global), 1, material, at, normal);
}

/// The rebound ray of a slot's weapon; what it hit.
struct Rebound
{
    MATH_tdst_Vector point, normal;
    int32_t materialType = -1;
};

bool ReboundHit(OBJ_tdst_GameObject* hero, Vars& v, OBJ_tdst_GameObject* weapon, uint32_t slot, Rebound* r)
{
    const MATH_tdst_Vector p = PosOf(weapon), u = UpOf(weapon), sight = SightOf(hero);
    const float a0 = v.GetF(maf_SetupTableA, 0, int32_t(slot)), a1 = v.GetF(maf_SetupTableA, 1, int32_t(slot));
    MATH_tdst_Vector s{p.x + u.x * a0, p.y + u.y * a0, p.z + u.z * a0}, ray{u.x * a1, u.y * a1, u.z * a1};
    // A ray that runs against the hero's sight is turned round by starting at its far end. With
    // offset 0.2 and length 1 it covers 0.2 to 1.2 along the weapon either way, but is always cast
    // forwards.
    if (ray.x * sight.x + ray.y * sight.y + ray.z * sight.z < 0.0f)
    {
        s = {s.x + ray.x, s.y + ray.y, s.z + ray.z};
        ray = {-ray.x, -ray.y, -ray.z};
    }
    // Slot 1 adds bits 32 and 128; the other slots add 512 as well.
    const int32_t mask = AI_EvalFunc_COLGetFilterMask_C(hero) | (slot == 1 ? 160 : 672);
    OBJ_tdst_GameObject* hit = AI_EvalFunc_COLRayCastEx_C(AI2C_RefToObject(Fight().caster), &s, &ray, -1, 0, 0, 1,
                                                          mask, AI2C_RefToObject(Fight().self));
    if (!hit) return false;
    // StrikeOne uses the opposite test, hardness above the weapon kind, so a breakable is either
    // struck or rebounded from, never both.
    if (slot == 0 && IsOfModel(hit, kBreakableModelKey) && Breakable_fni_GetHardness(hit) <= v.Get(mi_WeaponKind))
        return false;  // the sword cuts through
    const MATH_tdst_Vector n = RayHitNormal();
    const float l = std::sqrt(n.x * n.x + n.y * n.y);
    // The normal is flattened to the level. One that is straight up or down has no level
    // direction, so a fixed one stands in and keeps the division from failing.
    r->normal = l > 0.0f ? MATH_tdst_Vector{n.x / l, n.y / l, 0.0f} : MATH_tdst_Vector{1, 0, 0};
    r->point = RayHitPoint();
    r->materialType = RayHitMaterialType();
    const float heroZ = PosOf(hero).z;
    // The sum equals l, the level part of the normal. A steep wall passes at 0.707107, about 45
    // degrees; a slope with normal (0.6, 0, 0.8) gives 0.6 and rebounds only if it was hit more
    // than 0.5 above or below the hero's position.
    return r->normal.x * n.x + r->normal.y * n.y > 0.707107f || std::fabs(r->point.z - heroZ) > 0.5f;
}

void WeaponOff(OBJ_tdst_GameObject* hero, uint32_t slot)
{
    Kaelor_fnv_ClearHitList(hero);
    Kaelor_fn_SetWeaponModifierActivation(hero, -1, 0);
    Kaelor_fn_SetWeaponActivation(hero, int32_t(slot), 0);
}

void DoRebound(OBJ_tdst_GameObject* hero, Vars& v, uint32_t slot, const Rebound& r)
{
    // The weapon goes off first, so the same swing can't strike or rebound again during the recoil
    // action.
    WeaponOff(hero, slot);
    StartAction(hero, v, v.Get(mai_ActionSetA[slot]));
    StrikePulse(1, 0.1f, 180.0f, 180.0f);
    v.Set(mb_AttackHit, 0);
    if (slot != 0) v.Set(mi_ComboIndex, -1);
    v.Set(mi_BhvSubState, 1139);
    PlaySound(hero, 0xf006007fu);
    if (r.materialType != -1) Particles(r.point, r.materialType, {-r.normal.x, -r.normal.y, -r.normal.z});
}

/// The melee hit message of a slot (value 4's flag 256 added later).
AI_tdst_Message HitMessage(OBJ_tdst_GameObject* hero, Vars& v, uint32_t slot, int32_t* strength)
{
    AI_tdst_Message m = HeroHitMessage(hero);
    const int32_t kind = v.Get(mi_WeaponKind), units = v.Get(mi_PowerUnits);
    // Class and kind index a 4 x 4 grid: values outside it are clamped.
    const int32_t cls = std::clamp(v.Get(mi_AttackClass), 0, 3), col = std::clamp(kind, 0, 3);
    // Only slot 0 reads the threshold grid, by attack class and weapon kind; slot 1 sends 0 and
    // slot 2 sends 20.
    m.f_Float1 = slot == 0 ? float(v.GetI(mai_ThresholdGrid, cls, col)) : slot == 1 ? 0.0f : 20.0f;
    const int32_t key = AI_EvalFunc_ACTGetNextItemKey_C(hero);
    *strength = key & 7;
    const int32_t block = (slot == 0 && kind > 1) ? 1 : (slot == 1 && units > 1) ? 2 : 0;
    const int32_t hurt = (slot == 1 && units > 1) ? 6 : 4;
    // The fields are packed by shifts: key 99 gives strength 3 and 3 from bits 5 to 7, so slot 0
    // with kind 2 makes 0x103314.
    m.l_Int1 = hurt | 1 << 4 | *strength << 8 | ((key >> 5) & 7) << 12 | block << 20;
    const int32_t a = v.Get(mi_Action);
    m.l_Int2 = (a == 523 ? 1 : a == 524 ? 2 : 0) + (slot == 0 ? kind * 16 : slot == 1 ? 64 : 80);
    return m;
}

/// Sparks and sound of a blocked blow, by slot.
void Sparks(OBJ_tdst_GameObject* hero, Vars& v, uint32_t slot)
{
    OBJ_tdst_GameObject* at = slot == 0   ? v.Object(mo_EquippedWeapon)
                              : slot == 1 ? v.Object(mo_SecondWeapon)
                                          : AI2C_RefToObject(g_Refs.slot2);
    // The sound plays even when there is no weapon object to take the spark position from.
    PlaySound(hero, slot == 2 ? 0xf0030040u : 0xf0030024u);
    if (!at) return;
    const MATH_tdst_Vector p = PosOf(at), u = UpOf(at), s = SightOf(at);
    const float k = kUpRatio[slot];
    Particles({p.x + k * u.x, p.y + k * u.y, p.z + k * u.z}, 64, {-s.x, -s.y, -s.z});
}

void Recoil(OBJ_tdst_GameObject* hero, Vars& v, uint32_t slot, int32_t answer)
{
    StrikePulse(0, 0.1f, 40.0f, 40.0f);
    StrikePulse(1, 0.1f, 140.0f, 140.0f);
    v.Set(mb_CounterWindow, 0);
    // Only answer 4 opens the counter window, and the press time is reset first so that an earlier
    // press can't count for it.
    if (answer == 4)
    {
        v.Set(mf_CounterPressTime, -1.0f);
        v.Set(mb_CounterWindow, 1);
    }
    v.Set(mb_AttackHit, 0);
    WeaponOff(hero, slot);
    Kaelor_fn_SnapSword(hero, 1, 3);
    // A hero in state 9 is released from the column instead, and states 10 and 1139 are not set.
    if (v.Get(mi_BhvState) == 9) return Kaelor_fn_ReleaseFromColumn(hero, -2);
    v.Set(mi_BhvState, 10);
    v.Set(mi_BhvSubState, 1139);
    const int32_t a = v.Get(mi_Action);
    // These attacks have recoils of their own, 593 and 594; any other action takes the slot's
    // entry, the same one a wall rebound uses.
    if (a == 481 || a == 506 || a == 523) Kaelor_fnv_StartAttack(hero, 593);
    else if (a == 482 || a == 507 || a == 524) Kaelor_fnv_StartAttack(hero, 594);
    else StartAction(hero, v, v.Get(mai_ActionSetA[slot]));
}

/// The second weapon drains a target it struck: power units, the copy at
/// the target, the layer effect and the sound.
void Drain(OBJ_tdst_GameObject* hero, Vars& v, OBJ_tdst_GameObject* target)
{
    // The caller has checked that more than one unit is left, so this can't go below zero.
    v.Set(mi_PowerUnits, v.Get(mi_PowerUnits) - 2);
    GameInterfaceManager_fnv_Update(AI2C_RefToObject(Fight().interfaceManager), 7);
    OBJ_tdst_GameObject* bone = AI_EvalFunc_ANIGetBoneObject_C(target, 3);
    MATH_tdst_Vector at = PosOf(bone ? bone : target);
    // Without the bone the copy is raised 1.2 above the target's position.
    if (!bone) at.z += 1.2f;
    if (OBJ_tdst_GameObject* copy = AI2C_RefToObject(g_Refs.drainCopy)) AI_EvalFunc_OBJDuplicate_C(copy, &at, hero);
    Kaelor_fnv_StartLayerFlash(hero, 1, 0.7f);
    Kaelor_fn_TellCompanion(hero, 343, nullptr);
    PlaySound(hero, 0xf0030005u);
}

bool InHitList(Vars& v, OBJ_tdst_GameObject* o)
{
    int32_t words[kHitListSize];
    // All ten entries are compared, not just the first mi_HitCount, so clearing the list has to
    // reset the entries too or an old one would still block a strike.
    for (uint32_t k = 0; k < kHitListSize; ++k) words[k] = int32_t(v.Get(mao_HitList[k]));
    return AI_EvalFunc_MATHFindInArray_C(words, int32_t(kHitListSize), int32_t(AI_ObjectToValue(o))) >= 0;
}

bool InFront(OBJ_tdst_GameObject* hero, OBJ_tdst_GameObject* o)
{
    const MATH_tdst_Vector d = FlatTo(hero, o), s = SightOf(hero);
    const float l = Length(d);
    if (!(l > 0.0f)) return true;  // straight above or below: along the sight
    // Above 0.5 means within 60 degrees of a level sight.
    return (d.x * s.x + d.y * s.y) / l > 0.5f;
}

// Skip and Done both go on to the next object, Stop leaves this slot's sweep but lets the next
// slot run, and End finishes the whole procedure.
enum class Next
{
    Skip,
    Stop,
    End,
    Done
};

/// One struck object of a slot's sweep (steps 3.1 to 3.9).
Next StrikeOne(OBJ_tdst_GameObject* hero, Vars& v, uint32_t slot, OBJ_tdst_GameObject* a, AI_tdst_Message& m,
               int32_t strength, bool facing)
{
    if (!a || a == hero || !(AI_EvalFunc_COLGetZoneTag_C(a, 2) & 0x43)) return Next::Skip;
    const bool breakable = IsOfModel(a, kBreakableModelKey);
    if ((slot == 1 && (breakable || IsOfModel(a, kShieldModelKey))) || InHitList(v, a)) return Next::Skip;
    // A breakable that is too hard ends the sweep without being listed, so objects after it are
    // not struck in this frame.
    if (slot == 0 && breakable && Breakable_fni_GetHardness(a) > v.Get(mi_WeaponKind)) return Next::Stop;
    const int32_t count = v.Get(mi_HitCount);
    // After ten listed objects nothing more is struck until the list is cleared.
    if (count >= int32_t(kHitListSize) || count < 0 || (facing && !InFront(hero, a))) return Next::Skip;
    // The object is listed before the hit is delivered, so whatever the answer, later frames of
    // the swing pass over it.
    v.Set(mao_HitList[uint32_t(count)], AI_ObjectToValue(a));
    v.Set(mi_HitCount, count + 1);
    OBJ_tdst_GameObject* fm = FightManager();
    const int32_t kind = Fight_Manager_fni_GetActorKind(fm, a);
    if (kind == 3 && slot == 1) return Next::Stop;
    const int32_t action = v.Get(mi_Action);
    if (kind != 2 && kind != 3 && (action == 506 || action == 507)) v.Set(mb_AirAttack, 1);
    // Only the first object of a swing can raise mb_AttackHit, and only while item flag 128 is on;
    // any later one sets it back to 0.
    if (count == 0 && (AI_EvalFunc_ACTGetItemFlags_C(hero) & 128)) v.Set(mb_AttackHit, v.Get(mb_AttackHit) + 1);
    else v.Set(mb_AttackHit, 0);
    const int32_t ac = Fight_Manager_fni_DispatchActionInteraction(fm, hero, a, 6);
    if (slot == 0 && ac && (action == 500 || action == 502 || action == 503 || action == 506)) m.l_Int2 |= 256;
    const int32_t r = Fight_Manager_fni_DeliverHit(fm, a, m);
    if (strength == 7 && r == 1)
    {
        v.Set(mf_EnemyLostTime, Now());
        if (v.Get(mi_BhvState) == 23) v.Set(mi_PowerCompanionLevel, v.Get(mi_PowerCompanionLevel) + 1);
        else Kaelor_fn_TellCompanion(hero, 344, nullptr);
    }
    const int32_t status = Fight_Manager_fni_GetActorCombatStatus(fm, a);
    // Answers 2 and 4, or status 512 or 128, stop the blow. Answer 3 shows the sparks too, but the
    // strike carries on.
    if (r == 2 || r == 3 || r == 4 || status == 512 || status == 128)
    {
        Sparks(hero, v, slot);
        if (r != 3) return Recoil(hero, v, slot, r), Next::End;
    }
    if (breakable) PlaySound(hero, 0xf006007fu);
    else if (r != 3) PlaySound(hero, 0xf0030040u);
    StrikePulse(1, 0.1f, 140.0f, 140.0f);
    // The second dispatch runs only if the first gave nothing and slot 1 has more than one unit,
    // and the drain depends on its result. The order matters, since the call is skipped when an
    // earlier condition fails.
    if (slot == 1 && v.Get(mi_PowerUnits) > 1 && !ac && Fight_Manager_fni_DispatchActionInteraction(fm, hero, a, 6))
        Drain(hero, v, a);
    return Next::Done;
}

/// The sweep of a slot's hit zone; false when the procedure ends.
bool Sweep(OBJ_tdst_GameObject* hero, Vars& v, OBJ_tdst_GameObject* weapon, uint32_t slot)
{
    const MATH_tdst_Vector from{0, 0, v.GetF(maf_SetupTableB, 0, int32_t(slot))};
    const MATH_tdst_Vector to{0, 0, v.GetF(maf_SetupTableB, 1, int32_t(slot))};
    uint32_t words[kHitListSize] = {};
    const AI_tdst_ObjectArray list{reinterpret_cast<uint8_t*>(words), kHitListSize};
    // The count is limited to the size of words, so the loop can't read past its end.
    const int32_t n = std::min(AI_EvalFunc_COLGetObjectsSweptZone_C(weapon, &list, int32_t(kHitListSize), &from, &to,
                                                                    2, 3, 0, 1),
                               int32_t(kHitListSize));
    if (n <= 0) return true;
    const int32_t state = v.Get(mi_BhvState);
    // In states 5, 7, 8 and 9 objects behind the hero can be struck as well.
    const bool facing = !(state == 5 || state == 7 || state == 8 || state == 9);
    int32_t strength = 0;
    // One message is built for the whole sweep, after it is known that something was met.
    AI_tdst_Message m = HitMessage(hero, v, slot, &strength);
    for (int32_t i = 0; i < n; ++i)
    {
        const Next next = StrikeOne(hero, v, slot, AI_ValueToObject(words[i]), m, strength, facing);
        if (next == Next::Stop) break;
        if (next == Next::End) return false;
    }
    return true;
}

bool OpponentWithin4(OBJ_tdst_GameObject* hero, Vars& v)
{
    OBJ_tdst_GameObject* enemy = v.Object(mo_NearEnemy);
    if (!enemy) return false;
    const float d = Distance(hero, enemy);
    // Squared on both sides: a distance of 3 gives 9 and counts as near, 5 gives 25 and doesn't.
    return d * d <= 16.0f;
}
}  // namespace

void Kaelor_fnv_ProcessWeaponStrikes(OBJ_tdst_GameObject* obj)
{
    Target t(obj, "Kaelor_fnv_ProcessWeaponStrikes");
    if (!t) return;
    g_Refs.Refresh();
    Vars& v = t.V();
    for (uint32_t slot = 0; slot < 3; ++slot)
    {
        OBJ_tdst_GameObject* weapon = v.Object(mao_WeaponObjects[slot]);
        const bool active = v.Get(mab_WeaponActive[slot]) != 0;
        if (!weapon || !active) continue;  // an empty slot is skipped
        Rebound r;
        // A wall can stop the swing only in state 10, before its first hit and with no opponent
        // within 4; otherwise the sweep goes ahead.
        if (v.Get(mi_HitCount) == 0 && v.Get(mi_BhvState) == 10 && !OpponentWithin4(obj, v) &&
            ReboundHit(obj, v, weapon, slot, &r))
            return DoRebound(obj, v, slot, r);
        if (!Sweep(obj, v, weapon, slot)) return;
    }
}
