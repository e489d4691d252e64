#pragma once
// The mirror puzzle: a source and up to thirteen mirrors (the emitters)
// pass a light beam on by reflection; four receivers switch on while a
// beam reaches them, fade two material layers in, message their targets
// and send a request 352 through the IO_Manager. The state survives a save
// in one factory integer. Registered functions run for the current object;
// procedures take the puzzle first.

#include <cstddef>
#include <cstdint>

#include "sdk/MATHs/MATHvector.h"

struct OBJ_tdst_GameObject;

namespace lvl
{
constexpr int32_t kMirrorEmitters = 14, kMirrorReceivers = 4, kMirrorTargets = 8, kMirrorReceiverMaterials = 2;

/// The variable buffer of model `Mirror_Puzzle`. Each array starts with its
/// count word (two dimension words, rows then columns, for the 2-D ones).
struct MirrorVars
{
    uint32_t l_LitDim;
    int32_t ab_Lit[kMirrorEmitters];  ///< emitter i receives light
    uint32_t l_ReceiverOnDim;
    int32_t ab_ReceiverOn[kMirrorReceivers];
    uint32_t l_IncomingDim;
    MATH_tdst_Vector av_Incoming[kMirrorEmitters];  ///< the beam that lit emitter i last
    int32_t b_Running;
    uint32_t l_NormalDim;
    MATH_tdst_Vector av_Normal[kMirrorEmitters];  ///< emitter i's facing, recomputed each update
    int32_t b_Stopped;
    uint32_t l_LastHitDim;
    float af_LastHit[kMirrorReceivers];
    uint32_t l_FadeStartDim;
    float af_FadeStart[kMirrorReceivers];
    uint32_t l_ReceiverHitDim;
    int32_t ab_ReceiverHit[kMirrorReceivers];
    uint32_t l_FadeStateDim;
    int32_t ai_FadeState[kMirrorReceivers];  ///< 0 idle … 6 faded out
    uint32_t l_TargetDim;
    int32_t ai_Target[kMirrorEmitters];  ///< the emitter that emitter i's beam lights; -1 none
    uint32_t l_MessageDelayRows, l_MessageDelayColumns;
    float af_MessageDelay[kMirrorReceivers * kMirrorTargets];  ///< (target k, receiver j) at k + 8j
    uint32_t l_EmitterDim;
    uint32_t ao_Emitter[kMirrorEmitters];
    uint32_t l_TargetRows, l_TargetColumns;
    uint32_t ao_Target[kMirrorReceivers * kMirrorTargets];  ///< (target k, receiver j) at k + 8j
    uint32_t l_AutoOffDim;
    int32_t ab_AutoOff[kMirrorReceivers];
    uint32_t l_MessageKindRows, l_MessageKindColumns;
    int32_t ai_MessageKind[kMirrorReceivers * kMirrorTargets];  ///< 0: 110, 1: 111
    uint32_t l_LitMaterialDim;
    int32_t ai_LitMaterial[kMirrorEmitters];
    uint32_t l_EventIdDim;
    int32_t ai_EventId[kMirrorReceivers];  ///< sub-id of receiver j's request 352; -1 none
    uint32_t l_SendOnDim;
    int32_t ab_SendOn[kMirrorReceivers];
    int32_t b_StartRunning;
    uint32_t l_TiltAboutXDim;
    int32_t ab_TiltAboutX[kMirrorEmitters];
    uint32_t l_TiltDim;
    float af_Tilt[kMirrorEmitters];
    float f_BeamWidth;
    uint32_t o_Source;
    int32_t k_SaveKey;  ///< the factory record's key; -1: nothing is kept
    uint32_t l_ReceiverDim;
    uint32_t ao_Receiver[kMirrorReceivers];
    uint32_t l_ReceiverMaterialRows, l_ReceiverMaterialColumns;
    int32_t ai_ReceiverMaterial[kMirrorReceivers * kMirrorReceiverMaterials];  ///< (m, receiver j) at m + 2j
    uint32_t l_BeamIdDim;
    int32_t ai_BeamId[kMirrorEmitters];  ///< -1 before the beam is made
    uint32_t l_BeamOffsetDim;
    MATH_tdst_Vector av_BeamOffset[kMirrorEmitters];  ///< world offset of the beam's start (setup turns it)
};
static_assert(offsetof(MirrorVars, l_ReceiverOnDim) == 60);
static_assert(offsetof(MirrorVars, l_IncomingDim) == 80);
static_assert(offsetof(MirrorVars, b_Running) == 252);
static_assert(offsetof(MirrorVars, l_NormalDim) == 256);
static_assert(offsetof(MirrorVars, b_Stopped) == 428);
static_assert(offsetof(MirrorVars, l_LastHitDim) == 432);
static_assert(offsetof(MirrorVars, l_FadeStartDim) == 452);
static_assert(offsetof(MirrorVars, l_ReceiverHitDim) == 472);
static_assert(offsetof(MirrorVars, l_FadeStateDim) == 492);
static_assert(offsetof(MirrorVars, l_TargetDim) == 512);
static_assert(offsetof(MirrorVars, l_MessageDelayRows) == 572);
static_assert(offsetof(MirrorVars, af_MessageDelay) == 580);
static_assert(offsetof(MirrorVars, l_EmitterDim) == 708);
static_assert(offsetof(MirrorVars, l_TargetRows) == 768);
static_assert(offsetof(MirrorVars, ao_Target) == 776);
static_assert(offsetof(MirrorVars, l_AutoOffDim) == 904);
static_assert(offsetof(MirrorVars, l_MessageKindRows) == 924);
static_assert(offsetof(MirrorVars, ai_MessageKind) == 932);
static_assert(offsetof(MirrorVars, l_LitMaterialDim) == 1060);
static_assert(offsetof(MirrorVars, l_EventIdDim) == 1120);
static_assert(offsetof(MirrorVars, l_SendOnDim) == 1140);
static_assert(offsetof(MirrorVars, b_StartRunning) == 1160);
static_assert(offsetof(MirrorVars, l_TiltAboutXDim) == 1164);
static_assert(offsetof(MirrorVars, l_TiltDim) == 1224);
static_assert(offsetof(MirrorVars, f_BeamWidth) == 1284);
static_assert(offsetof(MirrorVars, o_Source) == 1288);
static_assert(offsetof(MirrorVars, k_SaveKey) == 1292);
static_assert(offsetof(MirrorVars, l_ReceiverDim) == 1296);
static_assert(offsetof(MirrorVars, l_ReceiverMaterialRows) == 1316);
static_assert(offsetof(MirrorVars, ai_ReceiverMaterial) == 1324);
static_assert(offsetof(MirrorVars, l_BeamIdDim) == 1356);
static_assert(offsetof(MirrorVars, l_BeamOffsetDim) == 1416);
static_assert(sizeof(MirrorVars) == 1588);

constexpr uint32_t kMirrorSetupKey = 0x32002b82u, kMirrorInitKey = 0x32002b83u, kMirrorExitKey = 0x32002b84u,
                   kMirrorMessagesKey = 0x32002b88u, kMirrorUpdateKey = 0x32002b89u, kMirrorRefreshKey = 0x32016862u,
                   kMirrorSaveKey = 0x32040aa0u;
/// Filter bit of a game material that reflects the beam.
constexpr int32_t kMirrorReflectingFilter = 0x100000;
/// Fade level of a receiver's layer when fully on.
constexpr int32_t kMirrorFullLevel = 115;
}  // namespace lvl

int Mirror_Puzzle_Setup();
int Mirror_Puzzle_Init();
int Mirror_Puzzle_Exit();
int Mirror_Puzzle_Messages();
int Mirror_Puzzle_Update();
int Mirror_Puzzle_Refresh();
int Mirror_Puzzle_Save();

void Mirror_Puzzle_fnv_SaveState(OBJ_tdst_GameObject* puzzle);
void Mirror_Puzzle_fnv_LoadState(OBJ_tdst_GameObject* puzzle);
/// Request 352 with receiver j's event id to the IO_Manager's listeners.
void Mirror_Puzzle_fnv_NotifyEvent(OBJ_tdst_GameObject* puzzle, int32_t receiver);
/// Asks receiver j's fade in (in) or out.
void Mirror_Puzzle_fnv_SetFade(OBJ_tdst_GameObject* puzzle, int32_t receiver, int32_t in);
void Mirror_Puzzle_fnv_StepFade(OBJ_tdst_GameObject* puzzle, int32_t receiver);
/// Layer 0 of the sub-material on or off, when the object has a visual.
void Mirror_Puzzle_fnv_ShowLit(OBJ_tdst_GameObject* puzzle, OBJ_tdst_GameObject* object, int32_t material, int32_t on);
void Mirror_Puzzle_fnv_UpdateNormal(OBJ_tdst_GameObject* puzzle, int32_t emitter);
void Mirror_Puzzle_fnv_GetOutDirection(OBJ_tdst_GameObject* puzzle, int32_t emitter, MATH_tdst_Vector* out);
void Mirror_Puzzle_fnv_CastBeam(OBJ_tdst_GameObject* puzzle, int32_t emitter, int32_t lit, OBJ_tdst_GameObject** out);
void Mirror_Puzzle_fnv_FacesBeam(OBJ_tdst_GameObject* puzzle, int32_t emitter, int32_t other, int32_t* out);
void Mirror_Puzzle_fnv_FindEmitter(OBJ_tdst_GameObject* puzzle, OBJ_tdst_GameObject* object, int32_t* out);
