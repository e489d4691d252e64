#pragma once
// The teleport sequence puzzle: up to 17 stations whose triggers the hero
// must touch in a set order. The expected trigger takes him through the
// station to the next one; any other station's trigger sends him back to a
// start point. Voice lines of two banks (scenes and chant, the hero's call
// and the station's answer) accompany the walk; when the sequence is done
// the exit trigger is switched on. Registered functions run for the
// current object; procedures take the puzzle first.

#include <cstddef>
#include <cstdint>

struct OBJ_tdst_GameObject;

namespace lvl
{
constexpr int32_t kTeleportStations = 17, kTeleportRoles = 5, kTeleportSteps = 9, kTeleportDestinations = 8;
/// The roles of a station's row.
enum TeleportRole : int32_t
{
    kTeleportTrigger = 0,  ///< touching it means the hero touched the station
    kTeleportAbsorb = 1,   ///< where the hero is told to go
    kTeleportArrival = 2,  ///< where the hero is placed
    kTeleportVoice = 3,    ///< faced on arrival; speaks and carries the loop sound
    kTeleportEffect = 4,   ///< an object with a type-18 modifier (may be 0)
};

/// The variable buffer of model `Teleport_Puzzle`.
struct TeleportPuzzleVars
{
    int32_t i_StepIndex;  ///< -1: back to the start
    int32_t b_Arrived;    ///< the hero was just moved; the next run gives control back
    int32_t b_Finished;
    int32_t i_SceneIndex;
    int32_t b_FirstRound;
    int32_t i_ChantIndex;
    float f_ChantMark;
    uint32_t l_StationsRows, l_StationsColumns;
    uint32_t ao_Stations[kTeleportStations * kTeleportRoles];  ///< (role, station) at role + station x columns
    uint32_t l_StationOfStepDim;
    int32_t ai_StationOfStep[kTeleportSteps];
    int32_t k_LoopSound;
    uint32_t o_RestartLook;
    int32_t b_LoopSoundOn;
    int32_t k_TransferSound;
    int32_t i_RestartStep;
    uint32_t pad_436;
    int32_t k_DoneSound;
    uint32_t o_FirstPoint;
    uint32_t o_ExitTarget;
    uint32_t l_DestinationOfStepDim;
    int32_t ai_DestinationOfStep[kTeleportDestinations];  ///< negative: the sequence ends
    uint32_t pad_488;
    uint32_t o_ExitTrigger;
    int32_t i_LoopSoundHandle;  ///< -1 none
    uint32_t o_RestartPoint;
    uint32_t o_StartTrigger;
    uint32_t o_FirstLook;
    uint32_t o_Hero;
};
static_assert(offsetof(TeleportPuzzleVars, f_ChantMark) == 24);
static_assert(offsetof(TeleportPuzzleVars, l_StationsRows) == 28);
static_assert(offsetof(TeleportPuzzleVars, l_StationsColumns) == 32);
static_assert(offsetof(TeleportPuzzleVars, ao_Stations) == 36);
static_assert(offsetof(TeleportPuzzleVars, ai_StationOfStep) == 380);
static_assert(offsetof(TeleportPuzzleVars, k_LoopSound) == 416);
static_assert(offsetof(TeleportPuzzleVars, o_RestartLook) == 420);
static_assert(offsetof(TeleportPuzzleVars, b_LoopSoundOn) == 424);
static_assert(offsetof(TeleportPuzzleVars, k_TransferSound) == 428);
static_assert(offsetof(TeleportPuzzleVars, i_RestartStep) == 432);
static_assert(offsetof(TeleportPuzzleVars, k_DoneSound) == 440);
static_assert(offsetof(TeleportPuzzleVars, o_FirstPoint) == 444);
static_assert(offsetof(TeleportPuzzleVars, o_ExitTarget) == 448);
static_assert(offsetof(TeleportPuzzleVars, ai_DestinationOfStep) == 456);
static_assert(offsetof(TeleportPuzzleVars, o_ExitTrigger) == 492);
static_assert(offsetof(TeleportPuzzleVars, i_LoopSoundHandle) == 496);
static_assert(offsetof(TeleportPuzzleVars, o_RestartPoint) == 500);
static_assert(offsetof(TeleportPuzzleVars, o_StartTrigger) == 504);
static_assert(offsetof(TeleportPuzzleVars, o_FirstLook) == 508);
static_assert(offsetof(TeleportPuzzleVars, o_Hero) == 512);
static_assert(sizeof(TeleportPuzzleVars) == 516);

constexpr uint32_t kTeleportMainKey = 0x70000315u, kTeleportRestoreEffectsKey = 0x70001f6bu,
                   kTeleportInitKey = 0x70000318u, kTeleportTransferKey = 0x7000031du,
                   kTeleportChantKey = 0x700004d1u, kTeleportLinkHeroKey = 0x700004d3u,
                   kTeleportScenesKey = 0x700004d5u, kTeleportCallLoopKey = 0x700004dau,
                   kTeleportLoopSoundKey = 0x700023aeu;
/// The voice banks: the scenes and the chant; the hero's call and the station's answer.
constexpr int32_t kTeleportSceneBank = 760100, kTeleportCallBank = 760101;
}  // namespace lvl

int Teleport_Puzzle_Main();
int Teleport_Puzzle_RestoreEffects();
int Teleport_Puzzle_Init();
int Teleport_Puzzle_Transfer();
int Teleport_Puzzle_Chant();
int Teleport_Puzzle_LinkHero();
int Teleport_Puzzle_Scenes();
int Teleport_Puzzle_CallLoop();
int Teleport_Puzzle_LoopSound();

/// Message 2/241 to the hero: go to the target (its sight as the second
/// vector); value 4 is 4 on arrival, else 2.
void Teleport_Puzzle_fnv_SendAbsorb(OBJ_tdst_GameObject* puzzle, OBJ_tdst_GameObject* target, int32_t arrival);
void Teleport_Puzzle_fnv_NotifyExit(OBJ_tdst_GameObject* puzzle);
void Teleport_Puzzle_fnv_ApplyStepEffects(OBJ_tdst_GameObject* puzzle, int32_t step);
void Teleport_Puzzle_fnv_ResetEffects(OBJ_tdst_GameObject* puzzle, int32_t first);
void Teleport_Puzzle_fnv_RestoreEffects(OBJ_tdst_GameObject* puzzle);
