// The attacks from the beam and the pole, reached as the stances reach
// them. The beam: the hero on a kit beam (a plank along y with its line
// event), put on it by the orient step; the attack button draws the sword
// and hands over to the beam attack, which chains attacks while they are
// pressed and walks on when the stick is pushed or the attacks run out.
// The pole: the hero holding a kit pole after the pole grab; the attack
// button attacks from it, the jump returns to the hold, and a pole that
// becomes one not to be held lets the hero go.

#include <gtest/gtest.h>

#include <memory>

#include "ai/AIhandles.h"
#include "ai/AIload.h"
#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFanim.h"
#include "ai/functions/AIFobjflags.h"
#include "ai/functions/AIFobjhierarchy.h"
#include "ai/functions/AIFobjorient.h"
#include "ai/functions/AIFobjposition.h"
#include "scripts/hero/HeroPending.h"
#include "scripts/hero/HeroProcs.h"
#include "scripts/support/HeroWorld.h"
#include "scripts/support/ViewCamera.h"

using namespace hero;
using herotest::HeroWorld;
using herotest::Slot2;

namespace
{
using herotest::kNoKey;
constexpr uint32_t kBeamWalk = 0x057cca46u, kBeamAttack = 0x33000dd2u;
using herotest::kFrame;

/// The hero standing on a beam 6 m long along y (the camera's forward is
/// -y), the beam's actions in its kit; the attacks 340-343 play once: a
/// strike of 16 frames not to be cut short (item flag 1), then 20 frames of
/// recovery that the next attack or a step may cut.
struct BeamFight
{
    std::unique_ptr<HeroWorld> w;
    std::unique_ptr<herotest::ViewCamera> camera;

    BeamFight()
    {
        contentkit::HeroModel m;
        for (uint32_t key : {kBeamWalk, 0xbb000014u, 0xbb000016u, 0xbb000028u, 0xbb000019u, kBeamAttack})
            m.functionKeys.push_back(key);
        m.freeRoot = true;
        m.actions.clear();
        for (uint16_t a : {0, 1, 54, 59, 323, 324, 325, 326, 327, 328, 330, 331, 333, 336, 337, 338, 339})
            m.actions.push_back({a});
        for (uint16_t a : {340, 341, 342, 343}) m.actions.push_back({a, 16, 1, 0, false, {{20, 0}}});
        m.initWords[mb_Active.offset] = 1;
        m.initWords[mb_InputEnabled.offset] = 1;
        m.initWords[mk_FactoryKey.offset] = kNoKey;
        w = std::make_unique<HeroWorld>(m);
        camera = std::make_unique<herotest::ViewCamera>();
        HeroWorld::RoomBox plank{{0, 0, 0}, {-0.1f, -3, -0.2f, 0.1f, 3, 0}};
        contentkit::LineEventElement line;
        line.flags = 0x400;
        line.p0 = {0, 3, 0}, line.p1 = {0, -3, 0};
        line.direction = {1, 0, 0};
        line.size = 0.2f;
        plank.lineEvents = {line};
        w->room = {plank};
        for (uint32_t key : {0xbb0000d9u, 0xbb0000dau, 0xbb0000dcu}) w->markers.push_back({key});
        w->Load();
        Frames(3);
        const MATH_tdst_Vector at{0, 0, 0}, sight{0, -1, 0}, up{0, 0, 1};
        AI_EvalFunc_OBJSetSight_C(w->hero, &sight);
        Kaelor_fn_SetNbBhv_OrientToObjectTransitions(w->hero, 1);
        Kaelor_fn_TransitionToBhv_OrientToObject(w->hero, 0, &at, &sight, &up, 0.1f, 328, 0,
                                                 AI_ResolveKey('\'', kBeamWalk), 323);
        Kaelor_fnv_StartBhv_OrientToObject(w->hero, 1, 1);
        for (int i = 0; i < 60 && Slot2(*w) != kBeamWalk; ++i) w->Frame(kFrame);
        Frames(2);
    }
    Vars V() const { return w->Vars(); }
    int32_t Action() const { return AI_EvalFunc_ACTGetAction_C(w->hero); }
    void Frames(int n)
    {
        for (int i = 0; i < n; ++i)
        {
            w->Animate();
            w->Frame(kFrame);
        }
    }
    /// The input pressed for one frame and let go before the next.
    void Press(int32_t input)
    {
        w->pad.Button(input, true);
        Frames(1);
        w->pad.Button(input, false);
    }
};

TEST(HeroBeamAttack, TheAttackButtonDrawsTheSwordAndAttacksFromTheBeam)
{
    BeamFight b;
    ASSERT_EQ(Slot2(*b.w), kBeamWalk);
    ASSERT_EQ(b.V().Get(mb_SwordDrawn), 0);
    b.Press(2);
    EXPECT_EQ(Slot2(*b.w), kBeamAttack);
    EXPECT_EQ(b.V().Get(mi_BhvSubState), 1502);
    EXPECT_EQ(b.V().Get(mb_SwordDrawn), 1);
    b.Frames(1);
    EXPECT_EQ(b.Action(), 340) << "the drawing's request served: the attack with the stick at rest";
    EXPECT_EQ(b.V().Get(mb_AttackRequest), 0);
}

TEST(HeroBeamAttack, AStickPushInTheRecoveryOrTheAttacksEndWalksOnAlongTheBeam)
{
    for (const bool push : {true, false})
    {
        BeamFight b;
        b.Press(2);
        b.Frames(2);
        ASSERT_EQ(b.Action(), 340);
        // The stick is not heeded while the strike cannot be cut short.
        if (push) b.w->pad.Stick(0, 1);
        int frames = 2;
        for (; frames < 60 && Slot2(*b.w) == kBeamAttack; ++frames) b.Frames(1);
        EXPECT_EQ(Slot2(*b.w), kBeamWalk) << push;
        EXPECT_EQ(b.V().Get(mi_Action), 339) << push;
        if (push)
        {
            EXPECT_GE(frames, 16) << "not during the strike";
            EXPECT_LE(frames, 18) << "as the recovery begins";
        }
        else EXPECT_GE(frames, 34) << "at the attack's end";
    }
}

// ---------------------------------------------------------------- pole

constexpr uint32_t kPoleHold = 0xbb000024u, kPoleAttack = 0x33000926u, kAir = 0xbb000016u;

/// The hero holding a pole 0.8 m ahead (along +x) after the pole grab from
/// the floor; the pole attack 238 plays once (16 frames not to be cut
/// short), its loop 239 and the chained attack 241.
struct PoleFight
{
    std::unique_ptr<HeroWorld> w;
    std::unique_ptr<herotest::ViewCamera> camera;

    PoleFight()
    {
        contentkit::HeroModel m;
        for (uint32_t k : {kPoleHold, 0xbb000014u, kAir, 0xbb000013u, 0xbb000028u, kPoleAttack, 0x33000bb9u})
            m.functionKeys.push_back(k);
        m.freeRoot = true;
        m.actions.clear();
        for (uint16_t a : {0, 1, 3, 59, 226, 228, 229, 230, 231, 232, 233, 234, 235, 237, 248, 249})
            m.actions.push_back({a, 30});
        m.actions.push_back({238, 16, 1, 0, false});
        m.actions.push_back({239, 30});
        m.actions.push_back({241, 16, 1, 0, false});
        m.initWords[mb_Active.offset] = 1;
        m.initWords[mb_InputEnabled.offset] = 1;
        m.initWords[mk_FactoryKey.offset] = kNoKey;
        w = std::make_unique<HeroWorld>(m);
        camera = std::make_unique<herotest::ViewCamera>();
        HeroWorld::RoomBox pole{{0.8f, 0, 0}, {-0.05f, -0.05f, 0, 0.05f, 0.05f, 4}};
        contentkit::LineEventElement e;
        e.flags = 0x20;
        e.p0 = {0, 0, 4}, e.p1 = {0, 0, 0};
        e.size = 0.2f;
        pole.lineEvents = {e};
        w->room = {pole, HeroWorld::Floor()};
        w->markers.push_back({0xbb0000ddu});
        w->markers.push_back({0x2e004f22u});
        w->Load();
        w->Frame();
        w->Frame(0.6f);
        const MATH_tdst_Vector at{0, 0, 0}, sight{1, 0, 0};
        AI_EvalFunc_OBJSetPos_C(w->hero, &at);
        AI_EvalFunc_OBJSetSight_C(w->hero, &sight);
        int32_t out = 0;
        Kaelor_fn_CheckPoleGrab(w->hero, &out, -2);
        EXPECT_EQ(out, 1);
        for (int i = 0; i < 120 && Slot2(*w) != kPoleHold; ++i) w->Frame(kFrame);
        Frames(2);
    }
    OBJ_tdst_GameObject* Pole() const { return w->room[0].object; }
    int32_t Action() const { return AI_EvalFunc_ACTGetAction_C(w->hero); }
    void Frames(int n)
    {
        for (int i = 0; i < n; ++i)
        {
            w->Animate();
            w->Frame(kFrame);
        }
    }
    void Press(int32_t input)
    {
        w->pad.Button(input, true);
        Frames(1);
        w->pad.Button(input, false);
    }
};

TEST(HeroPoleAttack, TheAttackFromThePoleChainsAndTheJumpReturnsToTheHold)
{
    PoleFight p;
    ASSERT_EQ(Slot2(*p.w), kPoleHold);
    p.Press(2);
    p.Frames(1);
    ASSERT_EQ(Slot2(*p.w), kPoleAttack);
    EXPECT_EQ(p.Action(), 238);
    // Pressed again late in the strike: the next attack as soon as it may.
    p.Frames(10);
    p.Press(2);
    for (int i = 0; i < 10 && p.Action() == 238; ++i) p.Frames(1);
    EXPECT_EQ(p.Action(), 241) << "the pole's next attack";
    for (int i = 0; i < 30 && p.Action() == 241; ++i) p.Frames(1);
    EXPECT_EQ(p.Action(), 239) << "the attack over: its loop";
    EXPECT_EQ(Slot2(*p.w), kPoleAttack);
    p.Press(0);
    EXPECT_EQ(Slot2(*p.w), kPoleHold);
    EXPECT_EQ(p.Action(), 228);
    EXPECT_EQ(p.w->Vars().Get(mb_SwordDrawn), 0);
}

TEST(HeroPoleAttack, APoleThatMayNoLongerBeHeldLetsTheAttackingHeroGo)
{
    PoleFight p;
    p.Press(2);
    p.Frames(1);
    ASSERT_EQ(Slot2(*p.w), kPoleAttack);
    AI_EvalFunc_OBJSetDesignFlags_C(p.Pole(), 8, 0);
    p.Frames(1);
    EXPECT_NE(Slot2(*p.w), kPoleAttack);
    EXPECT_EQ(AI_EvalFunc_OBJGetFatherOrNull_C(p.w->hero), nullptr);
}
}  // namespace
