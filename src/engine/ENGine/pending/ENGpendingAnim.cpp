// Time recorder and event tracks; placeholders until their modules land.

#include "engine/ENGine/pending/ENGpendingAnim.h"

#include "anim/EVEplay.h"

CTimeRecorder* ENG_gpst_TimeRecorder = nullptr;

// not built yet
bool CTimeRecorder::IsRecording() const
{
    return false;
}
// not built yet
bool CTimeRecorder::IsPaused() const
{
    return false;
}
// not built yet
bool CTimeRecorder::IsRewinding() const
{
    return false;
}
// not built yet
float CTimeRecorder::GetRewindSpeed() const
{
    return 1.0f;
}
void CTimeRecorder::Pause() {}                               // not built yet
void CTimeRecorder::Resume() {}                              // not built yet
void CTimeRecorder::Update() {}                              // not built yet
void CTimeRecorder::RewindStep() {}                          // not built yet
void CTimeRecorder::Restart() {}                             // not built yet
void CTimeRecorder::Start() {}                               // not built yet
void CTimeRecorder::Release() {}                             // not built yet
void CTimeRecorder::RegisterObject(OBJ_tdst_GameObject*) {}  // not built yet
void EVE_World_RunTracks(WOR_tdst_World* world)
{
    EVE_PlayWorldTracks(world);
}
void EVE_RestoreTrackSnapshot(OBJ_tdst_GameObject*, EVE_tdst_Event*) {}  // not built yet
void EVE_PlayRecordEvent(EVE_tdst_Event*) {}                            // not built yet
