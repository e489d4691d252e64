// Movie decoding: a 640 x 480 clip decoded to 32-bit pixels through the
// movie player against FFmpeg used directly (decode, sws_scale to BGRA), and
// the video-texture adapter's dithered texels against libavcodec + sws_scale
// to BGRA on an MPEG-2 stream. Same clips, results checked.

#include <benchmark/benchmark.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "gfx/VIDmpeg.h"
#include "platform/movie/MOVplayer.h"
#include "support/BenchSupport.h"

namespace
{
// Also the count that both clips must yield: it seeds the direct checksum and is checked against
// the decoded MPEG-2 pictures.
constexpr int kFrames = 60;

struct Fixture
{
    std::string movie;   // Matroska, MPEG-4 part 2 video
    std::string mpeg2;   // MPEG-2 elementary stream
    // The whole elementary stream in memory, so that Read can serve the adapter without touching
    // the disk during a timed pass.
    std::string mpeg2Bytes;
};

Fixture& TheFixture()
{
    // Built once, on the first call; later calls return the same paths and bytes.
    static Fixture f = [] {
        Fixture f;
        f.movie = bench::MakeTempFile("/tmp", "koo-movie", ".mkv");
        f.mpeg2 = bench::MakeTempFile("/tmp", "koo-mpeg2", ".m2v");
        // The duration stops just short of the next frame: 60 / 30 - 0.001 = 1.999 s, so frame 59
        // (at 1.967 s) is still made and a frame 60 (at 2.0 s) is not.
        std::string source = "-f lavfi -i testsrc=s=640x480:r=30:d=" + std::to_string(kFrames / 30.0 - 0.001);
        if (std::system(("ffmpeg -v error -y " + source + " -c:v mpeg4 -q:v 3 -f matroska " + f.movie).c_str()) ||
            std::system(("ffmpeg -v error -y " + source + " -pix_fmt yuv420p -c:v mpeg2video -g 12 -bf 2 -q:v 3 -f mpeg2video " + f.mpeg2).c_str()))
        {
            std::fprintf(stderr, "ffmpeg could not make the clips\n");
            std::exit(1);
        }
        FILE* file = std::fopen(f.mpeg2.c_str(), "rb");
        char buffer[65536];
        size_t got;
        while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) f.mpeg2Bytes.append(buffer, got);
        std::fclose(file);
        return f;
    }();
    return f;
}

// Order-dependent checksum over every 97th pixel, which keeps its cost small beside the decoding:
// 3168 samples of a 640 x 480 picture. As 97 does not divide the width, the sampled columns shift
// from row to row.
uint64_t Mix(uint64_t sum, const uint32_t* pixels, size_t count)
{
    for (size_t i = 0; i < count; i += 97) sum = sum * 31 + pixels[i];
    return sum;
}

// Ours: the movie player.
uint64_t PlayerPass(std::vector<uint32_t>& pixels)
{
    MOV_Movie* movie = MOV_Open(TheFixture().movie.c_str(), 0);
    if (!movie) return 0;
    pixels.resize(size_t(movie->Width) * movie->Height);
    // Starting from the frame count makes the result match DirectPass, which starts from kFrames,
    // only if the player also reports 60 frames.
    uint64_t sum = movie->Frames;
    for (uint32_t frame = 0; frame < movie->Frames; frame++)
    {
        // Stopping early leaves frames out of the checksum, so a failed decode shows up as a
        // mismatch in Compare.
        if (MOV_DoFrame(movie) != 0) break;
        MOV_CopyToBuffer(movie, pixels.data(), movie->Width * 4, movie->Width, movie->Height, 0, 0,
                         MOV_C_Surface32 | MOV_C_CopyAll);
        sum = Mix(sum, pixels.data(), pixels.size());
        // Moves on only after the copy, so each decoded frame is mixed in exactly once.
        MOV_NextFrame(movie);
    }
    MOV_Close(movie);
    return sum;
}

// Reference: FFmpeg directly, decoding every frame and converting it to BGRA
// into the caller's buffer.
uint64_t DirectPass(const std::string& path, std::vector<uint32_t>& pixels, bool countFirst)
{
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) return 0;
    avformat_find_stream_info(format, nullptr);
    int stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    const AVCodec* codec = avcodec_find_decoder(format->streams[stream]->codecpar->codec_id);
    AVCodecContext* context = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(context, format->streams[stream]->codecpar);
    // Set before avcodec_open2, where the decoder takes its threading from the context. The
    // reference thus decodes on one thread.
    context->thread_count = 1;
    avcodec_open2(context, codec, nullptr);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    SwsContext* scaler = nullptr;
    uint64_t sum = countFirst ? kFrames : 0;
    bool ended = false;
    uint64_t frames = 0;
    // Takes every frame the decoder has ready before feeding it another packet, since one packet
    // need not give exactly one frame.
    for (;;)
    {
        int result = avcodec_receive_frame(context, frame);
        if (result == 0)
        {
            // Returns the same scaler while size and format stay the same, so the conversion is
            // set up once per pass.
            scaler = sws_getCachedContext(scaler, frame->width, frame->height, AVPixelFormat(frame->format), frame->width,
                                          frame->height, AV_PIX_FMT_BGRA, SWS_POINT, nullptr, nullptr, nullptr);
            pixels.resize(size_t(frame->width) * frame->height);
            uint8_t* planes[1] = {reinterpret_cast<uint8_t*>(pixels.data())};
            int strides[1] = {frame->width * 4};
            sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, planes, strides);
            sum = Mix(sum, pixels.data(), pixels.size());
            frames++;
            continue;
        }
        // EAGAIN means the decoder wants more input; any other result, including the end of the
        // stream after draining, ends the loop.
        if (result != AVERROR(EAGAIN)) break;
        if (ended) break;
        if (av_read_frame(format, packet) < 0)
        {
            ended = true;
            // A null packet starts draining: the decoder still holds delayed frames, as with the
            // MPEG-2 clip's B-frames, and hands them out on the following turns.
            avcodec_send_packet(context, nullptr);
            continue;
        }
        if (packet->stream_index == stream) avcodec_send_packet(context, packet);
        // Also needed for packets of other streams, which are read but not sent.
        av_packet_unref(packet);
    }
    sws_freeContext(scaler);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&context);
    avformat_close_input(&format);
    return countFirst ? sum : frames;
}

// Read offset into mpeg2Bytes. It outlives a pass, and only Rewind sets it back to 0.
size_t s_Position = 0;
// Hands over at most 2048 bytes a call and returns how many; the last piece may be shorter, and 0
// means the stream is used up.
int32_t Read(uint8_t* buffer)
{
    const std::string& bytes = TheFixture().mpeg2Bytes;
    size_t count = std::min<size_t>(2048, bytes.size() - s_Position);
    std::memcpy(buffer, bytes.data() + s_Position, count);
    s_Position += count;
    return int32_t(count);
}
void Rewind()
{
    s_Position = 0;
}

// Ours: the adapter's dithered texels of every picture; answers the count.
uint64_t AdapterPass()
{
    VID_tdst_MpegSource source{};
    source.ul_Options = 0xC00;
    source.pfn_Read = Read;
    source.pfn_Rewind = Rewind;
    if (VID_MpegOpen(&source) != 0) return 0;
    uint64_t pictures = 0;
    // Volatile, so the texel read below cannot be optimised away.
    volatile uint32_t sink = 0;
    // A successful step may come without texels; only steps that deliver some count as pictures.
    while (VID_MpegDecodeNext() == 0)
        if (source.pul_Texels)
        {
            pictures++;
            sink = sink + source.pul_Texels[size_t(source.i_Width) * source.i_Height / 2];
        }
    VID_MpegClose();
    return pictures;
}

void BM_Player(benchmark::State& state)
{
    std::vector<uint32_t> pixels;
    for (auto _ : state) benchmark::DoNotOptimize(PlayerPass(pixels));
}
BENCHMARK(BM_Player)->Unit(benchmark::kMillisecond);

void BM_Direct(benchmark::State& state)
{
    std::vector<uint32_t> pixels;
    for (auto _ : state) benchmark::DoNotOptimize(DirectPass(TheFixture().movie, pixels, true));
}
BENCHMARK(BM_Direct)->Unit(benchmark::kMillisecond);

void Compare(int rounds)
{
    std::vector<uint32_t> ours, theirs;
    uint64_t expected = DirectPass(TheFixture().movie, theirs, true);
    // Zero is refused first, so that two sides which both failed to open the clip do not pass as
    // equal.
    if (!expected || PlayerPass(ours) != expected)
    {
        std::fprintf(stderr, "the player and FFmpeg delivered other pixels\n");
        std::exit(1);
    }
    bench::Rounds r = bench::Alternate(2, rounds, [](size_t) {}, [&](size_t side) {
        // Every timed pass is checked too, at the cost of one integer comparison.
        if ((side == 0 ? PlayerPass(ours) : DirectPass(TheFixture().movie, theirs, true)) != expected)
        {
            std::fprintf(stderr, "a pass delivered other pixels\n");
            std::exit(1);
        }
    });
    std::printf("player %.1f ms, FFmpeg %.1f ms per %d frames of 640 x 480\n", r.MedianWall(0) * 1e3,
                r.MedianWall(1) * 1e3, kFrames);
    bench::PrintRatio("movie player / FFmpeg decode + sws_scale", r.Ratios(0, 1), 0.9);

    uint64_t pictures = DirectPass(TheFixture().mpeg2, theirs, false);
    // Only the counts are compared here: the adapter's texels are dithered, so they would not
    // match the direct conversion's pixels.
    if (pictures != uint64_t(kFrames) || AdapterPass() != pictures)
    {
        std::fprintf(stderr, "the adapter and FFmpeg gave other picture counts\n");
        std::exit(1);
    }
    bench::Rounds a = bench::Alternate(2, rounds, [](size_t) {}, [&](size_t side) {
        if ((side == 0 ? AdapterPass() : DirectPass(TheFixture().mpeg2, theirs, false)) != pictures)
        {
            std::fprintf(stderr, "a pass gave another picture count\n");
            std::exit(1);
        }
    });
    std::printf("adapter %.1f ms, FFmpeg %.1f ms per %d MPEG-2 pictures of 640 x 480\n", a.MedianWall(0) * 1e3,
                a.MedianWall(1) * 1e3, kFrames);
    bench::PrintRatio("video-texture adapter (dithered) / libavcodec + sws_scale", a.Ratios(0, 1), 0.5);
}
}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    const int rounds = bench::RoundsFromArgs(argc, argv, 7);
    // Makes the clips now, so that their encoding does not fall into the first timed pass.
    TheFixture();
    benchmark::RunSpecifiedBenchmarks();
    Compare(rounds);
    benchmark::Shutdown();
    // Removed last, because the passes over the files open them again by path each time.
    bench::RemoveTempFile(TheFixture().movie);
    bench::RemoveTempFile(TheFixture().mpeg2);
    return 0;
}
