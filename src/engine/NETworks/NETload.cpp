// Link content readers. Every count read from a file is checked against the
// bytes that follow before anything is allocated or queued, so a file that
// does not hold what it announces is refused whole (null, a log line naming
// its key) and never leaves the loader pointing into a freed record.

#include "engine/NETworks/NETload.h"

#include <unordered_map>

#include "anim/ACTkit.h"
#include "engine/OBJects/OBJload.h"
#include "engine/OBJects/OBJloadcursor.h"
#include "engine/OBJects/OBJmemory.h"
#include "sdk/BIGfiles/BIGread.h"
#include "sdk/BIGfiles/BIGstream.h"
#include "sdk/BIGfiles/LOAding/LOAdefs.h"
#include "sdk/BIGfiles/LOAding/LOAresolve.h"
#include "sdk/ERRors/ERRlog.h"

namespace
{
// Bytes of one link in the file: 2 + 4 + 1 + 2. The record in memory also keeps initial copies of
// two fields, so its sizeof cannot stand in for this.
constexpr uint32_t kLinkSize = 9;

enum
{
    kSetKind,
    kTableKind,
    kListKind
};
/// Records built by the readers and not freed yet, by kind.
std::unordered_map<const void*, int>& Built()
{
    // The loader hands records around as untyped pointers, so this map from address to kind is
    // what later tells a link set from a table or a list.
    static std::unordered_map<const void*, int> s_Built;
    return s_Built;
}
// Only the address is looked up and p is never dereferenced, so a pointer to a record of another
// kind, or null, can be asked about and gives false.
bool Is(const void* p, int kind)
{
    auto it = Built().find(p);
    return it != Built().end() && it->second == kind;
}

OBJ_tdst_LoadCursor Open(uint32_t pos)
{
    uint32_t length = 0;
    // A failed read becomes a cursor over zero bytes, which spares the readers a null test of
    // their own.
    const uint8_t* data = BIG_ReadFileToTemp(pos, &length, 1);
    if (!data) length = 0;
    return OBJ_Cursor_Make(data, length, LOA_GetResolvingKey());
}

// The sum is made in 64 bits so that a large count from a file cannot wrap. With 10 references
// pending, at most LOA_C_RingSize - 12 more are accepted. Readers ask before they queue anything,
// because a queued reference holds an address inside the new record.
bool RoomForRefs(uint64_t n) { return uint64_t(LOA_GetPendingCount()) + n < uint64_t(LOA_C_RingSize - 1); }

bool IsKey(uint32_t key) { return key != 0 && key != 0xFFFFFFFFu; }
}  // namespace

void* NET_LoadLinkSet(uint32_t pos)
{
    OBJ_tdst_LoadCursor c = Open(pos);
    const uint32_t root = OBJ_Cursor_U32(&c);
    const uint32_t value = OBJ_Cursor_U32(&c);
    if (c.b_Bad) return OBJ_Cursor_ContentError(&c, "link set cut short");
    if (!RoomForRefs(1)) return OBJ_Cursor_ContentError(&c, "more references than the loader can hold");
    // Both refusals come before this allocation, so a bad file leaves nothing to free and nothing
    // queued.
    auto* set = OBJ_New<NET_tdst_LinkSet>();
    set->ul_Flags = value;
    LOA_AddPendingRef(root, reinterpret_cast<void**>(&set->pst_Root), OBJ_ul_CallbackLoadGameObject, LOA_C_MustExist);
    Built()[set] = kSetKind;
    return set;
}

void* NET_LoadLinkTable(uint32_t pos)
{
    OBJ_tdst_LoadCursor c = Open(pos);
    // Kept so that the second pass can return to the first entry.
    const uint8_t* start = c.pc;
    const uint32_t entries = OBJ_Cursor_U32(&c);
    if (c.b_Bad) return OBJ_Cursor_ContentError(&c, "link table cut short");
    // First pass: every entry and its links lie inside the file.
    uint64_t refs = 0;
    // An entry takes at least 8 bytes, its key and its link count, so this bounds the loop before
    // it starts.
    if (!OBJ_Cursor_Fits(&c, entries, 8)) return OBJ_Cursor_ContentError(&c, "link entries past the end");
    for (uint32_t i = 0; i < entries; ++i)
    {
        OBJ_Cursor_Skip(&c, 4);
        const uint32_t links = OBJ_Cursor_U32(&c);
        if (c.b_Bad || !OBJ_Cursor_Fits(&c, links, kLinkSize)) return OBJ_Cursor_ContentError(&c, "links past the end");
        c.pc += uint64_t(links) * kLinkSize;
        // One reference for the entry's set and one for each link's target. Two entries with 3 and
        // 0 links give 4 + 1 = 5 references, in a file of 4 + 35 + 8 = 47 bytes.
        refs += 1 + uint64_t(links);
    }
    if (!RoomForRefs(refs)) return OBJ_Cursor_ContentError(&c, "more references than the loader can hold");
    // Back to just after the entry count. The second pass reads the same bytes without checks,
    // relying on the first having proved that they are there.
    c.pc = start + 4;
    auto* table = OBJ_New<NET_tdst_LinkTable>();
    table->ul_Count = entries;
    if (entries)
        table->pst_Lists = static_cast<OBJ_tdst_LinkList*>(OBJ_p_Alloc(entries * uint32_t(sizeof(OBJ_tdst_LinkList))));
    for (uint32_t i = 0; i < entries; ++i)
    {
        OBJ_tdst_LinkList& list = table->pst_Lists[i];
        const uint32_t setKey = OBJ_Cursor_U32(&c);
        list.ul_Count = OBJ_Cursor_U32(&c);
        if (list.ul_Count)
            list.pst_Links = static_cast<NET_tdst_Link*>(OBJ_p_Alloc(list.ul_Count * uint32_t(sizeof(NET_tdst_Link))));
        // The flags ask for a set that is already loaded; this reference does not start a load of
        // its own.
        LOA_AddPendingRef(setKey, &list.p_NetworkKey, NET_LoadLinkSet, LOA_C_MustExist | LOA_C_NeverLoad);
        for (uint32_t k = 0; k < list.ul_Count; ++k)
        {
            NET_tdst_Link& l = list.pst_Links[k];
            // The file holds the state and the flag once each; the current and the initial copy
            // start out equal.
            l.uw_State = l.uw_InitialState = OBJ_Cursor_U16(&c);
            const uint32_t target = OBJ_Cursor_U32(&c);
            l.uc_Flag = l.uc_InitialFlag = OBJ_Cursor_U8(&c);
            l.uw_Value = OBJ_Cursor_U16(&c);
            LOA_AddPendingRef(target, reinterpret_cast<void**>(&l.pst_Target), OBJ_ul_CallbackLoadGameObject,
                              LOA_C_MustExist);
        }
    }
    Built()[table] = kTableKind;
    return table;
}

void* NET_LoadWorldLinkSets(uint32_t pos)
{
    OBJ_tdst_LoadCursor c = Open(pos);
    const uint32_t entry = BIG_IsSpeedModeActive() ? 4 : 8;
    // The count comes from the length alone, and a remainder is ignored: 20 bytes hold 2 entries
    // of 8 bytes, or 5 of 4 in speed mode.
    const uint32_t n = OBJ_Cursor_Left(&c) / entry;
    if (!RoomForRefs(n)) return OBJ_Cursor_ContentError(&c, "more references than the loader can hold");
    auto* list = OBJ_New<WOR_tdst_Networks>();
    // The array has room for n keys even if some are skipped, and it is allocated before the loop
    // because the queued references point into it.
    if (n) list->ppst_Networks = static_cast<void**>(OBJ_p_Alloc(n * uint32_t(sizeof(void*))));
    for (uint32_t i = 0; i < n; ++i)
    {
        const uint32_t key = OBJ_Cursor_U32(&c);
        OBJ_Cursor_Skip(&c, 4, LOA_C_StreamAbsent);
        // A key of -1 would leave a null set in the list: skipped like 0.
        if (!IsKey(key)) continue;
        // ul_Count advances only for kept keys, so the list has no gaps: of three entries whose
        // second key is 0, the others fill slots 0 and 1.
        LOA_AddPendingRef(key, &list->ppst_Networks[list->ul_Count++], NET_LoadLinkSet, LOA_C_MustExist);
    }
    // When no key was kept, the array is released and the list is left with a null pointer and a
    // count of 0.
    if (!list->ul_Count)
    {
        OBJ_Free(list->ppst_Networks);
        list->ppst_Networks = nullptr;
    }
    Built()[list] = kListKind;
    return list;
}

void* GRP_ReadGroupHeader(uint32_t pos)
{
    OBJ_tdst_LoadCursor c = Open(pos);
    const uint32_t table = OBJ_Cursor_U32(&c);
    const uint32_t value = OBJ_Cursor_U32(&c);
    if (c.b_Bad) return OBJ_Cursor_ContentError(&c, "group record cut short");
    if (!RoomForRefs(1)) return OBJ_Cursor_ContentError(&c, "more references than the loader can hold");
    GRP_tdst_Group* group = GRP_Create();
    group->ul_Word = value;
    LOA_AddPendingRef(table, reinterpret_cast<void**>(&group->pst_Table), GRP_ReadGroup, LOA_C_MustExist);
    // Group headers are registered with the ACT records and not in Built(), so their kind is
    // tested with ACT_GetRecordKind.
    ACT_RegisterRecord(group, ACT_C_Record_GroupHeader);
    return group;
}

void GRP_AdoptTable(GRP_tdst_Group* group)
{
    if (!group || ACT_GetRecordKind(group) != ACT_C_Record_GroupHeader) return;
    GRP_tdst_Group* table = group->pst_Table;
    if (!table || group->b_TableAdopted) return;
    // Set before the table's kind is tested, so a table of the wrong kind is reported once and a
    // second call changes nothing.
    group->b_TableAdopted = 1;
    // The loader shares records by position: a table key naming a file read
    // as something else, or the header itself, gives no objects.
    if (ACT_GetRecordKind(table) != ACT_C_Record_Group)
    {
        ERR_LogPrintf("Bad content: group record %08x: its table key names a file of another kind\n",
                      LOA_FindPosOfAddress(group));
        group->pst_Table = nullptr;
        return;
    }
    // This reference keeps the table alive for as long as the group points to it.
    table->l_NbRefs++;
    for (int32_t i = 0; table->ppst_Objects && i < table->l_Count; ++i)
    {
        OBJ_tdst_GameObject* o = table->ppst_Objects[i];
        GRP_AddObject(group, OBJ_IsLoadedObject(o) ? o : nullptr);
    }
}

// This has to run when a record is freed: a later record at the same address would otherwise be
// taken for the old kind.
void NET_ForgetRecord(const void* record) { Built().erase(record); }

void NET_World_DropMistyped(WOR_tdst_World* world)
{
    // The list's kind is settled first, because the steps below read its count and entries as a
    // WOR_tdst_Networks.
    if (world->pst_Networks && !Is(world->pst_Networks, kListKind))
    {
        ERR_LogPrintf("Bad content: world %08x: its link-set list key names a file of another kind\n", world->ul_OwnKey);
        world->pst_Networks = nullptr;
    }
    if (WOR_tdst_Networks* nets = world->pst_Networks)
    {
        uint32_t kept = 0;
        // Compacts in place: kept never passes i, so no entry is overwritten before it is read. Of
        // 4 entries with a mistyped second one, the last two move down and 3 remain.
        for (uint32_t i = 0; i < nets->ul_Count; ++i)
            if (Is(nets->ppst_Networks[i], kSetKind)) nets->ppst_Networks[kept++] = nets->ppst_Networks[i];
        if (kept != nets->ul_Count)
            ERR_LogPrintf("Bad content: world %08x: %u link-set list entries are not link sets\n", world->ul_OwnKey,
                          nets->ul_Count - kept);
        nets->ul_Count = kept;
    }
    // Remembers which object named a table first; any other object naming the same one loses its
    // pointer.
    std::unordered_map<const void*, const OBJ_tdst_GameObject*> claimed;
    WOR_ForEachObject(&world->st_AllWorldObjects, [&](OBJ_tdst_GameObject* o, ARR_tdst_PtrValueEntry*) {
        // A group is tested only when the object has a group key; one without a key is left alone.
        if (o->pst_Extended && o->pst_Extended->pst_Group && o->st_Keys.ul_Group &&
            ACT_GetRecordKind(o->pst_Extended->pst_Group) != ACT_C_Record_GroupHeader)
        {
            ERR_LogPrintf("Bad content: object %08x: its group key names a file of another kind\n", o->st_Keys.ul_Group);
            o->pst_Extended->pst_Group = nullptr;
        }
        if (!o->pst_Extended || !o->pst_Extended->pst_Links) return;
        // A reference to the object's own field, so that setting t to null below detaches the
        // table from the object.
        NET_tdst_LinkTable*& t = o->pst_Extended->pst_Links;
        const auto [it, fresh] = claimed.emplace(t, o);
        // Meeting the same object again is no conflict: its earlier claim names the object itself.
        if (!Is(t, kTableKind) || (!fresh && it->second != o))
        {
            ERR_LogPrintf("Bad content: object %08x: its link-table key names %s\n", o->st_Keys.ul_Links,
                          Is(t, kTableKind) ? "the table of another object" : "a file of another kind");
            t = nullptr;
            return;
        }
        for (uint32_t i = 0; t->pst_Lists && i < t->ul_Count; ++i)
        {
            OBJ_tdst_LinkList& l = t->pst_Lists[i];
            // Only the pointer is cleared. The entry and its links stay, so the positions in the
            // table do not change.
            if (l.p_NetworkKey && !Is(l.p_NetworkKey, kSetKind)) l.p_NetworkKey = nullptr;
            for (uint32_t k = 0; l.pst_Links && k < l.ul_Count; ++k)
                if (l.pst_Links[k].pst_Target && !OBJ_IsLoadedObject(l.pst_Links[k].pst_Target))
                    l.pst_Links[k].pst_Target = nullptr;
        }
    });
    // A set's root that is not a game object is dropped as well.
    for (uint32_t i = 0; world->pst_Networks && i < world->pst_Networks->ul_Count; ++i)
    {
        // The cast holds because the filter above kept nothing but link sets in this list.
        auto* set = static_cast<NET_tdst_LinkSet*>(world->pst_Networks->ppst_Networks[i]);
        if (set->pst_Root && !OBJ_IsLoadedObject(set->pst_Root)) set->pst_Root = nullptr;
    }
}
