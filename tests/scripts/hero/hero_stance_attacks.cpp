// The attacks from the beam and the pole, reached as the stances reach
// them. The beam: the hero on a kit beam (a plank along y with its line
// event), put on it by the orient step; the attack button draws the sword
// and hands over to the beam attack, which chains attacks while they are
// pressed and walks on when the stick is pushed or the attacks run out.
// The pole: the hero holding a kit pole after the pole grab; the attack
// button attacks from it, the jump returns to the hold, and a pole that
// becomes one not to be held lets the hero go. The hang: the hero caught on
// a kit edge after a jump; the attacks chain and only a sideways stick, the
// let-go or the jump return to the hang. The attack pose: the hero on a kit
// narrow ledge; the pose's attack 212 chains and leaving it puts the sword
// away. A tap of the attack input holds for half a second, so a next press
// comes after that.

#include <gtest/gtest.h>

#include <memory>

#include "ai/AIhandles.h"
#include "ai/AIload.h"
#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFanim.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjflags.h"
#include "ai/functions/AIFobjhierarchy.h"
#include "ai/functions/AIFobjorient.h"
#include "ai/functions/AIFobjposition.h"
#include "scripts/hero/HeroProcs.h"
#include "scripts/support/HeroStage.h"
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

/// A stance fight: the stage and a camera in view 0 (the stick is read
/// through it).
struct StanceFight : herotest::HeroStage
{
    std::unique_ptr<herotest::ViewCamera> camera;
};

/// The hero standing on a beam 6 m long along y (the camera's forward is
/// -y), the beam's actions in its kit; the attacks 340-343 play once: a
/// strike of 16 frames not to be cut short (item flag 1), then 20 frames of
/// recovery that the next attack or a step may cut.
struct BeamFight : StanceFight
{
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

TEST(HeroBeamAttack, APressInTheRecoveryRestartsTheAttackOfTheStickSector)
{
    // The stick as the camera (and the hero) look along -y: up is ahead.
    struct Case
    {
        float x, y;
        int32_t sector, action;
    };
    for (const Case c : {Case{0, 0, 0, 340}, Case{0, 1, 1, 340}, Case{0, -1, 2, 341}, Case{-1, 0, 3, 342},
                         Case{1, 0, 4, 343}})
    {
        BeamFight b;
        b.Press(2);
        b.Frames(1);
        ASSERT_EQ(b.Action(), 340);
        // The attack input holds for half a second after a tap: the next
        // press comes after that, in the first attack's recovery.
        b.Frames(31);
        ASSERT_EQ(b.Action(), 340);
        ASSERT_EQ(AI_EvalFunc_ACTGetActionItem_C(b.w->hero), 1) << "in the recovery";
        b.w->pad.Stick(c.x, c.y);
        b.Press(2);
        EXPECT_EQ(b.V().Get(mi_StickSector), c.sector) << c.x << "," << c.y;
        EXPECT_EQ(b.Action(), c.action) << c.sector;
        EXPECT_EQ(AI_EvalFunc_ACTGetActionItem_C(b.w->hero), 0) << c.sector << ": the attack from its start";
        EXPECT_LT(AI_EvalFunc_ANIGetFrame_C(b.w->hero, 0), 2.0f) << c.sector;
        EXPECT_EQ(Slot2(*b.w), kBeamAttack) << c.sector << ": the press wins over the pushed stick";
    }
}

// ---------------------------------------------------------------- pole

constexpr uint32_t kPoleHold = 0xbb000024u, kPoleAttack = 0x33000926u, kStanceAttacksAir = 0xbb000016u;

/// The hero holding a pole 0.8 m ahead (along +x) after the pole grab from
/// the floor; the pole attack 238 plays once (16 frames not to be cut
/// short), its loop 239 and the chained attack 241.
struct PoleFight : StanceFight
{
    PoleFight()
    {
        contentkit::HeroModel m;
        for (uint32_t k : {kPoleHold, 0xbb000014u, kStanceAttacksAir, 0xbb000013u, 0xbb000028u, kPoleAttack, 0x33000bb9u})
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

// ---------------------------------------------------------------- hang

constexpr uint32_t kHang = 0xbb000019u, kHangAttack = 0x33000d26u, kStanceAttacksTakeOff = 0xbb000028u;
/// The hang actions of hang type 1: the idle, the first attack, its repeat,
/// the attacks' idle and the way back to the idle.
constexpr int32_t kHangIdle = 123, kHangStrike = 138, kHangRepeat = 140, kHangAttackIdle = 139, kHangReturn = 141;

/// The hero hanging from the near top edge of a block 1 m ahead (3 m up),
/// caught there after the jump from the floor; the hang attacks are a
/// strike of 12 frames not to be cut short and 30 frames of recovery.
struct HangFight : StanceFight
{
    HangFight()
    {
        w = std::make_unique<HeroWorld>();
        for (uint32_t key : {kStanceAttacksAir, kStanceAttacksTakeOff, kHang, 0xbb000014u, 0x057ccadbu, kHangAttack})
            w->model.functionKeys.push_back(key);
        w->model.freeRoot = true;
        for (uint16_t a : {48, 54, 69, 70, 121, 150, 146, 147, 371}) w->model.actions.push_back({a, 6, 0, 0, false});
        for (uint16_t a : {123, 124, 125, 129, 134, 135, 136, 137, 139}) w->model.actions.push_back({a});
        w->model.actions.push_back({128, 10, 0, 0, false});
        for (uint16_t a : {kHangStrike, kHangRepeat}) w->model.actions.push_back({a, 12, 1, 0, false, {{30, 0}}});
        w->model.actions.push_back({kHangReturn, 6, 0, 0, false});
        w->model.initWords[mb_Active.offset] = 1;
        w->model.initWords[mb_InputEnabled.offset] = 1;
        w->model.initWords[mk_FactoryKey.offset] = kNoKey;
        w->wordObjects.push_back({0xcc00008eu, 0x3d00b005u, {{172, 3}}});  // game state: the abilities
        HeroWorld::RoomBox block{{0, -1, 0}, {-2, -2, 0, 2, 0, 3}};
        block.lineEvents.push_back(herotest::Segment({-2, 0, 3}, {2, 0, 3}, 0x1, {0, 1, 0}));
        w->room = {HeroWorld::Floor(), block};
        w->Load();
        camera = std::make_unique<herotest::ViewCamera>();
        w->Frame();
        for (int i = 0; i < 20; ++i) Fly();
        w->pad.Button(0, true);
        Fly();
        w->pad.Button(0, false);
        for (int i = 0; i < 240 && Slot2(*w) != kHang; ++i) Fly();
        Frames(2);
    }
    /// A frame of the flight to the edge, with the collision pass (the
    /// hang's frames have none).
    void Fly()
    {
        Frames(1);
        w->Collide();
    }
};

TEST(HeroHangAttack, TheAttacksChainWhilePressedAndIdleWhenTheyRunOut)
{
    HangFight h;
    ASSERT_EQ(Slot2(*h.w), kHang);
    h.Press(2);
    ASSERT_EQ(Slot2(*h.w), kHangAttack);
    EXPECT_EQ(h.Action(), kHangStrike);
    EXPECT_EQ(h.V().Get(mb_SwordDrawn), 1);
    // The hang's request is served once the first strike is past frame 8,
    // though its item may not be cut short.
    const int first = h.While(kHangStrike);
    EXPECT_GE(first, 8);
    EXPECT_LE(first, 10);
    EXPECT_EQ(h.Action(), kHangRepeat);
    EXPECT_EQ(h.V().Get(mb_AttackRequest), 0);
    // Pressed in the repeat's recovery once the attack input's half-second
    // hold after the first tap is over: the repeat again from its start.
    h.Frames(32 - first);
    ASSERT_EQ(h.Action(), kHangRepeat);
    ASSERT_EQ(AI_EvalFunc_ACTGetActionItem_C(h.w->hero), 1) << "in the recovery";
    h.Press(2);
    EXPECT_EQ(h.Action(), kHangRepeat);
    EXPECT_EQ(AI_EvalFunc_ACTGetActionItem_C(h.w->hero), 0) << "restarted";
    // No more presses: the attacks' idle at the end, still attacking.
    h.While(kHangRepeat);
    EXPECT_EQ(h.Action(), kHangAttackIdle);
    EXPECT_EQ(Slot2(*h.w), kHangAttack);
    h.Press(2);
    EXPECT_EQ(h.Action(), kHangRepeat) << "from the idle at once";
}

TEST(HeroHangAttack, OnlyASidewaysStickTheLetGoOrTheJumpReturnsToTheHang)
{
    struct Case
    {
        const char* name;
        float x, y;
        int32_t button;  ///< -1: none
        bool returns;
    };
    for (const Case c : {Case{"stick right", 1, 0, -1, true}, Case{"stick left", -1, 0, -1, true},
                         Case{"stick ahead", 0, 1, -1, false}, Case{"stick back", 0, -1, -1, false},
                         Case{"let go", 0, 0, 1, true}, Case{"jump", 0, 0, 0, true}})
    {
        HangFight h;
        h.Press(2);
        h.While(kHangStrike);
        h.While(kHangRepeat);
        ASSERT_EQ(h.Action(), kHangAttackIdle) << c.name;
        h.w->pad.Stick(c.x, c.y);
        if (c.button >= 0) h.Press(c.button);
        else h.Frames(1);
        EXPECT_EQ(Slot2(*h.w), c.returns ? kHang : kHangAttack) << c.name;
        if (!c.returns) continue;
        EXPECT_EQ(h.Action(), kHangReturn) << c.name << ": blending back through the return";
        EXPECT_EQ(h.V().Get(mb_SwordDrawn), 0) << c.name;
        h.w->pad.Stick(0, 0);
        h.While(kHangReturn);
        EXPECT_EQ(h.Action(), kHangIdle) << c.name << ": the return leads to the idle";
    }
}

// ---------------------------------------------------------------- attack pose

constexpr uint32_t kNarrowLedge = 0x4e000910u, kAttackPose = 0x33000dbeu;

/// The hero on a narrow ledge along x (its back to a wall at y > 0.3),
/// put on it by the edge walk's start; the weapons the setup finds by key.
/// The pose's attack 212 is a strike of 12 frames not to be cut short and
/// 30 frames of recovery; the attack into the pose (209, 210) plays once.
struct PoseFight : StanceFight
{
    PoseFight()
    {
        contentkit::HeroModel m;
        for (uint32_t key : {kNarrowLedge, 0xbb000014u, kStanceAttacksAir, kStanceAttacksTakeOff, 0x330007ecu, kAttackPose, kHang, kBeamWalk})
            m.functionKeys.push_back(key);
        m.freeRoot = true;
        m.actions = {{0}, {1}, {59}, {121}, {150}, {201}, {206}, {211}, {213}, {218}, {329}};
        for (uint16_t a : {194, 195}) m.actions.push_back({a, 6, 0, 0, false});
        for (uint16_t a : {197, 199}) m.actions.push_back({a, 60, 8});
        for (uint16_t a : {198, 200}) m.actions.push_back({a, 60, 16});
        for (uint16_t a : {202, 203, 204, 205}) m.actions.push_back({a});
        for (uint16_t a : {209, 210}) m.actions.push_back({a, 12, 1, 0, false});
        m.actions.push_back({212, 12, 1, 0, false, {{30, 0}}});
        m.initWords[mb_Active.offset] = 1;
        m.initWords[mb_InputEnabled.offset] = 1;
        m.initWords[mk_FactoryKey.offset] = kNoKey;
        w = std::make_unique<HeroWorld>(m);
        HeroWorld::RoomBox ledge{{0, 0, 0}, {-3, -0.15f, -0.2f, 3, 0.3f, 0}};
        ledge.lineEvents = {herotest::Segment({3, 0, 0}, {-3, 0, 0}, 0x2, {0, 1, 0})};
        w->room = {ledge, {{0, 0, 0}, {-6, 0.3f, -0.2f, 6, 1.3f, 4}}};
        for (uint32_t key : {0xbb0000d9u, 0xbb0000dau, 0xbb0000ddu}) w->markers.push_back({key});
        for (uint32_t key : {0x057cc7ffu, 0x057cc800u, 0x33000a12u}) w->markers.push_back({key});
        w->Load();
        camera = std::make_unique<herotest::ViewCamera>();
        Frames(3);
        const MATH_tdst_Vector at{0, 0, 0}, sight{0, -1, 0};
        AI_EvalFunc_OBJSetPos_C(w->hero, &at);
        AI_EvalFunc_OBJSetSight_C(w->hero, &sight);
        int32_t started = 0;
        Kaelor_fnb_StartEdgeWalk(w->hero, &started);
        EXPECT_EQ(started, 1);
        for (int i = 0; i < 60 && Slot2(*w) != kNarrowLedge; ++i) Frames(1);
        Frames(2);
    }
    /// The attack event opening weapon slot 0's hit window, as the attack's
    /// animation sends it.
    void OpenWindow()
    {
        AI_tdst_Message msg{};
        msg.ul_Sender = AI_ObjectToValue(w->hero);
        msg.l_Id = 2;
        msg.l_Int1 = 213;
        AI_EvalFunc_MSGSend_C(w->hero, &msg);
        Frames(1);
    }
};

TEST(HeroAttackPose, TheAttackFromTheLedgeChains212AndTheAttackButtonWinsOverTheLetGo)
{
    PoseFight p;
    ASSERT_EQ(Slot2(*p.w), kNarrowLedge);
    p.Press({2});
    ASSERT_EQ(Slot2(*p.w), kAttackPose);
    EXPECT_EQ(p.Action(), 209);
    // The ledge's request: the pose's attack as soon as the first one ends.
    EXPECT_GE(p.While(209), 11);
    EXPECT_EQ(p.Action(), 212);
    EXPECT_EQ(p.V().Get(mb_AttackRequest), 0);
    // Over without a press: the pose.
    p.While(212);
    EXPECT_EQ(p.Action(), 211);
    // The attack and the let-go together: the attack again.
    p.Press({2, 1});
    EXPECT_EQ(p.Action(), 212);
    EXPECT_EQ(Slot2(*p.w), kAttackPose);
    EXPECT_EQ(p.V().Get(mb_SwordDrawn), 1);
    // Pressed in the recovery once the attack input's half-second hold
    // after the last tap is over: 212 from its start.
    p.Frames(33);
    ASSERT_EQ(AI_EvalFunc_ACTGetActionItem_C(p.w->hero), 1);
    p.Press({2});
    EXPECT_EQ(p.Action(), 212);
    EXPECT_EQ(AI_EvalFunc_ACTGetActionItem_C(p.w->hero), 0);
}

TEST(HeroAttackPose, LeavingThePosePutsTheSwordAwayAndSwitchesItsBladeOff)
{
    struct Case
    {
        const char* name;
        float stick;     ///< sideways while the attack starts: moving (flag 16)
        int32_t button;  ///< the let-go (1) or the jump (0)
        int32_t pose, action;
    };
    for (const Case c : {Case{"at rest, let go", 0, 1, 8, 197}, Case{"moving, jump", 1, 0, 16, 198}})
    {
        PoseFight p;
        if (c.stick != 0.0f)
        {
            p.w->pad.Stick(c.stick, 0);
            for (int i = 0; i < 60 && p.Action() != 200; ++i) p.Frames(1);
            ASSERT_EQ(p.Action(), 200) << c.name;
        }
        p.Press({2});
        p.w->pad.Stick(0, 0);
        ASSERT_EQ(Slot2(*p.w), kAttackPose) << c.name;
        EXPECT_EQ(p.V().Get(mi_LedgeAttackPose), c.pose) << c.name;
        p.While(p.Action());
        ASSERT_EQ(p.Action(), 212) << c.name;
        p.OpenWindow();
        ASSERT_EQ(p.V().Get(mab_WeaponActive[0]), 1) << c.name << ": the blade strikes";
        p.While(212);
        ASSERT_EQ(p.Action(), 211) << c.name;
        p.Press({c.button});
        EXPECT_EQ(Slot2(*p.w), kNarrowLedge) << c.name;
        EXPECT_EQ(p.V().Get(mab_WeaponActive[0]), 0) << c.name;
        EXPECT_EQ(p.V().Get(mb_SwordDrawn), 0) << c.name;
        EXPECT_EQ(p.V().Get(mi_BhvSubState), 1081) << c.name;
        EXPECT_EQ(p.V().Get(mi_Gait), c.action) << c.name;
        EXPECT_EQ(AI_EvalFunc_ACTGetTargetAction_C(p.w->hero) == 65535 ? p.Action()
                                                                       : AI_EvalFunc_ACTGetTargetAction_C(p.w->hero),
                  c.action)
            << c.name;
    }
}
}  // namespace
