// Random 52-byte messages into kit soldiers' message boxes. Each input loads
// the enemy tests' kit world (two soldiers of the soldier model, each
// running its own start-up, registration, per-frame and message tracks, a
// kit actor, the actor manager, the neighbours as word objects and a small
// navigation grid), and reads a list of messages: each picks a soldier, an
// id (hurt 1, event 2, state 7, shake 115, combat order 2048, two positions
// 9345, now and then any other word), the integers among the values the
// message track tests (the event and state numbers, the order kinds) or any
// word, a sender and a second object among the world's objects, no object,
// a stale handle (an object of an earlier input's world, or a live handle
// of another generation) or any word, and the floats (now and then a large
// value, an infinity or a NaN); every few messages a frame runs the world.
// Hurt messages (id 1) carry random attack words and strengths, posted or
// handed to the fight manager's hurt dispatch; the soldiers are armed,
// linked to a spawner (model Spawner, link closed) and take their
// combat options from the input; deaths, removals (AI event 6) and recalls
// come between the messages. A climbing creature (model VeshKomodo) on a
// column of the world takes the same messages and hurts (its spawn among
// them) and the hero's interactions of any type through the fight
// manager's dispatch. After every frame and hurt each soldier still
// there must have its order count within 0 and 5, its registered action
// count within 0 and 220, its life within 0 and its maximum (10 after a
// wait at life 0; a negative maximum from a life message bounds it below)
// and a hurt strength that is a number; the komodo, while there, a position
// that is a number, a hit count within 0 and 3 and a state of its table.
// The fatal report is an accepted end of an input; the world goes after
// each input.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <vector>

#include "FuzzScene.h"
#include "FuzzSupport.h"
#include "ai/AIhandles.h"
#include "ai/functions/AIFmessage.h"
#include "engine/OBJects/OBJgameobject.h"
#include "ai/AIpass.h"
#include "ai/AIstack.h"
#include "scripts/encounters/EncounterAliases.h"
#include "scripts/enemies/soldier/VeshManProcs.h"
#include "sdk/MATHs/MATHinit.h"
#include "enemies/climbers/KomodoScene.h"
#include "scripts/enemies/climbers/KomodoVars.h"
#include "support/EnemyWorld.h"

namespace
{
using namespace enemy::soldier;
using enemytest::EnemyWorld;

constexpr size_t kMaxMessages = 64;
constexpr int32_t kEvents[] = {213, 214, 224, 225, 236, 551, 527, 528, 550, 552, 556, 557, 558, 559};
constexpr int32_t kStates[] = {1, 2, 3, 9, 10};

/// Handles of the objects of the last input's world (0 before the first):
/// stale in this one.
uint32_t g_Stale[3] = {};
/// The soldiers of this input's world by handle: a destroyed one reads null.
uint32_t g_Soldiers[2] = {};
/// The komodo of this input's world by handle.
uint32_t g_Komodo = 0;
constexpr int32_t kSetEvent = 12;
constexpr uint32_t kSetProcedure = 0x3d17f101u;

OBJ_tdst_GameObject* SoldierAt(size_t i)
{
    return AI_ValueToObject(g_Soldiers[i]);
}

void CheckKomodo()
{
    namespace kv = enemy::komodo;
    OBJ_tdst_GameObject* k = AI_ValueToObject(g_Komodo);
    const kv::Vars v(k ? AI_InstanceOfObject(k) : nullptr);
    if (!v.Valid()) return;
    const MATH_tdst_Vector p = enemy::PosOf(k);
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) FUZZ_Fail("the komodo's position", 0);
    const int32_t hits = v.Get(kv::i_HitCount);
    if (hits < 0 || hits > 3) FUZZ_Fail("the komodo's hit count", hits);
    const int32_t state = v.Get(kv::i_State);
    if (state < kv::kSpawned || state > kv::kDead || state == 4) FUZZ_Fail("the komodo's state", state);
}

void Check(const EnemyWorld&)
{
    for (size_t i = 0; i < std::size(g_Soldiers); ++i)
    {
        OBJ_tdst_GameObject* s = SoldierAt(i);
        if (!s) continue;
        const Vars v(AI_InstanceOfObject(s));
        if (!v.Valid()) continue;
        // The life message sets life and maximum alike (a negative one
        // included); a wait at life 0 gives 10.
        const int32_t life = v.Get(i_Life), most = v.Get(i_LifeMax);
        if (life < std::min(0, most) || life > std::max(most, 10)) FUZZ_Fail("a soldier's life", life);
        if (!std::isfinite(v.Get(f_HurtStrength))) FUZZ_Fail("a soldier's hurt strength", 0);
        const int32_t orders = v.Get(i_OrderCount);
        if (orders < 0 || orders > 5) FUZZ_Fail("a soldier's order count", orders);
        const int32_t actions = v.Get(i_RegisteredActionCount);
        if (actions < 0 || actions > 220) FUZZ_Fail("a soldier's registered action count", actions);
    }
    CheckKomodo();
}

void Frame(EnemyWorld& w)
{
    w.Frame();
    Check(w);
}

uint32_t ObjectWord(FuzzReader& in, const EnemyWorld& w)
{
    OBJ_tdst_GameObject* objects[] = {w.soldiers[0], w.soldiers[1], w.world.hero, w.actors[0], w.fightManager,
                                      w.actorManagerObject, w.others.at(1)};
    const uint8_t pick = in.Byte() % 11;
    if (pick < std::size(objects)) return AI_ObjectToValue(objects[pick]);
    if (pick == 7) return 0u;
    if (pick == 8) return g_Stale[in.Byte() % std::size(g_Stale)];
    // A live handle of another generation.
    if (pick == 9) return AI_ObjectToValue(objects[in.Byte() % std::size(objects)]) + (1u << AI_Cul_HandleIndexBits);
    return uint32_t(in.Word());
}

int32_t IntWord(FuzzReader& in)
{
    const uint8_t pick = in.Byte();
    return pick < 240 ? int32_t(pick % 8) - 1 : in.Word();
}

AI_tdst_Message Message(FuzzReader& in, const EnemyWorld& w)
{
    AI_tdst_Message m{};
    const int32_t ids[] = {1, 2, 2, 2, 7, 7, 115, 2048, 2048, 9345, 110, 111};
    const uint8_t id = in.Byte() % (std::size(ids) + 1);
    m.l_Id = id < std::size(ids) ? ids[id] : in.Word();
    m.ul_Sender = ObjectWord(in, w);
    m.ul_Object2 = ObjectWord(in, w);
    m.l_Int1 = IntWord(in);
    m.l_Int2 = IntWord(in);
    const bool known = in.Byte() % 4 != 0;
    if (m.l_Id == 2 && known) m.l_Int1 = kEvents[in.Byte() % std::size(kEvents)];
    if (m.l_Id == 7 && known) m.l_Int1 = kStates[in.Byte() % std::size(kStates)];
    if (m.l_Id == 9345 && known) m.l_Int1 = 6235;
    float* floats[8] = {&m.af_Vector1[0], &m.af_Vector1[1], &m.af_Vector1[2], &m.af_Vector2[0],
                        &m.af_Vector2[1], &m.af_Vector2[2], &m.f_Float1,      &m.f_Float2};
    for (float* f : floats) *f = FUZZ_AnyFloat(in);
    return m;
}

/// A hurt message: an attack word and an extra word of any bits, a strength
/// of any kind, the sender among the world's objects.
AI_tdst_Message Hurt(FuzzReader& in, const EnemyWorld& w)
{
    AI_tdst_Message m{};
    m.l_Id = 1;
    m.ul_Sender = ObjectWord(in, w);
    m.l_Int1 = in.Word();
    m.l_Int2 = in.Word();
    const uint8_t pick = in.Byte();
    m.f_Float1 = pick == 0 ? 1000.0f : pick == 1 ? 999.9f : pick == 2 ? -FUZZ_AnyFloat(in) : FUZZ_AnyFloat(in) * 8.0f;
    return m;
}

/// One step on a soldier still there: a message, a hurt (posted or
/// dispatched), a death, a removal or a recall.
void Step(FuzzReader& in, EnemyWorld& w, OBJ_tdst_GameObject* to)
{
    const uint8_t what = in.Byte() % 16;
    if (what < 7)
    {
        AI_tdst_Message m = Message(in, w);
        AI_EvalFunc_MSGSend_C(to, &m);
    }
    else if (what < 10)
    {
        AI_tdst_Message m = Hurt(in, w);
        AI_EvalFunc_MSGSend_C(to, &m);
    }
    else if (what < 13)
    {
        const AI_tdst_Message m = Hurt(in, w);
        const int32_t result = Fight_Manager_fni_DispatchHurt(w.fightManager, to, &m);
        if (result < 0 || result > 4) FUZZ_Fail("a hurt result", result);
        Check(w);
    }
    else if (what == 13)
        VeshMan_fnv_StartDeath(to, in.Byte() % 2);
    else if (what == 14)
        AI_TriggerEvent(to, 6);
    else
        VeshMan_fnv_OnRecall(to, in.Byte() % 2 ? 7 : int32_t(0x32000000u));
}

/// One step on the komodo: a message, a hurt (posted or dispatched) or an
/// interaction of any type.
void KomodoStep(FuzzReader& in, EnemyWorld& w, OBJ_tdst_GameObject* k)
{
    const uint8_t what = in.Byte() % 8;
    if (what < 4)
    {
        AI_tdst_Message m = Message(in, w);
        AI_EvalFunc_MSGSend_C(k, &m);
    }
    else if (what < 6)
    {
        AI_tdst_Message m = Hurt(in, w);
        if (what == 4)
            AI_EvalFunc_MSGSend_C(k, &m);
        else
        {
            // Posted (1), or 0 once it no longer runs AI.
            const int32_t result = Fight_Manager_fni_DispatchHurt(w.fightManager, k, &m);
            if (result < 0 || result > 1) FUZZ_Fail("a hurt result of the komodo", result);
        }
    }
    else
    {
        int32_t taken = 0;
        Fight_Manager_fni_DispatchActionInteraction(w.fightManager, &taken, w.world.hero, k, int32_t(in.Byte() % 11) - 1);
    }
    Check(w);
}

void Messages(FuzzReader& in, EnemyWorld& w)
{
    FUZZ_StepsWithFrames(
        in, kMaxMessages,
        [&] {
            const uint8_t to = in.Byte() % 3;
            if (to == 2)
            {
                if (OBJ_tdst_GameObject* k = AI_ValueToObject(g_Komodo)) KomodoStep(in, w, k);
            }
            else if (OBJ_tdst_GameObject* s = SoldierAt(to))
                Step(in, w, s);
        },
        [&] { Frame(w); });
}

/// The soldiers' content of this input: armed and engaged, their combat
/// options and life rules from the input.
std::vector<contentkit::EnemyAssign> Content(FuzzReader& in)
{
    return {contentkit::Assign(b_WeaponsOut, 1),
            contentkit::Assign(b_Engaged, 1),
            contentkit::Assign(i_RecallKey, 7),
            contentkit::Assign(i_CombatOptions, in.Word()),
            contentkit::Assign(i_CombatOptions2, in.Word()),
            contentkit::Assign(b_UsesLife, in.Byte() % 2),
            contentkit::Assign(b_NoLifeLoss, in.Byte() % 2),
            contentkit::Assign(i_StaggerMax, int32_t(in.Byte() % 5) - 1),
            contentkit::Assign(i_RiposteMax, int32_t(in.Byte() % 5) - 1),
            contentkit::Assign(i_GuardChainMax, int32_t(in.Byte() % 5) - 1),
            contentkit::Assign(i_GuardBreakBlocks, int32_t(in.Byte() % 5)),
            contentkit::Assign(i_BlockOnHits, int32_t(in.Byte() % 8)),
            contentkit::Assign(i_ExtraLifeMax, int32_t(in.Byte() % 3) * 10),
            contentkit::Assign(b_DieForGood, in.Byte() % 2),
            contentkit::Assign(f_DesintegrateOnDeath, float(in.Byte() % 2)),
            contentkit::Assign(f_FreezeTime, float(in.Byte() % 4))};
}

/// Each soldier armed by the content event and linked to the spawner.
void Arm(EnemyWorld& w)
{
    for (OBJ_tdst_GameObject* s : w.soldiers)
    {
        AI_TriggerEvent(s, kSetEvent);
        AI_tdst_Message link{};
        link.l_Id = 2;
        link.l_Int1 = 236;
        link.ul_Object2 = AI_ObjectToValue(w.others.at(0));
        AI_EvalFunc_MSGSend_C(s, &link);
    }
}

int OneInput(const uint8_t* data, size_t size)
{
    uint32_t handles[3] = {};
    FUZZ_RunScene([&] {
        FuzzReader in(data, size);
        EnemyWorld w;
        w.soldierModel.OnEvent(kSetEvent, kSetProcedure, Content(in));
        w.AddSoldier(contentkit::SoldierModel(), {0, -3, 0});
        w.AddSoldier(contentkit::SoldierModel(), {2, -4, 0});
        w.AddActor({-2, -2, 0});
        // A spawner of no templates: its link closed, none to come.
        w.AddSpawner(contentkit::SpawnerModel(), {0, 0, -20});
        // A column at (3, 3) and the komodo on it.
        herotest::HeroWorld::RoomBox column{{3, 3, 0}, {-0.05f, -komodo_test::kBeside - 0.05f, -2, 0.05f,
                                                        -komodo_test::kBeside, 12}};
        column.lineEvents.push_back({1, 32, {0, 0, -2}, {0, 0, 12}, {1, 0, 0}});
        w.world.room.push_back(column);
        w.otherHitBodies = true;
        w.AddOther(contentkit::KomodoModel(), contentkit::kKomodoModelKey, {3, 3, 2}, 0.5f,
                   komodo_test::KomodoActions());
        w.Grid({"#######", "#.....#", "#..o..#", "#.x...#", "#.....#", "#######"}, -3.5f, -6.5f);
        w.Load();
        OBJ_tdst_GameObject* kept[3] = {w.soldiers[0], w.soldiers[1], w.actors[0]};
        for (size_t i = 0; i < 3; ++i) handles[i] = AI_ObjectToValue(kept[i]);
        for (size_t i = 0; i < 2; ++i) g_Soldiers[i] = handles[i];
        g_Komodo = AI_ObjectToValue(w.others.at(1));
        w.Start();
        Arm(w);
        Messages(in, w);
    });
    std::copy(std::begin(handles), std::end(handles), std::begin(g_Stale));
    std::fill(std::begin(g_Soldiers), std::end(g_Soldiers), 0u);
    g_Komodo = 0;
    return 0;
}
}  // namespace

FUZZ_MATH_TARGET(OneInput)
