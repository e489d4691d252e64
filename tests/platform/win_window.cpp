// Windows, the message queue and pump-driven timers, headless, on an
// injected millisecond counter.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include <SDL2/SDL.h>

#include "platform/window/WINwindow.h"

namespace
{

// Milliseconds, read by the window layer through the tick source. Timers come due only when a test
// moves this on and then pumps.
uint32_t g_Now = 0;
std::vector<uint32_t> g_Messages;
std::vector<uintptr_t> g_Ticks;

// Records each message and still passes it on, because the default handling is what turns a system
// close into a close and a close into a destroy.
intptr_t Proc(WIN_tdh_Window window, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    g_Messages.push_back(message);
    return WIN_DefWindowProc(window, message, wParam, lParam);
}

void Tick(WIN_tdh_Window, uint32_t message, uintptr_t id, uint32_t)
{
    EXPECT_EQ(WIN_WM_TIMER, message);
    g_Ticks.push_back(id);
}

// Runs one pump cycle; answers the messages dispatched to the procedure.
std::vector<uint32_t> Pump()
{
    // Cleared first, so the result holds only what this cycle delivered, not messages sent
    // straight to the procedure earlier.
    g_Messages.clear();
    WIN_tdst_Msg msg;
    while (WIN_PeekMessage(&msg)) WIN_DispatchMessage(&msg);
    return g_Messages;
}

class WindowTest : public testing::Test
{
protected:
    // The recorders are cleared before the window is created, so the create message is still in
    // g_Messages when a test starts.
    void SetUp() override
    {
        g_Now = 1000;
        g_Ticks.clear();
        g_Messages.clear();
        // A lambda without captures can be passed as a plain function; it reads the global counter
        // at each call.
        WIN_SetTickSource([] { return g_Now; });
        ASSERT_TRUE(WIN_RegisterClass("Test", Proc));
        m_Window = WIN_CreateWindow("Test", "t", WIN_STYLE_CAPTION, 0, 0, 32, 32);
        ASSERT_NE(0u, m_Window);
    }
    void TearDown() override
    {
        WIN_Reset();
        WIN_SetTickSource(nullptr);
    }
    WIN_tdh_Window m_Window = 0;
};

TEST_F(WindowTest, CreationSendsCreateAndUnknownClassesFail)
{
    EXPECT_EQ(std::vector<uint32_t>{WIN_WM_CREATE}, g_Messages);
    EXPECT_EQ(0u, WIN_CreateWindow("Nope", "t", 0, 0, 0, 1, 1));
}

TEST_F(WindowTest, TimerTicksWhenDueFromThePumpAndStopsWhenKilled)
{
    ASSERT_EQ(77u, WIN_SetTimer(m_Window, 77, 1000, Tick));
    struct Step
    {
        uint32_t advanceMs;
        size_t ticksAfter;
    };
    // Starting at 1000 with a period of 1000: nothing at 1999, the first tick at 2000. The jump to
    // 4500 gives one tick although two periods have passed, and the next is due a full period
    // after it, so nothing happens at 5499 and the third tick comes at 5500.
    const Step steps[] = {{999, 0}, {1, 1}, {0, 1}, {2500, 2}, {0, 2}, {999, 2}, {1, 3}};
    for (const Step& s : steps)
    {
        g_Now += s.advanceMs;
        Pump();
        EXPECT_EQ(s.ticksAfter, g_Ticks.size()) << "after +" << s.advanceMs << " ms, now " << g_Now;
    }
    EXPECT_TRUE(WIN_KillTimer(m_Window, 77));
    // Five periods pass after the kill, and the count must stay at 3.
    g_Now += 5000;
    Pump();
    EXPECT_EQ(3u, g_Ticks.size());
}

TEST_F(WindowTest, SystemCloseBecomesCloseAndCloseAfterCyclesPostsIt)
{
    WIN_PostMessage(m_Window, WIN_WM_SYSCOMMAND, WIN_SC_CLOSE, 0);
    // One cycle delivers all three: each default handler leads to the next message before the
    // queue is found empty.
    EXPECT_EQ((std::vector<uint32_t>{WIN_WM_SYSCOMMAND, WIN_WM_CLOSE, WIN_WM_DESTROY}), Pump());
    EXPECT_FALSE(WIN_IsWindow(m_Window)) << "the default close destroys";

    WIN_tdh_Window w = WIN_CreateWindow("Test", "t", 0, 0, 0, 8, 8);
    EXPECT_NE(m_Window, w) << "a stale handle never names a new window";
    WIN_SetCloseAfterCycles(2);
    EXPECT_TRUE(Pump().empty());
    EXPECT_TRUE(Pump().empty());  // the second cycle ends by posting the close
    // The close posted at the end of the second cycle is delivered only in the third.
    EXPECT_EQ((std::vector<uint32_t>{WIN_WM_CLOSE, WIN_WM_DESTROY}), Pump());
}

TEST_F(WindowTest, DestroyDropsQueuedMessagesAndTimers)
{
    WIN_SetTimer(m_Window, 1, 10, Tick);
    WIN_PostMessage(m_Window, WIN_WM_PAINT, 0, 0);
    // Drops the create message from SetUp, so that the list shows only what destroying the window
    // causes.
    g_Messages.clear();
    EXPECT_TRUE(WIN_DestroyWindow(m_Window));
    // The destroy message reaches the procedure during the call itself, without a pump.
    EXPECT_EQ(std::vector<uint32_t>{WIN_WM_DESTROY}, g_Messages);
    // Well past the timer's 10 ms, so a timer that outlived its window would show up as a tick.
    g_Now += 100;
    EXPECT_TRUE(Pump().empty());
    EXPECT_TRUE(g_Ticks.empty());
    EXPECT_FALSE(WIN_DestroyWindow(m_Window));
}

// The key code and the lParam of each recorded key-up, in order of arrival.
std::vector<std::pair<uintptr_t, intptr_t>> g_KeyUps;

// Records only key-ups with a nonzero key code and leaves the rest to the default handling.
intptr_t KeyProc(WIN_tdh_Window window, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    if (message == WIN_WM_KEYUP && wParam) g_KeyUps.push_back({wParam, lParam});
    return WIN_DefWindowProc(window, message, wParam, lParam);
}

// Builds the event SDL would deliver for a key. The window ID ties it to the window under test,
// and mod is the modifier state at that moment, which for a release can differ from the state at
// the press.
SDL_Event KeyEvent(uint32_t type, SDL_Window* window, SDL_Keycode key, uint16_t mod)
{
    SDL_Event e{};
    e.type = type;
    e.key.windowID = SDL_GetWindowID(window);
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = key;
    e.key.keysym.scancode = SDL_GetScancodeFromKey(key);
    e.key.keysym.mod = mod;
    return e;
}

// On a display, the pump turns the display server's key releases into
// key-up messages that carry the Shift state of the key's press: a capital
// typed with Shift let go before the letter (a typist rolling off the keys,
// or a tool typing "shift+k") keeps its Shift; a letter typed alone has none.
TEST(WindowKeys, AKeyUpCarriesTheShiftStateOfItsPress)
{
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    // The window gets a surface only when the process is not headless.
    const char* headless = std::getenv("KOO_HEADLESS");
    // Copied, because the pointer from getenv need not stay valid once the variable is removed.
    const std::string saved = headless ? headless : "";
    ::unsetenv("KOO_HEADLESS");
    ASSERT_TRUE(WIN_RegisterClass("Keys", KeyProc));
    const WIN_tdh_Window window = WIN_CreateWindow("Keys", "keys", WIN_STYLE_CAPTION, 0, 0, 32, 32);
    // Put back right after the window is created and before the next assertion, which could end
    // the test early.
    if (headless) ::setenv("KOO_HEADLESS", saved.c_str(), 1);
    auto* native = static_cast<SDL_Window*>(WIN_GetNativeWindow(window));
    ASSERT_NE(native, nullptr) << SDL_GetError();
    g_KeyUps.clear();
    // Shift goes up before k does, so k's own release carries no modifier. Only its press tells
    // that Shift was held, which the pump has to remember for that key.
    SDL_Event events[] = {
        KeyEvent(SDL_KEYDOWN, native, SDLK_LSHIFT, KMOD_LSHIFT), KeyEvent(SDL_KEYDOWN, native, SDLK_k, KMOD_LSHIFT),
        KeyEvent(SDL_KEYUP, native, SDLK_LSHIFT, KMOD_NONE),     KeyEvent(SDL_KEYUP, native, SDLK_k, KMOD_NONE),
        KeyEvent(SDL_KEYDOWN, native, SDLK_a, KMOD_NONE),        KeyEvent(SDL_KEYUP, native, SDLK_a, KMOD_NONE),
    };
    // All six events are queued before the pump runs, so one call handles the whole sequence in
    // order.
    for (SDL_Event& e : events) ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    Pump();
    // Both letters arrive as capital key codes; whether Shift was held shows only in the lParam.
    // Shift's own release has no entry.
    const std::vector<std::pair<uintptr_t, intptr_t>> expected = {{'K', intptr_t(WIN_KEYUP_SHIFT)}, {'A', 0}};
    EXPECT_EQ(g_KeyUps, expected);
    WIN_Reset();
}

}  // namespace
