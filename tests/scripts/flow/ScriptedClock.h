#pragma once
// The engine's clock (the sound's fades, the in-game menu engine's fades
// and triggers) read from a counter the test moves, for the life of the
// object.

#include <cstdint>

#include "base/core/Clock.h"

namespace flowtest
{
class ScriptedClock
{
public:
    ScriptedClock() : m_PerSecond(ixo::Clock::GetInstance()->GetTicksPerSecond())
    {
        ixo::Clock::SetSource(&kSource);
    }
    ~ScriptedClock() { ixo::Clock::SetSource(nullptr); }
    ScriptedClock(const ScriptedClock&) = delete;
    ScriptedClock& operator=(const ScriptedClock&) = delete;
    void Advance(float seconds) { s_Ticks += uint64_t(double(seconds) * double(m_PerSecond)); }

private:
    static uint64_t Read() { return s_Ticks; }
    static inline uint64_t s_Ticks = 1000;
    static constexpr ixo::ClockSource kSource = {&Read, &Read, &Read};
    uint64_t m_PerSecond;
};
}  // namespace flowtest
