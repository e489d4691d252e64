#pragma once
// The pad of a hero world: a virtual controller on the platform input layer,
// read by the engine's input module once per frame. Tests set the first
// stick and the buttons (by the input action numbers scripts test, the bits
// of the action mask) for the coming frames; each frame injects the state
// and builds the action mask, so scripts see presses and releases exactly as
// from a player's pad. With several pads alive the input module reads the
// last one made.

#include <cstdint>

namespace herotest
{
class HeroPad
{
public:
    HeroPad();
    ~HeroPad();
    HeroPad(const HeroPad&) = delete;
    HeroPad& operator=(const HeroPad&) = delete;

    /// The first stick: x right, y up, each -1..1 (taken to the controller's
    /// axis steps).
    void Stick(float x, float y);
    /// The second stick (the controller's third and fourth axes), the same way.
    void Stick1(float x, float y);
    /// Holds (down) or lets go of the input action.
    void Button(int32_t action, bool down);
    /// Lets go of everything and centres the stick.
    void Release();
    /// Injects the state and builds this frame's action mask.
    void Update();

private:
    uint32_t m_Index = 0;
    int32_t m_X = 0, m_Y = 0, m_X1 = 0, m_Y1 = 0;
    uint32_t m_Buttons = 0;
    float (*m_Clock)() = nullptr;  ///< the shell's clock before, put back at the end
};
}  // namespace herotest
