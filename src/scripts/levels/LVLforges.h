#pragma once
// The forge: a flow runs from a source through pipes behind four valves.
// Each valve is an object of its own that tells the forge when a turn
// starts (239 forward, 240 back) and ends (207); the forge keeps the
// valves' positions, shows how far the flow reaches by switching particle
// effects on and off (one standing effect per state), animates the pipe
// behind a turning valve, and tells the valves and two receivers when all
// four valves are set right. Registered functions run for the current
// object; procedures take the forge first.

#include <cstddef>
#include <cstdint>

struct OBJ_tdst_GameObject;

namespace lvl
{
constexpr int32_t kForgeValves = 4, kForgeStates = 9, kForgeTimedPipes = 10;

/// The variable buffer of model `GP73_Forges` (its AI arrays with their
/// dimension words; the forge never reads the dimension words).
struct ForgeVars
{
    uint32_t o_Pipe3;  ///< effect of state 3, first flow object of valve 1
    uint32_t l_StateEffectDim;
    uint32_t ao_StateEffect[kForgeStates];  ///< written by the init from the nine pipes
    float f_LastTurnTime;                   ///< AI time of the last 239 or 240
    uint32_t o_Pipe0;
    uint32_t o_Pipe1;  ///< effect of state 1, first flow object of valve 0
    int32_t i_State;   ///< how far the flow reaches, 0 to 8
    uint32_t o_SolvedReceiver1;
    uint32_t l_PositionDim;
    int32_t ai_Position[kForgeValves];  ///< 1 to 4 each
    uint32_t o_Flow0b;
    uint32_t o_Partner0;
    uint32_t o_Flow1b;
    uint32_t l_SolutionDim;
    int32_t ai_Solution[kForgeValves];  ///< written by the init; not read
    uint32_t l_TimedPipesDim;
    uint32_t TimedPipes[kForgeTimedPipes];  ///< animated flow objects, packed; 0 is free
    uint32_t o_Partner1;
    uint32_t o_Pipe2;
    uint32_t o_Flow2b;
    uint32_t o_Partner2;
    uint32_t o_Pipe4;
    uint32_t o_Flow3b;
    uint32_t o_Partner3;
    uint32_t o_Pipe6;
    uint32_t o_Pipe8;  ///< effect of the solved state
    int32_t i_PendingFlows;  ///< turns whose 207 has not come yet
    uint32_t o_SolvedReceiver2;
    uint32_t o_Valve0;
    uint32_t o_Valve1;
    uint32_t o_Flow3c;
    uint32_t o_Valve2;
    uint32_t o_Flow2c;
    uint32_t l_PrevPositionDim;
    int32_t ai_PrevPosition[kForgeValves];  ///< position before the last turn; not read
    uint32_t o_Valve3;
    uint32_t o_Flow1c;
    uint32_t o_Pipe7;  ///< effect of state 7, first flow object of valve 3
    uint32_t o_Flow0c;
    uint32_t o_Pipe5;  ///< effect of state 5, first flow object of valve 2
};
static_assert(offsetof(ForgeVars, ao_StateEffect) == 8);
static_assert(offsetof(ForgeVars, f_LastTurnTime) == 44);
static_assert(offsetof(ForgeVars, i_State) == 56);
static_assert(offsetof(ForgeVars, ai_Position) == 68);
static_assert(offsetof(ForgeVars, o_Partner0) == 88);
static_assert(offsetof(ForgeVars, ai_Solution) == 100);
static_assert(offsetof(ForgeVars, TimedPipes) == 120);
static_assert(offsetof(ForgeVars, o_Partner1) == 160);
static_assert(offsetof(ForgeVars, o_Pipe8) == 192);
static_assert(offsetof(ForgeVars, i_PendingFlows) == 196);
static_assert(offsetof(ForgeVars, o_Valve0) == 204);
static_assert(offsetof(ForgeVars, o_Flow2c) == 220);
static_assert(offsetof(ForgeVars, ai_PrevPosition) == 228);
static_assert(offsetof(ForgeVars, o_Valve3) == 244);
static_assert(offsetof(ForgeVars, o_Pipe5) == 260);
static_assert(sizeof(ForgeVars) == 264);

constexpr uint32_t kForgeInitKey = 0x70000176u, kForgeMainKey = 0x70000177u, kForgePipeTimerKey = 0x700001d9u;
}  // namespace lvl

int GP73_Forges_Init();
int GP73_Forges_Main();
int GP73_Forges_PipeTimer();

/// One valve message: 207 ends the valve's turn, 239 and 240 start one (the
/// turn time is taken for any sender); a sender that is no valve is
/// otherwise ignored.
void GP73_Forges_fnv_OnValve(OBJ_tdst_GameObject* forge, uint32_t sender, int32_t code);
/// The start of valve v's turn: counted, the flow dropped to the valve's
/// level when it reaches the valve, the pipe behind it animated; a second
/// pending turn starts the pipe timer on track 4.
void GP73_Forges_fnv_StartFlows(OBJ_tdst_GameObject* forge, int32_t valve);
/// Moves the stored position of valve v one step (239 forward, 240 back, 1
/// to 4 round).
void GP73_Forges_fnv_TurnValve(OBJ_tdst_GameObject* forge, int32_t valve, int32_t code);
/// The end of a turn: once none is pending, the state from the positions.
void GP73_Forges_fnv_FlowDone(OBJ_tdst_GameObject* forge);
/// Sends message id (value in the third value, sender the forge); nothing
/// for a null destination.
void GP73_Forges_fnv_Send(OBJ_tdst_GameObject* forge, int32_t id, int32_t value, uint32_t destination);
