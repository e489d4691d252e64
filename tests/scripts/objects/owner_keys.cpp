// Owner-key persistence through the factory records, on kit objects laid
// out as the trapeze trigger (owner key at 632, state word at 8) whose
// content gives their key, state and place: one object saves, the
// checkpoint backup stores the records (freeing the working ones), and
// objects of the same key restore from the stored copy as a reloaded
// object does at its start. Then real trapeze triggers in an encounter
// world: used by the hanging hero, told to save by message 7, brought back
// by a checkpoint restart or by a saved game written to a temporary profile
// and loaded again.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "ai/AIcompiled.h"
#include "ai/AIfactory.h"
#include "ai/AIhandles.h"
#include "ai/AIsavebuffer.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFfactory.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFsave.h"
#include "contentkit/EnemyWriter.h"
#include "pc/PCProfile.h"
#include "pc/PCShellHooks.h"
#include "scripts/encounters/objects/TrapezeTriggerVars.h"
#include "scripts/enemies/EnemyCommon.h"
#include "scripts/objects/IOOwnerKey.h"
#include "scripts/support/EncounterWorld.h"
#include "scripts/support/ObjectsWorld.h"
#include "support/TestSupport.h"

namespace owner_keys_test
{
using objectstest::ObjectsWorld;
using V = MATH_tdst_Vector;

constexpr uint32_t kKeyWord = 632, kDoneWord = 8;
constexpr uint32_t kKey = 0x3d2d0001u, kNone = 0xFFFFFFFFu;

struct Placed
{
    uint32_t key;
    int32_t done;
    V at;
};

struct Owners
{
    explicit Owners(const std::vector<Placed>& objects)
    {
        for (const Placed& p : objects)
            w.AddObject(p.at, {{kKeyWord, p.key}, {kDoneWord, uint32_t(p.done)}});
        w.Load();
    }
    OBJ_tdst_GameObject* O(size_t i) const { return w.Object(i); }
    int32_t Done(size_t i) const { return enemy::WordOf(O(i), kDoneWord); }
    V At(size_t i) const { return enemy::PosOf(O(i)); }
    void Save(size_t i) { IO_TrapezeTrigger_fnv_SaveState(O(i)); }
    void Restore(size_t i)
    {
        int32_t out = -1;
        IO_TrapezeTrigger_fnv_RestoreState(O(i), &out);
        EXPECT_EQ(out, 0) << "the start always goes on";
    }
    ObjectsWorld w;
};

void ExpectAt(const V& got, const V& want, const std::string& what)
{
    EXPECT_FLOAT_EQ(got.x, want.x) << what;
    EXPECT_FLOAT_EQ(got.y, want.y) << what;
    EXPECT_FLOAT_EQ(got.z, want.z) << what;
}

TEST(OwnerKeys, AUsedObjectComesBackUsedWhereItWasAfterTheCheckpoint)
{
    // Object 0 was used (its state 1) at B; objects 1 and 2 are the same
    // key made anew at their start places.
    const V b{3, 1, 0}, a1{-2, 0, 0}, a2{0, -2, 0};
    Owners o({{kKey, 1, b}, {kKey, 0, a1}, {kKey, 0, a2}});
    o.Save(0);
    AI_EvalFunc_FACTBackupAll_C();
    o.Restore(1);
    o.Restore(2);
    for (size_t i : {size_t(1), size_t(2)})
    {
        EXPECT_EQ(o.Done(i), 1) << i;
        ExpectAt(o.At(i), b, "restored to where the used one was, object " + std::to_string(i));
    }
}

TEST(OwnerKeys, ASavedStateOfZeroKeepsTheObjectWhereItsContentPlacesIt)
{
    // Saved first at state 1 at B (a position stored), then at state 0
    // from C: the stored position stays B but is not applied.
    const V b{3, 1, 0}, c{4, 4, 0}, a{-1, -1, 0};
    Owners o({{kKey, 1, b}, {kKey, 0, c}, {kKey, 1, a}});
    o.Save(0);
    o.Save(1);
    AI_EvalFunc_FACTBackupAll_C();
    o.Restore(2);
    EXPECT_EQ(o.Done(2), 0) << "the state word comes back as 0";
    ExpectAt(o.At(2), a, "no position applied");
    const objects::OwnerRecord r = objects::ReadOwnerRecord(o.O(2), kKeyWord, "");
    ASSERT_TRUE(r.found);
    EXPECT_TRUE(r.hasPosition);
    ExpectAt(r.position, b, "the stored position is the one saved at state 1");
}

TEST(OwnerKeys, KeyMinusOneOrNoRecordRestoresNothingAndSavesNothing)
{
    const V a{1, 2, 0}, b{3, 1, 0};
    struct Case
    {
        const char* name;
        uint32_t saverKey, restorerKey;
    } cases[] = {
        {"key -1 on both", kNone, kNone},
        {"key -1 on the restorer", kKey, kNone},
        {"another key", kKey, kKey + 1},
    };
    for (const Case& c : cases)
    {
        Owners o({{c.saverKey, 1, b}, {c.restorerKey, 0, a}});
        const int32_t records = AI_gi_NbFactoryRecords;
        o.Save(0);
        EXPECT_EQ(AI_gi_NbFactoryRecords, records + (c.saverKey == kNone ? 0 : 1)) << c.name;
        AI_EvalFunc_FACTBackupAll_C();
        o.Restore(1);
        EXPECT_EQ(o.Done(1), 0) << c.name << ": as at level start";
        ExpectAt(o.At(1), a, c.name);
        const int32_t after = AI_gi_NbFactoryRecords;
        IO_PullHandle_fnv_RestoreState(o.O(1));
        EXPECT_EQ(AI_gi_NbFactoryRecords, after) << c.name << ": a restore never makes a record";
    }
}

// ---------------------------------------------------------------- real triggers, real saves

namespace tz = encounters::trapeze;
using encountertest::EncounterWorld;

std::string g_ProfileRoot;

/// Trapeze triggers of one use each, their owner keys and places given, in
/// an encounter world with the registry; a temporary profile takes the
/// saved games.
struct Triggers
{
    struct Placed
    {
        uint32_t key;
        V at;
    };
    explicit Triggers(const std::vector<Placed>& triggers)
    {
        g_ProfileRoot = m_Dir.Path();
        PC_gst_ShellHooks = PC_tdst_ShellHooks{};
        PC_gst_ShellHooks.pfn_GetCurrentDir = [] { return g_ProfileRoot.c_str(); };
        PCHD_LoadProfileList();
        EXPECT_EQ(PCHD_CreateNewProfile(u"Tester"), 0u);
        EXPECT_TRUE(PCHD_SetCurrentProfile(u"Tester"));
        PCHD_ClearSaveStatus();
        AI_ClearSaveBuffer();
        w.registry = true;
        for (const Placed& p : triggers)
        {
            contentkit::EnemyModel m = contentkit::TrapezeTriggerModel();
            m.Set(tz::mk_owner, int32_t(p.key));
            w.AddMechanism(m, contentkit::kTrapezeTriggerModelKey, p.at);
        }
        w.Load();
    }
    ~Triggers()
    {
        PCHD_FreeSaveList();
        PCHD_DeleteProfile(u"Tester");
        PCHD_FreeProfileList();
        PC_gst_ShellHooks = PC_tdst_ShellHooks{};
    }
    OBJ_tdst_GameObject* T(size_t i) const { return w.Mechanism(i); }
    tz::Vars Of(size_t i) const { return tz::Vars(AI_InstanceOfObject(T(i))); }
    int32_t Done(size_t i) const { return Of(i).Get(tz::mb_Done); }
    V At(size_t i) const { return enemy::PosOf(T(i)); }
    void Run(float seconds)
    {
        for (float t = 0.0f; t < seconds - 1e-4f; t += herotest::kFrame) w.Frame();
    }
    /// The hero hangs from it for a frame, lets go; it sinks, is released
    /// (message 111) and rises: its only use is done.
    void Use(size_t i)
    {
        EncounterWorld::Hang(w.Hero(), T(i));
        w.Frame();
        EncounterWorld::Hang(w.Hero(), nullptr);
        Run(0.4f);
        Tell(i, 111);
        Run(1.0f);
    }
    /// Message id with value 3 from nobody, then a frame.
    void Tell(size_t i, int32_t id, int32_t value3 = 0)
    {
        AI_tdst_Message m{};
        m.l_Id = id;
        m.l_Int1 = value3;
        AI_EvalFunc_MSGSend_C(T(i), &m);
        w.Frame();
    }
    /// The game saved at a save point (the checkpoint backup, the buffer
    /// written into a new file of the profile), the working records gone as
    /// when the game ends, then the file loaded and read back.
    void SaveAndLoadTheGame()
    {
        AI_Factory_BackupAll();
        AI_EvalFunc_SAVWriteBuffer_C();
        AI_EvalFunc_SAVSaveGame_C(-1, 112, 0);
        ASSERT_EQ(AI_EvalFunc_SAVGetStatus_C(0), 1) << "written";
        AI_Factory_FreeAll(true);
        AI_ClearSaveBuffer();
        PCHD_LoadSaveList();
        AI_EvalFunc_SAVLoadGame_C(0);
        ASSERT_EQ(AI_EvalFunc_SAVGetStatus_C(3), 1) << "read";
        ASSERT_TRUE(AI_EvalFunc_SAVReadBuffer_C());
    }
    /// A use by the hero of a trigger that is armed counts.
    bool Armed(size_t i)
    {
        const int32_t uses = Of(i).Get(tz::mi_UseCount);
        EncounterWorld::Hang(w.Hero(), T(i));
        w.Frame();
        EncounterWorld::Hang(w.Hero(), nullptr);
        return Of(i).Get(tz::mi_UseCount) > uses;
    }

    kootest::TempDir m_Dir;
    EncounterWorld w;
};

enum class Route
{
    Checkpoint,
    SavedGame
};

TEST(OwnerKeysThroughSaves, AUsedTriggerComesBackUsedWhereItWasInEveryObjectOfItsKey)
{
    const V a{1, 0, 2.5f}, b{-2, 3, 2.5f};
    for (Route route : {Route::Checkpoint, Route::SavedGame})
    {
        const char* name = route == Route::Checkpoint ? "checkpoint" : "saved game";
        Triggers t({{kKey, a}, {kKey, b}});
        t.Use(0);
        ASSERT_EQ(t.Done(0), 1) << name;
        t.Tell(0, 7, 1);
        if (route == Route::Checkpoint)
            AI_Factory_BackupAll();
        else
            t.SaveAndLoadTheGame();
        for (size_t i : {size_t(1), size_t(0)})
        {
            t.w.Reload(t.T(i));
            EXPECT_EQ(t.Done(i), 1) << name << ": trigger " << i << " comes back used";
            ExpectAt(t.At(i), a, std::string(name) + ": where the used one was, trigger " + std::to_string(i));
            EXPECT_FALSE(t.Armed(i)) << name << ": trigger " << i << " fires no more";
        }
    }
}

TEST(OwnerKeysThroughSaves, KeyMinusOneAndMessages7Of2And3LeaveEveryReloadAsAtLevelStart)
{
    const V a{1, 0, 2.5f};
    const struct
    {
        const char* name;
        uint32_t key;
        int32_t value3;
        Route route;
    } cases[] = {
        {"key -1, checkpoint", kNone, 1, Route::Checkpoint},
        {"key -1, saved game", kNone, 1, Route::SavedGame},
        {"7/2, checkpoint", kKey, 2, Route::Checkpoint},
        {"7/3, saved game", kKey, 3, Route::SavedGame},
    };
    for (const auto& c : cases)
    {
        Triggers t({{c.key, a}});
        const int32_t records = AI_gi_NbFactoryRecords;
        t.Use(0);
        ASSERT_EQ(t.Done(0), 1) << c.name;
        t.Tell(0, 7, c.value3);
        EXPECT_EQ(AI_gi_NbFactoryRecords, records) << c.name << ": no record made";
        if (c.route == Route::Checkpoint)
            AI_Factory_BackupAll();
        else
            t.SaveAndLoadTheGame();
        t.w.Reload(t.T(0));
        EXPECT_EQ(t.Done(0), 0) << c.name;
        ExpectAt(t.At(0), a, c.name);
        EXPECT_TRUE(t.Armed(0)) << c.name << ": armed as at level start";
    }
}

TEST(OwnerKeysThroughSaves, ASaveOfAnUnusedTriggerKeepsTheStoredPlaceWhichNoRestoreApplies)
{
    // The used trigger saves its place; an unused one of the same key saves
    // after it (state 0 over the stored place); a third restores.
    const V a{1, 0, 2.5f}, b{-2, 3, 2.5f}, c{3, -3, 2.5f};
    Triggers t({{kKey, a}, {kKey, b}, {kKey, c}});
    t.Use(0);
    t.Tell(0, 7, 1);
    t.Tell(1, 7, 1);
    t.SaveAndLoadTheGame();
    t.w.Reload(t.T(2));
    EXPECT_EQ(t.Done(2), 0);
    ExpectAt(t.At(2), c, "no position applied");
    const objects::OwnerRecord r = objects::ReadOwnerRecord(t.T(2), kKeyWord, "");
    ASSERT_TRUE(r.found);
    ASSERT_TRUE(r.hasPosition);
    ExpectAt(r.position, a, "the stored place is the used trigger's");
    EXPECT_TRUE(t.Armed(2));
}
}  // namespace owner_keys_test
