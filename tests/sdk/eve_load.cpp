// Event-track lists written by the kit and read through the loader.

#include "BigTestSupport.h"

#include "ai/AIeval.h"
#include "contentkit/TrackListWriter.h"
#include "sdk/BIGfiles/LOAding/LOAresolve.h"
#include "sdk/EVEnts/EVEload.h"

#include <cstring>
#include <map>

using namespace bigtest;
using contentkit::Track;
using contentkit::TrackEvent;
using contentkit::TrackList;

namespace
{
constexpr uint32_t kListKey = 0x2A000010u;
constexpr uint32_t kObjectKey = 0x2A000020u;
constexpr uint32_t kStreamedWorld = 0x3D000001u;

// The game-object reader of these tests: one object per position read.
std::map<uint32_t, int> g_Objects;
std::vector<uint32_t> g_ObjectReads;
void* ReadObject(uint32_t pos)
{
    g_ObjectReads.push_back(pos);
    return &g_Objects[pos];
}

// Three tracks: one with an object key, a name and AI code; one that shares
// its first event's flags, has 1-byte durations and refers to the AI events;
// one with an extra value.
TrackList SampleList(bool headerWord)
{
    TrackList list;
    list.headerWord = headerWord;
    list.listFlags = 0x8003;
    Track a;
    a.flags = 0x0041;  // 0x40 is cleared when read
    a.value = 7;
    a.objectKey = kObjectKey;
    a.name = "hero track name!";
    a.events = {{30, 0x0007, {}, 0},
                {12, 0x0040, {{-5, 0x21, 1, 1}, {0x01020304, -1, 250, 31}}, 0},
                {6, 0x0043, {}, 0}};
    Track b;
    b.flags = 0x8000 | 0x0800 | 0x0200 | 0x0002;
    b.value = 0xFFFF;
    b.events = {{200, 0x00A4, {}, 0x00010000u}, {100, 0, {}, 0x00010000u}, {1, 0, {}, 0x00020000u}};
    Track c;
    c.flags = 0x8000 | 0x4001;
    c.extra = 0x1234ABCDu;
    c.events = {{60, 0x0000, {}, 0}};
    list.tracks = {a, b, c};
    return list;
}

uint32_t NodeWord(const uint8_t* block, size_t at)
{
    uint32_t ul;
    std::memcpy(&ul, block + at, 4);
    return ul;
}

struct Variant
{
    bool headerWord;
    bool bigEndian;
    bool stream;
};

class EveLoad : public ::testing::TestWithParam<Variant>
{
protected:
    void SetUp() override
    {
        g_Objects.clear();
        g_ObjectReads.clear();
        LOA_InitAddressTables();
        EVE_SetGameObjectResolver(&ReadObject);
        AI_BuildIdToRow();  // the AI code of the events is fixed up to dispatch rows
    }
    void TearDown() override
    {
        LOA_ClearAddressTables();
        EVE_SetGameObjectResolver(nullptr);
    }

    // Writes the list (as a file or inside a stream), opens the container and
    // resolves a reference to it.
    EVE_tdst_TrackListData* Load(const TrackList& list, const Variant& v)
    {
        contentkit::ContainerWriter kit(v.bigEndian);
        std::string bytes = contentkit::TrackListWriter::Write(list, v.bigEndian, v.stream);
        kit.AddFile(kObjectKey, "object");
        if (v.stream)
            kit.AddStream(0xFF000000u | BIG_KeyIndex(kStreamedWorld), {{kListKey, bytes}});
        else
            kit.AddFile(kListKey, bytes);
        m_Open = std::make_unique<OpenContainer>(kit.Build(), v.bigEndian);
        if (v.stream)
        {
            ENG_gb_DynamicLoading = 1;
            BIG_SpeedMode_Start(kStreamedWorld, 0);
        }
        void* out = nullptr;
        LOA_AddPendingRef(kListKey, &out, &EVE_ul_CallbackLoadTrackList, LOA_C_MustExist);
        LOA_Resolve();
        return static_cast<EVE_tdst_TrackListData*>(out);
    }
    std::unique_ptr<OpenContainer> m_Open;
};

TEST_P(EveLoad, KitListRoundTripsFieldByField)
{
    const Variant v = GetParam();
    std::string where = std::string("header ") + (v.headerWord ? "on" : "off") + ", big-endian " +
                        (v.bigEndian ? "on" : "off") + ", stream " + (v.stream ? "on" : "off");
    EVE_tdst_TrackListData* list = Load(SampleList(v.headerWord), v);
    ASSERT_NE(list, nullptr) << where;
    EXPECT_EQ(list->l_NbRefs, 0) << where;
    EXPECT_EQ(list->uw_Flags, 0x0001) << "bits 15 and 1 cleared; " << where;
    ASSERT_EQ(list->uw_NumTracks, 3) << where;

    // Track A: flags masked, object resolved through the loader, AI code in its block.
    const EVE_tdst_Track& a = list->pst_AllTracks[0];
    EXPECT_EQ(a.uw_Flags, 0x0011) << "its AI events mark it for the fix-up; " << where;
    EXPECT_EQ(a.uw_Gizmo, 7) << where;
    ASSERT_EQ(g_ObjectReads.size(), 1u) << where;
    EXPECT_EQ(a.pst_GameObject, &g_Objects[g_ObjectReads[0]]) << where;
    ASSERT_EQ(a.uw_NumEvents, 3) << where;
    EXPECT_EQ(a.pst_AllEvents[0].uw_Duration, 30) << where;
    EXPECT_EQ(a.pst_AllEvents[0].uw_Flags, 0x0005) << "run-time bit 0x02 cleared; " << where;
    EXPECT_EQ(a.pst_AllEvents[0].ul_Data, 0u) << where;
    EXPECT_EQ(a.pst_AllEvents[2].ul_Data, 0u) << "AI code of no node points nowhere; " << where;
    const auto* ai = reinterpret_cast<const uint8_t*>(a.pst_AllEvents[1].ul_Data);
    ASSERT_EQ(ai, a.p_DataBlock) << where;
    EXPECT_EQ(NodeWord(ai, 0), 20u) << "payload size word; " << where;
    EXPECT_EQ(int32_t(NodeWord(ai, 4)), -5) << where;
    EXPECT_EQ(NodeWord(ai, 12), 0x01020304u) << where;
    EXPECT_EQ(ai[18], 250) << where;
    EXPECT_EQ(ai[19], 31) << where;

    // Track B: no object, shared flags without 0x04, 1-byte durations, references.
    const EVE_tdst_Track& b = list->pst_AllTracks[1];
    EXPECT_EQ(b.pst_GameObject, nullptr) << where;
    EXPECT_EQ(b.uw_Flags, 0x0002 | EVE_C_TrackFlag_HasReferences) << where;
    EXPECT_EQ(b.uw_Gizmo, 0xFFFF) << where;
    EXPECT_EQ(b.p_DataBlock, nullptr) << where;
    const uint16_t durations[] = {200, 100, 1};
    const uint16_t flags[] = {0x00A4, 0x00A0, 0x00A0};
    for (int i = 0; i < 3; i++)
    {
        EXPECT_EQ(b.pst_AllEvents[i].uw_Duration, durations[i]) << "event " << i << "; " << where;
        EXPECT_EQ(b.pst_AllEvents[i].uw_Flags, flags[i]) << "event " << i << "; " << where;
    }
    EXPECT_EQ(b.pst_AllEvents[2].ul_Data, 0x00020000u) << "unresolved until the list is; " << where;

    // Track C: the extra value's low half.
    EXPECT_EQ(list->pst_AllTracks[2].uw_Spare, 0xABCD) << where;
    EXPECT_EQ(list->pst_AllTracks[2].uw_Flags, 0x4001) << where;

    EVE_ResolveTrackList(list);
    EXPECT_EQ(list->uw_Flags, 0x0001 | EVE_C_ListFlag_Resolved) << where;
    ASSERT_EQ(a.pst_AllEvents[1].ul_Data, reinterpret_cast<uintptr_t>(ai)) << "valid AI code is kept; " << where;
    EXPECT_EQ(ai[11], AI_IdToRow(0x01)) << "fixed up to the constant's row; " << where;
    EXPECT_EQ(ai[19], AI_Cuc_RowEndList) << where;
    EXPECT_EQ(b.pst_AllEvents[0].ul_Data, a.pst_AllEvents[1].ul_Data) << "track 0, event 1; " << where;
    EXPECT_EQ(b.pst_AllEvents[2].ul_Data, a.pst_AllEvents[2].ul_Data) << "track 0, event 2; " << where;
    EVE_ResolveTrackList(list);
    EXPECT_EQ(b.pst_AllEvents[0].ul_Data, a.pst_AllEvents[1].ul_Data) << "a second resolve changes nothing; " << where;
    EVE_FreeTrackListData(list);
}

// A reference flag on an event that is no key: the reference is all it
// stores, so the events after it read in step. Track t's middle event (flags
// 0x0020, then an AI event's 0x0060) names event 0 of its own track.
TEST_P(EveLoad, ReferenceOnANonKeyEventKeepsTheListInStep)
{
    const Variant v = GetParam();
    const uint16_t middle[2] = {0x0020, 0x0060};
    TrackList list;
    list.headerWord = v.headerWord;
    for (uint32_t t = 0; t < 2; ++t)
    {
        Track track;
        track.flags = 0x8000;
        track.events = {{10, 0x0040, {{7, 0x21, 2, 1}, {0, 0, 0, 31}}, 0},
                        {20, middle[t], {}, t},
                        {30, 0x0040, {{-9, 0x21, 5, 1}, {0, 0, 0, 31}}, 0}};
        list.tracks.push_back(track);
    }
    EVE_tdst_TrackListData* l = Load(list, v);
    ASSERT_NE(l, nullptr);
    ASSERT_EQ(l->uw_NumTracks, 2);
    for (uint32_t t = 0; t < 2; ++t)
    {
        SCOPED_TRACE(testing::Message() << "middle flags 0x" << std::hex << middle[t]);
        const EVE_tdst_Track& track = l->pst_AllTracks[t];
        ASSERT_EQ(track.uw_NumEvents, 3);
        EXPECT_EQ(track.pst_AllEvents[1].uw_Duration, 20);
        EXPECT_EQ(track.pst_AllEvents[1].uw_Flags, middle[t]);
        EXPECT_EQ(track.pst_AllEvents[2].uw_Duration, 30);
        EXPECT_EQ(track.pst_AllEvents[2].uw_Flags, 0x0040);
        const auto* last = reinterpret_cast<const uint8_t*>(track.pst_AllEvents[2].ul_Data);
        ASSERT_NE(last, nullptr);
        EXPECT_EQ(int32_t(NodeWord(last, 4)), -9) << "the last event's own code";
    }
    EVE_ResolveTrackList(l);
    for (uint32_t t = 0; t < 2; ++t)
        EXPECT_EQ(l->pst_AllTracks[t].pst_AllEvents[1].ul_Data, l->pst_AllTracks[t].pst_AllEvents[0].ul_Data)
            << "track " << t << " resolved to its event 0's data";
    EVE_FreeTrackListData(l);
}

INSTANTIATE_TEST_SUITE_P(Forms, EveLoad,
                         ::testing::Values(Variant{false, false, false}, Variant{true, false, false},
                                           Variant{true, true, false}, Variant{false, false, true},
                                           Variant{true, false, true}));

TEST(EveLoadEmpty, EmptyFileGivesNoList)
{
    contentkit::ContainerWriter kit;
    kit.AddFile(kListKey, "");
    OpenContainer open(kit.Build());
    EXPECT_EQ(EVE_ul_CallbackLoadTrackList(BIG_FindPositionOfKey(kListKey)), nullptr);
}

// Loads a list file in a child process that is expected to end in the fatal
// report; answers what the child printed.
std::string LoadExpectingFatal(const std::string& bytes)
{
    return FatalOutput([&bytes] {
        LOA_InitAddressTables();
        EVE_SetGameObjectResolver(&ReadObject);
        contentkit::ContainerWriter kit;
        kit.AddFile(kObjectKey, "object");
        kit.AddFile(kListKey, bytes);
        OpenContainer open(kit.Build());
        void* out = nullptr;
        LOA_AddPendingRef(kListKey, &out, &EVE_ul_CallbackLoadTrackList, LOA_C_MustExist);
        LOA_Resolve();
    });
}

// Counts and sizes that run past the file end in the report naming the key.
TEST(EveLoadBad, CountsPastTheFileAreReportedWithTheKey)
{
    struct Case
    {
        const char* what;
        void (*spoil)(TrackList&);
        const char* text;
    } cases[] = {
        {"track count", [](TrackList& l) { l.trackCount = 40; }, "Track list corrupt"},
        {"event count", [](TrackList& l) { l.tracks[2].eventCount = 9; }, "Track list corrupt"},
        {"data size", [](TrackList& l) { l.tracks[0].dataSize = 100000; }, "Track list corrupt"},
        {"AI node count", [](TrackList& l) { l.tracks[0].events[1].nodeCount = 1000; }, "Track list corrupt"},
        {"AI data past the block", [](TrackList& l) { l.tracks[0].dataSize = 12; }, "Track list corrupt"},
        {"reference", [](TrackList& l) { l.tracks[1].events[1].reference = 0x00030000u; },
         "Track list event reference names no event"},
        {"reference track", [](TrackList& l) { l.tracks[1].events[0].reference = 7; },
         "Track list event reference names no event"},
    };
    for (const Case& c : cases)
    {
        TrackList list = SampleList(false);
        c.spoil(list);
        std::string bytes = contentkit::TrackListWriter::Write(list);
        std::string out = LoadExpectingFatal(bytes);
        EXPECT_NE(out.find(c.text), std::string::npos) << c.what << ": " << out;
        EXPECT_NE(out.find("2a000010"), std::string::npos) << c.what << " names the key: " << out;
    }
}

// Every cut of a valid file ends in the report, never a read past the end.
TEST(EveLoadBad, EveryTruncationIsReported)
{
    std::string whole = contentkit::TrackListWriter::Write(SampleList(true));
    for (size_t cut : {size_t(1), size_t(5), size_t(17), whole.size() / 2, whole.size() - 1})
    {
        std::string bytes = whole.substr(0, cut);
        std::string out = LoadExpectingFatal(bytes);
        EXPECT_NE(out.find("Track list corrupt"), std::string::npos) << "cut at " << cut << ": " << out;
    }
}

}  // namespace

// The readers of one event's data, on hand-written bytes: what they consume,
// where the data goes and how much of the track's block it takes.
TEST(EveEventReaders, KeyAndAIDataReportTheBytesTheyConsume)
{
    const float quat[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    uint8_t key[20];
    const uint16_t size = 20, flags = 0x0010;  // a quaternion of four floats
    std::memcpy(key, &size, 2);
    std::memcpy(key + 2, &flags, 2);
    std::memcpy(key + 4, quat, 16);
    EVE_tdst_Event events[2] = {};
    EVE_tdst_Track track = {};
    track.pst_AllEvents = events;
    track.uw_NumEvents = 2;
    alignas(8) uint8_t block[64] = {};
    EVE_tdst_DataSpace space{block, sizeof(block)};
    EVE_tdst_KeyReadState state = {};
    const uint8_t* at = key;
    EXPECT_EQ(EVE_ReadKeyEventData(&events[0], nullptr, &at, key + sizeof(key), &space, &track, 0, &state, 0x2B000001u), 20u);
    EXPECT_EQ(at, key + sizeof(key));
    EXPECT_EQ(events[0].ul_Data, reinterpret_cast<uintptr_t>(block));
    uint16_t kept[2];
    std::memcpy(kept, block, 4);
    EXPECT_EQ(kept[0], 12) << "the floats are kept as four i16";
    EXPECT_EQ(kept[1], 0x1010);
    EXPECT_EQ(space.puc_Next, block + 12);

    uint8_t ai[4 + 16] = {2};  // two nodes of 8 bytes
    at = ai;
    EXPECT_EQ(EVE_ReadAIEventData(&events[1], &at, ai + sizeof(ai), &space, 0x2B000001u), 20u);
    EXPECT_EQ(events[1].ul_Data, reinterpret_cast<uintptr_t>(block + 12));
    uint32_t stored;
    std::memcpy(&stored, block + 12, 4);
    EXPECT_EQ(stored, 20u) << "4 + 8 x the node count";
    EXPECT_EQ(space.ul_Left, sizeof(block) - 32u);
}
