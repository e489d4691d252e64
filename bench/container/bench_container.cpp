// Reading every file of a container held in compressed speed-mode streams,
// against the raw path: one sequential read of the whole file plus
// lzo1x_decompress_safe over the same blocks in memory. Prints the ratio
// raw time / container time (1.0: no overhead over the raw path).

#include "contentkit/ContainerWriter.h"
#include "sdk/BIGfiles/BIGopen.h"
#include "sdk/BIGfiles/BIGread.h"
#include "sdk/BIGfiles/BIGstream.h"
#include "sdk/BIGfiles/LOAding/LOAyield.h"

#include <benchmark/benchmark.h>
#include <lzo/lzo1x.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
constexpr int kStreams = 40;
constexpr int kRecordsPerStream = 80;

struct Fixture
{
    std::string path;
    std::vector<uint32_t> streamKeys;  // keys given to BIG_SpeedMode_Start
    std::vector<std::pair<uint64_t, uint32_t>> streams;  // (record position, record length) of each stream
    uint64_t decodedBytes = 0;
    uint64_t fileBytes = 0;
};

// Game-like data: runs and repeated phrases mixed with noise (packs to about half).
std::string Content(std::mt19937& rng, size_t size)
{
    std::string s;
    s.reserve(size);
    while (s.size() < size)
    {
        uint32_t r = rng();
        size_t run = 8 + r % 56;
        if (r & 1)
            s.append(run, char(r >> 8));
        else
            for (size_t i = 0; i < run; i++) s.push_back(char(rng()));
    }
    s.resize(size);
    return s;
}

Fixture& TheFixture()
{
    static Fixture fixture = [] {
        Fixture f;
        f.path = "/tmp/bench_container_" + std::to_string(getpid()) + ".BF";
        std::mt19937 rng(1234);
        contentkit::ContainerWriter kit;
        for (int s = 0; s < kStreams; s++)
        {
            std::vector<contentkit::StreamRecord> records;
            for (int r = 0; r < kRecordsPerStream; r++)
            {
                records.push_back({uint32_t(0x1000 + r), Content(rng, 32 * 1024 + rng() % (160 * 1024))});
                f.decodedBytes += records.back().data.size();
            }
            uint32_t key = 0x3D000000u + uint32_t(s);
            f.streamKeys.push_back(key);
            kit.AddStream(0xFF000000u | BIG_KeyIndex(key), records);
        }
        kit.Write(f.path);
        BIG_Open(f.path.c_str());
        f.fileBytes = BIGio_Size(&BIG_gst.h_CLibFileHandle);
        for (uint32_t key : f.streamKeys)
        {
            uint32_t pos = BIG_FindPositionOfKey(0xFF000000u | BIG_KeyIndex(key));
            f.streams.push_back({pos, BIG_GetFileLength(pos)});
        }
        return f;
    }();
    return fixture;
}

double g_ContainerSeconds = 0, g_RawSeconds = 0;
int64_t g_ContainerRuns = 0, g_RawRuns = 0;

void ReadAllThroughTheContainer(benchmark::State& state)
{
    Fixture& f = TheFixture();
    ENG_gb_DynamicLoading = 1;
    for (auto _ : state)
    {
        auto start = std::chrono::steady_clock::now();
        uint64_t total = 0;
        for (uint32_t key : f.streamKeys)
        {
            BIG_SpeedMode_Start(key, 0);
            LOA_SetFetchAnyFile(1);
            for (int r = 0; r < kRecordsPerStream; r++)
            {
                uint32_t n = 0;
                benchmark::DoNotOptimize(BIG_ReadFileToTemp(0, &n, 1));
                total += n;
            }
            BIG_SpeedMode_Stop();
        }
        g_ContainerSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        g_ContainerRuns++;
        if (total != f.decodedBytes) state.SkipWithError("wrong byte count");
    }
    ENG_gb_DynamicLoading = 0;
    state.SetBytesProcessed(int64_t(state.iterations() * f.decodedBytes));
}

uint64_t DecodeBlocks(const uint8_t* p, const uint8_t* end, uint8_t* out)
{
    uint64_t produced = 0;
    while (end - p >= 4)
    {
        uint32_t u, packed;
        std::memcpy(&u, p, 4);
        if (u == 0) break;
        std::memcpy(&packed, p + 4, 4);
        uint32_t size = packed & 0x7FFFFFFFu;
        lzo_uint outLen = u;
        if (size < u)
            lzo1x_decompress_safe(p + 8, size, out, &outLen, nullptr);
        else
            std::memcpy(out, p + 8, u);
        produced += outLen;
        p += 8 + size;
    }
    return produced;
}

void ReadAllRaw(benchmark::State& state)
{
    Fixture& f = TheFixture();
    // The destination is allocated and touched once, outside the timing.
    std::vector<uint8_t> file(BIGio_Size(&BIG_gst.h_CLibFileHandle), 1);
    std::vector<uint8_t> out(0x20000);
    for (auto _ : state)
    {
        auto start = std::chrono::steady_clock::now();
        FILE* in = std::fopen(f.path.c_str(), "rb");
        size_t got = std::fread(file.data(), 1, file.size(), in);
        std::fclose(in);
        uint64_t produced = 0;
        for (const auto& [pos, length] : f.streams)
            if (pos + 4 + length <= got) produced += DecodeBlocks(&file[pos + 4], &file[pos + 4 + length], out.data());
        g_RawSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        g_RawRuns++;
        // The raw path decodes the record headers as well.
        if (produced < f.decodedBytes) state.SkipWithError("wrong byte count");
    }
    state.SetBytesProcessed(int64_t(state.iterations() * f.decodedBytes));
}

BENCHMARK(ReadAllRaw)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(ReadAllThroughTheContainer)->Unit(benchmark::kMillisecond)->MinTime(3.0);
}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Fixture& f = TheFixture();
    uint64_t fileBytes = f.fileBytes;
    BIG_Close();
    std::remove(f.path.c_str());
    if (g_ContainerRuns && g_RawRuns)
    {
        double container = g_ContainerSeconds / double(g_ContainerRuns);
        double raw = g_RawSeconds / double(g_RawRuns);
        std::printf("container %.1f ms, raw %.1f ms per pass over a %.1f MB file (%.1f MB decoded); "
                    "ratio raw/container = %.3f\n",
                    container * 1e3, raw * 1e3, double(fileBytes) / 1e6, double(f.decodedBytes) / 1e6,
                    raw / container);
    }
    return 0;
}
