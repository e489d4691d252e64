// Input manager.
//
// The game reads numbered actions, not keys. Each of the 46 actions has three
// slots, each holding one control: a device number (0 keyboard, 1 mouse, 2 and
// above controller n - 2) and the control's code on that device; 255 marks an
// empty slot. A control is bound to at most one slot: binding it removes it
// from every other slot. Slot 2 is the pad slot, filled by default from the
// controller's layout in gamepads.dat. An action's value is the largest state
// of its bound controls; the INO_ functions turn the values into the
// per-frame action mask and the two sticks.

#include "pc/InputManagerPC.h"

#include "pc/PCShellHooks.h"
#include "sdk/ERRors/ERRlog.h"

#include <algorithm>
#include <cstring>

InputManagerPC PC_gst_InputManager;

namespace
{
// SaveData writes this number first, and LoadData falls back to the defaults for any other.
constexpr uint16_t kChunkVersion = 0x0100;

// Without the hook the region counts as a different one. In region 1, SetBinding refuses slot 2
// and the pad defaults are not applied.
bool IsRegionNA() { return PC_gst_ShellHooks.pfn_GetRegion && PC_gst_ShellHooks.pfn_GetRegion() == 1; }

struct DefaultBinding
{
    uint8_t action, slot, code;
};

// Keyboard defaults (engine key codes).
const DefaultBinding kKeyDefaults[] = {
    {0, 0, 57},  {0, 1, 157}, {1, 0, 46},  {1, 1, 79},  {3, 0, 18},  {4, 0, 16},  {4, 1, 207},
    {5, 0, 33},  {5, 1, 211}, {6, 0, 19},  {6, 1, 54},  {9, 0, 1},   {10, 0, 45}, {37, 0, 30},
    {37, 1, 203}, {38, 0, 32}, {38, 1, 205}, {39, 0, 17}, {39, 1, 200}, {40, 0, 31}, {40, 1, 208},
    {45, 0, 42}, {45, 1, 83},
};

// Pad layout byte (8..30) for each action's slot 2.
const uint8_t kPadBytes[][2] = {
    {0, 8},   {1, 9},   {2, 10},  {3, 11},  {4, 12},  {5, 13},  {6, 14},  {7, 15},  {9, 18},  {12, 19},
    {13, 20}, {14, 21}, {15, 22}, {37, 26}, {38, 24}, {39, 23}, {40, 25}, {41, 30}, {42, 28}, {43, 27},
    {44, 29},
};

// Each pair is stored once and searched in both directions.
const uint8_t kOppositeActions[][2] = {{12, 14}, {13, 15}, {37, 38}, {39, 40}, {41, 42}, {43, 44}};

// Byte position of a slot's device number; its code is the next byte. Action 3, slot 1 gives (3 *
// 3 + 1) * 2 = 20, so the device is at 20 and the code at 21.
size_t Offset(uint32_t action, uint32_t slot) { return (action * PC_INPUT_SLOT_COUNT + slot) * 2; }

PC_tdst_PadLayout ParsePadRecord(const uint8_t* r)
{
    PC_tdst_PadLayout l;
    l.uw_Vendor = PC_GetU16(r);
    l.uw_Product = PC_GetU16(r + 2);
    uint32_t bits = PC_GetU32(r + 4);
    // The float is rebuilt from its bit pattern, which avoids reading a float through an unaligned
    // byte pointer.
    std::memcpy(&l.f_StickScale, &bits, 4);
    std::memcpy(l.auc_Codes, r + 8, 23);
    return l;
}
}  // namespace

std::vector<PC_tdst_PadLayout> PC_ReadPadLayouts(const uint8_t* bytes, size_t size)
{
    std::vector<PC_tdst_PadLayout> layouts;
    // Lives outside the loop so that a short last record can inherit bytes. With 70 bytes the
    // third record has 8 of its own, which cover the ids and the scale, and its 23 codes come from
    // the second.
    uint8_t record[PC_PAD_RECORD_SIZE] = {};
    for (size_t at = 0; at < size; at += PC_PAD_RECORD_SIZE)
    {
        size_t n = std::min<size_t>(PC_PAD_RECORD_SIZE, size - at);
        std::memcpy(record, bytes + at, n);  // a short record keeps the previous bytes
        layouts.push_back(ParsePadRecord(record));
    }
    return layouts;
}

// Opens the devices and leaves the binding table empty, so SetDefaultBindings or LoadData has to
// follow before an action has a control. A keyboard or mouse that fails ends Init with false,
// while a controller that fails is just left out.
bool InputManagerPC::Init()
{
    Release();
    std::memset(m_auc_Table, PC_INPUT_NONE, sizeof(m_auc_Table));
    std::memcpy(m_auc_Backup, m_auc_Table, sizeof(m_auc_Table));
    m_f_BackupSensitivity = m_f_Sensitivity;
    std::vector<uint8_t> pads;
    // The pack is read only when there are no layouts yet, so ones given through SetPadLayouts, or
    // kept from an earlier Init, take precedence.
    if (m_PadLayouts.empty() && PC_gst_ShellHooks.pfn_OpenDataPackMember &&
        PC_gst_ShellHooks.pfn_OpenDataPackMember("gamepads.dat", &pads) && !pads.empty())
        m_PadLayouts = PC_ReadPadLayouts(pads.data(), pads.size());
    INP_Init();
    m_pKeyboard = std::make_unique<PCDeviceKeyboard>(this);
    if (!m_pKeyboard->Init())
    {
        ERR_DebugPrintf("[Error] InputManagerPC::Init() - Keyboard initialization failed\n");
        return false;
    }
    m_pMouse = std::make_unique<PCDeviceMouse>(this);
    if (!m_pMouse->Init())
    {
        ERR_DebugPrintf("[Error] InputManagerPC::Init() - Mouse initialization failed\n");
        return false;
    }
    for (uint32_t i = 0; i < INP_GetJoystickCount(); ++i)
    {
        auto joystick = std::make_unique<PCDeviceJoystick>(i);
        // Failed controllers leave no gap: a pad's device number is 2 plus its position in this
        // vector, which can differ from the index i it was opened with.
        if (joystick->Init()) m_Joysticks.push_back(std::move(joystick));
    }
    for (auto& j : m_Joysticks)
    {
        // A pad without a layout keeps the scale 1.0; otherwise the first layout with its vendor
        // and product ids decides.
        j->SetStickScale(1.0f);
        for (const PC_tdst_PadLayout& l : m_PadLayouts)
            if (l.uw_Vendor == j->GetVendorId() && l.uw_Product == j->GetProductId())
            {
                j->SetStickScale(l.f_StickScale);
                break;
            }
    }
    m_b_Initialised = true;
    return true;
}

// The device objects are destroyed before INP_Shutdown. The binding table, the sensitivity and the
// pad layouts are left as they are.
void InputManagerPC::Release()
{
    m_Joysticks.clear();
    m_pMouse.reset();
    m_pKeyboard.reset();
    if (m_b_Initialised) INP_Shutdown();
    m_b_Initialised = false;
    m_b_Capturing = false;
}

// Gives null for an empty slot and for a controller number beyond the connected pads, so callers
// can treat a binding to an absent pad as having no control.
PCDevice* InputManagerPC::Device(uint8_t device) const
{
    if (device == PC_INPUT_KEYBOARD) return m_pKeyboard.get();
    if (device == PC_INPUT_MOUSE) return m_pMouse.get();
    if (device == PC_INPUT_NONE) return nullptr;
    return GetJoystick(device - PC_INPUT_JOYSTICK0);
}

// Updates the device in either mode and returns true only when a capture is running and the device
// reported a control. The result then waits in the members until GetCapture collects it.
bool InputManagerPC::UpdateCaptureDevice(PCDevice* device, uint8_t deviceNumber)
{
    uint8_t code = 0;
    bool reported = false;
    device->Update(m_b_Capturing, &code, &reported);
    if (!m_b_Capturing || !reported) return false;
    m_uc_CapturedDevice = deviceNumber;
    m_uc_CapturedCode = code;
    m_ul_CaptureResult = PC_CAPTURE_DONE;
    if (deviceNumber == PC_INPUT_KEYBOARD)
    {
        // Three keys do not count as a new binding: Escape cancels, Backspace asks for the slot to
        // be cleared, and SysRq, the screenshot key, leaves the capture waiting.
        if (code == INP_KEY_ESCAPE) m_ul_CaptureResult = PC_CAPTURE_CANCELLED;
        else if (code == INP_KEY_BACK) m_ul_CaptureResult = PC_CAPTURE_CLEARED;
        else if (code == INP_KEY_SYSRQ) m_ul_CaptureResult = PC_CAPTURE_WAITING;
    }
    return true;
}

// Keyboard, mouse and pads are updated in that order. The first one to report a control during a
// capture ends the call, so the devices after it, the walk state and the screenshot key are not
// handled in that call.
void InputManagerPC::Update()
{
    if (!m_b_Initialised) return;
    if (UpdateCaptureDevice(m_pKeyboard.get(), PC_INPUT_KEYBOARD)) return;
    if (UpdateCaptureDevice(m_pMouse.get(), PC_INPUT_MOUSE)) return;
    for (uint32_t i = 0; i < m_Joysticks.size(); ++i)
        if (UpdateCaptureDevice(m_Joysticks[i].get(), uint8_t(PC_INPUT_JOYSTICK0 + i))) return;
    // The walk state is a one-time request that is consumed here, after the devices have been
    // updated. The scale itself persists: it stays at 0.4 until a release or a reset puts it back
    // to 1.0.
    if (m_uc_WalkState == WALK_PRESSED) m_f_MovementScale = 0.4f;
    else if (m_uc_WalkState == WALK_RELEASED) m_f_MovementScale = 1.0f;
    m_uc_WalkState = WALK_NONE;
    if (m_pKeyboard->GetState(INP_KEY_SYSRQ) > 0.0f && PC_gst_ShellHooks.pfn_SaveScreenshot)
        PC_gst_ShellHooks.pfn_SaveScreenshot();
    // Comes after the updates, so while a menu page is shown the devices are reset on each call
    // that gets this far, and the movement scale returns to 1.0.
    if (PC_gst_ShellHooks.pfn_IsMenuPageShown && PC_gst_ShellHooks.pfn_IsMenuPageShown()) ResetDevices(true);
}

void InputManagerPC::ResetDevices(bool keepClickTiming)
{
    if (!m_b_Initialised) return;
    m_f_MovementScale = 1.0f;
    m_uc_WalkState = WALK_NONE;
    m_pKeyboard->Reset(keepClickTiming);
    m_pMouse->Reset(keepClickTiming);
    for (auto& j : m_Joysticks) j->Reset(keepClickTiming);
}

// Does no range checks, so the caller has to pass a valid action and slot. Unbind must come first:
// after the writes it would also erase the new binding.
void InputManagerPC::Store(uint32_t action, uint32_t slot, uint8_t device, uint8_t code)
{
    Unbind(device, code);
    m_auc_Table[Offset(action, slot)] = device;
    m_auc_Table[Offset(action, slot) + 1] = code;
}

// Takes the slot before the action, the reverse of GetBinding. On false the table is unchanged; on
// true the control has also been taken from the slot that held it before.
bool InputManagerPC::SetBinding(uint32_t slot, uint32_t action, uint8_t device, uint8_t code)
{
    if (!m_b_Initialised || code == PC_INPUT_NONE || action >= PC_INPUT_ACTION_COUNT) return false;
    if (slot >= (IsRegionNA() ? 2u : 3u)) return false;
    PCDevice* d = Device(device);
    // The device has to be present and the code has to be one of its controls, so a binding for an
    // unplugged pad is refused.
    if (!d || code >= d->GetControlCount()) return false;
    Store(action, slot, device, code);
    return true;
}

// The device byte alone marks a slot as empty; the code byte is just set to 0.
void InputManagerPC::ClearBinding(uint32_t slot, uint32_t action)
{
    if (action >= PC_INPUT_ACTION_COUNT || slot >= PC_INPUT_SLOT_COUNT) return;
    m_auc_Table[Offset(action, slot)] = PC_INPUT_NONE;
    m_auc_Table[Offset(action, slot) + 1] = 0;
}

void InputManagerPC::Unbind(uint8_t device, uint8_t code)
{
    for (size_t i = 0; i < PC_INPUT_TABLE_SIZE; i += 2)
        if (m_auc_Table[i] == device && m_auc_Table[i + 1] == code)
        {
            m_auc_Table[i] = PC_INPUT_NONE;
            m_auc_Table[i + 1] = 0;
        }
}

// The outputs are written only when the result is true.
bool InputManagerPC::GetBinding(uint32_t action, uint32_t slot, uint8_t* device, uint8_t* code) const
{
    if (!m_b_Initialised || action >= PC_INPUT_ACTION_COUNT || slot >= PC_INPUT_SLOT_COUNT) return false;
    size_t at = Offset(action, slot);
    if (m_auc_Table[at] == PC_INPUT_NONE) return false;
    *device = m_auc_Table[at];
    *code = m_auc_Table[at + 1];
    return true;
}

bool InputManagerPC::FindBinding(uint8_t device, uint8_t code, uint32_t* action, uint32_t* slot) const
{
    // The test against PC_INPUT_NONE keeps a search for device 255 from matching empty slots. The
    // flat index splits back into its parts: 10 is action 10 / 3 = 3 and slot 10 % 3 = 1.
    for (uint32_t i = 0; i < PC_INPUT_ACTION_COUNT * PC_INPUT_SLOT_COUNT; ++i)
        if (m_auc_Table[2 * i] == device && m_auc_Table[2 * i + 1] == code && device != PC_INPUT_NONE)
        {
            *action = i / PC_INPUT_SLOT_COUNT;
            *slot = i % PC_INPUT_SLOT_COUNT;
            return true;
        }
    return false;
}

bool InputManagerPC::GetOppositeAction(uint32_t action, uint32_t* opposite)
{
    for (const auto& p : kOppositeActions)
    {
        if (p[0] == action) return *opposite = p[1], true;
        if (p[1] == action) return *opposite = p[0], true;
    }
    return false;
}

// The device itself knows which of its controls are opposites; false when it is absent or the
// control has none.
bool InputManagerPC::GetOppositeControl(uint8_t device, uint8_t code, uint8_t* opposite) const
{
    PCDevice* d = Device(device);
    uint32_t other = 0;
    if (!d || !d->GetOppositeControl(code, &other)) return false;
    *opposite = uint8_t(other);
    return true;
}

// Takes the largest state and does not add them up: slots at 0.3 and 1.0 give 1.0. The search
// starts at 0, so the result is never negative.
float InputManagerPC::GetActionValue(uint32_t action) const
{
    if (!m_b_Initialised || action >= PC_INPUT_ACTION_COUNT) return 0.0f;
    float best = 0.0f;
    for (uint32_t slot = 0; slot < PC_INPUT_SLOT_COUNT; ++slot)
    {
        size_t at = Offset(action, slot);
        if (PCDevice* d = Device(m_auc_Table[at])) best = std::max(best, d->GetState(m_auc_Table[at + 1]));
    }
    return best;
}

// Only keyboard bindings of the walk action count; one on a mouse or pad gives false.
bool InputManagerPC::GetWalkKey(uint32_t slot, uint8_t* code) const
{
    if (slot >= PC_INPUT_SLOT_COUNT) return false;
    size_t at = Offset(PC_INPUT_WALK_ACTION, slot);
    if (m_auc_Table[at] != PC_INPUT_KEYBOARD) return false;
    *code = m_auc_Table[at + 1];
    return true;
}

bool InputManagerPC::IsWalkKey(uint8_t code) const
{
    uint8_t walk = 0;
    for (uint32_t slot = 0; slot < PC_INPUT_SLOT_COUNT; ++slot)
        if (GetWalkKey(slot, &walk) && walk == code) return true;
    return false;
}

// The order of the layouts decides, not the order of the pads. The first layout that matches a
// connected pad supplies the bindings and the function ends, so at most one pad gets defaults.
void InputManagerPC::BindPadDefaults()
{
    for (const PC_tdst_PadLayout& l : m_PadLayouts)
        for (uint32_t j = 0; j < m_Joysticks.size(); ++j)
        {
            if (l.uw_Vendor != m_Joysticks[j]->GetVendorId() || l.uw_Product != m_Joysticks[j]->GetProductId()) continue;
            for (const auto& p : kPadBytes)
            {
                // The table holds byte positions within the record, and the codes begin at byte 8:
                // position 18 is auc_Codes[10].
                uint8_t code = l.auc_Codes[p[1] - 8];
                // Codes marked empty or beyond the pad's controls are skipped, since Store would
                // accept them unchecked.
                if (code == PC_INPUT_NONE || code >= m_Joysticks[j]->GetControlCount()) continue;
                Store(p[0], 2, uint8_t(PC_INPUT_JOYSTICK0 + j), code);
            }
            return;
        }
}

// Replaces the whole table and the sensitivity, then makes the result the new backup, so
// AreBindingsChanged is false afterwards. It also works without devices: a missing mouse counts as
// one with no buttons.
void InputManagerPC::SetDefaultBindings()
{
    std::memset(m_auc_Table, PC_INPUT_NONE, sizeof(m_auc_Table));
    for (const DefaultBinding& b : kKeyDefaults) Store(b.action, b.slot, PC_INPUT_KEYBOARD, b.code);
    uint32_t buttons = m_pMouse ? m_pMouse->GetButtonCount() : 0;
    if (buttons >= 1) Store(2, 0, PC_INPUT_MOUSE, 0);
    // Action 3 needs a third mouse button for its second slot; with fewer buttons it gets a keypad
    // key.
    if (buttons > 2) Store(3, 1, PC_INPUT_MOUSE, 2);
    else Store(3, 1, PC_INPUT_KEYBOARD, INP_KEY_NUMPAD0);
    if (buttons > 1) Store(7, 0, PC_INPUT_MOUSE, 1);
    if (!IsRegionNA()) BindPadDefaults();
    m_f_Sensitivity = 0.44f;
    BackupBindings();
}

void InputManagerPC::BackupBindings()
{
    std::memcpy(m_auc_Backup, m_auc_Table, sizeof(m_auc_Table));
    m_f_BackupSensitivity = m_f_Sensitivity;
}

void InputManagerPC::RestoreBindings()
{
    std::memcpy(m_auc_Table, m_auc_Backup, sizeof(m_auc_Table));
    m_f_Sensitivity = m_f_BackupSensitivity;
}

bool InputManagerPC::AreBindingsChanged() const
{
    // The sensitivity is compared exactly, so even a tiny difference counts as a change.
    return std::memcmp(m_auc_Backup, m_auc_Table, sizeof(m_auc_Table)) != 0 || m_f_BackupSensitivity != m_f_Sensitivity;
}

// Clears the previous result, so that GetCapture cannot hand out an old control.
void InputManagerPC::StartCapture()
{
    m_b_Capturing = true;
    m_uc_CapturedDevice = m_uc_CapturedCode = 0;
    m_ul_CaptureResult = PC_CAPTURE_WAITING;
}

// Meant to be polled: it returns waiting, with the outputs untouched, until Update has caught a
// control. Handing over the result ends the capture, so the next call returns 1, the same value as
// PC_CAPTURE_CANCELLED.
uint32_t InputManagerPC::GetCapture(uint8_t* device, uint8_t* code)
{
    if (!m_b_Capturing) return 1;
    if (m_ul_CaptureResult == PC_CAPTURE_WAITING) return PC_CAPTURE_WAITING;
    *device = m_uc_CapturedDevice;
    *code = m_uc_CapturedCode;
    m_b_Capturing = false;
    // Drops a walk request made during the capture, which would otherwise change the movement
    // scale at the next Update.
    m_uc_WalkState = WALK_NONE;
    return m_ul_CaptureResult;
}

void InputManagerPC::SetTextEntry(bool on)
{
    if (m_pKeyboard) m_pKeyboard->SetTextEntry(on);
}

void InputManagerPC::TextKeyUp(uint32_t virtualKey, bool shift)
{
    if (m_pKeyboard) m_pKeyboard->TextKeyUp(virtualKey, shift);
}

void InputManagerPC::CenterCursor()
{
    if (m_pMouse) m_pMouse->CenterCursor();
}

// Writes the version, the number of bound slots, one record for each of them, and the sensitivity.
// ReadBindings expects exactly this order and these widths.
void InputManagerPC::SaveData(PCChunkWriter* writer) const
{
    uint32_t count = 0;
    // Has to count the same slots the loop below writes, because the reader uses this number to
    // find where the sensitivity starts.
    for (size_t i = 0; i < PC_INPUT_TABLE_SIZE; i += 2) count += m_auc_Table[i] != PC_INPUT_NONE;
    writer->WriteU16(kChunkVersion);
    writer->WriteU32(count);
    for (uint32_t i = 0; i < PC_INPUT_ACTION_COUNT * PC_INPUT_SLOT_COUNT; ++i)
    {
        uint8_t device = m_auc_Table[2 * i];
        if (device == PC_INPUT_NONE) continue;
        const PCDeviceJoystick* j = device >= PC_INPUT_JOYSTICK0 ? GetJoystick(device - PC_INPUT_JOYSTICK0) : nullptr;
        writer->WriteU8(uint8_t(i / PC_INPUT_SLOT_COUNT));
        writer->WriteU8(uint8_t(i % PC_INPUT_SLOT_COUNT));
        // Every pad is saved as kind 2 with its vendor and product ids, because its device number
        // depends on which pads are connected. The ids are 0 for the keyboard, the mouse and a pad
        // that is absent.
        writer->WriteU8(device >= PC_INPUT_JOYSTICK0 ? 2 : device);
        writer->WriteU16(j ? j->GetVendorId() : 0);
        writer->WriteU16(j ? j->GetProductId() : 0);
        writer->WriteU8(m_auc_Table[2 * i + 1]);
    }
    writer->WriteF32(m_f_Sensitivity);
}

// Reads the bindings and the sensitivity; false on a short read or a binding
// whose action or slot is outside the table.
bool InputManagerPC::ReadBindings(PCChunkReader* reader)
{
    uint32_t count = 0;
    if (!reader->ReadU32(&count)) return false;
    for (uint32_t n = 0; n < count; ++n)
    {
        uint8_t action, slot, kind, code;
        uint16_t vendor, product;
        if (!reader->ReadU8(&action) || !reader->ReadU8(&slot) || !reader->ReadU8(&kind) || !reader->ReadU16(&vendor) ||
            !reader->ReadU16(&product) || !reader->ReadU8(&code))
            return false;
        if (action >= PC_INPUT_ACTION_COUNT || slot >= PC_INPUT_SLOT_COUNT) return false;
        if (kind < PC_INPUT_JOYSTICK0)
        {
            // The result is ignored on purpose of the format: a binding refused here is lost, but
            // the rest of the chunk is still read.
            SetBinding(slot, action, kind, code);
            continue;
        }
        // The first connected pad with the saved ids takes the binding, under its present device
        // number. Without such a pad the binding is dropped.
        for (uint32_t j = 0; j < m_Joysticks.size(); ++j)
            if (m_Joysticks[j]->GetVendorId() == vendor && m_Joysticks[j]->GetProductId() == product)
            {
                SetBinding(slot, action, uint8_t(PC_INPUT_JOYSTICK0 + j), code);
                break;
            }
    }
    float sensitivity = 0.0f;
    if (!reader->ReadF32(&sensitivity)) return false;
    // The setter limits the value to the range 0 to 1 and turns a NaN into 0.
    SetSensitivity(sensitivity);
    return true;
}

// A chunk that reads well replaces the table but not the backup. Every failure ends in
// SetDefaultBindings, which also discards bindings read before the error.
void InputManagerPC::LoadData(PCChunkReader* reader)
{
    std::memset(m_auc_Table, PC_INPUT_NONE, sizeof(m_auc_Table));
    uint16_t version = 0;
    // A failed read leaves the version at 0, so it passes this branch and is reported as an error
    // below.
    if (reader->ReadU16(&version) && version != kChunkVersion)
    {
        ERR_DebugPrintf("[Warning] InputManagerPC::LoadData() - Unknown data version %hu\n", version);
        SetDefaultBindings();
        return;
    }
    if (version != kChunkVersion || !ReadBindings(reader))
    {
        ERR_DebugPrintf("[Error] InputManagerPC::LoadData() - Unable to read the input manager information\n");
        SetDefaultBindings();
    }
}
