// Random messages into the encounter models of a kit world: two spawners
// (one starting by itself, its children joining an encounter group and its
// progress shown by a vision; one that stops for good on signal 10), the
// group with a trigger zone, sectors of action kinds 1, 4, 5, 6, 10 and 11
// (one about the hero, one one-shot, one repeating), the sector manager and
// the vision, with kit actors as listeners and targets. Each input loads the
// encounter kit world and reads a list of steps: a message (an id the models
// take, or any word; value 3 a code they take or any word; value 4 the
// finish-all word, small or any word; sender and second object among the
// world's objects and the spawners' children, or any word; value 1 small or
// any bits) to one of those objects, a child of a spawner killed by a hurt
// and then telling its spawner it is gone (as a dying soldier does), a live
// child leaving its spawner, or a call of the sector manager's list
// procedures. Every few steps a frame runs, and after each frame a
// spawner's killed count stays within its total and its alive count at 0 or
// more, the group's recruits within its capacity, and the manager's lists
// within their sizes. The fatal report is an accepted end of an input.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <vector>

#include "FuzzScene.h"
#include "FuzzSupport.h"
#include "ai/AIcompiled.h"
#include "ai/AIhandles.h"
#include "ai/functions/AIFmessage.h"
#include "scripts/encounters/sectors/SectorProcs.h"
#include "scripts/enemies/EnemyCommon.h"
#include "scripts/flow/FLWmenusVars.h"
#include "sdk/MATHs/MATHinit.h"
#include "support/EncounterWorld.h"

namespace
{
using encountertest::EncounterWorld;
using encountertest::V;
namespace sp = encounters::spawners;
namespace gr = encounters::groups;
namespace se = encounters::sectors;
namespace sm = encounters::sectormanager;

constexpr size_t kMaxSteps = 64;
constexpr int32_t kIds[] = {1, 2, 2, 2, 2, 7, 107, 110, 110, 111, 111};
constexpr int32_t kCodes[] = {1, 2, 3, 5, 10, 200, 206, 207, 350, 351, 525, 526, 527, 550, 555};
constexpr int32_t kFinishAll = 0x32000000;
constexpr int32_t kHurtWord = 1 | (4 << 12);
constexpr uint32_t kMenusModelKey = 0x3d1c0033u;

struct Scene
{
    EncounterWorld w;
    std::vector<OBJ_tdst_GameObject*> boxes;   ///< the encounter objects messages go to
    std::vector<OBJ_tdst_GameObject*> others;  ///< kit actors and the hero
    std::vector<OBJ_tdst_GameObject*> sectors;
};

float Float(FuzzReader& in)
{
    const uint8_t kind = in.Byte() % 4;
    const uint32_t bits = uint32_t(in.Word());
    float f = 0.0f;
    if (kind == 0) std::memcpy(&f, &bits, 4);
    else if (kind == 2) f = float(int32_t(bits % 2001u) - 500) / 1000.0f;
    return f;
}

/// A sector of the action kind whose targets are the objects.
contentkit::EnemyModel SectorContent(int32_t kind, const std::vector<uint32_t>& targets)
{
    contentkit::EnemyModel m = contentkit::SectorModel();
    m.Set(se::b_Armed, 1);
    m.Set(se::i_SectorId, kind);
    m.Set(se::i_ActionKind, kind);
    m.Set(se::b_LeaveAction, 1);
    for (size_t i = 0; i < targets.size(); ++i)
    {
        m.SetKey(se::ao_Targets, int32_t(i), targets[i]);
        m.Set(se::ai_EnterCodes, int32_t(i), int32_t(i % 6));
        m.Set(se::ai_LeaveCodes, int32_t(i), int32_t((i + 1) % 6));
    }
    return m;
}

void Build(Scene& s)
{
    EncounterWorld& w = s.w;
    w.ioManager = true;
    const size_t listenerA = w.e.AddActor({-4, 4.5f, 0}), listenerB = w.e.AddActor({-2, 4.5f, 0});
    const size_t zone = w.e.AddActor({3, 3, 1});
    const size_t spots = w.AddSpots({{5, 0, 0}, {-5, 0, 0}, {0, 5, 0}, {0, -5, 0}});
    for (int i = 0; i < 3; ++i) w.AddBird({-4.0f + 0.5f * float(i), -4.5f, 6});
    // The Menus object, whose words the vision's save box sets.
    herotest::HeroWorld::WordObject menus{flow::kMenusKey, kMenusModelKey, {}};
    menus.wordCount = 216;
    w.e.world.wordObjects.push_back(menus);

    contentkit::EnemyModel g = contentkit::ActorGroupModel();
    g.Set(gr::i_Capacity, 3);
    g.Set(gr::i_RecruitQuota, 2);
    g.Set(gr::v_WaitOffset, {1, 0, 0});
    g.SetKey(gr::ao_TriggerZones, 0, w.e.ActorKey(zone));
    const uint32_t groupKey = w.GroupKey(w.AddGroup(g, {0, 6, 0}));
    w.AddVision(contentkit::VisionModel(), {3, 3, 0});

    for (int n = 0; n < 2; ++n)
    {
        contentkit::EnemyModel m = contentkit::SpawnerModel();
        m.Set(sp::i_MaxAlive, 2);
        m.Set(sp::b_AutoStart, n == 0 ? 1 : 0);
        m.Set(sp::b_StopOnSignal, n);
        for (int i = 0; i < 3; ++i)
        {
            m.SetKey(sp::ao_Templates, i, w.BirdKey(size_t(i)));
            if (n == 0) m.SetKey(sp::ao_ChildGroup, i, groupKey);
        }
        for (size_t k = 0; k < 4; ++k) m.SetKey(sp::ao_AltSpots, int32_t(k), w.SpotKey(spots + k));
        m.SetKey(sp::ao_Listeners, 0, w.e.ActorKey(listenerA));
        m.SetKey(sp::ao_Listeners, 1, w.e.ActorKey(listenerB));
        m.Set(sp::ai_ListenerMode, 0, 1);
        m.Set(sp::ai_ListenerMode, 1, 3);
        if (n == 0) m.SetKey(sp::o_ProgressDisplay, w.VisionKey(0));
        w.AddSpawner(m, {-3.0f + 2.0f * float(n), -4, 0});
    }

    const std::vector<uint32_t> targets{w.e.ActorKey(listenerA), groupKey, w.e.ActorKey(listenerB)};
    const std::pair<int32_t, V> kinds[] = {{1, {0, 0, -0.5f}}, {4, {3, 0, -0.5f}}, {5, {-3, 0, -0.5f}},
                                           {6, {0, 3, -0.5f}}, {10, {0, -3, -0.5f}}, {11, {3, -3, -0.5f}}};
    for (const auto& [kind, at] : kinds)
    {
        contentkit::EnemyModel m = SectorContent(kind, targets);
        if (kind == 1) m.Set(se::b_OneShot, 1);
        if (kind == 10) m.Set(se::f_RepeatTime, 0.5f);
        if (kind == 4) m.Set(se::b_OwnDetection, 1);
        w.AddSector(m, at);
    }
    w.Load();

    for (size_t i = 0; i < std::size(kinds); ++i) s.sectors.push_back(w.Sector(i));
    s.boxes = {w.Spawner(0), w.Spawner(1), w.Group(0), w.Vision(0), w.manager};
    s.boxes.insert(s.boxes.end(), s.sectors.begin(), s.sectors.end());
    for (size_t a : {listenerA, listenerB, zone}) s.others.push_back(w.e.actors.at(a));
    s.others.push_back(w.Hero());
}

/// The live children of the spawners, by their handle words.
std::vector<OBJ_tdst_GameObject*> Children(const Scene& s)
{
    std::vector<OBJ_tdst_GameObject*> out;
    for (size_t n = 0; n < 2; ++n)
        for (int32_t i = 0; i < sp::kIndexes; ++i)
            if (OBJ_tdst_GameObject* c = AI2C_RefToObject(s.w.Sp(n).Get(sp::ao_Children, i))) out.push_back(c);
    return out;
}

uint32_t Object(FuzzReader& in, const Scene& s)
{
    const uint8_t pick = in.Byte() % 8;
    const std::vector<OBJ_tdst_GameObject*> children = Children(s);
    if (pick < 3) return enemy::RefOf(s.boxes[in.Byte() % s.boxes.size()]);
    if (pick < 5) return enemy::RefOf(s.others[in.Byte() % s.others.size()]);
    if (pick == 5 && !children.empty()) return enemy::RefOf(children[in.Byte() % children.size()]);
    if (pick == 6) return 0u;
    return uint32_t(in.Word());
}

AI_tdst_Message Message(FuzzReader& in, const Scene& s)
{
    AI_tdst_Message m{};
    const uint8_t id = in.Byte();
    m.l_Id = id < 240 ? kIds[id % std::size(kIds)] : in.Word();
    m.l_Int1 = in.Byte() % 8 ? kCodes[in.Byte() % std::size(kCodes)] : in.Word();
    const uint8_t four = in.Byte() % 8;
    m.l_Int2 = four == 0 ? kFinishAll : four < 6 ? int32_t(in.Byte() % 4) : in.Word();
    m.ul_Sender = Object(in, s);
    m.ul_Object2 = Object(in, s);
    m.f_Float1 = Float(in);
    m.f_Float2 = Float(in);
    return m;
}

/// A spawner's child dies of a hurt and tells its spawner, or leaves alive.
void ChildGoes(FuzzReader& in, Scene& s)
{
    const std::vector<OBJ_tdst_GameObject*> children = Children(s);
    if (children.empty()) return;
    OBJ_tdst_GameObject* child = children[in.Byte() % children.size()];
    OBJ_tdst_GameObject* spawner = s.w.Spawner(in.Byte() % 2);
    const uint32_t ref = enemy::RefOf(child);
    if (in.Byte() % 2)
    {
        AI_tdst_Message h{};
        h.l_Id = 1;
        h.l_Int1 = kHurtWord;
        h.f_Float1 = 1000.0f;
        AI_EvalFunc_MSGSend_C(child, &h);
        s.w.Frame();
    }
    AI_tdst_Message gone{};
    gone.l_Id = 2;
    gone.l_Int1 = 525;
    gone.ul_Sender = ref;
    AI_EvalFunc_MSGSend_C(spawner, &gone);
}

/// One of the sector manager's list procedures on objects of the world.
void ManagerCall(FuzzReader& in, Scene& s)
{
    OBJ_tdst_GameObject* m = s.w.manager;
    OBJ_tdst_GameObject* actor = s.others[in.Byte() % s.others.size()];
    OBJ_tdst_GameObject* sector = s.sectors[in.Byte() % s.sectors.size()];
    switch (in.Byte() % 6)
    {
    case 0: Sector_Manager_fnv_AddIO(m, actor); break;
    case 1: Sector_Manager_fnv_RemoveIO(m, actor); break;
    case 2: Sector_Manager_fnv_AddListener(m, actor); break;
    case 3: Sector_Manager_fnv_RemoveListener(m, actor); break;
    case 4: Sector_Manager_fnv_AddSector(m, sector); break;
    default: Sector_Manager_fnv_RemoveSector(m, sector); break;
    }
}

void Check(const Scene& s)
{
    for (size_t n = 0; n < 2; ++n)
    {
        const sp::Vars v = s.w.Sp(n);
        if (!v.Valid()) continue;
        if (v.Get(sp::i_KilledCount) > v.Get(sp::i_Total))
            FUZZ_Fail("a spawner's killed count", v.Get(sp::i_KilledCount));
        if (v.Get(sp::i_AliveCount) < 0) FUZZ_Fail("a spawner's alive count", v.Get(sp::i_AliveCount));
    }
    const gr::Vars g = s.w.G(0);
    if (g.Valid() && g.Get(gr::i_RecruitedCount) > g.Get(gr::i_Capacity))
        FUZZ_Fail("the group's recruited count", g.Get(gr::i_RecruitedCount));
    const sm::Vars m = s.w.M();
    if (m.Valid())
    {
        const int32_t sectors = m.Get(sm::i_SectorCount), actors = m.Get(sm::i_ActorCount);
        if (sectors < 0 || sectors > sm::kSectors) FUZZ_Fail("the manager's sector count", sectors);
        if (actors < 0 || actors > sm::kActors) FUZZ_Fail("the manager's tracked actor count", actors);
    }
}

int OneInput(const uint8_t* data, size_t size)
{
    return FUZZ_RunScene([&] {
        Scene s;
        Build(s);
        FuzzReader in(data, size);
        auto frame = [&](float seconds) {
            s.w.Frame(seconds);
            Check(s);
        };
        FUZZ_Steps(
            in, kMaxSteps,
            [&] {
                const uint8_t step = in.Byte();
                if (step < 200)
                {
                    AI_tdst_Message m = Message(in, s);
                    AI_EvalFunc_MSGSend_C(s.boxes[step % s.boxes.size()], &m);
                }
                else if (step < 230)
                    ChildGoes(in, s);
                else if (step < 245)
                    ManagerCall(in, s);
                else
                    s.w.PutHero({float(in.Byte() % 9) - 4.0f, float(in.Byte() % 9) - 4.0f, 0});
                if (in.Byte() % 3 == 0) frame(in.Byte() % 4 == 0 ? 0.5f : 1.0f / 60.0f);
            },
            [&] { frame(herotest::kFrame); });
    });
}
}  // namespace

FUZZ_MATH_TARGET(OneInput)
