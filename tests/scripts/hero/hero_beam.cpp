// The beam walk on a kit beam: a plank along y (its line event from y = 3
// to y = -3 at z = 0, on a thin box), the hero put on it by the orient step
// the edge check ends with, looking along -y (the camera's forward).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "ai/AIhandles.h"
#include "ai/AIload.h"
#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFobjorient.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIFtime.h"
#include "engine/OBJects/OBJgameobject.h"
#include "scripts/hero/HeroProcs.h"
#include "scripts/support/HeroWorld.h"
#include "scripts/support/ViewCamera.h"

using namespace hero;
using herotest::HeroWorld;
using herotest::Slot2;
using herotest::ViewCamera;

namespace beamtest
{
using Box = HeroWorld::RoomBox;
using herotest::kNoKey;
constexpr uint32_t kBeamWalk = 0x057cca46u, kBeamGround = 0xbb000013u, kBeamAir = 0xbb000016u;
constexpr uint32_t kHang = 0xbb000019u;
using herotest::kFrame;

contentkit::LineEventElement Line(contentkit::Vec3 a, contentkit::Vec3 b, uint32_t flags)
{
    contentkit::LineEventElement e;
    e.flags = flags;
    e.p0 = a, e.p1 = b;
    e.direction = {1, 0, 0};
    e.size = 0.2f;
    return e;
}

struct Plank
{
    uint32_t flags = 0x400;
    /// Flags of a piece joined at the far end (y = -3) going on to y = -5;
    /// 0: none.
    uint32_t joined = 0;
    float startY = 0.0f;   ///< where the hero is put on the beam
    float offX = 0.0f;     ///< and how far beside it
    bool swordDrawn = false;
};

struct OnBeam
{
    std::unique_ptr<HeroWorld> w;
    std::unique_ptr<ViewCamera> camera;
    Vars V() const { return w->Vars(); }
    int32_t Action() const { return AI_EvalFunc_ACTGetAction_C(w->hero); }
    void Frames(int n)
    {
        for (int i = 0; i < n; ++i) w->Frame(kFrame);
    }
};

/// The world, and the hero stepped onto the beam through the orient step
/// (action 328, then the beam walk with its stand action 323).
OnBeam PutOnBeam(const Plank& p)
{
    contentkit::HeroModel m;
    for (uint32_t key : {kBeamWalk, 0xbb000014u, kBeamAir, 0xbb000028u, kHang, 0x33000dd2u})
        m.functionKeys.push_back(key);
    m.freeRoot = true;
    m.actions.clear();
    for (uint16_t a : {0, 1, 54, 59, 142, 143, 144, 145, 174, 175, 176, 177, 323, 324, 325, 326, 327, 328, 330, 331,
                       333, 336, 337, 338, 339, 341, 523, 524})
        m.actions.push_back({a});
    m.initWords[mb_Active.offset] = 1;
    m.initWords[mb_InputEnabled.offset] = 1;
    m.initWords[mk_FactoryKey.offset] = kNoKey;
    OnBeam r{std::make_unique<HeroWorld>(m), std::make_unique<ViewCamera>()};
    Box plank{{0, 0, 0}, {-0.1f, -3, -0.2f, 0.1f, 3, 0}};
    plank.lineEvents = {Line({0, 3, 0}, {0, -3, 0}, p.flags)};
    if (p.joined) plank.lineEvents.push_back(Line({0, -3, 0}, {0, -5, 0}, p.joined));
    r.w->room = {plank};
    for (uint32_t key : {0xbb0000d9u, 0xbb0000dau, 0xbb0000dcu}) r.w->markers.push_back({key});
    r.w->Load();
    // The first frames run the hero's start-up (which binds the ground movement).
    for (int i = 0; i < 3; ++i) r.w->Frame(kFrame);
    // The start-up puts the sword away; it is drawn as the draw does it.
    if (p.swordDrawn) Kaelor_fn_SnapSword(r.w->hero, 1, 3);
    const MATH_tdst_Vector at{p.offX, p.startY, 0}, sight{0, -1, 0}, up{0, 0, 1};
    AI_EvalFunc_OBJSetPos_C(r.w->hero, &at);
    AI_EvalFunc_OBJSetSight_C(r.w->hero, &sight);
    Kaelor_fn_SetNbBhv_OrientToObjectTransitions(r.w->hero, 1);
    Kaelor_fn_TransitionToBhv_OrientToObject(r.w->hero, 0, &at, &sight, &up, 0.1f, 328, 0,
                                             AI_ResolveKey('\'', kBeamWalk), 323);
    Kaelor_fnv_StartBhv_OrientToObject(r.w->hero, 1, 1);
    for (int i = 0; i < 60 && Slot2(*r.w) != kBeamWalk; ++i) r.w->Frame(kFrame);
    return r;
}

/// Frames until the beam walk hands over (at most n); answers the frames run.
int RunWhileOnBeam(OnBeam& b, int n)
{
    int i = 0;
    for (; i < n && Slot2(*b.w) == kBeamWalk; ++i) b.w->Frame(kFrame);
    return i;
}

TEST(HeroBeamWalk, TheOrientStepPutsTheHeroOnTheBeamStanding)
{
    OnBeam b = PutOnBeam({});
    ASSERT_EQ(Slot2(*b.w), kBeamWalk);
    b.Frames(2);
    EXPECT_EQ(Slot2(*b.w), kBeamWalk);
    EXPECT_EQ(b.Action(), 323);
    MATH_tdst_Vector a, e;
    AI_EvalFunc_OBJGetPos_C(b.w->markers[0].object, &a);
    AI_EvalFunc_OBJGetPos_C(b.w->markers[1].object, &e);
    EXPECT_FLOAT_EQ(a.y, 3.0f) << "the beam's start, oriented along the sight";
    EXPECT_FLOAT_EQ(e.y, -3.0f);
}

TEST(HeroBeamWalk, AStickHeldAcrossForASecondTipsTheHeroOffToHangOnTheOtherSide)
{
    // The stick right turns the hero right (a positive stick angle) and
    // tilts the balance to -1; the drop plays the hang action of that side.
    const struct
    {
        uint32_t flags;
        float stickX;
        int32_t action;
    } cases[] = {{0x400, 1, 143}, {0x400, -1, 142}, {0x80000, 1, 175}, {0x80000, -1, 174}, {0x80400, 1, 175}};
    for (const auto& c : cases)
    {
        Plank p;
        p.flags = c.flags;
        OnBeam b = PutOnBeam(p);
        ASSERT_EQ(Slot2(*b.w), kBeamWalk);
        b.w->pad.Stick(c.stickX, 0);
        b.Frames(2);
        const float start = AI_EvalFunc_TIMEGet_C();
        const int frames = RunWhileOnBeam(b, 120);
        const float held = AI_EvalFunc_TIMEGet_C() - start;
        b.w->pad.Release();
        EXPECT_GT(held, 0.95f) << c.flags << " " << c.stickX;
        EXPECT_LT(held, 1.1f) << c.flags << " " << c.stickX << " after " << frames << " frames";
        Vars v = b.V();
        EXPECT_EQ(v.Get(mi_BhvState), 7);
        EXPECT_EQ(v.Get(mi_BhvSubState), 1073);
        EXPECT_EQ(std::fabs(v.Get(mf_Balance)), 1.0f);
        EXPECT_EQ(v.Get(mf_Balance) < 0, c.stickX > 0) << c.flags << " " << c.stickX;
        EXPECT_EQ(v.Get(mai_TransStartAction[0]), c.action) << std::hex << c.flags << " " << c.stickX;
        const MATH_tdst_Vector at = v.Get(mav_TransPos[0]);
        EXPECT_NEAR(at.x, 0.0f, 1e-5f);
        EXPECT_NEAR(at.z, 0.0f, 1e-5f) << "hung from the beam's line";
        EXPECT_EQ(v.Get(mafn_TransNext[0]), AI_ResolveKey('\'', kHang));
    }
}

TEST(HeroBeamWalk, ACentredStickSwaysWithinHalfAndNeverDrops)
{
    OnBeam b = PutOnBeam({});
    ASSERT_EQ(Slot2(*b.w), kBeamWalk);
    std::vector<float> changes;
    float lastSwayTime = b.V().Get(mf_SwayTime), most = 0.0f;
    for (int i = 0; i < 900; ++i)
    {
        b.w->Frame(kFrame);
        ASSERT_EQ(Slot2(*b.w), kBeamWalk) << "frame " << i;
        Vars v = b.V();
        most = std::max(most, std::fabs(v.Get(mf_Balance)));
        ASSERT_LE(std::fabs(v.Get(mf_SwayTarget)), 0.5f);
        if (v.Get(mf_SwayTime) != lastSwayTime)
        {
            changes.push_back(v.Get(mf_SwayTime) - lastSwayTime);
            lastSwayTime = v.Get(mf_SwayTime);
            const float period = v.Get(mf_SwayPeriod);
            EXPECT_GE(period, 0.2f);
            EXPECT_LE(period, 1.5f);
        }
    }
    EXPECT_LE(most, 0.5f);
    EXPECT_GT(most, 0.0f) << "the hero sways";
    ASSERT_GE(changes.size(), 7u) << "15 s with a new target at most every 1.5 s";
    for (size_t k = 1; k < changes.size(); ++k)
    {
        EXPECT_GE(changes[k], 0.2f - 1e-4f) << k;
        EXPECT_LE(changes[k], 1.5f + kFrame + 1e-4f) << k;
    }
}

TEST(HeroBeamWalk, TheDropButtonWithTheSwordDrawnOnlySheathesItTheSecondPressDrops)
{
    for (uint32_t flags : {0x400u, 0x80000u})
    {
        Plank p;
        p.flags = flags;
        p.swordDrawn = true;
        OnBeam b = PutOnBeam(p);
        ASSERT_EQ(Slot2(*b.w), kBeamWalk);
        ASSERT_EQ(b.V().Get(mb_SwordDrawn), 1);
        b.Frames(2);
        EXPECT_EQ(b.Action(), 339) << "standing with the sword";
        b.w->pad.Button(1, true);
        b.Frames(1);
        b.w->pad.Release();
        b.Frames(1);
        EXPECT_EQ(Slot2(*b.w), kBeamWalk) << "the first press";
        EXPECT_EQ(b.V().Get(mb_SwordDrawn), 0);
        b.w->pad.Button(1, true);
        b.Frames(1);
        b.w->pad.Release();
        Vars v = b.V();
        EXPECT_EQ(v.Get(mi_BhvState), 7) << "the second press";
        EXPECT_EQ(v.Get(mi_BhvSubState), 1073);
        // A centred stick's angle is 0: the positive side's pressed drop.
        EXPECT_EQ(v.Get(mai_TransStartAction[0]), flags == 0x400 ? 145 : 177);
    }
}

TEST(HeroBeamWalk, TheEndOfABeamKeepsTheHeroStandingUnlessGroundOrALedgeJoinsIt)
{
    const struct
    {
        const char* name;
        uint32_t joined;
        uint32_t slot2;
        int32_t action, state;
    } cases[] = {
        {"nothing joined", 0, kBeamWalk, 323, -1},
        {"ground joined", 0x1, kBeamGround, 330, 3},
        {"a narrow ledge joined", 0x2, 0xbb000014u, -1, 8},
    };
    for (const auto& c : cases)
    {
        Plank p;
        p.joined = c.joined;
        p.startY = -2.7f;
        OnBeam b = PutOnBeam(p);
        ASSERT_EQ(Slot2(*b.w), kBeamWalk) << c.name;
        b.w->pad.Stick(0, 1);
        RunWhileOnBeam(b, 30);
        b.w->pad.Release();
        EXPECT_EQ(Slot2(*b.w), c.slot2) << c.name;
        if (c.action >= 0)
        {
            EXPECT_EQ(b.Action(), c.action) << c.name;
        }
        if (c.state >= 0)
        {
            EXPECT_EQ(b.V().Get(mi_BhvState), c.state) << c.name;
        }
    }
}

TEST(HeroBeamWalk, NoLineEventWithinAMetreFallsWithTheFallAction)
{
    for (float off : {0.9f, 1.1f})
    {
        Plank p;
        p.offX = off;
        OnBeam b = PutOnBeam(p);
        ASSERT_EQ(Slot2(*b.w), kBeamWalk) << off;
        b.Frames(1);
        EXPECT_EQ(Slot2(*b.w), off < 1.0f ? kBeamWalk : kBeamAir) << off;
        if (off > 1.0f)
        {
            EXPECT_EQ(AI_EvalFunc_ACTGetAction_C(b.w->hero), 59);
        }
    }
}

TEST(HeroBeamWalk, TheStickAlongTheBeamWalksAndBackTurnsRound)
{
    OnBeam b = PutOnBeam({});
    ASSERT_EQ(Slot2(*b.w), kBeamWalk);
    b.w->pad.Stick(0, 1);
    b.Frames(20);
    EXPECT_EQ(b.Action(), 324);
    EXPECT_GT(b.V().Get(mf_WalkBlend), 0.0f);
    b.w->pad.Stick(0, -1);
    b.Frames(1);
    b.w->pad.Release();
    EXPECT_EQ(b.Action(), 326);
    EXPECT_EQ(b.V().Get(mf_WalkBlend), 0.0f);
}

TEST(HeroBeamWalk, RandomSticksAndButtonsKeepTheHeroOnTheBeamOrOffItsBehaviour)
{
    // Any pad for 600 frames: the hero's values stay numbers and, while the
    // beam walk holds it, it stays within 2 m of the beam's line.
    for (uint32_t seed : {1u, 7u, 42u})
    {
        OnBeam b = PutOnBeam({});
        ASSERT_EQ(Slot2(*b.w), kBeamWalk);
        uint32_t state = seed;
        auto next = [&state] { return (state = state * 1664525u + 1013904223u) >> 8; };
        for (int i = 0; i < 600 && Slot2(*b.w) == kBeamWalk; ++i)
        {
            if (i % 6 == 0)
            {
                b.w->pad.Release();
                b.w->pad.Stick(float(next() % 201) / 100.0f - 1.0f, float(next() % 201) / 100.0f - 1.0f);
                // The drop and jump buttons only: the attack hands over to the
                // beam attack, which this test does not load.
                if (next() % 8 == 0) b.w->pad.Button(1, true);
                if (next() % 16 == 0) b.w->pad.Button(0, true);
            }
            b.w->Frame(kFrame);
            MATH_tdst_Vector p;
            AI_EvalFunc_OBJGetPos_C(b.w->hero, &p);
            Vars v = b.V();
            ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) << seed << " frame " << i;
            ASSERT_TRUE(std::isfinite(v.Get(mf_Balance)) && std::isfinite(v.Get(mf_WalkBlend))) << seed << " " << i;
            const MATH_tdst_Vector move = v.Get(mv_MoveDir);
            ASSERT_TRUE(std::isfinite(move.x) && std::isfinite(move.y)) << seed << " " << i;
            if (Slot2(*b.w) == kBeamWalk)
            {
                ASSERT_LT(std::hypot(p.x, p.z), 2.0f) << seed << " " << i;
            }
        }
        b.w->pad.Release();
    }
}
}  // namespace beamtest
