// The narrow-ledge walk on a kit ledge: a line event of flags 0x2 along x
// at z = 0, on a thin box against a wall at y > 0.3, with nothing below
// for 4 m. The hero is put on it by the edge walk's start (as a landing on
// the ledge does): its back to the wall, looking along -y as the camera.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "ai/AIhandles.h"
#include "ai/AIload.h"
#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFanim.h"
#include "ai/functions/AIFobjorient.h"
#include "ai/functions/AIFobjposition.h"
#include "engine/OBJects/OBJgameobject.h"
#include "scripts/hero/HeroProcs.h"
#include "scripts/support/HeroWorld.h"
#include "scripts/support/ViewCamera.h"

using namespace hero;
using herotest::HeroWorld;
using herotest::Segment;
using herotest::Slot2;
using herotest::ViewCamera;

namespace narrowledgetest
{
using Box = HeroWorld::RoomBox;
using herotest::kNoKey;
constexpr uint32_t kNarrow = 0x4e000910u, kNarrowLedgeOrient = 0xbb000014u, kNarrowLedgeGround = 0xbb000013u;
constexpr uint32_t kNarrowLedgeAir = 0xbb000016u, kNarrowLedgeTakeOff = 0xbb000028u, kHop = 0x330007ecu, kAttackPose = 0x33000dbeu;
constexpr uint32_t kHang = 0xbb000019u;
using herotest::kFrame;
constexpr int32_t kJump = 0, kDrop = 1, kAttack = 2;

struct Ledge
{
    float heroX = 0.0f;  ///< where the hero stands on the ledge (its end at x = -3)
    /// Flags of a piece joined at x = -3 going on to x = -5 (0: none).
    uint32_t joined = 0;
    bool wallAtEnd = false;  ///< a block beside the end at x < -3
    bool hangAbove = false;  ///< a hang edge 2.6 m above, 0.5 m in front
    /// Flags not 0: a piece of line event (a beam) on a thin box of its own.
    contentkit::LineEventElement piece{};
};

struct OnLedge
{
    std::unique_ptr<HeroWorld> w;
    std::unique_ptr<ViewCamera> camera;  // made after the world, whose view 0 it takes
    Vars V() const { return w->Vars(); }
    int32_t Action() const { return AI_EvalFunc_ACTGetAction_C(w->hero); }
    void Step(int frames = 1)
    {
        for (int i = 0; i < frames; ++i)
        {
            w->Animate();
            w->Frame(kFrame);
        }
    }
    /// Frames with the stick held until the action is one of the two (at
    /// most n); answers the action then.
    int32_t StepUntil(int32_t a, int32_t b, int n = 60)
    {
        for (int i = 0; i < n && Action() != a && Action() != b; ++i) Step();
        return Action();
    }
};

/// The world, and the hero on the ledge through the edge walk's start; the
/// turns (194, 195) play to their end in six frames, the rests and moves
/// carry the item flags 8 (197, 199) and 16 (198, 200).
OnLedge PutOnLedge(const Ledge& l)
{
    contentkit::HeroModel m;
    for (uint32_t key : {kNarrow, kNarrowLedgeOrient, kNarrowLedgeAir, kNarrowLedgeTakeOff, kHop, kAttackPose, kHang, 0x057cca46u})
        m.functionKeys.push_back(key);
    m.freeRoot = true;
    m.actions = {{0}, {1}, {59}, {523}, {524}, {121}, {150}, {201}, {206}, {209}, {210}, {218}, {329}};
    m.actions.push_back({194, 6, 0, 0, false});
    m.actions.push_back({195, 6, 0, 0, false});
    m.actions.push_back({197, 60, 8});
    m.actions.push_back({198, 60, 16});
    m.actions.push_back({199, 60, 8});
    m.actions.push_back({200, 60, 16});
    for (uint16_t a : {202, 203, 204, 205}) m.actions.push_back({a});
    m.initWords[mb_Active.offset] = 1;
    m.initWords[mb_InputEnabled.offset] = 1;
    m.initWords[mk_FactoryKey.offset] = kNoKey;
    OnLedge r{std::make_unique<HeroWorld>(m), nullptr};
    Box ledge{{0, 0, 0}, {-3, -0.15f, -0.2f, 3, 0.3f, 0}};
    ledge.lineEvents = {Segment({3, 0, 0}, {-3, 0, 0}, 0x2, {0, 1, 0})};
    if (l.joined) ledge.lineEvents.push_back(Segment({-3, 0, 0}, {-5, 0, 0}, l.joined, {0, 1, 0}));
    r.w->room = {ledge, {{0, 0, 0}, {-6, 0.3f, -0.2f, 6, 1.3f, 4}}};
    if (l.wallAtEnd) r.w->room.push_back({{0, 0, 0}, {-4, -1, 0.2f, -3.1f, 0.3f, 2}});
    if (l.hangAbove)
    {
        Box shelf{{0, 0, 0}, {-1, -0.5f, 2.4f, 1, 0.3f, 2.6f}};
        shelf.lineEvents = {Segment({1, -0.5f, 2.6f}, {-1, -0.5f, 2.6f}, 0x1, {0, 1, 0})};
        r.w->room.push_back(shelf);
    }
    if (l.piece.flags)
    {
        Box beam{{0, 0, 0}, {l.piece.p0[0] - 0.1f, l.piece.p0[1], -0.2f, l.piece.p1[0] + 0.1f, l.piece.p1[1], 0}};
        beam.lineEvents = {l.piece};
        r.w->room.push_back(beam);
    }
    for (uint32_t key : {0xbb0000d9u, 0xbb0000dau, 0xbb0000ddu}) r.w->markers.push_back({key});
    r.w->Load();
    r.camera = std::make_unique<ViewCamera>();
    EXPECT_TRUE(r.camera->InView());
    // The first frames run the hero's start-up (which binds the ground movement).
    r.Step(3);
    const MATH_tdst_Vector at{l.heroX, 0, 0}, sight{0, -1, 0};
    AI_EvalFunc_OBJSetPos_C(r.w->hero, &at);
    AI_EvalFunc_OBJSetSight_C(r.w->hero, &sight);
    int32_t started = 0;
    Kaelor_fnb_StartEdgeWalk(r.w->hero, &started);
    EXPECT_EQ(started, 1);
    for (int i = 0; i < 60 && Slot2(*r.w) != kNarrow; ++i) r.Step();
    EXPECT_EQ(Slot2(*r.w), kNarrow);
    return r;
}

TEST(HeroNarrowLedge, TheStickMovesTheHeroSidewaysTurningFirstWhenItReverses)
{
    OnLedge l = PutOnLedge({});
    l.Step(2);
    EXPECT_EQ(l.Action(), 197) << "at rest";
    EXPECT_FLOAT_EQ(l.V().Get(mf_LatchedStickPadAngle), -1000.0f) << "no latch with the stick centred";
    // Stick right: the hero's right is -x (it looks along -y).
    l.w->pad.Stick(1, 0);
    EXPECT_EQ(l.StepUntil(195, 200), 195) << "the turn comes first from the left rest";
    EXPECT_FLOAT_EQ(l.V().Get(mf_WalkBlend), 0.0f);
    EXPECT_EQ(l.StepUntil(200, 200), 200);
    l.Step(30);
    EXPECT_EQ(l.Action(), 200);
    EXPECT_GT(l.V().Get(mf_WalkBlend), 0.3f) << "the sideways speed builds";
    // Reversed: through the other turn, the speed starting again from 0.
    l.w->pad.Stick(-1, 0);
    EXPECT_EQ(l.StepUntil(194, 199), 194);
    EXPECT_FLOAT_EQ(l.V().Get(mf_WalkBlend), 0.0f);
    EXPECT_EQ(l.StepUntil(199, 199), 199);
    l.w->pad.Release();
    l.Step(2);
    EXPECT_FLOAT_EQ(l.V().Get(mf_WalkBlend), 0.0f);
    EXPECT_EQ(l.Action(), 197) << "the released stick rests";
}

TEST(HeroNarrowLedge, ThePlayingRateFollowsTheStickFromFiveToTwenty)
{
    // The blend follows the stick at a rate of 2 per second: after two
    // seconds of full stick it is within 2 % of 1.
    const struct
    {
        float stick, rate;
    } cases[] = {{0.25f, 5.0f}, {1.0f, 20.0f}};
    for (const auto& c : cases)
    {
        OnLedge l = PutOnLedge({});
        l.w->pad.Stick(c.stick + 0.01f, 0);
        l.StepUntil(200, 200);
        ASSERT_EQ(l.Action(), 200) << c.stick;
        l.Step(120);
        EXPECT_NEAR(AI_EvalFunc_ANIGetFrequency_C(l.w->hero, 0), c.rate, 0.3f) << c.stick;
    }
}

TEST(HeroNarrowLedge, NearTheEndOfTheLedgeTheHeroStopsStepsOffOrGoesOn)
{
    // The hero moves right (-x) toward the end at x = -3.
    const struct
    {
        const char* name;
        Ledge ledge;
        int32_t action;
        uint32_t slot2;
    } cases[] = {
        {"no piece joined, 0.9 m left: goes on", {-2.1f}, 200, kNarrow},
        {"no piece joined, 0.8 m left: stops", {-2.2f}, 198, kNarrow},
        {"a flat piece joined, 0.5 m left: goes on", {-2.5f, 0x2}, 200, kNarrow},
        {"a joint-check piece joined, 0.5 m left: stops", {-2.5f, 0x2000}, 198, kNarrow},
        {"ground joined, 0.5 m left, nothing beside: steps off", {-2.5f, 0x1}, 205, kNarrowLedgeGround},
        {"ground joined, 0.7 m left: goes on", {-2.3f, 0x1}, 200, kNarrow},
        {"ground joined, 0.5 m left, a wall beside: stops", {-2.5f, 0x1, true}, 198, kNarrow},
    };
    for (const auto& c : cases)
    {
        OnLedge l = PutOnLedge(c.ledge);
        l.w->pad.Stick(1, 0);
        // Three frames of the move, or up to the frame of a handover.
        for (int i = 0, moving = 0; i < 60 && moving < 3 && Slot2(*l.w) == kNarrow; ++i)
        {
            l.Step();
            if (l.Action() == 200 || l.Action() == 198) ++moving;
        }
        EXPECT_EQ(l.Action(), c.action) << c.name;
        EXPECT_EQ(Slot2(*l.w), c.slot2) << c.name;
        if (c.slot2 != kNarrowLedgeGround) continue;
        Vars v = l.V();
        EXPECT_EQ(v.Get(mi_BhvState), 3) << c.name;
        EXPECT_EQ(v.Get(mi_BhvSubState), 1031) << c.name;
        EXPECT_EQ(v.Get(mi_Gait), 1) << c.name;
        EXPECT_NEAR(v.Get(mv_Facing).x, -1.0f, 1e-5f) << c.name << ": facing along the step";
    }
}

TEST(HeroNarrowLedge, TheJumpGoesUpToAHangPointHopsOrWithTheStickBackJumpsBackwards)
{
    const struct
    {
        const char* name;
        bool hangAbove;
        float stickY;  ///< 1 along the sight, -1 against it
        int32_t action;
        uint32_t slot2;
    } cases[] = {
        {"a hang point above: up to it", true, 0, 121, kNarrowLedgeTakeOff},
        {"no hang point: a hop", false, 0, 206, kHop},
        {"the stick back under a hang point: backwards", true, -1, 218, kNarrowLedgeAir},
        {"the stick back: backwards", false, -1, 218, kNarrowLedgeAir},
    };
    for (const auto& c : cases)
    {
        Ledge ledge;
        ledge.hangAbove = c.hangAbove;
        OnLedge l = PutOnLedge(ledge);
        l.Step(2);
        if (c.stickY) l.w->pad.Stick(0, c.stickY);
        l.Step(2);
        l.w->pad.Button(kJump, true);
        l.Step();
        EXPECT_EQ(l.Action(), c.action) << c.name;
        EXPECT_EQ(Slot2(*l.w), c.slot2) << c.name;
        Vars v = l.V();
        if (c.action == 218)
        {
            EXPECT_EQ(v.Get(mi_BhvState), 4) << c.name;
            EXPECT_EQ(v.Get(mi_BhvSubState), 1043) << c.name;
        }
        if (c.action == 121)
        {
            const MATH_tdst_Vector t = v.Get(mv_JumpTarget), off = v.Get(mv_HangOffset), n = v.Get(mv_HangNormal);
            EXPECT_NEAR(t.y, -0.5f - off.y * n.y, 1e-4f) << c.name << ": the hands' offset back from the edge";
            EXPECT_NEAR(t.z, 2.6f - off.z, 1e-4f) << c.name;
            EXPECT_EQ(v.Get(mb_HangJump), 1) << c.name;
        }
    }
}

TEST(HeroNarrowLedge, TheAttackAndTheDropButtonHandOver)
{
    {
        OnLedge l = PutOnLedge({});
        l.Step(2);
        l.w->pad.Button(kAttack, true);
        l.Step();
        EXPECT_EQ(l.Action(), 209) << "from the rest of item flag 8";
        EXPECT_EQ(Slot2(*l.w), kAttackPose);
        Vars v = l.V();
        EXPECT_EQ(v.Get(mi_LedgeAttackPose), 8);
        EXPECT_EQ(v.Get(mi_BhvSubState), 1082);
        EXPECT_EQ(v.Get(mb_SwordDrawn), 1);
    }
    {
        // The drop lowers the hero to hang from the ledge (4 m of drop).
        OnLedge l = PutOnLedge({});
        l.Step(2);
        l.w->pad.Button(kDrop, true);
        l.Step();
        EXPECT_EQ(Slot2(*l.w), kNarrowLedgeOrient);
        Vars v = l.V();
        EXPECT_EQ(v.Get(mai_TransStartAction[0]), 201);
        EXPECT_EQ(v.Get(mafn_TransNext[0]), AI_ResolveKey('\'', kHang));
        EXPECT_EQ(v.Get(mi_BhvState), 7);
    }
}
}  // namespace narrowledgetest

namespace narrowledgetest
{
/// The pad's stick for a turn of the hero (0 along its sight, positive to
/// its right) while the camera looks where the hero looks (-y).
void Push(HeroWorld& w, float angle)
{
    w.pad.Stick(std::sin(angle), std::cos(angle));
}

TEST(HeroNarrowLedge, TheStickPulledBackStepsOntoABeamEndingBesideTheHero)
{
    // A beam piece runs from the hero's spot on the ledge (x = 1) back
    // toward the wall (+y) unless said otherwise; the stick turns the hero.
    constexpr float kX = 1.0f;
    const struct
    {
        const char* name;
        uint32_t flags;      ///< the piece's flags (0: no piece)
        float startY;        ///< where the piece starts, behind the hero
        float angle;         ///< the stick's turn from the hero's sight
        bool steps;
    } cases[] = {
        {"straight back onto a beam", 0x400, 0.0f, 3.141593f, true},
        {"back and a little left onto a beam of the other flag", 0x80000, 0.0f, -2.5f, true},
        {"back 135 degrees: not yet", 0x400, 0.0f, 2.30f, false},
        {"back onto a piece of ledge flags: no beam", 0x2, 0.0f, 3.141593f, false},
        {"a beam starting 0.35 m behind: out of reach", 0x400, 0.35f, 3.141593f, false},
        {"no piece", 0, 0.0f, 3.141593f, false},
    };
    for (const auto& c : cases)
    {
        Ledge ledge{kX};
        if (c.flags) ledge.piece = Segment({kX, c.startY, 0}, {kX, 3, 0}, c.flags, {1, 0, 0});
        OnLedge l = PutOnLedge(ledge);
        l.Step(2);
        Push(*l.w, c.angle);
        l.Step(4);
        Vars v = l.V();
        if (!c.steps)
        {
            EXPECT_EQ(Slot2(*l.w), kNarrow) << c.name;
            continue;
        }
        EXPECT_EQ(Slot2(*l.w), kNarrowLedgeOrient) << c.name;
        EXPECT_EQ(v.Get(mai_TransStartAction[0]), 329) << c.name;
        EXPECT_EQ(v.Get(mafn_TransNext[0]), AI_ResolveKey('\'', 0x057cca46u)) << c.name << ": on to the beam walk";
        const MATH_tdst_Vector to = v.Get(mav_TransPos[0]);
        EXPECT_NEAR(to.x, kX, 0.05f) << c.name;
        EXPECT_NEAR(to.y, c.startY + 0.5f, 0.05f) << c.name << ": half a metre along the beam";
        EXPECT_EQ(v.Get(mi_BhvState), 15) << c.name;
        EXPECT_EQ(v.Get(mi_BhvSubState), 1501) << c.name;
    }
}

TEST(HeroNarrowLedge, TheLatchedStickHoldsTheWayWhileTheCameraTurnsUntilTheStickTurnsTenDegrees)
{
    constexpr float kRight = 1.570796f;
    OnLedge l = PutOnLedge({2.5f});
    Push(*l.w, kRight);
    ASSERT_EQ(l.StepUntil(200, 200), 200) << "moving right (-x)";
    Vars v = l.V();
    // The camera swings round by a half turn in small steps: the stick's
    // angle to the hero follows it, the way the hero moves does not.
    for (int i = 1; i <= 40; ++i)
    {
        const float a = 3.141593f * float(i) / 40.0f;
        l.camera->Look({-std::sin(a), -std::cos(a), 0}, {0, 0, 1});
        l.Step();
        ASSERT_EQ(l.Action(), 200) << "frame " << i;
    }
    EXPECT_NEAR(v.Get(mf_StickRelAngle), -kRight, 0.05f) << "the stick now points the other way";
    EXPECT_NEAR(v.Get(mf_LatchedStickAngle), kRight, 0.02f);
    // The stick turned by less than 10 degrees keeps the latch.
    Push(*l.w, kRight - 0.12f);
    l.Step(3);
    EXPECT_EQ(l.Action(), 200);
    EXPECT_NEAR(v.Get(mf_LatchedStickAngle), kRight, 0.02f);
    // By more: latched again, now toward the hero's left, through the turn.
    Push(*l.w, kRight - 0.3f);
    l.Step();
    EXPECT_NEAR(v.Get(mf_LatchedStickAngle), v.Get(mf_StickRelAngle), 1e-4f) << "latched again";
    EXPECT_LT(v.Get(mf_LatchedStickAngle), 0.0f);
    EXPECT_EQ(l.StepUntil(194, 199), 194);
}
}  // namespace narrowledgetest
