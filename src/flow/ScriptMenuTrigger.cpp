// In-game menu input triggers (see ScriptMenuTrigger.h).

#include "flow/ScriptMenuTrigger.h"

#include <cmath>

#include "sdk/INOut/INOjoystick.h"

// Turns one pad input per trigger into a fire signal for the menus. Test reads the input and
// leaves its result in m_lFired and m_lRepeatReady, which HasFired combines, so Test must run
// first in a frame. Press and release keep repeat-ready at 1 and fire on the reported edge; a held
// stick stays fired and pulses repeat-ready instead.
bool ScriptMenuPressTrigger::Test()
{
    m_lRepeatReady = 1;
    m_lFired = m_lInput >= 0 && INO_IsActionJustPressed(uint32_t(m_lPad), uint32_t(m_lInput)) ? 1 : 0;
    return m_lFired != 0;
}

bool ScriptMenuReleaseTrigger::Test()
{
    m_lRepeatReady = 1;
    m_lFired = m_lInput >= 0 && INO_IsActionJustReleased(uint32_t(m_lPad), uint32_t(m_lInput)) ? 1 : 0;
    return m_lFired != 0;
}

bool ScriptMenuStickTrigger::Points(float x, float y, int32_t direction)
{
    switch (direction)
    {
    case 0: return x <= y && x >= -y;
    case 1: return x >= y && x <= -y;
    case 2: return x < y && x < -y;
    case 3: return x > y && x > -y;
    default: return false;
    }
}

bool ScriptMenuStickTrigger::Test()
{
    const bool before = m_lFired != 0;
    m_lFired = 0;
    INO_tdst_Vector v{0.0f, 0.0f, 0.0f};
    if (m_lInput >= 0) INO_GetStick(uint32_t(m_lPad), &v, uint32_t(m_lInput));
    if (std::sqrt(v.x * v.x + v.y * v.y) >= Cf_DeadZone && Points(v.x, v.y, m_lDirection)) m_lFired = 1;
    if (!m_lFired)
    {
        m_lRepeatReady = 0;
        m_lRepeating = 0;
        return false;
    }
    if (!before)
    {
        m_lRepeatReady = 1;
        m_lRepeating = 0;
        m_Watch.Restart();
        return true;
    }
    const uint64_t perMs = ixo::Clock::GetInstance()->GetTicksPerMillisecond();
    // A clock rate of 0 gives elapsed 0, so a held stick then fires just once.
    const uint64_t elapsed = perMs ? m_Watch.GetElapsed() / perMs : 0;
    const uint64_t due = m_lRepeating ? Cul_RepeatMs : Cul_FirstRepeatMs;
    m_lRepeatReady = 0;
    if (elapsed >= due)
    {
        m_lRepeatReady = 1;
        m_lRepeating = 1;
        // Restarting here rounds repeats up to whole frames: at 16 ms a frame, 50 ms becomes 64.
        m_Watch.Restart();
    }
    return m_lRepeatReady != 0;
}
