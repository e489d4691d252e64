#pragma once
// Shared by the fuzz targets: the engine's fatal report throws FuzzFatalReport
// instead of ending the process, so that one bad input ends one run, and no
// message box ever waits for an answer. FUZZ_RunChecked runs one input and
// checks that running it again leaves the engine's heap as it found it; FUZZ_MutateAfter
// keeps the tables and counts at the start of an input while the rest mutates
// (FUZZ_MutateBetween also keeps a trailer at its end); FUZZ_MutateInPlace
// changes a few bytes without moving any, so sizes and counts checked against
// the file's length stay true; FUZZ_MutateWithWords puts whole words of a text
// format (the tags of the kit's markup) into an input. With
// KOO_FUZZ_COUNT_REFUSED set, a target prints at its exit how many of its
// inputs the reader refused and how many it took that then ended in the
// fatal report, and runs each input once without the heap check. FuzzFrame
// walks an input in place for a mutator that mends a reader's counts and
// indices after its bytes changed, and cuts a list that runs past the end to
// its whole items. KOO_FUZZ_LOG set writes the engine's log file (the
// readers' refusals) in the working directory.

#include "base/files/FileManager.h"
#include "base/memory/Allocator.h"
#include "sdk/ERRors/ERRlog.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <csignal>
#include <cstring>
#include <initializer_list>
#include <set>
#include <string>
#include <thread>
#include <vector>

struct FuzzFatalReport
{
};

/// Ends the run at a broken check: what broke and the value seen, then an
/// abort, so that libFuzzer keeps the input. Whole numbers (handles among
/// them) print in full.
[[noreturn]] inline void FUZZ_Fail(const char* what, double value)
{
    std::fprintf(stderr, "==FUZZ== %s (%.17g)\n", what, value);
    std::abort();
}

/// Reads an input front to back: bytes, big-endian words, zeros past the end.
class FuzzReader
{
public:
    FuzzReader(const uint8_t* data, size_t size) : m_Data(data), m_Size(size) {}
    bool More() const { return m_Pos < m_Size; }
    uint8_t Byte() { return m_Pos < m_Size ? m_Data[m_Pos++] : 0; }
    int32_t Word()
    {
        uint32_t w = 0;
        for (int i = 0; i < 4; ++i) w = (w << 8) | Byte();
        return int32_t(w);
    }

private:
    const uint8_t* m_Data;
    size_t m_Size;
    size_t m_Pos = 0;
};

/// Set when the fatal report ended the current input.
inline bool FUZZ_gb_FatalReported = false;

inline void FUZZ_ThrowOnFatal(const char*, const char*)
{
    FUZZ_gb_FatalReported = true;
    throw FuzzFatalReport{};
}

/// Set by a target whose reader refused the current input without the
/// fatal report (an error answer).
inline bool FUZZ_gb_Refused = false;
inline void FUZZ_NoteRefused()
{
    FUZZ_gb_Refused = true;
}

/// Set by a target whose reader took the current input whole: a fatal
/// report after it comes from running what was read, not from reading.
inline bool FUZZ_gb_ReadDone = false;
inline void FUZZ_NoteReadDone()
{
    FUZZ_gb_ReadDone = true;
}

/// Inputs run by FUZZ_RunChecked, those refused (the fatal report before
/// FUZZ_NoteReadDone, or FUZZ_NoteRefused) and those the reader took that
/// then ended in the fatal report, counted on the first of the two runs.
inline uint64_t FUZZ_gul_Inputs = 0, FUZZ_gul_RefusedInputs = 0, FUZZ_gul_FatalAfterRead = 0;

inline void FUZZ_PrintRefused()
{
    std::fprintf(stderr, "==FUZZ== refused %llu of %llu inputs; %llu more ended in the fatal report after reading\n",
                 static_cast<unsigned long long>(FUZZ_gul_RefusedInputs), static_cast<unsigned long long>(FUZZ_gul_Inputs),
                 static_cast<unsigned long long>(FUZZ_gul_FatalAfterRead));
}

/// Installs the above once per process.
inline void FUZZ_Init()
{
    static const bool s_bDone = [] {
        ERR_SetFatalHook(&FUZZ_ThrowOnFatal);
        // The game's crash reporter takes these signals when the process
        // starts, and libFuzzer leaves a handler it finds in place: back to
        // the default here (before libFuzzer installs its own, for a target
        // that calls this from LLVMFuzzerInitialize), so that an abort or a
        // fault saves the input that caused it. ASan keeps SIGSEGV.
        for (int signal : {SIGABRT, SIGBUS, SIGILL, SIGFPE}) std::signal(signal, SIG_DFL);
        setenv("KOO_HEADLESS", "1", 1);
        if (std::getenv("KOO_FUZZ_COUNT_REFUSED")) std::atexit(&FUZZ_PrintRefused);
        // The readers' reasons for refusing go to the engine's log file.
        if (std::getenv("KOO_FUZZ_LOG")) ERR_InitLog();
        return true;
    }();
    (void)s_bDone;
}

/// Blocks live in the engine's pool and packed allocators, which serve the
/// default allocator too. The engine's arena is a root region of the leak
/// sanitizer, so these counts are the only way to see a block the engine lost.
/// The file devices' I/O threads delete the read requests released to them
/// after the reader moves on: the count is read once the devices are idle,
/// until it holds still over four reads a millisecond apart.
inline uint64_t FUZZ_LiveBlocks()
{
    for (int wait = 0; wait < 2000 && ixo::FileManager::GetInstance()->IsAnyDeviceBusy(); ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    auto read = [] {
        uint64_t live = 0;
        for (int32_t id : {MEM_ALLOCATOR_POOL, MEM_ALLOCATOR_PACKED})
            if (ixo::Allocator* a = MEM_GetAllocator(id)) live += a->GetLiveCount();
        return live;
    };
    uint64_t last = read();
    for (int steady = 0, round = 0; steady < 4 && round < 2000; ++round)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const uint64_t now = read();
        steady = now == last ? steady + 1 : 0;
        last = now;
    }
    return last;
}

/// Runs input(data, size) twice. The first run makes what the engine makes
/// once on first use (file layer, tables, caches); unless the fatal report
/// ended either run (the game would end there), the second must not leave the
/// engine allocators holding more blocks than before it: more is reported and
/// aborts, so that libFuzzer keeps the input. Fewer is no loss: a request an
/// I/O thread deleted late.
template <class Input>
int FUZZ_RunChecked(const uint8_t* data, size_t size, Input input)
{
    FUZZ_Init();
    FUZZ_gb_FatalReported = FUZZ_gb_Refused = FUZZ_gb_ReadDone = false;
    input(data, size);
    ++FUZZ_gul_Inputs;
    if (FUZZ_gb_FatalReported && FUZZ_gb_ReadDone && !FUZZ_gb_Refused) ++FUZZ_gul_FatalAfterRead;
    else if (FUZZ_gb_FatalReported || FUZZ_gb_Refused) ++FUZZ_gul_RefusedInputs;
    // Counting the refused inputs leaves out the second run and its heap check.
    static const bool s_bCounting = std::getenv("KOO_FUZZ_COUNT_REFUSED") != nullptr;
    if (FUZZ_gb_FatalReported || s_bCounting) return 0;
    const uint64_t before = FUZZ_LiveBlocks();
    input(data, size);
    const uint64_t after = FUZZ_LiveBlocks();
    if (!FUZZ_gb_FatalReported && after > before)
    {
        std::fprintf(stderr, "==FUZZ== engine heap: %llu live blocks before the input, %llu after\n",
                     static_cast<unsigned long long>(before), static_cast<unsigned long long>(after));
        std::abort();
    }
    return 0;
}

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

/// True with KOO_FUZZ_PLAIN_MUTATION set: the targets' own mutators step
/// aside for libFuzzer's, so that the two can be compared.
inline bool FUZZ_PlainMutation()
{
    static const bool s_bPlain = std::getenv("KOO_FUZZ_PLAIN_MUTATION") != nullptr;
    return s_bPlain;
}

/// Mutation for inputs whose first keep bytes hold the tables and counts a
/// reader checks before anything else: three times in four only the bytes
/// after them change, so that most runs reach past those checks; the fourth
/// time the whole input does.
inline size_t FUZZ_MutateAfter(uint8_t* data, size_t size, size_t maxSize, unsigned int seed, size_t keep)
{
    if (keep == 0 || keep >= size || keep >= maxSize || seed % 4 == 0) return LLVMFuzzerMutate(data, size, maxSize);
    return keep + LLVMFuzzerMutate(data + keep, size - keep, maxSize - keep);
}

/// As FUZZ_MutateAfter for inputs that also end in a fixed record (a
/// trailer): three times in four only the bytes between the first keepFront
/// and the last keepBack change, and the trailer moves to the new end.
inline size_t FUZZ_MutateBetween(uint8_t* data, size_t size, size_t maxSize, unsigned int seed, size_t keepFront,
                                 size_t keepBack)
{
    const size_t kept = keepFront + keepBack;
    if (keepBack == 0) return FUZZ_MutateAfter(data, size, maxSize, seed, keepFront);
    if (kept >= size || kept >= maxSize || seed % 4 == 0) return LLVMFuzzerMutate(data, size, maxSize);
    uint8_t back[256];
    if (keepBack > sizeof(back)) return LLVMFuzzerMutate(data, size, maxSize);
    std::memcpy(back, data + size - keepBack, keepBack);
    const size_t middle = LLVMFuzzerMutate(data + keepFront, size - kept, maxSize - kept);
    std::memcpy(data + keepFront + middle, back, keepBack);
    return keepFront + middle + keepBack;
}

/// Mutation that moves no byte: up to 16 bytes at a place between the first
/// keep and end change in place (values of fields, not the file's shape), so
/// that the sizes, counts and offsets a reader checks against the length
/// stay true.
inline size_t FUZZ_MutateInPlace(uint8_t* data, size_t size, unsigned int seed, size_t keep, size_t end = SIZE_MAX)
{
    end = std::min(end, size);
    if (keep >= end) return size;
    const size_t at = keep + (seed / 4) % (end - keep);
    const size_t length = std::min<size_t>(16, end - at);
    uint8_t window[16];
    std::memcpy(window, data + at, length);
    const size_t changed = LLVMFuzzerMutate(window, length, length);
    std::memcpy(data + at, window, std::min(changed, length));
    return size;
}

/// The usual mix for a reader whose first keep bytes pick what it reads and
/// whose file holds sizes and counts: one time in four the whole input
/// mutates, one in four the bytes after keep grow or shrink, two in four
/// they change in place.
inline size_t FUZZ_MutateFramed(uint8_t* data, size_t size, size_t maxSize, unsigned int seed, size_t keep)
{
    if (seed % 4 == 0 || keep >= size) return LLVMFuzzerMutate(data, size, maxSize);
    if (seed % 4 == 1) return FUZZ_MutateAfter(data, size, maxSize, seed | 1, keep);
    return FUZZ_MutateInPlace(data, size, seed, keep);
}

/// Little-endian word at p.
inline uint32_t FUZZ_LE32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

/// Walks an input in place for a mutator that mends a reader's frame once
/// its bytes changed: a count whose items no longer fit what is left comes
/// down to a number that fits, an index to one below what it indexes. Fields
/// are little-endian unless bigEndian; a walk past the end reads zeros and
/// changes nothing.
class FuzzFrame
{
public:
    FuzzFrame(uint8_t* data, size_t size, bool bigEndian = false) : m_Data(data), m_Size(size), m_Big(bigEndian) {}
    size_t Left() const { return m_Size - m_Pos; }
    size_t Position() const { return m_Pos; }
    void Skip(uint64_t n)
    {
        m_bShort = m_bShort || n > Left();
        m_Pos = n < Left() ? m_Pos + size_t(n) : m_Size;
    }
    void Seek(size_t position) { m_Pos = std::min(position, m_Size); }
    /// Reads a field of bytes (1, 2 or 4) and moves past it.
    uint32_t Field(size_t bytes)
    {
        m_Last = m_Pos;
        m_LastBytes = bytes <= Left() ? bytes : 0;
        m_bShort = m_bShort || bytes > Left();
        uint32_t v = 0;
        for (size_t i = 0; i < m_LastBytes; ++i)
            v |= uint32_t(m_Data[m_Pos + i]) << (8 * (m_Big ? m_LastBytes - 1 - i : i));
        Skip(bytes);
        return v;
    }
    /// Rewrites the field read last.
    void Set(uint32_t v)
    {
        for (size_t i = 0; i < m_LastBytes; ++i)
            m_Data[m_Last + i] = uint8_t(v >> (8 * (m_Big ? m_LastBytes - 1 - i : i)));
    }
    /// A count of items of itemSize bytes that start after more bytes.
    uint32_t Count(size_t bytes, size_t itemSize, size_t after = 0)
    {
        const uint32_t count = Field(bytes);
        const size_t room = Left() > after ? Left() - after : 0;
        const uint64_t fit = itemSize ? room / itemSize : UINT32_MAX;
        if (count <= fit) return count;
        const uint32_t mended = uint32_t(count % (fit + 1));
        Set(mended);
        return mended;
    }
    /// Walks a list of count items, item() walking each. A list that runs
    /// past the end comes down to the items that fit whole: the count field
    /// of bytes bytes at countAt is rewritten and the walk stops after the
    /// last whole item. Returns the items kept.
    template <class Item>
    uint32_t Cut(size_t countAt, size_t bytes, uint32_t count, Item item)
    {
        const bool wasShort = m_bShort;
        uint32_t whole = 0;
        for (; whole < count; ++whole)
        {
            const size_t at = m_Pos;
            m_bShort = false;
            item();
            if (!m_bShort) continue;
            Seek(at);
            for (size_t i = 0; i < bytes && countAt + i < m_Size; ++i)
                m_Data[countAt + i] = uint8_t(whole >> (8 * (m_Big ? bytes - 1 - i : i)));
            break;
        }
        m_bShort = wasShort;
        return whole;
    }
    /// An index into limit things (any value when limit is 0).
    uint32_t Index(size_t bytes, uint32_t limit)
    {
        const uint32_t index = Field(bytes);
        if (limit == 0 || index < limit) return index;
        Set(index % limit);
        return index % limit;
    }

private:
    uint8_t* m_Data;
    size_t m_Size;
    bool m_Big;
    bool m_bShort = false;  // a field or skip asked for more than was left
    size_t m_Pos = 0, m_Last = 0, m_LastBytes = 0;
};

/// The tags of a markup text ("<NAME>" and "</NAME>"), each once.
inline std::vector<std::string> FUZZ_MarkupTags(const std::string& text)
{
    std::set<std::string> tags;
    for (size_t open = text.find('<'); open != std::string::npos; open = text.find('<', open + 1))
    {
        const size_t close = text.find('>', open);
        if (close == std::string::npos) break;
        if (close - open < 40) tags.insert(text.substr(open, close - open + 1));
    }
    return {tags.begin(), tags.end()};
}

/// Mutation for text formats whose readers want whole words: one time in
/// three a word of words goes in after the first keep bytes, at a place the
/// seed picks (over the bytes there one time in two); otherwise
/// FUZZ_MutateAfter.
inline size_t FUZZ_MutateWithWords(uint8_t* data, size_t size, size_t maxSize, unsigned int seed,
                                   const std::vector<std::string>& words, size_t keep = 0)
{
    if (words.empty() || seed % 3 != 0 || keep > size) return FUZZ_MutateAfter(data, size, maxSize, seed, keep);
    const std::string& word = words[(seed / 3) % words.size()];
    if (word.size() > maxSize - keep) return FUZZ_MutateAfter(data, size, maxSize, seed, keep);
    // The word ends inside maxSize.
    const size_t at = std::min(keep + (size > keep ? (seed / 7) % (size - keep + 1) : 0), maxSize - word.size());
    const bool over = (seed / 5) % 2 != 0;
    const size_t tail = over ? (at + word.size() < size ? size - at - word.size() : 0) : size - at;
    size_t newSize = at + word.size() + tail;
    if (newSize > maxSize) newSize = maxSize;
    const size_t moved = newSize - at - word.size();
    std::memmove(data + at + word.size(), data + size - tail, moved);
    std::memcpy(data + at, word.data(), word.size());
    return newSize;
}

/// The two entry points of a target whose inputs run over the maths library
/// (its tables set up once): each input runs through FUZZ_RunChecked.
#define FUZZ_MATH_TARGET(input)                                               \
    extern "C" int LLVMFuzzerInitialize(int*, char***)                        \
    {                                                                         \
        FUZZ_Init();                                                          \
        MATH_Init();                                                          \
        return 0;                                                             \
    }                                                                         \
    extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)   \
    {                                                                         \
        return FUZZ_RunChecked(data, size, input);                            \
    }
