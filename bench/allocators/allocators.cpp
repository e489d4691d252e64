// The engine's default (hybrid) allocator against the C runtime's malloc/free
// on the same engine-like pattern: mostly 16-256-byte blocks with short,
// medium and long lifetimes, plus some 4-64 KB blocks. Both sides replay the
// same pre-drawn sequence in the same run; the ratios are printed at the end.

#include "base/memory/Allocator.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace
{

constexpr uint32_t kSlots = 8192;
constexpr uint32_t kSteps = 1 << 16;

struct Step
{
    uint32_t slot;
    uint32_t size;
};

uint32_t Next(uint32_t& state)
{
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

// Slots 0-255 turn over quickly (short lives), 256-2047 at a medium pace, the
// rest rarely (long lives).
std::vector<Step> MakePattern(uint32_t seed)
{
    std::vector<Step> steps(kSteps);
    uint32_t state = seed * 2654435761u + 7;
    for (Step& s : steps)
    {
        uint32_t life = Next(state) % 100;
        s.slot = life < 70 ? Next(state) % 256 : life < 95 ? 256 + Next(state) % 1792 : 2048 + Next(state) % 6144;
        uint32_t kind = Next(state) % 100;
        s.size = kind < 97 ? 16 + Next(state) % 241 : 4096 + Next(state) % 61441;
    }
    return steps;
}

struct HybridSide
{
    ixo::Allocator* allocator = MEM_GetDefaultAllocator();
    void* Alloc(uint32_t size) { return allocator->Malloc(size); }
    void Release(void* p) { MEM_Free(p); }
};

struct RuntimeSide
{
    void* Alloc(uint32_t size) { return std::malloc(size); }
    void Release(void* p) { std::free(p); }
};

template <class Side>
void Replay(benchmark::State& state)
{
    Side side;
    std::vector<Step> pattern = MakePattern(uint32_t(state.thread_index()) + 1);
    std::vector<void*> slots(kSlots, nullptr);
    for (auto _ : state)
    {
        for (const Step& s : pattern)
        {
            void*& slot = slots[s.slot];
            if (slot) side.Release(slot);
            uint8_t* p = static_cast<uint8_t*>(side.Alloc(s.size));
            p[0] = 1;
            p[s.size - 1] = 2;
            slot = p;
        }
        benchmark::ClobberMemory();
    }
    for (void*& slot : slots)
        if (slot) side.Release(slot);
    state.SetItemsProcessed(int64_t(state.iterations()) * kSteps);
}

void BM_Hybrid(benchmark::State& state) { Replay<HybridSide>(state); }
void BM_Malloc(benchmark::State& state) { Replay<RuntimeSide>(state); }

BENCHMARK(BM_Hybrid)->Threads(1)->Threads(4)->UseRealTime();
BENCHMARK(BM_Malloc)->Threads(1)->Threads(4)->UseRealTime();

// Keeps each run's time per step and prints hybrid-versus-runtime ratios.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration) m_Times[run.benchmark_name()] = run.GetAdjustedRealTime();
    }
    void PrintRatios()
    {
        for (const char* threads : {"threads:1", "threads:4"})
        {
            std::string suffix = std::string("/real_time/") + threads;
            auto hybrid = m_Times.find("BM_Hybrid" + suffix);
            auto runtime = m_Times.find("BM_Malloc" + suffix);
            if (hybrid == m_Times.end() || runtime == m_Times.end() || hybrid->second <= 0) continue;
            std::printf("ratio %s: hybrid is %.2fx the speed of malloc/free\n", threads,
                        runtime->second / hybrid->second);
        }
    }

private:
    std::map<std::string, double> m_Times;
};

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    MEM_GetDefaultAllocator();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}
