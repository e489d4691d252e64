#include "app/support/SoakScript.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace apptest
{
namespace
{
/// splitmix64: small, and the same sequence everywhere.
class Draw
{
public:
    explicit Draw(uint64_t seed) : m_State(seed) {}
    uint64_t Next()
    {
        uint64_t z = (m_State += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    /// A whole number from lo to hi, both included.
    uint32_t Between(uint32_t lo, uint32_t hi) { return lo + uint32_t(Next() % (uint64_t(hi) - lo + 1)); }
    /// True with the chance percent in a hundred.
    bool Chance(uint32_t percent) { return Between(1, 100) <= percent; }

private:
    uint64_t m_State;
};

// Engine key codes of the keyboard's default bindings: the moves (W, A, S,
// D and the arrows), then the rest (Space, right Control, C, numpad 1, E,
// Q, End, F, Delete, R, right Shift, X, left Shift, numpad decimal).
constexpr uint32_t kMoveKeys[] = {17, 30, 31, 32, 200, 203, 205, 208};
constexpr uint32_t kOtherKeys[] = {57, 157, 46, 79, 18, 16, 207, 33, 211, 19, 54, 45, 42, 83};
constexpr uint32_t kEscape = 1, kReturn = 28, kLeftShift = 42, kK = 37, kA = 30, kE = 18, kOne = 2, kUp = 200,
                   kDown = 208;

/// The script's lines, kept in frame order whatever order they are added in.
class Lines
{
public:
    void Add(uint32_t frame, const char* kind, uint32_t code, const std::string& value)
    {
        m_Lines.emplace_back(frame, m_Lines.size(), std::to_string(frame) + ' ' + kind + ' ' + std::to_string(code) +
                                                        ' ' + value + '\n');
    }
    /// A press of two frames.
    void Tap(uint32_t frame, uint32_t key)
    {
        Add(frame, "key", key, "1");
        Add(frame + 2, "key", key, "0");
    }
    std::string Text()
    {
        std::sort(m_Lines.begin(), m_Lines.end());
        std::string text;
        for (const auto& line : m_Lines) text += std::get<2>(line);
        return text;
    }

private:
    std::vector<std::tuple<uint32_t, size_t, std::string>> m_Lines;
};

/// The front end's walk: the profile "Kae1" typed and confirmed, then
/// "NewGame" on the main menu.
void WalkTheFrontEnd(Lines& lines)
{
    const uint32_t at = kSoakWalkFrom;
    lines.Add(at, "key", kLeftShift, "1");
    lines.Tap(at, kK);
    lines.Add(at + 2, "key", kLeftShift, "0");
    lines.Tap(at + 6, kA);
    lines.Tap(at + 12, kE);
    lines.Tap(at + 18, kOne);
    lines.Tap(at + 24, kReturn);
    lines.Tap(at + 40, kReturn);
}

/// The pause menu opened, its focus moved, closed again; answers the frame
/// after it. The in-game page shows a second after Escape.
uint32_t PauseMenu(Draw& draw, Lines& lines, uint32_t at)
{
    lines.Tap(at, kEscape);
    at += draw.Between(65, 100);
    for (uint32_t moves = draw.Between(0, 3); moves > 0; --moves, at += 6) lines.Tap(at, draw.Chance(50) ? kUp : kDown);
    lines.Tap(at, kEscape);
    return at + 4;
}

/// How long an input is held: short taps, holds of up to a second, long ones.
uint32_t Span(Draw& draw)
{
    const uint32_t kind = draw.Between(1, 100);
    if (kind <= 35) return draw.Between(1, 8);
    if (kind <= 75) return draw.Between(8, 60);
    return draw.Between(60, 240);
}

std::string AxisValue(Draw& draw)
{
    char text[16];
    std::snprintf(text, sizeof text, "%.3f", double(int(draw.Between(0, 2000)) - 1000) / 1000.0);
    return text;
}
}  // namespace

std::string SoakScript(uint64_t seed, uint32_t frames)
{
    Draw draw(seed);
    Lines lines;
    WalkTheFrontEnd(lines);
    // The frame each input held is released on, by kind and code.
    std::map<std::pair<std::string, uint32_t>, uint32_t> heldUntil;
    for (uint32_t at = kSoakPlayFrom; at < frames;)
    {
        if (at + 120 < frames && draw.Chance(3))
        {
            at = PauseMenu(draw, lines, at);
            continue;
        }
        const uint32_t kind = draw.Between(1, 100);
        std::string what = "key", down = "1", up = "0";
        uint32_t code = 0;
        if (kind <= 45) code = kMoveKeys[draw.Between(0, std::size(kMoveKeys) - 1)];
        else if (kind <= 65) code = kOtherKeys[draw.Between(0, std::size(kOtherKeys) - 1)];
        else if (kind <= 75) what = "mouse", code = draw.Between(0, 2);
        else if (kind <= 85) what = "button", code = draw.Between(0, 15);
        else
        {
            // The stick (axes 0 and 1) more often than the other axes.
            what = "axis", code = draw.Chance(60) ? draw.Between(0, 1) : draw.Between(2, 5);
            down = AxisValue(draw);
        }
        uint32_t& until = heldUntil[{what, code}];
        if (at > until)
        {
            until = std::min(at + Span(draw), frames);
            lines.Add(at, what.c_str(), code, down);
            lines.Add(until, what.c_str(), code, up);
        }
        at += draw.Between(0, 25);
    }
    return lines.Text();
}
}  // namespace apptest
