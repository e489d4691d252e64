// Link content readers. Every count read from a file is checked against the
// bytes that follow before anything is allocated or queued, so a file that
// does not hold what it announces is refused whole (null, a log line naming
// its key) and never leaves the loader pointing into a freed record.

#include "engine/NETworks/NETload.h"

#include "engine/OBJects/OBJload.h"
#include "engine/OBJects/OBJloadcursor.h"
#include "engine/OBJects/OBJmemory.h"
#include "sdk/BIGfiles/BIGread.h"
#include "sdk/BIGfiles/BIGstream.h"
#include "sdk/BIGfiles/LOAding/LOAdefs.h"
#include "sdk/BIGfiles/LOAding/LOAresolve.h"

namespace
{
constexpr uint32_t kLinkSize = 9;

OBJ_tdst_LoadCursor Open(uint32_t pos)
{
    uint32_t length = 0;
    const uint8_t* data = BIG_ReadFileToTemp(pos, &length, 1);
    if (!data) length = 0;
    return OBJ_Cursor_Make(data, length, LOA_GetResolvingKey());
}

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
    auto* set = OBJ_New<NET_tdst_LinkSet>();
    set->ul_Flags = value;
    LOA_AddPendingRef(root, reinterpret_cast<void**>(&set->pst_Root), OBJ_ul_CallbackLoadGameObject, LOA_C_MustExist);
    return set;
}

void* NET_LoadLinkTable(uint32_t pos)
{
    OBJ_tdst_LoadCursor c = Open(pos);
    const uint8_t* start = c.pc;
    const uint32_t entries = OBJ_Cursor_U32(&c);
    if (c.b_Bad) return OBJ_Cursor_ContentError(&c, "link table cut short");
    // First pass: every entry and its links lie inside the file.
    uint64_t refs = 0;
    if (!OBJ_Cursor_Fits(&c, entries, 8)) return OBJ_Cursor_ContentError(&c, "link entries past the end");
    for (uint32_t i = 0; i < entries; ++i)
    {
        OBJ_Cursor_Skip(&c, 4);
        const uint32_t links = OBJ_Cursor_U32(&c);
        if (c.b_Bad || !OBJ_Cursor_Fits(&c, links, kLinkSize)) return OBJ_Cursor_ContentError(&c, "links past the end");
        c.pc += uint64_t(links) * kLinkSize;
        refs += 1 + uint64_t(links);
    }
    if (!RoomForRefs(refs)) return OBJ_Cursor_ContentError(&c, "more references than the loader can hold");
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
        LOA_AddPendingRef(setKey, &list.p_NetworkKey, NET_LoadLinkSet, LOA_C_MustExist | LOA_C_NeverLoad);
        for (uint32_t k = 0; k < list.ul_Count; ++k)
        {
            NET_tdst_Link& l = list.pst_Links[k];
            l.uw_State = l.uw_InitialState = OBJ_Cursor_U16(&c);
            const uint32_t target = OBJ_Cursor_U32(&c);
            l.uc_Flag = l.uc_InitialFlag = OBJ_Cursor_U8(&c);
            l.uw_Value = OBJ_Cursor_U16(&c);
            LOA_AddPendingRef(target, reinterpret_cast<void**>(&l.pst_Target), OBJ_ul_CallbackLoadGameObject,
                              LOA_C_MustExist);
        }
    }
    return table;
}

void* NET_LoadWorldLinkSets(uint32_t pos)
{
    OBJ_tdst_LoadCursor c = Open(pos);
    const uint32_t entry = BIG_IsSpeedModeActive() ? 4 : 8;
    const uint32_t n = OBJ_Cursor_Left(&c) / entry;
    if (!RoomForRefs(n)) return OBJ_Cursor_ContentError(&c, "more references than the loader can hold");
    auto* list = OBJ_New<WOR_tdst_Networks>();
    if (n) list->ppst_Networks = static_cast<void**>(OBJ_p_Alloc(n * uint32_t(sizeof(void*))));
    for (uint32_t i = 0; i < n; ++i)
    {
        const uint32_t key = OBJ_Cursor_U32(&c);
        OBJ_Cursor_Skip(&c, 4, LOA_C_StreamAbsent);
        // A key of -1 would leave a null set in the list: skipped like 0.
        if (!IsKey(key)) continue;
        LOA_AddPendingRef(key, &list->ppst_Networks[list->ul_Count++], NET_LoadLinkSet, LOA_C_MustExist);
    }
    if (!list->ul_Count)
    {
        OBJ_Free(list->ppst_Networks);
        list->ppst_Networks = nullptr;
    }
    return list;
}
