// The music and voice managers; placeholders until they land.

#include "engine/ENGine/pending/ENGpendingSound.h"

// not built yet
CMusicManager* CMusicManager::GetInstance()
{
    static CMusicManager s_Instance;
    return &s_Instance;
}
void CMusicManager::Update() {}  // not built yet
void CMusicManager::Reset() {}   // not built yet

// not built yet
CVoiceManager* CVoiceManager::GetInstance()
{
    static CVoiceManager s_Instance;
    return &s_Instance;
}
void CVoiceManager::Reset() {}   // not built yet
void CVoiceManager::Update() {}  // not built yet
void CMusicManager::SetSlotEvent(int, uint32_t) {}  // not built yet
// not built yet
bool CVoiceManager::AddBank(OBJ_tdst_GameObject*, uint32_t, uint32_t, const uint32_t*, int)
{
    return false;
}
void CVoiceManager::RemoveBank(uint32_t) {}      // not built yet
void CMusicManager::RestartIfStopped() {}        // not built yet
void CVoiceManager::DropFutureRequests() {}      // not built yet
