// The input layer over SDL2: SDL scan codes become the engine's key codes,
// mouse events become motion, wheel and button records, and controllers are
// read as raw axes, hats and buttons. Virtual controllers and injected events
// let tests drive the devices without a window.

#include "platform/input/INPdevice.h"

#include <SDL.h>

#include <deque>
#include <vector>

namespace
{
// A plain record copied in and out of the vector. It does not close pSdl when destroyed;
// INP_Shutdown does that.
struct Joystick
{
    SDL_Joystick* pSdl = nullptr;  // null for a virtual controller
    uint16_t vendor = 0;
    uint16_t product = 0;
    INP_tdst_JoystickState state{};
};

// All state of the layer. The two queues hold events until they are popped, while keyDown holds
// the latest state of each key code and does not change when events are popped.
struct InputState
{
    std::deque<INP_tdst_KeyEvent> keys;
    std::deque<INP_tdst_MouseEvent> mouse;
    bool keyDown[256] = {};
    // Three buttons are assumed until INP_InjectMouseButtonCount says otherwise.
    uint32_t mouseButtons = 3;
    std::vector<Joystick> joysticks;
};

InputState s_Input;

// One pair of the table below, which is searched in both directions: by scan code when events
// arrive and by key code when a name is wanted.
struct ScanKey
{
    int scancode;
    uint8_t code;
};

// SDL scan codes and the engine key codes they stand for.
const ScanKey kScanKeys[] = {
    {SDL_SCANCODE_ESCAPE, 1}, {SDL_SCANCODE_1, 2}, {SDL_SCANCODE_2, 3}, {SDL_SCANCODE_3, 4}, {SDL_SCANCODE_4, 5},
    {SDL_SCANCODE_5, 6}, {SDL_SCANCODE_6, 7}, {SDL_SCANCODE_7, 8}, {SDL_SCANCODE_8, 9}, {SDL_SCANCODE_9, 10},
    {SDL_SCANCODE_0, 11}, {SDL_SCANCODE_MINUS, 12}, {SDL_SCANCODE_EQUALS, 13}, {SDL_SCANCODE_BACKSPACE, 14},
    {SDL_SCANCODE_TAB, 15}, {SDL_SCANCODE_Q, 16}, {SDL_SCANCODE_W, 17}, {SDL_SCANCODE_E, 18}, {SDL_SCANCODE_R, 19},
    {SDL_SCANCODE_T, 20}, {SDL_SCANCODE_Y, 21}, {SDL_SCANCODE_U, 22}, {SDL_SCANCODE_I, 23}, {SDL_SCANCODE_O, 24},
    {SDL_SCANCODE_P, 25}, {SDL_SCANCODE_LEFTBRACKET, 26}, {SDL_SCANCODE_RIGHTBRACKET, 27}, {SDL_SCANCODE_RETURN, 28},
    {SDL_SCANCODE_LCTRL, 29}, {SDL_SCANCODE_A, 30}, {SDL_SCANCODE_S, 31}, {SDL_SCANCODE_D, 32}, {SDL_SCANCODE_F, 33},
    {SDL_SCANCODE_G, 34}, {SDL_SCANCODE_H, 35}, {SDL_SCANCODE_J, 36}, {SDL_SCANCODE_K, 37}, {SDL_SCANCODE_L, 38},
    {SDL_SCANCODE_SEMICOLON, 39}, {SDL_SCANCODE_APOSTROPHE, 40}, {SDL_SCANCODE_GRAVE, 41}, {SDL_SCANCODE_LSHIFT, 42},
    {SDL_SCANCODE_BACKSLASH, 43}, {SDL_SCANCODE_Z, 44}, {SDL_SCANCODE_X, 45}, {SDL_SCANCODE_C, 46},
    {SDL_SCANCODE_V, 47}, {SDL_SCANCODE_B, 48}, {SDL_SCANCODE_N, 49}, {SDL_SCANCODE_M, 50}, {SDL_SCANCODE_COMMA, 51},
    {SDL_SCANCODE_PERIOD, 52}, {SDL_SCANCODE_SLASH, 53}, {SDL_SCANCODE_RSHIFT, 54}, {SDL_SCANCODE_KP_MULTIPLY, 55},
    {SDL_SCANCODE_LALT, 56}, {SDL_SCANCODE_SPACE, 57}, {SDL_SCANCODE_CAPSLOCK, 58}, {SDL_SCANCODE_F1, 59},
    {SDL_SCANCODE_F2, 60}, {SDL_SCANCODE_F3, 61}, {SDL_SCANCODE_F4, 62}, {SDL_SCANCODE_F5, 63}, {SDL_SCANCODE_F6, 64},
    {SDL_SCANCODE_F7, 65}, {SDL_SCANCODE_F8, 66}, {SDL_SCANCODE_F9, 67}, {SDL_SCANCODE_F10, 68},
    {SDL_SCANCODE_NUMLOCKCLEAR, 69}, {SDL_SCANCODE_SCROLLLOCK, 70}, {SDL_SCANCODE_KP_7, 71}, {SDL_SCANCODE_KP_8, 72},
    {SDL_SCANCODE_KP_9, 73}, {SDL_SCANCODE_KP_MINUS, 74}, {SDL_SCANCODE_KP_4, 75}, {SDL_SCANCODE_KP_5, 76},
    {SDL_SCANCODE_KP_6, 77}, {SDL_SCANCODE_KP_PLUS, 78}, {SDL_SCANCODE_KP_1, 79}, {SDL_SCANCODE_KP_2, 80},
    {SDL_SCANCODE_KP_3, 81}, {SDL_SCANCODE_KP_0, 82}, {SDL_SCANCODE_KP_PERIOD, 83},
    {SDL_SCANCODE_NONUSBACKSLASH, 86}, {SDL_SCANCODE_F11, 87}, {SDL_SCANCODE_F12, 88},
    {SDL_SCANCODE_KP_ENTER, 156}, {SDL_SCANCODE_RCTRL, 157}, {SDL_SCANCODE_KP_DIVIDE, 181},
    {SDL_SCANCODE_PRINTSCREEN, 183}, {SDL_SCANCODE_RALT, 184}, {SDL_SCANCODE_PAUSE, 197}, {SDL_SCANCODE_HOME, 199},
    {SDL_SCANCODE_UP, 200}, {SDL_SCANCODE_PAGEUP, 201}, {SDL_SCANCODE_LEFT, 203}, {SDL_SCANCODE_RIGHT, 205},
    {SDL_SCANCODE_END, 207}, {SDL_SCANCODE_DOWN, 208}, {SDL_SCANCODE_PAGEDOWN, 209}, {SDL_SCANCODE_INSERT, 210},
    {SDL_SCANCODE_DELETE, 211}, {SDL_SCANCODE_LGUI, 219}, {SDL_SCANCODE_RGUI, 220}, {SDL_SCANCODE_APPLICATION, 221},
};

// The one place where key changes enter, from SDL and from injection alike, so the live state and
// the queue are updated together.
void QueueKey(uint8_t code, bool down)
{
    // 0 is what INP_KeyFromScancode gives for a key missing from the table; such keys leave no
    // trace in either the queue or the state.
    if (code == 0) return;
    s_Input.keyDown[code] = down;
    s_Input.keys.push_back({code, down});
}

// SDL reports a hat as direction bits, with a diagonal as two bits set. Each step of 45 degrees
// adds 4500, so right and down together give 13500. The centre and any other combination come out
// as centred.
uint32_t HatToAngle(uint8_t hat)
{
    switch (hat)
    {
    case SDL_HAT_UP: return 0;
    case SDL_HAT_RIGHTUP: return 4500;
    case SDL_HAT_RIGHT: return 9000;
    case SDL_HAT_RIGHTDOWN: return 13500;
    case SDL_HAT_DOWN: return 18000;
    case SDL_HAT_LEFTDOWN: return 22500;
    case SDL_HAT_LEFT: return 27000;
    case SDL_HAT_LEFTUP: return 31500;
    default: return INP_HAT_CENTRED;
    }
}

// Builds a fresh state from the centred one and replaces the old state at the end, so hats the
// controller lacks stay centred and missing axes and buttons stay 0.
void ReadSdlJoystick(Joystick* j)
{
    INP_tdst_JoystickState s = INP_CentredJoystickState();
    int axes = SDL_JoystickNumAxes(j->pSdl);
    // The first six SDL axes fill al_Axes and the next two the sliders: axis 6 becomes slider 0,
    // axis 7 slider 1. Further axes are ignored, which keeps the writes inside the arrays.
    for (int i = 0; i < axes && i < 8; ++i)
    {
        int32_t v = SDL_JoystickGetAxis(j->pSdl, i);
        if (i < 6) s.al_Axes[i] = v;
        else s.al_Sliders[i - 6] = v;
    }
    int hats = SDL_JoystickNumHats(j->pSdl);
    for (int i = 0; i < hats && i < 4; ++i) s.aul_Hats[i] = HatToAngle(SDL_JoystickGetHat(j->pSdl, i));
    int buttons = SDL_JoystickNumButtons(j->pSdl);
    for (int i = 0; i < buttons && i < 32; ++i) s.auc_Buttons[i] = SDL_JoystickGetButton(j->pSdl, i) ? 128 : 0;
    j->state = s;
}
}  // namespace

INP_tdst_JoystickState INP_CentredJoystickState()
{
    INP_tdst_JoystickState s{};
    // Zero-initialising is not enough for hats, because an angle of 0 means up.
    for (uint32_t& h : s.aul_Hats) h = INP_HAT_CENTRED;
    return s;
}

void INP_Init()
{
    s_Input.keys.clear();
    s_Input.mouse.clear();
    // Without SDL's joystick service the call still empties the queues, and only virtual
    // controllers can then be present.
    if (!SDL_WasInit(SDL_INIT_JOYSTICK)) return;
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
    {
        Joystick j;
        j.pSdl = SDL_JoystickOpen(i);
        // A controller that fails to open is skipped, so an index in this layer can differ from
        // SDL's device index.
        if (!j.pSdl) continue;
        j.vendor = SDL_JoystickGetVendor(j.pSdl);
        j.product = SDL_JoystickGetProduct(j.pSdl);
        j.state = INP_CentredJoystickState();
        s_Input.joysticks.push_back(j);
    }
}

// Virtual controllers have no SDL handle to close. The live key states and the mouse button count
// are left as they are; INP_InjectReset restores those.
void INP_Shutdown()
{
    for (Joystick& j : s_Input.joysticks)
        if (j.pSdl) SDL_JoystickClose(j.pSdl);
    s_Input.joysticks.clear();
    s_Input.keys.clear();
    s_Input.mouse.clear();
}

// A linear search, run once for each key event that gets this far.
uint8_t INP_KeyFromScancode(int scancode)
{
    for (const ScanKey& k : kScanKeys)
        if (k.scancode == scancode) return k.code;
    return 0;
}

const char* INP_GetKeyName(uint8_t code)
{
    // Maps the code back to its scan code and asks SDL for the name. The returned string belongs
    // to SDL or is a literal, so the caller must not free it.
    for (const ScanKey& k : kScanKeys)
        if (k.code == code) return SDL_GetScancodeName(static_cast<SDL_Scancode>(k.scancode));
    return "";
}

void INP_HandleSDLEvent(const void* sdlEvent)
{
    const SDL_Event& e = *static_cast<const SDL_Event*>(sdlEvent);
    switch (e.type)
    {
    case SDL_KEYDOWN:
        // SDL repeats key-down events while a key is held; dropping the repeats leaves one down
        // event per press.
        if (!e.key.repeat) QueueKey(INP_KeyFromScancode(e.key.keysym.scancode), true);
        break;
    case SDL_KEYUP: QueueKey(INP_KeyFromScancode(e.key.keysym.scancode), false); break;
    case SDL_MOUSEMOTION: INP_InjectMouseMotion(e.motion.xrel, e.motion.yrel); break;
    // One wheel step counts as 120, so scrolling two steps back (y = -2) queues -240.
    case SDL_MOUSEWHEEL: INP_InjectMouseWheel(e.wheel.y * 120); break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    {
        // SDL numbers left, middle, right as 1, 2, 3; the devices use 0, 2, 1.
        static constexpr uint32_t kButton[5] = {0, 2, 1, 3, 4};
        // A right click arrives as 3 and kButton[2] makes it device button 1. Numbers outside 1 to
        // 5 become 8, which the next line discards.
        uint32_t b = e.button.button >= 1 && e.button.button <= 5 ? kButton[e.button.button - 1] : 8;
        if (b < 8) INP_InjectMouseButton(b, e.type == SDL_MOUSEBUTTONDOWN);
        break;
    }
    default: break;
    }
}

bool INP_PopKeyEvent(INP_tdst_KeyEvent* event)
{
    if (s_Input.keys.empty()) return false;
    *event = s_Input.keys.front();
    s_Input.keys.pop_front();
    return true;
}

// Returns the oldest event first, as INP_PopKeyEvent does; on an empty queue *event is left
// unwritten.
bool INP_PopMouseEvent(INP_tdst_MouseEvent* event)
{
    if (s_Input.mouse.empty()) return false;
    *event = s_Input.mouse.front();
    s_Input.mouse.pop_front();
    return true;
}

// The array has 256 entries, so every uint8_t code is a valid index.
bool INP_IsKeyDown(uint8_t code) { return s_Input.keyDown[code]; }

uint32_t INP_GetMouseButtonCount() { return s_Input.mouseButtons; }

uint32_t INP_GetJoystickCount() { return static_cast<uint32_t>(s_Input.joysticks.size()); }

bool INP_GetJoystickIds(uint32_t index, uint16_t* vendor, uint16_t* product)
{
    if (index >= s_Input.joysticks.size()) return false;
    *vendor = s_Input.joysticks[index].vendor;
    *product = s_Input.joysticks[index].product;
    return true;
}

bool INP_ReadJoystick(uint32_t index, INP_tdst_JoystickState* state)
{
    if (index >= s_Input.joysticks.size()) return false;
    Joystick& j = s_Input.joysticks[index];
    // An SDL controller is polled afresh on each read, which replaces whatever state was stored. A
    // virtual one simply returns the state last injected.
    if (j.pSdl)
    {
        // SDL's getters return the values of its last update, so this must come before the read.
        SDL_JoystickUpdate();
        ReadSdlJoystick(&j);
    }
    *state = j.state;
    return true;
}

void INP_InjectKey(uint8_t code, bool down) { QueueKey(code, down); }

// Each axis gets its own event and an axis that did not move gets none: (5, 0) queues a single
// INP_MOUSE_X event.
void INP_InjectMouseMotion(int32_t dx, int32_t dy)
{
    if (dx) s_Input.mouse.push_back({INP_MOUSE_X, dx});
    if (dy) s_Input.mouse.push_back({INP_MOUSE_Y, dy});
}

void INP_InjectMouseWheel(int32_t delta) { s_Input.mouse.push_back({INP_MOUSE_WHEEL, delta}); }

// Button 1 becomes object INP_MOUSE_BUTTON0 + 1 = 4. Buttons from 8 up are dropped, since the
// range ends at 7.
void INP_InjectMouseButton(uint32_t button, bool down)
{
    if (button < 8) s_Input.mouse.push_back({INP_MOUSE_BUTTON0 + button, down ? 128 : 0});
}

void INP_InjectMouseButtonCount(uint32_t count) { s_Input.mouseButtons = count > 8 ? 8 : count; }

// The new controller goes behind those already present. Nothing removes single entries, so the
// returned index holds until INP_Shutdown or INP_InjectReset empties the list.
uint32_t INP_InjectJoystick(uint16_t vendor, uint16_t product)
{
    Joystick j;
    j.vendor = vendor;
    j.product = product;
    j.state = INP_CentredJoystickState();
    s_Input.joysticks.push_back(j);
    return static_cast<uint32_t>(s_Input.joysticks.size() - 1);
}

// An unknown index is ignored. On an SDL controller the injected state lasts only until the next
// INP_ReadJoystick.
void INP_InjectJoystickState(uint32_t index, const INP_tdst_JoystickState& state)
{
    if (index < s_Input.joysticks.size()) s_Input.joysticks[index].state = state;
}

// Works through INP_Shutdown, so controllers opened from SDL are closed and dropped along with the
// virtual ones.
void INP_InjectReset()
{
    INP_Shutdown();
    for (bool& k : s_Input.keyDown) k = false;
    s_Input.mouseButtons = 3;
}
