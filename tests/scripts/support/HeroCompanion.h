#pragma once
// A kit world's object as the hero's companion (main actor 1) for a test's
// life: it takes messages, and the test counts the hero's notices to it.

#include <cstdint>

#include "ai/AIhandles.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFmessage.h"

namespace herotest
{
class Companion
{
public:
    Companion(OBJ_tdst_GameObject* object, OBJ_tdst_GameObject* hero) : m_Object(object), m_Hero(hero)
    {
        AI_EvalFunc_MSGEnable_C(m_Object);
        AI_EvalFunc_AISetMainActor_C(m_Object, 1);
    }
    ~Companion() { AI_EvalFunc_AIClearMainActor_C(1); }
    Companion(const Companion&) = delete;
    Companion& operator=(const Companion&) = delete;

    /// The hero's notices (message 2) of the value among those kept.
    int Told(int32_t value) const
    {
        int n = 0;
        for (int32_t i = 0; i < AI_EvalFunc_MSGCount_C(m_Object); ++i)
        {
            const AI_tdst_Message* m = AI_EvalFunc_MSGGet_C(m_Object, i);
            if (m->l_Id == 2 && m->l_Int1 == value && AI_ValueToObject(m->ul_Sender) == m_Hero) ++n;
        }
        return n;
    }
    void Forget() { AI_EvalFunc_MSGClearAll_C(m_Object); }

private:
    OBJ_tdst_GameObject* m_Object;
    OBJ_tdst_GameObject* m_Hero;
};
}  // namespace herotest
