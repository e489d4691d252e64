// Crash report.
//
// Crash.log is plain text with CR LF line ends: a header (caption, date,
// executable size and time), the description of the fault, the address and
// registers, the memory status, the loaded modules and a stack walk with the
// function of every frame. Registers and addresses are written in full
// 64-bit width. The report is written from the fault handler, so it formats
// into fixed buffers and writes straight to the file descriptor.

#include "pc/PCCrash.h"

#include "platform/os/OSfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace
{
char s_Caption[128] = "Crash Report";
char s_FileName[64] = "Crash.log";
int s_Fd = -1;

void Line(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Formats one line (cut to 1,021 characters) and appends CR LF.
void Line(const char* format, ...)
{
    char buffer[1024];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(buffer, sizeof(buffer) - 2, format, args);
    va_end(args);
    size_t length = n < 0 ? 0 : std::min<size_t>(size_t(n), sizeof(buffer) - 3);
    buffer[length++] = '\r';
    buffer[length++] = '\n';
    ssize_t written = ::write(s_Fd, buffer, length);
    (void)written;
}

void WriteHeader()
{
    Line("************************************************");
    Line("**");
    Line("**  Crash Report for: %s ", s_Caption);
    time_t now = std::time(nullptr);
    struct tm t;
    localtime_r(&now, &t);
    Line("**  Date:             %02d/%02d/%d %02d:%02d:%02d", t.tm_mon + 1, t.tm_mday, t.tm_year + 1900, t.tm_hour,
         t.tm_min, t.tm_sec);
    struct stat st;
    if (::stat("/proc/self/exe", &st) == 0)
    {
        char when[64];
        ctime_r(&st.st_mtime, when);
        Line("**  Executable Size:  %s", PCCrash_Grouped(uint64_t(st.st_size)).c_str());
        Line("**  Executable Time:  %s**", when);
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
    if (f.i_Signal) Line("Signal: %d (%s)", f.i_Signal, strsignal(f.i_Signal));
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
         PCCrash_Grouped(m.ul_Load).c_str(), PCCrash_Grouped(m.ull_TotalPhysical).c_str(),
         PCCrash_Grouped(m.ull_AvailablePhysical).c_str());
    Line("Total Virtual = %15s  Available Virtual = %15s", PCCrash_Grouped(m.ull_TotalVirtual).c_str(),
         PCCrash_Grouped(m.ull_AvailableVirtual).c_str());
}

void WriteModule(const char* path, uint64_t base, uint64_t size, void*)
{
    Line("Module: %-48s  Size: %10s   Base Adress: 0x%016llX", path, PCCrash_Grouped(size).c_str(),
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

std::string PCCrash_Grouped(uint64_t value)
{
    std::string digits = std::to_string(value);
    std::string out;
    for (size_t i = 0; i < digits.size(); ++i)
    {
        if (i && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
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
    CRASH_Install(&Reporter);
}
