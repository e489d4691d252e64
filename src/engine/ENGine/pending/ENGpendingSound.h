#pragma once
// The music and voice managers of the engine's sound interface; not built
// yet. The rest of the interface is engine/Sound/SNDinterface.h.

#include "engine/Sound/SNDinterface.h"
#include "sound/SNDframe.h"

#include <cstdint>

struct OBJ_tdst_GameObject;

class CMusicManager
{
public:
    static CMusicManager* GetInstance();
    void Update();
    void Reset();
    /// Sets the music event of slot 0 to 6.
    void SetSlotEvent(int slot, uint32_t event);
    /// Restarts the current music event when it no longer plays.
    void RestartIfStopped();
};

class CVoiceManager
{
public:
    static CVoiceManager* GetInstance();
    void Update();
    void Reset();
    /// Registers a bank (the ids are copied); refuses a twentieth.
    bool AddBank(OBJ_tdst_GameObject* owner, uint32_t key, uint32_t count, const uint32_t* ids, int flag);
    void RemoveBank(uint32_t key);
    /// Drops the voice requests queued after the present game time.
    void DropFutureRequests();
};
