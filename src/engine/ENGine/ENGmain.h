#pragma once
// The engine's heartbeat on the main thread: start-up halves, the main loop,
// one frame, the engine call and the world call, and the shutdown halves.

#include <cstdint>

#include "engine/WORld/WORworld.h"
#include "sdk/BIGfiles/LOAding/LOAyield.h"
#include "gfx/GDIdisplay.h"
#include "gfx/TEXproc.h"

// Engine state flags (main thread only).
extern int ENG_gb_Running;               // 1 while ENG_MainLoop runs
extern int ENG_gb_Quit;                  // quit request; cleared when the loop starts
extern int ENG_gb_Pause;                 // pause request; cleared when the loop starts
extern uint8_t ENG_gb_PauseApplied;      // 1 while the frame has applied a pause
extern int ENG_gb_RecorderPausedByEngine;  // the pause entry paused the time recorder
extern int ENG_gb_ResetRequest;          // engine reset requested (one shot)
extern int ENG_gb_PostLoad;              // a world list was just loaded (one shot)
extern int ENG_gb_AIRunning;             // 1 while AI code runs inside the engine call
extern int ENG_gb_EventsRunning;         // 1 while the event-track step runs
extern int ENG_gb_DynamicLoading;        // dynamic loading switched on (start-up sets it)
extern uint64_t ENG_gull_NextCompaction;   // game time (µs) of the next table compaction
/// Asks the world call for a full sort of the broad phase; cleared after every engine call.
extern int COL_gb_FullSort;

typedef void (*ENG_tdpfn_EngineCall)();
typedef void (*ENG_tdpfn_DisplayCallback)(uintptr_t windowWord, GDI_tdst_DisplayData* display);
typedef void (*ENG_tdpfn_FrameCallback)();
extern ENG_tdpfn_EngineCall ENG_gpfn_EngineCall;
extern ENG_tdpfn_DisplayCallback ENG_gpfn_DisplayCallback;
extern ENG_tdpfn_FrameCallback ENG_gpfn_FrameCallback;

/// Observer of the frame's steps: receives the name of each step as it is
/// taken (the called function's name). Null in the game; tests install one to
/// check the order and the gating of the steps.
typedef void (*ENG_tdpfn_StepObserver)(const char* step);
extern ENG_tdpfn_StepObserver ENG_gpfn_StepObserver;

void ENG_PreInit();
void ENG_Init();
/// Runs frames until ENG_gb_Quit is set or the shell's error code is non-zero.
void ENG_MainLoop();
void ENG_OneFrame();
void ENG_EngineCall();
void ENG_WorldCall(WOR_tdst_World* world);
/// The part of a world's play pass after its AI: the hierarchy, the
/// collisions and their responses, then ENG_CollisionEvent.
void ENG_CollisionPass(WOR_tdst_World* world);
/// The end of the collision pass: event 2 to every live AI object of the
/// world while the engine runs, the hierarchy again when one of them acted.
void ENG_CollisionEvent(WOR_tdst_World* world);
void ENG_DisplayCallback(uintptr_t windowWord, GDI_tdst_DisplayData* display);
void ENG_AttachActiveWorld(GDI_tdst_DisplayData* display);
void ENG_Reset();
void ENG_NotifyWorldsLoaded();
/// Translates and dispatches every waiting window message (window procedure
/// and timers run here).
void ENG_PumpMessages();
void ENG_Close();
void ENG_ClosePCLayer();
/// Creates the menu framework's root into MNU_gpst_Manager (null on failure).
void MNU_CreateManager();

/// Reports a step to the observer (no-op without one).
inline void ENG_Step(const char* step)
{
    if (ENG_gpfn_StepObserver) ENG_gpfn_StepObserver(step);
}
