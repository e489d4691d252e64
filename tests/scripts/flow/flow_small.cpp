// The small game-flow models on kit-written objects: the persistent sound
// switch restored from and stored into its factory record, the ambience's
// message states, and the AI-order setter.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "ai/AIfactory.h"
#include "ai/AIhandles.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFmessage.h"
#include "engine/OBJects/OBJgameobject.h"
#include "scripts/flow/FLWprocs.h"
#include "scripts/support/HeroWorld.h"

namespace
{
using herotest::HeroWorld;

constexpr uint32_t kSwitchKey = 0x3d1f0500u, kSwitchModel = 0x3d7b0501u, kRecordKey = 0x3d1f0502u;
constexpr uint32_t kAmbienceKey = 0x3d1f0510u, kAmbienceModel = 0x3d7b0511u;
constexpr uint32_t kMessageTrack = 0x3204b0edu;

int32_t Word(OBJ_tdst_GameObject* o, uint32_t n)
{
    return AI_Word(AI_InstanceOfObject(o)->puc_Variables + 4 * n);
}

/// A world with the sound switch (state word 0, factory key word 5), its
/// init in slot 1, run once.
struct Switch
{
    /// stored: the factory records before the first frame (the world
    /// starts without any).
    Switch(int32_t state, uint32_t factoryKey, const std::function<void()>& stored = {})
    {
        w.room = {HeroWorld::Floor()};
        HeroWorld::WordObject o{kSwitchKey, kSwitchModel, {{0, uint32_t(state)}, {20, factoryKey}}};
        o.initTracks[1] = flow::kSoundSwitchInitKey;
        o.functionKeys = {flow::kSoundSwitchInitKey, flow::kSoundSwitchStoreKey, kMessageTrack};
        o.identity = OBJ_C_IdentityFlag_Msg;
        w.wordObjects.push_back(o);
        w.Load();
        object = w.Other(kSwitchKey);
        if (stored) stored();
        w.Frame();
    }
    /// Message 7 with value 1: the message track stores the state.
    void Store()
    {
        AI_EvalFunc_MSGSendId2_C(object, 7, 1, 0);
        w.Frame();
    }
    HeroWorld w;
    OBJ_tdst_GameObject* object = nullptr;
};

TEST(SoundSwitch, WithoutAFactoryKeyItStartsAsWrittenAndStoresNothing)
{
    const int32_t records = AI_gi_NbFactoryRecords;
    Switch s(0, 0xFFFFFFFFu);
    EXPECT_EQ(Word(s.object, 0), 0);
    const AI_tdst_Function* slot0 = AI_ValueToFunction(AI_InstanceOfObject(s.object)->aul_TrackFunctions[0]);
    ASSERT_NE(slot0, nullptr);
    EXPECT_EQ(slot0->ul_Key, kMessageTrack) << "the message track takes slot 0";
    s.Store();
    EXPECT_EQ(AI_gi_NbFactoryRecords, records) << "nothing stored";
}

TEST(SoundSwitch, ARecordWithTheIntegerFlagRestoresTheStateAndTheStoreKeepsIt)
{
    const struct
    {
        const char* name;
        bool stored, integer;
        int32_t value, expected;
    } cases[] = {
        {"stored on", true, true, 7, 1},
        {"stored off", true, true, 0, 0},
        {"a record without its integer", true, false, 7, 0},
        {"no record", false, false, 0, 0},
    };
    for (const auto& c : cases)
    {
        Switch s(0, kRecordKey, [&c] {
            if (!c.stored) return;
            AI_tdst_FactoryData* r = nullptr;
            AI_Factory_InitKey(kRecordKey, &r);
            if (c.integer) AI_Factory_SetInteger(r, c.value);
            AI_Factory_BackupAll();
        });
        EXPECT_EQ(Word(s.object, 0), c.expected) << c.name;
    }
    // The stored state goes into the record, made when missing.
    Switch s(1, kRecordKey);
    s.Store();
    AI_tdst_FactoryData* r = nullptr;
    ASSERT_EQ(AI_Factory_LoadKey(kRecordKey, &r), 1);
    EXPECT_EQ(AI_Factory_GetInteger(r), 1);
}

TEST(Ambience, MessagesSwitchBetweenItsTwoStates)
{
    HeroWorld w;
    w.room = {HeroWorld::Floor()};
    HeroWorld::WordObject o{kAmbienceKey, kAmbienceModel, {}};
    o.initTracks[0] = flow::kAmbienceKey;
    o.functionKeys = {flow::kAmbienceKey};
    o.identity = OBJ_C_IdentityFlag_Msg;
    w.wordObjects.push_back(o);
    w.Load();
    OBJ_tdst_GameObject* a = w.Other(kAmbienceKey);
    const struct
    {
        int32_t id, value;
        int32_t aPlaying, bPlaying, disabled;
    } steps[] = {
        {2, 222, 0, 0, 0},  // nothing plays: nothing to stop
        {2, 220, 1, 0, 0}, {2, 221, 0, 1, 0}, {2, 220, 1, 0, 0}, {2, 222, 0, 0, 0}, {111, 0, 0, 0, 1},
    };
    for (const auto& s : steps)
    {
        AI_EvalFunc_MSGSendId2_C(a, s.id, s.value, 0);
        w.Frame();
        EXPECT_EQ(Word(a, 1), s.aPlaying) << s.id << " " << s.value;
        EXPECT_EQ(Word(a, 3), s.bPlaying) << s.id << " " << s.value;
        EXPECT_EQ(Word(a, 2), s.disabled) << s.id << " " << s.value;
    }
}
}  // namespace
