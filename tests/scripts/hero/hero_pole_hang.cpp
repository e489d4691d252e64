// Holding a kit pole: a post at (0.8, 0) whose line event (flags 0x20) runs
// from z = 0 up to z = 4, a floor below; the hero grabs it from the ground
// through the pole grab and its orient step, then the hold runs.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>

#include "ai/AIhandles.h"
#include "ai/AIload.h"
#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFanim.h"
#include "ai/functions/AIFdynrecord.h"
#include "ai/functions/AIFobjcreate.h"
#include "ai/functions/AIFobjhierarchy.h"
#include "ai/functions/AIFobjorient.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIFtime.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/WORld/WORobjects.h"
#include "engine/WORld/WORworld.h"
#include "scripts/hero/HeroProcs.h"
#include "scripts/support/HeroWorld.h"
#include "scripts/support/ViewCamera.h"

using namespace hero;
using herotest::HeroWorld;
using herotest::Slot2;
using herotest::ViewCamera;

namespace polehangtest
{
constexpr uint32_t kPoleTrack = 0xbb000024u, kPoleHangOrient = 0xbb000014u, kPoleHangAir = 0xbb000016u, kPoleHangGround = 0xbb000013u;
constexpr uint32_t kCarrierModel = 0x33000a8du, kJumpOff = 0x33000bb9u;
using herotest::kFrame;

struct PoleSetup
{
    float size = 0.2f;
    uint32_t material = 1;
    bool carrierFloor = false;  ///< the floor is a carrier of the walkable model
    /// The pole grabbed is a copy made during play at the loaded one's place
    /// (the loaded one destroyed first, which switches it off).
    bool madeInPlay = false;
};

struct OnPole
{
    std::unique_ptr<HeroWorld> w;
    std::unique_ptr<ViewCamera> camera;
    Vars V() const { return w->Vars(); }
    int32_t Action() const { return AI_EvalFunc_ACTGetAction_C(w->hero); }
    MATH_tdst_Vector Pos() const
    {
        MATH_tdst_Vector p;
        AI_EvalFunc_OBJGetPos_C(w->hero, &p);
        return p;
    }
    OBJ_tdst_GameObject* copy = nullptr;  ///< the pole made during play, when there is one
    OBJ_tdst_GameObject* Pole() const { return copy ? copy : w->room[0].object; }
};

/// The world, the hero grabbing the pole from the ground (the orient step
/// carrying it there has started).
OnPole StartGrab(const PoleSetup& s = {})
{
    contentkit::HeroModel m;
    for (uint32_t k : {kPoleTrack, kPoleHangOrient, kPoleHangAir, kPoleHangGround, 0xbb000028u, 0x33000926u, kJumpOff}) m.functionKeys.push_back(k);
    m.freeRoot = true;
    m.actions.clear();
    for (uint16_t a : {0, 1, 3, 59, 226, 228, 229, 230, 231, 232, 233, 234, 235, 237, 238, 248, 249})
        m.actions.push_back({a, 30});
    m.initWords[mb_Active.offset] = 1;
    m.initWords[mb_InputEnabled.offset] = 1;
    m.initWords[mk_FactoryKey.offset] = 0xFFFFFFFFu;
    OnPole r{std::make_unique<HeroWorld>(m), std::make_unique<ViewCamera>()};
    HeroWorld::RoomBox pole{{0.8f, 0, 0}, {-0.05f, -0.05f, 0, 0.05f, 0.05f, 4}};
    pole.materialId = s.material;
    contentkit::LineEventElement e;
    e.flags = 0x20;
    e.p0 = {0, 0, 4}, e.p1 = {0, 0, 0};
    e.size = s.size;
    pole.lineEvents = {e};
    HeroWorld::RoomBox floor = HeroWorld::Floor();
    if (s.carrierFloor) floor.modelKey = kCarrierModel;
    r.w->room = {pole, floor};
    r.w->markers.push_back({0xbb0000ddu});
    r.w->markers.push_back({0x2e004f22u});
    r.w->Load();
    r.w->Frame();
    if (s.madeInPlay)
    {
        const MATH_tdst_Vector place{0.8f, 0, 0};
        r.copy = AI_EvalFunc_OBJDuplicate_C(r.w->room[0].object, &place, r.w->room[0].object);
        EXPECT_NE(r.copy, nullptr);
        AI_EvalFunc_OBJ_Destroy_C(r.w->room[0].object);
    }
    r.w->Frame(0.6f);
    const MATH_tdst_Vector at{0, 0, 0}, sight{1, 0, 0};
    AI_EvalFunc_OBJSetPos_C(r.w->hero, &at);
    AI_EvalFunc_OBJSetSight_C(r.w->hero, &sight);
    int32_t out = 0;
    Kaelor_fn_CheckPoleGrab(r.w->hero, &out, -2);
    EXPECT_EQ(out, 1);
    return r;
}

/// Frames until the hold has the slot (at most 120); answers the frames run.
int Enter(OnPole& p, int most = 120)
{
    int n = 0;
    while (n < most && Slot2(*p.w) != kPoleTrack) p.w->Frame(kFrame), ++n;
    return n;
}

OnPole Grab(const PoleSetup& s = {})
{
    OnPole p = StartGrab(s);
    Enter(p);
    EXPECT_EQ(Slot2(*p.w), kPoleTrack);
    return p;
}

TEST(HeroPoleHang, TheHoldIsSizePlusHalfFromTheAxisFacingThePole)
{
    // Sizes outside 0.1 to 0.4 are reported and used as they are.
    for (float size : {0.2f, 0.1f, 0.4f, 0.05f})
    {
        OnPole p = Grab({size});
        for (int i = 0; i < 3; ++i) p.w->Frame(kFrame);
        ASSERT_EQ(Slot2(*p.w), kPoleTrack) << size;
        const MATH_tdst_Vector at = p.Pos();
        EXPECT_NEAR(std::hypot(at.x - 0.8f, at.y), size + 0.5f, 1e-4f) << size;
        EXPECT_NEAR(at.x, 0.8f - (size + 0.5f), 1e-4f) << size;
        MATH_tdst_Vector sight, up;
        AI_EvalFunc_OBJGetSight_C(p.w->hero, &sight);
        AI_EvalFunc_OBJGetUp_C(p.w->hero, &up);
        EXPECT_NEAR(sight.x, 1.0f, 1e-4f) << size;
        EXPECT_NEAR(up.z, 1.0f, 1e-4f) << size;
        EXPECT_FLOAT_EQ(p.V().Get(f_LineSize), size);
        EXPECT_EQ(p.Action(), 228) << "the pole's idle";
    }
}

TEST(HeroPoleHang, TheStickUpClimbsFasterTheFurtherItIsPushed)
{
    const struct
    {
        float y;
        int32_t action;
        float frequency;
    } cases[] = {{0.2f, 228, -1.0f}, {0.6f, 232, 5.0f}, {0.8f, 232, 7.5f}, {1.0f, 232, 15.0f}};
    for (const auto& c : cases)
    {
        OnPole p = Grab();
        p.w->pad.Stick(0, c.y);
        for (int i = 0; i < 3; ++i) p.w->Frame(kFrame);
        EXPECT_EQ(p.Action(), c.action) << c.y;
        if (c.frequency > 0.0f)
        {
            EXPECT_NEAR(AI_EvalFunc_ANIGetFrequency_C(p.w->hero, 0), c.frequency, 0.1f) << c.y;
        }
    }
}

TEST(HeroPoleHang, AJumpPressedLessThanFifteenHundredthsAgoJumpsOff)
{
    OnPole first = StartGrab();
    const int frames = Enter(first);
    ASSERT_GT(frames, 1);
    // The press test counts 0.15 s itself as passed.
    for (float ago : {0.14f, 0.16f})
    {
        // The press lands on the orient step's last frame; the hold's first
        // frame comes that long after.
        OnPole p = StartGrab();
        Enter(p, frames - 1);
        ASSERT_NE(Slot2(*p.w), kPoleTrack);
        p.w->pad.Button(0, true);
        p.w->Frame(kFrame);
        // The press as the game's global object records it (it keeps the
        // time of every press; its stand-in only when asked that frame).
        int32_t seen = 0;
        Kaelor_fnb_WasActionPressedWithin(p.w->hero, &seen, 0, 0, 0.15f);
        ASSERT_EQ(seen, 1);
        p.w->pad.Button(0, false);
        ASSERT_EQ(Slot2(*p.w), kPoleTrack);
        p.w->Frame(ago);
        const bool jumped = ago < 0.15f;
        EXPECT_EQ(p.V().Get(i_State) == 4, jumped) << ago;
        EXPECT_EQ(p.Action() == 249, jumped) << ago;
        EXPECT_EQ(p.V().Get(i_SubState) == 1043, jumped) << ago;
    }
}
TEST(HeroPoleHang, AJumpOffTurnsRoundThePoleThenFalls)
{
    OnPole p = Grab();
    p.w->pad.Button(0, true);
    p.w->Frame(kFrame);
    p.w->pad.Button(0, false);
    ASSERT_EQ(p.Action(), 249);
    p.w->Frame(kFrame);
    ASSERT_EQ(Slot2(*p.w), kJumpOff) << "the turn away from the pole has the slot";
    Vars v = p.V();
    const MATH_tdst_Vector axis = v.Get(mv_TransStartPos);
    const float span = v.Get(af_TransTime[0]), start = v.Get(f_OrientStartTime);
    ASSERT_GT(span, 0.0f);
    int n = 0;
    while (Slot2(*p.w) == kJumpOff && n < 600)
    {
        // Turning, the hero keeps 0.7 from the pole's axis.
        const MATH_tdst_Vector at = p.Pos();
        EXPECT_NEAR(std::hypot(at.x - axis.x, at.y - axis.y), 0.7f, 1e-4f) << n;
        p.w->Frame(kFrame), ++n;
    }
    EXPECT_EQ(Slot2(*p.w), kPoleHangAir) << "then falls";
    EXPECT_GE(AI_EvalFunc_TIMEGet_C() - start, span);
    EXPECT_EQ(AI_EvalFunc_OBJGetFatherOrNull_C(p.w->hero), nullptr);
    // Facing the jump's way at the end.
    MATH_tdst_Vector sight, to = v.Get(av_TransSight);
    AI_EvalFunc_OBJGetSight_C(p.w->hero, &sight);
    const float len = std::hypot(to.x, to.y);
    EXPECT_NEAR(sight.x, to.x / len, 1e-3f);
    EXPECT_NEAR(sight.y, to.y / len, 1e-3f);
}

// The loaded pole is switched off, the one made during play freed (the
// hero's reference to it goes stale): either way the hero lets go and falls.
TEST(HeroPoleHang, ThePoleDestroyedWhileHeldLetsTheHeroFall)
{
    for (bool madeInPlay : {false, true})
    {
        SCOPED_TRACE(madeInPlay ? "made in play" : "loaded");
        PoleSetup s;
        s.madeInPlay = madeInPlay;
        OnPole p = Grab(s);
        p.w->Frame(kFrame);
        ASSERT_EQ(Slot2(*p.w), kPoleTrack);
        const uint32_t held = p.V().Get(gao_InteractObject);
        ASSERT_EQ(p.V().Object(gao_InteractObject), p.Pole()) << "he holds the pole";
        AI_EvalFunc_OBJ_Destroy_C(p.Pole());
        EXPECT_EQ(AI_EvalFunc_OBJIsDestroyedRef_C(held), 1);
        p.w->Frame(kFrame);
        EXPECT_EQ(Slot2(*p.w), kPoleHangAir);
        EXPECT_EQ(p.V().Get(gao_InteractObject), 0u);
        EXPECT_EQ(p.V().Get(gao_HangObject), 0u);
        EXPECT_EQ(AI_EvalFunc_OBJGetFatherOrNull_C(p.w->hero), nullptr);
    }
}

/// The hero on the pole slid down onto the floor (its feet just in it) at
/// the speed, and the frame's collisions reported.
void OntoTheFloor(OnPole& p, float fallSpeed)
{
    const MATH_tdst_Vector at = p.Pos(), low{at.x, at.y, -0.05f}, speed{0, 0, -fallSpeed};
    AI_EvalFunc_OBJSetPos_C(p.w->hero, &low);
    p.w->Collide();
    AI_EvalFunc_DYNSetSpeed_C(p.w->hero, &speed);
    p.w->Frame(kFrame);
}

TEST(HeroPoleHang, ReachingTheFloorLandsFastOnlyAboveEight)
{
    const struct
    {
        float speed;
        int32_t action;
    } cases[] = {{8.0f, 235}, {8.1f, 234}, {2.0f, 235}};
    for (const auto& c : cases)
    {
        OnPole p = Grab();
        OntoTheFloor(p, c.speed);
        EXPECT_EQ(Slot2(*p.w), kPoleHangGround) << c.speed;
        const int32_t plays = p.Action(), next = AI_EvalFunc_ACTGetTargetAction_C(p.w->hero);
        EXPECT_TRUE(plays == c.action || next == c.action) << c.speed << ": " << plays << " then " << next;
        EXPECT_EQ(p.V().Get(gao_HangObject), 0u);
        EXPECT_EQ(p.V().Get(gao_InteractObject), 0u);
    }
}

TEST(HeroPoleHang, StandingOnTheWalkableCarrierKeepsTheHold)
{
    PoleSetup s;
    s.carrierFloor = true;
    OnPole p = Grab(s);
    OntoTheFloor(p, 8.1f);
    EXPECT_EQ(Slot2(*p.w), kPoleTrack);
    EXPECT_EQ(p.Action(), 228) << "the idle";
}

TEST(HeroPoleHang, APoleOfASparkingMaterialSparksAtMostEveryTenthOfASecond)
{
    for (uint32_t material : {33u, 35u, 36u})
    {
        PoleSetup s;
        s.material = material;
        OnPole p = Grab(s);
        p.w->pad.Stick(0, 1);
        p.w->Frame(kFrame);
        const bool sparks = material != 36u;
        EXPECT_EQ(p.V().Get(i_PoleMaterialKind), sparks ? 2 : 1) << material;
        const float first = p.V().Get(f_PoleSparkTime);
        if (!sparks)
        {
            EXPECT_EQ(first, 0.0f);
            continue;
        }
        EXPECT_EQ(first, AI_EvalFunc_TIMEGet_C());
        p.w->Frame(0.05f);
        EXPECT_EQ(p.V().Get(f_PoleSparkTime), first) << "not again within 0.1 s";
        p.w->Frame(0.06f);
        EXPECT_EQ(p.V().Get(f_PoleSparkTime), AI_EvalFunc_TIMEGet_C());
    }
}

TEST(HeroPoleHang, RandomInputKeepsTheHeroOnThePoleOrGone)
{
    std::mt19937 random(53);
    std::uniform_real_distribution<float> axis(-1.0f, 1.0f), chance(0.0f, 1.0f);
    OnPole p = Grab();
    for (int frame = 0; frame < 600; ++frame)
    {
        p.w->pad.Stick(axis(random), axis(random));
        for (int32_t button : {0, 1, 2, 5}) p.w->pad.Button(button, chance(random) < 0.03f);
        p.w->Animate();
        p.w->Frame(kFrame);
        const MATH_tdst_Vector at = p.Pos();
        ASSERT_TRUE(std::isfinite(at.x) && std::isfinite(at.y) && std::isfinite(at.z)) << frame;
        if (Slot2(*p.w) != kPoleTrack) break;
        ASSERT_LE(std::hypot(at.x - 0.8f, at.y), 2.0f) << frame;
        ASSERT_GE(at.z, -2.0f) << frame;
        ASSERT_LE(at.z, 6.0f) << frame;
    }
}
}  // namespace polehangtest
