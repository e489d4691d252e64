// Maps files, map slots and submaps (project load mode MAP).

#include "SoundDataFixture.h"

#include "contentkit/sound/SampleRecordWriter.h"
#include "contentkit/sound/SoundMapsWriter.h"
#include "sound/SNDevent.h"
#include "sound/SNDmaps.h"
#include "sound/SNDresource.h"

using sounddata::Reported;
using sounddata::ReportedPart;
using sounddata::Reports;

namespace
{
// The top bit of a resource reference selects the map fix and the rest is the index: 0x80000000 is
// resource 0 of the map fix, plain 0 is resource 0 of the current map.
constexpr uint32_t kFixRef = 0x80000000u;

contentkit::SoundSample Tone(uint32_t editorId)
{
    contentkit::SoundSample s;
    s.editorId = editorId;
    // A ramp from 0 to 499 * 30 = 14970, which stays inside the 16-bit range.
    for (int i = 0; i < 500; ++i) s.samples.push_back(int16_t(i * 30));
    return s;
}

// A map with one sample whose data comes with submap dataSub, one event
// playing it, a submap fix and submaps 5 and 6.
contentkit::SoundMap Map(const std::string& name, uint32_t id, bool fix, uint32_t eventId, bool withSubMapFix = true)
{
    // Ids are spaced by map so that they do not collide: map 2's sample is 0x20001, which leaves
    // 0x20002 free for the extra record in the last test.
    const contentkit::SoundSample sample = Tone(0x10000 * id + 1);
    const uint32_t ref = fix ? kFixRef : 0;
    contentkit::SoundMap map;
    map.name = name;
    map.id = id;
    map.fix = fix;
    map.events = {contentkit::SoundPlayEvent(eventId, ref, true)};
    map.resources = {contentkit::SampleRecord(sample)};
    // Submap id -1 is the submap fix, loaded together with its map. The map fix keeps its data
    // there, so its sample is ready after LoadMap without a ChangeSubMap.
    const contentkit::SoundSubMap withData = {-1, {{ref, 0}}, {{0, contentkit::SampleData(sample)}}};
    if (fix)
        map.subMaps = {withData};
    else
    {
        // An ordinary map's submap fix is empty but still has to exist; leaving it out makes
        // LoadMap refuse the map.
        if (withSubMapFix) map.subMaps.push_back({-1, {}, {}});
        // Both submaps carry the same sample data, so the resource is loaded again after a change
        // from 5 to 6.
        for (int32_t sub : {5, 6})
        {
            contentkit::SoundSubMap s = withData;
            s.id = sub;
            map.subMaps.push_back(s);
        }
    }
    return map;
}

// A scripted resource type for resources made at a map's load: voice 100;
// each stop and release is recorded, a release with whether the record it
// gets is still the one the map's resource table holds at index 1.
std::vector<std::string> g_Calls;
int32_t ScriptedPlay(SND_tdst_BinRes*, int32_t, const SndPar*, const void*, const void*)
{
    // This fixed voice number is what ScriptedStop later receives, giving the "stop 100" the
    // unload test expects.
    return 100;
}
void ScriptedVoice(int32_t) {}
int32_t ScriptedParameters(int32_t, const void*, const void*)
{
    return 1;
}
void ScriptedStop(int32_t voice)
{
    g_Calls.push_back("stop " + std::to_string(voice));
}
SndReal ScriptedPosition(int32_t)
{
    return 0;
}
int32_t ScriptedPlaying(int32_t)
{
    // Reports the voice as playing at all times, so it does not end by itself before the unload
    // has to stop it.
    return 1;
}
SndReal ScriptedDuration(const SND_tdst_BinRes*)
{
    return SND_C_RealOne;
}
uintptr_t ScriptedConvert(const uint8_t*, SND_tdst_BinRes*, const uint8_t*, uint32_t)
{
    return 1;
}
void ScriptedRelease(SND_tdst_BinRes* res)
{
    // The pointer is compared before the record is read, so the editor id is looked at only if the
    // table still gives out this very record.
    const bool held = GetMapResourceByRef(1) == res && res->ul_EditorId == 0x20002;
    g_Calls.push_back(held ? "release from the table" : "release of a record the table no longer holds");
}
// The entries are matched to the operations by position, so their order has to follow the struct.
// ScriptedVoice fills two places with the same signature.
const SND_tdst_ResourceOps kScripted = {&ScriptedPlay,     &ScriptedVoice,   &ScriptedVoice,    &ScriptedParameters,
                                        &ScriptedStop,     &ScriptedPosition, &ScriptedPlaying, &ScriptedDuration,
                                        &ScriptedConvert,  &ScriptedRelease};

// The scripted type stands for sequences while it lives.
struct ScriptedSequences
{
    // Registering in the constructor and clearing in the destructor removes the scripted type even
    // when an ASSERT leaves the test early. Copying is deleted because a copy's destructor would
    // clear the registration too soon.
    ScriptedSequences() { SND_RegisterResourcePlayer(SND_C_ResSequence, &kScripted); }
    ~ScriptedSequences() { SND_RegisterResourcePlayer(SND_C_ResSequence, nullptr); }
    ScriptedSequences(const ScriptedSequences&) = delete;
    ScriptedSequences& operator=(const ScriptedSequences&) = delete;
};

// The 128-byte file record of a resource of type with id (the rest zero).
std::string PlainRecord(uint32_t id, uint32_t type)
{
    std::string r(128, '\0');
    for (int i = 0; i < 4; ++i)
    {
        // Both words are written low byte first: id 0x20002 becomes the bytes 02 00 02 00, and the
        // type follows at offset 4.
        r[size_t(i)] = char(id >> (8 * i));
        r[size_t(4 + i)] = char(type >> (8 * i));
    }
    return r;
}

class SoundMaps : public sounddata::SoundData
{
protected:
    void Load(const std::string& maps)
    {
        contentkit::SoundProject project;
        // The mode is a four-character code, so the trailing space belongs to it.
        project.loadMode = "MAP ";
        AddProject(project);
        m_Pack.members["sound/maps.sm0"] = maps;
        WritePack();
        // The project itself loads even when the maps file is damaged; the damage shows up at
        // LoadMap or ChangeSubMap. A failed ASSERT here leaves only Load, not the calling test.
        ASSERT_EQ(1, LoadSoundProject("gamesnd")) << sounddata::Dump();
    }
    std::string Standard()
    {
        return contentkit::SoundMapsFile({Map("Fix", 1, true, 0x100), Map("level1", 2, false, 0x200), Map("nofix", 3, false, 0x300, false)});
    }
};
}  // namespace

TEST_F(SoundMaps, MapFixMapsAndSubMaps)
{
    Load(Standard());
    // The map was written as "Fix": names match regardless of case, as the "FIX" call below shows
    // again.
    ASSERT_TRUE(LoadMap("fix", nullptr, 0, nullptr, 0)) << sounddata::Dump();
    // Slot 2 holds the map fix and slot 0 the current map. The value is the map's id, or -2 for an
    // empty slot.
    EXPECT_EQ(1, SND_GetMapSlotId(2));
    EXPECT_TRUE(SND_IsMapSlotSubMapFixLoaded(2));
    uint8_t* event = SND_GetEventRecord(SND_fn_hGetSoundEventHandleFromEditorId(0x100));
    ASSERT_NE(nullptr, event);
    EXPECT_EQ(1u, SND_RecordWord(event, SND_C_EventBoundFlag));
    SND_tdst_BinRes* fixRes = GetMapResourceByRef(int32_t(kFixRef));
    ASSERT_NE(nullptr, fixRes);
    EXPECT_TRUE(IsResourceLoaded(fixRes)) << "made with the submap fix";
    EXPECT_EQ(fixRes, SND_GetEventBinding(event)->p_Res);
    EXPECT_TRUE(LoadMap("FIX", nullptr, 0, nullptr, 0)) << "a loaded map fix: true without work";

    ASSERT_TRUE(LoadMap("level1", nullptr, 0, nullptr, 0)) << "a map beside the map fix";
    SND_tdst_BinRes* res = GetMapResourceByRef(0);
    ASSERT_NE(nullptr, res);
    EXPECT_FALSE(IsResourceLoaded(res)) << "its data comes with submap 5";
    ASSERT_TRUE(ChangeSubMap(5));
    EXPECT_TRUE(IsResourceLoaded(res));
    EXPECT_TRUE(ChangeSubMap(5)) << "the current submap: true";
    EXPECT_EQ(5, SND_GetMapSlotSubMap(0));
    ASSERT_TRUE(ChangeSubMap(6));
    EXPECT_EQ(6, SND_GetMapSlotSubMap(0));
    EXPECT_TRUE(IsResourceLoaded(res));

    // The order is fixed both ways: the map fix is loaded before any other map and unloaded after
    // it. The last lines of this test try the reverse loading order.
    EXPECT_FALSE(UnloadMapFix());
    EXPECT_TRUE(Reported("ERROR: Cannot unload Map Fix, Current Map must be unloaded first."));
    ASSERT_TRUE(UnloadCurrentMap());
    EXPECT_EQ(-2, SND_GetMapSlotId(0));
    // An unloaded map takes its events along, and handle 0 means the id is unknown.
    EXPECT_EQ(0u, SND_fn_hGetSoundEventHandleFromEditorId(0x200));
    ASSERT_TRUE(UnloadMapFix());
    ASSERT_TRUE(LoadMap("level1", nullptr, 0, nullptr, 0));
    EXPECT_FALSE(LoadMap("fix", nullptr, 0, nullptr, 0));
    EXPECT_TRUE(Reported("ERROR: Cannot load Map Fix, another Map is already loaded."));
    EXPECT_EQ(-2, SND_GetMapSlotId(2));
}

TEST_F(SoundMaps, RefusedMapsLeaveTheirSlotsEmpty)
{
    Load(Standard());
    // The failure comes late, when the submap fix is looked up, so the slot and the events already
    // entered have to be taken back.
    EXPECT_FALSE(LoadMap("nofix", nullptr, 0, nullptr, 0));
    EXPECT_TRUE(Reported("ERROR: Cannot find SubMap."));
    EXPECT_EQ(-2, SND_GetMapSlotId(0)) << "the load is undone";
    EXPECT_EQ(0u, SND_fn_hGetSoundEventHandleFromEditorId(0x300));

    // The caller may pass its own memory for the map; 10 bytes cannot hold the descriptor. With
    // nullptr and 0, as elsewhere, the loader provides it.
    std::vector<uint8_t> wrong(10);
    EXPECT_FALSE(LoadMap("level1", wrong.data(), uint32_t(wrong.size()), nullptr, 0));
    EXPECT_TRUE(Reported("ERROR: Cannot allocate sufficient memory to load map descriptor."));
    EXPECT_FALSE(LoadMap("elsewhere", nullptr, 0, nullptr, 0));
    EXPECT_TRUE(Reported("ERROR: Cannot load map, can't find map in Maps BigFile."));
    EXPECT_FALSE(ChangeSubMap(5));
    EXPECT_TRUE(Reported("No map is currenlty loaded; cannot change SubMap."));
}

// Every damaged maps file is refused with its message, never a crash.
TEST_F(SoundMaps, DamagedMapsFilesAreRefused)
{
    using contentkit::PokeU32;
    const std::string good = contentkit::SoundMapsFile({Map("level1", 2, false, 0x200)});
    // The file starts with three 32-bit words, so the first map block begins at byte 12. The word
    // at 4 locates the descriptor table.
    const uint32_t block = 12;
    const uint32_t descriptors = contentkit::PeekU32(good, 4);
    // Offsets inside a block count from the block's start, and those inside the submap table from
    // that table's start, so each is added to its own base.
    const uint32_t subTable = block + contentkit::PeekU32(good, block + 20);
    // Submap entries are 20 bytes long. The submap fix is entry 0, so submap 5 is entry 1, and its
    // word at 12 leads to its block list.
    const uint32_t sub5Blocks = subTable + contentkit::PeekU32(good, subTable + 20 + 12);
    // Works on a fresh copy of the good file, so each case differs from it by a single word.
    const auto poke = [&](uint32_t offset, uint32_t value) {
        std::string bytes = good;
        PokeU32(&bytes, offset, value);
        return bytes;
    };
    // The version case pokes 10 * 65536 + 3 = 655363. The last two cases cut the file instead: 8
    // bytes end inside the 12-byte header, while 30 bytes keep the header but lose the descriptor
    // table it points to.
    const struct
    {
        const char* what;
        std::string bytes;
        bool mapLoads;    // the map itself loads; submap 5 is refused
        const char* message;
    } cases[] = {
        {"engine 10.3", poke(0, 655363), false, "ERROR: Invalid Maps BigFile version number."},
        {"descriptors past the end", poke(8, 0x10000000), false, "descriptor table"},
        {"block past the end", poke(descriptors + 12, 0x7FFFFFFF), false, "map block at"},
        {"events past the block", poke(block + 8, 0x00FFFFFF), false, "map block table at 4"},
        {"extra past the block", poke(block + 32, 0x7FFFFFFF), false, "extra data leaves the map block"},
        {"submap lists past the block", poke(subTable + 20 + 8, 0x0FFFFFFF), false, "submap 1 lists leave"},
        {"reads more than its size", poke(sub5Blocks + 8, 0x00100000), true, "reads 1048576 bytes"},
        {"data past the end", poke(sub5Blocks + 12, 0x7FFFFFF0), true, "ERROR: Maps file is corrupted."},
        {"cut in the header", good.substr(0, 8), false, "ERROR: Error reading, project file is corrupted"},
        {"cut in the blocks", good.substr(0, 30), false, "descriptor table"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Load(c.bytes);
        // Cleared after the project load, so the expected message has to come from LoadMap or
        // ChangeSubMap.
        Reports().clear();
        EXPECT_EQ(c.mapLoads, LoadMap("level1", nullptr, 0, nullptr, 0));
        // ChangeSubMap runs only for the cases whose map loads; for the others the condition is
        // already false.
        EXPECT_FALSE(c.mapLoads && ChangeSubMap(5)) << "submap 5 refused";
        EXPECT_TRUE(ReportedPart(c.message)) << sounddata::Dump();
        EXPECT_EQ(-2, SND_GetMapSlotSubMap(0));
        // Each round loads the project anew, so it has to be unloaded before the next damaged file
        // is written.
        EXPECT_EQ(1, UnloadSoundProject());
    }
}

TEST_F(SoundMaps, AMapWhoseResourceNeverLoadedIsStillUnloaded)
{
    contentkit::SoundMap fix = Map("Fix", 1, true, 0x100);
    contentkit::SoundSample broken = Tone(0x10001);
    broken.channels = 7;  // no voice can be made of it
    fix.resources = {contentkit::SampleRecord(broken)};
    Load(contentkit::SoundMapsFile({fix}));
    ASSERT_TRUE(LoadMap("Fix", nullptr, 0, nullptr, 0)) << "a resource that cannot be made only leaves it unloaded";
    EXPECT_FALSE(IsResourceLoaded(GetMapResourceByRef(int32_t(kFixRef))));
    // The return value tells of the resource, not of the map: the unload runs to its end and
    // empties the slot, as the checks below show.
    EXPECT_FALSE(UnloadMapFix()) << "the submap fix reports the resource";
    EXPECT_TRUE(ReportedPart("which is not loaded"));
    EXPECT_EQ(-2, SND_GetMapSlotId(2)) << "the map is gone all the same";
    EXPECT_TRUE(LoadMap("Fix", nullptr, 0, nullptr, 0)) << "and can be loaded again";
}

// Unloading a map stops the voices of the resources made at its load and
// releases their data while their records still sit in the map's resource
// table; only then is the table freed.
TEST_F(SoundMaps, UnloadingAMapReleasesItsResourcesBeforeFreeingTheirRecords)
{
    // Has to be registered before LoadMap, because the sequence resource is made during that call.
    ScriptedSequences scripted;
    contentkit::SoundMap level = Map("level1", 2, false, 0x200);
    // Appended after the map's own sample, so it is resource 1, the index ScriptedRelease looks
    // up.
    level.resources.push_back(PlainRecord(0x20002, SND_C_ResSequence));
    Load(contentkit::SoundMapsFile({level}));
    ASSERT_TRUE(LoadMap("level1", nullptr, 0, nullptr, 0)) << sounddata::Dump();
    SND_tdst_BinRes* res = GetMapResourceByRef(1);
    ASSERT_NE(nullptr, res);
    ASSERT_TRUE(IsResourceLoaded(res)) << "made at the map's load";
    const SndPar par = {};
    // A voice has to be running, or the unload would have nothing to stop.
    ASSERT_NE(SND_C_NoPlayHandle, PlayResource(res, -1, &par, nullptr, nullptr));

    // Drops whatever was recorded so far, so the comparison sees the unload's calls alone, in
    // their exact order.
    g_Calls.clear();
    ASSERT_TRUE(UnloadCurrentMap());
    EXPECT_EQ((std::vector<std::string>{"stop 100", "release from the table"}), g_Calls);
    EXPECT_EQ(-2, SND_GetMapSlotId(0));
}
