// Random fights in the fight tests' arena: the kit hero on a floor with the
// fight's actions, the managers, three kit fighters (each with its target
// zone) and a real soldier of the class the input picks, at places the
// input picks. The managers answer for the soldier through its own
// procedures, for the kit fighters as the input scripts them (each one's
// combat status, interaction and the hit's answer), re-scripted now and
// then, and the actor manager lists the fighters the input picks for its
// nearest and best actor. Each
// frame the input holds or lets go of inputs 1 to 5, moves the stick, and
// now and then opens or closes a hit window or carries the sword somewhere
// near the hero; at most 600 frames. After every frame the hero's position
// must be finite, its hit count within 0 and 10, and the sub-state of a
// fight state one of that state's. The fatal report is an accepted end of an
// input; the world goes after each input.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <vector>

#include "FuzzScene.h"
#include "FuzzSupport.h"
#include "ai/AIhandles.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjorient.h"
#include "ai/functions/AIFobjposition.h"
#include "hero/hero_fight_arena.h"
#include "scripts/enemies/soldier/VeshManVars.h"
#include "scripts/encounters/EncounterAliases.h"
#include "sdk/MATHs/MATHinit.h"

namespace
{
using fighttest::Arena;
constexpr int kMaxFrames = 600;

/// The fight's states and their sub-states: fighting 11xx (and 1807, 1808,
/// the ways into it from the ground), the leap over an actor 1601-1603, the
/// wall vault 2201-2204, the timed power 2301; other states are not checked.
bool SubStateOfState(int32_t state, int32_t sub)
{
    switch (state)
    {
    case 10: return sub / 100 == 11 || sub == 1807 || sub == 1808;
    case 16: return sub >= 1601 && sub <= 1603;
    case 22: return sub >= 2201 && sub <= 2204;
    case 23: return sub == 2301;
    default: return true;
    }
}

void Check(const Arena& a)
{
    MATH_tdst_Vector p;
    AI_EvalFunc_OBJGetPos_C(a.w->hero, &p);
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
        FUZZ_Fail("the hero's position is not finite", p.x);
    const hero::Vars v = a.V();
    const int32_t hits = v.Get(hero::mi_HitCount);
    if (hits < 0 || hits > 10) FUZZ_Fail("the hit count left 0 to 10", hits);
    const int32_t sub = v.Get(hero::mi_BhvSubState);
    if (!SubStateOfState(v.Get(hero::mi_BhvState), sub)) FUZZ_Fail("a fight state's sub-state outside its set", sub);
}

OBJ_tdst_GameObject* AnyFighter(FuzzReader& in, const Arena& a)
{
    const uint8_t pick = in.Byte() % 5;
    return pick < a.enemies.size() ? a.enemies[pick] : pick == 4 ? a.Soldier() : nullptr;
}

/// The real soldier's behaviour (its own answers follow: idle, weak,
/// dying, attacking, lying, ...), and the fighters the actor manager lists.
void SetFighters(FuzzReader& in, const Arena& a)
{
    constexpr int32_t kBehaviours[8] = {0, 95, 90, 140, 88, 7, 16, 130};
    const int32_t behaviour = kBehaviours[in.Byte() % 8];
    if (a.soldier) a.soldier->Plays(behaviour);
    a.Nearest(AnyFighter(in, a));
    a.Best(AnyFighter(in, a));
}

/// Within 4 m of the origin, in quarter-metre steps.
float Near(FuzzReader& in)
{
    return float(int8_t(in.Byte()) % 17) * 0.25f;
}

void Window(Arena& a, bool open, int32_t slot)
{
    AI_tdst_Message m{};
    m.ul_Sender = AI_ObjectToValue(a.w->hero);
    m.l_Id = 2;
    m.l_Int1 = open ? 213 : 214;
    m.l_Int2 = slot;
    AI_EvalFunc_MSGSend_C(a.w->hero, &m);
}

void MoveSword(FuzzReader& in, Arena& a)
{
    OBJ_tdst_GameObject* sword = a.V().Object(hero::mao_WeaponObjects[0]);
    if (!sword) return;
    const MATH_tdst_Vector at{Near(in), Near(in), std::fabs(Near(in))};
    MATH_tdst_Vector up{Near(in), Near(in), Near(in)};
    if (up.x == 0.0f && up.y == 0.0f && up.z == 0.0f) up.z = 1.0f;
    const MATH_tdst_Vector sight{-up.y, up.x, 0.0f};
    AI_EvalFunc_OBJSetPos_C(sword, &at);
    if (sight.x != 0.0f || sight.y != 0.0f) AI_EvalFunc_OBJSetSightUp_C(sword, &sight, &up);
}

void Fight(FuzzReader& in, Arena& a)
{
    SetFighters(in, a);
    for (int frame = 0; frame < kMaxFrames && in.More(); ++frame)
    {
        const uint8_t buttons = in.Byte();
        for (int32_t b = 1; b <= 5; ++b) a.w->pad.Button(b, (buttons >> (b - 1)) & 1);
        if (buttons & 0x20) a.w->pad.Stick(float(int8_t(in.Byte())) / 127.0f, float(int8_t(in.Byte())) / 127.0f);
        if (buttons & 0x40)
        {
            const uint8_t what = in.Byte();
            if (what % 4 == 0) SetFighters(in, a);
            else if (what % 4 == 1) Window(a, (what & 4) != 0, (what >> 3) % 4);
            else MoveSword(in, a);
        }
        a.Frames(1);
        Check(a);
    }
}

/// Besides the arena's own: the first combo attack opens the counter
/// window, the counter's hold and the leap's actions play once.
const std::vector<contentkit::HeroAction>& Actions()
{
    static const std::vector<contentkit::HeroAction> kit = [] {
        std::vector<contentkit::HeroAction> k{{598, 60, 1 | 32 | 128, 1024}, {591, 30, 1, 0, false}, {594, 30}};
        for (uint16_t a = 484; a <= 499; ++a) k.push_back({a, 12, 0, 0, false});
        return k;
    }();
    return kit;
}

int OneInput(const uint8_t* data, size_t size)
{
    FuzzReader in(data, size);
    return FUZZ_RunScene([&] {
        std::vector<MATH_tdst_Vector> at;
        for (int k = 0; k < 3; ++k) at.push_back({Near(in), Near(in), 0.0f});
        const int32_t soldierClass = in.Byte() % 4;
        const Arena::RealSoldier soldier{{Near(in), Near(in), 0.0f}, [soldierClass](contentkit::EnemyModel& m) {
                                             m.Set(enemy::soldier::i_SoldierClass, soldierClass);
                                         }};
        Arena a(at, {}, nullptr, Actions(), {}, {}, soldier);
        Check(a);
        Fight(in, a);
    });
}
}  // namespace

FUZZ_MATH_TARGET(OneInput)
