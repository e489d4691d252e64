// The walling entry in a kit room: a wall across the hero's way (its face at
// y = -0.9, facing +y), the hero running at it with the stick held and
// looking at an angle off head-on; the probes are the world's rays.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "ai/AIhandles.h"
#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFcolzones.h"
#include "ai/functions/AIFdynrecord.h"
#include "ai/functions/AIFtime.h"
#include "ai/functions/AIFobjorient.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIFview.h"
#include "engine/OBJects/OBJgameobject.h"
#include "scripts/hero/HeroProcs.h"
#include "scripts/support/HeroWorld.h"
#include "scripts/support/ViewCamera.h"

using namespace hero;
using herotest::HeroWorld;
using herotest::Slot2;
using herotest::ViewCamera;

namespace
{
using Box = HeroWorld::RoomBox;
using herotest::kNoKey;
using herotest::kFrame;
constexpr float kDegree = 0.017453293f;

/// A wall 6 m wide whose face is at y = -0.9, from z = -1 up to top.
Box Wall(float top, uint32_t materialFlags = 0)
{
    Box b{{0, -1, 0}, {-3, -0.1f, -1, 3, 0.1f, top}};
    b.materialFlags = materialFlags;
    return b;
}

struct Try
{
    float stick = 1.0f;
    float angle = 0.0f;  ///< degrees off head-on, to +x
    float speed = 5.0f;
    Box wall = Wall(4);
    /// Not NaN: a hang edge (type 1, facing the hero) across the wall's face
    /// at this height.
    float edgeZ = std::nanf("");
};

struct Result
{
    std::unique_ptr<HeroWorld> w;
    int32_t out;
};

/// The stick held for a few frames, then the hero looks at the angle, moves
/// at the speed toward the wall, and tries the walling.
Result TryWalling(const Try& t)
{
    contentkit::HeroModel m;
    m.functionKeys.push_back(0xbb00001cu);
    m.functionKeys.push_back(0xbb000014u);
    m.freeRoot = true;
    m.functionKeys.push_back(0xbb000016u);
    m.actions = {{0}, {1}, {47}, {59}, {76}, {77}, {78}, {88}, {89}, {91}, {92}, {93}, {94}, {95}, {96}, {101}, {102}, {523}, {524}};
    m.initWords[mb_Active.offset] = 1;
    m.initWords[mb_InputEnabled.offset] = 1;
    m.initWords[mk_FactoryKey.offset] = kNoKey;
    Result r{std::make_unique<HeroWorld>(m), 0};
    r.w->room = {t.wall};
    if (!std::isnan(t.edgeZ))
        r.w->room[0].lineEvents.push_back({1, 0x1, {-3, 0.1f, t.edgeZ}, {3, 0.1f, t.edgeZ}, {0, 1, 0}});
    r.w->Load();
    ViewCamera camera;
    r.w->pad.Stick(0, t.stick);
    for (int i = 0; i < 5; ++i) r.w->Frame(kFrame);
    const MATH_tdst_Vector sight{std::sin(t.angle * kDegree), -std::cos(t.angle * kDegree), 0};
    const MATH_tdst_Vector speed{t.speed * sight.x, t.speed * sight.y, 0};
    AI_EvalFunc_OBJSetSight_C(r.w->hero, &sight);
    AI_EvalFunc_DYNSetSpeed_C(r.w->hero, &speed);
    Kaelor_fn_GotoWallingEntry(r.w->hero, &r.out);
    r.w->pad.Release();
    return r;
}

TEST(HeroWalling, TheStickMustBeDeflectedNineTenths)
{
    // The pad's axis steps put 0.9 just below it: 0.905 stands for 0.9.
    for (float stick : {0.89f, 0.905f})
    {
        Try t;
        t.stick = stick;
        Result r = TryWalling(t);
        const float norm = r.w->Vars().Get(f_StickNorm);
        ASSERT_EQ(norm >= 0.9f, stick > 0.9f) << "the pad gives " << norm;
        EXPECT_EQ(r.out, norm >= 0.9f ? 1 : 0) << stick;
    }
}

TEST(HeroWalling, AWallNearHeadOnIsRunUpAndAWallAtAnAngleAlong)
{
    const struct
    {
        float angle;
        int32_t action, bySight;
    } cases[] = {{25, 76, 1}, {-25, 76, 1}, {35, 91, 0}, {-35, 92, 0}};
    for (const auto& c : cases)
    {
        Try t;
        t.angle = c.angle;
        Result r = TryWalling(t);
        ASSERT_EQ(r.out, 1) << c.angle;
        Vars v = r.w->Vars();
        EXPECT_EQ(v.Get(i_State), 5) << c.angle;
        EXPECT_EQ(v.Get(i_SubState), 1051) << c.angle;
        EXPECT_EQ(v.Get(b_WallNormalBySight), c.bySight) << c.angle;
        // One step (running fast): the walling step is the first.
        EXPECT_EQ(v.Get(mi_TransCount), 1) << c.angle;
        EXPECT_EQ(v.Get(mai_TransStartAction[0]), c.action) << c.angle;
        const MATH_tdst_Vector to = v.Get(mav_TransPos[0]);
        EXPECT_NEAR(to.y, -0.9f + 0.49f, 1e-4f) << c.angle << ": 0.49 off the wall";
    }
}

TEST(HeroWalling, AHangEdgeWithinReachRefusesAndOneUnderTheProbesIsNoHangPoint)
{
    // The search looks up from the probes (1 m above the hero's feet): an
    // edge under them is not found and the wall is walled.
    const struct
    {
        const char* name;
        float z;
        int32_t out;
    } cases[] = {{"2.4 above", 2.4f, 0}, {"2.5 above", 2.5f, 1}, {"under the probes", 0.5f, 1}};
    for (const auto& c : cases)
    {
        Try t;
        t.edgeZ = c.z;
        Result r = TryWalling(t);
        EXPECT_EQ(r.out, c.out) << c.name;
    }
}

TEST(HeroWalling, AStraightUpWallMustGoOnAboveAndASlowRunStepsFirst)
{
    Try low;
    low.wall = Wall(2.2f);
    EXPECT_EQ(TryWalling(low).out, 0) << "a wall ending under 1.5 above the probes";
    Try high;
    high.wall = Wall(2.6f);
    EXPECT_EQ(TryWalling(high).out, 1);
    Try slow;
    slow.speed = 1.5f;
    Result r = TryWalling(slow);
    ASSERT_EQ(r.out, 1);
    Vars v = r.w->Vars();
    EXPECT_EQ(v.Get(mi_TransCount), 2);
    EXPECT_EQ(v.Get(mai_TransStartAction[0]), 47);
    EXPECT_EQ(v.Get(maf_TransTime[0]), 0.1f);
    EXPECT_EQ(v.Get(mai_TransStartAction[1]), 76);
}

TEST(HeroWalling, AWallOfTheMaterialThatRefusesItsKindIsNotWalled)
{
    const struct
    {
        float angle;
        uint32_t flags;
        int32_t out;
    } cases[] = {{0, 0x10000, 0}, {35, 0x10000, 1}, {35, 0x20000, 0}, {0, 0x20000, 1}};
    for (const auto& c : cases)
    {
        Try t;
        t.angle = c.angle;
        t.wall = Wall(4, c.flags);
        EXPECT_EQ(TryWalling(t).out, c.out) << c.angle << " " << std::hex << c.flags;
    }
}

/// The walling's orient steps played until the wall run takes over, then
/// (the hero looking along sight when one is given) the contact's pass.
void ToContact(HeroWorld& w, const MATH_tdst_Vector* sight = nullptr)
{
    for (int i = 0; i < 120 && Slot2(w) != 0xbb00001cu; ++i) w.Frame(kFrame);
    ASSERT_EQ(Slot2(w), 0xbb00001cu);
    ASSERT_EQ(w.Vars().Get(i_SubState), 1051);
    if (sight) AI_EvalFunc_OBJSetSight_C(w.hero, sight);
    w.Collide();
    w.Frame(kFrame);
}

TEST(HeroWallRun, AnApproachThirtyDegreesOffTheNormalRunsAndACloserOneClimbs)
{
    const float c30 = 0.866025f, s30 = std::sqrt(1.0f - c30 * c30);
    const struct
    {
        const char* name;
        MATH_tdst_Vector sight;
        int32_t subState;
        std::vector<int32_t> actions;
    } cases[] = {
        {"30 degrees to +x", {s30, -c30, 0}, 1056, {93, 94}},
        {"30 degrees to -x", {-s30, -c30, 0}, 1056, {93, 94}},
        {"29 degrees", {std::sin(29 * kDegree), -std::cos(29 * kDegree), 0}, 1052, {77}},
        {"head-on", {0, -1, 0}, 1052, {77}},
    };
    for (const auto& c : cases)
    {
        Try t;
        Result r = TryWalling(t);
        ASSERT_EQ(r.out, 1) << c.name;
        ToContact(*r.w, &c.sight);
        Vars v = r.w->Vars();
        EXPECT_EQ(v.Get(i_SubState), c.subState) << c.name;
        const int32_t action = AI_EvalFunc_ACTGetAction_C(r.w->hero);
        EXPECT_NE(std::find(c.actions.begin(), c.actions.end(), action), c.actions.end()) << c.name << ": " << action;
    }
}

TEST(HeroWallRun, AContactWithinTwoSecondsOfTheBlockTimeBouncesOffBySide)
{
    // The bounce plays by the side the hero came from, then the fall.
    const struct
    {
        float angle;
        int32_t bounce;
    } cases[] = {{-40, 102}, {-29, 88}, {0, 88}, {29, 88}, {40, 101}};
    for (const auto& [angle, bounce] : cases)
    {
        Try t;
        Result r = TryWalling(t);
        ASSERT_EQ(r.out, 1);
        const MATH_tdst_Vector sight{std::sin(angle * kDegree), -std::cos(angle * kDegree), 0};
        for (int i = 0; i < 120 && Slot2(*r.w) != 0xbb00001cu; ++i) r.w->Frame(kFrame);
        ASSERT_EQ(Slot2(*r.w), 0xbb00001cu);
        AI_EvalFunc_OBJSetSight_C(r.w->hero, &sight);
        // The block time is written by the hero's forward probe, outside the wall run.
        r.w->Vars().Set(f_WallBlockTime, AI_EvalFunc_TIMEGet_C());
        r.w->Collide();
        r.w->Frame(kFrame);
        Vars v = r.w->Vars();
        EXPECT_EQ(v.Get(i_State), 4) << angle;
        EXPECT_EQ(Slot2(*r.w), 0xbb000016u) << angle;
        EXPECT_EQ(AI_EvalFunc_ACTGetAction_C(r.w->hero), bounce) << angle;
        EXPECT_EQ(AI_EvalFunc_ACTGetTargetAction_C(r.w->hero), 59) << angle;
    }
}

TEST(HeroWallRun, TheRunEndsMoreThanOneMetreBelowItsStart)
{
    Try t;
    t.angle = 35;
    Result r = TryWalling(t);
    ASSERT_EQ(r.out, 1);
    ToContact(*r.w);
    ASSERT_EQ(r.w->Vars().Get(i_SubState), 1056);
    const float start = r.w->Vars().Get(v_FallStartPos).z;
    MATH_tdst_Vector p;
    AI_EvalFunc_OBJGetPos_C(r.w->hero, &p);
    // The collision pass keeps the hero off the wall, so the heights are taken
    // a centimetre either side of 1.0.
    for (float below : {0.99f, 1.01f})
    {
        p.z = start - below;
        AI_EvalFunc_OBJSetPos_C(r.w->hero, &p);
        r.w->Collide();
        r.w->Frame(kFrame);
        EXPECT_EQ(r.w->Vars().Get(i_State), below > 1.0f ? 4 : 5) << below;
    }
}

TEST(HeroWallRun, AHangPointFiveTenthsAboveTheClimbsStartIsNotCaught)
{
    // The climb's start, from a run without the edge (the runs are the same).
    Result first = TryWalling(Try{});
    ASSERT_EQ(first.out, 1);
    ToContact(*first.w);
    const float start = first.w->Vars().Get(v_FallStartPos).z;
    for (float above : {5.0f, 5.1f})
    {
        Try t;
        t.edgeZ = start + above;
        t.wall = Wall(t.edgeZ);  // the edge is the wall's top
        Result r = TryWalling(t);
        ASSERT_EQ(r.out, 1);
        ToContact(*r.w);
        ASSERT_EQ(r.w->Vars().Get(i_SubState), 1052);
        ASSERT_EQ(r.w->Vars().Get(v_FallStartPos).z, start);
        // Climbed 3 m: the edge is in the climb's reach (2.1 above the probe).
        MATH_tdst_Vector p;
        AI_EvalFunc_OBJGetPos_C(r.w->hero, &p);
        p.z = start + 3.0f;
        AI_EvalFunc_OBJSetPos_C(r.w->hero, &p);
        r.w->pad.Button(5, true);
        r.w->Collide();
        r.w->Frame(kFrame);
        r.w->pad.Release();
        EXPECT_EQ(r.w->Vars().Get(i_State), above < 5.1f ? 7 : 5) << above;
        EXPECT_EQ(r.w->Vars().Get(i_SubState), above < 5.1f ? 1073 : 1052) << above;
    }
}
}  // namespace
