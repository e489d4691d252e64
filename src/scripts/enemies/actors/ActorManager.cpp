// The actor manager's registered functions, lists, flags and services. The
// lists are rows of 50 slots per actor type whose occupied entries are the
// first n (n the type's count): an add takes the first null slot, a remove
// moves the row's last entry into the freed one.

#include "scripts/enemies/actors/ActorManagerProcs.h"

#include "ai/AIhandles.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFcoloverlap.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFfactory.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjflags.h"
#include "ai/functions/AIFtime.h"
#include "scripts/enemies/actors/ActorManagerShared.h"
#include "scripts/enemies/soldier/VeshManProcs.h"
#include "scripts/encounters/EncounterAliases.h"
#include "scripts/encounters/objects/DamageZoneProcs.h"

using namespace enemy;
using namespace enemy::actors;

namespace
{
// Keeps rows of active and inactive actors by type and a word of 32 flags, and runs services over
// the active rows. Actor_Manager_Init empties the active rows and announces the manager;
// Actor_Manager_StartUp then installs the message track and the removal handler and loads the
// flags, which a store message or the removal saves again. Registered functions work on the
// running object, while the list, flag and service functions are handed a manager and check it
// through Manager. Searches read just the first entries up to the count, so a row must never have
// a gap.
constexpr uint32_t kMessageTrackKey = 0x080003acu, kTimerWaitKey = 0x32000868u, kRemovedKey = 0x32002fa0u;
constexpr int32_t kOrder = 30, kDesignFlag = 0x4000, kRemovalEvent = 6;

// The character in each entry goes with the kind of lookup made on it: '(' with Object, '\'' with
// Function and '*' with Model.
auto g_Keys = Keys(KeyRef{'(', kActorManagerKey}, KeyRef{'(', kGameStateKey}, KeyRef{'\'', kMessageTrackKey},
                   KeyRef{'\'', kTimerWaitKey}, KeyRef{'\'', kRemovedKey}, KeyRef{'*', kVeshManModelKey});
// Positions in g_Keys: the order must stay that of its list, or a lookup takes another entry's
// key.
enum KeyIndex : size_t
{
    kSelf,
    kGameState,
    kMessageTrack,
    kTimerWait,
    kRemoved,
    kVeshMan,
};

/// Slot of the actor among the occupied entries of a row; -1 when absent.
int32_t Find(const Vars& v, Grid<VarType::Obj> row, int32_t count, int32_t type, OBJ_tdst_GameObject* actor)
{
    // Resolved objects are compared, not references, so different references to one object still
    // match. A stale entry resolves to null, so a null actor must be turned away before the
    // search.
    for (int32_t s = 0; s < count; ++s)
        if (AI2C_RefToObject(v.Get(row, type, s)) == actor) return s;
    return -1;
}

/// The occupied entries of a row as its count says, within the row.
int32_t Count(const Vars& v, Arr<VarType::I32> counts, int32_t type)
{
    const int32_t n = v.Get(counts, type);
    // Keeps the loops inside the row, as an index beyond it is fatal: a count of -3 reads as 0,
    // one of 60 as 50.
    return n < 0 ? 0 : n > kSlots ? kSlots : n;
}

/// Takes slot k out of the row: the last occupied entry moves into it.
void TakeOut(Vars& v, Grid<VarType::Obj> row, Arr<VarType::I32> counts, int32_t type, int32_t k)
{
    // Slot k comes from Find, so the row holds at least one entry and last is not negative. With 4
    // entries and k = 1, entry 3 moves to slot 1, slot 3 is nulled and the count becomes 3. The
    // order of the actors is not kept.
    const int32_t last = Count(v, counts, type) - 1;
    if (last > 0) v.Set(row, type, k, v.Get(row, type, last));
    v.Set(row, type, last, 0u);
    v.Set(counts, type, last);
}

// The word is kept on the game state object, not on the manager: Init writes 1 and the removal
// handler 0.
void SetPresence(const char* caller, int32_t present)
{
    OBJ_tdst_GameObject* state = g_Keys.Object(kGameState);
    if (!state) ReportMissing(caller, kGameStateKey);
    SetWordOf(state, gamestate::kActorManagerPresent, present);
}

/// The running manager object (registered functions run as it).
OBJ_tdst_GameObject* Running()
{
    return AI_gpst_CurrentGameObject;
}
}  // namespace

// ---------------------------------------------------------------- registered functions

int Actor_Manager_Trk_Messages()
{
    OBJ_tdst_GameObject* self = Running();
    // Empties the queue in one run; messages that match nothing are dropped.
    while (AI_EvalFunc_MSGCount_C(self) > 0)
    {
        const AI_tdst_Message* m = AI_EvalFunc_MSGTakeLast_C(self);
        // The manager's own store messages are ignored.
        if (m->l_Id == msg::kState && m->l_Int1 == msg::kStoreState && AI2C_RefToObject(m->ul_Sender) != self)
            Actor_Manager_fnv_SaveFlags(self);
    }
    return AI_Cl_CompiledDone;
}

int Actor_Manager_TimerStart()
{
    Vars v(AI_gpst_CurrentInstance);
    if (!IsManager(Running())) return AI_Cl_CompiledDone;
    // The start time is stored first, then the current track gives way to the wait.
    v.Set(f_TimerStart, AI_EvalFunc_TIMEGet_C());
    if (AI_tdst_Function* wait = g_Keys.Function(kTimerWait)) AI_EvalFunc_AITrackCurChange_C(wait);
    return AI_Cl_CompiledDone;
}

int Actor_Manager_Trk_TimerWait()
{
    // Compiled, the wait is the whole track: nothing follows it.
    return AI_Cl_CompiledDone;
}

int Actor_Manager_Init()
{
    OBJ_tdst_GameObject* self = Running();
    if (!IsManager(self))
    {
        Report("Actor_Manager_Init", "not an Actor_Manager object");
        return AI_Cl_CompiledDone;
    }
    Vars v(AI_gpst_CurrentInstance);
    AI_EvalFunc_AISetOrder_C(self, kOrder);
    AI_EvalFunc_OBJSetDesignFlags_C(self, kDesignFlag, 0);
    // AddActor takes a null reference as a free slot.
    for (int32_t t = 0; t < kTypes; ++t)
        for (int32_t s = 0; s < kSlots; ++s) v.Set(ao_ActiveActors, t, s, 0u);
    // Only a report: the start continues on this object.
    if (self != g_Keys.Object(kSelf)) Report("Actor_Manager_Init", "runs on another object than 0x080003b6", self);
    SetPresence("Actor_Manager_Init", 1);
    return AI_Cl_CompiledDone;
}

int Actor_Manager_StartUp()
{
    OBJ_tdst_GameObject* self = Running();
    if (!IsManager(self)) return AI_Cl_CompiledDone;
    if (AI_tdst_Function* track = g_Keys.Function(kMessageTrack)) AI_EvalFunc_AITrackChange_C(0, track);
    // Each function is looked up by itself, so a missing one skips its own step and the flags are
    // still loaded.
    if (AI_tdst_Function* removed = g_Keys.Function(kRemoved))
        AI_EvalFunc_AIRegisterEvent_C(self, self, kRemovalEvent, removed);
    Actor_Manager_fnv_LoadFlags(self);
    return AI_Cl_CompiledDone;
}

int Actor_Manager_OnRemoved()
{
    SetPresence("Actor_Manager_OnRemoved", 0);
    Actor_Manager_fnv_SaveFlags(Running());
    return AI_Cl_CompiledDone;
}

// ---------------------------------------------------------------- lists and flags

void Actor_Manager_fnv_AddActor(OBJ_tdst_GameObject* manager, int32_t type, OBJ_tdst_GameObject* actor)
{
    const char* const name = "Actor_Manager_fnv_AddActor";
    Manager m(manager, name);
    if (!m || !m.TypeOk(type) || !m.ActorOk(actor)) return;
    Vars& v = m.V();
    // Both of the type's rows are searched before anything is written, so this call cannot list an
    // actor twice under one type.
    if (Find(v, ao_ActiveActors, Count(v, ai_ActiveCount, type), type, actor) >= 0)
    {
        Report(name, "The Actor is already in the Actor_Manager");
        Report(name, "refused", actor);
        return;
    }
    if (Find(v, ao_InactiveActors, Count(v, ai_InactiveCount, type), type, actor) >= 0)
    {
        Report(name, "The Actor is already in the Actor_Manager with the inactive actors");
        Report(name, "refused", actor);
        return;
    }
    // In a row without gaps the first null slot is the one at the count: with 4 entries the actor
    // goes to slot 4 and the count becomes 5.
    for (int32_t s = 0; s < kSlots; ++s)
    {
        if (v.Get(ao_ActiveActors, type, s) != 0) continue;
        v.Set(ao_ActiveActors, type, s, RefOf(actor));
        v.Set(ai_ActiveCount, type, v.Get(ai_ActiveCount, type) + 1);
        return;
    }
    // Reached only when no slot is null; row and count are unchanged.
    Report(name, "The {Actor_Manager} is FULL. No more actor can be added");
}

void Actor_Manager_fnv_RemoveActor(OBJ_tdst_GameObject* manager, int32_t type, OBJ_tdst_GameObject* actor)
{
    // A type outside 0..2 is refused as the add refuses it (the lists have
    // three rows).
    Manager m(manager, "Actor_Manager_fnv_RemoveActor");
    if (!m || !m.TypeOk(type) || !actor) return;
    Vars& v = m.V();
    // The active row comes first and a hit ends the call. An actor in neither row changes nothing
    // and is not reported.
    const int32_t k = Find(v, ao_ActiveActors, Count(v, ai_ActiveCount, type), type, actor);
    if (k >= 0)
    {
        TakeOut(v, ao_ActiveActors, ai_ActiveCount, type, k);
        return;
    }
    const int32_t i = Find(v, ao_InactiveActors, Count(v, ai_InactiveCount, type), type, actor);
    if (i >= 0) TakeOut(v, ao_InactiveActors, ai_InactiveCount, type, i);
}

void Actor_Manager_fnb_GetFlag(OBJ_tdst_GameObject* manager, int32_t* out, int32_t n)
{
    *out = 0;
    Manager m(manager, "Actor_Manager_fnb_GetFlag");
    // The result is the bit in its place, not 1: flag 5 gives 32 and flag 31 a negative number, so
    // compare it with 0. The number wraps at 32, so 33 reads flag 1.
    if (m) *out = int32_t(uint32_t(m.V().Get(i_Flags)) & (1u << (uint32_t(n) & 31u)));
}

void Actor_Manager_fnv_SetFlag(OBJ_tdst_GameObject* manager, int32_t n, int32_t value)
{
    Manager m(manager, "Actor_Manager_fnv_SetFlag");
    if (!m) return;
    // Wraps the number as the read does. With flags 5, setting flag 1 gives 7 and clearing flag 2
    // gives 1.
    const uint32_t bit = 1u << (uint32_t(n) & 31u), flags = uint32_t(m.V().Get(i_Flags));
    m.V().Set(i_Flags, int32_t(value ? flags | bit : flags & ~bit));
}

void Actor_Manager_fnv_LoadFlags(OBJ_tdst_GameObject* manager)
{
    Manager m(manager, "Actor_Manager_fnv_LoadFlags");
    // A key of -1 means nothing is stored for this manager; its flags stay as they are.
    if (!m || m.V().Get(i_FactoryKey) == -1) return;
    // The later factory calls take no key and work on the one loaded here, so the load must come
    // first. If it or the flag test fails, the current flags are kept.
    if (AI_EvalFunc_FACTLoadKey_C(m.V().Get(i_FactoryKey)) && AI_EvalFunc_FACTHasFlags_C(0x20))
        m.V().Set(i_Flags, AI_EvalFunc_FACTGetInteger_C());
}

void Actor_Manager_fnv_SaveFlags(OBJ_tdst_GameObject* manager)
{
    Manager m(manager, "Actor_Manager_fnv_SaveFlags");
    if (!m || m.V().Get(i_FactoryKey) == -1) return;
    // Selects the key that the next call writes to; all 32 flags go out as one integer.
    AI_EvalFunc_FACTInitKey_C(m.V().Get(i_FactoryKey));
    AI_EvalFunc_FACTSetInteger_C(m.V().Get(i_Flags));
}

// ---------------------------------------------------------------- services

void Actor_Manager_fn_Repulse_At(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* excluded,
                                 const MATH_tdst_Vector& point, float radius, float a, float b, float zMin, float zMax)
{
    const char* const name = "Actor_Manager_fn_Repulse_At";
    Manager m(manager, name);
    if (!m) return;
    AI_tdst_Model* soldier = g_Keys.Model(kVeshMan);
    const uint32_t excludedRef = RefOf(excluded);
    // Walks the row of type 1 alone.
    for (int32_t s = 0; s < m.ActiveCount(1); ++s)
    {
        const uint32_t ref = m.ActiveRef(1, s);
        OBJ_tdst_GameObject* e = AI2C_RefToObject(ref);
        // Stale entries are passed over. Without an excluded actor the reference is not compared.
        if (!e || (excluded && ref == excludedRef)) continue;
        const MATH_tdst_Vector p = PosOf(e), d{p.x - point.x, p.y - point.y, p.z - point.z};
        // The zone is an upright cylinder around the point, its limits excluded, with zMin and
        // zMax relative to the point. Squares save the root: with radius 5, an offset of (3, 3)
        // gives 18 < 25 and is inside, while (3, 4) gives 25 and is not.
        if (!(zMin < d.z && d.z < zMax && d.x * d.x + d.y * d.y < radius * radius)) continue;
        // Tested after the distance, so an actor of another model is reported only when it is in
        // the zone.
        if (!HasModel(e, soldier))
        {
            Report(name, "AI Error: {fn_Repulse_At} Unsupported Actor.", e);
            continue;
        }
        // Height is dropped to keep the push level. An actor straight above the point leaves a
        // zero vector, which has no direction to normalize.
        const MATH_tdst_Vector flat{d.x, d.y, 0.0f};
        MATH_tdst_Vector dir;
        MATH_NormalizeVectorOrZero(&dir, &flat);
        VeshMan_fnv_RequestPush(e, &dir, a, b);
    }
}

void Actor_Manager_fni_HurtTouchingActors(OBJ_tdst_GameObject* manager, int32_t* out, OBJ_tdst_GameObject* trap)
{
    *out = 0;
    Manager m(manager, "Actor_Manager_fni_HurtTouchingActors");
    if (!m || !trap) return;
    for (int32_t type = 0; type < kTypes; ++type)
        for (int32_t s = 0; s < m.ActiveCount(type); ++s)
        {
            OBJ_tdst_GameObject* e = m.Active(type, s);
            // An overlap of bounding volumes counts as touching.
            if (!e || !AI_EvalFunc_COLBVIntersect_C(trap, e)) continue;
            // A fresh, zeroed message for each actor, so nothing carries over from the one before.
            AI_tdst_Message message{};
            IO_Trap_fnv_MakeHurtMessage(trap, &message, e);
            AI_EvalFunc_MSGSend_C(e, &message);
            // Counts the messages sent, whatever the receiver does with them.
            ++*out;
        }
}
