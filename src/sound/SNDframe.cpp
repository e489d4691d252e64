// Start-up, shutdown and the synchronisation pass of the sound engine.

#include "sound/SNDframe.h"

#include "sound/SNDdirectory.h"
#include "sound/SNDerror.h"
#include "sound/SNDfile.h"
#include "sound/SNDmaths.h"
#include "sound/SNDmemory.h"
#include "sound/SNDobject.h"
#include "sound/SNDoptions.h"
#include "sound/SNDproject.h"
#include "sound/SNDrdprivate.h"
#include "sound/SNDresource.h"
#include "sound/SNDthread.h"
#include "sound/SNDtool.h"

#include <atomic>

namespace
{
// Set even when the renderer did not start, so shutdown still runs for an engine without one.
int32_t s_Initialised = 0;
int32_t s_RendererStarted = 0;
int32_t s_SynchroBusy = 0;
SND_tdpfn_SynchroPass s_Pass = nullptr;
std::atomic<int32_t> s_ForceSoftware{0};
std::atomic<int32_t> s_Algorithm{-1};  // the device's own choice until set
}  // namespace

int32_t InitSoundEngine(const SND_tdst_InitParameters* parameters)
{
    SND_fn_vInitThreadSnd();
    QuitCriticalSectionTool();
    SND_fn_vSetSoftDirectory(parameters ? parameters->sz_SoftDirectory : "");
    SND_fn_vInitErrorSnd(parameters);
    // Without memory the earlier steps are undone in reverse order. s_Initialised is still 0 then,
    // so a later DesInitSoundEngine does nothing.
    if (!SND_fn_bInitMallocSnd())
    {
        SND_fn_vDesInitErrorSnd();
        SND_fn_vDesInitThreadSnd();
        return 0;
    }
    LoadSoundOptions(parameters ? parameters->sz_SoftDirectory : "");
    // The result is kept and not acted on yet: the rest of the set-up runs without a renderer too.
    const int32_t started = InitResources(parameters);
    SND_tdst_RollOff rollOff;
    SND_fn_vGetDefaultRollOff(&rollOff);
    SetDefaultRollOffTool(&rollOff);
    SeedSoundRandom();
    InitProjectSettings();
    SND_fn_vInitSndToc();
    SND_SetRefreshLocalised(&RefreshLocalisedProject);
    s_Initialised = 1;
    Sound3D_Init();
    s_RendererStarted = started == 1;
    SND_fn_vQuitCriticalSectionThreadSnd();
    return started == 1 ? 1 : 0;
}

void DesInitSoundEngine()
{
    if (!s_Initialised) return;
    // Cleared before the teardown begins, so plays that check SND_IsEngineInitialised are refused
    // from here on and a second call returns at once.
    s_Initialised = 0;
    SND_fn_vEnterCriticalSectionThreadSnd();
    Sound3D_Close();
    UnloadSoundProject();
    // These three are released only when InitResources returned 1.
    if (s_RendererStarted)
    {
        FreeProjectSettings();
        SND_fn_vFreeSndToc();
        CloseResources();
    }
    s_RendererStarted = 0;
    SND_CloseSoundPacks();
    // The locks, the memory and the error output go after the steps that may still use them, with
    // error output last of the three.
    SND_fn_vDesInitThreadSnd();
    SND_fn_vDesInitMallocSnd();
    SND_fn_vDesInitErrorSnd();
    FreeSoundDebugLibrary();
}

bool SND_IsEngineInitialised()
{
    return s_Initialised != 0;
}

void SND_SetSynchroPass(SND_tdpfn_SynchroPass pass)
{
    s_Pass = pass;
}

void SynchroSound()
{
    SND_fn_vEnterCriticalSectionThreadSnd();
    const int32_t nested = s_SynchroBusy;
    // The lock lets the same thread in again, so a pass started from within a pass gets here; it
    // is reported and still runs.
    if (nested) SND_fn_vDisplayError(3, "in SynchroSound");
    s_SynchroBusy = 1;
    if (s_Pass) s_Pass();
    EndOfPassTool();
    s_SynchroBusy = 0;
    SND_fn_vQuitCriticalSectionThreadSnd();
}

void SetForceSoftwareMixing(int32_t flag)
{
    s_ForceSoftware.store(flag);
}

void SetDS3DAlgorithm(int32_t choice)
{
    if (choice < 0 || choice > 2) return;
    // Stored before the renderer is told, so SND_GetDS3DAlgorithm returns the choice whatever the
    // renderer does with it.
    s_Algorithm.store(choice);
    EnterCriticalSectionTool();
    RDSound3D_ApplyAlgorithm(g_pRDSound3D, choice);
    QuitCriticalSectionTool();
}

int32_t SND_GetForceSoftwareMixing()
{
    return s_ForceSoftware.load();
}

int32_t SND_GetDS3DAlgorithm()
{
    return s_Algorithm.load();
}

int32_t IsEAXCompatible()
{
    return RDSound3D_IsReverbSupported(g_pRDSound3D);
}

int32_t EnableEAX(int32_t flag)
{
    return RDSound3D_EnableReverb(g_pRDSound3D, flag);
}

AUD_Device* GetDirectSoundObject()
{
    return RDSound3D_GetDevice(g_pRDSound3D);
}

int32_t GetDataFileDigit(char* digit)
{
    // The digit is fixed, and a null pointer still gets the success result.
    if (digit) *digit = '0';
    return 1;
}
