// The sector manager: the one list of armed sectors, the actors that can
// trigger them (the hero and the companion register themselves) and up to
// three listeners. Every frame each listed sector's volume is tested
// against the tracked actors: the first actor found inside makes the sector
// hear 110 and the listeners 350; the sector hears 111 and the listeners
// 351 once no actor is inside any more.

#include <cstring>

#include "ai/AIcompiled.h"
#include "ai/AIhandles.h"
#include "ai/AIstruct.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFcoloverlap.h"
#include "ai/functions/AIFmessage.h"
#include "scripts/encounters/sectors/SectorManagerVars.h"
#include "scripts/encounters/sectors/SectorProcs.h"
#include "scripts/enemies/EnemyCommon.h"

namespace encounters::sectormanager
{
namespace
{
// Compares who is inside each listed sector now with what ab_Inside remembers, and sends messages
// when the two differ. Sector_Manager_trk_Start hands its track over to the sector test when the
// manager is enabled, while a second track in slot 0 empties the message queue. The add and remove
// procedures edit the same lists the test walks, and sectors call them when they arm, disarm or go
// away. Sector_Manager_trk_Init zeroes the sector and actor lists, so it has to run before
// anything registers. The manager also holds the save state that checkpoint sectors write during a
// save.
constexpr uint32_t kDrainKey = 0x080003cdu, kTestKey = 0x080003d1u, kRemoveKey = 0x32002f98u,
                   kSectorModelKey = 0x080003f0u;
constexpr uint32_t kAliveWord = 260;
constexpr int32_t kRemovalEvent = 6, kOrder = 0, kEnter = 350, kLeave = 351;

auto g_Keys = enemy::Keys(enemy::KeyRef{'(', enemy::kGameStateKey}, enemy::KeyRef{'\'', kDrainKey},
                          enemy::KeyRef{'\'', kTestKey}, enemy::KeyRef{'\'', kRemoveKey},
                          enemy::KeyRef{'*', kSectorModelKey});
// The order must follow the key list above, since these values index g_Keys.
enum KeyIndex : size_t
{
    kGameState,
    kDrain,
    kTest,
    kRemove,
    kSectorModel,
};

/// A reference as the object it names (1 and 2 the main actors).
OBJ_tdst_GameObject* Obj(uint32_t ref)
{
    return ref ? AI2C_RefToObject(ref) : nullptr;
}

int32_t Clamp(int32_t n, int32_t top)
{
    // Keeps a count read from the variables within its array: -3 becomes 0, and 80 with a top of
    // 75 becomes 75.
    return n < 0 ? 0 : n > top ? top : n;
}

void SetAlive(int32_t alive)
{
    // Sector_trk_OnRemove reads this word to decide whether there is still a manager to unregister
    // from.
    enemy::SetWordOf(g_Keys.Object(kGameState), kAliveWord, alive);
}

/// The sector's answer of a procedure that reads an out word.
int32_t Ask(void (*proc)(OBJ_tdst_GameObject*, int32_t*), OBJ_tdst_GameObject* sector)
{
    // The answer starts at 0, so a procedure that writes nothing reads as 0.
    int32_t out = 0;
    proc(sector, &out);
    return out;
}

void SendToSector(OBJ_tdst_GameObject* self, OBJ_tdst_GameObject* sector, int32_t id, uint32_t second)
{
    AI_tdst_Message m{};
    m.l_Id = id;
    // The sector compares this sender with its manager to tell a real entry or exit from a request
    // to arm or disarm.
    m.ul_Sender = enemy::RefOf(self);
    m.ul_Object2 = second;
    AI_EvalFunc_MSGSend_C(sector, &m);
}

/// The tracked actor found inside the sector; 0 when none. Only the first n
/// tracked entries are tested; the mask leaves out the hero (bit 1) and the
/// companion (bit 2).
uint32_t FindInside(const Vars& v, OBJ_tdst_GameObject* sector, int32_t n, int32_t mask)
{
    OBJ_tdst_GameObject* hero = AI_EvalFunc_AIGetMainActor_C(0);
    OBJ_tdst_GameObject* companion = AI_EvalFunc_AIGetMainActor_C(1);
    for (int32_t a = 0; a < n; ++a)
    {
        const uint32_t ref = v.Get(ao_TrackedActors, a);
        OBJ_tdst_GameObject* actor = Obj(ref);
        if (!actor) continue;
        // With mask 1 the hero is passed over and the companion can still be found; with mask 3
        // neither of them counts.
        if (((mask & 1) && actor == hero) || ((mask & 2) && actor == companion)) continue;
        if (AI_EvalFunc_COLBVIntersect_C(sector, actor)) return ref;
    }
    return 0;
}

/// Index of the object among the first count entries; -1 when absent.
int32_t IndexOf(const Vars& v, Words<VarType::Obj> list, int32_t count, OBJ_tdst_GameObject* object)
{
    // Entries are compared as objects, not as reference values, so two references to the same
    // object match. A null object would match an empty entry, so callers have to rule null out
    // themselves.
    for (int32_t i = 0; i < count; ++i)
        if (Obj(v.Get(list, i)) == object) return i;
    return -1;
}
}  // namespace
}  // namespace encounters::sectormanager

using namespace encounters::sectormanager;

// ---------------------------------------------------------------- registered functions

int Sector_Manager_trk_DrainMessages()
{
    // Messages sent to the manager are taken and dropped, which keeps its queue from growing.
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    while (AI_EvalFunc_MSGCount_C(self) > 0) AI_EvalFunc_MSGTakeLast_C(self);
    return AI_Cl_CompiledDone;
}

int Sector_Manager_trk_Start()
{
    Vars v(AI_gpst_CurrentInstance);
    AI_tdst_Function* test = g_Keys.Function(kTest);
    // The track replaces itself with the sector test, or clears itself when the manager is
    // disabled or the test function can't be found.
    if (v.Valid() && v.Get(b_Enabled) && test)
        AI_EvalFunc_AITrackCurChange_C(test);
    else
        AI_EvalFunc_AITrackCurClear_C();
    return AI_Cl_CompiledDone;
}

int Sector_Manager_trk_TestSectors()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Vars v(AI_gpst_CurrentInstance);
    if (!v.Valid()) return AI_Cl_CompiledDone;
    // Entry 0 is tested, and entry 1 as well when there is a companion. Actors tracked in later
    // entries don't trigger sectors, so the main actors have to hold the first places.
    const int32_t n = AI_EvalFunc_AIGetMainActor_C(1) ? 2 : 1;
    const AI_tdst_Model* sectorModel = g_Keys.Model(kSectorModel);
    for (int32_t i = 0; i < Clamp(v.Get(i_SectorCount), kSectors); ++i)
    {
        OBJ_tdst_GameObject* sector = Obj(v.Get(ao_Sectors, i));
        if (!sector) continue;
        uint32_t found = 0;
        // The ignore mask is asked for only from objects with the sector model. For any other
        // object found stays 0, so it gets no 110.
        if (sectorModel && enemy::HasModel(sector, sectorModel))
            found = FindInside(v, sector, n, Ask(Sector_fni_GetIgnoredActors, sector));
        // Messages go out on a change, not on every frame. If the hero leaves while the companion
        // is still inside, found stays set and nothing is sent until the sector is empty.
        if (found && !v.Get(ab_Inside, i))
        {
            SendToSector(self, sector, 110, found);
            v.Set(ab_Inside, i, 1);
            Sector_Manager_fnv_NotifyListeners(self, i, kEnter);
        }
        else if (!found && v.Get(ab_Inside, i) == 1)
        {
            SendToSector(self, sector, 111, 0);
            v.Set(ab_Inside, i, 0);
            Sector_Manager_fnv_NotifyListeners(self, i, kLeave);
        }
    }
    return AI_Cl_CompiledDone;
}

int Sector_Manager_trk_Init()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Vars v(AI_gpst_CurrentInstance);
    AI_EvalFunc_MSGEnable_C(self);
    AI_EvalFunc_AISetOrder_C(self, kOrder);
    if (v.Valid())
    {
        // Entries are cleared because 0 marks a free place: Sector_Manager_fnv_AddIO looks for it,
        // and the sector test skips it.
        for (int32_t i = 0; i < kSectors; ++i) v.Set(ab_Inside, i, 0), v.Set(ao_Sectors, i, 0u);
        for (int32_t i = 0; i < kActors; ++i) v.Set(ao_TrackedActors, i, 0u);
    }
    SetAlive(1);
    return AI_Cl_CompiledDone;
}

int Sector_Manager_trk_Boot()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    if (AI_tdst_Function* drain = g_Keys.Function(kDrain)) AI_EvalFunc_AITrackChange_C(0, drain);
    if (AI_tdst_Function* removal = g_Keys.Function(kRemove))
        AI_EvalFunc_AIRegisterEvent_C(self, self, kRemovalEvent, removal);
    return AI_Cl_CompiledDone;
}

int Sector_Manager_trk_OnRemove()
{
    SetAlive(0);
    return AI_Cl_CompiledDone;
}

// ---------------------------------------------------------------- procedures

void Sector_Manager_fnv_AddIO(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* object)
{
    Vars v(AI_InstanceOfObject(manager));
    if (!v.Valid()) return;
    AI2C_ScopedTarget scope(manager);
    // The object test is needed because a null object would match any empty entry and be reported
    // as a duplicate.
    if (IndexOf(v, ao_TrackedActors, kActors, object) >= 0 && object)
    {
        enemy::Report("Sector_Manager_fnv_AddIO", "The object already exist in {Sector_Manager}", object);
        return;
    }
    for (int32_t i = 0; i < kActors; ++i)
        if (!v.Get(ao_TrackedActors, i))
        {
            v.Set(ao_TrackedActors, i, enemy::RefOf(object));
            v.Set(i_ActorCount, v.Get(i_ActorCount) + 1);
            return;
        }
    enemy::Report("Sector_Manager_fnv_AddIO", "The {Sector_Manager} is FULL. No more IO can be added");
}

void Sector_Manager_fnv_RemoveIO(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* object)
{
    Vars v(AI_InstanceOfObject(manager));
    const int32_t at = v.Valid() && object ? IndexOf(v, ao_TrackedActors, kActors, object) : -1;
    if (at < 0) return;
    AI2C_ScopedTarget scope(manager);
    const int32_t count = v.Get(i_ActorCount) - 1;
    v.Set(i_ActorCount, count);
    // The last actor moves into the gap to keep the list packed, as the sector test reads just the
    // first entries. With three actors, removing entry 0 moves entry 2 there and clears entry 2.
    if (at < count && count < kActors)
    {
        v.Set(ao_TrackedActors, at, v.Get(ao_TrackedActors, count));
        v.Set(ao_TrackedActors, count, 0u);
    }
    else
        v.Set(ao_TrackedActors, at, 0u);
}

void Sector_Manager_fnv_AddSector(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* sector)
{
    Vars v(AI_InstanceOfObject(manager));
    if (!v.Valid() || !sector) return;
    AI2C_ScopedTarget scope(manager);
    const int32_t count = Clamp(v.Get(i_SectorCount), kSectors);
    // A second add is ignored without a report, so a sector can be added both by its status
    // restore and by its own start.
    if (IndexOf(v, ao_Sectors, count, sector) >= 0) return;
    if (count >= kSectors)
    {
        enemy::Report("Sector_Manager_fnv_AddSector", "Zone array is full. Resize the array for more zone", sector);
        return;
    }
    v.Set(ao_Sectors, count, enemy::RefOf(sector));
    // The new sector starts as empty, so an actor already standing in it triggers 110 at the next
    // test.
    v.Set(ab_Inside, count, 0);
    v.Set(i_SectorCount, count + 1);
}

void Sector_Manager_fnv_RemoveSector(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* sector)
{
    Vars v(AI_InstanceOfObject(manager));
    if (!v.Valid() || !sector) return;
    const int32_t at = IndexOf(v, ao_Sectors, Clamp(v.Get(i_SectorCount), kSectors), sector);
    if (at < 0) return;
    AI2C_ScopedTarget scope(manager);
    const int32_t last = Clamp(v.Get(i_SectorCount), kSectors) - 1;
    v.Set(i_SectorCount, last);
    if (at < last)
    {
        // The inside flag moves along with its sector; otherwise the moved sector would take over
        // the removed one's flag and hear a false 110 or 111. With four sectors, removing entry 1
        // moves entry 3 there and leaves three. The removed sector gets no 111.
        v.Set(ao_Sectors, at, v.Get(ao_Sectors, last));
        v.Set(ab_Inside, at, v.Get(ab_Inside, last));
    }
    v.Set(ao_Sectors, last, 0u);
    v.Set(ab_Inside, last, 0);
}

void Sector_Manager_fnv_AddListener(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* listener)
{
    Vars v(AI_InstanceOfObject(manager));
    if (!v.Valid() || !listener || IndexOf(v, ao_Listeners, kListeners, listener) >= 0) return;
    // A place counts as free when its reference yields no object, so an entry whose listener is
    // gone can be used again. When all three are taken, nothing is added.
    for (int32_t i = 0; i < kListeners; ++i)
        if (!Obj(v.Get(ao_Listeners, i)))
        {
            v.Set(ao_Listeners, i, enemy::RefOf(listener));
            return;
        }
}

void Sector_Manager_fnv_RemoveListener(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* listener)
{
    Vars v(AI_InstanceOfObject(manager));
    const int32_t at = v.Valid() && listener ? IndexOf(v, ao_Listeners, kListeners, listener) : -1;
    // The gap stays open, since Sector_Manager_fnv_NotifyListeners goes through all three places
    // and skips the empty ones.
    if (at >= 0) v.Set(ao_Listeners, at, 0u);
}

void Sector_Manager_fni_GetSaveState(OBJ_tdst_GameObject* manager, int32_t* out)
{
    // An invalid manager reads as 0, the state in which no save is under way.
    const Vars v(AI_InstanceOfObject(manager));
    *out = v.Valid() ? v.Get(i_SaveState) : 0;
}

void Sector_Manager_fni_GetSaveStateCopy(OBJ_tdst_GameObject* manager, int32_t* out)
{
    const Vars v(AI_InstanceOfObject(manager));
    *out = v.Valid() ? v.Get(i_SaveStateCopy) : 0;
}

void Sector_Manager_fnv_SetSaveState(OBJ_tdst_GameObject* manager, int32_t state)
{
    Vars v(AI_InstanceOfObject(manager));
    if (!v.Valid()) return;
    // Both words are written together, so either getter gives the same state after this call.
    v.Set(i_SaveState, state);
    v.Set(i_SaveStateCopy, state);
}

void Sector_Manager_fnv_NotifyListeners(OBJ_tdst_GameObject* manager, int32_t index, int32_t code)
{
    Vars v(AI_InstanceOfObject(manager));
    // The index comes from the test loop and must still refer to the same sector, because the id
    // is looked up through ao_Sectors.
    if (!v.Valid() || index < 0 || index >= kSectors) return;
    AI2C_ScopedTarget scope(manager);
    const int32_t id = Ask(Sector_fni_GetId, Obj(v.Get(ao_Sectors, index)));
    // A sector whose id is -1 still gets its own messages, but the listeners hear nothing about
    // it.
    if (id == -1) return;
    for (int32_t i = 0; i < kListeners; ++i)
        if (OBJ_tdst_GameObject* listener = Obj(v.Get(ao_Listeners, i)))
        {
            // Listeners get message 2 with the code, 350 or 351, as first value and the sector's
            // id as second, so one listener can tell several sectors apart.
            AI_tdst_Message m{};
            m.l_Id = 2;
            m.ul_Sender = enemy::RefOf(manager);
            m.l_Int1 = code;
            m.l_Int2 = id;
            AI_EvalFunc_MSGSend_C(listener, &m);
        }
}
