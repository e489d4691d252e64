// Sequential read of a 256 MB file through the read-ahead of a file device
// against plain read() into a 1 MB buffer, and against two threads reading
// alternate 1 MB pieces with pread() (the read-ahead uses two threads too: its
// I/O thread and the reader), in the same run. The read-ahead is
// read through its block provider twice: once copied by a block reader stream
// into a 1 MB buffer like read()'s, once used where the provider lends it (in
// the disk cache), so that each byte is copied once, as read() copies it. The
// page cache is warm for every side after the first pass. The comparison runs
// twice, once per consumer of the bytes: one that sums every 64-bit word it
// read (a reader that checks or unpacks everything), and one that adds the
// byte at each 64-byte file offset (a parser that touches every cache line
// but does little with it, so the copy into memory is most of the cost). The
// consumers' sums of every side are compared. Each comparison runs the sides
// in alternating passes, the order reversed every round, and prints the CPU
// time per GB of every reader (all of the process's threads counted), and
// for the lent stream its reader's and its I/O thread's apart: on a quiet
// machine the slower of the two sets the lent stream's pace, as half the
// two pread() threads' time sets theirs.

#include "base/files/FileManager.h"
#include "base/files/ReadAheadBlockProvider.h"
#include "base/files/ReadAheadStream.h"
#include "base/streams/BlockStream.h"

#include "support/BenchSupport.h"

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
        std::string name = bench::MakeTempFile("/tmp", "koo-bench-files", ".bin");
        std::vector<char> chunk(kChunk);
        for (size_t i = 0; i < chunk.size(); ++i) chunk[i] = static_cast<char>(i * 131);
        FILE* out = std::fopen(name.c_str(), "wb");
        for (uint32_t written = 0; written < kFileSize; written += kChunk)
        {
            chunk[0] = static_cast<char>(written >> 20);  // no two pieces alike
            std::fwrite(chunk.data(), 1, kChunk, out);
        }
        std::fclose(out);
        return name;
    }();
    return path;
}

/// What a side does with the bytes it read.
enum class Consumer
{
    WORDS,  // every 64-bit word summed
    LINES,  // the byte at every 64-byte file offset added
};

/// Adds n bytes at file offset `offset` into sum, as consumer does.
uint64_t Consume(Consumer consumer, const void* data, size_t n, uint64_t offset, uint64_t sum)
{
    if (consumer == Consumer::WORDS) return bench::WordSum(data, n, sum);
    const auto* p = static_cast<const uint8_t*>(data);
    for (size_t i = (64 - offset % 64) % 64; i < n; i += 64) sum += p[i];
    return sum;
}

/// One pass with read() into a 1 MB buffer; answers the consumer's sum.
uint64_t PlainPass(Consumer consumer, std::vector<char>& buffer)
{
    int fd = ::open(BenchFile().c_str(), O_RDONLY);
    uint64_t sum = 0, total = 0;
    for (ssize_t n; (n = ::read(fd, buffer.data(), kChunk)) > 0;)
    {
        sum = Consume(consumer, buffer.data(), size_t(n), total, sum);
        total += static_cast<uint64_t>(n);
    }
    ::close(fd);
    return total == kFileSize ? sum : 0;
}

/// One pass by two threads, each reading every other 1 MB piece with pread()
/// into a 1 MB buffer of its own.
uint64_t PreadPass(Consumer consumer, bench::Workers& workers, std::vector<std::vector<char>>& buffers)
{
    int fd = ::open(BenchFile().c_str(), O_RDONLY);
    uint64_t sums[2] = {}, totals[2] = {};
    workers.Run([&](uint32_t t) {
        for (uint64_t offset = uint64_t(t) * kChunk; offset < kFileSize; offset += 2ull * kChunk)
        {
            ssize_t n = ::pread(fd, buffers[t].data(), kChunk, off_t(offset));
            if (n <= 0) break;
            sums[t] = Consume(consumer, buffers[t].data(), size_t(n), offset, sums[t]);
            totals[t] += uint64_t(n);
        }
    });
    ::close(fd);
    return totals[0] + totals[1] == kFileSize ? sums[0] + sums[1] : 0;
}

void BM_PlainRead(benchmark::State& state)
{
    std::vector<char> buffer(kChunk);
    for (auto _ : state)
        if (!PlainPass(Consumer::WORDS, buffer)) state.SkipWithError("short read");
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

/// One pass of a block reader stream over the read-ahead, copying the file
/// into the same 1 MB buffer as read().
uint64_t StreamPass(Consumer consumer, ReadAhead& readAhead, std::vector<char>& buffer)
{
    readAhead.manager->Open(readAhead.stream, 0, kFileSize);
    ReadAheadBlockProvider provider(readAhead.manager, readAhead.stream);
    BlockReaderStream reader(&provider);
    uint64_t total = 0, sum = 0;
    for (uint32_t got; (got = reader.Read(buffer.data(), kChunk)) > 0;)
    {
        sum = Consume(consumer, buffer.data(), got, total, sum);
        total += got;
    }
    return total == kFileSize ? sum : 0;
}

/// One pass taking the blocks the read-ahead lends and using the bytes where
/// they lie, in the disk cache: each byte is copied once, from the system's
/// file cache into memory the reader can use, as read() copies it once into
/// its buffer.
uint64_t LentPass(Consumer consumer, ReadAhead& readAhead)
{
    readAhead.manager->Open(readAhead.stream, 0, kFileSize);
    ReadAheadBlockProvider provider(readAhead.manager, readAhead.stream);
    uint64_t total = 0, sum = 0;
    for (;;)
    {
        uint8_t *block, *cursor, *end;
        provider.GetBlock(static_cast<uint32_t>(total), &block, &cursor, &end);
        if (cursor == end) break;
        sum = Consume(consumer, cursor, size_t(end - cursor), total, sum);
        total += static_cast<uint64_t>(end - cursor);
        provider.ReleaseBlock(block);
    }
    return total == kFileSize ? sum : 0;
}

void BM_ReadAheadStream(benchmark::State& state)
{
    ReadAhead readAhead;
    std::vector<char> buffer(kChunk);
    for (auto _ : state)
        if (!StreamPass(Consumer::WORDS, readAhead, buffer)) state.SkipWithError("short read");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kFileSize);
}

void BM_ReadAheadLent(benchmark::State& state)
{
    ReadAhead readAhead;
    for (auto _ : state)
        if (!LentPass(Consumer::WORDS, readAhead)) state.SkipWithError("short read");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kFileSize);
}

void BM_TwoThreadPread(benchmark::State& state)
{
    bench::Workers workers(2);
    std::vector<std::vector<char>> buffers(2, std::vector<char>(kChunk));
    for (auto _ : state)
        if (!PreadPass(Consumer::WORDS, workers, buffers)) state.SkipWithError("short read");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kFileSize);
}

// Each side on its own (absolute throughput).
BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.5);
BENCHMARK(BM_TwoThreadPread)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.5);
BENCHMARK(BM_ReadAheadStream)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.5);
BENCHMARK(BM_ReadAheadLent)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.5);

enum Side : size_t
{
    SIDE_READ,
    SIDE_PREAD2,
    SIDE_STREAM,
    SIDE_LENT,
    SIDE_COUNT
};
const char* const kSideNames[SIDE_COUNT] = {"read()", "2-thread pread()", "read-ahead copied", "read-ahead lent"};

/// Alternating passes of every side (three passes per timed block).
void Compare(Consumer consumer, const char* consumerName, int rounds)
{
    constexpr int kPassesPerBlock = 3;
    ReadAhead readAhead;
    bench::Workers workers(2);
    std::vector<char> buffer(kChunk);
    std::vector<std::vector<char>> buffers(2, std::vector<char>(kChunk));
    uint64_t sums[SIDE_COUNT] = {};
    auto pass = [&](size_t side) -> uint64_t {
        switch (side)
        {
        case SIDE_READ:
            return PlainPass(consumer, buffer);
        case SIDE_PREAD2:
            return PreadPass(consumer, workers, buffers);
        case SIDE_STREAM:
            return StreamPass(consumer, readAhead, buffer);
        default:
            return LentPass(consumer, readAhead);
        }
    };
    for (size_t side = 0; side < SIDE_COUNT; ++side) sums[side] = pass(side);  // warms the page cache
    bench::Rounds r = bench::Alternate(
        SIDE_COUNT, rounds, [&](size_t) {},
        [&](size_t side) {
            for (int i = 0; i < kPassesPerBlock; ++i)
                if (pass(side) != sums[SIDE_READ] || !sums[SIDE_READ])
                {
                    std::fprintf(stderr, "%s read other bytes than read()\n", kSideNames[side]);
                    std::exit(1);
                }
        });
    const double gb = double(kFileSize) * kPassesPerBlock / 1e9;
    std::printf("consumer: %s\n", consumerName);
    for (size_t side = 0; side < SIDE_COUNT; ++side)
        std::printf("%-18s median %.2f GB/s, CPU %.3f s per GB\n", kSideNames[side], gb / r.MedianWall(side),
                    r.MedianCpu(side) / gb);
    // The lent stream's reader is the measuring thread; the rest of the
    // process's time is the I/O thread's. The two pread() threads share the
    // work evenly.
    const double reader = r.MedianThreadCpu(SIDE_LENT) / gb;
    const double io = (r.MedianCpu(SIDE_LENT) - r.MedianThreadCpu(SIDE_LENT)) / gb;
    std::printf("read-ahead lent: reader thread CPU %.3f s per GB, I/O thread %.3f; 2-thread pread() %.3f per thread\n",
                reader, io, r.MedianCpu(SIDE_PREAD2) / gb / 2);
    const double cpuRatio = r.MedianCpu(SIDE_LENT) / r.MedianCpu(SIDE_READ);
    std::printf("read-ahead lent CPU per GB / read() CPU per GB (%s): %.2f (target at most 1.50: %s)\n",
                consumerName, cpuRatio, cpuRatio <= 1.5 ? "met" : "MISSED");
    const std::string tail = std::string(" (") + consumerName + ")";
    bench::PrintRatio("files read-ahead lent / read()" + tail, r.Ratios(SIDE_LENT, SIDE_READ), 0.9);
    bench::PrintRatio("files read-ahead lent / 2-thread pread()" + tail, r.Ratios(SIDE_LENT, SIDE_PREAD2), 0.9);
    bench::PrintRatio("files read-ahead copied / read()" + tail, r.Ratios(SIDE_STREAM, SIDE_READ), 0);
    bench::PrintRatio("files 2-thread pread() / read()" + tail, r.Ratios(SIDE_PREAD2, SIDE_READ), 0);
}

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    const int rounds = bench::RoundsFromArgs(argc, argv, 7);
    benchmark::RunSpecifiedBenchmarks();
    Compare(Consumer::WORDS, "every word summed", rounds);
    Compare(Consumer::LINES, "one byte a cache line", rounds);
    benchmark::Shutdown();
    bench::RemoveTempFile(BenchFile());
    return 0;
}
