#pragma once
// A swarm in a kit world: the swarm manager (an object of its model, its
// centre object itself, with an initial matrix, extra flags 256, 4096 and
// 32 and a type-31 modifier of no records whose five source objects are
// kit markers) under a ceiling slab, the three particle objects of the
// death puff and the camera (markers), the hero on the floor at the origin
// and the sword his set-up wears, held at the height the swarm attacks.
// The helpers of the flock's scene serve it too.

#include <cmath>
#include <cstdint>
#include <vector>

#include "ai/AIfactory.h"
#include "ai/AIhandles.h"
#include "ai/AIpass.h"
#include "ai/AIstack.h"
#include "ai/AIstruct.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjposition.h"
#include "FlockScene.h"
#include "contentkit/EnemyWriter.h"
#include "contentkit/ModifierWriter.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/WORld/WORworld.h"
#include "modifier/MDFinstance.h"
#include "scripts/enemies/bats/SwarmManagerVars.h"
#include "scripts/enemies/birds/BirdsCommon.h"
#include "scripts/hero/HeroVars.h"
#include "scripts/support/EnemyWorld.h"

namespace swarm_test
{
using V = MATH_tdst_Vector;
using enemytest::EnemyWorld;

constexpr uint32_t kMessagesKey = 0x33000d6cu, kTriggerKey = 0x33000d74u, kGenerateKey = 0x33000d77u,
                   kAttackKey = 0x33000d78u, kFlightKey = 0x33000d89u;
constexpr uint32_t kSourceKeys[5] = {0x3d1e0041u, 0x3d1e0042u, 0x3d1e0043u, 0x3d1e0044u, 0x3d1e0045u};
constexpr uint32_t kPuffKeys[3] = {0x24018e74u, 0x24018e75u, 0x24018e76u};
constexpr int32_t kFactoryKey = 0x3d1e0050;
/// The camera the swarm flees towards: a marker at the origin.
constexpr uint32_t kCameraKey = 0xcc000403u;

using bats_test::kSwordKey;
using bats_test::PosOf;
using bats_test::Runs;
using bats_test::Send;

inline bool Empty(OBJ_tdst_GameObject* o, int slot)
{
    const AI_tdst_Instance* i = AI_InstanceOfObject(o);
    return i && i->aul_TrackFunctions[slot] == 0;
}

struct SwarmOptions
{
    int32_t total = 12;
    int32_t atOnce = 12;
    int32_t mode = 0;
    float trigger = 5.0f;
    V at{0, 0, 0.5f};
    float ceiling = 1.6f;  ///< height of the ceiling slab's underside
    bool ceilingOn = true;
    int32_t factoryKey = kFactoryKey;
    V swordAt{0, 0, 1.0f};
    float steerFactor = 0.98f;
};

/// The swarm manager (before Load, its index in others), its source
/// objects and the particle objects, added to the world.
inline size_t AddSwarm(EnemyWorld& w, const SwarmOptions& o)
{
    contentkit::EnemyModel m = contentkit::SwarmManagerModel();
    m.Set(enemy::swarm::i_Total, o.total);
    m.Set(enemy::swarm::i_MaxAtOnce, o.atOnce);
    m.Set(enemy::swarm::i_Mode, o.mode);
    m.Set(enemy::swarm::f_TriggerDistance, o.trigger);
    m.Set(enemy::swarm::i_FactoryKey, o.factoryKey);
    m.Set(enemy::swarm::f_SteerFactor, o.steerFactor);
    // The manager is its own centre: the key its object is about to get.
    m.SetKey(enemy::swarm::o_Centre, herotest::HeroWorld::PlainKey(w.world.plainObjects.size()));
    const size_t index = w.AddOther(m, contentkit::kSwarmManagerModelKey, o.at);
    contentkit::Gao& g = w.world.plainObjects.back();
    g.identity |= OBJ_C_IdentityFlag_HasInitialPos;
    g.ext.recordFlags |= 256 | 4096 | 32;
    g.ext.modifierList = contentkit::ModifierList({{31, 0, contentkit::InstancesBlock(kSourceKeys, {}, {})}}, {});
    for (uint32_t key : kSourceKeys) w.world.markers.push_back({key});
    for (uint32_t key : kPuffKeys) w.world.markers.push_back({key});
    w.world.markers.push_back({kCameraKey});
    return index;
}

struct SwarmScene
{
    using Options = SwarmOptions;
    explicit SwarmScene(const SwarmOptions& o = SwarmOptions()) : opt(o)
    {
        if (o.ceilingOn) w.world.room.push_back(bats_test::CeilingSlab(o.ceiling));
        AddSwarm(w, o);
        w.world.wordObjects.push_back(bats_test::SwordObject(o.swordAt));
    }
    /// Loads the world and runs a frame.
    void Load()
    {
        w.Load();
        w.Frame();
    }
    OBJ_tdst_GameObject* M() const { return w.others.at(0); }
    enemy::swarm::Vars Mv() const { return enemy::swarm::Vars(AI_InstanceOfObject(M())); }
    int32_t Count() const { return Mv().Get(enemy::swarm::i_BatCount); }
    V Bat(int32_t i) const { return Mv().Get(enemy::swarm::av_Positions, i); }
    MDF_tdst_Modifier* Records() const { return MDF_FindType31(M()); }
    int32_t RecordCount() const
    {
        const MDF_tdst_Modifier* m = Records();
        return m && m->p_Data ? static_cast<const MDF_tdst_Instances*>(m->p_Data)->l_Count : -1;
    }
    const MDF_tdst_InstanceRecord& Record(int32_t i) const
    {
        return static_cast<const MDF_tdst_Instances*>(Records()->p_Data)->pst_Records[i];
    }
    OBJ_tdst_GameObject* Hero() const { return w.world.hero; }
    OBJ_tdst_GameObject* Sword() const { return w.world.Other(kSwordKey); }
    OBJ_tdst_GameObject* Marker(uint32_t key) const
    {
        for (const auto& m : w.world.markers)
            if (m.key == key) return m.object;
        return nullptr;
    }
    hero::Vars H() const { return hero::Vars(AI_InstanceOfObject(Hero())); }
    /// Starts the swarm (message 110) and runs frames until it has
    /// generated its bats and waits for the hero or flies (or the frames
    /// run out).
    void Start(int frames = 20)
    {
        Send(M(), 110);
        for (int i = 0; i < frames && !Runs(M(), 1, kTriggerKey) && !Runs(M(), 2, kFlightKey); ++i) w.Frame();
    }
    /// Runs frames until the swarm attacks (or the frames run out).
    bool RunUntilAttacking(int frames = 600)
    {
        for (int i = 0; i < frames && !(Mv().Get(enemy::swarm::i_SwarmFlags) & enemy::swarm::kAttacking); ++i)
            w.Frame();
        return Mv().Get(enemy::swarm::i_SwarmFlags) & enemy::swarm::kAttacking;
    }
    /// The checkpoint of a saved game and its reload: the save broadcast (id
    /// 7, value 3 = 1), a frame, every factory record backed up and brought
    /// back, then the manager reinitialised as a world's reload does and
    /// started again (events 5 and 4), and a frame.
    void SaveAndReload()
    {
        Send(M(), 7, 1);
        w.Frame();
        AI_Factory_BackupAll();
        AI_Factory_RestoreAll();
        OBJ_Reinit(M(), 15);
        for (int event : {5, 4}) AI_TriggerEvent(M(), event);
        w.Frame();
    }
    /// Hurt messages (id 1) waiting in the hero's box, taken out.
    std::vector<AI_tdst_Message> HeroHurts() { return bats_test::TakeHurts(Hero()); }
    Options opt;
    EnemyWorld w;
};
}  // namespace swarm_test
