#pragma once
// Helpers shared by the test executables.

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace kootest
{

/// A fresh folder under the system's temporary folder, removed with its
/// contents on destruction. With enter = true the current folder moves into it
/// for the object's lifetime.
class TempDir
{
public:
    explicit TempDir(bool enter = false);
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& Path() const { return m_Path; }
    std::string operator/(const std::string& name) const { return m_Path + "/" + name; }

private:
    std::string m_Path;
    std::string m_Previous;
};

struct ChildResult
{
    int exitCode = -1;    // exit status, or -1 when killed by a signal
    int signal = 0;       // the signal that ended it, or 0
    std::string output;   // what it wrote to stdout and stderr
};

/// Runs body in a forked child (its stdout and stderr captured); the child
/// exits 0 when body returns.
ChildResult RunInChild(const std::function<void()>& body);

/// A child started and not yet waited for: several can run at once.
struct StartedChild
{
    int pid = -1;
    int output = -1; // the read end of its stdout and stderr
};
/// Starts body in a forked child as RunInChild does, without waiting.
StartedChild StartInChild(const std::function<void()>& body);
/// Reads the child's output to its end and waits for it.
ChildResult FinishChild(StartedChild& child);
/// A game or tool run under LeakSanitizer can end with the checker's own
/// fault at its exit (its stop-the-world tracer faulting, "Tracer caught
/// signal") after the program's work passed. FinishChildAgainOnLeakTracerFault
/// finishes the child and, when that fault and no other sanitizer report ended
/// it, runs restart() to its end instead, up to twice more, naming each rerun
/// in the test's output. Any other failure is returned as it came.
/// A rerun must start from the state the first run started from: restart
/// puts it back (FolderSnapshot) before it starts the child again.
bool EndedByLeakTracerFaultOnly(const ChildResult& result);
ChildResult FinishChildAgainOnLeakTracerFault(StartedChild& child, const std::function<StartedChild()>& restart);

/// The files under a folder as they are now, their bytes kept. Restore puts
/// the folder back: what was added since goes, what changed or went is
/// written back. The names in untouched (the game's executables, linked in
/// and never written) are neither read nor removed.
class FolderSnapshot
{
public:
    explicit FolderSnapshot(std::string folder, std::vector<std::string> untouched = {});
    void Restore() const;

private:
    bool Untouched(const std::string& relative) const;

    std::string m_Folder;
    std::vector<std::string> m_Untouched;
    std::vector<std::pair<std::string, std::string>> m_Files;  // relative path, bytes
    std::vector<std::string> m_Folders;                        // relative paths
};
/// Runs the program with the arguments in a child (127 when it cannot start).
ChildResult RunProgram(const std::string& path, const std::vector<std::string>& args);

/// Makes the calling process the one that runs tests (the leak check at its
/// exit is its own): a child forked to run one test in isolation.
void BecomeTestProcess();

/// Files that cost much to make and are the same for every test (an external
/// program's output, built content) are made once per run of the executable:
/// make(dir) writes them into the empty folder dir (true on success), they
/// are kept under key (everything they depend on: the program and its
/// arguments) in a folder that every test process of the run shares (the
/// test main makes it and passes it on to the processes it forks; or
/// KOO_TEST_RUN_CACHE names it, shared by several runs side by side, each
/// entry made by one of them while the others wait), and each call copies
/// them into folder. A test that runs alone makes them itself.
/// False when make fails (nothing is kept then).
bool CachedFolder(const std::string& key, const std::string& folder,
                  const std::function<bool(const std::string& dir)>& make);
/// The same for one file: make(path) writes it, each call copies it to path.
bool CachedFile(const std::string& key, const std::string& path,
                const std::function<bool(const std::string& path)>& make);
/// The shared folder of the run (made by the first call when the test main
/// made none; removed with the process then).
std::string RunCacheDir();

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);

}  // namespace kootest

/// Returns once no file device is busy (its queued requests run, the ones
/// released to it deleted), polling every millisecond (at most 2 s).
void WaitForIdleFileDevices();

/// The live-block count of the engine's default allocator once the file
/// devices' I/O threads have deleted the read requests released to them (they
/// do so after the reader moves on): once no device is busy, the count read
/// until it holds still over five reads 2 ms apart (at most 2 s each).
uint32_t SettledLiveBlocks();
