#pragma once
// What the mechanisms' tests share: messages into a box and out of one,
// frames for a time.

#include <vector>

#include "ai/AIcompiled.h"
#include "ai/AIhandles.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFmessage.h"
#include "scripts/enemies/EnemyCommon.h"
#include "scripts/support/EncounterWorld.h"

namespace mechanismtest
{
using encountertest::EncounterWorld;
using encountertest::V;

inline void Tell(OBJ_tdst_GameObject* to, int32_t id, int32_t value3 = 0, float value1 = 0.0f,
                 OBJ_tdst_GameObject* from = nullptr)
{
    AI_tdst_Message m{};
    m.l_Id = id;
    m.l_Int1 = value3;
    m.f_Float1 = value1;
    m.ul_Sender = enemy::RefOf(from);
    AI_EvalFunc_MSGSend_C(to, &m);
}

/// The messages waiting in the object's box as (id, value 3) pairs, oldest first.
struct Got
{
    int32_t id, value3;
    float value1 = 0.0f;
    int32_t value4 = 0;
    bool operator==(const Got& o) const { return id == o.id && value3 == o.value3; }
};
inline std::vector<Got> Received(OBJ_tdst_GameObject* o)
{
    std::vector<Got> out;
    for (const AI_tdst_Message& m : EncounterWorld::Take(o)) out.push_back({m.l_Id, m.l_Int1, m.f_Float1, m.l_Int2});
    return out;
}

inline void RunFor(EncounterWorld& w, float seconds)
{
    for (float t = 0.0f; t < seconds - 1e-4f; t += herotest::kFrame) w.Frame();
}
}  // namespace mechanismtest
