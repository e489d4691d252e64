#pragma once
// The particle burst (model IO_ParticleBurst): triggered (110 or 2/206), it
// fires up to ten particle generators once each at their delays after the
// trigger, starting a camera shake and a timed pulse with the first one.
// The effect cycle (model IO_EffectCycle): started by a trigger or at
// initialisation, it alternates on and off phases of random lengths for a
// random lifetime, switching generators, playing sounds, shaking the camera
// and keeping a fade level in its on phases. Both store whether they run
// through the owner key, and a reload triggers them again.

#include <cstdint>

struct OBJ_tdst_GameObject;

/// Row 933: the messages.
int IO_ParticleBurst_MessageTrack();
/// Row 934.
int IO_ParticleBurst_Init();
/// Row 935, slot 4 while triggered.
int IO_ParticleBurst_FireTrack();
/// Row 936.
int IO_ParticleBurst_SaveTrack();
/// Row 938: the messages.
int IO_EffectCycle_MessageTrack();
/// Row 939.
int IO_EffectCycle_Init();
/// Row 940, slot 4 while running.
int IO_EffectCycle_Cycle();
/// Row 941.
int IO_EffectCycle_SaveTrack();
/// Row 942: the cycle once, at the last step of a rewind.
int IO_EffectCycle_RewindEndTrack();

void IO_ParticleBurst_fnv_StopParticle(OBJ_tdst_GameObject* burst, OBJ_tdst_GameObject* generator);
void IO_ParticleBurst_fnv_FireParticle(OBJ_tdst_GameObject* burst, OBJ_tdst_GameObject* generator);
void IO_ParticleBurst_fnv_SaveState(OBJ_tdst_GameObject* burst);
/// Either model: a stored running state sends the object 110.
void IO_ParticleBurst_fnv_RestoreState(OBJ_tdst_GameObject* object);
void IO_EffectCycle_fnv_Start(OBJ_tdst_GameObject* cycle);
void IO_EffectCycle_fnv_End(OBJ_tdst_GameObject* cycle);
void IO_EffectCycle_fnv_Prepare(OBJ_tdst_GameObject* cycle);
void IO_EffectCycle_fnv_Reset(OBJ_tdst_GameObject* cycle);
void IO_EffectCycle_fnv_RepairRanges(OBJ_tdst_GameObject* cycle);
void IO_EffectCycle_fnv_ParticlesOn(OBJ_tdst_GameObject* cycle);
void IO_EffectCycle_fnv_ParticlesOff(OBJ_tdst_GameObject* cycle);
void IO_EffectCycle_fnv_PlayStartSounds(OBJ_tdst_GameObject* cycle);
void IO_EffectCycle_fnv_PlayEndSounds(OBJ_tdst_GameObject* cycle);
void IO_EffectCycle_fnv_ShakeOn(OBJ_tdst_GameObject* cycle, float scale);
void IO_EffectCycle_fnv_ShakeOff(OBJ_tdst_GameObject* cycle);
void IO_EffectCycle_fnv_StartFade(OBJ_tdst_GameObject* cycle);
void IO_EffectCycle_fnv_SaveState(OBJ_tdst_GameObject* cycle);
