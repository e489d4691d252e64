/*
 * Encodes 16-bit samples by trial decoding: for each sample the candidate codes are decoded on a
 * copy of the channel's state, and the closest one is then decoded on the real state. That state
 * therefore depends on every earlier code of its channel, so samples must be coded in the order
 * they are played. ImaAdpcmData packs two codes to a byte, while AdpcmData groups codes into
 * blocks of 32-bit words with state records between them.
 */
#include "contentkit/sound/AdpcmWriter.h"

#include "sound/SNDadpcm.h"
#include "sound/SNDdecoder.h"

#include <cstdlib>
#include <stdexcept>

namespace contentkit
{
namespace
{
void Put32(std::string* out, uint32_t value)
{
    for (int i = 0; i < 4; ++i) out->push_back(char((value >> (8 * i)) & 0xFF));
}

void Put16(std::string* out, uint16_t value)
{
    out->push_back(char(value & 0xFF));
    out->push_back(char(value >> 8));
}

// Tries all 16 codes and, on a tie, keeps the lowest. The last decode is run for its effect on
// state, which must move on exactly once per sample.
uint32_t ImaCode(SND_tdst_ImaState* state, int16_t target)
{
    uint32_t best = 0;
    int32_t bestError = INT32_MAX;
    for (uint32_t code = 0; code < 16; ++code)
    {
        // Decoding changes the state, so each candidate starts from a fresh copy.
        SND_tdst_ImaState trial = *state;
        const int32_t error = std::abs(SND_ImaDecode(&trial, code) - target);
        if (error < bestError) best = code, bestError = error;
    }
    SND_ImaDecode(state, best);
    return best;
}

// Like ImaCode, but over a reduced range: codes 0 to 14 with 4 bits, 1 to 61 with 6 bits. Any bits
// value other than 4 is treated as 6.
uint32_t AdpcmCode(SND_tdst_AdpcmChannelState* state, int16_t target, uint32_t bits)
{
    // The two largest 6-bit steps (codes 0 and 62) leave the scale factor
    // where it is: a greedy choice would keep taking them and never adapt.
    const uint32_t first = bits == 4 ? 0 : 1, end = bits == 4 ? 15 : 62;
    uint32_t best = first;
    int32_t bestError = INT32_MAX;
    for (uint32_t code = first; code < end; ++code)
    {
        SND_tdst_AdpcmChannelState trial = *state;
        const int16_t value = bits == 4 ? SND_AdpcmDecode4(&trial, code) : SND_AdpcmDecode6(&trial, code);
        const int32_t error = std::abs(value - target);
        if (error < bestError) best = code, bestError = error;
    }
    if (bits == 4)
        SND_AdpcmDecode4(state, best);
    else
        SND_AdpcmDecode6(state, best);
    return best;
}

// Packs codes into little-endian u32 words, most significant bits first.
void PackCodes(std::string* out, const std::vector<uint32_t>& codes, uint32_t bits, uint32_t bytes)
{
    // The window holds the bits not yet written, fewer than 32 between codes. With 6-bit codes the
    // sixth brings it to 36: the top 32 go out as a word and the mask keeps the low 4 for the next
    // one.
    std::string block;
    uint64_t window = 0;
    uint32_t held = 0;
    for (uint32_t code : codes)
    {
        window = (window << bits) | code;
        held += bits;
        if (held >= 32)
        {
            Put32(&block, uint32_t(window >> (held - 32)));
            held -= 32;
            window &= (uint64_t(1) << held) - 1;
        }
    }
    if (held) Put32(&block, uint32_t(window << (32 - held)));
    block.resize(bytes, '\0');
    *out += block;
}

// Adds frames until the last block fills whole 32-bit words; the loop ends at the latest when that
// block is full. For 70 mono frames in blocks of 64 with 6-bit codes, the last block holds 6
// frames or 36 bits, and grows to 16 frames or 96 bits, giving 80. Needs nonzero channels and
// blockFrames.
uint32_t PaddedFrames(const AdpcmSound& s)
{
    const uint32_t bits = s.mode == 1 ? 4 : 6;
    uint32_t frames = uint32_t(s.samples.size() / s.channels);
    while ((uint64_t(frames % s.blockFrames) * s.channels * bits) % 32) ++frames;
    return frames;
}
}  // namespace

std::string ImaAdpcmData(const ImaAdpcmSound& s)
{
    const uint32_t channels = s.channels;
    const uint32_t frames = uint32_t(s.samples.size() / channels);
    if (frames < 10 || (channels != 1 && channels != 2)) throw std::invalid_argument("IMA-ADPCM: bad sound");
    uint32_t coded = frames - 10;
    // A byte holds two codes, so a mono sound needs an even number of them. Of 15 samples, 10 are
    // raw, 4 are coded in 2 bytes and the last goes into the header. A stereo frame fills a byte
    // by itself.
    const bool final = channels == 1 && (coded & 1);
    if (final) --coded;
    // Prediction starts from the last raw frame, the tenth, with step index 0. In mono both
    // entries take the same sample, and both are written to the header.
    SND_tdst_ImaState state[2] = {{s.samples[9 * channels], 0}, {s.samples[9 * channels + channels - 1], 0}};
    std::string out;
    Put32(&out, s.version);
    Put32(&out, frames);
    Put32(&out, 0);
    Put32(&out, channels == 2 ? 1 : 0);
    for (const auto& c : state) Put16(&out, uint16_t(c.w_Predictor)), Put16(&out, uint16_t(c.w_Index));
    Put16(&out, final ? 1 : 0);
    Put16(&out, uint16_t(final ? s.samples.back() : 0));
    for (uint32_t i = 0; i < 10 * channels; ++i) Put16(&out, uint16_t(s.samples[i]));
    const int16_t* codes = s.samples.data() + 10 * channels;
    for (uint32_t i = 0; i < coded * channels; i += 2)
    {
        // The high half must be coded first: in mono both halves share one state and are
        // consecutive samples. In stereo they are the two channels of one frame.
        const uint32_t high = ImaCode(&state[0], codes[i]);
        const uint32_t low = ImaCode(&state[channels == 2 ? 1 : 0], codes[i + 1]);
        out.push_back(char(high << 4 | low));
    }
    return out;
}

uint32_t AdpcmFrames(const AdpcmSound& s)
{
    return PaddedFrames(s);
}

std::string AdpcmData(const AdpcmSound& s)
{
    const uint32_t bits = s.mode == 1 ? 4 : 6, channels = s.channels;
    // A full block must end on a word boundary too, as PaddedFrames only adjusts the last one.
    if (!channels || s.samples.empty() || !s.blockFrames || (uint64_t(s.blockFrames) * channels * bits) % 32)
        throw std::invalid_argument("ADPCM: bad sound or block size");
    const uint32_t frames = PaddedFrames(s);
    const uint32_t blocks = (frames + s.blockFrames - 1) / s.blockFrames;
    // Between 1 and blockFrames: 80 frames in blocks of 64 make 2 blocks, the last with 16.
    const uint32_t last = frames - (blocks - 1) * s.blockFrames;
    std::string out(8, '\0');
    for (uint32_t word : {s.version, 0u, blocks, last * channels, s.blockFrames * channels, s.blocksPerRecord, 0u,
                          s.joint, 0u, bits, s.mode, channels})
        Put32(&out, word);
    std::vector<SND_tdst_AdpcmChannelState> states(channels);
    for (auto& state : states) SND_AdpcmResetState(&state);
    const uint32_t given = uint32_t(s.samples.size() / channels);
    for (uint32_t b = 0; b < blocks; ++b)
    {
        // Records come before blocks 4, 8 and so on when blocksPerRecord is 4, never before block
        // 0, which starts from the reset state. Testing for zero first also keeps the modulo from
        // dividing by it.
        if (s.blocksPerRecord && b && b % s.blocksPerRecord == 0)
            for (uint32_t c = 0; c < channels; ++c)
            {
                // In the modes whose records the decoder loads, word 2 is
                // the block's first frame as the decoder gives it out: the
                // sample itself. The decoder takes the word into its state
                // too, so this side does.
                const uint32_t f = b * s.blockFrames;
                if (s.mode == 1 || s.mode == 3)
                    states[c].aul_Words[2] = uint32_t(int32_t(s.samples[(f < given ? f : given - 1) * channels + c]));
                for (uint32_t word : states[c].aul_Words) Put32(&out, word);
            }
        const uint32_t count = b + 1 == blocks ? last : s.blockFrames;
        std::vector<uint32_t> codes;
        // States carry over from block to block. Frames past the given ones repeat the last real
        // frame.
        for (uint32_t f = b * s.blockFrames; f < b * s.blockFrames + count; ++f)
            for (uint32_t c = 0; c < channels; ++c)
                codes.push_back(AdpcmCode(&states[c], s.samples[(f < given ? f : given - 1) * channels + c], bits));
        PackCodes(&out, codes, bits, SND_AdpcmBlockBytes(count * channels, bits));
    }
    return out;
}

}  // namespace contentkit
