#pragma once
// Sound-engine services the AI functions call that the engine's sound
// interface has no body for yet. Each one logs "<name>: not built yet" once,
// records its call (name and arguments) for the tests and answers as if
// nothing played.

#include <cstdint>
#include <string>
#include <vector>

/// True when the music manager's current slot plays an instance; writes the
/// instance. Not built yet: false, *instance -1.
bool SND_MusicSlot_IsPlaying(int32_t* instance);

/// One recorded call of a stand-in: its name and its arguments as text.
struct AI_tdst_PendingCall
{
    std::string sz_Name;
    std::string sz_Args;
};
/// The calls the stand-ins of ai/functions/pending/ recorded, oldest first (cleared by the tests).
std::vector<AI_tdst_PendingCall>& AI_PendingSoundCalls();
/// Logs "<name>: not built yet" the first time, then records the call.
void AI_RecordPendingCall(const char* name, std::string args);
