// Owner-key persistence through the factory records, on kit objects laid
// out as the trapeze trigger (owner key at 632, state word at 8) whose
// content gives their key, state and place: one object saves, the
// checkpoint backup stores the records (freeing the working ones), and
// objects of the same key restore from the stored copy as a reloaded
// object does at its start.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "ai/AIfactory.h"
#include "ai/functions/AIFfactory.h"
#include "scripts/enemies/EnemyCommon.h"
#include "scripts/objects/IOOwnerKey.h"
#include "scripts/support/ObjectsWorld.h"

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

}  // namespace owner_keys_test
