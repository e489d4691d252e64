// The soldier's registered actions: the table of entry words (bits 0-15 the
// action id in first-set numbers, 16-23 a group byte, 24-31 the class byte
// 0x08, 0x04 or 0x02), its lookup, the predicates that sort ids into the
// sets the decisions test, and the getters of one action each. While the
// second action set is in use, the predicates read an id of 150 or more as
// id - 150.

#include "scripts/enemies/soldier/VeshManProcs.h"

#include "ai/functions/AIFaction.h"
#include "scripts/enemies/soldier/VeshManCommon.h"

using namespace enemy;
using namespace enemy::soldier;

namespace
{
// kTableSize bounds both registration and lookup, so it must not exceed the length of
// ai_RegisteredActions. kSecondSet is the shift between the sets: with b_SecondActionSet at 1, id
// 173 is read as 23.
constexpr int32_t kTableSize = 220, kAttackSlots = 10, kIdleSlots = 3, kSecondSet = 150;

int32_t FirstSet(const Vars& v, int32_t id)
{
    // An id below 150 passes unchanged even in the second set, so 113 stays 113, while 150 becomes
    // 0.
    return v.Get(b_SecondActionSet) == 1 && id >= kSecondSet ? id - kSecondSet : id;
}

bool OneOf(int32_t id, std::initializer_list<int32_t> set)
{
    for (int32_t x : set)
        if (x == id) return true;
    return false;
}

/// Index of the id among the attack slots, -1 when absent.
int32_t AttackSlot(const Vars& v, int32_t id)
{
    // All ten slots are compared, whatever i_AttackCount says. A slot holding 0 would match id 0,
    // which is why VeshMan_fnb_IsAttackAction rules out 0 first.
    for (int32_t i = 0; i < kAttackSlots; ++i)
        if (v.Get(ai_AttackActions, i) == id) return i;
    return -1;
}

/// The entry of the id in the running soldier's table, -1 (reported) when none.
int32_t Lookup(const char* caller, Vars& v, int32_t id)
{
    const int32_t count = v.Get(i_RegisteredActionCount);
    // The stored count is clamped before it bounds the loop: -5 reads nothing and 300 reads 220
    // entries.
    const int32_t n = count < 0 ? 0 : count > kTableSize ? kTableSize : count;
    for (int32_t i = 0; i < n; ++i)
    {
        const int32_t entry = v.Get(ai_RegisteredActions, i);
        // Both sides are cut to 16 bits, so a whole entry may be passed as the id. The first match
        // wins: a later entry with the same id is never returned.
        if ((entry & 0xffff) == (id & 0xffff)) return entry;
    }
    Report(caller, "Action was not registered as a valid action");
    return -1;
}

// The id is looked up as given, without FirstSet, and -1 is written first so that a failed Target
// leaves a defined answer.
void Getter(OBJ_tdst_GameObject* soldier, int32_t* out, int32_t id, const char* name)
{
    *out = -1;
    Target t(soldier, name);
    if (t) *out = Lookup(name, t.V(), id);
}
}  // namespace

void VeshMan_fnv_RegisterAction(OBJ_tdst_GameObject* soldier, int32_t entry)
{
    Target t(soldier, "VeshMan_fnv_RegisterAction");
    if (!t) return;
    const int32_t count = t.V().Get(i_RegisteredActionCount);
    // The count is also the next free index: at 219 the last slot is filled, and at 220 or below 0
    // nothing is written. Duplicates are not looked for.
    if (count >= kTableSize || count < 0)
    {
        Report("VeshMan_fnv_RegisterAction", "Array is full");
        return;
    }
    t.V().Set(ai_RegisteredActions, count, entry);
    t.V().Set(i_RegisteredActionCount, count + 1);
}

void VeshMan_fni_GetRegisteredAction(OBJ_tdst_GameObject* soldier, int32_t* out, int32_t id)
{
    Getter(soldier, out, id, "VeshMan_fni_GetRegisteredAction");
}

void VeshMan_fnb_IsAttackAction(OBJ_tdst_GameObject* soldier, int32_t* out, int32_t id)
{
    *out = 0;
    Target t(soldier, "VeshMan_fnb_IsAttackAction");
    if (!t) return;
    // In the second set id 150 becomes 0 here, so it is refused as an attack and accepted by
    // VeshMan_fnb_IsIdleAction.
    const int32_t a = FirstSet(t.V(), id);
    *out = a != 0 && AttackSlot(t.V(), a) >= 0;
}

int32_t VeshMan_fni_FindAttackWithTarget(OBJ_tdst_GameObject* soldier, int32_t id)
{
    Target t(soldier, "VeshMan_fni_FindAttackWithTarget");
    if (!t) return -1;
    // The slots are compared with the raw id, without the set shift. The slot is returned even
    // when the missing target is reported.
    const int32_t i = AttackSlot(t.V(), id);
    if (i >= 0 && !t.V().Object(o_Target))
        Report("VeshMan_fni_FindAttackWithTarget", "AI Error: Attack Wanted in a BAD behavior. See an engineer");
    return i;
}

int32_t VeshMan_fni_FindAttackNotWanted(OBJ_tdst_GameObject* soldier, int32_t id)
{
    Target t(soldier, "VeshMan_fni_FindAttackNotWanted");
    if (!t) return -1;
    const int32_t i = AttackSlot(t.V(), id);
    if (i >= 0) Report("VeshMan_fni_FindAttackNotWanted", "AI Error: Attack Wanted in a BAD behavior. See an engineer");
    return i;
}

void VeshMan_fnb_IsIdleAction(OBJ_tdst_GameObject* soldier, int32_t* out, int32_t id)
{
    *out = 0;
    Target t(soldier, "VeshMan_fnb_IsIdleAction");
    if (!t) return;
    const int32_t a = FirstSet(t.V(), id);
    // Id 0 is idle whatever the slots hold; the loop then ends before its first pass.
    bool idle = a == 0;
    for (int32_t i = 0; i < kIdleSlots && !idle; ++i) idle = t.V().Get(ai_IdleActions, i) == a;
    *out = idle;
}

void VeshMan_fnb_IsHitReaction(OBJ_tdst_GameObject* soldier, int32_t* out, int32_t id)
{
    *out = 0;
    Target t(soldier, "VeshMan_fnb_IsHitReaction");
    if (t) *out = OneOf(FirstSet(t.V(), id), {23, 24, 27, 28});
}

void VeshMan_fnb_IsHeldReaction(OBJ_tdst_GameObject* soldier, int32_t* out, int32_t id)
{
    *out = 0;
    Target t(soldier, "VeshMan_fnb_IsHeldReaction");
    if (t) *out = OneOf(FirstSet(t.V(), id), {25, 46, 84, 96, 122});
}

// Only current is shifted; id must come in first-set numbers. In the second set, current 175
// matches id 25, while 113 becomes -37.
void VeshMan_fnb_IsCurrentAction(OBJ_tdst_GameObject* soldier, int32_t* out, int32_t current, int32_t id)
{
    *out = 0;
    Target t(soldier, "VeshMan_fnb_IsCurrentAction");
    if (!t) return;
    // The set-switch actions play unshifted: in the second set they match no id.
    const bool shifted = t.V().Get(b_SecondActionSet) == 1 && (current == 113 || current == 114 || current >= kSecondSet);
    *out = (shifted ? current - kSecondSet : current) == id;
}

void VeshMan_fni_GetAction4(OBJ_tdst_GameObject* soldier, int32_t* out)
{
    Getter(soldier, out, 4, "VeshMan_fni_GetAction4");
}

void VeshMan_fni_GetAction7(OBJ_tdst_GameObject* soldier, int32_t* out)
{
    Getter(soldier, out, 7, "VeshMan_fni_GetAction7");
}

void VeshMan_fni_GetAction41(OBJ_tdst_GameObject* soldier, int32_t* out)
{
    Getter(soldier, out, 41, "VeshMan_fni_GetAction41");
}

void VeshMan_fni_GetAction50(OBJ_tdst_GameObject* soldier, int32_t* out)
{
    Getter(soldier, out, 50, "VeshMan_fni_GetAction50");
}

void VeshMan_fni_GetAction51(OBJ_tdst_GameObject* soldier, int32_t* out)
{
    Getter(soldier, out, 51, "VeshMan_fni_GetAction51");
}

void VeshMan_fni_GetAction94(OBJ_tdst_GameObject* soldier, int32_t* out)
{
    Getter(soldier, out, 94, "VeshMan_fni_GetAction94");
}

void VeshMan_fni_GetAction39(OBJ_tdst_GameObject* soldier, int32_t* out)
{
    *out = -1;
    Target t(soldier, "VeshMan_fni_GetAction39");
    // Without bit 0x2000 the answer stays -1 and f_SetSwitchDelay keeps its value; with it the
    // delay is zeroed even if the lookup fails.
    if (!t || !(t.V().Get(i_StateFlags) & 0x2000)) return;
    *out = Lookup("VeshMan_fni_GetAction39", t.V(), 39);
    t.V().Set(f_SetSwitchDelay, 0.0f);
}

void VeshMan_fni_GetKnockAction(OBJ_tdst_GameObject* soldier, int32_t* out)
{
    *out = -1;
    Target t(soldier, "VeshMan_fni_GetKnockAction");
    if (!t) return;
    Vars& v = t.V();
    int32_t id;
    // Kind 1 is what the rows for codes 89, 124 and 125 store in VeshMan_fni_ChangeBehavior.
    if (v.Get(i_ReactionKind) == 1)
        id = v.Get(f_DesintegrateOnDeath) > 0.0f ? 121 : 125;
    else
    {
        const MATH_tdst_Vector s = v.Get(v_Sight), d = v.Get(v_DirFromTarget);
        // Sight (1, 0, 0) with direction (-1, 0, 0) gives -1 and so 25; a right angle gives 0 and
        // so 120.
        id = s.x * d.x + s.y * d.y + s.z * d.z < 0.0f ? 25 : 120;
    }
    *out = Lookup("VeshMan_fni_GetKnockAction", v, id);
}
