// The teleporter with the pulse manager that brings the hero back, the
// map-change trigger and the message drain, in a level world. The
// departure and arrival are plain marks; a kit actor (which keeps what it
// is sent) stands for the object the teleporter tells. The kit hero's
// actions only wait (no root keys), so he stays where the transfer and the
// return put him; his going and coming back are read from his activation
// and his place.

#include <gtest/gtest.h>

#include "ai/AIcompiled.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjposition.h"
#include "scripts/support/EnemyWorld.h"
#include "contentkit/AiWriter.h"
#include "engine/Sound/SNDmusic.h"
#include "engine/OBJects/OBJgameobject.h"
#include "pc/TIMframe.h"
#include "scripts/encounters/rewind/VCRManagerVars.h"
#include "scripts/enemies/EnemyCommon.h"
#include "scripts/levels/LVLmodels.h"
#include "scripts/objects/IOManagerProcs.h"
#include "scripts/levels/LevelVars.h"
#include "scripts/levels/LVLuniverseWords.h"
#include "scripts/flow/UniverseVars.h"
#include "scripts/support/LevelWorld.h"
#include "scripts/support/ObjectsWorld.h"
#include "scripts/support/PulseManager.h"
#include "scripts/hero/hero_tone_bank.h"

#include <cstddef>
#include <functional>
#include <map>
#include <vector>

namespace level_teleporter_test
{
using contentkit::LevelLayout;
using leveltest::LevelWorld;
using leveltest::ModelKeys;
using V = MATH_tdst_Vector;

constexpr uint32_t kTeleporterModel = 0x3d720020u, kMapChangeModel = 0x3d720021u, kDrainModel = 0x3d720022u,
                   kSoundTriggerModel = 0x3d720023u;
constexpr V kDeparture{4, 0, 0}, kArrival{-4, 2, 0};

/// The engine clock's microsecond counters (delayed messages come due by
/// them), moved with the world's frames here and put back afterwards.
struct Clock
{
    uint64_t frameUs = TIM_gull_FrameTimeUs, timeUs = TIM_gull_TimeUs;
    ~Clock()
    {
        TIM_gull_FrameTimeUs = frameUs;
        TIM_gull_TimeUs = timeUs;
    }
};

struct Teleport
{
    Clock clock;
    LevelWorld w;
    size_t teleporter = 0, notified = 0;

    /// More words of the teleporter's variables (its sounds); more objects
    /// of the world, and the words naming them, before the load.
    explicit Teleport(bool withPulseManager = true, const std::map<uint32_t, uint32_t>& more = {},
                      const std::function<void(Teleport&, std::map<uint32_t, uint32_t>&)>& objects = {})
    {
        // His actions' tracks only wait: he stays where he is put.
        w.c.e.world.model.freeRoot = true;
        if (withPulseManager)
        {
            w.c.e.world.wordObjects.push_back(leveltest::PulseManager(true));
            w.c.e.startedWordObjects.push_back(leveltest::kManagerKey);
        }
        const uint32_t departure = w.AddMark(kDeparture), arrival = w.AddMark(kArrival);
        notified = w.c.e.AddActor({0, 4, 0});
        ModelKeys keys;
        keys.main = lvl::kTeleporterMessagesKey;
        keys.start = lvl::kTeleporterStartKey;
        keys.others = {lvl::kTeleporterTransferKey};
        std::map<uint32_t, uint32_t> words{{0, arrival},     {4, w.c.e.ActorKey(notified)}, {8, 7}, {16, -1},
                                           {48, departure}, {52, uint32_t(-1)}};
        for (const auto& [at, word] : more) words[at] = word;
        if (objects) objects(*this, words);
        teleporter = w.AddModel(LevelLayout::Teleporter, kTeleporterModel, keys, words);
        w.Load();
    }
    OBJ_tdst_GameObject* Hero() const { return w.Hero(); }
    bool HeroActive() const { return (Hero()->ul_ControlFlags & OBJ_C_ControlFlag_Active) > 0u; }
    void Frame()
    {
        TIM_gull_FrameTimeUs = uint64_t(herotest::kFrame * 1000000.0f + 0.5f);
        TIM_gull_TimeUs += TIM_gull_FrameTimeUs;
        w.Frame();
    }
    void Run(float seconds)
    {
        for (float at = 0.0f; at < seconds - herotest::kFrame * 0.5f; at += herotest::kFrame) Frame();
    }
    void Order()
    {
        AI_EvalFunc_MSGSendId_C(w.Model(teleporter), 110, 0);
        Frame();
    }
    /// Messages of the id the notified actor got from the teleporter since the last call.
    int Told(int32_t id)
    {
        OBJ_tdst_GameObject* actor = w.c.e.actors.at(notified);
        int n = 0;
        while (AI_EvalFunc_MSGCount_C(actor) > 0)
        {
            const AI_tdst_Message m = *AI_EvalFunc_MSGTakeLast_C(actor);
            n += m.l_Id == id && AI2C_RefToObject(m.ul_Sender) == w.Model(teleporter);
        }
        return n;
    }
    float RewindTime() const { return objectstest::VcrOf(w.c.e.world).Get(encounters::vcr::mf_AvailableTime); }
};

TEST(LevelTeleporter, TheHeroVanishesAtTheDepartureAndThePulseManagerBringsHimBackAtTheArrival)
{
    Teleport t;
    t.Order();
    EXPECT_TRUE(t.HeroActive()) << "the transfer waits 0.1 s";

    t.Run(0.15f);
    EXPECT_FALSE(t.HeroActive()) << "gone from the world";
    EXPECT_EQ(t.w.Word(t.teleporter, 48), 0u) << "the departure is used up";
    EXPECT_EQ(t.Told(110), 1) << "the object to notify got 110";
    EXPECT_NEAR(t.RewindTime(), 20.0f, 0.15f) << "20 s of rewind granted, counting down since";

    t.Run(0.5f);
    EXPECT_FALSE(t.HeroActive()) << "the return comes 0.9 s after the transfer";
    t.Run(0.5f);
    EXPECT_TRUE(t.HeroActive()) << "the pulse manager's flash brought him back";

    for (int i = 0; i < 20; ++i)
    {
        if (i == 0) t.Order();
        t.Frame();
        ASSERT_TRUE(t.HeroActive()) << "a second order finds no departure: frame " << i;
    }
    EXPECT_EQ(t.Told(110), 0);
}

TEST(LevelTeleporter, TheHeroIsPutAtTheDepartureAndComesBackAtTheArrival)
{
    Teleport t;
    const auto heroAt = [&] {
        V p{0, 0, 0};
        AI_EvalFunc_OBJGetPos_C(t.Hero(), &p);
        return p;
    };
    t.Order();
    t.Run(0.15f);
    ASSERT_FALSE(t.HeroActive());
    V p = heroAt();
    EXPECT_FLOAT_EQ(p.x, kDeparture.x) << "at the departure";
    EXPECT_FLOAT_EQ(p.y, kDeparture.y);
    EXPECT_FLOAT_EQ(p.z, kDeparture.z);
    t.Run(1.0f);
    ASSERT_TRUE(t.HeroActive());
    p = heroAt();
    EXPECT_NEAR(p.x, kArrival.x, 1e-4f) << "back at the arrival";
    EXPECT_NEAR(p.y, kArrival.y, 1e-4f);
    EXPECT_NEAR(p.z, kArrival.z, 1e-4f);
}

constexpr uint32_t kSwitcherKey = 0x3d720030u, kSwitcherModel = 0x3d720031u, k1500Model = 0x3d720032u;
constexpr uint32_t kFirstSetWord = 412, kSecondSetWord = 688, kSwitchedWord = 128;

/// A switching object's variables: plain words with an object of its first
/// set at 412 and one of its second set at 688.
contentkit::AiVars SwitcherVars(uint32_t first, uint32_t second)
{
    const auto words = [](const char* name, uint32_t from, uint32_t to) {
        contentkit::AiVariable v;
        v.name = name;
        v.elementWord = (to - from) / 4;
        v.words.assign(v.elementWord, 0);
        return v;
    };
    const auto object = [](const char* name, uint32_t key) {
        contentkit::AiVariable v;
        v.name = name;
        v.type = 0x28;
        v.words = {key};
        return v;
    };
    contentkit::AiVars vars;
    vars.variables = {words("ai_Before", 0, kFirstSetWord), object("o_FirstSet", first),
                      words("ai_Between", kFirstSetWord + 4, kSecondSetWord), object("o_SecondSet", second),
                      words("ai_After", kSecondSetWord + 4, kSecondSetWord + 12)};
    return vars;
}

// The transfer's frame: the hero, already gone (his AI stopped, so his box
// keeps what he is sent), is asked 254 with the teleporter's hero value; the
// rewind gets 20 s; the switch's first object set goes on and its second
// off; the object to notify gets 110 (the hero here: after the request); the
// listeners of the interactive objects get 352 with the event id after it (a
// controller 1500 registered by its own start marks it); the return comes
// 0.9 s later.
TEST(LevelTeleporter, TheTransferAsksTheHeroGrantsRewindSwitchesTheSetsNotifiesAndTellsTheListenersItsEvent)
{
    using lvl::TeleporterVars;
    const struct
    {
        const char* name;
        int32_t eventId;
        bool notifyHero;
        uint32_t completed;  ///< controller 1500's word 0 afterwards: bit n for event 1500 + n
    } cases[] = {
        {"event 1500, the hero notified", 1500, true, 1u},
        {"event 1500, the actor notified", 1500, false, 1u},
        {"event 1504", 1504, true, 16u},
        {"no event (-1)", -1, true, 0u},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        uint32_t on = 0, off = 0;
        size_t controller = 0;
        Teleport t(true, {{offsetof(TeleporterVars, i_EventId), uint32_t(c.eventId)}},
                   [&](Teleport& t, std::map<uint32_t, uint32_t>& words) {
                       on = t.w.AddMark({8, 0, 0});
                       off = t.w.AddMark({8, 2, 0});
                       herotest::HeroWorld::WordObject sw{kSwitcherKey, kSwitcherModel, {}};
                       sw.vars = SwitcherVars(on, off);
                       t.w.c.e.world.wordObjects.push_back(sw);
                       words[offsetof(TeleporterVars, o_Switch)] = kSwitcherKey;
                       if (c.notifyHero) words[offsetof(TeleporterVars, o_Notify)] = enemytest::kHeroKey;
                       controller = t.w.AddModel(LevelLayout::Controller1500, k1500Model, leveltest::Keys1500(),
                                                 {{8, herotest::kNoKey}});
                   });
        OBJ_tdst_GameObject* hero = t.Hero();
        OBJ_tdst_GameObject* self = t.w.Model(t.teleporter);
        OBJ_tdst_GameObject* switcher = t.w.c.e.world.Other(kSwitcherKey);
        const auto shown = [&](uint32_t key) {
            return (t.w.Mark(key)->ul_ControlFlags & OBJ_C_ControlFlag_NoDisplay) == 0u;
        };
        ASSERT_TRUE(shown(on) && shown(off));
        ASSERT_EQ(t.w.Word(controller, 0), 0u);
        OBJ_tdst_GameObject* actor = t.w.c.e.actors.at(t.notified);
        // The notified kit actor also listens, registered through the
        // manager's procedure as a level controller's start registers: its
        // box shows the notice and the report in their order.
        if (!c.notifyHero) IO_Manager_fnv_AddListener(t.w.Io(), actor);
        t.Order();
        t.Run(0.15f);
        ASSERT_FALSE(t.HeroActive());

        // What the hero was sent by the teleporter, in arrival order.
        std::vector<AI_tdst_Message> toHero;
        for (int32_t i = 0; i < AI_EvalFunc_MSGCount_C(hero); ++i)
            if (const AI_tdst_Message* m = AI_EvalFunc_MSGGet_C(hero, i); AI2C_RefToObject(m->ul_Sender) == self)
                toHero.push_back(*m);
        ASSERT_EQ(toHero.size(), c.notifyHero ? 2u : 1u);
        EXPECT_EQ(toHero[0].l_Id, 2);
        EXPECT_EQ(toHero[0].l_Int1, 254);
        EXPECT_EQ(toHero[0].l_Int2, 7) << "the teleporter's hero value";
        if (c.notifyHero)
        {
            EXPECT_EQ(toHero[1].l_Id, 110) << "the notice after the request";
        }
        if (!c.notifyHero)
        {
            std::vector<AI_tdst_Message> toActor;
            for (int32_t i = 0; i < AI_EvalFunc_MSGCount_C(actor); ++i)
                if (const AI_tdst_Message* m = AI_EvalFunc_MSGGet_C(actor, i); AI2C_RefToObject(m->ul_Sender) == self)
                    toActor.push_back(*m);
            ASSERT_EQ(toActor.size(), 2u);
            EXPECT_EQ(toActor[0].l_Id, 110) << "the notice first";
            EXPECT_EQ(toActor[1].l_Id, 2);
            EXPECT_EQ(toActor[1].l_Int1, 352) << "then the report";
            EXPECT_EQ(toActor[1].l_Int2, c.eventId);
        }
        EXPECT_EQ(t.Told(110), c.notifyHero ? 0 : 1);

        EXPECT_NEAR(t.RewindTime(), 20.0f, 0.15f);
        EXPECT_EQ(enemy::WordOf(switcher, kSwitchedWord), 1) << "the switch marked switched";
        EXPECT_TRUE(shown(on)) << "the first set on";
        EXPECT_FALSE(shown(off)) << "the second set off";
        EXPECT_EQ(t.w.Word(controller, 0), c.completed) << "352 with the event id to the listeners";

        t.Run(1.0f);
        EXPECT_TRUE(t.HeroActive()) << "brought back";
    }
}

TEST(LevelTeleporter, WithoutAPulseManagerOrAnArrivalTheHeroIsNeverTakenAway)
{
    const struct
    {
        bool pulseManager;
        uint32_t arrival;  ///< the arrival word (kept: the kit's mark)
        const char* line;
    } cases[] = {
        {false, 1, "Level_Teleporter: no pulse manager to bring the hero back: no transfer"},
        {true, 0, "Level_Teleporter: no arrival to bring the hero back to: no transfer"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.line);
        std::map<uint32_t, uint32_t> more;
        if (c.arrival == 0) more[offsetof(lvl::TeleporterVars, o_Arrival)] = 0;
        Teleport t(c.pulseManager, more);
        enemytest::LogCapture log;
        t.Order();
        t.Run(0.5f);
        EXPECT_TRUE(t.HeroActive());
        EXPECT_EQ(t.Told(110), 0);
        EXPECT_NE(t.w.Word(t.teleporter, 48), 0u) << "the departure is kept";
        EXPECT_EQ(log.Count(c.line), 1u) << log.Text();
    }
}

TEST(LevelSmallModels, TheMapChangeTriggerAsksForTheMainMenuListAndTheDrainEmptiesTheBox)
{
    LevelWorld w;
    ModelKeys mapChange;
    mapChange.main = lvl::kMapChangeMainKey;
    w.AddModel(LevelLayout::PlainController, kMapChangeModel, mapChange);
    ModelKeys drain;
    drain.main = 0x70000478u;
    const size_t drainer = w.AddModel(LevelLayout::PlainController, kDrainModel, drain);
    w.Load();
    EXPECT_EQ(w.GameStateWord(lvl::universe::kRequestedList), flow::kMainMenuListKey);
    for (int i = 0; i < 3; ++i) AI_EvalFunc_MSGSendId_C(w.Model(drainer), 100 + i, i);
    EXPECT_EQ(AI_EvalFunc_MSGCount_C(w.Model(drainer)), 3);
    w.Frame();
    EXPECT_EQ(AI_EvalFunc_MSGCount_C(w.Model(drainer)), 0);
}

/// The teleporter's and the sound trigger's sounds on the game's sound (a
/// loopback output whose bank's events each play a looping tone).
class LevelSounds : public herotest::ToneRoad
{
protected:
    static constexpr uint32_t kEffect = 0xf00e0301u, kOther = 0xf00e0302u, kStateEvent = 0xf00e0303u;
    static constexpr int32_t kState = 3;
};

TEST_F(LevelSounds, TheTransferPlaysKinds1And2OnTheTeleporterAndHandsKind3ToSoundState3)
{
    StartTones({kEffect, kOther, kStateEvent});
    using lvl::TeleporterVars;
    const uint32_t sounds = offsetof(TeleporterVars, ak_Sounds), kinds = offsetof(TeleporterVars, ai_SoundKinds);
    // Sound 1 is none: its kind plays nothing.
    Teleport t(true, {{sounds, kEffect},
                      {kinds, 2},
                      {kinds + 4, 1},
                      {sounds + 8, kOther},
                      {kinds + 8, 1},
                      {sounds + 12, kStateEvent},
                      {kinds + 12, uint32_t(kState)}});
    const herotest::Started started;
    t.Order();
    EXPECT_EQ(started.Count(), 0u) << "nothing before the transfer";
    EXPECT_EQ(CMusicManager::GetInstance()->GetSlotEvent(kState), 0u);
    t.Run(0.15f);
    ASSERT_FALSE(t.HeroActive()) << "the transfer ran";
    EXPECT_EQ(started.Count(), 2u) << "the effect and the other sound of kind 1";
    EXPECT_EQ(CMusicManager::GetInstance()->GetSlotEvent(kState), kStateEvent) << "kind 3 is sound state 3's event";
    EXPECT_EQ(CMusicManager::GetInstance()->GetSlotEvent(1), 0u) << "kinds 1 and 2 are no states";
    EXPECT_EQ(CMusicManager::GetInstance()->GetSlotEvent(2), 0u);
}

TEST_F(LevelSounds, TheSoundTriggerPlaysItsSoundsAtEachRequest206Only)
{
    StartTones({kEffect, kOther, kStateEvent});
    LevelWorld w;
    ModelKeys keys;
    keys.main = lvl::kSoundTriggerMessagesKey;
    keys.start = lvl::kSoundTriggerStartKey;
    using lvl::SoundTriggerVars;
    const uint32_t sounds = offsetof(SoundTriggerVars, ak_Sounds), kinds = offsetof(SoundTriggerVars, ai_SoundKinds);
    const size_t trigger = w.AddModel(LevelLayout::SoundTrigger, kSoundTriggerModel, keys,
                                      {{sounds, kEffect}, {kinds, 2}, {sounds + 12, kOther}, {kinds + 12, 1}});
    w.Load();
    const herotest::Started started;
    const struct
    {
        int32_t id, value;
        uint32_t plays;
    } messages[] = {{2, 207, 0}, {110, 206, 0}, {2, 206, 2}, {2, 206, 2}};
    uint32_t total = 0;
    for (const auto& m : messages)
    {
        AI_EvalFunc_MSGSendId_C(w.Model(trigger), m.id, m.value);
        w.Frame();
        total += m.plays;
        EXPECT_EQ(started.Count(), total) << "after " << m.id << "/" << m.value;
    }
    EXPECT_EQ(herotest::Started::LastEffect(), kEffect);
}
}  // namespace level_teleporter_test
