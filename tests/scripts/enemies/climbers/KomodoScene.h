#pragma once
// The climbing creature in a kit world: lines of kind 1 (a column, flag 32,
// or a ladder, flag 16), each carried by a thin box standing beside it so
// that no geometry stands where the komodo clings; a node object per line
// (a network of them when asked, with the column manager), the komodo
// (model VeshKomodo) with its action kit and a body, a kit actor that
// spawns it, and what the tests read of it.

#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "ai/AIhandles.h"
#include "ai/AIstack.h"
#include "ai/AIstruct.h"
#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFcolzones.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjposition.h"
#include "contentkit/EnemyWriter.h"
#include "contentkit/LinkWriter.h"
#include "scripts/enemies/birds/BirdsCommon.h"
#include "scripts/enemies/climbers/ColumnManagerVars.h"
#include "scripts/enemies/climbers/KomodoVars.h"
#include "scripts/support/EnemyWorld.h"

namespace komodo_test
{
using V = MATH_tdst_Vector;
using enemytest::EnemyWorld;
namespace kv = enemy::komodo;

constexpr uint32_t kIdleKey = 0x0a000709u, kChaseKey = 0x0a0006afu, kAttackKey = 0x0a0006bcu,
                   kJumpKey = 0x0a0006f9u, kFallKey = 0x0a0006c4u, kGroundKey = 0x0a00076du,
                   kGroundDeathKey = 0x0a000773u, kRemovalKey = 0x0a0006c6u;

inline V PosOf(OBJ_tdst_GameObject* o)
{
    V p{};
    AI_EvalFunc_OBJGetPos_C(o, &p);
    return p;
}

/// How fast the climbing actions carry the komodo along its up axis (m/s):
/// no whole number of frame steps between heights of a test.
constexpr float kClimbSpeed = 1.37f;

/// Frames into a swipe at which its animation opens its attack zone (event
/// 213) and closes it (214).
constexpr uint16_t kSwipeOpens = 6, kSwipeCloses = 24;

/// The code of an animation event: message 2 of the number sent to the
/// object itself (MSGSendId2 (2, number, 0)).
inline std::vector<contentkit::TrackEvent::Node> EventCode(int32_t number)
{
    constexpr uint8_t kConstant = 0x01, kFunction = 0x03, kEnd = 31;
    constexpr int16_t kInt = 0x21, kSendId2 = 0x1f83;
    return {{2, kInt, 0, kConstant}, {number, kInt, 0, kConstant}, {0, kInt, 0, kConstant},
            {0, kSendId2, 0, kFunction}, {0, 0, 0, kEnd}};
}

/// The komodo's actions, of half a second: the line poses, climbs and falls
/// loop, the climbs (2 and 17) carrying it up its axis; turns, variants,
/// hurts, swipes, the jump back and the death end, the swipes (5, 6, 7, 19
/// and 20) playing to their end and opening their attack zone from frame 6
/// to frame 24 by their events.
inline std::vector<contentkit::EnemyAction> KomodoActions()
{
    std::vector<contentkit::EnemyAction> actions;
    for (uint16_t a = 0; a <= 34; ++a)
    {
        const bool loops = a == 0 || a == 2 || a == 14 || a == 15 || a == 17 || a == 31 || a == 32;
        contentkit::EnemyAction action(a, loops, 30);
        if (a == 5 || a == 6 || a == 7 || a == 19 || a == 20)
        {
            action.flags = 1;
            action.code = EventCode(213);
            action.codeFrame = kSwipeOpens;
            action.lateCode = EventCode(214);
            action.lateCodeFrame = kSwipeCloses;
        }
        if (a == 2 || a == 17) action.rootTravel = {0, 0, kClimbSpeed * 0.5f};
        actions.push_back(action);
    }
    return actions;
}

/// The box that carries a line stands this far beside it (toward -y),
/// clear of a komodo's body on the line and of its jumps along x, but
/// within the reach of its line searches.
constexpr float kBeside = 0.56f;

struct Line
{
    float x, bottom, top;
    uint32_t flags = 32;  ///< 32 a column, 16 a ladder
    V third{1, 0, 0};
};

struct KomodoScene
{
    /// The lines, and a node on each at the height; with network set the
    /// nodes are a network (each line's node linked both ways to the next
    /// line's) that the column manager keeps and the komodo jumps along.
    KomodoScene(const std::vector<Line>& lines, float nodeZ, bool network = false) : lines(lines)
    {
        w.otherHitBodies = true;
        std::vector<V> at;
        std::vector<EnemyWorld::Link> links;
        for (size_t i = 0; i < lines.size(); ++i)
        {
            at.push_back({lines[i].x, 0, nodeZ});
            if (i + 1 < lines.size()) links.insert(links.end(), {{i, i + 1, 0}, {i + 1, i, 0}});
            const Line& l = lines[i];
            const float low = std::isfinite(l.bottom) ? l.bottom : l.top - 1.0f;
            herotest::HeroWorld::RoomBox box{{l.x, 0, 0}, {-0.05f, -kBeside - 0.05f, low, 0.05f, -kBeside, l.top}};
            box.lineEvents.push_back({1, l.flags, {0, 0, l.bottom}, {0, 0, l.top}, {l.third.x, l.third.y, l.third.z}});
            w.world.room.push_back(box);
        }
        // The column manager finds a column's line within 0.3 of 1 above the
        // column object: a short box there carries the same line.
        for (size_t i = 0; network && i < lines.size(); ++i)
        {
            const Line& l = lines[i];
            herotest::HeroWorld::RoomBox box{{l.x, 0, 0}, {0.25f, -0.05f, 0.9f, 0.3f, 0.05f, 1.1f}};
            box.lineEvents.push_back({1, l.flags, {0, 0, l.bottom}, {0, 0, l.top}, {l.third.x, l.third.y, l.third.z}});
            w.world.room.push_back(box);
        }
        nodes = w.Network(at, links);
        if (!network) return;
        contentkit::EnemyModel m = contentkit::ColumnManagerModel();
        for (size_t i = 0; i < lines.size(); ++i)
        {
            m.SetKey(enemy::columns::ao_Columns, int32_t(i), herotest::HeroWorld::RoomKey(1 + lines.size() + i));
            m.SetKey(enemy::columns::aao_Nodes, 0, int32_t(i), w.NodeKey(nodes, i));
        }
        manager = w.AddOther(m, contentkit::kColumnManagerModelKey, {0, 6, 0});
        constexpr uint32_t kTableKey = 0x3d1e0100u, kLinksIdentity = 0x40000;
        w.world.extraFiles.push_back({kTableKey, contentkit::WriteLinkTable({{w.NetworkKey(nodes), {}}})});
        w.world.plainObjects.back().ext.linksKey = kTableKey;
        w.world.plainObjects.back().identity |= kLinksIdentity;
        networked = true;
    }
    /// The komodo at the position, its content changed by the function;
    /// with a network it knows the manager and the network.
    size_t AddKomodo(V at, const std::function<void(contentkit::EnemyModel&)>& content = {})
    {
        contentkit::EnemyModel m = contentkit::KomodoModel();
        if (networked)
        {
            m.SetKey(kv::o_Manager, w.OtherKey(manager));
            m.SetKey(kv::k_Network, w.NetworkKey(nodes));
        }
        if (content) content(m);
        return w.AddOther(m, contentkit::kKomodoModelKey, at, 0.5f, KomodoActions());
    }
    /// Loads the world and runs a first frame; the spawner is a kit actor
    /// out of the way.
    void Load()
    {
        spawner = w.AddActor({-4, -4, 0});
        w.Load();
        w.Frame();
    }
    /// The spawn message (2/550) from the spawner with the node (none: no node).
    void Spawn(size_t komodo, OBJ_tdst_GameObject* node)
    {
        AI_tdst_Message m{};
        m.l_Id = 2;
        m.l_Int1 = 550;
        m.ul_Sender = AI_ObjectToValue(w.actors.at(spawner));
        m.ul_Object2 = AI_ObjectToValue(node);
        AI_EvalFunc_MSGSend_C(K(komodo), &m);
    }
    /// A hurt message of the strength from outside the scripts.
    void Hurt(size_t komodo, float strength)
    {
        AI_tdst_Message m{};
        m.l_Id = 1;
        m.l_Int1 = 0x4014;
        m.f_Float1 = strength;
        AI_EvalFunc_MSGSend_C(K(komodo), &m);
    }
    /// Whether its attack zone (zone 3) is on.
    bool AttackZoneOn(size_t i = 0) const { return AI_EvalFunc_COLGetActiveZones_C(K(i)) & 0x8; }
    /// Frames until the test holds (at most the seconds); answers whether it did.
    bool RunUntil(const std::function<bool()>& done, float seconds)
    {
        for (float t = 0; t < seconds; t += herotest::kFrame)
        {
            if (done()) return true;
            w.Frame();
        }
        return done();
    }

    OBJ_tdst_GameObject* K(size_t i = 0) const { return w.others.at(i + (networked ? 1 : 0)); }
    kv::Vars Kv(size_t i = 0) const { return kv::Vars(AI_InstanceOfObject(K(i))); }
    OBJ_tdst_GameObject* Node(size_t i) const { return w.Node(nodes, i); }
    OBJ_tdst_GameObject* Manager() const { return w.others.at(manager); }
    OBJ_tdst_GameObject* Spawner() const { return w.actors.at(spawner); }
    /// The key of the function in the komodo's slot 2 (0 for none).
    uint32_t Slot2(size_t i = 0) const
    {
        const AI_tdst_Function* f = AI_ValueToFunction(AI_InstanceOfObject(K(i))->aul_TrackFunctions[2]);
        return f ? f->ul_Key : 0;
    }
    int32_t Action(size_t i = 0) const { return AI_EvalFunc_ACTGetAction_C(K(i)); }

    EnemyWorld w;
    std::vector<Line> lines;
    size_t nodes = 0, manager = 0, spawner = 0;
    bool networked = false;
};
}  // namespace komodo_test
