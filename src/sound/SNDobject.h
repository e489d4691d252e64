#pragma once
// Object types, volume controls and microphones of the 3-D sound side.
//
// The engine knows nothing of the game's objects: it sees them through
// object types, tables of callbacks the game registers, asking for an
// object its position, velocity, axes, game values, roll-off and whether a
// microphone hears it. Every instance belongs to one type and one object
// (an address or a key, -1 none). A type carries a volume line (shared
// between types), a level with an optional fade and a list of per-object
// volumes, each also fading. Type 0 is the engine's default type. Up to two
// microphones place the listener; their callbacks run once per pass.
// Everything here runs on the main thread under the sound lock.

#include "sound/SNDtypes.h"

#include <cstdint>

/// A game object's address or key; -1 none.
typedef intptr_t SND_tdObject;
#define SND_C_NoObject (SND_tdObject(-1))

typedef void (*SND_tdpfn_ObjVector)(SND_tdObject object, float* out3);
typedef void (*SND_tdpfn_ObjGameParams)(SND_tdObject object, uint32_t event, float* pitch, float* pan, float* volume);
typedef int32_t (*SND_tdpfn_ObjGameValue)(SND_tdObject object, int32_t id);
/// kind 0 value, 1 switch; -1 invalid.
typedef int32_t (*SND_tdpfn_ObjMultiLayer)(SND_tdObject object, int32_t index, int32_t kind);
typedef int32_t (*SND_tdpfn_ObjHeard)(SND_tdObject object, void* microphone);

/// The nine callbacks of a type; a null one takes the default.
struct SND_tdst_ObjectTypeDesc
{
    SND_tdpfn_ObjVector pfn_Position;      // default zero
    SND_tdpfn_ObjVector pfn_Velocity;      // default zero
    SND_tdpfn_ObjGameParams pfn_GameParams;  // default 1.0 each
    SND_tdpfn_ObjGameValue pfn_GameValue;  // default 0
    SND_tdpfn_ObjMultiLayer pfn_MultiLayer;  // default 0
    SND_tdpfn_ObjHeard pfn_Heard;          // default 1
    SND_tdpfn_ObjVector pfn_Axis[3];       // default zero
};

typedef void (*SND_tdpfn_ObjTypedVector)(SND_tdObject object, int32_t subKey, float* out3);
/// Non-zero while the object exists.
typedef int32_t (*SND_tdpfn_ObjResolve)(SND_tdObject object, int32_t subKey);
struct SND_tdst_TypedCallbacks
{
    SND_tdpfn_ObjTypedVector pfn_Position;  // default zero
    SND_tdpfn_ObjTypedVector pfn_Velocity;  // default zero
    SND_tdpfn_ObjResolve pfn_Resolve;       // default 1
    int32_t l_UseTyped;                     // default 1
};
typedef void (*SND_tdpfn_ObjName)(SND_tdObject object, char* text, uint32_t size);
/// Fills {saturation, clamp, transition, inaudible}; 1 when the object has its own.
typedef int32_t (*SND_tdpfn_ObjRollOff)(SND_tdObject object, float* out4);

typedef void (*SND_tdpfn_MicroVector)(void* microphone, float* out3);
struct SND_tdst_MicroCallbacks
{
    SND_tdpfn_MicroVector pfn_Position;  // default zero
    SND_tdpfn_MicroVector pfn_Velocity;  // default zero
    SND_tdpfn_MicroVector pfn_AxisA;     // default (0, 0, 1)
    SND_tdpfn_MicroVector pfn_AxisB;     // default (1, 0, 0)
};

struct SND_tdst_VolumeLine;

// Types.
/// The new type's index; its level and lists start empty, its typed block
/// gets the defaults.
int32_t Sound3D_RegisterObjectType(const SND_tdst_ObjectTypeDesc* desc, SND_tdst_VolumeLine* line);
/// Refused for type 0 and indices out of range.
void Sound3D_SetTypeNameCallback(int32_t type, SND_tdpfn_ObjName callback);
void Sound3D_SetTypeRollOffCallback(int32_t type, SND_tdpfn_ObjRollOff callback);
void Sound3D_SetTypeExtraCallbacks(int32_t type, const SND_tdst_TypedCallbacks* block);
int32_t Sound3D_GetTypeCount();
/// The last event played in the type (its handle); 0 out of range.
uint32_t Sound3D_GetTypeEvent(int32_t type);

// Volume lines, levels and per-object volumes (dB).
SND_tdst_VolumeLine* Sound3D_CreateVolumeLine();
float Sound3D_GetVolumeLineValue(const SND_tdst_VolumeLine* line);
void Sound3D_SetVolumeLineValue(SND_tdst_VolumeLine* line, float decibels);
float Sound3D_GetTypeLevel(int32_t type);
/// Cancels a running level fade.
void Sound3D_SetTypeLevel(int32_t type, float decibels);
void Sound3D_StartTypeFade(int32_t type, float target, float seconds, int32_t curve);
float Sound3D_GetObjectVolume(int32_t type, SND_tdObject object);
/// 0 removes the override.
void Sound3D_SetObjectVolume(int32_t type, SND_tdObject object, float decibels);
void ChangeVolumeForObjectWithFade(int32_t type, SND_tdObject object, float target, float seconds, int32_t curve);

// Stopping by type and object.
/// Every instance of the type gets the stop rule; the level goes back to 0.
void Sound3D_StopType(int32_t type, float fade, int32_t curve);
/// The object rule without fade, then the object's per-object volume removed.
void Sound3D_StopObjectInType(SND_tdObject object, int32_t type);
/// Detaches the first instance with this triple; nothing for sub key -1.
void Sound3D_DetachObject(int32_t subKey, SND_tdObject object, int32_t type);

// Microphones.
/// The microphone, or null with "Too many microphone" for a third.
void* Sound3D_CreateMicrophone();
void Sound3D_DestroyMicrophones();
uint32_t Sound3D_GetMicrophoneCount();
void Sound3D_SetDefaultCallbacks(const SND_tdst_MicroCallbacks* callbacks);

// Roll-off and doppler.
/// -1.0 = none; refused for a saturation of 0 or less and an inaudible
/// distance below the transition.
void Sound3D_SetRollOffParameters(float saturation, float clamp, float transition, float inaudible);
/// True and the event's own roll-off (defaults filled in) when it has one.
bool SND_fn_bGetRollOffStaticParameter(uint32_t event, float* out4);
void Sound3D_SetDopplerFactor(float factor);
/// Asks the sound manager to switch its output mode (1 stereo panning, 3
/// 3-D voices): 1 done, 0 refused or without manager.
int32_t Sound3D_SetOutputMode(uint32_t mode);
/// The sound manager's output mode; 1 without manager.
uint32_t Sound3D_GetOutputMode();

// Playing (instance id, -1 refused, 0 failed).
int32_t Sound3D_PlayEventOnObject(SND_tdObject object, int32_t type, uint32_t event, float fade);
int32_t Sound3D_PlayEventOnKey(int32_t subKey, SND_tdObject objectKey, int32_t type, uint32_t event, float fade);

// Module (the engine frame).
/// Registers the default type 0 and installs the per-pass work.
void Sound3D_Init();
/// Frees every instance, microphone, type and line.
void Sound3D_Close();
