// The hero's procedures and per-frame tracks on a kit-built hero: saved
// values, start-up, the message hub through slot 0, fight values, life,
// services, weapons, the per-frame steps, and procedures given no hero.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "ai/AIcompiled.h"
#include "ai/AIfactory.h"
#include "ai/AIhandles.h"
#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFanim.h"
#include "ai/functions/AIFdynrecord.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIFtime.h"
#include "collision/DYNdynamics.h"
#include "contentkit/ModifierWriter.h"
#include "contentkit/ReservoirWriter.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/OBJects/OBJload.h"
#include "engine/OBJects/OBJsubrecords.h"
#include "modifier/MDFmodifier.h"
#include "scripts/encounters/objects/PowerReservoirProcs.h"
#include "scripts/support/ObjectsWorld.h"
#include "scripts/enemies/EnemyCommon.h"
#include "scripts/flow/FLWmenus.h"
#include "scripts/flow/FLWmenusVars.h"
#include "scripts/hero/HeroProcs.h"
#include "scripts/support/EnemyWorld.h"
#include "scripts/support/FlowGlobal.h"
#include "scripts/support/HeroWorld.h"
#include "scripts/support/ModifierTypes.h"
#include "sdk/ERRors/ERRlog.h"
#include "support/TestSupport.h"

using namespace hero;
using herotest::HeroWorld;

namespace
{
using ProcsWords = std::map<uint32_t, uint32_t>;
using herotest::kNoKey;
// Key and model key under which Hero() queues a game state object. It does so only when the caller
// passes game state words, so a test that leaves them out runs with no such object in its world.
constexpr uint32_t kProcsGameStateKey = 0xcc00008eu, kGameStateModelKey = 0x3d00b005u;

// The model's initial values are raw 32-bit words, so a float has to go in as its bit pattern.
// Passing the float itself would convert it to an integer: 2.5 would be stored as the word 2 and
// read back as a tiny float.
uint32_t F(float f)
{
    return std::bit_cast<uint32_t>(f);
}

using herotest::ModifierTypes;

/// A loaded, activated hero after its first frame; words are the model's
/// initial values (active unless words say otherwise, no saved record).
std::unique_ptr<HeroWorld> Hero(ProcsWords words = {}, ProcsWords gameState = {}, const contentkit::HeroModel& model = {},
                                std::vector<HeroWorld::RoomBox> room = {}, bool actorManager = false,
                                bool objectManagers = false, bool menus = false)
{
    // Everything that adds content to the world has to come before Load(). The room is moved into
    // the world, so callers find their placed objects through w->room and not through the box they
    // passed in.
    auto w = std::make_unique<HeroWorld>(model);
    if (menus) flowtest::AddMenus(*w);
    if (objectManagers) objectstest::AddManagers(*w);
    w->room = std::move(room);
    if (!gameState.empty()) w->wordObjects.push_back({kProcsGameStateKey, kGameStateModelKey, gameState});
    if (actorManager) w->wordObjects.push_back(enemytest::ActorManagerWordObject());
    if (actorManager) w->wordObjects.push_back(enemytest::FightManagerWordObject());
    // The defaults are written first and the caller's words after them, so a test can override
    // either one: {mb_Active.offset, 0} gives an inactive hero, and a real key in place of kNoKey
    // lets the hero store its values.
    w->model.initWords[mb_Active.offset] = 1;
    w->model.initWords[mk_FactoryKey.offset] = kNoKey;
    for (const auto& [offset, word] : words) w->model.initWords[offset] = word;
    w->Load();
    // The manager exists only once the world is loaded, and it is started before the first frame
    // so that the hero's start-up finds it already running.
    if (actorManager) enemytest::StartActorManager(w->Other(enemytest::kActorManagerKey));
    w->Frame();
    return w;
}

// Answers the track function held by slot s of the hero's instance, or null when the slot is
// empty. The slot stores a value word, which has to be turned back into a function before its key
// can be read.
AI_tdst_Function* Slot(const HeroWorld& w, int s)
{
    return AI_ValueToFunction(w.instance->aul_TrackFunctions[s]);
}

// Queues a message for the hero. value3 and value4 travel as the message's first and second
// integer. The tests run a Frame() after it before they look at the effect, and several messages
// sent before one frame are handled together in it.
void Send(HeroWorld& w, int32_t id, int32_t value3, int32_t value4, OBJ_tdst_GameObject* sender)
{
    AI_tdst_Message m{};
    m.ul_Sender = AI_ObjectToValue(sender);
    m.l_Id = id;
    m.l_Int1 = value3;
    m.l_Int2 = value4;
    AI_EvalFunc_MSGSend_C(w.hero, &m);
}

// ---------------------------------------------------------------- saved values

TEST(HeroSaved, ValuesSurviveTheRoundTripThroughTheStoredFactoryRecord)
{
    // A key other than kNoKey is needed here, since with kNoKey the hero stores nothing and there
    // would be no record to load back.
    auto w = Hero({{mk_FactoryKey.offset, 0x77}});
    Vars v = w->Vars();
    // No record yet: the defaults stand.
    EXPECT_EQ(v.Get(mi_Life), 100);
    EXPECT_EQ(v.Get(mi_MaxLife), 100);
    EXPECT_EQ(v.Get(mi_RewindCharges), 0);
    EXPECT_EQ(v.Get(mi_MaxRewindCharges), 4);
    const struct
    {
        // The ten values all differ, so two fields swapped in the record's layout would show up as
        // wrong numbers and not pass by chance.
        Var<VarType::I32> var;
        int32_t value;
    } saved[] = {{mi_ChargePieces, 5}, {mi_RewindCharges, 3}, {mi_MaxRewindCharges, 4}, {mi_PowerUnits, 7},
                 {mi_MaxPowerUnits, 8}, {mi_PowerGauge, 9},     {mi_WeaponKind, 2},         {mi_IdleSet, 6},
                 {mi_Life, 61},        {mi_MaxLife, 120}};
    for (const auto& s : saved) v.Set(s.var, s.value);
    // Message 7 with value 1 is what makes the hero write its values to its factory record, and
    // the frame after it lets the hub handle the message.
    Send(*w, 7, 1, 0, w->caster);
    w->Frame();
    // A checkpoint backs the working records up and frees them: the values
    // come back from the stored copy.
    AI_Factory_BackupAll();
    // With the working record gone, the load below can only be served from the backed-up copy. The
    // variables are then zeroed so that each value checked must have been written by the load.
    ASSERT_EQ(w->instance->pst_FactoryData, nullptr);
    for (const auto& s : saved) v.Set(s.var, 0);
    Kaelor_fn_LoadSavedValues(w->hero);
    for (const auto& s : saved) EXPECT_EQ(v.Get(s.var), s.value) << "offset " << s.var.offset;
}

TEST(HeroSaved, TheLifeUpgradeStateSavesTheRaisedMaximumAndFieldsKeepToTheirWidth)
{
    auto w = Hero({{mk_FactoryKey.offset, 0x78}});
    Vars v = w->Vars();
    // The upgrade has to be running when the state is saved: it is what turns the stored maximum
    // of 240 into 250. The load then gives 250 for life as well, although life was never raised by
    // hand.
    Kaelor_fnv_StartLifeUpgrade(w->hero);
    ASSERT_NE(Slot(*w, 2), nullptr);
    EXPECT_EQ(Slot(*w, 2)->ul_Key, 0x33001341u) << "the life upgrade track";
    v.Set(mi_MaxLife, 240);
    // 16 is 10000 in binary, so its low four bits are all zero and the count comes back as 0. The
    // maximum must still read 4, which shows that the extra bit was cut off before the fields were
    // packed together.
    v.Set(mi_RewindCharges, 16);  // one bit wider than its field
    Kaelor_fnv_SaveStateToFactory(w->hero);
    Kaelor_fn_LoadSavedValues(w->hero);
    EXPECT_EQ(v.Get(mi_Life), 250);
    EXPECT_EQ(v.Get(mi_MaxLife), 250);
    EXPECT_EQ(v.Get(mi_RewindCharges), 0);
    EXPECT_EQ(v.Get(mi_MaxRewindCharges), 4) << "the charge count spilled into the maximum";
}

TEST(HeroSaved, KeyMinusOneStoresNothing)
{
    // The second key is the control case. The same message and frame must produce one record with
    // 0x79, so the zero records with kNoKey come from the key and not from a message that was
    // never handled.
    for (uint32_t key : {kNoKey, 0x79u})
    {
        auto w = Hero({{mk_FactoryKey.offset, key}});
        Send(*w, 7, 1, 0, w->caster);
        w->Frame();
        const bool stores = key != kNoKey;
        EXPECT_EQ(AI_gi_NbFactoryRecords, stores ? 1 : 0) << std::hex << key;
        EXPECT_EQ(w->instance->pst_FactoryData != nullptr, stores) << std::hex << key;
    }
}

// ---------------------------------------------------------------- start-up

TEST(HeroInit, AnInactiveHeroEmptiesItsFiveSlotsAndRegistersAsAPlainActor)
{
    // The actor manager flag also adds the fight manager, which lets the test check both sides:
    // the hero is in the actor manager's list, yet none of the fight manager's target entries is
    // filled.
    auto w = Hero({{mb_Active.offset, 0}}, {}, {}, {}, true);
    for (int s = 0; s < 5; ++s) EXPECT_EQ(Slot(*w, s), nullptr) << "slot " << s;
    EXPECT_EQ(enemytest::ListedBy(w->Other(enemytest::kActorManagerKey), 1), std::vector<OBJ_tdst_GameObject*>{w->hero});
    const encounters::fight::Vars fights(AI_InstanceOfObject(w->Other(enemytest::kFightManagerKey)));
    ASSERT_TRUE(fights.Valid());
    for (int32_t i = 0; i < encounters::fight::kTargets; ++i)
        EXPECT_EQ(fights.Get(encounters::fight::ao_Targets, i), 0u) << "no fight target";
    EXPECT_EQ(w->recorder.GetState(), CTimeRecorder::Idle);
    EXPECT_EQ(AI_EvalFunc_ACTGetAction_C(w->hero), 65535) << "an inactive hero starts no action";
}

TEST(HeroInit, AnActiveHeroWithoutManagersOrCameraStillStarts)
{
    // Only the object managers are added here: no actor manager, fight manager or camera. The hero
    // must still reach its standing action and fill slot 3. The tolerance of 1/60 s on the rewind
    // window leaves room for one frame's worth of time.
    auto w = Hero({}, {}, {}, {HeroWorld::Floor()}, false, true);
    EXPECT_EQ(w->hero->pst_Extended->uc_Byte44, 200);
    EXPECT_NEAR(objectstest::VcrOf(*w).Get(encounters::vcr::mf_AvailableTime), 0.25f, 1.0f / 60.0f)
        << "its start opens a rewind window of 0.25 s";
    EXPECT_EQ(w->recorder.GetState(), CTimeRecorder::Recording);
    EXPECT_EQ(AI_EvalFunc_ACTGetAction_C(w->hero), 1) << "the standing action";
    ASSERT_NE(Slot(*w, 3), nullptr);
    EXPECT_EQ(Slot(*w, 3)->ul_Key, 0xbb000030u);
}

TEST(HeroInit, TheGameStateWordGivesTheAbilities)
{
    // The abilities are masked bits of the word at offset 172 and are not reduced to 0 or 1: word
    // 3 gives 1 for the power and 2 for the sword. Code that tests the sword ability must
    // therefore compare with zero, not with 1. Word 0 still creates the game state object, because
    // the map passed is not empty.
    for (uint32_t word : {0u, 1u, 2u, 3u})
    {
        auto w = Hero({}, {{172, word}});
        ASSERT_NE(w->Other(kProcsGameStateKey), nullptr);
        EXPECT_EQ(w->Vars().Get(mb_PowerAbility), int32_t(word & 1)) << "word " << word;
        EXPECT_EQ(w->Vars().Get(mb_SwordAbility), int32_t(word & 2)) << "word " << word;
    }
}

// ---------------------------------------------------------------- message hub

TEST(HeroHub, ATakeAndLaterGiveOfOneSenderInOneFrameAreHandledTakeFirst)
{
    // Value 2 takes control and value 3 gives it back. Both wait in the queue until the single
    // frame below, so the lock count has to go up and down again within that frame, and the queue
    // has to end up empty.
    auto w = Hero({}, {}, {}, {HeroWorld::Floor()});
    Send(*w, 7, 2, 0, w->caster);
    Send(*w, 7, 3, 0, w->caster);
    w->Frame();
    Vars v = w->Vars();
    EXPECT_EQ(v.Get(mi_ControlLockCount), 0);
    EXPECT_EQ(v.Get(i_State), 3) << "control given back: movement";
    EXPECT_EQ(v.Get(b_ControlsEnabled), 1) << "control given back";
    EXPECT_EQ(AI_EvalFunc_MSGCount_C(w->hero), 0);
}

TEST(HeroHub, AGiveWithBitOneLeavesTheControlsOff)
{
    auto w = Hero();
    Send(*w, 7, 2, 0, w->caster);
    w->Frame();
    // The 2 in the last argument is bit one. The lock is still released, as with 0, but the
    // controls are not switched back on, so the two results have to be checked separately.
    Send(*w, 7, 3, 2, w->caster);
    w->Frame();
    EXPECT_EQ(w->Vars().Get(mi_ControlLockCount), 0);
    EXPECT_EQ(w->Vars().Get(b_ControlsEnabled), 0) << "controls switched back on";
}

TEST(HeroHub, ReleaseFlagsRefillChargesAfterSettingThem)
{
    // 0x24 is 0x20 plus 0x04, two release flags that take effect when control is given back. The
    // charges start at 0 by default, so reading 4 afterwards means they were filled up to the
    // maximum as it stands after the flags were applied.
    auto w = Hero({{mi_ReleaseFlags.offset, 0x24}});
    Send(*w, 7, 2, 0, w->caster);
    w->Frame();
    Send(*w, 7, 3, 0, w->caster);
    w->Frame();
    EXPECT_EQ(w->Vars().Get(mi_RewindCharges), 4);
    EXPECT_EQ(w->Vars().Get(mi_MaxRewindCharges), 4);
}

TEST(HeroHub, AHandledHurtTellsTheHeldObjectAndLetsItGo)
{
    constexpr uint32_t kHeldKey = 0x3d00c001u, kHeldModelKey = 0x320000dcu;
    // A melee weapon hit (hurt type 4, sub-type 1) is taken; hurt type 5 is not.
    for (bool handled : {false, true})
    {
        // The world is built by hand because Hero() has no parameter for an extra object such as
        // the held one. The held object's word at offset 4 starts at 7, so that a 0 after the hurt
        // can only come from the hero clearing it.
        auto w = std::make_unique<HeroWorld>();
        w->model.initWords[mb_Active.offset] = 1;
        w->model.initWords[mb_InputEnabled.offset] = 1;
        w->model.initWords[mk_FactoryKey.offset] = kNoKey;
        w->wordObjects.push_back({kHeldKey, kHeldModelKey, {{4, 7}}});
        w->room = {HeroWorld::Floor()};
        w->Load();
        w->Frame();
        OBJ_tdst_GameObject* held = w->Other(kHeldKey);
        ASSERT_NE(held, nullptr);
        AI_EvalFunc_MSGEnable_C(held);  // as the held object's own start-up does
        // Picking objects up is later work: the hero holds it as that code would leave it.
        w->Vars().Set(mo_HeldObject, AI_ObjectToValue(held));
        // The hurt's kind is packed into one value, with the type in the low four bits and the
        // sub-type above them: 0x14 is type 4 with sub-type 1, and 0x05 is type 5 with sub-type 0.
        Send(*w, 1, handled ? 0x14 : 0x05, 0, w->caster);
        w->Frame();
        EXPECT_EQ(w->Vars().Get(mo_HeldObject), handled ? 0u : AI_ObjectToValue(held)) << "handled " << handled;
        ASSERT_EQ(AI_EvalFunc_MSGCount_C(held), handled ? 1 : 0);
        EXPECT_EQ(enemy::WordOf(held, 4), handled ? 0 : 7) << "the held object's word 1";
        if (!handled) continue;
        const AI_tdst_Message* m = AI_EvalFunc_MSGGet_C(held, 0);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->l_Id, 2);
        EXPECT_EQ(m->l_Int1, 207);
    }
}

TEST(HeroHub, MessagesOfOtherIdsAreDropped)
{
    // Value 2 would take control under id 7. The lock count staying at 0 shows that the hub looks
    // at the id first, and the empty queue shows that an unknown message is removed and does not
    // wait for a later frame.
    auto w = Hero();
    Send(*w, 9, 2, 0, w->caster);
    w->Frame();
    EXPECT_EQ(AI_EvalFunc_MSGCount_C(w->hero), 0);
    EXPECT_EQ(w->Vars().Get(mi_ControlLockCount), 0);
}

// ---------------------------------------------------------------- fight values

TEST(HeroWeights, SubStateAndActionGiveTheFightValues)
{
    // The two rows with sub-state 1143 differ only in the action: 523 gives an attack weight of
    // 131 and 524 gives 50, while the state weight stays 211. The attack weight thus depends on
    // the action as well as on the sub-state.
    const struct
    {
        int32_t state, subState, action, attack, stateWeight;
    } cases[] = {{11, 1128, 0, 50, 110}, {11, 1112, 0, 110, 0}, {11, 1143, 523, 131, 211}, {9, 0, 0, 0, 20},
                 {11, 1143, 524, 50, 211}};
    auto w = Hero();
    for (const auto& c : cases)
    {
        // The frame is needed to carry the new action into i_Action. The state and sub-state are
        // written after it, with no further frame before the reads, so the hero's own behaviour
        // cannot replace them in between.
        AI_EvalFunc_ACTSetAction_C(w->hero, c.action);
        w->Frame();
        ASSERT_EQ(w->Vars().Get(i_Action), c.action);
        // The behaviours that reach these states are later work: the state is written as they would.
        w->Vars().Set(i_State, c.state);
        w->Vars().Set(i_SubState, c.subState);
        int32_t attack = -1, state = -1;
        Kaelor_fni_GetAttackWeight(w->hero, &attack);
        Kaelor_fni_GetStateWeight(w->hero, &state);
        EXPECT_EQ(attack, c.attack) << c.subState << " action " << c.action;
        EXPECT_EQ(state, c.stateWeight) << c.subState << " state " << c.state;
    }
}

// ---------------------------------------------------------------- life

TEST(HeroLife, RegenerationGivesOnePointPerSecondWhileTheGameAllowsIt)
{
    for (uint32_t flag : {0u, 1u})
    {
        auto w = Hero({}, {{0xdc, flag}});
        w->Vars().Set(mi_Life, 97);
        const struct
        {
            float seconds;
            int32_t life;
        } frames[] = {{0.6f, 97}, {0.6f, 98}, {3.0f, 99}, {1.2f, 100}, {1.2f, 100}};
        // At most one point is given per frame, however long the frame is. After 1.2 s in two
        // frames life goes from 97 to 98, the single 3 s frame adds one more and not three, and
        // the last frame stays at the maximum of 100.
        for (const auto& f : frames)
        {
            w->Frame(f.seconds);
            EXPECT_EQ(w->Vars().Get(mi_Life), flag ? f.life : 97) << "flag " << flag << " after " << f.seconds;
        }
        EXPECT_EQ(w->Vars().Get(mi_MaxLife), 100);
    }
}

TEST(HeroLife, DrinkingTakesWhatTheReserveGivesUpToTheMaximum)
{
    // A kind-0 power reservoir (50) aside as the object the hero drinks from.
    HeroWorld::RoomBox pool{{4, 4, 0}, {-0.3f, -0.3f, 0, 0.3f, 0.3f, 0.6f}};
    pool.modelKey = 0x0d00f202u;
    const contentkit::EnemyModel content = contentkit::PowerReservoirModel(0);
    pool.vars = contentkit::EnemyVariables(content);
    pool.functionKeys = content.functionKeys;
    // The rows share one hero and one reservoir, so their order matters. The first drink gives 30
    // points and leaves something behind. The second is cut off at the maximum of 100 and reports
    // the reserve empty. The third then gains nothing, although 50 points of life are missing.
    const struct
    {
        int32_t life;
        int32_t after, empty;
    } cases[] = {{50, 80, 0}, {90, 100, 1}, {50, 50, 1}};
    auto w = Hero({}, {}, {}, {pool});
    Vars v = w->Vars();
    OBJ_tdst_GameObject* source = w->room.at(0).object;
    ASSERT_EQ(LifeSource_fnf_GetAmount(source), 50.0f);
    v.Set(gao_InteractObject, AI_ObjectToValue(source));
    for (const auto& c : cases)
    {
        v.Set(mi_Life, c.life);
        int32_t empty = -1;
        Kaelor_fnb_TakeLifeFromObject(w->hero, &empty);
        EXPECT_EQ(v.Get(mi_Life), c.after) << c.life;
        EXPECT_EQ(empty, c.empty) << c.life;
    }
    EXPECT_EQ(LifeSource_fnf_GetAmount(source), 0.0f);
}

TEST(HeroLife, AvailabilityFollowsStateActionAndLife)
{
    // States 4 and 21 answer no even at full life. In state 11 the answer depends on life alone,
    // 100 against 0, and state 24 with a life of 1 shows that a single point is enough.
    const struct
    {
        int32_t state, life, available;
    } cases[] = {{4, 100, 0}, {21, 100, 0}, {11, 100, 1}, {11, 0, 0}, {24, 1, 1}};
    auto w = Hero();
    for (const auto& c : cases)
    {
        w->Vars().Set(i_State, c.state);
        w->Vars().Set(mi_Life, c.life);
        int32_t out = -1;
        Kaelor_fnb_IsAvailable(w->hero, &out);
        EXPECT_EQ(out, c.available) << "state " << c.state << " life " << c.life;
    }
}

// ---------------------------------------------------------------- zones

TEST(HeroZones, ABlendReachesOneWhenItsTimeHasPassedAndThenStops)
{
    auto w = Hero();
    const MATH_tdst_Vector point{0, 0, 0.5f};
    Kaelor_fnv_StartZoneBlend(w->hero, &point, 0.2f);
    // No time has passed since the blend was started, so applying the zones at once must leave it
    // at 0. The blend grows by elapsed time over duration: 0.1 s of 0.2 s is 0.5. By the third
    // frame 0.3 s have passed, which would be 1.5 without the limit at 1.
    Kaelor_fnv_ApplyZoneSet(w->hero);
    EXPECT_EQ(w->Vars().Get(f_ZoneBlend), 0.0f) << "a blend just started has not moved";
    w->Frame(0.1f);
    EXPECT_NEAR(w->Vars().Get(f_ZoneBlend), 0.5f, 1e-4f);
    w->Frame(0.1f);
    w->Frame(0.1f);
    EXPECT_EQ(w->Vars().Get(f_ZoneBlend), 1.0f);
    w->Frame(0.1f);
    EXPECT_EQ(w->Vars().Get(f_ZoneBlend), 1.0f);
}

TEST(HeroZones, OnlyTheSixZoneSetsExist)
{
    // Valid sets are 0 to 5. The steps run on one hero in this order, and set 3 comes first so
    // that the refused 6 and -1 can be seen to leave the mode at 3. Set 5 and set 0 then check
    // both ends of the range.
    const struct
    {
        int32_t set, mode;
    } steps[] = {{3, 3}, {6, 3}, {-1, 3}, {5, 5}, {0, 0}};
    auto w = Hero();
    for (const auto& s : steps)
    {
        Kaelor_SetupZde(w->hero, s.set);
        EXPECT_EQ(w->Vars().Get(i_ZdeMode), s.mode) << "set " << s.set;
    }
}

// ---------------------------------------------------------------- services

TEST(HeroServices, SegmentPlaneIntersection)
{
    // The plane is z = 1 facing up. A point on the plane at the segment's end still counts as a
    // hit, while a miss answers 100000 in all three coordinates, so a caller has to test for that
    // value before using the point. In the last row the plane would be met at 3 / 2.5 = 1.2 of the
    // way, past the end.
    const MATH_tdst_Vector p{0, 0, 1}, n{0, 0, 1};
    const struct
    {
        MATH_tdst_Vector a, b, out;
    } cases[] = {
        {{1, 2, 0}, {3, 4, 1}, {3, 4, 1}},                            // ends on the plane: B
        {{0, 0, 0}, {0, 0, 2}, {0, 0, 1}},                            // crosses halfway
        {{0, 0, 0}, {5, 0, 0}, {100000, 100000, 100000}},             // parallel
        {{0, 0, 2}, {0, 0, 3}, {100000, 100000, 100000}},             // beyond the start
        {{0, 0, -2}, {0, 0, 0.5f}, {100000, 100000, 100000}},         // before the end
    };
    auto w = Hero();
    for (const auto& c : cases)
    {
        MATH_tdst_Vector out{};
        Kaelor_fn_vSegmentPlaneIntersection(w->hero, &out, &p, &n, &c.a, &c.b);
        EXPECT_TRUE(out.x == c.out.x && out.y == c.out.y && out.z == c.out.z)
            << "a z " << c.a.z << " b z " << c.b.z << " got " << out.x << "," << out.y << "," << out.z;
    }
}

TEST(HeroServices, DistanceRatioClampsBothTheDistanceAndTheRopeLength)
{
    // Ropes written with the kit: segment length x nodes of 25, 4 and 10 m,
    // each on an object of its own read with the hero.
    const struct
    {
        float segment;
        uint32_t nodes;
    } ropes[] = {{2.5f, 10}, {1.0f, 4}, {2.5f, 4}};
    // The results fit a scale of 10 m. A distance of 1 m counts as 3 and gives 0.3, and 20 m
    // counts as 10 although the rope is 25 m long. On the 4 m rope 5 m counts as 4 and gives 0.4,
    // and 6 m on the 10 m rope is taken as it is.
    const struct
    {
        float distance;
        size_t rope;
        float ratio;
    } cases[] = {{1, 0, 0.3f}, {20, 0, 1.0f}, {5, 1, 0.4f}, {6, 2, 0.6f}};
    // The modifier types as the engine's start-up installs them, for as long
    // as the world lives.
    const ModifierTypes types;
    // Declared after the modifier types on purpose: locals are destroyed in reverse order, so the
    // world and its ropes go first, while their types are still installed.
    auto w = std::make_unique<HeroWorld>();
    w->model.initWords[mb_Active.offset] = 1;
    w->model.initWords[mk_FactoryKey.offset] = kNoKey;
    for (const auto& r : ropes)
    {
        contentkit::RopeFields f;
        f.segmentLength = r.segment;
        f.nodes.assign(r.nodes, contentkit::RopeNode{8, 0});
        contentkit::Gao g = contentkit::PlacedGao(0x1000 | 0x2000);
        g.ext.modifierList = contentkit::ModifierList({{20, 0, contentkit::RopeBlock(f, {})}}, {});
        w->plainObjects.push_back(g);
    }
    w->Load();
    ASSERT_EQ(w->plain.size(), 3u);
    MATH_tdst_Vector base;
    AI_EvalFunc_OBJGetPos_C(w->hero, &base);
    for (const auto& c : cases)
    {
        // The rope number of a case indexes the loaded objects, which relies on them being in the
        // order in which they were added above. Each one is moved along x from the hero's own
        // position, so the distance is right wherever the hero stands.
        OBJ_tdst_GameObject* roped = w->plain[c.rope];
        ASSERT_NE(roped, nullptr);
        const MATH_tdst_Vector at{base.x + c.distance, base.y, base.z};
        AI_EvalFunc_OBJSetPos_C(roped, &at);
        float out = -1;
        Kaelor_fn_fGetDistanceRatio(w->hero, &out, roped);
        EXPECT_NEAR(out, c.ratio, 1e-6f) << c.distance << " m, rope " << c.rope;
    }
}

TEST(HeroServices, InterpolationAndTravelTimeReportBadArgumentsAndAnswerZero)
{
    auto w = Hero();
    const struct
    {
        // The end 1.0 is included and gives the maximum, and 0.5 gives 2 + 0.5 x 4 = 4. A
        // coefficient outside 0 to 1, or a minimum above the maximum, answers 0. That lies outside
        // the range 2 to 6 and so cannot be mistaken for an interpolated value.
        float coef, min, max, out;
    } coefs[] = {{1.0f, 2, 6, 6}, {0.5f, 2, 6, 4}, {1.01f, 2, 6, 0}, {-0.1f, 2, 6, 0}, {0.5f, 6, 2, 0}};
    for (const auto& c : coefs)
    {
        float out = -1;
        Kaelor_fn_fGetCoefNormWithBoundary(w->hero, &out, c.coef, c.min, c.max);
        EXPECT_FLOAT_EQ(out, c.out) << c.coef << " in " << c.min << ".." << c.max;
    }
    const struct
    {
        // 10 m at 4 m/s takes 2.5 s. A speed as low as 0.0005 is refused like a negative distance
        // and answers 0, not the 20000 s that the division would give.
        float distance, speed, out;
    } travels[] = {{10, 4, 2.5f}, {-1, 4, 0}, {10, 0.0005f, 0}};
    for (const auto& c : travels)
    {
        float out = -1;
        Kaelor_fn_fGetTimeToTravelAtSpeed(w->hero, &out, c.distance, c.speed);
        EXPECT_FLOAT_EQ(out, c.out) << c.distance << " at " << c.speed;
    }
}

TEST(HeroServices, FocusPointTellsTheCameraWhetherOneIsSet)
{
    auto w = Hero();
    const MATH_tdst_Vector none{0, 0, 0}, some{1, 2, 3};
    // The real point is set first, so the zero vector that follows also shows that an earlier
    // focus point is overwritten and not kept.
    for (const MATH_tdst_Vector& p : {some, none})
    {
        Kaelor_fnv_SetFocusPoint(w->hero, &p);
        MATH_tdst_Vector out{-1, -1, -1};
        Kaelor_fnv_GetFocusPoint(w->hero, &out);
        EXPECT_TRUE(out.x == p.x && out.y == p.y && out.z == p.z);
    }
}

TEST(HeroServices, FittingAnItemIntoNoTimeClampsTheFrequency)
{
    contentkit::HeroModel model;
    model.actions.push_back({3, 120});  // two seconds at 60 frames a second
    auto w = Hero({}, {}, model);
    ASSERT_EQ(AI_EvalFunc_ACTSetAction_C(w->hero, 3), 3);
    // At frequency 30 the action lasts two seconds, so stretching it to four needs 30 x 2 / 4 =
    // 15. Squeezing it into 0.001 s would need 60000, which is held at 255, and zero seconds gives
    // the same limit. The frequency is put back to 30 before each case so that all three start
    // alike.
    for (const auto& [seconds, frequency] : {std::pair{4.0f, 15.0f}, {0.0f, 255.0f}, {0.001f, 255.0f}})
    {
        AI_EvalFunc_ANISetFrequency_C(w->hero, 0, 30.0f);
        ASSERT_EQ(AI_EvalFunc_ANIGetFrequency_C(w->hero, 0), 30.0f);
        Kaelor_fnv_FitActionDuration(w->hero, 0, seconds);
        EXPECT_EQ(AI_EvalFunc_ANIGetFrequency_C(w->hero, 0), frequency) << seconds << " s";
    }
}

TEST(HeroServices, PerpendicularDirectionIsFlatAndUnit)
{
    auto w = Hero();
    // The procedure flattens its two input points in place, so a caller that still needs their
    // heights must pass copies. From a to b the flat direction is +x, and the answer -y is that
    // direction turned a quarter to the right as seen from above.
    MATH_tdst_Vector a{0, 0, 5}, b{2, 0, 9}, out{};
    Kaelor_fn_vGetPerpendicularDir(w->hero, &out, &a, &b);
    EXPECT_EQ(a.z, 0.0f);
    EXPECT_EQ(b.z, 0.0f);
    EXPECT_NEAR(out.x, 0.0f, 1e-6f);
    EXPECT_NEAR(out.y, -1.0f, 1e-6f);
    EXPECT_EQ(out.z, 0.0f);
}

// ---------------------------------------------------------------- weapons

TEST(HeroWeapons, IndexesOutsideTheSlotsChangeNothing)
{
    const struct
    {
        int32_t index, on;
        // The steps build on each other: index -1 addresses all three slots at once, 0 to 2 a
        // single slot, and 3 or -2 nothing. After all are switched on, 3 and -2 leave 1 1 1, index
        // 1 off gives 1 0 1, -1 off clears all, and 2 on gives 0 0 1.
        int32_t flags[3];
    } steps[] = {{-1, 1, {1, 1, 1}}, {3, 0, {1, 1, 1}},  {-2, 0, {1, 1, 1}},
                 {1, 0, {1, 0, 1}},  {-1, 0, {0, 0, 0}}, {2, 1, {0, 0, 1}}};
    auto w = Hero();
    for (const auto& s : steps)
    {
        Kaelor_fn_SetWeaponActivation(w->hero, s.index, s.on);
        for (uint32_t k = 0; k < 3; ++k)
            EXPECT_EQ(w->Vars().Get(mab_WeaponActive[k]), s.flags[k]) << "index " << s.index << " slot " << k;
    }
}

// ---------------------------------------------------------------- per frame

TEST(HeroFrame, FifteenSecondsOfFallingOpenTheMenuAndSkipTheRestOfTheFrame)
{
    auto w = Hero({}, {}, {}, {}, false, false, true);
    const flow::MenusVars& menu = *flowtest::MenusIn(*w);
    AI_EvalFunc_ACTSetAction_C(w->hero, 59);
    // Action 59 counts as falling. 14.9 s stays just under the limit of 15 s, and the 0.2 s frame
    // below takes the total to 15.1 s, which opens the menu.
    w->Frame(14.9f);
    EXPECT_EQ(menu.b_MenuOn, 0);
    EXPECT_EQ(AI_gi_PauseCount, 0);
    // A rising layer flash shows whether the frame's timers ran.
    Kaelor_fnv_StartLayerFlash(w->hero, 1, -1.0f);
    w->Frame(0.2f);
    EXPECT_EQ(menu.b_MenuOn, 1) << "the menu opened";
    EXPECT_EQ(menu.b_OpenedByScript, 1);
    EXPECT_EQ(AI_gi_PauseCount, 1) << "the game paused";
    EXPECT_EQ(w->Vars().Get(f_FlashAlpha), 0.0f) << "the rest of the frame did not run";
    // The player goes back to the game from the menu.
    Menus_fnv_CloseToGame(w->Other(flow::kMenusKey));
    ASSERT_EQ(AI_gi_PauseCount, 0);
    // The hero has to leave the falling action before the next frame for the menu to stay closed.
    // The flash then reads 50 after this 0.1 s frame, counted from 0, so the time of the skipped
    // frame is not made up later.
    AI_EvalFunc_ACTSetAction_C(w->hero, 0);
    w->Frame(0.1f);
    EXPECT_EQ(menu.b_MenuOn, 0) << "not falling: the menu stays closed";
    EXPECT_EQ(w->Vars().Get(f_FlashAlpha), 50.0f);
}

TEST(HeroFrame, AFixedPushMovesTheHeroOnlyWithControlsOn)
{
    const struct
    {
        uint32_t controls;
        int32_t mode;
        float scale;  ///< of push x strength added; 0: no push
    } cases[] = {{0, 0, 0}, {1, 0, 1}, {1, 1, 0.5f}};
    // With the push (2, -4) at strength 3, mode 0 adds all of (6, -12) to the starting speed (1,
    // 1) and gives (7, -11). Mode 1 adds half of it and gives (4, -5). The speed limit follows the
    // mode too, and without a push it keeps its earlier value.
    for (const auto& c : cases)
    {
        auto w = Hero({{i_PushKind.offset, 1},
                       {v_PushVector.offset, F(2)},
                       {v_PushVector.offset + 4, F(-4)},
                       {f_PushStrength.offset, F(3)},
                       {b_ControlsEnabled.offset, c.controls}},
                      {}, {}, {{{0, 0, 0}, {-5, -5, -0.2f, 5, 5, 0}}});  // on a floor the ground behaviour keeps still
        AI_EvalFunc_ANISetPlayerMode_C(w->hero, 0, c.mode);
        ASSERT_EQ(AI_EvalFunc_ANIGetPlayerMode_C(w->hero, 0), c.mode);
        // Hero() has already run one frame with the push set up, so the speed is written again
        // here to give the sum below a known starting point. The limit is read just before the
        // frame for the same reason.
        const MATH_tdst_Vector start{1, 1, 0};
        AI_EvalFunc_DYNSetSpeed_C(w->hero, &start);
        const DYN_tdst_Dynamics* dyn = w->hero->pst_Base->pst_Dynamics;
        ASSERT_NE(dyn, nullptr);
        const float limit = dyn->f_SpeedLimit;
        w->Frame(0.5f);
        const MATH_tdst_Vector speed = AI_EvalFunc_DYNGetSpeed_C(w->hero);
        EXPECT_EQ(speed.x, 1 + 2 * 3 * c.scale) << "mode " << c.mode << " controls " << c.controls;
        EXPECT_EQ(speed.y, 1 - 4 * 3 * c.scale) << "mode " << c.mode << " controls " << c.controls;
        EXPECT_EQ(speed.z, 0.0f);
        EXPECT_EQ(dyn->f_SpeedLimit, c.scale == 0 ? limit : c.mode ? 10.0f : 2147483648.0f);
    }
}

TEST(HeroFrame, PostFrameRunsTheIkStepsItsFlagsAsk)
{
    // Both blends grow only in the placement steps; the hand step stays off.
    auto w = Hero({{b_FootIK.offset, 1}, {f_FootIKBlendRate.offset, F(2)}, {f_HandBlendRate.offset, F(2)}});
    // Both blends are given the same rate of 2 per second, so only the foot flag sets them apart.
    // The first frame inside Hero() has already moved the foot blend, so the check is on its
    // growth: 0.1 s x 2 = 0.2.
    const float feet = w->Vars().Get(f_FootIKBlend);
    EXPECT_GT(feet, 0.0f);
    w->Frame(0.1f);
    EXPECT_NEAR(w->Vars().Get(f_FootIKBlend), feet + 0.2f, 1e-6f);
    EXPECT_EQ(w->Vars().Get(f_HandBlend), 0.0f);
}

// ---------------------------------------------------------------- no hero

TEST(HeroBadInput, ProceduresGivenNoHeroAnswerNeutrallyAndLogOnce)
{
    auto w = Hero();
    kootest::TempDir dir(true);
    // Two kinds of wrong argument are tried: no object at all, and a real object that is not a
    // hero. The log is opened anew for each, so that the count of lines further down covers one
    // pass only.
    for (OBJ_tdst_GameObject* o : {static_cast<OBJ_tdst_GameObject*>(nullptr), w->caster})
    {
        ERR_InitLog();
        int32_t i = -7;
        float f = -7;
        MATH_tdst_Vector v{-7, -7, -7}, a{1, 1, 1}, b{2, 2, 2};
        // What counts as neutral depends on the procedure: mostly 0, but the intersection answers
        // its no-hit value of 100000, and procedures that answer nothing only have to return. The
        // save check relies on this hero having kNoKey, so that the world holds no records of its
        // own.
        const struct
        {
            const char* name;
            std::function<bool()> run;  ///< true when the answer is neutral
        } cases[] = {
            {"Kaelor_fnb_IsAvailable", [&] { Kaelor_fnb_IsAvailable(o, &i); return i == 0; }},
            {"Kaelor_fnb_IsDead", [&] { Kaelor_fnb_IsDead(o, &i); return i == 0; }},
            {"Kaelor_fni_GetAttackWeight", [&] { Kaelor_fni_GetAttackWeight(o, &i); return i == 0; }},
            {"Kaelor_fni_GetStateWeight", [&] { Kaelor_fni_GetStateWeight(o, &i); return i == 0; }},
            {"Kaelor_fnb_TakeLifeFromObject", [&] { Kaelor_fnb_TakeLifeFromObject(o, &i); return i == 0; }},
            {"Kaelor_fn_fGetDistanceRatio", [&] { Kaelor_fn_fGetDistanceRatio(o, &f, w->hero); return f == 0; }},
            {"Kaelor_fn_fGetCoefNormWithBoundary",
             [&] { Kaelor_fn_fGetCoefNormWithBoundary(o, &f, 0.5f, 0, 1); return f == 0; }},
            {"Kaelor_fn_vSegmentPlaneIntersection",
             [&] { Kaelor_fn_vSegmentPlaneIntersection(o, &v, &a, &a, &a, &b); return v.x == 100000; }},
            {"Kaelor_fnv_GetFocusPoint", [&] { Kaelor_fnv_GetFocusPoint(o, &v); return v.x == 0; }},
            {"Kaelor_fnb_PushAwayObjects", [&] { Kaelor_fnb_PushAwayObjects(o, &i, 0xff); return i == 0; }},
            {"Kaelor_fnb_IsSpaceFree", [&] { Kaelor_fnb_IsSpaceFree(o, &i, &a); return i == 0; }},
            {"Kaelor_fn_bProcessControlMessages",
             [&] { AI_tdst_Message m{}; m.l_Int1 = 2; Kaelor_fn_bProcessControlMessages(o, &i, &m); return i == 0; }},
            {"Kaelor_fn_SetWeaponActivation", [&] { Kaelor_fn_SetWeaponActivation(o, -1, 1); return true; }},
            {"Kaelor_SetupZde", [&] { Kaelor_SetupZde(o, 1); return true; }},
            {"Kaelor_fnv_SaveStateToFactory",
             [&] { Kaelor_fnv_SaveStateToFactory(o); return !AI_gi_NbFactoryRecords; }},
        };
        for (const auto& c : cases) EXPECT_TRUE(c.run()) << c.name << (o ? " on a non-hero" : " on null");
        // The log is closed before it is read back, so that all its lines are in the file. Each
        // procedure ran once, so its line must be there exactly once: none would mean a silent
        // refusal, and two a doubled report.
        ERR_CloseLog();
        const std::string log = kootest::ReadFile(dir / "KOO.LOG");
        for (const auto& c : cases)
        {
            const std::string line = std::string(c.name) + ": not a hero object";
            size_t n = 0;
            for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) ++n;
            EXPECT_EQ(n, 1u) << line;
        }
    }
}
}  // namespace
