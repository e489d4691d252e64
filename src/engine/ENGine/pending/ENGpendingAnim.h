#pragma once
// The time recorder and the event tracks, called by the main loop; not built yet.

#include "engine/ENGine/pending/ENGpendingCore.h"

class CTimeRecorder
{
public:
    bool IsRecording() const;
    bool IsPaused() const;
    bool IsRewinding() const;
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
