// The engine's state flags and installed calls. They live apart from the
// loop so that the container and the loader, which read the quit and
// dynamic-loading flags, link without the rest of the engine.

#include "engine/ENGine/ENGmain.h"

int ENG_gb_Running = 0;
int ENG_gb_Quit = 0;
int ENG_gb_Pause = 0;
uint8_t ENG_gb_PauseApplied = 0;
int ENG_gb_RecorderPausedByEngine = 0;
int ENG_gb_ResetRequest = 0;
int ENG_gb_PostLoad = 0;
int ENG_gb_AIRunning = 0;
int ENG_gb_EventsRunning = 0;
int ENG_gb_DynamicLoading = 0;
uint64_t ENG_gull_NextCompaction = 60000000ull;
int COL_gb_FullSort = 0;
ENG_tdpfn_EngineCall ENG_gpfn_EngineCall = nullptr;
ENG_tdpfn_DisplayCallback ENG_gpfn_DisplayCallback = nullptr;
ENG_tdpfn_FrameCallback ENG_gpfn_FrameCallback = nullptr;
ENG_tdpfn_StepObserver ENG_gpfn_StepObserver = nullptr;
