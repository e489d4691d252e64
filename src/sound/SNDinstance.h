#pragma once
// Sound events played and the instances they create.
//
// Playing an event (a bound 100-byte record, named by its handle) on an
// object and object type starts what its type asks: a voice (types 1, 5, 6,
// 7, 9), a stop of other instances (2, 3), a stop followed by a second event
// (4, StopNGo), a reverb preset (8), a volume change (10) or one event of a
// list chosen by a game value (11). Voice, switch and StopNGo plays create
// an instance; at most 65 live at once, each named by an id that is never
// -1 or 0 (-1 means refused, 0 failed). Instances on the same object and
// type sit next to each other in one list, walked by each SynchroSound pass.
// Pauses are counted; a stop either fades an instance out or, when its event
// is not stoppable, lets it play to its end detached from its object.
// Main thread, under the sound lock.

#include "sound/SNDobject.h"

#include <cstdint>

/// The internal play: sub key (-1 on an object), object, type, event
/// record, caller's fade (above 0 replaces the event's) and curve.
int32_t Sound3D_PlayEvent(int32_t subKey, SND_tdObject object, int32_t type, uint8_t* record, float fade,
                          int32_t curve);

// Event queries (by handle).
/// 1 plays to an end, 2 loops, 0 otherwise.
int32_t GetEventLoopState(uint32_t event);
void AddEventVoiceNeeds(uint32_t event, uint32_t* flags);
struct SND_tdst_EventInfo
{
    uint32_t ul_Mask;  // 1 type code, 2 loop state, 4 kind, 8 voice needs
    uint32_t ul_TypeCode;
    uint32_t ul_LoopState;
    uint32_t ul_Kind;
    uint32_t ul_VoiceNeeds;
};
void Sound3D_GetEventInfo(uint32_t event, SND_tdst_EventInfo* info);
/// Seconds of the resource for voice events, -1.0 for the others.
float Sound3D_GetEventDuration(uint32_t event);

// Instance queries.
/// Play position (s) of the innermost voice; -1.0 without position or for
/// id -1, 0.0 for a StopNGo not started yet, -2.0 not started or no instance.
float Sound3D_GetInstancePosition(int32_t id);
bool Sound3D_IsInstanceAlive(int32_t id);
uint32_t Sound3D_GetInstanceCount();
/// The id the next instance takes. Ids run up from 1 through the negative
/// values and skip -1 and 0 (both given here mean 1); tests use it to reach
/// the wrap.
void SND_SetNextInstanceId(int32_t id);

// Instance control.
void Sound3D_StopInstanceWithFade(int32_t id, float fade);
void Sound3D_StopInstance(int32_t id);
/// Every instance gets the stop rule; every type's level goes back to 0.
void Sound3D_StopAllInstances(float fade);
void Sound3D_PauseAllInstances();
void Sound3D_ResumeAllInstances();
void Sound3D_ResumeAllInstancesFade(float fade, int32_t curve);
void Sound3D_PauseType(int32_t type);
void Sound3D_ResumeType(int32_t type);
void Sound3D_PauseOtherTypes(int32_t type);
void Sound3D_ResumeOtherTypes(int32_t type);
void Sound3D_PauseObjectInType(SND_tdObject object, int32_t type);
void Sound3D_ResumeObjectInType(SND_tdObject object, int32_t type);
/// Frees, with a warning, every instance of an event about to be released.
void Sound3D_StopEventBeforeUnload(const uint8_t* record);
