// Calls library functions of the built categories through the dispatch
// table with random typed arguments, in a small world written by the content
// kit and read through the object reader: an AI actor (its instance, model
// and a 256-byte variable buffer from the kit's AI files), a physical object
// with dynamics, given every optional dynamics record, and a plain object.
// The world is loaded for each input and freed after it, as a level's end
// frees it. Each input is a list of calls: an id picked among the rows of
// those files, the function object, then up to six values of random types. A
// call ends in the fatal report (thrown) or returns; when it returns, the
// values below its arguments (eight sentinels, so that a function given too
// few values takes sentinels) are untouched, the stack's offset matches its
// depth, and the change in depth is the one the same id showed before (each
// id takes and pushes a fixed number of values).

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

#include "FuzzSupport.h"
#include "FuzzWorld.h"
#include "ai/AIcompiled.h"
#include "ai/AIeval.h"
#include "ai/AIfactory.h"
#include "ai/AIhandles.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFdynrecord.h"
#include "collision/DYNdynamics.h"
#include "contentkit/AiWriter.h"
#include "contentkit/ContainerWriter.h"
#include "contentkit/HeroWriter.h"
#include "contentkit/WorldWriter.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/OBJects/OBJload.h"
#include "engine/OBJects/OBJsubrecords.h"
#include "engine/WORld/WORobjects.h"
#include "engine/WORld/WORworld.h"
#include "sdk/BIGfiles/BIGopen.h"
#include "sdk/BIGfiles/LOAding/LOAresolve.h"
#include "support/AIAssembler.h"

namespace
{
/// Files whose functions are fuzzed; a later category adds its file here.
const char* const kFiles[] = {"AIFcontrol.cpp",   "AIFmath.cpp",      "AIFinput.cpp",      "AIFgrid.cpp",
                              "AIFview.cpp",      "AIFtime.cpp",      "AIFcolzones.cpp",   "AIFcoloverlap.cpp",
                              "AIFraycast.cpp",   "AIFcolreport.cpp", "AIFlineevent.cpp",  "AIFdynrecord.cpp",
                              "AIFdynforces.cpp", "AIFdynrotation.cpp", "AIFzones.cpp",      "AIFmodifier.cpp",
                              "AIFsound.cpp",       "AIFmenu.cpp",
                              "AIFtextdisplay.cpp", "AIFobjvisual.cpp",   "AIFaction.cpp",     "AIFanim.cpp",
                              "AIFrecorder.cpp",    "AIFevents.cpp",      "AIFtext.cpp",       "AIFfrontend.cpp",
                              "AIFworld.cpp"};
/// Single ids fuzzed from files not listed above: the scatter target, the
/// burst and the effect target list.
const uint16_t kIds[] = {0x2122, 0x3c9a, 0x3c9b};

std::vector<uint16_t> FuzzedIds()
{
    uint32_t count = 0;
    const AI_tdst_FunctionInfo* info = AI_GetFunctionInfo(&count);
    std::vector<uint16_t> ids;
    for (uint32_t r = 0; r < count; ++r)
        for (const char* file : kFiles)
            // AIReinitUniverse empties the value stack by design.
            if (info[r].uw_Id != 0x1795)
                if (std::strcmp(info[r].sz_File, file) == 0) ids.push_back(info[r].uw_Id);
    ids.insert(ids.end(), std::begin(kIds), std::end(kIds));
    return ids;
}

constexpr uint32_t kActor = 0x3d00c001u, kMover = 0x3d00c002u, kPlain = 0x3d00c003u;
constexpr uint32_t kInstance = 0x3d00c010u, kModel = 0x3d00c011u, kVars = 0x3d00c012u;
constexpr uint32_t kIdentityAI = 0x20, kIdentityDynamics = 0x4;

std::string Path()
{
    return "/dev/shm/fuzz_ai_calls_" + std::to_string(getpid()) + ".BF";
}

/// The container: the actor with its AI files, the physical object and the
/// plain one.
std::string Container()
{
    const contentkit::AiWriter ai;
    contentkit::AiVars vars;
    // One integer array filling 256 bytes: its dimension word and 63 elements.
    contentkit::AiVariable cells{"cells", 0x21, 0, 63 | (1u << 30), {63}};
    cells.words.resize(64, 0);
    vars.variables = {cells};
    contentkit::ContainerWriter kit;
    contentkit::Gao actor = contentkit::PlacedGao(kIdentityAI);
    actor.ext.aiKey = kInstance;
    kit.AddFile(kActor, contentkit::WriteGao(actor, false));
    kit.AddFile(kMover, contentkit::WriteGao(contentkit::PlacedGao(kIdentityDynamics), false));
    kit.AddFile(kPlain, contentkit::WriteGao(contentkit::PlacedGao(0), false));
    kit.AddFile(kInstance, ai.Instance(kModel, 0));
    kit.AddFile(kModel, ai.Model({{kVars, ".ova"}}));
    kit.AddFile(kVars, ai.Vars(vars));
    return kit.Build();
}

struct Scene
{
    WOR_tdst_World world{};
    OBJ_tdst_GameObject* actor = nullptr;
    OBJ_tdst_GameObject* mover = nullptr;
    OBJ_tdst_GameObject* plain = nullptr;
};

/// Reads the three objects into a new world; false when the kit's objects
/// did not load as written.
bool Load(Scene& s)
{
    const uint32_t keys[3] = {kActor, kMover, kPlain};
    OBJ_tdst_GameObject* loaded[3] = {};
    if (!FUZZ_LoadWorldObjects(&s.world, keys, 3, loaded)) return false;
    s.actor = loaded[0];
    s.mover = loaded[1];
    s.plain = loaded[2];
    const AI_tdst_Instance* instance = AI_InstanceOfObject(s.actor);
    const DYN_tdst_Dynamics* dynamics = s.mover->pst_Base ? s.mover->pst_Base->pst_Dynamics : nullptr;
    if (!instance || !instance->puc_Variables || instance->ul_VariableSize < 256 || !dynamics) return false;
    // The mover carries every optional record.
    AI_EvalFunc_DYNChangeFlags_C(s.mover, 0x00230004, 0);
    return true;
}

/// Frees the world with its objects, as a level's end does.
void Unload(Scene& s)
{
    for (OBJ_tdst_GameObject** o : {&s.actor, &s.mover, &s.plain})
    {
        if (!*o) continue;
        WOR_World_DeactivateObject(*o, &s.world);
        WOR_World_RemoveObject(&s.world, *o);
        OBJ_GameObject_Remove(*o, false);
        *o = nullptr;
    }
    WOR_World_Close(&s.world);
    WOR_gpst_CurrentWorld = nullptr;
    AI_Factory_FreeAll(true);
    LOA_ClearAddressTables();
}

/// A value of a random type: int, float, vector, object handle, function
/// word, or any word of another type.
void PushRandom(FuzzReader& in, kootest::AINodeAssembler& a, const Scene& s)
{
    switch (in.Byte() % 8)
    {
    case 0: a.Const(int32_t(in.Byte()) - 8); break;
    case 1: a.ConstF(float(int8_t(in.Byte())) * 0.5f); break;
    case 2:
    {
        float v[3];
        for (float& f : v) f = float(int8_t(in.Byte()));
        a.ConstF(v[0]).ConstF(v[1]).ConstF(v[2]).Func(0x1770);  // MATHMakeVector
        break;
    }
    case 3:
    {
        OBJ_tdst_GameObject* pick[] = {s.actor, s.mover, s.plain, nullptr};
        a.Const(int32_t(AI_ObjectToValue(pick[in.Byte() % 4])), 0x28);
        break;
    }
    case 4: a.Const(in.Word(), 0x27); break;
    case 5: a.Const(in.Word()); break;
    case 6: a.Const(in.Word(), 0x22); break;
    default: a.Const(in.Word(), uint16_t(0x20 + in.Byte() % 14)); break;
    }
}

/// Values below the arguments, enough for any function given too few.
constexpr int32_t kSentinels = 8, kSentinel = 0x5EED0000;

/// The sentinels not taken as arguments are untouched: every slot below the
/// top one (which may be the call's result) up to the eighth.
bool SentinelsHold()
{
    const int32_t count = AI_gi_StackDepth - 1 < kSentinels ? AI_gi_StackDepth - 1 : kSentinels;
    for (int32_t i = 0; i < count; ++i)
    {
        const int32_t expected = kSentinel + i;
        if (AI_gast_StackDesc[i].w_Type != AI_Cw_RowInt || std::memcmp(AI_gast_StackDesc[i].p_Value, &expected, 4) != 0)
            return false;
    }
    return true;
}

/// Runs one call; false when it returned with the stack in a bad state.
bool OneCall(FuzzReader& in, const std::vector<uint16_t>& ids, Scene& s, std::map<uint16_t, int32_t>& balance)
{
    const uint16_t id = ids[(size_t(in.Byte()) << 8 | in.Byte()) % ids.size()];
    OBJ_tdst_GameObject* on[] = {s.actor, s.mover, s.plain, nullptr};
    OBJ_tdst_GameObject* object = on[in.Byte() % 4];
    const int args = in.Byte() % 7;
    kootest::AINodeAssembler a;
    for (int32_t i = 0; i < kSentinels; ++i) a.Const(kSentinel + i);
    for (int n = 0; n < args; ++n) PushRandom(in, a, s);
    AI_tdst_Function* f = a.Finish();
    AI_ResetRegisters();
    AI_gpst_CurrentGameObject = s.actor;
    AI_gpst_CurrentInstance = AI_gpst_FuncInstance = s.actor->pst_Extended->pst_AI;
    AI_tdst_Node* cursor = nullptr;
    if (kootest::AIRunNodes(f, &cursor, 100).end != kootest::AIRunEnd::End) return true;
    const int32_t before = AI_gi_StackDepth;
    // The call itself, on its own node list so that the depth before it is known.
    kootest::AINodeAssembler c;
    c.Func(id);
    AI_tdst_Function* call = c.Finish();
    AI_gpst_FuncGameObject = object;
    AI_gpst_FuncInstance = AI_InstanceOfObject(object);
    cursor = nullptr;
    kootest::AIRunNodes(call, &cursor, 100);
    const int32_t change = AI_gi_StackDepth - before;
    if (AI_gi_StackOffset != AI_gi_StackDepth * int32_t(AI_Cul_StackSlotSize) || !SentinelsHold())
    {
        std::fprintf(stderr, "0x%04X left the value stack broken\n", id);
        return false;
    }
    const auto [it, added] = balance.emplace(id, change);
    if (!added && it->second != change)
        std::fprintf(stderr, "0x%04X changed the depth by %d, before by %d\n", id, change, it->second);
    return added || it->second == change;
}

/// One input in a world of its own.
int OneInput(const uint8_t* data, size_t size)
{
    kootest::AIPrepare();
    ERR_SetFatalHook(&FUZZ_ThrowOnFatal);
    static const std::vector<uint16_t> s_Ids = FuzzedIds();
    static std::map<uint16_t, int32_t> s_Balance;
    Scene scene;
    bool loaded = false;
    try
    {
        loaded = Load(scene);
    }
    catch (const FuzzFatalReport&)
    {
    }
    if (!loaded)
    {
        std::fprintf(stderr, "==FUZZ== the kit's world did not load\n");
        std::abort();
    }
    FuzzReader in(data, size);
    for (int n = 0; n < 16 && in.More(); ++n)
    {
        WOR_gpst_CurrentWorld = &scene.world;
        try
        {
            if (!OneCall(in, s_Ids, scene, s_Balance)) std::abort();
        }
        catch (const FuzzFatalReport&)
        {
        }
    }
    Unload(scene);
    return 0;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FUZZ_Init();
    kootest::AIPrepare();
    // As the game does at start: with the compiled tables built, a model is
    // held by its instances only.
    AI_BuildCompiledFunctions();
    FUZZ_OpenContainer(Container(), Path());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return FUZZ_RunChecked(data, size, OneInput);
}

// The calls' ids and value types stay where they are most of the time.
extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned int seed)
{
    if (FUZZ_PlainMutation()) return LLVMFuzzerMutate(data, size, maxSize);
    return FUZZ_MutateFramed(data, size, maxSize, seed, 0);
}
