#pragma once
// The sound manager's deferred calls: players queue the engine's end and
// loop notifications during the renderer's pull (tick thread, tool lock
// held); the same thread drains them after releasing the tool lock, under
// the sound lock, so they never run inside a pull.

typedef void (*SND_tdpfn_DeferredCall)(void* argument);

void SndManager_QueueCall(SND_tdpfn_DeferredCall function, void* argument);
/// Runs the queue in order (calls queued meanwhile run in the same drain).
void SndManager_RunQueuedCalls();
/// Removes every call with this argument.
void SndManager_CancelQueuedCalls(void* argument);
