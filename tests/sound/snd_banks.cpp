// Bank files, the bank loader and unloader, and bank sets, on kit-written
// sound packs.

#include "SoundDataFixture.h"

#include "base/memory/AllocationFailure.h"
#include "contentkit/sound/SampleRecordWriter.h"
#include "sound/SNDbank.h"
#include "sound/SNDevent.h"
#include "sound/SNDresource.h"

#include <cstring>
#include <map>

using sounddata::Reported;
using sounddata::ReportedPart;
using sounddata::Reports;

namespace
{
std::vector<std::pair<int32_t, uint32_t>> g_Trace;
void Trace(int32_t kind, uint32_t bytes)
{
    g_Trace.push_back({kind, bytes});
}

// A mono 16-bit sample of frames frames (a ramp, so a misplaced copy shows).
contentkit::SoundSample Ramp(uint32_t editorId, uint32_t frames)
{
    contentkit::SoundSample s;
    s.editorId = editorId;
    for (uint32_t i = 0; i < frames; ++i) s.samples.push_back(int16_t(i * 7));
    return s;
}

// One sample resource in a kept sub-block and one event playing it.
contentkit::SoundBank SampleBank(uint32_t eventId, uint32_t resourceId, uint32_t frames)
{
    const contentkit::SoundSample sample = Ramp(resourceId, frames);
    contentkit::SoundBank bank;
    bank.events = {contentkit::SoundPlayEvent(eventId, 0, true)};
    bank.resources = {contentkit::SampleRecord(sample)};
    bank.subBlocks = {{0, contentkit::SampleData(sample)}};
    return bank;
}

// A bank with one stop-object event and nothing else.
contentkit::SoundBank EmptyBank(uint32_t eventId)
{
    contentkit::SoundBank bank;
    bank.events = {contentkit::SoundEventRecord(eventId, 3, {})};
    return bank;
}

class SoundBanks : public sounddata::SoundData
{
protected:
    void SetUp() override
    {
        sounddata::SoundData::SetUp();
        g_Trace.clear();
        SND_SetBankLoaderTrace(&Trace);
    }
    void TearDown() override
    {
        SND_SetBankLoaderTrace(nullptr);
        sounddata::SoundData::TearDown();
    }

    void Load(const std::vector<contentkit::SoundBankSet>& sets)
    {
        contentkit::SoundProject project;
        project.bankSets = sets;
        AddProject(project);
        WritePack();
        ASSERT_EQ(1, LoadSoundProject("gamesnd")) << sounddata::Dump();
    }

    // Steps the loader until nothing is in transition (bounded).
    void Drain()
    {
        for (int i = 0; i < 10000 && IsBankLoadingBusy(); ++i) UpdateBankLoading();
        ASSERT_FALSE(IsBankLoadingBusy()) << "the loader never finished";
    }

    int32_t BankState(const char* name) { return SND_GetBankState(SND_FindBank(name)); }
    int32_t SetState(const char* name) { return SND_GetBankSetState(SND_FindBankSet(name)); }
};
}  // namespace

TEST_F(SoundBanks, SubBlockDataMovesThroughStagingBuffersAndEventsBind)
{
    AddBank("amb", SampleBank(0x00D0C101, 0x10001, 35000));  // 70,000 bytes of data
    Load({{"0x00d00001", {"amb"}}});
    EXPECT_EQ(0u, SND_fn_hGetSoundEventHandleFromEditorId(0x00D0C101)) << "nothing before the load";

    ASSERT_NE(nullptr, RequestBankSetLoad("0x00d00001", 0));
    EXPECT_EQ(SND_C_BankLoadQueued, BankState("amb"));
    Drain();
    EXPECT_EQ(SND_C_SetLoaded, SetState("0x00d00001")) << sounddata::Dump();
    EXPECT_EQ(SND_C_BankLoaded, BankState("amb"));

    const std::vector<std::pair<int32_t, uint32_t>> reads = {{0, 32768}, {0, 32768}, {0, 4464}};
    std::vector<std::pair<int32_t, uint32_t>> seenReads, seenCopies;
    for (const auto& t : g_Trace) (t.first == 0 ? seenReads : seenCopies).push_back(t);
    EXPECT_EQ(reads, seenReads);
    EXPECT_EQ((std::vector<std::pair<int32_t, uint32_t>>{{1, 32768}, {1, 32768}, {1, 4464}}), seenCopies);

    SND_tdst_BinRes* res = SND_fn_pstGetResFromEdIdSnd(0x10001);
    ASSERT_NE(nullptr, res);
    EXPECT_TRUE(IsResourceLoaded(res));
    const std::string data = contentkit::SampleData(Ramp(0x10001, 35000));
    ASSERT_NE(nullptr, res->p_SampleData);
    EXPECT_EQ(0, std::memcmp(res->p_SampleData, data.data(), data.size())) << "the copies kept their order";

    const uint32_t handle = SND_fn_hGetSoundEventHandleFromEditorId(0x00D0C101);
    uint8_t* record = SND_GetEventRecord(handle);
    ASSERT_NE(nullptr, record);
    EXPECT_EQ(1u, SND_RecordWord(record, SND_C_EventBoundFlag));
    ASSERT_NE(nullptr, SND_GetEventBinding(record));
    EXPECT_EQ(res, SND_GetEventBinding(record)->p_Res);
}

TEST_F(SoundBanks, AReloadKeepsTheEventTableAndItsHandles)
{
    AddBank("empty", EmptyBank(0x500));
    Load({{"set", {"empty"}}});
    ASSERT_TRUE(LoadBankSetAndWait("set")) << "a bank without resources or sub-blocks loads";
    const uint32_t handle = SND_fn_hGetSoundEventHandleFromEditorId(0x500);
    uint8_t* record = SND_GetEventRecord(handle);
    ASSERT_NE(nullptr, record);

    ASSERT_TRUE(UnloadBankSetAndWait("set"));
    EXPECT_EQ(SND_C_BankNotLoaded, BankState("empty"));
    EXPECT_EQ(0u, SND_fn_hGetSoundEventHandleFromEditorId(0x500)) << "no handle while unloaded";
    EXPECT_EQ(0u, SND_RecordWord(record, SND_C_EventBoundFlag));

    ASSERT_TRUE(LoadBankSetAndWait("set"));
    EXPECT_EQ(handle, SND_fn_hGetSoundEventHandleFromEditorId(0x500));
    EXPECT_EQ(record, SND_GetEventRecord(handle)) << "the old handle names the same record again";
    EXPECT_EQ(1u, SND_RecordWord(record, SND_C_EventBoundFlag));
}

// A bank file that changed between two loads: its event table is kept only
// for the same number of events, so every event of the new file is found.
TEST_F(SoundBanks, AReloadWithAnotherEventCountTakesANewTable)
{
    contentkit::SoundBank two = EmptyBank(0x500);
    two.events.push_back(contentkit::SoundEventRecord(0x501, 3, {}));
    AddBank("b", EmptyBank(0x500));
    Load({{"set", {"b"}}});
    ASSERT_TRUE(LoadBankSetAndWait("set"));
    const auto bound = [](uint32_t id) {
        uint8_t* record = SND_GetEventRecord(SND_fn_hGetSoundEventHandleFromEditorId(id));
        return record && SND_RecordWord(record, SND_C_EventBoundFlag) == 1;
    };
    const struct
    {
        contentkit::SoundBank bank;
        std::vector<uint32_t> found, gone;
    } reloads[] = {
        {two, {0x500, 0x501}, {}},
        {EmptyBank(0x502), {0x502}, {0x500, 0x501}},
    };
    for (const auto& r : reloads)
    {
        ASSERT_TRUE(UnloadBankSetAndWait("set"));
        AddBank("b", r.bank);
        WritePack();
        ASSERT_TRUE(LoadBankSetAndWait("set")) << sounddata::Dump();
        for (uint32_t id : r.found) EXPECT_TRUE(bound(id)) << std::hex << id;
        for (uint32_t id : r.gone) EXPECT_EQ(0u, SND_fn_hGetSoundEventHandleFromEditorId(id)) << std::hex << id;
    }
}

TEST_F(SoundBanks, ReplacingASetLoadsAndReleasesOnlyTheDifference)
{
    AddBank("x", EmptyBank(1));
    AddBank("y", EmptyBank(2));
    AddBank("z", EmptyBank(3));
    Load({{"A", {"x", "y"}}, {"B", {"y", "z"}}});
    ASSERT_TRUE(LoadBankSetAndWait("A"));
    const uint32_t opens = SND_GetBankFileOpens();

    ASSERT_NE(nullptr, RequestBankSetUnload("A", 1));
    ASSERT_NE(nullptr, RequestBankSetLoad("B", 1));
    ProcessBankSetRequests();
    Drain();
    EXPECT_EQ(opens + 1, SND_GetBankFileOpens()) << "only z is read";
    EXPECT_EQ(SND_C_BankNotLoaded, BankState("x"));
    EXPECT_EQ(SND_C_BankLoaded, BankState("y"));
    EXPECT_EQ(1u, SND_GetBankRefCount(SND_FindBank("y")));
    EXPECT_EQ(SND_C_BankLoaded, BankState("z"));
    EXPECT_EQ(SND_C_SetUnloaded, SetState("A"));
    EXPECT_EQ(SND_C_SetLoaded, SetState("B"));
    EXPECT_NE(0u, SND_fn_hGetSoundEventHandleFromEditorId(2));
    EXPECT_EQ(0u, SND_fn_hGetSoundEventHandleFromEditorId(1));
}

// A netting pass that cannot have a bank record (the heap refuses it) stops
// with every request kept and undoes the deltas it had summed: processed
// again, x is counted once for the new set, and releasing both sets frees it.
TEST_F(SoundBanks, ANettingPassThatFailsUndoesItsDeltas)
{
    AddBank("x", EmptyBank(1));
    AddBank("w", EmptyBank(2));
    Load({{"A", {"x"}}, {"C", {"x", "w"}}});
    ASSERT_TRUE(LoadBankSetAndWait("A"));
    SND_tdst_Bank* x = SND_FindBank("x");
    ASSERT_EQ(1u, SND_GetBankRefCount(x));
    ASSERT_EQ(nullptr, SND_FindBank("w")) << "w's record is made by the pass";

    ASSERT_NE(nullptr, RequestBankSetLoad("C", 1));
    SettledLiveBlocks();  // the file devices idle: the pass's record is the next block
    Reports().clear();
    MEM_FailNextAllocation();
    ProcessBankSetRequests();
    EXPECT_TRUE(Reported("SND_fn_pvMallocSnd: Alloc Failed")) << sounddata::Dump();
    EXPECT_TRUE(Reported("Problem while Allocating memory."));
    EXPECT_TRUE(Reported("Error while loading a bank of a BankSet."));
    EXPECT_EQ(nullptr, SND_FindBank("w"));
    EXPECT_EQ(1u, SND_GetBankRefCount(x));
    EXPECT_FALSE(IsBankLoadingBusy()) << "nothing started";

    ProcessBankSetRequests();
    Drain();
    EXPECT_EQ(SND_C_SetLoaded, SetState("C")) << "the kept request ran";
    EXPECT_EQ(2u, SND_GetBankRefCount(x)) << "one delta of the new set";
    EXPECT_EQ(SND_C_BankLoaded, BankState("w"));
    ASSERT_TRUE(UnloadBankSetAndWait("A"));
    ASSERT_TRUE(UnloadBankSetAndWait("C"));
    EXPECT_EQ(0u, SND_GetBankRefCount(x));
    EXPECT_EQ(SND_C_BankNotLoaded, BankState("x")) << "released with its last set";
}

TEST_F(SoundBanks, RequestsMeetingQueuedOrRunningWork)
{
    AddBank("x", SampleBank(1, 0x10001, 40000));
    Load({{"A", {"x"}}});

    // An unload during a queued load cancels it: no file access.
    const uint32_t before = SND_GetBankFileOpens();
    ASSERT_NE(nullptr, RequestBankSetLoad("A", 0));
    EXPECT_EQ(SND_C_BankLoadQueued, BankState("x"));
    ASSERT_NE(nullptr, RequestBankSetUnload("A", 0));
    EXPECT_EQ(SND_C_BankNotLoaded, BankState("x"));
    Drain();
    EXPECT_EQ(before, SND_GetBankFileOpens());
    EXPECT_EQ(SND_C_SetUnloaded, SetState("A"));

    // A load during a queued unload cancels it: the bank stays, unread.
    ASSERT_TRUE(LoadBankSetAndWait("A"));
    const uint32_t opens = SND_GetBankFileOpens();
    ASSERT_NE(nullptr, RequestBankSetUnload("A", 0));
    EXPECT_EQ(SND_C_BankUnloadQueued, BankState("x"));
    ASSERT_NE(nullptr, RequestBankSetLoad("A", 0));
    EXPECT_EQ(SND_C_BankLoaded, BankState("x"));
    Drain();
    EXPECT_EQ(opens, SND_GetBankFileOpens());
    EXPECT_EQ(SND_C_SetLoaded, SetState("A"));

    // A load during a running unload waits behind it, then runs.
    ASSERT_NE(nullptr, RequestBankSetUnload("A", 0));
    UpdateBankLoading();
    EXPECT_EQ(SND_C_BankUnloading, BankState("x"));
    ASSERT_NE(nullptr, RequestBankSetLoad("A", 0));
    EXPECT_EQ(SND_C_BankReloadQueued, BankState("x"));
    Drain();
    EXPECT_EQ(SND_C_BankLoaded, BankState("x"));
    EXPECT_EQ(opens + 1, SND_GetBankFileOpens());
    EXPECT_EQ(SND_C_SetLoaded, SetState("A"));
    EXPECT_NE(nullptr, SND_fn_pstGetResFromEdIdSnd(0x10001));

    // An unload during a running load aborts it.
    ASSERT_TRUE(UnloadBankSetAndWait("A"));
    ASSERT_NE(nullptr, RequestBankSetLoad("A", 0));
    UpdateBankLoading();
    EXPECT_EQ(SND_C_BankLoading, BankState("x"));
    ASSERT_NE(nullptr, RequestBankSetUnload("A", 0));
    EXPECT_EQ(SND_C_BankUnloading, BankState("x"));
    Drain();
    EXPECT_EQ(SND_C_BankNotLoaded, BankState("x"));
    EXPECT_EQ(nullptr, SND_fn_pstGetResFromEdIdSnd(0x10001));
}

TEST_F(SoundBanks, SetRequestsRefusedByState)
{
    AddBank("x", EmptyBank(1));
    Load({{"A", {"x"}}});
    EXPECT_EQ(nullptr, RequestBankSetUnload("A", 0));
    EXPECT_TRUE(Reported("BankSet not loaded."));
    EXPECT_EQ(nullptr, RequestBankSetLoad("nope", 0));
    EXPECT_TRUE(Reported("BankSet not found."));
    ASSERT_NE(nullptr, RequestBankSetLoad("A", 0));
    EXPECT_EQ(nullptr, RequestBankSetLoad("A", 0));
    EXPECT_TRUE(Reported("Warning: BankSet already loaded or is being loaded."));
    Drain();
    EXPECT_EQ(SND_C_SetLoaded, SetState("A"));
}

// Every damaged or missing bank ends failed with its message, never a crash,
// and its set gives back the other banks it took.
TEST_F(SoundBanks, DamagedBanksFailAndReleaseTheirSet)
{
    using contentkit::PokeU32;
    const std::string good = contentkit::SoundBankFile(SampleBank(1, 0x10001, 1000));
    const auto poke = [&](uint32_t offset, uint32_t value) {
        std::string bytes = good;
        PokeU32(&bytes, offset, value);
        return bytes;
    };
    const uint32_t descriptors = 28 + 100 + 128;
    const struct
    {
        const char* what;
        std::string bytes;  // empty: no file
        const char* message;
    } cases[] = {
        {"engine 10.3", poke(0, 655363), "The version of the bank bad is incorrect."},
        {"missing", "", "Problem while opening the bank file bad."},
        {"events past the end", poke(4, 0x00FFFFFF), "exceed the file"},
        {"extra data past the end", poke(16, 0xFFFFFFF0), "exceed the file"},
        {"sub-blocks past the end", poke(descriptors + 4, 0x7FFFFFFF), "exceed the file"},
        {"unknown memory kind", poke(descriptors, 7), "invalid memory kind 7"},
        {"cut short", good.substr(0, good.size() - 10), "exceed the file"},
        {"header only", good.substr(0, 20), "Unexpected return value"},
    };
    AddBank("good", EmptyBank(2));
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        if (c.bytes.empty())
            m_Pack.members.erase("sound/bad.sb0");
        else
            m_Pack.members["sound/bad.sb0"] = c.bytes;
        Load({{"S", {"good", "bad"}}});
        Reports().clear();
        EXPECT_FALSE(LoadBankSetAndWait("S"));
        Drain();
        EXPECT_TRUE(ReportedPart(c.message)) << sounddata::Dump();
        EXPECT_EQ(SND_C_SetUnloading, SetState("S"));
        // The set left the transition list; its banks' unloads run on later frames.
        for (int i = 0; i < 100 && BankState("good") != SND_C_BankNotLoaded; ++i) UpdateBankLoading();
        EXPECT_EQ(SND_C_BankNotLoaded, BankState("good")) << "released by the failed set";
        EXPECT_EQ(0u, SND_GetBankRefCount(SND_FindBank("good")));
        EXPECT_EQ(nullptr, SND_fn_pstGetResFromEdIdSnd(0x10001));
        EXPECT_EQ(1, UnloadSoundProject());
    }
}

TEST_F(SoundBanks, AnEventThatCannotBindStaysUnplayable)
{
    contentkit::SoundBank bank = EmptyBank(1);
    bank.events.push_back(contentkit::SoundEventRecord(2, 11, {{16, uint32_t(-1)}, {20, 4}, {24, 3}}));  // list past X
    bank.events.push_back(contentkit::SoundEventRecord(3, 12, {}));  // no such type
    bank.extra = std::string(16, '\0');
    AddBank("b", bank);
    Load({{"S", {"b"}}});
    ASSERT_TRUE(LoadBankSetAndWait("S")) << "the bank itself loads";
    for (uint32_t id : {2u, 3u})
    {
        uint8_t* record = SND_GetEventRecord(SND_fn_hGetSoundEventHandleFromEditorId(id));
        ASSERT_NE(nullptr, record);
        EXPECT_EQ(0u, SND_RecordWord(record, SND_C_EventBoundFlag)) << id;
    }
    EXPECT_TRUE(ReportedPart("switch list"));
    EXPECT_TRUE(Reported("ERROR: Cannot init binary event, unknown event type."));
    EXPECT_EQ(1u, SND_RecordWord(SND_GetEventRecord(SND_fn_hGetSoundEventHandleFromEditorId(1)), SND_C_EventBoundFlag));
}

// The project unloaded after each number of loader steps of a two-bank set,
// the file devices idle before every step (so each step finds its read
// done): no count of steps leaves a block behind, also not the one where a
// bank's load has ended but nobody has yet asked how.
TEST_F(SoundBanks, UnloadingTheProjectAtAnyStepOfASetLoadKeepsNoBlock)
{
    AddBank("amb", SampleBank(0x00D0C101, 0x10001, 35000));
    AddBank("b2", SampleBank(0x00D0C102, 0x10002, 1000));
    contentkit::SoundProject project;
    project.bankSets = {{"0x00d00001", {"amb", "b2"}}};
    AddProject(project);
    WritePack();
    const auto cycle = [](int steps) {
        EXPECT_EQ(1, LoadSoundProject("gamesnd"));
        EXPECT_NE(nullptr, RequestBankSetLoad("0x00d00001", 0));
        // Each step finds the reads of the one before done.
        for (int i = 0; i < steps && IsBankLoadingBusy(); ++i)
        {
            WaitForIdleFileDevices();
            UpdateBankLoading();
        }
        const int32_t state = SND_GetBankSetState(SND_FindBankSet("0x00d00001"));
        UnloadSoundProject();
        return state;
    };
    cycle(1000);  // what the engine makes once
    const uint32_t before = SettledLiveBlocks();
    int32_t last = 0;
    for (int steps = 0; steps < 20; ++steps)
    {
        last = cycle(steps);
        EXPECT_EQ(before, SettledLiveBlocks()) << steps << " steps";
    }
    EXPECT_EQ(SND_C_SetLoaded, last) << "the steps reach the end of the load";
}
