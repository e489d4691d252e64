// The launcher: holds the named mutex "KOO_Launcher" while it runs the game
// beside it with the launcher's own arguments, and exits with the game's status.

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/os/OSnamed.h"
#include "platform/os/OSprocess.h"

extern char** environ;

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

    pid_t child = 0;
    if (posix_spawn(&child, game.c_str(), nullptr, nullptr, args.data(), environ) != 0)
    {
        std::fprintf(stderr, "KaelorOfOstrel: cannot start %s\n", game.c_str());
        OS_NamedMutexClose(&mutex);
        return 1;
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR)
    {
    }
    OS_NamedMutexClose(&mutex);
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}
