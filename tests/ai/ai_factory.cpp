// Factory records and the factory functions: binding, stored copies in the
// save buffer, backup, restore, freeing, the record limit, the size word of
// saved games and the fatal reports of misuse.

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <vector>

#include "ai/AIfactory.h"
#include "ai/AIsavebuffer.h"
#include "ai/functions/AIFfactory.h"
#include "support/AIObjectFixture.h"

using namespace kootest;

namespace
{
// Exercises records, found by key, in which a script instance keeps a position, a sight, an
// integer and numbered values. A working record holds the live values and points to a 36-byte slot
// in the global save buffer; a backup writes the slot, and a restore or a later load of the key
// reads it back. Some tests call the record functions directly, others run function ids as an
// actor whose instance holds the bound record. Records, their count and the buffer are shared by
// the whole program, so the fixture empties them around each test.
constexpr uint32_t kKey = 0x3D001234u;

class AIFactory : public AIObjectTest
{
protected:
    void SetUp() override
    {
        AIObjectTest::SetUp();
        // The tests check exact counts and slot addresses, so each has to start with no stored
        // record and the first slot free.
        AI_ClearSaveBuffer();
        AI_Factory_FreeAll(true);
    }
    void TearDown() override
    {
        // Freeing also clears the record pointers of bound instances, so it runs before the base
        // teardown.
        AI_Factory_FreeAll(true);
        AIObjectTest::TearDown();
    }
    /// A record bound by key, made when missing.
    static AI_tdst_FactoryData* Record(uint32_t key)
    {
        AI_tdst_FactoryData* d = nullptr;
        // The result is dropped here: InitKey answers 0 for a new record and 1 for one already
        // bound.
        AI_Factory_InitKey(key, &d);
        return d;
    }
    /// The fatal report the call ends in ("" when none).
    template <class Fn>
    static std::string FatalOf(Fn fn)
    {
        // A fatal report arrives as a thrown AIFatal, which ends the call at that point; other
        // exceptions pass through.
        try
        {
            fn();
        }
        catch (const AIFatal& e)
        {
            return e.message;
        }
        return {};
    }
    /// Runs the function ids with their int arguments as the actor.
    void Script(OBJ_tdst_GameObject* actor, std::initializer_list<std::pair<uint16_t, std::vector<int32_t>>> calls)
    {
        RunAs(actor);
        AINodeAssembler a;
        // Arguments are pushed in the order given, before their function. Answers stay on the
        // value stack, so a test pops them last call first.
        for (const auto& [id, args] : calls)
        {
            for (int32_t v : args) a.Const(v);
            a.Func(id);
        }
        RunToEnd(a.Finish());
    }
};

TEST_F(AIFactory, KeyBoundTwiceIsOneRecordAndFindsItsBackupAfterFreeAll)
{
    AI_tdst_FactoryData* first = nullptr;
    AI_tdst_FactoryData* second = nullptr;
    EXPECT_EQ(AI_Factory_InitKey(kKey, &first), 0);
    EXPECT_EQ(AI_Factory_InitKey(kKey, &second), 1);
    EXPECT_EQ(first, second);
    EXPECT_EQ(AI_gi_NbFactoryRecords, 1);

    const MATH_tdst_Vector p{1.5f, -2.0f, 3.25f};
    AI_Factory_SetPosition(first, &p);
    AI_Factory_SetInteger(first, 77);
    // The pointers taken above are dead after this call, so the record has to be bound again by
    // its key.
    AI_Factory_BackupAll();  // backs up, then frees the working records
    AI_Factory_SetInteger(Record(0x3D009999u), 5);  // a later record, never backed up

    // With false the working records go but the stored ones stay: the count is still 2 and the key
    // finds its backup.
    AI_Factory_FreeAll(false);
    AI_tdst_FactoryData* again = nullptr;
    ASSERT_EQ(AI_Factory_LoadKey(kKey, &again), 1);
    ASSERT_NE(again, nullptr);
    MATH_tdst_Vector got{};
    AI_Factory_GetPosition(again, &got);
    EXPECT_EQ(std::memcmp(&got, &p, sizeof p), 0);
    EXPECT_EQ(AI_Factory_GetInteger(again), 77);
    // The flag comes back with the values: one bit for the backup and one for each of the two
    // kinds of value set.
    EXPECT_EQ(again->uc_Flag, AI_Cuc_FactoryBackedUp | AI_Cuc_FactoryPosition | AI_Cuc_FactoryInteger);
    EXPECT_EQ(AI_gi_NbFactoryRecords, 2);
}

TEST_F(AIFactory, LoadKeyOfAKeyNeverStoredBindsNothing)
{
    // The pointer starts as something other than null, so the null below proves that a miss writes
    // it.
    AI_tdst_FactoryData* d = reinterpret_cast<AI_tdst_FactoryData*>(&d);
    EXPECT_EQ(AI_Factory_LoadKey(kKey, &d), 0);
    EXPECT_EQ(d, nullptr);
    EXPECT_EQ(AI_gi_NbFactoryRecords, 0);
    // No map entry was left behind: binding with creation makes a new record.
    EXPECT_EQ(AI_Factory_InitKey(kKey, &d), 0);
}

TEST_F(AIFactory, RestoreDropsValuesSetAfterTheBackupAndZeroesRecordsNeverBackedUp)
{
    AI_tdst_FactoryData* kept = Record(1);
    AI_tdst_FactoryData* fresh = Record(2);
    const MATH_tdst_Vector a{1, 2, 3}, b{4, 5, 6};
    AI_Factory_SetPosition(kept, &a);
    // The backup holds position a and nothing else. What follows replaces the position and adds a
    // sight and value 6, and the restore has to undo all three.
    AI_Factory_Backup(kept);
    AI_Factory_SetPosition(kept, &b);
    AI_Factory_SetSight(kept, &b);
    AI_Factory_SetValue(kept, 6, 9);
    AI_Factory_SetInteger(fresh, 12);
    AI_Factory_SetValueFloat(fresh, 2, 0.5f);

    AI_Factory_RestoreAll();
    MATH_tdst_Vector got{};
    AI_Factory_GetPosition(kept, &got);
    EXPECT_EQ(std::memcmp(&got, &a, sizeof a), 0);
    EXPECT_EQ(kept->uc_Flag, AI_Cuc_FactoryBackedUp | AI_Cuc_FactoryPosition);
    EXPECT_EQ(AI_Factory_GetValue(kept, 6), 0);
    // Without a backup there is nothing to go back to, so the integer, the float and the flag all
    // become 0.
    EXPECT_EQ(fresh->uc_Flag, 0);
    for (int i = 0; i < AI_Cl_FactoryNbValues; ++i) EXPECT_EQ(AI_Factory_GetValue(fresh, i), 0) << "offset " << i;
    // Both keep their stored copies.
    EXPECT_EQ(kept->puc_Stored, AI_gst_SaveBuffer.auc_Factory);
    // Slots are given out in the order the records are made, 36 bytes apart: key 1 has the first,
    // key 2 the second.
    EXPECT_EQ(fresh->puc_Stored, AI_gst_SaveBuffer.auc_Factory + 36);
}

TEST_F(AIFactory, StoredRecordLaysOutKeyValuesAndFlag)
{
    AI_tdst_FactoryData* d = Record(kKey);
    AI_Factory_SetValueFloat(d, 0, 2.5f);
    AI_Factory_SetValue(d, 5, -3);
    AI_Factory_SetInteger(d, 0x01020304);
    AI_Factory_Backup(d);
    const uint8_t* slot = AI_gst_SaveBuffer.auc_Factory;
    uint32_t words[9];
    std::memcpy(words, slot, sizeof words);
    // The slot is nine words: the key, then value n in word n + 1 (value 0 in word 1, value 5 in
    // word 6), the integer in word 7 and the flag in word 8.
    EXPECT_EQ(words[0], kKey);
    EXPECT_EQ(words[1], uint32_t(Bits(2.5f)));
    EXPECT_EQ(words[6], uint32_t(-3));
    EXPECT_EQ(words[7], 0x01020304u);
    // The flag has no bit for values 0 and 5: setting a numbered value does not mark it.
    EXPECT_EQ(words[8], uint32_t(AI_Cuc_FactoryBackedUp | AI_Cuc_FactoryInteger));
}

TEST_F(AIFactory, TheThousandAndFirstKeyHasNoStoredCopy)
{
    for (uint32_t k = 0; k < AI_Cul_MaxFactoryRecords; ++k) ASSERT_NE(Record(0x10000 + k)->puc_Stored, nullptr);
    // With every slot taken, a further key still gets a working record, but no slot, and the count
    // stays at the limit.
    AI_tdst_FactoryData* last = Record(0x20000);
    EXPECT_EQ(last->puc_Stored, nullptr);
    EXPECT_EQ(AI_gi_NbFactoryRecords, int32_t(AI_Cul_MaxFactoryRecords));
    // The whole buffer is compared, since a backup without a slot must not write anywhere in it,
    // neither over another record nor beside the slots.
    std::vector<uint8_t> before(sizeof AI_gst_SaveBuffer);
    std::memcpy(before.data(), &AI_gst_SaveBuffer, before.size());
    AI_Factory_SetInteger(last, 4);
    AI_Factory_Backup(last);
    EXPECT_EQ(std::memcmp(before.data(), &AI_gst_SaveBuffer, before.size()), 0);
    // Having no backup to go back to, it restores like a record never backed up.
    AI_Factory_RestoreAll();
    EXPECT_EQ(last->uc_Flag, 0);
}

TEST_F(AIFactory, SizeWordGivesTheStoredCount)
{
    // The word is a size in bytes, 36 for each record. 37 is no multiple of 36, and 36036 would be
    // 1001 records, one over the limit. 0xFFFFFFFC is a multiple of 36, so only its size rules it
    // out.
    const struct
    {
        uint32_t word;
        int32_t count;
        bool valid;
    } cases[] = {{0, 0, true}, {36, 1, true}, {37, 0, false}, {72, 2, true}, {36000, 1000, true},
                 {36036, 0, false}, {0xFFFFFFFCu, 0, false}};
    for (const auto& c : cases)
    {
        // This makes the count 1 before the read, so a refused word has to set it to 0 and not
        // just leave it alone.
        Record(kKey);  // a working record the read frees
        AI_gst_SaveBuffer.ul_FactorySize = c.word;
        EXPECT_EQ(AI_Factory_ReadSaveSize(), c.valid) << c.word;
        EXPECT_EQ(AI_gi_NbFactoryRecords, c.count) << c.word;
        AI_tdst_FactoryData* d = nullptr;
        // A key that was never stored must not be found, even when the word claims 1000 records.
        EXPECT_EQ(AI_Factory_LoadKey(0x7FFFFFFFu, &d), 0) << c.word;
    }
    // The size word written before a save.
    AI_Factory_FreeAll(true);
    Record(1);
    Record(2);
    // Both records count although neither was backed up: 2 * 36 = 72.
    AI_Factory_UpdateSaveSize();
    EXPECT_EQ(AI_gst_SaveBuffer.ul_FactorySize, 72u);
}

TEST_F(AIFactory, FreeAllUnbindsEveryInstanceTheGlobalOneToo)
{
    OBJ_tdst_GameObject* inWorld = ActorInWorld();
    OBJ_tdst_GameObject* global = Actor();
    // This actor is not placed in the world and is reached through the global pointer alone, so
    // freeing has to visit that instance as well as those of the world.
    WOR_gst_AllWorlds.pst_GlobalAI = global->pst_Extended->pst_AI;
    Script(inWorld, {{0x3e87, {int32_t(kKey)}}});
    Script(global, {{0x3e87, {int32_t(kKey + 1)}}});
    ASSERT_NE(inWorld->pst_Extended->pst_AI->pst_FactoryData, nullptr);
    ASSERT_NE(global->pst_Extended->pst_AI->pst_FactoryData, nullptr);
    AI_Factory_FreeAll(false);
    EXPECT_EQ(inWorld->pst_Extended->pst_AI->pst_FactoryData, nullptr);
    EXPECT_EQ(global->pst_Extended->pst_AI->pst_FactoryData, nullptr);
    // Unbinding does not forget the stored records; both are still counted.
    EXPECT_EQ(AI_gi_NbFactoryRecords, 2);
    WOR_gst_AllWorlds.pst_GlobalAI = nullptr;
}

TEST_F(AIFactory, ScriptBindsSetsAndReadsItsRecord)
{
    OBJ_tdst_GameObject* actor = Actor();
    // The calls bind the key, set the integer to 41, set value 1 to 7, then read value 1 and the
    // integer. The integer was read last, so 41 is on top and 7 below it.
    Script(actor, {{0x3e87, {int32_t(kKey)}}, {0x3e82, {41}}, {0x3e8b, {1, 7}}, {0x3e8c, {1}}, {0x3e85, {}}});
    EXPECT_EQ(AI_gi_StackDepth, 2);
    EXPECT_EQ(Top<int32_t>(), 41);
    AI_DropValues(1);
    EXPECT_EQ(Top<int32_t>(), 7);
    AI_DropValues(1);
    // HasFlags looks at the low 8 bits only: 0x108 tests the position flag.
    const MATH_tdst_Vector p{0, 0, 1};
    AI_Factory_SetPosition(actor->pst_Extended->pst_AI->pst_FactoryData, &p);
    // Cut to 8 bits the arguments are 0x08, 0x10 and 0x20. The record has its position and its
    // integer set, so popping from the last call back gives 1 for 0x20, 0 for 0x10 and 1 for 0x08.
    Script(actor, {{0x3e86, {0x108}}, {0x3e86, {0x110}}, {0x3e86, {0x120}}});
    EXPECT_EQ(Top<int32_t>(), 1);
    AI_DropValues(1);
    EXPECT_EQ(Top<int32_t>(), 0);
    AI_DropValues(1);
    EXPECT_EQ(Top<int32_t>(), 1);
    AI_DropValues(1);
    // A float value, read back as a float.
    RunAs(actor);
    AINodeAssembler a;
    a.Const(3).ConstF(-0.75f).Func(0x3e8d).Const(3).Func(0x3e8e);
    RunToEnd(a.Finish());
    EXPECT_EQ(Top<float>(), -0.75f);
    AI_DropValues(1);
}

TEST_F(AIFactory, ResetAndFreeAllForgetTheStoredRecordsAlike)
{
    OBJ_tdst_GameObject* actor = ActorInWorld();
    for (uint16_t id : {uint16_t(0x3e88), uint16_t(0x3e8f)})
    {
        Script(actor, {{0x3e87, {int32_t(kKey)}}, {0x3e90, {}}, {id, {}}});
        // Unlike AI_Factory_FreeAll(false), which keeps the count, both ids bring it to 0, and
        // loading the same key afterwards finds nothing.
        EXPECT_EQ(AI_gi_NbFactoryRecords, 0) << std::hex << id;
        EXPECT_EQ(actor->pst_Extended->pst_AI->pst_FactoryData, nullptr) << std::hex << id;
        Script(actor, {{0x3e89, {int32_t(kKey)}}});
        EXPECT_EQ(Top<int32_t>(), 0) << std::hex << id;
        // The answer is dropped so that the second id starts with an empty value stack.
        AI_DropValues(1);
    }
}

TEST_F(AIFactory, MisuseEndsInTheFatalReportNamingIt)
{
    OBJ_tdst_GameObject* actor = Actor();
    // A LoadKey miss leaves the instance unbound: the setter that follows fails.
    RunAs(actor);
    AINodeAssembler miss;
    miss.Const(int32_t(kKey)).Func(0x3e89).Const(3).Func(0x3e82);
    EXPECT_NE(RunFatal(miss.Finish()).find("Factory Not initialize"), std::string::npos);

    // The new record has no position, sight or integer, which is what the three getters below need
    // in order to fail. The cases share it, so none of them may set one successfully.
    AI_tdst_FactoryData* d = Record(kKey);
    const struct
    {
        const char* text;
        std::function<void()> call;
    } cases[] = {
        {"No Factory Data allocated. See an engineer", [] { AI_Factory_SetInteger(nullptr, 1); }},
        {"Incorrect offset", [d] { AI_Factory_SetValue(d, 7, 1); }},
        {"Incorrect offset", [d] { AI_Factory_GetValueFloat(d, -1); }},
        {"No position available in the factory", [d] { MATH_tdst_Vector v; AI_Factory_GetPosition(d, &v); }},
        {"No sight available in the factory", [d] { MATH_tdst_Vector v; AI_Factory_GetSight(d, &v); }},
        {"No Integer available in the factory", [d] { AI_Factory_GetInteger(d); }},
        {"Invalid Position to save", [d] { AI_Factory_SetPosition(d, nullptr); }},
        {"Invalid Sighting to save", [d] { AI_Factory_SetSight(d, nullptr); }},
        {"Invalid Key used", [] { AI_tdst_FactoryData* o; AI_Factory_LoadKey(0xFFFFFFFFu, &o); }},
        {"Invalid Key used", [] { AI_tdst_FactoryData* o; AI_Factory_InitKey(0xFFFFFFFFu, &o); }},
    };
    // The text is looked for inside the report, which may hold more. A call that ends without a
    // report gives an empty string, where the text is not found, and the check fails.
    for (const auto& c : cases) EXPECT_NE(FatalOf(c.call).find(c.text), std::string::npos) << c.text;
}

}  // namespace
