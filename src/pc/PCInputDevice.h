#pragma once
// The input devices of InputManagerPC: keyboard, mouse and game controllers.
// Each presents its controls as small codes with a state from 0.0 to 1.0,
// is read once per frame, can report the first control pressed (binding
// capture) and, while a menu page is shown, feeds the menus.

#include "platform/input/INPdevice.h"

#include <cstdint>

class InputManagerPC;

class PCDevice
{
public:
    virtual ~PCDevice() = default;
    /// Reads this frame; with capture set, may report one control in code.
    virtual void Update(bool capture, uint8_t* code, bool* reported) = 0;
    virtual void Reset(bool keepClickTiming) = 0;
    virtual float GetState(uint32_t code) const = 0;
    virtual uint32_t GetControlCount() const = 0;
    virtual bool GetOppositeControl(uint32_t code, uint32_t* opposite) const = 0;
};

class PCDeviceKeyboard : public PCDevice
{
public:
    explicit PCDeviceKeyboard(InputManagerPC* manager) : m_pManager(manager) {}
    bool Init();
    void Update(bool capture, uint8_t* code, bool* reported) override;
    void Reset(bool) override;
    float GetState(uint32_t code) const override { return code < 256 && (m_auc_Keys[code] & 0x80) ? 1.0f : 0.0f; }
    uint32_t GetControlCount() const override { return 256; }
    bool GetOppositeControl(uint32_t, uint32_t*) const override { return false; }
    /// Typed text for a menu edit box from a virtual-key code (key up);
    /// shift: a Shift key was down when the key was pressed or released (a
    /// letter is then a capital).
    void TextKeyUp(uint32_t virtualKey, bool shift);
    /// Text entry: the device is unacquired and typing reaches the menus
    /// through TextKeyUp; a change either way drops the buffered keys.
    void SetTextEntry(bool on);
    bool IsTextEntry() const { return m_b_TextEntry; }

private:
    void DropBufferedKeys();
    InputManagerPC* m_pManager;
    bool m_b_TextEntry = false;
    uint8_t m_auc_Keys[256] = {};
    /// Keys pressed and released within one update: they read down for that
    /// update and are released at the next.
    bool m_ab_ReleaseNext[256] = {};
};

class PCDeviceMouse : public PCDevice
{
public:
    explicit PCDeviceMouse(InputManagerPC* manager) : m_pManager(manager) {}
    bool Init();
    void Update(bool capture, uint8_t* code, bool* reported) override;
    void Reset(bool keepClickTiming) override;
    float GetState(uint32_t code) const override;
    uint32_t GetControlCount() const override { return 10; }
    bool GetOppositeControl(uint32_t code, uint32_t* opposite) const override;
    int32_t GetMotionX() const { return m_l_X; }
    int32_t GetMotionY() const { return m_l_Y; }
    uint32_t GetButtonCount() const { return INP_GetMouseButtonCount(); }
    void CenterCursor();
    int32_t GetCursorX() const { return m_l_CursorX; }
    int32_t GetCursorY() const { return m_l_CursorY; }

private:
    /// The menus move the pointer too (a page shown puts it on its focused
    /// item): a move continues from where the pointer is shown.
    void FollowShownPointer();
    void Click(uint32_t button, bool down);
    InputManagerPC* m_pManager;
    int32_t m_l_X = 0, m_l_Y = 0, m_l_Wheel = 0;
    uint8_t m_auc_Buttons[8] = {};
    float m_af_LastPress[2] = {-1.0f, -1.0f};  // -1: forgotten
    int32_t m_l_ClickMotion = 0;
    int32_t m_l_CursorX = 320, m_l_CursorY = 240;
};

class PCDeviceJoystick : public PCDevice
{
public:
    explicit PCDeviceJoystick(uint32_t index) : m_ul_Index(index) {}
    bool Init();
    void Update(bool capture, uint8_t* code, bool* reported) override;
    void Reset(bool) override;
    float GetState(uint32_t code) const override;
    uint32_t GetControlCount() const override { return 52; }
    bool GetOppositeControl(uint32_t code, uint32_t* opposite) const override;
    uint16_t GetVendorId() const { return m_uw_Vendor; }
    uint16_t GetProductId() const { return m_uw_Product; }
    void SetStickScale(float scale) { m_f_Scale = scale; }
    float GetStickScale() const { return m_f_Scale; }

private:
    bool Capture(uint8_t* code) const;
    /// The first controller drives a shown menu page: hat and stick send the
    /// arrow keys (repeating after 0.4 s, then every 0.15 s), button 0 sends
    /// the confirm key 128 and button 1 Escape.
    void DriveMenu();
    uint32_t m_ul_Index;
    uint32_t m_ul_MenuArrow = 0;    // arrow key held by hat or stick, 0 for none
    float m_f_MenuRepeatAt = 0.0f;  // elapsed seconds of the next repeat
    uint8_t m_uc_MenuButtons = 0;   // buttons 0 and 1 held (bits), kept across the menus' device resets
    INP_tdst_JoystickState m_st_State = INP_CentredJoystickState();
    INP_tdst_JoystickState m_st_Previous = INP_CentredJoystickState();
    uint16_t m_uw_Vendor = 0, m_uw_Product = 0;
    float m_f_Scale = 1.0f;
};
