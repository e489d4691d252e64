#pragma once
// The time recorder and the event tracks, called by the main loop; not built yet.

#include "engine/ENGine/pending/ENGpendingCore.h"

class CTimeRecorder
{
public:
    bool IsRecording() const;
    bool IsPaused() const;
    bool IsRewinding() const;
    /// Factor of the frame time while rewinding (1.0 by default).
    float GetRewindSpeed() const;
    void Pause();
    void Resume();
    void Update();
    void RewindStep();
    void Restart();
    void Start();
    void Release();
    void RegisterObject(OBJ_tdst_GameObject* object);
};

/// The engine's recorder, created by ENG_PreInit; null before and after.
extern CTimeRecorder* ENG_gpst_TimeRecorder;

void EVE_World_RunTracks(WOR_tdst_World* world);

struct EVE_tdst_Event;
/// Recorded states of the time recorder: a track-state snapshot event
/// restores the owner's own track params; a recorded-state event applies its state.
void EVE_RestoreTrackSnapshot(OBJ_tdst_GameObject* owner, EVE_tdst_Event* event);
void EVE_PlayRecordEvent(EVE_tdst_Event* event);
/// Runs an object's action players at once (bit 0 main, bit 1 secondary),
/// keeping the play globals.
void ANI_ApplyActionPlayersNow(OBJ_tdst_GameObject* object, int which);
