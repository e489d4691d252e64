// The interactive-object registry: its start-up, its notice relay, its
// removal and the procedures over its object list, key table and
// listeners.
//
// The registry is open while the word at position 280 of the game state
// object (0xcc00008e) is not 0: the manager's start sets it and its
// removal clears it, and every client tests it before registering or
// unregistering, so objects removed after the manager never call into it.
// The start clears the object list (not the key table or the listeners,
// which keep what the variables file gives them): a registration made
// before the manager's first frame is lost.

#include "scripts/objects/IOManagerProcs.h"

#include <cmath>

#include "ai/AIhandles.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjflags.h"
#include "scripts/enemies/EnemyCommon.h"
#include "scripts/objects/IOinternal.h"
#include "scripts/objects/IOtrace.h"
#include "scripts/levels/LVLreturnQuestion.h"

using namespace objects::io;

namespace
{
constexpr uint32_t kRelayKey = 0xb6002476u, kRemovalKey = 0x32002f9au;
constexpr int32_t kRemovalEvent = 6, kAtRest = 0x4000, kEvent = 2, kNotice = 352;

auto g_Keys = enemy::Keys(enemy::KeyRef{'(', objects::kIoManagerKey}, enemy::KeyRef{'(', enemy::kGameStateKey},
                          enemy::KeyRef{'\'', kRelayKey}, enemy::KeyRef{'\'', kRemovalKey});
enum KeyIndex : size_t
{
    kSelf,
    kGameState,
    kRelay,
    kRemoval,
};

enemy::LayoutCheck g_Check{"IO_Manager", kVarTable, kBufferSize};

Vars Running()
{
    g_Check.Check(AI_gpst_CurrentInstance);
    return Vars(AI_gpst_CurrentInstance);
}

void SetOpen(int32_t open)
{
    OBJ_tdst_GameObject* state = g_Keys.Object(kGameState);
    if (!state) enemy::ReportMissing("IO_Manager", enemy::kGameStateKey);
    enemy::SetWordOf(state, objects::kRegistryOpenWord, open);
}

int32_t Count(Vars& v)
{
    const int32_t n = v.Get(mi_ObjectCount);
    // The stored count is clamped to 0 to kMaxObjects, so a bad value, such as -3 read as 0,
    // cannot lead the loops outside the array.
    return n < 0 ? 0 : n > kMaxObjects ? kMaxObjects : n;
}

/// Index of the object in the packed list; -1 when absent.
int32_t IndexOf(Vars& v, OBJ_tdst_GameObject* object)
{
    // A slot whose reference resolves to no object gives null, so a null argument would match it
    // without this test.
    if (!object) return -1;
    const int32_t n = Count(v);
    for (int32_t i = 0; i < n; ++i)
        if (Named(v.Get(mao_Objects, i)) == object) return i;
    return -1;
}
}  // namespace

namespace objects::io
{
// Stays unbound when the manager is null, runs no AI or has variables that fail Valid(); the
// procedures test `!m` and then change nothing.
Manager::Manager(OBJ_tdst_GameObject* manager, const char* procedure)
{
    if (!manager)
    {
        enemy::ReportMissing(procedure, kIoManagerKey);
        return;
    }
    AI_tdst_Instance* instance = AI_InstanceOfObject(manager);
    if (!instance)
    {
        enemy::Report(procedure, "the manager runs no AI", manager);
        return;
    }
    g_Check.Check(instance);
    const Vars vars(instance);
    if (vars.Valid()) Bind(manager, vars);
}

OBJ_tdst_GameObject* Named(uint32_t ref)
{
    return ref ? AI2C_RefToObject(ref) : nullptr;
}

bool Finite(const MATH_tdst_Vector& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
}  // namespace objects::io

// ---------------------------------------------------------------- registered functions

int IO_Manager_Init()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Vars v = Running();
    if (!v.Valid()) return AI_Cl_CompiledDone;
    AI_EvalFunc_MSGEnable_C(self);
    AI_EvalFunc_OBJSetDesignFlags_C(self, kAtRest, 0);
    // Every slot is cleared, not just those below the stored count, which is not relied on before
    // it is set below.
    for (int32_t i = 0; i < kMaxObjects; ++i)
    {
        v.Set(mai_IOTypes, i, 0);
        v.Set(mao_Objects, i, 0u);
    }
    v.Set(mi_ObjectCount, 0);
    if (self != g_Keys.Object(kSelf)) enemy::Report("IO_Manager_Init", "runs on another object than 0xb60024a9", self);
    // Opened after the list is cleared, so a client that waits for the open word cannot have its
    // entry wiped by the loop above.
    SetOpen(1);
    if (AI_tdst_Function* removal = g_Keys.Function(kRemoval))
        AI_EvalFunc_AIRegisterEvent_C(self, self, kRemovalEvent, removal);
    if (AI_tdst_Function* relay = g_Keys.Function(kRelay)) AI_EvalFunc_AITrackChange_C(0, relay);
    AI_EvalFunc_AITrackClear_C(2);
    return AI_Cl_CompiledDone;
}

int IO_Manager_Trk_Relay()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    // Empties the box in one run. Everything but event 2 with 352 as its first integer is taken
    // out and dropped.
    while (AI_EvalFunc_MSGCount_C(self) > 0)
    {
        const AI_tdst_Message* m = AI_EvalFunc_MSGTakeLast_C(self);
        if (!m) break;
        const AI_tdst_Message copy = *m;
        if (copy.l_Id == kEvent && copy.l_Int1 == kNotice) IO_Manager_fnv_NotifyListeners(self, &copy);
    }
    AI_EvalFunc_OBJSetDesignFlags_C(self, kAtRest, 0);
    return AI_Cl_CompiledDone;
}

int IO_Manager_OnRemove()
{
    SetOpen(0);
    return AI_Cl_CompiledDone;
}

// ---------------------------------------------------------------- the object list

void IO_Manager_fnv_AddObject(OBJ_tdst_GameObject* manager, int32_t type, OBJ_tdst_GameObject* object)
{
    Manager m(manager, "IO_Manager_fnv_AddObject");
    // An object already listed keeps its first type; a new type needs a removal first.
    if (!m || !object || IndexOf(m.V(), object) >= 0) return;
    const int32_t n = Count(m.V());
    if (n >= kMaxObjects)
    {
        enemy::Report("IO_Manager_fnv_AddObject", "AI Error: IO Object Type Out of Bound", object);
        return;
    }
    // The new entry goes directly after the last one and the count is raised last, so slots 0 to
    // count - 1 stay packed.
    m.V().Set(mao_Objects, n, enemy::RefOf(object));
    m.V().Set(mai_IOTypes, n, type);
    m.V().Set(mi_ObjectCount, n + 1);
}

// The type argument is ignored: the object alone identifies the entry.
void IO_Manager_fnv_RemoveObject(OBJ_tdst_GameObject* manager, int32_t, OBJ_tdst_GameObject* object)
{
    Manager m(manager, "IO_Manager_fnv_RemoveObject");
    if (!m) return;
    Vars& v = m.V();
    const int32_t i = IndexOf(v, object);
    if (i < 0) return;  // "AI Error: Object not found": nothing changes
    const int32_t last = Count(v) - 1;
    // The last entry fills the gap, so the order is not kept. Removing B from A, B, C (count 3)
    // copies C to index 1, clears index 2 and sets the count to 2. Object and type must move
    // together, as they share the index.
    if (i != last)
    {
        v.Set(mao_Objects, i, v.Get(mao_Objects, last));
        v.Set(mai_IOTypes, i, v.Get(mai_IOTypes, last));
    }
    v.Set(mao_Objects, last, 0u);
    v.Set(mai_IOTypes, last, 0);
    v.Set(mi_ObjectCount, last);
}

int32_t IO_Manager_fni_GetObjectType(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* object)
{
    Manager m(manager, "IO_Manager_fni_GetObjectType");
    if (!m) return 0;
    const int32_t i = IndexOf(m.V(), object);
    // 0 stands both for an absent object and for one registered with type 0, so the answer does
    // not prove a registration.
    return i < 0 ? 0 : m.V().Get(mai_IOTypes, i);
}

// ---------------------------------------------------------------- the key table

void IO_Manager_fnv_SetObjectKey(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* object, int32_t key)
{
    Manager m(manager, "IO_Manager_fnv_SetObjectKey");
    if (!m || !object || key == -1) return;
    Vars& v = m.V();
    // The first free slot is only remembered and the scan runs on, since the object may be held
    // further along; taking the slot at once could enter it twice.
    int32_t free = -1;
    for (int32_t i = 0; i < kMaxKeys; ++i)
    {
        OBJ_tdst_GameObject* held = Named(v.Get(mao_KeyObjects, i));
        // A held object keeps its key, even when a different one is passed: clear it first to
        // change it.
        if (held == object) return;
        if (!held && free < 0) free = i;
    }
    // A full table drops the request without a report.
    if (free < 0) return;
    v.Set(mao_KeyObjects, free, enemy::RefOf(object));
    v.Set(mai_Keys, free, key);
}

void IO_Manager_fnv_ClearObjectKey(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* object)
{
    Manager m(manager, "IO_Manager_fnv_ClearObjectKey");
    if (!m || !object) return;
    for (int32_t i = 0; i < kMaxKeys; ++i)
        if (Named(m.V().Get(mao_KeyObjects, i)) == object)
        {
            m.V().Set(mao_KeyObjects, i, 0u);
            m.V().Set(mai_Keys, i, 0);
            return;
        }
}

OBJ_tdst_GameObject* IO_Manager_fno_GetObjectByKey(OBJ_tdst_GameObject* manager, int32_t key)
{
    Manager m(manager, "IO_Manager_fno_GetObjectByKey");
    if (!m) return nullptr;
    for (int32_t i = 0; i < kMaxKeys; ++i)
    {
        const uint32_t ref = m.V().Get(mao_KeyObjects, i);
        // Cleared slots hold key 0, so the reference test keeps a search for key 0 from ending on
        // one. If several objects share a key, the lowest index answers.
        if (ref != 0 && m.V().Get(mai_Keys, i) == key) return AI2C_RefToObject(ref);
    }
    return nullptr;
}

// ---------------------------------------------------------------- listeners

void IO_Manager_fnv_AddListener(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* listener)
{
    Manager m(manager, "IO_Manager_fnv_AddListener");
    if (!m || !listener) return;
    // The relay would send each notice back into the box it is emptying.
    if (listener == m.Obj())
    {
        enemy::Report("IO_Manager_fnv_AddListener", "the manager cannot listen to itself: refused", listener);
        return;
    }
    // Finds the slot as IO_Manager_fnv_SetObjectKey does. A slot whose reference resolves to
    // nothing is reused, and a full list leaves the listener out without a report.
    int32_t free = -1;
    for (int32_t i = 0; i < kMaxListeners; ++i)
    {
        OBJ_tdst_GameObject* held = Named(m.V().Get(mao_Listeners, i));
        if (held == listener) return;
        if (!held && free < 0) free = i;
    }
    if (free >= 0) m.V().Set(mao_Listeners, free, enemy::RefOf(listener));
}

void IO_Manager_fnv_RemoveListener(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* listener)
{
    Manager m(manager, "IO_Manager_fnv_RemoveListener");
    if (!m || !listener) return;
    for (int32_t i = 0; i < kMaxListeners; ++i)
        if (Named(m.V().Get(mao_Listeners, i)) == listener)
        {
            // The slot is emptied in place and no entry moves, which is why the loops over the
            // listeners skip gaps and do not stop at one.
            m.V().Set(mao_Listeners, i, 0u);
            return;
        }
}

void IO_Manager_fnv_NotifyListeners(OBJ_tdst_GameObject* manager, const AI_tdst_Message* message)
{
    Manager m(manager, "IO_Manager_fnv_NotifyListeners");
    if (!m || !message) return;
    for (int32_t i = 0; i < kMaxListeners; ++i)
        if (OBJ_tdst_GameObject* listener = Named(m.V().Get(mao_Listeners, i)))
        {
            // Each listener gets its own copy, since the send takes a pointer to a non-const
            // message; a change made through it cannot reach the next listener or the caller's
            // message.
            AI_tdst_Message copy = *message;
            objects::IO_TraceSend(m.Obj(), "IO_Manager", copy, listener);
            AI_EvalFunc_MSGSend_C(listener, &copy);
        }
}

void IO_Manager_fnb_AskListeners(OBJ_tdst_GameObject* manager, int32_t* out)
{
    *out = 0;
    // The answer is already 0 here, so an unusable manager counts as no; out is written unchecked
    // and must not be null.
    Manager m(manager, "IO_Manager_fnb_AskListeners");
    if (!m) return;
    for (int32_t i = 0; i < kMaxListeners; ++i)
    {
        OBJ_tdst_GameObject* listener = Named(m.V().Get(mao_Listeners, i));
        if (!listener) continue;
        // Reset for each listener, so a query that writes nothing counts as no.
        int32_t yes = 0;
        LevelListener_fnb_QueryState(listener, &yes);
        if (yes)
        {
            *out = 1;
            // One yes decides; listeners in later slots are not asked.
            return;
        }
    }
}
