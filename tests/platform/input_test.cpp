/*
 * Checks the input layer without a real device: scan codes are translated directly, and hand-made
 * SDL events go in through the handler and come out of separate key and mouse queues. The queues
 * and key states are shared, so the event test resets them before and after.
 */
#include "platform/input/INPdevice.h"

#include <SDL.h>
#include <gtest/gtest.h>

namespace
{
TEST(INPdevice, ScanCodesMapToEngineKeyCodes)
{
    // F13 stands for a key without an engine code, which gives 0.
    const std::pair<int, uint8_t> cases[] = {
        {SDL_SCANCODE_ESCAPE, 1}, {SDL_SCANCODE_BACKSPACE, 14}, {SDL_SCANCODE_W, 17}, {SDL_SCANCODE_A, 30},
        {SDL_SCANCODE_LSHIFT, 42}, {SDL_SCANCODE_SPACE, 57}, {SDL_SCANCODE_KP_1, 79}, {SDL_SCANCODE_KP_PERIOD, 83},
        {SDL_SCANCODE_RCTRL, 157}, {SDL_SCANCODE_PRINTSCREEN, 183}, {SDL_SCANCODE_UP, 200},
        {SDL_SCANCODE_LEFT, 203}, {SDL_SCANCODE_END, 207}, {SDL_SCANCODE_DELETE, 211}, {SDL_SCANCODE_F12, 88},
        {SDL_SCANCODE_F13, 0},
    };
    for (auto [scancode, code] : cases) EXPECT_EQ(INP_KeyFromScancode(scancode), code) << "scan code " << scancode;
}

TEST(INPdevice, SdlEventsBecomeQueuedRecords)
{
    INP_InjectReset();
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.scancode = SDL_SCANCODE_D;
    INP_HandleSDLEvent(&e);
    e.key.repeat = 1;  // auto-repeat is not a new press
    INP_HandleSDLEvent(&e);
    // Clears the event union so no key fields leak into the mouse event.
    e = SDL_Event{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_RIGHT;
    INP_HandleSDLEvent(&e);
    e = SDL_Event{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.y = -1;
    INP_HandleSDLEvent(&e);

    INP_tdst_KeyEvent k;
    ASSERT_TRUE(INP_PopKeyEvent(&k));
    EXPECT_EQ(k.code, 32);
    EXPECT_TRUE(k.down);
    EXPECT_FALSE(INP_PopKeyEvent(&k));
    // Popping the record does not release the key; no key-up was sent.
    EXPECT_TRUE(INP_IsKeyDown(32));
    INP_tdst_MouseEvent m;
    ASSERT_TRUE(INP_PopMouseEvent(&m));
    EXPECT_EQ(m.object, INP_MOUSE_BUTTON0 + 1);  // right button is button 1
    EXPECT_EQ(m.data, 128);
    ASSERT_TRUE(INP_PopMouseEvent(&m));
    EXPECT_EQ(m.object, INP_MOUSE_WHEEL);
    EXPECT_LT(m.data, 0);
    INP_InjectReset();
}
}  // namespace
