// Windows, message queue and timers over SDL2 (see WINwindow.h).
//
// A window is a record in a small table; its handle is its slot index plus
// one in the low 16 bits and a generation in the high 16 bits, so a stale
// handle never reaches a newer window. With a display the record holds an SDL
// window; the pump drains SDL's events into the queue before answering.

#include "platform/window/WINwindow.h"

#include <SDL2/SDL.h>
#include <signal.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "platform/os/OSmessagebox.h"
#include "platform/os/OStime.h"
#include "sdk/ERRors/ERRlog.h"

namespace
{

struct WindowClass
{
    std::string name;
    WIN_tdpfn_WindowProc proc;
};

struct Window
{
    bool used = false;
    // Raised each time the slot is taken, so handles of its former windows no longer match.
    uint16_t generation = 0;
    WIN_tdpfn_WindowProc proc = nullptr;
    // Null when headless or when SDL could make no window; messages and timers work without it.
    SDL_Window* surface = nullptr;
};

struct Timer
{
    WIN_tdh_Window window;
    uintptr_t id;
    uint32_t interval;
    // Tick count of the next tick, which may have wrapped past zero.
    uint32_t due;
    WIN_tdpfn_TimerProc proc;
    bool pending;  // a tick is out and not yet dispatched
};

std::vector<WindowClass> s_Classes;
std::vector<Window> s_Windows;
std::vector<Timer> s_Timers;
std::deque<WIN_tdst_Msg> s_Queue;
// Guards s_Queue alone, so WIN_PostMessage can be called from other threads. The tables of
// classes, windows and timers have no lock and must stay with one thread.
std::mutex s_QueueLock;
uint32_t (*s_TickSource)() = nullptr;
// Number of empty pumps after which a close is posted; 0 means no limit.
uint32_t s_CloseAfter = 0;
uint32_t s_Cycles = 0;
bool s_VideoStarted = false;
WIN_tdpfn_EventObserver s_EventObserver = nullptr;
// Per key: a Shift key was down when it was pressed (its release may come
// after the Shift key's own).
bool s_ShiftAtPress[SDL_NUM_SCANCODES] = {};

uint32_t Now()
{
    return s_TickSource ? s_TickSource() : OS_GetTickCount();
}

// Handle 0x00020003 means slot 3, so index 2, in generation 2; slot 0 is no window. The pointer
// goes stale when the table grows, so do not keep it across a call to a window procedure.
Window* Find(WIN_tdh_Window handle)
{
    uint32_t slot = (handle & 0xFFFFu);
    if (slot == 0 || slot > s_Windows.size()) return nullptr;
    Window* w = &s_Windows[slot - 1];
    if (!w->used || w->generation != (handle >> 16)) return nullptr;
    return w;
}

WIN_tdh_Window HandleOf(size_t slot)
{
    return static_cast<WIN_tdh_Window>((uint32_t(s_Windows[slot].generation) << 16) | uint32_t(slot + 1));
}

// Gives 0 for an SDL window that is not in the table, and callers then drop the event.
WIN_tdh_Window FromSurface(uint32_t sdlId)
{
    for (size_t i = 0; i < s_Windows.size(); ++i)
        if (s_Windows[i].used && s_Windows[i].surface && SDL_GetWindowID(s_Windows[i].surface) == sdlId)
            return HandleOf(i);
    return 0;
}

// The lowest used slot, which need not be the oldest window. Close requests that name no window go
// to it.
WIN_tdh_Window FirstWindow()
{
    for (size_t i = 0; i < s_Windows.size(); ++i)
        if (s_Windows[i].used) return HandleOf(i);
    return 0;
}

// Set by SIGTERM or SIGINT; the pump turns it into a close request.
std::atomic<int> s_QuitSignal{0};

// Only sets a flag, because posting locks a mutex and may allocate, neither of which is allowed in
// a signal handler.
void OnQuitSignal(int)
{
    s_QuitSignal.store(1);
}

bool StartVideo()
{
    if (OS_IsHeadless()) return false;
    // A failed start is not remembered, so the next window tries again.
    if (!s_VideoStarted) s_VideoStarted = WIN_StartVideo();
    return s_VideoStarted;
}

bool Named(const char* variable)
{
    const char* value = std::getenv(variable);
    return value && *value;
}

// Virtual-key codes of the keys the shell's key-up handling sees.
uint32_t VirtualKey(SDL_Keycode key)
{
    // SDL's letter codes are lower case and virtual-key codes upper case: SDLK_c becomes 'C'.
    // Digits are the same in both, and SDLK_F5 becomes 0x70 + 4 = 0x74. A key without an entry
    // gives 0, and its key-up is still posted.
    if (key >= SDLK_a && key <= SDLK_z) return uint32_t('A' + (key - SDLK_a));
    if (key >= SDLK_0 && key <= SDLK_9) return uint32_t(key);
    if (key >= SDLK_F1 && key <= SDLK_F12) return 0x70u + uint32_t(key - SDLK_F1);
    switch (key)
    {
    case SDLK_BACKSPACE: return 0x08;
    case SDLK_TAB: return 0x09;
    case SDLK_RETURN: return 0x0D;
    case SDLK_ESCAPE: return 0x1B;
    case SDLK_SPACE: return 0x20;
    case SDLK_LEFT: return 0x25;
    case SDLK_UP: return 0x26;
    case SDLK_RIGHT: return 0x27;
    case SDLK_DOWN: return 0x28;
    case SDLK_DELETE: return 0x2E;
    default: return 0;
    }
}

void TranslateWindowEvent(const SDL_WindowEvent& e)
{
    WIN_tdh_Window w = FromSurface(e.windowID);
    if (!w) return;
    switch (e.event)
    {
    // Sent as a system command first so that the window procedure can refuse it; WIN_DefWindowProc
    // turns it into WIN_WM_CLOSE.
    case SDL_WINDOWEVENT_CLOSE: WIN_PostMessage(w, WIN_WM_SYSCOMMAND, WIN_SC_CLOSE, 0); break;
    case SDL_WINDOWEVENT_FOCUS_GAINED: WIN_PostMessage(w, WIN_WM_ACTIVATEAPP, 1, 0); break;
    case SDL_WINDOWEVENT_FOCUS_LOST: WIN_PostMessage(w, WIN_WM_ACTIVATEAPP, 0, 0); break;
    case SDL_WINDOWEVENT_EXPOSED: WIN_PostMessage(w, WIN_WM_PAINT, 0, 0); break;
    default: break;
    }
}

void DrainDisplayEvents()
{
    if (!s_VideoStarted) return;
    SDL_Event e;
    while (SDL_PollEvent(&e))
    {
        // The observer sees the raw event before translation, including kinds that produce no
        // message.
        if (s_EventObserver) s_EventObserver(&e);
        switch (e.type)
        {
        case SDL_WINDOWEVENT: TranslateWindowEvent(e.window); break;
        case SDL_KEYDOWN:
            if (e.key.keysym.scancode < SDL_NUM_SCANCODES)
                s_ShiftAtPress[e.key.keysym.scancode] = (e.key.keysym.mod & KMOD_SHIFT) != 0;
            break;
        case SDL_KEYUP:
        {
            // If Shift+F1 is pressed and Shift let go first, the release of F1 no longer carries
            // the modifier; the flag kept from the press still reports WIN_KEYUP_SHIFT.
            const bool atPress = e.key.keysym.scancode < SDL_NUM_SCANCODES && s_ShiftAtPress[e.key.keysym.scancode];
            const bool shift = atPress || (e.key.keysym.mod & KMOD_SHIFT) != 0;
            if (WIN_tdh_Window w = FromSurface(e.key.windowID))
                WIN_PostMessage(w, WIN_WM_KEYUP, VirtualKey(e.key.keysym.sym), shift ? intptr_t(WIN_KEYUP_SHIFT) : 0);
            break;
        }
        case SDL_MOUSEMOTION:
            // y goes in the high and x in the low 16 bits: x = 5, y = 3 gives 0x00030005. The
            // masks keep a negative x from spilling into y.
            if (WIN_tdh_Window w = FromSurface(e.motion.windowID))
                WIN_PostMessage(w, WIN_WM_MOUSEMOVE, 0,
                                intptr_t((uint32_t(e.motion.y & 0xFFFF) << 16) | uint32_t(e.motion.x & 0xFFFF)));
            break;
        case SDL_QUIT:
            if (WIN_tdh_Window w = FirstWindow()) WIN_PostMessage(w, WIN_WM_CLOSE, 0, 0);
            break;
        default: break;
        }
    }
}

bool TakeQueued(WIN_tdst_Msg* msg)
{
    std::lock_guard<std::mutex> lock(s_QueueLock);
    if (s_Queue.empty()) return false;
    *msg = s_Queue.front();
    s_Queue.pop_front();
    return true;
}

bool TakeTimerTick(WIN_tdst_Msg* msg)
{
    uint32_t now = Now();
    for (Timer& t : s_Timers)
    {
        // The signed difference stays right when the tick count wraps: with now at 0xFFFFFFFB and
        // due at 5 it is -10, so the timer is not due yet. A tick still out blocks the next one,
        // so a slow handler does not pile them up.
        if (t.pending || int32_t(now - t.due) < 0) continue;
        t.pending = true;
        // Counted from now and not from the old due time, so intervals missed during a delay are
        // dropped rather than caught up.
        t.due = now + t.interval;
        *msg = {t.window, WIN_WM_TIMER, t.id, static_cast<intptr_t>(now)};
        return true;
    }
    return false;
}

// Runs once per pump that found nothing. With a limit of 3 the third such pump posts the first
// close, and later ones repeat it as long as a window exists.
void EndCycle()
{
    ++s_Cycles;
    if (s_CloseAfter && s_Cycles >= s_CloseAfter)
        if (WIN_tdh_Window w = FirstWindow()) WIN_PostMessage(w, WIN_WM_CLOSE, 0, 0);
}

}  // namespace

bool WIN_StartVideo(bool offScreenWithoutServer)
{
    if (SDL_WasInit(SDL_INIT_VIDEO)) return true;
    const bool server = Named("DISPLAY") || Named("WAYLAND_DISPLAY");
    // Drawing off screen is chosen only when the caller allows it, no display server is named and
    // the environment asks for no driver.
    if (offScreenWithoutServer && !server && !Named("SDL_VIDEODRIVER")) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    // The driver asked for, by the hint or SDL_VIDEODRIVER, is the one taken.
    const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    if ((asked && *asked) || !server) return true;
    // A server is named, yet SDL settled for the off-screen driver, so the connection is tried
    // again: 200 attempts with 10 ms between them, at least 2 seconds in all. The subsystem must
    // be shut down first, or SDL would keep the driver it has.
    for (int attempt = 0; attempt < 200 && std::strcmp(SDL_GetCurrentVideoDriver(), "offscreen") == 0; ++attempt)
    {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        SDL_Delay(10);
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    }
    // Still a success for the caller: drawing goes on without a visible window.
    if (std::strcmp(SDL_GetCurrentVideoDriver(), "offscreen") == 0)
        ERR_DebugPrintf("WIN: the display server takes no connection: drawing off screen\n");
    return true;
}

bool WIN_RegisterClass(const char* className, WIN_tdpfn_WindowProc proc)
{
    if (!className || !*className || !proc) return false;
    for (WindowClass& c : s_Classes)
        if (c.name == className)
        {
            // Affects windows created from now on; existing ones keep the procedure copied into
            // their record.
            c.proc = proc;
            return true;
        }
    s_Classes.push_back({className, proc});
    return true;
}

WIN_tdh_Window WIN_CreateWindow(const char* className, const char* title, uint32_t style, int x, int y, int width,
                                int height)
{
    WIN_tdpfn_WindowProc proc = nullptr;
    for (const WindowClass& c : s_Classes)
        if (className && c.name == className) proc = c.proc;
    if (!proc) return 0;
    size_t slot = 0;
    while (slot < s_Windows.size() && s_Windows[slot].used) ++slot;
    if (slot == s_Windows.size()) s_Windows.emplace_back();
    // Slot plus one has to fit in the low 16 bits of the handle.
    if (slot >= 0xFFFF) return 0;
    Window& w = s_Windows[slot];
    w.used = true;
    // Goes up before the handle is made, so the first window in a slot has generation 1.
    w.generation = uint16_t(w.generation + 1);
    w.proc = proc;
    w.surface = nullptr;
    if (StartVideo())
    {
        // Created hidden; WIN_ShowWindow makes it visible.
        uint32_t flags = SDL_WINDOW_HIDDEN | ((style & WIN_STYLE_POPUP) ? SDL_WINDOW_BORDERLESS : 0);
        // The renderer draws into the window with OpenGL: ask for a window it
        // can draw into, and take a plain one where the video driver has none.
        {
            // Lives only in this block: its destructor writes the saved sizes back before the
            // plain window is tried.
            WIN_DrawBufferRequest buffers;
            w.surface = SDL_CreateWindow(title ? title : "", x, y, width, height, flags | SDL_WINDOW_OPENGL);
        }
        if (!w.surface) w.surface = SDL_CreateWindow(title ? title : "", x, y, width, height, flags);
    }
    WIN_tdh_Window handle = HandleOf(slot);
    // The procedure gets the handle before the caller does. It may create windows itself and so
    // move the table, which is why w is not used after this call.
    WIN_SendMessage(handle, WIN_WM_CREATE, 0, 0);
    return handle;
}

namespace
{
// The constructor and destructor both index by this order, and the wanted sizes must match it: 8
// bits of alpha, 24 of depth and 8 of stencil.
const SDL_GLattr s_DrawBufferSizes[3] = {SDL_GL_ALPHA_SIZE, SDL_GL_DEPTH_SIZE, SDL_GL_STENCIL_SIZE};
}

WIN_DrawBufferRequest::WIN_DrawBufferRequest()
{
    const int wanted[3] = {8, 24, 8};
    for (int i = 0; i < 3; i++)
    {
        SDL_GL_GetAttribute(s_DrawBufferSizes[i], &m_Saved[i]);
        SDL_GL_SetAttribute(s_DrawBufferSizes[i], wanted[i]);
    }
}

WIN_DrawBufferRequest::~WIN_DrawBufferRequest()
{
    for (int i = 0; i < 3; i++) SDL_GL_SetAttribute(s_DrawBufferSizes[i], m_Saved[i]);
}

void WIN_AdjustWindowRect(int*, int*, uint32_t) {}

void WIN_ShowWindow(WIN_tdh_Window window)
{
    Window* w = Find(window);
    if (w && w->surface) SDL_ShowWindow(w->surface);
}

void WIN_UpdateWindow(WIN_tdh_Window window)
{
    // Sent directly and not queued, so the painting is done when this returns.
    WIN_SendMessage(window, WIN_WM_PAINT, 0, 0);
}

bool WIN_DestroyWindow(WIN_tdh_Window window)
{
    if (!Find(window)) return false;
    // Sent while the handle is still valid, so the procedure can use the window one last time.
    WIN_SendMessage(window, WIN_WM_DESTROY, 0, 0);
    Window* w = Find(window);  // the procedure may have changed the table
    if (!w) return true;
    if (w->surface) SDL_DestroyWindow(w->surface);
    w->surface = nullptr;
    // The generation stays in the record, so the slot's next window gets a different handle.
    w->used = false;
    w->proc = nullptr;
    // Timers and queued messages go with the window, so the pump does not later deliver what was
    // meant for it.
    std::erase_if(s_Timers, [window](const Timer& t) { return t.window == window; });
    std::lock_guard<std::mutex> lock(s_QueueLock);
    std::erase_if(s_Queue, [window](const WIN_tdst_Msg& m) { return m.h_Window == window; });
    return true;
}

bool WIN_IsWindow(WIN_tdh_Window window)
{
    return Find(window) != nullptr;
}

// Calls the procedure at once on the caller's thread. A stale handle gives 0 and calls nothing.
intptr_t WIN_SendMessage(WIN_tdh_Window window, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    Window* w = Find(window);
    return w ? w->proc(window, message, wParam, lParam) : 0;
}

bool WIN_PostMessage(WIN_tdh_Window window, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    // Only a zero handle is refused here; a message to a window that is already gone is queued and
    // comes to nothing when WIN_SendMessage fails to find it.
    if (!window) return false;
    std::lock_guard<std::mutex> lock(s_QueueLock);
    s_Queue.push_back({window, message, wParam, lParam});
    return true;
}

void WIN_CatchQuitSignals()
{
    struct sigaction action{};
    action.sa_handler = &OnQuitSignal;
    sigemptyset(&action.sa_mask);
    // Lets most system calls interrupted by the signal resume instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

bool WIN_PeekMessage(WIN_tdst_Msg* msg)
{
    DrainDisplayEvents();
    // Reading and clearing in one step turns several signals between two pumps into one close
    // request.
    if (s_QuitSignal.exchange(0))
        if (WIN_tdh_Window w = FirstWindow()) WIN_PostMessage(w, WIN_WM_CLOSE, 0, 0);
    // Posted messages come before timers, so a tick is handed out only when the queue is empty.
    if (TakeQueued(msg) || TakeTimerTick(msg)) return true;
    EndCycle();
    return false;
}

void WIN_TranslateMessage(const WIN_tdst_Msg*) {}

intptr_t WIN_DispatchMessage(const WIN_tdst_Msg* msg)
{
    if (msg->ul_Message == WIN_WM_TIMER)
        for (Timer& t : s_Timers)
            if (t.window == msg->h_Window && t.id == msg->w_Param)
            {
                // Cleared before the handler runs, which allows the next tick; a timer without its
                // own procedure goes on to the window procedure.
                t.pending = false;
                if (t.proc)
                {
                    t.proc(msg->h_Window, WIN_WM_TIMER, msg->w_Param, uint32_t(msg->l_Param));
                    // Returns without touching t or the loop again, since the callback may have
                    // added or killed timers and so moved the table.
                    return 0;
                }
                break;
            }
    return WIN_SendMessage(msg->h_Window, msg->ul_Message, msg->w_Param, msg->l_Param);
}

intptr_t WIN_DefWindowProc(WIN_tdh_Window window, uint32_t message, uintptr_t wParam, intptr_t)
{
    // The close goes back through the window's own procedure, which can handle it and keep the
    // window; only an unhandled WIN_WM_CLOSE reaches the next line and destroys it.
    if (message == WIN_WM_SYSCOMMAND && wParam == WIN_SC_CLOSE) return WIN_SendMessage(window, WIN_WM_CLOSE, 0, 0);
    if (message == WIN_WM_CLOSE) WIN_DestroyWindow(window);
    return 0;
}

uintptr_t WIN_SetTimer(WIN_tdh_Window window, uintptr_t id, uint32_t milliseconds, WIN_tdpfn_TimerProc proc)
{
    if (!Find(window)) return 0;
    // Shorter intervals are raised to 10 ms, so asking for 3 gives 10.
    uint32_t interval = milliseconds < 10 ? 10 : milliseconds;
    for (Timer& t : s_Timers)
        if (t.window == window && t.id == id)
        {
            // Setting an existing id again restarts it with the new interval and procedure and
            // forgets a tick that is still out.
            t = {window, id, interval, Now() + interval, proc, false};
            return id;
        }
    s_Timers.push_back({window, id, interval, Now() + interval, proc, false});
    return id;
}

bool WIN_KillTimer(WIN_tdh_Window window, uintptr_t id)
{
    return std::erase_if(s_Timers, [&](const Timer& t) { return t.window == window && t.id == id; }) != 0;
}

void WIN_SetEventObserver(WIN_tdpfn_EventObserver observer)
{
    s_EventObserver = observer;
}

void WIN_HideCursor()
{
    if (s_VideoStarted) SDL_ShowCursor(SDL_DISABLE);
}

void WIN_SetTickSource(uint32_t (*source)())
{
    s_TickSource = source;
}

void WIN_SetCloseAfterCycles(uint32_t count)
{
    s_CloseAfter = count;
    // The count starts afresh, so the limit applies from this call on.
    s_Cycles = 0;
}

void* WIN_GetNativeWindow(WIN_tdh_Window window)
{
    Window* w = Find(window);
    // Also null for a valid window that has no SDL window behind it.
    return w ? w->surface : nullptr;
}

void WIN_Reset()
{
    // Windows go first, while their procedures can still take WIN_WM_DESTROY; clearing the queue
    // afterwards also removes what they post in response. The records stay in the table, so the
    // generations carry on and old handles remain invalid after the reset.
    for (size_t i = 0; i < s_Windows.size(); ++i)
        if (s_Windows[i].used) WIN_DestroyWindow(HandleOf(i));
    s_Timers.clear();
    s_Classes.clear();
    {
        std::lock_guard<std::mutex> lock(s_QueueLock);
        s_Queue.clear();
    }
    s_CloseAfter = 0;
    s_Cycles = 0;
    s_EventObserver = nullptr;
}
