#pragma once
// The input manager: devices, the binding table of 46 actions x 3 slots,
// binding capture for the controls menus, the pad layouts of gamepads.dat and
// the input chunk of the profile file. The INO_ functions (sdk/INOut) build
// the per-frame action mask on it. Main thread only.

#include "pc/PCChunk.h"
#include "pc/PCInputDevice.h"

#include <cstdint>
#include <memory>
#include <vector>

enum : uint32_t
{
    PC_INPUT_ACTION_COUNT = 46,
    PC_INPUT_SLOT_COUNT = 3,
    PC_INPUT_TABLE_SIZE = PC_INPUT_ACTION_COUNT * PC_INPUT_SLOT_COUNT * 2,
    PC_INPUT_KEYBOARD = 0,
    PC_INPUT_MOUSE = 1,
    PC_INPUT_JOYSTICK0 = 2,
    PC_INPUT_NONE = 255,
    PC_INPUT_WALK_ACTION = 45,
    PC_PAD_RECORD_SIZE = 31,
    PC_ERROR_INPUT_INIT = 1000,
    // Capture results.
    PC_CAPTURE_WAITING = 0,
    PC_CAPTURE_CANCELLED = 1,
    PC_CAPTURE_CLEARED = 2,
    PC_CAPTURE_DONE = 3,
};

/// A record of gamepads.dat.
struct PC_tdst_PadLayout
{
    uint16_t uw_Vendor;
    uint16_t uw_Product;
    float f_StickScale;
    uint8_t auc_Codes[23];  // bytes 8 to 30 of the record
};

/// Reads gamepads.dat: as many 31-byte records as cover the bytes; a short
/// last record takes its missing bytes from the record before it (from zero
/// bytes when it is the only one).
std::vector<PC_tdst_PadLayout> PC_ReadPadLayouts(const uint8_t* bytes, size_t size);

class InputManagerPC
{
public:
    InputManagerPC() = default;
    ~InputManagerPC() { Release(); }

    bool Init();
    void Release();
    void Update();
    void ResetDevices(bool keepClickTiming);
    void SetDefaultBindings();
    bool IsInitialised() const { return m_b_Initialised; }

    bool GetBinding(uint32_t action, uint32_t slot, uint8_t* device, uint8_t* code) const;
    bool FindBinding(uint8_t device, uint8_t code, uint32_t* action, uint32_t* slot) const;
    bool SetBinding(uint32_t slot, uint32_t action, uint8_t device, uint8_t code);
    void ClearBinding(uint32_t slot, uint32_t action);
    void Unbind(uint8_t device, uint8_t code);
    static bool GetOppositeAction(uint32_t action, uint32_t* opposite);
    bool GetOppositeControl(uint8_t device, uint8_t code, uint8_t* opposite) const;
    float GetActionValue(uint32_t action) const;
    bool GetWalkKey(uint32_t slot, uint8_t* code) const;

    void BackupBindings();
    void RestoreBindings();
    bool AreBindingsChanged() const;
    float GetSensitivity() const { return m_f_Sensitivity; }
    void SetSensitivity(float value) { m_f_Sensitivity = !(value >= 0.0f) ? 0.0f : value > 1.0f ? 1.0f : value; }
    float GetMouseSpeed() const { return m_f_Sensitivity + 1.0f; }
    float GetMovementScale() const { return m_f_MovementScale; }
    void StartCapture();
    /// PC_CAPTURE_* result; true-ish (1) when not capturing.
    uint32_t GetCapture(uint8_t* device, uint8_t* code);
    void SetTextEntry(bool on);
    bool IsTextEntry() const { return m_pKeyboard && m_pKeyboard->IsTextEntry(); }
    /// A key-up message of the window (see PCDeviceKeyboard::TextKeyUp).
    void TextKeyUp(uint32_t virtualKey, bool shift);
    void CenterCursor();

    void SaveData(PCChunkWriter* writer) const;
    void LoadData(PCChunkReader* reader);

    // For the devices and the INO_ functions.
    enum WalkState : uint8_t { WALK_NONE, WALK_PRESSED, WALK_RELEASED };
    void SetWalkState(WalkState state) { m_uc_WalkState = state; }
    bool IsWalkKey(uint8_t code) const;
    PCDeviceMouse* GetMouse() const { return m_pMouse.get(); }
    PCDeviceKeyboard* GetKeyboard() const { return m_pKeyboard.get(); }
    uint32_t GetJoystickCount() const { return static_cast<uint32_t>(m_Joysticks.size()); }
    PCDeviceJoystick* GetJoystick(uint32_t i) const { return i < m_Joysticks.size() ? m_Joysticks[i].get() : nullptr; }
    bool IsCapturing() const { return m_b_Capturing; }
    /// Pad layouts are read from the front-end pack at Init when empty.
    void SetPadLayouts(std::vector<PC_tdst_PadLayout> layouts) { m_PadLayouts = std::move(layouts); }

private:
    PCDevice* Device(uint8_t device) const;
    void Store(uint32_t action, uint32_t slot, uint8_t device, uint8_t code);
    void BindPadDefaults();
    bool UpdateCaptureDevice(PCDevice* device, uint8_t deviceNumber);
    bool ReadBindings(PCChunkReader* reader);

    bool m_b_Initialised = false;
    float m_f_Sensitivity = 0.44f;
    float m_f_MovementScale = 1.0f;
    std::unique_ptr<PCDeviceKeyboard> m_pKeyboard;
    std::unique_ptr<PCDeviceMouse> m_pMouse;
    std::vector<std::unique_ptr<PCDeviceJoystick>> m_Joysticks;
    uint8_t m_auc_Table[PC_INPUT_TABLE_SIZE];
    uint8_t m_auc_Backup[PC_INPUT_TABLE_SIZE];
    float m_f_BackupSensitivity = 0.44f;
    std::vector<PC_tdst_PadLayout> m_PadLayouts;
    bool m_b_Capturing = false;
    uint8_t m_uc_CapturedDevice = 0;
    uint8_t m_uc_CapturedCode = 0;
    uint32_t m_ul_CaptureResult = 0;
    WalkState m_uc_WalkState = WALK_NONE;
};

/// The one instance, constructed before the entry runs.
extern InputManagerPC PC_gst_InputManager;
