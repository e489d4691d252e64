#pragma once
// The power reservoir (model IO_PowerReservoir): a floating source of power
// that the hero absorbs. It registers with IO_Manager as IO type 12; the
// hero's model reads its kind and draws from its amount, 30 at a time. It
// bobs and pulses in size while it waits. Kind 2 is single use: dressed
// with five effect objects, it dissolves in 2.5 s once used (2/215),
// tells its use target 2/223 and removes its effects 2 s later; the used
// state survives reloads through its owner key. Kinds 0, 1 and 3 are
// refilled by every reload.

#include <cstdint>

struct OBJ_tdst_GameObject;

// ---------------------------------------------------------------- registered functions
/// Row 811: restores, registers (or stays inactive when used) and hands
/// slot 0 to the message track.
int IO_PowerReservoir_Start();
/// Row 812.
int IO_PowerReservoir_Init();
/// Row 813, slot 2 at start: the float base, the amount by kind and, for
/// kind 2, the effect objects.
int IO_PowerReservoir_Setup();
/// Row 814, slot 0.
int IO_PowerReservoir_MessageTrack();
/// Row 815: the float and size pulse, every frame.
int IO_PowerReservoir_FloatTrack();
/// Row 816: 2 s after the dissolve, the removal.
int IO_PowerReservoir_WaitRemove();
/// Row 817 (AI event 6).
int IO_PowerReservoir_OnRemove();
/// Row 818, slot 2: the fade-in of kind 2, the layer cycle of the others.
int IO_PowerReservoir_FadeTrack();
/// Row 819, slot 2: the dissolve.
int IO_PowerReservoir_DissolveTrack();
/// Row 820.
int IO_PowerReservoir_Save();

// ---------------------------------------------------------------- procedures
void IO_PowerReservoir_fnf_GetAmount(OBJ_tdst_GameObject* reservoir, float* out);
void IO_PowerReservoir_fnf_GetKind(OBJ_tdst_GameObject* reservoir, float* out);
void IO_PowerReservoir_fni_GetClaimed(OBJ_tdst_GameObject* reservoir, int32_t* out);
/// Takes up to wanted from the amount; out = what was taken (-1 from an
/// amount of -1, which becomes 0). A removed or foreign object gives 0.
void IO_PowerReservoir_fnf_Take(OBJ_tdst_GameObject* reservoir, float* out, float wanted);
void IO_PowerReservoir_fnv_RestoreState(OBJ_tdst_GameObject* reservoir);
void IO_PowerReservoir_fnv_SaveState(OBJ_tdst_GameObject* reservoir);

// ---------------------------------------------------------------- other models' names for them
/// The hero's life-source questions: the kind, and the life still held.
int32_t LifeSource_fni_GetKind(OBJ_tdst_GameObject* source);
float LifeSource_fnf_GetAmount(OBJ_tdst_GameObject* source);
/// The hero's draw: takes up to the amount; answers what was taken.
float IO_fnv_TakeReserve(OBJ_tdst_GameObject* object, float amount);
/// The amount left, as an integer (truncated).
int32_t IO_fni_GetReserve(OBJ_tdst_GameObject* object);
