#pragma once
// The base library's fatal errors and warnings: each is written to its
// category's text writer (the debugger output by default) and shown in a box.
// Calling convention: enter GetLock(), FormatMessage, Fatal or Warning with
// the source and line, leave the lock; after a fatal error the process ends
// with exit code -1. RaiseFatal and RaiseWarning do exactly that.

#include "base/core/Exception.h"
#include "platform/os/OSthread.h"

#include <atomic>
#include <cstdarg>
#include <cstdint>

namespace ixo
{

/// A reference-counted sink of text.
class TextWriter : public RefCounted
{
public:
    virtual void Write(const char* text, uint32_t length) = 0;
    void AddRef() override { m_lRefs.fetch_add(1); }
    void Release() override
    {
        if (m_lRefs.fetch_sub(1) == 1) OnLastRelease();
    }

protected:
    virtual ~TextWriter() = default;
    /// Called when the count drops to zero (static writers do nothing).
    virtual void OnLastRelease() {}
    std::atomic<int32_t> m_lRefs{1};
};

/// Writes to the debugger output, then pauses 1 ms.
class DebugOutputWriter : public TextWriter
{
public:
    void Write(const char* text, uint32_t length) override;
};

/// Shows a box of the given kind (OS_MB_* flags) and translates the answer
/// (OS_ID_*); an answer the kind cannot give becomes its default answer.
uint32_t ShowMessageBox(uint32_t kind, const char* caption, const char* text);

class ErrorManager
{
public:
    static constexpr const char* kClassName = "ErrorManager";
    static constexpr uint32_t kMaxCategories = 64;
    static constexpr uint32_t kMaxOptions = 32;
    enum : int32_t
    {
        CATEGORY_ROOT = 0,
        CATEGORY_DEFAULT = 1,
        CATEGORY_BASE = 2,
    };

    ErrorManager();
    ~ErrorManager();
    static ErrorManager* GetInstance();

    /// Answers the new category's index, or -1 when the table is full.
    int32_t AddCategory(int32_t parent, const char* name);
    /// As AddCategory, with the three allocator options.
    int32_t AddAllocatorCategory(int32_t parent, const char* name);
    /// Replaces a category's writer (a reference is taken on it).
    void SetCategoryStream(int32_t index, TextWriter* writer);
    uint32_t GetCategoryCount() const { return m_ulCategories; }
    const char* GetCategoryName(int32_t index) const;
    int32_t GetCategoryParent(int32_t index) const;
    uint32_t GetCategoryOptionCount(int32_t index) const;

    /// Formats into the manager's message buffer (truncated, always terminated;
    /// a null format gives an empty text) and answers it.
    char* FormatMessage(const char* format, ...) __attribute__((format(printf, 2, 3)));
    char* FormatMessageV(const char* format, va_list args);

    /// Shows a fatal error; answers 32 when the user asked to debug. "No" ends
    /// the process with exit code -1; re-entry from inside a box answers 4.
    uint32_t Fatal(int32_t category, const char* message, const char* source, uint32_t line);

    /// Shows a warning unless its site flag is set (then answers 4, text still
    /// written). Abort ends the process; Retry answers 8; Ignore asks whether
    /// to show the site again, and a No there sets *doNotShowAgain.
    uint32_t Warning(int32_t category, int32_t* doNotShowAgain, const char* message, const char* source,
                     uint32_t line);

    OS_CriticalSection& GetLock() { return m_Lock; }

private:
    struct Category
    {
        int32_t parent;
        TextWriter* stream;
        uint32_t optionCount;
        const char* options[kMaxOptions];
        char name[64];
    };

    Category* CategoryOf(int32_t index);
    void WriteTo(int32_t category, const char* text);

    char m_Message[2048];
    Category m_Categories[kMaxCategories];
    uint32_t m_ulCategories = 0;
    OS_CriticalSection m_Lock;
    bool m_bInBox = false;
    DebugOutputWriter m_DefaultWriter;
};

/// The whole calling convention for a fatal error: never returns.
[[noreturn]] void RaiseFatal(int32_t category, const char* source, uint32_t line, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
/// The whole calling convention for a warning; site is the caller's static flag.
uint32_t RaiseWarning(int32_t category, int32_t* site, const char* source, uint32_t line, const char* format, ...)
    __attribute__((format(printf, 5, 6)));

}  // namespace ixo

#define IXO_FATAL(category, ...) ::ixo::RaiseFatal((category), __FILE__, __LINE__, __VA_ARGS__)
#define IXO_WARNING(category, ...)                                                   \
    do                                                                               \
    {                                                                                \
        static int32_t s_lDoNotShowAgain = 0;                                        \
        ::ixo::RaiseWarning((category), &s_lDoNotShowAgain, __FILE__, __LINE__, __VA_ARGS__); \
    } while (0)
