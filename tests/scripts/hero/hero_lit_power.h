#pragma once
// The arena's hero in the timed power (state 23), its flash lit by a power
// strike, and the control message that takes the hero over.

#include <gtest/gtest.h>

#include <functional>

#include "ai/AIhandles.h"
#include "ai/functions/AIFmessage.h"
#include "hero_fight_arena.h"

namespace fighttest
{
/// The arena's hero with full gauges in the timed power (state 23) with the
/// opponent 1.5 m ahead, its flash lit by a power strike. dress: more
/// content of the world, before it loads.
struct LitPower : Arena
{
    static constexpr int32_t kFullGauges[4] = {3, 3, 6, 6};
    explicit LitPower(const std::function<void(HeroWorld&)>& dress = {})
        : Arena({Ahead(1.5f)}, {}, kFullGauges, {{527, 60, 1}, {528}, {531}, {532}}, {}, dress)
    {
        EnterCombat(enemies[0]);
        w->pad.Button(5, true);
        Frames(2);
        Press(4);
        w->pad.Button(5, false);
        Frames(20);
        EXPECT_EQ(V().Get(hero::mi_BhvState), 23) << "in the timed power";
        EXPECT_EQ(V().Get(hero::f_Flash), 0.0f);
        Press(2);
        EXPECT_EQ(V().Get(hero::f_Flash), 1.0f) << "the strike lights it";
    }
    /// A control message (7) to the hero from the ray caster.
    void Send(int32_t request, int32_t value)
    {
        AI_tdst_Message m{};
        m.ul_Sender = AI_ObjectToValue(w->caster);
        m.l_Id = 7;
        m.l_Int1 = request;
        m.l_Int2 = value;
        AI_EvalFunc_MSGSend_C(w->hero, &m);
    }
};
}  // namespace fighttest
