// Crash report.
//
// Crash.log is plain text with CR LF line ends: a header (caption, date,
// executable size and time), the description of the fault, the address and
// registers, the memory status, the loaded modules and a stack walk with the
// function of every frame. Registers and addresses are written in full
// 64-bit width. The report is written from the fault handler, on a thread
// that may hold any lock of the C library: it formats into fixed buffers with
// the crash layer's formatter, writes straight to the file descriptor, and
// takes local time from the zone offsets read at installation.

#include "pc/PCCrash.h"

#include "platform/os/OSfile.h"

#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <ctime>

namespace
{
char s_Caption[128] = "Crash Report";
char s_FileName[64] = "Crash.log";
int s_Fd = -1;
// Seconds east of UTC, read at installation: now and at the executable's
// modification time (daylight saving may differ).
long s_UtcOffset = 0;
long s_ExeUtcOffset = 0;

void Line(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Formats one line (cut to 1,021 characters) and appends CR LF.
void Line(const char* format, ...)
{
    char buffer[1024];
    va_list args;
    va_start(args, format);
    size_t length = CRASH_FormatV(buffer, sizeof(buffer) - 2, format, args);
    va_end(args);
    buffer[length++] = '\r';
    buffer[length++] = '\n';
    ssize_t written = ::write(s_Fd, buffer, length);
    (void)written;
}

struct CtimeBuffer
{
    char sz_Text[32];
};

// A time in the C library's ctime form ("Wed Jun 30 21:49:08 1993\n").
CtimeBuffer CtimeText(int64_t seconds)
{
    static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    CRASH_tdst_Time t;
    CRASH_SplitTime(seconds, &t);
    CtimeBuffer out;
    CRASH_Format(out.sz_Text, sizeof(out.sz_Text), "%s %s%3d %02d:%02d:%02d %d\n", kDays[t.i_WeekDay],
                 kMonths[t.i_Month - 1], t.i_Day, t.i_Hour, t.i_Minute, t.i_Second, t.i_Year);
    return out;
}

void WriteHeader()
{
    Line("************************************************");
    Line("**");
    Line("**  Crash Report for: %s ", s_Caption);
    CRASH_tdst_Time t;
    CRASH_SplitTime(int64_t(std::time(nullptr)) + s_UtcOffset, &t);
    Line("**  Date:             %02d/%02d/%d %02d:%02d:%02d", t.i_Month, t.i_Day, t.i_Year, t.i_Hour, t.i_Minute,
         t.i_Second);
    struct stat st;
    if (::stat("/proc/self/exe", &st) == 0)
    {
        Line("**  Executable Size:  %s", PCCrash_Grouped(uint64_t(st.st_size)).sz_Text);
        Line("**  Executable Time:  %s**", CtimeText(int64_t(st.st_mtime) + s_ExeUtcOffset).sz_Text);
    }
    Line("************************************************");
}

const char* Describe(uint32_t code)
{
    switch (code)
    {
    case CRASH_CODE_MISALIGNMENT: return "Data type misalignment";
    case CRASH_CODE_IN_PAGE_ERROR: return "Page fault: read error";
    case CRASH_CODE_ILLEGAL_INSTRUCTION: return "Illegal instruction";
    case CRASH_CODE_FLT_DIVIDE_BY_ZERO: return "Float Division by zero";
    case CRASH_CODE_FLT_OVERFLOW: return "Float overflow";
    case CRASH_CODE_INT_DIVIDE_BY_ZERO: return "Integer Division by zero";
    case CRASH_CODE_INT_OVERFLOW: return "Integer overflow";
    case CRASH_CODE_STACK_OVERFLOW: return "Stack overflow";
    default: return nullptr;
    }
}

void WriteDescription(const CRASH_tdst_Fault& f)
{
    Line("\r\n-- DESCRIPTION --\r\n");
    if (f.b_Sent)
        Line("Signal sent by process %d", static_cast<int>(f.i_SenderPid));
    else if (f.ul_Code == CRASH_CODE_ACCESS_VIOLATION)
        Line("Access Violation: Attempt to %s data at 0x%016llX", f.b_Write ? "write" : "read",
             static_cast<unsigned long long>(f.ull_DataAddress));
    else if (const char* text = Describe(f.ul_Code))
        Line("%s", text);
    else
        Line("Exception error 0x%08X", f.ul_Code);
    if (f.i_Signal)
    {
        // The untranslated description: strsignal may read the message catalogues.
        const char* text = sigdescr_np(f.i_Signal);
        Line("Signal: %d (%s)", f.i_Signal, text ? text : "Unknown signal");
    }
    uint32_t thread = CRASH_GetThreadId();
    Line("Error occured in thread: 0x%08X (%d)", thread, static_cast<int>(thread));
}

void WriteRegisters(const CRASH_tdst_Fault& f)
{
    const CRASH_tdst_Registers& r = f.st_Registers;
    using U = unsigned long long;
    Line("\r\n-- EXCEPTION --\r\n");
    Line("Exception at:         0x%016llX", U(f.ull_Address));
    Line("Integer Registers:    RDI=%016llX    RSI=%016llX    RAX=%016llX    RBX   =%016llX    RCX  =%016llX   "
         "RDX  =%016llX",
         U(r.rdi), U(r.rsi), U(r.rax), U(r.rbx), U(r.rcx), U(r.rdx));
    Line("                      R8 =%016llX    R9 =%016llX    R10=%016llX    R11   =%016llX    R12  =%016llX   "
         "R13  =%016llX    R14=%016llX    R15=%016llX",
         U(r.r8), U(r.r9), U(r.r10), U(r.r11), U(r.r12), U(r.r13), U(r.r14), U(r.r15));
    Line("Control Registers:    RBP=%016llX    RIP=%016llX    RSP=%016llX    EFlags=%08X    SegCS=%08X   SegSS=%08X",
         U(r.rbp), U(r.rip), U(r.rsp), unsigned(r.eflags), unsigned(r.cs), unsigned(r.ss));
}

void WriteMemory()
{
    CRASH_tdst_MemoryStatus m;
    CRASH_GetMemoryStatus(&m);
    Line("\r\n-- MEMORY STATUS --\r\n");
    Line("Load          = %15s  Total Physical    = %15s  Available Physical = %15s",
         PCCrash_Grouped(m.ul_Load).sz_Text, PCCrash_Grouped(m.ull_TotalPhysical).sz_Text,
         PCCrash_Grouped(m.ull_AvailablePhysical).sz_Text);
    Line("Total Virtual = %15s  Available Virtual = %15s", PCCrash_Grouped(m.ull_TotalVirtual).sz_Text,
         PCCrash_Grouped(m.ull_AvailableVirtual).sz_Text);
}

void WriteModule(const char* path, uint64_t base, uint64_t size, void*)
{
    Line("Module: %-48s  Size: %10s   Base Adress: 0x%016llX", path, PCCrash_Grouped(size).sz_Text,
         static_cast<unsigned long long>(base));
}

void WriteStack(const CRASH_tdst_Fault& f)
{
    Line("\r\n-- STACK WALK --\r\n");
    for (int i = 0; i < f.i_FrameCount; ++i)
    {
        char name[512];
        // A signal's walk starts at the faulting instruction; every other
        // frame (and each frame of a terminate report) is a return address.
        CRASH_GetFunctionName(f.ap_Frames[i], i > 0 || f.i_Signal == 0, name, sizeof(name));
        uint64_t pc = reinterpret_cast<uint64_t>(f.ap_Frames[i]);
        uint64_t ret = i + 1 < f.i_FrameCount ? reinterpret_cast<uint64_t>(f.ap_Frames[i + 1]) : 0;
        Line("Address: 0x%016llX   Return : 0x%016llX   Function : %s", static_cast<unsigned long long>(pc),
             static_cast<unsigned long long>(ret), name[0] ? name : "?");
    }
}

void Reporter(const CRASH_tdst_Fault& fault) { PCCrash_WriteReport(fault); }
}  // namespace

PCCrash_tdst_Grouped PCCrash_Grouped(uint64_t value)
{
    char digits[24];
    size_t count = CRASH_Format(digits, sizeof(digits), "%llu", static_cast<unsigned long long>(value));
    PCCrash_tdst_Grouped out;
    size_t n = 0;
    for (size_t i = 0; i < count; ++i)
    {
        if (i && (count - i) % 3 == 0) out.sz_Text[n++] = ',';
        out.sz_Text[n++] = digits[i];
    }
    out.sz_Text[n] = 0;
    return out;
}

bool PCCrash_WriteReport(const CRASH_tdst_Fault& fault)
{
    s_Fd = ::open(s_FileName, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (s_Fd < 0) return false;
    WriteHeader();
    WriteDescription(fault);
    WriteRegisters(fault);
    WriteMemory();
    Line("\r\n-- MODULES LIST --\r\n");
    CRASH_ForEachModule(&WriteModule, nullptr);
    WriteStack(fault);
    ::close(s_Fd);
    s_Fd = -1;
    return true;
}

void PCCrash_Install(const char* caption, const char* fileName)
{
    std::snprintf(s_Caption, sizeof(s_Caption), "%s", caption);
    std::snprintf(s_FileName, sizeof(s_FileName), "%s", fileName);
    OS_DeleteFile(s_FileName);
    time_t now = std::time(nullptr);
    struct tm local;
    if (localtime_r(&now, &local)) s_UtcOffset = local.tm_gmtoff;
    struct stat st;
    if (::stat("/proc/self/exe", &st) == 0 && localtime_r(&st.st_mtime, &local)) s_ExeUtcOffset = local.tm_gmtoff;
    CRASH_Install(&Reporter);
}
