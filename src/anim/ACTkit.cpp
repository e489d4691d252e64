// Reference counting and freeing of action kits, actions, bone maps and groups.

#include "anim/ACTkit.h"

#include <algorithm>

#include "anim/EVEtrack.h"
#include "base/memory/Allocator.h"
#include "sdk/BIGfiles/LOAding/LOAyield.h"
#include "engine/OBJects/OBJgameobject.h"
#include "sdk/BIGfiles/LOAding/LOAresolve.h"

#include "sdk/BIGfiles/BIGopen.h"
#include "sdk/ERRors/ERRlog.h"

#include <cstdio>
#include <cstring>
#include <unordered_map>

namespace
{
// The loader shares records by file position whatever reader asked for them,
// so a file naming one key as two kinds of content would hand one reader's
// record to the other. The records these readers build are remembered by
// kind, and what an action holds is checked against it before it is counted.
std::unordered_map<const void*, ACT_tde_RecordKind>& Kinds()
{
    // Built on first use, so registering works whatever the order of static initialisation. Keys
    // are addresses: an entry must go when its record is freed, or a new record at the same
    // address would inherit the old kind.
    static std::unordered_map<const void*, ACT_tde_RecordKind> s_Kinds;
    return s_Kinds;
}

ACT_tde_RecordKind KindOf(const void* record)
{
    // Uses find rather than indexing, so asking about an unknown record adds no entry.
    auto it = Kinds().find(record);
    return it == Kinds().end() ? ACT_C_Record_Other : it->second;
}

// Drops what an item holds that is not of its kind; true when something was dropped.
bool DropStrangers(ACT_tdst_Action* action)
{
    bool dropped = false;
    for (uint32_t i = 0; action && i < action->uc_NbItems; i++)
    {
        ACT_tdst_ActionItem* item = &action->pst_Items[i];
        // Track lists are not registered by these readers, so a genuine one reads as Other; a
        // registered kind means the pointer leads to a kit, action, bone map or group.
        for (EVE_tdst_TrackListData*& list : item->apst_TrackList)
            if (list && KindOf(list) != ACT_C_Record_Other) list = nullptr, dropped = true;
        // The pointer is cleared without a release, since no reference has been counted through it
        // yet.
        if (item->pst_BoneMap && KindOf(item->pst_BoneMap) != ACT_C_Record_BoneMap) item->pst_BoneMap = nullptr, dropped = true;
    }
    return dropped;
}

[[noreturn]] void MixedKinds()
{
    char detail[BIG_C_PathSize + 8];
    std::snprintf(detail, sizeof(detail), "%s", BIG_gst.asz_Path);
    ERR_ReportFatal(0, __FILE__, __LINE__, "0", "Action content names one key as two kinds of content", detail, 1);
}

void* Alloc(size_t size)
{
    // Callers rely on the zeroing: a new group starts with no table, no capacity and a count of 0.
    void* block = MEM_GetDefaultAllocator()->MallocOrThrow(uint32_t(size));
    std::memset(block, 0, size);
    return block;
}

void Yield(bool log, const char* step)
{
    if (log) cLoader::Yield(step, 0, 0);
}

void FreeTransitions(ACT_tdst_TransitionTable* table)
{
    if (!table) return;
    // Each entry owns its own value, so values go first, then the entries, then the table.
    for (uint32_t e = 0; e < table->ul_Count; e++) MEM_Free(table->pst_Entries[e].pst_Value);
    if (table->pst_Entries) MEM_Free(table->pst_Entries);
    MEM_Free(table);
}
}  // namespace

void ACT_RegisterRecord(const void* record, ACT_tde_RecordKind kind)
{
    if (record) Kinds()[record] = kind;
}

void ACT_ForgetRecord(const void* record)
{
    Kinds().erase(record);
}

ACT_tde_RecordKind ACT_GetRecordKind(const void* record) { return KindOf(record); }

void ANI_ReleaseBoneMap(ANI_tdst_BoneMap* map)
{
    if (!map) return;
    // Tested before decrementing because the count is unsigned: 0 would wrap to 65535. A count of
    // 0 or 1 goes on to free the map.
    if (map->uw_NbRefs > 1)
    {
        map->uw_NbRefs--;
        return;
    }
    // The loader's entry and the recorded kind are dropped before the memory, as the allocator may
    // hand out this address again.
    LOA_UnregisterAddress(map);
    ACT_ForgetRecord(map);
    MEM_Free(map);
}

void ACT_AddRefAction(ACT_tdst_Action* action)
{
    if (!action) return;
    // Strangers are dropped before the counting below, which would otherwise write a reference
    // count into a record of another type. Only actions registered as such are checked.
    bool mixed = KindOf(action) == ACT_C_Record_Action && DropStrangers(action);
    action->w_NbRefs++;
    for (uint32_t i = 0; i < action->uc_NbItems; i++)
    {
        ACT_tdst_ActionItem* item = &action->pst_Items[i];
        for (EVE_tdst_TrackListData* list : item->apst_TrackList)
            if (list) list->l_NbRefs++;
        if (item->pst_BoneMap) item->pst_BoneMap->uw_NbRefs++;
    }
    // Reported last because the report does not return; by now every remaining reference has been
    // counted.
    if (mixed) MixedKinds();
}

void ACT_AddRefActionKit(ACT_tdst_ActionKit* kit)
{
    if (!kit) return;
    kit->w_NbRefs++;
    bool mixed = false;
    // A first pass clears slots that hold no action, so the second never reads another kind of
    // record as one.
    for (uint32_t i = 0; i < kit->uw_NbActions; i++)
        if (kit->apst_Actions[i] && KindOf(kit->apst_Actions[i]) != ACT_C_Record_Action)
        {
            kit->apst_Actions[i] = nullptr;
            mixed = true;
        }
    for (uint32_t i = 0; i < kit->uw_NbActions; i++)
    {
        ACT_tdst_Action* a = kit->apst_Actions[i];
        // Dropping here leaves ACT_AddRefAction nothing to find, so it cannot raise the fatal
        // report halfway and leave later actions uncounted.
        if (a && DropStrangers(a)) mixed = true;
        ACT_AddRefAction(a);
    }
    if (mixed) MixedKinds();
}

void ACT_FreeAction(ACT_tdst_Action** slot, bool log)
{
    ACT_tdst_Action* action = slot ? *slot : nullptr;
    if (!action) return;
    for (uint32_t i = 0; i < action->uc_NbItems; i++)
    {
        ACT_tdst_ActionItem* item = &action->pst_Items[i];
        for (EVE_tdst_TrackListData*& list : item->apst_TrackList)
        {
            EVE_tdst_TrackListData* held = list;
            // Other holders still play through these pointers, so they are cleared only by the
            // last one. With a count of 2, each list and bone map loses one reference but stays
            // attached.
            if (action->w_NbRefs <= 1) list = nullptr;
            EVE_ReleaseTrackList(held);
            Yield(log, "ACT_FreeAction");
        }
        ANI_tdst_BoneMap* map = item->pst_BoneMap;
        if (action->w_NbRefs <= 1) item->pst_BoneMap = nullptr;
        ANI_ReleaseBoneMap(map);
    }
    if (--action->w_NbRefs <= 0)
    {
        // Transition tables carry no count; they belong to the action and go only with it.
        for (uint32_t i = 0; i < action->uc_NbItems; i++) FreeTransitions(action->pst_Items[i].pst_Transitions);
        if (action->pst_Items) MEM_Free(action->pst_Items);
        LOA_UnregisterAddress(action);
        ACT_ForgetRecord(action);
        MEM_Free(action);
        Yield(log, "ACT_FreeAction");
    }
    *slot = nullptr;
}

void ACT_SaveInitialActions(ACT_tdst_ActionKit* kit)
{
    // An existing copy is kept, so a second replacement cannot overwrite the true initial actions.
    if (!kit || kit->apst_InitialActions || !kit->uw_NbActions) return;
    kit->apst_InitialActions = static_cast<ACT_tdst_Action**>(Alloc(kit->uw_NbActions * sizeof(ACT_tdst_Action*)));
    for (uint32_t i = 0; i < kit->uw_NbActions; i++)
    {
        kit->apst_InitialActions[i] = kit->apst_Actions[i];
        // This extra reference keeps an initial action alive once its slot is replaced: a count of
        // 1 becomes 2 here and 1 after the replacement.
        ACT_AddRefAction(kit->apst_Actions[i]);
    }
}

void ACT_ReplaceAction(ACT_tdst_ActionKit* kit, uint32_t n, ACT_tdst_Action* action)
{
    if (!kit || n >= kit->uw_NbActions) return;
    // Saving must precede the free, which may destroy the slot's action. On the early return
    // above, the caller keeps its reference.
    ACT_SaveInitialActions(kit);
    ACT_FreeAction(&kit->apst_Actions[n], false);
    kit->apst_Actions[n] = action;
}

void ACT_CopyActionRange(ACT_tdst_ActionKit* kit, const ACT_tdst_ActionKit* other, int32_t first, int32_t last,
                         bool force)
{
    if (!kit || !other) return;
    ACT_SaveInitialActions(kit);
    // With 10 and 6 actions and last at 20, end is 5. If either kit is empty, end is -1 at most
    // and nothing is copied.
    const int32_t end = std::min<int32_t>(last, int32_t(std::min(kit->uw_NbActions, other->uw_NbActions)) - 1);
    for (int32_t i = std::max(first, 0); i <= end; i++)
    {
        ACT_tdst_Action* a = other->apst_Actions[i];
        if (!a && !force) continue;
        // Counted before the replacement: when both kits hold the same action, dropping the slot's
        // reference first could free it. A null action passes through and empties the slot.
        ACT_AddRefAction(a);
        ACT_ReplaceAction(kit, uint32_t(i), a);
    }
}

void ACT_ActionRestoreInit(ACT_tdst_ActionKit* kit, bool log)
{
    if (!kit || !kit->apst_InitialActions) return;
    for (uint32_t i = 0; i < kit->uw_NbActions; i++)
    {
        ACT_tdst_Action* initial = kit->apst_InitialActions[i];
        // An unchanged slot already has its own reference, so only the copy's is dropped, in the
        // else branch.
        if (kit->apst_Actions[i] != initial)
        {
            // The replacement goes; the copy's extra reference becomes the slot's.
            ACT_FreeAction(&kit->apst_Actions[i], log);
            kit->apst_Actions[i] = initial;
        }
        else
            ACT_FreeAction(&kit->apst_InitialActions[i], log);
    }
    MEM_Free(kit->apst_InitialActions);
    // Back to null, so the next replacement saves the initial actions afresh.
    kit->apst_InitialActions = nullptr;
}

void ACT_FreeActionKit(ACT_tdst_ActionKit** slot, bool log)
{
    ACT_tdst_ActionKit* kit = slot ? *slot : nullptr;
    if (!kit) return;
    // Runs for each departing holder, not just the last, so the loop below drops references on the
    // initial actions rather than on replacements.
    ACT_ActionRestoreInit(kit, log);
    // Every holder drops its reference on each action. The slots belong to
    // the kit, which other holders may still use: they are cleared only when
    // the kit itself goes.
    const bool last = kit->w_NbRefs <= 1;
    for (uint32_t i = 0; i < kit->uw_NbActions; i++)
    {
        ACT_tdst_Action* held = kit->apst_Actions[i];
        ACT_FreeAction(last ? &kit->apst_Actions[i] : &held, log);
    }
    Yield(log, "ACT_FreeActionKit");
    if (--kit->w_NbRefs <= 0)
    {
        if (kit->apst_Actions) MEM_Free(kit->apst_Actions);
        LOA_UnregisterAddress(kit);
        ACT_ForgetRecord(kit);
        MEM_Free(kit);
    }
    *slot = nullptr;
}

ACT_tdst_Transition* ACT_FindTransition(ACT_tdst_ActionKit* kit, int32_t action, int32_t item, uint32_t key)
{
    if (!kit || action < 0 || action >= kit->uw_NbActions) return nullptr;
    ACT_tdst_Action* a = kit->apst_Actions[action];
    if (!a || item < 0 || item >= a->uc_NbItems) return nullptr;
    ACT_tdst_TransitionTable* table = a->pst_Items[item].pst_Transitions;
    if (!table) return nullptr;
    uint32_t lo = 0, hi = table->ul_Count;
    // Finds the first key not below the one sought, so entries must stay sorted. With keys 3, 7,
    // 9, seeking 8 ends at 9, which differs and gives null; seeking 10 ends at the count, which
    // the bounds test catches before the read.
    while (lo < hi)
    {
        uint32_t mid = (lo + hi) / 2;
        if (table->pst_Entries[mid].ul_Key < key)
            lo = mid + 1;
        else
            hi = mid;
    }
    return (lo < table->ul_Count && table->pst_Entries[lo].ul_Key == key) ? table->pst_Entries[lo].pst_Value : nullptr;
}

// ------------------------------------------------------------ groups

GRP_tdst_Group* GRP_Create()
{
    auto* g = static_cast<GRP_tdst_Group*>(Alloc(sizeof(GRP_tdst_Group)));
    return g;
}

void GRP_AddObject(GRP_tdst_Group* group, OBJ_tdst_GameObject* object)
{
    if (!group) return;
    if (group->l_Count >= group->l_Capacity)
    {
        // Grows by a tenth but at least 4: capacity 0 becomes 4, 39 becomes 43 and 100 becomes
        // 110.
        int32_t grow = group->l_Capacity / 10;
        int32_t cap = group->l_Capacity + (grow < 4 ? 4 : grow);
        auto* table = static_cast<OBJ_tdst_GameObject**>(Alloc(size_t(cap) * sizeof(OBJ_tdst_GameObject*)));
        if (group->ppst_Objects)
        {
            std::memcpy(table, group->ppst_Objects, size_t(group->l_Count) * sizeof(OBJ_tdst_GameObject*));
            MEM_Free(group->ppst_Objects);
        }
        group->ppst_Objects = table;
        group->l_Capacity = cap;
    }
    // Stores the bare pointer, without a check for null or duplicates.
    group->ppst_Objects[group->l_Count++] = object;
}

OBJ_tdst_GameObject* GRP_GetObject(const GRP_tdst_Group* group, int32_t index)
{
    if (!group || index < 0 || index >= group->l_Count) return nullptr;
    return group->ppst_Objects[index];
}

void GRP_Release(GRP_tdst_Group* group)
{
    if (!group) return;
    // A group from GRP_Create starts at 0 references, so one release frees it too.
    if (--group->l_NbRefs > 0) return;
    // Only an adopted table is released; otherwise this group holds no reference on it to give
    // back.
    if (group->pst_Table && group->b_TableAdopted) GRP_Release(group->pst_Table);
    if (group->ppst_Objects) MEM_Free(group->ppst_Objects);
    LOA_UnregisterAddress(group);
    ACT_ForgetRecord(group);
    MEM_Free(group);
}
