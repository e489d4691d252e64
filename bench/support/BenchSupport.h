#pragma once
// Shared by the benchmark programs: alternating timed blocks of two or more
// sides, the "ratio" lines, process CPU time, a small pool of worker threads
// and temporary files with unique names that are removed at exit.

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace bench
{

/// Monotonic wall time in seconds.
inline double WallSeconds()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

/// CPU time of every thread of the process, in seconds.
inline double CpuSeconds()
{
    timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

/// CPU time of the calling thread, in seconds.
inline double ThreadCpuSeconds()
{
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

inline double Median(std::vector<double> values)
{
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    size_t half = values.size() / 2;
    return values.size() % 2 ? values[half] : (values[half - 1] + values[half]) / 2;
}

/// Wall, process CPU and measuring-thread CPU time of one timed block of one
/// side.
struct Timing
{
    double wall = 0;
    double cpu = 0;
    double threadCpu = 0;
};

/// Times one call of block.
template <class Block>
Timing Time(Block&& block)
{
    double cpu = CpuSeconds();
    double thread = ThreadCpuSeconds();
    double wall = WallSeconds();
    block();
    Timing t;
    t.wall = WallSeconds() - wall;
    t.threadCpu = ThreadCpuSeconds() - thread;
    t.cpu = CpuSeconds() - cpu;
    return t;
}

/// The timings of every side in every round (sides[side][round]).
struct Rounds
{
    std::vector<std::vector<Timing>> sides;

    /// Per round, the time of side base over the time of side ours (above 1:
    /// ours is faster).
    std::vector<double> Ratios(size_t ours, size_t base) const
    {
        std::vector<double> r;
        for (size_t i = 0; i < sides[ours].size() && i < sides[base].size(); ++i)
            if (sides[ours][i].wall > 0) r.push_back(sides[base][i].wall / sides[ours][i].wall);
        return r;
    }
    /// The same by the CPU time of the measuring thread: on a machine shared
    /// with other work, time spent waiting for a processor is left out.
    std::vector<double> ThreadCpuRatios(size_t ours, size_t base) const
    {
        std::vector<double> r;
        for (size_t i = 0; i < sides[ours].size() && i < sides[base].size(); ++i)
            if (sides[ours][i].threadCpu > 0) r.push_back(sides[base][i].threadCpu / sides[ours][i].threadCpu);
        return r;
    }
    double MedianWall(size_t side) const
    {
        std::vector<double> v;
        for (const Timing& t : sides[side]) v.push_back(t.wall);
        return Median(v);
    }
    double MedianThreadCpu(size_t side) const
    {
        std::vector<double> v;
        for (const Timing& t : sides[side]) v.push_back(t.threadCpu);
        return Median(v);
    }
    double MedianCpu(size_t side) const
    {
        std::vector<double> v;
        for (const Timing& t : sides[side]) v.push_back(t.cpu);
        return Median(v);
    }
};

/// Runs rounds of blocks: each round calls every side's block once, in the
/// given order on even rounds and in the reverse order on odd ones. Before
/// each timed block, prepare(side) runs untimed (warming a side up after a
/// switch, making its context current). block(side) does one block of work.
template <class Prepare, class Block>
Rounds Alternate(size_t sideCount, int rounds, Prepare&& prepare, Block&& block)
{
    Rounds result;
    result.sides.resize(sideCount);
    for (int round = 0; round < rounds; ++round)
        for (size_t k = 0; k < sideCount; ++k)
        {
            size_t side = round % 2 ? sideCount - 1 - k : k;
            prepare(side);
            result.sides[side].push_back(Time([&] { block(side); }));
        }
    return result;
}

/// Prints one machine-readable comparison line:
///   ratio <name>: median M spread LO-HI rounds N target >= T met|MISSED
/// target <= 0 prints "target none" (a reference comparison).
inline void PrintRatio(const std::string& name, const std::vector<double>& ratios, double target)
{
    if (ratios.empty())
    {
        std::printf("ratio %s: not measured\n", name.c_str());
        return;
    }
    double median = Median(ratios);
    auto [lo, hi] = std::minmax_element(ratios.begin(), ratios.end());
    if (target > 0)
        std::printf("ratio %s: median %.3f spread %.3f-%.3f rounds %zu target >= %.2f %s\n", name.c_str(), median,
                    *lo, *hi, ratios.size(), target, median >= target ? "met" : "MISSED");
    else
        std::printf("ratio %s: median %.3f spread %.3f-%.3f rounds %zu target none\n", name.c_str(), median, *lo,
                    *hi, ratios.size());
    std::fflush(stdout);
}

/// Reads --rounds=N from the arguments left after benchmark::Initialize
/// (at least 5).
inline int RoundsFromArgs(int argc, char** argv, int fallback)
{
    int rounds = fallback;
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]).rfind("--rounds=", 0) == 0) rounds = std::atoi(argv[i] + 9);
    return std::max(rounds, 5);
}

/// Worker threads that run one job each per Run() and are joined at
/// destruction; Run returns when every worker has finished its job.
class Workers
{
public:
    explicit Workers(uint32_t count)
    {
        for (uint32_t i = 0; i < count; ++i) m_Threads.emplace_back([this, i] { Loop(i); });
    }
    ~Workers()
    {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_bStop = true;
            ++m_ulGeneration;
        }
        m_Wake.notify_all();
        for (std::thread& t : m_Threads) t.join();
    }
    uint32_t Count() const { return uint32_t(m_Threads.size()); }
    /// Runs job(worker index) on every worker and waits for all of them.
    void Run(const std::function<void(uint32_t)>& job)
    {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_pJob = &job;
            m_ulPending = Count();
            ++m_ulGeneration;
        }
        m_Wake.notify_all();
        std::unique_lock<std::mutex> lock(m_Mutex);
        m_Done.wait(lock, [this] { return m_ulPending == 0; });
        m_pJob = nullptr;
    }

private:
    void Loop(uint32_t index)
    {
        uint64_t seen = 0;
        for (;;)
        {
            const std::function<void(uint32_t)>* job;
            {
                std::unique_lock<std::mutex> lock(m_Mutex);
                m_Wake.wait(lock, [&] { return m_ulGeneration != seen; });
                seen = m_ulGeneration;
                if (m_bStop) return;
                job = m_pJob;
            }
            (*job)(index);
            std::lock_guard<std::mutex> lock(m_Mutex);
            if (--m_ulPending == 0) m_Done.notify_all();
        }
    }

    std::vector<std::thread> m_Threads;
    std::mutex m_Mutex;
    std::condition_variable m_Wake, m_Done;
    const std::function<void(uint32_t)>* m_pJob = nullptr;
    uint32_t m_ulPending = 0;
    uint64_t m_ulGeneration = 0;
    bool m_bStop = false;
};

namespace detail
{
inline std::mutex& TempMutex()
{
    static std::mutex m;
    return m;
}
/// Never destroyed: the exit handler that reads it may run after static
/// objects are gone.
inline std::vector<std::string>& TempPaths()
{
    static std::vector<std::string>* paths = new std::vector<std::string>;
    return *paths;
}
inline void RemoveTempFiles()
{
    for (const std::string& p : TempPaths()) ::unlink(p.c_str());
}
inline void RemoveOnSignal(int sig)
{
    for (const std::string& p : TempPaths()) ::unlink(p.c_str());
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}
}  // namespace detail

/// A new empty file with a unique name in dir (created with mkstemp), removed
/// at normal exit and on SIGINT/SIGTERM, or earlier by RemoveTempFile.
inline std::string MakeTempFile(const std::string& dir, const std::string& stem, const std::string& suffix = "")
{
    std::string pattern = dir + "/" + stem + "-XXXXXX" + suffix;
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int fd = suffix.empty() ? ::mkstemp(name.data()) : ::mkstemps(name.data(), int(suffix.size()));
    if (fd < 0)
    {
        std::perror(pattern.c_str());
        std::exit(2);
    }
    ::close(fd);
    std::lock_guard<std::mutex> lock(detail::TempMutex());
    static bool registered = [] {
        std::atexit(&detail::RemoveTempFiles);
        std::signal(SIGINT, &detail::RemoveOnSignal);
        std::signal(SIGTERM, &detail::RemoveOnSignal);
        return true;
    }();
    (void)registered;
    detail::TempPaths().push_back(name.data());
    return name.data();
}

inline void RemoveTempFile(const std::string& path)
{
    ::unlink(path.c_str());
    std::lock_guard<std::mutex> lock(detail::TempMutex());
    auto& paths = detail::TempPaths();
    paths.erase(std::remove(paths.begin(), paths.end(), path), paths.end());
}

/// FNV-1a over bytes, to check both sides produced the same data.
inline uint64_t Checksum(const void* data, size_t size, uint64_t hash = 1469598103934665603ull)
{
    const uint8_t* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i) hash = (hash ^ p[i]) * 1099511628211ull;
    return hash;
}

/// Sum of the 64-bit words of data (a tail shorter than a word is added
/// byte by byte): cheap enough to check gigabytes of reads.
inline uint64_t WordSum(const void* data, size_t size, uint64_t sum = 0)
{
    const uint8_t* p = static_cast<const uint8_t*>(data);
    size_t words = size / 8;
    for (size_t i = 0; i < words; ++i)
    {
        uint64_t w;
        __builtin_memcpy(&w, p + i * 8, 8);
        sum += w;
    }
    for (size_t i = words * 8; i < size; ++i) sum += p[i];
    return sum;
}

}  // namespace bench
