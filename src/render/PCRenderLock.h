#pragma once
// The renderer's lock between threads. The renderer belongs to the thread
// that created its device; two other threads use it too: the loading
// screen's thread draws the movie's pictures, and the dynamic loader's
// thread puts the textures it loads into the slots. The device serialises
// each of its calls, but the renderer's managers and state caches are
// shared: a picture of the movie and a texture load or buffer release of the
// loading side each run whole under this lock (re-entrant).
//
// The GL context stays with the thread that last called the device. Leaving
// the lock hands it back, so that the other thread's next call does not wait
// for ever: on any thread but the renderer's own, and on the renderer's own
// while the loading screen's thread draws. Meanwhile the renderer's own
// thread also frees it before it waits for the lock: the drawing thread may
// be waiting for it inside.

/// Scoped: enters the renderer's lock; leaving the outermost one frees the
/// device for the other thread as above.
class PCRenderLock
{
public:
    PCRenderLock();
    ~PCRenderLock();
    PCRenderLock(const PCRenderLock&) = delete;
    PCRenderLock& operator=(const PCRenderLock&) = delete;
};

/// The calling thread owns the renderer (its device was made here).
void PCRenderLock_SetOwnerThread();
/// Another thread draws through the renderer from now on (on) or no longer.
void PCRenderLock_SetSharedDrawing(bool on);
