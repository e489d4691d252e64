// The pole grab on a kit pole: a thin post at (0.8, 0) whose line event
// (flags 0x20) runs from z = 0 up to z = 4, the hero at the origin.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "ai/AIhandles.h"
#include "ai/AIload.h"
#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFlineevent.h"
#include "ai/functions/AIFobjorient.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIFtime.h"
#include "pc/TIMframe.h"
#include "engine/OBJects/OBJgameobject.h"
#include "scripts/hero/HeroProcs.h"
#include "scripts/support/HeroWorld.h"
#include "scripts/support/PulseManager.h"

using namespace hero;
using herotest::HeroWorld;
using herotest::Slot2;

namespace polegrabtest
{
constexpr uint32_t kPoleTrack = 0xbb000024u, kPoleGrabOrient = 0xbb000014u;
constexpr float kDegree = 0.017453293f;

/// The world with a pole of the size; the first frames run the start-up and
/// leave the lockout behind.
std::unique_ptr<HeroWorld> PoleWorld(float size = 0.2f, bool pulsesRun = false)
{
    contentkit::HeroModel m;
    for (uint32_t k : {kPoleTrack, kPoleGrabOrient, 0xbb000016u}) m.functionKeys.push_back(k);
    m.freeRoot = true;
    m.actions = {{0}, {1}, {59}, {226, 30}, {248}, {251}, {263}};
    m.initWords[mb_Active.offset] = 1;
    m.initWords[mb_InputEnabled.offset] = 1;
    m.initWords[mk_FactoryKey.offset] = 0xFFFFFFFFu;
    auto w = std::make_unique<HeroWorld>(m);
    HeroWorld::RoomBox pole{{0.8f, 0, 0}, {-0.05f, -0.05f, 0, 0.05f, 0.05f, 4}};
    contentkit::LineEventElement e;
    e.flags = 0x20;
    e.p0 = {0, 0, 4}, e.p1 = {0, 0, 0};
    e.size = size;
    pole.lineEvents = {e};
    w->room = {pole, HeroWorld::Floor()};
    w->wordObjects.push_back(leveltest::PulseManager(pulsesRun));
    w->Load();
    leveltest::Start(w->Other(leveltest::kManagerKey));
    w->Frame();
    w->Frame(0.6f);
    return w;
}

void Place(HeroWorld& w, MATH_tdst_Vector at, float degreesOffPole)
{
    const MATH_tdst_Vector sight{std::cos(degreesOffPole * kDegree), std::sin(degreesOffPole * kDegree), 0};
    AI_EvalFunc_OBJSetPos_C(w.hero, &at);
    AI_EvalFunc_OBJSetSight_C(w.hero, &sight);
}

int32_t Check(HeroWorld& w, int32_t list = -2)
{
    int32_t out = -1;
    Kaelor_fn_CheckPoleGrab(w.hero, &out, list);
    return out;
}

TEST(HeroPoleGrab, FromTheGroundOnlyFacingThePoleWithinFortyFiveDegrees)
{
    for (float degrees : {0.0f, 44.0f, -44.0f, 46.0f, -46.0f, 180.0f})
    {
        auto w = PoleWorld();
        Place(*w, {0, 0, 0}, degrees);
        EXPECT_EQ(Check(*w), std::fabs(degrees) < 45.0f ? 1 : 0) << degrees;
    }
}

TEST(HeroPoleGrab, TheHoldIsSizePlusHalfFromTheAxisAtTheGripHeight)
{
    for (float size : {0.2f, 0.1f, 0.4f})
    {
        auto w = PoleWorld(size);
        Place(*w, {0, 0, 1.0f}, 0);
        ASSERT_EQ(Check(*w), 1) << size;
        Vars v = w->Vars();
        EXPECT_EQ(v.Get(mi_BhvState), 9);
        EXPECT_EQ(v.Get(mi_BhvSubState), 1091);
        EXPECT_EQ(v.Object(mo_HeldObject), w->room[0].object);
        EXPECT_EQ(v.Get(mai_TransStartAction[0]), 226);
        EXPECT_EQ(v.Get(mafn_TransNext[0]), AI_ResolveKey('\'', kPoleTrack));
        EXPECT_EQ(Slot2(*w), kPoleGrabOrient);
        // The step's target is kept relative to the pole the hero hangs on.
        const MATH_tdst_Vector to = v.Get(mav_TransPos[0]);
        EXPECT_NEAR(to.x, -(size + 0.5f), 1e-5f) << size << ": held " << size + 0.5f << " from the axis";
        EXPECT_NEAR(to.y, 0.0f, 1e-5f);
        EXPECT_NEAR(to.z, 1.5f, 1e-5f) << "half a metre above the point nearest the hero";
        EXPECT_FLOAT_EQ(v.Get(mf_BarLength), 4.0f);
    }
}

TEST(HeroPoleGrab, TheFightManagerReadsTheMoveHePlaysOnThePoleAsHisCombatMove)
{
    auto w = PoleWorld();
    Place(*w, {0, 0, 1.0f}, 0);
    w->Frame();
    int32_t move = -1;
    Kaelor_fni_CombatMove(w->hero, &move);
    EXPECT_EQ(move, 0) << "on the ground he plays no combat move";
    ASSERT_EQ(Check(*w), 1);
    for (int frame = 0; frame < 10; ++frame) w->Frame();
    Vars v = w->Vars();
    ASSERT_EQ(v.Get(mi_BhvState), 9);
    const int32_t action = v.Get(mi_Action);
    ASSERT_GT(action, 0);
    Kaelor_fni_CombatMove(w->hero, &move);
    EXPECT_EQ(move, action);
}

TEST(HeroPoleGrab, ThePoleJustHeldIsNeverRegrabbed)
{
    auto w = PoleWorld();
    Place(*w, {0, 0, 0}, 0);
    ASSERT_EQ(Check(*w), 1);
    w->Frame(1.0f);
    Place(*w, {0, 0, 0}, 0);
    EXPECT_EQ(Check(*w), 0);
}

TEST(HeroPoleGrab, NothingIsGrabbedWithinFourTenthsOfTheLockTime)
{
    // The lock time is what leaving a pole writes.
    for (float ago : {0.3f, 0.39f, 0.41f, 1.0f})
    {
        auto w = PoleWorld();
        Place(*w, {0, 0, 0}, 0);
        w->Vars().Set(mf_LockTime, AI_EvalFunc_TIMEGet_C() - ago);
        EXPECT_EQ(Check(*w), ago >= 0.4f ? 1 : 0) << ago;
    }
}

TEST(HeroPoleGrab, AJumpReachingThePoleNearItsBottomGrabsAtTheBottomWithAPulse)
{
    const struct
    {
        float z, hold;
    } cases[] = {{0.4f, 0.0f}, {0.5f, 0.0f}, {1.0f, 1.0f}, {3.0f, 2.0f}};
    for (const auto& c : cases)
    {
        auto w = PoleWorld();
        Place(*w, {0, 0, c.z}, 90);
        Kaelor_fn_TransitionToAir(w->hero, 59, 0, 0, -2, 0, 0, 0);
        ASSERT_EQ(w->Vars().Get(mi_BhvState), 4);
        OBJ_tdst_GameObject* manager = w->Other(leveltest::kManagerKey);
        const size_t queued = leveltest::Queue(manager).size();
        ASSERT_EQ(Check(*w), 1) << c.z << ": in the air any facing grabs";
        Vars v = w->Vars();
        EXPECT_EQ(v.Get(mai_TransStartAction[0]), 248);
        EXPECT_NEAR(v.Get(mav_TransPos[0]).z, c.hold, 1e-5f) << c.z;
        EXPECT_FLOAT_EQ(v.Get(maf_TransTime[0]), c.z > 2.0f ? 0.2f : 0.1f) << c.z;
        // A pulse of 0.1 s (its time less the frame's) of 140 in the queue;
        // the switch timer untouched.
        const std::vector<leveltest::Queued> q = leveltest::Queue(manager);
        ASSERT_EQ(q.size(), queued + 1) << c.z;
        EXPECT_FLOAT_EQ(q.back().time, std::max(0.1f - TIM_gf_FrameTime, 0.0001f));
        EXPECT_EQ(q.back().strength, 140.0f);
        EXPECT_EQ(q.back().overlap, 140.0f);
        EXPECT_EQ(leveltest::Vars(manager).f_SwitchTimer, 0.0f);
    }
}

TEST(HeroPoleGrab, NoPoleInReachGrabsNothing)
{
    auto w = PoleWorld();
    Place(*w, {-2, 0, 0}, 0);
    EXPECT_EQ(Check(*w), 0);
    EXPECT_EQ(Check(*w, -1), 0) << "each grab its own list: on plain ground none";
    EXPECT_EQ(w->Vars().Get(mo_HeldObject), 0u);
}

TEST(HeroPoleGrab, TheGrabsPulseDrivesThePadOnTheManagersNextRun)
{
    auto w = PoleWorld(0.2f, true);
    Place(*w, {0, 0, 1.0f}, 90);
    Kaelor_fn_TransitionToAir(w->hero, 59, 0, 0, -2, 0, 0, 0);
    w->Frame(herotest::kFrame);
    Place(*w, {0, 0, 1.0f}, 90);
    ASSERT_EQ(Check(*w), 1);
    ASSERT_EQ(leveltest::Queue(w->Other(leveltest::kManagerKey)).size(), 1u);
    const uint32_t strengths = lvl::g_PadPulse.ul_StrengthCalls;
    w->Frame(herotest::kFrame);
    EXPECT_EQ(lvl::g_PadPulse.ul_StrengthCalls, strengths + 1);
    EXPECT_EQ(lvl::g_PadPulse.l_Strength, 140);
}

/// A column at (0.8, 0) (flags 0x10, size 0.05) whose line runs from z0 up
/// to z1, its box the same height, its normal toward the hero; further boxes
/// beside it.
std::unique_ptr<HeroWorld> ColumnWorld(float z0, float z1, std::vector<HeroWorld::RoomBox> boxes = {})
{
    contentkit::HeroModel m;
    for (uint32_t k : {0x057cc848u, kPoleGrabOrient, 0xbb000016u}) m.functionKeys.push_back(k);
    m.freeRoot = true;
    m.actions = {{0}, {1}, {59}, {295, 20}, {305, 30}, {306, 30}, {310, 30}};
    m.initWords[mb_Active.offset] = 1;
    m.initWords[mb_InputEnabled.offset] = 1;
    m.initWords[mk_FactoryKey.offset] = 0xFFFFFFFFu;
    auto w = std::make_unique<HeroWorld>(m);
    HeroWorld::RoomBox column{{0.8f, 0, 0}, {-0.05f, -0.05f, z0, 0.05f, 0.05f, z1}};
    contentkit::LineEventElement e;
    e.flags = 0x10;
    e.p0 = {0, 0, z0}, e.p1 = {0, 0, z1};
    e.direction = {-1, 0, 0};
    e.size = 0.05f;
    column.lineEvents = {e};
    w->room = {column, HeroWorld::Floor()};
    w->room.insert(w->room.end(), boxes.begin(), boxes.end());
    w->wordObjects.push_back(leveltest::PulseManager(false));
    w->markers.push_back({0xbb0000ddu});
    w->Load();
    leveltest::Start(w->Other(leveltest::kManagerKey));
    w->Frame();
    w->Frame(0.6f);
    return w;
}

TEST(HeroBarGrab, InTheAirTheGripGoesByTheNearEndTheMiddleOrTheFarEndAndPulses)
{
    // The hero in the air (a fall started) beside a column 6 m long, its line
    // met by the hands' sphere; the grip (in the column's frame, the hero held
    // 0.55 from its axis) by where he meets it. Near its foot (within 0.5)
    // with nothing 1 m below the foot he takes the very end (s = -1,
    // action 310), else the foot; in the middle the nearest half metre; past
    // 2 m from its top, with the way down the column clear on his side, 2 m
    // from the top (action 306, 0.2 s), that way blocked but the far side's
    // clear, 0.5 from the top on the far side (295), both blocked nothing;
    // turned away from it, 0.5 from the top (295). Every grab pulses the pad.
    const HeroWorld::RoomBox nearSide{{0, 0, 0}, {0.2f, -0.1f, 6.5f, 0.4f, 0.1f, 7.5f}},
        farSide{{0, 0, 0}, {1.2f, -0.1f, 6.5f, 1.4f, 0.1f, 7.5f}};
    const struct
    {
        const char* name;
        float z0, z1, at, facing;
        std::vector<HeroWorld::RoomBox> boxes;
        int32_t action;  ///< 0: no grab
        float gripX, gripZ, time;
    } cases[] = {
        {"at the foot, nothing below it", 2, 8, 2.2f, 0, {}, 310, -0.55f, 1.0f, 0.1f},
        {"at the foot, the floor below it", 0.3f, 6.3f, 0.5f, 0, {}, 306, -0.55f, 0.3f, 0.1f},
        {"in the middle", 2, 8, 3.2f, 0, {}, 306, -0.55f, 3.0f, 0.1f},
        {"near the top", 2, 8, 7.5f, 0, {}, 306, -0.55f, 6.0f, 0.2f},
        {"near the top, his side blocked", 2, 8, 7.5f, 0, {nearSide}, 295, 0.55f, 7.5f, 20.0f / 60.0f},
        {"near the top, both sides blocked", 2, 8, 7.5f, 0, {nearSide, farSide}, 0, 0, 0, 0},
        {"near the top, turned away", 2, 8, 7.5f, 180, {}, 295, -0.55f, 7.5f, 20.0f / 60.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto w = ColumnWorld(c.z0, c.z1, c.boxes);
        Place(*w, {0, 0, c.at}, c.facing);
        Kaelor_fn_TransitionToAir(w->hero, 59, 0, 0, -2, 0, 0, 0);
        ASSERT_EQ(w->Vars().Get(mi_BhvState), 4);
        const MATH_tdst_Vector origin{0, 0, 0};
        ASSERT_EQ(AI_EvalFunc_COLFindLineEventsSphereLocal_C(w->hero, 1, &origin, 1.5f), 1);
        OBJ_tdst_GameObject* manager = w->Other(leveltest::kManagerKey);
        const size_t queued = leveltest::Queue(manager).size();
        int32_t out = -1;
        Kaelor_fn_GrabHorizontalBar(w->hero, &out, 1);
        Vars v = w->Vars();
        EXPECT_EQ(out, c.action != 0 ? 1 : 0);
        if (c.action == 0)
        {
            EXPECT_EQ(v.Get(mi_BhvState), 4) << "still in the air";
            continue;
        }
        EXPECT_EQ(v.Get(mi_BhvState), 9);
        EXPECT_EQ(v.Get(mai_TransStartAction[0]), c.action);
        EXPECT_NEAR(v.Get(maf_TransTime[0]), c.time, 1e-5f);
        const MATH_tdst_Vector t = v.Get(mav_TransPos[0]);
        EXPECT_NEAR(t.x, c.gripX, 1e-4f);
        EXPECT_NEAR(t.z, c.gripZ, 1e-4f);
        EXPECT_EQ(leveltest::Queue(manager).size(), queued + 1) << "a pulse";
        EXPECT_EQ(leveltest::Queue(manager).back().strength, 140.0f);
    }
}
}  // namespace polegrabtest
