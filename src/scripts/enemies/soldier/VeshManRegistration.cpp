// The soldier's action registration at its start, its attack history (11
// entries of two columns: the attack id, -1 free, and a count), its block
// start and the defence help an encounter manager asks of it.

#include "scripts/enemies/soldier/VeshManProcs.h"

#include "scripts/enemies/soldier/VeshManCommon.h"

using namespace enemy;
using namespace enemy::soldier;

namespace
{
// Registers the soldier's actions and starts its block or a helping attack. An entry is one 32-bit
// word: the low 16 bits are the action id requested later, the top byte becomes the entry flags.
// Registration runs in a set order and fills the attack history on its way. The block and the help
// each look up an entry, change behaviour, request the id and turn to the target; the block also
// resets the times the guard rhythm compares with the clock.
constexpr int32_t kHistoryEntries = 11, kAttackSlots = 10, kIdleSlots = 3, kForce = int32_t(0x80000000u);

constexpr int32_t kFirstFixed[] = {0x08000000, 0x08020001, 0x08020003};
constexpr int32_t kAfterIdles[] = {0x0408005e, 0x02020012, 0x02020013, 0x02020014, 0x02020015,
                                   0x0804001e, 0x0404003a, 0x0404003b, 0x0404003c};
constexpr int32_t kAfterAttacks[] = {
    0x02080018, 0x02080017, 0x0208001b, 0x0208001c, 0x0208007e, 0x02040019, 0x02040078, 0x02040079, 0x0204007a,
    0x0204002e, 0x08080054, 0x08080060, 0x02080057, 0x08080058, 0x02080059, 0x0208007c, 0x0208007d, 0x0208005f,
    0x0208004a, 0x0208004c, 0x0408002b, 0x0408005b, 0x04080061, 0x0408002a, 0x0408002c, 0x04080029, 0x0408005a,
    0x0808003f, 0x04080027, 0x02040032, 0x02040033, 0x0202004e, 0x0202004f, 0x02020051, 0x08000050, 0x08040007,
    0x08040004, 0x08040080, 0x02080082, 0x04040022, 0x02040071, 0x02040072};
// The sum is 3 + 9 + 42, so adding or dropping an entry stops the build until this number follows.
static_assert(std::size(kFirstFixed) + std::size(kAfterIdles) + std::size(kAfterAttacks) == 54);

/// The behaviour of the entry starts; its class byte becomes the entry flags.
void StartEntry(OBJ_tdst_GameObject* soldier, Vars& v, int32_t entry)
{
    int32_t taken = 0;
    VeshMan_fni_ChangeBehavior(soldier, &taken, entry);
    v.Set(i_ActionEntryFlags, int32_t(uint32_t(entry) & 0xff000000u));
}
}  // namespace

void VeshMan_fnv_RegisterActions(OBJ_tdst_GameObject* soldier)
{
    Target t(soldier, "VeshMan_fnv_RegisterActions");
    if (!t) return;
    for (int32_t e : kFirstFixed) VeshMan_fnv_RegisterAction(soldier, e);
    for (int32_t i = 0; i < kIdleSlots; ++i)
    {
        const int32_t idle = t.V().Get(ai_IdleActions, i);
        // An unused idle slot holds -1, while an unused attack slot holds 0. Idle 5 is registered
        // as 0x08000005.
        if (idle != -1) VeshMan_fnv_RegisterAction(soldier, idle + 0x08000000);
    }
    for (int32_t e : kAfterIdles) VeshMan_fnv_RegisterAction(soldier, e);
    // Must precede the attack loop, which fills entries marked -1; after it, 11 free entries are
    // enough for the 10 slots.
    VeshMan_fnv_ClearAttackHistory(soldier);
    for (int32_t i = 0; i < kAttackSlots; ++i)
    {
        const int32_t attack = t.V().Get(ai_AttackActions, i);
        if (attack == 0) continue;
        VeshMan_fnv_AddAttackHistory(soldier, attack);
        VeshMan_fnv_RegisterAction(soldier, attack + 0x04040000);
    }
    for (int32_t e : kAfterAttacks) VeshMan_fnv_RegisterAction(soldier, e);
}

void VeshMan_fnv_ClearAttackHistory(OBJ_tdst_GameObject* soldier)
{
    Target t(soldier, "VeshMan_fnv_ClearAttackHistory");
    if (!t) return;
    for (int32_t e = 0; e < kHistoryEntries; ++e)
    {
        t.V().Set(a_AttackHistory, 0, e, -1);
        t.V().Set(a_AttackHistory, 1, e, 0);
    }
}

// Takes the first free entry without looking for duplicates, so an id added twice fills two. The
// count column is not written.
void VeshMan_fnv_AddAttackHistory(OBJ_tdst_GameObject* soldier, int32_t action)
{
    const char* const name = "VeshMan_fnv_AddAttackHistory";
    Target t(soldier, name);
    if (!t || action == 0) return;
    Vars& v = t.V();
    bool placed = false;
    for (int32_t e = 0; e < kHistoryEntries && !placed; ++e)
    {
        if (v.Get(a_AttackHistory, 0, e) != -1) continue;
        v.Set(a_AttackHistory, 0, e, action);
        v.Set(i_AttackCount, v.Get(i_AttackCount) + 1);
        placed = true;
    }
    // Counting from 0, the eleventh id is stored and still reported, as the count reaches 11. A
    // twelfth finds no room and gets both reports.
    if (v.Get(i_AttackCount) > 10) Report(name, "Attack History array is Too Small");
    if (!placed) Report(name, "Missing some space to fill the attack history");
}

void VeshMan_fnv_StartBlock(OBJ_tdst_GameObject* soldier)
{
    const char* const name = "VeshMan_fnv_StartBlock";
    Target t(soldier, name);
    if (!t) return;
    Vars& v = t.V();
    const float now = Now();
    v.Set(b_GuardReady, 1);
    // Makes GuardRule see the recovery as over: at time 100 with a recovery of 2 it stores 98, and
    // 100 - 98 is not below 2.
    v.Set(f_LastHitTime, now - v.Get(f_HitRecoverTime));
    // Until f_BlockCooldown has passed, GuardRule now keeps the guard ready unless an earlier rule
    // decides.
    v.Set(f_LastBlockTime, now);
    v.Set(i_BlockStreak, v.Get(i_BlockStreak) + 1);
    v.Set(i_EnemyHitCount, 0);
    VeshMan_fnv_DueGuardRoll(soldier);
    int32_t entry = -1;
    VeshMan_fni_GetBlockEntry(soldier, &entry);
    if (entry == -1) Report(name, "AI Error: Unable To Block");
    if (!v.Object(o_Target)) Report(name, "AI Error: No Target Available To Block. Why?");
    // Left until here so that both problems can be reported. A missing target alone does not stop
    // the block, since the sight is then simply kept.
    if (entry == -1) return;
    int32_t taken = 0;
    VeshMan_fni_ChangeBehavior(soldier, &taken, entry);
    v.Set(i_ActionEntryFlags, 0x04000000);
    // The direction's action id is requested, forced; a missing entry asks
    // for -1, which plays nothing.
    int32_t direction = -1;
    VeshMan_fni_GetBlockDirectionEntry(soldier, &direction, v.Get(i_HurtDirection));
    // Entry 0x0404003a is sent as 0x8000003a. The top bit makes the request refresh the animation
    // ratio even if the same action is playing.
    VeshMan_fnv_RequestAction(soldier, direction == -1 ? -1 : (direction & 0xffff) | kForce);
    VeshMan_fnv_SetSight(soldier, v.Object(o_Target), 1.0f, 0);
}

void VeshMan_fni_GetBlockEntry(OBJ_tdst_GameObject* soldier, int32_t* out)
{
    VeshMan_fni_GetRegisteredAction(soldier, out, 30);
}

void VeshMan_fni_GetBlockDirectionEntry(OBJ_tdst_GameObject* soldier, int32_t* out, int32_t direction)
{
    *out = -1;
    Target t(soldier, "VeshMan_fni_GetBlockDirectionEntry");
    if (!t) return;
    if (t.V().Get(f_BlockBase) <= 0.0f)
        Report("VeshMan_fni_GetBlockDirectionEntry",
               "AI Error: Shouldn't select a Block Direction when the actor CANNOT Block");
    // Reached even after the report above, which does not stop the lookup. Any direction other
    // than 1 or 2 gets action 60.
    VeshMan_fni_GetRegisteredAction(soldier, out, direction == 1 ? 59 : direction == 2 ? 58 : 60);
}

void VeshMan_fnv_HelpDefend(OBJ_tdst_GameObject* soldier, int32_t flags)
{
    Target t(soldier, "VeshMan_fnv_HelpDefend");
    if (!t) return;
    Vars& v = t.V();
    int32_t entry = -1;
    VeshMan_fni_ChooseAttack(soldier, &entry, v.Get(i_Behavior), 0, flags);
    if (entry == -1)
    {
        Report("VeshMan_fnv_HelpDefend", "AI Anim Error: Actor cannot be of any help for this defense");
        return;
    }
    // Only reached with a valid entry; otherwise b_OrderedAttackRunning keeps its value.
    StartEntry(soldier, v, entry);
    VeshMan_fnv_RequestAction(soldier, entry & 0xffff);
    VeshMan_fnv_SetSight(soldier, v.Object(o_Target), 1.0f, 0);
    v.Set(b_OrderedAttackRunning, 1);
}

void VeshMan_fnv_AddCounterRollStep(OBJ_tdst_GameObject* soldier)
{
    Target t(soldier, "VeshMan_fnv_AddCounterRollStep");
    if (t) t.V().Set(f_CounterRoll, t.V().Get(f_CounterRoll) + t.V().Get(f_CounterRollStep));
}

// Makes the next roll due by moving the last one back a period: a roll at 10 with period 3 becomes
// 7, so the gap is at least 3 from time 10 on.
void VeshMan_fnv_DueGuardRoll(OBJ_tdst_GameObject* soldier)
{
    Target t(soldier, "VeshMan_fnv_DueGuardRoll");
    if (t) t.V().Set(f_GuardRollTime, t.V().Get(f_GuardRollTime) - t.V().Get(f_GuardRollPeriod));
}
