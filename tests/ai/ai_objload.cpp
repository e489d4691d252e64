// An object file that names an AI instance: the object reader queues it, the
// loader reads it with its model, variables and track in the same resolve,
// and the world's resolution pass prepares and reinitialises it.

#include <gtest/gtest.h>

#include <cstring>

#include "ai/AIcompiled.h"
#include "ai/AIload.h"
#include "ai/AIpass.h"
#include "ai/AIstack.h"
#include "contentkit/AiWriter.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/OBJects/OBJload.h"
#include "support/AIAssembler.h"
#include "support/AIColWorld.h"

namespace
{
using contentkit::AiNode;

constexpr uint32_t kIdentityAI = 0x20;

int32_t Counter(const AI_tdst_Instance* instance)
{
    int32_t v;
    std::memcpy(&v, instance->puc_Variables, 4);
    return v;
}

TEST(AiObjectLoad, TheInstanceAnObjectNamesIsLoadedPreparedAndRuns)
{
    kootest::AIPrepare();
    AI_BuildCompiledFunctions();
    aicol::KitWorld kw;
    const contentkit::AiWriter ai;
    contentkit::AiVars vars;
    vars.variables = {{"counter", 0x21, 0, 1, {5}}};
    // counter += 1
    contentkit::AiFunction track;
    track.nodes = {AiNode{0, 0x21, 0, 0x14}, AiNode{1, 0x21, 0, 0x01}, AiNode{0, 0x899, 0, 0x02}};
    const uint32_t trackKey = kw.AddFile(ai.Function(track));
    vars.initTracks[0] = trackKey;
    const uint32_t varsKey = kw.AddFile(ai.Vars(vars));
    const uint32_t modelKey = kw.AddFile(ai.Model({{varsKey, ".ova"}, {trackKey, ".ofc"}}));
    contentkit::Gao gao = aicol::PlacedObject(0, 0, 0);
    gao.identity |= aicol::kIdentityExtended | kIdentityAI;
    gao.ext.aiKey = kw.AddFile(ai.Instance(modelKey, 0));
    // Two objects of the same file: each owns an instance of its own.
    kw.AddObject(gao);
    gao.matrix.t[0] = 2.0f;
    kw.AddObject(gao);
    kw.Load();
    AI_tdst_Instance* a = kw[0]->pst_Extended->pst_AI;
    AI_tdst_Instance* b = kw[1]->pst_Extended->pst_AI;
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(a->pst_Model, b->pst_Model) << "the model is shared";
    EXPECT_EQ(a->puc_Variables, nullptr) << "prepared once the world is in";

    OBJ_World_ResolveLoadedObjects(&kw.world);
    ASSERT_NE(a->puc_Variables, nullptr);
    EXPECT_EQ(Counter(a), 5);
    for (int pass = 0; pass < 2; ++pass)
    {
        AI_gpst_CurrentGameObject = AI_gpst_FuncGameObject = kw[0];
        EXPECT_EQ(AI_RunInstance(a), 1);
    }
    EXPECT_EQ(Counter(a), 7);
    EXPECT_EQ(Counter(b), 5) << "the other object's instance has its own variables";
}
}  // namespace
