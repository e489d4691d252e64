// The message-sound model on a kit-written object beside the hero, run by
// the AI pass with the game's sound started on a loopback output: which
// messages play which of its two events, that every waiting message is
// taken in one pass, and the switch kept in the object's factory record.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "ai/AIfactory.h"
#include "ai/functions/AIFmessage.h"
#include "engine/Sound/SNDinterface.h"
#include "scripts/hero/HeroMessageSound.h"
#include "scripts/support/HeroWorld.h"
#include "hero_tone_bank.h"

using herotest::HeroWorld;

namespace
{
constexpr uint32_t kTrackKey = 0x3204b0edu;
constexpr uint32_t kObjectKey = 0x3d00f101u, kModelKey = 0x3d00f201u;
constexpr uint32_t kSoundA = 0x00d0c301u, kSoundB = 0x00d0c302u;
constexpr uint32_t kRecordKey = 0x3d00f301u;
constexpr int32_t kEffects = 2;

int32_t Word(int32_t id, int32_t int1)
{
    return int32_t(uint32_t(int1) << 16 | uint32_t(id & 0xffff));
}

/// The model's settings, in its variables' order.
struct Settings
{
    int32_t useSecond = 0;
    int32_t messageA = 101;
    uint32_t soundA = kSoundA;
    int32_t messageB = 102;
    int32_t soundKind = kEffects;
    int32_t factoryKey = -1;
    uint32_t soundB = kSoundB;
};

contentkit::AiVariable IntVar(const char* name, uint32_t word)
{
    contentkit::AiVariable v;
    v.name = name;
    v.type = 0x21;
    v.elementWord = 1;
    v.words = {word};
    return v;
}

/// A bank of two looping events, A and B, on one sample.
class MessageSound : public herotest::ToneRoad
{
protected:
    void SetUp() override { StartTones({kSoundA, kSoundB}); }

    /// The hero's world with the model's object, its track on slot 0.
    OBJ_tdst_GameObject* Load(const Settings& s)
    {
        world.reset();
        world = std::make_unique<HeroWorld>();
        HeroWorld::WordObject o{kObjectKey, kModelKey, {}};
        contentkit::AiVars vars;
        vars.variables = {IntVar("b_UseSecond", uint32_t(s.useSecond)), IntVar("i_MessageA", uint32_t(s.messageA)),
                          IntVar("snd_SoundA", s.soundA),         IntVar("i_MessageB", uint32_t(s.messageB)),
                          IntVar("i_SoundKind", uint32_t(s.soundKind)), IntVar("i_FactoryKey", uint32_t(s.factoryKey)),
                          IntVar("snd_SoundB", s.soundB)};
        vars.initTracks[0] = kTrackKey;
        o.vars = vars;
        o.functionKeys = {kTrackKey};
        o.identity = OBJ_C_IdentityFlag_Msg;
        world->wordObjects.push_back(o);
        world->Load();
        return world->Other(kObjectKey);
    }

    /// What a pass played: the number of effect sounds started and the last
    /// one's event (0 when none started).
    struct Heard
    {
        uint32_t count;
        uint32_t last;
        bool operator==(const Heard&) const = default;
    };
    /// Sends the messages (id, i_Int1), oldest first, and runs one frame.
    Heard Pass(OBJ_tdst_GameObject* object, const std::vector<std::pair<int32_t, int32_t>>& messages)
    {
        const MATH_tdst_Vector null{0, 0, 0};
        for (const auto& [id, int1] : messages)
            AI_EvalFunc_MSGSendFull_C(object, id, nullptr, nullptr, &null, &null, 0, 0, int1, 0);
        const uint32_t before = SND_GetRewindCount();
        world->Frame();
        const uint32_t count = SND_GetRewindCount() - before;
        return {count, count ? uint32_t(SND_GetCategoryEventId(kEffects)) : 0u};
    }
};

TEST_F(MessageSound, TheListenedMessagePlaysItsSoundWhenItsValueMatches)
{
    const struct
    {
        const char* what;
        Settings settings;
        int32_t id, int1;
        uint32_t played;  ///< 0: nothing
    } cases[] = {
        {"A asks for 3, gets 3", {.messageA = Word(101, 3)}, 101, 3, kSoundA},
        {"A asks for 3, gets 4", {.messageA = Word(101, 3)}, 101, 4, 0},
        {"A asks for 3, gets 0", {.messageA = Word(101, 3)}, 101, 0, 0},
        {"A asks for nothing", {.messageA = Word(101, 0)}, 101, 4, kSoundA},
        {"A asks for -2 (the high half is signed)", {.messageA = Word(101, -2)}, 101, -2, kSoundA},
        {"A asks for -2, gets 65534", {.messageA = Word(101, -2)}, 101, 0xfffe, 0},
        {"another id", {}, 103, 0, 0},
        {"A while listening to B", {.useSecond = 1}, 101, 0, 0},
        {"B while listening to B", {.useSecond = 1}, 102, 0, kSoundB},
        {"B while listening to A", {}, 102, 0, 0},
        {"B asks for 5, gets 5", {.useSecond = 1, .messageB = Word(102, 5)}, 102, 5, kSoundB},
        {"B asks for 5, gets 6", {.useSecond = 1, .messageB = Word(102, 5)}, 102, 6, 0},
        {"no sound A", {.soundA = 0}, 101, 0, 0},
        {"no sound B", {.useSecond = 1, .soundB = 0}, 102, 0, 0},
        // A's id shadows B's: B is tried only for ids other than A's.
        {"B shares A's id", {.useSecond = 1, .messageA = Word(101, 3), .messageB = 101}, 101, 4, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        OBJ_tdst_GameObject* object = Load(c.settings);
        ASSERT_NE(object, nullptr);
        const Heard heard = Pass(object, {{c.id, c.int1}});
        EXPECT_EQ(heard.count, c.played ? 1u : 0u);
        EXPECT_EQ(heard.last, c.played);
        EXPECT_EQ(AI_EvalFunc_MSGCount_C(object), 0) << "the message is taken either way";
    }
}

TEST_F(MessageSound, EveryWaitingMessageIsHandledInOnePass)
{
    OBJ_tdst_GameObject* object = Load({.messageA = Word(101, 3)});
    ASSERT_NE(object, nullptr);
    const Heard heard = Pass(object, {{101, 3}, {101, 4}, {55, 3}, {101, 3}, {101, 3}});
    EXPECT_EQ(heard.count, 3u);
    EXPECT_EQ(heard.last, kSoundA);
    EXPECT_EQ(AI_EvalFunc_MSGCount_C(object), 0);
    EXPECT_EQ(Pass(object, {}).count, 0u) << "nothing left for the next pass";
}

TEST_F(MessageSound, MessageSevenWithValueOneKeepsTheSwitchInTheFactoryRecord)
{
    const struct
    {
        int32_t useSecond, factoryKey, int1;
        bool stored;
    } cases[] = {{1, int32_t(kRecordKey), 1, true},
                 {0, int32_t(kRecordKey), 1, true},
                 {1, int32_t(kRecordKey), 2, false},
                 {1, -1, 1, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.useSecond << " " << c.factoryKey << " " << c.int1);
        OBJ_tdst_GameObject* object = Load({.useSecond = c.useSecond, .factoryKey = c.factoryKey});
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(Pass(object, {{msgsound::kStoreSwitchId, c.int1}}).count, 0u);
        AI_tdst_FactoryData* record = nullptr;
        AI_Factory_LoadKey(kRecordKey, &record);
        ASSERT_EQ(record != nullptr, c.stored);
        if (record)
        {
            EXPECT_EQ(AI_Factory_GetInteger(record), c.useSecond);
        }
    }
}
}  // namespace
