// The launcher: holds the named mutex "KOO_Launcher" while it runs the game
// beside it with the launcher's own arguments, and exits with the game's status.
// SIGTERM and SIGINT sent to the launcher go on to the game, which closes as
// when its window is closed; the launcher still waits for it, so the game is
// never left running without its launcher.

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/os/OSnamed.h"
#include "platform/os/OSprocess.h"

extern char** environ;

namespace
{
volatile sig_atomic_t s_Game = 0;

void ForwardSignal(int signal)
{
    if (s_Game > 0) kill(pid_t(s_Game), signal);
}

/// Installs the forwarding handlers; the signals stay blocked (the previous
/// mask goes to *previous) until the game's process id is known.
void CatchQuitSignals(sigset_t* previous)
{
    sigset_t quit;
    sigemptyset(&quit);
    sigaddset(&quit, SIGTERM);
    sigaddset(&quit, SIGINT);
    sigprocmask(SIG_BLOCK, &quit, previous);
    struct sigaction action{};
    action.sa_handler = &ForwardSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

/// Starts the game with the launcher's signal mask as it was before
/// CatchQuitSignals and the quit signals at their default action (a shell may
/// have started the launcher with them ignored); 0 when it cannot start.
pid_t StartGame(const std::string& game, std::vector<char*>& args, const sigset_t& mask)
{
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGTERM);
    sigaddset(&defaults, SIGINT);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setsigmask(&attributes, &mask);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    pid_t child = 0;
    const int failed = posix_spawn(&child, game.c_str(), nullptr, &attributes, args.data(), environ);
    posix_spawnattr_destroy(&attributes);
    return failed ? 0 : child;
}
}  // namespace

int main(int argc, char** argv)
{
    OS_InitProcess(argc, argv);
    OS_tdst_NamedMutex mutex;
    OS_NamedMutexCreate("KOO_Launcher", &mutex);

    std::string game = OS_GetExecutableFolder() + "KOOGame";
    std::vector<char*> args;
    args.push_back(game.data());
    for (int i = 1; i < argc; ++i) args.push_back(argv[i]);
    args.push_back(nullptr);

    sigset_t mask;
    CatchQuitSignals(&mask);
    const pid_t child = StartGame(game, args, mask);
    if (!child)
    {
        std::fprintf(stderr, "KaelorOfOstrel: cannot start %s\n", game.c_str());
        OS_NamedMutexClose(&mutex);
        return 1;
    }
    // A signal that came while the game started is forwarded now.
    s_Game = child;
    sigprocmask(SIG_SETMASK, &mask, nullptr);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR)
    {
    }
    OS_NamedMutexClose(&mutex);
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}
