#pragma once
// What the soldier's tests share: 12 x 12 free grid cells round the
// origin, the soldier's spawn message, a real spawner and the link to it, a
// content event that sets variables, and the registered entries the
// choosers answer.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ai/AIcompiled.h"
#include "ai/AIhandles.h"
#include "ai/AIpass.h"
#include "ai/AIstruct.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIFtime.h"
#include "contentkit/EnemyWriter.h"
#include "scripts/encounters/managers/FightManagerProcs.h"
#include "scripts/encounters/spawners/SpawnerVars.h"
#include "scripts/enemies/layouts/LayoutProcs.h"
#include "scripts/enemies/soldier/VeshManProcs.h"
#include "scripts/support/EnemyWorld.h"

namespace soldiertest
{
using enemytest::EnemyWorld;
using enemytest::V;

/// The event whose content procedure sets the variables a test gives.
inline constexpr int32_t kSetEvent = 12;
inline constexpr uint32_t kSetProcedure = 0x3d17f101u;

/// 12 x 12 free cells from (-6, -6), the rows given replaced (row r is y = r - 6).
inline std::vector<std::string> Room(std::initializer_list<std::pair<int, std::string>> rows = {})
{
    std::vector<std::string> out(12, std::string(12, '.'));
    for (const auto& [r, cells] : rows) out[size_t(r)] = cells;
    return out;
}

/// The spawn message (2, 550): the spawner, the start node, the spawner's
/// behaviour and the recall key; taken on the next frame.
inline void Spawn(EnemyWorld& w, size_t soldier, OBJ_tdst_GameObject* spawner, OBJ_tdst_GameObject* node,
                  float behaviour = 0.0f, int32_t key = 7)
{
    AI_tdst_Message m{};
    m.l_Id = 2;
    m.l_Int1 = 550;
    m.ul_Sender = AI_ObjectToValue(spawner);
    m.ul_Object2 = AI_ObjectToValue(node);
    m.f_Float1 = behaviour;
    m.l_Int2 = key;
    AI_EvalFunc_MSGSend_C(w.Soldier(soldier), &m);
    w.Frame();
}

/// A spawner for soldiers linked to it by message (before Load): its
/// templates toCome network nodes (so many actors remain to come: it never
/// starts, so it makes none), and with a cinematic (another node) its link
/// stays open until that cinematic ends. Everything lies 20 m below the
/// floor. Answers its index in others.
inline size_t AddSpawner(EnemyWorld& w, int32_t toCome = 0, bool cinematic = false)
{
    const std::vector<V> nodes(size_t(toCome) + 1, V{0, 0, -20});
    const size_t net = w.Network(nodes, {});
    contentkit::EnemyModel s = contentkit::SpawnerModel();
    for (int32_t i = 0; i < toCome; ++i) s.SetKey(encounters::spawners::ao_Templates, i, w.NodeKey(net, size_t(i)));
    if (cinematic) s.SetKey(encounters::spawners::o_Cinematic, w.NodeKey(net, size_t(toCome)));
    return w.AddSpawner(s, {0, 0, -20});
}

/// The spawner's encounter ends at once (2/527 with the value that finishes
/// it): none remains to come; taken on the next frame.
inline void FinishEncounter(EnemyWorld& w, OBJ_tdst_GameObject* spawner)
{
    AI_tdst_Message m{};
    m.l_Id = 2;
    m.l_Int1 = 527;
    m.l_Int2 = 0x32000000;
    AI_EvalFunc_MSGSend_C(spawner, &m);
    w.Frame();
}

/// The spawner link (2, 236) from the spawner, taken on the next frame.
inline void LinkSpawner(EnemyWorld& w, size_t soldier, OBJ_tdst_GameObject* spawner)
{
    AI_tdst_Message link{};
    link.l_Id = 2;
    link.l_Int1 = 236;
    link.ul_Object2 = AI_ObjectToValue(spawner);
    AI_EvalFunc_MSGSend_C(w.Soldier(soldier), &link);
    w.Frame();
}

/// The end of a cinematic (message 7, 3) gives the soldier its weight
/// (gravity), so its body stands on the floor; taken on the next frame.
inline void EndCinematic(EnemyWorld& w, size_t soldier)
{
    AI_EvalFunc_MSGSendId_C(w.Soldier(soldier), 7, 3);
    w.Frame();
}

/// A second after its start the soldier's wake time (drawn up to 1 s after
/// the start) has passed; without its weight it is off the ground. The hold
/// track an order puts on slot 2 then keeps it, whatever the draw (on the
/// ground past its wake time it would apply the order at once).
inline void PastWakeOffGround(EnemyWorld& w, size_t soldier)
{
    w.Run(1.0f);
    ASSERT_LT(w.S(soldier).Get(enemy::soldier::f_WakeTime), AI_EvalFunc_TIMEGet_C());
    ASSERT_EQ(w.S(soldier).Get(enemy::soldier::i_StateFlags) & 0x2, 0) << "no weight, no ground";
}

inline int32_t Entry(OBJ_tdst_GameObject* soldier, int32_t id)
{
    int32_t entry = -1;
    VeshMan_fni_GetRegisteredAction(soldier, &entry, id);
    return entry;
}

inline V Pos(OBJ_tdst_GameObject* o)
{
    V v;
    AI_EvalFunc_OBJGetPos_C(o, &v);
    return v;
}

inline void Move(OBJ_tdst_GameObject* o, V to)
{
    AI_EvalFunc_OBJSetPos_C(o, &to);
}
/// A soldier that fights the hero (engaged by content, the hero its target)
/// on the free room; the hero's layout when asked (settled: probed, its
/// first blocks expired) and kit actors holding its slots.
struct Fight
{
    Fight(V at, bool layout, int holders = 0, std::vector<contentkit::EnemyAssign> set = {},
          contentkit::EnemyModel content = contentkit::SoldierModel())
    {
        set.push_back(contentkit::Assign(enemy::soldier::b_Engaged, 1));
        w.soldierModel.OnEvent(kSetEvent, kSetProcedure, set);
        w.Grid(Room(), -6, -6);
        // The hero registers as a target at his start; without a layout his
        // ring has no depth.
        if (!layout) w.fightManagerModel.Set(encounters::fight::af_LayoutParamA, 0, 0.0f);
        w.AddSoldier(content, at);
        // Kit actors at 3 m in the middle of slots 0, 1, ...
        for (int i = 0; i < holders; ++i)
            w.AddActor({3.0f * std::cos(0.785f + 1.571f * float(i)), 3.0f * std::sin(0.785f + 1.571f * float(i)), 0});
        w.Load();
        w.Start();
        if (layout)
        {
            // The soldier is the fight's fighter, as its spawner announces
            // it: the manager's update places a ring's slots only in a fight.
            Fight_Manager_fnv_AddFighters(w.fightManager, 1);
            int32_t k = 0;
            Fight_Manager_fni_LayoutAddTarget(w.fightManager, &k, w.world.hero);
            w.Run(1.5f);
            for (OBJ_tdst_GameObject* a : w.actors) MatrixLayout(w.fightManager, w.world.hero, a, 63);
        }
        AI_TriggerEvent(S(), kSetEvent);
        VeshMan_fnv_SetTarget(S(), w.world.hero);
        w.Run(0.1f);
    }
    OBJ_tdst_GameObject* S() const { return w.Soldier(0); }
    EnemyWorld w;
};
}  // namespace soldiertest
