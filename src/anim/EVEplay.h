#pragma once
// The event-track player: advances track lists by a time step (negative runs
// them backwards) and takes the action of every event the step enters or
// passes: AI code, keys that move and turn objects and bones, go-to events,
// and the time recorder's states. Each entry point sets the context globals
// the handlers read and restores them when it returns.

#include "anim/EVEtrack.h"
#include "sdk/MATHs/MATHmatrix.h"

#include <cstdint>

struct OBJ_tdst_GameObject;
struct WOR_tdst_World;

// Context of the current play.
extern OBJ_tdst_GameObject* EVE_gpst_Owner;
extern OBJ_tdst_GameObject* EVE_gpst_Target;
extern EVE_tdst_TrackList* EVE_gpst_CurrentList;
extern EVE_tdst_TrackListData* EVE_gpst_CurrentData;
extern EVE_tdst_Track* EVE_gpst_CurrentTrack;
extern EVE_tdst_TrackParams* EVE_gpst_CurrentParam;
extern MATH_tdst_Matrix* EVE_gpst_CurrentRefMatrix;
extern EVE_tdst_Event* EVE_gpst_CurrentEvent;
/// The part of the step the current event consumed, and the part consumed before it.
extern float EVE_gf_EventConsumed;
extern float EVE_gf_ConsumedBefore;
extern bool EVE_gb_Restart;
extern bool EVE_gb_RecorderPlayback;
extern bool EVE_gb_NotDominant;
/// A fading-out action plays: the owner's plain tracks move it through the
/// current reference matrix (its player's own) and not through the object's.
extern bool EVE_gb_FadingOut;
/// Bone indices of tracks that are skipped (bits 0-31, 32-63).
extern uint32_t EVE_gaul_HiddenTracks[2];
/// Root-motion outputs: key events of the owner also write here when set.
extern MATH_tdst_Vector* EVE_gpst_RootPosition;
extern MATH_tdst_Quaternion* EVE_gpst_RootRotation;
extern bool EVE_gb_Rebase;
extern bool EVE_gb_Hierarchy;
extern bool EVE_gb_WorldPass;

/// The services the player calls in other subsystems; tests may replace them.
/// Runs the nodes of an AI event for the object (AI_RunNodeList): true when
/// the code left a value, whose first word goes to *baseWord.
extern bool (*EVE_gpfn_RunNodeList)(OBJ_tdst_GameObject* object, const uint8_t* nodes, uint32_t count,
                                    uint32_t* baseWord);
/// Places the middle joint of a two-bone chain (root and middle written).
extern void (*EVE_gpfn_SolveTwoBones)(MATH_tdst_Matrix* root, MATH_tdst_Matrix* middle, const MATH_tdst_Matrix* end,
                                      float first, float second);

/// One object's part of the per-frame pass: an active object without AI
/// disabled plays its own list (shown only, with extra flag 0x0004).
void EVE_PlayObjectTracks(OBJ_tdst_GameObject* object);
/// The per-frame pass over the world's objects.
void EVE_PlayWorldTracks(WOR_tdst_World* world);
/// The same pass under the name the world call uses.
void EVE_World_RunTracks(WOR_tdst_World* world);
/// Plays every track of the list once for the current step (TIM_gf_FrameTime
/// scaled by the owner's time factor); true when a track reported a cycle end.
bool EVE_PlayTrackList(EVE_tdst_TrackList* list, float* leftover);
/// The event loop of one track; 1 when it stopped at the end of a cycle with time left over.
int EVE_PlayTrack(EVE_tdst_Track* track, EVE_tdst_TrackParams* params, bool reportCycle, float* leftover);
void EVE_PlayRecordedTrack(OBJ_tdst_GameObject* owner, EVE_tdst_TrackListData* data, EVE_tdst_TrackParams* params,
                           EVE_tdst_Track* track, float step);
void EVE_RunAIEvent(EVE_tdst_Event* event);
void EVE_PlayKeyEvent(EVE_tdst_Event* event);
/// Every track of the current list at the label's time.
void EVE_GotoLabelAllTracks(EVE_tdst_TrackList* list, uint16_t label, float t);
/// The rotation of the current key at time t (its end value or the next key's
/// by spherical interpolation); false when the key has no rotation.
bool EVE_InterpolateKeyRotation(const EVE_tdst_Track* track, const EVE_tdst_Event* event, const EVE_tdst_Event* next,
                                float t, MATH_tdst_Quaternion* out);
/// The position of a key at time t towards its end value or the next key.
bool EVE_InterpolateKeyPosition(const EVE_tdst_Track* track, const EVE_tdst_Event* event, const EVE_tdst_Event* next,
                                float t, MATH_tdst_Vector* out);
