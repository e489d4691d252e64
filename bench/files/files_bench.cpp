// Sequential read of a 256 MB file through the read-ahead of a file device
// against plain read() into a 1 MB buffer, in the same run. The read-ahead is
// read through its block provider twice: once copied by a block reader stream
// into a 1 MB buffer like read()'s, once used where the provider lends it (in
// the disk cache), so that each byte is copied once, as read() copies it. The
// page cache is warm for every side after the first pass.

#include "base/files/FileManager.h"
#include "base/files/ReadAheadBlockProvider.h"
#include "base/files/ReadAheadStream.h"
#include "base/streams/BlockStream.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

using namespace ixo;

namespace
{
constexpr uint32_t kFileSize = 256u << 20;
constexpr uint32_t kChunk = 1u << 20;

const std::string& BenchFile()
{
    static std::string path = [] {
        std::string name = "/tmp/koo-bench-files.bin";
        std::vector<char> chunk(kChunk);
        for (size_t i = 0; i < chunk.size(); ++i) chunk[i] = static_cast<char>(i * 131);
        FILE* out = std::fopen(name.c_str(), "wb");
        for (uint32_t written = 0; written < kFileSize; written += kChunk) std::fwrite(chunk.data(), 1, kChunk, out);
        std::fclose(out);
        return name;
    }();
    return path;
}

void BM_PlainRead(benchmark::State& state)
{
    std::vector<char> buffer(kChunk);
    for (auto _ : state)
    {
        int fd = ::open(BenchFile().c_str(), O_RDONLY);
        uint64_t total = 0;
        for (ssize_t n; (n = ::read(fd, buffer.data(), kChunk)) > 0;) total += static_cast<uint64_t>(n);
        ::close(fd);
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kFileSize);
}

/// The read-ahead over the bench file, for one benchmark.
struct ReadAhead
{
    ReadAhead()
    {
        char path[256];
        FileManager::ToVirtualPath(BenchFile().c_str(), path, sizeof(path));
        file = FileManager::GetInstance()->Open(path, FILE_OPEN_READ | FILE_OPEN_EXISTING);
        ReadAhead_Create(file->GetDevice());
        manager = ReadAhead_GetManager();
        stream = ReadAheadStream_Create(file, 3145728);
    }
    ~ReadAhead()
    {
        manager->Close(stream);
        ReadAheadStream_Destroy(stream);
        delete file;
    }
    FileObject* file;
    ReadAheadManager* manager;
    ReadAheadStream* stream;
};

// A block reader stream over the read-ahead copies the file into the same
// 1 MB buffer as read().
void BM_ReadAheadStream(benchmark::State& state)
{
    ReadAhead readAhead;
    std::vector<char> buffer(kChunk);
    for (auto _ : state)
    {
        readAhead.manager->Open(readAhead.stream, 0, kFileSize);
        ReadAheadBlockProvider provider(readAhead.manager, readAhead.stream);
        BlockReaderStream reader(&provider);
        uint64_t total = 0;
        for (uint32_t got; (got = reader.Read(buffer.data(), kChunk)) > 0;) total += got;
        benchmark::DoNotOptimize(total);
        if (total != kFileSize) state.SkipWithError("short read");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kFileSize);
}

// The reader takes the blocks the read-ahead lends and uses the bytes where
// they lie, in the disk cache: each byte is copied once, from the system's
// file cache into memory the reader can use, as read() copies it once into
// its buffer.
void BM_ReadAheadLent(benchmark::State& state)
{
    ReadAhead readAhead;
    for (auto _ : state)
    {
        readAhead.manager->Open(readAhead.stream, 0, kFileSize);
        ReadAheadBlockProvider provider(readAhead.manager, readAhead.stream);
        uint64_t total = 0;
        for (;;)
        {
            uint8_t *block, *cursor, *end;
            provider.GetBlock(static_cast<uint32_t>(total), &block, &cursor, &end);
            if (cursor == end) break;
            benchmark::DoNotOptimize(*cursor);
            total += static_cast<uint64_t>(end - cursor);
            provider.ReleaseBlock(block);
        }
        benchmark::DoNotOptimize(total);
        if (total != kFileSize) state.SkipWithError("short read");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kFileSize);
}

// Repetitions run interleaved at random (see main), so that a change in the
// machine's load during the run weighs on every side alike; the ratios use
// each side's median.
BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond)->MinTime(0.5)->Repetitions(8);
BENCHMARK(BM_ReadAheadStream)->Unit(benchmark::kMillisecond)->MinTime(0.5)->Repetitions(8);
BENCHMARK(BM_ReadAheadLent)->Unit(benchmark::kMillisecond)->MinTime(0.5)->Repetitions(8);

double Median(std::vector<double> values)
{
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    size_t half = values.size() / 2;
    return values.size() % 2 ? values[half] : (values[half - 1] + values[half]) / 2;
}

/// Prints the runs, then each read-ahead side's throughput over plain read()'s.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
        {
            if (run.run_type != Run::RT_Iteration) continue;
            std::string name = run.run_name.function_name;
            m_Times[name].push_back(run.GetAdjustedRealTime());
        }
    }
    void PrintRatios()
    {
        double plain = Median(m_Times["BM_PlainRead"]);
        double copied = Median(m_Times["BM_ReadAheadStream"]);
        double lent = Median(m_Times["BM_ReadAheadLent"]);
        if (plain <= 0) return;
        if (copied > 0) std::printf("read-ahead copied into a buffer / plain read() throughput ratio: %.3f\n", plain / copied);
        if (lent > 0) std::printf("read-ahead through lent cache blocks / plain read() throughput ratio: %.3f\n", plain / lent);
    }

private:
    std::map<std::string, std::vector<double>> m_Times;
};

}  // namespace

int main(int argc, char** argv)
{
    // Interleaved repetitions unless the command line says otherwise.
    std::vector<char*> args(argv, argv + argc);
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave);
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}
