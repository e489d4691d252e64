#pragma once
// A kit hero world driven as the tests drive it: the hero's variables and
// action, frames as the engine runs them (the animation steps, the AI pass
// and, for a stage that collides, the collision steps), inputs pressed for
// one frame and the frames an action plays.

#include <cstdint>
#include <initializer_list>
#include <memory>

#include "ai/functions/AIFaction.h"
#include "scripts/support/HeroWorld.h"

namespace herotest
{
struct HeroStage
{
    std::unique_ptr<HeroWorld> w;
    /// Whether a frame runs the collision steps after its AI pass.
    bool collide = false;

    hero::Vars V() const { return w->Vars(); }
    int32_t Action() const { return AI_EvalFunc_ACTGetAction_C(w->hero); }
    void Frames(int n)
    {
        for (int i = 0; i < n; ++i)
        {
            w->Animate();
            w->Frame(kFrame);
            if (collide) w->Collide();
        }
    }
    /// The inputs pressed together for one frame and let go before the next.
    void Press(std::initializer_list<int32_t> inputs)
    {
        for (int32_t i : inputs) w->pad.Button(i, true);
        Frames(1);
        for (int32_t i : inputs) w->pad.Button(i, false);
    }
    void Press(int32_t input) { Press({input}); }
    /// Frames while the action plays, at most n; the frames played.
    int While(int32_t action, int n = 80)
    {
        int i = 0;
        for (; i < n && Action() == action; ++i) Frames(1);
        return i;
    }
};
}  // namespace herotest
