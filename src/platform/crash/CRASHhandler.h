#pragma once
// Catching the faults that nobody handles: fatal signals (on an alternate
// stack, so a stack overflow is caught too) and exceptions that leave the
// program (the terminate handler). The first fault is handed to one installed
// reporter with what the system knows about it; the process then ends with the
// low 8 bits of the fault code as its exit status.
//
// The reporter runs inside a signal handler, on a thread interrupted anywhere:
// maybe inside malloc, the time-zone code or the dynamic loader, holding their
// locks. Every query below is therefore safe there: no heap, no stdio, no lock
// that a normal thread may hold.

#include <cstdarg>
#include <cstddef>
#include <cstdint>

enum : uint32_t
{
    CRASH_CODE_ACCESS_VIOLATION = 0xC0000005u,
    CRASH_CODE_MISALIGNMENT = 0x80000002u,
    CRASH_CODE_IN_PAGE_ERROR = 0xC0000006u,
    CRASH_CODE_ILLEGAL_INSTRUCTION = 0xC000001Du,
    CRASH_CODE_FLT_DIVIDE_BY_ZERO = 0xC000008Eu,
    CRASH_CODE_FLT_OVERFLOW = 0xC0000091u,
    CRASH_CODE_INT_DIVIDE_BY_ZERO = 0xC0000094u,
    CRASH_CODE_INT_OVERFLOW = 0xC0000095u,
    CRASH_CODE_STACK_OVERFLOW = 0xC00000FDu,
    CRASH_CODE_ABORT = 0x40000015u,
    CRASH_CODE_CPP_EXCEPTION = 0xE06D7363u,
};

/// The general registers of the faulting context (zero when unknown).
struct CRASH_tdst_Registers
{
    uint64_t rax, rbx, rcx, rdx, rsi, rdi, rbp, rsp, rip, eflags;
    uint64_t r8, r9, r10, r11, r12, r13, r14, r15;
    uint16_t cs, ss;
};

struct CRASH_tdst_Fault
{
    uint32_t ul_Code;            // CRASH_CODE_*
    int i_Signal;                // 0 for an exception
    uint64_t ull_Address;        // instruction address
    uint64_t ull_DataAddress;    // faulting data address (access violations raised by the processor)
    bool b_Write;                // the access was a write
    bool b_Sent;                 // the signal was sent by a process (kill), not raised by the processor
    int32_t i_SenderPid;         // the sending process when b_Sent
    CRASH_tdst_Registers st_Registers;
    void* ap_Frames[64];         // stack walk from the faulting instruction
    int i_FrameCount;
};

typedef void (*CRASH_tdpfn_Reporter)(const CRASH_tdst_Fault& fault);

/// Installs the handlers once; the reporter runs for the first fault only.
/// A report that has not ended the process after 10 s is cut short: the
/// process ends with the fault's exit status all the same.
void CRASH_Install(CRASH_tdpfn_Reporter reporter);

struct CRASH_tdst_MemoryStatus
{
    uint32_t ul_Load;  // percentage of physical memory in use
    uint64_t ull_TotalPhysical, ull_AvailablePhysical, ull_TotalVirtual, ull_AvailableVirtual;
};
void CRASH_GetMemoryStatus(CRASH_tdst_MemoryStatus* status);

typedef void (*CRASH_tdpfn_Module)(const char* path, uint64_t base, uint64_t size, void* context);
/// Calls back for every loaded module, the executable first.
void CRASH_ForEachModule(CRASH_tdpfn_Module callback, void* context);

/// The exported function containing an address ("" when unknown), demangled
/// into out (cut to size - 1 characters). A return address points just past
/// its call, maybe past the function's end: it is looked up by the byte
/// before it. A faulting instruction's address is looked up as it is (it may
/// be the function's first byte).
void CRASH_GetFunctionName(void* address, bool returnAddress, char* out, size_t size);

/// Formats like snprintf for the conversions a report uses: d, u, x, X, s, c
/// and %%, with the flags '-' and '0', a width and the length l or ll. The
/// result is cut to size - 1 characters; returns its length.
size_t CRASH_FormatV(char* out, size_t size, const char* format, va_list args);
size_t CRASH_Format(char* out, size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));

struct CRASH_tdst_Time
{
    int i_Year, i_Month, i_Day;  // month 1 to 12
    int i_Hour, i_Minute, i_Second;
    int i_WeekDay;  // 0 for Sunday
};
/// Splits seconds since 1970-01-01 00:00 into the calendar (proleptic
/// Gregorian, no leap seconds). Local time is the same with the zone's
/// offset added to the seconds.
void CRASH_SplitTime(int64_t seconds, CRASH_tdst_Time* time);

/// Thread id of the caller.
uint32_t CRASH_GetThreadId();
