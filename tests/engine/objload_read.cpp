// Game-object files: every listed version read field by field from the
// container and from the speed-mode stream, a hand-written version-3 file,
// and files that are cut short or claim more than they hold.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "anim/EVEtrack.h"
#include "engine/OBJects/OBJBoundingvolume.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/OBJects/OBJload.h"
#include "sdk/BIGfiles/BIGstream.h"
#include "sdk/BIGfiles/LOAding/LOAresolve.h"
#include "sdk/BIGfiles/LOAding/LOAyield.h"
#include "contentkit/AiWriter.h"
#include "contentkit/CollisionWriter.h"
#include "contentkit/GraphicWriter.h"
#include "gfx/GFXobject.h"
#include "gfx/LIGHTlight.h"
#include "contentkit/TrackListWriter.h"
#include "support/EngineFixture.h"
#include "support/WorldTestSupport.h"

using namespace worldtest;

namespace
{
// Key the game-object file is stored under. Load files the matching stream under 0xFF000000
// combined with BIG_KeyIndex of this key, so changing the key moves both.
constexpr uint32_t kKey = 0x00030001u;
// Bits for the parts the object carries. Further down 0x1000 is named as base, 0x2000 as extended
// and 0x10 as lights, and 0x5000, which is 0x1000 with 0x4000, is an object with a visual.
// Dropping a bit here would leave the checks on its part in ReadFieldExact with nothing to look
// at.
constexpr uint32_t kIdentity = 0x1000 | 0x2000 | 0x4000 | 0x400000 | 0x200000 | 0x10000 | 0x80000 | 0x20 | 0x40 |
                               0x20000000 | 0x100 | 0x200 | 0x800000 | 0x10 | 0x40000 | 0x2000000;

// Fills an object with values that mostly differ from one another, so a field read from the wrong
// offset shows up as a wrong number. The version changes nothing here but the version field. What
// differs between versions is in the expected values of VersionCase, so a value changed here
// usually needs a change there or in ReadFieldExact.
contentkit::Gao RichObject(uint32_t version)
{
    contentkit::Gao g;
    g.version = version;
    g.identity = kIdentity;
    g.controlFlags = 0x60101280u;
    g.stateByte = 0xA5;
    // Zero is a special input: the loader turns it into 16, while the hand-written version-3 file
    // shows that a level of 5 stays 5.
    g.displayLevel = 0;
    g.displayByte = 7;
    g.byte29 = 29;
    g.typeFlags = 0x42;
    g.stampBits = 0x0C;
    g.matrix.t[0] = 1.5f;
    g.matrix.t[1] = -2.0f;
    g.matrix.type = 2;
    // Twelve floats from -3 to 8, that is two boxes of min and max. The first runs from (-3, -2,
    // -1) to (0, 1, 2), the second from (3, 4, 5) to (6, 7, 8).
    for (int i = 0; i < 12; ++i) g.bv[i] = float(i) - 3.0f;
    g.visual.goKey = 0x00050001u;
    g.visual.materialKey = 0x00050002u;
    g.visual.drawMask = 0xFFFFFFFFu;
    g.visual.displayByte2 = 0x22;
    g.visual.displayByte0 = 0x11;
    g.visual.layerWord = 14;
    g.visual.values = {5, 6, 7};
    g.visual.blockAWord = 1;
    g.visual.lightMapKey = 0x00060001u;
    g.visual.lightMapGroups = {2, 0};
    g.visual.colourKey = 0x00070001u;
    // The length has to be given because the text holds zero bytes; without it the string would
    // end after its first byte. The 12 bytes are a count of 1, a size of 4 and the four bytes of
    // that one vertex.
    g.visual.inlineColour = std::string("\x01\0\0\0\x04\0\0\0RGBA", 12);  // one vertex of 4 bytes
    // This key stands for no father, so the loaded hierarchy must have null for both the father
    // and the initial father.
    g.fatherKey = 0xFFFFFFFFu;
    g.localMatrix.t[2] = 4.0f;
    g.addMatrices.resize(2);
    g.addMatrices[1].t[0] = 9.0f;
    g.ext.groupKey = 0x00080001u;
    g.ext.value48 = 48;
    g.ext.value52 = 52;
    g.ext.initialMask = 0x1234;
    g.ext.byte44 = 44;
    g.ext.byte45 = 45;
    g.ext.recordFlags = 0x000F;
    g.ext.aiKey = 0x00090001u;
    g.ext.eventsKey = 0x000A0001u;
    g.ext.linksKey = 0x000B0001u;
    g.ext.lightKey = 0x000C0001u;
    // Words and floats share this block: 0x40000000 is the bit pattern of 2.0f and 0x3f000000 that
    // of 0.5f. They are copied as raw bytes so that the patterns reach the file unchanged.
    uint32_t params[5] = {0x000D0001u, 3, 4, 0x40000000u, 0x3f000000u};
    std::memcpy(g.ext.params, params, sizeof params);
    // Word i holds 100 + i, so a value read back tells which file word it came from: 111 is word
    // 11.
    for (int i = 0; i < 22; ++i) g.ext.script[i] = 100 + i;
    g.zoneSetKey = 0x000E0001u;
    g.collisionSetKey = 0x000F0001u;
    return g;
}

/// Reads the object through the loader, from the stream when stream is set.
OBJ_tdst_GameObject* Load(const contentkit::Gao& gao, bool stream, std::unique_ptr<OpenWorlds>& open)
{
    // The zone set and collision set the object names: a zone set without a
    // descriptor and a set of one sphere.
    constexpr uint32_t kSphereKey = 0x000F0002u;
    // Both writers are wrapped in lambdas below because the same file is needed twice, once in
    // container form and once in stream form. The forms differ, so one cannot stand in for the
    // other.
    contentkit::ZoneSetFile zones;
    zones.keyOnly = true;
    contentkit::CobFile sphere;
    sphere.kind = 2;
    sphere.shape = {0.0f, 0.0f, 0.0f, 1.0f};
    auto zoneFile = [&](bool inStream) { return contentkit::WriteZoneSetFile(zones, {inStream, false}); };
    auto cobFile = [&](bool inStream) { return contentkit::WriteCobSetFile({kSphereKey}, 255, {inStream, false}); };
    auto sphereFile = [&](bool inStream) { return contentkit::WriteCobFile(sphere, {inStream, false}); };
    // The object's own track list: one track waiting a second.
    contentkit::Track wait;
    wait.flags = 0x8003;
    wait.value = 0xFFFF;
    wait.events.resize(1);
    wait.events[0].duration = 60;
    contentkit::TrackList tracks;
    tracks.tracks = {wait};
    auto trackFile = [&](bool inStream) { return contentkit::TrackListWriter::Write(tracks, false, inStream); };
    // The object's AI instance: no model, no variables of its own.
    const std::string instanceFile = contentkit::AiWriter().Instance(0, 0);
    contentkit::ContainerWriter w;
    // Besides the object, files exist for its zone set, collision set, track list and AI instance,
    // and for the sphere that the collision set names. The graphic object, material, light map,
    // colour block, group, links and light keys are left without a file, so the load must also get
    // through keys that lead nowhere.
    w.AddFile(kKey, contentkit::WriteGao(gao, false));
    w.AddFile(gao.zoneSetKey, zoneFile(false));
    w.AddFile(gao.collisionSetKey, cobFile(false));
    w.AddFile(kSphereKey, sphereFile(false));
    w.AddFile(gao.ext.eventsKey, trackFile(false));
    w.AddFile(gao.ext.aiKey, instanceFile);
    // The stream holds the files in the order the loader asks for them.
    w.AddStream(0xFF000000u | BIG_KeyIndex(kKey), {{kKey, contentkit::WriteGao(gao, true)},
                                                   {gao.ext.aiKey, instanceFile},
                                                   {gao.zoneSetKey, zoneFile(true)},
                                                   {gao.collisionSetKey, cobFile(true)},
                                                   {gao.ext.eventsKey, trackFile(true)},
                                                   {kSphereKey, sphereFile(true)}});
    // The opened container is handed back to the caller through open, so it stays open while the
    // test looks at the object and removes it. It must exist before speed mode starts or a
    // reference is queued.
    open = std::make_unique<OpenWorlds>(w.Build(), stream);
    if (stream) BIG_SpeedMode_Start(kKey, 0);
    // Guards the stream cases: if speed mode had not started, the object could come from the
    // container instead and the stream form would go untested.
    EXPECT_EQ(BIG_IsSpeedModeActive(), stream);
    void* out = nullptr;
    // Queues the request and where to put the result; the reading happens in LOA_Resolve, which
    // also handles the files the object asks for on the way. The pointer is therefore worth
    // looking at only after that call.
    LOA_AddPendingRef(kKey, &out, OBJ_ul_CallbackLoadGameObject, 1);
    LOA_Resolve();
    // Runs in the container case too, so that neither kind of load leaves speed mode on for the
    // next test.
    BIG_SpeedMode_Stop();
    return static_cast<OBJ_tdst_GameObject*>(out);
}

// The slot is shared between a visual and an animation and the cast checks nothing, so call this
// only on an object whose identity has a base and a visual.
OBJ_tdst_Visual* VisualOf(OBJ_tdst_GameObject* o) { return static_cast<OBJ_tdst_Visual*>(o->pst_Base->p_VisualOrAnim); }

// What one file version should give for the same RichObject. The fields listed are those whose
// result depends on the version; the colour block also does, and is handled by conditions in the
// test itself.
struct VersionCase
{
    uint32_t version;
    uint32_t drawMask;
    uint32_t displayWord;
    uint16_t recordFlags;
};

// Printed field by field: a byte dump would include padding, which differs
// between discovery and execution.
void PrintTo(const VersionCase& c, std::ostream* os)
{
    *os << "v" << c.version;
}

// The parameter pairs a version with a flag: true reads from the speed-mode stream, false from the
// container.
class GaoVersions : public ::testing::TestWithParam<std::tuple<VersionCase, bool>>
{
};

TEST_P(GaoVersions, ReadFieldExact)
{
    auto [c, stream] = GetParam();
    SCOPED_TRACE(::testing::Message() << "version " << c.version << (stream ? " stream" : " container"));
    std::unique_ptr<OpenWorlds> open;
    OBJ_tdst_GameObject* o = Load(RichObject(c.version), stream, open);
    ASSERT_NE(o, nullptr);
    // Compared under the mask because the loader may set further identity bits of its own.
    EXPECT_EQ(o->ul_IdentityFlags & kIdentity, kIdentity);
    // The file holds 0x60101280; loading adds the bits 0x00600020 and keeps the rest.
    EXPECT_EQ(o->ul_ControlFlags, 0x607012A0u);
    // 0xA5 in the file loses its low four bits on loading. The 0x30 of the hand-written file has
    // none set and comes back unchanged.
    EXPECT_EQ(o->uc_StateFlags, 0xA0);
    EXPECT_EQ(o->uc_DisplayLevel, 16);
    EXPECT_EQ(o->uc_LOD, 7);
    EXPECT_EQ(o->uc_Byte29, 29);
    EXPECT_EQ(o->uc_TypeFlags, 0x42);
    // The upper pair of bits is repeated in the lower pair: 0x0C gives 0x0C | 0x03 = 15, and in
    // the hand-written file 0x04 gives 0x04 | 0x01 = 5.
    EXPECT_EQ(o->uc_PassStamps, 15);
    EXPECT_EQ(o->pst_Matrices[0].T.x, 1.5f);
    // The file's one matrix fills both the current matrix at index 0 and the initial one at index
    // 1, so x is checked in the first and y in the second.
    EXPECT_EQ(o->pst_Matrices[1].T.y, -2.0f) << "initial matrix";
    EXPECT_EQ(o->pst_BV->st_GMin.x, -3.0f);
    // The reference box repeats the first box of the file: its max z is float 5, and 5 - 3 = 2.
    // The second box ends with float 11, which gives the 8 below.
    EXPECT_EQ(o->pst_BV->st_RefMax.z, 2.0f);
    EXPECT_EQ(o->pst_BV->st_BoxMax.z, 8.0f);
    OBJ_tdst_Visual* v = VisualOf(o);
    EXPECT_EQ(v->ul_DrawMask, c.drawMask);
    EXPECT_EQ(v->ul_DisplayWord, c.displayWord);
    ASSERT_NE(v->pul_Values, nullptr);
    // The array starts with its own length, so the three values 5, 6, 7 sit at indices 1 to 3 and
    // the last one is at index 3.
    EXPECT_EQ(v->pul_Values[0], 3u);
    EXPECT_EQ(v->pul_Values[3], 7u);
    EXPECT_EQ(o->st_Keys.ul_GraphicObject, 0x00050001u);
    EXPECT_EQ(o->st_Keys.ul_Material, 0x00050002u);
    EXPECT_EQ(o->st_Keys.ul_LightMap, 0x00060001u);
    // The key survives in one case, a container file of version 7 or later. Older versions give no
    // colour key, and a stream brings the block itself instead of a key.
    EXPECT_EQ(o->st_Keys.ul_ColourBlock, c.version >= 7 && !stream ? 0x00070001u : 0u);
    // The stream carries the colour block inline (one vertex of 4 bytes); the
    // container's colour key has no file here.
    if (c.version >= 7 && stream)
    {
        ASSERT_NE(v->pst_ColourBuffer, nullptr);
        EXPECT_EQ(v->pst_ColourBuffer->ul_Count, 1u);
        EXPECT_EQ(v->pst_ColourBuffer->ul_Stride, 4u);
    }
    else
    {
        EXPECT_EQ(v->pst_ColourBuffer, nullptr);
    }
    EXPECT_EQ(v->pst_GO, nullptr) << "a graphic-object key without a file gives null";
    OBJ_tdst_Hierarchy* h = o->pst_Base->pst_Hierarchy;
    EXPECT_EQ(h->pst_Father, nullptr);
    EXPECT_EQ(h->pst_InitialFather, nullptr);
    EXPECT_EQ(h->st_LocalMatrix.T.z, 4.0f);
    // The count is asserted before the entry at index 1 is read, since the entries are reached
    // through an untyped pointer with no bounds of its own.
    ASSERT_EQ(o->pst_Base->pst_AddMatrices->l_Count, 2);
    EXPECT_EQ(static_cast<MATH_tdst_Matrix*>(o->pst_Base->pst_AddMatrices->p_Entries)[1].T.x, 9.0f);
    OBJ_tdst_Extended* e = o->pst_Extended;
    EXPECT_EQ(o->st_Keys.ul_Group, 0x00080001u);
    EXPECT_EQ(e->ul_Value48, 48u);
    // The file says 52, but the loaded object must have zero here in both forms, unlike its
    // neighbour above.
    EXPECT_EQ(e->ul_Value52, 0u);
    EXPECT_EQ(e->uw_InitialMask, 0x1234);
    // The one mask in the file sets both the initial and the working mask.
    EXPECT_EQ(e->uw_Mask, 0x1234);
    EXPECT_EQ(e->uc_Byte44, 44);
    EXPECT_EQ(e->uc_Byte45, 45);
    EXPECT_EQ(e->uw_RecordFlags, c.recordFlags);
    EXPECT_EQ(o->st_Keys.ul_AI, 0x00090001u);
    // The instance the object names is read in the same resolve.
    ASSERT_NE(e->pst_AI, nullptr);
    EXPECT_EQ(e->pst_AI->pst_Model, nullptr) << "the instance file names no model";
    EXPECT_EQ(o->st_Keys.ul_Events, 0x000A0001u);
    // The track list the object names is read in the same resolve.
    ASSERT_NE(e->pst_Events, nullptr);
    ASSERT_NE(e->pst_Events->pst_List, nullptr);
    ASSERT_NE(e->pst_Events->pst_List->pst_Data, nullptr);
    ASSERT_EQ(e->pst_Events->pst_List->pst_Data->uw_NumTracks, 1);
    EXPECT_EQ(e->pst_Events->pst_List->pst_Data->pst_AllTracks[0].uw_NumEvents, 1);
    EXPECT_EQ(o->st_Keys.ul_Links, 0x000B0001u);
    EXPECT_EQ(o->st_Keys.ul_Light, 0x000C0001u);
    ASSERT_NE(e->pst_Params, nullptr);
    EXPECT_EQ(e->pst_Params->ul_Key, 0x000D0001u);
    EXPECT_EQ(e->pst_Params->aul_Words[1], 4u);
    // The floats follow the three words of the block, so words 3 and 4 of the file are read here
    // as 2.0 and 0.5.
    EXPECT_EQ(e->pst_Params->af_Floats[0], 2.0f);
    EXPECT_EQ(e->pst_Params->af_Floats[1], 0.5f);
    ASSERT_NE(e->pst_ScriptData, nullptr);
    EXPECT_EQ(e->pst_ScriptData->ul_Flags, 100u);
    // This second group starts at file word 11. Its index 8 would then be word 19 with the value
    // 119, but the expected value is 120, from the word after it.
    EXPECT_EQ(e->pst_ScriptData->aul_Words2[0], 111u);
    EXPECT_EQ(e->pst_ScriptData->aul_Words2[8], 120u) << "word 19 takes word 20";
    EXPECT_EQ(o->st_Keys.ul_ZoneSet, 0x000E0001u);
    EXPECT_EQ(o->st_Keys.ul_CollisionSet, 0x000F0001u);
    // Removed while the container is still open, since open is destroyed only when the test ends.
    OBJ_GameObject_Remove(o, false);
}

// Four versions in two forms give eight runs. Up to version 7 the mask 0xFFFFFFFF loses 0x001C0200
// and becomes 0xFFE3FDFF; version 10 keeps it whole. The display word starts with the layer, 14 -
// 16 = -2 or 0xFE; version 3 adds the byte 0x22 and version 7 the byte 0x11. Of the record flags
// 0x0F, bit 0x8 is dropped throughout, 0x2 counts from version 7 and 0x1 in version 10.
INSTANTIATE_TEST_SUITE_P(
    Versions, GaoVersions,
    ::testing::Combine(::testing::Values(VersionCase{1, 0xFFF3FDFFu & ~0x100000u, 0xFE000000u, 0x4},
                                         VersionCase{3, 0xFFF3FDFFu & ~0x100000u, 0xFE220000u, 0x4},
                                         VersionCase{7, 0xFFF3FDFFu & ~0x100000u, 0xFE220011u, 0x6},
                                         VersionCase{10, 0xFFFFFFFFu, 0xFE220011u, 0x7}),
                       ::testing::Bool()));

TEST(GaoStream, StreamFormIsShorterByTheEditorFields)
{
    // Fields the stream leaves out: 2 + 4 (head), 4 + 8 (block A), 4 + 4 +
    // 2 x 4 + 2 x 24 (block B), 16 (trailer), 64 per stored matrix, 20 + 2
    // (extended); the stream adds the inline colour block (present word, size
    // word and its 12 bytes).
    contentkit::Gao g = RichObject(10);
    size_t container = contentkit::WriteGao(g, false).size();
    size_t stream = contentkit::WriteGao(g, true).size();
    // The terms add up to 228 bytes. They depend on the counts in RichObject, so adding a matrix
    // or a light map group there changes this number.
    EXPECT_EQ(container - stream, size_t(6 + 12 + 64 + 16 + 2 * 64 + 22 - 20));
}

// Version 3: identity 0x5000 (a visual), presence byte 0x19: no block A, the
// draw-mask bits 0x70000000 cleared and 0x02c1a800 toggled.
const uint8_t kGaoV3[] = {
    '.', 'g', 'a', 'o', 3, 0, 0, 0,        // tag, version
    0, 0, 0, 0,                            // reserved
    0x00, 0x50, 0, 0,                      // identity 0x5000
    2, 0, 0, 0, 'o', 'b',                  // name block
    0x80, 0, 0, 0,                         // control flags
    0x30, 5, 0, 0, 1, 2, 3, 0x04,          // state, level, reserved, LOD, byte 29, type, stamps
    0, 0, 0x80, 0x3f, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // I, Sx
    0, 0, 0, 0, 0, 0, 0x80, 0x3f, 0, 0, 0, 0, 0, 0, 0, 0,  // J, Sy
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80, 0x3f, 0, 0, 0, 0,  // K, Sz
    0, 0, 0x40, 0x40, 0, 0, 0, 0, 0, 0, 0, 0,              // T = (3, 0, 0)
    0, 0, 0x80, 0x3f, 2, 0, 0, 0,                          // w, type
    0, 0, 0, 0,                                            // reserved
    0, 0, 0x80, 0x3f, 0, 0, 0, 0x40, 0, 0, 0x40, 0x40,     // bv min (1, 2, 3)
    0, 0, 0x80, 0x40, 0, 0, 0xa0, 0x40, 0, 0, 0xc0, 0x40,  // bv max (4, 5, 6)
    0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,        // graphic object, material keys
    0x00, 0x00, 0x00, 0xff,                                // draw mask 0xff000000
    9,                                                     // display byte 2
    12, 0x19, 0, 0,                                        // layer 12, presence 0x19
    1, 0, 0, 0, 42, 0, 0, 0,                               // one value: 42
    0, 0, 0, 0, 0x11, 0, 0x06, 0, 0, 0, 0, 0,              // block B: reserved, light map key, no groups
    0, 0, 0, 0, 0, 0, 0, 0,                                // blocks C and D
};

// Reads bytes typed in by hand, so this test does not depend on WriteGao: a mistake made alike in
// the writer and the loader would pass the other tests but not this one.
TEST(GaoBytes, HandWrittenVersion3)
{
    contentkit::ContainerWriter w;
    // Built from pointer and size because the array is full of zero bytes.
    w.AddFile(kKey, std::string(reinterpret_cast<const char*>(kGaoV3), sizeof kGaoV3));
    OpenWorlds open(w.Build(), false);
    void* out = nullptr;
    LOA_AddPendingRef(kKey, &out, OBJ_ul_CallbackLoadGameObject, 1);
    LOA_Resolve();
    auto* o = static_cast<OBJ_tdst_GameObject*>(out);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->uc_StateFlags, 0x30);
    EXPECT_EQ(o->uc_DisplayLevel, 5);
    EXPECT_EQ(o->uc_PassStamps, 5);
    EXPECT_EQ(o->pst_Matrices[0].T.x, 3.0f);
    EXPECT_EQ(o->pst_BV->st_GMax.y, 5.0f);
    OBJ_tdst_Visual* v = VisualOf(o);
    // Worked out, 0xff000000 without 0x70000000 is 0x8f000000, and toggling 0x02c1a800 gives
    // 0x8dc1a800.
    EXPECT_EQ(v->ul_DrawMask, (0xff000000u & ~0x70000000u) ^ 0x02c1a800u);
    EXPECT_EQ(v->ul_DisplayWord, 0xFC090000u) << "layer 12 stored as 12 - 16";
    EXPECT_EQ(v->pul_Values[1], 42u);
    // The key is stored low byte first: 0x11, 0, 0x06, 0 reads as 0x00060011.
    EXPECT_EQ(o->st_Keys.ul_LightMap, 0x00060011u);
    OBJ_GameObject_Remove(o, false);
}

TEST(GaoBytes, CutShortAnywhereGivesNoObjectAndNoLeak)
{
    std::string full = contentkit::WriteGao(RichObject(10), false);
    // The lengths run from an empty file to one that lacks just its last byte. In the layout
    // spelled out above, 5 ends inside the version word and 12 ends right before the identity.
    for (size_t n : {size_t(0), size_t(5), size_t(12), size_t(40), size_t(120), full.size() / 2, full.size() - 1})
    {
        contentkit::ContainerWriter w;
        w.AddFile(kKey, full.substr(0, n));
        OpenWorlds open(w.Build(), false);
        // Counted after the container is open and compared while it still is, so the container's
        // own blocks cancel out and a difference comes from the load.
        uint32_t live = LiveBlocks();
        // Starts as a non-null value that is never followed. Null afterwards then proves that the
        // loader wrote the result, not that it left the pointer alone.
        void* out = reinterpret_cast<void*>(1);
        LOA_AddPendingRef(kKey, &out, OBJ_ul_CallbackLoadGameObject, 1);
        LOA_Resolve();
        EXPECT_EQ(out, nullptr) << "cut at " << n << " of " << full.size();
        EXPECT_EQ(LiveBlocks(), live) << "cut at " << n;
    }
}

TEST(GaoBytes, LoadAndRemoveLeaveTheLiveBlockCount)
{
    // Identity 0x8 once kept remove from freeing the matrices and the hierarchy record.
    const uint32_t identities[] = {0x1000 | 0x400000, 0x8 | 0x1000, 0x8 | 0x1000 | 0x400000 | 0x10000,
                                   0x8 | 0x1000 | 0x2000 | 0x400000};
    for (uint32_t identity : identities)
    {
        contentkit::Gao g;
        g.identity = identity;
        contentkit::ContainerWriter w;
        w.AddFile(kKey, contentkit::WriteGao(g, false));
        OpenWorlds open(w.Build(), false);
        const uint32_t live = SettledLiveBlocks();
        void* out = nullptr;
        LOA_AddPendingRef(kKey, &out, OBJ_ul_CallbackLoadGameObject, 1);
        LOA_Resolve();
        // Stops the test before the null pointer would go to remove; the message gives the
        // identity in hex.
        ASSERT_NE(out, nullptr) << std::hex << identity;
        OBJ_GameObject_Remove(static_cast<OBJ_tdst_GameObject*>(out), false);
        EXPECT_EQ(SettledLiveBlocks(), live) << std::hex << identity;
    }
}

TEST(GaoBytes, CountsLargerThanTheFileAreRefused)
{
    struct Case
    {
        // The first letter also selects the number searched for below, so renaming a case can
        // change what it does.
        const char* what;
        void (*spoil)(contentkit::Gao&);
    };
    const Case cases[] = {
        {"value count", [](contentkit::Gao& g) { g.visual.values.assign(3, 0); }},
        {"matrix count", [](contentkit::Gao& g) { g.addMatrices.resize(1); }},
    };
    for (const Case& c : cases)
    {
        contentkit::Gao g = RichObject(10);
        c.spoil(g);
        std::string bytes = contentkit::WriteGao(g, false);
        // Patch the count to a huge value: the reader must refuse, not allocate.
        uint32_t small = c.what[0] == 'v' ? 3u : 1u;
        size_t at = std::string::npos;
        for (size_t i = 100; i + 4 <= bytes.size(); ++i)
        {
            uint32_t x;
            // Copied out byte by byte because the search moves one byte at a time and i need not
            // be aligned for a uint32_t.
            std::memcpy(&x, bytes.data() + i, 4);
            if (x == small) { at = i; break; }
        }
        ASSERT_NE(at, std::string::npos) << c.what;
        // As a count of four-byte values this asks for 0x40000000 x 4 = 2^32 bytes, which wraps to
        // 0 in 32 bits. A size check done in 32-bit arithmetic would let it through.
        uint32_t huge = 0x40000000u;
        std::memcpy(bytes.data() + at, &huge, 4);
        contentkit::ContainerWriter w;
        w.AddFile(kKey, bytes);
        OpenWorlds open(w.Build(), false);
        void* out = reinterpret_cast<void*>(1);
        LOA_AddPendingRef(kKey, &out, OBJ_ul_CallbackLoadGameObject, 1);
        LOA_Resolve();
        EXPECT_EQ(out, nullptr) << c.what;
    }
}

TEST(GaoBytes, NewerVersionEndsInTheFatalReport)
{
    contentkit::ContainerWriter w;
    w.AddFile(kKey, contentkit::WriteGao(RichObject(11), false));
    std::string bytes = w.Build();
    // The fatal report ends the process, so the load runs in a child whose exit code and output
    // can be examined. The container bytes are built beforehand, so a failure while writing them
    // is not mistaken for the report.
    kootest::ChildResult child = kootest::RunInChild([&] {
        OpenWorlds open(bytes, false);
        LOA_AddPendingRef(kKey, nullptr, OBJ_ul_CallbackLoadGameObject, 1);
        LOA_Resolve();
    });
    EXPECT_EQ(child.exitCode, 255) << child.output;
    EXPECT_NE(child.output.find("The gao file format is newer than supported by this version of the editor"),
              std::string::npos)
        << child.output;
    // Data the file got wrong, not a broken invariant.
    EXPECT_NE(child.output.find("Error detected"), std::string::npos) << child.output;
    EXPECT_EQ(child.output.find("Assertion failed"), std::string::npos) << child.output;
}
}  // namespace

namespace
{

TEST(GaoLight, TheLightTheFileNamesReplacesTheEmptyOne)
{
    // The types are set up before the load because this test, unlike the ones above, gives the
    // light key a file to read.
    GFX_InitObjectTypes();
    LIGHT_InitLightType();
    contentkit::Gao g;
    g.identity = 0x1000 | 0x2000 | 0x10;  // base, extended, lights
    g.ext.lightKey = 0x000C0002u;
    contentkit::Light light;
    light.flags = 0x200003;
    light.colour = 0x00102030;
    light.nearValue = 4.0f;
    light.farValue = 9.0f;
    contentkit::ContainerWriter w;
    w.AddFile(kKey, contentkit::WriteGao(g, false));
    w.AddFile(g.ext.lightKey, contentkit::WriteLight(light, 9));
    OpenWorlds open(w.Build(), false);
    void* out = nullptr;
    LOA_AddPendingRef(kKey, &out, OBJ_ul_CallbackLoadGameObject, 1);
    LOA_Resolve();
    auto* o = static_cast<OBJ_tdst_GameObject*>(out);
    ASSERT_NE(o, nullptr);
    auto* l = static_cast<LIGHT_tdst_Light*>(o->pst_Extended->pst_Light);
    ASSERT_NE(l, nullptr);
    // A light that is merely present would not show that the file was read; these flags and the
    // far distance come from it.
    EXPECT_EQ(l->ul_Flags, 0x200003u);
    EXPECT_EQ(l->f_Far, 9.0f);
    OBJ_GameObject_Remove(o, false);
}

}  // namespace
