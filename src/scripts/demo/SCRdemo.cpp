// The demo's compiled flow track.

#include "scripts/demo/SCRdemo.h"

#include <cstring>

#include "ai/AIstack.h"
#include "engine/ENGine/pending/ENGdemoFlow.h"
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
        ENG_DemoFlow_Start(Word(v, kStartListOffset), Word(v, kCameraOffset), Word(v, kInterstitialOffset));
    ENG_DemoFlow_Frame();
    if (s_Passes % kLogPeriod == 0)
        ERR_LogPrintf("AI demo: pass %u, counter %d\n", s_Passes, int32_t(Word(v, kCounterOffset)));
    return AI_Cl_CompiledDone;
}

const CompiledEntry kRows[] = {{kFlowTrackKey, &FlowTrack}};
}  // namespace

const AI_tdst_CompiledTable SCR_gst_DemoTable{"demo", kRows, 1};
