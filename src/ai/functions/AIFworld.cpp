// AI world functions: the world table, world and world-list loading, the
// engine reset request, switching objects off and on, portals, letterbox and
// background colour.

#include "ai/functions/AIFworld.h"

#include <cstdio>
#include <vector>

#include "ai/AIhandler.h"
#include "ai/functions/AIFarrayarg.h"
#include "ai/functions/AIfunctions.h"
#include "engine/ENGine/ENGmain.h"
#include "engine/OBJects/OBJBoundingvolume.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/OBJects/OBJload.h"
#include "engine/OBJects/OBJsubrecords.h"
#include "engine/VIDeo/VIDEO.h"
#include "engine/WORld/WORlist.h"
#include "engine/WORld/WORload.h"
#include "engine/WORld/WORobjects.h"
#include "engine/WORld/WORportal.h"
#include "engine/WORld/WORworld.h"
#include "gfx/GDIdisplay.h"
#include "modifier/MDFmodifier.h"
#include "pc/PCLoadingScreen.h"
#include "sdk/BIGfiles/BIGopen.h"
#include "sdk/BIGfiles/LOAding/LOAresolve.h"
#include "sdk/ERRors/ERRlog.h"

// Lets scripts load, activate and change worlds through their index in the world table. WorldEntry
// and WorldAt turn an index into an entry or a world and stop with a fatal report on a bad one, so
// the functions built on them need no checks of their own. The functions ending in _C hold the
// work shared with compiled scripts, while the node functions take their arguments off the value
// stack, last argument first, and push the answer. Activation keeps the table flag and
// WOR_gpst_ActiveWorld in step, and switching objects on or off marks the world's object tables as
// changed.
AI_tdst_WorldPair AI_gast_WorldPairs[AI_Cul_MaxWorldPairs];
uint32_t AI_gul_NbWorldPairs;

namespace
{
/// Control flag of objects a script never switches off.
constexpr uint32_t kKeptOn = 0x08000000;

// These ids name the function in fatal reports and repeat the ids of the rows in kWorldRows, so a
// row and its constant have to change together.
constexpr uint16_t kActivateWorld = 0x1f41, kDeactivateWorld = 0x1f42, kGetObject = 0x1f43,
                   kDeactivateObjects = 0x1f4a, kActivateObjects = 0x1f4b, kSetColour = 0x1f4f, kGetColour = 0x1f50,
                   kAddPortal = 0x1f5a;

// Counts free entries too, so the result is a bound for indices and not the number of loaded
// worlds. A table without storage gives 0.
int32_t NbWorldEntries()
{
    const ARR_tdst_PtrValueTable& t = WOR_gst_AllWorlds.st_Worlds;
    return t.p_Base ? int32_t(t.p_End - t.p_Base) : 0;
}

// Checks only the range of the index. A free entry passes, so callers that need the world itself
// go through WorldAt.
ARR_tdst_PtrValueEntry* WorldEntry(int32_t index, uint16_t id)
{
    if (index < 0 || index >= NbWorldEntries()) [[unlikely]]
    {
        char what[64];
        std::snprintf(what, sizeof what, "world index %d is outside the world table", index);
        AI_FunctionFatal(id, what);
    }
    return WOR_gst_AllWorlds.st_Worlds.p_Base + index;
}

// Adds to WorldEntry the check that the entry is in use, so the pointer it answers can be used
// without another test.
WOR_tdst_World* WorldAt(int32_t index, uint16_t id)
{
    const ARR_tdst_PtrValueEntry* e = WorldEntry(index, id);
    if (ARR_IsFreeEntry(e->p)) [[unlikely]]
    {
        char what[48];
        std::snprintf(what, sizeof what, "no world at index %d", index);
        AI_FunctionFatal(id, what);
    }
    return static_cast<WOR_tdst_World*>(e->p);
}

// Raises the report only while the function stack is not empty, that is, when a script calls from
// inside a function.
void FatalInFunction(const char* text)
{
    if (AI_gi_FunctionStackLevel != 0)
        ERR_ReportFatal(1, __FILE__, __LINE__, "AI_gi_FunctionStackLevel == 0", text, nullptr, 1);
}
}  // namespace

WOR_tdst_World* AI_EvalFunc_WORActivateWorld_C(int32_t index)
{
    // The flag is set before the lookup, because the lookup searches for active worlds and could
    // otherwise pass over this one.
    WorldEntry(index, kActivateWorld)->ul_Value |= WOR_Cul_WorldActive;
    WOR_gpst_ActiveWorld = WOR_GetActiveWorldByIndex(index);
    return WOR_gpst_ActiveWorld;
}

int32_t AI_EvalFunc_WORLoadWorldList_C(uint32_t listKey)
{
    // Runs before the load, while WOR_gpst_CurrentWorld still names the world whose caches are to
    // be released.
    WOR_World_ReleaseObjectCaches(WOR_gpst_CurrentWorld);
    WOR_LoadWorldList(0, listKey, 0);
    PCLoadingScreen* screen = PCLoadingScreen::Get();
    // The movie is taken before the loading screen is stopped and given to the player only
    // afterwards; a null movie leaves the player as it is.
    MOV_Movie* movie = screen->TakeNextMovie();
    screen->Stop();
    if (movie) VIDEO_SetCurrentBink(movie);
    return 0;
}

// Only raises the request flag; nothing is reset here. The status it answers tells the caller to
// abandon the AI pass.
int32_t AI_EvalFunc_WORReinit_C()
{
    ENG_gb_ResetRequest = 1;
    return AI_Cl_AbortPass;
}

void AI_EvalFunc_WORDeactivateObjects_C(int32_t index, int32_t mask)
{
    WOR_tdst_World* world = WorldAt(index, kDeactivateObjects);
    WOR_ForEachObject(&world->st_ActiveObjects, [&](OBJ_tdst_GameObject* o, ARR_tdst_PtrValueEntry*) {
        // One shared bit is enough to match: mask 6 selects identities with bit 1 or bit 2, and
        // mask 0 selects nothing. The return leaves only the lambda, so the walk goes on with the
        // next object.
        if (!(o->ul_IdentityFlags & uint32_t(mask)) || !OBJ_b_IsActive(o) || (o->ul_ControlFlags & kKeptOn)) return;
        o->ul_ControlFlags |= OBJ_C_ControlFlag_AIInactive;
        WOR_World_DeactivateObject(o, world);
        MDF_FreezeAll(o, true);
    });
    world->b_ObjectTablesChanged = 1;
}

void AI_EvalFunc_WORActivateObjects_C(int32_t index, int32_t mask)
{
    WOR_tdst_World* world = WorldAt(index, kActivateObjects);
    // Walks the table of all the world's objects, whereas the deactivation walks the active ones.
    // There is no test for kKeptOn or for an object that is already active, so the calls below are
    // made for those as well.
    WOR_ForEachObject(&world->st_AllWorldObjects, [&](OBJ_tdst_GameObject* o, ARR_tdst_PtrValueEntry*) {
        if (!(o->ul_IdentityFlags & uint32_t(mask))) return;
        o->ul_ControlFlags &= ~OBJ_C_ControlFlag_AIInactive;
        WOR_World_ActivateObject(o, world);
        MDF_UnfreezeAll(o, true);
    });
    world->b_ObjectTablesChanged = 1;
    // Sorted once after the walk, when the objects switched back on have all been dealt with.
    WOR_Table_SortByPriority(&world->st_EngineTables.st_AI);
}

// Gives three kinds of answer: the object, LOA_pv_NotFound when nothing is loaded for the key, and
// null when the loaded file is not a game object. Callers must test for the marker before they use
// the pointer, since it is not null.
OBJ_tdst_GameObject* AI_EvalFunc_WORGetLoadedByKey_C(uint32_t key)
{
    void* address = LOA_FindAddressOfPos(BIG_FindPositionOfKey(key));
    if (address == LOA_pv_NotFound) return static_cast<OBJ_tdst_GameObject*>(LOA_pv_NotFound);
    // A key names a file of any kind: only a game object is answered as one.
    return OBJ_IsLoadedObject(address) ? static_cast<OBJ_tdst_GameObject*>(address) : nullptr;
}

void AI_EvalFunc_AddPortal_C(OBJ_tdst_GameObject* object, uint32_t worldKey, uint32_t listKey,
                             OBJ_tdst_GameObject* const* listeners, int32_t count, uint32_t loaderFlag)
{
    // The tests run from left to right, so a null object or a missing volume raises the report
    // without being dereferenced.
    if (!object || !object->pst_BV || !OBJ_BV_IsSphere(object->pst_BV))
        ERR_ReportFatal(0, __FILE__, __LINE__, "OBJ_BV_IsSphere(pst_GO->pst_BV)",
                        "AddPortal: Object must have a spherical BV", nullptr, 1);
    // Has to come before the cast below, which would turn a count of -1 into 4294967295.
    if (count < 0) AI_FunctionFatal(kAddPortal, "negative object count");
    WOR_AddPortal(object, worldKey, listKey, listeners, uint32_t(count), loaderFlag);
}

void AI_EvalFunc_RemovePortal_C(OBJ_tdst_GameObject* object)
{
    if (object) WOR_RemovePortal(object);
}

void AI_EvalFunc_WORSetLetterbox_C(float fraction)
{
    if (GDI_gpst_CurrentDisplay) GDI_gpst_CurrentDisplay->f_Letterbox = fraction;
}

float AI_EvalFunc_WORGetLetterbox_C()
{
    return GDI_gpst_CurrentDisplay ? GDI_gpst_CurrentDisplay->f_Letterbox : 0.0f;
}

namespace
{
// Answers the table index of the loaded world, the form in which the other world functions expect
// it.
int32_t WORLoadWorld(int32_t key)
{
    return WOR_GetWorldIndex(WOR_LoadWorldByKey(uint32_t(key), 0, 1));
}

void WORActivateWorld(int32_t index)
{
    AI_EvalFunc_WORActivateWorld_C(index);
}

// Clears only the flag of the entry. WOR_gpst_ActiveWorld stays as it is until the next activation
// looks it up again.
void WORDeactivateWorld(int32_t index)
{
    WorldEntry(index, kDeactivateWorld)->ul_Value &= ~WOR_Cul_WorldActive;
}

int32_t WORLoadWorldList(int32_t key)
{
    return AI_EvalFunc_WORLoadWorldList_C(uint32_t(key));
}

// Finds the current world by comparing pointers. Without a match the answer is the number of
// entries and not -1: with three entries it is 3, an index that WorldEntry rejects.
int32_t WORGetCurrentWorldIndex()
{
    const int32_t n = NbWorldEntries();
    for (int32_t i = 0; i < n; ++i)
    {
        const ARR_tdst_PtrValueEntry& e = WOR_gst_AllWorlds.st_Worlds.p_Base[i];
        if (!ARR_IsFreeEntry(e.p) && e.p == WOR_gpst_CurrentWorld) return i;
    }
    return n;
}

void WORSetBackgroundColor(int32_t index, int32_t colour)
{
    WorldAt(index, kSetColour)->ul_BackgroundColour = uint32_t(colour);
}

int32_t WORGetBackgroundColor(int32_t index)
{
    return int32_t(WorldAt(index, kGetColour)->ul_BackgroundColour);
}

void WORSetLetterbox(float fraction)
{
    AI_EvalFunc_WORSetLetterbox_C(fraction);
}

// 0 stands for a missing main actor as well as for an actor without a world.
int32_t WORGetMainActorWorldKey()
{
    const OBJ_tdst_GameObject* actor = AI_gpst_MainActors[0];
    return actor && actor->pst_World ? int32_t(actor->pst_World->ul_OwnKey) : 0;
}

/// The object word of an entry of the world's object table, as an integer.
AI_tdst_Node* AI_EvalFunc_WORGetObject(AI_tdst_Node* node)
{
    AI_ResetFuncRegisters();
    // The entry number is the script's last argument and so comes off the stack first; the world
    // index follows.
    const int32_t entry = AI_TakeInt();
    WOR_tdst_World* world = WorldAt(AI_TakeInt(), kGetObject);
    ARR_tdst_PtrValueTable& t = world->st_AllWorldObjects;
    if (!t.p_Base || entry < 0 || entry >= t.p_End - t.p_Base) AI_FunctionFatal(kGetObject, "object entry outside the table");
    void* p = t.p_Base[entry].p;
    // A free entry is answered as 0, so a script can walk the table and skip the gaps.
    AI_PushInt(ARR_IsFreeEntry(p) ? 0 : int32_t(AI_ObjectToValue(static_cast<OBJ_tdst_GameObject*>(p))));
    return node + 1;
}

AI_tdst_Node* AI_EvalFunc_WORWorldNoOp(AI_tdst_Node* node)
{
    AI_ResetFuncRegisters();
    AI_DropValues(2);
    return node + 1;
}

AI_tdst_Node* AI_EvalFunc_WORReinit(AI_tdst_Node*)
{
    // Checked before the registers are reset and the request is raised. The function then answers
    // a status in place of the next node.
    FatalInFunction("The function [WORReinit] cannot be use inside a function");
    AI_ResetFuncRegisters();
    return AI_Status(AI_EvalFunc_WORReinit_C());
}

AI_tdst_Node* AI_EvalFunc_ReturnOne(AI_tdst_Node* node)
{
    AI_ResetFuncRegisters();
    AI_PushInt(1);
    return node + 1;
}

/// Appends {integer, first word of the value}; the table keeps 100 pairs.
AI_tdst_Node* AI_EvalFunc_WORRecordPair(AI_tdst_Node* node)
{
    AI_ResetFuncRegisters();
    alignas(8) uint8_t v[AI_Cul_TakeBufferSize];
    // Both arguments are taken even when the table is full, which keeps the value stack balanced.
    // A pair past the limit is dropped silently, and a repeated key is stored as a further pair.
    AI_TakeValue(v);
    const int32_t key = AI_TakeInt();
    if (AI_gul_NbWorldPairs < AI_Cul_MaxWorldPairs)
        AI_gast_WorldPairs[AI_gul_NbWorldPairs++] = AI_tdst_WorldPair{key, uint32_t(AI_Word(v))};
    return node + 1;
}

AI_tdst_Node* AI_EvalFunc_WORGetLoadedByKey(AI_tdst_Node* node)
{
    AI_ResetFuncRegisters();
    OBJ_tdst_GameObject* o = AI_EvalFunc_WORGetLoadedByKey_C(uint32_t(AI_TakeInt()));
    if (o == static_cast<OBJ_tdst_GameObject*>(LOA_pv_NotFound))
    {
        // The marker is not an object pointer, so it is pushed as a raw word with the object type
        // and does not go through AI_PushObject.
        const uint32_t notLoaded = 0xFFFFFFFFu;
        AI_PushValue(&notLoaded, AI_Cw_RowObject);
    }
    else
        AI_PushObject(o);
    return node + 1;
}

AI_tdst_Node* AI_EvalFunc_AddPortal(AI_tdst_Node* node)
{
    // The object and the instance are copied out of the function registers before the reset,
    // because both are needed after it.
    OBJ_tdst_GameObject* object = AI_gpst_FuncGameObject;
    const AI_tdst_Instance* funcInstance = AI_gpst_FuncInstance;
    AI_ResetFuncRegisters();
    const uint32_t loaderFlag = uint32_t(AI_TakeInt());
    int32_t count = AI_TakeInt();
    const AI_tdst_ArrayArg array = AI_TakeArrayArg(AI_Cw_RowObject, kAddPortal, funcInstance);
    const uint32_t listKey = uint32_t(AI_TakeInt());
    const uint32_t worldKey = uint32_t(AI_TakeInt());
    if (count < 0) AI_FunctionFatal(kAddPortal, "negative object count");
    // The script's count is cut to the length of the array: a count of 10 with 6 elements gives 6
    // listeners. The negative test above makes the unsigned comparison valid.
    if (uint32_t(count) > array.ul_Count) count = int32_t(array.ul_Count);
    std::vector<OBJ_tdst_GameObject*> listeners(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
        listeners[size_t(i)] = AI_WordToObject(uint32_t(AI_Word(array.puc_Elements + 4 * i)));
    AI_EvalFunc_AddPortal_C(object, worldKey, listKey, listeners.data(), count, loaderFlag);
    return node + 1;
}

// Most rows wrap plain C functions; those that read the stack themselves or answer a run status
// are entered directly as node functions.
const AI_tdst_FunctionRow kWorldRows[] = {
    AI_ROW(0x1f40, WORLoadWorld, AI_Handler<WORLoadWorld>),
    AI_ROW(0x1f41, WORActivateWorld, AI_Handler<WORActivateWorld>),
    AI_ROW(0x1f42, WORDeactivateWorld, AI_Handler<WORDeactivateWorld>),
    AI_ROW(0x1f43, WORGetObject, AI_EvalFunc_WORGetObject),
    AI_ROW(0x1f45, WORWorldNoOp, AI_EvalFunc_WORWorldNoOp),
    AI_ROW(0x1f46, WORLoadWorldList, AI_Handler<WORLoadWorldList>),
    AI_ROW(0x1f49, WORReinit, AI_EvalFunc_WORReinit),
    AI_ROW(0x1f4a, WORDeactivateObjects, AI_Handler<AI_EvalFunc_WORDeactivateObjects_C>),
    AI_ROW(0x1f4b, WORActivateObjects, AI_Handler<AI_EvalFunc_WORActivateObjects_C>),
    AI_ROW(0x1f4c, WORGetCurrentWorldIndex, AI_Handler<WORGetCurrentWorldIndex>),
    AI_ROW(0x1f4f, WORSetBackgroundColor, AI_Handler<WORSetBackgroundColor>),
    AI_ROW(0x1f50, WORGetBackgroundColor, AI_Handler<WORGetBackgroundColor>),
    AI_ROW(0x1f51, ReturnOne, AI_EvalFunc_ReturnOne),
    AI_ROW(0x1f58, WORRecordPair, AI_EvalFunc_WORRecordPair),
    AI_ROW(0x1f59, WORGetLoadedByKey, AI_EvalFunc_WORGetLoadedByKey),
    AI_ROW(0x1f5a, AddPortal, AI_EvalFunc_AddPortal),
    AI_ROW(0x1f5c, WORSetLetterbox, AI_Handler<WORSetLetterbox>),
    AI_ROW(0x1f5d, WORGetLetterbox, AI_Handler<AI_EvalFunc_WORGetLetterbox_C>),
    AI_ROW(0x1f5e, RemovePortal, AI_ObjHandler<AI_EvalFunc_RemovePortal_C>),
    AI_ROW(0x1f5f, WORGetMainActorWorldKey, AI_Handler<WORGetMainActorWorldKey>),
};
}  // namespace

extern const AI_tdst_FunctionTable AI_gst_WorldFunctions{"AIFworld.cpp", kWorldRows, sizeof kWorldRows / sizeof kWorldRows[0]};
