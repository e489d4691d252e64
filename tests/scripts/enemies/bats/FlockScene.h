#pragma once
// A flock in a kit world: the flock manager (an object of its model, its
// centre object itself) under a ceiling slab, the bat template it
// duplicates (a word object of key 0x3200181f running the bat model), the
// hero on the floor at the origin, and the sword the hero's set-up wears.

#include <cstdint>
#include <vector>

#include "ai/AIhandles.h"
#include "ai/AIstack.h"
#include "ai/AIstruct.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjposition.h"
#include "contentkit/EnemyWriter.h"
#include "scripts/enemies/bats/BatVars.h"
#include "scripts/enemies/bats/FlockManagerVars.h"
#include "scripts/enemies/birds/BirdsCommon.h"
#include "scripts/hero/HeroVars.h"
#include "scripts/support/EnemyWorld.h"

namespace bats_test
{
using V = MATH_tdst_Vector;
using enemytest::EnemyWorld;

constexpr uint32_t kTemplateKey = 0x3200181fu, kSwordKey = 0x057cc7ffu, kSwordModelKey = 0x3d1e0010u;
constexpr uint32_t kMainKey = 0x0a00061cu, kGenerateKey = 0x33000ac1u, kWakeKey = 0x33000abcu,
                   kHangingKey = 0x6c0000a2u, kFreeFlightKey = 0x6c00009eu, kDestroyKey = 0x6c0000a3u;

inline V PosOf(OBJ_tdst_GameObject* o)
{
    V p{};
    AI_EvalFunc_OBJGetPos_C(o, &p);
    return p;
}

/// True when the object's slot runs the function of the key.
inline bool Runs(OBJ_tdst_GameObject* o, int slot, uint32_t key)
{
    const AI_tdst_Instance* i = AI_InstanceOfObject(o);
    const AI_tdst_Function* f = enemy::birds::FunctionOfKey(key);
    return i && f && i->aul_TrackFunctions[slot] == AI_FunctionToValue(f);
}

/// Sends message id (110 start, 111 stop, ...) with its value 3 and value 4
/// from outside the scripts.
inline void Send(OBJ_tdst_GameObject* to, int32_t id, int32_t value3 = 0, int32_t value4 = 0)
{
    AI_tdst_Message m{};
    m.l_Id = id;
    m.l_Int1 = value3;
    m.l_Int2 = value4;
    AI_EvalFunc_MSGSend_C(to, &m);
}

/// A ceiling slab over the whole kit world, its underside at the height.
inline herotest::HeroWorld::RoomBox CeilingSlab(float underside)
{
    return {{0, 0, 0}, {-30, -30, underside, 30, 30, underside + 0.5f}};
}

/// The sword the hero's set-up wears (zone 3 its blade), standing at the point.
inline herotest::HeroWorld::WordObject SwordObject(V at = {0, 0, 0})
{
    herotest::HeroWorld::WordObject sword{kSwordKey, kSwordModelKey, {}};
    sword.position = at;
    sword.zones = {{3, contentkit::ZoneEntry{0x04, 2, 0, 0, "blade", {0, 0, 0, 0.3f}}}};
    return sword;
}

/// Hurt messages (id 1) waiting in the hero's box, taken out.
inline std::vector<AI_tdst_Message> TakeHurts(OBJ_tdst_GameObject* hero)
{
    std::vector<AI_tdst_Message> out;
    while (AI_EvalFunc_MSGCount_C(hero) > 0)
    {
        const AI_tdst_Message m = *AI_EvalFunc_MSGTakeLast_C(hero);
        if (m.l_Id == 1) out.push_back(m);
    }
    return out;
}

/// A hurt message of the kind (bits 0-3 of the attack word) and strength
/// to the bat, from outside the scripts.
inline void HurtBat(OBJ_tdst_GameObject* b, int32_t kind, float strength)
{
    AI_tdst_Message m{};
    m.l_Id = 1;
    m.l_Int1 = 0x4010 | kind;
    m.f_Float1 = strength;
    AI_EvalFunc_MSGSend_C(b, &m);
}

struct FlockOptions
{
    int32_t total = 6;
    int32_t mode = 0;
    float wake = 5.0f;
    V at{0, 0, 0.5f};
    float ceiling = 1.2f;  ///< height of the ceiling slab's underside
    bool ceilingOn = true;
    bool hasLeader = false;
    int32_t network = -1;  ///< the link set of the world's network (mode 1)
    int32_t batKind = 0;   ///< the template's kind (1: its bats swarm when woken)
    /// Zones of the template (its weapon zone 3, ...).
    std::vector<herotest::HeroWorld::DetectionZone> batZones{};
};

/// The flock manager (before Load, its index in others) and the bat
/// template it duplicates, added to the world.
inline size_t AddFlock(EnemyWorld& w, const FlockOptions& o)
{
    contentkit::EnemyModel m = contentkit::FlockManagerModel();
    contentkit::EnemyModel bat = contentkit::BatModel();
    bat.Set(enemy::bat::i_Kind, o.batKind);
    m.Set(enemy::flock::i_Total, o.total);
    m.Set(enemy::flock::i_Mode, o.mode);
    m.Set(enemy::flock::f_WakeDistance, o.wake);
    m.Set(enemy::flock::b_HasLeader, o.hasLeader ? 1 : 0);
    // The manager is its own centre: the key its object is about to get.
    m.SetKey(enemy::flock::o_Centre, herotest::HeroWorld::PlainKey(w.world.plainObjects.size()));
    if (o.network >= 0) m.SetKey(enemy::flock::k_LinkSet, w.NetworkKey(size_t(o.network)));
    const size_t index = w.AddOther(m, contentkit::kFlockManagerModelKey, o.at);
    herotest::HeroWorld::WordObject t{kTemplateKey, contentkit::kBatModelKey, {}};
    t.vars = contentkit::EnemyVariables(bat);
    t.functionKeys = bat.functionKeys;
    t.position = {40, 40, 0};
    t.zones = o.batZones;
    w.world.wordObjects.push_back(t);
    return index;
}

struct FlockScene
{
    using Options = FlockOptions;
    explicit FlockScene(const FlockOptions& o = FlockOptions()) : opt(o)
    {
        if (o.ceilingOn) w.world.room.push_back(CeilingSlab(o.ceiling));
        AddFlock(w, o);
        w.world.wordObjects.push_back(SwordObject());
    }
    /// Loads the world and runs a frame.
    void Load()
    {
        w.Load();
        w.Frame();
    }
    OBJ_tdst_GameObject* M() const { return w.others.at(0); }
    enemy::flock::Vars Mv() const { return enemy::flock::Vars(AI_InstanceOfObject(M())); }
    int32_t Count() const { return Mv().Get(enemy::flock::i_BatCount); }
    OBJ_tdst_GameObject* Bat(int32_t i) const { return AI2C_RefToObject(Mv().Get(enemy::flock::ao_Bats, i)); }
    enemy::bat::Vars Bv(OBJ_tdst_GameObject* b) const { return enemy::bat::Vars(AI_InstanceOfObject(b)); }
    OBJ_tdst_GameObject* Hero() const { return w.world.hero; }
    OBJ_tdst_GameObject* Sword() const { return w.world.Other(kSwordKey); }
    OBJ_tdst_GameObject* Template() const { return w.world.Other(kTemplateKey); }
    /// Starts the flock (message 110) and runs frames until it is generated
    /// and waits for the hero (or the frames run out).
    void Start(int frames = 20)
    {
        Send(M(), 110);
        for (int i = 0; i < frames && !Runs(M(), 2, kWakeKey) && !Runs(M(), 2, kMainKey); ++i) w.Frame();
    }
    /// Hurt messages (id 1) waiting in the hero's box, taken out.
    std::vector<AI_tdst_Message> HeroHurts() { return TakeHurts(Hero()); }
    Options opt;
    EnemyWorld w;
};
}  // namespace bats_test
