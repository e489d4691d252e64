/*
 * Keeps the program's arguments and asks the system for the executable's path and the current
 * folder. OS_InitProcess has to run first, or the argument functions return nothing.
 */
#include "platform/os/OSprocess.h"

#include "platform/os/OSfile.h"

#include <climits>
#include <unistd.h>

namespace
{
std::vector<std::string> s_Arguments;
}

void OS_InitProcess(int argc, char** argv)
{
    s_Arguments.clear();
    for (int i = 1; i < argc; ++i) s_Arguments.emplace_back(argv[i]);
}

const std::vector<std::string>& OS_GetArguments()
{
    return s_Arguments;
}

std::string OS_GetCommandLine()
{
    std::string line;
    for (const std::string& arg : s_Arguments)
    {
        // Arguments are joined without quotes, so one that contains a blank can no longer be told
        // from two.
        if (!line.empty()) line += ' ';
        line += arg;
    }
    return line;
}

std::string OS_GetExecutablePath()
{
    char buffer[PATH_MAX];
    // readlink does not terminate the text, so the string is built from the returned length.
    ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    if (n <= 0) return {};
    return std::string(buffer, static_cast<size_t>(n));
}

std::string OS_GetExecutableFolder()
{
    std::string path = OS_GetExecutablePath();
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

std::string OS_GetCurrentFolder()
{
    char buffer[PATH_MAX];
    return ::getcwd(buffer, sizeof(buffer)) ? std::string(buffer) : std::string();
}

bool OS_SetCurrentFolder(const char* path)
{
    std::string host;
    OS_ResolvePath(path, &host);
    return ::chdir(host.c_str()) == 0;
}
