#pragma once
// Message boxes. With a display, an SDL box; headless (no display, or
// KOO_HEADLESS or KOO_MSGBOX_ANSWERS set) the caption and text go to stderr and
// to the log hook, and the answer is the next entry of KOO_MSGBOX_ANSWERS
// (comma-separated: ok, cancel, abort, retry, ignore, yes, no, or a number)
// or, when none is left, the box's default answer.

#include <cstdint>

// Kind word: buttons in bits 0-7, icon in bits 8-11, default button in 28-31.
enum : uint32_t
{
    OS_MB_RETRYCANCEL = 10,
    OS_MB_ABORTRETRYIGNORE = 13,
    OS_MB_OK = 16,
    OS_MB_OKCANCEL = 18,
    OS_MB_YESNO = 96,
    OS_MB_YESNOCANCEL = 98,
    OS_MB_ICONEXCLAMATION = 0x100,
    OS_MB_ICONINFORMATION = 0x200,
    OS_MB_ICONQUESTION = 0x400,
    OS_MB_ICONSTOP = 0x800,
    OS_MB_DEFAULT1 = 0x10000000,
    OS_MB_DEFAULT2 = 0x20000000,
    OS_MB_DEFAULT3 = 0x40000000,
};

// Answers.
enum : uint32_t
{
    OS_ID_ABORT = 1,
    OS_ID_CANCEL = 2,
    OS_ID_IGNORE = 4,
    OS_ID_RETRY = 8,
    OS_ID_OK = 16,
    OS_ID_YES = 32,
    OS_ID_NO = 64,
};

typedef void (*OS_tdpfn_MessageBoxLog)(const char* caption, const char* text);

/// Shows a box and waits for the answer.
uint32_t OS_MessageBox(uint32_t kind, const char* caption, const char* text);
/// The answer of the kind's default button.
uint32_t OS_MessageBoxDefaultAnswer(uint32_t kind);
/// True when boxes are answered without a window.
bool OS_IsHeadless();
/// Where headless boxes are logged besides stderr (the engine log).
void OS_SetMessageBoxLogHook(OS_tdpfn_MessageBoxLog hook);
