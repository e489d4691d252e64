#pragma once
// The game-flow models' procedures and registered functions: the universe
// (the global AI instance) and its world-list changes, the Global object's
// services and reload road, the triggers and start points that lead into
// it, and the small game-flow models of the level objects. Procedures take
// their target first and run with it as the current object (the registers
// are put back on return); nothing happens on a target without its model's
// variables.

#include <cstdint>

#include "sdk/MATHs/MATHvector.h"

struct OBJ_tdst_GameObject;

// ---------------------------------------------------------------- universe
/// Performs the pending world-list change, every frame of the global instance.
int Universe_trk_ChangeMap();

// ---------------------------------------------------------------- Global: flags and counters
/// 1 when the mask shares a bit with the Global's game-state word (byte 528).
int32_t Global_fnb_TestStateBits(OBJ_tdst_GameObject* global, int32_t mask);
/// The Global's hook run before the save box opens.
void Global_fnv_EmptyHook(OBJ_tdst_GameObject* global);
/// out := bit (n mod 32) of the universe's game flags.
void Global_fnb_TestGameFlag(OBJ_tdst_GameObject* global, int32_t* out, int32_t bit);
void Global_fnv_SetGameFlag(OBJ_tdst_GameObject* global, int32_t bit, int32_t set);
/// ul_Flags := (ul_Flags | set) & ~clear.
void Global_fnv_ChangeFlags(OBJ_tdst_GameObject* global, int32_t set, int32_t clear);
/// 1 when the mask shares a bit with the Global's flag word.
int32_t Global_fnb_TestFlagMask(OBJ_tdst_GameObject* global, int32_t mask);
void Global_fnb_TestDebugToggles(OBJ_tdst_GameObject* global, int32_t* out, int32_t mask);
/// The count of running cinematics; an end at 0 leaves 0.
void Global_fnv_CinematicBegin(OBJ_tdst_GameObject* global);
void Global_fnv_CinematicEnd(OBJ_tdst_GameObject* global);
/// 1 while a cinematic runs.
int32_t Global_fnb_IsCinematicOn(OBJ_tdst_GameObject* global);
/// A longer lock than the one running turns the hero's controls off for
/// the seconds; they come back the frame the lock runs out.
void Global_fnv_LockControls(OBJ_tdst_GameObject* global, float seconds);
/// The factory backup after the frames (a request code, for the callers
/// that post one); 1 once it ran or when none waits.
void Global_fnv_SetBackupCountdown(OBJ_tdst_GameObject* global, int32_t frames);
int32_t Global_fnb_IsBackupDone(OBJ_tdst_GameObject* global);
/// out := AI time of the last press of the button on the input slot (0
/// before any; a button of 16 or more answers 0 and traces).
void Global_fn_fGetButtonPressTime(OBJ_tdst_GameObject* global, float* out, int32_t slot, int32_t button);
void Global_fnv_SaveGameRequest(OBJ_tdst_GameObject* global);
/// Clears the sticks, the press and release times, flushes the input and
/// keeps flushing until pad 0's buttons are idle.
void Global_fnv_ResetActorStates(OBJ_tdst_GameObject* global);
/// Particles by surface material: kind 0 foot step, 1 weapon hit, 2 the
/// surface effect, 3 the impact; the material packs a foot-step index in
/// bits 0..3 and a weapon-hit index in bits 4..7.
void Global_fn_GenerateFootStepParticles(OBJ_tdst_GameObject* global, int32_t kind, int32_t material,
                                         const MATH_tdst_Vector& pos, const MATH_tdst_Vector& normal);

// Per-frame steps of Global_trk_Main, in this order.
void Global_fnv_UpdateSignalEdge(OBJ_tdst_GameObject* global);
void Global_fnv_UpdateControlsLock(OBJ_tdst_GameObject* global);
void Global_fnv_UpdateBackupCountdown(OBJ_tdst_GameObject* global);
void Global_fnv_UpdateFreeCountdown(OBJ_tdst_GameObject* global);

// ---------------------------------------------------------------- Global: reload road
/// Records the checkpoint (world list, spawn point) and starts the reload:
/// the world frozen, the fade to black, Global_trk_Reload in slot 2.
void Global_fnv_RequestReload(OBJ_tdst_GameObject* global, uint32_t listKey, int32_t spawnId);
void Global_fnv_ReloadLatestCheckpoint(OBJ_tdst_GameObject* global);
void Global_fnv_ReloadWOL(OBJ_tdst_GameObject* global, uint32_t listKey);
/// After the fade: the world back on, the hero reset, then a
/// reinitialisation in place or a change to the checkpoint's list.
void Global_fnv_GoToLatestCheckpoint(OBJ_tdst_GameObject* global);
void Global_fnv_EndSequenceAction(OBJ_tdst_GameObject* global);

// Registered functions of the Global model.
int Global_trk_Init();
int Global_trk_Main();
int Global_trk_Reload();
int Global_trk_CreateOutlineEffect();
int Global_trk_CreateGlowEffect();
int trk_ResetPostEffects();

// ---------------------------------------------------------------- triggers and start points
int MapChangeTrigger_trk_Watch();
int CheckpointTrigger_trk_Messages();
int CheckpointTrigger_trk_Watch();
int CheckpointTrigger_trk_Arm();
int StartPoint_trk_Place();

// ---------------------------------------------------------------- small models
// The sound switch shares the message-sound model's variables and message
// track (scripts/hero/HeroMessageSound.h); its store is that model's.
/// state := the factory record's integer, when its key is set and the
/// record carries flag 32.
void SoundSwitch_fnv_Restore(OBJ_tdst_GameObject* object);
int SoundSwitch_trk_Init();
int SoundSwitch_trk_Store();
int SoundBurst_trk_Play();
int trk_SetOrder30();
int Ambience_trk_Messages();
int trk_Nothing();

namespace flow
{
/// Content keys of the flow's tracks.
constexpr uint32_t kChangeMapKey = 0xcc000089u, kGlobalInitKey = 0xbb000038u, kGlobalMainKey = 0xbb000039u,
                   kGlobalReloadKey = 0xbb00003bu, kOutlineKey = 0xbb00003cu, kGlowKey = 0xbb00003du,
                   kResetPostEffectsKey = 0x0b0044f1u, kMapChangeWatchKey = 0x0a000103u,
                   kCheckpointMessagesKey = 0x33005784u, kCheckpointWatchKey = 0x33005785u,
                   kCheckpointArmKey = 0x33005786u, kStartPointKey = 0x057cc73du, kSoundSwitchInitKey = 0x3204b0f1u,
                   kSoundSwitchStoreKey = 0x3204b0f2u, kSoundSwitchMessagesKey = 0x3204b0edu,
                   kSoundBurstKey = 0x3200031fu, kSetOrder30Key = 0x320003f5u, kAmbienceKey = 0x320003f8u,
                   kNothingKey = 0x32000407u;
/// The start list the platform names: KOO_START_LIST (hex) when set, else
/// -1 (the first list).
uint32_t StartListQuery();
/// Called at every world-list change the universe makes, at every reload
/// request and at every particle request (the game's trace hooks); null:
/// nothing.
struct FlowTrace
{
    void (*pfn_Change)(uint32_t current, uint32_t requested, uint32_t checkpoint, int32_t spawn) = nullptr;
    void (*pfn_Reload)() = nullptr;
    /// Every surface-particle request, as asked (before its checks).
    void (*pfn_Particles)(OBJ_tdst_GameObject* global, int32_t kind, int32_t material, const MATH_tdst_Vector& pos,
                          const MATH_tdst_Vector& normal) = nullptr;
};
extern FlowTrace g_FlowTrace;
/// The loading screen as the universe drives it (the AI front-end
/// functions; a test without a display puts its own in).
struct LoadingScreenCalls
{
    void (*pfn_Start)();
    void (*pfn_SetNextMovie)(int32_t kind, int32_t number);
};
extern LoadingScreenCalls g_LoadingScreen;
}  // namespace flow
