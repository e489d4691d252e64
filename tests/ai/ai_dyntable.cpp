// The dynamic-function table across world-list loads, on the main thread and
// through the dynamic loader: each load empties it of the functions whose
// models went with the worlds it dropped, while the global instance's and
// those of a world both lists name keep running their linked calls. The
// content is the kit's; the engine loads the lists and runs its calls.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ai/AIcompiled.h"
#include "ai/AIhandles.h"
#include "ai/AIload.h"
#include "ai/AIstack.h"
#include "contentkit/AiWriter.h"
#include "contentkit/ContainerWriter.h"
#include "contentkit/WorldWriter.h"
#include "engine/DynamicLoading/cLoader.h"
#include "engine/ENGine/ENGmain.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/WORld/WORlist.h"
#include "engine/WORld/WORsuper.h"
#include "engine/WORld/WORworld.h"
#include "pc/TIMframe.h"
#include "sdk/BIGfiles/BIGopen.h"
#include "sdk/BIGfiles/LOAding/LOAresolve.h"
#include "support/AIAssembler.h"
#include "engine/support/WorldTestSupport.h"

using kootest::AINodeAssembler;

namespace
{
constexpr uint32_t kIdentityAI = OBJ_C_IdentityFlag_AI;
constexpr uint32_t W1 = 0x00011000u, W2 = 0x00012000u, W3 = 0x00013000u;  // files of a world at key + 0x1xx-0x3xx
constexpr uint32_t LA = 0x00020021u, LB = 0x00020022u;
constexpr uint32_t kGlobal = 0x00050000u;
constexpr uint16_t kActivateWorld = 0x1f41;
/// Dynamic function IDs: the global instance's, then one per world.
constexpr int16_t kGlobalFn = 501, kW1Fn = 601, kW2Fn = 701, kW3Fn = 801;

/// Writes an AI instance at base: variable "calls", a track that calls
/// dynamic function id, whose body (in a function file of its own, named
/// by the model's table) adds 1 to "calls". The global instance's track
/// first makes world 0 (the super world) the one the engine runs, as the
/// game's flow does. Answers the instance key.
uint32_t AddInstance(contentkit::ContainerWriter& kit, uint32_t base, int16_t id, bool global = false)
{
    const contentkit::AiWriter ai;
    auto file = [](const AINodeAssembler& a) {
        contentkit::AiFunction f;
        for (const AI_tdst_Node& n : a.FileNodes()) f.nodes.push_back({n.l_Param, n.w_Param, n.c_Flags, n.c_Type});
        f.data = a.Data();
        return f;
    };
    AINodeAssembler body, track;
    body.BodyStart(id).Var(0, ai::Int).Key(ai::Increment).BodyEnd();
    if (global) track.Const(0).Func(kActivateWorld);
    track.Call(id).EndArgs();
    const uint32_t instance = base, model = base + 1, vars = base + 2, trackKey = base + 3, bodyKey = base + 4,
                   table = base + 5;
    contentkit::AiVars v;
    v.variables = {contentkit::AiVariable{"calls", ai::Int, 0, 1, {0}}};
    v.initTracks[0] = trackKey;
    kit.AddFile(vars, ai.Vars(v));
    kit.AddFile(trackKey, ai.Function(file(track)));
    kit.AddFile(bodyKey, ai.Function(file(body)));
    kit.AddFile(table, ai.Table(contentkit::AiTable{1, {{id, model, bodyKey, 0, {}}}}));
    kit.AddFile(model, ai.Model({{vars, ".ova"}, {trackKey, ".ofc"}, {bodyKey, ".ofc"}, {table, ".ttt"}}));
    kit.AddFile(instance, ai.Instance(model, 0));
    return instance;
}

/// A world of one object whose instance calls dynamic function id.
void AddWorld(contentkit::ContainerWriter& kit, uint32_t world, int16_t id)
{
    contentkit::Gao gao = worldtest::SimpleObject(float(id));
    gao.identity = kIdentityAI | 0x1000 | 0x2000;  // with base and extended data
    gao.ext.aiKey = AddInstance(kit, world + 0x100, id);
    const uint32_t object = world + 0x200, objects = world + 0x300;
    kit.AddFile(object, contentkit::WriteGao(gao, false));
    kit.AddFile(objects, contentkit::WriteObjectList({object}, false));
    contentkit::Wow wow;
    wow.objectListKey = objects;
    kit.AddFile(world, contentkit::WriteWow(wow, false));
}

/// LA = {W1, W2}, LB = {W2, W3}; the global instance's own function.
std::string Container()
{
    contentkit::ContainerWriter kit;
    AddInstance(kit, kGlobal, kGlobalFn, true);
    AddWorld(kit, W1, kW1Fn);
    AddWorld(kit, W2, kW2Fn);
    AddWorld(kit, W3, kW3Fn);
    kit.AddFile(LA, contentkit::WriteWol({{W1, false}, {W2, false}}));
    kit.AddFile(LB, contentkit::WriteWol({{W2, false}, {W3, false}}));
    return kit.Build();
}

/// The calls counted by the instance of the object the world's list holds.
int32_t Calls(uint32_t world)
{
    const void* o = LOA_FindAddressOfPos(BIG_FindPositionOfKey(world + 0x200));
    if (o == LOA_pv_NotFound || !o) return -1;
    const AI_tdst_Instance* ai = AI_InstanceOfObject(static_cast<const OBJ_tdst_GameObject*>(o));
    return ai ? AI_Word(ai->puc_Variables) : -1;
}

int32_t GlobalCalls()
{
    return AI_Word(AI_GlobalInstance()->puc_Variables);
}

class AIDynTableLoads : public ::testing::Test
{
protected:
    void SetUp() override
    {
        kootest::AIPrepare();
        AI_BuildCompiledFunctions();
        m_SavedStep = TIM_gf_FrameTime;
        TIM_gf_FrameTime = 1.0f / 60.0f;
    }
    void TearDown() override
    {
        if (AI_tdst_Instance* g = AI_GlobalInstance()) AI_FreeInstance(g);
        WOR_gst_AllWorlds.pst_GlobalAI = nullptr;
        m_Open.reset();
        AI_ResetRegisters();
        AI_FreeDynAIFunctionTT();
        AI_ResetDynAINodeStacks();
        ENG_gb_PostLoad = 0;
        TIM_gf_FrameTime = m_SavedStep;
    }

    std::unique_ptr<worldtest::OpenWorlds> m_Open;
    float m_SavedStep = 0.0f;
};

/// The first list of a run loads on the main thread, the later ones through
/// the dynamic loader, as in the game.
TEST_F(AIDynTableLoads, ALoadDropsTheFunctionsOfTheWorldsItDropsAndKeepsTheRest)
{
    m_Open = std::make_unique<worldtest::OpenWorlds>(Container(), true);
    WOR_LoadGlobalAI(kGlobal);
    ASSERT_NE(AI_GlobalInstance(), nullptr);
    WOR_LoadWorldList(0, LA, 0);
    ASSERT_NE(cLoader_gpst_Loader, nullptr);
    ENG_EngineCall();
    EXPECT_EQ(GlobalCalls(), 1) << "the first load kept the global instance's function";
    EXPECT_EQ(Calls(W1), 1);
    EXPECT_EQ(Calls(W2), 1);
    for (int16_t id : {kGlobalFn, kW1Fn, kW2Fn}) ASSERT_NE(AI_FindDynAIFunction(id), nullptr) << id;

    WOR_LoadWorldList(0, LB, 0);
    EXPECT_EQ(AI_FindDynAIFunction(kW1Fn), nullptr) << "its world went: so did its function";
    for (int16_t id : {kGlobalFn, kW2Fn, kW3Fn}) EXPECT_NE(AI_FindDynAIFunction(id), nullptr) << id;
    // A new object takes its first turn in the pass after its load.
    ENG_EngineCall();
    ENG_EngineCall();
    EXPECT_EQ(GlobalCalls(), 3) << "the global instance's call still reaches its body";
    EXPECT_EQ(Calls(W2), 3) << "so does the kept world's";
    EXPECT_GE(Calls(W3), 1);

    // Back to the first list: the dropped world's function comes back with
    // it, in the slot the other one left.
    WOR_LoadWorldList(0, LA, 0);
    EXPECT_EQ(AI_FindDynAIFunction(kW3Fn), nullptr);
    EXPECT_EQ(AI_i_DynAIFunctionTTLevel, 3);
    ENG_EngineCall();
    ENG_EngineCall();
    EXPECT_GE(Calls(W1), 1) << "read again";
    EXPECT_EQ(Calls(W2), 5);
    EXPECT_EQ(GlobalCalls(), 5);
}
}  // namespace
