// Fault catching over POSIX signals and the C++ terminate handler. The
// handlers run on an alternate signal stack, gather the registers from the
// signal context and a stack walk (backtrace), and hand one fault record to
// the reporter; a second fault while a report is written ends the process.

#include "platform/crash/CRASHhandler.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <execinfo.h>
#include <link.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/sysinfo.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

namespace
{
CRASH_tdpfn_Reporter s_pfnReporter = nullptr;
std::atomic<int> s_Reporting{0};
constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
alignas(16) char s_AltStack[1 << 16];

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

[[noreturn]] void Report(CRASH_tdst_Fault* f)
{
    if (s_Reporting.exchange(1) != 0)
        for (;;) pause();  // another thread reports and ends the process
    if (s_pfnReporter) s_pfnReporter(*f);
    _exit(static_cast<int>(f->ul_Code & 0xFF));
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

int ModuleVisit(dl_phdr_info* info, size_t, void* data)
{
    auto* args = static_cast<std::pair<CRASH_tdpfn_Module, void*>*>(data);
    uint64_t low = UINT64_MAX, high = 0;
    for (int i = 0; i < info->dlpi_phnum; ++i)
    {
        const ElfW(Phdr)& p = info->dlpi_phdr[i];
        if (p.p_type != PT_LOAD) continue;
        low = std::min<uint64_t>(low, info->dlpi_addr + p.p_vaddr);
        high = std::max<uint64_t>(high, info->dlpi_addr + p.p_vaddr + p.p_memsz);
    }
    if (high == 0) return 0;
    char exe[512] = "";
    const char* name = info->dlpi_name;
    if (!name || !*name)
    {
        ssize_t n = readlink("/proc/self/exe", exe, sizeof(exe) - 1);
        exe[n > 0 ? n : 0] = 0;
        name = exe;
    }
    args->first(name, low, high - low, args->second);
    return 0;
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

void CRASH_ForEachModule(CRASH_tdpfn_Module callback, void* context)
{
    std::pair<CRASH_tdpfn_Module, void*> args{callback, context};
    dl_iterate_phdr(&ModuleVisit, &args);
}

void CRASH_GetFunctionName(void* address, bool returnAddress, char* out, size_t size)
{
    out[0] = 0;
    Dl_info info;
    if (!dladdr(static_cast<char*>(address) - (returnAddress ? 1 : 0), &info) || !info.dli_sname) return;
    int status = 0;
    char* demangled = abi::__cxa_demangle(info.dli_sname, nullptr, nullptr, &status);
    std::snprintf(out, size, "%s", status == 0 && demangled ? demangled : info.dli_sname);
    std::free(demangled);
}

uint32_t CRASH_GetThreadId() { return static_cast<uint32_t>(syscall(SYS_gettid)); }
