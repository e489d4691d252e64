// The engine's default (hybrid) allocator against the C runtime's malloc/free
// on a game-like mix, with jemalloc and mimalloc printed beside it as
// references. Every thread draws its requests as it goes from a seed that is
// new each round and the same for every side within the round:
//   - sizes: 90 % 16-256 bytes, 2 % 257 bytes-1 KB, 8 % 1-64 KB;
//   - lifetimes: short (a ring of 64 slots), medium (1,024) and long (4,096);
//   - a level load (16,000 blocks allocated in a row, kept while the game
//     goes on) and a level unload (all of them freed in a row);
//   - optionally, a quarter of the freed blocks handed in batches of 256 to
//     the next thread, which frees them.
// Every block gets its first and last byte written when allocated and read
// back when freed; the sum of what was read is compared between the sides.
// Sides run in alternating blocks (all threads of one side at a time), the
// order reversed every round; the ratio lines give, per comparison, the
// median over the rounds of (baseline time / hybrid time).

#include "base/memory/Allocator.h"
#include "support/BenchSupport.h"

#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <jemalloc/jemalloc.h>
#include <mimalloc.h>

#include <array>
#include <memory>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>


namespace
{

constexpr uint32_t kShortSlots = 64, kMediumSlots = 1024, kLongSlots = 4096;
constexpr uint32_t kLevelBlocks = 16000;
constexpr uint32_t kHandBatch = 256;

enum Side : size_t
{
    SIDE_HYBRID,
    SIDE_GLIBC,
    SIDE_JEMALLOC,
    SIDE_MIMALLOC,
    SIDE_COUNT
};
const char* const kSideNames[SIDE_COUNT] = {"hybrid", "glibc", "jemalloc", "mimalloc"};

struct HybridSide
{
    ixo::Allocator* allocator = MEM_GetDefaultAllocator();
    void* Alloc(uint32_t size) { return allocator->Malloc(size); }
    void Release(void* p) { MEM_Free(p); }
};
/// The C runtime's own malloc and free, looked up in its library: jemalloc
/// replaces malloc in this program, and mimalloc's library exports
/// __libc_malloc too, so neither name can be linked to directly.
struct GlibcFunctions
{
    void* (*malloc)(size_t) = nullptr;
    void (*free)(void*) = nullptr;
    GlibcFunctions()
    {
        void* libc = dlopen("libc.so.6", RTLD_NOW | RTLD_NOLOAD);
        if (libc)
        {
            malloc = reinterpret_cast<void* (*)(size_t)>(dlsym(libc, "malloc"));
            free = reinterpret_cast<void (*)(void*)>(dlsym(libc, "free"));
        }
        if (!malloc || !free)
        {
            std::fprintf(stderr, "the C runtime's malloc was not found\n");
            std::exit(2);
        }
    }
};
const GlibcFunctions& Glibc()
{
    static GlibcFunctions functions;
    return functions;
}

struct GlibcSide
{
    const GlibcFunctions& c = Glibc();
    void* Alloc(uint32_t size) { return c.malloc(size); }
    void Release(void* p) { c.free(p); }
};
struct JemallocSide
{
    void* Alloc(uint32_t size) { return mallocx(size, 0); }
    void Release(void* p) { dallocx(p, 0); }
};
struct MimallocSide
{
    void* Alloc(uint32_t size) { return mi_malloc(size); }
    void Release(void* p) { mi_free(p); }
};

struct Block
{
    uint8_t* p = nullptr;
    uint32_t size = 0;
};

uint32_t Next(uint32_t& state)
{
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

uint32_t DrawSize(uint32_t& rng)
{
    uint32_t kind = Next(rng) % 100;
    if (kind < 90) return 16 + Next(rng) % 241;
    if (kind < 92) return 257 + Next(rng) % 768;
    return 1024 + Next(rng) % (63 * 1024 + 1);
}

/// The blocks handed to each thread, in batches.
struct Inbox
{
    std::mutex mutex;
    std::vector<std::vector<Block>> batches;
};

struct Config
{
    uint32_t threads;
    bool handOver;
    uint32_t steadySteps;  // per thread and block
};

/// One thread's share of one block of work on one side.
template <class Alloc>
class Player
{
public:
    Player(Alloc& alloc, const Config& config, std::vector<Inbox>& inboxes, uint32_t index, uint32_t seed)
        : m_Alloc(alloc), m_Config(config), m_Inboxes(inboxes), m_ulIndex(index), m_ulRng(seed * 2654435761u + 12345)
    {
        if (!m_ulRng) m_ulRng = 1;
    }

    void Play()
    {
        Steady(m_Config.steadySteps / 2);
        for (uint32_t i = 0; i < kLevelBlocks; ++i) m_Level[i] = Allocate();
        Steady(m_Config.steadySteps / 2);
        for (Block& b : m_Level) Retire(b);
        for (Block& b : m_Short) Retire(b);
        for (Block& b : m_Medium) Retire(b);
        for (Block& b : m_Long) Retire(b);
        SendBatch();
    }

    /// Frees what other threads handed to this one (after every thread played).
    void DrainInbox()
    {
        std::vector<std::vector<Block>> batches;
        {
            std::lock_guard<std::mutex> lock(m_Inboxes[m_ulIndex].mutex);
            batches.swap(m_Inboxes[m_ulIndex].batches);
        }
        for (auto& batch : batches)
            for (Block& b : batch) Release(b);
    }

    uint64_t Sum() const { return m_ullSum; }

private:
    Block Allocate()
    {
        Block b;
        b.size = DrawSize(m_ulRng);
        b.p = static_cast<uint8_t*>(m_Alloc.Alloc(b.size));
        if (!b.p)
        {
            std::fprintf(stderr, "allocation of %u bytes failed\n", b.size);
            std::abort();
        }
        b.p[0] = uint8_t(m_ulRng);
        b.p[b.size - 1] = uint8_t(m_ulRng >> 8);
        return b;
    }

    void Release(Block& b)
    {
        m_ullSum += b.p[0] + 3u * b.p[b.size - 1] + b.size;
        m_Alloc.Release(b.p);
        b.p = nullptr;
    }

    /// Frees b here, or hands it to the next thread (a quarter of the time).
    void Retire(Block& b)
    {
        if (!b.p) return;
        if (m_Config.handOver && (Next(m_ulRng) & 3) == 0)
        {
            m_Outgoing.push_back(b);
            b.p = nullptr;
            if (m_Outgoing.size() == kHandBatch) SendBatch();
            return;
        }
        Release(b);
    }

    void SendBatch()
    {
        if (m_Outgoing.empty()) return;
        Inbox& to = m_Inboxes[(m_ulIndex + 1) % m_Config.threads];
        {
            std::lock_guard<std::mutex> lock(to.mutex);
            to.batches.push_back(std::move(m_Outgoing));
        }
        m_Outgoing.clear();
        m_Outgoing.reserve(kHandBatch);
    }

    void Steady(uint32_t steps)
    {
        for (uint32_t i = 0; i < steps; ++i)
        {
            uint32_t life = Next(m_ulRng) % 100;
            Block& slot = life < 60   ? m_Short[Next(m_ulRng) % kShortSlots]
                          : life < 90 ? m_Medium[Next(m_ulRng) % kMediumSlots]
                                      : m_Long[Next(m_ulRng) % kLongSlots];
            Retire(slot);
            slot = Allocate();
            if (m_Config.handOver && (i & 1023) == 1023) DrainInbox();
        }
    }

    Alloc& m_Alloc;
    const Config& m_Config;
    std::vector<Inbox>& m_Inboxes;
    uint32_t m_ulIndex;
    uint32_t m_ulRng;
    uint64_t m_ullSum = 0;
    std::array<Block, kShortSlots> m_Short{};
    std::array<Block, kMediumSlots> m_Medium{};
    std::array<Block, kLongSlots> m_Long{};
    std::vector<Block> m_Level = std::vector<Block>(kLevelBlocks);
    std::vector<Block> m_Outgoing;
};

/// One block of work of one side on every worker; answers the sum read back.
template <class Alloc>
uint64_t PlayBlock(bench::Workers& workers, const Config& config, uint32_t seed)
{
    Alloc alloc;
    std::vector<Inbox> inboxes(config.threads);
    std::vector<std::unique_ptr<Player<Alloc>>> players(config.threads);
    std::vector<uint64_t> sums(config.threads);
    workers.Run([&](uint32_t i) {
        players[i] = std::make_unique<Player<Alloc>>(alloc, config, inboxes, i, seed * 97 + i + 1);
        players[i]->Play();
    });
    workers.Run([&](uint32_t i) {
        players[i]->DrainInbox();
        sums[i] = players[i]->Sum();
        players[i].reset();
    });
    uint64_t total = 0;
    for (uint64_t s : sums) total += s;
    return total;
}

uint64_t PlaySide(size_t side, bench::Workers& workers, const Config& config, uint32_t seed)
{
    switch (side)
    {
    case SIDE_HYBRID:
        return PlayBlock<HybridSide>(workers, config, seed);
    case SIDE_GLIBC:
        return PlayBlock<GlibcSide>(workers, config, seed);
    case SIDE_JEMALLOC:
        return PlayBlock<JemallocSide>(workers, config, seed);
    default:
        return PlayBlock<MimallocSide>(workers, config, seed);
    }
}

void Compare(const Config& config, int rounds)
{
    bench::Workers workers(config.threads);
    std::string name = std::to_string(config.threads) + (config.threads == 1 ? " thread" : " threads") +
                       (config.handOver ? " with hand-overs" : "");
    // One untimed block per side first: thread caches and heaps set up.
    for (size_t side = 0; side < SIDE_COUNT; ++side) PlaySide(side, workers, config, 0);
    std::vector<uint64_t> sums(SIDE_COUNT);
    int round = 0;
    bench::Rounds r = bench::Alternate(
        SIDE_COUNT, rounds, [&](size_t) {},
        [&](size_t side) {
            sums[side] = PlaySide(side, workers, config, uint32_t(round + 1));
            if (side == (round % 2 ? 0 : SIDE_COUNT - 1))
            {
                for (size_t s = 1; s < SIDE_COUNT; ++s)
                    if (sums[s] != sums[0])
                    {
                        std::fprintf(stderr, "%s: %s read back other bytes than %s\n", name.c_str(),
                                     kSideNames[s], kSideNames[0]);
                        std::exit(1);
                    }
                ++round;
            }
        });
    const double ops = 2.0 * config.threads * (config.steadySteps + kLevelBlocks + kShortSlots + kMediumSlots + kLongSlots);
    std::printf("game mix, %s: median ns per allocation+free pair:", name.c_str());
    for (size_t s = 0; s < SIDE_COUNT; ++s)
        std::printf(" %s %.1f (cpu %.1f)", kSideNames[s], r.MedianWall(s) / ops * 2e9, r.MedianCpu(s) / ops * 2e9);
    std::printf("\n");
    const double target = config.threads == 1 ? 1.5 : 1.0;
    bench::PrintRatio("allocators " + name + ": hybrid / glibc", r.Ratios(SIDE_HYBRID, SIDE_GLIBC), target);
    bench::PrintRatio("allocators " + name + ": hybrid / jemalloc", r.Ratios(SIDE_HYBRID, SIDE_JEMALLOC), 0);
    bench::PrintRatio("allocators " + name + ": hybrid / mimalloc", r.Ratios(SIDE_HYBRID, SIDE_MIMALLOC), 0);
}

// Each side on its own, in Google Benchmark's usual form (arguments: threads,
// hand-overs).
template <class Alloc>
void BM_GameMix(benchmark::State& state)
{
    bench::Workers workers(uint32_t(state.range(0)));
    Config config{uint32_t(state.range(0)), state.range(1) != 0, 50000};
    uint32_t seed = 1;
    for (auto _ : state) benchmark::DoNotOptimize(PlayBlock<Alloc>(workers, config, seed++));
}
#define GAME_MIX(side) \
    BENCHMARK(BM_GameMix<side>)->Args({1, 0})->Args({4, 0})->Args({4, 1})->Unit(benchmark::kMillisecond)->UseRealTime()
GAME_MIX(HybridSide);
GAME_MIX(GlibcSide);
GAME_MIX(JemallocSide);
GAME_MIX(MimallocSide);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    const int rounds = bench::RoundsFromArgs(argc, argv, 9);
    MEM_GetDefaultAllocator();
    benchmark::RunSpecifiedBenchmarks();
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]) == "--no-compare") return 0;
    for (Config config : {Config{1, false, 200000}, Config{4, false, 200000}, Config{4, true, 200000}})
        Compare(config, rounds);
    benchmark::Shutdown();
    return 0;
}
