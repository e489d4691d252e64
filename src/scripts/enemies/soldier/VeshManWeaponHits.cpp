// The soldier's weapon hits: the hurt message it sends (the layout the hurt
// handling reads), the sweep of a weapon through the world, the processing
// of one actor met (a clash against a guarding actor, else the hurt and the
// attack's follow-up), and the per-attack hit list. Hit and sweep lists hold
// object handles: an actor removed mid-attack reads null and is skipped.

#include "scripts/enemies/soldier/VeshManProcs.h"

#include "ai/AIhandles.h"
#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFcoloverlap.h"
#include "ai/functions/AIFcolzones.h"
#include "ai/functions/AIFmath.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFparticles.h"
#include "ai/functions/AIFsound.h"
#include "scripts/enemies/soldier/VeshManCommon.h"
#include "scripts/enemies/soldier/VeshManHurtWord.h"
#include "scripts/enemies/soldier/VeshManVector.h"
#include "scripts/encounters/EncounterAliases.h"
#include "scripts/flow/FLWaliases.h"

using namespace enemy;
using namespace enemy::soldier;

namespace
{
// Carries a weapon's contact from the world sweep to its consequences. The collision check gathers
// objects, filters them one by one and passes the remaining actors on for processing, which sends
// the hurt and then chooses between a clash, a follow-up action or neither. Two handle lists
// prevent repeats: the hit list lasts until it is cleared explicitly, the sweep list is emptied at
// the end of a sweep that met something. In both, 0 marks a free slot, so a search for 0 finds
// where to store the next handle.
constexpr float kNarrowCone = 0.9396926f, kBreakableStrength = 9999.0f, kSparkRadius = 0.1f;
constexpr int32_t kSweepCapacity = 25, kSparkCapacity = 10, kClash = 92;
constexpr int32_t kTagBreakable = 64, kSparkFilterBit = 0x20, kOrdinarySoldierClass = 2;

// The actor statuses that can turn a hit into a clash in VeshMan_fnv_ProcessWeaponHit.
bool Guarding(int32_t status)
{
    return status == 70 || status == 230 || status == 512;
}

// Returns the first matching index, or -1. Called with 0 it finds the first free slot, or reports
// by -1 that the list is full.
int32_t HitIndex(const Vars& v, uint32_t handle)
{
    for (int32_t i = 0; i < int32_t(a_HitList.count); ++i)
        if (uint32_t(v.Get(a_HitList, i)) == handle) return i;
    return -1;
}

int32_t SweepIndex(const Vars& v, uint32_t handle)
{
    for (int32_t i = 0; i < int32_t(a_SweepHits.count); ++i)
        if (v.Get(a_SweepHits, i) == handle) return i;
    return -1;
}

/// The breakable's hurt: strength 9999, attack type 0.
void HurtBreakable(OBJ_tdst_GameObject* self, const Vars& v, OBJ_tdst_GameObject* x)
{
    VeshMan_fnv_SendHurtMessage(self, x, 0, 2, 5, 4, 2, v.Get(i_Rank), kBreakableStrength, &kZero, 0.0f);
}

/// Whether the actor met is spared: another ordinary soldier, or (without
/// the desintegration) a non-enemy with a life total of 10 or more.
bool Spared(OBJ_tdst_GameObject* x, const Vars& v)
{
    // Soldiers of another class are not spared here; they go on to the life test below like any
    // other actor.
    if (IsSoldier(x))
    {
        int32_t cls = 0;
        VeshMan_fni_GetSoldierClass(x, &cls);
        if (cls == kOrdinarySoldierClass) return true;
    }
    OBJ_tdst_GameObject* fm = FightManager();
    // All three conditions must hold: a non-enemy with a total life of 9 can be hit, one with 10
    // is spared, and an enemy is never spared by this test.
    return v.Get(f_DesintegrateOnDeath) == 0.0f && !Fight_Manager_fnb_IsEnemy(fm, v.Get(i_ActorType), x) &&
           Fight_Manager_fni_GetActorTotalLife(fm, x) >= 10;
}

/// Step 3 of the sweep for one object of the list.
void SweepOne(OBJ_tdst_GameObject* self, Vars& v, OBJ_tdst_GameObject* x, float threshold)
{
    if (!x || x == self) return;
    // The direction is flattened so that a height difference does not narrow the cone. An object
    // straight above or below gives a null vector, whose dot product of 0 fails even the wide
    // threshold.
    const Vector to = Unit(Flat(Sub(PosOf(x), v.Get(v_Pos))));
    if (Dot(to, v.Get(v_Sight)) <= threshold) return;
    const uint32_t handle = RefOf(x);
    // Actors already hurt are dropped before the costlier tests, so later sweeps pass over them
    // until the hit list is cleared.
    if (HitIndex(v, handle) >= 0) return;
    const int32_t tag = AI_EvalFunc_COLGetZoneTag_C(x, 2);
    if (tag == 4 || tag == 8) return;
    // A breakable is hurt directly and entered in neither list, so it gets another message
    // whenever a sweep meets it again.
    if (tag == kTagBreakable) return HurtBreakable(self, v, x);
    if (Spared(x, v) || SweepIndex(v, handle) >= 0) return;
    // Processing normally puts the actor in the hit list too. The sweep list matters when that
    // list is full: it still stops a second entry for the same actor within this sweep. If the
    // sweep list is full as well, the hit is reported and processed anyway.
    const int32_t slot = SweepIndex(v, 0u);
    if (slot >= 0) v.Set(a_SweepHits, slot, handle);
    else Report("VeshMan_fnb_CheckWeaponCollision", "Array our of bound");
    VeshMan_fnv_ProcessWeaponHit(self, x);
}

/// Step 4: sparks where the blade touches the world, nothing met.
void SparksOnContact(OBJ_tdst_GameObject* self, const Vars& v, OBJ_tdst_GameObject* weapon, const Vector& offset)
{
    OBJ_tdst_GameObject* generator = v.Object(o_SparkGenerator);
    if (!generator) return;
    const Vector p = Add(PosOf(weapon), AI_EvalFunc_MATHLocalToWorldVector_C(weapon, &offset));
    // The extra filter bit is meant for this one query, so the soldier's own mask is saved and put
    // back straight after it; otherwise later collision tests would run with the bit set.
    const int32_t saved = AI_EvalFunc_COLGetFilterMask_C(self);
    AI_EvalFunc_COLSetFilterMask_C(self, saved | kSparkFilterBit);
    uint32_t words[kSparkCapacity] = {};
    const AI_tdst_ObjectArray list{reinterpret_cast<uint8_t*>(words), uint32_t(kSparkCapacity)};
    int32_t n = AI_EvalFunc_COLGetObjectsInSphere_C(self, &list, &p, kSparkRadius, -1, 0, 0, 2, kSparkCapacity);
    AI_EvalFunc_COLSetFilterMask_C(self, saved);
    n = n < kSparkCapacity ? n : kSparkCapacity;
    OBJ_tdst_GameObject* target = v.Object(o_Target);
    const Vector sight = SightOf(weapon), j{0.0f, 1.0f, 0.0f}, k{0.0f, 0.0f, 1.0f};
    for (int32_t i = 0; i < n; ++i)
    {
        OBJ_tdst_GameObject* o = AI_ValueToObject(words[i]);
        // The soldier, the weapon and the current target make no sparks. Each remaining object
        // adds one source, all at the same point p.
        if (!o || o == self || o == weapon || o == target) continue;
        AI_EvalFunc_SFXParticleAddSource_C(generator, &p, &sight, &j, &k, nullptr);
    }
}

/// The clash: the attack ends with 92, sparks and the hit sound.
void Clash(OBJ_tdst_GameObject* self, OBJ_tdst_GameObject* x)
{
    // Bits 7 to 9 of the item key choose the sound. The weapons are switched off before action 92
    // is requested, and that action in turn keeps VeshMan_fnv_ProcessWeaponHit from starting
    // another clash.
    const int32_t kind = (AI_EvalFunc_ACTGetNextItemKey_C(self) >> 7) & 7;
    VeshMan_fnv_PlayHitSound(self, x, kind);
    VeshMan_fnv_ClearWeaponsActive(self);
    VeshMan_fnv_SetAllWeaponStates(self, 0);
    VeshMan_fnv_EmitClashSparks(self);
    VeshMan_fnv_RequestAction(self, kClash);
    VeshMan_fnv_StampSetSwitch(self);
}
}  // namespace

void VeshMan_fnv_SendHurtMessage(OBJ_tdst_GameObject* soldier, OBJ_tdst_GameObject* target, int32_t a, int32_t b,
                                 int32_t c, int32_t d, int32_t e, int32_t f, float strength,
                                 const MATH_tdst_Vector* vector, float delay)
{
    Target t(soldier, "VeshMan_fnv_SendHurtMessage");
    if (!t || !target) return;
    // Value-initialised, so fields not set below are sent as zero. The vector is read without a
    // test, so callers must pass a valid pointer even when they have no direction to give.
    AI_tdst_Message m{};
    m.ul_Sender = RefOf(soldier);
    m.af_Vector2[0] = vector->x;
    m.af_Vector2[1] = vector->y;
    m.af_Vector2[2] = vector->z;
    m.f_Float1 = strength;
    m.l_Int1 = PackHurt(a, b, c, d, e);
    m.l_Int2 = PackHurtExtra(f);
    m.l_Id = 1;
    if (delay != 0.0f) AI_EvalFunc_MSGSendDelayed_C(target, &m, delay);
    else AI_EvalFunc_MSGSend_C(target, &m);
}

void VeshMan_fni_FilterAttackType(OBJ_tdst_GameObject* soldier, int32_t* out, int32_t type)
{
    Target t(soldier, "VeshMan_fni_FilterAttackType");
    *out = type;
    if (!t) return;
    // Types 3, 4 and 5 need global flag 1; without it they become 0. Other types pass unchanged,
    // as does any type when the soldier's variables cannot be reached.
    if ((type == 3 || type == 4 || type == 5) && !GlobalFlag("VeshMan_fni_FilterAttackType", 1)) *out = 0;
}

void VeshMan_fnv_SendAttackHurt(OBJ_tdst_GameObject* soldier, OBJ_tdst_GameObject* target)
{
    Target t(soldier, "VeshMan_fnv_SendAttackHurt");
    if (!t) return;
    Vars& v = t.V();
    if (v.Get(b_Dead)) Report("VeshMan_fnv_SendAttackHurt", "AI Error: DEAD MAN - Message");
    const int32_t key = v.Get(i_AttackKey), key2 = v.Get(i_AttackKey2);
    int32_t a = 0;
    // The attack is unpacked from two keys. With key 0x530 the type is 3, the bits from 7 up give
    // 2 and those from 10 up give 1; with key2 0x1A, b is 1 and c is 3.
    VeshMan_fni_FilterAttackType(soldier, &a, (key >> 4) & 7);
    const int32_t b = (key2 >> 1) & 3, c = (key2 >> 3) & 7;
    // The mask limits c to 0..7, so 0 is the value reported here. As with the dead soldier above,
    // the report does not hold back the message.
    if (c < 1 || c > 7) Report("VeshMan_fnv_SendAttackHurt", "Invalid Attack Direction", soldier);
    const Vector ones{1.0f, 1.0f, 1.0f};
    VeshMan_fnv_SendHurtMessage(soldier, target, a, b, c, (key >> 7) & 7, (key >> 10) & 3, v.Get(i_Rank),
                                v.Get(f_AttackStrength) * v.Get(f_AttackFactor), &ones, 0.0f);
}

void VeshMan_fnb_CheckWeaponCollision(OBJ_tdst_GameObject* soldier, int32_t* out, OBJ_tdst_GameObject* weapon,
                                      const MATH_tdst_Vector* offset)
{
    *out = 0;
    Target t(soldier, "VeshMan_fnb_CheckWeaponCollision");
    if (!t || !weapon) return;
    Vars& v = t.V();
    // With both bits of 0x30 set, the attack reaches the whole half-space in front of the soldier.
    // Otherwise the target must lie within 20 degrees of the line of sight, whose cosine is
    // 0.9396926.
    const float threshold = (AI_EvalFunc_ACTGetNextItemKey_C(soldier) & 0x30) == 0x30 ? 0.0f : kNarrowCone;
    const Vector from = AI_EvalFunc_COLGetZoneMin_C(weapon, 3), to = AI_EvalFunc_COLGetZoneMax_C(weapon, 3);
    uint32_t words[kSweepCapacity] = {};
    const AI_tdst_ObjectArray list{reinterpret_cast<uint8_t*>(words), uint32_t(kSweepCapacity)};
    int32_t n = AI_EvalFunc_COLGetObjectsSweptZone_C(weapon, &list, kSweepCapacity, &from, &to, 2, 3, 0, 1);
    // The count is capped so that the loop cannot run past the local buffer.
    n = n < kSweepCapacity ? n : kSweepCapacity;
    if (n <= 0)
    {
        SparksOnContact(soldier, v, weapon, *offset);
        return;
    }
    for (int32_t i = 0; i < n; ++i) SweepOne(soldier, v, AI_ValueToObject(words[i]), threshold);
    // Must follow the loop: handles left behind would make the next sweep skip those actors and
    // would use up slots. The result of 1 means that the sweep met objects, even if all of them
    // were filtered out.
    VeshMan_fnv_ClearSweepHits(soldier);
    *out = 1;
}

void VeshMan_fnv_ProcessWeaponHit(OBJ_tdst_GameObject* soldier, OBJ_tdst_GameObject* actor)
{
    Target t(soldier, "VeshMan_fnv_ProcessWeaponHit");
    if (!t || !actor) return;
    Vars& v = t.V();
    OBJ_tdst_GameObject* fm = FightManager();
    Fight_Manager_fnv_NoteHeroHit(fm, actor);
    const uint32_t handle = RefOf(actor);
    // Only the first contact sends the hurt, but a known actor still goes on to the clash and
    // follow-up tests. When the list is full the hurt goes out unrecorded, so a later contact
    // sends it again.
    if (HitIndex(v, handle) < 0)
    {
        const int32_t slot = HitIndex(v, 0u);
        if (slot >= 0) v.Set(a_HitList, slot, int32_t(handle));
        else Report("VeshMan_fnv_ProcessWeaponHit", "ZDE history is out of bound. Need to use a bigger array");
        VeshMan_fnv_SendAttackHurt(soldier, actor);
    }
    if (!v.Get(b_HitEveryone) && !Fight_Manager_fnb_IsEnemy(fm, v.Get(i_ActorType), actor)) return;
    const int32_t status = Fight_Manager_fni_GetActorAttackStatus(fm, actor);
    v.Set(i_AttackerStates, 0, status);
    const bool inClash = AI_EvalFunc_ACTGetAction_C(soldier) == kClash;
    // The hurt has been sent by now, so a guarding actor receives it as well. A clash needs bits
    // 10 and 11 of the item key to be 0 and the soldier not to be in the clash action already.
    if (!inClash && Guarding(status) && !(AI_EvalFunc_ACTGetNextItemKey_C(soldier) & 0xc00)) return Clash(soldier, actor);
    AI_EvalFunc_SNDPlay_C(soldier, 2, int32_t(0xf0030040u));
    int32_t followUp = -1;
    VeshMan_fni_GetAttackFollowUp(soldier, &followUp, v.Get(i_Behavior) & 0xffff);
    // Without a follow-up the weapons stay active and the current action runs on.
    if (followUp == -1) return;
    VeshMan_fnv_ClearWeaponsActive(soldier);
    VeshMan_fnv_RequestAction(soldier, followUp);
}

void VeshMan_fni_GetAttackFollowUp(OBJ_tdst_GameObject* soldier, int32_t* out, int32_t id)
{
    *out = -1;
    Target t(soldier, "VeshMan_fni_GetAttackFollowUp");
    if (!t) return;
    const Vars& v = t.V();
    // Ids of the second action set lie 150 above the first, so both share one table: 180 is looked
    // up as 30. The first match decides, and a stored value below 1 counts as no follow-up.
    if (v.Get(b_SecondActionSet)) id -= 150;
    for (int32_t i = 0; i < int32_t(ai_AttackActions.count); ++i)
        if (v.Get(ai_AttackActions, i) == id)
        {
            const int32_t r = v.Get(a_AttackFollowUps, i);
            *out = r < 1 ? -1 : r;
            return;
        }
}

void VeshMan_fnv_ClearHitList(OBJ_tdst_GameObject* soldier)
{
    Target t(soldier, "VeshMan_fnv_ClearHitList");
    if (!t) return;
    // Frees all slots, after which the same actors can be hurt again. Call it between attacks, not
    // during one.
    for (int32_t i = 0; i < int32_t(a_HitList.count); ++i) t.V().Set(a_HitList, i, 0);
}

void VeshMan_fnv_ClearSweepHits(OBJ_tdst_GameObject* soldier)
{
    Target t(soldier, "VeshMan_fnv_ClearSweepHits");
    if (!t) return;
    for (int32_t i = 0; i < int32_t(a_SweepHits.count); ++i) t.V().Set(a_SweepHits, i, 0u);
}

void VeshMan_fnv_PlayHitSound(OBJ_tdst_GameObject* soldier, OBJ_tdst_GameObject* attacker, int32_t kind)
{
    if (!soldier) return;
    // A null attacker counts as not being the companion. Kinds other than 0, 2 and 3 keep the
    // default event, and the sound is played on the soldier in either case.
    const bool companion = attacker && attacker == AI2C_RefToObject(2);
    uint32_t event = companion ? 0xf0120015u : 0xf0030024u;
    if (kind == 0) event = companion ? 0xf0120014u : 0xf0030024u;
    else if (kind == 2) event = companion ? 0xf0120016u : 0xf0030025u;
    else if (kind == 3) event = companion ? 0xf0120014u : 0xf0030041u;
    AI_EvalFunc_SNDPlay_C(soldier, 2, int32_t(event));
}
