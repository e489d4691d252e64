// Fault catching over POSIX signals and the C++ terminate handler. The
// handlers run on an alternate signal stack, gather the registers from the
// signal context and a stack walk (backtrace), and hand one fault record to
// the reporter; a second fault while a report is written ends the process.
//
// The queries the reporter calls read the loader's structures without its
// locks (_dl_find_object and the list of loaded objects), demangle with the
// allocation-free demangler and format into the caller's buffers.

#include "platform/crash/CRASHhandler.h"

#define HAVE_DECL_BASENAME 1  // <cstring> declares it; the demangler's header must not again
#include <libiberty/demangle.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <execinfo.h>
#include <link.h>
#include <signal.h>
#include <sys/auxv.h>
#include <sys/resource.h>
#include <sys/sysinfo.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <exception>

namespace
{
CRASH_tdpfn_Reporter s_pfnReporter = nullptr;
std::atomic<int> s_Reporting{0};
int s_ExitStatus = 0;  // set once a report starts
constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr unsigned kReportSeconds = 10;
// Room for the report's line buffers and the demangler, which keeps its parse
// on the stack (some 70 bytes per character of the longest name it takes).
alignas(16) char s_AltStack[1 << 18];
constexpr size_t kLongestDemangledName = 1024;

uint32_t CodeOf(int signal, int code, const void* address, const CRASH_tdst_Registers& r)
{
    switch (signal)
    {
    case SIGSEGV:
    {
        uint64_t a = reinterpret_cast<uint64_t>(address);
        bool nearStack = a + 65536 >= r.rsp && a <= r.rsp + 65536 && a != 0;
        return nearStack ? CRASH_CODE_STACK_OVERFLOW : CRASH_CODE_ACCESS_VIOLATION;
    }
    case SIGBUS: return code == BUS_ADRALN ? CRASH_CODE_MISALIGNMENT : CRASH_CODE_IN_PAGE_ERROR;
    case SIGILL: return CRASH_CODE_ILLEGAL_INSTRUCTION;
    case SIGFPE:
        switch (code)
        {
        case FPE_INTDIV: return CRASH_CODE_INT_DIVIDE_BY_ZERO;
        case FPE_INTOVF: return CRASH_CODE_INT_OVERFLOW;
        case FPE_FLTDIV: return CRASH_CODE_FLT_DIVIDE_BY_ZERO;
        case FPE_FLTOVF: return CRASH_CODE_FLT_OVERFLOW;
        default: return CRASH_CODE_INT_DIVIDE_BY_ZERO;
        }
    default: return CRASH_CODE_ABORT;
    }
}

void ReadRegisters(const ucontext_t* uc, CRASH_tdst_Registers* r)
{
#if defined(__x86_64__)
    const greg_t* g = uc->uc_mcontext.gregs;
    r->rax = uint64_t(g[REG_RAX]), r->rbx = uint64_t(g[REG_RBX]), r->rcx = uint64_t(g[REG_RCX]);
    r->rdx = uint64_t(g[REG_RDX]), r->rsi = uint64_t(g[REG_RSI]), r->rdi = uint64_t(g[REG_RDI]);
    r->rbp = uint64_t(g[REG_RBP]), r->rsp = uint64_t(g[REG_RSP]), r->rip = uint64_t(g[REG_RIP]);
    r->eflags = uint64_t(g[REG_EFL]);
    r->r8 = uint64_t(g[REG_R8]), r->r9 = uint64_t(g[REG_R9]), r->r10 = uint64_t(g[REG_R10]);
    r->r11 = uint64_t(g[REG_R11]), r->r12 = uint64_t(g[REG_R12]), r->r13 = uint64_t(g[REG_R13]);
    r->r14 = uint64_t(g[REG_R14]), r->r15 = uint64_t(g[REG_R15]);
    uint64_t csgsfs = uint64_t(g[REG_CSGSFS]);
    r->cs = uint16_t(csgsfs);
    r->ss = 0x2B;
#else
    (void)uc;
    (void)r;
#endif
}

// Walks the stack and drops the handler's own frames: the walk starts at the
// faulting instruction when it is found.
void Walk(CRASH_tdst_Fault* f)
{
    void* frames[64];
    int n = backtrace(frames, 64);
    int start = 0;
    for (int i = 0; i < n; ++i)
        if (reinterpret_cast<uint64_t>(frames[i]) == f->ull_Address) start = i;
    f->i_FrameCount = 0;
    for (int i = start; i < n; ++i) f->ap_Frames[f->i_FrameCount++] = frames[i];
}

void OnReportTimeout(int) { _exit(s_ExitStatus); }

[[noreturn]] void Report(CRASH_tdst_Fault* f)
{
    if (s_Reporting.exchange(1) != 0)
        for (;;) pause();  // another thread reports and ends the process
    s_ExitStatus = static_cast<int>(f->ul_Code & 0xFF);
    // Should the report wait on something after all, the process still ends.
    struct sigaction action{};
    action.sa_handler = &OnReportTimeout;
    sigemptyset(&action.sa_mask);
    sigaction(SIGALRM, &action, nullptr);
    alarm(kReportSeconds);
    if (s_pfnReporter) s_pfnReporter(*f);
    _exit(s_ExitStatus);
}

void OnSignal(int signal, siginfo_t* info, void* context)
{
    CRASH_tdst_Fault f{};
    f.i_Signal = signal;
    ReadRegisters(static_cast<const ucontext_t*>(context), &f.st_Registers);
    f.ull_Address = f.st_Registers.rip;
    // A positive si_code comes from the processor (or the kernel on its
    // behalf); zero and below are signals sent by kill, sigqueue or tgkill,
    // whose si_addr field is really the sender's process id.
    f.b_Sent = info->si_code <= 0;
    if (f.b_Sent)
        f.i_SenderPid = int32_t(info->si_pid);
    else
    {
        f.ull_DataAddress = reinterpret_cast<uint64_t>(info->si_addr);
#if defined(__x86_64__)
        f.b_Write = (static_cast<const ucontext_t*>(context)->uc_mcontext.gregs[REG_ERR] & 2) != 0;
#endif
    }
    f.ul_Code = CodeOf(signal, info->si_code, f.b_Sent ? nullptr : info->si_addr, f.st_Registers);
    Walk(&f);
    Report(&f);
}

void OnTerminate()
{
    CRASH_tdst_Fault f{};
    f.ul_Code = CRASH_CODE_CPP_EXCEPTION;
    f.i_FrameCount = backtrace(f.ap_Frames, 64);
    f.ull_Address = f.i_FrameCount ? reinterpret_cast<uint64_t>(f.ap_Frames[0]) : 0;
    Report(&f);
}

// A dynamic-section address: the loader has relocated most in place, not
// those of a read-only section (the kernel's own object).
uintptr_t DynamicAddress(const link_map* map, ElfW(Addr) value)
{
    return value < map->l_addr ? map->l_addr + value : value;
}

struct SymbolTable
{
    const ElfW(Sym)* p_Symbols = nullptr;
    const char* p_Names = nullptr;
    uint32_t ul_Count = 0;
};

// The number of dynamic symbols, from the GNU hash table: past the highest
// bucket's start, its chain runs to the entry with the low bit set.
uint32_t GnuHashSymbolCount(const uint32_t* table)
{
    const uint32_t buckets = table[0], first = table[1], bloomWords = table[2];
    const auto* bloom = reinterpret_cast<const ElfW(Addr)*>(table + 4);
    const auto* bucket = reinterpret_cast<const uint32_t*>(bloom + bloomWords);
    const uint32_t* chain = bucket + buckets;
    uint32_t last = 0;
    for (uint32_t i = 0; i < buckets; ++i) last = std::max(last, bucket[i]);
    if (last < first) return first;
    while ((chain[last - first] & 1) == 0) ++last;
    return last + 1;
}

SymbolTable DynamicSymbols(const link_map* map)
{
    SymbolTable table;
    const uint32_t* hash = nullptr;
    const uint32_t* gnuHash = nullptr;
    for (const ElfW(Dyn)* d = map->l_ld; d && d->d_tag != DT_NULL; ++d)
    {
        uintptr_t address = DynamicAddress(map, d->d_un.d_ptr);
        switch (d->d_tag)
        {
        case DT_SYMTAB: table.p_Symbols = reinterpret_cast<const ElfW(Sym)*>(address); break;
        case DT_STRTAB: table.p_Names = reinterpret_cast<const char*>(address); break;
        case DT_HASH: hash = reinterpret_cast<const uint32_t*>(address); break;
        case DT_GNU_HASH: gnuHash = reinterpret_cast<const uint32_t*>(address); break;
        default: break;
        }
    }
    if (!table.p_Symbols || !table.p_Names) return SymbolTable{};
    table.ul_Count = hash ? hash[1] : gnuHash ? GnuHashSymbolCount(gnuHash) : 0;
    return table;
}

// The defined symbol that covers the address, the nearest below it when
// several do; null when none.
const char* SymbolAt(const link_map* map, uintptr_t address)
{
    const SymbolTable table = DynamicSymbols(map);
    const ElfW(Sym)* best = nullptr;
    for (uint32_t i = 0; i < table.ul_Count; ++i)
    {
        const ElfW(Sym)& s = table.p_Symbols[i];
        if (s.st_shndx == SHN_UNDEF || s.st_shndx == SHN_ABS || s.st_value == 0) continue;
        if (ELF64_ST_BIND(s.st_info) == STB_LOCAL || ELF64_ST_TYPE(s.st_info) == STT_TLS) continue;
        uintptr_t start = map->l_addr + s.st_value;
        bool covers = address >= start && (s.st_size ? address < start + s.st_size : address == start);
        if (covers && (!best || best->st_value < s.st_value)) best = &s;
    }
    return best ? table.p_Names + best->st_name : nullptr;
}

struct NameOutput
{
    char* p_Text;
    size_t ul_Size;
    size_t ul_Length;
};

void AppendName(const char* text, size_t length, void* data)
{
    auto* out = static_cast<NameOutput*>(data);
    size_t n = std::min(length, out->ul_Size - 1 - out->ul_Length);
    std::memcpy(out->p_Text + out->ul_Length, text, n);
    out->ul_Length += n;
}

struct FormatOutput
{
    char* p_Text;
    size_t ul_Size;
    size_t ul_Length;
    void Put(char c)
    {
        if (ul_Length + 1 < ul_Size) p_Text[ul_Length++] = c;
    }
    void Put(const char* text, size_t length)
    {
        for (size_t i = 0; i < length; ++i) Put(text[i]);
    }
    void Repeat(char c, size_t count)
    {
        for (size_t i = 0; i < count; ++i) Put(c);
    }
};

// Writes the digits of a value, most significant first; returns their count.
size_t Digits(unsigned long long value, unsigned base, bool upper, char* out)
{
    const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    char reversed[24];
    size_t n = 0;
    do
    {
        reversed[n++] = digits[value % base];
        value /= base;
    } while (value);
    for (size_t i = 0; i < n; ++i) out[i] = reversed[n - 1 - i];
    return n;
}
}  // namespace

void CRASH_Install(CRASH_tdpfn_Reporter reporter)
{
    s_pfnReporter = reporter;
    stack_t stack{};
    stack.ss_sp = s_AltStack;
    stack.ss_size = sizeof(s_AltStack);
    sigaltstack(&stack, nullptr);
    struct sigaction action{};
    action.sa_sigaction = &OnSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int s : kSignals) sigaction(s, &action, nullptr);
    std::set_terminate(&OnTerminate);
    void* warm[1];
    backtrace(warm, 1);  // loads the unwinder now, not inside a handler
}

void CRASH_GetMemoryStatus(CRASH_tdst_MemoryStatus* s)
{
    *s = CRASH_tdst_MemoryStatus{};
    struct sysinfo info;
    if (sysinfo(&info) == 0)
    {
        s->ull_TotalPhysical = uint64_t(info.totalram) * info.mem_unit;
        s->ull_AvailablePhysical = uint64_t(info.freeram + info.bufferram) * info.mem_unit;
        if (s->ull_TotalPhysical)
            s->ul_Load = uint32_t(100 - s->ull_AvailablePhysical * 100 / s->ull_TotalPhysical);
    }
    struct rlimit limit;
    bool limited = getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY;
    s->ull_TotalVirtual = limited ? uint64_t(limit.rlim_cur) : (uint64_t(1) << 47);
    // Read with plain system calls: no heap inside a signal handler.
    uint64_t used = 0;
    int fd = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    if (fd >= 0)
    {
        char text[64];
        ssize_t n = ::read(fd, text, sizeof(text) - 1);
        ::close(fd);
        uint64_t pages = 0;
        for (ssize_t i = 0; i < n && text[i] >= '0' && text[i] <= '9'; ++i) pages = pages * 10 + uint64_t(text[i] - '0');
        used = pages * uint64_t(sysconf(_SC_PAGESIZE));
    }
    s->ull_AvailableVirtual = used < s->ull_TotalVirtual ? s->ull_TotalVirtual - used : 0;
}

namespace
{
/// The range of an object's loadable segments from its program headers, or
/// false when they cannot be read. The loader's lookup answers the mapping
/// of one segment only for an object whose segments leave gaps between them.
bool SegmentsRange(const link_map* map, bool program, uint64_t* start, uint64_t* end)
{
    const ElfW(Phdr)* headers = nullptr;
    size_t count = 0;
    if (program)
    {
        headers = reinterpret_cast<const ElfW(Phdr)*>(getauxval(AT_PHDR));
        count = getauxval(AT_PHNUM);
    }
    else
    {
        // A shared object's ELF header lies at its load bias (first segment
        // at address 0), inside a mapping the loader knows.
        dl_find_object at;
        const auto* header = reinterpret_cast<const ElfW(Ehdr)*>(map->l_addr);
        if (!header || _dl_find_object(const_cast<ElfW(Ehdr)*>(header), &at) != 0 ||
            std::memcmp(header->e_ident, ELFMAG, SELFMAG) != 0 || header->e_phentsize != sizeof(ElfW(Phdr)))
            return false;
        headers = reinterpret_cast<const ElfW(Phdr)*>(reinterpret_cast<const char*>(header) + header->e_phoff);
        count = header->e_phnum;
    }
    if (!headers) return false;
    uint64_t low = UINT64_MAX, high = 0;
    for (size_t i = 0; i < count; ++i)
    {
        if (headers[i].p_type != PT_LOAD) continue;
        low = std::min<uint64_t>(low, map->l_addr + headers[i].p_vaddr);
        high = std::max<uint64_t>(high, map->l_addr + headers[i].p_vaddr + headers[i].p_memsz);
    }
    if (low >= high) return false;
    *start = low, *end = high;
    return true;
}
}  // namespace

void CRASH_ForEachModule(CRASH_tdpfn_Module callback, void* context)
{
    // The loader's list of loaded objects (the executable first), read
    // without its lock; each object's range is that of its loadable segments,
    // else the mapping the loader's lock-free lookup gives.
    for (const link_map* map = _r_debug.r_map; map; map = map->l_next)
    {
        dl_find_object found;
        if (!map->l_ld || _dl_find_object(const_cast<ElfW(Dyn)*>(map->l_ld), &found) != 0) continue;
        char exe[512] = "";
        const char* name = map->l_name;
        const bool program = !name || !*name;
        if (program)
        {
            ssize_t n = readlink("/proc/self/exe", exe, sizeof(exe) - 1);
            exe[n > 0 ? n : 0] = 0;
            name = exe;
        }
        uint64_t start = reinterpret_cast<uint64_t>(found.dlfo_map_start);
        uint64_t end = reinterpret_cast<uint64_t>(found.dlfo_map_end);
        SegmentsRange(map, program && map == _r_debug.r_map, &start, &end);
        callback(name, start, end - start, context);
    }
}

void CRASH_GetFunctionName(void* address, bool returnAddress, char* out, size_t size)
{
    out[0] = 0;
    char* at = static_cast<char*>(address) - (returnAddress ? 1 : 0);
    dl_find_object found;
    if (_dl_find_object(at, &found) != 0) return;
    const char* name = SymbolAt(found.dlfo_link_map, reinterpret_cast<uintptr_t>(at));
    if (!name) return;
    NameOutput text{out, size, 0};
    bool demangled = std::strlen(name) <= kLongestDemangledName &&
                     cplus_demangle_v3_callback(name, DMGL_PARAMS | DMGL_TYPES, &AppendName, &text) != 0;
    if (!demangled)
    {
        text.ul_Length = 0;
        AppendName(name, std::strlen(name), &text);
    }
    out[text.ul_Length] = 0;
}

uint32_t CRASH_GetThreadId() { return static_cast<uint32_t>(syscall(SYS_gettid)); }

size_t CRASH_FormatV(char* out, size_t size, const char* format, va_list args)
{
    FormatOutput o{out, size, 0};
    for (const char* p = format; *p; ++p)
    {
        if (*p != '%')
        {
            o.Put(*p);
            continue;
        }
        const char* directive = p++;
        bool left = false, zeros = false;
        for (;; ++p)
            if (*p == '-')
                left = true;
            else if (*p == '0')
                zeros = true;
            else
                break;
        size_t width = 0;
        while (*p >= '0' && *p <= '9') width = width * 10 + size_t(*p++ - '0');
        int longs = 0;
        while (*p == 'l') ++longs, ++p;
        char digits[24];
        const char* text = digits;
        size_t length = 0;
        bool negative = false;
        switch (*p)
        {
        case 'd':
        {
            long long v = longs > 1 ? va_arg(args, long long) : longs ? va_arg(args, long) : va_arg(args, int);
            negative = v < 0;
            length = Digits(negative ? 0ull - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v),
                            10, false, digits);
            break;
        }
        case 'u':
        case 'x':
        case 'X':
        {
            unsigned long long v = longs > 1 ? va_arg(args, unsigned long long)
                                   : longs   ? va_arg(args, unsigned long)
                                             : va_arg(args, unsigned);
            length = Digits(v, *p == 'u' ? 10 : 16, *p == 'X', digits);
            break;
        }
        case 's':
            text = va_arg(args, const char*);
            if (!text) text = "(null)";
            length = std::strlen(text);
            zeros = false;
            break;
        case 'c':
            digits[0] = static_cast<char>(va_arg(args, int));
            length = 1;
            zeros = false;
            break;
        case '%':
            digits[0] = '%';
            length = 1;
            width = 0;
            break;
        default:
            // Not a conversion this formatter knows: written as it stands.
            o.Put(directive, size_t(p - directive) + (*p ? 1 : 0));
            if (!*p) --p;
            continue;
        }
        size_t used = length + (negative ? 1 : 0);
        size_t pad = width > used ? width - used : 0;
        if (!left && !zeros) o.Repeat(' ', pad);
        if (negative) o.Put('-');
        if (!left && zeros) o.Repeat('0', pad);
        o.Put(text, length);
        if (left) o.Repeat(' ', pad);
    }
    if (size) out[o.ul_Length] = 0;
    return o.ul_Length;
}

size_t CRASH_Format(char* out, size_t size, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    size_t n = CRASH_FormatV(out, size, format, args);
    va_end(args);
    return n;
}

void CRASH_SplitTime(int64_t seconds, CRASH_tdst_Time* t)
{
    int64_t days = seconds / 86400, rest = seconds % 86400;
    if (rest < 0) rest += 86400, --days;
    t->i_Hour = int(rest / 3600);
    t->i_Minute = int(rest / 60 % 60);
    t->i_Second = int(rest % 60);
    t->i_WeekDay = int(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday
    // Days to the civil date, over 400-year eras that begin on 1 March.
    days += 719468;
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const int64_t dayOfEra = days - era * 146097;
    const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const int64_t march = (5 * dayOfYear + 2) / 153;
    t->i_Day = int(dayOfYear - (153 * march + 2) / 5 + 1);
    t->i_Month = int(march < 10 ? march + 3 : march - 9);
    t->i_Year = int(yearOfEra + era * 400 + (t->i_Month <= 2 ? 1 : 0));
}
