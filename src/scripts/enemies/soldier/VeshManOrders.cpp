// The soldier's combat-order queue (five messages of id 2048, value 3 the
// order kind), the scan of the allies touching its zone 2, and the hold
// track that keeps it still after an order until its wake time.

#include "scripts/enemies/soldier/VeshManProcs.h"

#include "ai/AIcompiled.h"
#include "ai/AIstack.h"
#include "ai/AIstruct.h"
#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFcoloverlap.h"
#include "ai/functions/AIFdynrecord.h"
#include "ai/functions/AIFobjectarray.h"
#include "ai/functions/AIFtime.h"
#include "scripts/enemies/soldier/VeshManCommon.h"
#include "scripts/encounters/EncounterAliases.h"

using namespace enemy;
using namespace enemy::soldier;

namespace
{
constexpr int32_t kQueue = 5, kAllies = 20, kZone = 2;
constexpr float kFallLimit = 7.0f;
}  // namespace

// An order first tries to replace a queued one and takes a free entry only if that fails. An entry
// is free when its l_Id is 0, and the entries are searched from 0 up, so a freed entry in the
// middle is filled before later ones.
void VeshMan_fnv_PostCombatOrder(OBJ_tdst_GameObject* soldier, const AI_tdst_Message* order)
{
    const char* const name = "VeshMan_fnv_PostCombatOrder";
    Target t(soldier, name);
    if (!t || !order) return;
    Vars& v = t.V();
    if (order->l_Id != msg::kCombatOrder) Report(name, "Invalid use of the Combat Order message");
    // This only reports. A full queue can still take the order through the replacement below,
    // which needs no free entry.
    if (v.Get(i_OrderCount) > 4) Report(name, "No more place for message");
    int32_t replaced = 0;
    VeshMan_fnb_ReplaceCombatOrder(soldier, &replaced, order);
    // An order of id 0 must not be stored: its entry would still look free while the count went
    // up.
    if (replaced || order->l_Id == 0) return;
    // A full queue keeps its count: nothing was stored.
    for (int32_t i = 0; i < kQueue; ++i)
    {
        AI_tdst_Message* entry = v.Message(a_CombatOrders, i);
        if (entry->l_Id != 0) continue;
        *entry = *order;
        // Count and new-order flag change only for an added order; a replacement leaves both as
        // they were.
        v.Set(i_OrderCount, v.Get(i_OrderCount) + 1);
        v.Set(i_NewOrder, 1);
        return;
    }
}

// The first entry with the same id and a kind from 1 to 5 decides, and the new order's kind plays
// no part. With queued kinds 3, 1 entry 0 is overwritten; with 1, 3 the search ends at entry 0,
// out stays 0 and the caller looks for a free entry.
void VeshMan_fnb_ReplaceCombatOrder(OBJ_tdst_GameObject* soldier, int32_t* out, const AI_tdst_Message* order)
{
    *out = 0;
    Target t(soldier, "VeshMan_fnb_ReplaceCombatOrder");
    if (!t || !order || t.V().Get(i_OrderCount) == 0) return;
    for (int32_t i = 0; i < kQueue; ++i)
    {
        AI_tdst_Message* entry = t.V().Message(a_CombatOrders, i);
        if (entry->l_Id != order->l_Id) continue;
        // A kind-1 order is never replaced; kinds 2 to 5 are.
        if (entry->l_Int1 == 1) return;
        if (entry->l_Int1 < 2 || entry->l_Int1 > 5) continue;
        *entry = *order;
        *out = 1;
        return;
    }
}

void VeshMan_fnv_ScanAllies(OBJ_tdst_GameObject* soldier)
{
    const char* const name = "VeshMan_fnv_ScanAllies";
    Target t(soldier, name);
    if (!t) return;
    Vars& v = t.V();
    v.Set(b_AllyOverlap, 0);
    const int32_t before = v.Get(i_AllyCount);
    // Uses the previous scan's count, so it must run before i_AllyCount is rewritten below.
    for (int32_t i = 0; i < (before < 0 ? 0 : before > kAllies ? kAllies : before); ++i) v.Set(a_Allies, i, 0u);
    // The query gets the soldier's own a_Allies storage to fill, and the loop below reads the
    // references back from there.
    const AI_tdst_ObjectArray allies{v.First(a_Allies), uint32_t(kAllies)};
    const int32_t mask = v.Get(i_ActorType) == 1 ? 2 : 1;
    int32_t n = AI_EvalFunc_COLGetCollidingObjectsZone_C(soldier, &allies, kZone, mask, 0, 1);
    n = n < 0 ? 0 : n > kAllies ? kAllies : n;
    v.Set(i_AllyCount, n);
    // Exactly 20 is reported too: after the clamp it cannot be told from a larger number.
    if (n >= kAllies) Report(name, "Communication Stack is too small for the current number of allied");
    const MATH_tdst_Vector here = v.Get(v_Pos);
    const float now = Now();
    int32_t overlapping = 0;
    for (int32_t i = 0; i < n; ++i)
    {
        v.Set(a_AllyFlags, i, 1);
        v.Set(f_AllyTimes, i, now);
        const MATH_tdst_Vector at = PosOf(AI2C_RefToObject(v.Get(a_Allies, i)));
        if (AI2C_VectorsEqual(&at, &here)) ++overlapping;
    }
    if (overlapping > 0) v.Set(b_AllyOverlap, 1);
}

int VeshMan_Trk_Hold()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Vars v = CurrentVars();
    if (!v.Valid()) return AI_Cl_CompiledDone;
    const MATH_tdst_Vector still{0.0f, 0.0f, 0.0f};
    AI_EvalFunc_DYNSetSpeed_C(self, &still);
    // Tested before the wake time, so a soldier still waiting for its order can die here.
    if (AI_EvalFunc_TIMEElapsed_C(v.Get(f_LastGroundTime), kFallLimit))
    {
        // A fall that never lands.
        DieInTheAir(self, v, "VeshMan_Trk_Hold");
        return AI_Cl_CompiledDone;
    }
    if (Now() < v.Get(f_WakeTime)) return AI_Cl_CompiledDone;
    // At 0 the wake time no longer holds back later runs, and bit 0x2 alone decides whether an
    // order is applied.
    v.Set(f_WakeTime, 0.0f);
    if (v.Get(i_StateFlags) & 0x2) VeshMan_fnv_ApplyCombatOrder(self);
    return AI_Cl_CompiledDone;
}
