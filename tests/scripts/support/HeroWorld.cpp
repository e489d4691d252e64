#include "HeroWorld.h"

#include <gtest/gtest.h>

#include "ai/AIcompiled.h"
#include "ai/AIload.h"
#include "ai/AIpass.h"
#include "collision/COLsap.h"
#include "contentkit/WorldWriter.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/OBJects/OBJsubrecords.h"
#include "engine/OBJects/OBJload.h"
#include "engine/WORld/WORobjects.h"
#include "scripts/hero/HeroPending.h"
#include "sdk/BigTestSupport.h"
#include "sdk/BIGfiles/LOAding/LOAresolve.h"
#include "pc/TIMframe.h"
#include "support/AIAssembler.h"

namespace herotest
{
namespace
{
constexpr uint32_t kInstanceKey = 0x3d00b002u, kModelKey = 0x3d00b003u;
constexpr uint32_t kGameStateKey = 0xcc00008eu, kStateInstanceKey = 0x3d00b004u, kStateModelKey = 0x3d00b005u,
                   kStateVarsKey = 0x3d00b006u;

/// A model of 64 plain words with the given initial values, in the kit.
void AddWordModel(contentkit::ContainerWriter& kit, const contentkit::AiWriter& w,
                  const std::map<uint32_t, uint32_t>& words)
{
    contentkit::AiVariable v;
    v.name = "ai_Words";
    v.elementWord = 64;
    v.words.assign(64, 0);
    for (const auto& [offset, word] : words) v.words.at(offset / 4) = word;
    contentkit::AiVars vars;
    vars.variables.push_back(v);
    kit.AddFile(kStateModelKey, w.Model({{kStateVarsKey, ".ova"}}));
    kit.AddFile(kStateVarsKey, w.Vars(vars));
    kit.AddFile(kStateInstanceKey, w.Instance(kStateModelKey, 0));
}

contentkit::Gao Object(uint32_t identity)
{
    contentkit::Gao g;
    g.identity = 0x1000 | 0x2000 | identity;
    g.matrix.type = 2;
    const float box[6] = {-1, -1, -1, 1, 1, 1};
    std::copy(box, box + 6, g.bv);
    return g;
}
}  // namespace

HeroWorld::HeroWorld(const contentkit::HeroModel& m) : model(m)
{
    kootest::AIPrepare();
    AI_BuildCompiledFunctions();
    hero::pending::Clear();
    LOA_InitAddressTables();
    WOR_World_Init(&world, 64, true);
    WOR_gpst_CurrentWorld = &world;
}

HeroWorld::~HeroWorld()
{
    for (OBJ_tdst_GameObject* o : {hero, caster, gameState})
    {
        if (!o) continue;
        WOR_World_DeactivateObject(o, &world);
        WOR_World_RemoveObject(&world, o);
        OBJ_GameObject_Remove(o, false);
    }
    WOR_World_Close(&world);
    WOR_gpst_CurrentWorld = nullptr;
    AI_gpst_MainActors[0] = AI_gpst_MainActors[1] = nullptr;
    m_Open.reset();
    LOA_ClearAddressTables();
}

void HeroWorld::Load()
{
    // A new load, as a world list's: compiled scripts resolve their keys again.
    ++WOR_gul_LoadGeneration;
    contentkit::Gao heroGao = Object(OBJ_C_IdentityFlag_AI);
    heroGao.ext.aiKey = kInstanceKey;
    m_Kit.AddFile(0xcc000431u, contentkit::WriteGao(heroGao, false));
    m_Kit.AddFile(0x330057fdu, contentkit::WriteGao(Object(0), false));
    contentkit::AiWriter w;
    m_Kit.AddFile(kInstanceKey, w.Instance(kModelKey, 0));
    for (const auto& [key, bytes] : contentkit::HeroModelFiles(model, kModelKey, w)) m_Kit.AddFile(key, bytes);
    if (!gameStateWords.empty())
    {
        contentkit::Gao stateGao = Object(OBJ_C_IdentityFlag_AI);
        stateGao.ext.aiKey = kStateInstanceKey;
        m_Kit.AddFile(kGameStateKey, contentkit::WriteGao(stateGao, false));
        AddWordModel(m_Kit, w, gameStateWords);
    }
    m_Open = std::make_unique<bigtest::OpenContainer>(m_Kit.Build());
    void* loaded[2] = {nullptr, nullptr};
    LOA_AddPendingRef(0xcc000431u, &loaded[0], &OBJ_ul_CallbackLoadGameObject, LOA_C_MustExist);
    LOA_AddPendingRef(0x330057fdu, &loaded[1], &OBJ_ul_CallbackLoadGameObject, LOA_C_MustExist);
    void* state = nullptr;
    if (!gameStateWords.empty())
        LOA_AddPendingRef(kGameStateKey, &state, &OBJ_ul_CallbackLoadGameObject, LOA_C_MustExist);
    LOA_Resolve();
    hero = static_cast<OBJ_tdst_GameObject*>(loaded[0]);
    caster = static_cast<OBJ_tdst_GameObject*>(loaded[1]);
    gameState = static_cast<OBJ_tdst_GameObject*>(state);
    ASSERT_TRUE(hero && caster);
    instance = AI_LoadInstance(hero->st_Keys.ul_AI);
    ASSERT_NE(instance, nullptr);
    hero->pst_Extended->pst_AI = instance;
    if (gameState)
    {
        gameState->pst_Extended->pst_AI = AI_LoadInstance(gameState->st_Keys.ul_AI);
        ASSERT_NE(gameState->pst_Extended->pst_AI, nullptr);
    }
    for (OBJ_tdst_GameObject* o : {hero, caster, gameState})
    {
        if (!o) continue;
        OBJ_PrepareCollision(o);
        o->pst_World = &world;
        OBJ_PostLoadFixUp(&world, o, true);
    }
    OBJ_World_MarkLive(&world);
    AI_TriggerEvent(hero, 5);
}

void HeroWorld::Frame(float seconds)
{
    TIM_gf_FrameTime = seconds;
    TIM_gf_Time += seconds;
    AI_RunWorld(&world);
}
}  // namespace herotest
