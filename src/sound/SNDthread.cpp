/*
 * Creates, enters and leaves the two locks and keeps a trace of who last entered each. Both
 * entries go through Enter and Quit, which load the lock from an atomic handle and cope with a
 * null one, so calls stay paired even when no lock exists. SND_fn_vInitThreadSnd has to run first
 * and leaves both locks held by its thread, which must release them before another thread can
 * enter.
 */
#include "sound/SNDthread.h"

#include "platform/os/OSthread.h"
#include "sound/SNDerror.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace
{
std::atomic<std::recursive_mutex*> g_hMutexSnd{nullptr};
std::atomic<std::recursive_mutex*> g_hMutexTool{nullptr};
std::atomic<int32_t> s_SndHeld{0};
std::atomic<int32_t> s_ToolHeld{0};
std::atomic<int32_t> s_ModuleInit{0};

// The traces are written by whichever thread holds the lock.
char s_SndTracePath[128] = "";
int32_t s_SndTraceLine = 0;
uint32_t s_SndTraceThread = 0;
char s_ToolTrace[256] = "";
int32_t s_ToolTraceLine = 0;

// Reports a missing start-up but still tries the handle. Only a null handle returns false, and
// then nothing is locked.
bool Enter(std::atomic<std::recursive_mutex*>& handle, std::atomic<int32_t>& held, const char* nullText)
{
    if (!s_ModuleInit.load()) SND_fn_vDisplayError(4, "");
    std::recursive_mutex* mutex = handle.load();
    if (!mutex)
    {
        SND_fn_vDisplayError(31, nullText);
        return false;
    }
    mutex->lock();
    held.store(1);
    return true;
}

void Quit(std::atomic<std::recursive_mutex*>& handle, std::atomic<int32_t>& held)
{
    std::recursive_mutex* mutex = handle.load();
    if (!mutex) return;
    // Cleared before the unlock; afterwards another thread may already have set it to 1.
    held.store(0);
    mutex->unlock();
}
}  // namespace

void SND_fn_vInitThreadSnd()
{
    auto* sound = new std::recursive_mutex;
    // Locked before the handle is published, so no other thread can get in first.
    sound->lock();
    g_hMutexSnd.store(sound);
    std::recursive_mutex* tool = g_hMutexTool.load();
    // The tool lock outlives a shutdown, so a second start-up takes the existing one again.
    if (!tool)
    {
        tool = new std::recursive_mutex;
        g_hMutexTool.store(tool);
    }
    tool->lock();
    s_SndHeld.store(0);
    s_ToolHeld.store(0);
    s_ModuleInit.store(1);
}

void SND_fn_vDesInitThreadSnd()
{
    // The handle goes first, so later entries find null. Must run on the thread that holds the
    // lock, since only the owner may unlock a mutex.
    std::recursive_mutex* sound = g_hMutexSnd.exchange(nullptr);
    if (!sound) return;
    sound->unlock();
    delete sound;
}

void SND_fn_vEnterCriticalSectionThreadSnd_()
{
    Enter(g_hMutexSnd, s_SndHeld, "g_hMutexSnd is NULL; maybe ZARO is currenlty not initialized.");
}

bool SND_fn_bTryEnterCriticalSectionThreadSnd()
{
    std::recursive_mutex* mutex = g_hMutexSnd.load();
    // Without a lock this counts as entered, and the matching quit does nothing.
    if (!mutex) return true;
    if (!mutex->try_lock()) return false;
    s_SndHeld.store(1);
    return true;
}

void SND_fn_vQuitCriticalSectionThreadSnd()
{
    Quit(g_hMutexSnd, s_SndHeld);
}

void SND_fn_vMouchardThreadsnd(const char* path, int32_t line)
{
    std::snprintf(s_SndTracePath, sizeof(s_SndTracePath), "%s", path ? path : "");
    s_SndTraceLine = line;
    s_SndTraceThread = OS_GetCurrentThreadId();
}

void EnterCriticalSectionTool_()
{
    Enter(g_hMutexTool, s_ToolHeld, "g_hMutexTool is NULL; maybe ZARO is currenlty not initialized.");
}

bool TryEnterCriticalSectionTool()
{
    std::recursive_mutex* mutex = g_hMutexTool.load();
    if (!mutex)
    {
        SND_fn_vDisplayError(31, "g_hMutexTool is NULL; maybe ZARO is currenlty not initialized.");
        return true;
    }
    if (!mutex->try_lock()) return false;
    s_ToolHeld.store(1);
    return true;
}

void QuitCriticalSectionTool()
{
    Quit(g_hMutexTool, s_ToolHeld);
}

void MouchardThreadTool(const char* text, int32_t line)
{
    // Text longer than the buffer is cut, and the line number at its end is lost first.
    std::snprintf(s_ToolTrace, sizeof(s_ToolTrace), "Enter: %s Line %d\n", text ? text : "", int(line));
    s_ToolTraceLine = line;
}

const char* SND_GetSoundLockTracePath()
{
    return s_SndTracePath;
}

const char* SND_GetToolLockTrace()
{
    return s_ToolTrace;
}

bool SND_IsSoundLockCreated()
{
    return g_hMutexSnd.load() != nullptr;
}
