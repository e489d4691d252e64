// Resources and play handles; the tool layer without a sound manager.

#include "sound/SNDresource.h"

#include "contentkit/sound/SampleRecordWriter.h"
#include "sound/SNDerror.h"
#include "sound/SNDthread.h"
#include "sound/SNDtool.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace
{
// A scripted composite player: voices are numbered from 100; every
// operation is recorded.
struct Script
{
    // SetUp assigns a fresh Script, so the first voice of each test is 100 again; the expected
    // "pause 100" and "stop 100" texts depend on that.
    int32_t next = 100;
    // Voices started and not yet stopped. Playing and SetParameters answer from this set, so
    // clearing it by hand acts as voices that ended without a Stop.
    std::set<int32_t> live;
    std::vector<std::string> calls;
} g_Script;

// Never refuses, so when a play fails although this player is registered, the refusal comes from
// the resource layer.
int32_t Play(SND_tdst_BinRes*, int32_t, const SndPar*, const void*, const void*)
{
    g_Script.live.insert(g_Script.next);
    return g_Script.next++;
}
void Pause(int32_t v)
{
    g_Script.calls.push_back("pause " + std::to_string(v));
}
void Resume(int32_t v)
{
    g_Script.calls.push_back("resume " + std::to_string(v));
}
int32_t SetParameters(int32_t v, const void*, const void*)
{
    return g_Script.live.count(v) ? 1 : 0;
}
void Stop(int32_t v)
{
    g_Script.calls.push_back("stop " + std::to_string(v));
    g_Script.live.erase(v);
}
// Encodes the voice number in the position: voice 105 reports 105 * SND_C_RealOne, which lets a
// test see which voice a handle leads to.
SndReal Position(int32_t v)
{
    return v * SND_C_RealOne;
}
int32_t Playing(int32_t v)
{
    return g_Script.live.count(v) ? 1 : 0;
}
SndReal Duration(const SND_tdst_BinRes*)
{
    return 3 * SND_C_RealOne;
}
uintptr_t Convert(const uint8_t*, SND_tdst_BinRes*, const uint8_t*, uint32_t)
{
    return 1;
}
// The entries are matched to the struct's members by position. Pause, Resume and Stop share one
// signature, so swapping them would still compile.
const SND_tdst_ResourceOps kSequence = {&Play, &Pause,    &Resume,   &SetParameters, &Stop,
                                        &Position, &Playing, &Duration, &Convert};

std::vector<std::string> g_Texts;
void Collect(int32_t, const char* text)
{
    g_Texts.push_back(text);
}

// A 128-byte file record.
std::vector<uint8_t> Record(uint32_t id, uint32_t type, std::initializer_list<std::pair<uint32_t, uint32_t>> words)
{
    // Words that a test does not list stay 0, which GetResourceSubBlock's cases below rely on.
    std::vector<uint8_t> r(128, 0);
    auto put = [&r](uint32_t offset, uint32_t value) {
        // Lowest byte first: id 0x00020007 is stored as 07 00 02 00. There is no bounds check, so
        // an offset may be 124 at most.
        for (int i = 0; i < 4; ++i) r[offset + i] = uint8_t(value >> (8 * i));
    };
    put(0, id);
    put(4, type);
    for (const auto& w : words) put(w.first, w.second);
    return r;
}

class SoundResources : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_Script = Script();
        g_Texts.clear();
        SND_SetErrorHook(&Collect);
        SND_RegisterResourcePlayer(SND_C_ResSequence, &kSequence);
        EXPECT_EQ(0, InitResources(nullptr));
        const std::vector<uint8_t> record = Record(0x00020007, SND_C_ResSequence, {});
        ASSERT_TRUE(CreateResourceAndWait(record.data(), &m_Res, nullptr, 0, nullptr));
    }
    void TearDown() override
    {
        CloseResources();
        // The player table and the error hook are global and outlast the fixture, so both are
        // cleared for the tests that follow.
        SND_RegisterResourcePlayer(SND_C_ResSequence, nullptr);
        SND_SetErrorHook(nullptr);
    }
    SND_tdst_BinRes m_Res = {};
};
}  // namespace

TEST_F(SoundResources, TheTableHoldsExactly256Plays)
{
    std::vector<SND_tdhPlayHandle> handles;
    for (int i = 0; i < 256; ++i)
    {
        handles.push_back(PlayResource(&m_Res, -1, nullptr, nullptr, nullptr));
        ASSERT_NE(SND_C_NoPlayHandle, handles.back()) << i;
    }
    // Play 257 is refused by the table, as the scripted player would have accepted it.
    EXPECT_EQ(SND_C_NoPlayHandle, PlayResource(&m_Res, -1, nullptr, nullptr, nullptr));
    EXPECT_EQ(256u, std::set<SND_tdhPlayHandle>(handles.begin(), handles.end()).size());
    for (int i = 0; i < 256; ++i)
    {
        ASSERT_EQ(1, UpdatePlayHandle(handles[i])) << "play " << i << " untouched";
        // Voices were handed out in play order, so handle i must report voice 100 + i; a mix-up
        // between records would show here.
        ASSERT_EQ(SndReal((100 + i) * SND_C_RealOne), GetPlayHandlePosition(handles[i]));
    }
    EXPECT_EQ(1, StopPlayHandle(handles[5]));
    // With one record free, the next play must land in it and gets the same handle value. A handle
    // kept after its stop can therefore come to name a later play.
    EXPECT_EQ(handles[5], PlayResource(&m_Res, -1, nullptr, nullptr, nullptr)) << "the freed record is reused";
    for (SND_tdhPlayHandle h : handles) StopPlayHandle(h);
}

TEST_F(SoundResources, OperationsFollowTheHandleState)
{
    SND_tdhPlayHandle h = PlayResource(&m_Res, -1, nullptr, nullptr, nullptr);
    PausePlayHandle(h);
    ResumePlayHandle(h);
    EXPECT_EQ((std::vector<std::string>{"pause 100", "resume 100"}), g_Script.calls);
    EXPECT_EQ(1, SetPlayHandleParameters(h, nullptr, nullptr));

    // The voice ends on its own: the next update frees the handle.
    g_Script.live.clear();
    // Playing now answers 0, so the update returns 0 and releases the record. From then on the
    // handle has no position and cannot be stopped.
    EXPECT_EQ(0, UpdatePlayHandle(h));
    EXPECT_EQ(SND_C_MinusOne, GetPlayHandlePosition(h));
    EXPECT_EQ(0, StopPlayHandle(h)) << "already free";
    EXPECT_EQ(0, UpdatePlayHandle(SND_C_NoPlayHandle));
}

TEST_F(SoundResources, StopBeforeUnloadLeavesTheHandleInactive)
{
    SND_tdhPlayHandle h = PlayResource(&m_Res, -1, nullptr, nullptr, nullptr);
    // Stops the voice but does not release the handle; the owner's next update does that. Until
    // then, operations on the handle no longer reach the player.
    SND_fn_vStopBeforeUnLoadResSnd(&m_Res);
    EXPECT_EQ((std::vector<std::string>{"stop 100"}), g_Script.calls);
    ASSERT_FALSE(g_Texts.empty());
    EXPECT_NE(std::string::npos, g_Texts.back().find("WARNING: Resource 0x20007 needed to be stopped"));
    g_Script.calls.clear();
    PausePlayHandle(h);
    EXPECT_TRUE(g_Script.calls.empty()) << "pause does nothing";
    EXPECT_EQ(0, UpdatePlayHandle(h)) << "the update frees it";
    EXPECT_NE(SND_C_NoPlayHandle, PlayResource(&m_Res, -1, nullptr, nullptr, nullptr));
}

TEST_F(SoundResources, UnloadedAndUnplayableResources)
{
    SND_fn_vUnLoadResBinarySnd(&m_Res);
    // Drops whatever the unload reported, so the exact comparison below sees the text of the
    // refused play alone.
    g_Texts.clear();
    EXPECT_EQ(SND_C_NoPlayHandle, PlayResource(&m_Res, -1, nullptr, nullptr, nullptr));
    EXPECT_EQ((std::vector<std::string>{"The sound resource 0x20007 is not loaded."}), g_Texts);
    uint32_t needs = 0;
    AddResourceVoiceNeeds(&m_Res, &needs);
    EXPECT_EQ(SND_C_NotPlayable, needs);

    // Silence needs no voice and keeps its duration; it plays through the
    // sound manager, which does not exist here.
    SND_tdst_BinRes silence = {};
    // Offsets 20 and 24 hold the volume offset and the duration in 16.16 fixed point: -3 * 65536
    // is read back as -3 * SND_C_RealOne. The cast is needed because a negative constant may not
    // narrow to uint32_t inside braces.
    const std::vector<uint8_t> record = Record(9, SND_C_ResSilence, {{20, uint32_t(-3 * 65536)}, {24, 2 * 65536}});
    ASSERT_TRUE(CreateResourceAndWait(record.data(), &silence, nullptr, 0, nullptr));
    EXPECT_EQ(2 * SND_C_RealOne, GetResourceDuration(&silence));
    EXPECT_EQ(-3 * SND_C_RealOne, silence.r_VolumeOffset);
    needs = 0;
    AddResourceVoiceNeeds(&silence, &needs);
    EXPECT_EQ(0u, needs);
    EXPECT_EQ(SND_C_NoPlayHandle, PlayResource(&silence, -1, nullptr, nullptr, nullptr));

    // Type 99 has no player registered here, so creating the resource fails.
    const std::vector<uint8_t> odd = Record(3, 99, {});
    SND_tdst_BinRes unknown = {};
    EXPECT_FALSE(CreateResourceAndWait(odd.data(), &unknown, nullptr, 0, nullptr));
    const std::vector<uint8_t> sample = Record(4, SND_C_ResSample, {});
    EXPECT_FALSE(CreateResourceAndWait(sample.data(), &unknown, nullptr, 0, nullptr)) << "no renderer";
}

TEST_F(SoundResources, SubBlockOfTheData)
{
    struct Case
    {
        const char* name;
        std::vector<uint8_t> record;
        int32_t kind;
    };
    // Each pair is a byte offset and the word stored there. Word 124 gives block 2 when it equals
    // word 120 (7 and 7) or is 1; 7 and 8 give block 0. In the first two rows both words are 0,
    // thus equal, yet the words at 36 and 44 decide. Word 44 means block 1 for type 1 but -2 for
    // type 13.
    const Case cases[] = {
        {"streamed sample", Record(1, 1, {{36, 1}}), -2},
        {"sample in kind 1", Record(1, 1, {{44, 1}}), 1},
        {"equal words", Record(1, 1, {{120, 7}, {124, 7}}), 2},
        {"word 124 is 1", Record(1, 1, {{120, 7}, {124, 1}}), 2},
        {"plain sample", Record(1, 1, {{120, 7}, {124, 8}}), 0},
        {"MultiTrack", Record(1, 13, {}), 1},
        {"streamed MultiTrack", Record(1, 13, {{44, 1}}), -2},
        {"silence", Record(1, 15, {}), -2},
    };
    for (const Case& c : cases) EXPECT_EQ(c.kind, GetResourceSubBlock(c.record.data())) << c.name;
}

TEST(SoundToolLayer, WithoutManagerEntriesAnswerEmpty)
{
    SND_tdst_BinRes res = {7, SND_C_ResSample, 0, 1, nullptr, 0, 0, 0, nullptr};
    // Compared again after the calls: an unchanged trace shows that none of them took the tool
    // lock.
    const std::string traceBefore = SND_GetToolLockTrace();
    EXPECT_EQ(-1, PlaySampleTool(&res, nullptr, nullptr));
    EXPECT_EQ(-1, PlayMultiTrackTool(&res, nullptr, nullptr));
    EXPECT_EQ(-1, PlaySilenceTool(&res, nullptr, nullptr));
    EXPECT_EQ(SND_C_MinusOne, GetVoicePositionTool(3));
    EXPECT_EQ(0, IsVoicePlayingTool(3));
    EXPECT_EQ(0, SetVoiceParametersTool(3, nullptr, nullptr));
    EXPECT_EQ(0, SetProjectDataTool(nullptr));
    EXPECT_EQ(1, IsProjectReadyTool()) << "a project loads without sound output";
    EXPECT_EQ(traceBefore, SND_GetToolLockTrace()) << "no lock taken";

    std::vector<std::string> texts;
    // The hook is a plain function pointer, so its lambda cannot capture the local vector and
    // reaches it through this static pointer. The hook is removed before the vector goes out of
    // scope.
    static std::vector<std::string>* s_Texts;
    s_Texts = &texts;
    SND_SetErrorHook([](int32_t, const char* t) { s_Texts->push_back(t); });
    SetReverbEffectTool(3);
    SND_SetErrorHook(nullptr);
    EXPECT_EQ((std::vector<std::string>{"Cannot set effect until Manager has been initialized."}), texts);
}

TEST(SoundProjectSettings, StoreFadesPresetsAndValues)
{
    InitProjectSettings();
    // The value is stored at once but reads as 0 until value 2 is set; after that the same 77
    // appears without being set again.
    SetProjectValue(5, 77);
    EXPECT_EQ(0u, GetStreamParameter()) << "readable once value 2 is set";
    SetProjectValue(2, 4);
    EXPECT_EQ(4u, GetMaxStreamingSources());
    EXPECT_EQ(77u, GetStreamParameter());

    SetDefaultFade(4, SND_C_RealOne / 2, 3);
    SndReal duration = 0;
    int32_t curve = 0;
    ASSERT_TRUE(GetDefaultFade(4, &duration, &curve));
    EXPECT_EQ(SND_C_RealOne / 2, duration);
    EXPECT_EQ(3, curve);
    // A fade that was never stored gives false, so callers have to check the result before using
    // the two outputs.
    EXPECT_FALSE(GetDefaultFade(7, &duration, &curve));

    // Two records of 236 bytes, each starting with its id, so the second id sits at byte 236. A
    // lookup returns the start of the record, id included, which is why byte 4 is the 0xAB written
    // at 236 + 4.
    std::vector<uint8_t> presets(2 * 236, 0);
    presets[0] = 11;
    presets[236] = 12;
    presets[236 + 4] = 0xAB;
    SetReverbPresets(presets.data(), 2);
    presets.assign(presets.size(), 0);  // the store keeps its own copy
    ASSERT_NE(nullptr, FindReverbPreset(12));
    EXPECT_EQ(0xAB, FindReverbPreset(12)[4]);
    EXPECT_EQ(nullptr, FindReverbPreset(13));
    FreeProjectSettings();
    EXPECT_EQ(nullptr, FindReverbPreset(12));
    EXPECT_EQ(-12, ParseSignedDecimal("-12"));
}

TEST(SoundSampleRecords, KitRecordsPlaceTheirFields)
{
    contentkit::SoundSample s;
    s.editorId = 0x00030009;
    s.channels = 2;
    // Two interleaved channels of 1000 frames, so 2000 values of 16 bits.
    s.samples.assign(2 * 1000, 5);
    s.loops = true;
    s.loopStartFrame = 250;
    s.premadePairs = 2;
    s.voiceLimit = 4;
    s.volumeOffset = -3 * 65536;
    const std::string text = contentkit::SampleRecord(s);
    ASSERT_EQ(128u, text.size());
    const uint8_t* r = reinterpret_cast<const uint8_t*>(text.data());
    struct Field
    {
        uint32_t offset, value;
    };
    // Sizes count 4 bytes a frame (2 channels of 2 bytes): 1000 frames make the 4000 at offset 8,
    // and 44100 * 4 makes the 176400 at 64. The loop runs from frame 250 to the end, so 1000 - 250
    // = 750 frames at 56 and 750 * 4 = 3000 bytes at 60.
    const Field fields[] = {{0, 0x00030009}, {4, 1},     {8, 4000},   {20, uint32_t(-3 * 65536)}, {40, 1},
                            {48, 250},       {52, 1000}, {56, 750},   {60, 3000},                 {64, 176400},
                            {68, 44100},     {120, 2},   {124, 4}};
    for (const Field& f : fields) EXPECT_EQ(f.value, SND_RecordWord(r, f.offset)) << "offset " << f.offset;
    EXPECT_EQ(0, GetResourceSubBlock(r)) << "pre-made pairs and a voice limit: the main block";
    s.streamed = true;
    // Streaming outranks the words at 120 and 124. The temporary record lives until the end of
    // this full expression, long enough for the call to read it.
    EXPECT_EQ(-2, GetResourceSubBlock(reinterpret_cast<const uint8_t*>(contentkit::SampleRecord(s).data())));
    // 2000 values of 2 bytes, the same size the record states at offset 8.
    EXPECT_EQ(4000u, contentkit::SampleData(s).size());
}
