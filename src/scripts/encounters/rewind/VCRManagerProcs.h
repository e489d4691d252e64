#pragma once
// The time-rewind manager (model VCR_Manager, one instance on the VCR
// object 0x0a000411). The engine's time recorder keeps the last seconds of
// the world and plays them back; this model decides when a rewind may
// start, steers its speed each frame, notices its end, plays its sounds and
// its full-screen effect (a type-26 effect: 26000 the speed, 26100 the
// phase, 1 running and 2 ending, 26101 the mode, 26301 an object), and
// keeps the no-rewind window: while mf_AvailableTime is above 0 the
// recorder's stored time is emptied every frame, so nothing before the
// window's end can be rewound.
//
// A rewind runs while the VCR object's slot 2 runs VCR_Manager_RewindTrack;
// its end sets design flag 0x4000 of the VCR object (cleared at its start).
// Procedures take the VCR object first and run with it as the current
// object; without it they do nothing and answer 0.

#include <cstdint>

struct OBJ_tdst_GameObject;

namespace encounters::vcr
{
constexpr uint32_t kVcrKey = 0x0a000411u;
/// The recorder's rewind speed: it starts at 0.01, moves toward 0.7 during
/// the first second, then toward 0.5, or with the stick toward 0.5 to 2.0.
constexpr float kStartSpeed = 0.01f, kFirstSpeed = 0.7f, kRestSpeed = 0.5f, kFullSpeed = 2.0f;
/// The effect's parameters.
constexpr int32_t kEffectType = 26, kParamSpeed = 26000, kParamPhase = 26100, kParamMode = 26101,
                  kParamObject = 26301;
}  // namespace encounters::vcr

// ---------------------------------------------------------------- registered functions
/// Slot 4, every frame: lowers the window.
int VCR_Manager_AvailableTimeTrack();
/// Slot 2 while a rewind runs: steers its speed and runs its end.
int VCR_Manager_RewindTrack();
/// The initial track.
int VCR_Manager_Init();
/// Clears the game state's rewind-manager word every frame (content binds it).
int VCR_ClearGameStateFlag();
/// Slot 0, every frame: messages 150 (make the effect), 3 and 151 (end it).
int VCR_Manager_MessageTrack();

// ---------------------------------------------------------------- procedures
/// Starts a rewind of the length (0: 10 s). out = 1 when the rewind runs;
/// 0, and nothing changes, while one runs or when the recorder has nothing
/// it could rewind (no stored time, nothing recorded).
void VCR_Manager_fnb_StartRewind(OBJ_tdst_GameObject* vcr, int32_t* out, float seconds, int32_t playerControlled,
                                 int32_t clearAtEnd);
/// Makes the rewind screen effect (phase 1) and keeps its id.
void VCR_Manager_fnv_StartRewindEffect(OBJ_tdst_GameObject* vcr);
/// The window becomes the seconds (a negative value is traced and kept);
/// the hero's slow motion ends.
void VCR_Manager_fnv_SetAvailableTime(OBJ_tdst_GameObject* vcr, float seconds);
/// The window widens to the seconds when they are above it (the stored
/// time is emptied then); the hero's slow motion ends in any case.
void VCR_Manager_fnv_RaiseAvailableTime(OBJ_tdst_GameObject* vcr, float seconds);
/// out = 1 while the window is above 0.2 s or the fight is suspended.
void VCR_Manager_fnb_IsTimeLocked(OBJ_tdst_GameObject* vcr, int32_t* out);
/// One frame of the window: lowered by the VCR object's frame time (not
/// below 0); while still open, the stored time is emptied.
void VCR_Manager_fnv_UpdateAvailableTime(OBJ_tdst_GameObject* vcr);

// ---------------------------------------------------------------- names other scripts use
inline int32_t VCR_Manager_fnb_CheckRewindTime(OBJ_tdst_GameObject* vcr)
{
    int32_t out = 0;
    VCR_Manager_fnb_IsTimeLocked(vcr, &out);
    return out;
}
inline void VCR_Manager_fnv_ConsumeLockTime(OBJ_tdst_GameObject* vcr)
{
    VCR_Manager_fnv_UpdateAvailableTime(vcr);
}
