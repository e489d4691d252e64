// Random calls into the interactive-object registry of the objects tests'
// kit world: 104 plain objects and 6 breakables (more than the list holds),
// four listeners (a plain one and level controllers with their state bits
// set or clear). Each input loads the world and reads a list of calls: add
// an object under a type, remove it, set, clear and look up keys, add and
// remove listeners, notify them (message 2 with value 3 352 into the
// manager's box, or another value), ask them, search the best object and
// break objects near a segment with floats of any bits (NaN, infinities,
// huge), move an object anywhere, run a frame. Objects are any of the
// world's, null, the main actors' references or any word. After every call
// the registry must hold: the count within 0 to 100, the list packed (the
// entries below the count set, those past it 0 with their types), no
// object listed twice, each listed object keeping the type it was first
// listed with, a listener at most once. The fatal report is an accepted
// end of an input.

#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>
#include <map>
#include <set>
#include <vector>

#include "FuzzScene.h"
#include "FuzzSupport.h"
#include "ai/AIcompiled.h"
#include "ai/AIhandles.h"
#include "ai/AIstruct.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjposition.h"
#include "scripts/objects/IOManagerProcs.h"
#include "scripts/objects/IOManagerVars.h"
#include "sdk/MATHs/MATHinit.h"
#include "support/ObjectsWorld.h"

namespace
{
using objectstest::ObjectsWorld;
using V = MATH_tdst_Vector;
namespace io = objects::io;

constexpr size_t kMaxCalls = 96;
constexpr int kPlainObjects = 104, kBreakables = 6;
/// Listener models: a plain one, then level controllers that answer the
/// registry's question from their state bits.
constexpr uint32_t kListenerModels[] = {0x3d6b0120u, 0x640005eeu, 0x64000818u, 0x640014dau};

struct Scene
{
    ObjectsWorld w;
    std::vector<OBJ_tdst_GameObject*> objects, listeners;
    /// The type each listed object was first listed with.
    std::map<uint32_t, int32_t> typeOf;
};

[[noreturn]] void Fail(const char* format, ...)
{
    std::va_list args;
    va_start(args, format);
    std::fprintf(stderr, "==FUZZ== ");
    std::vfprintf(stderr, format, args);
    std::fprintf(stderr, "\n");
    va_end(args);
    std::abort();
}

float Float(FuzzReader& in)
{
    const uint8_t kind = in.Byte() % 8;
    const uint32_t bits = uint32_t(in.Word());
    switch (kind)
    {
    case 0:
    {
        float f;
        std::memcpy(&f, &bits, 4);
        return f;
    }
    case 1: return std::numeric_limits<float>::quiet_NaN();
    case 2: return (bits & 1) ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
    case 3: return (bits & 1) ? 3e38f : -3e38f;
    case 4: return 0.0f;
    default: return float(int32_t(bits % 40001u) - 20000) / 1000.0f;
    }
}

V Vector(FuzzReader& in)
{
    return {Float(in), Float(in), Float(in)};
}

OBJ_tdst_GameObject* Object(FuzzReader& in, const Scene& s)
{
    const uint8_t pick = in.Byte();
    if (pick < 200) return s.objects[pick % s.objects.size()];
    if (pick < 215) return s.listeners[pick % s.listeners.size()];
    if (pick < 225) return nullptr;
    if (pick < 235) return AI2C_RefToObject(1u + (pick & 1u));  // the main actors
    if (pick < 245) return s.w.io;
    return AI2C_RefToObject(uint32_t(in.Word()));
}

int32_t Type(FuzzReader& in)
{
    const uint8_t pick = in.Byte();
    return pick < 230 ? int32_t(pick % 16) : in.Word();
}

int32_t Key(FuzzReader& in)
{
    const uint8_t pick = in.Byte();
    if (pick < 180) return int32_t(pick % 12);
    if (pick < 220) return -1;
    return in.Word();
}

/// A notice as an interactive object sends it: message 2 with value 3 352
/// (or another value) and the key in value 4, into the manager's box.
void Notice(FuzzReader& in, Scene& s)
{
    AI_tdst_Message m{};
    m.l_Id = in.Byte() % 4 ? 2 : in.Word();
    m.l_Int1 = in.Byte() % 4 ? 352 : in.Word();
    m.l_Int2 = Key(in);
    m.ul_Sender = AI_ObjectToValue(Object(in, s));
    AI_EvalFunc_MSGSend_C(s.w.io, &m);
}

void Call(FuzzReader& in, Scene& s)
{
    OBJ_tdst_GameObject* m = s.w.io;
    switch (in.Byte() % 14)
    {
    case 0:
    case 1: IO_Manager_fnv_AddObject(m, Type(in), Object(in, s)); break;
    case 2: IO_Manager_fnv_RemoveObject(m, Type(in), Object(in, s)); break;
    case 3: IO_Manager_fnv_SetObjectKey(m, Object(in, s), Key(in)); break;
    case 4: IO_Manager_fnv_ClearObjectKey(m, Object(in, s)); break;
    case 5: IO_Manager_fno_GetObjectByKey(m, Key(in)); break;
    case 6: IO_Manager_fnv_AddListener(m, Object(in, s)); break;
    case 7: IO_Manager_fnv_RemoveListener(m, Object(in, s)); break;
    case 8: Notice(in, s); break;
    case 9:
    {
        int32_t out = 0;
        IO_Manager_fnb_AskListeners(m, &out);
        break;
    }
    case 10:
    {
        const int32_t flags = in.Byte() % 8 ? int32_t(in.Byte()) : in.Word();
        const int32_t type = Type(in);
        const V at = Vector(in), sight = Vector(in);
        const float reach = Float(in), facing = Float(in), low = Float(in), high = Float(in);
        IO_Manager_fno_FindBestObject(m, flags, type, at, sight, reach, facing, low, high);
        break;
    }
    case 11:
    {
        const V a = Vector(in), b = Vector(in);
        IO_Manager_fnv_BreakObjectsNearSegment(m, a, b);
        break;
    }
    case 12:
    {
        OBJ_tdst_GameObject* o = s.objects[in.Byte() % s.objects.size()];
        const V at = Vector(in);
        AI_EvalFunc_OBJSetPos_C(o, &at);
        break;
    }
    default: s.w.Frame(); break;
    }
}

/// The registry's invariants; an input that breaks one ends the target.
void Check(Scene& s)
{
    const io::Vars v = s.w.Io();
    const int32_t n = v.Get(io::mi_ObjectCount);
    if (n < 0 || n > io::kMaxObjects) Fail("io_registry: count %d out of range", n);
    std::set<uint32_t> listed;
    for (int32_t i = 0; i < io::kMaxObjects; ++i)
    {
        const uint32_t ref = v.Get(io::mao_Objects, i);
        const int32_t type = v.Get(io::mai_IOTypes, i);
        if (i >= n)
        {
            if (ref != 0 || type != 0) Fail("io_registry: entry %d past the count %d not free", i, n);
            continue;
        }
        if (ref == 0) Fail("io_registry: entry %d below the count %d free", i, n);
        if (!listed.insert(ref).second) Fail("io_registry: %08x listed twice", ref);
        const auto [at, added] = s.typeOf.emplace(ref, type);
        if (!added && at->second != type)
            Fail("io_registry: %08x listed with type %d, now %d", ref, at->second, type);
    }
    // An object no longer listed may come back under another type.
    for (auto it = s.typeOf.begin(); it != s.typeOf.end();)
        it = listed.count(it->first) ? std::next(it) : s.typeOf.erase(it);
    std::set<uint32_t> listeners;
    for (int32_t i = 0; i < io::kMaxListeners; ++i)
    {
        const uint32_t ref = v.Get(io::mao_Listeners, i);
        if (ref != 0 && !listeners.insert(ref).second) Fail("io_registry: listener %08x twice", ref);
    }
}

int OneInput(const uint8_t* data, size_t size)
{
    return FUZZ_RunScene([&] {
        Scene s;
        for (int i = 0; i < kPlainObjects; ++i) s.w.AddObject({float(i % 11) - 5.0f, float(i / 11) - 5.0f, 0.0f});
        for (int i = 0; i < kBreakables; ++i) s.w.AddBreakable({float(i) - 3.0f, 7.0f, 0.5f}, 0.25f + 0.1f * float(i));
        for (size_t k = 0; k < std::size(kListenerModels); ++k)
            s.w.AddListener(kListenerModels[k], k % 2 ? std::map<uint32_t, uint32_t>{{24, ~0u}, {36, ~0u}}
                                                      : std::map<uint32_t, uint32_t>{});
        s.w.Load();
        for (size_t i = 0; i < size_t(kPlainObjects + kBreakables); ++i) s.objects.push_back(s.w.Object(i));
        for (size_t k = 0; k < std::size(kListenerModels); ++k) s.listeners.push_back(s.w.Listener(k));
        FuzzReader in(data, size);
        FUZZ_Steps(
            in, kMaxCalls,
            [&] {
                Call(in, s);
                Check(s);
            },
            [&] {
                s.w.Frame();
                Check(s);
            });
    });
}
}  // namespace

FUZZ_MATH_TARGET(OneInput)
