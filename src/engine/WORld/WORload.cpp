// Reading worlds. A world file names the world's object capacity, name,
// matrix and a few values, and the keys of what the world brings: its key
// list, its object list, its grids, its networks and its text bank. The
// reader builds a world with its object table and queues the key list and
// the object list; LOA_Resolve then reads the objects into the world being
// loaded (WOR_gpst_LoadingWorld).

#include "engine/WORld/WORload.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "collision/GRIload.h"
#include "engine/NETworks/NETload.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/OBJects/OBJload.h"
#include "engine/OBJects/OBJmemory.h"
#include "engine/WORld/WORdisplay.h"
#include "engine/WORld/WORobjects.h"
#include "engine/WORld/WORworld.h"
#include "sdk/BIGfiles/BIGopen.h"
#include "sdk/BIGfiles/BIGread.h"
#include "sdk/BIGfiles/LOAding/LOAkeytable.h"
#include "sdk/BIGfiles/LOAding/LOAresolve.h"
#include "sdk/ERRors/ERRlog.h"

namespace
{
// Builds a world from its file in two stages. The reader callback checks and parses the fixed
// fields, creates the world and queues references to its parts; LOA_Resolve then calls the other
// readers, which fill the world in. WOR_ReadWorld drives this, finishes the new objects and, when
// given a target, moves objects and grids into it and frees the world just read.
// WOR_gpst_LoadingWorld carries the world between the stages, so it has to be set before the
// queued parts are resolved.
constexpr uint32_t S = LOA_C_StreamAbsent;
constexpr uint32_t kNone = 0xFFFFFFFFu;
/// Larger capacities in a file are taken as this: it is only a starting size.
constexpr uint32_t kMaxCapacity = 65536;

// Both 0 and 0xFFFFFFFF stand for no key in these files.
bool IsKey(uint32_t key) { return key != 0 && key != kNone; }

bool InContainer(uint32_t key)
{
    return IsKey(key) && LOA_KeyTable_Search(&BIG_gst.st_KeyTable, key) != LOA_C_NotFound;
}

// Holds the parsed values apart from the world, so a file that is cut short is refused before a
// world is allocated.
struct WorldFile
{
    uint32_t capacity, keyListKey, viewBits, value, byteValue, gridKey, objectListKey, networkKey, textBankKey;
    char name[60];
    MATH_tdst_Matrix matrix;
};

// The order of the calls is the file layout. Errors collect in the cursor and are checked once at
// the end, so the fields mean nothing when this answers false.
bool ReadFields(OBJ_tdst_LoadCursor* c, WorldFile* f)
{
    f->capacity = OBJ_Cursor_U32(c);
    // Skips marked S cover bytes a speed-mode stream leaves out; without the mark the later fields
    // would be read from the wrong place there.
    OBJ_Cursor_Skip(c, 4, S);
    std::memset(f->name, 0, sizeof f->name);
    if (OBJ_Cursor_Need(c, 60, 0)) LOA_ReadString(&c->pc, f->name, 60, 0);
    f->keyListKey = OBJ_Cursor_U32(c);
    OBJ_Cursor_Matrix(c, &f->matrix);
    f->viewBits = OBJ_Cursor_U32(c);
    f->value = OBJ_Cursor_U32(c);
    OBJ_Cursor_Skip(c, 4, S);
    f->byteValue = OBJ_Cursor_U32(c);
    OBJ_Cursor_Skip(c, 40);
    OBJ_Cursor_Skip(c, 4, S);
    uint32_t gridA = OBJ_Cursor_U32(c);
    uint32_t gridB = OBJ_Cursor_U32(c);
    // The second grid key wins when it is a real key; otherwise the first is taken, which may
    // itself be empty.
    f->gridKey = IsKey(gridB) ? gridB : gridA;
    f->objectListKey = OBJ_Cursor_U32(c);
    f->networkKey = OBJ_Cursor_U32(c);
    f->textBankKey = OBJ_Cursor_U32(c);
    return !c->b_Bad;
}

WOR_tdst_World* Build(const WorldFile& f, uint32_t ownKey)
{
    WOR_tdst_World* w = WOR_World_Alloc();
    w->ul_OwnKey = ownKey;
    WOR_World_Init(w, std::min(f.capacity, kMaxCapacity), false);
    std::memcpy(w->asz_Name, f.name, sizeof w->asz_Name);
    w->st_Matrix = f.matrix;
    // A matrix whose type is not valid is replaced by identity rather than failing the world.
    if (!MATH_b_MatrixTypeIsValid(&w->st_Matrix)) MATH_SetIdentityMatrix(&w->st_Matrix);
    WOR_gpst_LoadingWorld = w;
    // The file value is a float's bit pattern, so it is copied as bytes and not converted as a
    // number.
    std::memcpy(&static_cast<WOR_tdst_View*>(w->pst_Views)->f_ViewValue, &f.viewBits, 4);
    w->ul_FileValue = f.value;
    // Out of range becomes 0 and is not clamped: 255 stays, 300 gives 0.
    w->ul_ByteValue = f.byteValue <= 255 ? f.byteValue : 0;
    w->ul_GridKey = IsKey(f.gridKey) ? f.gridKey : kNone;
    w->ul_NetworkKey = IsKey(f.networkKey) ? f.networkKey : kNone;
    // A text bank key the container lacks is dropped here, whereas such grid and network keys are
    // kept so that the reader can log them.
    w->ul_TextBankKey = InContainer(f.textBankKey) ? f.textBankKey : kNone;
    WOR_gul_TextBankKey = w->ul_TextBankKey;
    return w;
}
}  // namespace

void* WOR_ul_CallbackReadWorldFile(uint32_t pos)
{
    uint32_t ownKey = LOA_GetResolvingKey();
    uint32_t length = 0;
    const uint8_t* data = BIG_ReadFileToTemp(pos, &length, 1);
    OBJ_tdst_LoadCursor c = OBJ_Cursor_Make(data, length, ownKey);
    if (!OBJ_Cursor_Need(&c, 8, 0) || std::memcmp(c.pc, ".wow", 4) != 0) return nullptr;
    c.pc += 4;
    if (OBJ_Cursor_U32(&c) != WOR_Cul_WorldVersion) return nullptr;
    WorldFile f;
    if (!ReadFields(&c, &f)) return OBJ_Cursor_ContentError(&c, "world file cut short");
    // Up to four references are queued below: key list, objects, grids and networks. Checking for
    // room before Build means a refusal leaves no half-made world behind.
    if (LOA_GetPendingCount() + 4 >= LOA_C_RingSize - 1)
        return OBJ_Cursor_ContentError(&c, "more references than the loader can hold");
    WOR_tdst_World* w = Build(f, ownKey);
    // The loader writes through the address of the world's own field later, so the world must stay
    // allocated until the references are resolved.
    if (IsKey(f.keyListKey))
        LOA_AddPendingRef(f.keyListKey, reinterpret_cast<void**>(&w->pst_KeyList), WOR_ul_CallbackLoadKeyList, 0);
    LOA_AddPendingRef(f.objectListKey, nullptr, WOR_ul_CallbackLoadObjectList, 0);
    // A grid key the container lacks would end the load in the loader's
    // fatal report; the world goes on without grids instead.
    if (InContainer(w->ul_GridKey))
        LOA_AddPendingRef(w->ul_GridKey, &w->pst_AllGrids, GRID_ul_CallbackLoadGroup, 17);
    else if (IsKey(w->ul_GridKey))
        ERR_LogPrintf("World (key %08x): grid group %08x not in the container\n", ownKey, w->ul_GridKey);
    if (InContainer(w->ul_NetworkKey))
        LOA_AddPendingRef(w->ul_NetworkKey, reinterpret_cast<void**>(&w->pst_Networks), NET_LoadWorldLinkSets, 1);
    else if (IsKey(w->ul_NetworkKey))
        ERR_LogPrintf("World (key %08x): link-set list %08x not in the container\n", ownKey, w->ul_NetworkKey);
    return w;
}

void* WOR_ul_CallbackLoadKeyList(uint32_t pos)
{
    uint32_t length = 0;
    const uint8_t* data = BIG_ReadFileToTemp(pos, &length, 1);
    OBJ_tdst_LoadCursor c = OBJ_Cursor_Make(data, length, LOA_GetResolvingKey());
    // An entry is a key plus 4 more bytes, which speed mode leaves out: 24 bytes hold 3 keys
    // normally and 6 in speed mode.
    uint32_t entry = BIG_IsSpeedModeActive() ? 4 : 8;
    uint32_t count = length / entry;
    if (count == 0) return nullptr;
    auto* list = OBJ_New<WOR_tdst_KeyList>();
    list->ul_Count = count;
    list->pul_Keys = static_cast<uint32_t*>(OBJ_p_Alloc(count * 4));
    for (uint32_t i = 0; i < count; ++i)
    {
        list->pul_Keys[i] = OBJ_Cursor_U32(&c);
        OBJ_Cursor_Skip(&c, 4, S);
    }
    // Searches halve the list: a list stored out of order is put in order.
    if (!std::is_sorted(list->pul_Keys, list->pul_Keys + count)) std::sort(list->pul_Keys, list->pul_Keys + count);
    return list;
}

void WOR_World_CompleteTables(WOR_tdst_World* w)
{
    // The active-object table doubles as the mark that all these tables exist, so a second call
    // changes nothing.
    if (w->st_ActiveObjects.p_Base) return;
    ARR_PtrValueTable_Init(&w->st_ActiveObjects, 1000, 0.1f);
    ARR_List_Init(&w->st_DisplayList, &WOR_SortedList_NodeCompare);
    ARR_PtrValueTable_Init(&w->st_LightTable, 100, 0.1f);
    ARR_PtrValueTable_Init(&w->st_ThirdTable, 100, 0.1f);
    WOR_World_InitTables(&w->st_EngineTables);
}

namespace
{
void FinishObject(WOR_tdst_World* target, OBJ_tdst_GameObject* o, int32_t mode)
{
    // Finishing an object can depend on the current world, so it is set for each one.
    WOR_gpst_CurrentWorld = target;
    OBJ_ReinitLoadedObject(target, o, mode != 0, true);
}

void MoveObjectsInto(WOR_tdst_World* loaded, WOR_tdst_World* target)
{
    WOR_ForEachObject(&loaded->st_AllWorldObjects, [&](OBJ_tdst_GameObject* o, ARR_tdst_PtrValueEntry*) {
        o->uc_PassStamps &= uint8_t(~0x10u);
        // An object that both worlds name is already in the target and is not added twice.
        if (!ARR_PtrValueTable_Find(&target->st_AllWorldObjects, o))
            ARR_PtrValueTable_Add(&target->st_AllWorldObjects, o, 0);
    });
    target->st_Matrix = loaded->st_Matrix;
}
}  // namespace

WOR_tdst_World* WOR_ReadWorld(WOR_tdst_World* target, uint32_t key, int32_t mode)
{
    ERR_LogPrintf("\nLoading world: 0x%08X", key);
    if (key == kNone) return nullptr;
    uint32_t pos = BIG_FindPositionOfKey(key);
    void* known = LOA_FindAddressOfPos(pos);
    // The world already loaded is answered as it is; a target given by the caller is left
    // untouched.
    if (known != LOA_pv_NotFound && known) return static_cast<WOR_tdst_World*>(known);
    void* loaded = nullptr;
    LOA_AddPendingRef(key, &loaded, WOR_ul_CallbackReadWorldFile, LOA_C_MustExist);
    LOA_Resolve();
    auto* w = static_cast<WOR_tdst_World*>(loaded);
    if (!w) return nullptr;
    OBJ_World_DropMistypedReferences(w);
    GRID_World_DropMistyped(w);
    NET_World_DropMistyped(w);
    WOR_tdst_World* into = target ? target : w;
    WOR_World_CompleteTables(into);
    if (into != w)
    {
        // Stamps the objects the target already had, so the loop below finishes only those that
        // are new to it.
        WOR_ForEachObject(&into->st_AllWorldObjects,
                          [](OBJ_tdst_GameObject* o, ARR_tdst_PtrValueEntry*) { o->uc_PassStamps |= 0x10u; });
        into->ul_FileValue = w->ul_FileValue;
        into->ul_ByteValue = w->ul_ByteValue;
    }
    ARR_tdst_PtrValueTable* t = &w->st_AllWorldObjects;
    // Base and end are read afresh on each step, so the loop still works if finishing an object
    // makes the table grow or move.
    for (uint32_t i = 0; t->p_Base && t->p_Base + i < t->p_End; ++i)
    {
        auto* o = static_cast<OBJ_tdst_GameObject*>(t->p_Base[i].p);
        if (!ARR_IsFreeEntry(o) && !(o->uc_PassStamps & 0x10u)) FinishObject(into, o, mode);
    }
    if (auto* grids = static_cast<GRID_tdst_AllGrids*>(w->pst_AllGrids))
    {
        GRID_AddGrids(grids);
        GRID_World_TakeGrids(into, w);
    }
    if (into == w) return w;
    MoveObjectsInto(w, into);
    std::memcpy(into->asz_Name, w->asz_Name, sizeof into->asz_Name);
    // The objects now belong to the target, so the table is emptied before the world that read
    // them is freed.
    ARR_Table_Clear(&w->st_AllWorldObjects);
    WOR_World_Free(w);
    // The position still led to the world just freed; from here on a lookup of this key finds the
    // target.
    LOA_RegisterAddress(pos, into);
    return into;
}

WOR_tdst_World* WOR_LoadWorldByKey(uint32_t key, uint32_t, int32_t mode)
{
    WOR_tdst_World* w = WOR_ReadWorld(nullptr, key, mode);
    if (!w) return nullptr;
    WOR_World_ResetCollision(w);
    WOR_AddToWorldTable(w);
    return w;
}
