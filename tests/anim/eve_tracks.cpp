// Track operations: ring tracks, time look-ups, durations and list times,
// labels, release of shared data, and the interpolation of keys (Bezier
// positions, rotations against Eigen's slerp).

#include "AnimTestSupport.h"

#include "anim/EVEplay.h"
#include "base/memory/Allocator.h"
#include "engine/ENGine/ENGmain.h"

#include <Eigen/Geometry>

#include <cmath>
#include <cstring>
#include <random>

using namespace animtest;
namespace key = contentkit::key;
using contentkit::Track;
using contentkit::TrackEvent;

namespace
{
// A hand-built track over a vector of events (no data block).
struct HandTrack
{
    // The track holds a raw pointer into this vector, so the vector must not grow once the
    // constructor has run, and a copied HandTrack would still point at the events of the one it
    // came from.
    std::vector<EVE_tdst_Event> events;
    EVE_tdst_Track track{};
    // Durations count 60ths of a second. A flags list shorter than the durations is filled up with
    // 0, and the data field stays 0 until a test sets it.
    explicit HandTrack(std::vector<uint16_t> durations, std::vector<uint16_t> flags = {})
    {
        for (size_t i = 0; i < durations.size(); i++)
            events.push_back({durations[i], uint16_t(i < flags.size() ? flags[i] : 0), 0});
        // Taken after the loop because push_back may move the vector's storage while it grows.
        track.pst_AllEvents = events.data();
        track.uw_NumEvents = uint16_t(events.size());
        // The same value that EVE_CreateRecordTrackList gives its tracks.
        track.uw_Gizmo = 0xFFFF;
    }
};
}  // namespace

TEST(EveTracks, RingTrackDropsItsOldestEventAtCapacity)
{
    // One fast track with room for 151 events and one slow track with room for 4.
    EVE_tdst_TrackList* list = EVE_CreateRecordTrackList(1, 151, 1, 4);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->pst_Data->uw_NumTracks, 2);
    EXPECT_EQ(list->pst_Params[0].uw_RingCapacity, 151);
    EXPECT_EQ(list->pst_Params[1].uw_RingCapacity, 4) << "slow tracks after the fast ones";
    EXPECT_EQ(list->pst_Data->pst_AllTracks[1].uw_Gizmo, 0xFFFF);
    EVE_tdst_Track* track = &list->pst_Data->pst_AllTracks[0];
    // Room for exactly the ring's capacity, so the 152nd append has to reuse a slot.
    track->pst_AllEvents = static_cast<EVE_tdst_Event*>(MEM_GetDefaultAllocator()->MallocOrThrow(151 * sizeof(EVE_tdst_Event)));
    EVE_tdst_TrackParams* p = &list->pst_Params[0];
    // One append more than the ring holds. The durations run from 100 to 251, and the last append
    // overwrites the slot that held 100 and moves the ring's start to 1.
    for (uint32_t i = 0; i < 152; i++)
    {
        EVE_tdst_Event* e = EVE_AppendRingEvent(track, p, track->uw_NumEvents);
        ASSERT_NE(e, nullptr);
        // This matters most for the last append, whose slot still held the oldest event's 100.
        EXPECT_EQ(e->uw_Duration, 0) << "a new slot starts with duration 0";
        e->uw_Duration = uint16_t(100 + i);
        e->uw_Flags = 0;
        e->ul_Data = 0;
    }
    EXPECT_EQ(track->uw_NumEvents, 151);
    EXPECT_EQ(p->uw_RingStart, 1);
    // Indices count from the ring's start: index 0 is slot 1 with 101, and index 150 wraps round
    // to slot (1 + 150) mod 151 = 0 with 251.
    EXPECT_EQ(EVE_GetEvent(track, p, 0)->uw_Duration, 101) << "index 0 is the formerly second event";
    EXPECT_EQ(EVE_GetEvent(track, p, 150)->uw_Duration, 251) << "the newest";
    EVE_FreeTrackList(list);
}

TEST(EveTracks, LocateTimeAndLabels)
{
    // In seconds the events cover 0 to 1, 1 to 1.5, nothing at 1.5, and 1.5 to 2.
    HandTrack h({60, 30, 0, 30}, {0x2000, 0, 0x2200, 0x2000});
    struct Case
    {
        // The time from the track's start goes in; the event found and the time inside that event
        // are expected back.
        float t;
        int32_t index;
        float left;
    } cases[] = {
        {0.5f, 0, 0.5f},
        {1.0f - 0.01f, 1, 0.0f},                 // less than a frame left: the next event at 0
        {1.0f - EVE_Cf_OneFrame * 1.5f, 0, 1.0f - EVE_Cf_OneFrame * 1.5f},
        {1.2f, 1, 0.2f},
        {1.5f, 3, 0.0f},                         // the 0-length event is passed
        {9.0f, 3, 0.5f},                         // past the end: the last event and its length
    };
    for (const Case& c : cases)
    {
        // A copy, because EVE_LocateTime replaces the time with what is left inside the event. For
        // 1.2 it passes the first second and leaves 0.2 in event 1.
        float t = c.t;
        EXPECT_EQ(EVE_LocateTime(&h.track, &t), c.index) << "t " << c.t;
        EXPECT_NEAR(t, c.left, 1e-6f) << "t " << c.t;
    }
    float before = -1.0f;
    EXPECT_EQ(EVE_FindLabel(&h.track, 0x2000, &before), 0);
    EXPECT_EQ(before, 0.0f);
    // With the first label gone, events 2 (0x2200) and 3 (0x2000) still carry the label's bit. The
    // extra 0x0200 makes event 2 a go-to, so the search goes on to event 3, which starts at (60 +
    // 30 + 0) / 60 = 1.5 s.
    h.events[0].uw_Flags = 0;
    EXPECT_EQ(EVE_FindLabel(&h.track, 0x2000, &before), 3) << "the go-to event of that label is no label";
    EXPECT_FLOAT_EQ(before, 1.5f);
    // A label that no event carries gives -1, and the time output may be left out.
    EXPECT_EQ(EVE_FindLabel(&h.track, 0x4000, nullptr), -1);
}

TEST(EveTracks, DurationsListTimesAndEnds)
{
    std::vector<TrackEvent> a{KeyEvent(60, 0x0001, key::Floats({0, 0, 0})), KeyEvent(60, 0x0001, key::Floats({1, 0, 0}))};
    std::vector<TrackEvent> b{KeyEvent(30, 0x0001, key::Floats({0, 0, 0})), KeyEvent(30, 0x0001, key::Floats({0, 0, 0})),
                              KeyEvent(40000, 0x0001, key::Floats({0, 0, 0})), KeyEvent(40000, 0x0001, key::Floats({0, 0, 0}))};
    contentkit::TrackList l;
    l.tracks = {PlainTrack(a), PlainTrack(b, 0x8000 | 0x0001)};
    LoadedList loaded(l);
    ASSERT_NE(loaded.Data(), nullptr);
    EXPECT_EQ(EVE_GetTrackDuration(loaded.Data(), 0), 120);
    // 30 + 30 + 40000 + 40000 = 80060, which 16 bits hold as 80060 - 65536 = 14524.
    EXPECT_EQ(EVE_GetTrackDuration(loaded.Data(), 1), uint16_t(80060)) << "wraps at 16 bits";
    EXPECT_EQ(EVE_GetTrackDuration(nullptr, 0), 0);

    // This list borrows its data from the loaded one, so at the end the test frees just the
    // parameter array made for it here.
    EVE_tdst_TrackList list{};
    EVE_InitTrackParams(&list, loaded.Data());
    EVE_ResetAllTracks(&list);
    EXPECT_EQ(list.pst_Params[0].uw_Flags, EVE_C_ParamFlag_Running);
    EXPECT_EQ(list.pst_Params[1].uw_Flags, EVE_C_ParamFlag_Running);
    // Track 0 passes its first 1 s key and stands 0.25 s into the second. Track 1 passes two keys
    // of half a second and stands in its third.
    EVE_SetListTime(&list, 1.25f);
    EXPECT_EQ(list.pst_Params[0].uw_CurrentEvent, 1);
    EXPECT_FLOAT_EQ(list.pst_Params[0].f_Time, 0.25f);
    EXPECT_TRUE(list.pst_Params[0].uw_Flags & EVE_C_ParamFlag_Entered);
    EXPECT_EQ(list.pst_Params[1].uw_CurrentEvent, 2);
    float elapsed, total;
    EVE_GetTrackTime(&list, 0, &elapsed, &total);
    EXPECT_FLOAT_EQ(elapsed, 1.25f);
    EXPECT_FLOAT_EQ(total, 2.0f);
    EVE_SetListTime(&list, 5.0f);
    EXPECT_EQ(list.pst_Params[0].uw_CurrentEvent, 1) << "past the end: the last event";
    EXPECT_FLOAT_EQ(list.pst_Params[0].f_Time, 1.0f);
    EVE_SetTracksToEnd(&list);
    EXPECT_EQ(list.pst_Params[1].uw_CurrentEvent, 3);
    // The end is the last event at its full length, not the start of that event.
    EXPECT_FLOAT_EQ(list.pst_Params[1].f_Time, 40000.0f / 60.0f);

    EVE_PauseAllTracks(&list, true);
    EXPECT_TRUE(list.pst_Params[1].uw_Flags & EVE_C_ParamFlag_Paused);
    EVE_RunAllTracks(&list, false);
    EXPECT_FALSE(list.pst_Params[1].uw_Flags & EVE_C_ParamFlag_Running);
    EVE_RunAllTracks(&list, true);
    // Compared for equality, so a paused or entered bit left over from before the restart would
    // fail here.
    EXPECT_EQ(list.pst_Params[1].uw_Flags, EVE_C_ParamFlag_Running) << "started: paused and entered cleared";
    EXPECT_EQ(list.pst_Params[1].uw_CurrentEvent, 0);

    // A copy owns its data: the key pointers move into the new blocks.
    EVE_tdst_TrackList* copy = EVE_CopyTrackListData(&list);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->pst_Data, list.pst_Data);
    MATH_tdst_Vector v;
    const EVE_tdst_Track* ct = &copy->pst_Data->pst_AllTracks[0];
    // The copied key address has to lie between the copy's own data block and its event array,
    // which follows the block in memory. An address still pointing into the source list would fall
    // outside.
    EXPECT_GE(ct->pst_AllEvents[1].ul_Data, reinterpret_cast<uintptr_t>(ct->p_DataBlock));
    EXPECT_LT(ct->pst_AllEvents[1].ul_Data, reinterpret_cast<uintptr_t>(ct->pst_AllEvents));
    ASSERT_TRUE(EVE_GetKeyVector(EVE_GetKey(ct, &ct->pst_AllEvents[1]), 0, &v));
    EXPECT_EQ(v.x, 1.0f);
    EVE_FreeTrackList(copy);
    MEM_Free(list.pst_Params);
}

TEST(EveTracks, ReleaseCountsReferencesAndQuitDropsTheMillion)
{
    LOA_InitAddressTables();
    // The blocks come from the default allocator because a release may free them, and they are
    // zeroed so that they hold no tracks.
    auto make = [] {
        auto* d = static_cast<EVE_tdst_TrackListData*>(MEM_GetDefaultAllocator()->MallocOrThrow(sizeof(EVE_tdst_TrackListData)));
        std::memset(d, 0, sizeof(*d));
        return d;
    };
    EVE_tdst_TrackListData* kept = make();
    LOA_RegisterAddress(0x100, kept);
    // The first release leaves one reference and the registration. The second, at the end of the
    // test, drops the block.
    kept->l_NbRefs = 2;
    EVE_ReleaseTrackList(kept);
    EXPECT_EQ(kept->l_NbRefs, 1);
    EXPECT_EQ(LOA_FindAddressOfPos(0x100), kept);

    EVE_tdst_TrackListData* held = make();
    held->l_NbRefs = 1000001;
    EVE_ReleaseTrackList(held);
    EXPECT_EQ(held->l_NbRefs, 1000000) << "the million stays while the game runs";

    EVE_tdst_TrackListData* quitting = make();
    LOA_RegisterAddress(0x200, quitting);
    // The quit flag makes the release take off the million as well as its own reference, so
    // 1000001 comes down to 0 and the block is freed.
    quitting->l_NbRefs = 1000001;
    ENG_gb_Quit = 1;
    EVE_ReleaseTrackList(quitting);  // freed: ASan reports any later use
    // Reset at once, since the flag is global and would change later releases and other tests.
    ENG_gb_Quit = 0;
    EXPECT_NE(LOA_FindAddressOfPos(0x200), static_cast<void*>(quitting)) << "unregistered when freed";
    EVE_ReleaseTrackList(kept);
    EXPECT_NE(LOA_FindAddressOfPos(0x100), static_cast<void*>(kept));
    // Its count still stands at a million, so no release has freed it and the test has to.
    MEM_Free(held);
    LOA_ClearAddressTables();
}

// Positions of keys with one, two and three vectors, a quarter into a
// 60-frame key, against points computed by hand.
TEST(EveTracks, BezierPositionsOfOneTwoAndThreeVectors)
{
    struct Case
    {
        const char* what;
        uint16_t flags;
        // Three floats to a vector: the key's own position first, then its control points.
        std::vector<float> fields;
        MATH_tdst_Vector want;  // at s = 1/4 towards (4, 8, 0)
    } cases[] = {
        // u = 3/4: 3/4 P0 + 1/4 P1.
        {"one vector", 0x0001, {0, 0, 0}, {1.0f, 2.0f, 0.0f}},
        // 9/16 P0 + 6/16 C1 + 1/16 P1 with C1 = (0, 0, 16).
        {"two vectors", 0x0002, {0, 0, 0, 0, 0, 16}, {0.25f, 0.5f, 6.0f}},
        // 27/64 P0 + 27/64 C1 + 9/64 C2 + 1/64 P1 with C1 = (64, 0, 0), C2 = (0, 64, 0).
        {"three vectors", 0x0003, {0, 0, 0, 64, 0, 0, 0, 64, 0}, {27.0f + 4.0f / 64, 9.0f + 8.0f / 64, 0.0f}},
    };
    for (const auto& c : cases)
    {
        std::vector<contentkit::KeyField> fields;
        for (float f : c.fields) fields.push_back({contentkit::KeyField::F32, f});
        // The second key supplies P1, and the first lasts 60 ticks, or 1 s, so a time of 0.25 is
        // also s = 1/4.
        LoadedList list(OneTrack(PlainTrack({KeyEvent(60, c.flags, fields), KeyEvent(60, 0x0001, key::Floats({4, 8, 0}))})));
        ASSERT_NE(list.Data(), nullptr) << c.what;
        EVE_tdst_Track* t = list.Track(0);
        MATH_tdst_Vector p;
        ASSERT_TRUE(EVE_InterpolateKeyPosition(t, &t->pst_AllEvents[0], &t->pst_AllEvents[1], 0.25f, &p)) << c.what;
        EXPECT_NEAR(p.x, c.want.x, 1e-5f) << c.what;
        EXPECT_NEAR(p.y, c.want.y, 1e-5f) << c.what;
        EXPECT_NEAR(p.z, c.want.z, 1e-5f) << c.what;
        ASSERT_TRUE(EVE_InterpolateKeyPosition(t, &t->pst_AllEvents[0], &t->pst_AllEvents[1], 1.0f, &p)) << c.what;
        EXPECT_EQ(p.x, 4.0f) << c.what << ": at the length, the next key";
        // Halfway along, an interpolated y would have left the key's 0 (the one-vector case would
        // give 4), so a hold that is ignored shows up.
        t->pst_AllEvents[0].uw_Flags |= EVE_C_EventFlag_Hold;
        ASSERT_TRUE(EVE_InterpolateKeyPosition(t, &t->pst_AllEvents[0], &t->pst_AllEvents[1], 0.5f, &p)) << c.what;
        EXPECT_EQ(p.y, c.fields[1]) << c.what << ": a hold stays on the key";
    }
}

// Two float quaternion keys interpolated at random times against Eigen.
TEST(EveTracks, RotationsMatchEigenSlerp)
{
    // Builds a 20-byte key record: a 2-byte size, 2 bytes of flags, then x, y, z and w as floats.
    auto record = [](const Eigen::Quaternionf& q) {
        std::vector<uint8_t> r(20);
        uint16_t size = 20, flags = 0x0010;
        std::memcpy(r.data(), &size, 2);
        std::memcpy(r.data() + 2, &flags, 2);
        float f[4] = {q.x(), q.y(), q.z(), q.w()};
        std::memcpy(r.data() + 4, f, 16);
        return r;
    };
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> t01(0.0f, 1.0f);
    float worst = 0.0f;
    for (int i = 0; i < 10000; i++)
    {
        Eigen::Quaternionf a = Eigen::Quaternionf::UnitRandom(), b = Eigen::Quaternionf::UnitRandom();
        std::vector<uint8_t> ra = record(a), rb = record(b);
        // Each key lasts 1 s, so the random time serves as the slerp fraction too.
        HandTrack h({60, 60}, {0x0080, 0x0080});
        // The events keep bare addresses, so both records must outlive the calls of this pass.
        h.events[0].ul_Data = reinterpret_cast<uintptr_t>(ra.data());
        h.events[1].ul_Data = reinterpret_cast<uintptr_t>(rb.data());
        float s = t01(rng);
        MATH_tdst_Quaternion q;
        ASSERT_TRUE(EVE_InterpolateKeyRotation(&h.track, &h.events[0], &h.events[1], s, &q));
        Eigen::Quaternionf want = a.slerp(s, b);
        // Either sign is the same rotation.
        float d = std::fabs(q.x * want.x() + q.y * want.y() + q.z * want.z() + q.w * want.w());
        // For unit quaternions the absolute dot product is 1 when the rotations agree, so this is
        // 0 for a perfect match.
        worst = std::max(worst, 1.0f - d);
        // Brings q to the same side as Eigen's result, since the comparison by component would
        // reject an equal rotation of opposite sign.
        float sign = (q.x * want.x() + q.y * want.y() + q.z * want.z() + q.w * want.w()) < 0 ? -1.0f : 1.0f;
        ASSERT_NEAR(sign * q.x, want.x(), 1e-5f) << "pair " << i << " at " << s;
        ASSERT_NEAR(sign * q.y, want.y(), 1e-5f) << "pair " << i;
        ASSERT_NEAR(sign * q.z, want.z(), 1e-5f) << "pair " << i;
        ASSERT_NEAR(sign * q.w, want.w(), 1e-5f) << "pair " << i;
    }
    EXPECT_LT(worst, 1e-5f);
}
