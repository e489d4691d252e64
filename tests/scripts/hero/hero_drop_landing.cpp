// The landing of a drop and the death watch. The drop landing is bound by an
// orient step as the catches that end in it do; the drop's action has two
// items and lands in the second, halfway through the action (the content's
// landing fraction).

#include <gtest/gtest.h>

#include <bit>
#include <memory>

#include "ai/AIhandles.h"
#include "ai/AIload.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFaction.h"
#include "scripts/hero/HeroProcs.h"
#include "scripts/support/HeroWorld.h"

using namespace hero;
using herotest::HeroWorld;
using herotest::Slot2;

namespace droplandingtest
{
using herotest::kNoKey;
constexpr uint32_t kDropLanding = 0x330008c2u, kDropLandingGround = 0xbb000013u, kDropLandingAir = 0xbb000016u;
using herotest::kFrame;

// Works on the instance directly, so one helper reads the hero's slot and the trap's. A null
// instance and an empty slot both give 0, which no behaviour key used here equals, so loops can
// compare the result without a check of their own.
uint32_t Slot2(const AI_tdst_Instance* instance)
{
    const AI_tdst_Function* f = instance ? AI_ValueToFunction(instance->aul_TrackFunctions[2]) : nullptr;
    return f ? f->ul_Key : 0;
}

// One full tick. The order matters: the animation moves on before the behaviours read it, and the
// collision pass runs last, on the position that the frame left behind.
void Step(HeroWorld& w)
{
    w.Animate();
    w.Frame(kFrame);
    w.Collide();
}

// Returns as soon as the landing behaviour sits in slot 2 but gives up after ten steps, so a
// caller has to assert the slot before relying on it.
std::unique_ptr<HeroWorld> Dropping(int32_t action, bool floor)
{
    contentkit::HeroModel m;
    for (uint32_t key : {kDropLanding, 0xbb000014u, kDropLandingAir, 0xbb000028u}) m.functionKeys.push_back(key);
    m.freeRoot = true;
    m.actions = {{0}, {1}, {59}, {523}, {524}};
    // Only the three drop actions get the extra {20, 1} entry; the landings 410 and 412 are built
    // without it.
    for (uint16_t a : {409, 411, 417}) m.actions.push_back({a, 10, 1, 0, false, {{20, 1}}});
    for (uint16_t a : {410, 412}) m.actions.push_back({a, 10, 1, 0, false});
    m.initWords[mb_Active.offset] = 1;
    m.initWords[mb_InputEnabled.offset] = 1;
    m.initWords[mk_FactoryKey.offset] = kNoKey;
    // Initial words are raw 32-bit values, so a float goes in by its bit pattern; a plain 0.5f
    // would be converted to the integer 0.
    m.initWords[mf_LandFrameFraction.offset] = std::bit_cast<uint32_t>(0.5f);
    auto w = std::make_unique<HeroWorld>(m);
    if (floor) w->room = {{{0, 0, 0}, {-4, -4, -0.2f, 4, 4, 0}}};
    w->Load();
    for (int i = 0; i < 3; ++i) Step(*w);
    const MATH_tdst_Vector at{0, 0, 0}, sight{0, -1, 0}, up{0, 0, 1};
    // The count is set first, then transition 0 is filled with the landing as its next behaviour,
    // and only then is the orient behaviour started on it.
    Kaelor_fn_SetNbBhv_OrientToObjectTransitions(w->hero, 1);
    Kaelor_fn_TransitionToBhv_OrientToObject(w->hero, 0, &at, &sight, &up, 0.02f, action, 0,
                                             AI_ResolveKey('\'', kDropLanding), action);
    Kaelor_fnv_StartBhv_OrientToObject(w->hero, 1, 1);
    // The drop's first part; nothing else in the hero's model sets it.
    w->Vars().Set(mi_BhvSubState, 1801);
    for (int i = 0; i < 10 && Slot2(w->instance) != kDropLanding; ++i) Step(*w);
    return w;
}

TEST(HeroDropLanding, TheLandingPlaysItsActionOrTheDropsOwnThenGoesBackToMovement)
{
    // 409 and 411 have a landing action of their own, 410 and 412. 417 has none, so the drop's
    // action is expected to be still playing after the landing.
    const struct
    {
        int32_t drop, landing;
    } cases[] = {{409, 410}, {411, 412}, {417, 417}};
    for (const auto& c : cases)
    {
        auto w = Dropping(c.drop, true);
        ASSERT_EQ(Slot2(w->instance), kDropLanding) << c.drop;
        int frames = 0;
        // The cap of 40 turns a landing that never comes into a failed check on 1802 instead of an
        // endless loop.
        for (; frames < 40 && w->Vars().Get(mi_BhvSubState) == 1801; ++frames) Step(*w);
        EXPECT_EQ(w->Vars().Get(mi_BhvSubState), 1802) << c.drop;
        EXPECT_GE(frames, 10) << c.drop << ": not before the second item";
        EXPECT_EQ(AI_EvalFunc_ACTGetAction_C(w->hero), c.landing) << c.drop;
        for (int i = 0; i < 60 && Slot2(w->instance) == kDropLanding; ++i) Step(*w);
        EXPECT_EQ(Slot2(w->instance), kDropLandingGround) << c.drop << ": back to movement";
    }
}

// The same drop as the first case above, but with no floor box: the behaviour must hand over to
// the air one with fall action 59, not wait for a ground that never comes.
TEST(HeroDropLanding, NoGroundAtTheLandingFrameFalls)
{
    auto w = Dropping(409, false);
    ASSERT_EQ(Slot2(w->instance), kDropLanding);
    for (int i = 0; i < 40 && Slot2(w->instance) == kDropLanding; ++i) Step(*w);
    EXPECT_EQ(Slot2(w->instance), kDropLandingAir);
    EXPECT_EQ(AI_EvalFunc_ACTGetAction_C(w->hero), 59);
}

TEST(HeroDeathWatch, TheWatchLeavesTheTrapsSlotOnceTheHeroIsDead)
{
    // The trap's contact sends the hero off to die and leaves the watch on
    // the trap's slot 2.
    constexpr uint32_t kTrapKey = 0x3d00c031u, kTrapModelKey = 0x3d00c032u, kWatch = 0x33001303u;
    HeroWorld::WordObject trap{kTrapKey, kTrapModelKey, {{4, 1}}};
    trap.functionKeys = {0x33001309u, kWatch};
    // The trap starts in its contact behaviour; the assertion after the first frame shows that the
    // contact has swapped it for the watch.
    trap.initTracks[2] = 0x33001309u;
    auto w = std::make_unique<HeroWorld>();
    w->wordObjects.push_back(trap);
    w->room = {{{0, 0, 0}, {-5, -5, -0.5f, 5, 5, 0}}};
    w->model.initWords[mb_Active.offset] = 1;
    w->model.initWords[mb_InputEnabled.offset] = 1;
    w->model.initWords[mk_FactoryKey.offset] = kNoKey;
    w->Load();
    const AI_tdst_Instance* watcher = AI_InstanceOfObject(w->Other(kTrapKey));
    ASSERT_NE(watcher, nullptr);
    w->Frame(kFrame);
    ASSERT_EQ(Slot2(watcher), kWatch) << "the contact's frame";
    int frames = 0;
    // The slot is checked before each frame, while the hero is still known to be alive, so a watch
    // that leaves early fails here with its frame number.
    for (; frames < 10 && !w->Vars().Get(mb_Dead); ++frames)
    {
        EXPECT_EQ(Slot2(watcher), kWatch) << "the hero lives, frame " << frames;
        w->Frame(kFrame);
    }
    ASSERT_EQ(w->Vars().Get(mb_Dead), 1);
    // The loop stops in the frame that sets mb_Dead; one more frame lets the watch see the flag
    // and clear its slot.
    w->Frame(kFrame);
    EXPECT_EQ(Slot2(watcher), 0u) << "told once, then the slot is empty";
}
}  // namespace droplandingtest
