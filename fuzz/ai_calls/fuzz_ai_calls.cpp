// Calls library functions of the built categories through the dispatch
// table with random typed arguments, in a small world of an AI actor, a
// physical object with every optional dynamics record, and a plain object.
// Each input is a list of calls: an id picked among the rows of those
// files, the function object, then up to six values of random types. A call
// ends in the fatal report (thrown) or returns; when it returns, the values
// below its arguments (eight sentinels, so that a function given too few
// values takes sentinels) are untouched, the stack's offset matches its
// depth, and the change in depth is the one the same id showed before (each
// id takes and pushes a fixed number of values).

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "ai/AIeval.h"
#include "ai/AIhandles.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFdynrecord.h"
#include "collision/DYNdynamics.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/OBJects/OBJmemory.h"
#include "engine/OBJects/OBJsubrecords.h"
#include "engine/WORld/WORobjects.h"
#include "engine/WORld/WORworld.h"
#include "support/AIAssembler.h"

namespace
{
/// Files whose functions are fuzzed; a later category adds its file here.
const char* const kFiles[] = {"AIFcontrol.cpp",   "AIFmath.cpp",      "AIFinput.cpp",      "AIFgrid.cpp",
                              "AIFview.cpp",      "AIFtime.cpp",      "AIFcolzones.cpp",   "AIFcoloverlap.cpp",
                              "AIFraycast.cpp",   "AIFcolreport.cpp", "AIFlineevent.cpp",  "AIFdynrecord.cpp",
                              "AIFdynforces.cpp", "AIFdynrotation.cpp", "AIFzones.cpp",      "AIFmodifier.cpp",
                              "AIFsound.cpp",       "AIFmenu.cpp",
                              "AIFtextdisplay.cpp", "AIFobjvisual.cpp"};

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
    return ids;
}

struct Scene
{
    WOR_tdst_World world{};
    OBJ_tdst_GameObject* actor = nullptr;
    OBJ_tdst_GameObject* mover = nullptr;
    OBJ_tdst_GameObject* plain = nullptr;
};

OBJ_tdst_GameObject* Actor()
{
    OBJ_tdst_GameObject* o = OBJ_GameObject_Create(OBJ_C_IdentityFlag_ExtendedObject | OBJ_C_IdentityFlag_AI);
    auto* instance = OBJ_New<AI_tdst_Instance>();
    *instance = AI_tdst_Instance{};
    static uint8_t s_Variables[256];  // the scene lives as long as the process
    instance->puc_Variables = s_Variables;
    instance->ul_VariableSize = sizeof s_Variables;
    o->pst_Extended->pst_AI = instance;
    o->pst_Extended->pst_ScriptData = OBJ_New<OBJ_tdst_ScriptData>();
    *o->pst_Extended->pst_ScriptData = OBJ_tdst_ScriptData{};
    return o;
}

Scene& TheScene()
{
    static Scene* s = [] {
        auto* scene = new Scene;
        WOR_World_Init(&scene->world, 64, true);
        WOR_gpst_CurrentWorld = &scene->world;
        scene->actor = Actor();
        scene->mover = OBJ_GameObject_Create(OBJ_C_IdentityFlag_BaseObject | OBJ_C_IdentityFlag_Dyna);
        scene->plain = OBJ_GameObject_Create(OBJ_C_IdentityFlag_BaseObject);
        for (OBJ_tdst_GameObject* o : {scene->actor, scene->mover, scene->plain})
        {
            WOR_World_AddObject(&scene->world, o, 0);
            o->pst_World = &scene->world;
        }
        return scene;
    }();
    return *s;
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
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FUZZ_Init();
    kootest::AIPrepare();
    ERR_SetFatalHook(&FUZZ_ThrowOnFatal);
    static const std::vector<uint16_t> s_Ids = FuzzedIds();
    static std::map<uint16_t, int32_t> s_Balance;
    Scene& scene = TheScene();
    WOR_gpst_CurrentWorld = &scene.world;
    // The mover carries every optional record.
    if (DYN_tdst_Dynamics* d = scene.mover->pst_Base ? scene.mover->pst_Base->pst_Dynamics : nullptr)
        if (!d->pst_Forces) AI_EvalFunc_DYNChangeFlags_C(scene.mover, 0x00230004, 0);
    FuzzReader in(data, size);
    for (int n = 0; n < 16 && in.More(); ++n)
    {
        try
        {
            if (!OneCall(in, s_Ids, scene, s_Balance)) std::abort();
        }
        catch (const FuzzFatalReport&)
        {
        }
    }
    return 0;
}
