// World lists.
//
// A world list names the worlds of one playable stretch: 8-byte entries
// {key, tag}, ".wow" for a world and ".wol" for a nested list. Expanding a
// list collects every world it and its nested lists name, each once, and
// picks the main world: the last ".wow" of the outermost list with no ".wol"
// after it, else the main world of its last nested list. The container may
// also hold every list pre-expanded (key 0x0D0A899F), which the speed mode
// uses instead of reading the list files. Loading a list makes the super
// world hold exactly the list's worlds: the merged worlds the list lacks are
// taken out and freed, the missing ones read and merged, the main world last.

#include "engine/WORld/WORlist.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "ai/AIload.h"
#include "ai/AIpass.h"
#include "collision/GRIload.h"
#include "engine/DynamicLoading/cLoader.h"
#include "engine/ENGine/ENGmain.h"
#include "anim/TIMErecorder.h"
#include "gfx/GDIdepthlist.h"
#include "gfx/GDIdisplay.h"
#include "gfx/STRtext.h"
#include "gfx/TEXproc.h"
#include "engine/WORld/WORdisplay.h"
#include "engine/NETworks/NETload.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/OBJects/OBJload.h"
#include "engine/OBJects/OBJmemory.h"
#include "engine/Sound/SNDinterface.h"
#include "engine/Text/TEXT.h"
#include "engine/WORld/WORload.h"
#include "engine/WORld/WORobjects.h"
#include "engine/WORld/WORportal.h"
#include "engine/WORld/WORsuper.h"
#include "engine/WORld/WORworld.h"
#include "sdk/ARRays/ARRtable.h"
#include "sdk/BIGfiles/BIGopen.h"
#include "sdk/BIGfiles/BIGread.h"
#include "sdk/BIGfiles/BIGstream.h"
#include "sdk/BIGfiles/LOAding/LOAkeytable.h"
#include "sdk/BIGfiles/LOAding/LOAresolve.h"
#include "sdk/BIGfiles/LOAding/LOAyield.h"
#include "sdk/ERRors/ERRlog.h"
#include "sdk/INOut/INOjoystick.h"
#include "sound/SNDbank.h"

// Turns a list key into a set of merged worlds. Either the dynamic loader takes the request or
// LoadOnMainThread runs the stages in a fixed order: release what the old set left behind, work
// out the wanted keys, free the worlds not wanted, read the missing ones, change the sound banks,
// publish the result. The stages talk through globals: WantedWorlds sets WOR_gul_MainWorldKey for
// the later ones, and WOR_gpst_LoadedKeys records what is merged. The expanded table maps a list
// key to an index into s_ast_ListRecords, so the two are filled and emptied together.
LOA_tdst_KeyTable WOR_gst_ListTable;
// WOR_LoadWorldList clears this on its way into the main-thread load, so the next call goes
// through WOR_RequestWorldList unless something sets it again.
int32_t WOR_gb_SyncListLoad = 1;
int WOR_gb_ReattachDisplay = 0;
uint32_t WOR_gul_MainWorldKey = 0xFFFFFFFFu;
uint32_t SND_gul_BankSetKey = 0xFFFFFFFFu;

namespace
{
constexpr uint32_t kNone = 0xFFFFFFFFu;
// Owns the pul_Keys arrays, which WOR_FreeWorldListTable frees; copying a record copies only the
// pointer.
std::vector<WOR_tdst_ListRecord> s_ast_ListRecords;

// The tag is four raw characters with no terminator, so it has to be compared with memcmp over 4
// bytes.
struct Entry
{
    uint32_t key;
    char tag[4];
};

bool InContainer(uint32_t key)
{
    return LOA_KeyTable_Search(&BIG_gst.st_KeyTable, key) != LOA_C_NotFound;
}

// Outside speed mode the key must be in the container and gives the read position; in speed mode
// the position stays 0 and the key is not checked. The entries are copied out, so the caller does
// not depend on how long the temporary read buffer lives.
std::vector<Entry> ReadListEntries(uint32_t listKey)
{
    uint32_t pos = 0;
    if (!BIG_IsSpeedModeActive())
    {
        if (!InContainer(listKey))
        {
            char text[80];
            std::snprintf(text, sizeof text, "Invalid key (%08X) found WOR_ExpandWorldList", listKey);
            ERR_ReportFatal(0, "WORDynLoad", 206, "0", text, nullptr, 1);
        }
        pos = BIG_FindPositionOfKey(listKey);
    }
    uint32_t length = 0;
    const uint8_t* data = BIG_ReadFileToTemp(pos, &length, 1);
    // Null data gives an empty list, and a trailing partial entry is dropped: 20 bytes give 2
    // entries.
    std::vector<Entry> entries(data ? length / 8 : 0);
    for (Entry& e : entries)
    {
        // The read moves data past the key, so the tag then lies at data itself and only 4 more
        // bytes are stepped over.
        e.key = LOA_ReadU32(&data, 0);
        std::memcpy(e.tag, data, 4);
        data += 4;
    }
    return entries;
}

[[noreturn]] void ReportLoop(const std::vector<uint32_t>& path, uint32_t key)
{
    char detail[64];
    std::snprintf(detail, sizeof detail, "list %08X through list %08X", key, path.back());
    ERR_ReportFatal(0, __FILE__, __LINE__, "no loop", "World list reaches itself", detail, 1);
}

// Keeps the vector ascending, which the binary search in UnloadUnwanted needs. Into {2, 5, 9}, a 7
// goes before the 9 and a 5 changes nothing.
void InsertSorted(std::vector<uint32_t>* set, uint32_t key)
{
    auto it = std::lower_bound(set->begin(), set->end(), key);
    if (it == set->end() || *it != key) set->insert(it, key);
}

// Reads all entries of the list first, then recurses into the nested lists in file order. For
// {A.wow, L.wol, B.wow} the answer is B; for {A.wow, L.wol} it is whatever L answers. Each nested
// result replaces the one before, so a last nested list without a world gives 0xFFFFFFFF even if
// an earlier one had a main world.
uint32_t Expand(uint32_t listKey, std::vector<uint32_t>* set, std::vector<uint32_t>& path)
{
    // The path holds the lists above this one: the outermost sees size 0, the 64th level size 63,
    // and a 65th level is reported.
    if (path.size() >= WOR_Cul_MaxListDepth)
        ERR_ReportFatal(0, __FILE__, __LINE__, "depth", "World lists nested too deep", nullptr, 1);
    uint32_t main = kNone;
    std::vector<uint32_t> nested;
    for (const Entry& e : ReadListEntries(listKey))
    {
        // An entry naming the list itself is passed over here and does not match the world tag
        // either, so it neither recurses nor clears the main world found so far.
        if (std::memcmp(e.tag, ".wol", 4) == 0 && e.key != listKey)
        {
            nested.push_back(e.key);
            main = kNone;
        }
        else if (std::memcmp(e.tag, ".wow", 4) == 0)
        {
            InsertSorted(set, e.key);
            // Set even when the key was already in the set, because a repeated world can still be
            // the last one named.
            main = e.key;
        }
    }
    uint32_t nestedMain = kNone;
    // The path covers only the lists now being expanded. Since the key is popped again, two
    // branches may name the same list without being reported as a loop; its worlds are then simply
    // met twice.
    path.push_back(listKey);
    for (uint32_t key : nested)
    {
        if (std::find(path.begin(), path.end(), key) != path.end()) ReportLoop(path, key);
        nestedMain = Expand(key, set, path);
    }
    path.pop_back();
    return main != kNone ? main : nestedMain;
}

// Finds the world by its position in the container. Null covers both a key the container lacks and
// a world that is not loaded.
WOR_tdst_World* LoadedWorld(uint32_t key)
{
    if (!InContainer(key)) return nullptr;
    void* w = LOA_FindAddressOfPos(BIG_FindPositionOfKey(key));
    return w == LOA_pv_NotFound ? nullptr : static_cast<WOR_tdst_World*>(w);
}

/// The wanted worlds, sorted; WOR_gul_MainWorldKey is the list's main world.
std::vector<uint32_t> WantedWorlds(uint32_t listKey, int32_t noStream)
{
    std::vector<uint32_t> wanted;
    // The table is consulted only under dynamic loading; without a record the list files are
    // expanded instead.
    const WOR_tdst_ListRecord* record = ENG_gb_DynamicLoading ? WOR_FindWorldListInTable(listKey) : nullptr;
    if (record)
    {
        // Record keys come in expansion order, so they are sorted on the way in while the main
        // world is taken from the unsorted array: {9, 4, 7} gives wanted {4, 7, 9} and main world
        // 7.
        for (uint32_t i = 0; i < record->ul_Count; ++i) InsertSorted(&wanted, record->pul_Keys[i]);
        WOR_gul_MainWorldKey = record->ul_Count ? record->pul_Keys[record->ul_Count - 1] : kNone;
        return wanted;
    }
    if (!noStream)
    {
        LOA_SetFetchAnyFile(1);
        BIG_SpeedMode_Start(listKey, 0);
    }
    WOR_gul_MainWorldKey = WOR_ExpandWorldList(listKey, &wanted, 0);
    // The stop and the flag reset also run when noStream skipped the start, so speed mode and the
    // fetch flag are off afterwards on both routes.
    BIG_SpeedMode_Stop();
    LOA_SetFetchAnyFile(0);
    return wanted;
}

void UnloadUnwanted(WOR_tdst_World* super, const std::vector<uint32_t>& wanted)
{
    // Works on a copy because WOR_KeyVector_Remove changes the shared vector during the loop.
    std::vector<uint32_t> loaded(WOR_gpst_LoadedKeys->pul_Keys, WOR_gpst_LoadedKeys->pul_Keys + WOR_gpst_LoadedKeys->ul_Count);
    std::sort(loaded.begin(), loaded.end());
    for (uint32_t key : loaded)
    {
        if (std::binary_search(wanted.begin(), wanted.end(), key)) continue;
        if (WOR_tdst_World* w = LoadedWorld(key))
        {
            WOR_RemoveWorld(super, w);
            WOR_World_Free(w);
        }
        // The key goes even when no world was found for it; a key left behind would make LoadOne
        // skip that world later.
        WOR_KeyVector_Remove(WOR_gpst_LoadedKeys, key);
    }
}

// Does nothing for a key the container lacks or a world that is already there, so it can be called
// for every wanted key. The key is recorded only after a successful read, which lets a later list
// try a failed world again.
void LoadOne(WOR_tdst_World* super, uint32_t key)
{
    if (!InContainer(key) || LoadedWorld(key) || WOR_KeyVector_Has(WOR_gpst_LoadedKeys, key)) return;
    BIG_SpeedMode_Start(key, 0);
    WOR_tdst_World* w = WOR_LoadWorldForMerge(key);
    if (w)
    {
        MergeWorld(super, w);
        WOR_AddToWorldTable(w);
        if (GDI_gpst_CurrentDisplay) GDI_LoadWorldTextures(GDI_gpst_CurrentDisplay, w);
    }
    // Reached after a failed read too, so speed mode does not stay on for the next world.
    BIG_SpeedMode_Stop();
    if (!w) return;
    WOR_KeyVector_Add(WOR_gpst_LoadedKeys, key);
    if (cLoader_gpst_Loader) cLoader_gpst_Loader->RegisterMerged(key);
}

/// Releases what the previous world set left in the graphics, the text banks,
/// the AI and the input.
void ReleasePreviousSet()
{
    // The main display lets go of its world before any world is freed; WOR_ListLoad_Finish
    // attaches the active world again.
    if (GDI_gpst_MainDisplay) GDI_DetachWorld(GDI_gpst_MainDisplay);
    FX_Close();
    GDI_FreeShadowRecord(GDI_gpst_CurrentDisplay);
    STR_ClearKeyList();
    GDI_DepthLists_Reset();
    TEXT_FreeBanks(0);
    AI_ResetWorldState();
}

/// Replaces the loaded sound bank set with the list's.
void LoadBankSet(uint32_t listKey)
{
    // Asking again for the set already loaded costs nothing. Sets are requested by name, the list
    // key as text: 0x1A2B becomes "0x00001a2b", which with its terminator fits the 16 bytes.
    if (!SND_gi_EngineRunning || SND_gb_SoundOff || listKey == SND_gul_BankSetKey) return;
    char name[16];
    if (SND_gul_BankSetKey != 0xFFFFFFFFu)
    {
        std::snprintf(name, sizeof name, "0x%08x", SND_gul_BankSetKey);
        RequestBankSetUnload(name, 1);
    }
    std::snprintf(name, sizeof name, "0x%08x", listKey);
    RequestBankSetLoad(name, 1);
    // The loop after this drives the bank loader until it is idle, so the function blocks and the
    // key is recorded only once loading has ended.
    SND_StartBankLoader();
    while (SND_IsBankLoaderBusy()) UpdateBankLoading();
    SND_gul_BankSetKey = listKey;
}

void FinishLoad(WOR_tdst_World* super)
{
    // Null when the list names no world or its main world could not be read; the steps that use it
    // are then skipped.
    WOR_tdst_World* main = LoadedWorld(WOR_gul_MainWorldKey);
    if (AI_gpst_MainActors[0] && main) AI_gpst_MainActors[0]->pst_World = main;
    // Worlds are read with the main world last, whatever its key; here the shared vector is put in
    // ascending order.
    std::sort(WOR_gpst_LoadedKeys->pul_Keys, WOR_gpst_LoadedKeys->pul_Keys + WOR_gpst_LoadedKeys->ul_Count);
    // WOR_LoadWorldForMerge also sets this, but a list whose worlds are all present reads none.
    WOR_gpst_CurrentWorld = super;
    WOR_World_ResetCollision(super);
    super->b_CollisionTableChanged = 1;
    if (main)
    {
        // Build overwrites this global for every world read, so the main world's key is put back
        // before its bank is loaded.
        WOR_gul_TextBankKey = main->ul_TextBankKey;
        TEXT_LoadWorldBank(WOR_gul_TextBankKey);
    }
    if (super->ul_NbViews && super->pst_Views)
        if (void* display = static_cast<WOR_tdst_View*>(super->pst_Views)[0].pst_Display)
            GDI_DriverRequest(static_cast<GDI_tdst_DisplayData*>(display), 35);
    OBJ_World_ResolveLoadedObjects(super);
    AI_ResolveDynAINodes();
    BIG_FreeReadBuffers();
    CTimeRecorder* recorder = ENG_gpst_TimeRecorder;
    // A recorder that is already recording or rewinding is left to carry on.
    if (recorder && !recorder->IsRecording() && !recorder->IsRewinding()) recorder->Start();
    WOR_ListLoad_Finish(super);
    // Comes last, after the objects are resolved. OBJ_World_Leave later handles only objects with
    // this mark.
    OBJ_World_MarkLive(super);
}

// With {1, 2, 3} merged and a list of {2, 3, 4} whose main world is 3, world 1 is freed, 2 and 3
// stay untouched and only 4 is read.
void LoadOnMainThread(uint32_t listKey, int32_t noStream)
{
    ERR_LogPrintf("===========================Loading WOL: 0X%X===========================\n", listKey);
    WOR_gul_LoadGeneration++;
    ReleasePreviousSet();
    if (!WOR_gpst_SuperWorld) WOR_gpst_SuperWorld = WOR_CreateSuperWorld();
    WOR_tdst_World* super = WOR_gpst_SuperWorld;
    std::vector<uint32_t> wanted = WantedWorlds(listKey, noStream);
    // Freeing comes before reading, so worlds that are going and worlds that are coming are not
    // held together.
    UnloadUnwanted(super, wanted);
    // The dynamic functions of the worlds that went go with them.
    AI_FreeUnheldDynAIFunctions();
    for (uint32_t key : wanted)
        if (key != WOR_gul_MainWorldKey) LoadOne(super, key);
    // If the main world is already merged, LoadOne returns at once and the order of the others
    // does not matter to it.
    if (WOR_gul_MainWorldKey != kNone) LoadOne(super, WOR_gul_MainWorldKey);
    LoadBankSet(listKey);
    FinishLoad(super);
}
}  // namespace

// keySet is added to, not cleared, and anything already in it must be sorted. The last argument is
// not used.
uint32_t WOR_ExpandWorldList(uint32_t listKey, std::vector<uint32_t>* keySet, uint32_t)
{
    std::vector<uint32_t> path;
    return Expand(listKey, keySet, path);
}

void WOR_FreeWorldListTable()
{
    // The records hold plain pointers, so the arrays must be freed before clear() forgets them.
    for (WOR_tdst_ListRecord& r : s_ast_ListRecords) OBJ_Free(r.pul_Keys);
    s_ast_ListRecords.clear();
    LOA_KeyTable_Free(&WOR_gst_ListTable);
}

namespace
{
/// Records of the table file; false on a count the bytes cannot hold.
bool ParseListTable(OBJ_tdst_LoadCursor* c)
{
    // The layout is a list count, then for each list its key, a world count and that many world
    // keys. On failure the records read so far stay in place for the caller to free.
    uint32_t lists = OBJ_Cursor_U32(c);
    // A list takes at least 8 bytes, its key and its count, so a count of 1000 with 100 bytes left
    // is refused before the loop starts.
    if (!OBJ_Cursor_Fits(c, lists, 8)) return false;
    for (uint32_t i = 0; i < lists; ++i)
    {
        uint32_t key = OBJ_Cursor_U32(c);
        uint32_t n = OBJ_Cursor_U32(c);
        if (!OBJ_Cursor_Fits(c, n, 4)) return false;
        // The count was checked against the remaining bytes before this allocation. An empty list
        // still gets room for one key.
        WOR_tdst_ListRecord r{n, static_cast<uint32_t*>(OBJ_p_Alloc(std::max(n, 1u) * 4))};
        for (uint32_t k = 0; k < n; ++k) r.pul_Keys[k] = OBJ_Cursor_U32(c);
        // The index is the size before push_back, so the insert has to come first.
        LOA_KeyTable_Insert(&WOR_gst_ListTable, key, uint32_t(s_ast_ListRecords.size()));
        s_ast_ListRecords.push_back(r);
    }
    return true;
}
}  // namespace

void WOR_LoadWorldListTable()
{
    WOR_FreeWorldListTable();
    uint32_t pos = LOA_KeyTable_Search(&BIG_gst.st_KeyTable, WOR_Cul_ListTableKey);
    // A position equal to the key itself is also taken as no table.
    if (pos == LOA_C_NotFound || pos == WOR_Cul_ListTableKey)
    {
        LOA_KeyTable_Init(&WOR_gst_ListTable, 10);
        return;
    }
    uint32_t length = 0;
    uint8_t* data = BIG_ReadFileAlloc(pos, &length, 1);
    OBJ_tdst_LoadCursor c = OBJ_Cursor_Make(data, length, WOR_Cul_ListTableKey);
    LOA_KeyTable_Init(&WOR_gst_ListTable, 10);
    // Keys are inserted with the sorted flag off and sorted once at the end, ready for searching.
    // The flag is global, so it goes back to 1 even when parsing fails.
    LOA_gb_KeyTableSorted = 0;
    bool ok = data && ParseListTable(&c);
    LOA_gb_KeyTableSorted = 1;
    LOA_KeyTable_Sort(&WOR_gst_ListTable);
    BIGio_Free(data);
    if (ok) return;
    OBJ_Cursor_ContentError(&c, "world-list table unreadable");
    // A table read halfway is dropped whole; lookups then answer null and WantedWorlds falls back
    // to the list files.
    WOR_FreeWorldListTable();
    LOA_KeyTable_Init(&WOR_gst_ListTable, 10);
}

// The pointer leads into the record vector, so it holds only until the table is loaded again or
// freed.
const WOR_tdst_ListRecord* WOR_FindWorldListInTable(uint32_t listKey)
{
    uint32_t index = LOA_KeyTable_Search(&WOR_gst_ListTable, listKey);
    if (index == LOA_C_NotFound || index >= s_ast_ListRecords.size()) return nullptr;
    return &s_ast_ListRecords[index];
}

// Reads the world and everything it refers to before returning: the pending reference holds the
// address of a local, so it must be resolved here. The caller does the merging and the
// bookkeeping.
WOR_tdst_World* WOR_LoadWorldForMerge(uint32_t worldKey)
{
    void* loaded = nullptr;
    LOA_AddPendingRef(worldKey, &loaded, WOR_ul_CallbackReadWorldFile, LOA_C_MustExist);
    LOA_Resolve();
    WOR_gpst_CurrentWorld = WOR_gpst_SuperWorld;
    auto* w = static_cast<WOR_tdst_World*>(loaded);
    if (!w) return nullptr;
    // Mistyped references are dropped before the object walk, so the fix-up does not follow them.
    OBJ_World_DropMistypedReferences(w);
    GRID_World_DropMistyped(w);
    NET_World_DropMistyped(w);
    WOR_ForEachObject(&w->st_AllWorldObjects, [&](OBJ_tdst_GameObject* o, ARR_tdst_PtrValueEntry*) {
        // Skips objects that are stamped or already fixed up, so the fix-up does not run on them a
        // second time.
        if ((o->uc_PassStamps & 0x10u) || OBJ_b_IsFixedUp(o)) return;
        OBJ_ReinitLoadedObject(w, o, false, false);
        OBJ_PostLoadFixUp(w, o, false);
    });
    WOR_World_ResetCollision(w);
    return w;
}

void WOR_ListLoad_Finish(WOR_tdst_World* super)
{
    ENG_gb_PostLoad = 1;
    INO_ResetEnableMask();
    WOR_gb_ReattachDisplay = 1;
    // Must precede the attach call, which is given only the display and not the world.
    WOR_gpst_ActiveWorld = super;
    if (GDI_gpst_MainDisplay) ENG_AttachActiveWorld(GDI_gpst_MainDisplay);
    if (GDI_gpst_CurrentDisplay) GDI_StampAfterLoad(GDI_gpst_CurrentDisplay);
}

WOR_tdst_World* WOR_RequestWorldList(uint32_t listKey)
{
    // Cleared on both routes before any world is freed, so the current portal cannot point into
    // one that goes.
    WOR_gpst_CurrentPortal = nullptr;
    if (ENG_gb_DynamicLoading && cLoader_gpst_Loader)
    {
        WOR_tdst_World* main = cLoader_gpst_Loader->LoadWorldListNow(listKey);
        // The list's sound banks, as a load on the main thread reads them:
        // before the new worlds' scripts start and ask for their sounds.
        LoadBankSet(listKey);
        INO_UpdateActions();
        return main;
    }
    LoadOnMainThread(listKey, 0);
    return LoadedWorld(WOR_gul_MainWorldKey);
}

WOR_tdst_World* WOR_LoadWorldList(uint32_t, uint32_t listKey, int32_t noStream)
{
    GDI_ClearLoadedTextureCount();
    if (!WOR_gb_SyncListLoad)
    {
        WOR_RequestWorldList(listKey);
        return WOR_gpst_SuperWorld;
    }
    // Cleared before the load starts, so a request made while it runs already takes the other
    // route.
    WOR_gb_SyncListLoad = 0;
    LoadOnMainThread(listKey, noStream);
    return WOR_gpst_SuperWorld;
}
