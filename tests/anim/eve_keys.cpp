// Key data decoded from track-list files: every stored form comes back as the
// values written; compact tracks, shared key flags, mirrored references and
// time-warp tables; bad key sizes and strides are reported with the key.

#include "AnimTestSupport.h"

#include <cmath>
#include <cstring>
#include <functional>

using namespace animtest;
using contentkit::KeyField;
using contentkit::Track;
using contentkit::TrackEvent;
using contentkit::TrackList;
namespace key = contentkit::key;

namespace
{
// What a component stored as an i16 reads back as.
float StoredQuat(float v)
{
    return float(int16_t(v * 32767.0f + 0.5f)) / 32768.0f;
}

// The i16 a component is stored as.
int Word(float v)
{
    return int16_t(v * 32767.0f + 0.5f);
}
// The previous key's stored words, the base of the deltas.
const int kBase[3] = {Word(1000 / 32767.0f), Word(-2000 / 32767.0f), Word(3000 / 32767.0f)};

// x, y, z given as i16 over 32767 with w rebuilt, as read back.
MATH_tdst_Quaternion Rebuilt(int x, int y, int z)
{
    float fx = x / 32767.0f, fy = y / 32767.0f, fz = z / 32767.0f;
    float fw = std::sqrt(1.0f - (fx * fx + fy * fy + fz * fz));
    return {StoredQuat(fx), StoredQuat(fy), StoredQuat(fz), StoredQuat(fw)};
}

void ExpectQuat(const MATH_tdst_Quaternion& got, const MATH_tdst_Quaternion& want, const std::string& what)
{
    EXPECT_NEAR(got.x, want.x, 1e-6f) << what;
    EXPECT_NEAR(got.y, want.y, 1e-6f) << what;
    EXPECT_NEAR(got.z, want.z, 1e-6f) << what;
    EXPECT_NEAR(got.w, want.w, 1e-6f) << what;
}

void ExpectVector(const MATH_tdst_Vector& got, float x, float y, float z, const std::string& what)
{
    EXPECT_FLOAT_EQ(got.x, x) << what;
    EXPECT_FLOAT_EQ(got.y, y) << what;
    EXPECT_FLOAT_EQ(got.z, z) << what;
}

struct RotationCase
{
    const char* what;
    uint16_t flags;
    std::vector<KeyField> fields;
    MATH_tdst_Quaternion want;
};

struct TranslationCase
{
    const char* what;
    uint16_t flags;
    std::vector<KeyField> fields;
    float x, y, z;
};
}  // namespace

// Each rotation form follows a key of three i16 (1000, -2000, 3000), so the
// deltas have a previous key to add to.
TEST(EveKeys, RotationFormsDecodeToTheValuesWritten)
{
    const float q0[4] = {0.1f, 0.2f, 0.3f, std::sqrt(1.0f - 0.14f)};
    const RotationCase cases[] = {
        {"float quaternion kept as four i16", 0x0010, key::Floats({q0[0], q0[1], q0[2], q0[3]}),
         {StoredQuat(q0[0]), StoredQuat(q0[1]), StoredQuat(q0[2]), StoredQuat(q0[3])}},
        {"three i16, w rebuilt", 0x0090, key::I16({-12000, 5, 20000}), Rebuilt(-12000, 5, 20000)},
        {"delta, i16 to x", 0x0110, key::Join(key::I16({50}), key::I8({-3, 4})), Rebuilt(kBase[0] + 50, kBase[1] - 3, kBase[2] + 4)},
        {"delta, i16 to y", 0x0210, key::Join(key::I16({-700}), key::I8({127, -128})), Rebuilt(kBase[0] + 127, kBase[1] - 700, kBase[2] - 128)},
        {"delta, i16 to z", 0x0410, key::Join(key::I16({9}), key::I8({1, 2})), Rebuilt(kBase[0] + 1, kBase[1] + 2, kBase[2] + 9)},
        {"matrix rotation key given as three i16", 0x0084, key::I16({0, 0, 16384}), Rebuilt(0, 0, 16384)},
    };
    for (const RotationCase& c : cases)
    {
        Track t = PlainTrack({KeyEvent(10, 0x0090, key::I16({1000, -2000, 3000})), KeyEvent(10, c.flags, c.fields)});
        LoadedList list(OneTrack(t));
        ASSERT_NE(list.Data(), nullptr) << c.what;
        EVE_tdst_KeyView k = list.Key(0, 1);
        EXPECT_EQ(k.uw_Flags & 0x1014, 0x1010) << c.what << ": kept as a quaternion of four i16";
        MATH_tdst_Quaternion q;
        ASSERT_TRUE(EVE_GetKeyQuaternion(k, false, &q)) << c.what;
        ExpectQuat(q, c.want, c.what);
        // The record is {12, flags, four i16}.
        const auto* record = reinterpret_cast<const uint8_t*>(list.Track(0)->pst_AllEvents[1].ul_Data);
        uint16_t size;
        std::memcpy(&size, record, 2);
        EXPECT_EQ(size, 12) << c.what;
    }
}

TEST(EveKeys, TranslationFormsDecodeToTheValuesWritten)
{
    const TranslationCase cases[] = {
        {"three i16 (0x0800)", 0x0801, key::I16({1024, -2048, 512}), 1.0f, -2.0f, 0.5f},
        {"three i16 (0x1000)", 0x1001, key::I16({-1, 32767, 0}), -1.0f / 1024, 32767.0f / 1024, 0.0f},
        {"i16 to x, i8 to y and z", 0x2001, key::Join(key::I16({3072}), key::I8({-128, 64})), 3.0f, -0.125f, 0.0625f},
        {"i16 to y, i8 to x and z", 0x4001, key::Join(key::I16({-1024}), key::I8({7, -9})), 7.0f / 1024, -1.0f, -9.0f / 1024},
        {"i16 to z, i8 to x and y", 0x8001, key::Join(key::I16({100}), key::I8({1, 2})), 1.0f / 1024, 2.0f / 1024, 100.0f / 1024},
        {"plain vector", 0x0001, key::Floats({1.5f, -2.25f, 1e6f}), 1.5f, -2.25f, 1e6f},
    };
    for (const TranslationCase& c : cases)
    {
        LoadedList list(OneTrack(PlainTrack({KeyEvent(10, c.flags, c.fields)})));
        ASSERT_NE(list.Data(), nullptr) << c.what;
        EVE_tdst_KeyView k = list.Key(0, 0);
        EXPECT_EQ(k.uw_Flags & 3, 1) << c.what;
        MATH_tdst_Vector v;
        ASSERT_TRUE(EVE_GetKeyVector(k, 0, &v)) << c.what;
        ExpectVector(v, c.x, c.y, c.z, c.what);
        EXPECT_FALSE(EVE_GetKeyVector(k, 1, &v)) << c.what << ": one vector only";
    }
}

TEST(EveKeys, VectorsMatricesEndValuesAndBothByteOrders)
{
    const float m[16] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1};
    for (bool big : {false, true})
    {
        std::string where = big ? "big-endian" : "little-endian";
        Track t = PlainTrack({
            KeyEvent(10, 0x0043, key::Floats({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12})),  // 3 vectors + end
            KeyEvent(10, 0x0002, key::Floats({-1, -2, -3, 0.5f, 0.25f, 0.125f})),
            KeyEvent(10, 0x0044, key::Join(key::Matrix(m, 0x06), key::Matrix(m, 0x02))),
            KeyEvent(10, 0x0050, key::Floats({0, 0, 0, 1, 0, 0, 1, 0})),  // quaternion + end
        });
        LoadedList list(OneTrack(t), big);
        ASSERT_NE(list.Data(), nullptr) << where;
        MATH_tdst_Vector v;
        EVE_tdst_KeyView k0 = list.Key(0, 0);
        for (uint32_t i = 0; i < 3; i++)
        {
            ASSERT_TRUE(EVE_GetKeyVector(k0, i, &v)) << where;
            ExpectVector(v, float(3 * i + 1), float(3 * i + 2), float(3 * i + 3), where + " vector " + std::to_string(i));
        }
        ASSERT_TRUE(EVE_GetKeyEndVector(k0, &v)) << where;
        ExpectVector(v, 10, 11, 12, where + " end vector");
        EVE_tdst_KeyView k1 = list.Key(0, 1);
        EXPECT_FALSE(EVE_GetKeyEndVector(k1, &v)) << where;
        ASSERT_TRUE(EVE_GetKeyVector(k1, 1, &v)) << where;
        ExpectVector(v, 0.5f, 0.25f, 0.125f, where + " control point");
        MATH_tdst_Matrix got;
        ASSERT_TRUE(EVE_GetKeyMatrix(list.Key(0, 2), false, &got)) << where;
        EXPECT_FLOAT_EQ(got.J.x, -1.0f) << where;
        EXPECT_FLOAT_EQ(got.T.z, 7.0f) << where;
        EXPECT_EQ(got.lType, 0x06u) << where;
        ASSERT_TRUE(EVE_GetKeyMatrix(list.Key(0, 2), true, &got)) << where;
        EXPECT_EQ(got.lType, 0x02u) << where;
        MATH_tdst_Quaternion q;
        ASSERT_TRUE(EVE_GetKeyQuaternion(list.Key(0, 2), false, &q)) << where;
        EXPECT_NEAR(std::fabs(q.w), std::sqrt(0.5f), 1e-5f) << where << ": 90 degrees about z";
        EXPECT_NEAR(std::fabs(q.z), std::sqrt(0.5f), 1e-5f) << where;
        ASSERT_TRUE(EVE_GetKeyQuaternion(list.Key(0, 3), true, &q)) << where;
        ExpectQuat(q, {0, 0, StoredQuat(1.0f), 0}, where + " quaternion end value");
    }
}

// Compact tracks keep one stride per event in the block and an odd
// descriptor in the event; shared key flags come from the first key.
TEST(EveKeys, CompactTracksAndSharedKeyFlags)
{
    Track rot = PlainTrack({KeyEvent(10, 0x0090, key::I16({1000, -2000, 3000})),
                            KeyEvent(10, 0x0090, key::I16({0, 0, 0})), KeyEvent(10, 0x0090, key::I16({-5, 6, -7}))},
                           0x8000 | 0x2000 | 0x1000 | 0x0003);
    rot.events[1].keyFlags = rot.events[2].keyFlags = 0;  // not written: shared
    Track trans = PlainTrack({KeyEvent(10, 0x2001, key::Join(key::I16({1024}), key::I8({1, 2}))),
                              KeyEvent(10, 0x2001, key::Join(key::I16({-1024}), key::I8({3, 4})))},
                             0x8000 | 0x2000 | 0x0003);
    TrackList l;
    l.tracks = {rot, trans};
    LoadedList list(l);
    ASSERT_NE(list.Data(), nullptr);
    EXPECT_EQ(list.Track(0)->pst_AllEvents[1].ul_Data & 0xFFFF, 25u) << "stride 8";
    EXPECT_EQ(list.Track(0)->pst_AllEvents[1].ul_Data >> 16, 0x1010u);
    EXPECT_EQ(list.Track(1)->pst_AllEvents[0].ul_Data & 0xFFFF, 33u) << "stride 12";
    MATH_tdst_Quaternion q;
    ASSERT_TRUE(EVE_GetKeyQuaternion(list.Key(0, 2), false, &q));
    ExpectQuat(q, Rebuilt(-5, 6, -7), "third compact key");
    ASSERT_TRUE(EVE_GetKeyQuaternion(list.Key(0, 1), false, &q));
    ExpectQuat(q, {0, 0, 0, StoredQuat(1.0f)}, "second compact key");
    MATH_tdst_Vector v;
    ASSERT_TRUE(EVE_GetKeyVector(list.Key(1, 1), 0, &v));
    ExpectVector(v, -1.0f, 3.0f / 1024, 4.0f / 1024, "compact translation");
}

// A key naming another event's data with flag 0x20 reads it mirrored.
TEST(EveKeys, MirrorFlagNegatesXAndQuaternionYZ)
{
    TrackEvent mirrorPos, mirrorRot;
    mirrorPos.duration = mirrorRot.duration = 5;
    mirrorPos.flags = mirrorRot.flags = 0x00A0;
    mirrorPos.reference = 0x00000000u;  // track 0, event 0
    mirrorRot.reference = 0x00010000u;  // track 0, event 1
    Track t = PlainTrack({KeyEvent(10, 0x0001, key::Floats({1, 2, 3})),
                          KeyEvent(10, 0x0010, key::Floats({0.5f, 0.5f, -0.5f, 0.5f})), mirrorPos, mirrorRot});
    LoadedList list(OneTrack(t));
    ASSERT_NE(list.Data(), nullptr);
    MATH_tdst_Vector v;
    ASSERT_TRUE(EVE_GetKeyVector(list.Key(0, 2), 0, &v));
    ExpectVector(v, -1, 2, 3, "mirrored position");
    MATH_tdst_Quaternion q;
    ASSERT_TRUE(EVE_GetKeyQuaternion(list.Key(0, 3), false, &q));
    ExpectQuat(q, {StoredQuat(0.5f), -StoredQuat(0.5f), -StoredQuat(-0.5f), StoredQuat(0.5f)}, "mirrored rotation");
}

TEST(EveKeys, TimeWarpTableWarpsTime)
{
    Track t = PlainTrack({KeyEvent(60, 0x0009, key::Join(key::Floats({0, 0, 0}), key::TimeWarp(2.0f, {{0.5f, 0.5f}, {0.75f, 4.0f}})))});
    t.events[0].warpCount = 3;
    LoadedList list(OneTrack(t));
    ASSERT_NE(list.Data(), nullptr);
    EVE_tdst_KeyView k = list.Key(0, 0);
    ASSERT_NE(EVE_GetKeyTimeWarp(k), nullptr);
    EXPECT_FLOAT_EQ(EVE_WarpTime(k, 0.25f), 0.5f);
    EXPECT_FLOAT_EQ(EVE_WarpTime(k, 0.6f), 1.0f + 0.1f * 0.5f);
    EXPECT_FLOAT_EQ(EVE_WarpTime(k, 1.0f), 1.0f + 0.125f + 0.25f * 4.0f);

    // A count that does not fit the declared record drops the table.
    t.events[0].key = key::Join(key::Floats({0, 0, 0}), {{KeyField::I32, 50}, {KeyField::F32, 1.0f}});
    t.events[0].warpCount = 0;
    LoadedList bad(OneTrack(t));
    ASSERT_NE(bad.Data(), nullptr);
    EXPECT_EQ(EVE_GetKeyTimeWarp(bad.Key(0, 0)), nullptr);
    EXPECT_FLOAT_EQ(EVE_WarpTime(bad.Key(0, 0), 0.3f), 0.3f);
}

// Written by hand, byte by byte, so that the kit and the reader cannot share
// one misreading of the layout.
TEST(EveKeys, HandWrittenBytesDecode)
{
    const uint8_t bytes[] = {
        0x01, 0x00, 0x00, 0x00,              // one track, list flags 0
        0x03, 0x80, 0xFF, 0xFF,              // track flags 0x8003, bone 0xFFFF
        28, 0, 0, 0,                         // data size: 12 + 16
        0, 0, 0, 0,                          // extra value
        2, 0, 0, 0,                          // two events
        10, 0, 0x80, 0x00,                   // key, 10/60 s
        20, 0, 0x10, 0x00,                   // size 20, quaternion
        0x00, 0x00, 0x00, 0x3F,              // 0.5
        0x00, 0x00, 0x00, 0xBF,              // -0.5
        0x00, 0x00, 0x00, 0x00,              // 0
        0x00, 0x00, 0x80, 0x3F,              // 1
        0, 0, 0x80, 0x00,                    // key, 0 s
        8, 0, 0x01, 0x20,                    // size 8, translation i16 x, i8 y, z
        0x00, 0x08, 0x80, 0x40,              // 2048, -128, 64
    };
    LOA_InitAddressTables();
    contentkit::ContainerWriter kit;
    kit.AddFile(kListKey, std::string(reinterpret_cast<const char*>(bytes), sizeof(bytes)));
    bigtest::OpenContainer open(kit.Build());
    auto* data = static_cast<EVE_tdst_TrackListData*>(EVE_ul_CallbackLoadTrackList(BIG_FindPositionOfKey(kListKey)));
    ASSERT_NE(data, nullptr);
    EVE_tdst_Track* t = &data->pst_AllTracks[0];
    MATH_tdst_Quaternion q;
    ASSERT_TRUE(EVE_GetKeyQuaternion(EVE_GetKey(t, &t->pst_AllEvents[0]), false, &q));
    EXPECT_FLOAT_EQ(q.x, 0.5f) << "16384 / 32768";
    EXPECT_FLOAT_EQ(q.y, -16383.0f / 32768.0f);
    EXPECT_FLOAT_EQ(q.z, 0.0f);
    EXPECT_FLOAT_EQ(q.w, 32767.0f / 32768.0f);
    MATH_tdst_Vector v;
    ASSERT_TRUE(EVE_GetKeyVector(EVE_GetKey(t, &t->pst_AllEvents[1]), 0, &v));
    ExpectVector(v, 2.0f, -0.125f, 0.0625f, "hand-written translation");
    EVE_FreeTrackListData(data);
    LOA_ClearAddressTables();
}

TEST(EveKeysBad, SizesAndStridesAreCheckedAgainstTheTrack)
{
    struct Case
    {
        const char* what;
        std::function<void(TrackList&)> spoil;
        const char* text;
    } cases[] = {
        {"key size under its header", [](TrackList& l) { l.tracks[0].events[0].keySize = 2; }, "key size is wrong"},
        {"key size under its payload", [](TrackList& l) { l.tracks[0].events[0].keySize = 8; }, "key size is wrong"},
        {"key size past the file", [](TrackList& l) { l.tracks[0].events[0].keySize = 30000; }, "Track list corrupt"},
        {"key data past the track's data", [](TrackList& l) { l.tracks[0].dataSize = 10; }, "larger than its track's data size"},
        {"compact stride past the data", [](TrackList& l) {
             l.tracks[0].flags |= 0x2000;
             l.tracks[0].dataSize = 4;
         }, "compact stride exceeds"},
        {"compact key of another stride", [](TrackList& l) {
             l.tracks[0].flags |= 0x2000;
             l.tracks[0].events[1].keyFlags = 0x0001;
             l.tracks[0].events[1].key = key::Floats({1, 2, 3});
         }, "does not fit its stride"},
    };
    for (const auto& c : cases)
    {
        TrackList list = OneTrack(PlainTrack({KeyEvent(10, 0x0010, key::Floats({0, 0, 0, 1})),
                                              KeyEvent(10, 0x0010, key::Floats({0, 0, 1, 0}))}));
        c.spoil(list);
        std::string out = LoadExpectingFatal(list);
        EXPECT_NE(out.find(c.text), std::string::npos) << c.what << ": " << out;
        EXPECT_NE(out.find("2b000010"), std::string::npos) << c.what << " names the key: " << out;
    }
}

// References in a compact track that name a reference the walk has not
// reached (a later one, or itself) hold no data yet: they resolve to none
// instead of reading their reference word as a slot descriptor. A reference
// to an earlier key of the track copies that key's slot (read mirrored).
TEST(EveKeysBad, ACompactReferenceToAReferenceNotYetResolvedGetsNoData)
{
    TrackEvent forward, self, onward, back;
    forward.duration = self.duration = onward.duration = back.duration = 10;
    forward.flags = self.flags = onward.flags = back.flags = 0x00A0;
    forward.reference = 0x00030000u;  // track 0, event 3 (itself a reference)
    self.reference = 0x00020000u;     // track 0, event 2: itself
    onward.reference = 0x00000001u;   // track 1, event 0: an odd reference word
    back.reference = 0x00000000u;     // track 0, event 0: a compact key
    Track compact = PlainTrack({KeyEvent(10, 0x0090, key::I16({1000, -2000, 3000})), forward, self, onward, back},
                               0x8000 | 0x2000 | 0x1000 | 0x0003);
    Track other = PlainTrack({KeyEvent(10, 0x0001, key::Floats({1, 2, 3}))});
    TrackList l;
    l.tracks = {compact, other};
    LoadedList list(l);
    ASSERT_NE(list.Data(), nullptr);
    const EVE_tdst_Event* events = list.Track(0)->pst_AllEvents;
    EXPECT_EQ(events[1].ul_Data, 0u) << "a reference to a later reference";
    EXPECT_EQ(events[2].ul_Data, 0u) << "a reference to itself";
    EXPECT_EQ(events[3].ul_Data, list.Track(1)->pst_AllEvents[0].ul_Data) << "another track's key";
    EXPECT_EQ(events[4].ul_Data, events[0].ul_Data) << "an earlier compact key keeps its descriptor";
    MATH_tdst_Quaternion first, copy;
    ASSERT_TRUE(EVE_GetKeyQuaternion(list.Key(0, 0), false, &first));
    ASSERT_TRUE(EVE_GetKeyQuaternion(list.Key(0, 4), false, &copy));
    ExpectQuat(copy, {first.x, -first.y, -first.z, first.w}, "the copied slot, mirrored");
}

// A quaternion component that is not a number is stored as 0, not converted
// with undefined behaviour.
TEST(EveKeysBad, NotANumberQuaternionComponentIsStoredAsZero)
{
    LoadedList list(OneTrack(PlainTrack({KeyEvent(10, 0x0010, key::Floats({std::nanf(""), 0.5f, 0, 0.5f}))})));
    ASSERT_NE(list.Data(), nullptr);
    MATH_tdst_Quaternion q;
    ASSERT_TRUE(EVE_GetKeyQuaternion(list.Key(0, 0), false, &q));
    EXPECT_EQ(q.x, 0.0f);
    EXPECT_FLOAT_EQ(q.y, 0.5f);
}

// A delta key after a key that names another event's data starts from zero
// (the reference is not data yet while the list is read).
TEST(EveKeysBad, DeltaAfterAReferenceStartsFromZero)
{
    TrackEvent ref;
    ref.duration = 5;
    ref.flags = 0x00A0;
    ref.reference = 0x00000000u;
    Track t = PlainTrack({KeyEvent(10, 0x0090, key::I16({100, 200, 300})), ref,
                          KeyEvent(10, 0x0110, key::Join(key::I16({1000}), key::I8({2, 3})))});
    LoadedList list(OneTrack(t));
    ASSERT_NE(list.Data(), nullptr);
    MATH_tdst_Quaternion q;
    ASSERT_TRUE(EVE_GetKeyQuaternion(list.Key(0, 2), false, &q));
    ExpectQuat(q, Rebuilt(1000, 2, 3), "delta from zero");
}
