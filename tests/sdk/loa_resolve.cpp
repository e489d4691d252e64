// Pending references, their resolution pass and the handles.

#include "BigTestSupport.h"

#include "platform/os/OSdebug.h"
#include "sdk/BIGfiles/LOAding/LOAresolve.h"

#include <map>

using namespace bigtest;

namespace
{
// Resolvers record every call; each builds one object per call.
struct Log
{
    std::vector<uint32_t> positions;  // in call order
    std::map<uint32_t, std::vector<uint32_t>> children;  // position -> keys it queues
    // The address of each element stands in for a loaded object, so one test can build up to 64 of
    // them, and two loads can be told apart by comparing pointers.
    int objects[64] = {};
    int next = 0;
};
// A resolver receives only a position, so this global is how it reaches the log of the running
// test. It is set in SetUp and null again after TearDown.
Log* g_Log = nullptr;

// Logs the position, queues the keys listed for it while the pass is still running, then hands out
// the next unused element of objects. A second call for the same position therefore returns a
// different pointer.
void* Build(uint32_t pos)
{
    g_Log->positions.push_back(pos);
    auto it = g_Log->children.find(pos);
    if (it != g_Log->children.end())
        for (uint32_t key : it->second) LOA_AddPendingRef(key, nullptr, &Build, 0);
    return &g_Log->objects[g_Log->next++];
}

// Logs the call but yields no object, which lets a test tell "resolver was called" apart from
// "reference received something".
void* BuildNothing(uint32_t pos)
{
    g_Log->positions.push_back(pos);
    return nullptr;
}

// Gives each test initialised address tables, an empty log and an open container with the eight
// keys 0x100 to 0x107. Keys outside that range have no file behind them.
class LoaResolve : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_Log = &m_Log;
        LOA_InitAddressTables();
        contentkit::ContainerWriter kit;
        for (uint32_t key = 0x100; key < 0x108; key++) kit.AddFile(key, "file " + std::to_string(key));
        m_Open = std::make_unique<OpenContainer>(kit.Build());
    }
    void TearDown() override
    {
        m_Open.reset();
        LOA_ClearAddressTables();
        g_Log = nullptr;
    }
    Log m_Log;
    std::unique_ptr<OpenContainer> m_Open;
};

TEST_F(LoaResolve, SameKeyTwiceCallsTheResolverOnceAndBothGetTheObject)
{
    void* a = nullptr;
    void* b = nullptr;
    LOA_AddPendingRef(0x101, &a, &Build, 0);
    LOA_AddPendingRef(0x101, &b, &Build, 0);
    LOA_Resolve();
    EXPECT_EQ(m_Log.positions.size(), 1u);
    EXPECT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_EQ(LOA_FindAddressOfPos(BIG_FindPositionOfKey(0x101)), a) << "found by position";
    EXPECT_EQ(LOA_FindPosOfAddress(a), BIG_FindPositionOfKey(0x101)) << "found by address";
}

// Behaves like Build but is a separate function: references differ in kind by the resolver pointer
// they carry, not by what the resolver does.
void* BuildOther(uint32_t pos)
{
    return Build(pos);
}

TEST_F(LoaResolve, AKeyReadAsOneKindIsNotHandedToAReferenceOfAnother)
{
    void* first = nullptr;
    void* same = nullptr;
    // Starts as a non-null value so that the null expected below proves the pass wrote to it.
    void* other = reinterpret_cast<void*>(uintptr_t(1));
    void* registered = nullptr;
    LOA_AddPendingRef(0x101, &first, &Build, 0);
    LOA_AddPendingRef(0x101, &same, &Build, 0);
    LOA_AddPendingRef(0x101, &other, &BuildOther, 0);
    // A position registered from outside a resolution carries no reader.
    static int outside;
    LOA_RegisterAddress(BIG_FindPositionOfKey(0x102), &outside);
    LOA_AddPendingRef(0x102, &registered, &BuildOther, 0);
    LOA_Resolve();
    // The single call is Build for the first reference to 0x101. The second reuses its object, the
    // third gets null without BuildOther running, and 0x102 is served from the registered address.
    EXPECT_EQ(m_Log.positions.size(), 1u) << "nothing is read twice";
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(same, first);
    EXPECT_EQ(other, nullptr) << "a reader of another kind gets no record";
    EXPECT_EQ(registered, &outside);
}

TEST_F(LoaResolve, QueueOrderIncludingWhatResolversQueue)
{
    // 0x100 queues 0x103 and 0x104; 0x103 queues 0x105: first in, first out.
    m_Log.children[BIG_FindPositionOfKey(0x100)] = {0x103, 0x104};
    m_Log.children[BIG_FindPositionOfKey(0x103)] = {0x105};
    LOA_AddPendingRef(0x100, nullptr, &Build, 0);
    LOA_AddPendingRef(0x102, nullptr, &Build, 0);
    LOA_Resolve();
    // Trace: running 0x100 leaves 0x102, 0x103, 0x104 waiting; 0x102 adds nothing; 0x103 appends
    // 0x105 behind 0x104. Resolving children at once, depth first, would put 0x103 ahead of 0x102.
    std::vector<uint32_t> expected;
    for (uint32_t key : {0x100u, 0x102u, 0x103u, 0x104u, 0x105u}) expected.push_back(BIG_FindPositionOfKey(key));
    EXPECT_EQ(m_Log.positions, expected);
    EXPECT_EQ(LOA_GetPendingCount(), 0);
}

TEST_F(LoaResolve, FlagsAndSpecialKeys)
{
    // Each row starts with out pointing here, so a null afterwards was written by the pass and is
    // not just a leftover.
    int sentinel = 0;
    struct
    {
        const char* name;
        uint32_t key, flags;
        LOA_tdpfn_Resolve resolver;
        bool expectCall, expectNull, expectRegistered;
    } cases[] = {
        {"key 0", 0, 0, &Build, false, true, false},
        {"key none", 0xFFFFFFFFu, 0, &Build, false, true, false},
        {"never load", 0x106, LOA_C_NeverLoad, &Build, false, true, false},
        {"do not register", 0x106, LOA_C_DontRegister, &Build, true, false, false},
        {"resolver builds nothing", 0x107, 0, &BuildNothing, true, true, false},
        {"plain", 0x107, 0, &Build, true, false, true},
    };
    // The rows share one set of address tables, so their order matters: a row that registers its
    // key must come after the others using that key. "plain" is last for 0x107, since its
    // registered object would keep BuildNothing from being called.
    for (const auto& c : cases)
    {
        m_Log.positions.clear();
        void* out = &sentinel;
        LOA_AddPendingRef(c.key, &out, c.resolver, c.flags);
        LOA_Resolve();
        EXPECT_EQ(!m_Log.positions.empty(), c.expectCall) << c.name;
        EXPECT_EQ(out == nullptr, c.expectNull) << c.name;
        bool registered = c.key != 0 && c.key != 0xFFFFFFFFu &&
                          LOA_FindAddressOfPos(BIG_FindPositionOfKey(c.key)) != LOA_pv_NotFound;
        EXPECT_EQ(registered, c.expectRegistered) << c.name;
    }
}

TEST_F(LoaResolve, UnregisteredObjectLoadsAgain)
{
    void* first = nullptr;
    LOA_AddPendingRef(0x102, &first, &Build, 0);
    LOA_Resolve();
    LOA_UnregisterAddress(first);
    EXPECT_EQ(LOA_FindPosOfAddress(first), LOA_C_NotFound);
    void* second = nullptr;
    LOA_AddPendingRef(0x102, &second, &Build, 0);
    LOA_Resolve();
    EXPECT_EQ(m_Log.positions.size(), 2u);
    // The new pointer shows that the object was built again and not taken from a stale table
    // entry.
    EXPECT_NE(first, second);
}

TEST_F(LoaResolve, HandleGetsTheObjectWhenThePassLoadsIt)
{
    LOA_tdst_Handle* handle = LOA_Handle_AcquireKey(0x105);
    ASSERT_NE(handle, nullptr);
    // This second acquire also adds a reference, which is why two releases are needed at the end
    // before the key disappears.
    EXPECT_EQ(LOA_Handle_AcquireKey(0x105), handle) << "same key, same slot";
    void* object = nullptr;
    LOA_Handle_GetObject(handle, &object);
    EXPECT_EQ(object, nullptr);
    void* loaded = nullptr;
    LOA_AddPendingRef(0x105, &loaded, &Build, 0);
    LOA_Resolve();
    LOA_Handle_GetObject(handle, &object);
    EXPECT_EQ(object, loaded);
    // Forgetting empties the object only; the slot keeps its key and its references, as the next
    // checks show.
    LOA_Handle_ForgetObject(loaded);
    LOA_Handle_GetObject(handle, &object);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(LOA_Handle_GetKey(handle), 0x105u);
    LOA_Handle_Release(handle);
    EXPECT_EQ(LOA_Handle_GetKey(handle), 0x105u) << "one reference left";
    LOA_Handle_Release(handle);
    EXPECT_EQ(LOA_Handle_GetKey(handle), 0xFFFFFFFFu) << "freed";
}

TEST_F(LoaResolve, HandleSlotsRunOutAt128)
{
    std::vector<LOA_tdst_Handle*> handles;
    for (uint32_t i = 0; i < LOA_C_HandleCount; i++)
    {
        // The keys are distinct, so each takes its own slot, and none is in the container: a
        // handle can be acquired for a key that has no file.
        handles.push_back(LOA_Handle_AcquireKey(0x9000 + i));
        ASSERT_NE(handles.back(), nullptr) << "handle " << i;
    }
    EXPECT_EQ(LOA_Handle_InUseCount(), int32_t(LOA_C_HandleCount));
    std::vector<std::string> debugger;
    // The lambda captures nothing so that it can convert to a plain function pointer; the vector
    // travels through the context argument instead.
    OS_tdpfn_DebugSink previous = OS_SetDebugSink(
        [](const char* text, void* context) { static_cast<std::vector<std::string>*>(context)->push_back(text); },
        &debugger);
    EXPECT_EQ(LOA_Handle_AcquireKey(0xA000), nullptr);
    OS_SetDebugSink(previous, nullptr);
    ASSERT_EQ(debugger.size(), 1u);
    EXPECT_NE(debugger[0].find("Too Many Handles, Cannot Allocate"), std::string::npos) << debugger[0];
    LOA_Handle_Release(handles[5]);
    EXPECT_EQ(LOA_Handle_AcquireKey(0xA000), handles[5]) << "a freed slot is reused";
    // Slot 5 now belongs to 0xA000, but the vector still names each slot once, so one release
    // apiece empties the table.
    for (LOA_tdst_Handle* h : handles) LOA_Handle_Release(h);
    EXPECT_EQ(LOA_Handle_InUseCount(), 0);
    LOA_Handle_Release(handles[7]);
    EXPECT_EQ(LOA_Handle_InUseCount(), 0) << "releasing a free slot changes nothing";
    EXPECT_EQ(LOA_Handle_GetKey(handles[7]), 0xFFFFFFFFu);
}

TEST_F(LoaResolve, InitKeyTableEmptiesTheHandleTable)
{
    LOA_tdst_Handle* first = LOA_Handle_AcquireKey(0x9001);
    LOA_Handle_AcquireKey(0x9002);
    // Both handles are still held here; the reset must drop them without any release.
    LOA_InitKeyTable();
    EXPECT_EQ(LOA_Handle_InUseCount(), 0);
    EXPECT_EQ(LOA_Handle_GetKey(first), 0xFFFFFFFFu);
    EXPECT_EQ(LOA_Handle_Release(LOA_Handle_AcquireKey(0x9003)), 0) << "slot 0 is taken again";
}

TEST(LoaResolveFatal, RingHolds4999AndTheNextOneIsFatal)
{
    // No fixture is used, so the tables are set up inside the lambda. The log pointer stays null,
    // which is fine because references are only queued and Build does not run.
    std::string full = FatalOutput([] {
        LOA_InitAddressTables();
        // Queues keys 1 to 4999, one fewer than the ring size. The marker printed afterwards
        // separates "the last one that fits" from "the first one too many".
        for (uint32_t i = 1; i <= LOA_C_RingSize - 1; i++) LOA_AddPendingRef(i, nullptr, &Build, 0);
        fprintf(stderr, "4999 queued\n");
        LOA_AddPendingRef(0xABCDEF, nullptr, &Build, 0);
    });
    EXPECT_NE(full.find("4999 queued"), std::string::npos) << "4999 references fit: " << full;
    EXPECT_NE(full.find("Too many pending references (key 00abcdef)"), std::string::npos) << full;
}

}  // namespace
