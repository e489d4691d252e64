// The forge's valve puzzle (see LVLforges.h). The state says how far the
// flow reaches: 0, 2, 4 and 6 stand before valve 0, 1, 2 and 3; 1, 3, 5 and
// 7 are their dead ends; 8 is solved. Only the end of the last pending turn
// computes the state from the four positions; while turns overlap, the
// state is the level the last turn dropped it to.

#include "scripts/levels/LVLforges.h"

#include "ai/AIcompiled.h"
#include "ai/AIhandles.h"
#include "ai/AIload.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFparticles.h"
#include "ai/functions/AIFtime.h"
#include "scripts/enemies/EnemyCommon.h"

namespace
{
using lvl::ForgeVars;
constexpr const char* kModel = "GP73_Forges : _GP63_70_Forges ";
constexpr int32_t kValveMessage = 2, kForward = 239, kBack = 240, kTurnEnd = 207, kOn = 110, kOff = 111;
constexpr int32_t kShowFlag = 64, kStopFlag = 0x40000, kSolved = 8;
constexpr float kPipeTime = 1.0f;

/// A valve's row: the state its flow stands at, its onward and dead-end
/// positions, and its three flow objects (the dead end shows the first two).
struct ValveRow
{
    uint32_t ForgeVars::*valve;
    uint32_t ForgeVars::*partner;
    int32_t level, onward, deadEnd;
    uint32_t ForgeVars::*flows[3];
};
constexpr ValveRow kValves[lvl::kForgeValves] = {
    {&ForgeVars::o_Valve0, &ForgeVars::o_Partner0, 0, 2, 3,
     {&ForgeVars::o_Pipe1, &ForgeVars::o_Flow0b, &ForgeVars::o_Flow0c}},
    {&ForgeVars::o_Valve1, &ForgeVars::o_Partner1, 2, 4, 3,
     {&ForgeVars::o_Pipe3, &ForgeVars::o_Flow1b, &ForgeVars::o_Flow1c}},
    {&ForgeVars::o_Valve2, &ForgeVars::o_Partner2, 4, 3, 2,
     {&ForgeVars::o_Pipe5, &ForgeVars::o_Flow2b, &ForgeVars::o_Flow2c}},
    {&ForgeVars::o_Valve3, &ForgeVars::o_Partner3, 6, 1, 2,
     {&ForgeVars::o_Pipe7, &ForgeVars::o_Flow3b, &ForgeVars::o_Flow3c}},
};
/// The standing effects in state order.
constexpr uint32_t ForgeVars::*kStatePipes[lvl::kForgeStates] = {
    &ForgeVars::o_Pipe0, &ForgeVars::o_Pipe1, &ForgeVars::o_Pipe2, &ForgeVars::o_Pipe3, &ForgeVars::o_Pipe4,
    &ForgeVars::o_Pipe5, &ForgeVars::o_Pipe6, &ForgeVars::o_Pipe7, &ForgeVars::o_Pipe8,
};
/// What the init switches off, in this order.
constexpr uint32_t ForgeVars::*kInitOff[] = {
    &ForgeVars::o_Pipe0, &ForgeVars::o_Pipe1, &ForgeVars::o_Flow0b, &ForgeVars::o_Flow0c, &ForgeVars::o_Pipe2,
    &ForgeVars::o_Pipe3, &ForgeVars::o_Flow1b, &ForgeVars::o_Flow1c, &ForgeVars::o_Pipe4, &ForgeVars::o_Pipe5,
    &ForgeVars::o_Flow2b, &ForgeVars::o_Flow2c, &ForgeVars::o_Pipe6, &ForgeVars::o_Pipe7, &ForgeVars::o_Flow3b,
    &ForgeVars::o_Flow3c, &ForgeVars::o_Pipe8,
};

struct ForgeRefs
{
    AI2C_KeyCache cache;
    uint32_t pipeTimer = 0;
    void Refresh()
    {
        if (cache.Refresh()) pipeTimer = AI_ResolveKey('\'', lvl::kForgePipeTimerKey);
    }
};
ForgeRefs g_ForgeRefs;

ForgeVars* VarsOf(OBJ_tdst_GameObject* object)
{
    return AI_VariablesAs<ForgeVars>(object);
}

OBJ_tdst_GameObject* Named(uint32_t ref)
{
    return ref ? AI2C_RefToObject(ref) : nullptr;
}

void EffectOn(uint32_t ref)
{
    if (OBJ_tdst_GameObject* o = Named(ref)) AI_EvalFunc_SFXParticleSetFlags_C(o, kShowFlag, kStopFlag);
}

// New particles stop; those already emitted live out.
void EffectOff(uint32_t ref)
{
    if (OBJ_tdst_GameObject* o = Named(ref)) AI_EvalFunc_SFXParticleSetFlags_C(o, kStopFlag, 0);
}

/// The standing effect of a state (0 outside the nine states).
uint32_t StateEffect(const ForgeVars& v, int32_t state)
{
    return state >= 0 && state < lvl::kForgeStates ? v.ao_StateEffect[state] : 0u;
}

void ShowState(ForgeVars& v, int32_t state)
{
    EffectOff(StateEffect(v, v.i_State));
    EffectOn(StateEffect(v, state));
    v.i_State = state;
}

int32_t ValveOf(const ForgeVars& v, uint32_t sender)
{
    OBJ_tdst_GameObject* from = Named(sender);
    if (!from) return -1;
    for (int32_t k = 0; k < lvl::kForgeValves; ++k)
        if (Named(v.*kValves[k].valve) == from) return k;
    return -1;
}

/// The state the four positions give, following the flow; -1 where the
/// flow is blocked at valve 0 (the state stays).
int32_t StateOfPositions(const int32_t* p)
{
    if (p[0] == 3) return 1;
    if (p[0] != 2) return -1;
    if (p[1] == 1 || p[1] == 2) return 2;
    if (p[1] == 3) return 3;
    if (p[1] != 4) return -1;
    if (p[2] == 1 || p[2] == 4) return 4;
    if (p[2] == 2) return 5;
    if (p[2] != 3) return -1;
    if (p[3] == 3 || p[3] == 4) return 6;
    if (p[3] == 2) return 7;
    return p[3] == 1 ? kSolved : -1;
}

/// Adds the turning valve's flow objects to the timed pipes from the first
/// free entry on and shows them; flows that find no entry are neither
/// shown nor kept (the list holds ten), and said so.
void AnimateFlows(OBJ_tdst_GameObject* forge, ForgeVars& v, const ValveRow& row, int32_t count)
{
    int32_t free = 0;
    while (free < lvl::kForgeTimedPipes && v.TimedPipes[free] != 0) ++free;
    for (int32_t k = 0; k < count; ++k)
    {
        const uint32_t flow = v.*row.flows[k];
        if (!Named(flow)) continue;
        if (free >= lvl::kForgeTimedPipes)
        {
            enemy::Report(kModel, "Out of space in TimedPipes", forge);
            return;
        }
        v.TimedPipes[free++] = flow;
        EffectOn(flow);
    }
}
}  // namespace

void GP73_Forges_fnv_Send(OBJ_tdst_GameObject* forge, int32_t id, int32_t value, uint32_t destination)
{
    OBJ_tdst_GameObject* to = Named(destination);
    if (!to)
    {
        enemy::Report(kModel, "Trying to send a message to a NULL destination!", forge);
        return;
    }
    AI_tdst_Message m{};
    m.l_Id = id;
    m.l_Int1 = value;
    m.ul_Sender = forge ? AI_ObjectToValue(forge) : 0u;
    AI_EvalFunc_MSGSend_C(to, &m);
}

void GP73_Forges_fnv_TurnValve(OBJ_tdst_GameObject* forge, int32_t valve, int32_t code)
{
    ForgeVars* v = VarsOf(forge);
    if (!v || valve < 0 || valve >= lvl::kForgeValves) return;
    const int32_t p = v->ai_Position[valve];
    v->ai_PrevPosition[valve] = p;
    if (code == kForward) v->ai_Position[valve] = p >= 4 ? 1 : p + 1;
    if (code == kBack) v->ai_Position[valve] = p <= 1 ? 4 : p - 1;
}

void GP73_Forges_fnv_StartFlows(OBJ_tdst_GameObject* forge, int32_t valve)
{
    ForgeVars* v = VarsOf(forge);
    if (!v || valve < 0 || valve >= lvl::kForgeValves) return;
    const ValveRow& row = kValves[valve];
    ++v->i_PendingFlows;
    // The flow reaches valve v when it stands past the valve's level.
    if (valve == 0 || v->i_State > row.level)
    {
        ShowState(*v, row.level);
        const int32_t p = v->ai_Position[valve];
        if (p == row.deadEnd || p == row.onward) AnimateFlows(forge, *v, row, p == row.onward ? 3 : 2);
    }
    if (v->i_PendingFlows > 1)
    {
        g_ForgeRefs.Refresh();
        AI_tdst_Function* timer = AI_ValueToFunction(g_ForgeRefs.pipeTimer);
        AI2C_ScopedTarget scope(forge);
        if (timer && !AI_EvalFunc_AITrackIs_C(4, timer)) AI_EvalFunc_AITrackChange_C(4, timer);
    }
}

void GP73_Forges_fnv_FlowDone(OBJ_tdst_GameObject* forge)
{
    ForgeVars* v = VarsOf(forge);
    if (!v) return;
    if (--v->i_PendingFlows > 0) return;
    for (uint32_t& entry : v->TimedPipes) entry = 0;
    const int32_t state = StateOfPositions(v->ai_Position);
    if (state < 0) return;
    ShowState(*v, state);
    if (state != kSolved) return;
    for (const ValveRow& row : kValves) GP73_Forges_fnv_Send(forge, kOff, 0, v->*row.valve);
    GP73_Forges_fnv_Send(forge, kOn, 0, v->o_SolvedReceiver1);
    GP73_Forges_fnv_Send(forge, kOn, 0, v->o_SolvedReceiver2);
}

void GP73_Forges_fnv_OnValve(OBJ_tdst_GameObject* forge, uint32_t sender, int32_t code)
{
    ForgeVars* v = VarsOf(forge);
    if (!v) return;
    if (code == kForward || code == kBack) v->f_LastTurnTime = AI_EvalFunc_TIMEGet_C();
    const int32_t valve = ValveOf(*v, sender);
    if (valve < 0) return;
    const ValveRow& row = kValves[valve];
    if (code == kTurnEnd)
    {
        GP73_Forges_fnv_Send(forge, kOff, 0, v->*row.partner);
        GP73_Forges_fnv_FlowDone(forge);
    }
    else if (code == kForward || code == kBack)
    {
        if (v->i_PendingFlows == 0) GP73_Forges_fnv_Send(forge, kOn, 0, v->*row.partner);
        GP73_Forges_fnv_StartFlows(forge, valve);
        GP73_Forges_fnv_TurnValve(forge, valve, code);
    }
}

int GP73_Forges_Init()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    ForgeVars* v = VarsOf(self);
    if (!v) return AI_Cl_CompiledDone;
    v->i_PendingFlows = 0;
    v->i_State = 1;
    constexpr int32_t kStart[lvl::kForgeValves] = {3, 3, 2, 2}, kSolution[lvl::kForgeValves] = {2, 4, 3, 1};
    for (int32_t k = 0; k < lvl::kForgeValves; ++k)
    {
        v->ai_Position[k] = v->ai_PrevPosition[k] = kStart[k];
        v->ai_Solution[k] = kSolution[k];
    }
    for (int32_t s = 0; s < lvl::kForgeStates; ++s) v->ao_StateEffect[s] = v->*kStatePipes[s];
    for (uint32_t ForgeVars::*pipe : kInitOff) EffectOff(v->*pipe);
    EffectOn(v->o_Pipe1);
    AI_EvalFunc_MSGEnable_C(self);
    return AI_Cl_CompiledDone;
}

int GP73_Forges_Main()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    if (!VarsOf(self)) return AI_Cl_CompiledDone;
    while (AI_EvalFunc_MSGCount_C(self) > 0)
    {
        const AI_tdst_Message m = *AI_EvalFunc_MSGTakeLast_C(self);
        if (m.l_Id == kValveMessage) GP73_Forges_fnv_OnValve(self, m.ul_Sender, m.l_Int1);
    }
    return AI_Cl_CompiledDone;
}

// Once a second has passed since the last turn, the animated flows stop and
// the timer leaves its track; the entries stay until the last turn ends.
int GP73_Forges_PipeTimer()
{
    ForgeVars* v = VarsOf(AI_gpst_CurrentGameObject);
    if (!v) return AI_Cl_CompiledDone;
    if (AI_EvalFunc_TIMEGet_C() - v->f_LastTurnTime > kPipeTime)
    {
        for (int32_t k = 0; k < lvl::kForgeTimedPipes && v->TimedPipes[k] != 0; ++k) EffectOff(v->TimedPipes[k]);
        AI_EvalFunc_AITrackCurClear_C();
    }
    return AI_Cl_CompiledDone;
}
