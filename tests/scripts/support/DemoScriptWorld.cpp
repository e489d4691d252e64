/*
 * Builds the demo data in a temporary folder, opens its container through the engine's readers and
 * steps the loaded world for a test. The constructor saves the frame time and both main actors;
 * Load then brings up the container and the start list, Started sends the start events, and Frames
 * advances the engine. All of them work on the engine's globals, so the destructor frees the
 * scripts' state, closes the worlds and puts the saved values back.
 */
#include "scripts/support/DemoScriptWorld.h"

#include <gtest/gtest.h>

#include "ai/AIcompiled.h"
#include "ai/AIeval.h"
#include "ai/AIfactory.h"
#include "ai/AIload.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFworld.h"
#include "engine/ENGine/ENGmain.h"
#include "scripts/demo/SCRdemo.h"
#include "scripts/support/ModifierTypes.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/WORld/WORlist.h"
#include "gfx/GDIdisplay.h"
#include "pc/TIMframe.h"
#include "sdk/BIGfiles/BIGopen.h"
#include "sdk/BIGfiles/LOAding/LOAresolve.h"
#include "sdk/MATHs/MATHinit.h"
#include "support/AIAssembler.h"
#include "support/DemoData.h"
#include "support/WorldTestSupport.h"

namespace scrdemotest
{
/// The graphics library's tables, set up before the worlds open and closed
/// after they close; the modifier types installed as the engine's start-up
/// installs them, and what was there before put back after.
struct GraphicsTables
{
    GraphicsTables()
    {
        MATH_Init();
        GFX_Init();
    }
    ~GraphicsTables() { GFX_Close(); }
    // As a member it is constructed before the constructor's body calls GFX_Init, and destroyed
    // after the destructor's body has called GFX_Close.
    herotest::ModifierTypes modifierTypes;
};

struct DemoScriptWorld::Opened
{
    explicit Opened(const std::string& bytes) : worlds(bytes, false) {}
    GraphicsTables tables;  // first in, last out
    worldtest::OpenWorlds worlds;
};

DemoScriptWorld::DemoScriptWorld() : m_FrameTime(TIM_gf_FrameTime)
{
    m_MainActors[0] = AI_gpst_MainActors[0];
    m_MainActors[1] = AI_gpst_MainActors[1];
}

DemoScriptWorld::~DemoScriptWorld()
{
    AI_Factory_FreeAll(true);
    AI_FreeDynAIFunctionTT();
    AI_ResetDynAINodeStacks();
    m_Opened.reset();
    AI_ResetRegisters();
    // Put back after m_Opened.reset(), so that nothing written while the worlds close outlasts
    // this object.
    TIM_gf_FrameTime = m_FrameTime;
    AI_gpst_MainActors[0] = m_MainActors[0];
    AI_gpst_MainActors[1] = m_MainActors[1];
}

void DemoScriptWorld::Load(const std::vector<std::string>& builderOptions)
{
    // A failed build returns here with m_Opened empty and m_World null; the destructor can still
    // run.
    const kootest::ChildResult built = kootest::PutDemoData(KOO_DEMO_EXE, builderOptions, m_Dir.Path());
    ASSERT_EQ(0, built.exitCode) << built.output;
    kootest::AIPrepare();
    AI_BuildCompiledFunctions();
    m_Opened = std::make_unique<Opened>(kootest::ReadFile(m_Dir / "Kaelor.BF"));
    m_World = WOR_LoadWorldList(0, scrdemo::kDemoListKey, 0);
    ASSERT_NE(m_World, nullptr);
}

OBJ_tdst_GameObject* DemoScriptWorld::Object(uint32_t key)
{
    // A position equal to the key itself is taken as a key the container lacks, and so gives null
    // like an address that is not found.
    const uint32_t pos = BIG_FindPositionOfKey(key);
    void* p = pos == key ? LOA_pv_NotFound : LOA_FindAddressOfPos(pos);
    return p == LOA_pv_NotFound ? nullptr : static_cast<OBJ_tdst_GameObject*>(p);
}

void Frames(WOR_tdst_World* world, int n)
{
    for (int frame = 0; frame < n; ++frame)
    {
        // Set again on each pass, so a value changed during the world call does not carry into the
        // next frame; 60 frames move the clock by one second.
        TIM_gf_FrameTime = 1.0f / 60.0f;
        TIM_gf_Time += TIM_gf_FrameTime;
        ENG_WorldCall(world);
    }
}

void Started()
{
    ENG_NotifyWorldsLoaded();
    ENG_gb_PostLoad = 0;
}

void Reload()
{
    AI_EvalFunc_WORReinit_C();
    ENG_Reset();
    ENG_NotifyWorldsLoaded();
    ENG_gb_PostLoad = 0;
    // The reset has been carried out directly above, so the request must not stay raised for a
    // later frame to serve again.
    ENG_gb_ResetRequest = 0;
}
}  // namespace scrdemotest
