// The ledge hang: the hero is handed to it by an orient step (as the
// catches that lead there end), then hangs and climbs with the kit's climb
// actions, each of one or more items that wait for their end (item flag 1).

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "ai/AIhandles.h"
#include "ai/AIload.h"
#include "ai/functions/AIFaction.h"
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

namespace ledgehangtest
{
using herotest::kNoKey;
constexpr uint32_t kLedgeHang = 0x057cc9cbu, kHang = 0xbb000019u, kLedgeHangAir = 0xbb000016u;
using herotest::kFrame;
constexpr int32_t kJump = 0, kClimb = 3;

/// One frame with its animation step first.
void Step(HeroWorld& w)
{
    w.Animate();
    w.Frame(kFrame);
}

struct Hanging
{
    std::unique_ptr<HeroWorld> w;
    std::unique_ptr<ViewCamera> camera;
    Vars V() const { return w->Vars(); }
    int32_t Action() const { return AI_EvalFunc_ACTGetAction_C(w->hero); }
    int32_t Item() const { return AI_EvalFunc_ACTGetActionItem_C(w->hero); }
};

/// The climb kit: every action waits for its end (flag 1) and plays once;
/// 348 has three items, the second of which takes a jump as request 2; 353
/// holds (flag 0x20) for holdFrames before an item that lets go.
contentkit::HeroModel ClimbModel(uint16_t holdFrames)
{
    contentkit::HeroModel m;
    for (uint32_t key : {kLedgeHang, 0xbb000014u, kLedgeHangAir, 0xbb000028u, kHang}) m.functionKeys.push_back(key);
    m.freeRoot = true;
    m.actions = {{0}, {1}, {59}, {356}, {357}};
    for (uint16_t a : {152, 349, 350, 351, 352, 354, 355}) m.actions.push_back({a, 10, 1, 0, false});
    m.actions.push_back({348, 6, 1, 0, false, {{30, 1 | 16}, {30, 1}}});
    m.actions.push_back({353, holdFrames, 1 | 0x20, 0, false, {{60, 1}}});
    m.initWords[mb_Active.offset] = 1;
    m.initWords[mb_InputEnabled.offset] = 1;
    m.initWords[mk_FactoryKey.offset] = kNoKey;
    m.initWords[i_HangJumpRequest.offset] = uint32_t(-1);
    return m;
}

/// The hero handed to the ledge hang with the action first.
Hanging Hang(int32_t first, uint16_t holdFrames = 20)
{
    Hanging h{std::make_unique<HeroWorld>(ClimbModel(holdFrames)), std::make_unique<ViewCamera>()};
    h.w->room = {{{0, 0, -5}, {-1, -1, -0.2f, 1, 1, 0}}};
    h.w->Load();
    for (int i = 0; i < 3; ++i) Step(*h.w);
    const MATH_tdst_Vector at{0, 0, 0}, sight{0, -1, 0}, up{0, 0, 1};
    Kaelor_fn_SetNbBhv_OrientToObjectTransitions(h.w->hero, 1);
    Kaelor_fn_TransitionToBhv_OrientToObject(h.w->hero, 0, &at, &sight, &up, 0.05f, first, 0,
                                             AI_ResolveKey('\'', kLedgeHang), first);
    Kaelor_fnv_StartBhv_OrientToObject(h.w->hero, 1, 1);
    for (int i = 0; i < 30 && Slot2(*h.w) != kLedgeHang; ++i) Step(*h.w);
    return h;
}

/// The actions played over the frames, each once per change.
std::vector<int32_t> Played(Hanging& h, int frames, std::vector<int32_t> seen = {})
{
    for (int i = 0; i < frames; ++i)
    {
        Step(*h.w);
        if (seen.empty() || seen.back() != h.Action()) seen.push_back(h.Action());
    }
    return seen;
}

TEST(HeroLedgeHang, TheClimbButtonStepsUpAndBackDown)
{
    Hanging h = Hang(152);
    ASSERT_EQ(Slot2(*h.w), kLedgeHang);
    h.w->pad.Button(kClimb, true);
    std::vector<int32_t> seen = Played(h, 120, {h.Action()});
    EXPECT_EQ(seen, (std::vector<int32_t>{152, 349, 350, 348})) << "348 repeats while the button stays held";
    h.w->pad.Button(kClimb, false);
    seen = Played(h, 240, {h.Action()});
    EXPECT_EQ(seen, (std::vector<int32_t>{348, 351, 352, 152}));
    EXPECT_EQ(Slot2(*h.w), kLedgeHang);
    EXPECT_EQ(h.V().Get(b_ClimbHeld), 0);
}

TEST(HeroLedgeHang, AJumpInTheSecondItemOf348WaitsForTheThirdAndJumpsWith357)
{
    Hanging h = Hang(348);
    ASSERT_EQ(Slot2(*h.w), kLedgeHang);
    for (int i = 0; i < 30 && h.Item() != 1; ++i) Step(*h.w);
    ASSERT_EQ(h.Item(), 1);
    h.w->pad.Button(kJump, true);
    Step(*h.w);
    h.w->pad.Button(kJump, false);
    EXPECT_EQ(h.V().Get(i_HangJumpRequest), 2);
    int frames = 0;
    for (; frames < 60 && Slot2(*h.w) == kLedgeHang; ++frames)
    {
        ASSERT_EQ(h.Action(), 348);
        ASSERT_LE(h.Item(), 2);
        Step(*h.w);
    }
    EXPECT_GE(frames, 25) << "the jump waited for the item to change";
    EXPECT_EQ(Slot2(*h.w), kLedgeHangAir);
    EXPECT_EQ(h.Action(), 357);
    EXPECT_EQ(h.V().Get(i_HangJumpRequest), -1);
}

TEST(HeroLedgeHang, AJumpPressedDuringAHoldLetsGoOnlyWithinThreeTenthsOfASecond)
{
    // The press falls in the held item (flag 0x20), a few frames after it
    // started; the next item lets go if the press is still young then
    // (20 frames: about 0.25 s after the press, 26: about 0.35 s; the game
    // clock's rounding keeps the cases off the boundary itself).
    const struct
    {
        uint16_t holdFrames;
        bool letsGo;
    } cases[] = {{12, true}, {20, true}, {26, false}, {30, false}};
    for (const auto& c : cases)
    {
        Hanging h = Hang(353, c.holdFrames);
        ASSERT_EQ(Slot2(*h.w), kLedgeHang);
        ASSERT_EQ(h.Item(), 0);
        h.w->pad.Button(kJump, true);
        Step(*h.w);
        h.w->pad.Button(kJump, false);
        const float pressed = AI_EvalFunc_TIMEGet_C();
        ASSERT_EQ(Slot2(*h.w), kLedgeHang) << c.holdFrames;
        float changed = -1.0f;
        for (int i = 0; i < 40 && Slot2(*h.w) == kLedgeHang; ++i)
        {
            Step(*h.w);
            // The hold's end is the frame its next item starts (or the hands let go in it).
            if (changed < 0.0f && (h.Item() == 1 || Slot2(*h.w) != kLedgeHang)) changed = AI_EvalFunc_TIMEGet_C();
        }
        ASSERT_GT(changed, 0.0f) << c.holdFrames;
        EXPECT_EQ(changed - pressed < 0.3f, c.letsGo) << c.holdFrames << ": " << changed - pressed;
        EXPECT_EQ(Slot2(*h.w) == kLedgeHangAir, c.letsGo) << c.holdFrames;
        if (c.letsGo)
        {
            EXPECT_EQ(h.Action(), 59) << c.holdFrames;
        }
    }
}

TEST(HeroLedgeHang, TheStickAcrossTurnsToTheSideHangAndBackTurnsRound)
{
    // The hero looks along -y, as the camera does: the stick right lies a
    // quarter turn off the sight, the stick back a half turn.
    const struct
    {
        float x, y;
        uint32_t track;
        std::vector<int32_t> seen;
    } cases[] = {{1, 0, kHang, {152}},
                 {-1, 0, kHang, {152}},
                 {0, -1, kLedgeHang, {152, 354, 152, 354}},
                 {0.1f, 0.1f, kLedgeHang, {152}}};
    for (const auto& c : cases)
    {
        Hanging h = Hang(152);
        ASSERT_EQ(Slot2(*h.w), kLedgeHang);
        h.w->pad.Stick(c.x, c.y);
        // Up to the handover: this room has no edge at the hands, so the hang
        // that takes over lets go at its first frame.
        std::vector<int32_t> seen{h.Action()};
        for (int i = 0; i < 35 && Slot2(*h.w) == kLedgeHang; ++i)
        {
            Step(*h.w);
            if (seen.back() != h.Action()) seen.push_back(h.Action());
        }
        EXPECT_EQ(Slot2(*h.w), c.track) << c.x << " " << c.y;
        EXPECT_EQ(seen, c.seen) << c.x << " " << c.y;
        if (c.track == kHang)
        {
            EXPECT_EQ(h.V().Get(mi_BhvState), 7);
            EXPECT_EQ(h.V().Get(mi_BhvSubState), 1073);
        }
        h.w->pad.Release();
    }
}
}  // namespace ledgehangtest

