// The climb-over: the hero lowers himself to hang from a thin edge (flags
// 0x1000), and the climb button takes him into the climb-over; the
// pad then drives the climb steps. The swing pole's release is shown on a
// pole object of the pole's model.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <memory>

#include "ai/AIhandles.h"
#include "ai/AIstack.h"
#include "ai/AIstruct.h"
#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFobjorient.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIFtime.h"
#include "engine/Sound/SNDinterface.h"
#include "scripts/hero/HeroGround.h"
#include "scripts/hero/HeroProcs.h"
#include "scripts/support/HeroWorld.h"
#include "scripts/support/ViewCamera.h"

using namespace hero;
using herotest::HeroWorld;
using herotest::Slot2;
using herotest::ViewCamera;

namespace climbovertest
{
using Box = HeroWorld::RoomBox;
using herotest::kNoKey;
constexpr uint32_t kHang = 0xbb000019u, kClimbOverAir = 0xbb000016u, kClimbOverTakeOff = 0xbb000028u;
constexpr uint32_t kClimbOver = 0x057ccadbu, kWobble = 0x33000f9bu;
constexpr uint32_t kClimbOverGameStateKey = 0xcc00008eu, kGameStateModelKey = 0x3d00b005u, kAbilityOffset = 172;
constexpr uint32_t kPoleKey = 0x3d0f0001u, kSwingPoleModel = 0x33000f88u;
using herotest::kFrame;
constexpr int32_t kJump = 0, kLetGo = 1, kClimb = 5;

// Reads the raw track word and resolves it to the key of the bound function. A null instance or an
// unbound slot gives 0, which equals none of the keys the tests compare with, so a missing binding
// fails an expectation instead of crashing.
uint32_t Slot(AI_tdst_Instance* instance, int slot)
{
    const AI_tdst_Function* f = instance ? AI_ValueToFunction(instance->aul_TrackFunctions[slot]) : nullptr;
    return f ? f->ul_Key : 0;
}

// One scene under test, owning its world and camera. The camera takes view 0 of the world, so it
// is made after the load, and being declared after the world it is destroyed first.
struct Climbing
{
    std::unique_ptr<HeroWorld> w;
    std::unique_ptr<ViewCamera> camera;
    Vars V() const { return w->Vars(); }
    uint32_t Slot2() const { return Slot(w->instance, 2); }
    int32_t Action() const { return AI_EvalFunc_ACTGetAction_C(w->hero); }
    int32_t Item() const { return AI_EvalFunc_ACTGetActionItem_C(w->hero); }
    // The animation runs before the AI pass, so the behaviour already sees the item or action
    // reached in this frame. There is no collision pass here; only Fly has one.
    void Step(int frames = 1)
    {
        for (int i = 0; i < frames; ++i)
        {
            w->Animate();
            w->Frame(kFrame);
        }
    }
    // The frame for the fall: as Step, with a collision pass at the end whose result the next
    // frame's AI can use. HangFromThinEdge calls it until slot 2 holds the hang.
    void Fly()
    {
        w->Animate();
        w->Frame(kFrame);
        w->Collide();
    }
};

/// The hero hanging from a thin edge (flags 0x1000): he starts just past
/// the edge of a platform over a 3.1 m drop and the fall catches the edge
/// behind him.
/// The climb-over's actions wait for their ends (flag 1); 348 has three
/// items of 10 frames, the first of the item flags given. With edgeAhead a
/// step on the platform 2 m beyond the edge, its top edge 0.5 m up. With
/// holdLetGo the let-go button is held from the start of the fall; an edge
/// value not 0 is the thin edge's line-event value.
Climbing HangFromThinEdge(uint8_t firstItemFlags = 1, bool edgeAhead = false, bool holdLetGo = false,
                          uint32_t edgeValue = 0)
{
    Climbing c{std::make_unique<HeroWorld>(), nullptr};
    HeroWorld& w = *c.w;
    // The behaviours are bound by key at run time, so the keys the hero passes through must be in
    // the model before Load.
    for (uint32_t key : {kClimbOverAir, kClimbOverTakeOff, kHang, 0xbb000014u, kClimbOver, 0x33000d26u})
        w.model.functionKeys.push_back(key);
    w.model.freeRoot = true;
    for (uint16_t a : {20, 48, 54, 69, 70, 116, 132, 162, 163, 146, 147, 354, 356, 357})
        w.model.actions.push_back({a, 6, 0, 0, false});
    for (uint16_t a : {115, 152, 153, 154, 157, 158, 180, 181, 359, 362}) w.model.actions.push_back({a, 6, 0, 0, false});
    for (uint16_t a : {349, 350, 351, 352, 353, 355}) w.model.actions.push_back({a, 10, 1, 0, false});
    // The first item comes from the leading fields and the braces add two more, so Item() runs 0,
    // 1, 2. Only item 0 takes the flags of the caller; the others have flag 1 alone.
    w.model.actions.push_back({348, 10, firstItemFlags, 0, false, {{10, 1}, {10, 1}}});
    w.model.initWords[mb_Active.offset] = 1;
    w.model.initWords[mb_InputEnabled.offset] = 1;
    w.model.initWords[mk_FactoryKey.offset] = kNoKey;
    w.wordObjects.push_back({kClimbOverGameStateKey, kGameStateModelKey, {{kAbilityOffset, 3}}});
    Box platform{{0, 0, 0}, {-4, -0.1f, -1.0f, 4, 4, 0}};
    platform.lineEvents.push_back({1, 0x1000, {-4, -0.1f, 0}, {4, -0.1f, 0}, {0, -1, 0}});
    // An edge value of 0 gives an edge without a value, not an edge whose value is 0.
    platform.lineEvents.back().hasValue = edgeValue != 0;
    platform.lineEvents.back().value = edgeValue;
    // The lower floor's top is at z = -3.1. With the edge at z = 0 and the root hanging 2.4 m
    // under it, 0.7 m stays free below the hero.
    w.room = {platform, {{0, 0, -3.1f}, {-4, -8, -0.2f, 4, -0.2f, 0}}};
    if (edgeAhead)
    {
        Box step{{0, 0, 0}, {-4, 2, 0, 4, 4, 0.5f}};
        step.lineEvents.push_back({1, 0x1000, {-4, 2, 0.5f}, {4, 2, 0.5f}, {0, -1, 0}});
        w.room.push_back(step);
    }
    w.Load();
    c.camera = std::make_unique<ViewCamera>();
    // EXPECT and not ASSERT, since the fatal form returns without a value and cannot be used in a
    // function that returns one.
    EXPECT_TRUE(c.camera->InView());
    // 0.35 m out from the edge at y = -0.1 and 0.2 m above it, so the hero falls past the edge
    // instead of landing on the platform.
    const MATH_tdst_Vector start{0, -0.45f, 0.2f};
    AI_EvalFunc_OBJSetPos_C(w.hero, &start);
    // Pressed before the first frame of the fall, so that by the time of the catch the button is
    // an old press.
    if (holdLetGo) w.pad.Button(kLetGo, true);
    // The loop also ends after 240 frames without a catch. Nothing is reported here, which is why
    // the tests assert kHang before anything else.
    for (int i = 0; i < 240 && c.Slot2() != kHang; ++i) c.Fly();
    c.Step(30);
    return c;
}

/// From the hang into the climb-over with the climb button held.
void StartClimb(Climbing& c)
{
    // The button stays down after the call. A test that wants the return to the hang or the drop
    // has to release it itself.
    c.w->pad.Button(kClimb, true);
    c.Step();
}

TEST(HeroClimbOver, TheClimbButtonOnAThinEdgeStartsTheClimbOverAndItsStepsFollow)
{
    Climbing c = HangFromThinEdge();
    ASSERT_EQ(c.Slot2(), kHang);
    ASSERT_EQ(c.V().Get(mi_HangEdgeFlags), 0x1000);
    StartClimb(c);
    ASSERT_EQ(c.Slot2(), kClimbOver);
    EXPECT_EQ(c.Action(), 349);
    EXPECT_EQ(c.V().Get(mi_BhvState), 7);
    EXPECT_EQ(c.V().Get(mi_BhvSubState), 1074);
    EXPECT_EQ(c.V().Get(mb_HoldAction5), 1);
    // Held: 349, 350, then the steps of 348 one after the other.
    int32_t seen[4] = {0, 0, 0, 0};
    int n = 0;
    int32_t last = c.Action();
    // Records changes of action only: 349 is already in last and is not stored, and moving between
    // the items of 348 adds no entry. If fewer changes come within 120 frames, the remaining
    // entries stay 0 and the expectations on them fail.
    for (int i = 0; i < 120 && n < 4; ++i)
    {
        c.Step();
        if (c.Action() != last) seen[n++] = last = c.Action();
    }
    EXPECT_EQ(seen[0], 350);
    EXPECT_EQ(seen[1], 348);
    EXPECT_GE(c.V().Get(mi_ClimbStep), 0);
    EXPECT_EQ(c.Slot2(), kClimbOver);
    const MATH_tdst_Vector p = PosOf(c.w->hero);
    EXPECT_NEAR(p.z, -2.4f, 0.05f) << "the hands stay on the edge";
}

TEST(HeroClimbOver, EachClimbFrameGivesTheEdgesValueToTheHerosSoundParameters)
{
    Climbing c = HangFromThinEdge(1, false, false, 11);
    ASSERT_EQ(c.Slot2(), kHang);
    // Fetched once and read again after the climb frames, so the test relies on the hero keeping
    // the same parameter block.
    const SND_tdst_SoundParam* p = SND_GetSoundParam(c.w->hero);
    ASSERT_NE(p, nullptr) << "the kit hero loads with its sound parameters";
    StartClimb(c);
    ASSERT_EQ(c.Slot2(), kClimbOver);
    // What the hang stored is overwritten; the climb-over's frames store it again.
    SND_SetObjectSoundParam(c.w->hero, 0);
    c.Step(2);
    ASSERT_EQ(c.Slot2(), kClimbOver);
    EXPECT_EQ(p->ul_Last, 11u);
}

TEST(HeroClimbOver, TheStickForwardOnTheThinEdgeStartsTheMoveOver)
{
    // The hero faces the wall (+y); the camera looks along -y: the stick
    // down points ahead of the hero.
    Climbing c = HangFromThinEdge();
    ASSERT_EQ(c.Slot2(), kHang);
    c.w->pad.Stick(0, -1);
    c.Step(3);
    EXPECT_EQ(c.Action(), 354);
}

TEST(HeroClimbOver, ALetGoButtonHeldBeforeTheCatchDoesNotDropFromTheThinEdge)
{
    Climbing c = HangFromThinEdge(1, false, true);
    ASSERT_EQ(c.Slot2(), kHang);
    c.Step(30);
    EXPECT_EQ(c.Slot2(), kHang) << "only a fresh press lets go of this edge";
    // The release needs a frame of its own. Without the Step in between, the input would never be
    // read as up and the second press would not count as fresh.
    c.w->pad.Button(kLetGo, false);
    c.Step();
    c.w->pad.Button(kLetGo, true);
    c.Step();
    EXPECT_EQ(c.Slot2(), kClimbOverAir);
}

TEST(HeroClimbOver, LettingGoOfTheClimbButtonAtAStepsThirdItemReturnsToTheHang)
{
    Climbing c = HangFromThinEdge();
    ASSERT_EQ(c.Slot2(), kHang);
    StartClimb(c);
    ASSERT_EQ(c.Slot2(), kClimbOver);
    // Items count from 0, so 2 is the third. The loop may also run out, hence the two assertions
    // after it.
    for (int i = 0; i < 120 && !(c.Action() == 348 && c.Item() == 2); ++i) c.Step();
    ASSERT_EQ(c.Action(), 348);
    ASSERT_EQ(c.Item(), 2);
    c.w->pad.Button(kClimb, false);
    c.Step();
    EXPECT_EQ(c.Slot2(), kHang);
    // A release during 349 ends in plain 352 instead, as the let-go test below shows.
    EXPECT_EQ(c.Action(), 361) << "352 through the blend-in of a step held on its item";
    EXPECT_EQ(c.V().Get(mi_BhvSubState), 1073);
    EXPECT_EQ(c.V().Get(mi_HangSideDir), 0);
}

TEST(HeroClimbOver, AJumpPressInAFlag4ItemJumpsOffAtTheNextItemUnlessFlag80Cancels)
{
    const struct
    {
        const char* name;
        uint8_t flags;
        uint32_t slot;
    } cases[] = {
        {"flag 4: the jump off at item 1", 1 | 4, kClimbOverAir},
        {"flags 4 and 0x80: cancelled", 1 | 4 | 0x80, kClimbOver},
    };
    for (const auto& k : cases)
    {
        Climbing c = HangFromThinEdge(k.flags);
        ASSERT_EQ(c.Slot2(), kHang) << k.name;
        StartClimb(c);
        for (int i = 0; i < 120 && c.Action() != 348; ++i) c.Step();
        ASSERT_EQ(c.Action(), 348) << k.name;
        ASSERT_EQ(c.Item(), 0) << k.name;
        c.w->pad.Button(kJump, true);
        c.Step();
        c.w->pad.Button(kJump, false);
        // The request is checked in the frame of the press, while the jump itself waits for the
        // next item. Flags 0x05 expect 1 and flags 0x85 expect 0.
        EXPECT_EQ(c.V().Get(mb_JumpOffRequest), k.flags & 0x80 ? 0 : 1) << k.name;
        // Ends when item 0 is over or the behaviour has changed. In the cancelled case it stops at
        // item 1 with the climb-over still bound, which shows that the item passed without a jump.
        for (int i = 0; i < 30 && c.Item() == 0 && c.Slot2() == kClimbOver; ++i) c.Step();
        EXPECT_EQ(c.Slot2(), k.slot) << k.name;
        if (k.slot == kClimbOverAir)
        {
            EXPECT_EQ(c.Action(), 356) << k.name << ": no edge in the rectangle ahead";
        }
    }
}

TEST(HeroClimbOver, TheJumpOffAimsAtAnEdgeAheadWithinFourMetres)
{
    // Flag 4 lets the press in item 0 count, as in the test above; the added step ahead is what
    // turns the expected action from 356 to 357.
    Climbing c = HangFromThinEdge(1 | 4, true);
    ASSERT_EQ(c.Slot2(), kHang);
    StartClimb(c);
    for (int i = 0; i < 120 && c.Action() != 348; ++i) c.Step();
    ASSERT_EQ(c.Action(), 348);
    c.w->pad.Button(kJump, true);
    c.Step();
    c.w->pad.Button(kJump, false);
    for (int i = 0; i < 30 && c.Slot2() == kClimbOver; ++i) c.Step();
    EXPECT_EQ(c.Slot2(), kClimbOverAir);
    EXPECT_EQ(c.Action(), 357) << "the step's edge 2.5 m ahead";
}

TEST(HeroClimbOver, TheStickPulledBackInAFlag20ItemTurnsBack)
{
    // The hero faces the wall (+y); the camera looks along -y, so the stick
    // up points behind the hero.
    Climbing c = HangFromThinEdge(1 | 0x20);
    ASSERT_EQ(c.Slot2(), kHang);
    StartClimb(c);
    for (int i = 0; i < 120 && c.Action() != 348; ++i) c.Step();
    ASSERT_EQ(c.Action(), 348);
    ASSERT_EQ(c.Item(), 0);
    // The climb button is still held from StartClimb, so the change to 355 comes from the stick
    // and not from a release.
    c.w->pad.Stick(0, 1);
    c.Step();
    EXPECT_EQ(c.Action(), 355);
    EXPECT_EQ(c.Slot2(), kClimbOver);
    EXPECT_EQ(c.V().Get(mi_ClimbStep), 0);
    EXPECT_EQ(c.V().Get(mb_CanReturnToHang), 0);
}

TEST(HeroClimbOver, TheLetGoButtonDropsWithTheDropTimeSet)
{
    Climbing c = HangFromThinEdge();
    ASSERT_EQ(c.Slot2(), kHang);
    StartClimb(c);
    c.w->pad.Button(kClimb, false);
    // 349 lasts 10 frames and waits for its end, so 20 frames are enough to see the return.
    for (int i = 0; i < 20 && c.Slot2() == kClimbOver; ++i) c.Step();
    ASSERT_EQ(c.Slot2(), kHang) << "released during 349: back to the hang at its end";
    EXPECT_EQ(c.Action(), 352);
    c.Step(5);
    StartClimb(c);
    ASSERT_EQ(c.Slot2(), kClimbOver);
    c.w->pad.Button(kClimb, false);
    c.w->pad.Button(kLetGo, true);
    c.Step();
    EXPECT_EQ(c.Slot2(), kClimbOver) << "the climb button counts as held until the frame's end";
    // Again a release with its own frame before the fresh press. The second climb is only four
    // frames old at the drop, well inside the 10 frames of 349, so the released climb button has
    // not yet led back to the hang.
    c.w->pad.Button(kLetGo, false);
    c.Step();
    c.w->pad.Button(kLetGo, true);
    c.Step();
    EXPECT_EQ(c.Slot2(), kClimbOverAir);
    EXPECT_NEAR(c.V().Get(mf_DropTime), AI_EvalFunc_TIMEGet_C(), 1e-4f);
}

// ---------------------------------------------------------------- the pole's release

float Word(OBJ_tdst_GameObject* o, uint32_t offset)
{
    // Copies the bytes, as the variable block is raw memory. The offset is not checked and must
    // lie within the object's block.
    float x;
    std::memcpy(&x, AI_InstanceOfObject(o)->puc_Variables + offset, sizeof x);
    return x;
}

TEST(HeroSwingPoleRelease, TheReleaseKeepsTheSightAndRestartsTheWobbleOnTrack2)
{
    HeroWorld w;
    // The starting amplitude 0.25 and phase 2.0 differ from the 1.0 and 0.0 expected afterwards,
    // so a release that wrote nothing would fail.
    HeroWorld::WordObject pole{kPoleKey, kSwingPoleModel,
                               {{4, std::bit_cast<uint32_t>(0.25f)}, {20, std::bit_cast<uint32_t>(2.0f)}}};
    pole.functionKeys = {kWobble};
    w.wordObjects.push_back(pole);
    w.Load();
    OBJ_tdst_GameObject* o = w.Other(kPoleKey);
    ASSERT_NE(o, nullptr);
    // Of unit length (0.36 + 0.64 = 1), so normalising leaves it as it is, and with three
    // different components a mix-up among the words at 8, 12 and 16 would show.
    const MATH_tdst_Vector sight{0.6f, 0.8f, 0}, up{0, 0, 1};
    AI_EvalFunc_OBJSetSightUp_C(o, &sight, &up);
    SwingPole_fnv_Release(o);
    EXPECT_FLOAT_EQ(Word(o, 4), 1.0f) << "amplitude";
    EXPECT_FLOAT_EQ(Word(o, 20), 0.0f) << "phase";
    EXPECT_NEAR(Word(o, 8), 0.6f, 1e-5f);
    EXPECT_NEAR(Word(o, 12), 0.8f, 1e-5f);
    EXPECT_NEAR(Word(o, 16), 0.0f, 1e-5f);
    EXPECT_EQ(Slot(AI_InstanceOfObject(o), 2), kWobble);
}

TEST(HeroSwingPoleRelease, AnObjectWithoutThePolesBlockIsLeftAlone)
{
    HeroWorld w;
    w.wordObjects.push_back({kPoleKey, kSwingPoleModel, {}, nullptr, 4});
    w.Load();
    OBJ_tdst_GameObject* o = w.Other(kPoleKey);
    ASSERT_NE(o, nullptr);
    // The raw track word is kept rather than the key, so any rebinding shows, even where Slot
    // would give 0 both times.
    const uint32_t before = AI_InstanceOfObject(o)->aul_TrackFunctions[2];
    SwingPole_fnv_Release(o);
    // The null object has no expectation of its own: the call only has to return.
    SwingPole_fnv_Release(nullptr);
    EXPECT_EQ(AI_InstanceOfObject(o)->aul_TrackFunctions[2], before);
    EXPECT_EQ(Word(o, 0), 0.0f);
}
}  // namespace climbovertest
