// Random statuses and hits on the villain's fight. Each input loads the
// enemy tests' kit world with the copies' combat manager (its hero binding
// and per-frame track, a refresh period from the input), a copy template
// (not fighting; listed with the manager or not, as the input says), three
// fighting copies at places the input gives around the hero, each naming the
// manager, the villain (his message and effect tracks, the template his
// copies' template, kit actors his second speaker, defeat receiver and
// spawn point) and a grid with walls the input picks. Then a list of steps:
// hurts of any kind, direction and strength into the copies (directly or
// through the fight manager's dispatch) and into the villain, interactions
// of any id, behaviour changes of the copies (their statuses follow their
// behaviour's track), messages from the manager, from the copy itself and
// from outside, the copies' own procedures (target, master, index, path,
// cell marks), the villain's commands, cinematics, notices and effects, the
// manager's drone list and placement asked with any object and index, the
// fight's suspension and the hero moved; a frame one step in three, then
// the world runs on to 300 frames. After every step and frame the
// manager's drone count lies within 0 and 5, its listed drones are live
// objects, the entries past the count are empty, a listed
// drone's stored position and sight move with it when the list changes
// between frames, and its spot is a number; every copy still there keeps a
// life within 0 and its start life, a behaviour of its table, a waypoint
// index of -1 or within its path and a place and sight that are numbers;
// the villain keeps a phase within 0 and 8 (8 once his ending is over), a
// copy count within 0 and 3 and a copy that is none or live. The fatal
// report is an accepted end of
// an input; the world goes after each input.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "FuzzScene.h"
#include "FuzzSupport.h"
#include "ai/AIcompiled.h"
#include "ai/AIhandles.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjposition.h"
#include "contentkit/EnemyWriter.h"
#include "scripts/encounters/managers/FightManagerProcs.h"
#include "scripts/encounters/managers/MorcadCombatManagerProcs.h"
#include "scripts/enemies/EnemyCommon.h"
#include "scripts/enemies/bosscopy/CombatManagerVars.h"
#include "scripts/enemies/bosscopy/MorcadBossCommon.h"
#include "scripts/enemies/bosscopy/MorcadBossProcs.h"
#include "scripts/enemies/bosscopy/MorcadBossVars.h"
#include "scripts/enemies/villain/MorcadCommon.h"
#include "scripts/enemies/villain/MorcadProcs.h"
#include "scripts/enemies/villain/MorcadVars.h"
#include "scripts/encounters/EncounterAliases.h"
#include "scripts/enemies/bosscopy/BossScene.h"
#include "sdk/MATHs/MATHinit.h"
#include "support/EnemyWorld.h"

namespace
{
namespace copy = enemy::bosscopy;
namespace drones = enemy::bosscopy::manager;
namespace villain = enemy::villain;
using enemytest::EnemyWorld;
using V = MATH_tdst_Vector;

constexpr size_t kMaxSteps = 96;
constexpr int kFrames = 300;
constexpr size_t kCopies = 3;
/// The manager's hero binding (event 4) and its per-frame track.
constexpr uint32_t kSetHero = 0x7000047cu, kUpdate = 0x7000137eu;
/// Other objects of the world: the manager, the template, the three copies, the villain.
constexpr size_t kManager = 0, kTemplate = 1, kFirstCopy = 2, kVillain = 5;
/// The behaviours of the copy's table (0 the start).
constexpr int32_t kBehaviours[] = {0, 1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 16, 18};

/// The objects of this input's world by handle: one destroyed reads null.
struct Handles
{
    uint32_t manager = 0, villain = 0;
    uint32_t copies[kCopies + 1] = {};  // the fighting copies, then the template
};
Handles g_Objects;
/// The drone list's entries at the last check (drone, stored position and
/// sight); cleared by a frame (the manager's track reads them anew).
struct Entry
{
    uint32_t drone;
    V pos, sight;
};
std::vector<Entry> g_Stored;

/// The k-th entry of the drone in the list (null when it has fewer).
const Entry* Occurrence(const std::vector<Entry>& list, uint32_t drone, size_t k)
{
    for (const Entry& e : list)
        if (e.drone == drone && k-- == 0) return &e;
    return nullptr;
}
int g_Frames = 0;

bool Finite(const V& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool Zero(const V& v)
{
    return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f;
}

bool Same(const V& a, const V& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

void CheckManager()
{
    OBJ_tdst_GameObject* m = AI_ValueToObject(g_Objects.manager);
    if (!m) return;
    const drones::Vars v(AI_InstanceOfObject(m));
    if (!v.Valid()) return;
    const int32_t count = v.Get(drones::i_DroneCount);
    if (count < 0 || count > drones::kMaxDrones) FUZZ_Fail("the drone count", count);
    std::vector<Entry> stored;
    for (int32_t i = 0; i < drones::kMaxDrones; ++i)
    {
        const uint32_t ref = v.Get(drones::ao_Drones, i);
        const V pos = v.Get(drones::av_DronePositions, i), sight = v.Get(drones::av_DroneSights, i);
        if (i >= count)
        {
            if (ref != 0) FUZZ_Fail("a drone entry past the count", i);
            if (!Zero(pos) || !Zero(sight)) FUZZ_Fail("a drone position or sight past the count", i);
            continue;
        }
        if (!AI2C_RefToObject(ref)) FUZZ_Fail("a listed drone that is gone", i);
        if (!Finite(v.Get(drones::av_DroneSpots, i))) FUZZ_Fail("a drone's spot", i);
        // A drone listed again (its start run twice) has an entry for each listing.
        const size_t k =
            size_t(std::count_if(stored.begin(), stored.end(), [&](const Entry& e) { return e.drone == ref; }));
        const Entry* before = Occurrence(g_Stored, ref, k);
        if (before && (!Same(before->pos, pos) || !Same(before->sight, sight)))
            FUZZ_Fail("a drone's position or sight out of step with it", i);
        stored.push_back({ref, pos, sight});
    }
    g_Stored = stored;
}

void CheckCopy(OBJ_tdst_GameObject* o)
{
    const copy::Vars v(AI_InstanceOfObject(o));
    if (!v.Valid()) return;
    const int32_t life = v.Get(copy::i_Life);
    if (life < 0 || life > std::max(v.Get(copy::i_StartLife), 0)) FUZZ_Fail("a copy's life", life);
    const int32_t behaviour = v.Get(copy::i_Behavior);
    if (std::find(std::begin(kBehaviours), std::end(kBehaviours), behaviour) == std::end(kBehaviours))
        FUZZ_Fail("a copy's behaviour", behaviour);
    const int32_t waypoint = v.Get(copy::i_WaypointIndex);
    if (waypoint < -1 || waypoint >= copy::kPathLength) FUZZ_Fail("a copy's waypoint index", waypoint);
    if (!Finite(v.Get(copy::v_Pos)) || !Finite(v.Get(copy::v_Sight))) FUZZ_Fail("a copy's place or sight", 0);
    if (!Finite(enemy::PosOf(o))) FUZZ_Fail("a copy's object position", 0);
}

void CheckVillain()
{
    OBJ_tdst_GameObject* o = AI_ValueToObject(g_Objects.villain);
    if (!o) return;
    const villain::Vars v(AI_InstanceOfObject(o));
    if (!v.Valid()) return;
    const int32_t phase = v.Get(villain::i_Phase), copies = v.Get(villain::i_CopyCount);
    if (phase < 0 || phase > 8) FUZZ_Fail("the villain's phase", phase);
    if (copies < 0 || copies > 3) FUZZ_Fail("the villain's copy count", copies);
    const uint32_t shown = v.Get(villain::o_Copy);
    if (shown != 0 && !AI2C_RefToObject(shown)) FUZZ_Fail("the villain's copy is gone", 0);
}

/// The live copies: the fighting ones, the template and those the villain
/// called up (as the manager or the villain lists them).
std::vector<OBJ_tdst_GameObject*> Copies()
{
    std::vector<OBJ_tdst_GameObject*> all;
    auto add = [&](OBJ_tdst_GameObject* o) {
        if (o && copy::IsCopy(o) && std::find(all.begin(), all.end(), o) == all.end()) all.push_back(o);
    };
    for (uint32_t h : g_Objects.copies) add(AI_ValueToObject(h));
    if (OBJ_tdst_GameObject* m = AI_ValueToObject(g_Objects.manager))
    {
        const drones::Vars v(AI_InstanceOfObject(m));
        for (int32_t i = 0; v.Valid() && i < drones::kMaxDrones; ++i)
            add(AI2C_RefToObject(v.Get(drones::ao_Drones, i)));
    }
    if (OBJ_tdst_GameObject* o = AI_ValueToObject(g_Objects.villain))
    {
        const villain::Vars v(AI_InstanceOfObject(o));
        if (v.Valid()) add(AI2C_RefToObject(v.Get(villain::o_Copy)));
    }
    return all;
}

void Check()
{
    CheckManager();
    for (OBJ_tdst_GameObject* c : Copies()) CheckCopy(c);
    CheckVillain();
}

void Frame(EnemyWorld& w)
{
    w.Frame();
    ++g_Frames;
    g_Stored.clear();
    Check();
}

/// A blow's strength: its givers give 0 or more.
float AnyStrength(FuzzReader& in)
{
    return std::fabs(FUZZ_AnyFloat(in));
}

/// A copy of the fight: one of the three, the template, one the villain
/// called up, or null.
OBJ_tdst_GameObject* AnyCopy(FuzzReader& in)
{
    const std::vector<OBJ_tdst_GameObject*> all = Copies();
    const uint8_t pick = in.Byte();
    return pick % 8 == 7 || all.empty() ? nullptr : all[pick % all.size()];
}

/// Any object of the fight, null among them.
OBJ_tdst_GameObject* AnyObject(FuzzReader& in, const EnemyWorld& w)
{
    switch (in.Byte() % 6)
    {
    case 0: return w.world.hero;
    case 1: return AI_ValueToObject(g_Objects.villain);
    case 2: return AI_ValueToObject(g_Objects.manager);
    case 3: return w.actors.at(in.Byte() % w.actors.size());
    case 4: return nullptr;
    default: return AnyCopy(in);
    }
}

AI_tdst_Message Hurt(FuzzReader& in, const EnemyWorld& w)
{
    AI_tdst_Message m{};
    m.ul_Sender = AI_ObjectToValue(AnyObject(in, w));
    m.l_Id = enemy::msg::kHurt;
    const uint8_t kind = in.Byte();
    m.l_Int1 = (kind < 160 ? 4 : kind % 16) | int32_t(in.Byte() % 8) << 12;
    m.l_Int2 = in.Byte() % 4 == 0 ? 64 : 0;
    m.f_Float1 = AnyStrength(in);
    return m;
}

int32_t AnyInteraction(FuzzReader& in)
{
    const uint8_t pick = in.Byte();
    return pick < 240 ? int32_t(pick % 13) : in.Word();
}

void HurtStep(FuzzReader& in, EnemyWorld& w)
{
    OBJ_tdst_GameObject* target = in.Byte() % 4 == 0 ? AI_ValueToObject(g_Objects.villain) : AnyCopy(in);
    const AI_tdst_Message m = Hurt(in, w);
    int32_t out = 0;
    switch (in.Byte() % 3)
    {
    case 0: Fight_Manager_fni_DispatchHurt(w.fightManager, target, &m); return;
    case 1: Morcad_Boss_fni_ProcessHurtMessage(target, &out, &m); return;
    default: Morcad_fni_ProcessHurtMessage(target, &out, &m); return;
    }
}

void InteractionStep(FuzzReader& in, EnemyWorld& w)
{
    OBJ_tdst_GameObject* target = in.Byte() % 4 == 0 ? AI_ValueToObject(g_Objects.villain) : AnyCopy(in);
    const int32_t id = AnyInteraction(in);
    int32_t out = 0;
    if (in.Byte() % 2) Fight_Manager_fni_DispatchActionInteraction(w.fightManager, w.world.hero, target, id);
    else Morcad_Boss_fni_Action_ActionInterraction(target, &out, id);
    Morcad_Boss_fni_GetCombatStatus(target, &out);
    Morcad_fni_GetCombatStatus(target, &out);
}

/// A behaviour of the copy's table started as its decisions start one.
void BehaviourStep(FuzzReader& in)
{
    OBJ_tdst_GameObject* c = AnyCopy(in);
    const int32_t code = kBehaviours[in.Byte() % std::size(kBehaviours)];
    copy::Vars v(c ? AI_InstanceOfObject(c) : nullptr);
    if (c && copy::IsCopy(c) && v.Valid()) copy::ChangeBehavior(c, v, code);
}

/// A message into a copy's box: from its manager, from itself (its own
/// codes) or from outside (start, events).
void CopyMessage(FuzzReader& in, const EnemyWorld& w)
{
    OBJ_tdst_GameObject* c = AnyCopy(in);
    if (!c) return;
    static const int32_t kSelfIds[] = {copy::self::kNavFail, copy::self::kReplan, copy::self::kDone,
                                       copy::self::kNoSight, copy::self::kGuard,  copy::self::kClash,
                                       copy::self::kHold,    copy::self::kContent, copy::self::kGo};
    static const int32_t kSubs[] = {copy::self::kSubFar,     copy::self::kSubBlocked, copy::self::kSubDone,
                                    copy::self::kSubNoSight, copy::self::kSubClash,   copy::self::kSubNoPlace,
                                    copy::self::kSubStill,   copy::self::kSubStill2,  copy::self::kSubClose,
                                    copy::self::kSubNavFail, enemy::msg::kWeaponOn,   enemy::msg::kWeaponOff,
                                    200,                     201};
    AI_tdst_Message m{};
    const uint8_t from = in.Byte() % 3;
    m.ul_Sender = from == 0 ? g_Objects.manager : from == 1 ? AI_ObjectToValue(c) : AI_ObjectToValue(AnyObject(in, w));
    const uint8_t id = in.Byte();
    m.l_Id = id < 120 ? kSelfIds[id % std::size(kSelfIds)]
             : id < 200 ? (id % 2 ? enemy::msg::kEvent : enemy::msg::kStart)
                        : int32_t(in.Word());
    const uint8_t sub = in.Byte();
    m.l_Int1 = sub < 240 ? kSubs[sub % std::size(kSubs)] : in.Word();
    AI_EvalFunc_MSGSend_C(c, &m);
}

void CopyProcedure(FuzzReader& in, const EnemyWorld& w)
{
    OBJ_tdst_GameObject* c = AnyCopy(in);
    int32_t out = 0;
    V point{};
    switch (in.Byte() % 10)
    {
    case 0: Morcad_Boss_fnv_ResetTarget(c); return;
    case 1: Morcad_Boss_fnv_AllowDecision(c); return;
    case 2: Morcad_Boss_fnv_RestartStep(c); return;
    case 3:
        Morcad_Boss_fnv_SetMaster(c, in.Byte() % 2 ? AI_ValueToObject(g_Objects.villain) : AnyObject(in, w));
        return;
    case 4: Morcad_Boss_fnv_SetCopyIndex(c, in.Byte() % 2 ? int32_t(in.Byte() % 5) - 1 : in.Word()); return;
    case 5: Morcad_Boss_fnv_ClearPath(c); return;
    case 6:
        Morcad_Boss_fnv_UnmarkOwnCell(c);
        Morcad_Boss_fnv_MarkOwnCell(c);
        return;
    case 7:
        point = {FUZZ_AnyFloat(in), FUZZ_AnyFloat(in), 0.0f};
        Morcad_Boss_fni_PlanPath(c, &out, point);
        return;
    case 8: Morcad_Boss_fnv_GetDestination(c, &point, int32_t(in.Byte() % 6)); return;
    default: Morcad_Boss_fnb_DecideAttack(c, &out); return;
    }
}

void VillainStep(FuzzReader& in, const EnemyWorld& w)
{
    OBJ_tdst_GameObject* v = AI_ValueToObject(g_Objects.villain);
    const uint8_t what = in.Byte() % 14;
    if (what < 4)
    {
        // His box: commands (a copy called up or shown, an effect), cinematics, others.
        static const int32_t kIds[] = {2, 2, 7, 1, 3};
        AI_tdst_Message m{};
        m.ul_Sender = AI_ObjectToValue(AnyObject(in, w));
        m.l_Id = kIds[in.Byte() % std::size(kIds)];
        m.l_Int1 = in.Byte() % 4 == 0 ? int32_t(in.Byte()) : m.l_Id == 7 ? 2 + in.Byte() % 2 : 1;
        m.l_Int2 = int32_t(in.Byte() % 8);
        AI_EvalFunc_MSGSend_C(v, &m);
        return;
    }
    OBJ_tdst_GameObject* c = AnyCopy(in);
    switch (what)
    {
    case 4: Morcad_fnv_NotifyAttack(v, c); return;
    case 5: Morcad_fnv_NotifyStrike(v, c); return;
    case 6: Morcad_fnv_NotifyClash(v, c); return;
    case 7: Morcad_fnv_NotifyCopyHurt(v, c); return;
    case 8: Morcad_fnv_OnWeaponHit(v, c); return;
    case 9: Morcad_fnv_OnCopyDeath(v, c); return;
    case 10: Morcad_fnv_SetVulnerable(v, in.Byte() % 2); return;
    case 11: Morcad_fnv_SetActive(v, in.Byte() % 2); return;
    case 12: Morcad_fnv_ResetMaterials(v); return;
    default: Morcad_fnv_StartFxShield(v); return;
    }
}

void ManagerStep(FuzzReader& in, const EnemyWorld& w)
{
    OBJ_tdst_GameObject* m = in.Byte() % 8 == 0 ? AnyObject(in, w) : AI_ValueToObject(g_Objects.manager);
    OBJ_tdst_GameObject* drone = in.Byte() % 4 == 0 ? AnyObject(in, w) : AnyCopy(in);
    int32_t out = 0;
    V spot{};
    switch (in.Byte() % 6)
    {
    case 0:
        // Drones register themselves: never null.
        if (drone) Morcad_Combat_Manager_fnv_RegisterDrone(m, drone);
        return;
    case 1: Morcad_Combat_Manager_fnv_UnregisterDrone(m, drone); return;
    case 2: Morcad_Combat_Manager_fni_Find_Drone_Index(m, &out, drone); return;
    case 3: Morcad_Combat_Manager_fnv_GetDronePosition(m, &spot, drone); return;
    case 4: Morcad_Combat_Manager_fnv_ComputeSlots(m, &spot, int32_t(in.Byte() % 9) - 2, drone); return;
    default: Morcad_Combat_Manager_fnv_PlaceDrones(m, &spot, int32_t(in.Byte() % 9) - 2); return;
    }
}

void Step(FuzzReader& in, EnemyWorld& w)
{
    switch (in.Byte() % 10)
    {
    case 0:
    case 1: HurtStep(in, w); return;
    case 2: InteractionStep(in, w); return;
    case 3: BehaviourStep(in); return;
    case 4: CopyMessage(in, w); return;
    case 5: CopyProcedure(in, w); return;
    case 6: VillainStep(in, w); return;
    case 7: ManagerStep(in, w); return;
    case 8: Fight_Manager_fnv_SetPowerActive(w.fightManager, in.Byte() % 2); return;
    default:
    {
        const V at{float(int8_t(in.Byte()) % 5), float(int8_t(in.Byte()) % 5), 0.0f};
        AI_EvalFunc_OBJSetPos_C(w.world.hero, &at);
        return;
    }
    }
}

/// A copy's place around the hero at the origin: 2 to 5 m away.
V AnyPlace(FuzzReader& in)
{
    const float a = float(in.Byte()) * 0.0246f, r = 2.0f + float(in.Byte() % 4);
    return {r * std::cos(a), r * std::sin(a), 0.0f};
}

/// A 14 m room of the grid about the origin with up to three walls of four
/// cells the input places.
std::vector<std::string> Grid(FuzzReader& in)
{
    std::vector<std::string> rows(14, std::string(14, '.'));
    for (int wall = in.Byte() % 4; wall > 0; --wall)
    {
        const size_t x = in.Byte() % 10, y = in.Byte() % 14;
        for (size_t k = 0; k < 4; ++k) rows[y][x + k] = '#';
    }
    return rows;
}

/// The villain's actions: his idle loops, the others end after 10 frames.
std::vector<contentkit::EnemyAction> VillainActions()
{
    std::vector<contentkit::EnemyAction> a{{3, true}};
    for (uint16_t n = 36; n <= 96; ++n) a.emplace_back(n, false, uint16_t(10));
    return a;
}

void Build(FuzzReader& in, EnemyWorld& w)
{
    for (float x : {6.0f, 7.0f, 3.0f}) w.AddActor({x, -6, 0});
    contentkit::EnemyModel manager = contentkit::CombatManagerModel();
    manager.eventProcs = {0, 0, 0, 0, kSetHero};
    manager.initTracks[0] = kUpdate;
    manager.functionKeys.push_back(kSetHero);
    manager.functionKeys.push_back(kUpdate);
    manager.Set(drones::f_RefreshPeriod, in.Byte() % 4 == 0 ? FUZZ_AnyFloat(in) : 1.0f);
    w.AddOther(manager, contentkit::kCombatManagerModelKey, {20, 20, 0});
    // The template: not fighting; its copies name the manager as it does.
    contentkit::EnemyModel templ = contentkit::BossCopyModel();
    templ.Set(copy::b_StartActive, 0);
    if (in.Byte() % 2) templ.SetKey(copy::o_CombatManager, w.OtherKey(kManager));
    w.AddOther(templ, contentkit::kBossCopyModelKey, {20, -20, 0}, 0.5f, bosstest::CopyActions());
    for (size_t i = 0; i < kCopies; ++i)
    {
        contentkit::EnemyModel c = contentkit::BossCopyModel();
        c.SetKey(copy::o_CombatManager, w.OtherKey(kManager));
        if (in.Byte() % 4 == 0) c.Set(copy::i_StartLife, 1 + int32_t(in.Byte() % 80));
        w.otherBodies = true;
        w.AddOther(c, contentkit::kBossCopyModelKey, AnyPlace(in), 0.5f, bosstest::CopyActions());
        w.otherBodies = false;
    }
    contentkit::EnemyModel m = contentkit::VillainModel();
    m.initTracks[0] = villain::track::kMessages;
    m.initTracks[2] = villain::track::kEffects;
    m.SetKey(villain::o_Hero, enemytest::kHeroKey);
    m.SetKey(villain::o_Speaker, w.ActorKey(0));
    m.SetKey(villain::o_DefeatReceiver, w.ActorKey(1));
    m.SetKey(villain::o_CopySpawnPoint, w.ActorKey(2));
    m.SetKey(villain::o_CopyTemplate, w.OtherKey(kTemplate));
    w.AddOther(m, contentkit::kVillainModelKey, {-6, 6, 0}, 0.5f, VillainActions());
    w.Grid(Grid(in), -7, -7);
    w.Load();
    g_Objects.manager = AI_ObjectToValue(w.others.at(kManager));
    g_Objects.villain = AI_ObjectToValue(w.others.at(kVillain));
    for (size_t i = 0; i < kCopies; ++i) g_Objects.copies[i] = AI_ObjectToValue(w.others.at(kFirstCopy + i));
    g_Objects.copies[kCopies] = AI_ObjectToValue(w.others.at(kTemplate));
}

int OneInput(const uint8_t* data, size_t size)
{
    FUZZ_RunScene([&] {
        FuzzReader in(data, size);
        EnemyWorld w;
        Build(in, w);
        FUZZ_NoteReadDone();
        FUZZ_StepsWithFrames(
            in, kMaxSteps,
            [&] {
                Step(in, w);
                Check();
            },
            [&] { Frame(w); });
        while (g_Frames < kFrames) Frame(w);
    });
    g_Objects = Handles{};
    g_Stored.clear();
    g_Frames = 0;
    return 0;
}
}  // namespace

FUZZ_MATH_TARGET(OneInput)
