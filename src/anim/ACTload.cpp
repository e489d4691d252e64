// Readers of action kits, actions, bone maps and group files.
//
// Each file is checked whole against its size before anything is built, so a
// bad file ends in the fatal report (naming the container and the key)
// without leaving a half-built record behind. Kit and group files are read
// entry by entry: bytes after the last whole entry are not read.

#include "anim/ACTkit.h"

#include "base/memory/Allocator.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/OBJects/OBJload.h"
#include "sdk/BIGfiles/BIGopen.h"
#include "sdk/BIGfiles/BIGread.h"
#include "sdk/BIGfiles/LOAding/LOAread.h"
#include "sdk/BIGfiles/LOAding/LOAresolve.h"
#include "sdk/ERRors/ERRlog.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace
{
// Resolver that GRP_ReadGroup queues for each object key. It is never null, because the setter
// turns null back into the default loader.
LOA_tdpfn_Resolve s_pfnLoadGameObject = &OBJ_ul_CallbackLoadGameObject;

// Bytes per item in the file: eight list keys (32), frequency, transition mark and bone map key
// (12), four single bytes and two 16-bit values (8).
constexpr uint32_t kItemSize = 52;
// Four 32-bit words, of which the second is the entry count and the fourth is kept in the table.
constexpr uint32_t kTransitionHead = 16;

// Does not return, so the readers carry on after a failed check without an error path of their
// own.
[[noreturn]] void Corrupt(uint32_t key, const char* text)
{
    char detail[BIG_C_PathSize + 32];
    std::snprintf(detail, sizeof(detail), "%s, key %08x", BIG_gst.asz_Path, key);
    ERR_ReportFatal(0, __FILE__, __LINE__, "0", text, detail, 1);
}

// Returns zeroed memory. The readers rely on this: a slot with no key stays null and an item
// without transitions has a null table.
void* Alloc(size_t size)
{
    void* block = MEM_GetDefaultAllocator()->MallocOrThrow(uint32_t(size));
    std::memset(block, 0, size);
    return block;
}

// Both 0 and all ones mean that there is no reference, so nothing is queued and the slot stays
// null.
bool NoKey(uint32_t key) { return key == 0 || key == 0xFFFFFFFFu; }

// The size is cleared before the read, so it is defined whatever the read does. The kit and group
// readers look only at the size: at 0 they never touch the data pointer.
const uint8_t* ReadFile(uint32_t pos, uint32_t* n)
{
    *n = 0;
    return BIG_ReadFileToTemp(pos, n, 1);
}
}  // namespace

// Passing null restores the default. A change affects only groups read afterwards, since
// references already queued were given the earlier function.
void GRP_SetGameObjectResolver(LOA_tdpfn_Resolve resolver)
{
    s_pfnLoadGameObject = resolver ? resolver : &OBJ_ul_CallbackLoadGameObject;
}

void* ACT_ReadActionKit(uint32_t pos)
{
    uint32_t n;
    const uint8_t* pc = ReadFile(pos, &n);
    uint32_t key = LOA_GetResolvingKey();
    auto* kit = static_cast<ACT_tdst_ActionKit*>(Alloc(sizeof(ACT_tdst_ActionKit)));
    ACT_RegisterRecord(kit, ACT_C_Record_Kit);
    // Whole entries only: a trailing part entry is not read.
    uint32_t count = n / 8;
    // The count is stored in 16 bits: 65536 entries would wrap to 0.
    if (count > 0xFFFFu) Corrupt(key, "Action kit corrupt");
    kit->uw_NbActions = uint16_t(count);
    if (count) kit->apst_Actions = static_cast<ACT_tdst_Action**>(Alloc(count * sizeof(ACT_tdst_Action*)));
    for (uint32_t i = 0; i < count; i++)
    {
        // An entry is a key and a second word that is read only to step over it. An empty entry
        // still takes its slot, because actions are addressed by their position in this table.
        uint32_t actionKey = LOA_ReadU32(&pc, 0);
        LOA_ReadU32(&pc, 0);
        if (!NoKey(actionKey))
            LOA_AddPendingRef(actionKey, reinterpret_cast<void**>(&kit->apst_Actions[i]), &ACT_ReadAction, LOA_C_MustExist);
    }
    return kit;
}

// Works in two passes over the same bytes: the first only measures, the second builds. Any change
// to the layout must be made in both, or the second may read past what was checked.
void* ACT_ReadAction(uint32_t pos)
{
    uint32_t n;
    const uint8_t* data = ReadFile(pos, &n);
    uint32_t key = LOA_GetResolvingKey();
    if (!data || n < 4) Corrupt(key, "Action corrupt");
    uint8_t items = data[0];
    uint8_t loop = data[1];
    // Check the whole file first: the items, then every transition table.
    uint64_t need = 4 + uint64_t(items) * kItemSize;
    if (need > n) Corrupt(key, "Action item count exceeds its file");
    for (uint32_t i = 0; i < items; i++)
    {
        const uint8_t* at = data + 4 + i * kItemSize + 36;  // after the eight list keys and the frequency
        if (!LOA_ReadU32(&at, 0)) continue;
        if (need + kTransitionHead > n) Corrupt(key, "Action transition table exceeds its file");
        // Here need is the offset of this item's table, since tables follow the items in item
        // order and only for marked items. Adding 4 skips to the count.
        const uint8_t* head = data + need + 4;
        int32_t count = LOA_ReadI32(&head, 0);
        // The sign is tested before the cast to 64 bits. Each entry takes 12 bytes, 8 in the key
        // list and 4 in the value list, so 3 entries need 16 + 36 = 52.
        if (count < 0 || need + kTransitionHead + uint64_t(count) * 12 > n)
            Corrupt(key, "Action transition entry count exceeds its file");
        need += kTransitionHead + uint64_t(count) * 12;
    }

    auto* action = static_cast<ACT_tdst_Action*>(Alloc(sizeof(ACT_tdst_Action)));
    ACT_RegisterRecord(action, ACT_C_Record_Action);
    action->uc_NbItems = items;
    // A loop item past the last item plays the last one.
    action->uc_LoopItem = (loop != ACT_C_NoLoop && items && loop >= items) ? uint8_t(items - 1) : loop;
    if (items) action->pst_Items = static_cast<ACT_tdst_ActionItem*>(Alloc(items * sizeof(ACT_tdst_ActionItem)));
    const uint8_t* pc = data + 4;
    // The marks are remembered because the tables come after the last item. An item count is one
    // byte, so 256 places are enough.
    bool transitions[256] = {};
    for (uint32_t i = 0; i < items; i++)
    {
        ACT_tdst_ActionItem* item = &action->pst_Items[i];
        for (uint32_t c = 0; c < ACT_C_NbChannels; c++)
        {
            uint32_t listKey = LOA_ReadU32(&pc, 0);
            if (!NoKey(listKey))
                LOA_AddPendingRef(listKey, reinterpret_cast<void**>(&item->apst_TrackList[c]), &EVE_ul_CallbackLoadTrackList,
                                  LOA_C_MustExist);
        }
        item->f_Frequency = LOA_ReadFloat(&pc, 0);
        // Only whether the word is zero matters; its value is not kept.
        transitions[i] = LOA_ReadU32(&pc, 0) != 0;
        uint32_t mapKey = LOA_ReadU32(&pc, 0);
        if (!NoKey(mapKey))
            LOA_AddPendingRef(mapKey, reinterpret_cast<void**>(&item->pst_BoneMap), &ANI_ReadBoneMap, LOA_C_MustExist);
        item->uc_Repetitions = LOA_ReadU8(&pc, 0);
        if (!item->uc_Repetitions) item->uc_Repetitions = 1;
        item->uc_Unused = LOA_ReadU8(&pc, 0);
        item->uc_Mode = LOA_ReadU8(&pc, 0);
        item->uc_Flags = LOA_ReadU8(&pc, 0);
        item->uw_Extra = LOA_ReadU16(&pc, 0);
        item->uw_Extra2 = LOA_ReadU16(&pc, 0);
    }
    for (uint32_t i = 0; i < items; i++)
    {
        if (!transitions[i]) continue;
        LOA_ReadU32(&pc, 0);
        // The first pass has already refused negative counts, so the cast keeps the value.
        uint32_t count = uint32_t(LOA_ReadI32(&pc, 0));
        LOA_ReadU32(&pc, 0);
        auto* table = static_cast<ACT_tdst_TransitionTable*>(Alloc(sizeof(ACT_tdst_TransitionTable)));
        table->ul_Kept = LOA_ReadU32(&pc, 0);
        table->ul_Count = count;
        if (count)
            table->pst_Entries = static_cast<ACT_tdst_TransitionEntry*>(Alloc(count * sizeof(ACT_tdst_TransitionEntry)));
        for (uint32_t e = 0; e < count; e++)
        {
            table->pst_Entries[e].ul_Key = LOA_ReadU32(&pc, 0);
            LOA_ReadU32(&pc, 0);
        }
        // The file holds all the keys first and then all the values, so the two are paired by
        // position, which must happen before the sort.
        for (uint32_t e = 0; e < count; e++)
        {
            auto* value = static_cast<ACT_tdst_Transition*>(Alloc(sizeof(ACT_tdst_Transition)));
            value->w_Action = int16_t(LOA_ReadU16(&pc, 0));
            value->uc_Flags = LOA_ReadU8(&pc, 0);
            value->uc_Blend = LOA_ReadU8(&pc, 0);
            table->pst_Entries[e].pst_Value = value;
        }
        // Each value pointer moves with its key, and entries with equal keys keep their file
        // order.
        std::stable_sort(table->pst_Entries, table->pst_Entries + count,
                         [](const ACT_tdst_TransitionEntry& a, const ACT_tdst_TransitionEntry& b) { return a.ul_Key < b.ul_Key; });
        action->pst_Items[i].pst_Transitions = table;
    }
    return action;
}

void* ANI_ReadBoneMap(uint32_t pos)
{
    uint32_t n;
    const uint8_t* pc = ReadFile(pos, &n);
    uint32_t key = LOA_GetResolvingKey();
    if (!pc || n < 1) Corrupt(key, "Bone map corrupt");
    // More than 64 entries are read as 64: only those need to be in the file.
    uint32_t count = std::min<uint32_t>(LOA_ReadU8(&pc, 0), ANI_C_MaxBones);
    // Each entry takes 3 bytes after the count byte. A stated count of 200 is cut to 64, so 193
    // bytes must be present.
    if (uint64_t(1) + count * 3ull > n) Corrupt(key, "Bone map entry count exceeds its file");
    auto* map = static_cast<ANI_tdst_BoneMap*>(Alloc(sizeof(ANI_tdst_BoneMap)));
    ACT_RegisterRecord(map, ACT_C_Record_BoneMap);
    // Bones that the file does not list keep 0xFF in both tables, which the zeroes from Alloc
    // would not tell apart from a listed 0.
    std::memset(map->auc_First, 0xFF, sizeof(map->auc_First));
    std::memset(map->auc_Mode, 0xFF, sizeof(map->auc_Mode));
    // Bone indices of 64 or more are skipped.
    map->uw_Count = uint16_t(count);
    for (uint32_t i = 0; i < map->uw_Count; i++)
    {
        uint8_t bone = LOA_ReadU8(&pc, 0);
        uint8_t first = LOA_ReadU8(&pc, 0);
        uint8_t mode = LOA_ReadU8(&pc, 0);
        // The skip comes after all three bytes are read, so the next entry starts at the right
        // place. If a bone is listed twice, the later entry wins.
        if (bone >= ANI_C_MaxBones) continue;
        map->auc_First[bone] = first;
        map->auc_Mode[bone] = mode;
    }
    return map;
}

void* GRP_ReadGroup(uint32_t pos)
{
    uint32_t n;
    const uint8_t* pc = ReadFile(pos, &n);
    GRP_tdst_Group* group = GRP_Create();
    ACT_RegisterRecord(group, ACT_C_Record_Group);
    // Whole entries only: a trailing part entry is not read.
    uint32_t count = n / 8;
    // The table is sized first: the loader writes the objects into its slots later.
    group->ppst_Objects = count ? static_cast<OBJ_tdst_GameObject**>(Alloc(count * sizeof(OBJ_tdst_GameObject*))) : nullptr;
    group->l_Capacity = int32_t(count);
    // Empty slots are counted too, so an object's index is its position in the file and code
    // walking the group must expect null entries.
    group->l_Count = int32_t(count);
    for (uint32_t i = 0; i < count; i++)
    {
        uint32_t objectKey = LOA_ReadU32(&pc, 0);
        LOA_ReadU32(&pc, 0);
        if (!NoKey(objectKey))
            LOA_AddPendingRef(objectKey, reinterpret_cast<void**>(&group->ppst_Objects[i]), s_pfnLoadGameObject, LOA_C_MustExist);
    }
    return group;
}
