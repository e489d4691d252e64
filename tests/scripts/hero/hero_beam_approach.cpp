// The approach onto a kit beam or edge line beside the hero, the push-off
// along the wanted sight and the end of a drop, each bound to track slot 2
// as the behaviour change other hero code makes binds it.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "ai/AIcompiled.h"
#include "ai/AIhandles.h"
#include "ai/AIload.h"
#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFdynrecord.h"
#include "ai/functions/AIFobjorient.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIFtime.h"
#include "engine/OBJects/OBJgameobject.h"
#include "scripts/hero/HeroCommon.h"
#include "scripts/hero/HeroProcs.h"
#include "scripts/support/HeroWorld.h"
#include "scripts/support/ViewCamera.h"

using namespace hero;
using herotest::HeroWorld;
using herotest::Slot2;
using herotest::Segment;
using herotest::ViewCamera;

namespace beamapproachtest
{
constexpr uint32_t kApproach = 0x057cc96fu, kPushOff = 0x33000f20u, kDrop = 0x33000c23u;
constexpr uint32_t kBeamApproachOrient = 0xbb000014u, kBeamApproachGround = 0xbb000013u, kBeamApproachAir = 0xbb000016u, kBeamWalk = 0x057cca46u;
using herotest::kFrame;
constexpr float kDegree = 0.017453293f;

struct Scene
{
    std::unique_ptr<HeroWorld> w;
    std::unique_ptr<ViewCamera> camera; // made after the world, whose view 0 it takes
    Vars V() const { return w->Vars(); }
};

/// A hero world with a plank along x from -3 to 3 whose line event has the
/// flags; the hero stands at `at` looking `sight` with the behaviour of the
/// key bound to slot 2 through the behaviour change.
std::unique_ptr<Scene> Bind(uint32_t key, int32_t action, uint32_t lineFlags, MATH_tdst_Vector at,
                            MATH_tdst_Vector sight, bool floor = false, MATH_tdst_Vector normal = {0, 1, 0})
{
    contentkit::HeroModel m;
    for (uint32_t k : {kApproach, kPushOff, kDrop, kBeamApproachOrient, kBeamApproachAir, kBeamWalk, 0x4e000910u}) m.functionKeys.push_back(k);
    m.freeRoot = true;
    m.actions = {{0}, {1}, {59}, {323}, {328}, {202}, {203}, {399}, {385, 6, 0, 0, false}, {388, 6, 0, 0, false}};
    m.initWords[mb_Active.offset] = 1;
    m.initWords[mb_InputEnabled.offset] = 1;
    m.initWords[mk_FactoryKey.offset] = 0xFFFFFFFFu;
    auto s = std::make_unique<Scene>();
    s->w = std::make_unique<HeroWorld>(m);
    HeroWorld::RoomBox plank{{0, 0, 0}, {-3, -0.1f, -0.3f, 3, 0.1f, -0.1f}};
    if (lineFlags) plank.lineEvents = {Segment({-3, 0, 0}, {3, 0, 0}, lineFlags, {normal.x, normal.y, normal.z})};
    s->w->room = {plank};
    if (floor) s->w->room.push_back({{0, 0, 0}, {-5, -5, -1, 5, 5, 0}});
    s->w->Load();
    s->camera = std::make_unique<ViewCamera>();
    EXPECT_TRUE(s->camera->InView());
    for (int i = 0; i < 3; ++i) s->w->Frame(kFrame);
    AI_EvalFunc_OBJSetPos_C(s->w->hero, &at);
    AI_EvalFunc_OBJSetSight_C(s->w->hero, &sight);
    {
        // As a script binding the behaviour: the action, then the track.
        AI2C_ScopedTarget scope(s->w->hero);
        AI_EvalFunc_ACTSetAction_C(s->w->hero, action);
        AI_EvalFunc_AITrackChange_C(2, FunctionOfKey(key));
    }
    return s;
}

MATH_tdst_Vector Turned(float degrees)
{
    return {std::cos(degrees * kDegree), std::sin(degrees * kDegree), 0};
}

TEST(HeroBeamApproach, ABeamEightyDegreesOffTheSightIsIgnoredACloserOneApproached)
{
    for (float degrees : {-79.0f, 0.0f, 79.0f, 80.0f, -80.0f, 120.0f})
    {
        // Half a metre before the beam's end at x = -3: the beam runs away
        // from the hero along +x.
        auto s = Bind(kApproach, 1, 0x400, {-3.5f, 0, 0}, Turned(degrees));
        s->w->pad.Stick(0, 1);
        s->w->Frame(kFrame);
        s->w->pad.Release();
        const bool approached = std::fabs(degrees) < 80.0f;
        Vars v = s->V();
        EXPECT_EQ(Slot2(*s->w), approached ? kBeamApproachOrient : kApproach) << degrees << ": the track keeps running";
        EXPECT_EQ(v.Get(i_State) == 15, approached) << degrees;
        if (!approached) continue;
        EXPECT_EQ(v.Get(i_SubState), 1501);
        EXPECT_EQ(v.Get(mai_TransStartAction[0]), 328);
        EXPECT_EQ(v.Get(mafn_TransNext[0]), AI_ResolveKey('\'', kBeamWalk));
        const MATH_tdst_Vector to = v.Get(mav_TransPos[0]);
        EXPECT_NEAR(to.x, -2.25f, 1e-5f) << "0.75 inside the beam's end";
        EXPECT_NEAR(to.y, 0.0f, 1e-5f);
        EXPECT_EQ(v.Get(mav_TransSight[0]).x, 1.0f) << "along the beam";
    }
}

TEST(HeroBeamApproach, AnEdgeLineIsApproachedFromTheSideItsNormalGives)
{
    // The normal turned a quarter about the vertical against the sight:
    // (0, 1, 0) turns to (-1, 0, 0), (0, -1, 0) to (1, 0, 0).
    const struct
    {
        MATH_tdst_Vector sight, normal;
        int32_t action, move;
    } cases[] = {{Turned(30), {0, -1, 0}, 202, 198},
                 {Turned(-30), {0, -1, 0}, 202, 198},
                 {Turned(30), {0, 1, 0}, 203, 197},
                 {Turned(-30), {0, 1, 0}, 203, 197}};
    for (const auto& c : cases)
    {
        auto s = Bind(kApproach, 1, 0x2, {-3.5f, 0, 0}, c.sight, false, c.normal);
        s->w->pad.Stick(0, 1);
        s->w->Frame(kFrame);
        s->w->pad.Release();
        Vars v = s->V();
        EXPECT_EQ(v.Get(i_State), 8);
        EXPECT_EQ(v.Get(i_SubState), 1081);
        EXPECT_EQ(v.Get(mai_TransStartAction[0]), c.action);
        EXPECT_EQ(v.Get(i_MoveAction), c.move);
        EXPECT_EQ(v.Get(mav_TransPos[0]).x, -3.0f) << "to the line's end";
    }
}

TEST(HeroBeamApproach, TheStickMustBeDeflectedAQuarter)
{
    // The pad's axis steps give no exact quarter: the answer follows the
    // norm the input track read.
    for (float stick : {0.2f, 0.24f, 0.26f, 0.3f})
    {
        auto s = Bind(kApproach, 1, 0x400, {-3.5f, 0, 0}, Turned(0));
        s->w->pad.Stick(0, stick);
        s->w->Frame(kFrame);
        const float norm = s->V().Get(f_StickNorm);
        ASSERT_GT(norm, 0.15f) << stick;
        ASSERT_LT(norm, 0.35f) << stick;
        EXPECT_EQ(s->V().Get(i_State) == 15, norm >= 0.25f) << stick << " read " << norm;
    }
}

TEST(HeroBeamApproach, NoLineNearbyLeavesTheApproachRunning)
{
    auto s = Bind(kApproach, 1, 0x400, {-4.0f, 0, 0}, Turned(0));
    s->w->pad.Stick(0, 1);
    s->w->Frame(kFrame);
    EXPECT_EQ(Slot2(*s->w), kApproach) << "0.8 is the reach";
    EXPECT_NE(s->V().Get(i_State), 15);
}

TEST(HeroPushOffWall, AStartTimeOfMinusOneEndsOnTheFirstFrameElseFivePerSecondForAQuarter)
{
    // The dash writes its start time and the wanted sight before binding
    // the push-off; the rope swing's start leaves -1.0 there.
    auto s = Bind(kPushOff, 1, 0, {0, 3, 0}, Turned(0));
    s->V().Set(f_PushOffStart, -1.0f);
    s->V().Set(v_WantedSight, MATH_tdst_Vector{0, 1, 0});
    s->w->Frame(kFrame);
    EXPECT_EQ(Slot2(*s->w), kBeamApproachGround);

    auto r = Bind(kPushOff, 1, 0, {0, 3, 0}, Turned(0));
    r->V().Set(f_PushOffStart, AI_EvalFunc_TIMEGet_C());
    r->V().Set(v_WantedSight, MATH_tdst_Vector{0, 1, 0});
    int frames = 0;
    for (; frames < 30 && Slot2(*r->w) == kPushOff; ++frames)
    {
        r->w->Frame(kFrame);
        if (Slot2(*r->w) != kPushOff) break;
        const MATH_tdst_Vector speed = AI_EvalFunc_DYNGetSpeed_C(r->w->hero);
        EXPECT_FLOAT_EQ(speed.y, 5.0f) << frames;
        EXPECT_FLOAT_EQ(speed.x, 0.0f) << frames;
    }
    EXPECT_EQ(Slot2(*r->w), kBeamApproachGround);
    EXPECT_GE(frames, 14) << "about 0.25 s";
    EXPECT_LE(frames, 16);
}

TEST(HeroDropEnd, TheDropActionHoldsTheHeroStillUntilItEnds)
{
    for (bool floor : {false, true})
    {
        auto s = Bind(kDrop, 388, 0, {0, 3, 0}, Turned(0), floor);
        const MATH_tdst_Vector moving{1, 2, 0};
        AI_EvalFunc_DYNSetSpeed_C(s->w->hero, &moving);
        s->w->Collide();
        s->w->Frame(kFrame);
        EXPECT_EQ(Slot2(*s->w), kDrop) << floor << ": the drop action plays out first";
        const MATH_tdst_Vector speed = AI_EvalFunc_DYNGetSpeed_C(s->w->hero);
        EXPECT_EQ(speed.x, 0.0f) << "held still during 388";
        EXPECT_EQ(speed.y, 0.0f);
    }
}
}  // namespace beamapproachtest
