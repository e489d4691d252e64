#pragma once
// Input scripts for the demo games (the launcher's KOO_INPUT_SCRIPT format)
// written as a player's presses, frame by frame.

#include <cstdint>
#include <sstream>
#include <string>

namespace apptest
{
/// The engine key codes of the scripts.
constexpr uint32_t kKeyEscape = 1, kKeyOne = 2, kKeyW = 17, kKeyE = 18, kKeyReturn = 28, kKeyA = 30, kKeyS = 31,
                   kKeyD = 32, kKeyK = 37,
                   kKeyLeftShift = 42, kKeySpace = 57, kKeyUp = 200, kKeyLeft = 203, kKeyRight = 205,
                   kKeyDown = 208;

/// Builds an input script: each press lasts two frames and the next starts
/// two frames after its release.
class Script
{
public:
    explicit Script(uint32_t start) : m_Frame(start) {}
    Script& Key(uint32_t code, int times = 1)
    {
        for (int i = 0; i < times; ++i) Press("key", code, "1", "0");
        return *this;
    }
    Script& Button(uint32_t button, int times = 1)
    {
        for (int i = 0; i < times; ++i) Press("button", button, "1", "0");
        return *this;
    }
    /// A stick pushed to one side for two frames (shorter than the repeat delay).
    Script& Stick(uint32_t axis, const char* value, int times = 1)
    {
        for (int i = 0; i < times; ++i) Press("axis", axis, value, "0");
        return *this;
    }
    /// "Kae1": the capital K with the left Shift held.
    Script& TypeName()
    {
        Line("key", kKeyLeftShift, "1");
        Key(kKeyK);
        Line("key", kKeyLeftShift, "0");
        m_Frame += 2;
        return Key(kKeyA).Key(kKeyE).Key(kKeyOne);
    }
    Script& Hold(uint32_t code, uint32_t frames)
    {
        Line("key", code, "1");
        m_Frame += frames;
        Line("key", code, "0");
        m_Frame += 2;
        return *this;
    }
    Script& Wait(uint32_t frames)
    {
        m_Frame += frames;
        return *this;
    }
    uint32_t Frame() const { return m_Frame; }
    std::string Text() const { return m_Text.str(); }

private:
    void Line(const char* kind, uint32_t code, const char* value)
    {
        m_Text << m_Frame << ' ' << kind << ' ' << code << ' ' << value << '\n';
    }
    void Press(const char* kind, uint32_t code, const char* down, const char* up)
    {
        Line(kind, code, down);
        m_Frame += 2;
        Line(kind, code, up);
        m_Frame += 4;
    }

    uint32_t m_Frame;
    std::ostringstream m_Text;
};

}  // namespace apptest
