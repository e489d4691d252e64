#pragma once
// The two engine locks, both recursive: the sound lock guards the engine's
// own lists and records, the tool lock the sound manager and its renderer,
// which the renderer's tick thread also drives. Order: sound lock first, then
// tool lock; nothing takes the sound lock while holding the tool lock.
// Before start-up and after shutdown the sound lock's handle is null: an
// entry then reports "g_hMutexSnd is NULL; ..." and runs unlocked.

#include <cstdint>

/// Creates both locks owned once by the calling thread.
void SND_fn_vInitThreadSnd();
/// Releases the sound lock once and destroys it; the tool lock stays.
void SND_fn_vDesInitThreadSnd();

void SND_fn_vEnterCriticalSectionThreadSnd_();
/// Enters the sound lock when it is free (or absent); false while another
/// thread holds it.
bool SND_fn_bTryEnterCriticalSectionThreadSnd();
void SND_fn_vQuitCriticalSectionThreadSnd();
/// Records the caller (path cut to 127 characters), its line and thread.
void SND_fn_vMouchardThreadsnd(const char* path, int32_t line);

void EnterCriticalSectionTool_();
/// Enters the tool lock when it is free (or absent); false while another
/// thread holds it. The renderer's tick waits with it in turns.
bool TryEnterCriticalSectionTool();
void QuitCriticalSectionTool();
/// Formats "Enter: %s Line %d\n" into the tool trace.
void MouchardThreadTool(const char* text, int32_t line);

/// Enter and trace in one step.
#define SND_fn_vEnterCriticalSectionThreadSnd()                 \
    do                                                          \
    {                                                           \
        SND_fn_vEnterCriticalSectionThreadSnd_();               \
        SND_fn_vMouchardThreadsnd(__FILE__, __LINE__);          \
    } while (0)
#define EnterCriticalSectionTool()               \
    do                                           \
    {                                            \
        EnterCriticalSectionTool_();             \
        MouchardThreadTool(__FILE__, __LINE__);  \
    } while (0)

/// Trace readers (diagnostics and tests).
const char* SND_GetSoundLockTracePath();
const char* SND_GetToolLockTrace();
/// True while the lock exists.
bool SND_IsSoundLockCreated();
