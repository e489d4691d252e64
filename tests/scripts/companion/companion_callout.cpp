// Her call-out while the hero looks at her through the game camera's
// first-person look: the kit-built camera (its look entered with the look
// action through its control track and transition) is view 0's camera, and
// she (her model's object, main actor 1, her voice bank from her variables)
// stands in the middle of its screen 6 m before the hero, her idle reactions
// run each frame as her main track runs them while she stands. After 5 s in
// view she says her first line (call state 1); 8 s later the call closes
// (state 3): with bank 1 she says her closing line (the hero's, asked next,
// waits for an empty voice queue and is skipped) and the look ends; with
// bank 7 nobody says anything and the look goes on.

#include <gtest/gtest.h>

#include <memory>

#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIFview.h"
#include "engine/Sound/SNDvoice.h"
#include "scripts/camera/CAMcommon.h"
#include "scripts/companion/TalweCommon.h"
#include "scripts/companion/TalweProcs.h"
#include "scripts/hero/HeroVars.h"
#include "scripts/support/CameraHost.h"
#include "scripts/support/CompanionVoiceRoad.h"
#include "scripts/support/CompanionWorld.h"
#include "scripts/support/HeroCompanion.h"

namespace
{
using namespace talwe;
using camtest::CameraHost;
using camtest::Words;
using cam::CameraVars;
using cam::ZoneVars;
using V = MATH_tdst_Vector;

constexpr uint32_t kFreeZone = 0x3d00f501u, kFocusZone = 0x3d00f502u, kHerKey = 0x3d00f503u, kLookKey = 0x5500002du;

class CompanionCallOut : public companiontest::CompanionVoiceRoad
{
protected:
    /// The world's frame, her idle reactions as her standing main track
    /// runs them, and the voice queue's step, as the engine's frame takes it.
    static void Frame(CameraHost& host, OBJ_tdst_GameObject* her)
    {
        host.Frame();
        companiontest::AsBehaviour(her, [&] { Talwe_fnv_IdleReactions(her); });
        CVoiceManager::GetInstance()->Update();
    }
};

TEST_F(CompanionCallOut, InTheLooksMiddleSheCallsAfterFiveSecondsAndBankSevenClosesSilentlyEightSecondsLater)
{
    const struct
    {
        int32_t bank;
        bool closingLines, lookEnds;
    } cases[] = {{1, true, true}, {7, false, false}};
    for (const auto& k : cases)
    {
        SCOPED_TRACE(testing::Message() << "bank " << k.bank);
        log.Clear();
        contentkit::EnemyModel model = contentkit::CompanionModel();
        model.Set(i_VoiceBank, k.bank);
        auto host = std::make_unique<CameraHost>(true);
        host->AddZone(kFreeZone, Words()
                                     .I(offsetof(ZoneVars, mi_ZoneType), 4)
                                     .O(offsetof(ZoneVars, mo_FocusObject), kFocusZone)
                                     .F(offsetof(ZoneVars, mf_Focale), 1.2f));
        host->AddZone(kFocusZone, Words(), {0, 10, 0}, true);
        host->camera.O(offsetof(CameraVars, mo_CurrentZone), kFreeZone).F(offsetof(CameraVars, mf_DefaultFocale), 1.2f);
        host->gameState.I(244, 1);
        host->cameraStart = true;
        host->world.wordObjects.push_back(companiontest::CompanionWordObject(kHerKey, model));
        host->Load();
        AddHerBank(uint32_t(k.bank));
        OBJ_tdst_GameObject* her = host->world.Other(kHerKey);
        ASSERT_NE(her, nullptr);
        herotest::Companion companion(her, host->world.hero);
        // The hero may look (as the camera's look tests let him).
        host->world.Vars().Set(hero::mb_InputEnabled, 1);
        host->world.Vars().Set(hero::mi_Action, 1);
        host->Frame();
        host->Frame({7});
        for (int i = 0; i < 200 && !host->SlotRuns(2, kLookKey); ++i) host->Frame();
        ASSERT_TRUE(host->SlotRuns(2, kLookKey)) << "the look runs";
        ASSERT_EQ(AI_EvalFunc_VIEWGetCamera_C(0), host->cameraObject);
        // She stands where the look's screen shows her head point in its
        // middle, 6 m ahead.
        const V screen{0.5f, 0.5f, 6.0f};
        V head{};
        AI_EvalFunc_VIEWScreenToPoint_C(0, &screen, &head);
        const V feet{head.x, head.y, head.z - 1.5f};
        AI_EvalFunc_OBJSetPos_C(her, &feet);
        const Vars v(AI_InstanceOfObject(her));
        ASSERT_EQ(v.Get(i_CallState), 0);
        int frames = 0, called = -1, closed = -1;
        for (; frames < 1000 && closed < 0; ++frames)
        {
            Frame(*host, her);
            if (called < 0 && v.Get(i_CallState) == 1) called = frames;
            if (v.Get(i_CallState) == 3) closed = frames;
            ASSERT_EQ(v.Get(i_CallState), called < 0 ? 0 : closed < 0 ? 1 : 3) << frames;
            // Her first line, once she calls.
            if (called == frames)
            {
                ASSERT_EQ(log.Lines().size(), 1u);
                EXPECT_EQ(log.Lines()[0].speaker, her);
                EXPECT_EQ(log.Lines()[0].line, 1);
                log.Clear();
            }
        }
        // 5 s and 8 s of 0.02 s frames: the wait passes each mark within a frame.
        EXPECT_NEAR(called * camtest::kFrameTime, 5.0f, 0.03f);
        ASSERT_GE(closed, 0) << "the call closed";
        EXPECT_NEAR((closed - called) * camtest::kFrameTime, 8.0f, 0.03f);
        // Her closing line; his waits for an empty queue, which hers fills.
        if (k.closingLines)
        {
            ASSERT_EQ(log.Lines().size(), 1u);
            EXPECT_EQ(log.Lines()[0].speaker, her);
            EXPECT_EQ(log.Lines()[0].line, 3);
        }
        else
        {
            EXPECT_TRUE(log.Lines().empty()) << "silent";
        }
        EXPECT_EQ(host->SlotRuns(2, kLookKey), !k.lookEnds);
        EXPECT_EQ(host->C().mi_CameraState, k.lookEnds ? 0 : 1);
        // Held in view, the closed call stays closed.
        for (int i = 0; i < 100; ++i) Frame(*host, her);
        EXPECT_EQ(v.Get(i_CallState), 3);
        host->SetCameraStick({0, 0, 0});
    }
}
}  // namespace
