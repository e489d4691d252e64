// Stand-ins for the music manager's services (see AIFpendingSound.h).

#include "ai/functions/pending/AIFpendingSound.h"

#include <set>

#include "sdk/ERRors/ERRlog.h"

void AI_RecordPendingCall(const char* name, std::string args)
{
    static std::set<std::string> s_Logged;
    if (s_Logged.insert(name).second) ERR_LogPrintf("%s: not built yet", name);
    AI_PendingSoundCalls().push_back({name, std::move(args)});
}

std::vector<AI_tdst_PendingCall>& AI_PendingSoundCalls()
{
    static std::vector<AI_tdst_PendingCall> s_Calls;
    return s_Calls;
}

bool SND_MusicSlot_IsPlaying(int32_t* instance)
{
    AI_RecordPendingCall("SND_MusicSlot_IsPlaying", "");
    if (instance) *instance = -1;
    return false;
}
