// Reading every file of a container held in compressed speed-mode streams,
// against the raw path: the file streamed with read() in 256 KB windows, each
// block unpacked with lzo1x_decompress_safe (result codes and sizes checked)
// and the records cut out of the unpacked bytes. Both sides sum the words of
// every record they deliver and the sums are compared. The sides run in
// alternating passes, the order reversed every round; the ratio line gives the
// median of raw time / container time (1.0: no overhead over the raw path).

#include "contentkit/ContainerWriter.h"
#include "sdk/BIGfiles/BIGopen.h"
#include "sdk/BIGfiles/BIGread.h"
#include "sdk/BIGfiles/BIGstream.h"
#include "sdk/BIGfiles/LOAding/LOAyield.h"

#include "support/BenchSupport.h"

#include <benchmark/benchmark.h>
#include <lzo/lzo1x.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <algorithm>
#include <fcntl.h>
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
        f.path = bench::MakeTempFile("/tmp", "bench_container", ".BF");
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

/// One pass through the container; answers the word sum of every record.
uint64_t ContainerPass()
{
    Fixture& f = TheFixture();
    uint64_t total = 0, sum = 0;
    ENG_gb_DynamicLoading = 1;
    for (uint32_t key : f.streamKeys)
    {
        BIG_SpeedMode_Start(key, 0);
        LOA_SetFetchAnyFile(1);
        for (int r = 0; r < kRecordsPerStream; r++)
        {
            uint32_t n = 0;
            const uint8_t* data = BIG_ReadFileToTemp(0, &n, 1);
            if (!data) break;
            sum = bench::WordSum(data, n, sum);
            total += n;
        }
        BIG_SpeedMode_Stop();
    }
    ENG_gb_DynamicLoading = 0;
    return total == f.decodedBytes ? sum : 0;
}

/// The file read front to back with read() in 256 KB windows; bytes not yet
/// used are moved to the front of the buffer before the next window.
class WindowReader
{
public:
    static constexpr size_t kWindow = 256u << 10;
    explicit WindowReader(const std::string& path) : m_Fd(::open(path.c_str(), O_RDONLY)), m_Buffer(4 * kWindow) {}
    ~WindowReader()
    {
        if (m_Fd >= 0) ::close(m_Fd);
    }
    /// At least n bytes at Data(), or false at the end of the file.
    bool Need(size_t n)
    {
        while (m_End - m_Begin < n)
        {
            if (m_Begin)
            {
                std::memmove(m_Buffer.data(), m_Buffer.data() + m_Begin, m_End - m_Begin);
                m_End -= m_Begin;
                m_Begin = 0;
            }
            if (m_Buffer.size() < n + kWindow) m_Buffer.resize(n + kWindow);
            ssize_t got = m_Fd >= 0 ? ::read(m_Fd, m_Buffer.data() + m_End, kWindow) : -1;
            if (got <= 0) return false;
            m_End += size_t(got);
        }
        return true;
    }
    const uint8_t* Data() const { return m_Buffer.data() + m_Begin; }
    void Skip(uint64_t n)
    {
        while (n)
        {
            if (m_Begin == m_End && !Need(1)) return;
            size_t step = size_t(std::min<uint64_t>(n, m_End - m_Begin));
            m_Begin += step;
            m_Position += step;
            n -= step;
        }
    }
    uint64_t Position() const { return m_Position; }

private:
    int m_Fd;
    std::vector<uint8_t> m_Buffer;
    size_t m_Begin = 0, m_End = 0;
    uint64_t m_Position = 0;
};

uint32_t U32(const uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

/// Unpacks one stream's blocks (length bytes from the reader) into out;
/// answers the unpacked size, or -1 on a bad block or result code.
int64_t UnpackStream(WindowReader& in, uint32_t length, std::vector<uint8_t>& out)
{
    uint64_t produced = 0, consumed = 0;
    while (consumed + 4 <= length && in.Need(4))
    {
        uint32_t u = U32(in.Data());
        if (u == 0)
        {
            in.Skip(4);
            consumed += 4;
            break;
        }
        if (!in.Need(8)) return -1;
        uint32_t word = U32(in.Data() + 4);
        uint32_t size = word & 0x7FFFFFFFu;
        if ((word & 0x80000000u) || consumed + 8 + size > length || !in.Need(8 + size)) return -1;
        if (out.size() < produced + u) out.resize(produced + u);
        if (size < u)
        {
            lzo_uint outLen = u;
            int rc = lzo1x_decompress_safe(in.Data() + 8, size, out.data() + produced, &outLen, nullptr);
            if (rc != LZO_E_OK || outLen != u) return -1;
        }
        else
            std::memcpy(out.data() + produced, in.Data() + 8, u);
        produced += u;
        in.Skip(8 + size);
        consumed += 8 + size;
    }
    in.Skip(length - consumed);
    return int64_t(produced);
}

/// One raw pass; answers the word sum of every record cut out of the streams.
uint64_t RawPass(std::vector<uint8_t>& out)
{
    Fixture& f = TheFixture();
    std::vector<std::pair<uint64_t, uint32_t>> streams = f.streams;
    std::sort(streams.begin(), streams.end());
    WindowReader in(f.path);
    uint64_t sum = 0, total = 0;
    for (const auto& [pos, length] : streams)
    {
        if (pos < in.Position()) return 0;
        in.Skip(pos - in.Position() + 4);  // the record's length word
        int64_t produced = UnpackStream(in, length, out);
        if (produced < 0) return 0;
        // Records: length, a zero word, key, then the bytes.
        for (uint64_t at = 0; at + 12 <= uint64_t(produced);)
        {
            uint32_t n = U32(&out[at]);
            if (at + 12 + n > uint64_t(produced)) return 0;
            sum = bench::WordSum(&out[at + 12], n, sum);
            total += n;
            at += 12 + n;
        }
    }
    return total == f.decodedBytes ? sum : 0;
}

void ReadAllThroughTheContainer(benchmark::State& state)
{
    for (auto _ : state)
        if (!ContainerPass()) state.SkipWithError("wrong bytes");
    state.SetBytesProcessed(int64_t(state.iterations() * TheFixture().decodedBytes));
}

void ReadAllRaw(benchmark::State& state)
{
    std::vector<uint8_t> out;
    for (auto _ : state)
        if (!RawPass(out)) state.SkipWithError("wrong bytes or a bad block");
    state.SetBytesProcessed(int64_t(state.iterations() * TheFixture().decodedBytes));
}

BENCHMARK(ReadAllRaw)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(ReadAllThroughTheContainer)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

void Compare(int rounds)
{
    std::vector<uint8_t> out;
    uint64_t expected = RawPass(out);
    if (!expected || ContainerPass() != expected)
    {
        std::fprintf(stderr, "the container and the raw path delivered other bytes\n");
        std::exit(1);
    }
    // Side 0: the container; side 1: the raw path. Two passes per block.
    bench::Rounds r = bench::Alternate(
        2, rounds, [](size_t) {},
        [&](size_t side) {
            for (int i = 0; i < 2; ++i)
                if ((side == 0 ? ContainerPass() : RawPass(out)) != expected)
                {
                    std::fprintf(stderr, "a pass delivered other bytes\n");
                    std::exit(1);
                }
        });
    Fixture& f = TheFixture();
    std::printf("container %.1f ms, raw %.1f ms per pass over a %.1f MB file (%.1f MB decoded)\n",
                r.MedianWall(0) / 2 * 1e3, r.MedianWall(1) / 2 * 1e3, double(f.fileBytes) / 1e6,
                double(f.decodedBytes) / 1e6);
    bench::PrintRatio("container reads / raw read() + lzo1x", r.Ratios(0, 1), 0.9);
}
}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    const int rounds = bench::RoundsFromArgs(argc, argv, 7);
    TheFixture();  // built before any timing
    benchmark::RunSpecifiedBenchmarks();
    Compare(rounds);
    benchmark::Shutdown();
    Fixture& f = TheFixture();
    BIG_Close();
    bench::RemoveTempFile(f.path);
    return 0;
}
