// Decoder nodes: PCM, IMA-ADPCM and the engine's ADPCM, fed by memory
// sources and by a source that starves, with data written by the kit.

#include "SoundDataFixture.h"
#include "contentkit/sound/AdpcmWriter.h"
#include "sound/SNDadpcm.h"
#include "sound/SNDdecoder.h"
#include "sound/SNDresource.h"
#include "sound/SNDsource.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
using sounddata::Reports;

// Raw bytes at most `limit` a pull; a limited pull answers 6.
class Trickle : public SndNode
{
public:
    // Kind 2 marks the output as raw bytes, which the decoders need in order to connect; they
    // refuse kind 1, PCM.
    Trickle(std::string bytes, uint32_t limit) : m_Bytes(std::move(bytes)), m_ulLimit(limit) { m_stFormat.ul_Kind = 2; }
    // Copies the smallest of the request, the bytes left and the limit. With a limit of 13, a
    // request for 20 bytes with 40 left gets 13 and the starving answer, while a request for
    // exactly 13 gets the plain data answer.
    int32_t GetData(SndRequest* request, uint32_t* out, void*) override
    {
        const uint32_t left = uint32_t(m_Bytes.size()) - m_ulAt;
        uint32_t n = std::min({request->ul_Count, left, m_ulLimit});
        std::memcpy(request->p_Buffer, m_Bytes.data() + m_ulAt, n);
        m_ulAt += n;
        *out = n;
        // The end is tested before the short count, since the last pull is often short too and
        // would otherwise be taken for starving. It is answered together with the last bytes, and
        // again with zero bytes on later pulls.
        if (m_ulAt == m_Bytes.size()) return SND_C_PullEnd;
        return n < request->ul_Count ? SND_C_PullStarving : SND_C_PullData;
    }

private:
    std::string m_Bytes;
    uint32_t m_ulAt = 0, m_ulLimit;
};

// Samples are interleaved. Channel c plays (c + 1) times the base frequency, so swapped or mixed
// channels show up in a comparison, and the peak of 12000 stays well inside 16 bits.
std::vector<int16_t> Tone(uint32_t frames, uint32_t channels, double hz, uint32_t rate = 44100)
{
    std::vector<int16_t> out;
    for (uint32_t f = 0; f < frames; ++f)
        for (uint32_t c = 0; c < channels; ++c)
            out.push_back(int16_t(std::lround(12000.0 * std::sin(2.0 * M_PI * hz * (c + 1) * f / rate))));
    return out;
}

// Ratio of signal energy to error energy in decibels: 20 dB means the error holds a hundredth of
// the energy. Missing decoded samples count as zero, so a short decode lowers the result; extra
// ones are ignored, which is why callers check the length separately.
double SnrDb(const std::vector<int16_t>& reference, const std::vector<int16_t>& decoded)
{
    double signal = 0, noise = 0;
    for (size_t i = 0; i < reference.size(); ++i)
    {
        signal += double(reference[i]) * reference[i];
        const double e = double(reference[i]) - (i < decoded.size() ? decoded[i] : 0);
        noise += e * e;
    }
    // The tiny floor avoids a division by zero when both signals are identical.
    return 10.0 * std::log10(signal / (noise > 0 ? noise : 1e-9));
}

// A decoder of type over a memory source holding bytes.
struct Chain
{
    // The descriptor points into m_Data and the decoder is given the address of res, so a Chain
    // has to stay where it was built. Tests set the editor id in res after construction and still
    // find it in the reports.
    Chain(const std::string& bytes, uint32_t type, uint16_t channels, uint32_t rate = 44100) : m_Data(bytes)
    {
        const SND_tdst_SourceDescriptor d = {0, reinterpret_cast<const uint8_t*>(m_Data.data()), nullptr, 0, 0,
                                             uint32_t(m_Data.size()), 0};
        SSource* s = nullptr;
        EXPECT_EQ(0, SND_CreateSource(&s, &d, &res));
        source.reset(s);
        const SndFormat format = {1, 16, channels, rate};
        TDecoder* node = nullptr;
        // A refused type or format leaves decoder null. Pull and All use it unchecked, so a test
        // that may meet a refusal has to look at it first.
        if (Create_TDecoder(&node, &format, type, &res) == 0) decoder.reset(node);
        if (decoder) { EXPECT_EQ(0, decoder->Connect(source.get())); }
    }
    // Pulls count frames; appends them.
    int32_t Pull(uint32_t count, std::vector<int16_t>* into, uint32_t* got = nullptr)
    {
        const uint32_t channels = decoder->Format().uw_Channels;
        std::vector<int16_t> buffer(size_t(count + 1) * channels);
        SndRequest request = {count, buffer.data()};
        uint32_t out = 0;
        const int32_t code = decoder->GetData(&request, &out, nullptr);
        // The node counts frames, not samples, hence the factor of channels. Only what was
        // delivered is appended, even when the code reports an error.
        if (into) into->insert(into->end(), buffer.begin(), buffer.begin() + out * channels);
        if (got) *got = out;
        return code;
    }
    // Pulls until a code other than 0, 5 or 6 comes back, 6 being the starving answer, and keeps
    // that code in last. Frames delivered together with the final code are included, because Pull
    // appends them before the loop looks at the code.
    std::vector<int16_t> All(uint32_t step = 1000)
    {
        std::vector<int16_t> out;
        int32_t code = 0;
        // The round limit stops a node that keeps starving or never reports its end, so a fault
        // there fails the test and does not hang it.
        for (int i = 0; i < 100000 && (code == 0 || code == 5 || code == 6); ++i) code = Pull(step, &out);
        last = code;
        return out;
    }

    // Members are destroyed in reverse order, so the decoder goes first, then its source, then the
    // resource and the bytes they refer to. Keep this order when adding members.
    std::string m_Data;
    SND_tdst_BinRes res = {};
    std::unique_ptr<SSource> source;
    std::unique_ptr<TDecoder> decoder;
    int32_t last = 0;
};

class Decoders : public sounddata::Reporting
{
};
}  // namespace

TEST_F(Decoders, TheTypeChoosesTheNode)
{
    const SndFormat format = {1, 16, 2, 44100};
    TDecoder* node = nullptr;
    EXPECT_EQ(-1, Create_TDecoder(&node, &format, 4, nullptr));
    EXPECT_EQ(nullptr, node);
    EXPECT_TRUE(Reports().empty()) << "type 4 makes nothing, silently";
    EXPECT_EQ(-1, Create_TDecoder(&node, &format, 9, nullptr));
    EXPECT_TRUE(sounddata::Reported("Create_TDecoder : Invalid decoder type"));
    const SndFormat eight = {1, 8, 2, 44100};
    EXPECT_EQ(-1, Create_TDecoder(&node, &eight, 1, nullptr)) << "16 bits only";
    struct Case
    {
        // For 16-bit stereo, type 1 wants 17640 frames of 4 bytes, 70560 in all. Type 3 packs a
        // frame into one byte, a quarter of that, and asks for one byte more: 17641.
        uint32_t type, bytes;
    } cases[] = {{1, 17640 * 4}, {2, 1153}, {3, 17640 * 4 / 4 + 1}};
    for (const Case& c : cases)
    {
        ASSERT_EQ(0, Create_TDecoder(&node, &format, c.type, nullptr)) << c.type;
        std::unique_ptr<TDecoder> owned(node);
        EXPECT_EQ(c.bytes, owned->InputBytesPerBuffer()) << c.type;
        const SndFormat pcm = {1, 16, 2, 44100};
        EXPECT_FALSE(owned->IsFormatCompatible(&pcm)) << "decoders take raw bytes only";
    }
}

TEST_F(Decoders, PcmPassesFramesAndSeeksThroughItsSource)
{
    const std::vector<int16_t> samples = Tone(3000, 2, 440);
    std::string bytes(reinterpret_cast<const char*>(samples.data()), samples.size() * 2);
    Chain chain(bytes, 1, 2);
    ASSERT_TRUE(chain.decoder);
    // Steps of 700 do not divide 3000 frames, so the last pull delivers 200 and the end arrives
    // with a partly filled buffer.
    EXPECT_EQ(samples, chain.All(700));
    EXPECT_EQ(SND_C_PullEnd, chain.last);
    // The time is rounded up so that it converts back to the wanted frame: 2000 frames are 2972.15
    // units of 1/65536 second. 2972 would lead to frame 1999, 2973 leads to 2000. GetPosition then
    // gives the rounded-down 2972, worked out from the frame reached and not from the time asked
    // for.
    chain.decoder->SetPosition(SndReal(((uint64_t(2000) << 16) + 44099) / 44100));
    EXPECT_EQ(SndReal((uint64_t(2000) << 16) / 44100), chain.decoder->GetPosition());
    std::vector<int16_t> tail;
    chain.Pull(5, &tail);
    EXPECT_EQ(std::vector<int16_t>(samples.begin() + 4000, samples.begin() + 4010), tail) << "frame 2000";
}

TEST_F(Decoders, ImaStepsFollowTheStepAndIndexTables)
{
    SND_tdst_ImaState state = {0, 0};
    // Code 7 moves by 15/8 of the step: 7 * 15 / 8 is 13 after one truncation, whereas adding
    // separately shifted parts would give 11. The index rises by 8 to a step of 16, so code 0 then
    // adds 16 / 8 = 2, giving 15, and lowers the index by one.
    EXPECT_EQ(13, SND_ImaDecode(&state, 0x7));
    EXPECT_EQ(8, state.w_Index);
    EXPECT_EQ(15, SND_ImaDecode(&state, 0x0));
    EXPECT_EQ(7, state.w_Index);
    // 88 is the last index of the step table, so a code that raises the index has to leave it
    // there.
    SND_tdst_ImaState top = {32760, 88};
    EXPECT_EQ(32767, SND_ImaDecode(&top, 0x7)) << "clamped";
    EXPECT_EQ(88, top.w_Index);
    SND_tdst_ImaState bottom = {-32760, 0};
    // The high bit of the code is the sign: -32760 - 13 would be -32773, below the 16-bit range.
    EXPECT_EQ(-32768, SND_ImaDecode(&bottom, 0xF));
}

// The half-byte order of the codes, read through the node from a file made
// by hand: from predictor 0 and index 0, code 7 gives 13 and code 0 then
// gives 15 (0 first gives 0, and 7 after it 13). A mono byte holds two
// samples, the high half first; a stereo byte one frame, the high half for
// the left channel.
TEST_F(Decoders, ImaCodeBytesAreReadHighHalfFirst)
{
    struct Case
    {
        uint16_t channels;
        uint8_t code;
        std::vector<int16_t> decoded;  // after the raw frames
    } const cases[] = {
        {1, 0x70, {13, 15}},
        {1, 0x07, {0, 13}},
        {2, 0x70, {13, 0}},
        {2, 0x07, {0, 13}},
    };
    for (const Case& c : cases)
    {
        // A header of 28 zero bytes except at offsets 0 and 12, the latter being 1 for stereo and
        // 0 for mono. The zeros also supply the starting predictor and index.
        std::string bytes(28, '\0');
        bytes[0] = 5;
        bytes[12] = c.channels == 2 ? 1 : 0;
        // Ten raw frames of 16-bit samples, low byte first. Their values from 100 up differ
        // clearly from the decoded ones, which start from the header's predictor and not from the
        // last raw sample: 13 is expected, not 122.
        for (uint32_t i = 0; i < 10u * c.channels; ++i) bytes += std::string{char(100 + i), '\0'};
        bytes += char(c.code);
        Chain chain(bytes, 3, c.channels);
        // With three frames a pull, the fourth pull begins on the last raw frame and goes on into
        // the coded part, so the change between them is covered as well.
        const std::vector<int16_t> got = chain.All(3);
        // Either layout yields two samples from the single code byte: two mono frames or one
        // stereo frame.
        ASSERT_EQ(size_t(10 * c.channels) + 2, got.size()) << int(c.code);
        EXPECT_EQ(100, got[0]);
        EXPECT_EQ(c.decoded, std::vector<int16_t>(got.end() - 2, got.end()))
            << c.channels << " channels, byte 0x" << std::hex << int(c.code);
    }
}

TEST_F(Decoders, ImaRefusesOldAndIncoherentHeaders)
{
    struct Case
    {
        uint32_t version;
        uint16_t dataChannels, nodeChannels;
        // Each row breaks one rule alone: an old version with matching channels, then a current
        // version whose stereo data meets a mono node.
        const char* text;
    } cases[] = {{4, 1, 1, "TImaAdpcm: IMA-ADPCM version seems to be too old (res id 0x99)."},
                 {5, 2, 1, "TImaAdpcm: Incoherency in IMA-ADPCM resource header (res id 0x99)."}};
    for (const Case& c : cases)
    {
        Reports().clear();
        contentkit::ImaAdpcmSound sound;
        sound.samples = Tone(100, c.dataChannels, 300);
        sound.channels = c.dataChannels;
        sound.version = c.version;
        Chain chain(contentkit::ImaAdpcmData(sound), 3, c.nodeChannels);
        // The id can still be set here because the header is read and judged on the first pull,
        // not on connecting.
        chain.res.ul_EditorId = 0x99;
        std::vector<int16_t> got;
        EXPECT_EQ(SND_C_PullError, chain.Pull(50, &got));
        EXPECT_TRUE(got.empty());
        EXPECT_TRUE(sounddata::Reported(c.text)) << sounddata::Dump();
        // Once the data has failed or ended, the position reads as minus two and no longer as a
        // time.
        EXPECT_EQ(-2 * SND_C_RealOne, chain.decoder->GetPosition());
    }
}

TEST_F(Decoders, ImaMonoKeepsTheSecondSampleOfItsLastByteForTheNextPull)
{
    contentkit::ImaAdpcmSound sound;
    sound.samples = Tone(10 + 41, 1, 700);  // an odd coded part: the last sample is the final one
    // An odd step of 7 makes pulls stop in the middle of code bytes, so the reference itself
    // depends on the pending sample being kept.
    Chain whole(contentkit::ImaAdpcmData(sound), 3, 1);
    const std::vector<int16_t> reference = whole.All(7);
    ASSERT_EQ(51u, reference.size());
    // The final sample is stored as it is and not as a code, so it has to match exactly while the
    // coded ones are only close.
    EXPECT_EQ(sound.samples.back(), reference.back()) << "the final sample";
    EXPECT_GT(SnrDb(sound.samples, reference), 20.0);

    Chain chain(contentkit::ImaAdpcmData(sound), 3, 1);
    std::vector<int16_t> got;
    EXPECT_EQ(SND_C_PullData, chain.Pull(10, &got));
    const SndReal before = chain.source->GetPosByte();
    EXPECT_EQ(28 + 20, before) << "the header and the raw frames";
    EXPECT_EQ(SND_C_PullData, chain.Pull(15, &got));
    // Two samples share a byte, so 15 frames need 8 bytes and decode 16 samples. The extra one
    // waits in the node and serves the next pull without moving the source.
    EXPECT_EQ(before + 8, chain.source->GetPosByte()) << "15 frames read 8 code bytes";
    EXPECT_EQ(SND_C_PullData, chain.Pull(1, &got));
    EXPECT_EQ(before + 8, chain.source->GetPosByte()) << "the 16th was pending";
    EXPECT_EQ(std::vector<int16_t>(reference.begin(), reference.begin() + 26), got);
}

TEST_F(Decoders, ImaEndWithoutRoomForTheFinalSampleEndsOnTheNextPull)
{
    contentkit::ImaAdpcmSound sound;
    sound.samples = Tone(10 + 5, 1, 700);  // four coded samples and the final one
    Chain chain(contentkit::ImaAdpcmData(sound), 3, 1);
    std::vector<int16_t> got;
    uint32_t out = 0;
    // Ten raw and four coded frames fill the request completely. The node has to answer plain data
    // here, since announcing the end would make the caller stop and lose the last frame.
    EXPECT_EQ(SND_C_PullData, chain.Pull(14, &got, &out)) << "no room for the final sample";
    EXPECT_EQ(14u, out);
    EXPECT_EQ(SND_C_PullEnd, chain.Pull(4, &got, &out));
    EXPECT_EQ(1u, out);
    EXPECT_EQ(sound.samples.back(), got.back());
    EXPECT_EQ(-2 * SND_C_RealOne, chain.decoder->GetPosition());
}

TEST_F(Decoders, AStarvingSourceLosesNoPlace)
{
    contentkit::ImaAdpcmSound ima;
    ima.samples = Tone(3000, 2, 500);
    ima.channels = 2;
    contentkit::AdpcmSound adpcm;
    adpcm.samples = Tone(3000, 2, 500);
    adpcm.channels = 2;
    struct Case
    {
        std::string bytes;
        uint32_t type;
    } cases[] = {{contentkit::ImaAdpcmData(ima), 3}, {contentkit::AdpcmData(adpcm), 2}};
    for (const Case& c : cases)
    {
        Chain whole(c.bytes, c.type, 2);
        const std::vector<int16_t> reference = whole.All(512);
        Chain starved(c.bytes, c.type, 2);
        // 13 bytes divide neither the 28-byte IMA header nor the 48-byte ADPCM one, so pulls break
        // off inside headers as well as inside the coded data.
        Trickle trickle(c.bytes, 13);
        // The constructor has already connected the memory source, which has to be released before
        // the trickling one can take its place.
        starved.decoder->Disconnect(nullptr);
        ASSERT_EQ(0, starved.decoder->Connect(&trickle));
        // Equality with the unstarved decode shows that no byte is lost, read twice or decoded
        // from a half-filled input.
        EXPECT_EQ(reference, starved.All(512)) << "type " << c.type;
        EXPECT_EQ(SND_C_PullEnd, starved.last);
    }
}

TEST_F(Decoders, AdpcmRoundTripsEveryLayout)
{
    struct Case
    {
        uint32_t channels, mode;
        // Least ratio in decibels. The 4-bit codes of mode 1 are coarser and have to reach 20, the
        // 6-bit codes of mode 3 reach 30.
        double snr;
    } cases[] = {{1, 1, 20}, {2, 1, 20}, {6, 1, 20}, {1, 3, 30}, {2, 0, 30}};
    for (const Case& c : cases)
    {
        contentkit::AdpcmSound sound;
        sound.samples = Tone(5000, c.channels, 1000);
        sound.channels = c.channels;
        sound.mode = c.mode;
        Chain chain(contentkit::AdpcmData(sound), 2, uint16_t(c.channels));
        ASSERT_TRUE(chain.decoder) << c.channels;
        const std::vector<int16_t> decoded = chain.All(999);
        EXPECT_EQ(SND_C_PullEnd, chain.last);
        // The length is measured against the frame count the kit gives for the file, not against
        // the 5000 frames put in.
        EXPECT_EQ(size_t(contentkit::AdpcmFrames(sound)) * c.channels, decoded.size());
        EXPECT_GT(SnrDb(sound.samples, decoded), c.snr) << c.channels << " channels, mode " << c.mode;
    }
}

TEST_F(Decoders, AdpcmSeeksToTheExactFrame)
{
    contentkit::AdpcmSound sound;
    sound.samples = Tone(20000, 2, 1000);
    sound.channels = 2;
    // Modes 1 and 3 with state records every 4 blocks, mode 0 without any
    // (a seek then decodes from the first block).
    for (uint32_t mode : {1u, 3u, 0u})
    {
        sound.mode = mode;
        sound.blocksPerRecord = mode == 0 ? 0 : 4;
        const std::string bytes = contentkit::AdpcmData(sound);
        Chain whole(bytes, 2, 2);
        const std::vector<int16_t> reference = whole.All();
        // After the first 300 frames, 0 and 100 are seeks backwards and the other two go forwards.
        // The last one still leaves over 6000 frames, so the pull of 400 cannot meet the end.
        for (uint32_t frame : {0u, 100u, 1000u, 13337u})
        {
            Chain chain(bytes, 2, 2);
            // Gives the decoder a used state first, so that anything the seek fails to reset shows
            // in the frames after it.
            chain.Pull(300, nullptr);
            chain.decoder->SetPosition(SndReal(((uint64_t(frame) << 16) + 44099) / 44100));
            std::vector<int16_t> got;
            EXPECT_EQ(SND_C_PullData, chain.Pull(400, &got));
            // The codes lose detail, so the seek is compared with a straight decode of the same
            // bytes and not with the original tone.
            EXPECT_EQ(std::vector<int16_t>(reference.begin() + frame * 2, reference.begin() + (frame + 400) * 2), got)
                << "mode " << mode << " frame " << frame;
            EXPECT_EQ(SndReal((uint64_t(frame + 400) << 16) / 44100), chain.decoder->GetPosition());
        }
    }
}

// A state record's word 2 is the first frame of the block after it: the
// kit writes the sample itself there, so the frames at record boundaries
// come out exact, and a record whose word 2 is changed by hand gives that
// value out as the frame.
TEST_F(Decoders, AdpcmStateRecordsGiveTheirBlocksFirstFrame)
{
    for (uint32_t mode : {1u, 3u})
    {
        contentkit::AdpcmSound sound;
        sound.samples = Tone(1024, 1, 1000);
        sound.mode = mode;
        // 1024 frames make 16 blocks of 64, and a record follows every fourth one, so blocks 4, 8
        // and 12 start from a record, at frames 256, 512 and 768.
        sound.blockFrames = 64;
        sound.blocksPerRecord = 4;
        std::string bytes = contentkit::AdpcmData(sound);
        Chain whole(bytes, 2, 1);
        const std::vector<int16_t> decoded = whole.All();
        ASSERT_EQ(1024u, decoded.size());
        for (uint32_t block = 4; block < 16; block += 4)
            EXPECT_EQ(sound.samples[block * 64], decoded[block * 64]) << "mode " << mode << ", block " << block;

        // The first record follows the lead-in, the header and four blocks.
        const size_t word2 = 8 + 48 + 4 * SND_AdpcmBlockBytes(64, mode == 1 ? 4 : 6) + 8;
        // Going through uint16_t leaves the upper half of the word zero: -12345 is stored as
        // 53191, and the decoder has to read the low 16 bits as signed.
        const uint32_t value = uint16_t(int16_t(-12345));
        for (size_t i = 0; i < 4; ++i) bytes[word2 + i] = char(value >> (8 * i));
        Chain patched(bytes, 2, 1);
        EXPECT_EQ(-12345, patched.All()[4 * 64]) << "mode " << mode;
    }
}

TEST_F(Decoders, AdpcmRefusesBadHeaders)
{
    struct Case
    {
        uint32_t channels, mode, joint, version;
        uint16_t node;
        // An old version answers finished where the other refusals answer error. The first row
        // also fixes the order of the checks: its node has one channel for three in the data, yet
        // the report is about the unsupported count.
        int32_t code;
        const char* text;
    } cases[] = {
        {3, 1, 0, 8, 1, SND_C_PullError, "Adpcm allows only sound files with 1, 2, 4 and 6 channels"},
        {6, 1, 1, 8, 6, SND_C_PullError, "Only adpcm 4 Bits Separate work with sounds having more than 2 channels"},
        {4, 3, 0, 8, 4, SND_C_PullError, "Only adpcm 4 Bits Separate work with sounds having more than 2 channels"},
        {2, 1, 0, 8, 1, SND_C_PullError, "ADPCM data of ResId 42: its channel count differs from the resource's."},
        {1, 1, 0, 7, 1, SND_C_PullFinished,
         "ADPCM file used by ResId 42 (file=unknown) is too old.\n\n Please recompress the original wave file with "
         "SoundEditor"},
    };
    for (const Case& c : cases)
    {
        Reports().clear();
        contentkit::AdpcmSound sound;
        sound.samples = Tone(300, c.channels, 800);
        sound.channels = c.channels;
        sound.mode = c.mode;
        sound.joint = c.joint;
        sound.version = c.version;
        sound.blockFrames = 96;
        Chain chain(contentkit::AdpcmData(sound), 2, c.node);
        // Reports print the id in hexadecimal, so 0x42 appears as 42.
        chain.res.ul_EditorId = 0x42;
        EXPECT_EQ(c.code, chain.Pull(100, nullptr)) << c.text;
        EXPECT_TRUE(sounddata::Reported(c.text)) << sounddata::Dump();
    }
}

// Header fields the decoder cannot use end the data with a report naming
// the resource: block counts and sizes, the last block's count, a code size
// other than the mode's.
TEST_F(Decoders, AdpcmRefusesBlockAndCodeSizesItCannotUse)
{
    // Byte offsets from the start of the data, so they include the 8-byte lead-in before the
    // header.
    constexpr uint32_t kBlocks = 16, kLast = 20, kBlockSamples = 24, kBits = 44;
    struct Case
    {
        const char* name;
        uint32_t offset, value;
        const char* report;
    } const cases[] = {
        {"no block", kBlocks, 0, "its block sizes are out of range"},
        {"empty blocks", kBlockSamples, 0, "its block sizes are out of range"},
        {"huge blocks", kBlockSamples, 0x40000000u, "its block sizes are out of range"},
        {"half a frame a block", kBlockSamples, 127, "its block sizes are out of range"},
        {"empty last block", kLast, 0, "its block sizes are out of range"},
        {"last block beyond a block", kLast, 130, "its block sizes are out of range"},
        {"6-bit codes in mode 1", kBits, 6, "its code size does not match its mode"},
    };
    contentkit::AdpcmSound sound;
    sound.samples = Tone(1000, 2, 800);
    sound.channels = 2;
    const std::string good = contentkit::AdpcmData(sound);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Reports().clear();
        // Patching a fresh copy keeps every other field valid, so the report can come only from
        // the field under test.
        std::string bytes = good;
        for (int i = 0; i < 4; ++i) bytes[c.offset + i] = char((c.value >> (8 * i)) & 0xFF);
        Chain chain(bytes, 2, 2);
        chain.res.ul_EditorId = 0x42;
        EXPECT_EQ(SND_C_PullError, chain.Pull(100, nullptr));
        EXPECT_TRUE(sounddata::Reported(std::string("ADPCM data of ResId 42: ") + c.report + ".")) << sounddata::Dump();
        // A second pull checks that the refusal lasts and that the node does not go on into the
        // blocks after reporting.
        EXPECT_NE(SND_C_PullData, chain.Pull(100, nullptr)) << "never decodes on";
    }
}

// Codes 15 (4-bit) and 63 (6-bit) lie past the step tables: they decode as
// the nearest codes, 14 and 62, state and all; data made of nothing else
// plays to its end in every code size and channel layout.
TEST_F(Decoders, AdpcmCodesPastTheTablesDecodeAsTheNearestOnes)
{
    struct Code
    {
        uint32_t bits, past, nearest;
    } const codes[] = {{4, 15, 14}, {6, 63, 62}};
    for (const Code& c : codes)
    {
        SND_tdst_AdpcmChannelState past, nearest;
        SND_AdpcmResetState(&past);
        SND_AdpcmResetState(&nearest);
        const auto decode = c.bits == 4 ? &SND_AdpcmDecode4 : &SND_AdpcmDecode6;
        // Each sample starts from the state the previous one left, so even a small difference
        // between the two codes would grow over the 300 rounds.
        for (int i = 0; i < 300; ++i)
            ASSERT_EQ(decode(&nearest, c.nearest), decode(&past, c.past)) << "code " << c.past << ", sample " << i;
        // Equal output could hide a different state, so the whole channel state is compared too.
        EXPECT_EQ(0, std::memcmp(&nearest, &past, sizeof(past))) << "code " << c.past;
    }
    struct File
    {
        uint32_t mode, channels;
    } const files[] = {{1, 1}, {1, 2}, {1, 6}, {3, 1}, {3, 2}};
    // Mode 3 stops at two channels because the decoder refuses more than that in any mode but 1.
    for (const File& f : files)
    {
        contentkit::AdpcmSound sound;
        sound.samples = Tone(2000, f.channels, 1000);
        sound.channels = f.channels;
        sound.mode = f.mode;
        // Without state records, only code bytes follow the header, and the fill below cannot
        // damage anything else.
        sound.blocksPerRecord = 0;
        std::string bytes = contentkit::AdpcmData(sound);
        // With every bit set, each group of four bits reads as 15 and each group of six as 63,
        // however the codes are packed.
        std::fill(bytes.begin() + 8 + 48, bytes.end(), char(0xFF));  // every code past the tables
        Chain chain(bytes, 2, uint16_t(f.channels));
        const std::vector<int16_t> decoded = chain.All(999);
        EXPECT_EQ(SND_C_PullEnd, chain.last) << "mode " << f.mode << ", " << f.channels << " channels";
        EXPECT_EQ(size_t(contentkit::AdpcmFrames(sound)) * f.channels, decoded.size());
    }
    EXPECT_TRUE(Reports().empty()) << sounddata::Dump();
}

TEST_F(Decoders, AdpcmDataCutShortEndsWithAContentError)
{
    contentkit::AdpcmSound sound;
    sound.samples = Tone(2000, 1, 800);
    std::string bytes = contentkit::AdpcmData(sound);
    // The cuts fall inside the header, which runs to byte 56, in the middle of the blocks, and one
    // byte before the end.
    for (size_t cut : {size_t(30), bytes.size() / 2, bytes.size() - 1})
    {
        Reports().clear();
        Chain chain(bytes.substr(0, cut), 2, 1);
        chain.res.ul_EditorId = 0x51;
        chain.All();
        // Frames decoded before the cut may still be delivered; what counts is that the data ends
        // with an error and not as a normal end.
        EXPECT_EQ(SND_C_PullError, chain.last) << cut;
        EXPECT_TRUE(sounddata::ReportedPart("ADPCM data of ResId 51: the data ends inside")) << sounddata::Dump();
    }
}
