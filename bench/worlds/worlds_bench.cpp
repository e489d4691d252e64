// Loading 5,000 kit-built objects from speed-mode streams: two worlds of
// 2,500 (the loader's reference ring holds at most 4,999 waiting references,
// so one object list cannot name 5,000 objects).
// Each iteration times three passes over the same stream: pulling every
// record out of it without reading them (container reads and unpacking),
// unpacking its blocks alone in memory (the reference), and the whole world
// load (reads, unpacking, object files and reference resolution). The
// counters give objects per second of the whole load and the share of its
// time spent reading, decompressing and resolving.

#include "support/BenchSupport.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

#include "contentkit/ContainerWriter.h"
#include "contentkit/WorldWriter.h"
#include "engine/WORld/WORlist.h"
#include "engine/WORld/WORsuper.h"
#include "engine/WORld/WORworld.h"
#include "sdk/BIGfiles/BIGcomp.h"
#include "sdk/BIGfiles/BIGopen.h"
#include "sdk/BIGfiles/BIGread.h"
#include "sdk/BIGfiles/BIGstream.h"
#include "sdk/BIGfiles/LOAding/LOAresolve.h"
#include "sdk/BIGfiles/LOAding/LOAyield.h"

namespace
{
constexpr uint32_t kWorlds[2] = {0x00010011u, 0x00010012u}, kLists[2] = {0x00040041u, 0x00040042u};
constexpr uint32_t kPerWorld = 2500, kObjects = 5000;

struct Fixture
{
    std::string path = bench::MakeTempFile("/dev/shm", "bench_worlds", ".BF");  // removed at exit
    std::string packed;  // the stream's blocks
    size_t content = 0;  // decoded bytes

    Fixture()
    {
        contentkit::ContainerWriter w;
        std::string decoded;
        for (int n = 0; n < 2; ++n)
        {
            std::vector<uint32_t> keys;
            std::vector<contentkit::StreamRecord> records;
            contentkit::Wow wow;
            wow.capacity = kPerWorld;
            wow.objectListKey = kLists[n];
            for (uint32_t i = 0; i < kPerWorld; ++i) keys.push_back(0x10000000u + n * kPerWorld + i);
            records.push_back({kWorlds[n], contentkit::WriteWow(wow, true)});
            records.push_back({kLists[n], contentkit::WriteObjectList(keys, true)});
            for (uint32_t i = 0; i < kPerWorld; ++i)
            {
                contentkit::Gao g;
                g.identity = 0x1000 | 0x4000 | 0x2000 | 0x80000;
                g.matrix.t[0] = float(i);
                g.matrix.type = 2;
                g.visual.values = {i, i + 1};
                g.ext.byte44 = uint8_t(i);
                records.push_back({keys[i], contentkit::WriteGao(g, true)});
                w.AddFile(keys[i], contentkit::WriteGao(g, false));
            }
            w.AddFile(kWorlds[n], contentkit::WriteWow(wow, false));
            w.AddFile(kLists[n], contentkit::WriteObjectList(keys, false));
            w.AddStream(0xFF000000u | BIG_KeyIndex(kWorlds[n]), records);
            decoded += contentkit::ContainerWriter::StreamContent(records, false);
        }
        w.Write(path);
        content = decoded.size();
        packed = contentkit::ContainerWriter::PackBlocks(decoded, {});
    }
};

double Seconds(std::chrono::steady_clock::time_point from)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

double FetchOnly()
{
    auto t = std::chrono::steady_clock::now();
    for (uint32_t world : kWorlds)
    {
        BIG_SpeedMode_Start(world, 0);
        LOA_SetFetchAnyFile(1);
        for (uint32_t i = 0; i < kPerWorld + 2; ++i) benchmark::DoNotOptimize(BIG_ReadFileToTemp(0, nullptr, 1));
        LOA_SetFetchAnyFile(0);
        BIG_SpeedMode_Stop();
    }
    return Seconds(t);
}

double DecodeOnly(const Fixture& f, std::vector<uint8_t>& out)
{
    auto t = std::chrono::steady_clock::now();
    BIGcomp_tdst_State s{reinterpret_cast<const uint8_t*>(f.packed.data()),
                         reinterpret_cast<const uint8_t*>(f.packed.data()) + f.packed.size(),
                         out.data(), uint32_t(out.size()), 0, 1, kWorlds[0]};
    BIGcomp_DecodeBlocks(&s, 0xFFFFFFFFu);  // stops after the end marker
    return Seconds(t);
}

double LoadWorlds()
{
    double s = 0;
    for (uint32_t world : kWorlds)
    {
        auto t = std::chrono::steady_clock::now();
        BIG_SpeedMode_Start(world, 0);
        WOR_tdst_World* w = WOR_LoadWorldForMerge(world);
        BIG_SpeedMode_Stop();
        s += Seconds(t);
        if (!w || w->st_AllWorldObjects.ul_NbUsed != kPerWorld) std::fprintf(stderr, "world not loaded whole\n");
        WOR_World_Free(w);
    }
    return s;
}

void BM_LoadWorldFromStream(benchmark::State& state)
{
    static Fixture f;
    BIG_SetRedirectSelector(4);
    BIG_Open(f.path.c_str());
    LOA_InitAddressTables();
    ENG_gb_DynamicLoading = 1;
    WOR_AllWorlds_Init();
    WOR_gpst_SuperWorld = WOR_CreateSuperWorld();
    std::vector<uint8_t> out(f.content + BIGcomp_C_BlockSize);
    double fetch = 0, decode = 0, load = 0;
    for (auto _ : state)
    {
        fetch += FetchOnly();
        decode += DecodeOnly(f, out);
        load += LoadWorlds();
    }
    state.counters["objects_per_s"] = benchmark::Counter(double(kObjects) * double(state.iterations()) / load);
    state.counters["share_reading"] = (fetch - decode) / load;
    state.counters["share_decompressing"] = decode / load;
    state.counters["share_resolving"] = (load - fetch) / load;
    WOR_AllWorlds_Close();
    LOA_ClearAddressTables();
    BIG_Close();
    ENG_gb_DynamicLoading = 0;
}
BENCHMARK(BM_LoadWorldFromStream)->Unit(benchmark::kMillisecond)->Iterations(20);
}  // namespace

BENCHMARK_MAIN();
