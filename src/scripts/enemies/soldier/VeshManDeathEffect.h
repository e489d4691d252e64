#pragma once
// The death effect's glow timeline: what the glow object's type-23
// modifier 0 and the rising column take at a time since the effect started.

#include <optional>

namespace enemy::soldier
{
/// The values written at one time t (seconds since the start) with the hold
/// D: parameters 10, 0, 1 and 3 (unset: not written this frame, the last
/// written value stays) and the column's rise above its start (0..1 m).
struct DeathGlow
{
    std::optional<float> p10, p0, p1, p3;
    float rise = 0.0f;
};

/// Rise to 0.25 s, column up to 1 s, hold to D + 0.5 s, fade from D for
/// 0.5 s; where two phases overlap the later one's values win.
DeathGlow DeathGlowAt(float t, float hold);
}  // namespace enemy::soldier
