// The demo's compiled flow track.

#include "scripts/demo/SCRdemo.h"

#include <cstring>

#include "ai/AIstack.h"
#include "ai/functions/AIFsound.h"
#include "engine/ENGine/pending/ENGdemoFlow.h"
#include "sdk/BIGfiles/BIGopen.h"
#include "sdk/BIGfiles/LOAding/LOAresolve.h"
#include "sdk/ERRors/ERRlog.h"

namespace
{
using namespace scrdemo;

uint32_t Word(const uint8_t* variables, uint32_t offset)
{
    uint32_t w;
    std::memcpy(&w, variables + offset, 4);
    return w;
}

/// The loaded game object of a content key, or null.
OBJ_tdst_GameObject* LoadedObject(uint32_t key)
{
    const uint32_t pos = BIG_FindPositionOfKey(key);
    void* found = pos == key ? LOA_pv_NotFound : LOA_FindAddressOfPos(pos);
    return found == LOA_pv_NotFound ? nullptr : static_cast<OBJ_tdst_GameObject*>(found);
}

/// The instance the passes are counted for: another instance (the global
/// one loaded again) starts the flow again.
AI_tdst_Instance* s_Instance = nullptr;
uint32_t s_Passes = 0;

int FlowTrack()
{
    AI_tdst_Instance* instance = AI_gpst_CurrentInstance;
    if (!instance || !instance->puc_Variables || instance->ul_VariableSize < kVariableBytes)
        return AI_Cl_CompiledDone;
    const uint8_t* v = instance->puc_Variables;
    if (instance != s_Instance)
    {
        s_Instance = instance;
        s_Passes = 0;
    }
    if (s_Passes++ == 0)
    {
        ENG_DemoFlow_Start(Word(v, kStartListOffset), Word(v, kCameraOffset), Word(v, kInterstitialOffset));
        if (instance->ul_VariableSize >= kSoundVariableBytes)
            StartSounds(Word(v, kAmbientOffset), Word(v, kHumOffset), LoadedObject(Word(v, kHumObjectOffset)));
    }
    ENG_DemoFlow_Frame();
    if (s_Passes % kLogPeriod == 0)
        ERR_LogPrintf("AI demo: pass %u, counter %d\n", s_Passes, int32_t(Word(v, kCounterOffset)));
    return AI_Cl_CompiledDone;
}

const CompiledEntry kRows[] = {{kFlowTrackKey, &FlowTrack}};
}  // namespace

scrdemo::Sounds scrdemo::StartSounds(uint32_t ambient, uint32_t hum, OBJ_tdst_GameObject* humObject)
{
    const Sounds started = {AI_EvalFunc_SNDPlay_C(nullptr, 0, int32_t(ambient)),
                            AI_EvalFunc_SNDPlay_C(humObject, 2, int32_t(hum))};
    ERR_LogPrintf("AI demo: ambient instance %d, hum instance %d\n", started.ambient, started.hum);
    return started;
}

const AI_tdst_CompiledTable SCR_gst_DemoTable{"demo", kRows, 1};
