#pragma once
// The process: executable path, current folder and command line.

#include <string>
#include <vector>

/// Records the command line; the entry point calls it first.
void OS_InitProcess(int argc, char** argv);
/// The arguments after the program name, as given to OS_InitProcess.
const std::vector<std::string>& OS_GetArguments();
/// The arguments joined by blanks (the engine's view of its command line).
std::string OS_GetCommandLine();

/// Absolute path of the running executable.
std::string OS_GetExecutablePath();
/// Folder of the running executable, ending with '/'.
std::string OS_GetExecutableFolder();
std::string OS_GetCurrentFolder();
/// Changes the current folder (path resolved without regard to case).
bool OS_SetCurrentFolder(const char* path);
