// Blade trap B as the demo builder writes it, loaded with the demo world and
// run by the engine's world call at 60 frames a second: its set-up finds the
// bone of channel 10 on the trap's skeleton and puts a copy of its kind's
// blade there, in its first linked slot; the blade slides with the trap, and
// a reset of the worlds (a reload) leaves one blade on the trap, not two.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "ai/AIhandles.h"
#include "ai/AIload.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFanim.h"
#include "ai/functions/AIFcolzones.h"
#include "ai/functions/AIFobjhierarchy.h"
#include "ai/functions/AIFobjorient.h"
#include "demo/DemoObjects.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/WORld/WORtables.h"
#include "engine/WORld/WORworld.h"
#include "scripts/encounters/objects/TrapVars.h"
#include "scripts/support/DemoScriptWorld.h"
#include "scripts/support/EnemyWorld.h"

namespace
{
using namespace objects::trap;
using scrdemotest::Frames;
using scrdemotest::Reload;
using scrdemotest::Started;
/// The blade template the trap's kind duplicates.
constexpr uint32_t kBladeTemplateKey = 0x32001D26u;
/// How the log names the trap (its AI instance's key).
constexpr const char* kTrapAIKey = "0x00d0e505";
/// The active-zone bit of zone 3, the hit zone.
constexpr int32_t kHitZoneBit = 8;

float Apart(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b)
{
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

/// The objects of the world whose father is the object.
int ChildrenOf(WOR_tdst_World* world, OBJ_tdst_GameObject* father)
{
    int n = 0;
    WOR_ForEachObject(&world->st_AllWorldObjects, [&](OBJ_tdst_GameObject* o, ARR_tdst_PtrValueEntry*) {
        if (o && AI_EvalFunc_OBJGetFatherOrNull_C(o) == father) ++n;
    });
    return n;
}

class ScriptDemoTrap : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(demo.Load());
        log = std::make_unique<enemytest::LogCapture>();
        trap = demo.Object(demo::kTrapKey);
        shape = demo.Object(kBladeTemplateKey);
        ASSERT_TRUE(trap && shape);
        Started();
    }
    Vars T() const { return Vars(AI_InstanceOfObject(trap)); }
    OBJ_tdst_GameObject* Blade() const { return AI2C_RefToObject(T().Get(mao_Linked, 0)); }

    /// The blade of slot 0 hangs from the bone of channel 10, a copy of the
    /// template, its zone 3 tagged 8; no blade on channel 20.
    void ExpectBladeOnItsBone()
    {
        ASSERT_TRUE(T().Valid());
        OBJ_tdst_GameObject* blade = Blade();
        ASSERT_NE(blade, nullptr) << "slot 0 holds the blade";
        EXPECT_NE(blade, shape) << "a copy, not the template";
        OBJ_tdst_GameObject* bone = AI_EvalFunc_ANIGetBoneObject_C(trap, 10);
        ASSERT_NE(bone, nullptr);
        EXPECT_EQ(AI_EvalFunc_OBJGetFatherOrNull_C(blade), bone);
        EXPECT_EQ(AI_EvalFunc_COLGetZoneTag_C(blade, 3), 8);
        EXPECT_EQ(T().Get(mao_Linked, 1), 0u);
        EXPECT_EQ(T().Get(mao_Linked, 2), 0u) << "kind 8 carries nothing on channel 20";
        EXPECT_EQ(ChildrenOf(demo.World(), bone), 1) << "one blade on the bone";
    }

    scrdemotest::DemoScriptWorld demo;
    std::unique_ptr<enemytest::LogCapture> log;
    OBJ_tdst_GameObject* trap = nullptr;
    OBJ_tdst_GameObject* shape = nullptr;
};

TEST_F(ScriptDemoTrap, ItsSetUpPutsTheBladeOnTheBoneOfChannelTenAndTheBladeSlidesWithTheTrap)
{
    // The set-up acts on its third frame.
    Frames(demo.World(), 4);
    ASSERT_NO_FATAL_FAILURE(ExpectBladeOnItsBone());
    EXPECT_EQ(log->Count("Invalid WEAPON CHANNEL"), 0u) << log->Text();
    OBJ_tdst_GameObject* blade = Blade();

    // Started with the world, it slides east; the blade keeps the trap's
    // place and sight all the way, and strikes when the trap does.
    float farthest = 0;
    for (int frame = 0; frame < 90; ++frame)
    {
        Frames(demo.World(), 1);
        const MATH_tdst_Vector at = trap->pst_Matrices->T, bladeAt = blade->pst_Matrices->T;
        ASSERT_LT(Apart(at, bladeAt), 1e-3f) << "frame " << frame;
        MATH_tdst_Vector sight{}, bladeSight{};
        AI_EvalFunc_OBJGetSight_C(trap, &sight);
        AI_EvalFunc_OBJGetSight_C(blade, &bladeSight);
        ASSERT_LT(Apart(sight, bladeSight), 1e-3f) << "frame " << frame;
        farthest = std::max(farthest, at.x - demo::kTrapAt[0]);
        EXPECT_EQ((AI_EvalFunc_COLGetActiveZones_C(blade) & kHitZoneBit) != 0,
                  (AI_EvalFunc_COLGetActiveZones_C(trap) & kHitZoneBit) != 0)
            << "frame " << frame;
    }
    EXPECT_NEAR(farthest, demo::kTrapTravel, 0.05f) << "it slid its full travel";
    // Nothing in the log about the trap: no bone missing, and its start's
    // action is one its kit holds.
    EXPECT_EQ(log->Count("Invalid WEAPON CHANNEL"), 0u) << log->Text();
    EXPECT_EQ(log->Count(kTrapAIKey), 0u) << log->Text();
}

TEST_F(ScriptDemoTrap, AfterAReloadTheTrapCarriesOneBlade)
{
    Frames(demo.World(), 40);
    ASSERT_NO_FATAL_FAILURE(ExpectBladeOnItsBone());
    Reload();
    Frames(demo.World(), 4);
    ASSERT_NO_FATAL_FAILURE(ExpectBladeOnItsBone());
    EXPECT_EQ(log->Count("Invalid WEAPON CHANNEL"), 0u) << log->Text();
}
}  // namespace
