/*
 * Formats fatal errors and warnings, writes them to the writer of their category and asks the user
 * in a message box what to do. RaiseFatal and RaiseWarning hold the manager's lock from formatting
 * to answer, because the text sits in the one shared m_Message buffer. Fatal and Warning then
 * enter the same lock again, build the full text with source and line, and use m_bInBox to turn
 * away a report that arrives on the same thread while a box is open.
 */
#include "base/core/ErrorManager.h"

#include "base/core/Singleton.h"
#include "platform/os/OSdebug.h"
#include "platform/os/OSmessagebox.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace ixo
{
namespace
{
const char* const kAllocatorOptions[] = {"Validate FreeList", "Auto-Validate Allocator", "Real-Time Logging"};

// Box kinds of the error manager.
constexpr uint32_t kFatalBox = OS_MB_YESNO | OS_MB_ICONSTOP | OS_MB_DEFAULT2;                       // 0x20000860
constexpr uint32_t kWarningBox = OS_MB_ABORTRETRYIGNORE | OS_MB_ICONEXCLAMATION | OS_MB_DEFAULT3;  // 0x4000010D
constexpr uint32_t kShowAgainBox = OS_MB_YESNO | OS_MB_DEFAULT1;                                   // 0x10000060
}  // namespace

void DebugOutputWriter::Write(const char* text, uint32_t length)
{
    // The text need not end at length, and OS_OutputDebugString gets only a pointer, so a
    // terminated copy is made.
    std::string copy(text, length);
    OS_OutputDebugString(copy.c_str());
    OS_Sleep(1);
}

uint32_t ShowMessageBox(uint32_t kind, const char* caption, const char* text)
{
    return OS_MessageBox(kind, caption, text);
}

ErrorManager::ErrorManager()
{
    m_Message[0] = 0;
    // The order fixes the indices: these three calls give 0, 1 and 2, the values of CATEGORY_ROOT,
    // CATEGORY_DEFAULT and CATEGORY_BASE.
    AddCategory(-1, "Root");
    AddCategory(CATEGORY_ROOT, "Default");
    AddCategory(CATEGORY_ROOT, "Base");
}

ErrorManager::~ErrorManager()
{
    for (uint32_t i = 0; i < m_ulCategories; ++i)
        if (m_Categories[i].stream) m_Categories[i].stream->Release();
}

ErrorManager* ErrorManager::GetInstance()
{
    return Singleton<ErrorManager>::GetInstance();
}

int32_t ErrorManager::AddCategory(int32_t parent, const char* name)
{
    OS_Lock lock(m_Lock);
    if (m_ulCategories >= kMaxCategories) return -1;
    Category& c = m_Categories[m_ulCategories];
    c.parent = parent;
    c.stream = &m_DefaultWriter;
    // The category takes its own reference to the default writer, whose count begins at 1, so the
    // categories' releases alone leave it at 1 and not at zero.
    c.stream->AddRef();
    c.optionCount = 0;
    std::snprintf(c.name, sizeof(c.name), "%s", name ? name : "");
    return static_cast<int32_t>(m_ulCategories++);
}

int32_t ErrorManager::AddAllocatorCategory(int32_t parent, const char* name)
{
    OS_Lock lock(m_Lock);
    // AddCategory enters the lock a second time on this thread, which works because the lock is
    // re-entrant.
    int32_t index = AddCategory(parent, name);
    if (index < 0) return index;
    Category& c = m_Categories[index];
    for (const char* option : kAllocatorOptions) c.options[c.optionCount++] = option;
    return index;
}

ErrorManager::Category* ErrorManager::CategoryOf(int32_t index)
{
    // An unknown index, including the -1 that a full table gives, falls back to the Default
    // category, so its reports go to that category's writer.
    if (index < 0 || static_cast<uint32_t>(index) >= m_ulCategories) return &m_Categories[CATEGORY_DEFAULT];
    return &m_Categories[index];
}

void ErrorManager::SetCategoryStream(int32_t index, TextWriter* writer)
{
    OS_Lock lock(m_Lock);
    Category* c = CategoryOf(index);
    // Taking the new reference first keeps the writer alive when it is the one already set. A null
    // writer is allowed and stops the category's text output.
    if (writer) writer->AddRef();
    if (c->stream) c->stream->Release();
    c->stream = writer;
}

const char* ErrorManager::GetCategoryName(int32_t index) const
{
    return const_cast<ErrorManager*>(this)->CategoryOf(index)->name;
}

int32_t ErrorManager::GetCategoryParent(int32_t index) const
{
    return const_cast<ErrorManager*>(this)->CategoryOf(index)->parent;
}

uint32_t ErrorManager::GetCategoryOptionCount(int32_t index) const
{
    return const_cast<ErrorManager*>(this)->CategoryOf(index)->optionCount;
}

char* ErrorManager::FormatMessage(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    char* message = FormatMessageV(format, args);
    va_end(args);
    return message;
}

char* ErrorManager::FormatMessageV(const char* format, va_list args)
{
    m_Message[0] = 0;
    if (format) std::vsnprintf(m_Message, sizeof(m_Message), format, args);
    return m_Message;
}

void ErrorManager::WriteTo(int32_t category, const char* text)
{
    TextWriter* writer = CategoryOf(category)->stream;
    if (writer) writer->Write(text, static_cast<uint32_t>(std::strlen(text)));
}

uint32_t ErrorManager::Fatal(int32_t category, const char* message, const char* source, uint32_t line)
{
    OS_Lock lock(m_Lock);
    // Other threads wait at the lock, so a set flag means this same thread has come back in before
    // its earlier report ended.
    if (m_bInBox) return OS_ID_IGNORE;
    m_bInBox = true;
    char text[2048];
    std::snprintf(text, sizeof(text),
                  "\nFatal Error\n\nMessage: %s\n\nFilename: %s\nLineNo: %u\n\nDo you want to debug ?\n",
                  message ? message : "None", source ? source : "", line);
    WriteTo(category, text);
    uint32_t answer = ShowMessageBox(kFatalBox, "Error", text);
    if (answer != OS_ID_YES) std::exit(-1);
    m_bInBox = false;
    return answer;
}

uint32_t ErrorManager::Warning(int32_t category, int32_t* doNotShowAgain, const char* message, const char* source,
                               uint32_t line)
{
    OS_Lock lock(m_Lock);
    if (m_bInBox) return OS_ID_IGNORE;
    m_bInBox = true;
    char text[2048];
    std::snprintf(text, sizeof(text), "%s\n\nFilename: %s\nLineNo: %u\n\nPress 'Retry' to debug\n",
                  message ? message : "", source ? source : "", line);
    WriteTo(category, text);
    uint32_t answer = OS_ID_IGNORE;
    // With no site flag the box is shown each time, as there is nowhere to keep a No.
    if (!doNotShowAgain || *doNotShowAgain == 0)
    {
        answer = ShowMessageBox(kWarningBox, "Warning", text);
        if (answer == OS_ID_ABORT) std::exit(-1);
        if (answer == OS_ID_IGNORE)
        {
            // This answer replaces the first one, so after Ignore the caller gets the Yes or No of
            // the second box.
            answer = ShowMessageBox(kShowAgainBox, "Warning",
                                    "Do you want to see again any new occurence of this warning ?");
            if (answer == OS_ID_NO && doNotShowAgain) *doNotShowAgain = 1;
        }
    }
    m_bInBox = false;
    return answer;
}

void RaiseFatal(int32_t category, const char* source, uint32_t line, const char* format, ...)
{
    if (ErrorManager* manager = ErrorManager::GetInstance())
    {
        OS_Lock lock(manager->GetLock());
        va_list args;
        va_start(args, format);
        char* message = manager->FormatMessageV(format, args);
        va_end(args);
        manager->Fatal(category, message, source, line);
    }
    // Reached when the user chose to debug, when a box was already open, or when the manager is
    // already destroyed and GetInstance gave null.
    std::exit(-1);
}

uint32_t RaiseWarning(int32_t category, int32_t* site, const char* source, uint32_t line, const char* format, ...)
{
    ErrorManager* manager = ErrorManager::GetInstance();
    // Once the manager has been destroyed at exit, a warning is neither formatted nor written and
    // counts as ignored.
    if (!manager) return OS_ID_IGNORE;
    OS_Lock lock(manager->GetLock());
    va_list args;
    va_start(args, format);
    char* message = manager->FormatMessageV(format, args);
    va_end(args);
    return manager->Warning(category, site, message, source, line);
}

}  // namespace ixo
