#pragma once
// Named kernel objects shared between processes of one user.
// Both live as files in the runtime folder ($KOO_RUNTIME_DIR, else
// $XDG_RUNTIME_DIR/koo, else /tmp/koo-<uid>):
// - a named mutex is a lock file held with flock, so the system releases it
//   when its holder dies, however it dies;
// - a named event is a small shared mapping of that file holding its state,
//   waited on with a futex.

#include <cstdint>
#include <string>

struct OS_tdst_NamedMutex
{
    int fd = -1;
};

/// Creates and takes the mutex. Answers OS_ERROR_SUCCESS, or
/// OS_ERROR_ALREADY_EXISTS when another holder has it (the handle stays closed).
uint32_t OS_NamedMutexCreate(const char* name, OS_tdst_NamedMutex* mutex);
/// True when some process (this one included) holds the mutex.
bool OS_NamedMutexExists(const char* name);
void OS_NamedMutexClose(OS_tdst_NamedMutex* mutex);

struct OS_tdst_NamedEvent
{
    int fd = -1;
    uint32_t* state = nullptr;  // shared word: 0 reset, 1 set
    bool manualReset = true;
};

/// Opens the event, creating it with initialState when it does not exist yet;
/// *created tells which happened (may be null).
uint32_t OS_NamedEventCreate(const char* name, bool manualReset, bool initialState, OS_tdst_NamedEvent* event,
                             bool* created);
/// Opens an existing event; OS_ERROR_FILE_NOT_FOUND when there is none.
uint32_t OS_NamedEventOpen(const char* name, OS_tdst_NamedEvent* event);
void OS_NamedEventSet(OS_tdst_NamedEvent* event);
void OS_NamedEventReset(OS_tdst_NamedEvent* event);
bool OS_NamedEventIsSet(const OS_tdst_NamedEvent* event);
/// Waits for the set state; false on timeout (OS_INFINITE waits for ever).
bool OS_NamedEventWait(OS_tdst_NamedEvent* event, uint32_t milliseconds);
void OS_NamedEventClose(OS_tdst_NamedEvent* event);

/// The folder holding the named objects' files (created on demand).
std::string OS_GetRuntimeFolder();
