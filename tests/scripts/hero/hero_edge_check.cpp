// The edge check as the ground movement runs it: the hero stands at the
// origin looking along -y, 0.1 from the edge of a platform whose top is at
// z = 0 (its edge a line event along x, its third point toward the drop);
// the floor below lies at the drop's depth.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "ai/AIhandles.h"
#include "ai/AIload.h"
#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFcolreport.h"
#include "ai/functions/AIFtime.h"
#include "scripts/hero/HeroGround.h"
#include "ai/functions/AIFobjposition.h"
#include "scripts/hero/HeroProcs.h"
#include "scripts/support/HeroWorld.h"
#include "scripts/support/ViewCamera.h"

using namespace hero;
using herotest::HeroWorld;
using herotest::Slot2;
using herotest::ViewCamera;

namespace edgechecktest
{
using Box = HeroWorld::RoomBox;
using herotest::kNoKey;
constexpr uint32_t kEdgeCheckGround = 0xbb000013u, kEdgeCheckOrient = 0xbb000014u, kHang = 0xbb000019u;
using herotest::kFrame;
constexpr float kNoFloor = 0.0f;
constexpr int32_t kSheathe = 1;
constexpr uint32_t kLiftModel = 0x0d00e301u;

struct Drop
{
    float depth = 4.0f;           ///< kNoFloor: nothing below
    bool lipTaken = false;        ///< a wall on the platform just behind the hero
    bool narrowBelow = false;     ///< a narrow-ledge line on the floor below
    uint32_t edgeFlags = 0x1;
    contentkit::Vec3 normal{0, -1, 0};
    /// The lowering moves him 1.4 m down, his hands onto the edge, and a
    /// lift (a box of its own model) waits aside on the floor below.
    bool lowersToHang = false;
};

std::unique_ptr<HeroWorld> AtEdge(const Drop& d)
{
    auto w = std::make_unique<HeroWorld>();
    w->model.freeRoot = true;
    for (uint32_t key : {kEdgeCheckOrient, kHang, 0xbb000016u, 0xbb000028u}) w->model.functionKeys.push_back(key);
    for (uint16_t a : {20, 48, 54, 69, 70, 116, 123, 130, 132, 162, 163}) w->model.actions.push_back({a});
    contentkit::HeroAction lower{115};
    if (d.lowersToHang) lower = {115, 20, 0, 0, false}, lower.rootTravel = {0, 0, -1.4f};
    w->model.actions.push_back(lower);
    w->model.initWords[mb_Active.offset] = 1;
    w->model.initWords[mb_InputEnabled.offset] = 1;
    w->model.initWords[mk_FactoryKey.offset] = kNoKey;
    Box platform{{0, 0, 0}, {-4, -0.1f, -1.0f, 4, 4, 0}};
    platform.lineEvents.push_back({1, d.edgeFlags, {-4, -0.1f, 0}, {4, -0.1f, 0}, d.normal});
    w->room = {platform};
    if (d.depth != kNoFloor)
    {
        Box below{{0, 0, -d.depth}, {-4, -8, -0.2f, 4, -0.2f, 0}};
        if (d.narrowBelow) below.lineEvents.push_back({1, 0x2, {-4, -0.5f, 0}, {4, -0.5f, 0}, {0, 1, 0}});
        w->room.push_back(below);
    }
    if (d.lipTaken) w->room.push_back({{0, 0, 0}, {-4, 0.52f, 0, 4, 1.0f, 2.0f}});
    if (d.lowersToHang)
    {
        HeroWorld::RoomBox lift{{3, -3, -d.depth}, {-0.4f, -0.4f, -0.5f, 0.4f, 0.4f, 0}};
        lift.modelKey = kLiftModel;
        w->room.push_back(lift);
    }
    w->Load();
    w->Frame(kFrame);
    return w;
}

TEST(HeroEdgeCheck, StandingAtADropTheHeroStopsLowersItselfOrGoesOn)
{
    // Standing still, each frame's check; the sheathe button asks for the
    // lowering at any height the stop would take.
    const struct
    {
        const char* name;
        Drop drop;
        bool sheathe;
        int32_t action, subState;
    } cases[] = {
        {"3.0 m: nothing", {3.0f}, false, 1, 0},
        {"3.1 m, lip clear: stop", {3.1f}, false, 20, 0},
        {"no floor, lip clear: stop", {kNoFloor}, false, 20, 0},
        {"3.1 m, lip taken: lower", {3.1f, true}, false, 115, 1073},
        {"3.0 m with the button: nothing", {3.0f}, true, 1, 0},
        {"4 m with the button: lower", {4.0f}, true, 115, 1073},
        {"an edge turned to the hero: nothing", {4.0f, false, false, 0x1, {0, 1, 0}}, false, 1, 0},
    };
    for (const auto& c : cases)
    {
        auto w = AtEdge(c.drop);
        if (c.sheathe) w->pad.Button(kSheathe, true);
        w->Frame(kFrame);
        w->Frame(kFrame);
        Vars v = w->Vars();
        if (c.subState == 1073)
        {
            EXPECT_EQ(v.Get(mi_BhvState), 7) << c.name;
            EXPECT_EQ(v.Get(mai_TransStartAction[0]), c.action) << c.name;
            EXPECT_EQ(v.Get(mafn_TransNext[0]), AI_ResolveKey('\'', kHang)) << c.name;
            EXPECT_EQ(v.Get(mi_HangType), 1) << c.name << ": the edge's flag 1";
            const MATH_tdst_Vector at = v.Get(mav_TransPos[0]);
            EXPECT_NEAR(at.y, -0.6f, 1e-4f) << c.name << ": 0.5 out from the edge";
            EXPECT_NEAR(at.z, 0.0f, 1e-4f) << c.name;
            continue;
        }
        EXPECT_EQ(AI_EvalFunc_ACTGetAction_C(w->hero), c.action) << c.name;
        EXPECT_EQ(v.Get(mi_BhvSubState) == 1073, false) << c.name;
        EXPECT_EQ(Slot2(*w), kEdgeCheckGround) << c.name;
        if (c.action == 20)
        {
            const MATH_tdst_Vector f = v.Get(mv_Facing);
            EXPECT_NEAR(f.y, -1.0f, 1e-5f) << c.name << ": facing the drop";
            EXPECT_EQ(v.Get(mi_Gait), 0) << c.name;
        }
    }
}

TEST(HeroEdgeCheck, RunningOffAnEdgeNeedsABigDropToCatchIt)
{
    // A narrow ledge below or no floor counts as a big drop.
    const struct
    {
        const char* name;
        Drop drop;
        bool hangs;
    } cases[] = {
        {"8.74 m: runs off", {8.74f}, false},
        {"8.75 m: drops to hang", {8.75f}, true},
        {"4 m over a narrow ledge: drops to hang", {4.0f, false, true}, true},
        {"2 m over a narrow ledge: runs off", {2.0f, false, true}, false},
        {"no floor: drops to hang", {kNoFloor}, true},
    };
    for (const auto& c : cases)
    {
        auto w = AtEdge(c.drop);
        ViewCamera camera;
        // Up to speed away from the edge, then at it (where the run takes it).
        const MATH_tdst_Vector back{0, 1.5f, 0}, at{0, 0, 0};
        AI_EvalFunc_OBJSetPos_C(w->hero, &back);
        w->pad.Stick(0, 1);
        for (int i = 0; i < 10; ++i) w->Frame(kFrame);
        ASSERT_EQ(w->Vars().Get(mi_Gait), 2) << c.name;
        AI_EvalFunc_OBJSetPos_C(w->hero, &at);
        w->Frame(kFrame);
        const bool hung = w->Vars().Get(mi_BhvSubState) == 1073;
        EXPECT_EQ(hung, c.hangs) << c.name;
        if (hung)
        {
            EXPECT_EQ(w->Vars().Get(mai_TransStartAction[0]), 116) << c.name;
            EXPECT_EQ(w->Vars().Get(mai_TransEndAction[0]), 132) << c.name << ": the edge's flag 1";
        }
        else
        {
            EXPECT_EQ(Slot2(*w), kEdgeCheckGround) << c.name << ": runs on";
            EXPECT_EQ(w->Vars().Get(mi_Gait), 2) << c.name;
        }
    }
}
TEST(HeroEdgeCheck, AGroundUnderTheLoweredHeroLetsHimGoOnlyOnceHisLoweringIsAsOldAsTheBlockTime)
{
    // He lowers himself off a 4 m drop (the sheathe button) and hangs; a
    // lift then stands under his feet: his body meets its top, a ground
    // report every frame. The hang lets him go only 0.8 s after the lowering
    // began (the other block time long past).
    Drop d{4.0f};
    d.lowersToHang = true;
    auto w = AtEdge(d);
    const auto frame = [&] {
        w->Animate();
        w->Frame(kFrame);
        w->Collide();
    };
    w->pad.Button(kSheathe, true);
    for (int i = 0; i < 200 && Slot2(*w) != kHang; ++i) frame();
    w->pad.Button(kSheathe, false);
    ASSERT_EQ(Slot2(*w), kHang);
    const float lowered = w->Vars().Get(mf_HangBlockTimeB);
    EXPECT_EQ(w->Vars().Get(mi_BhvSubState), 1073);
    EXPECT_LT(AI_EvalFunc_TIMEGet_C() - lowered, 0.5f) << "hanging well before the block time";
    MATH_tdst_Vector under = PosOf(w->hero);
    under.z += 0.05f;
    AI_EvalFunc_OBJSetPos_C(w->room.back().object, &under);
    int reports = 0, frames = 0;
    while (Slot2(*w) == kHang && frames < 90)
    {
        frame();
        ++frames;
        reports += AI_EvalFunc_COLReportExists_C(w->hero, 64);
    }
    EXPECT_EQ(reports, frames) << "on the lift every frame";
    const float dropped = AI_EvalFunc_TIMEGet_C() - lowered;
    EXPECT_EQ(Slot2(*w), 0xbb000016u) << "dropped into the fall";
    EXPECT_EQ(w->Vars().Get(mi_BhvSubState), 1042);
    EXPECT_GE(dropped, 0.8f - 1e-4f) << "not before the block time";
    EXPECT_LT(dropped, 0.8f + 1.5f * kFrame);
}

}  // namespace edgechecktest

