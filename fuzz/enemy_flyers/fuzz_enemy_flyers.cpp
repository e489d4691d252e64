// Random steps on kit flyers. Each input loads the bird tests' kit world (two
// birds of the flying model whose split template is a kit copy, a projectile,
// a kit actor, a three-node path network, a sector whose anchor is the hero
// and the time-rewind manager) and reads a list of steps, each on an object
// still there: hurt messages of any attack word, strength and value 4 from
// any sender; the owner's commands (spawn, disengage, engage, or any float)
// with or without a node; the owner's release; velocities and targets
// written zero, NaN, infinite or any; hero behaviour states (those the birds
// test and any other); the hero's special moves; kills, forgets and owner
// releases; projectile launches of the three kinds with any vectors, speeds,
// heights and flags, target messages, the hide and detach messages and
// recycles. Every few steps a frame runs the world. After every frame each
// bird and the projectile still there must have a finite position, a bird
// a hit count of 0 to 3 with every listed object live, and the split copy
// 0 to 4 time-factor steps. The fatal report is an accepted end of an
// input; the world goes after each input.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <limits>

#include "FuzzScene.h"
#include "FuzzSupport.h"
#include "ai/AIhandles.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjposition.h"
#include "enemies/birds/BirdScene.h"
#include "scripts/enemies/birds/ProjectileProcs.h"
#include "scripts/enemies/birds/ProjectileVars.h"
#include "scripts/enemies/birds/SplitCopyVars.h"
#include "scripts/enemies/birds/VeshBirdProcs.h"
#include "scripts/hero/HeroVars.h"
#include "sdk/MATHs/MATHinit.h"

namespace
{
using birdtest::BirdScene;
using V = MATH_tdst_Vector;
namespace bd = enemy::bird;
namespace pj = enemy::projectile;
namespace sc = enemy::splitcopy;

constexpr size_t kMaxSteps = 128;
/// The objects of this input's world by handle: a destroyed one reads null.
/// 0 the split template, 1 and 2 the birds, 3 the projectile.
uint32_t g_Objects[4] = {};
constexpr size_t kCopy = 0, kFirstBird = 1, kProjectile = 3;

OBJ_tdst_GameObject* ObjectAt(size_t i)
{
    return AI_ValueToObject(g_Objects[i]);
}

void CheckPosition(OBJ_tdst_GameObject* o, const char* what)
{
    V p{};
    AI_EvalFunc_OBJGetPos_C(o, &p);
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) FUZZ_Fail(what, p.x + p.y + p.z);
}

void CheckBird(OBJ_tdst_GameObject* b)
{
    CheckPosition(b, "a bird's position is not finite");
    const bd::Vars v(AI_InstanceOfObject(b));
    if (!v.Valid()) return;
    const int32_t hits = v.Get(bd::i_HitCount);
    if (hits < 0 || hits > 3) FUZZ_Fail("a bird's hit count", hits);
    for (int32_t i = 0; i < 3; ++i)
    {
        const uint32_t o = v.Get(bd::ao_HitList, i);
        if (o > 2 && !AI_ValueToObject(o)) FUZZ_Fail("a bird's hit list holds a dead object", i);
    }
}

void Check()
{
    for (size_t i = kFirstBird; i < kProjectile; ++i)
        if (OBJ_tdst_GameObject* b = ObjectAt(i)) CheckBird(b);
    if (OBJ_tdst_GameObject* p = ObjectAt(kProjectile)) CheckPosition(p, "the projectile's position is not finite");
    if (OBJ_tdst_GameObject* c = ObjectAt(kCopy))
    {
        const sc::Vars v(AI_InstanceOfObject(c));
        const int32_t steps = v.Valid() ? v.Get(sc::i_TimePulseCount) : 0;
        if (steps < 0 || steps > 4) FUZZ_Fail("the copy's step count", steps);
    }
}

/// Mostly small values in quarter steps; now and then 0, a large value, an
/// infinity or a NaN.
float AnyFloat(FuzzReader& in)
{
    const uint8_t pick = in.Byte();
    if (pick == 255) return std::numeric_limits<float>::quiet_NaN();
    if (pick == 254) return std::numeric_limits<float>::infinity();
    if (pick == 253) return -std::numeric_limits<float>::infinity();
    if (pick == 252) return 0.0f;
    if (pick >= 240) return float(pick - 240) * 1000.0f;
    return float(int8_t(in.Byte())) * 0.25f;
}

V AnyVector(FuzzReader& in)
{
    if (in.Byte() % 4 == 0) return {0, 0, 0};
    return {AnyFloat(in), AnyFloat(in), AnyFloat(in)};
}

OBJ_tdst_GameObject* AnyObject(FuzzReader& in, const BirdScene& s)
{
    OBJ_tdst_GameObject* objects[] = {ObjectAt(1),    ObjectAt(2),       ObjectAt(kCopy), ObjectAt(kProjectile),
                                      s.w.world.hero, s.w.actors.at(0),  s.Sector(),      s.w.Node(0, 0),
                                      s.w.Node(0, 2), s.w.fightManager, nullptr};
    return objects[in.Byte() % std::size(objects)];
}

uint32_t AnyRef(FuzzReader& in, const BirdScene& s)
{
    const uint8_t pick = in.Byte() % 8;
    if (pick == 0) return 1;  // the hero
    if (pick == 1) return 2;  // the companion
    return AI_ObjectToValue(AnyObject(in, s));
}

void Send(OBJ_tdst_GameObject* to, AI_tdst_Message m)
{
    if (to) AI_EvalFunc_MSGSend_C(to, &m);
}

void HurtStep(FuzzReader& in, const BirdScene& s, OBJ_tdst_GameObject* b)
{
    AI_tdst_Message m{};
    m.ul_Sender = AnyRef(in, s);
    m.f_Float1 = AnyFloat(in);
    const uint8_t kinds[] = {2, 6, 4, 1};
    const uint8_t pick = in.Byte();
    // Attack word: kind, type and direction drawn, or any word.
    m.l_Int1 = pick < 200 ? kinds[pick % 4] | ((in.Byte() % 8) << 8) | ((in.Byte() % 8) << 12) : in.Word();
    const uint8_t v4 = in.Byte();
    m.l_Int2 = v4 < 32 ? 64 : v4 < 64 ? int32_t(v4) : 0;
    m.l_Id = 1;
    Send(b, m);
}

void CommandStep(FuzzReader& in, const BirdScene& s, OBJ_tdst_GameObject* b)
{
    AI_tdst_Message m{};
    m.ul_Sender = AnyRef(in, s);
    m.ul_Object2 = AnyRef(in, s);
    const float commands[] = {4.0f, 3.0f, 1.0f};
    const uint8_t pick = in.Byte();
    m.f_Float1 = pick < 220 ? commands[pick % 3] : AnyFloat(in);
    m.l_Int1 = in.Byte() % 5 == 0 ? 527 : 550;
    m.l_Id = in.Byte() % 9 == 0 ? 7 : 2;
    Send(b, m);
}

/// State written straight into a bird's variables: its velocities, target
/// and time factor as content or a broken caller could leave them.
void WriteStep(FuzzReader& in, OBJ_tdst_GameObject* b)
{
    bd::Vars v(AI_InstanceOfObject(b));
    if (!v.Valid()) return;
    const uint8_t what = in.Byte() % 5;
    if (what == 0) v.Set(bd::v_Velocity, AnyVector(in));
    else if (what == 1) v.Set(bd::v_PrevVelocity, AnyVector(in));
    else if (what == 2) v.Set(bd::v_Target, AnyVector(in));
    else if (what == 3) v.Set(bd::f_Bank, AnyFloat(in));
    else v.Set(bd::f_TimeFactor, AnyFloat(in));
}

void HeroStep(FuzzReader& in, const BirdScene& s)
{
    hero::Vars h(AI_InstanceOfObject(s.w.world.hero));
    if (!h.Valid()) return;
    const int32_t states[] = {0, 7, 8, 9, 15, 21, 20, 1};
    const uint8_t pick = in.Byte();
    h.Set(hero::mi_BhvState, pick < 240 ? states[pick % std::size(states)] : int32_t(in.Byte()));
}

void ServiceStep(FuzzReader& in, const BirdScene& s, OBJ_tdst_GameObject* b)
{
    const uint8_t what = in.Byte() % 6;
    int32_t out = 0;
    if (what == 0) VeshBird_fni_Action_ActionInterraction(b, &out, int32_t(in.Byte() % 14) - 1);
    else if (what == 1) VeshBird_fnv_Kill(b, in.Byte() % 2);
    else if (what == 2) VeshBird_fnv_ForgetObject(b, AnyObject(in, s));
    else if (what == 3) VeshBird_fnv_NotifyOwnerRelease(b);
    else if (what == 4) VeshBird_fnv_LeaveOwner(b);
    else VeshBird_fn_CheckForWeaponCollision(b, &out);
}

void LaunchStep(FuzzReader& in, const BirdScene& s, OBJ_tdst_GameObject* p)
{
    AI_tdst_Message m{};
    m.ul_Sender = AnyRef(in, s);
    const uint8_t what = in.Byte() % 8;
    if (what == 6)
    {
        Projectile_fnv_Recycle(p);
        return;
    }
    if (what == 7)
    {
        int32_t unspent = 0;
        Projectile_fnb_IsUnspent(p, &unspent);
        return;
    }
    if (what == 0)
    {
        m.ul_Object2 = AnyRef(in, s);
        m.l_Id = 110;
        Send(p, m);
        return;
    }
    const V v1 = AnyVector(in), v2 = AnyVector(in);
    m.af_Vector1[0] = v1.x, m.af_Vector1[1] = v1.y, m.af_Vector1[2] = v1.z;
    m.af_Vector2[0] = v2.x, m.af_Vector2[1] = v2.y, m.af_Vector2[2] = v2.z;
    m.f_Float1 = AnyFloat(in);
    m.f_Float2 = in.Byte() % 3 == 0 ? -1.0f : AnyFloat(in);
    m.l_Int2 = in.Byte() % 4;
    const int32_t subs[] = {500, 501, 502, 5, 7};
    m.l_Int1 = subs[what - 1];
    m.l_Id = what >= 4 ? 7 : 2;
    Send(p, m);
}

/// One step on an object still there.
void Step(FuzzReader& in, BirdScene& s)
{
    const uint8_t what = in.Byte() % 8;
    OBJ_tdst_GameObject* b = ObjectAt(kFirstBird + in.Byte() % 2);
    if (what == 6) return HeroStep(in, s);
    if (what == 7)
    {
        if (OBJ_tdst_GameObject* p = ObjectAt(kProjectile)) LaunchStep(in, s, p);
        return;
    }
    if (!b) return;
    if (what < 2) HurtStep(in, s, b);
    else if (what == 2) CommandStep(in, s, b);
    else if (what == 3) WriteStep(in, b);
    else ServiceStep(in, s, b);
}

void Frame(FuzzReader& in, BirdScene& s)
{
    const uint8_t pick = in.Byte();
    // A frame, now and then a longer stretch (a slow's end, a body's fall).
    if (pick < 240)
        s.w.Frame();
    else
        s.w.Run(float(pick - 239) * 0.5f);
    Check();
}

void Steps(FuzzReader& in, BirdScene& s)
{
    s.w.Frame();
    Check();
    FUZZ_Steps(
        in, kMaxSteps,
        [&] {
            Step(in, s);
            if (in.Byte() % 3 == 0) Frame(in, s);
        },
        [&] {
            s.w.Frame();
            Check();
        });
}

/// A bird's content: its perch side, its speeds, whether it dissolves and
/// is managed, from the input; its split template the kit copy.
void BirdContent(FuzzReader& in, BirdScene& s, contentkit::EnemyModel& m, bool sector)
{
    m.SetKey(bd::o_SplitTemplate, s.w.OtherKey(kCopy));
    if (sector) m.SetKey(bd::o_Sector, birdtest::kSectorKey);
    m.Set(bd::i_PerchSide, int32_t(in.Byte() % 3));
    m.Set(bd::b_DissolveOnDeath, in.Byte() % 2);
    m.Set(bd::b_Managed, in.Byte() % 2);
    if (in.Byte() % 4 == 0) m.Set(bd::f_AttackSpeedMax, AnyFloat(in));
    if (in.Byte() % 4 == 0) m.Set(bd::f_BrakeDistance, AnyFloat(in));
    if (in.Byte() % 4 == 0) m.Set(bd::f_PathSpeedMin, AnyFloat(in));
    if (in.Byte() % 4 == 0) m.Set(bd::f_PathSpeedMax, AnyFloat(in));
}

int OneInput(const uint8_t* data, size_t size)
{
    FUZZ_RunScene([&] {
        FuzzReader in(data, size);
        BirdScene s;
        const bool sector = in.Byte() % 2;
        s.w.AddOther(contentkit::SplitCopyModel(), contentkit::kSplitCopyModelKey, {-6, -6, 0}, 0.5f,
                     {contentkit::EnemyAction(0, false, 60), contentkit::EnemyAction(5, false, 60)});
        s.AddBird({3, 3, 3}, [&](contentkit::EnemyModel& m) { BirdContent(in, s, m, sector); });
        s.AddBird({-3, 4, 2}, [&](contentkit::EnemyModel& m) { BirdContent(in, s, m, sector); });
        contentkit::EnemyModel p = contentkit::ProjectileModel();
        p.Set(pj::f_MaxRange, in.Byte() % 4 == 0 ? AnyFloat(in) : 100.0f);
        s.w.AddOther(p, contentkit::kProjectileModelKey, {10, 10, 1});
        s.w.AddActor({2, -2, 0});
        s.w.Network({{0, 4, 4}, {4, 4, 4}, {4, 0, 3}}, {{0, 1, 0}, {1, 2, 0}, {2, 0, 0}});
        if (sector) s.AddSector({AnyFloat(in), AnyFloat(in), AnyFloat(in)});
        s.Load();
        for (size_t i = 0; i < std::size(g_Objects); ++i) g_Objects[i] = AI_ObjectToValue(s.w.others.at(i));
        Steps(in, s);
    });
    std::fill(std::begin(g_Objects), std::end(g_Objects), 0u);
    return 0;
}
}  // namespace

FUZZ_MATH_TARGET(OneInput)
