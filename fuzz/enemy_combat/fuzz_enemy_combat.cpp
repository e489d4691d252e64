// Random combat steps on armed kit soldiers. Each input loads the enemy
// tests' kit world (three soldiers of the soldier model at places the input
// gives, engaged against the hero, a kit actor that is their weapons'
// template, the managers and neighbours as word objects, a small grid),
// seeds the engine's draws from the input, draws the soldiers' weapons from
// the template, takes the base of their guard rates and their roll periods
// from the input, and reads a list of steps, each on a soldier still there:
// the attack statuses the fight manager answers for the hero, the actor and
// the soldiers scripted, time-factor steps pushed, set and shortened (any index, any
// duration, a factor of 0 or more, the open 100000000.0 s step among them,
// the fight's suspension scripted on and off), push requests and proximity
// weights of any vector and float (infinities and NaNs now and then), weapon
// hits on the world's objects, weapons hidden, destroyed and drawn again,
// slice beams, death effects, landing particles, screen pulses and glow
// slots stopped; every few steps a frame runs the world, and after the
// steps the world runs on to 600 frames. After every frame each soldier
// still there must keep 0 to 6 time-factor steps, a push ramp within 0 and
// 1, a guard flag of 0 or 1, a guard accumulator below 100 plus the largest
// guard rate it showed, only live objects or 0 in its weapon slots, no actor
// twice in its hit list, a position and a sight that are numbers, a life
// within 0 and its maximum, and a behaviour state and class of the
// behaviour table (or of its death). The fatal report is an accepted end of
// an input; the world goes after each input.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <vector>

#include "FuzzScene.h"
#include "FuzzSupport.h"
#include "ai/AIhandles.h"
#include "ai/AIpass.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFobjcreate.h"
#include "platform/crt/CRTrand.h"
#include "scripts/enemies/soldier/VeshManProcs.h"
#include "scripts/encounters/managers/FightManagerProcs.h"
#include "scripts/encounters/EncounterAliases.h"
#include "sdk/MATHs/MATHinit.h"
#include "support/EnemyWorld.h"

namespace
{
using namespace enemy::soldier;
using enemytest::EnemyWorld;

constexpr size_t kMaxSteps = 96;
constexpr int kFrames = 600;
constexpr size_t kSoldiers = 3;
constexpr int32_t kSetEvent = 12;
constexpr uint32_t kSetProcedure = 0x3d17f101u;

/// The soldiers of this input's world by handle: a destroyed one reads null.
uint32_t g_Soldiers[kSoldiers] = {};
/// The largest guard rate each soldier showed at a check.
float g_MostRate[kSoldiers] = {};
/// Frames run for this input.
int g_Frames = 0;

OBJ_tdst_GameObject* SoldierAt(size_t i)
{
    return AI_ValueToObject(g_Soldiers[i]);
}

/// The behaviour states and classes of the behaviour table, with the death's
/// 64 and the start's 0.
void CheckBehaviour(const Vars& v)
{
    static const int32_t kStates[] = {0,  5,  10, 11, 12, 13,  14,  15,  33,  34,  35,  50,  64,  70,  80, 90,
                                      120, 128, 131, 150, 151, 154, 155, 157, 158, 159, 160};
    static const int32_t kClasses[] = {0, 1, 2, 4, 16, 32, 64, 128, 256, 512, 2048, 4096, 8192};
    const int32_t state = v.Get(i_BehaviorId), cls = v.Get(i_BehaviorClass);
    if (std::find(std::begin(kStates), std::end(kStates), state) == std::end(kStates))
        FUZZ_Fail("a behaviour state", state);
    if (std::find(std::begin(kClasses), std::end(kClasses), cls) == std::end(kClasses))
        FUZZ_Fail("a behaviour class", cls);
}

void CheckSoldier(const Vars& v, float& mostRate)
{
    mostRate = std::max(mostRate, v.Get(f_BlockBonus));
    const float rate = mostRate;
    const int32_t steps = v.Get(i_TimePulseCount);
    if (steps < 0 || steps > 6) FUZZ_Fail("a soldier's time-factor step count", steps);
    const float ramp = v.Get(f_PushRamp);
    if (!(ramp >= 0.0f && ramp <= 1.0f)) FUZZ_Fail("a soldier's push ramp", ramp);
    const int32_t guard = v.Get(b_GuardReady);
    if (guard != 0 && guard != 1) FUZZ_Fail("a soldier's guard flag", guard);
    const float kept = v.Get(f_BlockAccumulator);
    if (std::isfinite(rate) && rate >= 0.0f && kept >= 100.0f + rate) FUZZ_Fail("a soldier's guard accumulator", kept);
    for (int32_t i = 0; i < 3; ++i)
    {
        const uint32_t weapon = v.Get(a_WeaponObjects, i);
        if (weapon != 0 && !AI_ValueToObject(weapon)) FUZZ_Fail("a soldier's weapon slot holds a dead object", i);
    }
    for (int32_t i = 0; i < int32_t(a_HitList.count); ++i)
        for (int32_t j = i + 1; j < int32_t(a_HitList.count); ++j)
            if (v.Get(a_HitList, i) != 0 && v.Get(a_HitList, i) == v.Get(a_HitList, j))
                FUZZ_Fail("an actor twice in a hit list", i);
    const MATH_tdst_Vector pos = v.Get(v_Pos), sight = v.Get(v_Sight);
    for (float f : {pos.x, pos.y, pos.z, sight.x, sight.y, sight.z})
        if (!std::isfinite(f)) FUZZ_Fail("a soldier's position or sight", f);
    const int32_t life = v.Get(i_Life);
    if (life < 0 || life > std::max(v.Get(i_LifeMax), 10)) FUZZ_Fail("a soldier's life", life);
    CheckBehaviour(v);
}

void Check()
{
    for (size_t i = 0; i < std::size(g_Soldiers); ++i)
    {
        OBJ_tdst_GameObject* s = SoldierAt(i);
        if (!s) continue;
        const Vars v(AI_InstanceOfObject(s));
        if (v.Valid()) CheckSoldier(v, g_MostRate[i]);
    }
}

/// Mostly small values in quarter steps; now and then the open step's
/// duration, a large value, an infinity or a NaN.
float AnyFloat(FuzzReader& in)
{
    const uint8_t pick = in.Byte();
    if (pick == 255) return std::numeric_limits<float>::quiet_NaN();
    if (pick == 254) return std::numeric_limits<float>::infinity();
    if (pick == 253) return -std::numeric_limits<float>::infinity();
    if (pick == 252) return 100000000.0f;
    if (pick >= 240) return float(pick - 240) * 1000.0f;
    return float(int8_t(in.Byte())) * 0.25f;
}

/// A time factor: the steps' callers give factors of 0 or more (the
/// soldier's time never runs backwards); an infinity or a NaN now and then.
float AnyFactor(FuzzReader& in)
{
    return std::fabs(AnyFloat(in));
}

MATH_tdst_Vector AnyVector(FuzzReader& in)
{
    return {AnyFloat(in), AnyFloat(in), AnyFloat(in)};
}

OBJ_tdst_GameObject* AnyObject(FuzzReader& in, const EnemyWorld& w)
{
    OBJ_tdst_GameObject* objects[] = {w.soldiers[0], w.soldiers[1], w.soldiers[2], w.world.hero,
                                      w.actors[0],   w.fightManager, nullptr};
    return objects[in.Byte() % std::size(objects)];
}

void TimeStep(FuzzReader& in, EnemyWorld& w, OBJ_tdst_GameObject* s)
{
    const uint8_t what = in.Byte() % 5;
    if (what == 0) VeshMan_fnv_PushTimePulse(s, AnyFloat(in), AnyFactor(in));
    else if (what == 1) VeshMan_fnv_SetTimePulse(s, int32_t(in.Byte() % 9) - 1, AnyFloat(in), AnyFactor(in));
    else if (what == 2) VeshMan_fnv_ShortenTimePulse(s, int32_t(in.Byte() % 9) - 1, AnyFloat(in));
    else if (what == 3) Fight_Manager_fnv_SetPowerActive(w.fightManager, in.Byte() % 2);
    else
    {
        float left = 0.0f;
        VeshMan_fnf_GetTimePulseRemaining(s, &left);
    }
}

void WeaponStep(FuzzReader& in, EnemyWorld& w, OBJ_tdst_GameObject* s)
{
    const uint8_t what = in.Byte() % 5;
    if (what == 0) VeshMan_fnv_ProcessWeaponHit(s, AnyObject(in, w));
    else if (what == 1) VeshMan_fnv_HideWeapons(s, in.Byte() % 2);
    else if (what == 2) VeshMan_fnv_DrawWeapons(s);
    else if (what == 3) VeshMan_fnv_WeaponsOffAtDeath(s);
    else
    {
        int32_t hurt = 0;
        VeshMan_fnb_BodyCollisionHurt(s, &hurt, s);
    }
}

void EffectStep(FuzzReader& in, OBJ_tdst_GameObject* s)
{
    const uint8_t what = in.Byte() % 6;
    if (what == 0) VeshMan_fnv_PlaceSliceBeam(s, int32_t(in.Byte() % 7));
    else if (what == 1) VeshMan_fnv_StartDeathEffects(s);
    else if (what == 2) VeshMan_fnv_EmitLandingParticles(s, AnyFloat(in), AnyFloat(in));
    else if (what == 3) VeshMan_fnv_StartScreenPulse(s);
    else if (what == 4) VeshMan_fnv_AddHitParticles(s, int32_t(in.Byte()));
    else VeshMan_fnv_StopGlowSlots(s);
}

/// The soldier starts the behaviour of an action its kit may or may not
/// hold: the attack status the fight manager answers for it (read by the
/// others' clash, guard and idle rules) is its own.
void StatusStep(FuzzReader& in, OBJ_tdst_GameObject* s)
{
    const int32_t ids[] = {0, 23, 88, 92, 140, 141, 143};
    const uint8_t pick = in.Byte();
    const int32_t id = pick < 240 ? ids[pick % std::size(ids)] : int32_t(in.Byte());
    int32_t entry = -1, out = 0;
    VeshMan_fni_GetRegisteredAction(s, &entry, id);
    VeshMan_fni_ChangeBehavior(s, &out, entry);
}

/// One step on a soldier still there.
void Step(FuzzReader& in, EnemyWorld& w, OBJ_tdst_GameObject* s)
{
    const uint8_t what = in.Byte() % 7;
    if (what < 2) TimeStep(in, w, s);
    else if (what == 2)
    {
        const MATH_tdst_Vector dir = AnyVector(in);
        VeshMan_fnv_RequestPush(s, &dir, AnyFloat(in), AnyFloat(in));
    }
    else if (what == 3)
    {
        const MATH_tdst_Vector at = AnyVector(in);
        VeshMan_fnv_SetProximityWeight(s, &at);
    }
    else if (what == 4) WeaponStep(in, w, s);
    else if (what == 5) StatusStep(in, s);
    else EffectStep(in, s);
}

void Frame(EnemyWorld& w)
{
    w.Frame();
    ++g_Frames;
    Check();
}

void Steps(FuzzReader& in, EnemyWorld& w)
{
    FUZZ_StepsWithFrames(
        in, kMaxSteps,
        [&] {
            if (OBJ_tdst_GameObject* s = SoldierAt(in.Byte() % kSoldiers)) Step(in, w, s);
        },
        [&] { Frame(w); });
    while (g_Frames < kFrames) Frame(w);
}

/// A place on the grid's free cells (x -2.5 to 2.5, y -5.5 to -2.5).
MATH_tdst_Vector AnyPlace(FuzzReader& in)
{
    return {float(in.Byte() % 11) * 0.5f - 2.5f, float(in.Byte() % 7) * 0.5f - 5.5f, 0.0f};
}

/// A soldier's content: its weapons of channels 0 and 2 from the kit actor,
/// glow slots (without a head bone in the kit), effects on, the base of its
/// guard rate and its roll period from the input.
contentkit::EnemyModel Content(FuzzReader& in, const EnemyWorld& w)
{
    contentkit::EnemyModel m = contentkit::SoldierModel();
    m.SetKey(a_WeaponTemplates, 0, w.ActorKey(0));
    m.SetKey(a_WeaponTemplates, 2, w.ActorKey(0));
    m.Set(b_HasGlowSlots, 1);
    m.Set(b_WeaponEffects, 1);
    m.Set(b_ScreenPulse, 1);
    const float bases[] = {0.0f, 25.0f, 50.0f, 100.0f};
    const uint8_t pick = in.Byte() % 5;
    m.Set(f_BlockBase, pick < 4 ? bases[pick] : AnyFloat(in));
    m.Set(f_GuardRollPeriod, AnyFloat(in));
    return m;
}

int OneInput(const uint8_t* data, size_t size)
{
    FUZZ_RunScene([&] {
        FuzzReader in(data, size);
        CRT_srand(uint32_t(in.Byte()) | uint32_t(in.Byte()) << 8);
        EnemyWorld w;
        w.soldierModel.OnEvent(kSetEvent, kSetProcedure, {contentkit::Assign(b_Engaged, 1)});
        w.AddActor({-2, -2, 0});
        for (size_t i = 0; i < kSoldiers; ++i) w.AddSoldier(Content(in, w), AnyPlace(in));
        w.Grid({"#######", "#.....#", "#.....#", "#.....#", "#.....#", "#######"}, -3.5f, -6.5f);
        w.Load();
        for (size_t i = 0; i < kSoldiers; ++i) g_Soldiers[i] = AI_ObjectToValue(w.soldiers[i]);
        w.Start();
        for (OBJ_tdst_GameObject* s : w.soldiers)
        {
            AI_TriggerEvent(s, kSetEvent);
            VeshMan_fnv_SetTarget(s, w.world.hero);
            VeshMan_fnv_DrawWeapons(s);
        }
        Steps(in, w);
    });
    std::fill(std::begin(g_Soldiers), std::end(g_Soldiers), 0u);
    std::fill(std::begin(g_MostRate), std::end(g_MostRate), 0.0f);
    g_Frames = 0;
    return 0;
}
}  // namespace

FUZZ_MATH_TARGET(OneInput)
