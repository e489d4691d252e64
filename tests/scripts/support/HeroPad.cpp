#include "HeroPad.h"

#include <algorithm>
#include <cmath>

#include "pc/InputManagerPC.h"
#include "pc/PCShellHooks.h"
#include "pc/TIMframe.h"
#include "platform/input/INPdevice.h"
#include "sdk/INOut/INOjoystick.h"

namespace herotest
{
namespace
{
// The input manager's action behind each bit of the action mask.
constexpr uint32_t kBitAction[16] = {0, 1, 2, 3, 6, 7, 4, 5, 8, 9, 10, 11, 12, 13, 14, 15};
// Stick actions (left, right, up, down) and the controller's axis codes.
constexpr uint32_t kLeft = 37, kRight = 38, kUp = 39, kDown = 40;
constexpr uint8_t kXNeg = 32, kXPos = 33, kYNeg = 34, kYPos = 35;
// The second stick's actions (right, left, up, down) on the third and fourth axes.
constexpr uint32_t kRight1 = 41, kLeft1 = 42, kUp1 = 43, kDown1 = 44;
constexpr uint8_t kX1Neg = 36, kX1Pos = 37, kY1Neg = 38, kY1Pos = 39;

// The shell's real time is the game clock plus this, the same for every pad:
// the input module's latch of action 2 counts half a second of real time,
// and a real time that moved with the number of pads made before would round
// differently, so whether a press lands inside or just after the latch would
// depend on the tests that ran earlier in the process.
constexpr float kClockOffset = 1010.0f;
/// The pad the input module reads: the last one made.
const HeroPad* g_Newest = nullptr;

int32_t Axis(float v)
{
    if (!std::isfinite(v)) return 0;
    return int32_t(std::lround(std::clamp(v, -1.0f, 1.0f) * 32768.0f));
}
}  // namespace

HeroPad::HeroPad()
{
    m_Clock = PC_gst_ShellHooks.pfn_GetElapsedSeconds;
    // The shell's real time follows the game clock. The input module's start
    // below closes any latch an earlier pad left open.
    PC_gst_ShellHooks.pfn_GetElapsedSeconds = [] { return TIM_gf_Time + kClockOffset; };
    // The input module lets go of an earlier pad's devices first: starting it
    // again while it runs would shut the platform layer down and drop the
    // joystick injected below.
    INO_Close();
    INP_InjectReset();
    m_Index = INP_InjectJoystick(0x4b4f, 0x0001);
    INO_Init(nullptr);
    InputManagerPC& m = PC_gst_InputManager;
    const uint8_t joystick = PC_INPUT_JOYSTICK0 + uint8_t(m_Index);
    for (uint8_t bit = 0; bit < 16; ++bit) m.SetBinding(0, kBitAction[bit], joystick, bit);
    m.SetBinding(0, kLeft, joystick, kXNeg);
    m.SetBinding(0, kRight, joystick, kXPos);
    m.SetBinding(0, kUp, joystick, kYPos);
    m.SetBinding(0, kDown, joystick, kYNeg);
    m.SetBinding(0, kRight1, joystick, kX1Pos);
    m.SetBinding(0, kLeft1, joystick, kX1Neg);
    m.SetBinding(0, kUp1, joystick, kY1Pos);
    m.SetBinding(0, kDown1, joystick, kY1Neg);
    INO_UpdateActions();
    INO_UpdateActions();
    g_Newest = this;
}

HeroPad::~HeroPad()
{
    // An older pad, no longer read, leaves the newest one working.
    if (g_Newest == this)
    {
        INO_ResetDevices();
        INO_Close();
        INP_InjectReset();
        g_Newest = nullptr;
    }
    PC_gst_ShellHooks.pfn_GetElapsedSeconds = m_Clock;
}

void HeroPad::Stick(float x, float y)
{
    m_X = std::min(Axis(x), 32767);
    m_Y = std::min(Axis(y), 32767);
}

void HeroPad::Stick1(float x, float y)
{
    m_X1 = std::min(Axis(x), 32767);
    m_Y1 = std::min(Axis(y), 32767);
}

void HeroPad::Button(int32_t action, bool down)
{
    const uint32_t bit = 1u << (uint32_t(action) & 15u);
    m_Buttons = down ? m_Buttons | bit : m_Buttons & ~bit;
}

void HeroPad::Release()
{
    m_X = m_Y = m_X1 = m_Y1 = 0;
    m_Buttons = 0;
}

void HeroPad::Update()
{
    INP_tdst_JoystickState s = INP_CentredJoystickState();
    s.al_Axes[0] = m_X;
    s.al_Axes[1] = m_Y;
    s.al_Axes[2] = m_X1;
    s.al_Axes[3] = m_Y1;
    for (uint32_t bit = 0; bit < 16; ++bit)
        if (m_Buttons >> bit & 1) s.auc_Buttons[bit] = 128;
    INP_InjectJoystickState(m_Index, s);
    INO_UpdateActions();
}
}  // namespace herotest
