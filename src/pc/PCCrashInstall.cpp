// Installs the crash reporter before the entry runs. The game executable
// refers to PC_gb_CrashReporterInstalled so that this object is linked in;
// test programs that do not refer to it keep their own fault handling.

#include "pc/PCCrash.h"

namespace
{
bool InstallCrashReporter()
{
    PCCrash_Install("Kaelor of Ostrel", "Crash.log");
    return true;
}
}  // namespace

extern const bool PC_gb_CrashReporterInstalled;
const bool PC_gb_CrashReporterInstalled = InstallCrashReporter();
