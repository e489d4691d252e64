// Input devices: keyboard, mouse and game controllers over platform/input.
// Codes and states follow the binding table's numbering: keyboard codes are
// the engine's key codes; the mouse has buttons 0 to 7 and the wheel up (8)
// and down (9); a controller has buttons 0 to 31, both directions of eight
// axes (32 to 47) and the four directions of its first hat (48 to 51).

#include "pc/PCInputDevice.h"

#include "pc/InputManagerPC.h"
#include "pc/PCShellHooks.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace
{
// Turns queued keyboard and mouse events and polled controller readings into states addressed by
// control code, and feeds a shown menu page through the shell's hooks, skipping hooks that are not
// set. Each device's Update takes in the new input and changes its stored state; GetState then
// answers from that state until the next Update. With capture set, Update instead looks for one
// control to report by its code, which leaves menu keys and cursor moves unsent.
bool MenuShown() { return PC_gst_ShellHooks.pfn_IsMenuPageShown && PC_gst_ShellHooks.pfn_IsMenuPageShown(); }

// Without the clock hook time stands at 0, so double-click and repeat timing see no time pass.
float Now() { return PC_gst_ShellHooks.pfn_GetElapsedSeconds ? PC_gst_ShellHooks.pfn_GetElapsedSeconds() : 0.0f; }

void MenuKey(uint32_t key, bool down)
{
    if (PC_gst_ShellHooks.pfn_MenuKeyEvent) PC_gst_ShellHooks.pfn_MenuKeyEvent(key, down);
}

// The menu key of an engine key code, 0 for none.
uint32_t MenuKeyOf(uint8_t code)
{
    switch (code)
    {
    case INP_KEY_ESCAPE: return 27;
    case INP_KEY_BACK: return 8;
    case INP_KEY_RETURN: return 13;
    case INP_KEY_SPACE: return 32;
    case INP_KEY_HOME: return 36;
    case INP_KEY_UP: return 38;
    case INP_KEY_LEFT: return 37;
    case INP_KEY_RIGHT: return 39;
    case INP_KEY_END: return 35;
    case INP_KEY_DOWN: return 40;
    case INP_KEY_DELETE: return 127;
    // Relies on the engine codes of the digits 1 to 9 being consecutive: two past INP_KEY_1 gives
    // '1' + 2 = '3'.
    default: return (code >= INP_KEY_1 && code <= INP_KEY_9) ? uint32_t('1' + code - INP_KEY_1) : 0;
    }
}

// Gives one half of an axis as 0 to 1. At scale 1 a value of -16384 reads 0.5 in the negative
// direction and, clamped from -0.5, 0 in the positive one.
float Direction(int32_t value, bool positive, float scale)
{
    float v = scale * static_cast<float>(positive ? value : -value) / 32768.0f;
    return std::min(1.0f, std::max(0.0f, v));
}

// The axis value behind an axis code pair index 0..7.
int32_t AxisValue(const INP_tdst_JoystickState& s, uint32_t axis)
{
    // Indices 0 to 5 are the axes proper; 6 and 7 are sliders 0 and 1.
    return axis < 6 ? s.al_Axes[axis] : s.al_Sliders[axis - 6];
}
}  // namespace

// ---------------------------------------------------------------- keyboard

bool PCDeviceKeyboard::Init()
{
    // Publishes the name of each key that has one under a key such as "IOD_0_30". Without the hook
    // the loop ends at once, and the device still starts with a cleared state.
    for (uint32_t code = 0; code < 256; ++code)
    {
        if (!PC_gst_ShellHooks.pfn_SetLocalValue) break;
        const char* name = INP_GetKeyName(uint8_t(code));
        if (!*name) continue;
        char key[16];
        std::snprintf(key, sizeof(key), "IOD_0_%u", code);
        PC_gst_ShellHooks.pfn_SetLocalValue("Keys", key, name);
        PC_gst_ShellHooks.pfn_SetLocalValue("KeysLong", key, name);
    }
    Reset(false);
    return true;
}

void PCDeviceKeyboard::Update(bool capture, uint8_t* code, bool* reported)
{
    *reported = false;
    if (m_b_TextEntry)
    {
        // The queue is emptied at each update during text entry, so typed keys are not replayed as
        // game input afterwards.
        DropBufferedKeys();
        return;
    }
    for (uint32_t code = 0; code < 256; ++code)
        if (m_ab_ReleaseNext[code]) m_auc_Keys[code] = 0, m_ab_ReleaseNext[code] = false;
    bool pressed[256] = {};
    INP_tdst_KeyEvent e;
    // A key that switches text entry on drops the events after it.
    for (uint32_t n = 0; n < INP_MAX_EVENTS && INP_PopKeyEvent(&e); ++n)
    {
        // A tap shorter than a frame still counts: the key reads down for
        // this update and goes up at the next.
        pressed[e.code] = pressed[e.code] || e.down;
        // Down and up in one update leave the key at 128 with its release pending; a further down
        // cancels the pending release. A key held since an earlier update has no entry in pressed,
        // so its release takes effect at once.
        m_ab_ReleaseNext[e.code] = !e.down && pressed[e.code];
        if (!m_ab_ReleaseNext[e.code]) m_auc_Keys[e.code] = e.down ? 128 : 0;
        // The page is asked for at each event, so one that opens or closes between two events
        // counts from the next event on.
        if (MenuShown() && !capture)
            if (uint32_t key = MenuKeyOf(e.code)) MenuKey(key, e.down);
        if (m_pManager->IsWalkKey(e.code))
            m_pManager->SetWalkState(e.down ? InputManagerPC::WALK_PRESSED : InputManagerPC::WALK_RELEASED);
        // Capture answers to a release, not a press. Events still queued stay there for the next
        // Update.
        if (capture && !e.down)
        {
            *code = e.code;
            *reported = true;
            return;
        }
    }
}

void PCDeviceKeyboard::Reset(bool)
{
    std::fill(std::begin(m_auc_Keys), std::end(m_auc_Keys), 0);
    std::fill(std::begin(m_ab_ReleaseNext), std::end(m_ab_ReleaseNext), false);
}

void PCDeviceKeyboard::SetTextEntry(bool on)
{
    // Setting the same mode again must not drop queued keys or clear held ones.
    if (on == m_b_TextEntry) return;
    m_b_TextEntry = on;
    // Unacquired or acquired again, the device starts from an empty buffer:
    // the keys pressed while a text was typed reached the page as characters
    // (TextKeyUp), before the device reads, and the key that ends the typing
    // acts once, on the page that had the focus.
    DropBufferedKeys();
    Reset(false);
}

void PCDeviceKeyboard::DropBufferedKeys()
{
    INP_tdst_KeyEvent e;
    while (INP_PopKeyEvent(&e)) continue;
}

// Sends a full press and release for one typed key. Without shift, letters become lower case: 'A'
// (65) gives 97. Codes with no menu key are ignored.
void PCDeviceKeyboard::TextKeyUp(uint32_t vk, bool shift)
{
    if (!m_b_TextEntry || !MenuShown()) return;
    uint32_t key = 0;
    if (vk == 8 || vk == 13 || vk == 27 || vk == 32 || (vk >= 33 && vk <= 40)) key = vk;
    else if (vk == 46) key = 127;
    else if (vk >= 'A' && vk <= 'Z')
        key = shift ? vk : vk + 32;
    else if (vk >= '0' && vk <= '9') key = vk;
    if (!key) return;
    MenuKey(key, true);
    MenuKey(key, false);
}

// ---------------------------------------------------------------- mouse

bool PCDeviceMouse::Init()
{
    CenterCursor();
    Reset(false);
    return true;
}

void PCDeviceMouse::CenterCursor()
{
    m_l_CursorX = 320;
    m_l_CursorY = 240;
}

// Starts the cursor from where the page shows its pointer, so that mouse motion continues from
// there. If the page gives no position, the device's own one is kept.
void PCDeviceMouse::FollowShownPointer()
{
    int32_t x = 0, y = 0;
    if (!PC_gst_ShellHooks.pfn_GetMenuPointer || !PC_gst_ShellHooks.pfn_GetMenuPointer(&x, &y)) return;
    m_l_CursorX = std::clamp(x, 0, 640);
    m_l_CursorY = std::clamp(y, 0, 480);
}

// The button must be 0 or 1, as Update ensures. A stored time of -1 means that no earlier press
// can pair with this one.
void PCDeviceMouse::Click(uint32_t button, bool down)
{
    uint32_t kind = PC_CLICK_UP;
    if (down)
    {
        float now = Now();
        if (m_af_LastPress[button] >= 0.0f && now - m_af_LastPress[button] <= 0.4f)
        {
            kind = PC_CLICK_DOUBLE;
            // A double click uses up the pair: presses at 1.0, 1.3 and 1.5 seconds give down,
            // double, down.
            m_af_LastPress[button] = -1.0f;
        }
        else
        {
            kind = PC_CLICK_DOWN;
            m_af_LastPress[button] = now;
        }
    }
    // Motion is counted afresh from each press and each release.
    m_l_ClickMotion = 0;
    if (PC_gst_ShellHooks.pfn_MenuClickEvent) PC_gst_ShellHooks.pfn_MenuClickEvent(button, kind);
}

void PCDeviceMouse::Update(bool capture, uint8_t* code, bool* reported)
{
    *reported = false;
    // Motion and wheel are sums for one update, while button states last until their next event.
    m_l_X = m_l_Y = m_l_Wheel = 0;
    bool menu = MenuShown();
    INP_tdst_MouseEvent e;
    for (uint32_t n = 0; n < INP_MAX_EVENTS && INP_PopMouseEvent(&e); ++n)
    {
        if (e.object <= INP_MOUSE_Y)
        {
            (e.object == INP_MOUSE_X ? m_l_X : m_l_Y) += e.data;
            m_l_ClickMotion += std::abs(e.data);
            // Distances add up without sign, so 3 right and 3 left make 6 and cancel a pending
            // double click.
            if (m_l_ClickMotion > 5) m_af_LastPress[0] = m_af_LastPress[1] = -1.0f;
            if (menu && !capture)
            {
                FollowShownPointer();
                float speed = m_pManager->GetMouseSpeed();
                int32_t& cursor = e.object == INP_MOUSE_X ? m_l_CursorX : m_l_CursorY;
                int32_t limit = e.object == INP_MOUSE_X ? 640 : 480;
                // The scaled step is cut toward zero before it is added: 5 counts at speed 1.5
                // move the cursor by 7. The limit itself is a valid position.
                cursor = std::clamp(cursor + static_cast<int32_t>(static_cast<float>(e.data) * speed), 0, limit);
                if (PC_gst_ShellHooks.pfn_MenuCursorEvent)
                    PC_gst_ShellHooks.pfn_MenuCursorEvent(m_l_CursorX, m_l_CursorY, m_auc_Buttons[0] != 0,
                                                          m_auc_Buttons[1] != 0);
            }
        }
        else if (e.object == INP_MOUSE_WHEEL)
        {
            m_l_Wheel += e.data;
            if (capture && m_l_Wheel != 0)
            {
                *code = m_l_Wheel > 0 ? 8 : 9;
                *reported = true;
                return;
            }
        }
        else
        {
            uint32_t button = e.object - INP_MOUSE_BUTTON0;
            m_auc_Buttons[button] = e.data ? 128 : 0;
            // Clicks reach a shown page during capture too, unlike cursor moves.
            if (menu && button < 2) Click(button, e.data != 0);
            // Mouse buttons are captured on the press, whereas keys are captured on the release.
            if (capture && e.data)
            {
                *code = uint8_t(button);
                *reported = true;
                return;
            }
        }
    }
}

void PCDeviceMouse::Reset(bool keepClickTiming)
{
    m_l_X = m_l_Y = m_l_Wheel = 0;
    std::fill(std::begin(m_auc_Buttons), std::end(m_auc_Buttons), 0);
    // Keeping the timing lets a double click span the reset. The cursor position is kept either
    // way.
    if (keepClickTiming) return;
    m_af_LastPress[0] = m_af_LastPress[1] = -1.0f;
    m_l_ClickMotion = 0;
}

float PCDeviceMouse::GetState(uint32_t code) const
{
    if (code < 8) return m_auc_Buttons[code] ? 1.0f : 0.0f;
    // The wheel reads as pressed only until the next Update clears the sum; equal turns up and
    // down cancel out.
    if (code == 8) return m_l_Wheel > 0 ? 1.0f : 0.0f;
    if (code == 9) return m_l_Wheel < 0 ? 1.0f : 0.0f;
    return 0.0f;
}

bool PCDeviceMouse::GetOppositeControl(uint32_t code, uint32_t* opposite) const
{
    // Only the wheel directions form a pair; for a button the output is left untouched.
    if (code != 8 && code != 9) return false;
    *opposite = code == 8 ? 9 : 8;
    return true;
}

// ---------------------------------------------------------------- joystick

bool PCDeviceJoystick::Init()
{
    if (!INP_GetJoystickIds(m_ul_Index, &m_uw_Vendor, &m_uw_Product)) return false;
    Reset(false);
    return true;
}

// Compares the last two readings and reports the first control that has just become active:
// buttons, then axes, then the hat. A control already held in the previous reading is passed over.
bool PCDeviceJoystick::Capture(uint8_t* code) const
{
    for (uint32_t b = 0; b < 32; ++b)
        if (m_st_State.auc_Buttons[b] && !m_st_Previous.auc_Buttons[b]) return *code = uint8_t(b), true;
    for (uint32_t axis = 0; axis < 8; ++axis)
    {
        int32_t before = AxisValue(m_st_Previous, axis), now = AxisValue(m_st_State, axis);
        // An axis must leave exactly 0 to count. Axis 1 then gives 32 + 2 + 1 = 35 when positive
        // and 34 when negative.
        if (before != 0 || now == 0) continue;
        *code = uint8_t(32 + 2 * axis + (now > 0 ? 1 : 0));
        return true;
    }
    // The hat must come from the centre and land on a straight direction. A diagonal is not
    // reported, nor is a turn from it to a straight one.
    if (m_st_Previous.aul_Hats[0] != INP_HAT_CENTRED) return false;
    switch (m_st_State.aul_Hats[0])
    {
    case 0: *code = 48; return true;
    case 9000: *code = 51; return true;
    case 18000: *code = 49; return true;
    case 27000: *code = 50; return true;
    default: return false;
    }
}

void PCDeviceJoystick::Update(bool capture, uint8_t* code, bool* reported)
{
    *reported = false;
    // Has to come before the read, because Capture needs the old reading to find changes.
    m_st_Previous = m_st_State;
    if (!INP_ReadJoystick(m_ul_Index, &m_st_State))
    {
        Reset(false);
        return;
    }
    // Only controller 0 drives the menu. In the remaining case the remembered arrow and buttons
    // are cleared without sending releases, so DriveMenu starts with nothing held.
    if (capture) *reported = Capture(code);
    else if (m_ul_Index == 0 && MenuShown()) DriveMenu();
    else m_ul_MenuArrow = m_uc_MenuButtons = 0;
}

void PCDeviceJoystick::DriveMenu()
{
    static constexpr struct
    {
        uint32_t hat, stick, key;
    } kArrows[] = {{48, 34, 38}, {49, 35, 40}, {50, 32, 37}, {51, 33, 39}};
    uint32_t arrow = 0;
    // The hat or the first stick can give an arrow, and the first match in table order wins: up
    // and left together send only 38.
    for (const auto& a : kArrows)
        if (GetState(a.hat) > 0.5f || GetState(a.stick) > 0.5f) arrow = arrow ? arrow : a.key;
    const float now = Now();
    // The old arrow is released before the new one is pressed. An arrow pressed at 2.0 seconds
    // first repeats at 2.4, then about every 0.15 seconds, as further presses with no release
    // between.
    if (arrow != m_ul_MenuArrow)
    {
        if (m_ul_MenuArrow) MenuKey(m_ul_MenuArrow, false);
        m_ul_MenuArrow = arrow;
        if (arrow) MenuKey(arrow, true);
        m_f_MenuRepeatAt = now + 0.4f;
    }
    else if (arrow && now >= m_f_MenuRepeatAt)
    {
        MenuKey(arrow, true);
        m_f_MenuRepeatAt = now + 0.15f;
    }
    static constexpr uint32_t kButtonKeys[2] = {128, 27};
    for (uint32_t b = 0; b < 2; ++b)
    {
        const bool down = m_st_State.auc_Buttons[b] != 0;
        // Each bit holds the state last sent for a button, so only changes send a key.
        if (down == bool(m_uc_MenuButtons & (1u << b))) continue;
        m_uc_MenuButtons = uint8_t(m_uc_MenuButtons ^ (1u << b));
        MenuKey(kButtonKeys[b], down);
    }
}

void PCDeviceJoystick::Reset(bool)
{
    // Cleared with the hats centred: a hat angle of 0 would read as "up".
    m_st_State = INP_CentredJoystickState();
    m_st_Previous = INP_CentredJoystickState();
}

float PCDeviceJoystick::GetState(uint32_t code) const
{
    const INP_tdst_JoystickState& s = m_st_State;
    if (code < 32) return s.auc_Buttons[code] ? 1.0f : 0.0f;
    if (code < 48)
    {
        uint32_t axis = (code - 32) / 2;
        // Odd codes are positive directions: 35 is axis 1, positive. The device's scale applies to
        // the first two axes only.
        return Direction(AxisValue(s, axis), (code & 1) != 0, axis < 2 ? m_f_Scale : 1.0f);
    }
    uint32_t angle = s.aul_Hats[0];
    if (code > 51 || angle == INP_HAT_CENTRED || angle >= 36000) return 0.0f;
    switch (code)
    {
    // Each direction covers 110 degrees, so neighbours overlap at the diagonals: 4500 is both up
    // and right. Up needs two tests because its range runs through 0.
    case 48: return (angle > 30500 || angle < 5500) ? 1.0f : 0.0f;
    case 49: return (angle > 12500 && angle < 23500) ? 1.0f : 0.0f;
    case 50: return (angle > 21500 && angle < 32500) ? 1.0f : 0.0f;
    default: return (angle > 3500 && angle < 14500) ? 1.0f : 0.0f;
    }
}

bool PCDeviceJoystick::GetOppositeControl(uint32_t code, uint32_t* opposite) const
{
    // Paired codes differ only in the lowest bit, so flipping it turns 34 into 35 and 48 (up) into
    // 49 (down). Buttons have no opposite.
    if (code < 32 || code > 51) return false;
    *opposite = code ^ 1;
    return true;
}
