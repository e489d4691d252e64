// Sequential read of a 256 MB file: through the read-ahead of a file device
// (block reads on the device's I/O thread, copied out of the disk cache)
// against plain read() into a buffer. Both read the same file in the same run
// into a 1 MB buffer; the page cache is warm for both after the first pass.

#include "base/files/FileManager.h"
#include "base/files/ReadAheadStream.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <thread>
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

void BM_ReadAheadStream(benchmark::State& state)
{
    FileManager* manager = FileManager::GetInstance();
    char path[256];
    FileManager::ToVirtualPath(BenchFile().c_str(), path, sizeof(path));
    FileObject* file = manager->Open(path, FILE_OPEN_READ | FILE_OPEN_EXISTING);
    ReadAhead_Create(file->GetDevice());
    ReadAheadManager* readAhead = ReadAhead_GetManager();
    ReadAheadStream* stream = ReadAheadStream_Create(file, 3145728);
    std::vector<char> buffer(kChunk);
    for (auto _ : state)
    {
        readAhead->Open(stream, 0, kFileSize);
        uint64_t total = 0;
        while (stream->IsOpen())
        {
            readAhead->Pump();
            uint32_t got = readAhead->Read(stream, kChunk, buffer.data());
            total += got;
            if (got == 0) std::this_thread::yield();
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kFileSize);
    ReadAheadStream_Destroy(stream);
    delete file;
}

BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ReadAheadStream)->Unit(benchmark::kMillisecond)->MinTime(2.0);

/// Prints the runs, then the read-ahead's throughput over plain read()'s.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
        {
            std::string name = run.benchmark_name();
            double seconds = run.GetAdjustedRealTime();
            if (name.find("PlainRead") != std::string::npos) m_Plain = seconds;
            if (name.find("ReadAheadStream") != std::string::npos) m_ReadAhead = seconds;
        }
    }
    double m_Plain = 0;
    double m_ReadAhead = 0;
};

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (reporter.m_Plain > 0 && reporter.m_ReadAhead > 0)
        std::printf("read-ahead / plain read() throughput ratio: %.3f\n", reporter.m_Plain / reporter.m_ReadAhead);
    benchmark::Shutdown();
    return 0;
}
