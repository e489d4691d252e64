#include "render/PCRenderLock.h"

#include <atomic>
#include <mutex>
#include <thread>

#include "render/PCRender.h"

namespace
{

// Never destroyed: buffers freed by exit-time destructors still take it.
std::recursive_mutex& Lock()
{
    static auto* s_Lock = new std::recursive_mutex;
    return *s_Lock;
}

std::atomic<std::thread::id> s_Owner{};
std::atomic<bool> s_SharedDrawing{false};
thread_local int t_Depth = 0;

/// Frees the GL context when this thread holds it (the device ignores the
/// call otherwise).
void ReleaseDevice()
{
    if (GPU_Device* device = g_PCRender.GetDevice()) device->ReleaseThread();
}

} // namespace

PCRenderLock::PCRenderLock()
{
    // The renderer's thread may hold the context from calls outside the
    // lock; the drawing thread may be waiting for it inside the lock.
    if (t_Depth == 0 && s_SharedDrawing.load() && std::this_thread::get_id() == s_Owner.load()) ReleaseDevice();
    Lock().lock();
    t_Depth++;
}

PCRenderLock::~PCRenderLock()
{
    if (--t_Depth == 0 && (s_SharedDrawing.load() || std::this_thread::get_id() != s_Owner.load())) ReleaseDevice();
    Lock().unlock();
}

void PCRenderLock_SetOwnerThread()
{
    s_Owner = std::this_thread::get_id();
}

void PCRenderLock_SetSharedDrawing(bool on)
{
    s_SharedDrawing = on;
}
