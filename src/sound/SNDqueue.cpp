/*
 * Keeps pending function and argument pairs in one list, first in, first out, and runs them on
 * demand. A call leaves the list before it runs, so cancelling by argument reaches only those
 * still waiting.
 */
#include "sound/SNDqueue.h"

#include "sound/SNDthread.h"

#include <deque>
#include <mutex>

namespace
{
struct Call
{
    SND_tdpfn_DeferredCall function;
    void* argument;
};

std::mutex s_Mutex;
std::deque<Call> s_Queue;
}  // namespace

void SndManager_QueueCall(SND_tdpfn_DeferredCall function, void* argument)
{
    if (!function) return;
    std::lock_guard<std::mutex> guard(s_Mutex);
    s_Queue.push_back({function, argument});
}

void SndManager_RunQueuedCalls()
{
    SND_fn_vEnterCriticalSectionThreadSnd();
    for (;;)
    {
        Call call;
        {
            // Held only to take one call out: a function that queues another while this was locked
            // would deadlock.
            std::lock_guard<std::mutex> guard(s_Mutex);
            if (s_Queue.empty()) break;
            call = s_Queue.front();
            s_Queue.pop_front();
        }
        call.function(call.argument);
    }
    SND_fn_vQuitCriticalSectionThreadSnd();
}

void SndManager_CancelQueuedCalls(void* argument)
{
    std::lock_guard<std::mutex> guard(s_Mutex);
    for (auto it = s_Queue.begin(); it != s_Queue.end();)
        it = it->argument == argument ? s_Queue.erase(it) : it + 1;
}
