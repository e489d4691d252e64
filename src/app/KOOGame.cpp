// The game executable: records the command line and runs the shell's entry.
// KOO_FRAMES=n asks for a close after n frames (runs without a display);
// KOO_FRAME_TIME_US=t makes every frame last t µs of game time (repeatable runs).

#include <cstdlib>

#include "pc/TIMframe.h"

#include "pc/PCmain.h"
#include "platform/os/OSprocess.h"
#include "platform/window/WINwindow.h"

// Set by the crash reporter's installer before main runs; referring to it
// links the installer into the game.
extern const bool PC_gb_CrashReporterInstalled;

#ifdef KOO_ASAN
// With a display, the system's message-bus library (loaded by the video
// subsystem) keeps one allocation for the life of the process, and the GL
// driver some of its own; the leak check is for our own memory only.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libdbus-1.so\nleak:_dri.so\n";
}
#endif

int main(int argc, char** argv)
{
    OS_InitProcess(argc, argv);
    if (!PC_gb_CrashReporterInstalled) return 1;
    if (const char* frames = std::getenv("KOO_FRAMES"))
    {
        const long count = std::strtol(frames, nullptr, 10);
        if (count > 0) WIN_SetCloseAfterCycles(uint32_t(count));
    }
    if (const char* frame = std::getenv("KOO_FRAME_TIME_US")) TIM_gull_FixedFrameUs = std::strtoull(frame, nullptr, 10);
    // The system keeps the low 8 bits of an exit status; KOOError.DAT keeps the whole code.
    return int(PC_Main());
}
