// The universe: the global AI instance, run first in every engine call,
// before any world and before the first world list exists. Its track owns
// the current, requested and checkpoint world lists and performs every
// script-driven change of list: the first one synchronously on its first
// frame, later ones after the requester's delay (the loading screen shown on
// each waiting frame), each followed by a world reinitialisation.

#include <cstdio>
#include <cstdlib>

#include "ai/AIcompiled.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFfactory.h"
#include "ai/functions/AIFfrontend.h"
#include "ai/functions/AIFworld.h"
#include "scripts/flow/FLWinternal.h"
#include "scripts/flow/FLWprocs.h"
#include "scripts/flow/UniverseVars.h"
#include "sdk/BIGfiles/BIGopen.h"
#include "sdk/ERRors/ERRlog.h"

namespace flow
{
FlowTrace g_FlowTrace;
LoadingScreenCalls g_LoadingScreen{&AI_EvalFunc_PCStartLoadingScreen_C, &AI_EvalFunc_PCSetNextMovie_C};

UniverseVars* UniverseOf(AI_tdst_Instance* instance)
{
    return AI_VariablesAs<UniverseVars>(instance);
}

UniverseVars* Universe()
{
    return UniverseOf(AI_GlobalInstance());
}

uint32_t StartListQuery()
{
    const char* text = std::getenv("KOO_START_LIST");
    if (!text || !*text) return 0xFFFFFFFFu;
    char* end = nullptr;
    const unsigned long value = std::strtoul(text, &end, 16);
    if (*end != '\0' || value > 0xFFFFFFFFul)
    {
        ERR_LogPrintf("[Error] KOO_START_LIST: \"%s\" is not a hexadecimal content key; the first list is loaded\n", text);
        return 0xFFFFFFFFu;
    }
    return uint32_t(value);
}

bool ListInContainer(uint32_t listKey)
{
    return listKey != 0xFFFFFFFFu && BIG_IsRecordStart(BIG_FindPositionOfKey(listKey));
}
}  // namespace flow

namespace
{
using flow::UniverseVars;

/// A requested list the container lacks: the change is dropped (the loaded
/// list stays, the requester's road is undone). The first list cannot be
/// dropped: without it there is no world at all.
void RefuseChange(UniverseVars& u, bool first)
{
    if (first)
    {
        char text[96];
        std::snprintf(text, sizeof text, "the first world list 0x%08X is not in the container", u.ul_RequestedWOL);
        ERR_ReportFatal(1, __FILE__, __LINE__, "Universe_trk_ChangeMap", text, nullptr, 1);
    }
    ERR_LogPrintf("[Content error] Universe_trk_ChangeMap: world list 0x%08X is not in the container; 0x%08X stays\n",
                  u.ul_RequestedWOL, u.ul_CurrentWOL);
    u.ul_RequestedWOL = u.ul_CurrentWOL;
    u.i_ChangeMovie = -1;
    flow::UndoReloadRoad();
}
}  // namespace

int Universe_trk_ChangeMap()
{
    UniverseVars* const pu = flow::UniverseOf(AI_gpst_CurrentInstance);
    if (!pu) return AI_Cl_CompiledDone;
    UniverseVars& u = *pu;
    const bool first = u.ul_CurrentWOL == 0;
    if (first)
    {
        const uint32_t start = flow::StartListQuery();
        u.ul_RequestedWOL = start == 0xFFFFFFFFu ? flow::kFirstListKey : start;
    }
    if (u.ul_CurrentWOL != u.ul_RequestedWOL && !flow::ListInContainer(u.ul_RequestedWOL))
        RefuseChange(u, first);
    if (u.ul_CurrentWOL != u.ul_RequestedWOL)
    {
        if (u.ul_RequestedWOL != flow::kFirstListKey) flow::g_LoadingScreen.pfn_Start();
        if (u.i_ChangeMovie != -1) flow::g_LoadingScreen.pfn_SetNextMovie(1, u.i_ChangeMovie);
        // A delay set beyond 3 by a requester loads too, rather than never.
        if (u.i_ChangeDelay >= flow::kChangeNow || first)
        {
            if (u.ul_RequestedWOL == flow::kMainMenuListKey) AI_EvalFunc_FACTFreeAll_C();
            if (flow::g_FlowTrace.pfn_Change)
                flow::g_FlowTrace.pfn_Change(u.ul_CurrentWOL, u.ul_RequestedWOL, u.ul_CheckpointWOL, u.i_SpawnId);
            u.ul_CurrentWOL = u.ul_RequestedWOL;
            AI_EvalFunc_WORLoadWorldList_C(u.ul_CurrentWOL);
            AI_EvalFunc_WORActivateWorld_C(0);
            if (u.ul_CheckpointWOL != 0xFFFFFFFFu) u.i_ChangeMarker = 0;
            if (u.i_ChangeMovie != -1)
            {
                AI_EvalFunc_VIDEOPlayNumber_C(1, u.i_ChangeMovie, 1, 0);
                u.i_ChangeMovie = -1;
            }
            if (!first)
            {
                AI_EvalFunc_WORReinit_C();
                return AI_Cl_StopInstance;
            }
            u.i_ChangeDelay = 0;
        }
        else
            u.i_ChangeDelay += 1;
    }
    u.b_ScriptMode = 0;  // the sound engine's script-mode query answers 0
    return AI_Cl_CompiledDone;
}
