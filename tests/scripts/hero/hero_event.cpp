// Event messages sent to a kit-built hero through its message box: the
// weapon hit windows, the pick-up of rewind pieces, the life upgrade, the
// weapon handed over and the scripted go-to.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include "ai/AIhandles.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFanim.h"
#include "ai/functions/AIFcolreport.h"
#include "ai/functions/AIFmath.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjhierarchy.h"
#include "ai/functions/AIFobjcreate.h"
#include "ai/functions/AIFobjhierarchy.h"
#include "ai/functions/AIFobjposition.h"
#include "scripts/support/FlowParticles.h"
#include "scripts/support/ObjectsWorld.h"
#include "scripts/hero/HeroCommon.h"
#include "scripts/hero/HeroGround.h"
#include "scripts/hero/HeroProcs.h"
#include "scripts/support/HeroWorld.h"
#include "scripts/support/InterfaceLog.h"

using namespace hero;
using herotest::HeroWorld;

namespace
{
using herotest::kNoKey;
// Hero() adds this marker only when a skeleton is asked for, and the hit window test reads its
// object as markers[0], so it has to stay the first marker in the world.
constexpr uint32_t kFootZoneKey = 0x33000a12u;

/// A hero on a floor with the words, and another object when one is given.
std::unique_ptr<HeroWorld> Hero(const std::map<uint32_t, uint32_t>& words = {},
                                const HeroWorld::WordObject* other = nullptr, bool skeleton = false,
                                bool managers = false)
{
    // Everything that shapes the world is written before Load. One Frame follows it, so a test
    // receives a hero that has already had its first pass.
    auto w = std::make_unique<HeroWorld>();
    if (managers) objectstest::AddManagers(*w);
    if (skeleton)
    {
        // With bones, and the foot's hit zone object the hit windows snap to a foot.
        w->WithSkeleton();
        w->markers.push_back({kFootZoneKey});
    }
    // The object is copied into the world's list, so the caller's local may go out of scope
    // afterwards.
    if (other) w->wordObjects.push_back(*other);
    // The game interface the events tell.
    w->wordObjects.push_back(flowtest::InterfaceWordObject());
    // On a floor (top at z = 0): the hero does not fall, which would close its hit windows.
    w->room = {{{0, 0, 0}, {-5, -5, -0.5f, 5, 5, 0}}};
    w->model.initWords[mb_Active.offset] = 1;
    w->model.initWords[mb_InputEnabled.offset] = 1;
    w->model.initWords[mk_FactoryKey.offset] = kNoKey;
    // Words are keyed by a variable's byte offset. The caller's words go in after the three
    // defaults above, so a test can override any of them, and before Load, after which changes go
    // through Vars instead.
    for (const auto& [offset, word] : words) w->model.initWords[offset] = word;
    w->Load();
    w->Frame();
    // Particles raised by loading and by the first frame are dropped here, so a test sees only
    // those of its own events.
    flowtest::ClearParticles();
    return w;
}

// Posts the event through the message box and then runs one frame, because the hero reads the box
// in its next pass. The hero's ordinary frame code therefore runs too before a test looks at the
// result. Tests that must see the event's effect alone call the procedure directly.
void Event(HeroWorld& w, int32_t number, int32_t value = 0, OBJ_tdst_GameObject* second = nullptr)
{
    AI_tdst_Message m{};
    m.ul_Sender = AI_ObjectToValue(w.caster);
    // A value of 0 stands for no second object. The weapon test relies on this to send event 243
    // without a weapon.
    m.ul_Object2 = second ? AI_ObjectToValue(second) : 0;
    m.l_Id = 2;
    m.l_Int1 = number;
    m.l_Int2 = value;
    AI_EvalFunc_MSGSend_C(w.hero, &m);
    w.Frame();
}

TEST(HeroEvent, HitWindowsSwitchTheSlotOfTheirValue)
{
    // V 1 and 2 also hang the foot's hit zone object on the foot of skeleton
    // entry 5 or 6; 3 and 0 leave it where it hangs. The hero's start hangs
    // it on entry 5, so the windows run in one world in an order where each
    // one's foot differs from the one before.
    const struct
    {
        // The slot is not simply the value: 3 opens slot 1 and 1 opens slot 2. The foot entries
        // trace a path from the start on 5: value 2 moves the zone to 6, 3 leaves it on 6, 1 moves
        // it back to 5 and 0 leaves it on 5.
        int32_t value, slot, footEntry;
    } cases[] = {{2, 2, 6}, {3, 1, 6}, {1, 2, 5}, {0, 0, 5}};
    auto w = Hero({}, nullptr, true);
    OBJ_tdst_GameObject* footZone = w->markers[0].object;
    ASSERT_NE(footZone, nullptr);
    ASSERT_NE(w->Bone(5), nullptr);
    ASSERT_NE(w->Bone(6), nullptr);
    ASSERT_EQ(AI_EvalFunc_OBJGetFatherOrNull_C(footZone), w->Bone(5)) << "the start hangs it on entry 5";
    for (const auto& c : cases)
    {
        Event(*w, 213, c.value);
        EXPECT_EQ(w->Vars().Get(mab_WeaponActive[uint32_t(c.slot)]), 1) << c.value;
        EXPECT_EQ(AI_EvalFunc_OBJGetFatherOrNull_C(footZone), w->Bone(c.footEntry)) << c.value;
        // Event 214 with the same value closes the window again, so each case begins with its
        // predecessor's slot at 0.
        Event(*w, 214, c.value);
        EXPECT_EQ(w->Vars().Get(mab_WeaponActive[uint32_t(c.slot)]), 0) << c.value;
    }
}

TEST(HeroEvent, ClosingAWindowThatHitNothingClearsTheHitMark)
{
    // Outside an attack the hero's frame clears the mark itself: the
    // procedure is asked directly, as the hub asks it.
    for (uint32_t hits : {0u, 1u})
    {
        // The mark starts at 1 in both rounds and only the hit count differs: with 0 hits closing
        // the window must bring the mark to 0, with 1 hit it must stay at 1.
        auto w = Hero({{mb_AttackHit.offset, 1}, {mi_HitCount.offset, hits}});
        AI_tdst_Message m{};
        m.l_Id = 2;
        m.l_Int1 = 214;
        // Starting from -1 shows that the procedure itself wrote the 0 expected below.
        int32_t handled = -1;
        Kaelor_ProcessEventMessages(w->hero, &handled, &m);
        EXPECT_EQ(handled, 0);
        EXPECT_EQ(w->Vars().Get(mb_AttackHit), hits ? 1 : 0) << hits;
    }
}

TEST(HeroEvent, EightPiecesMakeANewChargeAndEveryChargeIsFilled)
{
    // Starts one piece short: the first event makes 7 + 1 = 8 pieces, which turn into one more
    // charge (maximum 4 to 5) and leave the piece count at 0.
    auto w = Hero({{mi_PickupKind.offset, 2}, {mi_ChargePieces.offset, 7}});
    flowtest::InterfaceLog told;
    // Vars reads the hero's live variables rather than a snapshot, so this one object shows the
    // values before and after each event.
    Vars v = w->Vars();
    ASSERT_EQ(v.Get(mi_MaxRewindCharges), 4);
    ASSERT_EQ(v.Get(mi_ChargePieces), 7);
    Event(*w, 217);
    EXPECT_EQ(v.Get(mi_MaxRewindCharges), 5);
    EXPECT_EQ(v.Get(mi_RewindCharges), 5);
    EXPECT_EQ(v.Get(mi_ChargePieces), 0);
    EXPECT_EQ(v.Get(mi_PowerUnits), v.Get(mi_MaxPowerUnits));
    ASSERT_FALSE(told.notices.empty());
    EXPECT_EQ(told.notices.back(), 2);
    // The whole list is searched because other slots may be told after this one. The checks on the
    // notices look at the latest entry only.
    const std::vector<int32_t> slots = told.Slots();
    EXPECT_NE(std::find(slots.begin(), slots.end(), 4 + 4), slots.end()) << "the fifth charge's frame flashes";
    // A piece more only fills.
    Event(*w, 217);
    // The ninth piece starts a new count: pieces go from 0 to 1 while the maximum stays at 5, and
    // the notice is 1 instead of the 2 that came with the new charge.
    EXPECT_EQ(v.Get(mi_MaxRewindCharges), 5);
    EXPECT_EQ(v.Get(mi_ChargePieces), 1);
    EXPECT_EQ(told.notices.back(), 1);
    EXPECT_EQ(told.Slots().back(), 3) << "the marker flashes";
}

TEST(HeroEvent, LifeUpgradesStopAt250AndFillTheLife)
{
    auto w = Hero();
    Vars v = w->Vars();
    // Ten events are enough to reach 250, as the cap test further down asserts, so the last two
    // arrive at the limit and show that it holds.
    for (int i = 0; i < 12; ++i) Event(*w, 249);
    EXPECT_EQ(v.Get(mi_MaxLife), 250);
    EXPECT_EQ(v.Get(mi_Life), 250);
}

TEST(HeroEvent, AWeaponIsEquippedFromTheMessageOrThePendingOneAndOtherwiseNothing)
{
    // A weapon of kind 3 (its kind word at 0x1c).
    constexpr uint32_t kWeaponKey = 0x3d00c021u, kWeaponModelKey = 0x3d00c022u;
    // Kind 3 differs from the kind 1 the hero starts with, so a change of weapon shows in
    // i_WeaponKind.
    const HeroWorld::WordObject weapon{kWeaponKey, kWeaponModelKey, {{0x1c, 3}}};
    auto w = Hero({{i_WeaponKind.offset, 1}}, &weapon);
    Event(*w, 243);
    EXPECT_EQ(w->Vars().Get(i_WeaponKind), 1) << "neither an object nor a pending weapon";
    // Event 244 brings the weapon as its second object and the 243 after it brings none, so the
    // kind 3 read at the end can only stem from the weapon given here.
    Event(*w, 244, 0, w->Other(kWeaponKey));
    Event(*w, 243);
    EXPECT_EQ(w->Vars().Get(i_WeaponKind), 3);
}

TEST(HeroEvent, TheScriptedGoToTakesTheControlAndHeadsForTheObject)
{
    constexpr uint32_t kSpotKey = 0x3d00c011u, kSpotModelKey = 0x3d00c012u;
    HeroWorld::WordObject spot{kSpotKey, kSpotModelKey, {}};
    // The spot lies 4 units along +y and level with the floor, so the normalised move direction
    // expected below is (0, 1, 0).
    spot.position = {0, 4, 0};
    auto w = Hero({}, &spot);
    OBJ_tdst_GameObject* to = w->Other(kSpotKey);
    ASSERT_NE(to, nullptr);
    AI_tdst_Message m{};
    m.ul_Object2 = AI_ObjectToValue(to);
    m.l_Id = 2;
    m.l_Int1 = 241;
    // This vector is the sight the hero is to take for the go-to; it is read back from
    // mv_GotoSight at the end.
    m.af_Vector2[0] = 1;
    int32_t handled = 0;
    // Called directly and with no frame afterwards, so the checks see what the event set before a
    // pass of the hero can carry the go-to any further.
    Kaelor_ProcessEventMessages(w->hero, &handled, &m);
    Vars v = w->Vars();
    EXPECT_EQ(handled, 1);
    EXPECT_EQ(v.Get(mb_GotoMode), 1);
    EXPECT_EQ(v.Get(b_ControlsEnabled), 0);
    EXPECT_EQ(v.Get(mo_HeldObject), AI_ObjectToValue(to));
    EXPECT_NEAR(v.Get(mv_MoveDir).y, 1.0f, 1e-5f);
    EXPECT_EQ(v.Get(mv_GotoSight).x, 1.0f);
}
}  // namespace

namespace
{
TEST(HeroEvent, TheLifeGainRaisesTheMaximumBy15OnceFillingTheLifeAtBothSteps)
{
    // The managers are requested here because the test ends by reading the rewind window through
    // VcrOf.
    auto w = Hero({}, nullptr, false, true);
    Vars v = w->Vars();
    Kaelor_fnv_StartLifeUpgrade(w->hero);
    ASSERT_EQ(v.Get(i_SubState), 2401);
    // Two half seconds make up the one second that sub-state 2401 lasts: it still holds after the
    // first and gives way to 2402 after the second. Life is then filled to the old maximum of 100.
    w->Frame(0.5f);
    EXPECT_EQ(v.Get(i_SubState), 2401) << "a second first";
    w->Frame(0.5f);
    EXPECT_EQ(v.Get(i_SubState), 2402);
    EXPECT_EQ(v.Get(mi_Life), 100);
    const flow::InterfaceVars* ui = flow::InterfaceOf(w->Other(flow::kInterfaceKey));
    ASSERT_NE(ui, nullptr);
    // The start time equals the current time, which shows that the show period began in this very
    // pass.
    EXPECT_FLOAT_EQ(ui->f_ShowStart, AI_EvalFunc_TIMEGet_C()) << "a show period from the full life";
    EXPECT_FLOAT_EQ(ui->f_ShowTime, 0.5f);
    // Two seconds take 2402 to 2403, where the maximum rises from 100 to 115 and life is filled a
    // second time, now to the new maximum.
    w->Frame(2.0f);
    EXPECT_EQ(v.Get(i_SubState), 2403);
    EXPECT_EQ(v.Get(mi_MaxLife), 115);
    EXPECT_EQ(v.Get(mi_Life), 115);
    // Not at 1.4 s; at 1.6 s (a sum landing on 1.5 exactly may round either way).
    const auto window = [&] { return objectstest::VcrOf(*w).Get(encounters::vcr::mf_AvailableTime); };
    w->Frame(1.4f);
    EXPECT_EQ(window(), 0.0f) << "no window yet";
    w->Frame(0.2f);
    // A range is checked instead of 0.5 exactly, since part of the window may already have run
    // down by the time it is read.
    EXPECT_GT(window(), 0.25f) << "the rewind window of 0.5 s";
    EXPECT_LE(window(), 0.5f);
    EXPECT_EQ(v.Get(mi_MaxLife), 115) << "once per use";
    EXPECT_EQ(v.Get(i_State), 3) << "back to movement";
}

TEST(HeroEvent, TheLifeGainNeverRaisesTheMaximumAbove250)
{
    auto w = Hero();
    Vars v = w->Vars();
    // Brings the maximum to the limit through the event first; the ASSERT guards this starting
    // point, without which the upgrade below would prove nothing about the cap.
    for (int i = 0; i < 10; ++i) Event(*w, 249);
    ASSERT_EQ(v.Get(mi_MaxLife), 250);
    Kaelor_fnv_StartLifeUpgrade(w->hero);
    // The same one and two second steps as in the test above carry the upgrade past the point
    // where it adds 15. From 250 that would give 265, so the unchanged 250 shows the cap at work.
    w->Frame(1.0f);
    w->Frame(2.0f);
    EXPECT_EQ(v.Get(mi_MaxLife), 250);
    EXPECT_EQ(v.Get(mi_Life), 250);
}

TEST(HeroEvent, ATrapContactSendsTheHeroToItsSpotOnceThenWatches)
{
    constexpr uint32_t kTrapKey = 0x3d00c021u, kTrapModelKey = 0x3d00c022u;
    HeroWorld::WordObject trap{kTrapKey, kTrapModelKey, {}};
    // The object owns both functions but starts with the first on track 2. Once Hero() has run its
    // frame the second is found on that track, which is how the test sees that the contact took
    // place.
    trap.functionKeys = {0x33001309u, 0x33001303u};
    trap.initTracks[2] = 0x33001309u;
    auto w = Hero({}, &trap);
    OBJ_tdst_GameObject* o = w->Other(kTrapKey);
    ASSERT_NE(o, nullptr);
    const AI_tdst_Instance* instance = AI_InstanceOfObject(o);
    ASSERT_NE(instance, nullptr);
    const AI_tdst_Function* slot2 = AI_ValueToFunction(instance->aul_TrackFunctions[2]);
    ASSERT_NE(slot2, nullptr);
    EXPECT_EQ(slot2->ul_Key, 0x33001303u) << "the death watch takes over";
    // The hero's message box is read in its next pass.
    w->Frame();
    Vars v = w->Vars();
    EXPECT_EQ(v.Get(mi_GotoFlags), 19);
    EXPECT_EQ(v.Get(b_ControlsEnabled), 0);
    // No owner to walk to: the go-to arrives where the hero stands, and the
    // hero counts as dead for the watch.
    for (int i = 0; i < 3; ++i) w->Frame();
    EXPECT_EQ(v.Get(mb_GotoMode), 0);
    EXPECT_EQ(v.Get(mb_Dead), 1);
}

TEST(HeroService, StepTowardsMovesByTheStepAndLandsOnTheTargetWithinIt)
{
    const struct
    {
        // The cases go up, go down, cover a distance exactly equal to the step in both directions,
        // and start on the target with a step of 0. For example 0.5 towards 0.25 by 0.25 lands on
        // 0.25. All values are exact in binary, so they can be compared with EXPECT_EQ.
        float current, target, step, out;
    } cases[] = {{0, 1, 0.25f, 0.25f}, {1, 0, 0.25f, 0.75f}, {0, 0.25f, 0.25f, 0.25f}, {0.5f, 0.25f, 0.25f, 0.25f},
                 {2, 2, 0, 2}};
    for (const auto& c : cases)
    {
        float out = -1;
        fnf_StepTowards(nullptr, &out, c.current, c.target, c.step);
        EXPECT_EQ(out, c.out) << c.current << " to " << c.target << " by " << c.step;
    }
}
}  // namespace

namespace
{
TEST(HeroEvent, ThePowerAbilityFollowsItsEvent)
{
    auto w = Hero();
    // Switching on and then off again shows that the event stores its value in both directions.
    for (int32_t on : {0, 1, 0})
    {
        Event(*w, 254, on);
        EXPECT_EQ(w->Vars().Get(mb_PowerAbility), on);
    }
}

TEST(HeroEvent, LeavingTheWeaponStanceInCombatGoesBackToMovement)
{
    auto w = Hero();
    // Starting an attack puts the hero in state 10, which the ASSERT confirms, so the return to
    // state 3 below is a real change.
    Kaelor_fnv_StartAttack(w->hero, 523);
    ASSERT_EQ(w->Vars().Get(i_State), 10);
    Event(*w, 263);
    Vars v = w->Vars();
    EXPECT_EQ(v.Get(i_State), 3);
    EXPECT_EQ(v.Get(mo_NearEnemy), 0u);
    EXPECT_EQ(v.Get(mi_IdleStep), 0);
}
}  // namespace

namespace
{
// Calls the event procedure directly, with no message box and no frame, and returns its handled
// flag. The flag starts at -1, so a procedure that leaves it alone can be told from one that
// answers 0 or 1.
int32_t Ask(HeroWorld& w, int32_t number)
{
    AI_tdst_Message m{};
    m.l_Id = 2;
    m.l_Int1 = number;
    int32_t handled = -1;
    Kaelor_ProcessEventMessages(w.hero, &handled, &m);
    return handled;
}

/// The scripted go-to (event 241) toward the object: the hero holds it.
void HandOver(HeroWorld& w, OBJ_tdst_GameObject* object)
{
    AI_tdst_Message m{};
    m.ul_Object2 = AI_ObjectToValue(object);
    m.l_Id = 2;
    m.l_Int1 = 241;
    int32_t handled = 0;
    // The handled flag is dropped here. The tests check mo_HeldObject after the call to be sure
    // that the hero holds the object.
    Kaelor_ProcessEventMessages(w.hero, &handled, &m);
}

TEST(HeroEventEffects, TheObjectTheGoToHeldIsDestroyedAndForgotten)
{
    constexpr uint32_t kSpotKey = 0x3d00c031u, kSpotModelKey = 0x3d00c032u;
    HeroWorld::WordObject spot{kSpotKey, kSpotModelKey, {}};
    auto w = Hero({}, &spot);
    OBJ_tdst_GameObject* held = w->Other(kSpotKey);
    HandOver(*w, held);
    ASSERT_EQ(w->Vars().Object(mo_HeldObject), held);
    Ask(*w, 216);
    // The pointer is kept past the destruction only to ask whether the object is destroyed;
    // nothing else is read through it.
    EXPECT_TRUE(AI_EvalFunc_OBJIsDestroyed_C(held));
    EXPECT_EQ(w->Vars().Get(mo_HeldObject), 0u);
}

TEST(HeroEventEffects, TheObjectTheGoToHeldIsTakenInTheHandBoneAtItsGrip)
{
    constexpr uint32_t kSpotKey = 0x3d00c033u, kSpotModelKey = 0x3d00c034u;
    for (const bool skeleton : {true, false})
    {
        // Repeats the floor and the three words of Hero() but leaves out the interface object and
        // the foot zone marker, so a change to that common set-up has to be repeated here.
        auto w = std::make_unique<HeroWorld>();
        if (skeleton) w->WithSkeleton();
        HeroWorld::WordObject spot{kSpotKey, kSpotModelKey, {}};
        spot.position = {0, 2, 0};
        w->wordObjects.push_back(spot);
        w->room = {{{0, 0, 0}, {-5, -5, -0.5f, 5, 5, 0}}};
        w->model.initWords[mb_Active.offset] = 1;
        w->model.initWords[mb_InputEnabled.offset] = 1;
        w->model.initWords[mk_FactoryKey.offset] = kNoKey;
        w->Load();
        w->Frame();
        OBJ_tdst_GameObject* held = w->Other(kSpotKey);
        // The go-to hands the object over; 215 takes it in the hand.
        HandOver(*w, held);
        ASSERT_EQ(w->Vars().Object(mo_HeldObject), held);
        Ask(*w, 215);
        OBJ_tdst_GameObject* hand = AI_EvalFunc_ANIGetBoneObject_C(w->hero, 4);
        // Bone 4 is the hand and exists only with a skeleton. Without one hand is null, so the
        // next check then expects the held object to have no father.
        ASSERT_EQ(hand != nullptr, skeleton);
        EXPECT_EQ(AI_EvalFunc_OBJGetFatherOrNull_C(held), hand) << skeleton;
        if (!skeleton)
        {
            EXPECT_NEAR(PosOf(held).y, 2.0f, 1e-5f) << "left where it was";
            continue;
        }
        // The grip is an offset in the hand's own axes. It is turned into world axes and added to
        // the hand's position, so the check holds for whatever pose the hand is in.
        const MATH_tdst_Vector grip{0.0409f, 0.0377f, 0.27f}, along{0, 1, 0};
        const MATH_tdst_Vector offset = AI_EvalFunc_MATHLocalToWorldVector_C(hand, &grip);
        const MATH_tdst_Vector sight = AI_EvalFunc_MATHLocalToWorldVector_C(hand, &along);
        const MATH_tdst_Vector at = PosOf(held), base = PosOf(hand), heldSight = SightOf(held);
        EXPECT_NEAR(at.x, base.x + offset.x, 1e-4f);
        EXPECT_NEAR(at.y, base.y + offset.y, 1e-4f);
        EXPECT_NEAR(at.z, base.z + offset.z, 1e-4f);
        // For two unit vectors a dot product of 1 means the same direction, so one check covers
        // all three components.
        EXPECT_NEAR(MATH_f_DotProduct(&heldSight, &sight), 1.0f, 1e-4f) << "its sight along the hand's y";
    }
}

TEST(HeroEventEffects, AFootfallOnTheFloorRaisesItsSurfaceParticlesWithoutBeingHandled)
{
    auto w = Hero();
    w->Frame();
    // Collide gives the hero the ground report the footfalls read. The particles are cleared after
    // it, so the count of 3 at the end is one call for each event.
    w->Collide();
    flowtest::ClearParticles();
    for (int32_t number : {218, 219, 257})
    {
        EXPECT_EQ(Ask(*w, number), 0) << number;
        const flowtest::Call* dust = flowtest::LastParticles();
        ASSERT_NE(dust, nullptr) << number;
        // In these particle calls argument 1 is the type, 2 the material, 3 to 5 the position and
        // 6 to 8 the normal.
        EXPECT_EQ(dust->args[1], 0.0) << "type 0";
        EXPECT_EQ(dust->args[8], -1.0) << "normal down";
    }
    EXPECT_EQ(flowtest::ParticleCount(), 3u);
    EXPECT_EQ(w->Vars().Get(mi_ContactEventBits), 0) << "no special ground within 10 s";
}

TEST(HeroEventEffects, TheWallProbeRaisesParticlesOfTheWallMaterialMetAlongTheSight)
{
    // The hero faces -y; a wall of material type 5 stands 0.6 m ahead or not at all.
    for (bool wall : {true, false})
    {
        auto w = std::make_unique<HeroWorld>();
        w->room = {{{0, 0, 0}, {-5, -5, -0.5f, 5, 5, 0}}};
        if (wall)
        {
            // The box is centred at y = -0.8 and reaches 0.2 to either side, so its near face is
            // at -0.6, the 0.6 m ahead of a hero at the origin facing -y.
            HeroWorld::RoomBox b{{0, -0.8f, 0}, {-2, -0.2f, 0, 2, 0.2f, 3}};
            b.materialType = 5;
            w->room.push_back(b);
        }
        w->model.initWords[mb_Active.offset] = 1;
        w->model.initWords[mb_InputEnabled.offset] = 1;
        w->model.initWords[mk_FactoryKey.offset] = kNoKey;
        w->Load();
        const MATH_tdst_Vector raised{0, 0, 1.0f};
        // Lifts the hero to z = 1, inside the wall's height of 0 to 3. No frame runs between this
        // and the event, so it cannot fall first.
        AI_EvalFunc_OBJSetPos_C(w->hero, &raised);
        flowtest::ClearParticles();
        EXPECT_EQ(Ask(*w, 262), 0);
        // Without a wall the material is set to -1 and no particles are raised.
        EXPECT_EQ(w->Vars().Get(mi_WallMaterial), wall ? 5 : -1);
        ASSERT_EQ(flowtest::ParticleCount(), wall ? 1u : 0u);
        if (!wall) continue;
        EXPECT_EQ(flowtest::LastParticles()->args[1], 3.0);
        EXPECT_EQ(flowtest::LastParticles()->args[2], 5.0);
    }
}
}  // namespace

namespace
{
/// Ask with the value word and the float.
int32_t AskValue(HeroWorld& w, int32_t number, int32_t value, float f = 0.0f)
{
    AI_tdst_Message m{};
    m.l_Id = 2;
    m.l_Int1 = number;
    m.l_Int2 = value;
    m.f_Float1 = f;
    int32_t handled = -1;
    Kaelor_ProcessEventMessages(w.hero, &handled, &m);
    return handled;
}

TEST(HeroEventEffects, TheHandFlashLowersTheLayersOfItsValueByItsAmount)
{
    const struct
    {
        // Each value picks its own set of layers, and 4 picks none. The test compares every layer,
        // so one lowered by mistake fails as well.
        int32_t value;
        std::vector<uint32_t> lowered;
    } cases[] = {{0, {2, 4}}, {1, {0, 3}}, {2, {5}}, {3, {1}}, {4, {}}};
    for (const auto& c : cases)
    {
        auto w = Hero();
        Vars v = w->Vars();
        // The levels a glow leaves.
        for (uint32_t k = 0; k < af_LayerLevel.count; ++k) v.Set(af_LayerLevel[k], 60.0f);
        // Lowers the chosen layers from 60 by 25 to 35. The second call takes 100 from those 35,
        // which would give -65 and has to stop at 0.
        AskValue(*w, 245, c.value, 25.0f);
        for (uint32_t k = 0; k < af_LayerLevel.count; ++k)
        {
            const bool lowered = std::find(c.lowered.begin(), c.lowered.end(), k) != c.lowered.end();
            EXPECT_EQ(v.Get(af_LayerLevel[k]), lowered ? 35.0f : 60.0f) << "value " << c.value << " layer " << k;
        }
        // Never below 0.
        AskValue(*w, 245, c.value, 100.0f);
        for (uint32_t k : c.lowered) EXPECT_EQ(v.Get(af_LayerLevel[k]), 0.0f) << c.value;
    }
}

TEST(HeroEventEffects, FootfallsAndHandContactsRaiseParticlesByTheHeroState)
{
    // Materials known from earlier probes: the wall (type 6) and the ground (type 2).
    const struct
    {
        // The bar phase matters in the state 9 rows: the same event 218 raises nothing in either,
        // but counts as handled in phase 2 and not in phase 1. Types {0, 2} stand for two calls in
        // that order.
        int32_t state, number, barPhase;
        std::vector<double> types;  ///< particle types raised, in order
        int32_t handled;
    } cases[] = {
        {7, 218, 0, {3}, 1},  {8, 219, 0, {0, 2}, 1}, {9, 218, 2, {}, 1}, {9, 218, 1, {}, 0},
        {7, 258, 0, {0, 2}, 0}, {7, 259, 0, {0, 2}, 0}, {8, 258, 0, {}, 0},
    };
    for (const auto& c : cases)
    {
        auto w = Hero();
        Vars v = w->Vars();
        // The two materials differ so that the check shows which one was used. They are set after
        // Hero() has run its frame, and no further frame follows that could probe anew.
        v.Set(mi_WallMaterial, 6);
        v.Set(mi_GroundMaterial, 2);
        v.Set(mi_BhvState, c.state);
        v.Set(mi_BarSwingPhase, c.barPhase);
        flowtest::ClearParticles();
        EXPECT_EQ(AskValue(*w, c.number, 0), c.handled) << c.state << " " << c.number;
        const auto& calls = flowtest::ParticleCalls();
        std::vector<double> types, materials;
        // Only calls of this name are compared, as the log can hold other particle calls too.
        for (const auto& call : calls)
            if (call.name == "Global_fn_GenerateFootStepParticles")
                types.push_back(call.args[1]), materials.push_back(call.args[2]);
        EXPECT_EQ(types, c.types) << "state " << c.state << " event " << c.number;
        // Only event 218 in state 7 uses the wall's material 6; the other rows that raise
        // particles use the ground's 2.
        for (double m : materials) EXPECT_EQ(m, c.state == 7 && c.number == 218 ? 6.0 : 2.0) << c.state;
    }
}

TEST(HeroEventEffects, OnAWallAndOnAColumnFootfallsRaiseParticlesOfTheReportedSurface)
{
    // The hero faces -y on a floor of material type 4; a wall of material
    // type 5 touches its body from -y when there is one. State 5 (on a wall)
    // reads the wall report, state 15 the ground report; both are handled
    // with or without a report.
    const MATH_tdst_Vector kSight{0, -1, 0}, kContact{1, 0, 0};
    const struct
    {
        const char* name;
        int32_t state, subState;
        bool wall, collide;
        std::vector<double> types;
        double material;
        MATH_tdst_Vector normal;  ///< of the first particles
    } cases[] = {
        {"state 5 at a wall", 5, 0, true, true, {3}, 5, kSight},
        {"state 5 in sub-state 1056", 5, 1056, true, true, {3}, 5, {-kContact.x, -kContact.y, -kContact.z}},
        {"state 5 without a wall", 5, 0, false, true, {}, 0, {}},
        {"state 15 on the ground", 15, 0, false, true, {0, 2}, 4, {0, 0, -1}},
        {"state 15 without a report", 15, 0, false, false, {}, 0, {}},
    };
    for (const auto& c : cases)
    {
        auto w = std::make_unique<HeroWorld>();
        HeroWorld::RoomBox floor{{0, 0, 0}, {-5, -5, -0.5f, 5, 5, 0}};
        floor.materialType = 4;
        w->room = {floor};
        if (c.wall)
        {
            HeroWorld::RoomBox wall{{0, 0, 0}, {-2, -1.0f, 0.0f, 2, -0.2f, 2.5f}};
            wall.materialType = 5;
            w->room.push_back(wall);
        }
        w->model.initWords[mb_Active.offset] = 1;
        w->model.initWords[mk_FactoryKey.offset] = kNoKey;
        w->Load();
        w->Frame();
        if (c.collide) w->Collide();
        // Checks the set-up before the events: the wall report must exist exactly in the cases
        // with a wall, or the expected types would be tested against the wrong contact.
        ASSERT_EQ(AI_EvalFunc_COLReportExists_C(w->hero, 128) != 0, c.wall) << c.name;
        Vars v = w->Vars();
        v.Set(mi_BhvState, c.state);
        v.Set(mi_BhvSubState, c.subState);
        // The contact normal is at right angles to the sight, so the two sources of the particle
        // normal cannot be confused: state 5 normally gives the sight (0, -1, 0), sub-state 1056
        // the reversed contact normal (-1, 0, 0).
        v.Set(mv_ContactNormal, kContact);
        for (int32_t number : {218, 219})
        {
            flowtest::ClearParticles();
            EXPECT_EQ(AskValue(*w, number, 0), 1) << c.name << " " << number;
            // These pointers lead into the particle log itself, so the log must not be cleared or
            // added to until the checks below have read them.
            std::vector<const flowtest::Call*> calls;
            for (const auto& call : flowtest::ParticleCalls())
                if (call.name == "Global_fn_GenerateFootStepParticles") calls.push_back(&call);
            std::vector<double> types;
            for (const flowtest::Call* call : calls) types.push_back(call->args[1]);
            ASSERT_EQ(types, c.types) << c.name << " " << number;
            if (calls.empty()) continue;
            // The kit hero keeps no foot bones: the particles rise at the
            // origin the missing bone stands for.
            ASSERT_EQ(w->Vars().Object(number == 218 ? mo_FootBoneA : mo_FootBoneB), nullptr);
            const MATH_tdst_Vector foot{0, 0, 0};
            const auto& first = calls[0]->args;
            EXPECT_EQ(first[2], c.material) << c.name;
            EXPECT_NEAR(first[3], foot.x, 1e-5f) << c.name << ": at the foot";
            EXPECT_NEAR(first[4], foot.y, 1e-5f) << c.name;
            EXPECT_NEAR(first[5], foot.z, 1e-5f) << c.name;
            EXPECT_NEAR(first[6], c.normal.x, 1e-5f) << c.name;
            EXPECT_NEAR(first[7], c.normal.y, 1e-5f) << c.name;
            EXPECT_NEAR(first[8], c.normal.z, 1e-5f) << c.name;
            if (calls.size() < 2) continue;
            // The second, of type 2, 0.15 to either side of the foot (the
            // hero's side is along x), without a normal.
            const auto& second = calls[1]->args;
            // The distance is checked without its sign, so either side of the foot is accepted.
            EXPECT_NEAR(std::fabs(second[3] - foot.x), 0.15f, 1e-5f) << c.name;
            EXPECT_NEAR(second[4], foot.y, 1e-5f) << c.name;
            EXPECT_EQ(second[6], 0.0) << c.name;
            EXPECT_EQ(second[7], 0.0) << c.name;
            EXPECT_EQ(second[8], 0.0) << c.name;
        }
    }
}
}  // namespace

namespace
{
TEST(HeroEventEffects, TheTipProbeRaisesParticlesOfTheGroundUnderTheWornSwordsTip)
{
    // The setup wears the weapon of its table's kind-0 row (the object of key
    // 0x057cc7ff); the probe looks from 0.5 above the weapon down to it, on a
    // floor of material type 5.
    constexpr uint32_t kWeaponKey = 0x057cc7ffu, kWeaponModelKey = 0x3d00c042u;
    const struct
    {
        // Height of the weapon. At -0.1 the probe runs from 0.4 down to -0.1 and crosses the
        // floor's top at 0; at 0.2 it runs from 0.7 to 0.2 and ends above the floor, so nothing is
        // raised.
        float z;
        bool hits;
    } cases[] = {{-0.1f, true}, {0.2f, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.z);
        auto w = std::make_unique<HeroWorld>();
        HeroWorld::WordObject weapon{kWeaponKey, kWeaponModelKey, {}};
        weapon.position = {1.0f, 0.0f, c.z};
        w->wordObjects.push_back(weapon);
        HeroWorld::RoomBox floor{{0, 0, 0}, {-5, -5, -0.5f, 5, 5, 0}};
        floor.materialType = 5;
        w->room = {floor};
        w->model.initWords[mb_Active.offset] = 1;
        w->model.initWords[mb_InputEnabled.offset] = 1;
        w->model.initWords[mk_FactoryKey.offset] = kNoKey;
        w->Load();
        // The weapon is worn as soon as Load returns, before any frame. Without it the probe would
        // have no tip to start from.
        ASSERT_EQ(w->Vars().Object(mo_EquippedWeapon), w->Other(kWeaponKey));
        w->Frame();
        w->Collide();
        flowtest::ClearParticles();
        EXPECT_EQ(Ask(*w, 268), 0);
        const flowtest::Call* dust = flowtest::LastParticles();
        ASSERT_EQ(dust != nullptr, c.hits);
        if (!dust) continue;
        EXPECT_EQ(dust->args[1], 1.0) << "type 1";
        EXPECT_EQ(dust->args[2], 5.0) << "the material the hero stands on";
        // The weapon is at x = 1 while the hero starts at the origin, so this position comes from
        // the weapon. The height below is the floor's 0 and not the weapon's -0.1, which shows
        // that the point hit is used.
        EXPECT_NEAR(dust->args[3], 1.0, 1e-4) << "under the tip";
        EXPECT_NEAR(dust->args[5], 0.0, 1e-4) << "on the floor's top";
    }
}
}  // namespace
