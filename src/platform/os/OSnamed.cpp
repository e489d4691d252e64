/*
 * Lets processes share ownership and signals through files whose paths come from the object names.
 * A mutex is just an open descriptor holding an exclusive flock, so closing it is the release. An
 * event maps one 32-bit word of its file; creating or opening it must succeed before it is set,
 * reset, queried or waited on. Waiters sleep in the kernel on that word and check it again after
 * each wake-up.
 */
#include "platform/os/OSnamed.h"

#include "platform/os/OSerror.h"
#include "platform/os/OSthread.h"

#include <fcntl.h>
#include <linux/futex.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>

namespace
{
// Object names become file names: anything but letters, digits, '-' and '_'
// is replaced so a name can never leave the runtime folder.
std::string ObjectPath(const char* name, const char* suffix)
{
    // Different names can end up as one object: "a.b" and "a b" both become "a_b". A null name
    // counts as empty and leaves only the suffix.
    std::string safe;
    for (const char* p = name; p && *p; ++p)
    {
        char c = *p;
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
        safe += ok ? c : '_';
    }
    return OS_GetRuntimeFolder() + "/" + safe + suffix;
}

std::atomic_ref<uint32_t> StateOf(uint32_t* word)
{
    return std::atomic_ref<uint32_t>(*word);
}

// The C library has no wrapper for futex, hence the raw call. The operations passed in lack the
// process-private flag, which is what lets a wake reach waiters in other processes.
long Futex(uint32_t* word, int op, uint32_t value, const timespec* timeout)
{
    return ::syscall(SYS_futex, word, op, value, timeout, nullptr, 0);
}

// Takes over fd: it is closed here on failure and otherwise belongs to the event until
// OS_NamedEventClose. The file must already hold the word, since touching a mapped page past the
// end of a file raises SIGBUS.
uint32_t MapEvent(int fd, OS_tdst_NamedEvent* event)
{
    void* p = ::mmap(nullptr, sizeof(uint32_t), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (p == MAP_FAILED)
    {
        ::close(fd);
        return OS_ErrorFromErrno(errno);
    }
    event->fd = fd;
    event->state = static_cast<uint32_t*>(p);
    return OS_ERROR_SUCCESS;
}
}  // namespace

std::string OS_GetRuntimeFolder()
{
    std::string folder;
    if (const char* dir = std::getenv("KOO_RUNTIME_DIR"))
        folder = dir;
    else if (const char* xdg = std::getenv("XDG_RUNTIME_DIR"))
        folder = std::string(xdg) + "/koo";
    else
        folder = "/tmp/koo-" + std::to_string(::getuid());
    ::mkdir(folder.c_str(), 0700);
    // The result of mkdir is ignored because the folder usually exists already; if it could not be
    // made, opening a file in it fails and reports the error.
    return folder;
}

uint32_t OS_NamedMutexCreate(const char* name, OS_tdst_NamedMutex* mutex)
{
    mutex->fd = -1;
    std::string path = ObjectPath(name, ".lock");
    // The close-on-exec flag keeps a program started from this one from inheriting the descriptor
    // and holding the lock after the owner has closed it.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return OS_ErrorFromErrno(errno);
    // The lock belongs to this one opening of the file, so a second create in the same process is
    // refused just like one from another process.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
    {
        // Saved first because close may overwrite errno.
        int err = errno;
        ::close(fd);
        return err == EWOULDBLOCK ? OS_ERROR_ALREADY_EXISTS : OS_ErrorFromErrno(err);
    }
    mutex->fd = fd;
    return OS_ERROR_SUCCESS;
}

bool OS_NamedMutexExists(const char* name)
{
    std::string path = ObjectPath(name, ".lock");
    // Opened without O_CREAT, so asking about an unused name leaves no file behind.
    int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return false;
    bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);  // also drops the lock taken by the probe
    return held;
}

void OS_NamedMutexClose(OS_tdst_NamedMutex* mutex)
{
    if (mutex->fd >= 0) ::close(mutex->fd);
    mutex->fd = -1;
}

uint32_t OS_NamedEventCreate(const char* name, bool manualReset, bool initialState, OS_tdst_NamedEvent* event,
                             bool* created)
{
    std::string path = ObjectPath(name, ".event");
    event->manualReset = manualReset;
    bool isNew = true;
    // O_EXCL makes exactly one of several competing processes the creator; the others get EEXIST
    // and open the file it made.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0 && errno == EEXIST)
    {
        isNew = false;
        fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    }
    if (fd < 0) return OS_ErrorFromErrno(errno);
    // A new file is empty; growing it to four bytes fills them with zero, which is the reset
    // state.
    if (isNew && ::ftruncate(fd, sizeof(uint32_t)) != 0)
    {
        ::close(fd);
        return OS_ErrorFromErrno(errno);
    }
    uint32_t error = MapEvent(fd, event);
    if (error) return error;
    // Only the creator stores the initial state, so joining an existing event does not disturb its
    // current one.
    if (isNew) StateOf(event->state).store(initialState ? 1u : 0u);
    if (created) *created = isNew;
    return OS_ERROR_SUCCESS;
}

// The reset mode is not stored in the file, so event->manualReset keeps whatever the caller left
// in it; an auto-reset event needs it set to false in each process.
uint32_t OS_NamedEventOpen(const char* name, OS_tdst_NamedEvent* event)
{
    std::string path = ObjectPath(name, ".event");
    int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return OS_ErrorFromErrno(errno);
    struct stat st;
    // A file that is still too short has not been sized by its creator yet and counts as missing.
    if (::fstat(fd, &st) != 0 || st.st_size < static_cast<off_t>(sizeof(uint32_t)))
    {
        ::close(fd);
        return OS_ERROR_FILE_NOT_FOUND;
    }
    return MapEvent(fd, event);
}

void OS_NamedEventSet(OS_tdst_NamedEvent* event)
{
    // The store must come before the wake: a waiter about to sleep then finds the word no longer 0
    // and the kernel sends it back at once. All waiters are woken, but on an auto-reset event only
    // one of them wins the exchange.
    StateOf(event->state).store(1);
    Futex(event->state, FUTEX_WAKE, INT_MAX, nullptr);
}

void OS_NamedEventReset(OS_tdst_NamedEvent* event)
{
    StateOf(event->state).store(0);
}

bool OS_NamedEventIsSet(const OS_tdst_NamedEvent* event)
{
    return StateOf(event->state).load() != 0;
}

bool OS_NamedEventWait(OS_tdst_NamedEvent* event, uint32_t milliseconds)
{
    timespec deadline{};
    ::clock_gettime(CLOCK_MONOTONIC, &deadline);
    // The end time is fixed once, so early wake-ups do not lengthen the wait. For 2500 ms, 2 s and
    // 500000000 ns are added; if the clock stood at 700000000 ns, the sum of 1200000000 carries
    // one second and leaves 200000000.
    deadline.tv_sec += milliseconds / 1000;
    deadline.tv_nsec += static_cast<long>(milliseconds % 1000) * 1000000L;
    if (deadline.tv_nsec >= 1000000000L)
    {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= 1000000000L;
    }
    for (;;)
    {
        uint32_t state = StateOf(event->state).load();
        if (state != 0)
        {
            if (event->manualReset) return true;
            uint32_t expected = 1;
            // Of several waiters only one changes 1 to 0 and returns; the others loop and wait
            // again.
            if (StateOf(event->state).compare_exchange_strong(expected, 0)) return true;
            continue;
        }
        timespec left{};
        const timespec* timeout = nullptr;
        // FUTEX_WAIT takes a relative timeout, so the time left is worked out anew on each pass.
        // The state was tested before this, which makes a wait of 0 ms a plain poll.
        if (milliseconds != OS_INFINITE)
        {
            timespec now{};
            ::clock_gettime(CLOCK_MONOTONIC, &now);
            long long ns = (deadline.tv_sec - now.tv_sec) * 1000000000LL + (deadline.tv_nsec - now.tv_nsec);
            if (ns <= 0) return false;
            left.tv_sec = static_cast<time_t>(ns / 1000000000LL);
            left.tv_nsec = static_cast<long>(ns % 1000000000LL);
            timeout = &left;
        }
        // The kernel sleeps only while the word is still 0. The result is not needed, as the loop
        // checks state and time again after a wake, a signal or a timeout.
        Futex(event->state, FUTEX_WAIT, 0, timeout);
    }
}

// May be called twice, since the fields are cleared. The file stays, so a later create finds the
// last state and not its own initialState.
void OS_NamedEventClose(OS_tdst_NamedEvent* event)
{
    if (event->state) ::munmap(event->state, sizeof(uint32_t));
    if (event->fd >= 0) ::close(event->fd);
    event->state = nullptr;
    event->fd = -1;
}
