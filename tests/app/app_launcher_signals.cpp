// The launcher stopped by a quit signal, as a session or a terminal stops it:
// the signal reaches the game, which closes as when its window closes, and
// the launcher waits for it before it ends with the game's status. The test
// process adopts any process its children leave behind, so a game left
// running after its launcher ended becomes visible here.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "app/support/DemoGame.h"
#include "support/TestSupport.h"

namespace launchersignals
{
/// The process ids of the process's children (empty once it is gone).
std::vector<pid_t> Children(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
    std::vector<pid_t> out;
    for (pid_t child; in >> child;) out.push_back(child);
    return out;
}

/// True once the child has ended, without waiting for it.
bool Ended(pid_t pid)
{
    siginfo_t info{};
    return waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
}

/// While it lives, processes orphaned below this one become its children.
struct AdoptOrphans
{
    AdoptOrphans() { prctl(PR_SET_CHILD_SUBREAPER, 1); }
    ~AdoptOrphans() { prctl(PR_SET_CHILD_SUBREAPER, 0); }
};

struct QuitCase
{
    const char* name;
    int signal;
};

class LauncherSignals : public testing::TestWithParam<QuitCase>
{
};

TEST_P(LauncherSignals, TheGameClosesAndEndsBeforeItsLauncher)
{
    apptest::DemoGame game;
    game.Build();
    ASSERT_FALSE(HasFatalFailure());
    AdoptOrphans adopt;
    // Far more frames than the test waits for: only the signal ends the run.
    kootest::StartedChild launcher = game.Start(1000000, 33333, {{"KOO_HERO_TRACE", "1"}});
    // The game has caught the quit signals once its world runs frames.
    const std::string log = game.Dir() / "KOO.LOG";
    while (kootest::ReadFile(log).find("hero frame 2 ") == std::string::npos && !Ended(launcher.pid))
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const std::vector<pid_t> games = Children(launcher.pid);
    ASSERT_EQ(1u, games.size()) << "the launcher ended before the game ran:\n" << kootest::FinishChild(launcher).output;

    ASSERT_EQ(0, ::kill(launcher.pid, GetParam().signal));
    // The launcher's end, the launcher kept for FinishChild: a game left
    // running would hold its output open, so it goes before the output is read.
    siginfo_t ended{};
    ASSERT_EQ(0, waitid(P_PID, id_t(launcher.pid), &ended, WEXITED | WNOWAIT));
    // The launcher has waited for the game: it is gone, and never came to this process.
    const pid_t left = ::waitpid(games[0], nullptr, WNOHANG);
    const int waitError = errno;
    if (left == 0)
    {
        ::kill(games[0], SIGKILL);
        ::waitpid(games[0], nullptr, 0);
    }
    EXPECT_EQ(-1, left) << (left == 0 ? "the game was left running" : "the game ended after its launcher");
    EXPECT_EQ(ECHILD, waitError);
    const kootest::ChildResult r = kootest::FinishChild(launcher);
    EXPECT_EQ(0, r.signal) << r.output;
    EXPECT_EQ(0, r.exitCode) << r.output;
    EXPECT_FALSE(std::filesystem::exists(game.Dir() / "Crash.log")) << kootest::ReadFile(game.Dir() / "Crash.log");
}

INSTANTIATE_TEST_SUITE_P(Quit, LauncherSignals,
                         testing::Values(QuitCase{"Terminate", SIGTERM}, QuitCase{"Interrupt", SIGINT}),
                         [](const testing::TestParamInfo<QuitCase>& info) { return std::string(info.param.name); });
}  // namespace launchersignals
