#pragma once
// The villain's fighting copies in a kit world with the hero: copies (model
// Morcad_Boss, their content the kit's over the test's changes, standing on
// the floor by their body zone) at the positions given, relative to the hero
// at the origin, optionally with their
// combat manager, after the load (creation and start) and their first frame
// (initialisation).

#include <functional>
#include <vector>

#include "ai/AIcompiled.h"
#include "ai/AIhandles.h"
#include "ai/AIstack.h"
#include "ai/AIstruct.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFmessage.h"
#include "scripts/enemies/bosscopy/CombatManagerVars.h"
#include "scripts/enemies/bosscopy/MorcadBossProcs.h"
#include "scripts/enemies/bosscopy/MorcadBossVars.h"
#include "scripts/support/EnemyWorld.h"

namespace bosstest
{
using V = MATH_tdst_Vector;
using Tune = std::function<void(contentkit::EnemyModel&)>;

/// The copy's actions: the locomotion (54, 6) and the idle (3) loop, the
/// others end after 20 frames.
inline std::vector<contentkit::EnemyAction> CopyActions()
{
    std::vector<contentkit::EnemyAction> a{{54, true}, {6, true}, {3, true}};
    for (uint16_t n : {2, 21, 22, 23, 24, 25, 26, 27, 29, 30, 32, 33, 35, 39, 40, 41, 42, 43, 44, 45, 51, 52, 88})
        a.emplace_back(n, false, uint16_t(20));
    return a;
}

struct Scene
{
    /// manager: the copies' combat manager is other object 0 and every copy names it.
    /// actors: kit actors at the positions; managerTune: changes to the
    /// manager's content; setup: the world's further content (a grid).
    explicit Scene(const std::vector<V>& at, bool manager = false, const Tune& tune = {},
                   const std::vector<V>& actors = {}, const Tune& managerTune = {},
                   const std::function<void(enemytest::EnemyWorld&)>& setup = {})
    {
        if (setup) setup(w);
        for (const V& a : actors) w.AddActor(a);
        contentkit::EnemyModel managerModel = contentkit::CombatManagerModel();
        if (managerTune) managerTune(managerModel);
        if (manager) w.AddOther(managerModel, contentkit::kCombatManagerModelKey, {20, 20, 0});
        for (const V& p : at)
        {
            contentkit::EnemyModel m = contentkit::BossCopyModel();
            if (manager) m.SetKey(enemy::bosscopy::o_CombatManager, w.OtherKey(0));
            if (tune) tune(m);
            w.otherBodies = true;
            w.AddOther(m, contentkit::kBossCopyModelKey, p, 0.5f, CopyActions());
            w.otherBodies = false;
        }
        w.Load();
        first = manager ? 1 : 0;
        w.Frame();
    }
    OBJ_tdst_GameObject* Copy(size_t i = 0) const { return w.others.at(first + i); }
    enemy::bosscopy::Vars C(size_t i = 0) const { return enemy::bosscopy::Vars(AI_InstanceOfObject(Copy(i))); }
    OBJ_tdst_GameObject* Manager() const { return w.others.at(0); }
    enemy::bosscopy::manager::Vars M() const
    {
        return enemy::bosscopy::manager::Vars(AI_InstanceOfObject(Manager()));
    }
    /// A message from the sender (null: from outside any object) to copy i.
    void Send(size_t i, OBJ_tdst_GameObject* sender, int32_t id, int32_t value3)
    {
        AI_tdst_Message m{};
        m.ul_Sender = AI_ObjectToValue(sender);
        m.l_Id = id;
        m.l_Int1 = value3;
        AI_EvalFunc_MSGSend_C(Copy(i), &m);
    }
    /// Frames until the copy's behaviour is one of the codes (at most n frames); answers it.
    int32_t RunUntil(size_t i, std::initializer_list<int32_t> codes, int n = 900)
    {
        for (int f = 0; f < n; ++f)
        {
            const int32_t b = C(i).Get(enemy::bosscopy::i_Behavior);
            for (int32_t c : codes)
                if (b == c) return b;
            w.Frame();
        }
        return C(i).Get(enemy::bosscopy::i_Behavior);
    }
    /// The function slot s of the object's instance runs (0 when empty).
    static AI_tdst_Function* Track(OBJ_tdst_GameObject* o, int32_t s)
    {
        AI2C_ScopedTarget scope(o);
        return AI_EvalFunc_AITrackGet_C(s);
    }

    enemytest::EnemyWorld w;
    size_t first = 0;
};
}  // namespace bosstest
