// MultiTrack music: the demultiplexer reading kit-written streams from
// memory (headers, blobs, track ends, damaged chunks), and the MultiTrack
// player over a bank loaded from the sound pack, its stream read from the
// pack: every track's tone in the mix, a MultiTrack channel level keeping
// one track silent, the voice through the sound manager on the loopback.

#include "SoundRoadFixture.h"

#include "contentkit/sound/CompositeWriter.h"
#include "contentkit/sound/MultiTrackWriter.h"
#include "contentkit/sound/SoundBankWriter.h"
#include "contentkit/sound/SoundProjectWriter.h"
#include "sound/SNDbank.h"
#include "sound/SNDdecoder.h"
#include "sound/SNDerror.h"
#include "sound/SNDmanager.h"
#include "sound/SNDmultitrack.h"
#include "sound/SNDproject.h"
#include "sound/SNDqueue.h"
#include "sound/SNDrdprivate.h"
#include "sound/SNDstreamsample.h"
#include "sound/SNDresource.h"
#include "sound/SNDtool.h"
#include "support/Skip.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <thread>

namespace
{
// ---------------------------------------------------------------- demultiplexer

std::string Pattern(uint32_t track, uint32_t bytes)
{
    std::string s(bytes, '\0');
    for (uint32_t k = 0; k < bytes; ++k) s[k] = char((track * 61 + k * 7 + k / 251) & 0xFF);
    return s;
}

contentkit::MultiTrackStream Stream(const std::vector<uint32_t>& sizes, uint32_t nominal = 1000)
{
    contentkit::MultiTrackStream s;
    s.nominal = nominal;
    for (uint32_t i = 0; i < sizes.size(); ++i)
    {
        contentkit::MultiTrackTrack t;
        t.bytes = Pattern(i, sizes[i]);
        s.tracks.push_back(t);
    }
    return s;
}

// A demultiplexer over a stream in memory, its tracks bound to keys.
struct Demux
{
    Demux(std::string data, uint32_t tracks, uint32_t pullBytes = 1000) : bytes(std::move(data))
    {
        res.ul_EditorId = 0x00D0C601;
        const SND_tdst_SourceDescriptor d = {0, reinterpret_cast<const uint8_t*>(bytes.data()), nullptr, 0,
                                             int32_t(bytes.size()), uint32_t(bytes.size()), 0};
        EXPECT_EQ(0, SND_CreateSource(&source, &d, &res));
        EXPECT_EQ(0, TMultiTrack_Create(&node, tracks));
        node->m_pRes = &res;
        node->SetPullBytes(pullBytes);
        EXPECT_EQ(0, node->Connect(source));
        for (uint32_t i = 0; i < tracks; ++i) EXPECT_TRUE(node->AssociateTrack(&keys[i], i));
    }
    ~Demux()
    {
        delete node;
        delete source;
    }
    int32_t Pull(uint32_t track, uint32_t n, std::string* got)
    {
        std::vector<int16_t> buffer(n / 2 + 1);
        SndRequest request = {n, buffer.data()};
        uint32_t out = 0;
        const int32_t code = node->GetData(&request, &out, &keys[track]);
        EXPECT_LE(out, n);
        if (got) got->append(reinterpret_cast<const char*>(buffer.data()), out);
        return code;
    }

    std::string bytes;
    SND_tdst_BinRes res = {};
    SSource* source = nullptr;
    TMultiTrack* node = nullptr;
    int keys[8] = {};
};

class MultiTrackStream : public ::testing::Test
{
protected:
    void SetUp() override
    {
        sounddata::Reports().clear();
        SND_SetErrorHook(&sounddata::Collect);
    }
    void TearDown() override { SND_SetErrorHook(nullptr); }
};

TEST_F(MultiTrackStream, ADamagedHeaderRefusesTheStream)
{
    struct Case
    {
        const char* name;
        uint32_t version;
        int32_t headerDelta;
        uint32_t nodeTracks;
        const char* report;  // null: refused without a report
    } const cases[] = {
        {"version 3", 3, 0, 3, "You have an old MultiTrack version. Rebuild your MultiTrack files!"},
        {"chunk header size", 4, 4, 3, nullptr},
        {"track count", 4, 0, 2, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        sounddata::Reports().clear();
        contentkit::MultiTrackStream s = Stream({3000, 3000, 3000});
        s.version = c.version;
        s.chunkHeaderDelta = c.headerDelta;
        Demux d(contentkit::MultiTrackStreamData(s), c.nodeTracks);
        std::string got;
        EXPECT_EQ(SND_C_PullError, d.Pull(0, 500, &got));
        EXPECT_TRUE(got.empty());
        if (c.report)
            EXPECT_TRUE(sounddata::Reported(c.report)) << sounddata::Dump();
        else
            EXPECT_TRUE(sounddata::Reports().empty()) << sounddata::Dump();
        EXPECT_TRUE(d.node->IsFinished());
        EXPECT_NE(SND_C_PullData, d.Pull(1, 500, nullptr)) << "never reads on";
    }
}

// Header sizes a chunk or the track table cannot honour, and blob sizes
// that leave the table, end the stream with a report naming the resource.
TEST_F(MultiTrackStream, SizesBeyondTheChunkOrTableAreReported)
{
    constexpr uint32_t kChunkSize = 20, kTableSize = 28, kFirstBlob = 32;
    struct Case
    {
        const char* name;
        uint32_t offset, value;
        const char* report;
    } const cases[] = {
        {"chunk smaller than its header", kChunkSize, 8, "its header's chunk or track table size is out of range."},
        {"chunk over 16 MB", kChunkSize, (1u << 24) + 4, "its header's chunk or track table size is out of range."},
        {"table without the blob sizes", kTableSize, 8, "its header's chunk or track table size is out of range."},
        {"blob beyond the table", kFirstBlob, 1000, "its track blobs leave the track table."},
    };
    contentkit::MultiTrackStream s = Stream({3000, 3000, 3000});
    s.tracks[1].blob = Pattern(9, 28);
    const std::string good = contentkit::MultiTrackStreamData(s);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        sounddata::Reports().clear();
        std::string bytes = good;
        contentkit::PokeU32(&bytes, c.offset, c.value);
        Demux d(bytes, 3);
        EXPECT_EQ(SND_C_PullError, d.Pull(0, 500, nullptr));
        EXPECT_TRUE(sounddata::Reported(std::string("MultiTrack 0xd0c601: ") + c.report)) << sounddata::Dump();
        EXPECT_TRUE(d.node->IsFinished());
    }
}

// The blob comes before any chunk data, also when a pull takes only part of it.
TEST_F(MultiTrackStream, ATracksBlobComesBeforeItsChunkData)
{
    contentkit::MultiTrackStream s = Stream({3000, 3000, 3000});
    s.tracks[1].blob = Pattern(9, 28);
    {
        Demux d(contentkit::MultiTrackStreamData(s), 3);
        std::string got;
        EXPECT_EQ(SND_C_PullData, d.Pull(1, 100, &got));
        EXPECT_EQ(s.tracks[1].blob + s.tracks[1].bytes.substr(0, 72), got);
        std::string other;
        EXPECT_EQ(SND_C_PullData, d.Pull(0, 100, &other));
        EXPECT_EQ(s.tracks[0].bytes.substr(0, 100), other) << "track 0 has no blob";
    }
    Demux d(contentkit::MultiTrackStreamData(s), 3);
    std::string got;
    EXPECT_EQ(SND_C_PullData, d.Pull(1, 20, &got));
    EXPECT_EQ(SND_C_PullData, d.Pull(1, 20, &got));
    EXPECT_EQ(s.tracks[1].blob + s.tracks[1].bytes.substr(0, 12), got);
}

// Last chunk 7: track 0's data ends inside it (pull 7 answers 4 with the
// last 500 bytes) while tracks 1 and 2 go on to their own end; the node
// finishes when all have. Every track gets exactly its bytes.
TEST_F(MultiTrackStream, EachTrackEndsAtItsOwnEndInTheLastChunk)
{
    const contentkit::MultiTrackStream s = Stream({6500, 7000, 7000});
    Demux d(contentkit::MultiTrackStreamData(s), 3);
    std::string got[3];
    for (uint32_t pull = 1; pull <= 6; ++pull)
        for (uint32_t t = 0; t < 3; ++t)
        {
            const int32_t code = d.Pull(t, 1000, &got[t]);
            ASSERT_TRUE(code == SND_C_PullData || code == SND_C_PullNearEnd) << code << " " << pull << " " << t;
        }
    EXPECT_EQ(SND_C_PullEnd, d.Pull(0, 1000, &got[0]));
    EXPECT_EQ(6500u, got[0].size());
    EXPECT_FALSE(d.node->IsFinished());
    EXPECT_EQ(SndReal(6500), d.node->GetPosByte()) << "the bytes of track 0";
    EXPECT_EQ(SND_C_PullData, d.Pull(1, 1000, &got[1]));
    EXPECT_EQ(SND_C_PullData, d.Pull(2, 1000, &got[2]));
    EXPECT_EQ(SND_C_PullEnd, d.Pull(1, 1000, &got[1]));
    EXPECT_FALSE(d.node->IsFinished());
    EXPECT_EQ(SND_C_PullEnd, d.Pull(2, 1000, &got[2]));
    EXPECT_TRUE(d.node->IsFinished());
    EXPECT_EQ(SndReal(-2 * 65536), d.node->GetPosByte());
    for (uint32_t t = 0; t < 3; ++t) EXPECT_EQ(s.tracks[t].bytes, got[t]) << "track " << t;
    EXPECT_TRUE(sounddata::Reports().empty()) << sounddata::Dump();
}

// Pulls of uneven sizes, tracks taken in an uneven order, a ring of few
// chunks: every track still gets its bytes in order.
TEST_F(MultiTrackStream, UnevenPullsKeepEveryTracksBytesInOrder)
{
    const contentkit::MultiTrackStream s = Stream({20000, 18000, 20000, 19500}, 700);
    Demux d(contentkit::MultiTrackStreamData(s), 4, 900);
    std::string got[4];
    const uint32_t sizes[] = {333, 900, 17, 512, 899};
    bool ended[4] = {};
    for (uint32_t round = 0; round < 400 && !(ended[0] && ended[1] && ended[2] && ended[3]); ++round)
        for (uint32_t t : {2u, 0u, 3u, 1u})
        {
            if (ended[t]) continue;
            const int32_t code = d.Pull(t, sizes[(round + t) % 5], &got[t]);
            ASSERT_TRUE(code == SND_C_PullData || code == SND_C_PullNearEnd || code == SND_C_PullEnd ||
                        code == SND_C_PullStarving)
                << code << sounddata::Dump();
            ended[t] = code == SND_C_PullEnd;
        }
    for (uint32_t t = 0; t < 4; ++t) EXPECT_EQ(s.tracks[t].bytes, got[t]) << "track " << t;
    EXPECT_TRUE(d.node->IsFinished());
}

TEST_F(MultiTrackStream, TrackBindingsAndAnUnboundConsumer)
{
    Demux d(contentkit::MultiTrackStreamData(Stream({3000, 3000, 3000})), 3);
    int stranger = 0;
    EXPECT_FALSE(d.node->AssociateTrack(nullptr, 0)) << "no key";
    EXPECT_FALSE(d.node->AssociateTrack(&stranger, 3)) << "no such track";
    EXPECT_FALSE(d.node->AssociateTrack(&stranger, 1)) << "taken";
    EXPECT_EQ(-1, d.node->FindTrack(&stranger));
    EXPECT_EQ(2, d.node->FindTrack(&d.keys[2]));
    std::vector<int16_t> buffer(64);
    SndRequest request = {100, buffer.data()};
    uint32_t out = 7;
    EXPECT_EQ(SND_C_PullError, d.node->GetData(&request, &out, &stranger));
    EXPECT_EQ(0u, out);
    EXPECT_TRUE(sounddata::Reported("Problem associating tracks!")) << sounddata::Dump();
    d.node->DissociateTrack(&d.keys[1]);
    EXPECT_TRUE(d.node->AssociateTrack(&stranger, 1));
    std::string got;
    EXPECT_EQ(SND_C_PullData, d.Pull(0, 100, &got));
    EXPECT_FALSE(d.node->SetTrackCount(1));
    EXPECT_EQ(nullptr, [] {
        TMultiTrack* none = nullptr;
        EXPECT_EQ(-1, TMultiTrack_Create(&none, 0));
        return none;
    }());
}

TEST_F(MultiTrackStream, DamagedChunksAndEndsAreReported)
{
    struct Case
    {
        const char* name;
        uint32_t lastId;       // 0: the chunk count (5)
        uint32_t pokeChunk;    // 0: none; else a track size of this chunk made huge
        const char* report;
        int32_t endCode;       // what track 0 finally answers
    } const cases[] = {
        {"track size beyond its chunk", 0, 3, "MultiTrack 0xd0c601: chunk 3 holds more track bytes", SND_C_PullError},
        {"stream ends before the last id", 9, 0,
         "Incoherency found with Last Chunk ID when getting C_END_OF_STREAM from source", SND_C_PullEnd},
        {"last id before the stream's end", 3, 0, "Problem found with stream source, C_END_OF_STREAM never returned!!",
         SND_C_PullEnd},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        sounddata::Reports().clear();
        contentkit::MultiTrackStream s = Stream({5000, 5000});
        s.lastId = c.lastId;
        std::string data = contentkit::MultiTrackStreamData(s);
        const uint32_t chunkSize = contentkit::PeekU32(data, 20), table = contentkit::PeekU32(data, 28);
        if (c.pokeChunk) contentkit::PokeU32(&data, 32 + table + (c.pokeChunk - 1) * chunkSize + 16, 50000);
        Demux d(data, 2);
        std::string got;
        int32_t code = SND_C_PullData;
        for (int i = 0; i < 20 && (code == SND_C_PullData || code == SND_C_PullNearEnd); ++i)
        {
            code = d.Pull(0, 1000, &got);
            d.Pull(1, 1000, nullptr);  // track 1 keeps up, so the ring has room
        }
        EXPECT_EQ(c.endCode, code);
        EXPECT_TRUE(sounddata::ReportedPart(c.report)) << sounddata::Dump();
        if (c.endCode == SND_C_PullEnd)
        {
            const size_t expected = c.lastId == 3 ? 3000 : 5000;
            EXPECT_EQ(s.tracks[0].bytes.substr(0, expected), got) << "the data there is";
        }
    }
}

// ---------------------------------------------------------------- player

constexpr uint32_t kRes = 0x60, kLoopingRes = 0x62, kEvent = 0x00D0C602, kChannel = 0x91;
constexpr uint32_t kThemeRes = 0x63, kTheme = 0x64;  // a 4 s MultiTrack and a theme of it
constexpr uint32_t kThemeEvent = 0x00D0C603;         // plays the theme
constexpr double kHertz[3] = {440.0, 1000.0, 2500.0};
const SndFormat kOutput = {1, 16, 2, 44100};

std::string Tone(double hertz, uint32_t rate, double seconds)
{
    std::string bytes;
    const uint32_t frames = uint32_t(seconds * rate);
    for (uint32_t f = 0; f < frames; ++f)
    {
        const auto v = int16_t(8000.0 * std::sin(2.0 * M_PI * hertz * f / rate));
        bytes.push_back(char(v & 0xFF));
        bytes.push_back(char((v >> 8) & 0xFF));
    }
    return bytes;
}

// Amplitude in dB (full scale 32768) of one frequency in the left channel.
double ToneDb(const std::vector<int16_t>& stereo, double hertz)
{
    const size_t frames = stereo.size() / 2;
    double re = 0, im = 0;
    for (size_t f = 0; f < frames; ++f)
    {
        const double a = 2.0 * M_PI * hertz * double(f) / 44100.0;
        re += stereo[2 * f] * std::cos(a);
        im += stereo[2 * f] * std::sin(a);
    }
    const double amplitude = 2.0 * std::sqrt(re * re + im * im) / double(frames);
    return 20.0 * std::log10(amplitude / 32768.0 + 1e-12);
}

class MultiTrackPlayer : public sounddata::SoundRoad
{
protected:
    void SetUp() override
    {
        sounddata::Reports().clear();
        WriteData();
        if (!StartSound()) KOO_SKIP_OR_FAIL_IN_CI() << "the loopback extension is missing";
        ASSERT_TRUE(LoadBankSetAndWait("0x00d00001")) << sounddata::Dump();
        m_pRes = SND_fn_pstGetResFromEdIdSnd(kRes);
        ASSERT_TRUE(m_pRes && IsResourceLoaded(m_pRes)) << sounddata::Dump();
    }
    void TearDown() override
    {
        SND_SetErrorHook(nullptr);
        sounddata::SoundRoad::TearDown();
    }

    void WriteData()
    {
        // Track 0 at half the rate: the mix runs at the highest, 44.1 kHz.
        contentkit::MultiTrackStream s;
        s.nominal = 8820;
        for (uint32_t i = 0; i < 3; ++i)
        {
            contentkit::MultiTrackTrack t;
            t.rate = i == 0 ? 22050 : 44100;
            t.chunkBytes = i == 0 ? 4410 : 8820;
            t.volume = -3 * 65536;
            t.bytes = Tone(kHertz[i], t.rate, 2.0);
            s.tracks.push_back(t);
        }
        m_Stream = contentkit::MultiTrackStreamData(s);
        contentkit::MultiTrackResource r;
        r.editorId = kRes;
        r.tracks = 3;
        r.tableOffset = 8;  // after some other extra data
        r.channel = kChannel;
        r.fileName = "music.mtt";
        r.dataBytes = uint32_t(m_Stream.size());
        contentkit::SoundBank bank;
        bank.extra = std::string(8, '\0') + contentkit::MultiTrackDescriptors(s);
        contentkit::MultiTrackResource looping = r;
        looping.editorId = kLoopingRes;
        looping.loops = true;
        // The theme's part: the same tones for 4 s, all at 44.1 kHz.
        contentkit::MultiTrackStream long4 = s;
        for (uint32_t i = 0; i < 3; ++i)
        {
            long4.tracks[i].rate = 44100;
            long4.tracks[i].chunkBytes = 8820;
            long4.tracks[i].bytes = Tone(kHertz[i], 44100, 4.0);
            long4.tracks[i].frames = 4 * 44100;
        }
        m_ThemeStream = contentkit::MultiTrackStreamData(long4);
        contentkit::MultiTrackResource part = r;
        part.editorId = kThemeRes;
        part.tableOffset = uint32_t(bank.extra.size());
        part.fileName = "theme.mtt";
        part.dataBytes = uint32_t(m_ThemeStream.size());
        bank.extra += contentkit::MultiTrackDescriptors(long4);
        bank.resources = {contentkit::MultiTrackRecord(r), contentkit::MultiTrackRecord(looping),
                          contentkit::MultiTrackRecord(part)};
        // Aligned switch; tracks 0 and 2 fade out over fade 2 (2 s) before
        // a change and back in over fade 1 (1 s) after it.
        contentkit::SoundTheme theme;
        theme.editorId = kTheme;
        theme.parts = {{2, false, false, 1}};
        theme.mode = 3;
        theme.trackMask = 0b0101;
        theme.fade1 = 1 << 16;
        theme.fade2 = 2 << 16;
        bank.resources.push_back(contentkit::ThemeRecord(theme, &bank.extra));
        bank.events = {contentkit::SoundPlayEvent(kEvent, 0, false), contentkit::SoundPlayEvent(kThemeEvent, 3, false)};
        contentkit::SoundProject project;
        project.bankSets = {{"0x00d00001", {"start"}}};
        project.toc = {{"music.mtt", false}, {"theme.mtt", false}};
        project.channels = {{"music", kChannel}};
        std::filesystem::create_directories(m_Dir / "Sound");
        contentkit::SoundPack pack;
        pack.members["sound/gamesnd.sp0"] = contentkit::SoundProjectFile(project, &sounddata::TocKey);
        pack.members["sound/start.sb0"] = contentkit::SoundBankFile(bank);
        pack.members["sound/music.mtt"] = m_Stream;
        pack.members["sound/theme.mtt"] = m_ThemeStream;
        kootest::WriteFile(m_Dir / "Sound/Sound.FAT", pack.BuildTable());
        kootest::WriteFile(m_Dir / "Sound/Sound.BIG", pack.BuildData());
    }

    static SndPar Flat(SndReal pitch = SND_C_RealOne)
    {
        SndPar par = {};
        par.r_Pitch = pitch;
        par.ul_Pan = 64;
        par.ul_Flags = SND_C_SndParNotPositional;
        return par;
    }

    // frames of a player's output after the first 4096 (a stream may starve
    // while its file data comes in: the pull is asked again after a moment).
    static std::vector<int16_t> Play(PPlayer* player, uint32_t frames)
    {
        std::vector<int16_t> got;
        std::vector<int16_t> buffer(256 * 2);
        uint32_t skipped = 0;
        for (int attempt = 0; attempt < 20000 && got.size() < size_t(frames) * 2; ++attempt)
        {
            SndRequest request = {256, buffer.data()};
            uint32_t out = 0;
            const int32_t code = player->Output()->GetData(&request, &out, nullptr);
            EXPECT_TRUE(code != SND_C_PullError && code != SND_C_PullFinished) << code << sounddata::Dump();
            if (code == SND_C_PullError || code == SND_C_PullFinished) break;
            if (skipped < 4096)
                skipped += out;
            else
                got.insert(got.end(), buffer.begin(), buffer.begin() + out * 2);
            if (out < 256) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        got.resize(std::min(got.size(), size_t(frames) * 2));
        return got;
    }

    // seconds of the renderer's 10 ms ticks on the loopback, a moment
    // between them for the stream's file reads; the last 8192 frames.
    std::vector<int16_t> Render(double seconds)
    {
        std::vector<int16_t> all;
        std::vector<int16_t> piece(441 * 2);
        for (uint32_t done = 0; done < uint32_t(seconds * 44100); done += 441)
        {
            SynchroSound();
            RDSound3D_StreamToolBuffer(g_pRDSound3D);
            AUD_RenderLoopback(m_pDevice, piece.data(), 441);
            all.insert(all.end(), piece.begin(), piece.end());
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return std::vector<int16_t>(all.end() - 8192 * 2, all.end());
    }

    // seconds of renderer ticks as Render makes them, each followed by the
    // calls the tick queued, every frame kept.
    void Record(double seconds, std::vector<int16_t>* all)
    {
        std::vector<int16_t> piece(441 * 2);
        for (uint32_t done = 0; done < uint32_t(seconds * 44100); done += 441)
        {
            SynchroSound();
            RDSound3D_StreamToolBuffer(g_pRDSound3D);
            SndManager_RunQueuedCalls();
            AUD_RenderLoopback(m_pDevice, piece.data(), 441);
            all->insert(all->end(), piece.begin(), piece.end());
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    std::string m_Stream, m_ThemeStream;
    SND_tdst_BinRes* m_pRes = nullptr;
};

TEST_F(MultiTrackPlayer, TheResourceDescribesItsTracksAndStream)
{
    EXPECT_EQ(SND_C_ResMultiTrack, m_pRes->ul_Type);
    EXPECT_EQ(3u, m_pRes->ul_TrackCount);
    EXPECT_EQ(kChannel, m_pRes->ul_MttChannel);
    EXPECT_EQ(1, IsResourceStreamed(m_pRes));
    EXPECT_EQ(1, GetResourceChannelCount(m_pRes));
    EXPECT_EQ(22050u, SND_MultiTrackDesc(m_pRes, 0).ul_Rate);
    EXPECT_EQ(SndReal(-3 * 65536), SND_MultiTrackDesc(m_pRes, 2).r_Volume);
    EXPECT_STREQ("music.mtt", m_pRes->sz_FileName);
}

// Every track's tone is in the mix at the same level (track 0 resampled from
// 22,050 Hz); a channel level of -96 dB stored for track 2 keeps it silent
// in the next player while the others play as before.
TEST_F(MultiTrackPlayer, TracksMixAndAChannelLevelSilencesOneTrack)
{
    const SndPar par = Flat();
    const SND_tdst_SourceDescriptor descriptor = SND_ResourceDescriptor(m_pRes);
    PPlayer* raw = nullptr;
    ASSERT_EQ(0, SND_CreatePlayer(&raw, &descriptor, &kOutput, m_pRes, &par)) << sounddata::Dump();
    std::unique_ptr<PPlayer> all(raw);
    const std::vector<int16_t> mixed = Play(all.get(), 22050);
    ASSERT_EQ(size_t(22050 * 2), mixed.size());
    double level[3];
    for (int i = 0; i < 3; ++i) level[i] = ToneDb(mixed, kHertz[i]);
    for (int i = 0; i < 3; ++i) EXPECT_GT(level[i], -30.0) << kHertz[i];
    EXPECT_NEAR(level[0], level[1], 1.0) << "the resampled track as loud as the others";
    EXPECT_NEAR(level[1], level[2], 0.5);
    EXPECT_LT(ToneDb(mixed, 1700.0), level[1] - 40.0) << "nothing between the tones";

    SetMttChannelValueTool(-96 * 65536, 0, 0, 2, kChannel);
    raw = nullptr;
    ASSERT_EQ(0, SND_CreatePlayer(&raw, &descriptor, &kOutput, m_pRes, &par));
    std::unique_ptr<PPlayer> muted(raw);
    const std::vector<int16_t> out = Play(muted.get(), 22050);
    EXPECT_NEAR(level[0], ToneDb(out, kHertz[0]), 0.3);
    EXPECT_NEAR(level[1], ToneDb(out, kHertz[1]), 0.3);
    EXPECT_LT(ToneDb(out, kHertz[2]), level[2] - 60.0) << "track 2 silent";
}

// Played by its event through the sound manager: the mix reaches the
// loopback, and a channel fade sent to the playing voice takes track 0 out.
TEST_F(MultiTrackPlayer, TheEventsVoiceReachesTheOutputAndFollowsItsChannel)
{
    SND_SetErrorHook(&sounddata::Collect);
    ASSERT_GT(SND_PlayEventByEditorId(m_pSource, 0, kEvent, 0), 0) << sounddata::Dump();
    SynchroSound();
    std::vector<int16_t> out = Render(1.0);
    double level[3];
    for (int i = 0; i < 3; ++i) level[i] = ToneDb(out, kHertz[i]);
    for (int i = 0; i < 3; ++i) EXPECT_GT(level[i], -40.0) << kHertz[i] << sounddata::Dump();

    SetMttChannelValueTool(-96 * 65536, 0, 0, 0, kChannel);
    SetMttChannelValueTool(-96 * 65536, 0, 0, 1, kChannel + 1);  // another channel: no effect
    SynchroSound();
    out = Render(0.5);
    EXPECT_LT(ToneDb(out, kHertz[0]), level[0] - 50.0);
    EXPECT_NEAR(level[1], ToneDb(out, kHertz[1]), 1.0);
    EXPECT_NEAR(level[2], ToneDb(out, kHertz[2]), 1.0);
}

// A looping MultiTrack plays its 2 s stream again at once: the frames after
// the end repeat those of the start, every track's tone in them.
TEST_F(MultiTrackPlayer, ALoopingMultiTrackStartsItsStreamAgain)
{
    SND_tdst_BinRes* res = SND_fn_pstGetResFromEdIdSnd(kLoopingRes);
    ASSERT_TRUE(res && IsResourceLoaded(res)) << sounddata::Dump();
    const SndPar par = Flat();
    PStreamSample* looping = nullptr;
    ASSERT_EQ(0, PStreamSample_Create(&looping, res, &kOutput, &par)) << sounddata::Dump();
    std::unique_ptr<PPlayer> player(looping);
    const std::vector<int16_t> out = Play(player.get(), 2 * 44100 + 16384);  // from frame 4096
    ASSERT_EQ(size_t(2 * 44100 + 16384) * 2, out.size());
    EXPECT_EQ(2u, looping->ul_Loops) << "the stream begun twice";
    const size_t again = size_t(2 * 44100 - 4096) * 2;  // the second pass's frame 0
    const std::vector<int16_t> start(out.begin(), out.begin() + 8192 * 2);
    const std::vector<int16_t> repeat(out.begin() + again + 8192, out.begin() + again + 8192 + 8192 * 2);
    for (int i = 0; i < 3; ++i) EXPECT_GT(ToneDb(repeat, kHertz[i]), -30.0) << kHertz[i];
    EXPECT_NEAR(ToneDb(start, kHertz[1]), ToneDb(repeat, kHertz[1]), 0.5);
}

TEST_F(MultiTrackPlayer, PitchAboveOneIsReportedAndClamped)
{
    SND_SetErrorHook(&sounddata::Collect);
    const SndPar par = Flat(SND_RealFromFloat(1.5));
    const SND_tdst_SourceDescriptor descriptor = SND_ResourceDescriptor(m_pRes);
    PPlayer* raw = nullptr;
    ASSERT_EQ(0, SND_CreatePlayer(&raw, &descriptor, &kOutput, m_pRes, &par));
    std::unique_ptr<PPlayer> player(raw);
    EXPECT_TRUE(sounddata::Reported(
        "Pitch factor cannot be greater than 1.0 for MultiTrack resources.\nPitch ratio will be clamp to 1.0)"))
        << sounddata::Dump();
    const std::vector<int16_t> out = Play(player.get(), 22050);
    EXPECT_GT(ToneDb(out, kHertz[1]), -30.0) << "1000 Hz stays 1000 Hz";
    EXPECT_LT(ToneDb(out, kHertz[1] * 1.5), -60.0);
}

// A MultiTrack theme played again 3.5 s before its part ends defers the
// fade of its masked tracks (0 and 2) until fade 2's 2 s before the end,
// then fades them out over what is left; the new playlist's part follows
// without a gap in the same player, the unmasked track at its level at
// once, the masked ones coming back over fade 1's second.
TEST_F(MultiTrackPlayer, AThemeChangeFadesItsMaskedTracksAroundThePartBoundary)
{
    SND_SetErrorHook(&sounddata::Collect);
    SND_tdst_BinRes* theme = SND_fn_pstGetResFromEdIdSnd(kTheme);
    ASSERT_TRUE(theme && IsResourceLoaded(theme)) << sounddata::Dump();
    const SndPar par = Flat();
    ASSERT_NE(SND_C_NoPlayHandle, PlayResource(theme, -1, &par, nullptr, nullptr)) << sounddata::Dump();
    std::vector<int16_t> out;
    Record(0.5, &out);
    ASSERT_NE(SND_C_NoPlayHandle, PlayResource(theme, -1, &par, nullptr, nullptr)) << sounddata::Dump();
    Record(5.5, &out);
    // The output starts once the first pull reached it (the ring's lead).
    size_t start = 0;
    while (start < out.size() / 2 && std::abs(out[2 * start]) < 100) ++start;
    ASSERT_LT(start, size_t(44100 / 2)) << "the theme sounds";
    auto window = [&](double from) {
        const size_t f = start + size_t(from * 44100);
        return std::vector<int16_t>(out.begin() + long(2 * f), out.begin() + long(2 * (f + 4096)));
    };
    double level[3];
    const std::vector<int16_t> first = window(0.3);
    for (int i = 0; i < 3; ++i) level[i] = ToneDb(first, kHertz[i]);
    for (int i = 0; i < 3; ++i) EXPECT_GT(level[i], -40.0) << kHertz[i];
    struct Expect
    {
        double at;            // s from the start of the first part
        double masked, other; // dB under the first part's levels: at least (masked), at most (other)
        bool maskedFull;      // the masked tracks at their level too
    } const expected[] = {
        {1.80, 0.0, 1.0, true},    // deferred: nothing fades 1.7 s after the request
        {3.50, 12.0, 1.0, false},  // fading over the last 2 s
        {4.15, 8.0, 1.0, false},   // the new part: the unmasked track at once
        {5.40, 0.0, 1.0, true},    // after fade 1 every track back
    };
    for (const Expect& e : expected)
    {
        SCOPED_TRACE(e.at);
        const std::vector<int16_t> w = window(e.at);
        EXPECT_NEAR(level[1], ToneDb(w, kHertz[1]), e.other);
        for (int i : {0, 2})
        {
            if (e.maskedFull)
                EXPECT_NEAR(level[i], ToneDb(w, kHertz[i]), 1.0) << kHertz[i];
            else
                EXPECT_LT(ToneDb(w, kHertz[i]), level[i] - e.masked) << kHertz[i];
        }
    }
    // No gap: the unmasked tone never stops around the change.
    for (double at = 3.8; at < 4.4; at += 0.02)
    {
        const size_t f = start + size_t(at * 44100);
        int16_t peak = 0;
        for (size_t k = f; k < f + 441; ++k) peak = std::max<int16_t>(peak, int16_t(std::abs(out[2 * k])));
        EXPECT_GT(peak, 500) << "at " << at << " s";
    }
}

// A looping theme of one streamed MultiTrack part, played by its event
// (no object, the music's category), plays that part again and again: every
// track sounds through the second and third passes, the instance lives on.
TEST_F(MultiTrackPlayer, ALoopingThemeRepeatsItsStreamedPart)
{
    SND_SetErrorHook(&sounddata::Collect);
    const int32_t instance = SND_PlayEventByEditorId(nullptr, 0, kThemeEvent, 0);
    ASSERT_GT(instance, 0) << sounddata::Dump();
    std::vector<int16_t> out;
    Record(10.0, &out);
    EXPECT_TRUE(SND_IsPlaying(instance));
    size_t start = 0;
    while (start < out.size() / 2 && std::abs(out[2 * start]) < 100) ++start;
    ASSERT_LT(start, size_t(44100 / 2)) << "the theme sounds";
    for (double at : {1.0, 5.0, 9.0})
    {
        const size_t f = start + size_t(at * 44100);
        ASSERT_LE(2 * (f + 4096), out.size());
        const std::vector<int16_t> w(out.begin() + long(2 * f), out.begin() + long(2 * (f + 4096)));
        for (double hertz : kHertz) EXPECT_GT(ToneDb(w, hertz), -40.0) << hertz << " Hz at " << at << " s";
    }
    EXPECT_FALSE(sounddata::ReportedPart("MultiTrack")) << sounddata::Dump();
    EXPECT_FALSE(sounddata::ReportedPart("C_END_OF_STREAM")) << sounddata::Dump();
}

// Records whose track count or table is unusable make no resource.
TEST_F(MultiTrackPlayer, UnusableRecordsMakeNoResource)
{
    SND_SetErrorHook(&sounddata::Collect);
    const std::string extra(60, '\0');
    struct Case
    {
        const char* name;
        uint32_t tracks, tableOffset;
    } const cases[] = {{"one track", 1, 0}, {"nine tracks", 9, 0}, {"table beyond the extra data", 3, 8}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        sounddata::Reports().clear();
        contentkit::MultiTrackResource r;
        r.editorId = 0x61;
        r.tracks = c.tracks;
        r.tableOffset = c.tableOffset;
        const std::string record = contentkit::MultiTrackRecord(r);
        SND_tdst_BinRes res = {};
        EXPECT_FALSE(CreateResourceAndWait(reinterpret_cast<const uint8_t*>(record.data()), &res, nullptr, 0,
                                           reinterpret_cast<const uint8_t*>(extra.data()), uint32_t(extra.size())));
        EXPECT_TRUE(sounddata::ReportedPart("MultiTrack 0x61:")) << sounddata::Dump();
    }
}
}  // namespace
