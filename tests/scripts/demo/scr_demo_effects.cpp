// The demo's effects script: the effects track of the demo's global model,
// run on the demo world as the builder writes it, makes the flares, the
// beam, the smoke, the ribbon, the screen mask, the start flash, the head-up
// set and the screen text through the AI effect functions, and feeds the
// ribbon, the smoke and the gauges every pass.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "ai/AIhandles.h"
#include "ai/AIload.h"
#include "ai/AIpass.h"
#include "ai/functions/AIFobjflags.h"
#include "ai/AIstack.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/WORld/WORworld.h"
#include "gfx/FXhud.h"
#include "gfx/FXmanager.h"
#include "gfx/FXribbon.h"
#include "gfx/FXworld.h"
#include "gfx/GFXobject.h"
#include "pc/TIMframe.h"
#include "scripts/demo/SCRdemo.h"
#include "scripts/demo/SCRdemoEffects.h"
#include "scripts/support/DemoScriptWorld.h"

namespace
{
using scrdemotest::DemoScriptWorld;

MATH_tdst_Vector Lifted(uint32_t key, float lift)
{
    MATH_tdst_Vector t = DemoScriptWorld::Object(key)->pst_Matrices[0].T;
    t.z += lift;
    return t;
}

void ExpectVector(const MATH_tdst_Vector* v, const MATH_tdst_Vector& expected, const char* what)
{
    ASSERT_NE(v, nullptr) << what;
    EXPECT_EQ(v->x, expected.x) << what;
    EXPECT_EQ(v->y, expected.y) << what;
    EXPECT_EQ(v->z, expected.z) << what;
}

class ScriptDemoEffects : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(m_Demo.Load());
        // The script runs on the room object; the test drives its effects
        // track itself, so the object's own turn in the world's AI pass is
        // left out.
        OBJ_tdst_GameObject* room = DemoScriptWorld::Object(scrdemo::kRoomObjectKey);
        ASSERT_NE(room, nullptr);
        m_Script = AI_InstanceOfObject(room);
        ASSERT_NE(m_Script, nullptr);
        AI_EvalFunc_OBJSetAIDisabled_C(room, 1);
        m_Track = AI_ValueToFunction(m_Script->aul_TrackFunctions[scrdemo::kEffectsTrackSlot]);
        ASSERT_NE(m_Track, nullptr);
        ASSERT_NE(m_Track->pfn_CompiledFunction, nullptr) << "the effects track is bound to the compiled script";
    }
    void TearDown() override
    {
        WOR_tdst_World* world = m_Demo.World();
        for (int l = 0; world && l < 3; ++l) FX_DestroyAll(&world->apst_EffectLists[l], 0);
    }

    /// The script's effects track alone.
    void EffectsPass(float dt)
    {
        TIM_gf_FrameTime = dt;
        AI_gpst_CurrentInstance = AI_gpst_FuncInstance = m_Script;
        AI_gpst_CurrentGameObject = AI_gpst_FuncGameObject = nullptr;
        AI_RunTrack(m_Track, &m_Script->apst_CurrentNode[scrdemo::kEffectsTrackSlot], 0, 0);
    }
    FX_tdst_Effect** List(int list) { return &m_Demo.World()->apst_EffectLists[list]; }

    DemoScriptWorld m_Demo;
    AI_tdst_Instance* m_Script = nullptr;
    AI_tdst_Function* m_Track = nullptr;
};

TEST_F(ScriptDemoEffects, TheFirstPassMakesTheObjectsEffectsOnTheirObjects)
{
    EffectsPass(1.0f / 30.0f);
    // Type and owner of every effect of the object list, in order.
    std::vector<std::pair<int, OBJ_tdst_GameObject*>> made;
    for (FX_tdst_Effect* e = *List(FX_Cl_ObjectList); e; e = e->pst_Next)
    {
        made.push_back({e->uc_Type, e->pst_Owner});
        EXPECT_TRUE(e->uw_Flags & FX_Cuw_Visible) << int(e->uc_Type);
    }
    const std::vector<std::pair<int, OBJ_tdst_GameObject*>> expected = {
        {4, DemoScriptWorld::Object(scrdemo::kLampKeys[0])},  {4, DemoScriptWorld::Object(scrdemo::kLampKeys[1])},
        {1, DemoScriptWorld::Object(scrdemo::kPostKeys[0])},  {6, DemoScriptWorld::Object(scrdemo::kChimneyKey)},
        {12, DemoScriptWorld::Object(scrdemo::kRibbonMoverKey)},
    };
    std::vector<std::pair<int, OBJ_tdst_GameObject*>> sorted = expected;
    std::sort(made.begin(), made.end());
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(made, sorted);
    for (const auto& [type, owner] : expected) EXPECT_NE(owner, nullptr) << type;
    // Where they are drawn: the lamps, above the posts, above the chimney.
    FX_tdst_Effect* first = *List(FX_Cl_ObjectList);
    for (FX_tdst_Effect* e = first; e; e = e->pst_Next)
    {
        const int32_t id = e->uw_Id;
        if (e->uc_Type == 4)
            ExpectVector(FX_GetEffectVector(first, id, 4200), e->pst_Owner->pst_Matrices[0].T, "flare");
        if (e->uc_Type == 1)
        {
            ExpectVector(FX_GetEffectVector(first, id, 1200), Lifted(scrdemo::kPostKeys[0], 0.8f), "beam start");
            ExpectVector(FX_GetEffectVector(first, id, 1201), Lifted(scrdemo::kPostKeys[1], 0.8f), "beam end");
        }
        if (e->uc_Type == 6)
            ExpectVector(FX_GetEffectVector(first, id, 6200), Lifted(scrdemo::kChimneyKey, 0.6f), "smoke");
    }
    // A second pass makes nothing more.
    EffectsPass(1.0f / 30.0f);
    size_t count = 0;
    for (FX_tdst_Effect* e = *List(FX_Cl_ObjectList); e; e = e->pst_Next) ++count;
    EXPECT_EQ(count, expected.size());
}

TEST_F(ScriptDemoEffects, TheFirstPassMakesTheScreenEffects)
{
    EffectsPass(1.0f / 30.0f);
    FX_tdst_Effect* first = *List(FX_Cl_ScreenList);
    struct Case
    {
        int32_t id;
        int type;
        OBJ_tdst_GameObject* owner;
    };
    OBJ_tdst_GameObject* text = DemoScriptWorld::Object(scrdemo::kTextObjectKey);
    ASSERT_NE(text, nullptr);
    FX_tdst_Effect* hud = FX_FindEffect(List(FX_Cl_ScreenList), scrdemo::kHudId);
    ASSERT_NE(hud, nullptr);
    ASSERT_NE(hud->pst_Owner, nullptr);
    const auto* shown = static_cast<GFX_tdst_Object*>(OBJ_GetGraphicObject(hud->pst_Owner));
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(GFX_ul_Type(shown), GFX_C_Type_ParticleGenerator) << "the head-up set hangs on a particle generator";
    // Its bar and counter, found where the set is (the owner's own world is
    // another one of the list: animators looked for there were lost).
    const auto* set = static_cast<const FX_tdst_AnimatorSet*>(hud->p_Data);
    EXPECT_NE(set->apo_Slots[0], nullptr) << "the bar";
    EXPECT_NE(set->apo_Slots[1], nullptr) << "the counter";
    const Case cases[] = {{scrdemo::kMaskId, 14, nullptr}, {1023, 25, nullptr}, {scrdemo::kTextId, 19, text}};
    for (const Case& c : cases)
    {
        FX_tdst_Effect* e = FX_FindEffect(List(FX_Cl_ScreenList), c.id);
        ASSERT_NE(e, nullptr) << c.id;
        EXPECT_EQ(e->uc_Type, c.type) << c.id;
        EXPECT_EQ(e->pst_Owner, c.owner) << c.id;
    }
    EXPECT_TRUE(FX_FindEffect(List(FX_Cl_ScreenList), scrdemo::kMaskId)->uw_Flags & FX_Cuw_Visible);
    // The flash: white, no fade in, held 0.1 s, fading out over 0.6 s.
    EXPECT_EQ(FX_GetEffectInt(first, 1023, 25100), 0x00FFFFFF);
    EXPECT_EQ(FX_GetEffectFloat(first, 1023, 25000), 0.0f);
    EXPECT_EQ(FX_GetEffectFloat(first, 1023, 25001), 0.1f);
    EXPECT_EQ(FX_GetEffectFloat(first, 1023, 25002), 0.6f);
}

TEST_F(ScriptDemoEffects, EveryPassFeedsTheRibbonTheSmokeAndTheGauges)
{
    constexpr float kDt = 0.03f;  // a puff every seventh pass (0.21 s)
    OBJ_tdst_GameObject* mover = DemoScriptWorld::Object(scrdemo::kRibbonMoverKey);
    ASSERT_NE(mover, nullptr);
    float t = 0.0f;
    for (int pass = 1; pass <= 21; ++pass)
    {
        EffectsPass(kDt);
        t += kDt;
        FX_tdst_Effect* ribbon = nullptr;
        FX_tdst_Effect* smoke = nullptr;
        for (FX_tdst_Effect* e = *List(FX_Cl_ObjectList); e; e = e->pst_Next)
        {
            if (e->uc_Type == 12) ribbon = e;
            if (e->uc_Type == 6) smoke = e;
        }
        ASSERT_NE(ribbon, nullptr);
        ASSERT_NE(smoke, nullptr);
        const MATH_tdst_Vector& fed = static_cast<FX_tdst_Ribbon*>(ribbon->p_Data)->st_Source;
        if (pass == 1)
            EXPECT_NE(fed.x, mover->pst_Matrices[0].T.x) << "the mover has not left its start yet: no feed";
        else
            ExpectVector(&fed, mover->pst_Matrices[0].T, "ribbon feed");
        EXPECT_EQ(static_cast<FX_tdst_Smoke*>(smoke->p_Data)->l_Count, pass / 7) << "pass " << pass;
        FX_tdst_Effect* hud = FX_FindEffect(List(FX_Cl_ScreenList), scrdemo::kHudId);
        ASSERT_NE(hud, nullptr);
        EXPECT_FLOAT_EQ(FX_Animator_GetValue(nullptr, scrdemo::kHudId, 0), t * 0.25f) << "pass " << pass;
        // The mover's own AI moves it before the next pass feeds the ribbon again.
        AI_RunWorld(m_Demo.World());
    }
}
}  // namespace
