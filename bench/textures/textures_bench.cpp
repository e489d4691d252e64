// Texture work against references in the same run: a 1024 x 1024 32-bit
// run-length TGA decoded by the texture reader and by stb_image; TEX_Resample
// of 1024 x 1024 to 640 x 480 and stb_image_resize's box filter; DXT1 blocks
// of 1024 x 1024 decoded by the GPU layer and by libsquish. Each pair runs in
// alternating rounds (bench/README.md); each comparison prints its "ratio"
// line (reference time / our time). Both sides' pictures are compared first.

#include <benchmark/benchmark.h>

#include <stb/stb_image.h>
#include <stb/stb_image_resize.h>
#include <squish.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "contentkit/TextureWriter.h"
#include "support/BenchSupport.h"
#include "gfx/TEXfile.h"
#include "gfx/TEXprepare.h"
#include "platform/gpu/GPUformat.h"
#include "platform/gpu/GPUimage.h"

namespace
{

constexpr uint32_t kSize = 1024;

/// A picture with flat stretches and gradients, as textures have.
std::vector<uint32_t> Picture()
{
    std::vector<uint32_t> px(size_t(kSize) * kSize);
    for (uint32_t y = 0; y < kSize; ++y)
        for (uint32_t x = 0; x < kSize; ++x)
        {
            const bool flat = ((x / 64) + (y / 64)) % 3 == 0;
            px[size_t(y) * kSize + x] =
                flat ? 0xFF3060A0u : (0xFF000000u | ((x * 255 / kSize) << 16) | ((y * 255 / kSize) << 8) | ((x ^ y) & 0xFF));
        }
    return px;
}

struct Data
{
    std::vector<uint32_t> picture = Picture();
    std::string tgaFile;  // texture file: RLE TGA payload and trailer
    std::string tga;      // the TGA alone
    std::vector<uint8_t> dxt1;
    Data()
    {
        std::string bytes(reinterpret_cast<const char*>(picture.data()), picture.size() * 4);
        tga = contentkit::WriteTga(kSize, kSize, 32, contentkit::PackTgaRle(bytes, 4), true);
        contentkit::TextureTrailer t;
        t.kind = 1;
        t.format = TEX_FMT_ARGB8888;
        t.width = t.height = kSize;
        tgaFile = contentkit::WriteTextureFile(tga, t);
        dxt1.resize(GPU_LevelSize(GPU_FMT_DXT1, kSize, kSize));
        GPU_EncodeDXT(GPU_FMT_DXT1, reinterpret_cast<const uint8_t*>(picture.data()), kSize, kSize, dxt1.data());
    }
};

Data& D()
{
    static Data d;
    return d;
}

// ---------------------------------------------------------------- the sides

uint32_t OursTga()
{
    TEX_tdst_FileDesc d{};
    d.uw_Request = TEX_Cuw_ReqHeader | TEX_Cuw_ReqPixels;
    const std::string& f = D().tgaFile;
    if (!TEX_File_ReadData(1, &d, reinterpret_cast<const uint8_t*>(f.data()), uint32_t(f.size()), false)) std::abort();
    const uint32_t v = d.puc_Pixels[12345];
    TEX_File_FreeDesc(&d);
    return v;
}

uint32_t StbTga()
{
    int w, h, n;
    const std::string& f = D().tga;
    stbi_uc* p = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(f.data()), int(f.size()), &w, &h, &n, 4);
    if (!p) std::abort();
    const uint32_t v = p[12345];
    stbi_image_free(p);
    return v;
}

std::vector<uint32_t> g_Resampled(640 * 480), g_StbResampled(640 * 480);

uint32_t OursResample()
{
    TEX_tdst_FileDesc s{}, d{};
    s.uw_Width = s.uw_Height = kSize;
    s.uc_Bits = d.uc_Bits = 32;
    s.ul_AMask = d.ul_AMask = 0xFF000000u;
    s.ul_RMask = d.ul_RMask = 0x00FF0000u;
    s.ul_GMask = d.ul_GMask = 0x0000FF00u;
    s.ul_BMask = d.ul_BMask = 0x000000FFu;
    s.puc_Pixels = reinterpret_cast<uint8_t*>(D().picture.data());
    d.uw_Width = 640;
    d.uw_Height = 480;
    std::fill(g_Resampled.begin(), g_Resampled.end(), 0);  // the destination starts zeroed
    d.puc_Pixels = reinterpret_cast<uint8_t*>(g_Resampled.data());
    TEX_Resample(&s, &d);
    return g_Resampled[1000];
}

uint32_t StbResample()
{
    std::fill(g_StbResampled.begin(), g_StbResampled.end(), 0);
    if (!stbir_resize_uint8_generic(reinterpret_cast<const unsigned char*>(D().picture.data()), kSize, kSize, 0,
                                    reinterpret_cast<unsigned char*>(g_StbResampled.data()), 640, 480, 0, 4, 3, 0,
                                    STBIR_EDGE_CLAMP, STBIR_FILTER_BOX, STBIR_COLORSPACE_LINEAR, nullptr))
        std::abort();
    return g_StbResampled[1000];
}

std::vector<uint8_t> g_Decoded(size_t(kSize) * kSize * 4), g_SquishDecoded(size_t(kSize) * kSize * 4);

uint32_t OursDxt1()
{
    GPU_DecodeDXT(GPU_FMT_DXT1, D().dxt1.data(), kSize, kSize, g_Decoded.data());
    return g_Decoded[777];
}

uint32_t SquishDxt1()
{
    squish::DecompressImage(g_SquishDecoded.data(), kSize, kSize, D().dxt1.data(), squish::kDxt1);
    return g_SquishDecoded[777];
}

[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

/// Both sides give the same picture (channel order and row order aside).
void Check()
{
    {
        TEX_tdst_FileDesc d{};
        d.uw_Request = TEX_Cuw_ReqHeader | TEX_Cuw_ReqPixels;
        const std::string& f = D().tgaFile;
        TEX_File_ReadData(1, &d, reinterpret_cast<const uint8_t*>(f.data()), uint32_t(f.size()), false);
        int w, h, n;
        stbi_uc* p = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(D().tga.data()), int(D().tga.size()), &w, &h,
                                           &n, 4);
        // stb_image turns the bottom-up rows top row first; ours stay as stored.
        for (uint32_t y = 0; y < kSize; ++y)
            for (uint32_t x = 0; x < kSize; ++x)
            {
                const uint8_t* a = d.puc_Pixels + (size_t(y) * kSize + x) * 4;
                const uint8_t* b = p + (size_t(kSize - 1 - y) * kSize + x) * 4;
                if (a[0] != b[2] || a[1] != b[1] || a[2] != b[0] || a[3] != b[3]) Fail("TGA pixels differ");
            }
        stbi_image_free(p);
        TEX_File_FreeDesc(&d);
    }
    OursResample();
    StbResample();
    // stb_image_resize's box is a trapezoid with one-pixel ramps at fractional
    // scales, and it rounds where the 8.8 filter truncates: the two agree on
    // average, not at every sharp edge.
    double total = 0;
    for (size_t i = 0; i < g_Resampled.size(); ++i)
        for (int k = 0; k < 4; ++k)
            total += std::abs(int((g_Resampled[i] >> (8 * k)) & 255) - int((g_StbResampled[i] >> (8 * k)) & 255));
    const double mean = total / (g_Resampled.size() * 4.0);
    std::printf("mean resample difference per channel: %.3f\n", mean);
    std::fflush(stdout);
    if (mean > 2.0) Fail("resampled pictures differ");
    OursDxt1();
    SquishDxt1();
    for (size_t i = 0; i < size_t(kSize) * kSize; ++i)
        for (int k = 0; k < 3; ++k)
            if (std::abs(int(g_Decoded[i * 4 + k]) - int(g_SquishDecoded[i * 4 + 2 - k])) > 3) Fail("DXT1 pictures differ");
}

// ---------------------------------------------------------------- single sides

void BM_TgaOurs(benchmark::State& s) { for (auto _ : s) benchmark::DoNotOptimize(OursTga()); }
void BM_TgaStb(benchmark::State& s) { for (auto _ : s) benchmark::DoNotOptimize(StbTga()); }
void BM_ResampleOurs(benchmark::State& s) { for (auto _ : s) benchmark::DoNotOptimize(OursResample()); }
void BM_ResampleStb(benchmark::State& s) { for (auto _ : s) benchmark::DoNotOptimize(StbResample()); }
void BM_Dxt1Ours(benchmark::State& s) { for (auto _ : s) benchmark::DoNotOptimize(OursDxt1()); }
void BM_Dxt1Squish(benchmark::State& s) { for (auto _ : s) benchmark::DoNotOptimize(SquishDxt1()); }
BENCHMARK(BM_TgaOurs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TgaStb)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResampleOurs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResampleStb)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Dxt1Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Dxt1Squish)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    Check();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    const int rounds = bench::RoundsFromArgs(argc, argv, 15);
    struct Pair
    {
        const char* name;
        uint32_t (*ours)();
        uint32_t (*theirs)();
        double target;
    };
    const Pair pairs[] = {
        {"RLE TGA 1024x1024 decode, stb_image / reader", OursTga, StbTga, 0.8},
        {"resample 1024x1024 to 640x480, stb_image_resize box / TEX_Resample", OursResample, StbResample, 1.0},
        {"DXT1 1024x1024 decode, libsquish / GPU layer", OursDxt1, SquishDxt1, 0.8},
    };
    // Side 0 ours, side 1 the reference; five calls a block.
    for (const Pair& p : pairs)
    {
        uint32_t sink = 0;
        bench::Rounds r = bench::Alternate(2, rounds, [](size_t) {}, [&](size_t side) {
            for (int i = 0; i < 5; ++i) sink += side == 0 ? p.ours() : p.theirs();
        });
        benchmark::DoNotOptimize(sink);
        bench::PrintRatio(p.name, r.Ratios(0, 1), p.target);
    }
    benchmark::Shutdown();
    return 0;
}
