// The hang: the hero jumps from the floor to the near top edge of a block
// ahead (as the player does: the jump button under a ledge in reach), is
// caught by the air behaviour and hangs; then the pad drives the hang.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "ai/AIhandles.h"
#include "ai/AIload.h"
#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFcolreport.h"
#include "ai/functions/AIFobjorient.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIFtime.h"
#include "ai/functions/AIFlineevent.h"
#include "engine/Sound/SNDinterface.h"
#include "scripts/hero/HeroGround.h"
#include "scripts/hero/HeroProcs.h"
#include "scripts/support/HeroWorld.h"
#include "scripts/support/ViewCamera.h"

using namespace hero;
using herotest::HeroWorld;
using herotest::Slot2;
using herotest::ViewCamera;

namespace hangtest
{
using Box = HeroWorld::RoomBox;
using herotest::kNoKey;
constexpr uint32_t kHang = 0xbb000019u, kHangAir = 0xbb000016u, kHangTakeOff = 0xbb000028u;
constexpr uint32_t kHangGameStateKey = 0xcc00008eu, kGameStateModelKey = 0x3d00b005u, kAbilityOffset = 172;
using herotest::kFrame;
constexpr int32_t kJump = 0, kLetGo = 1;
constexpr int32_t kIdle = 123, kClimbUp = 128, kClimbFail = 129;

/// The ledge: the block's near top edge 3 m up, 1 m ahead of the hero, over
/// x0..x1, of the flags; a wall above it when walled.
struct Ledge
{
    float x0 = -2.0f, x1 = 2.0f;
    uint32_t flags = 0x1;
    bool walled = false;
    uint32_t soundValue = 0;  ///< not 0: the edge's value
    /// Further line events of the block (in the block's frame, whose edge
    /// runs at (x, 0, 3)) and further boxes of the room.
    std::vector<contentkit::LineEventElement> more{};
    std::vector<HeroWorld::RoomBox> boxes{};
    float top = 3.0f;  ///< the edge's height
};

struct Hanging
{
    std::unique_ptr<HeroWorld> w;
    std::unique_ptr<ViewCamera> camera;
    Vars V() const { return w->Vars(); }
    int32_t Action() const { return AI_EvalFunc_ACTGetAction_C(w->hero); }
    /// Frames of the hang: the animation step, then the AI pass (the hang
    /// holds the body where its hands are; no collision pass moves it).
    void Step(int frames = 1)
    {
        for (int i = 0; i < frames; ++i)
        {
            w->Animate();
            w->Frame(kFrame);
        }
    }
    /// A frame of the flight: with the collision pass that moves the body.
    void Fly()
    {
        w->Animate();
        w->Frame(kFrame);
        w->Collide();
    }
    void Tap(int32_t action)
    {
        w->pad.Button(action, true);
        Step();
        w->pad.Button(action, false);
    }
};

Hanging HangFrom(const Ledge& l)
{
    Hanging h{std::make_unique<HeroWorld>(), nullptr};
    HeroWorld& w = *h.w;
    for (uint32_t key : {kHangAir, kHangTakeOff, kHang, 0xbb000014u, 0x057ccadbu, 0x33000d26u}) w.model.functionKeys.push_back(key);
    w.model.freeRoot = true;
    for (uint16_t a : {48, 54, 69, 70, 121, 150, 146, 147, 371})
        w.model.actions.push_back({a, 6, 0, 0, false});
    for (uint16_t a : {123, 124, 125, 129, 130, 131, 134, 135, 136, 137, 138, 139, 140, 141})
        w.model.actions.push_back({a});
    // The flat corners that change the hang type play through (item flag 1).
    for (uint16_t a : {126, 127, 155, 156}) w.model.actions.push_back({a, 60, 1});
    w.model.actions.push_back({kClimbUp, 10, 0, 0, false});
    w.model.initWords[mb_Active.offset] = 1;
    w.model.initWords[mb_InputEnabled.offset] = 1;
    w.model.initWords[mk_FactoryKey.offset] = kNoKey;
    w.wordObjects.push_back({kHangGameStateKey, kGameStateModelKey, {{kAbilityOffset, 3}}});
    Box block{{0, -1, 0}, {l.x0, -2, 0, l.x1, 0, l.top}};
    block.lineEvents.push_back({1, l.flags, {l.x0, 0, l.top}, {l.x1, 0, l.top}, {0, 1, 0}});
    block.lineEvents.back().hasValue = l.soundValue != 0;
    block.lineEvents.back().value = l.soundValue;
    block.lineEvents.insert(block.lineEvents.end(), l.more.begin(), l.more.end());
    w.room = {{{0, 0, 0}, {-5, -5, -0.2f, 5, 5, 0}}, block};
    w.room.insert(w.room.end(), l.boxes.begin(), l.boxes.end());
    if (l.walled) w.room.push_back({{0, -1, l.top}, {-2, -0.3f, 0.2f, 2, 0, 2}});
    w.Load();
    h.camera = std::make_unique<ViewCamera>();
    EXPECT_TRUE(h.camera->InView());
    w.Frame();
    for (int i = 0; i < 20; ++i) h.Fly();
    w.pad.Button(kJump, true);
    h.Fly();
    w.pad.Button(kJump, false);
    for (int i = 0; i < 240 && Slot2(w) != kHang; ++i) h.Fly();
    return h;
}

TEST(HeroHang, TheJumpUnderALedgeEndsHangingStillOnIt)
{
    Hanging h = HangFrom({});
    ASSERT_EQ(Slot2(*h.w), kHang);
    const MATH_tdst_Vector at = PosOf(h.w->hero);
    h.Step(120);
    Vars v = h.V();
    EXPECT_EQ(Slot2(*h.w), kHang) << "two seconds on the edge";
    EXPECT_EQ(v.Get(mi_BhvSubState), 1073);
    EXPECT_EQ(h.Action(), kIdle);
    EXPECT_EQ(v.Get(mb_Hanging), 1);
    EXPECT_EQ(v.Get(mi_HangEdgeFlags), 0x1);
    EXPECT_EQ(v.Get(mi_HangSideDir), 0) << "no stick, no side";
    const MATH_tdst_Vector now = PosOf(h.w->hero);
    EXPECT_NEAR(now.z, at.z, 1e-4f) << "hanging still moves nothing";
    EXPECT_NEAR(now.z, 1.6f, 0.01f) << "the hands 1.4 above the body";
}

TEST(HeroHang, HangingGivesTheEdgesValueToTheHerosSoundParameters)
{
    Ledge l;
    l.soundValue = 5;
    Hanging h = HangFrom(l);
    ASSERT_EQ(Slot2(*h.w), kHang);
    const SND_tdst_SoundParam* p = SND_GetSoundParam(h.w->hero);
    ASSERT_NE(p, nullptr) << "the kit hero loads with its sound parameters";
    EXPECT_EQ(p->ul_Last, 0u) << "the catch stores nothing";
    h.Step();
    EXPECT_EQ(p->ul_Last, 5u) << "the hang's frame does";
}

TEST(HeroHang, TheLetGoButtonDropsTheHeroIntoTheFall)
{
    Hanging h = HangFrom({});
    ASSERT_EQ(Slot2(*h.w), kHang);
    h.Tap(kLetGo);
    EXPECT_EQ(Slot2(*h.w), kHangAir);
    EXPECT_EQ(h.V().Get(mi_BhvSubState), 1042) << "falling";
    EXPECT_EQ(h.V().Get(mb_FallDescending), 1);
}

TEST(HeroHang, TheJumpButtonClimbsUpOrFailsByTheRoomAboveAndTheEdge)
{
    const struct
    {
        const char* name;
        Ledge ledge;
        int32_t action, subState;
    } cases[] = {
        {"room above: climb up", {}, kClimbUp, 1071},
        {"a wall above: the failed climb", {-2, 2, 0x1, true}, kClimbFail, 1073},
        {"a let-go edge: the timed let-go (59 through 147)", {-2, 2, 0x40000}, 147, 1072},
    };
    for (const auto& c : cases)
    {
        Hanging h = HangFrom(c.ledge);
        ASSERT_EQ(Slot2(*h.w), kHang) << c.name;
        h.Step(10);
        h.w->pad.Button(kJump, true);
        h.Step();
        EXPECT_EQ(h.Action(), c.action) << c.name;
        EXPECT_EQ(h.V().Get(mi_BhvSubState), c.subState) << c.name;
        EXPECT_EQ(Slot2(*h.w), kHang) << c.name;
    }
}

/// The pad's stick for a turn of the hero (0 forward, positive to the right)
/// seen through a camera looking where the hero looks.
void Push(HeroWorld& w, float angle)
{
    w.pad.Stick(std::sin(angle), std::cos(angle));
}

constexpr float kRight = 1.570796f, kBack = 3.141593f;
constexpr int32_t kShimmyLeft = 124, kShimmyRight = 125, kBackJump = 146;

TEST(HeroHang, TheStickChoosesTheSideAndALoneEdgeStopsTheShimmyNearItsEnd)
{
    // The hero hangs at x = 0 facing -y; to his right lies -x. The ledge's
    // right end at -0.45 is within 0.52 m of his hands, at -0.6 beyond it.
    const struct
    {
        const char* name;
        Ledge ledge;
        float angle;
        int32_t side, action;
    } cases[] = {
        {"right on a long edge", {}, kRight, 1, kShimmyRight},
        {"left on a long edge", {}, -kRight, -1, kShimmyLeft},
        {"right, the end 0.6 m away", {-0.6f, 2}, kRight, 1, kShimmyRight},
        {"right, the end 0.45 m away: stop", {-0.45f, 2}, kRight, 1, kIdle},
        {"left, the end 0.45 m away on the other side", {-0.45f, 2}, -kRight, -1, kShimmyLeft},
        {"forward: no side", {}, 0.0f, 0, kIdle},
    };
    for (const auto& c : cases)
    {
        Hanging h = HangFrom(c.ledge);
        ASSERT_EQ(Slot2(*h.w), kHang) << c.name;
        h.Step(5);
        Push(*h.w, c.angle);
        h.Step(3);
        Vars v = h.V();
        EXPECT_NEAR(v.Get(mf_StickRelAngle), c.angle, 0.02f) << c.name << ": the camera-relative angle is read";
        EXPECT_EQ(v.Get(mi_HangSideDir), c.side) << c.name;
        EXPECT_EQ(h.Action(), c.action) << c.name;
        EXPECT_EQ(Slot2(*h.w), kHang) << c.name;
    }
}

TEST(HeroHang, TheLatchedSideHoldsWhileTheCameraTurnsUntilTheStickTurnsTenDegrees)
{
    Hanging h = HangFrom({});
    ASSERT_EQ(Slot2(*h.w), kHang);
    Push(*h.w, kRight);
    h.Step(3);
    Vars v = h.V();
    ASSERT_EQ(v.Get(mi_HangSideDir), 1);
    // The camera swings round by a quarter turn in small steps: the stick's
    // angle to the hero follows it, the side does not.
    for (int i = 1; i <= 30; ++i)
    {
        const float a = 1.570796f * float(i) / 30.0f;
        h.camera->Look({-std::sin(a), -std::cos(a), 0}, {0, 0, 1});
        h.Step();
    }
    EXPECT_GT(std::fabs(v.Get(mf_StickRelAngle) - kRight), 1.3f) << "the stick now points along the edge's normal";
    EXPECT_NEAR(v.Get(mf_LatchedStickAngle), kRight, 0.02f);
    EXPECT_EQ(v.Get(mi_HangSideDir), 1);
    EXPECT_EQ(h.Action(), kShimmyRight);
    Push(*h.w, kRight - 0.1f);
    h.Step(2);
    EXPECT_EQ(v.Get(mi_HangSideDir), 1) << "a turn under 10 degrees keeps the latch";
    EXPECT_NEAR(v.Get(mf_LatchedStickAngle), kRight, 0.02f);
    Push(*h.w, kRight - 0.3f);
    h.Step(2);
    EXPECT_NEAR(v.Get(mf_LatchedStickAngle), v.Get(mf_StickRelAngle), 1e-4f) << "latched again";
    EXPECT_NE(v.Get(mi_HangSideDir), 1);
}

TEST(HeroHang, TheBackJumpOffAWallHangNeedsAPressYoungerThanAFifthOfASecond)
{
    // A wall above the ledge fails the climb test: without the back jump the
    // jump button plays the failed climb and the hero keeps hanging.
    {
        Hanging h = HangFrom({-2, 2, 0x1, true});
        ASSERT_EQ(Slot2(*h.w), kHang);
        Push(*h.w, kBack);
        h.Step(2);
        h.w->pad.Button(kJump, true);
        h.Step();
        EXPECT_EQ(Slot2(*h.w), kHangAir) << "a fresh press: the back jump";
        EXPECT_EQ(h.Action(), kBackJump);
        EXPECT_EQ(h.V().Get(mi_BhvSubState), 1043);
        EXPECT_EQ(h.V().Get(mb_FallDescending), 0);
    }
    {
        Hanging h = HangFrom({-2, 2, 0x1, true});
        ASSERT_EQ(Slot2(*h.w), kHang);
        h.w->pad.Button(kJump, true);
        h.Step(15);
        ASSERT_EQ(h.Action(), kClimbFail);
        Push(*h.w, kBack);
        h.Step(2);
        EXPECT_GT(std::fabs(h.V().Get(mf_StickAngle)), 2.094396f);
        EXPECT_EQ(Slot2(*h.w), kHang) << "a press 0.25 s old falls through to the climb test";
        EXPECT_EQ(h.Action(), kClimbFail);
    }
}

TEST(HeroHang, TheTimedLetGoFallsAfterASecondAndIsNotCaughtAgainOnItsEdge)
{
    Hanging h = HangFrom({-2, 2, 0x40000});
    ASSERT_EQ(Slot2(*h.w), kHang);
    h.Step(10);
    h.Tap(kJump);
    ASSERT_EQ(h.V().Get(mi_BhvSubState), 1072);
    const float start = h.V().Get(mf_TransStartTime);
    int frames = 0;
    while (Slot2(*h.w) == kHang && frames < 120)
    {
        h.Step();
        ++frames;
    }
    const float now = AI_EvalFunc_TIMEGet_C();
    EXPECT_GE(now - start, 1.0f - 1e-4f) << "not before a second";
    EXPECT_LT(now - start, 1.0f + 2 * kFrame);
    EXPECT_EQ(Slot2(*h.w), kHangAir);
    EXPECT_NEAR(h.V().Get(mf_DropTime), now, 1e-4f) << "leaving the hang is a drop from it";
    for (int i = 0; i < 30; ++i)
    {
        h.Fly();
        ASSERT_NE(Slot2(*h.w), kHang) << "the edge let go of is not caught again, frame " << i;
    }
    EXPECT_LT(PosOf(h.w->hero).z, 0.5f) << "fallen";
}

TEST(HeroHang, AClimbUpEndingWithNoGroundUnderTheBodyFalls)
{
    // The kit's climb-up leaves the body where it hung, 1.4 below the edge:
    // no line event lies within 1 m of it when the action ends.
    Hanging h = HangFrom({});
    ASSERT_EQ(Slot2(*h.w), kHang);
    h.Step(2);
    h.w->pad.Button(kJump, true);
    h.Step();
    h.w->pad.Button(kJump, false);
    ASSERT_EQ(h.V().Get(mi_BhvSubState), 1071);
    int frames = 0;
    while (Slot2(*h.w) == kHang && frames < 30)
    {
        h.Step();
        ++frames;
    }
    EXPECT_GE(frames, 9) << "not before the climb-up's ten frames end";
    EXPECT_EQ(Slot2(*h.w), kHangAir);
    EXPECT_EQ(h.V().Get(mi_BhvSubState), 1042);
    const MATH_tdst_Vector move = h.V().Get(mv_MoveDir);
    EXPECT_EQ(move.x * move.x + move.y * move.y + move.z * move.z, 0.0f);
}

using Seg = std::pair<MATH_tdst_Vector, MATH_tdst_Vector>;

bool Same(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b)
{
    return std::fabs(a.x - b.x) < 1e-4f && std::fabs(a.y - b.y) < 1e-4f && std::fabs(a.z - b.z) < 1e-4f;
}

/// The entry of list 0 between these two points (either way round); -1.
int32_t EntryOf(const Seg& g)
{
    for (int32_t i = 0; i < AI_EvalFunc_COLGetLineEventCount_C(0); ++i)
    {
        const MATH_tdst_Vector a = AI_EvalFunc_COLGetLineEventEnd_C(0, i, 0), b = AI_EvalFunc_COLGetLineEventEnd_C(0, i, 1);
        if ((Same(a, g.first) && Same(b, g.second)) || (Same(a, g.second) && Same(b, g.first))) return i;
    }
    return -1;
}

TEST(HeroHangEdges, TheNextEdgeIsTheJoinedOneTurningLeastTowardTheHerosBack)
{
    // The hero looks along -y at a block; the edge runs along +x to the
    // joint at (0, -1, 3). Pieces joined there: straight on, into the block
    // (-y), out toward the hero (+y), a piece of no length.
    const MATH_tdst_Vector j{0, -1, 3};
    const Seg edge{{-2, -1, 3}, j}, straight{j, {2, -1, 3}}, inward{j, {0, -3, 3}}, outward{j, {0, 1, 3}},
        none{j, j};
    const struct
    {
        const char* name;
        std::vector<Seg> joined;
        int found;  ///< index in joined; -1: none
    } cases[] = {
        {"alone", {}, -1},
        {"straight on", {straight}, 0},
        {"straight or into the block", {straight, inward}, 0},
        {"straight or out toward the hero", {straight, outward}, 1},
        {"a piece of no length", {none}, -1},
        {"twelve pieces at the joint", std::vector<Seg>(12, straight), 0},
    };
    for (const auto& c : cases)
    {
        HeroWorld w;
        Box block{{0, 0, 0}, {-3, -4, 0, 3, -1, 3}};
        for (const Seg& g : std::vector<Seg>{edge})
            block.lineEvents.push_back({1, 0x1, {g.first.x, g.first.y, g.first.z}, {g.second.x, g.second.y, g.second.z}, {0, 1, 0}});
        for (const Seg& g : c.joined)
            block.lineEvents.push_back({1, 0x1, {g.first.x, g.first.y, g.first.z}, {g.second.x, g.second.y, g.second.z}, {0, 1, 0}});
        w.room = {{{0, 0, 0}, {-5, -5, -0.2f, 5, 5, 0}}, block};
        w.model.initWords[mk_FactoryKey.offset] = kNoKey;
        w.Load();
        w.Frame();
        ASSERT_LT(SightOf(w.hero).y, -0.99f) << c.name;
        AI_EvalFunc_COLFindLineEventsSphere_C(w.hero, 0, &j, 2.5f);
        const int32_t e = EntryOf(edge);
        ASSERT_GE(e, 0) << c.name;
        const MATH_tdst_Vector toJoint{1, 0, 0};
        AI_EvalFunc_COLOrientLineEvent_C(0, e, &toJoint);
        int32_t out = -2;
        Kaelor_fni_FindNextEdge(w.hero, &out, 0, e);
        if (c.found < 0)
        {
            EXPECT_EQ(out, -1) << c.name;
            continue;
        }
        ASSERT_GE(out, 0) << c.name;
        const Seg& want = c.joined[size_t(c.found)];
        EXPECT_TRUE(Same(AI_EvalFunc_COLGetLineEventEnd_C(0, out, 0), j)) << c.name << ": chained on from the joint";
        EXPECT_TRUE(Same(AI_EvalFunc_COLGetLineEventEnd_C(0, out, 1), want.second)) << c.name;
    }
}

TEST(HeroHangEdges, TheJunctionPointStopsTheInsetBeforeTheNextEdgeOrAtTheEnd)
{
    HeroWorld w;
    w.model.initWords[mk_FactoryKey.offset] = kNoKey;
    w.Load();
    w.Frame();
    const float nan = std::nanf("");
    const struct
    {
        const char* name;
        MATH_tdst_Vector b1, wall, p;
        float inset, x;
    } cases[] = {
        {"corner, next edge along the wall normal: pulled back", {0, -2, 0}, {0, -1, 0}, {-1, 0, 0}, 0.15f, -0.15f},
        {"corner, next edge against it: pushed on", {0, -2, 0}, {0, 1, 0}, {-1, 0, 0}, 0.15f, 0.15f},
        {"corner, no inset", {0, 2, 0}, {0, 1, 0}, {-1.5f, 0, 0}, 0.0f, 0.0f},
        {"parallel: the end", {2, 0.01f, 0}, {0, 1, 0}, {-1, 0, 0}, 0.15f, 0.0f},
        {"turned back on itself: the end", {-2, 0, 0}, {0, 1, 0}, {-1, 0, 0}, 0.15f, 0.0f},
        {"hands not a number: the end", {0, -2, 0}, {0, 1, 0}, {nan, 0, 0}, 0.15f, 0.0f},
    };
    const MATH_tdst_Vector a0{-2, 0, 0}, a1{0, 0, 0}, b0{0, 0, 0};
    for (const auto& c : cases)
    {
        MATH_tdst_Vector out{9, 9, 9};
        Kaelor_fn_GetEdgeJunctionPoint(w.hero, &out, &a0, &a1, &b0, &c.b1, &c.p, &c.wall, c.inset);
        EXPECT_NEAR(out.x, c.x, 1e-4f) << c.name;
        EXPECT_NEAR(out.y, 0.0f, 1e-4f) << c.name;
        EXPECT_NEAR(out.z, 0.0f, 1e-4f) << c.name;
    }
}
}  // namespace hangtest

namespace hangtest
{
TEST(HeroHang, AShimmyTurnsACornerOfAQuarterTurnOnlyWithTheSideClearAndStopsAtSharperOnes)
{
    // The edge's right end (x = -0.45) is within reach of the hands (the kit
    // shimmy does not move the hero); the next edge joined there turns by the
    // angle about z from the way the hero moves (-x), positive toward -y,
    // round the block's side. A block beyond the corner stops the side ray;
    // one beside the block's side leaves no room for the body there.
    const struct
    {
        const char* name;
        float turn;
        bool blocked;
        bool corner;
        bool crowded = false;  ///< a block where the body would hang round the corner
    } cases[] = {
        {"a quarter turn round the side", 1.570796f, false, true},
        {"60 degrees", 1.047198f, false, true},
        {"a quarter turn, the side blocked", 1.570796f, true, false},
        {"a quarter turn, no room round the corner", 1.570796f, false, false, true},
        {"100 degrees: too sharp", 1.745329f, false, false},
    };
    for (const auto& c : cases)
    {
        Ledge ledge{-0.45f, 2.0f};
        const contentkit::Vec3 end{-0.45f, 0, 3};
        const contentkit::Vec3 far{end[0] - 2.0f * std::cos(c.turn), -2.0f * std::sin(c.turn), 3};
        ledge.more = {herotest::Segment(end, far, 0x1, {-std::sin(c.turn), std::cos(c.turn), 0})};
        if (c.blocked) ledge.boxes = {{{0, 0, 0}, {-1.3f, -0.5f, 0.5f, -0.9f, 1.5f, 3.5f}}};
        if (c.crowded) ledge.boxes = {{{0, 0, 0}, {-1.2f, -2.2f, 0.5f, -0.6f, -1.2f, 2.6f}}};
        Hanging h = HangFrom(ledge);
        ASSERT_EQ(Slot2(*h.w), kHang) << c.name;
        h.Step(5);
        Push(*h.w, kRight);
        h.Step(3);
        Vars v = h.V();
        EXPECT_EQ(h.Action(), c.corner ? v.Get(mi_HangCornerActR1) : kIdle) << c.name;
        EXPECT_EQ(Slot2(*h.w), kHang) << c.name;
    }
}
}  // namespace hangtest

namespace hangtest
{
TEST(HeroHang, NeitherTheClimbNorTheBackJumpNorTheAttackStartsDuringACornerThatChangesTheHang)
{
    // On an edge of flags 4 joined straight on (to the hero's right, within
    // reach of his hands) by one of flags 1, the stick to the right turns the
    // flat corner that changes the hang to type 1: action 156 plays through.
    // The same buttons that climb up, jump back off the wall and attack from
    // a plain hang of type 1 start nothing while it plays.
    constexpr int32_t kAttack = 2, kCorner = 156;
    const struct
    {
        const char* name;
        float stick;
        int32_t button;
        int32_t plainAction, plainSubState;
        uint32_t plainTrack;
    } cases[] = {
        {"the jump button: climb up", 0.0f, kJump, kClimbUp, 1071, kHang},
        {"the stick back and a fresh jump: back jump", kBack, kJump, kBackJump, 1043, kHangAir},
        {"the attack button: the hang attack", 0.0f, kAttack, -1, -1, 0x33000d26u},
    };
    for (const auto& c : cases)
    {
        for (bool corner : {false, true})
        {
            SCOPED_TRACE(testing::Message() << c.name << (corner ? ", in the corner" : ", hanging plainly"));
            Ledge ledge{-0.45f, 2.0f, corner ? 0x4u : 0x1u};
            if (corner) ledge.more = {herotest::Segment({-0.45f, 0, 3}, {-2.45f, 0, 3}, 0x1, {0, 1, 0})};
            Hanging h = HangFrom(ledge);
            ASSERT_EQ(Slot2(*h.w), kHang);
            h.Step(5);
            if (corner)
            {
                Push(*h.w, kRight);
                h.Step(2);
                ASSERT_EQ(h.Action(), kCorner);
                ASSERT_EQ(h.V().Get(mi_HangType), 1);
                ASSERT_EQ(h.V().Get(mi_HangIdleAction), kIdle);
            }
            ASSERT_EQ(h.V().Get(mi_HangIdleAction), kIdle) << "a wall hang";
            Push(*h.w, c.stick);
            h.Step();
            h.w->pad.Button(c.button, true);
            h.Step();
            if (corner)
            {
                EXPECT_EQ(h.Action(), kCorner) << "the corner plays on";
                EXPECT_EQ(h.V().Get(mi_BhvSubState), 1073);
                EXPECT_EQ(Slot2(*h.w), kHang);
                continue;
            }
            if (c.plainAction >= 0)
            {
                EXPECT_EQ(h.Action(), c.plainAction);
                EXPECT_EQ(h.V().Get(mi_BhvSubState), c.plainSubState);
            }
            EXPECT_EQ(Slot2(*h.w), c.plainTrack);
        }
    }
}
}  // namespace hangtest
