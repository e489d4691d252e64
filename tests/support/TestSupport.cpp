#include "support/TestSupport.h"

#include "base/files/FileManager.h"
#include "base/memory/Allocator.h"
#include "platform/os/OSthread.h"

#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>

namespace
{
pid_t s_TestProcess = ::getpid();

double ProcessCpuSeconds()
{
    double seconds = 0;
    for (int who : {RUSAGE_SELF, RUSAGE_CHILDREN})
    {
        rusage use{};
        ::getrusage(who, &use);
        seconds += double(use.ru_utime.tv_sec + use.ru_stime.tv_sec) + double(use.ru_utime.tv_usec + use.ru_stime.tv_usec) / 1e6;
    }
    return seconds;
}

// KOO_TEST_CPU=1 prints the CPU seconds (user + system, every thread, and
// the children it waited for: the games a test plays) of each test, so that the cost of a test can be told on a loaded machine,
// where its wall time says little.
class CpuPerTest : public testing::EmptyTestEventListener
{
    void OnTestStart(const testing::TestInfo&) override { m_Start = ProcessCpuSeconds(); }
    void OnTestEnd(const testing::TestInfo& test) override
    {
        std::fprintf(stderr, "[ CPU      ] %s.%s %.2f s\n", test.test_suite_name(), test.name(),
                     ProcessCpuSeconds() - m_Start);
    }
    double m_Start = 0;
};

const bool s_CpuPerTest = [] {
    const char* on = std::getenv("KOO_TEST_CPU");
    if (on && *on && *on != '0') testing::UnitTest::GetInstance()->listeners().Append(new CpuPerTest);
    return true;
}();
}  // namespace

// A forked child (RunInChild, death tests) holds only the thread that forked:
// memory that the parent's other threads (file devices' I/O threads, say)
// reach through their stacks and thread storage looks leaked there. The leak
// check belongs to the test process itself, so a child skips it.
extern "C" int __lsan_is_turned_off()
{
    return ::getpid() != s_TestProcess;
}

namespace
{
// A forked child that ends through exit() (a fatal report, say) runs the
// program's exit work (the destructors of its objects, all registered after
// this), then ends here with its status: what would follow, the unloading of
// the program and its libraries, only takes the sanitizers' records of every
// global down again, a tenth of a second per child under them.
__attribute__((constructor(101))) void EndChildrenAfterTheirExitWork()
{
    ::on_exit(
        [](int status, void*) {
            if (::getpid() == s_TestProcess) return;
            std::fflush(nullptr);
            ::_exit(status);
        },
        nullptr);
}
}  // namespace

namespace kootest
{

void BecomeTestProcess()
{
    s_TestProcess = ::getpid();
}

TempDir::TempDir(bool enter)
{
    std::string pattern = (std::filesystem::temp_directory_path() / "koo-test-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    m_Path = pattern;
    if (enter)
    {
        m_Previous = std::filesystem::current_path().string();
        std::filesystem::current_path(m_Path);
    }
}

TempDir::~TempDir()
{
    std::error_code ec;
    if (!m_Previous.empty()) std::filesystem::current_path(m_Previous, ec);
    std::filesystem::permissions(m_Path, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(m_Path, ec);
}

StartedChild StartInChild(const std::function<void()>& body)
{
    std::fflush(nullptr);
    // Close-on-exec: a child started later must not hold this one's pipe
    // open, or its output would not end with it.
    int pipeFd[2];
    if (::pipe2(pipeFd, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    const pid_t pid = ::fork();
    if (pid == 0)
    {
        ::dup2(pipeFd[1], 1);
        ::dup2(pipeFd[1], 2);
        body();
        std::fflush(nullptr);
        std::_Exit(0);
    }
    ::close(pipeFd[1]);
    if (pid < 0)
    {
        ::close(pipeFd[0]);
        throw std::runtime_error("fork failed");
    }
    return {pid, pipeFd[0]};
}

ChildResult FinishChild(StartedChild& child)
{
    ChildResult result;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(child.output, buffer, sizeof(buffer))) > 0) result.output.append(buffer, static_cast<size_t>(n));
    ::close(child.output);
    int status = 0;
    ::waitpid(child.pid, &status, 0);
    if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    child = {};
    return result;
}

bool EndedByLeakTracerFaultOnly(const ChildResult& result)
{
    if (result.exitCode == 0 || result.signal != 0) return false;
    const auto has = [&](const char* text) { return result.output.find(text) != std::string::npos; };
    return has("Tracer caught signal") && has("LeakSanitizer has encountered a fatal error") &&
           !has("detected memory leaks") && !has("ERROR: AddressSanitizer") && !has("runtime error:") &&
           !has("ThreadSanitizer");
}

ChildResult FinishChildAgainOnLeakTracerFault(StartedChild& child, const std::function<StartedChild()>& restart)
{
    ChildResult result = FinishChild(child);
    for (int again = 1; again <= 2 && EndedByLeakTracerFaultOnly(result); ++again)
    {
        std::fprintf(stderr, "LeakSanitizer's tracer fault at the child's exit: running it again (%d of 2)\n", again);
        StartedChild rerun = restart();
        result = FinishChild(rerun);
    }
    return result;
}

FolderSnapshot::FolderSnapshot(std::string folder, std::vector<std::string> untouched)
    : m_Folder(std::move(folder)), m_Untouched(std::move(untouched))
{
    namespace fs = std::filesystem;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(m_Folder))
    {
        const std::string relative = fs::relative(entry.path(), m_Folder).string();
        if (Untouched(relative)) continue;
        if (entry.is_directory())
            m_Folders.push_back(relative);
        else if (entry.is_regular_file())
            m_Files.emplace_back(relative, ReadFile(entry.path().string()));
    }
}

bool FolderSnapshot::Untouched(const std::string& relative) const
{
    return std::find(m_Untouched.begin(), m_Untouched.end(), relative) != m_Untouched.end();
}

void FolderSnapshot::Restore() const
{
    namespace fs = std::filesystem;
    // Whatever the snapshot does not hold goes first (a folder with its
    // contents), then the snapshot's folders and files are put back.
    std::vector<fs::path> added;
    for (auto it = fs::recursive_directory_iterator(m_Folder); it != fs::recursive_directory_iterator(); ++it)
    {
        const std::string relative = fs::relative(it->path(), m_Folder).string();
        if (Untouched(relative)) continue;
        const bool folder = it->is_directory();
        const bool kept = folder ? std::find(m_Folders.begin(), m_Folders.end(), relative) != m_Folders.end()
                                 : std::any_of(m_Files.begin(), m_Files.end(),
                                               [&](const auto& file) { return file.first == relative; });
        if (kept) continue;
        added.push_back(it->path());
        if (folder) it.disable_recursion_pending();
    }
    for (const fs::path& path : added) fs::remove_all(path);
    for (const std::string& relative : m_Folders) fs::create_directories(fs::path(m_Folder) / relative);
    for (const auto& [relative, bytes] : m_Files)
    {
        const std::string path = (fs::path(m_Folder) / relative).string();
        std::error_code missing;
        if (!fs::is_regular_file(path, missing) || ReadFile(path) != bytes) WriteFile(path, bytes);
    }
}

ChildResult RunInChild(const std::function<void()>& body)
{
    StartedChild child = StartInChild(body);
    return FinishChild(child);
}

ChildResult RunProgram(const std::string& path, const std::vector<std::string>& args)
{
    return RunInChild([&] {
        std::vector<char*> argv{const_cast<char*>(path.c_str())};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(path.c_str(), argv.data());
        std::_Exit(127);
    });
}

namespace
{
// The run's shared folder when the test main made none: this process's own,
// removed at its exit by this process only (not by a forked child's exit).
struct OwnRunCache
{
    OwnRunCache() : owner(::getpid()) {}
    ~OwnRunCache()
    {
        std::error_code ec;
        if (::getpid() == owner) std::filesystem::remove_all(path, ec);
    }
    pid_t owner;
    std::string path;
};

uint64_t KeyHash(const std::string& key)
{
    uint64_t h = 14695981039346656037ull;  // FNV-1a
    for (const unsigned char c : key) h = (h ^ c) * 1099511628211ull;
    return h;
}
}  // namespace

std::string RunCacheDir()
{
    if (const char* shared = std::getenv("KOO_TEST_RUN_CACHE"); shared && *shared) return shared;
    static OwnRunCache s_Own;
    if (s_Own.path.empty())
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "koo-cache-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        s_Own.path = pattern;
    }
    return s_Own.path;
}

namespace
{
// The run's folder of what make made for key (made now when missing), or
// empty when make failed; nullopt when another key of the same hash holds it.
std::optional<std::string> CacheEntry(const std::string& key, const std::function<bool(const std::string& dir)>& make)
{
    namespace fs = std::filesystem;
    char name[32];
    std::snprintf(name, sizeof name, "%016llx", static_cast<unsigned long long>(KeyHash(key)));
    const fs::path entry = fs::path(RunCacheDir()) / name;
    // Processes that share the folder (the shards of a run) make each entry
    // once: the others wait for it under the entry's lock.
    const int lock = ::open((entry.string() + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    struct Unlock
    {
        int fd;
        ~Unlock()
        {
            if (fd >= 0) ::close(fd);
        }
    } unlock{lock};
    if (lock >= 0)
        while (::flock(lock, LOCK_EX) != 0 && errno == EINTR)
        {
        }
    if (fs::exists(entry)) return ReadFile(entry.string() + ".key") == key ? std::optional(entry.string()) : std::nullopt;
    // Made aside and renamed whole: a process that stops half-way leaves no
    // entry behind that looks made.
    std::error_code ec;
    const fs::path part = entry.string() + ".part" + std::to_string(::getpid());
    fs::remove_all(part, ec);
    fs::create_directories(part);
    if (!make(part.string()))
    {
        fs::remove_all(part, ec);
        return std::string();
    }
    WriteFile(entry.string() + ".key", key);
    fs::rename(part, entry, ec);
    if (ec) fs::remove_all(part, ec);
    return entry.string();
}
}  // namespace

bool CachedFolder(const std::string& key, const std::string& folder,
                  const std::function<bool(const std::string& dir)>& make)
{
    const std::optional<std::string> entry = CacheEntry(key, make);
    if (!entry) return make(folder);
    if (entry->empty()) return false;
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    std::filesystem::copy(*entry, folder,
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing, ec);
    return !ec;
}

bool CachedFile(const std::string& key, const std::string& path,
                const std::function<bool(const std::string& path)>& make)
{
    const std::optional<std::string> entry =
        CacheEntry(key, [&](const std::string& dir) { return make(dir + "/file"); });
    if (!entry) return make(path);
    if (entry->empty()) return false;
    std::error_code ec;
    std::filesystem::copy_file(*entry + "/file", path, std::filesystem::copy_options::overwrite_existing, ec);
    return !ec;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace kootest

void WaitForIdleFileDevices()
{
    for (int wait = 0; wait < 2000 && ixo::FileManager::GetInstance()->IsAnyDeviceBusy(); ++wait) OS_Sleep(1);
}

uint32_t SettledLiveBlocks()
{
    WaitForIdleFileDevices();
    uint32_t last = MEM_GetDefaultAllocator()->GetLiveCount();
    for (int steady = 0, round = 0; steady < 5 && round < 1000; ++round)
    {
        OS_Sleep(2);
        uint32_t now = MEM_GetDefaultAllocator()->GetLiveCount();
        steady = now == last ? steady + 1 : 0;
        last = now;
    }
    return last;
}
