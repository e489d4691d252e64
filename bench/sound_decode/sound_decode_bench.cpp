// IMA-ADPCM decoding against libavcodec: 60 s of 44,100 Hz stereo coded by
// the content kit, decoded by the engine's decoder node from a memory
// source in pulls of 4096 frames; the baseline decodes the same codes
// re-packed into the 34-byte blocks of libavcodec's QuickTime IMA decoder
// (each block's header holds the channel's state at the block start, its
// predictor rounded down to a multiple of 128). The two outputs must agree.

#include "contentkit/sound/AdpcmWriter.h"
#include "sound/SNDdecoder.h"
#include "sound/SNDsource.h"
#include "support/BenchSupport.h"

#include <benchmark/benchmark.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
}

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Encodes one generated stereo signal, keeps the codes in two layouts and decodes them with the
// engine's node chain and with libavcodec. TheData builds both layouts once and shares them. Ours
// creates a fresh source and decoder on every call and Theirs reopens its codec context, so each
// call decodes from the beginning. Both fill a buffer of kFrames stereo frames supplied by the
// caller and succeed only if every frame was delivered. Compare checks that the outputs are close
// before it times the two sides.
constexpr uint32_t kRate = 44100, kRaw = 10, kGroup = 64;
// Comes to 2646026 frames: 10 stored as raw samples, then 41344 full groups of 64, so Repack never
// meets a partial block.
constexpr uint32_t kFrames = kRaw + kGroup * 41344;  // just over 60 s, whole blocks
constexpr uint32_t kPull = 4096;
const SndFormat kFormat = {1, 16, 2, kRate};

struct Data
{
    std::string coded;          // the engine's IMA-ADPCM resource data
    std::vector<uint8_t> qt;    // the same codes in QuickTime blocks
};

std::vector<int16_t> Signal()
{
    std::vector<int16_t> out(size_t(kFrames) * 2);
    uint32_t noise = 1;
    for (uint32_t f = 0; f < kFrames; ++f)
    {
        // The unsigned arithmetic wraps at 32 bits and the seed is fixed, so every run encodes the
        // same signal.
        noise = noise * 1664525u + 1013904223u;
        const double t = double(f) / kRate;
        const double jitter = double(int32_t(noise >> 16) - 32768) / 32768.0;
        // The jitter lies from -1 to just under 1, so the left channel peaks at 9600 and the right
        // at 10000, both well inside 16 bits.
        out[2 * f] = int16_t(9000.0 * std::sin(2.0 * M_PI * 440.0 * t) + 600.0 * jitter);
        out[2 * f + 1] = int16_t(7000.0 * std::sin(2.0 * M_PI * 660.0 * t) + 3000.0 * std::sin(2.0 * M_PI * 97.0 * t));
    }
    return out;
}

// Reads a little-endian 16-bit value: bytes 0x34, 0x12 give 0x1234. The casts to uint8_t stop a
// negative char from filling the upper bits through sign extension.
uint16_t Half(const std::string& s, size_t at)
{
    return uint16_t(uint8_t(s[at]) | uint8_t(s[at + 1]) << 8);
}

// The codes (one byte a frame, high nibble left) re-packed per channel into
// 64-sample blocks, the channel state replayed to head each block.
std::vector<uint8_t> Repack(const std::string& coded)
{
    // The codes follow 28 header bytes and 10 raw frames of 4 bytes each, so they start at byte
    // 68.
    const size_t codes = 28 + size_t(kRaw) * 4;
    // Each channel's starting predictor and step index come from the header, left at bytes 16 to
    // 19 and right at 20 to 23.
    SND_tdst_ImaState state[2] = {{int16_t(Half(coded, 16)), int16_t(Half(coded, 18))},
                                  {int16_t(Half(coded, 20)), int16_t(Half(coded, 22))}};
    std::vector<uint8_t> out;
    for (uint32_t g = 0; g < (kFrames - kRaw) / kGroup; ++g)
    {
        for (uint32_t c = 0; c < 2; ++c)
        {
            // The upper nine bits hold the predictor and the lower seven the step index, written
            // high byte first. Predictor 1000 with index 20 gives 0x0380 | 0x14 = 0x0394, so the
            // header keeps 896 instead of 1000. Masking also rounds negative values down: -1
            // becomes -128.
            const uint16_t head = uint16_t((uint16_t(state[c].w_Predictor) & 0xFF80u) | uint16_t(state[c].w_Index));
            out.push_back(uint8_t(head >> 8));
            out.push_back(uint8_t(head));
            for (uint32_t i = 0; i < kGroup; i += 2)
            {
                const uint8_t a = uint8_t(coded[codes + g * kGroup + i]), b = uint8_t(coded[codes + g * kGroup + i + 1]);
                const uint32_t first = c == 0 ? a >> 4 : a & 15, second = c == 0 ? b >> 4 : b & 15;
                // The earlier sample goes into the low nibble. Source bytes 0x5A and 0x3C become
                // 0x35 for the left channel and 0xCA for the right.
                out.push_back(uint8_t(first | second << 4));
            }
        }
        // Runs only after both channel blocks are written, since their headers need the state
        // before this group. Decoding the group brings both states to the start of the next one.
        for (uint32_t i = 0; i < kGroup; ++i)
        {
            const uint8_t code = uint8_t(coded[codes + g * kGroup + i]);
            SND_ImaDecode(&state[0], code >> 4);
            SND_ImaDecode(&state[1], code & 15);
        }
    }
    return out;
}

const Data& TheData()
{
    static const Data s_Data = [] {
        Data d;
        d.coded = contentkit::ImaAdpcmData({Signal(), 2, 5});
        d.qt = Repack(d.coded);
        return d;
    }();
    return s_Data;
}

// The engine's side: a memory source and the decoder, pulled to the end.
bool Ours(std::vector<int16_t>* out)
{
    const Data& d = TheData();
    const SND_tdst_SourceDescriptor descriptor = {0, reinterpret_cast<const uint8_t*>(d.coded.data()), nullptr, 0,
                                                  int32_t(kRate * 4 / 5 * 4), uint32_t(d.coded.size()), kFrames};
    SSource* raw = nullptr;
    TDecoder* decoder = nullptr;
    if (SND_CreateSource(&raw, &descriptor, nullptr) != 0) return false;
    // Declared before the decoder's owner, so the decoder is destroyed first, while the source it
    // is connected to still exists.
    std::unique_ptr<SSource> source(raw);
    if (Create_TDecoder(&decoder, &kFormat, 3, nullptr) != 0) return false;
    std::unique_ptr<TDecoder> node(decoder);
    if (node->Connect(source.get()) != 0) return false;
    size_t at = 0;
    for (int32_t code = SND_C_PullData; code != SND_C_PullEnd && code != SND_C_PullFinished && at < kFrames;)
    {
        // The last request is cut to the space left in the buffer: after 646 full pulls of 4096
        // frames, only 10 remain.
        SndRequest request = {std::min<uint32_t>(kPull, uint32_t(kFrames - at)), out->data() + at * 2};
        uint32_t got = 0;
        code = node->GetData(&request, &got, nullptr);
        if (code == SND_C_PullError) return false;
        // Counted whatever the non-error code was, because the pull that reports the end may still
        // have delivered frames.
        at += got;
    }
    return at == kFrames;
}

struct Baseline
{
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_ADPCM_IMA_QT);
    AVCodecContext* context = nullptr;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    ~Baseline()
    {
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&context);
    }
    bool Open()
    {
        // A context that has been drained takes no more packets, so each run replaces it. This
        // also clears the channel state left by the previous run.
        avcodec_free_context(&context);
        context = codec ? avcodec_alloc_context3(codec) : nullptr;
        if (!context || !packet || !frame) return false;
        av_channel_layout_default(&context->ch_layout, 2);
        context->sample_rate = int(kRate);
        // One 34-byte block for each of the two channels.
        context->block_align = 68;
        return avcodec_open2(context, codec, nullptr) == 0;
    }
    // Empties the decoder until it wants more input or reaches its end, interleaving the separate
    // left and right planes. The caller's position carries over between calls, and nothing is
    // written past kFrames.
    void Take(std::vector<int16_t>* out, size_t* at)
    {
        while (avcodec_receive_frame(context, frame) == 0)
        {
            const auto* l = reinterpret_cast<const int16_t*>(frame->extended_data[0]);
            const auto* r = reinterpret_cast<const int16_t*>(frame->extended_data[1]);
            for (int i = 0; i < frame->nb_samples && *at < kFrames; ++i, ++*at)
                (*out)[*at * 2] = l[i], (*out)[*at * 2 + 1] = r[i];
        }
    }
};

// The reference side: the raw frames copied, the blocks decoded 64 at a time.
bool Theirs(Baseline* b, std::vector<int16_t>* out)
{
    const Data& d = TheData();
    if (!b->Open()) return false;
    // The first 10 frames are plain samples that Repack leaves out, so they are copied directly
    // and decoding continues at frame 10.
    std::memcpy(out->data(), d.coded.data() + 28, size_t(kRaw) * 4);
    size_t at = kRaw;
    // 64 block pairs of 68 bytes hold 4096 frames, the same amount as one engine pull.
    const size_t packet = 68 * 64;
    for (size_t offset = 0; offset < d.qt.size(); offset += packet)
    {
        if (av_new_packet(b->packet, int(std::min(packet, d.qt.size() - offset))) != 0) return false;
        // The copy goes into a buffer from av_new_packet because libavcodec requires padding after
        // the packet data, which the vector does not provide.
        std::memcpy(b->packet->data, d.qt.data() + offset, size_t(b->packet->size));
        const int sent = avcodec_send_packet(b->context, b->packet);
        // Released before the result is tested, so that the failure path does not keep the buffer
        // either.
        av_packet_unref(b->packet);
        if (sent != 0) return false;
        b->Take(out, &at);
    }
    // A null packet tells the decoder that the input has ended, after which Take collects whatever
    // it still holds.
    avcodec_send_packet(b->context, nullptr);
    b->Take(out, &at);
    return at == kFrames;
}

void BM_Ours(benchmark::State& state)
{
    // Allocated outside the loop so that iterations reuse the buffer and measure decoding rather
    // than allocation.
    std::vector<int16_t> out(size_t(kFrames) * 2);
    for (auto _ : state)
        if (!Ours(&out)) return state.SkipWithError("decoding failed");
}
BENCHMARK(BM_Ours)->Unit(benchmark::kMillisecond);

void BM_Libavcodec(benchmark::State& state)
{
    Baseline b;
    std::vector<int16_t> out(size_t(kFrames) * 2);
    for (auto _ : state)
        if (!Theirs(&b, &out)) return state.SkipWithError("decoding failed");
}
BENCHMARK(BM_Libavcodec)->Unit(benchmark::kMillisecond);

void Compare(int rounds)
{
    Baseline b;
    std::vector<int16_t> ours(size_t(kFrames) * 2), theirs(ours.size());
    // These first decodes also make sure that TheData is built before the timed rounds begin.
    if (!Ours(&ours) || !Theirs(&b, &theirs))
    {
        std::fprintf(stderr, "a side failed to decode\n");
        std::exit(1);
    }
    double signal = 0, difference = 0;
    int worst = 0;
    for (size_t i = 0; i < ours.size(); ++i)
    {
        const int d = int(ours[i]) - theirs[i];
        worst = std::max(worst, std::abs(d));
        signal += double(ours[i]) * ours[i];
        difference += double(d) * d;
    }
    // Adding 1 to both energies avoids a division by zero and the logarithm of zero when the
    // outputs are identical. The limit of -30 dB allows a difference energy of one thousandth of
    // the signal's.
    const double db = 10.0 * std::log10((difference + 1.0) / (signal + 1.0));
    std::printf("outputs differ by %.1f dB of the output, at most %d (the blocks' rounded predictors)\n", db, worst);
    if (db > -30.0)
    {
        std::fprintf(stderr, "the two decoders gave other samples\n");
        std::exit(1);
    }
    bench::Rounds r = bench::Alternate(
        2, rounds, [](size_t) {},
        [&](size_t side) { side == 0 ? (void)Ours(&ours) : (void)Theirs(&b, &theirs); });
    std::printf("engine %.1f ms, libavcodec %.1f ms per %.1f s of 44,100 Hz stereo\n", r.MedianWall(0) * 1e3,
                r.MedianWall(1) * 1e3, double(kFrames) / kRate);
    bench::PrintRatio("IMA-ADPCM decoder / libavcodec adpcm_ima_qt", r.Ratios(0, 1), 0.8);
}
}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    // Read after Initialize, which removes the benchmark library's own flags from the arguments.
    const int rounds = bench::RoundsFromArgs(argc, argv, 7);
    benchmark::RunSpecifiedBenchmarks();
    Compare(rounds);
    benchmark::Shutdown();
    return 0;
}
