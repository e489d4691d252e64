#pragma once
// Keyboard, mouse and game controllers for the input devices of the shell.
// Events come from the window's SDL event pump (INP_HandleSDLEvent) or from
// the injection functions used by tests; the devices drain them once per
// frame. Keys are named by the engine's key codes (the first scan-code set,
// extended keys with 0x80 added). Main thread only.

#include <cstdint>

enum : uint8_t
{
    INP_KEY_ESCAPE = 1, INP_KEY_1 = 2, INP_KEY_9 = 10, INP_KEY_0 = 11, INP_KEY_BACK = 14, INP_KEY_TAB = 15,
    INP_KEY_Q = 16, INP_KEY_W = 17, INP_KEY_E = 18, INP_KEY_R = 19, INP_KEY_RETURN = 28, INP_KEY_LCONTROL = 29,
    INP_KEY_A = 30, INP_KEY_S = 31, INP_KEY_D = 32, INP_KEY_F = 33, INP_KEY_LSHIFT = 42, INP_KEY_X = 45,
    INP_KEY_C = 46, INP_KEY_RSHIFT = 54, INP_KEY_SPACE = 57, INP_KEY_NUMPAD1 = 79, INP_KEY_NUMPAD0 = 82,
    INP_KEY_DECIMAL = 83, INP_KEY_RCONTROL = 157, INP_KEY_SYSRQ = 183, INP_KEY_HOME = 199, INP_KEY_UP = 200,
    INP_KEY_LEFT = 203, INP_KEY_RIGHT = 205, INP_KEY_END = 207, INP_KEY_DOWN = 208, INP_KEY_DELETE = 211,
};

enum : uint32_t
{
    INP_MOUSE_X = 0,
    INP_MOUSE_Y = 1,
    INP_MOUSE_WHEEL = 2,
    INP_MOUSE_BUTTON0 = 3,  // buttons 0..7 are INP_MOUSE_BUTTON0 + n
    INP_MAX_EVENTS = 256,   // events a device reads per frame
    INP_HAT_CENTRED = 0xFFFFFFFFu,
};

struct INP_tdst_KeyEvent
{
    uint8_t code;
    bool down;
};

/// A mouse event: motion and wheel carry a signed delta; a button carries
/// 128 (down) or 0 (up).
struct INP_tdst_MouseEvent
{
    uint32_t object;
    int32_t data;
};

/// A controller's state: axes X, Y, Z, X rotation, Y rotation, Z rotation in
/// -32768..32767, two sliders, four hats (hundredths of a degree clockwise from
/// up, INP_HAT_CENTRED when centred) and 32 buttons (128 when down).
struct INP_tdst_JoystickState
{
    int32_t al_Axes[6];
    int32_t al_Sliders[2];
    uint32_t aul_Hats[4];
    uint8_t auc_Buttons[32];
};

/// Opens the attached controllers (when SDL's joystick service runs) and
/// empties the queues.
void INP_Init();
void INP_Shutdown();

/// The engine key code of an SDL scan code (0 for keys without one).
uint8_t INP_KeyFromScancode(int scancode);
/// The system's name of a key ("" when unknown).
const char* INP_GetKeyName(uint8_t code);
/// Feeds one SDL_Event (keyboard, mouse, controller events are taken).
void INP_HandleSDLEvent(const void* sdlEvent);

/// Next queued event; false when none is left.
bool INP_PopKeyEvent(INP_tdst_KeyEvent* event);
bool INP_PopMouseEvent(INP_tdst_MouseEvent* event);
/// Live key state (updated as events arrive, queued or not).
bool INP_IsKeyDown(uint8_t code);
uint32_t INP_GetMouseButtonCount();

uint32_t INP_GetJoystickCount();
bool INP_GetJoystickIds(uint32_t index, uint16_t* vendor, uint16_t* product);
bool INP_ReadJoystick(uint32_t index, INP_tdst_JoystickState* state);

// Injection, for tests and tools.
void INP_InjectKey(uint8_t code, bool down);
void INP_InjectMouseMotion(int32_t dx, int32_t dy);
void INP_InjectMouseWheel(int32_t delta);
void INP_InjectMouseButton(uint32_t button, bool down);
void INP_InjectMouseButtonCount(uint32_t count);
/// Attaches a virtual controller (centred, no button down); answers its index.
uint32_t INP_InjectJoystick(uint16_t vendor, uint16_t product);
void INP_InjectJoystickState(uint32_t index, const INP_tdst_JoystickState& state);
/// Detaches every virtual controller and empties the queues and key states.
void INP_InjectReset();
/// A centred controller state.
INP_tdst_JoystickState INP_CentredJoystickState();
