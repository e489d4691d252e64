// Random combat steps on armed kit soldiers. Each input loads the enemy
// tests' kit world (two soldiers of the soldier model engaged against the
// hero, a kit actor that is their weapons' template, the managers and
// neighbours as word objects, a small grid), draws the soldiers' weapons
// from the template, takes the base of their guard rates and their roll
// periods from the input, and reads a list of steps, each on a soldier still
// there: time-factor steps pushed, set and shortened (any index, any
// duration, a factor of 0 or more, the open 100000000.0 s step among them,
// the fight's suspension scripted on and off), push requests and proximity
// weights of any vector and float (infinities and NaNs now and then), weapon
// hits on the world's objects, weapons hidden, destroyed and drawn again,
// slice beams, death effects, landing particles, screen pulses and glow
// slots stopped; every few steps a frame runs the world. After every frame
// each soldier still there must keep 0 to 6 time-factor steps, a push ramp
// within 0 and 1, a guard flag of 0 or 1, a guard accumulator below 100 plus
// the largest guard rate it showed, and only live objects or 0 in its weapon
// slots. The fatal report is an accepted end of an input; the world goes
// after each input.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <vector>

#include "FuzzSupport.h"
#include "ai/AIhandles.h"
#include "ai/AIpass.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFobjcreate.h"
#include "ai/functions/AIFtime.h"
#include "scripts/enemies/soldier/VeshManProcs.h"
#include "scripts/pending/SCRpending.h"
#include "sdk/MATHs/MATHinit.h"
#include "support/EnemyWorld.h"

namespace
{
using namespace enemy::soldier;
using enemytest::EnemyWorld;
namespace pending = scr::pending;

constexpr size_t kMaxSteps = 96;
constexpr int32_t kSetEvent = 12;
constexpr uint32_t kSetProcedure = 0x3d17f101u;

/// The soldiers of this input's world by handle: a destroyed one reads null.
uint32_t g_Soldiers[2] = {};
/// The largest guard rate each soldier showed at a check.
float g_MostRate[2] = {};

OBJ_tdst_GameObject* SoldierAt(size_t i)
{
    return AI_ValueToObject(g_Soldiers[i]);
}

void Fail(const char* what, double value)
{
    std::fprintf(stderr, "==FUZZ== %s (%g)\n", what, value);
    std::abort();
}

void CheckSoldier(const Vars& v, float& mostRate)
{
    mostRate = std::max(mostRate, v.Get(f_BlockBonus));
    const float rate = mostRate;
    const int32_t steps = v.Get(i_TimePulseCount);
    if (steps < 0 || steps > 6) Fail("a soldier's time-factor step count", steps);
    const float ramp = v.Get(f_PushRamp);
    if (!(ramp >= 0.0f && ramp <= 1.0f)) Fail("a soldier's push ramp", ramp);
    const int32_t guard = v.Get(b_GuardReady);
    if (guard != 0 && guard != 1) Fail("a soldier's guard flag", guard);
    const float kept = v.Get(f_BlockAccumulator);
    if (std::isfinite(rate) && rate >= 0.0f && kept >= 100.0f + rate) Fail("a soldier's guard accumulator", kept);
    for (int32_t i = 0; i < 3; ++i)
    {
        const uint32_t weapon = v.Get(a_WeaponObjects, i);
        if (weapon != 0 && !AI_ValueToObject(weapon)) Fail("a soldier's weapon slot holds a dead object", i);
    }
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
    OBJ_tdst_GameObject* objects[] = {w.soldiers[0], w.soldiers[1], w.world.hero, w.actors[0], w.fightManager,
                                      nullptr};
    return objects[in.Byte() % std::size(objects)];
}

void TimeStep(FuzzReader& in, OBJ_tdst_GameObject* s)
{
    const uint8_t what = in.Byte() % 5;
    if (what == 0) VeshMan_fnv_PushTimePulse(s, AnyFloat(in), AnyFactor(in));
    else if (what == 1) VeshMan_fnv_SetTimePulse(s, int32_t(in.Byte() % 9) - 1, AnyFloat(in), AnyFactor(in));
    else if (what == 2) VeshMan_fnv_ShortenTimePulse(s, int32_t(in.Byte() % 9) - 1, AnyFloat(in));
    else if (what == 3) pending::Script("Fight_Manager_fnb_IsFightSuspended", in.Byte() % 2);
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

/// One step on a soldier still there.
void Step(FuzzReader& in, EnemyWorld& w, OBJ_tdst_GameObject* s)
{
    const uint8_t what = in.Byte() % 6;
    if (what < 2) TimeStep(in, s);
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
    else EffectStep(in, s);
}

void Steps(FuzzReader& in, EnemyWorld& w)
{
    w.Frame();
    Check();
    for (size_t n = 0; n < kMaxSteps && in.More(); ++n)
    {
        if (OBJ_tdst_GameObject* s = SoldierAt(in.Byte() % 2)) Step(in, w, s);
        if (in.Byte() % 3 == 0)
        {
            w.Frame();
            Check();
        }
    }
    w.Frame();
    Check();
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
    try
    {
        FuzzReader in(data, size);
        EnemyWorld w;
        w.soldierModel.OnEvent(kSetEvent, kSetProcedure, {contentkit::Assign(b_Engaged, 1)});
        w.AddActor({-2, -2, 0});
        w.AddSoldier(Content(in, w), {0, -3, 0});
        w.AddSoldier(Content(in, w), {2, -4, 0});
        w.Grid({"#######", "#.....#", "#.....#", "#.....#", "#.....#", "#######"}, -3.5f, -6.5f);
        w.Load();
        for (size_t i = 0; i < 2; ++i) g_Soldiers[i] = AI_ObjectToValue(w.soldiers[i]);
        w.Start();
        for (OBJ_tdst_GameObject* s : w.soldiers)
        {
            AI_TriggerEvent(s, kSetEvent);
            VeshMan_fnv_SetTarget(s, w.world.hero);
            VeshMan_fnv_DrawWeapons(s);
        }
        Steps(in, w);
    }
    catch (const FuzzFatalReport&)
    {
    }
    std::fill(std::begin(g_Soldiers), std::end(g_Soldiers), 0u);
    std::fill(std::begin(g_MostRate), std::end(g_MostRate), 0.0f);
    AI_EvalFunc_TIMESetScale_C(1.0f);
    scr::pending::Clear();
    return 0;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FUZZ_Init();
    MATH_Init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return FUZZ_RunChecked(data, size, OneInput);
}
