#pragma once
// The sound engine's frame: start-up and shutdown, the synchronisation pass,
// the option entry points of the PC settings, the string helpers and the
// exported functions that do nothing in this system.
//
// Start-up holds the sound lock from the creation of the locks to the end;
// the renderer is the only failure reported to the caller (the game then runs
// silent). SynchroSound runs once per game frame and at once after every
// volume change made under the sound lock, which therefore nests.

#include "sound/SNDtypes.h"

#include <cstdint>

struct AUD_Device;

/// Handed in by the game.
struct SND_tdst_InitParameters
{
    void* h_Module;
    void* h_Window;
    const char* sz_SoftDirectory;  // "Sound/" in this game
};

/// 1 when the engine is up with its renderer; 0 otherwise (the engine is then
/// initialised without renderer, or not at all).
int32_t InitSoundEngine(const SND_tdst_InitParameters* parameters);
/// Nothing when the engine is not initialised.
void DesInitSoundEngine();
void SynchroSound();
bool SND_IsEngineInitialised();

/// The object side's part of a pass (microphones, then instances), installed
/// by the engine interface; null: none.
typedef void (*SND_tdpfn_SynchroPass)();
void SND_SetSynchroPass(SND_tdpfn_SynchroPass pass);

// Option entry points.
void SetForceSoftwareMixing(int32_t flag);
/// 0 full HRTF, 1 light HRTF, 2 no virtualisation; other values change nothing.
void SetDS3DAlgorithm(int32_t choice);
int32_t SND_GetForceSoftwareMixing();
int32_t SND_GetDS3DAlgorithm();
int32_t IsEAXCompatible();
int32_t EnableEAX(int32_t flag);
/// The renderer's output device, or null when no renderer exists.
AUD_Device* GetDirectSoundObject();
int32_t GetDataFileDigit(char* digit);

// Strings.
int32_t SND_fn_lStriCmp(const char* a, const char* b);
void SND_fn_lStrLwr(char* text);
/// Copies at most size characters, terminated at size - 1; reports a cut.
void SND_fn_vStrncpy(char* destination, const char* source, uint32_t size);

// Exported functions without work in this system.
int32_t SND_fn_bInitStreamAsyncSnd(uint32_t a, uint32_t b);
void SND_fn_vDesInitStreamAsyncSnd();
uint32_t SND_fn_ulGetNumberOfSoundEventGroup();
int32_t SND_fn_bIsScriptModeUsed();
int32_t SND_fn_bGetSoundEventNameFromEditorId(uint32_t id, char* name, uint32_t size);
uint32_t SND_fn_ulGetListOfSoundEventNameInGroup(uint32_t group, char** names, uint32_t size);
uint32_t SND_fn_ulGetListOfSoundEventGroupName(char** names, uint32_t size);
uint32_t SND_fn_hGetSoundEventHandleFromSectionName(const char* name);
uint32_t SND_fn_ulGetNumberOfSoundEventInGroup(uint32_t group);
SndReal SND_fn_rSqrtRealSnd(SndReal value);
